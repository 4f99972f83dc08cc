// The two-column list the object inspector is built on, and the tree of rows it shows.
//
//  - TDualList: a virtual list of fixed-height rows, a name cell left of a movable
//    split line and a value cell right of it. It holds no row data: it knows how
//    many rows there are and asks DrawItem for each cell. One embedded edit
//    (Editor, made by CreateEditor and owned by the list) floats over the value
//    cell of the selected row. Rows scroll whole; the split line is dragged with
//    the mouse; holding the button outside the list scrolls it every 5 ms.
//  - TPropertyItem / TPropListRoot: a tree of rows with folding. The root flattens
//    the expanded part of the tree into the visible rows and can save the view
//    (expanded paths, selected path, top row) before a refill and restore it when
//    the last EndUpdate rebuilds the rows.
//  - TCustomPropList: a TDualList whose rows are the root's visible items, drawn
//    indented by level with a gutter, folding boxes and a selection marker, and
//    with an incremental search among the siblings of the selected row (Tab turns
//    it on and off; typed letters select the first sibling whose caption starts
//    with them).
//
// Ownership: an item owns its children; collapsing an item frees them and
// expanding asks the root (ExpandItem) for new ones. The list owns its root.
// Coordinates are client pixels of the list.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "designer/objinsp/vqExtEdit.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"

class TDualList : public TCustomControl {
  ZEL_DECLARE_CLASS(TDualList, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TDualList(TComponent* AOwner);
  ~TDualList() override;
  static void RegisterMembers();

  void WndProc(TMessage& Message) override;
  Boolean ExecuteAction(TBasicAction* Action) override;
  Boolean UpdateAction(TBasicAction* Action) override;

  Integer GetItemCount() const { return FItemCount; }
  void SetItemCount(Integer Value);
  Integer GetSplitPos() const { return FSplitPos; }
  void SetSplitPos(Integer Value);
  Integer GetItemIndex() const { return FItemIndex; }
  virtual void SetItemIndex(Integer Value);
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer Value);
  Integer GetTopItem() const { return FTopItem; }
  void SetTopItem(Integer Value);
  Boolean GetShowGrid() const { return FShowGrid; }
  void SetShowGrid(Boolean Value);
  Boolean GetEditorVisible() const { return FEditorVisible; }
  void SetEditorVisible(Boolean Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetShowSelFrame() const { return FShowSelFrame; }
  void SetShowSelFrame(Boolean Value);
  Boolean Splitting() const { return FSplitting; }
  TTimer* ScrollTimer() const { return FScrollTimer; }

  // Top = (Index - TopItem) x ItemHeight, the full client width.
  TRect ItemRect(Integer Index);
  // The row under Y, clamped to the rows (-1 when there are none).
  Integer ItemAtY(Integer Y);
  // Whole rows the client area holds; 0 without a window.
  Integer VisibleItemCount();
  // Text vertically placed in Rect (not clipped to one line).
  void DrawCellText(TRect Rect, const String& Text, TAlignment Alignment);
  void DrawCellTextW(TRect Rect, const String& Text, TAlignment Alignment) { DrawCellText(Rect, Text, Alignment); }

  virtual void UpdateEditor();

  // The editor over the selected value cell; the list owns it. The application
  // sends it characters typed elsewhere.
  TCustomEditEx* Editor = nullptr;

 protected:
  virtual void FocusEditor();
  virtual void DrawItem(const TRect& Rect, Integer Column, Integer Index, Boolean Selected);
  virtual TCustomEditEx* CreateEditor();
  virtual Boolean IsFullWidthRow(Integer) { return false; }

  void CreateParams(TCreateParams& Params) override;
  void CreateHandle() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

  // Makes the editor by CreateEditor, replacing the one there was. The constructor
  // calls it; a descendant whose CreateEditor answers another class calls it again
  // in its own constructor (C++ does not reach overrides from a base constructor).
  void InstallEditor();
  // Shows the editor over row Index's value cell, or hides it where no row can be edited.
  void PlaceEditor(Integer Index);
  void UpdateScrollBar();
  void DrawSelFrame();
  Boolean Designing() const { return ComponentState().Contains(csDesigning); }
  void ScrollTimerTick(TObject* Sender);
  void EditorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void VScroll(WPARAM WParam);
  void Resized();

  Integer FItemCount = 0;
  Integer FSplitPos = 100;
  Integer FItemIndex = -1;
  Integer FItemHeight = 17;
  Integer FSplitDragOffset = 0;
  Integer FTopItem = 0;
  Boolean FSplitting = false;
  TTimer* FScrollTimer = nullptr;
  Cardinal FLastClickTick = 0;
  Boolean FShowGrid = true;
  Boolean FEditorVisible = true;
  TBorderStyle FBorderStyle = bsNone;
  Boolean FShowSelFrame = false;
  // The dotted pattern of the grid lines, made for the list colour it was drawn with.
  std::unique_ptr<TBitmap> FGridPattern;
  TColor FGridPatternColor = clNone;
};

class TPropListRoot;
class TCustomPropList;

class TPropertyItem : public TObject {
  ZEL_DECLARE_CLASS(TPropertyItem, TObject)
  TPropertyItem() = default;
  // Frees the children without notifying the root.
  ~TPropertyItem() override;

  virtual void Changed();
  virtual String GetName() { return String(); }
  // Frees the children; collapsing calls it.
  virtual void Clear();
  virtual Boolean CanExpand() { return false; }
  // False for a row that spans both columns (a category).
  virtual Boolean HasValue() { return true; }
  virtual Boolean SameAs(TPropertyItem* Item);

  Integer Count() const { return FItems ? static_cast<Integer>(FItems->size()) : 0; }
  // nullptr when there are no children or I is out of range.
  TPropertyItem* Items(Integer I) const;
  // The item becomes a child (owned) and the root is told.
  void Add(TPropertyItem* Item) { Insert(Count(), Item); }
  void Insert(Integer Index, TPropertyItem* Item);
  void Delete(Integer Index);
  Boolean IsRoot() const { return FParent == nullptr; }
  TPropertyItem* Root();
  Integer Level() const;
  // The names from the root down, joined by "\".
  String GetPath();
  Boolean GetExpanded() const { return FExpanded; }
  void SetExpanded(Boolean Value);
  TPropertyItem* Parent() const { return FParent; }

  String Caption;

 protected:
  void FreeItems();

  std::unique_ptr<std::vector<TPropertyItem*>> FItems;
  Boolean FExpanded = false;
  TPropertyItem* FParent = nullptr;
};

class TPropListRoot : public TPropertyItem {
  ZEL_DECLARE_CLASS(TPropListRoot, TPropertyItem)
  explicit TPropListRoot(TCustomPropList* AOwner);

  void Changed() override;
  // Fills an item that is being expanded with its children; none here.
  virtual void ExpandItem(TPropertyItem*) {}

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  void BuildList();
  // -1 when the item is not shown.
  Integer IndexOf(TPropertyItem* Item);
  // The visible row I (nullptr out of range).
  TPropertyItem* VisibleItems(Integer I);
  // The length of the list as it stands; a pending rebuild is not made.
  Integer VisibleCount() const { return static_cast<Integer>(FVisibleItems.size()); }
  void SaveState();
  void RestoreState();
  Boolean HasSavedState() const { return FSavedExpanded != nullptr; }
  TCustomPropList* Owner() const { return FOwner; }

 protected:
  TCustomPropList* FOwner;
  std::vector<TPropertyItem*> FVisibleItems;
  Integer FUpdateCount = 0;
  Boolean FDirty = false;
  std::unique_ptr<std::set<String>> FSavedExpanded;
  String FSavedSelected;
  Integer FSavedTopItem = 0;
};

enum TCellType : Byte { ctPropName, ctPropValue, ctCategory };

ZEL_EVENT_TYPE(TGetCellParamsEvent,
               u"procedure(Sender: TObject; Node: TPropertyItem; Canvas: TCanvas; CellType: TCellType; var "
               u"Alignment: TAlignment) of object",
               void(TObject* Sender, TPropertyItem* Node, TCanvas* Canvas, TCellType CellType, TAlignment& Alignment))
ZEL_EVENT_TYPE(TCustomPropDrawEvent,
               u"procedure(Sender: TObject; const R: TRect; CellType: TCellType; Node: TPropertyItem; Alignment: "
               u"TAlignment) of object",
               void(TObject* Sender, const TRect& R, TCellType CellType, TPropertyItem* Node, TAlignment Alignment))

class TCustomPropList : public TDualList {
  ZEL_DECLARE_CLASS(TCustomPropList, TDualList)
  using TCtorArg = TComponent*;
  explicit TCustomPropList(TComponent* AOwner);
  ~TCustomPropList() override;

  void WndProc(TMessage& Message) override;

  TPropListRoot* Root() const { return FRoot; }
  // The visible item at ItemIndex; nullptr when none is selected.
  TPropertyItem* SelectedItem();
  // (Level + 1) x IndentStep + GutterMargin; for a visible row (0 past the end).
  Integer ItemIndentOfLevel(Integer Level) const { return (Level + 1) * FIndentStep + FGutterMargin; }
  Integer ItemIndent(Integer Index);

  Boolean GetShowGutter() const { return FShowGutter; }
  void SetShowGutter(Boolean Value);
  TColor GetcGutterBnd() const { return FcGutterBnd; }
  void SetcGutterBnd(TColor Value);
  TColor GetcGutter() const { return FcGutter; }
  void SetcGutter(TColor Value);
  TColor GetcHighlight() const { return FcHighlight; }
  void SetcHighlight(TColor Value);
  TColor GetcHighlightText() const { return FcHighlightText; }
  void SetcHighlightText(TColor Value);
  TBitmap* GetFoldingIcon() const { return FFoldingIcon; }
  void SetFoldingIcon(TBitmap* Value);

  // Incremental search among the siblings of the selected row.
  Boolean GetSearchMode() const { return FSearchMode; }
  void SetSearchMode(Boolean Value);
  const String& SearchText() const { return FSearchText; }

  TGetCellParamsEvent OnGetCellParams;
  TCustomPropDrawEvent OnDrawPropCell;

 protected:
  virtual TPropListRoot* CreateRoot();
  // Makes the root by CreateRoot, replacing the one there was; as InstallEditor.
  void InstallRoot();
  void FreeRoot();
  virtual void GetCellParams(TPropertyItem* Node, TCellType CellType, TAlignment& Alignment);
  virtual void DrawCell(const TRect&, TPropertyItem*, TCellType, TAlignment) {}

  TCustomEditEx* CreateEditor() override;
  void DrawItem(const TRect& Rect, Integer Column, Integer Index, Boolean Selected) override;
  Boolean IsFullWidthRow(Integer Index) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void FocusEditor() override;
  void DoExit() override;
  void Click() override;

  // Selects the first sibling of the selected row whose caption starts with S.
  void SearchFor(const String& S);
  void PlaceSearchCaret();
  void DrawGutter(const TRect& Row, Integer Index, Integer Indent);
  void DrawFoldingBox(Integer X, const TRect& Row, Boolean Expanded);
  void DrawSelectionMarker(Integer M, const TRect& Row);

  TPropListRoot* FRoot = nullptr;
  Boolean FShowGutter = true;
  TColor FcGutterBnd = clGray;
  TColor FcGutter = clInfoBk;
  Integer FIndentStep = 12;
  Integer FGutterMargin = 3;
  TColor FcHighlight = clHighlight;
  TColor FcHighlightText = clHighlightText;
  TBitmap* FFoldingIcon = nullptr;
  Boolean FSearchMode = false;
  String FSearchText;
};

void vqDlList_Initialize();
