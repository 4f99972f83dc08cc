/*
 * Draws the small picture beside a property's value and, for enumerations, beside the names in the
 * drop-down list. The colour, brush and pen editors paint from the current ordinal value, while
 * the enumeration editors take a picture from an image strip that Initialize gets through
 * FindResEntry. A strip belongs to an editor class and its instances share it through a raw
 * pointer, so those editors must not be used after vf_StdEditors_Finalize.
 */
#include "designer/editors/vf_StdEditors.h"

#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TExtColorProperty, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TExtBrushStyleProperty, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TExtPenStyleProperty, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TPropResEntry, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TExtEnumProperty, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TExtBooleanProperty, u"vf_StdEditors")
ZEL_IMPLEMENT_CLASS(TExtAlignProperty, u"vf_StdEditors")

namespace {
// The side of the colour and brush swatches.
constexpr Integer kSwatch = 14;
// The line sample's box.
constexpr Integer kPenBoxWidth = 30;

// Every image strip made so far; freed when the unit ends.
std::vector<std::unique_ptr<TPropResEntry>>* ResEntries = nullptr;
}  // namespace

// ---- colour, brush and pen

void TExtColorProperty::DrawStatus(TCanvas* Canvas, const TRect& R) {
  Canvas->Brush()->SetColor(TColor(GetOrdValue()));
  // With R from 0 to 16 this gives (16 - 14) / 2 - 1 = 0: the swatch covers columns 0 to 13 and
  // the spare pixels fall on the value's side.
  const Integer X = (R.Left + R.Right - kSwatch) / 2 - 1;
  const Integer Y = (R.Top + R.Bottom - kSwatch) / 2;
  Canvas->Rectangle(X, Y, X + kSwatch, Y + kSwatch);
}

void TExtColorProperty::StatusClick(TMouseButton Button, const TPoint&) {
  if (Button != mbLeft) return;
  std::unique_ptr<TColorDialog> D(new TColorDialog(nullptr));
  D->SetColor(TColor(GetOrdValue()));
  if (D->Execute()) SetOrdValue(D->GetColor());
}

void TExtBrushStyleProperty::DrawStatus(TCanvas* Canvas, const TRect& R) {
  Canvas->Brush()->SetColor(clWindowText);
  Canvas->Brush()->SetStyle(TBrushStyle(GetOrdValue()));
  // Patterns line up with the swatch, not with wherever the last fill left them.
  SetBrushOrgEx(Canvas->GetHandle(), 0, 0, nullptr);
  const Integer X = (R.Left + R.Right - kSwatch) / 2;
  const Integer Y = (R.Top + R.Bottom - kSwatch) / 2;
  Canvas->Rectangle(X, Y, X + kSwatch, Y + kSwatch);
}

void TExtPenStyleProperty::DrawStatus(TCanvas* Canvas, const TRect& R) {
  const Integer Y = (R.Top + R.Bottom - kSwatch) / 2;
  Canvas->Rectangle(0, Y, kPenBoxWidth, Y + kSwatch);
  Canvas->Pen()->SetStyle(TPenStyle(GetOrdValue()));
  // Two one-pixel rows make the sample two pixels thick, since GDI shows dashed styles only with
  // thin pens. LineTo leaves out its end point, so columns 1 to 28 are drawn and the box's frame
  // at 0 and 29 stays whole.
  for (Integer Row : {Y + 7, Y + 8}) {
    Canvas->MoveTo(1, Row);
    Canvas->LineTo(kPenBoxWidth - 1, Row);
  }
}

// ---- image strips

TPropResEntry::TPropResEntry(TClass AKey) : Key(AKey), Images(new TImageList(nullptr)) {}
TPropResEntry::~TPropResEntry() { delete Images; }

TPropResEntry* FindResEntry(const String& ResName, TClass Key, Integer Count) {
  // The search goes by class alone: once an entry exists, ResName and Count no longer matter.
  if (ResEntries)
    for (const auto& E : *ResEntries)
      if (E->Key == Key) return E.get();
  if (Count <= 0 || ResName.empty()) return nullptr;
  auto E = std::make_unique<TPropResEntry>(Key);
  TBitmap B;
  try {
    B.LoadFromResourceName(0, ResName);
  } catch (const Exception&) {
    // A missing or broken strip: the editor draws no images.
  }
  // A strip narrower than Count would give a picture width of 0. With Count 7, a strip of 98
  // pixels is cut into pictures 14 wide.
  if (!B.Empty() && B.Width() >= Count) {
    E->Images->SetSize(B.Width() / Count, B.Height());
    // The colour of the bottom left pixel becomes the transparent one.
    E->Images->AddMasked(&B, B.Canvas()->Pixels(0, B.Height() - 1));
  }
  if (!ResEntries) ResEntries = new std::vector<std::unique_ptr<TPropResEntry>>();
  // An entry without images is kept too, so a failed load is not tried again. Growing the vector
  // moves the unique_ptrs but not the entries, so pointers handed out earlier stay valid.
  ResEntries->push_back(std::move(E));
  return ResEntries->back().get();
}

void TExtEnumProperty::Initialize() {
  TEnumProperty::Initialize();
  Integer Count = 2;
  PTypeData D = GetTypeData(GetPropType());
  // Count stays 2 when the type's minimum is negative; a type from 0 to 6 gives 7.
  if (D && D->MinValue >= 0) {
    FMinValue = D->MinValue;
    Count = D->MaxValue - D->MinValue + 1;
  }
  FResEntry = FindResEntry(GetImageResName(), ClassType(), Count);
}

Integer TExtEnumProperty::ValueIndex(const String& Name) { return GetEnumValue(GetPropType(), Name); }

// DrawStatus starts 2 pixels in, so the extra 4 leave 2 on either side of the picture.
Integer TExtEnumProperty::GetStatusWidth() { return HasImages() ? FResEntry->Images->GetWidth() + 4 : 0; }

void TExtEnumProperty::DrawStatus(TCanvas* Canvas, const TRect& R) {
  if (!HasImages()) return;
  TImageList* L = FResEntry->Images;
  L->Draw(Canvas, R.Left + 2, (R.Top + R.Bottom - L->GetHeight()) / 2 - 1, Integer(GetOrdValue()));
}

void TExtEnumProperty::ListMeasureHeight(const String&, TCanvas* ACanvas, Integer& AHeight) {
  if (!HasImages() || !ACanvas) return;
  const Integer H = FResEntry->Images->GetHeight();
  if (ACanvas->TextHeight(u"A") < H) AHeight = H + 2;
}

void TExtEnumProperty::ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& R, Boolean ASelected) {
  if (!HasImages() || !ACanvas) {
    DefaultPropertyListDrawValue(Value, ACanvas, R, ASelected);
    return;
  }
  TImageList* L = FResEntry->Images;
  // The image sits on the row's own background (the selection's when selected).
  ACanvas->FillRect(R);
  L->Draw(ACanvas, R.Left + 3, (R.Top + R.Bottom - L->GetHeight()) / 2, ValueIndex(Value));
  TRect Text = R;
  // With pictures 14 wide, the image fills columns 3 to 16 and the text rectangle starts at 18.
  Text.Left += L->GetWidth() + 4;
  DefaultPropertyListDrawValue(Value, ACanvas, Text, ASelected);
}

void TExtEnumProperty::PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean) {
  DefaultPropertyDrawName(this, ACanvas, ARect);
}

void TExtEnumProperty::PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) {
  // Components with differing values give an empty text, which takes the default drawing without a
  // picture.
  const String V = AllEqual() ? GetValue() : String();
  if (!V.empty())
    ListDrawValue(V, ACanvas, ARect, ASelected);
  else
    DefaultPropertyDrawValue(this, ACanvas, ARect);
}

void TExtBooleanProperty::StatusAction() { SetOrdValue(1 - GetOrdValue()); }

void RegisterExtPropertyEditors() {
  const struct {
    const char16_t* Type;
    TClass Editor;
  } Editors[] = {{u"TColor", TExtColorProperty::StaticClass()},
                 {u"TBrushStyle", TExtBrushStyleProperty::StaticClass()},
                 {u"TPenStyle", TExtPenStyleProperty::StaticClass()},
                 {u"Boolean", TExtBooleanProperty::StaticClass()},
                 {u"TAlign", TExtAlignProperty::StaticClass()}};
  for (const auto& E : Editors)
    if (PTypeInfo T = TypeInfoOf(E.Type)) RegisterPropertyEditor(T, nullptr, u"", E.Editor);
}

void vf_StdEditors_Finalize() {
  delete ResEntries;
  ResEntries = nullptr;
}
