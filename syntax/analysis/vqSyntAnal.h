// Lexers held as data and the incremental analysis of a text by them.
//
//  - the rule and style model: styles (TSyntaxFormat), token rules (regular
//    expressions that cut the text into tokens), block rules (conditions over the
//    latest tokens: tags, line separators, range starts and ends) and sub-lexer
//    rules (stretches handed to another lexer), in named-item collections;
//  - TSyntAnalyzer, the lexer as a component, saved and loaded as form text
//    (TLoadableComponent), with code templates, a grammar and a lexer library
//    (TSyntaxManager, TLibSyntAnalyzer);
//  - TClientSyntAnalyzer, the parse results of one text: tokens, block ranges,
//    line breaks, sub-lexer stretches and state bits, built one token per step on
//    an idle timer, cut back by every edit, finished by a background thread that
//    builds the range collections the painter queries (TSyntFinishThread);
//  - TSyntTextSource, a text with its analysis that several memos can share.
//
// Positions: tokens and ranges cover character offsets from 0, end exclusive;
// the tokenizer walks 1-based string positions (position p is offset p - 1).
//
// Threads: everything runs on the user-interface thread except the finishing
// thread, which reads the tokens, ranges and line breaks under the client's lock
// and writes only its own new collections.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/classes/Strings.h"
#include "platform/classes/SyncObjs.h"
#include "platform/classes/Threads.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqLists.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/analysis/vqSyntGramma.h"
#include "syntax/analysis/vqZRegExpr.h"

class TvqRegExpr;
class TSyntMemoStrings;
class TSyntAnalyzer;
class TParserResults;
class TClientSyntAnalyzer;
class TTextRange;
class TTokenRule;
class TTagBlockCondition;
class TTimer;
class TMenuItem;
class TReader;
class TStream;
class TSyntFinishThread;

// ---- Enumerations -------------------------------------------------------------------

enum TVertAlignment : Byte { vaTop, vaCenter, vaBottom };
enum TFormatType : Byte { ftCustomFont, ftFontAttr, ftColor, ftBackGround };
enum TBorderLineType : Byte {
  blNone, blSolid, blDash, blDot, blDashDot, blDashDotDot, blSolid2, blSolid3, blWavyLine, blDouble
};
enum TFormatFlag : Byte {
  ffBold, ffItalic, ffUnderline, ffStrikeOut, ffReadOnly, ffHidden, ffFontName, ffFontSize, ffFontCharset, ffVertAlign
};
using TFormatFlags = TSet<TFormatFlag, 16>;
enum TTagConditionType : Byte { tcEqual, tcNotEqual, tcMask, tcSkip, tcStrictMask };
enum TTagBlockType : Byte { btTagDetect, btLineBreak, btRangeStart, btRangeEnd };
enum TLineBreakPos : Byte { lbTop, lbBottom };
enum TDynamicHighlight : Byte { dhNone, dhBound, dhRangeNoBound, dhRange };
enum THighlightPos : Byte { cpAny, cpBound, cpBoundTag, cpRange, cpBoundTagBegin, cpOutOfRange };
enum TAutoCloseMode : Byte { acmDisabled, acmCloseNearest, acmCloseOpened };

// ---- Events ---------------------------------------------------------------------------

ZEL_EVENT_TYPE(TOnMatchToken,
               u"procedure(Sender: TObject; Client: TParserResults; const Text: string; APos: Integer; var MatchLen: "
               u"Integer) of object",
               void(TObject* Sender, TParserResults* Client, const String& Text, Integer APos, Integer& MatchLen))
ZEL_EVENT_TYPE(TMouseClickEvent,
               u"procedure(Editor: TObject; TokenIndex: Integer; Button: TMouseButton; Shift: TShiftState) of object",
               void(TObject* Editor, Integer TokenIndex, TMouseButton Button, TShiftState Shift))
ZEL_EVENT_TYPE(TOnBlockCheck,
               u"procedure(Sender: TObject; Client: TClientSyntAnalyzer; const Text: string; var RefIdx: Integer; "
               u"var Accept: Boolean) of object",
               void(TObject* Sender, TClientSyntAnalyzer* Client, const String& Text, Integer& RefIdx,
                    Boolean& Accept))
ZEL_EVENT_TYPE(TBoundDefEvent,
               u"procedure(Sender: TClientSyntAnalyzer; Range: TTextRange; var sIdx, eIdx: Integer) of object",
               void(TClientSyntAnalyzer* Sender, TTextRange* Range, Integer& sIdx, Integer& eIdx))
ZEL_EVENT_TYPE(TParseTokenEvent,
               u"procedure(Client: TParserResults; const Text: string; Pos: Integer; var TokenLength: Integer; "
               u"var Rule: TTokenRule) of object",
               void(TParserResults* Client, const String& Text, Integer Pos, Integer& TokenLength, TTokenRule*& Rule))

// ---- Named items and their collections ---------------------------------------------

class TSyntCollectionItem : public TCollectionItem {
  ZEL_DECLARE_CLASS(TSyntCollectionItem, TCollectionItem)
  explicit TSyntCollectionItem(TCollection* Collection);
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  void AfterConstruction() override;
  // A rule or style about to go first stops the finishing threads that may be
  // reading it.
  void BeforeDestruction() override;

  // The word default names are made of ("Style", "Token rule", ...).
  virtual String GetItemBaseName() const { return u"Item"; }
  // Resolves the names read from a stream into references.
  virtual void Loaded() {}
  virtual bool IsInvalid() { return false; }

  String GetName() const { return FName; }
  void SetDisplayName(const String& Value) override;
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);
  bool Enabled() const { return FEnabled; }

 protected:
  String GetDisplayName() override { return FName; }
  // Gives a new item of a collection its default name; called by the
  // constructors of the classes that name their items (the virtual base name is
  // not reachable from the base constructor).
  void InitDefaultName();

 private:
  String FName;
  Boolean FEnabled = true;
};

class TSyntCollection : public TCollection {
  ZEL_DECLARE_CLASS(TSyntCollection, TCollection)
  // EComponentError "Allow only TSyntCollectionItem Class" for other classes.
  TSyntCollection(TClass ItemClass, TPersistent* AOwner);
  TSyntCollectionItem* ItemByName(const String& Name) const;
  bool ValidItem(TSyntCollectionItem* Item) const;
  void Loaded();
  TSyntCollectionItem* SyntItems(Integer Index) const { return static_cast<TSyntCollectionItem*>(Items(Index)); }
  // The owner's reaction to a change (Item nil: the whole collection).
  std::function<void(TSyntCollection* Sender, TSyntCollectionItem* Item)> OnUpdate;
  // The lexer that owns the collection, nil when its owner is no lexer.
  TSyntAnalyzer* Lexer() const;
  // A new item is complete: the change its insertion made is reported now (the
  // owner's handler walks the items and must not meet one half constructed).
  void ItemConstructed(TSyntCollectionItem* Item);

 protected:
  TPersistent* GetOwner() override { return FOwner; }
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TPersistent* FOwner;
  TCollectionItem* FConstructing = nullptr;
  bool FUpdateHeld = false;
};

class TSyntaxFormat;
class TSubAnalyzerRule;
class TSingleTagCondition;

template <class TItem>
class TTypedSyntCollection : public TSyntCollection {
 public:
  TTypedSyntCollection(TClass ItemClass, TPersistent* AOwner) : TSyntCollection(ItemClass, AOwner) {}
  TItem* Items(Integer Index) const { return static_cast<TItem*>(TSyntCollection::Items(Index)); }
  TItem* Add() { return static_cast<TItem*>(TSyntCollection::Add()); }
  TItem* ItemByName(const String& Name) const { return static_cast<TItem*>(TSyntCollection::ItemByName(Name)); }
};

class TStylesCollection : public TTypedSyntCollection<TSyntaxFormat> {
  ZEL_DECLARE_CLASS(TStylesCollection, TSyntCollection)
  explicit TStylesCollection(TPersistent* AOwner);
};
class TTokenRuleCollection : public TTypedSyntCollection<TTokenRule> {
  ZEL_DECLARE_CLASS(TTokenRuleCollection, TSyntCollection)
  explicit TTokenRuleCollection(TPersistent* AOwner);
};
class TBlockRuleCollection : public TTypedSyntCollection<TTagBlockCondition> {
  ZEL_DECLARE_CLASS(TBlockRuleCollection, TSyntCollection)
  explicit TBlockRuleCollection(TPersistent* AOwner);
};
class TSubAnalyzerRules : public TTypedSyntCollection<TSubAnalyzerRule> {
  ZEL_DECLARE_CLASS(TSubAnalyzerRules, TSyntCollection)
  explicit TSubAnalyzerRules(TPersistent* AOwner);
};

// ---- Styles --------------------------------------------------------------------------

class TSyntaxFormat : public TSyntCollectionItem {
  ZEL_DECLARE_CLASS(TSyntaxFormat, TSyntCollectionItem)
  explicit TSyntaxFormat(TCollection* Collection);
  ~TSyntaxFormat() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetItemBaseName() const override { return u"Style"; }

  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value);
  TColor GetBgColor() const { return FBgColor; }
  void SetBgColor(TColor Value);
  TVertAlignment GetVertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TVertAlignment Value);
  TFormatType GetFormatType() const { return FFormatType; }
  void SetFormatType(TFormatType Value);
  Boolean GetHidden() const { return FHidden && FFormatFlags.Contains(ffHidden); }
  void SetHidden(Boolean Value);
  // Index 0 left, 1 top, 2 right, 3 bottom; other indices read blNone / black.
  TBorderLineType GetBorderTypes(Integer Index) const;
  void SetBorderTypes(Integer Index, TBorderLineType Value);
  TColor GetBorderColors(Integer Index) const;
  void SetBorderColors(Integer Index, TColor Value);
  Boolean GetMultiLineBorder() const { return FMultiLineBorder; }
  void SetMultiLineBorder(Boolean Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  TChangeCase GetChangeCase() const { return FChangeCase; }
  void SetChangeCase(TChangeCase Value);
  TFormatFlags GetFormatFlags() const { return FFormatFlags; }
  void SetFormatFlags(TFormatFlags Value);

  void ApplyToCanvas(TCanvas* Canvas, bool AllowFontChange = true);
  bool HasBorders() const;
  // The lexer's built-in selection style carries this flag (copied by Assign).
  Byte IsMarkedBlock() const { return FMarkedBlock; }
  void SetMarkedBlock(Byte Value) { FMarkedBlock = Value; }
  // For styles outside a collection (the memo's own).
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  void FontChanged(TObject* Sender);
  TFont* FFont;
  TColor FBgColor = clNone;
  TVertAlignment FVertAlignment = vaCenter;
  TFormatType FFormatType = ftFontAttr;
  Boolean FHidden = false;
  TBorderLineType FBorderTypes[4] = {blNone, blNone, blNone, blNone};
  TColor FBorderColors[4] = {0, 0, 0, 0};
  Boolean FMultiLineBorder = false;
  Boolean FReadOnly = false;
  TChangeCase FChangeCase = ccNone;
  TFormatFlags FFormatFlags;
  Byte FMarkedBlock = 0;
};

// ---- Rules ---------------------------------------------------------------------------

class TRuleCollectionItem : public TSyntCollectionItem {
  ZEL_DECLARE_CLASS(TRuleCollectionItem, TSyntCollectionItem)
  explicit TRuleCollectionItem(TCollection* Collection) : TSyntCollectionItem(Collection) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  void Loaded() override;

  String GetStyleName() const;
  void SetStyleName(const String& Value);
  String GetBlockName() const;
  void SetBlockName(const String& Value);
  Boolean GetStrictParent() const { return FStrictParent; }
  void SetStrictParent(Boolean Value) { SetFlag(FStrictParent, Value); }
  Boolean GetNotParent() const { return FNotParent; }
  void SetNotParent(Boolean Value) { SetFlag(FNotParent, Value); }
  Boolean GetAlwaysEnabled() const { return FAlwaysEnabled; }
  void SetAlwaysEnabled(Boolean Value) { SetFlag(FAlwaysEnabled, Value); }
  Integer GetStatesAdd() const { return FStatesAdd; }
  void SetStatesAdd(Integer Value) { SetNum(FStatesAdd, Value); }
  Integer GetStatesRemove() const { return FStatesRemove; }
  void SetStatesRemove(Integer Value) { SetNum(FStatesRemove, Value); }
  Integer GetStatesPresent() const { return FStatesPresent; }
  void SetStatesPresent(Integer Value) { SetNum(FStatesPresent, Value); }
  Integer GetStatesAbsent() const { return FStatesAbsent; }
  void SetStatesAbsent(Integer Value) { SetNum(FStatesAbsent, Value); }

  TSyntaxFormat* Style() const { return FStyle; }
  void SetStyle(TSyntaxFormat* Value) { FStyle = Value; }
  TTagBlockCondition* Block() const { return FBlock; }
  void SetBlock(TTagBlockCondition* Value) { FBlock = Value; }
  bool StrictParent() const { return FStrictParent; }
  bool NotParent() const { return FNotParent; }
  bool AlwaysEnabled() const { return FAlwaysEnabled; }
  Integer StatesAdd() const { return FStatesAdd; }
  Integer StatesRemove() const { return FStatesRemove; }
  Integer StatesPresent() const { return FStatesPresent; }
  Integer StatesAbsent() const { return FStatesAbsent; }
  // StatesRemove cleared, then StatesAdd set.
  Integer ApplyStates(Integer State) const { return (State & ~FStatesRemove) | FStatesAdd; }

  // The lexer owning the item's collection (nil outside a lexer).
  TSyntAnalyzer* Lexer() const;
  // Whether that lexer is reading itself (names are then kept as strings).
  bool LexerLoading() const;

 protected:
  void SetFlag(Boolean& Field, Boolean Value) {
    if (Field == Value) return;
    Field = Value;
    Changed(false);
  }
  void SetNum(Integer& Field, Integer Value) {
    if (Field == Value) return;
    Field = Value;
    Changed(false);
  }
  // A style or block-rule name: stored while the lexer loads, else resolved.
  TSyntaxFormat* FindStyle(const String& Name) const;
  TTagBlockCondition* FindBlock(const String& Name) const;

 private:
  String FStyleNameRead, FBlockNameRead;
  TSyntaxFormat* FStyle = nullptr;
  TTagBlockCondition* FBlock = nullptr;
  Boolean FStrictParent = false, FNotParent = false, FAlwaysEnabled = false;
  Integer FStatesAdd = 0, FStatesRemove = 0, FStatesPresent = 0, FStatesAbsent = 0;
};

class TTokenRule : public TRuleCollectionItem {
  ZEL_DECLARE_CLASS(TTokenRule, TRuleCollectionItem)
  explicit TTokenRule(TCollection* Collection);
  ~TTokenRule() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetItemBaseName() const override { return u"Token rule"; }
  bool IsInvalid() override;

  Integer GetTokenType() const { return FTokenType; }
  void SetTokenType(Integer Value) { SetNum(FTokenType, Value); }
  String GetExpression() const;
  void SetExpression(const String& Value);
  Integer GetColumnFrom() const { return FColumnFrom; }
  void SetColumnFrom(Integer Value) { SetNum(FColumnFrom, Value); }
  Integer GetColumnTo() const { return FColumnTo; }
  void SetColumnTo(Integer Value) { SetNum(FColumnTo, Value); }
  Integer TokenType() const { return FTokenType; }
  Integer ColumnFrom() const { return FColumnFrom; }
  Integer ColumnTo() const { return FColumnTo; }
  TvqRegExpr* RegExpr() const { return FRegExpr; }

  // Length of the match anchored at 1-based Pos; 0 when none or on any error.
  Integer Match(const String& Text, Integer Pos);

  TOnMatchToken OnMatchToken;
  TMouseClickEvent OnMouseClick;

 private:
  TvqRegExpr* FRegExpr;
  Integer FTokenType = 0;
  Integer FColumnFrom = 0, FColumnTo = 0;
  bool FMatchFailed = false;  // a match raised: the rule is reported once, then skipped quietly
};

class TSyntToken;

// What the quick tests of the block rules read of one token, taken once per
// token for all rules: its index, type, length and first unit (clamped to the
// text; First 0 for an empty token).
struct TTokenFacts {
  Integer Index = -1;
  Integer Type = 0, Length = 0;
  Char First = 0;
};

class TSingleTagCondition : public TCollectionItem {
  ZEL_DECLARE_CLASS(TSingleTagCondition, TCollectionItem)
  explicit TSingleTagCondition(TCollection* Collection);
  ~TSingleTagCondition() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  TStrings* GetTagList() const { return FTagList; }
  void SetTagList(TStrings* Value);
  TTagConditionType GetCondType() const { return FCondType; }
  void SetCondType(TTagConditionType Value);
  Cardinal GetTokenTypes() const { return FTokenTypes; }
  void SetTokenTypes(Cardinal Value);
  Boolean GetIgnoreCase() const { return !FTagList->CaseSensitive(); }
  void SetIgnoreCase(Boolean Value) {
    FTagList->SetCaseSensitive(!Value);
    FTagSetValid = false;
    ++Generation;
  }

  // Counts every change of any condition (its tags, type, token types or case
  // rule): the lexers' quick tables of first conditions are rebuilt after one.
  static inline std::atomic<Cardinal> Generation{0};

  // Most tokens fail on their type, length or first character: answered inline
  // (the test runs for every rule at every token).
  bool CheckToken(const String& Text, TSyntToken* Token);

 private:
  bool CheckTokenFully(const String& Text, TSyntToken* Token);
  // CheckToken's answer from the token's facts alone: 0 fails, 1 passes, -1 the
  // full test must tell.
  int QuickAnswer(const TTokenFacts& Facts);
  friend class TTagBlockCondition;
  friend class TSyntAnalyzer;

  void TagsChanged(TObject* Sender);
  // The tags in an open-addressed hash table (upper-cased when the list ignores
  // case), probed straight from the text without a copy of the token: the test
  // runs for every rule at every token. Rebuilt after any change of the list.
  bool HasTag(const String& Text, Integer Start, Integer Length);
  void BuildTagSet();
  std::vector<String> FTags;       // the distinct tags, folded when ignoring case
  std::vector<Cardinal> FTagHashes;  // their hashes
  std::vector<Integer> FSlots;     // indexes into FTags, -1 empty; a power of two long
  bool FTagSetValid = false;
  // Quick rejections beside the set: the tags' shortest and longest lengths and
  // their first characters (ASCII, upper-cased when the list ignores case;
  // FFirstAll when some tag starts beyond ASCII).
  Integer FTagCount = 0;
  Integer FMinTagLength = 0, FMaxTagLength = 0;
  bool FFirstAscii[128] = {};
  bool FFirstAll = false;
  // The (first, last) pairs of the tags' units (ASCII, folded like the tags);
  // FPairsAll when some tag has a unit beyond ASCII at either end.
  uint64_t FPairs[128 * 128 / 64] = {};
  bool FPairsAll = false;
  bool FIgnoreCase = false;  // of the list when the set was built
  Cardinal FStamp = 0;       // unique to this build of the set (31 bits, not 0)
  TqStringList* FTagList;
  TTagConditionType FCondType = tcEqual;
  Cardinal FTokenTypes = 0;
};

class TConditionCollection : public TCollection {
  ZEL_DECLARE_CLASS(TConditionCollection, TCollection)
  explicit TConditionCollection(TTagBlockCondition* AOwner);
  TSingleTagCondition* Items(Integer Index) const { return static_cast<TSingleTagCondition*>(TCollection::Items(Index)); }
  TSingleTagCondition* Add() { return static_cast<TSingleTagCondition*>(TCollection::Add()); }
  std::function<void(TObject* Sender)> OnChange;

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TTagBlockCondition* FOwner;
};

class TTagBlockCondition : public TRuleCollectionItem {
  ZEL_DECLARE_CLASS(TTagBlockCondition, TRuleCollectionItem)
  explicit TTagBlockCondition(TCollection* Collection);
  ~TTagBlockCondition() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetItemBaseName() const override { return u"Tag block rule"; }
  void Loaded() override;

  // Tests the conditions backward over tokens 0 .. TokenCount-1 of Results;
  // RefIdx answers the earliest token of the match.
  bool Check(const String& Text, TParserResults* Results, Integer& RefIdx, Integer TokenCount);
  // True when Check over TokenCount tokens certainly fails on its first
  // condition (a plain test of the latest token); false when Check must tell.
  // Facts caches what was read of a token for the next rule.
  bool FirstConditionFails(const String& Text, TParserResults* Results, Integer TokenCount, TTokenFacts& Facts);
  // The conditions as a plain array (Check runs at every token).
  const std::vector<TSingleTagCondition*>& Conditions() {
    if (!FConditionsValid || FConditions.size() != static_cast<size_t>(FConditionList->Count())) BuildConditions();
    return FConditions;
  }
  Integer TrailingCount() const {
    if (FRefToCondEnd) return 0;
    if (FBlockOffset < 0 && FBlockOffset < FIdentIndex) return -FBlockOffset;
    if (FIdentIndex < 0) return -FIdentIndex;
    return 0;
  }

  TTagBlockType GetBlockType() const { return FBlockType; }
  void SetBlockType(TTagBlockType Value);
  TConditionCollection* GetConditionList() const { return FConditionList; }
  void SetConditionList(TConditionCollection* Value);
  String GetBlockEnd() const;
  void SetBlockEnd(const String& Value);
  String GetGrammaRuleName() const { return FGrammaRuleName; }
  void SetGrammaRuleName(const String& Value);
  String GetTreeItemStyle() const;
  void SetTreeItemStyle(const String& Value);
  String GetTreeGroupStyle() const;
  void SetTreeGroupStyle(const String& Value);
  TPen* GetPen() const { return FPen; }
  void SetPen(TPen* Value);
  String GetAutoCloseText() const { return FAutoCloseText; }
  void SetAutoCloseText(const String& Value);
  String GetNameFmt() const { return FNameFmt; }
  void SetNameFmt(const String& Value) { SetStr(FNameFmt, Value); }
  String GetGroupFmt() const { return FGroupFmt; }
  void SetGroupFmt(const String& Value) { SetStr(FGroupFmt, Value); }
  String GetCollapseFmt() const { return FCollapseFmt; }
  void SetCollapseFmt(const String& Value) { SetStr(FCollapseFmt, Value); }

  // Plain value properties (stored, compared, Changed(False) on a difference).
#define ZEL_BLOCK_PROP(Type, Name, Init)                 \
  Type Get##Name() const { return F##Name; }             \
  void Set##Name(Type Value) { SetValue(F##Name, Value); } \
  Type Name() const { return F##Name; }                  \
                                                         \
 private:                                                \
  Type F##Name = Init;                                   \
                                                         \
 public:
  ZEL_BLOCK_PROP(Integer, IdentIndex, 0)
  ZEL_BLOCK_PROP(TLineBreakPos, LinePos, lbTop)
  ZEL_BLOCK_PROP(Integer, BlockOffset, 0)
  ZEL_BLOCK_PROP(Boolean, EndOfTextClose, false)
  ZEL_BLOCK_PROP(Boolean, NotCollapsed, false)
  ZEL_BLOCK_PROP(Boolean, SameIdent, false)
  ZEL_BLOCK_PROP(Boolean, Highlight, false)
  ZEL_BLOCK_PROP(Boolean, InvertColors, false)
  ZEL_BLOCK_PROP(Boolean, DisplayInTree, true)
  ZEL_BLOCK_PROP(Boolean, RefToCondEnd, false)
  ZEL_BLOCK_PROP(TDynamicHighlight, DynHighlight, dhNone)
  ZEL_BLOCK_PROP(THighlightPos, HighlightPos, cpAny)
  ZEL_BLOCK_PROP(Boolean, DynSelectMin, false)
  ZEL_BLOCK_PROP(Boolean, CancelNextRules, false)
  ZEL_BLOCK_PROP(Boolean, DrawStaple, false)
  ZEL_BLOCK_PROP(Integer, GroupIndex, 0)
  ZEL_BLOCK_PROP(Boolean, SelfClose, false)
  ZEL_BLOCK_PROP(Boolean, NoEndRule, false)
  ZEL_BLOCK_PROP(Integer, TokenType, -1)
  ZEL_BLOCK_PROP(Integer, TreeItemImage, -1)
  ZEL_BLOCK_PROP(Integer, TreeGroupImage, -1)
  ZEL_BLOCK_PROP(Boolean, UseCustomPen, false)
  ZEL_BLOCK_PROP(Boolean, IgnoreAsParent, false)
  ZEL_BLOCK_PROP(TAutoCloseMode, AutoCloseMode, acmDisabled)
  ZEL_BLOCK_PROP(Boolean, AutoCloseInternal, false)
#undef ZEL_BLOCK_PROP

  TTagBlockType BlockType() const { return FBlockType; }
  TConditionCollection* ConditionList() const { return FConditionList; }
  TTagBlockCondition* BlockEndCond() const { return FBlockEndCond; }
  void SetBlockEndCond(TTagBlockCondition* Value);
  TSyntaxFormat* TreeItemStyleObj() const { return FTreeItemStyleObj; }
  TSyntaxFormat* TreeGroupStyleObj() const { return FTreeGroupStyleObj; }
  void SetTreeItemStyleObj(TSyntaxFormat* Value) { FTreeItemStyleObj = Value; }
  void SetTreeGroupStyleObj(TSyntaxFormat* Value) { FTreeGroupStyleObj = Value; }
  TParserRule* GrammaRule() const { return FGrammaRule; }
  void SetGrammaRule(TParserRule* Value) { FGrammaRule = Value; }

  TOnBlockCheck OnBlockCheck;

 private:
  template <class T>
  void SetValue(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Changed(false);
  }
  void SetStr(String& Field, const String& Value) {
    if (Field == Value) return;
    Field = Value;
    Changed(false);
  }
  void SubChanged(TObject* Sender);
  void BuildConditions();
  TTagBlockType FBlockType = btRangeStart;
  TConditionCollection* FConditionList;
  std::vector<TSingleTagCondition*> FConditions;
  bool FConditionsValid = false;
  TTagBlockCondition* FBlockEndCond = nullptr;
  String FBlockEndRead;
  String FNameFmt, FGroupFmt, FCollapseFmt, FGrammaRuleName, FAutoCloseText;
  String FTreeItemStyleRead, FTreeGroupStyleRead;
  TSyntaxFormat* FTreeItemStyleObj = nullptr;
  TSyntaxFormat* FTreeGroupStyleObj = nullptr;
  TParserRule* FGrammaRule = nullptr;
  TPen* FPen;
};

class TSubAnalyzerRule : public TRuleCollectionItem {
  ZEL_DECLARE_CLASS(TSubAnalyzerRule, TRuleCollectionItem)
  explicit TSubAnalyzerRule(TCollection* Collection);
  ~TSubAnalyzerRule() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetItemBaseName() const override { return u"Sub lexer rule"; }

  String GetStartExpression() const;
  void SetStartExpression(const String& Value);
  String GetEndExpression() const;
  void SetEndExpression(const String& Value);
  TSyntAnalyzer* GetSyntAnalyzer() const { return FSyntAnalyzer; }
  void SetSyntAnalyzer(TSyntAnalyzer* Value);
  Boolean GetFromTextBegin() const { return FFromTextBegin; }
  void SetFromTextBegin(Boolean Value);
  Boolean GetToTextEnd() const { return FToTextEnd; }
  void SetToTextEnd(Boolean Value);
  Boolean GetIncludeBounds() const { return FIncludeBounds; }
  void SetIncludeBounds(Boolean Value);
  TSyntAnalyzer* SyntAnalyzer() const { return FSyntAnalyzer; }
  // Called by the lexer when the sub-lexer is freed.
  void DropSyntAnalyzer() { FSyntAnalyzer = nullptr; }

  Integer MatchStart(const String& Text, Integer Pos);
  Integer MatchEnd(const String& Text, Integer Pos);

 private:
  bool UsedByOther(TSyntAnalyzer* Lexer) const;
  TvqRegExpr* FStartRegExpr;
  TvqRegExpr* FEndRegExpr;
  TSyntAnalyzer* FSyntAnalyzer = nullptr;
  Boolean FFromTextBegin = false, FToTextEnd = false, FIncludeBounds = false;
};

// Draws one border line of a style (the memo's painter).
void DrawBorderLine(TCanvas* Canvas, TBorderLineType LineType, TPoint P1, TPoint P2);
Integer BorderLineWidth(TBorderLineType LineType);
// Gives an expression the lexers' modifiers (i g m x on, s r off), or calls
// DefaultModifiersProc when the application assigned it.
void SetDefaultModifiers(TvqRegExpr* Expr);
// Hands a rule's new expression to Expr and compiles it; a compile error goes to
// the application's exception handler (the rule then never matches).
void SetRuleExpression(TvqRegExpr* Expr, const String& Value);
extern void (*DefaultModifiersProc)(TvqRegExpr* Expr);

// ---- Loadable components ----------------------------------------------------------

class TLoadableComponent : public TComponent {
  ZEL_DECLARE_CLASS(TLoadableComponent, TComponent)
  explicit TLoadableComponent(TComponent* AOwner) : TComponent(AOwner) {}

  // Asks whether to ignore a read error (Yes, No, All).
  virtual void OnReadError(TReader* Reader, const String& Message, bool& Handled);
  // Writes a temporary file beside FileName and renames it over FileName, so a
  // failed save leaves the old file as it was.
  virtual void SaveToFile(const String& FileName);
  virtual void SaveToStream(TStream* Stream);
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromResourceID(NativeUInt Instance, Integer ResID, const String& ResType);
  virtual void LoadFromResourceName(NativeUInt Instance, const String& ResName, const String& ResType);
  virtual void LoadFromStream(TStream* Stream);
  void SetName(const String& NewName) override;

  bool Loading() const { return FLoading; }
  bool Saving() const { return FSaving; }
  const String& FileName() const { return FFileName; }

 protected:
  bool FLoading = false;
  bool FSaving = false;
  bool FIgnoreAll = false;
  String FFileName;
};

// Whether any loadable component is reading itself.
bool LoadableComponentLoading();

class TSyntStyles : public TLoadableComponent {
  ZEL_DECLARE_CLASS(TSyntStyles, TLoadableComponent)
  explicit TSyntStyles(TComponent* AOwner);
  ~TSyntStyles() override;
  static void RegisterMembers();
  TStylesCollection* GetStyles() const { return FStyles; }
  void SetStyles(TStylesCollection* Value) { FStyles->Assign(Value); }

 private:
  TStylesCollection* FStyles;
};

// ---- Code templates ---------------------------------------------------------------

class TCodeTemplate : public TCollectionItem {
  ZEL_DECLARE_CLASS(TCodeTemplate, TCollectionItem)
  explicit TCodeTemplate(TCollection* Collection);
  ~TCodeTemplate() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  String GetDescription() const { return FDescription; }
  void SetDescription(const String& Value) { FDescription = Value; }
  TStrings* GetCode() const;
  void SetCode(TStrings* Value);
  Boolean GetAdvanced() const { return FAdvanced; }
  void SetAdvanced(Boolean Value) { FAdvanced = Value; }

 protected:
  String GetDisplayName() override { return FName; }

 private:
  String FName, FDescription;
  TSyntMemoStrings* FCode;
  Boolean FAdvanced = false;
};

class TCodeTemplates : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TCodeTemplates, TOwnedCollection)
  explicit TCodeTemplates(TPersistent* AOwner) : TOwnedCollection(AOwner, TCodeTemplate::StaticClass()) {}
  TCodeTemplate* Items(Integer Index) const { return static_cast<TCodeTemplate*>(TCollection::Items(Index)); }
  TCodeTemplate* Add() { return static_cast<TCodeTemplate*>(TCollection::Add()); }
};

// ---- The lexer ----------------------------------------------------------------------

// Told by the lexer and the client analyser: the memo, the text source.
class IvqSyntClient : public virtual IInterface {
 public:
  virtual void FormatChanged() = 0;
  virtual void Finished() = 0;
};
extern const TGUID IID_IvqSyntClient;

// The memo's text-change interface (implemented by memos; the text source tells
// its linked memos through it).
class IvqTextChangedClient : public virtual IInterface {
 public:
  virtual void TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange) = 0;
};
extern const TGUID IID_IvqTextChangedClient;

// Answers the buffer a client analyses.
using TGetSourceFunc = std::function<TSyntMemoStrings*()>;

class TSyntAnalyzer : public TLoadableComponent {
  ZEL_DECLARE_CLASS(TSyntAnalyzer, TLoadableComponent)
  explicit TSyntAnalyzer(TComponent* AOwner);
  ~TSyntAnalyzer() override;
  void BeforeDestruction() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  void Loaded() override;

  TClientSyntAnalyzer* CreateClient(IvqSyntClient* Client, TGetSourceFunc GetSource);
  void ClearClientContents();
  void UpdateClients();
  void AddMasterLexer(TSyntAnalyzer* Lexer);
  void RemoveMasterLexer(TSyntAnalyzer* Lexer);
  bool SeparateBlockAnalysis() { return FSeparateBlock >= 0 ? FSeparateBlock == 1 : FindSeparateBlockAnalysis(); }
  void ResetSeparateBlockCache() { FSeparateBlock = -1; }
  // The rules in collection order as plain arrays, for the tokenizer's passes
  // (which walk them at every token); rebuilt after any change of a collection.
  const std::vector<TTokenRule*>& TokenRuleArray() {
    if (!FRuleArraysValid || static_cast<Integer>(FTokenRuleArray.size()) != FTokenRules->Count() ||
        static_cast<Integer>(FBlockRuleArray.size()) != FBlockRules->Count())
      BuildRuleArrays();
    return FTokenRuleArray;
  }
  const std::vector<TTagBlockCondition*>& BlockRuleArray() {
    TokenRuleArray();
    return FBlockRuleArray;
  }
  // Bit i set when token rule i (of the first 64) has a match event.
  uint64_t TokenRulesWithEvents();
  // Bit i set when block rule i (of the first 64) has a check event or a
  // grammar rule: the passes test those whatever the quick tables say.
  uint64_t AskedBlockRules();
  // Bit i set when block rule i (of the first 64) is a tag rule, as the arrays
  // were last built (a change of a rule's type rebuilds them).
  uint64_t TagDetectRules() {
    TokenRuleArray();
    return FTagDetectRules;
  }
  // The block rules (the first 64 of BlockRuleArray, bit i for rule i) whose
  // first condition fails on any last token of this type whose first unit is
  // First, however long it is: the passes skip them without a test. 0 for a
  // first unit beyond ASCII. Rebuilt after any change of the rules or their
  // conditions.
  // Also those that fail on any token of this type and length, whatever its
  // first unit.
  uint64_t BlockRulesFailingOn(Integer Type, Char First, Integer Length) {
    if (!FRuleArraysValid || FBlockSkipGeneration != TSingleTagCondition::Generation.load(std::memory_order_relaxed) ||
        FBlockSkip.empty())
      BuildBlockSkip();
    const Cardinal type = static_cast<Cardinal>(Type) % 32;
    const uint64_t byLength = FBlockSkipByLength[type * 33 + static_cast<Cardinal>(std::min<Integer>(Length, 32))];
    return First >= 128 ? byLength : byLength | FBlockSkip[type * 128 + First];
  }
  // The token rules (the first 64 of TokenRuleArray) whose expression cannot
  // start with the ASCII unit First (FirstCharFails); 0 beyond ASCII. A rule
  // with a match event is asked all the same. Rebuilt after any change of the
  // rules or of an expression's first-character answers.
  uint64_t TokenRulesFailingOn(Char First) {
    if (First >= 128) return 0;
    if (!FRuleArraysValid || FTokenSkipGeneration != TvqRegExpr::FilterGeneration.load(std::memory_order_relaxed) ||
        FTokenSkip.empty())
      BuildTokenSkip();
    return FTokenSkip[First];
  }
  // The tokenizer's rule passes.
  virtual TSyntToken* MatchToken(TParserResults* Results, const String& Text, bool OnlyGlobal, Integer Pos);
  virtual void DetectTags(TParserResults* Results, const String& Text, bool OnlyGlobal);
  virtual void SelectBlock(TParserResults* Results, const String& Text, Integer TokenCount, bool OnlyGlobal);

  // Published.
  TStylesCollection* GetFormats() const { return FFormats; }
  void SetFormats(TStylesCollection* Value) { FFormats->Assign(Value); }
  TTokenRuleCollection* GetTokenRules() const { return FTokenRules; }
  void SetTokenRules(TTokenRuleCollection* Value);
  TBlockRuleCollection* GetBlockRules() const { return FBlockRules; }
  void SetBlockRules(TBlockRuleCollection* Value);
  TCodeTemplates* GetCodeTemplates() const { return FCodeTemplates; }
  void SetCodeTemplates(TCodeTemplates* Value);
  TSubAnalyzerRules* GetSubAnalyzers() const { return FSubAnalyzers; }
  void SetSubAnalyzers(TSubAnalyzerRules* Value);
  TStrings* GetSampleText() const { return FSampleText; }
  void SetSampleText(TStrings* Value) { FSampleText->Assign(Value); }
  TStrings* GetTokenTypeNames() const { return FTokenTypeNames; }
  void SetTokenTypeNames(TStrings* Value) { FTokenTypeNames->Assign(Value); }
  TGrammaAnalyzer* GetGramma() const { return FGramma; }
  void SetGramma(TGrammaAnalyzer* Value);
  String GetMarkedBlockStyle() const { return StyleNameOf(0); }
  void SetMarkedBlockStyle(const String& Value);
  String GetSearchMatchStyle() const { return StyleNameOf(1); }
  void SetSearchMatchStyle(const String& Value) { SetStyleRef(1, Value); }
  String GetCurrentLineStyle() const { return StyleNameOf(2); }
  void SetCurrentLineStyle(const String& Value) { SetStyleRef(2, Value); }
  String GetDefaultStyleName() const { return StyleNameOf(3); }
  void SetDefaultStyleName(const String& Value) { SetStyleRef(3, Value); }
  String GetCollapseStyleName() const { return StyleNameOf(4); }
  void SetCollapseStyleName(const String& Value) { SetStyleRef(4, Value); }
  String GetExtentions() const { return FExtentions; }
  void SetExtentions(const String& Value) { FExtentions = Value; }
  String GetLexerName() const { return FLexerName; }
  void SetLexerName(const String& Value) { FLexerName = Value; }
  Boolean GetSkipSpaces() const { return FSkipSpaces; }
  void SetSkipSpaces(Boolean Value);
  Integer GetFullRefreshSize() const { return FFullRefreshSize; }
  void SetFullRefreshSize(Integer Value) { FFullRefreshSize = Value; }
  TStrings* GetNotes() const { return FNotes; }
  void SetNotes(TStrings* Value) { FNotes->Assign(Value); }
  Boolean GetInternal() const { return FInternal; }
  void SetInternal(Boolean Value) { FInternal = Value; }
  Boolean GetRestartFromLineStart() const { return FRestartFromLineStart; }
  void SetRestartFromLineStart(Boolean Value) { FRestartFromLineStart = Value; }
  Boolean GetParseEndOfLine() const { return FParseEndOfLine; }
  void SetParseEndOfLine(Boolean Value);
  String GetLineComment() const { return FLineComment; }
  void SetLineComment(const String& Value) { FLineComment = Value; }
  Boolean GetAlwaysSyncBlockAnal() const { return FAlwaysSyncBlockAnal; }
  void SetAlwaysSyncBlockAnal(Boolean Value);
  Cardinal GetIdleAppendDelay() const { return FIdleAppendDelay; }
  void SetIdleAppendDelay(Cardinal Value) { FIdleAppendDelay = Value; }
  Cardinal GetIdleAppendDelayInit() const { return FIdleAppendDelayInit; }
  void SetIdleAppendDelayInit(Cardinal Value) { FIdleAppendDelayInit = Value; }
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);

  TStylesCollection* Formats() const { return FFormats; }
  TTokenRuleCollection* TokenRules() const { return FTokenRules; }
  TBlockRuleCollection* BlockRules() const { return FBlockRules; }
  TSubAnalyzerRules* SubAnalyzers() const { return FSubAnalyzers; }
  TStrings* TokenTypeNames() const { return FTokenTypeNames; }
  TGrammaAnalyzer* Gramma() const { return FGramma; }
  bool SkipSpaces() const { return FSkipSpaces; }
  bool ParseEndOfLine() const { return FParseEndOfLine; }
  bool RestartFromLineStart() const { return FRestartFromLineStart; }
  Integer FullRefreshSize() const { return FFullRefreshSize; }
  Cardinal IdleAppendDelay() const { return FIdleAppendDelay; }
  Cardinal IdleAppendDelayInit() const { return FIdleAppendDelayInit; }
  TSyntaxFormat* MarkedBlock() const { return FStyleRefs[0]; }
  TSyntaxFormat* SearchMatch() const { return FStyleRefs[1]; }
  TSyntaxFormat* CurrentLine() const { return FStyleRefs[2]; }
  TSyntaxFormat* DefaultStyle() const { return FStyleRefs[3]; }
  TSyntaxFormat* CollapseStyle() const { return FStyleRefs[4]; }
  Integer ClientCount() const { return static_cast<Integer>(FClients.size()); }
  TParserResults* Clients(Integer Index) const { return FClients[static_cast<size_t>(Index)]; }
  Integer MasterCount() const { return static_cast<Integer>(FMasters.size()); }
  // Stops the finishing threads of the clients of this lexer and of the lexers
  // that use it, which read its rules and styles.
  void StopClientThreads();

  TNotifyEvent OnChange;
  TBoundDefEvent OnGetStapleRange;
  TBoundDefEvent OnGetCollapseRange;
  TBoundDefEvent OnCloseTextRange;
  TParseTokenEvent OnParseToken;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TParserResults;
  friend class TClientSyntAnalyzer;
  String StyleNameOf(Integer Index) const;
  void SetStyleRef(Integer Index, const String& Value);
  void FormatsChanged(TSyntCollection* Sender, TSyntCollectionItem* Item);
  void BlocksChanged(TSyntCollection* Sender, TSyntCollectionItem* Item);
  void RulesChanged(TSyntCollection* Sender, TSyntCollectionItem* Item);
  void CompileGramma();
  void TokenTypeNamesChanged(TObject* Sender);
  void DoChange();
  void DetachClients();

  TStylesCollection* FFormats;
  TTokenRuleCollection* FTokenRules;
  TBlockRuleCollection* FBlockRules;
  TCodeTemplates* FCodeTemplates;
  TSubAnalyzerRules* FSubAnalyzers;
  TStringList* FSampleText;
  TStringList* FTokenTypeNames;
  TStringList* FNotes;
  TGrammaAnalyzer* FGramma;
  TSyntaxFormat* FStyleRefs[5] = {};
  String FStyleNamesRead[5];
  String FExtentions, FLexerName, FLineComment;
  Boolean FSkipSpaces = true;
  Integer FFullRefreshSize = 0;
  Boolean FInternal = false, FRestartFromLineStart = false, FParseEndOfLine = false, FAlwaysSyncBlockAnal = false;
  Cardinal FIdleAppendDelay = 200, FIdleAppendDelayInit = 50;
  TFontCharset FCharset = 1;
  std::vector<TParserResults*> FClients;
  std::vector<TSyntAnalyzer*> FMasters;
  bool FUpdating = false;
  bool FStoppingThreads = false;
  Integer FSeparateBlock = -1;  // -1 unknown, 0 no, 1 yes
  std::vector<TTokenRule*> FTokenRuleArray;
  std::vector<TTagBlockCondition*> FBlockRuleArray;
  bool FRuleArraysValid = false;
  bool FindSeparateBlockAnalysis();
  void BuildRuleArrays();
  uint64_t FTagDetectRules = 0;  // of the first 64 block rules, those of type btTagDetect
  void BuildBlockSkip();
  std::vector<uint64_t> FBlockSkip;  // 32 token types by 128 first units
  std::vector<uint64_t> FBlockSkipByLength;  // 32 token types by lengths 0..31 and 32 or more
  Cardinal FBlockSkipGeneration = 0;
  void BuildTokenSkip();
  std::vector<uint64_t> FTokenSkip;  // by first unit
  Cardinal FTokenSkipGeneration = 0;
};

// ---- The lexer library -----------------------------------------------------------

class TLibSyntAnalyzer;

class TSyntaxManager : public TLoadableComponent {
  ZEL_DECLARE_CLASS(TSyntaxManager, TLoadableComponent)
  explicit TSyntaxManager(TComponent* AOwner);
  ~TSyntaxManager() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  void OnReadError(TReader* Reader, const String& Message, bool& Handled) override;
  void LoadFromFile(const String& FileName) override;
  void SaveToFile(const String& FileName) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

  Integer LexerCount() const { return static_cast<Integer>(FList.size()); }
  TLibSyntAnalyzer* Lexers(Integer Index) const { return FList[static_cast<size_t>(Index)]; }
  TSyntAnalyzer* CurrentLexer() const;
  void SetCurrentLexer(TSyntAnalyzer* Value);
  void Clear();
  void UpdateMenu();
  bool Modified() const { return FModified; }

  TMenuItem* GetLexersMenu() const { return FLexersMenu; }
  void SetLexersMenu(TMenuItem* Value);
  String GetMenuPlainText() const { return FMenuPlainText; }
  void SetMenuPlainText(const String& Value);
  bool IsNotSaving() { return !FSaving; }

  TNotifyEvent OnLexerChanged;
  TNotifyEvent OnChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TLibSyntAnalyzer;
  void Change();
  void UpdateChecks();
  void MenuClick(TObject* Sender);
  std::vector<TLibSyntAnalyzer*> FList;
  TLibSyntAnalyzer* FCurrentLexer = nullptr;
  TMenuItem* FLexersMenu = nullptr;
  String FMenuPlainText = u"Plain Text";
  std::vector<TMenuItem*> FMenuItems;  // the items made by UpdateMenu
  bool FModified = false;
};

class TLibSyntAnalyzer : public TSyntAnalyzer {
  ZEL_DECLARE_CLASS(TLibSyntAnalyzer, TSyntAnalyzer)
  explicit TLibSyntAnalyzer(TComponent* AOwner);
  void BeforeDestruction() override;
  TComponent* GetParentComponent() override { return FManager; }
  Boolean HasParent() override { return true; }
  void SetParentComponent(TComponent* Value) override;
  // Reports a failed load to the caller as ELexerLoadError (with the lexer's
  // name), after the message box.
  void LoadFromStream(TStream* Stream) override;
  TSyntaxManager* Manager() const { return FManager; }

 private:
  TSyntaxManager* FManager = nullptr;
};

// A lexer (or library) stream that could not be read.
ZEL_DECLARE_EXCEPTION(ELexerLoadError, Exception)

// ---- Parse results -------------------------------------------------------------------

class TSyntToken : public TRange {
  ZEL_DECLARE_CLASS(TSyntToken, TRange)
  TSyntToken(TRuleCollectionItem* ARule, Integer AStartPos, Integer AEndPos);
  Integer TokenType = 0;
  // The answer of the first tag list looked up for this token's text: the
  // list's build stamp shifted left by one, plus 1 when the text is a tag;
  // 0 before any lookup. The passes ask the same lists again.
  Cardinal TagMemo = 0;
  TRuleCollectionItem* Rule;
  TSyntaxFormat* Style() const { return Rule ? Rule->Style() : nullptr; }
};

inline void TakeTokenFacts(const String& Text, const TSyntToken* Token, Integer Index, TTokenFacts& Facts) {
  const Integer size = static_cast<Integer>(Text.size());
  const Integer start = std::max<Integer>(0, std::min<Integer>(Token->StartPos, size));
  Facts.Index = Index;
  Facts.Type = Token->TokenType;
  Facts.Length = std::max<Integer>(0, std::min<Integer>(Token->EndPos, size) - start);
  Facts.First = Facts.Length > 0 ? Text[static_cast<size_t>(start)] : Char(0);
}

inline int TSingleTagCondition::QuickAnswer(const TTokenFacts& Facts) {
  if (!FTagSetValid) BuildTagSet();
  if (FTokenTypes != 0) {
    const bool typeOk = (FTokenTypes >> (static_cast<Cardinal>(Facts.Type) % 32)) & 1u;
    if (FCondType == tcSkip) return typeOk;
    if (!typeOk) return FCondType == tcNotEqual;
  }
  if (FTagCount == 0) return FCondType != tcNotEqual;
  if (FCondType == tcMask || FCondType == tcStrictMask) return -1;
  const int miss = FCondType == tcNotEqual;  // the answer when no tag can match
  if (Facts.Length < FMinTagLength || Facts.Length > FMaxTagLength) return miss;
  if (Facts.Length == 0 || FFirstAll) return -1;
  Char c = Facts.First;
  if (c >= 128) {
    if (!FIgnoreCase) return miss;
    c = UpCaseChar(c);  // may fold onto an ASCII letter
    if (c >= 128) return miss;
  }
  if (FIgnoreCase && c >= 'a' && c <= 'z') c = static_cast<Char>(c - 32);
  return FFirstAscii[c] ? -1 : miss;
}

inline bool TSingleTagCondition::CheckToken(const String& Text, TSyntToken* Token) {
  if (!FTagSetValid) BuildTagSet();
  if (FTokenTypes != 0) {
    const bool typeOk = (FTokenTypes >> (static_cast<Cardinal>(Token->TokenType) % 32)) & 1u;
    if (FCondType == tcSkip) return typeOk;
    if (!typeOk) return FCondType == tcNotEqual;
  }
  if (FTagCount == 0) return FCondType != tcNotEqual;
  TTokenFacts facts;
  TakeTokenFacts(Text, Token, -1, facts);
  const int quick = QuickAnswer(facts);
  return quick >= 0 ? quick == 1 : CheckTokenFully(Text, Token);
}

class TSubLexerRange : public TRange {
  ZEL_DECLARE_CLASS(TSubLexerRange, TRange)
  TSubLexerRange() : TRange(0, -1) {}
  TSubAnalyzerRule* Rule = nullptr;
  Integer CondStartPos = 0;
  Integer CondEndPos = -1;
};

class TTextRange : public TSortedItem {
  ZEL_DECLARE_CLASS(TTextRange, TSortedItem)
  TTextRange(Integer AStartIdx, Integer AStartPos) : StartIdx(AStartIdx), StartPos(AStartPos) {}
  Integer GetKey() const override { return StartPos; }
  TTagBlockCondition* Rule = nullptr;
  Integer StartIdx;
  Integer EndIdx = -1;
  Integer IdentIdx = 0;
  Integer StartPos;
  TTextRange* Parent = nullptr;
  Integer StartCondIdx = 0;
  Integer EndCondIdx = -1;
  Integer Index = -1;
  Integer Level() const;
  bool IsClosed() const { return EndIdx != -1; }
  // The last token the range refers to (an edit cutting the tokens there
  // reopens or removes it).
  Integer Reach() const { return std::max(std::max(StartIdx, StartCondIdx), std::max(EndIdx, EndCondIdx)); }
  // The reach the client files the range under; -2 while not filed.
  Integer FiledReach = -2;
};

class TLineBreak : public TObject {
  ZEL_DECLARE_CLASS(TLineBreak, TObject)
  Integer TokenIdx = 0;
  Integer Line = 0;
  TTagBlockCondition* Rule = nullptr;
};

class TParserResults : public TTokenHolder {
  ZEL_DECLARE_CLASS(TParserResults, TTokenHolder)
  // EComponentError "Source procedure not passed from syntax server" without a
  // source.
  TParserResults(TSyntAnalyzer* AOwner, IvqSyntClient* AClient, TGetSourceFunc AGetSource);
  ~TParserResults() override;

  Integer GetTokenCount() override { return FTokens.Count(); }
  Integer GetTokenType(Integer Index) override { return GetToken(Index)->TokenType; }
  String GetTokenText(Integer Index) override;
  // The platform's list index error for a bad index.
  TSyntToken* GetToken(Integer Index) const {
    if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FTokens.Count())) TokenIndexError(Index);
    return static_cast<TSyntToken*>(FTokens.At(Index));
  }
  Integer TokenCount() const { return FTokens.Count(); }
  TRangeList* Tokens() { return &FTokens; }

  virtual void CloseAtEnd(Integer FromIdx) = 0;
  virtual void Finished();
  virtual bool IsEnabled(TRuleCollectionItem* Rule, bool OnlyGlobal);
  // The rule's own switch and its states against the current state.
  bool StatesAllow(const TRuleCollectionItem* Rule, bool OnlyGlobal) const {
    if (!Rule->Enabled()) return false;
    if (OnlyGlobal && !Rule->AlwaysEnabled()) return false;
    return (Rule->StatesPresent() == 0 || (FState & Rule->StatesPresent()) == Rule->StatesPresent()) &&
           (Rule->StatesAbsent() == 0 || (FState & Rule->StatesAbsent()) == 0);
  }
  virtual void Clear();

  // One step: cuts the token at Pos; true when the end of the text was reached.
  bool NextToken(const String& Text, Integer& Pos);
  Integer NextPos();

  TSyntAnalyzer* Owner() const { return FOwner; }
  IvqSyntClient* Client() const { return FClient; }
  TSyntMemoStrings* Source() const;
  // The analysed text; the one place where the analysis reads its buffer, so
  // that it never copies the text per token or per step.
  const String& SourceText() const;
  Integer State() const { return FState; }
  void SetState(Integer Value) { FState = Value; }
  Integer SubLexerRangeCount() const { return FSubLexerRanges.Count(); }
  TSubLexerRange* SubLexerRanges(Integer Index) const {
    return static_cast<TSubLexerRange*>(FSubLexerRanges.Get(Index));
  }
  TSyntAnalyzer* LexerAtPos(Integer Pos) const;
  bool IsFinished() const { return FFinishedFlag; }
  TClientSyntAnalyzer* AsClient() const { return FAsClient; }
  Integer LastAnalPos() const { return FLastAnalPos; }
  // Forgets the lexer (it is being destroyed).
  void OwnerGone() { FOwner = nullptr; }

 protected:
  void SaveState();
  [[noreturn]] static void TokenIndexError(Integer Index);
  // The lexer in charge at Pos; may close the open stretch there.
  TSyntAnalyzer* UpdateSubLexer(const String& Text, Integer Pos);
  void CheckSubLexerStart(TSyntAnalyzer* Cur, const String& Text, Integer Pos);
  bool TrySubLexerRule(TSubAnalyzerRule* R, const String& Text, Integer Pos);

  TSyntAnalyzer* FOwner;
  IvqSyntClient* FClient;
  TGetSourceFunc FGetSource;
  // Self when these results are a client analyser (the rule passes ask at every
  // token).
  TClientSyntAnalyzer* FAsClient = nullptr;
  // While a loop of steps runs: the token rules of FPassMatchLexer with a
  // match event (see TokenRulesWithEvents), read once for the loop.
  TSyntAnalyzer* FPassMatchLexer = nullptr;
  uint64_t FPassMatchAsked = 0;
  friend class TSyntAnalyzer;
  TRangeList FTokens{false};
  TObjectList FSubLexerRanges;
  Integer FState = 0;
  TObjectList FStateChanges;
  Integer FLastAnalPos = 0;
  bool FFinishedFlag = false;
};

inline bool TTagBlockCondition::FirstConditionFails(const String& Text, TParserResults* Results, Integer TokenCount,
                                                    TTokenFacts& Facts) {
  const std::vector<TSingleTagCondition*>& conds = Conditions();
  if (conds.empty()) return true;
  TSingleTagCondition* c = conds[0];
  if (c->GetCondType() == tcSkip) return false;
  const Integer t = TokenCount - TrailingCount() - 1;
  if (t < 0 || t >= Results->TokenCount()) return false;
  if (Facts.Index != t) TakeTokenFacts(Text, Results->GetToken(t), t, Facts);
  const int quick = c->QuickAnswer(Facts);
  return quick >= 0 ? quick == 0 : !c->CheckTokenFully(Text, Results->GetToken(t));
}

// ---- Range collections ---------------------------------------------------------------

class TStyledRange : public TRange {
  ZEL_DECLARE_CLASS(TStyledRange, TRange)
  TStyledRange(Integer S, Integer E, TSyntaxFormat* AStyle, Byte AFlags) : TRange(S, E), Style(AStyle), Flags(AFlags) {}
  TTextRange* TextRange = nullptr;
  TSyntaxFormat* Style;
  Byte Flags;  // 1 whole lines, 2 shown outside the zones, 4 invert, 8 a sub-lexer stretch
};

class TDynoRange : public TRange {
  ZEL_DECLARE_CLASS(TDynoRange, TRange)
  TDynoRange(Integer S, Integer E, TTextRange* ATextRange, TTagBlockCondition* ARule)
      : TRange(S, E), TextRange(ATextRange), Rule(ARule) {}
  TTextRange* TextRange;
  TTagBlockCondition* Rule;  // only for DynSelectMin rules
};

class TCollapsibleRange : public TRange {
  ZEL_DECLARE_CLASS(TCollapsibleRange, TRange)
  TCollapsibleRange(Integer S, Integer E, Integer AIndex) : TRange(S, E), RangeIndex(AIndex) {}
  Integer RangeIndex;
};

class TBlockStaple : public TRange {
  ZEL_DECLARE_CLASS(TBlockStaple, TRange)
  TBlockStaple(Integer S, Integer E, TTagBlockCondition* ARule) : TRange(S, E), Rule(ARule) {}
  Integer XPos = -1;  // the painter's layout value, -1 until computed
  TTagBlockCondition* Rule;
};

class TLineBreakRange : public TRange {
  ZEL_DECLARE_CLASS(TLineBreakRange, TRange)
  TLineBreakRange(Integer S, Integer E, TTagBlockCondition* ARule) : TRange(S, E), Rule(ARule) {}
  TTagBlockCondition* Rule;
};

class TStyleEntry : public TRange {
  ZEL_DECLARE_CLASS(TStyleEntry, TRange)
  TStyleEntry(Integer S, Integer E, TSyntaxFormat* AStyle, Byte AFlags) : TRange(S, E), Style(AStyle), Flags(AFlags) {}
  TSyntaxFormat* Style;
  Byte Flags;
};
using TStyleEntries = TObjectList;
void AddStyleEntry(TStyleEntries* List, TSyntaxFormat* Style, Integer StartPos, Byte Flags, Integer EndPos);

// The five collections a finished analysis builds.
struct TRangeCollections {
  TRangeCollection Styles, Dyno, Collapsible, Staples, LineBreaks;
};

// ---- Edits since the collections were built ------------------------------------

class TChangeFixer : public TObject {
  ZEL_DECLARE_CLASS(TChangeFixer, TObject)
  void Clear() { FChanges.clear(); }
  void Add(Integer Pos, Integer Count) { FChanges.push_back({Pos, Count}); }
  Integer OldToCur(Integer P) const;
  Integer CurToOld(Integer P) const;
  Integer UpperBound() const;
  Integer Count() const { return static_cast<Integer>(FChanges.size()); }

 private:
  struct TTextChangeInfo {
    Integer Pos, Count;
  };
  std::vector<TTextChangeInfo> FChanges;
};

// ---- The client analyser ---------------------------------------------------------

class TClientSyntAnalyzer : public TParserResults {
  ZEL_DECLARE_CLASS(TClientSyntAnalyzer, TParserResults)
  TClientSyntAnalyzer(TSyntAnalyzer* AOwner, IvqSyntClient* AClient, TGetSourceFunc AGetSource);
  ~TClientSyntAnalyzer() override;

  void CloseAtEnd(Integer FromIdx) override;
  void Finished() override;
  // Answered inline for a rule without a parent test (most rules, at every token).
  bool IsEnabled(TRuleCollectionItem* Rule, bool OnlyGlobal) final {
    if (!StatesAllow(Rule, OnlyGlobal)) return false;
    if (!Rule->Block() && !Rule->StrictParent()) return !Rule->NotParent();
    return HasParent(Rule, Rule->Block(), Rule->StrictParent()) != Rule->NotParent();
  }
  void Clear() override;

  // Ranges.
  Integer RangeCount() const { return FRanges.Count(); }
  TTextRange* GetRange(Integer Index) const { return static_cast<TTextRange*>(FRanges.Items(Index)); }
  Integer OpenRangeCount() const { return FOpenRanges.Count(); }
  TTextRange* OpenRanges(Integer Index) const { return static_cast<TTextRange*>(FOpenRanges.Items(Index)); }
  TTextRange* OpenRangeAt(Integer Index) const { return static_cast<TTextRange*>(FOpenRanges.At(Index)); }
  TTextRange* FindRange(Integer StartPos) const;
  void RangeBounds(TTextRange* Range, Integer& S, Integer& E);
  void CollapseBounds(TTextRange* Range, Integer& S, Integer& E);
  Integer LineBreakCount() const { return FLineBreaks.Count(); }
  TLineBreak* LineBreaks(Integer Index) const { return static_cast<TLineBreak*>(FLineBreaks.Get(Index)); }
  Integer TokenAtPos(Integer Pos);
  Integer NextTokenAt(Integer Pos) const { return FTokens.NextAt(Pos); }

  void AddRange(TTextRange* Range);
  bool CloseRange(TTagBlockCondition* R, Integer Idx);
  bool HasParent(TRuleCollectionItem* Rule, TTagBlockCondition* Parent, bool Strict);
  void AddLineBreak(TLineBreak* LB) { FLineBreaks.Add(LB); }
  void SetDeferredFrom(Integer Value) { FDeferredFrom = Value; }
  Integer DeferredFrom() const { return FDeferredFrom; }

  // Life cycle.
  void RestartTimer();
  void IdleAnalyze(TObject* Sender);
  void TextChanged(Integer Pos, Integer Count);
  void AnalyzeToPos(Integer Pos);
  void RequestAnalysisTo(Integer Pos);
  void CompleteAnalysis();
  void Analyze(bool ResetContent);
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }
  TTimer* IdleTimer() const { return FTimer; }
  bool Busy() const { return FBusy; }
  bool WasFinished() const { return FWasFinished; }
  bool ThreadRunning() const { return FThread != nullptr; }
  TChangeFixer* Fixer() { return &FFixer; }
  TRangeList* SavedTokens() { return &FSavedTokens; }

  // Range collections and their queries (positions of the current text).
  Integer TokenStyleAt(Integer Pos, TStyleEntries* List);
  Integer RangeStylesAt(Integer Pos, TStyleEntries* List, bool DynamicOn);
  void LineHighlight(Integer Line, bool& Invert, TColor& BgColor, TColor& FontColor, bool DynamicOn);
  Integer CollapseLineState(Integer Line);
  TTextRange* CollapsibleRangeAtLine(Integer Line);
  TTextRange* CollapsibleRangeAt(Integer Pos);
  TLineBreakRange* LineSeparatorAbove(Integer Line);
  void StaplesOnLine(Integer Line, TList* List);
  void RangeLines(TRange* Range, Integer& FirstLine, Integer& LastLine);
  void ResetStaples();
  bool UpdateDynamicHighlight(Integer CaretPos, bool Exact);
  void RefreshDynamicHighlight() { UpdateDynamicHighlight(FDynCaret, FDynExact); }
  Integer ActiveRangeCount() const { return static_cast<Integer>(FActiveRanges.size()); }
  TTextRange* ActiveRanges(Integer Index) const { return FActiveRanges[static_cast<size_t>(Index)]; }
  const TRangeCollections& Collections() const { return *FCollections; }

  String FormatRangeText(const String& Fmt, TTextRange* Range);
  String GetCollapsedText(TTextRange* Range);
  String GetAutoCloseText(TTextRange* Range, const String& Indent);

  // Raised once per failed idle analysis to the application's handler; tests
  // count them.
  Integer IdleErrorCount() const { return FIdleErrors; }

 private:
  friend class TSyntFinishThread;
  friend class TSyntAnalyzer;
  void ChangedAtPos(Integer Pos);
  void StopThread();
  void ThreadTerminated(TObject* Sender);
  // Runs the separate block pass from DeferredFrom; false when the loop must
  // return at once (destroyed, terminating, interrupted).
  bool RunSeparateBlockPass(bool Pump, bool& Destroyed);
  void LineSpan(Integer Line, Integer& S, Integer& E);

  // The open-range stack and, per rule, how many of its entries have that rule
  // (the non-strict parent test asks it at every rule and token).
  void PushOpen(TTextRange* Range);
  void DropOpen(Integer Index);
  void ClearOpen();
  TSortedList FRanges{true};
  TSortedList FOpenRanges{false};
  std::unordered_map<const TTagBlockCondition*, Integer> FOpenPerRule;
  TObjectList FLineBreaks;
  std::unique_ptr<TRangeCollections> FCollections;
  std::vector<TTextRange*> FActiveRanges;
  Integer FDynCaret = -1;
  bool FDynExact = false;
  Integer FStyleCache = -1;
  TRangeList FSavedTokens{true};
  TChangeFixer FFixer;
  TTimer* FTimer;
  TSyntFinishThread* FThread = nullptr;
  std::shared_ptr<void> FTicket;
  TCriticalSection FLock;
  bool FInterrupted = false;
  bool FBusy = false;
  bool FWasFinished = false;
  Integer FDeferredFrom = 0;
  Integer FIdleErrors = 0;
  // What the collections shown still hold right: the items made from the
  // ranges before FBaseRanges and the line breaks before FBaseLineBreaks (no
  // edit has touched those since); FBaseValid false when they must all be
  // made again.
  bool FBaseValid = false;
  Integer FBaseRanges = 0, FBaseLineBreaks = 0;
  void NoteRangeChanged(Integer Index) { FBaseRanges = std::min(FBaseRanges, Index); }
  // During the separate block pass: the always-tested rules of FPassAskedLexer
  // (see AskedBlockRules), read once for the pass.
  TSyntAnalyzer* FPassAskedLexer = nullptr;
  uint64_t FPassAsked = 0;
  friend class TSyntAnalyzer;
  // The ranges by reach, so that an edit finds the ranges it reopens or
  // removes without a walk over all of them; refiled after every change.
  // Buckets of 64 reaches (a range's bucket holds it in no particular order).
  std::vector<std::vector<TTextRange*>> FByReach;
  static size_t ReachBucket(Integer Reach) { return static_cast<size_t>(std::max<Integer>(Reach, 0)) >> 6; }
  void Refile(TTextRange* Range);
  void Unfile(TTextRange* Range);
  // The range's index in FRanges; -1 when it is not there.
  Integer RangeIndexOf(TTextRange* Range) const;
};

// ---- The finishing thread ---------------------------------------------------------

class TSyntFinishThread : public TThread {
  ZEL_DECLARE_CLASS(TSyntFinishThread, TThread)
  explicit TSyntFinishThread(TClientSyntAnalyzer* AClient);
  ~TSyntFinishThread() override;
  // Taken by the hand-over.
  std::unique_ptr<TRangeCollections> Collections;
  // Shared with the client: tells the queued hand-over whether it still applies.
  std::shared_ptr<void> Ticket;
  // Collections only for the ranges from FromRange on and the line breaks
  // from FromLineBreak on, to replace the latest items of the client's (an
  // update); otherwise all of them, to replace the client's.
  bool Update = false;
  Integer FromRange = 0, FromLineBreak = 0;

 protected:
  void Execute() override;

 private:
  TClientSyntAnalyzer* FClient;
};

// ---- Shared text source ------------------------------------------------------------

class TSyntTextSource : public TComponent, public IvqSyntClient {
  ZEL_DECLARE_CLASS(TSyntTextSource, TComponent)
  explicit TSyntTextSource(TComponent* AOwner);
  ~TSyntTextSource() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  TStrings* GetLines() const;
  void SetLines(TStrings* Value);
  TSyntMemoStrings* Lines() const { return FLines; }
  TSyntAnalyzer* GetSyntaxAnalyzer() const;
  void SetSyntaxAnalyzer(TSyntAnalyzer* Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value) { FReadOnly = Value; }
  TClientSyntAnalyzer* ClientAnalyzer() const { return FClientAnalyzer; }

  virtual void AddClient(TComponent* Component);
  virtual void RemoveClient(TComponent* Component);
  virtual Integer CaretPosToStrPos(const TPoint& P);
  virtual TPoint StrPosToCaretPos(Integer Pos);
  virtual Integer LineLength(Integer Index);
  virtual void TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange);
  Integer ClientCount() const { return static_cast<Integer>(FLinked.size()); }

  void FormatChanged() override;
  void Finished() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TSyntMemoStrings* FLines;
  TSyntAnalyzer* FLexer = nullptr;
  TClientSyntAnalyzer* FClientAnalyzer = nullptr;
  std::vector<TComponent*> FLinked;
  Boolean FReadOnly = false;
};

// Unit start-up: type information and class registration.
void vqSyntAnal_Initialize();
