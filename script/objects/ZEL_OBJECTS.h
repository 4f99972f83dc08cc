// Script objects and the object heap of one scripter.
//
// A script object is what a Variant of the engine's object tag (14) points at: an
// instance of a script class (its fields are its properties), a class object
// standing for a class itself, a wrapper around a host object (Instance), or the
// scripter's error record. Every script object belongs to exactly one heap; the
// heap owns it and is the only place that frees it. A value that names a freed
// object is never followed: the heap answers IsAlive from its own records, never
// from the object's memory.
//
// Serials. Each object gets a serial from one process-wide counter, so a serial
// never repeats within the process even though objects bound to the host survive
// a ClearScript while run-time objects are collected.
#pragma once

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/classes/Persistent.h"
#include "script/core/BASE_SYS.h"

class TZELClassRec;
struct TZELMemberRec;
class TZELScriptObject;
class TZELScriptObjectList;
class TZELBaseScripter;

// One member value of one script object: a field of its class or a property
// added to the object by a script. Bound to the member record that declares it
// (nullptr for a property without one). The value is its own (OwnValue);
// ValuePtr points at it. UpperNameId is the name id of the upper-cased name, by
// which a lookup that misses the exact name finds the property regardless of
// case.
class TZELProperty {
 public:
  TZELScriptObject* Owner = nullptr;
  Integer NameId = 0;
  Integer UpperNameId = 0;
  TZELMemberRec* Member = nullptr;
  Variant OwnValue;
  Variant* ValuePtr = &OwnValue;
  TZELProperty(TZELScriptObject* AOwner, Integer ANameId, Integer AUpperNameId, TZELMemberRec* AMember,
               const Variant& V)
      : Owner(AOwner), NameId(ANameId), UpperNameId(AUpperNameId), Member(AMember), OwnValue(V) {}
  TZELProperty(const TZELProperty&) = delete;
  TZELProperty& operator=(const TZELProperty&) = delete;
  // The value with references followed.
  Variant& Value() { return *Dereference(ValuePtr); }
};

// The next serial (from 1), shared by all scripters of the process.
Int64 NextObjectSerial();

class TZELScriptObject : public TObject {
  ZEL_DECLARE_CLASS(TZELScriptObject, TObject)
  TZELScriptObject(TZELScriptObjectList* AHeap, TZELClassRec* AClassRec);
  ~TZELScriptObject() override;

  TZELScriptObjectList* Heap() const { return FHeap; }
  TZELClassRec* ClassRec = nullptr;
  // The host object a wrapper stands for (not owned unless OwnsInstance).
  TObject* Instance = nullptr;
  bool OwnsInstance = false;
  // 1: freed by the run-time collection (made while code runs); 0: lives as long
  // as the scripter (bound to the host, class objects, the error record).
  Integer Collectable = 0;
  bool IsClassObject = false;
  // Thread that created the object while the host called into the script; its
  // objects are collected when that call returns (0: not such an object).
  TZELPointerInt ThreadId = 0;
  Int64 Serial() const { return FSerial; }

  // Native data: the bytes of a host record (or a host dynamic array) the
  // object stands for. DataSize tells who owns them: above 0, the object owns a
  // block of that many bytes at Data; below 0, it owns a block that starts
  // -DataSize bytes before Data; 0, Data is not the object's. ExternalData: the
  // bytes belong to the host and are never freed here.
  void* Data = nullptr;
  Integer DataSize = 0;
  bool ExternalData = false;
  // A record field of record type is a view: its Data lies inside the bytes of
  // the record object DataOwner (of that serial), which must still be alive for
  // them to be read; the collection keeps the owner while the view is held.
  TZELScriptObject* DataOwner = nullptr;
  Int64 DataOwnerSerial = 0;
  // A new zero-filled block of Size bytes that the object owns (what it held
  // before is released first).
  void AllocateData(Integer Size);
  // Releases Data as DataSize says (nothing for external data) and forgets it.
  void FreeData();

  // An interface the object holds: one counted reference for as long as it holds
  // it (assigning another or nil releases the old one).
  IInterface* Intf() const { return FIntf; }
  void SetIntf(IInterface* I);
  // An interface object that a script variable holds (ZEL_INTERFACES.h); one a
  // call returned is not held until it is first assigned.
  bool IntfHeld = false;

  // Properties: script fields and ad hoc properties, by name id, in the order
  // they were added (a record copy keeps that order). A lookup tries the exact
  // name id first, then the same name in any case.
  Integer PropertyCount() const { return Integer(FProps.size()); }
  TZELProperty& Property(Integer I) { return FProps[size_t(I)]; }
  Integer PropertyNameId(Integer I) const { return FProps[size_t(I)].NameId; }
  Variant& PropertyValue(Integer I) { return *FProps[size_t(I)].ValuePtr; }
  TZELProperty* Find(Integer NameId);
  Variant* FindProperty(Integer NameId) {
    TZELProperty* p = Find(NameId);
    return p ? p->ValuePtr : nullptr;
  }
  // The property (added, empty, bound to Member, when new).
  TZELProperty& AddProperty(Integer NameId, TZELMemberRec* Member = nullptr);
  // The slot of the property (added, empty, when new).
  Variant* PropertySlot(Integer NameId) { return AddProperty(NameId).ValuePtr; }
  // Adds the property when new and stores V in it.
  void PutProperty(Integer NameId, const Variant& V);
  bool HasProperty(Integer NameId) { return FindProperty(NameId) != nullptr; }

  Variant ToValue() const;

 private:
  TZELScriptObjectList* FHeap;
  Int64 FSerial;
  IInterface* FIntf = nullptr;
  // Addresses are handed out: never erase from it. Objects have few
  // properties, so they are searched in place; a map joins past IndexFrom.
  std::deque<TZELProperty> FProps;
  static constexpr size_t IndexFrom = 16;
  std::unordered_map<Integer, size_t> FIndex;
};

// The object behind an object value (tag 14), nullptr for anything else.
TZELScriptObject* ValueToObject(const Variant& V);

// The heap: owns every script object of its scripter.
class TZELScriptObjectList : public TObject {
  ZEL_DECLARE_CLASS(TZELScriptObjectList, TObject)
  ~TZELScriptObjectList() override;

  TZELScriptObject* NewObject(TZELClassRec* ClassRec, Integer Collectable);
  // The scripter whose name list gives the upper-cased name ids (without one,
  // names match exactly only).
  TZELBaseScripter* Scripter = nullptr;
  // The name id of NameId's text upper-cased (added to the name list when new).
  Integer UpperNameIdOf(Integer NameId);
  bool IsAlive(const TZELScriptObject* O) const {
    if (!O) return false;
    if (O == FLastAlive) return true;
    return IsAliveLookup(O);
  }
  // IsAlive past the last object it answered for.
  [[gnu::noinline]] bool IsAliveLookup(const TZELScriptObject* O) const {
    if (FLive.count(O) == 0) return false;
    FLastAlive = O;
    return true;
  }
  bool IsAliveValue(const Variant& V) const;
  // Frees the object when it is one of this heap's live objects; anything else
  // (already freed, another heap's, nil) is ignored.
  void FreeObject(TZELScriptObject* O);
  // Frees every collectable object that nothing outside the heap still refers to;
  // Referenced answers whether a value in the scripter's own storage holds it.
  // The objects kept are those reachable from the roots through fields.
  void Collect(const std::vector<const Variant*>& Roots);
  // Frees every collectable object.
  void CollectAll();
  // Frees the objects a host call on thread T left behind.
  void CollectThreadObjects(TZELPointerInt T, const std::vector<const Variant*>& Roots);
  // Frees everything.
  void Clear();
  // Frees everything but Keep (the class records the others point at go away).
  void ClearExcept(const TZELScriptObject* Keep);
  Integer Count() const { return Integer(FLive.size()); }
  // Whether V (or any object reachable from it through properties) is O.
  bool Reaches(const Variant& V, const TZELScriptObject* O) const;

 private:
  void Mark(const Variant& V, std::unordered_set<const TZELScriptObject*>& Seen) const;
  void FreeWhere(const std::function<bool(TZELScriptObject*)>& Pred);
  void Compact();
  // Creation order; a freed object leaves nullptr until the next compaction.
  std::vector<TZELScriptObject*> FOrder;
  // Live objects and their place in FOrder.
  std::unordered_map<const TZELScriptObject*, size_t> FLive;
  // The object last found alive (a loop asks about the same one again and
  // again); forgotten whenever an object leaves the list.
  mutable const TZELScriptObject* FLastAlive = nullptr;
  size_t FHoles = 0;
  std::unordered_map<Integer, Integer> FUpperIds;
  Integer FUpperIdsNamesCount = 0;
};

// A host instance that holds values of its own (the engine's arrays): the
// collection follows them as it follows an object's properties.
class TZELValueContainer : public TPersistent {
  ZEL_DECLARE_CLASS(TZELValueContainer, TPersistent)
  virtual void CollectValues(std::vector<const Variant*>& Into) const;
};

// A method value: the routine a procedural variable holds (SubId, the routine's
// symbol; CodeEntry, its entry in the code) and the object it was taken from.
class TZELDelegate : public TObject {
  ZEL_DECLARE_CLASS(TZELDelegate, TObject)
  Integer SubId = 0;
  Integer CodeEntry = 0;
  Variant Self;
};
// The delegate behind a method value, nullptr for any other value.
TZELDelegate* ValueToDelegate(const Variant& V);

// The scripter's one error record. Its script object is the value the CATCH of a
// try-except binds, with Message (and Description) and the location fields as
// properties.
class TZELError : public TObject {
  ZEL_DECLARE_CLASS(TZELError, TObject)
  String ScriptTime;  // "Compile-time" / "Run-time"
  String Description;
  String ModuleName;
  String FileName;
  String Line;
  Integer LineNumber = 0;
  Integer Position = 0;
  Integer TextPosition = 0;
  Integer MethodId = 0;
  // The value of a published property by name (without case); false for none.
  bool GetField(const String& Name, Variant& V) const;
};
