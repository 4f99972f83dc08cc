/*
 * Fills the palette with the standard and data component pages and sorts properties into the
 * object inspector's categories. Classes are given by name, resolved here and passed to the
 * platform's registration functions, whose hooks lead to the palette manager.
 * RegisterStdComponents is the one entry point and its order matters: pages appear in the order of
 * first use, and the categories look up classes that the pages have registered by then.
 */
#include "designer/palette/StdRegComps.h"

#include <vector>

#include "designer/editors/StdDsnEditors.h"
#include "designer/palette/DsnConst.h"
#include "designer/palette/vf_RegComps.h"
#include "platform/designtime/DesignIntf.h"
#include "platform/designtime/PropertyCategories.h"
#include "platform/gui/DB.h"
#include "platform/gui/Menus.h"

namespace {
using Names = std::vector<const Char*>;

// Keeps the order of the names, which becomes the order of the entries on the palette.
TComponentClasses Classes(const Names& List) {
  TComponentClasses R;
  R.reserve(List.size());
  for (const Char* N : List) R.push_back(FindClass(N));
  return R;
}

// May be called again for the same page: the manager adds a page name once and appends the new
// entries behind the earlier ones.
void Page(const String& Name, const Names& List) { RegisterComponents(Name, Classes(List)); }

// A property type by name: a declared type, else a registered class's type.
PTypeInfo TypeNamed(const Char* Name) {
  if (PTypeInfo T = TypeInfoOf(Name)) return T;
  if (TClass C = GetClass(Name)) return ClassTypeInfo(C);
  return nullptr;
}

// Claims properties by their type, whatever they are called. A name that resolves to no type is
// skipped.
void ByType(const Char* Category, const Names& Types) {
  for (const Char* N : Types)
    if (PTypeInfo T = TypeNamed(N)) RegisterPropertyInCategory(Category, T);
}

// Classes this build does not have (no tab set) simply claim nothing.
void ByClass(const Char* Category, const Names& ClassNames, const std::vector<String>& Props) {
  for (const Char* N : ClassNames)
    if (TClass C = GetClass(N)) RegisterPropertiesInCategory(Category, C, Props);
}

// Uses three kinds of rule: a property name on its own, a property type, and a property name tied
// to a class. A property may belong to several categories; Caption, for one, is listed under
// Action, Visual and Localizable. The class rules use GetClass, which finds registered classes
// only, so a class registered after this call would miss its rule.
void RegisterCategories() {
  using namespace DsnConst;
  RegisterPropertiesInCategory(sActionCategoryName, {u"Action", u"Caption", u"Checked", u"Enabled", u"HelpContext",
                                                     u"Hint", u"ImageIndex", u"ShortCut", u"Visible"});
  // An asterisk stands for any run of characters: On*Drag takes in OnStartDrag and OnEndDrag.
  // OnDockOver and OnDragOver fit none of the masks and are therefore spelled out.
  RegisterPropertiesInCategory(sDragNDropCategoryName,
                               {u"Drag*", u"Dock*", u"UseDockManager", u"OnDockOver", u"OnGetSiteInfo",
                                u"OnDragOver", u"On*Drop", u"On*Drag", u"On*Dock"});
  // The leading asterisks catch names that end in the word, such as OnHelp and ShowHint.
  RegisterPropertiesInCategory(sHelpCategoryName, {u"Help*", u"*Help", u"Hint*", u"*Hint"});
  RegisterPropertiesInCategory(sLayoutCategoryName,
                               {u"Left", u"Top", u"Width", u"Height", u"TabOrder", u"TabStop", u"Align", u"Anchors",
                                u"Constraints", u"AutoSize", u"AutoScroll", u"Scaled", u"OnResize", u"OnConstrained",
                                u"OnCanResize"});
  RegisterPropertiesInCategory(sLegacyCategoryName, {u"Ctl3d", u"ParentCtl3d", u"OldCreateOrder"});
  // References to other components and interfaces can have any name, so only their type identifies
  // them.
  ByType(sLinkageCategoryName, {u"TComponent", u"IInterface"});
  RegisterPropertiesInCategory(
      sVisualCategoryName,
      {u"Left", u"Top", u"Width", u"Height", u"Visible", u"Enabled", u"Caption", u"Align", u"Alignment",
       u"ParentColor", u"ParentFont", u"Bevel*", u"Border*", u"ClientHeight", u"ClientWidth", u"Scaled", u"AutoSize",
       u"EditMask", u"OnShow", u"OnPaint", u"OnClose", u"OnCloseQuery", u"OnResize", u"OnConstrained",
       u"OnActivate", u"OnDeactivate", u"OnCanResize", u"OnHide"});
  // Catches colours, fonts and the like under any property name, which the list of names above
  // cannot do.
  ByType(sVisualCategoryName, {u"TFont", u"TColor", u"TBrush", u"TPen", u"TCursor", u"TGraphic"});
  RegisterPropertiesInCategory(sInputCategoryName,
                               {u"AutoScroll", u"KeyPreview", u"ReadOnly", u"Enabled", u"OnClick", u"OnDblClick",
                                u"OnShortCut", u"OnKey*", u"OnMouse*"});
  const Char* L = sLocalizableCategoryName;
  RegisterPropertiesInCategory(L, {u"BiDiMode", u"Caption", u"Constraints", u"EditMask", u"Glyph", u"Height",
                                   u"Hint", u"Icon", u"ImeMode", u"ImeName", u"Left", u"ParentBiDiMode",
                                   u"ParentFont", u"Picture", u"Text", u"Top", u"Width"});
  // From here on the names count as localizable only on the class given. ShortCut, for example, is
  // claimed for TMenuItem and TAction and not for other classes that have a property of that name.
  ByClass(L, {u"TCustomForm"}, {u"ClientHeight", u"ClientWidth", u"HelpFile"});
  ByClass(L, {u"THotKey"}, {u"Hotkey"});
  ByClass(L, {u"TMainMenu"}, {u"Items"});
  ByClass(L, {u"TPopupMenu"}, {u"Hotkey"});
  ByClass(L, {u"TSplitter"}, {u"MinSize"});
  ByClass(L, {u"TCustomEdit"}, {u"PasswordChar"});
  ByClass(L, {u"TStatusBar"}, {u"SimpleText"});
  ByClass(L, {u"TMenuItem"}, {u"ShortCut"});
  ByClass(L, {u"TSpeedButton"}, {u"Margin", u"Spacing"});
  ByClass(L, {u"TAction"}, {u"Category", u"ShortCut"});
  ByClass(L, {u"TRadioGroup"}, {u"Columns"});
  ByClass(L, {u"TToolBar"}, {u"ButtonHeight", u"ButtonWidth"});
  ByClass(L, {u"TCustomMemo"}, {u"Lines"});
  ByClass(L, {u"TCustomRadioGroup", u"TCustomComboBox", u"TCustomListBox"}, {u"Items"});
  ByClass(L, {u"TCustomTabControl", u"TTabSet"}, {u"Tabs"});
  ByType(L, {u"TListColumns", u"TListItems", u"TStatusPanels", u"TTreeNodes", u"THeaderSections", u"TImageList",
             u"TSizeConstraints", u"TFont"});
  ByClass(L, {u"TFindDialog"}, {u"FindText"});
  ByClass(L, {u"TReplaceDialog"}, {u"FindText", u"ReplaceText"});
  ByClass(L, {u"TOpenDialog", u"TSaveDialog", u"TOpenPictureDialog", u"TSavePictureDialog"}, {u"Filter", u"Title"});
}

void RegisterDataDesign() {
  Page(u"Data Access", {u"TDataSource"});
  // One entry covers the field classes below too, because IsNoIconClass also accepts descendants.
  RegisterNoIcon({TField::StaticClass()});
  // These go into the manager's list of field classes and get no palette entry.
  RegisterFields(Classes({u"TStringField", u"TIntegerField", u"TSmallintField", u"TWordField", u"TAutoIncField",
                          u"TFloatField", u"TCurrencyField", u"TBooleanField", u"TDateTimeField", u"TDateField",
                          u"TTimeField", u"TBlobField", u"TMemoField", u"TGraphicField"}));
  Page(u"BDE", {u"TTable", u"TQuery", u"TStoredProc", u"TDatabase", u"TSession", u"TBatchMove", u"TUpdateSQL"});
  // Lands on the existing BDE page, behind TUpdateSQL.
  Page(u"BDE", {u"TNestedTable"});
  Page(u"Win31", {u"TDBLookupList", u"TDBLookupCombo"});
  Page(u"ADO", {u"TADOConnection", u"TADOCommand", u"TADODataSet", u"TADOTable", u"TADOQuery", u"TADOStoredProc",
                u"TRDSConnection"});
}
}  // namespace

// Meant to run once, after vf_RegComps_Initialize has set up the hooks: AddComponents does not
// look for entries that already exist, so a second run would list each class twice.
void RegisterStdComponents() {
  using namespace DsnConst;
  Page(srStandard, {u"TMainMenu", u"TPopupMenu", u"TLabel", u"TEdit", u"TMemo", u"TButton", u"TCheckBox",
                    u"TRadioButton", u"TListBox", u"TComboBox", u"TScrollBar", u"TGroupBox", u"TRadioGroup",
                    u"TPanel", u"TActionList"});
  // Menu items are registered as a class without taking a place on the palette.
  RegisterNoIcon({TMenuItem::StaticClass()});
  Page(srAdditional, {u"TBitBtn", u"TSpeedButton", u"TMaskEdit", u"TStringGrid", u"TDrawGrid", u"TImage", u"TShape",
                      u"TBevel", u"TScrollBox", u"TCheckListBox", u"TSplitter", u"TStaticText", u"TControlBar",
                      u"TApplicationEvents"});
  Page(srWin32, {u"TTabControl", u"TPageControl", u"TImageList", u"TRichEdit", u"TTrackBar", u"TProgressBar",
                 u"TUpDown", u"THotKey", u"TAnimate", u"TDateTimePicker", u"TMonthCalendar", u"TTreeView",
                 u"TListView", u"THeaderControl", u"TStatusBar", u"TToolBar", u"TCoolBar", u"TPageScroller"});
  // Tool buttons and tab sheets get no palette entry, but must be registered so that they can be
  // found by name when a form is loaded.
  SafeRegisterClass(FindClass(u"TToolButton"));
  SafeRegisterClass(FindClass(u"TTabSheet"));
  Page(srSystem, {u"TTimer", u"TPaintBox", u"TMediaPlayer", u"TOleContainer"});
  Page(srDialogs, {u"TOpenDialog", u"TSaveDialog", u"TOpenPictureDialog", u"TSavePictureDialog", u"TFontDialog",
                   u"TColorDialog", u"TPrintDialog", u"TPrinterSetupDialog", u"TFindDialog", u"TReplaceDialog"});
  // Has to follow the pages above, since a class rule for THotKey or TToolBar takes effect only
  // once that class is registered.
  RegisterCategories();
  // The standard actions are registered by the platform's action units at their
  // own start-up, with the standard-actions module as their defaults.
  RegisterStdDsnEditors();
  // Joins the System page created above, behind TOleContainer.
  Page(srSystem, {u"TDdeClientConv", u"TDdeClientItem", u"TDdeServerConv", u"TDdeServerItem"});
  Page(u"Data Controls", {u"TDBGrid", u"TDBNavigator", u"TDBText", u"TDBEdit", u"TDBMemo", u"TDBImage",
                          u"TDBListBox", u"TDBComboBox", u"TDBCheckBox", u"TDBRadioGroup", u"TDBLookupListBox",
                          u"TDBLookupComboBox", u"TDBRichEdit", u"TDBCtrlGrid"});
  // May follow the categories because no category rule names a class registered here.
  RegisterDataDesign();
}
