// Edits and memos: one text engine (layout into visual lines, selection as anchor
// and caret, single-level undo that swaps with the current text, as the platform's
// edit does) serving a single-line and a multi-line control.
#include <algorithm>

#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

using namespace stdctrls_detail;

// Keeps the text as one string, FEditText, with positions as character offsets into it, and draws
// and edits it without a native edit control. Keys, clipboard, messages and the memo's string list
// reach ReplaceSelection for partial edits; whole new texts go through SetTextInternal. Both, like
// Undo, then rebuild FLines, the offset ranges of the visual lines, refresh caret and view, and
// report the change. LineOfChar, TextX and CharFromPos translate between offsets, lines and pixels
// for painting, mouse and scrolling. They read FLines, so Relayout must run first whenever text,
// font or width has changed.
ZEL_IMPLEMENT_CLASS(TCustomEdit, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TEdit, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomMemo, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TMemo, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TMemoStrings, u"StdCtrls")

namespace {
// Pixels kept free left and right of the text; UpdateScrollBars adds both sides to the horizontal
// range as well.
constexpr Integer kMargin = 2;
}  // namespace

// ---- TCustomEdit -------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight, csCaptureMouse};
  FTabStop = true;
  FAutoSize = true;
  FColor = clWindow;
  FParentColor = false;
  FPaintCanvas = new TCanvas();
  // FLines holds at least one entry from here on, since LineOfChar's result is used as an index
  // without a check for an empty list.
  FLines.push_back({0, 0});
  SetBounds(0, 0, 121, 21);
  AdjustSize();
}
TCustomEdit::~TCustomEdit() { delete FPaintCanvas; }

// An edit's text is its Text; the caption beside it is not streamed.
void TCustomEdit::RegisterMembers() {
  Published<TCustomEdit>().Property(u"Caption", &TControl::Caption, &TControl::SetCaption, TypeInfoOf(u"TCaption"),
                                    Stored(false));
}

void TEdit::RegisterMembers() {
  Published<TEdit> P;
  PublishEdit(P);
  // Events are listed in the section too, after its properties.
  P.Order({u"Anchors", u"AutoSelect", u"AutoSize", u"BiDiMode", u"BorderStyle", u"CharCase", u"Color",
           u"Constraints", u"Ctl3D", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font",
           u"HideSelection", u"ImeMode", u"ImeName", u"MaxLength", u"OEMConvert", u"ParentBiDiMode",
           u"ParentColor", u"ParentCtl3D", u"ParentFont", u"ParentShowHint", u"PasswordChar", u"PopupMenu",
           u"ReadOnly", u"ShowHint", u"TabOrder", u"TabStop", u"Text", u"Visible", u"OnChange", u"OnClick",
           u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag",
           u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove",
           u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Windows sends double-click messages just to window classes with this style, and MouseDown
  // needs them for selecting a word.
  Params.WindowClass.style |= CS_DBLCLKS;
}

String TCustomEdit::GetText() { return FEditText; }
// Setting the text it already has returns early, so caret, selection, undo state and the modified
// flag survive.
void TCustomEdit::SetText(const String& Value) {
  if (Value == FEditText) return;
  SetTextInternal(Value);
}

// Replaces the whole text and starts afresh: caret at 0, nothing to undo, not modified, view at
// the top left. MaxLength and read-only are not consulted here; they bind ReplaceSelection.
void TCustomEdit::SetTextInternal(const String& Value) {
  String V = Value;
  if (FCharCase == ecUpperCase) V = AnsiUpperCase(V);
  if (FCharCase == ecLowerCase) V = AnsiLowerCase(V);
  // Compared after the case conversion: an upper-case edit holding ABC that is given abc resets
  // its caret and undo state but reports no change.
  Boolean Same = V == FEditText;
  FEditText = V;
  FAnchor = FCaret = 0;
  FCanUndo = false;
  FModified = false;
  FScrollX = 0;
  FTopLine = 0;
  Relayout();
  UpdateScrollBars();  // the bars follow the new text's lines and width
  UpdateCaret();
  Invalidate();
  if (!Same) Change();
}

void TCustomEdit::Change() {
  // Values read from a stream must not fire the user's event while the form is still being built.
  if (FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) return;
  if (OnChange) OnChange(this);
}

Boolean TCustomEdit::Focused() { return TWinControl::Focused(); }

// ---- properties
void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is an extended window style set in CreateParams, so a live window has to be created
  // again to show it.
  if (FHandle) RecreateWnd();
  AdjustSize();
}
void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  if (Value != ecNormal) {
    // SetTextInternal puts anchor and caret at 0, so both are kept here and put back after the
    // conversion. Going back to ecNormal leaves the text in the case it has.
    Integer A = FAnchor, C = FCaret;
    SetTextInternal(FEditText);
    FAnchor = A;
    FCaret = C;
  }
}
void TCustomEdit::SetHideSelection(Boolean Value) {
  FHideSelection = Value;
  Invalidate();
}
// 0 means no limit, and negative values become 0. Text already longer than the new limit is not
// cut; the limit applies to later insertions.
void TCustomEdit::SetMaxLength(Integer Value) { FMaxLength = std::max<Integer>(0, Value); }
void TCustomEdit::SetPasswordChar(Char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  // Widths are measured on the mask characters, so a new mask can change where lines wrap.
  Relayout();
  Invalidate();
}
void TCustomEdit::SetReadOnly(Boolean Value) {
  FReadOnly = Value;
  Invalidate();
}

// The caret may lie before the anchor after selecting backwards, so start and length come from the
// smaller offset and the distance. Anchor 7 and caret 3 give start 3 and length 4.
Integer TCustomEdit::GetSelStart() const { return std::min(FAnchor, FCaret); }
Integer TCustomEdit::GetSelLength() const { return std::abs(FCaret - FAnchor); }
String TCustomEdit::GetSelText() const {
  return FEditText.substr(static_cast<std::size_t>(GetSelStart()), static_cast<std::size_t>(GetSelLength()));
}
// Collapses the selection to a caret, so code that sets both start and length must set the start
// first.
void TCustomEdit::SetSelStart(Integer Value) {
  Value = std::clamp<Integer>(Value, 0, static_cast<Integer>(FEditText.size()));
  FAnchor = FCaret = Value;
  ScrollCaretIntoView();
  Invalidate();
}
// Keeps the start as anchor and moves the caret to the far end, cut to the text: start 3 and
// length 100 in a ten-character text put the caret at 10.
void TCustomEdit::SetSelLength(Integer Value) {
  Integer S = GetSelStart();
  FAnchor = S;
  FCaret = std::clamp<Integer>(S + Value, 0, static_cast<Integer>(FEditText.size()));
  ScrollCaretIntoView();
  Invalidate();
}
// Passing false marks this as a change by the program, which read-only does not block.
void TCustomEdit::SetSelText(const String& Value) { ReplaceSelection(Value, false); }

// BufSize counts the terminating null: with a size of 5 and seven characters selected, four are
// copied and 4 is returned.
Integer TCustomEdit::GetSelTextBuf(Char* Buffer, Integer BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  String S = GetSelText();
  Integer N = std::min<Integer>(static_cast<Integer>(S.size()), BufSize - 1);
  std::copy_n(S.begin(), N, Buffer);
  Buffer[N] = 0;
  return N;
}
void TCustomEdit::SetSelTextBuf(const Char* Buffer) { ReplaceSelection(Buffer ? String(Buffer) : String(), false); }

// ---- operations
void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() {
  if (GetSelLength() > 0) ReplaceSelection(String(), false);
}
void TCustomEdit::CopyToClipboard() {
  // A password is never copied out.
  if (FPasswordChar || GetSelLength() == 0) return;
  SetClipboardText(GetSelText());
}
void TCustomEdit::CutToClipboard() {
  // Returning before the replacement matters for a masked edit: CopyToClipboard would copy nothing
  // and the selected text would then be deleted.
  if (FReadOnly || FPasswordChar) return;
  CopyToClipboard();
  ReplaceSelection(String(), true);
}
void TCustomEdit::PasteFromClipboard() {
  String S = ClipboardText();
  // Read-only is checked in ReplaceSelection, which is told that the change comes from the user.
  if (!S.empty()) ReplaceSelection(S, true);
}
void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = static_cast<Integer>(FEditText.size());
  ScrollCaretIntoView();
  Invalidate();
}
// Swaps the current state with the saved one and leaves FCanUndo set, so a second call redoes.
// After typing c behind ab, the first call gives ab and the next gives abc again.
void TCustomEdit::Undo() {
  if (!FCanUndo) return;
  std::swap(FEditText, FUndoText);
  std::swap(FAnchor, FUndoAnchor);
  std::swap(FCaret, FUndoCaret);
  FAnchor = std::clamp<Integer>(FAnchor, 0, static_cast<Integer>(FEditText.size()));
  FCaret = std::clamp<Integer>(FCaret, 0, static_cast<Integer>(FEditText.size()));
  FModified = true;
  Relayout();
  ScrollCaretIntoView();
  Invalidate();
  Change();
}

// There is one saved state, and each call overwrites it. As a typed character is a replacement of
// its own, Undo takes back the last character, not a whole run of typing.
void TCustomEdit::SaveUndo() {
  FUndoText = FEditText;
  FUndoAnchor = FAnchor;
  FUndoCaret = FCaret;
  FCanUndo = true;
}

// The common path for typing, pasting, deleting and program edits. Value is filtered first (line
// breaks, case, OEM page, length limit) and spliced in afterwards, so a rejected edit leaves text,
// undo state and modified flag alone. FromUser makes read-only and the OEM conversion apply.
void TCustomEdit::ReplaceSelection(String Value, Boolean FromUser, Boolean AllowUndo) {
  if (FromUser && FReadOnly) return;
  if (!IsMultiLine()) {
    // A single-line edit takes text up to the first line break.
    auto P = Value.find_first_of(u"\r\n");
    if (P != String::npos) Value.resize(P);
  }
  if (FCharCase == ecUpperCase) Value = AnsiUpperCase(Value);
  if (FCharCase == ecLowerCase) Value = AnsiLowerCase(Value);
  // OEMConvert: what the user enters keeps only what the OEM code page can hold.
  if (FOEMConvert && FromUser) Value = AnsiToString(StringToAnsi(Value, CP_OEMCP), CP_OEMCP);
  Integer S = GetSelStart(), L = GetSelLength();
  if (FMaxLength > 0) {
    // The selected characters are about to go, so they count as free room. With a limit of 10,
    // nine characters of text and three of them selected, Room is 10 - (9 - 3) = 4, and a paste of
    // six is cut to four.
    Integer Room = FMaxLength - (static_cast<Integer>(FEditText.size()) - L);
    if (Room < static_cast<Integer>(Value.size())) {
      // A full edit with no selection ignores the input. With a selection the edit goes on even if
      // Room is negative: limit 5, eight characters and two selected give -1, so nothing is
      // inserted but the selection is removed.
      if (Room <= 0 && L == 0) return;
      Value.resize(static_cast<std::size_t>(std::max<Integer>(0, Room)));
    }
  }
  // Nothing to insert and nothing to delete: returning here keeps the saved undo state and fires
  // no change event.
  if (Value.empty() && L == 0) return;
  // Must come before the splice, while text, anchor and caret are still the old ones.
  if (AllowUndo) SaveUndo();
  FEditText.replace(static_cast<std::size_t>(S), static_cast<std::size_t>(L), Value);
  FAnchor = FCaret = S + static_cast<Integer>(Value.size());
  FModified = true;
  // Scrolling looks the caret up in FLines, so the layout has to be rebuilt first. Change comes
  // last, so that an event handler sees text, layout and caret in agreement.
  Relayout();
  ScrollCaretIntoView();
  Invalidate();
  Change();
}

// ---- layout
Integer TCustomEdit::LineHeight() { return std::max<Integer>(1, MeasureCanvas(FFont)->TextHeight(u"Wg")); }

// The area in client coordinates where text is laid out, clipped and hit-tested. A rectangle set
// with EM_SETRECT replaces the margins but is cut to the client area.
TRect TCustomEdit::TextArea() {
  TRect R = ClientRect();
  if (FHasFormatRect) {
    TRect C = R;
    IntersectRect(&R, &FFormatRect, &C);
    return R;
  }
  // Negative amounts shrink the rectangle: both kinds lose kMargin at the sides, and a single-line
  // edit also loses one pixel at top and bottom.
  InflateRect(&R, -kMargin, IsMultiLine() ? 0 : -1);
  if (FBorderStyle != bsSingle) R.Top = std::max<Integer>(R.Top, 0);
  R.Left += FLeftMargin;
  R.Right -= FRightMargin;
  // Large margins in a narrow control would cross over. With a client width of 10 and a left
  // margin of 12, Left is 14 and Right is 8, so Right becomes 14 and the width 0 instead of
  // negative.
  if (R.Right < R.Left) R.Right = R.Left;
  return R;
}

// Read from the live window's style bits, so text counts as left-aligned as long as there is no
// window.
TAlignment TCustomEdit::TextAlignment() {
  if (!FHandle) return taLeftJustify;
  auto Style = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_STYLE));
  if (Style & ES_RIGHT) return taRightJustify;
  if (Style & ES_CENTER) return taCenter;
  return taLeftJustify;
}

// The text as the user sees it, with one mask character for each real one, so offsets stay valid
// under a password mask. Measuring and painting both take their text from here, which keeps caret
// and glyphs in step.
String TCustomEdit::Shown(Integer Start, Integer End) const {
  if (End <= Start) return String();
  if (FPasswordChar) return String(static_cast<std::size_t>(End - Start), FPasswordChar);
  return FEditText.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start));
}

// Rebuilds FLines in ascending order, with ranges that leave out the break characters: ab CR LF cd
// gives {0, 2} and {4, 6}. An empty text gives {0, 0}, so the list does not end up empty.
void TCustomEdit::Relayout() {
  FLines.clear();
  const Integer N = static_cast<Integer>(FEditText.size());
  if (!IsMultiLine()) {
    FLines.push_back({0, N});
    return;
  }
  TCanvas* C = MeasureCanvas(FFont);
  Integer Width = TextArea().Width();
  // Remembered so that PaintWindow can tell when the wrapping was done for another width.
  FLayoutWidth = Width;
  Integer I = 0;
  while (true) {
    Integer E = I;
    while (E < N && !IsBreak(FEditText[static_cast<std::size_t>(E)])) ++E;
    // Logical line [I, E): wrapped into visual lines at blanks when asked.
    Integer S = I;
    // With no width at all, wrapping would put single characters on lines of their own, so such
    // text stays unwrapped.
    if (WrapsWords() && Width > 0) {
      while (S < E && C->TextWidth(Shown(S, E)) > Width) {
        // Takes at least one character even if it is wider than the area; otherwise S would not
        // advance and the loop would not end.
        Integer Fit = S + 1;
        while (Fit < E && C->TextWidth(Shown(S, Fit + 1)) <= Width) ++Fit;
        // Looks back from the last character that fits for a non-word character and breaks behind
        // it. If hello wo fits of hello world, Fit is 8 and the blank at offset 5 gives Brk 6, so
        // the lines are {0, 6} and {6, 11}. A word longer than the line finds no such place and is
        // split at Fit.
        Integer Brk = Fit;
        for (Integer K = Fit; K > S; --K)
          if (!IsWordChar(FEditText[static_cast<std::size_t>(K - 1)])) {
            Brk = K;
            break;
          }
        FLines.push_back({S, Brk});
        S = Brk;
      }
    }
    FLines.push_back({S, E});
    // Tested after the push, so a text that ends in a break gets a last empty line where the caret
    // can stand: ab CR LF gives {0, 2} and {4, 4}.
    if (E >= N) break;
    // Skip one break: CR LF, CR or LF.
    if (FEditText[static_cast<std::size_t>(E)] == u'\r' && E + 1 < N && FEditText[static_cast<std::size_t>(E + 1)] == u'\n')
      E += 2;
    else
      E += 1;
    I = E;
  }
}

Integer TCustomEdit::LineOfChar(Integer Index) const {
  auto It = std::upper_bound(FLines.begin(), FLines.end(), Index,
                             [](Integer V, const TVisLine& L) { return V < L.Start; });
  if (It == FLines.begin()) return 0;
  Integer L = static_cast<Integer>(It - FLines.begin()) - 1;
  // A position where a wrapped line ends belongs to the next visual line.
  return L;
}

// Counts whole lines and reports at least one, so that paging and scrolling still move in a very
// low control. LineHeight is at least 1, so the division is defined.
Integer TCustomEdit::VisibleLines() { return std::max<Integer>(1, TextArea().Height() / LineHeight()); }

// Client x of the left edge of the character at Index, with alignment and horizontal scrolling
// applied. An index inside the line break is measured as the end of the line.
Integer TCustomEdit::TextX(Integer Line, Integer Index) {
  const TVisLine& L = FLines[static_cast<std::size_t>(Line)];
  TCanvas* C = MeasureCanvas(FFont);
  Integer X = C->TextWidth(Shown(L.Start, std::min(Index, L.End)));
  TRect A = TextArea();
  Integer Offset = 0;
  if (TAlignment Al = TextAlignment(); Al != taLeftJustify) {
    Integer W = C->TextWidth(Shown(L.Start, L.End));
    // For a 60-pixel line in a 100-pixel area the offset is 40 when right-aligned and 20 when
    // centred.
    Offset = Al == taRightJustify ? A.Width() - W : (A.Width() - W) / 2;
  }
  return A.Left + Offset + X - FScrollX;
}

// Gives the top left corner of the character cell. Lines above FTopLine get a y above the text
// area, so the point need not be visible.
TPoint TCustomEdit::PosFromChar(Integer Index) {
  Index = std::clamp<Integer>(Index, 0, static_cast<Integer>(FEditText.size()));
  Integer L = LineOfChar(Index);
  TRect A = TextArea();
  return {TextX(L, Index), A.Top + (L - FTopLine) * LineHeight()};
}

Integer TCustomEdit::CharFromPos(TPoint P) {
  TRect A = TextArea();
  Integer L = FTopLine + (P.Y - A.Top) / LineHeight();
  // Integer division rounds towards zero, so a point 5 pixels above the area would still count as
  // the top line (-5 / 16 is 0). Choosing the line above lets a drag past the upper edge scroll
  // upwards.
  if (P.Y < A.Top) L = FTopLine - 1;
  L = std::clamp<Integer>(L, 0, static_cast<Integer>(FLines.size()) - 1);
  const TVisLine& V = FLines[static_cast<std::size_t>(L)];
  // Tries the gaps between characters, line end included, and takes the one nearest to the point;
  // on a tie the earlier one stays. TextX measures from the line start for each gap, so the cost
  // grows quickly with the length of the line.
  Integer Best = V.Start, BestD = std::abs(TextX(L, V.Start) - P.X);
  for (Integer I = V.Start + 1; I <= V.End; ++I) {
    Integer D = std::abs(TextX(L, I) - P.X);
    if (D < BestD) {
      Best = I;
      BestD = D;
    }
  }
  return Best;
}

// Moves the view just as far as the caret needs, then brings scroll bars and caret up to date.
// FLines must match the text by now.
void TCustomEdit::ScrollCaretIntoView() {
  if (!FHandle) return;
  TRect A = TextArea();
  Integer L = LineOfChar(FCaret);
  if (IsMultiLine()) {
    Integer Vis = VisibleLines();
    if (L < FTopLine) FTopLine = L;
    if (L >= FTopLine + Vis) FTopLine = L - Vis + 1;
  }
  if (!WrapsWords()) {
    Integer X = TextX(L, FCaret) + FScrollX - A.Left;  // unscrolled
    // Scrolls in jumps of about a third of the width, so that typing at an edge does not scroll at
    // each character. In a 90-pixel area, a caret at 50 with FScrollX 100 gives 50 - 30 = 20.
    if (X - FScrollX < 0) FScrollX = std::max<Integer>(0, X - A.Width() / 3);
    // The same on the right: a caret at 200 in a 90-pixel area gives 200 - 90 + 30 = 140 and then
    // stands 60 pixels from the left edge.
    if (X - FScrollX > A.Width() - 1) FScrollX = X - A.Width() + A.Width() / 3;
    if (FScrollX < 0) FScrollX = 0;
  } else {
    FScrollX = 0;
  }
  UpdateScrollBars();
  UpdateCaret();
}

void TCustomEdit::UpdateCaret() {
  // The system caret is shared by the windows of a thread, so without the focus this call would
  // move a caret that belongs to another control.
  if (!FHandle || GetFocus() != FHandle) return;
  TPoint P = PosFromChar(FCaret);
  SetCaretPos(P.X, P.Y);
}

// With Extend the anchor stays where it is and the selection grows or shrinks towards the caret;
// without it the selection is dropped.
void TCustomEdit::MoveCaret(Integer NewPos, Boolean Extend) {
  NewPos = std::clamp<Integer>(NewPos, 0, static_cast<Integer>(FEditText.size()));
  FCaret = NewPos;
  if (!Extend) FAnchor = NewPos;
  ScrollCaretIntoView();
  Invalidate();
}

// Passes the non-word characters to the left, then the word before them: from offset 5 in foo, bar
// it goes back to 3 and then to 0.
Integer TCustomEdit::WordStart(Integer Pos) const {
  while (Pos > 0 && !IsWordChar(FEditText[static_cast<std::size_t>(Pos - 1)])) --Pos;
  while (Pos > 0 && IsWordChar(FEditText[static_cast<std::size_t>(Pos - 1)])) --Pos;
  return Pos;
}
// Passes the rest of the word and the blanks behind it, so from offset 0 in foo bar it stops at 4,
// the start of the next word.
Integer TCustomEdit::WordEnd(Integer Pos) const {
  const Integer N = static_cast<Integer>(FEditText.size());
  while (Pos < N && IsWordChar(FEditText[static_cast<std::size_t>(Pos)])) ++Pos;
  while (Pos < N && FEditText[static_cast<std::size_t>(Pos)] == u' ') ++Pos;
  return Pos;
}

// A one-line edit with a border is as high as a line of its font, a quarter line of
// room and the sunken border (21 for the default font); without a border (an
// in-place editor) its owner decides the height.
void TCustomEdit::AdjustSize() {
  if (!FAutoSize || IsMultiLine() || FBorderStyle != bsSingle || FComponentState.Contains(csLoading) ||
      FComponentState.Contains(csReading))
    return;
  const Integer Line = LineHeight();
  // A font line of 16 pixels gives 16 + 4 + 4 = 24.
  Integer H = Line + Line / 4 + 4;
  if (H != FHeight) SetBounds(FLeft, FTop, FWidth, H);
}

void TCustomEdit::Loaded() {
  TWinControl::Loaded();
  // Earlier calls returned at once while the loading flags were set, so the height is settled
  // here, after the inherited call.
  AdjustSize();
}

// ---- painting
void TCustomEdit::PaintBackground(TCanvas* C) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  C->FillRect(ClientRect());
}

Boolean TCustomEdit::SelectionShown() { return GetSelLength() > 0 && (!FHideSelection || Focused()); }

void TCustomEdit::PaintWindow(HDC DC) {
  TPaintScope Scope(FPaintCanvas, DC, FFont);
  TCanvas* C = FPaintCanvas;
  PaintBackground(C);
  // A changed width makes the wrapping stale, and the loop below would then draw the ranges of the
  // old layout.
  if (FLayoutWidth != TextArea().Width() && IsMultiLine()) Relayout();
  TRect A = TextArea();
  Integer LH = LineHeight();
  Boolean ShowSel = SelectionShown();
  Integer S0 = GetSelStart(), S1 = S0 + GetSelLength();
  // Paired with RestoreDC below, so the clipping to the text area does not outlast this paint.
  int Saved = SaveDC(DC);
  IntersectClipRect(DC, A.Left, A.Top, A.Right, A.Bottom);
  TColor TextColor = FEnabled ? FFont->GetColor() : clGrayText;
  for (Integer L = FTopLine; L < static_cast<Integer>(FLines.size()); ++L) {
    Integer Y = A.Top + (L - FTopLine) * LH;
    if (Y >= A.Bottom) break;
    const TVisLine& V = FLines[static_cast<std::size_t>(L)];
    // Three runs: before, inside and after the selection.
    Integer Cuts[4] = {V.Start, std::clamp(S0, V.Start, V.End), std::clamp(S1, V.Start, V.End), V.End};
    for (int K = 0; K < 3; ++K) {
      // Clamping the selection to the line leaves empty runs where they do not meet. Line {10, 20}
      // with selection 15 to 30 gives cuts 10, 15, 20, 20: five plain characters, five selected
      // ones and an empty third run that is skipped.
      if (Cuts[K + 1] <= Cuts[K]) continue;
      Boolean Sel = ShowSel && K == 1;
      // The colour first: a colour set on a clear brush makes it solid again.
      C->Brush()->SetColor(clHighlight);
      C->Brush()->SetStyle(Sel ? bsSolid : bsClear);
      C->Font()->SetColor(Sel ? clHighlightText : TextColor);
      C->TextOut(TextX(L, Cuts[K]), Y, Shown(Cuts[K], Cuts[K + 1]));
    }
  }
  RestoreDC(DC, Saved);
}

// ---- input
void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Key is passed by reference, so the switch below acts on whatever the inherited call leaves in
  // it.
  TWinControl::KeyDown(Key, Shift);
  Boolean Ext = Shift.Contains(ssShift), Ctrl = Shift.Contains(ssCtrl);
  Integer L = LineOfChar(FCaret);
  // V refers into FLines and is no longer valid once a call has run Relayout, so read it before
  // changing text.
  const TVisLine& V = FLines[static_cast<std::size_t>(L)];
  switch (Key) {
    case VK_LEFT:
      // A plain arrow key with a selection moves to that edge of it instead of one character on.
      // Otherwise CR LF counts as one step, so the caret does not stop between the two.
      if (!Ext && GetSelLength() > 0 && !Ctrl)
        MoveCaret(GetSelStart(), false);
      else
        MoveCaret(Ctrl ? WordStart(FCaret) : FCaret - (FCaret > 1 && FEditText[static_cast<std::size_t>(FCaret - 1)] == u'\n' && FEditText[static_cast<std::size_t>(FCaret - 2)] == u'\r' ? 2 : 1), Ext);
      break;
    case VK_RIGHT:
      if (!Ext && GetSelLength() > 0 && !Ctrl)
        MoveCaret(GetSelStart() + GetSelLength(), false);
      else
        MoveCaret(Ctrl ? WordEnd(FCaret) : FCaret + (FCaret + 1 < static_cast<Integer>(FEditText.size()) && FEditText[static_cast<std::size_t>(FCaret)] == u'\r' && FEditText[static_cast<std::size_t>(FCaret + 1)] == u'\n' ? 2 : 1), Ext);
      break;
    case VK_HOME: MoveCaret(Ctrl ? 0 : V.Start, Ext); break;
    case VK_END: MoveCaret(Ctrl ? static_cast<Integer>(FEditText.size()) : V.End, Ext); break;
    case VK_DELETE:
      if (FReadOnly) break;
      if (Ext) {
        CutToClipboard();
      } else {
        // With nothing selected, the character, CR LF pair or, with Ctrl, word after the caret is
        // selected first, so that ReplaceSelection can delete it. At the end of the text that
        // range is empty and nothing happens.
        if (GetSelLength() == 0) {
          Integer N = (FCaret + 1 < static_cast<Integer>(FEditText.size()) && FEditText[static_cast<std::size_t>(FCaret)] == u'\r' && FEditText[static_cast<std::size_t>(FCaret + 1)] == u'\n') ? 2 : 1;
          if (Ctrl) N = WordEnd(FCaret) - FCaret;
          FAnchor = FCaret;
          FCaret = std::min<Integer>(FCaret + N, static_cast<Integer>(FEditText.size()));
        }
        ReplaceSelection(String(), true);
      }
      break;
    case VK_INSERT:
      if (Ctrl) CopyToClipboard();
      else if (Ext) PasteFromClipboard();
      else return;
      break;
    default: return;
  }
  // Marks the key as used. Cases that break get here, including Delete in a read-only edit; those
  // that return leave Key untouched for others.
  Key = 0;
}

// Ctrl with a letter arrives as a character code equal to the letter's place in the alphabet. True
// means the code was taken and must not be inserted as text.
Boolean TCustomEdit::EditControlKey(Char Key) {
  switch (Key) {
    case 1: SelectAll(); return true;            // Ctrl+A
    case 3: CopyToClipboard(); return true;      // Ctrl+C
    case 22: PasteFromClipboard(); return true;  // Ctrl+V
    case 24: CutToClipboard(); return true;      // Ctrl+X
    case 26: Undo(); return true;                // Ctrl+Z
    default: return false;
  }
}

void TCustomEdit::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (EditControlKey(Key)) {
    Key = 0;
    return;
  }
  switch (Key) {
    case 0: return;
    case 8:                                  // Backspace
      if (FReadOnly) break;
      // Like Delete, Backspace without a selection first selects what it removes, by moving the
      // anchor back one character or over a whole CR LF pair.
      if (GetSelLength() == 0) {
        if (FCaret == 0) break;
        Integer N = (FCaret > 1 && FEditText[static_cast<std::size_t>(FCaret - 1)] == u'\n' && FEditText[static_cast<std::size_t>(FCaret - 2)] == u'\r') ? 2 : 1;
        FAnchor = FCaret - N;
      }
      ReplaceSelection(String(), true);
      break;
    default:
      // The remaining control characters, such as Escape, are neither inserted nor marked as used.
      if (Key < 32) return;
      ReplaceSelection(String(1, Key), true);
      break;
  }
  Key = 0;
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    // Focus comes before the caret is placed: SetFocus can run DoEnter, and the position clicked
    // must be set after that.
    if (CanFocus() && !Focused()) SetFocus();
    Integer P = MouseCharAt({X, Y});
    if (Shift.Contains(ssDouble)) {
      // A double click selects the word under the mouse.
      const auto [S, E] = WordAround(FEditText, P);
      FAnchor = S;
      // Extending keeps the anchor just set at the start of the word. FSelecting is not set on
      // this path, so moving the mouse afterwards does not change the selected word.
      MoveCaret(E, true);
    } else {
      MoveCaret(P, Shift.Contains(ssShift));
      FSelecting = true;
    }
    MouseSelected();
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}
void TCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // FSelecting shows that the press began in this control; a button already held when the mouse
  // comes in from elsewhere does not select.
  if (FSelecting && Shift.Contains(ssLeft)) {
    MoveCaret(MouseCharAt({X, Y}), true);
    MouseSelected();
  }
  TWinControl::MouseMove(Shift, X, Y);
}
void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) FSelecting = false;
  TWinControl::MouseUp(Button, Shift, X, Y);
}

// The high bit of GetKeyState means the button is down, so focus gained by a click does not select
// the text.
void TCustomEdit::DoEnter() {
  // Tabbing into an edit selects its text; a click places the caret afterwards.
  if (FAutoSelect && !IsMultiLine() && !(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
  TWinControl::DoEnter();
}

// ---- messages
void TCustomEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave arrow keys and characters to the control instead of
      // using them to move between controls.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      if (IsMultiLine()) {
        // The cast relies on IsMultiLine being true just for TCustomMemo and its descendants;
        // another multi-line class would break it.
        auto* M = static_cast<TCustomMemo*>(this);
        if (M->GetWantTabs()) Message.Result |= DLGC_WANTTAB;
        // Without this the dialog manager would keep Enter for the default button.
        if (M->GetWantReturns()) Message.Result |= DLGC_WANTALLKEYS;
      }
      return;
    case WM_SETCURSOR:
      if (FCursor == crDefault && LOWORD(Message.LParam) == HTCLIENT && !FComponentState.Contains(csDesigning)) {
        ::SetCursor(CursorHandle(crIBeam));
        Message.Result = 1;
        return;
      }
      break;
    case WM_SIZE:
      // A new size (a scroll bar coming or going, too) keeps the top line: the
      // view does not jump back to the caret.
      TWinControl::WndProc(Message);
      Relayout();
      // A wider control may need fewer visual lines, so the old top line can lie beyond the new
      // end.
      FTopLine = std::clamp<Integer>(FTopLine, 0, std::max<Integer>(0, static_cast<Integer>(FLines.size()) - 1));
      UpdateScrollBars();  // the lines that fit changed with the size
      UpdateCaret();
      return;
    case CM_FONTCHANGED:
      TWinControl::WndProc(Message);
      // Character widths decide the wrapping, and AdjustSize then fits the height of a single-line
      // edit to the new font.
      Relayout();
      AdjustSize();
      return;
    default: break;
  }
  TWinControl::WndProc(Message);
}

// Answers the standard edit messages from the control's own fields, so code that talks to the
// window by message gets what a native edit would give. Messages that break out of the switch or
// are unknown go on to the inherited handler.
void TCustomEdit::DefaultHandler(TMessage& Message) {
  const Integer N = static_cast<Integer>(FEditText.size());
  switch (Message.Msg) {
    case WM_GETTEXT: {
      auto* Buf = reinterpret_cast<Char*>(Message.LParam);
      std::size_t Cap = Message.WParam;
      // The capacity includes the terminating null, so at most Cap - 1 characters are copied; a
      // capacity of 0 copies nothing and reports 0.
      std::size_t K = Cap ? std::min<std::size_t>(FEditText.size(), Cap - 1) : 0;
      if (Buf && Cap) {
        std::copy_n(FEditText.data(), K, Buf);
        Buf[K] = 0;
      }
      Message.Result = static_cast<LRESULT>(K);
      return;
    }
    case WM_GETTEXTLENGTH: Message.Result = N; return;
    case WM_SETTEXT: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      SetTextInternal(T ? String(T) : String());
      Message.Result = 1;
      return;
    }
    case WM_CUT: CutToClipboard(); return;
    case WM_COPY: CopyToClipboard(); return;
    case WM_PASTE: if (!FReadOnly) PasteFromClipboard(); return;
    // ClearSelection edits as the program, which passes the read-only check in ReplaceSelection,
    // so the check has to be made here.
    case WM_CLEAR: if (!FReadOnly) ClearSelection(); return;
    case WM_UNDO:
    case EM_UNDO:
      Message.Result = FCanUndo ? 1 : 0;
      Undo();
      return;
    case EM_CANUNDO: Message.Result = FCanUndo ? 1 : 0; return;
    case EM_EMPTYUNDOBUFFER: FCanUndo = false; return;
    case EM_GETSEL: {
      DWORD S = static_cast<DWORD>(GetSelStart()), E = static_cast<DWORD>(GetSelStart() + GetSelLength());
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = S;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = E;
      // The packed result has 16 bits for each offset; the two pointers receive the full values.
      Message.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(S), static_cast<WORD>(E)));
      return;
    }
    case EM_SETSEL: {
      Integer S = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      Integer E = static_cast<Integer>(Message.LParam);
      if (S == -1) {
        FAnchor = FCaret;  // -1 removes the selection
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything. S may be
        // greater than E, and the caret then stands before the anchor.
        if (E < 0 || E > N) E = N;
        S = std::clamp<Integer>(S, 0, N);
        FAnchor = S;
        FCaret = E;
      }
      ScrollCaretIntoView();
      Invalidate();
      return;
    }
    case EM_REPLACESEL: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      // WParam says whether the replacement can be undone. Passing false for the user flag lets
      // the message work on a read-only edit.
      ReplaceSelection(T ? String(T) : String(), false, Message.WParam != 0);
      return;
    }
    case EM_GETMODIFY: Message.Result = FModified ? 1 : 0; return;
    case EM_SETMODIFY: FModified = Message.WParam != 0; return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<Integer>(Message.WParam)); return;
    // No limit is reported as a very large number, since a plain 0 would read as no room at all.
    case EM_GETLIMITTEXT: Message.Result = FMaxLength ? FMaxLength : 0x7FFFFFFE; return;
    case EM_SETREADONLY: SetReadOnly(Message.WParam != 0); Message.Result = 1; return;
    case EM_SETPASSWORDCHAR: SetPasswordChar(static_cast<Char>(Message.WParam)); return;
    case EM_GETPASSWORDCHAR: Message.Result = FPasswordChar; return;
    // Counts visual lines, so a wrapped paragraph counts several times, unlike the count
    // TMemoStrings gives.
    case EM_GETLINECOUNT: Message.Result = static_cast<LRESULT>(FLines.size()); return;
    case EM_GETFIRSTVISIBLELINE: Message.Result = FTopLine; return;
    case EM_LINEFROMCHAR: {
      Integer I = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      Message.Result = LineOfChar(I < 0 ? FCaret : I);
      return;
    }
    case EM_LINEINDEX: {
      Integer L = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      if (L < 0) L = LineOfChar(FCaret);
      // A negative line number stands for the caret's line; one past the last line is answered
      // with -1.
      Message.Result = L < static_cast<Integer>(FLines.size()) ? FLines[static_cast<std::size_t>(L)].Start : -1;
      return;
    }
    case EM_LINELENGTH: {
      Integer I = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      // WParam is a character offset, not a line number: in ab CR LF cde, offset 5 lies in line
      // {4, 7}, and the answer is 3.
      Integer L = LineOfChar(I < 0 ? FCaret : std::min(I, N));
      const TVisLine& V = FLines[static_cast<std::size_t>(L)];
      Message.Result = V.End - V.Start;
      return;
    }
    case EM_SCROLLCARET: ScrollCaretIntoView(); Invalidate(); return;
    case EM_GETRECT:
      if (Message.LParam) *reinterpret_cast<TRect*>(Message.LParam) = TextArea();
      return;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle goes back to the client area less the margins.
      FHasFormatRect = Message.LParam != 0;
      if (FHasFormatRect) FFormatRect = *reinterpret_cast<const TRect*>(Message.LParam);
      Relayout();
      ScrollCaretIntoView();
      if (Message.Msg == EM_SETRECT) Invalidate();
      return;
    case EM_SETMARGINS: {
      // EC_USEFONTINFO is a marker value and not a width, so it becomes 0 instead of a huge
      // margin. The margins come on top of kMargin.
      auto Margin = [](WORD V) { return V == EC_USEFONTINFO ? Integer(0) : Integer(V); };
      if (Message.WParam & EC_LEFTMARGIN) FLeftMargin = Margin(LOWORD(Message.LParam));
      if (Message.WParam & EC_RIGHTMARGIN) FRightMargin = Margin(HIWORD(Message.LParam));
      Relayout();
      ScrollCaretIntoView();
      Invalidate();
      return;
    }
    case EM_GETMARGINS:
      Message.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(FLeftMargin), static_cast<WORD>(FRightMargin)));
      return;
    case EM_POSFROMCHAR: {
      TPoint P = PosFromChar(static_cast<Integer>(Message.WParam));
      Message.Result = MAKELONG(static_cast<WORD>(P.X), static_cast<WORD>(P.Y));
      return;
    }
    case EM_CHARFROMPOS: {
      Integer C = CharFromPos({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      Message.Result = MAKELONG(static_cast<WORD>(C), static_cast<WORD>(LineOfChar(C)));
      return;
    }
    case WM_SETFOCUS:
      if (FHandle) {
        // The caret is created whenever focus arrives and destroyed when it leaves, because a
        // thread has one to share. It is placed before it is shown, so it does not flash at an old
        // position.
        CreateCaret(FHandle, nullptr, 1, LineHeight());
        UpdateCaret();
        ShowCaret(FHandle);
      }
      Invalidate();
      break;
    case WM_KILLFOCUS:
      // Losing the focus in the middle of a drag ends it, since the button may be released over
      // another window.
      FSelecting = false;
      if (FHandle) DestroyCaret();
      Invalidate();
      break;
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

// ---- TMemoStrings -------------------------------------------------------------------------
void TCustomMemo::LogicalLines(std::vector<std::pair<Integer, Integer>>& Out) const {
  // Splits at the same breaks as Relayout but ignores wrapping, so both must agree on what a break
  // is. It yields at least one range, {0, 0} for an empty text, which the callers rely on.
  Out.clear();
  const Integer N = static_cast<Integer>(FEditText.size());
  Integer I = 0;
  while (true) {
    Integer E = I;
    while (E < N && !IsBreak(FEditText[static_cast<std::size_t>(E)])) ++E;
    Out.push_back({I, E});
    if (E >= N) break;
    E += (FEditText[static_cast<std::size_t>(E)] == u'\r' && E + 1 < N && FEditText[static_cast<std::size_t>(E + 1)] == u'\n') ? 2 : 1;
    I = E;
  }
}

// The lines of the text; a last empty line (after a final break, or of an empty
// text) is not a line.
Integer TMemoStrings::GetCount() {
  std::vector<std::pair<Integer, Integer>> L;
  FMemo->LogicalLines(L);
  Integer C = static_cast<Integer>(L.size());
  // So a CR LF counts as one line although there are two ranges, an empty text counts as none, and
  // an empty line in the middle still counts.
  if (L.back().first == L.back().second) --C;
  return C;
}
String TMemoStrings::Get(Integer Index) {
  std::vector<std::pair<Integer, Integer>> L;
  FMemo->LogicalLines(L);
  if (Index < 0 || Index >= static_cast<Integer>(L.size())) Error(u"List index out of bounds (%d)", Index);
  auto [S, E] = L[static_cast<std::size_t>(Index)];
  return FMemo->FEditText.substr(static_cast<std::size_t>(S), static_cast<std::size_t>(E - S));
}
void TMemoStrings::Put(Integer Index, const String& S) {
  std::vector<std::pair<Integer, Integer>> L;
  FMemo->LogicalLines(L);
  if (Index < 0 || Index >= GetCount()) Error(u"List index out of bounds (%d)", Index);
  auto [A, E] = L[static_cast<std::size_t>(Index)];
  // Selects the line without its break and replaces it as a program edit. It works on a read-only
  // memo, while case, MaxLength and undo apply as for other edits, and the user's selection is
  // lost.
  FMemo->FAnchor = A;
  FMemo->FCaret = E;
  FMemo->ReplaceSelection(S, false);
}
void TMemoStrings::Insert(Integer Index, const String& S) {
  std::vector<std::pair<Integer, Integer>> L;
  FMemo->LogicalLines(L);
  Integer C = GetCount();
  if (Index < 0 || Index > C) Error(u"List index out of bounds (%d)", Index);
  String T;
  Integer At;
  // There is a range at Index even when it equals the count, if the text ends in a break or is
  // empty: b inserted at 1 into a CR LF gives a CR LF b CR LF. Without a final break the new line
  // has to bring its own break in front: a becomes a CR LF b.
  if (Index < static_cast<Integer>(L.size())) {
    At = L[static_cast<std::size_t>(Index)].first;
    T = S + u"\r\n";
  } else {
    At = static_cast<Integer>(FMemo->FEditText.size());
    T = u"\r\n" + S;
  }
  FMemo->FAnchor = FMemo->FCaret = At;
  FMemo->ReplaceSelection(T, false);
}
void TMemoStrings::Delete(Integer Index) {
  std::vector<std::pair<Integer, Integer>> L;
  FMemo->LogicalLines(L);
  if (Index < 0 || Index >= GetCount()) Error(u"List index out of bounds (%d)", Index);
  Integer A = L[static_cast<std::size_t>(Index)].first;
  Integer E = Index + 1 < static_cast<Integer>(L.size()) ? L[static_cast<std::size_t>(Index + 1)].first
                                                          : static_cast<Integer>(FMemo->FEditText.size());
  FMemo->FAnchor = A;
  FMemo->FCaret = E;
  FMemo->ReplaceSelection(String(), false);
}
void TMemoStrings::Clear() { FMemo->SetText(String()); }
String TMemoStrings::GetTextStr() { return FMemo->FEditText; }
void TMemoStrings::SetTextStr(const String& Value) { FMemo->SetText(Value); }
void TMemoStrings::SetUpdateState(bool Updating) {
  if (!Updating) FMemo->Invalidate();
}

// ---- TCustomMemo ------------------------------------------------------------------------
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  FControlStyle.Exclude(csFixedHeight);
  FAutoSize = false;
  FAutoSelect = false;
  // FLines_ is the string list shown to the outside and owned by the memo, not to be confused with
  // FLines, the visual layout. It stores no text and works on FEditText.
  FLines_ = new TMemoStrings(this);
  SetBounds(0, 0, 185, 89);
}
TCustomMemo::~TCustomMemo() { delete FLines_; }

// A memo's text is streamed as its Lines, not as a caption beside them.
void TCustomMemo::RegisterMembers() {
  Published<TCustomMemo>().Property(u"Caption", &TControl::Caption, &TControl::SetCaption, TypeInfoOf(u"TCaption"),
                                    Stored(false));
}
void TMemo::RegisterMembers() {
  Published<TMemo> P;
  P.Property(u"Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment, Default(taLeftJustify))
      .Property(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, Default(true))
      .Property(u"Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines)
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert, Default(false))
      .Property(u"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, Default(false))
      .Property(u"ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, Default(ssNone))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns, Default(true))
      .Property(u"WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs, Default(false))
      .Property(u"WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange);
  PublishWinCommon(P);
  P.Order({u"Align", u"Alignment", u"Anchors", u"BiDiMode", u"BorderStyle", u"Color", u"Constraints", u"Ctl3D",
           u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font", u"HideSelection", u"ImeMode", u"ImeName",
           u"Lines", u"MaxLength", u"OEMConvert", u"ParentBiDiMode", u"ParentColor", u"ParentCtl3D",
           u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ReadOnly", u"ScrollBars", u"ShowHint", u"TabOrder",
           u"TabStop", u"Visible", u"WantReturns", u"WantTabs", u"WordWrap", u"OnChange", u"OnClick",
           u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag",
           u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove",
           u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // The bars are window styles fixed at creation, which is why SetScrollBars recreates the window.
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Alignment moves lines sideways but does not change where they break, so a repaint is enough.
  Invalidate();
}
void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  if (FHandle) RecreateWnd();
  // A vertical bar takes width from the client area, so the wrapping may differ.
  Relayout();
}
void TCustomMemo::SetWordWrap(Boolean Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // Reset here because ScrollCaretIntoView returns at once when there is no window.
  FScrollX = 0;
  Relayout();
  ScrollCaretIntoView();
  Invalidate();
}
void TCustomMemo::Change() { TCustomEdit::Change(); }

TPoint TCustomMemo::GetCaretPos() {
  std::vector<std::pair<Integer, Integer>> L;
  LogicalLines(L);
  Integer Line = 0;
  for (Integer I = 0; I < static_cast<Integer>(L.size()); ++I)
    if (L[static_cast<std::size_t>(I)].first <= FCaret) Line = I;
  return {FCaret - L[static_cast<std::size_t>(Line)].first, Line};
}
// Both values are cut to what exists: a row past the end means the last line, and a column past
// the end of its line stops before the break.
void TCustomMemo::SetCaretPos(TPoint Value) {
  std::vector<std::pair<Integer, Integer>> L;
  LogicalLines(L);
  Integer Line = std::clamp<Integer>(Value.Y, 0, static_cast<Integer>(L.size()) - 1);
  auto [S, E] = L[static_cast<std::size_t>(Line)];
  MoveCaret(std::clamp<Integer>(S + Value.X, S, E), false);
}

void TCustomMemo::ScrollTo(Integer Top) {
  // Keeps the last page full: with 20 lines and 6 visible the top line goes no further than 14.
  Integer Max = std::max<Integer>(0, static_cast<Integer>(FLines.size()) - VisibleLines());
  Top = std::clamp<Integer>(Top, 0, Max);
  if (Top == FTopLine) return;
  FTopLine = Top;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomMemo::UpdateScrollBars() {
  if (!FHandle) return;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    // The bar the memo asks for stays, disabled and without a thumb while the
    // text fits.
    SCROLLINFO SI;
    SI.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    SI.nMin = 0;
    // Windows lets the thumb go up to nMax - nPage + 1. For 20 lines and 6 visible that is 19 - 6
    // + 1 = 14, the same bound as in ScrollTo.
    SI.nMax = static_cast<int>(FLines.size()) - 1;
    SI.nPage = static_cast<UINT>(VisibleLines());
    SI.nPos = FTopLine;
    SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
  }
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    // The range needs the widest line, so the whole layout is measured on each call, caret moves
    // included; this is costly for long texts.
    Integer W = 0;
    TCanvas* C = MeasureCanvas(FFont);
    for (const TVisLine& V : FLines) W = std::max(W, C->TextWidth(Shown(V.Start, V.End)));
    SCROLLINFO SI;
    SI.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    SI.nMin = 0;
    SI.nMax = W + kMargin * 2;
    SI.nPage = static_cast<UINT>(std::max<Integer>(1, ClientWidth()));
    SI.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &SI, TRUE);
  }
}

void TCustomMemo::WndProc(TMessage& Message) {
  // LParam is 0 for the window's own bars; a scroll bar control passes its handle there, and its
  // messages go on to the inherited handler.
  if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && Message.LParam == 0) {
    Boolean V = Message.Msg == WM_VSCROLL;
    SCROLLINFO SI;
    SI.fMask = SIF_ALL;
    GetScrollInfo(FHandle, V ? SB_VERT : SB_HORZ, &SI);
    // The vertical bar counts visual lines and the horizontal one pixels, with the line height as
    // the small step.
    Integer Line = V ? 1 : LineHeight(), Page = V ? VisibleLines() : ClientWidth();
    Integer Pos = ScrollRequestPos(Message.WParam, V ? FTopLine : FScrollX, Line, Page, SI.nTrackPos, SI.nMax);
    if (V) {
      ScrollTo(Pos);
    } else {
      FScrollX = std::clamp<Integer>(Pos, 0, std::max<Integer>(0, SI.nMax - static_cast<Integer>(SI.nPage) + 1));
      UpdateScrollBars();
      UpdateCaret();
      Invalidate();
    }
    Message.Result = 0;
    return;
  }
  TCustomEdit::WndProc(Message);
}

Boolean TCustomMemo::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Three lines a notch, and turning forward scrolls up. Multiplying first keeps part of a notch:
  // a delta of 40 gives 40 * 3 / 120 = 1 line.
  ScrollTo(FTopLine - WheelDelta * 3 / static_cast<Integer>(WHEEL_DELTA));
  return true;
}

void TCustomMemo::KeyDown(Word& Key, TShiftState Shift) {
  Boolean Ext = Shift.Contains(ssShift);
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT) {
    // Goes straight to TWinControl, since TCustomEdit does not handle these keys. A Key of 0
    // afterwards means it has been used up.
    TWinControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    // Up and down keep the caret's x position on the new line.
    Integer L = LineOfChar(FCaret);
    // A page is one line less than fits, so one line of the old view stays visible.
    Integer Step = (Key == VK_UP || Key == VK_DOWN) ? 1 : std::max<Integer>(1, VisibleLines() - 1);
    Integer NL = (Key == VK_UP || Key == VK_PRIOR) ? L - Step : L + Step;
    NL = std::clamp<Integer>(NL, 0, static_cast<Integer>(FLines.size()) - 1);
    TPoint P = PosFromChar(FCaret);
    TRect A = TextArea();
    Integer Y = A.Top + (NL - FTopLine) * LineHeight();
    // Scrolls by as many lines as the caret moves, so the caret keeps its row on the screen unless
    // ScrollTo stops at an end of the text.
    if (Key == VK_PRIOR || Key == VK_NEXT) ScrollTo(FTopLine + (NL - L));
    // ScrollTo may have changed FTopLine, so the y of the target line is worked out again.
    Y = A.Top + (NL - FTopLine) * LineHeight();
    MoveCaret(CharFromPos({P.X, Y}), Ext);
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TCustomMemo::KeyPress(Char& Key) {
  if (Key == u'\r' || Key == u'\n') {
    TWinControl::KeyPress(Key);
    // A line feed, which Ctrl+Enter sends, breaks the line even when WantReturns is off. Both keys
    // store CR LF. The test of Key respects an inherited call that has cleared it.
    if (Key && (FWantReturns || Key == u'\n')) ReplaceSelection(u"\r\n", true);
    Key = 0;
    return;
  }
  if (Key == u'\t') {
    TWinControl::KeyPress(Key);
    if (Key && FWantTabs) ReplaceSelection(u"\t", true);
    // The tab is used up even when it is not inserted, so it does not reach the general character
    // handling.
    Key = 0;
    return;
  }
  TCustomEdit::KeyPress(Key);
}
