// Pascal programs compiled and run end to end through the scripter: a gap
// between the compiler, the linker and the run loop fails here.
#include "tests/script/scripter/ScripterFixture.h"

namespace {

using TProgramCase = TScriptProgram;

// Each row holds a test name, a Pascal source and the exact text its run must give. A failing
// program gives "error: message @line" with a 1-based source line, so the \r\n breaks inside a
// source count. In jumps_out_of_try_statements the first loop counts the odd i up to 300, giving
// 150. The second adds 1001 for each i from 1 to 249, and the break at 250 still runs the finally
// part: 249 * 1001 + 1000 = 250249. The goto loop runs its finally part 200 more times, giving
// 250449.
const TProgramCase Programs[] = {
    {"globals_and_routines",
     u"program P; var x: Integer;\r\n"
     u"procedure Inc1; begin x := x + 1; end;\r\n"
     u"function Twice(a: Integer): Integer; begin Result := a * 2; end;\r\n"
     u"begin Inc1; Inc1; print Twice(x); end.",
     u"4\n"},
    {"recursion",
     u"program P; function Fact(n: Integer): Integer;\r\n"
     u"begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;\r\n"
     u"begin print Fact(10); end.",
     u"3628800\n"},
    {"loops",
     u"program P; var i, s: Integer;\r\n"
     u"begin s := 0; for i := 1 to 10 do s := s + i; print s;\r\n"
     u"i := 0; while i < 3 do i := i + 1; print i;\r\n"
     u"repeat i := i - 1 until i = 0; print i;\r\n"
     u"for i := 1 to 10 do begin if i = 3 then continue; if i = 5 then break; print i; end; end.",
     u"55\n3\n0\n1\n2\n4\n"},
    {"var_parameters",
     u"program P; var a: Integer;\r\n"
     u"procedure SetIt(var v: Integer; w: Integer); begin v := w + 1; w := 0; end;\r\n"
     u"begin SetIt(a, 41); print a; end.",
     u"42\n"},
    {"try_except_and_finally",
     u"program P;\r\n"
     u"begin\r\n"
     u"  try print 1; raise 'boom'; print 2; except print 3; end;\r\n"
     u"  try print 4; finally print 5; end;\r\n"
     u"end.",
     u"1\n3\n4\n5\n"},
    {"class_fields_methods_virtual",
     u"program P;\r\n"
     u"type\r\n"
     u"  TA = class\r\n"
     u"    F: Integer = 5;\r\n"
     u"    FName: String;\r\n"
     u"    function GetName: String;\r\n"
     u"    procedure SetName(const V: String);\r\n"
     u"    function Speak: String; virtual;\r\n"
     u"    function Both: String;\r\n"
     u"    property Name: String read GetName write SetName;\r\n"
     u"  end;\r\n"
     u"  TB = class(TA)\r\n"
     u"    G: Integer = 9;\r\n"
     u"    function Speak: String; override;\r\n"
     u"    constructor Create(X: Integer);\r\n"
     u"  end;\r\n"
     u"function TA.GetName: String; begin Result := FName; end;\r\n"
     u"procedure TA.SetName(const V: String); begin FName := V + '!'; end;\r\n"
     u"function TA.Speak: String; begin Result := 'A'; end;\r\n"
     u"function TA.Both: String; begin Result := Speak + Name; end;\r\n"
     u"function TB.Speak: String; begin Result := 'B'; end;\r\n"
     u"constructor TB.Create(X: Integer); begin G := G + X; end;\r\n"
     u"var a: TA; b: TA; c: TB;\r\n"
     u"begin\r\n"
     u"  a := TA.Create; b := TB.Create(1); c := TB.Create(1);\r\n"
     u"  a.Name := 'x'; b.Name := 'y';\r\n"
     u"  print a.Both; print b.Both; print a.F; print b.F; print c.G;\r\n"
     u"end.",
     u"Ax!\nBy!\n5\n5\n10\n"},
    {"records_are_values_and_globals_start_initialised",
     u"program P;\r\n"
     u"type TIn = record V: Integer; end;\r\n"
     u"  TOut = record X: Integer; Inner: TIn; end;\r\n"
     u"var a, b: TOut; n: Integer = 5;\r\n"
     u"begin a.X := 1; a.Inner.V := 10; b := a; b.X := 2; b.Inner.V := 20;\r\n"
     u"  print a.X; print a.Inner.V; print b.X; print b.Inner.V; print n; end.",
     u"1\n10\n2\n20\n5\n"},
    {"method_locals",
     u"program P; type TC = class F: Integer = 3; function W(K: Integer): Integer; end;\r\n"
     u"function TC.W(K: Integer): Integer;\r\nvar j, t: Integer;\r\n"
     u"begin t := 0; for j := 1 to K do t := t + j; Result := t * F; end;\r\n"
     u"var o: TC;\r\nbegin o := TC.Create; print o.W(4); end.",
     u"30\n"},
    {"properties_made_by_assignment_keep_their_value",
     u"program P; type TBag = class Size: Integer; end;\r\n"
     u"var b: TBag;\r\n"
     u"{$DEFINE DECLARE_OFF}\r\n"
     u"begin b := TBag.Create; b.Size := 2; b.Extra := 5; print b.Size + b.Extra; end.",
     u"7\n"},
    {"jumps_out_of_try_statements",
     // More turns than the try stack has entries: every jump out pops it; a
     // jump out of try-finally runs the finally part first.
     u"program P; var i, n: Integer;\r\n"
     u"label Again;\r\n"
     u"begin n := 0;\r\n"
     u"  for i := 1 to 300 do try if i mod 2 = 0 then continue; n := n + 1; except end;\r\n"
     u"  print n; n := 0;\r\n"
     u"  for i := 1 to 300 do try if i = 250 then break; n := n + 1; finally n := n + 1000; end;\r\n"
     u"  print n; i := 0;\r\n"
     u"  Again: i := i + 1;\r\n"
     u"  try if i < 200 then goto Again; finally n := n + 1; end;\r\n"
     u"  print i; print n;\r\n"
     u"end.",
     u"150\n250249\n200\n250449\n"},
    {"deep_recursion",
     u"program P; function Depth(k: Integer): Integer;\r\n"
     u"begin if k = 0 then Result := 0 else Result := 1 + Depth(k - 1); end;\r\n"
     u"begin print Depth(20000); end.",
     u"20000\n"},
    {"catch_binds_the_error_object",
     u"program P; var i: Integer;\r\n"
     u"begin\r\n"
     u"  try raise 'boom'; except on E do print E.Message; end;\r\n"
     u"  try i := 1 div 0; except on E do print E.LineNumber; end;\r\n"
     u"end.",
     u"boom\n4\n"},
    {"string_elements",
     u"program P; var t: string;\r\n"
     u"procedure Own(s: string); begin s[1] := 'X'; print s; end;\r\n"
     u"begin t := 'abc'; print t[2]; t[2] := 'Y'; print t; Own(t); print t; end.",
     u"b\naYc\nXYc\naYc\n"},
    {"string_write_out_of_range",
     u"program P; var t: string;\r\nbegin t := 'abc';\r\nt[0] := 'Z'; end.",
     u"error: Range check error @3"},
    {"range_errors_are_caught_by_the_script",
     u"program P; var t: string; a: array of Integer;\r\nbegin t := 'abc'; SetLength(a, 2);\r\n"
     u"try t[9] := 'y'; except on E do print E.Message; end;\r\n"
     u"try print a[2]; except on E do print E.Message; end; print 'on'; end.",
     u"Range check error\nRange check error\non\n"},
    {"defaults_given_in_a_method_header_and_its_body",
     u"program P;\r\ntype TC = class F: Integer; procedure Add(By: Integer = 1); end;\r\n"
     u"procedure TC.Add(By: Integer = 1); begin F := F + By; end;\r\n"
     u"var c: TC;\r\nbegin c := TC.Create; c.F := 0; c.Add; c.Add(5); print c.F; end.",
     u"6\n"},
    {"inherited_calls_and_objects_in_arrays",
     u"program P;\r\ntype\r\n  TShape = class Name: string; constructor Create(AName: string);\r\n"
     u"    function Area: Double; virtual; end;\r\n"
     u"  TSquare = class(TShape) Side: Double; constructor Create(ASide: Double);\r\n"
     u"    function Area: Double; override; end;\r\n"
     u"constructor TShape.Create(AName: string); begin Name := AName; end;\r\n"
     u"function TShape.Area: Double; begin Result := 0; end;\r\n"
     u"constructor TSquare.Create(ASide: Double); begin inherited Create('square'); Side := ASide; end;\r\n"
     u"function TSquare.Area: Double; begin Result := Side * Side + inherited Area; end;\r\n"
     u"function Sum(const xs: array of Integer): Integer; var k: Integer;\r\n"
     u"begin Result := 0; for k := 0 to High(xs) do Result := Result + xs[k]; end;\r\n"
     u"var shapes: array of TShape; i: Integer; total: Double;\r\n"
     u"begin SetLength(shapes, 2); shapes[0] := TShape.Create('none'); shapes[1] := TSquare.Create(3);\r\n"
     u"total := 0; for i := 0 to 1 do total := total + shapes[i].Area;\r\n"
     u"print total; print shapes[1].Name; print Sum([1, 2, 3]); end.",
     u"9\nsquare\n6\n"},
    {"string_read_out_of_range",
     u"program P; var t: string;\r\nbegin t := 'abc';\r\nprint t[4]; end.",
     u"error: Range check error @3"},
    {"variant_arrays_indexed_and_printed",
     u"program P;\r\nvar a[3];\r\nvar m[1, 2];\r\nvar i, j: Integer;\r\n"
     u"begin a[1] := 5; print a;\r\n"
     u"for i := 0 to 1 do for j := 0 to 2 do m[i, j] := i * 10 + j;\r\n"
     u"print m[1, 2]; print m; end.",
     u"[,5,,]\n12\n[[0,10],[1,11],[2,12]]\n"},
    {"variant_array_out_of_range",
     u"program P;\r\nvar m[1, 2];\r\nbegin\r\nm[2, 0] := 1; end.",
     u"error: Range check error @4"},
    {"procedural_types",
     u"program P;\r\ntype TF = function(x: Integer): Integer;\r\n  TN = procedure(const S: string) of object;\r\n"
     u"  TCount = Integer;\r\n"
     u"function Dbl(x: Integer): Integer; begin Result := x * 2; end;\r\n"
     u"function Sq(x: Integer): Integer; begin Result := x * x; end;\r\n"
     u"function Apply(g: TF; v: Integer): Integer; begin Result := g(v); end;\r\n"
     u"var f: TF; i: TCount;\r\n"
     u"begin for i := 1 to 2 do begin if i = 1 then f := Dbl else f := Sq; print f(5); end;\r\n"
     u"print Apply(@Sq, 7); print Apply(f, 3); end.",
     u"10\n25\n49\n9\n"},
    {"class_casts_are_views",
     u"program P;\r\ntype\r\n  TA = class function Speak: String; virtual; end;\r\n"
     u"  TB = class(TA) function Speak: String; override; end;\r\n"
     u"function TA.Speak: String; begin Result := 'A'; end;\r\n"
     u"function TB.Speak: String; begin Result := 'B'; end;\r\n"
     u"var o: TA; x: Integer;\r\n"
     u"begin o := TB.Create; print TA(o).Speak; print o.Speak; print (o as TA).Speak;\r\n"
     u"x := Integer('12') + 1; print x; print TA(o).ClassName; end.",
     u"B\nB\nB\n13\nTB\n"},
    {"class_cast_to_an_unrelated_class",
     u"program P;\r\ntype TA = class end;\r\n  TC = class end;\r\nvar o: TA;\r\nbegin o := TA.Create;\r\n"
     u"o := TC(o); end.",
     u"error: Invalid class typecast: TA is no TC @6"},
    {"sets",
     u"program P;\r\ntype TC = (cRed, cGreen, cBlue);\r\nvar c, d: Variant;\r\n"
     u"begin c := [cRed, cBlue]; if cBlue in c then print 'blue'; if not (cGreen in c) then print 'no green';\r\n"
     u"c := c + [cGreen, cRed]; print c; d := c - [cRed]; print d; print c * [cBlue, 7]; end.",
     u"blue\nno green\n[0,2,1]\n[2,1]\n[2]\n"},
    {"dynamic_arrays",
     u"program P;\r\ntype TInts = array of Integer;\r\nvar a: TInts; m: array of Integer; i, j: Integer;\r\n"
     u"begin SetLength(a, 3); a[0] := 5; a[1] := 6; a[2] := 7;\r\n"
     u"SetLength(a, 5); print a; print Length(a); print High(a); print Low(a);\r\n"
     u"SetLength(a, 2); print a;\r\n"
     u"SetLength(m, 2, 3); for i := 0 to 1 do for j := 0 to 2 do m[i, j] := i * 10 + j;\r\n"
     u"SetLength(m, 3, 2); print m; print High(m, 2); end.",
     u"[5,6,7,0,0]\n5\n4\n0\n[5,6]\n[[0,10,0],[1,11,0]]\n1\n"},
    {"dynamic_array_out_of_range",
     u"program P;\r\nvar a: array of string;\r\nbegin SetLength(a, 2);\r\na[2] := 'x'; end.",
     u"error: Range check error @4"},
    {"value_parameters_are_copies",
     u"program P;\r\nvar g: string; a: array of Integer;\r\n"
     u"procedure Show(s: string); begin g := 'changed'; print s; end;\r\n"
     u"procedure Twist(var t: string); begin t := t + '!'; end;\r\n"
     u"procedure Pass(s: string); begin Twist(s); print s; end;\r\n"
     u"procedure Poke(b: Variant); begin b[0] := 99; print b[0]; end;\r\n"
     u"begin g := 'first'; Show(g); Pass(g); print g;\r\n"
     u"SetLength(a, 1); a[0] := 1; Poke(a); print a[0]; end.",
     u"first\nchanged!\nchanged\n99\n1\n"},
    {"static_arrays",
     u"program P;\r\ntype TGrid = array[1..2, 0..3] of Integer;\r\n"
     u"var a: array[1..3] of string; g: TGrid; i, j: Integer;\r\n"
     u"begin a[1] := 'x'; a[3] := 'z'; print a[3] + a[1];\r\n"
     u"for i := 1 to 2 do for j := 0 to 3 do g[i, j] := i * 10 + j;\r\n"
     u"print g[2, 3]; print g[1, 0]; end.",
     u"zx\n23\n10\n"},
    {"static_array_out_of_range",
     u"program P;\r\nvar a: array[1..3] of Integer;\r\nbegin\r\na[4] := 1; end.",
     u"error: Range check error @4"},
    {"method_values_rebound_at_one_call_site",
     u"program P; var f: Variant; i: Integer;\r\n"
     u"function Dbl(x: Integer): Integer; begin Result := x * 2; end;\r\n"
     u"function Sq(x: Integer): Integer; begin Result := x * x; end;\r\n"
     u"begin for i := 1 to 4 do begin if i mod 2 = 1 then f := @Dbl else f := @Sq; print f(i + 4); end; end.",
     u"10\n36\n14\n64\n"},
};

// Adds nothing to the gtest base; it exists so that TEST_P can hand one table row to each test
// through GetParam().
class ProgramRuns : public ::testing::TestWithParam<TProgramCase> {};

// Builds a new fixture for every row, so no program meets the globals, classes or output of the
// row before it.
TEST_P(ProgramRuns, PrintsWhatThePascalMeans) {
  TScripterFixture f;
  // Run gives the printed text, or the error text in its place when the script fails, so one
  // comparison serves both kinds of row.
  EXPECT_EQ(f.Run(GetParam().Source), String(GetParam().Output));
  // Holds for the error rows too: a run-time failure ends in the same state as a normal finish.
  EXPECT_EQ(f.S.State, ssTerminated);
}

// The last argument derives the test name from the row. gtest requires these names to be unique
// and made of letters, digits and underscores, so a new row needs a name of that form that no
// other row has.
INSTANTIATE_TEST_SUITE_P(Scripter, ProgramRuns, ::testing::ValuesIn(Programs), ScriptProgramName);

}  // namespace

namespace {

// Lowers the limit on nested calls and recurses once below it and once above it, to show that the
// limit stops the script with an ordinary script error and leaves earlier output in place.
TEST(ScripterLimits, RecursionPastTheLimitEndsInTheScriptFailure) {
  TScripterFixture f;
  // The limit lies between the two depths: D(400) nests 401 calls, for k from 400 down to 0, and
  // fits, while D(600) would need 601. It has to be set before Run, which compiles and executes in
  // one go.
  f.S.Code()->MaxCallDepth = 500;
  EXPECT_EQ(f.Run(u"program P; function D(k: Integer): Integer;\r\n"
                  u"begin if k = 0 then Result := 0 else Result := 1 + D(k - 1); end;\r\n"
                  u"begin print D(400); print D(600); end."),
            u"error: Stack overflow: script calls nested too deeply @2");
  // Run returned the error text, but Out still has what was printed before the failure.
  EXPECT_EQ(f.Out, u"400\n");
  // The error is shown once, although it passes through hundreds of nested calls on its way out.
  EXPECT_EQ(f.Shown, 1);
}

}  // namespace

namespace {

TEST(ScripterHostClasses, AScriptClassInheritsFromAHostClass) {
  // The class must be registered before the program is compiled, because the source names
  // TStringList as an ancestor. The registration goes into the global definitions, not into this
  // test's scripter, and the test does not take it back.
  GlobalDefinitions->AddClass(TStringList::StaticClass());
  TScripterFixture f;
  // Filled in by the print handler and read after the run. The object is still there then because
  // the global L holds it, and the end of a run frees only objects that nothing holds.
  TZELScriptObject* made = nullptr;
  // The handler adds to f.Out itself, line feed included, since the expected text is "8\n". It
  // captures f and made by reference, and both outlive the run.
  f.S.OnPrint = [&](TZelScripter& S, const String& T) {
    f.Out += T + u"\n";
    // The object the script holds in L, found through the symbol table.
    const Integer l = S.SymbolTable()->LookupByName(u"L", 48, true);
    // A found name has an index above 0. The slot is dereferenced first, so that ValueToObject
    // gets the value itself and not a reference to it.
    if (l > 0) made = ValueToObject(*Dereference(S.SymbolTable()->ValueSlot(l)));
  };
  // Extra starts at 4, so Twice prints 8: field initialisers and script methods work on a class
  // whose ancestor comes from the host.
  EXPECT_EQ(f.Run(u"program P;\r\n"
                  u"type\r\n"
                  u"  TMyList = class(TStringList)\r\n"
                  u"    Extra: Integer = 4;\r\n"
                  u"    function Twice: Integer;\r\n"
                  u"  end;\r\n"
                  u"function TMyList.Twice: Integer; begin Result := Extra * 2; end;\r\n"
                  u"var L: TMyList;\r\n"
                  u"begin\r\n"
                  u"  L := TMyList.Create;\r\n"
                  u"  print L.Twice;\r\n"
                  u"end."),
            u"8\n");
  ASSERT_NE(made, nullptr);
  // The instance is a host string list, and wrapping that host object again
  // finds the script's object.
  ASSERT_NE(made->Instance, nullptr);
  EXPECT_TRUE(made->Instance->InheritsFrom(TStringList::StaticClass()));
  // Wrapping must give back the same pointer. A second wrapper would have its own script fields,
  // and Extra would be lost on the way through the host.
  EXPECT_EQ(f.S.WrapHostObject(made->Instance), made);
  // A plain host object gets one wrapper, of its registered class.
  TStringList plain;
  TZELScriptObject* w = f.S.WrapHostObject(&plain);
  // Wrapping the same address again returns the first wrapper, so a host object keeps one identity
  // in the script.
  EXPECT_EQ(f.S.WrapHostObject(&plain), w);
  ASSERT_NE(w->ClassRec, nullptr);
  // The record is that of TStringList, even though the script has derived TMyList from it.
  EXPECT_EQ(w->ClassRec->Name, u"TStringList");
}

}  // namespace

namespace {

// Runs a program that prints nothing, then questions the symbol table it leaves behind about
// virtual members, inherited members and casts.
TEST(ScripterClassTable, MemberQueriesAndACastThatKeepsTheClass) {
  TScripterFixture f;
  // An assertion and not an expectation: everything below reads symbols and an object that exist
  // only if this run succeeded.
  ASSERT_EQ(f.Run(u"program P;\r\n"
                  u"type\r\n"
                  u"  TA = class function Speak: String; virtual; function Plain: Integer; end;\r\n"
                  u"  TB = class(TA) function Speak: String; override; end;\r\n"
                  u"function TA.Speak: String; begin Result := 'A'; end;\r\n"
                  u"function TA.Plain: Integer; begin Result := 1; end;\r\n"
                  u"function TB.Speak: String; begin Result := 'B'; end;\r\n"
                  u"var o: TA;\r\n"
                  u"begin o := TB.Create; end."),
            u"");
  TZELSymbolTable& T = *f.S.SymbolTable();
  // The index found for TA serves below as the level in which its members Speak and Plain are
  // looked up.
  const Integer ta = T.LookupByName(u"TA", 48, true), tb = T.LookupByName(u"TB", 48, true);
  const Integer o = T.LookupByName(u"o", 48, true);
  ASSERT_GT(ta, 0);
  ASSERT_GT(o, 0);
  // TA declares one method of each kind, so a flag set for a whole class instead of for a single
  // member would fail one of these two checks.
  EXPECT_TRUE(T.IsVirtualMember(T.LookupByName(u"Speak", ta, true)));
  EXPECT_FALSE(T.IsVirtualMember(T.LookupByName(u"Plain", ta, true)));
  // The object in o is a TB: "Plain" is found in its ancestor.
  Variant obj;
  // Starts as false, so the true expected below can only have come from FindMemberOfObject.
  bool inAncestor = false;
  // Adding a name the script already used has to give the id it already has; with a new id the
  // member search below could not match.
  const Integer plainName = f.S.Names()->Add(u"Plain");
  // Builds by hand what the expression o.Plain stands for: a table value whose name id is the
  // member's name and whose slot holds the object.
  Integer probe = T.AddValue(Variant(), true);
  T.SetNameId(probe, plainName);
  *T.OwnSlot(probe) = *Dereference(T.ValueSlot(o));
  // Takes the object from the probe's slot and the member from its name id, and also fills obj and
  // inAncestor. TB declares only Speak, so the search has to go on to TA to find Plain.
  TZELMemberRec* m = T.FindMemberOfObject(probe, obj, inAncestor);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(inAncestor);
  // Comparing pointers shows that both lookups reach the same member record, not equal copies.
  EXPECT_EQ(m, T.FindMemberOfRef(probe));
  // A cast to TA is a view of the same object, which stays a TB.
  Variant cast;
  // Uses the object that FindMemberOfObject stored in obj, so this must come after that call.
  T.ConvertToType(ta, obj, cast);
  EXPECT_EQ(ValueToObject(cast), ValueToObject(obj));
  // The object's own class record decides virtual calls, which is why TA(o).Speak prints B in the
  // class_casts_are_views row.
  EXPECT_EQ(ValueToObject(obj)->ClassRec->Name, u"TB");
  (void)tb;
}

}  // namespace

namespace {

// An object survives the end of a run if a chain of references from a global reaches it. Here the
// global head holds the first node and that node's Next field holds the second, while the results
// of the ten bare TNode.Create statements are held by nothing.
TEST(ScripterHeap, TheEndOfARunFreesOnlyWhatNothingHolds) {
  TScripterFixture f;
  EXPECT_EQ(f.Run(u"program P;\r\n"
                  u"type TNode = class Next: TNode; V: Integer; end;\r\n"
                  u"var head: TNode; i: Integer;\r\n"
                  u"begin\r\n"
                  u"  head := TNode.Create; head.Next := TNode.Create; head.Next.V := 7;\r\n"
                  u"  for i := 1 to 10 do TNode.Create;\r\n"
                  u"end."),
            u"");
  // head and the node only its field holds survive; the ten temporaries do not.
  const Integer head = f.S.SymbolTable()->LookupByName(u"head", 48, true);
  TZELScriptObject* h = ValueToObject(*Dereference(f.S.SymbolTable()->ValueSlot(head)));
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(f.S.ScriptObjects().IsAlive(h));
  // Reads the field through the object's property list, by name id, to reach the second node
  // without running more script.
  TZELScriptObject* next = ValueToObject(*h->FindProperty(f.S.Names()->Add(u"Next")));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(f.S.ScriptObjects().IsAlive(next));
  // Left: the error object, the class object TNode.Create was called on, and
  // the two nodes.
  EXPECT_EQ(f.S.ScriptObjects().Count(), 4);
}

}  // namespace

namespace {

// Member lookups are remembered per class record and name: a second script in
// the same scripter, whose class of the same name declares the member
// otherwise, and a second run of one script, still find the member they mean.
TEST(ScripterClassTable, ASecondScriptFindsItsOwnMembersOfTheSameNames) {
  TScripterFixture f;
  // N goes up by 2 at each Step: the loop brings it to 6 and the printed call to 8. The repeated
  // o.Step in the loop looks up the same member again and again.
  ASSERT_EQ(f.Run(u"program P;\r\n"
                  u"type TC = class N: Integer; function Step: Integer; end;\r\n"
                  u"function TC.Step: Integer; begin N := N + 2; Result := N; end;\r\n"
                  u"var o: TC; i: Integer;\r\n"
                  u"begin o := TC.Create; for i := 1 to 3 do o.Step; print o.Step; end."),
            u"8\n");
  // Runs the compiled program again without adding or clearing anything.
  f.S.RunScript();
  // The second 8 is appended, since RunScript leaves Out alone. It is not 16, because the new run
  // creates a new object.
  EXPECT_EQ(f.Out, u"8\n8\n");
  // Removes the first program's modules, so that the next Run compiles Q on its own.
  f.S.ClearScript();
  // The fixture's output outlives ClearScript and is emptied by hand, so that the next comparison
  // sees Q's output alone.
  f.Out.clear();
  // N was a field in the first program and is a method here, so a remembered lookup would read the
  // wrong kind of member. K is 2 after the second Step, and N then gives 40 + 2 = 42.
  EXPECT_EQ(f.Run(u"program Q;\r\n"
                  u"type TC = class K: Integer; function N: Integer; function Step: Integer; end;\r\n"
                  u"function TC.N: Integer; begin Result := 40 + K; end;\r\n"
                  u"function TC.Step: Integer; begin K := K + 1; Result := N; end;\r\n"
                  u"var o: TC;\r\n"
                  u"begin o := TC.Create; o.Step; print o.Step; end."),
            u"42\n");
}

}  // namespace

namespace {

// The frames of nested calls come from a stack of fixed chunks with a reserve:
// calls past a chunk's end continue in the next one, calls past the reserve
// end in the script failure, and after that failure (the frames unwound) the
// same calls run again with the same room.
TEST(ScripterLimits, FramesPastTheReserveEndInTheScriptFailure) {
  TScripterFixture f;
  // D(500) nests 501 calls and fits in this reserve, while the 5001 calls of D(5000) do not.
  // MaxCallDepth keeps its default, under which the deep_recursion row nests 20001 calls, so it is
  // the room for frames that runs out here.
  f.S.Code()->Symbols()->Frames().SetReserve(6000);
  const String program = u"program P; function D(k: Integer): Integer;\r\n"
                         u"begin if k = 0 then Result := 0 else Result := 1 + D(k - 1); end;\r\n"
                         u"begin print D(500); print D(5000); end.";
  // Running out of frames gives the same message as passing the call depth limit.
  EXPECT_EQ(f.Run(program), u"error: Stack overflow: script calls nested too deeply @2");
  EXPECT_EQ(f.Out, u"500\n");
  f.S.ClearScript();
  // Frames still counted as used after the failure would leave less room for the next program.
  EXPECT_EQ(f.S.Code()->Symbols()->Frames().Used(), 0);
  f.Out.clear();
  // Had the first run left its frames behind, D(500) might already fail here and its 500 would be
  // missing from Out.
  EXPECT_EQ(f.Run(program), u"error: Stack overflow: script calls nested too deeply @2");
  EXPECT_EQ(f.Out, u"500\n");
  // Past one chunk of frames (4,096 slots) and back, twice over.
  f.S.ClearScript();
  f.Out.clear();
  // D(600) goes beyond the first chunk, D(10) works near the start of it again, and the last
  // D(600) has to cross into the next chunk a second time.
  EXPECT_EQ(f.Run(u"program P; function D(k: Integer): Integer;\r\n"
                  u"begin if k = 0 then Result := 0 else Result := 1 + D(k - 1); end;\r\n"
                  u"begin print D(600); print D(10); print D(600); end."),
            u"600\n10\n600\n");
}

}  // namespace
