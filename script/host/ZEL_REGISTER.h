// Registration of host items from Pascal declaration texts: the declaration
// parser (method and routine headers, property declarations, uses clauses), the
// global type aliases, the registration routines that host code calls at start-up,
// and the binding of script routines declared external to a shared library.
//
// Registration runs before any scripter exists and takes no lock. A text the
// parser refuses raises TZELScriptFailure and leaves GlobalDefinitions as it was.
#pragma once

#include <memory>
#include <vector>

#include "script/compiler/BASE_SCANNER.h"
#include "script/host/ZEL_DEFINITIONS.h"

class TZELInvoker;
class TZelScripter;

// Most parameters a header may declare (the per-parameter arrays hold one more
// entry, the result).
inline constexpr Integer MaxHeaderParams = 99;
// Most parameters of a host method called natively (its argument slots hold one
// more position, the result).
inline constexpr Integer MaxNativeParams = 20;

// The declaration texts' token reader: no keywords, a small set of signs.
class TPascalScanner : public TZELScanner {
  ZEL_DECLARE_CLASS(TPascalScanner, TZELScanner)
  TPascalScanner() : TZELScanner(nullptr) {}
  void ReadToken() override;
};

class TPascalParser : public TObject {
  ZEL_DECLARE_CLASS(TPascalParser, TObject)
  TPascalParser();
  ~TPascalParser() override;

  std::unique_ptr<TPascalScanner> Scanner;
  TZELToken CurrToken;
  TZELMethodDefinition* Definition = nullptr;
  String TypeText;
  Integer GroupCount = 0;
  bool DynArrayMark = false;
  // Where type names are looked up (GlobalDefinitions unless set).
  TZELDefinitionList* Types = nullptr;

  void SetText(const String& Text);
  void Next();
  bool Is(const String& S) const;
  void Expect(const String& S) const;
  void Ident(String& S);
  void ParseHeader();
  void ParseParamGroups();
  void ParseParamGroup();
  void ParseNames();
  // Resolves the type name at the current token for per-parameter entry Entry.
  void ParseType(Integer Entry);
  void ParseProperty(String& ReadName, String& WriteName, String& PropName, TZELDefinitionList* List,
                     bool& IsDefault);
  void ParseUses(TStrings* Names);

 private:
  void ParseDefault();
  TZELDefinitionList* TypeList() const;
};

void AddTypeAlias(const String& Name, const String& Target);
String FindTypeAlias(const String& Name, bool IgnoreCase);

// The registration routines. An owner index is -1 for the global namespace or an
// Index returned by RegisterNamespace or RegisterClassType.
Integer RegisterNamespace(const String& Name, Integer OwnerIndex, Integer UserData = 0);
Integer RegisterClassType(TClass Class, Integer OwnerIndex, Integer UserData = 0);
Integer RegisterRTTIType(PTypeInfo TypeInfo, Integer UserData = 0);
// A host method bound to its typed C++ entry (see ZEL_NATIVE.h for the makers).
TZELMethodDefinition* RegisterMethod(TClass Class, const String& Header, std::shared_ptr<TZELInvoker> Entry,
                                     bool IsWrapper = false, Integer UserData = 0);
TZELPropertyDefinition* RegisterProperty(TClass Class, const String& Declaration, Integer UserData = 0);
TZELMethodDefinition* RegisterRoutine(const String& Header, std::shared_ptr<TZELInvoker> Entry, Integer OwnerIndex,
                                      Integer UserData = 0);
TZELMethodDefinition* RegisterStdRoutine(const String& Name, TZELStdRoutine Callback, Integer ParamCount,
                                         Integer OwnerIndex, Integer UserData = 0);
TZELMethodDefinition* RegisterStdRoutineEx(const String& Name, TZELStdRoutine Callback, Integer ParamCount,
                                           const std::vector<Integer>& TypeIds, const std::vector<bool>& ByRefs,
                                           Integer OwnerIndex, Integer UserData = 0);
TZELConstantDefinition* RegisterIntConstant(const String& Name, Integer Value, Integer OwnerIndex,
                                            Integer UserData = 0);
TZELConstantDefinition* RegisterVariantConstant(const String& Name, const Variant& Value, Integer OwnerIndex,
                                                Integer UserData = 0);

// The object the wrapper routine being called works on (set by the host call
// under the write side of EngineLock).
TObject* CurrentSelf();
void SetCurrentSelf(TObject* Instance);
