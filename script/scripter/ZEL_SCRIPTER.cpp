#include "script/scripter/ZEL_SCRIPTER.h"

#include "script/host/ZEL_STDNAMESPACE.h"

#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/scripter/ZelScripter.h"
#include "script/runtime/CODE_ITEMS.h"

#include "platform/rtl/SysUtils.h"
#include "script/objects/ZEL_INTERFACES.h"
#include "script/objects/ZEL_PROPS.h"
#include "script/runtime/CODE_HOST.h"

ZEL_IMPLEMENT_CLASS(TZelScripter, u"ZEL_SCRIPTER")
ZEL_IMPLEMENT_CLASS(TCallStack, u"ZEL_SCRIPTER")
ZEL_IMPLEMENT_CLASS(TCallStackRecord, u"ZEL_SCRIPTER")

bool CallRoutineById(TZELCode& C, Integer Callee, Integer ArgCount, bool Whole, Integer ResultId, Variant* SelfValue);

TZelScripter::TZelScripter(TComponent* AOwner)
    : TZELBaseScripter(AOwner),
      FSearchPathesList(new TStringList()),
      FEventHandlers(std::make_unique<TZELEventHandlerList>()) {
  FEngineScripter = this;
  FSearchPathesList->SetOnChange(Bind(this, &TZelScripter::SearchPathesChanged));
  FHeap.Scripter = this;
  FSymbols = std::make_unique<TZELSymbolTable>(this);
  FCode = std::make_unique<TZELCode>(this, FSymbols.get());
  FContext.Bind(this, FSymbols.get(), FCode.get());
  FContext.ModuleSource = [this](const String& Name) {
    TZELModule* m = FModules.Find(Name);
    return m ? m->Text : String();
  };
  // The published events the compiler and the run loop report to.
  FContext.OnDefine = [this](const String& Name) { DoDefine(Name); };
  FContext.OnInclude = [this](const String& FileName, String& Source) {
    // A handler that gives no text leaves the file to be read.
    if (!FOnInclude) return false;
    Source.clear();
    FOnInclude(this, FileName, Source);
    return !Source.empty();
  };
  FCode->OnRunningUpdate = [this] {
    if (FOnRunningUpdate) FOnRunningUpdate(this);
  };
  FCallStack.Scripter = this;
  auto* pascal = new TZELPascalParser();
  // The settings of the default Pascal language: units named by uses clauses
  // are modules to load.
  pascal->NamespaceAsModule = true;
  pascal->FileExtension = u".pp";
  FParsers.Add(pascal);
  FErrorObject = FHeap.NewObject(nullptr, 0);
  FErrorObject->Instance = &FError;
  FDefinitions.AddObject(u"ErrorObject", &FError, nullptr)->Value = FErrorObject->ToValue();
  Names()->Add(u"prototype");
  Names()->Add(u"constructor");
  TZELBaseScripter::ClearError();
  SetState(ssNone);
  AttachLanguages();
}

TZelScripter::~TZelScripter() {
  FEventHandlers->Clear();
  DetachLanguages();
  delete FSearchPathesList;
  FCode->UnwindCallsTo(0, 0);
  FHeap.Clear();
  FDestroying = true;
}

// ---- modules -------------------------------------------------------------------

void TZelScripter::CreateModule(const String& Name, const String& LanguageName) {
  UpdateSearchPathes();
  FModules.AddModule(Name, LanguageName);
}

void TZelScripter::AppendSource(const String& ModuleName, const String& Text) {
  TZELModule* m = FModules.Find(ModuleName);
  if (!m) RaiseScriptFailure(errModuleNotFound, {ModuleName});
  m->Text += Text;
  SetState(ssReadyToCompile);
}

void TZelScripter::AppendSourceFromFile(const String& ModuleName, const String& FileName) {
  if (!FileExists(FileName)) return;
  TZELModule* m = FModules.Find(ModuleName);
  if (!m) RaiseScriptFailure(errModuleNotFound, {ModuleName});
  auto* sl = new TStringList();
  try {
    sl->LoadFromFile(FileName);
  } catch (...) {
    delete sl;
    throw;
  }
  m->Text += sl->GetText();
  m->FileName = FileName;
  delete sl;
}

void TZelScripter::FireUsedModule(const String& Name, const String& FileName, String& Source) {
  if (OnUsedModule)
    OnUsedModule(*this, Name, FileName, Source);
  else if (FOnUsedModule)
    FOnUsedModule(this, Name, FileName, Source);
}

void TZelScripter::AddUsedModule(const String& Name, const String& Source, const String& Language, bool Silent) {
  for (const auto& u : FUsedModules)
    if (SameText(u.Name, Name)) return;
  FUsedModules.push_back({Name, Source, Language, Silent});
}

// ---- states --------------------------------------------------------------------

void TZelScripter::SetState(Integer NewState) {
  const Integer old = State;
  if (OnChangeState && NewState != old) OnChangeState(*this, old, NewState);
  if (FOnChangeState && NewState != old) FOnChangeState(this, old, NewState);
  State = NewState;
  if (NewState == ssReadyToCompile && FSymbols->Count() > TZELSymbolTable::NonameNamespaceId) {
    // Back to the built-in entries up to and including the global namespace;
    // the records and slots above are cleared, not left for reuse with stale
    // fields.
    FCode->UnwindCallsTo(0, 0);
    FSymbols->ResetToPredefined();
  }
}

void TZelScripter::SwitchState(Integer N) {
  switch (N) {
    case ssNone:
      if (State != ssNone) {
        FModules.Clear();
        Reset();
      }
      SetState(ssNone);
      ClearError();
      break;
    case ssReadyToCompile:
      if (State == ssRunning) ResetRun();
      if (State >= ssCompiling) Reset();
      SetState(ssReadyToCompile);
      break;
    case ssCompiling:
      SetState(ssReadyToCompile);
      SetState(ssCompiling);
      FContext.LineCount = 0;
      for (Integer i = 0; i < FModules.Count(); ++i) {
        CompileModule(FModules.Items(i)->Name, false);
        if (IsError()) break;
      }
      SwitchState(ssCompiled);
      break;
    case ssCompiled: SetState(ssCompiled); break;
    case ssLinking: SetState(ssLinking); break;
    case ssReadyToRun:
      if (State == ssReadyToCompile) {
        SwitchState(ssCompiling);
        if (!IsError()) SwitchState(ssReadyToRun);
      } else if (State == ssCompiled) {
        PrepareRun();
      } else if (State == ssPaused || State == ssTerminated) {
        ResetRun();
      }
      SetState(ssReadyToRun);
      break;
    case ssRunning:
      SetState(ssRunning);
      FCode->Terminated = false;
      break;
    case ssPaused:
      if (State == ssTerminated) {
        ResetRun();
        InitRun();
      }
      SetState(ssPaused);
      FCode->RunMode = rmTraceInto;
      break;
    case ssTerminated:
      SetState(ssTerminated);
      FCode->Terminated = true;
      FCode->N = FCode->Card;
      break;
    default: break;
  }
}

void TZelScripter::Reset() {
  // Bound host events go back to what they were before anything else goes.
  FEventHandlers->Clear();
  RunFlag = false;
  FCode->UnwindCallsTo(0, 0);
  FHeap.CollectAll();
  FSymbols->ResetToPredefined();
  FExternals.clear();
  ClearClassTable();
  FCode->Reset();
  SetState(ssReadyToCompile);
  FUsedModules.clear();
  FContext.UsedModules.clear();
  FContext.CompilerDirectives.clear();
  DefaultParams()->Clear();
  FContext.IDRecs.Clear();
  FContext.CallRecs.Clear();
  FContext.TypeAliasList.clear();
  FContext.ModuleNamespaces.clear();
  FEntryStack.clear();
  // Class objects and what the script made are gone; objects bound to the host
  // (the error record) stay.
  std::vector<TZELScriptObject*> keep{FErrorObject};
  FHeap.CollectAll();
}

void TZelScripter::ResetRun() {
  FPropertySites.clear();
  FWithSites.clear();
  FMemberLookups.clear();
  FSymbols->ResetRun();
  FCode->ResetForRerun();
  CollectRunObjects();
  FEntryStack.clear();
}

void TZelScripter::ClearClassTable() {
  FPropertySites.clear();
  FWithSites.clear();
  FHeap.ClearExcept(FErrorObject);
  FClassObjects.clear();
  FHostWrappers.clear();
  FContext.ClassList.Clear();
  FNoHostMember.clear();
  FMemberLookups.clear();
}

void TZelScripter::CollectRunObjects() {
  std::vector<const Variant*> roots;
  FHeap.Collect(roots);
}

void TZelScripter::InitRun() {
  FSymbols->SaveState();
  FCode->SaveRunState();
  BuildEntryStack();
}

void TZelScripter::BuildEntryStack() {
  FEntryStack.clear();
  for (Integer i = 0; i < FCode->FinalEntries.Count(); ++i) FEntryStack.push_back(FCode->FinalEntries.Items(i));
  FEntryStack.push_back(0);
  for (Integer i = 0; i < FCode->InitEntries.Count(); ++i) FEntryStack.push_back(FCode->InitEntries.Items(i));
  FEntryStack.push_back(-1);
}

void TZelScripter::PrepareRun() {
  // Host names the code looks up by name are imported before any run: symbols
  // made while a run goes are dropped at its end, and the next run would find
  // the name bound to a symbol that is gone.
  for (Integer i = 1; i <= FCode->Card; ++i) {
    const TZelInstruction& I = FCode->Item(i);
    if (I.Op == OP_EVAL_WITH && I.Res > 0) ImportHostName(FSymbols->NameId(I.Res));
  }
  const Integer want = FSymbols->RoutineCount() * FSymbols->MaxLocals * 16 + FSymbols->Used() + StackSize;
  FSymbols->ValueBlock().Regrow(want);
  FCode->SaveOriginalOps();
  FSymbols->AllocateInitialFrames();
  FSymbols->DelegateRoutines(1);
  BindExternalCalls();
  SetState(ssReadyToRun);
}

// ---- compiling -------------------------------------------------------------------

TZELParser* TZelScripter::ParserFor(const String& Language) {
  return FParsers.FindByLanguage(Language.empty() ? String(DefaultLanguage) : Language);
}

void TZelScripter::BindParser(TZELParser* P) { P->BindScripter(&FContext); }

bool TZelScripter::CompileModule(const String& ModuleName, bool CheckOnly) {
  TZELModule* m = FModules.Find(ModuleName);
  if (!m) throw Exception(Format(errModuleNotFound, {ModuleName}));
  TZELParser* p = ParserFor(m->LanguageName);
  if (!p) throw Exception(String(errUnregisteredLanguage) + m->LanguageName);
  ApplyLanguageSettings(*this, *p);
  return CompileModuleText(m, p, CheckOnly);
}

bool TZelScripter::CompileModuleText(TZELModule* M, TZELParser* P, bool CheckOnly) {
  BindParser(P);
  M->S1 = FSymbols->Count() + 1;
  M->P1 = FCode->Card + 1;
  M->C1 = FContext.ClassList.Count() + 1;
  const Integer index = FModules.IndexOf(M->Name);
  FContext.UsedModules.clear();
  // The language's own namespace (its run-time library), when the host
  // registered one, is in scope for every module of that language.
  FindClassByName(P->LanguageName + u"Namespace");
  bool ok = P->CompileModuleText(M->Text, index, CheckOnly);
  M->S2 = FSymbols->Count();
  M->P2 = FCode->Card;
  M->C2 = FContext.ClassList.Count();
  for (const auto& u : FContext.UsedModules) AddUsedModule(u.Name, u.Source, u.Language, u.Silent);
  if (!ok && P->LastErrorMessage == errLabelNotFound && FCode->Card >= M->P1) {
    // A jump to a label never placed: the code ends at that jump, whose line is
    // the error's line.
    FCode->N = FCode->Card;
    SetError(P->LastErrorMessage, FCode->Item(FCode->Card).TextPos);
    if (!CheckOnly) ReportError();
  } else if (!ok) {
    if (!IsError()) SetError(P->LastErrorMessage, P->LastErrorColumn);
    // The scanner knows the line of the failure; the code position may not.
    FError.ModuleName = M->Name;
    FError.FileName = M->FileName;
    if (P->LastErrorLine >= 0) {
      FError.LineNumber = P->LastErrorLine + 1;
      FError.Line = M->LineText(P->LastErrorLine);
      FError.Position = P->LastErrorColumn;
      FError.TextPosition = M->TextPositionOf(FError.LineNumber, std::max<Integer>(P->LastErrorColumn, 0));
    }
    if (!CheckOnly) ReportError();
  }
  return ok;
}

void TZelScripter::LoadUsedModules(bool CheckOnly) {
  while (!FUsedModules.empty()) {
    std::vector<TZELCompileContext::TUsedModule> work;
    for (const auto& u : FUsedModules) {
      String unit = u.Name;
      // A uses-clause name carries the language's file extension.
      String base = unit;
      if (size_t dot = base.rfind(u'.'); dot != String::npos) base = base.substr(0, dot);
      // A unit already compiled (or a namespace the host registered) is there.
      if (FModules.IndexOf(base) < 0 && FModules.IndexOf(unit) < 0 && !FContext.ClassList.FindByName(base) &&
          !(GlobalDefinitions && GlobalDefinitions->FindClass(base)))
        work.push_back(u);
    }
    FUsedModules.clear();
    for (const auto& u : work) {
      String base = u.Name;
      if (size_t dot = base.rfind(u'.'); dot != String::npos) base = base.substr(0, dot);
      String source = u.Source;
      String fileName;
      bool byBaseName = false;  // found as the unit's name + ".pas", not as named
      if (source.empty() && IsCompiledFile(u.Name)) {
        // A compiled file: each of its modules is added and loaded.
        const Integer before = FModules.Count();
        AddCompiledFile(u.Name);
        for (Integer i = before; i < FModules.Count(); ++i)
          if (!ReloadCompiledModule(*FModules.Items(i))) return;
        continue;
      }
      if (source.empty()) FireUsedModule(base, String(), source);
      if (source.empty()) {
        for (const String& f : {u.Name, base + u".pas"}) {
          String found = FContext.ResolveFile(f);
          if (found.empty())
            for (const String& dir : SearchPathes)
              if (FileExists(dir + f)) {
                found = dir + f;
                break;
              }
          if (!found.empty()) {
            fileName = found;
            byBaseName = f != u.Name;
            break;
          }
        }
        if (fileName.empty()) {
          if (u.Silent) continue;
          SetError(Format(errFileNotFound, {u.Name}), 0);
          ReportError();
          return;
        }
      }
      // A unit found by its name with a form file beside it is the form converted
      // to script.
      if (const String form = ChangeFileExt(fileName, u".dfm"); byBaseName && FileExists(form)) {
        try {
          source = ConvertFormUnit(form, fileName, u.Language);
        } catch (const Exception& E) {
          SetError(E.Message, 0);
          FError.FileName = form;
          ReportError();
          return;
        }
        fileName.clear();
      }
      CreateModule(base, String());
      TZELModule* m = FModules.Find(base);
      if (fileName.empty())
        m->Text += source;
      else
        AppendSourceFromFile(base, fileName);
      m->LanguageName = UsedModuleLanguage(u.Name, m->Text);
      if (m->LanguageName.empty()) {
        PendingError = Variant(String(errUnknownLanguage));
        RaiseScriptFailure(errUnknownLanguage);
      }
      CompileModule(base, CheckOnly);
      if (IsError()) return;
    }
  }
}

bool TZelScripter::CompileScript(bool CheckOnly) {
  ClearError();
  FCode->Reset();
  FSymbols->ResetToPredefined();
  FExternals.clear();
  ClearClassTable();
  FContext.IDRecs.Clear();
  FContext.CallRecs.Clear();
  DefaultParams()->Clear();
  FUsedModules.clear();
  if (FModules.Count() == 0) RaiseScriptFailure(errNoModulesToCompile);
  if (FOnBeforeCompileStage) FOnBeforeCompileStage(this);
  // The scanner reports every token only to a host that listens.
  if (FOnCompilerProgress)
    FContext.OnCompilerProgress = [this](Integer ModuleIndex) {
      if (FOnCompilerProgress) FOnCompilerProgress(this, ModuleIndex);
    };
  else
    FContext.OnCompilerProgress = nullptr;
  SetState(ssCompiling);
  FContext.LineCount = 0;
  for (Integer i = 0; i < FModules.Count(); ++i) {
    TZELModule* m = FModules.Items(i);
    if (m->IsSource)
      CompileModule(m->Name, CheckOnly);
    else
      ReloadCompiledModule(*m);
    if (IsError()) break;
  }
  if (!FUsedModules.empty()) LoadUsedModules(CheckOnly);
  SwitchState(ssCompiled);
  if (!IsError() && !CheckOnly) {
    Link();
    if (IsError()) ReportError();
  }
  if (IsError() || CheckOnly)
    SwitchState(ssReadyToCompile);
  else
    PrepareRun();
  if (FOnAfterCompileStage) FOnAfterCompileStage(this);
  return !IsError();
}

// ---- running ---------------------------------------------------------------------

Integer TZelScripter::FindSeparator(const String& ModuleName, Integer LineNumber) const {
  Integer m = FModules.IndexOf(ModuleName);
  if (m < 0 || LineNumber == 0) return -1;
  for (Integer i = 1; i <= FCode->Card; ++i) {
    const TZelInstruction& I = FCode->Item(i);
    if (I.Op == OP_SEPARATOR && I.Arg1 == m && I.Arg2 == LineNumber) return i;
  }
  return -1;
}

void TZelScripter::RunScript(Integer RunMode, const String& ModuleName, Integer LineNumber) {
  if (State < ssReadyToRun) {
    CompileScript(false);
    if (IsError()) return;
  }
  if (FOnBeforeRunStage) FOnBeforeRunStage(this);
  // The run loop asks for the host's synchronisation only when a host listens:
  // the question costs every call.
  if (FOnRunningSync) {
    FCode->OnRunningSync = [this] {
      if (FOnRunningSync) FOnRunningSync(this);
    };
    FSyncHookInstalled = true;
  } else if (FSyncHookInstalled) {
    FCode->OnRunningSync = nullptr;
    FSyncHookInstalled = false;
  }
  RunFlag = true;
  if (State == ssReadyToRun) {
    InitRun();
  } else if (State == ssTerminated) {
    ResetRun();
    InitRun();
  }
  if (IsError()) return;
  const Integer sep = FindSeparator(ModuleName, LineNumber);
  // A module named with line 0 runs that module's code from its start in place
  // of the main code; the initialization and finalization sections keep their
  // places around it.
  TZELModule* named = ModuleName.empty() ? nullptr : FModules.Find(ModuleName);
  if (LineNumber == 0 && named) {
    for (Integer& e : FEntryStack)
      if (e == 0) e = named->P1 - 1;
  }
  if (RunMode == rmRunToLine || RunMode == rmRunToNextSeparator || sep == -1) {
    RunEntries(RunMode, sep);
  } else {
    FCode->N = sep - 1;
    RunEntries(RunMode, -1);
  }
  BuildCallStack();
  if (FCode->HaltGlobal && FOnHalt) FOnHalt(this);
  if (FOnAfterRunStage) FOnAfterRunStage(this);
}

void TZelScripter::RunEntries(Integer RunMode, Integer StopAt) {
  for (;;) {
    if (IsError()) return;
    SetState(ssRunning);
    if (FCode->N == 0 && !FEntryStack.empty() && FEntryStack.back() == -1) {
      FEntryStack.pop_back();
      try {
        RunClassInitializations();
      } catch (const Exception&) {
        // the error is pending: it is shown below and ends the run
      }
      FCode->WithStack.Clear();
      FCode->WithStack.Push(TZELSymbolTable::NonameNamespaceId);
      if (!FEntryStack.empty()) {
        FCode->N = FEntryStack.back();
        FEntryStack.pop_back();
      }
      FCode->Breakpoints.ResetHits();
    }
    if (!IsError()) {
      FCode->Terminated = false;
      FCode->Run(RunMode, StopAt > 0 ? StopAt : 0);
    }
    if (IsError()) ReportError();
    if (!FCode->Terminated && !IsError()) {
      SetState(ssPaused);
      return;
    }
    if (IsError() || FEntryStack.empty() || FEntryStack.back() == -1) {
      SetState(ssTerminated);
      FCode->N = 0;
      // What the run made and left nowhere goes; objects the script still
      // holds stay for the host's later calls into it.
      CollectUnreferenced();
      return;
    }
    FCode->N = FEntryStack.back();
    FEntryStack.pop_back();
  }
}

// ---- errors ------------------------------------------------------------------

bool TZelScripter::IsStaticArrayRoutine(Integer Id) const {
  if (Id <= 0 || Id >= FSymbols->Count() || FSymbols->Kind(Id) != KindSUB) return false;
  const TZELClassRec* rec = ClassRecOf(FSymbols->Level(Id));
  return rec && rec->Kind == 2 && rec->Name.rfind(u"__", 0) == 0;
}

void TZelScripter::SetError(const String& Message, Integer CodePos) {
  if (State == ssCompiling) FError.ScriptTime = u"Compile-time";
  if (State == ssRunning) FError.ScriptTime = u"Run-time";
  // The run loop reports the failing instruction; its place in the text is the
  // column the instruction was compiled from.
  const Integer runN = FCode->N;
  if (State == ssRunning && CodePos == FCode->N) {
    // The accessors of a static array are compiled from text of the compiler's
    // own: an error inside them is the error of the statement that reached the
    // array, found through the call frames.
    Integer sub = 0, callN = 0, args = 0;
    const Integer routine = FCode->RoutineStack.Count() > 0 ? Integer(FCode->RoutineStack.Top()) : 0;
    if (IsStaticArrayRoutine(routine) && FCode->DebugInfo.FrameAt(1, sub, callN, args) && sub == routine)
      for (Integer depth = 1; depth < 1000 && FCode->DebugInfo.FrameAt(depth, sub, callN, args) &&
                              IsStaticArrayRoutine(sub) && callN >= 1 && callN <= FCode->Card;
           ++depth)
        FCode->N = CodePos = callN;
  }
  if (State == ssRunning && CodePos == FCode->N && CodePos >= 1 && CodePos <= FCode->Card)
    CodePos = FCode->Item(CodePos).TextPos;
  const Integer module = FCode->CurrentModuleIndex();
  const Integer line = FCode->CurrentLine();
  FCode->N = runN;
  FError.Description = Message;
  FError.MethodId = FCode->CurrentMethodId();
  TZELModule* m = FModules.Items(module);
  if (m && EvalDepth == 0) {
    FError.ModuleName = m->Name;
    if (!m->FileName.empty()) FError.FileName = m->FileName;
    FError.Line = line >= 0 && line < m->LineCount() ? m->LineText(line) : String();
    FError.LineNumber = line + 1;
    FError.Position = CodePos;
    FError.TextPosition = m->TextPositionOf(FError.LineNumber, std::max<Integer>(CodePos, 0));
  }
  LastErrorMessage = Message;
  LastErrorPos = CodePos;
  PendingError = FDefinitions.Records(0)->Value;
  FShown = false;
}

void TZelScripter::ClearError() {
  TZELBaseScripter::ClearError();
  FShown = false;
}

void TZelScripter::ReportError() {
  // One error is shown once, however many drivers see it pending.
  if (FShown) return;
  FShown = true;
  if (OnShowError)
    OnShowError(*this);
  else if (FOnShowError)
    FOnShowError(this);
  else
    ShowError();
}

void TZelScripter::ShowError() {
  ShowEngineMessage(Format(errErrorBoxFormat,
                           {FError.Description, FError.ModuleName, FError.LineNumber, FError.Line}));
}

void TZelScripter::RunTerminated() {}

// Compiler temporaries carry a "$" in their names and are not announced.
void TZelScripter::ChangedVariable(Integer Id) {
  if (!FOnChangedVariable || SymbolTable()->NameText(Id).find(u'$') != String::npos) return;
  FOnChangedVariable(this, Id);
}

String TZelScripter::ModuleName(Integer Index) {
  TZELModule* m = FModules.Items(Index);
  return m ? m->Name : String();
}

String TZelScripter::ModuleSourceLine(Integer Index, Integer Line) {
  TZELModule* m = FModules.Items(Index);
  return m ? m->LineText(Line) : String();
}

void TZelScripter::DoPrint(const String& Text) {
  if (OnPrint)
    OnPrint(*this, Text);
  else if (FOnPrint)
    FOnPrint(this, Text);
  else
    TZELBaseScripter::DoPrint(Text);
}

String TZelScripter::ValueToText(const Variant& V) {
  const Variant* v = Dereference(&V);
  if (TZELScriptObject* o = ValueToObject(*v)) {
    if (!FHeap.IsAlive(o)) return u"nil";
    if (auto* a = dynamic_cast<TZELArray*>(o->Instance)) return a->ToText();
    // A static array is a record of the compiler's (named "__" and its id)
    // keeping its elements in the field fItems: it prints as those elements.
    if (o->ClassRec && o->ClassRec->Kind == 2 && o->ClassRec->Name.rfind(u"__", 0) == 0)
      if (Variant* items = o->FindProperty(Names()->Lookup(u"fItems")); items && IsScriptArrayValue(*items))
        return ValueToText(*items);
    if (o == FErrorObject) return FError.Description;
    if (o->ClassRec) return u"[object " + o->ClassRec->Name + u"]";
    return u"[object]";
  }
  if (VarIsArray(*v)) {
    // Brackets per dimension, the last dimension outermost; a Boolean element
    // reads true or false.
    const Integer dims = VarArrayDimCount(*v);
    std::vector<Integer> idx(static_cast<size_t>(dims));
    std::function<String(Integer)> level = [&](Integer d) -> String {
      if (d == 0) {
        const Variant e = VarArrayGet(*v, idx.data(), dims);
        if (e.VType == varBoolean) return e.VBoolean ? u"true" : u"false";
        return IsUndefined(e) ? String(u"null") : ValueToText(e);
      }
      String t = u"[";
      for (Integer i = VarArrayLowBound(*v, d); i <= VarArrayHighBound(*v, d); ++i) {
        if (i > VarArrayLowBound(*v, d)) t += u",";
        idx[size_t(d - 1)] = i;
        t += level(d - 1);
      }
      return t + u"]";
    };
    return level(dims);
  }
  return TZELBaseScripter::ValueToText(V);
}

bool TZelScripter::BeginRendering(const void* Container) {
  if (std::find(FRendering.begin(), FRendering.end(), Container) != FRendering.end()) return false;
  FRendering.push_back(Container);
  return true;
}

void TZelScripter::EndRendering(const void* Container) { std::erase(FRendering, Container); }

// ---- classes and objects --------------------------------------------------------

TZELClassRec* TZelScripter::AncestorOf(const TZELClassRec* C) const {
  if (!C || C->AncestorName.empty()) return nullptr;
  TZELClassRec* a = FContext.ClassList.FindByName(C->AncestorName);
  // A registered host class is imported the first time a class needs it.
  if (!a) a = const_cast<TZelScripter*>(this)->ImportHostClass(C->AncestorName);
  return a == C ? nullptr : a;
}

TZELClassRec* TZelScripter::ImportHostClass(const String& Name) {
  if (!GlobalDefinitions) return nullptr;
  TZELClassDefinition* d = GlobalDefinitions->FindClass(Name);
  if (!d) return nullptr;
  std::vector<TZELClassDefinition*> chain;
  for (TZELClassDefinition* k = d; k && chain.size() < 1000; k = k->Ancestor) chain.push_back(k);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Import(*this);
  return FContext.ClassList.FindByName(Name);
}

TClass TZelScripter::HostClassOf(const TZELClassRec* C) const {
  for (Integer depth = 0; C && depth < 1000; ++depth, C = AncestorOf(C))
    if (C->Id < 0 && GlobalDefinitions && -C->Id < GlobalDefinitions->Count())
      if (auto* d = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(-C->Id)))
        if (d->HostClass) return d->HostClass;
  return nullptr;
}

TZELScriptObject* TZelScripter::WrapHostObject(TObject* Instance) {
  if (!Instance) return nullptr;
  auto it = FHostWrappers.find(Instance);
  if (it != FHostWrappers.end() && FHeap.IsAlive(it->second) && it->second->Instance == Instance) return it->second;
  TZELClassRec* rec = nullptr;
  if (GlobalDefinitions)
    for (TClass k = Instance->ClassType(); k && !rec; k = k->Parent)
      if (TZELClassDefinition* d = GlobalDefinitions->FindClassByHost(k)) rec = ImportHostClass(d->Name);
  TZELScriptObject* o = FHeap.NewObject(rec, 0);
  o->Instance = Instance;
  FHostWrappers[Instance] = o;
  // A component tells the scripter when it goes, so its wrapper lets go of it.
  if (auto* c = dynamic_cast<TComponent*>(Instance); c && c != this) c->FreeNotification(this);
  return o;
}

namespace {
// The class record imported for the engine's array class.
bool IsArrayClass(const TZELClassRec* C) {
  if (!C || C->Id >= 0 || !GlobalDefinitions || -C->Id >= GlobalDefinitions->Count()) return false;
  auto* k = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(-C->Id));
  return k && k->HostClass == TZELArray::StaticClass();
}
}  // namespace

TZELMemberRec* TZelScripter::ImportHostMember(TZELClassRec* C, const String& Name, TZELClassRec** Found) const {
  auto* owner = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(-C->Id));
  // The root class's methods are the engine's own (freeing, class queries), and
  // so are the array class's: array values answer them through the array methods.
  if (!owner || owner->HostClass == TObject::StaticClass() || owner->HostClass == TZELArray::StaticClass())
    return nullptr;
  // A host class registered in more than one unit has a definition in each; the
  // record of its name stands for all of them.
  std::vector<TZELClassDefinition*> owners{owner};
  if (owner->HostClass)
    for (Integer i = 0; i < GlobalDefinitions->ClassIndex.Count(); ++i)
      if (auto* k = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(GlobalDefinitions->ClassIndex.Items(i)));
          k && k != owner && k->HostClass == owner->HostClass)
        owners.push_back(k);
  for (TZELClassDefinition* o : owners) {
    TZELDefinition* d = GlobalDefinitions->FindDefinition(Name, dkAny, o);
    if (!d || d->Kind == dkClass) continue;
    d->Import(*const_cast<TZelScripter*>(this));
    for (TZELClassRec* holder : {C, FContext.ClassList.FindByName(o->Name)})
      if (TZELMemberRec* m = holder ? holder->FindMember(Name) : nullptr) {
        if (Found) *Found = holder;
        return m;
      }
  }
  return nullptr;
}

TZELMemberRec* TZelScripter::FindMember(TZELClassRec* C, Integer NameId, TZELClassRec** Found) const {
  // A lookup made before for this class and name, with no member, class, host
  // definition or name added since, finds the same member.
  if (FMemberLookups.empty()) FMemberLookups.resize(MemberLookupSlots);
  TMemberLookup& slot =
      FMemberLookups[(std::size_t(reinterpret_cast<std::uintptr_t>(C) >> 4) * 31u + std::size_t(NameId)) %
                     MemberLookupSlots];
  if (slot.Member && slot.Class == C && slot.NameId == NameId && SameGeneration(slot.Generation)) {
    if (Found) *Found = slot.Found;
    return slot.Member;
  }
  TZELClassRec* holder = nullptr;
  TZELMemberRec* m = FindMemberUncached(C, NameId, &holder);
  if (m && Found) *Found = holder;
  if (m) slot = {C, NameId, PropertySiteGeneration(), m, holder};
  return m;
}

void TZelScripter::RememberSite(Integer N, TPropertySite Site, const TZELScriptObject* O) {
  Site.HostType = HostTypeOf(O);
  Site.DirectInteger = Site.Info && IsDirectIntegerInfo(Site.Info);
  FPropertySites[N] = Site;
}

void TZelScripter::RememberWithSite(Integer N, Integer Scope, const TZELClassRec* Class, Integer Name,
                                    Integer NameId, bool CheckKind) {
  if (N < 0 || !Class) return;
  if (std::size_t(N) >= FWithSites.size()) FWithSites.resize(std::size_t(N) + 1);
  FWithSites[std::size_t(N)] = {Class, SiteStamp(), Scope, Name, NameId, CheckKind};
}

TZELMemberRec* TZelScripter::FindMemberUncached(TZELClassRec* C, Integer NameId, TZELClassRec** Found) const {
  const String name = Names()->Strings(NameId);
  if (GlobalDefinitions &&
      (FNoHostMemberCount != GlobalDefinitions->Count() || Names()->Count() < FNoHostMemberNames)) {
    FNoHostMember.clear();
    FNoHostMemberCount = GlobalDefinitions->Count();
  }
  FNoHostMemberNames = Names()->Count();
  // The members of a registered host class are imported on first use, so each
  // class of the chain, most derived first, looks at its own members and then
  // at its host definitions: an ancestor's member imported earlier never hides
  // the one a descendant declares again. Bounded walk: a malformed ancestor
  // chain cannot loop.
  for (Integer depth = 0; C && depth < 1000; ++depth, C = AncestorOf(C)) {
    if (TZELMemberRec* m = C->FindMember(name)) {
      if (Found) *Found = C;
      return m;
    }
    if (!GlobalDefinitions || C->Id >= 0 || -C->Id >= GlobalDefinitions->Count()) continue;
    const Int64 key = (Int64(C->Id) << 32) | Int64(std::uint32_t(NameId));
    if (FNoHostMember.count(key)) continue;
    if (TZELMemberRec* m = ImportHostMember(C, name, Found)) return m;
    FNoHostMember.insert(key);
  }
  return nullptr;
}

TZELScriptObject* TZelScripter::NewInstance(TZELClassRec* C) {
  TZELScriptObject* o = FHeap.NewObject(C, 1);
  // A registered record type's value holds its bytes, zeros at first.
  if (InitHostRecord(*o)) return o;
  // A script class that descends from a host class stands for a host instance
  // of that class, which it owns.
  if (TClass host = HostClassOf(C)) {
    o->Instance = CreateInstance(host);
    o->OwnsInstance = o->Instance != nullptr;
    if (o->Instance) FHostWrappers[o->Instance] = o;
    NotifyInstanceCreated(*this, o->Instance);
  }
  // Fields of the ancestors first, so that a descendant's field of the same name
  // (declared again) keeps its own initial value.
  std::vector<TZELClassRec*> chain;
  for (TZELClassRec* k = C; k && chain.size() < 1000; k = AncestorOf(k)) chain.push_back(k);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TZELMemberRec& m : (*it)->Members) {
      if (m.Flags & 8) continue;  // class-level members live in the class
      // A field's symbol is a VAR, or a REF once a method's EVAL WITH bound it
      // to the instance it ran on.
      if (m.Id <= 0 || (FSymbols->Kind(m.Id) != KindVAR && FSymbols->Kind(m.Id) != KindREF)) continue;
      Variant init;
      if (m.InitN > 0) {
        // The field's initialization code assigns the member symbol; it runs to
        // its HALT as a nested run and leaves the value in the symbol's slot.
        // The member symbol may still be bound to another instance (a REF
        // made by a method's EVAL WITH): the initializer writes its own slot.
        FSymbols->SetKind(m.Id, KindVAR);
        FSymbols->ClearValue(m.Id);
        RunInitializer(m.InitN, false);
        init = *Dereference(FSymbols->ValueSlot(m.Id));
        FSymbols->ClearValue(m.Id);
      }
      o->AddProperty(FSymbols->NameId(m.Id), const_cast<TZELMemberRec*>(&m)).Value() = init;
    }
  // Then the most derived Initialize method, once (the storage of a static
  // array's record is made there).
  for (TZELClassRec* k : chain)
    for (const TZELMemberRec& m : k->Members)
      if (m.Id > 0 && (m.Flags & 8) == 0 && FSymbols->Kind(m.Id) == KindSUB && FSymbols->Cnt(m.Id) == 0 &&
          SameText(FSymbols->NameText(m.Id), u"Initialize")) {
        FSymbols->SaveState();
        try {
          FCode->RunRoutineOn(m.Id, 0, o->ToValue());
        } catch (...) {
          FSymbols->RestoreState();
          throw;
        }
        FSymbols->RestoreState();
        return o;
      }
  return o;
}

Variant TZelScripter::ClassObjectValue(TZELClassRec* C) {
  auto it = FClassObjects.find(C->Id);
  if (it != FClassObjects.end() && FHeap.IsAlive(it->second)) return it->second->ToValue();
  TZELScriptObject* o = FHeap.NewObject(C, 0);
  o->IsClassObject = true;
  FClassObjects[C->Id] = o;
  return o->ToValue();
}

namespace {

// The host definition a class member stands for (a member imported from the
// host definitions), or nullptr for a script member.
TZELDefinition* HostMemberDefinition(TZELCode& C, const TZELMemberRec* M) {
  if (M->Id < 0) return HostDefinitionOfId(C, M->Id);
  const Integer k = C.Symbols()->Kind(M->Id);
  if (k != KindSUB && k != KindPROP) return nullptr;
  return HostDefinitionOfId(C, M->Id);
}

}  // namespace

void TZelScripter::GetMember(const Variant& Obj, Integer NameId, Variant& Result) {
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  // A virtual object's member named inside with: the host answers.
  if (auto* vo = !o->ClassRec ? dynamic_cast<TZELVirtualObjectDefinition*>(o->Instance) : nullptr) {
    Result = CallVirtualObjectMethod(vo->Name, Names()->Strings(NameId), {});
    return;
  }
  if (o == FErrorObject) {
    if (!FError.GetField(Names()->Strings(NameId), Result))
      RaiseScriptFailure(errPropertyNotFound, {Names()->Strings(NameId)});
    return;
  }
  // A field of a host record: its bytes.
  if (o->Data && ReadHostRecordField(*this, *o, NameId, Result)) return;
  if (Variant* v = o->FindProperty(NameId)) {
    Result = *Dereference(v);
    return;
  }
  if (Variant* v = MemberSlot(Obj, NameId)) {
    Result = *Dereference(v);
    return;
  }
  if (TZELMemberRec* m = o->ClassRec ? FindMember(o->ClassRec, NameId) : nullptr) {
    if (m->Id > 0 && FSymbols->Kind(m->Id) == KindPROP && m->ReadId > 0) {
      if (FSymbols->Kind(m->ReadId) != KindSUB) return GetMember(Obj, FSymbols->NameId(m->ReadId), Result);
      const Integer r = FCode->RunRoutineOn(m->ReadId, 0, o->ToValue());
      FSymbols->GetValue(r, Result);
      return;
    }
    if (auto* prop = dynamic_cast<TZELPropertyDefinition*>(HostMemberDefinition(*FCode, m))) {
      if (!prop->ReadMethod) RaiseScriptFailure(u"Cannot read write-only property " + prop->Name);
      InvokeHostMethod(*FCode, *prop->ReadMethod, o->ToValue(), nullptr, 0, Result);
      return;
    }
  }
  if (o->Instance) return GetPublishedProperty(*this, o, Names()->Strings(NameId), Result);
  RaiseScriptFailure(errPropertyNotFound, {Names()->Strings(NameId)});
}

void TZelScripter::PutMember(const Variant& Obj, Integer NameId, const Variant& Value) {
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  if (o == FErrorObject) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {Names()->Strings(NameId)});
  if (auto* vo = !o->ClassRec ? dynamic_cast<TZELVirtualObjectDefinition*>(o->Instance) : nullptr)
    return PutVirtualObjectProperty(vo->Name, Names()->Strings(NameId), {}, *Dereference(&Value));
  if (o->Data && WriteHostRecordField(*this, *o, NameId, Value)) return;
  if (Variant* v = MemberSlot(Obj, NameId)) {
    *v = *Dereference(&Value);
    return;
  }
  if (TZELMemberRec* m = o->ClassRec ? FindMember(o->ClassRec, NameId) : nullptr) {
    if (m->Id > 0 && FSymbols->Kind(m->Id) == KindPROP) {
      if (m->WriteId <= 0) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {Names()->Strings(NameId)});
      if (FSymbols->Kind(m->WriteId) != KindSUB) return PutMember(Obj, FSymbols->NameId(m->WriteId), Value);
      Variant arg = *Dereference(&Value);
      FCode->Stack.Push(TZELPointerInt(&arg));
      FCode->RunRoutineOn(m->WriteId, 1, o->ToValue());
      return;
    }
    if (auto* prop = dynamic_cast<TZELPropertyDefinition*>(HostMemberDefinition(*FCode, m));
        prop && !PublishedOverWrapper(o, prop)) {
      if (!prop->WriteMethod) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {prop->Name});
      Variant arg = *Dereference(&Value), ignored;
      Variant* args[] = {&arg};
      InvokeHostMethod(*FCode, *prop->WriteMethod, o->ToValue(), args, 1, ignored);
      return;
    }
  }
  // A host object takes only its published properties; a script class built on
  // a host class keeps ad hoc properties of its own.
  if (o->Instance && (HasPublishedMember(o, Names()->Strings(NameId)) || !o->ClassRec || o->ClassRec->Id < 0))
    return PutPublishedProperty(*this, o, Names()->Strings(NameId), Value);
  o->PutProperty(NameId, Value);
}

Variant* TZelScripter::MemberSlot(const Variant& Obj, Integer NameId) {
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !FHeap.IsAlive(o) || o == FErrorObject) return nullptr;
  if (Variant* v = o->FindProperty(NameId)) return v;
  // A class-level member: the member symbol's own slot.
  TZELClassRec* k = nullptr;
  if (TZELMemberRec* m = FindMember(o->ClassRec, NameId, &k))
    if (m->Id > 0 && FSymbols->Kind(m->Id) == KindVAR && ((m->Flags & 8) || o->IsClassObject))
      return FSymbols->OwnSlot(m->Id);
  return nullptr;
}

namespace {

// Calls the script routine Routine as a method of the instance O (not a class
// object's constructor call): O's pointer is all Self needs, kept apart from
// the slot it came from, which the call may reuse. A member call binds by the
// object's class each time: the instruction keeps no routine of its own.
inline void CallOnInstance(TZELCode& C, TZELSymbolTable& T, Integer Routine, Integer ArgCount, Integer ResultId,
                           TZELScriptObject* O) {
  TZelInstruction& call = C.Current();
  call.CallEntry = 0;
  // A routine whose Self has a slot in its frame may be called whole with O.
  Variant self;
  const bool ownSelf = T.IsOwnId(TZELSymbolTable::SelfId(Routine)) && T.Rec(TZELSymbolTable::SelfId(Routine)).Next != 0;
  if (ownSelf) self.SetRawPointer(varScriptObject, O);
  const bool whole = CallRoutineById(C, Routine, ArgCount, ownSelf, ResultId, ownSelf ? &self : nullptr);
  call.CallEntry = 0;
  call.CallSubId = 0;
  if (!whole) T.OwnSlot(TZELSymbolTable::SelfId(Routine))->SetRawPointer(varScriptObject, O);
}

}  // namespace

void TZelScripter::CallMethod(TZELCode& C, Integer Routine, Integer ArgCount, Integer ResultId, const Variant& Self) {
  // An instance (the common case).
  if (const Variant& d = *Dereference(const_cast<Variant*>(&Self)); d.VType == varScriptObject) {
    auto* o = static_cast<TZELScriptObject*>(d.VPointer);
    if (!(o && o->IsClassObject && FSymbols->MiscByte(Routine) == 2)) {
      CallOnInstance(C, *FSymbols, Routine, ArgCount, ResultId, o);
      return;
    }
  }
  Variant self = *Dereference(&Self);
  if (TZELScriptObject* o = ValueToObject(self); o && o->IsClassObject && FSymbols->MiscByte(Routine) == 2) {
    // A constructor called on a class makes the instance it initialises.
    self = NewInstance(o->ClassRec)->ToValue();
  }
  // The routine's frame is taken by the call; Self is one of its locals and gets
  // the object in the new frame.
  // A member call binds by the object's class each time: the instruction keeps
  // no routine of its own.
  TZelInstruction& call = C.Current();
  call.CallEntry = 0;
  CallRoutineById(C, Routine, ArgCount, false, ResultId, nullptr);
  call.CallEntry = 0;
  call.CallSubId = 0;
  *FSymbols->OwnSlot(TZELSymbolTable::SelfId(Routine)) = self;
}

TZELPropertyDefinition* TZelScripter::DefaultHostProperty(const TObject* Instance) {
  if (!GlobalDefinitions || !Instance) return nullptr;
  for (TClass k = Instance->ClassType(); k; k = k->Parent)
    if (TZELClassDefinition* cd = GlobalDefinitions->FindClassByHost(k))
      for (Integer i = 0; i < GlobalDefinitions->Count(); ++i) {
        auto* p = dynamic_cast<TZELPropertyDefinition*>(GlobalDefinitions->Records(i));
        if (p && p->Owner == cd && (p->Flags & dfDefaultProperty)) return p;
      }
  return nullptr;
}

TZELMemberRec* TZelScripter::DefaultScriptProperty(TZELClassRec* C) const {
  for (Integer depth = 0; C && depth < 1000; ++depth, C = AncestorOf(C))
    for (TZELMemberRec& m : C->Members)
      if ((m.Flags & 1) && m.Id > 0 && FSymbols->Kind(m.Id) == KindPROP) return &m;
  return nullptr;
}

bool TZelScripter::CallDefaultProperty(TZELCode& C, const Variant& Obj, Integer ArgCount, Integer ResultId,
                                       bool Write) {
  const Variant& h = *Dereference(&Obj);
  TZELScriptObject* o = ValueToObject(h);
  if (!o || !FHeap.IsAlive(o)) return false;
  if (TZELMemberRec* p = DefaultScriptProperty(o->ClassRec)) {
    // The accessor takes the indexes (and for a write then the value), as pushed.
    const Integer accessor = Write ? p->WriteId : p->ReadId;
    if (accessor <= 0 || FSymbols->Kind(accessor) != KindSUB) {
      if (Write) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {FSymbols->NameText(p->Id)});
      RaiseScriptFailure(u"Cannot read write-only property " + FSymbols->NameText(p->Id));
    }
    CallMethod(C, accessor, ArgCount, Write ? 0 : ResultId, h);
    return true;
  }
  if (TZELPropertyDefinition* p = DefaultHostProperty(o->Instance)) {
    TZELMethodDefinition* accessor = Write ? p->WriteMethod : p->ReadMethod;
    if (!accessor) {
      if (Write) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {p->Name});
      RaiseScriptFailure(u"Cannot read write-only property " + p->Name);
    }
    Variant self = h;
    CallHostMethod(C, *accessor, &self, ArgCount, Write ? 0 : ResultId);
    return true;
  }
  return false;
}

void TZelScripter::ReadIndexed(TZELCode& C, const Variant& Holder, Integer ArgCount, Integer ResultId) {
  const Variant& h = *Dereference(&Holder);
  // Strings and arrays are indexed with range checks.
  if (IndexValue(C, h, ArgCount, ResultId)) return;
  TZELScriptObject* o = ValueToObject(h);
  if (!o) RaiseScriptFailure(errIncompatibleTypes);
  if (!FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  if (CallDefaultProperty(C, h, ArgCount, ResultId, false)) return;
  // An object used as an associative array: the last index names the member.
  Variant name, result;
  C.PopValue(name);
  for (Integer i = 1; i < ArgCount; ++i) C.Stack.Pop();
  GetMember(h, Names()->Add(ValueToText(name)), result);
  if (ResultId > 0) {
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = result;
  }
  ++C.N;
}

void TZelScripter::WriteIndexed(TZELCode& C, Variant& Holder, Integer ArgCount) {
  Variant& h = *Dereference(&Holder);
  if (PutIndexedSlot(C, &h, ArgCount)) return;
  TZELScriptObject* o = ValueToObject(h);
  if (!o) RaiseScriptFailure(errIncompatibleTypes);
  if (!FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  if (CallDefaultProperty(C, h, ArgCount, 0, true)) return;
  Variant value, name;
  C.PopValue(value);
  C.PopValue(name);
  for (Integer i = 2; i < ArgCount; ++i) C.Stack.Pop();
  PutMember(h, Names()->Add(ValueToText(name)), value);
  ++C.N;
}

void TZelScripter::CastValue(TZELCode& C, Integer TypeId, Integer ResultId) {
  Variant v, r;
  C.PopValue(v);
  TZELClassRec* target = ClassRecOf(TypeId);
  if (TZELScriptObject* o = ValueToObject(v); o && target) {
    // A cast to a class is a view of the object for this expression: the object
    // keeps its class (and its overrides); it must be of that class or below.
    if (!FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
    bool fits = !o->ClassRec;
    for (TZELClassRec* k = o->ClassRec; k && !fits; k = AncestorOf(k)) fits = SameText(k->Name, target->Name);
    if (!fits) RaiseScriptFailure(u"Invalid class typecast: " + o->ClassRec->Name + u" is no " + target->Name);
    r = v;
  } else if (target && IsUndefined(v)) {
    r = v;  // nil stays nil
  } else if (target) {
    RaiseScriptFailure(errIncompatibleTypes);
  } else {
    FSymbols->ConvertToType(TypeId, v, r);
  }
  if (ResultId > 0) {
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = r;
  }
  ++C.N;
}

bool TZelScripter::CallDelegate(TZELCode& C, const TZELDelegate& D, Integer ArgCount, Integer ResultId) {
  Variant self = D.Self;
  if (D.SubId < 0) {
    auto* def = dynamic_cast<TZELMethodDefinition*>(HostDefinitionOfId(C, D.SubId));
    if (!def) return false;
    CallHostMethod(C, *def, IsUndefined(self) ? nullptr : &self, ArgCount, ResultId);
    return true;
  }
  if (D.SubId == 0 || FSymbols->Kind(D.SubId) != KindSUB) return false;
  if (TZELMethodDefinition* external = ExternalRoutine(D.SubId)) {
    CallHostMethod(C, *external, nullptr, ArgCount, ResultId);
    return true;
  }
  if (IsObjectValue(self)) {
    CallMethod(C, D.SubId, ArgCount, ResultId, self);
    return true;
  }
  // The variable may hold another routine at the next call: nothing is bound
  // to the instruction.
  TZelInstruction& call = C.Current();
  call.CallEntry = 0;
  CallRoutineById(C, D.SubId, ArgCount, false, ResultId, nullptr);
  call.CallEntry = 0;
  call.CallSubId = 0;
  return true;
}

Integer TZelScripter::RememberedMethod(Integer N, Integer NameId, TZELScriptObject* O) {
  TPropertySite* site = FPropertySites.Find(N);
  if (!site || !O || !FHeap.IsAlive(O) || !O->ClassRec || !SiteMatches(*site, NameId, O)) return 0;
  const Integer routine = site->RoutineId;
  return FSymbols->IsOwnId(routine) && FSymbols->Rec(routine).Knd == KindSUB ? routine : 0;
}

bool TZelScripter::CallOther(TZELCode& C, Integer Callee, Integer ArgCount, Integer ResultId) {
  // A method this call site found before on an object of the same class, with
  // no member, class or definition added since: called again straight away.
  if (C.Optimization && FSymbols->IsOwnId(Callee)) {
    const TZelSymbolRec& callee = FSymbols->Rec(Callee);
    if (callee.Knd == KindREF && !(callee.Misc & 1))
      if (TPropertySite* site = FPropertySites.Find(C.N)) {
        const Variant& obj = *Dereference(callee.Addr ? callee.Addr : &Undefined);
        auto* o = obj.VType == varScriptObject ? static_cast<TZELScriptObject*>(obj.VPointer) : nullptr;
        // An object of a class (never a virtual object, which has none).
        if (o && FHeap.IsAlive(o) && o->ClassRec && SiteMatches(*site, callee.Name, o)) {
          if (const Integer routine = site->RoutineId;
              FSymbols->IsOwnId(routine) && FSymbols->Rec(routine).Knd == KindSUB) {
            if (!o->IsClassObject || FSymbols->MiscByte(routine) != 2)
              CallOnInstance(C, *FSymbols, routine, ArgCount, ResultId, o);
            else
              CallMethod(C, routine, ArgCount, ResultId, obj);
            return true;
          }
          // A published property read there before.
          if (site->Info && ArgCount == 0 && o->Instance) {
            if (site->DirectInteger) {
              const Integer v = ReadPublishedInteger(o, site->Info);
              TZelSymbolRec* result = FSymbols->IsOwnId(ResultId) ? &FSymbols->Rec(ResultId) : nullptr;
              if (result && result->Addr && result->Addr != &Undefined) {
                result->Knd = KindVAR;
                result->Addr->SetInteger(v);
              } else {
                FSymbols->SetKind(ResultId, KindVAR);
                *FSymbols->OwnSlot(ResultId) = v;
              }
              ++C.N;
              return true;
            }
            ReadSiteProperty(C, o, site->Info, ResultId);
            return true;
          }
        }
      }
  }
  return CallOtherLookup(C, Callee, ArgCount, ResultId);
}

void TZelScripter::ReadSiteProperty(TZELCode& C, TZELScriptObject* O, PPropInfo Info, Integer ResultId) {
  Variant v;
  ReadPublishedInfo(*this, O, Info, v);
  FSymbols->SetKind(ResultId, KindVAR);
  *FSymbols->OwnSlot(ResultId) = std::move(v);
  ++C.N;
}

bool TZelScripter::CallOtherLookup(TZELCode& C, Integer Callee, Integer ArgCount, Integer ResultId) {
  if (Callee > 0 && ArgCount == 1 && FSymbols->Kind(Callee) == KindTYPE) {
    CastValue(C, Callee, ResultId);
    return true;
  }
  if (Callee != 0 && ArgCount > 0 && (Callee < 0 || FSymbols->Kind(Callee) != KindREF))
    if (TZELDefinition* def = HostDefinitionOfId(C, Callee); def && !dynamic_cast<TZELMethodDefinition*>(def)) {
      Variant holder;
      FSymbols->GetValue(Callee, holder);
      ReadIndexed(C, holder, ArgCount, ResultId);
      return true;
    }
  if (Callee > 0 && FSymbols->Kind(Callee) == KindVAR) {
    if (TZELDelegate* d = ValueToDelegate(*Dereference(FSymbols->ValueSlot(Callee)))) return CallDelegate(C, *d, ArgCount, ResultId);
    if (ArgCount > 0) {
      ReadIndexed(C, *FSymbols->ValueSlot(Callee), ArgCount, ResultId);
      return true;
    }
  }
  if (Callee != 0 && (Callee < 0 || FSymbols->Kind(Callee) == KindSUB))
    if (auto* def = dynamic_cast<TZELMethodDefinition*>(HostDefinitionOfId(C, Callee))) {
      CallHostMethod(C, *def, nullptr, ArgCount, ResultId);
      return true;
    }
  if (Callee <= 0 || FSymbols->Kind(Callee) != KindREF) return false;
  Variant obj = *Dereference(FSymbols->ValueSlot(Callee));
  TZELScriptObject* o = ValueToObject(obj);
  if (!o || !FHeap.IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  const Integer nameId = FSymbols->NameId(Callee);
  if (CallVirtualObjectMember(C, o, nameId, ArgCount, ResultId)) return true;
  // A published property this call site read before on an object of the same
  // class, with no class or member added since: read through the kept info.
  // A method found there before on an object of the same class: called again.
  const bool memberCacheable = C.Optimization && !(FSymbols->Misc(Callee) & 1);
  const bool siteCacheable = memberCacheable && ArgCount == 0 && o->Instance;
  if (memberCacheable) {
    TPropertySite* site = FPropertySites.Find(C.N);
    if (site && site->RoutineId > 0 && SiteMatches(*site, nameId, o) &&
        FSymbols->Kind(site->RoutineId) == KindSUB) {
      CallMethod(C, site->RoutineId, ArgCount, ResultId, obj);
      return true;
    }
  }
  if (siteCacheable) {
    TPropertySite* site = FPropertySites.Find(C.N);
    if (site && site->Info && SiteMatches(*site, nameId, o)) {
      Variant v;
      ReadPublishedInfo(*this, o, site->Info, v);
      FSymbols->SetKind(ResultId, KindVAR);
      *FSymbols->OwnSlot(ResultId) = std::move(v);
      ++C.N;
      return true;
    }
  }
  // The member is looked up in the object's own class first: that is what makes
  // a method declared virtual in an ancestor run its override. An inherited
  // call (flag 1) starts at the ancestor of the running method's class.
  TZELMemberRec* m = nullptr;
  if (FSymbols->Misc(Callee) & 1) {
    const Integer running = Integer(C.RoutineStack.Count() > 0 ? C.RoutineStack.Top() : 0);
    TZELClassRec* own = running > 0 ? ClassRecOf(FSymbols->Level(running)) : nullptr;
    if (TZELClassRec* ancestor = own ? AncestorOf(own) : nullptr) m = FindMember(ancestor, nameId);
  } else if (o->ClassRec) {
    m = FindMember(o->ClassRec, nameId);
  }
  // New, or the class's own name, constructs as Create does.
  if (!m && o->ClassRec &&
      (nameId == NewNameId || SameText(Names()->Strings(nameId), u"New") ||
       SameText(Names()->Strings(nameId), o->ClassRec->Name)))
    m = FindMember(o->ClassRec, CreateNameId);
  if (m && m->Id > 0 && FSymbols->Kind(m->Id) == KindSUB) {
    if (memberCacheable) {
      const Integer at = C.N;
      const TPropertySite site{nameId, o->ClassRec, o->Instance ? o->Instance->ClassType() : nullptr, nullptr,
                               PropertySiteGeneration(), m->Id};
      CallMethod(C, m->Id, ArgCount, ResultId, obj);
      RememberSite(at, site, o);
      return true;
    }
    CallMethod(C, m->Id, ArgCount, ResultId, obj);
    return true;
  }
  // A destructor an import registered without an entry of its own is the root
  // destructor below.
  if (TZELDefinition* def = m ? HostMemberDefinition(C, m) : nullptr) {
    auto* method = dynamic_cast<TZELMethodDefinition*>(def);
    if (method && !method->Invoker && !method->Address && SameText(method->Name, u"Destroy")) {
      m = nullptr;
    } else if (method) {
      CallHostMethod(C, *method, &obj, ArgCount, ResultId);
      return true;
    }
    if (auto* prop = dynamic_cast<TZELPropertyDefinition*>(def)) {
      if (!prop->ReadMethod) RaiseScriptFailure(u"Cannot read write-only property " + prop->Name);
      if (ArgCount > 0 && prop->ReadMethod->ParamCount >= 0 && ArgCount > prop->ReadMethod->ParamCount) {
        // More indexes than the property takes: they index its value.
        Variant holder;
        InvokeHostMethod(C, *prop->ReadMethod, obj, nullptr, 0, holder);
        ReadIndexed(C, holder, ArgCount, ResultId);
        return true;
      }
      CallHostMethod(C, *prop->ReadMethod, &obj, ArgCount, ResultId);
      return true;
    }
    if ((def->Kind == dkConstant || def->Kind == dkObject) && ArgCount == 0) {
      // A constant or object named through its unit (controls.CM_BASE).
      Variant v;
      if (auto* od = dynamic_cast<TZELObjectDefinition*>(def)) {
        if (TZELScriptObject* w = WrapHostObject(od->Instance)) v = w->ToValue();
      } else {
        def->GetValue(v);
      }
      if (ResultId > 0) {
        FSymbols->SetKind(ResultId, KindVAR);
        *FSymbols->OwnSlot(ResultId) = v;
      }
      ++C.N;
      return true;
    }
  }
  if (!m && ArgCount == 0 && SameText(Names()->Strings(nameId), u"Destroy") && o != FErrorObject &&
      !o->IsClassObject) {
    // The root destructor (Free): a host instance goes with its wrapper, and
    // its events forget it; the variable the object was taken from is emptied.
    if (TObject* instance = o->Instance; instance && instance != o) {
      NotifyInstanceDestroying(*this, instance);
      FEventHandlers->InstanceRemoved(instance);
      FHostWrappers.erase(instance);
      o->Instance = nullptr;
      o->OwnsInstance = false;
      delete instance;
    }
    FHeap.FreeObject(o);
    FSymbols->ClearValue(Callee);
    for (Integer p = C.N - 1; p >= 1 && p >= C.N - 4; --p) {
      const TZelInstruction& I = C.Item(p);
      if (I.Op == OP_CREATE_REF && I.Res == Callee) {
        if (I.Arg1 > 0 && FSymbols->Kind(I.Arg1) == KindVAR) FSymbols->PutValue(I.Arg1, Null());
        break;
      }
    }
    ++C.N;
    return true;
  }
  if (!m && CallRootMethod(*this, C, o, Names()->Strings(nameId), ArgCount, ResultId)) return true;
  if (auto* arr = dynamic_cast<TZELArray*>(o->Instance);
      !m && arr && CallArrayMethod(*this, C, *arr, Names()->Strings(nameId), ArgCount, ResultId))
    return true;
  if (!m && ArgCount == 0 && SameText(Names()->Strings(nameId), u"ClassName")) {
    // The class of the object as the script sees it: a script class reports
    // its own name, also when it descends from a host class.
    const bool scriptClass = o->ClassRec && o->ClassRec->Id > 0;
    const String name = scriptClass  ? o->ClassRec->Name
                        : o->Instance ? o->Instance->ClassName()
                        : o->ClassRec ? o->ClassRec->Name
                                      : String();
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = name;
    ++C.N;
    return true;
  }
  if (PPropInfo info = !m && o->Instance ? FindPublishedInfo(o, Names()->Strings(nameId)) : nullptr) {
    // One lookup finds the property for this read and for the site.
    Variant v;
    ReadPublishedInfo(*this, o, info, v);
    if (siteCacheable)
      RememberSite(C.N, {nameId, o->ClassRec, o->Instance->ClassType(), info, PropertySiteGeneration()}, o);
    // Indexes apply to the property's value (Items[0] through the default
    // property of the list the property holds).
    if (ArgCount > 0) {
      ReadIndexed(C, v, ArgCount, ResultId);
      return true;
    }
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = v;
    ++C.N;
    return true;
  }
  if (m && m->Id > 0 && FSymbols->Kind(m->Id) == KindPROP && m->ReadId > 0) {
    if (FSymbols->Kind(m->ReadId) == KindSUB) {
      // The read method takes the index arguments, as pushed.
      CallMethod(C, m->ReadId, ArgCount, ResultId, obj);
      return true;
    }
    for (Integer i = 0; i < ArgCount; ++i) C.Stack.Pop();
    Variant v;
    GetMember(obj, FSymbols->NameId(m->ReadId), v);
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = v;
    ++C.N;
    return true;
  }
  if (!m && o->IsClassObject && IsArrayClass(o->ClassRec) &&
      (SameText(Names()->Strings(nameId), u"Create") || SameText(Names()->Strings(nameId), u"New"))) {
    // TZELArray.Create(Bounds): an array of Variants with those upper bounds.
    Variant bounds;
    if (ArgCount != 1) RaiseScriptFailure(ArgCount < 1 ? errNotEnoughParameters : errTooManyParameters);
    C.PopValue(bounds);
    Variant made = NewArrayFromBounds(*this, bounds);
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = made;
    ++C.N;
    return true;
  }
  if (!m && (SameText(Names()->Strings(nameId), u"Create") || SameText(Names()->Strings(nameId), u"New"))) {
    // The root class's constructor: a class without one of its own makes a bare
    // instance with its fields; on an instance it gives the instance itself.
    for (Integer i = 0; i < ArgCount; ++i) C.Stack.Pop();
    Variant made = o->IsClassObject && o->ClassRec ? NewInstance(o->ClassRec)->ToValue() : obj;
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = made;
    ++C.N;
    return true;
  }
  // A field holding a method value is called.
  if (Variant* slot = !m || m->Id > 0 ? MemberSlot(obj, nameId) : nullptr)
    if (TZELDelegate* d = ValueToDelegate(*Dereference(slot))) return CallDelegate(C, *d, ArgCount, ResultId);
  // A field or property read with call syntax and no arguments.
  if (ArgCount > 0 && (!m || m->Id > 0)) {
    Variant v;
    GetMember(obj, nameId, v);
    ReadIndexed(C, v, ArgCount, ResultId);
    return true;
  }
  if (ArgCount == 0) {
    Variant v;
    GetMember(obj, nameId, v);
    FSymbols->SetKind(ResultId, KindVAR);
    *FSymbols->OwnSlot(ResultId) = v;
    ++C.N;
    return true;
  }
  // A string or array field indexed: o.Items[i].
  Variant v;
  GetMember(obj, nameId, v);
  if (IndexValue(C, v, ArgCount, ResultId)) return true;
  RaiseScriptFailure(errPropertyNotFound, {Names()->Strings(nameId)});
}

TZELDefinition* TZelScripter::DefinitionAt(Integer Index) {
  if (Index < 0) return -Index < FDefinitions.Count() ? FDefinitions.Records(-Index) : nullptr;
  return GlobalDefinitions && Index < GlobalDefinitions->Count() ? GlobalDefinitions->Records(Index) : nullptr;
}

bool TZelScripter::HasDefinition(Integer Index) {
  return GlobalDefinitions && Index >= 0 && Index < GlobalDefinitions->Count();
}

String TZelScripter::DefinitionName(Integer Index) {
  if (!HasDefinition(Index)) RaiseScriptFailure(errErrorInGetRecordByIndex);
  return GlobalDefinitions->Records(Index)->Name;
}

Integer TZelScripter::DefinitionNameId(Integer Index) { return Names()->Add(DefinitionName(Index)); }

Integer TZelScripter::DefinitionParamCount(Integer Index) {
  if (!HasDefinition(Index)) RaiseScriptFailure(errErrorInGetRecordByIndex);
  return GlobalDefinitions->ParamCountOf(Index);
}

TZELPointerInt TZelScripter::DefinitionUserData(Integer Index) {
  TZELDefinition* d = DefinitionAt(Index);
  return d ? d->UserData : 0;
}

bool TZelScripter::DefinitionParamByRef(Integer Index, Integer K) {
  auto* m = dynamic_cast<TZELMethodDefinition*>(DefinitionAt(Index));
  return m && K >= 1 && size_t(K) <= m->ParamByRef.size() && m->ParamByRef[size_t(K - 1)];
}

void RaiseNoEngineScripter() { RaiseScriptFailure(errInternalError); }

Integer TZelScripter::DefinitionKind(Integer Index) {
  TZELDefinition* d = DefinitionAt(Index);
  if (!d) RaiseScriptFailure(errErrorInGetRecordByIndex);
  switch (d->Kind) {
    case dkConstant: return KindHCONST;
    case dkVariable: return KindHVAR;
    case dkObject: case dkVirtualObject: return KindHOBJECT;
    case dkInterfaceVar: return KindHINTF;
    case dkMethod: return KindSUB;
    case dkProperty: return KindPROP;
    case dkClass: case dkRTTIType: return KindTYPE;
    default: return KindHVAR;
  }
}

Variant* TZelScripter::DefinitionValueSlot(Integer Index) {
  TZELDefinition* d = DefinitionAt(Index);
  if (!d) RaiseScriptFailure(errErrorInGetRecordByIndex);
  if (auto* o = dynamic_cast<TZELObjectDefinition*>(d)) {
    // The host object is seen through its one wrapper; the definition keeps that
    // value so that the slot can be handed out.
    TZELScriptObject* w = WrapHostObject(o->Instance);
    if (w) o->Value = w->ToValue(); else o->Value.Clear();
  }
  return d->ValuePtr();
}

void TZelScripter::GetDefinitionValue(Integer Index, Variant& V) {
  TZELDefinition* d = DefinitionAt(Index);
  if (!d) RaiseScriptFailure(errErrorInGetRecordByIndex);
  if (dynamic_cast<TZELObjectDefinition*>(d)) {
    V = *DefinitionValueSlot(Index);
    return;
  }
  d->GetValue(V);
}

void TZelScripter::PutDefinitionValue(Integer Index, const Variant& V) {
  TZELDefinition* d = DefinitionAt(Index);
  if (!d) RaiseScriptFailure(errErrorInGetRecordByIndex);
  if (d->Kind == dkConstant) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {d->Name});
  if (auto* o = dynamic_cast<TZELObjectDefinition*>(d)) {
    TZELScriptObject* w = ValueToObject(*Dereference(&V));
    if (!IsUndefined(*Dereference(&V)) && (!w || !FHeap.IsAlive(w))) RaiseScriptFailure(errIncompatibleTypes);
    o->Instance = w ? w->Instance : nullptr;
    return;
  }
  d->SetValue(*Dereference(&V));
}

Integer TZelScripter::ImportHostName(Integer NameId) {
  const String name = Names()->Strings(NameId);
  TZELDefinition* d = FDefinitions.FindDefinition(name, dkAny, nullptr);
  if (!d && GlobalDefinitions) d = GlobalDefinitions->FindDefinition(name, dkAny, nullptr);
  // A host class or type (an interface type, say) named where nothing else is.
  if (d && (d->Kind == dkClass || d->Kind == dkRTTIType)) {
    TZELClassRec* c = ImportHostClass(name);
    return c ? c->Id : 0;
  }
  if (!d) return 0;
  TZELClassRec* global = ClassRecOf(TZELSymbolTable::NonameNamespaceId);
  if (!global || !global->FindMember(name)) d->Import(*this);
  global = ClassRecOf(TZELSymbolTable::NonameNamespaceId);
  TZELMemberRec* m = global ? global->FindMember(name) : nullptr;
  return m ? m->Id : 0;
}

Integer TZelScripter::VirtualMethodOf(const Variant& Obj, Integer NameId) {
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !FHeap.IsAlive(o) || !o->ClassRec) return 0;
  TZELMemberRec* m = FindMember(o->ClassRec, NameId);
  return m && m->Id > 0 && FSymbols->Kind(m->Id) == KindSUB ? m->Id : 0;
}

TZELMemberRec* TZelScripter::FindMemberOfValue(const Variant& Obj, Integer NameId, bool& InAncestor) {
  InAncestor = false;
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !FHeap.IsAlive(o) || !o->ClassRec) return nullptr;
  TZELClassRec* found = nullptr;
  TZELMemberRec* m = FindMember(o->ClassRec, NameId, &found);
  InAncestor = m && found != o->ClassRec;
  return m;
}

bool TZelScripter::IsClassNameOf(const Variant& Obj, Integer NameId) {
  TZELScriptObject* o = ValueToObject(Obj);
  return o && FHeap.IsAlive(o) && o->ClassRec && SameText(o->ClassRec->Name, Names()->Strings(NameId));
}

bool TZelScripter::IsVirtualMemberOf(Integer ClassId, Integer Id) {
  TZELClassRec* c = ClassRecOf(ClassId);
  if (!c) return false;
  for (const TZELMemberRec& m : c->Members)
    if (m.Id == Id) return (m.Flags & 32) != 0;
  return false;
}

bool TZelScripter::DefinitionIsVirtual(Integer Index) {
  if (!GlobalDefinitions || Index < 0 || Index >= GlobalDefinitions->Count()) return false;
  return (GlobalDefinitions->Records(Index)->Flags & dfVirtual) != 0;
}


void TZelScripter::RunInitializer(Integer From, bool Nested) {
  TZELCode& c = *FCode;
  const Integer tries = c.TryStack.Count();
  const Integer withs = c.WithStack.Count();
  c.SaveRunState();
  c.N = From;
  c.WithStack.Push(TZELSymbolTable::NonameNamespaceId);
  c.Optimization = false;
  c.Terminated = false;
  c.NestedRun = Nested;
  if (Nested)
    // The mode directives and the try statement just before the entry run too.
    for (;;) {
      const TZelOpcode op = c.N >= 1 ? c.Item(c.N).Op : 0;
      const bool directive = op == OP_DECLARE_ON || op == OP_DECLARE_OFF || op == OP_UPCASE_ON ||
                             op == OP_UPCASE_OFF || op == OP_JS_OPERS_ON || op == OP_JS_OPERS_OFF ||
                             op == OP_ZERO_ON || op == OP_ZERO_OFF || op == OP_VBARRAYS_ON || op == OP_VBARRAYS_OFF ||
                             op == OP_TRY_ON;
      if (!directive) break;
      --c.N;
    }
  c.Run(rmRun);
  // The initialization code leaves no try statement or scope behind.
  while (c.TryStack.Count() > tries) c.TryStack.Pop();
  while (c.WithStack.Count() > withs) c.WithStack.Pop();
  c.RestoreRunState();
  if (IsError()) {
    c.N = c.ErrorPos;
    RaiseScriptFailure(FError.Description);
  }
}

void TZelScripter::RunClassInitializations() {
  // Records are appended while this runs (host classes imported on demand): the
  // count is read each turn.
  for (Integer r = 0; r < FContext.ClassList.Count() && !IsError(); ++r) {
    TZELClassRec* rec = FContext.ClassList.Items(r);
    std::vector<Integer> entries;
    for (Integer i = 0; i < rec->InitEntries.Count(); ++i) entries.push_back(rec->InitEntries.Items(i));
    for (Integer e : entries)
      if (e >= 1 && e <= FCode->Card) RunInitializer(e, true);
    std::vector<Integer> statics;
    for (const TZELMemberRec& m : rec->Members)
      if ((m.Flags & 8) && m.InitN > 0 && m.Id > 0 && FSymbols->Kind(m.Id) == KindVAR) statics.push_back(m.InitN);
    for (Integer n : statics)
      if (n <= FCode->Card) RunInitializer(n, false);
  }
}

void TZelScripter::CopyValue(const Variant& V, Variant& Result) {
  if (CopyInterfaceValue(*this, V, Result)) return;
  TZELScriptObject* o = ValueToObject(V);
  if (o && FHeap.IsAlive(o) && o->ClassRec && o->ClassRec->Kind == 2 && !o->IsClassObject)
    Result = CopyRecordObject(o)->ToValue();
  else
    Result = *Dereference(&V);
}

TZELScriptObject* TZelScripter::CopyRecordObject(TZELScriptObject* O, Integer Depth) {
  // Records hold records by value, so a chain deeper than this is a cycle made
  // through something else; it ends here rather than exhausting the stack.
  if (Depth > 256) RaiseScriptFailure(errStackOverflow);
  TZELScriptObject* c = FHeap.NewObject(O->ClassRec, 1);
  // A host record's value is its bytes.
  if (TZELClassDefinition* d = O->Data ? HostRecordOfValue(*this, O->ToValue()) : nullptr; d && InitHostRecord(*c))
    std::memcpy(c->Data, O->Data, size_t(d->RecordSize));
  // A static array (the compiler's record "__<id>") is a value: its elements
  // are copied, where a dynamic array field stays shared.
  const bool staticArray = O->ClassRec && O->ClassRec->Name.rfind(u"__", 0) == 0;
  for (Integer i = 0; i < O->PropertyCount(); ++i) {
    const Variant& v = *Dereference(&O->PropertyValue(i));
    TZELScriptObject* inner = ValueToObject(v);
    if (inner && FHeap.IsAlive(inner) && inner->ClassRec && inner->ClassRec->Kind == 2 && !inner->IsClassObject) {
      c->PutProperty(O->PropertyNameId(i), CopyRecordObject(inner, Depth + 1)->ToValue());
    } else if (staticArray && IsScriptArrayValue(v)) {
      Variant copy;
      CopyArrayValue(v, copy);
      c->PutProperty(O->PropertyNameId(i), copy);
    } else {
      c->PutProperty(O->PropertyNameId(i), v);
    }
  }
  return c;
}

void TZelScripter::CollectUnreferenced(const Variant* const* Extra, Integer ExtraCount) {
  std::vector<const Variant*> roots(Extra, Extra + std::max<Integer>(ExtraCount, 0));
  for (Integer id = 1; id <= FSymbols->Count(); ++id) {
    const Variant* v = FSymbols->Rec(id).Addr;
    if (v && v != &Undefined) roots.push_back(v);
  }
  // A handler the host fires while the script runs may end in a collection:
  // the set-aside activations' locals and the Self values of the calls in
  // progress are still the script's.
  FSymbols->AppendFrameSlots(roots);
  if (FCode)
    for (const Variant& self : FCode->SelfCopies) roots.push_back(&self);
  for (Integer i = 0; i < FDefinitions.Count(); ++i) roots.push_back(&FDefinitions.Records(i)->Value);
  roots.push_back(&PendingError);
  FHeap.Collect(roots);
}

String TZelScripter::UsedModuleLanguage(const String& Name, const String& Text) {
  const size_t dot = Name.rfind(u'.');
  const String ext = dot == String::npos ? String() : Name.substr(dot);
  // The language whose parser has the name's extension; a text that starts
  // like a Pascal unit or program is Pascal.
  if (!ext.empty())
    for (Integer i = 0; i < FParsers.Count(); ++i)
      if (FParsers.Items(i)->FileExtension == ext) return FParsers.LanguageName(i);
  String head = TrimLeft(Text).substr(0, 8);
  if (SameText(head.substr(0, 5), u"unit ") || SameText(head, u"program ")) return DefaultLanguage;
  return String();
}
