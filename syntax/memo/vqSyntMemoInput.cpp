// The memo's input: the key pipeline (key hooks, key queue, key mapping,
// ExecCommand), typed characters, the mouse (caret placement, selection by
// dragging, double and triple clicks on the platform's clock, auto-scroll),
// the input method, and drag and drop of the selection, within the program
// (between controls) and between windows (OLE).
#include <algorithm>
#include <cmath>

#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"
#include "platform/win/WinUser.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqExports.h"
#include "syntax/memo/vqOleDrag.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

// Turns keys, mouse, input method and drops into caret moves, selections and ExecCommand calls.
// KeyDown matches the queued keys with hooks and the key mapping and tells KeyPress through
// FSkipNextChar to drop the character of a used key. MouseDown decides what a press begins, and
// MouseMove, the auto-scroll timer and MouseUp carry on from FMouseSelecting, FDraggedMargin and
// FDraggingText. FDraggingText also lets OleDrop recognise the memo's own selection and tells
// StartOleDrag whether the text still has to be deleted. RegisterDropTarget must have succeeded
// before an OLE drag can start.
constexpr DWORD MK_CONTROL_STATE = 8;
constexpr DWORD MK_LBUTTON_STATE = 1;

// The memo's drop target and drop source. It lives by its references (the
// window registration holds one, the memo another) and forgets the memo when
// the memo goes.
class TMemoDropAdapter : public TObject, public IDropTarget, public IDropSource {
 public:
  explicit TMemoDropAdapter(TCustomSyntaxMemo* M) : Memo(M) {}
  Integer _AddRef() override { return ++Refs; }
  Integer _Release() override {
    // The count is kept in a local because the object no longer exists after delete this.
    const Integer r = --Refs;
    if (r == 0) delete this;
    return r;
  }
  HRESULT DragEnter(IDataObject* D, DWORD K, POINTL Pt, DWORD* E) override {
    // Memo is null once ReleaseDropTarget has run, while others may still hold references to the
    // adapter.
    if (!Memo) return E_UNEXPECTED;
    return Memo->OleDragEnter(D, K, Pt, E);
  }
  HRESULT DragOver(DWORD K, POINTL Pt, DWORD* E) override {
    if (!Memo) return E_UNEXPECTED;
    return Memo->OleDragOver(K, Pt, E);
  }
  HRESULT DragLeave() override { return Memo ? Memo->OleDragLeave() : S_OK; }
  HRESULT Drop(IDataObject* D, DWORD K, POINTL Pt, DWORD* E) override {
    if (!Memo) return E_UNEXPECTED;
    return Memo->OleDrop(D, K, Pt, E);
  }
  HRESULT QueryContinueDrag(BOOL Escape, DWORD KeyState) override {
    // Escape is looked at first, so it cancels even while the button is down. Otherwise the drag
    // lasts as long as the left button is held, and letting go drops.
    if (Escape) return DRAGDROP_S_CANCEL;
    if (KeyState & MK_LBUTTON_STATE) return S_OK;
    return DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  TCustomSyntaxMemo* Memo;
  // The window that was registered, kept so that the same one can be revoked later.
  HWND Window = nullptr;
  // The first reference belongs to the creator; the registration adds its own.
  Integer Refs = 1;
};

DWORD CopyOrMove(DWORD KeyState) { return (KeyState & MK_CONTROL_STATE) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

// The high bit of GetKeyState says that the key is down; the low bit is only its toggle state.
Boolean CtrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The memo a drag comes from: the source itself or the control of a drag object.
TCustomSyntaxMemo* SourceMemo(TObject* Source) {
  // Null when the dragged control is not a memo; callers take that as nothing to drop.
  if (auto* o = dynamic_cast<TBaseDragControlObject*>(Source)) return dynamic_cast<TCustomSyntaxMemo*>(o->Control);
  return dynamic_cast<TCustomSyntaxMemo*>(Source);
}

}  // namespace

// ---- Keys ------------------------------------------------------------------------------

void TCustomSyntaxMemo::KeyDown(Word& Key, TShiftState Shift) {
  // A flag left over from an earlier key would swallow this key's character.
  FSkipNextChar = false;
  TCustomControl::KeyDown(Key, Shift);
  // The inherited call, or a handler in it, has used up the key.
  if (Key == 0) return;
  if (FIncSearchActive) {
    // Backspace shortens the search text, the keys up to Delete end the search
    // (Space and Shift excepted); the characters arrive at KeyPress.
    if (Key == VK_BACK) {
      if (!FIncSearchText.empty()) SetIncSearchText(FIncSearchText.substr(0, FIncSearchText.size() - 1));
      // Backspace also sends a character, which KeyPress must not see as input.
      FSkipNextChar = true;
    } else if (Key <= VK_DELETE && Key != VK_SPACE && Key != VK_SHIFT) {
      StopIncSearch();
    }
    // No key reaches the queue or the key mapping while the search is active.
    Key = 0;
    return;
  }
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) return;
  if (Key == VK_TAB && FTabMode == tmDialog && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    // A dialog's Tab moves the focus on (Shift: back) and never edits.
    if (TCustomForm* f = GetParentForm()) f->SelectNext(this, !Shift.Contains(ssShift), true);
    Key = 0;
    return;
  }
  // The modifiers are packed into the high bits: Ctrl+Shift+K is 0x4B | 0x2000 | 0x4000 = 0x604B.
  Word k = Key;
  if (Shift.Contains(ssShift)) k |= 0x2000;
  if (Shift.Contains(ssCtrl)) k |= 0x4000;
  if (Shift.Contains(ssAlt)) k |= 0x8000;
  // The queue is emptied only when a command is found, so a key without one stays in it and is
  // matched together with the next.
  FKeyQueue->AddKey(k);
  // Only keys that make printable characters send one that must not be typed.
  const Word vk = Key;
  const Boolean makesChar = (vk >= u'0' && vk <= u'Z') || vk == VK_SPACE || (vk >= 0x60 && vk <= 0x6F) || vk >= 0xBA;
  // Works on a copy of the list, since a hook may add or remove clients while it runs. The first
  // hook that takes the key ends the search, and no command is looked up.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqKeyHook*>(o))
      if (h->KeyDown(k)) {
        FSkipNextChar = makesChar;
        Key = 0;
        return;
      }
  TSyntKeyMapping* map = FKeyMapping ? FKeyMapping : DefaultKeyMapping();
  const Integer cmd = map->GetCommandForKeys(FKeyQueue);
  if (cmd > 0) {
    FKeyQueue->Clear();
    FSkipNextChar = makesChar;
    ExecCommand(cmd);
    Key = 0;
  }
}

void TCustomSyntaxMemo::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  if (FSkipNextChar) {
    FSkipNextChar = false;
    Key = 0;
    return;
  }
  // Control characters such as Enter (13) and Tab (9) are not typed as text; their keys act
  // through commands in KeyDown.
  if (Key < 32 || Key == 127) return;
  if (FIncSearchActive) {
    SetIncSearchText(FIncSearchText + Key);
    Key = 0;
    return;
  }
  Char c = Key;
  // The command gets the address of the character, so c has to live until the call returns.
  ExecCommand(341, &c);
  Key = 0;
}

void TCustomSyntaxMemo::KeyUp(Word& Key, TShiftState Shift) {
  try {
    TCustomControl::KeyUp(Key, Shift);
  } catch (...) {
    // A key-up handler's failure must not break the typing.
  }
}

// ---- Mouse ---------------------------------------------------------------------------

TSyntSelectionMode TCustomSyntaxMemo::GetMouseSelMode(TShiftState Shift) {
  TSyntSelectionMode m = FSelectionMode;
  const Boolean alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl);
  // Without modifiers and with soKeepSelMode the current mode stays. Otherwise Alt gives msColumn,
  // Ctrl+Alt msLine, and Shift, Ctrl or no modifier msNone.
  if (Shift.Contains(ssShift) || alt || ctrl || !FOptions.Contains(soKeepSelMode)) {
    m = msNone;
    if (alt) m = ctrl ? msLine : msColumn;
  }
  // The handler gets the mode last and can replace it.
  if (OnGetMouseSelMode) OnGetMouseSelMode(this, Shift, m);
  return m;
}

void TCustomSyntaxMemo::StartMouseSelection(TPoint P, TShiftState Shift) {
  FMouseSelecting = true;
  // Made at the first selection and reused afterwards; it is enabled only while a drag needs it.
  if (!FAutoScrollTimer) {
    FAutoScrollTimer = new TTimer(this);
    FAutoScrollTimer->SetEnabled(false);
    FAutoScrollTimer->SetInterval(100);
    FAutoScrollTimer->SetOnTimer(Bind(this, &TCustomSyntaxMemo::AutoScrollTick));
  }
  FAutoScrollTimer->SetEnabled(true);
  // With Shift the old anchor stays, so the selection is extended from there to P.
  if (!Shift.Contains(ssShift)) {
    ResetSelection();
    FAnchorCaretPos = ValidateCaretPos(P.X, P.Y, false);
    FSelAnchor = CaretPosToStrPos(P);
  }
  SetSelectionMode(GetMouseSelMode(Shift));
  // The mode set just above picks the command, so it has to be set first; each of the three gets P
  // as its target.
  ExecCommand(FSelectionMode == msNone ? 17 : FSelectionMode == msColumn ? 217 : 117, &P);
}

void TCustomSyntaxMemo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  HideHint();
  if (!Focused() && CanFocus()) SetFocus();
  StopIncSearch();
  const TPoint p = ClientToCaret(X, Y);
  if ((Shift.Contains(ssDouble) || Shift.Contains(ssCtrl)) && Button == mbLeft && X >= FTextAreaOffsets.Left &&
      IsOnCollapseMark(X, Y)) {
    // The mark of folded lines unfolds them.
    ExpandAt(p.Y);
    return;
  }
  if (TClientSyntAnalyzer* c = ClientAnalyzer(); c && X >= FTextAreaOffsets.Left) {
    const Integer t = c->TokenAtPos(CaretPosToStrPos(p));
    if (t >= 0)
      if (auto* rule = dynamic_cast<TTokenRule*>(c->GetToken(t)->Rule))
        if (rule->OnMouseClick) rule->OnMouseClick(this, t, Button, Shift);
  }
  // A right click inside the selection leaves the caret alone, so that the selection survives for
  // the menu's commands.
  if (FOptionsEx.Contains(soRightClickMoveCaret) && Button == mbRight && !IsInBlock(p)) SetCaretPosChecked(p);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqKeyHook*>(o))
      if (h->MouseDown(Button, Shift, X, Y)) return;
  // The gutter ends FTextMargin pixels before the text; a press in the strip between falls through
  // to the line-start case below.
  if (X < FTextAreaOffsets.Left - FTextMargin && FGutter->GetVisible()) {
    GutterMouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button == mbLeft && FHorzRuler->GetVisible() && Y < FHorzRuler->GetHeight()) {
    // On the ruler a press takes the margin under it, when that may be dragged.
    TvqTextMargin* m = TextMarginAt(X, false);
    // Hidden margins can be taken here too, because TextMarginAt is called with VisibleOnly false.
    if (m && m->GetRulerMark() && m->GetAllowDrag() && FTextMargins->GetAllowDrag()) {
      FDraggedMargin = m;
      return;
    }
    // A press on the ruler away from any margin does nothing.
    if (!m) return;
  }
  if (Button != mbLeft) return;
  if (X < FTextAreaOffsets.Left) {
    // A click in the gutter starts a selection at the start of the line.
    StartMouseSelection(ClientToCaret(FTextAreaOffsets.Left, Y), Shift - TShiftState{ssDouble});
    return;
  }
  const DWORD now = GetTickCount();
  const DWORD dbl = GetDoubleClickTime();
  if (Shift.Contains(ssDouble)) {
    // Zero means no recent double click. The unsigned difference stays right when the tick count
    // wraps: 0x10 - 0xFFFFFFF0 is 0x20, 32 ms. With dbl 500, a double click at 10000 selects the
    // word, a press at 10300 is the third click and selects the line, and one at 10600 is an
    // ordinary press.
    if (FLastDoubleClick == 0 || now - FLastDoubleClick >= dbl) {
      FLastDoubleClick = now;
      if (FOptions.Contains(soDoubleClickLine) && p.Y < GetLines()->Count()) {
        SelectLine(p.Y);
      } else {
        SetCaretPos(p);
        SelectWordAtCaret();
      }
      // Otherwise a small move before the button is released would change the word or line just
      // selected.
      FMouseSelecting = false;
      return;
    }
    // A double click right after a double click counts as a single click.
    FLastDoubleClick = 0;
    Shift = Shift - TShiftState{ssDouble};
  } else if (FLastDoubleClick != 0 && now - FLastDoubleClick < dbl && !FOptions.Contains(soDoubleClickLine)) {
    // The third click of a triple click selects the line.
    FLastDoubleClick = 0;
    // A press below the last line selects nothing but still ends here.
    if (p.Y < GetLines()->Count()) SelectLine(p.Y);
    return;
  }
  if (Shift.Contains(ssCtrl) || !FTextMargins->GetDragWithCtrl()) {
    TvqTextMargin* m = TextMarginAt(X, true);
    if (m && m->GetAllowDrag() && FTextMargins->GetAllowDrag()) {
      FDraggedMargin = m;
      return;
    }
  }
  // Alt starts a column selection even inside the selection.
  FDraggingText = FOptions.Contains(soDragText) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) &&
                  HasSelection() && IsInBlock(p);
  if (FDraggingText) {
    // The OLE way needs a registered drop target, which also serves as the drag's source;
    // otherwise the drag runs between controls.
    if (FDropTarget && FDragTypeOLE)
      StartOleDrag();
    else
      BeginDrag(true, -1);
    return;
  }
  StartMouseSelection(p, Shift);
}

void TCustomSyntaxMemo::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  HintMouseMoved(X, Y);
  if (FMouseSelecting) {
    const TRect r = TextRect();
    TPoint p;
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
      p = ClientToCaret(X, Y);
    else if (X < r.Left)
      p = ClientToCaret(r.Left, Y);
    else
      return;  // outside the text the auto-scroll timer follows the pointer
    SetCaretPosChecked(p);
    return;
  }
  if (FDraggedMargin) {
    // At least 1, because the width divides below.
    const Integer cw = std::max(DefaultCharSize().cx, 1), left = FTextAreaOffsets.Left;
    // An absolute position is in pixels, otherwise it is in columns. With cw 8, FScrollPosX 10 and
    // X - left 43, the results are 80 + 43 = 123 pixels and 10 + round(5.375) = 15 columns.
    Integer pos = FTextMargins->GetAbsolutePos()
                      ? cw * FScrollPosX + X - left
                      : FScrollPosX + static_cast<Integer>(std::lround(static_cast<double>(X - left) / cw));
    DoDragTextMargin(FDraggedMargin, std::max(pos, 0));
    return;
  }
  // The cursor belongs to the running drag.
  if (FDraggingText) return;
  const bool onRuler = FHorzRuler->GetVisible() && Y < FHorzRuler->GetHeight();
  if (X < FTextAreaOffsets.Left && !onRuler && FGutter->GetVisible() && X < FGutter->GetWidth())
    SetMouseCursor(GutterCursor(ClientToCaret(X, Y).Y, TPoint{X, Y}));
  else
    SetMouseCursor(GetCursorAt(X, Y, Shift));
}

TvqTextMargin* TCustomSyntaxMemo::TextMarginAt(Integer X, Boolean VisibleOnly) {
  const Integer cw = DefaultCharSize().cx, left = FTextAreaOffsets.Left;
  // From the last margin to the first, so of margins lying close together the later one is found.
  for (Integer i = FTextMargins->Count() - 1; i >= 0; --i) {
    TvqTextMargin* m = FTextMargins->Items(i);
    if (VisibleOnly && !m->GetVisible()) continue;
    // The reverse of the conversion in MouseMove: column 15 with FScrollPosX 10 and cw 8 lies at
    // left + 40.
    const Integer px = FTextMargins->GetAbsolutePos() ? m->GetPosition() + left - cw * FScrollPosX
                                                      : (m->GetPosition() - FScrollPosX) * cw + left;
    // Two pixels on either side still hit the margin.
    if (std::abs(px - X) < 3) return m;
  }
  return nullptr;
}

void TCustomSyntaxMemo::DoDragTextMargin(TvqTextMargin* Margin, Integer Pos) {
  // The handler is called while the margin still has its old position.
  if (OnDragTextMargin) OnDragTextMargin(this, Margin, Pos);
  Margin->SetPosition(Pos);
}

void TCustomSyntaxMemo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  HideHint();
  // Cleared for whichever button was released; with FMouseSelecting off the timer has nothing to
  // follow either.
  FMouseSelecting = false;
  FDraggedMargin = nullptr;
  if (FAutoScrollTimer) FAutoScrollTimer->SetEnabled(false);
  // A popup menu assigned to the memo goes before the built-in one.
  if (Button == mbRight && FDefaultPopup && !GetPopupMenu()) {
    const TPoint s = ClientToScreen(TPoint{X, Y});
    BuildDefaultPopup()->Popup(s.X, s.Y);
  }
}

TPopupMenu* TCustomSyntaxMemo::BuildDefaultPopup() {
  // Rebuilt for each use, so that captions and enabled states fit the present mapping and
  // selection. The memo keeps the menu, and callers must not delete it.
  delete FDefaultPopupMenu;
  FDefaultPopupMenu = new TPopupMenu(this);
  TSyntKeyMapping* map = FKeyMapping ? FKeyMapping : DefaultKeyMapping();
  // A 0 stands for a separator; a code without an item in the mapping is left out.
  for (Integer code : {304, 305, 0, 302, 301, 303, 307, 0, 306}) {
    if (code == 0) {
      auto* sep = new TMenuItem(FDefaultPopupMenu);
      sep->SetCaption(u"-");
      FDefaultPopupMenu->Items()->Add(sep);
      continue;
    }
    TvqCommandItem* c = map->CommandItemByCode(code);
    if (!c) continue;
    auto* item = new TMenuItem(FDefaultPopupMenu);
    item->SetCaption(c->GetCaption());
    // The tag carries the command code to DefaultPopupClick.
    item->SetTag(code);
    item->SetEnabled(IsCommandEnabled(code, nullptr));
    item->SetOnClick(Bind(this, &TCustomSyntaxMemo::DefaultPopupClick));
    FDefaultPopupMenu->Items()->Add(item);
  }
  return FDefaultPopupMenu;
}

void TCustomSyntaxMemo::DefaultPopupClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) ExecCommand(item->GetTag(), nullptr);
}

TCursor TCustomSyntaxMemo::GetCursorAt(Integer X, Integer Y, TShiftState Shift) {
  TCursor c = FMemoCursor;
  TvqTextMargin* m = TextMarginAt(X, true);
  // The same conditions as in MouseDown, so the split cursor shows where a press would take the
  // margin. Margins go before the mark of folded lines, and that before the selection.
  if (m && m->GetAllowDrag() && FTextMargins->GetAllowDrag() &&
      (Shift.Contains(ssCtrl) || !FTextMargins->GetDragWithCtrl())) {
    c = crHSplit;
  } else if (IsOnCollapseMark(X, Y)) {
    c = crHandPoint;
  } else if (HasSelection() && FOptions.Contains(soDragText) && !GetReadOnly() &&
             IsInSelection(CaretPosToStrPos(ClientToCaret(X, Y)))) {
    c = crDefault;
  }
  // Each hook may replace the cursor, so the last one to do so decides.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqKeyHook*>(o)) h->GetCursor(X, Y, Shift, c);
  return c;
}

void TCustomSyntaxMemo::SetMouseCursor(TCursor C) {
  if (C != Cursor()) SetCursor(C);
}

void TCustomSyntaxMemo::AutoScrollTick(TObject*) {
  // Neither a selection nor a text drag is going on, so the timer switches itself off.
  if (!FMouseSelecting && !FDraggingText) {
    if (FAutoScrollTimer) FAutoScrollTimer->SetEnabled(false);
    return;
  }
  // Read from the system, because a pointer at rest outside the text sends no moves.
  const TPoint pt = ScreenToClient(GetCursorPos());
  const TRect r = TextRect();
  const Boolean inside = pt.X >= r.Left && pt.X < r.Right && pt.Y >= r.Top && pt.Y < r.Bottom;
  if (FDraggingText) {
    // A text drag scrolls only from a band around the text: with r.Left 40 it does so at X 10 to
    // 39, but neither inside the text nor farther out. The within tests let the corners of the
    // band count too.
    const Integer band = 30;
    const Boolean nearH = (pt.X < r.Left && pt.X >= r.Left - band) || (pt.X >= r.Right && pt.X < r.Right + band);
    const Boolean nearV = (pt.Y < r.Top && pt.Y >= r.Top - band) || (pt.Y >= r.Bottom && pt.Y < r.Bottom + band);
    const Boolean withinH = pt.X >= r.Left - band && pt.X < r.Right + band;
    const Boolean withinV = pt.Y >= r.Top - band && pt.Y < r.Bottom + band;
    if (!((nearH && withinV) || (nearV && withinH))) return;
  } else if (inside) {
    // While the pointer is inside, MouseMove places the caret itself.
    return;
  }
  // The caret setter brings the clamped position into view: one step per tick.
  SetCaretPosChecked(ClientToCaret(pt.X, pt.Y));
}

// ---- Input method ----------------------------------------------------------------------

void TCustomSyntaxMemo::PlaceCompositionWindow(HIMC Context) {
  COMPOSITIONFORM f;
  f.dwStyle = CFS_RECT;
  f.ptCurrentPos = CaretToClient(FCaretPos);
  Integer right = ClientWidth() - FTextAreaOffsets.Right;
  // With wrapping at the right margin the composition must not run past that margin, even if the
  // window is wider.
  if (FWordWrap && FOptions.Contains(soBreakOnRightMargin))
    right = std::min(right, DefaultCharSize().cx * GetRightMargin() + FTextAreaOffsets.Left);
  f.rcArea = TRect{FTextAreaOffsets.Left, FTextAreaOffsets.Top, right + 1, ClientHeight() - FTextAreaOffsets.Bottom};
  ImmSetCompositionWindow(Context, &f);
}

void TCustomSyntaxMemo::UpdateImeWindow() {
  if (!HandleAllocated()) return;
  if (HIMC c = ImmGetContext(Handle())) {
    PlaceCompositionWindow(c);
    // A context that was obtained has to be released again, here as in HandleInputMessage.
    ImmReleaseContext(Handle(), c);
  }
}

Boolean TCustomSyntaxMemo::HandleInputMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_IME_STARTCOMPOSITION: {
      FImeComposing = true;
      if (HIMC c = ImmGetContext(Handle())) {
        PlaceCompositionWindow(c);
        // The composition shows in the font of the text in front of the caret.
        TCanvas* cv = Canvas();
        ResetCanvasStyle(cv, CaretStrPos() - 1);
        // At the start of the text there is no character in front of the caret, so offset 0 gives
        // the style.
        ApplyStyleAt(cv, std::max(CaretStrPos() - 1, 0));
        LOGFONTW lf{};
        // GetObjectW gives 0 on failure; the composition then keeps its font.
        if (GetObjectW(cv->Font()->GetHandle(), sizeof lf, &lf) > 0) ImmSetCompositionFontW(c, &lf);
        ImmReleaseContext(Handle(), c);
      }
      return false;
    }
    case WM_IME_COMPOSITION:
      if (static_cast<DWORD>(Message.LParam) & GCS_RESULTSTR) {
        if (HIMC c = ImmGetContext(Handle())) {
          // The first call, without a buffer, only asks for the size in bytes: 6 bytes make a
          // string of 3 characters. Zero or a negative error code inserts nothing.
          const LONG bytes = ImmGetCompositionStringW(c, GCS_RESULTSTR, nullptr, 0);
          if (bytes > 0) {
            String s(static_cast<size_t>(bytes) / sizeof(Char), u'\0');
            ImmGetCompositionStringW(c, GCS_RESULTSTR, s.data(), static_cast<DWORD>(bytes));
            ExecCommand(342, const_cast<Char*>(s.c_str()));
            // The insertion moved the caret, so the window for further composition follows it.
            PlaceCompositionWindow(c);
          }
          ImmReleaseContext(Handle(), c);
        }
      }
      return false;
    case WM_IME_ENDCOMPOSITION: FImeComposing = false; return false;
    // The result string was inserted above: it is not typed a second time.
    case WM_IME_CHAR: Message.Result = 0; return true;
    default: return false;
  }
}

// ---- Drag and drop between controls --------------------------------------------------

void TCustomSyntaxMemo::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept) {
  TCustomSyntaxMemo* src = SourceMemo(Source);
  Accept = src && src->HasSelection();
  // The OnDragOver handler, when there is one, has the last word.
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
  if (!Accept) return;
  // A selection in the target would be in the way of the caret; in the source it is the text being
  // dragged and must stay.
  if (src != this) ResetSelection();
  const Boolean was = FDraggingText;
  FDraggingText = true;  // the caret follows the pointer without touching the selection
  SetCaretPos(ClientToCaret(X, Y));
  // Put back, since this memo may be only the target and not the source.
  FDraggingText = was;
  if (!Focused() && CanFocus()) SetFocus();
}

void TCustomSyntaxMemo::DragDrop(TObject* Source, Integer X, Integer Y) {
  TCustomControl::DragDrop(Source, X, Y);
  TCustomSyntaxMemo* src = SourceMemo(Source);
  if (!src || !src->HasSelection()) return;
  const TPoint p = ClientToCaret(X, Y);
  const Boolean copy = CtrlHeld();
  if (src == this) {
    // A drop onto the dragged text itself changes nothing and merely ends the selection.
    if (IsInBlock(p))
      ResetSelection();
    else
      MoveSelectionTo(p, copy);
    return;
  }
  // Between memos the text goes straight across; the clipboard is left alone.
  const Boolean column = src->SelectionMode() == msColumn;
  TPlainTextSyntExport e(nullptr);
  e.SetSyntMemo(src);
  e.ExportSelection();
  const String t = e.GetExportData();
  if (t.empty()) return;
  SetCaretPos(p);
  if (!CanInsertAt(CaretStrPos())) return;
  // Comparing lengths later shows whether the insertion took effect.
  const Integer before = GetLines()->TextLength();
  BeginUpdate();
  try {
    ResetSelection();
    // A column selection goes in row by row at p, not as running text.
    if (column) {
      TStringList rows;
      rows.SetTextStr(t);
      InsertColumnBlock(&rows, p);
    } else {
      // The offset is noted before the insertion moves the caret, so that the new text can be
      // selected.
      const Integer at = CaretStrPos();
      InsertText(t);
      if (GetLines()->TextLength() != before) SetSelection(at, static_cast<Integer>(t.size()), false);
    }
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  // The source loses its text only for a move whose insertion took effect; a refused one must not
  // lose it.
  if (!copy && GetLines()->TextLength() != before) src->DeleteSelection();
}

void TCustomSyntaxMemo::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  TCustomControl::DoEndDrag(Target, X, Y);
  // Runs for a cancelled drag as well; left set, the flag would keep MouseMove and the timer in
  // drag mode.
  FDraggingText = false;
}

// ---- OLE drag and drop ----------------------------------------------------------------

void TCustomSyntaxMemo::RegisterDropTarget() {
  // One registration at a time, and none in the designer.
  if (FDropTarget || ComponentState().Contains(csDesigning)) return;
  auto* a = new TMemoDropAdapter(this);
  if (RegisterDragDrop(Handle(), a) == S_OK) {
    a->Window = Handle();
    FDropTarget = a;
  } else {
    // The registration failed and took no reference, so this release is the last and deletes the
    // adapter.
    a->_Release();
  }
}

void TCustomSyntaxMemo::ReleaseDropTarget() {
  auto* a = static_cast<TMemoDropAdapter*>(FDropTarget);
  FDropTarget = nullptr;
  if (FOleData) {
    FOleData->_Release();
    FOleData = nullptr;
  }
  if (!a) return;
  // Cleared before revoking, so that an adapter others still hold cannot reach the memo.
  a->Memo = nullptr;
  if (a->Window && IsWindow(a->Window)) RevokeDragDrop(a->Window);
  // Gives up the memo's own reference, last because a->Window is read above.
  a->_Release();
}

HRESULT TCustomSyntaxMemo::OleDragEnter(IDataObject* DataObject, DWORD, TPoint, DWORD* Effect) {
  FORMATETC f;
  if (DataObject && (HasFormat(DataObject, CF_TEXT, f) || HasFormat(DataObject, CF_UNICODETEXT, f))) {
    // The reference to an earlier object goes before the new one is kept. The new one is held
    // until OleDragLeave, which OleDrop calls too.
    if (FOleData) FOleData->_Release();
    FOleData = DataObject;
    FOleData->_AddRef();
    if (Effect) *Effect = DROPEFFECT_COPY;
    if (!Focused() && CanFocus()) SetFocus();
    return S_OK;
  }
  if (Effect) *Effect = DROPEFFECT_NONE;
  return E_INVALIDARG;
}

HRESULT TCustomSyntaxMemo::OleDragOver(DWORD KeyState, TPoint Pt, DWORD* Effect) {
  const Boolean was = FDraggingText;
  FDraggingText = true;  // the selection being dragged stays as it is
  // OLE gives screen coordinates, while ClientToCaret wants client ones.
  SetCaretPos(ClientToCaret(ScreenToClient(Pt).X, ScreenToClient(Pt).Y));
  FDraggingText = was;
  // Without an accepted data object, or where nothing may be inserted, the pointer shows that a
  // drop is refused.
  if (Effect) *Effect = FOleData && CanInsertAt(CaretStrPos()) ? CopyOrMove(KeyState) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TCustomSyntaxMemo::OleDragLeave() {
  if (FOleData) {
    FOleData->_Release();
    FOleData = nullptr;
  }
  return S_OK;
}

HRESULT TCustomSyntaxMemo::OleDrop(IDataObject* DataObject, DWORD KeyState, TPoint Pt, DWORD* Effect) {
  // OLE sends no DragLeave after a drop, so the reference kept since OleDragEnter is let go here.
  OleDragLeave();
  const TPoint cp = ScreenToClient(Pt);
  const TPoint p = ClientToCaret(cp.X, cp.Y);
  DWORD effect = DROPEFFECT_NONE;
  if (FDraggingText) {
    // The memo's own selection lands in the memo.
    if (IsInBlock(p)) {
      ResetSelection();
    } else {
      // The text is compared before and after, so that a move which was refused reports
      // DROPEFFECT_NONE.
      const String before = GetText();
      MoveSelectionTo(p, (KeyState & MK_CONTROL_STATE) != 0);
      if (GetText() != before) effect = CopyOrMove(KeyState);
    }
    // DraggingText cleared tells the source that the move is done here.
    FDraggingText = false;
    if (Effect) *Effect = effect;
    return S_OK;
  }
  // StartOleDrag writes 2 for a column selection and 3 otherwise; data without this format is
  // inserted as plain text.
  Byte blockType = 3;
  FORMATETC f;
  if (HasFormat(DataObject, static_cast<WORD>(BlockTypeFormat), f)) {
    STGMEDIUM m;
    if (DataObject->GetData(&f, &m) == S_OK) {
      blockType = FirstByteOf(m.hGlobal);
      // The medium belongs to the receiver after GetData, and it is released only once the byte
      // has been read.
      ReleaseStgMedium(&m);
    }
  }
  SetCaretPos(p);
  // Only an insertion that really happened tells the source that its text moved.
  if (CanInsertAt(CaretStrPos())) {
    String t;
    GetDataObjectText(DataObject, GetCharset(), t);
    if (!t.empty()) {
      const Integer before = GetLines()->TextLength();
      ResetSelection();
      if (blockType == 2) {
        TStringList rows;
        rows.SetTextStr(t);
        InsertColumnBlock(&rows, FCaretPos);
      } else {
        InsertText(t);
      }
      if (GetLines()->TextLength() != before) effect = CopyOrMove(KeyState);
    }
  }
  if (Effect) *Effect = effect;
  return S_OK;
}

Boolean TCustomSyntaxMemo::StartOleDrag() {
  if (!FOptions.Contains(soDragText) || !FDropTarget || !HasSelection()) return false;
  // Starts with this method's reference, given back after DoDragDrop.
  auto* data = new TvqDataObject;
  String t;
  const Boolean column = FSelectionMode == msColumn;
  {
    TPlainTextSyntExport e(nullptr);
    e.SetSyntMemo(this);
    e.ExportSelection();
    t = e.GetExportData();
  }
  AnsiString a;
  WideToAnsiCharset(t, GetCharset(), 0, a);
  // The terminating zero is part of the data: "abc" takes 4 bytes here and (3 + 1) * 2 = 8 in the
  // Unicode format.
  data->AddData(CF_TEXT, a.c_str(), static_cast<Integer>(a.size()) + 1);
  data->AddData(CF_UNICODETEXT, t.c_str(), static_cast<Integer>((t.size() + 1) * sizeof(Char)));
  const Byte bt = column ? 2 : 3;
  data->AddData(static_cast<WORD>(BlockTypeFormat), &bt, 1);
  if (FOptions.Contains(soCopyAsRTF)) {
    TRTFSyntExport r(nullptr);
    r.SetSyntMemo(this);
    r.ExportSelection();
    const std::string bytes = RtfBytes(r.GetExportData());
    data->AddData(static_cast<WORD>(RTFClipboardFormat), bytes.c_str(), static_cast<Integer>(bytes.size()) + 1);
  }
  // Has to be set before DoDragDrop, because OleDrop of this same memo may be called inside it.
  FDraggingText = true;
  DWORD effect = DROPEFFECT_NONE;
  auto* src = static_cast<TMemoDropAdapter*>(FDropTarget);
  // DoDragDrop returns only when the drag is over; the extra reference keeps the adapter alive
  // even if the memo gives up its own meanwhile.
  src->_AddRef();
  const HRESULT r = DoDragDrop(data, src, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
  src->_Release();
  data->_Release();
  // A drop in this memo has already moved the text and cleared FDraggingText, so deleting here
  // would remove it twice. A copy leaves the selection alone.
  if (r == DRAGDROP_S_DROP && FDraggingText && effect == DROPEFFECT_MOVE) DeleteSelection();
  FDraggingText = false;
  // The drag loop took the release of the button, so MouseUp cannot be counted on to clear this.
  FMouseSelecting = false;
  return r == DRAGDROP_S_DROP;
}
