// The memo's own hints, apart from the application's: a preview of the lines a
// folded block hides, the hints of gutter objects, text margins and embedded
// objects, token hints the application supplies, and the top line while the
// vertical scroll bar is dragged.
//
// THintProps says which hints appear, after which rest of the pointer and for
// how long; TSyntHintWindow draws a hint as plain text, as formatted text (the
// backslash markup of TComplexRender) or as a rendering of memo lines.
#pragma once

#include <memory>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "syntax/memo/vqComplRend.h"

class TCustomSyntaxMemo;
class TSyntStyles;
class TLineInfo;

enum TSyntShowHint : Byte { shScroll, shCollapsed, shGutter, shTokens };
using TSyntShowHints = TSet<TSyntShowHint, 8>;

class THintProps : public TPersistent {
  ZEL_DECLARE_CLASS(THintProps, TPersistent)
  explicit THintProps(TCustomSyntaxMemo* AMemo);
  static void RegisterMembers();
  // Copies Font, Color, ShowHints and the four times (through their setters).
  void Assign(TPersistent* Source) override;

  TFont* GetFont() const;
  void SetFont(TFont* V);
  TColor GetColor() const;
  void SetColor(TColor V);
  TSyntShowHints GetShowHints() const { return FShowHints; }
  void SetShowHints(TSyntShowHints V) { FShowHints = V; }
  // The times and CollapsedLines refuse a value <= 0 with "Time must be greater 0".
  Integer GetDelayBefore() const { return FDelayBefore; }
  void SetDelayBefore(Integer V) { SetPositive(FDelayBefore, V); }
  Integer GetTimeCollapsed() const { return FTimeCollapsed; }
  void SetTimeCollapsed(Integer V) { SetPositive(FTimeCollapsed, V); }
  Integer GetTimeGutter() const { return FTimeGutter; }
  void SetTimeGutter(Integer V) { SetPositive(FTimeGutter, V); }
  Integer GetTimeTokens() const { return FTimeTokens; }
  void SetTimeTokens(Integer V) { SetPositive(FTimeTokens, V); }
  Integer GetCollapsedLines() const { return FCollapsedLines; }
  void SetCollapsedLines(Integer V) { SetPositive(FCollapsedLines, V); }
  TSyntStyles* GetStyles() const { return FStyles; }
  void SetStyles(TSyntStyles* V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  Boolean GetFormated() const { return FFormated; }
  void SetFormated(Boolean V) { FFormated = V; }
  Boolean GetShowFirstLine() const { return FShowFirstLine; }
  void SetShowFirstLine(Boolean V) { FShowFirstLine = V; }
  // A component that goes away is forgotten.
  void RemoveReference(TComponent* C);

 protected:
  TPersistent* GetOwner() override;

 private:
  static void SetPositive(Integer& Field, Integer V);
  TCustomSyntaxMemo* FMemo;
  TSyntShowHints FShowHints = TSyntShowHints{shScroll, shCollapsed, shGutter, shTokens};
  Integer FDelayBefore = 500, FTimeCollapsed = 10000, FTimeGutter = 5000, FTimeTokens = 10000;
  Integer FCollapsedLines = 20;
  TSyntStyles* FStyles = nullptr;
  TCustomImageList* FImages = nullptr;
  Boolean FFormated = false, FShowFirstLine = false;
};

class TSyntHintWindow : public THintWindow {
  ZEL_DECLARE_CLASS(TSyntHintWindow, THintWindow)
  TSyntHintWindow(TComponent* AOwner, TCustomSyntaxMemo* AMemo);
  ~TSyntHintWindow() override;
  // The next CalcHintRect previews memo lines First..Last.
  void SetPreviewLines(Integer First, Integer Last);
  void ClearPreview();
  TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData = nullptr) override;
  Integer PreviewFirst() const { return FPreviewFirst; }
  Integer PreviewLast() const { return FPreviewLast; }
  // The measured preview lines (nullptr outside preview mode).
  TObjectList* PreviewLines() const { return FPreviewLines.get(); }
  // The formatted hint's renderer (nullptr unless a formatted hint is shown).
  TComplexRender* Renderer() const { return FRenderer.get(); }

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;

 private:
  TCustomSyntaxMemo* FMemo;
  Integer FPreviewFirst = 0, FPreviewLast = -1;
  std::unique_ptr<TObjectList> FPreviewLines;
  std::unique_ptr<TComplexRender> FRenderer;
  std::unique_ptr<TStringList> FRendererLines;
};

void vqSyntHint_Initialize();
