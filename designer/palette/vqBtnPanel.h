// A grid of owner-drawn image buttons: hot tracking, one "down" button, margins,
// three layouts (rows, columns, a list) and automatic sizing.
#pragma once

#include "designer/objinsp/vqHintHelper.h"
#include "platform/gui/ExtCtrls.h"

class TCustomBtnPanel;

enum TRowOrientation : Byte { roHorizontal, roVertical, roList };

ZEL_EVENT_TYPE(TButtonClickEvent, u"procedure(Sender: TObject; Index: Integer; Shift: TShiftState) of object",
               void(TObject* Sender, Integer Index, TShiftState Shift))
using TDrawButtonEvent = std::function<void(TObject* Sender, const TRect& Rect, Integer Index)>;
using TGetButtonHintEvent = std::function<void(TObject* Sender, Integer Index, String& Hint)>;

// The space around and between the buttons of a panel.
class TBtnMargins : public TPersistent {
  ZEL_DECLARE_CLASS(TBtnMargins, TPersistent)
  explicit TBtnMargins(TCustomBtnPanel* APanel = nullptr) : FPanel(APanel) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  Integer GetLeft() const { return FLeft; }
  void SetLeft(Integer V) { Set(FLeft, V); }
  Integer GetRight() const { return FRight; }
  void SetRight(Integer V) { Set(FRight, V); }
  Integer GetTop() const { return FTop; }
  void SetTop(Integer V) { Set(FTop, V); }
  Integer GetBottom() const { return FBottom; }
  void SetBottom(Integer V) { Set(FBottom, V); }
  Integer GetBtnHorz() const { return FBtnHorz; }
  void SetBtnHorz(Integer V) { Set(FBtnHorz, V); }
  Integer GetBtnVert() const { return FBtnVert; }
  void SetBtnVert(Integer V) { Set(FBtnVert, V); }

 private:
  void Set(Integer& Field, Integer V);
  void Changed();
  TCustomBtnPanel* FPanel;
  Integer FLeft = 0, FRight = 0, FTop = 0, FBottom = 0, FBtnHorz = 0, FBtnVert = 0;
};

class TCustomBtnPanel : public TCustomPanel {
  ZEL_DECLARE_CLASS(TCustomBtnPanel, TCustomPanel)
  using TCtorArg = TComponent*;
  explicit TCustomBtnPanel(TComponent* AOwner);
  ~TCustomBtnPanel() override;
  static void RegisterMembers();

  Integer ButtonCount() const { return FButtonCount; }
  // A negative count is ignored; a count not above DownButton clears it.
  void SetButtonCount(Integer Value);
  Integer HotButton() const { return FHotButton; }
  void SetHotButton(Integer Value);
  Integer GetDownButton() const { return FDownButton; }
  void SetDownButton(Integer Value);
  Integer GetRowCount() const { return FRowCount; }
  // Kept at least 1: every button rectangle divides by it.
  void SetRowCount(Integer Value);
  Integer GetButtonWidth() const { return FButtonWidth; }
  // Below 2 raises "Minimal size 2 pixels"; the old value stays.
  void SetButtonWidth(Integer Value);
  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer Value);
  TRowOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TRowOrientation Value);
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean Value) { FTransparent = Value; }
  TBtnMargins* GetMargins() const { return FMargins; }
  void SetMargins(TBtnMargins* Value) { FMargins->Assign(Value); }
  TvqHintHelper* GetHintProps() const { return FHintProps; }
  void SetHintProps(TvqHintHelper* Value) { FHintProps->Assign(Value); }
  const String& DesignedHint() const { return FDesignedHint; }

  // The first button whose rectangle holds P, -1 when none.
  Integer ButtonAt(const TPoint& P);
  // The empty rectangle for an index out of range.
  TRect GetButtonRect(Integer Index);
  void InvalidateButtons(Integer A, Integer B);
  // Re-sizes (when AutoSize) and repaints after a change of the layout.
  void LayoutChanged();

  TButtonClickEvent OnButtonClick;
  TDrawButtonEvent OnDrawButton;
  TGetButtonHintEvent OnGetButtonHint;

  virtual void ButtonClick(Integer Index, TShiftState Shift);
  virtual void DrawButton(const TRect& Rect, Integer Index);
  virtual void GetButtonHint(Integer Index, String& Hint);

 protected:
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  Boolean CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void Loaded() override;
  Integer BevelSize() const;
  Integer PerLine() const;

 private:
  Integer FButtonCount = 0, FHotButton = -1, FDownButton = -1, FRowCount = 1;
  Integer FButtonWidth = 25, FButtonHeight = 25;
  TRowOrientation FOrientation = roHorizontal;
  Boolean FFlat = false, FTransparent = false;
  TBtnMargins* FMargins;
  TvqHintHelper* FHintProps;
  String FDesignedHint;
  TPoint FPressPoint;
};

void vqBtnPanel_Initialize();
