// The engine's scripter behind the main window's "Run Form" (kept apart from the
// window's unit: the engine's and the controls' enumerations share names).
#include <memory>

#include "app/vkt_runScripter.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// The engine's scripter behind "Run Form". A fresh scripter serves each run, so
// no definition of an earlier run's "Self" (a copy that may be gone) survives.
class TEngineRunScripter : public IRunFormScripter {
 public:
  TEngineRunScripter() { ClearScript(); }
  void ClearScript() override {
    FScripter = std::make_unique<TZelScripter>();
    FScripter->StackSize = 16000;
  }
  void BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex) override {
    TZELClassDefinition* Owner = nullptr;
    if (OwnerIndex >= 0)
      Owner = dynamic_cast<TZELClassDefinition*>(FScripter->Definitions().GetRecordByIndex(OwnerIndex));
    FScripter->Definitions().AddObject(Name, Instance, Owner, FScripter.get());
  }
  void CreateModule(const String& Name, const String& LanguageName) override {
    FScripter->CreateModule(Name, LanguageName);
  }
  void AppendSource(const String& ModuleName, const String& Text) override {
    FScripter->AppendSource(ModuleName, Text);
  }
  bool CompileScript(bool CheckOnly) override { return FScripter->CompileScript(CheckOnly); }
  void RunScript(Integer RunMode, const String& ModuleName, Integer LineNumber) override {
    FScripter->RunScript(RunMode, ModuleName, LineNumber);
  }
  String LastErrorText() override { return FScripter->LastErrorText(); }
  Integer LastErrorLine() override { return FScripter->LastErrorLine(); }

 private:
  std::unique_ptr<TZelScripter> FScripter;
};

}  // namespace

std::unique_ptr<IRunFormScripter> CreateEngineRunScripter() { return std::make_unique<TEngineRunScripter>(); }
