// TMenuItemWrapper: one platform menu item seen as the design-time IMenuItem, so
// that a component editor can rename, check, disable, hide or extend the item of
// its verb. Every answer that is a menu item is a new wrapper (never cached).
#pragma once

#include "platform/designtime/DesignIntf.h"
#include "platform/gui/Menus.h"

// Forwards the design-time menu interface to one TMenuItem, mostly call by call. The wrapper
// copies no state, so a change made through one wrapper shows in the others of the same item. It
// holds a plain pointer and does not own the item: a wrapper must not be used once its item has
// been freed. Subitems and parents are reached through Wrap, which makes the new wrappers.
class TMenuItemWrapper : public IMenuItem {
 public:
  // Item must not be null, because the forwarding methods use FItem without a check.
  explicit TMenuItemWrapper(TMenuItem* Item) : FItem(Item) {}
  TMenuItem* Item() const { return FItem; }
  // The wrapped component.
  TComponent* GetComponent() const { return FItem; }

  // IMenuItems
  IMenuItemPtr GetItem(Integer Index) override;
  Boolean SameAs(IInterface*) override { return false; }
  IMenuItemPtr Find(const String& ACaption) override;
  IMenuItemPtr FindByName(const String& AName) override;
  Integer Count() override { return FItem->Count(); }
  void Clear() override { FItem->Clear(); }
  // Appends at the end. The default arguments leave the item without a click handler, help context
  // or name.
  IMenuItemPtr AddItem(const String& ACaption, TShortCut AShortCut, Boolean AChecked, Boolean AEnabled,
                       TNotifyEvent AOnClick = {}, THelpContext hCtx = 0, const String& AName = {}) override;
  // Sets only the name and the action; the wrapper itself sets no caption, shortcut or state.
  IMenuItemPtr AddItem(TBasicAction* AAction, const String& AName = {}) override;
  // An Index of -1 appends, as NewMenuItem decides.
  IMenuItemPtr InsertItem(Integer Index, const String& ACaption, TShortCut AShortCut, Boolean AChecked,
                          Boolean AEnabled, TNotifyEvent AOnClick = {}, THelpContext hCtx = 0,
                          const String& AName = {}) override;
  IMenuItemPtr InsertItem(Integer Index, TBasicAction* AAction, const String& AName = {}) override;
  IMenuItemPtr AddLine(const String& AName = {}) override;
  IMenuItemPtr InsertLine(Integer Index, const String& AName = {}) override;

  // IMenuItem
  String GetCaption() override { return FItem->GetCaption(); }
  // The value "-" makes the item a separator, which is how AddLine gets its line.
  void SetCaption(const String& Value) override { FItem->SetCaption(Value); }
  Boolean GetChecked() override { return FItem->GetChecked(); }
  void SetChecked(Boolean Value) override { FItem->SetChecked(Value); }
  Boolean GetEnabled() override { return FItem->GetEnabled(); }
  void SetEnabled(Boolean Value) override { FItem->SetEnabled(Value); }
  // The group index is a Byte, so a wider number must be brought into 0 to 255 before it is set.
  Byte GetGroupIndex() override { return FItem->GetGroupIndex(); }
  void SetGroupIndex(Byte Value) override { FItem->SetGroupIndex(Value); }
  THelpContext GetHelpContext() override { return FItem->GetHelpContext(); }
  void SetHelpContext(THelpContext Value) override { FItem->SetHelpContext(Value); }
  String GetHint() override { return FItem->GetHint(); }
  void SetHint(const String& Value) override { FItem->SetHint(Value); }
  Boolean GetRadioItem() override { return FItem->GetRadioItem(); }
  void SetRadioItem(Boolean Value) override { FItem->SetRadioItem(Value); }
  TShortCut GetShortCut() override { return FItem->GetShortCut(); }
  void SetShortCut(TShortCut Value) override { FItem->SetShortCut(Value); }
  LongInt GetTag() override { return FItem->Tag(); }
  void SetTag(LongInt Value) override { FItem->SetTag(Value); }
  Boolean GetVisible() override { return FItem->GetVisible(); }
  void SetVisible(Boolean Value) override { FItem->SetVisible(Value); }
  String Name() override { return FItem->Name(); }
  Integer MenuIndex() override { return FItem->MenuIndex(); }
  // Two calls give two different wrappers, so comparing the pointers does not tell whether the
  // items are the same. An item without a parent gives null.
  IMenuItemPtr Parent() override;
  Boolean HasParent() override { return FItem->HasParent(); }
  Boolean IsLine() override { return FItem->IsLine(); }

 private:
  // Null stays null, so a search without a match reaches the caller as an empty pointer and not as
  // a wrapper around nothing.
  IMenuItemPtr Wrap(TMenuItem* I) { return I ? std::make_shared<TMenuItemWrapper>(I) : nullptr; }
  // Returns the raw item, already placed under FItem, for the caller to wrap. An empty name or a
  // null action is skipped.
  TMenuItem* NewMenuItem(Integer Index, const String& AName, TNotifyEvent AOnClick, TBasicAction* AAction);
  // Not owned: destroying the wrapper leaves the item in its menu.
  TMenuItem* FItem;
};
