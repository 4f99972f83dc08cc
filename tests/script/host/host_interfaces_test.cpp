// Host interfaces and virtual objects driven by scripts: interface methods,
// the three methods of IUnknown, reference counts as the host sees them, and
// names whose members the host answers for at run time.
#include <gtest/gtest.h>

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/runtime/CODE_HOST.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// The base is virtual so that a class implementing several of these interfaces holds one
// IInterface, with a single pair of _AddRef and _Release.
class ICounter : public virtual IInterface {
 public:
  virtual Integer Next() = 0;
  virtual String Caption() = 0;
  virtual void AddTo(Integer& Total) = 0;
};

class IResettable : public virtual IInterface {
 public:
  virtual void Reset() = 0;
};

// TCounter does not derive from this interface, so a query for it on the counter must answer
// E_NOINTERFACE.
class INotImplemented : public virtual IInterface {
 public:
  virtual void Nothing() = 0;
};

// Counts its references; the host itself holds one for the whole test.
class TCounter : public ICounter, public IResettable {
 public:
  Integer Refs = 0;
  Integer N = 0;
  Integer _AddRef() override { return ++Refs; }
  // Reaching zero deletes nothing: the counter is a member of the fixture, which owns it, and the
  // count is there only to be checked.
  Integer _Release() override { return --Refs; }
  Integer Next() override { return ++N; }
  String Caption() override { return u"counter " + IntToStr(N); }
  void AddTo(Integer& Total) override { Total += N; }
  void Reset() override { N = 0; }
};

// The registered routines are plain functions with no object to work on, so they reach the counter
// through this pointer. The fixture sets it and clears it again.
TCounter* GCounter = nullptr;
// No reference is added here. The script takes its own on assignment, so the count is 2 after c :=
// GetCounter(): the host's and that of c.
ICounter* GetCounter() { return GCounter; }
// Reading the value also advances the counter. After one c.Next in a script N is 1, so this call
// makes it 2 and returns 200; nil gives -1.
Integer CounterValue(ICounter* C) { return C ? C->Next() * 100 : -1; }

// The scripts query by the text of these ids, so a change here must be repeated in their string
// literals and in the expected messages.
constexpr TGUID IID_ICounter = {0x6A1B0C01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr TGUID IID_IResettable = {0x6A1B0C02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr TGUID IID_INotImplemented = {0x6A1B0C03, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};

// The definitions list is shared by the whole process, so the flag keeps each test from
// registering again. An interface type must be registered before its methods, since a method of an
// unregistered type is refused.
void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  PTypeInfo counter = DeclareInterfaceType<ICounter>(u"ICounter", IID_ICounter);
  RegisterInterfaceType<ICounter>(counter);
  // Slots follow the order of these calls after the three of IUnknown: Next 4, Caption 5, AddTo 6.
  // The order matches the declarations in ICounter.
  RegisterInterfaceMethod(counter, u"function Next: Integer;", HostMethod(&ICounter::Next));
  RegisterInterfaceMethod(counter, u"function Caption: string;", HostMethod(&ICounter::Caption));
  RegisterInterfaceMethod(counter, u"procedure AddTo(var Total: Integer);", HostMethod(&ICounter::AddTo));
  PTypeInfo resettable = DeclareInterfaceType<IResettable>(u"IResettable", IID_IResettable);
  RegisterInterfaceType<IResettable>(resettable);
  RegisterInterfaceMethod(resettable, u"procedure Reset;", HostMethod(&IResettable::Reset));
  // No methods are registered for this type; scripts only declare a variable of it and query for
  // its id.
  RegisterInterfaceType<INotImplemented>(
      DeclareInterfaceType<INotImplemented>(u"INotImplemented", IID_INotImplemented));
  RegisterRoutine(u"function GetCounter: ICounter;", HostRoutine(&GetCounter), -1);
  RegisterRoutine(u"function CounterValue(const C: ICounter): Integer;", HostRoutine(&CounterValue), -1);
}

struct TInterfaceFixture : TScripterFixture {
  TCounter Counter;
  TInterfaceFixture() {
    RegisterOnce();
    GCounter = &Counter;
    // Every count the scripts print includes this one.
    Counter._AddRef();  // the host's own reference
  }
  ~TInterfaceFixture() { GCounter = nullptr; }
};

TEST(HostInterfaces, MethodSlotsCountFromIUnknown) {
  RegisterOnce();
  // A missing method and one that is not an interface method both give -1, so neither can pass for
  // a valid slot.
  auto slot = [](const Char* Owner, const Char* Name) {
    TZELMethodDefinition* m = GlobalDefinitions->FindMethod(Owner, Name);
    return m && m->IsInterfaceMethod ? m->InterfaceSlot : -1;
  };
  EXPECT_EQ(slot(u"IUnknown", u"QueryInterface"), 1);
  EXPECT_EQ(slot(u"IUnknown", u"_AddRef"), 2);
  EXPECT_EQ(slot(u"IUnknown", u"_Release"), 3);
  EXPECT_EQ(slot(u"ICounter", u"Next"), 4);
  EXPECT_EQ(slot(u"ICounter", u"AddTo"), 6);
  // Slots are counted for each interface along its own ancestors, so Reset starts at 4 just as
  // Next does.
  EXPECT_EQ(slot(u"IResettable", u"Reset"), 4);
  // A method of a type nobody registered is refused, and nothing is added.
  const Integer before = GlobalDefinitions->Count();
  // Declaring only makes the type information; without RegisterInterfaceType the id stays unknown
  // to the list. Both ways in are tried, by type information and by id.
  PTypeInfo stray = DeclareInterfaceType(u"IStray", TGUID{0x7, 0, 0, {}});
  EXPECT_THROW(RegisterInterfaceMethod(stray, u"procedure X;", nullptr), TZELScriptFailure);
  EXPECT_THROW(GlobalDefinitions->AddInterfaceMethod(u"X", nullptr, TGUID{0x7, 0, 0, {}}, -1), TZELScriptFailure);
  EXPECT_EQ(GlobalDefinitions->Count(), before);
}

// Each script: its output, and the count the host sees after the run (its own
// reference only: every script reference was let go).
TEST(HostInterfaces, ScriptsCallInterfacesAndCountReferences) {
  // In the second script the count goes 2 with c, 3 with d, 2 once d is nil, and stays 2 after c
  // := c. In the last one, Reset takes N from 2 to 0, so Next prints 1. The count of 4 is the
  // host, c, r and u; n holds nothing because its query failed. Then _AddRef returns 5 and
  // _Release 4, so the comparison holds.
  const struct {
    const char* Script;
    const char* Output;
  } cases[] = {
      // Methods, a var parameter, the interface handed back to the host.
      {"var c: ICounter; t: Integer;\n"
       "begin c := GetCounter(); print(c.Next); print(c.Caption); t := 10; c.AddTo(t); print(t);\n"
       "print(CounterValue(c)); end.",
       "1\ncounter 1\n11\n200\n"},
      // One reference per variable that holds the interface, as in Pascal.
      {"var c, d: ICounter;\n"
       "begin c := GetCounter(); print(IntfRefCount(c)); d := c; print(IntfRefCount(c));\n"
       "d := nil; print(IntfRefCount(c)); c := c; print(IntfRefCount(c)); end.",
       "2\n3\n2\n2\n"},
      // A local variable lets its reference go when the routine returns.
      {"procedure P; var l: ICounter; begin l := GetCounter(); print(IntfRefCount(l)); end;\n"
       "var c: ICounter; begin c := GetCounter(); P; print(IntfRefCount(c)); end.",
       "3\n2\n"},
      // QueryInterface by the type or by the id's text; _AddRef and _Release.
      {"var c: ICounter; r: IResettable; n: INotImplemented; u: IUnknown;\n"
       "begin c := GetCounter(); c.Next; c.Next;\n"
       "print(c.QueryInterface('{6A1B0C02-1111-4222-8333-444455556602}', r) = S_OK); r.Reset; print(c.Next);\n"
       "print(c.QueryInterface('{6A1B0C03-1111-4222-8333-444455556603}', n) = E_NOINTERFACE);\n"
       "print(r.QueryInterface('{00000000-0000-0000-C000-000000000046}', u)); print(IntfRefCount(c));\n"
       "print(c._AddRef - 1 = c._Release); end.",
       "True\n1\nTrue\n0\n4\nTrue\n"},
  };
  for (const auto& c : cases) {
    TInterfaceFixture F;
    EXPECT_EQ(StringToUtf8(F.Run(Utf8ToString(c.Script))), c.Output) << c.Script;
    // Clearing the script releases what its global variables hold. It must happen here, while the
    // counter exists: Counter belongs to the derived fixture and is destroyed before the scripter
    // in the base.
    F.S.ClearScript();
    EXPECT_EQ(F.Counter.Refs, 1) << c.Script;
  }
}

TEST(HostInterfaces, BadUseIsAScriptError) {
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"var c: ICounter; begin print(c.Next); end.", "Interface method Next called on nil"},
      {"var c: ICounter; r: IResettable; begin c := GetCounter(); c.QueryInterface('{1}', r); end.",
       "Invalid GUID \"{1}\""},
      {"var c: ICounter; r: IResettable;\n"
       "begin c := GetCounter(); c.QueryInterface('{00000000-0000-0000-0000-0000000000AA}', r); end.",
       "Interface \"{00000000-0000-0000-0000-0000000000aa}\" not imported"},
      {"var c: ICounter; begin c := GetCounter(); c._AddRef(1); end.", "Too many parameters"},
  };
  // The text {1} fails as a malformed id, while the id ending in AA is well formed but matches no
  // registered interface. That message prints the id in lower case, whatever the script wrote.
  for (const auto& c : cases) {
    TInterfaceFixture F;
    const String out = F.Run(Utf8ToString(c.Script));
    // The message is searched for, not compared whole, because the output goes on after it with
    // the position.
    EXPECT_NE(out.find(u"error: " + Utf8ToString(c.Error)), String::npos) << c.Script << "\n" << StringToUtf8(out);
    F.S.ClearScript();
    // A run that stops on an error must give back its references too, including the one c took
    // before the failure.
    EXPECT_EQ(F.Counter.Refs, 1) << c.Script;
  }
}

// The name Env is made known to the scripter with no members declared. With Handlers false the two
// callbacks stay unset, so that the failure without them can be tested.
struct TVirtualFixture : TScripterFixture {
  String Log;
  TVirtualFixture(bool Handlers = true) {
    AddVirtualObject(S, u"Env");
    if (!Handlers) return;
    // Reading Env.Answer and calling Env.Sum(1, 2, 3) both arrive here; a plain read just has an
    // empty parameter list.
    S.OnVirtualObjectMethodCall = [this](TZelScripter&, const String& Obj, const String& Prop,
                                         const std::vector<Variant>& Params) -> Variant {
      Log += Obj + u"." + Prop + u"(";
      Integer sum = 0;
      for (size_t i = 0; i < Params.size(); ++i) {
        Log += (i ? u"," : u"") + VarToStr(Params[i]);
        sum += VarToInt(Params[i]);
      }
      Log += u") ";
      if (SameText(Prop, u"Answer")) return Variant(42);
      // Names other than Answer return the sum of their arguments, so Env.Sum(1, 2, 3) * 2 prints
      // 12 and shows that the result takes part in the expression.
      return Variant(sum);
    };
    // The indexes come in Params and the assigned value separately. With i = 2, Env.Cells[i, i +
    // 1] := i * 10 is logged as Env.Cells[2,3]:=20, and a property without indexes leaves the
    // brackets empty.
    S.OnVirtualObjectPutProperty = [this](TZelScripter&, const String& Obj, const String& Prop,
                                          const std::vector<Variant>& Params, const Variant& Value) {
      Log += Obj + u"." + Prop + u"[";
      for (size_t i = 0; i < Params.size(); ++i) Log += (i ? u"," : u"") + VarToStr(Params[i]);
      Log += u"]:=" + VarToStr(Value) + u" ";
    };
  }
};

TEST(VirtualObjects, ReadsCallsAndWritesReachTheHost) {
  const struct {
    const char* Script;
    const char* Output;
    const char* Log;
  } cases[] = {
      {"begin print(Env.Answer); end.", "42\n", "Env.Answer() "},
      {"var x: Integer; begin x := Env.Sum(1, 2, 3) * 2; print(x); end.", "12\n", "Env.Sum(1,2,3) "},
      {"begin Env.Title := 'abc'; end.", "", "Env.Title[]:=abc "},
      {"var i: Integer; begin i := 2; Env.Cells[i, i + 1] := i * 10; end.", "", "Env.Cells[2,3]:=20 "},
  };
  for (const auto& c : cases) {
    TVirtualFixture F;
    EXPECT_EQ(StringToUtf8(F.Run(Utf8ToString(c.Script))), c.Output) << c.Script;
    EXPECT_EQ(StringToUtf8(F.Log), c.Log) << c.Script;
  }
}

TEST(VirtualObjects, WithoutHandlersTheScriptFails) {
  for (const char* script : {"begin print(Env.Answer); end.", "begin Env.Title := 1; end."}) {
    TVirtualFixture F(false);
    const String out = F.Run(Utf8ToString(script));
    // The script that contains := is the write and must report the missing property handler; the
    // other is a read and must report the missing method-call handler.
    const String want = std::string(script).find(":=") != std::string::npos ? errNoVirtualObjectPutPropertyHandler
                                                                   : errNoVirtualObjectMethodCallHandler;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that ignores the position after the message.
    EXPECT_EQ(out.rfind(u"error: " + want, 0), 0u) << script << "\n" << StringToUtf8(out);
  }
}

}  // namespace

namespace {

// A host class whose instances scripts make and free.
class TTally : public TObject {
  ZEL_DECLARE_CLASS(TTally, TObject)

 public:
  // Instances of TTallyOwned are counted here as well, since they run this class's constructor and
  // destructor.
  static inline Integer Alive = 0;
  Integer Value = 0;
  TTally() { ++Alive; }
  ~TTally() override { --Alive; }
};
// Adds no state. It differs in what is registered for it: a destructor of its own, where TTally is
// freed through the root's Free.
class TTallyOwned : public TTally {
  ZEL_DECLARE_CLASS(TTallyOwned, TTally)
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TTally, u"host_interfaces_test")
ZEL_IMPLEMENT_CLASS(TTallyOwned, u"host_interfaces_test")

namespace {

// Serves as the script's constructor: a plain function that returns the new object. Start is kept
// in Value, where the destroy event later reads it.
TTally* NewTally(Integer Start) {
  auto* t = new TTally();
  t->Value = Start;
  return t;
}
// The declared result is the base class, but the log prints the name of the actual class,
// TTallyOwned. Value stays 0.
TTally* NewTallyOwned() { return new TTallyOwned(); }

// Records the scripter's instance events.
class TInstanceLog : public TObject {
  ZEL_DECLARE_CLASS(TInstanceLog, TObject)

 public:
  std::vector<String> Lines;
  void Created(TObject*, TObject* Instance) { Lines.push_back(u"create " + Instance->ClassName()); }
  void Destroying(TObject*, TObject* Instance) {
    // The cast holds because the test's script creates only TTally and its descendant. Reading
    // Value needs an intact object, so the event has to come before the instance is deleted.
    Lines.push_back(u"destroy " + Instance->ClassName() + u" " + IntToStr(static_cast<TTally*>(Instance)->Value));
  }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TInstanceLog, u"host_interfaces_test")

namespace {

TEST(HostInstanceEvents, ConstructorsAndDestructorsReportTheirInstances) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterClassType(TTally::StaticClass(), -1);
    RegisterMethod(TTally::StaticClass(), u"constructor Create(Start: Integer);", HostRoutine(&NewTally));
    RegisterClassType(TTallyOwned::StaticClass(), -1);
    RegisterMethod(TTallyOwned::StaticClass(), u"constructor Create;", HostRoutine(&NewTallyOwned));
    // No host function is given for the destructor, yet b.Destroy must still report the instance
    // and delete it, as the log and the Alive count show.
    RegisterMethod(TTallyOwned::StaticClass(), u"destructor Destroy;", nullptr);
  }
  TScripterFixture F;
  TInstanceLog log;
  F.S.FOnDelphiInstanceCreate = Bind(&log, &TInstanceLog::Created);
  F.S.FOnDelphiInstanceDestroy = Bind(&log, &TInstanceLog::Destroying);
  const Integer alive = TTally::Alive;
  // The root destructor (Free) and a registered one both report the instance
  // before it goes.
  EXPECT_EQ(F.Run(u"var a: TTally; b: TTallyOwned;\n"
                  u"begin b := TTallyOwned.Create; b.Destroy;\n"
                  u"a := TTally.Create(7); print(a.ClassName); a.Free; end."),
            u"TTally\n");
  // b is made and destroyed before a exists, which gives this order. The 0 is the default Value
  // and the 7 comes from TTally.Create(7).
  EXPECT_EQ(log.Lines, (std::vector<String>{u"create TTallyOwned", u"destroy TTallyOwned 0", u"create TTally",
                                            u"destroy TTally 7"}));
  // Both instances must really be deleted, not only reported, for the count to return to where it
  // began.
  EXPECT_EQ(TTally::Alive, alive);
}

}  // namespace
