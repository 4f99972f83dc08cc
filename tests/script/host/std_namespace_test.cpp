// The standard routines over the routine frame, as a host call runs them, and
// the order of the standard namespace's entries.
#include <gtest/gtest.h>

#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// Runs a standard routine without any script. Args and Result are members because the routine's
// frame holds pointers to them, and because tests look into Args afterwards to see what a routine
// wrote back to its caller.
struct StdRoutines : ::testing::Test {
  TZelScripter S;
  std::vector<Variant> Args;
  Variant Result;
  Variant Call(const String& Name, std::vector<Variant> A) {
    auto* d = dynamic_cast<TZELMethodDefinition*>(GlobalDefinitions->FindDefinition(Name, dkMethod, nullptr));
    EXPECT_NE(d, nullptr) << StringToUtf8(Name);
    // EXPECT_NE records a failure but does not stop, so an unknown name has to leave here before d
    // is used.
    if (!d || !d->Callback) return Variant();
    // -1: a routine that takes any number of arguments (SetLength, High, Low).
    if (d->ParamCount >= 0) {
      EXPECT_EQ(d->ParamCount, Integer(A.size())) << StringToUtf8(Name);
    }
    // Args must have its final size before the addresses of its elements are taken below; resizing
    // it before the callback returns would leave the frame with dangling pointers.
    Args = std::move(A);
    TZELMethodBody& b = S.MethodBody();
    // The body belongs to the scripter and is reused by successive calls, so it is reset before
    // the new count, parameters and result are set.
    b.Reset();
    b.ParamCount = Integer(Args.size());
    for (size_t i = 0; i < Args.size(); ++i) b.Param(Integer(i)).Value = &Args[i];
    // Clearing keeps the previous call's answer from showing through when a routine sets no
    // result.
    Result.Clear();
    b.Result.Value = &Result;
    d->Callback(b);
    return Result;
  }
};

TEST_F(StdRoutines, ConversionsAndTests) {
  EXPECT_EQ(VarToInt(Call(u"Length", {Variant(String(u"abc"))})), 3);
  EXPECT_EQ(VarToInt(Call(u"Length", {Variant()})), 0);
  EXPECT_EQ(VarToInt(Call(u"Pred", {Variant(1)})), 0);
  EXPECT_DOUBLE_EQ(VarToDouble(Call(u"Succ", {Variant(1.5)})), 2.5);
  // A Currency value does not count as a number for this routine, while the Integer 2 on the next
  // line does.
  EXPECT_FALSE(VarToBool(Call(u"isNumber", {Variant(Currency(2))})));
  EXPECT_TRUE(VarToBool(Call(u"isNumber", {Variant(2)})));
  EXPECT_TRUE(VarToBool(Call(u"isString", {Variant(String(u"x"))})));
  EXPECT_TRUE(VarToBool(Call(u"isUndefined", {Variant()})));
  // The text is cut, not rounded: 12.7 gives 12, where rounding would give 13.
  EXPECT_EQ(VarToInt(Call(u"toInteger", {Variant(String(u"12.7"))})), 12);
  EXPECT_FALSE(VarToBool(Call(u"toBoolean", {Variant(String())})));
  Variant a = Call(u"CreateArray", {Variant(2)});
  ASSERT_TRUE(VarIsArray(a));
  // The argument of CreateArray is the high bound, so 2 yields the indexes 0, 1 and 2, three
  // elements.
  EXPECT_EQ(VarArrayHighBound(a, 1) - VarArrayLowBound(a, 1) + 1, 3);
  EXPECT_TRUE(VarToBool(Call(u"isVBArray", {a})));
}

TEST_F(StdRoutines, SetLengthWritesTheCallersString) {
  Call(u"SetLength", {Variant(String(u"abcdef")), Variant(3)});
  EXPECT_EQ(VarToStr(Args[0]), u"abc");
}

TEST_F(StdRoutines, ObjectsAndArrays) {
  TZELScriptObject* o = S.ScriptObjects().NewObject(nullptr, 1);
  const Variant ov = o->ToValue();
  EXPECT_TRUE(VarToBool(Call(u"Assigned", {ov})));
  Call(u"Destroy", {ov});
  EXPECT_TRUE(VarIsEmpty(Args[0]));
  // Destroy emptied the argument it was given, but ov is a separate copy that still refers to the
  // object. Assigned must therefore answer from whether the object is alive, not from the Variant
  // being empty.
  EXPECT_FALSE(VarToBool(Call(u"Assigned", {ov})));
  EXPECT_THROW(Call(u"DoNotDestroy", {Variant(3)}), TZELScriptFailure);

  auto* arr = new TZELArray({4}, 1);  // bounds 0..4
  const Variant av = NewArrayValue(S, arr);
  ASSERT_EQ(arr->GetLength(), 5);
  EXPECT_EQ(VarToInt(Call(u"Length", {av})), 5);
  // High is the last index, not the count.
  EXPECT_EQ(VarToInt(Call(u"High", {av})), 4);
  EXPECT_EQ(VarToInt(Call(u"Low", {av})), 0);
  // SetLength keeps the elements that remain.
  arr->Put({1}, Variant(7));
  // Call receives a copy of av, yet arr itself shrinks: the copies of an array value share one
  // array.
  Call(u"SetLength", {av, Variant(3)});
  EXPECT_EQ(arr->GetLength(), 3);
  Variant e;
  arr->Get({1}, e);
  EXPECT_EQ(VarToInt(e), 7);
  EXPECT_TRUE(VarToBool(Call(u"isZelArray", {av})));
}

TEST(StdNamespace, ComesFirstInItsOrder) {
  ASSERT_GT(StandardDefinitionCount, 0);
  const TZELDefinition* dump = GlobalDefinitions->FindDefinition(u"Dump", dkMethod, nullptr);
  const TZELDefinition* high = GlobalDefinitions->FindDefinition(u"High", dkMethod, nullptr);
  const TZELDefinition* maxInt = GlobalDefinitions->FindDefinition(u"MaxInt", dkConstant, nullptr);
  // The lookups are dereferenced below, so a missing one must end the test here.
  ASSERT_TRUE(dump && high && maxInt);
  EXPECT_LT(dump->Index, high->Index);
  EXPECT_LT(high->Index, maxInt->Index);
  // Indexes start at 0, so a standard entry's index stays below the count of standard entries.
  EXPECT_LT(maxInt->Index, StandardDefinitionCount);
  EXPECT_EQ(FindTypeAlias(u"DWord", true), u"Cardinal");
  EXPECT_EQ(VarToInt(static_cast<const TZELConstantDefinition*>(maxInt)->Value), 2147483647);
}

}  // namespace
