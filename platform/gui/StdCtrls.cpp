// Labels, buttons, check and radio boxes, group boxes, static text, scroll bars,
// and the unit's start-up. Edits and memos are in StdCtrlsEdit.cpp, list and combo
// boxes in StdCtrlsList.cpp.
#include "platform/gui/StdCtrls.h"

#include <algorithm>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Clipboard.h"

using namespace stdctrls_detail;

// Implements the simple controls of the unit: labels, push buttons, check and radio boxes, group
// boxes, static text and scroll bars, plus helpers for text drawing, measuring, accelerators and
// the clipboard. Button-like controls share one press-tracking base: mouse, space bar and
// accelerator input end in Toggle, and painting goes from PaintWindow to the subclass's
// PaintButton. Labels and static texts measure their caption on a shared off-screen canvas to size
// themselves, and hand their accelerator to another control. The scroll bar wraps the platform's
// own bar, keeping range and position in its fields and pushing them to the window. Most setters
// return early on an unchanged value, and the reactions to changes are held back while a form is
// being read. StdCtrls_Initialize declares the enum types before it registers the classes.
ZEL_IMPLEMENT_CLASS(TCustomLabel, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TLabel, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TButtonControl, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TButton, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomCheckBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCheckBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TRadioButton, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomGroupBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TGroupBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomStaticText, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TStaticText, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TScrollBar, u"StdCtrls")

namespace stdctrls_detail {

// R is taken by value, so the caller's rectangle stays as it was. The canvas brush is left clear
// on return, which is why callers that fill or frame afterwards set bsSolid again.
void DrawControlText(TCanvas* Canvas, const String& Text, TRect R, UINT Flags, Boolean Enabled) {
  // A clear brush keeps the text from painting a background box over what is already drawn, which
  // the second copy of disabled text would otherwise do to the first.
  Canvas->Brush()->SetStyle(bsClear);
  HDC DC = Canvas->GetHandle();
  if (Enabled) {
    DrawText(DC, Text, &R, Flags);
    return;
  }
  // The platform's disabled look: a highlight copy one pixel down-right under grey text.
  TColor Saved = Canvas->Font()->GetColor();
  // The highlight copy goes first so that the grey text lies on top of it. The handle is asked for
  // again after each colour change instead of reusing DC, and the font's own colour is put back at
  // the end.
  TRect R2 = R;
  OffsetRect(&R2, 1, 1);
  Canvas->Font()->SetColor(clBtnHighlight);
  DrawText(Canvas->GetHandle(), Text, &R2, Flags);
  Canvas->Font()->SetColor(clBtnShadow);
  DrawText(Canvas->GetHandle(), Text, &R, Flags);
  Canvas->Font()->SetColor(Saved);
}

// Gives a canvas for measuring text without needing a window or a paint cycle. All callers share
// one canvas whose font is replaced on each call, so finish measuring with one font before asking
// for another. One pixel is enough because nothing is drawn on it.
TCanvas* MeasureCanvas(TFont* Font) {
  static TBitmap* B = [] {
    auto* Bmp = new TBitmap();
    Bmp->SetWidth(1);
    Bmp->SetHeight(1);
    return Bmp;
  }();
  B->Canvas()->SetFont(Font);
  return B->Canvas();
}

// The sample has a tall capital and a descender, so the result covers a full line and not just the
// height of one caption's letters.
Integer FontLineHeight(TFont* Font) { return MeasureCanvas(Font)->TextHeight(u"Wg"); }

// Shared by labels and static texts, which cannot take the focus themselves. Message.Result is set
// only when the focus was moved; on failure it is left untouched, so the sender can offer the
// character to another control.
Boolean FocusByAccel(TMessage& Message, TWinControl* FocusControl, Boolean Enabled, Boolean ShowAccel,
                     const String& Caption) {
  if (!FocusControl || !Enabled || !ShowAccel || !IsAccel(static_cast<Char>(Message.WParam), Caption) ||
      !FocusControl->CanFocus())
    return false;
  FocusControl->SetFocus();
  Message.Result = 1;
  return true;
}

// Returns an empty string when the clipboard cannot be opened, holds no Unicode text or its memory
// cannot be locked. Once opened, the clipboard is closed on each of these paths, since other
// programs cannot open it in the meantime.
String ClipboardText() {
  String S;
  if (!OpenClipboard(nullptr)) return S;
  if (HANDLE H = GetClipboardData(CF_UNICODETEXT)) {
    auto G = static_cast<HGLOBAL>(H);
    if (auto* P = static_cast<const Char*>(GlobalLock(G))) {
      // The block's size bounds the search for the terminator, because another program supplied
      // the data and the terminating zero may be absent. A block of 10 bytes gives at most 5
      // characters. GlobalSize may also exceed the text, so the zero still ends it earlier.
      std::size_t Max = GlobalSize(G) / sizeof(Char);
      std::size_t N = 0;
      while (N < Max && P[N]) ++N;
      S.assign(P, N);
      GlobalUnlock(G);
    }
  }
  CloseClipboard();
  return S;
}

void SetClipboardText(const String& S) {
  if (!OpenClipboard(nullptr)) return;
  // The old content must go first, in all its formats; otherwise a stale format could stay beside
  // the new text.
  EmptyClipboard();
  // SetClipboardData needs movable memory, and the extra character holds the terminating zero. For
  // "abc" that is 4 characters, or 8 bytes.
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, (S.size() + 1) * sizeof(Char));
  if (auto* P = static_cast<Char*>(GlobalLock(G))) {
    std::copy(S.begin(), S.end(), P);
    P[S.size()] = 0;
    GlobalUnlock(G);
    // The block is unlocked before it is handed over. After a successful call the system owns it,
    // so it must not be freed or written to here.
    SetClipboardData(CF_UNICODETEXT, G);
  }
  CloseClipboard();
}

}  // namespace stdctrls_detail

// Finds the character after the first single ampersand; a doubled one stands for a literal
// ampersand and is skipped as a pair. "Save && E&xit" gives x, "A&&B" gives 0. The loop stops one
// short of the end, so a trailing ampersand names no accelerator and the lookahead stays in range.
Char GetAccelChar(const String& Caption) {
  for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != u'&') continue;
    if (Caption[I + 1] == u'&') {
      ++I;
      continue;
    }
    return Caption[I + 1];
  }
  return 0;
}

// Compares without regard to case, through AnsiUpperCase so that letters outside ASCII match as
// well. A zero key or a caption without an accelerator never matches; without that test two zeros
// would compare equal.
Boolean IsAccel(Char Key, const String& Caption) {
  Char A = GetAccelChar(Caption);
  if (!A || !Key) return false;
  auto Up = [](Char C) { return AnsiUpperCase(String(1, C)); };
  return Up(A) == Up(Key);
}

// ---- TCustomLabel -------------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The label starts non-transparent and fills its whole rectangle in Paint, so it counts as
  // opaque. SetTransparent keeps this flag in step with FTransparent.
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  FAutoSize = true;
  SetBounds(0, 0, 65, 17);
  HearInsertions(false);  // only the focus control's removal matters
}

// The custom class publishes nothing of its own; TLabel chooses which of the inherited properties
// become visible.
void TCustomLabel::RegisterMembers() {}

void TLabel::RegisterMembers() {
  Published<TLabel> P;
  // The getters may come from a base class while the setters name TCustomLabel. AutoSize needs
  // this: the label's own setter also calls AdjustSize, which the base setter alone is not relied
  // on to do.
  P.Property(u"Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment, Default(taLeftJustify))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TCustomLabel::SetAutoSize, Default(true))
      .Property(u"FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl)
      .Property(u"Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout, Default(tlTop))
      .Property(u"ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar, Default(true))
      .Property(u"Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent, Default(false))
      .Property(u"WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap, Default(false))
      .Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Property(u"DragMode", &TControl::DragMode, &TControl::SetDragMode, Default(dmManual))
      .Event(u"OnStartDrag", &TControl::OnStartDrag)
      .Event(u"OnMouseEnter", &TControl::OnMouseEnter)
      .Event(u"OnMouseLeave", &TControl::OnMouseLeave)
      .Order({u"Align", u"Alignment", u"Anchors", u"AutoSize", u"BiDiMode", u"Caption", u"Color", u"Constraints",
              u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"FocusControl", u"Font", u"ParentBiDiMode",
              u"ParentColor", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowAccelChar", u"ShowHint",
              u"Transparent", u"Layout", u"Visible", u"WordWrap", u"OnClick", u"OnContextPopup", u"OnDblClick",
              u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnMouseDown", u"OnMouseMove",
              u"OnMouseUp", u"OnMouseEnter", u"OnMouseLeave", u"OnStartDock", u"OnStartDrag"});
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}
// Wrapping changes the measured height and decides whether the width is kept, so the size is
// worked out again before the repaint. SetAlignment and SetLayout only move text inside the label
// and need no new size.
void TCustomLabel::SetWordWrap(Boolean Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustSize();
  Invalidate();
}
// A transparent label does not fill its background, so it must not claim to be opaque: what lies
// behind it has to be painted first.
void TCustomLabel::SetTransparent(Boolean Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  if (Value)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
}
// The ampersand is drawn as a character when accelerators are off, which alters the text width and
// so the automatic size.
void TCustomLabel::SetShowAccelChar(Boolean Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustSize();
  Invalidate();
}
// The label does not own the control. It registers for the control's removal and drops the
// registration on the old one first; Notification then clears the pointer, so FFocusControl does
// not outlive the control it points to. Null is allowed and simply unlinks.
void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}
void TCustomLabel::SetAutoSize(Boolean Value) {
  TGraphicControl::SetAutoSize(Value);
  AdjustSize();
}
void TCustomLabel::SetText(const String& Value) {
  TGraphicControl::SetText(Value);
  AdjustSize();
}
// AdjustSize does nothing while the form is read, so the automatic size is caught up here, once
// all properties have their final values.
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

UINT TCustomLabel::DrawTextFlags() const {
  // Indexed by TAlignment, whose order is left, right, centre. The entries must follow that order
  // and not the numeric order of the DT_ flags.
  static const UINT Align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT F = DT_EXPANDTABS | Align[FAlignment];
  if (FWordWrap) F |= DT_WORDBREAK;
  if (!FShowAccelChar) F |= DT_NOPREFIX;
  return F;
}

// Serves both measuring and painting. With DT_CALCRECT it draws nothing and changes Rect to the
// text's extent; otherwise it draws with the enabled or disabled look. It works on FCanvas, which
// AdjustSize swaps for the measuring canvas.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  String Text = FText;
  // An empty line still has a height (the auto size of an empty label).
  if ((Flags & DT_CALCRECT) && (Text.empty() || (FShowAccelChar && Text == u"&"))) Text = u" ";
  FCanvas->SetFont(FFont);
  if (Flags & DT_CALCRECT) {
    DrawText(FCanvas->GetHandle(), Text, &Rect, Flags);
    return;
  }
  DrawControlText(FCanvas, Text, Rect, Flags, FEnabled);
}

void TCustomLabel::Paint() {
  TRect R = ClientRect();
  if (!FTransparent) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->FillRect(R);
  }
  UINT Flags = DrawTextFlags();
  // DrawText aligns vertically only for single lines, so the text is measured first and the
  // rectangle moved. In a label 60 high with text 13 high, centring gives Top = 47 / 2 = 23 and
  // Bottom = 36; bottom layout gives 47 to 60.
  if (FLayout != tlTop) {
    TRect Calc = R;
    DoDrawText(Calc, Flags | DT_CALCRECT);
    Integer H = Calc.Height();
    Integer Top = FLayout == tlBottom ? R.Bottom - H : R.Top + (R.Height() - H) / 2;
    R.Top = Top;
    R.Bottom = Top + H;
  }
  DoDrawText(R, Flags);
}

// Fits the label to its text. Without word wrap both width and height follow the text; with it the
// width is kept and only the height changes, as the width decides where lines break. Calling it
// again with the same text and font gives the same bounds, so several triggers for one change do
// no harm.
void TCustomLabel::AdjustSize() {
  if (!FAutoSize || FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) return;
  TRect R = Rect(0, 0, FWidth, 0);
  // FCanvas is lent to DoDrawText for the measurement, so sizing works outside a paint cycle. It
  // must be restored before SetBounds, which may lead to other code that uses the label's canvas.
  TCanvas* Saved = FCanvas;
  FCanvas = MeasureCanvas(FFont);
  DoDrawText(R, DrawTextFlags() | DT_CALCRECT);
  FCanvas = Saved;
  Integer L = FLeft;
  // A right-aligned label keeps its right edge, a centred one its centre.
  if (!FWordWrap && FAlignment == taRightJustify) L += FWidth - R.Width();
  if (!FWordWrap && FAlignment == taCenter) L += (FWidth - R.Width()) / 2;
  SetBounds(L, FTop, FWordWrap ? FWidth : R.Width(), R.Height());
}

// The accelerator message ends here whether or not it matched; FocusByAccel leaves the result
// unset on a miss. Text and font changes are measured before the inherited handling runs.
void TCustomLabel::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    FocusByAccel(Message, FFocusControl, FEnabled, FShowAccelChar, FText);
    return;
  }
  if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED) {
    AdjustSize();
  }
  TGraphicControl::Dispatch(Message);
}

// ---- TButtonControl -------------------------------------------------------------------
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  // Clicks come from our own press tracking, not from TControl's button-up click.
  FControlStyle.Exclude(csClickEvents);
  FTabStop = true;
  FPaintCanvas = new TCanvas();
}
TButtonControl::~TButtonControl() { delete FPaintCanvas; }
void TButtonControl::RegisterMembers() {}

// Common entry for painting buttons: the scope ties the canvas to the given DC and the control's
// font while the subclass draws in PaintButton.
void TButtonControl::PaintWindow(HDC DC) {
  TPaintScope S(FPaintCanvas, DC, FFont);
  PaintButton(FPaintCanvas);
}

// Repaints only on a real change, so dragging within the button does not redraw it on each mouse
// move.
void TButtonControl::SetPressed(Boolean Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

// Starts a press. FTracking says that a left-button press began here and is still going on,
// FPressed that the button looks down. Focus is taken before these are set, and the inherited
// handler runs last, when the state is already current.
void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && FEnabled) {
    if (CanFocus() && !Focused()) SetFocus();
    FTracking = true;
    SetPressed(true);
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}
void TButtonControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The button pops up when the pointer leaves it and goes down again when it returns. The right
  // and bottom edges are excluded: for a width of 75, X runs from 0 to 74.
  if (FTracking) SetPressed(X >= 0 && Y >= 0 && X < FWidth && Y < FHeight);
  TWinControl::MouseMove(Shift, X, Y);
}
// Completes a press. It counts only if the button still looked pressed, so dragging off before
// release cancels it. FPressed is saved before it is cleared.
void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  Boolean Fire = false;
  if (Button == mbLeft && FTracking) {
    FTracking = false;
    Fire = FPressed;
    SetPressed(false);
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
  // Toggle comes last, after the inherited mouse-up handling, because it can run the user's click
  // code, which may change a lot. The press state is already reset by then.
  if (Fire) Toggle();
}
// The inherited call comes first, so a key handler that sets Key to 0 suppresses the press.
// FSpaceDown filters auto-repeat: holding the space bar presses once.
void TButtonControl::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == VK_SPACE && !FSpaceDown) {
    FSpaceDown = true;
    SetPressed(true);
  }
}
// The space bar acts on release, like the mouse, and only if its press was seen here. A space
// pressed in another control before the focus moved does not toggle this one.
void TButtonControl::KeyUp(Word& Key, TShiftState Shift) {
  TWinControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    SetPressed(false);
    Toggle();
  }
}

void TButtonControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (Message.Msg == WM_KILLFOCUS) {
        // Losing the focus abandons a press under way, so a later release does not toggle.
        // FPressed is cleared directly because the Invalidate below repaints in either case.
        FSpaceDown = false;
        FTracking = false;
        FPressed = false;
      }
      Invalidate();
      break;
    case WM_CANCELMODE:
      FTracking = false;
      SetPressed(false);
      break;
    case WM_SETTEXT:
      // The inherited handling stores the new text first, so the repaint that follows shows the
      // new caption.
      TWinControl::WndProc(Message);
      Invalidate();
      return;
    case WM_GETDLGCODE:
      // Radio buttons move the check among their group with the arrow keys.
      if (Is<TRadioButton>(this)) {
        Message.Result = DLGC_WANTARROWS | DLGC_RADIOBUTTON | DLGC_BUTTON;
        return;
      }
      Message.Result = DLGC_BUTTON;
      return;
    case CM_DIALOGCHAR:
      // The accelerator both focuses and activates the control, unlike a label's, which only
      // passes the focus on. On a miss Result is left alone and the message goes no further in
      // this control.
      if (FEnabled && IsAccel(static_cast<Char>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        Toggle();
        Message.Result = 1;
      }
      return;
    default: break;
  }
  TWinControl::WndProc(Message);
}

void TButtonControl::DrawCaption(TCanvas* Canvas, TRect R, UINT Flags) {
  Canvas->SetFont(FFont);
  DrawControlText(Canvas, Caption(), R, Flags, FEnabled);
}

// ---- TButton ---------------------------------------------------------------------------
TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  FColor = clBtnFace;
}

void TButton::RegisterMembers() {
  // ModalResult has its type looked up by name, so TModalResult must be declared by then;
  // StdCtrls_Initialize does that before it registers the classes.
  Published<TButton> P;
  P.Property(u"Cancel", &TButton::GetCancel, &TButton::SetCancel, Default(false))
      .Property(u"Default", &TButton::GetDefault, &TButton::SetDefault, Default(false))
      .Property(u"ModalResult", &TButton::GetModalResult, &TButton::SetModalResult, TypeInfoOf(u"TModalResult"),
                Default(0))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true));
  PublishWinCommon(P);
  P.Order({u"Action", u"Anchors", u"BiDiMode", u"Cancel", u"Caption", u"Constraints", u"Default", u"DragCursor",
           u"DragKind", u"DragMode", u"Enabled", u"Font", u"ModalResult", u"ParentBiDiMode", u"ParentFont",
           u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop", u"Visible", u"WordWrap",
           u"OnClick", u"OnContextPopup", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter",
           u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp",
           u"OnStartDock", u"OnStartDrag"});
}

void TButton::SetDefault(Boolean Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  Invalidate();
}

// The form's modal result is set before the inherited click, so code run by the click can still
// replace it, for example to keep a dialog open. Without a parent form, or with mrNone, only the
// inherited click happens.
void TButton::Click() {
  if (FModalResult != mrNone)
    if (TCustomForm* F = GetParentForm()) F->SetModalResult(FModalResult);
  TButtonControl::Click();
}

// The default button is the one that takes Enter: the focused button, or the
// Default one while the focus is on something that is not a button.
static Boolean IsActiveButton(TButton* B) {
  TCustomForm* F = B->GetParentForm();
  TWinControl* A = F ? F->ActiveControl() : nullptr;
  if (A && Is<TButton>(A)) return A == B;
  return B->GetDefault();
}

void TButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY: {
      Word Key = static_cast<Word>(Message.WParam);
      // Enter goes to the active button and Escape to one marked Cancel. Disabled or hidden
      // buttons do not react, and Result stays unset so the key can be offered elsewhere.
      if (((Key == VK_RETURN && IsActiveButton(this)) || (Key == VK_ESCAPE && FCancel)) && FEnabled && Showing()) {
        Click();
        Message.Result = 1;
      }
      return;
    }
    case WM_GETDLGCODE:
      Message.Result = DLGC_BUTTON | (IsActiveButton(this) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return;
    // The focus moving between other controls can change which button is the active one, so the
    // frame is redrawn even if this button neither gained nor lost the focus.
    case CM_FOCUSCHANGED: Invalidate(); break;
    default: break;
  }
  TButtonControl::WndProc(Message);
}

void TButton::PaintButton(TCanvas* C) {
  FActive = IsActiveButton(this);
  TRect R = ClientRect();
  HDC DC = C->GetHandle();
  if (FActive || Focused()) DrawDefaultButtonFrame(C, R);
  UINT State = DFCS_BUTTONPUSH;
  if (FPressed) State |= DFCS_PUSHED;
  if (!FEnabled) State |= DFCS_INACTIVE;
  // A pressed active button is drawn flat, as a filled face with a shadow outline; the other cases
  // use the system's frame with the pushed or inactive flag.
  if (FPressed && (FActive || Focused())) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
  } else {
    DrawFrameControl(DC, &R, DFC_BUTTON, State);
  }
  TRect T = R;
  // The caption moves one pixel down-right with the press. T is a copy, so the focus rectangle
  // drawn from R does not move with it.
  if (FPressed) OffsetRect(&T, 1, 1);
  DrawCaption(C, T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) DrawButtonFocusRect(C, R);
}

// ---- TCustomCheckBox ---------------------------------------------------------------------
constexpr Integer kCheckSize = 13;

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  FColor = clBtnFace;
}

void TCustomCheckBox::RegisterMembers() {}
void TCheckBox::RegisterMembers() {
  Published<TCheckBox> P;
  P.Property(u"Alignment", &TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment, Default(taRightJustify))
      .Property(u"AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed, Default(false))
      .Property(u"Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked, Stored(false))
      .Property(u"State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState, Default(cbUnchecked))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true));
  PublishWinCommon(P);
  P.Order({u"Action", u"Alignment", u"AllowGrayed", u"Anchors", u"BiDiMode", u"Caption", u"Checked", u"Color",
           u"Constraints", u"Ctl3D", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font",
           u"ParentBiDiMode", u"ParentColor", u"ParentCtl3D", u"ParentFont", u"ParentShowHint", u"PopupMenu",
           u"ShowHint", u"State", u"TabOrder", u"TabStop", u"Visible", u"WordWrap", u"OnClick", u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

// The field is set before Click, so a handler sees the new state. Setting the same value again
// does nothing, which also ends the recursion if a handler assigns the state it finds.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  // As on the platform, a change of state (by the user or the program) is a click,
  // except while the form is read.
  if (!FComponentState.Contains(csLoading) && !FComponentState.Contains(csReading)) Click();
}

// Steps unchecked, checked, then grayed if allowed, and back to unchecked. A box already grayed
// leaves that state even when AllowGrayed is off. The click comes from SetState and must not be
// raised here as well.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

// Box (or circle) and caption side by side, the caption's focus rectangle.
static void PaintCheckLike(TButtonControl* B, TCanvas* C, TLeftRight Alignment, UINT Kind, UINT State,
                           const String& Text, Boolean Enabled, Boolean HasFocus, TColor Back) {
  TRect R = B->ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Back);
  C->FillRect(R);
  // In a control 97 wide and 17 high Top is (17 - 13) / 2 = 2, so the box covers 0,2 to 13,15 and
  // the text starts at 17, leaving a gap of 4.
  Integer Top = (R.Height() - kCheckSize) / 2;
  TRect Box = Alignment == taRightJustify ? Rect(0, Top, kCheckSize, Top + kCheckSize)
                                           : Rect(R.Right - kCheckSize, Top, R.Right, Top + kCheckSize);
  DrawFrameControl(C->GetHandle(), &Box, DFC_BUTTON, Kind | State | (Enabled ? 0 : DFCS_INACTIVE));
  TRect T = Alignment == taRightJustify ? Rect(kCheckSize + 4, 0, R.Right, R.Bottom)
                                         : Rect(0, 0, R.Right - kCheckSize - 4, R.Bottom);
  DrawControlText(C, Text, T, DT_LEFT | DT_VCENTER | DT_SINGLELINE, Enabled);
  // The focus rectangle hugs the caption instead of the whole control, so the text is measured
  // again. An empty caption is measured as a space to keep the rectangle visible. With a height of
  // 17 and text 13 high it runs from 1 to 16, one pixel beyond the text on each side.
  if (HasFocus) {
    TRect Calc = T;
    DrawText(C->GetHandle(), Text.empty() ? String(u" ") : Text, &Calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    Integer H = Calc.Height();
    TRect F = Rect(T.Left - 1, (R.Height() - H) / 2 - 1, T.Left + Calc.Width() + 1, (R.Height() + H) / 2 + 1);
    // DrawControlText has left the brush clear, so it is made solid again before the focus
    // rectangle.
    C->Brush()->SetStyle(bsSolid);
    C->DrawFocusRect(F);
  }
}

void TCustomCheckBox::PaintButton(TCanvas* C) {
  UINT State = 0;
  if (FState == cbChecked) State = DFCS_CHECKED;
  // The grayed look is the three-state style combined with the checked flag; neither is enough
  // alone for a filled grey mark.
  if (FState == cbGrayed) State = DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (FPressed) State |= DFCS_PUSHED;
  PaintCheckLike(this, C, FAlignment, DFCS_BUTTONCHECK, State, Caption(), FEnabled, Focused(), FColor);
}

// ---- TRadioButton ------------------------------------------------------------------------
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  FColor = clBtnFace;
}

void TRadioButton::RegisterMembers() {
  Published<TRadioButton> P;
  P.Property(u"Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment, Default(taRightJustify))
      .Property(u"Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true));
  PublishWinCommon(P);
  P.Order({u"Action", u"Alignment", u"Anchors", u"BiDiMode", u"Caption", u"Checked", u"Color", u"Constraints",
           u"Ctl3D", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font", u"ParentBiDiMode",
           u"ParentColor", u"ParentCtl3D", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint",
           u"TabOrder", u"TabStop", u"Visible", u"WordWrap", u"OnClick", u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

void TRadioButton::SetAlignment(TLeftRight Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

// Keeps at most one button checked among the siblings found in the parent's tab order list.
// Checking unchecks the others; unchecking touches no one else and raises no click, so a group may
// also end up with none checked.
void TRadioButton::SetChecked(Boolean Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // Only the checked one of a group takes the Tab key.
  SetTabStop(Value);
  Invalidate();
  // FChecked is already true here, and the siblings are called with false, which skips this block,
  // so the calls cannot run in a circle. The parent test leaves out radio buttons that sit in
  // another container. The click comes after the group is consistent.
  if (Value && FParent) {
    std::vector<TWinControl*> List;
    FParent->GetTabOrderList(List);
    for (TWinControl* W : List)
      if (auto* R = dynamic_cast<TRadioButton*>(W); R && R != this && R->FParent == FParent) R->SetChecked(false);
  }
  if (Value && !FComponentState.Contains(csLoading) && !FComponentState.Contains(csReading)) Click();
}

// Activating a checked radio button does nothing; only checking a sibling or setting Checked in
// code clears it.
void TRadioButton::Toggle() {
  if (!FChecked) SetChecked(true);
}

void TRadioButton::DoEnter() {
  TButtonControl::DoEnter();
}

// Arrow keys move focus and check mark together through the sibling radio buttons, wrapping at the
// ends. The inherited call comes first, so a handler that changed Key is respected. A group of
// fewer than two leaves the key unhandled.
void TRadioButton::KeyDown(Word& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  if (Key != VK_UP && Key != VK_DOWN && Key != VK_LEFT && Key != VK_RIGHT) return;
  if (!FParent) return;
  std::vector<TWinControl*> List;
  FParent->GetTabOrderList(List);
  std::vector<TRadioButton*> Group;
  for (TWinControl* W : List)
    if (auto* R = dynamic_cast<TRadioButton*>(W); R && R->FParent == FParent) Group.push_back(R);
  auto It = std::find(Group.begin(), Group.end(), this);
  if (It == Group.end() || Group.size() < 2) return;
  Integer N = static_cast<Integer>(Group.size()), I = static_cast<Integer>(It - Group.begin());
  Integer Step = (Key == VK_UP || Key == VK_LEFT) ? -1 : 1;
  for (Integer K = 1; K < N; ++K) {
    // The extra + N keeps the index positive, since % of a negative number is negative in C++.
    // With N = 3, I = 0 and Step = -1, K = 1 gives (-1 + 3) % 3 = 2 and K = 2 gives 1. Buttons
    // that cannot take the focus are passed over.
    TRadioButton* R = Group[static_cast<std::size_t>(((I + Step * K) % N + N) % N)];
    if (R->CanFocus()) {
      R->SetFocus();
      R->SetChecked(true);
      break;
    }
  }
  // The key is consumed even if no other button could take the focus, so it does not act as an
  // arrow key elsewhere.
  Key = 0;
}

void TRadioButton::PaintButton(TCanvas* C) {
  UINT State = FChecked ? DFCS_CHECKED : 0;
  if (FPressed) State |= DFCS_PUSHED;
  PaintCheckLike(this, C, FAlignment, DFCS_BUTTONRADIO, State, Caption(), FEnabled, Focused(), FColor);
}

// ---- TCustomGroupBox ------------------------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  FColor = clBtnFace;
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::RegisterMembers() {}
void TGroupBox::RegisterMembers() {
  Published<TGroupBox> P;
  PublishWinCommon(P);
  P.Order({u"Align", u"Anchors", u"BiDiMode", u"Caption", u"Color", u"Constraints", u"Ctl3D", u"DockSite",
           u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font", u"ParentBiDiMode", u"ParentColor",
           u"ParentCtl3D", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop",
           u"Visible", u"OnClick", u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

// Keeps aligned children clear of the caption line and the frame. A rectangle of 0,0 to 185,105
// and a line height of 13 become 1,14 to 184,104.
void TCustomGroupBox::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  Integer H = FontLineHeight(FFont);
  R.Top += H;
  InflateRect(&R, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* C = FCanvas;
  C->SetFont(FFont);
  Integer H = C->TextHeight(u"0");
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(R);
  // The frame's top edge runs through the middle of the caption line: a text height of 13 puts it
  // at 13 / 2 - 1 = 5.
  TRect Frame = Rect(0, H / 2 - 1, R.Right, R.Bottom);
  DrawEdge(C->GetHandle(), &Frame, EDGE_ETCHED, BF_RECT);
  if (!Caption().empty()) {
    // DT_CALCRECT widens T from its left edge at 8 to the caption's width. The background is then
    // filled one pixel wider on both sides, which cuts the gap in the frame; this has to happen
    // after DrawEdge and before the text.
    TRect T = Rect(8, 0, 0, H);
    DrawText(C->GetHandle(), Caption(), &T, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    C->Brush()->SetColor(FColor);
    TRect Back = T;
    InflateRect(&Back, 1, 0);
    C->FillRect(Back);
    DrawControlText(C, Caption(), T, DT_LEFT | DT_SINGLELINE, FEnabled);
  }
}

// Unlike a label, a group box passes an accelerator that is not its own on to the inherited
// dispatch. A font change alters the room taken by the caption line, so the children are aligned
// again.
void TCustomGroupBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // The group's accelerator focuses its first child that takes the focus.
    if (FEnabled && IsAccel(static_cast<Char>(Message.WParam), Caption()) && CanFocus()) {
      SelectNext(this, true, true);
      Message.Result = 1;
      return;
    }
  }
  if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED) Realign();
  TCustomControl::Dispatch(Message);
  // Invalidated after the inherited dispatch, so the repaint shows the text just stored.
  if (Message.Msg == WM_SETTEXT) Invalidate();
}

// ---- TCustomStaticText -----------------------------------------------------------------------------
TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  FColor = clBtnFace;
  FAutoSize = true;
  FPaintCanvas = new TCanvas();
  SetBounds(0, 0, 65, 17);
  HearInsertions(false);  // only the focus control's removal matters
}
TCustomStaticText::~TCustomStaticText() { delete FPaintCanvas; }

void TCustomStaticText::RegisterMembers() {}
void TStaticText::RegisterMembers() {
  Published<TStaticText> P;
  P.Property(u"Alignment", &TCustomStaticText::GetAlignment, &TCustomStaticText::SetAlignment, Default(taLeftJustify))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TCustomStaticText::SetAutoSize, Default(true))
      .Property(u"BorderStyle", &TCustomStaticText::GetBorderStyle, &TCustomStaticText::SetBorderStyle, Default(sbsNone))
      .Property(u"FocusControl", &TCustomStaticText::GetFocusControl, &TCustomStaticText::SetFocusControl)
      .Property(u"ShowAccelChar", &TCustomStaticText::GetShowAccelChar, &TCustomStaticText::SetShowAccelChar, Default(true));
  PublishWinCommon(P);
}

void TCustomStaticText::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}
// The border adds to the automatic size, so a new style means a new measurement as well as a
// repaint.
void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  AdjustSize();
  Invalidate();
}
void TCustomStaticText::SetShowAccelChar(Boolean Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustSize();
  Invalidate();
}
// Same arrangement as in TCustomLabel: the link is not ownership, and the removal notice clears
// it.
void TCustomStaticText::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}
void TCustomStaticText::SetAutoSize(Boolean Value) {
  TWinControl::SetAutoSize(Value);
  AdjustSize();
}
void TCustomStaticText::SetText(const String& Value) {
  TWinControl::SetText(Value);
  AdjustSize();
  Invalidate();
}

// Pixels reserved on each side for the border: 0 for none, 1 for single and 2 for sunken. Sizing
// and painting both use it, so the text area always matches the measured text.
static Integer StaticBorder(TStaticBorderStyle S) { return S == sbsNone ? 0 : S == sbsSingle ? 1 : 2; }

// Fits the control to one line of text plus the border on both sides. Text of 50 by 13 with a
// sunken border gives 54 by 17. An empty caption is measured as a space to keep a line's height.
// The left edge stays put whatever the alignment.
void TCustomStaticText::AdjustSize() {
  if (!FAutoSize || FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) return;
  TRect R = Rect(0, 0, 0, 0);
  DrawText(MeasureCanvas(FFont)->GetHandle(), Caption().empty() ? String(u" ") : Caption(), &R,
           DT_SINGLELINE | DT_CALCRECT | (FShowAccelChar ? 0 : DT_NOPREFIX));
  Integer E = 2 * StaticBorder(FBorderStyle);
  SetBounds(FLeft, FTop, R.Width() + E, R.Height() + E);
}

void TCustomStaticText::PaintWindow(HDC DC) {
  TPaintScope S(FPaintCanvas, DC, FFont);
  TCanvas* C = FPaintCanvas;
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(R);
  if (FBorderStyle == sbsSingle) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
  } else if (FBorderStyle == sbsSunken) {
    DrawEdge(C->GetHandle(), &R, BDR_SUNKENOUTER, BF_RECT);
  }
  // The text area is inset by the border after the border is drawn on the full rectangle.
  InflateRect(&R, -StaticBorder(FBorderStyle), -StaticBorder(FBorderStyle));
  static const UINT Align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  DrawControlText(C, Caption(), R, Align[FAlignment] | DT_SINGLELINE | (FShowAccelChar ? 0 : DT_NOPREFIX), FEnabled);
}

void TCustomStaticText::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    FocusByAccel(Message, FFocusControl, FEnabled, FShowAccelChar, Caption());
    return;
  }
  if (Message.Msg == CM_FONTCHANGED) AdjustSize();
  TWinControl::Dispatch(Message);
}

// ---- TScrollBar ----------------------------------------------------------------------------
TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csFramed, csDoubleClicks, csOpaque};
  FTabStop = true;
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
}

void TScrollBar::RegisterMembers() {
  Published<TScrollBar> P;
  P.Property(u"Kind", &TScrollBar::GetKind, &TScrollBar::SetKind, Default(sbHorizontal))
      .Property(u"LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange, Default(1))
      .Property(u"Max", &TScrollBar::GetMax, &TScrollBar::SetMax, Default(100))
      .Property(u"Min", &TScrollBar::GetMin, &TScrollBar::SetMin, Default(0))
      .Property(u"PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize, Default(0))
      .Property(u"Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition, Default(0))
      .Property(u"SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange, Default(1))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TScrollBar::OnChange)
      .Event(u"OnScroll", &TScrollBar::OnScroll);
  PublishWinCommon(P);
}

void TScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"SCROLLBAR");
  if (FKind == sbVertical) Params.Style |= SBS_VERT;
}

// Range and position may have been set while there was no window, when UpdateBar does nothing;
// they are sent to the new window here.
void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateBar();
}

// Copies the fields to the platform's bar. The fields are the master copy, so they survive when
// SetKind recreates the window.
void TScrollBar::UpdateBar() {
  if (!FHandle) return;
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  SI.nMin = FMin;
  SI.nMax = FMax;
  SI.nPage = static_cast<UINT>(FPageSize);
  SI.nPos = FPosition;
  SetScrollInfo(FHandle, SB_CTL, &SI, TRUE);
}

// The orientation is a window style fixed at creation, so an existing window has to be recreated.
// A bar of 121 by 17 becomes 17 by 121.
void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // A new kind turns the bar: width and height swap (not while read from a stream).
  if (!FComponentState.Contains(csLoading) && !FComponentState.Contains(csReading)) SetBounds(FLeft, FTop, FHeight, FWidth);
  if (FHandle) RecreateWnd();
}

// Checks the range before any field changes, so an exception leaves the bar as it was. The
// position is clamped, not rejected. The window is updated before Change, so a handler finds
// fields and window in agreement, and it is told only if the position really moved.
void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  if (AMax < AMin) throw EInvalidOperation(u"Scroll bar property out of range");
  // With a page size the last position is where the page ends at Max: for 0 to 100 and a page of
  // 10 that is 91. The max with AMin keeps the clamp's bounds in order when the page is larger
  // than the range.
  Integer Top = FPageSize > 0 ? std::max(AMin, AMax - FPageSize + 1) : AMax;
  APosition = std::clamp(APosition, AMin, Top);
  Boolean Changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  UpdateBar();
  if (Changed) Change();
}

void TScrollBar::SetPageSize(Integer Value) {
  // The upper limit is not checked while the form is read, because the page size may arrive before
  // its matching Max and Min.
  if (Value < 0 || (Value > FMax - FMin + 1 && !FComponentState.Contains(csLoading) && !FComponentState.Contains(csReading)))
    throw EInvalidOperation(u"Scroll bar property out of range");
  FPageSize = Value;
  // A larger page lowers the highest position, so the current one is clamped again.
  SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Change() {
  if (FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) return;
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

// Turns a scroll code into a new position, for both window messages and keys. TrackPos counts only
// for scPosition and scTrack. The result is clamped, then offered to OnScroll by reference, so a
// handler can alter it before it is applied.
void TScrollBar::DoScroll(TScrollCode Code, Integer TrackPos) {
  Integer Pos = FPosition;
  switch (Code) {
    case scLineUp: Pos -= FSmallChange; break;
    case scLineDown: Pos += FSmallChange; break;
    case scPageUp: Pos -= FLargeChange; break;
    case scPageDown: Pos += FLargeChange; break;
    case scPosition:
    case scTrack: Pos = TrackPos; break;
    case scTop: Pos = FMin; break;
    case scBottom: Pos = FMax; break;
    case scEndScroll: break;
  }
  Integer Top = FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax;
  Pos = std::clamp(Pos, FMin, Top);
  Scroll(Code, Pos);
  SetPosition(Pos);
}

void TScrollBar::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: {
      // Codes beyond scEndScroll are folded into it, which moves nothing, so the cast yields a
      // known value.
      auto Code = static_cast<TScrollCode>(std::min<WORD>(LOWORD(Message.WParam), scEndScroll));
      // The upper word is signed: 0xFFFF means -1, which matters for ranges that start below zero.
      Integer Track = static_cast<SHORT>(HIWORD(Message.WParam));
      if ((Code == scTrack || Code == scPosition) && FHandle) {
        // The 16-bit position of the message is too small for wide ranges.
        SCROLLINFO SI;
        SI.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(FHandle, SB_CTL, &SI)) Track = SI.nTrackPos;
      }
      DoScroll(Code, Track);
      Message.Result = 0;
      return;
    }
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_PAINT:
    case WM_ERASEBKGND:
      // The window layer's bar paints itself (with its own BeginPaint).
      if (FHandle) {
        DefWndProc(Message);
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The bar of the window layer tracks arrows, page areas and the thumb.
      if (!FComponentState.Contains(csDesigning) && FHandle) {
        if (CanFocus() && !Focused()) SetFocus();
        DefWndProc(Message);
        return;
      }
      break;
    default: break;
  }
  TWinControl::WndProc(Message);
}

// The arrow keys work only along the bar's own direction, while page, Home and End keys work for
// both. All of them are consumed, even an arrow across the bar; other keys are passed through
// unchanged.
void TScrollBar::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  Boolean Vert = FKind == sbVertical;
  switch (Key) {
    case VK_LEFT: if (!Vert) DoScroll(scLineUp, 0); break;
    case VK_RIGHT: if (!Vert) DoScroll(scLineDown, 0); break;
    case VK_UP: if (Vert) DoScroll(scLineUp, 0); break;
    case VK_DOWN: if (Vert) DoScroll(scLineDown, 0); break;
    case VK_PRIOR: DoScroll(scPageUp, 0); break;
    case VK_NEXT: DoScroll(scPageDown, 0); break;
    case VK_HOME: DoScroll(scTop, 0); break;
    case VK_END: DoScroll(scBottom, 0); break;
    default: return;
  }
  Key = 0;
}

// ---- unit start-up --------------------------------------------------------------------------
void StdCtrls_Initialize() {
  DeclareEnumType<TAlignment>(u"TAlignment", {u"taLeftJustify", u"taRightJustify", u"taCenter"}, u"Classes");
  DeclareEnumType<TTextLayout>(u"TTextLayout", {u"tlTop", u"tlCenter", u"tlBottom"}, u"StdCtrls");
  DeclareEnumType<TEditCharCase>(u"TEditCharCase", {u"ecNormal", u"ecUpperCase", u"ecLowerCase"}, u"StdCtrls");
  DeclareEnumType<TScrollStyle>(u"TScrollStyle", {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"}, u"StdCtrls");
  DeclareEnumType<TCheckBoxState>(u"TCheckBoxState", {u"cbUnchecked", u"cbChecked", u"cbGrayed"}, u"StdCtrls");
  DeclareEnumType<TListBoxStyle>(
      u"TListBoxStyle", {u"lbStandard", u"lbOwnerDrawFixed", u"lbOwnerDrawVariable", u"lbVirtual", u"lbVirtualOwnerDraw"},
      u"StdCtrls");
  DeclareEnumType<TComboBoxStyle>(
      u"TComboBoxStyle", {u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed", u"csOwnerDrawVariable"},
      u"StdCtrls");
  DeclareEnumType<TScrollBarKind>(u"TScrollBarKind", {u"sbHorizontal", u"sbVertical"}, u"Forms");
  DeclareEnumType<TScrollCode>(u"TScrollCode",
                               {u"scLineUp", u"scLineDown", u"scPageUp", u"scPageDown", u"scPosition", u"scTrack",
                                u"scTop", u"scBottom", u"scEndScroll"},
                               u"StdCtrls");
  DeclareEnumType<TStaticBorderStyle>(u"TStaticBorderStyle", {u"sbsNone", u"sbsSingle", u"sbsSunken"}, u"StdCtrls");
  // Declared only if it is not there yet, as another unit may have done so. The lower bound is
  // written as -0x7FFFFFFF - 1 because the positive form of that number does not fit a 32-bit int.
  if (!TypeInfoOf(u"TModalResult")) DeclareOrdinalType(u"TModalResult", tkInteger, otSLong, -0x7FFFFFFF - 1, 0x7FFFFFFF);
  RegisterClasses({TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TButton::StaticClass(),
                   TCheckBox::StaticClass(), TRadioButton::StaticClass(), TListBox::StaticClass(),
                   TComboBox::StaticClass(), TScrollBar::StaticClass(), TGroupBox::StaticClass(),
                   TStaticText::StaticClass()});
}
