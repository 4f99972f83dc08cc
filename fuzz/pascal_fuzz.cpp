// Arbitrary text through the zelPascal tokenizer and parser on a bare engine: each
// input must compile or end in a script error, never a crash, a hang or a leak.
// The first byte picks the language options.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Units.h"
#include "script/compiler/ZEL_PASCAL.h"

void InitScriptUnits();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitScriptUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0 || Size > 20000) return 0;
  const std::uint8_t options = Data[0];
  const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TZELBaseScripter scripter;
  TZELSymbolTable symbols(&scripter);
  TZELCode code(&scripter, &symbols);
  TZELCompileContext context;
  context.Bind(&scripter, &symbols, &code);
  // Included files come from the input itself: {$I x} includes the text after
  // the first "|", so inclusion paths are covered without touching files.
  const std::string::size_type bar = text.find('|');
  const String included = bar == std::string::npos ? String() : Utf8ToString(text.substr(bar + 1, 200));
  context.OnInclude = [&](const String&, String& Source) {
    Source = included;
    return true;
  };
  TZELPascalParser parser;
  parser.Backslash = options & 1;
  parser.LongStrLiterals = options & 2;
  parser.JavaScriptOperators = options & 4;
  parser.InitArrays = options & 8;
  parser.NamespaceAsModule = options & 16;
  parser.BindScripter(&context);
  try {
    parser.CompileModuleText(Utf8ToString(text), 0);
    // A second module over the same tables, as the run-form sequence does.
    parser.BindScripter(&context);
    parser.CompileModuleText(u"unit _events; begin x := 1; end.", 1);
  } catch (const Exception&) {
  }
  return 0;
}
