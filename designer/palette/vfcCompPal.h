// The component palette: a button panel showing the entries of one palette page,
// and a tab control with a tab per visible page, a scroller holding the panel and
// an arrow button that drops the class chosen for placing.
#pragma once

#include <vector>

#include "designer/palette/vqBtnPanel.h"
#include "designer/palette/vf_RegComps.h"
#include "designer/vfManager.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ComCtrlsExtra.h"

enum TComponentClassDragImage : Byte { cdiNone, cdiIcon, cdiIconAndCaption };

class TPalettePanel : public TCustomBtnPanel, public virtual IPaletteNotify {
  ZEL_DECLARE_CLASS(TPalettePanel, TCustomBtnPanel)
  using TCtorArg = TComponent*;
  explicit TPalettePanel(TComponent* AOwner);
  ~TPalettePanel() override;
  static void RegisterMembers();

  const String& GetPage() const { return FPage; }
  void SetPage(const String& Value);
  TComponentClassDragImage GetDragImageType() const { return FDragImageType; }
  void SetDragImageType(TComponentClassDragImage V) { FDragImageType = V; }
  const std::vector<TComponentClassInfo*>& PaletteEntries() const { return FEntries; }

  void ButtonClick(Integer Index, TShiftState Shift) override;
  void DrawButton(const TRect& Rect, Integer Index) override;
  void GetButtonHint(Integer Index, String& Hint) override;
  void ClassChanged() override;
  void PaletteChanged() override;

  // The designer manager's palette drag image; none for cdiNone.
  TDragImageList* GetDragImages() override;

 protected:
  void DblClick() override;

 private:
  String FPage;
  TComponentClassDragImage FDragImageType = cdiIconAndCaption;
  std::vector<TComponentClassInfo*> FEntries;
};

class TPaletteTab : public TCustomTabControl, public virtual IPaletteNotify {
  ZEL_DECLARE_CLASS(TPaletteTab, TCustomTabControl)
  using TCtorArg = TComponent*;
  explicit TPaletteTab(TComponent* AOwner);
  ~TPaletteTab() override;
  static void RegisterMembers();

  TSpeedButton* ArrowButton() const { return FArrowButton; }
  TPageScroller* Scroller() const { return FScroller; }
  TPalettePanel* GetPalettePanel() const { return FPanel; }
  Boolean GetFlat() const;
  void SetFlat(Boolean Value);
  Boolean GetResetOnChange() const { return FResetOnChange; }
  void SetResetOnChange(Boolean Value) { FResetOnChange = Value; }
  TvqHintHelper* GetHintProps() const { return FPanel->GetHintProps(); }
  void SetHintProps(TvqHintHelper* Value) { FPanel->SetHintProps(Value); }
  TDragMode GetPanelDragMode() const { return FPanel->GetDragMode(); }
  void SetPanelDragMode(TDragMode Value) { FPanel->SetDragMode(Value); }
  // The texts of the tabs shown, in order.
  const std::vector<String>& Tabs() const { return FTabs; }

  void ClassChanged() override;
  void PaletteChanged() override;
  // The page scroller's step: forward exactly one 28-pixel button, backward to the
  // previous button boundary.
  void ScrollerScroll(TObject* Sender, TShiftState Shift, Integer X, Integer Y, TPageScrollerOrientation Orientation,
                      Integer& Delta);

 protected:
  Integer TabCount() override { return static_cast<Integer>(FTabs.size()); }
  String TabCaption(Integer Index) override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void CreateWnd() override;
  void Resize() override;

 private:
  void ArrowClick(TObject* Sender);
  void PlaceParts();
  TSpeedButton* FArrowButton;
  TPageScroller* FScroller;
  TPalettePanel* FPanel;
  Boolean FResetOnChange = true;
  std::vector<String> FTabs;
};

void vfcCompPal_Initialize();
