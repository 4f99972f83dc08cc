// The member values of script objects: fields bound to the members that
// declare them, and lookups that find a member whatever the case of the name
// that asks for it.
#include <gtest/gtest.h>

#include "script/compiler/BASE_CONTEXT.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

TEST(ScriptObjectProperties, NamesMatchWithoutRegardToCase) {
  TScripterFixture F;
  EXPECT_EQ(F.Run(u"type T = class public Count: Integer; end;\n"
                  u"var o: T;\n"
                  u"begin o := T.Create; o.COUNT := 5; o.count := o.Count + 1; print(o.Count); print(o.cOUNT); end."),
            u"6\n6\n");
}

TEST(ScriptObjectProperties, FieldsAreBoundToTheirMembers) {
  TScripterFixture F;
  ASSERT_EQ(F.Run(u"type T = class public A: Integer; B: string; end;\n"
                  u"var o: T;\n"
                  u"begin o := T.Create; o.B := 'b'; end."),
            u"");
  TZELNameList& names = *F.S.Names();
  TZELScriptObject* o = ValueToObject(*F.S.SymbolTable()->ValueSlot(F.S.GetMemberId(u"o")));
  ASSERT_TRUE(o && F.S.ScriptObjects().IsAlive(o));
  TZELProperty* b = o->Find(names.Lookup(u"B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Owner, o);
  ASSERT_NE(b->Member, nullptr);
  EXPECT_EQ(F.S.SymbolTable()->NameText(b->Member->Id), u"B");
  EXPECT_EQ(b->Value(), Variant(u"b"));
  // A lower-case name finds the same property; another name finds none.
  EXPECT_EQ(o->Find(names.Add(u"b")), b);
  EXPECT_EQ(o->Find(names.Add(u"NoSuchMember")), nullptr);
}

}  // namespace
