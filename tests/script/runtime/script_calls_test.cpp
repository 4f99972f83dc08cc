// Script-to-script calls, casts, and strings and arrays indexed by scripts, run
// end to end through the scripter.
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Output may be "error: <message> @<line>".
using TCallCase = TScriptProgram;

// Error lines count from 1 and each \r\n starts a new one, so moving a statement to another line
// changes the expected @ number. Bounds of a script array are inclusive: a[3] holds indexes 0 to
// 3. Two-dimensional arrays print grouped by the last index: after m[1, 2] := 'z' and m[0, 0] := 1
// the text is [[1,],[,],[,z]], three groups of two, with 'z' second in the third group. Unset
// elements print as nothing there, but as 0 in a static array of Integer.
const TCallCase Cases[] = {
    {"value_var_const_and_default_parameters",
     u"program P;\r\n"
     u"procedure D(a: Integer; b: Integer = 7); begin print a + b; end;\r\n"
     u"procedure W(var r: Integer); begin r := r + 5; end;\r\n"
     u"procedure C(const c: Integer); begin print c; end;\r\n"
     u"procedure O(out r: Integer; out: Integer); begin r := out * 2; end;\r\n"
     u"var x, y: Integer;\r\n"
     u"begin D(1); D(1, 2); x := 1; W(x); W(x); print x; C(3); O(y, 21); print y; end.",
     u"8\n3\n11\n3\n42\n"},
    {"procedural_variable_reassigned_at_a_bound_call_site",
     u"program P;\r\n"
     u"function F1(x: Integer): Integer; begin Result := x + 1; end;\r\n"
     u"function F2(x: Integer): Integer; begin Result := x + 2; end;\r\n"
     u"var f; i: Integer;\r\n"
     u"begin for i := 1 to 3 do begin if i = 2 then f := @F2 else f := @F1; print f(10); end; end.",
     u"11\n12\n11\n"},
    {"value_parameters_are_copies",
     // An element store on the parameter, and an assignment to the caller's
     // variable while the routine runs, leave the other side alone; passing the
     // parameter on to a var parameter changes only the copy.
     u"program P; var s, g: String;\r\n"
     u"procedure V(p: String); begin p[1] := 'X'; print p; end;\r\n"
     u"procedure G1(p: String); begin g := 'changed'; print p; end;\r\n"
     u"procedure W2(var t: String); begin t := t + '?'; end;\r\n"
     u"procedure Pass(p: String); begin W2(p); print p; end;\r\n"
     u"begin s := 'abc'; V(s); print s; g := 'orig'; G1(g); print g; Pass(s); print s; end.",
     u"Xbc\nabc\norig\nchanged\nabc?\nabc\n"},
    {"nested_routines_and_recursion",
     u"program P;\r\n"
     u"function Outer(n: Integer): Integer;\r\n"
     u"  function Inner(k: Integer): Integer; begin Result := k * 2; end;\r\n"
     u"begin Result := Inner(n) + 1; end;\r\n"
     u"function Fib(n: Integer): Integer;\r\n"
     u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"begin print Outer(4); print Fib(15); end.",
     u"9\n610\n"},
    {"overloads_by_argument_count",
     u"program P;\r\n"
     u"function Sq(x: Integer): Integer; overload; begin Result := x * x; end;\r\n"
     u"function Sq(x, y: Integer): Integer; overload; begin Result := x * y; end;\r\n"
     u"begin print Sq(3); print Sq(3, 4); end.",
     u"9\n12\n"},
    {"virtual_dispatch_and_a_cast_that_is_a_view",
     // A cast to the base class changes neither the call nor the object: the
     // override still answers, also after the cast.
     u"program P;\r\n"
     u"type TA = class function Speak: String; virtual; function Both: String; end;\r\n"
     u"  TB = class(TA) function Speak: String; override; end;\r\n"
     u"function TA.Speak: String; begin Result := 'A'; end;\r\n"
     u"function TA.Both: String; begin Result := Speak + '!'; end;\r\n"
     u"function TB.Speak: String; begin Result := 'B'; end;\r\n"
     u"var o, a: TA;\r\n"
     u"begin o := TB.Create; a := TA.Create;\r\n"
     u"  print TA(o).Speak; print o.Speak; print o.Both; print a.Both; end.",
     u"B\nB\nB!\nA!\n"},
    {"operator_routines_chosen_by_the_linker",
     // The routine whose parameter types match is taken; plain values keep the
     // plain operators.
     u"program P;\r\n"
     u"type TV = class\r\n"
     u"  X: Integer;\r\n"
     u"  operator +(a, b: TV): TV; begin Result := TV.Create; Result.X := a.X + b.X; end;\r\n"
     u"  operator *(a: TV; k: Integer): TV; begin Result := TV.Create; Result.X := a.X * k; end;\r\n"
     u"  operator -(a: TV): TV; begin Result := TV.Create; Result.X := -a.X; end;\r\n"
     u"end;\r\n"
     u"var a, b, c: TV;\r\n"
     u"begin a := TV.Create; a.X := 1; b := TV.Create; b.X := 2;\r\n"
     u"  c := a + b; print c.X; c := c * 5; print c.X; c := -c; print c.X; print 2 + 3; end.",
     u"3\n15\n-15\n5\n"},
    {"new_constructs_as_create_and_a_string_called_with_an_index",
     u"program P;\r\n"
     u"type TA = class F: Integer; constructor Create(x: Integer); end;\r\n"
     u"  TB = class G: Integer = 3; end;\r\n"
     u"constructor TA.Create(x: Integer); begin F := x; end;\r\n"
     u"var o: TA; b: TB; s: String;\r\n"
     u"begin o := TA.New(4); print o.F; b := TB.New; print b.G; s := 'hey'; print s(2); end.",
     u"4\n3\ne\n"},
    {"casts_to_engine_types",
     u"program P; var s: String;\r\n"
     u"begin print Integer('12') + 1; s := String(5); print s + '0'; print Boolean(1); end.",
     u"13\n50\nTrue\n"},
    {"without_declarations_counts_are_free",
     u"program P;\r\n{$DEFINE DECLARE_OFF}\r\n"
     u"procedure T(a, b); begin print a; print b; end;\r\n"
     u"begin T(1); T(1, 2, 3); end.",
     u"1\n\n1\n2\n"},
    {"string_characters_read_and_written",
     u"program P; var s: String;\r\n"
     u"begin s := 'abc'; print s[2]; s[2] := 'X'; print s; print s[3]; end.",
     u"b\naXc\nc\n"},
    {"script_arrays_create_index_print",
     u"program P;\r\n"
     u"procedure Work; var i: Integer;\r\n"
     u"begin var a[3]; for i := 0 to 3 do a[i] := i * i; print a; print a[2];\r\n"
     u"  var m[1, 2]; m[1, 2] := 'z'; m[0, 0] := 1; print m; print m[1, 2]; end;\r\n"
     u"begin Work; end.",
     u"[0,1,4,9]\n4\n[[1,],[,],[,z]]\nz\n"},
    {"static_arrays_one_and_two_dimensions",
     u"program P;\r\n"
     u"var a: array[0..3] of Integer; m: array[1..2, 0..2] of Integer; i: Integer;\r\n"
     u"begin for i := 0 to 3 do a[i] := i * i; print a[3]; print a;\r\n"
     u"  m[2, 2] := 5; m[1, 0] := 7; print m[2, 2] + m[1, 0]; print m; end.",
     u"9\n[0,1,4,9]\n12\n[[7,0],[0,0],[0,5]]\n"},
    // Errors.
    {"var_parameter_given_a_constant",
     u"program P;\r\nprocedure W(var r: Integer); begin r := 1; end;\r\nbegin W(5); end.",
     u"error: Incorrect usage of reference parameter r of method W @3"},
    {"string_read_beyond_its_end", u"program P; var s: String;\r\nbegin s := 'abc';\r\nprint s[4]; end.",
     u"error: Range check error @3"},
    {"string_read_at_zero", u"program P; var s: String;\r\nbegin s := 'abc';\r\nprint s[0]; end.",
     u"error: Range check error @3"},
    {"string_write_beyond_its_end", u"program P; var s: String;\r\nbegin s := 'abc';\r\ns[9] := 'x'; end.",
     u"error: Range check error @3"},
    {"array_write_beyond_its_bound",
     u"program P;\r\nprocedure Work; begin var a[3];\r\na[4] := 1; end;\r\nbegin Work; end.",
     u"error: Range check error @3"},
    {"array_read_with_too_few_indexes",
     u"program P;\r\nprocedure Work; begin var m[1, 1];\r\nprint m[1]; end;\r\nbegin Work; end.",
     u"error: Not enough parameters @3"},
    // A member reference made before a recursive call and used after it aims
    // at this activation's object, not the inner call's.
    {"member_references_across_a_recursive_call",
     u"program P; type TV = class X: Integer; end;\r\n"
     u"function F(n: Integer): TV; begin Result := TV.Create; Result.X := n;\r\n"
     u"  if n > 0 then Result.X := Result.X + F(n - 1).X * 10; end;\r\n"
     u"type TW = class X: Integer; function op_Division(A, B: TW): TW; end;\r\n"
     u"var w: TW; calls: Integer;\r\n"
     u"function Mk(n: Integer): TW; begin if n < 1 then begin Result := TW.Create; Result.X := 1; end\r\n"
     u"  else Result := Mk(n - 1) / w; end;\r\n"
     u"function TW.op_Division(A, B: TW): TW; begin Result := TW.Create; Result.X := A.X * 10 + B.X;\r\n"
     u"  if calls < 2 then begin calls := calls + 1; Result.X := Result.X + Mk(1).X * 1000; end; end;\r\n"
     u"begin print F(3).X; w := TW.Create; w.X := 3; calls := 0; print Mk(1).X; end.",
     u"123\n13013013\n"},
    {"overload_missing", 
     u"program P;\r\n"
     u"function Sq(x: Integer): Integer; overload; begin Result := x * x; end;\r\n"
     u"function Sq(x, y: Integer): Integer; overload; begin Result := x * y; end;\r\n"
     u"begin print Sq(1, 2, 3); end.",
     u"error: Overloaded method not found @4"},
};

// Several cases catch state kept too long. The procedural variable holds F1, F2 and F1 on passes 1
// to 3 of one call site, so 11, 12, 11 appears only if the target is looked up on each pass. In
// the recursive case F(0) to F(3) give 0, 1, 1 * 10 + 2 = 12 and 12 * 10 + 3 = 123; storing
// through the inner call's Result would break that chain.
class ScriptCalls : public ::testing::TestWithParam<TCallCase> {};

// The division operator re-enters itself through Mk. With w.X = 3, each Mk(1) starts from 1 * 10 +
// 3 = 13, and calls stops the nesting after two extra rounds. The innermost gives 13, the next 13
// + 13 * 1000 = 13013, and the outermost 13 + 13013 * 1000 = 13013013. The global calls must be
// set to 0 before the print, and it is raised before the nested Mk(1), otherwise the recursion
// would not end.
TEST_P(ScriptCalls, GiveWhatThePascalMeans) {
  // A new fixture for each case keeps globals and error state of one program from reaching the
  // next.
  TScripterFixture f;
  // Successful and failing programs share this one comparison, because Run hands back either the
  // printed text or the error line. The match is exact: each print adds a newline, while an
  // expected error has none at its end. An omitted argument under DECLARE_OFF therefore shows up
  // as an empty line in 1, blank, 1, 2.
  EXPECT_EQ(f.Run(GetParam().Source), String(GetParam().Output));
}

INSTANTIATE_TEST_SUITE_P(Scripter, ScriptCalls, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

// Declared bounds are checked at both ends and in each dimension's own range. For a, declared
// 0..3, index 4 is one too high and -1 one too low; for m, the first index runs from 1 to 2, so 3
// fails although the second index, 0, is valid.
TEST(ScriptArraysInPrograms, AStaticArrayIndexedOutsideItsBoundsRaises) {
  // Reads and a store are both listed, since a check on one does not prove a check on the other.
  for (const char16_t* access : {u"print a[4];", u"print a[-1];", u"a[4] := 1;", u"print m[3, 0];"}) {
    // The fixture is created inside the loop, so an error left by one access cannot make the next
    // one pass.
    TScripterFixture f;
    // The returned text is ignored here; the outcome is read from the scripter's own error state
    // below.
    f.Run(String(u"program P; var a: array[0..3] of Integer; m: array[1..2, 0..2] of Integer;\r\nbegin ") +
          access + u" end.");
    // EXPECT rather than ASSERT lets the remaining accesses run after a failure, and the streamed
    // text tells which one failed.
    EXPECT_TRUE(f.S.IsError()) << StringToUtf8(access);
    // LastErrorText is the bare message, without the "error: " prefix and the @ line number that
    // the table above expects from Run.
    EXPECT_EQ(f.S.LastErrorText(), u"Range check error") << StringToUtf8(access);
  }
}

}  // namespace
