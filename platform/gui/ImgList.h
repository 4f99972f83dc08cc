// The platform's ImgList unit: lists of equally sized images with optional masks,
// drawn normal, selected, focused or disabled, and streamed in form files as the
// common-controls image-list stream.
//
// Storage: each image is Width x Height 32-bit pixels (BGRA) plus, for a masked
// list, a mask byte per pixel (1 = transparent). Images keep the size the list had
// when they were added; changing Width or Height clears the list, as on the platform.
//
// The form-stream property "Bitmap" holds, as the platform writes it:
//   "IL" magic (Word 0x4C49), version Word (0x0101), count Word, allocated Word,
//   grow Word, cx Word, cy Word, background colour (COLORREF, CLR_NONE when none),
//   flags Word (ILC_MASK and the colour depth ILC_COLORxx), then four overlay Words
//   (-1 when unused); then a BMP file of the images in a grid four images wide and
//   rows enough for the allocated count, then (masked lists) a monochrome BMP of
//   the masks in the same grid. Readers accept versions 0x0101 and 0x0600.
#pragma once

#include "platform/gui/Graphics.h"

enum TDrawingStyle : Byte { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType : Byte { itImage, itMask };
enum TResType : Byte { rtBitmap, rtCursor, rtIcon };
using TOverlay = Byte;  // 0..3
enum TLoadResource : Byte { lrDefaultColor, lrDefaultSize, lrFromFile, lrMap3DColors, lrTransparent, lrMonoChrome };
using TLoadResources = TSet<TLoadResource, 8>;

// Image-list creation flags of the stream header.
enum : Word {
  ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLORDDB = 0x00FE, ILC_COLOR4 = 0x0004, ILC_COLOR8 = 0x0008,
  ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018, ILC_COLOR32 = 0x0020,
};

ZEL_DECLARE_EXCEPTION(EInvalidImageList, Exception)

class TCustomImageList;

// A client's link to an image list: Change calls OnChange whenever the list changes
// (menus, tool bars and list views keep one to repaint). Freeing a registered
// link unregisters it; freeing the list clears Sender.
class TChangeLink : public TObject {
  ZEL_DECLARE_CLASS(TChangeLink, TObject)
  TChangeLink() = default;
  ~TChangeLink() override;
  virtual void Change();
  TCustomImageList* Sender = nullptr;
  TNotifyEvent OnChange;
};

class TCustomImageList : public TComponent {
  ZEL_DECLARE_CLASS(TCustomImageList, TComponent)
  // 16 x 16, masked, grows by 4.
  explicit TCustomImageList(TComponent* AOwner);
  // An empty list of that image size.
  TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight);
  ~TCustomImageList() override;
  static void RegisterMembers();
  // From another image list: its size, settings and images.
  void Assign(TPersistent* Source) override;

  // Adds the image (cut or padded to Width x Height from the top-left) with Mask
  // (monochrome or not: non-black pixels are transparent; nullptr: opaque). Returns
  // the new index. A bitmap wider than Width adds one image per Width columns.
  Integer Add(TBitmap* Image, TBitmap* Mask);
  // The mask comes from the pixels of MaskColor (clDefault: the top-left pixel's
  // colour); masked pixels are stored black, as the platform stores them.
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  Integer AddIcon(TIcon* Image);
  void AddImages(TCustomImageList* Value);
  void Insert(Integer Index, TBitmap* Image, TBitmap* Mask);
  void InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor);
  void InsertIcon(Integer Index, TIcon* Image);
  void Replace(Integer Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor);
  void ReplaceIcon(Integer Index, TIcon* Image);
  void Delete(Integer Index);
  void Clear();
  void Move(Integer CurIndex, Integer NewIndex);
  // Out-of-range indexes raise EInvalidOperation "Invalid ImageList Index"
  // (except in Draw, which draws nothing, as the platform does).

  // The image as a bitmap of Width x Height: masked pixels show BkColor, or white
  // when BkColor is clNone.
  void GetBitmap(Integer Index, TBitmap* Image);
  // The image with its mask as an icon (false for a bad index).
  bool GetIcon(Integer Index, TIcon* Image);
  // The image's mask (white = transparent) as a bitmap of Width x Height.
  void GetMask(Integer Index, TBitmap* Mask);
  // All images / masks in one strip (Width * Count x Height).
  void GetImages(TBitmap* Image);
  void GetMasks(TBitmap* Mask);

  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
            TImageType AImageType, bool Enabled = true);
  // Draws stretched to Rect (as Draw otherwise).
  void StretchDraw(TCanvas* Canvas, const TRect& Rect, Integer Index, bool Enabled = true);

  // Loads a bitmap resource (type BITMAP) and splits it into images of Width
  // columns; GetResource first sets Width (0: the bitmap's height) and Height to the
  // bitmap's. The mask comes from MaskColor (clNone: no mask). false when there is
  // no such resource or it is not a bitmap.
  bool GetResource(TResType ResType, const String& Name, Integer Width, TLoadResources LoadFlags,
                   TColor MaskColor);
  bool GetInstRes(NativeUInt Instance, TResType ResType, const String& Name, Integer Width,
                  TLoadResources LoadFlags, TColor MaskColor);
  bool ResourceLoad(TResType ResType, const String& Name, TColor MaskColor);

  // The common-controls image-list stream (see the top of this file).
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);

  void BeginUpdate();
  void EndUpdate();
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  // Whether both lists hold the same images and settings.
  bool Equal(TCustomImageList* Other) const;

  Integer Count() const { return static_cast<Integer>(FImages.size()); }
  Integer GetCount() const { return Count(); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  // Sets both at once (one clear, one change).
  void SetSize(Integer AWidth, Integer AHeight);
  Integer GetAllocBy() const { return FAllocBy; }
  void SetAllocBy(Integer Value) { FAllocBy = Value < 1 ? 1 : Value; }
  TColor GetBkColor() const { return FBkColor; }
  void SetBkColor(TColor Value);
  TColor GetBlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor Value);
  TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle Value);
  TImageType GetImageType() const { return FImageType; }
  void SetImageType(TImageType Value);
  bool GetMasked() const { return FMasked; }
  // Turning the mask off makes every image opaque.
  void SetMasked(bool Value);
  bool GetShareImages() const { return FShareImages; }
  void SetShareImages(bool Value) { FShareImages = Value; }
  // A list identity for callers that pass image lists around as handles.
  NativeUInt Handle() const { return reinterpret_cast<NativeUInt>(this); }
  bool HandleAllocated() const { return true; }

  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void DefineProperties(TFiler* Filer) override;
  // Draws image Index at X, Y: the engine of Draw.
  virtual void DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, TDrawingStyle Style, TImageType ImageType,
                      bool Enabled);

 public:
  // One image of the list.
  struct TImage {
    std::vector<std::uint32_t> Pixels;  // Width * Height, BGRA, top row first
    std::vector<std::uint8_t> Mask;     // empty when the image is opaque; 1 = transparent
  };
  const TImage& Image(Integer Index) const;

 protected:
  // The image as straight-alpha pixels to blend onto a canvas in the given look
  // (Size receives its size: one pixel more each way for the disabled look).
  HBITMAP MakeSprite(Integer Index, TDrawingStyle Style, TImageType ImageType, bool Enabled, TSize* Size) const;

 private:
  void CheckIndex(Integer Index) const;
  TImage MakeImage(TBitmap* Source, TBitmap* Mask, Integer Column, bool UseColor, std::uint32_t MaskPixel) const;
  std::vector<TImage> SplitImages(TBitmap* Image, TBitmap* Mask, bool UseColor, TColor MaskColor) const;
  void MakeGrid(Integer Columns, Integer Rows, TBitmap* Image, TBitmap* Mask) const;
  // Replaces the images by Strip cut AWidth wide (the height is the strip's).
  bool LoadStrip(TBitmap* Strip, Integer AWidth, TColor MaskColor);
  template <class T>
  void SetField(T& Field, T Value);
  std::vector<TImage> FImages;
  Integer FWidth = 16, FHeight = 16;
  Integer FAllocBy = 4;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  bool FMasked = true;
  bool FShareImages = false;
  Integer FUpdateCount = 0;
  bool FChanged = false;
  std::vector<TChangeLink*> FClients;
};

// Drag images: one image of the list follows the mouse over a window while a drag
// is in progress (drawn on the window and removed by restoring what was under it).
class TDragImageList : public TCustomImageList {
  ZEL_DECLARE_CLASS(TDragImageList, TCustomImageList)
  using TCustomImageList::TCustomImageList;
  explicit TDragImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
  static void RegisterMembers();
  ~TDragImageList() override;

  // Starts dragging image DragIndex over Window (nullptr: the screen's desktop
  // window), its hot spot at X, Y (client coordinates).
  bool BeginDrag(HWND Window, Integer X, Integer Y);
  bool DragLock(HWND Window, Integer XPos, Integer YPos);
  bool DragMove(Integer X, Integer Y);
  void DragUnlock();
  bool EndDrag();
  TPoint GetHotSpot() const { return FHotSpot; }
  void HideDragImage();
  bool SetDragImage(Integer Index, Integer HotSpotX, Integer HotSpotY);
  void ShowDragImage();
  bool Dragging() const { return FDragging; }
  // The cursor a control's drag shows while this list's image is on the screen over
  // a target that accepts.
  Integer GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(Integer Value) { FDragCursor = Value; }
  Integer DragIndex() const { return FDragIndex; }

 private:
  void Paint();
  void Restore();
  HWND FDragWindow = nullptr;
  TPoint FHotSpot;
  TPoint FPos;
  Integer FDragIndex = 0;
  Integer FDragCursor = -12;  // crDrag
  bool FDragging = false;
  bool FVisible = true;
  TPoint FSavedAt;
  HBITMAP FSaved = nullptr;  // what the drawn image covers, at FSavedAt
  Integer FSavedW = 0, FSavedH = 0;
};

class TImageList : public TDragImageList {
  ZEL_DECLARE_CLASS(TImageList, TDragImageList)
  using TDragImageList::TDragImageList;
  explicit TImageList(TComponent* AOwner) : TDragImageList(AOwner) {}
};

// Unit start-up: types, published members and class registration.
void ImgList_Initialize();
