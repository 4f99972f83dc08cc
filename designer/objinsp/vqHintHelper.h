// Item-level hints for custom controls, without the application's hint machinery.
//
// A control hands every window message to its TvqHintHelper (HandleMessage)
// before handling it. When the mouse rests over the control (Pause, 500 ms; only
// ShortPause, 50 ms, when this helper's hint was the last one shown), the helper
// sends the control VQM_HINTREQUEST with the mouse position in client
// coordinates (x in the low, y in the high 16 bits, signed) in WParam and the
// address of its TvqHintData in LParam. The control fills in the text and two
// rectangles in client coordinates, or leaves the text empty for no hint. The
// answer shows for one second in the one THintWindowEx shared by all helpers;
// mouse moves inside HintRect keep it, clicks, cancel-mode and the mouse leaving
// end it. A request by another helper takes the shared window over.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"

// The hint request; LParam points at a TvqHintData.
constexpr UINT VQM_HINTREQUEST = 0x7B00;

struct TvqHintData {
  String Text;     // '' means no hint
  TRect HintRect;  // mouse moves inside keep the shown hint
  // The hint's left edge is PosRect.Left and its top PosRect.Bottom (below the
  // item); PosRect.Left also bounds the width when the hint may not move left.
  TRect PosRect;
};

class TvqHintHelper;

class THintWindowEx : public THintWindow {
  ZEL_DECLARE_CLASS(THintWindowEx, THintWindow)
  explicit THintWindowEx(TComponent* AOwner) : THintWindow(AOwner) {}
  // Shows Data (screen coordinates) for Helper; false (and hidden) when there is
  // no helper or no text.
  Boolean ShowData(const TvqHintData& Data, TvqHintHelper* Helper);
  TvqHintHelper* HintOwner() const { return FHintOwner; }
  void SetHintOwner(TvqHintHelper* Value) { FHintOwner = Value; }
  const String& Text() const { return FText; }

 protected:
  void Paint() override;

 private:
  TvqHintHelper* FHintOwner = nullptr;
  String FText;
};

class TvqHintHelper : public TPersistent {
  ZEL_DECLARE_CLASS(TvqHintHelper, TPersistent)
  // Control is served, not owned.
  explicit TvqHintHelper(TCustomControl* AControl);
  ~TvqHintHelper() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  virtual void HandleMessage(TMessage& Message);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Integer GetShortPause() const { return FShortPause; }
  void SetShortPause(Integer Value) { FShortPause = Value; }
  Integer GetPause() const { return FPause; }
  void SetPause(Integer Value) { FPause = Value; }
  // Stored and copied; the hint shows for a fixed second.
  Integer GetHidePause() const { return FHidePause; }
  void SetHidePause(Integer Value) { FHidePause = Value; }
  Boolean GetCanMoveLeft() const { return FCanMoveLeft; }
  void SetCanMoveLeft(Boolean Value) { FCanMoveLeft = Value; }
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);

  TCustomControl* Control() const { return FControl; }
  const TvqHintData& Data() const { return FData; }
  Boolean CanShow() const;
  // The shared window shows (or showed last) this helper's hint.
  Boolean IsShowing() const;
  void Restart(Boolean ShowNow);
  void ShowHintNow();
  void Hide();
  void Cancel();

 private:
  void StartTimer(Integer Interval, Boolean AHideMode);
  void TimerTick(TObject* Sender);

  TCustomControl* FControl;
  TColor FColor = clInfoBk;
  TFont* FFont;
  TTimer* FTimer;
  Integer FShortPause = 50;
  Integer FPause = 500;
  Integer FHidePause = 2500;
  Boolean FCanMoveLeft = true;
  Boolean FHideMode = false;
  Boolean FEnabled = true;
  TvqHintData FData;
};

// The shared hint window; nullptr until a request first had an answer.
THintWindowEx* SharedHintWindow();

void vqHintHelper_Finalize();
