// The array class TZELArray as scripts use it: made by its constructor, asked
// through the array methods and freed like any object.
#include <gtest/gtest.h>

#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_REGISTER.h"

#include "tests/script/scripter/ScripterFixture.h"

namespace {

using TArrayCase = TScriptProgram;

class ArrayClass : public TScriptProgramTest<> {};

TEST_P(ArrayClass, RunsFromScripts) {
  RunProgram();
}

const TArrayCase Cases[] = {
    // Create takes upper bounds: [2] holds three elements.
    {"one_dimension",
     u"var a: TZELArray; begin a := TZELArray.Create([2]); print isZelArray(a); print a.DimCount; "
     u"print a.Length; print Low(a); print High(a); a[0] := 'x'; a[2] := 5; print a[0]; print a[2]; "
     u"print a[1] = null; print a.ClassName; end.",
     u"True\n1\n3\n0\n2\nx\n5\nTrue\nTZELArray\n"},
    {"two_dimensions_with_range_checks",
     u"var a: Variant; begin a := TZELArray.Create([3, 2]); print a.DimCount; print High(a); a[3, 2] := 'z'; "
     u"print a[3, 2]; try a[4, 0] := 1; except print 'range'; end; try print a[0, 3]; except print 'range'; end; "
     u"end.",
     u"2\n3\nz\nrange\nrange\n"},
    {"methods_on_a_created_array",
     u"var a: Variant; begin a := TZELArray.Create([2, 1]); a.Put([2, 1], 'x'); print a.Get([2, 1]); "
     u"print a[2, 1]; a.ClearIndexes; print a.AddIndex(1); print a.AddIndex(0); a._Put(7); print a[1, 0]; "
     u"print a._Get; try a.Get([3, 0]); except print 'range'; end; end.",
     u"x\nx\n0\n1\n7\n7\nrange\n"},
    // The same kind of value ZelArray gives: it mixes with one.
    {"same_kind_as_zel_array",
     u"var a, b: Variant; begin a := TZELArray.Create([1]); b := ZelArray(2); a[1] := 'p'; b[1] := a[1]; "
     u"print b[1]; print isZelArray(a) and isZelArray(b); print a.Length = b.Length; end.",
     u"p\nTrue\nTrue\n"},
    {"freed_by_free_and_destroy",
     u"var a, b: Variant; n: Integer; begin a := TZELArray.Create([4]); b := TZELArray.Create([1, 1]); "
     u"n := ScriptObjectListCount; a.Free; print Assigned(a); Destroy(b); print Assigned(b); "
     u"print n - ScriptObjectListCount; end.",
     u"False\nFalse\n2\n"},
    {"made_in_a_loop",
     u"var a: Variant; i, s: Integer; begin s := 0; for i := 0 to 9 do begin a := TZELArray.Create([i]); "
     u"a[i] := i; s := s + High(a) + a[i]; a.Free; end; print s; end.",
     u"90\n"},
    {"empty_dimension",
     u"var a: Variant; begin a := TZELArray.Create([-1]); print a.Length; try print a[0]; except print 'range'; end; "
     u"end.",
     u"0\nrange\n"},
    // A bound below -1 comes from a variable: a negative literal is a set
    // element, refused before the call. Bad bounds are the script's to catch.
    {"bad_bounds_are_catchable",
     u"var a, b: Variant; begin b := ZelArray(2); b[0] := 1; b[1] := -2; "
     u"try a := TZELArray.Create(b); except print 'negative'; end; "
     u"try a := TZELArray.Create([100000, 100000]); except print 'too big'; end; print isZelArray(a); end.",
     u"negative\ntoo big\nFalse\n"},
    // A wrong argument count ends the run, as for any host method.
    {"missing_bounds",
     u"var a: Variant; begin try a := TZELArray.Create; except print 'caught'; end; end.",
     u"error: Not enough parameters @1"},
    {"too_many_arguments",
     u"var a: Variant; begin\r\n a := TZELArray.Create([1], [2]); end.",
     u"error: Too many parameters @2"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ArrayClass, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

TEST(ArrayClassDefinition, HoldsTheSevenMethodsAsAScriptArrayClass) {
  TZELClassDefinition* k = GlobalDefinitions->FindClassByHost(TZELArray::StaticClass());
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->ClassKind, 5);
  EXPECT_LT(k->Index, Integer(StandardDefinitionCount));
  std::vector<String> names;
  for (Integer i = 0; i < GlobalDefinitions->Count(); ++i)
    if (GlobalDefinitions->Records(i)->Owner == k && GlobalDefinitions->Records(i)->Kind == dkMethod)
      names.push_back(GlobalDefinitions->Records(i)->Name);
  EXPECT_EQ(names, (std::vector<String>{u"Create", u"Get", u"Put", u"ClearIndexes", u"AddIndex", u"_Get", u"_Put"}));
}

}  // namespace
