// The zelPascal parser: each statement and declaration form once with the
// instructions it compiles to, the two modules of the run-form sequence, and
// malformed sources with their messages and lines.
#include "tests/script/compiler/CompilerFixture.h"

namespace {

// Names used by the snippets, declared at module level so that they read as
// members of the global namespace (no run-time lookup).
const char16_t* const Prelude = u"var a, b, c, d, e, f, i, n, o, p, s, x, y;";

// One snippet and the exact listing it must give. The comparison is on the whole text, so a change
// of a single index, operand or temporary fails the case.
struct TListingCase {
  const char16_t* Source;
  const char16_t* Listing;
};

}  // namespace

// Instructions are "index OPCODE operands"; SEPARATORs are left out, jump targets
// are "^index", unknown names read as members looked up at run time (EVAL WITH).
TEST(PascalParser, StatementAndDeclarationForms) {
  // Indices are absolute positions in the module's code, and a jump may name an index that isn't
  // listed, as GO ^23 of the while loop does. In the set case 1, 3..5 and 'a'..'c' are written out
  // as seven elements, so PUSH 6 gives the array its highest index. In the enumeration $$1 is a
  // running counter: Red takes 0, Green = 5 resets it, and Blue takes 6. Parenthesized comparisons
  // joined by and or or jump past the second operand once the first decides the result, while
  // plain operands use the AND instruction.
  const TListingCase cases[] = {
      {uR"(x := a + b)",
       uR"(24 + a, b, x
)"},
      {uR"(x := a = b)",
       uR"(24 = a, b, $$1
25 := x, $$1, x
)"},
      {uR"(if a then x := 1 else x := 2)",
       uR"(29 NOP
30 := x, 2, x
)"},
      {uR"(if a then x := 1)",
       uR"(24 GO_FALSE ^27, a
25 NOP
26 := x, 1, x
)"},
      {uR"(case n of 1: x := 1; 2..4, 6: x := 2; else x := 3; end)",
       uR"(24 = n, 1, $$1
25 GO_FALSE ^29, $$1
26 NOP
27 := x, 1, x
28 GO ^40
29 >= n, 2, $$2
30 <= n, 4, $$3
31 AND $$2, $$3, $$2
32 = n, 6, $$4
33 OR $$2, $$4, $$2
34 GO_FALSE ^39, $$2
35 NOP
36 := x, 2, x
37 GO ^40
38 NOP
39 := x, 3, x
)"},
      {uR"(repeat x := x + 1; until x > 3)",
       uR"(24 + x, 1, x
25 > x, 3, $$2
26 GO_FALSE ^23, $$2
)"},
      {uR"(while x < 3 do x := x + 1)",
       uR"(24 < x, 3, $$1
25 GO_FALSE ^28, $$1
26 + x, 1, x
27 GO ^23
)"},
      {uR"(for i := 1 to 3 do s := s + i)",
       uR"(24 := i, 1, i
25 <= i, 3, $$1
26 GO_FALSE ^30, $$1
27 + s, i, s
28 + i, 1, i
29 GO ^25
)"},
      {uR"(for i := 3 downto 1 do break)",
       uR"(24 := i, 3, i
25 >= i, 1, $$1
26 GO_FALSE ^30, $$1
27 EXIT ^30
28 + i, -1, i
29 GO ^25
)"},
      {uR"(while true do begin continue; end)",
       uR"(24 GO_FALSE ^27, true
25 EXIT ^23
26 GO ^23
)"},
      {uR"(exit)",
       uR"(24 EXIT0
25 EXIT
)"},
      {uR"(halt)",
       uR"(24 HALT GLOBAL
)"},
      {uR"(label L1; begin goto L1; L1: x := 1; end)",
       uR"(24 EXIT ^25
25 SET LABEL L
26 NOP
27 := x, 1, x
)"},
      {uR"(with o do x := 1)",
       uR"(24 BEGIN WITH o
25 NOP
26 := x, 1, x
27 END WITH o
)"},
      {uR"(try x := 1; except x := 2; end)",
       uR"(24 TRY_ON ^31
25 NOP
26 := x, 1, x
27 GO ^31
28 CATCH
29 NOP
30 := x, 2, x
31 TRY_OFF
)"},
      {uR"(try x := 1; except on E do x := 2; end)",
       uR"(24 TRY_ON ^31
25 NOP
26 := x, 1, x
27 GO ^31
28 CATCH E
29 NOP
30 := x, 2, x
31 TRY_OFF
)"},
      {uR"(try x := 1; finally x := 2; end)",
       uR"(24 TRY_ON ^32
25 NOP
26 := x, 1, x
27 GO ^30
28 FINALLY
29 NOP
30 := x, 2, x
31 EXIT ON ERROR
32 TRY_OFF
)"},
      {uR"(raise 'boom')",
       uR"(24 THROW 'boom'
)"},
      {uR"(print 1, 'a')",
       uR"(24 PRINT 1
25 PRINT 'a'
)"},
      {uR"(println x)",
       uR"(24 PRINT x
25 PRINT '\r\n'
)"},
      {uR"(delete o)",
       uR"(24 RELEASE o
)"},
      {uR"(f(x, 1, y))",
       uR"(24 NOP
25 PUSH x, 1, f
26 := $$2, 1, $$2
27 PUSH $$2, 2, f
28 PUSH y, 3, f
29 CALL f, 3, $$1
)"},
      {uR"(o.m(1).n := 2)",
       uR"(24 CREATE REF o, 0, m
25 := $$2, 1, $$2
26 PUSH $$2, 1, m
27 CALL m, 1, $$1
28 CREATE REF $$1, 0, n
29 PUSH 2
30 PUT PROPERTY n, 1
)"},
      {uR"(a[1, 2] := 3)",
       uR"(24 NOP
25 := $$2, 1, $$2
26 PUSH $$2, 1, a
27 := $$3, 2, $$3
28 PUSH $$3, 2, a
29 PUSH 3
30 PUT PROPERTY a, 3
)"},
      {uR"(x := a[1])",
       uR"(24 NOP
25 := $$2, 1, $$2
26 PUSH $$2, 1, a
27 CALL a, 1, $$1
28 := x, $$1, x
)"},
      {uR"(x := @f)",
       uR"(24 NOP
25 ASSIGN ADDRESS $$1, f, x
)"},
      {uR"(p := o^)",
       uR"(24 NOP
25 GET TERMINAL o, 0, $$1
26 := p, $$1, p
)"},
      {uR"(x := not a and b)",
       uR"(24 NOT a, 0, $$1
25 AND $$1, b, x
)"},
      {uR"(x := -a * (b - c) div d mod e shl 1)",
       uR"(24 -(unary) a, 0, $$1
25 - b, c, $$2
26 * $$1, $$2, $$3
27 DIV $$3, d, $$4
28 MOD $$4, e, $$5
29 LEFT SHIFT $$5, 1, x
)"},
      {uR"(x := o is T)",
       uR"(24 NOP
25 EVAL WITH 0, 0, T
26 IS o, T, $$1
27 := x, $$1, x
)"},
      {uR"(x := o as T)",
       uR"(24 NOP
25 PUSH o
26 CALL T, 1, $$1
27 := x, $$1, x
)"},
      {uR"(x := [1, 3..5, 'a'..'c'])",
       uR"(24 NOP
25 PUSH 6
26 CREATE ARRAY $$1, 1
27 PUSH 0
28 PUSH 1
29 PUT PROPERTY $$1, 2
30 PUSH 1
31 PUSH 3
32 PUT PROPERTY $$1, 2
33 PUSH 2
34 PUSH 4
35 PUT PROPERTY $$1, 2
36 PUSH 3
37 PUSH 5
38 PUT PROPERTY $$1, 2
39 PUSH 4
40 PUSH 'a'
41 PUT PROPERTY $$1, 2
42 PUSH 5
43 PUSH 'b'
44 PUT PROPERTY $$1, 2
45 PUSH 6
46 PUSH 'c'
47 PUT PROPERTY $$1, 2
48 := x, $$1, x
)"},
      {uR"(x := 'Total: %d' with [n])",
       uR"(24 NOP
25 PUSH 'Total: %d'
26 PUSH 0
27 CREATE ARRAY $$1, 1
28 PUSH 0
29 PUSH n
30 PUT PROPERTY $$1, 2
31 PUSH $$1
32 EVAL WITH 0, 0, Format
33 CALL Format, 2, $$2
34 := x, $$2, x
)"},
      {uR"(x := 'a=\%d=N')",
       uR"(24 NOP
25 EVAL WITH 0, 0, Format
26 PUSH 0
27 CREATE ARRAY $$1, 1
28 PUSH 0
29 EVAL WITH 0, 0, N
30 PUSH N
31 PUT PROPERTY $$1, 2
32 PUSH 'a=%d'
33 PUSH $$1
34 CALL Format, 2, $$2
35 DESTROY OBJECT $$1
36 := x, $$2, x
)"},
      {uR"(x := /ab+c/gi)",
       uR"(24 NOP
25 EVAL WITH 0, 0, RegExp
26 CREATE OBJECT RegExp, 0, $$4
27 CREATE REF $$4, 0, Create
28 CALL Create, 0, $$4
29 CREATE REF $$4, 0, source
30 PUSH 'ab+c'
31 PUT PROPERTY source, 1
32 CREATE REF $$4, 0, global
33 PUSH 'true'
34 PUT PROPERTY global, 1
35 CREATE REF $$4, 0, ignoreCase
36 PUSH 'true'
37 PUT PROPERTY ignoreCase, 1
38 := x, $$4, x
)"},
      {uR"(x := (a > 1) and (b < 2))",
       uR"(24 > a, 1, $$1
25 := $$2, $$1, $$2
26 GO_FALSE ^29, $$2
27 < b, 2, $$3
28 := $$2, $$3, $$2
29 := x, $$2, x
)"},
      {uR"(x := (a > 1) or f)",
       uR"(24 > a, 1, $$1
25 := $$2, $$1, $$2
26 GO_TRUE ^28, $$2
27 := $$2, f, $$2
28 := x, $$2, x
)"},
      {uR"(o := TFoo.Create)",
       uR"(24 NOP
25 EVAL WITH 0, 0, TFoo
26 CREATE OBJECT TFoo, 0, $$1
27 CREATE REF $$1, 0, Create
28 CALL Create, 0, Create
29 := o, Create, o
)"},
      {uR"(o.Free)",
       uR"(24 CREATE REF o, 0, Destroy
25 CALL Destroy, 0, Destroy
)"},
      {uR"(x := nil)",
       uR"(24 NOP
25 DESTROY INTF x
26 := x, nil, x
)"},
      {uR"(var g, h: Integer; k: String = 'z';)",
       uR"(24 SKIP
25 GO ^41
26 DECLARE g
27 DECLARE h
28 NOP
29 SKIP
30 := g, 0, g
31 HALT
32 NOP
33 SKIP
34 := h, 0, h
35 HALT
36 DECLARE k
37 NOP
38 SKIP
39 := k, 'z', k
40 HALT
)"},
      {uR"(var t: TFoo;)",
       uR"(24 SKIP
25 GO ^31
26 DECLARE t
27 EVAL WITH 0, 0, TFoo
28 CHECK_CLASS TFoo, 0, t
29 CREATE OBJECT TFoo, 0, t
30 HALT
)"},
      {uR"(var ss: String[10];)",
       uR"(24 SKIP
25 GO ^31
26 DECLARE ss
27 := $$1, 10, $$1
28 PUSH $$1, 1
29 CREATE SHORT STRING ss, 10
30 HALT
)"},
      {uR"(const K = 5;)",
       uR"(24 SKIP
25 GO ^31
26 DECLARE K
27 NOP
28 SKIP
29 := K, 5, K
30 HALT
)"},
      {uR"(type TColor = (Red, Green = 5, Blue);)",
       uR"(24 SKIP
25 GO ^40
26 NOP
27 := $$1, 0, $$1
28 := Red, $$1, Red
29 + $$1, 1, $$1
30 HALT
31 NOP
32 := $$1, 5, $$1
33 := Green, $$1, Green
34 + $$1, 1, $$1
35 HALT
36 NOP
37 := Blue, $$1, Blue
38 + $$1, 1, $$1
39 HALT
)"},
      {uR"(type TRec = record a: Integer; b: String; end;)",
       uR"(24 SKIP
25 GO ^28
26 DECLARE a
27 DECLARE b
)"},
      {uR"(type TA = array of Integer;)",
       uR"(24 CREATE DYNAMIC ARRAY TYPE TA, INTEGER
)"},
      {uR"(type TAlias = Integer;)", uR"()"},
      {uR"(uses StdCtrls)",
       uR"(24 SKIP
25 USE NAMESPACE StdCtrls
26 HALT OR NOP
)"},
      {uR"(namespace N x := 1; end)",
       uR"(24 USE NAMESPACE N
25 HALT OR NOP
26 NOP
27 EVAL WITH 0, 0, x
28 := x, 1, x
29 END OF NAMESPACE N
)"},
      {uR"(function F(a: Integer = -1): Integer; begin result := a; end)",
       uR"(24 SKIP
25 GO ^32
26 BEGIN WITH NonameNamespace
27 CREATE RESULT INTEGER, 0, result
28 NOP
29 := result, a, result
30 END WITH NonameNamespace
31 RET
)"},
      {uR"(procedure P(var a, b: Integer; const c: Variant); begin a := c; end)",
       uR"(24 SKIP
25 GO ^31
26 BEGIN WITH NonameNamespace
27 NOP
28 := a, c, a
29 END WITH NonameNamespace
30 RET
)"},
      {uR"(procedure Q(Sender: TButton); begin Sender.Caption := 'Clicked'; end)",
       uR"(24 SET_TYPE Sender, TButton
25 SKIP
26 GO ^33
27 BEGIN WITH NonameNamespace
28 CREATE REF Sender, 0, Caption
29 PUSH 'Clicked'
30 PUT PROPERTY Caption, 1
31 END WITH NonameNamespace
32 RET
)"},
      {uR"(type TFoo = class private x: Integer; public procedure M; end; procedure TFoo.M; begin x := 1; end;)",
       uR"(24 SKIP
25 GO ^27
26 DECLARE x
27 SKIP
28 GO ^39
29 BEGIN WITH NonameNamespace
30 BEGIN WITH TFoo
31 BEGIN WITH Self
32 NOP
33 EVAL WITH 0, 0, x
34 := x, 1, x
35 END WITH Self
36 END WITH TFoo
37 END WITH NonameNamespace
38 RET
)"},
      {uR"(type TBar = class property P[i: Integer]: Integer read GetP write SetP; default; function GetP(i: Integer): Integer; begin end; procedure SetP(i, v: Integer); begin end; end;)",
       uR"(24 SKIP
25 GO ^45
26 SKIP
27 GO ^36
28 BEGIN WITH NonameNamespace
29 BEGIN WITH TBar
30 BEGIN WITH Self
31 CREATE RESULT INTEGER, 0, result
32 END WITH Self
33 END WITH TBar
34 END WITH NonameNamespace
35 RET
36 SKIP
37 GO ^45
38 BEGIN WITH NonameNamespace
39 BEGIN WITH TBar
40 BEGIN WITH Self
41 END WITH Self
42 END WITH TBar
43 END WITH NonameNamespace
44 RET
)"},
      {uR"(var Arr: array[1..3] of Integer;)",
       uR"(24 SKIP
25 GO ^130
26 DECLARE Arr
27 SKIP
28 GO ^126
31 DECLARE L1
32 DECLARE H1
33 DECLARE fItems
36 SKIP
37 GO ^89
38 BEGIN WITH NonameNamespace
39 BEGIN WITH __65
40 BEGIN WITH Self
41 DECLARE V
42 DECLARE I1
45 NOP
46 := V, 0, V
48 NOP
49 EVAL WITH 0, 0, L1
50 := L1, 1, L1
52 NOP
53 EVAL WITH 0, 0, H1
54 := H1, 3, H1
56 DECLARE temp
57 EVAL WITH 0, 0, H1
58 EVAL WITH 0, 0, L1
59 - H1, L1, $$2
60 PUSH $$2, 1
61 CREATE ARRAY temp, 1
63 NOP
64 EVAL WITH 0, 0, fItems
65 := fItems, temp, fItems
67 EVAL WITH 0, 0, L1
68 := I1, L1, I1
69 EVAL WITH 0, 0, H1
70 <= I1, H1, $$3
71 GO_FALSE ^82, $$3
73 NOP
74 EVAL WITH 0, 0, fItems
75 EVAL WITH 0, 0, L1
76 - I1, L1, $$5
77 PUSH $$5, 1, fItems
78 PUSH V
79 PUT PROPERTY fItems, 2
80 + I1, 1, I1
81 GO ^70
82 END WITH Self
83 END WITH __65
84 END WITH NonameNamespace
85 DESTROY LOCAL VAR temp
86 DESTROY LOCAL VAR I1
87 DESTROY LOCAL VAR V
88 RET
90 SKIP
91 GO ^108
92 BEGIN WITH NonameNamespace
93 BEGIN WITH __65
94 BEGIN WITH Self
95 CREATE RESULT VARIANT, 0, result
97 NOP
98 EVAL WITH 0, 0, fItems
99 EVAL WITH 0, 0, L1
100 - I1, L1, $$8
101 PUSH $$8, 1, fItems
102 CALL fItems, 1, $$7
103 ASSIGN ADDRESS $$6, $$7, result
104 END WITH Self
105 END WITH __65
106 END WITH NonameNamespace
107 RET
109 SKIP
110 GO ^126
111 BEGIN WITH NonameNamespace
112 BEGIN WITH __65
113 BEGIN WITH Self
115 NOP
116 EVAL WITH 0, 0, fItems
117 EVAL WITH 0, 0, L1
118 - I1, L1, $$10
119 PUSH $$10, 1, fItems
120 PUSH Value
121 PUT PROPERTY fItems, 2
122 END WITH Self
123 END WITH __65
124 END WITH NonameNamespace
125 RET
127 CHECK_CLASS __65, 0, Arr
128 CREATE OBJECT __65, 0, Arr
129 HALT
)"},
  };
  // The cases are independent: EXPECT lets the loop go on after a mismatch, and the streamed
  // source tells which snippet failed.
  for (const TListingCase& c : cases) {
    // A new fixture for each case is needed because code accumulates within one: a second compile
    // goes on after the last instruction of the first, which would shift each index in the
    // expected text.
    TCompilerFixture f;
    // The uses case names StdCtrls, so the namespace has to be registered before the snippet is
    // compiled.
    f.AddNamespace(u"StdCtrls");
    EXPECT_EQ(StringToUtf8(BodyListing(f, c.Source, Prelude)), StringToUtf8(c.Listing))
        << StringToUtf8(c.Source);
  }
}

// The default script as module "1" of the run-form sequence, and the generated
// "evt" unit, each compiled as the compile driver does (labels resolved, the
// peephole pass run).
TEST(PascalParser, RunFormModules) {
  // Both modules go through this one fixture on purpose. The second continues the code of the
  // first and finds its routine Button1Click there, so neither the order of the two compiles nor
  // the shared fixture can change.
  TCompilerFixture f;
  f.AddNamespace(u"StdCtrls");
  f.AddNamespace(u"Dialogs");
  // Self belongs to the second module, which assigns Self.Button1.OnClick. As a registered host
  // object it is used directly by CREATE REF Self, with no EVAL WITH ahead of it.
  f.AddHostObject(u"Self");
  // Parser settings outlive a compile, so this one is set for the form unit and turned off again
  // before the events unit.
  f.Parser.NamespaceAsModule = true;
  const String script =
      u"unit _form; // A form designed at run time, with its event handler in script\r\n"
      u"uses StdCtrls, Dialogs;\r\n"
      u"// Button1.OnClick\r\n"
      u"procedure Button1Click(Sender: TButton);\r\n"
      u"begin\r\n"
      u"  Sender.Caption := 'Clicked';\r\n"
      u"end;\r\n"
      u"begin\r\n"
      u"  ShowMessage('Start script execution');\r\n"
      u"end.";
  // The compile must succeed before anything else is looked at, as the listing, the class records
  // and the second module all build on it.
  ASSERT_TRUE(f.Compile(script, 1)) << StringToUtf8(f.Parser.LastErrorMessage);
  EXPECT_EQ(StringToUtf8(f.Listing()), R"(1 BEGIN WITH NonameNamespace
3 UPCASE ON
4 VBARRAYS OFF
5 JS OPERS OFF
6 ZERO OFF
7 TRY_ON ^45
8 USE NAMESPACE _form
9 HALT OR NOP
11 SKIP
12 USE NAMESPACE StdCtrls
13 SKIP
14 USE NAMESPACE Dialogs
15 HALT OR NOP
18 SET_TYPE Sender, TButton
20 SKIP
21 GO ^32
22 BEGIN WITH NonameNamespace
23 BEGIN WITH _form
25 CREATE REF Sender, 0, Caption
26 PUSH 'Clicked'
27 PUT PROPERTY Caption, 1
29 END WITH _form
30 END WITH NonameNamespace
31 RET
33 GO ^41
34 BEGIN WITH NonameNamespace
36 NOP
37 EVAL WITH 0, 0, ShowMessage
38 := $$2, 'Start script execution', $$2
39 PUSH $$2, 1, ShowMessage
40 CALL ShowMessage, 1
42 HALT
43 FINALLY
44 EXIT ON ERROR
45 TRY_OFF
46 HALT
)");
  // The routine is a class-level member of the unit; its body is entered at 22.
  TZELClassRec* unit = f.Context.ClassList.FindByName(u"_form");
  // A unit is kept as a class record under its own name, and its routines are found as members of
  // that record. Both lookups are asserted because the pointers are dereferenced right after.
  ASSERT_NE(unit, nullptr);
  TZELMemberRec* handler = unit->FindMember(u"Button1Click");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->Flags & 8, 8);
  EXPECT_EQ(f.Symbols.Kind(handler->Id), KindSUB);
  // Cnt is the number of declared parameters, here just Sender.
  EXPECT_EQ(f.Symbols.Cnt(handler->Id), 1);
  // The value stored under a routine's id is its entry point. 22 is the BEGIN WITH directly after
  // the GO at 21 that steps around the body.
  EXPECT_EQ(f.Parser.GetValue(handler->Id).AsInteger(), 22);
  // Parameters are numbered from 1, so ParamId with 1 is Sender.
  EXPECT_EQ(f.Symbols.NameText(TZELSymbolTable::ParamId(handler->Id, 1)), u"Sender");
  // The begin-end block is an initialization section entered after its GO.
  ASSERT_EQ(f.Code.InitEntries.Count(), 1);
  // The entry recorded is the index of the GO itself, not of the block's first instruction. With
  // 33 recorded, execution starts at 34; starting on 33 would jump to 41 and skip the block.
  EXPECT_EQ(f.Code.InitEntries.Items(0), 33);
  // The uses clause hands both units to the used-module list; the call of
  // ShowMessage has its call record.
  ASSERT_EQ(f.Context.UsedModules.size(), 2u);
  // The source names the units without an extension; the list holds them as file names with .pas
  // added, in the order of the uses clause.
  EXPECT_EQ(f.Context.UsedModules[0].Name, u"StdCtrls.pas");
  EXPECT_EQ(f.Context.UsedModules[1].Name, u"Dialogs.pas");
  // 40 is the index of CALL ShowMessage in the listing above, so this number has to follow any
  // change to the code emitted before it.
  EXPECT_GE(f.Context.CallRecs.IndexOf(40), 0);
  // Line numbers count the module's own lines: the call is on line 8.
  Integer line = -1;
  for (Integer i = 1; i < 40; ++i)
    if (f.Code.Item(i).Op == OP_SEPARATOR) line = f.Code.Item(i).Arg2;
  EXPECT_EQ(line, 8);

  // Card is the index of the last instruction so far, 46 here. It has to be read before the second
  // compile, so that the listing from 47 on holds the second module alone.
  const Integer from = f.Code.Card + 1;
  f.Parser.NamespaceAsModule = false;
  ASSERT_TRUE(
      f.Compile(u"unit _events; uses _form; begin \r\nSelf.Button1.OnClick := @Button1Click; end.", 2))
      << StringToUtf8(f.Parser.LastErrorMessage);
  // Jump targets stay absolute in a later module: TRY_ON points at 72, not at a position counted
  // from the module's start. Indices 48 and 62 are the SEPARATORs of its two source lines. The
  // unit _form is looked up by EVAL WITH before its namespace is used, and its routine is then
  // taken by address without a lookup.
  EXPECT_EQ(StringToUtf8(f.Listing(from)), R"(47 BEGIN WITH NonameNamespace
49 UPCASE ON
50 VBARRAYS OFF
51 JS OPERS OFF
52 ZERO OFF
53 TRY_ON ^72
54 USE NAMESPACE _events
55 HALT OR NOP
56 SKIP
57 EVAL WITH 0, 0, _form
58 USE NAMESPACE _form
59 HALT OR NOP
60 GO ^69
61 BEGIN WITH NonameNamespace
63 CREATE REF Self, 0, Button1
64 CALL Button1, 0, Button1
65 CREATE REF Button1, 0, OnClick
66 ASSIGN ADDRESS $$1, Button1Click, $$1
67 PUSH $$1
68 PUT PROPERTY OnClick, 1
69 HALT
70 FINALLY
71 EXIT ON ERROR
72 TRY_OFF
73 HALT
)");
  // Button1Click is the routine of module "1", found through the used unit.
  EXPECT_EQ(f.Code.Item(66).Arg2, handler->Id);
}

TEST(PascalParser, EmptyAndTemplateModules) {
  TCompilerFixture f;
  ASSERT_TRUE(f.Compile(u"  // nothing\r\n"));
  EXPECT_EQ(StringToUtf8(f.Listing()), "1 BEGIN WITH NonameNamespace\n4 HALT\n");

  TCompilerFixture t;
  ASSERT_TRUE(t.Compile(u"<html><?zel print 1; ?></html><%= 2 %>"))
      << StringToUtf8(t.Parser.LastErrorMessage);
  String listing = t.Listing();
  // Gives the offset of the first match, so comparing two offsets compares the order of the
  // instructions. A text that is absent gives npos, the largest value, and therefore fails a
  // comparison in which it stands on the left.
  auto pos = [&](const char* Text) { return StringToUtf8(listing).find(Text); };
  EXPECT_NE(pos("PRINT HTML '<html>'"), std::string::npos) << StringToUtf8(listing);
  EXPECT_LT(pos("PRINT HTML '<html>'"), pos("PRINT 1"));
  EXPECT_LT(pos("PRINT 1"), pos("PRINT HTML '</html>'"));
  EXPECT_LT(pos("PRINT HTML '</html>'"), pos("PRINT 2"));
}

// Checks what the listings don't show: masks, symbol types, parameter modes and the records left
// in the context. Each group has its own fixture, because parser settings, symbols and hooks would
// otherwise carry over to the next.
TEST(PascalParser, OperandsAndSymbols) {
  // Variable arguments set their bit of the by-reference mask (counted from 1).
  TCompilerFixture f;
  // The returned listing is ignored; the call is made for the code it leaves in the fixture.
  BodyListing(f, u"f(x, 1, y)", Prelude);
  Integer call = 0;
  // Instructions are numbered from 1 to Card inclusive, and the loop keeps the last CALL it meets.
  // Zero means that none was found.
  for (Integer i = 1; i <= f.Code.Card; ++i)
    if (f.Code.Item(i).Op == OP_CALL) call = i;
  ASSERT_GT(call, 0);
  // x is argument 1 and y is argument 3, which sets bits 1 and 3 and gives 10. The literal 1 in
  // between has no variable to refer to and leaves bit 2 clear; bit 0 is unused, as arguments
  // count from 1.
  EXPECT_EQ(f.Code.Item(call).ByRefMask, (1 << 1) | (1 << 3));

  // JavaScript operators: the "(ex)" opcodes, and literals typed Variant.
  TCompilerFixture js;
  js.Parser.JavaScriptOperators = true;
  // The sum, the comparison, the conditional jump and the sign all change to their own (ex) forms,
  // while the plain assignment has none here. The sum is also stored straight into x, with no
  // temporary in between.
  EXPECT_EQ(StringToUtf8(BodyListing(js, u"x := a + 1.5; if x < b then x := -x", Prelude)),
            "24 +(ex) a, 1.5, x\n25 <(ex) x, b, $$2\n26 GO_FALSE(EX) ^28, $$2\n27 -(unary ex) x, 0, x\n");
  // Without this flag the loop would pass even if no literal 1.5 were in the table, as the type
  // check would then never run.
  bool literalSeen = false;
  for (Integer i = 1; i <= js.Symbols.Count(); ++i) {
    if (js.Symbols.Kind(i) == KindCONST && js.Symbols.NameText(i) == u"1.5") {
      literalSeen = true;
      EXPECT_EQ(js.Symbols.TypeOf(i), typeVARIANT);
    }
  }
  EXPECT_TRUE(literalSeen);

  // Routine layout and parameter modes; a default value is recorded.
  TCompilerFixture r;
  ASSERT_TRUE(r.Compile(u"function F(var a, b: Integer; const c; d: Integer = -1): Longint; begin end;"));
  Integer fn = r.Parser.Lookup(u"F");
  ASSERT_GT(fn, 0);
  EXPECT_EQ(r.Symbols.Kind(fn), KindSUB);
  EXPECT_EQ(r.Symbols.Cnt(fn), 4);
  // Longint is recorded as the same type as Integer.
  EXPECT_EQ(r.Symbols.TypeOf(fn), typeINTEGER);
  // The symbol right after a routine's id is its result; parameter ids are taken through ParamId
  // instead of being counted by hand.
  EXPECT_EQ(r.Symbols.NameText(fn + 1), u"result");
  // Misc is 1 for a parameter passed by reference and 0 for one passed by value. The word var
  // covers the whole name list, so a and b both have 1.
  EXPECT_EQ(r.Symbols.Misc(TZELSymbolTable::ParamId(fn, 1)), 1);
  EXPECT_EQ(r.Symbols.Misc(TZELSymbolTable::ParamId(fn, 2)), 1);
  // By value (a copy) also when never assigned.
  EXPECT_EQ(r.Symbols.Misc(TZELSymbolTable::ParamId(fn, 3)), 0);
  EXPECT_EQ(r.Parser.ConstIds.size(), 1u);
  TDefaultParameterList* defaults = r.Scripter.DefaultParams();
  ASSERT_EQ(defaults->Count(), 1);
  // Only d has a default, and the record ties it to the id of parameter 4. The sign is already
  // applied to the stored value, which is why it reads -1.
  EXPECT_EQ(defaults->Items(0)->ParamId, TZELSymbolTable::ParamId(fn, 4));
  EXPECT_EQ(VarToStr(defaults->Items(0)->Value), u"-1");

  // An enumeration's elements are static members typed with it; the type
  // section alias and "static" (read as "class") land where they should.
  TCompilerFixture e;
  ASSERT_TRUE(
      e.Compile(u"type TColor = (Red, Green = 5, Blue); TAlias = Integer;\r\n"
                u"type TFoo = class static function G: Integer; begin end; end;"))
      << StringToUtf8(e.Parser.LastErrorMessage);
  TZELClassRec* color = e.Context.ClassList.FindByName(u"TColor");
  ASSERT_NE(color, nullptr);
  // An enumeration is held in the class list like a class or a unit, told apart by its Kind of 3.
  EXPECT_EQ(color->Kind, 3);
  ASSERT_EQ(color->Members.size(), 3u);
  // Members are indexed from 0 in the order of declaration, so this is Blue. The size assertion
  // before it keeps the index in range.
  EXPECT_EQ(e.Symbols.TypeOf(color->Members[2].Id), color->Id);
  ASSERT_EQ(e.Context.TypeAliasList.size(), 1u);
  EXPECT_EQ(e.Context.TypeAliasList[0].second, typeINTEGER);
  // Fetched here while the fixture is at hand and checked at the end of the test: the same flag
  // bit 8 that marks the unit's routine in RunFormModules must mark a function declared static.
  TZELMemberRec* g = e.Context.ClassList.FindByName(u"TFoo")->FindMember(u"G");
  // Every name of a list typed with a class gets an object of its own.
  TCompilerFixture objects;
  // There is no prelude here, as the snippet declares its own names. The two checks look for one
  // CREATE OBJECT for a1 and another for b1, since sharing one object would make both names refer
  // to the same instance.
  String listing = BodyListing(objects, u"var a1, b1: TFoo;");
  EXPECT_NE(StringToUtf8(listing).find("CREATE OBJECT TFoo, 0, a1"), std::string::npos)
      << StringToUtf8(listing);
  EXPECT_NE(StringToUtf8(listing).find("CREATE OBJECT TFoo, 0, b1"), std::string::npos);
  // Host aliases and dynamic-array types reach the host through the context.
  TCompilerFixture h;
  std::vector<String> arrays;
  // The hook answers with the name of the real type, or with an empty string for a name it doesn't
  // know. SameText ignores case, as Pascal names do.
  h.Context.FindTypeAlias = [](const String& N) {
    return SameText(N, u"TColorRef") ? String(u"Cardinal") : String();
  };
  h.Context.OnDynamicArrayType = [&](const String& T, const String& E) { arrays.push_back(T + u":" + E); };
  ASSERT_TRUE(h.Compile(u"type TA = array of TColorRef;"));
  // The alias is resolved before the host is told: the element TColorRef arrives as CARDINAL, in
  // upper case, while the name of the array type keeps its spelling.
  EXPECT_EQ(arrays, (std::vector<String>{u"TA:CARDINAL"}));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Flags & 8, 8);
}

TEST(PascalParser, StaticArrayWithoutFilling) {
  TCompilerFixture f;
  // Has to be set before compiling, because it decides which code is emitted. In the table above,
  // where it is left alone, array[1..3] gets a loop that stores the start value into each element.
  f.Parser.InitArrays = false;
  String listing = BodyListing(f, u"var A: array[1..3, 0..1] of String;");
  // Two dimensions: the storage is sized by both, and no loop fills it.
  EXPECT_NE(StringToUtf8(listing).find("CREATE ARRAY temp, 2"), std::string::npos) << StringToUtf8(listing);
  // The fill loop's test would be the only conditional jump in this code, so the absence of
  // GO_FALSE shows that there is no loop.
  EXPECT_EQ(StringToUtf8(listing).find("GO_FALSE"), std::string::npos);
  TZELClassRec* rec = nullptr;
  // The array type has no name in the source and gets a generated one such as __65 in the table
  // above. Its digits can change with the symbols declared before it, so the search goes by the __
  // prefix alone; rfind with position 0 matches at the start only.
  for (Integer i = 0; i < f.Context.ClassList.Count(); ++i)
    if (StringToUtf8(f.Context.ClassList.Items(i)->Name).rfind("__", 0) == 0)
      rec = f.Context.ClassList.Items(i);
  ASSERT_NE(rec, nullptr);
  TZELMemberRec* items = rec->FindMember(u"Items");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Flags & 1, 1);
  // One index parameter for each dimension: 1..3 and 0..1 make two.
  EXPECT_EQ(items->ParamCount, 2);
  EXPECT_GE(rec->Initializer, 0);
  // The variable's initialization code starts at its CHECK_CLASS, although the
  // record type became a member of the same scope while it was being declared.
  TZELMemberRec* a = f.Context.ClassList.FindById(TZELSymbolTable::NonameNamespaceId)->FindMember(u"A");
  ASSERT_NE(a, nullptr);
  ASSERT_GT(a->InitN, 0);
  // InitN is the index just before the initialization code, in the same way as the entry of an
  // initialization section. The search therefore starts one further on and passes over SEPARATORs,
  // which carry no action.
  Integer next = a->InitN + 1;
  while (f.Code.Item(next).Op == OP_SEPARATOR) ++next;
  EXPECT_EQ(f.Code.Item(next).Op, OP_CHECK_CLASS);
}

// Each source must stop with exactly this message at this line, and compiling must leave the error
// state set. In a = b and c = d the and binds tighter than =, so it reads as a = (b and c) and the
// second = stands where then is due. A range in a set literal is written out element by element
// while compiling, so its bounds must be constants and a span of two thousand million is refused.
TEST(PascalParser, MalformedSources) {
  // 300 open parentheses go past the parser's nesting limit, which must end in an error message
  // before the recursion uses up the stack. The string is a named variable because the table below
  // keeps a pointer into it.
  const String deep = u"x := " + String(300, u'(') + u"1";
  const struct {
    const char16_t* Source;
    const char* Message;
    // Counted from 0, so an error in the first line of a source gives 0 and one after a single
    // line break gives 1.
    Integer Line;
  } cases[] = {
      {u"x := ;", "Identifier expected", 0},
      {u"x := 1 +", "Identifier expected", 0},
      {u"if a then x := 1;\r\nelse x := 2", "Identifier expected", 1},
      {u"for i := 1 to 3 do ;", "Identifier expected", 0},
      {u"for i := 1 upto 3 do x := 1", "\"to\" expected, but \"upto\" found", 0},
      {u"x := 1\r\ny := 2", "\";\" expected, but \"y\" found", 1},
      {u"if a = b and c = d then x := 1", "\"then\" expected, but \"=\" found", 0},
      {u"begin\r\n  break;\r\nend", "Statement is not allowed here", 1},
      {u"while x do break Outer", "Label not found", 0},
      {u"inherited;", "Statement is not allowed here", 0},
      {u"var c: Char;", "type Char not found", 0},
      {u"var a: Integer;\r\nvar a: Integer;", "Redeclared identifier a", 1},
      {u"procedure P(a);\r\nvar a: Integer; begin end;", "Redeclared identifier a", 1},
      {u"const K = 1;\r\nK := 2;", "Cannot assign constant K", 1},
      {u"type TFoo = class;", "Unsatisfied forward declaration TFoo", 0},
      {u"type TFoo = class\r\n procedure M;\r\nend;", "Unsatisfied forward declaration M", 2},
      {u"procedure TNo.M; begin end;", "Undeclared identifier TNo", 0},
      {u"type T = class\r\n class procedure P;\r\nend;", "\"begin\" expected, but \"end\" found", 2},
      {u"type T = class function G(i, j: Integer): Integer; begin end;\r\n"
       u"property P[i: Integer]: Integer read G; end;",
       "Not enough parameters", 1},
      {u"type T = class function G: Integer; begin end;\r\n property P[i: Integer]: Integer read G; end;",
       "Too many parameters", 1},
      {u"type T = class property P: Integer; end;", "\"read\" expected, but \";\" found", 0},
      {u"type T = class property P: Integer read A read B; end;", "\";\" expected, but \"read\" found", 0},
      {u"var m[2, 2] of Integer;\r\nx := m[1];", "Rank mismatch", 1},
      {u"label L;\r\nL: x := 1;\r\nL: x := 2;", "Label already defined", 2},
      {u"x := [1..b];", "Constant expected", 0},
      {u"x := [1..2000000000];", "Range too large", 0},
      {deep.c_str(), "Nesting too deep", 0},
      {u"x := /ab", "\"/\" expected, but \"EOF\" found", 0},
      {u"x := 'abc", "Invalid string", 0},
      {u"x := 1;\r\n{$IFDEF Q} y", "Missing ENDIF directive", 1},
      {u"{$IFNDEF Q}\r\nx := 1;", "Missing ENDIF directive", 1},
      {u"%", "Illegal character", 0},
      {u"unit U; x := 1; end.", "\";\" expected, but \"x\" found", 0},
      {u"unit U; interface\r\nbegin", "\";\" expected, but \"begin\" found", 1},
  };
  for (const auto& c : cases) {
    // A failed compile leaves its error state behind, so each source needs a fixture that hasn't
    // failed yet.
    TCompilerFixture f;
    EXPECT_FALSE(f.Compile(c.Source)) << StringToUtf8(c.Source);
    EXPECT_EQ(StringToUtf8(f.Parser.LastErrorMessage), c.Message) << StringToUtf8(c.Source);
    EXPECT_EQ(f.Parser.LastErrorLine, c.Line) << StringToUtf8(c.Source);
    // The error must reach the scripter as well as the parser's own message and line.
    EXPECT_TRUE(f.Scripter.IsError());
    // Even a failed compile closes the code with HALT, so the code has an end whatever was emitted
    // before the error.
    EXPECT_EQ(f.Code.Item(f.Code.Card).Op, OP_HALT);
  }
}

TEST(PascalParser, ProgramsUnitsAndMethods) {
  auto contains = [](const String& Listing, const char* Text) {
    return StringToUtf8(Listing).find(Text) != std::string::npos;
  };
  // A program's variables are members of its static scope: released after the
  // module's FINALLY.
  TCompilerFixture p;
  // The file list in parentheses after the program name is accepted and leaves nothing to declare.
  ASSERT_TRUE(p.Compile(u"program P(Input);\r\nvar x: Integer;\r\nbegin x := 1; end."))
      << StringToUtf8(p.Parser.LastErrorMessage);
  String listing = p.Listing();
  EXPECT_TRUE(contains(listing, "USE NAMESPACE P\n")) << StringToUtf8(listing);
  EXPECT_TRUE(contains(listing, "FINALLY\n"));
  EXPECT_GT(StringToUtf8(listing).find("DESTROY INTF x, 0, 1"), StringToUtf8(listing).find("FINALLY"));

  // Interface headings are completed in the implementation; initialization and
  // finalization sections are entry points of their own.
  TCompilerFixture u;
  ASSERT_TRUE(
      u.Compile(u"unit U; interface procedure P; implementation\r\nprocedure P; begin end;\r\n"
                u"initialization x := 1; finalization x := 2; end."))
      << StringToUtf8(u.Parser.LastErrorMessage);
  EXPECT_EQ(u.Code.InitEntries.Count(), 1);
  EXPECT_EQ(u.Code.FinalEntries.Count(), 1);
  // The same interface heading as above, now without a body in the implementation part. The error
  // comes at the end of the unit, since the body could follow anywhere before it.
  TCompilerFixture missing;
  EXPECT_FALSE(missing.Compile(u"unit U; interface procedure P; implementation end."));
  EXPECT_EQ(StringToUtf8(missing.Parser.LastErrorMessage), "Unsatisfied forward declaration P");

  // Methods see their object through Self; inherited calls the ancestor's member.
  TCompilerFixture m;
  // TA isn't declared anywhere in this source, yet the class compiles: the ancestor is kept by
  // name in AncestorName. The body uses both forms of inherited, the bare one and the one that
  // names the method and its argument.
  ASSERT_TRUE(m.Compile(
      u"type TB = class(TA)\r\n procedure M(a: Integer); begin inherited; inherited M(a); end;\r\nend;"))
      << StringToUtf8(m.Parser.LastErrorMessage);
  listing = m.Listing();
  EXPECT_TRUE(contains(listing, "BEGIN WITH Self\n")) << StringToUtf8(listing);
  // An ordinary member reference has 0 as its second operand, as in CREATE REF o, 0, m. The 1 is
  // what directs the lookup to the ancestor; with 0 the method would call itself.
  EXPECT_TRUE(contains(listing, "CREATE REF Self, 1, M\n"));
  // The line break in the pattern keeps it from matching a push that also carries an argument
  // number and a callee, such as PUSH x, 1, f.
  EXPECT_TRUE(contains(listing, "PUSH a\n"));
  EXPECT_TRUE(contains(listing, "CALL M, 1"));
  TZELClassRec* tb = m.Context.ClassList.FindByName(u"TB");
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(StringToUtf8(tb->AncestorName), "TA");
  EXPECT_EQ(m.Context.IDRecs.Count(), 1);
}

// The last statement before "end", "except" or "finally" needs no ";".
TEST(PascalParser, LastStatementWithoutSemicolon) {
  for (const char16_t* source :
       {u"begin x := 1 end.", u"begin try x := 1 except end; end.", u"begin try x := 1 except x := 2 end end.",
        u"begin try x := 1; x := 2 finally x := 3 end end.", u"begin if x = 1 then begin x := 2 end end."}) {
    TCompilerFixture f;
    EXPECT_TRUE(f.Compile(source)) << StringToUtf8(source) << ": " << StringToUtf8(f.Parser.LastErrorMessage);
  }
  // The exception covers closing words only: between two statements the semicolon is still
  // required.
  TCompilerFixture missing;
  EXPECT_FALSE(missing.Compile(u"begin x := 1 x := 2 end."));
}

TEST(PascalParser, ParserListAndReducedAssignment) {
  TZELParserList list;
  list.Add(new TZELPascalParser());
  // The parser's language is spelled zelPascal, so finding it by ZELPASCAL shows that case is
  // ignored. An unknown language gives a null pointer, which callers have to check for.
  EXPECT_EQ(list.IndexOfLanguage(u"ZELPASCAL"), 0);
  EXPECT_EQ(list.FindByLanguage(u"zelBasic"), nullptr);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);

  // reduced o := f(1): the call's result is kept, the call's arguments are
  // pushed again with nil as an extra one to the old object's property, the old
  // object is released, and the target takes the result.
  TCompilerFixture f;
  // f(1) runs first and its result waits in $$3 while the old object still exists; only then is o
  // destroyed and assigned. Pushing the argument again plus nil makes two values, hence the 2 in
  // PUT PROPERTY o, 2. Destroying o any earlier would leave that property write without its
  // object.
  EXPECT_EQ(StringToUtf8(BodyListing(f, u"reduced o := f(1)", Prelude)), R"(24 NOP
25 := $$2, 1, $$2
26 PUSH $$2, 1, f
27 CALL f, 1, $$1
28 := $$3, $$1, $$3
29 := $$2, 1, $$2
30 PUSH $$2, 1, f
31 PUSH nil
32 PUT PROPERTY o, 2
33 DESTROY OBJECT o
34 := o, $$3, o
)");
}

TEST(PascalParser, LineSeparatorsAndTemplateLabels) {
  // One SEPARATOR per line break outside comments and literals, carrying the
  // number of the line that follows; a brace comment's own breaks leave none.
  TCompilerFixture f;
  ASSERT_TRUE(f.Compile(u"x := 1;\r\n\r\n// c\r\n{ a\r\nb }\r\ny := 2;"));
  std::vector<Integer> lines;
  for (Integer i = 1; i <= f.Code.Card; ++i)
    if (f.Code.Item(i).Op == OP_SEPARATOR) lines.push_back(f.Code.Item(i).Arg2);
  EXPECT_EQ(lines, (std::vector<Integer>{0, 1, 2, 3, 5}));

  // A label set right after template text points at the text's first
  // instruction, so the text printed while the next token was read stays
  // behind the jump.
  TCompilerFixture t;
  // With the peephole pass off, the jump and its target stay as the parser emitted them, so the
  // two indices can be compared directly.
  t.Parser.RunPeephole = false;
  // After print 1 the parser has to read the next token to see whether an else follows, and
  // reading on passes over the template text and emits its PRINT HTML. The label for the end of
  // the if is set only after that.
  ASSERT_TRUE(t.Compile(u"<?zel if a then print 1 ?>text<?zel ; ?>"))
      << StringToUtf8(t.Parser.LastErrorMessage);
  Integer go = 0, html = 0;
  for (Integer i = 1; i <= t.Code.Card; ++i) {
    if (t.Code.Item(i).Op == OP_GO_FALSE) go = i;
    if (t.Code.Item(i).Op == OP_PRINT_HTML) html = i;
  }
  ASSERT_GT(go, 0);
  ASSERT_GT(html, go);
  // Arg1 of the jump is its target. It must equal the index of the text's instruction: a later
  // target would skip the text whenever a is false.
  EXPECT_EQ(t.Code.Item(go).Arg1, html);
}

TEST(PascalParser, UsesWithFileNames) {
  TCompilerFixture f;
  // Only lib.pas can be found. The empty string returned for the other file means not found, and
  // that name is then used as it was written.
  f.Context.FindFile = [](const String& Name) {
    return Name == u"lib.pas" ? String(u"/scripts/lib.pas") : String();
  };
  std::vector<String> told;
  // The hook is told of each used module and may supply its text through the Source reference; the
  // text it sets is what the module list holds afterwards.
  f.Context.OnUsedModule = [&](const String& Name, const String& Full, String& Source) {
    told.push_back(Name + u"|" + Full);
    Source = u"unit Lib; end.";
  };
  String listing = BodyListing(f, u"uses Lib in 'lib.pas', Other in 'other.pas';");
  EXPECT_NE(StringToUtf8(listing).find("USE NAMESPACE Lib\n"), std::string::npos) << StringToUtf8(listing);
  EXPECT_NE(StringToUtf8(listing).find("ON USES"), std::string::npos);
  // The first part is the file name without its extension and the second the path that FindFile
  // gave, or the plain file name when it gave none. The order is that of the uses clause.
  EXPECT_EQ(told, (std::vector<String>{u"lib|/scripts/lib.pas", u"other|other.pas"}));
  ASSERT_EQ(f.Context.UsedModules.size(), 2u);
  // The list keeps the name as written in the in part, not the resolved path, and the language is
  // filled in with the parser's own.
  EXPECT_EQ(f.Context.UsedModules[0].Name, u"lib.pas");
  EXPECT_EQ(f.Context.UsedModules[0].Source, u"unit Lib; end.");
  EXPECT_EQ(f.Context.UsedModules[0].Language, u"zelPascal");
}
