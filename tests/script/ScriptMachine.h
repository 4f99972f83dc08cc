// A bare engine for hand-emitted programs: a base scripter that records PRINT
// output, its symbol table and code buffer, and a few helpers that declare
// symbols, labels and routines the way the Pascal parser lays them out.
#pragma once

#include <functional>
#include <vector>

#include "script/core/BASE_CODE.h"

class TRecordingScripter : public TZELBaseScripter {
 public:
  std::vector<String> Printed;
  std::function<void(const String&)> OnPrint;  // runs after the text is recorded
  void DoPrint(const String& Text) override {
    Printed.push_back(Text);
    if (OnPrint) OnPrint(Text);
  }
  String Output() const {
    String s;
    for (size_t i = 0; i < Printed.size(); ++i) s += (i ? u"," : u"") + Printed[i];
    return s;
  }
};

struct TScriptMachine {
  TRecordingScripter Scripter;
  TZELSymbolTable Symbols{&Scripter};
  TZELCode Code{&Scripter, &Symbols};

  Integer Var(const String& Name, const Variant& Value = Variant(), Integer Level = 0) {
    Integer id = Symbols.AddValue(Value, true);
    Symbols.SetName(id, Name);
    Symbols.SetLevel(id, Level);
    if (Level == 0) Symbols.SetDeclaredGlobal(id, 1);
    return id;
  }
  Integer Temp(Integer Level = 0) {
    Integer id = Symbols.AddValue(Variant(), true);
    Symbols.SetLevel(id, Level);
    return id;
  }
  Integer Const(const Variant& V) {
    return V.VType == varString ? Symbols.AddStringConstant(V.VString->Value) : Symbols.AddConstant(V, false);
  }
  Integer Label() { return Symbols.AddLabel(); }
  // The label marks the next instruction to be emitted.
  void Place(Integer L) { Symbols.PutSlotValue(L, Variant(Code.Card + 1)); }
  Integer E(TZelOpcode Op, Integer A1 = 0, Integer A2 = 0, Integer R = 0) { return Code.Emit(Op, A1, A2, R); }
  // A line marker; Stop makes it a place where stepping stops.
  Integer Line(Integer LineNo, bool Stop = true) { return Code.Emit(OP_SEPARATOR, 0, LineNo, 0, Stop ? 1 : 0); }
  Integer Print(const Variant& V) { return E(OP_PRINT, Const(V)); }

  // Routine S with its result, Self and parameters (by value unless ByRef).
  Integer Routine(const String& Name, Integer ParamCount, std::vector<bool> ByRef = {}) {
    Integer s = Symbols.AddValue(Variant(0), true);
    Symbols.SetName(s, Name);
    Symbols.SetKind(s, KindSUB);
    Symbols.SetCnt(s, ParamCount);
    Var(u"result", Variant(), s);
    Var(u"Self", Variant(), s);
    for (Integer i = 0; i < ParamCount; ++i) {
      Integer p = Var(u"p" + IntToStr(i + 1), Variant(), s);
      if (size_t(i) < ByRef.size() && ByRef[size_t(i)]) Symbols.SetMisc(p, 1);
    }
    return s;
  }
  Integer Local(Integer S, const String& Name = String()) {
    Integer id = Symbols.AddValue(Variant(), true);
    Symbols.SetLevel(id, S);
    if (!Name.empty()) Symbols.SetName(id, Name);
    Symbols.MarkLocal(id);
    return id;
  }
  // The body of S starts at the next instruction.
  void BeginBody(Integer S) { Symbols.PutSlotValue(S, Variant(Code.Card + 1)); }
  void EndBody(Integer S, bool IsFunction = true) {
    E(OP_RET);
    Symbols.FinishRoutine(S, IsFunction);
  }
  Integer Param(Integer S, Integer I) { return TZELSymbolTable::ParamId(S, I); }
  Integer Result(Integer S) { return TZELSymbolTable::ResultId(S); }
  // CALL S with the arguments pushed; by-reference arguments set ByRefMask bits.
  Integer Call(Integer S, std::vector<Integer> Args, Integer Res = 0, Integer ByRefMask = 0) {
    for (size_t i = 0; i < Args.size(); ++i) E(OP_PUSH, Args[i], Integer(i) + 1, S);
    Integer c = E(OP_CALL, S, Integer(Args.size()), Res);
    Code.Item(c).ByRefMask = ByRefMask;
    return c;
  }

  // The parser's shapes of the try statements. On is the except part's variable
  // (0 for none).
  void TryExcept(const std::function<void()>& Body, Integer On, const std::function<void()>& Handler) {
    Integer end = Label(), off = Label();
    E(OP_TRY_ON, off);
    Body();
    E(OP_GO, end);
    E(OP_CATCH, On);
    Handler();
    Place(end);
    Place(off);
    E(OP_TRY_OFF);
  }
  void TryFinally(const std::function<void()>& Body, const std::function<void()>& Finally) {
    Integer fin = Label(), off = Label();
    E(OP_TRY_ON, off);
    Body();
    E(OP_GO, fin);
    E(OP_FINALLY);
    Place(fin);
    Finally();
    E(OP_EXIT_ON_ERROR);
    Place(off);
    E(OP_TRY_OFF);
  }
  // A routine whose body Body emits (RET is added); the main code jumps over it.
  Integer Define(const String& Name, Integer ParamCount, const std::function<void(Integer S)>& Body,
                 std::vector<bool> ByRef = {}, bool IsFunction = true) {
    Integer s = Routine(Name, ParamCount, std::move(ByRef));
    Integer skip = Label();
    E(OP_GO, skip);
    BeginBody(s);
    Body(s);
    EndBody(s, IsFunction);
    Place(skip);
    return s;
  }

  void Finish() {
    E(OP_HALT);
    Code.ResolveLabels(1, Code.Card);
  }
  // Runs from the start in the given mode.
  void Start(Integer Mode = rmRun, Integer Target = 0) {
    Code.N = 0;
    Code.Terminated = false;
    Code.Run(Mode, Target);
  }
  // A stop leaves N on its SEPARATOR; running again starts with that line.
  void Resume(Integer Mode = rmRun, Integer Target = 0) { Code.Run(Mode, Target); }
  Variant Value(Integer Id) {
    Variant v;
    Symbols.GetValue(Id, v);
    return v;
  }
};
