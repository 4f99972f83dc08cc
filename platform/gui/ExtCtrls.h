// The platform's ExtCtrls unit: panels, splitters, images, shapes, bevels, paint
// boxes, timers and radio groups.
//
// Graphic controls (shape, bevel, paint box, image, splitter) draw in their
// parent's WM_PAINT; the panel and the radio group have windows. Timers sit on one
// hidden utility window of the win layer and fire through its WM_TIMER, so they run
// on the virtual clock of the headless backend like any other timer.
#pragma once

#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// Draws a 3-D frame of Width pixels inside Rect (top-left in TopColor, bottom-right
// in BottomColor) and shrinks Rect by it.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width);

// ---- TShape ---------------------------------------------------------------------
enum TShapeType : Byte { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
  ZEL_DECLARE_CLASS(TShape, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  static void RegisterMembers();
  TPen* Pen() const { return FPen; }
  TPen* GetPen() const { return FPen; }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* Brush() const { return FBrush; }
  TBrush* GetBrush() const { return FBrush; }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TShapeType Shape() const { return FShape; }
  TShapeType GetShape() const { return FShape; }
  void SetShape(TShapeType Value);

 protected:
  void Paint() override;

 private:
  void StyleChanged(TObject*) { Invalidate(); }
  TPen* FPen;
  TBrush* FBrush;
  TShapeType FShape = stRectangle;
};

// ---- TBevel ---------------------------------------------------------------------
enum TBevelStyle : Byte { bsLowered, bsRaised };
enum TBevelShape : Byte { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TGraphicControl {
  ZEL_DECLARE_CLASS(TBevel, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TBevel(TComponent* AOwner);
  static void RegisterMembers();
  TBevelShape GetShape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle GetStyle() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ---- TPaintBox ------------------------------------------------------------------
class TPaintBox : public TGraphicControl {
  ZEL_DECLARE_CLASS(TPaintBox, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TPaintBox(TComponent* AOwner);
  static void RegisterMembers();
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// ---- TImage ---------------------------------------------------------------------
class TImage : public TGraphicControl {
  ZEL_DECLARE_CLASS(TImage, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  static void RegisterMembers();
  TPicture* Picture() const { return FPicture; }
  TPicture* GetPicture() const { return FPicture; }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  // The picture's bitmap canvas; an empty picture gets a bitmap of the control's
  // size first. EInvalidOperation when the picture holds another kind of graphic.
  TCanvas* Canvas();
  Boolean GetStretch() const { return FStretch; }
  void SetStretch(Boolean Value);
  Boolean GetCenter() const { return FCenter; }
  void SetCenter(Boolean Value);
  Boolean GetProportional() const { return FProportional; }
  void SetProportional(Boolean Value);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean Value);
  void SetAutoSize(Boolean Value) override;
  // Where the picture is drawn in client coordinates.
  TRect DestRect();
  TNotifyEvent OnProgress;

 protected:
  void Paint() override;
  Boolean CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;

 private:
  void PictureChanged(TObject* Sender);
  TPicture* FPicture;
  Boolean FStretch = false, FCenter = false, FProportional = false, FTransparent = false;
  Boolean FDrawing = false;
};

// ---- TTimer ---------------------------------------------------------------------
class TTimer : public TComponent {
  ZEL_DECLARE_CLASS(TTimer, TComponent)
  using TCtorArg = TComponent*;
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  static void RegisterMembers();
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);
  Cardinal GetInterval() const { return FInterval; }
  void SetInterval(Cardinal Value);
  // OnTimer is a published event: assigning it (a script does so) restarts the timer.
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);
  // Whether the win layer's timer is running now.
  Boolean Active() const { return FTimerId != 0; }

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  friend struct TTimerWindow;
  void UpdateTimer();
  Boolean FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  UINT_PTR FTimerId = 0;
};

// ---- TCustomPanel / TPanel ------------------------------------------------------
enum TPanelBevel : Byte { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelWidth = Integer;
using TBorderWidth = Integer;

class TCustomPanel : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomPanel, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TCustomPanel(TComponent* AOwner);
  static void RegisterMembers();
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TPanelBevel GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  Integer GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer Value);
  Integer GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetParentBackground() const { return FParentBackground; }
  void SetParentBackground(Boolean Value);
  Boolean GetFullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(Boolean Value) { FFullRepaint = Value; }
  // The pixels the frame takes on each side (border style, bevels and border width).
  Integer FrameWidth() const;

 protected:
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;

 private:
  void FrameChanged();
  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone, FBevelOuter = bvRaised;
  Integer FBevelWidth = 1, FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  Boolean FParentBackground = true, FFullRepaint = true;
};

class TPanel : public TCustomPanel {
  ZEL_DECLARE_CLASS(TPanel, TCustomPanel)
  using TCtorArg = TComponent*;
  using TCustomPanel::TCustomPanel;
};

// ---- TSplitter ------------------------------------------------------------------
enum TResizeStyle : Byte { rsNone, rsLine, rsUpdate, rsPattern };
ZEL_EVENT_TYPE(TCanResizeEvent, u"procedure(Sender: TObject; var NewSize: Integer; var Accept: Boolean) of object",
               void(TObject* Sender, Integer& NewSize, Boolean& Accept))

class TSplitter : public TGraphicControl {
  ZEL_DECLARE_CLASS(TSplitter, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TSplitter(TComponent* AOwner);
  static void RegisterMembers();
  Integer GetMinSize() const { return FMinSize; }
  void SetMinSize(Integer Value);
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
  Boolean GetAutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(Boolean Value) { FAutoSnap = Value; }
  Boolean GetBeveled() const { return FBeveled; }
  void SetBeveled(Boolean Value);
  // The control the splitter resizes: the one aligned to the same side that touches
  // it on the side it is aligned to (nullptr when none).
  TControl* FindNeighbour();
  // Whether the inverted line is on the screen now (line styles while dragging).
  Boolean LineVisible() const { return FLineVisible; }
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Dispatch(TMessage& Message) override;

 private:
  Boolean Horizontal() const { return FAlign == alTop || FAlign == alBottom; }
  void CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split);
  Boolean DoCanResize(Integer& NewSize);
  void DrawLine();
  void StopSizing(Boolean Apply);
  void UpdateControlSize();
  TControl* FControl = nullptr;  // the neighbour while a drag runs
  TPoint FDownPos;
  Integer FMinSize = 30, FMaxSize = 0, FNewSize = 0, FOldSize = -1, FSplit = 0;
  TResizeStyle FResizeStyle = rsPattern;
  Boolean FAutoSnap = true, FBeveled = false, FLineVisible = false;
  Integer FLinePos = 0;  // parent-client position of the drawn line
};

// ---- TCustomRadioGroup / TRadioGroup --------------------------------------------
// A group box whose items are radio buttons it owns and lays out in Columns; the
// buttons are not streamed (the Items are).
class TCustomRadioGroup : public TCustomGroupBox {
  ZEL_DECLARE_CLASS(TCustomRadioGroup, TCustomGroupBox)
  using TCtorArg = TComponent*;
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  static void RegisterMembers();
  TStrings* Items() const { return FItems; }
  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  Integer GetColumns() const { return FColumns; }
  // 1..16.
  void SetColumns(Integer Value);
  Integer ItemIndex() const { return FItemIndex; }
  Integer GetItemIndex() const { return FItemIndex; }
  // -1 for none; out of range values are clamped to -1..Items.Count-1.
  void SetItemIndex(Integer Value);
  // The radio button of item Index (valid until the items change).
  TRadioButton* Buttons(Integer Index) const;
  Integer ButtonCount() const { return static_cast<Integer>(FButtons.size()); }
  void GetChildren(TGetChildProc, TComponent*) override {}

 protected:
  void Loaded() override;
  void Resize() override;
  void Dispatch(TMessage& Message) override;

 private:
  void ItemsChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void UpdateButtons();
  void ArrangeButtons();
  TStringList* FItems;
  std::vector<TRadioButton*> FButtons;
  Integer FColumns = 1, FItemIndex = -1;
  Boolean FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  ZEL_DECLARE_CLASS(TRadioGroup, TCustomRadioGroup)
  using TCtorArg = TComponent*;
  using TCustomRadioGroup::TCustomRadioGroup;
};

// ---- TCustomControlBar / TControlBar ----------------------------------------------
// Each child control is a band: a raised frame with a grab handle on its left,
// placed in rows RowSize pixels high. Bands in a row keep their order from left to
// right and never overlap; rows without bands close up. Bands that no longer fit
// the bar's width (a band grown or moved into a full row, the bar narrowed) wrap to
// a new row below; with AutoSize the bar grows to hold it. With AutoDrag the user
// drags a band by its handle to another place in its row or to another row (below
// the last makes a new row); RowSnap puts a band's control at the top of its row
// (else it keeps its offset inside the row). The Picture, when set, is tiled
// behind the bands.
ZEL_EVENT_TYPE(TBandDragEvent, u"procedure(Sender: TObject; Control: TControl; var Drag: Boolean) of object",
               void(TObject* Sender, TControl* Control, Boolean& Drag))
ZEL_EVENT_TYPE(TBandMoveEvent, u"procedure(Sender: TObject; Control: TControl; var ARect: TRect) of object",
               void(TObject* Sender, TControl* Control, TRect& ARect))

class TCustomControlBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomControlBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TCustomControlBar(TComponent* AOwner);
  ~TCustomControlBar() override;
  static void RegisterMembers();

  // Band frame around a control: the handle's width on the left, the border elsewhere.
  static constexpr Integer GrabWidth = 11;
  static constexpr Integer BandBorder = 2;

  Boolean GetAutoDrag() const { return FAutoDrag; }
  void SetAutoDrag(Boolean Value) { FAutoDrag = Value; }
  TPicture* GetPicture() const { return FPicture; }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  Integer GetRowSize() const { return FRowSize; }
  void SetRowSize(Integer Value);
  Boolean GetRowSnap() const { return FRowSnap; }
  void SetRowSnap(Boolean Value);
  // The band of a control (its frame with the handle, in client coordinates) and
  // the row it sits in; the row count.
  TRect BandRect(TControl* Control) const;
  Integer RowOf(TControl* Control) const;
  Integer RowCount();
  // The control whose grab handle is at P (client coordinates), nullptr when none.
  TControl* BandAtHandle(TPoint P);
  // Moves the band of Control so that its frame starts at P (client coordinates),
  // as a drag does; OnBandMove may change the rectangle.
  void MoveBand(TControl* Control, TPoint P);
  // Whether a band drag is running now.
  TControl* Dragging() const { return FDragControl; }

  TBandDragEvent OnBandDrag;
  TBandMoveEvent OnBandMove;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Dispatch(TMessage& Message) override;
  // Lays the bands out in rows from where their controls are now.
  void LayoutBands(TControl* Moved = nullptr);
  // AutoSize: as high as the rows (one row when there are no bands).
  Boolean CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void AdjustSize() override;

 private:
  void PictureChanged(TObject*) { Invalidate(); }
  TPicture* FPicture;
  Boolean FAutoDrag = true, FRowSnap = true, FLayingOut = false;
  Integer FRowSize = 26;
  TControl* FDragControl = nullptr;
  TPoint FDragOffset;
  std::vector<std::pair<TControl*, Integer>> FRows;  // controls and their rows, set by the layout
};

class TControlBar : public TCustomControlBar {
  ZEL_DECLARE_CLASS(TControlBar, TCustomControlBar)
  using TCtorArg = TComponent*;
  using TCustomControlBar::TCustomControlBar;
};

void ExtCtrls_Initialize();
