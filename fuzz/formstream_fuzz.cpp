// Arbitrary bytes through the binary form reader (into live test components), the
// binary-to-text converter and the text-to-binary converter: each must end in
// success or one of the platform's exceptions, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Units.h"
#include "tests/platform/classes/FormTestClasses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  RegisterFormTestClasses();
  return 0;
}

namespace {
void ReadRoot(const std::string& Bytes) {
  TStringStream s(Bytes);
  TReader r(&s);
  // Half the inputs go on after errors, so the skipping paths are covered too.
  if (!Bytes.empty() && (static_cast<unsigned char>(Bytes.back()) & 1))
    r.OnError = [](TReader*, const String&, bool& Handled) { Handled = true; };
  try {
    Free(r.ReadRootComponent(nullptr));
  } catch (const Exception&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  ReadRoot(bytes);
  try {
    TStringStream in(bytes);
    TStringStream out;
    ObjectBinaryToText(&in, &out);
  } catch (const Exception&) {
  }
  try {
    TStringStream in(bytes);
    TMemoryStream out;
    ObjectTextToBinary(&in, &out);
    ReadRoot(std::string(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.GetSize())));
  } catch (const Exception&) {
  }
  return 0;
}
