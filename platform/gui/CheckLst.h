// The platform's CheckLst unit: a list box with a check box at the left of each
// item.
//
// The box is toggled by a press on it or by Space on the focused item (unchecked,
// checked, then greyed when AllowGrayed, then unchecked again); each such toggle by
// the user fires OnClickCheck, a change by the program fires nothing. A disabled
// item (ItemEnabled[I] false) draws grey and ignores the user; a header item
// (Header[I]) is a caption bar across the list: no box, not selectable.
//
// The states live with the items (sorting, moving or exchanging items keeps each
// item's state) and are not part of the form stream, as on the platform: a read
// list starts unchecked.
#pragma once

#include "platform/gui/StdCtrls.h"

class TCheckListBox : public TCustomListBox {
  ZEL_DECLARE_CLASS(TCheckListBox, TCustomListBox)
  using TCtorArg = TComponent*;
  explicit TCheckListBox(TComponent* AOwner);
  static void RegisterMembers();

  Boolean GetChecked(Integer Index);
  void SetChecked(Integer Index, Boolean Value);
  TCheckBoxState GetState(Integer Index);
  void SetState(Integer Index, TCheckBoxState Value);
  Boolean GetItemEnabled(Integer Index);
  void SetItemEnabled(Integer Index, Boolean Value);
  Boolean GetHeader(Integer Index);
  void SetHeader(Integer Index, Boolean Value);
  void CheckAll(TCheckBoxState AState, Boolean AllowGrayed = true, Boolean AllowDisabled = true);

  Boolean GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(Boolean Value);
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  TColor GetHeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor Value);
  TColor GetHeaderBackgroundColor() const { return FHeaderBackgroundColor; }
  void SetHeaderBackgroundColor(TColor Value);

  // The box of an item in client coordinates (empty for a header item).
  TRect CheckRect(Integer Index);

  TNotifyEvent OnClickCheck;

 protected:
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void ClickCheck();
  // The user toggled item Index's box: the next state, then OnClickCheck.
  void ToggleClickCheck(Integer Index);
  TItem& ItemAt(Integer Index);
  // Sets one field of item Index's record, repainting only on a change.
  template <class T>
  void SetItemField(Integer Index, T TItem::*Field, T Value) {
    TItem& It = ItemAt(Index);
    if (It.*Field == Value) return;
    It.*Field = Value;
    Invalidate();
  }
  Boolean Toggleable(Integer Index);

  Boolean FAllowGrayed = false;
  Boolean FFlat = true;
  TColor FHeaderColor = clInfoText;
  TColor FHeaderBackgroundColor = clInfoBk;
};

// Registers the unit's classes with the streaming system.
void CheckLst_Initialize();
