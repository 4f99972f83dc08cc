// The platform's Buttons unit: speed buttons (graphic controls with a glyph, groups
// and a down state) and bitmap buttons (push buttons with a glyph and stock kinds).
//
// A glyph bitmap holds NumGlyphs images side by side: up, disabled, clicked, down.
// Its bottom-left pixel is the transparent colour. Missing images are made from the
// first one (the disabled one embossed in the button shadow and highlight colours).
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/StdCtrls.h"

enum TButtonLayout : Byte { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState : Byte { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonStyle : Byte { bsAutoDetect, bsWin31, bsNew };
enum TBitBtnKind : Byte { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
using TNumGlyphs = Integer;

// Where a glyph and a caption go inside a button's client rectangle.
struct TButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextRect;
};
TButtonLayoutResult CalcButtonLayout(const TRect& Client, TSize GlyphSize, TSize TextSize, TButtonLayout Layout,
                                     Integer Margin, Integer Spacing);

class TSpeedButton : public TGraphicControl {
  ZEL_DECLARE_CLASS(TSpeedButton, TGraphicControl)
  using TCtorArg = TComponent*;
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  static void RegisterMembers();

  Boolean GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(Boolean Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  Boolean Down() const { return FDown; }
  Boolean GetDown() const { return FDown; }
  // Ignored for a button outside a group; a down group button goes up only when the
  // group allows all up. Going down raises the others of the group.
  void SetDown(Boolean Value);
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  TBitmap* Glyph() const { return FGlyph; }
  TBitmap* GetGlyph() const { return FGlyph; }
  void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  TNumGlyphs GetNumGlyphs() const { return FNumGlyphs; }
  // 1..4.
  void SetNumGlyphs(TNumGlyphs Value);
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean Value);
  // How it is drawn now.
  TButtonState State() const { return FState; }
  Boolean MouseInControl() const { return FMouseInControl; }
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Dispatch(TMessage& Message) override;
  void Loaded() override;

 private:
  void GlyphChanged(TObject*);
  void UpdateExclusive();
  TBitmap* FGlyph;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FGroupIndex = 0, FMargin = -1, FSpacing = 4;
  TNumGlyphs FNumGlyphs = 1;
  TButtonState FState = bsUp;
  Boolean FAllowAllUp = false, FDown = false, FFlat = false, FTransparent = true;
  Boolean FDragging = false, FMouseInControl = false;
};

class TBitBtn : public TButton {
  ZEL_DECLARE_CLASS(TBitBtn, TButton)
  using TCtorArg = TComponent*;
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  static void RegisterMembers();
  void Click() override;

  TBitmap* Glyph() const { return FGlyph; }
  TBitmap* GetGlyph() const { return FGlyph; }
  // A glyph of one's own makes the kind bkCustom.
  void SetGlyph(TBitmap* Value);
  TBitBtnKind GetKind() const { return FKind; }
  // A stock kind sets the glyph, the caption, the modal result and Default/Cancel.
  void SetKind(TBitBtnKind Value);
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  TNumGlyphs GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  TButtonStyle GetStyle() const { return FStyle; }
  void SetStyle(TButtonStyle Value) { FStyle = Value; }

 protected:
  void PaintButton(TCanvas* Canvas) override;

 private:
  Boolean IsCustom() const { return FKind == bkCustom; }
  Boolean IsCustomCaption();
  Boolean IsNumGlyphsStored() const;
  void GlyphChanged(TObject*);
  TBitmap* FGlyph;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1, FSpacing = 4;
  TNumGlyphs FNumGlyphs = 1;
  TButtonStyle FStyle = bsAutoDetect;
  Boolean FSettingKind = false;
};

// The caption and modal result of a stock kind ("OK", mrOk ...).
String BitBtnCaption(TBitBtnKind Kind);
TModalResult BitBtnModalResult(TBitBtnKind Kind);

void Buttons_Initialize();
