/*
 * Builds an edit control in layers: text that can be held to the ANSI code page, a button and
 * status strip painted inside the client area, and a drop-down list in a window of its own. Window
 * messages enter at the most derived WndProc and fall through layer by layer until one takes them.
 * A press on the button reaches ButtonPressed, which opens or closes the list, and a choice in the
 * list ends in CloseUp, which writes the item back through SetText. Settings that live in the
 * window style make the window again, while those that just move the text go through
 * UpdateEditRect.
 */
#include "designer/objinsp/vqExtEdit.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TUnicodeEdit, u"vqExtEdit")
ZEL_IMPLEMENT_CLASS(TBtnEdit, u"vqExtEdit")
ZEL_IMPLEMENT_CLASS(TPopupListbox, u"vqExtEdit")
ZEL_IMPLEMENT_CLASS(TCustomEditEx, u"vqExtEdit")
ZEL_IMPLEMENT_CLASS(TEditEx, u"vqExtEdit")

namespace {

// Type-ahead in the drop-down list: a pause this long starts a new search.
constexpr Cardinal kSearchPause = 4000;
// Characters typed beyond this length are dropped, and the search goes on with the first 32.
constexpr std::size_t kMaxSearchText = 32;
// Rows a pick list shows before it scrolls.
constexpr Integer kPickListRows = 8;
constexpr Integer kPickListItemHeight = 15;
// The list's one-pixel border on either side.
constexpr Integer kListBorder = 2;

// The GET_X/GET_Y macros keep the sign, which matters while the mouse is captured: 5 pixels left
// of the window arrives as 65531 and must be read as -5.
TPoint LParamPoint(LPARAM LParam) { return {GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}; }

// Drops a WM_CHAR that the key just handled left in the queue; a WM_QUIT taken
// on the way goes back.
void RemovePendingChar(HWND Wnd) {
  // PeekMessageW hands out WM_QUIT whatever message range is asked for, and swallowing it would
  // leave the message loop running. With no character waiting, nothing happens.
  MSG M;
  if (PeekMessageW(&M, Wnd, WM_CHAR, WM_CHAR, PM_REMOVE) && M.message == WM_QUIT)
    PostQuitMessage(static_cast<int>(M.wParam));
}

}  // namespace

// ---- TUnicodeEdit --------------------------------------------------------------

TUnicodeEdit::TUnicodeEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}

// The two flags can differ from the moment SetIsUnicode stores a new mode until CreateWnd has made
// the window for it. Fit goes by this answer, so text is treated as the live window needs it.
Boolean TUnicodeEdit::GetIsUnicode() const { return FHandle ? FWindowUnicode : FIsUnicodeValue; }

void TUnicodeEdit::SetIsUnicode(Boolean Value) {
  if (Value == GetIsUnicode()) return;
  // Read before the old window goes. Text held in ANSI mode was already fitted when it came in, so
  // the round trip matters mainly when switching to ANSI.
  const String S = AnsiToString(StringToAnsi(GetText()));
  FIsUnicodeValue = Value;
  RecreateKeepingFocus();
  if (Value)
    SetTextW(S);
  else
    SetText(S);
}

// Converts to the ANSI code page and back, which leaves just the characters that page can hold.
// Text may pass through here twice, in SetText and again in WM_SETTEXT, without further loss.
String TUnicodeEdit::Fit(const String& Value) const {
  if (GetIsUnicode()) return Value;
  return AnsiToString(StringToAnsi(Value));
}

void TUnicodeEdit::SetText(const String& Value) { TCustomMaskEdit::SetText(Fit(Value)); }

String TUnicodeEdit::GetTextW() { return GetText(); }

// A live Unicode window gets the text directly, past the masked edit's SetText, so CM_TEXTCHANGED
// is sent by hand. In the other cases SetText does the work and fits the text to the mode.
void TUnicodeEdit::SetTextW(const String& Value) {
  if (FHandle && FWindowUnicode) {
    SetWindowTextW(FHandle, Value.c_str());
    Perform(CM_TEXTCHANGED, 0, 0);
    return;
  }
  SetText(Value);
}

// Entry point for text put in at the selection; SetText and the WM_SETTEXT case handle replacement
// of the whole text.
void TUnicodeEdit::ReplaceSelection(String Value, Boolean FromUser, Boolean CanUndo) {
  TCustomMaskEdit::ReplaceSelection(Fit(Value), FromUser, CanUndo);
}

void TUnicodeEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETTEXT && Message.LParam && !GetIsUnicode()) {
    // The window text of an ANSI window is ANSI text.
    const String S = Fit(reinterpret_cast<const Char*>(Message.LParam));
    // LParam now points into the buffer of S, so S has to live until the base call returns. That
    // is why the call is made inside this block.
    Message.LParam = reinterpret_cast<LPARAM>(S.c_str());
    TCustomMaskEdit::WndProc(Message);
    return;
  }
  TCustomMaskEdit::WndProc(Message);
}

void TUnicodeEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  // Uses the requested mode, not GetIsUnicode, because the window that would answer for the live
  // mode is just being made.
  if (FIsUnicodeValue) Params.WinClassName = ClassName() + u"_Unicode";
}

void TUnicodeEdit::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  FWindowUnicode = FIsUnicodeValue;
}

// Without a window there is nothing to redo: CreateParams reads the stored settings when one is
// made. The focus is looked up first because destroying the focused window loses it.
void TUnicodeEdit::RecreateKeepingFocus() {
  if (!FHandle) return;
  const Boolean HadFocus = GetFocus() == FHandle;
  RecreateWnd();
  if (HadFocus && FHandle) ::SetFocus(FHandle);
}

// ---- TBtnEdit ------------------------------------------------------------------

TBtnEdit::TBtnEdit(TComponent* AOwner)
    : TUnicodeEdit(AOwner), FButtonWidth(GetSystemMetrics(SM_CXVSCROLL)), FCanvas(new TControlCanvas()) {
  FCanvas->SetControl(this);
  // Created multi-line so that the text rectangle can be set.
  FMultiline = true;
}

TBtnEdit::~TBtnEdit() { delete FCanvas; }

void TBtnEdit::CreateParams(TCreateParams& Params) {
  TUnicodeEdit::CreateParams(Params);
  TAlignment A = FAlignment;
  // Right-to-left layout mirrors left and right, so taLeftJustify ends up as ES_RIGHT, while
  // taCenter stays as it is.
  if (UseRightToLeftAlignment() && A != taCenter) A = A == taLeftJustify ? taRightJustify : taLeftJustify;
  // The bits the base class may have set are cleared first, or two alignments could be combined.
  Params.Style &= ~static_cast<DWORD>(ES_LEFT | ES_RIGHT | ES_CENTER);
  Params.Style |= A == taRightJustify ? ES_RIGHT : A == taCenter ? ES_CENTER : ES_LEFT;
  // Without ES_AUTOHSCROLL a multi-line edit wraps at the right side of its text rectangle instead
  // of scrolling sideways.
  if (FNoAutoScroll)
    Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  else
    Params.Style |= ES_AUTOHSCROLL;
  if (FMultiline) Params.Style |= ES_MULTILINE;
}

void TBtnEdit::CreateWnd() {
  TUnicodeEdit::CreateWnd();
  // A new window starts with the full client area for text, so the narrowing has to be applied
  // again after each creation.
  UpdateEditRect();
}

void TBtnEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Alignment reaches the window through CreateParams, so a live window has to be made again.
  // SetMultiline and SetNoAutoScroll do the same for their style bits.
  RecreateKeepingFocus();
}

void TBtnEdit::SetButtonWidth(Integer Value) {
  if (FButtonWidth == Value) return;
  FButtonWidth = Value;
  // While the button is hidden UpdateEditRect counts its width as 0, so the new width is just
  // stored until SetShowButton puts it to use.
  if (FShowButton) {
    UpdateEditRect();
    Invalidate();
  }
}

void TBtnEdit::SetStatusWidth(Integer Value) {
  if (FStatusWidth == Value) return;
  FStatusWidth = Value;
  UpdateEditRect();
  Invalidate();
}

void TBtnEdit::SetMultiline(Boolean Value) {
  if (FMultiline == Value) return;
  FMultiline = Value;
  RecreateKeepingFocus();
}

void TBtnEdit::SetNoAutoScroll(Boolean Value) {
  if (FNoAutoScroll == Value) return;
  FNoAutoScroll = Value;
  RecreateKeepingFocus();
}

void TBtnEdit::SetShowButton(Boolean Value) {
  if (FShowButton == Value) return;
  FShowButton = Value;
  UpdateEditRect();
  Invalidate();
}

// With a client width of 120 and a button width of 17 this spans x from 103 to 119, as PtInRect
// leaves out the right edge.
TRect TBtnEdit::ButtonRect() { return Rect(ClientWidth() - FButtonWidth, 0, ClientWidth(), ClientHeight()); }
TRect TBtnEdit::StatusRect() { return Rect(0, 0, FStatusWidth, ClientHeight()); }

void TBtnEdit::UpdateEditRect() {
  if (!FHandle) return;
  const Integer Right = FShowButton ? FButtonWidth : 0;
  TRect R = ClientRect();
  R.Right -= Right;
  R.Left += FStatusWidth;
  // Single-line edits ignore EM_SETRECTNP, so they get margins instead. With a client width of
  // 120, a strip of 20 and a button of 17, the rectangle runs from 20 to 103 and the margins are
  // 20 and 17. Neither branch repaints the strip or the button, so the setters call Invalidate
  // themselves.
  if (FMultiline)
    SendMessageW(FHandle, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
  else
    SendMessageW(FHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELONG(static_cast<WORD>(FStatusWidth), static_cast<WORD>(Right)));
  // The narrower text area may have left the caret outside the visible part.
  SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
  // Text being composed appears where the text starts, not under the status strip.
  if (HIMC Imc = ImmGetContext(FHandle)) {
    if (ImmGetOpenStatus(Imc)) {
      COMPOSITIONFORM Form;
      Form.dwStyle = CFS_POINT;
      Form.ptCurrentPos = {R.Left, R.Top};
      ImmSetCompositionWindow(Imc, &Form);
    }
    ImmReleaseContext(FHandle, Imc);
  }
}

void TBtnEdit::AdjustClientRect(TRect& Rect) {
  TUnicodeEdit::AdjustClientRect(Rect);
  Rect.Right -= FButtonWidth;
}

// The button and the strip are painted first and then cut out of the clip region, so the text
// painting of the base class cannot cover them. RestoreDC brings the full region back before
// AfterPaint runs.
void TBtnEdit::PaintWindow(HDC DC) {
  FCanvas->Lock();
  FCanvas->SetHandle(DC);
  const int Saved = SaveDC(DC);
  if (FShowButton) {
    TRect R = ButtonRect();
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_MIDDLE | (FButtonDown ? BF_FLAT : 0));
    DrawButtonFace(FCanvas, ButtonRect());
    const TRect B = ButtonRect();
    ExcludeClipRect(DC, B.Left, B.Top, B.Right, B.Bottom);
  }
  if (FStatusWidth > 0) {
    const TRect S = StatusRect();
    DrawStatus(FCanvas, S);
    ExcludeClipRect(DC, S.Left, S.Top, S.Right, S.Bottom);
  }
  // The canvas lets go of the DC before the base class paints with it.
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
  TUnicodeEdit::PaintWindow(DC);
  RestoreDC(DC, Saved);
  AfterPaint();
}

// WasDown is false when the mouse was let go away from the button, which cancels the click.
void TBtnEdit::ButtonReleased(Boolean WasDown) {
  if (WasDown) ButtonClick();
}

void TBtnEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TBtnEdit::InvalidateButton() {
  if (!FHandle) return;
  const TRect R = ButtonRect();
  // No erase is asked for: DrawEdge fills the middle of the button itself, which avoids flicker.
  InvalidateRect(FHandle, &R, FALSE);
}

void TBtnEdit::SetButtonDown(Boolean Value) {
  if (FButtonDown == Value) return;
  FButtonDown = Value;
  InvalidateButton();
}

// FTracking is cleared before the capture is released, so messages sent by ReleaseCapture find
// tracking already over and a nested call returns at once. The capture is left alone when another
// window holds it.
void TBtnEdit::StopTracking() {
  if (!FTracking) return;
  FTracking = false;
  SetButtonDown(false);
  if (FHandle && GetCapture() == FHandle) ReleaseCapture();
}

void TBtnEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Ctrl+Enter works as a click on the button, even when the button is hidden. The window is
  // checked again afterwards because the click handler may have destroyed it, and the queued
  // character is removed so that KeyPress does not see it.
  if (Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
    ButtonClick();
    if (FHandle) RemovePendingChar(FHandle);
    Key = 0;
    return;
  }
  TUnicodeEdit::KeyDown(Key, Shift);
}

void TBtnEdit::KeyPress(Char& Key) {
  if (Key == VK_RETURN || Key == VK_ESCAPE) {
    // Default and cancel buttons of the form react first.
    if (TCustomForm* F = GetParentForm()) F->Perform(CM_DIALOGKEY, Key, 0);
    // Enter still reaches the base KeyPress, then Key is zeroed so that no line break enters a
    // multi-line edit. Escape takes the ordinary path below.
    if (Key == VK_RETURN) {
      TUnicodeEdit::KeyPress(Key);
      Key = 0;
      SelectAll();
      return;
    }
  }
  TUnicodeEdit::KeyPress(Key);
}

void TBtnEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
      const TPoint P = LParamPoint(Message.LParam);
      // A press on the button stops here, so the caret and the selection in the text stay where
      // they were.
      if (FShowButton && PtInRect(ButtonRect(), P)) {
        SetCapture(FHandle);
        FTracking = true;
        SetButtonDown(true);
        // Called last because an override may end the tracking just begun: closing an open list
        // sends WM_CANCELMODE to the capture window, which is this edit, and that runs
        // StopTracking.
        ButtonPressed();
        return;
      }
      if (FHandle && GetFocus() != FHandle && CanFocus()) ::SetFocus(FHandle);
      break;
    }
    case WM_LBUTTONDBLCLK:
      // The second press of a double click is swallowed, so two quick clicks on the button give
      // one ButtonReleased and the edit does not select a word.
      if (FShowButton && PtInRect(ButtonRect(), LParamPoint(Message.LParam))) return;
      break;
    case WM_MOUSEMOVE:
      if (FTracking) {
        // Sliding off the button raises it and sliding back lowers it again, so the state at
        // release decides whether it was a click.
        SetButtonDown(PtInRect(ButtonRect(), LParamPoint(Message.LParam)) != FALSE);
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (FTracking) {
        // Saved first, because StopTracking raises the button.
        const Boolean WasDown = FButtonDown;
        StopTracking();
        ButtonReleased(WasDown);
        return;
      }
      break;
    case WM_CANCELMODE: StopTracking(); break;
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no mouse position, so it is asked for separately. A Result of 1 stops
      // further handling, which would otherwise bring back the text cursor over the button and
      // strip.
      const TPoint P = ScreenToClient(GetCursorPos());
      if (LOWORD(Message.LParam) == HTCLIENT &&
          ((FShowButton && PtInRect(ButtonRect(), P)) || (FStatusWidth > 0 && PtInRect(StatusRect(), P)))) {
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_GETDLGCODE:
      // The base class answers first and then just the Tab and all-keys bits are adjusted, so its
      // other wishes, such as the arrow keys, survive.
      TUnicodeEdit::WndProc(Message);
      if (FWantTabs)
        Message.Result |= DLGC_WANTTAB;
      else
        Message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
      if (!FWantReturns) Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
      return;
    case CM_WANTSPECIALKEY:
      // The platform asks for the dialog code without the key, so Enter and Escape
      // are claimed here: KeyPress hands them to the form's buttons itself.
      if (FWantReturns && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    case CM_FONTCHANGED:
      // The edit control works out its text area anew on these messages, so the narrowed one has
      // to be set after the base class is done.
      TUnicodeEdit::WndProc(Message);
      UpdateEditRect();
      return;
    default: break;
  }
  TUnicodeEdit::WndProc(Message);
}

// ---- TPopupListbox -------------------------------------------------------------

TPopupListbox::TPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) { FTabStop = false; }

void TPopupListbox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // Assigned rather than added, so the child-window styles of the base class do not survive. With
  // WS_POPUP the parent window handed over at creation becomes the owner, which keeps the list
  // above it.
  Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL | WS_CLIPSIBLINGS;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
  if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
  Params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupListbox::KeyPress(Char& Key) {
  // Backspace drops the whole search text, not just its last character; the selected row stays.
  if (Key == VK_BACK || Key == VK_ESCAPE) {
    FSearchText.clear();
  } else if (Key >= 32) {
    const Cardinal Now = GetTickCount();
    // Unsigned subtraction gives the right pause even when the tick counter wraps: from 0xFFFFFF00
    // to 0x00000100 is 512 ms.
    if (Now - FSearchTick > kSearchPause) FSearchText.clear();
    FSearchTick = Now;
    if (FSearchText.size() < kMaxSearchText) FSearchText += Key;
    // -1 searches the whole list from the top for an item that begins with the collected text,
    // ignoring case. With no match the selection stays as it was.
    if (FHandle) SendMessageW(FHandle, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(FSearchText.c_str()));
  }
  // Keeps the list box from running its own first-letter search on the same key.
  Key = 0;
}

void TPopupListbox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // The list never takes the focus or the activation from the edit it serves.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const TPoint P = LParamPoint(Message.LParam);
      FPressed = true;
      // With the capture the list also hears a release outside its window, which ListMouseUp
      // treats as a cancel.
      SetCapture(FHandle);
      if (PtInRect(ClientRect(), P)) SelectByUser(ItemAtPos(P, true), false, false, true);
      return;
    }
    case WM_MOUSEMOVE:
      if (FPressed) {
        const TPoint P = LParamPoint(Message.LParam);
        if (PtInRect(ClientRect(), P)) {
          const Integer I = ItemAtPos(P, true);
          // Below the last item there is no index, and a move within the same row does not select
          // it again.
          if (I >= 0 && I != FItemIndex) SelectByUser(I, false, false, true);
        }
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (FPressed) {
        // The press is ended and the capture given up before the handler runs, because the handler
        // closes the list and CloseUp cancels whatever window still holds the capture.
        FPressed = false;
        if (GetCapture() == FHandle) ReleaseCapture();
        const TPoint P = LParamPoint(Message.LParam);
        if (OnMouseUp) OnMouseUp(this, mbLeft, KeyboardStateToShiftState(), P.X, P.Y);
        return;
      }
      break;
    case WM_CANCELMODE:
      FPressed = false;
      break;
    default: break;
  }
  TCustomListBox::WndProc(Message);
}

// ---- TCustomEditEx -------------------------------------------------------------

TCustomEditEx::TCustomEditEx(TComponent* AOwner) : TBtnEdit(AOwner) {}

TCustomEditEx::~TCustomEditEx() { delete FPopupList; }

TPopupListbox* TCustomEditEx::PopupList() {
  if (!FPopupList) {
    FPopupList = new TPopupListbox(nullptr);
    FPopupList->SetVisible(false);
    FPopupList->OnMouseUp = Bind(this, &TCustomEditEx::ListMouseUp);
    FPopupList->SetIntegralHeight(true);
    FPopupList->SetItemHeight(kPickListItemHeight);
  }
  return FPopupList;
}

void TCustomEditEx::SetEditStyle(TInplaceEditStyle Value) {
  if (FEditStyle == Value) return;
  // Has to come before the style and FPickList change: CloseUp returns early when FPickList is
  // null, which would leave the list on screen with FDroppedDown still set.
  CloseUp(false);
  FEditStyle = Value;
  SetShowButton(Value != ieSimple);
  // FPickList is a second pointer to the list held in FPopupList, not an owner. Leaving iePickList
  // clears just this pointer, and the list itself is kept for later use.
  FPickList = Value == iePickList ? PopupList() : nullptr;
  Invalidate();
}

void TCustomEditEx::DestroyWnd() {
  // The list's window belongs to the edit's window.
  CloseUp(false);
  // Destroys the window alone; the list object stays and DropDown gives it a new window.
  if (FPopupList && FPopupList->HandleAllocated()) FPopupList->DestroyHandle();
  TBtnEdit::DestroyWnd();
}

void TCustomEditEx::DrawButtonFace(TCanvas* Canvas, const TRect& Rect) {
  if (FEditStyle == ieEllipsis) {
    // Three dots of 2 by 2 pixels with a gap of 1 to 3 between them. A button width of 17 gives a
    // gap of 2 and a start of (17 - 6 - 4) / 2 = 3, so the dots stand at 3, 7 and 11. A pressed
    // button shifts them right by one.
    const Integer Gap = std::clamp<Integer>((FButtonWidth - 12) / 2, 1, 3);
    Integer X = Rect.Left + (FButtonWidth - 6 - 2 * Gap) / 2 + (FButtonDown ? 1 : 0);
    const Integer Y = Rect.Top + (ClientHeight() - 2) / 2;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clBlack);
    for (int I = 0; I < 3; ++I, X += Gap + 2) Canvas->FillRect(::Rect(X, Y, X + 2, Y + 2));
  } else if (FEditStyle == iePickList) {
    TRect R = Rect;
    UINT State = DFCS_SCROLLCOMBOBOX;
    if (!FPickList) State |= DFCS_INACTIVE;
    if (FButtonDown) State |= DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(Canvas->GetHandle(), &R, DFC_SCROLL, State);
  }
}

// A pick list reacts to the press, so the same movement can go on into the list; the ellipsis
// button waits for the release.
void TCustomEditEx::ButtonPressed() {
  if (FDroppedDown)
    CloseUp(false);
  else if (FPickList)
    DropDown();
}

void TCustomEditEx::ButtonClick() {
  // The press has already opened or closed the list, so the release raises no OnButtonClick.
  if (FEditStyle != iePickList) TBtnEdit::ButtonClick();
}

void TCustomEditEx::AcceptListValue(String& Value) {
  if (OnAcceptListValue) OnAcceptListValue(this, Value);
}

void TCustomEditEx::DropDown() {
  if (FDroppedDown || !FPickList || !HandleAllocated()) return;
  TPopupListbox* L = FPickList;
  // The list is a popup owned by the edit's window. A list window made before
  // (setting up its items can make it) or for an earlier window of the edit is
  // made anew: re-parenting a live popup would place it in the coordinates of
  // the edit's window.
  if (L->HandleAllocated() && L->ParentWindow() != FHandle) L->DestroyHandle();
  L->SetParentWindow(FHandle);
  L->SetColor(GetColor());
  L->SetFont(GetFont());
  L->HandleNeeded();
  // Runs before the items are counted and measured, so the handler can fill the list at this
  // point.
  if (OnDropDown) OnDropDown(this);
  const Integer Count = L->GetItems()->Count();
  const Integer ItemH = L->GetItemHeight();
  // At an item height of 15, 3 items give 47 pixels, 20 items stop at 8 rows and give 122, and an
  // empty list still shows one row with 17.
  const Integer H = std::max<Integer>(1, std::min(Count, kPickListRows)) * ItemH + kListBorder;
  // Text that is not among the items gives -1, so nothing is selected and accepting the list
  // leaves the text alone.
  L->SetItemIndex(L->GetItems()->IndexOf(GetText()));
  // As wide as the edit, or as its widest item.
  Integer W = FWidth - kListBorder;
  TCanvas* C = L->GetCanvas();
  C->SetFont(L->GetFont());
  for (Integer I = 0; I < Count; ++I) {
    const String S = L->GetItems()->Strings(I);
    Integer IW = C->TextWidth(S);
    if (OnMeasureWidth) OnMeasureWidth(this, S, C, IW);
    W = std::max(W, IW);
  }
  // The scroll bar takes its width from the rows, so it is added to keep the widest item from
  // being cut off.
  if (Count > kPickListRows) W += GetSystemMetrics(SM_CXVSCROLL);
  const Integer ListW = W + kListBorder;
  // FLeft and FTop lie in the parent's client area and give the outer corner of the edit, border
  // included.
  const TPoint P = FParent ? FParent->ClientToScreen({FLeft, FTop}) : ClientToScreen({0, 0});
  Integer Y = P.Y + FHeight;
  // Opens upwards when the space below is too small: with the edit at 700, a height of 20, a list
  // of 122 and a screen of 768, the bottom would be 842, so the list starts at 578.
  if (Y + H > GetSystemMetrics(SM_CYSCREEN)) Y = P.Y - H;
  Integer X = P.X;
  // For an edit 100 wide at x 200 and a list 150 wide, right alignment starts the list at 150,
  // centring at 175 and left alignment at 200.
  if (FListAlign == taRightJustify)
    X = P.X + FWidth - ListW;
  else if (FListAlign == taCenter)
    X = P.X + (FWidth - ListW) / 2;
  L->SetBounds(X, Y, ListW, H);
  SetWindowPos(L->Handle(), HWND_TOPMOST, X, Y, ListW, H, SWP_NOACTIVATE);
  ShowWindow(L->Handle(), SW_SHOWNOACTIVATE);
  // Set once the list is on screen, so a CloseUp called from OnDropDown does nothing.
  FDroppedDown = true;
  Invalidate();
  if (GetFocus() != FHandle && CanFocus()) ::SetFocus(FHandle);
}

void TCustomEditEx::CloseUp(Boolean Accept) {
  if (!FDroppedDown || !FPickList) return;
  // Ends a drag in progress, whether the button of the edit or the list holds the capture.
  if (HWND Cap = GetCapture()) SendMessageW(Cap, WM_CANCELMODE, 0, 0);
  if (FPickList->HandleAllocated()) ShowWindow(FPickList->Handle(), SW_HIDE);
  // Cleared before OnCloseUp, so a CloseUp from inside the handler, or from a loss of focus it
  // causes, returns at once.
  FDroppedDown = false;
  Invalidate();
  // Accept is passed by reference, so the handler can refuse the choice or turn a cancel into one.
  // It is told of the closing even when the edit is read-only.
  if (OnCloseUp) OnCloseUp(this, Accept);
  if (!Accept || FReadOnly) return;
  const Integer I = FPickList->GetItemIndex();
  // Nothing chosen in the list: what the user typed stays.
  if (I < 0) return;
  // A copy, so AcceptListValue can change the text without touching the item in the list.
  String S = FPickList->GetItems()->Strings(I);
  AcceptListValue(S);
  SetText(S);
  SelectAll();
}

void TCustomEditEx::ListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // X and Y are client coordinates of the list. A release outside it closes without taking the
  // item, and the empty rectangle used when there is no list contains no point.
  if (Button == mbLeft) CloseUp(PtInRect(FPickList ? FPickList->ClientRect() : TRect{}, {X, Y}) != FALSE);
}

void TCustomEditEx::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDroppedDown) {
    CloseUp(false);
    return;
  }
  TBtnEdit::MouseDown(Button, Shift, X, Y);
}

void TCustomEditEx::KeyPress(Char& Key) {
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && FDroppedDown) {
    CloseUp(Key == VK_RETURN);
    Key = 0;
    return;
  }
  TBtnEdit::KeyPress(Key);
}

Boolean TCustomEditEx::HandleListKeys(TMessage& Message) {
  const auto Key = static_cast<Word>(Message.WParam);
  const Boolean Alt = GetKeyState(VK_MENU) < 0;
  if (FDroppedDown && !Alt && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    CloseUp(Key == VK_RETURN);
    // The character of the key would reach the form's default or cancel button.
    if (Message.Msg != WM_CHAR && FHandle) RemovePendingChar(FHandle);
    return true;
  }
  // WM_CHAR is left out because its WParam is a character, not a key: '&' has the value of VK_UP
  // and '(' that of VK_DOWN.
  if (Message.Msg != WM_CHAR && Alt && (Key == VK_UP || Key == VK_DOWN)) {
    if (FDroppedDown)
      CloseUp(true);
    else
      DropDown();
    return true;
  }
  // While the list is open, typed characters go to its search and do not change the text of the
  // edit.
  if (FDroppedDown && FPickList->HandleAllocated()) {
    // The list takes the keys while it is open: arrows move, letters search.
    Message.Result = SendMessageW(FPickList->Handle(), Message.Msg, Message.WParam, Message.LParam);
    return true;
  }
  return false;
}

void TCustomEditEx::WndProc(TMessage& Message) {
  // With the list open this part is skipped, so the arrow keys move in the list and not in the
  // parent.
  if (Embedded() && !FDroppedDown && FParent) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_KEYUP: {
        // The list may end the editing, and free this editor, on the key.
        FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        // No member may be touched between the Perform call and this check.
        if (!IsLiveObject(this)) return;
        // The parent has already acted on these keys. Others go on to the edit as well, so typing
        // and caret movement still work.
        switch (Message.WParam) {
          case VK_TAB:
          case VK_RETURN:
          case VK_ESCAPE:
          case VK_PRIOR:
          case VK_NEXT:
          case VK_UP:
          case VK_DOWN: return;
          default: break;
        }
        break;
      }
      case WM_CHAR:
        FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        if (!IsLiveObject(this)) return;
        break;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: {
        // The parent reads the position in its own client coordinates, so it goes from the edit to
        // the screen and from there to the parent.
        TPoint P = FParent->ScreenToClient(ClientToScreen(LParamPoint(Message.LParam)));
        FParent->Perform(Message.Msg, Message.WParam, MAKELPARAM(static_cast<WORD>(P.X), static_cast<WORD>(P.Y)));
        return;
      }
      default: break;
    }
  }
  switch (Message.Msg) {
    case WM_KILLFOCUS:
      CloseUp(false);
      TBtnEdit::WndProc(Message);
      // A form tells the controls the focus leaves itself; an editor on no form
      // has only this.
      if (Embedded() && !GetParentForm() && OnExit) OnExit(this);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (FEditStyle == iePickList && HandleListKeys(Message)) return;
      break;
    case WM_MOUSEMOVE:
      if (FTracking && FDroppedDown && FPickList->HandleAllocated()) {
        // Press on the arrow, drag into the list, release on an item.
        const TPoint Screen = ClientToScreen(LParamPoint(Message.LParam));
        const TPoint InList = FPickList->ScreenToClient(Screen);
        if (PtInRect(FPickList->ClientRect(), InList)) {
          // Gives up the capture and raises the button without a click. The press sent next makes
          // the list capture the mouse, so the rest of the drag and the release go to the list.
          StopTracking();
          SendMessageW(FPickList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                       MAKELPARAM(static_cast<WORD>(InList.X), static_cast<WORD>(InList.Y)));
          return;
        }
      }
      break;
    case CM_CANCELMODE: {
      auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
      // A click on the list itself must not close it here, or it would be gone before the item is
      // taken.
      if (Sender != this && Sender != FPopupList) CloseUp(false);
      break;
    }
    case CM_RECREATEWND:
      if (FHandle) RecreateKeepingFocus();
      return;
    default: break;
  }
  TBtnEdit::WndProc(Message);
}

void TEditEx::RegisterMembers() {
  // The Stored conditions of Text and TextW are opposites, so exactly one of them is stored,
  // depending on the mode. ButtonWidth declares no default because its starting value comes from
  // the system metrics and differs between machines.
  Published<TEditEx>()
      .Property(u"Alignment", &TEditEx::GetAlignment, &TEditEx::SetAlignment, Default(taLeftJustify))
      .Property(u"EditStyle", &TEditEx::GetEditStyle, &TEditEx::SetEditStyle, Default(ieSimple))
      .Property(u"ListAlign", &TEditEx::GetListAlign, &TEditEx::SetListAlign, Default(taLeftJustify))
      .Event(u"OnButtonClick", &TEditEx::OnButtonClick)
      .Event(u"OnCloseUp", &TEditEx::OnCloseUp)
      .Event(u"OnAcceptListValue", &TEditEx::OnAcceptListValue)
      .Event(u"OnDropDown", &TEditEx::OnDropDown)
      .Event(u"OnMeasureWidth", &TEditEx::OnMeasureWidth)
      .Property(u"ButtonWidth", &TEditEx::GetButtonWidth, &TEditEx::SetButtonWidth)
      .Property(u"StatusWidth", &TEditEx::GetStatusWidth, &TEditEx::SetStatusWidth)
      .Property(u"IsUnicode", &TEditEx::GetIsUnicode, &TEditEx::SetIsUnicode, Default(false))
      .Property(u"TextW", &TEditEx::GetTextW, &TEditEx::SetTextW, TypeInfoOf(u"WideString"),
                Stored(&TEditEx::IsTextWStored))
      .Property(u"Text", &TControl::Text, &TControl::SetText, TypeInfoOf(u"TCaption"), Stored(&TEditEx::IsTextStored))
      .Property(u"AutoSelect", &TEditEx::GetAutoSelect, &TEditEx::SetAutoSelect, Default(true))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(true))
      .Property(u"BorderStyle", &TEditEx::GetBorderStyle, &TEditEx::SetBorderStyle, Default(bsSingle))
      .Property(u"CharCase", &TEditEx::GetCharCase, &TEditEx::SetCharCase, Default(ecNormal))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"EditMask", &TEditEx::GetEditMask, &TEditEx::SetEditMask)
      .Property(u"MaxLength", &TEditEx::GetMaxLength, &TEditEx::SetMaxLength, Default(0))
      .Property(u"PasswordChar", &TEditEx::GetPasswordChar, &TEditEx::SetPasswordChar, Default(0))
      .Property(u"ReadOnly", &TEditEx::GetReadOnly, &TEditEx::SetReadOnly, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Property(u"DragMode", &TControl::DragMode, &TControl::SetDragMode, Default(dmManual))
      .Event(u"OnChange", &TEditEx::OnChange)
      .Event(u"OnStartDrag", &TControl::OnStartDrag)
      .Event(u"OnContextPopup", &TControl::OnContextPopup);
}

void vqExtEdit_Initialize() {
  // The names stand in the order of the enum values, from 0 for ieSimple to 2 for iePickList. A
  // new style has to go in at the same position in both lists.
  DeclareEnumType<TInplaceEditStyle>(u"TInplaceEditStyle", {u"ieSimple", u"ieEllipsis", u"iePickList"}, u"vqExtEdit");
  TCloseUpEvent::TypeInfo();
  TOnAcceptListValueEvent::TypeInfo();
  TMeasureWidthEvent::TypeInfo();
  RegisterClass(TEditEx::StaticClass());
}
