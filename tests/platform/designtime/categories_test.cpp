// Property categories: name masks, class and type filters, the list's order,
// "Miscellaneous" for what no category claims, match counts and visibility.
#include "platform/designtime/PropertyCategories.h"

#include "platform/designtime/DesignFixtures.h"

namespace {

// Tests how properties are sorted into categories by registered filters, how the category list is
// ordered, and how matching counts and hides properties. The category list is shared and outlives
// each test, so SetUp resets its filters, visibility and counts, and TearDown drops the filters
// again. A test registers its filters first and then queries the list, since the answers depend on
// what is registered at that moment.
class Categories : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareDtTypes();
    L = PropertyCategoryList();
    L->ClearFilters();
    L->SetAllVisible(true);
    L->ClearMatches();
  }
  void TearDown() override { L->ClearFilters(); }
  // Looks up the property's real type so that type filters can apply; an unknown property is
  // passed with a null type. The categories are joined in the order the list returns them.
  String Of(TClass C, const String& Prop) {
    PPropInfo P = GetPropInfo(C, Prop);
    String S;
    for (const String& N : L->CategoriesOf(Prop, C, P ? P->PropType : nullptr)) S += (S.empty() ? u"" : u",") + N;
    return S;
  }
  TPropertyCategoryList* L;
};

TEST_F(Categories, FiltersMatchByNameMaskClassAndType) {
  RegisterPropertiesInCategory(u"Layout", {u"Count", u"Per*"});
  RegisterPropertyInCategory(u"Visual", TypeInfoOf(u"TColor"));
  RegisterPropertyInCategory(u"Visual", TDtBeta::StaticClass(), u"Title");
  RegisterPropertiesInCategory(u"Linkage", ClassTypeInfo(TComponent::StaticClass()), {u""});
  // Both conditions must hold: the type is String and the name ends in "le". Title passes in
  // either class.
  RegisterPropertyInCategory(u"Help and Hints", TypeInfoOf(u"String"), u"*le");
  TClass A = TDtAlpha::StaticClass(), B = TDtBeta::StaticClass();
  struct Case {
    TClass Cls;
    const char16_t* Prop;
    const char16_t* Expected;
  };
  const Case Cases[] = {
      {A, u"Count", u"Layout"},
      {A, u"Percent", u"Layout"},
      {A, u"Color", u"Visual"},            // by type
      {B, u"Color", u"Visual"},
      {B, u"Title", u"Help and Hints,Visual"},  // by class, and by a typed mask; list order
      {A, u"Title", u"Help and Hints"},    // the class filter is Beta's only
      {A, u"Buddy", u"Linkage"},           // a TComponent-typed property
      {A, u"Inner", u"Miscellaneous"},      // TDtInner is no component
      {A, u"Ratio", u"Miscellaneous"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Of(C.Cls, C.Prop), C.Expected) << StringToUtf8(C.Prop);
  // The category is found although its name is written in lower case.
  EXPECT_TRUE(IsPropertyInCategory(u"visual", B, u"Title"));
  EXPECT_FALSE(IsPropertyInCategory(u"Visual", A, u"Title"));
  EXPECT_FALSE(IsPropertyInCategory(u"No such", A, u"Title"));
}

TEST_F(Categories, TheListKeepsItsOrderWithMiscellaneousLast) {
  EXPECT_EQ(L->Categories(0)->Name(), u"Action");
  EXPECT_EQ(L->IndexOf(u"Localizable") + 1, L->IndexOf(u"Visual"));
  // Counts are compared with this value, so the test does not depend on how many categories are
  // built in.
  const Integer Before = L->Count();
  RegisterPropertyInCategory(u"Samples", u"Only");
  EXPECT_EQ(L->Count(), Before + 1);
  // A new category goes in just before the last one. With n categories before, Samples lands at
  // index n - 1 and Miscellaneous moves to n.
  EXPECT_EQ(L->Categories(L->Count() - 2)->Name(), u"Samples");
  EXPECT_EQ(L->Categories(L->Count() - 1), L->MiscCategory());
  RegisterPropertyInCategory(u"SAMPLES", u"Title");
  EXPECT_EQ(L->Count(), Before + 1) << "names ignore letter case";
  // The filters for Only and Title both ended up in the one category, despite the different
  // spelling.
  EXPECT_EQ(L->FindCategory(u"Samples")->FilterCount(), 2);
}

TEST_F(Categories, MatchesAreCountedAndHiddenCategoriesHideTheirProperties) {
  RegisterPropertiesInCategory(u"Layout", {u"Count", u"Title"});
  RegisterPropertyInCategory(u"Visual", u"Title");
  TClass A = TDtAlpha::StaticClass();
  PTypeInfo Str = TypeInfoOf(u"String"), Int = TypeInfoOf(u"Integer");
  // Match returns visibility and also counts. Title is claimed by two categories and adds one to
  // each, so Layout reaches 2 (Count and Title) and Visual 1, while Ratio, claimed by none, goes
  // to Miscellaneous.
  EXPECT_TRUE(L->Match(u"Count", A, Int));
  EXPECT_TRUE(L->Match(u"Title", A, Str));
  EXPECT_TRUE(L->Match(u"Ratio", A, TypeInfoOf(u"Double")));
  EXPECT_EQ(L->FindCategory(u"Layout")->MatchCount(), 2);
  EXPECT_EQ(L->FindCategory(u"Visual")->MatchCount(), 1);
  EXPECT_EQ(L->MiscCategory()->MatchCount(), 1);
  EXPECT_EQ(L->FindCategory(u"Input")->MatchCount(), 0);
  // Hidden: shown only through another visible category.
  L->SetVisible(u"Layout", false);
  // Layout is the only category claiming Count, so hiding it hides the property. Title is still
  // shown through Visual.
  EXPECT_FALSE(L->Match(u"Count", A, Int));
  EXPECT_TRUE(L->Match(u"Title", A, Str));
  L->SetVisible(sMiscellaneousCategoryName, false);
  EXPECT_FALSE(L->Match(u"Ratio", A, TypeInfoOf(u"Double")));
  L->ClearMatches();
  EXPECT_EQ(L->FindCategory(u"Layout")->MatchCount(), 0);
}

}  // namespace
