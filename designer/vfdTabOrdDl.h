// The tab order dialog and what it shares with the creation order dialog: a
// list of "Name: TClass" lines, each with its component as object, reordered by
// the two move buttons or by dragging a line within the list.
#pragma once

#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TOrderListDlg : public TForm {
  ZEL_DECLARE_CLASS(TOrderListDlg, TForm)
  TOrderListDlg(TComponent* AOwner, const String& Caption, const String& LabelText);

  TLabel* Label1;
  TListBox* LB;
  TBitBtn *BitBtn1, *BitBtn2;

  // Appends (Index -1) or inserts C's line.
  void AddLine(TComponent* C, Integer Index = -1);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
  void LBDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  void LBDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);

 private:
  void MoveSelected(Integer To);
};

class TTabOrderDlg : public TOrderListDlg {
  ZEL_DECLARE_CLASS(TTabOrderDlg, TOrderListDlg)
  explicit TTabOrderDlg(TComponent* AOwner);
};

// Lists the windowed, non-service children of C (of C's parent when C is not
// windowed or has none, and so on upwards) by tab order; after OK each gets its
// line's position as TabOrder. True after OK.
Boolean EditTabOrder(TControl* C);
