// Host records seen from scripts: TGUID values and their fields, copies, text
// GUIDs, records to and from host routines; GetInterface on host and script
// objects; the record definitions themselves.
#include <gtest/gtest.h>

#include "platform/rtl/Events.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

class IProbe : public virtual IInterface {
 public:
  virtual Integer Answer() = 0;
};
constexpr TGUID IID_IProbe = {0x51A20001, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};
class IOther : public virtual IInterface {
 public:
  virtual void Nothing() = 0;
};
constexpr TGUID IID_IOther = {0x51A20002, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x02}};

// A component that implements IProbe and counts its references.
class TProbe : public TComponent, public IProbe {
  ZEL_DECLARE_CLASS(TProbe, TComponent)
 public:
  using TComponent::TComponent;
  Integer Refs = 0;
  Integer _AddRef() override { return ++Refs; }
  Integer _Release() override { return --Refs; }
  Integer Answer() override { return 42; }
};
ZEL_IMPLEMENT_CLASS(TProbe, u"host_records_test")

// A component whose event hands records to its handler.
ZEL_EVENT_TYPE(TTestGuidEvent, u"procedure(Sender: TObject; var G: TGUID; Tag: TGUID) of object",
               void(TObject* Sender, TGUID& G, TGUID Tag))
class TGuidSource : public TComponent {
  ZEL_DECLARE_CLASS(TGuidSource, TComponent)
 public:
  using TComponent::TComponent;
  TTestGuidEvent OnGuid;
  static void RegisterMembers() { Published<TGuidSource>().Event(u"OnGuid", &TGuidSource::OnGuid); }
};
ZEL_IMPLEMENT_CLASS(TGuidSource, u"host_records_test")

TGUID GLastGuid{};
Integer GTaken = 0;
void TakeGuid(const TGUID& G) {
  GLastGuid = G;
  ++GTaken;
}
TGUID MakeGuid(Integer N) {
  return TGUID{std::uint32_t(N), 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
}
void BumpGuid(TGUID& G) {
  ++G.D1;
}
// Two registered record types, one inside the other.
struct TTestInner {
  std::int32_t A;
  std::uint16_t B, Pad;
};
struct TTestOuter {
  std::int32_t N;
  TTestInner Inner;
  std::uint8_t M, Pad[3];
};
static_assert(sizeof(TTestOuter) == 16);
Integer OuterSum(const TTestOuter& O) {
  return O.N + O.Inner.A + O.Inner.B + O.M;
}
TProbe* GProbe = nullptr;
TComponent* GPlain = nullptr;
TComponent* GetProbe() {
  return GProbe;
}
TComponent* GetPlain() {
  return GPlain;
}

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!TypeInfoOf<TGUID>()) DeclareRecordType<TGUID>(u"TGUID");
  PTypeInfo probe = DeclareInterfaceType<IProbe>(u"IProbe", IID_IProbe);
  RegisterInterfaceType<IProbe>(probe);
  RegisterInterfaceMethod(probe, u"function Answer: Integer;", HostMethod(&IProbe::Answer));
  RegisterInterfaceType<IOther>(DeclareInterfaceType<IOther>(u"IOther", IID_IOther));
  RegisterClassType(TProbe::StaticClass(), -1);
  TZELClassDefinition* inner = GlobalDefinitions->AddRecordType(u"TTestInner", sizeof(TTestInner), nullptr);
  GlobalDefinitions->AddRecordField(inner, u"A", 0, u"Integer");
  GlobalDefinitions->AddRecordField(inner, u"B", 4, u"Word");
  TZELClassDefinition* outer = GlobalDefinitions->AddRecordType(u"TTestOuter", sizeof(TTestOuter), nullptr);
  GlobalDefinitions->AddRecordField(outer, u"N", 0, u"Integer");
  GlobalDefinitions->AddRecordField(outer, u"Inner", 4, u"TTestInner");
  GlobalDefinitions->AddRecordField(outer, u"M", 12, u"Byte");
  RegisterRoutine(u"function OuterSum(const O: TTestOuter): Integer;", HostRoutine(&OuterSum), -1);
  RegisterRoutine(u"procedure TakeGuid(const G: TGUID);", HostRoutine(&TakeGuid), -1);
  RegisterRoutine(u"function MakeGuid(N: Integer): TGUID;", HostRoutine(&MakeGuid), -1);
  RegisterRoutine(u"procedure BumpGuid(var G: TGUID);", HostRoutine(&BumpGuid), -1);
  RegisterRoutine(u"function GetProbe: TComponent;", HostRoutine(&GetProbe), -1);
  RegisterRoutine(u"function GetPlain: TComponent;", HostRoutine(&GetPlain), -1);
}

struct TRecordFixture : TScripterFixture {
  TProbe Probe{nullptr};
  TComponent Plain{nullptr};
  TRecordFixture() {
    RegisterOnce();
    GProbe = &Probe;
    GPlain = &Plain;
    GLastGuid = {};
    GTaken = 0;
  }
  ~TRecordFixture() {
    GProbe = nullptr;
    GPlain = nullptr;
  }
  // Compiles and runs module "1", which must succeed.
  void Load(const String& Text) {
    Add(u"1", Text);
    S.RunScript();
    ASSERT_FALSE(S.IsError()) << StringToUtf8(S.LastErrorText());
  }
};

struct TScriptCase {
  const char* Script;
  const char* Output;
};

void RunCases(std::initializer_list<TScriptCase> Cases) {
  for (const TScriptCase& c : Cases) {
    TRecordFixture F;
    EXPECT_EQ(StringToUtf8(F.Run(Utf8ToString(c.Script))), c.Output) << c.Script;
  }
}

TEST(HostRecords, FieldsHoldTheRecordsBytes) {
  RunCases({
      // A new value is all zeros; each field keeps its own width.
      {"var G: TGUID; begin print(G.D1); print(G.D47); G.D1 := 4294967295; G.D2 := 65535; G.D3 := 70000;"
       " G.D40 := 1; G.D47 := 255; print(G.D1); print(G.D2); print(G.D3); print(G.D40); print(G.D41);"
       " print(G.D47); end.",
       "0\n0\n4294967295\n65535\n4464\n1\n0\n255\n"},
      // A text GUID fills the fields; digits of either case.
      {"var G: TGUID; begin G := '{0A0B0C0D-1E1F-2021-C0aa-0000000000Fe}'; print(G.D1); print(G.D2); "
       "print(G.D3);"
       " print(G.D40); print(G.D41); print(G.D47); end.",
       "168496141\n7711\n8225\n192\n170\n254\n"},
      // Initialized variables and typed constants, global and local.
      {"var G: TGUID = '{00000003-0002-0003-0405-060708090a0b}';\n"
       "const K: TGUID = '{00000004-0002-0003-0405-060708090a0b}';\n"
       "procedure P; const L: TGUID = '{00000005-0002-0003-0405-060708090a0b}'; begin print(L.D1); end;\n"
       "begin print(G.D1); print(K.D1); P; end.",
       "3\n4\n5\n"},
      // TCLSID is TGUID; with opens the record itself; an interface type gives its id.
      {"var C: TCLSID; begin with C do begin D1 := 5; D2 := 6; end; print(C.D1 + C.D2); C := IProbe; "
       "print(C.D1);"
       " end.",
       "11\n1369571329\n"},
      // Records are values: assignment copies, also nested in a script record,
      // and each call of a routine has a fresh local one.
      {"var G, H: TGUID; begin G.D1 := 7; H := G; H.D1 := 8; print(G.D1); print(H.D1); end.", "7\n8\n"},
      {"type R = record G: TGUID; N: Integer; end; var A, B: R;\n"
       "begin A.G.D1 := 4; B := A; B.G.D1 := 5; print(A.G.D1); print(B.G.D1); end.",
       "4\n5\n"},
      {"procedure P; var G: TGUID; begin print(G.D2); G.D2 := 3; end; begin P; P; end.", "0\n0\n"},
      // A field of a class, an element of a static array, a var parameter.
      {"type T = class G: TGUID; end; var o: T; begin o := T.Create; o.G.D1 := 3; print(o.G.D1); end.",
       "3\n"},
      {"var A: array[1..2] of TGUID; begin A[1].D1 := 3; print(A[1].D1 + A[2].D1); end.", "3\n"},
      {"procedure P(var G: TGUID); begin G.D1 := 99; end; var G: TGUID; begin P(G); print(G.D1); end.",
       "99\n"},
      {"function F: TGUID; begin Result := '{00000003-0002-0003-0405-060708090a0b}'; end;\n"
       "var G: TGUID; begin G := F; print(G.D1); print(G.D47); end.",
       "3\n11\n"},
  });
}

TEST(HostRecords, RecordsInsideRecords) {
  RunCases({
      // The inner record is the outer one's bytes: writes through it reach them.
      {"var O: TTestOuter; begin O.N := 1; O.Inner.A := 5; O.Inner.B := 7; O.M := 2; print(O.Inner.A); "
       "print(OuterSum(O));"
       " with O.Inner do A := 30; print(O.Inner.A); end.",
       "5\n15\n30\n"},
      // Assigning the inner record copies it either way.
      {"var O: TTestOuter; I: TTestInner; begin O.Inner.A := 5; I := O.Inner; I.A := 9; print(O.Inner.A); "
       "O.Inner := I;"
       " I.A := 11; print(O.Inner.A); end.",
       "5\n9\n"},
      // A function result taken from a local's inner record outlives the local.
      {"function F: TTestInner; var O: TTestOuter; begin O.Inner.A := 4; Result := O.Inner; end;\n"
       "var I: TTestInner; begin I := F; print(I.A); print(F.A); end.",
       "4\n4\n"},
      {"var O: TTestOuter; begin O.Inner := 3; end.", "error: Incompatible types @1"},
  });
}

TEST(HostRecords, EventParametersOfRecordType) {
  TRecordFixture F;
  TGuidSource source(nullptr);
  F.Load(
      u"procedure H(Sender: TObject; var G: TGUID; Tag: TGUID);\n"
      u"begin print(G.D1); print(Tag.D47); G.D1 := Tag.D1 + G.D1; G.D47 := 9; Tag.D1 := 0; end;\n"
      u"begin end.");
  BindScriptEvent(F.S, &source, u"OnGuid", u"H");
  TGUID g{5, 0, 0, {}}, tag{100, 0, 0, {0, 0, 0, 0, 0, 0, 0, 7}};
  source.OnGuid(&source, g, tag);
  EXPECT_EQ(F.Out, u"5\n7\n");
  // The var record comes back changed; the by-value one is the handler's copy.
  EXPECT_EQ(g.D1, 105u);
  EXPECT_EQ(g.D4[7], 9);
  EXPECT_EQ(tag.D1, 100u);
}

TEST(HostRecords, HostCallsHandRecordsByAddress) {
  TRecordFixture F;
  F.Load(
      u"var Kept: TGUID;\n"
      u"function Bump(G: TGUID; N: Integer): Integer; begin G.D1 := G.D1 + N; Kept := G; Result := G.D2; "
      u"end;\n"
      u"function KeptD1: Integer; begin Result := Kept.D1; end;\n"
      u"begin end.");
  TGUID g{1, 7, 0, {}};
  TVarRec args[2];
  args[0].VType = vtPointer;
  args[0].VPointer = &g;
  args[1] = TVarRec(10);
  Variant r;
  CallScriptRoutine(F.S, FindScriptRoutine(F.S, u"Bump"), Variant(), r, false, args, 2);
  // The routine worked on the host's bytes; what it kept is a copy of its own.
  EXPECT_EQ(VarToInt(r), 7);
  EXPECT_EQ(g.D1, 11u);
  g.D1 = 500;
  EXPECT_EQ(VarToInt(CallScriptRoutine(F.S, u"KeptD1", {})), 11);
}

TEST(HostRecords, BadValuesAreScriptErrors) {
  RunCases({
      {"var G: TGUID; begin G := '{0000'; end.", "error: Invalid GUID \"{0000\" @1"},
      {"var G: TGUID; begin G := '{00000000-0000-0000-C000-00000000004G}'; end.",
       "error: Invalid GUID \"{00000000-0000-0000-C000-00000000004G}\" @1"},
      {"var G: TGUID; begin G := '{000000000-000-0000-C000-000000000046}'; end.",
       "error: Invalid GUID \"{000000000-000-0000-C000-000000000046}\" @1"},
      {"begin TakeGuid('00000000-0000-0000-C000-000000000046'); end.",
       "error: Invalid GUID \"00000000-0000-0000-C000-000000000046\" @1"},
      {"var G: TGUID; begin G := 5; end.", "error: Incompatible types @1"},
      {"begin TakeGuid(5); end.", "error: Incompatible types @1"},
      {"var G: TGUID; begin print(G.Nope); end.", "error: Property \"Nope\" not found @1"},
  });
}

TEST(HostRecords, HostRoutinesTakeAndGiveRecords) {
  const struct {
    const char* Script;
    const char* Output;
    const char* Taken;
  } cases[] = {
      {"var G: TGUID; begin G.D1 := 7; G.D40 := 9; G.D47 := 1; TakeGuid(G); end.", "",
       "{00000007-0000-0000-0900-000000000001}"},
      {"begin TakeGuid('{00000001-0002-0003-0405-060708090A0B}'); end.", "",
       "{00000001-0002-0003-0405-060708090a0b}"},
      {"begin TakeGuid(IProbe); end.", "", "{51a20001-2222-4333-8444-555566667701}"},
      {"procedure P(const G: TGUID); begin TakeGuid(G); end; var G: TGUID; begin G.D3 := 1; P(G); end.", "",
       "{00000000-0000-0001-0000-000000000000}"},
      // A record type named in a parameter list, after a variable of that type:
      // the parameters behind it keep their places.
      {"var K: TGUID; procedure P(G: TGUID; N: Integer; M: Integer); begin G.D1 := G.D1 + N * 10 + M; K := G; "
       "TakeGuid(K); end; var G: TGUID; begin G.D1 := 100; P(G, 2, 3); print(K.D1); end.",
       "123\n", "{0000007b-0000-0000-0000-000000000000}"},
      // A record result is a record object; a var record is changed in place
      // and a copy taken before keeps its bytes.
      {"var G, H: TGUID; begin G := MakeGuid(5); H := G; BumpGuid(G); print(G.D1); print(H.D1); print(G.D47);"
       " print(MakeGuid(6).D1); TakeGuid(MakeGuid(8)); end.",
       "6\n5\n11\n6\n", "{00000008-0002-0003-0405-060708090a0b}"},
  };
  for (const auto& c : cases) {
    TRecordFixture F;
    EXPECT_EQ(StringToUtf8(F.Run(Utf8ToString(c.Script))), c.Output) << c.Script;
    EXPECT_EQ(GTaken, 1) << c.Script;
    EXPECT_EQ(StringToUtf8(GuidText(GLastGuid)), c.Taken) << c.Script;
  }
}

TEST(HostRecords, GetInterfaceAsksTheHostInstance) {
  const struct {
    const char* Script;
    const char* Output;
  } cases[] = {
      {"var I: IProbe; begin print(GetProbe.GetInterface(IProbe, I)); print(I.Answer); end.", "True\n42\n"},
      {"var I: IProbe; begin print(GetProbe.GetInterface('{51A20001-2222-4333-8444-555566667701}', I));"
       " print(I.Answer); end.",
       "True\n42\n"},
      {"var I: IProbe; G: TGUID; begin G := IProbe; print(GetProbe.GetInterface(G, I)); print(I.Answer); "
       "end.",
       "True\n42\n"},
      // QueryInterface takes a TGUID too.
      {"var U: IUnknown; I: IProbe; G: TGUID;\n"
       "begin GetProbe.GetInterface(IUnknown, U); G := IProbe; print(U.QueryInterface(G, I) = S_OK); "
       "print(I.Answer);"
       " end.",
       "True\n42\n"},
      {"var U: IUnknown; begin print(GetProbe.GetInterface(IUnknown, U)); print(U = nil); end.",
       "True\nFalse\n"},
      // Not supported: false, and the variable is nil (also when it held one).
      {"var I: IProbe; O: IOther; begin GetProbe.GetInterface(IProbe, I); "
       "print(GetProbe.GetInterface(IOther, O));"
       " print(O = nil); print(GetPlain.GetInterface(IProbe, I)); print(I = nil); end.",
       "False\nTrue\nFalse\nTrue\n"},
      {"type T = class end; var I: IProbe; o: T;\n"
       "begin o := T.Create; print(o.GetInterface(IProbe, I)); print(I = nil); o.Free; end.",
       "False\nTrue\n"},
      {"var I: IProbe; begin GetProbe.GetInterface('{51A2}', I); end.", "error: Invalid GUID \"{51A2}\" @1"},
      // Root methods called as statements keep no result.
      {"type T = class end; var o: T; begin o := T.Create; o.InheritsFrom(T); o.ClassType; print(1); o.Free; "
       "end.",
       "1\n"},
  };
  for (const auto& c : cases) {
    TRecordFixture F;
    EXPECT_EQ(StringToUtf8(F.Run(Utf8ToString(c.Script))), c.Output) << c.Script;
    // Every reference the script took is let go.
    F.S.ClearScript();
    EXPECT_EQ(F.Probe.Refs, 0) << c.Script;
  }
}

TEST(HostRecords, RecordDefinitions) {
  // The standard TGUID: sixteen bytes, D1 to D47 where the interface id keeps them.
  TZELClassDefinition* guid = GlobalDefinitions->FindClass(u"TGUID");
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(guid->ClassKind, 2);
  EXPECT_EQ(guid->RecordSize, 16);
  const struct {
    const Char* Name;
    Integer Offset, TypeId;
  } fields[] = {{u"D1", 0, typeCARDINAL},
                {u"D2", 4, typeWORD},
                {u"D3", 6, typeWORD},
                {u"D40", 8, typeBYTE},
                {u"D47", 15, typeBYTE}};
  for (const auto& f : fields) {
    auto* d = dynamic_cast<TZELRecordFieldDefinition*>(
        GlobalDefinitions->FindDefinition(f.Name, dkRecordField, guid));
    ASSERT_NE(d, nullptr) << StringToUtf8(f.Name);
    EXPECT_EQ(d->Offset, f.Offset);
    EXPECT_EQ(d->FieldTypeId, f.TypeId);
  }
  EXPECT_EQ(FindTypeAlias(u"tclsid", true), u"TGUID");

  // Field types: aliases resolve, registered enumerations and records name
  // their kind; a field must be plain data inside the record.
  TZELDefinitionList L;
  TZELClassDefinition* inner = L.AddRecordType(u"TInner", 8, nullptr);
  TZELClassDefinition* outer = L.AddRecordType(u"TOuter", 12, nullptr);
  L.AddClassDef(u"TMode", nullptr, nullptr)->ClassKind = 3;
  EXPECT_EQ(L.AddRecordField(outer, u"A", 0, u"Longint")->FieldTypeId, typeINTEGER);
  EXPECT_EQ(L.AddRecordField(outer, u"In", 4, u"TInner")->FieldTypeId, typeRECORD);
  EXPECT_EQ(L.AddRecordField(inner, u"M", 7, u"TMode")->FieldTypeId, typeENUM);
  const Integer before = L.Count();
  for (auto bad : {std::pair<Integer, const Char*>{9, u"Integer"},
                   {-1, u"Byte"},
                   {0, u"string"},
                   {0, u"Variant"},
                   {0, u"TNoSuchType"},
                   {5, u"TInner"}})
    EXPECT_THROW(L.AddRecordField(outer, u"X", bad.first, bad.second), TZELScriptFailure)
        << StringToUtf8(bad.second);
  EXPECT_THROW(L.AddRecordField(L.AddNamespace(u"NS", nullptr), u"X", 0, u"Byte"), TZELScriptFailure);
  EXPECT_EQ(L.Count(), before + 1);  // the namespace only
}

TEST(HostRecords, QueryInterfaceHeader) {
  auto d = std::make_unique<TZELMethodDefinition>();
  d->Header = u"function QueryInterface(const IID: TGUID; out Obj): HResult; stdcall;";
  TPascalParser p;
  p.Definition = d.get();
  p.ParseHeader();
  EXPECT_EQ(d->CallConv, ZelCC::ccStdCall);
  ASSERT_EQ(d->ParamCount, 2);
  EXPECT_EQ(d->ParamTypes[0], typeCLASS);
  EXPECT_EQ(d->ParamTypeNames[0], u"TGUID");
  EXPECT_EQ(d->ParamRecordSizes[0], 16);
  EXPECT_FALSE(d->ParamByRef[0]);
  EXPECT_EQ(d->ParamTypes[1], typeINTERFACE);
  EXPECT_TRUE(d->ParamByRef[1]);
  EXPECT_EQ(d->ParamTypes[2], typeINTEGER);
  EXPECT_EQ(d->ParamRecordSizes[2], -1);
}

}  // namespace
