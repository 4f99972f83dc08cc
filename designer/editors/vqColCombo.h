// The colour combo: an owner-drawn drop-down list of the platform's named colours,
// each with a swatch beside its name, optionally headed by a "Custom..." entry that
// opens the colour dialog, and optionally holding the pseudo-colours none and
// default. Each item's object slot holds its colour value (not an object).
#pragma once

#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Sets.h"

enum TColorBoxStyles : Byte {
  cbStandardColors,
  cbExtendedColors,
  cbSystemColors,
  cbIncludeNone,
  cbIncludeDefault,
  cbCustomColor,
  cbPrettyNames
};
using TColorBoxStyle = TSet<TColorBoxStyles>;

class TCustomColorBox : public TCustomComboBox {
  ZEL_DECLARE_CLASS(TCustomColorBox, TCustomComboBox)
  using TCtorArg = TComponent*;
  explicit TCustomColorBox(TComponent* AOwner);

  // The colour box's style; the combo box style underneath stays owner-drawn.
  TColorBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TColorBoxStyle Value);
  TColor GetDefaultColorColor() const { return FDefaultColorColor; }
  void SetDefaultColorColor(TColor Value);
  TColor GetNoneColorColor() const { return FNoneColorColor; }
  void SetNoneColorColor(TColor Value);
  // clNone when no item is selected; the value kept while there is no window.
  TColor GetSelected();
  void SetSelected(TColor Value);
  TColor Colors(Integer Index);
  // Fills the list when the window exists, else marks it to be filled then.
  void PopulateList();

 protected:
  void CreateWnd() override;
  Boolean DrawsItems() override { return true; }
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void CloseUp() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // Asks the colour dialog for the "Custom..." item's colour; true when confirmed.
  virtual Boolean PickCustomColor();

  Integer IndexOfColor(TColor Value);
  void SetColorOf(Integer Index, TColor Value);

  TColorBoxStyle FStyle{cbStandardColors, cbExtendedColors, cbSystemColors};
  Boolean FNeedsPopulate = false;
  TColor FDefaultColorColor = clBlack;
  TColor FNoneColorColor = clBlack;
  TColor FSelectedColor = clBlack;
  Boolean FListSelected = false;
};

class TColorBox : public TCustomColorBox {
  ZEL_DECLARE_CLASS(TColorBox, TCustomColorBox)
  using TCtorArg = TComponent*;
  using TCustomColorBox::TCustomColorBox;
  static void RegisterMembers();
};

// "clMoneyGreen" -> "Money Green": no leading "cl", a blank before each capital
// letter after the first character.
String PrettyColorName(const String& Ident);

void vqColCombo_Initialize();
