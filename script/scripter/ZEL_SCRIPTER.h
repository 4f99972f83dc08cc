// The scripter: owns everything a compiled script consists of (modules, symbol
// table, code buffer, class records, the object heap, the error record), keeps
// the scripter state, compiles the modules and the units they use one after
// another into one code buffer, links them, and runs the entry points of a run:
// initialization sections (last compiled first), the main code, finalization
// sections (last compiled first).
//
// States: 0 none, 1 ready to compile, 2 compiling, 3 compiled, 4 linking, 5 ready
// to run, 6 running, 7 paused, 8 terminated. Every change goes through SetState,
// which reports it to OnChangeState when the value changes.
//
// Errors: every compile, link and run failure becomes the one error record
// (Error) and makes PendingError hold the error object; it is shown at most once
// (OnShowError when assigned, else the "ZELScript" box).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "script/compiler/ZEL_PASCAL.h"
#include "script/core/BASE_LOOKUPS.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/objects/ZEL_METHODVALUES.h"
#include "script/objects/ZEL_OBJECTS.h"
#include "script/scripter/ZEL_MODULES.h"
#include "script/scripter/ZEL_SCRIPTER_EVENTS.h"

// The state names live in a namespace of their own: the platform's scroll-style
// names (StdCtrls) share "ssNone"; code that includes both names them ZelSS::.
namespace ZelSS {
enum TZelScripterState : Integer {
  ssNone = 0,
  ssReadyToCompile = 1,
  ssCompiling = 2,
  ssCompiled = 3,
  ssLinking = 4,
  ssReadyToRun = 5,
  ssRunning = 6,
  ssPaused = 7,
  ssTerminated = 8,
};
}  // namespace ZelSS
using namespace ZelSS;

class TZELEventHandlerList;
class TZelLanguage;
class TZelScripter;

// One call of a snapshot of the script's calls (BuildCallStack): the routine,
// the text of each argument it was called with, in parameter order, and the
// place of its call.
class TCallStackRecord : public TObject {
  ZEL_DECLARE_CLASS(TCallStackRecord, TObject)
  String ModuleName;
  Integer LineNumber = -1;
  String ProcName;
  std::vector<String> Parameters;
};

// The calls active when the snapshot was taken, innermost first.
class TCallStack : public TObject {
  ZEL_DECLARE_CLASS(TCallStack, TObject)
  TZelScripter* Scripter = nullptr;
  Integer Count() const { return Integer(FRecords.size()); }
  TCallStackRecord& Records(Integer I) const { return *FRecords[size_t(I)]; }
  void Clear() { FRecords.clear(); }
  TCallStackRecord& Add() { return *FRecords.emplace_back(std::make_unique<TCallStackRecord>()); }

 private:
  std::vector<std::unique_ptr<TCallStackRecord>> FRecords;
};

// Switch of the diagnostic dumps DumpAll writes (off; nothing in the system
// turns it on): "SymbolTable.dmp", "Code.dmp", "ClassList.dmp", "modules.dmp",
// "DefinitionList.dmp" and "unresolved.dmp" in the current directory.
extern bool ZelDiagnosticDumps;
// The class table as text: per record its name, id, ancestor, owner, fields,
// methods, properties and nested classes.
void DumpClassList(TZELClassList& Classes, TZELSymbolTable& Symbols, const String& FileName);

// The scripter is also the component a host drops on a form: its published
// settings and events (ZelScripter.cpp) stream with the form, and the language
// components of the same Owner attach their parsers to it (ZelPascal.h).
class TZelScripter : public TZELBaseScripter {
  ZEL_DECLARE_CLASS(TZelScripter, TZELBaseScripter)
  using TCtorArg = TComponent*;
  explicit TZelScripter(TComponent* AOwner = nullptr);
  ~TZelScripter() override;
  static void RegisterMembers();

  static constexpr const Char* DefaultLanguage = u"zelPascal";

  TZELSymbolTable* SymbolTable() const { return FSymbols.get(); }
  TZELCode* Code() const { return FCode.get(); }
  TZELCompileContext& Context() { return FContext; }
  TZELClassList& ClassList() { return FContext.ClassList; }
  TZELModules& Modules() { return FModules; }
  TZELScriptObjectList& ScriptObjects() { return FHeap; }
  TZELError& Error() { return FError; }
  TZELParserList& Parsers() { return FParsers; }
  // The scripter's own host definitions: entry 0 is "ErrorObject", then the
  // objects bound to this scripter alone.
  TZELDefinitionList& Definitions() { return FDefinitions; }
  // The call frame of standard routines.
  TZELMethodBody& MethodBody() { return FMethodBody; }

  Integer State = ZelSS::ssNone;
  Integer GetState() const { return State; }
  Integer StackSize = 16000;
  // Directories searched for used units, each ending in the path delimiter.
  std::vector<String> SearchPathes;
  // Symbols whose objects DESTROY instructions leave alone (DO NOT DESTROY).
  TZELIds ProtectedIds{false};

  // ---- Events (each called only when assigned).
  std::function<void(TZelScripter&, Integer OldState, Integer NewState)> OnChangeState;
  std::function<void(TZelScripter&, const String&)> OnPrint;
  // The text for one read or readln of a script variable, in place of a line of
  // the process's standard input (not published).
  std::function<void(TZelScripter&, String& Text)> OnReadInput;
  std::function<void(TZelScripter&)> OnShowError;
  // A unit named by a uses clause: may give its source (Source empty: not given).
  std::function<void(TZelScripter&, const String& UnitName, const String& FileName, String& Source)> OnUsedModule;
  // A member of a virtual object (AddVirtualObject) called or read (Params:
  // the arguments, in source order; the answer is the call's value), and one
  // written (Params: the indexes).
  std::function<Variant(TZelScripter&, const String& ObjectName, const String& PropName,
                        const std::vector<Variant>& Params)>
      OnVirtualObjectMethodCall;
  std::function<void(TZelScripter&, const String& ObjectName, const String& PropName,
                     const std::vector<Variant>& Params, const Variant& Value)>
      OnVirtualObjectPutProperty;

  // ---- The component's side (ZelScripter.cpp).
  // How a bound host event treats the handler it replaced (TZelOverrideHandlerMode).
  TZelOverrideHandlerMode OverrideHandlerMode = ZelOHM::Replace;
  TZelOverrideHandlerMode GetOverrideHandlerMode() const { return OverrideHandlerMode; }
  void SetOverrideHandlerMode(TZelOverrideHandlerMode Value) {
    OverrideHandlerMode = TZelOverrideHandlerMode(Byte(Value) & 0x7F);
  }
  Integer GetStackSize() const { return StackSize; }
  void SetStackSize(Integer Value) { StackSize = Value; }
  bool GetOptimization() const;
  void SetOptimization(bool Value);
  bool GetOnRunningUpdateActive() const;
  void SetOnRunningUpdateActive(bool Value);
  // The search list as the host edits it; UpdateSearchPathes copies it into
  // SearchPathes (each non-empty line, ending in the path delimiter).
  TStrings* GetSearchPathes() const { return FSearchPathesList; }
  void SetSearchPathes(TStrings* Value);
  void UpdateSearchPathes();
  TZelScripter* Scripter() { return this; }
  // The handlers of host events bound to script routines (owned).
  TZELEventHandlerList& EventHandlers() { return *FEventHandlers; }
  // Set while a compiled script has been run and not reset: bound host events
  // call into the script only then.
  bool RunFlag = false;
  // The result of the last call from the host into the script.
  Variant LastHostCallResult;
  // Published events, fired only when assigned, with the scripter as Sender; a
  // callback above (OnPrint, ...) takes precedence over its published twin.
  TZelScripterEvent FOnAfterCompileStage;
  TZelScripterEvent FOnAfterRunStage;
  TZelScripterEvent FOnAssignScript;
  TZelScripterEvent FOnBeforeCompileStage;
  TZelScripterEvent FOnBeforeRunStage;
  TZelCompilerProgressEvent FOnCompilerProgress;
  TZelScripterPrintEvent FOnPrint;
  TZelScripterDefineEvent FOnDefine;
  TZelCodeEvent FOnRunning;
  TZelScripterEvent FOnRunningUpdate;
  TZelScripterEvent FOnRunningSync;
  TZelScripterEvent FOnShowError;
  TZelScripterVarEvent FOnUndeclaredIdentifier;
  TZelScripterVarEvent FOnChangedVariable;
  TZelScripterStreamEvent FOnReadExtraData;
  TZelScripterStreamEvent FOnWriteExtraData;
  TZelUsedModuleEvent FOnUsedModule;
  TZelLoadSourceCodeEvent FOnLoadSourceCode;
  TZelScripterChangeStateEvent FOnChangeState;
  TZelIncludeEvent FOnInclude;
  TZelScripterEvent FOnHalt;
  TZelScripterInstanceEvent FOnDelphiInstanceCreate;
  TZelScripterInstanceEvent FOnDelphiInstanceDestroy;
  TZelLoadDllEvent FOnLoadDll;
  TZelVirtualObjectMethodCallEvent FOnVirtualObjectMethodCallEvent;
  TZelVirtualObjectPutPropertyEvent FOnVirtualObjectPutPropertyEvent;
  // A virtual object's member called or read, and written: through the callback,
  // else the published event; without either the script fails.
  Variant CallVirtualObjectMethod(const String& ObjectName, const String& PropName, const std::vector<Variant>& Params);
  void PutVirtualObjectProperty(const String& ObjectName, const String& PropName, const std::vector<Variant>& Params,
                                const Variant& Value);
  void AttachLanguages();
  void DetachLanguages();
  Integer GetValueById(Integer Id, Variant& Value);
  void SetValueById(Integer Id, const Variant& Value);
  // The member id of a dotted name from the global namespace, -1 when a part is
  // missing (GetValue leaves Value alone then).
  Integer GetMemberId(const String& Name);
  void GetValue(const String& Name, Variant& Value);
  void SetValue(const String& Name, const Variant& Value);
  void GetParam(const String& Name, Variant& Value);
  void SetParam(const String& Name, const Variant& Value);
  void AssignScript();
  // Binds Instance under Name for the scripts compiled from now on: a host
  // object definition of this scripter, owned by GlobalDefinitions' entry
  // OwnerIndex (-1: the global namespace). A name bound before is bound anew.
  // A component instance that is freed is unbound at once.
  void BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex = -1);
  // The snapshot of the script's calls, refilled by BuildCallStack (and after
  // every run).
  TCallStack& CallStack() { return FCallStack; }
  void BuildCallStack();
  // The module and line (from 0) of the nearest line marker at or before the
  // current position; -1 outside the code.
  String CurrentModuleName() const;
  Integer CurrentLineNumber() const;
  // The diagnostic dump (writes only while ZelDiagnosticDumps is on).
  void Dump() { DumpAll(); }
  void DumpAll() override;
  void DoDefine(const String& Name) override;
  void MakeRoutineDelegate(Integer SubId, Variant& V) override;
  void FreeRoutineDelegate(const Variant& V) override {
    // The table outlives the heap while the scripter goes: nothing is left to free.
    if (!FDestroying) FHeap.FreeObject(ValueToObject(V));
  }
  // A routine declared external: its library routine, bound when the run is
  // prepared (OnLoadDll may give the address); nullptr when SubId is none or
  // the binding failed (the failure's text is raised when it is called).
  TZELMethodDefinition* ExternalRoutine(Integer SubId);

  // ---- Modules.
  void CreateModule(const String& Name, const String& LanguageName = DefaultLanguage);
  void AppendSource(const String& ModuleName, const String& Text);
  void AppendSourceFromFile(const String& ModuleName, const String& FileName);
  // A unit that uses clauses name, to be loaded by the compile driver: its name,
  // and its source when known (empty: found as a file).
  void AddUsedModule(const String& Name, const String& Source, const String& Language, bool Silent);
  // OnUsedModule (else its published twin) for a unit a uses clause names.
  void FireUsedModule(const String& Name, const String& FileName, String& Source);

  // ---- The drivers.
  void SetState(Integer NewState);
  void SwitchState(Integer N);
  bool CompileScript(bool CheckOnly = false);
  bool CompileModule(const String& ModuleName, bool CheckOnly);
  void RunScript(Integer RunMode = rmRun, const String& ModuleName = String(), Integer LineNumber = 0);
  void ClearScript() { SwitchState(ZelSS::ssNone); }
  void Reset();
  void ResetRun();
  void InitRun();
  void PrepareRun();
  void BuildEntryStack();
  void RunEntries(Integer RunMode, Integer StopAt);
  Integer FindSeparator(const String& ModuleName, Integer LineNumber) const;
  const std::vector<Integer>& EntryStack() const { return FEntryStack; }
  // Binds names to members, chooses routines, checks assignments (the link of a
  // compile); afterwards IsError tells whether it failed.
  void Link();

  // ---- Compiled modules (the compiled-module stream, version 2).
  static constexpr Integer CompiledModuleVersion = 2;
  // Header pass (Full false): copies the record from the stream's position into
  // the module's Image, reads its header and moves past the record. Full load
  // (Full true, from the Image): appends the module's code, symbols and class
  // records to this scripter's tables, relocated. Every count, id and offset is
  // checked against the data; a bad record raises TZELScriptFailure.
  void LoadCompiledModule(TZELModule& M, TStream& Stream, bool Full);
  // A file found on the search paths whose first 32-bit value is below 32.
  bool IsCompiledFile(const String& FileName);
  // Adds the modules of a compiled file (header pass); answers their count.
  Integer AddCompiledFile(const String& FileName);
  String FindFile(const String& FileName) const;
  // Script source for a used unit given as a form file and its unit file (UnitFile
  // may be empty): the converted form, using those units of the unit file's uses
  // clause that the host registered. Raises the platform's file and stream errors.
  String ConvertFormUnit(const String& FormFile, const String& UnitFile, const String& LanguageName);

  String LastErrorText() const { return FError.Description; }
  Integer LastErrorLine() const { return FError.LineNumber; }
  void ShowError();
  // Shows the pending error unless it has been shown (OnShowError, else the box).
  void ShowPendingError() { ReportError(); }
  // Shows the pending error once: OnShowError when assigned, else the box.
  void ReportError();

  // The class record of a class id (script ids are symbols), nullptr when none.
  TZELClassRec* ClassRecOf(Integer ClassId) const { return FContext.ClassList.FindById(ClassId); }
  // The record of the class named by C's AncestorName, nullptr at the root.
  TZELClassRec* AncestorOf(const TZELClassRec* C) const;
  // The member named NameId in C or its ancestors (nearest first).
  TZELMemberRec* FindMember(TZELClassRec* C, Integer NameId, TZELClassRec** Found = nullptr) const;
  // The script routine the member call at code index N found last on an
  // object of O's class for the name NameId, with nothing added since that
  // the lookup rests on; 0 when there is none.
  Integer RememberedMethod(Integer N, Integer NameId, TZELScriptObject* O);
  // EVAL WITH's memory per code index: the with scope Scope (the top of the
  // with stack) answered there with a member of class Class that binds the
  // name (symbol Name, of name id NameId) to the scope's object (CheckKind: only while the name is a variable
  // or a member reference). Good while no member, class or host definition is
  // added and the name list stays; dropped with the class table and at each run.
  // What every site of a run of EVAL WITHs is checked against: the scope, its
  // object's class and the stamp of the generation, taken once for the run.
  struct TWithSite {
    const TZELClassRec* Class = nullptr;
    Integer Stamp = 0;
    Integer Scope = 0;
    Integer Name = 0;  // the symbol the site binds, and its name id
    Integer NameId = 0;
    bool CheckKind = false;
  };
  struct TWithSiteCheck {
    Integer Scope = 0;
    const TZELClassRec* Class = nullptr;
    Integer Stamp = 0;
    const TWithSite* Sites = nullptr;
    std::size_t Count = 0;
  };
  TWithSiteCheck WithSiteCheck(Integer Scope, const TZELClassRec* Class) const {
    return {Scope, Class, SiteStamp(), FWithSites.data(), FWithSites.size()};
  }
  bool WithSiteBinds(const TWithSiteCheck& K, Integer N, Integer Name, Integer NameId, bool& CheckKind) const {
    if (N < 0 || std::size_t(N) >= K.Count) return false;
    const TWithSite& w = K.Sites[std::size_t(N)];
    // (An empty slot has stamp 0, which is never current.)
    if (w.Class != K.Class || w.Stamp != K.Stamp || w.Scope != K.Scope || w.Name != Name || w.NameId != NameId)
      return false;
    CheckKind = w.CheckKind;
    return true;
  }
  // A number that stays while no member, class, host definition or name is
  // added, and never comes back once it changed.
  static Integer SiteStamp() { return LookupGeneration.load(std::memory_order_relaxed); }
  void RememberWithSite(Integer N, Integer Scope, const TZELClassRec* Class, Integer Name, Integer NameId,
                        bool CheckKind);
  // Imports the member Name of host class record C from its definitions; nullptr
  // when C's host class registers none.
  // Whether routine Id is an accessor of a static array's record.
  bool IsStaticArrayRoutine(Integer Id) const;
  TZELMemberRec* ImportHostMember(TZELClassRec* C, const String& Name, TZELClassRec** Found) const;
  // Frees the run-time objects nothing refers to any more: the roots are every
  // symbol's value, the host definitions' values, the pending error and the
  // Extra values (the host's own Variants a call of a script routine was
  // given or gave back); an object held by a field, an array element or a
  // property of a kept object is kept too.
  void CollectUnreferenced(const Variant* const* Extra = nullptr, Integer ExtraCount = 0);
  // A new instance of the script class C: its fields (own and inherited) with
  // their initial values.
  TZELScriptObject* NewInstance(TZELClassRec* C);
  // The script object that stands for a host object: the same object each time
  // for one instance (made on first use, bound to the scripter).
  TZELScriptObject* WrapHostObject(TObject* Instance);
  // The host class a class record stands for or descends from, nullptr when none.
  TClass HostClassOf(const TZELClassRec* C) const;
  // The class record named Name: a script class, or a registered host class
  // imported on demand; nullptr when neither.
  TZELClassRec* FindClassByName(const String& Name) {
    TZELClassRec* c = FContext.ClassList.FindByName(Name);
    return c ? c : ImportHostClass(Name);
  }
  // The class record of a registered host class, imported on demand.
  TZELClassRec* ImportHostClass(const String& Name);
  // The class object of class C (made on first use, lives with the scripter).
  Variant ClassObjectValue(TZELClassRec* C);

  // ---- Answers to the engine core.
  void SetError(const String& Message, Integer CodePos) override;
  void ClearError() override;
  void RunTerminated() override;
  void ChangedVariable(Integer Id) override;
  void DoPrint(const String& Text) override;
  String ValueToText(const Variant& V) override;
  void GetMember(const Variant& Obj, Integer NameId, Variant& Result) override;
  void PutMember(const Variant& Obj, Integer NameId, const Variant& Value) override;
  Variant* MemberSlot(const Variant& Obj, Integer NameId) override;
  bool CallOther(TZELCode& Code, Integer Callee, Integer ArgCount, Integer ResultId) override;
  // Host definitions by the index an imported symbol holds: 0 and above in the
  // global list, below 0 (negated) in this scripter's own list.
  TZELDefinition* DefinitionAt(Integer Index);
  // What a negative symbol id -Index answers: the global definition Index.
  bool HasDefinition(Integer Index) override;
  String DefinitionName(Integer Index) override;
  Integer DefinitionNameId(Integer Index) override;
  // The symbol kind of a host definition: host constants, objects and
  // interfaces keep their host kinds.
  Integer DefinitionKind(Integer Index) override;
  Integer DefinitionParamCount(Integer Index) override;
  TZELPointerInt DefinitionUserData(Integer Index) override;
  bool DefinitionParamByRef(Integer Index, Integer K) override;
  Variant* DefinitionValueSlot(Integer Index) override;
  void GetDefinitionValue(Integer Index, Variant& V) override;
  void PutDefinitionValue(Integer Index, const Variant& V) override;
  // Makes the host definition without owner named NameId visible to the script
  // (imported into the global namespace); the id its symbol has, or 0 when
  // there is no such definition.
  Integer ImportHostName(Integer NameId);
  // Reads (or, with Write, writes) the default property of the object Obj (of
  // its script class, else of its host class) with the ArgCount arguments on
  // the operand stack (a write's value last); false, nothing popped, when it
  // has none.
  bool CallDefaultProperty(TZELCode& C, const Variant& Obj, Integer ArgCount, Integer ResultId, bool Write);
  // Calls the routine a method value stands for (with the Self it was taken
  // with); false when D names no routine.
  bool CallDelegate(TZELCode& C, const TZELDelegate& D, Integer ArgCount, Integer ResultId);
  // A cast T(X) or X as T (the value on the operand stack): a class cast checks
  // the object's class and gives the object unchanged; a base type converts.
  void CastValue(TZELCode& C, Integer TypeId, Integer ResultId);
  Integer VirtualMethodOf(const Variant& Obj, Integer NameId) override;
  TZELMemberRec* FindMemberOfValue(const Variant& Obj, Integer NameId, bool& InAncestor) override;
  bool IsClassNameOf(const Variant& Obj, Integer NameId) override;
  bool IsVirtualMemberOf(Integer ClassId, Integer Id) override;
  bool DefinitionIsVirtual(Integer Index) override;
  void CopyValue(const Variant& V, Variant& Result) override;
  // A new record object with copies of O's fields: nested records are copied in
  // turn, arrays whole.
  TZELScriptObject* CopyRecordObject(TZELScriptObject* O, Integer Depth = 0);
  String ModuleName(Integer Index) override;
  String ModuleSourceLine(Integer Index, Integer Line) override;

  // Indexed reads and writes of a value (a string, a Variant array, an object
  // with a default property or used as an associative array), with the ArgCount
  // indexes on the operand stack (for a write the value above them). Both pop
  // what they are given and advance N; an index outside the value raises the
  // range error.
  void ReadIndexed(TZELCode& C, const Variant& Holder, Integer ArgCount, Integer ResultId);
  void WriteIndexed(TZELCode& C, Variant& Holder, Integer ArgCount);
  // The default property of a script class (or an ancestor), nullptr when none.
  TZELMemberRec* DefaultScriptProperty(TZELClassRec* C) const;
  // The default property a host object's class (or an ancestor) registered.
  static TZELPropertyDefinition* DefaultHostProperty(const TObject* Instance);

  // The class record of script arrays (nullptr while none is imported).
  TZELClassRec* ScriptArrayClass() { return FContext.ClassList.FindByName(u"TZelArray"); }
  // One value-to-text conversion lists the containers it is inside, so a
  // container reached through its own elements renders once: false when
  // Container is being rendered already.
  bool BeginRendering(const void* Container);
  void EndRendering(const void* Container);

  // The error object (what PendingError holds while an error is pending).
  Variant ErrorObjectValue() const { return FErrorObject->ToValue(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void BindParser(TZELParser* P);
  TZELParser* ParserFor(const String& Language);
  bool CompileModuleText(TZELModule* M, TZELParser* P, bool CheckOnly);
  void LoadUsedModules(bool CheckOnly);
  // The language of a used unit from its name's extension or its text; empty
  // when neither tells.
  String UsedModuleLanguage(const String& Name, const String& Text);
  void LoadHeader(TZELModule& M, TStream& S);
  // Reloads a module read from a compiled image; false after an error.
  bool ReloadCompiledModule(TZELModule& M);
  void CollectRunObjects();
  // Runs code from From to its HALT (Nested: to the next HALT OR NOP, after the
  // mode directives before it) as a nested run; a pending error afterwards is
  // raised with its description.
  void RunInitializer(Integer From, bool Nested);
  // At the start of a run: each class record's initialization code and the
  // initial values of its class-level fields (globals of programs and units).
  void RunClassInitializations();
  // Empties the class table; the objects whose class records go with it are freed.
  void ClearClassTable();
  // CallOther for a call that what its site remembers does not answer.
  [[gnu::noinline]] bool CallOtherLookup(TZELCode& Code, Integer Callee, Integer ArgCount, Integer ResultId);
  // Reads the published property Info of O's instance into ResultId.
  [[gnu::noinline]] void ReadSiteProperty(TZELCode& C, TZELScriptObject* O, PPropInfo Info, Integer ResultId);
  // Calls a script routine as a method of the object Self.
  void CallMethod(TZELCode& C, Integer Routine, Integer ArgCount, Integer ResultId, const Variant& Self);

  std::unique_ptr<TZELSymbolTable> FSymbols;
  std::unique_ptr<TZELCode> FCode;
  TZELCompileContext FContext;
  TZELParserList FParsers;
  TZELModules FModules;
  TZELScriptObjectList FHeap;
  TZELError FError;
  TZELDefinitionList FDefinitions{false};
  TZELMethodBody FMethodBody{this};
  TZELScriptObject* FErrorObject = nullptr;
  std::vector<Integer> FEntryStack;
  std::vector<TZELCompileContext::TUsedModule> FUsedModules;
  std::unordered_map<Integer, TZELScriptObject*> FClassObjects;
  std::unordered_map<const TObject*, TZELScriptObject*> FHostWrappers;
  // Call sites (code indexes) that read a published host property or called a
  // method of a script object, with what the member lookup found there for that
  // object's class; dropped with the code's classes and at each run.
  struct TPropertySite {
    struct TGeneration {
      Integer Value = 0;  // LookupGeneration when the site was filled
    };
    Integer NameId = 0;
    const TZELClassRec* Class = nullptr;
    TClass HostClass = nullptr;
    PPropInfo Info = nullptr;
    TGeneration Generation;
    Integer RoutineId = 0;  // the method found, or 0 for a property
    // The C++ type of the host instance met there (a cheaper key than its
    // class, which is asked of the instance).
    const std::type_info* HostType = nullptr;
    // A published Integer property read straight through its accessor (the
    // instance's type is the one its info was found on).
    bool DirectInteger = false;
  };
  static const std::type_info* HostTypeOf(const TZELScriptObject* O) {
    return O->Instance ? &typeid(*O->Instance) : nullptr;
  }
  void RememberSite(Integer N, TPropertySite Site, const TZELScriptObject* O);
  // Whether what site P found holds at a call on O: the same name, class, host
  // class and generation.
  bool SiteMatches(const TPropertySite& P, Integer NameId, const TZELScriptObject* O) const {
    return P.NameId == NameId && P.Class == O->ClassRec && P.HostType == HostTypeOf(O) && SameGeneration(P.Generation);
  }
  // The sites by code index (a slot per instruction, made on first use).
  class TSiteTable {
   public:
    TPropertySite* Find(Integer N) {
      return N >= 0 && std::size_t(N) < FSlots.size() && FSlots[std::size_t(N)].NameId != 0 ? &FSlots[std::size_t(N)]
                                                                                           : nullptr;
    }
    TPropertySite& operator[](Integer N) {
      if (std::size_t(N) >= FSlots.size()) FSlots.resize(std::size_t(N) + 1);
      return FSlots[std::size_t(N)];
    }
    void clear() { FSlots.clear(); }

   private:
    std::vector<TPropertySite> FSlots;
  };
  TSiteTable FPropertySites;
  std::vector<TWithSite> FWithSites;
  static TPropertySite::TGeneration PropertySiteGeneration() { return {LookupGeneration.load(std::memory_order_relaxed)}; }
  static bool SameGeneration(const TPropertySite::TGeneration& G) { return G.Value == LookupGeneration.load(std::memory_order_relaxed); }
  // Host class records (by id) and name ids known to have no host member
  // definition of that name; valid while the definition count stays and the
  // name list does not start again.
  mutable std::unordered_set<Int64> FNoHostMember;
  mutable Integer FNoHostMemberCount = -1;
  mutable Integer FNoHostMemberNames = 0;
  // Recent member lookups by class record and name id, direct-mapped; an entry
  // is good while its generation stays and is dropped with the class table.
  struct TMemberLookup {
    const TZELClassRec* Class = nullptr;
    Integer NameId = 0;
    TPropertySite::TGeneration Generation;
    TZELMemberRec* Member = nullptr;
    TZELClassRec* Found = nullptr;
  };
  static constexpr std::size_t MemberLookupSlots = 256;
  mutable std::vector<TMemberLookup> FMemberLookups;
  TZELMemberRec* FindMemberUncached(TZELClassRec* C, Integer NameId, TZELClassRec** Found) const;
  bool FShown = false;
  std::vector<const void*> FRendering;
  TStringList* FSearchPathesList = nullptr;
  bool FSearchPathesEdited = false;
  void SearchPathesChanged(TObject* Sender);
  std::unique_ptr<TZELEventHandlerList> FEventHandlers;
  TCallStack FCallStack;
  bool FSyncHookInstalled = false;
  bool FDestroying = false;
  struct TExternalRoutine {
    std::unique_ptr<TZELMethodDefinition> Definition;
    String Failure;
  };
  std::unordered_map<Integer, TExternalRoutine> FExternals;
  // Calls of external routines go through their delegates (the CALL's Alt).
  void BindExternalCalls();
};

// The engine's scripter behind Base; nil for none or a bare engine.
inline TZelScripter* AsZelScripter(TZELBaseScripter* Base) { return Base ? Base->EngineScripter() : nullptr; }
// As AsZelScripter, raising the engine's internal error where there is none.
[[noreturn]] void RaiseNoEngineScripter();
inline TZelScripter& ZelScripterOf(TZELBaseScripter* Base) {
  TZelScripter* s = AsZelScripter(Base);
  if (!s) RaiseNoEngineScripter();
  return *s;
}
