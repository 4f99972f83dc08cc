// Arrays and sets as scripts use them: static arrays with their own bounds,
// dynamic and multi-dimensional arrays resized in place, arrays of arrays,
// the published members of an array, and sets compared in the script and
// handed to and from host routines.
#include <gtest/gtest.h>

#include "platform/gui/Graphics.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TRunCase {
  const char* Script;
  const char* Output;  // or "error: <message> @<line>"; a final "*" matches any rest
};

void RunTable(const TRunCase* Cases, size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    TScripterFixture F;
    const std::string out = StringToUtf8(F.Run(Utf8ToString(Cases[i].Script)));
    std::string want = Cases[i].Output;
    if (!want.empty() && want.back() == '*') {
      want.pop_back();
      EXPECT_EQ(out.substr(0, want.size()), want) << Cases[i].Script;
    } else {
      EXPECT_EQ(out, want) << Cases[i].Script;
    }
  }
}

TEST(ArraysInScripts, StaticDynamicAndMultiDimensional) {
  const TRunCase cases[] = {
      // A static array keeps its declared bounds.
      {"var b: array[1..3] of Integer; m: array[2..4, 0..1] of Integer;\n"
       "begin b[3] := 7; print(b[3]); print(Length(b)); print(Low(b)); print(High(b));\n"
       "m[4, 1] := 5; print(m[4, 1]); print(Low(m, 1)); print(High(m, 2)); end.",
       "7\n3\n1\n3\n5\n2\n1\n"},
      {"var b: array[1..3] of Integer;\nbegin\nb[4] := 1;\nend.", "error: Range check error*"},
      {"var b: array[1..3] of Integer;\nbegin\nb[0] := 1;\nend.", "error: Range check error*"},
      // Dynamic: SetLength keeps the elements that remain; indexes are checked,
      // and the range error is the program's to catch.
      {"var a: array of Integer; i: Integer;\n"
       "begin SetLength(a, 4); for i := 0 to 3 do a[i] := i * i; SetLength(a, 2); print(a); SetLength(a, 3);\n"
       "print(a[1]); print(High(a));\n"
       "try a[3] := 1; except print('caught'); end; end.",
       "[0,1]\n1\n2\ncaught\n"},
      // Several dimensions: each element stays at its indexes when the array
      // grows or shrinks in any dimension.
      {"var a: array of Integer; i, j: Integer;\n"
       "begin SetLength(a, 3, 2); for i := 0 to 2 do for j := 0 to 1 do a[i, j] := i * 10 + j;\n"
       "print(a); SetLength(a, 4, 3); print(a[2, 1]); print(a[1, 0]); print(a[3, 2]);\n"
       "SetLength(a, 2, 1); print(a); print(Length(a)); print(High(a, 2)); end.",
       "[[0,10,20],[1,11,21]]\n21\n10\n0\n[[0,10]]\n2\n0\n"},
      {"var a: array of Integer;\nbegin SetLength(a, 2, 2);\nprint(a[1]);\nend.", "error: Not enough parameters @3"},
      {"var a: array of Integer;\nbegin SetLength(a, 2, 2);\nprint(a[1, 1, 1]);\nend.",
       "error: Too many parameters @3"},
      // Published members: DimCount and Length read; Length written resizes; a
      // DimCount that is not the array's own is refused; Owner keeps a value.
      {"var a: array of Integer;\n"
       "begin SetLength(a, 3, 2); print(a.DimCount); print(a.Length); a.Length := 5; print(Length(a));\n"
       "print(High(a, 2)); a.DimCount := 2; a.Owner := 'me'; print(a.Owner); end.",
       "2\n3\n5\n1\nme\n"},
      {"var a: array of Integer;\nbegin SetLength(a, 3, 2);\na.DimCount := 1;\nend.", "error: Incompatible types @3"},
  };
  RunTable(cases, std::size(cases));
}

TEST(ArraysInScripts, ArraysOfArrays) {
  const TRunCase cases[] = {
      // a[i][j] and a[i, j] name the same element; the inner arrays are shared
      // with the variables they came from, as dynamic arrays are.
      {"var a: array of array of Integer; b, c: array of Integer;\n"
       "begin SetLength(a, 2); SetLength(b, 2); SetLength(c, 3); a[0] := b; a[1] := c;\n"
       "a[0][1] := 3; a[1, 2] := 7; print(a); print(a[0, 1] + a[1][2]); print(b[1]);\n"
       "SetLength(a[1], 1); print(Length(c)); end.",
       "[[0,3],[0,0,7]]\n10\n3\n1\n"},
      {"var a: array[0..1] of array[0..2] of Integer;\n"
       "begin a[1][2] := 3; a[0][0] := 1; print(a[1][2] + a[0][0]); print(a[1]); end.",
       "4\n[0,0,3]\n"},
      {"var a: array of array of Integer; b: array of Integer;\n"
       "begin SetLength(a, 1); SetLength(b, 2); a[0] := b;\nprint(a[0, 2]);\nend.",
       "error: Range check error @3"},
      // An element that holds no array cannot be indexed further.
      {"var a: array of Integer;\nbegin SetLength(a, 2);\nprint(a[0, 1]);\nend.", "error: Too many parameters @3"},
  };
  RunTable(cases, std::size(cases));
}

TEST(SetsInScripts, ComparisonOperators) {
  const TRunCase cases[] = {
      {"var s, t: set of Byte; begin s := [1, 2]; t := [2, 1, 3];\n"
       "print(s < t); print(t > s); print(s <= t); print(t >= s); print(s = t); print(s <> t);\n"
       "print(t < t); print(t <= t); print(s >= t); print([3, 2, 1] = t); print([] <= s); end.",
       "True\nTrue\nTrue\nTrue\nFalse\nTrue\nFalse\nTrue\nFalse\nTrue\nTrue\n"},
      // Unary plus gives a copy: changing it leaves the set it came from.
      {"var s, t: set of Byte; begin s := [1, 2]; t := +s; print(t = s); t := t + [5]; print(s); print(t);\n"
       "t := t - [1]; print(t); print(s * t); end.",
       "True\n[1,2]\n[1,2,5]\n[2,5]\n[2]\n"},
  };
  RunTable(cases, std::size(cases));
}

// Host routines over the platform's font styles (fsBold 0 .. fsStrikeOut 3).
Integer WithBold(Integer S) { return S | 1; }
Integer Identity(Integer S) { return S; }

void RegisterStyleRoutines() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRTTIType(TypeInfoOf<TFontStyles>());
  RegisterRoutine(u"function WithBold(S: TFontStyles): TFontStyles;", HostRoutine(&WithBold), -1);
  RegisterRoutine(u"function StylesOrDefault(S: TFontStyles = [fsItalic, fsStrikeOut]): TFontStyles;",
                  HostRoutine(&Identity), -1);
}

TEST(SetsInScripts, RoundTripThroughHostRoutines) {
  RegisterStyleRoutines();
  const TRunCase cases[] = {
      {"var s: set of Byte; begin s := WithBold([2]); print(s); print(s = [0, 2]); print([2] < s);\n"
       "print(WithBold(s) = s); print(s >= WithBold([])); print(StylesOrDefault()); print(StylesOrDefault([])); end.",
       "[0,2]\nTrue\nTrue\nTrue\nTrue\n[1,3]\n[]\n"},
      // A member beyond the set type's range is refused, not folded.
      {"begin\nprint(WithBold([5]));\nend.", "error: Range check error @2"},
      {"begin\nprint(WithBold([40]));\nend.", "error: Range check error @2"},
  };
  RunTable(cases, std::size(cases));
}

}  // namespace
