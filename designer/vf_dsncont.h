// TDesignSurface: a scrolling control in which a form designer shows the form it
// designs as a child window instead of a free top-level window. Rulers run along
// the top and left edges, a hatched band with grab squares surrounds the form,
// dragging the band's right edge, bottom edge or bottom-right corner resizes the
// form, and scroll bars and the wheel scroll it when it does not fit.
//
// Geometry (client coordinates of the surface):
//   SurfaceOrigin = (27, 23) with the rulers, else (0, 0); plus (FrameSize,
//   FrameSize) with the frame. The hosted form's window stands at
//   SurfaceOrigin - ScrollPos; the scroll range is what lies beyond the client
//   area plus a 20-pixel margin.
//
// The form's window is re-parented in the window system only: the form keeps
// Parent nil, so the designer still treats it as a top-level design form. The
// designer forwards the form's moves and sizing to the surface (UpdateScrollBars,
// AdjustSizingRect) through its hook.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

class TqCustomFormDesigner;

enum TRulerUnits : Byte { ruCantimeters, ruPixels, ruInches };

class TDesignSurface : public TCustomControl {
  ZEL_DECLARE_CLASS(TDesignSurface, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TDesignSurface(TComponent* AOwner);
  ~TDesignSurface() override;
  static void RegisterMembers();

  // ---- The hosted form
  TCustomForm* HostedForm() const { return FHostedForm; }
  void SetHostedForm(TCustomForm* Form);
  // The form designer behind the hosted form's designer; nullptr when none.
  TqCustomFormDesigner* HostedDesigner() const;
  Boolean FrameActive() const { return FFrameActive; }
  void SetFrameActive(Boolean Value);
  void UpdateScrollBars();
  // Pins the top-left corner of a sizing rectangle (screen coordinates) to the
  // form's place on the surface, keeping the size the user chose.
  void AdjustSizingRect(TRect& Rect);
  void ResetView();

  // ---- Geometry
  TPoint RulerSize() const { return {27, 23}; }
  TPoint SurfaceOrigin() const;
  TPoint ScrollPos() const { return FScrollPos; }
  // How far each direction scrolls (0 when the form fits).
  TPoint ScrollRange();
  void ScrollTo(TPoint P);
  // The cursor of the resize frame at a client point: crSizeNWSE, crSizeWE,
  // crSizeNS, or crDefault off the frame (and always with no form or a read-only
  // designer).
  TCursor FrameHitTest(Integer X, Integer Y);
  Boolean Resizing() const { return FResizing; }
  // True when the hosted form is shown without caption and borders.
  Boolean BordersHidden() const;
  LONG_PTR SavedStyle() const { return FSavedStyle; }

  // ---- Properties
  TRulerUnits GetUseUnits() const { return FUseUnits; }
  void SetUseUnits(TRulerUnits Value);
  Boolean GetFlatScrollBars() const { return FFlatScrollBars; }
  void SetFlatScrollBars(Boolean Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetHideFormBorders() const { return FHideFormBorders; }
  void SetHideFormBorders(Boolean Value);
  Boolean GetShowRuler() const { return FShowRuler; }
  void SetShowRuler(Boolean Value);
  Boolean GetShowFrame() const { return FShowFrame; }
  void SetShowFrame(Boolean Value);
  Integer GetFrameSize() const { return FFrameSize; }
  void SetFrameSize(Integer Value);
  Boolean GetRulerClientArea() const { return FRulerClientArea; }
  void SetRulerClientArea(Boolean Value);

  Boolean ExecuteAction(TBasicAction* Action) override;
  Boolean UpdateAction(TBasicAction* Action) override;
  void SetFocus() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AttachForm();
  void DetachForm();
  void HideBorders();
  void RestoreBorders();
  void DrawRulers();
  void DrawFrame();
  void ScrollMessage(Integer Bar, WORD Code);
  void SetBar(Integer Bar, Integer Page, Integer Range, Integer Pos);
  // The hosted form's window size (the form's Width and Height track it).
  Integer FormWidth() const;
  Integer FormHeight() const;

  TCustomForm* FHostedForm = nullptr;
  TPoint FScrollPos{0, 0};
  LONG_PTR FSavedStyle = 0;
  Boolean FFrameActive = false;
  Boolean FResizing = false;
  TCursor FGrabKind = crDefault;
  TPoint FGrabOffset{0, 0};
  TRulerUnits FUseUnits = ruPixels;
  Boolean FFlatScrollBars = false;
  TBorderStyle FBorderStyle = bsNone;
  Boolean FHideFormBorders = false;
  Boolean FShowRuler = true;
  Boolean FShowFrame = true;
  Integer FFrameSize = 8;
  Boolean FRulerClientArea = false;
};

void vf_dsncont_Initialize();
