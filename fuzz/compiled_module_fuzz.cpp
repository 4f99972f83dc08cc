// Arbitrary bytes as a compiled-module record, loaded into a scripter after a
// small program of its own: each must load or be refused with the engine's
// failure, never crash or hang. A record that loads is not run (its code may
// loop forever by design).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/scripter/ZEL_SCRIPTER.h"
#include "tests/support/ComponentUnits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitScriptUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  TZelScripter s;
  s.OnShowError = [](TZelScripter&) {};
  s.OnPrint = [](TZelScripter&, const String&) {};
  try {
    s.CreateModule(u"1");
    s.AppendSource(u"1", u"program P; var a: Integer; begin a := 1; end.");
    TStringStream in(std::string(reinterpret_cast<const char*>(Data), Size));
    auto m = std::make_unique<TZELModule>();
    s.LoadCompiledModule(*m, in, false);
    const Integer at = s.Modules().AddModule(m->Name + u"_loaded", m->LanguageName);
    TZELModule* dst = s.Modules().Items(at);
    dst->IsSource = false;
    dst->Image = std::move(m->Image);
    s.CompileScript();
  } catch (const Exception&) {
  }
  return 0;
}
