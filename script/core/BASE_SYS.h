// What every part of the script engine stands on: the engine's failure class, the
// small containers, the hashed name list, the records the parser hands the linker,
// readers of the compiled-module stream and the value helpers. Nothing here knows
// about scripts.
//
// Values are the platform's variants. Two tags are the engine's own: 14 (a script
// object: the payload is the object's address) and 21 (a reference: the payload is
// the address of another Variant; references may chain and readers follow them).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/classes/Lists.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variants.h"
#include "script/core/BASE_CONSTS.h"

// The engine's script errors. While code runs a TZELScriptFailure ends the run;
// any other Exception is first offered to the script's own try statements.
class TZELScriptFailure : public Exception {
  ZEL_DECLARE_CLASS(TZELScriptFailure, Exception)
  using Exception::Exception;
};
[[noreturn]] void RaiseScriptFailure(const String& Msg);
// Message formatted with the platform's Format, each argument a string.
[[noreturn]] void RaiseScriptFailure(const String& Fmt, std::initializer_list<String> Args);
String FormatMessage(const String& Fmt, std::initializer_list<String> Args);

// The process-wide empty Variant: the value of symbol 0, of symbols without a slot
// of their own, and of absent named parameters. Nobody writes into it; handlers
// that would are pointed elsewhere by the symbol table.
extern Variant Undefined;

using TZELPointerInt = std::intptr_t;

// ---------------------------------------------------------------------------
// Containers.

// Keys (pointer-sized) with owned objects; searched from the end.
class TZELIndexedList : public TObject {
  ZEL_DECLARE_CLASS(TZELIndexedList, TObject)
  ~TZELIndexedList() override;
  Integer Add(TZELPointerInt Key, TObject* Obj);
  Integer IndexOf(TZELPointerInt Key) const;
  TObject* Find(TZELPointerInt Key) const;
  TZELPointerInt Keys(Integer I) const { return FKeys[size_t(I)]; }
  TObject* Objects(Integer I) const { return FObjects[size_t(I)]; }
  void Delete(Integer I);
  void Clear();
  Integer Count() const { return Integer(FKeys.size()); }

 private:
  std::vector<TZELPointerInt> FKeys;
  std::vector<TObject*> FObjects;
};

class TZelObjectList : public TObject {
  ZEL_DECLARE_CLASS(TZelObjectList, TObject)
  ~TZelObjectList() override { Clear(); }
  Integer Add(TObject* Obj);
  void Delete(Integer I);
  void Clear();
  Integer Count() const { return Integer(FItems.size()); }
  TObject* Items(Integer I) const { return FItems[size_t(I)]; }

 private:
  std::vector<TObject*> FItems;
};

// 32-bit integers, items 1..Count. Room for 127 at first, 1023 more per growth.
class TZELStack : public TObject {
  ZEL_DECLARE_CLASS(TZELStack, TObject)
  static constexpr Integer InitialCapacity = 127;
  static constexpr Integer GrowBy = 1023;
  TZELStack();
  Integer Push(Integer V) {
    if (FCount >= Capacity()) Grow();
    FItems[size_t(++FCount)] = V;
    return V;
  }
  // Raises an internal script failure when empty.
  Integer Pop() {
    if (FCount <= 0) Underflow();
    return FItems[size_t(FCount--)];
  }
  Integer Top() const { return FCount > 0 ? FItems[size_t(FCount)] : 0; }
  Integer Items(Integer I) const { return FItems[size_t(I)]; }  // 1-based
  void SetItem(Integer I, Integer V) { FItems[size_t(I)] = V; }
  Integer Count() const { return FCount; }
  Integer Capacity() const { return Integer(FItems.size()) - 1; }
  void Clear() { FCount = 0; }
  Integer IndexOf(Integer V) const;  // first from the bottom, 1-based, -1 when absent
  void PushUnique(Integer V);
  void Remove(Integer V);
  void Assign(const TZELStack& Other);
  // K items pushed at once: the address of the first of them, for the caller
  // to fill (bottom to top).
  Integer* PushSlots(Integer K) {
    while (FCount + K > Capacity()) Grow();
    Integer* p = FItems.data() + FCount + 1;
    FCount += K;
    return p;
  }
  // Pops K items, or all there are when fewer.
  void PopUpTo(Integer K) { FCount = K < FCount ? FCount - K : 0; }

 protected:
  std::vector<Integer> FItems;  // cell 0 unused
  Integer FCount = 0;

 private:
  void Grow();
  [[noreturn]] static void Underflow();
};

// Pointer-sized values, items 1..Count. The stack grows as needed up to Limit
// items; pushing beyond the limit raises a script failure (runaway recursion
// ends in a reported error); popping an empty stack raises an internal one.
class TZELFastStack : public TObject {
  ZEL_DECLARE_CLASS(TZELFastStack, TObject)
  static constexpr Integer InitialCapacity = 1024;
  // Enough for the default depth of nested script calls with their arguments.
  static constexpr Integer DefaultLimit = 8 * 1024 * 1024;
  TZELFastStack() : FItems(size_t(InitialCapacity) + 1), FSize(InitialCapacity + 1) {}
  void Push(TZELPointerInt V) {
    if (FCount + 1 >= FSize) Grow(FCount + 1);
    FItems[size_t(++FCount)] = V;
  }
  TZELPointerInt Pop() {
    if (FCount <= 0) Underflow();
    return FItems[size_t(FCount--)];
  }
  TZELPointerInt Top() const { return FCount > 0 ? FItems[size_t(FCount)] : 0; }
  TZELPointerInt Items(Integer I) const { return FItems[size_t(I)]; }  // 1-based
  Integer Count() const { return FCount; }
  // Pops the top K items at once; the first of them (the lowest) and the
  // others after it, valid until the next push.
  const TZELPointerInt* PopGroup(Integer K) {
    if (FCount < K) Underflow();
    FCount -= K;
    return &FItems[size_t(FCount) + 1];
  }
  // Pushes A, B and C (C on top) into room made by Reserve (no check).
  void PushGroupReserved(TZELPointerInt A, TZELPointerInt B, TZELPointerInt C) {
    TZELPointerInt* p = &FItems[size_t(FCount) + 1];
    p[0] = A;
    p[1] = B;
    p[2] = C;
    FCount += 3;
  }
  // Push into room made by Reserve (no check).
  void PushReserved(TZELPointerInt V) { FItems[size_t(++FCount)] = V; }
  // Room for K more items, made before a handler pushes a group at once.
  void Reserve(Integer K) {
    if (FCount + K >= FSize) Grow(FCount + K);
  }
  void Clear() { FCount = 0; }
  // Drops items down to Count (after a failed call, for example).
  void Truncate(Integer NewCount) {
    if (NewCount >= 0 && NewCount < FCount) FCount = NewCount;
  }
  Integer Limit() const { return FLimit; }
  void SetLimit(Integer L) { FLimit = L < 1 ? 1 : L; }

 private:
  void Grow(Integer Need);
  [[noreturn]] static void Overflow();
  [[noreturn]] static void Underflow();
  std::vector<TZELPointerInt> FItems;
  Integer FCount = 0;
  Integer FLimit = DefaultLimit;
  Integer FSize;  // FItems.size(), kept for the checks of Push and Reserve
};

// Variants, items 1..Count; addresses of items stay valid until the stack grows.
class TZELVariantStack : public TObject {
  ZEL_DECLARE_CLASS(TZELVariantStack, TObject)
  TZELVariantStack();
  Variant* Push(const Variant& V);
  void CopyTop(Variant& V) const;
  void Pop();
  void Clear();
  Integer Count() const { return FCount; }

 private:
  std::vector<Variant> FItems;  // cell 0 unused
  Integer FCount = 0;
};

// Heap Variants by 1-based index; addresses stay valid for the list's life.
class TZELVarList : public TObject {
  ZEL_DECLARE_CLASS(TZELVarList, TObject)
  Variant* Item(Integer I);  // appends empty Variants up to I
  Integer Add(const Variant& V);  // 0-based position
  void Get(Integer I, Variant& V) const;
  void Delete(Integer I);
  Integer Count() const { return Integer(FItems.size()); }

 private:
  std::vector<std::unique_ptr<Variant>> FItems;
};

// Named Variants (names compare without regard to case); addresses are stable.
class TZELParamList : public TObject {
  ZEL_DECLARE_CLASS(TZELParamList, TObject)
  Variant* Find(const String& Name) const;
  void Get(const String& Name, Variant& V) const;
  void Put(const String& Name, const Variant& V);
  bool Contains(const Variant* Address) const;
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  struct TEntry {
    String Name;
    std::unique_ptr<Variant> Value;
  };
  std::vector<TEntry> FItems;
};

class TZELIds : public TObject {
  ZEL_DECLARE_CLASS(TZELIds, TObject)
  explicit TZELIds(bool AllowDuplicates = true) : FDuplicates(AllowDuplicates) {}
  Integer Add(Integer V);
  Integer IndexOf(Integer V) const;
  Integer Items(Integer I) const { return FItems[size_t(I)]; }
  void Put(Integer I, Integer V) { FItems[size_t(I)] = V; }
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }
  void LoadFromStream(TStream* S);

 private:
  std::vector<Integer> FItems;
  bool FDuplicates;
};

class TZelAssociativeList : public TObject {
  ZEL_DECLARE_CLASS(TZelAssociativeList, TObject)
  Integer Add(Integer Key, Integer Value);
  Integer Lookup(Integer Key) const;  // value of the last pair with Key, else Key
  void Clear();

 private:
  TZELIds FKeys{true}, FValues{true};
};

class TZelCallRec : public TObject {
  ZEL_DECLARE_CLASS(TZelCallRec, TObject)
  Integer CallPos = 0;
  Integer SourcePos = 0;
  TZELIds ArgPushes{true};
  TZELIds ArgPositions{true};
};

class TZelCallRecList : public TZELIndexedList {
  ZEL_DECLARE_CLASS(TZelCallRecList, TZELIndexedList)
  // Takes Rec; frees it when CallPos is known already.
  void AddUnique(Integer CallPos, TZelCallRec* Rec);
};

class TZelIDRec : public TObject {
  ZEL_DECLARE_CLASS(TZelIDRec, TObject)
  Integer TypeId = 0;
  Integer CodePos = 0;
  Integer SourcePos = 0;
};
class TZelIDRecList : public TZELIndexedList {
  ZEL_DECLARE_CLASS(TZelIDRecList, TZELIndexedList)
};

class TDefaultParameterRec : public TObject {
  ZEL_DECLARE_CLASS(TDefaultParameterRec, TObject)
  Integer SubId = 0;
  Integer ParamId = 0;
  Variant Value;
};

// A routine's records are consecutive (the parser adds them one after another).
class TDefaultParameterList : public TObject {
  ZEL_DECLARE_CLASS(TDefaultParameterList, TObject)
  ~TDefaultParameterList() override { Clear(); }
  Integer Add(Integer SubId, Integer ParamId, const Variant& Value);
  Integer FirstDefault(Integer SubId) const;
  Integer NextDefault(Integer I, Integer SubId) const;
  TDefaultParameterRec* Items(Integer I) const { return FItems[size_t(I)]; }
  Integer Count() const { return Integer(FItems.size()); }
  void Clear();
  void LoadFromStream(TStream* S);

 private:
  std::vector<TDefaultParameterRec*> FItems;
};

// Loop jump targets of the Pascal parser.
class TZELEntryRec : public TObject {
  ZEL_DECLARE_CLASS(TZELEntryRec, TObject)
  Integer Value1 = 0;
  Integer Value2 = 0;
  String Name;
};
class TZELEntryStack : public TObject {
  ZEL_DECLARE_CLASS(TZELEntryStack, TObject)
  ~TZELEntryStack() override;
  void Push(Integer V1, Integer V2, String Name);
  void Pop();
  Integer FindFirst(const String& Name) const;   // "Label not found" when absent
  Integer FindSecond(const String& Name) const;
  Integer Count() const { return Integer(FItems.size()); }

 private:
  const TZELEntryRec& FindEntry(const String& Name) const;
  std::vector<TZELEntryRec*> FItems;
};

// The buckets of the name list.
class TZELHashArray : public TObject {
  ZEL_DECLARE_CLASS(TZELHashArray, TObject)
  static constexpr Integer BucketCount = 97;
  void AddToBucket(Integer Bucket, Integer Index);
  const std::vector<Integer>& Bucket(Integer B) const { return FBuckets[size_t(B)]; }
  void Clear();

 private:
  std::vector<Integer> FBuckets[BucketCount];
};

// -1 for the empty name, else a bucket in 0..96 (see TZELNameList).
Integer NameHash(const String& Name);

// The identifier table: index 0 the empty name, 1 "Create", 2 "New". Add interns a
// name by exact text (names that differ in case get their own ids in the same
// bucket). The list is never sorted: an index is a name id for the table's life.
class TZELNameList : public TStringList {
  ZEL_DECLARE_CLASS(TZELNameList, TStringList)
  TZELNameList();
  Integer Add(const String& S) override;
  // The id of Name when interned, else -1 (no insertion).
  Integer Lookup(const String& Name) const;
  void Clear() override;

 private:
  TZELHashArray FHash;
  // Exact text to id. The list only grows (an id stays valid for the table's
  // life), so the first index a bucket walk would find is the one recorded here;
  // the map answers in constant time where a bucket of 97 grows with the number
  // of temporaries a long module makes.
  std::unordered_map<String, Integer> FIds;
};
inline constexpr Integer CreateNameId = 1;
inline constexpr Integer NewNameId = 2;

class TZELCodeList : public TObject {
  ZEL_DECLARE_CLASS(TZELCodeList, TObject)
  void Add(const String& Language, const String& Text);
  String Concat(const String& Language) const;
  void Clear() { FItems.clear(); }
  Integer Count() const { return Integer(FItems.size()); }

 private:
  struct TEntry {
    String Language, Text;
  };
  std::vector<TEntry> FItems;
};

class TZELAssocList : public TObject {
  ZEL_DECLARE_CLASS(TZELAssocList, TObject)
  ~TZELAssocList() override { Clear(); }
  void Add(Integer Key, TObject* Obj) { FItems.push_back({Key, Obj}); }
  void Clear();
  Integer Count() const { return Integer(FItems.size()); }

 private:
  struct TEntry {
    Integer Key;
    TObject* Obj;
  };
  std::vector<TEntry> FItems;
};

// ---------------------------------------------------------------------------
// Readers of the compiled-module stream (little-endian).
Integer ReadInt32(TStream* S);
void ReadStreamString(TStream* S, String& Result);
// A 32-bit tag; 256 is followed by a stream string, any other by the 16 raw bytes
// of the Variant. Raw records that would own memory (strings, interfaces, arrays)
// are refused with EReadError: a stream cannot carry a live pointer.
void ReadVariantValue(TStream* S, Variant& V);

// ---------------------------------------------------------------------------
// Value helpers.
Integer TypeIdOfValue(const Variant& V);
void MakeReference(Variant* Target, Variant& V);
inline bool IsReference(const Variant& V) { return V.VType == varReference; }
// Follows references to the first non-reference Variant. A chain is at most
// MaxReferenceChain long; a longer one (a cycle) stops there.
inline constexpr Integer MaxReferenceChain = 1024;
// The Variant a chain of references ends at (V itself when it is none).
Variant* DereferenceChain(Variant* V);
inline Variant* Dereference(Variant* V) { return V && V->VType == varReference ? DereferenceChain(V) : V; }
inline const Variant* Dereference(const Variant* V) { return Dereference(const_cast<Variant*>(V)); }
inline bool IsObjectValue(const Variant& V) { return V.VType == varScriptObject; }
// D := S, and D := S with S left empty: values that own nothing (numbers,
// Booleans, empty, object pointers) go as their bytes.
[[gnu::always_inline]] inline void CopyPlainValue(Variant& D, const Variant& S) {
  if (!VarTypeIsManaged(D.VType) && !VarTypeIsManaged(S.VType))
    static_cast<TVarData&>(D) = static_cast<const TVarData&>(S);
  else
    D = S;
}
[[gnu::always_inline]] inline void MovePlainValue(Variant& D, Variant& S) {
  if (!VarTypeIsManaged(D.VType) && !VarTypeIsManaged(S.VType))
    static_cast<TVarData&>(D) = std::exchange(static_cast<TVarData&>(S), TVarData{});
  else
    D = std::move(S);
}
inline bool IsArrayValue(const Variant& V) { return Word(V.VType) > varArray; }
inline bool IsUndefined(const Variant& V) { return V.VType == varEmpty || V.VType == varNull; }
inline bool IsStringValue(const Variant& V) { return V.VType == varString; }
inline bool IsBooleanValue(const Variant& V) { return V.VType == varBoolean; }
inline bool IsNumberValue(const Variant& V) { return V.VType == varInteger || V.VType == varDouble; }
void SetBitOf(Integer& Set, Integer Bit);
bool IsBitSet(Integer Set, Integer Bit);
Integer StringToBinary(const String& S);
void ShiftRightSigned(Integer Value, Integer Count, Variant& V);
bool IsNumericText(const String& S);
Int64 FloorToInt64(Double X);
Int64 DateTimeToMilliseconds(TDateTime D);
// The object behind an interface reference (nullptr for nil or a non-object).
TObject* InterfaceToObject(IInterface* I);
inline bool LooksLikePointer(const void* P) { return reinterpret_cast<std::uintptr_t>(P) >= 65536; }
// Answered by the platform's registries, never by reading memory.
bool IsClassReference(const void* P);
bool IsObjectInstance(const void* P);
void SetToNameArray(Integer SetValue, PTypeInfo SetTypeInfo, Variant& V);
// Indexes count from 0 whatever the low bound, first dimension fastest.
void PutArrayElement(Variant& A, const std::vector<Integer>& Indexes, const Variant& V);
Variant* ArrayElementPointer(Variant& A, const std::vector<Integer>& Indexes);
bool HasPublishedProperty(TObject* Instance, const String& Name);
bool PublishedPropertyClassName(TObject* Instance, const String& Name, String& ClassName);
void ListPublishedProperties(TObject* Instance, TStrings* List);
bool TextEquals(const String& A, const String& B);
String FitRight(const String& S, Integer Width);
String FitLeft(const String& S, Integer Width);
// A message box over the active window, caption "ZELScript", warning icon.
void ShowEngineMessage(const String& Text);
bool SameGuid(const TGUID& A, const TGUID& B);
Integer RefCountOf(IInterface* I);
inline void LowByteOnly(Integer& X) { X &= 0xFF; }
inline void* OffsetAddress(void* P, TZELPointerInt K) { return static_cast<char*>(P) + K; }
