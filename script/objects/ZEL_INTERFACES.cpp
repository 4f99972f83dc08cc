/*
 * Carries host interfaces in script objects and answers which interfaces a host object supports.
 * WrapInterface puts an interface into a script object, and InterfaceOfValue gets it back out.
 * CopyInterfaceValue and ReleaseOverwrittenInterface handle assignment, using IntfHeld to mark an
 * object that a variable already owns. The support tests sit in one process-wide list guarded by a
 * lock.
 */
#include "script/objects/ZEL_INTERFACES.h"

#include <mutex>
#include <vector>

#include "script/scripter/ZEL_SCRIPTER.h"

const TGUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct TTestEntry {
  TGUID Guid;
  TZELInterfaceTest Test;
};

std::mutex GTestsLock;
// The function-local static is built on first use, so registration also works during static
// initialization.
std::vector<TTestEntry>& Tests() {
  static std::vector<TTestEntry> tests;
  return tests;
}

}  // namespace

void RegisterInterfaceTest(const TGUID& Guid, TZELInterfaceTest Test) {
  std::lock_guard<std::mutex> lock(GTestsLock);
  // Registering a GUID again replaces its test, which keeps one entry per GUID.
  for (TTestEntry& e : Tests())
    if (e.Guid == Guid) {
      e.Test = Test;
      return;
    }
  Tests().push_back({Guid, Test});
}

bool InterfaceSupports(IInterface* I, const TGUID& Guid) {
  if (!I) return false;
  if (Guid == IID_IUnknown) return true;
  // The test is copied out under the lock and called after its release, so a test that uses this
  // registry itself cannot deadlock.
  TZELInterfaceTest test = nullptr;
  {
    std::lock_guard<std::mutex> lock(GTestsLock);
    for (const TTestEntry& e : Tests())
      if (e.Guid == Guid) test = e.Test;
  }
  return test && test(I);
}

bool IsInterfaceObject(const TZELScriptObject* O) { return O && O->ClassRec && O->ClassRec->Kind == 4; }

Variant WrapInterface(TZelScripter& S, IInterface* I, const String& TypeName) {
  if (!I) return Variant();
  TZELClassRec* rec = TypeName.empty() ? nullptr : S.FindClassByName(TypeName);
  // An unknown name, or one that is not an interface class, falls back to IUnknown; the failure is
  // raised only when that is not registered either.
  if (!rec || rec->Kind != 4) rec = S.FindClassByName(u"IUnknown");
  if (!rec) RaiseScriptFailure(errClassNotImported, {TypeName.empty() ? String(u"IUnknown") : TypeName});
  TZELScriptObject* o = S.ScriptObjects().NewObject(rec, 1);
  o->SetIntf(I);
  return o->ToValue();
}

IInterface* InterfaceOfValue(TZelScripter& S, const Variant& V) {
  const Variant& v = *Dereference(&V);
  if (IsUndefined(v)) return nullptr;
  if (v.VType == varUnknown || v.VType == varDispatch) return v.VUnknown;
  TZELScriptObject* o = ValueToObject(v);
  if (!o) RaiseScriptFailure(errIncompatibleTypes);
  if (!S.ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  if (o->Intf()) return o->Intf();
  if (IsInterfaceObject(o)) return nullptr;  // an interface variable holding nil
  if (auto* i = dynamic_cast<IInterface*>(o->Instance)) return i;
  RaiseScriptFailure(errIncompatibleTypes);
}

// Returning false means V is not a live interface object and the caller must copy it another way.
bool CopyInterfaceValue(TZelScripter& S, const Variant& V, Variant& Result) {
  TZELScriptObject* o = ValueToObject(V);
  if (!IsInterfaceObject(o) || !S.ScriptObjects().IsAlive(o) || o->IsClassObject) return false;
  if (!o->IntfHeld) {
    // A call's result: the first variable takes it over with its reference.
    o->IntfHeld = true;
    Result = o->ToValue();
    return true;
  }
  // The source already belongs to a variable, so the copy gets its own object, and releasing one
  // leaves the other's object intact.
  TZELScriptObject* c = S.ScriptObjects().NewObject(o->ClassRec, 1);
  c->SetIntf(o->Intf());
  c->IntfHeld = true;
  Result = c->ToValue();
  return true;
}

void ReleaseOverwrittenInterface(TZelScripter& S, Variant& Slot, const Variant& New) {
  if (Slot.VType != varScriptObject) return;
  TZELScriptObject* o = ValueToObject(Slot);
  if (!IsInterfaceObject(o) || !o->IntfHeld || !S.ScriptObjects().IsAlive(o)) return;
  // Assigning a variable to itself must not free the object about to be stored.
  if (ValueToObject(New) == o) return;
  o->SetIntf(nullptr);
  // The slot is emptied before the object is freed, so it never holds a freed object.
  Slot.Clear();
  S.ScriptObjects().FreeObject(o);
}
