// Array elements and members passed to var parameters: what the routine does
// to its parameter reaches the element or member, also when the routine resizes
// the array while it holds the parameter.
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Output may be "error: <message> @<line>".
using TVarArgCase = TScriptProgram;

// Runs small Pascal programs through a fresh scripter and compares what they print with a stored
// text, so a lost or misplaced write to a var parameter shows up as a wrong number. A table row
// supplies name, source and expected output; the test suite at the end turns the rows into
// separate tests, and the fixture's Run compiles, executes and collects the prints. The programs
// print the element or member after the call, not the parameter inside the routine, because only
// that proves the write arrived. Rows share no state, so they may stand in any order.
const TVarArgCase Cases[] = {
    {"inherited_calls_as_statements_and_in_expressions",
     u"program P;\r\n"
     u"type TA = class procedure Bump(var x: Integer); virtual; function Add(var x: Integer): Integer; virtual; end;\r\n"
     u"  TB = class(TA) procedure Bump(var x: Integer); override; function Add(var x: Integer): Integer; override; end;\r\n"
     u"procedure TA.Bump(var x: Integer); begin x := x + 1; end;\r\n"
     u"function TA.Add(var x: Integer): Integer; begin x := x + 10; Result := x; end;\r\n"
     u"var a: array of Integer;\r\n"
     u"procedure TB.Bump(var x: Integer); begin inherited Bump(a[0]); inherited Bump(x); end;\r\n"
     u"function TB.Add(var x: Integer): Integer; begin Result := inherited Add(a[1]) + 1; end;\r\n"
     u"var b: TB; begin SetLength(a, 3); b := TB.Create; b.Bump(a[2]); print b.Add(a[2]); print a[0]; print a[1]; "
     u"print a[2]; b.Free; end.",
     u"11\n1\n10\n1\n"},
    {"script_routine_on_elements_of_dynamic_and_static_arrays",
     u"program P; var a: array of Integer; s: array[1..3] of Integer;\r\n"
     u"procedure Add(var x: Integer; k: Integer); begin x := x + k; end;\r\n"
     u"begin SetLength(a, 3); a[0] := 0; a[1] := 1; Add(a[1], 10); Add(a[1], 5); s[2] := 4; Add(s[2], 1);\r\n"
     u"  print a[0]; print a[1]; print s[2]; end.",
     u"0\n16\n5\n"},
    {"host_routines_with_var_parameters",
     u"program P; var a: array of Integer; t: array of String;\r\n"
     u"begin SetLength(a, 3); a[2] := 5; Inc(a[2]); Inc(a[2], 10); Dec(a[0], 3);\r\n"
     u"  SetLength(t, 1); t[0] := 'abcdef'; Delete(t[0], 2, 3); Insert('XY', t[0], 1);\r\n"
     u"  print a[2]; print a[0]; print t[0]; end.",
     u"16\n-3\nXYaef\n"},
    {"set_length_and_writes_on_elements_of_an_array_of_arrays",
     u"program P; var m: array of array of Integer; i: Integer;\r\n"
     u"procedure Put(var x: Integer); begin x := 42; end;\r\n"
     u"begin SetLength(m, 3); for i := 0 to 2 do SetLength(m[i], i + 1);\r\n"
     u"  m[2][1] := 7; Inc(m[2][1]); Put(m[1][0]);\r\n"
     u"  print Length(m[0]); print Length(m[2]); print m[2][1]; print m[1][0]; end.",
     u"1\n3\n8\n42\n"},
    {"records_and_static_arrays_by_value_are_the_routines_own_copies",
     u"program P;\r\n"
     u"type TR = record X: Integer; end;\r\n"
     u"procedure P1(r: TR); begin r.X := 99; end;\r\n"
     u"procedure P2(a: array[1..2] of Integer); begin a[1] := 99; end;\r\n"
     u"procedure P3(g: TGUID); begin g.D1 := 99; end;\r\n"
     u"procedure P4(var r: TR); begin r.X := 7; end;\r\n"
     u"var r: TR; a: array[1..2] of Integer; g: TGUID;\r\n"
     u"begin r.X := 1; a[1] := 2; g.D1 := 3; P1(r); P2(a); P3(g); print r.X; print a[1]; print g.D1;\r\n"
     u"  P4(r); print r.X; end.",
     u"1\n2\n3\n7\n"},
    {"record_and_object_fields",
     u"program P;\r\n"
     u"type TR = record X: Integer; S: String; end;\r\n"
     u"  TObj = class F: Integer; end;\r\n"
     u"procedure Twice(var v: Integer); begin v := v * 2; end;\r\n"
     u"procedure Tag(var v: String); begin v := v + '!'; end;\r\n"
     u"var r: TR; o: TObj;\r\n"
     u"begin r.X := 3; r.S := 'hi'; Twice(r.X); Tag(r.S); Inc(r.X);\r\n"
     u"  o := TObj.Create; o.F := 5; Twice(o.F); Inc(o.F, 2);\r\n"
     u"  print r.X; print r.S; print o.F; end.",
     u"7\nhi!\n12\n"},
    {"members_of_elements_and_of_members",
     u"program P;\r\n"
     u"type TR = record X: Integer; end;\r\n"
     u"  TObj = class F: Integer; R: TR; end;\r\n"
     u"procedure Twice(var v: Integer); begin v := v * 2; end;\r\n"
     u"var a: array of TR; o: TObj; b: array of TObj; r: TR;\r\n"
     u"begin SetLength(a, 2); r.X := 4; a[1] := r; Twice(a[1].X); print a[1].X; print r.X;\r\n"
     u"  o := TObj.Create; o.R.X := 5; Twice(o.R.X); print o.R.X;\r\n"
     u"  SetLength(b, 1); b[0] := TObj.Create; b[0].F := 3; Twice(b[0].F); print b[0].F; end.",
     u"8\n4\n10\n6\n"},
    {"the_element_is_the_one_named_at_the_call",
     // The index is taken when the call starts; a function result sees the write.
     u"program P; var a: array of Integer; i: Integer;\r\n"
     u"procedure Move(var x: Integer); begin i := 2; x := 9; end;\r\n"
     u"function Bump(var x: Integer): Integer; begin x := x + 1; Result := 100; end;\r\n"
     u"begin SetLength(a, 3); a[0] := 0; a[2] := 0; i := 1; Move(a[i]); print a[1]; print a[2];\r\n"
     u"  print Bump(a[0]) + a[0]; end.",
     u"9\n0\n101\n"},
    {"value_and_const_parameters_leave_the_element_alone",
     // Even when the routine empties the array: nothing is written back.
     u"program P; var a: array of Integer;\r\n"
     u"procedure V(x: Integer); begin x := 1; SetLength(a, 0); end;\r\n"
     u"procedure C(const x: Integer); begin a[0] := x + 1; end;\r\n"
     u"begin SetLength(a, 2); a[0] := 5; C(a[0]); print a[0]; V(a[0]); print Length(a); end.",
     u"6\n0\n"},
    {"a_routine_that_grows_the_array_while_holding_the_parameter",
     u"program P; var a: array of Integer; k: Integer;\r\n"
     u"procedure Grow(var x: Integer); begin SetLength(a, 10000); for k := 0 to 9999 do a[k] := k; x := -1; end;\r\n"
     u"begin SetLength(a, 2); Grow(a[1]); print a[1]; print a[9999]; print Length(a); end.",
     u"-1\n9999\n10000\n"},
    {"a_routine_that_empties_the_array_and_writes_the_parameter_raises",
     u"program P; var a: array of Integer;\r\n"
     u"procedure Drop(var x: Integer); begin SetLength(a, 0); x := 3; end;\r\n"
     u"begin SetLength(a, 2);\r\n"
     u"  try Drop(a[1]); except print 'caught'; end; print Length(a); end.",
     u"caught\n0\n"},
    {"recursion_through_var_elements",
     // Each frame writes its own element back when its call returns.
     u"program P; var a: array of Integer;\r\n"
     u"procedure Chain(var x: Integer; n: Integer);\r\n"
     u"begin if n > 0 then begin Chain(a[n - 1], n - 1); x := x + a[n - 1] + 1; end; end;\r\n"
     u"begin SetLength(a, 4); a[0] := 0; a[1] := 0; a[2] := 0; a[3] := 0; Chain(a[3], 3); print a[0]; print a[1]; print a[2]; print a[3]; end.",
     u"0\n1\n2\n3\n"},
};

// Adds nothing to the gtest base: it only gives the suite a name and fixes the parameter type to a
// table row. The scripter is created in the test body instead of being a member here. A row holds
// only pointers to string literals, which live as long as the program, so gtest may copy rows
// freely.
class VarArguments : public ::testing::TestWithParam<TVarArgCase> {};

// The order of write-back matters as much as the write itself. In the recursion row, Chain(a[3],
// 3) descends to n = 0, then a[1] becomes 0 + 0 + 1 = 1, a[2] becomes 0 + 1 + 1 = 2 and a[3]
// becomes 3; an inner element written back late would be read as 0 by the frame above. Likewise
// Bump(a[0]) + a[0] gives 100 + 1 = 101 only if the write lands before the right operand is read.
TEST_P(VarArguments, ReachTheElementOrMember) {
  // The fixture appends every print to one string and Run always adds its text to module "1", so a
  // scripter shared between rows would carry over earlier output and source.
  TScripterFixture f;
  // Run gives the collected output, or "error: <message> @<line>" if the script ended in an error,
  // so an unexpected run-time error appears in the mismatch itself. Every print ends in a newline,
  // hence the trailing \n in the table. The row that empties the array catches its error inside
  // the script, and so still compares plain output.
  EXPECT_EQ(f.Run(GetParam().Source), String(GetParam().Output));
}

// The row's name becomes the last part of the test name, as in
// Scripter/VarArguments.ReachTheElementOrMember/record_and_object_fields. gtest accepts only
// letters, digits and underscores there and needs the names to be unique, so a new row must keep
// to that.
INSTANTIATE_TEST_SUITE_P(Scripter, VarArguments, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

}  // namespace
