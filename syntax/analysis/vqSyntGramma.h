// The grammar analyser of the lexers: a small BNF-like grammar, compiled into
// rules and matched backward over a token list from its latest token.
//
// A block rule of a lexer may name one of these rules (GrammaRuleName); the block
// pass then asks MatchBackward for the earliest token the rule covers, ending at
// the latest token, and uses it as the rule's reference.
//
// Grammar text: rules "Name = item item | item ;", items "text" (exact token
// text), 'text' (token text ignoring case), <Type name> (a token type of the
// lexer's TokenTypeNames, <Unknown> = any token), a rule name, or an inline group
// "( ... )"; each item may be followed by ?, * or +. "//" and "/* */" comments.
// The rules named Root and Skip are kept apart: Skip is matched behind every
// matched terminal so that the tokens it covers (comments) are passed over.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/classes/Strings.h"

class TSyntMemoStrings;
class TParserRule;
class TParserRuleBranch;

// What the matcher reads: the tokens of a client analyser.
class TTokenHolder : public TObject {
  ZEL_DECLARE_CLASS(TTokenHolder, TObject)
  virtual Integer GetTokenCount() = 0;
  virtual Integer GetTokenType(Integer Index) = 0;
  virtual String GetTokenText(Integer Index) = 0;
};

class TParserRuleItem : public TObject {
  ZEL_DECLARE_CLASS(TParserRuleItem, TObject)
  ~TParserRuleItem() override;
  // 0 "exact", 1 'ignoring case', 2 <token type>, 3 a rule (named or inline).
  Integer Kind = 0;
  String Text;
  Integer TokenType = -1;
  TParserRule* Rule = nullptr;
  TParserRuleBranch* Branch = nullptr;
  Integer MinCount = 1;
  Integer MaxCount = 1;  // -1: no limit
  bool OwnsRule = false;
};

class TParserRuleBranch : public TObject {
  ZEL_DECLARE_CLASS(TParserRuleBranch, TObject)
  explicit TParserRuleBranch(TParserRule* ARule) : Rule(ARule) {}
  ~TParserRuleBranch() override;
  std::vector<TParserRuleItem*> Items;  // owned
  TParserRule* Rule;
};

class TParserRule : public TObject {
  ZEL_DECLARE_CLASS(TParserRule, TObject)
  ~TParserRule() override;
  String Name;  // empty for an inline group
  Integer Index = 0;
  std::vector<TParserRuleBranch*> Branches;  // owned
};

// Match results. Children run from the latest tokens backward.
class TParserNode : public TObject {
  ZEL_DECLARE_CLASS(TParserNode, TObject)
  virtual Integer ChildCount() { return 0; }
  virtual TParserNode* Child(Integer) { return nullptr; }
  virtual Integer FirstTokenIdx() = 0;
  virtual Integer LastTokenIdx() = 0;
};

class TParserBranchNode : public TParserNode {
  ZEL_DECLARE_CLASS(TParserBranchNode, TParserNode)
  explicit TParserBranchNode(TParserRuleBranch* ABranch) : Branch(ABranch) {}
  ~TParserBranchNode() override;
  Integer ChildCount() override { return static_cast<Integer>(FChildren.size()); }
  TParserNode* Child(Integer Index) override { return FChildren[static_cast<size_t>(Index)]; }
  Integer FirstTokenIdx() override;
  Integer LastTokenIdx() override;
  void Add(TParserNode* Node) { FChildren.push_back(Node); }
  TParserRuleBranch* Branch;

 private:
  std::vector<TParserNode*> FChildren;
};

class TParserTermNode : public TParserNode {
  ZEL_DECLARE_CLASS(TParserTermNode, TParserNode)
  TParserTermNode(TParserRuleItem* AItem, Integer ATokenIdx) : Item(AItem), TokenIdx(ATokenIdx) {}
  Integer FirstTokenIdx() override { return TokenIdx; }
  Integer LastTokenIdx() override { return TokenIdx; }
  TParserRuleItem* Item;
  Integer TokenIdx;
};

// Raised for left recursion at one token: "Circular stack".
ZEL_DECLARE_EXCEPTION(EGrammaError, Exception)

class TGrammaAnalyzer : public TPersistent {
  ZEL_DECLARE_CLASS(TGrammaAnalyzer, TPersistent)
  TGrammaAnalyzer();
  ~TGrammaAnalyzer() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  String GetGramma() const;
  void SetGramma(const String& Value);
  // Rebuilds the rules from the text; kind-2 items are resolved in TokenTypeNames.
  bool CompileGramma(TStrings* TokenTypeNames);
  TParserRule* FindRule(const String& Name) const;
  Integer RuleCount() const { return static_cast<Integer>(FRules.size()); }
  TParserRule* Rules(Integer Index) const { return FRules[static_cast<size_t>(Index)]; }
  TParserRule* Root() const { return FRoot; }
  TParserRule* Skip() const { return FSkip; }
  void Clear();
  // The earliest token of Rule's match ending at TokenIdx; -1 when none.
  Integer MatchBackward(Integer TokenIdx, TParserRule* Rule, TTokenHolder* Tokens);

  // The owning lexer recompiles on this.
  std::function<void(TObject* Sender)> OnChange;

 private:
  void ClearRules();
  TSyntMemoStrings* FGramma;
  std::vector<TParserRule*> FRules;
  TParserRule* FRoot = nullptr;
  TParserRule* FSkip = nullptr;
};
