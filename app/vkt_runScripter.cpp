// The main window's scripter component behind "Run Form" (kept apart from the
// window's unit: the engine's and the controls' enumerations share names).
#include <memory>
#include <vector>

#include "app/vkt_runScripter.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// "Run Form" on the window's ZelScripter1, which the window owns. Clearing the
// script also unbinds the host objects of the last run: a copy may be gone by
// the next run, and nothing of the scripter may point at it meanwhile.
class TComponentRunScripter : public IRunFormScripter {
 public:
  explicit TComponentRunScripter(TZelScripter& S) : FScripter(S) {}
  void ClearScript() override {
    FScripter.ClearScript();
    for (TZELObjectDefinition* D : FBound) D->Instance = nullptr;
    FBound.clear();
  }
  void BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex) override {
    TZELClassDefinition* Owner = nullptr;
    if (OwnerIndex >= 0)
      Owner = dynamic_cast<TZELClassDefinition*>(FScripter.Definitions().GetRecordByIndex(OwnerIndex));
    // A name bound before is bound anew to Instance, not added twice.
    FBound.push_back(FScripter.Definitions().AddObject(Name, Instance, Owner, &FScripter));
  }
  void CreateModule(const String& Name, const String& LanguageName) override {
    FScripter.CreateModule(Name, LanguageName);
  }
  void AppendSource(const String& ModuleName, const String& Text) override {
    FScripter.AppendSource(ModuleName, Text);
  }
  bool CompileScript(bool CheckOnly) override { return FScripter.CompileScript(CheckOnly); }
  void RunScript(Integer RunMode, const String& ModuleName, Integer LineNumber) override {
    FScripter.RunScript(RunMode, ModuleName, LineNumber);
  }
  String LastErrorText() override { return FScripter.LastErrorText(); }
  Integer LastErrorLine() override { return FScripter.LastErrorLine(); }

 private:
  TZelScripter& FScripter;
  std::vector<TZELObjectDefinition*> FBound;
};

}  // namespace

std::unique_ptr<IRunFormScripter> CreateComponentRunScripter(TZelScripter& Scripter) {
  return std::make_unique<TComponentRunScripter>(Scripter);
}
