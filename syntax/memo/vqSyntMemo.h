// The syntax memo: a multi-line, syntax-highlighting text control.
//
// The memo shows the text of its own buffer (TSyntMemoStrings) or of a shared
// text source, links a lexer through its own analysis client, keeps the caret
// and three kinds of selection, lays the text out line by line into cached
// TLineInfo rows (tabs, word wrap, folded lines) and paints it through one line
// renderer, RenderLine, whose measure, paint, hit-test and position modes walk
// the same runs, so that the caret lands on the pixel where a character is drawn.
//
// Conventions: a text offset counts characters from 0 with every line break in
// full (CR LF is two); a caret position is (column, line) from 0, the column
// counting characters of the line; a display column counts screen cells (a tab
// reaches the next tab stop). Buffer positions of LineStart, SubText and CharAt
// are 1-based.
//
// Clients attach with AddClient and are asked for the small interfaces below by
// dynamic_cast before each notification.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqFolding.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/memo/vqGutter.h"
#include "syntax/memo/vqKeyMap.h"

class TCustomSyntaxMemo;
class TLineInfo;
namespace vq_render {
// This forward declaration has to stand before the memo class: a friend declaration with a
// qualified name such as vq_render::TRenderer may only name a class already declared in that
// namespace.
class TRenderer;
}

// ---- Enumerations and option sets ---------------------------------------------------

enum TSyntSelectionMode : Byte { msNone, msNormal, msColumn, msLine };
enum TTabMode : Byte { tmTabChar, tmSpaces, tmDialog, tmSmartTab };
enum TCollapseStyle : Byte { csLineSeparator, csRegionName, csNameWhenDefined, csEndEllipsis };
enum TMonoFontMode : Byte { mfAuto, mfFixed, mfVariable };
enum TFillStyle : Byte { fstNone, fstHorzGradient, fstVertGradient, fstCenter, fstTile, fstStretch };

// The order of the names is part of the stored form. Each name's position is its bit in the mask,
// so moving or inserting one changes the meaning of kDefaultMemoOptions. The 32 names use the
// values 0 to 31 and fill the set; one more would need a wider set and a wider mask.
enum TSyntaxMemoOption : Byte {
  soOverwriteBlocks, soPersistentBlocks, soEnableBlockSel, soDoubleClickLine, soKeepCaretInText, soCopyAsRTF,
  soHideSelection, soHideDynamic, soAutoIndentMode, soBackUnindent, soGroupUndo, soGroupRedo, soFixedLineHeight,
  soDragText, soCallapseEmptyLines, soAutoSelect, soKeepTrailingBlanks, soFloatMarkers, soUndoAfterSave,
  soDisableSelection, soAlwaysShowCaret, soDrawCurLineFocus, soHideCursorOnType, soScrollLastLine, soGreedySelect,
  soKeepSelMode, soSmartCaret, soBreakOnRightMargin, soOptimalFill, soFixedColumnMove, soVariableHorzScrollBar,
  soUnindentKeepAlign
};
using TSyntaxMemoOptions = TSet<TSyntaxMemoOption, 32>;

// Here too the position is the bit number, and the 16 names take up the whole set. A new option
// needs a larger set size below and must be added at the end, so that kDefaultMemoOptionsEx keeps
// its meaning.
enum TSyntaxMemoOptionEx : Byte {
  soSmartPaste, soUseCaseFormat, soAutoFormat, soKeepSearchMarks, soExtractAnsiParts, soCorrectNonPrinted,
  soVirtualCaretPos, soUnlimitedCaretPos, soNormalSelToLineEnd, soRightClickMoveCaret, soDisableAutoClose,
  soAllowZeroTab, soNotSuppressAltNNNN, eoShowCaretWhenUnfocused, soKeepCaretPaste, soMultiAutoClose
};
using TSyntaxMemoOptionsEx = TSet<TSyntaxMemoOptionEx, 16>;

// The eleven names leave five free places in the 16-wide set. Add new ones at the end, because a
// value's position is its place in the set.
enum TSaveStateOption : Byte {
  ssoAutoSave, ssoAutoLoad, ssoCaretPos, ssoSelection, ssoUserRanges, ssoWordWrap, ssoNonPrinted,
  ssoDisableFolding, ssoScrollPos, ssoMarkers, ssoBookmarks
};
using TSaveStateOptions = TSet<TSaveStateOption, 16>;

// The stored defaults ($008027C5 and $0221 as set values).
constexpr Cardinal kDefaultMemoOptions = 0x008027C5;
// $0221 is $0200 + $0020 + $0001, that is bits 9, 5 and 0: soRightClickMoveCaret,
// soCorrectNonPrinted and soSmartPaste. Read the same way, $008027C5 above has bits 23, 13, 10, 9,
// 8, 7, 6, 2 and 0, which run from soScrollLastLine down to soOverwriteBlocks.
constexpr Cardinal kDefaultMemoOptionsEx = 0x0221;

// ---- Client interfaces ----------------------------------------------------------------

class IvqCaretMovedClient : public virtual IInterface {
 public:
  // True: the client repainted, the memo must repaint everything.
  virtual Boolean CaretMoved() = 0;
};
// Styles are constant only up to the nearest offset that a client reports. If three clients answer
// 40, 25 and -1, the text can be drawn as one run up to 25 and then all three must be asked again;
// -1 sets no limit. An answer that is too large would spread a style over text it does not belong
// to.
class IvqStyleProvider : public virtual IInterface {
 public:
  // Adds the client's styles at Pos; answers the next offset where they change, or -1.
  virtual Integer GetStyleEntries(Integer Pos, TStyleEntries* List) = 0;
  // Pos is a text offset counted from 0, as for the memo's own PrepareToPos, which is called with
  // the end of the line about to be measured or painted. Work that has to be ready before styles
  // are asked for belongs here.
  virtual void PrepareToPos(Integer Pos) = 0;
};
// The key code and the modifiers travel in one Word. With the virtual key $41, Ctrl+Shift+A
// arrives as $41 + $2000 + $4000 = $6041, so a hook must mask off the three top bits before it
// compares the plain key.
class IvqKeyHook : public virtual IInterface {
 public:
  // Key carries $2000 Shift, $4000 Ctrl, $8000 Alt; True consumes it.
  virtual Boolean KeyDown(Word Key) = 0;
  virtual Boolean MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) = 0;
  // Cursor comes in by reference, so a hook that has no wish for this point can leave it untouched
  // and keep the caller's choice.
  virtual void GetCursor(Integer X, Integer Y, TShiftState Shift, TCursor& Cursor) = 0;
};
// The three methods answer through their reference parameter and return nothing. The caller must
// therefore give Handled or Enabled a value before the call, since a client that does not care
// about a command may leave it as it was.
class IvqCommandHandler : public virtual IInterface {
 public:
  virtual void BeforeCommand(Integer Command, Pointer Data, Boolean& Handled) = 0;
  virtual void AfterCommand(Integer Command, Pointer Data, Boolean& Handled) = 0;
  virtual void CommandEnabled(Integer Command, Pointer Data, Boolean& Enabled) = 0;
};
class IvqScrollClient : public virtual IInterface {
 public:
  virtual void Scrolled() = 0;
};

// ---- Events ---------------------------------------------------------------------------

ZEL_EVENT_TYPE(TAfterCalcLineInfo, u"procedure(Sender: TObject; LineInfo: TLineInfo; Line: Integer) of object",
               void(TObject* Sender, TLineInfo* LineInfo, Integer Line))
ZEL_EVENT_TYPE(TGetLineHighlightEvent,
               u"procedure(Sender: TObject; Line: Integer; var Selected: Boolean; var bgColor, frColor: TColor) of object",
               void(TObject* Sender, Integer Line, Boolean& Selected, TColor& bgColor, TColor& frColor))
ZEL_EVENT_TYPE(TGetTokenHintEvent, u"procedure(Sender: TObject; TokenIndex: Integer; var HintText: String) of object",
               void(TObject* Sender, Integer TokenIndex, String& HintText))
ZEL_EVENT_TYPE(TAfterInsertChar, u"procedure(Sender: TObject; C: Char; APos: Integer) of object",
               void(TObject* Sender, Char C, Integer APos))
ZEL_EVENT_TYPE(TGetLineNumberStringEvent,
               u"procedure(Sender: TObject; Line: Integer; var NumberStr: String) of object",
               void(TObject* Sender, Integer Line, String& NumberStr))
ZEL_EVENT_TYPE(TDrawTokenEvent,
               u"procedure(Sender: TObject; Rect: TRect; TextPos: TPoint; CharCount: Integer) of object",
               void(TObject* Sender, TRect Rect, TPoint TextPos, Integer CharCount))
ZEL_EVENT_TYPE(TLineDrawEvent, u"procedure(Sender: TObject; Rect: TRect; Line: Integer) of object",
               void(TObject* Sender, TRect Rect, Integer Line))
ZEL_EVENT_TYPE(TGetStyleEntryEvent,
               u"procedure(Sender: TObject; CurPos: Integer; StyleList: TStyleEntries; var NextPos: Integer) of object",
               void(TObject* Sender, Integer CurPos, TStyleEntries* StyleList, Integer& NextPos))
ZEL_EVENT_TYPE(TGetLineStyleEvent, u"procedure(Sender: TObject; Line: Integer; var Style: TSyntaxFormat) of object",
               void(TObject* Sender, Integer Line, TSyntaxFormat*& Style))
ZEL_EVENT_TYPE(TGetMouseSelMode,
               u"procedure(Sender: TObject; Shift: TShiftState; var SelMode: TSyntSelectionMode) of object",
               void(TObject* Sender, TShiftState Shift, TSyntSelectionMode& SelMode))
ZEL_EVENT_TYPE(TBeforeInsertEvent, u"procedure(Sender: TObject; var Pos: Integer; var S: String; var Accept: Boolean) of object",
               void(TObject* Sender, Integer& Pos, String& S, Boolean& Accept))
ZEL_EVENT_TYPE(TBeforeDeleteEvent,
               u"procedure(Sender: TObject; var Pos: Integer; var Count: Integer; var Accept: Boolean) of object",
               void(TObject* Sender, Integer& Pos, Integer& Count, Boolean& Accept))
ZEL_EVENT_TYPE(TCanInsertEvent, u"procedure(Sender: TObject; Position: Integer; var AllowInsert: Boolean) of object",
               void(TObject* Sender, Integer Position, Boolean& AllowInsert))
ZEL_EVENT_TYPE(TCanDeleteEvent,
               u"procedure(Sender: TObject; Position, Count: Integer; var AllowDelete: Boolean) of object",
               void(TObject* Sender, Integer Position, Integer Count, Boolean& AllowDelete))

// ---- Layout ---------------------------------------------------------------------------

// The rows of one text line: where wrapped rows begin and each row's size.
class TLineInfo : public TObject {
  ZEL_DECLARE_CLASS(TLineInfo, TObject)
  TLineInfo() = default;
  // Rows are derived from the breaks: n breaks cut the line into n + 1 rows, and a line without
  // breaks, even an empty one, still has one row. With breaks at 10 and 25 there are three rows,
  // starting at columns 0, 10 and 25, and RowOf(10) is 1.
  Integer RowCount() const { return static_cast<Integer>(WordBreaks.size()) + 1; }
  // -1 without breaks; MaxInt beyond the last.
  Integer BreakAt(Integer i) const;
  // Replaces entry i, or appends at the end; "Invalid wordbreak setting" otherwise.
  void SetBreak(Integer i, Integer Col);
  // A column equal to a break belongs to the row after it.
  Integer RowOf(Integer Col) const;
  Integer RowHeight(Integer i) const;
  void SetRowHeight(Integer i, Integer H);
  Integer RowWidth(Integer i) const;
  void SetRowWidth(Integer i, Integer W);
  Integer TotalHeight() const;
  Integer MaxRowWidth() const;
  void Clear();
  // Drops every row from Row on (breaks, heights, widths), so RowCount = Row.
  void TruncateRows(Integer Rows);

  // Entry i is the column at which row i + 1 begins, as row 0 begins at column 0 and needs no
  // entry. The index is therefore one less than that of the same row in RowHeights and RowWidths.
  std::vector<Integer> WordBreaks;
  std::vector<Integer> RowHeights;
  std::vector<Integer> RowWidths;
  Boolean Hidden = false;
  // Starts true, so a freshly made entry counts as not yet measured, and its rows and sizes must
  // not be relied on until the line has been laid out.
  Boolean NeedsUpdate = true;
};

// Tab positions in display columns, ascending and without repeats.
class TTabList : public TPersistent {
  ZEL_DECLARE_CLASS(TTabList, TPersistent)
  explicit TTabList(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // "Duplicate tab position" for a position already present.
  void Add(Integer Pos);
  void Clear() { FTabs.clear(); }
  Integer Count() const { return static_cast<Integer>(FTabs.size()); }
  // The index is not checked: i must lie between 0 and Count() - 1. A negative i turns into a very
  // large size_t in the cast.
  Integer Items(Integer i) const { return FTabs[static_cast<size_t>(i)]; }
  Integer NextTabStop(Integer Col, Boolean OrEqual) const;
  String GetAsString() const;
  void SetAsString(const String& Value);

 protected:
  TPersistent* GetOwner() override;

 private:
  TCustomSyntaxMemo* FMemo;
  std::vector<Integer> FTabs;
};

// ---- Caret ----------------------------------------------------------------------------

class TvqCaretShape : public TPersistent {
  ZEL_DECLARE_CLASS(TvqCaretShape, TPersistent)
  TvqCaretShape();
  ~TvqCaretShape() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  Integer GetWidth() const { return FWidth; }
  // "Caret width should be less 100%" above 100.
  void SetWidth(Integer Value);
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);
  Boolean GetStretch() const { return FStretch; }
  void SetStretch(Boolean Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Boolean GetIsGray() const { return FIsGray; }
  void SetIsGray(Boolean Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Cardinal GetBlinkTime() const { return FBlinkTime; }
  void SetBlinkTime(Cardinal Value);
  // The callback receives the shape that changed, in the same form as TvqCaret::ShapeChanged, so
  // one handler can serve all four shapes and tell whether the changed one is in use. It starts
  // empty, and calling an empty std::function throws, so it must be tested first.
  std::function<void(TvqCaretShape*)> OnChange;

 private:
  void Changed();
  void BitmapChanged(TObject*);
  // SetWidth refuses values above 100 but the default is negative, so code that reads the width
  // must not assume a percentage from 0 to 100.
  Integer FWidth = -2, FHeight = 100;
  TBitmap* FBitmap;
  Boolean FStretch = true;
  TColor FColor = clDefault;
  Boolean FIsGray = false, FVisible = true;
  Cardinal FBlinkTime = 0;
};

// Holds one shape per state in FShapes and turns the chosen one into the system caret. The fields
// from FShownWidth to FInUse record what was last made of it, so they tell what is on the screen
// and may lag behind the settings until Show or Refresh runs again.
class TvqCaret : public TPersistent {
  ZEL_DECLARE_CLASS(TvqCaret, TPersistent)
  explicit TvqCaret(TCustomSyntaxMemo* AMemo);
  ~TvqCaret() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TvqCaretShape* GetInsert() const { return FShapes[0]; }
  // Copies the settings with Assign and keeps the shape object, as the other three setters do. V
  // stays with the caller, and pointers got from GetInsert as well as the shape's OnChange link
  // remain valid.
  void SetInsert(TvqCaretShape* V) { FShapes[0]->Assign(V); }
  TvqCaretShape* GetOverwrite() const { return FShapes[1]; }
  void SetOverwrite(TvqCaretShape* V) { FShapes[1]->Assign(V); }
  TvqCaretShape* GetReadOnly() const { return FShapes[2]; }
  void SetReadOnly(TvqCaretShape* V) { FShapes[2]->Assign(V); }
  TvqCaretShape* GetCustom() const { return FShapes[3]; }
  void SetCustom(TvqCaretShape* V) { FShapes[3]->Assign(V); }
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Boolean GetUseCustom() const { return FUseCustom; }
  void SetUseCustom(Boolean Value);

  void Show(TPoint P);
  // Destroys the system caret and gives a blink time it changed back.
  void Hide();
  // Shows the caret again at the point used before, for when its look has changed but its place
  // has not. Before a first Show the point is (0, 0).
  void Refresh() { Show(FLastPoint); }
  Boolean Shown() const { return FShown; }
  // Clears the mark and does nothing else. Unlike Hide it neither destroys the system caret nor
  // gives the blink time back, so it fits only where the system caret has already gone by other
  // means.
  void ClearShown() { FShown = false; }
  // What the system caret was made of last (for tests and the painter).
  Integer ShownWidth() const { return FShownWidth; }
  Integer ShownHeight() const { return FShownHeight; }
  Integer CaretTop() const { return FCaretTop; }
  TvqCaretShape* ShapeInUse() const { return FInUse; }

 protected:
  TPersistent* GetOwner() override;

 private:
  void ShapeChanged(TvqCaretShape* Shape);
  void RestoreBlinkTime();
  TCustomSyntaxMemo* FMemo;
  // The index is fixed by the accessors: 0 insert, 1 overwrite, 2 read-only, 3 custom. Code that
  // picks a shape by number must keep to this order.
  TvqCaretShape* FShapes[4];
  Boolean FVisible = true, FUseCustom = false, FShown = false;
  TBitmap* FCaretBitmap = nullptr;
  Integer FShownWidth = 0, FShownHeight = 0, FCaretTop = 0;
  TvqCaretShape* FInUse = nullptr;
  TPoint FLastPoint{0, 0};
  // The blink time is a Cardinal, for which every 32-bit value is possible. The signed 64-bit
  // field leaves -1 free to mean that nothing is saved and there is nothing to give back.
  Int64 FSavedBlinkTime = -1;
};

// ---- Persistent settings --------------------------------------------------------------

class TNonPrinted : public TPersistent {
  ZEL_DECLARE_CLASS(TNonPrinted, TPersistent)
  explicit TNonPrinted(TCustomSyntaxMemo* AMemo);
  ~TNonPrinted() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  // The colour has no field of its own but is that of FFont. A change of that font's colour
  // therefore shows up here too, even while UseFont is false.
  TColor GetColor() const { return FFont->GetColor(); }
  void SetColor(TColor Value);
  Boolean GetUseFont() const { return FUseFont; }
  void SetUseFont(Boolean Value);
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value);
  Char GetTabChar() const { return FChars[0]; }
  void SetTabChar(Char C) { SetChar(0, C); }
  Char GetSpaceChar() const { return FChars[1]; }
  void SetSpaceChar(Char C) { SetChar(1, C); }
  Char GetLineBreakChar() const { return FChars[2]; }
  void SetLineBreakChar(Char C) { SetChar(2, C); }
  Char GetSoftLineBreakChar() const { return FChars[3]; }
  void SetSoftLineBreakChar(Char C) { SetChar(3, C); }

 protected:
  TPersistent* GetOwner() override;

 private:
  // i selects the character: 0 tab, 1 space, 2 line break, 3 soft line break. The four setters
  // share this one method, so a change of any of them is dealt with in a single place.
  void SetChar(Integer i, Char C);
  void Repaint();
  TCustomSyntaxMemo* FMemo;
  Boolean FVisible = false, FUseFont = false;
  TFont* FFont;
  // The defaults stand in the order that SetChar and the getters index: tab, space, line break,
  // soft line break.
  Char FChars[4] = {155, 183, 182, 172};
};

// A style owned by a memo outside any collection.
class TMemoStyle : public TSyntaxFormat {
  ZEL_DECLARE_CLASS(TMemoStyle, TSyntaxFormat)
  TMemoStyle() : TSyntaxFormat(nullptr) {}
  std::function<void()> OnStyleChange;

 protected:
  // The constructor passes no collection, so there is none to carry a change further; the owner
  // hears of it through OnStyleChange. That callback is empty until the owner sets it and must be
  // tested before it is called.
  void Change() override;
};

// Four styles that the memo itself owns, reached by fixed index: 0 selection mark, 1 search mark,
// 2 current line, 3 collapse mark. The setters go through SetStyle with that index, so getter and
// setter of one style must name the same number.
class TDefaultStyles : public TPersistent {
  ZEL_DECLARE_CLASS(TDefaultStyles, TPersistent)
  explicit TDefaultStyles(TCustomSyntaxMemo* AMemo);
  ~TDefaultStyles() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TSyntaxFormat* GetSelectioMark() const { return FStyles[0]; }
  void SetSelectioMark(TSyntaxFormat* V) { SetStyle(0, V); }
  TSyntaxFormat* GetSearchMark() const { return FStyles[1]; }
  void SetSearchMark(TSyntaxFormat* V) { SetStyle(1, V); }
  TSyntaxFormat* GetCurrentLine() const { return FStyles[2]; }
  void SetCurrentLine(TSyntaxFormat* V) { SetStyle(2, V); }
  TSyntaxFormat* GetCollapseMark() const { return FStyles[3]; }
  void SetCollapseMark(TSyntaxFormat* V) { SetStyle(3, V); }

 protected:
  TPersistent* GetOwner() override;

 private:
  void SetStyle(Integer i, TSyntaxFormat* V);
  TCustomSyntaxMemo* FMemo;
  TMemoStyle* FStyles[4];
};

// Takes a plain owner and a change handler instead of a memo, which lets the memo and its ruler
// each have a background of this class. FOnChange is the link back to the user of the background,
// who decides what to repaint.
class TvqBackGround : public TPersistent {
  ZEL_DECLARE_CLASS(TvqBackGround, TPersistent)
  explicit TvqBackGround(TPersistent* AOwner, TNotifyEvent AOnChange);
  ~TvqBackGround() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);
  TFillStyle GetFillStyle() const { return FFillStyle; }
  void SetFillStyle(TFillStyle Value);
  TColor GetGradColor() const { return FGradColor; }
  void SetGradColor(TColor Value);
  void Fill(TCanvas* Canvas, const TRect& R, TColor Color);
  Boolean IsPlain() const;

 protected:
  TPersistent* GetOwner() override { return FOwner; }

 private:
  void Changed();
  TPersistent* FOwner;
  TNotifyEvent FOnChange;
  TBitmap* FBitmap;
  TFillStyle FFillStyle = fstNone;
  TColor FGradColor = clBlue;
};

// Vertical colour steps (Vertical) or horizontal ones with truncating integer steps.
void GradientFill(TCanvas* Canvas, const TRect& R, TColor FromColor, TColor ToColor, Boolean Vertical);

class TvqHorzRuler : public TPersistent {
  ZEL_DECLARE_CLASS(TvqHorzRuler, TPersistent)
  explicit TvqHorzRuler(TCustomSyntaxMemo* AMemo, TNotifyEvent AOnChange);
  ~TvqHorzRuler() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TvqBackGround* GetBackGround() const { return FBackGround; }
  void SetBackGround(TvqBackGround* V) { FBackGround->Assign(V); }
// Each use declares a getter, a setter whose body has to be written in the source file, and the
// field with its default. The macro is used in the public part, so the fields are public as well;
// writing one directly passes by its setter and whatever that setter triggers.
#define ZEL_RULER_PROP(Type, Name, Def) \
  Type Get##Name() const { return F##Name; } \
  void Set##Name(Type Value);            \
  Type F##Name = Def;
  ZEL_RULER_PROP(TColor, Color, clNone)
  ZEL_RULER_PROP(Integer, MinorTicksLength, 2)
  ZEL_RULER_PROP(Integer, MajorTicksLength, 5)
  ZEL_RULER_PROP(Integer, MinorTicksInterval, 1)
  ZEL_RULER_PROP(Integer, MajorTicksInterval, 5)
  ZEL_RULER_PROP(TColor, MinorTicksColor, clBlack)
  ZEL_RULER_PROP(TColor, MajorTicksColor, clBlack)
  ZEL_RULER_PROP(Integer, LabelInterval, 10)
  ZEL_RULER_PROP(Integer, Height, 17)
  ZEL_RULER_PROP(TColor, SeparatorColor, clGray)
  ZEL_RULER_PROP(Boolean, ShowCurrentPos, true)
  ZEL_RULER_PROP(Boolean, Visible, false)
#undef ZEL_RULER_PROP
  void PaintRuler(TCanvas* Canvas);
  void UpdateCaretMark();
  Integer CaretMarkColumn() const { return FCaretMarkColumn; }

 protected:
  TPersistent* GetOwner() override;

 private:
  void Changed();
  void Draw(TCanvas* Canvas);
  // The font and the background report changes with a sender, which does not matter here. This
  // adapter drops it, so that a change inside either object has the same effect as a change of the
  // ruler's own settings.
  void SubChanged(TObject*) { Changed(); }
  TCustomSyntaxMemo* FMemo;
  TNotifyEvent FOnChange;
  TFont* FFont;
  TvqBackGround* FBackGround;
  // Columns count from 0, so -1 says that no column is marked yet.
  Integer FCaretMarkColumn = -1;
};

class TvqTextMargin : public TCollectionItem {
  ZEL_DECLARE_CLASS(TvqTextMargin, TCollectionItem)
  explicit TvqTextMargin(TCollection* Collection);
  ~TvqTextMargin() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean V);
  TPen* GetPen() const { return FPen; }
  void SetPen(TPen* V) { FPen->Assign(V); }
  String GetHint() const { return FHint; }
  void SetHint(const String& V);
  Boolean GetAllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(Boolean V);
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V);
  Boolean GetRulerMark() const { return FRulerMark; }
  void SetRulerMark(Boolean V);

 private:
  // False reports a change of this one margin and not of the whole collection, so Update in
  // TvqTextMargins is handed the item, by the usual collection rule, where a general change hands
  // it null.
  void PenChanged(TObject*) { Changed(false); }
  Boolean FVisible = true;
  TPen* FPen;
  String FHint;
  Boolean FAllowDrag = true;
  Integer FPosition = 80;
  Boolean FRulerMark = false;
};

class TvqTextMargins : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TvqTextMargins, TOwnedCollection)
  explicit TvqTextMargins(TCustomSyntaxMemo* AMemo);
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // The cast is not checked at run time. It holds as long as the collection contains nothing but
  // TvqTextMargin items, so no other item class may be put into it.
  TvqTextMargin* Items(Integer i) const { return static_cast<TvqTextMargin*>(TCollection::Items(i)); }
  TvqTextMargin* Add() { return static_cast<TvqTextMargin*>(TCollection::Add()); }
  Boolean GetAbsolutePos() const { return FAbsolutePos; }
  void SetAbsolutePos(Boolean V);
  Boolean GetAllowDrag() const { return FAllowDrag; }
  // Only stores the value, as does SetDragWithCtrl. Both concern how a margin may be dragged and
  // not how it looks, so neither asks for a repaint, in contrast to a change that passes through
  // Update.
  void SetAllowDrag(Boolean V) { FAllowDrag = V; }
  Boolean GetDragWithCtrl() const { return FDragWithCtrl; }
  void SetDragWithCtrl(Boolean V) { FDragWithCtrl = V; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  // Lets a margin reach the memo through the collection's private FMemo, as the item itself has no
  // pointer to it.
  friend class TvqTextMargin;
  TCustomSyntaxMemo* FMemo;
  Boolean FAbsolutePos = false, FAllowDrag = true, FDragWithCtrl = true;
};

// ---- The memo -------------------------------------------------------------------------

// What RenderLine is asked to do (the numbers are what callers pass).
enum : Integer { rmPaint = 0, rmMeasure = 1, rmHitTest = 2, rmPosition = 3, rmCollapseHit = 4, rmObjectHit = 5 };

// Because the modes share one walk, a change to the handling of tabs, wraps, folds or styles has
// to hold for each of them. If only painting were changed, hit tests and the caret would be off
// from the drawn characters. What the returned point means depends on Mode, so a result must not
// be reused for another mode.
TPoint RenderLine(TCustomSyntaxMemo* Memo, TCanvas* Canvas, TLineInfo* Info, Integer Line, Integer Mode,
                  const TRect& Rect, TPoint StartPoint, Integer FromCol = 0, Integer ToCol = 0);

// Text changes and analysis results come in through the two public client interfaces, edits shift
// the stored positions, and stale layout is dropped and measured again when a line is next needed.
// The user ranges see the memo through a third interface, inherited privately, so outside code
// cannot use the memo as their host. The top of the view is kept as a text line plus a row within
// it, and row numbers are derived from that through wraps and folds.
class TCustomSyntaxMemo : public TCustomControl,
                          public IvqSyntClient,
                          public IvqTextChangedClient,
                          private IvqUserRangesHost {
  ZEL_DECLARE_CLASS(TCustomSyntaxMemo, TCustomControl)
  explicit TCustomSyntaxMemo(TComponent* AOwner);
  ~TCustomSyntaxMemo() override;
  void Assign(TPersistent* Source) override;
  void Loaded() override;

  // ---- Text, lexer, clients
  TSyntMemoStrings* GetLines() const;
  void SetLines(TSyntMemoStrings* Value);
  TClientSyntAnalyzer* ClientAnalyzer() const;
  TSyntAnalyzer* GetSyntaxAnalyzer() const;
  void SetSyntaxAnalyzer(TSyntAnalyzer* Value);
  TSyntTextSource* GetTextSource() const { return FTextSource; }
  void SetTextSource(TSyntTextSource* Value);
  String GetText() override;
  void SetText(const String& Value) override;
  Boolean GetModified() const;
  void SetModified(Boolean Value);
  // Takes a plain TObject because the interfaces are looked up by dynamic_cast, so a client may
  // implement any selection of them. The list holds bare pointers, and a cast on a destroyed
  // object is undefined, so a client must be taken out with RemoveClient before it is destroyed.
  void AddClient(TObject* Client);
  void RemoveClient(TObject* Client);
  Integer ClientCount() const { return static_cast<Integer>(FClients.size()); }
  void BeginUpdate();
  // Updates nest through FUpdateCount: two calls of BeginUpdate need two of EndUpdate. A path that
  // leaves early without its EndUpdate would keep the memo in the updating state.
  void EndUpdate(Boolean Notify = true);
  Integer UpdateCount() const { return FUpdateCount; }
  virtual void TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange) override;
  void FormatChanged() override;
  void Finished() override;
  void ResetAnalysis();
  virtual Boolean IsWordChar(Char C);
  // Called before a line is measured or painted, with the offset of its end.
  virtual void PrepareToPos(Integer Pos);
  // Writes the text at the offset through the buffer (a minimal edit used by typing).
  void InsertText(const String& S);
  void DeleteSelection();

  // ---- Caret and selection
  TPoint CaretPos() const { return FCaretPos; }
  void SetCaretPos(TPoint P);
  void SetCaretPos(Integer X, Integer Y) { SetCaretPos(TPoint{X, Y}); }
  // The caret is stored as a (column, line) pair and the offset is worked out anew at each call.
  // Keep the result in a variable when it is needed repeatedly, but not across an edit, which may
  // change the offset of the same pair.
  Integer CaretStrPos() const { return CaretPosToStrPos(FCaretPos); }
  void SetCaretStrPos(Integer Pos) { SetCaretPos(StrPosToCaretPos(Pos)); }
  // Line breaks count in full. In the text "ab", CR, LF, "cd" the second line starts at offset 4,
  // so (1, 1), the place before "d", gives 5. Add 1 to such an offset before using it with CharAt
  // or SubText, which count from 1: "d" is character 6 there.
  Integer CaretPosToStrPos(TPoint P) const;
  TPoint StrPosToCaretPos(Integer Pos) const;
  Integer LineLength(Integer Line) const;
  Integer SelStart() const { return FSelStart; }
  Integer SelLength() const { return FSelLength; }
  void SetSelection(Integer Start, Integer Length, Boolean KeepCaret = false);
  void SetSelRange(Integer Start, Integer Length, Boolean Repaint = true);
  void ResetSelection();
  Boolean HasSelection() const;
  TSyntSelectionMode SelectionMode() const { return FSelectionMode; }
  void SetSelectionMode(TSyntSelectionMode Mode);
  void SetLineSelection(Integer Start, Integer Length, Boolean Repaint = true);
  // A rectangle over several lines is not one run of offsets, so it is kept apart from SelStart
  // and SelLength. This is also why IsInBlock takes a (column, line) point while IsInSelection
  // takes an offset.
  TRect BlockRect() const { return FBlockRect; }
  void SetBlockRect(TRect R);
  Boolean IsInSelection(Integer Pos);
  Boolean IsInBlock(TPoint P);
  // Passing the same line twice selects that one line, since both ends of SelectLines are
  // included.
  void SelectLine(Integer Line) { SelectLines(Line, Line); }
  void SelectLines(Integer From, Integer To);
  void SetCaretPosChecked(TPoint P);
  TPoint ValidateCaretPos(Integer X, Integer Y, Boolean Forward);
  void UpdateCaret();
  void InvalidateLines(Integer A, Integer B);
  String SelText();
  // Display columns.
  Boolean IsNotBlank(Char C) const;
  Integer NextTabPos(Integer Col, Integer Pos) const;
  Integer DisplayColumn(const String& S, Integer N) const;
  // The two columns part as soon as a line has a tab. With a tab stop at 4, the "b" in "a", tab,
  // "b" has caret column 2 but display column 4. Comparing positions on different lines by what is
  // seen on screen needs display columns; indexing into the line's text needs caret columns.
  TPoint CaretToDisplay(TPoint P);
  TPoint DisplayToCaret(TPoint D);
  // S is replaced in place. Col, the display column at which S starts, is needed because the width
  // of a tab depends on where it stands: with a stop at 4 a tab at column 1 covers three cells, at
  // column 3 only one.
  void ExpandTabs(String& S, Integer TextPos, Integer Col) const;
  // Set by the key and mouse handling while they extend a selection.
  Boolean FKeySelecting = false, FMouseSelecting = false, FDraggingText = false, FCommandCaretMove = false;

  // ---- Layout and scrolling
  TLineInfo* GetLineInfo(Integer Line);
  void InvalidateLineInfos(Boolean Reset, Integer From = 0, Integer To = -1);
  void AdjustForLineChange(TPoint P, Integer LineChange);
  Integer VisibleLineCount() const { return FVisibleLineCount; }
  void RecountVisibleLines();
  Boolean IsLineShown(Integer Line);
  Integer NextVisibleLine(Integer Line, Boolean Forward);
  Integer VisibleIndexOf(Integer Line, Integer Row);
  void RowAtVisibleIndex(Integer V, Integer& Line, Integer& Row);
  // Derived from the stored text line and row. Folding a block above the view therefore changes
  // this number while the same text can stay at the top, so do not keep it across folding,
  // wrapping or edits.
  Integer TopLine() { return VisibleIndexOf(FTopTextLine, FTopSubLine); }
  void SetTopLine(Integer V);
  Integer TopTextLine() const { return FTopTextLine; }
  Integer TopSubLine() const { return FTopSubLine; }
  void SetTopTextLine(Integer Line);
  Integer ScrollPosX() const { return FScrollPosX; }
  void SetScrollPosX(Integer X);
  Boolean ScrollTo(Integer X, Integer Line, Integer Row);
  Boolean MakeVisible(TPoint P, Integer VertMode, Integer HorzMode);
  void ScrollCaretIntoView() { MakeVisible(FCaretPos, 1, 1); }
  void UpdateScrollBars();
  Integer VertScrollScale() const { return FVertScrollScale; }
  Integer HorzScrollScale() const { return FHorzScrollScale; }
  Integer DefaultLineHeight();
  TRect TextRect();
  Integer CharsInWindow();
  Integer RowsInWindow();
  Integer MaxVisibleRowWidth();
  Integer TopLineY();
  void LineTopBottom(Integer Line, Integer& Top, Integer& Bottom);
  TRect LineRect(Integer Line);
  TPoint CaretToClient(TPoint P);
  // Y is passed by reference and may come back changed, so a caller that still needs the original
  // coordinate has to keep a copy.
  Integer LineAtY(Integer& Y);
  TPoint ClientToCaret(Integer X, Integer Y);
  Boolean IsOnCollapseMark(Integer X, Integer Y);
  Integer RowHeightAt(TPoint P);
  virtual void GetTextAreaOffsets(TRect& R);
  // Returns the stored copy, not a fresh calculation. After a change that moves the edges of the
  // text, UpdateTextArea has to run before this value is used.
  TRect TextAreaOffsets() const { return FTextAreaOffsets; }
  void UpdateTextArea();
  Boolean ExpandRanges(Integer From, Integer To);
  // Both ends of ExpandRanges are included, so the same line given twice covers just that line.
  Boolean ExpandAt(Integer Line) { return ExpandRanges(Line, Line); }
  void RefreshAfterFolding();
  // Folds Count lines after StartLine by hand (shown as Name, "..." when empty).
  void CollapseLines(Integer StartLine, Integer Count, const String& Name = u"");
  // Hands out the live container and not a copy. Code that alters the folds through it bypasses
  // the memo's own methods, and the visible line count, the remembered row counts and the scroll
  // bars then have to be renewed by that code.
  TCollapsedRanges& CollapsedRanges() { return FCollapsed; }
  // Folding. LineCollapseState: -3 for a line outside the text or while folding
  // is disabled, 1 when a folded block starts on it, else the larger of the
  // analysis' and the user ranges' state (0 starts, -1 ends, -2 inside).
  Integer LineCollapseState(Integer Line);
  void CollapseRange(TTextRange* Range, Boolean Update);
  void CollapseUserRange(TUserRange* Range, Boolean Update);
  void CollapseSelection(Integer FromPos, Integer ToPos);
  void CollapseNearest(Integer Line);
  Boolean ToggleCollapse(Integer Line);
  Boolean ToggleNested(Integer Line);
  // FromPos 0 and ToPos -1 mean the whole text; ToPos -1 alone the text end.
  void CollapseAll(Integer FromPos = 0, Integer ToPos = -1);
  void Uncollapse(Integer FromPos = 0, Integer ToPos = -1);
  // Renews the blocks an edit moved from the finished analysis and the user ranges.
  void ValidateCollapsed();
  void InvalidateLineInfo(Integer Line);
  TUserRanges* GetUserRanges() const { return FUserRanges; }
  void SetUserRanges(TUserRanges* V) { FUserRanges->Assign(V); }

  // ---- Gutter
  TGutter* GetGutter() const { return FGutter; }
  void SetGutter(TGutter* V) {
    // Assign copies the settings into the existing gutter, so V remains the caller's and pointers
    // to FGutter stay good. SetLineNumbers works in the same way.
    FGutter->Assign(V);
    Invalidate();
  }
  TLineNumbers* GetLineNumbers() const { return FLineNumbers; }
  void SetLineNumbers(TLineNumbers* V) {
    FLineNumbers->Assign(V);
    Invalidate();
  }
  TLineStateDisplay* GetLineStateDisplay() const { return FLineStateDisplay; }
  void SetLineStateDisplay(TLineStateDisplay* V) { FLineStateDisplay->Assign(V); }
  void InvalidateGutter();
  // The objects shown on one line, collected around each paint, hit test or hint.
  const std::vector<TCustomGutterObject*>& LineObjects() const { return FLineObjects; }
  // Opens a short span that ReleaseLineObjects closes. The reference got from LineObjects is
  // meaningful only between the two calls and for this one line.
  void CollectLineObjects(Integer Line);
  void ReleaseLineObjects();
  // Takes a single object out of the list, for one that goes away while the list is in use; its
  // pointer would otherwise be followed after the object is gone.
  void ForgetLineObject(TCustomGutterObject* Obj);
  void PaintGutterBands(Integer Line, Integer Top, TCanvas* Canvas, Integer Bottom);
  // Line comes last here but first in PaintGutterBands. All four parameters are Integer, so the
  // compiler will not notice if they are swapped.
  void PaintGutterLine(Integer Top, Integer Bottom, Integer FoldState, Integer Line);
  virtual void GetLineNumberStr(Integer Line, String& S);
  virtual void GutterClick(Integer Line, TMouseButton Button, TShiftState Shift, TPoint XY);
  // A press left of the text: a fold button toggles, anything else is a gutter click.
  void GutterMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  TCursor GutterCursor(Integer Line, TPoint XY);
  TGetGutterImageEvent OnGetGutterImage;
  TGutterClickEvent OnGutterClick;
  virtual void UpdateAfterChange();

  // ---- Styles and painting
  virtual Integer GetStyleEntries(Integer Pos, TStyleEntries* List, Integer Flags, Boolean WithLineStyles);
  // A canvas keeps its font and brush from one run to the next, so each run has to start from the
  // default look before its styles are laid over it. Without the reset, a bold run would leave the
  // text after it bold.
  void ResetCanvasStyle(TCanvas* Canvas, Integer Pos);
  void ApplyStyle(TCanvas* Canvas, TSyntaxFormat* Style);
  void ApplyEntries(TCanvas* Canvas, TStyleEntries* List, Integer Pass);
  Integer ApplyStyleAt(TCanvas* Canvas, Integer Pos);
  TSize DefaultCharSize();
  Integer DefaultTextHeight(TCanvas* Canvas);
  void UpdateMonoFont();
  void CollapseText(Integer Line, Integer& Pos, String& Text);
  virtual Boolean CustomFillBackground(TCanvas* Canvas, const TRect& R, Integer Line);
  virtual void DrawStaple(TCanvas* Canvas, Integer X, Integer Top, Integer Bottom, Boolean IsFirst, Boolean IsLast,
                          Integer Level, TBlockStaple* Staple);
  void BackgroundChanged(TObject* Sender);
  Boolean MonoFont() const { return FMonoFont; }
  Integer MonoCharHeight() const { return FMonoCharHeight; }
  Boolean CurrentStyleHidden = false;
  // Vertical alignment and the hidden state have no counterpart on a canvas, so they are kept
  // beside it. They belong to the current style and have to be read before another one is applied.
  TVertAlignment CurrentStyleVertAlign = vaCenter;
  TCanvas* MemoCanvas() const { return Canvas(); }
  Boolean HasWindow() const { return HandleAllocated(); }

  // ---- Input (the caret and selection commands of the key mapping, typing, mouse)
  virtual void ExecCommand(Integer Command, Pointer Data = nullptr);

  // ---- Published settings
  TvqCaret* GetCaret() const { return FCaret; }
  void SetCaret(TvqCaret* V) { FCaret->Assign(V); }
  TTabList* GetTabList() const { return FTabList; }
  void SetTabList(TTabList* V);
  TNonPrinted* GetNonPrinted() const { return FNonPrinted; }
  void SetNonPrinted(TNonPrinted* V);
  TDefaultStyles* GetDefaultStyles() const { return FDefaultStyles; }
  void SetDefaultStyles(TDefaultStyles* V) { FDefaultStyles->Assign(V); }
  TvqBackGround* GetBackGround() const { return FBackGround; }
  void SetBackGround(TvqBackGround* V);
  TvqHorzRuler* GetHorzRuler() const { return FHorzRuler; }
  void SetHorzRuler(TvqHorzRuler* V) { FHorzRuler->Assign(V); }
  TvqTextMargins* GetTextMargins() const { return FTextMargins; }
  void SetTextMargins(TvqTextMargins* V) { FTextMargins->Assign(V); }
  TKeyQueue* GetKeyQueue() const { return FKeyQueue; }
  void SetKeyQueue(TKeyQueue* V) { FKeyQueue->Assign(V); }
  TSyntKeyMapping* GetKeyMapping() const { return FKeyMapping; }
  void SetKeyMapping(TSyntKeyMapping* V);
  TSyntStyles* GetUserStyles() const { return FUserStyles; }
  void SetUserStyles(TSyntStyles* V);
  TPen* GetStaplePen() const { return FStaplePen; }
  void SetStaplePen(TPen* V);
  Boolean GetReplaceMode() const { return FReplaceMode; }
  void SetReplaceMode(Boolean V);
  Integer GetUndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(Integer V);
  TTabMode GetTabMode() const { return FTabMode; }
  void SetTabMode(TTabMode V) { FTabMode = V; }
  TCursor GetMemoCursor() const { return FMemoCursor; }
  void SetMemoCursor(TCursor V);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  Integer GetTextMargin() const { return FTextMargin; }
  void SetTextMargin(Integer V);
  Integer GetBlockIndent() const { return FBlockIndent; }
  void SetBlockIndent(Integer V) { FBlockIndent = V; }
  Integer GetCollapseLevel() const { return FCollapseLevel; }
  void SetCollapseLevel(Integer V) { FCollapseLevel = V; }
  Integer GetStapleOffset() const { return FStapleOffset; }
  void SetStapleOffset(Integer V);
  Boolean GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(Boolean V);
  Boolean GetIncSearchBack() const { return FIncSearchBack; }
  void SetIncSearchBack(Boolean V) { FIncSearchBack = V; }
  Boolean GetIncSearchIgnoreCase() const { return FIncSearchIgnoreCase; }
  void SetIncSearchIgnoreCase(Boolean V) { FIncSearchIgnoreCase = V; }
  Boolean GetFlatScrollBars() const { return FFlatScrollBars; }
  void SetFlatScrollBars(Boolean V);
  TColor GetCollapseBreakColor() const { return FCollapseBreakColor; }
  void SetCollapseBreakColor(TColor V);
  TCollapseStyle GetCollapseStyle() const { return FCollapseStyle; }
  void SetCollapseStyle(TCollapseStyle V);
  Boolean GetDefaultPopup() const { return FDefaultPopup; }
  void SetDefaultPopup(Boolean V) { FDefaultPopup = V; }
  Boolean GetDisableFolding() const { return FDisableFolding; }
  void SetDisableFolding(Boolean V);
  TMonoFontMode GetMonoFontMode() const { return FMonoFontMode; }
  void SetMonoFontMode(TMonoFontMode V);
  Boolean GetDragTypeOLE() const { return FDragTypeOLE; }
  void SetDragTypeOLE(Boolean V) { FDragTypeOLE = V; }
  Integer GetLineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(Integer V) { SetSpacing(FLineSpacing, V); }
  Integer GetLineSpacingBefore() const { return FLineSpacingBefore; }
  void SetLineSpacingBefore(Integer V) { SetSpacing(FLineSpacingBefore, V); }
  Integer GetLineSpacingAfter() const { return FLineSpacingAfter; }
  void SetLineSpacingAfter(Integer V) { SetSpacing(FLineSpacingAfter, V); }
  TSyntaxMemoOptions GetOptions() const { return FOptions; }
  void SetOptions(TSyntaxMemoOptions V);
  TSyntaxMemoOptionsEx GetOptionsEx() const { return FOptionsEx; }
  void SetOptionsEx(TSyntaxMemoOptionsEx V);
  TSaveStateOptions GetSaveState() const { return FSaveState; }
  void SetSaveState(TSaveStateOptions V) { FSaveState = V; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  virtual void SetBorderStyle(TBorderStyle V);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase V);
  Boolean GetReadOnly() const;
  void SetReadOnly(Boolean V);
  Boolean GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(Boolean V);
  TFontCharset GetCharset() const;
  void SetCharset(TFontCharset V);
  Integer GetZoom() const { return FZoom; }
  void SetZoom(Integer V);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  Boolean GetShowRightMargin() const;
  void SetShowRightMargin(Boolean V);
  TColor GetRightMarginColor() const;
  void SetRightMarginColor(TColor V);
  Integer GetRightMargin() const;
  void SetRightMargin(Integer V);
  String GetAbout() const { return u"Version 2.60"; }
  // The value is ignored on purpose of the fixed text above: loading or editing the property
  // leaves GetAbout unchanged.
  void SetAbout(const String&) {}
  Boolean GetDoubleBufferedProp() const { return DoubleBuffered(); }
  void SetDoubleBufferedProp(Boolean V) { SetDoubleBuffered(V); }
  // The handler lives in FLines, the memo's own buffer, and not in the memo. While a shared text
  // source is linked, the handler read here is still the one of the own buffer.
  TNotifyEvent GetOnModifiedChanged() const { return FLines->OnModifiedChanged; }
  void SetOnModifiedChanged(TNotifyEvent V);

  // ---- Events
  TAfterCalcLineInfo OnAfterCalcLineInfo;
  TNotifyEvent OnCaretPosChanged;
  TGetLineHighlightEvent OnLineHighLight;
  TGetTokenHintEvent OnGetTokenHint;
  TAfterInsertChar OnInsertChar;
  TNotifyEvent OnChange;
  TGetLineNumberStringEvent OnGetLineNumberStr;
  TDrawTokenEvent OnDrawToken;
  TLineDrawEvent OnBeforeLineDraw, OnAfterLineDraw;
  TTextChangedEvent OnTextChanged;
  TGetStyleEntryEvent OnGetStyleEntry;
  TNotifyEvent OnMouseEnter, OnMouseLeave, OnFinishAnalysis;
  TGetMouseSelMode OnGetMouseSelMode;
  TExecuteCommandEvent OnExecuteCommand, OnEnableCommand;
  TNotifyEvent OnSelectionChanged, OnScroll, OnZoom;
  TCheckCharEvent OnCheckChar;
  TGetLineStyleEvent OnGetLineStyle;
  TBeforeInsertEvent OnBeforeInsert;
  TBeforeDeleteEvent OnBeforeDelete;
  // Position arrives by value, so a handler can only allow or refuse. To change the place or the
  // text of an insertion, OnBeforeInsert is the one to use, as it gets both by reference.
  TCanInsertEvent OnCanInsert;
  TCanDeleteEvent OnCanDelete;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void Resize() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // The lexer, the text source, the key mapping and the user styles are held as bare pointers to
  // objects the memo shares with others. When one of them is removed its pointer must be cleared
  // here, or the memo would go on using a freed object.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  // Clients answer CaretMoved with True when they need everything repainted, so a single True
  // among them has to be enough for the memo as a whole.
  virtual Boolean DoCaretMoved();
  virtual void DoChange();
  virtual void DoSelectionChanged();
  void DoScroll();

 private:
  friend class TvqCaret;
  friend class vq_render::TRenderer;
  friend TPoint RenderLine(TCustomSyntaxMemo*, TCanvas*, TLineInfo*, Integer, Integer, const TRect&, TPoint, Integer,
                           Integer);
  // Moves a stored offset A with an edit of Count characters at Pos, where a negative Count is a
  // deletion. Inserting 3 at 10 takes 12 to 15 and leaves 10 alone. Deleting 5 at 10 takes 20 to
  // 15, while 12 would become 7 and is held at 10, the place where the deleted text was.
  Integer ShiftPos(Integer A, Integer Pos, Integer Count) const { return A > Pos ? std::max(A + Count, Pos) : A; }
  // Field refers to one of the three spacing members, so their setters share one method and a
  // change of any spacing is followed by the same steps.
  void SetSpacing(Integer& Field, Integer V);
  // All four parameters are references because range, page and position must be brought to the
  // same scale for the thumb to keep its proportions. With a scale of 1 the values stay as they
  // are; a position read back from a scaled bar has to be multiplied by the scale again.
  void ScrollScale(Integer& Max, Integer& Page, Integer& Pos, Integer& Scale);
  void SetBar(Integer Bar, Boolean Wanted, Integer Max, Integer Page, Integer Pos);
  void PaintTextMargins(TCanvas* Canvas, Integer Y1, Integer Y2);
  void HandleScroll(TMessage& Message, Boolean Vertical);
  Integer WheelLines(Integer Delta);
  void MoveCaretBy(Integer Command);
  // Reads a value that is no longer used and drops it. The reader must still be moved past the
  // value, otherwise the properties stored after it could not be read.
  void SkipObsolete(TReader* Reader);
  // Moves the user ranges with an edit, freeing those it emptied.
  void ShiftUserRanges(Integer Pos, Integer Count);
  Boolean BlankLine(Integer Line);
  Integer PrevShownLine(Integer Line);
  Integer ExtendOverBlankLines(Integer Last);
  TSyntMemoStrings* UserRangeLines() override { return GetLines(); }
  TSyntStyles* UserRangeStyles() override { return FUserStyles; }
  TClientSyntAnalyzer* UserRangeAnalyzer() override { return ClientAnalyzer(); }
  void UserRangeLayoutFrom(Integer Line) override;
  void UserRangesChanged(Boolean Format) override;
  // Either mark is enough. The user ranges can ask this while they are being freed and then
  // refrain from requesting layout or repaint from a memo that is partly torn down.
  Boolean UserRangeHostDestroying() override { return FDestroying || ComponentState().Contains(csDestroying); }

  // This pointer and several below it have no initial value, unlike those set to nullptr. The
  // constructor must fill them before anything reads them, including virtual methods that run
  // during construction, because a test for null would prove nothing.
  TvqCaret* FCaret;
  TSyntMemoStrings* FLines;
  // The vector owns the entries. Removing or replacing one destroys it, so a TLineInfo pointer
  // must not be kept across an edit or an invalidation. The index is the text line, so inserted or
  // deleted lines must move the entries too.
  std::vector<std::unique_ptr<TLineInfo>> FLineInfos;
  TLineInfo FScratchInfo;
  TNonPrinted* FNonPrinted;
  TTabList* FTabList;
  TPen* FStaplePen;
  TCollapsedRanges FCollapsed;
  TUserRanges* FUserRanges = nullptr;
  TGutter* FGutter = nullptr;
  TLineNumbers* FLineNumbers = nullptr;
  TLineStateDisplay* FLineStateDisplay = nullptr;
  std::vector<TCustomGutterObject*> FLineObjects;
  TDefaultStyles* FDefaultStyles;
  TvqBackGround* FBackGround;
  TKeyQueue* FKeyQueue;
  TvqHorzRuler* FHorzRuler;
  std::vector<TObject*> FClients;
  TvqTextMargins* FTextMargins;

  TClientSyntAnalyzer* FClient = nullptr;
  TSyntAnalyzer* FLexer = nullptr;
  TSyntTextSource* FTextSource = nullptr;
  TSyntKeyMapping* FKeyMapping = nullptr;
  TSyntStyles* FUserStyles = nullptr;

  // FTopTextLine and FTopSubLine belong together: the second is a wrapped row within the first.
  // When a line is laid out again with fewer rows, FTopSubLine may lie past its end and has to be
  // brought back into range.
  Integer FScrollPosX = 0, FTopTextLine = 0, FTopSubLine = 0, FVisibleLineCount = 0;
  Integer FSelStart = 0, FSelLength = 0, FSelAnchor = 0;
  TPoint FCaretPos{0, 0}, FAnchorCaretPos{0, 0};
  TRect FBlockRect{0, 0, 0, 0};
  TSyntSelectionMode FSelectionMode = msNone;
  Boolean FSwitchingTextSource = false, FCaretMovedFlag = false;
  Boolean FMonoFont = false;
  Integer FMonoCharWidth = 0, FMonoCharHeight = 0;
  TRect FTextAreaOffsets{0, 0, 0, 0};
  Integer FHorzScrollScale = 1, FVertScrollScale = 1;
  Byte FThumbTracking = 0;
  Integer FUpdateCount = 0;
  // Columns and lines count from 0, so -1 stands for no kept column and no cached line.
  Integer FKeptColumn = -1, FPaintCachedLine = -1;

  Boolean FReplaceMode = false;
  Integer FUndoLimit = 1000;
  TTabMode FTabMode = tmSpaces;
  TCursor FMemoCursor = crIBeam;
  TScrollStyle FScrollBars = ssBoth;
  Integer FTextMargin = 2, FBlockIndent = 2, FCollapseLevel = -1, FStapleOffset = 2;
  Boolean FWordWrap = false, FIncSearchBack = false, FIncSearchIgnoreCase = true, FFlatScrollBars = false;
  TColor FCollapseBreakColor = clSilver;
  TCollapseStyle FCollapseStyle = csRegionName;
  Boolean FDefaultPopup = true, FDisableFolding = false, FDragTypeOLE = false;
  TMonoFontMode FMonoFontMode = mfVariable;
  Integer FLineSpacing = 1, FLineSpacingBefore = 0, FLineSpacingAfter = 0;
  // FromMask sets the option whose position equals the number of each bit set, which ties this
  // default to the order of TSyntaxMemoOption.
  TSyntaxMemoOptions FOptions = TSyntaxMemoOptions::FromMask(kDefaultMemoOptions);
  TSyntaxMemoOptionsEx FOptionsEx = TSyntaxMemoOptionsEx::FromMask(kDefaultMemoOptionsEx);
  TSaveStateOptions FSaveState;
  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  Boolean FReadOnly = false, FMultiLine = true;
  Integer FZoom = 100;
  Boolean FTransparent = false;
  TAlignment FAlignment = taLeftJustify;
  Boolean FDestroying = false;
  // The default character size, measured once per font, lexer and zoom.
  TSize FCharSize{0, 0};
  // Guards FCharSize. Whatever changes the font, the lexer or the zoom has to clear it, or rows
  // and columns would go on being computed from the old character size.
  Boolean FCharSizeValid = false;
  // Set once a measured line came out hidden (a hiding style): rows are then counted.
  Boolean FAnyHidden = false;
  // While this holds, a visible row index is simply a line number and nothing has to be counted.
  // Word wrap, a fold or a hidden line each break that equality, so a new way of hiding or
  // splitting lines must be taken into account here.
  bool RowsAreLines() const;
  // The visible rows of the lines before FRowsBeforeLine (-1: not known), so that
  // the row index of the top line is not recounted from the start on every edit.
  // Any change of the rows, folds or count of an earlier line forgets it.
  Integer FRowsBeforeLine = -1, FRowsBefore = 0;
  void ForgetRowsFrom(Integer Line) {
    if (Line < FRowsBeforeLine) FRowsBeforeLine = -1;
  }
};

// Adds no state or behaviour of its own beyond registering its members, so the working code
// belongs in TCustomSyntaxMemo, where other descendants share it.
class TSyntaxMemo : public TCustomSyntaxMemo {
  ZEL_DECLARE_CLASS(TSyntaxMemo, TCustomSyntaxMemo)
  explicit TSyntaxMemo(TComponent* AOwner) : TCustomSyntaxMemo(AOwner) {}
  static void RegisterMembers();
};

void vqSyntMemo_Initialize();
