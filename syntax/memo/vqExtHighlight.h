// Highlighters that attach to a memo as clients and mark stretches of its text
// on their own, apart from the lexer: the hyperlink highlighter finds links by
// regular-expression rules, paints them in its style and opens the one under a
// Ctrl+click with the desktop's opener.
//
// TCustomHighlighter holds the scanning machinery: the text is scanned in
// chunks of ChunkSize characters on an idle timer, and an edit only queues the
// whole words around it for a rescan (Pending) while the ranges found behind
// it move with the text. Ranges, Pending and ScannedTo are character offsets
// from 0, end exclusive; ScanSpan walks 1-based string positions.
//
// Opening a link: the rule's ShellCommand template gives the target; OnExecute
// may handle the link itself (Handled stops the opening), and only targets a
// user expects a link to open are handed to the platform's shell call (http,
// https, ftp and mailto addresses, file URLs and absolute file paths), as one
// argument to the opener and never through a command shell.
#pragma once

#include "platform/classes/Classes.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqLists.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/memo/vqSyntMemo.h"

class THyperlinkRule;
class THyperlinkRange;

class THltRange : public TRange {
  ZEL_DECLARE_CLASS(THltRange, TRange)
  THltRange(Integer AStartPos, Integer AEndPos, Integer AStyleIndex)
      : TRange(AStartPos, AEndPos), StyleIndex(AStyleIndex) {}
  Integer StyleIndex;
};

class THyperlinkRange : public THltRange {
  ZEL_DECLARE_CLASS(THyperlinkRange, THltRange)
  THyperlinkRange(Integer AStartPos, Integer AEndPos, THyperlinkRule* ARule, const String& ACommand);
  String Command;  // the target handed to the opener ('' when the rule opens nothing)
  THyperlinkRule* Rule;
};

ZEL_EVENT_TYPE(TExecuteHltRule,
               u"procedure(Sender: TObject; Range: THyperlinkRange; var Handled: Boolean) of object",
               void(TObject* Sender, THyperlinkRange* Range, Boolean& Handled))

class TCustomHighlighter : public TComponent,
                           public IvqStyleProvider,
                           public IvqKeyHook,
                           public IvqTextChangedClient {
  ZEL_DECLARE_CLASS(TCustomHighlighter, TComponent)
  explicit TCustomHighlighter(TComponent* AOwner);
  ~TCustomHighlighter() override;
  static void RegisterMembers();

  TSyntaxFormat* GetStyle() const { return FStyle; }
  void SetStyle(TSyntaxFormat* Value) { FStyle->Assign(Value); }
  TSyntStyles* GetStyles() const { return FStyles; }
  void SetStyles(TSyntStyles* Value);
  TCustomSyntaxMemo* GetEditor() const { return FEditor; }
  void SetEditor(TCustomSyntaxMemo* Value);
  Boolean GetActive() const { return FActive; }
  void SetActive(Boolean Value);
  Boolean GetHighlighting() const { return FHighlighting; }
  void SetHighlighting(Boolean Value);
  Boolean GetAutoRun() const { return FAutoRun; }
  void SetAutoRun(Boolean Value) { FAutoRun = Value; }

  TRangeList* Ranges() const { return FRanges; }
  TRangeList* Pending() const { return FPending; }
  Integer ScannedTo() const { return FScannedTo; }
  static constexpr Integer ChunkSize = 200;

  // The client interfaces of the memo.
  void TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange) override;
  void PrepareToPos(Integer) override {}
  Integer GetStyleEntries(Integer Pos, TStyleEntries* List) override { return StylesAt(Pos, List); }
  Boolean KeyDown(Word) override { return false; }
  Boolean MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void GetCursor(Integer X, Integer Y, TShiftState Shift, TCursor& Cursor) override;

  // Empties the ranges, the pending stretches and the scanned limit; repaints.
  virtual void Clear();
  // Adds a style entry over the range at or behind Pos: -1 when none, the next
  // range's start when it lies behind Pos, else the range's end.
  virtual Integer StylesAt(Integer Pos, TStyleEntries* List);
  // Scans the rest of the text and every pending stretch. InIdle: chunk by
  // chunk, running the message pump between chunks.
  virtual void Scan(Boolean InIdle);
  // The scan runs 200 ms after the last call (the timer is started anew).
  virtual void Restart();
  // The range holding offset Pos, nil when none.
  THltRange* RangeAtPos(Integer Pos) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Finds ranges from string position FromPos while the position is below
  // ToPos; answers where it stopped (behind ToPos when a range crosses it).
  virtual Integer ScanSpan(const String& /*Text*/, Integer /*FromPos*/, Integer ToPos) { return ToPos; }
  // Adds a found range; ranges it overlaps go first, so two finds never merge.
  void AddRange(THltRange* Range);
  // The offset under the client point, -1 when the point is not over a character.
  Integer TextPosAt(Integer X, Integer Y);
  void Repaint();

 private:
  void TimerTick(TObject* Sender);
  void StyleChanged(TObject* Sender);
  TSyntaxFormat* FStyle;
  TSyntStyles* FStyles = nullptr;
  TCustomSyntaxMemo* FEditor = nullptr;
  Boolean FActive = true, FHighlighting = true, FAutoRun = true;
  TRangeList* FRanges;
  TRangeList* FPending;
  Integer FScannedTo = 0;
  TTimer* FTimer;
  bool FScanning = false;
};

class THyperlinkRule : public TSyntCollectionItem {
  ZEL_DECLARE_CLASS(THyperlinkRule, TSyntCollectionItem)
  explicit THyperlinkRule(TCollection* Collection);
  ~THyperlinkRule() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  String GetItemBaseName() const override { return u"Hyperlink rule"; }

  String GetExpression() const;
  void SetExpression(const String& Value);
  String GetShellCommand() const { return FShellCommand; }
  void SetShellCommand(const String& Value);
  Integer GetStyleIndex() const { return FStyleIndex; }
  void SetStyleIndex(Integer Value);
  TvqRegExpr* RegExpr() const { return FRegExpr; }

  // Length of the match anchored at 1-based Pos; 0 when none or on any error.
  virtual Integer Match(const String& Text, Integer Pos);
  // The shell command expanded with the groups of the last match.
  String Substitute(const String& Text) const;

 private:
  TvqRegExpr* FRegExpr;
  String FShellCommand;
  Integer FStyleIndex = -1;
};

class THyperlinkRuleCollection : public TTypedSyntCollection<THyperlinkRule> {
  ZEL_DECLARE_CLASS(THyperlinkRuleCollection, TSyntCollection)
  explicit THyperlinkRuleCollection(TPersistent* AOwner);
};

class THyperlinkHighlighter : public TCustomHighlighter {
  ZEL_DECLARE_CLASS(THyperlinkHighlighter, TCustomHighlighter)
  explicit THyperlinkHighlighter(TComponent* AOwner);
  ~THyperlinkHighlighter() override;
  static void RegisterMembers();

  THyperlinkRuleCollection* GetRules() const { return FRules; }
  void SetRules(THyperlinkRuleCollection* Value) { FRules->Assign(Value); }
  // The four rules a highlighter dropped on a form starts with: links of http,
  // https and ftp, "www." addresses, "mailto:" addresses and bare e-mail addresses.
  void AddDefaultRules();

  Boolean MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // OnExecute first (Handled stops here, answering True); then a rule with a
  // shell command opens the range's Command when it is a target a link may
  // open. True when the link was handled or opened.
  virtual Boolean Execute(THyperlinkRange* Range);

  TExecuteHltRule OnExecute;

 protected:
  Integer ScanSpan(const String& Text, Integer FromPos, Integer ToPos) override;

 private:
  THyperlinkRuleCollection* FRules;
};

// The target an opener may be handed for a link: Command without its outer
// blanks (and without blanks after "mailto:") when it is an http, https or ftp
// URL with a host, a mailto address, a file URL or an absolute file path and
// holds no control character; '' otherwise.
String OpenableLinkTarget(const String& Command);

void vqExtHighlight_Initialize();
