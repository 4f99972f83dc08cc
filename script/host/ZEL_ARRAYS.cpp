#include "script/host/ZEL_ARRAYS.h"

#include <algorithm>

#include "script/core/BASE_SYS.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/host/ZEL_REGISTER.h"

namespace {

constexpr Integer MaxElements = 64 * 1024 * 1024;

Integer LengthArg(const Variant& V) {
  const Variant& v = *Dereference(&V);
  if (!VarIsOrdinal(v) && !VarIsFloat(v)) RaiseScriptFailure(errIncompatibleTypes);
  const Integer n = VarToInt(v);
  if (n < 0) RaiseScriptFailure(u"Invalid array length " + IntToStr(n));
  return n;
}

const Variant& Arg(TZELMethodBody& B, Integer I) {
  if (I >= B.ParamCount || !B.Param(I).Value) RaiseScriptFailure(errNotEnoughParameters);
  return *Dereference(B.Param(I).Value);
}

void SetLengthRoutine(TZELMethodBody& B) {
  if (B.ParamCount < 2) RaiseScriptFailure(errNotEnoughParameters);
  Variant* target = Dereference(B.Param(0).Value);
  if (!target || target == &Undefined) RaiseScriptFailure(errIncompatibleTypes);
  std::vector<Integer> lengths;
  for (Integer i = 1; i < B.ParamCount; ++i) lengths.push_back(LengthArg(Arg(B, i)));
  if (VarIsStr(*target) && lengths.size() == 1) {
    // A string: cut, or padded with spaces.
    String s = VarToStr(*target);
    s.resize(size_t(lengths[0]), u' ');
    *target = s;
    return;
  }
  if (!IsUndefined(*target) && !VarIsArray(*target)) RaiseScriptFailure(errIncompatibleTypes);
  *target = ResizedArray(*target, lengths);
}

void LengthRoutine(TZELMethodBody& B) {
  const Variant& v = Arg(B, 0);
  Integer n = 0;
  if (VarIsArray(v))
    n = VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
  else if (VarIsStr(v))
    n = Integer(VarToStr(v).size());
  else if (!IsUndefined(v))
    RaiseScriptFailure(errIncompatibleTypes);
  B.Result.SetAsInteger(n);
}

void BoundRoutine(TZELMethodBody& B, bool High) {
  const Variant& v = Arg(B, 0);
  const Integer dim = B.ParamCount > 1 ? LengthArg(Arg(B, 1)) : 1;
  if (VarIsArray(v)) {
    if (dim < 1 || dim > VarArrayDimCount(v)) RaiseScriptFailure(u"Invalid array dimension " + IntToStr(dim));
    B.Result.SetAsInteger(High ? VarArrayHighBound(v, dim) : VarArrayLowBound(v, dim));
  } else if (VarIsStr(v)) {
    B.Result.SetAsInteger(High ? Integer(VarToStr(v).size()) : 1);
  } else if (IsUndefined(v)) {
    B.Result.SetAsInteger(High ? -1 : 0);  // an empty array
  } else {
    RaiseScriptFailure(errIncompatibleTypes);
  }
}

}  // namespace

Variant ResizedArray(const Variant& A, const std::vector<Integer>& Lengths) {
  const Integer dims = Integer(Lengths.size());
  Int64 total = 1;
  std::vector<Integer> bounds;
  for (Integer n : Lengths) {
    total *= n > 0 ? n : 1;
    if (total > MaxElements) RaiseScriptFailure(u"Array too large");
    bounds.push_back(0);
    bounds.push_back(n - 1);
  }
  Variant r = VarArrayCreate(bounds.data(), Integer(bounds.size()), varVariant);
  if (!VarIsArray(A) || VarArrayDimCount(A) != dims) return r;
  // Every index that both arrays have keeps its element.
  std::vector<Integer> lo(static_cast<size_t>(dims)), hi(static_cast<size_t>(dims));
  for (Integer d = 1; d <= dims; ++d) {
    lo[size_t(d - 1)] = std::max<Integer>(0, VarArrayLowBound(A, d));
    hi[size_t(d - 1)] = std::min<Integer>(Lengths[size_t(d - 1)] - 1, VarArrayHighBound(A, d));
    if (hi[size_t(d - 1)] < lo[size_t(d - 1)]) return r;
  }
  std::vector<Integer> idx = lo;
  for (;;) {
    VarArrayPut(r, VarArrayGet(A, idx.data(), dims), idx.data(), dims);
    Integer d = 0;
    while (d < dims && ++idx[size_t(d)] > hi[size_t(d)]) {
      idx[size_t(d)] = lo[size_t(d)];
      ++d;
    }
    if (d == dims) break;
  }
  return r;
}

void RegisterArrayRoutines() {
  RegisterStdRoutine(u"SetLength", &SetLengthRoutine, -1, -1);
  RegisterStdRoutine(u"Length", &LengthRoutine, 1, -1);
  RegisterStdRoutine(u"High", [](TZELMethodBody& B) { BoundRoutine(B, true); }, -1, -1);
  RegisterStdRoutine(u"Low", [](TZELMethodBody& B) { BoundRoutine(B, false); }, -1, -1);
}
