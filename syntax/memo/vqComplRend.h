// The formatted text renderer: measures and draws short multi-line texts with a
// small backslash markup, for hint windows, tool hints and completion lists.
//
// Markup (tag letters and the T arguments are case-insensitive):
//   \\        a literal backslash
//   \In\      image n of Images (nothing without an image list)
//   \Sn\      switch to style n: 0 the base Font, n >= 1 style n-1 of Styles
//             (nothing without a style collection)
//   \T\ \TL\  column break, next column left-aligned (any argument but C or R)
//   \TC\      column break, next column centred
//   \TR\      column break, next column right-aligned
//   \X...\    a custom element from OnCustomElement (nothing without a handler)
//   \?...\    any other letter is skipped
// A number that does not convert skips its tag; an unterminated tag ends the line.
//
// The owner feeds lines, canvas, base font, images and styles, then asks for
// sizes and draws line by line into rectangles of its own. Lines are parsed and
// measured once (on Canvas, all sizes in pixels) and cached until a setting or
// the lines change. The renderer owns its lines, cache and visible-line list;
// canvas, font, images and styles stay the owner's.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Events.h"

class TStylesCollection;

ZEL_EVENT_TYPE(TCustomElementEvent,
               u"procedure(LineIndex: Integer; ElementNumber: Integer; var Text: string; var Style: Integer; "
               u"var Image: Integer) of object",
               void(Integer LineIndex, Integer ElementNumber, String& Text, Integer& Style, Integer& Image))

// One element of a parsed line. Style: -1 none, 0 the base font, n >= 1 style
// n-1 of the collection. ColumnBreak: 0 none, 1 left, 2 centred, 3 right.
class TElemRec : public TObject {
  ZEL_DECLARE_CLASS(TElemRec, TObject)
  String Text;
  Integer Style = -1;
  Integer Image = -1;
  Integer Width = 0;
  Boolean Custom = false;
  Byte ColumnBreak = 0;
};

// A parsed line: its elements (owned) and its height, the largest of them.
class TLineRec : public TObject {
  ZEL_DECLARE_CLASS(TLineRec, TObject)
  TLineRec();
  ~TLineRec() override;
  Integer ElementCount() const { return Elements->Count(); }
  TElemRec* Element(Integer Index) const { return static_cast<TElemRec*>(Elements->Items(Index)); }
  TObjectList* Elements;
  Integer Height = 0;
};

class TComplexRender : public TObject {
  ZEL_DECLARE_CLASS(TComplexRender, TObject)
  TComplexRender();
  ~TComplexRender() override;

  // Visible lines: all source lines, or those added by AddVisibleLine in that order.
  Integer LineCount() const;
  // 15 for a line past the end.
  Integer LineHeight(Integer Index);
  // 0 for a line past the end; a column break counts ColumnSpace.
  Integer LineWidth(Integer Index);
  Integer TotalWidth();
  Integer TotalHeight();
  // Draws visible line Index with its top-left at Rect's; the caller sets the
  // canvas colours for the item's state beforehand (Selected keeps them over
  // style colours) and the brush style that decides the text background.
  void DrawLine(Integer Index, const TRect& Rect, bool Selected);
  void AddVisibleLine(Integer SourceIndex);
  void ClearVisibleLines();
  // nullptr for a line past the end.
  TLineRec* GetParsedLine(Integer Index);
  // Rebuilds ColumnWidths over the visible lines (only with Formatted).
  virtual void CalcColumns();

  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TStylesCollection* GetStyles() const { return FStyles; }
  void SetStyles(TStylesCollection* Value);
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  const std::vector<Integer>& ColumnWidths() const { return FColumnWidths; }
  TCanvas* GetCanvas() const { return FCanvas; }
  void SetCanvas(TCanvas* Value) { FCanvas = Value; }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value);
  Integer GetColumnSpace() const { return FColumnSpace; }
  void SetColumnSpace(Integer Value);
  bool GetFormatted() const { return FFormatted; }
  void SetFormatted(bool Value);
  bool GetWithColumns() const { return FWithColumns; }
  void SetWithColumns(bool Value);

  TCustomElementEvent OnCustomElement;

 protected:
  TLineRec* ParseLine(Integer SourceIndex, const String& Text);
  // The source line of visible line Index, or -1 when there is none.
  Integer SourceIndexOf(Integer Index) const;
  TLineRec* ParsedSourceLine(Integer SourceIndex);
  void ClearCache();
  std::vector<Integer> FColumnWidths;

 private:
  void LinesChanged(TObject* Sender);
  void NeedCanvas() const;
  // Sets the canvas font to the base font (when there is one).
  void ResetFont();
  // Style element: base font, then the style for Style >= 1; false when Style
  // lies outside 0 .. number of styles.
  bool ApplyStyle(Integer Style);
  Integer StyleCount() const;
  void RestoreBrush(TColor Color);
  void MeasureElement(TLineRec* Line, TElemRec* E);

  TCustomImageList* FImages = nullptr;
  TStylesCollection* FStyles = nullptr;
  TStringList* FLines;
  TObjectList* FCache = nullptr;
  TCanvas* FCanvas = nullptr;
  TFont* FFont = nullptr;
  Integer FColumnSpace = 8;
  bool FFormatted = true;
  bool FWithColumns = true;
  TList* FVisibleLines = nullptr;
};
