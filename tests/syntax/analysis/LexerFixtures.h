// Lexers and helpers shared by the lexer tests: the regular-expression and the
// substitution-template lexers of the single-line edits, built as they are
// described, and a small analysis harness over a text buffer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/SysUtils.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

namespace lexfix {

// "Marked block" is looked up instead of added, so the lexer must already hold a format of that
// name, or f is null at the next line. Any other name gets a new format.
inline TSyntaxFormat* AddStyle(TSyntAnalyzer* L, const String& Name, TColor FontColor, TFontStyles Style) {
  TSyntaxFormat* f = Name == u"Marked block" ? L->Formats()->ItemByName(Name) : L->Formats()->Add();
  f->SetDisplayName(Name);
  f->GetFont()->SetName(u"Courier New");
  f->GetFont()->SetHeight(-13);
  f->GetFont()->SetCharset(DEFAULT_CHARSET);
  f->GetFont()->SetColor(FontColor);
  f->GetFont()->SetStyle(Style);
  // Moves the format to the end, so the formats stand in the order of the AddStyle calls even when
  // the looked-up one stood earlier.
  f->SetIndex(L->Formats()->Count() - 1);
  return f;
}

// Type is the token type number that block conditions later select by bit: type 2 is bit value 4,
// type 3 is 8. Style names a format, and the empty string names none.
inline TTokenRule* AddRule(TSyntAnalyzer* L, const String& Name, const String& Style, Integer Type,
                           const String& Expr) {
  TTokenRule* r = L->TokenRules()->Add();
  r->SetDisplayName(Name);
  r->SetStyleName(Style);
  r->SetTokenType(Type);
  r->SetExpression(Expr);
  return r;
}

// Types is a bit set of token types (1 shifted left by the type), and Tags holds one tag per line.
// Callers give either a bit set, or 0 with a tag to select by text alone.
inline TSingleTagCondition* AddCond(TTagBlockCondition* B, Cardinal Types, const String& Tags = u"",
                                    TTagConditionType Kind = tcEqual) {
  TSingleTagCondition* c = B->GetConditionList()->Add();
  c->SetTokenTypes(Types);
  c->SetCondType(Kind);
  if (!Tags.empty()) {
    TStringList l;
    l.SetTextStr(Tags);
    c->SetTagList(&l);
  }
  return c;
}

// A range rule "open" started by the tag Open and its end rule "close" (the tag
// Close); answers the start rule.
inline TTagBlockCondition* AddOpenClose(TSyntAnalyzer* L, const String& Open, const String& Close) {
  // The two rules are linked by the fixed name "close", so a second call on the same lexer would
  // add a second pair under the same names.
  TTagBlockCondition* open = L->BlockRules()->Add();
  open->SetDisplayName(u"open");
  AddCond(open, 0, Open);
  TTagBlockCondition* close = L->BlockRules()->Add();
  close->SetDisplayName(u"close");
  close->SetBlockType(btRangeEnd);
  AddCond(close, 0, Close);
  open->SetBlockEnd(u"close");
  return open;
}

// "Regular expressions": the lexer of the regular-expression edit.
inline void BuildRegExpressions(TSyntAnalyzer* L) {
  L->SetLexerName(u"Regular expressions");
  L->SetFullRefreshSize(1000);
  L->SetCharset(DEFAULT_CHARSET);
  // A name's place in this list is its token type number: Unknown 0, Comment 1, Sub Start 2, Sub
  // End 3. The rules below pass these numbers, so the list and the rules must change together.
  L->GetTokenTypeNames()->SetTextStr(u"Unknown\r\nComment\r\nSub Start\r\nSub End");
  AddStyle(L, u"Default", clWindowText, {})->SetFormatType(ftCustomFont);
  TSyntaxFormat* marked = AddStyle(L, u"Marked block", clHighlightText, {});
  marked->SetBgColor(clHighlight);
  marked->SetFormatType(ftColor);
  AddStyle(L, u"Comment", clRed, {fsItalic});
  AddStyle(L, u"Modifiers", clWindowText, {fsBold, fsUnderline});
  AddStyle(L, u"Key chars", clBlue, {fsBold});
  AddStyle(L, u"block {}", clWindowText, {fsBold})->SetFormatFlags({ffBold, ffUnderline, ffStrikeOut, ffReadOnly, ffHidden});
  AddStyle(L, u"Brackets", clMaroon, {});
  AddStyle(L, u"Repeaters", clNavy, {fsBold});
  TSyntaxFormat* chars = AddStyle(L, u"Chars", clWindowText, {});
  chars->SetBgColor(0xDCFFDC);
  chars->SetBorderColors(1, clSilver);
  chars->SetBorderColors(3, clSilver);
  TSyntaxFormat* cls = AddStyle(L, u"Char class", clBlue, {});
  cls->SetBgColor(0xDCFFDC);
  for (Integer i = 0; i < 4; ++i) cls->SetBorderColors(i, clSilver);
  TSyntaxFormat* hl = AddStyle(L, u"Brackets highlight", clWindowText, {fsBold});
  hl->SetBgColor(0xD8FFCA);
  for (Integer i = 0; i < 4; ++i) {
    hl->SetBorderTypes(i, blSolid);
    hl->SetBorderColors(i, clGray);
  }
  L->SetDefaultStyleName(u"Default");
  L->SetMarkedBlockStyle(u"Marked block");
  // The modifiers expression below also fits (?#note), because # is not among the characters it
  // excludes, so this narrower rule is added before it.
  AddRule(L, u"Comment (?# )", u"Comment", 1, u"\\(\\?\\#.*?\\)");
  AddRule(L, u"Modifiers", u"Modifiers", 0, u"\\(\\?[^=!<].*?\\)");
  // Takes only the opening of a lookaround, as the modifiers rule excludes =, ! and < after the
  // question mark. In (?<=a) the token is (?<= with type 2, and the final bracket, type 3, closes
  // the pair.
  AddRule(L, u"Lookaround Start", u"Brackets", 2, u"\\(\\?<?[!=]");
  // Needs at least one character between the braces and stops at the first closing brace, so {2,5}
  // is one token and {} does not fit.
  AddRule(L, u"Block {}", u"block {}", 0, u"\\{.+?\\}");
  // The optional second question mark keeps a lazy repeater such as +? in one token.
  AddRule(L, u"Repeaters", u"Repeaters", 0, u"[\\+\\*\\?]\\??");
  AddRule(L, u"Bracket open", u"Brackets", 2, u"[\\[\\(]");
  AddRule(L, u"Bracket close", u"Brackets", 3, u"[\\]\\)]");
  AddRule(L, u"Key chars", u"Key chars", 0, u"[\\.\\|\\$\\^]");
  // The backslash and the character after it form one token of type 0, so an escaped bracket
  // neither opens nor closes a bracket range.
  AddRule(L, u"Key as char", u"Char class", 0, u"\\\\.");
  AddRule(L, u"Comment #", u"Comment", 0, u"\\#.*($|\\Z)");
  AddRule(L, u"Text", u"Chars", 0, u"[^\\\\\\+\\*\\?\\^\\$\\[\\]\\{\\}\\(\\)\\|\\.\\s\\#]+\r\n");
  TTagBlockCondition* open = L->BlockRules()->Add();
  open->SetDisplayName(u"Bracket open");
  TTagBlockCondition* close = L->BlockRules()->Add();
  close->SetDisplayName(u"Bracket close");
  open->SetStyleName(u"Brackets highlight");
  // 4 is the bit of token type 2, which both the opening brackets and the lookaround starts carry,
  // so either can open the range.
  AddCond(open, 4);
  open->SetBlockEnd(u"Bracket close");
  open->SetNotCollapsed(true);
  open->SetDisplayInTree(false);
  open->SetDynHighlight(dhBound);
  open->SetHighlightPos(cpRange);
  open->SetDynSelectMin(true);
  close->SetBlockType(btRangeEnd);
  // 8 is the bit of token type 3, given to the closing brackets alone. The condition does not tell
  // ) from ], since both have that type.
  AddCond(close, 8);
  close->SetHighlightPos(cpAny);
}

// "Substitution template": the lexer of the replacement-template edit.
inline void BuildSubstituteTempl(TSyntAnalyzer* L) {
  L->SetCharset(DEFAULT_CHARSET);
  L->GetTokenTypeNames()->SetTextStr(u"Unknown\r\nSub-Expression\r\nExcape char");
  TSyntaxFormat* marked = AddStyle(L, u"Marked block", clHighlightText, {});
  marked->SetBgColor(clHighlight);
  marked->SetFormatType(ftColor);
  TSyntaxFormat* sub = AddStyle(L, u"sub-expression", clBlue, {fsBold});
  sub->SetBgColor(0xF0F0FF);
  for (Integer i = 0; i < 4; ++i) {
    sub->SetBorderTypes(i, blDot);
    sub->SetBorderColors(i, clSilver);
  }
  AddStyle(L, u"Excape character", clWindowText, {fsBold});
  L->SetMarkedBlockStyle(u"Marked block");
  // Takes a single digit: in \12 the token is \1 and the 2 is left to the Any Text rule. The next
  // expression fits \1 too, so this one is added first.
  AddRule(L, u"Sub-expression", u"sub-expression", 0, u"\\\\\\d");
  AddRule(L, u"Excape char", u"Excape character", 2, u"\\\\.");
  AddRule(L, u"Any Text", u"", 0, u"[^\\\\]+");
}

// Answers every question box (and message dialog) with Answer, counting them.
inline void AnswerQuestions(int Answer, int* Count = nullptr) {
  // The hook stays installed after this call and keeps the Count pointer, so the counter must live
  // as long as modal requests can still arrive.
  SetModalAnswerHook([Answer, Count](const TModalRequest& R) {
    if (Count) ++*Count;
    // Kind 0 takes its answer from the return value. For the other kinds the answer is set as the
    // form's modal result and 0 is returned; a window that belongs to no form is only counted.
    if (R.Kind == 0) return Answer;
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window))))
      F->SetModalResult(Answer);
    return 0;
  });
}

inline std::string ReadFileBytes(const std::string& Path) {
  // The string is sized from the stream first and then filled in one read, so the bytes arrive
  // unchanged, line ends and zero bytes included.
  TFileStream in(Utf8ToString(Path), fmOpenRead);
  std::string s(static_cast<size_t>(in.GetSize()), '\0');
  in.ReadBuffer(s.data(), static_cast<Integer>(s.size()));
  return s;
}

inline std::string SavedText(TLoadableComponent* C) {
  TMemoryStream m;
  C->SaveToStream(&m);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.GetSize()));
}

inline void LoadText(TLoadableComponent* C, const std::string& Text) {
  TMemoryStream m;
  m.WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
  // Writing leaves the position at the end, so without this step the load would find nothing to
  // read.
  m.SetPosition(0);
  C->LoadFromStream(&m);
}

// ZEL_TEST_DATA must be defined by the build as the root folder of the test data.
inline std::string DataPath(const char* Name) { return std::string(ZEL_TEST_DATA) + "/syntax/" + Name; }

// Hands the buffer's edits to the client, as a memo does.
struct TEditLink : TObject {
  TClientSyntAnalyzer* Client = nullptr;
  // Passes on the position and the count alone. An edit made before a client is linked is dropped.
  void Changed(TObject*, Integer Pos, Integer Count, Integer) {
    if (Client) Client->TextChanged(Pos, Count);
  }
};

// A lexer's analysis of one text, driven synchronously.
struct TAnalysis {
  // The text is set before the client exists and the change hook is installed last, so the first
  // fill is not reported as an edit. The client reaches the text through a raw pointer, so Buffer
  // must outlive it.
  explicit TAnalysis(TSyntAnalyzer* L, const String& Text = u"", IvqSyntClient* Notify = nullptr)
      : Buffer(std::make_unique<TSyntMemoStrings>()) {
    Buffer->SetTextStr(Text);
    Client.reset(L->CreateClient(Notify, [b = Buffer.get()] { return b; }));
    Link.Client = Client.get();
    Buffer->OnTextChanged = Bind(&Link, &TEditLink::Changed);
  }
  ~TAnalysis() {
    // The hook goes first so that no change can reach a client being destroyed; then the client
    // goes while the buffer it reads is still alive.
    Buffer->OnTextChanged = nullptr;
    Client.reset();
  }
  TEditLink Link;
  // A complete analysis of the whole text, block pass included.
  TClientSyntAnalyzer* Full() {
    // Tokens and ranges are complete on return, but the collections are handed over later by the
    // finishing thread. Tests that need those wait with WaitHandOver or run CheckSynchronize.
    Client->CompleteAnalysis();
    return Client.get();
  }
  // "start end type" per token.
  std::vector<std::string> Tokens() {
    std::vector<std::string> r;
    for (Integer i = 0; i < Client->TokenCount(); ++i) {
      TSyntToken* t = Client->GetToken(i);
      r.push_back(std::to_string(t->StartPos) + " " + std::to_string(t->EndPos) + " " + std::to_string(t->TokenType));
    }
    return r;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> r;
    for (Integer i = 0; i < Client->TokenCount(); ++i) r.push_back(StringToUtf8(Client->GetTokenText(i)));
    return r;
  }
  // "rule start end ident" per range.
  std::vector<std::string> Ranges() {
    // The indexes count tokens, not characters, and an end of -1 means the range is still open.
    std::vector<std::string> r;
    for (Integer i = 0; i < Client->RangeCount(); ++i) {
      TTextRange* g = Client->GetRange(i);
      r.push_back(StringToUtf8(g->Rule->GetName()) + " " + std::to_string(g->StartIdx) + " " +
                  std::to_string(g->EndIdx) + " " + std::to_string(g->IdentIdx));
    }
    return r;
  }
  std::unique_ptr<TSyntMemoStrings> Buffer;
  std::unique_ptr<TClientSyntAnalyzer> Client;
};

// Records what a client is told. FinishedThread is stored before the atomic counter goes up, so
// whoever sees the new count also sees the thread that delivered it.
struct TClientLog : IvqSyntClient {
  std::atomic<int> FinishedCalls{0};
  int FormatCalls = 0;
  DWORD FinishedThread = 0;
  void FormatChanged() override { ++FormatCalls; }
  void Finished() override {
    FinishedThread = TThread::CurrentThreadID();
    ++FinishedCalls;
  }
};

// Runs the queued main-thread calls until the client heard of Count hand-overs
// (real time: the finishing thread runs on its own).
inline bool WaitHandOver(TClientLog& Log, int Count, int Ms = 5000) {
  // Uses the real clock, since AdvanceClock moves only the virtual one. Count is the total since
  // the log was made, so a second wait on the same log asks for 2.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (Log.FinishedCalls < Count && std::chrono::steady_clock::now() < until) CheckSynchronize(5);
  return Log.FinishedCalls >= Count;
}

}  // namespace lexfix
