// The scripter component's operations a host calls around a run (host objects
// bound by name, the snapshot of the script's calls, the current place), the
// events the compiler and the run fire, routine delegates and the diagnostic
// dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/gui/Forms.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

TEST(ScripterOperations, BoundHostObjectsAreSeenByNameAndUnboundWhenFreed) {
  TScripterFixture f;
  auto* form = new TForm(nullptr);
  form->SetCaption(u"Main");
  f.S.BindHostObject(u"Host", form, -1);
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; begin print Host.Caption; Host.Caption := 'Changed'; end.")), "Main\n");
  EXPECT_EQ(form->Caption(), u"Changed");
  // Binding the name again rebinds it.
  auto* other = new TForm(nullptr);
  other->SetCaption(u"Other");
  f.S.BindHostObject(u"Host", other, -1);
  f.S.ClearScript();
  f.Out.clear();
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; begin print Host.Caption; end.")), "Other\n");
  // A freed form is no longer reached through the name.
  delete other;
  f.S.ClearScript();
  f.Out.clear();
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; begin print Host.Caption; end.")).rfind("error: ", 0), 0u);
  delete form;
  // An owner index that names no class is refused.
  EXPECT_THROW(f.S.BindHostObject(u"Nowhere", nullptr, 1 << 30), Exception);
}

// A host that looks at the calls from inside the run (here from OnPrint) sees
// them innermost first, each with its arguments in parameter order and the
// place of its call; the place of the running instruction is the print's.
TEST(ScripterOperations, CallStackAndCurrentPlace) {
  TScripterFixture f;
  std::string seen;
  f.S.OnPrint = [&](TZelScripter& S, const String& Text) {
    S.BuildCallStack();
    seen += StringToUtf8(Text) + " at " + StringToUtf8(S.CurrentModuleName()) + ":" +
            std::to_string(S.CurrentLineNumber()) + "\n";
    for (Integer i = 0; i < S.CallStack().Count(); ++i) {
      const TCallStackRecord& r = S.CallStack().Records(i);
      seen += "  " + StringToUtf8(r.ProcName) + "(";
      for (size_t k = 0; k < r.Parameters.size(); ++k) seen += (k ? "," : "") + StringToUtf8(r.Parameters[k]);
      seen += ") from " + StringToUtf8(r.ModuleName) + ":" + std::to_string(r.LineNumber) + "\n";
    }
  };
  f.Add(u"1", u"program P;\r\n"
              u"procedure Inner(a: Integer; s: String);\r\n"
              u"begin print s; end;\r\n"
              u"procedure Outer(n: Integer);\r\n"
              u"begin Inner(n * 2, 'deep'); end;\r\n"
              u"begin\r\n"
              u"  print 'top';\r\n"
              u"  Outer(4);\r\n"
              u"end.");
  f.S.RunScript();
  ASSERT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(seen,
            "top at 1:6\n"
            "deep at 1:2\n"
            "  Inner(8,deep) from 1:4\n"
            "  Outer(4) from 1:7\n");
  // After the run no call is active; outside the code there is no place.
  EXPECT_EQ(f.S.CallStack().Count(), 0);
  EXPECT_EQ(f.S.CurrentLineNumber(), -1);
  EXPECT_EQ(f.S.CurrentModuleName(), u"");
}

// A run that fails inside a routine leaves the snapshot of the calls it was in.
TEST(ScripterOperations, CallStackOfAFailedRun) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\n"
                               u"procedure Fail(x: Integer); var v: Variant;\r\n"
                               u"begin v := x; with v do print Missing; end;\r\n"
                               u"begin Fail(3); end.")).rfind("error: ", 0),
            0u);
  ASSERT_EQ(f.S.CallStack().Count(), 1);
  EXPECT_EQ(f.S.CallStack().Records(0).ProcName, u"Fail");
  EXPECT_EQ(f.S.CallStack().Records(0).LineNumber, 3);
}

// A call whose arguments fail to bind (the value bound before the failing var
// parameter included) leaves nothing of itself: the snapshot shows the calls
// that were running, with their own arguments.
TEST(ScripterOperations, CallStackAfterACallWhoseBindingFailed) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\n"
                               u"procedure W(var r: Integer; a: Integer); begin end;\r\n"
                               u"procedure Outer(n: Integer);\r\n"
                               u"begin W(5, n); end;\r\n"
                               u"begin Outer(7); end.")),
            "error: Incorrect usage of reference parameter r of method W @4");
  ASSERT_EQ(f.S.CallStack().Count(), 1);
  EXPECT_EQ(f.S.CallStack().Records(0).ProcName, u"Outer");
  ASSERT_EQ(f.S.CallStack().Records(0).Parameters.size(), 1u);
  EXPECT_EQ(f.S.CallStack().Records(0).Parameters[0], u"7");
  EXPECT_EQ(f.S.CallStack().Records(0).LineNumber, 4);
}

// Records what the scripter's published events report.
class TEventLog : public TObject {
  ZEL_DECLARE_CLASS(TEventLog, TObject)

 public:
  TObject* Expected = nullptr;
  Integer Tokens = 0, OtherModule = 0, Halts = 0, WrongSender = 0;
  String Defines, Includes, Used;
  void Progress(TObject* Sender, Integer Module) {
    if (Sender != Expected) ++WrongSender;
    ++Tokens;
    if (Module != 0) ++OtherModule;
  }
  void Define(TObject*, const String& S) { Defines += S + u" "; }
  void Include(TObject*, const String& Name, String& Source) {
    Includes += Name + u" ";
    Source = u"print 'included';";
  }
  void Halt(TObject*) { ++Halts; }
  void UsedModule(TObject*, const String& Name, const String&, String& Source) {
    Used += Name + u" ";
    if (SameText(Name, u"Helpers"))
      Source = u"unit Helpers;\r\ninterface\r\nimplementation\r\ninitialization\r\n  print 'helper';\r\nend.";
  }
};

TEST(ScripterEvents, CompilerAndRunEventsFire) {
  TScripterFixture f;
  TEventLog log;
  log.Expected = &f.S;
  f.S.FOnCompilerProgress = Bind(&log, &TEventLog::Progress);
  f.S.FOnDefine = Bind(&log, &TEventLog::Define);
  f.S.FOnInclude = Bind(&log, &TEventLog::Include);
  f.S.FOnHalt = Bind(&log, &TEventLog::Halt);
  EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\n{$DEFINE Flag}\r\nbegin\r\n{$I part.inc}\r\nhalt;\r\nprint 'after';\r\nend.")),
            "included\n");
  EXPECT_GT(log.Tokens, 5);
  EXPECT_EQ(log.OtherModule, 0);
  EXPECT_EQ(log.WrongSender, 0);
  // The directive is reported while scanning and again when its instruction runs.
  EXPECT_EQ(StringToUtf8(log.Defines), "FLAG FLAG ");
  EXPECT_EQ(StringToUtf8(log.Includes), "part.inc ");
  EXPECT_EQ(log.Halts, 1);
}

// OnRunningUpdate follows every instruction while it is switched on, and only then.
class TUpdateCount : public TObject {
  ZEL_DECLARE_CLASS(TUpdateCount, TObject)

 public:
  Integer Count = 0;
  void Update(TObject*) { ++Count; }
};

TEST(ScripterEvents, RunningUpdateOnlyWhileActive) {
  TScripterFixture f;
  TUpdateCount counter;
  f.S.FOnRunningUpdate = Bind(&counter, &TUpdateCount::Update);
  f.Run(u"program P; var i: Integer; begin for i := 1 to 10 do print i; end.");
  EXPECT_EQ(counter.Count, 0);
  f.S.SetOnRunningUpdateActive(true);
  f.S.RunScript();
  EXPECT_GT(counter.Count, 30);
}

Integer SyncedTwice(Integer A) { return A * 2; }

// OnRunningSync comes once for each call of a host routine registered with user
// data, and never for script routines or host routines without.
TEST(ScripterEvents, RunningSyncOnHostCallsWithUserData) {
  static const bool registered = [] {
    RegisterRoutine(u"function SyncedTwice(A: Integer): Integer;", HostRoutine(&SyncedTwice), -1, 77);
    RegisterRoutine(u"function PlainTwice(A: Integer): Integer;", HostRoutine(&SyncedTwice), -1, 0);
    return true;
  }();
  (void)registered;
  TScripterFixture f;
  TUpdateCount counter;
  f.S.FOnRunningSync = Bind(&counter, &TUpdateCount::Update);
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; function Own(a: Integer): Integer; begin Result := a; end;\r\n"
                               u"var i: Integer; begin for i := 1 to 3 do print SyncedTwice(i) + PlainTwice(Own(i)); end.")),
            "4\n8\n12\n");
  EXPECT_EQ(counter.Count, 3);
}

TEST(ScripterEvents, PublishedUsedModuleEventGivesTheUnit) {
  TScripterFixture f;
  TEventLog log;
  f.S.FOnUsedModule = Bind(&log, &TEventLog::UsedModule);
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; uses Helpers; begin print 'main'; end.")), "helper\nmain\n");
  EXPECT_EQ(StringToUtf8(log.Used), "Helpers ");
}

// Every routine reads as a delegate once the script is ready to run: the host
// gets a method value named like the routine, while calls keep working.
TEST(ScripterOperations, RoutinesHaveDelegates) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; function Twice(a: Integer): Integer; begin Result := a * 2; end;\r\n"
                               u"begin print Twice(4); end.")),
            "8\n");
  const Integer id = f.S.GetMemberId(u"P.Twice");
  ASSERT_GT(id, 0);
  Variant v;
  f.S.GetValueById(id, v);
  TZELDelegate* d = ValueToDelegate(v);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->SubId, id);
  EXPECT_EQ(VarToInt(*Dereference(f.S.SymbolTable()->ValueSlot(id))), d->CodeEntry);
  Variant name;
  f.S.GetMember(v, f.S.Names()->Add(u"Name"), name);
  EXPECT_EQ(VarToStr(name), u"Twice");
  // The next run calls the routine through its entry as before.
  f.Out.clear();
  f.S.RunScript();
  EXPECT_EQ(StringToUtf8(f.Out), "8\n");
  // Compiling again makes new delegates and frees the old ones.
  const Integer objects = f.S.ScriptObjects().Count();
  for (int i = 0; i < 3; ++i) {
    f.S.CompileScript();
    f.S.RunScript();
  }
  EXPECT_EQ(f.S.ScriptObjects().Count(), objects);
}

extern "C" int ZelTestAdd(int A, int B) { return A + B; }

// The host may give an external routine's address (OnLoadDll); a library that
// cannot be loaded fails the call, not the run.
class TDllLog : public TObject {
  ZEL_DECLARE_CLASS(TDllLog, TObject)

 public:
  String Asked;
  void LoadDll(TObject*, const String& Dll, const String& Proc, Pointer& Address) {
    Asked += Dll + u":" + Proc + u" ";
    if (Proc == u"plus") Address = reinterpret_cast<Pointer>(&ZelTestAdd);
  }
};

TEST(ScripterOperations, ExternalRoutinesAreCalledThroughTheirLibrary) {
  const String decls = u"program P;\r\n"
                       u"function Plus(a, b: Integer): Integer; cdecl; external 'libzel_host.so' name 'plus';\r\n"
                       u"function Missing: Integer; cdecl; external 'libzel_nowhere.so';\r\n";
  TScripterFixture f;
  TDllLog log;
  f.S.FOnLoadDll = Bind(&log, &TDllLog::LoadDll);
  EXPECT_EQ(StringToUtf8(f.Run(decls + u"begin print Plus(20, 22); print Plus(1, 2); end.")), "42\n3\n");
  EXPECT_EQ(StringToUtf8(log.Asked), "libzel_host.so:plus libzel_nowhere.so:Missing ");
  TScripterFixture g;
  EXPECT_EQ(StringToUtf8(g.Run(decls + u"begin print Missing; end.")), "error: Cannot load dll libzel_nowhere.so  @4");
}

TEST(ScripterDumps, ClassListDump) {
  TScripterFixture f;
  ASSERT_EQ(StringToUtf8(f.Run(u"program P;\r\n"
                               u"type TA = class F: Integer = 3; function Get: Integer; property P: Integer read Get; end;\r\n"
                               u"  TB = class(TA) end;\r\n"
                               u"function TA.Get: Integer; begin Result := F; end;\r\n"
                               u"begin end.")),
            "");
  const auto path = std::filesystem::temp_directory_path() / ("zel_classes_" + std::to_string(getpid()) + ".dmp");
  DumpClassList(f.S.ClassList(), *f.S.SymbolTable(), Utf8ToString(path.string()));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  const std::string dump = text.str();
  auto idOf = [&](const char16_t* Name) {
    char buf[8];
    snprintf(buf, sizeof buf, "%4d", int(f.S.GetMemberId(String(u"P.TA.") + Name)));
    return std::string(buf);
  };
  EXPECT_NE(dump.find("TA["), std::string::npos);
  EXPECT_NE(dump.find("***********************************"), std::string::npos);
  EXPECT_NE(dump.find("Ancestor: TA["), std::string::npos);
  EXPECT_NE(dump.find("[" + idOf(u"F") + "]F Init: "), std::string::npos) << dump;
  EXPECT_NE(dump.find("[" + idOf(u"Get") + "]Get [SOURCE]"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" ReadID = ["), std::string::npos) << dump;
  for (const char* heading : {"Fields:", "Methods:", "Properties:", "Nested classes:"})
    EXPECT_NE(dump.find(heading), std::string::npos) << heading;
}

// The diagnostic dumps stay off unless switched on; on, DumpAll writes them.
TEST(ScripterDumps, DumpAllWritesOnlyWhenSwitchedOn) {
  const auto dir = std::filesystem::temp_directory_path() / ("zel_dumps_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  TScripterFixture f;
  f.Run(u"program P; begin print 1; end.");
  f.S.Dump();
  EXPECT_FALSE(std::filesystem::exists(dir / "SymbolTable.dmp"));
  ZelDiagnosticDumps = true;
  f.S.Dump();
  ZelDiagnosticDumps = false;
  for (const char* name :
       {"SymbolTable.dmp", "Code.dmp", "ClassList.dmp", "modules.dmp", "DefinitionList.dmp", "unresolved.dmp"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace

ZEL_IMPLEMENT_CLASS(TEventLog, u"scripter_operations_test")
ZEL_IMPLEMENT_CLASS(TUpdateCount, u"scripter_operations_test")
ZEL_IMPLEMENT_CLASS(TDllLog, u"scripter_operations_test")
