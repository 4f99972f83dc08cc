// The design-time action registry behind the platform's action hooks: standard
// actions grouped by category, and new actions with their defaults and image.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/designtime/ActnEdit.h"
#include "platform/gui/ExtActns.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdActns.h"

namespace {

// Checks the action registry from both ends: what enumerating it yields, and what creating an
// action from a registered class gives. Enumeration is tested through the callback and through the
// list of entries. Creation is tested with an image, without one, and for classes with no
// registration. The registry outlives a single test, so a test that removes a registration has to
// put it back.
TEST(ActionRegistry, StandardActionsAreGroupedByCategory) {
  String Edit;
  std::vector<String> Categories;
  // The callback captures nothing and receives its results' address through Info, so both outputs
  // travel in one pair.
  std::pair<String*, std::vector<String>*> Out(&Edit, &Categories);
  EnumRegisteredActions(
      [](const String& Category, TClass Cls, void* Info) {
        auto* O = static_cast<std::pair<String*, std::vector<String>*>*>(Info);
        // A category is noted whenever it differs from the one before. If its actions came in two
        // separate runs it would be listed twice, which the uniqueness check below would catch.
        if (O->second->empty() || O->second->back() != Category) O->second->push_back(Category);
        if (Category == u"Edit") *O->first += String(Cls->Name) + u",";
      },
      &Out);
  EXPECT_EQ(Edit, u"TEditCut,TEditCopy,TEditPaste,TEditSelectAll,TEditUndo,TEditDelete,");
  // Each category comes once, although "Dialog" was registered twice.
  std::vector<String> Sorted = Categories;
  std::sort(Sorted.begin(), Sorted.end());
  // unique only finds neighbours that are equal, hence the sort on a copy; Categories keeps its
  // order.
  EXPECT_EQ(std::unique(Sorted.begin(), Sorted.end()), Sorted.end());
  EXPECT_NE(std::find(Categories.begin(), Categories.end(), u"Format"), Categories.end());
  auto All = RegisteredActionsByCategory();
  auto Dialog = std::find_if(All.begin(), All.end(), [](const auto& E) { return E.ActionClass == TColorSelect::StaticClass(); });
  ASSERT_NE(Dialog, All.end());
  EXPECT_EQ(std::prev(Dialog)->Category, u"Dialog") << "the later Dialog classes join the first Dialog group";
}

TEST(ActionRegistry, NewActionsTakeTheirDefaultsAndImage) {
  // The form owns the actions created below, so the test deletes none of them.
  std::unique_ptr<TCustomForm> Owner(TCustomForm::CreateNew(nullptr));
  TBitmap Image, Mask;
  Boolean HasImage = false;
  auto* Cut = dynamic_cast<TEditCut*>(
      CreateActionWithImage(Owner.get(), TEditCut::StaticClass(), &Image, &Mask, HasImage));
  ASSERT_NE(Cut, nullptr);
  EXPECT_EQ(Cut->Owner(), Owner.get());
  EXPECT_EQ(Cut->Caption(), u"Cu&t");
  EXPECT_EQ(Cut->ShortCut(), scCtrl | 'X');
  EXPECT_EQ(Cut->Category(), u"Edit");
  EXPECT_EQ(Cut->GetImageIndex(), -1) << "the resource's index is not the user's";
  ASSERT_TRUE(HasImage);
  EXPECT_EQ(Image.Width(), 16);
  EXPECT_EQ(Mask.Canvas()->Pixels(0, 0), clWhite) << "the corner is background";
  // Counts the black mask pixels among 256, black being the glyph and white the background.
  Integer Opaque = 0;
  for (Integer Y = 0; Y < 16; ++Y)
    for (Integer X = 0; X < 16; ++X) Opaque += Mask.Canvas()->Pixels(X, Y) == clBlack;
  EXPECT_GT(Opaque, 10) << "the glyph itself shows";
  // Through the platform's hook: the same defaults, no image wanted.
  auto* Undo = static_cast<TCustomAction*>(CreateAction(Owner.get(), TEditUndo::StaticClass()));
  EXPECT_EQ(Undo->Caption(), u"&Undo");
  EXPECT_EQ(Undo->GetImageIndex(), -1);
  // A registration without a resource gives its category only.
  auto* Bold = static_cast<TCustomAction*>(CreateAction(Owner.get(), TRichEditBold::StaticClass()));
  EXPECT_EQ(Bold->Category(), u"Format");
  // HasImage is still true from the first call, so this also shows that the call resets it. The
  // mask may be null.
  CreateActionWithImage(Owner.get(), TRichEditBold::StaticClass(), &Image, nullptr, HasImage);
  EXPECT_FALSE(HasImage);
  EXPECT_THROW(CreateAction(Owner.get(), TEditAction::StaticClass()), EInvalidOperation);
  // Unregistered classes are made bare.
  UnRegisterActions({TEditUndo::StaticClass()});
  auto* Bare = static_cast<TCustomAction*>(CreateAction(Owner.get(), TEditUndo::StaticClass()));
  EXPECT_EQ(Bare->Caption(), u"");
  // Restores the registration for tests that run later in the same process.
  RegisterActions(u"Edit", {TEditUndo::StaticClass()}, TStandardActions::StaticClass());
}

}  // namespace
