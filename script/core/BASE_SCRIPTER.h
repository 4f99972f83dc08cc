// The services the engine core asks of its owning scripter. The symbol table and
// the code object hold one TZELBaseScripter; the scripter (script/scripter/)
// derives from it and answers through the pieces that live above the core: the
// error record, the script-object heap, the host definitions and the events. The
// defaults here are what a bare engine (tests, tools) needs: errors are kept in
// PendingError, PRINT shows the "ZELScript" box, script objects and host
// definitions do not exist.
#pragma once

#include "platform/classes/Persistent.h"
#include "script/core/BASE_SYS.h"

class TZELCode;
class TZelScripter;
struct TZELMemberRec;

// A component, so that the scripter can be placed on a form and streamed with it
// (its published settings and events are the scripter's, script/scripter/).
class TZELBaseScripter : public TComponent {
  ZEL_DECLARE_CLASS(TZELBaseScripter, TComponent)
  explicit TZELBaseScripter(TComponent* AOwner = nullptr);
  ~TZELBaseScripter() override;

  // The engine's full scripter that this object is (its own class or one
  // derived from it), nil for a bare engine: found without a cast search.
  TZelScripter* EngineScripter() const { return FEngineScripter; }

  TZELNameList* Names() const { return FNames; }
  TZELParamList* Params() const { return FParams; }
  TDefaultParameterList* DefaultParams() const { return FDefaultParams; }

  // ---- Errors (the scripter's one error record). An error is pending when
  // PendingError is not Empty.
  Variant PendingError;
  String LastErrorMessage;
  Integer LastErrorPos = 0;
  // Fills the error record from the message and the code position.
  virtual void SetError(const String& Message, Integer CodePos);
  virtual void ClearError();
  bool IsError() const { return PendingError.VType != varEmpty; }
  // Called when a failure ends a run (the scripter's run flag).
  virtual void RunTerminated() {}
  // A handler wrote symbol Id (the changed-variable announcement).
  virtual void ChangedVariable(Integer Id) { (void)Id; }
  // The diagnostic dump of all tables (writes files only when switched on).
  virtual void DumpAll() {}

  // ---- Output and directives.
  // PRINT: the scripter's OnPrint when assigned, else the "ZELScript" box.
  virtual void DoPrint(const String& Text);
  // DEFINE: the scripter's OnDefine when assigned.
  virtual void DoDefine(const String& Name);
  // Display text of a value (PRINT, dumps): objects give their own text or "nil".
  virtual String ValueToText(const Variant& V);
  // Text of a value raised by THROW: doubles give "NaN" / "infinity" /
  // "-infinity" for the engine's special values.
  virtual String ToStringValue(const Variant& V);

  // ---- Script objects (tag 14). A member named by NameId of the object Obj.
  virtual void GetMember(const Variant& Obj, Integer NameId, Variant& Result);
  virtual void PutMember(const Variant& Obj, Integer NameId, const Variant& Value);
  // The value slot of a property of the object, nullptr when it has none.
  virtual Variant* MemberSlot(const Variant& Obj, Integer NameId);
  // Wraps a value that is not a script object into one (tag 14 into Obj); the
  // default raises "Variant to script object conversion error".
  virtual void WrapValue(const Variant& V, Variant& Obj);
  // The class id to use as the type of a symbol bound to Obj when its class
  // record stands for a host RTTI type (an enumeration, say); 0 otherwise.
  virtual Integer RttiClassIdOf(const Variant& Obj);
  // Hands a script object to the scripter's object list for release.
  virtual void ReleaseObject(const Variant& Obj);
  // The delegate object of script routine SubId (DelegateRoutines) into V; the
  // default makes none (V stays Empty).
  virtual void MakeRoutineDelegate(Integer SubId, Variant& V) { (void)SubId; (void)V; }
  // Frees a delegate MakeRoutineDelegate made (its routine is dropped).
  virtual void FreeRoutineDelegate(const Variant& V) { (void)V; }

  // ---- Host definitions (negative symbol ids, HVAR/HCONST/HOBJECT/HINTF).
  // Index is the definition's index in the process-wide list (or minus the
  // index in the scripter's own list for HVAR values <= 0).
  virtual bool HasDefinition(Integer Index);
  virtual String DefinitionName(Integer Index);
  virtual Integer DefinitionNameId(Integer Index);
  virtual Integer DefinitionKind(Integer Index);
  virtual Integer DefinitionParamCount(Integer Index);
  virtual Variant* DefinitionValueSlot(Integer Index);
  virtual void GetDefinitionValue(Integer Index, Variant& V);
  virtual void PutDefinitionValue(Integer Index, const Variant& V);
  virtual TZELPointerInt DefinitionUserData(Integer Index);
  // Whether argument K (from 1) of the host method definition is by reference.
  virtual bool DefinitionParamByRef(Integer Index, Integer K);

  // ---- Calls the core cannot answer (host methods, delegates, members): a CALL
  // whose callee is not a script routine. Answers true when it handled the
  // instruction (and advanced or moved the code's N); the default answers false.
  virtual bool CallOther(TZELCode& Code, Integer Callee, Integer ArgCount, Integer ResultId);
  // The script routine named NameId that the object Obj's class (or its nearest
  // ancestor) declares; 0 when none (the default knows no classes).
  virtual Integer VirtualMethodOf(const Variant& Obj, Integer NameId);
  // ---- Class records (answered by the scripter's class table; the defaults
  // know no classes). The member named NameId of Obj's class or its ancestors
  // (InAncestor: found in an ancestor).
  virtual TZELMemberRec* FindMemberOfValue(const Variant& Obj, Integer NameId, bool& InAncestor);
  // Whether NameId is the name of Obj's class.
  virtual bool IsClassNameOf(const Variant& Obj, Integer NameId);
  // Whether the member Id of the class ClassId is marked virtual.
  virtual bool IsVirtualMemberOf(Integer ClassId, Integer Id);
  virtual bool DefinitionIsVirtual(Integer Index);
  // The value an assignment stores: a record object is copied (records are
  // values); anything else is the value itself.
  virtual void CopyValue(const Variant& V, Variant& Result) { Result = V; }

  // ---- Modules (for the dumps and positions): name and source line Line (from
  // 0) of module Index; empty when unknown.
  virtual String ModuleName(Integer Index);
  virtual String ModuleSourceLine(Integer Index, Integer Line);

  // ---- Breakpoint conditions: evaluates Condition with the parser of Language
  // in the paused context; false when there is no parser of that name.
  virtual bool EvaluateCondition(const String& Language, const String& Condition, Variant& Result);

  // Depth of expression evaluation (values of dropped symbols are then kept).
  Integer EvalDepth = 0;

 protected:
  // Set by the full scripter's constructor, cleared by its destructor.
  TZelScripter* FEngineScripter = nullptr;

 private:
  TZELNameList* FNames;
  TZELParamList* FParams;
  TDefaultParameterList* FDefaultParams;
};
