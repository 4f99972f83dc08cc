/*
 * Sorts properties into named categories by testing them against registered filters. The Register
 * functions all add filters to one shared list, creating a category when its name is new. Match on
 * the list is the counting path: it updates the match counters and tells whether the property
 * should be shown. CategoriesOf and IsPropertyInCategory answer from the same filters but leave
 * the counters alone. Miscellaneous is the fallback in both paths, for a property that no filter
 * claims.
 */
#include "platform/designtime/PropertyCategories.h"

#include "platform/designtime/DesignEditors.h"

const Char* const sMiscellaneousCategoryName = u"Miscellaneous";

namespace {
// The platform's categories, in the order the inspector lists them.
const Char* const StandardCategories[] = {
    u"Action", u"Data",       u"Database", u"Drag, Drop and Docking", u"Help and Hints", u"Layout", u"Legacy",
    u"Linkage", u"Locale", u"Localizable", u"Visual", u"Input"};

// Tells whether a property of type Have satisfies a filter on type Want. A null Want accepts
// anything, even a null Have. Class types fit through inheritance, so a filter on a base class
// accepts a property of a derived class, but not the reverse. Kinds other than class and interface
// fit only when both pointers are the same.
bool TypeFits(PTypeInfo Want, PTypeInfo Have) {
  if (!Want) return true;
  if (Want == Have) return true;
  if (!Have || Want->Kind != Have->Kind) return false;
  if (Want->Kind == tkClass)
    return Have->Data.ClassType && Want->Data.ClassType &&
           TObject::ClassInheritsFrom(Have->Data.ClassType, Want->Data.ClassType);
  if (Want->Kind == tkInterface) {
    // An interface type fits its descendants.
    for (PTypeInfo T = Have; T; T = T->Data.IntfParent)
      if (T == Want) return true;
    // Every interface descends from the root interface.
    return SameText(Want->Name, u"IInterface") || SameText(Want->Name, u"IUnknown");
  }
  return false;
}
}  // namespace

// The three tests are joined by "and", and an unset one passes. A filter with mask "*Color" and no
// class or type accepts "Color" and "BrushColor" on any component, but not "ColorMap".
Boolean TPropertyFilter::Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) const {
  if (!FMask.empty() && !MatchesWildcard(FMask, APropertyName)) return false;
  // A filter bound to a class never matches when the caller gives no component class.
  if (FComponentClass && !(AComponentClass && TObject::ClassInheritsFrom(AComponentClass, FComponentClass)))
    return false;
  return TypeFits(FPropertyType, APropertyType);
}

void TPropertyCategory::Add(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) {
  FFilters.push_back(std::make_unique<TPropertyFilter>(APropertyName, AComponentClass, APropertyType));
}

Boolean TPropertyCategory::Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) {
  for (const auto& F : FFilters)
    if (F->Match(APropertyName, AComponentClass, APropertyType)) {
      // Returning at the first hit counts a property once per call, even if several filters of
      // this category fit it.
      ++FMatchCount;
      return true;
    }
  return false;
}

TPropertyCategoryList::TPropertyCategoryList() {
  for (const Char* N : StandardCategories) FList.push_back(std::make_unique<TPropertyCategory>(N));
  // Goes in last, and CategoryOf keeps it there.
  FList.push_back(std::make_unique<TPropertyCategory>(sMiscellaneousCategoryName));
}

Integer TPropertyCategoryList::IndexOf(const String& Name) const {
  for (std::size_t I = 0; I < FList.size(); ++I)
    if (SameText(FList[I]->Name(), Name)) return Integer(I);
  return -1;
}

TPropertyCategory* TPropertyCategoryList::FindCategory(const String& Name) const {
  Integer I = IndexOf(Name);
  return I < 0 ? nullptr : FList[std::size_t(I)].get();
}

TPropertyCategory* TPropertyCategoryList::CategoryOf(const String& Name) {
  if (TPropertyCategory* C = FindCategory(Name)) return C;
  Integer Misc = IndexOf(sMiscellaneousCategoryName);
  // New categories are inserted at the position of Miscellaneous, which moves down by one. In the
  // starting list the twelve standard names hold 0 to 11 and Miscellaneous 12; the first new
  // category takes 12 and Miscellaneous becomes 13. Indexes can therefore shift, while category
  // pointers stay valid because the list holds each object through a unique_ptr.
  auto At = Misc < 0 ? FList.end() : FList.begin() + Misc;
  return FList.insert(At, std::make_unique<TPropertyCategory>(Name))->get();
}

TPropertyCategory* TPropertyCategoryList::MiscCategory() const { return FindCategory(sMiscellaneousCategoryName); }

void TPropertyCategoryList::ClearMatches() {
  for (auto& C : FList) C->ClearMatches();
}

Boolean TPropertyCategoryList::Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) {
  TPropertyCategory* Misc = MiscCategory();
  Boolean Claimed = false, Shown = false;
  for (auto& C : FList) {
    // Miscellaneous waits until the loop is over, since its part depends on whether another
    // category claimed the property. The loop does not stop at a visible category, because every
    // claiming one has to count the property.
    if (C.get() == Misc) continue;
    if (C->Match(APropertyName, AComponentClass, APropertyType)) {
      Claimed = true;
      Shown = Shown || C->Visible();
    }
  }
  // Filters registered for "Miscellaneous" itself count as a claim too.
  if (Misc) {
    const Boolean MiscClaims = Misc->Match(APropertyName, AComponentClass, APropertyType);
    // When its own filter matched, Match has already raised the counter, so it is raised here only
    // for the fallback case and never twice.
    if (!Claimed && !MiscClaims) ++Misc->FMatchCount;
    // A property claimed only by a hidden Layout stays hidden even if Miscellaneous is visible:
    // Claimed is true and MiscClaims false, so that visibility is not consulted.
    if (!Claimed || MiscClaims) Shown = Shown || Misc->Visible();
  }
  return Shown;
}

std::vector<String> TPropertyCategoryList::CategoriesOf(const String& APropertyName, TClass AComponentClass,
                                                        PTypeInfo APropertyType) const {
  std::vector<String> R;
  TPropertyCategory* Misc = MiscCategory();
  for (const auto& C : FList) {
    // Tests the filters directly, because the category's Match would change its counter. The break
    // keeps a category from being listed twice.
    for (const auto& F : C->FFilters)
      if (F->Match(APropertyName, AComponentClass, APropertyType)) {
        R.push_back(C->Name());
        break;
      }
  }
  if (R.empty() && Misc) R.push_back(Misc->Name());
  return R;
}

void TPropertyCategoryList::SetVisible(const String& Name, Boolean Value) {
  if (TPropertyCategory* C = FindCategory(Name)) C->SetVisible(Value);
}

void TPropertyCategoryList::SetAllVisible(Boolean Value) {
  for (auto& C : FList) C->SetVisible(Value);
}

void TPropertyCategoryList::ClearFilters() {
  // Counters and visibility are kept. Until new filters are registered, every property falls back
  // to Miscellaneous.
  for (auto& C : FList) C->FFilters.clear();
}

TPropertyCategoryList* PropertyCategoryList() {
  // Built on the first call, so registration code can run at any point of start-up and still find
  // the standard categories.
  static TPropertyCategoryList L;
  return &L;
}

namespace {
TPropertyCategory* AddFilter(const String& Category, const String& Name, TClass Cls, PTypeInfo Type) {
  TPropertyCategory* C = PropertyCategoryList()->CategoryOf(Category);
  C->Add(Name, Cls, Type);
  return C;
}
}  // namespace

TPropertyCategory* RegisterPropertyInCategory(const String& Category, const String& PropertyName) {
  return AddFilter(Category, PropertyName, nullptr, nullptr);
}
TPropertyCategory* RegisterPropertyInCategory(const String& Category, TClass ComponentClass,
                                              const String& PropertyName) {
  return AddFilter(Category, PropertyName, ComponentClass, nullptr);
}
TPropertyCategory* RegisterPropertyInCategory(const String& Category, PTypeInfo PropertyType,
                                              const String& PropertyName) {
  return AddFilter(Category, PropertyName, nullptr, PropertyType);
}
TPropertyCategory* RegisterPropertyInCategory(const String& Category, PTypeInfo PropertyType) {
  // The empty mask matches any name, which leaves the type as the only condition.
  return AddFilter(Category, String(), nullptr, PropertyType);
}
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, const std::vector<String>& Filters) {
  TPropertyCategory* C = PropertyCategoryList()->CategoryOf(Category);
  // Adds one filter per mask, so a property needs to fit just one of them. An empty Filters still
  // creates the category.
  for (const String& F : Filters) C->Add(F, nullptr, nullptr);
  return C;
}
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, TClass ComponentClass,
                                                const std::vector<String>& Filters) {
  TPropertyCategory* C = PropertyCategoryList()->CategoryOf(Category);
  for (const String& F : Filters) C->Add(F, ComponentClass, nullptr);
  return C;
}
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, PTypeInfo PropertyType,
                                                const std::vector<String>& Filters) {
  TPropertyCategory* C = PropertyCategoryList()->CategoryOf(Category);
  for (const String& F : Filters) C->Add(F, nullptr, PropertyType);
  return C;
}

// For a property that nothing claims, the answer is true for "Miscellaneous" and false for all
// other names.
Boolean IsPropertyInCategory(const String& Category, TClass ComponentClass, const String& PropertyName,
                             PTypeInfo PropertyType) {
  for (const String& N : PropertyCategoryList()->CategoriesOf(PropertyName, ComponentClass, PropertyType))
    if (SameText(N, Category)) return true;
  return false;
}
