// The engine's arrays and the set functions over them, through their own API.
#include <gtest/gtest.h>

#include "script/host/ZEL_ARRAYS.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Get delivers the element through its second argument, so this wrapper returns it by value for
// use inside an EXPECT.
Variant Elem(TZELArray& A, std::vector<Integer> I) {
  Variant v;
  A.Get(I, v);
  return v;
}

// A one-dimensional Variant array value of the fixture's scripter.
Variant ArrayOf(TZelScripter& S, std::initializer_list<Variant> Items) {
  // The constructor takes the highest index of a dimension, not its length: three items give 2,
  // and an empty list gives -1, an array of length 0. Casting before the subtraction matters,
  // since an unsigned 0 - 1 would wrap.
  auto* a = new TZELArray({Integer(Items.size()) - 1}, 1);
  Integer i = 0;
  for (const Variant& v : Items) a->Put({i++}, v);
  return NewArrayValue(S, a);
}

String Text(TZelScripter& S, const Variant& V) { return S.ValueToText(V); }

TEST(ScriptArrays, ShapesAndResizingKeepElementsInPlace) {
  TZELArray empty({-1}, 1);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.Count, 0);

  // Bound 19 makes 20 elements, and each holds ten times its index, so a moved element shows up at
  // once.
  TZELArray a({19}, typeINTEGER);
  for (Integer i = 0; i < 20; ++i) a.Put({i}, Variant(i * 10));
  a.SetLength(10);
  EXPECT_EQ(a.GetLength(), 10);
  EXPECT_EQ(Elem(a, {9}), Variant(90));
  a.SetLength(12);  // grown elements start at the element type's zero
  EXPECT_EQ(Elem(a, {11}), Variant(0));
  EXPECT_EQ(Elem(a, {3}), Variant(30));
  a.SetLength(0);
  EXPECT_EQ(a.Count, 0);

  // Lengths 5 and 2; each element remembers its indexes.
  TZELArray m({4, 1}, 1);
  for (Integer i = 0; i < 5; ++i)
    for (Integer j = 0; j < 2; ++j) m.Put({i, j}, Variant(i * 10 + j));
  // SetLength changes the first dimension and leaves the second, so 5 by 2 becomes 3 by 2. Each
  // survivor must still be found under its own pair of indexes, not just somewhere in the storage.
  m.SetLength(3);
  ASSERT_EQ(m.Lengths, (std::vector<Integer>{3, 2}));
  for (Integer i = 0; i < 3; ++i)
    for (Integer j = 0; j < 2; ++j) EXPECT_EQ(Elem(m, {i, j}), Variant(i * 10 + j)) << i << "," << j;
  // Widening the second dimension changes the distance between elements, so a flat copy would
  // misplace them. {2, 1} must still read 21, while {2, 3}, new here, reads as empty.
  m.Redim({3, 3});
  EXPECT_EQ(Elem(m, {2, 1}), Variant(21));
  EXPECT_TRUE(VarIsEmpty(Elem(m, {2, 3})));
}

TEST(ScriptArrays, AccessIsCheckedAndGrowingFormsEnlarge) {
  // Bounds 2 and 1 allow indexes 0..2 and 0..1, so {3, 0} and {0, 2} each miss by one in a
  // different dimension.
  TZELArray m({2, 1}, 1);
  struct TCase {
    std::vector<Integer> Indexes;
    const Char* Message;
  } cases[] = {{{1}, errNotEnoughParameters}, {{1, 1, 1}, errTooManyParameters}, {{3, 0}, errRangeCheck},
               {{0, 2}, errRangeCheck},       {{-1, 0}, errRangeCheck}};
  for (const TCase& c : cases) {
    try {
      m.Put(c.Indexes, Variant(1));
      ADD_FAILURE() << "no failure for case " << c.Indexes.size();
    } catch (const Exception& E) {
      // A range error is the program's (a try statement catches it); a wrong
      // number of indexes is the engine's failure.
      EXPECT_EQ(E.Message, String(c.Message));
      // The right-hand side compares pointers, not text, so a range case in the table must name
      // errRangeCheck itself.
      EXPECT_EQ(dynamic_cast<const TZELScriptFailure*>(&E) != nullptr, c.Message != errRangeCheck);
    }
  }
  // The current index list is built step by step: clear it first, then add one index per dimension
  // in order. Indexes 4 and 3 lie outside the present bounds, and the growing write extends the
  // lengths to index + 1, giving 5 and 4.
  m.ClearIndexes();
  m.AddIndex(4);
  m.AddIndex(3);
  m.PutCurrentGrow(Variant(7));
  EXPECT_EQ(m.Lengths, (std::vector<Integer>{5, 4}));
  EXPECT_EQ(Elem(m, {4, 3}), Variant(7));
  // The number of dimensions follows the lengths; a write of another is refused.
  EXPECT_THROW(m.SetDimCount(1), TZELScriptFailure);
  // Setting the count the array already has is accepted; an exception here would fail the test.
  m.SetDimCount(2);
}

TEST(ScriptArrays, TypedArraysConvertWhatIsStored) {
  TZELArray ints({1}, typeINTEGER);
  ints.Put({0}, Variant(u"12"));
  EXPECT_EQ(Elem(ints, {0}).VType, varInteger);
  EXPECT_EQ(Elem(ints, {0}), Variant(12));
  TZELArray strs({0}, typeSTRING);
  // An element never written reads as an empty string, the zero of its type, and not as an empty
  // Variant.
  EXPECT_EQ(Elem(strs, {0}), Variant(String()));
  strs.Put({0}, Variant(5));
  EXPECT_EQ(Elem(strs, {0}), Variant(u"5"));
  // Clone returns a new array that the caller must delete, hence the unique_ptr. The copy keeps
  // the element type as well as the values.
  std::unique_ptr<TZELArray> c(ints.Clone());
  EXPECT_EQ(c->ElemTypeId, typeINTEGER);
  EXPECT_EQ(Elem(*c, {0}), Variant(12));
}

TEST(ScriptArrays, TextOfArrays) {
  TScripterFixture f;
  EXPECT_EQ(Text(f.S, ArrayOf(f.S, {Variant(1), Variant(u"a"), Variant(2.5)})), u"[1,a,2.5]");
  auto* m = new TZELArray({1, 2}, 1);
  for (Integer i = 0; i < 2; ++i)
    for (Integer j = 0; j < 3; ++j) m->Put({i, j}, Variant(u"e" + IntToStr(i) + IntToStr(j)));
  // The last index forms the outer list: lengths 2 and 3 print as three groups of two, with the
  // first index running fastest inside a group.
  EXPECT_EQ(Text(f.S, NewArrayValue(f.S, m)), u"[[e00,e10],[e01,e11],[e02,e12]]");
  Variant self = ArrayOf(f.S, {Variant()});
  // The array now contains itself, so the text routine has to notice the cycle and print dots
  // instead of recursing without end.
  ValueToArray(self)->Put({0}, self);
  EXPECT_EQ(Text(f.S, self), u"[...]");
  EXPECT_EQ(Text(f.S, ArrayOf(f.S, {})), u"[]");
}

TEST(ScriptArrays, ElementsDroppedByAShrinkAreReleased) {
  TScripterFixture f;
  TZELScriptObject* held = f.S.ScriptObjects().NewObject(nullptr, 0);
  Variant arr = ArrayOf(f.S, {Variant(1), held->ToValue()});
  ValueToArray(arr)->SetLength(1);
  // This must be an ASSERT, because the next line reads a field of the object. The shrink marks
  // the dropped object as collectable but does not destroy it on the spot.
  ASSERT_TRUE(f.S.ScriptObjects().IsAlive(held));
  EXPECT_EQ(held->Collectable, 1);
}

TEST(ScriptSets, HostSetsRoundTripThroughArrays) {
  TScripterFixture f;
  Variant v;
  SetToArray(0, f.S, v);
  EXPECT_EQ(Text(f.S, v), u"[]");
  SetToArray((1 << 1) | (1 << 3) | (1 << 31), f.S, v);
  EXPECT_EQ(Text(f.S, v), u"[1,3,31]");
  // The comparison is unsigned because member 31 occupies the sign bit of a 32-bit integer.
  EXPECT_EQ(std::uint32_t(ArrayToSet(v)), (1u << 1) | (1u << 3) | (1u << 31));
  EXPECT_EQ(ArrayToSet(ArrayOf(f.S, {Variant(0), Variant(5), Variant(31)})), (1 << 0) | (1 << 5) | Integer(1u << 31));
  // Members outside 0..31 belong to no 32-bit set: refused, not folded.
  EXPECT_THROW(ArrayToSet(ArrayOf(f.S, {Variant(260)})), TZELScriptFailure);
  // 32 is the first value past the range. Folded modulo 32 it would pass for member 0, and 260 for
  // member 4.
  EXPECT_THROW(ArrayToSet(ArrayOf(f.S, {Variant(32)})), TZELScriptFailure);
  EXPECT_THROW(ArrayToSet(Variant(3)), TZELScriptFailure);

  PTypeInfo e = DeclareEnumType(u"TArrTestStyle", {u"fsBold", u"fsItalic", u"fsBoldItalic"});
  PTypeInfo s = DeclareSetType(u"TArrTestStyles", e);
  // Ordinals 0, 1 and 2 stand for bits 1, 2 and 4, so the first two names together give 3.
  EXPECT_EQ(SetFromNames(s, u"[fsBold, fsItalic]"), 3);
  // Whole names only: fsBoldItalic does not name fsBold or fsItalic.
  EXPECT_EQ(SetFromNames(s, u"[fsBoldItalic]"), 4);
  EXPECT_EQ(SetFromNames(s, u"[]"), 0);
}

TEST(ScriptSets, OperatorsOnArrays) {
  TScripterFixture f;
  auto A = [&](std::initializer_list<Variant> L) { return ArrayOf(f.S, L); };
  Variant r;
  // Duplicates collapse even when they come from a single operand, and the results keep the order
  // of first appearance.
  SetUnion(A({1, 2, 2}), A({2, 3}), r);
  EXPECT_EQ(Text(f.S, r), u"[1,2,3]");
  SetDifference(A({1, 2, 2, 3}), A({2}), r);
  EXPECT_EQ(Text(f.S, r), u"[1,3]");
  SetIntersection(A({1, 2, 2}), A({2, 3}), r);
  EXPECT_EQ(Text(f.S, r), u"[2]");
  EXPECT_TRUE(SetStrictSubset(A({1}), A({1, 2})));
  // Duplicates are not collapsed first here: the two arrays have equal lengths, and the answer is
  // no although 1 occurs in both. SetEqual below does ignore repeats and order.
  EXPECT_FALSE(SetStrictSubset(A({1, 1}), A({1, 2})));
  EXPECT_FALSE(SetStrictSubset(A({1, 2}), A({2, 1})));
  EXPECT_TRUE(SetSubset(A({}), A({1})));
  EXPECT_TRUE(SetEqual(A({1, 2}), A({2, 1, 1})));
  EXPECT_TRUE(SetContains(Variant(2), A({1, 2})));
  // With an array on the left the question is whether all its members are present; with a single
  // value it is plain membership.
  EXPECT_TRUE(SetContains(A({2, 1}), A({1, 2, 3})));
  EXPECT_FALSE(SetContains(A({4}), A({1, 2, 3})));
  EXPECT_TRUE(ValuesEqual(&f.S, Variant(2), Variant(2.0), -1, -1));
  EXPECT_FALSE(ValuesEqual(&f.S, Variant(2), Variant(u"2"), -1, -1));
  EXPECT_TRUE(ValuesEqual(&f.S, A({1, 2}), A({1, 2}), -1, -1));
  EXPECT_FALSE(ValuesEqual(&f.S, A({1, 2}), A({2, 1}), -1, -1));
  // Passing typeSET for one operand switches from comparison by position to comparison as sets, so
  // the order no longer matters.
  EXPECT_TRUE(ValuesEqual(&f.S, A({1, 2}), A({2, 1}), typeSET, -1));
  EXPECT_THROW(SetUnion(Variant(1), A({1}), r), TZELScriptFailure);
}

}  // namespace
