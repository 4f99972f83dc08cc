// The palette's pictures: every class of the palette is registered and has a
// bitmap resource under its upper-case name that loads as a 24x24 bitmap through
// the resource lookup, as do the "NOICON" and "FRAMES" placeholders; the picture's
// background (its bottom-left pixel, which the palette makes transparent) is not
// what the picture is drawn with throughout.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/gui/PaletteClasses.h"

namespace {

std::string Ascii(const String& S) { return std::string(S.begin(), S.end()); }

// Loads the bitmap resource Name; answers what is wrong with it ("" when nothing).
std::string CheckBitmap(const String& Name) {
  auto B = std::make_unique<TBitmap>();
  try {
    B->LoadFromResourceName(0, Name);
  } catch (const Exception& E) {
    return std::string(": ") + E.what();
  }
  if (B->Width() != 24 || B->Height() != 24)
    return ": " + std::to_string(B->Width()) + "x" + std::to_string(B->Height());
  const TColor Back = B->Canvas()->GetPixel(0, 23);
  Integer Drawn = 0;
  for (Integer Y = 0; Y < 24; ++Y)
    for (Integer X = 0; X < 24; ++X) Drawn += B->Canvas()->GetPixel(X, Y) != Back;
  if (Drawn < 40) return ": only " + std::to_string(Drawn) + " pixels drawn";
  return {};
}

TEST(PaletteBitmaps, EveryPaletteClassIsRegisteredWithA24By24Bitmap) {
  std::string Problems;
  Integer Count = 0;
  for (const TPalettePage& P : PalettePages())
    for (const char16_t* Name : P.Classes) {
      ++Count;
      TClass Cls = GetClass(Name);
      if (!Cls) {
        Problems += "\n" + Ascii(Name) + " is not registered";
        continue;
      }
      if (!TObject::ClassInheritsFrom(Cls, TComponent::StaticClass()) || !Cls->Factory)
        Problems += "\n" + Ascii(Name) + " cannot be created as a component";
      if (std::string B = CheckBitmap(UpperCase(Name)); !B.empty()) Problems += "\n" + Ascii(Name) + B;
    }
  for (const char16_t* Name : {u"NOICON", u"FRAMES"})
    if (std::string B = CheckBitmap(Name); !B.empty()) Problems += "\n" + Ascii(Name) + B;
  EXPECT_EQ(Count, 97);
  EXPECT_TRUE(Problems.empty()) << Problems;
}

// The pictures tell the classes apart: no two palette bitmaps are the same.
TEST(PaletteBitmaps, NoTwoPicturesAreAlike) {
  std::map<std::string, std::string> Seen;
  for (const TPalettePage& P : PalettePages())
    for (const char16_t* Name : P.Classes) {
      const ZelEmbeddedResource* R = FindResourceData(UpperCase(Name), u"BITMAP");
      ASSERT_TRUE(R) << Ascii(Name);
      std::string Bytes(reinterpret_cast<const char*>(R->Data), R->Size);
      auto [It, New] = Seen.emplace(Bytes, Ascii(Name));
      EXPECT_TRUE(New) << Ascii(Name) << " looks like " << It->second;
    }
}

}  // namespace
