// Members of the Controls unit beyond the control tree itself: the drag objects'
// state, scrolling a control's contents, the window procedure of control windows,
// the application message and the input-method routines.
#include <algorithm>
#include <cstdint>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

// ---- Drag objects -----------------------------------------------------------------------

void TDragObject::Assign(TDragObject* Source) {
  // A null or self source leaves the object unchanged. The overriding Assign methods call this one
  // first and then cast Source, which yields null for a null Source, so they also copy nothing.
  if (!Source || Source == this) return;
  DragPos = Source->DragPos;
  DragTargetPos = Source->DragTargetPos;
  DragTarget = Source->DragTarget;
  DragHandle = Source->DragHandle;
  Dropped = Source->Dropped;
  Cancelling = Source->Cancelling;
  FMouseDeltaX = Source->FMouseDeltaX;
  FMouseDeltaY = Source->FMouseDeltaY;
}

String TDragObject::GetName() { return ClassName(); }

void TDragObject::HideDragImage() {
  if (TDragImageList* Images = GetDragImages()) Images->HideDragImage();
}

void TDragObject::ShowDragImage() {
  if (TDragImageList* Images = GetDragImages()) Images->ShowDragImage();
}

NativeUInt TDragObject::Instance() { return reinterpret_cast<NativeUInt>(HInstance()); }

void TBaseDragControlObject::Assign(TDragObject* Source) {
  TDragObject::Assign(Source);
  if (auto* S = dynamic_cast<TBaseDragControlObject*>(Source)) Control = S->Control;
}

// The images belong to the dragged control. Without a control there are none, and hiding or
// showing then does nothing.
TDragImageList* TDragControlObject::GetDragImages() { return Control ? Control->GetDragImages() : nullptr; }

void TDragControlObject::HideDragImage() {
  if (TDragImageList* Images = GetDragImages()) Images->HideDragImage();
}

void TDragControlObject::ShowDragImage() {
  if (TDragImageList* Images = GetDragImages()) Images->ShowDragImage();
}

TDragDockObject::TDragDockObject(TControl* AControl) : TBaseDragControlObject(AControl), FBrush(new TBrush()) {
  // Inverting with grey flips the top bit of every channel: the frame shows on any
  // background and a second inversion restores it exactly.
  FBrush->SetColor(clGray);
}

TDragDockObject::~TDragDockObject() {
  // The frame must go before the brush does, because InvertFrame draws with FBrush.
  EraseDockFrame();
  delete FBrush;
}

// FFrameShown and FFrameRect are not copied: the frame on screen stays with the object that drew
// it. Two objects erasing one frame would invert it twice and leave it visible.
void TDragDockObject::Assign(TDragObject* Source) {
  TBaseDragControlObject::Assign(Source);
  if (auto* S = dynamic_cast<TDragDockObject*>(Source)) {
    DockRect = S->DockRect;
    DropAlign = S->DropAlign;
    DropOnControl = S->DropOnControl;
    Floating = S->Floating;
    FBrush->Assign(S->FBrush);
  }
}

// Draws on the screen itself, so the frame can lie over any window. The four strips must not
// overlap, since a pixel inverted twice would vanish from the frame. For a 100 by 50 rectangle and
// F = 4, the top and bottom strips are 100 by 4 and the side strips start 4 lower and are 42 high.
void TDragDockObject::InvertFrame(const TRect& R) {
  HDC DC = GetDC(nullptr);
  if (!DC) return;
  HGDIOBJ Old = SelectObject(DC, FBrush->GetHandle());
  // Half the width and height cap the thickness, so opposite strips cannot cross in a small
  // rectangle. A height of 1 gives F = 0 and nothing is drawn.
  const Integer F = std::min({FrameWidth(), R.Width() / 2, R.Height() / 2});
  if (F > 0) {
    PatBlt(DC, R.Left, R.Top, R.Width(), F, PATINVERT);
    PatBlt(DC, R.Left, R.Bottom - F, R.Width(), F, PATINVERT);
    PatBlt(DC, R.Left, R.Top + F, F, R.Height() - 2 * F, PATINVERT);
    PatBlt(DC, R.Right - F, R.Top + F, F, R.Height() - 2 * F, PATINVERT);
  }
  // The old brush goes back before the DC is released, so FBrush is not left selected when it is
  // changed or deleted later.
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
}

// FFrameRect remembers what is on screen, while DockRect may already have moved on. The old frame
// is erased by its own rectangle before the new one is drawn, and an unchanged frame is left alone
// to avoid flicker.
void TDragDockObject::DrawDockFrame() {
  if (FFrameShown && FFrameRect == DockRect) return;
  EraseDockFrame();
  if (DockRect.Width() <= 0 || DockRect.Height() <= 0) return;
  FFrameRect = DockRect;
  InvertFrame(FFrameRect);
  FFrameShown = true;
}

void TDragDockObject::EraseDockFrame() {
  if (!FFrameShown) return;
  FFrameShown = false;
  InvertFrame(FFrameRect);
}

// ---- Scrolling ------------------------------------------------------------------------------

void TWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // IsWindowVisible is also false when a parent window is hidden. In that case the child windows
  // are placed one by one below and the whole control is repainted.
  const Boolean Scrolled = FHandle && IsWindowVisible(FHandle);
  // The window's pixels and its child windows move in one step; what scrolls in is
  // invalidated.
  if (Scrolled) ScrollWindow(FHandle, DeltaX, DeltaY, nullptr, nullptr);
  for (TControl* C : AllChildren()) {
    auto* W = dynamic_cast<TWinControl*>(C);
    // The fields are written directly because the windows have already moved with ScrollWindow or
    // are placed just below.
    C->FLeft += DeltaX;
    C->FTop += DeltaY;
    if (W && W->FHandle && !Scrolled)
      SetWindowPos(W->FHandle, nullptr, C->FLeft, C->FTop, C->FWidth, C->FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!Scrolled) Invalidate();
  UpdateAnchorRules();
  Realign();
}

// ---- Windows and the application ---------------------------------------------------------

LongInt InitWndProc(HWND HWindow, LongInt Message, LongInt WParam, LongInt LParam) {
  // WParam passes through an unsigned 32-bit type so that it is zero-extended: -1 arrives as
  // 0xFFFFFFFF even where WPARAM has 64 bits. LParam keeps its sign.
  return static_cast<LongInt>(TWinControl::ControlWndProc(HWindow, static_cast<UINT>(Message),
                                                         static_cast<WPARAM>(static_cast<std::uint32_t>(WParam)),
                                                         static_cast<LPARAM>(LParam)));
}

LongInt SendAppMessage(Cardinal Msg, LongInt WParam, LongInt LParam) {
  // Without an application object or a window for it the message is dropped and the result is 0.
  HWND Wnd = Application ? Application->Handle() : nullptr;
  if (!Wnd) return 0;
  return static_cast<LongInt>(
      SendMessageW(Wnd, Msg, static_cast<WPARAM>(static_cast<std::uint32_t>(WParam)), static_cast<LPARAM>(LParam)));
}

// ---- Input method ---------------------------------------------------------------------------

void SetImeName(const TImeName&) {
  // One unnamed input method: nothing to switch to.
}

HIMC Imm32GetContext(HWND Wnd) { return ImmGetContext(Wnd); }
Boolean Imm32ReleaseContext(HWND Wnd, HIMC Imc) { return ImmReleaseContext(Wnd, Imc) != FALSE; }
// The context is not asked: both values are zeroed, so the caller never reads them unset, and
// false reports that no status was obtained.
Boolean Imm32GetConversionStatus(HIMC, DWORD& Conversion, DWORD& Sentence) {
  Conversion = 0;
  Sentence = 0;
  return false;
}
Boolean Imm32SetConversionStatus(HIMC, DWORD, DWORD) { return false; }
Boolean Imm32SetOpenStatus(HIMC Imc, Boolean Open) { return ImmSetOpenStatus(Imc, Open) != FALSE; }
Boolean Imm32SetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* CompForm) {
  return ImmSetCompositionWindow(Imc, CompForm) != FALSE;
}
Boolean Imm32SetCompositionFont(HIMC Imc, const LOGFONTW* LogFont) {
  return LogFont && ImmSetCompositionFontW(Imc, LogFont) != FALSE;
}
LongInt Imm32GetCompositionString(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen) {
  return static_cast<LongInt>(ImmGetCompositionStringW(Imc, Index, Buf, BufLen));
}
Boolean Imm32IsIME(HKL Kl) { return ImmIsIME(Kl) != FALSE; }
Boolean Imm32NotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD Value) {
  return ImmNotifyIME(Imc, Action, Index, Value) != FALSE;
}

// Takes the part before the first bar: "Save|Saves the file" gives "Save". Without a bar the whole
// text serves as both the short and the long hint.
String GetShortHint(const String& Hint) {
  auto P = Hint.find(u'|');
  return P == String::npos ? Hint : Hint.substr(0, P);
}
// Only the first bar divides, so "a|b|c" gives "b|c", and "Save|" gives an empty long hint.
String GetLongHint(const String& Hint) {
  auto P = Hint.find(u'|');
  return P == String::npos ? Hint : Hint.substr(P + 1);
}
