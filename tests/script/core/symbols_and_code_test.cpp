// The symbol table, the code buffer's label and peephole passes, and the dumps.
#include <gtest/gtest.h>

#include "script/ScriptMachine.h"

namespace {

// Builds small programs by hand with a script machine, then reads the symbol table and the code
// buffer back. Each test makes its own machine, whose 46 predefined symbols come first, so the
// first symbol a test adds has id 47. Instructions are numbered from 1 in the order of emission;
// labels are placed between them and stay symbols until ResolveLabels replaces them with
// instruction numbers. The dump tests compare whole lines, so ids, offsets and column widths all
// count.
String Line(TStrings& L, Integer I) { return L.Strings(I); }

TEST(SymbolTable, PredefinedSymbols) {
  TScriptMachine M;
  TZELSymbolTable& S = M.Symbols;
  EXPECT_EQ(S.Count(), 46);
  EXPECT_EQ(S.NameText(43), u"true");
  EXPECT_EQ(S.NameText(46), u"NonameNamespace");
  EXPECT_EQ(S.Kind(46), KindTYPE);
  EXPECT_EQ(S.NameText(8), u"INTEGER");
  EXPECT_EQ(S.NameText(0), u"");
  EXPECT_EQ(S.NameText(40), u"_maAny_");
  EXPECT_EQ(S.Kind(41), KindCONST);
  EXPECT_EQ(S.ValueSlot(42)->VType, varShortInt);
  // Id 0 stands for no symbol and shares the global Undefined; ids out of range get neutral
  // answers instead of a failure.
  EXPECT_EQ(S.ValueSlot(0), &Undefined);
  EXPECT_EQ(S.TypeOf(-5), typeVARIANT);
  EXPECT_EQ(S.Level(-5), -1);
  // Id 0 takes a slot as well, so 46 symbols use 47 slots of 16 bytes.
  EXPECT_EQ(S.Used(), 47 * 16);
  EXPECT_EQ(S.CreateCount(), 46);
}

TEST(SymbolTable, ConstantsAndLookup) {
  TScriptMachine M;
  TZELSymbolTable& S = M.Symbols;
  Integer two = S.AddConstant(Variant(2.0), false);
  EXPECT_EQ(S.AddConstant(Variant(2.0), false), two);
  // A Double without a fraction is typed as INT64 although its slot keeps the Double; 2.5 below
  // stays DOUBLE. Code that reads the slot must go by its VType, not by the symbol's type.
  EXPECT_EQ(S.TypeOf(two), typeINT64);
  EXPECT_EQ(S.ValueSlot(two)->VType, varDouble);
  EXPECT_EQ(S.TypeOf(S.AddConstant(Variant(2.5), false)), typeDOUBLE);
  // A byte-sized value is widened, so the slot holds a plain Integer.
  EXPECT_EQ(S.ValueSlot(S.AddConstant(Variant(static_cast<unsigned char>(7)), true))->VType, varInteger);
  Integer str = S.AddStringConstant(u"abc");
  EXPECT_EQ(S.AddStringConstant(u"abc"), str);
  // The text ends at the first zero character: of the five characters, two are kept.
  Integer cut = S.AddStringConstant(String(u"ab\0cd", 5));
  EXPECT_EQ(VarToStr(*S.ValueSlot(cut)), u"ab");
  EXPECT_EQ(S.ConstId(Variant(5)), S.ConstId(Variant(5)));

  Integer older = M.Var(u"x"), c = S.AddConstant(Variant(1), true);
  S.SetName(c, u"x");
  Integer newer = M.Var(u"x");
  // The arguments after the name are the level and whether case is ignored. Of two variables with
  // one name, the newer wins.
  EXPECT_EQ(S.LookupByName(u"x", 0, false), newer);
  EXPECT_EQ(S.LookupByName(u"X", 0, true), newer);
  EXPECT_EQ(S.LookupByName(u"X", 0, false), 0);
  EXPECT_EQ(S.LookupByName(u"x", 5, false), 0);
  // Lookup passes over constants. With newer turned into one, and c being one already, the search
  // goes back as far as older.
  S.SetKind(newer, KindCONST);
  EXPECT_EQ(S.LookupByName(u"x", 0, false), older);

  // A symbol without a slot reads as Undefined and its text is "***"; a write
  // gives it a slot of its own instead of writing into Undefined.
  Integer bare = S.AddValue(Variant(1), false);
  EXPECT_EQ(S.ValueText(bare), u"***");
  S.PutValue(bare, Variant(9));
  EXPECT_EQ(Undefined.VType, varEmpty);
  EXPECT_EQ(M.Value(bare).AsInteger(), 9);
}

// References hold plain addresses of value slots. Growing the table must therefore leave the
// values where they are, or every reference made earlier would dangle.
TEST(SymbolTable, ValueAddressesSurviveGrowth) {
  TScriptMachine M;
  Integer first = M.Var(u"first", Variant(u"kept"));
  Variant* addr = M.Symbols.ValueSlot(first);
  Variant ref;
  M.Symbols.MakeReferenceTo(first, ref);
  Integer cap = M.Symbols.Capacity();
  for (Integer i = 0; i < 5000; ++i) M.Symbols.AddValue(Variant(i), true);
  EXPECT_GT(M.Symbols.Capacity(), cap);
  EXPECT_EQ(M.Symbols.ValueSlot(first), addr);
  EXPECT_EQ(VarToStr(*Dereference(&ref)), u"kept");
  // The first added symbol has id 47, so its slot starts at byte 752.
  EXPECT_EQ(M.Symbols.ValueBlock().OffsetOf(addr), 47 * 16);
}

TEST(SymbolTable, FinishRoutineLinksLocalsAndValueParams) {
  TScriptMachine M;
  Integer f = M.Routine(u"f", 2);
  Integer a = M.Param(f, 1), b = M.Param(f, 2);
  Integer l1 = M.Local(f, u"l1"), l2 = M.Local(f, u"l2");
  M.BeginBody(f);
  M.E(OP_ASSIGN, b, a, b);  // b is written, a only read
  M.EndBody(f);
  // Both value parameters get slots of their own in each frame.
  EXPECT_EQ(M.Symbols.Misc(a), 0);
  EXPECT_EQ(M.Symbols.Misc(b), 0);
  EXPECT_EQ(M.Symbols.LocalCount(f), 6);  // result, Self, a, b, l1, l2
  // Next chains the locals in order of declaration, and -1 ends the chain.
  EXPECT_EQ(M.Symbols.Next(l1), l2);
  EXPECT_EQ(M.Symbols.Next(l2), -1);
  EXPECT_EQ(M.Symbols.MaxLocals, 6);

  // A value parameter passed on as a var argument is valid: the callee changes
  // the routine's copy.
  TScriptMachine N;
  // The flag makes g's parameter a var parameter, which the push in h below then refers to by
  // naming g as its third operand.
  Integer g = N.Routine(u"g", 1, {true});
  Integer h = N.Routine(u"h", 1);
  N.BeginBody(h);
  N.E(OP_NOP);
  N.E(OP_PUSH, N.Param(h, 1), 1, g);
  N.E(OP_CALL, g, 1, 0);
  N.E(OP_RET);
  EXPECT_NO_THROW(N.Symbols.FinishRoutine(h, false));
  EXPECT_EQ(N.Symbols.Misc(N.Param(h, 1)), 0);

  // A routine that writes a variable outside itself keeps its value parameters
  // as copies too.
  TScriptMachine O;
  Integer outer = O.Symbols.AddValue(Variant(), true);
  O.Symbols.SetKind(outer, KindVAR);
  Integer k = O.Routine(u"k", 1);
  O.BeginBody(k);
  O.E(OP_ASSIGN, outer, O.Param(k, 1), outer);
  O.EndBody(k);
  EXPECT_EQ(O.Symbols.Misc(O.Param(k, 1)), 0);
}

TEST(SymbolTable, ResetsAndSaveRestore) {
  TScriptMachine M;
  TZELSymbolTable& S = M.Symbols;
  Integer global = M.Var(u"g", Variant(1));
  Integer temp = M.Temp();
  S.PutValue(temp, Variant(2));
  // A run reset empties temporaries but keeps the values of named variables.
  S.ResetRun();
  EXPECT_EQ(M.Value(global).AsInteger(), 1);
  EXPECT_EQ(M.Value(temp).VType, varEmpty);

  Integer used = S.Used(), count = S.Count();
  S.SaveState();
  Integer extra = S.AddValue(Variant(u"x"), true);
  Variant* slot = S.ValueSlot(extra);
  S.RestoreState();
  EXPECT_EQ(S.Count(), count);
  EXPECT_EQ(S.Used(), used);
  // The slot's memory outlives its symbol, so the old pointer can still be read. Restoring has to
  // empty the slot, or the string would stay behind in it.
  EXPECT_EQ(slot->VType, varEmpty);

  S.ResetToPredefined();
  EXPECT_EQ(S.Count(), 46);
  EXPECT_EQ(S.Used(), S.CreateUsed());
  S.TruncateTo(40);
  EXPECT_EQ(S.Count(), 40);
}

// The packed record is a fixed byte layout, so the offsets are pinned one by one; a moved field
// would make streams written earlier unreadable.
TEST(SymbolTable, RecordStreamLayout) {
  TZelSymbolRec r;
  r.Addr = &Undefined;
  r.Pos = 1;
  r.Name = 0x01020304;
  r.TypeNameId = -1;
  r.HostBound = 1;
  r.Rn = 2;
  r.DeclaredGlobal = 3;
  Byte raw[SymbolRecStreamSize];
  PackSymbolRec(r, raw);
  EXPECT_EQ(raw[0] | raw[1] | raw[2] | raw[3], 0);  // no address in a stream
  EXPECT_EQ(raw[4], 1);
  // Numbers are stored low byte first: 0x01020304 puts 4 at offset 20 and 1 at offset 23.
  EXPECT_EQ(raw[20], 4);
  EXPECT_EQ(raw[23], 1);
  EXPECT_EQ(raw[59], 0xFF);
  EXPECT_EQ(raw[60], 1);
  EXPECT_EQ(raw[62], 3);
  TZelSymbolRec back;
  UnpackSymbolRec(raw, back);
  // The address does not travel, so a loaded record has none until a slot is assigned to it.
  EXPECT_EQ(back.Addr, nullptr);
  EXPECT_EQ(back.Name, r.Name);
  EXPECT_EQ(back.TypeNameId, -1);
  EXPECT_EQ(back.Rn, 2);
}

TEST(SymbolTable, Dump) {
  TScriptMachine M;
  Integer a = M.Var(u"a", Variant(5));
  M.Symbols.MarkLocal(a);
  TStringList lines;
  M.Symbols.DumpToStrings(&lines);
  const String header =
      u"____N|        Name|Knd|L|          Type|Misc| Cnt|Rn| Next|Level|Md|  Pos|   Addr|Owner|Value";
  EXPECT_EQ(Line(lines, 0), header);
  EXPECT_EQ(Line(lines, 1 + 43),
            u"   43|        true|VAR| |  BOOLEAN:   5|   0|   0| 0|    0|    0|-1|   -1|     688|    0|True");
  EXPECT_EQ(Line(lines, 1 + 8), u"    8|     INTEGER|TYP| |  VARIANT:   1|   0|   0| 0|    0|    0|-1|   -1|     128|    0|");
  EXPECT_EQ(Line(lines, 1 + 47), u"   47|           a|VAR|L|  INTEGER:   8|   0|   0| 0|    0|    0|-1|   -1|     752|    0|5");
  Integer after = 1 + 48;
  EXPECT_EQ(Line(lines, after), u"");
  EXPECT_EQ(Line(lines, after + 1), header);
  EXPECT_EQ(Line(lines, after + 4), u"CreateCard 46");
  // 48 slots of 16 bytes are in use, counting the one for id 0.
  EXPECT_EQ(Line(lines, after + 5), u"MemBoundVar 768");
  EXPECT_EQ(Line(lines, after + 8), u"    0 ");
  EXPECT_EQ(Line(lines, after + 9), u"    1 Create");
}

TEST(CodeBuffer, EmitGrowsFromOne) {
  TScriptMachine M;
  EXPECT_EQ(M.Code.Card, 0);
  EXPECT_EQ(M.E(OP_NOP), 1);
  for (Integer i = 0; i < 1000; ++i) M.E(OP_NOP);
  EXPECT_EQ(M.Code.Card, 1001);
  // Card is the number of the last instruction. Trimming steps back over all 1001 NOPs and leaves
  // the buffer empty.
  M.Code.TrimTrailingNops();
  EXPECT_EQ(M.Code.Card, 0);
  EXPECT_EQ(M.Code.CurrentMethodId(), 0);
}

TEST(CodeBuffer, LabelResolution) {
  TScriptMachine M;
  Integer toSeps = M.Label(), toNops = M.Label(), viaGo = M.Label(), end = M.Label();
  Integer j1 = M.E(OP_GO, toSeps);
  Integer j2 = M.E(OP_GO_FALSE, toNops, M.Symbols.TrueId);
  Integer j3 = M.E(OP_GO_TRUE, viaGo, M.Symbols.TrueId);
  M.Place(toSeps);
  M.Line(1);
  Integer second = M.Line(2);
  M.Print(u"x");
  M.Line(3);
  M.Place(toNops);
  M.E(OP_NOP);
  M.E(OP_NOP);
  Integer afterNops = M.Print(u"y");
  M.Place(viaGo);
  M.E(OP_GO, end);
  M.Print(u"z");
  M.Place(end);
  Integer last = M.Print(u"w");
  // The jumps are instructions 1 to 3. The first goes to 5, past the separator at 4; the second to
  // 10, past the NOPs at 8 and 9; the third to 13, because its label stands before the GO at 11
  // that leads there.
  M.Code.ResolveLabels(1, M.Code.Card);
  EXPECT_EQ(M.Code.Item(j1).Arg1, second);          // the last of a run of separators
  EXPECT_EQ(M.Code.Item(j2).Arg1, afterNops);       // past the NOPs
  EXPECT_EQ(M.Code.Item(j3).Arg1, last);            // threaded through the GO

  TScriptMachine N;
  N.E(OP_GO, N.Label());
  // A label that was not placed is an error, and so is the operand 0 below, which is no label at
  // all.
  EXPECT_THROW(N.Code.ResolveLabels(1, 1), TZELScriptFailure);
  N.E(OP_GO, 0);
  EXPECT_THROW(N.Code.ResolveLabels(2, 2), TZELScriptFailure);
  EXPECT_EQ(N.Code.Card, 2);
}

TEST(CodeBuffer, Peephole) {
  TScriptMachine M;
  Integer a = M.Var(u"a"), b = M.Var(u"b"), x = M.Var(u"x"), t = M.Temp(), unused = M.Temp(), used = M.Temp();
  Integer f = M.Routine(u"f", 0);
  Integer plus = M.E(OP_PLUS, a, b, t);
  Integer assign = M.E(OP_ASSIGN, x, t, x);
  Integer call1 = M.E(OP_CALL, f, 0, unused);
  Integer call2 = M.E(OP_CALL, f, 0, used);
  M.E(OP_PRINT, used);
  // PLUS writes t only for ASSIGN to copy it into x, so PLUS can write x directly. The ASSIGN
  // becomes a NOP instead of being removed, which keeps the other instruction numbers valid.
  M.Code.Peephole(1, M.Code.Card);
  EXPECT_EQ(M.Code.Item(plus).Res, x);
  EXPECT_EQ(M.Code.Item(assign).Op, OP_NOP);
  EXPECT_EQ(M.Code.Item(assign).Arg2, 0);
  // Nothing reads this result, so the call need not store it; the second call keeps its result
  // because PRINT reads it.
  EXPECT_EQ(M.Code.Item(call1).Res, 0);
  EXPECT_EQ(M.Code.Item(call2).Res, used);
}

TEST(CodeBuffer, PositionsAndRewrites) {
  TScriptMachine M;
  M.Code.Emit(OP_SEPARATOR, 3, 0, 0);
  M.E(OP_USE_LANG, 46);
  M.E(OP_BEGIN_METHOD, 77);
  Integer sep = M.Code.Emit(OP_SEPARATOR, 3, 9, 0);
  Integer call = M.E(OP_CALL, 50, 0, 0);
  M.E(OP_ASSIGN, 51, 50, 51);
  // N is the current instruction. Module, line, method and language come from the nearest matching
  // instruction at or before it: the line is 9 from the second separator, not 0 from the first.
  M.Code.N = call;
  EXPECT_EQ(M.Code.CurrentModuleIndex(), 3);
  EXPECT_EQ(M.Code.CurrentLine(), 9);
  EXPECT_EQ(M.Code.CurrentMethodId(), 77);
  EXPECT_EQ(M.Code.CurrentLanguage(), 46);
  // No separator follows the call, so the search stops at the last instruction.
  EXPECT_EQ(M.Code.NextSeparatorIndex(), M.Code.Card);
  M.Code.N = sep - 1;
  Integer p;
  EXPECT_EQ(M.Code.NextOpSkippingSeparators(p), OP_CALL);
  EXPECT_EQ(p, call);
  M.Code.N = 0;
  // With nothing before N there is no line to report.
  EXPECT_EQ(M.Code.CurrentLine(), -1);
  M.Code.ReplaceOperandId(50, 60);
  EXPECT_EQ(M.Code.Item(call).Arg1, 60);
  EXPECT_EQ(M.Code.Item(call + 1).Arg2, 60);
  EXPECT_EQ(M.Code.FindCreateObject(5), M.Code.Card);

  M.Code.Optimization = true;
  M.Code.SaveRunState();
  M.E(OP_HALT);
  M.Code.Optimization = false;
  // Restoring brings back both Card and the Optimization switch, and drops the HALT emitted after
  // the save.
  M.Code.RestoreRunState();
  EXPECT_EQ(M.Code.Card, call + 1);
  EXPECT_TRUE(M.Code.Optimization);
  EXPECT_EQ(M.Code.Item(call + 2).Op, 0);  // the dropped record is zeroed
}

TEST(CodeBuffer, DumpAndDisassembly) {
  TScriptMachine M;
  Integer a = M.Var(u"a"), b = M.Var(u"b"), t = M.Temp();
  Integer l = M.Label();
  M.Code.Emit(OP_SEPARATOR, 0, 0, 0, 1);
  M.E(OP_PLUS, a, b, t);
  M.E(OP_GO_FALSE, l, t);
  M.E(OP_PRINT, M.Const(u"hi"), 1);
  M.Place(l);
  M.E(OP_HALT);
  // Resolving must come before the dump, which then shows the jump target as 5, the number of the
  // HALT.
  M.Code.ResolveLabels(1, M.Code.Card);
  TStringList lines;
  M.Code.DumpToStrings(&lines);
  EXPECT_EQ(Line(lines, 0), u"     Module              **********************");
  EXPECT_EQ(Line(lines, 1), u"    1   Line     0  " + String(40, u' ') + u" :    0 true");
  EXPECT_EQ(Line(lines, 2), u"    2              +         a[   47]          b[   48]           [   49] ");
  EXPECT_EQ(Line(lines, 3),
            u"    3       GO_FALSE               5^           [   49]" + String(12, u' '));
  EXPECT_EQ(Line(lines, 4), u"    4          PRINT               hi                 1            ");
  EXPECT_EQ(Line(lines, 6), u"N = 0");
  EXPECT_EQ(Line(lines, 7), u"Card = 5");
  // Both ends of the range are included. The temporary t has no name and appears as its id alone.
  EXPECT_EQ(M.Code.Disassemble(2, 4),
            u"   2 + a[47], b[48], [49]\n"
            u"   3 GO_FALSE ^5, [49], 0\n"
            u"   4 PRINT 'hi', 1, 0\n");
  EXPECT_EQ(M.Code.Disassemble(1, 1), u"   1 SEPARATOR module 0, line 0, level 0 *\n");
}

}  // namespace

namespace {

// IsStopLine answers true for separators only: the flagged PRINT at 2 gives false, but makes the
// separator at 1 a stop. The separator at 3 has no instructions and takes its answer from the
// flagged one at 4; those at 6 and later have no flag to find.
TEST(CodeBuffer, StopLines) {
  TScriptMachine M;
  M.Line(0, false);
  M.Code.Emit(OP_PRINT, M.Const(1), 0, 0, 1);  // a stop flag on an instruction of the line
  M.Line(1, false);                             // an empty line: the next separator decides
  M.Line(2, true);
  M.Print(2);
  M.Line(3, false);
  M.Print(3);
  M.Finish();
  const bool expected[] = {false, true, false, true, true, false, false, false, false};
  for (Integer k = 0; k <= M.Code.Card; ++k) EXPECT_EQ(M.Code.IsStopLine(k), expected[k]) << k;
}

}  // namespace

namespace {

TEST(CodeBuffer, BindObjectSymbol) {
  TScriptMachine M;
  int object = 0;
  Variant obj;
  // The Variant carries just the address of a local variable, enough to check that binding passes
  // the pointer through unchanged.
  obj.SetRawPointer(varScriptObject, &object);
  Integer id = M.Var(u"Self");
  // Binding turns the variable into a reference symbol and keeps the third argument in Misc.
  M.Code.BindObjectSymbol(id, obj, 3);
  EXPECT_EQ(M.Symbols.Kind(id), KindREF);
  EXPECT_EQ(M.Symbols.Misc(id), 3);
  EXPECT_EQ(M.Symbols.ValueSlot(id)->VPointer, &object);
  // The bare engine has no object heap to wrap a plain value into.
  EXPECT_THROW(M.Code.BindObjectSymbol(id, Variant(1), 0), TZELScriptFailure);
}

}  // namespace
