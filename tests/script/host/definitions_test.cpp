// Host definitions: the list's lookups and registration rules, the dump, the
// standard-routine call frame, and import into a scripter's class records.
#include <gtest/gtest.h>

#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

TEST(Definitions, NamespacesAndClassesByNameAndOwner) {
  TZELDefinitionList L;
  TZELClassDefinition* a = L.AddNamespace(u"Alpha", nullptr);
  // Names match without regard to case, so this call returns the existing record and adds nothing.
  // The indexes therefore stay Alpha 0, Beta 1 and the two TItem classes 2 and 3, which the lookup
  // of index 3 further down relies on.
  EXPECT_EQ(L.AddNamespace(u"ALPHA", nullptr), a);
  EXPECT_TRUE(a->IsStatic());
  TZELClassDefinition* b = L.AddNamespace(u"Beta", nullptr);
  // One class name in two namespaces: two classes, each found by its owner.
  TZELClassDefinition* ta = L.AddClassDef(u"TItem", a, nullptr);
  // The ancestor is given here so that the later call with a null ancestor can show that it does
  // not overwrite a stored one.
  TZELClassDefinition* tb = L.AddClassDef(u"TItem", b, ta);
  EXPECT_NE(ta, tb);
  EXPECT_EQ(L.FindDefinition(u"titem", dkClass, a), ta);
  EXPECT_EQ(L.FindDefinition(u"titem", dkClass, b), tb);
  EXPECT_EQ(tb->FullName(), u"Beta.TItem");
  // The same name and owner again: the same definition, its ancestor kept, its
  // host class cleared.
  tb->HostClass = TObject::StaticClass();
  EXPECT_EQ(L.AddClassDef(u"TItem", b, nullptr), tb);
  EXPECT_EQ(tb->Ancestor, ta);
  EXPECT_EQ(tb->HostClass, nullptr);
  for (Integer i = 0; i < L.Count(); ++i) EXPECT_EQ(L.Records(i)->Index, i);
  EXPECT_EQ(L.GetRecordByIndex(3), tb);
  try {
    // FAIL returns from the test instead of throwing, so the handler below sees only an exception
    // raised by the list.
    L.GetRecordByIndex(99);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Error in TDefinitionList.GetRecordByIndex");
  }
  // Record 0 is the namespace Alpha: to the symbol table a namespace counts as a type.
  EXPECT_EQ(L.SymbolKindOf(0), KindTYPE);
}

TEST(Definitions, HostClassesRegisterTheirAncestors) {
  TZELDefinitionList L;
  // Only TStringList is named; its ancestors are added by the same call. The loop below walks the
  // Ancestor links up to the root, whose ancestor is null.
  TZELClassDefinition* sl = L.AddClass(TStringList::StaticClass());
  ASSERT_NE(sl, nullptr);
  std::vector<String> chain;
  for (TZELClassDefinition* c = sl; c; c = c->Ancestor) {
    chain.push_back(c->Name);
    EXPECT_EQ(c->Owner, nullptr);
    EXPECT_EQ(c->ClassKind, 1);
  }
  // This must be an ASSERT, since front and back may not be called on an empty vector. The lower
  // bound leaves room for classes between TStrings and TObject.
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain.front(), u"TStringList");
  EXPECT_EQ(chain.back(), u"TObject");
  EXPECT_EQ(L.FindClassByHost(TStrings::StaticClass())->Name, u"TStrings");
}

TEST(Definitions, ConstantsReplaceTheirValueInPlace) {
  TZELDefinitionList L;
  TZELConstantDefinition* c = L.AddConstant(u"Limit", Variant(10), nullptr);
  // The type comes from the Variant handed in: 10 gives the integer type, and the string at the
  // end of the test gives typeSTRING.
  EXPECT_EQ(c->TypeId, typeINTEGER);
  EXPECT_EQ(c->TypeName, u"INTEGER");
  EXPECT_EQ(L.ConstantIndex.Count(), 1);
  // The existing record is updated, so the pointer c stays valid and reads 20 afterwards. The
  // index must not gain a second entry for the same name.
  EXPECT_EQ(L.AddConstant(u"LIMIT", Variant(20), nullptr), c);
  EXPECT_EQ(VarToInt(c->Value), 20);
  EXPECT_EQ(L.ConstantIndex.Count(), 1);
  EXPECT_EQ(L.AddConstant(u"Name", Variant(String(u"x")), nullptr)->TypeId, typeSTRING);
}

TEST(Definitions, InterfaceSlotsAreCountedThroughTheAncestors) {
  TZELDefinitionList L;
  TGUID unk{}, derived{};
  unk.D1 = 1;
  derived.D1 = 2;
  TZELClassDefinition* iu = L.AddClassDef(u"IUnknown", nullptr, nullptr);
  iu->ClassKind = 4;
  // AddClassDef takes neither a kind nor an id, so both are set on the record before its first
  // method is added.
  iu->Guid = unk;
  EXPECT_EQ(L.AddInterfaceMethod(u"QueryInterface", iu, unk, -1)->InterfaceSlot, 1);
  EXPECT_EQ(L.AddInterfaceMethod(u"_AddRef", iu, unk, -1)->InterfaceSlot, 2);
  EXPECT_EQ(L.AddInterfaceMethod(u"_Release", iu, unk, -1)->InterfaceSlot, 3);
  TZELClassDefinition* id = L.AddClassDef(u"IThing", nullptr, iu);
  id->ClassKind = 4;
  id->Guid = derived;
  // IUnknown holds slots 1 to 3, so the first method of its descendant gets 3 + 1 = 4; numbering
  // does not restart for each interface.
  EXPECT_EQ(L.AddInterfaceMethod(u"Go", id, derived, -1)->InterfaceSlot, 4);
  TGUID none{};
  none.D1 = 0xabc;
  try {
    // With no owner class given, the id alone has to name the interface, and no record in this
    // list carries it. The message pads each group with zeros, so 0xabc is shown as 00000abc.
    L.AddInterfaceMethod(u"X", nullptr, none, -1);
    FAIL();
  } catch (const TZELScriptFailure& E) {
    EXPECT_EQ(E.Message, u"Interface \"{00000abc-0000-0000-0000-000000000000}\" not imported");
  }
}

TEST(Definitions, DumpLines) {
  TZELDefinitionList L;
  TZELClassDefinition* ns = L.AddNamespace(u"NS", nullptr);
  // The order of these calls fixes the numbers in the dump: NS is 0, Beep 1, K 2, E 3, R 4 and its
  // field X 5.
  L.AddStdRoutine(u"Beep", nullptr, true, ns, 0);
  L.AddConstant(u"K", Variant(5), ns);
  // An empty Variant is dumped as Undefined, and a constant with no owner gets no Owner part.
  L.AddConstant(u"E", Variant(), nullptr);
  L.AddRecordField(L.AddRecordType(u"R", 8, nullptr), u"X", 4, u"Integer");
  auto lines = std::make_unique<TStringList>();
  L.DumpToStrings(lines.get());
  // Each record yields two lines, its index and then its description. The whole text is compared,
  // so a change in spacing or line ends fails here.
  EXPECT_EQ(lines->GetText(),
            u"0\r\nClass =NS Ancestor =nil Index =0\r\n1\r\nMethod =NS.Beep Index =1\r\n"
            u"2\r\nConstant =NS.K Index =2 Value =5 Owner =NS\r\n3\r\nConstant =E Index =3 Value = Undefined\r\n"
            u"4\r\nClass =R Ancestor =nil Index =4\r\n5\r\nRecordField =X Type =Integer Offset =4 Index =5\r\n");
}

TEST(Definitions, MethodBodyGrowsAndParametersTakeOnlyLiveObjects) {
  TZELMethodBody body;
  EXPECT_EQ(body.Capacity(), 20);
  // Asking for a parameter past the end enlarges the body: index 25 does not fit in 20 places, and
  // the capacity becomes 35.
  body.Param(25);
  EXPECT_EQ(body.Capacity(), 35);
  Variant slot;
  TZELParameter& p = body.Param(0);
  // The parameter keeps the address of slot, so the later assignments to slot change what p reads.
  p.Value = &slot;
  p.SetAsBoolean(true);
  EXPECT_EQ(p.TypeTag, varBoolean);
  p.SetAsString(u"abc");
  EXPECT_EQ(p.AsString(), u"abc");
  EXPECT_EQ(p.TypeTag, varString);
  auto live = std::make_unique<TStringList>();
  // An object travels as its address in an integer Variant. The list must still be alive when
  // AsObject looks the address up; a successful lookup also sets the type tag.
  slot = Variant(Int64(reinterpret_cast<std::intptr_t>(live.get())));
  EXPECT_EQ(p.AsObject(), live.get());
  EXPECT_EQ(p.TypeTag, varScriptObject);
  // Zero stands for nil and gives a null object, not an error.
  slot = Variant(0);
  EXPECT_EQ(p.AsObject(), nullptr);
  // An integer that is no live object is refused, not followed.
  slot = Variant(123456789);
  EXPECT_THROW(p.AsObject(), TZELScriptFailure);
}

TEST(Definitions, ImportMakesClassRecordsAndMembers) {
  // These definitions go into the process-wide list, and the test does not remove them.
  TZELDefinitionList& G = *GlobalDefinitions;
  TZELClassDefinition* ns = G.AddNamespace(u"HostNS", nullptr);
  TZELMethodDefinition* m = G.AddStdRoutine(u"Ping", nullptr, true, ns, 0);
  TZelScripter s;
  m->Import(s);  // imports its owner on demand
  TZELClassRec* rec = s.ClassList().FindByName(u"HostNS");
  ASSERT_NE(rec, nullptr);
  // Imported records carry the negated index of their definition as id, for the class here and for
  // its member below.
  EXPECT_EQ(rec->Id, -ns->Index);
  TZELMemberRec* member = rec->FindMember(u"Ping");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->Id, -m->Index);
  // A namespace without an owner is entered as a member of the scripter's unnamed namespace.
  EXPECT_NE(s.ClassRecOf(TZELSymbolTable::NonameNamespaceId)->FindMember(u"HostNS"), nullptr);
  // A scripter's own list starts with its error object.
  EXPECT_EQ(s.Definitions().Records(0)->Name, u"ErrorObject");
}

}  // namespace
