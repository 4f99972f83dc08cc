// Registration: which property editor wins for a property, mappers, component
// editors with their verbs, the default editor's event, and custom modules.
#include "platform/designtime/ControlEditors.h"
#include "platform/designtime/DesignFixtures.h"

namespace {

// Editors that only tell which registration chose them.
#define DT_EDITOR(Name)                        \
  class Name : public TIntegerProperty {      \
    ZEL_DECLARE_CLASS(Name, TIntegerProperty) \
    using TIntegerProperty::TIntegerProperty; \
  };
// The tests register editors and modules with the framework, then ask it which class it picks and
// compare that class. Registrations add up within a test, so each expectation depends on the lines
// before it and their order must be kept. The rule under test is that a nearer match beats a newer
// one and that age decides between equals. Component editors and modules are also run, with their
// effect read from the component or the fake designer. The palette hooks are replaced by handlers
// that write a log and are set back to null afterwards.
DT_EDITOR(TOlderCountEditor)
DT_EDITOR(TNewerCountEditor)
DT_EDITOR(TAlphaCountEditor)
DT_EDITOR(TNamedCountEditor)
DT_EDITOR(TMappedEditor)
#undef DT_EDITOR
ZEL_IMPLEMENT_CLASS(TOlderCountEditor, u"registration_test")
ZEL_IMPLEMENT_CLASS(TNewerCountEditor, u"registration_test")
ZEL_IMPLEMENT_CLASS(TAlphaCountEditor, u"registration_test")
ZEL_IMPLEMENT_CLASS(TNamedCountEditor, u"registration_test")
ZEL_IMPLEMENT_CLASS(TMappedEditor, u"registration_test")

class TDtInnerEditor : public TClassProperty {
  // The class adds no behaviour. It exists so that a lookup returning it can be told from one
  // returning TClassProperty.
  ZEL_DECLARE_CLASS(TDtInnerEditor, TClassProperty)
  using TClassProperty::TClassProperty;
};
ZEL_IMPLEMENT_CLASS(TDtInnerEditor, u"registration_test")

// A component editor with two verbs that records what runs.
class TAlphaEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TAlphaEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  Integer GetVerbCount() override { return 2; }
  String GetVerb(Integer Index) override { return Index == 0 ? u"&Reset" : u"&Count up"; }
  // Verb 0 clears the count and verb 1 raises it. Another index leaves the count alone but still
  // reports a change to the designer.
  void ExecuteVerb(Integer Index) override {
    // The cast is unchecked, so this editor may be registered just for TDtAlpha and its
    // descendants.
    auto* A = static_cast<TDtAlpha*>(Component());
    if (Index == 0) A->FCount = 0;
    if (Index == 1) ++A->FCount;
    // A component editor can exist without a designer, in which case there is nobody to tell.
    if (Designer()) Designer()->Modified();
  }
};
// One step below TDtAlpha, so a registration for either class fits it and the lookup has to
// choose.
class TDtAlphaKid : public TDtAlpha {
  ZEL_DECLARE_CLASS(TDtAlphaKid, TDtAlpha)
  using TDtAlpha::TDtAlpha;
};
ZEL_IMPLEMENT_CLASS(TDtAlphaKid, u"registration_test")
class TComponentWideEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TComponentWideEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  // One verb instead of two, and no ExecuteVerb: the tests look at which class was chosen and do
  // not run this verb.
  Integer GetVerbCount() override { return 1; }
  String GetVerb(Integer) override { return u"Any"; }
};
ZEL_IMPLEMENT_CLASS(TAlphaEditor, u"registration_test")
ZEL_IMPLEMENT_CLASS(TComponentWideEditor, u"registration_test")

// Events without OnClick: OnChange is the default.
class TDtChanger : public TComponent {
  ZEL_DECLARE_CLASS(TDtChanger, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    // OnExit is published first on purpose of the check: an editor that simply took the first
    // event would choose it, so ending at OnChange shows a real preference.
    Published<TDtChanger>().Event(u"OnExit", &TDtChanger::FOnExit).Event(u"OnChange", &TDtChanger::FOnChange);
  }
  TNotifyEvent FOnExit, FOnChange;
};
ZEL_IMPLEMENT_CLASS(TDtChanger, u"registration_test")

TClass EditorOf(TPersistent* Obj, const String& Prop) { return GetEditorClass(GetPropInfo(Obj->ClassType(), Prop), Obj); }

// Root owns A and B, and deleting it frees them with whatever a test adds. Root itself has no name
// here; the handler names come from the components.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareDtTypes();
    Root = new TDtRoot(nullptr);
    A = new TDtAlpha(Root);
    A->SetName(u"Alpha1");
    B = new TDtBeta(Root);
    B->SetName(u"Beta1");
    D.SetRoot(Root);
  }
  void TearDown() override { delete Root; }
  TDtRoot* Root;
  TDtAlpha* A;
  TDtBeta* B;
  TFakeDesigner D;
};

TEST_F(Registration, TheMostSpecificNewestPropertyEditorWins) {
  // Registrations go by type name, so this covers the properties declared as Integer and not other
  // types built on the same C++ type.
  PTypeInfo Int = TypeInfoOf(u"Integer");
  // Nothing registered for Integer: the kind's editor.
  EXPECT_EQ(EditorOf(A, u"Count"), TIntegerProperty::StaticClass());
  // A null class and an empty name mean no restriction, so this entry fits Integer properties of
  // both components.
  RegisterPropertyEditor(Int, nullptr, u"", TOlderCountEditor::StaticClass());
  RegisterPropertyEditor(Int, nullptr, u"", TNewerCountEditor::StaticClass());
  EXPECT_EQ(EditorOf(A, u"Count"), TNewerCountEditor::StaticClass()) << "newer wins";
  EXPECT_EQ(EditorOf(B, u"Count"), TNewerCountEditor::StaticClass());
  // A class narrows; it beats a later registration without one.
  RegisterPropertyEditor(Int, TDtAlpha::StaticClass(), u"", TAlphaCountEditor::StaticClass());
  RegisterPropertyEditor(Int, nullptr, u"", TOlderCountEditor::StaticClass());
  // For Alpha both entries fit, and the one with a class wins although it is older. Beta is
  // outside that class, so it gets the newest general entry.
  EXPECT_EQ(EditorOf(A, u"Count"), TAlphaCountEditor::StaticClass());
  EXPECT_EQ(EditorOf(B, u"Count"), TOlderCountEditor::StaticClass());
  // A name narrows further (letter case ignored), for that name only.
  RegisterPropertyEditor(Int, nullptr, u"count", TNamedCountEditor::StaticClass());
  // The name entry has no class but still beats the one made for TDtAlpha: a matching name counts
  // for more than a matching class.
  EXPECT_EQ(EditorOf(A, u"Count"), TNamedCountEditor::StaticClass());
  EXPECT_EQ(EditorOf(B, u"Only"), TOlderCountEditor::StaticClass());
  // Another type (TDtPercent over the same C++ Integer) is not affected.
  EXPECT_EQ(EditorOf(A, u"Percent"), TIntegerProperty::StaticClass());
  // A class type fits properties of its descendants; the exact type wins.
  RegisterPropertyEditor(ClassTypeInfo(TPersistent::StaticClass()), nullptr, u"", TDtInnerEditor::StaticClass());
  // TDtInner has no registration of its own, so the entry for its ancestor TPersistent applies.
  // The font is also a TPersistent, but an entry for TFont is closer.
  EXPECT_EQ(EditorOf(A, u"Inner"), TDtInnerEditor::StaticClass());
  EXPECT_EQ(EditorOf(A, u"Font"), TFontProperty::StaticClass()) << "TFont's own registration is nearer";
  // A registration without an editor hides the property.
  RegisterPropertyEditor(Int, TDtBeta::StaticClass(), u"Only", nullptr);
  // The property is missing from the list altogether; it does not fall back to the kind's editor
  // or to the general Integer entry.
  EXPECT_EQ(PropNamed(PropsOf({B}, &D), u"Only"), nullptr);
  // A mapper is asked first.
  RegisterPropertyMapper([](TPersistent* Obj, PPropInfo P) -> TClass {
    // Returning null means the mapper has no opinion, and the lookup goes on with the
    // registrations. That is why Alpha's Count below still gets the named editor.
    return Is<TDtBeta>(Obj) && P->Name == u"Count" ? TMappedEditor::StaticClass() : nullptr;
  });
  EXPECT_EQ(EditorOf(B, u"Count"), TMappedEditor::StaticClass());
  EXPECT_EQ(EditorOf(A, u"Count"), TNamedCountEditor::StaticClass());
  // Differing editors keep a property out of a multi-selection.
  EXPECT_EQ(PropNamed(PropsOf({A, B}, &D), u"Count"), nullptr);
  // Two bad calls are refused at registration: one without a type, and one whose class is not a
  // property editor.
  EXPECT_THROW(RegisterPropertyEditor(nullptr, nullptr, u"", TOlderCountEditor::StaticClass()), EPropertyError);
  EXPECT_THROW(RegisterPropertyEditor(Int, nullptr, u"", TDtAlpha::StaticClass()), EPropertyError);
}

TEST_F(Registration, ComponentEditorsOfferVerbsForTheNearestRegisteredClass) {
  // Nothing registered: the default editor, without verbs.
  auto E = GetComponentEditor(B, &D);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->ClassType(), TDefaultEditor::StaticClass());
  EXPECT_EQ(E->GetVerbCount(), 0);
  // Kid needs no name, as the verbs used here do not make handlers.
  auto* Kid = new TDtAlphaKid(Root);
  RegisterComponentEditor(TDtAlphaKid::StaticClass(), TAlphaEditor::StaticClass());
  RegisterComponentEditor(TDtAlpha::StaticClass(), TComponentWideEditor::StaticClass());
  // E now holds the editor for Kid, so the verbs run below change Kid's count and not Alpha's.
  E = GetComponentEditor(Kid, &D);
  EXPECT_EQ(E->ClassType(), TAlphaEditor::StaticClass()) << "the nearer class beats the newer registration";
  EXPECT_EQ(GetComponentEditor(A, &D)->ClassType(), TComponentWideEditor::StaticClass());
  EXPECT_EQ(GetComponentEditor(B, &D)->ClassType(), TDefaultEditor::StaticClass());
  ASSERT_EQ(E->GetVerbCount(), 2);
  EXPECT_EQ(E->GetVerb(1), u"&Count up");
  E->ExecuteVerb(1);
  E->ExecuteVerb(1);
  // Two runs of the second verb take the count from 0 to 2.
  EXPECT_EQ(Kid->FCount, 2);
  // A double click runs the first verb.
  E->Edit();
  EXPECT_EQ(Kid->FCount, 0);
  // Two runs of Count up and the Reset from Edit, each reported once.
  EXPECT_EQ(D.ModifiedCount, 3);
  // No component gives no editor, where a component of an unregistered class would give the
  // default one.
  EXPECT_EQ(GetComponentEditor(nullptr, &D), nullptr);
  EXPECT_THROW(RegisterComponentEditor(TDtAlpha::StaticClass(), TDtBeta::StaticClass()), EComponentError);
}

TEST_F(Registration, TheDefaultEditorMakesTheDefaultEventsHandler) {
  // One row gives the component, the event that should be picked for it and the name its new
  // handler should get.
  struct Case {
    TComponent* Component;
    const char16_t* Event;
    const char16_t* Handler;
  };
  auto* Quiet = new TDtQuiet(Root);
  Quiet->SetName(u"Quiet1");
  auto* Changer = new TDtChanger(Root);
  Changer->SetName(u"Changer1");
  // Alpha has OnChange and OnClick (OnClick wins); Quiet has neither (its first event).
  const Case Cases[] = {
      {A, u"OnClick", u"Alpha1Click"}, {Changer, u"OnChange", u"Changer1Change"}, {Quiet, u"OnEnter", u"Quiet1Enter"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Handler));
    // The argument object is a temporary and is destroyed at the end of this declaration. The
    // editor must have taken the component and the designer from it in its constructor, because
    // Edit runs later.
    TDefaultEditor E(std::make_unique<TComponentEditorArgs>(TComponentEditorArgs{C.Component, &D}).get());
    E.Edit();
    // The rows share one designer, so its lists keep growing and just the last entry belongs to
    // this row.
    EXPECT_EQ(D.Created.back(), C.Handler);
    EXPECT_EQ(D.Shown.back(), C.Handler);
    // Being created is not enough: the event itself must now hold the method, which the designer
    // translates back to its name.
    EXPECT_EQ(D.GetMethodName(GetMethodProp(C.Component, C.Event)), C.Handler);
  }
  // A second double click shows the handler the event has.
  TDefaultEditor Again(std::make_unique<TComponentEditorArgs>(TComponentEditorArgs{A, &D}).get());
  Again.Edit();
  // Still one handler for each of the three rows. The event is bound already, so Edit shows its
  // handler and creates none.
  EXPECT_EQ(D.Created.size(), 3u);
  EXPECT_EQ(D.Shown.back(), u"Alpha1Click");
  // The designer's Edit goes through the component's editor.
  D.Edit(B);
  // Beta has no handler yet, so this call creates one. It shows that the designer found an editor
  // for B by itself.
  EXPECT_EQ(D.Created.back(), u"Beta1Click");
}

// Accepts components by the base class's rule, as it does not override the check.
class TPlainModule : public TCustomModule {
  ZEL_DECLARE_CLASS(TPlainModule, TCustomModule)
  using TCustomModule::TCustomModule;
  Integer GetVerbCount() override { return 1; }
  String GetVerb(Integer) override { return u"Plain"; }
};
class TAlphaOnlyModule : public TCustomModule {
  ZEL_DECLARE_CLASS(TAlphaOnlyModule, TCustomModule)
  using TCustomModule::TCustomModule;
  // The class is tested and not an object, so the module can judge a component type by itself.
  // TDtAlpha and its descendants pass.
  Boolean ValidateComponentClass(TComponentClass C) override {
    return TObject::ClassInheritsFrom(C, TDtAlpha::StaticClass());
  }
};
ZEL_IMPLEMENT_CLASS(TPlainModule, u"registration_test")
ZEL_IMPLEMENT_CLASS(TAlphaOnlyModule, u"registration_test")

TEST_F(Registration, CustomModulesGoByTheRootsClass) {
  // Without a fitting registration there is no module at all; unlike component editors, there is
  // no default.
  EXPECT_EQ(CreateCustomModule(Root, &D), nullptr);
  RegisterCustomModule(TComponent::StaticClass(), TPlainModule::StaticClass());
  RegisterCustomModule(TDtRoot::StaticClass(), TAlphaOnlyModule::StaticClass());
  auto M = CreateCustomModule(Root, &D);
  ASSERT_NE(M, nullptr);
  // Both entries fit the root, since TDtRoot is a TComponent too. The one for its own class is
  // chosen.
  EXPECT_EQ(M->ClassType(), TAlphaOnlyModule::StaticClass());
  EXPECT_EQ(M->GetRoot(), Root);
  EXPECT_NO_THROW(M->ValidateComponent(A));
  try {
    // The message is checked as well, because it has to name both classes: the refused component's
    // and the root's.
    M->ValidateComponent(B);
    ADD_FAILURE() << "accepted";
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message, u"Cannot insert a TDtBeta on a TDtRoot");
  }
  // Alpha is no TDtRoot, so the general TComponent entry is the one left for it.
  EXPECT_EQ(CreateCustomModule(A, &D)->ClassType(), TPlainModule::StaticClass());
  // With a handler installed the registrations go there.
  static std::vector<TClass> Handed;
  // The lambda captures nothing, so the vector it fills has to be static. It records just the base
  // class it was given.
  RegisterCustomModuleProc = [](Integer, TComponentClass Base, TClass) { Handed.push_back(Base); };
  RegisterCustomModule(TDtBeta::StaticClass(), TPlainModule::StaticClass());
  // Without this reset, later registrations would go to the handler instead of the framework's own
  // list.
  RegisterCustomModuleProc = nullptr;
  EXPECT_EQ(Handed, std::vector<TClass>{TDtBeta::StaticClass()});
  // The registration for TDtBeta went to the handler and was not stored. Beta is therefore served
  // by the older, more general entry.
  EXPECT_EQ(CreateCustomModule(B, &D)->ClassType(), TPlainModule::StaticClass()) << "from the TComponent entry";
}

TEST(RegistrationHooks, PaletteRegistrationsReachTheInstalledHandlers) {
  // With no handler installed there is no palette to receive the page, so the call raises.
  EXPECT_THROW(RegisterComponents(u"Samples", {TDtAlpha::StaticClass()}), EComponentError);
  // Static for the same reason as above: the lambdas capture nothing and still have to reach it.
  static String Log;
  RegisterComponentsProc = [](const String& Page, const TComponentClasses& C) {
    // Takes the first class of the list, so a registration must name at least one. A call for
    // TDtAlpha on the page Samples adds Samples:TDtAlpha; to the log.
    Log += Page + u":" + String(C[0]->Name) + u";";
  };
  RegisterNoIconProc = [](const TComponentClasses& C) { Log += u"noicon:" + String(C[0]->Name) + u";"; };
  RegisterFieldsProc = [](const TComponentClasses& C) { Log += u"fields:" + String(C[0]->Name) + u";"; };
  RegisterComponents(u"Samples", {TDtAlpha::StaticClass()});
  RegisterNoIcon({TDtBeta::StaticClass()});
  RegisterFields({TDtQuiet::StaticClass()});
  // The handlers are global, so they are removed before the checks and cannot catch registrations
  // made by later tests.
  RegisterComponentsProc = nullptr;
  RegisterNoIconProc = nullptr;
  RegisterFieldsProc = nullptr;
  // One string checks three things: each call reached its own handler, once, in the order of the
  // calls.
  EXPECT_EQ(Log, u"Samples:TDtAlpha;noicon:TDtBeta;fields:TDtQuiet;");
  // The classes can be streamed by name afterwards.
  EXPECT_EQ(GetClass(u"TDtBeta"), TDtBeta::StaticClass());
  EXPECT_EQ(GetClass(u"TDtQuiet"), TDtQuiet::StaticClass());
}

TEST(Wildcards, MatchLikeFileMasks) {
  struct Case {
    const char16_t* Mask;
    const char16_t* Text;
    bool Match;
  };
  // The mask has to cover the whole text: On*Drop fails on OnDropped because ped is left over. A
  // star may stand for nothing, a question mark needs exactly one character, and letter case is
  // ignored. In a*b*c against aXbYbZc the second star has to run past the later b to reach the c;
  // without a final c there is no match.
  const Case Cases[] = {{u"Drag*", u"DragMode", true},    {u"On*Drop", u"OnDragDrop", true},
                        {u"On*Drop", u"OnDropped", false}, {u"*Hint", u"ShowHint", true},
                        {u"hint*", u"HintColor", true},   {u"H?nt", u"Hint", true},
                        {u"H?nt", u"Hnt", false},         {u"", u"", true},
                        {u"*", u"", true},                {u"a*b*c", u"aXbYbZc", true},
                        {u"a*b*c", u"aXbYbZ", false}};
  // The mask is printed on failure, as the loop would otherwise not tell which row was wrong.
  for (const Case& C : Cases) EXPECT_EQ(MatchesWildcard(C.Mask, C.Text), C.Match) << StringToUtf8(C.Mask);
}

}  // namespace
