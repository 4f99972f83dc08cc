// Picture and image-list data from files and form streams: arbitrary bytes through
// the bitmap, icon, PNG and JPEG graphics and the image-list stream reader must end
// in a loaded image or the system's exception, never a crash, a hang or a leak. The
// first byte picks the reader; whatever loads is drawn and saved again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/Streams.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Jpeg.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

namespace {
void Exercise(TGraphic* G) {
  if (G->Empty() || static_cast<long long>(G->Width()) * G->Height() > (1 << 20)) return;
  TBitmap Target;
  Target.SetSize(8, 8);
  Target.Canvas()->StretchDraw(Rect(0, 0, 8, 8), G);
  TMemoryStream Out;
  G->SaveToStream(&Out);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TStringStream S(Bytes);
  try {
    switch (Data[0] % 5) {
      case 0: {
        TBitmap B;
        B.LoadFromStream(&S);
        Exercise(&B);
        break;
      }
      case 1: {
        TIcon I;
        I.LoadFromStream(&S);
        Exercise(&I);
        break;
      }
      case 2: {
        TPngImage P;
        P.LoadFromStream(&S);
        Exercise(&P);
        break;
      }
      case 3: {
        TJPEGImage J;
        J.LoadFromStream(&S);
        if (static_cast<long long>(J.Width()) * J.Height() <= (1 << 20)) J.SetScale(jsEighth), J.DIBNeeded();
        break;
      }
      default: {
        TImageList L(nullptr);
        L.ReadData(&S);
        TBitmap B;
        B.SetSize(16, 16);
        for (Integer I = 0; I < L.Count() && I < 8; ++I) L.Draw(B.Canvas(), 0, 0, I, I % 2 == 0);
        TMemoryStream Out;
        if (L.Count() > 0) L.WriteData(&Out);
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
