// Helper of the program's desktop test: questions about a region of a screenshot
// (a PNG written by xwd_check), answered with the program's own text drawing.
//   app_screen text SHOT.png X Y W H TEXT [HEIGHT]
//       whether TEXT, drawn in the controls' default font (of that Font.Height
//       when given), stands in dark ink somewhere in the region; prints the best
//       match's score (0..1) and place
//   app_screen colours SHOT.png X Y W H RRGGBB:MIN...
//       whether the region holds at least MIN pixels of each colour (or close
//       to it: the edges of smoothed text blend into the background); prints counts
// Exit codes: 0 yes, 1 no, 2 bad use or unreadable input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Units.h"

namespace {

struct TRegion {
  Integer X = 0, Y = 0, W = 0, H = 0;
};

// Dark pixels of a picture part: text ink on a light face.
struct TInk {
  Integer W = 0, H = 0;
  std::vector<char> Dark;
  bool At(Integer X, Integer Y) const { return Dark[static_cast<std::size_t>(Y) * W + X] != 0; }
};

bool IsDark(TColor C) {
  const LongInt Rgb = ColorToRGB(C);
  const int Lum = (299 * (Rgb & 0xFF) + 587 * ((Rgb >> 8) & 0xFF) + 114 * ((Rgb >> 16) & 0xFF)) / 1000;
  return Lum < 110;
}

TInk InkOf(TCanvas* C, const TRegion& R) {
  TInk I;
  I.W = R.W;
  I.H = R.H;
  I.Dark.resize(static_cast<std::size_t>(R.W) * R.H);
  for (Integer Y = 0; Y < R.H; ++Y)
    for (Integer X = 0; X < R.W; ++X) I.Dark[static_cast<std::size_t>(Y) * R.W + X] = IsDark(C->GetPixel(R.X + X, R.Y + Y));
  return I;
}

// TEXT as the controls draw it: their default font, black on white, cut to its ink.
TInk TextInk(const String& Text, Integer Height) {
  TBitmap B;
  TFont F;
  if (Height) F.SetHeight(Height);
  B.Canvas()->Font()->Assign(&F);
  const Integer W = B.Canvas()->TextWidth(Text) + 4, H = B.Canvas()->TextHeight(Text) + 4;
  B.SetWidth(W);
  B.SetHeight(H);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(Rect(0, 0, W, H));
  B.Canvas()->Font()->SetColor(clBlack);
  B.Canvas()->TextOut(2, 2, Text);
  TInk All = InkOf(B.Canvas(), {0, 0, W, H});
  Integer L = W, T = H, Rt = -1, Bt = -1;
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X)
      if (All.At(X, Y)) {
        L = std::min(L, X), T = std::min(T, Y), Rt = std::max(Rt, X), Bt = std::max(Bt, Y);
      }
  if (Rt < 0) return {};
  return InkOf(B.Canvas(), {L, T, Rt - L + 1, Bt - T + 1});
}

bool LoadShot(const char* File, TBitmap& Bmp) {
  TPngImage Png;
  try {
    Png.LoadFromFile(Utf8ToString(File));
  } catch (const Exception& E) {
    std::fprintf(stderr, "app_screen: %s\n", StringToUtf8(E.Message).c_str());
    return false;
  }
  Bmp.Assign(&Png);
  return true;
}

bool ParseRegion(char** A, const TBitmap& Bmp, TRegion& R) {
  R = {std::atoi(A[0]), std::atoi(A[1]), std::atoi(A[2]), std::atoi(A[3])};
  if (R.X < 0 || R.Y < 0 || R.W <= 0 || R.H <= 0 || R.X + R.W > Bmp.Width() || R.Y + R.H > Bmp.Height()) {
    std::fprintf(stderr, "app_screen: the region %d,%d %dx%d is not inside the %dx%d screenshot\n", R.X, R.Y, R.W,
                 R.H, Bmp.Width(), Bmp.Height());
    return false;
  }
  return true;
}

// The best overlap (shared ink over all ink, of the two) of TEXT's ink with the
// region's dark pixels at any place; 0.8 and above counts as the text standing there.
int FindText(TBitmap& Bmp, const TRegion& R, const String& Text, Integer Height) {
  const TInk T = TextInk(Text, Height);
  if (T.W == 0 || T.W > R.W || T.H > R.H) {
    std::fprintf(stderr, "app_screen: the text does not fit the region\n");
    return 2;
  }
  const TInk S = InkOf(Bmp.Canvas(), R);
  double Best = 0;
  Integer BX = 0, BY = 0;
  for (Integer OY = 0; OY + T.H <= R.H; ++OY)
    for (Integer OX = 0; OX + T.W <= R.W; ++OX) {
      long Both = 0, Either = 0;
      for (Integer Y = 0; Y < T.H; ++Y)
        for (Integer X = 0; X < T.W; ++X) {
          const bool A = T.At(X, Y), B = S.At(OX + X, OY + Y);
          Both += A && B;
          Either += A || B;
        }
      const double Score = Either ? double(Both) / double(Either) : 0;
      if (Score > Best) Best = Score, BX = R.X + OX, BY = R.Y + OY;
    }
  std::printf("text \"%s\": best %.2f at %d,%d\n", StringToUtf8(Text).c_str(), Best, BX, BY);
  if (Best >= 0.8) return 0;
  // Not there: the text's ink beside the best place's, for whoever reads the log.
  for (Integer Y = 0; Y < T.H; ++Y) {
    std::string Line;
    for (Integer X = 0; X < T.W; ++X) Line += T.At(X, Y) ? '#' : '.';
    Line += "   ";
    for (Integer X = 0; X < T.W; ++X) Line += S.At(BX - R.X + X, BY - R.Y + Y) ? '#' : '.';
    std::printf("  %s\n", Line.c_str());
  }
  return 1;
}

int CountColours(TBitmap& Bmp, const TRegion& R, char** Wants, int N) {
  int Rc = 0;
  for (int I = 0; I < N; ++I) {
    unsigned Hex = 0;
    long Min = 0;
    if (std::sscanf(Wants[I], "%6x:%ld", &Hex, &Min) != 2) {
      std::fprintf(stderr, "app_screen: a colour is RRGGBB:MIN\n");
      return 2;
    }
    const int WR = (Hex >> 16) & 255, WG = (Hex >> 8) & 255, WB = Hex & 255;
    long Count = 0;
    for (Integer Y = R.Y; Y < R.Y + R.H; ++Y)
      for (Integer X = R.X; X < R.X + R.W; ++X) {
        const LongInt C = ColorToRGB(Bmp.Canvas()->GetPixel(X, Y));
        Count += std::abs((C & 0xFF) - WR) + std::abs(((C >> 8) & 0xFF) - WG) + std::abs(((C >> 16) & 0xFF) - WB) <= 80;
      }
    std::printf("colour %06X: %ld pixels (at least %ld wanted)\n", Hex, Count, Min);
    if (Count < Min) Rc = 1;
  }
  return Rc;
}

}  // namespace

int main(int Argc, char** Argv) {
  const bool Text = (Argc == 8 || Argc == 9) && std::strcmp(Argv[1], "text") == 0;
  const bool Colours = Argc >= 8 && std::strcmp(Argv[1], "colours") == 0;
  if (!Text && !Colours) {
    std::fprintf(stderr, "usage: app_screen text SHOT.png X Y W H TEXT [HEIGHT] | colours SHOT.png X Y W H RRGGBB:MIN...\n");
    return 2;
  }
  InitPlatformUnits();
  TBitmap Bmp;
  TRegion R;
  if (!LoadShot(Argv[2], Bmp) || !ParseRegion(Argv + 3, Bmp, R)) return 2;
  const int Rc = Text ? FindText(Bmp, R, Utf8ToString(Argv[7]), Argc == 9 ? std::atoi(Argv[8]) : 0)
                      : CountColours(Bmp, R, Argv + 7, Argc - 7);
  FinalizeUnits();
  return Rc;
}
