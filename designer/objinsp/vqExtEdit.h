// The single-line edits that the inspector's value editor, the dual list's editor
// and the in-place caption editor are built on. Each class adds one layer to the
// platform's masked edit:
//
//  - TUnicodeEdit: ANSI or Unicode text, switchable at run time. The platform's
//    strings are UTF-16 throughout, so "ANSI" is a property of the text rather
//    than of the window: while the edit is in ANSI mode every text that enters it
//    (Text, the window text, typing, pasting) passes through the ANSI code page,
//    and characters the code page lacks are lost, as they are in an ANSI window. A
//    Unicode window is made from a class of its own (the control's class name plus
//    "_Unicode"), so IsUnicode of a live window is read from the window.
//  - TBtnEdit: a button inside the right edge and a status strip inside the left
//    edge, the text rectangle narrowed between them; text alignment.
//  - TPopupListbox: the borderless top-most drop-down list with type-ahead.
//  - TCustomEditEx: the edit style (plain, ellipsis button, pick list) and the
//    embedded mode used inside list controls (no owner: the parent sees the keys
//    first and keeps the navigation keys).
//  - TEditEx: publishes the properties.
//
// Ownership: the pick list is made on first use and owned by the edit; it has no
// parent control and is a top-level window owned by the edit's window, so its
// bounds are screen coordinates.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Mask.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Events.h"

enum TInplaceEditStyle : Byte { ieSimple, ieEllipsis, iePickList };

ZEL_EVENT_TYPE(TCloseUpEvent, u"procedure(Sender: TObject; var Accept: Boolean) of object",
               void(TObject* Sender, Boolean& Accept))
ZEL_EVENT_TYPE(TOnAcceptListValueEvent, u"procedure(Sender: TObject; var ListValue: String) of object",
               void(TObject* Sender, String& ListValue))
ZEL_EVENT_TYPE(TMeasureWidthEvent,
               u"procedure(Sender: TObject; Value: String; Canvas: TCanvas; var AWidth: Integer) of object",
               void(TObject* Sender, String Value, TCanvas* Canvas, Integer& AWidth))

class TUnicodeEdit : public TCustomMaskEdit {
  ZEL_DECLARE_CLASS(TUnicodeEdit, TCustomMaskEdit)
  using TCtorArg = TComponent*;
  explicit TUnicodeEdit(TComponent* AOwner);

  void WndProc(TMessage& Message) override;
  void SetText(const String& Value) override;

  // With a window: whether it is a Unicode window; without one, the mode asked for.
  Boolean GetIsUnicode() const;
  // Keeps the text (as ANSI text: switching to ANSI loses what the code page
  // lacks) and the focus; the window is made again.
  void SetIsUnicode(Boolean Value);
  String GetTextW();
  void SetTextW(const String& Value);
  Boolean IsTextWStored() const { return GetIsUnicode(); }
  Boolean IsTextStored() const { return !GetIsUnicode(); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void ReplaceSelection(String Value, Boolean FromUser, Boolean CanUndo = true) override;
  // What the edit can hold in its current mode.
  String Fit(const String& Value) const;
  // Makes the window again, giving the focus back when it had it.
  void RecreateKeepingFocus();

  Boolean FIsUnicodeValue = false;
  Boolean FWindowUnicode = false;  // the mode the live window was made in
};

class TBtnEdit : public TUnicodeEdit {
  ZEL_DECLARE_CLASS(TBtnEdit, TUnicodeEdit)
  using TCtorArg = TComponent*;
  explicit TBtnEdit(TComponent* AOwner);
  ~TBtnEdit() override;

  void WndProc(TMessage& Message) override;

  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  Integer GetStatusWidth() const { return FStatusWidth; }
  void SetStatusWidth(Integer Value);
  Boolean GetMultiline() const { return FMultiline; }
  void SetMultiline(Boolean Value);
  Boolean GetNoAutoScroll() const { return FNoAutoScroll; }
  void SetNoAutoScroll(Boolean Value);
  Boolean GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(Boolean Value) { FWantReturns = Value; }
  Boolean GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(Boolean Value) { FWantTabs = Value; }
  Boolean ShowButton() const { return FShowButton; }
  Boolean ButtonDown() const { return FButtonDown; }
  Boolean Tracking() const { return FTracking; }
  // Client coordinates: (Width - ButtonWidth, 0, Width, Height) and (0, 0, StatusWidth, Height).
  TRect ButtonRect();
  TRect StatusRect();

  TNotifyEvent OnButtonClick;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;
  void PaintWindow(HDC DC) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;

  virtual void AfterPaint() {}
  virtual void ButtonPressed() {}
  virtual void ButtonReleased(Boolean WasDown);
  virtual void DrawButtonFace(TCanvas*, const TRect&) {}
  virtual void DrawStatus(TCanvas*, const TRect&) {}
  virtual void ButtonClick();

  void SetShowButton(Boolean Value);
  // Narrows the text to the space between the status strip and the button.
  void UpdateEditRect();
  void StopTracking();
  void SetButtonDown(Boolean Value);
  void InvalidateButton();

  Integer FButtonWidth;
  Boolean FTracking = false;
  Boolean FButtonDown = false;
  TAlignment FAlignment = taLeftJustify;
  Boolean FMultiline = false;
  TControlCanvas* FCanvas;
  Boolean FShowButton = false;
  Integer FStatusWidth = 0;
  Boolean FNoAutoScroll = false;
  Boolean FWantReturns = true;
  Boolean FWantTabs = false;
};

class TPopupListbox : public TCustomListBox {
  ZEL_DECLARE_CLASS(TPopupListbox, TCustomListBox)
  using TCtorArg = TComponent*;
  explicit TPopupListbox(TComponent* AOwner);
  void WndProc(TMessage& Message) override;
  const String& SearchText() const { return FSearchText; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(Char& Key) override;

 private:
  String FSearchText;
  Cardinal FSearchTick = 0;
  Boolean FPressed = false;
};

class TCustomEditEx : public TBtnEdit {
  ZEL_DECLARE_CLASS(TCustomEditEx, TBtnEdit)
  using TCtorArg = TComponent*;
  explicit TCustomEditEx(TComponent* AOwner);
  ~TCustomEditEx() override;

  void WndProc(TMessage& Message) override;

  TInplaceEditStyle GetEditStyle() const { return FEditStyle; }
  void SetEditStyle(TInplaceEditStyle Value);
  TAlignment GetListAlign() const { return FListAlign; }
  void SetListAlign(TAlignment Value) { FListAlign = Value; }
  Boolean DroppedDown() const { return FDroppedDown; }
  // The pick list while the style is iePickList, else nullptr.
  TPopupListbox* PickList() const { return FPickList; }
  TPopupListbox* PopupList();

  virtual void DropDown();
  // Accept: the selected item becomes the text (through AcceptListValue); with no
  // item selected the text stays as typed.
  void CloseUp(Boolean Accept);

  TCloseUpEvent OnCloseUp;
  TOnAcceptListValueEvent OnAcceptListValue;
  TNotifyEvent OnDropDown;
  TMeasureWidthEvent OnMeasureWidth;

 protected:
  void DestroyWnd() override;
  void DrawButtonFace(TCanvas* Canvas, const TRect& Rect) override;
  void ButtonPressed() override;
  void ButtonClick() override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void AcceptListValue(String& Value);
  // The edit made by a list for its rows has no owner.
  Boolean Embedded() const { return Owner() == nullptr; }
  // The keys of an open or closed pick list; true when Message was taken.
  Boolean HandleListKeys(TMessage& Message);
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

  TPopupListbox* FPopupList = nullptr;
  TPopupListbox* FPickList = nullptr;
  TInplaceEditStyle FEditStyle = ieSimple;
  Boolean FDroppedDown = false;
  TAlignment FListAlign = taLeftJustify;
};

class TEditEx : public TCustomEditEx {
  ZEL_DECLARE_CLASS(TEditEx, TCustomEditEx)
  using TCtorArg = TComponent*;
  using TCustomEditEx::TCustomEditEx;
  static void RegisterMembers();
};

void vqExtEdit_Initialize();
