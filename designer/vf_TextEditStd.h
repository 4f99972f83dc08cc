// The in-place component editors of the standard controls: where each kind of
// control draws its text, how the text is read and written, and how the edit must
// look. RegisterStdInplaceEditors registers them, in an order where a later
// registration of a descendant class wins.
#pragma once

#include "designer/vf_TextEdit.h"

// Only the look of the edit and the update mode differ from the base class. The rectangle and the
// text access are inherited.
class TLabelInplaceEditor : public TInplaceComponentEditor {
  ZEL_DECLARE_CLASS(TLabelInplaceEditor, TInplaceComponentEditor)
  using TCtorArg = TControl*;
  using TInplaceComponentEditor::TInplaceComponentEditor;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
  Boolean ImmediateUpdate() override { return true; }
};

// Replaces the rectangle and the look. Reading and writing the text stay with the base class.
class TEditInplaceEditor : public TInplaceComponentEditor {
  ZEL_DECLARE_CLASS(TEditInplaceEditor, TInplaceComponentEditor)
  using TCtorArg = TControl*;
  using TInplaceComponentEditor::TInplaceComponentEditor;
  void GetEditRect(TRect& Rect) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
};

// Keeps the rectangle and look of TEditInplaceEditor and adds the W pair of text accessors
// together with IsUnicode. These three belong together, so change them as a group.
class TEditExInplaceEditor : public TEditInplaceEditor {
  ZEL_DECLARE_CLASS(TEditExInplaceEditor, TEditInplaceEditor)
  using TCtorArg = TControl*;
  using TEditInplaceEditor::TEditInplaceEditor;
  String GetTextW() override;
  void SetTextW(const String& Value) override;
  Boolean IsUnicode() override;
};

// Rectangle, look and both directions of text access are all replaced, so GetText and SetText must
// agree on how the list is laid out as one string.
class TListBoxInplaceEditor : public TInplaceComponentEditor {
  ZEL_DECLARE_CLASS(TListBoxInplaceEditor, TInplaceComponentEditor)
  using TCtorArg = TControl*;
  using TInplaceComponentEditor::TInplaceComponentEditor;
  void GetEditRect(TRect& Rect) override;
  String GetText() override;
  void SetText(const String& Value) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
};

class TComboBoxInplaceEditor : public TInplaceComponentEditor {
  ZEL_DECLARE_CLASS(TComboBoxInplaceEditor, TInplaceComponentEditor)
  using TCtorArg = TControl*;
  using TInplaceComponentEditor::TInplaceComponentEditor;
  void GetEditRect(TRect& Rect) override;
  String GetText() override;
  void SetText(const String& Value) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
  // The point matters here because the editor has two modes, told apart by ItemsMode. The text
  // accessors and the rectangle have to be used for the same mode.
  void SelectAt(const TPoint& P) override;
  Boolean ItemsMode() const { return FItemsMode; }
  TRect ComboTextRect();

 private:
  // Starts out false. It is private and has only a reader, so the mode can be changed from inside
  // this class alone.
  Boolean FItemsMode = false;
};

// Text drawn on the control itself (no edit window of its own).
class TNonOpaqueInplaceEditor : public TInplaceComponentEditor {
  ZEL_DECLARE_CLASS(TNonOpaqueInplaceEditor, TInplaceComponentEditor)
  using TCtorArg = TControl*;
  using TInplaceComponentEditor::TInplaceComponentEditor;
  // Shared by the descendants below unless they override it. The radio group, the item editors and
  // the list view do, since they must also find out which part was hit.
  Boolean CanEditAt(const TPoint& P) override;
  // The pixel size of S in the control's font.
  TSize MeasureText(const String& S);
};

class TButtonInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TButtonInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
};

class TGroupBoxInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TGroupBoxInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  // Inherited by the radio group too, so its buttons follow the same update mode as the caption.
  Boolean ImmediateUpdate() override { return true; }
};

// ItemIndex 0 edits the caption, i + 1 the i-th button.
class TRadioGroupInplaceEditor : public TGroupBoxInplaceEditor {
  ZEL_DECLARE_CLASS(TRadioGroupInplaceEditor, TGroupBoxInplaceEditor)
  using TCtorArg = TControl*;
  using TGroupBoxInplaceEditor::TGroupBoxInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  String GetText() override;
  void SetText(const String& Value) override;
  Boolean CanEditAt(const TPoint& P) override;
  // Has no logic of its own and drops the result: the choice of item rests on what CanEditAt
  // stores in FItemIndex. A CanEditAt without that side effect would leave SelectAt with no
  // effect.
  void SelectAt(const TPoint& P) override { CanEditAt(P); }
  Integer ItemIndex() const { return FItemIndex; }
  TRect RadioItemRect(Integer Index);

 private:
  // Starts at the caption, so there is a target even before a point is given. The value is shifted
  // by one against the buttons: 3 stands for button 2.
  Integer FItemIndex = 0;
};

class TExButtonInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TExButtonInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  // The caption stands left of the box.
  Boolean CaptionAtLeft();
};

class TPanelInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TPanelInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
};

// Controls whose texts are items: only an item pointed at can be edited.
class TMultiItemsInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TMultiItemsInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  Boolean CanEditAt(const TPoint& P) override;
  void SelectAt(const TPoint& P) override;
  // Together with GetItemCount, ItemText and SetItemText this is what a descendant must supply.
  // Choosing an item and keeping its index is done once, in this class.
  virtual void GetItemRect(Integer Index, TRect& Rect) = 0;
  virtual Integer GetItemCount() = 0;
  Integer ItemIndex() const { return FItemIndex; }
  // The chosen item's text; nothing while no item is chosen.
  String GetText() override;
  void SetText(const String& Value) override;

 protected:
  // Index is always a valid item here.
  virtual String ItemText(Integer Index) = 0;
  virtual void SetItemText(Integer Index, const String& Value) = 0;
  // Asks for the count anew on each call, so an index left over after items were removed no longer
  // counts as chosen. With FItemIndex 3 and three items left, the result is false.
  Boolean ItemChosen() { return FItemIndex >= 0 && FItemIndex < GetItemCount(); }

 public:

 protected:
  // A band one text line high, centred vertically in R.
  TRect TextBand(const TRect& R);
  // Starts at -1 because 0 is already a real item. Descendants can reach it, but ItemChosen is the
  // test to use before passing it on.
  Integer FItemIndex = -1;
};

class TTabCtrlInplaceEditor : public TMultiItemsInplaceEditor {
  ZEL_DECLARE_CLASS(TTabCtrlInplaceEditor, TMultiItemsInplaceEditor)
  using TCtorArg = TControl*;
  using TMultiItemsInplaceEditor::TMultiItemsInplaceEditor;
  String ItemText(Integer Index) override;
  void SetItemText(Integer Index, const String& Value) override;
  // Of the item editors in this header, this is the one that overrides the update mode. The others
  // keep the inherited one.
  Boolean ImmediateUpdate() override { return true; }
  void GetItemRect(Integer Index, TRect& Rect) override;
  Integer GetItemCount() override;
};

class TStatusBarInplaceEditor : public TMultiItemsInplaceEditor {
  ZEL_DECLARE_CLASS(TStatusBarInplaceEditor, TMultiItemsInplaceEditor)
  using TCtorArg = TControl*;
  using TMultiItemsInplaceEditor::TMultiItemsInplaceEditor;
  String ItemText(Integer Index) override;
  void SetItemText(Integer Index, const String& Value) override;
  // Unlike the tab editor, this one adjusts the look of the edit but leaves the update mode alone.
  void SetupEditor(TDsnInplaceEditor* Edit) override;
  void GetItemRect(Integer Index, TRect& Rect) override;
  Integer GetItemCount() override;
};

class THeaderCtrlInplaceEditor : public TMultiItemsInplaceEditor {
  ZEL_DECLARE_CLASS(THeaderCtrlInplaceEditor, TMultiItemsInplaceEditor)
  using TCtorArg = TControl*;
  using TMultiItemsInplaceEditor::TMultiItemsInplaceEditor;
  String ItemText(Integer Index) override;
  void SetItemText(Integer Index, const String& Value) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
  void GetItemRect(Integer Index, TRect& Rect) override;
  Integer GetItemCount() override;
};

// Nodes by their absolute index.
class TTreeViewInplaceEditor : public TMultiItemsInplaceEditor {
  ZEL_DECLARE_CLASS(TTreeViewInplaceEditor, TMultiItemsInplaceEditor)
  using TCtorArg = TControl*;
  using TMultiItemsInplaceEditor::TMultiItemsInplaceEditor;
  String ItemText(Integer Index) override;
  void SetItemText(Integer Index, const String& Value) override;
  void GetItemRect(Integer Index, TRect& Rect) override;
  // Must cover the same numbering as ItemText and GetItemRect, that is, absolute node indexes, or
  // ItemChosen would accept or refuse the wrong nodes.
  Integer GetItemCount() override;
};

// Row 0 is the column headers, row r item r - 1; column 0 the caption, column c
// sub-item c - 1. Only a cell pointed at can be edited.
class TListViewInplaceEditor : public TNonOpaqueInplaceEditor {
  ZEL_DECLARE_CLASS(TListViewInplaceEditor, TNonOpaqueInplaceEditor)
  using TCtorArg = TControl*;
  using TNonOpaqueInplaceEditor::TNonOpaqueInplaceEditor;
  void GetEditRect(TRect& Rect) override;
  String GetText() override;
  void SetText(const String& Value) override;
  void SetupEditor(TDsnInplaceEditor* Edit) override;
  Boolean CanEditAt(const TPoint& P) override;
  // As in the radio group, the hit test is what picks the cell. The result is dropped because the
  // caller only wants the selection.
  void SelectAt(const TPoint& P) override { CanEditAt(P); }
  Integer Row() const { return FRow; }
  Integer Column() const { return FColumn; }
  // Sets both halves at once, so that they always describe one cell. SetCell(0, 2) means the
  // header of column 2, SetCell(3, 0) the caption of item 2, and SetCell(3, 2) sub-item 1 of item
  // 2.
  void SetCell(Integer Row, Integer Column) {
    FRow = Row;
    FColumn = Column;
  }

 private:
  // Both start at -1 because 0 is a real value for each: row 0 is the headers and column 0 the
  // captions.
  Integer FRow = -1, FColumn = -1;
};

void RegisterStdInplaceEditors();
