// What the script front end needs from its scripter while it compiles modules:
// the shared tables, the lists handed on to the linker, the compiler directives
// and the hooks of the scripter's events, and the class records of the scopes the
// parser declares (programs, units, namespaces, classes, records, enumerations).
//
// The scripter component owns one context per scripter and fills the hooks; tests
// and tools use it bare. Ownership: the context owns its lists and class records,
// never the scripter, the symbol table or the code buffer.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/core/BASE_CODE.h"
#include "script/core/BASE_LOOKUPS.h"

// A member of a scope's class record. Flags: 1 default property, 2 public,
// 4 private, 8 class-level (static), 16 protected, 32 virtual.
struct TZELMemberRec {
  Integer Id = 0;
  Integer Flags = 0;
  Integer InitN = 0;       // first instruction of its initialization code, 0 none
  Integer ParamCount = 0;  // index parameters of a property
  // A property's accessors: a field or a method, 0 when not given.
  Integer ReadId = 0, WriteId = 0;
  bool UnitLevel = false;
};

class TZELClassRec {
 public:
  Integer Id = 0;
  String Name, AncestorName, OwnerName;
  bool IsClass = true;
  Integer Kind = 1;  // 1 class (also programs, units, namespaces), 2 record, 3 enumeration
  Integer Flags = 0;
  Integer Initializer = -1;  // index of the member named Initialize
  TZELIds InitEntries{true};
  std::deque<TZELMemberRec> Members;  // addresses stay valid as members are added
  bool IsStatic() const { return (Flags & 8) != 0; }
  // Names are compared in upper case.
  TZELMemberRec* FindMember(const String& Name);
  TZELMemberRec& AddMember(Integer Id, const String& Name, Integer Flags);

 private:
  std::unordered_map<String, size_t> FIndex;
};

class TZELClassList {
 public:
  TZELClassRec* Add(Integer Id);
  TZELClassRec* FindById(Integer Id) const;
  TZELClassRec* FindByName(const String& Name) const;
  Integer Count() const { return Integer(FItems.size()); }
  TZELClassRec* Items(Integer I) const { return FItems[size_t(I)].get(); }
  void Clear() {
    FItems.clear();
    LookupsChanged();
    FById.clear();
    FByName.clear();
  }

 private:
  std::vector<std::unique_ptr<TZELClassRec>> FItems;
  std::unordered_map<Integer, size_t> FById;
  // Upper-cased name to the position last found for it; checked on every hit
  // because a record's name is set after it is added.
  mutable std::unordered_map<String, size_t> FByName;
};

// The services of the scripter that the front end uses while it compiles a module.
// The scripter component owns one and fills the hooks; tests and tools use it bare.
class TZELCompileContext {
 public:
  TZELBaseScripter* Scripter = nullptr;
  TZELSymbolTable* Symbols = nullptr;
  TZELCode* Code = nullptr;
  void Bind(TZELBaseScripter* AScripter, TZELSymbolTable* ASymbols, TZELCode* ACode) {
    Scripter = AScripter;
    Symbols = ASymbols;
    Code = ACode;
  }

  bool LongStrLiterals = false;
  Integer LineCount = 0;
  // Upper-cased names of the symbols defined by {$DEFINE} and the language options.
  std::vector<String> CompilerDirectives;
  bool IsDefined(const String& UpperName) const;
  void Undefine(const String& UpperName);

  // Call sites and user-typed variables for the linker.
  TZelCallRecList CallRecs;
  TZelIDRecList IDRecs;
  // Script type aliases (type A = T): pairs (A, T) resolved by the linker.
  std::vector<std::pair<Integer, Integer>> TypeAliasList;
  // Modules named by uses clauses: (file name, source, language, silent).
  struct TUsedModule {
    String Name, Source, Language;
    bool Silent;
  };
  std::vector<TUsedModule> UsedModules;
  // Namespaces declared by each module (module index, namespace id).
  std::vector<std::pair<Integer, Integer>> ModuleNamespaces;

  // Hooks (each optional).
  std::function<void(Integer ModuleIndex)> OnCompilerProgress;
  // Gives the text of an included file; answers false when it is not handled.
  std::function<bool(const String& FileName, String& SourceCode)> OnInclude;
  std::function<void(const String& Name)> OnDefine;
  std::function<void(const String& Name, const String& FullName, String& Source)> OnUsedModule;
  // The path of a file on the search paths; empty when not found. The default
  // tries the name as given.
  std::function<String(const String& FileName)> FindFile;
  // The target of a host-registered type alias, empty when Name is none (the
  // standard aliases are known to the parser itself).
  std::function<String(const String& Name)> FindTypeAlias;
  // A dynamic-array type declared by the script (array of E): the host
  // definitions register it under the write lock and import it at once.
  std::function<void(const String& TypeName, const String& ElementTypeName)> OnDynamicArrayType;
  // The text of an existing module of that name (for OnUsedModule).
  std::function<String(const String& ModuleName)> ModuleSource;

  String ResolveFile(const String& FileName) const;

  TZELClassList ClassList;
  // The constant that "nil" reads as (created on first use).
  Integer NilId();
  // Names of host routines with an open-array parameter.
  std::vector<String> OpenArrayRoutines;

 private:
  Integer FNilId = 0;
};
