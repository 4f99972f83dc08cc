// The platform's StdCtrls unit: labels, edits, memos, buttons, check and radio
// boxes, list and combo boxes, scroll bars, group boxes and static text.
//
// Every control here paints itself with the platform's look (sunken 3-D frames,
// button faces through DrawFrameControl, focus rectangles, grey disabled text) and
// keeps its own state; none wraps a window class of the win layer except the scroll
// bar, which is the win layer's SCROLLBAR window (it reports through its parent,
// which reflects WM_HSCROLL/WM_VSCROLL back as CN_HSCROLL/CN_VSCROLL).
//
// Text positions (SelStart, caret columns) count UTF-16 units. A memo's lines are
// separated by CR LF in its Text, as the platform keeps them.
//
// Ownership: the item lists (Items, Lines) belong to their control and are freed
// with it; a combo box owns its drop-down window.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Graphics.h"

enum TTextLayout : Byte { tlTop, tlCenter, tlBottom };
enum TEditCharCase : Byte { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle : Byte { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState : Byte { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyle : Byte { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
enum TComboBoxStyle : Byte { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind : Byte { sbHorizontal, sbVertical };
enum TScrollCode : Byte {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
enum TStaticBorderStyle : Byte { sbsNone, sbsSingle, sbsSunken };

class TCustomListBox;
class TCustomComboBox;
class TWinControl;

ZEL_EVENT_TYPE(TDrawItemEvent,
               u"procedure(Control: TWinControl; Index: Integer; Rect: TRect; State: TOwnerDrawState) of object",
               void(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State))
ZEL_EVENT_TYPE(TMeasureItemEvent,
               u"procedure(Control: TWinControl; Index: Integer; var Height: Integer) of object",
               void(TWinControl* Control, Integer Index, Integer& Height))
ZEL_EVENT_TYPE(TLBGetDataEvent, u"procedure(Control: TWinControl; Index: Integer; var Data: string) of object",
               void(TWinControl* Control, Integer Index, String& Data))
ZEL_EVENT_TYPE(TScrollEvent,
               u"procedure(Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer) of object",
               void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos))

// ---- Labels ----------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
  ZEL_DECLARE_CLASS(TCustomLabel, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TCustomLabel(TComponent* AOwner);
  static void RegisterMembers();

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  Boolean GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(Boolean Value);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean Value);
  Boolean GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(Boolean Value);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  void SetAutoSize(Boolean Value) override;
  void SetText(const String& Value) override;
  void Dispatch(TMessage& Message) override;
  TCanvas* GetCanvas() const { return FCanvas; }

 protected:
  void Paint() override;
  void AdjustSize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // The text as drawn ("&" doubled when accelerators are not shown) and the flags.
  UINT DrawTextFlags() const;
  virtual void DoDrawText(TRect& Rect, UINT Flags);

  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  Boolean FWordWrap = false;
  Boolean FTransparent = false;
  Boolean FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};
class TLabel : public TCustomLabel {
  ZEL_DECLARE_CLASS(TLabel, TCustomLabel)
  using TCtorArg = TComponent*;
  using TCustomLabel::TCustomLabel;
  static void RegisterMembers();
};

// The accelerator character of a caption ("&x"; "&&" is a literal "&"), 0 when none.
Char GetAccelChar(const String& Caption);
// Does Key (a character message) match the caption's accelerator? Case-insensitive.
Boolean IsAccel(Char Key, const String& Caption);

// ---- Edits -----------------------------------------------------------------------
class TCustomEdit : public TWinControl {
  ZEL_DECLARE_CLASS(TCustomEdit, TWinControl)
  using TCtorArg = TComponent*;
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;
  static void RegisterMembers();

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  String GetText() override;
  void SetText(const String& Value) override;

  virtual void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo() { FCanUndo = false; }
  Boolean CanUndo() const { return FCanUndo; }
  void SelectAll();
  virtual Integer GetSelTextBuf(Char* Buffer, Integer BufSize);
  void SetSelTextBuf(const Char* Buffer);

  Integer GetSelStart() const;
  void SetSelStart(Integer Value);
  Integer GetSelLength() const;
  void SetSelLength(Integer Value);
  String GetSelText() const;
  void SetSelText(const String& Value);
  Boolean GetModified() const { return FModified; }
  void SetModified(Boolean Value) { FModified = Value; }

  Boolean GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(Boolean V) { FAutoSelect = V; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  Boolean GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(Boolean Value);
  Integer GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value);
  Char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(Char Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  Boolean GetOEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(Boolean V) { FOEMConvert = V; }
  Boolean Focused() override;

  // Caret position in the text and the client point of a text position.
  Integer CaretPos() const { return FCaret; }
  Integer CharFromPos(TPoint P);
  TPoint PosFromChar(Integer Index);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Selecting with the mouse: the text position under a client point, and what
  // follows each move of the caret by the mouse (a rich edit redraws and scrolls).
  virtual Integer MouseCharAt(TPoint P) { return CharFromPos(P); }
  virtual void MouseSelected() {}
  // Painting: the client in the edit's colour (the button face when disabled), and
  // whether the selection shows (hidden while unfocused with HideSelection).
  void PaintBackground(TCanvas* C);
  Boolean SelectionShown();
  void DoEnter() override;
  void AdjustSize() override;
  // A loaded one-line edit takes the height of its font (read after the bounds).
  void Loaded() override;
  virtual void Change();

  // Layout: the visual lines as [start, end) ranges of FEditText.
  struct TVisLine {
    Integer Start, End;
  };
  virtual Boolean IsMultiLine() const { return false; }
  virtual Boolean WrapsWords() const { return false; }
  virtual void UpdateScrollBars() {}
  void Relayout();
  Integer LineOfChar(Integer Index) const;
  Integer LineHeight();
  // Where the text goes: the client area less the margins, or the formatting
  // rectangle set by EM_SETRECT / EM_SETRECTNP.
  virtual TRect TextArea();
  // How the lines sit in the text area: a memo's Alignment, else the window's
  // ES_CENTER / ES_RIGHT style.
  virtual TAlignment TextAlignment();
  // What a stretch of the text looks like on screen (password characters).
  String Shown(Integer Start, Integer End) const;
  Integer TextX(Integer Line, Integer Index);
  void ScrollCaretIntoView();
  void UpdateCaret();
  void MoveCaret(Integer NewPos, Boolean Extend);
  // Replaces the selection (user edits go through here: MaxLength, CharCase,
  // undo and OnChange); FromUser applies ReadOnly and MaxLength. A masked edit
  // fills its positions instead.
  virtual void ReplaceSelection(String Value, Boolean FromUser, Boolean CanUndo = true);
  void SetTextInternal(const String& Value);
  // Keeps the text and selection as the one level of undo.
  void SaveUndo();
  // The editing control characters (Ctrl+A, C, V, X, Z): true when Key was one.
  Boolean EditControlKey(Char Key);
  Integer WordStart(Integer Pos) const;
  Integer WordEnd(Integer Pos) const;
  Integer VisibleLines();

  String FEditText;
  Integer FAnchor = 0, FCaret = 0;
  std::vector<TVisLine> FLines;
  Integer FTopLine = 0;
  Integer FScrollX = 0;  // pixels scrolled to the left
  Integer FLayoutWidth = -1;
  Boolean FModified = false;
  Boolean FCanUndo = false;
  String FUndoText;
  Integer FUndoAnchor = 0, FUndoCaret = 0;
  Boolean FAutoSelect = true;
  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  Boolean FHideSelection = true;
  Integer FMaxLength = 0;
  Char FPasswordChar = 0;
  Boolean FReadOnly = false;
  Boolean FOEMConvert = false;
  Boolean FSelecting = false;
  Boolean FCreatingCaret = false;
  Boolean FHasFormatRect = false;
  TRect FFormatRect{};
  Integer FLeftMargin = 0, FRightMargin = 0;
  TCanvas* FPaintCanvas;
};
class TEdit : public TCustomEdit {
  ZEL_DECLARE_CLASS(TEdit, TCustomEdit)
  using TCtorArg = TComponent*;
  using TCustomEdit::TCustomEdit;
  static void RegisterMembers();
};

class TCustomMemo;
// The lines of a memo: a view of the memo's text (changing one changes the other).
class TMemoStrings : public TStrings {
  ZEL_DECLARE_CLASS(TMemoStrings, TStrings)
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;
  String GetTextStr() override;
  void SetTextStr(const String& Value) override;

 protected:
  String Get(Integer Index) override;
  Integer GetCount() override;
  void Put(Integer Index, const String& S) override;
  void SetUpdateState(bool Updating) override;

 private:
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  ZEL_DECLARE_CLASS(TCustomMemo, TCustomEdit)
  using TCtorArg = TComponent*;
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;

  TStrings* GetLines() const { return FLines_; }
  void SetLines(TStrings* Value) { FLines_->Assign(Value); }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  Boolean GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(Boolean V) { FWantReturns = V; }
  Boolean GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(Boolean V) { FWantTabs = V; }
  Boolean GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(Boolean Value);
  // The caret as line and column (0-based, in logical lines).
  TPoint GetCaretPos();
  void SetCaretPos(TPoint Value);
  Integer TopLine() const { return FTopLine; }

 protected:
  friend class TMemoStrings;
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  Boolean IsMultiLine() const override { return true; }
  TAlignment TextAlignment() override { return FAlignment; }
  Boolean WrapsWords() const override { return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth; }
  void UpdateScrollBars() override;
  void Change() override;
  void ScrollTo(Integer TopLine);
  // Start offsets of the logical lines (split at CR LF, CR or LF).
  void LogicalLines(std::vector<std::pair<Integer, Integer>>& Out) const;

  TMemoStrings* FLines_;
  TAlignment FAlignment = taLeftJustify;
  TScrollStyle FScrollBars = ssNone;
  Boolean FWantReturns = true;
  Boolean FWantTabs = false;
  Boolean FWordWrap = true;
  Integer FLinesUpdate = 0;
};
class TMemo : public TCustomMemo {
  ZEL_DECLARE_CLASS(TMemo, TCustomMemo)
  using TCtorArg = TComponent*;
  using TCustomMemo::TCustomMemo;
  static void RegisterMembers();
};

// ---- Buttons ---------------------------------------------------------------------
class TButtonControl : public TWinControl {
  ZEL_DECLARE_CLASS(TButtonControl, TWinControl)
  using TCtorArg = TComponent*;
  explicit TButtonControl(TComponent* AOwner);
  ~TButtonControl() override;
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;
  Boolean Pressed() const { return FPressed; }

 protected:
  void PaintWindow(HDC DC) override;
  virtual void PaintButton(TCanvas* Canvas) = 0;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // The user pushed the button (mouse released over it, space released).
  virtual void Toggle() { Click(); }
  // Paints a caption with its accelerator, grey when disabled.
  void DrawCaption(TCanvas* Canvas, TRect R, UINT Flags);
  void SetPressed(Boolean Value);

  Boolean FPressed = false;   // drawn pushed
  Boolean FTracking = false;  // mouse button went down on us
  Boolean FSpaceDown = false;
  Boolean FClicksDisabled = false;
  TCanvas* FPaintCanvas;
};

class TButton : public TButtonControl {
  ZEL_DECLARE_CLASS(TButton, TButtonControl)
  using TCtorArg = TComponent*;
  explicit TButton(TComponent* AOwner);
  static void RegisterMembers();
  void Click() override;
  void WndProc(TMessage& Message) override;

  Boolean GetCancel() const { return FCancel; }
  void SetCancel(Boolean V) { FCancel = V; }
  Boolean GetDefault() const { return FDefault; }
  void SetDefault(Boolean Value);
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }
  // Drawn as the default button: focused, or Default while no other button is.
  Boolean Active() const { return FActive; }

 protected:
  void PaintButton(TCanvas* Canvas) override;
  Boolean FCancel = false;
  Boolean FDefault = false;
  Boolean FActive = false;
  TModalResult FModalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
  ZEL_DECLARE_CLASS(TCustomCheckBox, TButtonControl)
  using TCtorArg = TComponent*;
  explicit TCustomCheckBox(TComponent* AOwner);
  static void RegisterMembers();

  TLeftRight GetAlignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  Boolean GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(Boolean V) { FAllowGrayed = V; }
  TCheckBoxState GetState() const { return FState; }
  void SetState(TCheckBoxState Value);
  Boolean GetChecked() const { return FState == cbChecked; }
  void SetChecked(Boolean Value) { SetState(Value ? cbChecked : cbUnchecked); }

 protected:
  void PaintButton(TCanvas* Canvas) override;
  void Toggle() override;
  TLeftRight FAlignment = taRightJustify;
  Boolean FAllowGrayed = false;
  TCheckBoxState FState = cbUnchecked;
};
class TCheckBox : public TCustomCheckBox {
  ZEL_DECLARE_CLASS(TCheckBox, TCustomCheckBox)
  using TCtorArg = TComponent*;
  using TCustomCheckBox::TCustomCheckBox;
  static void RegisterMembers();
};

class TRadioButton : public TButtonControl {
  ZEL_DECLARE_CLASS(TRadioButton, TButtonControl)
  using TCtorArg = TComponent*;
  explicit TRadioButton(TComponent* AOwner);
  static void RegisterMembers();
  TLeftRight GetAlignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  Boolean GetChecked() const { return FChecked; }
  void SetChecked(Boolean Value);

 protected:
  void PaintButton(TCanvas* Canvas) override;
  void Toggle() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  TLeftRight FAlignment = taRightJustify;
  Boolean FChecked = false;
};

// ---- Group box and static text ---------------------------------------------------
class TCustomGroupBox : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomGroupBox, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TCustomGroupBox(TComponent* AOwner);
  static void RegisterMembers();
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
};
class TGroupBox : public TCustomGroupBox {
  ZEL_DECLARE_CLASS(TGroupBox, TCustomGroupBox)
  using TCtorArg = TComponent*;
  using TCustomGroupBox::TCustomGroupBox;
  static void RegisterMembers();
};

class TCustomStaticText : public TWinControl {
  ZEL_DECLARE_CLASS(TCustomStaticText, TWinControl)
  using TCtorArg = TComponent*;
  explicit TCustomStaticText(TComponent* AOwner);
  ~TCustomStaticText() override;
  static void RegisterMembers();
  void Dispatch(TMessage& Message) override;
  void SetText(const String& Value) override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStaticBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TStaticBorderStyle Value);
  Boolean GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(Boolean Value);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  void SetAutoSize(Boolean Value) override;

 protected:
  void PaintWindow(HDC DC) override;
  void AdjustSize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TAlignment FAlignment = taLeftJustify;
  TStaticBorderStyle FBorderStyle = sbsNone;
  Boolean FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
  TCanvas* FPaintCanvas;
};
class TStaticText : public TCustomStaticText {
  ZEL_DECLARE_CLASS(TStaticText, TCustomStaticText)
  using TCtorArg = TComponent*;
  using TCustomStaticText::TCustomStaticText;
  static void RegisterMembers();
};

// ---- Scroll bar ------------------------------------------------------------------
class TScrollBar : public TWinControl {
  ZEL_DECLARE_CLASS(TScrollBar, TWinControl)
  using TCtorArg = TComponent*;
  explicit TScrollBar(TComponent* AOwner);
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;

  void SetParams(Integer APosition, Integer AMin, Integer AMax);
  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  Integer GetMin() const { return FMin; }
  void SetMin(Integer V) { SetParams(FPosition, V, FMax); }
  Integer GetMax() const { return FMax; }
  void SetMax(Integer V) { SetParams(FPosition, FMin, V); }
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V) { SetParams(V, FMin, FMax); }
  Integer GetPageSize() const { return FPageSize; }
  void SetPageSize(Integer Value);
  Integer GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(Integer V) { FSmallChange = V; }
  Integer GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(Integer V) { FLargeChange = V; }

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, Integer& ScrollPos);
  void DoScroll(TScrollCode Code, Integer TrackPos);
  void UpdateBar();
  TScrollBarKind FKind = sbHorizontal;
  Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
  Integer FSmallChange = 1, FLargeChange = 1;
};

// ---- List box --------------------------------------------------------------------
// The items of a list box, kept in the control.
class TListBoxStrings : public TStrings {
  ZEL_DECLARE_CLASS(TListBoxStrings, TStrings)
  explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
  Integer Add(const String& S) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  Integer IndexOf(const String& S) override;
  void Insert(Integer Index, const String& S) override;
  void Move(Integer CurIndex, Integer NewIndex) override;

 protected:
  String Get(Integer Index) override;
  Integer GetCount() override;
  TObject* GetObject(Integer Index) override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  TCustomListBox* FListBox;
};

class TCustomListBox : public TWinControl {
  ZEL_DECLARE_CLASS(TCustomListBox, TWinControl)
  using TCtorArg = TComponent*;
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;

  virtual void Clear();
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();
  // The item at a client point; with Existing, -1 below the last item, else the
  // count (where a new item would go).
  Integer ItemAtPos(TPoint Pos, Boolean Existing);
  TRect ItemRect(Integer Index);

  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  Integer GetItemIndex();
  void SetItemIndex(Integer Value);
  Integer GetSelCount();
  Boolean GetSelected(Integer Index);
  void SetSelected(Integer Index, Boolean Value);
  Integer GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer Value);
  TCanvas* GetCanvas() const { return FCanvas; }
  Integer GetCount();
  void SetCount(Integer Value);  // the item count of a virtual list box

  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Integer GetColumns() const { return FColumns; }
  void SetColumns(Integer Value);
  Boolean GetExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(Boolean V) { FExtendedSelect = V; }
  Boolean GetIntegralHeight() const { return FIntegralHeight; }
  // Whole items only: the height shrinks to the last item that fits in full
  // (not for variable item heights).
  void SetIntegralHeight(Boolean Value);
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  Integer GetItemHeight();
  void SetItemHeight(Integer Value);
  // The item height as set (the one owner-drawn items use), for streaming.
  Integer ItemHeightValue() const { return FItemHeight; }
  Boolean GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(Boolean Value);
  Boolean GetSorted() const { return FSorted; }
  void SetSorted(Boolean Value);
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  Integer GetTabWidth() const { return FTabWidth; }
  // The distance of the tab stops in dialog units (a quarter of the average
  // character width); 0 = every eight characters.
  void SetTabWidth(Integer V) { FTabWidth = std::max<Integer>(0, V); Invalidate(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TLBGetDataEvent OnData;

 protected:
  friend class TListBoxStrings;
  friend class TCustomComboBox;
  // One item; the check state, enabled flag and header flag are a check list
  // box's (kept here so that they travel with the item when it is sorted or moved).
  struct TItem {
    String Text;
    TObject* Object = nullptr;
    Boolean Selected = false;
    Integer Height = 0;
    TCheckBoxState State = cbUnchecked;
    Boolean Enabled = true;
    Boolean Header = false;
  };
  void CreateParams(TCreateParams& Params) override;
  void Loaded() override;
  void PaintWindow(HDC DC) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(Integer Index, Integer& Height);
  virtual void DoData(Integer Index, String& Data);
  Boolean IsVirtual() const { return FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw; }
  Boolean IsOwnerDraw() const { return FStyle != lbStandard && FStyle != lbVirtual; }
  String ItemText(Integer Index);
  Integer HeightOf(Integer Index);
  Integer PageCount();  // whole items fitting in the client area (per column)
  Integer ItemsPerColumn();
  Integer InsertItem(Integer Index, const String& S, TObject* Obj);
  void DeleteItem(Integer Index);
  void ItemsChanged();
  // The LB_ messages of the platform's list box window; true when Message was one.
  Boolean ListBoxMessage(TMessage& Message);
  // Moves the focus item by keyboard or mouse and updates the selection by the
  // shift state (Extend: Shift, Toggle: Ctrl on an extended-select list).
  void SelectByUser(Integer Index, Boolean Extend, Boolean Toggle, Boolean FromMouse = false);
  void MakeVisible(Integer Index);
  void UpdateScrollBar();
  void SelectionChangedByUser();

  TStrings* FItems;
  std::vector<TItem> FData;
  Integer FVirtualCount = 0;
  Integer FItemIndex = -1;  // the focus item (the selected one when single-select)
  Integer FAnchor = -1;
  Integer FTopIndex = 0;
  TBorderStyle FBorderStyle = bsSingle;
  Integer FColumns = 0;
  Boolean FExtendedSelect = true;
  Boolean FIntegralHeight = false;
  Integer FItemHeight = 16;
  Boolean FMultiSelect = false;
  Boolean FSorted = false;
  TListBoxStyle FStyle = lbStandard;
  Integer FTabWidth = 0;
  Integer FUpdateCount = 0;
  Boolean FMouseSelecting = false;
  Boolean FMouseMoved = false;
  Boolean FToggleOnDrag = false;
  TCanvas* FCanvas;
  // Set by a combo box whose drop-down this list is.
  TCustomComboBox* FComboOwner = nullptr;
};
class TListBox : public TCustomListBox {
  ZEL_DECLARE_CLASS(TListBox, TCustomListBox)
  using TCtorArg = TComponent*;
  using TCustomListBox::TCustomListBox;
  static void RegisterMembers();
};

// ---- Combo box -------------------------------------------------------------------
class TCustomComboBoxStrings : public TStrings {
  ZEL_DECLARE_CLASS(TCustomComboBoxStrings, TStrings)
  explicit TCustomComboBoxStrings(TCustomComboBox* Combo) : FCombo(Combo) {}
  void Clear() override;
  void Delete(Integer Index) override;
  Integer IndexOf(const String& S) override;
  void Insert(Integer Index, const String& S) override;

 protected:
  String Get(Integer Index) override;
  Integer GetCount() override;
  TObject* GetObject(Integer Index) override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  TCustomComboBox* FCombo;
};
class TComboBoxStrings : public TCustomComboBoxStrings {
  ZEL_DECLARE_CLASS(TComboBoxStrings, TCustomComboBoxStrings)
  using TCustomComboBoxStrings::TCustomComboBoxStrings;
  Integer Add(const String& S) override;
};

class TComboDropDown;
class TComboSimpleList;

class TCustomComboBox : public TCustomEdit {
  ZEL_DECLARE_CLASS(TCustomComboBox, TCustomEdit)
  using TCtorArg = TComponent*;
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;
  void SetText(const String& Value) override;

  void Clear() override;
  Boolean Focused() override { return TCustomEdit::Focused(); }
  TCanvas* GetCanvas() const { return FCanvas; }
  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  Integer GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  Boolean GetDroppedDown() const;
  void SetDroppedDown(Boolean Value);
  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer V) { FDropDownCount = V < 1 ? 1 : V; }
  Boolean GetAutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(Boolean V) { FAutoComplete = V; }
  Boolean GetSorted() const { return FSorted; }
  void SetSorted(Boolean Value);
  Integer GetItemHeight();
  void SetItemHeight(Integer Value);
  Integer ItemHeightValue() const { return FItemHeight; }
  // The rectangle of the button that drops the list, and of the edit part, in
  // client coordinates (a simple combo box's list lies below its edit part).
  TRect ButtonRect();
  TRect EditRect();
  // The list window while dropped down (a popup that never takes activation).
  TCustomListBox* DropDownList() const;
  // The always-open list of a simple combo box (a child window under the edit
  // part); nullptr for the other styles or before the window exists.
  TCustomListBox* SimpleList() const;

  TNotifyEvent OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  friend class TCustomComboBoxStrings;
  friend class TComboBoxStrings;
  friend class TComboDropDown;
  friend class TComboSimpleList;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void PaintWindow(HDC DC) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoEnter() override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void AdjustSize() override;
  TRect TextArea() override;
  Boolean HasEdit() const { return FStyle == csDropDown || FStyle == csSimple; }
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // Owner-drawn items (in the list and in the edit part): fires OnDrawItem. A
  // descendant that draws its items itself overrides both.
  virtual Boolean DrawsItems() { return static_cast<bool>(OnDrawItem); }
  virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    if (OnDrawItem) OnDrawItem(this, Index, Rect, State);
  }
  // The user picked an item (list click, Enter, arrows): text, index, OnChange, OnSelect.
  void PickItem(Integer Index);
  void AutoCompleteText();
  Integer FindPrefix(const String& Prefix, Integer From = 0);
  void Change() override;
  Boolean IsOwnerDraw() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
  // The items changed: repaint, and give a simple combo box's list the new count.
  void ItemsChanged();
  // The CB_ messages of the platform's combo box window; true when Message was one.
  Boolean ComboBoxMessage(TMessage& Message);
  // Creates, places and fills the simple style's list (or frees it for the other
  // styles) and shows the item index in it.
  void UpdateSimpleList();

  struct TItem {
    String Text;
    TObject* Object = nullptr;
  };
  std::vector<TItem> FData;
  TStrings* FItems;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
  Boolean FAutoComplete = true;
  Boolean FSorted = false;
  Integer FItemHeight = 16;
  Boolean FInChange = false;
  Boolean FAutoCompleting = false;
  // A drop-down list's type-ahead: the letters typed in quick succession.
  String FSearch;
  DWORD FSearchTime = 0;
  TComboDropDown* FDropDown = nullptr;
  TComboSimpleList* FSimpleList = nullptr;
  TCanvas* FCanvas;
};
class TComboBox : public TCustomComboBox {
  ZEL_DECLARE_CLASS(TComboBox, TCustomComboBox)
  using TCtorArg = TComponent*;
  explicit TComboBox(TComponent* AOwner);
  static void RegisterMembers();
};

void StdCtrls_Initialize();
