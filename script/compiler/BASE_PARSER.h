// The language-independent base of the script parsers. There is no syntax tree:
// while a language parser walks its grammar, this base turns tokens into symbol
// ids, makes temporaries and labels, emits three-address instructions into the
// scripter's one code buffer through Gen, and keeps the stack of scopes that
// decides where names are declared and looked up. The constructs several
// languages share (uses clauses, argument and index lists, initializer lists,
// format literals, template text, regular-expression literals, print, the
// short-circuit operators and the reduced assignment) are here too.
//
// Instructions are OPCODE(Arg1, Arg2, Res); a missing operand is 0. Emission order
// and in-place patching of emitted instructions are part of the contract with the
// linker and the run loop.
#pragma once

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "script/compiler/BASE_SCANNER.h"

// The scope stack: namespaces, units, classes, records and routines, bottom first.
class TZELParser;
class TZELLevelStack : public TZELStack {
  ZEL_DECLARE_CLASS(TZELLevelStack, TZELStack)
  TZELParser* Parser = nullptr;
  Integer TopKind() const;
  // Pushes Id; adds it as a member of the class AddMember (unless the scope on top
  // before the push is a routine).
  TZELMemberRec* PushMember(Integer Id, Integer AddMember, Integer Flags);
  // Pushes a scope with a class record of its own (a member of the enclosing
  // class when the stack is not empty).
  TZELClassRec* PushClass(Integer Id, Integer AncestorId, bool IsClass, Integer Kind, Integer Flags);
};

class TZELParser : public TObject {
  ZEL_DECLARE_CLASS(TZELParser, TObject)
  TZELParser();
  ~TZELParser() override;

  // ---- Bound per scripter (BindScripter).
  TZELCompileContext* Scripter = nullptr;
  Integer ModuleIndex = 0;
  TZELSymbolTable* SymbolTable = nullptr;
  TZELScanner* Scanner = nullptr;  // owned; the language parser makes its own kind
  TZELClassList* ClassList = nullptr;
  TZELCode* Code = nullptr;

  TZELToken CurrToken;
  bool UpCase = false;
  std::unordered_set<String> Keywords;
  TZELLevelStack Levels;
  TZELStack WithStack;
  TZELEntryStack LoopStack;
  TZELStack UsingStack;
  std::vector<Integer> ArgTemps;
  // Reads of an array element or a member that a var parameter may be bound
  // to, by the index of their CALL: an element's index operands, or the object
  // a member is read from.
  struct TWritableRead {
    Integer Base = 0;  // a member's object; 0 for an element
    std::vector<Integer> Indexes;
  };
  std::map<Integer, TWritableRead> WritableReads;
  // The arguments of the list just parsed that are such reads: the call writes
  // each back to its element or member when it changed the value (a var
  // parameter bound to a temporary, so nothing points into the array's storage).
  struct TArgWriteBack {
    Integer Value = 0, Kept = 0, Target = 0, Base = 0;
    std::vector<Integer> Indexes;
  };
  std::vector<TArgWriteBack> ArgWriteBacks;
  Integer ArgWriteBacksAt = -1;  // the instruction the list ended with
  bool NextListIndexes = false;  // the next argument list is an index list
  std::vector<Integer> LastArgOperands;  // what the list just parsed pushed
  std::map<Integer, Integer> WriteBackTails;  // last write-back instruction -> its CALL
  std::vector<Integer> LocalVars;
  String PendingLabelName;
  Integer TempCount = 0;
  bool DeclMode = false;
  bool NewName = false;
  bool ByName = false;
  bool ShortCircuit = true;
  bool NewIdentCreated = false;
  bool InArgList = false;
  String LanguageName;
  // The language component that attached this parser (not owned); nullptr for a
  // scripter's own default parser.
  TObject* Language = nullptr;
  String FileExtension;
  String IncludeFileExt;
  Integer DefaultCallConv = 0;
  // Options, set from the language component before each module.
  bool NamespaceAsModule = false;
  bool CheckOnly = false;
  bool JavaScriptOperators = false;
  bool DeclareVariables = false;
  bool InitArrays = true;
  bool VBArrays = false;
  bool ZeroBasedStrings = false;
  bool Backslash = true;
  bool LongStrLiterals = false;  // the language's flag, copied to the scripter
  Integer BlockDepth = 0;
  bool InUnitDeclarations = false;
  Byte StopPoint = 0;

  // ---- Virtual slots.
  virtual void Reset();
  void Match(const String& Text);
  virtual void ReadToken();
  virtual Integer Gen(TZelOpcode Op, Integer Arg1, Integer Arg2, Integer Res);
  virtual bool IsConstToken() const;
  virtual Integer ParseArgumentList(Integer Callee, Integer& ByRefMask, bool WithCallRec, bool ClearTemps);
  virtual Integer ParseIndexList();
  virtual void ParseProgram() = 0;
  virtual Integer ParseOverloadableOperator();
  virtual bool IsBaseTypeName(const String& Name) const;
  virtual Integer ParseExpression() = 0;
  virtual Integer ParseArgumentExpression() = 0;
  virtual void ParseStatementList() = 0;

  void BindScripter(TZELCompileContext* AScripter);
  // Compiles one module text the way the scripter's compile driver does: the
  // module prologue, the program, HALT, labels and the peephole pass. Answers
  // false after an error, whose message and line are then in LastError*.
  bool CompileModuleText(const String& Text, Integer AModuleIndex, bool ACheckOnly = false);
  // The code buffer's peephole pass after a module (off: the listing is the
  // front end's own).
  bool RunPeephole = true;
  String LastErrorMessage;
  Integer LastErrorLine = -1;
  Integer LastErrorColumn = -1;

  // ---- Token tests.
  bool IsToken(const String& Text) const;
  bool PeekTokenIs(const String& Text);
  bool PeekSecondTokenIs(const String& Text);
  void PeekTokenEx(TZELToken& Token);
  bool IsKeyword(const String& Text) const;
  bool IsLabelStart();
  Char PeekChar(Integer N) const { return Scanner->PeekChar(N); }
  bool IsEOF() const { return CurrToken.TokenClass == tcSeparator && CurrToken.Id == pcEndOfText; }
  bool IsIdent() const { return CurrToken.TokenClass == tcIdentifier; }

  Integer Identifier();
  Integer TakeId();

  // ---- Symbols.
  void SetName(Integer Id, const String& Name);
  String GetName(Integer Id) const { return SymbolTable->NameText(Id); }
  Integer GetNameIndex(Integer Id) const { return SymbolTable->NameId(Id); }
  void SetKind(Integer Id, Integer K) { SymbolTable->SetKind(Id, K); }
  Integer GetKind(Integer Id) const { return SymbolTable->Kind(Id); }
  void SetType(Integer Id, Integer T) { SymbolTable->SetType(Id, T); }
  Integer GetType(Integer Id) const { return SymbolTable->TypeOf(Id); }
  void SetCount(Integer Id, Integer C) { SymbolTable->SetCnt(Id, C); }
  Integer GetCount(Integer Id) const { return SymbolTable->Cnt(Id); }
  void SetLevel(Integer Id, Integer L);
  Integer GetLevel(Integer Id) const { return SymbolTable->Level(Id); }
  void SetMisc(Integer Id, Integer M) { SymbolTable->SetMisc(Id, M); }
  void SetRank(Integer Id, Integer R) { SymbolTable->SetRn(Id, Byte(R)); }
  Integer GetRank(Integer Id) const { return static_cast<signed char>(SymbolTable->Rn(Id)); }
  void PutValue(Integer Id, const Variant& V) { SymbolTable->PutSlotValue(Id, V); }
  Variant GetValue(Integer Id) const;
  Integer NilId() { return Scripter->NilId(); }

  bool MatchOperator(std::initializer_list<Integer> Set, Integer& Op);

  // ---- Temporaries and labels.
  Integer NewSymbol(const String& Name, Integer Level, Integer Kind = KindVAR);
  // Drops the symbols above N; their ids will be given to new symbols, so the
  // lookup index forgets them.
  void DropSymbolsTo(Integer N) {
    SymbolTable->SetCount(N);
    if (FIndexed > N) FIndexed = N;
    std::erase_if(FUnknownNames, [N](const auto& E) { return E.first > N; });
  }
  Integer NewTemp();
  Integer NewRefTemp();
  Integer NewNameSymbol(const String& Name);
  Integer NewConstTemp(const Variant& V);
  Integer ConstId(const Variant& V);
  Integer StringConstId(const String& S);
  Integer NewLabel();
  void SetLabel(Integer L);
  Integer GenTemp(TZelOpcode Op, Integer A, Integer B);
  Integer CreateRef(Integer Obj, Integer Arg2, Integer Member);

  // ---- Code inspection.
  Integer LastInstructionIndex() const;
  bool LastIsCall() const;
  bool LastCallOperands(Integer& Arg1, Integer& Arg2, Integer& Res) const;
  void DropLastInstruction();
  void SetByRefMask(Integer Mask);
  // Emits the write-backs of the argument list just parsed after its CALL.
  void GenArgWriteBacks();
  void MoveLastSeparator();
  Integer Card() const { return Code->Card; }

  // ---- Scopes.
  Integer CurrentLevel() const { return Levels.Top(); }
  Integer InnermostClass() const;
  Integer InnermostRoutine() const;
  Integer CurrentMethod() const;
  Integer EnclosingRoutine(Integer Id) const;
  bool IsNestedRoutine(Integer Id) const { return EnclosingRoutine(Id) > 0; }
  TZELClassRec* CurrentClassRec() const { return ClassList->FindById(InnermostClass()); }
  Integer SelfId() const;
  Integer ResultOwnerId() const;

  // ---- Lookup.
  Integer Lookup(const String& Name);
  Integer LookupInUsing(const String& Name);
  Integer LookupAt(const String& Name, Integer Level);
  Integer ResolveIdent(Integer Id);

  Integer OpenClassScopes(Integer ClassId);
  void CloseWithScopes(Integer N);
  void DestroyArgTemps();
  void DestroyLocals();
  void CheckRedeclaredLocal(Integer Id);

  void DefineLabel();
  Integer LabelIdent();
  void ParseGoto();
  Integer ParseVarParam();
  Integer ParseRankList();
  Integer ParseCallingConvention();

  // ---- Shared constructs.
  void ParseUsesClause();
  void ParseInitList(Integer Target);
  Integer ParseStringLiteral();
  void EmitTemplateText();
  Integer ParseRegExpLiteral(const String& CreateName);
  void ParsePrint();
  void ParsePrintLn();
  Integer GenShortCircuitAnd(Integer Left, const std::function<Integer()>& ParseRight);
  Integer GenShortCircuitOr(Integer Left, const std::function<Integer()>& ParseRight);
  void ParseReducedAssignment(Integer Target);

 protected:
  // Bounds the recursion of the grammar so that deeply nested input ends in a
  // script error instead of exhausting the stack.
  static constexpr Integer MaxNesting = 200;
  // Elements of one range in an array constructor ([1..n]).
  static constexpr Integer MaxRangeElements = 65536;
  struct TNesting {
    explicit TNesting(TZELParser& P);
    ~TNesting() { --FParser.FNesting; }
    TZELParser& FParser;
  };
  Integer FNesting = 0;
  // Above 0 while a type is read: a name there stands for the type itself and
  // makes no symbol (a parameter list keeps its parameters side by side).
  Integer FTypeDepth = 0;
  // The CALL just emitted (or to be emitted next) gets a call record.
  void AddCallRecord(Integer CallPos, TZelCallRec* Rec = nullptr);
  Integer FormatCall(Integer Value);
  [[noreturn]] void Fail(const String& Msg) const { RaiseScriptFailure(Msg); }
  bool IsArithmeticOp(TZelOpcode Op) const;

 private:
  Integer GenShortCircuit(Integer Left, const std::function<Integer()>& ParseRight, TZelOpcode Jump);
  // Symbol lookup by (level, name) without scanning the table: every symbol is
  // indexed under its upper-cased name the first time a lookup runs after it was
  // made; hits are checked against the record, so renamed, moved or dropped
  // symbols are never answered wrongly.
  void IndexNewSymbols();
  void IndexName(Integer Id, const String& Name);
  std::unordered_map<String, std::vector<Integer>> FNameIndex;
  // The same by level and name (key: LevelKey).
  std::unordered_map<String, std::vector<Integer>> FLevelIndex;
  String LevelKey(Integer Level, const String& Name) const;
  Integer FIndexed = 0;
  // Symbols made for names no declaration gave (id -> name id): they are
  // resolved when the code runs.
  std::unordered_map<Integer, Integer> FUnknownNames;
  bool IsUnknownName(Integer Id) const;
  // A symbol of its own for one read of such a name, which lookups never find.
  Integer NewUseSymbol(Integer Id);
  // Whether the last DECLARE switch the module set was DECLARE_OFF.
  bool DeclarationsOff() const;
  // Whether the host defines Name (outside any class or namespace).
  bool IsHostName(const String& Name) const;
  std::unordered_map<String, Integer> FConstCache;
  String ConstKey(const Variant& V) const;
};

// The parsers registered with one scripter, one per language; the list owns them.
class TZELParserList : public TObject {
  ZEL_DECLARE_CLASS(TZELParserList, TObject)
  ~TZELParserList() override;
  Integer Count() const { return Integer(FItems.size()); }
  TZELParser* Items(Integer I) const { return FItems[size_t(I)]; }
  Integer IndexOf(const TZELParser* Parser) const;
  Integer Add(TZELParser* Parser);
  void Delete(Integer I);
  String LanguageName(Integer I) const { return FItems[size_t(I)]->LanguageName; }
  // First parser whose language name equals Name ignoring case; -1 / nil when none.
  Integer IndexOfLanguage(const String& Name) const;
  TZELParser* FindByLanguage(const String& Name) const;

 private:
  std::vector<TZELParser*> FItems;
};
