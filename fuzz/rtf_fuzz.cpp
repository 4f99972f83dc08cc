// Rich text comes from files and the clipboard: arbitrary bytes through the rich
// edit's RTF reader must load or raise ERichEditError, never crash or hang; what
// loads must write RTF that loads again to the same RTF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gui/RichEdit.h"
#include "platform/rtl/Units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Most inputs are made to start like RTF, so the reader, not the plain-text
  // fallback, sees them.
  std::string In(reinterpret_cast<const char*>(Data), Size);
  if (Size && Data[0] == '!') In = "{\\rtf1 " + In.substr(1);
  static TRichEdit* Edit = new TRichEdit(nullptr);
  try {
    Edit->SetRTF(In);
  } catch (ERichEditError& E) {
    if (E.Message.empty()) std::abort();  // a failure always says why
    return 0;
  }
  const std::string Once = Edit->GetRTF();
  try {
    Edit->SetRTF(Once);
  } catch (ERichEditError&) {
    std::abort();  // our own output must read
  }
  if (Edit->GetRTF() != Once) std::abort();
  return 0;
}
