// Host definitions: what the host program offers to scripts (namespaces,
// classes, records, enumerations, interfaces, dynamic-array and set types,
// methods and routines, properties, variables, bound objects, constants and
// types known through RTTI), kept in definition lists.
//
// GlobalDefinitions is the one process-wide list (the standard namespace, then
// what the registration routines add); every scripter owns a private list for
// its bound objects. A definition of GlobalDefinitions is reached from scripts by
// its host id, minus its Index. Definitions are only appended, so Index equals
// the position in the list. A list owns its definitions.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "script/core/BASE_SCRIPTER.h"

class TZelScripter;
class TZELClassRec;
class TZELScriptObject;
class TZELDefinitionList;
class TZELClassDefinition;
class TZELMethodBody;
class TZELInvoker;

enum TZELDefinitionKind : Byte {
  dkClass = 0,
  dkMethod = 1,
  dkProperty = 2,
  dkVariable = 3,
  dkObject = 4,
  dkHostField = 5,
  dkRecordField = 7,
  dkConstant = 8,
  dkRTTIType = 9,
  dkVirtualObject = 10,
  dkAny = 11,  // in lookups only
  dkInterfaceVar = 12,
};

// Flags.
inline constexpr Byte dfDefaultProperty = 1;
inline constexpr Byte dfStatic = 8;
inline constexpr Byte dfVirtual = 32;

using TZELStdRoutine = void (*)(TZELMethodBody& Body);

class TZELDefinition : public TObject {
  ZEL_DECLARE_CLASS(TZELDefinition, TObject)
  Variant Value;
  String Name;
  Byte Kind = dkClass;
  Byte Flags = 0;
  TZELClassDefinition* Owner = nullptr;
  TZELDefinitionList* List = nullptr;
  Integer Index = -1;
  Integer UserData = 0;
  String TypeName;

  virtual void GetValue(Variant& V) { V = Value; }
  virtual Variant* ValuePtr() { return &Value; }
  virtual void SetValue(const Variant& V) { Value = V; }
  // The definition's line of the list dump.
  virtual String DumpLine() const { return String(); }
  // Makes the definition visible to the scripter (its class table); raises
  // "Class "%s" not imported" when the owner's class record cannot be found.
  virtual void Import(TZelScripter& Scripter);
  String FullName() const;
  bool IsStatic() const { return (Flags & dfStatic) != 0; }
};

class TZELClassDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELClassDefinition, TZELDefinition)
  TZELClassDefinition* Ancestor = nullptr;
  TClass HostClass = nullptr;
  class TZELMethodDefinition* ElementReader = nullptr;
  class TZELMethodDefinition* ElementWriter = nullptr;
  Byte ClassKind = 1;  // 1 class/namespace/set, 2 record, 3 enumeration, 4 interface, 5 script array, 6 dynamic array
  Integer ElemTypeId = 0, ElemSize = 0;
  String ElemTypeName;
  bool IsSet = false;
  PTypeInfo SetTypeInfo = nullptr;
  Integer RecordSize = -1;
  PTypeInfo IntfTypeInfo = nullptr;
  TGUID Guid{};
  // The names of the owner chain, outermost first (built on first use).
  const std::vector<String>& OwnerPath();
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;

 private:
  std::vector<String> FOwnerPath;
  bool FHasOwnerPath = false;
};

class TZELMethodDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELMethodDefinition, TZELDefinition)
  Integer ParamCount = 0;  // -1: any number (standard routines)
  TZELStdRoutine Callback = nullptr;
  TClass HostClass = nullptr;
  void* Address = nullptr;
  Integer CallConv = 0;
  String Header;
  std::vector<Integer> ParamTypes, ParamArrayKinds, ParamRecordSizes;
  std::vector<String> ParamTypeNames, ParamNames;
  std::vector<bool> ParamByRef;
  Byte MethodKind = 0;  // 2 constructor, 3 destructor, 5 function, 6 procedure, 0 standard routine
  bool IsWrapper = false, HasSelfParam = false, IsRoutine = false, ResultIsDynArray = false;
  TZELVarList DefaultValues;
  bool IsInterfaceMethod = false;
  Integer InterfaceSlot = 0;
  TGUID InterfaceGuid{};
  // The typed C++ entry of a method registered with one (ZEL_NATIVE.h); shared
  // with clones. When set, Address is this invoker, so identity tests still work.
  std::shared_ptr<TZELInvoker> Invoker;
  // A copy for the same list, not added to it, without flags, result type name,
  // default values or interface data.
  TZELMethodDefinition* Clone() const;
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

class TZELPropertyDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELPropertyDefinition, TZELDefinition)
  TClass HostClass = nullptr;
  TZELMethodDefinition* ReadMethod = nullptr;
  TZELMethodDefinition* WriteMethod = nullptr;
  String Declaration, PropTypeName;
  Integer IndexGroupCount = 0;
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

class TZELVariableDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELVariableDefinition, TZELDefinition)
  Integer TypeId = -1;
  void* Address = nullptr;
  String DeclaredType;
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

class TZELObjectDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELObjectDefinition, TZELDefinition)
  TObject* Instance = nullptr;
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

// An object the host answers for through the scripter's OnVirtualObjectMethodCall
// and OnVirtualObjectPutProperty (AddVirtualObject, CODE_HOST.h). Its value is
// the script object that stands for it (made at import; its Instance is the
// definition).
class TZELVirtualObjectDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELVirtualObjectDefinition, TZELDefinition)
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

class TZELInterfaceVarDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELInterfaceVarDefinition, TZELDefinition)
  void* Address = nullptr;
  TGUID Guid{};
  String DumpLine() const override;
};

// A field of a registered record type: FieldTypeId is the engine type of the
// bytes at Offset (ENUM, RECORD or ARRAY for a registered enumeration, record or
// dynamic-array type; -1 for a name the type table lacks).
class TZELRecordFieldDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELRecordFieldDefinition, TZELDefinition)
  String FieldTypeName;
  Integer Offset = 0;
  Integer FieldTypeId = 0;
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
  // The field's value in the record at Base (a field of a record type reads as
  // a record object of its own, a copy of the bytes).
  void ReadFrom(TZelScripter& Scripter, const void* Base, Variant& V) const;
  // Converts V into the field of the record at Base.
  void WriteTo(TZelScripter& Scripter, void* Base, const Variant& V) const;
};

class TZELConstantDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELConstantDefinition, TZELDefinition)
  Integer TypeId = 0;
  Byte ConstKind = 0;  // 3: a value of an enumeration registered from RTTI
  String DumpLine() const override;
  void Import(TZelScripter& Scripter) override;
};

class TZELRTTITypeDefinition : public TZELDefinition {
  ZEL_DECLARE_CLASS(TZELRTTITypeDefinition, TZELDefinition)
  PTypeInfo TypeInfo = nullptr;
  Integer EngineTypeId = 0;
  String DumpLine() const override;
};

class TZELDefinitionList : public TObject {
  ZEL_DECLARE_CLASS(TZELDefinitionList, TObject)
  explicit TZELDefinitionList(bool AUseLock = false) : UseLock(AUseLock) {}
  ~TZELDefinitionList() override { Clear(); }

  Integer LastDefinitionIndex = -1;
  TZELIds ClassIndex{true}, ConstantIndex{true};
  bool UseLock;

  Integer Count() const { return Integer(FItems.size()); }
  TZELDefinition* Records(Integer I) const { return FItems[size_t(I)]; }
  Integer NextIndex() { return ++LastDefinitionIndex; }

  TZELClassDefinition* AddNamespace(const String& Name, TZELClassDefinition* Owner);
  // A class of that name and owner is reused (with its host class cleared);
  // classes of one name under different owners stay apart.
  TZELClassDefinition* AddClassDef(const String& Name, TZELClassDefinition* Owner, TZELClassDefinition* Ancestor,
                                   TZELStdRoutine ReaderProc = nullptr, TZELStdRoutine WriterProc = nullptr);
  // A host class; its ancestors not yet registered are registered first, each
  // in the global namespace.
  TZELClassDefinition* AddClass(TClass HostClass, TZELClassDefinition* Owner = nullptr);
  TZELMethodDefinition* AddStdRoutine(const String& Name, TZELStdRoutine Callback, bool IsStatic,
                                      TZELClassDefinition* Owner, Integer ParamCount);
  TZELMethodDefinition* AddMethod(const String& Name, TZELClassDefinition* Owner, Integer ParamCount,
                                  Byte MethodKind, void* Address = nullptr);
  // An interface method; Slot -1 counts its place in the interface's table.
  TZELMethodDefinition* AddInterfaceMethod(const String& Name, TZELClassDefinition* Owner, const TGUID& Guid,
                                           Integer Slot);
  TZELPropertyDefinition* AddProperty(const String& Name, TZELClassDefinition* Owner, const String& TypeName,
                                      TZELMethodDefinition* Reader, TZELMethodDefinition* Writer,
                                      Integer IndexGroupCount = 0);
  // A record type of Size bytes (its fields are added with AddRecordField).
  TZELClassDefinition* AddRecordType(const String& Name, Integer Size, TZELClassDefinition* Owner);
  // A field of Record: TypeName's bytes at Offset. A field that would not lie
  // inside the record is refused.
  TZELRecordFieldDefinition* AddRecordField(TZELClassDefinition* Record, const String& FieldName, Integer Offset,
                                            const String& TypeName);
  TZELObjectDefinition* AddObject(const String& Name, TObject* Instance, TZELClassDefinition* Owner,
                                  TZelScripter* Scripter = nullptr);
  TZELConstantDefinition* AddConstant(const String& Name, const Variant& Value, TZELClassDefinition* Owner,
                                      bool IsStatic = true, Byte ConstKind = 0, TZelScripter* Scripter = nullptr);
  TZELDefinition* AddRTTIType(PTypeInfo TypeInfo);
  // Definitions read from declaration texts (ZEL_REGISTER.cpp). A text the
  // declaration parser refuses raises before anything is appended.
  TZELMethodDefinition* AddMethodFromHeader(const String& Header, void* Address, bool IsRoutine,
                                            TZELClassDefinition* Owner);
  TZELMethodDefinition* AddMethod(TClass HostClass, const String& Header, void* Address);
  TZELMethodDefinition* AddWrapperMethod(TClass HostClass, const String& Header, void* Address);
  TZELPropertyDefinition* AddProperty(TClass HostClass, const String& Declaration);
  // Appends a definition made elsewhere (the list takes ownership).
  TZELDefinition* AppendDefinition(TZELDefinition* D) { return AppendAny(D); }

  TZELMethodDefinition* FindMethod(const String& ClassName, const String& Name) const;
  TZELDefinition* FindHostField(const String& Name) const;
  TZELClassDefinition* FindClassByHost(TClass HostClass) const;
  TZELClassDefinition* FindInterface(const TGUID& Guid) const;
  TZELClassDefinition* FindClass(const String& Name) const;
  TZELRTTITypeDefinition* FindRTTIType(PTypeInfo TypeInfo) const;
  TZELRTTITypeDefinition* FindRTTITypeByName(const String& Name) const;
  TZELDefinition* FindDefinition(const String& Name, Integer Kind, const TZELClassDefinition* Owner) const;
  std::vector<TZELDefinition*> FindAll(const String& Name, Integer Kind, const TZELClassDefinition* Owner) const;
  TZELDefinition* FindByFullName(const String& FullName) const;
  // Raises "Error in TDefinitionList.GetRecordByIndex" (Exception) when none.
  TZELDefinition* GetRecordByIndex(Integer Index) const;
  Integer SymbolKindOf(Integer Index) const;
  Integer ParamCountOf(Integer Index) const;
  String NameOf(Integer Index) const { return GetRecordByIndex(Index)->Name; }
  void DumpToFile(const String& FileName) const;
  // The dump's lines: position, then the definition's line.
  void DumpToStrings(TStrings* Lines) const;
  void Clear();

 private:
  template <class T>
  T* Append(T* D);
  TZELDefinition* AppendAny(TZELDefinition* D);
  std::vector<TZELDefinition*> FItems;
  // Positions of the definitions of each owner (nullptr: the global ones), in
  // the list's order: a member lookup reads only its class's entries.
  std::unordered_map<const TZELClassDefinition*, std::vector<Integer>> FByOwner;
};

// A GUID as "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower-case hexadecimal.
String GuidText(const TGUID& G);
// The GUID a text of that form gives (hexadecimal digits of either case); false
// for any other text.
bool GuidOfText(const String& T, TGUID& G);
inline constexpr const Char* errInvalidGuid = u"Invalid GUID \"%s\"";

// ---- host records seen from scripts ---------------------------------------------
//
// A value of a registered record type is a script object of the type's class
// record (class kind 2) whose Data holds the record's bytes; its fields read and
// write those bytes through their definitions. Assignment copies the bytes
// (records are values), and a host routine receives them as they are.

// The registered record type a class record stands for, nullptr for any other.
TZELClassDefinition* HostRecordDefinition(const TZELClassRec* C);
// The record type an object's value is of when it holds native data; nullptr
// for anything else (also for a value that is no live object).
TZELClassDefinition* HostRecordOfValue(TZelScripter& S, const Variant& V);
// Gives a new object of a registered record type its zero-filled bytes; false
// for an object of any other class.
bool InitHostRecord(TZELScriptObject& O);
// A new collectable record object of type Def holding a copy of Bytes (zeros
// when nil). Raises "Class "%s" not found" when the scripter has no class of
// that name.
TZELScriptObject* NewHostRecord(TZelScripter& S, TZELClassDefinition& Def, const void* Bytes);
// A new collectable record object of type Def over bytes it does not own: Data
// (ExternalData; Owner, when given, is the record object they lie in).
TZELScriptObject* NewHostRecordView(TZelScripter& S, TZELClassDefinition& Def, void* Data, TZELScriptObject* Owner);
// A view that is to outlive the bytes it looks at takes a copy of its own.
void DetachHostRecord(TZelScripter& S, TZELScriptObject& O);
// The registered record type symbol Id of the scripter is declared of (a host
// type the script names), nullptr for any other type.
TZELClassDefinition* DeclaredHostRecord(TZelScripter& S, Integer Id);
// Field NameId of a record object with native data: read or written through its
// definition. False, nothing done, when O has no data or its type no such field.
bool ReadHostRecordField(TZelScripter& S, TZELScriptObject& O, Integer NameId, Variant& V);
bool WriteHostRecordField(TZelScripter& S, TZELScriptObject& O, Integer NameId, const Variant& V);
// The bytes a value gives for a record of type Def (Def.RecordSize of them, into
// Dest): a record object of that type, a variant array of that many bytes and,
// for a 16-byte GUID record, a GUID's text or an interface type (its id).
// Anything else raises "Incompatible types"; a malformed GUID text raises
// errInvalidGuid.
void HostRecordBytes(TZelScripter& S, const TZELClassDefinition& Def, const Variant& V, void* Dest);
// The interface id a value names: a GUID record, a GUID's text, an interface
// type or an object of one; false when it names none (a malformed text raises).
bool GuidOfValue(TZelScripter& S, const Variant& V, TGUID& G);

// The process-wide list and its companions (created at engine start).
extern TZELDefinitionList* GlobalDefinitions;
extern Integer StandardDefinitionCount;
extern TStringList* TypeAliases;
extern TStringList* OpenArrayRoutines;
extern TStringList* UnresolvedTypeNames;
void CreateGlobalDefinitions();
void FreeGlobalDefinitions();

// A parameter of a standard routine's call frame: a view of a Variant the caller
// owns (an operand-stack slot or the destination).
class TZELParameter : public TObject {
  ZEL_DECLARE_CLASS(TZELParameter, TObject)
  TZELParameter() = default;
  explicit TZELParameter(TZELBaseScripter* S) : Scripter(S) {}
  TZELBaseScripter* Scripter = nullptr;
  Integer TypeTag = 0;
  Variant* Value = nullptr;

  Variant AsVariant() const;
  void SetAsVariant(const Variant& V);
  String AsString() const;
  void SetAsString(const String& S);
  Integer AsInteger() const;
  void SetAsInteger(Integer I);
  void SetAsBoolean(bool B);
  // The host object the value refers to: only a live object (or nil) is given;
  // anything else is a script error.
  TObject* AsObject();
  void Clear();
};

class TZELMethodBody : public TObject {
  ZEL_DECLARE_CLASS(TZELMethodBody, TObject)
  static constexpr Integer InitialParams = 20;
  TZELMethodBody() : TZELMethodBody(nullptr) {}
  explicit TZELMethodBody(TZELBaseScripter* AScripter);
  TZELParameter Result;
  Integer ParamCount = 0;
  Variant* SelfRef = nullptr;
  TZELBaseScripter* Scripter = nullptr;
  String Name;
  void Reset();
  // Parameter I (0-based); the list grows to I + 10 when I is not below it.
  TZELParameter& Param(Integer I);
  Integer Capacity() const { return Integer(FParams.size()); }
  Variant Self() const { return SelfRef ? *SelfRef : Variant(); }

 private:
  std::vector<std::unique_ptr<TZELParameter>> FParams;
};
