/*
 * Builds a dialog around one list box whose lines carry components as their objects, and lets the
 * user reorder them with two buttons or by dragging. Both routes end in MoveSelected, so text and
 * object travel together and the moved line stays selected. EditTabOrder fills the list from the
 * windowed children of a control, runs the dialog modally and writes the line positions back as
 * tab orders only after OK.
 */
#include "designer/vfdTabOrdDl.h"

#include "designer/vfdDlgBase.h"
#include "designer/vfuServObj.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TOrderListDlg, u"vfdTabOrdDl")
ZEL_IMPLEMENT_CLASS(TTabOrderDlg, u"vfdTabOrdDl")

namespace {
// An arrow pointing up or down on a transparent ground.
void DrawArrow(TBitmap* B, Boolean Up) {
  B->SetWidth(16);
  B->SetHeight(16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clFuchsia);
  // The ground is painted in the colour declared transparent below, so that only the navy arrow
  // shows.
  C->FillRect(Rect(0, 0, 16, 16));
  C->Brush()->SetColor(clNavy);
  C->Pen()->SetColor(clNavy);
  if (Up)
    C->Polygon({Point(8, 3), Point(14, 10), Point(2, 10)});
  else
    C->Polygon({Point(2, 5), Point(14, 5), Point(8, 12)});
  B->SetTransparentColor(clFuchsia);
  B->SetTransparent(true);
}
}  // namespace

TOrderListDlg::TOrderListDlg(TComponent* AOwner, const String& Caption, const String& LabelText)
    : TForm(AOwner, 0) {
  vfd_dialogs::SetUpDialog(this, Caption, 272, 250, 56, 216);
  LB = Make<TListBox>(this, this, u"LB", 8, 24, 225, 185);
  LB->SetDragMode(dmAutomatic);
  LB->OnDragOver = Bind(this, &TOrderListDlg::LBDragOver);
  LB->OnDragDrop = Bind(this, &TOrderListDlg::LBDragDrop);
  Label1 = Make<TLabel>(this, this, u"Label1", 8, 8, 225, 13);
  Label1->SetCaption(LabelText);
  Label1->SetFocusControl(LB);
  BitBtn1 = Make<TBitBtn>(this, this, u"BitBtn1", 240, 88, 25, 25);
  DrawArrow(BitBtn1->Glyph(), true);
  BitBtn1->OnClick = Bind(this, &TOrderListDlg::BitBtn1Click);
  BitBtn2 = Make<TBitBtn>(this, this, u"BitBtn2", 240, 120, 25, 25);
  DrawArrow(BitBtn2->Glyph(), false);
  BitBtn2->OnClick = Bind(this, &TOrderListDlg::BitBtn2Click);
}

void TOrderListDlg::AddLine(TComponent* C, Integer Index) {
  const String Line = C->Name() + u": " + C->ClassName();
  if (Index < 0)
    LB->GetItems()->AddObject(Line, C);
  else
    LB->GetItems()->InsertObject(Index, Line, C);
}

void TOrderListDlg::MoveSelected(Integer To) {
  // Callers make sure that a line is selected and that To is an existing index; nothing is checked
  // here.
  const Integer From = LB->GetItemIndex();
  LB->GetItems()->Move(From, To);
  LB->SetItemIndex(To);
}

void TOrderListDlg::BitBtn1Click(TObject*) {
  const Integer I = LB->GetItemIndex();
  // Index 0 is already the top and -1 means no selection, so both leave the list alone.
  if (I > 0) MoveSelected(I - 1);
}

void TOrderListDlg::BitBtn2Click(TObject*) {
  const Integer I = LB->GetItemIndex();
  // The test for -1 is needed because -1 is below Count - 1 in a list that has lines.
  if (I != -1 && I < LB->GetItems()->Count() - 1) MoveSelected(I + 1);
}

namespace {
// A drag's source arrives as its drag object; the control it carries counts.
TObject* DraggedFrom(TObject* Source) {
  if (auto* D = dynamic_cast<TBaseDragControlObject*>(Source)) return D->Control;
  return Source;
}
}  // namespace

void TOrderListDlg::LBDragOver(TObject*, TObject* Source, Integer, Integer, TDragState, Boolean& Accept) {
  Accept = DraggedFrom(Source) == LB && LB->GetItemIndex() != -1;
}

void TOrderListDlg::LBDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  if (DraggedFrom(Source) != LB || LB->GetItemIndex() == -1) return;
  // A drop below the last line gives a negative index and counts as the end: in a list of 5 lines
  // the dragged one goes to index 4.
  Integer To = LB->ItemAtPos(Point(X, Y), true);
  if (To < 0) To = LB->GetItems()->Count() - 1;
  MoveSelected(To);
}

TTabOrderDlg::TTabOrderDlg(TComponent* AOwner)
    : TOrderListDlg(AOwner, u"Edit Tab Order", u"&Controls listed in tab order:") {}

Boolean EditTabOrder(TControl* C) {
  TTabOrderDlg Dlg(nullptr);
  TStrings* Items = Dlg.LB->GetItems();
  if (C && !dynamic_cast<TWinControl*>(C)) C = C->Parent();
  // Climbs until a level yields at least one line; a parent whose children are all skipped counts
  // as empty.
  for (auto* W = dynamic_cast<TWinControl*>(C); W && Items->Count() == 0; W = W->Parent()) {
    for (Integer i = 0; i < W->ControlCount(); ++i) {
      auto* Child = dynamic_cast<TWinControl*>(W->Controls(i));
      if (!Child || IsServiceWindow(Child)) continue;
      // Finds the first line whose tab order is not lower. With 0 and 2 listed, a child of order 1
      // goes in at index 1.
      Integer At = 0;
      while (At < Items->Count() && static_cast<TWinControl*>(Items->Objects(At))->TabOrder() < Child->TabOrder()) ++At;
      Dlg.AddLine(Child, At);
    }
  }
  if (Dlg.ShowModal() != mrOk) return false;
  for (Integer i = 0; i < Items->Count(); ++i) static_cast<TWinControl*>(Items->Objects(i))->SetTabOrder(i);
  return true;
}
