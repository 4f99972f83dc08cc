/*
 * Finds, adds and inserts menu items below the wrapped one and hands the results back in new
 * wrappers. Most new items come from NewMenuItem, while the caption form of AddItem builds its
 * own. The items get FItem's owner, not the wrapper, as their owner, so dropping a returned
 * pointer does not remove the item from the menu.
 */
#include "designer/vfsMenuIntf.h"

IMenuItemPtr TMenuItemWrapper::GetItem(Integer Index) { return Wrap(FItem->Items(Index)); }

IMenuItemPtr TMenuItemWrapper::Find(const String& ACaption) { return Wrap(FItem->Find(ACaption)); }

IMenuItemPtr TMenuItemWrapper::FindByName(const String& AName) {
  // Looks at the direct subitems only; the first match wins.
  for (Integer i = 0; i < FItem->Count(); ++i)
    if (FItem->Items(i)->Name() == AName) return Wrap(FItem->Items(i));
  return nullptr;
}

TMenuItem* TMenuItemWrapper::NewMenuItem(Integer Index, const String& AName, TNotifyEvent AOnClick,
                                         TBasicAction* AAction) {
  auto* I = new TMenuItem(FItem->Owner());
  if (!AName.empty()) I->SetName(AName);
  I->OnClick = AOnClick;
  if (AAction) I->SetAction(AAction);
  // An index of -1 appends; other values go to Insert unchecked.
  if (Index == -1)
    FItem->Add(I);
  else
    FItem->Insert(Index, I);
  return I;
}

IMenuItemPtr TMenuItemWrapper::AddItem(const String& ACaption, TShortCut AShortCut, Boolean AChecked,
                                       Boolean AEnabled, TNotifyEvent AOnClick, THelpContext hCtx,
                                       const String& AName) {
  auto* I = new TMenuItem(FItem->Owner());
  if (!AName.empty()) I->SetName(AName);
  I->SetCaption(ACaption);
  I->SetShortCut(AShortCut);
  I->SetChecked(AChecked);
  I->SetEnabled(AEnabled);
  I->OnClick = AOnClick;
  I->SetHelpContext(hCtx);
  FItem->Add(I);
  return Wrap(I);
}

IMenuItemPtr TMenuItemWrapper::AddItem(TBasicAction* AAction, const String& AName) {
  return Wrap(NewMenuItem(-1, AName, TNotifyEvent(), AAction));
}

IMenuItemPtr TMenuItemWrapper::InsertItem(Integer Index, const String& ACaption, TShortCut AShortCut,
                                          Boolean AChecked, Boolean AEnabled, TNotifyEvent AOnClick,
                                          THelpContext hCtx, const String& AName) {
  // The item enters the menu with only its name and handler; the other properties are then set
  // through the wrapper, on the item already in place.
  IMenuItemPtr W = Wrap(NewMenuItem(Index, AName, AOnClick, nullptr));
  W->SetCaption(ACaption);
  W->SetChecked(AChecked);
  W->SetShortCut(AShortCut);
  W->SetEnabled(AEnabled);
  W->SetHelpContext(hCtx);
  return W;
}

IMenuItemPtr TMenuItemWrapper::InsertItem(Integer Index, TBasicAction* AAction, const String& AName) {
  return Wrap(NewMenuItem(Index, AName, TNotifyEvent(), AAction));
}

IMenuItemPtr TMenuItemWrapper::AddLine(const String& AName) {
  // The null action makes NewMenuItem skip SetAction, and the caption "-" is what turns the plain
  // item into a separator.
  IMenuItemPtr W = AddItem(static_cast<TBasicAction*>(nullptr), AName);
  W->SetCaption(u"-");
  return W;
}

IMenuItemPtr TMenuItemWrapper::InsertLine(Integer Index, const String& AName) {
  return Wrap(NewMenuItem(Index, AName, TNotifyEvent(), nullptr));
}

IMenuItemPtr TMenuItemWrapper::Parent() { return Wrap(FItem->Parent()); }
