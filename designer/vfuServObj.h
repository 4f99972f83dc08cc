// The service windows the designer puts on the design surface beside the designed
// controls: grab handles and their settings, icons (and labels) of non-visual
// components, ghosts of moved controls, alignment rulers and the look of tab-order
// markers. The designer creates and frees them; they never belong to the Root and
// are never streamed.
#pragma once

#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

class TqCustomFormDesigner;
class TComponentCaption;

enum TVerticalAlignment : Byte { taAlignTop, taAlignBottom, taVerticalCenter };

enum TMarkerShape : Byte { msReactangle, msCircle, msRoundRect };

class TSmallRect;

// Settings of the grab handles and owner of the eight handle windows.
class TqBoundCtrl : public TPersistent {
  ZEL_DECLARE_CLASS(TqBoundCtrl, TPersistent)
  explicit TqBoundCtrl(TqCustomFormDesigner* Designer);
  ~TqBoundCtrl() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  void FreeHandles();
  void Recreate();
  void SetMarkTarget(TControl* Item);
  TControl* Target() const { return FMarks[0]; }
  void Update();
  TSmallRect* HandleAt(const TPoint& ScreenP) const;
  TSmallRect* Handle(Integer Slot) const { return FHandles[Slot]; }
  void HideHandles();
  void InvalidateHandles();

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Integer GetGrabSize() const { return FGrabSize; }
  void SetGrabSize(Integer Value);
  TMarkerShape GetMarkerShape() const { return FMarkerShape; }
  void SetMarkerShape(TMarkerShape Value);
  Boolean GetLocked() const { return FLocked; }
  void SetLocked(Boolean Value);
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Boolean GetLocal() const { return FLocal; }
  void SetLocal(Boolean Value);
  Boolean GetDrawMultSel() const { return FDrawMultSel; }
  void SetDrawMultSel(Boolean Value);
  TqCustomFormDesigner* Designer() const { return FDesigner; }

 private:
  friend class TSmallRect;
  TControl* FMarks[1] = {nullptr};
  TSmallRect* FHandles[9] = {};
  TColor FColor = clBlack;
  Integer FGrabSize = 7;
  TqCustomFormDesigner* FDesigner;
  Boolean FLocked = false;
  TMarkerShape FMarkerShape = msRoundRect;
  TBitmap* FBitmap;
  Boolean FVisible = true, FLocal = true, FDrawMultSel = true;
};

// One grab handle: slot 1..8 (corners 1-4, middles 5-8), centred on its point.
class TSmallRect : public TCustomControl {
  ZEL_DECLARE_CLASS(TSmallRect, TCustomControl)
  TSmallRect(TqBoundCtrl* BoundCtrl, Integer X, Integer Y, TWinControl* ParentWindow, Integer Slot);
  ~TSmallRect() override;
  void Place(Integer X, Integer Y);
  Integer Slot() const { return FSlot; }
  TqBoundCtrl* BoundCtrl() const { return FBoundCtrl; }
  static TCursor SlotCursor(Integer Slot);

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;

 private:
  TqBoundCtrl* FBoundCtrl;
  Integer FSlot;
};

// The 28 x 28 icon standing for a non-visual component; moving it moves the
// component's design position.
class TComponentIcon : public TCustomControl {
  ZEL_DECLARE_CLASS(TComponentIcon, TCustomControl)
  TComponentIcon(TqCustomFormDesigner* Designer, Boolean ShowCaption, TWinControl* AParent, TComponent* Component);
  ~TComponentIcon() override;
  TComponent* Component() const { return FComponent; }
  // The palette picture of the component's class (else the designer's "no icon").
  TBitmap* Bitmap() const { return FBitmap; }
  TComponentCaption* Caption() const { return FCaption; }
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  void SetCaptionFont(TFont* Font);
  void UpdatePosition();
  void ChangeScale(Integer, Integer) override {}

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;

 private:
  Boolean FFlat = true;
  TComponent* FComponent;
  TBitmap* FBitmap;
  TComponentCaption* FCaption = nullptr;
};

class TComponentCaption : public TCustomControl {
  ZEL_DECLARE_CLASS(TComponentCaption, TCustomControl)
  explicit TComponentCaption(TComponentIcon* Icon);
  ~TComponentCaption() override;
  void Reposition();
  TComponentIcon* Icon() const { return FIcon; }
  void DetachIcon() { FIcon = nullptr; }
  void ChangeScale(Integer, Integer) override {}

 protected:
  void Paint() override;

 private:
  TComponentIcon* FIcon;
};

// The picture of a control while it is moved: the control is hidden and its
// snapshot follows the mouse as a top-level window.
class TDraggedControl : public TCustomControl {
  ZEL_DECLARE_CLASS(TDraggedControl, TCustomControl)
  TDraggedControl(TControl* Control, const TPoint& ScreenPos);
  ~TDraggedControl() override;
  void MoveBy(Integer DX, Integer DY);
  TControl* Control() const { return FControl; }
  TPoint StartPos() const { return {FX, FY}; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

 private:
  void PlaceAt(Integer X, Integer Y);
  Integer FX, FY;
  TControl* FControl;
  TBitmap* FBitmap;
  Boolean FWasVisible = false, FStyleAdded = false;
};

// A thin coloured guideline in screen coordinates; the mouse passes through it.
class TAlignRuler : public TCustomControl {
  ZEL_DECLARE_CLASS(TAlignRuler, TCustomControl)
  TAlignRuler(const TRect& R, TColor Color);
  void ShowRuler();
  TRect Line() const { return FLine; }
  void SetLine(const TRect& R) { FLine = R; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

 private:
  TRect FLine;
};

// The look of tab-order number markers.
class TTabOrderIcons : public TPersistent {
  ZEL_DECLARE_CLASS(TTabOrderIcons, TPersistent)
  TTabOrderIcons();
  ~TTabOrderIcons() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* V) { FFont->Assign(V); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V) { FWidth = V; }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer V) { FHeight = V; }
  TAlignment GetHorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(TAlignment V) { FHorzAlign = V; }
  TVerticalAlignment GetVertAlign() const { return FVertAlign; }
  void SetVertAlign(TVerticalAlignment V) { FVertAlign = V; }
  // No operation of this system starts marking, so these answer "not marking".
  Boolean IsMarking() const { return false; }
  void StopMarking() {}
  Boolean MarkerClicked(TControl*) { return false; }

 private:
  TColor FColor = clMaroon;
  TFont* FFont;
  Integer FWidth = 0, FHeight = 0;
  TAlignment FHorzAlign = taLeftJustify;
  TVerticalAlignment FVertAlign = taAlignBottom;
};

Boolean IsServiceWindow(TControl* C);

// Fills the four bands of width Size around R (left and right bands from
// R.Top - Size to R.Bottom + Size) with a white and grey checker: the hatched frame
// of a designed form on the design surface.
void DrawHatchFrame(TCanvas* Canvas, const TRect& R, Integer Size);
