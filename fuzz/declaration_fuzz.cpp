// Arbitrary declaration texts through the host declaration parser: each input is
// read as a header, a property declaration and a uses clause, and must either
// parse or end in a script failure, never a crash, a hang or a leak. Nothing is
// added to the process-wide list.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/host/ZEL_REGISTER.h"

void InitScriptUnits();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitScriptUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 4000) return 0;
  const String text = Utf8ToString(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    auto d = std::make_unique<TZELMethodDefinition>();
    d->Header = text;
    TPascalParser p;
    p.Definition = d.get();
    p.ParseHeader();
  } catch (const Exception&) {
  }
  try {
    TPascalParser p;
    p.SetText(text);
    p.Next();
    String r, w, n;
    bool isDefault = false;
    p.ParseProperty(r, w, n, GlobalDefinitions, isDefault);
  } catch (const Exception&) {
  }
  try {
    TPascalParser p;
    auto names = std::make_unique<TStringList>();
    p.SetText(text);
    p.Next();
    p.ParseUses(names.get());
  } catch (const Exception&) {
  }
  return 0;
}
