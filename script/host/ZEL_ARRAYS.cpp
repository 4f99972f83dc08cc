/*
 * Implements script arrays: a TZELArray keeps its elements in one flat vector of Variants, laid
 * out with the first dimension varying fastest, and element access goes through the shared Indexes
 * field. The caller sets Indexes, or uses Get and Put, which do so, and the current-element
 * methods turn it into a position, stepping into nested arrays when there are more indexes than
 * dimensions. NewArrayValue wraps an array in a script heap object and ValueToArray finds it
 * again. On top of this stand the set operations, comparison and copying, and the SetLength,
 * Length, High and Low routines.
 */
#include "script/host/ZEL_ARRAYS.h"

#include <algorithm>

#include "script/host/ZEL_REGISTER.h"
#include "script/scripter/ZEL_SCRIPTER.h"

ZEL_IMPLEMENT_CLASS(TZELArray, u"BASE_EXTERN")

namespace {

std::vector<Integer> LengthsOf(const std::vector<Integer>& Bounds) {
  std::vector<Integer> l;
  l.reserve(Bounds.size());
  for (Integer b : Bounds) {
    // Bounds are highest indexes, so {2, 3} means lengths {3, 4}. The smallest one allowed is -1,
    // which makes an empty dimension.
    if (b < -1) RaiseRangeError();
    l.push_back(b + 1);
  }
  return l;
}

Integer CountOf(const std::vector<Integer>& Lengths) {
  // Starts at 1, so an array without dimensions has one element. The product cannot overflow
  // Int64: it is at most 2^28 before each step, and a length is below 2^31.
  Int64 n = 1;
  for (Integer l : Lengths) {
    n *= l;
    // One block of Variants holds them all; a count past it is refused whole.
    if (n > (Int64(1) << 28)) throw Exception(u"Out of memory");
  }
  return Integer(n);
}

}  // namespace

TZELArray::TZELArray(const std::vector<Integer>& Bounds, Integer AElemTypeId) {
  ElemTypeId = AElemTypeId <= 0 || AElemTypeId >= EngineTypeCount ? 1 : AElemTypeId;
  ElemSize = ElemTypeId == 1 ? 16 : TypeSize(ElemTypeId);
  Lengths = LengthsOf(Bounds);
  DimCount = Integer(Lengths.size());
  Count = CountOf(Lengths);
  FData.resize(size_t(Count));
  // The elements of a typed array do not start as raw empty Variants: each gets the converted form
  // of an empty one, which for CLASS is Null.
  if (IsTyped())
    for (Variant& v : FData) ConvertInto(Variant(), v);
}

void TZELArray::RegisterMembers() {
  Published<TZELArray>()
      .Property(u"Owner", &TZELArray::GetOwnerValue, &TZELArray::SetOwnerValue)
      .Property(u"DimCount", &TZELArray::GetDimCount, &TZELArray::SetDimCount)
      .Property(u"Length", &TZELArray::GetLength, &TZELArray::SetLength);
}

TZELArray::~TZELArray() {
  for (Variant& v : FData) Release(v);
}

// The object is only marked here, not freed; class objects and the scripter's error object are
// left out of the marking. The slot is cleared in either case.
void TZELArray::Release(Variant& V) {
  // An object only this array held becomes the collection's to free.
  if (Scripter)
    if (TZELScriptObject* o = ValueToObject(V);
        o && Scripter->ScriptObjects().IsAlive(o) && !o->IsClassObject && o->ToValue() != Scripter->ErrorObjectValue())
      o->Collectable = 1;
  V.Clear();
}

void TZELArray::ConvertInto(const Variant& Src, Variant& Dst) const {
  const Variant& s = *Dereference(&Src);
  switch (ElemTypeId) {
    case typeBOOLEAN: case typeWORDBOOL: case typeLONGBOOL: Dst = Variant(bool(VarToBool(s))); break;
    case typeBYTE: case typeWORD: case typeSHORTINT: case typeSMALLINT: case typeINTEGER: case typeENUM:
      Dst = Variant(VarToInt(s));
      break;
    case typeCARDINAL: case typeINT64:
      Dst = Variant(Int64(VarToInt64(s)));
      break;
    case typeDOUBLE: case typeSINGLE: case typeCURRENCY: case typeEXTENDED: case typeREAL48: case typeCOMP:
      Dst = Variant(Double(VarToDouble(s)));
      break;
    case typeSTRING: case typeSHORTSTRING: case typeWIDESTRING: case typePCHAR: case typePWIDECHAR:
      Dst = Variant(VarToStr(s));
      break;
    case typeCHAR: case typeWIDECHAR: {
      String t = VarToStr(s);
      // A character element is exactly one character: "abc" is cut to "a", and an empty text
      // becomes the character 0.
      Dst = Variant(t.empty() ? String(1, Char(0)) : t.substr(0, 1));
      break;
    }
    case typeCLASS:
      // An object element starts as nil.
      Dst = s.VType == varEmpty ? Null() : s;
      break;
    default: Dst = s; break;
  }
}

TZELArray* TZELArray::Clone() const {
  auto* c = new TZELArray({}, ElemTypeId);
  c->Lengths = Lengths;
  c->DimCount = DimCount;
  c->Count = Count;
  c->Scripter = Scripter;
  c->FData.resize(FData.size());
  for (size_t i = 0; i < FData.size(); ++i) {
    // Nested arrays are cloned in turn, so a write to the copy's inner array does not reach the
    // original; other objects are shared. Making a new array value needs a scripter, so without
    // one nested arrays are shared too.
    if (Scripter && IsScriptArrayValue(FData[i]))
      c->FData[i] = NewArrayValue(*Scripter, ValueToArray(FData[i])->Clone());
    else
      c->FData[i] = FData[i];
  }
  return c;
}

void TZELArray::ResizeTo(const std::vector<Integer>& NewLengths) {
  // CountOf may throw, so it comes before the array is touched: a refused size leaves it as it
  // was.
  const Integer newCount = CountOf(NewLengths);
  std::vector<Variant> data(static_cast<size_t>(newCount));
  if (IsTyped())
    for (Variant& v : data) ConvertInto(Variant(), v);
  // Each element keeps its indexes: walk the old elements and move those whose
  // indexes exist in the new shape; the others are released.
  const size_t dims = Lengths.size();
  // Holds the indexes of the element at lin and counts on like an odometer, the first dimension
  // turning fastest, in step with the layout of FData.
  std::vector<Integer> idx(dims, 0);
  for (Integer lin = 0; lin < Count; ++lin) {
    bool keep = true;
    Int64 target = 0, stride = 1;
    // Recomputes the position with the new strides. Growing {2, 2} to {3, 2} moves the element [1,
    // 1] from 3 to 1 + 3 * 1 = 4. A dimension the old shape lacked counts as index 0.
    for (size_t k = 0; k < NewLengths.size() && keep; ++k) {
      const Integer i = k < dims ? idx[k] : 0;
      if (i >= NewLengths[k]) keep = false;
      target += stride * i;
      stride *= NewLengths[k];
    }
    for (size_t k = NewLengths.size(); k < dims && keep; ++k)
      if (idx[k] != 0) keep = false;  // dimensions that go keep only their first plane
    if (keep)
      data[size_t(target)] = std::move(FData[size_t(lin)]);
    else
      Release(FData[size_t(lin)]);
    for (size_t k = 0; k < dims; ++k) {
      if (++idx[k] < Lengths[k]) break;
      idx[k] = 0;
    }
  }
  FData = std::move(data);
  Lengths = NewLengths;
  DimCount = Integer(Lengths.size());
  Count = newCount;
}

void TZELArray::Redim(const std::vector<Integer>& Bounds) { ResizeTo(LengthsOf(Bounds)); }

void TZELArray::SetLength(Integer N) {
  if (N < 0) RaiseScriptFailure(errRangeCheck);
  // An array without dimensions goes on even when the length already matches, as it still has to
  // gain its first dimension.
  if (N == GetLength() && DimCount > 0) return;
  std::vector<Integer> l = Lengths;
  if (l.empty()) l.push_back(0);
  l[0] = N;
  ResizeTo(l);
}

// Gives the array one dimension per index, each just long enough. Lengths {3} with Indexes {1, 2}
// become {3, 3}; with Indexes {5} they become {6}.
void TZELArray::RedimToIndexes() {
  std::vector<Integer> l;
  for (size_t k = 0; k < Indexes.size(); ++k) {
    if (Indexes[k] < 0) RaiseScriptFailure(errRangeCheck);
    // Growing never shrinks a dimension the array already has.
    l.push_back(std::max(Indexes[k] + 1, k < Lengths.size() ? Lengths[k] : 0));
  }
  ResizeTo(l);
}

Integer TZELArray::LengthOf(Integer D) const {
  if (D < 1 || D > DimCount) RaiseScriptFailure(errRangeCheck);
  return Lengths[size_t(D - 1)];
}

void TZELArray::SetDimCount(Integer N) {
  // The number of dimensions follows from the lengths; a script changes it only
  // through SetLength and growing writes.
  if (N != DimCount) RaiseScriptFailure(errIncompatibleTypes);
}

bool TZELArray::IndexesInRange() const {
  for (size_t k = 0; k < Indexes.size() && k < Lengths.size(); ++k)
    if (Indexes[k] < 0 || Indexes[k] >= Lengths[k]) return false;
  return true;
}

Integer TZELArray::LinearIndex(bool Check) const {
  if (Integer(Indexes.size()) < DimCount) RaiseScriptFailure(errNotEnoughParameters);
  if (Integer(Indexes.size()) > DimCount) RaiseScriptFailure(errTooManyParameters);
  Integer lin = 0, stride = 1;
  for (size_t k = 0; k < Indexes.size(); ++k) {
    if (Check && (Indexes[k] < 0 || Indexes[k] >= Lengths[k])) RaiseRangeError();
    // Indexes {2, 1} in lengths {3, 4} give 2 + 3 * 1 = 5. With Check false a bad index goes
    // unnoticed, so the caller must have tested it before.
    lin += stride * Indexes[k];
    stride *= Lengths[k];
  }
  return lin;
}

// Handles an access such as a[1][4] that arrives as Indexes {1, 4} on a one-dimensional array: the
// element at 1 must be an array and receives {4} as its own Indexes. Null means that the access
// ends in this array. As a side effect, Indexes here is cut to DimCount.
TZELArray* TZELArray::NestedTarget() {
  if (Integer(Indexes.size()) <= DimCount || DimCount == 0) return nullptr;
  std::vector<Integer> rest(Indexes.begin() + DimCount, Indexes.end());
  Indexes.resize(size_t(DimCount));
  TZELArray* inner = ValueToArray(FData[size_t(LinearIndex(true))]);
  if (!inner) {
    // Puts the full index list back before raising, so this failure leaves the array's current
    // indexes as the caller set them.
    Indexes.insert(Indexes.end(), rest.begin(), rest.end());
    RaiseScriptFailure(errTooManyParameters);
  }
  inner->Indexes = std::move(rest);
  return inner;
}

// The pointer leads into the FData of this array or of a nested one, and a resize of that array
// makes it stale.
Variant* TZELArray::ElementPtr() {
  if (TZELArray* inner = NestedTarget()) return inner->ElementPtr();
  return &FData[size_t(LinearIndex(true))];
}
Variant& TZELArray::At(Integer Linear) { return FData[size_t(Linear)]; }

void TZELArray::GetCurrent(Variant& V) {
  if (TZELArray* inner = NestedTarget()) return inner->GetCurrent(V);
  V = *ElementPtr();
}

void TZELArray::PutCurrent(const Variant& V) {
  if (TZELArray* inner = NestedTarget()) return inner->PutCurrent(V);
  Variant* e = ElementPtr();
  if (IsTyped()) {
    // Converts into a temporary first: if the conversion throws, the element keeps its old value.
    Variant t;
    ConvertInto(V, t);
    *e = std::move(t);
  } else {
    *e = *Dereference(&V);
  }
}

// Even a read grows the array, so reading past the end yields a fresh element. An index count that
// differs from DimCount also reshapes it, so extra indexes add dimensions here instead of leading
// into nested arrays.
void TZELArray::GetCurrentGrow(Variant& V) {
  if (!IndexesInRange() || Integer(Indexes.size()) != DimCount) RedimToIndexes();
  GetCurrent(V);
}

Variant* TZELArray::CurrentPtrGrow() {
  if (!IndexesInRange() || Integer(Indexes.size()) != DimCount) RedimToIndexes();
  return ElementPtr();
}

void TZELArray::PutCurrentGrow(const Variant& V) {
  if (!IndexesInRange() || Integer(Indexes.size()) != DimCount) RedimToIndexes();
  PutCurrent(V);
}

void TZELArray::Get(const std::vector<Integer>& I, Variant& V) {
  // Overwrites the array's current indexes and leaves them set; Put and ElementPtrOf do the same.
  Indexes = I;
  GetCurrent(V);
}

Variant* TZELArray::ElementPtrOf(const std::vector<Integer>& I) {
  Indexes = I;
  return ElementPtr();
}

void TZELArray::Put(const std::vector<Integer>& I, const Variant& V) {
  Indexes = I;
  PutCurrent(V);
}

void TZELArray::CollectValues(std::vector<const Variant*>& Into) const {
  for (const Variant& v : FData) Into.push_back(&v);
}

void TZELArray::RenderBlock(Integer Level, Integer Start, const std::vector<Integer>& Rev, String& Out) {
  if (Level == DimCount) {
    const Variant& e = FData[size_t(Start)];
    Out += Scripter ? Scripter->ValueToText(e) : VarToStr(*Dereference(&e));
    return;
  }
  // Level k walks dimension DimCount-1-k; its sub-blocks are as long as the
  // product of the lower dimensions.
  const Integer dim = DimCount - 1 - Level;
  // Lengths {3, 2} holding 1 to 6 render as [[1,2,3],[4,5,6]]: level 0 walks dimension 1 in steps
  // of 3, level 1 walks dimension 0 in steps of 1.
  Integer stride = 1;
  for (Integer k = 0; k < dim; ++k) stride *= Lengths[size_t(k)];
  Out += u"[";
  for (Integer i = 0; i < Rev[size_t(Level)]; ++i) {
    if (i > 0) Out += u",";
    RenderBlock(Level + 1, Start + i * stride, Rev, Out);
  }
  Out += u"]";
}

String TZELArray::ToText() {
  if (IsTyped() && ElemTypeId != typeSTRING && !Scripter) return u"array";
  if (DimCount == 0) return u"[]";
  std::vector<Integer> rev(Lengths.rbegin(), Lengths.rend());
  String out;
  if (Scripter) {
    // An array reached again through its own elements renders as "...".
    if (!Scripter->BeginRendering(this)) return u"...";
    try {
      RenderBlock(0, 0, rev, out);
    } catch (...) {
      // The mark from BeginRendering has to go on failure too, or a later rendering of this array
      // could come out as "...".
      Scripter->EndRendering(this);
      throw;
    }
    Scripter->EndRendering(this);
  } else {
    RenderBlock(0, 0, rev, out);
  }
  return out;
}

// ---- array values ----------------------------------------------------------------

Variant NewArrayValue(TZelScripter& S, TZELArray* A) {
  // The array needs its scripter for releasing, cloning and rendering elements. With the lines
  // below the heap object becomes the owner of A, so the caller must not delete it.
  A->Scripter = &S;
  TZELScriptObject* o = S.ScriptObjects().NewObject(S.ScriptArrayClass(), 1);
  o->Instance = A;
  o->OwnsInstance = true;
  return o->ToValue();
}

TZELArray* ValueToArray(const Variant& V) {
  TZELScriptObject* o = ValueToObject(V);
  if (!o || !o->Heap()->IsAlive(o)) return nullptr;
  return dynamic_cast<TZELArray*>(o->Instance);
}

bool IsScriptArrayValue(const Variant& V) { return ValueToArray(V) != nullptr; }

namespace {

TZELArray& ArrayOf(const Variant& V) {
  if (TZELArray* a = ValueToArray(V)) return *a;
  if (ValueToObject(V)) RaiseScriptFailure(errIncompatibleTypes);
  RaiseScriptFailure(errVariantToScriptObjectConversion);
}

// The first-dimension elements of an array value, as the set functions see it.
std::vector<Variant> Members(const Variant& V) {
  TZELArray& a = ArrayOf(V);
  std::vector<Variant> m;
  for (Integer i = 0; i < a.GetLength(); ++i) {
    Variant e;
    // Reads through Get with one index, so it changes the array's Indexes, and an array of two or
    // more dimensions fails here with errNotEnoughParameters.
    a.Get({i}, e);
    m.push_back(std::move(e));
  }
  return m;
}

bool Holds(TZelScripter* S, const std::vector<Variant>& L, const Variant& V) {
  for (const Variant& e : L)
    if (ValuesEqual(S, e, V, -1, -1)) return true;
  return false;
}

void MakeSetResult(const Variant& Of, const std::vector<Variant>& Items, Variant& V) {
  TZELArray& a = ArrayOf(Of);
  if (!a.Scripter) RaiseScriptFailure(errIncompatibleTypes);
  // The constructor takes the highest index, hence the - 1; an empty result passes -1 and gets
  // length 0.
  auto* r = new TZELArray({Integer(Items.size()) - 1}, 1);
  for (size_t i = 0; i < Items.size(); ++i) r->At(Integer(i)) = Items[i];
  V = NewArrayValue(*a.Scripter, r);
}

}  // namespace

Integer SetFromNames(PTypeInfo SetTypeInfo, const String& Text) {
  if (!SetTypeInfo) return 0;
  PTypeInfo comp = GetTypeData(SetTypeInfo)->CompType;
  if (!comp) return 0;
  PTypeData d = GetTypeData(comp);
  // Whole identifiers of the text name the members; "fsBoldItalic" names none.
  std::vector<String> words;
  String w;
  for (Char ch : Text + u" ") {
    if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_') {
      w += ch;
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  Integer set = 0;
  // The set is 32 bits wide, so members past 31 are left out. If fsBold is 0 and fsItalic is 1,
  // the text "[fsBold, fsItalic]" gives 3; words that name no member are ignored.
  for (Integer v = d->MinValue; v <= d->MaxValue && v <= 31; ++v) {
    if (v < 0) continue;
    const String name = GetEnumName(comp, v);
    if (name.empty()) continue;
    for (const String& x : words)
      if (SameText(x, name)) set |= Integer(1u << unsigned(v));
  }
  return set;
}

void SetToArray(Integer SetValue, TZelScripter& S, Variant& V) {
  std::vector<Integer> members;
  for (Integer b = 0; b < 32; ++b)
    if ((std::uint32_t(SetValue) >> unsigned(b)) & 1u) members.push_back(b);
  auto* a = new TZELArray({Integer(members.size()) - 1}, 1);
  for (size_t i = 0; i < members.size(); ++i) a->At(Integer(i)) = Variant(members[i]);
  V = NewArrayValue(S, a);
}

Integer ArrayToSet(const Variant& V) {
  std::uint32_t set = 0;
  for (const Variant& e : Members(V)) {
    const Int64 m = VarToInt64(*Dereference(&e));
    // A 32-bit set has members 0 to 31; anything else is no member of it.
    if (m < 0 || m > 31) RaiseScriptFailure(errRangeCheck);
    set |= 1u << unsigned(m);
  }
  return Integer(set);
}

void SetUnion(const Variant& A, const Variant& B, Variant& V) {
  TZelScripter* s = ArrayOf(A).Scripter;
  // [1, 2, 2] and [2, 3] give [1, 2, 3]: first the distinct elements of A, then those of B not yet
  // taken.
  std::vector<Variant> r;
  for (const Variant& e : Members(A))
    if (!Holds(s, r, e)) r.push_back(e);
  for (const Variant& e : Members(B))
    if (!Holds(s, r, e)) r.push_back(e);
  MakeSetResult(A, r, V);
}

namespace {

// The distinct elements of A in order, kept by whether B holds them.
void FilterByMembership(const Variant& A, const Variant& B, bool InB, Variant& V) {
  TZelScripter* s = ArrayOf(A).Scripter;
  const std::vector<Variant> b = Members(B);
  std::vector<Variant> r;
  // The first test drops repeats, the second compares membership in B with the side wanted. A =
  // [1, 2, 2, 3] and B = [2] give [2] when InB is true and [1, 3] when it is false.
  for (const Variant& e : Members(A))
    if (!Holds(s, r, e) && Holds(s, b, e) == InB) r.push_back(e);
  MakeSetResult(A, r, V);
}

}  // namespace

void SetDifference(const Variant& A, const Variant& B, Variant& V) { FilterByMembership(A, B, false, V); }
void SetIntersection(const Variant& A, const Variant& B, Variant& V) { FilterByMembership(A, B, true, V); }

bool SetSubset(const Variant& A, const Variant& B) {
  TZelScripter* s = ArrayOf(A).Scripter;
  const std::vector<Variant> b = Members(B);
  for (const Variant& e : Members(A))
    if (!Holds(s, b, e)) return false;
  return true;
}

bool SetStrictSubset(const Variant& A, const Variant& B) {
  return SetSubset(A, B) && ArrayOf(A).GetLength() < ArrayOf(B).GetLength();
}

bool SetEqual(const Variant& A, const Variant& B) { return SetSubset(A, B) && SetSubset(B, A); }

bool SetContains(const Variant& X, const Variant& A) {
  TZelScripter* s = ArrayOf(A).Scripter;
  // An array X is taken apart at every depth, and each value found must be in A; an empty one
  // passes.
  if (!IsScriptArrayValue(X)) return Holds(s, Members(A), X);
  for (const Variant& e : Members(X))
    if (!SetContains(e, A)) return false;
  return true;
}

bool ValuesEqual(TZelScripter* S, const Variant& V1, const Variant& V2, Integer Type1, Integer Type2) {
  const Variant& a = *Dereference(&V1);
  const Variant& b = *Dereference(&V2);
  const bool setMode = Type1 == typeSET || Type2 == typeSET;
  // Values of different types are equal only when both types are numeric, so Integer 1 equals
  // Double 1.0 but not the string "1". Empty and Null differ from each other.
  if (a.VType != b.VType) {
    auto numeric = [](TVarType t) { return t == varInteger || t == varDouble || t == varVariant || t == varByte; };
    return numeric(a.VType) && numeric(b.VType) && VarCompareValue(a, b) == vrEqual;
  }
  if (a.VType == varEmpty || a.VType == varNull) return true;
  if (a.VType == varScriptObject) {
    // Arrays compare by content; when either type is SET they compare as sets, where order and
    // repeats do not count. Other objects are equal only to themselves.
    if (IsScriptArrayValue(a) && IsScriptArrayValue(b)) return setMode ? SetEqual(a, b) : ArraysEqual(a, b);
    return a.VPointer == b.VPointer;
  }
  (void)S;
  return VarCompareValue(a, b) == vrEqual;
}

bool ArraysEqual(const Variant& A1, const Variant& A2) {
  TZELArray& a = ArrayOf(A1);
  TZELArray& b = ArrayOf(A2);
  // Shapes must agree before elements are compared: {2, 3} and {3, 2} both hold 6 elements but are
  // not equal.
  if (a.Count != b.Count || a.DimCount != b.DimCount || a.Lengths != b.Lengths) return false;
  for (Integer i = 0; i < a.Count; ++i)
    if (!ValuesEqual(a.Scripter, a.At(i), b.At(i), -1, -1)) return false;
  return true;
}

void CopyArrayValue(const Variant& Source, Variant& Dest) {
  const Variant& s = *Dereference(&Source);
  TZELArray* a = ValueToArray(s);
  if (a && a->Scripter)
    Dest = NewArrayValue(*a->Scripter, a->Clone());
  else
    Dest = s;
}

// A range error is an error of the program, not of the engine: the script's own
// try statements catch it, as a Pascal program catches its range errors.
void RaiseRangeError() { throw Exception(errRangeCheck); }

// ---- dynamic array routines ----------------------------------------------------

namespace {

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
  std::vector<Integer> bounds;
  for (Integer i = 1; i < B.ParamCount; ++i) bounds.push_back(LengthArg(Arg(B, i)) - 1);
  if (VarIsStr(*target) && bounds.size() == 1) {
    String s = VarToStr(*target);
    s.resize(size_t(bounds[0] + 1), u' ');
    *target = s;
    return;
  }
  if (TZELArray* a = ValueToArray(*target)) {
    // One length keeps the further dimensions of the array, while Redim replaces the whole shape.
    if (bounds.size() == 1)
      a->SetLength(bounds[0] + 1);
    else
      a->Redim(bounds);
    return;
  }
  auto* S = AsZelScripter(B.Scripter);
  if (!IsUndefined(*target) || !S) RaiseScriptFailure(errIncompatibleTypes);
  *target = NewArrayValue(*S, new TZELArray(bounds, 1));
}

// A static array (array[L..H] of T) is a record of the compiler's, named "__"
// and its id, that keeps its bounds in the fields L1, H1, L2, H2, ... and its
// elements in fItems. False for any other value.
bool StaticArrayBounds(TZELMethodBody& B, const Variant& V, Integer Dim, Integer& Low, Integer& High) {
  TZELScriptObject* o = ValueToObject(V);
  auto* S = AsZelScripter(B.Scripter);
  if (!o || !S || !S->ScriptObjects().IsAlive(o) || !o->ClassRec || o->ClassRec->Kind != 2 ||
      o->ClassRec->Name.rfind(u"__", 0) != 0)
    return false;
  const Integer items = S->Names()->Lookup(u"fItems");
  if (items < 0 || !o->FindProperty(items)) return false;
  const Integer l = S->Names()->Lookup(u"L" + IntToStr(Dim)), h = S->Names()->Lookup(u"H" + IntToStr(Dim));
  Variant* lv = l >= 0 ? o->FindProperty(l) : nullptr;
  Variant* hv = h >= 0 ? o->FindProperty(h) : nullptr;
  // The value is known to be a static array by now, so missing bounds mean a dimension it does not
  // have, which raises an error instead of returning false.
  if (!lv || !hv) RaiseScriptFailure(u"Invalid array dimension " + IntToStr(Dim));
  Low = VarToInt(*Dereference(lv));
  High = VarToInt(*Dereference(hv));
  return true;
}

void LengthRoutine(TZELMethodBody& B) {
  const Variant& v = Arg(B, 0);
  Integer n = 0, low = 0, high = 0;
  // Static arrays are tested first, with their length taken from the declared bounds: array[1..5]
  // gives 5 - 1 + 1 = 5. An undefined value falls through all branches with n = 0.
  if (StaticArrayBounds(B, v, 1, low, high))
    n = high - low + 1;
  else if (TZELArray* a = ValueToArray(v))
    n = a->GetLength();
  else if (VarIsArray(v))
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
  auto badDim = [&] { RaiseScriptFailure(u"Invalid array dimension " + IntToStr(dim)); };
  Integer low = 0, high = 0;
  if (StaticArrayBounds(B, v, dim, low, high)) {
    B.Result.SetAsInteger(High ? high : low);
  } else if (TZELArray* a = ValueToArray(v)) {
    // The limit is at least 1, so an array without dimensions accepts the default dimension and
    // answers High -1 and Low 0, as an empty array does.
    if (dim < 1 || dim > std::max<Integer>(a->DimCount, 1)) badDim();
    B.Result.SetAsInteger(High ? (a->DimCount > 0 ? a->LengthOf(dim) - 1 : -1) : 0);
  } else if (VarIsArray(v)) {
    if (dim < 1 || dim > VarArrayDimCount(v)) badDim();
    B.Result.SetAsInteger(High ? VarArrayHighBound(v, dim) : VarArrayLowBound(v, dim));
  } else if (VarIsStr(v)) {
    // String positions count from 1, so High is the length, and an empty string has High 0 below
    // Low 1.
    B.Result.SetAsInteger(High ? Integer(VarToStr(v).size()) : 1);
  } else if (IsUndefined(v)) {
    B.Result.SetAsInteger(High ? -1 : 0);  // an empty array
  } else {
    RaiseScriptFailure(errIncompatibleTypes);
  }
}

}  // namespace

// Names match without regard to case, and a name that is none of the four registers nothing.
void RegisterArrayRoutine(const String& Name) {
  if (SameText(Name, u"SetLength")) RegisterStdRoutine(u"SetLength", &SetLengthRoutine, -1, -1);
  if (SameText(Name, u"Length")) RegisterStdRoutine(u"Length", &LengthRoutine, 1, -1);
  if (SameText(Name, u"High")) RegisterStdRoutine(u"High", [](TZELMethodBody& B) { BoundRoutine(B, true); }, -1, -1);
  if (SameText(Name, u"Low")) RegisterStdRoutine(u"Low", [](TZELMethodBody& B) { BoundRoutine(B, false); }, -1, -1);
}

void RegisterArrayRoutines() {
  for (const Char* name : {u"SetLength", u"Length", u"High", u"Low"}) RegisterArrayRoutine(name);
}
