// ImgList: image lists and drag images.
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"

// Holds equally sized images as plain pixel arrays with an optional per-pixel mask, and builds
// bitmaps from them only for drawing, export or streaming. Incoming bitmaps and icons are cut up
// by SplitImages and MakeImage; drawing goes through MakeSprite, whose 32-bit bitmap
// AlphaDrawBitmap puts on the canvas. Edits end in Change, which tells the registered links and
// then OnChange, or waits until the last open update closes. The drag list paints the same kind of
// sprite straight onto a window and keeps the pixels beneath it, so Restore has to run before the
// position, image or window changes.
ZEL_IMPLEMENT_CLASS(EInvalidImageList, u"ImgList")
ZEL_IMPLEMENT_CLASS(TChangeLink, u"ImgList")
ZEL_IMPLEMENT_CLASS(TCustomImageList, u"ImgList")
ZEL_IMPLEMENT_CLASS(TDragImageList, u"ImgList")
ZEL_IMPLEMENT_CLASS(TImageList, u"ImgList")

namespace {

constexpr Word ILMagic = 0x4C49;  // "IL"
constexpr Word ILVersion = 0x0101;
constexpr int GridColumns = 4;   // images per row of the stream's bitmaps

// Direct access to a bitmap's pixels, without owning the bitmap. Px stays null when there is no
// bitmap or its pixels cannot be reached. At and Ref check neither that nor the range, so callers
// must. Stride counts pixels, not bytes, because it indexes a 32-bit pointer.
struct TView {
  std::uint32_t* Px = nullptr;
  int W = 0, H = 0;
  std::ptrdiff_t Stride = 0;
  explicit TView(HBITMAP B) {
    if (!B || !GetBitmapPixels(B, Px, W, H, Stride)) Px = nullptr;
  }
  std::uint32_t At(int X, int Y) const { return Px[Y * Stride + X]; }
  std::uint32_t& Ref(int X, int Y) { return Px[Y * Stride + X]; }
};

// Drops the top (alpha) byte, so that two pixels compare equal by colour alone.
constexpr std::uint32_t Rgb(std::uint32_t P) { return P & 0xFFFFFF; }
// A TColor (COLORREF order) as a pixel's RGB.
std::uint32_t PixelOfColor(TColor C) {
  // ColorToRGB comes first because a TColor may name a system colour. Red and blue then change
  // places: 0x0000FF (red as a COLORREF) becomes 0xFF0000.
  COLORREF R = static_cast<COLORREF>(ColorToRGB(C));
  return ((R & 0xFF) << 16) | (R & 0xFF00) | ((R >> 16) & 0xFF);
}

// Blends channel by channel; WeightB runs from 0 (only A) to 255 (only B), and a larger value
// would wrap the unsigned subtraction. Adding 127 rounds to nearest: 200 and 100 at weight 64 give
// (38200 + 6400 + 127) / 255 = 175. The result has alpha 0, so the caller adds its own.
std::uint32_t Mix(std::uint32_t A, std::uint32_t B, unsigned WeightB) {
  auto Ch = [&](int S) {
    unsigned X = (A >> S) & 0xFF, Y = (B >> S) & 0xFF;
    return ((X * (255 - WeightB) + Y * WeightB + 127) / 255) << S;
  };
  return Ch(16) | Ch(8) | Ch(0);
}

// A bitmap made from an image's pixels (opaque), for GetBitmap and GetMask.
HBITMAP BitmapOfPixels(std::vector<std::uint32_t> Px, int W, int H) {
  for (auto& P : Px) P |= 0xFF000000u;
  return BitmapFromPixels(Px.data(), W, H);
}

// Writes the value's bytes as they lie in memory. Calls name T explicitly, since the type decides
// how many bytes the field takes in the stream.
template <class T>
void Put(TStream* S, T V) {
  S->WriteBuffer(&V, sizeof V);
}

}  // namespace

// ---------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
  // Without this the list would keep a pointer to a destroyed link and call it on its next change.
  if (Sender) Sender->UnRegisterChanges(this);
}
void TChangeLink::Change() {
  if (OnChange) OnChange(Sender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
TCustomImageList::TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight) : TComponent(AOwner) {
  // A size below 1 becomes 1, because SplitImages divides by the width.
  FWidth = std::max<Integer>(AWidth, 1);
  FHeight = std::max<Integer>(AHeight, 1);
}

TCustomImageList::~TCustomImageList() {
  // The links are not owned, so they are only detached; a link that outlives the list then skips
  // UnRegisterChanges in its own destructor.
  for (TChangeLink* L : FClients) L->Sender = nullptr;
}

void TCustomImageList::RegisterMembers() {
  // The images are not among these properties; they travel as the binary "Bitmap" entry set up in
  // DefineProperties.
  Published<TCustomImageList>()
      .Property(u"AllocBy", &TCustomImageList::GetAllocBy, &TCustomImageList::SetAllocBy, Default(4))
      .Property(u"BlendColor", &TCustomImageList::GetBlendColor, &TCustomImageList::SetBlendColor,
                TypeInfoOf(u"TColor"), Default(clNone))
      .Property(u"BkColor", &TCustomImageList::GetBkColor, &TCustomImageList::SetBkColor, TypeInfoOf(u"TColor"),
                Default(clNone))
      .Property(u"DrawingStyle", &TCustomImageList::GetDrawingStyle, &TCustomImageList::SetDrawingStyle,
                Default(dsNormal))
      .Property(u"Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight, Default(16))
      .Property(u"ImageType", &TCustomImageList::GetImageType, &TCustomImageList::SetImageType, Default(itImage))
      .Property(u"Masked", &TCustomImageList::GetMasked, &TCustomImageList::SetMasked, Default(true))
      .Property(u"ShareImages", &TCustomImageList::GetShareImages, &TCustomImageList::SetShareImages, Default(false))
      .Property(u"Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth, Default(16))
      .Event(u"OnChange", &TCustomImageList::OnChange);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  Value->Sender = this;
  // Registering the same link twice adds it once, so it is told of a change only once.
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}
void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  // A link not registered here is left alone, so its Sender is not cleared by a list it does not
  // belong to.
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->Sender = nullptr;
}

void TCustomImageList::Change() {
  // Inside an update the change is only noted; EndUpdate then sends one notification for however
  // many were held back.
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // Cleared before anyone is told, so that a change a handler makes within its own update is
  // recorded afresh.
  FChanged = false;
  // A client may unregister itself while being told.
  std::vector<TChangeLink*> Clients = FClients;
  // The copy is walked, but each link is first looked up in the live list. One that an earlier
  // handler removed, and perhaps destroyed, is thus skipped without being touched.
  for (TChangeLink* L : Clients)
    if (std::find(FClients.begin(), FClients.end(), L) != FClients.end()) L->Change();
  if (OnChange) OnChange(this);
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }
void TCustomImageList::EndUpdate() {
  // Only the outermost EndUpdate notifies, and only if something changed. A surplus call does
  // nothing, as the count never drops below 0.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation(u"Invalid ImageList Index");
}

const TCustomImageList::TImage& TCustomImageList::Image(Integer Index) const {
  CheckIndex(Index);
  return FImages[static_cast<std::size_t>(Index)];
}

// One image cut from column Column (in images) of Source: padded beyond the source,
// the padding transparent in a masked list. Mask (any depth): non-black = transparent.
// With UseColor the mask comes from the pixels of MaskPixel instead.
TCustomImageList::TImage TCustomImageList::MakeImage(TBitmap* Source, TBitmap* Mask, Integer Column, bool UseColor,
                                                     std::uint32_t MaskPixel) const {
  TImage I;
  std::size_t N = std::size_t(FWidth) * FHeight;
  I.Pixels.assign(N, 0);
  // A masked image starts out fully transparent, so pixels skipped below because the source ends
  // too early need no further work.
  if (FMasked) I.Mask.assign(N, 1);
  TView S(Source ? Source->GetHandle() : nullptr), M(Mask ? Mask->GetHandle() : nullptr);
  bool AnyClear = false;
  for (int Y = 0; Y < FHeight; ++Y)
    for (int X = 0; X < FWidth; ++X) {
      // Column counts images, not pixels: with a width of 16, pixel 3 of image 2 is read from
      // source column 35.
      int SX = Column * FWidth + X;
      std::size_t K = std::size_t(Y) * FWidth + X;
      if (!S.Px || SX >= S.W || Y >= S.H) {
        AnyClear = FMasked;
        continue;
      }
      std::uint32_t P = Rgb(S.At(SX, Y));
      bool Clear = false;
      // A colour key takes the place of the mask bitmap; where neither applies, or the mask bitmap
      // is too small to reach, the pixel is opaque.
      if (UseColor)
        Clear = P == MaskPixel;
      else if (M.Px && SX < M.W && Y < M.H)
        Clear = Rgb(M.At(SX, Y)) != 0;
      if (!FMasked) Clear = false;
      // Transparent pixels are stored as 0 whatever colour they had, so Equal does not see
      // differences that would never show.
      I.Pixels[K] = Clear ? 0 : P;
      if (FMasked) I.Mask[K] = Clear ? 1 : 0;
      AnyClear = AnyClear || Clear;
    }
  // An empty Mask means that the whole image is opaque. Code that reads masks must test for this
  // before indexing.
  if (!AnyClear) I.Mask.clear();
  return I;
}

std::vector<TCustomImageList::TImage> TCustomImageList::SplitImages(TBitmap* Image, TBitmap* Mask, bool UseColor,
                                                                     TColor MaskColor) const {
  std::vector<TImage> Out;
  if (!Image || Image->Empty()) throw EInvalidOperation(u"Invalid image");
  std::uint32_t Key = 0;
  if (UseColor) {
    // With clDefault the image names its own key: the colour of its top-left pixel counts as
    // transparent.
    if (MaskColor == clDefault) {
      TView V(Image->GetHandle());
      Key = V.Px ? Rgb(V.At(0, 0)) : 0;
    } else {
      Key = PixelOfColor(MaskColor);
    }
  }
  // Only whole images count, but there is at least one. With a list width of 16, a bitmap 50 wide
  // gives 3 images and its last 2 columns are dropped; one 10 wide gives a single image padded on
  // the right.
  Integer N = std::max<Integer>(1, Image->Width() / FWidth);
  // clNone as the mask colour switches the colour key off, so no pixel is made transparent by its
  // colour.
  for (Integer C = 0; C < N; ++C) Out.push_back(MakeImage(Image, Mask, C, UseColor && MaskColor != clNone, Key));
  return Out;
}

// Appends every image in the strip and returns the index of the first. Splitting comes before the
// list is touched, so an invalid bitmap raises and leaves the list as it was.
Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  auto Images = SplitImages(Image, Mask, false, clNone);
  Integer Index = Count();
  FImages.insert(FImages.end(), Images.begin(), Images.end());
  Change();
  return Index;
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  auto Images = SplitImages(Image, nullptr, true, MaskColor);
  Integer Index = Count();
  FImages.insert(FImages.end(), Images.begin(), Images.end());
  Change();
  return Index;
}

namespace {
// An icon as an image bitmap (its pixels on black) and a mask bitmap (white where
// the icon is transparent), at the list's size.
void SplitIcon(TIcon* Icon, Integer W, Integer H, TBitmap& Image, TBitmap& Mask) {
  // Scales the icon to the list's size by taking the nearest source pixel: at width 16 from an
  // icon 32 wide, column 5 reads column 10. If the icon's pixels cannot be reached, each one reads
  // as 0 and the result is wholly transparent.
  if (!Icon || Icon->Empty()) throw EInvalidOperation(u"Invalid image");
  Image.SetSize(W, H);
  Mask.SetSize(W, H);
  TView Src(Icon->ImageHandle());
  TView I(Image.GetHandle()), M(Mask.GetHandle());
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      int SX = Src.W ? X * Src.W / W : 0, SY = Src.H ? Y * Src.H / H : 0;
      std::uint32_t P = Src.Px ? Src.At(SX, SY) : 0;
      // The mask holds one bit per pixel, so partial alpha is forced to a side: 128 and above is
      // opaque, less is transparent.
      bool Opaque = (P >> 24) >= 128;
      I.Ref(X, Y) = Opaque ? (P | 0xFF000000u) : 0xFF000000u;
      M.Ref(X, Y) = Opaque ? 0xFF000000u : 0xFFFFFFFFu;
    }
}
}  // namespace

Integer TCustomImageList::AddIcon(TIcon* Image) {
  TBitmap I, M;
  SplitIcon(Image, FWidth, FHeight, I, M);
  // The bitmaps are exactly one image wide, so Add appends a single image and returns its index.
  return Add(&I, &M);
}

void TCustomImageList::AddImages(TCustomImageList* Value) {
  // Adding a list to itself does nothing; a vector must not be given its own range to insert.
  if (!Value || Value == this) return;
  if (Value->FWidth != FWidth || Value->FHeight != FHeight) {
    // Images of another size go through bitmaps of this list's size.
    for (Integer I = 0; I < Value->Count(); ++I) {
      TBitmap B, M;
      Value->GetBitmap(I, &B);
      Value->GetMask(I, &M);
      auto Imgs = SplitImages(&B, &M, false, clNone);
      // The images are cropped or padded, not scaled. A source 32 wide splits into two images in a
      // list 16 wide, and only the left one is kept, so each source image still yields one here.
      FImages.push_back(Imgs.front());
    }
  } else {
    FImages.insert(FImages.end(), Value->FImages.begin(), Value->FImages.end());
  }
  Change();
}

void TCustomImageList::Insert(Integer Index, TBitmap* Image, TBitmap* Mask) {
  // Index may equal Count(), which appends. Images from Index on move up by the number of images
  // in the strip.
  if (Index < 0 || Index > Count()) throw EInvalidOperation(u"Invalid ImageList Index");
  auto Images = SplitImages(Image, Mask, false, clNone);
  FImages.insert(FImages.begin() + Index, Images.begin(), Images.end());
  Change();
}

void TCustomImageList::InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor) {
  if (Index < 0 || Index > Count()) throw EInvalidOperation(u"Invalid ImageList Index");
  auto Images = SplitImages(Image, nullptr, true, MaskColor);
  FImages.insert(FImages.begin() + Index, Images.begin(), Images.end());
  Change();
}

void TCustomImageList::InsertIcon(Integer Index, TIcon* Image) {
  TBitmap I, M;
  SplitIcon(Image, FWidth, FHeight, I, M);
  // Insert checks the index, so a missing or empty icon is reported before a wrong index is.
  Insert(Index, &I, &M);
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  // Only the first image of a wider strip is used, so the number of images stays the same.
  FImages[static_cast<std::size_t>(Index)] = SplitImages(Image, Mask, false, clNone).front();
  Change();
}

void TCustomImageList::ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index);
  FImages[static_cast<std::size_t>(Index)] = SplitImages(NewImage, nullptr, true, MaskColor).front();
  Change();
}

void TCustomImageList::ReplaceIcon(Integer Index, TIcon* Image) {
  TBitmap I, M;
  SplitIcon(Image, FWidth, FHeight, I, M);
  Replace(Index, &I, &M);
}

void TCustomImageList::Delete(Integer Index) {
  CheckIndex(Index);
  // Later images move down by one, so indices kept elsewhere that lie above this one no longer
  // match.
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Change();
}

void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
  // Equal indices return before the range checks, so such a call never raises.
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TImage I = std::move(FImages[static_cast<std::size_t>(CurIndex)]);
  FImages.erase(FImages.begin() + CurIndex);
  // NewIndex is the image's final position, counted after it was taken out: moving 0 to 2 in A B C
  // D leaves B C D, then gives B C A D.
  FImages.insert(FImages.begin() + NewIndex, std::move(I));
  Change();
}

void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
  AWidth = std::max<Integer>(AWidth, 1);
  AHeight = std::max<Integer>(AHeight, 1);
  if (AWidth > 32768 || AHeight > 32768) throw EInvalidOperation(u"Invalid image size");
  // Setting the current size again keeps the images; only a real change empties the list.
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  // The pixel arrays were laid out for the old width and height and would be misread with the new
  // ones.
  FImages.clear();
  Change();
}
void TCustomImageList::SetWidth(Integer Value) { SetSize(Value, FHeight); }
void TCustomImageList::SetHeight(Integer Value) { SetSize(FWidth, Value); }

template <class T>
void TCustomImageList::SetField(T& Field, T Value) {
  // Storing the same value again must not notify, or clients would be told of changes that never
  // happened.
  if (Field == Value) return;
  Field = Value;
  Change();
}
void TCustomImageList::SetBkColor(TColor Value) { SetField(FBkColor, Value); }
void TCustomImageList::SetBlendColor(TColor Value) { SetField(FBlendColor, Value); }
void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) { SetField(FDrawingStyle, Value); }
void TCustomImageList::SetImageType(TImageType Value) { SetField(FImageType, Value); }
void TCustomImageList::SetMasked(bool Value) {
  if (Value == FMasked) return;
  FMasked = Value;
  // Turning masking off discards the masks for good. Transparent pixels were stored as 0 and so
  // become black, and turning it on again does not bring the masks back.
  if (!Value)
    for (auto& I : FImages) I.Mask.clear();
  Change();
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* L = dynamic_cast<TCustomImageList*>(Source)) {
    if (L == this) return;
    // Copies the images and settings but leaves the registered links, OnChange and any open update
    // of this list alone; its clients get one notification.
    FWidth = L->FWidth;
    FHeight = L->FHeight;
    FImages = L->FImages;
    FAllocBy = L->FAllocBy;
    FBkColor = L->FBkColor;
    FBlendColor = L->FBlendColor;
    FDrawingStyle = L->FDrawingStyle;
    FImageType = L->FImageType;
    FMasked = L->FMasked;
    Change();
    return;
  }
  TComponent::Assign(Source);
}

// Compares what decides whether the image data must be streamed again. BlendColor, DrawingStyle,
// ImageType and AllocBy are left out, so lists that differ only in those count as equal.
bool TCustomImageList::Equal(TCustomImageList* Other) const {
  if (!Other) return false;
  if (Other->FWidth != FWidth || Other->FHeight != FHeight || Other->FImages.size() != FImages.size() ||
      Other->FBkColor != FBkColor || Other->FMasked != FMasked)
    return false;
  for (std::size_t I = 0; I < FImages.size(); ++I)
    if (FImages[I].Pixels != Other->FImages[I].Pixels || FImages[I].Mask != Other->FImages[I].Mask) return false;
  return true;
}

// ---- Bitmaps of images ----------------------------------------------------------------

void TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) {
  if (!Image) return;
  CheckIndex(Index);
  const TImage& I = FImages[static_cast<std::size_t>(Index)];
  // Transparent pixels come out in the background colour, or white when there is none; GetMask is
  // needed to tell them from real ones.
  std::uint32_t Bk = FBkColor == clNone ? 0xFFFFFF : PixelOfColor(FBkColor);
  std::vector<std::uint32_t> Px = I.Pixels;
  if (!I.Mask.empty())
    for (std::size_t K = 0; K < Px.size(); ++K)
      if (I.Mask[K]) Px[K] = Bk;
  Image->SetHandle(BitmapOfPixels(Px, FWidth, FHeight));
  Image->SetPixelFormat(pf24bit);
}

void TCustomImageList::GetMask(Integer Index, TBitmap* Mask) {
  if (!Mask) return;
  CheckIndex(Index);
  const TImage& I = FImages[static_cast<std::size_t>(Index)];
  std::vector<std::uint32_t> Px(I.Pixels.size(), 0);
  // White marks transparent pixels, the same convention MakeImage reads, so GetBitmap and GetMask
  // together can be fed back into a list.
  for (std::size_t K = 0; K < Px.size(); ++K)
    if (!I.Mask.empty() && I.Mask[K]) Px[K] = 0xFFFFFF;
  Mask->SetHandle(BitmapOfPixels(Px, FWidth, FHeight));
  Mask->SetPixelFormat(pf1bit);
}

bool TCustomImageList::GetIcon(Integer Index, TIcon* Image) {
  // Unlike GetBitmap, a wrong index gives false here instead of an exception.
  if (!Image || Index < 0 || Index >= Count()) return false;
  const TImage& I = FImages[static_cast<std::size_t>(Index)];
  std::vector<std::uint32_t> Px = I.Pixels;
  // Alpha becomes 0 or 255 from the mask; the loop that fills the icon's mask bitmap reads it back
  // from the top byte.
  for (std::size_t K = 0; K < Px.size(); ++K) Px[K] = (!I.Mask.empty() && I.Mask[K]) ? 0 : (Px[K] | 0xFF000000u);
  HBITMAP Color = CreateBitmap(FWidth, FHeight, 1, 32, nullptr);
  TView V(Color);
  for (int Y = 0; Y < FHeight; ++Y)
    for (int X = 0; X < FWidth; ++X) V.Ref(X, Y) = Px[std::size_t(Y) * FWidth + X];
  HBITMAP Mask = CreateBitmap(FWidth, FHeight, 1, 1, nullptr);
  TView M(Mask);
  for (int Y = 0; Y < FHeight; ++Y)
    for (int X = 0; X < FWidth; ++X) M.Ref(X, Y) = (Px[std::size_t(Y) * FWidth + X] >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
  HICON H = CreateIconFromBitmaps(Color, Mask);
  DeleteObject(Color);
  DeleteObject(Mask);
  Image->SetHandle(H);
  return true;
}

// The images laid out in a grid Columns wide (Rows rows), masked pixels black, and
// the masks in the same grid (white = transparent).
void TCustomImageList::MakeGrid(Integer Columns, Integer Rows, TBitmap* Image, TBitmap* Mask) const {
  Integer GW = std::max<Integer>(1, Columns) * FWidth, GH = std::max<Integer>(1, Rows) * FHeight;
  HBITMAP I = CreateBitmap(GW, GH, 1, 32, nullptr);
  HBITMAP M = CreateBitmap(GW, GH, 1, 32, nullptr);
  TView IV(I), MV(M);
  // Cells after the last image stay black in both bitmaps: 5 images in a grid 4 wide leave 3 such
  // cells.
  for (int Y = 0; Y < GH; ++Y)
    for (int X = 0; X < GW; ++X) {
      IV.Ref(X, Y) = 0xFF000000u;
      MV.Ref(X, Y) = 0xFF000000u;
    }
  for (std::size_t N = 0; N < FImages.size(); ++N) {
    // Fills the grid row by row: in a grid 4 wide with 16 by 16 images, image 5 starts at pixel
    // (16, 16).
    int OX = static_cast<int>(N % std::size_t(Columns)) * FWidth, OY = static_cast<int>(N / std::size_t(Columns)) * FHeight;
    const TImage& Img = FImages[N];
    for (int Y = 0; Y < FHeight; ++Y)
      for (int X = 0; X < FWidth; ++X) {
        std::size_t K = std::size_t(Y) * FWidth + X;
        bool Clear = !Img.Mask.empty() && Img.Mask[K];
        IV.Ref(OX + X, OY + Y) = Clear ? 0xFF000000u : (Img.Pixels[K] | 0xFF000000u);
        MV.Ref(OX + X, OY + Y) = Clear ? 0xFFFFFFFFu : 0xFF000000u;
      }
  }
  // Each bitmap is either handed to the caller's object or deleted here, so a result nobody asked
  // for does not leak.
  if (Image) Image->SetHandle(I);
  else DeleteObject(I);
  if (Mask) {
    Mask->SetHandle(M);
    Mask->SetPixelFormat(pf1bit);
  } else {
    DeleteObject(M);
  }
}

void TCustomImageList::GetImages(TBitmap* Image) {
  // All images go into a single row; an empty list still gives one black cell, as the grid has at
  // least one column.
  MakeGrid(std::max<Integer>(Count(), 1), 1, Image, nullptr);
  if (Image) Image->SetPixelFormat(pf24bit);
}
void TCustomImageList::GetMasks(TBitmap* Mask) { MakeGrid(std::max<Integer>(Count(), 1), 1, nullptr, Mask); }

// ---- Drawing ----------------------------------------------------------------------

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  // An index out of range draws nothing and does not raise, so a caller can pass -1 for no image.
  if (!Canvas || Index < 0 || Index >= Count()) return;
  DoDraw(Index, Canvas, X, Y, ADrawingStyle, AImageType, Enabled);
}

void TCustomImageList::StretchDraw(TCanvas* Canvas, const TRect& Rect, Integer Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  HBITMAP Sprite = MakeSprite(Index, FDrawingStyle, FImageType, Enabled, nullptr);
  AlphaDrawBitmap(Canvas->GetHandle(), Rect, Sprite);
  DeleteObject(Sprite);
}

// The image as straight-alpha pixels ready to blend onto the destination: masked
// pixels alpha 0 (or the background colour in dsNormal with a BkColor), the blend
// of the selected and focused looks, the embossed disabled look (one pixel wider
// and taller). Cells blended with the destination (BlendColor clNone) get a partial alpha.
HBITMAP TCustomImageList::MakeSprite(Integer Index, TDrawingStyle Style, TImageType ImageType, bool Enabled,
                                     TSize* Size) const {
  // Index is not checked here; callers must have done so. The returned bitmap belongs to the
  // caller, who deletes it after drawing.
  const TImage& I = FImages[static_cast<std::size_t>(Index)];
  // The disabled look puts its highlight one pixel down and right of the image, which needs an
  // extra column and row.
  int W = FWidth + (Enabled ? 0 : 1), H = FHeight + (Enabled ? 0 : 1);
  HBITMAP B = CreateBitmap(W, H, 1, 32, nullptr);
  TView V(B);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) V.Ref(X, Y) = 0;
  auto Clear = [&](std::size_t K) { return !I.Mask.empty() && I.Mask[K]; };
  // The mask view wins over the disabled look and the drawing style, although a disabled sprite
  // keeps its extra, transparent edge.
  if (ImageType == itMask) {
    for (int Y = 0; Y < FHeight; ++Y)
      for (int X = 0; X < FWidth; ++X)
        V.Ref(X, Y) = Clear(std::size_t(Y) * FWidth + X) ? 0xFFFFFFFFu : 0xFF000000u;
  } else if (!Enabled) {
    // Ink is every opaque pixel that is not white: highlight one pixel down and
    // right, then the shadow over it.
    std::uint32_t Hi = PixelOfColor(clBtnHighlight), Sh = PixelOfColor(clBtnShadow);
    // Two full passes are needed: the highlight of pixel (0, 0) lands on (1, 1), and in a single
    // pass the highlights and shadows of neighbouring pixels would overwrite each other in mixed
    // order.
    for (int Pass = 0; Pass < 2; ++Pass)
      for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
          std::size_t K = std::size_t(Y) * FWidth + X;
          if (Clear(K) || Rgb(I.Pixels[K]) == 0xFFFFFF) continue;
          if (Pass == 0)
            V.Ref(X + 1, Y + 1) = Hi | 0xFF000000u;
          else
            V.Ref(X, Y) = Sh | 0xFF000000u;
        }
  } else {
    bool Blend = Style == dsSelected || Style == dsFocus;
    unsigned Weight = Style == dsSelected ? 128 : 64;  // 50% / 25%
    // With no blend colour the destination itself is the second colour. The sprite's alpha is then
    // 255 - 128 = 127 for selected and 255 - 64 = 191 for focus, and the mixing happens when the
    // sprite is drawn.
    bool BlendDest = Blend && FBlendColor == clNone;
    std::uint32_t BlendPx = PixelOfColor(FBlendColor == clDefault || FBlendColor == clNone ? clHighlight : FBlendColor);
    bool FillBk = Style == dsNormal && FBkColor != clNone;
    std::uint32_t Bk = FillBk ? PixelOfColor(FBkColor) : 0;
    for (int Y = 0; Y < FHeight; ++Y)
      for (int X = 0; X < FWidth; ++X) {
        std::size_t K = std::size_t(Y) * FWidth + X;
        std::uint32_t P = Rgb(I.Pixels[K]);
        if (Clear(K)) {
          // Filling makes the pixel opaque; in the other styles, or without a background colour,
          // it keeps alpha 0 and the destination shows.
          if (FillBk) V.Ref(X, Y) = Bk | 0xFF000000u;
          continue;
        }
        if (BlendDest)
          V.Ref(X, Y) = P | (std::uint32_t(255 - Weight) << 24);
        else if (Blend)
          V.Ref(X, Y) = Mix(P, BlendPx, Weight) | 0xFF000000u;
        else
          V.Ref(X, Y) = P | 0xFF000000u;
      }
  }
  if (Size) *Size = {W, H};
  return B;
}

void TCustomImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, TDrawingStyle Style,
                              TImageType ImageType, bool Enabled) {
  TSize S;
  HBITMAP Sprite = MakeSprite(Index, Style, ImageType, Enabled, &S);
  // The rectangle takes the sprite's own size, so a disabled image covers one pixel more each way
  // and is not squeezed.
  AlphaDrawBitmap(Canvas->GetHandle(), Rect(X, Y, X + S.cx, Y + S.cy), Sprite);
  DeleteObject(Sprite);
}

// ---- Resources ------------------------------------------------------------------------

bool TCustomImageList::LoadStrip(TBitmap* Strip, Integer AWidth, TColor MaskColor) {
  // Ends the update on every way out. If adding the strip raised without it, the update count
  // would stay up and the list would never notify again.
  struct TUpdate {
    TCustomImageList* L;
    ~TUpdate() { L->EndUpdate(); }
  };
  BeginUpdate();
  TUpdate Guard{this};
  SetSize(AWidth, Strip->Height());
  // SetSize returns early when the size is unchanged and leaves the old images in place, so they
  // are removed here.
  FImages.clear();
  Change();
  // Without a mask colour the images are opaque; otherwise pixels of that colour, or of the
  // top-left colour for clDefault, become transparent.
  if (MaskColor == clNone)
    Add(Strip, nullptr);
  else
    AddMasked(Strip, MaskColor);
  return true;
}

namespace {
// The resource as a bitmap strip; false when there is none or it is not valid.
bool LoadResourceStrip(TResType ResType, const String& Name, TBitmap& Strip) {
  const char16_t* Type = ResType == rtBitmap ? u"BITMAP" : ResType == rtIcon ? u"ICON" : u"CURSOR";
  // Looked up first, so that a missing name gives false and the resource stream is never opened.
  if (!FindResourceData(Name, Type)) return false;
  try {
    TResourceStream S(0, Name, Type);
    if (ResType == rtBitmap) {
      Strip.LoadFromStream(&S);
    } else {
      TIcon I;
      I.LoadFromStream(&S);
      Strip.Assign(&I);
    }
  } catch (const EInvalidGraphic&) {
    // Only an invalid picture counts as a plain failure; other exceptions go on to the caller.
    return false;
  }
  return !Strip.Empty();
}
}  // namespace

bool TCustomImageList::GetResource(TResType ResType, const String& Name, Integer Width, TLoadResources LoadFlags,
                                   TColor MaskColor) {
  return GetInstRes(0, ResType, Name, Width, LoadFlags, MaskColor);
}

bool TCustomImageList::GetInstRes(NativeUInt, TResType ResType, const String& Name, Integer Width, TLoadResources,
                                  TColor MaskColor) {
  TBitmap Strip;
  if (!LoadResourceStrip(ResType, Name, Strip)) return false;
  // Without a width the images are taken as square: a strip of 64 by 16 gives four images 16 wide.
  return LoadStrip(&Strip, Width > 0 ? Width : Strip.Height(), MaskColor);
}

bool TCustomImageList::ResourceLoad(TResType ResType, const String& Name, TColor MaskColor) {
  TBitmap Strip;
  if (!LoadResourceStrip(ResType, Name, Strip)) return false;
  // Keeps the list's present width but takes its height from the strip. The old images are
  // replaced only once the resource has loaded.
  return LoadStrip(&Strip, FWidth, MaskColor);
}

// ---- Streams ------------------------------------------------------------------------

void TCustomImageList::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  bool DoWrite;
  // A list with an ancestor writes its images only when they differ, and then even when it is
  // empty; otherwise the ancestor's images would come back on loading. Without an ancestor, an
  // empty list writes nothing.
  if (auto* A = dynamic_cast<TCustomImageList*>(Filer->Ancestor()))
    DoWrite = !Equal(A);
  else
    DoWrite = Count() > 0;
  Filer->DefineBinaryProperty(
      u"Bitmap", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, DoWrite);
}

void TCustomImageList::WriteData(TStream* Stream) {
  Integer N = Count();
  // Rounds the capacity up to whole grid rows, at least one: 5 images give (5 + 3) / 4 * 4 = 8,
  // none gives 4.
  Integer Max = std::max<Integer>(GridColumns, (N + GridColumns - 1) / GridColumns * GridColumns);
  // The header is 28 bytes long, and its field order and widths must match the offsets that
  // ReadData uses.
  Put<Word>(Stream, ILMagic);
  Put<Word>(Stream, ILVersion);
  Put<SmallInt>(Stream, static_cast<SmallInt>(N));
  Put<SmallInt>(Stream, static_cast<SmallInt>(Max));
  Put<SmallInt>(Stream, static_cast<SmallInt>(FAllocBy));
  Put<SmallInt>(Stream, static_cast<SmallInt>(FWidth));
  Put<SmallInt>(Stream, static_cast<SmallInt>(FHeight));
  Put<DWORD>(Stream, FBkColor == clNone ? CLR_NONE : static_cast<DWORD>(ColorToRGB(FBkColor)));
  Put<Word>(Stream, static_cast<Word>((FMasked ? ILC_MASK : 0) | ILC_COLOR24));
  // Fills bytes 20 to 27 of the header, which ReadData reads but does not use.
  for (int I = 0; I < 4; ++I) Put<SmallInt>(Stream, -1);
  TBitmap Image, Mask;
  MakeGrid(GridColumns, Max / GridColumns, &Image, FMasked ? &Mask : nullptr);
  Image.SetPixelFormat(pf24bit);
  Image.SaveToStream(Stream);
  // Written only when ILC_MASK is in the flags above, because ReadData relies on that flag to know
  // whether a second bitmap follows.
  if (FMasked) Mask.SaveToStream(Stream);
}

// Everything is read and checked in local variables and stored only at the end, so a stream that
// fails leaves the list unchanged.
void TCustomImageList::ReadData(TStream* Stream) {
  auto Fail = [] { throw EReadError(u"Failed to read ImageList data from stream"); };
  std::uint8_t H[28];
  if (Stream->Read(H, 28) != 28) Fail();
  auto W16 = [&](int At) { return static_cast<Word>(H[At] | (H[At + 1] << 8)); };
  Word Magic = W16(0), Version = W16(2);
  if (Magic != ILMagic || (Version != 0x0101 && Version != 0x0600)) Fail();
  // Going through SmallInt keeps the sign: 0xFFFF becomes -1 and is refused below instead of
  // passing as 65535 images.
  Integer N = static_cast<SmallInt>(W16(4)), Max = static_cast<SmallInt>(W16(6));
  Integer Grow = static_cast<SmallInt>(W16(8));
  Integer CX = static_cast<SmallInt>(W16(10)), CY = static_cast<SmallInt>(W16(12));
  DWORD Bk = DWORD(H[14]) | DWORD(H[15]) << 8 | DWORD(H[16]) << 16 | DWORD(H[17]) << 24;
  Word Flags = W16(18);
  if (N < 0 || CX <= 0 || CY <= 0 || CX > 4096 || CY > 4096 || Max < N) Fail();
  TBitmap Image, Mask;
  bool Masked = (Flags & ILC_MASK) != 0;
  try {
    Image.LoadFromStream(Stream);
    if (Masked) Mask.LoadFromStream(Stream);
  } catch (const EInvalidGraphic&) {
    // Callers see one kind of error for a bad stream, whether the header or a bitmap is at fault.
    Fail();
  }
  // The grid is four images wide; its rows must hold every image.
  Integer Columns = Image.Width() / CX;
  // The column count comes from the bitmap's width. With 16 by 16 images, a bitmap of 64 by 32 has
  // room for 4 * 2 = 8, so 5 images pass and 9 do not.
  if (N > 0 && (Columns <= 0 || (Image.Height() / CY) * Columns < N)) Fail();
  // The mask is read at the same coordinates as the image, so a smaller one would be read past its
  // end.
  if (Masked && N > 0 && (Mask.Width() < Image.Width() || Mask.Height() < Image.Height())) Fail();
  std::vector<TImage> Images;
  TView IV(Image.GetHandle()), MV(Mask.GetHandle());
  for (Integer K = 0; K < N; ++K) {
    int OX = (K % Columns) * CX, OY = (K / Columns) * CY;
    TImage Img;
    Img.Pixels.resize(std::size_t(CX) * CY);
    if (Masked) Img.Mask.resize(std::size_t(CX) * CY);
    bool Any = false;
    for (int Y = 0; Y < CY; ++Y)
      for (int X = 0; X < CX; ++X) {
        std::size_t P = std::size_t(Y) * CX + X;
        Img.Pixels[P] = Rgb(IV.At(OX + X, OY + Y));
        if (Masked) {
          bool Clear = Rgb(MV.At(OX + X, OY + Y)) != 0;
          Img.Mask[P] = Clear ? 1 : 0;
          // Keeps the same form as MakeImage: transparent pixels are 0, and a mask without
          // transparent pixels is dropped.
          if (Clear) Img.Pixels[P] = 0;
          Any = Any || Clear;
        }
      }
    if (!Any) Img.Mask.clear();
    Images.push_back(std::move(Img));
  }
  FWidth = CX;
  FHeight = CY;
  FMasked = Masked;
  // A growth of zero or less keeps the value the list already has.
  if (Grow > 0) FAllocBy = Grow;
  FBkColor = Bk == CLR_NONE ? clNone : static_cast<TColor>(Bk & 0xFFFFFF);
  FImages = std::move(Images);
  Change();
}

// ---------------------------------------------------------------------------
// Drag images

void TDragImageList::RegisterMembers() {
  // Uses the type information for Integer when none is found for TCursor.
  Published<TDragImageList>().Property(u"DragCursor", &TDragImageList::GetDragCursor, &TDragImageList::SetDragCursor,
                                       TypeInfoOf(u"TCursor") ? TypeInfoOf(u"TCursor") : TypeInfoOf(u"Integer"),
                                       Default(-12));
}

TDragImageList::~TDragImageList() {
  // A list freed in the middle of a drag takes its image off the screen first.
  EndDrag();
  if (FSaved) DeleteObject(FSaved);
}

bool TDragImageList::SetDragImage(Integer Index, Integer HotSpotX, Integer HotSpotY) {
  if (Index < 0 || Index >= Count()) return false;
  // During a visible drag the old image must come off first: the saved pixels belong to its place
  // and size, and Paint does nothing while they are held. Outside a drag the index and hot spot
  // are only kept for BeginDrag.
  bool Was = FDragging && FDragWindow;
  if (Was) Restore();
  FDragIndex = Index;
  FHotSpot = {HotSpotX, HotSpotY};
  if (Was) Paint();
  return true;
}

bool TDragImageList::BeginDrag(HWND Window, Integer X, Integer Y) {
  // SetDragImage must have chosen an image that still exists; otherwise no drag starts.
  if (FDragIndex < 0 || FDragIndex >= Count()) return false;
  if (FDragging) EndDrag();
  FDragging = true;
  FVisible = true;
  // Without a window the image is drawn on the desktop window; positions are relative to whichever
  // window is used.
  FDragWindow = Window ? Window : GetDesktopWindow();
  FPos = {X, Y};
  Paint();
  return true;
}

bool TDragImageList::DragLock(HWND Window, Integer XPos, Integer YPos) {
  if (!FDragging) return BeginDrag(Window, XPos, YPos);
  // Must run before FDragWindow changes, or the saved pixels would be put back into the new
  // window.
  Restore();
  FDragWindow = Window ? Window : GetDesktopWindow();
  FPos = {XPos, YPos};
  Paint();
  return true;
}

// Takes the image off the window but leaves the drag running. Until DragLock names a window again,
// DragMove only records the position.
void TDragImageList::DragUnlock() {
  Restore();
  FDragWindow = nullptr;
}

bool TDragImageList::DragMove(Integer X, Integer Y) {
  if (!FDragging) return false;
  // The order matters: the old background is put back first, so that Paint saves clean window
  // content and not a piece of the previous image.
  Restore();
  FPos = {X, Y};
  Paint();
  return true;
}

bool TDragImageList::EndDrag() {
  if (!FDragging) return false;
  // Needs the window that the next lines clear; without it the saved pixels would be freed and the
  // image left on the screen.
  Restore();
  FDragging = false;
  FDragWindow = nullptr;
  return true;
}

void TDragImageList::HideDragImage() {
  Restore();
  // The drag goes on while hidden: DragMove keeps the position up to date, and ShowDragImage
  // paints at the latest one.
  FVisible = false;
}

void TDragImageList::ShowDragImage() {
  FVisible = true;
  Paint();
}

void TDragImageList::Paint() {
  // A held FSaved means that the image is already on the window; painting again would save the
  // image itself as background. The count is checked because images may have been removed during
  // the drag.
  if (!FDragging || !FVisible || !FDragWindow || FSaved || FDragIndex >= Count()) return;
  HDC DC = GetDC(FDragWindow);
  if (!DC) return;
  TSize S;
  HBITMAP Sprite = MakeSprite(FDragIndex, dsNormal, itImage, true, &S);
  // The hot spot is the point of the image that sits under the position: at (100, 80) with hot
  // spot (8, 8), the image starts at (92, 72).
  FSavedAt = {FPos.X - FHotSpot.X, FPos.Y - FHotSpot.Y};
  FSavedW = S.cx;
  FSavedH = S.cy;
  FSaved = CreateBitmap(S.cx, S.cy, 1, 32, nullptr);
  HDC Mem = CreateCompatibleDC(DC);
  HGDIOBJ Old = SelectObject(Mem, FSaved);
  // Copies the window's pixels before the sprite covers them; this copy is all that Restore has to
  // work with.
  BitBlt(Mem, 0, 0, S.cx, S.cy, DC, FSavedAt.X, FSavedAt.Y, SRCCOPY);
  // The bitmap must leave the memory DC, since Restore later selects it into another one and then
  // deletes it.
  SelectObject(Mem, Old);
  DeleteDC(Mem);
  AlphaDrawBitmap(DC, Rect(FSavedAt.X, FSavedAt.Y, FSavedAt.X + S.cx, FSavedAt.Y + S.cy), Sprite);
  DeleteObject(Sprite);
  ReleaseDC(FDragWindow, DC);
}

void TDragImageList::Restore() {
  if (!FSaved) return;
  // With no window left there is nowhere to put the pixels back, so the copy is only freed.
  if (FDragWindow) {
    if (HDC DC = GetDC(FDragWindow)) {
      HDC Mem = CreateCompatibleDC(DC);
      HGDIOBJ Old = SelectObject(Mem, FSaved);
      // Uses the place and size recorded when painting, not the current position or image, which
      // may have changed since.
      BitBlt(DC, FSavedAt.X, FSavedAt.Y, FSavedW, FSavedH, Mem, 0, 0, SRCCOPY);
      SelectObject(Mem, Old);
      DeleteDC(Mem);
      ReleaseDC(FDragWindow, DC);
    }
  }
  DeleteObject(FSaved);
  // Null tells Paint that nothing is on the window, so it may draw again.
  FSaved = nullptr;
}

void ImgList_Initialize() {
  DeclareEnumType<TDrawingStyle>(u"TDrawingStyle", {u"dsFocus", u"dsSelected", u"dsNormal", u"dsTransparent"},
                                 u"ImgList");
  DeclareEnumType<TImageType>(u"TImageType", {u"itImage", u"itMask"}, u"ImgList");
  DeclareEnumType<TResType>(u"TResType", {u"rtBitmap", u"rtCursor", u"rtIcon"}, u"ImgList");
  // Streaming looks component classes up by name, so the lists that can appear in a form are
  // registered here.
  RegisterClasses({TCustomImageList::StaticClass(), TDragImageList::StaticClass(), TImageList::StaticClass()});
}
