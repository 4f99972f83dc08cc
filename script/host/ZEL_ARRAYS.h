// The engine's own array: the host instance behind every script array value
// (arrays declared in scripts, arrays made from host sets, set results), and the
// set functions the operators and the host bridge use on them.
//
// Elements are laid out with the first index varying fastest; each is held as a
// Variant. A typed array (ElemTypeId other than VARIANT) converts every value
// stored to its element type and hands out copies, so it behaves as an array of
// native values of that type; ElemSize keeps the element's engine size for the
// native conversions.
//
// Ranges: every non-growing access checks each index against its dimension and
// raises "Range check error" (an error the script's try statements catch); the
// growing forms enlarge the array instead.
// Resizing keeps each element at its indexes, and elements dropped by a shrink
// are released at once.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/TypInfo.h"
#include "script/core/BASE_SCRIPTER.h"
#include "script/objects/ZEL_OBJECTS.h"

class TZelScripter;

class TZELArray : public TZELValueContainer {
  ZEL_DECLARE_CLASS(TZELArray, TZELValueContainer)
  // Bounds are the upper bounds of the dimensions (each dimension runs from 0).
  TZELArray(const std::vector<Integer>& Bounds, Integer AElemTypeId);
  ~TZELArray() override;
  // Owner, DimCount and Length are published: scripts read them, a write of
  // Length resizes, a write of DimCount other than the present number is refused.
  static void RegisterMembers();

  Integer Count = 1;
  Integer DimCount = 0;
  std::vector<Integer> Lengths;
  std::vector<Integer> Indexes;  // the current index list
  Variant Owner;
  TZelScripter* Scripter = nullptr;
  Integer ElemTypeId = 1;
  Integer ElemSize = 16;

  bool IsTyped() const { return ElemTypeId != 1; }
  // A copy with the same lengths, element type and scripter; nested array
  // values are cloned in turn.
  TZELArray* Clone() const;
  void Redim(const std::vector<Integer>& Bounds);
  Integer GetLength() const { return DimCount > 0 ? Lengths[0] : 0; }
  void SetLength(Integer N);
  void RedimToIndexes();
  Integer LengthOf(Integer D) const;
  // A script write of the published DimCount: only the present number passes.
  void SetDimCount(Integer N);

  Variant GetOwnerValue() const { return Owner; }
  void SetOwnerValue(Variant V) { Owner = V; }
  Integer GetDimCount() const { return DimCount; }

  void ClearIndexes() { Indexes.clear(); }
  Integer AddIndex(Integer I) {
    Indexes.push_back(I);
    return Integer(Indexes.size()) - 1;
  }
  void InsertIndex(Integer I) { Indexes.insert(Indexes.begin(), I); }
  bool IndexesInRange() const;
  Variant* ElementPtr();
  void GetCurrent(Variant& V);
  void PutCurrent(const Variant& V);
  void GetCurrentGrow(Variant& V);
  Variant* CurrentPtrGrow();
  void PutCurrentGrow(const Variant& V);
  void Get(const std::vector<Integer>& I, Variant& V);
  Variant* ElementPtrOf(const std::vector<Integer>& I);
  void Put(const std::vector<Integer>& I, const Variant& V);
  // The element at a linear position (0 .. Count-1), no checks beyond the range.
  Variant& At(Integer Linear);
  String ToText();

  void CollectValues(std::vector<const Variant*>& Into) const override;

 private:
  Integer LinearIndex(bool Check) const;
  // More indexes than dimensions on an array of arrays: the element the first
  // DimCount indexes name is an array, which the others index (a[i, j] is
  // a[i][j]); nullptr when the current indexes are no more than DimCount.
  TZELArray* NestedTarget();
  void ConvertInto(const Variant& Src, Variant& Dst) const;
  void Release(Variant& V);
  void ResizeTo(const std::vector<Integer>& NewLengths);
  void RenderBlock(Integer Level, Integer Start, const std::vector<Integer>& Rev, String& Out);
  std::vector<Variant> FData;
};

// An array value: a new collectable script object of S's heap owning A.
Variant NewArrayValue(TZelScripter& S, TZELArray* A);
// The array behind an array value, nullptr for any other value.
TZELArray* ValueToArray(const Variant& V);
bool IsScriptArrayValue(const Variant& V);

// Host sets (32-bit sets) and script arrays.
Integer SetFromNames(PTypeInfo SetTypeInfo, const String& Text);
void SetToArray(Integer SetValue, TZelScripter& S, Variant& V);
Integer ArrayToSet(const Variant& V);

void SetUnion(const Variant& A, const Variant& B, Variant& V);
void SetDifference(const Variant& A, const Variant& B, Variant& V);
void SetIntersection(const Variant& A, const Variant& B, Variant& V);
bool SetSubset(const Variant& A, const Variant& B);
bool SetStrictSubset(const Variant& A, const Variant& B);
bool SetEqual(const Variant& A, const Variant& B);
bool SetContains(const Variant& X, const Variant& A);
// Type1 and Type2 are engine type ids of the operands, -1 when unknown.
bool ValuesEqual(TZelScripter* S, const Variant& V1, const Variant& V2, Integer Type1, Integer Type2);
bool ArraysEqual(const Variant& A1, const Variant& A2);
void CopyArrayValue(const Variant& Source, Variant& Dest);

// Raises the range error of an index outside its string or array.
[[noreturn]] void RaiseRangeError();

// Routines of dynamic arrays, registered in the global namespace: SetLength
// (one length per dimension; a string is cut or padded with spaces), Length,
// High and Low. A variable that holds no array yet is given a new one.
void RegisterArrayRoutines();
// One of them by name, where a registration order places it.
void RegisterArrayRoutine(const String& Name);
