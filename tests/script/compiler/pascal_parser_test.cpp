// The zelPascal parser: each statement and declaration form once with the
// instructions it compiles to, the two modules of the run-form sequence, and
// malformed sources with their messages and lines.
#include "tests/script/compiler/CompilerFixture.h"

namespace {

// Names used by the snippets, declared at module level so that they read as
// members of the global namespace (no run-time lookup).
const char16_t* const Prelude = u"var a, b, c, d, e, f, i, n, o, p, s, x, y;";

struct TListingCase {
  const char16_t* Source;
  const char16_t* Listing;
};

}  // namespace

// Instructions are "index OPCODE operands"; SEPARATORs are left out, jump targets
// are "^index", unknown names read as members looked up at run time (EVAL WITH).
TEST(PascalParser, StatementAndDeclarationForms) {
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
      {uR"(type TAlias = Integer;)",
       uR"()"},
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
       uR"(24 SET_TYPE Sender, 69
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
  for (const TListingCase& c : cases) {
    TCompilerFixture f;
    f.AddNamespace(u"StdCtrls");
    EXPECT_EQ(StringToUtf8(BodyListing(f, c.Source, Prelude)), StringToUtf8(c.Listing)) << StringToUtf8(c.Source);
  }
}
