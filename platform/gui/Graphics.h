// The platform's Graphics unit: colours, fonts, pens and brushes, the canvas over a
// device context, and the graphic classes (bitmap, icon, picture) with their file
// and form-stream formats.
//
// Handles: TFont, TPen and TBrush create their GDI object on first use of Handle and
// drop it whenever a property changes; the canvas selects them into its DC when it
// draws (RequiredState). A TBitmap owns one HBITMAP of the win layer (a 32-bit BGRA
// pixel buffer) whatever its PixelFormat: the format is kept as data and decides the
// depth its BMP stream is written in.
//
// Form streams: a bitmap's "Data" is a 32-bit byte count then a BMP file; a picture's
// "Data" is the graphic's class name (a byte count and the characters) followed by
// that graphic's own "Data" bytes, as the platform writes them.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Events.h"
#include "platform/win/Windows.h"

class TCanvas;
class TGraphic;
class TBitmap;
class TIcon;
class TPicture;

// ---------------------------------------------------------------------------
// Colours

// 0x00BBGGRR for an RGB colour; clSystemColor | COLOR_x for a system colour (its
// value is the system's colour at the time it is used); clNone and clDefault are
// markers the users of a colour interpret.
using TColor = Integer;

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// An RGB colour for any TColor: system colours become the system's current colour;
// palette-relative values lose their flag byte.
LongInt ColorToRGB(TColor Color);
// The screen's resolution in pixels per inch (LOGPIXELSY).
Integer ScreenPixelsPerInch();
// "clRed" for the named colours; else "$00BBGGRR" (8 hex digits, as the platform).
String ColorToString(TColor Color);
// A name ("clRed", case-insensitive) or a number in Pascal notation ("$FF", "255");
// EConvertError for anything else.
TColor StringToColor(const String& S);
bool ColorToIdent(LongInt Color, String& Ident);
bool IdentToColor(const String& Ident, LongInt& Color);
// Calls Proc with each colour name, in the platform's order.
void GetColorValues(const std::function<void(const String&)>& Proc);

// ---------------------------------------------------------------------------
// Fonts, pens, brushes

using TFontName = String;
using TFontCharset = Byte;
enum TFontPitch : Byte { fpDefault, fpVariable, fpFixed };
enum TFontStyle : Byte { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 8>;

enum TPenStyle : Byte { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : Byte {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle : Byte { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// The ROP2 code of a pen mode.
int PenModeToRop2(TPenMode Mode);

// Base of the font, pen and brush: OnChange fires after every change of a property.
// The GDI object (FHandle, owned) is made on demand by the descendant and dropped
// when a property it holds changes.
class TGraphicsObject : public TPersistent {
  ZEL_DECLARE_CLASS(TGraphicsObject, TPersistent)
  ~TGraphicsObject() override;
  TNotifyEvent OnChange;
  // The owner (a control, a canvas) reported by GetOwner, for name paths.
  void SetOwnerObject(TPersistent* Value) { FOwnerObject = Value; }
  bool HandleAllocated() const { return FHandle != nullptr; }

 protected:
  // Drops the GDI object and fires OnChange.
  virtual void Changed();
  // Fires OnChange only: for properties the GDI object does not hold.
  void Notify();
  void FreeHandle();
  // Stores Value and calls Changed, unless Field already holds it.
  template <class T>
  void SetField(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    Changed();
  }
  TPersistent* GetOwner() override { return FOwnerObject; }
  HGDIOBJ FHandle = nullptr;

 private:
  TPersistent* FOwnerObject = nullptr;
};

class TFont : public TGraphicsObject {
  ZEL_DECLARE_CLASS(TFont, TGraphicsObject)
  // "MS Sans Serif", 8 points at the screen's pixels per inch, black, default charset.
  TFont();
  static void RegisterMembers();
  // Copies name, height, style, colour, charset and pitch from another TFont
  // (scaled when the pixels per inch differ, keeping the point size).
  void Assign(TPersistent* Source) override;

  // The font object (created on first use, owned); setting a handle adopts a copy
  // of its LOGFONT and frees nothing the caller owns.
  HFONT GetHandle();
  void SetHandle(HFONT Value);

  TFontName GetName() const { return FName; }
  void SetName(const TFontName& Value);
  // Points; Height is the negative character height in pixels at PixelsPerInch.
  Integer GetSize() const;
  void SetSize(Integer Value);
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  Integer GetPixelsPerInch() const { return FPixelsPerInch; }
  // Changes the reference resolution only; Height stays.
  void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value; }
  // The LOGFONT the handle is made from.
  LOGFONTW GetLogFont() const;

 private:
  TFontName FName;
  Integer FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  Integer FPixelsPerInch = 96;
};

class TPen : public TGraphicsObject {
  ZEL_DECLARE_CLASS(TPen, TGraphicsObject)
  TPen() = default;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  HPEN GetHandle();
  void SetHandle(HPEN Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  // Mode is not part of the GDI pen: the canvas applies it with SetROP2.
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);  // values below 1 count as 1

 private:
  TColor FColor = clBlack;
  TPenMode FMode = pmCopy;
  TPenStyle FStyle = psSolid;
  Integer FWidth = 1;
};

class TBrush : public TGraphicsObject {
  ZEL_DECLARE_CLASS(TBrush, TGraphicsObject)
  TBrush() = default;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  HBRUSH GetHandle();
  void SetHandle(HBRUSH Value);
  // A pattern bitmap (not owned; the caller keeps it alive while the brush uses it).
  // While set it replaces Style and Color.
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);
  TColor GetColor() const { return FColor; }
  // Setting a colour turns a clear brush solid, as on the platform.
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

 private:
  TBitmap* FBitmap = nullptr;
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// ---------------------------------------------------------------------------
// Canvas

enum TCanvasStates : Byte { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates, 8>;
enum TFloodFillStyle : Byte { fsSurface, fsBorder };
enum TFillMode : Byte { fmAlternate, fmWinding };

// Copy modes are ternary raster operations.
using TCopyMode = LongInt;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// A canvas draws on a device context with its Pen, Brush and Font. The base class
// draws on a DC it is given (SetHandle); descendants that make their own DC
// override CreateHandle (called whenever a drawing call finds no handle).
// Every drawing call fires OnChanging before and OnChange after it.
class TCanvas : public TPersistent {
  ZEL_DECLARE_CLASS(TCanvas, TPersistent)
  TCanvas();
  ~TCanvas() override;

  HDC GetHandle();  // creates the handle when there is none
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* Font() const { return FFont; }
  TPen* Pen() const { return FPen; }
  TBrush* Brush() const { return FBrush; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  TPoint GetPenPos();
  void SetPenPos(const TPoint& Value);
  // The clip box of the DC in logical coordinates.
  TRect GetClipRect();
  // -1 (CLR_INVALID) outside the surface or the clip region.
  TColor GetPixel(Integer X, Integer Y);
  void SetPixel(Integer X, Integer Y, TColor Value);
  TColor Pixels(Integer X, Integer Y) { return GetPixel(X, Y); }
  // ETO_ flags for TextOut/TextRect (ETO_CLIPPED, ETO_OPAQUE, ETO_RTLREADING).
  LongInt TextFlags = 0;

  void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polyline(const TPoint* Points, Integer Count);
  void Polygon(const std::vector<TPoint>& Points);
  void Polygon(const TPoint* Points, Integer Count);
  void PolyBezier(const std::vector<TPoint>& Points);
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // With the Brush; the pen is not used.
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  // XOR: drawing the same rectangle twice restores the pixels.
  void DrawFocusRect(const TRect& R);
  void FloodFill(Integer X, Integer Y, TColor Color, TFloodFillStyle FillStyle);
  // Text in Font, its background in Brush unless the brush is clear.
  void TextOut(Integer X, Integer Y, const String& Text);
  // Text at X, Y clipped to Rect (and Rect filled first with an opaque brush).
  void TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text);
  TSize TextExtent(const String& Text);
  Integer TextWidth(const String& Text) { return TextExtent(Text).cx; }
  Integer TextHeight(const String& Text) { return TextExtent(Text).cy; }
  // Draws Graphic at X, Y in its own size / stretched into Rect.
  void Draw(Integer X, Integer Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // Copies Source of Canvas onto Dest of this canvas with CopyMode (stretching).
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Source of Bitmap onto Dest, with the pixels of colour Color replaced by
  // the Brush (the platform's way of drawing a bitmap with a transparent colour).
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // Serialises drawing from several threads (counted: the holder may lock again).
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return FLockCount; }
  // Reselects the pen, brush and font (after outside code changed the DC).
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  virtual void CreateHandle() {}
  // Makes sure the states asked for are valid (creates the handle, selects the
  // objects); EInvalidOperation "Canvas does not allow drawing" when no handle comes.
  void RequiredState(TCanvasState ReqState);
  // The DC is about to go: selects the stock objects back and forgets it.
  void DeselectHandles();
  // The handle as it is, without events or creating one.
  HDC CurrentHandle() const { return FHandle; }

  TCanvasState FState;

 private:
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void BrushChanged(TObject* Sender);
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  HDC FHandle = nullptr;
  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  std::recursive_mutex FLock;
  Integer FLockCount = 0;
  HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

// ---------------------------------------------------------------------------
// Graphics

ZEL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

// An image that can be drawn on a canvas and read from and written to streams and
// files. Descendants are constructed through their metaclass (TPicture, streams).
class TGraphic : public TPersistent {
  ZEL_DECLARE_CLASS(TGraphic, TPersistent)
  TGraphic() = default;

  virtual bool GetEmpty() const = 0;
  bool Empty() const { return GetEmpty(); }
  virtual Integer GetWidth() const = 0;
  virtual Integer GetHeight() const = 0;
  virtual void SetWidth(Integer Value) = 0;
  virtual void SetHeight(Integer Value) = 0;
  Integer Width() const { return GetWidth(); }
  Integer Height() const { return GetHeight(); }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool Transparent() const { return GetTransparent(); }
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);

  // Streams hold the graphic in its file format; a malformed stream raises
  // EInvalidGraphic and leaves the graphic as it was.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromFile(const String& FileName);
  virtual void SaveToFile(const String& FileName);
  // Whether Other holds the same image (compares the saved streams by default).
  virtual bool Equals(TGraphic* Other);

  TNotifyEvent OnChange;

 protected:
  friend class TCanvas;
  friend class TPicture;
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  // To a TBitmap: the graphic drawn on a white bitmap of its size.
  void AssignTo(TPersistent* Dest) override;
  // The "Data" property of form streams; by default the file format.
  virtual void ReadData(TStream* Stream);
  virtual void WriteData(TStream* Stream);
  void DefineProperties(TFiler* Filer) override;
  // Sets Modified and fires OnChange.
  virtual void Changed(TObject* Sender);

 private:
  bool FTransparent = false;
  bool FModified = false;
};
using TGraphicClass = TClass;

enum TPixelFormat : Byte { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode : Byte { tmAuto, tmFixed };
enum TBitmapHandleType : Byte { bmDIB, bmDDB };

// A canvas over a bitmap's memory DC; the bitmap keeps its handle selected.
class TBitmapCanvas : public TCanvas {
  ZEL_DECLARE_CLASS(TBitmapCanvas, TCanvas)
  explicit TBitmapCanvas(TBitmap* ABitmap);
  ~TBitmapCanvas() override;
  // Frees the DC (the bitmap changes its handle).
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* FBitmap;
  HBITMAP FOldBitmap = nullptr;
};

class TBitmap : public TGraphic {
  ZEL_DECLARE_CLASS(TBitmap, TGraphic)
  TBitmap();
  ~TBitmap() override;
  // From another TBitmap: a copy of the pixels and settings. From another graphic:
  // its image drawn on a bitmap of its size. nullptr empties the bitmap.
  void Assign(TPersistent* Source) override;

  TCanvas* Canvas();
  // The pixels (created on first use when the size is not 0x0; owned).
  HBITMAP GetHandle();
  // Adopts Value (the bitmap then owns it); nullptr empties the bitmap.
  void SetHandle(HBITMAP Value);
  bool HandleAllocated() const { return FHandle != nullptr; }
  // Hands the handle to the caller; the bitmap keeps a copy of the pixels.
  HBITMAP ReleaseHandle();
  TBitmapHandleType GetHandleType() const { return FHandleType; }
  void SetHandleType(TBitmapHandleType Value) { FHandleType = Value; }
  // A monochrome mask: 1 where the pixel has TransparentColor (made on demand,
  // owned; dropped when the image changes).
  HBITMAP GetMaskHandle();
  HBITMAP ReleaseMaskHandle();
  // Replaces the image by its monochrome mask for TransparentColor.
  void Mask(TColor TransparentColor);
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool Value);
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  // Changes the stored depth; going to pf1bit turns the pixels black and white.
  void SetPixelFormat(TPixelFormat Value);
  // Row Row of the pixels, 4 bytes per pixel (B, G, R, A) in every pixel format;
  // valid until the bitmap's size or handle changes. EInvalidGraphicOperation
  // "Scan line index out of range" outside 0..Height-1.
  void* ScanLine(Integer Row);

  TColor GetTransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  bool GetEmpty() const override;
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  void SetWidth(Integer Value) override { SetSize(Value, FHeight); }
  void SetHeight(Integer Value) override { SetSize(FWidth, Value); }
  // Keeps the top-left part of the old pixels; new pixels are white.
  void SetSize(Integer AWidth, Integer AHeight);

  // BMP files: 1, 4, 8, 24 and 32 bits without compression (16 bits and RLE read
  // too); written in the depth of PixelFormat (pfDevice/pfCustom/15/16: 24 bits).
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // The embedded resource of type BITMAP; EResNotFound when there is none.
  void LoadFromResourceName(NativeUInt Instance, const String& ResName);
  // Kept for callers of the platform: this bitmap has nothing to give up.
  void Dormant() {}
  void FreeImage() {}

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  // A 32-bit size then the BMP file.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;
  void Changed(TObject* Sender) override;

 private:
  friend class TBitmapCanvas;
  void NewImage(HBITMAP Bmp, Integer W, Integer H);
  void FreeMask();
  TBitmapCanvas* FCanvas = nullptr;
  HBITMAP FHandle = nullptr;
  HBITMAP FMaskHandle = nullptr;
  Integer FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TBitmapHandleType FHandleType = bmDIB;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
};

// An icon: the largest image of an ICO file (32-bit ones preferred at equal size),
// kept as 32-bit pixels with alpha (the AND mask folded into it). Always drawn
// transparent.
class TIcon : public TGraphic {
  ZEL_DECLARE_CLASS(TIcon, TGraphic)
  TIcon();
  ~TIcon() override;
  void Assign(TPersistent* Source) override;

  // An HICON over the image (made on demand, owned); setting one adopts it.
  HICON GetHandle();
  void SetHandle(HICON Value);
  HICON ReleaseHandle();
  bool HandleAllocated() const { return FIcon != nullptr; }

  bool GetEmpty() const override { return FImage == nullptr; }
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  // An icon's size comes from its image: EInvalidGraphicOperation "Cannot change the size of an icon".
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  bool GetTransparent() const override { return true; }
  void LoadFromStream(TStream* Stream) override;
  // One 32-bit image (BMP data with its AND mask).
  void SaveToStream(TStream* Stream) override;
  // The image (premultiplied alpha not used: plain BGRA), owned by the icon.
  HBITMAP ImageHandle() const { return FImage; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void Clear();
  HBITMAP FImage = nullptr;
  HICON FIcon = nullptr;
  Integer FWidth = 0, FHeight = 0;
};

// Holds any registered graphic; its file-format table decides the class for a file.
class TPicture : public TInterfacedPersistent {
  ZEL_DECLARE_CLASS(TPicture, TInterfacedPersistent)
  TPicture();
  ~TPicture() override;
  // From a TPicture or a TGraphic: a copy of the graphic (nullptr clears).
  void Assign(TPersistent* Source) override;

  TGraphic* GetGraphic() const { return FGraphic; }
  // Keeps a copy of Value (of the same class).
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap / icon: when it is another kind, it is replaced by an
  // empty one of that kind.
  TBitmap* Bitmap();
  TIcon* Icon();
  void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
  void SetIcon(TIcon* Value) { SetGraphic(Value); }
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // The class is chosen by the file's extension; EInvalidGraphic "Unknown picture
  // file extension (.%s)" when none is registered.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);

  // Registers a graphic class for an extension ("bmp", no dot); a later
  // registration of the same extension wins.
  static void RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass);
  static void UnregisterGraphicClass(TGraphicClass GraphicClass);
  // The class registered for an extension (with or without the dot), or nullptr.
  static TGraphicClass FileFormatClass(const String& Extension);

  TNotifyEvent OnChange;

 protected:
  void DefineProperties(TFiler* Filer) override;
  void AssignTo(TPersistent* Dest) override;
  virtual void Changed(TObject* Sender);

 private:
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);
  void ForceType(TGraphicClass GraphicClass);
  void GraphicChanged(TObject* Sender);
  TGraphic* FGraphic = nullptr;
  // A graphic of a class this program lacks, read from a form stream: its class
  // name and data bytes, written back unchanged (Graphic is nullptr meanwhile).
  String FUnknownClass;
  std::vector<std::uint8_t> FUnknownData;
};

// Filter text for file dialogs: "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|..."
// over the formats whose class inherits from GraphicClass.
String GraphicFilter(TGraphicClass GraphicClass);
// The first extension registered for the class ("bmp"), or "".
String GraphicExtension(TGraphicClass GraphicClass);
// "*.bmp;*.ico" for the class's formats.
String GraphicFileMask(TGraphicClass GraphicClass);

// A 32-bit bitmap holding Width x Height BGRA pixels (top row first); nullptr for
// an empty size.
HBITMAP BitmapFromPixels(const std::uint32_t* Pixels, Integer Width, Integer Height);
// Draws a bitmap of straight (not premultiplied) BGRA pixels blended by their alpha,
// stretched to R of the DC. Pictures with an alpha channel (icons, PNG) draw so.
void AlphaDrawBitmap(HDC DC, const TRect& R, HBITMAP Straight);

// Unit start-up: registers the types, classes and file formats.
void Graphics_Initialize();
