// Folded blocks of lines and the user ranges of a memo.
//
// A folded block keeps its first line visible and hides the LineCount - 1
// lines after it; HiddenLines holds those line spans merged. User ranges are
// stretches of text the application defines: they can carry a style (whole
// lines coloured too), separator lines above or below, and can be folded. The
// memo keeps both in step with every edit.
#pragma once

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"
#include "syntax/analysis/vqLists.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

class TCollapsedRange : public TSortedItem {
  ZEL_DECLARE_CLASS(TCollapsedRange, TSortedItem)
  TCollapsedRange() = default;
  TCollapsedRange(Integer ALine, Integer ALineCount, Integer AEndPos, Integer AStartPos)
      : Line(ALine), StartPos(AStartPos), EndPos(AEndPos), LineCount(ALineCount), Valid(true) {}
  Integer GetKey() const override { return Line; }
  void CopyFrom(const TCollapsedRange& S);

  Integer Line = 0;
  Integer StartPos = 0, EndPos = 0;
  // Lines of the block, the visible first one included.
  Integer LineCount = 0;
  // False after an edit moved the block, until the next analysis confirms it.
  Boolean Valid = false;
  // Folded by hand: no analysis stands behind it.
  Boolean Manual = false;
  String Text;
};

class TCollapsedRanges : public TPersistent {
  ZEL_DECLARE_CLASS(TCollapsedRanges, TPersistent)
  TCollapsedRanges();
  ~TCollapsedRanges() override;
  void Assign(TPersistent* Source) override;

  // Takes the block; one starting on the same line is replaced by it.
  void Add(TCollapsedRange* Range);
  void Clear();
  void Rebuild();
  TCollapsedRange* FindByLine(Integer Line) const;
  Integer IndexOfLine(Integer Line) const;
  void Delete(Integer Index);
  Integer Count() const { return FList.Count(); }
  TCollapsedRange* Items(Integer Index) const { return static_cast<TCollapsedRange*>(FList.Items(Index)); }
  Boolean IsLineVisible(Integer Line) const { return FHidden.RangeAt(Line) < 0; }
  Boolean IsLineHidden(Integer Line) const { return FHidden.Count() > 0 && FHidden.RangeAt(Line) >= 0; }
  const TRangeList& HiddenLines() const { return FHidden; }
  // Follows an edit at Pos: Count characters inserted (minus those deleted), the
  // line count changed by LineDelta. A block the edit reaches into is dropped;
  // blocks behind it move, both ends. Answers whether HiddenLines was rebuilt.
  Boolean ContentChanged(Integer Pos, Integer Count, Integer LineDelta);

 private:
  TSortedList FList{true};
  TRangeList FHidden{true};
};

// What user ranges need of the memo that holds them.
class IvqUserRangesHost {
 public:
  virtual ~IvqUserRangesHost() = default;
  virtual TSyntMemoStrings* UserRangeLines() = 0;
  virtual TSyntStyles* UserRangeStyles() = 0;
  virtual TClientSyntAnalyzer* UserRangeAnalyzer() = 0;
  // The layout of the lines from Line on is stale.
  virtual void UserRangeLayoutFrom(Integer Line) = 0;
  // Format: refresh as after a format change; else repaint.
  virtual void UserRangesChanged(Boolean Format) = 0;
  virtual Boolean UserRangeHostDestroying() = 0;
};

// The separator places are those of the lexer's line-break rules (lbTop, lbBottom).
using TLineBreakBound = TSet<TLineBreakPos, 8>;

class TUserRanges;

class TUserRange : public TCollectionItem {
  ZEL_DECLARE_CLASS(TUserRange, TCollectionItem)
  explicit TUserRange(TCollection* Collection);
  ~TUserRange() override;
  static void RegisterMembers();
  // Copies LineBreaks, Collapsable, Style, StartPos and EndPos only.
  void Assign(TPersistent* Source) override;

  Integer GetStartPos() const { return FStartPos; }
  void SetStartPos(Integer V);
  Integer GetEndPos() const { return FEndPos; }
  void SetEndPos(Integer V);
  Integer GetStartLine() const { return FStartLine; }
  void SetStartLine(Integer V);
  Integer GetEndLine() const { return FEndLine; }
  void SetEndLine(Integer V);
  String GetStyle() const { return FStyle; }
  void SetStyle(const String& V);
  TLineBreakBound GetLineBreaks() const { return FLineBreaks; }
  void SetLineBreaks(TLineBreakBound V);
  TColor GetLineBreakColor() const { return FLineBreakColor; }
  void SetLineBreakColor(TColor V);
  Boolean GetCollapsable() const { return FCollapsable; }
  void SetCollapsable(Boolean V);
  Boolean GetHighlightLines() const { return FHighlightLines; }
  void SetHighlightLines(Boolean V);
  Integer GetTag() const { return FTag; }
  void SetTag(Integer V) { FTag = V; }
  String GetCollapseIcon() const { return FCollapseIcon; }
  void SetCollapseIcon(const String& V) { FCollapseIcon = V; }

 private:
  friend class TUserRanges;
  TUserRanges* Owner() const;
  IvqUserRangesHost* Host() const;
  Integer FStartPos = 0, FEndPos = 0, FStartLine = 0, FEndLine = 0;
  String FStyle;
  TLineBreakBound FLineBreaks;
  TColor FLineBreakColor = static_cast<TColor>(0xFF0000);
  Boolean FCollapsable = false, FHighlightLines = false;
  Integer FTag = 0;
  String FCollapseIcon;
};

class TUserRanges : public TCollection {
  ZEL_DECLARE_CLASS(TUserRanges, TCollection)
  TUserRanges(TPersistent* AOwner, IvqUserRangesHost* AHost);
  ~TUserRanges() override;
  static void RegisterMembers();
  TUserRange* Items(Integer i) const { return static_cast<TUserRange*>(TCollection::Items(i)); }
  TUserRange* Add() { return static_cast<TUserRange*>(TCollection::Add()); }
  Boolean GetActive() const { return FActive; }
  void SetActive(Boolean V);
  IvqUserRangesHost* Host() const { return FHost; }

  TSyntaxFormat* FindStyle(const String& Name) const;
  TUserRange* CollapsableAtLine(Integer Line) const;
  TColor SeparatorColor(Integer Line) const;
  void LineHighlight(Integer Line, Boolean& Highlighted, TColor& BgColor, TColor& FontColor) const;
  Integer CollapseLineState(Integer Line) const;
  // Adds the styles of the ranges at Pos; answers the next offset where they change, -1 when none.
  Integer StylesAt(Integer Pos, TStyleEntries* List) const;
  TUserRange* RangeAt(Integer Pos) const;
  Integer StyledCount() const { return static_cast<Integer>(FStyled.size()); }

 protected:
  TPersistent* GetOwner() override { return FOwner; }
  void Update(TCollectionItem* Item) override;

 private:
  friend class TUserRange;
  static void Join(std::vector<TUserRange*>& L, TUserRange* R, bool In);
  TPersistent* FOwner;
  IvqUserRangesHost* FHost;
  Boolean FActive = true;
  std::vector<TUserRange*> FStyled, FCollapsable, FSeparated;
};

void vqFolding_Initialize();
