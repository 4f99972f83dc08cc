// The property-editor framework: the properties a selection shares, each kind's
// editor with its attributes and value text, sub-properties of sets and
// classes, value lists, refused text, and events through the designer.
#include <cmath>

#include "platform/designtime/ControlEditors.h"
#include "platform/designtime/DesignFixtures.h"

namespace {

// The tests fetch property editors for one or more selected components from PropsOf, then read and
// write them as text the way an inspector does. A write goes through the editor into the
// component's field, which the tests check directly, and reports to the fake designer, whose
// ModifiedCount shows how many edits it saw. Editors read the field when asked, so one fetched
// earlier shows a value that was set later. Sets, class objects and variants hand out further
// editors through a callback. The event tests also use the designer's lists of created, shown and
// renamed handlers.
class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareDtTypes();
    Root = new TDtRoot(nullptr);
    Root->SetName(u"Root1");
    A = new TDtAlpha(Root);
    A->SetName(u"Alpha1");
    B = new TDtBeta(Root);
    B->SetName(u"Beta1");
    D.SetRoot(Root);
  }
  // Root owns A, B and the components the tests add, so this one delete frees them all.
  void TearDown() override { delete Root; }
  // Kinds filters the list before the name is looked up; the event tests pass tkMethods to get the
  // events.
  IPropertyPtr Prop(const String& Name, TTypeKinds Kinds = tkAny) { return PropNamed(PropsOf({A}, &D, Kinds), Name); }

  TDtRoot* Root;
  TDtAlpha* A;
  TDtBeta* B;
  TFakeDesigner D;
};

TEST_F(Properties, TwoClassesShareTheirCommonPropertiesInTheFirstItemsOrder) {
  auto Props = PropsOf({A, B}, &D);
  // Name is one component's alone; Ratio differs in type; Shade comes after
  // Title in Beta but follows Alpha's order; Alpha-only properties are left out.
  EXPECT_EQ(Names(Props), u"Tag,Count,Title,Shade,Color,OnClick");

  A->FTitle = u"one";
  B->FTitle = u"two";
  auto Title = PropNamed(Props, u"Title");
  EXPECT_FALSE(Title->AllEqual()) << "differing values are shown empty";
  TBitmap Cell;
  Cell.SetSize(80, 16);
  // The cell is painted white first, so one pixel of another colour would show that the editor
  // drew something for differing values.
  Cell.Canvas()->Brush()->SetColor(clWhite);
  Cell.Canvas()->FillRect(Rect(0, 0, 80, 16));
  DefaultPropertyDrawValue(Title.get(), Cell.Canvas(), Rect(0, 0, 80, 16));
  // All 80 x 16 = 1280 pixels are compared. ASSERT ends the test at the first wrong one and so
  // avoids a flood of failures.
  for (Integer X = 0; X < 80; ++X)
    for (Integer Y = 0; Y < 16; ++Y) ASSERT_EQ(Cell.Canvas()->Pixels(X, Y), clWhite) << "nothing drawn";

  Title->SetValue(u"same");
  EXPECT_EQ(A->FTitle, u"same");
  EXPECT_EQ(B->FTitle, u"same");
  EXPECT_TRUE(Title->AllEqual());
  EXPECT_EQ(Title->GetValue(), u"same");
  // One SetValue writes to both components but counts as one change.
  EXPECT_EQ(D.ModifiedCount, 1);
  EXPECT_TRUE(D.IsModified());

  PropNamed(Props, u"Shade")->SetValue(u"shDeep");
  EXPECT_EQ(A->FShade, shDeep);
  EXPECT_EQ(B->FShade, shDeep);
}

TEST_F(Properties, EachKindGetsItsEditorAttributesAndText) {
  A->FCount = -5;
  A->FTitle = u"Hello";
  A->FShade = shDark;
  A->FShades = TDtShades{shLight, shDeep};
  A->FFlag = true;
  A->FRatio = 2.5;
  A->FLetter = u'x';
  // Character 9 is a tab, which has no visible form. The table therefore expects it written as #9,
  // while the letter x is shown as itself.
  A->FWide = 9;
  // 1099511627776, a value that does not fit in 32 bits, so a path through Integer would lose it.
  A->FBig = 1LL << 40;
  A->FValue = Variant(Integer(42));
  A->FColor = clRed;
  A->FCursor = crHandPoint;
  A->FResult = mrCancel;
  A->FLines->Add(u"a");
  // Assigning null leaves the picture without a graphic, hence the text (None) in the table.
  A->FPicture->Assign(nullptr);
  A->FBuddy = B;
  // Has lists attributes that must be present and HasNot those that must be absent. An attribute
  // in neither set is not checked, and an empty set checks nothing.
  struct Case {
    const char16_t* Name;
    TClass Editor;
    const char16_t* Text;
    TPropertyAttributes Has, HasNot;
  };
  // Caption and When are not set above, so their rows show the text of an untouched value. The row
  // for Fixed expects the 7 that the component starts with.
  const Case Cases[] = {
      {u"Name", TComponentNameProperty::StaticClass(), u"Alpha1", {}, {paMultiSelect}},
      {u"Count", TIntegerProperty::StaticClass(), u"-5", {paMultiSelect, paRevertable}, {paValueList}},
      {u"Title", TStringProperty::StaticClass(), u"Hello", {paMultiSelect}, {paAutoUpdate}},
      {u"Caption", TCaptionProperty::StaticClass(), u"", {paAutoUpdate}, {}},
      {u"Shade", TEnumProperty::StaticClass(), u"shDark", {paValueList, paSortList}, {}},
      {u"Shades", TSetProperty::StaticClass(), u"[shLight,shDeep]", {paSubProperties, paReadOnly}, {}},
      {u"Flag", TBoolProperty::StaticClass(), u"True", {paValueList}, {}},
      {u"Ratio", TFloatProperty::StaticClass(), u"2.5", {paMultiSelect}, {paValueList}},
      {u"Letter", TCharProperty::StaticClass(), u"x", {}, {}},
      {u"Wide", TWideCharProperty::StaticClass(), u"#9", {}, {}},
      {u"Big", TInt64Property::StaticClass(), u"1099511627776", {}, {}},
      {u"When", TDateTimeProperty::StaticClass(), u"", {}, {}},
      {u"Value", TVariantProperty::StaticClass(), u"42", {paSubProperties}, {}},
      {u"Color", TColorProperty::StaticClass(), u"clRed", {paValueList, paDialog}, {}},
      {u"Cursor", TCursorProperty::StaticClass(), u"crHandPoint", {paValueList}, {}},
      {u"Result", TModalResultProperty::StaticClass(), u"mrCancel", {paValueList}, {}},
      {u"Inner", TClassProperty::StaticClass(), u"(TDtInner)", {paSubProperties, paReadOnly}, {paDialog}},
      {u"Font", TFontProperty::StaticClass(), u"(TFont)", {paSubProperties, paDialog}, {}},
      {u"Lines", TStringListProperty::StaticClass(), u"(TStrings)", {paDialog}, {paSubProperties}},
      {u"Items", TCollectionProperty::StaticClass(), u"(TCollection)", {paDialog}, {paMultiSelect}},
      {u"Picture", TPictureProperty::StaticClass(), u"(None)", {paDialog}, {}},
      {u"Buddy", TComponentProperty::StaticClass(), u"Beta1", {paValueList}, {}},
      {u"Fixed", TIntegerProperty::StaticClass(), u"7", {}, {}},
      {u"OnClick", TMethodProperty::StaticClass(), u"", {paValueList}, {}},
  };
  auto Props = PropsOf({A}, &D);
  for (const Case& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Name));
    auto P = PropNamed(Props, C.Name);
    // A missing property ends the test here, as the lines below dereference it.
    ASSERT_NE(P, nullptr);
    // The exact class is compared, so a descendant of the expected editor would fail too. The cast
    // goes through TObject because the list hands out interface pointers.
    EXPECT_EQ(dynamic_cast<TObject*>(P.get())->ClassType(), C.Editor);
    EXPECT_EQ(P->GetValue(), C.Text);
    TPropertyAttributes At = P->GetAttributes();
    // The star intersects the sets. If the attributes are {paValueList, paSortList, paMultiSelect}
    // and Has is {paValueList, paSortList}, the result equals Has and the row passes.
    EXPECT_EQ(At * C.Has, C.Has);
    EXPECT_TRUE((At * C.HasNot).Empty());
  }
  // A colour without a name is written in hex and read back from hex.
  auto Color = PropNamed(Props, u"Color");
  // The dollar sign marks hex. The number has no colour name, so reading it back gives the same
  // eight digits, leading zeros included.
  Color->SetValue(u"$00123456");
  EXPECT_EQ(A->FColor, 0x123456);
  EXPECT_EQ(Color->GetValue(), u"$00123456");
  // Values that differ from the property's default are marked.
  EXPECT_FALSE(PropNamed(Props, u"Color")->GetIsDefault());
  // The field is set directly, past the editor; GetIsDefault must still see it, because it judges
  // the current value.
  A->FShade = shLight;
  EXPECT_TRUE(PropNamed(Props, u"Shade")->GetIsDefault());
}

TEST_F(Properties, ValueListsComeInTheTypesOrder) {
  EXPECT_EQ(ValuesOf(Prop(u"Shade")), u"shLight,shDark,shDeep");
  EXPECT_EQ(ValuesOf(Prop(u"Flag")), u"False,True");
  EXPECT_EQ(ValuesOf(Prop(u"Result")), u"mrNone,mrOk,mrCancel,mrAbort,mrRetry,mrIgnore,mrYes,mrNo,mrAll,mrNoToAll,mrYesToAll");
  // The whole colour list is not spelled out here. It is enough that clBlack comes first and that
  // a system colour is in it.
  String Colors = ValuesOf(Prop(u"Color"));
  EXPECT_EQ(Colors.find(u"clBlack"), 0u);
  EXPECT_NE(Colors.find(u"clWindowText"), String::npos);
  // Only the root's components of the property's class are offered.
  EXPECT_EQ(ValuesOf(Prop(u"Buddy")), u"Alpha1,Beta1");
  // A double click without a dialog takes the next value, wrapping.
  A->FShade = shDeep;
  // shDeep is the last of the three values, so the next one is the first, shLight.
  Prop(u"Shade")->Edit();
  EXPECT_EQ(A->FShade, shLight);
}

TEST_F(Properties, SetsExpandIntoOneTrueFalseElementEach) {
  std::vector<IPropertyPtr> Elements;
  // The editors are collected from the callback and stay usable after it returns. They come in the
  // enumeration's order, so index 1 is shDark.
  Prop(u"Shades")->GetProperties([&](const IPropertyPtr& P) { Elements.push_back(P); });
  EXPECT_EQ(Names(Elements), u"shLight,shDark,shDeep");
  EXPECT_EQ(ValuesOf(Elements[1]), u"False,True");
  Elements[1]->SetValue(u"True");
  EXPECT_EQ(A->FShades, (TDtShades{shDark}));
  // From {shDark} this gives {shDark,shDeep}, and the next line takes shDark out again, leaving
  // {shDeep}. An element changes its own member and keeps the others.
  Elements[2]->SetValue(u"True");
  Elements[1]->SetValue(u"False");
  EXPECT_EQ(A->FShades, (TDtShades{shDeep}));
  EXPECT_EQ(Prop(u"Shades")->GetValue(), u"[shDeep]");
  // The default of the set is empty, so an element that is in differs from it and one that is out
  // does not.
  EXPECT_FALSE(Elements[2]->GetIsDefault());
  EXPECT_TRUE(Elements[0]->GetIsDefault());
  // Text for the whole set replaces it instead of adding to it: shDeep is gone afterwards. The
  // space after the comma is accepted.
  Prop(u"Shades")->SetValue(u"[shLight, shDark]");
  EXPECT_EQ(A->FShades, (TDtShades{shLight, shDark}));
  // Three writes through elements and one through the set itself.
  EXPECT_EQ(D.ModifiedCount, 4);
}

TEST_F(Properties, ClassPropertiesExpandIntoTheHeldObjectsProperties) {
  auto Other = new TDtAlpha(Root);
  std::vector<IPropertyPtr> Inner;
  // The selection has two components, so each inner editor stands for both held objects, and one
  // write of 12 reaches both.
  PropNamed(PropsOf({A, Other}, &D), u"Inner")->GetProperties([&](const IPropertyPtr& P) { Inner.push_back(P); });
  EXPECT_EQ(Names(Inner), u"Size,Note");
  PropNamed(Inner, u"Size")->SetValue(u"12");
  EXPECT_EQ(A->FInner->FSize, 12);
  EXPECT_EQ(Other->FInner->FSize, 12);
  // A font's members use their own editors.
  std::vector<IPropertyPtr> Font;
  Prop(u"Font")->GetProperties([&](const IPropertyPtr& P) { Font.push_back(P); });
  // Within the font, Color gets the same editor class as a component's Color, while Name gets one
  // of its own instead of the plain string editor.
  EXPECT_EQ(dynamic_cast<TObject*>(PropNamed(Font, u"Color").get())->ClassType(), TColorProperty::StaticClass());
  EXPECT_EQ(dynamic_cast<TObject*>(PropNamed(Font, u"Name").get())->ClassType(), TFontNameProperty::StaticClass());
}

TEST_F(Properties, VariantsKeepTheirTypeAndConvertThroughTheTypeSubProperty) {
  auto Value = Prop(u"Value");
  EXPECT_EQ(Value->GetValue(), u"(Unassigned)");
  // The variant has no type yet that the text could be converted to, so 12 is stored as a string.
  Value->SetValue(u"12");
  std::vector<IPropertyPtr> Type;
  Value->GetProperties([&](const IPropertyPtr& P) { Type.push_back(P); });
  ASSERT_EQ(Names(Type), u"Type");
  EXPECT_EQ(Type[0]->GetValue(), u"String") << "an empty variant takes text";
  // This converts the held value: the string 12 becomes an Integer.
  Type[0]->SetValue(u"Integer");
  EXPECT_EQ(A->FValue.Type(), varInteger);
  // Now there is a type to keep, so the text 30 is read as a number and not stored as a string.
  Value->SetValue(u"30");
  EXPECT_EQ(A->FValue.Type(), varInteger);
  EXPECT_EQ(VarToInt(A->FValue), 30);
  // Null is a value of its own, shown differently from the Unassigned the variant began with.
  Type[0]->SetValue(u"Null");
  EXPECT_EQ(Value->GetValue(), u"(Null)");
}

TEST_F(Properties, RefusedTextRaisesAndLeavesTheValue) {
  // With a buddy set, a refused name must leave Beta1 in place. Starting from null, a wrongly
  // cleared reference would go unnoticed.
  A->FBuddy = B;
  struct Case {
    const char16_t* Name;
    const char16_t* Text;
    const char16_t* Message;  // nullptr: the conversion's own message
  };
  // Text that is no number and a number out of range are refused with different messages: twelve
  // is invalid, while 99999999999 is a number but too large for 32 bits. The limits are those of
  // the property's own type, so Percent stops at 100 and Wide at 65535.
  const Case Cases[] = {
      {u"Count", u"twelve", u"Invalid property value"},
      {u"Count", u"99999999999", u"Value must be between -2147483648 and 2147483647"},
      {u"Percent", u"101", u"Value must be between 0 and 100"},
      {u"Percent", u"-1", u"Value must be between 0 and 100"},
      {u"Shade", u"shBright", u"Invalid property value"},
      {u"Shades", u"[shLight,nope]", u"Invalid property value"},
      {u"Flag", u"maybe", u"Invalid property value"},
      {u"Ratio", u"1.2.3", u"Invalid property value"},
      {u"Letter", u"ab", u"Invalid property value"},
      {u"Wide", u"#70000", u"Value must be between 0 and 65535"},
      {u"Wide", u"xy", u"Invalid property value"},
      {u"Big", u"1e5", u"Invalid property value"},
      {u"When", u"not a date", u"Invalid property value"},
      {u"Color", u"clNoSuchColour", u"Invalid property value"},
      {u"Cursor", u"crNoSuchCursor", u"Invalid property value"},
      {u"Buddy", u"Nobody", u"Invalid property value"},
      {u"OnClick", u"", nullptr},
  };
  auto Props = PropsOf({A}, &D);
  for (const Case& C : Cases) {
    if (!C.Message) continue;
    SCOPED_TRACE(StringToUtf8(String(C.Name) + u"=" + C.Text));
    auto P = PropNamed(Props, C.Name);
    const String Before = P->GetValue();
    // A try block is used because the message is compared too, and EXPECT_THROW would check just
    // the type.
    try {
      P->SetValue(C.Text);
      ADD_FAILURE() << "accepted";
    } catch (const EPropertyError& E) {
      EXPECT_EQ(E.Message, C.Message);
    }
    // Compared as text, which works for all kinds in the table without knowing their fields.
    EXPECT_EQ(P->GetValue(), Before);
  }
  // A refusal must not tell the designer that something changed.
  EXPECT_EQ(D.ModifiedCount, 0);
  // Accepted forms of the same kinds.
  PropNamed(Props, u"Letter")->SetValue(u"#65");
  // A number sign gives the character by its code, and 65 is A.
  EXPECT_EQ(A->FLetter, u'A');
  PropNamed(Props, u"Wide")->SetValue(u"");
  // Empty text is accepted for a wide character and means code 0.
  EXPECT_EQ(A->FWide, 0);
  PropNamed(Props, u"Buddy")->SetValue(u"");
  // Empty text clears the reference, whereas the unknown name above was refused.
  EXPECT_EQ(A->FBuddy, nullptr);
  // Without write access nothing is written.
  EXPECT_THROW(PropNamed(Props, u"Fixed")->SetValue(u"1"), EPropertyError);
  EXPECT_EQ(A->FFixed, 7);
}

TEST_F(Properties, ReadOnlyPropertiesFollowTheSwitch) {
  // The switch is global and takes effect while the list is built. It is turned on again right
  // after that, before the checks, so later tests find it on.
  GShowReadOnlyProps = false;
  auto Props = PropsOf({A}, &D);
  GShowReadOnlyProps = true;
  EXPECT_EQ(PropNamed(Props, u"Fixed"), nullptr);
  EXPECT_NE(PropNamed(Props, u"Inner"), nullptr) << "class properties stay for their members";
}

TEST_F(Properties, EventsGoThroughTheDesignersMethods) {
  auto OnClick = Prop(u"OnClick", tkMethods);
  // A double click makes the handler named after the component and the event.
  OnClick->Edit();
  // The name is the component's name plus the event's without its On: Alpha1 and OnClick give
  // Alpha1Click.
  EXPECT_EQ(D.Created, std::vector<String>{u"Alpha1Click"});
  EXPECT_EQ(D.Shown, std::vector<String>{u"Alpha1Click"});
  EXPECT_EQ(OnClick->GetValue(), u"Alpha1Click");
  // The handler belongs to the root and not to the component that fires the event, so the bound
  // method's object is Root.
  EXPECT_EQ(A->FOnClick.Method().Data, static_cast<void*>(Root));
  // Another event can take the same handler from the list.
  auto OnChange = Prop(u"OnChange", tkMethods);
  EXPECT_EQ(ValuesOf(OnChange), u"Alpha1Click");
  // The handler exists already, so choosing its name binds it to this event too. Both events then
  // hold the same method.
  OnChange->SetValue(u"Alpha1Click");
  EXPECT_EQ(A->FOnChange.Method(), A->FOnClick.Method());
  // A new name for the bound handler renames it.
  OnClick->SetValue(u"Pressed");
  // The event was bound, so the new text renames that handler. The designer logs a rename from the
  // old name to the new one.
  EXPECT_EQ(D.Renamed, std::vector<String>{u"Alpha1Click->Pressed"});
  EXPECT_EQ(OnClick->GetValue(), u"Pressed");
  // An empty name unbinds.
  OnClick->SetValue(u"");
  // Clearing the name empties the event itself, so it tests as false.
  EXPECT_FALSE(A->FOnClick);
  // A component without a name cannot name a handler.
  auto* Nameless = new TDtAlpha(Root);
  EXPECT_THROW(PropNamed(PropsOf({Nameless}, &D, tkMethods), u"OnClick")->Edit(), EPropertyError);
  // Without a designer no handler can be made.
  auto Lone = PropNamed(PropsOf({A}, nullptr, tkMethods), u"OnClick");
  // The null designer passed to PropsOf leaves nobody to create a method, so even a usable name is
  // refused.
  EXPECT_THROW(Lone->SetValue(u"Anything"), EPropertyError);
}

TEST_F(Properties, RevertRestoresTheDefault) {
  A->FColor = clRed;
  A->FShade = shDeep;
  Prop(u"Color")->Revert();
  Prop(u"Shade")->Revert();
  // Revert writes the defaults the properties were declared with, clBlack and shLight.
  EXPECT_EQ(A->FColor, clBlack);
  EXPECT_EQ(A->FShade, shLight);
}

// An interface reference: offered by the components that implement it.
class IDtSpeaker : public virtual IInterface {
 public:
  // The interface adds this one method. The tests do not call it; what matters is which components
  // implement the interface.
  virtual String Say() = 0;
};
// It derives from both a component and the interface, so the two base pointers to one object may
// differ in address.
class TDtSpeaker : public TComponent, public IDtSpeaker {
  ZEL_DECLARE_CLASS(TDtSpeaker, TComponent)
  using TComponent::TComponent;
  String Say() override { return u"hi"; }
};
class TDtListener : public TComponent {
  ZEL_DECLARE_CLASS(TDtListener, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    // The field is given twice, once for reading and once for writing. The property therefore goes
    // straight to FSpeaker without accessor methods.
    Published<TDtListener>().Property(u"Speaker", &TDtListener::FSpeaker, &TDtListener::FSpeaker);
  }
  // A plain pointer that does not own the speaker. It starts as null, which the property shows as
  // no reference.
  IDtSpeaker* FSpeaker = nullptr;
};
ZEL_IMPLEMENT_CLASS(TDtSpeaker, u"properties_test")
ZEL_IMPLEMENT_CLASS(TDtListener, u"properties_test")

TEST_F(Properties, InterfaceReferencesListTheImplementingComponents) {
  // The declarations are global to the process, so the static makes them run once even if the test
  // is repeated. They must come before the property list is built.
  static const bool Declared = [] {
    DeclareInterfaceType<IDtSpeaker>(u"IDtSpeaker", TGUID{0x5eaf0001, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    RegisterInterfaceQuery<IDtSpeaker>();
    return true;
  }();
  (void)Declared;
  auto* S = new TDtSpeaker(Root);
  S->SetName(u"Speaker1");
  auto* L = new TDtListener(Root);
  L->SetName(u"Listener1");
  auto P = PropNamed(PropsOf({L}, &D), u"Speaker");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(dynamic_cast<TObject*>(P.get())->ClassType(), TInterfaceProperty::StaticClass());
  // The root also holds Alpha1, Beta1 and Listener1. They do not implement the interface and are
  // left out.
  EXPECT_EQ(ValuesOf(P), u"Speaker1");
  P->SetValue(u"Speaker1");
  // The cast gives the address of the interface part of the object, which is what the field holds.
  // Comparing with the bare component pointer would be a different check.
  ASSERT_EQ(L->FSpeaker, static_cast<IDtSpeaker*>(S));
  EXPECT_EQ(P->GetValue(), u"Speaker1");
  // Alpha1 is a component that exists, so the refusal comes from the missing interface and not
  // from an unknown name. The old speaker stays.
  EXPECT_THROW(P->SetValue(u"Alpha1"), EPropertyError) << "Alpha does not speak";
  EXPECT_EQ(L->FSpeaker, static_cast<IDtSpeaker*>(S));
  P->SetValue(u"");
  EXPECT_EQ(L->FSpeaker, nullptr);
}

}  // namespace
