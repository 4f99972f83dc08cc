// Text: fonts found by fontconfig, glyphs rendered by FreeType (grey-scale
// coverage blended in the text colour), metrics, TextOut/ExtTextOut and DrawText.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/SysUtils.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace wininternal {

// Turns font requests into cached faces and strings into pixels. A DC's font is resolved on first
// use by DCFace, through FaceFor and Resolve, to a face at one pixel size, whose Glyph method
// renders and caches characters. MeasureText and DrawGlyphRun walk a string by the same advances,
// so measured and drawn widths agree unless a caller supplies its own spacing. DrawTextRun adds
// alignment and background, and the public text calls, up to the line layout in DrawTextExW, are
// built on it. The library lock guards the shared FreeType faces and the face cache; a second lock
// in each face guards its glyphs.
struct TGlyph {
  // All in whole pixels: Left runs from the pen to the bitmap, Top from the baseline up to its
  // first row, and Advance moves the pen.
  int Left = 0, Top = 0, Width = 0, Height = 0, Advance = 0;
  // Width * Height bytes, row after row without padding, from 0 (untouched) to 255 (fully
  // covered).
  std::vector<BYTE> Coverage;
};

// A face at one pixel size with its glyph cache. Synthesised bold and italic when
// the file lacks them.
struct TFontFace {
  // Borrowed from TFontLib::Files and shared by every size and style made from the same file, so
  // its size and transform must be set before each rendering.
  FT_Face Face = nullptr;
  // The em size, not the line height; the line height is Ascent + Descent.
  int PixelSize = 12;
  int Ascent = 0, Descent = 0, InternalLeading = 0;
  bool SynthBold = false, SynthItalic = false, Underline = false, StrikeOut = false;
  bool Aliased = false;  // NONANTIALIASED_QUALITY: 1-bit glyphs, exact pixels for tests
  int Weight = FW_NORMAL;
  bool Fixed = false;
  String Family;
  // References to elements of an unordered_map survive later insertions, which is what lets Glyph
  // return one.
  std::unordered_map<std::uint32_t, TGlyph> Glyphs;
  std::mutex Lock;
  const TGlyph& Glyph(std::uint32_t Code);
};

}  // namespace wininternal

namespace {

struct TFontLib {
  FT_Library Lib = nullptr;
  // Our own configuration (not the library's default one, whose start-up leaks):
  // it lives as long as the program, reachable from here.
  FcConfig* Config = nullptr;
  std::mutex Lock;
  // One open FreeType face per file and index, whatever sizes are asked for.
  std::map<std::string, FT_Face> Files;  // path#index
  // Keyed by the request's fields as FaceFor joins them, so equal requests share a face and its
  // rendered glyphs.
  std::map<std::string, std::shared_ptr<TFontFace>> Sized;
};

TFontLib& Lib();
TFontLib& Lib() {
  // Built once, on the first call. The object lives on the heap and is not destroyed, so the exit
  // handler below can still reach it.
  static TFontLib* L = [] {
    auto* T = new TFontLib();
    FT_Init_FreeType(&T->Lib);
    T->Config = FcInitLoadConfigAndFonts();
    // Fontconfig links its data by offsets that a leak checker cannot follow, so the
    // configuration is released at exit; later font look-ups load it again.
    std::atexit([] {
      auto& Lb = Lib();
      std::lock_guard<std::mutex> G(Lb.Lock);
      if (Lb.Config) FcConfigDestroy(Lb.Config);
      // The null marks the configuration as gone; Resolve tests it and loads a new one.
      Lb.Config = nullptr;
    });
    return T;
  }();
  return *L;
}

// The platform's usual names, mapped to families installed here: the
// metric-compatible ones when present, DejaVu (always installed) otherwise.
std::vector<std::string> MapFamily(const String& Face, BYTE Pitch) {
  // Order is preference: the names are added to the pattern in sequence, and fontconfig favours
  // earlier families.
  static const std::vector<std::string> Sans{"Liberation Sans", "Arimo", "DejaVu Sans"};
  static const std::vector<std::string> Mono{"Liberation Mono", "Cousine", "DejaVu Sans Mono"};
  static const std::vector<std::string> Serif{"Liberation Serif", "Tinos", "DejaVu Serif"};
  String U = UpperCase(Face);
  if (U == u"COURIER NEW" || U == u"COURIER" || U == u"FIXEDSYS" || U == u"TERMINAL" || U == u"LUCIDA CONSOLE" ||
      U == u"CONSOLAS" || U == u"MONOSPACE")
    return Mono;
  if (U == u"TIMES NEW ROMAN" || U == u"TIMES" || U == u"GEORGIA" || U == u"SERIF") return Serif;
  // The generic sans names, including an empty one, still honour a fixed-pitch request.
  if (U.empty() || U == u"MS SANS SERIF" || U == u"MS SHELL DLG" || U == u"MS SHELL DLG 2" || U == u"TAHOMA" ||
      U == u"ARIAL" || U == u"SEGOE UI" || U == u"SYSTEM" || U == u"VERDANA" || U == u"DEFAULT" || U == u"SMALL FONTS" ||
      U == u"SANS")
    return (Pitch & 3) == FIXED_PITCH ? Mono : Sans;
  // Any other name is asked for as it is, with the fonts of its pitch and family
  // behind it (fixed pitch or FF_MODERN: mono; FF_ROMAN: serif; else sans).
  std::vector<std::string> R{StringToUtf8(Face)};
  // An unknown name with FF_ROMAN, for example, gives that name, then Liberation Serif, Tinos and
  // DejaVu Serif.
  const std::vector<std::string>& Behind =
      (Pitch & 3) == FIXED_PITCH || (Pitch & 0xF0) == FF_MODERN ? Mono : (Pitch & 0xF0) == FF_ROMAN ? Serif : Sans;
  R.insert(R.end(), Behind.begin(), Behind.end());
  return R;
}

// Asks fontconfig for the best match and reports the file, the face index in it and whether it
// really is bold or italic. Returns false without a match or file name, and Path is then left as
// it was.
bool Resolve(const String& FaceName, BYTE Pitch, int Weight, bool Italic, std::string& Path, int& Index, bool& HasBold,
             bool& HasItalic) {
  if (!Lib().Config) Lib().Config = FcInitLoadConfigAndFonts();
  FcPattern* P = FcPatternCreate();
  for (const std::string& Fam : MapFamily(FaceName, Pitch))
    FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Fam.c_str()));
  // The threshold of 600 must agree with the one in FaceFor, which decides on synthetic bold.
  FcPatternAddInteger(P, FC_WEIGHT, Weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(P, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has been through both substitutions, first the
  // configuration's rules and then the defaults.
  FcConfigSubstitute(Lib().Config, P, FcMatchPattern);
  FcDefaultSubstitute(P);
  FcResult R;
  FcPattern* M = FcFontMatch(Lib().Config, P, &R);
  FcPatternDestroy(P);
  if (!M) return false;
  FcChar8* File = nullptr;
  int Idx = 0, W = 0, S = 0;
  bool Ok = FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch;
  FcPatternGetInteger(M, FC_INDEX, 0, &Idx);
  FcPatternGetInteger(M, FC_WEIGHT, 0, &W);
  FcPatternGetInteger(M, FC_SLANT, 0, &S);
  // File points into M, so the path has to be copied before M is destroyed.
  if (Ok) Path = reinterpret_cast<const char*>(File);
  Index = Idx;
  // The match is the nearest font, not necessarily one with the requested weight and slant, so its
  // real properties are read back.
  HasBold = W >= FC_WEIGHT_DEMIBOLD;
  HasItalic = S != FC_SLANT_ROMAN;
  FcPatternDestroy(M);
  return Ok;
}

// Finds or builds the face for a request, holding the library lock throughout. Returns null if no
// font matches or its file does not open; nothing is cached then, so a later call tries again.
std::shared_ptr<TFontFace> FaceFor(const LOGFONTW& LF) {
  auto& L = Lib();
  std::lock_guard<std::mutex> G(L.Lock);
  // The name may fill the whole array without a terminator, so the search stops at LF_FACESIZE.
  String Name(LF.lfFaceName, std::find(LF.lfFaceName, LF.lfFaceName + LF_FACESIZE, u'\0'));
  int Weight = LF.lfWeight ? LF.lfWeight : FW_NORMAL;
  bool Italic = LF.lfItalic != 0;
  // Each field of LF that affects the face below has to be part of the key, or two different
  // requests would share one result.
  std::string Key = StringToUtf8(Name) + "|" + std::to_string(LF.lfHeight) + "|" + std::to_string(Weight) + "|" +
                    std::to_string(Italic) + "|" + std::to_string(LF.lfUnderline) + std::to_string(LF.lfStrikeOut) +
                    "|" + std::to_string(LF.lfPitchAndFamily) + "|" + std::to_string(LF.lfQuality == NONANTIALIASED_QUALITY);
  auto It = L.Sized.find(Key);
  if (It != L.Sized.end()) return It->second;
  std::string Path;
  int Index = 0;
  bool HasBold = false, HasItalic = false;
  if (!Resolve(Name, LF.lfPitchAndFamily, Weight, Italic, Path, Index, HasBold, HasItalic)) return nullptr;
  std::string FKey = Path + "#" + std::to_string(Index);
  // The subscript adds a null entry for a new file, and F refers to that entry, so a successful
  // FT_New_Face stores the face right there.
  FT_Face& F = L.Files[FKey];
  if (!F && FT_New_Face(L.Lib, Path.c_str(), Index, &F) != 0) {
    F = nullptr;
    // Without this the failed null entry would remain in the map.
    L.Files.erase(FKey);
    return nullptr;
  }
  auto Face = std::make_shared<TFontFace>();
  Face->Face = F;
  Face->Weight = Weight;
  // Emboldening and slanting are done by Glyph, and just where the matched file lacks the style.
  Face->SynthBold = Weight >= 600 && !HasBold;
  Face->SynthItalic = Italic && !HasItalic;
  Face->Underline = LF.lfUnderline != 0;
  Face->StrikeOut = LF.lfStrikeOut != 0;
  Face->Fixed = FT_IS_FIXED_WIDTH(F);
  Face->Aliased = LF.lfQuality == NONANTIALIASED_QUALITY;
  Face->Family = Utf8ToString(F->family_name ? F->family_name : "");
  // Height < 0: the em size in pixels; > 0: the cell height (ascent + descent).
  int H = LF.lfHeight == 0 ? 11 : std::abs(LF.lfHeight);
  // Faces that give no units per em are treated as having 2048, which also avoids a division by
  // zero.
  double UPM = F->units_per_EM ? F->units_per_EM : 2048;
  double Asc = F->ascender, Desc = -F->descender;
  // Without usable vertical metrics the em is split into 80 percent ascent and 20 percent descent.
  if (Asc + Desc <= 0) {
    Asc = UPM * 0.8;
    Desc = UPM * 0.2;
  }
  // A positive height includes the descent and is converted to an em size. With 2048 units, ascent
  // 1900 and descent 500, height 16 gives 16 * 2048 / 2400 = 13.65, so 14. A height of zero counts
  // as an em of 11.
  int Em = LF.lfHeight > 0 ? std::max(1, static_cast<int>(std::lround(H * UPM / (Asc + Desc)))) : H;
  Face->PixelSize = std::clamp(Em, 1, 1000);
  // Rounding both up keeps the glyphs within the line. The 14-pixel example has ascent 13 and
  // descent 4, a line of 17 pixels and an internal leading of 3.
  Face->Ascent = static_cast<int>(std::ceil(Asc * Face->PixelSize / UPM));
  Face->Descent = static_cast<int>(std::ceil(Desc * Face->PixelSize / UPM));
  Face->InternalLeading = std::max(0, Face->Ascent + Face->Descent - Face->PixelSize);
  L.Sized[Key] = Face;
  return Face;
}

}  // namespace

// Returns the cached glyph or renders it. The face's lock is taken before the library's; new code
// that needs both must keep that order to avoid a deadlock.
const TGlyph& wininternal::TFontFace::Glyph(std::uint32_t Code) {
  std::lock_guard<std::mutex> G(Lock);
  auto It = Glyphs.find(Code);
  if (It != Glyphs.end()) return It->second;
  // The entry exists before rendering starts, so a character that fails to load stays cached as an
  // empty glyph of zero advance and is not tried again.
  TGlyph& Gl = Glyphs[Code];
  std::lock_guard<std::mutex> LG(Lib().Lock);  // the FT_Face is shared between sizes
  // Another size of the same file may have used the FT_Face last, so the size is set anew here.
  FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(PixelSize));
  if (SynthItalic) {
    // A shear in 16.16 fixed point: 0x3800 / 0x10000 is about 0.22, so a point 16 pixels above the
    // baseline moves 3.5 pixels to the right.
    FT_Matrix M{0x10000, 0x3800, 0, 0x10000};
    FT_Set_Transform(Face, &M, nullptr);
  } else {
    // Clears the slant that a synthetic italic on the same FT_Face may have left behind.
    FT_Set_Transform(Face, nullptr, nullptr);
  }
  // A character the font lacks yields index 0, the font's missing-character glyph.
  FT_UInt Index = FT_Get_Char_Index(Face, Code);
  if (FT_Load_Glyph(Face, Index, FT_LOAD_DEFAULT | (Aliased ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT)) != 0) return Gl;
  if (FT_Render_Glyph(Face->glyph, Aliased ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return Gl;
  FT_GlyphSlot S = Face->glyph;
  Gl.Left = S->bitmap_left;
  Gl.Top = S->bitmap_top;
  Gl.Width = static_cast<int>(S->bitmap.width);
  Gl.Height = static_cast<int>(S->bitmap.rows);
  // FreeType advances are in 64ths of a pixel and adding 32 rounds to nearest: 480 (7.5 pixels)
  // becomes 8.
  Gl.Advance = static_cast<int>((S->advance.x + 32) >> 6);
  // Synthetic bold smears the glyph one pixel to the right and needs one more column for that.
  int Extra = SynthBold ? 1 : 0;
  Gl.Coverage.assign(static_cast<std::size_t>(Gl.Width + Extra) * Gl.Height, 0);
  for (int Y = 0; Y < Gl.Height; ++Y)
    for (int X = 0; X < Gl.Width; ++X) {
      // Monochrome bitmaps pack eight pixels into a byte, leftmost in the highest bit; they are
      // spread out to 0 or 255 so that drawing sees one format.
      BYTE V = S->bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                   ? ((S->bitmap.buffer[Y * S->bitmap.pitch + X / 8] >> (7 - X % 8)) & 1 ? 255 : 0)
                   : S->bitmap.buffer[Y * S->bitmap.pitch + X];
      auto& Dst = Gl.Coverage[static_cast<std::size_t>(Y) * (Gl.Width + Extra) + X];
      // The maximum keeps what the left neighbour has already smeared into this cell: a bold row
      // of 0, 255, 0 becomes 0, 255, 255, 0.
      Dst = std::max(Dst, V);
      if (Extra) {
        auto& D2 = Gl.Coverage[static_cast<std::size_t>(Y) * (Gl.Width + Extra) + X + 1];
        D2 = std::max(D2, V);
      }
    }
  // Widened only now, because the loops above use Width for the source columns and Width + Extra
  // for the stored row.
  Gl.Width += Extra;
  Gl.Advance += Extra;
  return Gl;
}

namespace {

// Resolves the face on first use and keeps it in the font object, so DCs sharing that font share
// the result. Null means that no font is selected or none could be resolved.
std::shared_ptr<TFontFace> DCFace(TDC& D) {
  auto& F = D.S.Font;
  if (!F) return nullptr;
  if (!F->Face) F->Face = FaceFor(F->LF);
  return F->Face;
}

// UTF-16 to code points, one per unit index (surrogate pairs give the second unit 0).
std::uint32_t CodeAt(const Char* T, int Count, int& I) {
  std::uint32_t C = T[I];
  if (C >= 0xD800 && C < 0xDC00 && I + 1 < Count && T[I + 1] >= 0xDC00 && T[I + 1] < 0xE000) {
    C = 0x10000 + ((C - 0xD800) << 10) + (T[I + 1] - 0xDC00);
    ++I;
  }
  return C;
}

}  // namespace

namespace wininternal {

// Adv receives running totals, not single widths: advances of 5 and 6 with a CharExtra of 1 give 6
// and 13. Without a face the size is zero and Adv stays untouched.
TSize MeasureText(TDC& D, const Char* Text, int Count, std::vector<int>* Adv) {
  auto F = DCFace(D);
  if (!F) return {};
  int W = 0;
  for (int I = 0; I < Count; ++I) {
    int Start = I;
    std::uint32_t C = CodeAt(Text, Count, I);
    int A = F->Glyph(C).Advance + D.S.CharExtra;
    W += A;
    if (Adv) {
      Adv->push_back(W);
      // The second half of a surrogate pair repeats the total, so Adv has one entry per UTF-16
      // unit and can be indexed like the text.
      if (I > Start) Adv->push_back(W);
    }
  }
  return {W, F->Ascent + F->Descent};
}

bool FontMetrics(TDC& D, TEXTMETRICW& TM) {
  auto F = DCFace(D);
  if (!F) return false;
  TM = TEXTMETRICW{};
  TM.tmAscent = F->Ascent;
  TM.tmDescent = F->Descent;
  TM.tmHeight = F->Ascent + F->Descent;
  TM.tmInternalLeading = F->InternalLeading;
  // Because this is zero, DT_EXTERNALLEADING does not change the line height in DrawTextExW.
  TM.tmExternalLeading = 0;
  // Average width as the platform measures it: the weighted lower-case alphabet.
  static const char16_t Sample[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int Sum = 0, Max = 0;
  for (int I = 0; Sample[I]; ++I) {
    int A = F->Glyph(Sample[I]).Advance;
    Sum += A;
    Max = std::max(Max, A);
  }
  // Adding 26, half of 52, rounds the average of the 52 letters to nearest. A fixed-width face
  // needs no averaging.
  TM.tmAveCharWidth = F->Fixed ? F->Glyph(u'x').Advance : (Sum + 26) / 52;
  TM.tmMaxCharWidth = std::max(Max, F->Glyph(u'W').Advance);
  TM.tmWeight = F->Weight;
  TM.tmItalic = D.S.Font->LF.lfItalic;
  TM.tmUnderlined = F->Underline;
  TM.tmStruckOut = F->StrikeOut;
  // TMPF_FIXED_PITCH set means variable pitch, as the platform defines the bit.
  TM.tmPitchAndFamily = static_cast<BYTE>((F->Fixed ? 0u : unsigned(TMPF_FIXED_PITCH)) | TMPF_TRUETYPE | TMPF_VECTOR);
  // A font created with DEFAULT_CHARSET is reported as ANSI; other character sets are returned as
  // requested.
  TM.tmCharSet = D.S.Font->LF.lfCharSet == DEFAULT_CHARSET ? BYTE(ANSI_CHARSET) : D.S.Font->LF.lfCharSet;
  TM.tmDigitizedAspectX = TM.tmDigitizedAspectY = GetDeviceCaps(HandleFromId<HDC>(D.Id), LOGPIXELSY);
  return true;
}

// Draws glyphs with the baseline origin at target (X, Y).
void DrawGlyphRun(TDC& D, TFontFace& F, int X, int Y, const Char* Text, int Count, const int* Dx) {
  std::uint32_t Color = ColorToPixel(D.S.TextColor);
  const TRegionData& Clip = D.EffClip();
  TRect CB = Clip.Bounds();
  int Pen = X;
  bool Mono = D.Target->Mono;
  for (int I = 0; I < Count; ++I) {
    int Start = I;
    std::uint32_t C = CodeAt(Text, Count, I);
    const TGlyph& G = F.Glyph(C);
    int GX = Pen + G.Left, GY = Y - G.Top;
    // A quick test against the clip's bounds spares glyphs outside it the walk through the
    // rectangles; the pen still advances for them.
    if (GX < CB.Right && GX + G.Width > CB.Left && GY < CB.Bottom && GY + G.Height > CB.Top) {
      // Relies on the clip rectangles not overlapping, since a pixel lying in two of them would be
      // blended twice.
      for (const TRect& R : Clip.Rects) {
        int X0 = std::max(GX, R.Left), X1 = std::min(GX + G.Width, R.Right);
        int Y0 = std::max(GY, R.Top), Y1 = std::min(GY + G.Height, R.Bottom);
        for (int PY = Y0; PY < Y1; ++PY) {
          std::uint32_t* Row = D.Target->Row(PY);
          // Cov starts at the glyph row that matches PY, so clipping the top skips coverage rows
          // as well.
          const BYTE* Cov = G.Coverage.data() + static_cast<std::size_t>(PY - GY) * G.Width;
          for (int PX = X0; PX < X1; ++PX) {
            unsigned A = Cov[PX - GX];
            if (!A) continue;
            // A monochrome target cannot hold blended shades, so coverage of at least 128 sets the
            // pixel and less leaves it.
            if (Mono)
              Row[PX] = A >= 128 ? (Color | 0xFF000000u) : Row[PX];
            else
              Row[PX] = A == 255 ? (Row[PX] & 0xFF000000u) | (Color & 0xFFFFFF) : Blend(Row[PX], Color, A);
          }
        }
        // Reports the clipped area as touched, so the DC's dirty rectangle includes the text.
        if (X0 < X1 && Y0 < Y1) D.Touch(Rect(X0, Y0, X1, Y1));
      }
    }
    int Adv = G.Advance + D.S.CharExtra;
    if (Dx) {
      // Caller spacing replaces both the glyph's advance and CharExtra; a surrogate pair takes the
      // sum of its two entries.
      Adv = Dx[Start];
      if (I > Start) Adv += Dx[I];
    }
    Pen += Adv;
  }
  int Width = Pen - X;
  if (F.Underline || F.StrikeOut) {
    // The line thickness grows with the font: one pixel below size 28, two from 28 on.
    int T = std::max(1, F.PixelSize / 14);
    // The underline starts half a descent below the baseline, but at least one pixel; the loop
    // after it adds the remaining rows.
    if (F.Underline) PlotSpan(D, Y + std::max(1, F.Descent / 2), X, X + Width, Color, R2_COPYPEN);
    for (int K = 1; F.Underline && K < T; ++K) PlotSpan(D, Y + std::max(1, F.Descent / 2) + K, X, X + Width, Color, R2_COPYPEN);
    if (F.StrikeOut)
      for (int K = 0; K < T; ++K) PlotSpan(D, Y - F.Ascent / 3 + K, X, X + Width, Color, R2_COPYPEN);
  }
}

// Converts the logical position to target pixels, applies TextAlign, fills the background if it is
// opaque and then draws the glyphs.
void DrawTextRun(TDC& D, int X, int Y, const Char* Text, int Count, const int* Dx) {
  auto F = DCFace(D);
  if (!F) return;
  TPoint P = D.ToTarget(X, Y);
  UINT A = D.S.TextAlign;
  TSize S = MeasureText(D, Text, Count, nullptr);
  // With caller spacing, the sum of Dx is the run's width for alignment and background.
  if (Dx) {
    S.cx = 0;
    for (int I = 0; I < Count; ++I) S.cx += Dx[I];
  }
  int OX = P.X;
  // TA_CENTER contains the TA_RIGHT bit, so it has to be tested first and as a whole; TA_BASELINE
  // and TA_BOTTOM are related in the same way below.
  if ((A & TA_CENTER) == TA_CENTER) OX -= S.cx / 2;
  else if (A & TA_RIGHT) OX -= S.cx;
  // By default Y is the top of the line, so the baseline lies one ascent lower.
  int Base = P.Y + F->Ascent;
  if ((A & TA_BASELINE) == TA_BASELINE) Base = P.Y;
  else if (A & TA_BOTTOM) Base = P.Y - F->Descent;
  if (D.S.BkMode == OPAQUE) {
    // A temporary brush for this fill alone; it is not registered as a GDI object, so there is no
    // handle to delete.
    auto B = std::make_shared<TBrushObj>();
    B->Type = OBJ_BRUSH;
    B->Color = D.S.BkColor;
    FillTargetRect(D, Rect(OX, Base - F->Ascent, OX + S.cx, Base + F->Descent), B.get(), R2_COPYPEN);
  }
  DrawGlyphRun(D, *F, OX, Base, Text, Count, Dx);
}

}  // namespace wininternal

// =========================================================================================

HFONT CreateFontIndirectW(const LOGFONTW* LF) {
  if (!LF) return nullptr;
  auto F = std::make_shared<TFontObj>();
  F->Type = OBJ_FONT;
  F->LF = *LF;
  // Ends the name inside the array even if the caller filled it. No font is looked up here; that
  // waits until a DC first uses the object.
  F->LF.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddGdiObject(F));
}

HFONT CreateFontW(int Height, int Width, int Esc, int Orient, int Weight, DWORD Italic, DWORD Underline,
                  DWORD StrikeOut, DWORD CharSet, DWORD OutP, DWORD ClipP, DWORD Quality, DWORD Pitch, const String& Face) {
  LOGFONTW LF;
  LF.lfHeight = Height;
  LF.lfWidth = Width;
  LF.lfEscapement = Esc;
  LF.lfOrientation = Orient;
  LF.lfWeight = Weight;
  LF.lfItalic = static_cast<BYTE>(Italic != 0);
  LF.lfUnderline = static_cast<BYTE>(Underline != 0);
  LF.lfStrikeOut = static_cast<BYTE>(StrikeOut != 0);
  LF.lfCharSet = static_cast<BYTE>(CharSet);
  LF.lfOutPrecision = static_cast<BYTE>(OutP);
  LF.lfClipPrecision = static_cast<BYTE>(ClipP);
  LF.lfQuality = static_cast<BYTE>(Quality);
  LF.lfPitchAndFamily = static_cast<BYTE>(Pitch);
  // Longer names are cut to leave room for the terminator.
  std::size_t N = std::min<std::size_t>(Face.size(), LF_FACESIZE - 1);
  std::copy_n(Face.data(), N, LF.lfFaceName);
  return CreateFontIndirectW(&LF);
}

// Shows which file a request would end up with, or an empty string if there is none. It passes
// pitch 0, so unknown names fall back to the sans families.
String ResolvedFontFile(const String& Face, int Weight, bool Italic) {
  std::string Path;
  int Index;
  bool B, I;
  Lib();
  return Resolve(Face, 0, Weight, Italic, Path, Index, B, I) ? Utf8ToString(Path) : String();
}

std::vector<String> InstalledFontFamilies() {
  Lib();
  std::vector<String> Out;
  // An empty pattern matches every font, and the object set limits the answer to family names.
  FcPattern* P = FcPatternCreate();
  FcObjectSet* OS = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* FS = FcFontList(Lib().Config, P, OS);
  if (FS) {
    for (int I = 0; I < FS->nfont; ++I) {
      FcChar8* F;
      if (FcPatternGetString(FS->fonts[I], FC_FAMILY, 0, &F) == FcResultMatch) {
        String S = Utf8ToString(reinterpret_cast<const char*>(F));
        // A family is listed once per style file, so repeats are dropped. The string is copied
        // because F belongs to the font set freed below.
        if (std::find(Out.begin(), Out.end(), S) == Out.end()) Out.push_back(S);
      }
    }
    FcFontSetDestroy(FS);
  }
  FcObjectSetDestroy(OS);
  FcPatternDestroy(P);
  // These classic names are offered even if no such font is installed, since MapFamily maps them
  // to families that stand in for them.
  for (const char16_t* N : {u"MS Sans Serif", u"Tahoma", u"Arial", u"Courier New", u"Times New Roman", u"Segoe UI",
                            u"System", u"Fixedsys"})
    if (std::find(Out.begin(), Out.end(), String(N)) == Out.end()) Out.push_back(N);
  std::sort(Out.begin(), Out.end());
  return Out;
}

BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* TM) {
  TDC* D = FindDC(DC);
  return D && TM && FontMetrics(*D, *TM);
}

BOOL GetTextExtentPoint32W(HDC DC, const Char* T, int N, TSize* S) {
  TDC* D = FindDC(DC);
  // A null text is acceptable when N is zero.
  if (!D || !S || N < 0 || (!T && N)) return FALSE;
  TSize Sz = MeasureText(*D, T, N, nullptr);
  TEXTMETRICW TM;
  if (FontMetrics(*D, TM)) Sz.cy = TM.tmHeight;
  *S = Sz;
  return TRUE;
}
BOOL GetTextExtentPointW(HDC DC, const Char* T, int N, TSize* S) { return GetTextExtentPoint32W(DC, T, N, S); }
TSize GetTextExtent(HDC DC, const String& T) {
  TSize S;
  GetTextExtentPoint32W(DC, T.c_str(), static_cast<int>(T.size()), &S);
  return S;
}

BOOL GetTextExtentExPointW(HDC DC, const Char* T, int N, int Max, int* Fit, int* Dx, TSize* S) {
  TDC* D = FindDC(DC);
  if (!D || N < 0) return FALSE;
  std::vector<int> Adv;
  TSize Sz = MeasureText(*D, T, N, &Adv);
  // Counts the leading units whose running total still fits: totals of 6, 13 and 20 with Max 15
  // give 2.
  if (Fit) {
    int K = 0;
    while (K < N && Adv[static_cast<std::size_t>(K)] <= Max) ++K;
    *Fit = K;
  }
  // Dx gets running totals as well, so it needs room for N entries.
  if (Dx) std::copy(Adv.begin(), Adv.end(), Dx);
  if (S) {
    TEXTMETRICW TM;
    if (FontMetrics(*D, TM)) Sz.cy = TM.tmHeight;
    *S = Sz;
  }
  return TRUE;
}

// Both ends of the range are included, so W must hold Last - First + 1 entries. CharExtra is not
// added.
BOOL GetCharWidthW(HDC DC, UINT First, UINT Last, int* W) {
  TDC* D = FindDC(DC);
  if (!D || !W || Last < First) return FALSE;
  auto F = DCFace(*D);
  if (!F) return FALSE;
  for (UINT C = First; C <= Last; ++C) W[C - First] = F->Glyph(C).Advance;
  return TRUE;
}

BOOL GetCharABCWidthsW(HDC DC, UINT First, UINT Last, ABC* W) {
  TDC* D = FindDC(DC);
  if (!D || !W || Last < First) return FALSE;
  auto F = DCFace(*D);
  if (!F) return FALSE;
  for (UINT C = First; C <= Last; ++C) {
    const TGlyph& G = F->Glyph(C);
    ABC& A = W[C - First];
    A.abcA = G.Left;
    A.abcB = static_cast<UINT>(std::max(0, G.Width));
    // The three parts add up to the advance: Left 1, width 6 and advance 8 leave 1. It is negative
    // where a glyph reaches past its advance.
    A.abcC = G.Advance - G.Left - G.Width;
  }
  return TRUE;
}

// Gives the name the font was requested with, not the family it was resolved to.
String GetTextFace(HDC DC) {
  TDC* D = FindDC(DC);
  if (!D || !D->S.Font) return String();
  const auto& LF = D->S.Font->LF;
  return String(LF.lfFaceName, std::find(LF.lfFaceName, LF.lfFaceName + LF_FACESIZE, u'\0'));
}
int GetTextFaceW(HDC DC, int N, Char* Buf) {
  String F = GetTextFace(DC);
  // Without a buffer the result is the size needed, terminator included; with one it is the count
  // copied, terminator excluded.
  if (!Buf) return static_cast<int>(F.size()) + 1;
  int L = std::min<int>(static_cast<int>(F.size()), N - 1);
  if (L < 0) return 0;
  std::copy_n(F.data(), L, Buf);
  Buf[L] = 0;
  return L;
}

BOOL TextOutW(HDC DC, int X, int Y, const Char* T, int N) {
  TDC* D = FindDC(DC);
  if (!D || N < 0 || (!T && N)) return FALSE;
  // TA_UPDATECP ignores the given position, draws at the current one and afterwards moves that on
  // by the text's width.
  if (D->S.TextAlign & TA_UPDATECP) {
    X = D->S.CurPos.X;
    Y = D->S.CurPos.Y;
  }
  DrawTextRun(*D, X, Y, T, N, nullptr);
  if (D->S.TextAlign & TA_UPDATECP) D->S.CurPos.X += MeasureText(*D, T, N, nullptr).cx;
  return TRUE;
}

BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Opt, const TRect* R, const Char* T, UINT N, const int* Dx) {
  TDC* D = FindDC(DC);
  if (!D) return FALSE;
  // The rectangle is filled before the text is looked at, so a call with no text can serve as a
  // plain fill.
  if ((Opt & ETO_OPAQUE) && R) {
    auto B = std::make_shared<TBrushObj>();
    B->Type = OBJ_BRUSH;
    B->Color = D->S.BkColor;
    FillTargetRect(*D, D->ToTargetRect(*R), B.get(), R2_COPYPEN);
  }
  if (!T || N == 0) return TRUE;
  TDCState Saved = D->S;
  // Has to be created before the clip is narrowed, to catch the cached clip. Its destructor runs
  // after D->S is put back, so cache and clip match again.
  TClipKeeper Keep(*D, (Opt & ETO_CLIPPED) && R);
  if ((Opt & ETO_CLIPPED) && R) {
    IntersectClipRect(DC, R->Left, R->Top, R->Right, R->Bottom);
  }
  // With ETO_OPAQUE the rectangle already holds the background.
  if (Opt & ETO_OPAQUE) D->S.BkMode = TRANSPARENT;
  DrawTextRun(*D, X, Y, T, static_cast<int>(N), Dx);
  D->S = Saved;
  return TRUE;
}

LONG TabbedTextOutW(HDC DC, int X, int Y, const Char* T, int N, int NT, const int* Tabs, int Org) {
  TDC* D = FindDC(DC);
  if (!D) return 0;
  TEXTMETRICW TM;
  FontMetrics(*D, TM);
  int Default = 8 * TM.tmAveCharWidth;
  int Cur = X;
  int Start = 0, TabIdx = 0;
  for (int I = 0; I <= N; ++I) {
    // The loop runs one step past the text so that the piece after the last tab is drawn too.
    if (I == N || T[I] == u'\t') {
      DrawTextRun(*D, Cur, Y, T + Start, I - Start, nullptr);
      Cur += MeasureText(*D, T + Start, I - Start, nullptr).cx;
      if (I < N) {
        int Stop = NT > 0 && Tabs ? (TabIdx < NT ? Tabs[TabIdx] : Tabs[NT - 1] * (TabIdx - NT + 2)) : 0;
        // A single stop repeats at multiples of itself; with several, those past the end of the
        // list use the default of eight average widths.
        int W = NT == 1 && Tabs ? Tabs[0] : Default;
        if (NT > 1 && TabIdx < NT) Cur = Org + Stop;
        else Cur = Org + ((Cur - Org) / std::max(1, W) + 1) * std::max(1, W);
        ++TabIdx;
      }
      Start = I + 1;
    }
  }
  // Width in the low word and height in the high word, each cut to 16 bits.
  return MAKELONG(static_cast<WORD>(Cur - X), static_cast<WORD>(TM.tmHeight));
}

DWORD GetTabbedTextExtentW(HDC DC, const Char* T, int N, int NT, const int* Tabs) {
  TDC* D = FindDC(DC);
  if (!D) return 0;
  TEXTMETRICW TM;
  FontMetrics(*D, TM);
  int W = NT >= 1 && Tabs ? std::max(1, Tabs[0]) : 8 * TM.tmAveCharWidth;
  int Cur = 0, Start = 0;
  for (int I = 0; I <= N; ++I)
    if (I == N || T[I] == u'\t') {
      Cur += MeasureText(*D, T + Start, I - Start, nullptr).cx;
      // Tabs count from the start of the text, here with no origin: a width of 70 with W = 64
      // becomes 128.
      if (I < N) Cur = (Cur / W + 1) * W;
      Start = I + 1;
    }
  return MAKELONG(static_cast<WORD>(Cur), static_cast<WORD>(TM.tmHeight));
}

// ---- DrawText --------------------------------------------------------------------

namespace {

struct TLine {
  String Text;
  int Prefix = -1;  // index of the underlined character
};

// Strips '&' prefixes: "&&" is a literal ampersand; the first "&x" underlines x.
TLine StripPrefix(const String& S, UINT Fmt) {
  TLine L;
  if (Fmt & DT_NOPREFIX) {
    L.Text = S;
    return L;
  }
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] == u'&' && I + 1 < S.size()) {
      ++I;
      if (S[I] != u'&' && L.Prefix < 0) L.Prefix = static_cast<int>(L.Text.size());
    } else if (S[I] == u'&') {
      // A lone ampersand at the very end is dropped.
      continue;
    }
    L.Text.push_back(S[I]);
  }
  return L;
}

String ExpandTabs(const String& S, int TabChars, HDC DC, TDC& D) {
  (void)DC;
  (void)D;
  String R;
  for (Char C : S) {
    if (C == u'\t') {
      int Col = static_cast<int>(R.size());
      // Columns count characters, not pixels: "ab", a tab and "c" with a tab size of 8 put six
      // spaces between b and c.
      int N = TabChars - Col % TabChars;
      R.append(static_cast<std::size_t>(N), u' ');
    } else {
      R.push_back(C);
    }
  }
  return R;
}

int Width(TDC& D, const String& S) { return MeasureText(D, S.c_str(), static_cast<int>(S.size()), nullptr).cx; }

// Shortens S with "..." at the end (or in the middle for paths) to fit MaxW.
String Ellipsize(TDC& D, const String& S, int MaxW, UINT Fmt) {
  if (Width(D, S) <= MaxW) return S;
  const String Dots = u"...";
  if (Fmt & DT_PATH_ELLIPSIS) {
    std::size_t Slash = S.find_last_of(u"\\/");
    if (Slash != String::npos) {
      String Tail = S.substr(Slash);
      // Keeps everything from the last slash on and shortens what precedes it one character at a
      // time, so the longest start that fits wins.
      for (std::size_t K = Slash; K > 0; --K) {
        String T = S.substr(0, K) + Dots + Tail;
        if (Width(D, T) <= MaxW) return T;
      }
      // The file name is returned whole even if it is still too wide; the same goes for bare dots
      // at the end.
      return Dots + Tail;
    }
  }
  for (std::size_t K = S.size(); K > 0; --K) {
    String T = S.substr(0, K) + Dots;
    if (Width(D, T) <= MaxW) return T;
  }
  return Dots;
}

}  // namespace

// Works in stages: split into lines, expand tabs, strip prefixes, wrap, shorten, measure, then
// draw. DT_CALCRECT stops after measuring. Returns the total height of the lines, or 0 on failure.
int DrawTextExW(HDC DC, const Char* Text, int Count, TRect* R, UINT Fmt, DRAWTEXTPARAMS* Params) {
  TDC* D = FindDC(DC);
  if (!D || !R || (!Text && Count)) return 0;
  if (Count < 0) {
    Count = 0;
    while (Text[Count]) ++Count;
  }
  String S(Text, Text + Count);
  TEXTMETRICW TM;
  if (!FontMetrics(*D, TM)) return 0;
  int LineH = TM.tmHeight + ((Fmt & DT_EXTERNALLEADING) ? TM.tmExternalLeading : 0);
  // Must be read before the next statement clears these bits from Fmt.
  int TabChars = (Fmt & DT_TABSTOP) ? std::max(1, static_cast<int>((Fmt >> 8) & 0xFF)) : (Params ? Params->iTabLength : 8);
  // With DT_TABSTOP bits 8..15 hold the tab size, so the flags that live there
  // (DT_NOCLIP, DT_CALCRECT, DT_NOPREFIX, ...) do not apply, as on the platform.
  if (Fmt & DT_TABSTOP) Fmt &= ~0xFF00u;
  // The margins narrow the area for layout, while the clip further down uses the full *R.
  int LM = Params ? Params->iLeftMargin : 0, RM = Params ? Params->iRightMargin : 0;
  TRect Box = *R;
  Box.Left += LM;
  Box.Right -= RM;
  int MaxW = std::max(0, Box.Width());

  // Split into lines: explicit breaks (unless single line), then word wrapping.
  std::vector<String> Raw;
  if (Fmt & DT_SINGLELINE) {
    String One;
    for (Char C : S)
      if (C != u'\r' && C != u'\n') One.push_back(C);
    Raw.push_back(One);
  } else {
    String Cur;
    for (std::size_t I = 0; I < S.size(); ++I) {
      if (S[I] == u'\r' || S[I] == u'\n') {
        Raw.push_back(Cur);
        Cur.clear();
        // A carriage return with its line feed is one break, while either alone also breaks.
        if (S[I] == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') ++I;
      } else {
        Cur.push_back(S[I]);
      }
    }
    // The last piece is added even when empty, so text ending in a break has one more empty line
    // and empty text counts as one line.
    Raw.push_back(Cur);
  }
  std::vector<TLine> Lines;
  for (String& L : Raw) {
    if (Fmt & DT_EXPANDTABS) L = ExpandTabs(L, TabChars, DC, *D);
    TLine P = StripPrefix(L, Fmt);
    // Lines that fit skip the wrapping; an empty line has width 0 and leaves here too.
    if (!(Fmt & DT_WORDBREAK) || (Fmt & DT_SINGLELINE) || Width(*D, P.Text) <= MaxW) {
      Lines.push_back(P);
      continue;
    }
    // Word wrap on spaces; a word longer than the line is broken (DT_EDITCONTROL)
    // or left to overflow.
    String T = P.Text;
    std::size_t Pos = 0;
    while (Pos < T.size()) {
      // Best is the furthest break found so far. With room for six equal characters, "aa bbb cc"
      // accepts breaks at 2 and 6, stops at 9 and yields "aa bbb" and then "cc".
      std::size_t Best = String::npos, K = Pos;
      while (K < T.size()) {
        std::size_t Next = T.find(u' ', K);
        std::size_t End = Next == String::npos ? T.size() : Next;
        // The first word is accepted even when too wide, because Best is still unset; otherwise
        // the loop could not move on.
        if (Width(*D, T.substr(Pos, End - Pos)) > MaxW && Best != String::npos) break;
        Best = End;
        if (Next == String::npos) break;
        K = Next + 1;
        if (Width(*D, T.substr(Pos, End - Pos)) > MaxW) break;
      }
      if (Best == String::npos) Best = T.size();
      String Piece = T.substr(Pos, Best - Pos);
      if ((Fmt & DT_EDITCONTROL) && Width(*D, Piece) > MaxW) {
        // Starts at one character, so even a box narrower than a single character makes progress.
        std::size_t C = 1;
        while (C < Piece.size() && Width(*D, Piece.substr(0, C + 1)) <= MaxW) ++C;
        Piece = Piece.substr(0, C);
        Best = Pos + C;
      }
      TLine NL;
      NL.Text = Piece;
      // The underline goes to the piece that contains it, with its index counted from that piece's
      // start.
      if (P.Prefix >= static_cast<int>(Pos) && P.Prefix < static_cast<int>(Best)) NL.Prefix = P.Prefix - static_cast<int>(Pos);
      Lines.push_back(NL);
      Pos = Best;
      while (Pos < T.size() && T[Pos] == u' ') ++Pos;
    }
  }
  if (Fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (TLine& L : Lines)
      if (Width(*D, L.Text) > MaxW) {
        L.Text = Ellipsize(*D, L.Text, MaxW, Fmt);
        // The text has changed, so the index may no longer point at the same character.
        L.Prefix = -1;
      }

  int TotalH = LineH * static_cast<int>(Lines.size());
  int MaxLineW = 0;
  for (TLine& L : Lines) MaxLineW = std::max(MaxLineW, Width(*D, L.Text));
  if (Params) Params->uiLengthDrawn = static_cast<UINT>(Count);
  if (Fmt & DT_CALCRECT) {
    // The left and top edges stay; the width is that of the widest line plus both margins.
    R->Right = R->Left + LM + MaxLineW + RM;
    R->Bottom = R->Top + TotalH;
    if ((Fmt & DT_SINGLELINE) && (Fmt & (DT_VCENTER | DT_BOTTOM))) R->Bottom = R->Top + LineH;
    return TotalH;
  }
  int Y = Box.Top;
  // Vertical alignment applies to single lines only: a 13-pixel line in a box 20 high starts 3
  // pixels down.
  if (Fmt & DT_SINGLELINE) {
    if (Fmt & DT_VCENTER) Y = Box.Top + (Box.Height() - LineH) / 2;
    else if (Fmt & DT_BOTTOM) Y = Box.Bottom - LineH;
  }
  TDCState Saved = D->S;
  // Takes the cached clip before IntersectClipRect changes it and gives it back on return, after
  // D->S has been restored.
  TClipKeeper Keep(*D, !(Fmt & DT_NOCLIP));
  if (!(Fmt & DT_NOCLIP)) IntersectClipRect(DC, R->Left, R->Top, R->Right, R->Bottom);
  // X and Y below are top-left positions worked out here, so the DC's own alignment must not shift
  // them again.
  D->S.TextAlign = TA_LEFT | TA_TOP;
  for (const TLine& L : Lines) {
    if (!(Fmt & DT_PREFIXONLY)) {
      int W = Width(*D, L.Text);
      int X = Box.Left;
      if (Fmt & DT_CENTER) X = Box.Left + (Box.Width() - W) / 2;
      else if (Fmt & DT_RIGHT) X = Box.Right - W;
      DrawTextRun(*D, X, Y, L.Text.c_str(), static_cast<int>(L.Text.size()), nullptr);
      if (L.Prefix >= 0 && !(Fmt & DT_HIDEPREFIX) && L.Prefix < static_cast<int>(L.Text.size())) {
        // The underline starts where the text before the marked character ends and is as wide as
        // that character.
        int UX = X + Width(*D, L.Text.substr(0, static_cast<std::size_t>(L.Prefix)));
        int UW = Width(*D, L.Text.substr(static_cast<std::size_t>(L.Prefix), 1));
        // PlotSpan works in target coordinates, so the point is converted first; it lies just
        // below the baseline.
        TPoint A = D->ToTarget(UX, Y + TM.tmAscent + 1);
        PlotSpan(*D, A.Y, A.X, A.X + UW, ColorToPixel(D->S.TextColor), R2_COPYPEN);
      }
    }
    Y += LineH;
  }
  D->S = Saved;
  return TotalH;
}

int DrawTextW(HDC DC, const Char* Text, int Count, TRect* R, UINT Fmt) {
  return DrawTextExW(DC, Text, Count, R, Fmt, nullptr);
}

// Draws the string at X, Y in the system's grey text colour; the brush, callback and size are
// ignored. A Count of zero or less means the string is null-terminated.
BOOL GrayStringW(HDC DC, HBRUSH, void*, LPARAM Data, int Count, int X, int Y, int, int) {
  const Char* T = reinterpret_cast<const Char*>(Data);
  if (!T) return FALSE;
  COLORREF Old = SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
  TextOutW(DC, X, Y, T, Count > 0 ? Count : static_cast<int>(String(T).size()));
  SetTextColor(DC, Old);
  return TRUE;
}
