/*
 * Draws a two-column list with a movable split line and one live editor control laid over the
 * value cell of the selected row, and builds a collapsible tree of items on top of it. The tree's
 * root flattens the expanded branches into a row array, and row indexes then drive selection,
 * painting and editor placement. A change in the tree climbs to the root, which rebuilds the array
 * and gives the list its new row count. Mouse, keys and search all move the selection through
 * SetItemIndex, which scrolls, moves the editor and ends in Click.
 */
#include "designer/objinsp/vqDlList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gui/StdActns.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TDualList, u"vqDlList")
ZEL_IMPLEMENT_CLASS(TPropertyItem, u"vqDlList")
ZEL_IMPLEMENT_CLASS(TPropListRoot, u"vqDlList")
ZEL_IMPLEMENT_CLASS(TCustomPropList, u"vqDlList")

namespace {

// Auto-scroll while the button is held outside the list: one row per tick.
constexpr Cardinal kScrollInterval = 5;
// The split line takes the mouse this close (pixels, strictly less) and shows the
// split cursor this close (pixels, at most).
constexpr Integer kSplitGrab = 3;
constexpr Integer kSplitCursor = 2;
// The split line stays this far from either edge.
constexpr Integer kSplitMargin = 20;
constexpr Integer kInitialWidth = 200, kInitialHeight = 300;
constexpr Integer kFontHeight = 9;
// The folding box and the selection marker sit this far left of a row's indent.
constexpr Integer kFoldOffset = 12;
constexpr Integer kFoldBox = 9;

}  // namespace

// ---- TDualList -----------------------------------------------------------------

TDualList::TDualList(TComponent* AOwner) : TCustomControl(AOwner) {
  FShowGrid = true;
  SetBounds(FLeft, FTop, kInitialWidth, kInitialHeight);
  // Comes after SetBounds, so half of the initial 200 pixels puts the split line at 100.
  FSplitPos = FWidth / 2;
  GetFont()->SetHeight(kFontHeight);
  FEditorVisible = true;
  // Inside this constructor CreateEditor resolves to this class's own version, so TCustomPropList
  // installs its editor again in its own constructor.
  InstallEditor();
  FScrollTimer = new TTimer(this);
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(kScrollInterval);
  FScrollTimer->SetOnTimer(Bind(this, &TDualList::ScrollTimerTick));
  SetDoubleBuffered(true);
  SetTabStop(true);
  FBorderStyle = bsNone;
}

void TDualList::InstallEditor() {
  // A second call replaces the editor, so pointers to the old one end here. The new one is hidden
  // before it gets its parent, and PlaceEditor decides when it shows.
  delete Editor;
  Editor = CreateEditor();
  Editor->SetVisible(false);
  Editor->SetParent(this);
  Editor->SetDoubleBuffered(false);
  Editor->SetTabStop(false);
  Editor->SetCtl3D(false);
  Editor->SetParentCtl3D(false);
  Editor->SetBorderStyle(bsNone);
  Editor->GetFont()->SetHeight(kFontHeight);
  Editor->OnMouseDown = Bind(this, &TDualList::EditorMouseDown);
  Editor->SetBounds(Editor->Left(), Editor->Top(), 0, 0);
  PlaceEditor(FItemIndex);
}

TDualList::~TDualList() {
  // The editor was made without an owner, so the list has to delete it. The null pointer makes
  // PlaceEditor return at once if later teardown still calls it.
  delete Editor;
  Editor = nullptr;
  // The timer is owned by the list and goes with its components.
}

void TDualList::RegisterMembers() {
  Published<TDualList>()
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(false))
      .Property(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder)
      .Event(u"OnClick", &TControl::OnClick);
}

void TDualList::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) {
    Params.Style |= WS_BORDER;
    if (GetCtl3D()) {
      Params.Style &= ~static_cast<DWORD>(WS_BORDER);
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
  }
}

void TDualList::CreateHandle() {
  TCustomControl::CreateHandle();
  // Index -1 takes the hiding branch of PlaceEditor. The scroll range is set here because
  // VisibleItemCount is 0 until the window exists.
  PlaceEditor(-1);
  UpdateScrollBar();
}

TCustomEditEx* TDualList::CreateEditor() { return new TEditEx(nullptr); }

void TDualList::FocusEditor() {
  // The focus is handed on only while the list itself holds it, so a selection changed by program
  // code does not pull the focus out of another control.
  if (Editor && Editor->HandleAllocated() && FHandle && GetFocus() == FHandle && Editor->Visible())
    ::SetFocus(Editor->Handle());
}

void TDualList::UpdateEditor() {
  Editor->SetText(String());
  Editor->SetEditMask(String());
  Editor->SetMaxLength(0);
}

void TDualList::DrawItem(const TRect&, Integer, Integer, Boolean) {}

TRect TDualList::ItemRect(Integer Index) {
  // Rows above the top one get a negative position. With 16 pixel rows and FTopItem 5, index 7
  // starts at 32 and index 4 at -16.
  const Integer Top = (Index - FTopItem) * FItemHeight;
  return Rect(0, Top, ClientWidth(), Top + FItemHeight);
}

Integer TDualList::ItemAtY(Integer Y) {
  // Rounds down, not toward zero, so a point above the client area belongs to the row above: with
  // 16 pixel rows and FTopItem 5, Y = -1 gives row 4, where integer division would give 5. An
  // empty list yields -1.
  const Integer Row = static_cast<Integer>(std::floor(static_cast<double>(Y) / FItemHeight)) + FTopItem;
  return std::min(std::max(Row, 0), FItemCount - 1);
}

// Counts whole rows. A partly visible last row is left out, so selecting it scrolls it fully into
// view.
Integer TDualList::VisibleItemCount() { return FHandle ? ClientHeight() / FItemHeight : 0; }

void TDualList::DrawCellText(TRect R, const String& Text, TAlignment Alignment) {
  TCanvas* C = Canvas();
  // Centres the line but keeps at least one pixel above it: in a 15 pixel cell, text 11 pixels
  // high moves down by 2 and text 15 pixels high by 1.
  R.Top += std::max<Integer>(1, (R.Bottom - R.Top - C->TextHeight(u"W")) / 2);
  UINT Flags = DT_NOPREFIX | DT_EXPANDTABS;
  Flags |= Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT;
  // The cell was filled by its drawer: the text goes over it.
  HDC DC = C->GetHandle();
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(C->Font()->GetColor())));
  DrawText(DC, Text, &R, Flags);
}

void TDualList::UpdateScrollBar() {
  if (!FHandle) return;
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  // With a page of 1 the largest reachable position equals nMax, the last useful top row: 50 rows
  // with 20 visible give 0 to 30. When all rows fit, nMax is 0 and Windows hides the bar.
  SI.nPage = 1;
  SI.nMax = std::max<Integer>(0, FItemCount - VisibleItemCount());
  SI.nPos = FTopItem;
  SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
}

void TDualList::SetTopItem(Integer Value) {
  // Before the window exists the stored height stands in for the client height. The lower bound is
  // applied last below, so a list shorter than its window gets 0 and not a negative row.
  const Integer H = FHandle ? ClientHeight() : FHeight;
  Value = std::max(std::min(Value, FItemCount - H / FItemHeight), 0);
  if (Value == FTopItem) return;
  FTopItem = Value;
  PlaceEditor(FItemIndex);
  Invalidate();
  UpdateScrollBar();
}

void TDualList::SetItemCount(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  // An equal count still repaints, because the rows may hold other items by now.
  if (Value == FItemCount) {
    Invalidate();
    return;
  }
  const Integer Old = FItemCount;
  // The selection follows the count: with row 7 selected, a cut to 5 rows selects row 4 and a cut
  // to 0 gives -1. A list that was empty selects its first row.
  Integer NewIndex = FItemIndex;
  if (Value <= FItemIndex)
    NewIndex = Value - 1;
  else if (Old == 0 && Value > 0)
    NewIndex = 0;
  else if (Value == 0)
    NewIndex = -1;
  FItemCount = Value;
  if (FItemCount - VisibleItemCount() < FTopItem) FTopItem = std::max<Integer>(0, FItemCount - VisibleItemCount());
  if (NewIndex == FItemIndex) {
    PlaceEditor(FItemIndex);
  } else {
    SetItemIndex(NewIndex);
    // Without a window the selection does not move, but it may not point past
    // the last row.
    if (FItemIndex >= FItemCount) FItemIndex = FItemCount - 1;
  }
  UpdateScrollBar();
  Invalidate();
}

void TDualList::SetItemHeight(Integer Value) {
  // Rows are at least one pixel high: every row position is divided by it.
  if (Value < 1 || Value == FItemHeight) return;
  FItemHeight = Value;
  if (FItemCount - VisibleItemCount() < FTopItem) SetTopItem(FItemCount - VisibleItemCount());
  Invalidate();
}

void TDualList::SetSplitPos(Integer Value) {
  // Positions within 20 pixels of an edge are refused, not clamped. With a width of 200 the line
  // can stand from 20 to 180, and a drag beyond that leaves it where it was.
  if (Value == FSplitPos || Value < kSplitMargin || FWidth - Value < kSplitMargin) return;
  FSplitPos = Value;
  PlaceEditor(FItemIndex);
  Invalidate();
}

void TDualList::SetItemIndex(Integer Value) {
  // Moving up from the first row asks for -1 and stays at 0. In an empty list the second test
  // turns a request for row 0 into -1.
  if (Value < 0 && FItemCount > 0) Value = 0;
  if (Value >= FItemCount) Value = FItemCount - 1;
  if (Value == FItemIndex) return;
  if (Value != -1) {
    // Scrolls just far enough: with 20 visible rows starting at row 0, a request for row 25 makes
    // row 6 the top one and 25 the last.
    if (Value >= FTopItem + VisibleItemCount())
      SetTopItem(Value - VisibleItemCount() + 1);
    else if (Value < FTopItem)
      SetTopItem(Value);
  }
  if (!FHandle) return;
  TRect R = ItemRect(FItemIndex);
  // The extra pixel covers the selection frame, which DrawSelFrame starts one pixel above the row.
  InflateRect(&R, 0, 1);
  InvalidateRect(FHandle, &R, FALSE);
  // The index is stored before UpdateEditor and Click run, so both already see the new row as the
  // selected one.
  FItemIndex = Value;
  PlaceEditor(Value);
  UpdateEditor();
  R = ItemRect(Value);
  InvalidateRect(FHandle, &R, FALSE);
  Click();
}

void TDualList::SetShowGrid(Boolean Value) {
  FShowGrid = Value;
  Invalidate();
}

void TDualList::SetEditorVisible(Boolean Value) {
  if (Value == FEditorVisible) return;
  FEditorVisible = Value;
  PlaceEditor(FItemIndex);
  Invalidate();
}

void TDualList::SetShowSelFrame(Boolean Value) {
  if (Value == FShowSelFrame) return;
  FShowSelFrame = Value;
  PlaceEditor(FItemIndex);
  Invalidate();
}

void TDualList::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TDualList::PlaceEditor(Integer Index) {
  if (!Editor) return;
  // A row without a value cell hides the editor as well, so the editor does not cover a caption
  // that runs across the split line.
  if (Index < 0 || Index >= FItemCount || Designing() || !FEditorVisible || !FHandle || IsFullWidthRow(Index)) {
    // The keys go on reaching the list when the focused editor goes.
    const Boolean HadFocus = Editor->HandleAllocated() && GetFocus() == Editor->Handle();
    Editor->SetVisible(false);
    if (HadFocus && FHandle && IsWindowVisible(FHandle)) ::SetFocus(FHandle);
    return;
  }
  TRect R = ItemRect(Index);
  // Three pixels clear the two pixel split line and one more beside it. With the selection frame
  // on, the top edge moves down one pixel further to make room for it.
  R.Left = FSplitPos + 3;
  R.Top += FShowSelFrame ? 2 : 1;
  R.Bottom -= 1;
  R.Right -= 1;
  Editor->SetBounds(R.Left, R.Top, std::max<Integer>(0, R.Right - R.Left), std::max<Integer>(0, R.Bottom - R.Top));
  Editor->SetVisible(true);
  Editor->CloseUp(false);
  // Moves the focus into the editor if the list has it. This is how a click on the list, or
  // WM_SETFOCUS, ends up in the editor.
  FocusEditor();
}

void TDualList::Paint() {
  TCanvas* C = Canvas();
  const Integer CW = ClientWidth();
  TRect Clip = C->GetClipRect();
  Clip.Left = std::max<Integer>(Clip.Left, 0);
  Clip.Top = std::max<Integer>(Clip.Top, 0);
  Clip.Right = std::min(Clip.Right, CW);
  Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
  // The area below the last row keeps the background the window erased.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(Clip);
  const Integer RowsBottom = (FItemCount - FTopItem) * FItemHeight;
  if (RowsBottom <= Clip.Top) return;
  Clip.Bottom = std::min(Clip.Bottom, RowsBottom);
  IntersectClipRect(C->GetHandle(), Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);

  if (FShowGrid) {
    // The pattern is a checkerboard of gray and the list's colour, which makes the grid lines look
    // dotted. It is kept between paints and made again when that colour changes.
    if (!FGridPattern || FGridPatternColor != GetColor()) {
      FGridPattern = std::make_unique<TBitmap>();
      FGridPattern->SetSize(8, 8);
      for (Integer Y = 0; Y < 8; ++Y)
        for (Integer X = 0; X < 8; ++X) FGridPattern->Canvas()->SetPixel(X, Y, (X + Y) % 2 ? clGray : GetColor());
      FGridPatternColor = GetColor();
    }
    C->Brush()->SetBitmap(FGridPattern.get());
    // A grid line runs on the last pixel line of each row, which the rectangles given to DrawItem
    // leave free. With 16 pixel rows and a clip that starts at 40, the lines fall on 31, 47, 63
    // and so on.
    for (Integer Y = (Clip.Top / FItemHeight) * FItemHeight - 1; Y < Clip.Bottom; Y += FItemHeight)
      C->FillRect(Rect(0, Y, CW, Y + 1));
    C->Brush()->SetBitmap(nullptr);
  }

  for (Integer I = Clip.Top / FItemHeight + FTopItem; I < FItemCount; ++I) {
    const Integer Y = (I - FTopItem) * FItemHeight;
    if (Y >= Clip.Bottom) break;
    const Boolean Full = IsFullWidthRow(I);
    if (!Full) {
      // The split line is a gray and a white pixel side by side, so the value cell starts at
      // FSplitPos + 2.
      C->Pen()->SetStyle(psSolid);
      C->Pen()->SetWidth(1);
      C->Pen()->SetColor(clGray);
      C->MoveTo(FSplitPos, Y);
      C->LineTo(FSplitPos, Y + FItemHeight);
      C->Pen()->SetColor(clWhite);
      C->MoveTo(FSplitPos + 1, Y);
      C->LineTo(FSplitPos + 1, Y + FItemHeight);
    }
    DrawItem(Rect(0, Y, FSplitPos, Y + FItemHeight - 1), 0, I, I == FItemIndex);
    // The selected row's value is left to the editor window that lies over it. On a design surface
    // the editor stays hidden, so the cell is drawn there.
    if (!(I == FItemIndex && FEditorVisible && !Designing()))
      DrawItem(Rect(FSplitPos + 2, Y, CW, Y + FItemHeight - 1), 1, I, false);
  }
  // The frame comes last, since the cells would paint over it.
  if (FShowSelFrame) DrawSelFrame();
}

void TDualList::DrawSelFrame() {
  if (FItemIndex < 0 || FItemIndex >= FItemCount) return;
  TCanvas* C = Canvas();
  TRect R = ItemRect(FItemIndex);
  R.Top -= 1;
  DrawEdge(C->GetHandle(), &R, EDGE_SUNKEN, BF_RECT);
  if (!FEditorVisible || IsFullWidthRow(FItemIndex)) return;
  // Fills the one pixel gap between frame and editor. The sunken edge takes two pixel lines,
  // beginning one above the row, while the editor starts two below the row's top; that leaves one
  // line above it and one column to its left.
  R.Left = FSplitPos + 2;
  if (Editor->GetEditStyle() != ieSimple) R.Right -= Editor->GetButtonWidth();
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Editor->GetColor());
  C->MoveTo(R.Left, R.Top + 2);
  C->LineTo(R.Right, R.Top + 2);
  C->MoveTo(R.Left, R.Top + 2);
  C->LineTo(R.Left, R.Bottom - 1);
}

void TDualList::VScroll(WPARAM WParamPos) {
  const Word Code = LOWORD(WParamPos);
  const Integer V = ClientHeight() / FItemHeight;
  Integer Pos = FTopItem;
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  switch (Code) {
    case SB_LINEUP: Pos = std::max<Integer>(0, FTopItem - 1); break;
    // The first term is negative when the list is shorter than the window; SetTopItem turns that
    // into 0.
    case SB_LINEDOWN: Pos = std::min(FItemCount - V, FTopItem + 1); break;
    case SB_PAGEUP: Pos = std::max<Integer>(0, FTopItem - V); break;
    case SB_PAGEDOWN: Pos = std::min(FItemCount - V, FTopItem + V); break;
    case SB_TOP: Pos = 0; break;
    case SB_BOTTOM: Pos = std::max<Integer>(0, FItemCount - V); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The message holds 16 bits of the position; a longer list reads the whole one.
      GetScrollInfo(FHandle, SB_VERT, &SI);
      Pos = SI.nMax <= 0x7FFF ? static_cast<Integer>(HIWORD(WParamPos)) : SI.nTrackPos;
      break;
    default: return;
  }
  SetTopItem(Pos);
}

void TDualList::Resized() {
  const Integer V = VisibleItemCount();
  // A list grown so far that every row fits shows them from the first.
  const Integer MaxTop = std::max<Integer>(0, FItemCount - V);
  // With 50 rows and top row 30, a window that grows from 20 to 25 visible rows lowers MaxTop to
  // 25, and the list moves with it.
  if (FTopItem > MaxTop) {
    SetTopItem(MaxTop);
    UpdateScrollBar();
    return;
  }
  if (Editor && ClientWidth() - FSplitPos != Editor->Width() + 2) PlaceEditor(FItemIndex);
  UpdateScrollBar();
}

void TDualList::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL:
      if (FHandle) VScroll(Message.WParam);
      Message.Result = 0;
      return;
    case WM_SIZE:
      TCustomControl::WndProc(Message);
      Resized();
      return;
    case WM_SETFOCUS:
      TCustomControl::WndProc(Message);
      PlaceEditor(FItemIndex);
      return;
    case CM_CANCELMODE:
      if (Editor) Editor->Perform(CM_CANCELMODE, 0, Message.LParam);
      break;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && FHandle) {
        const TPoint P = ScreenToClient(GetCursorPos());
        if (std::abs(P.X - FSplitPos) <= kSplitCursor) {
          ::SetCursor(CursorHandle(crHSplit));
          // A result of 1 tells Windows that the cursor is set. The base class is not asked, as it
          // could put its own cursor back.
          Message.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

void TDualList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && !Shift.Contains(ssDouble)) FLastClickTick = GetTickCount();
  // The capture lets a drag go on outside the window, where MouseMove starts the scroll timer.
  SetMouseCapture(true);
  if (std::abs(X - FSplitPos) < kSplitGrab) {
    FSplitting = true;
    // Keeps the distance between line and press point, so the line does not jump: grabbed at 98
    // with the line at 100, the offset is 2, and a move to 110 puts the line at 112.
    FSplitDragOffset = FSplitPos - X;
  } else {
    SetItemIndex(ItemAtY(Y));
  }
  // SetItemIndex may have run a click handler that destroyed the list, hence the test.
  if (FHandle && IsLiveObject(this)) ::SetFocus(FHandle);
}

void TDualList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FSplitting) {
    SetSplitPos(X + FSplitDragOffset);
    return;
  }
  if (!MouseCapture()) return;
  // Over whole rows the row under the mouse is selected at once. Elsewhere the timer takes over,
  // so scrolling goes on while the mouse rests.
  if (Y > 0 && Y < (ClientHeight() / FItemHeight) * FItemHeight) {
    SetItemIndex(ItemAtY(Y));
    FScrollTimer->SetEnabled(false);
  } else {
    FScrollTimer->SetEnabled(true);
  }
}

void TDualList::ScrollTimerTick(TObject*) {
  if (!MouseCapture()) return;
  const TPoint P = ScreenToClient(GetCursorPos());
  // Asks for the row just beyond the visible ones, and SetItemIndex scrolls it in: with top row 5
  // and 20 visible rows, row 25 is selected and the top row becomes 6.
  if (P.Y < 0)
    SetItemIndex(FTopItem - 1);
  else if (P.Y > VisibleItemCount() * FItemHeight)
    SetItemIndex(FTopItem + VisibleItemCount());
}

void TDualList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  SetMouseCapture(false);
  FSplitting = false;
  FScrollTimer->SetEnabled(false);
}

Boolean TDualList::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (WheelDelta > 0)
    SetTopItem(FTopItem - 1);
  else if (WheelDelta < 0)
    SetTopItem(FTopItem + 1);
  return true;
}

void TDualList::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const Boolean Ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case 0: return;
    // In a list with rows, steps past either end need no test here, because SetItemIndex clamps
    // them to the first or last row.
    case VK_PRIOR: SetItemIndex(FItemIndex - VisibleItemCount()); break;
    case VK_NEXT: SetItemIndex(FItemIndex + VisibleItemCount()); break;
    case VK_END:
      if (Ctrl) SetItemIndex(FItemCount - 1);
      break;
    case VK_HOME:
      if (Ctrl) SetItemIndex(0);
      break;
    case VK_UP: SetItemIndex(FItemIndex - 1); break;
    case VK_DOWN: SetItemIndex(FItemIndex + 1); break;
    default:
      if (FItemIndex < FTopItem)
        SetTopItem(FItemIndex);
      else if (FItemIndex > FTopItem + VisibleItemCount())
        SetTopItem(FItemIndex - VisibleItemCount() + 1);
      break;
  }
}

void TDualList::EditorMouseDown(TObject*, TMouseButton Button, TShiftState Shift, Integer, Integer) {
  // A click on a value and a quick click on the editor that appeared under the
  // mouse make a double click on the editor.
  if (Button == mbLeft && !Shift.Contains(ssDouble) && GetTickCount() - FLastClickTick < GetDoubleClickTime())
    Editor->DblClick();
}

Boolean TDualList::ExecuteAction(TBasicAction* Action) {
  // Edit actions go to the editor whenever it is visible, even while the list has the focus. An
  // edit action of none of the kinds below still counts as handled.
  if (dynamic_cast<TEditAction*>(Action) && Editor && Editor->Visible()) {
    if (dynamic_cast<TEditCut*>(Action))
      Editor->CutToClipboard();
    else if (dynamic_cast<TEditCopy*>(Action))
      Editor->CopyToClipboard();
    else if (dynamic_cast<TEditPaste*>(Action))
      Editor->PasteFromClipboard();
    else if (dynamic_cast<TEditDelete*>(Action))
      Editor->ClearSelection();
    else if (dynamic_cast<TEditUndo*>(Action))
      Editor->Undo();
    else if (dynamic_cast<TEditSelectAll*>(Action))
      Editor->SelectAll();
    return true;
  }
  return TCustomControl::ExecuteAction(Action);
}

Boolean TDualList::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TEditAction*>(Action);
  if (A && Editor && Editor->Visible()) {
    // Copying needs just a selection; cutting and deleting also need an editor that is not
    // read-only.
    if (dynamic_cast<TEditCopy*>(A))
      A->SetEnabled(Editor->GetSelLength() > 0);
    else if (dynamic_cast<TEditCut*>(A) || dynamic_cast<TEditDelete*>(A))
      A->SetEnabled(Editor->GetSelLength() >= 1 && !Editor->GetReadOnly());
    else if (dynamic_cast<TEditPaste*>(A))
      A->SetEnabled(IsClipboardFormatAvailable(CF_TEXT) != FALSE);
    else if (dynamic_cast<TEditUndo*>(A))
      A->SetEnabled(Editor->CanUndo());
    else if (dynamic_cast<TEditSelectAll*>(A))
      A->SetEnabled(!Editor->GetText().empty());
    else
      return TCustomControl::UpdateAction(Action);
    return true;
  }
  return TCustomControl::UpdateAction(Action);
}

// ---- TPropertyItem ---------------------------------------------------------------

TPropertyItem::~TPropertyItem() { FreeItems(); }

// Each child frees its own children in its destructor, so the whole branch goes. Changed is not
// called here: a caller that keeps the item has to report the change.
void TPropertyItem::FreeItems() {
  if (!FItems) return;
  // Detached first: a child's destructor never reaches a half-freed list.
  std::unique_ptr<std::vector<TPropertyItem*>> Items = std::move(FItems);
  for (TPropertyItem* I : *Items) delete I;
}

void TPropertyItem::Changed() {
  if (FParent) Root()->Changed();
}

void TPropertyItem::Clear() {
  if (!FItems) return;
  FreeItems();
  Changed();
}

// Compares class and name at each level up to the root, not addresses, so an item can be matched
// with its counterpart in another tree. Items at different depths differ, because one chain of
// parents ends first.
Boolean TPropertyItem::SameAs(TPropertyItem* Item) {
  if (!Item || Item->ClassType() != ClassType() || Item->GetName() != GetName()) return false;
  if (!FParent && !Item->FParent) return true;
  return FParent && Item->FParent && FParent->SameAs(Item->FParent);
}

TPropertyItem* TPropertyItem::Items(Integer I) const {
  if (!FItems || I < 0 || I >= Count()) return nullptr;
  return (*FItems)[static_cast<std::size_t>(I)];
}

// The tree takes ownership: FreeItems or Delete destroys the item later. The index is clamped, so
// 99 in a list of 3 appends.
void TPropertyItem::Insert(Integer Index, TPropertyItem* Item) {
  if (!FItems) FItems = std::make_unique<std::vector<TPropertyItem*>>();
  Index = std::clamp<Integer>(Index, 0, Count());
  FItems->insert(FItems->begin() + Index, Item);
  Item->FParent = this;
  Changed();
}

void TPropertyItem::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  TPropertyItem* Item = (*FItems)[static_cast<std::size_t>(Index)];
  // Taken out before it is destroyed and reported afterwards, so the root's rebuild meets no dead
  // pointer.
  FItems->erase(FItems->begin() + Index);
  delete Item;
  Changed();
}

TPropertyItem* TPropertyItem::Root() {
  TPropertyItem* R = this;
  while (R->FParent) R = R->FParent;
  return R;
}

Integer TPropertyItem::Level() const {
  // Starts at -1 because the root is not a row: its children have level 0, their children level 1.
  Integer L = -1;
  for (const TPropertyItem* P = FParent; P; P = P->FParent) ++L;
  return L;
}

// Joins the names from the root down with backslashes. Siblings with equal names share one path,
// so a saved state cannot tell them apart.
String TPropertyItem::GetPath() {
  if (!FParent) return GetName();
  return FParent->GetPath() + u"\\" + GetName();
}

void TPropertyItem::SetExpanded(Boolean Value) {
  if (Value == FExpanded) return;
  // Set before ExpandItem, so a rebuild caused by inserting children already treats this item as
  // open.
  FExpanded = Value;
  if (Value) {
    if (auto* R = dynamic_cast<TPropListRoot*>(Root())) R->ExpandItem(this);
  } else {
    // Collapsing destroys the children, so pointers to them end here; the next expansion asks the
    // root for them again.
    Clear();
  }
  Changed();
}

// ---- TPropListRoot ---------------------------------------------------------------

TPropListRoot::TPropListRoot(TCustomPropList* AOwner) : FOwner(AOwner) { FExpanded = true; }

void TPropListRoot::Changed() {
  if (FUpdateCount > 0) {
    // Emptied because its items may be destroyed during the update. VisibleItems and IndexOf see
    // FDirty and rebuild the array if they are called meanwhile.
    FVisibleItems.clear();
    FDirty = true;
    return;
  }
  if (FSavedExpanded) {
    // RestoreState expands items, and each of them calls Changed again. The raised count reduces
    // those calls to a dirty mark, so the restore does not start a rebuild for every item.
    ++FUpdateCount;
    try {
      RestoreState();
    } catch (...) {
      --FUpdateCount;
      throw;
    }
    --FUpdateCount;
  } else {
    BuildList();
    if (FOwner) FOwner->SetItemCount(VisibleCount());
  }
  if (FOwner) {
    // Needed even if the selected row number stayed the same: another item may be on that row, and
    // SetItemIndex returns early for an equal index.
    FOwner->UpdateEditor();
    FOwner->Invalidate();
  }
}

void TPropListRoot::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

void TPropListRoot::BuildList() {
  FDirty = false;
  FVisibleItems.clear();
  // Goes depth first, a parent before its children: an open A with children B and C, followed by
  // D, gives the rows A, B, C, D. The lambda receives itself as an argument so that it can
  // recurse.
  auto Walk = [this](auto& Self, TPropertyItem* Item) -> void {
    for (Integer I = 0; I < Item->Count(); ++I) {
      TPropertyItem* C = Item->Items(I);
      FVisibleItems.push_back(C);
      if (C->GetExpanded()) Self(Self, C);
    }
  };
  Walk(Walk, this);
}

Integer TPropListRoot::IndexOf(TPropertyItem* Item) {
  if (FDirty) BuildList();
  auto It = std::find(FVisibleItems.begin(), FVisibleItems.end(), Item);
  return It == FVisibleItems.end() ? -1 : static_cast<Integer>(It - FVisibleItems.begin());
}

TPropertyItem* TPropListRoot::VisibleItems(Integer I) {
  if (FDirty) BuildList();
  if (I < 0 || I >= VisibleCount()) return nullptr;
  return FVisibleItems[static_cast<std::size_t>(I)];
}

// Stores paths instead of pointers, since the items may be destroyed before the state is applied.
// The set's mere presence, even empty, makes the next Changed outside an update call RestoreState.
void TPropListRoot::SaveState() {
  FSavedTopItem = FOwner ? FOwner->GetTopItem() : 0;
  TPropertyItem* Sel = FOwner ? FOwner->SelectedItem() : nullptr;
  FSavedSelected = Sel ? Sel->GetPath() : String();
  FSavedExpanded = std::make_unique<std::set<String>>();
  auto Walk = [this](auto& Self, TPropertyItem* Item) -> void {
    for (Integer I = 0; I < Item->Count(); ++I) {
      TPropertyItem* C = Item->Items(I);
      if (!C->GetExpanded()) continue;
      FSavedExpanded->insert(C->GetPath());
      Self(Self, C);
    }
  };
  Walk(Walk, this);
}

void TPropListRoot::RestoreState() {
  {
    // Taken here: the saved paths go whatever happens while they are applied.
    std::unique_ptr<std::set<String>> Saved = std::move(FSavedExpanded);
    auto Walk = [&Saved](auto& Self, TPropertyItem* Item) -> void {
      for (Integer I = 0; I < Item->Count(); ++I) {
        TPropertyItem* C = Item->Items(I);
        // Expanding can create children, and the walk enters them next, so branches open from the
        // top down: a saved inner item is found once its parent is open.
        if (C->CanExpand() && Saved->count(C->GetPath())) C->SetExpanded(true);
        if (C->GetExpanded()) Self(Self, C);
      }
    };
    Walk(Walk, this);
  }
  BuildList();
  if (!FOwner) return;
  try {
    FOwner->SetItemCount(VisibleCount());
  } catch (const std::exception&) {
    MessageBoxW(nullptr, u"BUG", u"BUG", MB_OK);
  }
  // Follows the row count, which limits it. The saved selection comes after it and may scroll
  // again if its row is out of view.
  FOwner->SetTopItem(FSavedTopItem);
  if (FSavedSelected.empty()) return;
  for (Integer I = 0; I < VisibleCount(); ++I)
    if (FVisibleItems[static_cast<std::size_t>(I)]->GetPath() == FSavedSelected) {
      FOwner->SetItemIndex(I);
      break;
    }
}

// ---- TCustomPropList -------------------------------------------------------------

TCustomPropList::TCustomPropList(TComponent* AOwner) : TDualList(AOwner) {
  // Runs CreateEditor again, now that the call reaches this class. A derived class that overrides
  // CreateEditor or CreateRoot has to install its own in its constructor in the same way.
  InstallEditor();
  InstallRoot();
  FFoldingIcon = new TBitmap();
  // On a design surface the boxes are drawn from the bitmap; at run time the
  // bitmap stays empty unless the form stream brings one.
  if (Designing()) FFoldingIcon->LoadFromResourceName(0, u"FOLDINGICON");
}

TCustomPropList::~TCustomPropList() {
  delete FFoldingIcon;
  FFoldingIcon = nullptr;
  FreeRoot();
}

void TCustomPropList::FreeRoot() {
  // Nothing may reach the list while the tree is freed.
  TPropListRoot* R = FRoot;
  FRoot = nullptr;
  if (!R) return;
  R->BeginUpdate();
  delete R;
}

void TCustomPropList::InstallRoot() {
  FreeRoot();
  FRoot = CreateRoot();
  SetItemCount(FRoot->VisibleCount());
}

TPropListRoot* TCustomPropList::CreateRoot() { return new TPropListRoot(this); }

TCustomEditEx* TCustomPropList::CreateEditor() {
  TCustomEditEx* E = TDualList::CreateEditor();
  // Tab reaches the list, which turns the incremental search on.
  E->SetWantTabs(true);
  return E;
}

TPropertyItem* TCustomPropList::SelectedItem() {
  if (!FRoot || FItemIndex == -1 || FItemCount == 0) return nullptr;
  return FRoot->VisibleItems(FItemIndex);
}

Integer TCustomPropList::ItemIndent(Integer Index) {
  TPropertyItem* Item = FRoot ? FRoot->VisibleItems(Index) : nullptr;
  return Item ? ItemIndentOfLevel(Item->Level()) : 0;
}

void TCustomPropList::SetShowGutter(Boolean Value) {
  if (Value == FShowGutter) return;
  FShowGutter = Value;
  Invalidate();
}

void TCustomPropList::SetcHighlight(TColor Value) {
  if (Value == FcHighlight) return;
  FcHighlight = Value;
  Invalidate();
}

void TCustomPropList::SetcHighlightText(TColor Value) {
  if (Value == FcHighlightText) return;
  FcHighlightText = Value;
  Invalidate();
}

void TCustomPropList::SetcGutter(TColor Value) {
  if (Value == FcGutter) return;
  FcGutter = Value;
  if (FShowGutter) Invalidate();
}

void TCustomPropList::SetcGutterBnd(TColor Value) {
  if (Value == FcGutterBnd) return;
  FcGutterBnd = Value;
  if (FShowGutter) Invalidate();
}

void TCustomPropList::SetFoldingIcon(TBitmap* Value) {
  FFoldingIcon->Assign(Value);
  Invalidate();
}

void TCustomPropList::GetCellParams(TPropertyItem* Node, TCellType CellType, TAlignment& Alignment) {
  if (OnGetCellParams) OnGetCellParams(this, Node, Canvas(), CellType, Alignment);
}

Boolean TCustomPropList::IsFullWidthRow(Integer Index) {
  TPropertyItem* Item = FRoot ? FRoot->VisibleItems(Index) : nullptr;
  return Item && !Item->HasValue();
}

void TCustomPropList::DrawItem(const TRect& Rect, Integer Column, Integer Index, Boolean Selected) {
  TPropertyItem* Item = FRoot ? FRoot->VisibleItems(Index) : nullptr;
  if (!Item) return;
  TCellType CellType = !Item->HasValue() ? ctCategory : Column == 0 ? ctPropName : ctPropValue;
  TRect R = Rect;
  if (CellType == ctCategory) {
    // The call for column 0 draws a category across both columns, so nothing is left for column 1.
    if (Column == 1) return;
    R.Right = ClientWidth();
  }
  const Integer Indent = ItemIndentOfLevel(Item->Level());
  const Integer X0 = R.Left;
  if (Column == 0) R.Left += Indent + 1;
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  // Font and brush are reset before GetCellParams, so what a handler sets for one cell does not
  // carry into the next. The highlight follows it and therefore wins on a selected row.
  C->SetFont(GetFont());
  TAlignment Alignment = taLeftJustify;
  GetCellParams(Item, CellType, Alignment);
  if (!FShowSelFrame && Column == 0 && Selected) {
    C->Brush()->SetColor(FcHighlight);
    C->Brush()->SetStyle(bsSolid);
    C->Font()->SetColor(FcHighlightText);
  }
  C->FillRect(R);
  if (OnDrawPropCell)
    OnDrawPropCell(this, R, CellType, Item, Alignment);
  else
    DrawCell(R, Item, CellType, Alignment);
  if (Column == 1) return;
  R.Left = X0;
  if (FShowGutter) DrawGutter(R, Index, Indent);
  const Boolean Expandable = Item->CanExpand();
  if (Expandable) DrawFoldingBox(X0 + Indent - kFoldOffset, R, Item->GetExpanded());
  if (Selected) {
    // Without a folding box the marker stands right before the caption; with one it moves 12
    // pixels left to clear the box. An expandable item at level 0 gets no marker.
    if (!Expandable)
      DrawSelectionMarker(X0 + Indent, R);
    else if (Item->Level() > 0)
      DrawSelectionMarker(X0 + Indent - kFoldOffset, R);
  }
}

void TCustomPropList::DrawGutter(const TRect& Row, Integer Index, Integer Indent) {
  TPropertyItem* Item = FRoot->VisibleItems(Index);
  const Integer Level = Item->Level();
  TPropertyItem* Prev = FRoot->VisibleItems(Index - 1);
  TPropertyItem* Next = FRoot->VisibleItems(Index + 1);
  const Integer PrevLevel = Prev ? Prev->Level() : Level;
  // Shift of the gutter's edge toward a neighbour: 0 at the same level or at the list's end, 2
  // toward a deeper row, -2 toward a shallower one. It slants the corners where the indent
  // changes.
  auto Step = [Level](TPropertyItem* N) { return !N || N->Level() == Level ? 0 : N->Level() > Level ? 2 : -2; };
  const Integer DPrev = Step(Prev), DNext = Step(Next);
  const Integer X0 = Row.Left, W = Indent, Top = Row.Top, Bottom = Row.Bottom;
  TCanvas* C = Canvas();
  C->Pen()->SetStyle(psClear);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FcGutter);
  C->Polygon({{X0, Top - 1},
              {X0 + W + DPrev, Top - 1},
              {X0 + W, Top + 1},
              {X0 + W, Bottom - 1},
              {X0 + W + DNext, Bottom + 1},
              {X0, Bottom + 1}});
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(FcGutterBnd);
  // The first point meets the end of the previous row's line. With a step of 12, a row of indent
  // 24 below a row of indent 12 has DPrev -2 and starts at 24 - 12 + 2 = 14; the row above, with
  // DNext 2, ended at 12 + 2 = 14.
  C->Polyline({{X0 + W + FIndentStep * (PrevLevel - Level) - DPrev, Top - 1},
               {X0 + W + DPrev, Top - 1},
               {X0 + W, Top + 1},
               {X0 + W, Bottom - 2},
               {X0 + W + DNext, Bottom}});
}

void TCustomPropList::DrawFoldingBox(Integer X, const TRect& Row, Boolean Expanded) {
  TCanvas* C = Canvas();
  const Integer Mid = (Row.Top + Row.Bottom) / 2;
  // Without a bitmap a 9 by 9 box is drawn with a minus in it; a second stroke makes it a plus
  // while the row is collapsed.
  if (FFoldingIcon->Empty()) {
    const Integer Y = Mid - 4;
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->Rectangle(X, Y, X + kFoldBox, Y + kFoldBox);
    C->MoveTo(X + 2, Y + 4);
    C->LineTo(X + kFoldBox - 2, Y + 4);
    if (!Expanded) {
      C->MoveTo(X + 4, Y + 2);
      C->LineTo(X + 4, Y + 7);
    }
    return;
  }
  // The left half shows an expanded row, the right half a collapsed one.
  const Integer HW = FFoldingIcon->Width() / 2, H = FFoldingIcon->Height();
  const Integer SrcX = Expanded ? 0 : HW;
  const Integer Y = Mid - H / 2;
  // The bottom left pixel gives the colour that is left out, so a folding bitmap has to keep
  // background in that corner.
  const TColor Transparent = FFoldingIcon->Canvas()->GetPixel(0, H - 1);
  C->BrushCopy(Rect(X, Y, X + HW, Y + H), FFoldingIcon, Rect(SrcX, 0, SrcX + HW, H), Transparent);
}

void TCustomPropList::DrawSelectionMarker(Integer M, const TRect& Row) {
  TCanvas* C = Canvas();
  const Integer Y0 = (Row.Top + Row.Bottom) / 2 - 4;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  // Draws two arrowheads, each one twice and one pixel apart, which makes the strokes two pixels
  // thick.
  for (const Integer X : {M - 12, M - 11, M - 8, M - 7}) C->Polyline({{X, Y0}, {X + 3, Y0 + 3}, {X - 1, Y0 + 7}});
}

void TCustomPropList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Search has to end before the base class handles the press, because FocusEditor does not give
  // the editor the focus while search mode is on.
  SetSearchMode(false);
  TDualList::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || FSplitting || !IsLiveObject(this)) return;
  TPropertyItem* Item = SelectedItem();
  if (!Item || ItemAtY(Y) != FItemIndex || !Item->CanExpand()) return;
  const Integer C = ItemIndentOfLevel(Item->Level());
  // The folding box takes presses from C - 12 to C - 3, so with an indent of 24 from 12 to 21. A
  // double click anywhere left of the split line toggles the row too.
  if ((X >= C - kFoldOffset && X < C - 2) || (Shift.Contains(ssDouble) && X < FSplitPos))
    Item->SetExpanded(!Item->GetExpanded());
}

void TCustomPropList::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_TAB:
      if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) SetSearchMode(!FSearchMode);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (FSearchMode) {
        if (TPropertyItem* Item = SelectedItem()) {
          // Left needs no CanExpand test, as SetExpanded ignores an item that is already
          // collapsed.
          if (Key == VK_LEFT)
            Item->SetExpanded(false);
          else if (Item->CanExpand())
            Item->SetExpanded(true);
          PlaceSearchCaret();
        }
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (FSearchMode && Shift.Contains(ssAlt)) {
        SetSearchMode(false);
        Editor->DropDown();
        return;
      }
      break;
    default: break;
  }
  TDualList::KeyDown(Key, Shift);
}

void TCustomPropList::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      TDualList::WndProc(Message);
      // Without these flags a dialog would use Tab and the arrows to move between its controls.
      Message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case WM_CHAR:
      if (FSearchMode) {
        const auto Ch = static_cast<Char>(Message.WParam);
        // Backspace searches again with one character fewer. Other characters below 32, such as
        // Tab, add nothing to the search text.
        if (Ch == VK_BACK) {
          if (!FSearchText.empty()) SearchFor(FSearchText.substr(0, FSearchText.size() - 1));
        } else if (Ch >= 32) {
          SearchFor(FSearchText + Ch);
        }
      }
      break;
    default: break;
  }
  TDualList::WndProc(Message);
}

void TCustomPropList::SetSearchMode(Boolean Value) {
  if (Value == FSearchMode) return;
  if (Value) {
    if (!FHandle) return;
    // Set before the focus call: WM_SETFOCUS runs PlaceEditor, and FocusEditor would send the
    // focus straight back to the editor if the mode were not on yet.
    FSearchMode = true;
    FSearchText.clear();
    ::SetFocus(FHandle);
    CreateCaret(FHandle, nullptr, 1, FItemHeight - 2);
    PlaceSearchCaret();
    ShowCaret(FHandle);
  } else {
    FSearchMode = false;
    if (FHandle) {
      // Windows keeps one caret per message queue, so the list gives its caret up before the
      // editor takes the focus and needs one.
      HideCaret(FHandle);
      DestroyCaret();
    }
    FocusEditor();
  }
}

void TCustomPropList::PlaceSearchCaret() {
  if (!FSearchMode || !FHandle) return;
  TPropertyItem* Item = SelectedItem();
  if (!Item) return;
  const TRect R = ItemRect(FItemIndex);
  Canvas()->SetFont(GetFont());
  // The matched part is measured in the caption itself, so the caption's own upper and lower case
  // set the caret's position.
  const Integer X = R.Left + ItemIndent(FItemIndex) + 2 +
                    Canvas()->TextWidth(Item->Caption.substr(0, std::min(FSearchText.size(), Item->Caption.size())));
  SetCaretPos(X, R.Top + 1);
}

void TCustomPropList::SearchFor(const String& S) {
  TPropertyItem* Sel = SelectedItem();
  if (S == FSearchText || !Sel) return;
  if (S.empty()) {
    FSearchText.clear();
    PlaceSearchCaret();
    return;
  }
  TPropertyItem* Parent = Sel->Parent();
  if (!Parent) return;
  // Looks through the siblings of the selected item from the first one on, ignoring case. With
  // Caption and Color side by side, "c" selects Caption and "co" selects Color. A text that
  // matches nothing leaves selection and search text as they were.
  for (Integer I = 0; I < Parent->Count(); ++I) {
    TPropertyItem* C = Parent->Items(I);
    if (!AnsiStartsText(S, C->Caption)) continue;
    SetItemIndex(FRoot->IndexOf(C));
    // Assigned after SetItemIndex, because a moved selection runs Click, which clears the search
    // text.
    FSearchText = S;
    PlaceSearchCaret();
    return;
  }
}

void TCustomPropList::FocusEditor() {
  if (!FSearchMode) TDualList::FocusEditor();
}

void TCustomPropList::DoExit() {
  SetSearchMode(false);
  TDualList::DoExit();
}

void TCustomPropList::Click() {
  TDualList::Click();
  // A row chosen by arrow key or by code starts a new search, so the next character is matched
  // against the beginning of the captions.
  if (FSearchMode) {
    FSearchText.clear();
    PlaceSearchCaret();
  }
}

void vqDlList_Initialize() {
  DeclareEnumType<TCellType>(u"TCellType", {u"ctPropName", u"ctPropValue", u"ctCategory"}, u"vqDlList");
  RegisterClass(TDualList::StaticClass());
}
