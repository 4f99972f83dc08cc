/*
 * Tells the in-place edit, for each standard control, where the text lies, how to read and write
 * it and how the edit should look. Simple controls have one text; combo boxes, radio groups, tab,
 * status and header controls, trees and list views first choose a part from the clicked point.
 * SelectAt or CanEditAt makes that choice and stores it in the editor, and the rectangle, text and
 * setup methods read it, so the choice has to come first. RegisterStdInplaceEditors ties the
 * editors to their control classes.
 */
#include "designer/vf_TextEditStd.h"

#include <algorithm>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TLabelInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TEditInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TEditExInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TListBoxInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TComboBoxInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TNonOpaqueInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TButtonInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TGroupBoxInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TRadioGroupInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TExButtonInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TPanelInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TMultiItemsInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TTabCtrlInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TStatusBarInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(THeaderCtrlInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TTreeViewInplaceEditor, u"vf_TextEditStd")
ZEL_IMPLEMENT_CLASS(TListViewInplaceEditor, u"vf_TextEditStd")

namespace {
// Right and bottom edges are outside: from Left 2 to Right 10 the columns 2 to 9 count. An empty
// rectangle holds no point.
Boolean Holds(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
}  // namespace

// ---- Labels and static texts

void TLabelInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TInplaceComponentEditor::SetupEditor(Edit);
  // Labels can span lines, so the single line set by the inherited call is overruled.
  Edit->SetMultiline(true);
  if (auto* L = dynamic_cast<TCustomLabel*>(FControl))
    Edit->SetAlignment(L->GetAlignment());
  else if (auto* S = dynamic_cast<TCustomStaticText*>(FControl))
    Edit->SetAlignment(S->GetAlignment());
}

// ---- Edits

void TEditInplaceEditor::GetEditRect(TRect& R) {
  auto* W = dynamic_cast<TWinControl*>(FControl);
  if (!W) {
    TInplaceComponentEditor::GetEditRect(R);
    return;
  }
  // Cleared first, so a control that does not answer EM_GETRECT leaves an empty rectangle and the
  // client area is used instead.
  R = {};
  SendMessage(W->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
  if (R.Width() <= 0 || R.Height() <= 0) R = W->ClientRect();
}

void TEditInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TInplaceComponentEditor::SetupEditor(Edit);
  if (Is<TCustomMemo>(FControl)) Edit->SetMultiline(true);
}

String TEditExInplaceEditor::GetTextW() {
  auto* E = dynamic_cast<TUnicodeEdit*>(FControl);
  // A control of another class falls back to its ordinary text.
  return E ? E->GetTextW() : GetText();
}

void TEditExInplaceEditor::SetTextW(const String& Value) {
  if (auto* E = dynamic_cast<TUnicodeEdit*>(FControl))
    E->SetTextW(Value);
  else
    SetText(Value);
}

Boolean TEditExInplaceEditor::IsUnicode() {
  auto* E = dynamic_cast<TUnicodeEdit*>(FControl);
  // Being a TUnicodeEdit is not enough; the control's own flag must be on before LoadText and
  // StoreText use the wide text.
  return E && E->GetIsUnicode();
}

// ---- List and combo boxes

void TListBoxInplaceEditor::GetEditRect(TRect& R) {
  R = FControl->ClientRect();
  R.Left += 2;
}

// The whole list is edited as one text with a line for each item, so storing it replaces all
// items.
String TListBoxInplaceEditor::GetText() {
  auto* L = dynamic_cast<TCustomListBox*>(FControl);
  return L ? L->GetItems()->Text() : String();
}

void TListBoxInplaceEditor::SetText(const String& Value) {
  if (auto* L = dynamic_cast<TCustomListBox*>(FControl)) L->GetItems()->SetTextStr(Value);
}

void TListBoxInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TInplaceComponentEditor::SetupEditor(Edit);
  // Needed because each item takes a line of its own.
  Edit->SetMultiline(true);
}

// The part of the box that shows the current text. A simple combo has its list below, so the
// height is cut to 21; the other styles give up the width of the drop-down button. A client area
// of 145 by 21 with a 17 pixel button gives 3, 3, 126, 19.
TRect TComboBoxInplaceEditor::ComboTextRect() {
  const TRect C = FControl->ClientRect();
  TRect R = Rect(C.Left + 3, C.Top + 3, C.Right - 2, C.Bottom - 2);
  auto* B = dynamic_cast<TCustomComboBox*>(FControl);
  if (B && B->GetStyle() == csSimple)
    R.Bottom = C.Top + 21;
  else
    R.Right -= GetSystemMetrics(SM_CXVSCROLL);
  return R;
}

// A start from the keyboard or a point in the text part edits the text; a point elsewhere edits
// the item list. The other methods follow this choice.
void TComboBoxInplaceEditor::SelectAt(const TPoint& P) { FItemsMode = P.X != -1 && !Holds(ComboTextRect(), P); }

// For the items of a simple combo this is the list area under the text. Otherwise it is a box 100
// high just below the control: for one of 145 by 21 it starts at 2, 21 and is 141 wide.
void TComboBoxInplaceEditor::GetEditRect(TRect& R) {
  auto* B = dynamic_cast<TCustomComboBox*>(FControl);
  if (!FItemsMode || !B)
    R = ComboTextRect();
  else if (B->GetStyle() == csSimple)
    R = Rect(4, 23, FControl->Width() - 2, FControl->Height() - 2);
  else
    R = Bounds(2, FControl->Height(), FControl->Width() - 4, 100);
}

String TComboBoxInplaceEditor::GetText() {
  auto* B = dynamic_cast<TCustomComboBox*>(FControl);
  // In items mode the text is the whole list, and SetText replaces it in the same way.
  if (FItemsMode && B) return B->GetItems()->Text();
  return TInplaceComponentEditor::GetText();
}

void TComboBoxInplaceEditor::SetText(const String& Value) {
  auto* B = dynamic_cast<TCustomComboBox*>(FControl);
  if (FItemsMode && B)
    B->GetItems()->SetTextStr(Value);
  else
    TInplaceComponentEditor::SetText(Value);
}

void TComboBoxInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TInplaceComponentEditor::SetupEditor(Edit);
  if (FItemsMode) Edit->SetMultiline(true);
}

// ---- Text drawn on the control

Boolean TNonOpaqueInplaceEditor::CanEditAt(const TPoint& P) {
  if (P.X == -1) return true;
  TRect R;
  GetEditRect(R);
  return Holds(R, P);
}

// Measures in the control's font on a bitmap of its own, apart from the control's window.
TSize TNonOpaqueInplaceEditor::MeasureText(const String& S) {
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(FControl->GetFont());
  return B.Canvas()->TextExtent(S);
}

// Centres one text line and lifts it by a pixel: a button of 75 by 25 with text 13 high gives top
// (25 - 13) / 2 - 1 = 5 and the rectangle 2, 5, 73, 18.
void TButtonInplaceEditor::GetEditRect(TRect& R) {
  const Integer TH = TextHeight();
  const Integer Top = (FControl->Height() - TH) / 2 - 1;
  R = Rect(2, Top, FControl->Width() - 2, Top + TH);
}

void TButtonInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TNonOpaqueInplaceEditor::SetupEditor(Edit);
  Edit->SetAlignment(taCenter);
}

// The caption sits on the top edge, 8 pixels in, and the rectangle is no wider than its text, so a
// click further along the edge does not hit it.
void TGroupBoxInplaceEditor::GetEditRect(TRect& R) {
  TSize S = MeasureText(FControl->Text());
  // An empty caption still leaves room to type one.
  const TSize W = MeasureText(u"W");
  R = Bounds(8, 0, std::max(S.cx, W.cx), std::max(S.cy, W.cy));
}

// The caption of one button, to the right of its mark: a button at Left 8 with width 100 gives 26
// to 106. An index out of range gives an empty rectangle, which no click can hit.
TRect TRadioGroupInplaceEditor::RadioItemRect(Integer Index) {
  auto* G = dynamic_cast<TCustomRadioGroup*>(FControl);
  if (!G || Index < 0 || Index >= G->ButtonCount()) return {};
  TControl* C = G->Buttons(Index);
  const Integer TH = TextHeight();
  return Bounds(C->Left() + 18, C->Top() + (C->Height() - TH) / 2, C->Width() - 20, TH);
}

// Besides answering, this picks what will be edited: FItemIndex 0 means the group's caption and i
// + 1 means button i. A keyboard start takes the caption.
Boolean TRadioGroupInplaceEditor::CanEditAt(const TPoint& P) {
  FItemIndex = 0;
  if (P.X == -1) return true;
  TRect R;
  TGroupBoxInplaceEditor::GetEditRect(R);
  if (Holds(R, P)) return true;
  auto* G = dynamic_cast<TCustomRadioGroup*>(FControl);
  for (Integer i = 0; G && i < G->ButtonCount(); ++i)
    if (Holds(RadioItemRect(i), P)) {
      FItemIndex = i + 1;
      return true;
    }
  return false;
}

void TRadioGroupInplaceEditor::GetEditRect(TRect& R) {
  if (FItemIndex > 0)
    R = RadioItemRect(FItemIndex - 1);
  else
    TGroupBoxInplaceEditor::GetEditRect(R);
}

String TRadioGroupInplaceEditor::GetText() {
  auto* G = dynamic_cast<TCustomRadioGroup*>(FControl);
  // FItemIndex counts from 1 here, so item 3 is the string at index 2; 0 leads to the group's
  // caption.
  if (G && FItemIndex > 0 && FItemIndex <= G->Items()->Count()) return G->Items()->Strings(FItemIndex - 1);
  return TGroupBoxInplaceEditor::GetText();
}

void TRadioGroupInplaceEditor::SetText(const String& Value) {
  auto* G = dynamic_cast<TCustomRadioGroup*>(FControl);
  if (G && FItemIndex > 0 && FItemIndex <= G->Items()->Count())
    G->Items()->SetStrings(FItemIndex - 1, Value);
  else
    TGroupBoxInplaceEditor::SetText(Value);
}

// For check boxes and radio buttons taLeftJustify puts the caption left of the mark.
Boolean TExButtonInplaceEditor::CaptionAtLeft() {
  if (auto* C = dynamic_cast<TCustomCheckBox*>(FControl)) return C->GetAlignment() == taLeftJustify;
  if (auto* R = dynamic_cast<TRadioButton*>(FControl)) return R->GetAlignment() == taLeftJustify;
  return false;
}

void TExButtonInplaceEditor::GetEditRect(TRect& R) {
  const Integer TH = TextHeight();
  // Starts with a centred line over the full width, then takes 16 pixels off the side of the mark.
  // At 97 wide the line runs from 2 to 95, which becomes 18 to 95, or 2 to 79 with the caption at
  // the left.
  R = Bounds(2, (FControl->Height() - TH) / 2 - 1, FControl->Width() - 4, TH);
  if (CaptionAtLeft())
    R.Right -= 16;
  else
    R.Left += 16;
}

void TPanelInplaceEditor::GetEditRect(TRect& R) {
  auto* P = dynamic_cast<TCustomPanel*>(FControl);
  const Integer B = P ? P->GetBorderWidth() + P->GetBevelWidth() : 0;
  const Integer TH = TextHeight();
  // Keeps clear of border and bevel: with B = 1, a client area of 185 by 41 and text 13 high, the
  // line starts at 1, 13 and is 183 wide.
  R = Bounds(B, (FControl->ClientHeight() - TH - B) / 2, FControl->ClientWidth() - 2 * B, TH);
}

void TPanelInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TNonOpaqueInplaceEditor::SetupEditor(Edit);
  if (auto* P = dynamic_cast<TCustomPanel*>(FControl)) Edit->SetAlignment(P->GetAlignment());
}

// ---- Items

void TMultiItemsInplaceEditor::GetEditRect(TRect& R) {
  // With no item chosen the rectangle is empty.
  if (FItemIndex == -1)
    R = {};
  else
    GetItemRect(FItemIndex, R);
}

// Chooses the first item whose rectangle holds the point, or -1 when none does. A keyboard start
// has no point and so chooses nothing.
void TMultiItemsInplaceEditor::SelectAt(const TPoint& P) {
  FItemIndex = -1;
  if (P.X == -1) return;
  for (Integer i = 0; i < GetItemCount(); ++i) {
    TRect R;
    GetItemRect(i, R);
    if (Holds(R, P)) {
      FItemIndex = i;
      return;
    }
  }
}

String TMultiItemsInplaceEditor::GetText() { return ItemChosen() ? ItemText(FItemIndex) : String(); }

void TMultiItemsInplaceEditor::SetText(const String& Value) {
  // Without a chosen item the value is dropped.
  if (ItemChosen()) SetItemText(FItemIndex, Value);
}

// Asking also changes the chosen item, and a start from the keyboard is refused because it names
// none.
Boolean TMultiItemsInplaceEditor::CanEditAt(const TPoint& P) {
  SelectAt(P);
  return FItemIndex != -1;
}

// Narrows a cell to one text line in its vertical middle: top 10, height 20 and text 14 high give
// 13 to 27.
TRect TMultiItemsInplaceEditor::TextBand(const TRect& R) {
  const Integer TH = TextHeight();
  const Integer Top = R.Top + (R.Height() - TH) / 2;
  return Rect(R.Left, Top, R.Right, Top + TH);
}

Integer TTabCtrlInplaceEditor::GetItemCount() {
  auto* T = dynamic_cast<TTabControl*>(FControl);
  // Other tab controls report no items here, so their tabs cannot be edited in place.
  return T ? T->GetTabs()->Count() : 0;
}

void TTabCtrlInplaceEditor::GetItemRect(Integer Index, TRect& R) {
  auto* T = dynamic_cast<TCustomTabControl*>(FControl);
  if (!T) {
    R = {};
    return;
  }
  TRect Tab = T->TabRect(Index);
  InflateRect(Tab, -6, -2);
  R = TextBand(Tab);
  // Follows the raised look of the selected tab: its text lies 1 pixel above the middle, that of
  // the others 1 below. A tab of 0, 0, 80, 24 with text 13 high gives 4 to 17 when selected and 6
  // to 19 otherwise.
  OffsetRect(R, 0, -1);
  if (Index != T->GetTabIndex()) OffsetRect(R, 0, 2);
}

String TTabCtrlInplaceEditor::ItemText(Integer Index) {
  // The cast relies on an index set by SelectAt, which finds items only when the control is a
  // TTabControl.
  return static_cast<TTabControl*>(FControl)->GetTabs()->Strings(Index);
}

void TTabCtrlInplaceEditor::SetItemText(Integer Index, const String& Value) {
  static_cast<TTabControl*>(FControl)->GetTabs()->SetStrings(Index, Value);
}

Integer TStatusBarInplaceEditor::GetItemCount() {
  auto* S = dynamic_cast<TStatusBar*>(FControl);
  return S ? S->GetPanels()->Count() : 0;
}

void TStatusBarInplaceEditor::GetItemRect(Integer Index, TRect& R) {
  auto* S = dynamic_cast<TStatusBar*>(FControl);
  if (!S) {
    R = {};
    return;
  }
  TRect P = S->PanelRect(Index);
  // Leaves out the panel's edge before the text line is centred.
  InflateRect(P, -2, -2);
  R = TextBand(P);
}

String TStatusBarInplaceEditor::ItemText(Integer Index) {
  return static_cast<TStatusBar*>(FControl)->GetPanels()->Items(Index)->GetText();
}

void TStatusBarInplaceEditor::SetItemText(Integer Index, const String& Value) {
  static_cast<TStatusBar*>(FControl)->GetPanels()->Items(Index)->SetText(Value);
}

void TStatusBarInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TMultiItemsInplaceEditor::SetupEditor(Edit);
  // Alignment belongs to the single panel, so one must be chosen before the setup.
  if (ItemChosen()) Edit->SetAlignment(static_cast<TStatusBar*>(FControl)->GetPanels()->Items(FItemIndex)->GetAlignment());
}

// ---- Header sections, tree nodes, list cells

Integer THeaderCtrlInplaceEditor::GetItemCount() {
  auto* H = dynamic_cast<THeaderControl*>(FControl);
  return H ? H->GetSections()->Count() : 0;
}

void THeaderCtrlInplaceEditor::GetItemRect(Integer Index, TRect& R) {
  auto* H = dynamic_cast<THeaderControl*>(FControl);
  if (!H || Index < 0 || Index >= H->GetSections()->Count()) {
    R = {};
    return;
  }
  THeaderSection* S = H->GetSections()->Items(Index);
  // The cell is built from the section's position and width over the full client height, then
  // trimmed by 6 pixels at each side.
  TRect Cell = Rect(S->Left(), 0, S->Left() + S->GetWidth(), H->ClientHeight());
  InflateRect(Cell, -6, -2);
  R = TextBand(Cell);
}

String THeaderCtrlInplaceEditor::ItemText(Integer Index) {
  return static_cast<THeaderControl*>(FControl)->GetSections()->Items(Index)->GetText();
}

void THeaderCtrlInplaceEditor::SetItemText(Integer Index, const String& Value) {
  static_cast<THeaderControl*>(FControl)->GetSections()->Items(Index)->SetText(Value);
}

void THeaderCtrlInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TMultiItemsInplaceEditor::SetupEditor(Edit);
  // As with status panels, the alignment comes from the chosen section.
  if (ItemChosen())
    Edit->SetAlignment(static_cast<THeaderControl*>(FControl)->GetSections()->Items(FItemIndex)->GetAlignment());
}

Integer TTreeViewInplaceEditor::GetItemCount() {
  auto* T = dynamic_cast<TCustomTreeView*>(FControl);
  return T ? T->GetItems()->Count() : 0;
}

void TTreeViewInplaceEditor::GetItemRect(Integer Index, TRect& R) {
  auto* T = dynamic_cast<TCustomTreeView*>(FControl);
  // An index outside the node list gives no node and thus an empty rectangle.
  TTreeNode* N = T && Index >= 0 && Index < T->GetItems()->Count() ? T->GetItems()->Item(Index) : nullptr;
  if (!N) {
    R = {};
    return;
  }
  // True asks for the text part alone, so clicks on the node's icon or button do not start an
  // edit.
  R = N->DisplayRect(true);
  R.Left += 2;
  R.Top += 1;
}

String TTreeViewInplaceEditor::ItemText(Integer Index) {
  return static_cast<TCustomTreeView*>(FControl)->GetItems()->Item(Index)->Text();
}

void TTreeViewInplaceEditor::SetItemText(Integer Index, const String& Value) {
  static_cast<TCustomTreeView*>(FControl)->GetItems()->Item(Index)->SetText(Value);
}

namespace {
TListColumn* ColumnOf(TCustomListView* L, Integer Column) {
  return L && Column >= 0 && Column < L->GetColumns()->Count() ? L->GetColumns()->Items(Column) : nullptr;
}
// Rows count from 1 because row 0 stands for the column headings: row 1 is item 0. Row 0 therefore
// gives nullptr here.
TListItem* RowItem(TCustomListView* L, Integer Row) {
  return L && Row >= 1 && Row <= L->GetItems()->Count() ? L->GetItems()->Item(Row - 1) : nullptr;
}
}  // namespace

// Tries each cell in turn by making it the current one and asking GetEditRect for its place. The
// cell that holds the point stays in FRow and FColumn for the later calls; a miss or a keyboard
// start leaves both at -1.
Boolean TListViewInplaceEditor::CanEditAt(const TPoint& P) {
  FRow = FColumn = -1;
  auto* L = dynamic_cast<TCustomListView*>(FControl);
  if (!L || P.X == -1) return false;
  const Boolean Report = L->GetViewStyle() == vsReport;
  const Integer Rows = L->GetItems()->Count();
  // Headings and further columns exist only in report view; the other views offer just the item
  // captions.
  const Integer Columns = Report ? L->GetColumns()->Count() : 1;
  for (Integer r = Report ? 0 : 1; r <= Rows; ++r)
    for (Integer c = 0; c < Columns; ++c) {
      FRow = r;
      FColumn = c;
      TRect R;
      GetEditRect(R);
      if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) return true;
    }
  FRow = FColumn = -1;
  return false;
}

void TListViewInplaceEditor::GetEditRect(TRect& R) {
  R = {};
  auto* L = dynamic_cast<TCustomListView*>(FControl);
  if (!L || FRow < 0 || FColumn < 0) return;
  // Row 0 is a heading, whose text line is centred in the trimmed header cell.
  if (FRow == 0) {
    TRect Cell = L->ColumnHeaderRect(FColumn);
    InflateRect(Cell, -6, -2);
    const Integer TH = TextHeight();
    const Integer Top = Cell.Top + (Cell.Height() - TH) / 2;
    R = Rect(Cell.Left, Top, Cell.Right, Top + TH);
    return;
  }
  TListItem* Item = RowItem(L, FRow);
  if (!Item) return;
  // Column 0 is the item's label, the others are subitems. A cell from 100 to 180 is trimmed to
  // 102 to 178, and a right-aligned column ends at 174.
  R = FColumn == 0 ? Item->DisplayRect(drLabel) : L->SubItemRect(Item, FColumn);
  R.Left += 2;
  R.Right -= 2;
  R.Top += 2;
  if (TListColumn* C = ColumnOf(L, FColumn); C && C->GetAlignment() == taRightJustify) R.Right -= 4;
}

String TListViewInplaceEditor::GetText() {
  auto* L = dynamic_cast<TCustomListView*>(FControl);
  if (FRow == 0) {
    TListColumn* C = ColumnOf(L, FColumn);
    return C ? C->GetCaption() : String();
  }
  TListItem* Item = RowItem(L, FRow);
  if (!Item) return {};
  // Column c shows subitem c - 1; a row with too few subitems reads as empty there.
  if (FColumn > 0) return FColumn - 1 < Item->SubItems()->Count() ? Item->SubItems()->Strings(FColumn - 1) : String();
  return Item->Caption();
}

void TListViewInplaceEditor::SetText(const String& Value) {
  auto* L = dynamic_cast<TCustomListView*>(FControl);
  if (FRow == 0) {
    if (TListColumn* C = ColumnOf(L, FColumn)) C->SetCaption(Value);
    return;
  }
  TListItem* Item = RowItem(L, FRow);
  if (!Item) return;
  // Missing subitems are added first, since only an existing one can be set. For column 3 in a row
  // with one subitem, two empty ones are added and the value goes to index 2.
  if (FColumn > 0) {
    while (Item->SubItems()->Count() < FColumn) Item->SubItems()->Add(u"");
    Item->SubItems()->SetStrings(FColumn - 1, Value);
  } else {
    Item->SetCaption(Value);
  }
}

void TListViewInplaceEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  TNonOpaqueInplaceEditor::SetupEditor(Edit);
  auto* L = dynamic_cast<TCustomListView*>(FControl);
  if (TListColumn* C = ColumnOf(L, FColumn)) Edit->SetAlignment(C->GetAlignment());
  // Comes after the inherited call, which sets the list's own colour; a heading is edited on the
  // button face colour instead.
  if (FRow == 0) Edit->SetColor(clBtnFace);
}

// The newest fitting registration wins, so a descendant's editor must be registered after its
// ancestor's: with TCustomRadioGroup ahead of TCustomGroupBox, radio groups would get the plain
// group box editor and their items could not be edited.
void RegisterStdInplaceEditors() {
  RegisterInplaceEditor(TCustomLabel::StaticClass(), TLabelInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomStaticText::StaticClass(), TLabelInplaceEditor::StaticClass());
  RegisterInplaceEditor(TButton::StaticClass(), TButtonInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomEdit::StaticClass(), TEditInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomGroupBox::StaticClass(), TGroupBoxInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomCheckBox::StaticClass(), TExButtonInplaceEditor::StaticClass());
  RegisterInplaceEditor(TRadioButton::StaticClass(), TExButtonInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomListBox::StaticClass(), TListBoxInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomComboBox::StaticClass(), TComboBoxInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomPanel::StaticClass(), TPanelInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomRadioGroup::StaticClass(), TRadioGroupInplaceEditor::StaticClass());
  RegisterInplaceEditor(THeaderControl::StaticClass(), THeaderCtrlInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomTabControl::StaticClass(), TTabCtrlInplaceEditor::StaticClass());
  RegisterInplaceEditor(TStatusBar::StaticClass(), TStatusBarInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomTreeView::StaticClass(), TTreeViewInplaceEditor::StaticClass());
  RegisterInplaceEditor(TCustomListView::StaticClass(), TListViewInplaceEditor::StaticClass());
  RegisterInplaceEditor(TEditEx::StaticClass(), TEditExInplaceEditor::StaticClass());
}
