// Picture files come from disk and form data: arbitrary bytes through the BMP, PNG
// and JPEG readers must give a bitmap or an error text, never a crash or a leak;
// a bitmap that loads must save again as PNG and load back with the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/rtl/Units.h"
#include "platform/win/Windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  String Err;
  HBITMAP B = LoadBitmapFromMemory(Data, Size, &Err);
  if (!B) {
    if (Err.empty()) std::abort();  // a failure always says why
    return 0;
  }
  BITMAP BM;
  GetObjectW(B, sizeof BM, &BM);
  if (static_cast<long long>(BM.bmWidth) * BM.bmHeight <= 1 << 20) {
    std::vector<std::uint8_t> Png;
    if (!SaveBitmapToMemory(B, "png", Png)) std::abort();
    HBITMAP Again = LoadBitmapFromMemory(Png.data(), Png.size());
    BITMAP BA;
    if (!Again || !GetObjectW(Again, sizeof BA, &BA) || BA.bmWidth != BM.bmWidth || BA.bmHeight != BM.bmHeight)
      std::abort();
    DeleteObject(Again);
  }
  DeleteObject(B);
  return 0;
}
