/*
 * Keeps a list of methods with their type data and answers whether a given method is on it. Add
 * appends, and IsDefaultMethod searches for the same code and data pointers with a matching
 * signature. The global register exists between vf_RegMeth_Initialize and vf_RegMeth_Finalize and
 * is null outside that span.
 */
#include "designer/vf_RegMeth.h"

#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(TDefaultMethodRegister, u"vf_RegMeth")

TDefaultMethodRegister* DefaultMethodRegister = nullptr;

void TDefaultMethodRegister::Add(PTypeData TypeData, const TMethod& Method) {
  // The type data is kept as a pointer, so it has to outlive the entry.
  FEntries.push_back({TypeData, Method.Data, Method.Code});
}

Boolean TDefaultMethodRegister::IsDefaultMethod(PTypeData TypeData, const TMethod& Method) const {
  for (const TEntry& E : FEntries)
    if (E.Code == Method.Code && E.Data == Method.Data && SignaturesMatch(TypeData, E.TypeData)) return true;
  return false;
}

Boolean TDefaultMethodRegister::SignaturesMatch(PTypeData A, PTypeData B) {
  // Missing type data matches only missing type data.
  if (!A || !B) return A == B;
  if (A->ParamList.size() != B->ParamList.size()) return false;
  for (std::size_t i = 0; i < A->ParamList.size(); ++i)
    if (NormalizeTypeName(A->ParamList[i].TypeName) != NormalizeTypeName(B->ParamList[i].TypeName)) return false;
  return true;
}

String TDefaultMethodRegister::NormalizeTypeName(const String& Name) {
  static const struct {
    const char16_t* From;
    const char16_t* To;
  } Table[] = {{u"LONGINT", u"INT"},   {u"INTEGER", u"INT"},    {u"INT", u"INT"},       {u"SMALLINT", u"SHORTINT"},
               {u"SHORT", u"SHORTINT"}, {u"SINGLE", u"SINGLE"},  {u"FLOAT", u"SINGLE"},  {u"DOUBLE", u"DOUBLE"},
               {u"BOOLEAN", u"BOOL"},  {u"BOOL", u"BOOL"},      {u"POINTER", u"VOID"},  {u"VOID", u"VOID"},
               {u"ANSISTRING", u"STRING"}, {u"STRING", u"STRING"}};
  // Lets aliases compare equal in whatever case they are written: "Integer" and "LongInt" both
  // become "INT". A name outside the table comes back as given.
  const String U = UpperCase(Name);
  for (const auto& E : Table)
    if (U == E.From) return E.To;
  return Name;
}

void vf_RegMeth_Initialize() { DefaultMethodRegister = new TDefaultMethodRegister(); }
void vf_RegMeth_Finalize() {
  delete DefaultMethodRegister;
  DefaultMethodRegister = nullptr;
}
