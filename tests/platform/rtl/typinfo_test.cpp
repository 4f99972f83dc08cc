/*
 * Exercises run-time type information end to end: named types are declared, classes publish
 * properties, methods and fields through RegisterMembers, and the tests then look those up by name
 * and read, write or convert values through them. The sample classes form one inheritance chain,
 * so the expectations can check merged, redeclared and inherited members. A class's member list is
 * built when it is first asked for, and type declarations stay registered afterwards, so tests
 * share that state and work on their own local instances. Rejected input is checked along with the
 * value that must survive it.
 */
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/rtl/Events.h"
#include "platform/rtl/Variants.h"

namespace {

// The ordinals must follow the order of the name list given to DeclareEnumType, because names are
// found by position: taBottom is 2 and its name is the third in the list.
enum TTestAlign : Byte { taNone, taTop, taBottom, taClient };
// These ordinals are also bit positions in the set's mask. akTop is 1 and akBottom is 3, so a set
// of the two is 0b1010, a value the set tests spell out.
enum TTestAnchor : Byte { akLeft, akTop, akRight, akBottom };
using TTestAnchors = TSet<TTestAnchor>;

// With a virtual base, a static_cast from IInterface back down to ITestThing is not allowed by the
// language, so recovering this interface from an IInterface pointer needs a run-time cast.
class ITestThing : public virtual IInterface {
 public:
  virtual Integer Answer() = 0;
};

// Has to run before a lookup by one of these names, since TypeInfoOf gives null for a name that
// was not declared. Tests and RegisterMembers functions can call it in any order and from several
// threads: the function-local static runs the lambda once.
void DeclareTestTypes() {
  static const bool done = [] {
    DeclareEnumType<TTestAlign>(u"TTestAlign", {u"taNone", u"taTop", u"taBottom", u"taClient"}, u"TestUnit");
    // The element type comes first because the set declaration takes its type info as an argument.
    PTypeInfo anchor =
        DeclareEnumType<TTestAnchor>(u"TTestAnchor", {u"akLeft", u"akTop", u"akRight", u"akBottom"});
    DeclareSetType<TTestAnchors>(u"TTestAnchors", anchor);
    // Covers the same range as a plain Integer but is registered under its own name. The tests
    // rely on it being a separate type, for instance when an error message must name it.
    DeclareOrdinalType(u"TTestColor", tkInteger, otSLong, INT32_MIN, INT32_MAX);
    // The length of 5 belongs to this type, so a property gets the limit by naming the type, not
    // through its C++ field.
    DeclareStringType(u"TTestShort", tkString, 5);
    DeclareStringType(u"TTestCaption", tkLString);
    DeclareInterfaceType<ITestThing>(u"ITestThing", TGUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    return true;
  }();
  (void)done;
}

// Serves as both a wrong and a right value: it does not descend from TTestBase, so the Buddy
// property must refuse it, but it implements ITestThing, so the Thing property must take it.
class TThing : public TObject, public ITestThing {
  ZEL_DECLARE_CLASS(TThing, TObject)
  Integer Answer() override { return 42; }
};
ZEL_IMPLEMENT_CLASS(TThing, u"TestUnit")

class TTestBase : public TObject {
  ZEL_DECLARE_CLASS(TTestBase, TObject)
  Integer FTag = 0;
  String FCaption;
  // The starting value must stay equal to the one in TTestControl::IsColorStored, which treats
  // 0xFF as not worth storing.
  Integer FColor = 0xFF;
  Integer GetColor() const { return FColor; }
  void SetColor(Integer V) { FColor = V; }
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  // The types are declared first because the chain below looks up TTestCaption and TTestColor by
  // name while it is being evaluated. Tag goes straight to the field for reading and writing; the
  // other two go through accessors.
  static void RegisterMembers() {
    DeclareTestTypes();
    Published<TTestBase>()
        .Property(u"Tag", &TTestBase::FTag, &TTestBase::FTag, Default(0))
        .Property(u"Caption", &TTestBase::GetCaption, &TTestBase::SetCaption, TypeInfoOf(u"TTestCaption"))
        .Property(u"Color", &TTestBase::GetColor, &TTestBase::SetColor, TypeInfoOf(u"TTestColor"));
  }
};
ZEL_IMPLEMENT_CLASS(TTestBase, u"TestUnit")

class TTestControl : public TTestBase {
  ZEL_DECLARE_CLASS(TTestControl, TTestBase)
  TTestAlign FAlign = taNone;
  // Equal to the Default given in RegisterMembers, so a fresh instance counts as having its
  // default value. Both are the mask 0b0011.
  TTestAnchors FAnchors{akLeft, akTop};
  bool FVisible = true;
  Char FAccel = u'A';
  Double FRatio = 0;
  Currency FPrice;
  Int64 FBig = 0;
  // An ordinary String with no limit of its own; writes through the property are cut because the
  // property is published with TTestShort.
  String FShort;
  TTestBase* FBuddy = nullptr;
  TNotifyEvent FOnClick;
  Variant FValue;
  ITestThing* FThing = nullptr;
  // Left and Top are published over elements 0 and 1. The other two elements have no property.
  Word FSides[4] = {};
  Integer FReadOnly = 7;
  bool FTagStoredFlag = true;

  // The argument is the number given with Index at registration, so one accessor pair serves
  // several properties. There is no range check, so a published index has to stay within 0 to 3.
  Word GetSide(Integer I) const { return FSides[I]; }
  void SetSide(Integer I, Word V) { FSides[I] = V; }
  // Called with the instance when the Color property is asked whether it is stored: 0xFF gives
  // false, 5 gives true.
  bool IsColorStored() const { return FColor != 0xFF; }
  // Align is read from the field but written through this setter, so the range check on ordinals
  // has to happen before the call.
  void SetAlign(TTestAlign V) { FAlign = V; }

  // The order of this chain is the order the tests expect after the inherited properties. Tag,
  // Caption and Color hold places 0 to 2, so Align gets 3 and Anchors 4; the redeclared Color
  // takes no new place. Inserting a property shifts the later ones and the indexes used in the
  // tests.
  static void RegisterMembers() {
    DeclareTestTypes();
    Published<TTestControl>()
        .Property(u"Align", &TTestControl::FAlign, &TTestControl::SetAlign, Default(taNone))
        .Property(u"Anchors", &TTestControl::FAnchors, &TTestControl::FAnchors,
                  Default(TTestAnchors{akLeft, akTop}))
        // Redeclared: keeps its ancestor's place, now with a stored function.
        .Property(u"Color", &TTestBase::GetColor, &TTestBase::SetColor, TypeInfoOf(u"TTestColor"),
                  Stored(&TTestControl::IsColorStored))
        .Property(u"Visible", &TTestControl::FVisible, &TTestControl::FVisible, Default(true))
        .Property(u"Accel", &TTestControl::FAccel, &TTestControl::FAccel)
        .Property(u"Ratio", &TTestControl::FRatio, &TTestControl::FRatio, Stored(false))
        .Property(u"Price", &TTestControl::FPrice, &TTestControl::FPrice)
        .Property(u"Big", &TTestControl::FBig, &TTestControl::FBig)
        .Property(u"Short", &TTestControl::FShort, &TTestControl::FShort, TypeInfoOf(u"TTestShort"))
        .Property(u"Buddy", &TTestControl::FBuddy, &TTestControl::FBuddy)
        .Event(u"OnClick", &TTestControl::FOnClick)
        .Property(u"Value", &TTestControl::FValue, &TTestControl::FValue)
        .Property(u"Thing", &TTestControl::FThing, &TTestControl::FThing)
        .Property(u"Left", &TTestControl::GetSide, &TTestControl::SetSide, Index(0))
        .Property(u"Top", &TTestControl::GetSide, &TTestControl::SetSide, Index(1))
        .Property(u"ReadOnly", &TTestControl::FReadOnly);
  }
};
ZEL_IMPLEMENT_CLASS(TTestControl, u"TestUnit")

class TTestForm : public TTestControl {
  ZEL_DECLARE_CLASS(TTestForm, TTestControl)
  TTestControl* Button1 = nullptr;
  // The pointer type decides what SetFieldObject accepts: a TTestBase or a descendant fits here,
  // while Button1 needs a TTestControl.
  TTestBase* Label1 = nullptr;
  // Lets a test see that an event really reached the handler on this instance.
  int Clicks = 0;
  void Button1Click(TObject* Sender) {
    (void)Sender;
    ++Clicks;
  }
  // Registered with the TNotifyEvent type given outright, whereas Button1Click leaves its type to
  // be worked out from the C++ signature. Both must match TNotifyEvent.
  void FormShow(TObject*) {}
  // Takes a string instead of a sender, so it must match TGetStrProc and be left out when handlers
  // for TNotifyEvent are listed.
  void EditChange(const String&) {}
  // Registration order matters here too: the list of fitting handlers is compared in sequence,
  // with Button1Click before FormShow.
  static void RegisterMembers() {
    Published<TTestForm>()
        .Method(u"Button1Click", &TTestForm::Button1Click)
        .Method(u"FormShow", &TTestForm::FormShow, TNotifyEvent::TypeInfo())
        .Method(u"EditChange", &TTestForm::EditChange)
        .Field(u"Button1", &TTestForm::Button1)
        .Field(u"Label1", &TTestForm::Label1);
  }
};
ZEL_IMPLEMENT_CLASS(TTestForm, u"TestUnit")

// Inherits TTestForm's static RegisterMembers without redeclaring it.
class TTestFormChild : public TTestForm {
  // Extra is not registered, so this class's own method list must be empty while the list with
  // ancestors still holds the three from TTestForm.
  ZEL_DECLARE_CLASS(TTestFormChild, TTestForm)
  void Extra(TObject*) {}
};
ZEL_IMPLEMENT_CLASS(TTestFormChild, u"TestUnit")

std::vector<String> Names(const TPropList& L) {
  std::vector<String> r;
  // Keeps the list's order, so comparing the result with an expected vector checks the sequence as
  // well as the names.
  for (PPropInfo p : L) r.push_back(p->Name);
  return r;
}

}  // namespace

TEST(TypInfo, PropertyOrderAncestorsFirst) {
  std::vector<String> base{u"Tag", u"Caption", u"Color"};
  EXPECT_EQ(Names(GetPropList(TTestBase::StaticClass())), base);
  // Holds on to the entry so the second registration can be shown to keep the same object, not
  // merely an equal one. Callers may be keeping such pointers.
  PPropInfo tagInfo = GetPropInfo(TTestBase::StaticClass(), u"Tag");
  TTestBase::RegisterMembers();  // members are declared once; a second run changes nothing
  EXPECT_EQ(Names(GetPropList(TTestBase::StaticClass())), base);
  EXPECT_EQ(GetPropInfo(TTestBase::StaticClass(), u"Tag"), tagInfo);
  std::vector<String> ctl{u"Tag",     u"Caption", u"Color", u"Align", u"Anchors", u"Visible",
                          u"Accel",   u"Ratio",   u"Price", u"Big",   u"Short",   u"Buddy",
                          u"OnClick", u"Value",   u"Thing", u"Left",  u"Top",     u"ReadOnly"};
  TPropList all = GetPropList(TTestControl::StaticClass());
  EXPECT_EQ(Names(all), ctl);
  // NameIndex is the position in the merged list with ancestors first, not the position within the
  // declaring class: Align is 3 although it is the first one TTestControl declares.
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i]->NameIndex, SmallInt(i)) << StringToUtf8(all[i]->Name);
  // The redeclared Color is the descendant's entry; the ancestor's list is untouched.
  EXPECT_EQ(all[2]->DeclaringClass, TTestControl::StaticClass());
  EXPECT_EQ(GetPropInfo(TTestBase::StaticClass(), u"Color")->DeclaringClass, TTestBase::StaticClass());
  // A class that inherits RegisterMembers does not get the members twice.
  EXPECT_EQ(GetPropList(TTestFormChild::StaticClass()).size(), ctl.size());
  EXPECT_EQ(GetTypeData(ClassTypeInfo(TTestFormChild::StaticClass()))->PropCount(), Integer(ctl.size()));

  // OnClick is the one event here, so the method filter returns just that, and tkProperties
  // returns the other 17 of the 18.
  EXPECT_EQ(Names(GetPropList(TTestControl::StaticClass(), TTypeKinds{tkMethod})),
            std::vector<String>{u"OnClick"});
  EXPECT_EQ(GetPropList(TTestControl::StaticClass(), tkProperties).size(), ctl.size() - 1);
  // The last argument asks for name order instead of declaration order. Value and Visible share
  // their first letter, so Visible comes last by its second.
  TPropList sorted = GetPropList(TTestControl::StaticClass(), tkAny, true);
  EXPECT_EQ(sorted.front()->Name, u"Accel");
  EXPECT_EQ(sorted.back()->Name, u"Visible");
  PTypeInfo cti = ClassTypeInfo(TTestControl::StaticClass());
  // The null buffer makes this a counting call. The array is then sized from the result, because
  // the filling call writes that many entries through a bare pointer.
  Integer n = GetPropList(cti, tkAny, nullptr);
  std::vector<PPropInfo> arr(static_cast<std::size_t>(n));
  EXPECT_EQ(GetPropList(cti, tkAny, arr.data(), false), n);
  EXPECT_EQ(arr, all);

  TTestControl c;
  EXPECT_EQ(GetPropInfo(&c, u"ANCHORS"), all[4]);
  // A property that exists but has a kind outside the filter comes back as null, just like a name
  // that does not exist. Anchors is a set, not an integer.
  EXPECT_EQ(GetPropInfo(&c, u"anchors", TTypeKinds{tkInteger}), nullptr);
  EXPECT_EQ(GetPropInfo(&c, u"Nope"), nullptr);
  EXPECT_TRUE(IsPublishedProp(&c, u"visible"));
  EXPECT_FALSE(IsPublishedProp(TTestBase::StaticClass(), u"Visible"));
  EXPECT_TRUE(PropIsType(&c, u"Buddy", tkClass));
  // Short and Caption are both String fields in C++. Their kinds differ because the kind comes
  // from the type named at registration.
  EXPECT_EQ(PropType(&c, u"Short"), tkString);
  EXPECT_EQ(PropType(&c, u"Caption"), tkLString);
  EXPECT_EQ(PropType(&c, u"Accel"), tkChar);
  EXPECT_EQ(PropType(&c, u"Visible"), tkEnumeration);
  // Caught by hand because the message text is checked too. FAIL returns from the test if nothing
  // was thrown.
  try {
    PropType(&c, u"Nope");
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message, u"Unknown property: 'Nope'");
  }
}

TEST(TypInfo, ClassAndNamedTypes) {
  PTypeInfo t = ClassTypeInfo(TTestForm::StaticClass());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Kind, tkClass);
  EXPECT_EQ(t->Name, u"TTestForm");
  // Repeated requests give the same pointer, so types can be compared by address, as many of these
  // tests do.
  EXPECT_EQ(t, ClassTypeInfo(TTestForm::StaticClass()));
  EXPECT_EQ(GetTypeData(t)->ClassType, TTestForm::StaticClass());
  EXPECT_EQ(GetTypeData(t)->ParentInfo, ClassTypeInfo(TTestControl::StaticClass()));
  EXPECT_EQ(GetTypeData(t)->UnitName, u"TestUnit");
  EXPECT_EQ(TypeInfoOf(u"ttestform"), t);
  EXPECT_EQ(TypeInfoOf<TTestForm*>(), t);

  // Some kinds are not what the C++ type suggests: Boolean is an enumeration, and TDateTime counts
  // as a float.
  struct Case {
    const char16_t* Name;
    TTypeKind Kind;
  } cases[] = {{u"Integer", tkInteger},     {u"Byte", tkInteger},       {u"Int64", tkInt64},
               {u"Boolean", tkEnumeration}, {u"Char", tkChar},          {u"WideChar", tkWChar},
               {u"Double", tkFloat},        {u"TDateTime", tkFloat},    {u"string", tkLString},
               {u"WideString", tkWString},  {u"ShortString", tkString}, {u"Variant", tkVariant},
               {u"TObject", tkClass}};
  for (auto& c : cases) {
    PTypeInfo ti = TypeInfoOf(c.Name);
    ASSERT_NE(ti, nullptr) << StringToUtf8(c.Name);
    EXPECT_EQ(ti->Kind, c.Kind) << StringToUtf8(c.Name);
  }
  EXPECT_EQ(TypeInfoOf<Integer>(), TypeInfoOf(u"Integer"));
  EXPECT_EQ(TypeInfoOf<bool>(), TypeInfoOf(u"Boolean"));
  EXPECT_EQ(TypeInfoOf<String>(), TypeInfoOf(u"String"));
  EXPECT_EQ(TypeInfoOf<Currency>()->Data.FloatType, ftCurr);
  EXPECT_EQ(TypeInfoOf<SmallInt>()->Data.MinValue, -32768);
  EXPECT_EQ(TypeInfoOf<Byte>()->Data.OrdType, otUByte);
  EXPECT_EQ(TypeInfoOf<Int64>()->Data.MinInt64Value, INT64_MIN);
  EXPECT_EQ(TypeInfoOf(u"TDateTime")->Data.FloatType, ftDouble);
  EXPECT_EQ(TypeInfoOf(u"NoSuchType"), nullptr);

  DeclareTestTypes();
  PTypeInfo color = TypeInfoOf(u"TTestColor");
  EXPECT_NE(color, TypeInfoOf<Integer>());  // a distinct named type over the same C++ type
  // Declaring the same name again with the same definition returns the registered type, so
  // pointers handed out earlier stay valid for comparison.
  EXPECT_EQ(DeclareOrdinalType(u"TTestColor", tkInteger, otSLong, INT32_MIN, INT32_MAX), color);
  PTypeInfo anchors = TypeInfoOf<TTestAnchors>();
  ASSERT_NE(anchors, nullptr);
  EXPECT_EQ(anchors->Name, u"TTestAnchors");
  EXPECT_EQ(GetTypeData(anchors)->CompType, TypeInfoOf<TTestAnchor>());
  // Storage follows the highest element: akBottom is bit 3, so the mask fits in one unsigned byte.
  EXPECT_EQ(GetTypeData(anchors)->OrdType, otUByte);
  EXPECT_EQ(TypeInfoOf(u"TTestShort")->Data.MaxLength, 5);
  // Both mistakes are reported at declaration: Integer is refused as a set's element type, and an
  // enumeration needs at least one name.
  EXPECT_THROW(DeclareSetType(u"TBadSet", TypeInfoOf<Integer>()), EConvertError);
  EXPECT_THROW(DeclareEnumType(u"TEmpty", {}), EConvertError);
}

TEST(TypInfo, EnumNamesAndValues) {
  DeclareTestTypes();
  PTypeInfo al = TypeInfoOf<TTestAlign>();
  ASSERT_NE(al, nullptr);
  EXPECT_EQ(GetTypeData(al)->BaseType, al);
  EXPECT_EQ(GetTypeData(al)->MaxValue, 3);
  EXPECT_EQ(GetTypeData(al)->EnumUnitName, u"TestUnit");
  EXPECT_EQ(GetEnumNameCount(al), 4);
  // An ordinal outside the range gives an empty name, not an exception, on either side: 4 is one
  // past taClient and -1 is below taNone. For Integer, which has no names, the result is the
  // number in decimal.
  struct Case {
    PTypeInfo Type;
    Integer Value;
    const char16_t* Name;
  } names[] = {{al, 0, u"taNone"},
               {al, 3, u"taClient"},
               {al, 4, u""},
               {al, -1, u""},
               {TypeInfoOf<bool>(), 1, u"True"},
               {TypeInfoOf<Integer>(), -12, u"-12"}};
  for (auto& c : names) EXPECT_EQ(GetEnumName(c.Type, c.Value), c.Name) << c.Value;
  // Here -1 means that no value was found. Names match without regard to case, and integers accept
  // the Pascal hexadecimal form, so $10 is 16.
  struct VCase {
    PTypeInfo Type;
    const char16_t* Name;
    Integer Value;
  } values[] = {{al, u"taBottom", 2},
                {al, u"TABOTTOM", 2},
                {al, u"taBogus", -1},
                {al, u"", -1},
                {TypeInfoOf<bool>(), u"false", 0},
                {TypeInfoOf<Integer>(), u"$10", 16},
                {TypeInfoOf<Integer>(), u"x", -1}};
  for (auto& c : values) EXPECT_EQ(GetEnumValue(c.Type, c.Name), c.Value) << StringToUtf8(c.Name);

  // A subrange keeps its base's names but only its own range.
  PTypeInfo sub = DeclareEnumSubrange(u"TTestVertical", al, taTop, taBottom);
  EXPECT_EQ(GetTypeData(sub)->BaseType, al);
  EXPECT_EQ(GetEnumNameCount(sub), 2);
  // The ordinals are not renumbered from the start of the subrange: taBottom is still 2 even
  // though the subrange has just two names.
  EXPECT_EQ(GetEnumName(sub, 2), u"taBottom");
  EXPECT_EQ(GetEnumName(sub, 0), u"");
  EXPECT_EQ(GetEnumValue(sub, u"tatop"), 1);
  EXPECT_EQ(GetEnumValue(sub, u"taNone"), -1);
  EXPECT_EQ(DeclareEnumSubrange(u"TTestVertical", al, 1, 2), sub);
  // The upper bound of 5 lies beyond taClient, which is 3. The next case fails because its base is
  // no enumeration.
  EXPECT_THROW(DeclareEnumSubrange(u"TTestBadRange", al, 2, 5), EConvertError);
  EXPECT_THROW(DeclareEnumSubrange(u"TTestBadRange", TypeInfoOf<Integer>(), 0, 1), EConvertError);

  TTestControl c;
  SetEnumProp(&c, u"Align", u"taclient");
  EXPECT_EQ(c.FAlign, taClient);
  EXPECT_EQ(GetEnumProp(&c, u"Align"), u"taClient");
  SetEnumProp(&c, u"Visible", u"False");
  EXPECT_FALSE(c.FVisible);
  try {
    SetEnumProp(&c, u"Align", u"alLeft");
    FAIL();
  } catch (const EPropertyConvertError& e) {
    EXPECT_EQ(e.Message, u"Invalid property element: alLeft");
  }
  // The failed assignment must leave the earlier value in place, so the name has to be resolved
  // before the setter is called.
  EXPECT_EQ(c.FAlign, taClient);
  // An ordinal outside the enumeration never reaches the C++ enum.
  EXPECT_THROW(SetOrdProp(&c, u"Align", 4), EPropertyConvertError);
  // A bool is held to its range of 0 to 1, so 2 is refused instead of being taken as true.
  EXPECT_THROW(SetOrdProp(&c, u"Visible", 2), EPropertyConvertError);
  EXPECT_EQ(c.FAlign, taClient);
}

TEST(TypInfo, SetText) {
  DeclareTestTypes();
  PTypeInfo st = TypeInfoOf<TTestAnchors>();
  // Each mask is read from the lowest bit up, and names come out in that order: 0b1010 has bits 1
  // and 3 set, giving akTop then akBottom.
  struct Case {
    Integer Mask;
    bool Brackets;
    const char16_t* Text;
  } out[] = {{0, false, u""},
             {0, true, u"[]"},
             {1, false, u"akLeft"},
             {0b1010, true, u"[akTop,akBottom]"},
             {0b1111, false, u"akLeft,akTop,akRight,akBottom"}};
  for (auto& c : out) EXPECT_EQ(SetToString(st, c.Mask, c.Brackets), c.Text) << c.Mask;
  // Brackets are optional, and spaces around brackets and names are ignored. A repeated element
  // sets the same bit again, so naming akLeft twice still gives 1.
  struct InCase {
    const char16_t* Text;
    Integer Mask;
  } in[] = {
      {u"", 0}, {u"[]", 0}, {u" [ akTop , akBottom ] ", 0b1010}, {u"akRight", 0b0100}, {u"AKLEFT,akleft", 1}};
  for (auto& c : in) EXPECT_EQ(StringToSet(st, c.Text), c.Mask) << StringToUtf8(c.Text);
  // Covers an unknown name, a bracket missing on either side, an empty element between commas, a
  // wrong separator and a name from another enumeration.
  const char16_t* bad[] = {u"akMiddle",      u"[akLeft",        u"akLeft]",
                           u"akLeft,,akTop", u"[akLeft;akTop]", u"taTop"};
  for (auto b : bad) EXPECT_THROW(StringToSet(st, b), EPropertyConvertError) << StringToUtf8(b);
  try {
    StringToSet(st, u"akLeft, akMiddle");
    FAIL();
  } catch (const EPropertyConvertError& e) {
    EXPECT_EQ(e.Message, u"Invalid property element: akMiddle");
  }

  TTestControl c;
  EXPECT_EQ(GetSetProp(&c, u"Anchors"), u"akLeft,akTop");
  EXPECT_EQ(GetSetProp(&c, u"Anchors", true), u"[akLeft,akTop]");
  SetSetProp(&c, u"Anchors", u"[akBottom]");
  // Setting from text replaces the whole set instead of adding to it: akLeft and akTop from the
  // initial value are gone.
  EXPECT_EQ(c.FAnchors, TTestAnchors{akBottom});
  EXPECT_THROW(SetSetProp(&c, u"Anchors", u"[akNone]"), EPropertyConvertError);
  EXPECT_EQ(c.FAnchors, TTestAnchors{akBottom});
  // Bits beyond the element type are refused as an ordinal too.
  EXPECT_THROW(SetOrdProp(&c, u"Anchors", 0x10), EPropertyConvertError);
  EXPECT_THROW(GetSetProp(&c, u"Align"), EPropertyError);
}

TEST(TypInfo, DefaultsAndStored) {
  TTestControl c;
  PPropInfo tag = GetPropInfo(&c, u"Tag"), color = GetPropInfo(&c, u"Color"),
            ratio = GetPropInfo(&c, u"Ratio");
  PPropInfo anchors = GetPropInfo(&c, u"Anchors"), visible = GetPropInfo(&c, u"Visible");
  PPropInfo big = GetPropInfo(&c, u"Big"), caption = GetPropInfo(&c, u"Caption");
  EXPECT_EQ(tag->Default, 0);
  // PropNoDefault marks a missing default, and further down a missing index. That differs from a
  // declared default of 0, as on Tag.
  EXPECT_EQ(color->Default, PropNoDefault);
  EXPECT_EQ(visible->Default, 1);
  // A set default is kept as its mask: akLeft is bit 0 and akTop bit 1, which gives 0b0011.
  EXPECT_EQ(anchors->Default, 0b0011);
  EXPECT_EQ(GetPropInfo(&c, u"Left")->Index, 0);
  EXPECT_EQ(GetPropInfo(&c, u"Top")->Index, 1);
  EXPECT_EQ(tag->Index, PropNoDefault);

  EXPECT_TRUE(IsStoredProp(&c, tag));
  // Stored(false) is a constant answer, so the value of Ratio does not matter, unlike Color, where
  // a member function decides.
  EXPECT_FALSE(IsStoredProp(&c, ratio));
  EXPECT_FALSE(IsStoredProp(&c, color));  // the stored function: Color at its usual value
  c.FColor = 5;
  EXPECT_TRUE(IsStoredProp(&c, u"Color"));
  TTestBase b;
  EXPECT_TRUE(IsStoredProp(&b, u"Color"));  // the ancestor's declaration has no stored function

  EXPECT_TRUE(IsDefaultPropertyValue(&c, tag));
  EXPECT_TRUE(IsDefaultPropertyValue(&c, anchors));
  EXPECT_TRUE(IsDefaultPropertyValue(&c, visible));
  EXPECT_FALSE(IsDefaultPropertyValue(&c, color));  // no default: always written
  // None of the next four declares a default, yet zero, empty text, an unassigned event and an
  // empty Variant count as default for their kinds. An ordinal such as Color gets no such implied
  // default.
  EXPECT_TRUE(IsDefaultPropertyValue(&c, big));
  EXPECT_TRUE(IsDefaultPropertyValue(&c, caption));
  EXPECT_TRUE(IsDefaultPropertyValue(&c, GetPropInfo(&c, u"OnClick")));
  EXPECT_TRUE(IsDefaultPropertyValue(&c, GetPropInfo(&c, u"Value")));
  c.FTag = 1;
  c.FAnchors.Include(akRight);
  c.FCaption = u"x";
  c.FBig = -1;
  EXPECT_FALSE(IsDefaultPropertyValue(&c, tag));
  EXPECT_FALSE(IsDefaultPropertyValue(&c, anchors));
  EXPECT_FALSE(IsDefaultPropertyValue(&c, caption));
  EXPECT_FALSE(IsDefaultPropertyValue(&c, big));
}

TEST(TypInfo, GetAndSetEveryKind) {
  TTestControl c;
  TTestBase other;
  SetOrdProp(&c, u"Tag", -5);
  EXPECT_EQ(c.FTag, -5);
  EXPECT_EQ(GetOrdProp(&c, u"tag"), -5);
  SetOrdProp(&c, u"Color", 0x00FF00);
  EXPECT_EQ(c.FColor, 0x00FF00);
  SetOrdProp(&c, u"Accel", u'Z');
  EXPECT_EQ(c.FAccel, u'Z');
  SetOrdProp(&c, u"Anchors", 0b0110);
  EXPECT_EQ(c.FAnchors, (TTestAnchors{akTop, akRight}));
  // The setter receives index 1 from the registration, so 300 lands in FSides[1]. Reading Left
  // afterwards shows that element 0 was not touched.
  SetOrdProp(&c, u"Top", 300);
  EXPECT_EQ(c.FSides[1], 300);
  EXPECT_EQ(GetOrdProp(&c, u"Top"), 300);
  EXPECT_EQ(GetOrdProp(&c, u"Left"), 0);

  SetStrProp(&c, u"Caption", u"Hello");
  EXPECT_EQ(c.FCaption, u"Hello");
  EXPECT_EQ(GetWideStrProp(&c, u"Caption"), u"Hello");
  SetStrProp(&c, u"Short", u"abcdefgh");  // cut to the declared length
  EXPECT_EQ(c.FShort, u"abcde");

  SetFloatProp(&c, u"Ratio", 2.5L);
  EXPECT_EQ(c.FRatio, 2.5);
  // Currency keeps four decimals as a scaled integer. 12.34565 times 10000 is about 123456.5, a
  // near tie that is expected to end at 123456 and not at 123457, so reading it back gives
  // 12.3456.
  SetFloatProp(&c, u"Price", 12.34565L);
  EXPECT_EQ(c.FPrice.Raw(), 123456);
  EXPECT_NEAR(double(GetFloatProp(&c, u"Price")), 12.3456, 1e-12);

  // The smallest 64-bit value would be damaged by a detour through a narrower integer or a double
  // without enough precision.
  SetInt64Prop(&c, u"Big", INT64_MIN);
  EXPECT_EQ(GetInt64Prop(&c, u"Big"), INT64_MIN);

  SetObjectProp(&c, u"Buddy", &other);
  EXPECT_EQ(c.FBuddy, &other);
  EXPECT_EQ(GetObjectProp(&c, u"Buddy"), &other);
  // The extra class argument filters the result: other is a TTestBase, not a TTestControl, so the
  // answer is null and not an error.
  EXPECT_EQ(GetObjectProp(&c, u"Buddy", TTestControl::StaticClass()), nullptr);
  // Reading an object property as an ordinal gives the object's address as a number.
  EXPECT_EQ(GetOrdProp(&c, u"Buddy"), Int64(reinterpret_cast<std::intptr_t>(&other)));
  TThing thing;
  EXPECT_THROW(SetObjectProp(&c, u"Buddy", &thing), EPropertyConvertError);
  EXPECT_THROW(SetOrdProp(&c, u"Buddy", 0x1234), EPropertyConvertError);  // not a live object
  EXPECT_EQ(c.FBuddy, &other);
  SetObjectProp(&c, u"Buddy", nullptr);
  EXPECT_EQ(c.FBuddy, nullptr);
  EXPECT_EQ(GetObjectPropClass(GetPropInfo(&c, u"Buddy")), TTestBase::StaticClass());

  TTestForm form;
  // The value pairs the method with the instance it runs on, so firing c's event increments the
  // counter in form.
  TMethod m = Bind(&form, &TTestForm::Button1Click);
  SetMethodProp(&c, u"OnClick", m);
  EXPECT_EQ(GetMethodProp(&c, u"OnClick"), m);
  c.FOnClick(&c);
  EXPECT_EQ(form.Clicks, 1);
  EXPECT_EQ(GetPropInfo(&c, u"OnClick")->PropType, TNotifyEvent::TypeInfo());

  SetInterfaceProp(&c, u"Thing", static_cast<ITestThing*>(&thing));
  ASSERT_NE(c.FThing, nullptr);
  EXPECT_EQ(c.FThing->Answer(), 42);
  // The getter hands out the IInterface base. The expected pointer is cast to that type as well,
  // since a virtual base can sit at a different address from the object that contains it.
  EXPECT_EQ(GetInterfaceProp(&c, u"Thing"), static_cast<IInterface*>(&thing));
  // A valid IInterface that does not implement ITestThing, so storing it must be refused;
  // otherwise a later call to Answer would go through the wrong type.
  struct TOtherIntf : IInterface {
  } other_intf;
  EXPECT_THROW(SetInterfaceProp(&c, u"Thing", &other_intf), EPropertyConvertError);

  SetVariantProp(&c, u"Value", Variant(u"text"));
  EXPECT_EQ(GetVariantProp(&c, u"Value").AsString(), u"text");

  // Wrong kinds, read-only properties, foreign instances.
  struct Bad {
    // The lambdas work on the same local objects by reference. For a wrong kind the message names
    // the property's type, while the read-only case names the property itself.
    std::function<void()> Call;
    const char16_t* Message;
  } bad[] = {
      {[&] { GetOrdProp(&c, u"Caption"); }, u"Invalid property type: TTestCaption"},
      {[&] { GetStrProp(&c, u"Tag"); }, u"Invalid property type: Integer"},
      {[&] { GetFloatProp(&c, u"Tag"); }, u"Invalid property type: Integer"},
      {[&] { GetMethodProp(&c, u"Buddy"); }, u"Invalid property type: TTestBase"},
      {[&] { SetOrdProp(&c, u"ReadOnly", 1); }, u"Property ReadOnly is read-only"},
      {[&] { GetOrdProp(&other, GetPropInfo(&c, u"Align")); }, u"Property Align does not exist"},
      {[&] { SetStrProp(&c, u"Missing", u""); }, u"Unknown property: 'Missing'"},
  };
  // The case with a foreign instance passes a TTestBase together with property info from
  // TTestControl. The object has no FAlign, so its class must be checked before the field is
  // reached.
  for (auto& b : bad) {
    try {
      b.Call();
      // A non-fatal failure, so the remaining cases still run when one of them does not throw.
      ADD_FAILURE() << StringToUtf8(b.Message);
    } catch (const EPropertyError& e) {
      EXPECT_EQ(e.Message, b.Message);
    }
  }
  EXPECT_EQ(GetOrdProp(&c, u"ReadOnly"), 7);
  EXPECT_FALSE(GetPropInfo(&c, u"ReadOnly")->IsWritable());
}

TEST(TypInfo, PropValueAsVariant) {
  TTestControl c;
  c.FAlign = taTop;
  c.FTag = 9;
  c.FRatio = 0.5;
  c.FCaption = u"cap";
  // Enumerations and sets come back as text by default; passing false asks for the ordinal. A bool
  // is the exception and keeps its own Variant type.
  EXPECT_EQ(GetPropValue(&c, u"Align").AsString(), u"taTop");
  EXPECT_EQ(GetPropValue(&c, u"Align", false).AsInteger(), 1);
  EXPECT_EQ(GetPropValue(&c, u"Visible").Type(), varBoolean);
  EXPECT_EQ(GetPropValue(&c, u"Anchors").AsString(), u"akLeft,akTop");
  EXPECT_EQ(GetPropValue(&c, u"Tag").AsInteger(), 9);
  EXPECT_EQ(GetPropValue(&c, u"Ratio").AsDouble(), 0.5);
  EXPECT_EQ(GetPropValue(&c, u"Caption").AsString(), u"cap");
  EXPECT_EQ(GetPropValue(&c, u"Accel").AsString(), u"A");

  SetPropValue(&c, u"Align", Variant(u"taBottom"));
  EXPECT_EQ(c.FAlign, taBottom);
  SetPropValue(&c, u"Visible", Variant(false));
  EXPECT_FALSE(c.FVisible);
  SetPropValue(&c, u"Anchors", Variant(u"[akRight]"));
  EXPECT_EQ(c.FAnchors, TTestAnchors{akRight});
  // The Variant is converted to suit the property, not required to match it: the text 17 becomes
  // an integer here, and the number 3 becomes text for Caption.
  SetPropValue(&c, u"Tag", Variant(u"17"));
  EXPECT_EQ(c.FTag, 17);
  SetPropValue(&c, u"Caption", Variant(3));
  EXPECT_EQ(c.FCaption, u"3");
  SetPropValue(&c, u"Accel", Variant(u"q"));
  EXPECT_EQ(c.FAccel, u'q');
  // A character property takes text of one character; two are refused instead of being cut.
  EXPECT_THROW(SetPropValue(&c, u"Accel", Variant(u"qq")), EPropertyConvertError);
  try {
    GetPropValue(&c, u"Nope");
    FAIL();
  } catch (const EPropertyError& e) {
    // The wording differs from PropType's message for the same missing name, so callers that
    // compare messages cannot treat the two alike.
    EXPECT_EQ(e.Message, u"Property Nope does not exist");
  }
  // Buddy is published and readable by other routes, but an object reference is refused as a
  // Variant.
  EXPECT_THROW(GetPropValue(&c, u"Buddy"), EPropertyError);
}

TEST(TypInfo, MethodTypeFromPascalText) {
  struct Param {
    TParamFlags Flags;
    const char16_t* Name;
    const char16_t* Type;
  };
  struct Case {
    const char16_t* Text;
    TMethodKind Kind;
    // One entry per parameter, not per group: X and Y share a type in the text but are listed
    // separately. An open array is flagged with pfArray and names its element type, and an array
    // of const is given TVarRec.
    std::vector<Param> Params;
    const char16_t* Result;
    bool OfObject;
  } cases[] = {
      {u"procedure(Sender: TObject) of object", mkProcedure, {{{}, u"Sender", u"TObject"}}, u"", true},
      {u"procedure(Sender: TObject; var Key: Char) of object",
       mkProcedure,
       {{{}, u"Sender", u"TObject"}, {{pfVar}, u"Key", u"Char"}},
       u"",
       true},
      {u"function (Sender: TObject; const S: string; X, Y: Integer): Boolean of object",
       mkFunction,
       {{{}, u"Sender", u"TObject"},
        {{pfConst}, u"S", u"string"},
        {{}, u"X", u"Integer"},
        {{}, u"Y", u"Integer"}},
       u"Boolean",
       true},
      {u"procedure(out Value; const Items: array of string; Args: array of const)",
       mkProcedure,
       {{{pfOut}, u"Value", u""},
        {{pfConst, pfArray}, u"Items", u"string"},
        {{pfArray}, u"Args", u"TVarRec"}},
       u"",
       false},
      {u"function: Classes.TPersistent of object; stdcall;", mkFunction, {}, u"Classes.TPersistent", true},
      {u"PROCEDURE() OF OBJECT", mkProcedure, {}, u"", true},
  };
  for (auto& c : cases) {
    PTypeInfo t = DeclareMethodType(u"", c.Text);
    ASSERT_EQ(t->Kind, tkMethod);
    PTypeData d = GetTypeData(t);
    EXPECT_EQ(d->MethodKind, c.Kind) << StringToUtf8(c.Text);
    EXPECT_EQ(d->ResultType, c.Result) << StringToUtf8(c.Text);
    EXPECT_EQ(d->OfObject, c.OfObject) << StringToUtf8(c.Text);
    // Fatal on purpose of the loop below, which indexes ParamList with the expected count and
    // could otherwise read past its end.
    ASSERT_EQ(d->ParamCount, c.Params.size()) << StringToUtf8(c.Text);
    for (std::size_t i = 0; i < c.Params.size(); ++i) {
      EXPECT_TRUE(d->ParamList[i].Flags == c.Params[i].Flags) << StringToUtf8(c.Text) << " #" << i;
      EXPECT_EQ(d->ParamList[i].ParamName, c.Params[i].Name);
      EXPECT_EQ(d->ParamList[i].TypeName, c.Params[i].Type);
    }
  }
  // The calling convention is read from the directive after the semicolon.
  EXPECT_EQ(GetTypeData(DeclareMethodType(u"", u"function: Integer; stdcall"))->CC, ccStdCall);
  PTypeInfo kp = DeclareMethodType(u"TTestKeyPress", u"procedure(Sender: TObject; var Key: Char) of object");
  EXPECT_EQ(TypeInfoOf(u"TTestKeyPress"), kp);
  // The type name in the text resolves to the same type info as the C++ type, so parameters can be
  // compared by pointer.
  EXPECT_EQ(kp->Data.ParamList[1].ParamType(), TypeInfoOf<Char>());
  EXPECT_EQ(DeclareMethodType(u"TTestKeyPress", u"procedure(Sender: TObject; var Key: Char) of object"), kp);

  // These must fail as a whole and not be accepted up to the first error: leftover text after a
  // complete signature is refused too. A parameter without a type is allowed with out, as in the
  // earlier table, but not when passed plainly.
  const char16_t* bad[] = {u"",
                           u"proc(Sender: TObject)",
                           u"procedure(Sender TObject)",
                           u"procedure(Sender: TObject",
                           u"procedure(Sender: TObject;) of object",
                           u"procedure(Sender) of object",
                           u"function(X: Integer) of object",
                           u"procedure(X: Integer = 0)",
                           u"procedure(var: Integer)",
                           u"procedure of class",
                           u"procedure(X: Integer) of object; bogus",
                           u"procedure(X: Integer) ()"};
  for (auto b : bad) EXPECT_THROW(DeclareMethodType(u"", b), EConvertError) << StringToUtf8(b);
}

TEST(TypInfo, PublishedMethodsAndFields) {
  TClass cls = TTestForm::StaticClass();
  // The result is the published table entry itself, not a raw code address. It carries the name
  // and type, and it is what a TMethod holds as its code.
  const TMethodCode* click = MethodAddress(cls, u"button1click");
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->Name, u"Button1Click");
  EXPECT_EQ(MethodName(cls, click), u"Button1Click");
  EXPECT_EQ(MethodAddress(cls, u"Nope"), nullptr);
  EXPECT_EQ(MethodName(cls, nullptr), u"");
  // The reverse lookup covers a class and its ancestors, not its descendants, so TTestBase does
  // not know a method published by TTestForm.
  EXPECT_EQ(MethodName(TTestBase::StaticClass(), click), u"");
  // Inherited by a class that declares nothing itself.
  EXPECT_EQ(MethodAddress(TTestFormChild::StaticClass(), u"Button1Click"), click);
  EXPECT_EQ(GetPublishedMethods(TTestFormChild::StaticClass()).size(), 3u);
  EXPECT_TRUE(GetPublishedMethods(TTestFormChild::StaticClass(), false).empty());
  EXPECT_EQ(GetPublishedMethods(cls, false).size(), 3u);
  // A method value from the table fires the method; Bind gives the same code.
  TTestForm form;
  // The const_cast is needed because TMethod holds a non-const pointer. The instance is stored as
  // its TObject base, and equality with Bind needs both the same table entry and the same
  // instance.
  TMethod m{const_cast<TMethodCode*>(click), static_cast<TObject*>(&form)};
  EXPECT_EQ(m, Bind(&form, &TTestForm::Button1Click));
  TNotifyEvent ev = m;
  ev(nullptr);
  EXPECT_EQ(form.Clicks, 1);

  // Methods that fit an event type, as the designer lists them.
  std::vector<String> fit;
  for (const TMethodCode* c : GetPublishedMethods(cls))
    if (MethodTypesMatch(c->MethodType, TNotifyEvent::TypeInfo())) fit.push_back(c->Name);
  EXPECT_EQ(fit, (std::vector<String>{u"Button1Click", u"FormShow"}));
  EXPECT_TRUE(MethodTypesMatch(MethodAddress(cls, u"EditChange")->MethodType, TGetStrProc::TypeInfo()));
  EXPECT_FALSE(MethodTypesMatch(MethodAddress(cls, u"EditChange")->MethodType, TNotifyEvent::TypeInfo()));

  TTestControl button;
  TTestBase label;
  // The address lies inside this particular form, so it must not be used once the form is gone.
  EXPECT_EQ(FieldAddress(&form, u"BUTTON1"), static_cast<void*>(&form.Button1));
  EXPECT_EQ(FieldAddress(&form, u"Nope"), nullptr);
  EXPECT_TRUE(SetFieldObject(&form, u"Button1", &button));
  EXPECT_EQ(form.Button1, &button);
  EXPECT_EQ(GetFieldObject(&form, u"Button1"), &button);
  // A misfit is reported by the return value, not by an exception, and the field keeps its earlier
  // pointer. An unknown field name is reported the same way.
  EXPECT_FALSE(SetFieldObject(&form, u"Button1", &label));  // not a TTestControl
  EXPECT_EQ(form.Button1, &button);
  EXPECT_TRUE(SetFieldObject(&form, u"Label1", &button));  // a descendant fits
  EXPECT_EQ(form.Label1, &button);
  EXPECT_FALSE(SetFieldObject(&form, u"Nope", &button));
  auto fields = GetPublishedFields(cls);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->FieldClass, TTestControl::StaticClass());
}

namespace {
// Reserved for ConcurrentFirstUse. If another test touched this class earlier, its members would
// already be built and the threads would no longer compete for the first use.
class TLateClass : public TObject {
  ZEL_DECLARE_CLASS(TLateClass, TObject)
  Integer FA = 0, FB = 0;
  static void RegisterMembers() {
    Published<TLateClass>()
        .Property(u"A", &TLateClass::FA, &TLateClass::FA)
        .Property(u"B", &TLateClass::FB, &TLateClass::FB);
  }
};
ZEL_IMPLEMENT_CLASS(TLateClass, u"TestUnit")
}  // namespace

namespace {
// Selects one of three registrations, so a single class can fail to build and then be tried again.
class TBadMembers : public TObject {
  ZEL_DECLARE_CLASS(TBadMembers, TObject)
  String FText;
  Integer FNumber = 0;
  // Read while the class is being built, so it has to be set before the class is first asked for
  // its properties.
  static inline int Which = 0;
  // Cases 0 and 1 pair a member with a type info of the wrong kind, once text declared as an
  // integer and once the reverse. Case 2 is valid.
  static void RegisterMembers() {
    DeclareTestTypes();
    if (Which == 0)
      Published<TBadMembers>().Property(u"Text", &TBadMembers::FText, &TBadMembers::FText,
                                        TypeInfoOf(u"TTestColor"));
    if (Which == 1)
      Published<TBadMembers>().Property(u"Number", &TBadMembers::FNumber, &TBadMembers::FNumber,
                                        TypeInfoOf<String>());
    if (Which == 2) Published<TBadMembers>().Property(u"Ok", &TBadMembers::FNumber, &TBadMembers::FNumber);
  }
};
ZEL_IMPLEMENT_CLASS(TBadMembers, u"TestUnit")
}  // namespace

TEST(TypInfo, DeclarationErrorsAreReported) {
  // A type that does not fit the C++ member is refused when the class is built, and
  // the failed build leaves nothing behind.
  for (int which : {0, 1}) {
    TBadMembers::Which = which;
    EXPECT_THROW(GetPropList(TBadMembers::StaticClass()), EPropertyError) << which;
  }
  TBadMembers::Which = 2;
  // Only Ok may appear. A leftover from either failed attempt would show up as an extra name, and
  // a remembered failure would throw again.
  EXPECT_EQ(Names(GetPropList(TBadMembers::StaticClass())), std::vector<String>{u"Ok"});
}

namespace {
using TTestBits = TSet<Byte, 32>;
class TTestWide : public TObject {
  ZEL_DECLARE_CLASS(TTestWide, TObject)
  Cardinal FMask = 0xFFFFFFFFu;
  TTestBits FBits;
  static void RegisterMembers() {
    // Elements 0 to 31 fill a 32-bit mask completely, so the highest one uses the bit that is the
    // sign in an Integer.
    static PTypeInfo bits = DeclareSetType<TTestBits>(
        u"TTestBits", DeclareOrdinalType(u"TTestBitIndex", tkInteger, otUByte, 0, 31));
    // Both defaults have the top bit set: all ones for Mask, and elements 0 and 31, which is
    // 0x80000001, for Bits. Default and current value must be widened alike, or equal values would
    // compare as different.
    Published<TTestWide>()
        .Property(u"Mask", &TTestWide::FMask, &TTestWide::FMask, Default(0xFFFFFFFFu))
        .Property(u"Bits", &TTestWide::FBits, &TTestWide::FBits, bits, Default(TTestBits{0, 31}));
  }
};
ZEL_IMPLEMENT_CLASS(TTestWide, u"TestUnit")
}  // namespace

TEST(TypInfo, ThirtyTwoBitValues) {
  // Values with the top bit set: defaults, masks given as Integer or Cardinal.
  TTestWide w;
  w.FBits = {0, 31};
  EXPECT_TRUE(IsDefaultPropertyValue(&w, GetPropInfo(&w, u"Mask")));
  EXPECT_TRUE(IsDefaultPropertyValue(&w, GetPropInfo(&w, u"Bits")));
  // A Cardinal has to be widened without its sign: the result is 4294967295, not -1.
  EXPECT_EQ(GetOrdProp(&w, u"Mask"), 0xFFFFFFFFll);
  // As an Integer this mask is negative, so widening it to 64 bits fills the upper half with ones.
  // It must still be accepted as elements 2 and 31, while the next call passes an unsigned mask
  // with a clear upper half.
  SetOrdProp(&w, u"Bits", Integer(0x80000004u));
  EXPECT_EQ(w.FBits, (TTestBits{2, 31}));
  SetOrdProp(&w, u"Bits", 0x80000002ll);
  EXPECT_EQ(GetSetProp(&w, u"Bits", true), u"[1,31]");
  SetSetProp(&w, u"Bits", u"[0, 5]");
  EXPECT_EQ(w.FBits, (TTestBits{0, 5}));
  EXPECT_THROW(SetSetProp(&w, u"Bits", u"[32]"), EPropertyConvertError);
  // Bit 32 is one past the last element. Cutting the value to 32 bits before the check would turn
  // it into an empty set.
  EXPECT_THROW(SetOrdProp(&w, u"Bits", 0x100000000ll), EPropertyConvertError);
}

TEST(TypInfo, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  // Atomic because several threads may count a failure at the same moment.
  std::atomic<int> wrong{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // Two properties are expected whichever thread builds the class: fewer would mean a
      // half-built list was visible, more that registration ran twice.
      if (GetPropList(TLateClass::StaticClass()).size() != 2) ++wrong;
      if (ClassTypeInfo(TLateClass::StaticClass())->Name != u"TLateClass") ++wrong;
    });
  // Joining comes before the count is read, so no thread is still adding to it. It is also
  // required before the vector goes away, since destroying a joinable std::thread ends the
  // program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
