// Animation clips come from files and resources: arbitrary bytes through the AVI
// reader must give a clip of consistent frames or "Cannot open AVI", never a
// crash, a hang or a runaway allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gui/ComCtrlsExtra.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace comctrls_extra_detail;
  std::vector<Byte> Bytes(Data, Data + Size);
  TAviClip Clip;
  try {
    ReadAviClip(Bytes, Clip);
  } catch (const Exception&) {
    return 0;
  }
  if (Clip.Width <= 0 || Clip.Height <= 0) std::abort();
  const std::size_t Pixels = std::size_t(Clip.Width) * std::size_t(Clip.Height);
  for (const auto& F : Clip.Frames)
    if (F.size() != Pixels) std::abort();
  return 0;
}
