// Language components: a TZelLanguage gives the scripters of its Owner a parser
// of its own class, whichever of the two is created first, and its settings
// reach that parser at every CompileModule. TZelPascal (ZelPascal.h) is the
// Pascal one. The scripter component itself is TZelScripter (ZEL_SCRIPTER.h);
// its published members and component operations live in ZelScripter.cpp.
//
// Pairing lasts from the later of the two constructions to the earlier of the
// two destructions. A language without a parser class is refused when it would
// attach (EZelLanguageError), never attached half-way.
#pragma once

#include <vector>

#include "script/host/ZEL_NATIVE.h"
#include "script/scripter/ZEL_SCRIPTER.h"

ZEL_DECLARE_EXCEPTION(EZelLanguageError, Exception)


using TZELParserClass = TZELParser* (*)();

class TZelBaseLanguage : public TComponent {
  ZEL_DECLARE_CLASS(TZelBaseLanguage, TComponent)
  using TCtorArg = TComponent*;
  explicit TZelBaseLanguage(TComponent* AOwner) : TComponent(AOwner) {}
  virtual bool GetLongStrLiterals() const = 0;
};

class TZelLanguage : public TZelBaseLanguage {
  ZEL_DECLARE_CLASS(TZelLanguage, TZelBaseLanguage)
  explicit TZelLanguage(TComponent* AOwner);
  ~TZelLanguage() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  TComponent* Container = nullptr;
  String InformalName;
  // The scripters this language is attached to.
  std::vector<TZelScripter*> Scripters;
  bool LongStrLiterals = true;
  bool NamespaceAsModule = false;
  TZELCallConv CallConvention = ZelCC::ccRegister;
  String IncludeFileExt;
  bool JavaScriptOperators = false;
  bool DeclareVariables = false;
  bool ZeroBasedStrings = false;
  bool Backslash = true;
  bool InitArrays = true;
  // The unpublished flag; always false here.
  bool VBArrays = false;

  bool GetLongStrLiterals() const override { return LongStrLiterals; }
  TStrings* GetCompilerDirectives() const { return FCompilerDirectives; }
  void SetCompilerDirectives(TStrings* Value) { FCompilerDirectives->Assign(Value); }
  virtual void SetFileExt(const String& Value);
  // A factory of this language's parser; nullptr for the base, which therefore
  // never attaches.
  virtual TZELParserClass GetParserClass() const { return nullptr; }
  virtual void SetLanguageName(const String& Value);
  virtual String GetLanguageName() const { return String(); }
  virtual String GetFileExt() const { return String(); }

 protected:
  // Attaches this language to every scripter of the Owner where its name is not
  // attached yet (the end of a descendant's construction).
  void AttachToOwnerScripters();

 private:
  TStringList* FCompilerDirectives;
};

// The language attached to Scripter under LanguageName (case-insensitive), or nil.
TZelLanguage* FindLanguage(TZelScripter& Scripter, const String& LanguageName);
// Gives Scripter a parser of Language's class (a scripter's own default parser
// of that name makes way for it). Raises EZelLanguageError for a language
// without a parser class.
void AttachLanguage(TZelScripter& Scripter, TZelLanguage& Language);
void DetachLanguage(TZelScripter& Scripter, const String& LanguageName);
// Step 3 of CompileModule: the attached language's settings onto its parser and
// the scripter's compiler directives.
void ApplyLanguageSettings(TZelScripter& Scripter, TZELParser& Parser);

// Opcode values host code may compare instructions with.
extern Integer ZelOpCall, ZelOpPrint, ZelOpGetPublishedProperty, ZelOpPutPublishedProperty, ZelOpPutProperty,
    ZelOpAssign, ZelOpNop;

// Unit start-up: the component classes, their enumerations and event types.
void ZelScripter_Initialize();
inline constexpr TUnitInfo ZelScripterUnit = {"ZelScripter", &ZelScripter_Initialize, nullptr};
