// The designer's page and category texts, kept as the resource strings they are
// (each passes TranslateDsnText where it is shown).
#pragma once

#include "platform/rtl/SysUtils.h"

namespace DsnConst {
inline constexpr const Char* srStandard = u"Standard";
inline constexpr const Char* srAdditional = u"Additional";
inline constexpr const Char* srWin32 = u"Win32";
inline constexpr const Char* srSystem = u"System";
inline constexpr const Char* srDialogs = u"Dialogs";

inline constexpr const Char* sActionCategoryName = u"Action";
inline constexpr const Char* sDragNDropCategoryName = u"Drag, Drop and Docking";
inline constexpr const Char* sHelpCategoryName = u"Help and Hints";
inline constexpr const Char* sLayoutCategoryName = u"Layout";
inline constexpr const Char* sLegacyCategoryName = u"Legacy";
inline constexpr const Char* sLinkageCategoryName = u"Linkage";
inline constexpr const Char* sVisualCategoryName = u"Visual";
inline constexpr const Char* sInputCategoryName = u"Input";
inline constexpr const Char* sLocalizableCategoryName = u"Localizable";
}  // namespace DsnConst
