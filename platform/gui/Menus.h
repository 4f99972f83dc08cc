// The platform's Menus unit: menu items, main and popup menus, shortcuts.
//
// A TMenu owns its root item (Items); every other item is owned by a component
// (the form, when designed or streamed) and only listed by its parent item. A menu
// item frees its child items when freed (they leave their owners' lists as they
// go), and leaves its parent's list.
//
// Streaming: the children of a menu stream under the menu (GetChildren of TMenu
// lists its root item's children); those of an item under the item. The reader
// hands each child to SetParentComponent, which appends it to the parent's list.
//
// Shortcuts are the platform's 16-bit values: the virtual key in the low byte and
// scCtrl/scShift/scAlt as flags above.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Types.h"

class TMenu;
class TMenuItem;
class TCustomImageList;
class TChangeLink;
class TBitmap;

ZEL_DECLARE_EXCEPTION(EMenuError, Exception)

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

enum TOwnerDrawStateItem : Byte {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem, 16>;

enum TFindItemKind : Byte { fkCommand, fkHandle, fkShortCut };
enum TMenuBreak : Byte { mbNone, mbBreak, mbBarBreak };
enum TPopupAlignment : Byte { paLeft, paRight, paCenter };
enum TMenuItemAutoFlag : Byte { maAutomatic, maManual, maParent };
using TMenuAutoFlag = TMenuItemAutoFlag;

ZEL_EVENT_TYPE(TMenuChangeEvent, u"procedure(Sender: TObject; Source: TMenuItem; Rebuild: Boolean) of object",
               void(TObject* Sender, TMenuItem* Source, Boolean Rebuild))
ZEL_EVENT_TYPE(TMenuDrawItemEvent,
               u"procedure(Sender: TObject; ACanvas: TCanvas; ARect: TRect; Selected: Boolean) of object",
               void(TObject* Sender, TCanvas* ACanvas, TRect ARect, Boolean Selected))
ZEL_EVENT_TYPE(TAdvancedMenuDrawItemEvent,
               u"procedure(Sender: TObject; ACanvas: TCanvas; ARect: TRect; State: TOwnerDrawState) of object",
               void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State))
ZEL_EVENT_TYPE(TMenuMeasureItemEvent,
               u"procedure(Sender: TObject; ACanvas: TCanvas; var Width, Height: Integer) of object",
               void(TObject* Sender, TCanvas* ACanvas, Integer& Width, Integer& Height))

// The link of a menu item to its action.
class TMenuActionLink : public TActionLink {
  ZEL_DECLARE_CLASS(TMenuActionLink, TActionLink)
  explicit TMenuActionLink(TObject* AClient);
  Boolean IsCaptionLinked() override;
  Boolean IsCheckedLinked() override;
  Boolean IsEnabledLinked() override;
  Boolean IsHelpContextLinked() override;
  Boolean IsHintLinked() override;
  Boolean IsImageIndexLinked() override;
  Boolean IsShortCutLinked() override;
  Boolean IsVisibleLinked() override;
  Boolean IsGroupIndexLinked() override;
  Boolean IsOnExecuteLinked() override;

 protected:
  void AssignClient(TObject* AClient) override;
  void SetAutoCheck(Boolean Value) override;
  void SetCaption(const String& Value) override;
  void SetChecked(Boolean Value) override;
  void SetEnabled(Boolean Value) override;
  void SetHelpContext(THelpContext Value) override;
  void SetHint(const String& Value) override;
  void SetImageIndex(Integer Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetVisible(Boolean Value) override;
  void SetGroupIndex(Integer Value) override;
  void SetOnExecute(TNotifyEvent Value) override;
  TMenuItem* FClient = nullptr;
};

class TMenuItem : public TComponent {
  ZEL_DECLARE_CLASS(TMenuItem, TComponent)
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  // The tree. Insert/Add raise EMenuError "Menu inserted twice" for an item that
  // already has a parent (or is an ancestor of this one); Delete and Items raise
  // EMenuError "Menu index out of range" for a bad index.
  void Insert(Integer Index, TMenuItem* Item);
  void Add(TMenuItem* Item);
  void Add(const std::vector<TMenuItem*>& AItems);
  void Delete(Integer Index);  // unlinks, does not free
  void Remove(TMenuItem* Item);
  void Clear();                // frees the children
  Integer IndexOf(TMenuItem* Item) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TMenuItem* Items(Integer Index) const;
  TMenuItem* Parent() const { return FParent; }
  Integer MenuIndex() const;
  void SetMenuIndex(Integer Value);
  // The child whose caption, ignoring "&" marks and letter case, is ACaption.
  TMenuItem* Find(const String& ACaption) const;
  // A new separator before/after this item in its parent; the new item is owned by
  // this item's owner. Answers the separator, nullptr without a parent.
  TMenuItem* InsertNewLineBefore(TMenuItem* AItem);
  TMenuItem* InsertNewLineAfter(TMenuItem* AItem);
  Integer InsertNewLine(Boolean ABefore, TMenuItem* AItem);
  // The menu at the root of the tree, if any.
  TMenu* GetParentMenu() const;

  // Runs the item: its action (through the link), else OnClick; an auto-check
  // item toggles first. Nothing for a disabled item.
  virtual void Click();
  Boolean IsLine() const { return FCaption == u"-"; }
  // The key whose underlined letter selects this item (0 without "&").
  Char HotKey() const;
  // A unique command number for this item (popup and bar windows report it).
  Word Command() const { return FCommand; }
  Boolean HasVisibleChildren() const;

  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  Boolean GetChecked() const { return FChecked; }
  void SetChecked(Boolean Value);
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Boolean GetDefault() const { return FDefault; }
  void SetDefault(Boolean Value);
  Boolean GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(Boolean Value);
  Byte GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte Value);
  Boolean GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(Boolean Value);
  TImageIndex GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(TImageIndex Value);
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* Value);
  String GetHint() const { return FHint; }
  void SetHint(const String& Value);
  THelpContext GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  TMenuBreak GetBreak() const { return FBreak; }
  void SetBreak(TMenuBreak Value);
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  TCustomImageList* GetSubMenuImages() const { return FSubMenuImages; }
  void SetSubMenuImages(TCustomImageList* Value);
  TNotifyEvent GetOnClick() const { return OnClick; }
  void SetOnClick(TNotifyEvent Value);
  TActionLink* ActionLink() const { return FActionLink; }

  // Plain reads.
  const String& Caption() const { return FCaption; }
  Boolean Checked() const { return FChecked; }
  Boolean Enabled() const { return FEnabled; }
  Boolean Visible() const { return FVisible; }
  TShortCut ShortCut() const { return FShortCut; }
  TImageIndex ImageIndex() const { return FImageIndex; }

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuChangeEvent OnChange;  // not published: the menu listens here

  // Streaming hooks.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  TComponent* GetParentComponent() override;
  Boolean HasParent() override { return true; }
  void SetParentComponent(TComponent* Value) override;

 protected:
  friend class TMenu;
  friend class TMenuActionLink;
  virtual void MenuChanged(Boolean Rebuild);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

 private:
  void TurnSiblingsOff();
  Boolean IsCaptionStored();
  Boolean IsCheckedStored();
  Boolean IsEnabledStored();
  Boolean IsHintStored();
  Boolean IsImageIndexStored();
  Boolean IsShortCutStored();
  Boolean IsVisibleStored();
  Boolean IsHelpContextStored();
  Boolean IsOnClickStored();
  Boolean IsAutoCheckStored();
  Boolean IsGroupIndexStored();
  Boolean Linked(Boolean (TActionLink::*Is)()) const;

  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item only
  String FCaption;
  Boolean FChecked = false;
  Boolean FEnabled = true;
  Boolean FVisible = true;
  Boolean FDefault = false;
  Boolean FRadioItem = false;
  Boolean FAutoCheck = false;
  Byte FGroupIndex = 0;
  TImageIndex FImageIndex = -1;
  TBitmap* FBitmap = nullptr;
  String FHint;
  THelpContext FHelpContext = 0;
  TShortCut FShortCut = 0;
  TMenuBreak FBreak = mbNone;
  Word FCommand = 0;
  TCustomImageList* FSubMenuImages = nullptr;
  TMenuActionLink* FActionLink = nullptr;
};

class TMenu : public TComponent {
  ZEL_DECLARE_CLASS(TMenu, TComponent)
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  static void RegisterMembers();

  TMenuItem* Items() const { return FItems; }
  TMenuItem* GetItems() const { return FItems; }
  TCustomImageList* Images() const { return FImages; }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // Fires the enabled, visible item whose shortcut the key message (WM_KEYDOWN or
  // WM_SYSKEYDOWN; the shift state is read from the keyboard) gives; its parents
  // are asked to update first. True when an item ran.
  virtual Boolean IsShortCut(TWMKey& Message);
  Boolean IsShortCut(TShortCut Value);
  // The item with that command number, handle (not used here) or shortcut.
  TMenuItem* FindItem(Integer Value, TFindItemKind Kind) const;
  // Clicks the item with that command number; false when there is none.
  Boolean DispatchCommand(Word ACommand);
  // Runs the update of every linked action (before a menu opens).
  void UpdateItems();

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;

  TMenuChangeEvent OnChange;

 protected:
  friend class TMenuItem;
  virtual void MenuChanged(TObject* Sender, TMenuItem* Source, Boolean Rebuild);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink = nullptr;
};

class TMenuBar;

// A main menu shows its top items as a bar along the top of the form that owns it
// (a control owned by the menu, so it is never streamed; none while designing).
// A click on a bar item, Alt with an item's hotkey, or F10 opens the item's
// drop-down; Left and Right move along the bar while one is open.
class TMainMenu : public TMenu {
  ZEL_DECLARE_CLASS(TMainMenu, TMenu)
  explicit TMainMenu(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetAutoMerge() const { return FAutoMerge; }
  void SetAutoMerge(Boolean Value) { FAutoMerge = Value; }

  // The bar control (nullptr before the menu has a form to show it on).
  TCustomControl* Bar() const;
  // Opens the drop-down of the Index-th visible top item and tracks it until an
  // item is chosen (and clicked) or the menu is dismissed. A top item without
  // children is clicked at once.
  void TrackBar(Integer Index, Boolean SelectFirst);
  // Alt+Key: opens the top item whose hotkey Key is; true when one opened.
  Boolean IsAccelKey(Word Key);

 protected:
  void Loaded() override;
  void MenuChanged(TObject* Sender, TMenuItem* Source, Boolean Rebuild) override;

 private:
  friend class TMenuBar;
  void EnsureBar();
  Boolean FAutoMerge = false;
  TMenuBar* FBar = nullptr;
};

class TPopupMenu : public TMenu, public IPopupMenuHost {
  ZEL_DECLARE_CLASS(TPopupMenu, TMenu)
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  static void RegisterMembers();

  // Opens the menu at the screen point (after OnPopup and the update of the
  // items' actions) and tracks the keyboard and mouse until an item is chosen
  // (it is clicked after the menu closed) or the menu is dismissed. Headless, the
  // modal hook sees the menu window as it opens.
  void Popup(Integer X, Integer Y) override;
  // Whether the menu window is open.
  Boolean IsOpen() const;
  // Closes the menu window without choosing anything.
  void CloseMenu();
  TPoint PopupPoint() const { return FPopupPoint; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) override;

  TPopupAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  Boolean GetAutoPopup() const { return FAutoPopup; }
  Boolean PopsUpOnRightClick() const override { return FAutoPopup; }
  void SetAutoPopup(Boolean Value) { FAutoPopup = Value; }
  THelpContext GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }

  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPoint FPopupPoint{};
  TComponent* FPopupComponent = nullptr;
  TPopupAlignment FAlignment = paLeft;
  Boolean FAutoPopup = true;
  THelpContext FHelpContext = 0;
};

// ---------------------------------------------------------------------------
// Shortcuts and captions.

TShortCut ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
// "Ctrl+Shift+A", "F5", "Alt+BkSp"; "" for 0 or a key without a name.
String ShortCutToText(TShortCut ShortCut);
// The inverse, ignoring case and spaces around "+"; 0 for text it cannot read.
TShortCut TextToShortCut(const String& Text);
// The caption without its "&" marks ("&&" stays a literal "&").
String StripHotkey(const String& Text);
// The character after the first lone "&", or 0.
Char GetHotkey(const String& Text);
// The form's key path: the shortcut of an item of the popup menu of the focused
// control or one of its parents, then of a main menu the form owns, then of an
// action of the form's action lists, runs it; true when one ran.
Boolean IsFormShortCut(TComponent* Form, TShortCut ShortCut);

// The window of the open popup menu's deepest level (nullptr when none is open).
HWND ActiveMenuWindow();

// Whether Key (a character) is the hotkey of Text, ignoring case.
Boolean IsAccel(Word Key, const String& Text);

// Builders for menus in code.
TMenuItem* NewItem(const String& ACaption, TShortCut AShortCut, Boolean AChecked, Boolean AEnabled,
                   TNotifyEvent AOnClick, THelpContext AHelpContext, const String& AName);
TMenuItem* NewLine();
TMenuItem* NewSubMenu(const String& ACaption, THelpContext AHelpContext, const String& AName,
                      const std::vector<TMenuItem*>& AItems, Boolean AEnabled = true);

void Menus_Initialize();
