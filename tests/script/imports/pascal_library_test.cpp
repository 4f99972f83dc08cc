// The Pascal run-time library of scripts: its routines called through the frame
// the engine hands them (standard routines) or through the native bridge (host
// routines), files written and read back in a temporary folder, the console
// routines with and without OnPrint and on standard input, and whole scripts
// using the library through the scripter and tools/zelrun.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backend/headless/Headless.h"
#include "platform/rtl/SysUtils.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/imports/IMP_Pascal.h"
#include "script/scripter/ScripterFixture.h"

namespace {

// Routine finds a definition in the global registry by name, and TLibrary::Call chooses how to run
// it: a definition with a Callback gets its arguments through the scripter's method body, the rest
// go through InvokeHostDefinition. Both ways receive pointers to the caller's Variants, so tests
// read changed arguments from their own variables. Raised turns an exception into its message,
// which lets error cases be compared as text. File tests keep their data under a TTempDir, console
// tests swap descriptor 0 with TStdinAs, and the script tests at the end run full programs through
// TScripterFixture or a zelrun child process.
std::string U8(const String& S) {
  AnsiString a = StringToUtf8(S);
  return std::string(a.begin(), a.end());
}

// Returns the first method in registry order whose name matches without regard to case, whatever
// its owner is. An absent name gives null, which Call turns into an exception.
TZELMethodDefinition* Routine(const String& Name) {
  for (Integer i = 0; i < GlobalDefinitions->Count(); ++i)
    if (auto* m = dynamic_cast<TZELMethodDefinition*>(GlobalDefinitions->Records(i)))
      if (SameText(m->Name, Name)) return m;
  return nullptr;
}

// Holds one scripter and the text it prints, so calls made on one instance share their state while
// each test starts with a new one.
struct TLibrary {
  TZelScripter S;
  std::vector<String> Printed;
  TLibrary() {
    // The handler captures this, so the object has to stay at its address for as long as S can
    // print. Each piece of output becomes its own entry, which lets tests see how the text was
    // split up.
    S.OnPrint = [this](TZelScripter&, const String& T) { Printed.push_back(T); };
  }
  // Calls the routine with the given argument variables, as a call from a
  // script does: they are the storage the routine writes back into.
  Variant Call(const String& Name, std::vector<Variant*> Args) {
    TZELMethodDefinition* d = Routine(Name);
    if (!d) throw Exception(u"no routine " + Name);
    Variant result;
    // A Callback works on the frame of the method body, so the argument count is checked here
    // before the frame is filled. A negative ParamCount, such as the -1 of write, accepts any
    // number of arguments; otherwise a short list and a long one raise different script failures.
    if (d->Callback) {
      if (d->ParamCount >= 0 && Integer(Args.size()) != d->ParamCount)
        RaiseScriptFailure(Integer(Args.size()) < d->ParamCount ? errNotEnoughParameters : errTooManyParameters);
      TZELMethodBody& b = S.MethodBody();
      // MethodBody gives a reference into the scripter rather than a new frame, so it is reset
      // before the count and the argument pointers of this call are set.
      b.Reset();
      b.ParamCount = Integer(Args.size());
      // Each parameter points to the caller's Variant instead of holding a copy, which is how Inc
      // or Delete can change the variable passed in.
      for (size_t i = 0; i < Args.size(); ++i) b.Param(Integer(i)).Value = Args[i];
      b.Result.Value = &result;
      d->Callback(b);
      // The frame outlives the local result, so it must not keep that address once this call has
      // returned.
      b.Result.Value = nullptr;
    } else {
      InvokeHostDefinition(&S, *d, nullptr, Args.data(), Integer(Args.size()), result);
    }
    return result;
  }
  // The same with values (each copied into a temporary variable).
  Variant CallV(const String& Name, std::vector<Variant> Values) {
    // Values belongs to this function and is not resized after this point, so the pointers stay
    // valid during the call. What a routine writes back is lost with the vector; a test that needs
    // it has to use Call.
    std::vector<Variant*> args;
    for (Variant& v : Values) args.push_back(&v);
    return Call(Name, args);
  }
  // Uses the scripter's own conversion, so a comparison such as "9" for a Double result covers the
  // formatting as well as the value.
  String Text(const Variant& V) { return S.ValueToText(V); }
};

// The message of what F raises, or "" when it raises nothing.
template <class F>
String Raised(F&& Fn) {
  // Only Exception and its descendants become text; anything else that is thrown passes on to the
  // test framework.
  try {
    Fn();
  } catch (const Exception& E) {
    return E.Message;
  }
  return String();
}

// A NaN compares false with both ends of a range, so it tests Trunc in a way that neither 1e19 nor
// -1e19 does.
const Variant NaN = Variant(std::nan(""));

TEST(PascalLibrary, RegistersTheVariantCodesAndTheNamespace) {
  // The owner checks further down compare with this very definition: writeln and Copy must point
  // to it, Chr and VarArrayOf to no owner.
  auto* ns = GlobalDefinitions->FindClass(PascalNamespaceName);
  ASSERT_NE(ns, nullptr);
  // The expected numbers are written out instead of taken from the C++ constants, so both sides of
  // the comparison cannot change together unnoticed.
  struct {
    const char16_t* Name;
    Integer Value;
  } codes[] = {{u"varEmpty", 0},   {u"varInteger", 3},     {u"varByte", 17},     {u"varStrArg", 72},
               {u"varString", 256}, {u"varTypeMask", 4095}, {u"varArray", 8192}, {u"varByRef", 16384}};
  for (auto& c : codes) {
    TZELDefinition* d = GlobalDefinitions->FindDefinition(c.Name, dkConstant, nullptr);
    ASSERT_NE(d, nullptr) << U8(c.Name);
    EXPECT_EQ(VarToInt(d->Value), c.Value) << U8(c.Name);
  }
  // varInt64 is no code of the library's: only the standard namespace, registered
  // before everything else, gives it.
  if (TZELDefinition* d = GlobalDefinitions->FindDefinition(u"varInt64", dkConstant, nullptr)) {
    EXPECT_LT(d->Index, StandardDefinitionCount);
  }
  // Library routines live in the language's namespace; Chr and the array
  // functions are top-level names.
  EXPECT_EQ(Routine(u"writeln")->Owner, ns);
  EXPECT_EQ(Routine(u"Copy")->Owner, ns);
  EXPECT_EQ(Routine(u"Chr")->Owner, nullptr);
  EXPECT_EQ(Routine(u"VarArrayOf")->Owner, nullptr);
  EXPECT_EQ(Routine(u"write")->ParamCount, -1);
  // Parameter 0 of Inc is by reference because the sum is stored there.
  EXPECT_EQ(Routine(u"Inc")->ParamByRef.at(0), true);
}

// Each row fixes the type of the result as well as its value. Copy shows how positions are
// treated: start 0 with count 2 on 'abc' gives 'ab', start 4 lies behind the text and gives an
// empty string, and a count of 99 from position 2 is cut to 'bc'.
TEST(PascalLibrary, TableOfRoutineCalls) {
  TLibrary L;
  struct TRow {
    const char16_t* Name;
    std::vector<Variant> Args;
    Variant Expected;
  };
  const Double pi = std::acos(-1.0);
  // Round takes halves to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while
  // Trunc drops the fraction and turns -2.7 into -2. Results beyond 32 bits are Int64, as
  // 5000000000 is. The largest Int64 must pass Trunc unchanged, which a trip through Double would
  // not allow, since it would round up to 2 to the power of 63.
  const TRow rows[] = {
      {u"Copy", {Variant(u"abc"), Variant(0), Variant(2)}, Variant(u"ab")},
      {u"Copy", {Variant(u"abc"), Variant(4), Variant(1)}, Variant(u"")},
      {u"Copy", {Variant(u"abc"), Variant(2), Variant(99)}, Variant(u"bc")},
      {u"Copy", {Variant(u"abc"), Variant(2), Variant(-1)}, Variant(u"")},
      {u"Copy", {Variant(u""), Variant(1), Variant(1)}, Variant(u"")},
      {u"Copy", {Variant(12345), Variant(2), Variant(2)}, Variant(u"23")},
      {u"Pos", {Variant(u"x"), Variant(u"abc")}, Variant(0)},
      {u"Pos", {Variant(u"bc"), Variant(u"abcbc")}, Variant(2)},
      {u"Pos", {Variant(u""), Variant(u"abc")}, Variant(0)},
      {u"Sqr", {Variant(3)}, Variant(9.0)},
      {u"Abs", {Variant(-3)}, Variant(3.0)},
      {u"Exp", {Variant(0)}, Variant(1.0)},
      {u"Ln", {Variant(1)}, Variant(0.0)},
      {u"Round", {Variant(2.5)}, Variant(2)},
      {u"Round", {Variant(3.5)}, Variant(4)},
      {u"Round", {Variant(-2.5)}, Variant(-2)},
      {u"Round", {Variant(1e15 + 0.5)}, Variant(Int64(1000000000000000))},
      {u"Int", {Variant(-2.7)}, Variant(-2.0)},
      {u"Trunc", {Variant(-2.7)}, Variant(-2)},
      {u"Trunc", {Variant(5e9 + 0.9)}, Variant(Int64(5000000000))},
      {u"Trunc", {Variant(-9.0e18)}, Variant(Int64(-9000000000000000000))},
      {u"Trunc", {Variant(Int64(9223372036854775807))}, Variant(Int64(9223372036854775807))},
      {u"Chr", {Variant(65)}, Variant(u"A")},
      {u"Ord", {Variant(u"A")}, Variant(Byte(65))},
      {u"Ord", {Variant(7)}, Variant(7)},
      {u"Ord", {Variant(u"")}, Variant(Byte(0))},
      {u"Ord", {Variant(String(1, Char(0x20AC)))}, Variant(0x20AC)},
      {u"Sin", {Variant(0)}, Variant(0.0)},
      {u"Cos", {Variant(0)}, Variant(1.0)},
      {u"Tan", {Variant(pi / 4)}, Variant(1.0)},
      {u"ArcSin", {Variant(1)}, Variant(pi / 2)},
      {u"ArcCos", {Variant(-1)}, Variant(pi)},
      {u"ArcTan", {Variant(1)}, Variant(pi / 4)},
      {u"ArcTan2", {Variant(1), Variant(-1)}, Variant(3 * pi / 4)},
      {u"ArcTan2", {Variant(-1), Variant(-1)}, Variant(-3 * pi / 4)},
      {u"Cosh", {Variant(0)}, Variant(1.0)},
      {u"Sinh", {Variant(1)}, Variant(std::sinh(1.0))},
      {u"Tanh", {Variant(1)}, Variant(std::tanh(1.0))},
      {u"VarIsArray", {Variant(1)}, Variant(false)},
      {u"VarArrayDimCount", {Variant(1)}, Variant(0)},
  };
  for (const TRow& r : rows) {
    const String what = String(r.Name) + u"(" + IntToStr(Integer(r.Args.size())) + u" args)";
    Variant got;
    // A row that raises ends the whole test, because got would then hold no result to compare.
    ASSERT_EQ(Raised([&] { got = L.CallV(r.Name, r.Args); }), u"") << U8(what);
    // The type needs its own check: an Integer 2 and an Int64 2 have the same text, so the
    // comparison below could not tell them apart.
    EXPECT_EQ(got.VType, r.Expected.VType) << U8(what) << " " << U8(L.Text(got));
    // Doubles get a tolerance of 1e-12, since a value such as Tan(pi / 4) need not come out as
    // exactly 1.
    if (r.Expected.VType == varDouble)
      EXPECT_NEAR(VarToDouble(got), VarToDouble(r.Expected), 1e-12) << U8(what);
    else
      EXPECT_EQ(L.Text(got), L.Text(r.Expected)) << U8(what);
  }
  // A real result prints as a Pascal user expects.
  EXPECT_EQ(L.Text(L.CallV(u"Sqr", {Variant(3)})), u"9");
  // Random stays in its range.
  for (Integer i = 0; i < 200; ++i) {
    // No seed is set, so only the range 0 to 9 can be checked and not the numbers themselves.
    const Integer r = VarToInt(L.CallV(u"Random", {Variant(10)}));
    ASSERT_TRUE(r >= 0 && r < 10) << r;
  }
}

// Ln tells its two bad inputs apart: 0 is reported as a division by zero and -1 as an invalid
// operation. Exp and Cosh of 1000 exceed the largest Double, near 1.8e308, and must raise instead
// of returning infinity. VarArrayCreate gets a single bound where it needs pairs of low and high.
TEST(PascalLibrary, RangeAndArgumentErrors) {
  TLibrary L;
  // 1e19 and -1e19 lie outside the Int64 range, which ends near 9.22e18 on both sides; the table
  // of successful calls stays inside it with -9.0e18.
  struct TRow {
    const char16_t* Name;
    std::vector<Variant> Args;
    const char16_t* Error;
  } rows[] = {
      {u"Trunc", {Variant(1e19)}, u"Integer overflow"},
      {u"Trunc", {Variant(-1e19)}, u"Integer overflow"},
      {u"Trunc", {NaN}, u"Integer overflow"},
      {u"Round", {Variant(1e300)}, u"Integer overflow"},
      {u"Ln", {Variant(0)}, u"Floating point division by zero"},
      {u"Ln", {Variant(-1)}, u"Invalid floating point operation"},
      {u"ArcSin", {Variant(2)}, u"Invalid floating point operation"},
      {u"Exp", {Variant(1000)}, u"Floating point overflow"},
      {u"Cosh", {Variant(1000)}, u"Floating point overflow"},
      {u"Copy", {Variant(u"abc"), Variant(1)}, u"Not enough parameters"},
      {u"Pos", {Variant(u"a"), Variant(u"b"), Variant(u"c")}, u"Too many parameters"},
      {u"Inc", {}, u"Not enough parameters"},
      {u"VarArrayCreate", {VarArrayOf({Variant(0)}), Variant(varInteger)}, u"Error creating variant or safe array"},
  };
  for (auto& r : rows) EXPECT_EQ(Raised([&] { L.CallV(r.Name, r.Args); }), String(r.Error)) << U8(r.Name);
}

// Call is needed here instead of CallV, because the routines must write into the test's own
// variables. Through the four calls i goes from 5 to 6, 11, 9 and 8, and it is still an Integer at
// the end.
TEST(PascalLibrary, IncDecDeleteInsertWriteIntoTheirVariables) {
  TLibrary L;
  Variant i(5), step(5), two(2);
  L.Call(u"Inc", {&i});
  EXPECT_EQ(L.Text(i), u"6");
  L.Call(u"Inc", {&i, &step});
  EXPECT_EQ(L.Text(i), u"11");
  L.Call(u"Dec", {&i, &two});
  EXPECT_EQ(L.Text(i), u"9");
  L.Call(u"Dec", {&i});
  EXPECT_EQ(L.Text(i), u"8");
  EXPECT_EQ(i.VType, varInteger);
  // A Double keeps its type and fraction: 1.5 plus the default step of 1 is 2.5.
  Variant d(1.5);
  L.Call(u"Inc", {&d});
  EXPECT_EQ(L.Text(d), u"2.5");
  Variant fresh;  // an unassigned variable counts from 0
  L.Call(u"Dec", {&fresh, &two});
  EXPECT_EQ(L.Text(fresh), u"-2");

  // Positions count from 1. Delete with start 2 and count 3 takes 'bcd' out of 'abcdef' and leaves
  // 'aef'; a start of 0 or one behind the end changes nothing, and a count of 99 is cut to the
  // rest. Insert moves its position into range instead: 0 puts the text in front and 9 puts it at
  // the end.
  struct TRow {
    const char16_t* Name;
    Variant A, B, C;
    Integer Target;  // the argument that receives the new text
    const char16_t* Expected;
  } rows[] = {
      {u"Delete", Variant(u"abcdef"), Variant(2), Variant(3), 0, u"aef"},
      {u"Delete", Variant(u"abc"), Variant(0), Variant(1), 0, u"abc"},
      {u"Delete", Variant(u"abc"), Variant(4), Variant(1), 0, u"abc"},
      {u"Delete", Variant(u"abc"), Variant(2), Variant(99), 0, u"a"},
      {u"Delete", Variant(u"abc"), Variant(1), Variant(0), 0, u"abc"},
      {u"Insert", Variant(u"XY"), Variant(u"abc"), Variant(2), 1, u"aXYbc"},
      {u"Insert", Variant(u"X"), Variant(u"abc"), Variant(0), 1, u"Xabc"},
      {u"Insert", Variant(u"X"), Variant(u"abc"), Variant(9), 1, u"abcX"},
      {u"Insert", Variant(u""), Variant(u"abc"), Variant(2), 1, u"abc"},
  };
  for (auto& r : rows) {
    // The fields of the row are the argument storage, so the routine changes the row itself and
    // the new text can be read from it afterwards.
    L.Call(r.Name, {&r.A, &r.B, &r.C});
    const Variant& t = r.Target == 0 ? r.A : r.B;
    EXPECT_EQ(t.VType, varString);
    EXPECT_EQ(L.Text(t), String(r.Expected)) << U8(r.Name);
  }
}

TEST(PascalLibrary, VariantArrayRoutines) {
  TLibrary L;
  // Bounds come in pairs of low and high, so 1, 3, 0, 4 makes two dimensions with the ranges 1..3
  // and 0..4. The bound routines number the dimensions from 1.
  Variant a = L.CallV(u"VarArrayCreate", {VarArrayOf({Variant(1), Variant(3), Variant(0), Variant(4)}), Variant(12)});
  EXPECT_EQ(VarToBool(L.CallV(u"VarIsArray", {a})), true);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayDimCount", {a})), 2);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayLowBound", {a, Variant(1)})), 1);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayHighBound", {a, Variant(1)})), 3);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayLowBound", {a, Variant(2)})), 0);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayHighBound", {a, Variant(2)})), 4);
  // The array has no dimension 3, so asking for it must raise; the wording of the error is left
  // open here.
  EXPECT_NE(Raised([&] { L.CallV(u"VarArrayHighBound", {a, Variant(3)}); }), u"");
  // An array made from three values has one dimension that runs from 0 to 2, and its elements keep
  // their own types.
  Variant b = L.CallV(u"VarArrayOf", {VarArrayOf({Variant(u"x"), Variant(2), Variant(3.5)})});
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayDimCount", {b})), 1);
  EXPECT_EQ(VarToInt(L.CallV(u"VarArrayHighBound", {b, Variant(1)})), 2);
  EXPECT_EQ(VarToStr(VarArrayGet(b, {0})), u"x");
  EXPECT_EQ(VarToDouble(VarArrayGet(b, {2})), 3.5);
}

// writeln sends all its arguments joined as one piece and the line end as another, so 'a' and 1
// arrive as "a1" and then CR LF. Without arguments it still sends an empty piece first, which is
// why the second list has three entries.
TEST(PascalLibrary, WritelnThroughOnPrintOrTheEngineBox) {
  TLibrary L;
  L.CallV(u"writeln", {Variant(u"a"), Variant(1)});
  EXPECT_EQ(L.Printed, (std::vector<String>{u"a1", u"\r\n"}));
  L.Printed.clear();
  L.CallV(u"write", {Variant(u"b"), Variant(2.5)});
  L.CallV(u"writeln", {});
  EXPECT_EQ(L.Printed, (std::vector<String>{u"b2.5", u"", u"\r\n"}));

  L.S.OnPrint = nullptr;
  // The list of headless boxes is not tied to this scripter, so it is emptied before the call. A
  // count of 1 afterwards shows that the text and the line end share one box.
  ClearHeadlessMessageBoxes();
  L.CallV(u"writeln", {Variant(u"a"), Variant(1)});
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"a1");
  EXPECT_EQ(HeadlessMessageBoxes()[0].Caption, u"ZELScript");
}

// The folder lives as long as this object and is deleted with all its contents by the destructor.
struct TTempDir {
  std::filesystem::path Dir;
  TTempDir() {
    // The process id keeps test processes that run at the same time apart, and the test name does
    // so for tests within one process. GoogleTest has a current test only while one is running, so
    // the object has to be created inside a test.
    Dir = std::filesystem::path(::testing::TempDir()) /
          ("rtl_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  ~TTempDir() { std::filesystem::remove_all(Dir); }
  String Path(const char* Name) const { return Utf8ToString((Dir / Name).string()); }
};

// f passes through the states of a file variable: empty, a script object after AssignFile, open
// after Rewrite, Append or Reset, and empty again after CloseFile. Each new AssignFile relies on
// that last step, because a variable that still holds a file is refused.
TEST(PascalLibrary, TextFilesWrittenAndReadBack) {
  TLibrary L;
  TTempDir tmp;
  const Variant name(tmp.Path("out.txt"));
  Variant f, n;
  // name is a const object, so the cast relies on AssignFile only reading its second argument.
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)});
  EXPECT_EQ(f.VType, varScriptObject);
  L.Call(u"Rewrite", {&f});
  // CallV passes a copy of f, which is enough here: the copy refers to the same file object, and
  // writeln has nothing to store in the variable.
  L.CallV(u"writeln", {f, Variant(u"line one")});
  L.CallV(u"writeln", {f, Variant(42), Variant(u" "), Variant(u"x\u00e9")});
  L.CallV(u"write", {f, Variant(u"tail")});
  L.Call(u"CloseFile", {&f});
  EXPECT_EQ(f.VType, varEmpty);
  EXPECT_TRUE(L.Printed.empty());  // nothing reached the console
  {
    // Binary mode shows the exact bytes. Lines in the file end in a single LF, unlike the CR LF
    // given to OnPrint, and the accented letter is stored as its two UTF-8 bytes.
    std::ifstream in((tmp.Dir / "out.txt").string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "line one\n42 x\xc3\xa9\ntail");
  }
  // Append adds to the end.
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)});
  L.Call(u"Append", {&f});
  // The last write left "tail" without a line end, so the appended text continues that line and is
  // read back below as "tail!".
  L.CallV(u"writeln", {f, Variant(u"!")});
  L.Call(u"Flush", {&f});
  L.Call(u"CloseFile", {&f});

  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)});
  L.Call(u"Reset", {&f});
  EXPECT_FALSE(VarToBool(L.CallV(u"Eof", {f})));
  Variant s1, s2, s3, s4;
  L.Call(u"readln", {&f, &s1, &s2});  // two lines
  EXPECT_EQ(L.Text(s1), u"line one");
  EXPECT_EQ(L.Text(s2), u"42 x\u00e9");
  L.Call(u"read", {&f, &s3, &s4});  // read stops at the line end
  EXPECT_EQ(L.Text(s3), u"tail!");
  EXPECT_EQ(L.Text(s4), u"");
  EXPECT_TRUE(VarToBool(L.CallV(u"Eoln", {f})));
  EXPECT_FALSE(VarToBool(L.CallV(u"Eof", {f})));
  // Only the final line end is left at this point, so Eoln is true and Eof is false. SeekEof skips
  // over it and stays there, which makes the next Eof true; the plain Eof check therefore has to
  // come before it.
  EXPECT_TRUE(VarToBool(L.CallV(u"SeekEof", {f})));
  EXPECT_TRUE(VarToBool(L.CallV(u"Eof", {f})));
  L.Call(u"CloseFile", {&f});
}

TEST(PascalLibrary, ReadConvertsToTheVariablesType) {
  TLibrary L;
  TTempDir tmp;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Reset opens it. The blanks before 12 and the carriage returns must not disturb the conversion
  // of the numbers.
  std::ofstream((tmp.Dir / "in.txt").string(), std::ios::binary) << "  12\r\n3.5\r\n9000000000\nabc\n";
  const Variant name(tmp.Path("in.txt"));
  Variant f;
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)});
  L.Call(u"Reset", {&f});
  // The type a variable holds before the call decides how its line is converted, so each one
  // starts with a value of the wanted type. 9000000000 does not fit 32 bits and gets an Int64.
  Variant i(0), d(0.0), big(Int64(0)), bad(0);
  L.Call(u"readln", {&f, &i, &d, &big});
  EXPECT_EQ(i.VType, varInteger);
  EXPECT_EQ(VarToInt(i), 12);
  EXPECT_EQ(d.VType, varDouble);
  EXPECT_EQ(VarToDouble(d), 3.5);
  EXPECT_EQ(big.VType, varInt64);
  EXPECT_EQ(VarToInt64(big), 9000000000);
  // Bad input for an Integer variable raises, and leaves the variable alone.
  EXPECT_EQ(Raised([&] { L.Call(u"readln", {&f, &bad}); }), u"'abc' is not a valid integer value");
  EXPECT_EQ(VarToInt(bad), 0);
  // readln cannot fill a Boolean, so the type is reported and no conversion or end-of-file error
  // appears.
  Variant flag(true);
  EXPECT_EQ(Raised([&] { L.Call(u"readln", {&f, &flag}); }), u"Incompatible types");
  L.Call(u"CloseFile", {&f});

  // Bytes that are no UTF-8 still read as a line of text.
  std::ofstream((tmp.Dir / "bin.txt").string(), std::ios::binary) << std::string("\xff\xfe\0z\r\nnext", 10);
  const Variant binName(tmp.Path("bin.txt"));
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&binName)});
  L.Call(u"Reset", {&f});
  Variant line, next;
  EXPECT_EQ(Raised([&] { L.Call(u"readln", {&f, &line, &next}); }), u"");
  // Only the last character is compared, since the text made from the invalid bytes is not fixed
  // here. Finding 'z' at the end shows that the zero byte before it did not cut the line short.
  EXPECT_EQ(L.Text(line).back(), u'z');
  EXPECT_EQ(L.Text(next), u"next");
  L.Call(u"CloseFile", {&f});
}

// One variable goes through the failures in sequence, so a failed call must leave it in the state
// the next check expects. After the failed Reset, for example, f is still assigned and Append
// names the same file.
TEST(PascalLibrary, FileErrors) {
  TLibrary L;
  TTempDir tmp;
  const Variant name(tmp.Path("x.txt")), missing(tmp.Path("none.txt"));
  Variant f;
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)});
  // Assigned twice without CloseFile.
  EXPECT_EQ(Raised([&] { L.Call(u"AssignFile", {&f, const_cast<Variant*>(&name)}); }), u"Incompatible types");
  // Not open yet.
  EXPECT_EQ(Raised([&] { L.CallV(u"Eof", {f}); }), u"File not open: " + VarToStr(name));
  EXPECT_EQ(Raised([&] { L.CallV(u"writeln", {f, Variant(1)}); }), u"File not open: " + VarToStr(name));
  L.Call(u"Rewrite", {&f});
  EXPECT_EQ(Raised([&] { L.CallV(u"Eof", {f}); }), u"File not open for input: " + VarToStr(name));
  L.Call(u"CloseFile", {&f});
  EXPECT_EQ(f.VType, varEmpty);
  // After CloseFile the variable may be assigned again.
  L.Call(u"AssignFile", {&f, const_cast<Variant*>(&missing)});
  EXPECT_EQ(Raised([&] { L.Call(u"Reset", {&f}); }), u"File not found: " + VarToStr(missing));
  // Raised gives only the message, so Reset is called once more to read the numeric code from the
  // exception. Without an exception the code stays 0 and the check fails.
  Integer code = 0;
  try {
    L.Call(u"Reset", {&f});
  } catch (const EInOutError& E) {
    code = E.ErrorCode;
  }
  EXPECT_EQ(code, ioFileNotFound);
  EXPECT_EQ(Raised([&] { L.Call(u"Append", {&f}); }), u"File not found: " + VarToStr(missing));
  // Neither Reset nor Append may create the file it failed to open.
  EXPECT_FALSE(FileExists(VarToStr(missing)));
  // A failed close still releases the variable.
  EXPECT_EQ(Raised([&] { L.Call(u"CloseFile", {&f}); }), u"File not open: " + VarToStr(missing));
  EXPECT_EQ(f.VType, varEmpty);

  // Only a live file object is a file: numbers (a pointer smuggled in as an
  // integer included), strings and freed objects are refused.
  Variant wrapperValue;
  L.Call(u"AssignFile", {&wrapperValue, const_cast<Variant*>(&name)});
  TZELScriptObject* o = ValueToObject(wrapperValue);
  // The instance address has to be taken before FreeObject, because o is not to be used after it.
  // wrapperValue keeps referring to the freed object, which makes it the third refused value.
  const Variant raw(Int64(reinterpret_cast<std::uintptr_t>(o->Instance)));
  L.S.ScriptObjects().FreeObject(o);
  for (const Variant& v : {raw, Variant(u"x.txt"), wrapperValue})
    EXPECT_EQ(Raised([&] { L.CallV(u"Reset", {v}); }), u"Incompatible types") << U8(L.Text(v));
  // An empty variable is a file not assigned yet.
  EXPECT_EQ(Raised([&] { L.CallV(u"Reset", {Variant()}); }), u"File not assigned");
  EXPECT_EQ(Raised([&] { L.CallV(u"Eof", {}); }), u"Not enough parameters");

  // An untyped file (a variable holding a File object) opens with Reset and
  // Rewrite, and refuses the text-file operations.
  TZELClassRec fileClass;
  // Starting from a File object instead of an empty variable makes this an untyped file; the empty
  // f above became a text file.
  fileClass.Name = u"File";
  Variant u = L.S.ScriptObjects().NewObject(&fileClass, 1)->ToValue();
  L.Call(u"AssignFile", {&u, const_cast<Variant*>(&name)});
  L.Call(u"Rewrite", {&u});
  EXPECT_EQ(Raised([&] { L.CallV(u"Eof", {u}); }), u"Incompatible types");
  EXPECT_EQ(Raised([&] { L.CallV(u"Flush", {u}); }), u"Incompatible types");
  // Given to writeln it is printed like any other value.
  L.CallV(u"writeln", {u, Variant(1)});
  // The two entries are the joined text and the line end, so u was printed as a value and not
  // taken as the target.
  EXPECT_EQ(L.Printed.size(), 2u);
  L.Call(u"CloseFile", {&u});
  EXPECT_EQ(u.VType, varEmpty);
}

// Standard input replaced by a pipe holding Text (or closed) for one test.
struct TStdinAs {
  // A duplicate of the original descriptor 0, from which the destructor restores it.
  int Saved;
  explicit TStdinAs(const char* Text) {
    Saved = dup(0);
    if (Text) {
      int p[2];
      EXPECT_EQ(pipe(p), 0);
      // Nothing reads the pipe yet, so the text has to fit its buffer, or write would block.
      EXPECT_EQ(write(p[1], Text, std::strlen(Text)), ssize_t(std::strlen(Text)));
      // With the write end closed, the reader meets the end of file after the last byte instead of
      // waiting for more.
      close(p[1]);
      dup2(p[0], 0);
      close(p[0]);
    } else {
      // A closed descriptor differs from a drained pipe: reading it fails instead of reporting the
      // end, and the library has a separate message for each.
      close(0);
    }
    // The end-of-file and error flags belong to the C stream and survive a change of descriptor,
    // so flags set by an earlier block are removed.
    std::clearerr(stdin);
  }
  ~TStdinAs() {
    // Whatever the test left unread goes with its pipe.
    char buf[256];
    // This also empties the buffer of stdin, whose contents would otherwise turn up in a later
    // test. It has to run before dup2, or it would consume the original input.
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    dup2(Saved, 0);
    close(Saved);
    std::clearerr(stdin);
  }
};

TEST(PascalLibrary, ConsoleReadsStandardInput) {
  TLibrary L;
  {
    TStdinAs in("first\nsecond\n42\nlast");
    Variant a, b, c, n(0), z;
    L.Call(u"readln", {&a});
    EXPECT_EQ(L.Text(a), u"first");
    // read does not go past the line end, so c receives an empty text. The readln without
    // variables is then needed before 42 can be reached.
    L.Call(u"read", {&b, &c});
    EXPECT_EQ(L.Text(b), u"second");
    EXPECT_EQ(L.Text(c), u"");
    L.Call(u"readln", {});  // to the next line
    L.Call(u"readln", {&n});
    EXPECT_EQ(VarToInt(n), 42);
    L.Call(u"readln", {&z});  // the last line needs no line end
    EXPECT_EQ(L.Text(z), u"last");
    EXPECT_EQ(Raised([&] { L.Call(u"readln", {&z}); }), u"Read past the end of standard input");
  }
  {
    TStdinAs in("x\n");
    Variant n(0);
    EXPECT_EQ(Raised([&] { L.Call(u"readln", {&n}); }), u"'x' is not a valid integer value");
  }
  {
    TStdinAs in(nullptr);
    Variant a;
    EXPECT_EQ(Raised([&] { L.Call(u"readln", {&a}); }), u"Standard input is closed");
  }
  {
    // The scripter's input callback stands in for standard input.
    TStdinAs in(nullptr);
    Integer asked = 0;
    // The counter shows that the callback is asked once for each variable. Descriptor 0 is closed
    // meanwhile, so a read from it would raise.
    L.S.OnReadInput = [&](TZelScripter&, String& T) { T = u"given " + IntToStr(++asked); };
    Variant a, b;
    L.Call(u"readln", {&a, &b});
    EXPECT_EQ(L.Text(a), u"given 1");
    EXPECT_EQ(L.Text(b), u"given 2");
  }
}

// ---- whole scripts ---------------------------------------------------------------------

// Scripts call the routines of the language's namespace and top-level host
// routines through the engine's host invocation.
TEST(PascalLibraryScripts, RoutinesCalledFromAScript) {
  // i goes through 5, 6, 11 and 9, and s through 'abcdef', 'aef' and 'aXYef', so the printed line
  // proves that by-reference arguments reach the script's variables. Run returns errors as text,
  // which is why its result is searched for "error:".
  TScripterFixture f;
  String printed;
  f.S.OnPrint = [&](TZelScripter&, const String& T) { printed += T; };
  const String out = f.Run(
      u"program P;\nvar i: Integer; s: string;\nbegin\n"
      u"  i := 5; Inc(i); Inc(i, 5); Dec(i, 2);\n"
      u"  s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2);\n"
      u"  WriteLn('a', 1);\n"
      u"  writeln(i, ' ', s, ' ', Copy('abc', 0, 2), Pos('x', 'abc'), ' ', Trunc(5000000000.5), ' ', Round(2.5), Chr(65));\n"
      u"end.\n");
  EXPECT_EQ(out.find(u"error:"), String::npos) << U8(out);
  EXPECT_EQ(printed, u"a1\r\n9 aXYef ab0 5000000000 2A\r\n");
}

// IOResult answers the code of the last failed file operation and clears it:
// a script that catches the error reads the code once.
TEST(PascalLibraryScripts, IOResultGivesTheLastFileErrorOnce) {
  TTempDir tmp;
  std::ofstream((tmp.Dir / "word.txt").string()) << "abc\n";
  const String word = tmp.Path("word.txt"), missing = tmp.Path("none.txt"), out = tmp.Path("out.txt");
  // noDir lies in a folder that does not exist and dir is the temporary folder itself, so Rewrite
  // fails on them for different reasons, with codes 3 and 5.
  const String noDir = tmp.Path("nodir/x.txt"), dir = tmp.Path("");
  // The codes from 102 up follow the state of F: 102 not assigned, 103 assigned but not open, 104
  // open only for writing, 105 open only for reading, and 106 for 'abc' read into an Integer.
  struct TIOCase {
    String Statements;
    Integer Code;
  } cases[] = {
      {u"AssignFile(F, '" + missing + u"'); try Reset(F) except end;", 2},
      {u"AssignFile(F, '" + missing + u"'); try Append(F) except end;", 2},
      {u"AssignFile(F, '" + noDir + u"'); try Rewrite(F) except end;", 3},
      {u"AssignFile(F, '" + dir + u"'); try Rewrite(F) except end;", 5},
      {u"try Reset(F) except end;", 102},
      {u"AssignFile(F, '" + word + u"'); try Readln(F, S) except end;", 103},
      {u"AssignFile(F, '" + word + u"'); try CloseFile(F) except end;", 103},
      {u"AssignFile(F, '" + out + u"'); Rewrite(F); try Readln(F, S) except end; CloseFile(F);", 104},
      {u"AssignFile(F, '" + word + u"'); Reset(F); try Writeln(F, 'x') except end; CloseFile(F);", 105},
      {u"AssignFile(F, '" + word + u"'); Reset(F); try Readln(F, I) except end; CloseFile(F);", 106},
      // Success leaves no code; a second failure replaces the first.
      {u"AssignFile(F, '" + out + u"'); Rewrite(F); Writeln(F, 'x'); CloseFile(F);", 0},
      {u"AssignFile(F, '" + missing + u"'); try Reset(F) except end; try Writeln(F, 'x') except end;", 103},
  };
  for (const TIOCase& c : cases) {
    // The script reads the code twice, so each case expects its code and then 0, and it leaves
    // nothing behind for the next case.
    TScripterFixture f;
    const String result = f.Run(u"program P;\nvar F: TextFile; I: Integer; S: string;\nbegin\n" + c.Statements +
                                u"\nprint IOResult; print IOResult;\nend.\n");
    EXPECT_EQ(result, IntToStr(c.Code) + u"\n0\n") << U8(c.Statements);
  }
  // The error a script does not catch carries its code too.
  TScripterFixture g;
  // The 4 after the @ is the script line of the failing Reset.
  EXPECT_EQ(U8(g.Run(u"program P;\nvar F: TextFile;\nbegin\nAssignFile(F, '" + missing + u"'); Reset(F);\nend.\n")),
            "error: File not found: " + U8(missing) + " @4");
  // Read from C++ after the run has ended, the code is still there although the script stopped on
  // the error.
  EXPECT_EQ(IOResult(), 2);
}

struct TRunResult {
  // Stays -1 for a run that did not exit normally, such as one ended by a signal.
  int Code = -1;
  std::string Out, Err;
};

std::string ToolPath() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the length it returns.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // Without a usable link, the bare name leaves it to the shell to find the tool on its search
  // path.
  if (n <= 0) return "zelrun";
  std::string exe(buf, size_t(n));
  // The tool is expected in a folder beside that of the test program: /b/tests/t leads to
  // /b/tests/../tools/zelrun.
  return exe.substr(0, exe.rfind('/')) + "/../tools/zelrun";
}

std::string Slurp(const std::filesystem::path& Path) {
  std::ifstream in(Path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs zelrun on Source with standard input read from Input ("<closed>": none).
TRunResult RunTool(const TTempDir& Tmp, const std::string& Source, const std::string& Input) {
  const auto file = Tmp.Dir / "prog.pas";
  // Both temporary streams are closed at the end of their statements, so the files are complete
  // before the tool starts. A second run in the same folder overwrites them.
  std::ofstream(file) << Source;
  std::ofstream(Tmp.Dir / "input.txt") << Input;
  const std::string redirect =
      Input == "<closed>" ? std::string("<&-") : "<'" + (Tmp.Dir / "input.txt").string() + "'";
  // Single quotes keep blanks in the paths together, so the paths themselves must contain no
  // single quote. Output and errors go to separate files and can be checked apart.
  const std::string cmd = "'" + ToolPath() + "' '" + file.string() + "' " + redirect + " >'" +
                          (Tmp.Dir / "out").string() + "' 2>'" + (Tmp.Dir / "err").string() + "'";
  TRunResult r;
  int st = std::system(cmd.c_str());
  // system returns a wait status, from which the exit code has to be extracted.
  r.Code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.Out = Slurp(Tmp.Dir / "out");
  r.Err = Slurp(Tmp.Dir / "err");
  return r;
}

TEST(PascalLibraryScripts, ZelrunReadsStandardInput) {
  TTempDir tmp;
  const std::string prog =
      "program Echo;\nvar s: string; n: Integer;\nbegin\n  n := 0;\n  readln(s);\n  readln(n);\n"
      "  write('got ', s);\n  writeln(' and ', n * 2);\n  print 'done';\nend.\n";
  TRunResult r = RunTool(tmp, prog, "hello\n21\n");
  EXPECT_EQ(r.Code, 0) << r.Err;
  // write leaves the line open, so the text of writeln joins it, and 21 is doubled to 42.
  EXPECT_EQ(r.Out, "got hello and 42\ndone\n");
  // Input that ends early, and no input at all, end the run with an error.
  r = RunTool(tmp, prog, "hello\n");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("Read past the end of standard input"), std::string::npos) << r.Err;
  r = RunTool(tmp, prog, "<closed>");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("Standard input is closed"), std::string::npos) << r.Err;
  // The second line exists this time, so the error comes from the conversion and not from missing
  // input.
  r = RunTool(tmp, prog, "hello\nabc\n");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("is not a valid integer value"), std::string::npos) << r.Err;
}

}  // namespace
