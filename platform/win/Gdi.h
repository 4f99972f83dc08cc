// GDI: device contexts on windows, the screen and memory bitmaps; pens, brushes,
// fonts, bitmaps and regions; raster operations, blits, shapes, clipping, mapping
// modes and text (FreeType glyphs of fonts found by fontconfig).
//
// Pixels are 32-bit (0xAARRGGBB in memory order B, G, R, A). Window drawing lands in
// the back buffer of the window's top-level window; the window manager presents it.
#pragma once

#include <vector>

#include "platform/rtl/CodePages.h"  // the character sets (ANSI_CHARSET, ...)
#include "platform/win/WinTypes.h"

// ---- Objects ----------------------------------------------------------------------
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;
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
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
constexpr int PS_STYLE_MASK = 0xF;
constexpr int PS_ENDCAP_ROUND = 0x0;
constexpr int PS_ENDCAP_SQUARE = 0x100;
constexpr int PS_ENDCAP_FLAT = 0x200;
constexpr int PS_JOIN_ROUND = 0x0;
constexpr int PS_JOIN_BEVEL = 0x1000;
constexpr int PS_JOIN_MITER = 0x2000;
constexpr int PS_COSMETIC = 0x0;
constexpr int PS_GEOMETRIC = 0x10000;
struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  TPoint lopnWidth;
  COLORREF lopnColor = 0;
};
HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* LP);

// Brushes.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = 1;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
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
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_EXTRALIGHT = 200;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_REGULAR = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_EXTRABOLD = 800;
constexpr int FW_HEAVY = 900;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;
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
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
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
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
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
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int RASTERCAPS = 38;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int SHADEBLENDCAPS = 120;
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 1;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DI_BITMAP = 0x0080;
int GetDeviceCaps(HDC DC, int Index);
// Device pixels per inch of the screen (96 unless set; tests may change it).
void SetScreenPixelsPerInch(int Ppi);

// Colours and modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_DELETESCANS = 3;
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
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;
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
constexpr int FLOODFILLBORDER = 0;
constexpr int FLOODFILLSURFACE = 1;
BOOL ExtFloodFill(HDC DC, int X, int Y, COLORREF Color, UINT Type);
BOOL FloodFill(HDC DC, int X, int Y, COLORREF Color);

// Blits. Ternary raster operations by the platform's codes.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;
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
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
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
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;
// Mesh is an array of GRADIENT_RECT or GRADIENT_TRIANGLE by Mode.
BOOL GradientFill(HDC DC, const TRIVERTEX* Vertices, ULONG NumVertices, const void* Mesh, ULONG NumMesh, ULONG Mode);

// ---- Text ------------------------------------------------------------------------
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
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
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
// Dx, when given, holds the advance of each character.
BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const TRect* R, const Char* Text, UINT Count, const int* Dx);
inline BOOL ExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect* R, const Char* Text, UINT Count,
                       const int* Dx) {
  return ExtTextOutW(DC, X, Y, Options, R, Text, Count, Dx);
}
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_TABSTOP = 0x80;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_EXTERNALLEADING = 0x200;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_INTERNAL = 0x1000;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_MODIFYSTRING = 0x10000;
constexpr UINT DT_RTLREADING = 0x20000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x80000;
constexpr UINT DT_HIDEPREFIX = 0x100000;
constexpr UINT DT_PREFIXONLY = 0x200000;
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
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT BDR_RAISED = 0x0005;
constexpr UINT BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
BOOL DrawEdge(HDC DC, TRect* R, UINT Edge, UINT Flags);
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;
BOOL DrawFrameControl(HDC DC, TRect* R, UINT Type, UINT State);
constexpr UINT DC_ACTIVE = 0x0001;
constexpr UINT DC_SMALLCAP = 0x0002;
constexpr UINT DC_ICON = 0x0004;
constexpr UINT DC_TEXT = 0x0008;
constexpr UINT DC_GRADIENT = 0x0020;
BOOL DrawCaption(HWND Wnd, HDC DC, const TRect* R, UINT Flags);
// Text (DST_TEXT, DST_PREFIXTEXT: Data is the const Char*, Length its length or 0 for
// zero-terminated) or a bitmap (DST_BITMAP: Data is the HBITMAP) drawn normally, in
// the platform's embossed disabled look (DSS_DISABLED), or in the brush's colour
// (DSS_MONO). Width and height 0 take the text's or bitmap's own size.
constexpr UINT DST_TEXT = 0x0001;
constexpr UINT DST_PREFIXTEXT = 0x0002;
constexpr UINT DST_BITMAP = 0x0004;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;
constexpr UINT DSS_MONO = 0x0080;
BOOL DrawStateW(HDC DC, HBRUSH Fore, void* Proc, LPARAM Data, WPARAM Length, int X, int Y, int CX, int CY, UINT Flags);
inline BOOL DrawState(HDC DC, HBRUSH Fore, void* Proc, LPARAM Data, WPARAM Length, int X, int Y, int CX, int CY,
                      UINT Flags) {
  return DrawStateW(DC, Fore, Proc, Data, Length, X, Y, CX, CY, Flags);
}

BOOL GdiFlush();
