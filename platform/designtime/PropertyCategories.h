// Property categories: named groups of properties (Layout, Visual, Input ...)
// that the object inspector can show properties under. A category holds
// filters; a filter matches a property by a name mask (* and ?, letter case
// ignored; "" matches any name), by the class of the component (the class or a
// descendant; nullptr: any) and by the property's type (that type, or a
// descendant class for class types; nullptr: any). A property that no category
// claims belongs to "Miscellaneous". Each category counts the properties it
// matched since the counters were cleared, and may be hidden.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/TypInfo.h"

class TPropertyFilter {
 public:
  TPropertyFilter(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType)
      : FMask(APropertyName), FComponentClass(AComponentClass), FPropertyType(APropertyType) {}
  Boolean Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) const;
  const String& Mask() const { return FMask; }
  TClass ComponentClass() const { return FComponentClass; }
  PTypeInfo PropertyType() const { return FPropertyType; }

 private:
  String FMask;
  TClass FComponentClass;
  PTypeInfo FPropertyType;
};

class TPropertyCategory {
 public:
  explicit TPropertyCategory(const String& AName) : FName(AName) {}
  const String& Name() const { return FName; }
  Boolean Visible() const { return FVisible; }
  void SetVisible(Boolean Value) { FVisible = Value; }
  Integer MatchCount() const { return FMatchCount; }
  Integer FilterCount() const { return Integer(FFilters.size()); }
  const TPropertyFilter& Filters(Integer Index) const { return *FFilters.at(std::size_t(Index)); }
  void Add(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType);
  // Whether a filter claims the property; a match counts.
  Boolean Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType);
  void ClearMatches() { FMatchCount = 0; }

 private:
  friend class TPropertyCategoryList;
  String FName;
  Boolean FVisible = true;
  Integer FMatchCount = 0;
  std::vector<std::unique_ptr<TPropertyFilter>> FFilters;
};

extern const Char* const sMiscellaneousCategoryName;

// The categories in their order; "Miscellaneous" stays last.
class TPropertyCategoryList {
 public:
  TPropertyCategoryList();
  Integer Count() const { return Integer(FList.size()); }
  TPropertyCategory* Categories(Integer Index) const { return FList.at(std::size_t(Index)).get(); }
  Integer IndexOf(const String& Name) const;  // letter case ignored; -1 when none
  TPropertyCategory* FindCategory(const String& Name) const;
  // The category of that name, made (before "Miscellaneous") when new.
  TPropertyCategory* CategoryOf(const String& Name);
  TPropertyCategory* MiscCategory() const;
  void ClearMatches();
  // Counts the property in every category that claims it ("Miscellaneous" when
  // none does) and answers whether one of those categories is visible.
  Boolean Match(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType);
  // The names of the categories that claim the property, in list order.
  std::vector<String> CategoriesOf(const String& APropertyName, TClass AComponentClass, PTypeInfo APropertyType) const;
  void SetVisible(const String& Name, Boolean Value);
  // Shows or hides every category.
  void SetAllVisible(Boolean Value);
  // Drops every filter (the categories stay).
  void ClearFilters();

 private:
  std::vector<std::unique_ptr<TPropertyCategory>> FList;
};

TPropertyCategoryList* PropertyCategoryList();

TPropertyCategory* RegisterPropertyInCategory(const String& Category, const String& PropertyName);
TPropertyCategory* RegisterPropertyInCategory(const String& Category, TClass ComponentClass,
                                              const String& PropertyName);
TPropertyCategory* RegisterPropertyInCategory(const String& Category, PTypeInfo PropertyType,
                                              const String& PropertyName);
TPropertyCategory* RegisterPropertyInCategory(const String& Category, PTypeInfo PropertyType);
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, const std::vector<String>& Filters);
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, TClass ComponentClass,
                                                const std::vector<String>& Filters);
TPropertyCategory* RegisterPropertiesInCategory(const String& Category, PTypeInfo PropertyType,
                                                const std::vector<String>& Filters);
// Whether Category claims the property (no counting); false for an unknown category.
Boolean IsPropertyInCategory(const String& Category, TClass ComponentClass, const String& PropertyName,
                             PTypeInfo PropertyType = nullptr);
