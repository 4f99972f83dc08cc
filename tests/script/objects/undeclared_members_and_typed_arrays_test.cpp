// Members a declared script class does not have, and the initial elements of
// typed dynamic arrays.
#include <gtest/gtest.h>

#include "tests/script/scripter/ScripterFixture.h"

namespace {

using TCase = TScriptProgram;

class ScriptPrograms : public TScriptProgramTest<> {};

TEST_P(ScriptPrograms, GiveTheirOutput) {
  RunProgram();
}

const TCase Cases[] = {
    // The linker refuses a member the declared class lacks, at its position.
    {"undeclared_member_of_a_declared_class_is_refused",
     u"program P;\r\ntype TA = class X: Integer; end;\r\nvar o: TA;\r\nbegin o := TA.Create;\r\n"
     u"  o.Extra := 5; end.",
     u"error: Property \"Extra\" not found @5"},
    // With declarations off, or through a Variant, the write creates the member
    // on that instance only: another instance has none to read.
    {"declarations_off_create_the_member",
     u"program P;\r\n{$DEFINE DECLARE_OFF}\r\ntype TA = class X: Integer; end;\r\nvar o, p: TA;\r\n"
     u"begin o := TA.Create; p := TA.Create; o.Extra := 5; o.Extra := o.Extra + 1; print o.Extra; o.X := 2; "
     u"print o.X;\r\nprint p.Extra; end.",
     u"error: Property \"Extra\" not found @6"},
    {"a_variant_holding_the_object_creates_the_member",
     u"program P;\r\ntype TA = class X: Integer; end;\r\nvar v: Variant;\r\n"
     u"begin v := TA.Create; v.Extra := 'e'; print v.Extra; end.",
     u"e\n"},
    // SetLength gives each new element its type's initial value.
    {"typed_elements_start_with_their_initial_value",
     u"program P;\r\ntype TA = class end; TInts = array of Integer;\r\n"
     u"var a: array of Integer; s: array of String; d: array of Double; o: array of TA; b: array of Boolean;\r\n"
     u"  n1, n2: TInts;\r\n"
     u"begin print Length(a); print High(a); SetLength(a, 3); SetLength(s, 2); SetLength(d, 2); SetLength(o, 2);\r\n"
     u"SetLength(b, 1); SetLength(n1, 2); SetLength(n2, 1);\r\n"
     u"print a; print a[2] + 1; print '[' + s[1] + ']'; print d[1] + 0.5; print o[1] = nil; print b; print n1; print n2;\r\n"
     u"a[1] := 7; SetLength(a, 5); print a; SetLength(a, 2, 2); print a; end.",
     u"0\n-1\n[0,0,0]\n1\n[]\n0.5\nTrue\n[False]\n[0,0]\n[0]\n[0,7,0,0,0]\n[[0,7],[0,0]]\n"},
    // Fields and locals of array types start empty and typed too, a local afresh
    // on every call.
    {"fields_and_locals",
     u"program P;\r\ntype TA = class Items: array of Integer; Names: array of String; end;\r\n"
     u"procedure Fill(N: Integer);\r\nvar l: array of Integer; i: Integer;\r\n"
     u"begin print Length(l); SetLength(l, N); for i := 1 to N - 1 do l[i] := l[i] + i; print l; end;\r\n"
     u"var o: TA;\r\nbegin o := TA.Create; SetLength(o.Items, 2); print o.Items; SetLength(o.Names, 1); "
     u"print o.Names[0] + '!'; Fill(3); Fill(2); end.",
     u"[0,0]\n!\n0\n[0,1,2]\n0\n[0,1]\n"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptPrograms, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

}  // namespace
