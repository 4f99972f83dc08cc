// GDI: device contexts on windows, the screen and memory bitmaps; pens, brushes,
// fonts, bitmaps and regions; raster operations, blits, shapes, clipping, mapping
// modes and text (FreeType glyphs of fonts found by fontconfig).
//
// Pixels are 32-bit (0xAARRGGBB in memory order B, G, R, A). Window drawing lands in
// the back buffer of the window's top-level window; the window manager presents it.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

// ---- Objects ----------------------------------------------------------------------
enum : DWORD {
  OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
  OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_EXTPEN = 11,
};
enum : int {
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
  ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15,
  SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19,
};
HGDIOBJ GetStockObject(int Index);
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Obj);
// Deleting an object still selected into a DC is allowed: the handle dies at once and
// the DC keeps drawing with the object until something else is selected.
BOOL DeleteObject(HGDIOBJ Obj);
DWORD GetObjectType(HGDIOBJ Obj);
// Fills LOGPEN, LOGBRUSH, LOGFONTW, BITMAP or (for a region) nothing; returns bytes.
int GetObjectW(HGDIOBJ Obj, int Size, void* Out);
inline int GetObject(HGDIOBJ Obj, int Size, void* Out) { return GetObjectW(Obj, Size, Out); }
HGDIOBJ GetCurrentObject(HDC DC, UINT Type);

// Pens.
enum : int {
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
  PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0x0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_ROUND = 0x0,
  PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_COSMETIC = 0x0, PS_GEOMETRIC = 0x10000,
};
struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  TPoint lopnWidth;
  COLORREF lopnColor = 0;
};
HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* LP);

// Brushes.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  ULONG_PTR lbHatch = 0;  // hatch style, or the pattern HBITMAP
};
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
// The brush copies the bitmap's pixels; a monochrome pattern draws in the DC's text
// (0 bits) and background (1 bits) colours.
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* LB);
COLORREF SetDCBrushColor(HDC DC, COLORREF Color);
COLORREF SetDCPenColor(HDC DC, COLORREF Color);
BOOL SetBrushOrgEx(HDC DC, int X, int Y, TPoint* Old);
BOOL GetBrushOrgEx(HDC DC, TPoint* P);

// Fonts.
enum : int {
  FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400, FW_REGULAR = 400,
  FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_EXTRABOLD = 800, FW_HEAVY = 900,
};
enum : BYTE {
  ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129,
  GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255, JOHAB_CHARSET = 130,
  HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
  VIETNAMESE_CHARSET = 163, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, RUSSIAN_CHARSET = 204,
  MAC_CHARSET = 77, BALTIC_CHARSET = 186,
  OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7, CLIP_DEFAULT_PRECIS = 0,
  DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
  ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5,
  DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
  FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50,
  TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08,
};
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight = 0;  // < 0: character height (em) in pixels; > 0: cell height
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  Char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;
using TLogFont = LOGFONTW;
HFONT CreateFontIndirectW(const LOGFONTW* LF);
inline HFONT CreateFontIndirect(const LOGFONTW* LF) { return CreateFontIndirectW(LF); }
HFONT CreateFontW(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const String& FaceName);
inline HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                        DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                        DWORD Quality, DWORD PitchAndFamily, const String& FaceName) {
  return CreateFontW(Height, Width, Escapement, Orientation, Weight, Italic, Underline, StrikeOut, CharSet,
                     OutPrecision, ClipPrecision, Quality, PitchAndFamily, FaceName);
}
// The font file a face name resolves to (for tests and the screen's font list).
String ResolvedFontFile(const String& FaceName, int Weight, bool Italic);
// Families installed on this machine, plus the platform's usual names that map to them.
std::vector<String> InstalledFontFamilies();
struct NONCLIENTMETRICSW {
  UINT cbSize = sizeof(NONCLIENTMETRICSW);
  int iBorderWidth = 1, iScrollWidth = 16, iScrollHeight = 16, iCaptionWidth = 18, iCaptionHeight = 18;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth = 12, iSmCaptionHeight = 14;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth = 18, iMenuHeight = 18;
  LOGFONTW lfMenuFont, lfStatusFont, lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSW;
// The default user-interface font ("MS Sans Serif", 8 points at 96 dpi).
LOGFONTW DefaultGuiLogFont();

// Bitmaps.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;
};
// Planes * BitsPerPixel of 1 makes a monochrome bitmap; anything else is 32-bit.
// Bits, when given, are rows of the given depth (1, 4, 8, 16, 24 or 32 bits per pixel),
// word-aligned, top row first.
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitsPerPixel, const void* Bits);
HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height);
BOOL GetBitmapDimensionEx(HBITMAP Bmp, TSize* Size);
struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
struct BITMAPINFOHEADER {
  DWORD biSize = sizeof(BITMAPINFOHEADER);
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0: bottom-up rows; < 0: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 32;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
// The colour table follows the header (up to 256 entries; bmiColors is its start).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
// 32 bits per pixel only (the bits are the bitmap's own pixels, BGRA); other depths
// go through SetDIBits/GetDIBits.
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset);
int SetDIBits(HDC DC, HBITMAP Bmp, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
// Reads rows of Bmp in the depth Info asks (1, 4, 8, 24 or 32); with Bits null it
// only fills Info's header (size, depth 32).
int GetDIBits(HDC DC, HBITMAP Bmp, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage);
int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop);
int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
// Direct pixel access to a bitmap (row 0 on top, Stride in pixels). Valid until the
// bitmap is deleted or resized.
bool GetBitmapPixels(HBITMAP Bmp, std::uint32_t*& Pixels, int& Width, int& Height, std::ptrdiff_t& Stride);
bool IsMonochromeBitmap(HBITMAP Bmp);

// Bitmap files: BMP (1, 4, 8, 16, 24, 32 bits, RLE4/RLE8), PNG and JPEG. Loaders return
// a 32-bit bitmap (PNG keeps its alpha) or nullptr with Error set.
HBITMAP LoadBitmapFromMemory(const void* Data, std::size_t Size, String* Error = nullptr);
HBITMAP LoadBitmapFromFile(const String& FileName, String* Error = nullptr);
// Format is "bmp", "png" or "jpeg"; Quality is JPEG's (1..100).
bool SaveBitmapToMemory(HBITMAP Bmp, const char* Format, std::vector<std::uint8_t>& Out, int Quality = 90,
                        String* Error = nullptr);
bool SaveBitmapToFile(HBITMAP Bmp, const String& FileName, String* Error = nullptr);

// Regions.
enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { ALTERNATE = 1, WINDING = 2 };
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const TRect* R);
HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateEllipticRgnIndirect(const TRect* R);
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse);
HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode);
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
BOOL EqualRgn(HRGN A, HRGN B);
int OffsetRgn(HRGN Rgn, int DX, int DY);
int GetRgnBox(HRGN Rgn, TRect* R);
BOOL PtInRegion(HRGN Rgn, int X, int Y);
BOOL RectInRegion(HRGN Rgn, const TRect* R);
BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom);
BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush);
BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int Width, int Height);
BOOL InvertRgn(HDC DC, HRGN Rgn);
BOOL PaintRgn(HDC DC, HRGN Rgn);
// The rectangles that make up the region, in order.
std::vector<TRect> GetRegionRects(HRGN Rgn);

// ---- Device contexts ----------------------------------------------------------------
HDC CreateCompatibleDC(HDC DC);
BOOL DeleteDC(HDC DC);
int SaveDC(HDC DC);
// Level > 0: that saved state; < 0: relative to the newest (-1 = the last saved).
BOOL RestoreDC(HDC DC, int Level);
enum : int {
  DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
  PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24, ASPECTX = 40, ASPECTY = 42,
  ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108,
  PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113,
  VREFRESH = 116, DESKTOPVERTRES = 117, DESKTOPHORZRES = 118, RASTERCAPS = 38, CURVECAPS = 28,
  LINECAPS = 30, POLYGONALCAPS = 32, TEXTCAPS = 34, CLIPCAPS = 36, SHADEBLENDCAPS = 120,
  DT_RASDISPLAY = 1, RC_BITBLT = 1, RC_STRETCHBLT = 0x0800, RC_PALETTE = 0x0100, RC_DI_BITMAP = 0x0080,
};
int GetDeviceCaps(HDC DC, int Index);
// Device pixels per inch of the screen (96 unless set; tests may change it).
void SetScreenPixelsPerInch(int Ppi);

// Colours and modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
  R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16,
};
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4, STRETCH_DELETESCANS = 3 };
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
int SetROP2(HDC DC, int Mode);
int GetROP2(HDC DC);
int SetStretchBltMode(HDC DC, int Mode);
int GetStretchBltMode(HDC DC);
int SetPolyFillMode(HDC DC, int Mode);
int GetPolyFillMode(HDC DC);
COLORREF GetNearestColor(HDC DC, COLORREF Color);

// Mapping modes: logical = (device - viewport origin) * window extent / viewport extent + window origin.
enum : int {
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
  MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};
int SetMapMode(HDC DC, int Mode);
int GetMapMode(HDC DC);
BOOL SetWindowOrgEx(HDC DC, int X, int Y, TPoint* Old);
BOOL GetWindowOrgEx(HDC DC, TPoint* P);
BOOL SetViewportOrgEx(HDC DC, int X, int Y, TPoint* Old);
BOOL GetViewportOrgEx(HDC DC, TPoint* P);
BOOL OffsetWindowOrgEx(HDC DC, int DX, int DY, TPoint* Old);
BOOL OffsetViewportOrgEx(HDC DC, int DX, int DY, TPoint* Old);
BOOL SetWindowExtEx(HDC DC, int X, int Y, TSize* Old);
BOOL GetWindowExtEx(HDC DC, TSize* S);
BOOL SetViewportExtEx(HDC DC, int X, int Y, TSize* Old);
BOOL GetViewportExtEx(HDC DC, TSize* S);
BOOL LPtoDP(HDC DC, TPoint* Points, int Count);
BOOL DPtoLP(HDC DC, TPoint* Points, int Count);
// The DC's drawing origin in device pixels of its surface (a window's client origin
// in its top-level window, 0 for a memory DC).
BOOL GetDCOrgEx(HDC DC, TPoint* P);

// Clipping (logical coordinates at the time of the call; the clip region is kept in
// device coordinates, as on the platform).
int SelectClipRgn(HDC DC, HRGN Rgn);
int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode);
int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC DC, int DX, int DY);
// 1 and a copy of the clip region when one is selected, 0 when none, -1 on error.
int GetClipRgn(HDC DC, HRGN Rgn);
int GetClipBox(HDC DC, TRect* R);
BOOL RectVisible(HDC DC, const TRect* R);
BOOL PtVisible(HDC DC, int X, int Y);

// ---- Drawing ------------------------------------------------------------------------
BOOL MoveToEx(HDC DC, int X, int Y, TPoint* Old);
BOOL GetCurrentPositionEx(HDC DC, TPoint* P);
BOOL LineTo(HDC DC, int X, int Y);
BOOL Polyline(HDC DC, const TPoint* Points, int Count);
BOOL PolylineTo(HDC DC, const TPoint* Points, DWORD Count);
BOOL Polygon(HDC DC, const TPoint* Points, int Count);
BOOL PolyPolygon(HDC DC, const TPoint* Points, const int* Counts, int Polygons);
BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height);
BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL Arc(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2);
BOOL Pie(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2);
BOOL Chord(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2);
BOOL PolyBezier(HDC DC, const TPoint* Points, DWORD Count);
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color);
BOOL SetPixelV(HDC DC, int X, int Y, COLORREF Color);
COLORREF GetPixel(HDC DC, int X, int Y);
int FillRect(HDC DC, const TRect* R, HBRUSH Brush);
int FrameRect(HDC DC, const TRect* R, HBRUSH Brush);
BOOL InvertRect(HDC DC, const TRect* R);
// The dotted focus frame, drawn with XOR so drawing it twice removes it.
BOOL DrawFocusRect(HDC DC, const TRect* R);
enum : int { FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1 };
BOOL ExtFloodFill(HDC DC, int X, int Y, COLORREF Color, UINT Type);
BOOL FloodFill(HDC DC, int X, int Y, COLORREF Color);

// Blits. Ternary raster operations by the platform's codes.
enum : DWORD {
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, NOMIRRORBITMAP = 0x80000000,
  CAPTUREBLT = 0x40000000,
};
BOOL BitBlt(HDC Dst, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop);
BOOL StretchBlt(HDC Dst, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop);
BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop);
// Source pixels equal to Transparent are skipped.
BOOL TransparentBlt(HDC Dst, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT Transparent);
// Masked blit: where Mask (monochrome) is 1 the foreground rop applies, else the
// background rop (MAKEROP4(Fore, Back)).
BOOL MaskBlt(HDC Dst, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, HBITMAP Mask, int XMask,
             int YMask, DWORD Rop);
constexpr DWORD MAKEROP4(DWORD Fore, DWORD Back) { return ((Back << 8) & 0xFF000000) | Fore; }
enum : BYTE { AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01 };
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;  // AC_SRC_ALPHA: the source has premultiplied per-pixel alpha
};
BOOL AlphaBlend(HDC Dst, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend);
struct TRIVERTEX {
  LONG x = 0, y = 0;
  USHORT Red = 0, Green = 0, Blue = 0, Alpha = 0;  // 16-bit channels
};
struct GRADIENT_RECT {
  ULONG UpperLeft = 0, LowerRight = 0;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1 = 0, Vertex2 = 0, Vertex3 = 0;
};
enum : ULONG { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };
// Mesh is an array of GRADIENT_RECT or GRADIENT_TRIANGLE by Mode.
BOOL GradientFill(HDC DC, const TRIVERTEX* Vertices, ULONG NumVertices, const void* Mesh, ULONG NumMesh, ULONG Mode);

// ---- Text ------------------------------------------------------------------------
enum : UINT {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
  TA_BASELINE = 24, TA_RTLREADING = 256,
};
UINT SetTextAlign(HDC DC, UINT Align);
UINT GetTextAlign(HDC DC);
int SetTextCharacterExtra(HDC DC, int Extra);
int GetTextCharacterExtra(HDC DC);
struct TEXTMETRICW {
  LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  LONG tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
  LONG tmDigitizedAspectX = 96, tmDigitizedAspectY = 96;
  Char tmFirstChar = 32, tmLastChar = 0xFFFC, tmDefaultChar = 0x1F, tmBreakChar = 32;
  BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICW;
using TTextMetric = TEXTMETRICW;
BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* TM);
inline BOOL GetTextMetrics(HDC DC, TEXTMETRICW* TM) { return GetTextMetricsW(DC, TM); }
BOOL GetTextExtentPoint32W(HDC DC, const Char* Text, int Count, TSize* Size);
inline BOOL GetTextExtentPoint32(HDC DC, const Char* Text, int Count, TSize* Size) {
  return GetTextExtentPoint32W(DC, Text, Count, Size);
}
BOOL GetTextExtentPointW(HDC DC, const Char* Text, int Count, TSize* Size);
TSize GetTextExtent(HDC DC, const String& Text);
// How many characters fit in MaxExtent, with the extent after each (Dx may be null).
BOOL GetTextExtentExPointW(HDC DC, const Char* Text, int Count, int MaxExtent, int* Fit, int* Dx, TSize* Size);
BOOL GetCharWidthW(HDC DC, UINT First, UINT Last, int* Widths);
inline BOOL GetCharWidth(HDC DC, UINT First, UINT Last, int* Widths) { return GetCharWidthW(DC, First, Last, Widths); }
inline BOOL GetCharWidth32W(HDC DC, UINT First, UINT Last, int* Widths) { return GetCharWidthW(DC, First, Last, Widths); }
struct ABC {
  int abcA = 0;
  UINT abcB = 0;
  int abcC = 0;
};
BOOL GetCharABCWidthsW(HDC DC, UINT First, UINT Last, ABC* Widths);
int GetTextFaceW(HDC DC, int Count, Char* Face);
String GetTextFace(HDC DC);
BOOL TextOutW(HDC DC, int X, int Y, const Char* Text, int Count);
inline BOOL TextOut(HDC DC, int X, int Y, const Char* Text, int Count) { return TextOutW(DC, X, Y, Text, Count); }
inline BOOL TextOut(HDC DC, int X, int Y, const String& Text) {
  return TextOutW(DC, X, Y, Text.c_str(), static_cast<int>(Text.size()));
}
enum : UINT { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_GLYPH_INDEX = 0x0010, ETO_RTLREADING = 0x0080 };
// Dx, when given, holds the advance of each character.
BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const TRect* R, const Char* Text, UINT Count, const int* Dx);
inline BOOL ExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect* R, const Char* Text, UINT Count,
                       const int* Dx) {
  return ExtTextOutW(DC, X, Y, Options, R, Text, Count, Dx);
}
enum : UINT {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000,
  DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000,
};
// Count -1: up to the terminating zero. Returns the height of the text drawn (with
// DT_CALCRECT, R is widened or narrowed to the text and nothing is drawn).
// DT_MODIFYSTRING is not honoured (the text is const); ellipses are drawn only.
int DrawTextW(HDC DC, const Char* Text, int Count, TRect* R, UINT Format);
inline int DrawText(HDC DC, const Char* Text, int Count, TRect* R, UINT Format) {
  return DrawTextW(DC, Text, Count, R, Format);
}
inline int DrawText(HDC DC, const String& Text, TRect* R, UINT Format) {
  return DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), R, Format);
}
struct DRAWTEXTPARAMS {
  UINT cbSize = sizeof(DRAWTEXTPARAMS);
  int iTabLength = 8, iLeftMargin = 0, iRightMargin = 0;
  UINT uiLengthDrawn = 0;
};
int DrawTextExW(HDC DC, const Char* Text, int Count, TRect* R, UINT Format, DRAWTEXTPARAMS* Params);
LONG TabbedTextOutW(HDC DC, int X, int Y, const Char* Text, int Count, int NumTabs, const int* Tabs, int TabOrigin);
DWORD GetTabbedTextExtentW(HDC DC, const Char* Text, int Count, int NumTabs, const int* Tabs);
BOOL GrayStringW(HDC DC, HBRUSH Brush, void* Proc, LPARAM Data, int Count, int X, int Y, int Width, int Height);

// ---- Frames and controls --------------------------------------------------------------
enum : UINT {
  BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002, BDR_RAISEDINNER = 0x0004, BDR_SUNKENINNER = 0x0008,
  BDR_OUTER = 0x0003, BDR_INNER = 0x000C, BDR_RAISED = 0x0005, BDR_SUNKEN = 0x000A,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
  BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008,
  BF_TOPLEFT = BF_TOP | BF_LEFT, BF_TOPRIGHT = BF_TOP | BF_RIGHT, BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
  BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT, BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
  BF_DIAGONAL = 0x0010, BF_MIDDLE = 0x0800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
  BF_MONO = 0x8000,
};
BOOL DrawEdge(HDC DC, TRect* R, UINT Edge, UINT Flags);
enum : UINT {
  DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4, DFC_POPUPMENU = 5,
  DFCS_CAPTIONCLOSE = 0x0000, DFCS_CAPTIONMIN = 0x0001, DFCS_CAPTIONMAX = 0x0002,
  DFCS_CAPTIONRESTORE = 0x0003, DFCS_CAPTIONHELP = 0x0004,
  DFCS_MENUARROW = 0x0000, DFCS_MENUCHECK = 0x0001, DFCS_MENUBULLET = 0x0002, DFCS_MENUARROWRIGHT = 0x0004,
  DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002, DFCS_SCROLLRIGHT = 0x0003,
  DFCS_SCROLLCOMBOBOX = 0x0005, DFCS_SCROLLSIZEGRIP = 0x0008, DFCS_SCROLLSIZEGRIPRIGHT = 0x0010,
  DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIOIMAGE = 0x0001, DFCS_BUTTONRADIOMASK = 0x0002,
  DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTON3STATE = 0x0008, DFCS_BUTTONPUSH = 0x0010,
  DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400, DFCS_TRANSPARENT = 0x0800,
  DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000,
};
BOOL DrawFrameControl(HDC DC, TRect* R, UINT Type, UINT State);
enum : UINT { DC_ACTIVE = 0x0001, DC_SMALLCAP = 0x0002, DC_ICON = 0x0004, DC_TEXT = 0x0008, DC_GRADIENT = 0x0020 };
BOOL DrawCaption(HWND Wnd, HDC DC, const TRect* R, UINT Flags);
// Text (DST_TEXT, DST_PREFIXTEXT: Data is the const Char*, Length its length or 0 for
// zero-terminated) or a bitmap (DST_BITMAP: Data is the HBITMAP) drawn normally, in
// the platform's embossed disabled look (DSS_DISABLED), or in the brush's colour
// (DSS_MONO). Width and height 0 take the text's or bitmap's own size.
enum : UINT { DST_TEXT = 0x0001, DST_PREFIXTEXT = 0x0002, DST_BITMAP = 0x0004, DSS_NORMAL = 0x0000,
              DSS_DISABLED = 0x0020, DSS_MONO = 0x0080 };
BOOL DrawStateW(HDC DC, HBRUSH Fore, void* Proc, LPARAM Data, WPARAM Length, int X, int Y, int CX, int CY, UINT Flags);
inline BOOL DrawState(HDC DC, HBRUSH Fore, void* Proc, LPARAM Data, WPARAM Length, int X, int Y, int CX, int CY,
                      UINT Flags) {
  return DrawStateW(DC, Fore, Proc, Data, Length, X, Y, CX, CY, Flags);
}

BOOL GdiFlush();
