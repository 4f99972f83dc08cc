// The font, colour, print and printer setup dialogs.
#include <algorithm>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/DialogsInternal.h"
#include "platform/rtl/TypInfo.h"

// Builds the font, colour, print and printer setup dialogs from controls created in code. In the
// first three, the form's constructor loads the dialog's fields into the controls, and its OK
// handler checks the input, writes the fields back and sets mrOk; a failed check returns early and
// leaves the form open. Printer setup has no form class of its own and hands RunModal a callback
// that reads the controls by name. Handlers are mostly bound after the controls are filled,
// followed by one direct call to bring dependent controls into line.
ZEL_IMPLEMENT_CLASS(TFontDialog, u"Dialogs")
ZEL_IMPLEMENT_CLASS(TColorDialog, u"Dialogs")
ZEL_IMPLEMENT_CLASS(TPrintDialog, u"Dialogs")
ZEL_IMPLEMENT_CLASS(TPrinterSetupDialog, u"Dialogs")

using namespace dialogs_detail;

namespace {

const char16_t* const NamedColours[] = {u"Black", u"Maroon", u"Green", u"Olive",  u"Navy",    u"Purple",
                                        u"Teal",  u"Gray",   u"Silver", u"Red",   u"Lime",    u"Yellow",
                                        u"Blue",  u"Fuchsia", u"Aqua",  u"White"};

// The order is a code: index 1 adds italic and 2 adds bold, so 3 is both. StyleOf and the form's
// constructor rely on it.
const char16_t* const StyleNames[] = {u"Regular", u"Italic", u"Bold", u"Bold Italic"};
const Integer StandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Whether the family's characters all have one width (as the font layer reports
// the face it finds for the name).
Boolean IsFixedPitch(const String& Family) {
  // A one-pixel bitmap is enough to get a canvas handle with the font in it, without a window.
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->Font()->SetName(Family);
  TEXTMETRICW TM;
  // A family whose metrics can't be read counts as not fixed, so a fixed-pitch list leaves it out.
  if (!GetTextMetrics(B.Canvas()->GetHandle(), &TM)) return false;
  // The Windows flag has the reverse sense of its name: the bit is set for variable pitch and
  // clear for fixed pitch.
  return (TM.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
}

}  // namespace

// ---- Font -------------------------------------------------------------------------------

class TFontDialogForm : public TForm {
 public:
  explicit TFontDialogForm(TFontDialog* Dialog);
  TFontDialog* Dlg;
  TEdit* NameEdit;
  TListBox* NameList;
  TListBox* StyleList;
  TEdit* SizeEdit;
  TListBox* SizeList;
  TCheckBox* Strike = nullptr;
  TCheckBox* Under = nullptr;
  TComboBox* ColourCombo = nullptr;
  TLabel* Sample;
  // Runs parallel to the combo's items, so an item index is also the index of its colour. An entry
  // added to one must be added to the other.
  std::vector<TColor> Colours;

  // The font the controls describe into F; false (with a message) when they name none.
  Boolean Read(TFont* F);
  // Starts from the dialog's font and replaces just what the controls give in usable form. While
  // the size box is empty or half typed, the sample keeps the font's own size and no message
  // appears; Read does the strict check later.
  void UpdateSample(TObject*) {
    TFont F;
    F.Assign(Dlg->FFont);
    Integer Size = 0;
    if (TryStrToInt(Trim(SizeEdit->Text()), Size) && Size > 0 && Size <= 1638) F.SetSize(Size);
    if (!NameEdit->Text().empty()) F.SetName(NameEdit->Text());
    F.SetStyle(StyleOf());
    if (ColourCombo && ColourCombo->GetItemIndex() >= 0) F.SetColor(Colours[ColourCombo->GetItemIndex()]);
    Sample->SetFont(&F);
  }
  // Turns the list index back into flags: 1 and 3 give italic, 2 and 3 give bold. With no row
  // selected (-1) neither is set.
  TFontStyles StyleOf() const {
    TFontStyles S;
    const Integer I = StyleList->GetItemIndex();
    if (I == 1 || I == 3) S.Include(fsItalic);
    if (I == 2 || I == 3) S.Include(fsBold);
    if (Strike && Strike->GetChecked()) S.Include(fsStrikeOut);
    if (Under && Under->GetChecked()) S.Include(fsUnderline);
    return S;
  }
  void NameClick(TObject*) {
    const Integer I = NameList->GetItemIndex();
    if (I >= 0) NameEdit->SetText(NameList->GetItems()->Strings(I));
    UpdateSample(nullptr);
  }
  void NameTyped(TObject*) {
    // The first family that starts with the typed text comes into view.
    const String T = NameEdit->Text();
    for (Integer I = 0; I < NameList->GetItems()->Count(); ++I)
      if (CompareText(NameList->GetItems()->Strings(I).substr(0, T.size()), T) == 0) {
        NameList->SetItemIndex(I);
        break;
      }
    UpdateSample(nullptr);
  }
  void SizeClick(TObject*) {
    const Integer I = SizeList->GetItemIndex();
    if (I >= 0) SizeEdit->SetText(SizeList->GetItems()->Strings(I));
    UpdateSample(nullptr);
  }
  void OkClick(TObject*) {
    // Read checks everything before its first write, so a refused entry leaves the dialog's font
    // unchanged and the form open.
    if (Read(Dlg->FFont)) SetModalResult(mrOk);
  }
  void ApplyClick(TObject*) {
    // Writes the same font as OK does, but sets no modal result, so the form stays open while the
    // handler runs.
    if (Read(Dlg->FFont) && Dlg->OnApply) Dlg->OnApply(Dlg);
  }
};

TFontDialogForm::TFontDialogForm(TFontDialog* Dialog) : TForm(nullptr, 0), Dlg(Dialog) {
  const TFontDialogOptions O = Dlg->FOptions;
  TFont* Font = Dlg->FFont;
  SetName(u"FontDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(u"Font");
  SetClientWidth(470);
  SetClientHeight(290);

  NameEdit = Add<TEdit>(this, u"FontNameEdit", 8, 24, 170, 21);
  AddLabel(this, u"&Font:", 8, 8, NameEdit);
  NameList = Add<TListBox>(this, u"FontNameList", 8, 46, 170, 122);
  NameList->SetSorted(true);
  // Every family here is scalable and drawn as outlines, so fdTrueTypeOnly,
  // fdScalableOnly and fdNoVectorFonts leave the list whole; fdFixedPitchOnly keeps
  // the fixed-pitch families.
  if (Screen)
    for (Integer I = 0; I < Screen->Fonts()->Count(); ++I) {
      const String Family = Screen->Fonts()->Strings(I);
      if (!O.Contains(fdFixedPitchOnly) || IsFixedPitch(Family)) NameList->GetItems()->Add(Family);
    }
  // A font that isn't installed is added too, so the current name can be selected. With
  // fdFixedPitchOnly a proportional one stays out and the list starts without a selection, though
  // the edit still shows the name.
  if (NameList->GetItems()->IndexOf(Font->GetName()) < 0 &&
      (!O.Contains(fdFixedPitchOnly) || IsFixedPitch(Font->GetName())))
    NameList->GetItems()->Add(Font->GetName());
  // Looked up after the last Add, because the list is sorted and a later insertion would shift the
  // index.
  NameList->SetItemIndex(NameList->GetItems()->IndexOf(Font->GetName()));
  NameEdit->SetText(Font->GetName());
  NameEdit->SetEnabled(!O.Contains(fdNoFaceSel));
  NameList->SetEnabled(!O.Contains(fdNoFaceSel));

  StyleList = Add<TListBox>(this, u"FontStyleList", 186, 24, 120, 144);
  AddLabel(this, u"Font st&yle:", 186, 8, StyleList);
  for (const char16_t* S : StyleNames) StyleList->GetItems()->Add(S);
  const TFontStyles FS = Font->GetStyle();
  // Bold italic gives 1 + 2 = 3, the last style name; a plain font gives 0.
  StyleList->SetItemIndex((FS.Contains(fsItalic) ? 1 : 0) + (FS.Contains(fsBold) ? 2 : 0));
  StyleList->SetEnabled(!O.Contains(fdNoStyleSel));

  SizeEdit = Add<TEdit>(this, u"FontSizeEdit", 314, 24, 60, 21);
  AddLabel(this, u"&Size:", 314, 8, SizeEdit);
  SizeList = Add<TListBox>(this, u"FontSizeList", 314, 46, 60, 122);
  // A limit of zero or less means no limit on that side. With fdLimitSize, a minimum of 10 and a
  // maximum of 20, the list holds 10, 11, 12, 14, 16, 18 and 20.
  for (Integer S : StandardSizes)
    if (!O.Contains(fdLimitSize) || ((Dlg->FMinFontSize <= 0 || S >= Dlg->FMinFontSize) &&
                                     (Dlg->FMaxFontSize <= 0 || S <= Dlg->FMaxFontSize)))
      SizeList->GetItems()->Add(IntToStr(S));
  SizeEdit->SetText(IntToStr(Font->GetSize()));
  // A size outside the list, such as 13, selects no row; the edit box still shows it.
  SizeList->SetItemIndex(SizeList->GetItems()->IndexOf(IntToStr(Font->GetSize())));
  SizeEdit->SetEnabled(!O.Contains(fdNoSizeSel));
  SizeList->SetEnabled(!O.Contains(fdNoSizeSel));

  // Without fdEffects the three pointers stay null and Colours stays empty, so Read leaves the
  // font's colour as it is.
  if (O.Contains(fdEffects)) {
    auto* Effects = Add<TGroupBox>(this, u"EffectsGroup", 8, 176, 170, 106);
    Effects->SetCaption(u"Effects");
    Strike = Add<TCheckBox>(Effects, u"StrikeOutCheck", 10, 20, 150, 17);
    Strike->SetCaption(u"Stri&keout");
    Strike->SetChecked(FS.Contains(fsStrikeOut));
    Under = Add<TCheckBox>(Effects, u"UnderlineCheck", 10, 42, 150, 17);
    Under->SetCaption(u"&Underline");
    Under->SetChecked(FS.Contains(fsUnderline));
    ColourCombo = Add<TComboBox>(Effects, u"ColorCombo", 60, 70, 100, 21);
    ColourCombo->SetStyle(csDropDownList);
    AddLabel(Effects, u"&Color:", 10, 73, ColourCombo);
    for (const char16_t* N : NamedColours) {
      ColourCombo->GetItems()->Add(N);
      // The colour comes from its identifier: "Navy" is looked up as "clNavy".
      Colours.push_back(StringToColor(String(u"cl") + N));
    }
    auto It = std::find(Colours.begin(), Colours.end(), Font->GetColor());
    // A colour outside the sixteen names gets an entry of its own at index 16, so that opening the
    // dialog and pressing OK doesn't change it.
    if (It == Colours.end()) {
      ColourCombo->GetItems()->Add(ColorToString(Font->GetColor()));
      Colours.push_back(Font->GetColor());
      // The push_back may have moved the vector's storage, so the iterator has to be taken again.
      It = Colours.end() - 1;
    }
    ColourCombo->SetItemIndex(static_cast<Integer>(It - Colours.begin()));
    Strike->OnClick = Bind(this, &TFontDialogForm::UpdateSample);
    Under->OnClick = Bind(this, &TFontDialogForm::UpdateSample);
    ColourCombo->OnSelect = Bind(this, &TFontDialogForm::UpdateSample);
  }
  auto* SampleGroup = Add<TGroupBox>(this, u"SampleGroup", 186, 176, 188, 106);
  SampleGroup->SetCaption(u"Sample");
  Sample = AddFixedLabel(SampleGroup, u"SampleLabel", u"AaBbYyZz", 8, 18, 172, 80);
  Sample->SetAlignment(taCenter);
  Sample->SetLayout(tlCenter);

  TButton* Ok = AddButton(this, u"OKButton", u"OK", 387, 24);
  Ok->SetDefault(true);
  Ok->OnClick = Bind(this, &TFontDialogForm::OkClick);
  TButton* Cancel = AddButton(this, u"CancelButton", u"Cancel", 387, 56, mrCancel);
  Cancel->SetCancel(true);
  if (O.Contains(fdApplyButton)) {
    TButton* Apply = AddButton(this, u"ApplyButton", u"&Apply", 387, 88);
    Apply->OnClick = Bind(this, &TFontDialogForm::ApplyClick);
  }
  // Bound this late because the handlers end in UpdateSample, which uses Sample; filling the edits
  // with handlers attached could reach it before the label exists.
  NameList->OnClick = Bind(this, &TFontDialogForm::NameClick);
  NameEdit->OnChange = Bind(this, &TFontDialogForm::NameTyped);
  StyleList->OnClick = Bind(this, &TFontDialogForm::UpdateSample);
  SizeList->OnClick = Bind(this, &TFontDialogForm::SizeClick);
  SizeEdit->OnChange = Bind(this, &TFontDialogForm::UpdateSample);
  UpdateSample(nullptr);
  SetActiveControl(NameEdit);
}

// Checks the name, then the size, and touches F after both have passed. The order decides which
// message the user sees first.
Boolean TFontDialogForm::Read(TFont* F) {
  const String Name = Trim(NameEdit->Text());
  if (Name.empty() ||
      (Dlg->FOptions.Contains(fdForceFontExist) && NameList->GetItems()->IndexOf(Name) < 0)) {
    MessageDlg(u"There is no font with that name.\nChoose a font from the list of fonts.", mtWarning, {mbOK}, 0);
    NameEdit->SetFocus();
    return false;
  }
  const Boolean Limit = Dlg->FOptions.Contains(fdLimitSize);
  // A bound counts just with fdLimitSize and a value above zero. With the option set, a minimum of
  // 10 and a maximum of 0, sizes from 10 to 1638 pass.
  const Integer Min = Limit && Dlg->FMinFontSize > 0 ? Dlg->FMinFontSize : 1;
  const Integer Max = Limit && Dlg->FMaxFontSize > 0 ? Dlg->FMaxFontSize : 1638;
  Integer Size = 0;
  if (!ReadIntField(SizeEdit, Min, Max, Size)) return false;
  F->SetName(Name);
  F->SetSize(Size);
  F->SetStyle(StyleOf());
  if (ColourCombo && ColourCombo->GetItemIndex() >= 0) F->SetColor(Colours[ColourCombo->GetItemIndex()]);
  return true;
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(new TFont()) {}

TFontDialog::~TFontDialog() {
  // The form goes before FFont, because it reads and writes that font through its Dlg pointer.
  delete FForm;
  FForm = nullptr;
  delete FFont;
}

void TFontDialog::RegisterMembers() {
  Published<TFontDialog>()
      .Property(u"Font", &TFontDialog::GetFont, &TFontDialog::SetFont)
      .Property(u"Device", &TFontDialog::GetDevice, &TFontDialog::SetDevice, Default(fdScreen))
      .Property(u"MinFontSize", &TFontDialog::GetMinFontSize, &TFontDialog::SetMinFontSize, Default(0))
      .Property(u"MaxFontSize", &TFontDialog::GetMaxFontSize, &TFontDialog::SetMaxFontSize, Default(0))
      .Property(u"Options", &TFontDialog::GetOptions, &TFontDialog::SetOptions, Default(TFontDialogOptions{fdEffects}))
      .Event(u"OnApply", &TFontDialog::OnApply);
}

TForm* TFontDialog::CreateDialogForm() { return new TFontDialogForm(this); }
Boolean TFontDialog::Execute() { return RunModal(); }

// ---- Colour -------------------------------------------------------------------------------

namespace {

// A grid of colour cells; a click or the arrow keys choose one (ItemIndex).
class TColorCellGrid : public TCustomControl {
 public:
  TColorCellGrid(TComponent* AOwner, Integer Columns) : TCustomControl(AOwner), FColumns(Columns) {
    SetTabStop(true);
  }
  std::vector<TColor> Colors;
  Integer ItemIndex = -1;
  TNotifyEvent OnChange;
  static constexpr Integer CellW = 24, CellH = 20;

  // Takes -1 as "no cell" and ignores an index past the last colour. It fires OnChange even for
  // the cell already chosen, so clicking a cell again brings back its colour after the channels
  // were edited.
  void Select(Integer I) {
    if (I < -1 || I >= static_cast<Integer>(Colors.size())) return;
    ItemIndex = I;
    Invalidate();
    if (OnChange) OnChange(this);
  }
  // Cells fill row by row. With 8 columns, index 19 is column 3 of row 2, so its rectangle is (72,
  // 40) to (96, 60).
  TRect CellRect(Integer I) const {
    const Integer X = (I % FColumns) * CellW, Y = (I / FColumns) * CellH;
    return Rect(X, Y, X + CellW, Y + CellH);
  }

 protected:
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(ClientRect());
    for (Integer I = 0; I < static_cast<Integer>(Colors.size()); ++I) {
      TRect R = CellRect(I);
      // Each step takes 2 pixels off every side: the 24 by 20 cell holds a 20 by 16 sunken edge
      // and a 16 by 12 patch of colour. The outer margin leaves room for the selection frame and
      // the focus rectangle.
      InflateRect(&R, -2, -2);
      TRect E = R;
      DrawEdge(C->GetHandle(), &E, EDGE_SUNKEN, BF_RECT);
      InflateRect(&R, -2, -2);
      C->Brush()->SetColor(Colors[I]);
      C->FillRect(R);
      if (I == ItemIndex) {
        TRect F = CellRect(I);
        C->Brush()->SetColor(clBlack);
        C->FrameRect(F);
        if (Focused()) {
          InflateRect(&F, -1, -1);
          C->DrawFocusRect(F);
        }
      }
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    if (CanFocus()) SetFocus();
    const Integer Col = X / CellW, Row = Y / CellH;
    // The column test stops a click to the right of the grid from wrapping: column 8 of row 0
    // would otherwise choose index 8, the first cell of the next row. Select turns away rows below
    // the last colour.
    if (Col >= 0 && Col < FColumns && Row >= 0) Select(Row * FColumns + Col);
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    const Integer N = static_cast<Integer>(Colors.size());
    // With nothing chosen the keys start from cell 0, so Right goes to cell 1 and Left to cell 0.
    Integer I = ItemIndex < 0 ? 0 : ItemIndex;
    switch (Key) {
      case VK_LEFT: I = std::max(0, I - 1); break;
      // Left and Right run on across row ends, from 7 to 8, and stop at the first and last cell.
      // Up and Down stay put when there is no cell in that direction.
      case VK_RIGHT: I = std::min(N - 1, I + 1); break;
      case VK_UP: I = I - FColumns >= 0 ? I - FColumns : I; break;
      case VK_DOWN: I = I + FColumns < N ? I + FColumns : I; break;
      default: TCustomControl::KeyDown(Key, Shift); return;
    }
    Select(I);
    // Marks the key as handled. Other keys have already left through the default branch with their
    // value intact.
    Key = 0;
  }
  void Dispatch(TMessage& Message) override {
    // Claims the arrow keys; otherwise dialog navigation would use them to move the focus to
    // another control.
    if (Message.Msg == WM_GETDLGCODE) {
      Message.Result = DLGC_WANTARROWS;
      return;
    }
    // Paint draws the focus rectangle just while the grid has the focus, so both changes need a
    // repaint.
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
    TCustomControl::Dispatch(Message);
  }

 private:
  Integer FColumns;
};

// The basic colours, as red-green-blue, row by row.
const COLORREF BasicRGB[48] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF};

// The table has red in the high byte, while a Windows colour has it in the low byte. 0xFF8040 is
// split into 255, 128 and 64 and becomes 0x4080FF.
TColor FromRGB(COLORREF V) {
  return static_cast<TColor>(RGB(static_cast<BYTE>(V >> 16), static_cast<BYTE>(V >> 8), static_cast<BYTE>(V)));
}

// The key of a custom colour in the string list: 0 gives "ColorA", 1 gives "ColorB". Loading and
// saving both use it, so they have to agree.
String CustomColorName(Integer I) { return String(u"Color") + static_cast<Char>(u'A' + I); }

}  // namespace

class TColorDialogForm : public TForm {
 public:
  explicit TColorDialogForm(TColorDialog* Dialog);
  TColorDialog* Dlg;
  TColorCellGrid* Basic;
  TColorCellGrid* Custom;
  TPanel* Preview;
  TEdit* Channel[3];
  TColor Current;
  Boolean Updating = false;

  void Show(TColor C) {
    Current = C;
    Preview->SetColor(C);
    const LongInt V = ColorToRGB(C);
    // Setting one channel can fire ChannelChange while the others still hold old values. Going
    // from white to black, it would read 0, 255, 255 after the first line and make that the
    // current colour.
    Updating = true;
    Channel[0]->SetText(IntToStr(GetRValue(V)));
    Channel[1]->SetText(IntToStr(GetGValue(V)));
    Channel[2]->SetText(IntToStr(GetBValue(V)));
    Updating = false;
  }
  void BasicChange(TObject*) {
    if (Basic->ItemIndex >= 0) Show(Basic->Colors[Basic->ItemIndex]);
  }
  void CustomChange(TObject*) {
    if (Custom->ItemIndex >= 0) Show(Custom->Colors[Custom->ItemIndex]);
  }
  // Reads loosely while the user types: an empty or unreadable box counts as 0 and 300 as 255. The
  // text itself isn't corrected, so typing isn't disturbed, and the grid selection stays, so a
  // mixed colour can still go into the chosen custom cell.
  void ChannelChange(TObject*) {
    if (Updating) return;
    Integer V[3];
    for (Integer I = 0; I < 3; ++I) V[I] = std::clamp(StrToIntDef(Trim(Channel[I]->Text()), 0), 0, 255);
    Current = static_cast<TColor>(RGB(static_cast<BYTE>(V[0]), static_cast<BYTE>(V[1]), static_cast<BYTE>(V[2])));
    Preview->SetColor(Current);
  }
  void AddCustomClick(TObject*) {
    // Into the chosen custom cell, else the next one round.
    Integer I = Custom->ItemIndex >= 0 ? Custom->ItemIndex : NextCustom;
    Custom->Colors[I] = Current;
    // Continues after the cell just filled and returns to the first after the last, so later
    // additions overwrite the oldest cells in turn when no cell is chosen.
    NextCustom = (I + 1) % MaxCustomColors;
    Custom->Invalidate();
  }
  void OkClick(TObject*) {
    for (Integer I = 0; I < 3; ++I) {
      Integer V = 0;
      // ChannelChange has already put the values into Current, so V is dropped; this pass just
      // refuses text that was clamped or read as 0.
      if (!ReadIntField(Channel[I], 0, 255, V)) return;
    }
    Dlg->FColor = Current;
    for (Integer I = 0; I < MaxCustomColors; ++I)
      Dlg->FCustomColors->SetValue(CustomColorName(I), IntToHex(ColorToRGB(Custom->Colors[I]), 6));
    SetModalResult(mrOk);
  }
  // Uses DefineButton and MixingControls, so the constructor calls it after both are set.
  void SetFullOpen(Boolean Full) {
    SetClientWidth(Full ? 380 : 208);
    for (TControl* C : MixingControls) C->SetVisible(Full);
    DefineButton->SetEnabled(!Full && !Dlg->FOptions.Contains(cdPreventFullOpen));
  }
  void DefineClick(TObject*) {
    // The channel edits have to be visible before one of them can take the focus.
    SetFullOpen(true);
    Channel[0]->SetFocus();
  }
  Integer NextCustom = 0;
  TButton* DefineButton;
  std::vector<TControl*> MixingControls;
};

TColorDialogForm::TColorDialogForm(TColorDialog* Dialog) : TForm(nullptr, 0), Dlg(Dialog) {
  SetName(u"ColorDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(u"Color");
  SetClientHeight(283);
  Basic = new TColorCellGrid(this, 8);
  Basic->SetName(u"BasicColors");
  Basic->SetBounds(8, 24, 8 * TColorCellGrid::CellW, 6 * TColorCellGrid::CellH);
  Basic->SetParent(this);
  for (COLORREF V : BasicRGB) Basic->Colors.push_back(FromRGB(V));
  AddLabel(this, u"&Basic colors:", 8, 8, Basic);
  Custom = new TColorCellGrid(this, 8);
  Custom->SetName(u"CustomColors");
  Custom->SetBounds(8, 168, 8 * TColorCellGrid::CellW, 2 * TColorCellGrid::CellH);
  Custom->SetParent(this);
  AddLabel(this, u"&Custom colors:", 8, 152, Custom);
  for (Integer I = 0; I < MaxCustomColors; ++I) {
    Integer V = 0xFFFFFF;
    const String S = Dlg->FCustomColors->Values(CustomColorName(I));
    Integer Parsed = 0;
    // An empty, unreadable or out-of-range entry leaves the cell white.
    if (!S.empty() && TryStrToInt(u"$" + S, Parsed) && Parsed >= 0 && Parsed <= 0xFFFFFF) V = Parsed;
    Custom->Colors.push_back(static_cast<TColor>(V));
  }
  // The right part (mixing by red, green and blue) shows when the dialog is fully
  // open: from the start with cdFullOpen, else after "Define Custom Colors".
  Preview = Add<TPanel>(this, u"ColorPreview", 212, 24, 160, 56);
  Preview->SetBevelOuter(bvLowered);
  Preview->SetCaption(String());
  Preview->SetParentBackground(false);
  std::vector<TControl*> Mixing{Preview};
  const char16_t* Names[3] = {u"&Red:", u"&Green:", u"Bl&ue:"};
  const char16_t* EditNames[3] = {u"RedEdit", u"GreenEdit", u"BlueEdit"};
  for (Integer I = 0; I < 3; ++I) {
    Channel[I] = Add<TEdit>(this, EditNames[I], 272, 92 + I * 28, 50, 21);
    Mixing.push_back(AddLabel(this, Names[I], 212, 95 + I * 28, Channel[I]));
    Mixing.push_back(Channel[I]);
    Channel[I]->OnChange = Bind(this, &TColorDialogForm::ChannelChange);
  }
  TButton* AddCustom = AddButton(this, u"AddCustomButton", u"&Add to Custom Colors", 212, 176, mrNone, 160);
  AddCustom->OnClick = Bind(this, &TColorDialogForm::AddCustomClick);
  Mixing.push_back(AddCustom);
  DefineButton = AddButton(this, u"DefineButton", u"&Define Custom Colors >>", 8, 216, mrNone, 192);
  DefineButton->OnClick = Bind(this, &TColorDialogForm::DefineClick);
  DefineButton->SetEnabled(!Dlg->FOptions.Contains(cdPreventFullOpen));
  MixingControls = Mixing;
  TButton* Ok = AddButton(this, u"OKButton", u"OK", 8, 250);
  Ok->SetDefault(true);
  Ok->OnClick = Bind(this, &TColorDialogForm::OkClick);
  TButton* Cancel = AddButton(this, u"CancelButton", u"Cancel", 89, 250, mrCancel);
  Cancel->SetCancel(true);
  SetFullOpen(Dlg->FOptions.Contains(cdFullOpen));
  Basic->OnChange = Bind(this, &TColorDialogForm::BasicChange);
  Custom->OnChange = Bind(this, &TColorDialogForm::CustomChange);
  // The dialog's colour is chosen in the grid when it is a basic one.
  const LongInt Want = ColorToRGB(Dlg->FColor);
  // Sets ItemIndex directly and not through Select, so BasicChange doesn't run. The loop goes on
  // after a match and the last equal cell wins: 0x400040 stands at 38 and 46, and 46 is chosen.
  for (Integer I = 0; I < 48; ++I)
    if (ColorToRGB(Basic->Colors[I]) == Want) Basic->ItemIndex = I;
  // Starts from the resolved colour, so after OK the dialog holds a plain RGB value even if it was
  // given a system colour.
  Show(static_cast<TColor>(Want));
  SetActiveControl(Basic);
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(new TStringList()) {}

TColorDialog::~TColorDialog() {
  delete FForm;
  FForm = nullptr;
  delete FCustomColors;
}

void TColorDialog::RegisterMembers() {
  Published<TColorDialog>()
      .Property(u"Color", &TColorDialog::GetColor, &TColorDialog::SetColor, TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"CustomColors", &TColorDialog::GetCustomColors, &TColorDialog::SetCustomColors)
      .Property(u"Options", &TColorDialog::GetOptions, &TColorDialog::SetOptions, Default(TColorDialogOptions{}));
}

TForm* TColorDialog::CreateDialogForm() { return new TColorDialogForm(this); }
Boolean TColorDialog::Execute() { return RunModal(); }

// ---- Printing -------------------------------------------------------------------------------

namespace {

constexpr const char16_t* DefaultPrinter = u"Default printer";

// Returns the combo so that the print dialog can reach the group through Parent and put its own
// check box beside it.
TComboBox* AddPrinterGroup(TForm* F) {
  auto* G = Add<TGroupBox>(F, u"PrinterGroup", 8, 8, 384, 52);
  G->SetCaption(u"Printer");
  auto* Combo = Add<TComboBox>(G, u"PrinterCombo", 60, 20, 200, 21);
  Combo->SetStyle(csDropDownList);
  Combo->GetItems()->Add(DefaultPrinter);
  Combo->SetItemIndex(0);
  AddLabel(G, u"&Name:", 10, 23, Combo);
  return Combo;
}

}  // namespace

class TPrintDialogForm : public TForm {
 public:
  explicit TPrintDialogForm(TPrintDialog* Dialog);
  TPrintDialog* Dlg;
  TRadioButton* All;
  TRadioButton* Pages;
  TRadioButton* Selection;
  TEdit* FromEdit;
  TEdit* ToEdit;
  TEdit* CopiesEdit;
  TCheckBox* Collate;
  TCheckBox* ToFile = nullptr;

  void RangeClick(TObject*) {
    FromEdit->SetEnabled(Pages->GetChecked());
    ToEdit->SetEnabled(Pages->GetChecked());
  }
  void OkClick(TObject*) {
    // The page numbers start from the stored ones, so they survive unchanged when another range is
    // chosen and the two edits aren't checked.
    Integer Copies = 1, From = Dlg->FFromPage, To = Dlg->FToPage;
    if (!ReadIntField(CopiesEdit, 1, 9999, Copies)) return;
    if (Pages->GetChecked()) {
      // A maximum below the minimum is raised to it: with 1 and 0, page 1 is the one page
      // accepted.
      const Integer Min = Dlg->FMinPage, Max = std::max(Dlg->FMaxPage, Dlg->FMinPage);
      // The first page is read first because it is the lower bound for the second: from 3 with a
      // maximum of 10, the end must lie between 3 and 10.
      if (!ReadIntField(FromEdit, Min, Max, From) || !ReadIntField(ToEdit, From, Max, To)) return;
    }
    Dlg->FCopies = Copies;
    Dlg->FFromPage = From;
    Dlg->FToPage = To;
    Dlg->FCollate = Collate->GetChecked();
    Dlg->FPrintRange = Pages->GetChecked() ? prPageNums : Selection->GetChecked() ? prSelection : prAllPages;
    // Without poPrintToFile there is no box, and the stored value stays.
    if (ToFile) Dlg->FPrintToFile = ToFile->GetChecked();
    SetModalResult(mrOk);
  }
};

TPrintDialogForm::TPrintDialogForm(TPrintDialog* Dialog) : TForm(nullptr, 0), Dlg(Dialog) {
  const TPrintDialogOptions O = Dlg->FOptions;
  SetName(u"PrintDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(u"Print");
  SetClientWidth(400);
  SetClientHeight(220);
  TComboBox* Printers = AddPrinterGroup(this);
  if (O.Contains(poPrintToFile)) {
    ToFile = Add<TCheckBox>(Printers->Parent(), u"PrintToFileCheck", 272, 22, 100, 17);
    ToFile->SetCaption(u"Print to &file");
    ToFile->SetChecked(Dlg->FPrintToFile);
    ToFile->SetEnabled(!O.Contains(poDisablePrintToFile));
  }
  auto* Range = Add<TGroupBox>(this, u"RangeGroup", 8, 66, 200, 110);
  Range->SetCaption(u"Print range");
  All = Add<TRadioButton>(Range, u"AllRadio", 10, 20, 100, 17);
  All->SetCaption(u"&All");
  Pages = Add<TRadioButton>(Range, u"PagesRadio", 10, 46, 60, 17);
  Pages->SetCaption(u"Pa&ges");
  Pages->SetEnabled(O.Contains(poPageNums));
  FromEdit = Add<TEdit>(Range, u"FromEdit", 100, 44, 36, 21);
  AddLabel(Range, u"&from:", 72, 47, FromEdit);
  ToEdit = Add<TEdit>(Range, u"ToEdit", 158, 44, 36, 21);
  AddLabel(Range, u"&to:", 140, 47, ToEdit);
  FromEdit->SetText(IntToStr(Dlg->FFromPage));
  ToEdit->SetText(IntToStr(Dlg->FToPage));
  Selection = Add<TRadioButton>(Range, u"SelectionRadio", 10, 74, 100, 17);
  Selection->SetCaption(u"&Selection");
  // A range the options don't allow is disabled, and the choice below falls back to All if the
  // stored range is one of those.
  Selection->SetEnabled(O.Contains(poSelection));
  (Dlg->FPrintRange == prPageNums && O.Contains(poPageNums)   ? Pages
   : Dlg->FPrintRange == prSelection && O.Contains(poSelection) ? Selection
                                                               : All)
      ->SetChecked(true);
  auto* CopiesGroup = Add<TGroupBox>(this, u"CopiesGroup", 216, 66, 176, 110);
  CopiesGroup->SetCaption(u"Copies");
  CopiesEdit = Add<TEdit>(CopiesGroup, u"CopiesEdit", 120, 20, 46, 21);
  AddLabel(CopiesGroup, u"Number of &copies:", 10, 23, CopiesEdit);
  // The stored count may be 0, its default, while the form accepts 1 to 9999, so 0 is shown as 1.
  CopiesEdit->SetText(IntToStr(std::max(1, Dlg->FCopies)));
  auto* Spin = Add<TUpDown>(CopiesGroup, u"CopiesUpDown", 166, 20, 16, 21);
  Spin->SetMin(1);
  Spin->SetMax(9999);
  // Keeps a count such as 1000 free of a thousands separator, since OkClick reads the number back
  // from the edit's text.
  Spin->SetThousands(false);
  Spin->SetPosition(static_cast<SmallInt>(std::clamp(Dlg->FCopies, 1, 9999)));
  Spin->SetAssociate(CopiesEdit);
  Collate = Add<TCheckBox>(CopiesGroup, u"CollateCheck", 10, 56, 100, 17);
  Collate->SetCaption(u"C&ollate");
  Collate->SetChecked(Dlg->FCollate);
  for (TRadioButton* R : {All, Pages, Selection}) R->OnClick = Bind(this, &TPrintDialogForm::RangeClick);
  // The radio button was checked before the handlers were bound, so this call sets the first
  // enabled state of the page edits.
  RangeClick(nullptr);
  TButton* Ok = AddButton(this, u"OKButton", u"OK", 236, 186);
  Ok->SetDefault(true);
  Ok->OnClick = Bind(this, &TPrintDialogForm::OkClick);
  TButton* Cancel = AddButton(this, u"CancelButton", u"Cancel", 317, 186, mrCancel);
  Cancel->SetCancel(true);
}

void TPrintDialog::RegisterMembers() {
  Published<TPrintDialog>()
      .Property(u"Collate", &TPrintDialog::GetCollate, &TPrintDialog::SetCollate, Default(false))
      .Property(u"Copies", &TPrintDialog::GetCopies, &TPrintDialog::SetCopies, Default(0))
      .Property(u"FromPage", &TPrintDialog::GetFromPage, &TPrintDialog::SetFromPage, Default(0))
      .Property(u"MinPage", &TPrintDialog::GetMinPage, &TPrintDialog::SetMinPage, Default(0))
      .Property(u"MaxPage", &TPrintDialog::GetMaxPage, &TPrintDialog::SetMaxPage, Default(0))
      .Property(u"Options", &TPrintDialog::GetOptions, &TPrintDialog::SetOptions, Default(TPrintDialogOptions{}))
      .Property(u"PrintToFile", &TPrintDialog::GetPrintToFile, &TPrintDialog::SetPrintToFile, Default(false))
      .Property(u"PrintRange", &TPrintDialog::GetPrintRange, &TPrintDialog::SetPrintRange, Default(prAllPages))
      .Property(u"ToPage", &TPrintDialog::GetToPage, &TPrintDialog::SetToPage, Default(0));
}

TForm* TPrintDialog::CreateDialogForm() { return new TPrintDialogForm(this); }
Boolean TPrintDialog::Execute() { return RunModal(); }

TForm* TPrinterSetupDialog::CreateDialogForm() {
  TForm* F = NewDialogForm(u"Print Setup", 400, 160);
  // Execute finds the paper combo and the orientation group by their names, so a name changed here
  // must be changed there too.
  F->SetName(u"PrinterSetupDialog");
  AddPrinterGroup(F);
  auto* Paper = Add<TGroupBox>(F, u"PaperGroup", 8, 66, 220, 52);
  Paper->SetCaption(u"Paper");
  auto* Size = Add<TComboBox>(Paper, u"PaperCombo", 60, 20, 150, 21);
  Size->SetStyle(csDropDownList);
  for (const char16_t* P : {u"A4", u"A5", u"A3", u"Letter", u"Legal"}) Size->GetItems()->Add(P);
  // A paper name that isn't in the list gives -1, which becomes 0 and selects A4.
  Size->SetItemIndex(std::max(0, Size->GetItems()->IndexOf(PaperName)));
  AddLabel(Paper, u"Si&ze:", 10, 23, Size);
  auto* Orient = Add<TRadioGroup>(F, u"OrientationGroup", 236, 66, 156, 52);
  Orient->SetCaption(u"Orientation");
  Orient->SetColumns(2);
  Orient->GetItems()->Add(u"P&ortrait");
  Orient->GetItems()->Add(u"L&andscape");
  // 1 is landscape and any other value is shown as portrait; Execute writes back 1 or 0 by the
  // same rule.
  Orient->SetItemIndex(Orientation == 1 ? 1 : 0);
  AddOkCancel(F, 392, 128);
  return F;
}

Boolean TPrinterSetupDialog::Execute() {
  return RunModal([this](TForm* F) {
    auto* Size = static_cast<TComboBox*>(F->FindComponent(u"PaperCombo"));
    auto* Orient = static_cast<TRadioGroup*>(F->FindComponent(u"OrientationGroup"));
    if (Size->GetItemIndex() >= 0) PaperName = Size->GetItems()->Strings(Size->GetItemIndex());
    Orientation = Orient->GetItemIndex() == 1 ? 1 : 0;
  });
}
