/*
 * Builds menus as trees of items and draws and tracks the open ones itself, with no
 * operating-system menu handles. A change to an item travels up its parents to the menu that holds
 * the root, and a main menu answers it by repainting its bar. Popups and bar drop-downs both run a
 * nested message loop around one tracker, published in GTracker while it lives. The loop only
 * records the chosen item, which is clicked after the menu windows are closed. Shortcuts skip the
 * tracker: the form's menus are searched, the actions on the way updated, and the item clicked.
 */
#include "platform/gui/Menus.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

ZEL_IMPLEMENT_CLASS(EMenuError, u"Menus")
ZEL_IMPLEMENT_CLASS(TMenuActionLink, u"Menus")
ZEL_IMPLEMENT_CLASS(TMenuItem, u"Menus")
ZEL_IMPLEMENT_CLASS(TMenu, u"Menus")
ZEL_IMPLEMENT_CLASS(TMainMenu, u"Menus")
ZEL_IMPLEMENT_CLASS(TPopupMenu, u"Menus")

namespace {
// Command numbers: unique among live items, reused once freed.
std::vector<TMenuItem*>& CommandPool() {
  static std::vector<TMenuItem*> Pool(1, nullptr);  // 0 is "no command"
  return Pool;
}
// Takes the lowest free number by a linear search from slot 1. With 1 to 5 handed out and 3 freed,
// the next item gets 3; the pool grows only when no slot is free.
Word AllocCommand(TMenuItem* Item) {
  auto& P = CommandPool();
  for (std::size_t I = 1; I < P.size(); ++I)
    if (!P[I]) {
      P[I] = Item;
      return static_cast<Word>(I);
    }
  // Numbers must fit a Word, so 0xFFFF is the last one. When all are taken the item gets 0: it
  // works as usual but cannot be found by command.
  if (P.size() > 0xFFFF) return 0;
  P.push_back(Item);
  return static_cast<Word>(P.size() - 1);
}
// The slot is emptied, not erased, because erasing would shift the numbers of the items behind it.
// 0 is ignored, so an item that got no number can pass its own here.
void FreeCommand(Word C) {
  auto& P = CommandPool();
  if (C && C < P.size()) P[C] = nullptr;
}
// Converts only the letters a to z; an accented or other letter comes back as it is. Find, IsAccel
// and the shortcut parser all compare through this, so they ignore case for plain letters only.
Char UpperChar(Char C) { return (C >= u'a' && C <= u'z') ? Char(C - 32) : C; }
}  // namespace

// ---------------------------------------------------------------------------
// TMenuActionLink

TMenuActionLink::TMenuActionLink(TObject* AClient) : TActionLink(AClient) { AssignClient(AClient); }

// FClient becomes null when the client is not a menu item, and the setters below use it without a
// test. A link must therefore be created for a TMenuItem, as SetAction does.
void TMenuActionLink::AssignClient(TObject* AClient) { FClient = dynamic_cast<TMenuItem*>(AClient); }

// A property is linked while the item still shows the action's value; once the
// user gives the item its own value it stays the item's.
Boolean TMenuActionLink::IsCaptionLinked() {
  // No flag remembers the link; it is worked out anew by comparing. An item whose caption is set
  // back to the action's text counts as linked again. The inherited test runs first, so the action
  // is read only after it answered true.
  return TActionLink::IsCaptionLinked() && FClient->FCaption == CustomAction()->Caption();
}
Boolean TMenuActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && FClient->FChecked == CustomAction()->Checked();
}
Boolean TMenuActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient->FEnabled == CustomAction()->Enabled();
}
Boolean TMenuActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() && FClient->FHelpContext == CustomAction()->GetHelpContext();
}
Boolean TMenuActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient->FHint == CustomAction()->Hint();
}
Boolean TMenuActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && FClient->FImageIndex == CustomAction()->ImageIndex();
}
Boolean TMenuActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && FClient->FShortCut == CustomAction()->ShortCut();
}
Boolean TMenuActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && FClient->FVisible == CustomAction()->Visible();
}
Boolean TMenuActionLink::IsGroupIndexLinked() {
  return TActionLink::IsGroupIndexLinked() && FClient->FGroupIndex == CustomAction()->GetGroupIndex();
}
// Here the action is tested directly, without the inherited check. Click makes the same comparison
// to decide whether the action or the item's own handler runs.
Boolean TMenuActionLink::IsOnExecuteLinked() { return FAction && FClient->OnClick == FAction->OnExecute; }

void TMenuActionLink::SetAutoCheck(Boolean Value) { FClient->SetAutoCheck(Value); }
void TMenuActionLink::SetCaption(const String& Value) { FClient->SetCaption(Value); }
void TMenuActionLink::SetChecked(Boolean Value) { FClient->SetChecked(Value); }
void TMenuActionLink::SetEnabled(Boolean Value) { FClient->SetEnabled(Value); }
void TMenuActionLink::SetHelpContext(THelpContext Value) { FClient->SetHelpContext(Value); }
void TMenuActionLink::SetHint(const String& Value) { FClient->SetHint(Value); }
void TMenuActionLink::SetImageIndex(Integer Value) { FClient->SetImageIndex(Value); }
void TMenuActionLink::SetShortCut(TShortCut Value) { FClient->SetShortCut(Value); }
void TMenuActionLink::SetVisible(Boolean Value) { FClient->SetVisible(Value); }
// The item takes its group as a Byte, so an action's group should stay within 0 to 255: the linked
// test compares the item's narrowed value with the action's full one.
void TMenuActionLink::SetGroupIndex(Integer Value) { FClient->SetGroupIndex(static_cast<Byte>(Value)); }
// The handler is written straight to the item and no change is reported, since nothing drawn
// depends on it.
void TMenuActionLink::SetOnExecute(TNotifyEvent Value) { FClient->OnClick = Value; }

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { FCommand = AllocCommand(this); }

void TMenuItem::BeforeDestruction() {
  // Children go first, while this item is whole; each leaves this list as it goes.
  // Marked destroying first, so no change is reported for the removals.
  Destroying();
  while (!FItems.empty()) Free(FItems.back());
  // Leaving through Remove makes the parent report a rebuild. When the parent is itself being
  // destroyed, its MenuChanged returns at once and nobody is told.
  if (FParent) FParent->Remove(this);
  TComponent::BeforeDestruction();
}

TMenuItem::~TMenuItem() {
  // A plain delete skips BeforeDestruction: unlink here too.
  for (TMenuItem* I : FItems) I->FParent = nullptr;
  // After a normal destruction the list is already empty here. Otherwise the children are only cut
  // loose, not deleted, so they keep no pointer to a dead parent.
  FItems.clear();
  if (FParent) {
    // The entry is erased directly instead of through Remove, which would report a change about an
    // item that is already half gone.
    auto& L = FParent->FItems;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    FParent = nullptr;
  }
  delete FActionLink;
  FActionLink = nullptr;
  delete FBitmap;
  // From here on the next new item may receive this number, so a command number kept longer than
  // its item can come to mean another one.
  FreeCommand(FCommand);
}

// Asks one of the link's questions, passed as a member pointer. An item without a link answers
// false, so the Stored tests below then let the property be written.
Boolean TMenuItem::Linked(Boolean (TActionLink::*Is)()) const {
  return FActionLink && (FActionLink->*Is)();
}
// Properties that show the action's value are not stored: the action gives them.
Boolean TMenuItem::IsCaptionStored() { return !Linked(&TActionLink::IsCaptionLinked); }
Boolean TMenuItem::IsCheckedStored() { return !Linked(&TActionLink::IsCheckedLinked); }
Boolean TMenuItem::IsEnabledStored() { return !Linked(&TActionLink::IsEnabledLinked); }
Boolean TMenuItem::IsHintStored() { return !Linked(&TActionLink::IsHintLinked); }
Boolean TMenuItem::IsImageIndexStored() { return !Linked(&TActionLink::IsImageIndexLinked); }
Boolean TMenuItem::IsShortCutStored() { return !Linked(&TActionLink::IsShortCutLinked); }
Boolean TMenuItem::IsVisibleStored() { return !Linked(&TActionLink::IsVisibleLinked); }
Boolean TMenuItem::IsHelpContextStored() { return !Linked(&TActionLink::IsHelpContextLinked); }
Boolean TMenuItem::IsGroupIndexStored() { return !Linked(&TActionLink::IsGroupIndexLinked); }
// There is no comparison for AutoCheck, so the mere presence of a link keeps it out of the stream.
Boolean TMenuItem::IsAutoCheckStored() { return FActionLink == nullptr; }
// An item with an action may still have a handler of its own; that one is stored, and only the
// handler taken from the action is left out.
Boolean TMenuItem::IsOnClickStored() { return !(FActionLink && FActionLink->IsOnExecuteLinked()); }

void TMenuItem::RegisterMembers() {
  // The defaults given here are the values SetAction looks for while loading, such as ImageIndex
  // -1, ShortCut 0 and Enabled true. They tell it which properties the stream left out, so the two
  // places must change together.
  Published<TMenuItem>()
      .Property(u"Action", &TMenuItem::GetAction, &TMenuItem::SetAction)
      .Property(u"AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck, Default(false),
                Stored(&TMenuItem::IsAutoCheckStored))
      .Property(u"Bitmap", &TMenuItem::GetBitmap, &TMenuItem::SetBitmap)
      .Property(u"Break", &TMenuItem::GetBreak, &TMenuItem::SetBreak, Default(mbNone))
      .Property(u"Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption, Stored(&TMenuItem::IsCaptionStored))
      .Property(u"Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked, Default(false),
                Stored(&TMenuItem::IsCheckedStored))
      .Property(u"Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault, Default(false))
      .Property(u"Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled, Default(true),
                Stored(&TMenuItem::IsEnabledStored))
      .Property(u"GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex, Default(0),
                Stored(&TMenuItem::IsGroupIndexStored))
      .Property(u"HelpContext", &TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext, TypeInfoOf(u"THelpContext"),
                Default(0), Stored(&TMenuItem::IsHelpContextStored))
      .Property(u"Hint", &TMenuItem::GetHint, &TMenuItem::SetHint, Stored(&TMenuItem::IsHintStored))
      .Property(u"ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex, TypeInfoOf(u"TImageIndex"),
                Default(-1), Stored(&TMenuItem::IsImageIndexStored))
      .Property(u"RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem, Default(false))
      .Property(u"ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut, TypeInfoOf(u"TShortCut"), Default(0),
                Stored(&TMenuItem::IsShortCutStored))
      .Property(u"SubMenuImages", &TMenuItem::GetSubMenuImages, &TMenuItem::SetSubMenuImages)
      .Property(u"Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible, Default(true),
                Stored(&TMenuItem::IsVisibleStored))
      .Event(u"OnClick", &TMenuItem::GetOnClick, &TMenuItem::SetOnClick, Stored(&TMenuItem::IsOnClickStored))
      .Event(u"OnDrawItem", &TMenuItem::OnDrawItem)
      .Event(u"OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem)
      .Event(u"OnMeasureItem", &TMenuItem::OnMeasureItem);
}

// An index below 0 or beyond Count appends. An item has at most one parent, so it must be removed
// from its old place before it is inserted elsewhere.
void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError(u"Menu inserted twice");
  // Walks from this item up to the root and refuses one of its own ancestors, or itself. Such a
  // loop in the tree would make GetParentMenu and the recursive searches run forever.
  for (const TMenuItem* P = this; P; P = P->FParent)
    if (P == Item) throw EMenuError(u"Menu inserted twice");
  if (Index < 0 || Index > Count()) Index = Count();
  FItems.insert(FItems.begin() + Index, Item);
  // The parent is set before the siblings are turned off, because TurnSiblingsOff finds them
  // through it.
  Item->FParent = this;
  // Inserting a checked radio item keeps one item of its group checked.
  if (Item->FRadioItem && Item->FChecked) Item->TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }
// Items are added one at a time; when one is refused with an exception, those before it stay
// added.
void TMenuItem::Add(const std::vector<TMenuItem*>& AItems) {
  for (TMenuItem* I : AItems) Add(I);
}

// Takes the item out of the list without freeing it: the caller has to free it or insert it
// elsewhere. The change is reported by this item, because the removed one no longer has a path to
// the menu.
void TMenuItem::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EMenuError(u"Menu index out of range");
  TMenuItem* Item = FItems[static_cast<std::size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
  Item->FParent = nullptr;
  MenuChanged(true);
}

// A null or foreign item is not found and raises the error; it is not silently ignored.
void TMenuItem::Remove(TMenuItem* Item) {
  Integer I = IndexOf(Item);
  if (I < 0) throw EMenuError(u"Sub-menu is not in menu");
  Delete(I);
}

// Unlike Delete this frees the children. The loop ends because each child takes itself out of the
// list while it is destroyed; working from the back avoids shifting the rest.
void TMenuItem::Clear() {
  while (!FItems.empty()) Free(FItems.back());
}

Integer TMenuItem::IndexOf(TMenuItem* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<Integer>(It - FItems.begin());
}

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError(u"Menu index out of range");
  return FItems[static_cast<std::size_t>(Index)];
}

Integer TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

// Value is the place the item has afterwards, clamped to the list. Moving A in A B C D to 2 first
// leaves B C D and then gives B C A D. Editing the list directly keeps the parent and reports one
// change instead of two.
void TMenuItem::SetMenuIndex(Integer Value) {
  if (!FParent) return;
  TMenuItem* P = FParent;
  Integer Cur = MenuIndex();
  Value = std::clamp(Value, 0, P->Count() - 1);
  if (Value == Cur) return;
  P->FItems.erase(P->FItems.begin() + Cur);
  P->FItems.insert(P->FItems.begin() + Value, this);
  P->MenuChanged(true);
}

// Looks at direct children only and returns the first match or null. Both captions lose their
// hotkey marks and are upper-cased, so "open" finds "&Open".
TMenuItem* TMenuItem::Find(const String& ACaption) const {
  String Key = StripHotkey(ACaption);
  for (Char& C : Key) C = UpperChar(C);
  for (TMenuItem* I : FItems) {
    String S = StripHotkey(I->FCaption);
    for (Char& C : S) C = UpperChar(C);
    if (S == Key) return I;
  }
  return nullptr;
}

// Returns the index of the new separator. For an item at 2 that is 2 when placed before it, which
// pushes the item to 3, and 3 when placed after it. The separator gets the same owner as the item
// beside it.
Integer TMenuItem::InsertNewLine(Boolean ABefore, TMenuItem* AItem) {
  if (!AItem || AItem->FParent != this) throw EMenuError(u"Sub-menu is not in menu");
  Integer Index = IndexOf(AItem) + (ABefore ? 0 : 1);
  auto* Line = new TMenuItem(AItem->Owner());
  Line->SetCaption(u"-");
  Insert(Index, Line);
  return Index;
}

// An item without a parent gives null here, where InsertNewLine itself would raise an error. The
// work is done on the item's own parent, so it does not matter which item this is called on.
TMenuItem* TMenuItem::InsertNewLineBefore(TMenuItem* AItem) {
  if (!AItem || !AItem->FParent) return nullptr;
  return AItem->FParent->Items(AItem->FParent->InsertNewLine(true, AItem));
}

TMenuItem* TMenuItem::InsertNewLineAfter(TMenuItem* AItem) {
  if (!AItem || !AItem->FParent) return nullptr;
  return AItem->FParent->Items(AItem->FParent->InsertNewLine(false, AItem));
}

// Only the root item a menu creates has FMenu set, so the search must go all the way up. A tree
// not yet attached to a menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* P = this;
  while (P->FParent) P = P->FParent;
  return P->FMenu;
}

// Does nothing for a disabled item. The check mark is toggled before the handler runs, so a
// handler that reads Checked sees the new state.
void TMenuItem::Click() {
  if (!FEnabled) return;
  // The action toggles AutoCheck itself; a plain item does it here.
  if (FAutoCheck && !(FActionLink && FActionLink->Action())) SetChecked(!FChecked);
  // When the item still carries the action's own handler, the click goes through the link instead
  // of calling that handler directly, so the action is what executes.
  if (FActionLink && FActionLink->Action() && OnClick == FActionLink->Action()->OnExecute) {
    FActionLink->Execute(this);
    return;
  }
  // A handler of the item's own replaces the action's execution. The action runs in the last
  // branch only when the item has no handler at all.
  if (OnClick) {
    OnClick(this);
  } else if (FActionLink && FActionLink->Action()) {
    FActionLink->Execute(this);
  }
}

Char TMenuItem::HotKey() const { return GetHotkey(FCaption); }

// Only direct children count, and a separator counts like any other visible item. This decides
// whether an item opens a sub-menu instead of being chosen.
Boolean TMenuItem::HasVisibleChildren() const {
  return std::any_of(FItems.begin(), FItems.end(), [](TMenuItem* I) { return I->FVisible; });
}

// Every level's OnChange gets itself as sender and the item that changed as Source. Among the item
// setters here, SetChecked and SetEnabled pass Rebuild false and the others that report pass true.
// An item being destroyed reports nothing.
void TMenuItem::MenuChanged(Boolean Rebuild) {
  if (ComponentState().Contains(csDestroying)) return;
  TMenuItem* Source = this;
  if (OnChange) OnChange(this, Source, Rebuild);
  // The change travels up to the root, whose menu tells its listeners.
  for (TMenuItem* P = FParent; P; P = P->FParent)
    if (P->OnChange) P->OnChange(P, Source, Rebuild);
  if (TMenu* M = GetParentMenu()) M->MenuChanged(M, Source, Rebuild);
}

// Unchecks the other checked radio items of the same group under the same parent. FChecked is
// written directly so that each sibling does not send its own report; the callers send one for the
// whole change afterwards.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* I : FParent->FItems)
    if (I != this && I->FRadioItem && I->FGroupIndex == FGroupIndex && I->FChecked) {
      I->FChecked = false;
      // The item is already unchecked when its action is, so an action that passes the change back
      // through its link finds nothing left to do. Actions with a group number of their own are
      // left alone.
      if (I->FActionLink && I->FActionLink->Action())
        if (auto* A = dynamic_cast<TCustomAction*>(I->FActionLink->Action()))
          if (A->GetGroupIndex() == 0) A->SetChecked(false);
    }
}

void TMenuItem::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  MenuChanged(true);
}

// Unchecking a radio item does not check another one, so a group can be left with none checked.
void TMenuItem::SetChecked(Boolean Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  if (Value && FRadioItem) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetEnabled(Boolean Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  MenuChanged(false);
}

void TMenuItem::SetVisible(Boolean Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  MenuChanged(true);
}

void TMenuItem::SetDefault(Boolean Value) {
  if (Value == FDefault) return;
  // One default item per sub-menu.
  if (Value && FParent)
    for (TMenuItem* I : FParent->FItems) I->FDefault = false;
  // Set after the loop, which cleared the flag on this item too when it has a parent.
  FDefault = Value;
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(Boolean Value) {
  if (Value == FRadioItem) return;
  FRadioItem = Value;
  if (Value && FChecked) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(Byte Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // The item that moves wins: when a checked radio item enters a group, the one checked there
  // before is turned off.
  if (FRadioItem && FChecked) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetAutoCheck(Boolean Value) { FAutoCheck = Value; }

void TMenuItem::SetImageIndex(TImageIndex Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  MenuChanged(true);
}

// Creates the bitmap on first use and so never returns null. Whether there is a picture to draw is
// asked with Empty, as Paint does. The item owns the bitmap and deletes it in its destructor.
TBitmap* TMenuItem::GetBitmap() {
  if (!FBitmap) FBitmap = new TBitmap();
  return FBitmap;
}

// The item keeps its own bitmap object and assigns into it instead of holding the caller's
// pointer. A null value with no bitmap present returns early, so none is created just to be
// cleared.
void TMenuItem::SetBitmap(TBitmap* Value) {
  if (!Value && !FBitmap) return;
  GetBitmap()->Assign(Value);
  MenuChanged(true);
}

void TMenuItem::SetHint(const String& Value) { FHint = Value; }

void TMenuItem::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak Value) {
  if (Value == FBreak) return;
  FBreak = Value;
  MenuChanged(true);
}

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value) {
  // Removing the action drops only the link. The caption, the checked state and the handler taken
  // from the action stay with the item.
  if (!Value) {
    if (FActionLink) {
      if (FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
      delete FActionLink;
      FActionLink = nullptr;
    }
    return;
  }
  if (!FActionLink) FActionLink = new TMenuActionLink(this);
  // Setting the same action again changes nothing, so values the item was given since then are not
  // overwritten.
  if (FActionLink->Action() == Value) return;
  if (FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
  FActionLink->SetAction(Value);
  // Asks to be told when the action is freed; Notification then deletes the link, which would
  // otherwise point at a dead action.
  Value->FreeNotification(this);
  // The item takes the action's state. While loading (the reference is resolved
  // after the item's own properties were read) only what the item left at its
  // default is taken, so values the item stored win.
  const Boolean Loading = ComponentState().Contains(csLoading);
  // Only a TCustomAction has these properties; for any other basic action the item takes just the
  // handler below. For example, an item stored with caption "Open..." keeps it while loading, but
  // one assigned the action at run time takes the action's caption.
  if (auto* A = dynamic_cast<TCustomAction*>(Value)) {
    if (!Loading || !FAutoCheck) SetAutoCheck(A->GetAutoCheck());
    if (!Loading || FCaption.empty()) SetCaption(A->Caption());
    if (!Loading || !FChecked) SetChecked(A->Checked());
    if (!Loading || FEnabled) SetEnabled(A->Enabled());
    if (!Loading || FHelpContext == 0) SetHelpContext(A->GetHelpContext());
    if (!Loading || FHint.empty()) SetHint(A->Hint());
    if (!Loading || FImageIndex == -1) SetImageIndex(A->ImageIndex());
    if (!Loading || FShortCut == 0) SetShortCut(A->ShortCut());
    if (!Loading || FVisible) SetVisible(A->Visible());
    if (!Loading || FGroupIndex == 0) SetGroupIndex(static_cast<Byte>(A->GetGroupIndex()));
  }
  // A handler the item already has is kept. Otherwise it takes the action's, and that equality is
  // what later makes Click go through the link.
  if (!OnClick) OnClick = Value->OnExecute;
}

void TMenuItem::SetSubMenuImages(TCustomImageList* Value) {
  if (SetNotifiedReference(this, FSubMenuImages, Value)) MenuChanged(true);
}

void TMenuItem::SetOnClick(TNotifyEvent Value) { OnClick = Value; }

void TMenuItem::GetChildren(TGetChildProc Proc, TComponent* Root) {
  (void)Root;
  // Walks a copy of the list, so the callback may add, remove or reorder children without
  // disturbing the loop.
  for (TMenuItem* I : std::vector<TMenuItem*>(FItems)) Proc(I);
}

void TMenuItem::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* I = dynamic_cast<TMenuItem*>(Child))
    if (I->FParent == this) I->SetMenuIndex(Order);
}

// A top-level item names the menu as its parent, not the hidden root item. SetParentComponent does
// the reverse and puts an item given a menu under that menu's root.
TComponent* TMenuItem::GetParentComponent() {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // The old parent must be left first, because Insert refuses an item that still has one. With
  // null, or a parent of the wrong kind, the item ends up detached.
  if (FParent) FParent->Remove(this);
  if (!Value) return;
  if (auto* M = dynamic_cast<TMenu*>(Value))
    M->Items()->Add(this);
  else if (auto* I = dynamic_cast<TMenuItem*>(Value))
    I->Add(this);
  else
    throw EMenuError(u"A menu item's parent must be a menu or a menu item");
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The action is going away: the link that points at it is deleted, while the item keeps the
  // values it took from it.
  if (FActionLink && AComponent == FActionLink->Action()) {
    delete FActionLink;
    FActionLink = nullptr;
  }
  if (AComponent == FSubMenuImages) FSubMenuImages = nullptr;
}

void TMenuItem::Loaded() {
  TComponent::Loaded();
  // Properties the stream left out came from the action: show its values now.
  if (FActionLink) FActionLink->Refresh();
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root is never shown itself; its children are the menu's top level. FMenu is set on this
  // one item only, and GetParentMenu depends on that to get from any item to its menu.
  FItems = new TMenuItem(this);
  FItems->FMenu = this;
  FItems->SetSubComponent(true);
  FImageChangeLink = new TChangeLink();
}

TMenu::~TMenu() {
  // The image list is let go while the change link still exists; the link may be deleted only
  // after that.
  SetImages(nullptr);
  delete FImageChangeLink;
  // FItems is owned and freed by TComponent; the children were freed with it.
}

void TMenu::RegisterMembers() {
  Published<TMenu>().Property(u"Images", &TMenu::GetImages, &TMenu::SetImages);
}

void TMainMenu::RegisterMembers() {
  Published<TMainMenu>()
      .Property(u"AutoMerge", &TMainMenu::GetAutoMerge, &TMainMenu::SetAutoMerge, Default(false))
      .Property(u"Items", &TMainMenu::GetItems, nullptr, Stored(false));
}

void TPopupMenu::RegisterMembers() {
  Published<TPopupMenu>()
      .Property(u"Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment, Default(paLeft))
      .Property(u"AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup, Default(true))
      .Property(u"HelpContext", &TPopupMenu::GetHelpContext, &TPopupMenu::SetHelpContext,
                TypeInfoOf(u"THelpContext"), Default(0))
      .Property(u"Items", &TPopupMenu::GetItems, nullptr, Stored(false))
      .Event(u"OnPopup", &TPopupMenu::OnPopup);
}

void TMenu::SetImages(TCustomImageList* Value) {
  // No single item changed, so Source is null: a listener must be ready for that.
  if (SetImageListReference(this, FImages, Value, FImageChangeLink)) MenuChanged(this, nullptr, false);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::MenuChanged(TObject* Sender, TMenuItem* Source, Boolean Rebuild) {
  // Listeners hear nothing while the menu is being read or destroyed, when its tree is incomplete.
  // A main menu makes up for this by creating its bar in Loaded.
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) return;
  if (OnChange) OnChange(Sender, Source, Rebuild);
}

namespace {
// The item with the shortcut, searching visible sub-menus depth first.
TMenuItem* FindShortCut(TMenuItem* Root, TShortCut SC) {
  for (Integer I = 0; I < Root->Count(); ++I) {
    TMenuItem* It = Root->Items(I);
    // Only the matching item itself must be visible at this point. Its parents are not tested
    // here; IsShortCut checks the whole path afterwards. An item is tested before its children, so
    // the first match in menu order wins.
    if (It->ShortCut() == SC && It->Visible()) return It;
    if (TMenuItem* Sub = FindShortCut(It, SC)) return Sub;
  }
  return nullptr;
}
void UpdateTree(TMenuItem* Item) {
  // Count is read again on every step, because an action's update may add or remove items.
  for (Integer I = 0; I < Item->Count(); ++I) {
    TMenuItem* C = Item->Items(I);
    if (C->ActionLink()) C->ActionLink()->Update();
    UpdateTree(C);
  }
}
// The root itself is compared too, so a caller that wants only real items has to rule it out, as
// DispatchCommand does.
TMenuItem* FindCommand(TMenuItem* Root, Integer Command) {
  if (Root->Command() == Command) return Root;
  for (Integer I = 0; I < Root->Count(); ++I)
    if (TMenuItem* F = FindCommand(Root->Items(I), Command)) return F;
  return nullptr;
}
}  // namespace

Boolean TMenu::IsShortCut(TShortCut Value) {
  // 0 means no shortcut. Without this test it would match the first visible item that has none.
  if (Value == 0) return false;
  TMenuItem* It = FindShortCut(FItems, Value);
  if (!It) return false;
  // Every menu on the way is a sub-menu that would open: its action updates.
  std::vector<TMenuItem*> Path;
  // The path is collected from the item up to the root and then walked backwards, so that outer
  // menus update before the items inside them.
  for (TMenuItem* P = It; P; P = P->Parent()) Path.push_back(P);
  for (auto R = Path.rbegin(); R != Path.rend(); ++R) {
    TMenuItem* P = *R;
    if (P->ActionLink()) P->ActionLink()->Update();
    // Tested after the update, since the action may just have enabled or hidden the item. One
    // disabled or hidden menu on the way blocks the shortcut; the false answer lets the caller go
    // on to other menus. The root's own state does not count.
    if (P != FItems && (!P->Enabled() || !P->Visible())) return false;
  }
  It->Click();
  return true;
}

Boolean TMenu::IsShortCut(TWMKey& Message) {
  TShiftState Shift = KeyboardStateToShiftState();
  if (Message.Msg.Msg == WM_SYSKEYDOWN) Shift.Include(ssAlt);
  return IsShortCut(::ShortCut(Message.CharCode(), Shift));
}

TMenuItem* TMenu::FindItem(Integer Value, TFindItemKind Kind) const {
  switch (Kind) {
    case fkCommand:
      // 0 and negative values are refused first, because 0 is also what an item without a command
      // number holds.
      return Value > 0 ? FindCommand(FItems, Value) : nullptr;
    case fkShortCut:
      return Value ? FindShortCut(FItems, static_cast<TShortCut>(Value)) : nullptr;
    case fkHandle:
      return nullptr;  // items have no OS menu handles here
  }
  return nullptr;
}

Boolean TMenu::DispatchCommand(Word ACommand) {
  TMenuItem* It = FindItem(ACommand, fkCommand);
  // The root has a command number like every item, but it stands for the menu as a whole and
  // cannot be clicked.
  if (!It || It == FItems) return false;
  It->Click();
  return true;
}

void TMenu::UpdateItems() { UpdateTree(FItems); }

void TMenu::GetChildren(TGetChildProc Proc, TComponent* Root) { FItems->GetChildren(Proc, Root); }

void TMenu::SetChildOrder(TComponent* Child, Integer Order) { FItems->SetChildOrder(Child, Order); }


// ---------------------------------------------------------------------------
// The popup menu window. One menu tracks at a time: each open level (the menu and
// its open sub-menus) is a no-activate popup window of the win layer. While it
// tracks, the message pump step is replaced so that every key and mouse message
// reaches the tracker first, whoever it was posted to.

namespace {
// Sizes in pixels. The gutter is the strip at the left for the image or check mark, the arrow
// width the strip at the right for the sub-menu arrow. ItemWidth, Open and Paint share them, so
// the measured and the drawn layout stay in step.
constexpr Integer kItemHeight = 20, kLineHeight = 8, kGutter = 24, kArrowWidth = 16, kBorder = 2, kBarGap = 6;
const Char* const kMenuWindowClass = u"ZelMenuWindow";

// One open menu window. Shown, Rects and Columns run in parallel, and Selected is an index into
// them or -1. The rectangles are relative to the window while Screen is in screen coordinates, so
// a hit test subtracts the corner of Screen first.
struct TMenuLevel {
  TMenuItem* Parent = nullptr;
  HWND Wnd = nullptr;
  std::vector<TMenuItem*> Shown;
  std::vector<TRect> Rects;  // client coordinates, one per shown item
  std::vector<Integer> BarLines;  // x of the lines between columns that mbBarBreak starts
  std::vector<Integer> Columns;   // the column of each shown item (Break starts one)
  Integer Selected = -1;
  TRect Screen{};
};

// The state of one tracking session. Levels.front() is the menu first opened and Levels.back() the
// deepest sub-menu, which is the one the keyboard works on. The loop outside ends on Done and then
// reads Chosen and NextBar.
class TMenuTracker {
 public:
  TMenu* Menu = nullptr;
  // For a main menu's drop-down: its place on the bar, and where Left/Right go.
  Integer BarIndex = -1, BarCount = 0, NextBar = -1;
  std::vector<TMenuLevel> Levels;
  Boolean Done = false;
  TMenuItem* Chosen = nullptr;

  void Open(TMenuItem* Parent, Integer X, Integer Y, TPopupAlignment Align);
  void CloseFrom(std::size_t Level);
  void MoveFirst() { Move(1); }
  Boolean Filter(const MSG& M);
  void Paint(HWND Wnd);

 private:
  // A sub-menu's own image list goes before the menu's. The result can be null, which Paint tests
  // before drawing.
  TCustomImageList* ImagesFor(const TMenuLevel& L) const {
    if (L.Parent->GetSubMenuImages()) return L.Parent->GetSubMenuImages();
    return Menu->Images();
  }
  // Only separators are stepped over. A disabled item can be selected with the arrows, but
  // Activate does not choose it.
  static Boolean Selectable(TMenuItem* I) { return !I->IsLine(); }
  void Select(std::size_t Level, Integer Index);
  void Move(Integer Delta);
  // Selects the item of the next (Delta 1) or previous (-1) column nearest to the
  // selected one's height; false when there is no such column.
  Boolean MoveColumn(Integer Delta);
  void Activate(std::size_t Level, Integer Index, Boolean ByKey);
  void OpenSub(std::size_t Level, Boolean SelectFirst);
  Boolean HitTest(TPoint P, std::size_t& Level, Integer& Index) const;
  void Key(WPARAM VK);
  void Char_(Char C);
};

// Points at a local variable of RunMenuTracker and is null whenever no menu is open. Popup and
// TrackBar test it before they start, so trackers do not nest.
TMenuTracker* GTracker = nullptr;

LRESULT MenuWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_PAINT:
      // Without a tracker the message goes to the default procedure, which validates the window;
      // otherwise the paint message would keep coming back.
      if (GTracker) {
        GTracker->Paint(Wnd);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A click in the menu must not activate it: the form behind keeps the activation and the
      // focus while the menu is open.
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // Claims the background as erased. Paint fills the whole client area itself, so erasing it
      // first would only flicker.
      return 1;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

void EnsureMenuClass() {
  static bool Registered = false;
  if (Registered) return;
  WNDCLASSW C;
  C.style = CS_DROPSHADOW;
  C.lpfnWndProc = &MenuWindowProc;
  C.lpszClassName = kMenuWindowClass;
  RegisterClassW(&C);
  Registered = true;
}

// A canvas for measuring text outside painting.
TCanvas* MeasureCanvas() {
  // One small bitmap is made on first use and kept for the life of the process, because its canvas
  // is needed each time a menu or the bar is laid out.
  static TBitmap* B = [] {
    auto* Bmp = new TBitmap();
    Bmp->SetWidth(1);
    Bmp->SetHeight(1);
    return Bmp;
  }();
  return B->Canvas();
}

// A caption 40 pixels wide needs 24 + 40 + 16 + 8 = 88; a shortcut text of 50 adds 24 + 50 and
// makes it 162. A separator asks for 48, less than the minimum column width in Open.
Integer ItemWidth(TCanvas* C, TMenuItem* I) {
  if (I->IsLine()) return 2 * kGutter;
  Integer W = kGutter + C->TextWidth(StripHotkey(I->Caption())) + kArrowWidth + 8;
  if (I->ShortCut()) W += 24 + C->TextWidth(ShortCutToText(I->ShortCut()));
  return W;
}

// Lays out in two passes. The first stacks the visible items and finds each column's width; the
// second fills in left and right edges, which are not known until every item of the column was
// measured. The window is made last, from the resulting size.
void TMenuTracker::Open(TMenuItem* Parent, Integer X, Integer Y, TPopupAlignment Align) {
  EnsureMenuClass();
  TMenuLevel L;
  L.Parent = Parent;
  TCanvas* C = MeasureCanvas();
  // An item with Break starts a new column (mbBarBreak with a line before it); each
  // column is as wide as its widest item.
  struct TColumn {
    std::size_t First;
    Integer Width;
    Boolean Bar;
  };
  // Starts with one column, 80 pixels wide at the least. First is the index in Shown where a
  // column begins, and the next column's First is where it ends.
  std::vector<TColumn> Cols{{0, 80, false}};
  Integer Top = kBorder, Bottom = kBorder;
  for (Integer I = 0; I < Parent->Count(); ++I) {
    TMenuItem* It = Parent->Items(I);
    if (!It->Visible()) continue;
    // A break on the first visible item is ignored, as it would leave an empty column before it.
    if (It->GetBreak() != mbNone && !L.Shown.empty()) {
      Cols.push_back({L.Shown.size(), 80, It->GetBreak() == mbBarBreak});
      Top = kBorder;
    }
    Integer W = ItemWidth(C, It), H = It->IsLine() ? kLineHeight : kItemHeight;
    // The handler gets the computed size and may change both values; what it leaves in them is
    // used for the layout.
    if (It->OnMeasureItem) It->OnMeasureItem(It, C, W, H);
    Cols.back().Width = std::max(Cols.back().Width, W);
    L.Shown.push_back(It);
    L.Columns.push_back(static_cast<Integer>(Cols.size()) - 1);
    // An item, a separator and an item get tops 2, 22 and 30, and the next top is 50. Bottom keeps
    // the largest such value over all columns, so the tallest one sets the window's height, here
    // 52 with the border.
    L.Rects.push_back({0, Top, 0, Top + H});
    Top += H;
    Bottom = std::max(Bottom, Top);
  }
  Integer Left = kBorder;
  for (std::size_t K = 0; K < Cols.size(); ++K) {
    if (Cols[K].Bar) {
      // The separating line stands in the middle of its gap. After a first column of 88 pixels
      // Left is 90, the line goes to 93 and the next column starts at 96.
      L.BarLines.push_back(Left + kBarGap / 2);
      Left += kBarGap;
    }
    std::size_t End = K + 1 < Cols.size() ? Cols[K + 1].First : L.Shown.size();
    for (std::size_t J = Cols[K].First; J < End; ++J) {
      L.Rects[J].Left = Left;
      L.Rects[J].Right = Left + Cols[K].Width;
    }
    Left += Cols[K].Width;
  }
  Integer WW = Left + kBorder, WH = Bottom + kBorder;
  if (Align == paRight) X -= WW;
  if (Align == paCenter) X -= WW / 2;
  // Kept on the screen: flipped left or up where it would leave it.
  Integer SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  // A first menu is pushed back against the right edge. A sub-menu goes to the left of its parent,
  // still the last level here: a parent at 900 and a width of 150 give 900 - 150 + 2 = 752,
  // overlapping by the border.
  if (X + WW > SW) X = std::max(0, Levels.empty() ? SW - WW : Levels.back().Screen.Left - WW + kBorder);
  if (Y + WH > SH) Y = std::max(0, SH - WH);
  X = std::max(0, X);
  L.Screen = {X, Y, X + WW, Y + WH};
  L.Wnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuWindowClass, u"",
                          WS_POPUP, X, Y, WW, WH, nullptr, nullptr, nullptr, nullptr);
  // The level must be in the list before the window is shown, because Paint finds what to draw by
  // looking up the window there and UpdateWindow paints at once.
  Levels.push_back(std::move(L));
  ShowWindow(Levels.back().Wnd, SW_SHOWNOACTIVATE);
  UpdateWindow(Levels.back().Wnd);
}

// Closes the deepest window first and keeps the levels below the given number, so 0 closes the
// whole menu. The level that is now on top is repainted.
void TMenuTracker::CloseFrom(std::size_t Level) {
  while (Levels.size() > Level) {
    if (Levels.back().Wnd) DestroyWindow(Levels.back().Wnd);
    Levels.pop_back();
  }
  if (!Levels.empty() && Levels.back().Wnd) InvalidateRect(Levels.back().Wnd, nullptr, false);
}

void TMenuTracker::Select(std::size_t Level, Integer Index) {
  TMenuLevel& L = Levels[Level];
  // Staying on the same item must change nothing: each mouse move over it comes through here, and
  // going on would close its open sub-menu again.
  if (L.Selected == Index) return;
  // Another item of this level: its open sub-menu closes.
  CloseFrom(Level + 1);
  TMenuLevel& L2 = Levels[Level];
  L2.Selected = Index;
  InvalidateRect(L2.Wnd, nullptr, false);
  // -1 means no selection and has no hint, so the index is tested before the item is read.
  if (Index >= 0 && !L2.Shown[Index]->GetHint().empty() && Application) Application->SetHint(L2.Shown[Index]->GetHint());
}

void TMenuTracker::Move(Integer Delta) {
  std::size_t Level = Levels.size() - 1;
  TMenuLevel& L = Levels[Level];
  Integer N = static_cast<Integer>(L.Shown.size());
  if (N == 0) return;
  Integer I = L.Selected;
  // At most one full round, so a menu with nothing but separators ends the loop without a
  // selection. Adding N keeps the remainder from going negative: from 0 up in a menu of 4 gives (0
  // - 1 + 4) % 4 = 3.
  for (Integer Step = 0; Step < N; ++Step) {
    I = I < 0 ? (Delta > 0 ? 0 : N - 1) : (I + Delta + N) % N;
    if (Selectable(L.Shown[I])) {
      Select(Level, I);
      return;
    }
  }
}

Boolean TMenuTracker::MoveColumn(Integer Delta) {
  std::size_t Level = Levels.size() - 1;
  TMenuLevel& L = Levels[Level];
  if (L.Selected < 0) return false;
  const Integer Want = L.Columns[L.Selected] + Delta;
  const Integer Y = L.Rects[L.Selected].Top;
  Integer Best = -1;
  for (std::size_t I = 0; I < L.Shown.size(); ++I) {
    if (L.Columns[I] != Want || !Selectable(L.Shown[I])) continue;
    // From an item at top 42, items at 2, 22 and 30 in the wanted column are 40, 20 and 12 away,
    // so the third is taken. On a tie the earlier one stays.
    if (Best < 0 || std::abs(L.Rects[I].Top - Y) < std::abs(L.Rects[Best].Top - Y)) Best = static_cast<Integer>(I);
  }
  if (Best < 0) return false;
  Select(Level, Best);
  return true;
}

void TMenuTracker::OpenSub(std::size_t Level, Boolean SelectFirst) {
  TMenuLevel& L = Levels[Level];
  if (L.Selected < 0) return;
  TMenuItem* It = L.Shown[L.Selected];
  if (!It->Enabled() || !It->HasVisibleChildren()) return;
  // The sub-menu of this item is already open. Mouse moves call this again and again, and
  // reopening it would flicker and lose the selection inside.
  if (Levels.size() > Level + 1 && Levels[Level + 1].Parent == It) return;
  CloseFrom(Level + 1);
  // The sub-menu's actions update before it shows, as the top level's did.
  for (Integer I = 0; I < It->Count(); ++I)
    if (It->Items(I)->ActionLink()) It->Items(I)->ActionLink()->Update();
  // Copied, not referenced: Open appends to Levels, which may move the stored levels in memory.
  const TRect R = Levels[Level].Rects[Levels[Level].Selected];
  // Both coordinates are pulled back by the border, so the first row of the sub-menu lines up with
  // the item that opened it. An item at top 22 in a menu at 100 puts the window at 120 and its
  // first row at 122.
  Open(It, Levels[Level].Screen.Left + R.Right - kBorder, Levels[Level].Screen.Top + R.Top - kBorder, paLeft);
  if (SelectFirst) Move(1);
}

// An item with visible children opens them, and by key also selects the first one. Any other
// enabled item is only recorded as chosen; it is clicked after the tracking has ended. A click on
// a disabled item or a separator leaves the menu open.
void TMenuTracker::Activate(std::size_t Level, Integer Index, Boolean ByKey) {
  TMenuItem* It = Levels[Level].Shown[Index];
  if (It->IsLine()) return;
  if (It->HasVisibleChildren()) {
    Select(Level, Index);
    OpenSub(Level, ByKey);
    return;
  }
  if (!It->Enabled()) return;
  Chosen = It;
  Done = true;
}

Boolean TMenuTracker::HitTest(TPoint P, std::size_t& Level, Integer& Index) const {
  // Goes from the deepest level outwards, because a sub-menu overlaps its parent and lies on top
  // of it. A point on a window's border counts as inside with Index -1, so clicking there does not
  // dismiss the menu.
  for (std::size_t L = Levels.size(); L-- > 0;) {
    const TMenuLevel& Lv = Levels[L];
    if (!PtInRect(&Lv.Screen, P)) continue;
    Level = L;
    Index = -1;
    TPoint C{P.X - Lv.Screen.Left, P.Y - Lv.Screen.Top};
    for (std::size_t I = 0; I < Lv.Rects.size(); ++I)
      if (PtInRect(&Lv.Rects[I], C)) Index = static_cast<Integer>(I);
    return true;
  }
  return false;
}

void TMenuTracker::Key(WPARAM VK) {
  std::size_t Top = Levels.size() - 1;
  switch (VK) {
    case VK_UP:
      Move(-1);
      break;
    case VK_DOWN:
      Move(1);
      break;
    case VK_HOME:
    case VK_END:
      // With the selection cleared, Move starts from the end of the list that its direction
      // implies: the first item for Home, the last for End.
      Levels[Top].Selected = -1;
      Move(VK == VK_HOME ? 1 : -1);
      break;
    case VK_RIGHT: {
      std::size_t Before = Levels.size();
      OpenSub(Top, true);
      // Right tries three things in turn: the sub-menu, the next column, the next item of the bar.
      // OpenSub gives no answer, so a grown number of levels is how its success is seen. A popup
      // has BarCount 0 and stops after the column.
      if (Levels.size() == Before && !MoveColumn(1) && BarCount > 1) {
        NextBar = (BarIndex + 1) % BarCount;
        Done = true;
      }
      break;
    }
    case VK_LEFT:
      // Left mirrors this: the previous column first, then closing the sub-menu, and only from the
      // first level the previous item of the bar.
      if (MoveColumn(-1)) break;
      if (Top > 0) {
        CloseFrom(Top);
      } else if (BarCount > 1) {
        // BarCount is added so that the step before 0 wraps instead of going negative: on a bar of
        // 3, (0 + 3 - 1) % 3 = 2.
        NextBar = (BarIndex + BarCount - 1) % BarCount;
        Done = true;
      }
      break;
    case VK_ESCAPE:
      // Escape closes one level at a time and ends the menu only from the first one.
      if (Top > 0)
        CloseFrom(Top);
      else
        Done = true;
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (Levels[Top].Selected >= 0) Activate(Top, Levels[Top].Selected, true);
      break;
    case VK_MENU:
    case VK_F10:
      Done = true;
      break;
    default:
      break;
  }
}

void TMenuTracker::Char_(Char C) {
  std::size_t Top = Levels.size() - 1;
  TMenuLevel& L = Levels[Top];
  std::vector<Integer> Matches;
  for (std::size_t I = 0; I < L.Shown.size(); ++I)
    if (IsAccel(C, L.Shown[I]->Caption())) Matches.push_back(static_cast<Integer>(I));
  if (Matches.empty()) return;
  // Several items with one letter: each press moves to the next of them.
  if (Matches.size() > 1) {
    // Matches is in ascending order, so this finds the first one after the selection. With matches
    // 1 and 4, a selection of -1 goes to 1, 1 goes to 4, and 4 goes back to 1. None is activated,
    // as the letter alone does not decide.
    auto It = std::upper_bound(Matches.begin(), Matches.end(), L.Selected);
    Select(Top, It == Matches.end() ? Matches.front() : *It);
    return;
  }
  Select(Top, Matches.front());
  Activate(Top, Matches.front(), true);
}

// Answers true when the message is used up and must not be dispatched. All keyboard and mouse
// messages listed here are used up even when they have no effect, so the controls behind the menu
// do not react to them; painting, timers and the rest pass through.
Boolean TMenuTracker::Filter(const MSG& M) {
  switch (M.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Key(M.wParam);
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      Char_(static_cast<Char>(M.wParam));
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_DEADCHAR:
      return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL: {
      TPoint P{};
      // The cursor is read in screen coordinates because the message may be addressed to any
      // window and its own point is relative to that one.
      GetCursorPos(&P);
      std::size_t Level = 0;
      Integer Index = -1;
      Boolean Inside = HitTest(P, Level, Index);
      if (M.message == WM_MOUSEMOVE) {
        // Moving off the menu or onto its border keeps the last selection and any open sub-menu.
        if (Inside && Index >= 0) {
          Select(Level, Index);
          OpenSub(Level, false);
        }
      } else if (M.message == WM_LBUTTONDOWN || M.message == WM_RBUTTONDOWN || M.message == WM_MBUTTONDOWN ||
                 M.message == WM_LBUTTONDBLCLK || M.message == WM_RBUTTONDBLCLK) {
        if (!Inside) Done = true;  // a click elsewhere dismisses the menu and is eaten
      } else if (M.message == WM_LBUTTONUP || M.message == WM_RBUTTONUP) {
        // The item is chosen on release, not on press, so a press on the bar, a drag and a release
        // on an item works as one gesture. A release outside is ignored, which keeps the menu open
        // after a plain click on the bar.
        if (Inside && Index >= 0) Activate(Level, Index, false);
      }
      return true;
    }
    default:
      return false;
  }
}

// The radio dot is filled with the brush that is set, so the caller must have given it the text
// color. The tick is drawn twice, one pixel apart, to make it thicker.
void DrawCheck(TCanvas* C, const TRect& R, Boolean Radio) {
  Integer CX = R.Left + kGutter / 2, CY = (R.Top + R.Bottom) / 2;
  if (Radio) {
    C->Ellipse(CX - 3, CY - 3, CX + 4, CY + 4);
    return;
  }
  for (Integer D = 0; D < 2; ++D) {
    C->MoveTo(CX - 4, CY - 1 + D);
    C->LineTo(CX - 1, CY + 2 + D);
    C->LineTo(CX + 5, CY - 4 + D);
  }
}

void TMenuTracker::Paint(HWND Wnd) {
  PAINTSTRUCT PS;
  // BeginPaint and EndPaint enclose everything, even when no level has this window: without them
  // the area would stay invalid and be painted again without end.
  HDC DC = BeginPaint(Wnd, &PS);
  auto Lv = std::find_if(Levels.begin(), Levels.end(), [&](const TMenuLevel& L) { return L.Wnd == Wnd; });
  if (Lv != Levels.end()) {
    TCanvas C;
    C.SetHandle(DC);
    TRect Client{0, 0, Lv->Screen.Right - Lv->Screen.Left, Lv->Screen.Bottom - Lv->Screen.Top};
    C.Brush()->SetColor(clMenu);
    C.FillRect(Client);
    C.Pen()->SetColor(clBtnShadow);
    C.Brush()->SetStyle(bsClear);
    C.Rectangle(Client);
    for (Integer X : Lv->BarLines) {
      C.Pen()->SetColor(clBtnShadow);
      C.MoveTo(X, kBorder);
      C.LineTo(X, Client.Bottom - kBorder);
      C.Pen()->SetColor(clBtnHighlight);
      C.MoveTo(X + 1, kBorder);
      C.LineTo(X + 1, Client.Bottom - kBorder);
    }
    TCustomImageList* Images = ImagesFor(*Lv);
    for (std::size_t I = 0; I < Lv->Shown.size(); ++I) {
      TMenuItem* It = Lv->Shown[I];
      const TRect R = Lv->Rects[I];
      Boolean Sel = static_cast<Integer>(I) == Lv->Selected;
      TOwnerDrawState State;
      if (Sel) State.Include(odSelected);
      if (!It->Enabled()) State.Include(odDisabled);
      if (It->Checked()) State.Include(odChecked);
      if (It->GetDefault()) State.Include(odDefault);
      C.Brush()->SetStyle(bsSolid);
      // The advanced handler goes first; with both handlers set the plain one is not called.
      // Either one replaces the whole drawing of the item, including its selection bar and any
      // sub-menu arrow.
      if (It->OnAdvancedDrawItem) {
        It->OnAdvancedDrawItem(It, &C, R, State);
        continue;
      }
      if (It->OnDrawItem) {
        It->OnDrawItem(It, &C, R, Sel);
        continue;
      }
      if (It->IsLine()) {
        Integer Y = (R.Top + R.Bottom) / 2;
        C.Pen()->SetColor(clBtnShadow);
        C.MoveTo(R.Left + 2, Y);
        C.LineTo(R.Right - 2, Y);
        C.Pen()->SetColor(clBtnHighlight);
        C.MoveTo(R.Left + 2, Y + 1);
        C.LineTo(R.Right - 2, Y + 1);
        continue;
      }
      C.Brush()->SetColor(Sel ? clHighlight : clMenu);
      C.FillRect(R);
      // A disabled item's text is embossed (a highlight copy under the shadow) unless
      // the selection shows behind it.
      const Boolean Embossed = !It->Enabled() && !Sel;
      TColor Text = Embossed ? clBtnShadow : !It->Enabled() ? clGrayText : Sel ? clHighlightText : clMenuText;
      auto Out = [&](Integer X, Integer Y, const String& S) {
        if (Embossed) {
          C.Font()->SetColor(clBtnHighlight);
          C.TextOut(X + 1, Y + 1, S);
          C.Font()->SetColor(Text);
        }
        C.TextOut(X, Y, S);
      };
      C.Font()->SetColor(Text);
      C.Pen()->SetColor(Text);
      C.Brush()->SetColor(Text);
      C.Font()->SetStyle(It->GetDefault() ? TFontStyles{fsBold} : TFontStyles{});
      // An index beyond the image list counts as no image, so the item falls back to its bitmap
      // and then to its check mark. An item with an image shows its checked state as a frame
      // around it.
      Boolean HasImage = Images && It->ImageIndex() >= 0 && It->ImageIndex() < Images->Count();
      if (HasImage) {
        Images->Draw(&C, R.Left + (kGutter - Images->GetWidth()) / 2,
                     R.Top + (R.Bottom - R.Top - Images->GetHeight()) / 2, It->ImageIndex(), It->Enabled());
        if (It->Checked()) {
          C.Brush()->SetStyle(bsClear);
          C.Rectangle(R.Left + 1, R.Top + 1, R.Left + kGutter - 1, R.Bottom - 1);
        }
      } else if (It->GetBitmap() && !It->GetBitmap()->Empty()) {
        C.Draw(R.Left + (kGutter - It->GetBitmap()->Width()) / 2,
               R.Top + (R.Bottom - R.Top - It->GetBitmap()->Height()) / 2, It->GetBitmap());
      } else if (It->Checked()) {
        DrawCheck(&C, R, It->GetRadioItem());
      }
      C.Brush()->SetStyle(bsClear);
      String Caption = StripHotkey(It->Caption());
      Integer TH = C.TextHeight(u"Ag");
      Integer TY = R.Top + (R.Bottom - R.Top - TH) / 2;
      Out(R.Left + kGutter + 2, TY, Caption);
      if (Char H = It->HotKey()) {
        // The underline of the hotkey, under its first place in the stripped caption.
        String Raw = It->Caption();
        std::size_t Pos = 0;
        // K runs over the raw caption and Out over the stripped one. In "Save && &Exit" the
        // doubled mark moves K by two but Out by one, so the mark before E is met at Out 7, just
        // where E stands in "Save & Exit".
        for (std::size_t K = 0, Out = 0; K + 1 < Raw.size(); ++K, ++Out) {
          if (Raw[K] == u'&' && Raw[K + 1] == u'&') {
            ++K;
            continue;
          }
          if (Raw[K] == u'&' && Raw[K + 1] == H) {
            Pos = Out;
            break;
          }
        }
        Integer UX = R.Left + kGutter + 2 + C.TextWidth(Caption.substr(0, Pos));
        Integer UW = C.TextWidth(Caption.substr(Pos, 1));
        C.MoveTo(UX, TY + TH - 1);
        C.LineTo(UX + UW, TY + TH - 1);
      }
      if (It->ShortCut()) {
        String SC = ShortCutToText(It->ShortCut());
        // Shortcut texts are aligned at their right ends, just before the strip kept for the
        // arrow.
        Out(R.Right - kArrowWidth - C.TextWidth(SC), TY, SC);
      }
      if (It->HasVisibleChildren()) {
        Integer AX = R.Right - kArrowWidth / 2 - 2, AY = (R.Top + R.Bottom) / 2;
        C.Brush()->SetStyle(bsSolid);
        C.Polygon({{AX - 2, AY - 4}, {AX + 2, AY}, {AX - 2, AY + 4}});
      }
    }
    // The device context belongs to BeginPaint, so the canvas lets go of it before EndPaint and
    // before its own destruction.
    C.SetHandle(nullptr);
  }
  EndPaint(Wnd, &PS);
}

// Stands in for the application's pump step while a menu is open, so a handler that pumps messages
// itself still feeds the tracker first. False means that the queue was empty or the program is
// ending.
bool MenuPumpStep() {
  MSG M;
  if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) return false;
  if (M.message == WM_QUIT) {
    // Ends the menu; the quit is left for the outer loop.
    if (GTracker) GTracker->Done = true;
    // The message was already taken off the queue, so it is posted again with the same exit code.
    PostQuitMessage(static_cast<int>(M.wParam));
    return false;
  }
  // Once the tracker is done, messages go to their windows in the normal way, even though the
  // menu's loop may not have returned yet.
  if (GTracker && !GTracker->Done && GTracker->Filter(M)) return true;
  TranslateMessage(&M);
  DispatchMessageW(&M);
  return true;
}

void RestorePumpStep() {
  // The application's loop step, as the forms unit installs it.
  if (Application)
    SetMessagePumpStep([] {
      MSG M;
      // Application is tested again on each step, because the installed step can outlive it.
      return Application ? static_cast<bool>(Application->ProcessMessage(M)) : false;
    });
  else
    SetMessagePumpStep(nullptr);
}
}  // namespace

// Tries the popup menus of the focused control and its parents, the main menus, the action lists
// and finally the bar itself, and stops at the first that takes the key. A real shortcut therefore
// wins over a bar item's Alt letter.
Boolean IsFormShortCut(TComponent* Form, TShortCut SC) {
  if (!Form || SC == 0) return false;
  // The popup menus of the focused control and its parents come first.
  if (auto* F = dynamic_cast<TCustomForm*>(Form))
    for (TControl* C = F->ActiveControl(); C; C = C->Parent())
      if (auto* P = dynamic_cast<TPopupMenu*>(C->PopupMenu()); P && P->IsShortCut(SC)) return true;
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* M = dynamic_cast<TMainMenu*>(Form->Components(I)))
      if (M->IsShortCut(SC)) return true;
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* L = dynamic_cast<TCustomActionList*>(Form->Components(I)))
      if (L->IsShortCut(SC)) return true;
  // Keyboard access to the bar: Alt with a top item's hotkey, or F10.
  Word Key = SC & 0xFF;
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* M = dynamic_cast<TMainMenu*>(Form->Components(I))) {
      // Everything above the key byte must be exactly Alt; with Ctrl or Shift held as well, the
      // letter does not open the bar.
      if ((SC & ~0xFF) == scAlt && M->IsAccelKey(Key)) return true;
      if (SC == VK_F10 && M->Bar()) {
        M->TrackBar(0, true);
        return true;
      }
    }
  return false;
}

namespace {
// Shows Parent's children as a menu at the screen point and tracks it; answers the
// chosen item (not yet clicked) and, for a bar drop-down, the bar index to go on to.
std::pair<TMenuItem*, Integer> RunMenuTracker(TMenu* Menu, TMenuItem* Parent, Integer X, Integer Y,
                                              TPopupAlignment Align, Integer BarIndex, Integer BarCount,
                                              Boolean SelectFirst) {
  TMenuTracker T;
  T.Menu = Menu;
  T.BarIndex = BarIndex;
  T.BarCount = BarCount;
  // The tracker lives on this stack frame and GTracker points to it, so the pointer must be
  // cleared on every way out. That is why Finish is called both after the loop and before an
  // exception is passed on.
  GTracker = &T;
  auto Finish = [&] {
    T.CloseFrom(0);
    GTracker = nullptr;
    RestorePumpStep();
  };
  try {
    SetMessagePumpStep(&MenuPumpStep);
    T.Open(Parent, X, Y, Align);
    if (SelectFirst) T.MoveFirst();
    // Comes after Open, because it needs the window of the first level.
    NotifyModalWindowOpening(T.Levels.front().Wnd);
    while (!T.Done) {
      MSG M;
      // A zero result is the quit message. It is posted again for the loop outside, and the menu
      // ends without a choice.
      if (!GetMessageW(&M, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(M.wParam));
        break;
      }
      if (!T.Filter(M)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
      }
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  // A choice suppresses the move along the bar, so TrackBar's loop stops. With neither a choice
  // nor a move both values say so: null and -1.
  return {T.Chosen, T.Chosen ? -1 : T.NextBar};
}
}  // namespace

HWND ActiveMenuWindow() { return GTracker && !GTracker->Levels.empty() ? GTracker->Levels.back().Wnd : nullptr; }

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  // The menu is being freed while it is open. The tracker itself still belongs to RunMenuTracker,
  // so it is told to stop, forgets an item that is about to go, and closes the windows that show
  // the items.
  if (GTracker && GTracker->Menu == this) {
    GTracker->Done = true;
    GTracker->Chosen = nullptr;
    GTracker->CloseFrom(0);
  }
}

Boolean TPopupMenu::IsOpen() const { return GTracker && GTracker->Menu == this && !GTracker->Levels.empty(); }

// Only asks for the end; the windows are closed when the loop in RunMenuTracker sees the flag.
void TPopupMenu::CloseMenu() {
  if (GTracker && GTracker->Menu == this) GTracker->Done = true;
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  // A second popup while one tracks replaces nothing: the open one is dismissed.
  if (GTracker) {
    GTracker->Done = true;
    return;
  }
  FPopupPoint = {X, Y};
  // The OnPopup handler runs first, so it can add, hide or change items. Then the actions update,
  // and only after both is it decided whether anything is left to show.
  DoPopup(this);
  UpdateItems();
  if (!FItems->HasVisibleChildren()) return;
  TMenuItem* Chosen = RunMenuTracker(this, FItems, X, Y, FAlignment, -1, 0, false).first;
  // The menu may have been freed by a handler while it tracked.
  if (Chosen && IsLiveObject(Chosen)) Chosen->Click();
}

// ---------------------------------------------------------------------------
// TPopupMenu

void TPopupMenu::SetPopupComponent(TComponent* Value) { SetNotifiedReference(this, FPopupComponent, Value); }

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}


// ---------------------------------------------------------------------------
// The main menu's bar

class TMenuBar : public TCustomControl {
 public:
  TMenuBar(TMainMenu* AMenu) : TCustomControl(AMenu), Menu(AMenu) {
    SetHeight(kItemHeight + 2);
    SetAlign(alTop);
  }
  TMainMenu* Menu;
  Integer Hot = -1;  // the bar item whose drop-down is open

  // Bar positions count visible items only, so they differ from indexes into the menu's items when
  // one is hidden. Rects follows the same order, and Hot and TrackBar use these positions.
  std::vector<TMenuItem*> Shown() const {
    std::vector<TMenuItem*> R;
    for (Integer I = 0; I < Menu->Items()->Count(); ++I)
      if (Menu->Items()->Items(I)->Visible()) R.push_back(Menu->Items()->Items(I));
    return R;
  }
  std::vector<TRect> Rects() {
    std::vector<TRect> R;
    Integer X = 2;
    TCanvas* C = MeasureCanvas();
    for (TMenuItem* I : Shown()) {
      // The 14 extra pixels are 7 on each side of the text; Paint starts the text 7 pixels in.
      Integer W = C->TextWidth(StripHotkey(I->Caption())) + 14;
      R.push_back({X, 1, X + W, Height() - 1});
      X += W;
    }
    return R;
  }

 protected:
  void Paint() override {
    TCanvas* C = Canvas();
    TRect Client{0, 0, Width(), Height()};
    C->Brush()->SetColor(clMenu);
    C->FillRect(Client);
    std::vector<TMenuItem*> Items = Shown();
    std::vector<TRect> R = Rects();
    for (std::size_t I = 0; I < Items.size(); ++I) {
      Boolean Sel = static_cast<Integer>(I) == Hot;
      if (Sel) {
        C->Brush()->SetColor(clHighlight);
        C->FillRect(R[I]);
      }
      // The text is drawn without a background so the highlight stays visible behind it. The solid
      // style is put back for the next item's fill.
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetColor(!Items[I]->Enabled() ? clGrayText : Sel ? clHighlightText : clMenuText);
      C->TextOut(R[I].Left + 7, R[I].Top + (R[I].Bottom - R[I].Top - C->TextHeight(u"Ag")) / 2,
                 StripHotkey(Items[I]->Caption()));
      C->Brush()->SetStyle(bsSolid);
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    std::vector<TRect> R = Rects();
    for (std::size_t I = 0; I < R.size(); ++I)
      if (PtInRect(&R[I], TPoint{X, Y})) {
        // The drop-down tracks the mouse from here on; the button's release
        // belongs to it.
        SetMouseCapture(false);
        // Returns only after the menu has closed and the chosen item was clicked. That handler may
        // have freed this bar, so nothing here is used afterwards.
        Menu->TrackBar(static_cast<Integer>(I), false);
        return;
      }
  }
};

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TCustomControl* TMainMenu::Bar() const { return FBar; }

// The bar is made on demand, once, and only for a running form that owns the menu. The calls from
// Loaded, MenuChanged, TrackBar and IsAccelKey may come at any time; until the conditions hold
// they do nothing and FBar stays null.
void TMainMenu::EnsureBar() {
  if (FBar || ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying))
    return;
  auto* Form = dynamic_cast<TCustomForm*>(Owner());
  if (!Form || Form->ComponentState().Contains(csDesigning) || Form->ComponentState().Contains(csDestroying))
    return;
  FBar = new TMenuBar(this);
  FBar->SetParent(Form);
}

void TMainMenu::Loaded() {
  TMenu::Loaded();
  EnsureBar();
}

void TMainMenu::MenuChanged(TObject* Sender, TMenuItem* Source, Boolean Rebuild) {
  TMenu::MenuChanged(Sender, Source, Rebuild);
  if (ComponentState().Contains(csDestroying)) return;
  EnsureBar();
  if (FBar) FBar->Invalidate();
}

void TMainMenu::TrackBar(Integer Index, Boolean SelectFirst) {
  if (GTracker) return;
  EnsureBar();
  TMenuItem* Chosen = nullptr;
  // Each round opens one drop-down. Left or Right in it ends the round with the position of a
  // neighbour, and the loop goes on there; a choice or a dismissal gives -1 and ends it.
  while (FBar && Index >= 0) {
    // Collected again each round, because handlers that ran during the last one may have changed
    // the items.
    std::vector<TMenuItem*> Shown = FBar->Shown();
    if (Index >= static_cast<Integer>(Shown.size())) break;
    TMenuItem* Top = Shown[static_cast<std::size_t>(Index)];
    if (!Top->Enabled()) break;
    if (!Top->HasVisibleChildren()) {
      Chosen = Top;
      break;
    }
    if (Top->ActionLink()) Top->ActionLink()->Update();
    for (Integer I = 0; I < Top->Count(); ++I)
      if (Top->Items(I)->ActionLink()) Top->Items(I)->ActionLink()->Update();
    TRect R = FBar->Rects()[static_cast<std::size_t>(Index)];
    TPoint P = FBar->ClientToScreen({R.Left, R.Bottom});
    FBar->Hot = Index;
    FBar->Invalidate();
    auto Result = RunMenuTracker(this, Top, P.X, P.Y, paLeft, Index, static_cast<Integer>(Shown.size()), SelectFirst);
    // A handler that ran while the drop-down was open may have freed this menu, so it is checked
    // before any member is used.
    if (!IsLiveObject(this)) return;
    FBar->Hot = -1;
    FBar->Invalidate();
    Chosen = Result.first;
    Index = Result.second;
    // Further rounds come from the arrow keys, so their first item is selected even when the mouse
    // opened the first drop-down.
    SelectFirst = true;
  }
  if (Chosen && IsLiveObject(Chosen)) Chosen->Click();
}

// A disabled item is passed over, so a later one with the same letter can answer. True comes back
// only after the menu opened here has been closed again.
Boolean TMainMenu::IsAccelKey(Word Key) {
  EnsureBar();
  if (!FBar) return false;
  std::vector<TMenuItem*> Shown = FBar->Shown();
  for (std::size_t I = 0; I < Shown.size(); ++I)
    if (IsAccel(Key, Shown[I]->Caption()) && Shown[I]->Enabled()) {
      TrackBar(static_cast<Integer>(I), true);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Shortcuts

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // The key takes the low byte and the modifiers the bits above it, so a larger key code would be
  // mistaken for modifiers. It gives 0, no shortcut.
  if (Key & 0xFF00) return 0;
  TShortCut R = Key;
  if (Shift.Contains(ssShift)) R |= scShift;
  if (Shift.Contains(ssCtrl)) R |= scCtrl;
  if (Shift.Contains(ssAlt)) R |= scAlt;
  return R;
}

// The inverse of ShortCut: the low byte is the key and each modifier bit adds one member to the
// set.
void ShortCutToKey(TShortCut SC, Word& Key, TShiftState& Shift) {
  Key = SC & 0xFF;
  Shift = {};
  if (SC & scShift) Shift.Include(ssShift);
  if (SC & scCtrl) Shift.Include(ssCtrl);
  if (SC & scAlt) Shift.Include(ssAlt);
}

namespace {
struct TKeyName {
  Word Key;
  const char16_t* Name;
};
// The platform's key names (their English texts).
constexpr TKeyName KeyNames[] = {
    {0x08, u"BkSp"},  {0x09, u"Tab"},   {0x0D, u"Enter"}, {0x1B, u"Esc"},  {0x20, u"Space"},
    {0x21, u"PgUp"},  {0x22, u"PgDn"},  {0x23, u"End"},   {0x24, u"Home"}, {0x25, u"Left"},
    {0x26, u"Up"},    {0x27, u"Right"}, {0x28, u"Down"},  {0x2D, u"Ins"},  {0x2E, u"Del"},
};
String KeyText(Word Key) {
  if ((Key >= u'A' && Key <= u'Z') || (Key >= u'0' && Key <= u'9')) return String(1, Char(Key));
  // The function keys are numbered from their codes: 0x70 - 0x6F gives F1 and 0x87 - 0x6F gives
  // F24.
  if (Key >= 0x70 && Key <= 0x87) return u"F" + S(std::to_string(Key - 0x6F));
  for (const TKeyName& K : KeyNames)
    if (K.Key == Key) return K.Name;
  // An empty name marks a key that has no text; both conversions below take it as no key.
  return {};
}
String UpperAscii(String S) {
  for (Char& C : S) C = UpperChar(C);
  return S;
}
String Trim16(const String& S) {
  std::size_t B = S.find_first_not_of(u' '), E = S.find_last_not_of(u' ');
  // A text that is empty or all spaces has no first character to keep and gives an empty string.
  // Only spaces are trimmed, not tabs.
  return B == String::npos ? String() : S.substr(B, E - B + 1);
}
}  // namespace

String ShortCutToText(TShortCut SC) {
  String Name = KeyText(SC & 0xFF);
  // Without a key name the result is empty even when modifiers are set. Otherwise they are written
  // in a fixed order, as in "Shift+Ctrl+S", whatever order the text had that was once parsed.
  if (Name.empty()) return {};
  String R;
  if (SC & scShift) R += u"Shift+";
  if (SC & scCtrl) R += u"Ctrl+";
  if (SC & scAlt) R += u"Alt+";
  return R + Name;
}

TShortCut TextToShortCut(const String& Text) {
  String T = Trim16(Text);
  TShortCut Mods = 0;
  // Modifier prefixes in any order, each ending in "+"; the last part is the key.
  for (;;) {
    std::size_t Plus = T.find(u'+');
    // A plus sign at the very end is not taken as a separator, so it stays part of the key.
    if (Plus == String::npos || Plus + 1 >= T.size()) break;
    String Part = UpperAscii(Trim16(T.substr(0, Plus)));
    if (Part == u"SHIFT")
      Mods |= scShift;
    else if (Part == u"CTRL")
      Mods |= scCtrl;
    else if (Part == u"ALT")
      Mods |= scAlt;
    else
      return 0;
    T = Trim16(T.substr(Plus + 1));
  }
  String Key = UpperAscii(T);
  if (Key.empty()) return 0;
  // Searches the names KeyText produces, so both directions share one table. For "ctrl+shift+f5"
  // the loop above collects two modifiers and leaves "f5"; code 0x74 is named F5, and the result
  // is that code with both bits added. An unknown name gives 0.
  for (Word K = 1; K < 0x100; ++K) {
    String N = KeyText(K);
    if (!N.empty() && UpperAscii(N) == Key) return static_cast<TShortCut>(Mods | K);
  }
  return 0;
}

// A single mark is dropped, also at the end of the text, and a doubled one becomes one: "Save &&
// E&xit" gives "Save & Exit".
String StripHotkey(const String& Text) {
  String R;
  R.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'&') {
      if (I + 1 < Text.size() && Text[I + 1] == u'&') {
        R += u'&';
        ++I;
      }
      continue;
    }
    R += Text[I];
  }
  return R;
}

Char GetHotkey(const String& Text) {
  // Stops one short of the end, so a mark with nothing after it names no hotkey. Doubled marks are
  // skipped as a pair; otherwise the second would be read as the start of a hotkey. The letter is
  // returned in the case it was written.
  for (std::size_t I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != u'&') continue;
    if (Text[I + 1] == u'&') {
      ++I;
      continue;
    }
    return Text[I + 1];
  }
  return 0;
}

// Key may be a typed character or a letter's key code, which equals the upper-case letter, so both
// sides are upper-cased. A text without a hotkey matches no key, not even 0.
Boolean IsAccel(Word Key, const String& Text) {
  Char H = GetHotkey(Text);
  return H != 0 && UpperChar(H) == UpperChar(static_cast<Char>(Key));
}

TMenuItem* NewItem(const String& ACaption, TShortCut AShortCut, Boolean AChecked, Boolean AEnabled,
                   TNotifyEvent AOnClick, THelpContext AHelpContext, const String& AName) {
  // Created without an owner, so the caller must free it or add it to a parent item, which then
  // frees it along with its other children.
  auto* I = new TMenuItem(nullptr);
  I->SetName(AName);
  I->SetCaption(ACaption);
  I->SetShortCut(AShortCut);
  I->SetChecked(AChecked);
  I->SetEnabled(AEnabled);
  I->OnClick = AOnClick;
  I->SetHelpContext(AHelpContext);
  return I;
}

TMenuItem* NewLine() {
  auto* I = new TMenuItem(nullptr);
  I->SetCaption(u"-");
  return I;
}

TMenuItem* NewSubMenu(const String& ACaption, THelpContext AHelpContext, const String& AName,
                      const std::vector<TMenuItem*>& AItems, Boolean AEnabled) {
  auto* I = new TMenuItem(nullptr);
  I->SetName(AName);
  I->SetCaption(ACaption);
  I->SetHelpContext(AHelpContext);
  I->SetEnabled(AEnabled);
  // The new item becomes the parent of all items passed in. One that already has a parent raises
  // an error.
  I->Add(AItems);
  return I;
}

void Menus_Initialize() {
  // Another unit may have declared the rectangle under its name already. In that case the C++ type
  // is tied to that declaration, unless it has been tied meanwhile, so the type is not declared
  // twice.
  if (!TypeInfoOf<TRect>()) {
    if (PTypeInfo T = TypeInfoOf(u"TRect")) {
      PTypeInfo Expected = nullptr;
      TDeclaredType<TRect>::Info.compare_exchange_strong(Expected, T);
    } else {
      DeclareRecordType<TRect>(u"TRect");
    }
  }
  // Names are matched to values by position, so each list must follow the order of its
  // enumeration. The element type is declared before the set because the set is built on it.
  PTypeInfo OD = DeclareEnumType<TOwnerDrawStateItem>(
      u"TOwnerDrawStateItem",
      {u"odSelected", u"odGrayed", u"odDisabled", u"odChecked", u"odFocused", u"odDefault", u"odHotLight",
       u"odInactive", u"odNoAccel", u"odNoFocusRect", u"odReserved1", u"odReserved2", u"odComboBoxEdit"},
      u"Windows");
  if (!TypeInfoOf<TOwnerDrawState>()) DeclareSetType<TOwnerDrawState>(u"TOwnerDrawState", OD);
  DeclareEnumType<TMenuBreak>(u"TMenuBreak", {u"mbNone", u"mbBreak", u"mbBarBreak"}, u"Menus");
  DeclareEnumType<TPopupAlignment>(u"TPopupAlignment", {u"paLeft", u"paRight", u"paCenter"}, u"Menus");
  DeclareEnumType<TFindItemKind>(u"TFindItemKind", {u"fkCommand", u"fkHandle", u"fkShortCut"}, u"Menus");
  RegisterClasses({TMenuItem::StaticClass(), TMainMenu::StaticClass(), TPopupMenu::StaticClass()});
}
