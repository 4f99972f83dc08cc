/*
 * Carries calls from scripts into host code and shared libraries, converting values between script
 * variants and native storage on the way. InvokeHostDefinition is the entry: it adds default
 * arguments, turns the variants into TZELNativeArg records, runs the definition's invoker or, when
 * there is none, CallNativeRoutine through libffi, and then writes by-reference arguments and the
 * result back as variants. BindToDll prepares a definition for the libffi route by finding the
 * routine's address through a loader callback or the process-wide list of opened libraries.
 * LayoutFrame computes a 32-bit argument frame as plain data, which CallNativeRoutine uses as a
 * check before calling. Addresses given to scripts as numbers are remembered in a shared, locked
 * set, so that a number coming back as a pointer can be checked. Interfaces must be registered
 * before their methods, with IUnknown first, because method slots are counted from the definitions
 * already in the list.
 */
#include "script/host/ZEL_NATIVE.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/rtl/CodePages.h"
#include "script/core/BASE_CONSTS.h"
#include "script/core/BASE_SYNC.h"
#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/objects/ZEL_OBJECTS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

ZEL_IMPLEMENT_CLASS(TZelDllList, u"ZEL_NATIVE")

namespace {

constexpr const Char* errArgumentAreaOverflow = u"Arguments do not fit the argument area";
constexpr const Char* errSafecallFailed = u"Safecall routine %s failed with status %s";
constexpr const Char* errNoInstance = u"Method called without an object of its class";

// These conventions place the first stack argument at the highest address and work down; the
// others place the first at the lowest and work up. LayoutFrame takes the direction of its cursor
// from this.
bool Downward(Integer CallConv) { return CallConv == ZelCC::ccRegister || CallConv == ZelCC::ccPascal; }

// Types that travel as one 32-bit word and may therefore take a register. Floating-point, 64-bit,
// variant and record types are left out and get their own placement in LayoutFrame.
bool InRegisterWord(Integer T) {
  switch (T) {
    case typeBYTE: case typeCHAR: case typeBOOLEAN: case typeWORDBOOL: case typeLONGBOOL: case typeINTEGER:
    case typeCARDINAL: case typePOINTER: case typeENUM: case typeSUBRANGE: case typeCLASS: case typeCLASSREF:
    case typePCHAR: case typeWORD: case typeSHORTINT: case typeSMALLINT: case typeINTERFACE: case typePWIDECHAR:
    case typeSET: case typeSTRING: case typeWIDESTRING: case typeSHORTSTRING:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- frame layout ------------------------------------------------------------------

TZELFrameLayout LayoutFrame(Integer CallConv, bool IsConstructor, bool HasInstance, bool HasClassRef,
                            const std::vector<Integer>& Types, const std::vector<Integer>& Kinds,
                            const std::vector<bool>& ByRefs, const std::vector<Integer>& Sizes) {
  // Types holds the parameters followed by the result type, so even a routine without parameters
  // needs one entry.
  if (Types.empty()) throw Exception(errInternalError);
  const size_t P = Types.size() - 1;
  // Kinds, ByRefs and Sizes may be shorter than Types; a missing entry counts as the given
  // default.
  auto at = [](const auto& V, size_t J, auto Def) { return J < V.size() ? V[J] : Def; };
  const bool down = Downward(CallConv);
  TZELFrameLayout L;
  L.CallerCleans = CallConv == ZelCC::ccCDecl;
  Integer freeRegisters = CallConv == ZelCC::ccRegister ? 3 : 0;
  // Cells are placed at area addresses first (downward conventions from the top
  // of the area), then turned into offsets from the stack top.
  std::vector<TZELFrameCell> cells;
  Integer cursor = down ? ArgumentAreaSize : 0;
  // Size is the number of bytes used and Cell the room reserved for them. Downward, the cursor
  // moves before the cell is recorded, so it ends on the lowest cell; upward, it moves afterwards
  // and ends just past the last one.
  auto place = [&](Integer Source, Integer Part, Integer Size, Integer Cell) {
    if (down) {
      cursor -= Cell;
      if (cursor < 0) throw Exception(errArgumentAreaOverflow);
      cells.push_back({Source, Part, cursor, Size});
    } else {
      if (cursor + Cell > ArgumentAreaSize) throw Exception(errArgumentAreaOverflow);
      cells.push_back({Source, Part, cursor, Size});
      cursor += Cell;
    }
  };
  // Takes a register while one is left and a 4-byte stack cell after that. Source is a parameter
  // index or one of the fs codes, and Part tells apart two words of the same source.
  auto pushWord = [&](Integer Source, Integer Part) {
    if (freeRegisters > 0) {
      --freeRegisters;
      L.Registers.push_back({Source, Part, 0, 4});
      return;
    }
    place(Source, Part, 4, 4);
  };
  // The implicit words go before the parameters and use up registers first: a constructor under
  // the register convention spends two of the three, leaving one for its parameters.
  if (IsConstructor) {
    pushWord(fsClassRef, 0);
    pushWord(fsConstructorFlag, 0);
  } else if (HasInstance) {
    pushWord(fsInstance, 0);
  } else if (HasClassRef) {
    pushWord(fsClassRef, 0);
  }
  for (size_t j = 0; j < P; ++j) {
    const Integer src = Integer(j);
    const Integer t = Types[j];
    // An open array takes two words under the same source, parts 0 and 1. This is tested before
    // the by-reference flag, so the flag makes no difference to it.
    if (at(Kinds, j, 0) == 22) {
      pushWord(src, 0);
      pushWord(src, 1);
      continue;
    }
    // A by-reference argument is one address whatever its type, so it skips the type checks below.
    if (at(ByRefs, j, false)) {
      pushWord(src, 0);
      continue;
    }
    if (t < 0 || t > 38) throw Exception(errTypeMismatch);
    if (InRegisterWord(t)) {
      pushWord(src, 0);
      continue;
    }
    switch (t) {
      case typeVOID: case typeVARIANT: case typeOLEVARIANT:
        if (down) pushWord(src, 0);
        else place(src, 0, 16, 16);
        break;
      case typeRECORD: {
        // A negative size, the mark of a parameter that is no record, counts as zero. The cell is
        // rounded up to whole words: a 6-byte record gets (6 + 3) / 4 * 4 = 8 bytes.
        const Integer s = std::max<Integer>(at(Sizes, j, 0), 0);
        if (!down) place(src, 0, s, (s + 3) / 4 * 4);
        else pushWord(src, 0);  // the bytes in a word, or the record's address
        break;
      }
      // These go on the stack even while registers are free, and they use none up. With a Double
      // followed by an Integer under the register convention, the Double lies on the stack and the
      // Integer still gets the first register.
      case typeDOUBLE: case typeINT64: case typeCURRENCY: case typeREAL48:
        place(src, 0, 8, 8);
        break;
      // The ten bytes of the value sit in a 12-byte cell, which keeps the next cell on a word
      // boundary.
      case typeEXTENDED:
        place(src, 0, 10, 12);
        break;
      case typeSINGLE:
        place(src, 0, 4, 4);
        break;
      default:
        throw Exception(errTypeMismatch);
    }
  }
  const Integer rt = Types[P];
  if (rt != 0) {
    // These results are returned through an address the caller supplies. A record of up to four
    // bytes does not need one, except under safecall, where the direct return value is the status.
    L.HiddenResult = rt == typeVARIANT || rt == typeOLEVARIANT || rt == typeSTRING || rt == typeSHORTSTRING ||
                     rt == typeDYNAMICARRAY || rt == typeINTERFACE || rt == typeWIDESTRING ||
                     (rt == typeRECORD && at(Sizes, P, 0) > 4) || CallConv == ZelCC::ccSafeCall;
  }
  bool pushedBelow = false;
  if (L.HiddenResult) {
    // The parameters have already taken their registers, so the hidden address gets a register
    // only if one is left over.
    if (CallConv == ZelCC::ccRegister && freeRegisters > 0) {
      L.Registers.push_back({fsHiddenResult, 0, 0, 4});
    } else if (CallConv == ZelCC::ccSafeCall) {
      // Safecall fills the area upwards, so placing the address now makes it the last argument.
      place(fsHiddenResult, 0, 4, 4);
    } else {
      // Otherwise the address lies below all other cells. It is added once their offsets are
      // known, because they must first move up to make room.
      pushedBelow = true;
    }
  }
  // Area addresses become offsets from the lowest cell. Two Integers under the pascal convention
  // sit at ArgumentAreaSize - 4 and - 8; with the base at - 8 their offsets are 4 and 0, and
  // StackSize is 8.
  const Integer base = down ? cursor : 0;
  L.StackSize = down ? ArgumentAreaSize - cursor : cursor;
  for (TZELFrameCell& c : cells) c.Offset -= base;
  if (pushedBelow) {
    for (TZELFrameCell& c : cells) c.Offset += 4;
    cells.push_back({fsHiddenResult, 0, 0, 4});
    L.StackSize += 4;
  }
  std::sort(cells.begin(), cells.end(), [](const TZELFrameCell& A, const TZELFrameCell& B) { return A.Offset < B.Offset; });
  L.Stack = std::move(cells);
  return L;
}

// ---- invokers ------------------------------------------------------------------------

namespace zel_native_detail {

void RaiseArgMismatch() { RaiseScriptFailure(errIncompatibleTypes); }
void RaiseNoInstance() { RaiseScriptFailure(errNoInstance); }

// Nil passes through. Any other pointer must be recognised as an object before the cast, because a
// wrong cast would show up only when the object is used.
TObject* CheckedObject(void* P) {
  if (!P) return nullptr;
  if (!IsObjectInstance(P)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  return static_cast<TObject*>(P);
}

// Lists the elements of a one-dimensional variant array, whatever its lower bound. A single value
// counts as a list of one and an empty variant as a list of none, so callers need not tell these
// forms apart.
std::vector<Variant> VariantElements(const Variant& V) {
  std::vector<Variant> out;
  const Variant& a = *Dereference(&V);
  if (VarIsArray(a)) {
    const Integer lo = VarArrayLowBound(a, 1), hi = VarArrayHighBound(a, 1);
    for (Integer i = lo; i <= hi; ++i) out.push_back(VarArrayGet(a, {i}));
  } else if (!VarIsEmpty(a)) {
    out.push_back(a);
  }
  return out;
}

}  // namespace zel_native_detail

void CheckInvokerFits(const TZELInvoker& Entry, const TZELMethodDefinition& Def) {
  // A header with a Self group hands the object to the C++ function first.
  const Integer expected = Def.ParamCount + (Def.HasSelfParam ? 1 : 0);
  // A negative arity switches the check off. Otherwise a header with two parameters and a Self
  // group needs a C++ function of three arguments; if the function takes more, the header declares
  // too few, hence the first error.
  if (Entry.Arity() >= 0 && Entry.Arity() != expected)
    RaiseScriptFailure(Entry.Arity() > expected ? errNotEnoughParameters : errTooManyParameters);
}

// ---- sets ----------------------------------------------------------------------------

Integer SetMaskOf(const Variant& V, const String& SetTypeName) {
  // Bit n of the mask stands for member n, so members 1 and 3 give 2 + 8 = 10. Empty and Null are
  // the empty set, a string is parsed through the set type, arrays list their members, and any
  // other value is taken as the mask itself.
  const Variant& v = *Dereference(&V);
  if (VarIsEmpty(v) || VarIsNull(v)) return 0;
  // The definition may stay null. A string then cannot be parsed and raises, and the range check
  // on script arrays is skipped.
  TZELClassDefinition* c = GlobalDefinitions && !SetTypeName.empty() ? GlobalDefinitions->FindClass(SetTypeName) : nullptr;
  if (VarIsStr(v)) {
    if (!c || !c->SetTypeInfo) RaiseScriptFailure(errIncompatibleTypes);
    return StringToSet(c->SetTypeInfo, VarToStr(v));
  }
  if (IsScriptArrayValue(v)) {
    // A script set: its members must lie in the set type's range.
    const Integer mask = ArrayToSet(v);
    PTypeInfo comp = c && c->SetTypeInfo ? GetTypeData(c->SetTypeInfo)->CompType : nullptr;
    // With a highest member of 3, a mask of 16 (member 4) shifted right by 4 leaves 1 and raises.
    // A highest member of 31 is excluded first, since shifting a 32-bit value by 32 is undefined.
    if (comp && GetTypeData(comp)->MaxValue < 31 && (std::uint32_t(mask) >> (GetTypeData(comp)->MaxValue + 1)) != 0)
      RaiseScriptFailure(errRangeCheck);
    return mask;
  }
  if (VarIsArray(v)) {
    std::uint32_t mask = 0;
    for (const Variant& e : zel_native_detail::VariantElements(v)) {
      const Int64 m = VarToInt64(e);
      // A 32-bit set has members 0..31; anything else would be silently lost.
      if (m < 0 || m > 31) RaiseScriptFailure(errIncompatibleTypes);
      mask |= std::uint32_t(1) << m;
    }
    return Integer(mask);
  }
  // A plain number is the mask, cut to its low 32 bits.
  return Integer(std::uint32_t(VarToInt64(v)));
}

// The reverse of SetMaskOf for arrays: mask 10 gives an array of 1 and 3, in ascending order, and
// mask 0 gives an array without elements.
Variant SetValueOf(Integer Mask) {
  std::vector<Variant> items;
  for (Integer b = 0; b < 32; ++b)
    if (std::uint32_t(Mask) & (std::uint32_t(1) << b)) items.push_back(Variant(b));
  return VarArrayOf(items.data(), Integer(items.size()));
}

// ---- conversions ---------------------------------------------------------------------

namespace {

// Rounds floating and currency values itself and leaves the rest to VarToInt64. In the default
// rounding mode 2.5 becomes 2 and 3.5 becomes 4. Infinities, NaN and magnitudes above 9.2e18, just
// under the 64-bit limit, raise.
Int64 RoundedInt(const Variant& V) {
  const Variant& v = *Dereference(&V);
  if (v.VType == varDouble || v.VType == varSingle || v.VType == varCurrency) {
    const Double d = VarToDouble(v);
    // Outside this range the conversion has no integer to give.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) RaiseScriptFailure(errIncompatibleTypes);
    return Int64(std::llrint(d));  // half to even, as the platform's variant rules round
  }
  return VarToInt64(v);
}

// Pointers the bridge has handed to scripts as numbers (results and var
// arguments of POINTER type that are no objects): the buffers a script may give
// back. Any other number is refused, never passed on as an address.
std::mutex HandedOutLock;
std::unordered_set<const void*> HandedOut;

// Nil and objects are not recorded, because CheckedPointer accepts them by its own tests.
void NoteHandedOut(const void* P) {
  if (!P || IsObjectInstance(P)) return;
  std::lock_guard<std::mutex> g(HandedOutLock);
  HandedOut.insert(P);
}

// The address a POINTER argument stands for: nil, a live object, or a buffer
// handed out before; anything else raises.
void* CheckedPointer(const Variant& V);

TObject* InstanceOf(const Variant& V) {
  const Variant& v = *Dereference(&V);
  if (VarIsEmpty(v) || VarIsNull(v)) return nullptr;
  if (v.VType == varScriptObject) {
    auto* o = static_cast<TObject*>(v.VPointer);
    // A script object that wraps a host object stands for that host object; one without an
    // instance stands for itself.
    if (auto* so = dynamic_cast<TZELScriptObject*>(o)) return so->Instance ? so->Instance : so;
    return o;
  }
  // Among numbers only zero is accepted, as nil. Other numbers raise, so an address cannot be
  // passed in place of an object.
  if (VarIsOrdinal(v) && VarToInt64(v) == 0) return nullptr;
  RaiseScriptFailure(errVariantToScriptObjectConversion);
}

void* CheckedPointer(const Variant& V) {
  const Variant& v = *Dereference(&V);
  if (VarIsEmpty(v) || VarIsNull(v)) return nullptr;
  if (v.VType == varScriptObject) return InstanceOf(v);
  // Pointers are handed out as 64-bit integers, so only ordinal values are accepted back; a
  // floating value raises rather than being rounded to some address.
  if (!VarIsOrdinal(v)) RaiseScriptFailure(errIncompatibleTypes);
  const Int64 raw = VarToInt64(v);
  if (raw == 0) return nullptr;
  void* p = reinterpret_cast<void*>(static_cast<std::uintptr_t>(raw));
  if (IsObjectInstance(p)) return p;
  {
    std::lock_guard<std::mutex> g(HandedOutLock);
    if (HandedOut.count(p)) return p;
  }
  RaiseScriptFailure(u"Invalid pointer: " + IntToStr(raw) + u" is neither nil, an object nor a buffer of the host");
}

// Nil becomes an empty variant and a script object goes out as it is. A plain host object needs
// the scripter to wrap it, so without one it raises.
Variant WrapObject(TZelScripter* Scripter, TObject* O) {
  if (!O) return Variant();
  if (auto* so = dynamic_cast<TZELScriptObject*>(O)) {
    Variant r;
    r.SetRawPointer(varScriptObject, so);
    return r;
  }
  if (!Scripter) RaiseScriptFailure(errClassNotImported, {String(O->ClassName())});
  TZELScriptObject* so = Scripter->WrapHostObject(O);
  Variant r;
  r.SetRawPointer(varScriptObject, so);
  return r;
}

}  // namespace

// Chooses the member of A by type: ordinals go to I, floating values to D, text to S, addresses to
// P, records to Bytes, and variants and arrays to V. The later steps read the same member for the
// same TypeId. TypeName matters only for sets and records.
void VariantToNativeArg(TZelScripter* Scripter, const Variant& Source, Integer TypeId, const String& TypeName,
                        TZELNativeArg& A) {
  const Variant& v = *Dereference(&Source);
  A.TypeId = TypeId;
  switch (TypeId) {
    case typeVOID:
      // The argument's own type decides, for this call only.
      A.V = v;
      if (v.VType == varScriptObject) {
        A.TypeId = typeCLASS;
        A.P = InstanceOf(v);
      } else if (VarIsOrdinal(v) && v.VType != varBoolean) {
        // Booleans are ordinal too but are kept out of this branch; they end up in the last one
        // and travel as variants.
        A.TypeId = typeINTEGER;
        A.I = VarToInt64(v);
      } else if (VarIsStr(v)) {
        A.TypeId = typeSTRING;
        A.S = VarToStr(v);
      } else if (VarIsFloat(v)) {
        A.TypeId = typeDOUBLE;
        A.D = VarToDouble(v);
      } else {
        A.TypeId = typeVARIANT;
        A.V = v;
      }
      return;
    case typeVARIANT: case typeOLEVARIANT: case typeTVarRec: case typeARRAY: case typeDYNAMICARRAY:
      A.V = v;
      return;
    // The narrowing casts keep the low bits without a range check: 300 becomes 44 as a Byte.
    case typeBYTE: A.I = Byte(RoundedInt(v)); return;
    case typeSHORTINT: A.I = ShortInt(RoundedInt(v)); return;
    case typeWORD: A.I = Word(RoundedInt(v)); return;
    case typeSMALLINT: A.I = SmallInt(RoundedInt(v)); return;
    case typeINTEGER: case typeENUM: case typeSUBRANGE: A.I = Integer(RoundedInt(v)); return;
    // Text is refused here instead of being parsed. The value is stored without its sign, so -1
    // arrives as 4294967295.
    case typeCARDINAL: {
      if (!VarIsNumeric(v) && !VarIsEmpty(v)) RaiseScriptFailure(errIncompatibleTypes);
      A.I = Int64(std::uint32_t(RoundedInt(v)));
      return;
    }
    case typeINT64: case typeCOMP: A.I = RoundedInt(v); A.D = Double(A.I); return;
    // Currency travels as an integer count of ten-thousandths: 1.25 is stored as 12500. D keeps
    // the unscaled value beside it.
    case typeCURRENCY: A.D = VarToDouble(v); A.I = Int64(std::llround(A.D * 10000.0)); return;
    case typeBOOLEAN: case typeWORDBOOL: case typeLONGBOOL: A.I = VarToBool(v) ? 1 : 0; return;
    // Only the first character counts, and it is stored both as text and as its code; empty text
    // gives code 0.
    case typeCHAR: case typeWIDECHAR: {
      A.S = VarToStr(v);
      if (A.S.size() > 1) A.S.resize(1);
      A.I = A.S.empty() ? 0 : A.S[0];
      return;
    }
    case typeDOUBLE: case typeSINGLE: case typeEXTENDED: case typeREAL48:
      A.D = VarToDouble(v);
      return;
    case typeSTRING: case typeSHORTSTRING: case typePCHAR: case typeWIDESTRING: case typePWIDECHAR:
      A.S = VarIsEmpty(v) ? String() : VarToStr(v);
      if (TypeId == typeSHORTSTRING && A.S.size() > 255) A.S.resize(255);
      return;
    case typeSET:
      A.I = std::uint32_t(SetMaskOf(v, TypeName));
      return;
    case typeCLASS:
      A.P = InstanceOf(v);
      return;
    case typeINTERFACE:
      if (Scripter) {
        A.P = InterfaceOfValue(*Scripter, v);
      } else {
        TZELScriptObject* o = ValueToObject(v);
        A.P = o ? o->Intf() : nullptr;
      }
      return;
    case typeCLASSREF: {
      // A class named as a value (a class object of a registered host class)
      // gives that host class.
      if (auto* so = v.VType == varScriptObject ? dynamic_cast<TZELScriptObject*>(static_cast<TObject*>(v.VPointer))
                                                : nullptr;
          so && Scripter && so->IsClassObject && !so->Instance && so->ClassRec) {
        A.P = const_cast<TClassRec*>(Scripter->HostClassOf(so->ClassRec));
        return;
      }
      // Any other value must be an object or nil, and an object stands for its own class.
      TObject* o = InstanceOf(v);
      A.P = o ? const_cast<TClassRec*>(o->ClassType()) : nullptr;
      return;
    }
    case typePOINTER:
      A.P = CheckedPointer(v);
      A.I = 0;
      return;
    case typeRECORD: {
      // A record travels as its bytes: those of a record object of a registered
      // record type (a GUID's text or an interface type for a TGUID), else a
      // variant array of bytes.
      A.Bytes.clear();
      TZELClassDefinition* rec = GlobalDefinitions && !TypeName.empty() ? GlobalDefinitions->FindClass(TypeName) : nullptr;
      if (Scripter && rec && rec->ClassKind == 2 && rec->RecordSize >= 0) {
        // The buffer gets its full size, zeroed, before the call, because HostRecordBytes receives
        // nothing but its address.
        A.Bytes.assign(size_t(rec->RecordSize), 0);
        HostRecordBytes(*Scripter, *rec, v, A.Bytes.data());
        return;
      }
      // Without a registered record type each element supplies one byte, and the element count
      // decides the record's size.
      for (const Variant& e : zel_native_detail::VariantElements(v)) A.Bytes.push_back(Byte(VarToInt(e)));
      return;
    }
    default:
      RaiseScriptFailure(errTypeMismatch);
  }
}

// The reverse of VariantToNativeArg, used for results and by-reference arguments. TypeId 0 or an
// unlisted type leaves Dest unchanged.
void NativeArgToVariant(TZelScripter* Scripter, const TZELNativeArg& A, Variant& Dest) {
  switch (A.TypeId) {
    case typeVOID: return;
    case typeVARIANT: case typeOLEVARIANT: case typeTVarRec: case typeARRAY: case typeDYNAMICARRAY:
      Dest = A.V;
      return;
    case typeBYTE: case typeWORD: case typeSHORTINT: case typeSMALLINT: case typeINTEGER: case typeSUBRANGE:
      Dest = Variant(Integer(A.I));
      return;
    case typeENUM:
      // Enumerations keep their whole value, not only the low byte.
      Dest = Variant(Integer(A.I));
      return;
    // The upper half of the unsigned range does not fit an Integer, so it goes out as a Double,
    // which holds 32-bit values exactly.
    case typeCARDINAL: {
      const std::uint32_t c = std::uint32_t(A.I);
      Dest = c >= 0x80000000u ? Variant(Double(c)) : Variant(Integer(c));
      return;
    }
    // The lower bound is written as -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit integer. 5 goes out as an Integer and 3000000000 as an Int64.
    case typeINT64: case typeCOMP:
      if (A.TypeId == typeCOMP) Dest = Variant(Double(A.I));
      // A value beyond 32 bits stays a 64-bit integer: a double would lose its
      // low digits.
      else Dest = A.I >= -2147483647 - 1 && A.I <= 2147483647 ? Variant(Integer(A.I)) : Variant(Int64(A.I));
      return;
    case typeCURRENCY: Dest = Variant(Double(A.I) / 10000.0); return;
    case typeBOOLEAN: case typeWORDBOOL: case typeLONGBOOL: Dest = Variant(A.I != 0); return;
    case typeCHAR: case typeWIDECHAR:
      Dest = Variant(A.S.empty() ? String(1, Char(A.I)) : A.S.substr(0, 1));
      return;
    case typeDOUBLE: case typeSINGLE: case typeEXTENDED: case typeREAL48: Dest = Variant(A.D); return;
    case typeSTRING: case typeSHORTSTRING: case typePCHAR: case typeWIDESTRING: case typePWIDECHAR:
      Dest = Variant(A.S);
      return;
    case typeSET:
      // A set reaches the script as a set of its own: a script array of members.
      if (Scripter)
        SetToArray(Integer(std::uint32_t(A.I)), *Scripter, Dest);
      else
        Dest = SetValueOf(Integer(std::uint32_t(A.I)));
      return;
    case typeCLASS: Dest = WrapObject(Scripter, static_cast<TObject*>(A.P)); return;
    case typeINTERFACE:
      // A nil interface must clear Dest, since a var argument may still hold the interface it came
      // in with.
      if (!A.P) {
        Dest.Clear();
        return;
      }
      if (!Scripter) RaiseScriptFailure(errClassNotImported, {A.TypeName ? *A.TypeName : String()});
      Dest = WrapInterface(*Scripter, static_cast<IInterface*>(A.P), A.TypeName ? *A.TypeName : String());
      return;
    case typeCLASSREF: case typePOINTER:
      if (A.P && IsObjectInstance(A.P)) Dest = WrapObject(Scripter, static_cast<TObject*>(A.P));
      else if (A.P) {
        // Without this note CheckedPointer would refuse the same number when the script passes it
        // back.
        NoteHandedOut(A.P);
        Dest = Variant(Int64(reinterpret_cast<std::uintptr_t>(A.P)));
      } else {
        Dest = Variant(Integer(0));
      }
      return;
    case typeRECORD: {
      // The bytes of a registered record type make a record object: the one
      // the destination holds (a var argument keeps its object), else a new one.
      TZELClassDefinition* rec =
          GlobalDefinitions && A.TypeName && !A.TypeName->empty() ? GlobalDefinitions->FindClass(*A.TypeName) : nullptr;
      // The byte count must equal the registered size exactly, since that many bytes are copied
      // into the record object. Otherwise the bytes go out as an array of integers.
      if (Scripter && rec && rec->ClassKind == 2 && rec->RecordSize == Integer(A.Bytes.size())) {
        // Copying into the object already held keeps its identity, so other references to the same
        // record see the new contents.
        if (HostRecordOfValue(*Scripter, Dest) == rec) {
          if (!A.Bytes.empty()) std::memcpy(ValueToObject(Dest)->Data, A.Bytes.data(), A.Bytes.size());
        } else {
          Dest = NewHostRecord(*Scripter, *rec, A.Bytes.data())->ToValue();
        }
        return;
      }
      std::vector<Variant> bytes;
      for (Byte b : A.Bytes) bytes.push_back(Variant(Integer(b)));
      Dest = VarArrayOf(bytes.data(), Integer(bytes.size()));
      return;
    }
    default: return;
  }
}

// ---- 6-byte reals ----------------------------------------------------------------------

// Layout: byte 0 the exponent biased by 129 (0: the value is zero), bytes 1..5 the
// mantissa below the implied leading one, byte 5 bit 7 the sign.
Double Real48ToDouble(const Byte* R) {
  if (R[0] == 0) return 0.0;
  std::uint64_t mant = 0;
  // Byte 5 is the most significant, so going down from it builds a 40-bit number with the sign in
  // bit 39 and the mantissa in the 39 bits below.
  for (int i = 5; i >= 1; --i) mant = (mant << 8) | R[i];
  const bool negative = (mant >> 39) & 1;
  mant &= (std::uint64_t(1) << 39) - 1;
  // With byte 0 at 130, byte 5 at 32 and the rest zero, the mantissa is 2^37, the fraction 1 +
  // 2^37 / 2^39 = 1.25, and the value 1.25 * 2^(130 - 129) = 2.5.
  const Double frac = 1.0 + Double(mant) / Double(std::uint64_t(1) << 39);
  const Double v = std::ldexp(frac, Integer(R[0]) - 129);
  return negative ? -v : v;
}

// Writes six bytes in the layout Real48ToDouble reads. Zero, NaN, infinities and values too small
// for the exponent come out as six zero bytes, while finite values that are too large raise.
void DoubleToReal48(Double D, Byte* R) {
  std::memset(R, 0, 6);
  if (D == 0.0 || !std::isfinite(D)) return;
  int e = 0;
  Double m = std::frexp(std::fabs(D), &e);  // m in [0.5, 1)
  // frexp gives a fraction from 0.5 up to 1, but the format wants one from 1 up to 2, so the
  // exponent drops by one. For 2.5 it gives 0.625 and 2: the stored exponent is 2 - 1 + 129 = 130
  // and the mantissa 0.25 * 2^39 = 2^37.
  Integer exp = e - 1 + 129;
  if (exp <= 0) return;
  if (exp > 255) RaiseScriptFailure(errIncompatibleTypes);
  std::uint64_t mant = std::uint64_t(std::llround((m * 2.0 - 1.0) * Double(std::uint64_t(1) << 39)));
  // Rounding to 39 bits can push a fraction just under 2 up to 2 itself. The mantissa then
  // overflows into the sign bit's place, so it restarts at zero with the next higher exponent,
  // which may in turn be out of range.
  if (mant >> 39) {
    mant = 0;
    if (++exp > 255) RaiseScriptFailure(errIncompatibleTypes);
  }
  if (D < 0) mant |= std::uint64_t(1) << 39;
  R[0] = Byte(exp);
  for (int i = 1; i <= 5; ++i) {
    R[i] = Byte(mant & 0xFF);
    mant >>= 8;
  }
}

// ---- native memory ---------------------------------------------------------------------

Integer NativeSize(Integer TypeId) {
  // Bytes a value takes in native memory, also used as the distance between array elements. Zero
  // marks a type with no fixed size here, which NativeArrayToVariantArray refuses. STRING and
  // WIDESTRING count as String objects, not as their text.
  switch (TypeId) {
    case typeVARIANT: case typeOLEVARIANT: return 16;
    case typeBYTE: case typeCHAR: case typeBOOLEAN: case typeENUM: case typeSHORTINT: return 1;
    case typeWORDBOOL: case typeWORD: case typeSMALLINT: case typeWIDECHAR: return 2;
    case typeLONGBOOL: case typeINTEGER: case typeCARDINAL: case typeSET: case typeSINGLE: return 4;
    case typeDOUBLE: case typeINT64: case typeCURRENCY: case typeCOMP: return 8;
    case typeREAL48: return 6;
    case typeEXTENDED: return 10;
    // One length byte and up to 255 bytes of text.
    case typeSHORTSTRING: return 256;
    case typeSTRING: case typeWIDESTRING: return Integer(sizeof(String));
    case typePOINTER: case typeCLASS: case typeCLASSREF: case typePCHAR: case typePWIDECHAR: case typeINTERFACE:
      return Integer(sizeof(void*));
    default: return 0;
  }
}

namespace {
// Copying the bytes lets Address be unaligned, as it can be for fields of packed records; reading
// through a cast pointer would need proper alignment.
template <class T>
T Load(const void* A) {
  T v;
  std::memcpy(&v, A, sizeof(T));
  return v;
}
template <class T>
void Store(void* A, T V) {
  std::memcpy(A, &V, sizeof(T));
}
}  // namespace

// Reads a value of the given type straight from memory. Address must point to as many bytes as the
// type takes, and for strings and variants to a live object of that class.
void NativeToVariant(TZelScripter* Scripter, const void* Address, Integer TypeId, Variant& Dest,
                     const String& TypeName) {
  (void)TypeName;
  if (!Address) RaiseScriptFailure(errInternalError);
  switch (TypeId) {
    case typeVARIANT: case typeOLEVARIANT: Dest = *static_cast<const Variant*>(Address); return;
    case typeBYTE: Dest = Variant(Integer(Load<Byte>(Address))); return;
    case typeWORD: Dest = Variant(Integer(Load<Word>(Address))); return;
    case typeSHORTINT: Dest = Variant(Integer(Load<ShortInt>(Address))); return;
    case typeSMALLINT: Dest = Variant(Integer(Load<SmallInt>(Address))); return;
    case typeINTEGER: Dest = Variant(Load<Integer>(Address)); return;
    case typeCARDINAL: {
      const std::uint32_t c = Load<std::uint32_t>(Address);
      Dest = c >= 0x80000000u ? Variant(Double(c)) : Variant(Integer(c));
      return;
    }
    // The pointer goes out as a number even when it is an object, unlike in NativeArgToVariant.
    // The note lets a script hand a buffer's address back.
    case typePOINTER: {
      void* p = Load<void*>(Address);
      NoteHandedOut(p);
      Dest = Variant(Int64(reinterpret_cast<std::uintptr_t>(p)));
      return;
    }
    // An enumeration in memory is read as one byte, matching NativeSize.
    case typeENUM: Dest = Variant(Load<Byte>(Address)); return;
    case typeCHAR: {
      const char c = Load<char>(Address);
      Dest = Variant(AnsiToString(AnsiString(1, c)));
      return;
    }
    case typeBOOLEAN: Dest = Variant(Load<Byte>(Address) != 0); return;
    case typeWORDBOOL: Dest = Variant(Load<Word>(Address) != 0); return;
    case typeLONGBOOL: Dest = Variant(Load<std::uint32_t>(Address) != 0); return;
    case typeDOUBLE: Dest = Variant(Load<Double>(Address)); return;
    case typeSINGLE: Dest = Variant(Double(Load<Single>(Address))); return;
    case typeEXTENDED: {
      // Ten bytes are copied because that is the stored size; this relies on long double having
      // the 80-bit x87 format. Starting from zero leaves the padding bytes defined.
      long double x = 0;
      std::memcpy(&x, Address, 10);
      Dest = Variant(Double(x));
      return;
    }
    case typeREAL48: Dest = Variant(Real48ToDouble(static_cast<const Byte*>(Address))); return;
    case typeCURRENCY: Dest = Variant(Double(Load<Int64>(Address)) / 10000.0); return;
    case typeCOMP: Dest = Variant(Double(Load<Int64>(Address))); return;
    case typeINT64: {
      const Int64 v = Load<Int64>(Address);
      Dest = v >= -2147483647 - 1 && v <= 2147483647 ? Variant(Integer(v)) : Variant(Double(v));
      return;
    }
    case typeSTRING: case typeWIDESTRING: Dest = Variant(*static_cast<const String*>(Address)); return;
    case typePCHAR: {
      const char* p = Load<const char*>(Address);
      Dest = Variant(p ? AnsiToString(AnsiString(p)) : String());
      return;
    }
    // The first byte is the length. The text has no terminator, so the length must be passed along
    // with it.
    case typeSHORTSTRING: {
      const auto* b = static_cast<const Byte*>(Address);
      Dest = Variant(AnsiToString(AnsiString(reinterpret_cast<const char*>(b + 1), b[0])));
      return;
    }
    case typeWIDECHAR: Dest = Variant(Load<Word>(Address)); return;
    case typePWIDECHAR: {
      const Char* p = Load<const Char*>(Address);
      Dest = Variant(Word(p ? *p : 0));
      return;
    }
    case typeSET: Dest = SetValueOf(Load<Integer>(Address)); return;
    case typeCLASS: Dest = WrapObject(Scripter, Load<TObject*>(Address)); return;
    default: return;  // types without a native value of their own leave Dest as it is
  }
}

// Writes a value in the form NativeSize describes. Address must have room for all of it, and an
// unlisted type writes nothing.
void VariantToNative(TZelScripter* Scripter, void* Address, const Variant& Source, Integer TypeId) {
  (void)Scripter;
  if (!Address) RaiseScriptFailure(errInternalError);
  const Variant& v = *Dereference(&Source);
  switch (TypeId) {
    // This is an assignment, not a byte copy, so Address must already hold a constructed Variant;
    // the same goes for the String case below. Raw memory would be treated as an old value to
    // release.
    case typeVARIANT: case typeOLEVARIANT: *static_cast<Variant*>(Address) = v; return;
    // Signed and unsigned types of one width share a store because their bits are the same: -1 is
    // written as 255 for a ShortInt and a Byte alike.
    case typeBYTE: case typeENUM: case typeSHORTINT: Store<Byte>(Address, Byte(RoundedInt(v))); return;
    case typeWORD: case typeSMALLINT: Store<Word>(Address, Word(RoundedInt(v))); return;
    case typeINTEGER: Store<Integer>(Address, Integer(RoundedInt(v))); return;
    case typePOINTER: Store<void*>(Address, CheckedPointer(v)); return;
    case typeCARDINAL: Store<std::uint32_t>(Address, std::uint32_t(RoundedInt(v))); return;
    case typeINT64: Store<Int64>(Address, RoundedInt(v)); return;
    case typeCHAR: {
      const AnsiString a = StringToAnsi(VarToStr(v));
      Store<char>(Address, a.empty() ? '\0' : a[0]);
      return;
    }
    case typeBOOLEAN: Store<Byte>(Address, VarToBool(v) ? 1 : 0); return;
    case typeWORDBOOL: Store<Word>(Address, VarToBool(v) ? 1 : 0); return;
    case typeLONGBOOL: Store<std::uint32_t>(Address, VarToBool(v) ? 1 : 0); return;
    case typeDOUBLE: Store<Double>(Address, VarToDouble(v)); return;
    case typeSINGLE: Store<Single>(Address, Single(VarToDouble(v))); return;
    case typeEXTENDED: {
      const long double x = VarToDouble(v);
      // Copying ten bytes instead of sizeof(long double) keeps the bytes after the value intact.
      std::memcpy(Address, &x, 10);
      return;
    }
    case typeREAL48: DoubleToReal48(VarToDouble(v), static_cast<Byte*>(Address)); return;
    case typeCURRENCY: Store<Int64>(Address, Int64(std::llround(VarToDouble(v) * 10000.0))); return;
    case typeCOMP: Store<Int64>(Address, Int64(std::llround(VarToDouble(v)))); return;
    case typeSTRING: case typeWIDESTRING: *static_cast<String*>(Address) = VarToStr(v); return;
    case typeSHORTSTRING: {
      AnsiString a = StringToAnsi(VarToStr(v));
      // The length byte holds at most 255, so longer text is cut. Bytes past the new text keep
      // their old contents.
      if (a.size() > 255) a.resize(255);
      auto* b = static_cast<Byte*>(Address);
      b[0] = Byte(a.size());
      std::memcpy(b + 1, a.data(), a.size());
      return;
    }
    case typeWIDECHAR: {
      const String s = VarToStr(v);
      Store<Word>(Address, s.empty() ? 0 : Word(s[0]));
      return;
    }
    case typeSET: Store<Integer>(Address, SetMaskOf(v, String())); return;
    case typeCLASS: Store<TObject*>(Address, InstanceOf(v)); return;
    default: return;
  }
}

void NativeArrayToVariantArray(TZelScripter* Scripter, const void* Data, Integer Count, Integer ElementType,
                               Variant& Dest) {
  const Integer size = NativeSize(ElementType);
  // A count of zero is accepted even with nil Data. Otherwise the element type must have a size,
  // since a size of zero would read the first element over and over.
  if (Count < 0 || (Count > 0 && (!Data || size <= 0))) RaiseScriptFailure(errTypeMismatch);
  std::vector<Variant> items(static_cast<size_t>(Count));
  for (Integer i = 0; i < Count; ++i)
    NativeToVariant(Scripter, static_cast<const Byte*>(Data) + size_t(i) * size_t(size), ElementType, items[size_t(i)]);
  Dest = VarArrayOf(items.data(), Count);
}

// ---- shared libraries --------------------------------------------------------------------

TZelDllList::~TZelDllList() {
  // Closing a library may unmap its code, so routine addresses taken from these handles must not
  // be called afterwards.
  for (auto& r : FItems)
    if (r->Handle) dlclose(r->Handle);
}

// Names are matched as SameText compares them, so a name it holds equal to an earlier one gets
// that library's handle without a new dlopen.
TZelDllRec* TZelDllList::Find(const String& Name) const {
  for (const auto& r : FItems)
    if (SameText(r->Name, Name)) return r.get();
  return nullptr;
}

// Opens a library once and returns the same record from then on. A failure returns nil and is not
// recorded, so a later call tries again.
TZelDllRec* TZelDllList::Load(const String& Name) {
  if (TZelDllRec* r = Find(Name)) return r;
  if (Name.empty()) return nullptr;
  // dlopen searches the system's library path for a bare name and never the
  // current directory; a name with a slash names exactly one file.
  const std::string file = StringToUtf8(Name);
  // RTLD_NOW resolves the library's symbols at once, so an unresolved function makes the load fail
  // here instead of ending a later call. RTLD_LOCAL keeps its symbols from serving libraries
  // loaded afterwards.
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  auto rec = std::make_unique<TZelDllRec>();
  rec->Name = Name;
  rec->Handle = h;
  FItems.push_back(std::move(rec));
  // The returned pointer stays valid as the list grows, because growth moves the owning pointers
  // and not the records.
  return FItems.back().get();
}

namespace {
TZelDllList* GDllList = nullptr;
}  // namespace

TZelDllList* DllList() {
  if (!GDllList) GDllList = new TZelDllList();
  return GDllList;
}

// Closes the libraries through the destructor. Resetting the pointer lets a later DllList call
// start a new list instead of using the deleted one.
void FreeDllList() {
  delete GDllList;
  GDllList = nullptr;
}

// The loader is asked first and may leave the address nil, which means the library is to be opened
// here. A library that cannot be opened and a routine that is not in it raise different errors.
void* FindDllRoutine(const String& DllName, const String& ProcName, const TZELDllLoader& Loader) {
  void* address = nullptr;
  if (Loader) Loader(DllName, ProcName, address);
  if (!address) {
    TZelDllRec* r = DllList()->Load(DllName);
    if (!r) RaiseScriptFailure(errCannotLoadDll, {DllName});
    address = dlsym(r->Handle, StringToUtf8(ProcName).c_str());
  }
  if (!address) RaiseScriptFailure(errFunctionNotFoundInDll, {ProcName, DllName});
  return address;
}

// Fills Def from the script's declaration of an external routine. The address and the parameter
// count are checked before Def is touched, so a failure leaves it as it was; failures raise, and
// the return value is true.
bool BindToDll(TZELMethodDefinition& Def, TZelScripter& Scripter, Integer SubId, const TZELDllLoader& Loader) {
  TZELSymbolTable& T = *Scripter.SymbolTable();
  const String dllName = T.NameText(T.LibraryNameId(SubId));
  const String procName = T.NameText(T.ProcNameId(SubId));
  void* address = FindDllRoutine(dllName, procName, Loader);
  // A type id within the engine's range stands for itself. Any other type is looked up by name
  // among the registered types and counts as a class if it is not found there.
  auto typeOf = [&](Integer Id) {
    const Integer t = T.TypeOf(Id);
    if (t >= 0 && t < EngineTypeCount) return t;
    TZELRTTITypeDefinition* r = GlobalDefinitions ? GlobalDefinitions->FindRTTITypeByName(T.TypeNameText(Id)) : nullptr;
    return r ? r->EngineTypeId : Integer(typeCLASS);
  };
  const Integer n = T.Cnt(SubId);
  if (n > MaxNativeParams) RaiseScriptFailure(errTooManyParameters);
  Def.ParamCount = n;
  // The extra last entry describes the result, as LayoutFrame and InvokeHostDefinition expect.
  const size_t count = size_t(n) + 1;
  Def.ParamTypes.assign(count, 0);
  Def.ParamArrayKinds.assign(count, 0);
  Def.ParamTypeNames.assign(count, String());
  Def.ParamNames.assign(count, String());
  Def.ParamByRef.assign(count, false);
  // A size of -1 means the entry is no record; RecordOrType looks for sizes from 0 up.
  Def.ParamRecordSizes.assign(count, -1);
  // A registered record type travels as its bytes (RecordOrType).
  auto recordOf = [&](Integer Id, size_t K) {
    TZELClassDefinition* c = DeclaredHostRecord(Scripter, Id);
    if (!c) return;
    // The type stays CLASS here; the recorded size is what makes RecordOrType turn it into a
    // record at the call.
    Def.ParamTypes[K] = typeCLASS;
    Def.ParamTypeNames[K] = c->Name;
    Def.ParamRecordSizes[K] = c->RecordSize;
  };
  // Parameters are counted from 1 in the symbol table and from 0 in the definition, so parameter 1
  // fills entry 0.
  for (Integer i = 1; i <= n; ++i) {
    const Integer p = TZELSymbolTable::ParamId(SubId, i);
    Def.ParamTypes[size_t(i - 1)] = typeOf(p);
    Def.ParamByRef[size_t(i - 1)] = T.Misc(p) == 1;
    recordOf(p, size_t(i - 1));
  }
  Def.ParamTypes[size_t(n)] = typeOf(TZELSymbolTable::ResultId(SubId));
  Def.ParamByRef[size_t(n)] = true;
  recordOf(TZELSymbolTable::ResultId(SubId), size_t(n));
  Def.CallConv = T.CallConv(SubId);
  Def.Flags = dfStatic;
  Def.Address = address;
  // Without an invoker InvokeHostDefinition takes the Address route; one left from an earlier
  // binding would be called instead.
  Def.Invoker.reset();
  return true;
}

// ---- calls through libffi -----------------------------------------------------------------

namespace {

// Per-argument storage a C call reads from (and writes into for by-reference
// arguments). Records by value are described to libffi byte by byte.
struct TCSlot {
  // The members share one address, so a pointer to i64 serves libffi for whichever member was
  // filled, and a by-reference routine writes to that same place.
  union {
    std::int8_t i8;
    std::uint8_t u8;
    std::int16_t i16;
    std::uint16_t u16;
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    float f;
    double d;
    void* p;
  };
  AnsiString Text;  // strings travel as 8-bit ANSI text
  std::vector<Byte> Bytes;
  void* Ref = nullptr;  // the pointer passed for a by-reference argument
  // Setting i64 clears all eight bytes, so whatever a smaller member leaves untouched is zero.
  TCSlot() : i64(0) {}
};

// Gives nil for types without a simple C counterpart, such as variants, arrays and records;
// CallNativeRoutine raises on nil unless it has handled the record itself. EXTENDED and REAL48
// travel as a C double.
ffi_type* FfiTypeOf(Integer T) {
  switch (T) {
    case typeBYTE: case typeBOOLEAN: case typeCHAR: case typeENUM: return &ffi_type_uint8;
    case typeSHORTINT: return &ffi_type_sint8;
    case typeWORD: case typeWORDBOOL: case typeWIDECHAR: return &ffi_type_uint16;
    case typeSMALLINT: return &ffi_type_sint16;
    case typeINTEGER: case typeSUBRANGE: case typeLONGBOOL: return &ffi_type_sint32;
    case typeCARDINAL: case typeSET: return &ffi_type_uint32;
    case typeINT64: case typeCURRENCY: case typeCOMP: return &ffi_type_sint64;
    case typeDOUBLE: case typeREAL48: case typeEXTENDED: return &ffi_type_double;
    case typeSINGLE: return &ffi_type_float;
    case typeSTRING: case typePCHAR: case typeSHORTSTRING: case typeWIDESTRING: case typePWIDECHAR:
    case typePOINTER: case typeCLASS: case typeCLASSREF: case typeINTERFACE:
      return &ffi_type_pointer;
    default:
      return nullptr;
  }
}

bool IsStringType(Integer T) {
  return T == typeSTRING || T == typePCHAR || T == typeSHORTSTRING || T == typeWIDESTRING || T == typePWIDECHAR;
}

// Writes through the unsigned member even for signed types, as the bits are the same: -1 as a
// ShortInt is stored as 255, and the signed type given by FfiTypeOf makes it -1 again.
void FillSlot(TCSlot& S, const TZELNativeArg& A) {
  switch (A.TypeId) {
    case typeBYTE: case typeBOOLEAN: case typeCHAR: case typeENUM: case typeSHORTINT: S.u8 = std::uint8_t(A.I); break;
    case typeWORD: case typeWORDBOOL: case typeWIDECHAR: case typeSMALLINT: S.u16 = std::uint16_t(A.I); break;
    case typeINTEGER: case typeSUBRANGE: case typeLONGBOOL: case typeCARDINAL: case typeSET:
      S.u32 = std::uint32_t(A.I);
      break;
    case typeINT64: case typeCURRENCY: case typeCOMP: S.i64 = A.I; break;
    case typeDOUBLE: case typeREAL48: case typeEXTENDED: S.d = A.D; break;
    case typeSINGLE: S.f = float(A.D); break;
    case typePOINTER: S.p = A.P; break;
    case typeCLASS: case typeCLASSREF: case typeINTERFACE: S.p = A.P; break;
    default:
      if (IsStringType(A.TypeId)) {
        // The slot owns the 8-bit copy because the routine receives a bare pointer, which must
        // stay valid until the call has returned.
        S.Text = StringToAnsi(A.S);
        S.p = S.Text.data();
      }
      break;
  }
}

// The member read here decides how the value widens to 64 bits: the byte 255 gives 255 for a BYTE
// but -1 for a SHORTINT. Text is copied out of the routine's buffer, and a nil pointer gives an
// empty string.
void ReadSlot(const TCSlot& S, TZELNativeArg& A) {
  switch (A.TypeId) {
    case typeBYTE: case typeBOOLEAN: case typeCHAR: case typeENUM: A.I = S.u8; break;
    case typeSHORTINT: A.I = S.i8; break;
    case typeWORD: case typeWORDBOOL: case typeWIDECHAR: A.I = S.u16; break;
    case typeSMALLINT: A.I = S.i16; break;
    case typeINTEGER: case typeSUBRANGE: case typeLONGBOOL: A.I = S.i32; break;
    case typeCARDINAL: case typeSET: A.I = S.u32; break;
    case typeINT64: case typeCURRENCY: case typeCOMP: A.I = S.i64; break;
    case typeDOUBLE: case typeREAL48: case typeEXTENDED: A.D = S.d; break;
    case typeSINGLE: A.D = S.f; break;
    case typePOINTER: case typeCLASS: case typeCLASSREF: case typeINTERFACE: A.P = S.p; break;
    default:
      if (IsStringType(A.TypeId)) {
        const char* p = static_cast<const char*>(S.p);
        A.S = p ? AnsiToString(AnsiString(p)) : String();
      }
      break;
  }
}

// libffi's description of a record passed by value: its bytes.
struct TRecordType {
  ffi_type Type{};
  std::vector<ffi_type*> Elements;
  explicit TRecordType(size_t Size) : Elements(Size, &ffi_type_uint8) {
    Elements.push_back(nullptr);
    // A size and alignment of zero tell ffi_prep_cif to compute both from the element list, which
    // must end in a nil pointer.
    Type.size = 0;
    Type.alignment = 0;
    Type.type = FFI_TYPE_STRUCT;
    // The address is taken after the last push_back, since growing the vector may move its
    // storage. Type points into this object, so a copy would refer to the original's elements.
    Type.elements = Elements.data();
  }
};

}  // namespace

// Args and Result arrive with their TypeId set. By-reference entries of Args are overwritten with
// what the routine left in them, while by-value entries stay as they were.
void CallNativeRoutine(const TZELMethodDefinition& Def, void* Address, TZELNativeArg* Args, Integer Count,
                       TZELNativeArg& Result) {
  if (!Address) RaiseScriptFailure(errInternalError);
  const Integer resultType = Result.TypeId;
  // The 32-bit frame is checked as data before anything runs: it refuses the
  // arguments that convention could not pass.
  {
    std::vector<Integer> types(size_t(Count) + 1), kinds(size_t(Count) + 1), sizes(size_t(Count) + 1);
    std::vector<bool> refs(size_t(Count) + 1);
    for (Integer j = 0; j < Count; ++j) {
      types[size_t(j)] = Args[j].TypeId;
      kinds[size_t(j)] = size_t(j) < Def.ParamArrayKinds.size() ? Def.ParamArrayKinds[size_t(j)] : 0;
      refs[size_t(j)] = size_t(j) < Def.ParamByRef.size() && Def.ParamByRef[size_t(j)];
      sizes[size_t(j)] = Integer(Args[j].Bytes.size());
    }
    types[size_t(Count)] = resultType;
    // Only its exceptions count here: the layout itself is dropped, and libffi places the
    // arguments by the host platform's default convention.
    LayoutFrame(Def.CallConv, false, false, false, types, kinds, refs, sizes);
  }
  const bool safecall = Def.CallConv == ZelCC::ccSafeCall;
  // Sized once and not grown, because the value list holds pointers into the slots. The last slot
  // is for the result.
  std::vector<TCSlot> slots(size_t(Count) + 1);
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  // Held through pointers so that the type descriptions stay in place while this list grows; the
  // type list refers to them.
  std::vector<std::unique_ptr<TRecordType>> records;
  for (Integer j = 0; j < Count; ++j) {
    TCSlot& s = slots[size_t(j)];
    const TZELNativeArg& a = Args[j];
    const bool byRef = size_t(j) < Def.ParamByRef.size() && Def.ParamByRef[size_t(j)];
    if (a.TypeId == typeRECORD) {
      s.Bytes = a.Bytes;
      if (byRef) {
        // libffi takes the address of each argument's value. For a by-reference argument that
        // value is itself a pointer, so Ref holds the data's address and the address of Ref is
        // what gets listed.
        s.Ref = s.Bytes.data();
        types.push_back(&ffi_type_pointer);
        values.push_back(&s.Ref);
      } else {
        if (s.Bytes.empty()) RaiseScriptFailure(errTypeMismatch);
        records.push_back(std::make_unique<TRecordType>(s.Bytes.size()));
        types.push_back(&records.back()->Type);
        values.push_back(s.Bytes.data());
      }
      continue;
    }
    ffi_type* t = FfiTypeOf(a.TypeId);
    if (!t) RaiseScriptFailure(errTypeMismatch);
    FillSlot(s, a);
    if (byRef) {
      if (IsStringType(a.TypeId)) {
        // A var string: the routine gets a buffer it may rewrite in place,
        // large enough for a short string.
        s.Text.resize(std::max<size_t>(s.Text.size(), 255) + 1, '\0');
        // Taken after the resize, which may move the text. The buffer has at least 256 bytes, and
        // a text of 300 bytes gets 301.
        s.Ref = s.Text.data();
      } else {
        s.Ref = &s.i64;
      }
      types.push_back(&ffi_type_pointer);
      values.push_back(&s.Ref);
    } else {
      types.push_back(t);
      values.push_back(&s.i64);
    }
  }
  TCSlot& r = slots[size_t(Count)];
  std::unique_ptr<TRecordType> resultRecord;
  ffi_type* rtype = &ffi_type_void;
  void* hidden = nullptr;
  if (safecall) {
    // The status comes back; the result goes through a last pointer argument.
    rtype = &ffi_type_sint32;
    if (resultType != 0) {
      hidden = resultType == typeRECORD ? static_cast<void*>(r.Bytes.data()) : static_cast<void*>(&r.i64);
      if (resultType == typeRECORD) {
        r.Bytes.assign(size_t(std::max<Integer>(Def.ParamRecordSizes.empty() ? 0 : Def.ParamRecordSizes.back(), 0)), 0);
        // The pointer is taken again because assign has just allocated the bytes it must refer to.
        hidden = r.Bytes.data();
      }
      types.push_back(&ffi_type_pointer);
      values.push_back(&hidden);
    }
  } else if (resultType == typeRECORD) {
    const Integer size = Def.ParamRecordSizes.empty() ? 0 : Def.ParamRecordSizes.back();
    if (size <= 0) RaiseScriptFailure(errTypeMismatch);
    r.Bytes.assign(size_t(size), 0);
    resultRecord = std::make_unique<TRecordType>(size_t(size));
    rtype = &resultRecord->Type;
  } else if (resultType != 0) {
    rtype = FfiTypeOf(resultType);
    if (!rtype) RaiseScriptFailure(errTypeMismatch);
  }
  ffi_cif cif;
  // The prepared call keeps pointers to the type list and the record descriptions, so these must
  // live until ffi_call has returned.
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(types.size()), rtype, types.data()) != FFI_OK)
    RaiseScriptFailure(errTypeMismatch);
  // libffi widens small results to full register words, so every result lands
  // in a buffer with room to spare and is copied out by its own size.
  std::vector<std::uint64_t> retBuffer((std::max<size_t>(r.Bytes.size(), 16) + 15) / 8 + 2, 0);
  // Whole 64-bit words keep the buffer aligned for the returned value. A 20-byte record gets (20 +
  // 15) / 8 + 2 = 6 words, or 48 bytes.
  Byte* ret = reinterpret_cast<Byte*>(retBuffer.data());
  ffi_call(&cif, FFI_FN(Address), ret, values.data());
  if (!safecall && resultType == typeRECORD) std::memcpy(r.Bytes.data(), ret, r.Bytes.size());
  if (safecall) {
    // The low 32 bits are the status and a negative one is a failure: $80004005 reads as
    // -2147467259. Raising here leaves Args and Result without any of the routine's output.
    ffi_sarg status = 0;
    std::memcpy(&status, ret, sizeof(status));
    if (std::int32_t(status) < 0)
      RaiseScriptFailure(errSafecallFailed, {Def.Name, Format(u"$%.8x", {Integer(std::int32_t(status))})});
  } else if (resultType != 0 && resultType != typeRECORD) {
    // Small integer results arrive widened to a register; the low bytes hold them.
    ffi_arg word = 0;
    // These are not widened like small integers, so their raw bytes are kept; a float occupies the
    // first four, where ReadSlot finds it.
    if (rtype == &ffi_type_double || rtype == &ffi_type_float || rtype == &ffi_type_sint64)
      std::memcpy(&r.i64, ret, 8);
    else {
      std::memcpy(&word, ret, sizeof(word));
      r.i64 = Int64(word);
    }
  }
  Result.TypeId = resultType;
  if (resultType == typeRECORD) Result.Bytes = r.Bytes;
  else if (resultType != 0) ReadSlot(r, Result);
  for (Integer j = 0; j < Count; ++j) {
    if (!(size_t(j) < Def.ParamByRef.size() && Def.ParamByRef[size_t(j)])) continue;
    TCSlot& s = slots[size_t(j)];
    if (Args[j].TypeId == typeRECORD) {
      Args[j].Bytes = s.Bytes;
    } else if (IsStringType(Args[j].TypeId)) {
      // Reading up to the first zero byte drops the padding added before the call, so the text
      // ends where the routine ended it.
      Args[j].S = AnsiToString(AnsiString(s.Text.c_str()));
    } else {
      ReadSlot(s, Args[j]);
    }
  }
}

// ---- the entry --------------------------------------------------------------------------

namespace {

// A parameter typed by a registered record type reads as CLASS with the record's
// size; it travels as a record.
Integer RecordOrType(const TZELMethodDefinition& Def, size_t K, Integer T) {
  if (T == typeCLASS && K < Def.ParamRecordSizes.size() && Def.ParamRecordSizes[K] >= 0) return typeRECORD;
  return T;
}

}  // namespace

// Args holds ArgCount pointers to the script's own variants. They are read before the call, and
// by-reference ones are assigned only after it has returned without raising.
void InvokeHostDefinition(TZelScripter* Scripter, TZELMethodDefinition& Def, TObject* Instance, Variant* const* Args,
                          Integer ArgCount, Variant& Result, IInterface* Intf) {
  if (!Def.Invoker && !Def.Address) RaiseScriptFailure(errInternalError);
  std::vector<Variant> defaults;
  std::vector<Variant*> argv(Args, Args + ArgCount);
  Integer n = ArgCount;
  // A count of -1 stands for a variable number of arguments: no defaults are added and the number
  // is not compared.
  if (Def.ParamCount != -1) {
    const Integer d = Def.DefaultValues.Count();
    for (Integer k = ArgCount; k < Def.ParamCount; ++k) {
      // Defaults belong to the last parameters. With 5 parameters, 2 defaults and 3 arguments,
      // parameter 3 takes entry 3 - (5 - 2) = 0 and parameter 4 entry 1. With 2 arguments the
      // first entry is -1, the loop stops, and the count check below raises.
      const Integer entry = k - (Def.ParamCount - d);
      if (entry < 0 || entry >= d) break;
      defaults.emplace_back();
      Def.DefaultValues.Get(entry + 1, defaults.back());
    }
    // Pointers to the defaults are collected once the vector is complete, as adding to it may move
    // its elements.
    for (Variant& v : defaults) argv.push_back(&v);
    n = Integer(argv.size());
    if (n < Def.ParamCount) RaiseScriptFailure(errNotEnoughParameters);
    if (n > Def.ParamCount) RaiseScriptFailure(errTooManyParameters);
  }
  if (n > MaxNativeParams) RaiseScriptFailure(errTooManyParameters);
  std::vector<TZELNativeArg> native(static_cast<size_t>(n));
  for (Integer j = 0; j < n; ++j) {
    const size_t k = size_t(j);
    const Integer t = k < Def.ParamTypes.size() ? Def.ParamTypes[k] : typeVARIANT;
    // An open array is converted as a variant, so its elements reach the call together in V.
    const bool openArray = k < Def.ParamArrayKinds.size() && Def.ParamArrayKinds[k] == 22;
    VariantToNativeArg(Scripter, *argv[k], openArray ? Integer(typeVARIANT) : RecordOrType(Def, k, t),
                       k < Def.ParamTypeNames.size() ? Def.ParamTypeNames[k] : String(), native[k]);
  }
  TZELNativeArg result;
  result.TypeId = size_t(n) < Def.ParamTypes.size() ? RecordOrType(Def, size_t(n), Def.ParamTypes[size_t(n)]) : 0;
  // The names are pointers into Def, so Def must stay unchanged until the results are converted
  // back. A result without a name of its own uses the definition's type name.
  result.TypeName = size_t(n) < Def.ParamTypeNames.size() && !Def.ParamTypeNames[size_t(n)].empty()
                        ? &Def.ParamTypeNames[size_t(n)]
                        : &Def.TypeName;
  for (Integer j = 0; j < n && size_t(j) < Def.ParamTypeNames.size(); ++j)
    native[size_t(j)].TypeName = &Def.ParamTypeNames[size_t(j)];
  if (Def.Invoker && Def.IsInterfaceMethod) {
    // An interface method runs on the interface pointer; Instance plays no part in this branch.
    Def.Invoker->InvokeOn(Intf, native.data(), n, result);
  } else if (Def.Invoker && Def.HasSelfParam) {
    TZELNativeArg self;
    self.TypeId = typeCLASS;
    self.P = Instance;
    // The object becomes the first argument, which is the extra one CheckInvokerFits counts. It is
    // removed after the call so that native[j] matches argv[j] again for the copy back.
    native.insert(native.begin(), std::move(self));
    Def.Invoker->Invoke(Instance, native.data(), n + 1, result);
    native.erase(native.begin());
  } else if (Def.Invoker) {
    if (Def.IsWrapper) {
      // The wrapper finds its object through the one process-wide current Self.
      TEngineWriteLock lock;
      // The lock is held for the whole call because another thread's wrapper would otherwise
      // change the shared Self midway. The previous value is put back on both exits, so a wrapper
      // called from within another one leaves the outer Self in place.
      TObject* saved = CurrentSelf();
      SetCurrentSelf(Instance);
      try {
        Def.Invoker->Invoke(Instance, native.data(), n, result);
      } catch (...) {
        SetCurrentSelf(saved);
        throw;
      }
      SetCurrentSelf(saved);
    } else {
      Def.Invoker->Invoke(Instance, native.data(), n, result);
    }
  } else {
    CallNativeRoutine(Def, Def.Address, native.data(), n, result);
  }
  // Runs to ArgCount, not n, because the added defaults are local and nobody reads them
  // afterwards. Dereference makes the value land in the variable the argument refers to.
  for (Integer j = 0; j < ArgCount; ++j) {
    const size_t k = size_t(j);
    if (k < Def.ParamByRef.size() && Def.ParamByRef[k]) NativeArgToVariant(Scripter, native[k], *Dereference(argv[k]));
  }
  if (result.TypeId != 0) NativeArgToVariant(Scripter, result, Result);
}

// ---- host interfaces -----------------------------------------------------------------

namespace {

// The slot of the interface method D of interface I: the interface methods of I
// and of its ancestors that follow each one's definition, D included.
Integer CountInterfaceSlot(const TZELDefinitionList& L, TZELClassDefinition* I) {
  // All records after the interface's own are scanned and picked by GUID, so its methods need not
  // lie next to each other. The first method of an interface whose only ancestor has three methods
  // gets 1 + 3 = 4. The depth limit ends the walk if the ancestors form a loop.
  Integer count = 0;
  for (Integer depth = 0; I && depth < 1000; I = I->Ancestor, ++depth)
    for (Integer k = I->Index + 1; k < L.Count(); ++k) {
      auto* m = dynamic_cast<TZELMethodDefinition*>(L.Records(k));
      if (m && m->IsInterfaceMethod && SameGuid(m->InterfaceGuid, I->Guid)) ++count;
    }
  return count;
}

// function IntfRefCount(const I: IUnknown): Integer
Integer IntfRefCountRoutine(IInterface* I) { return RefCountOf(I); }

}  // namespace

Integer RegisterInterfaceDefinition(PTypeInfo TypeInfo, Integer UserData) {
  if (!TypeInfo || TypeInfo->Kind != tkInterface) throw Exception(errInternalError);
  const Integer index = RegisterRTTIType(TypeInfo, UserData);
  if (TZELClassDefinition* c = GlobalDefinitions->FindClass(TypeInfo->Name)) {
    c->UserData = UserData;
    // Every interface descends from IUnknown, whose three methods it has.
    TZELClassDefinition* unknown = GlobalDefinitions->FindInterface(IID_IUnknown);
    // An ancestor that is already set is kept, and IUnknown is kept from becoming its own
    // ancestor. If IUnknown is not registered yet, no link is made, so RegisterStdInterfaces has
    // to run first.
    if (!c->Ancestor && unknown && unknown != c) c->Ancestor = unknown;
  }
  return index;
}

// The interface must already be registered. Methods have to be registered in the order of their
// slots, since each one's slot is the count at that moment.
TZELMethodDefinition* RegisterInterfaceMethod(PTypeInfo IntfType, const String& Header,
                                              std::shared_ptr<TZELInvoker> Entry, Integer UserData) {
  const TGUID guid = IntfType ? GetTypeData(IntfType)->Guid : TGUID{};
  TZELClassDefinition* intf = GlobalDefinitions->FindInterface(guid);
  if (!intf) RaiseScriptFailure(errInterfaceNotImported, {GuidText(guid)});
  // Parsed once to check before anything joins the list.
  TPascalParser parser;
  // The probe is thrown away: a header that does not parse, has too many parameters or does not
  // fit the invoker raises while the shared list is still unchanged.
  auto probe = std::make_unique<TZELMethodDefinition>();
  probe->Header = Header;
  parser.Definition = probe.get();
  parser.ParseHeader();
  if (probe->ParamCount > MaxNativeParams) RaiseScriptFailure(errTooManyParameters);
  if (Entry) CheckInvokerFits(*Entry, *probe);
  TZELMethodDefinition* d = GlobalDefinitions->AddMethodFromHeader(Header, Entry.get(), false, intf);
  // Moved only now, because the call above still needs the pointer; Entry is nil from here on.
  d->Invoker = std::move(Entry);
  d->UserData = UserData;
  d->IsInterfaceMethod = true;
  d->InterfaceGuid = guid;
  // Counted after the interface flag and GUID are set, as CountInterfaceSlot selects by both and
  // has to include this method.
  d->InterfaceSlot = CountInterfaceSlot(*GlobalDefinitions, intf);
  return d;
}

// Sets up IUnknown as the common ancestor, so it has to run before other interfaces are
// registered.
void RegisterStdInterfaces() {
  TZELClassDefinition* unknown = GlobalDefinitions->AddClassDef(u"IUnknown", nullptr, nullptr);
  unknown->ClassKind = 4;
  unknown->Guid = IID_IUnknown;
  // The three methods are the engine's own (InvokeInterfaceMethod): their
  // definitions carry the parameter counts and the var flag of QueryInterface.
  struct {
    const Char* Name;
    Integer Params;
  } methods[] = {{u"QueryInterface", 2}, {u"_AddRef", 0}, {u"_Release", 0}};
  for (const auto& m : methods) {
    TZELMethodDefinition* d = GlobalDefinitions->AddInterfaceMethod(m.Name, unknown, IID_IUnknown, -1);
    d->ParamCount = m.Params;
    // One entry per parameter plus the result, which is then changed to an Integer. A method
    // without parameters therefore has a single entry.
    d->ParamTypes.assign(size_t(m.Params) + 1, typeVARIANT);
    d->ParamTypes.back() = typeINTEGER;
    d->ParamByRef.assign(size_t(m.Params) + 1, false);
    // The second parameter of QueryInterface receives the interface that was asked for, so it must
    // be written back.
    if (m.Params == 2) d->ParamByRef[1] = true;
    d->TypeName = u"Integer";
  }
  RegisterRoutine(u"function IntfRefCount(const I: IUnknown): Integer;", HostRoutine(&IntfRefCountRoutine), -1);
}
