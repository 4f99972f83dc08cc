// Script objects and their heap: serials, freeing through the heap's own
// records, what the collection keeps, counted interfaces.
#include <gtest/gtest.h>

#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// Exercises script objects both on a bare heap and through a scripter that owns one. The heap
// tests create objects, link them through properties and then check which ones survive freeing or
// collection. The scripter tests cover serials, record copies and the error object, compiling a
// script first where a class record is needed. Object pointers do not keep anything alive, so
// after a free or a collection they are only passed to IsAlive or back to FreeObject.
TEST(ScriptObjects, SerialsNeverRepeatAcrossClearScript) {
  TZelScripter s;
  TZELScriptObject* a = s.ScriptObjects().NewObject(nullptr, 1);
  // Taken before ClearScript, so that a need not be read afterwards.
  const Int64 first = a->Serial();
  s.CreateModule(u"1");
  s.AppendSource(u"1", u"program P; begin end.");
  s.ClearScript();
  TZELScriptObject* b = s.ScriptObjects().NewObject(nullptr, 1);
  EXPECT_GT(b->Serial(), first);
  TZelScripter other;
  // A second scripter continues above the first one's serials, so numbering is not per heap.
  EXPECT_GT(other.ScriptObjects().NewObject(nullptr, 1)->Serial(), b->Serial());
}

TEST(ScriptObjects, FreeingGoesThroughTheHeapsRecord) {
  TZELScriptObjectList heap, otherHeap;
  TZELScriptObject* o = heap.NewObject(nullptr, 1);
  TZELScriptObject* foreign = otherHeap.NewObject(nullptr, 1);
  heap.FreeObject(o);
  EXPECT_FALSE(heap.IsAlive(o));
  heap.FreeObject(o);        // freed already: nothing is read from it
  heap.FreeObject(foreign);  // not this heap's
  EXPECT_TRUE(otherHeap.IsAlive(foreign));
  heap.FreeObject(nullptr);
  // The first call already brought the count to 0; the repeated, foreign and null calls must leave
  // it there.
  EXPECT_EQ(heap.Count(), 0);
}

// The root reaches inArray in three steps: outer's property 1 holds inField, whose property 2
// holds an array, whose element 1 holds inArray. An object created with 0 instead of 1 survives
// without a root and keeps what it refers to.
TEST(ScriptObjects, CollectionFollowsFieldsAndArrayElements) {
  TZELScriptObjectList heap;
  TZELScriptObject* outer = heap.NewObject(nullptr, 1);
  TZELScriptObject* inField = heap.NewObject(nullptr, 1);
  TZELScriptObject* inArray = heap.NewObject(nullptr, 1);
  TZELScriptObject* unreachable = heap.NewObject(nullptr, 1);
  TZELScriptObject* bound = heap.NewObject(nullptr, 0);  // lives with the scripter
  TZELScriptObject* heldByBound = heap.NewObject(nullptr, 1);
  outer->PutProperty(1, inField->ToValue());
  Variant arr = VarArrayCreate({0, 1}, varVariant);
  VarArrayPut(arr, inArray->ToValue(), {1});
  inField->PutProperty(2, arr);
  bound->PutProperty(1, heldByBound->ToValue());
  Variant root = outer->ToValue();
  heap.Collect({&root});
  EXPECT_TRUE(heap.IsAlive(outer));
  EXPECT_TRUE(heap.IsAlive(inField));
  EXPECT_TRUE(heap.IsAlive(inArray));
  EXPECT_FALSE(heap.IsAlive(unreachable));
  EXPECT_TRUE(heap.IsAlive(bound));
  EXPECT_TRUE(heap.IsAlive(heldByBound));
  // A cycle without a root goes.
  inArray->PutProperty(3, outer->ToValue());
  // The ring runs from outer through inField and the array to inArray and back, so each object is
  // still referred to; with no roots given, that does not save them.
  heap.Collect({});
  EXPECT_FALSE(heap.IsAlive(outer));
  EXPECT_FALSE(heap.IsAlive(inArray));
}

// Counts references but never deletes itself, so instances on the stack can be inspected after
// their last release.
struct TCounted : IInterface {
  Integer Refs = 0;
  Integer _AddRef() override { return ++Refs; }
  Integer _Release() override { return --Refs; }
};

TEST(ScriptObjects, InterfacesAreHeldByACountedReference) {
  TCounted a, b;
  {
    // The heap lives in an inner scope so that its destruction, which frees o, comes before the
    // final check on b.
    TZELScriptObjectList heap;
    TZELScriptObject* o = heap.NewObject(nullptr, 1);
    o->SetIntf(&a);
    EXPECT_EQ(a.Refs, 1);
    // Storing the interface already held must leave exactly one reference, neither 2 nor 0.
    o->SetIntf(&a);
    EXPECT_EQ(a.Refs, 1);
    o->SetIntf(&b);
    EXPECT_EQ(a.Refs, 0);
    EXPECT_EQ(b.Refs, 1);
  }
  EXPECT_EQ(b.Refs, 0);  // freeing the object released it
}

TEST(ScriptObjects, RecordCopiesTakeArraysWhole) {
  TZelScripter s;
  s.CreateModule(u"1");
  s.AppendSource(u"1", u"program P; type TR = record A: Integer; end; begin end.");
  ASSERT_TRUE(s.CompileScript());
  TZELClassRec* rec = s.ClassList().FindByName(u"TR");
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->Kind, 2);
  TZELScriptObject* r = s.NewInstance(rec);
  Variant arr = VarArrayCreate({1, 3}, varVariant);
  VarArrayPut(arr, Variant(7), {2});
  // PutProperty stores the array although A is declared Integer, which lets the copy be tested on
  // an array field.
  r->PutProperty(s.Names()->Add(u"A"), arr);
  Variant copy;
  s.CopyValue(r->ToValue(), copy);
  TZELScriptObject* c = ValueToObject(copy);
  ASSERT_NE(c, r);
  Variant* ca = c->FindProperty(s.Names()->Add(u"A"));
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(VarArrayLowBound(*ca, 1), 1);
  EXPECT_EQ(VarArrayHighBound(*ca, 1), 3);
  // Writing 9 into the copy must leave 7 in the original, which shows that the elements are not
  // shared.
  VarArrayPut(*ca, Variant(9), {2});
  EXPECT_EQ(VarToInt(VarArrayGet(*r->FindProperty(s.Names()->Add(u"A")), {2})), 7);
  EXPECT_EQ(VarToInt(VarArrayGet(*ca, {2})), 9);
}

TEST(ScriptObjects, ErrorObjectShowsTheErrorRecord) {
  TZelScripter s;
  s.Error().Description = u"bad";
  s.Error().LineNumber = 7;
  Variant v;
  // Message reads the record's Description, and the lower-case name below still finds the line
  // number.
  s.GetMember(s.ErrorObjectValue(), s.Names()->Add(u"Message"), v);
  EXPECT_EQ(VarToStr(v), u"bad");
  s.GetMember(s.ErrorObjectValue(), s.Names()->Add(u"linenumber"), v);
  EXPECT_EQ(VarToInt(v), 7);
  // Writing Message from a script's side is refused with a failure.
  EXPECT_THROW(s.PutMember(s.ErrorObjectValue(), s.Names()->Add(u"Message"), Variant(1)), TZELScriptFailure);
}

}  // namespace
