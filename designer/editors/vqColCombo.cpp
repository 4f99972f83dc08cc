/*
 * Implements a combo box that lists colours by name and paints a swatch before each. An item's
 * object slot holds its colour, and selecting, searching and drawing all read it from there. The
 * list can be filled only once the window exists: until then PopulateList just sets
 * FNeedsPopulate, SetSelected stores the colour, and CreateWnd catches up. With cbCustomColor,
 * item 0 holds a free colour that PickCustomColor changes through the colour dialog, reached from
 * Change after the list has closed or from KeyDown on Enter.
 */
#include "designer/editors/vqColCombo.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TCustomColorBox, u"vqColCombo")
ZEL_IMPLEMENT_CLASS(TColorBox, u"vqColCombo")

namespace {

const char16_t* const kCustomItem = u"Custom...";
// A swatch whose colour has a component above this is framed in black.
constexpr Integer kLightComponent = 192;
// The item text starts this far right of the swatch.
constexpr Integer kTextGap = 5;

// The object slot of an item carries its colour, not an object.
TObject* ColorObject(TColor C) {
  // Going through 32 unsigned bits keeps the sign from spreading over a 64-bit pointer: 0x80000005
  // is stored as just that, and ObjectColor gets the same bits back.
  return reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(C)));
}
TColor ObjectColor(TObject* O) {
  return static_cast<TColor>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(O)));
}

}  // namespace

// Drops a leading "cl" and puts a space before each capital from A to Z except at the start:
// "clBtnFace" becomes "Btn Face", and "cl3DDkShadow" becomes "3 D Dk Shadow".
String PrettyColorName(const String& Ident) {
  String S = Ident.rfind(u"cl", 0) == 0 ? Ident.substr(2) : Ident;
  String R;
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (I > 0 && S[I] >= u'A' && S[I] <= u'Z') R += u' ';
    R += S[I];
  }
  return R;
}

TCustomColorBox::TCustomColorBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // The base class is named because this class's own SetStyle, which takes a TColorBoxStyle, hides
  // the inherited one.
  TCustomComboBox::SetStyle(csOwnerDrawFixed);
  PopulateList();
}

void TCustomColorBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  // This has to follow the inherited call, which creates the handle that PopulateList tests for.
  if (FNeedsPopulate) PopulateList();
}

// An index out of range gives clNone, the same answer as an item that really holds clNone.
TColor TCustomColorBox::Colors(Integer Index) {
  if (Index < 0 || Index >= GetItems()->Count()) return clNone;
  return ObjectColor(GetItems()->Objects(Index));
}

void TCustomColorBox::SetColorOf(Integer Index, TColor Value) { GetItems()->SetObjects(Index, ColorObject(Value)); }

Integer TCustomColorBox::IndexOfColor(TColor Value) {
  // The "Custom..." item comes first, so a colour it holds is found there.
  for (Integer I = 0; I < GetItems()->Count(); ++I)
    if (Colors(I) == Value) return I;
  return -1;
}

// Without a window the stored colour is the answer; with one, the chosen item's colour counts, or
// clNone when no item is chosen.
TColor TCustomColorBox::GetSelected() {
  if (!HandleAllocated()) return FSelectedColor;
  if (GetItemIndex() < 0) return clNone;
  return Colors(GetItemIndex());
}

void TCustomColorBox::SetSelected(TColor Value) {
  if (HandleAllocated()) {
    Integer I = IndexOfColor(Value);
    // A colour missing from the list is put into the custom item, which is then selected. Without
    // cbCustomColor, or for clNone, the index stays -1 and nothing is selected.
    if (I < 0 && FStyle.Contains(cbCustomColor) && Value != clNone && GetItems()->Count() > 0) {
      SetColorOf(0, Value);
      I = 0;
    }
    SetItemIndex(I);
    Invalidate();
  }
  FSelectedColor = Value;
}

void TCustomColorBox::SetStyle(TColorBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // The box is disabled when the style has none of these four members, for example with
  // cbPrettyNames alone.
  SetEnabled(Value.Contains(cbStandardColors) || Value.Contains(cbExtendedColors) || Value.Contains(cbSystemColors) ||
             Value.Contains(cbCustomColor));
  PopulateList();
  if (GetItems()->Count() > 0 && GetItemIndex() < 0) SetItemIndex(0);
}

void TCustomColorBox::SetDefaultColorColor(TColor Value) {
  if (Value == FDefaultColorColor) return;
  // Only the painting changes: the item and the selection go on holding clDefault.
  FDefaultColorColor = Value;
  Invalidate();
}

void TCustomColorBox::SetNoneColorColor(TColor Value) {
  if (Value == FNoneColorColor) return;
  FNoneColorColor = Value;
  Invalidate();
}

void TCustomColorBox::PopulateList() {
  if (!HandleAllocated()) {
    FNeedsPopulate = true;
    return;
  }
  TStrings* Items = GetItems();
  Items->BeginUpdate();
  try {
    // Item 0 must be read before Clear empties the list, or a picked custom colour would be lost
    // in the rebuild. An empty list starts from 0, which is black.
    const TColor Custom = FStyle.Contains(cbCustomColor) && Items->Count() > 0 ? Colors(0) : 0;
    const TColor Kept = FSelectedColor;
    Items->Clear();
    const Boolean Pretty = FStyle.Contains(cbPrettyNames);
    GetColorValues([&](const String& Ident) {
      Items->AddObject(Pretty ? PrettyColorName(Ident) : Ident, ColorObject(StringToColor(Ident)));
    });
    // The groups of named colours do not filter the list; the pseudo-colours do.
    auto Drop = [&](TColor C) {
      // Going backwards keeps the indexes still to be visited valid, as a deletion moves only the
      // later items.
      for (Integer I = Items->Count() - 1; I >= 0; --I)
        if (Colors(I) == C) Items->Delete(I);
    };
    if (!FStyle.Contains(cbIncludeNone)) Drop(clNone);
    if (!FStyle.Contains(cbIncludeDefault)) Drop(clDefault);
    // Inserted after the drops, so that it lands at index 0 and is not deleted when its own colour
    // is clNone or clDefault.
    if (FStyle.Contains(cbCustomColor)) Items->InsertObject(0, kCustomItem, ColorObject(Custom));
    SetSelected(Kept);
    FNeedsPopulate = false;
  } catch (...) {
    // EndUpdate must match BeginUpdate on failure too, or the list would stay locked against
    // repainting.
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
}

void TCustomColorBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = GetCanvas();
  C->FillRect(Rect);
  const Integer H = Rect.Bottom - Rect.Top;
  // The swatch is a square one pixel inside the row: in a row 16 high starting at 0 it runs from 1
  // to 15, and the text starts at 15 + 5 = 20.
  TRect Swatch = ::Rect(Rect.Left + 1, Rect.Top + 1, Rect.Left + H - 1, Rect.Bottom - 1);
  TColor Colour = Colors(Index);
  if (Colour == clDefault)
    Colour = FDefaultColorColor;
  else if (Colour == clNone)
    Colour = FNoneColorColor;
  const auto RGB = static_cast<COLORREF>(ColorToRGB(Colour));
  const Boolean Light = GetRValue(RGB) > kLightComponent || GetGValue(RGB) > kLightComponent ||
                        GetBValue(RGB) > kLightComponent;
  // A light colour gets a black frame, a dark one a white frame on the selected row and otherwise
  // a frame in its own colour. The test is strict, so silver (192, 192, 192) counts as dark while
  // yellow (255, 255, 0) counts as light.
  const TColor Frame = Light ? clBlack : State.Contains(odSelected) ? clWhite : Colour;
  const TColor Brush = C->Brush()->GetColor();
  const TColor FontColour = C->Font()->GetColor();
  C->Brush()->SetColor(Colour);
  C->FillRect(Swatch);
  C->Brush()->SetColor(Frame);
  C->FrameRect(Swatch);
  C->Brush()->SetColor(Brush);
  C->Font()->SetColor(FontColour);
  TRect T = ::Rect(Swatch.Right + kTextGap, Rect.Top, Rect.Right, Rect.Bottom);
  HDC DC = C->GetHandle();
  // DrawText works on the DC directly, so the text colour is set there, and the transparent mode
  // keeps the row's background behind the letters. DT_NOPREFIX shows an ampersand as it is.
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(FontColour)));
  DrawText(DC, GetItems()->Strings(Index), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCustomColorBox::CloseUp() {
  TCustomComboBox::CloseUp();
  // Tells the next Change that the choice came from the list; Change and KeyDown clear the mark.
  FListSelected = true;
}

void TCustomColorBox::Change() {
  // A program's choice of item passes here without being a change.
  if (FListSelected && !FInChange) {
    FListSelected = false;
    // When the dialog is cancelled, the inherited Change is not run, so no change is reported.
    if (FStyle.Contains(cbCustomColor) && GetItemIndex() == 0 && !PickCustomColor()) return;
  }
  TCustomComboBox::Change();
}

void TCustomColorBox::KeyDown(Word& Key, TShiftState Shift) {
  // Clearing the mark keeps a move by arrow key onto the custom item from opening the dialog;
  // Enter opens it there, and the key is then swallowed.
  FListSelected = false;
  if (Key == VK_RETURN && FStyle.Contains(cbCustomColor) && GetItemIndex() == 0) {
    PickCustomColor();
    Key = 0;
    return;
  }
  TCustomComboBox::KeyDown(Key, Shift);
}

Boolean TCustomColorBox::PickCustomColor() {
  if (GetItems()->Count() == 0) return false;
  std::unique_ptr<TColorDialog> Dialog(new TColorDialog(nullptr));
  const TColor Current = Colors(0);
  Dialog->SetColor(Current);
  char Line[32];
  // The dialog takes its custom colours as lines of name and hexadecimal value, ColorA being the
  // first box: 0x80FF gives "ColorA=000080ff". That is 15 characters and the terminator, well
  // within the buffer.
  std::snprintf(Line, sizeof(Line), "ColorA=%.8x", static_cast<unsigned>(Current));
  Dialog->GetCustomColors()->Clear();
  Dialog->GetCustomColors()->Add(String(Line, Line + std::char_traits<char>::length(Line)));
  if (!Dialog->Execute()) return false;
  SetColorOf(0, Dialog->GetColor());
  Invalidate();
  return true;
}

void TColorBox::RegisterMembers() {
  Published<TColorBox>()
      .Property(u"DefaultColorColor", &TColorBox::GetDefaultColorColor, &TColorBox::SetDefaultColorColor,
                TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"NoneColorColor", &TColorBox::GetNoneColorColor, &TColorBox::SetNoneColorColor,
                TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"Selected", &TColorBox::GetSelected, &TColorBox::SetSelected, TypeInfoOf(u"TColor"),
                Default(clBlack))
      .Property(u"Style", &TColorBox::GetStyle, &TColorBox::SetStyle,
                Default(TColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors}))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount,
                Default(8))
      .Property(u"ItemHeight", &TCustomComboBox::ItemHeightValue, &TCustomComboBox::SetItemHeight, Default(16))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Event(u"OnChange", &TCustomEdit::OnChange)
      .Event(u"OnCloseUp", &TCustomComboBox::OnCloseUp)
      .Event(u"OnDropDown", &TCustomComboBox::OnDropDown)
      .Event(u"OnSelect", &TCustomComboBox::OnSelect)
      .Event(u"OnContextPopup", &TControl::OnContextPopup);
}

void vqColCombo_Initialize() {
  // The names are passed without values, so their order has to follow the enumeration's.
  DeclareSetType<TColorBoxStyle>(
      u"TColorBoxStyle",
      DeclareEnumType<TColorBoxStyles>(u"TColorBoxStyles",
                                       {u"cbStandardColors", u"cbExtendedColors", u"cbSystemColors", u"cbIncludeNone",
                                        u"cbIncludeDefault", u"cbCustomColor", u"cbPrettyNames"},
                                       u"vqColCombo"));
  RegisterClass(TColorBox::StaticClass());
}
