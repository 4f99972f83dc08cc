/*
 * Ties edits, labels, memos, lists, check boxes, images and a record navigator to a data set. A
 * field-bound control holds a TFieldDataLink through TDataAware: OnDataChange brings the field's
 * value into the control. Input goes the other way: the link is asked with Edit() whether the
 * record may change, Modified() marks the change, and OnUpdateData writes the control's value to
 * the field. Flags such as FLoading and FSetting tell values set by code from the user's own.
 * Lookup controls add a second link for their list, and the navigator drives a whole data set
 * through a plain TDataLink.
 */
#include "platform/gui/DBCtrls.h"

#include <algorithm>

#include "platform/gui/Dialogs.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TDBEdit, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBText, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBMemo, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBRichEdit, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBListBox, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBComboBox, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBCheckBox, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBRadioGroup, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBImage, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBLookupControl, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBLookupListBox, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBLookupComboBox, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TNavButton, u"DBCtrls")
ZEL_IMPLEMENT_CLASS(TDBNavigator, u"DBCtrls")

using stdctrls_detail::PublishWinCommon;

namespace {

Boolean Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }
// Both states count: the component is still being filled from its stream, so its other properties
// may not have been read yet, and a change seen now is not the user's.
Boolean Loading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// The keys that change an edit's text need the link to edit; Escape gives the
// field's value back. Answers false when the key is swallowed.
Boolean EditKeyAllowed(TFieldDataLink* Link, Char& Key, TCustomEdit* Edit) {
  // Escape is always swallowed, so the control's inherited key handling never sees it. Reset
  // brings back the field's value, and the text is then selected as if the edit had just been
  // entered.
  if (Key == 27) {
    Link->Reset();
    Edit->SelectAll();
    Key = 0;
    return false;
  }
  // The control codes are Backspace (8), Ctrl+V (22), Ctrl+X (24) and Enter (13); from 32 on come
  // the printable characters. Others pass without asking for an edit, so Ctrl+C (3) still copies
  // from a field that cannot be modified.
  if (Key == 8 || Key == 22 || Key == 24 || Key == 13 || Key >= 32) {
    if (!Link->Edit()) {
      MessageBeep(0);
      Key = 0;
      return false;
    }
  }
  return true;
}

// Delete and Shift+Insert change the text too.
void EditKeyDown(TFieldDataLink* Link, Word& Key, TShiftState Shift) {
  // These keys come as key-down messages and give no character, so EditKeyAllowed never sees them.
  // Setting Key to 0 tells the caller to skip the inherited handling. Plain Insert without Shift
  // changes no text and is let through without an edit.
  if ((Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) && !Link->Edit()) Key = 0;
}

// Writes a modified link's value when the control is left; the control keeps the
// focus and the error goes on when the field refuses it.
template <class C>
void UpdateOnExit(C* Control) {
  // The exception is rethrown after the focus is taken back, so the rest of the caller's DoExit,
  // with the inherited part, does not run for a control that was not really left.
  try {
    Control->DataLink()->UpdateRecord();
  } catch (...) {
    Control->SetFocus();
    throw;
  }
}

// Tells whether Text equals one of the pieces of List, which are separated by semicolons. With
// "Yes;No", the first piece is 0 to 3 and the second starts at 4 and ends at the size, 6; Start
// then becomes 7 and the loop ends.
Boolean MatchesOneOf(const String& List, const String& Text) {
  std::size_t Start = 0;
  // The test is <= so that an empty last piece counts too: "Y;" has the pieces "Y" and "", and an
  // empty List matches an empty Text. At Start == size, substr gives an empty string and does not
  // throw.
  while (Start <= List.size()) {
    std::size_t E = List.find(u';', Start);
    if (E == String::npos) E = List.size();
    if (SameText(List.substr(Start, E - Start), Text)) return true;
    Start = E + 1;
  }
  return false;
}

// Without a semicolon, find gives npos and substr returns the whole list, so "Yes;Y" gives "Yes"
// and "Yes" gives itself.
String FirstOf(const String& List) { return List.substr(0, List.find(u';')); }

}  // namespace

// ---- TDataAware -----------------------------------------------------------------------------------------
TDataAware::TDataAware(TComponent* Self) : FDataLink(new TFieldDataLink), FSelf(Self) { FDataLink->Control = Self; }
// The pointer is cleared after the delete because DataAwareNotification tests it before it looks
// at the link's data source.
TDataAware::~TDataAware() {
  delete FDataLink;
  FDataLink = nullptr;
}

// The free notification follows the source: dropped from the old one, asked of the new one. It is
// what makes the control hear of the source's destruction, in DataAwareNotification; without it
// the link would keep a pointer to a destroyed source. Null detaches the control.
void TDataAware::SetDataSource(TDataSource* Value) {
  TDataSource* Old = FDataLink->GetDataSource();
  if (Value == Old) return;
  if (Old) Old->RemoveFreeNotification(FSelf);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(FSelf);
}

// Called from the Notification override of each control, as TDataAware is not itself a component.
// The link is changed directly, not through SetDataSource, since the source is going away and its
// notification list needs no more upkeep.
void TDataAware::DataAwareNotification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->GetDataSource()) FDataLink->SetDataSource(nullptr);
}

// Display chooses the field's formatted text for showing; otherwise the text is the one meant for
// editing. Without a field, a control being designed shows its own name so it can be recognised on
// the form, and a running one shows nothing.
String TDataAware::FieldOrNameText(Boolean Display) const {
  if (TField* F = FDataLink->Field()) return Display ? F->DisplayText() : F->Text();
  return Designing(FSelf) ? FSelf->Name() : String();
}

// T is the control class: ReadOnly goes through its own accessors, as a control may have to set
// its base class along with the link, while the data properties come from TDataAware for every
// user of the macro.
#define ZEL_PUBLISH_DATA(P, T)                                                         \
  (P).Property(u"DataField", &TDataAware::GetDataField, &TDataAware::SetDataField)     \
      .Property(u"DataSource", &TDataAware::GetDataSource, &TDataAware::SetDataSource) \
      .Property(u"ReadOnly", &T::GetReadOnly, &T::SetReadOnly, Default(false))

// ---- TDBEdit ----------------------------------------------------------------------------------------------
TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner), TDataAware(this) {
  // The link calls these three: DataChange to show the field, EditingChange when the record enters
  // or leaves editing, and UpdateData when the text must go to the field.
  FDataLink->OnDataChange = Bind(this, &TDBEdit::DataChange);
  FDataLink->OnEditingChange = Bind(this, &TDBEdit::EditingChange);
  FDataLink->OnUpdateData = Bind(this, &TDBEdit::UpdateData);
}

// Each Default must equal the value a new control has. A property at its default is left out when
// a form is written, so a mismatch would change the value when the form is read back. The same
// holds for the other RegisterMembers here.
void TDBEdit::RegisterMembers() {
  Published<TDBEdit> P;
  P.Property(u"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, Default(true))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(true))
      .Property(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, Default(bsSingle))
      .Property(u"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, Default(ecNormal))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar, Default(0))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange);
  ZEL_PUBLISH_DATA(P, TDBEdit);
  PublishWinCommon(P);
}

// Sets both sides: the link then refuses to edit, and the edit itself takes no typing.
// EditingChange later recomputes the edit's side from the link.
void TDBEdit::SetReadOnly(Boolean Value) {
  FDataLink->SetReadOnly(Value);
  TCustomEdit::SetReadOnly(Value);
}

void TDBEdit::DataChange(TObject*) {
  // While the flag is set, Change does not call Modified, so showing a field's value does not mark
  // the record as changed by the user.
  FLoading = true;
  if (TField* F = Field()) {
    // The mask comes before the text, so that the new text is set under the mask of its own field
    // and not that of the field shown before.
    SetEditMask(F->EditMask);
    // The edit text is shown just when the user can work on it, with the focus here and a field
    // that can be modified; in other cases the formatted display text is shown.
    SetText(Focused() && FDataLink->CanModify() ? F->Text() : F->DisplayText());
  } else {
    SetEditMask(String());
    SetText(FieldOrNameText(true));
  }
  FLoading = false;
}

// The edit stays read-only until the record is being edited. A key first passes EditKeyAllowed or
// EditKeyDown, whose Edit() call starts editing, and only then goes to the inherited code. The
// base setter is called by name: TDBEdit::SetReadOnly would also write the state into the link,
// and the link would then refuse to edit.
void TDBEdit::EditingChange(TObject*) { TCustomEdit::SetReadOnly(FDataLink->GetReadOnly() || !FDataLink->Editing()); }

void TDBEdit::UpdateData(TObject*) {
  if (TField* F = Field()) F->SetText(GetText());
}

void TDBEdit::KeyDown(Word& Key, TShiftState Shift) {
  EditKeyDown(FDataLink, Key, Shift);
  // A key set to 0 by EditKeyDown was refused and must not reach the inherited code, which would
  // act on it.
  if (Key) TCustomMaskEdit::KeyDown(Key, Shift);
}
void TDBEdit::KeyPress(Char& Key) {
  if (EditKeyAllowed(FDataLink, Key, this)) TCustomMaskEdit::KeyPress(Key);
}
// Marks the link as modified, which is what later makes UpdateRecord in DoExit call UpdateData.
// The inherited Change runs in both cases, so OnChange handlers also hear of values that come from
// the field.
void TDBEdit::Change() {
  if (!FLoading) FDataLink->Modified();
  TCustomMaskEdit::Change();
}
// The value is written before the inherited DoExit; when the field refuses it, the exception
// leaves from UpdateOnExit and the inherited part is not reached.
void TDBEdit::DoExit() {
  UpdateOnExit(this);
  TCustomMaskEdit::DoExit();
}
// When designing, the control is refreshed once its properties are all read, so that it shows the
// field or, without one, its name.
void TDBEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  if (Designing(this)) DataChange(this);
}
void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBText ----------------------------------------------------------------------------------------------
TDBText::TDBText(TComponent* AOwner) : TCustomLabel(AOwner), TDataAware(this) {
  FAutoSize = false;
  // An ampersand in the data is drawn as it is, not taken as the mark of an accelerator key: "A&B"
  // stays "A&B".
  FShowAccelChar = false;
  FDataLink->OnDataChange = Bind(this, &TDBText::DataChange);
}

// The data properties are listed by hand instead of with ZEL_PUBLISH_DATA, which would also
// publish ReadOnly; a label that writes nothing has no use for it.
void TDBText::RegisterMembers() {
  Published<TDBText> P;
  P.Property(u"Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment, Default(taLeftJustify))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TCustomLabel::SetAutoSize, Default(false))
      .Property(u"DataField", &TDataAware::GetDataField, &TDataAware::SetDataField)
      .Property(u"DataSource", &TDataAware::GetDataSource, &TDataAware::SetDataSource)
      .Property(u"Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent, Default(false))
      .Property(u"WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap, Default(false));
  PublishWinCommon(P);
}

void TDBText::DoDrawText(TRect& Rect, UINT Flags) {
  // The label draws the field's text (or the name) in place of its caption.
  String Saved = FText;
  // FText is swapped directly, so no property setter runs in the middle of drawing. The caption
  // must be put back on both ways out, normal and by exception, or the field's text would remain
  // as the label's caption.
  FText = FieldOrNameText(true);
  try {
    TCustomLabel::DoDrawText(Rect, Flags);
  } catch (...) {
    FText = Saved;
    throw;
  }
  FText = Saved;
}

// No text is stored here, since DoDrawText fetches it at each drawing. A new value therefore needs
// just a new size, for a label that sizes itself, and a repaint.
void TDBText::DataChange(TObject*) {
  AdjustSize();
  Invalidate();
}
void TDBText::Loaded() {
  TCustomLabel::Loaded();
  if (Designing(this)) DataChange(this);
}
void TDBText::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBMemo and TDBRichEdit --------------------------------------------------------------------------------

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner), TDataAware(this) {
  FDataLink->OnDataChange = Bind(this, &TDBMemo::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBMemo::UpdateData);
}

// Publishes what the two memo classes have in common. T is the class being registered and M the
// one whose AutoDisplay and ReadOnly accessors are used; both callers pass the same class for the
// two.
template <class T, class M>
static void PublishMemo(Published<T>& P) {
  P.Property(u"Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment, Default(taLeftJustify))
      .Property(u"AutoDisplay", &M::GetAutoDisplay, &M::SetAutoDisplay, Default(true))
      .Property(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, Default(true))
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, Default(ssNone))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns, Default(true))
      .Property(u"WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs, Default(false))
      .Property(u"WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange);
  ZEL_PUBLISH_DATA(P, M);
  PublishWinCommon(P);
}

void TDBMemo::RegisterMembers() {
  Published<TDBMemo> P;
  PublishMemo<TDBMemo, TDBMemo>(P);
}

// As in TDBEdit, the link and the inherited edit are set together, so that neither accepts changes
// the other would refuse.
void TDBMemo::SetReadOnly(Boolean Value) {
  FDataLink->SetReadOnly(Value);
  TCustomEdit::SetReadOnly(Value);
}
// Turning it on shows the current field's text at once. Turning it off leaves the text now shown
// and takes effect at a later DataChange, provided the memo is not marked as loaded.
void TDBMemo::SetAutoDisplay(Boolean Value) {
  if (Value == FAutoDisplay) return;
  FAutoDisplay = Value;
  if (Value) LoadMemo();
}
void TDBMemo::LoadMemo() {
  // The flag is set first because DataChange reads it to choose between the text and the
  // placeholder.
  FMemoLoaded = true;
  DataChange(this);
}
// With AutoDisplay off and the memo not loaded yet, the field's name stands in brackets for its
// text: a field displayed as Notes shows "(Notes)". Enter or a double click then calls LoadMemo.
// Otherwise the edit text is shown, or the control's name when it is designed without a field.
void TDBMemo::DataChange(TObject*) {
  FLoading = true;
  TField* F = Field();
  if (F && !FAutoDisplay && !FMemoLoaded)
    SetText(u"(" + F->DisplayName() + u")");
  else
    SetText(FieldOrNameText(false));
  // The loaded state lasts as long as there is a field, so after one LoadMemo the following
  // records show their text too. Losing the field brings the placeholder back for the next one.
  if (!F) FMemoLoaded = false;
  FLoading = false;
}
void TDBMemo::UpdateData(TObject*) {
  if (TField* F = Field()) F->SetText(GetText());
}
void TDBMemo::KeyDown(Word& Key, TShiftState Shift) {
  if (FMemoLoaded || !Field()) EditKeyDown(FDataLink, Key, Shift);
  if (Key) TCustomMemo::KeyDown(Key, Shift);
}
void TDBMemo::KeyPress(Char& Key) {
  // Tested before EditKeyAllowed, which counts Enter among the keys that change the text and would
  // ask for an edit. Here Enter is a command to load, so it is swallowed and no line break is
  // inserted.
  if (Field() && !FMemoLoaded && Key == 13) {
    LoadMemo();
    Key = 0;
    return;
  }
  if (EditKeyAllowed(FDataLink, Key, this)) TCustomMemo::KeyPress(Key);
}
void TDBMemo::Change() {
  // FLoading keeps both the placeholder and the loaded text from being marked as the user's
  // change, which would send them to the field through UpdateData.
  if (!FLoading) FDataLink->Modified();
  TCustomMemo::Change();
}
void TDBMemo::DoExit() {
  UpdateOnExit(this);
  TCustomMemo::DoExit();
}
// Loads before the inherited DblClick, so that a handler run from there finds the memo's text and
// not the placeholder.
void TDBMemo::DblClick() {
  if (!FMemoLoaded && Field()) LoadMemo();
  TCustomMemo::DblClick();
}
void TDBMemo::Loaded() {
  TCustomMemo::Loaded();
  if (Designing(this)) DataChange(this);
}
void TDBMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMemo::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// The members below follow those of TDBMemo on another base class, with their own FLoading,
// FAutoDisplay and FMemoLoaded. The code is not shared, so a change meant for both classes has to
// be made in both.
TDBRichEdit::TDBRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner), TDataAware(this) {
  FDataLink->OnDataChange = Bind(this, &TDBRichEdit::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBRichEdit::UpdateData);
}
void TDBRichEdit::RegisterMembers() {
  Published<TDBRichEdit> P;
  P.Property(u"HideScrollBars", &TCustomRichEdit::GetHideScrollBars, &TCustomRichEdit::SetHideScrollBars, Default(true))
      .Property(u"PlainText", &TCustomRichEdit::GetPlainText, &TCustomRichEdit::SetPlainText, Default(false))
      .Event(u"OnSelectionChange", &TCustomRichEdit::OnSelectionChange);
  // Just the properties special to rich edits are added above; the rest, data properties included,
  // come from the function shared with TDBMemo.
  PublishMemo<TDBRichEdit, TDBRichEdit>(P);
}
void TDBRichEdit::SetReadOnly(Boolean Value) {
  FDataLink->SetReadOnly(Value);
  TCustomEdit::SetReadOnly(Value);
}
void TDBRichEdit::SetAutoDisplay(Boolean Value) {
  if (Value == FAutoDisplay) return;
  FAutoDisplay = Value;
  if (Value) LoadMemo();
}
void TDBRichEdit::LoadMemo() {
  FMemoLoaded = true;
  DataChange(this);
}
// Chooses as TDBMemo::DataChange does: the bracketed field name while the text waits to be loaded,
// the field's edit text otherwise. FLoading is set around both so that neither counts as typing.
void TDBRichEdit::DataChange(TObject*) {
  FLoading = true;
  TField* F = Field();
  if (F && !FAutoDisplay && !FMemoLoaded)
    SetText(u"(" + F->DisplayName() + u")");
  else
    SetText(FieldOrNameText(false));
  if (!F) FMemoLoaded = false;
  FLoading = false;
}
// The control's text goes to the field by way of GetText, the counterpart of the SetText in
// DataChange.
void TDBRichEdit::UpdateData(TObject*) {
  if (TField* F = Field()) F->SetText(GetText());
}
void TDBRichEdit::KeyDown(Word& Key, TShiftState Shift) {
  EditKeyDown(FDataLink, Key, Shift);
  if (Key) TCustomRichEdit::KeyDown(Key, Shift);
}
void TDBRichEdit::KeyPress(Char& Key) {
  // As in TDBMemo, Enter loads waiting text and must be caught before EditKeyAllowed asks for an
  // edit.
  if (Field() && !FMemoLoaded && Key == 13) {
    LoadMemo();
    Key = 0;
    return;
  }
  if (EditKeyAllowed(FDataLink, Key, this)) TCustomRichEdit::KeyPress(Key);
}
void TDBRichEdit::Change() {
  if (!FLoading) FDataLink->Modified();
  TCustomRichEdit::Change();
}
void TDBRichEdit::DoExit() {
  UpdateOnExit(this);
  TCustomRichEdit::DoExit();
}
void TDBRichEdit::DblClick() {
  if (!FMemoLoaded && Field()) LoadMemo();
  TCustomRichEdit::DblClick();
}
void TDBRichEdit::Loaded() {
  TCustomRichEdit::Loaded();
  if (Designing(this)) DataChange(this);
}
void TDBRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomRichEdit::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBListBox and TDBComboBox -----------------------------------------------------------------------------
TDBListBox::TDBListBox(TComponent* AOwner) : TCustomListBox(AOwner), TDataAware(this) {
  FDataLink->OnDataChange = Bind(this, &TDBListBox::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBListBox::UpdateData);
}
void TDBListBox::RegisterMembers() {
  Published<TDBListBox> P;
  stdctrls_detail::PublishListBox(P);
  ZEL_PUBLISH_DATA(P, TDBListBox);
}
// Selects the item equal to the field's text. A value not in the list, or no field at all, gives
// -1 and clears the selection. FSetting covers SetItemIndex, so a Click raised by it is not taken
// for a pick by the user.
void TDBListBox::DataChange(TObject*) {
  FSetting = true;
  SetItemIndex(Field() ? GetItems()->IndexOf(Field()->Text()) : -1);
  FSetting = false;
}
// The selected item's text is written, not its index, so reordering the items does not change the
// meaning of stored values. With nothing selected the field gets an empty text.
void TDBListBox::UpdateData(TObject*) {
  if (!Field()) return;
  const Integer I = GetItemIndex();
  Field()->SetText(I >= 0 ? GetItems()->Strings(I) : String());
}
void TDBListBox::Click() {
  if (!FSetting) {
    // A pick the link cannot take is undone: the list shows the field's value again.
    if (!FDataLink->Edit()) {
      DataChange(this);
      return;
    }
    // Marks the pick as a change; the field itself gets it when the link asks UpdateData, at the
    // latest when DoExit updates the record.
    FDataLink->Modified();
  }
  TCustomListBox::Click();
}
void TDBListBox::DoExit() {
  UpdateOnExit(this);
  TCustomListBox::DoExit();
}
void TDBListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

TDBComboBox::TDBComboBox(TComponent* AOwner) : TCustomComboBox(AOwner), TDataAware(this) {
  FDataLink->OnDataChange = Bind(this, &TDBComboBox::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBComboBox::UpdateData);
}
void TDBComboBox::RegisterMembers() {
  Published<TDBComboBox> P;
  P.Property(u"Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle, Default(csDropDown))
      .Property(u"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, Default(ecNormal))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount, Default(8))
      .Property(u"ItemHeight", &TCustomComboBox::ItemHeightValue, &TCustomComboBox::SetItemHeight, Default(16))
      .Property(u"Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems)
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange)
      .Event(u"OnDrawItem", &TCustomComboBox::OnDrawItem)
      .Event(u"OnDropDown", &TCustomComboBox::OnDropDown)
      .Event(u"OnMeasureItem", &TCustomComboBox::OnMeasureItem);
  ZEL_PUBLISH_DATA(P, TDBComboBox);
  PublishWinCommon(P);
}
// Shows the field's value, by selection if possible. With the items Red and Green, "Green" selects
// item 1. "Blue" is not in the list: a combo box with an edit part shows it as text, while one
// without can only show no selection, index -1.
void TDBComboBox::ShowValue() {
  FSetting = true;
  const String V = FieldOrNameText(false);
  const Integer I = GetItems()->IndexOf(V);
  if (I >= 0 || !HasEdit())
    SetItemIndex(I);
  else
    SetText(V);
  FSetting = false;
}
void TDBComboBox::DataChange(TObject*) { ShowValue(); }
void TDBComboBox::UpdateData(TObject*) {
  if (Field()) Field()->SetText(GetText());
}
// Has its own key test instead of EditKeyAllowed: Enter does not change a combo box's text and
// needs no edit. Keys that pass here and still change the text, such as Ctrl+V, are held to the
// same rule by Change, which asks the link again.
void TDBComboBox::KeyPress(Char& Key) {
  if (Key == 27) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  if ((Key == 8 || Key >= 32) && !FDataLink->Edit()) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  TCustomComboBox::KeyPress(Key);
}
// Both picks and typed text arrive here. If the link refuses to edit, ShowValue puts the field's
// value back and the inherited Change is skipped, so no handler hears of a change that did not
// last.
void TDBComboBox::Change() {
  // Text set by ShowValue or read from the form's stream is not the user's and must not start an
  // edit.
  if (!FSetting && !Loading(this)) {
    if (!FDataLink->Edit()) {
      ShowValue();
      return;
    }
    FDataLink->Modified();
  }
  TCustomComboBox::Change();
}
void TDBComboBox::DoExit() {
  UpdateOnExit(this);
  TCustomComboBox::DoExit();
}
void TDBComboBox::Loaded() {
  TCustomComboBox::Loaded();
  if (Designing(this)) ShowValue();
}
void TDBComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBCheckBox --------------------------------------------------------------------------------------------
TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner), TDataAware(this) {
  FDataLink->OnDataChange = Bind(this, &TDBCheckBox::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBCheckBox::UpdateData);
}
void TDBCheckBox::RegisterMembers() {
  Published<TDBCheckBox> P;
  P.Property(u"Alignment", &TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment, Default(taRightJustify))
      .Property(u"AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::ValueChecked)
      .Property(u"ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::ValueUnchecked);
  ZEL_PUBLISH_DATA(P, TDBCheckBox);
  PublishWinCommon(P);
}
// Sets the state from the field, the tests going from special to general. With ValueChecked
// "True;Yes", the text "Yes" checks the box; a text in neither list shows grayed, and without a
// field the box is unchecked. The checked list is searched first, so it wins for a value that
// stands in both.
void TDBCheckBox::DataChange(TObject*) {
  TCheckBoxState S = cbUnchecked;
  if (TField* F = Field()) {
    // Null is tested before the Boolean case, because a null field read as a Boolean would look
    // like False and show unchecked instead of grayed.
    if (F->IsNull())
      S = cbGrayed;
    else if (Is<TBooleanField>(F))
      S = F->GetAsBoolean() ? cbChecked : cbUnchecked;
    else if (MatchesOneOf(ValueChecked, F->Text()))
      S = cbChecked;
    else if (MatchesOneOf(ValueUnchecked, F->Text()))
      S = cbUnchecked;
    else
      S = cbGrayed;
  }
  // The state is stored directly and not through Toggle, which would ask the link to edit and mark
  // the record as modified.
  FState = S;
  Invalidate();
}
// The reverse of DataChange: grayed makes the field null, and the other states write the first
// text of their list, so "True;Yes" stores "True". A Boolean field is also written as text here,
// although DataChange reads it without the lists; the first entries must then be texts that such a
// field accepts.
void TDBCheckBox::UpdateData(TObject*) {
  TField* F = Field();
  if (!F) return;
  if (GetState() == cbGrayed)
    F->Clear();
  else
    F->SetText(FirstOf(GetState() == cbChecked ? ValueChecked : ValueUnchecked));
}
// Editing must be granted before the state changes, so a refused click leaves the box as it was.
// Modified comes after, when the new state is in place for UpdateData.
void TDBCheckBox::Toggle() {
  if (!FDataLink->Edit()) return;
  TCustomCheckBox::Toggle();
  FDataLink->Modified();
}
void TDBCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomCheckBox::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBRadioGroup ------------------------------------------------------------------------------------------
TDBRadioGroup::TDBRadioGroup(TComponent* AOwner)
    : TCustomRadioGroup(AOwner), TDataAware(this), FValues(new TStringList) {
  FDataLink->OnDataChange = Bind(this, &TDBRadioGroup::DataChange);
  FDataLink->OnUpdateData = Bind(this, &TDBRadioGroup::UpdateData);
}
TDBRadioGroup::~TDBRadioGroup() { delete FValues; }

void TDBRadioGroup::RegisterMembers() {
  Published<TDBRadioGroup> P;
  P.Property(u"Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns, Default(1))
      .Property(u"Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems)
      .Property(u"Values", &TDBRadioGroup::GetValues, &TDBRadioGroup::SetValues)
      .Event(u"OnChange", &TDBRadioGroup::OnChange);
  ZEL_PUBLISH_DATA(P, TDBRadioGroup);
  PublishWinCommon(P);
}

// The text stored for a button: its line in Values, or its caption where Values is too short. With
// the items Small, Medium, Large and the values S, M, index 2 gives "Large". An empty line within
// Values counts as a value and does not fall back to the caption. Index -1, no button chosen,
// gives an empty text.
String TDBRadioGroup::ValueOf(Integer Index) const {
  if (Index < 0) return {};
  if (Index < FValues->Count()) return FValues->Strings(Index);
  return Index < GetItems()->Count() ? GetItems()->Strings(Index) : String();
}

// Selects the first button whose ValueOf equals Value exactly, upper and lower case being
// distinct. A value that no button has clears the selection but is still kept in FValue, so
// UpdateData would write back the same text and not lose it.
void TDBRadioGroup::SetValue(const String& Value) {
  FSetting = true;
  Integer Found = -1;
  for (Integer I = 0; I < GetItems()->Count(); ++I)
    if (ValueOf(I) == Value) {
      Found = I;
      break;
    }
  SetItemIndex(Found);
  FSetting = false;
  // The selection above is set even for an equal value, since Items or Values may have changed in
  // the meantime. OnChange is kept for a real change of value.
  if (Value == FValue) return;
  FValue = Value;
  if (OnChange) OnChange(this);
}

void TDBRadioGroup::DataChange(TObject*) { SetValue(Field() ? Field()->Text() : String()); }
// Writes FValue and not the text of the selected button, so FValue must be current before the link
// is marked as modified; Click sees to that.
void TDBRadioGroup::UpdateData(TObject*) {
  if (Field()) Field()->SetText(FValue);
}
void TDBRadioGroup::Click() {
  if (!FSetting) {
    if (!FDataLink->Edit()) {
      // Back to the item of the value the field has.
      FSetting = true;
      Integer Found = -1;
      // FValue still holds the value from before the click, as it is changed only once Edit has
      // succeeded. The search stops at the first match, like the one in SetValue, so the same
      // button comes back.
      for (Integer I = 0; I < GetItems()->Count() && Found < 0; ++I)
        if (ValueOf(I) == FValue) Found = I;
      SetItemIndex(Found);
      FSetting = false;
      return;
    }
    // The new value is in place before Modified and OnChange, so that an update or a handler they
    // lead to reads the button just chosen.
    FValue = ValueOf(GetItemIndex());
    FDataLink->Modified();
    if (OnChange) OnChange(this);
  }
  TCustomRadioGroup::Click();
}
void TDBRadioGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomRadioGroup::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBImage -----------------------------------------------------------------------------------------------
TDBImage::TDBImage(TComponent* AOwner) : TCustomControl(AOwner), TDataAware(this), FPicture(new TPicture) {
  // Paint fills the whole client area itself, so what lies behind the control need not be drawn
  // first.
  FControlStyle.Include(csOpaque);
  // A change inside the picture repaints the control. No OnUpdateData is bound: the image does not
  // write to its field.
  FPicture->OnChange = Bind(this, &TDBImage::PictureChanged);
  FDataLink->OnDataChange = Bind(this, &TDBImage::DataChange);
  SetBounds(FLeft, FTop, 105, 105);
  FColor = clWindow;
  // Keeps the window colour; otherwise the parent's colour would replace it.
  FParentColor = false;
  SetTabStop(true);
}
TDBImage::~TDBImage() { delete FPicture; }

void TDBImage::RegisterMembers() {
  Published<TDBImage> P;
  P.Property(u"AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::AutoDisplay, Default(true))
      .Property(u"BorderStyle", &TDBImage::GetBorderStyle, &TDBImage::SetBorderStyle, Default(bsSingle))
      .Property(u"Center", &TDBImage::GetCenter, &TDBImage::SetCenter, Default(true))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"QuickDraw", &TDBImage::QuickDraw, &TDBImage::QuickDraw, Default(true))
      .Property(u"Stretch", &TDBImage::GetStretch, &TDBImage::SetStretch, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true));
  ZEL_PUBLISH_DATA(P, TDBImage);
  PublishWinCommon(P);
}

// The border is part of the window's extended style, fixed here when the window is made. This is
// why SetBorderStyle has to recreate an existing window; without one, the new value is simply
// picked up at creation.
void TDBImage::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}
void TDBImage::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}
void TDBImage::SetCenter(Boolean Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  Invalidate();
}
void TDBImage::SetStretch(Boolean Value) {
  if (Value == FStretch) return;
  FStretch = Value;
  Invalidate();
}
void TDBImage::PictureChanged(TObject*) { Invalidate(); }
// A graphic field has no record to give a picture from: the image is cleared.
void TDBImage::DataChange(TObject*) { FPicture->SetGraphic(nullptr); }

// Fills the background, then draws the picture stretched, centred or at the top left corner. A
// control being designed shows its name while it has no picture, and the focus rectangle comes
// last so that the picture does not cover it.
void TDBImage::Paint() {
  TCanvas* C = Canvas();
  const TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(R);
  C->SetFont(FFont);
  if (TGraphic* G = FPicture->GetGraphic(); G && !G->Empty()) {
    if (FStretch) {
      C->StretchDraw(R, G);
    } else {
      Integer X = 0, Y = 0;
      if (FCenter) {
        // In a client area 100 wide, a picture 40 wide starts at 30. One 160 wide starts at -30,
        // so a picture too large for the control shows its middle and is cut equally on both
        // sides.
        X = (R.Width() - G->Width()) / 2;
        Y = (R.Height() - G->Height()) / 2;
      }
      C->Draw(X, Y, G);
    }
  } else if (Designing(this)) {
    // DrawText takes a rectangle it may write to, so it gets a copy and R stays whole for the
    // focus rectangle.
    TRect T = R;
    DrawText(C->GetHandle(), Name(), &T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (Focused()) C->DrawFocusRect(R);
}

void TDBImage::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- Lookup controls ----------------------------------------------------------------------------------------
namespace {
// Links a lookup control to its list data and repaints it when that data opens, closes or changes.
// The control owns the link and deletes it in its destructor; the pointer back is a plain
// reference.
class TListSourceLink : public TDataLink {
 public:
  explicit TListSourceLink(TControl* Control) : FControl(Control) {}

 protected:
  void ActiveChanged() override { FControl->Invalidate(); }
  void DataSetChanged() override { FControl->Invalidate(); }

 private:
  TControl* FControl;
};
}  // namespace

// Works with two links: the one from TDataAware for the field being edited, and FListLink for the
// data set the list is taken from. Each has its own data source and its own free notification.
TDBLookupControl::TDBLookupControl(TComponent* AOwner)
    : TCustomControl(AOwner), TDataAware(this), FListLink(new TListSourceLink(this)) {
  FDataLink->OnDataChange = Bind(this, &TDBLookupControl::DataChange);
  FColor = clWindow;
  FParentColor = false;
  SetTabStop(true);
}
TDBLookupControl::~TDBLookupControl() { delete FListLink; }

// Follows the same steps as TDataAware::SetDataSource, so that Notification hears when the list
// source is destroyed and can detach it.
void TDBLookupControl::SetListSource(TDataSource* Value) {
  TDataSource* Old = FListLink->GetDataSource();
  if (Value == Old) return;
  if (Old) Old->RemoveFreeNotification(this);
  FListLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

Integer TDBLookupControl::ListRowCount() const { return FListLink->RecordCount(); }

void TDBLookupControl::DataChange(TObject*) { Invalidate(); }

void TDBLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
  // A separate test and not an else: one data source may serve both links, and then both have to
  // let go of it.
  if (Operation == opRemove && FListLink && AComponent == FListLink->GetDataSource()) FListLink->SetDataSource(nullptr);
}

// Shared by the two lookup controls. The member pointers name TDBLookupControl, the common base,
// so T is needed just for the type of the registration object.
template <class T>
static void PublishLookup(Published<T>& P) {
  P.Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"KeyField", &TDBLookupControl::KeyField, &TDBLookupControl::KeyField)
      .Property(u"ListField", &TDBLookupControl::ListField, &TDBLookupControl::ListField)
      .Property(u"ListFieldIndex", &TDBLookupControl::ListFieldIndex, &TDBLookupControl::ListFieldIndex, Default(0))
      .Property(u"ListSource", &TDBLookupControl::GetListSource, &TDBLookupControl::SetListSource)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnEnter", &TWinControl::OnEnter)
      .Event(u"OnExit", &TWinControl::OnExit)
      .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
      .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
      .Event(u"OnKeyUp", &TWinControl::OnKeyUp);
  ZEL_PUBLISH_DATA(P, TDBLookupControl);
  PublishWinCommon(P);
}

TDBLookupListBox::TDBLookupListBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
  SetBounds(FLeft, FTop, 121, 97);
}
void TDBLookupListBox::RegisterMembers() {
  Published<TDBLookupListBox> P;
  P.Property(u"BorderStyle", &TDBLookupListBox::GetBorderStyle, &TDBLookupListBox::SetBorderStyle, Default(bsSingle))
      .Property(u"RowCount", &TDBLookupListBox::GetRowCount, &TDBLookupListBox::SetRowCount, Default(7));
  PublishLookup(P);
}
// The height of one row: a digit in the control's font, plus one pixel. SetRowCount uses it to
// size the control and Paint to place the focus, so the two agree.
Integer TDBLookupListBox::ItemHeight() {
  TCanvas* C = stdctrls_detail::MeasureCanvas(FFont);
  return C->TextHeight(u"0") + 1;
}
void TDBLookupListBox::CreateParams(TCreateParams& Params) {
  TDBLookupControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}
void TDBLookupListBox::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
  // The frame is part of the height, so a border change has to size the control again to keep the
  // same number of rows.
  SetRowCount(FRowCount);
}
// Sizes the control to whole rows. With 7 rows, an item height of 14 and a single border, the
// height is 7 * 14 + 4 = 102. Counts outside 1 to 100 are moved to the nearer limit, so 0 gives 1.
void TDBLookupListBox::SetRowCount(Integer Value) {
  FRowCount = std::clamp<Integer>(Value, 1, 100);
  // While the form is read, the count is just kept: the font and border that decide the height may
  // still be to come. Loaded calls again with the stored count.
  if (Loading(this)) return;
  // The sunken edge takes 2 pixels at the top and 2 at the bottom.
  const Integer Frame = FBorderStyle == bsSingle ? 4 : 0;
  SetBounds(FLeft, FTop, FWidth, FRowCount * ItemHeight() + Frame);
}
void TDBLookupListBox::Loaded() {
  TDBLookupControl::Loaded();
  SetRowCount(FRowCount);
}
void TDBLookupListBox::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(FFont);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(ClientRect());
  // No list record to show; the focus sits where the first row would be.
  if (Focused()) C->DrawFocusRect(Rect(0, 0, ClientWidth(), ItemHeight()));
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
  SetBounds(FLeft, FTop, 145, 24);
}
void TDBLookupComboBox::RegisterMembers() {
  Published<TDBLookupComboBox> P;
  P.Property(u"DropDownAlign", &TDBLookupComboBox::DropDownAlign, &TDBLookupComboBox::DropDownAlign, Default(daLeft))
      .Property(u"DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::DropDownRows, Default(7))
      .Property(u"DropDownWidth", &TDBLookupComboBox::DropDownWidth, &TDBLookupComboBox::DropDownWidth, Default(0))
      .Event(u"OnCloseUp", &TDBLookupComboBox::OnCloseUp)
      .Event(u"OnDropDown", &TDBLookupComboBox::OnDropDown);
  PublishLookup(P);
}
void TDBLookupComboBox::CreateParams(TCreateParams& Params) {
  TDBLookupControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}
// The button takes the right end of the client area, as wide as a vertical scroll bar: at 141
// pixels and a bar of 17 it covers 124 to 141. Paint and MouseDown both use this rectangle, so the
// spot that reacts is the one drawn.
TRect TDBLookupComboBox::ButtonRect() {
  const Integer W = GetSystemMetrics(SM_CXVSCROLL);
  return Rect(ClientWidth() - W, 0, ClientWidth(), ClientHeight());
}
void TDBLookupComboBox::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(FFont);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  TRect R = ClientRect();
  // The fill stops at the button, which DrawFrameControl paints by itself, pushed or not after
  // FPressed.
  R.Right = ButtonRect().Left;
  C->FillRect(R);
  if (Focused()) {
    TRect F = R;
    InflateRect(&F, -1, -1);
    C->DrawFocusRect(F);
  }
  TRect B = ButtonRect();
  DrawFrameControl(C->GetHandle(), &B, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FPressed ? DFCS_PUSHED : 0));
}
void TDBLookupComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TDBLookupControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || Designing(this)) return;
  if (CanFocus()) SetFocus();
  const TRect B = ButtonRect();
  // ButtonRect reaches from top to bottom of the control, so comparing X is enough. A press left
  // of it only takes the focus.
  if (X >= B.Left) {
    FPressed = true;
    Invalidate();
    // The list holds the list data set's records: with none there is nothing to drop down.
    if (OnDropDown) OnDropDown(this);
  }
}
void TDBLookupComboBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TDBLookupControl::MouseUp(Button, Shift, X, Y);
  // FPressed is set only by a press on the button, so OnCloseUp follows an OnDropDown and is not
  // raised for other clicks. It is cleared before the handler runs.
  if (!FPressed) return;
  FPressed = false;
  Invalidate();
  if (OnCloseUp) OnCloseUp(this);
}

// ---- TDBNavigator -------------------------------------------------------------------------------------------
class TDBNavigator::TNavDataLink : public TDataLink {
 public:
  explicit TNavDataLink(TDBNavigator* Nav) : FNav(Nav) {}

 protected:
  void ActiveChanged() override { FNav->UpdateButtons(); }
  void DataSetChanged() override { FNav->UpdateButtons(); }
  void EditingChanged() override { FNav->UpdateButtons(); }

 private:
  TDBNavigator* FNav;
};

namespace {

// In the order of TNavigateBtn: the constructor and HintsChanged use a button's number as index,
// so a new button needs its text at the same place.
const char16_t* const NavHints[10] = {u"First record",  u"Prior record", u"Next record",    u"Last record",
                                      u"Insert record", u"Delete record", u"Edit record",   u"Post edit",
                                      u"Cancel edit",   u"Refresh data"};

// Draws the glyph of a navigator button: arrows, bars and signs in black on a
// background that the button treats as transparent (its bottom-left pixel).
void DrawNavGlyph(TBitmap* B, TNavigateBtn Kind) {
  B->SetWidth(16);
  B->SetHeight(16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetStyle(bsSolid);
  // No shape below reaches the bottom-left pixel, so it keeps this colour and marks the background
  // as transparent.
  C->Brush()->SetColor(clOlive);
  C->FillRect(Rect(0, 0, 16, 16));
  C->Brush()->SetColor(clBlack);
  C->Pen()->SetColor(clBlack);
  // A triangle with its tip at height 8 and its base from 3 to 13. A Tip smaller than Base points
  // left: Tri(5, 10) has the corners (5, 8), (10, 3) and (10, 13); Tri(10, 5) points right.
  auto Tri = [&](Integer Tip, Integer Base) {
    const TPoint P[3] = {{Tip, 8}, {Base, 3}, {Base, 13}};
    C->Polygon(P, 3);
  };
  switch (Kind) {
    case nbFirst: C->FillRect(Rect(3, 3, 5, 14)); Tri(6, 11); break;
    case nbPrior: Tri(5, 10); break;
    case nbNext: Tri(10, 5); break;
    case nbLast: Tri(9, 4); C->FillRect(Rect(11, 3, 13, 14)); break;
    case nbInsert: C->FillRect(Rect(7, 3, 9, 13)); C->FillRect(Rect(3, 7, 13, 9)); break;
    case nbDelete: C->FillRect(Rect(3, 7, 13, 9)); break;
    case nbEdit: {
      const TPoint P[4] = {{3, 13}, {4, 10}, {11, 3}, {13, 5}};
      C->Polygon(P, 4);
      break;
    }
    case nbPost: {
      C->Pen()->SetWidth(2);
      C->MoveTo(3, 8);
      C->LineTo(6, 12);
      C->LineTo(13, 4);
      break;
    }
    case nbCancel: {
      C->Pen()->SetWidth(2);
      C->MoveTo(4, 4);
      C->LineTo(12, 12);
      C->MoveTo(12, 4);
      C->LineTo(4, 12);
      break;
    }
    case nbRefresh: {
      C->Pen()->SetWidth(2);
      // The brush is cleared for the open circle and made solid again for the arrow head, which
      // must be filled.
      C->Brush()->SetStyle(bsClear);
      C->Arc(3, 3, 13, 13, 13, 8, 8, 3);
      C->Brush()->SetStyle(bsSolid);
      const TPoint P[3] = {{8, 1}, {8, 6}, {5, 3}};
      C->Polygon(P, 3);
      break;
    }
  }
}

}  // namespace

// Makes all ten buttons, hidden ones included, so that FButtons can be indexed by TNavigateBtn at
// any time; SetVisibleButtons later just shows or hides them.
TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner), FDataLink(new TNavDataLink(this)), FHints(new TStringList) {
  // The panel holds its own buttons and no others: controls cannot be dropped on it, and it does
  // not take its name as caption.
  FControlStyle.Exclude(csAcceptsControls);
  FControlStyle.Exclude(csSetCaption);
  SetBevelOuter(bvNone);
  SetCaption(String());
  FVisibleButtons = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
  FHints->SetOnChange(Bind(this, &TDBNavigator::HintsChanged));
  for (Integer I = 0; I < 10; ++I) {
    auto* B = new TNavButton(this);
    B->Index = static_cast<TNavigateBtn>(I);
    DrawNavGlyph(B->Glyph(), B->Index);
    B->SetHint(NavHints[I]);
    B->OnClick = Bind(this, &TDBNavigator::ButtonClicked);
    B->SetParent(this);
    FButtons[I] = B;
  }
  // The size is set after the loop because ArrangeButtons and UpdateButtons test just FButtons[0]
  // and then use all ten. A width of 241 gives ten buttons of 24 pixels and one left over, which
  // goes to the first.
  SetBounds(FLeft, FTop, 241, 25);
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  delete FDataLink;
  delete FHints;
}

void TDBNavigator::RegisterMembers() {
  Published<TDBNavigator> P;
  P.Property(u"ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::ConfirmDelete, Default(true))
      .Property(u"DataSource", &TDBNavigator::GetDataSource, &TDBNavigator::SetDataSource)
      .Property(u"Flat", &TDBNavigator::GetFlat, &TDBNavigator::SetFlat, Default(false))
      .Property(u"Hints", &TDBNavigator::GetHints, &TDBNavigator::SetHints)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(false))
      .Property(u"VisibleButtons", &TDBNavigator::GetVisibleButtons, &TDBNavigator::SetVisibleButtons,
                Default(TNavButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                                   nbRefresh}))
      .Event(u"BeforeAction", &TDBNavigator::BeforeAction)
      .Event(u"OnClick", &TDBNavigator::OnNavClick);
  PublishWinCommon(P);
}

TDataSource* TDBNavigator::GetDataSource() const { return FDataLink->GetDataSource(); }

void TDBNavigator::SetDataSource(TDataSource* Value) {
  TDataSource* Old = FDataLink->GetDataSource();
  if (Value == Old) return;
  if (Old) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  // Called here as well, so the buttons are right even if the new source has no open data set to
  // report.
  UpdateButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->GetDataSource()) {
    FDataLink->SetDataSource(nullptr);
    UpdateButtons();
  }
}

// There is no test for an unchanged value, because Loaded passes FVisibleButtons itself to have it
// applied to the buttons.
void TDBNavigator::SetVisibleButtons(TNavButtonSet Value) {
  FVisibleButtons = Value;
  for (Integer I = 0; I < 10; ++I) FButtons[I]->SetVisible(Value.Contains(static_cast<TNavigateBtn>(I)));
  ArrangeButtons();
}

void TDBNavigator::SetFlat(Boolean Value) {
  FFlat = Value;
  for (TNavButton* B : FButtons) B->SetFlat(Value);
}

// A missing or empty line falls back to the built-in text: with the lines "Start" and "", the
// first button shows "Start", the second "Prior record" and the rest their own defaults.
void TDBNavigator::HintsChanged(TObject*) {
  for (Integer I = 0; I < 10; ++I) {
    const String H = I < FHints->Count() ? FHints->Strings(I) : String();
    FButtons[I]->SetHint(H.empty() ? String(NavHints[I]) : H);
  }
}

void TDBNavigator::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  ArrangeButtons();
  // A navigator placed by the designer is marked as designed after it was made.
  UpdateButtons();
}

void TDBNavigator::Loaded() {
  TCustomPanel::Loaded();
  SetVisibleButtons(FVisibleButtons);
  UpdateButtons();
}

// The visible buttons share the width; the first ones take the pixels left over.
void TDBNavigator::ArrangeButtons() {
  // SetBounds can come before the buttons are made; there is nothing to place then, and the
  // constructor's own SetBounds does it later.
  if (!FButtons[0]) return;
  Integer Count = 0;
  for (Integer I = 0; I < 10; ++I)
    if (FVisibleButtons.Contains(static_cast<TNavigateBtn>(I))) ++Count;
  // Without this, hiding all the buttons would lead to a division by zero below.
  if (Count == 0) return;
  const Integer W = FWidth / Count, Extra = FWidth % Count;
  Integer X = 0, N = 0;
  for (Integer I = 0; I < 10; ++I) {
    if (!FVisibleButtons.Contains(static_cast<TNavigateBtn>(I))) continue;
    // N counts visible buttons, not button numbers, so the spare pixels go to the first ones
    // shown. Four buttons in a width of 242 have W = 60 and Extra = 2 and get 61, 61, 60 and 60,
    // which fills the width exactly.
    const Integer BW = W + (N < Extra ? 1 : 0);
    FButtons[I]->SetBounds(X, 0, BW, FHeight);
    X += BW;
    ++N;
  }
}

// Enables the buttons that make sense in the data set's present state. It changes nothing else, so
// it can be called at any time and as often as needed.
void TDBNavigator::UpdateButtons() {
  if (!FButtons[0]) return;
  TDataSet* D = FDataLink->DataSet();
  const Boolean Active = FDataLink->Active() && D;
  if (Designing(this) || !Active) {
    // Designed, every button shows enabled; running without an open data set, none is.
    for (TNavButton* B : FButtons) B->SetEnabled(Designing(this));
    return;
  }
  const Boolean CanModify = D->GetCanModify(), Editing = FDataLink->Editing();
  // At the first record there is nowhere further back to go, and at the end nowhere further on. An
  // empty data set is at both ends at once, which turns off all four moves and, below, Delete.
  FButtons[nbFirst]->SetEnabled(!D->Bof());
  FButtons[nbPrior]->SetEnabled(!D->Bof());
  FButtons[nbNext]->SetEnabled(!D->Eof());
  FButtons[nbLast]->SetEnabled(!D->Eof());
  FButtons[nbInsert]->SetEnabled(CanModify);
  FButtons[nbDelete]->SetEnabled(CanModify && !(D->Bof() && D->Eof()));
  // Edit is offered while the record is not being edited, Post and Cancel while it is, so they are
  // not enabled together.
  FButtons[nbEdit]->SetEnabled(CanModify && !Editing);
  FButtons[nbPost]->SetEnabled(Editing);
  FButtons[nbCancel]->SetEnabled(Editing);
  FButtons[nbRefresh]->SetEnabled(true);
}

void TDBNavigator::ButtonClicked(TObject* Sender) {
  if (auto* B = dynamic_cast<TNavButton*>(Sender)) BtnClick(B->Index);
}

// Carries out a button's action; ButtonClicked leads here. BeforeAction runs first, and an
// exception from it stops both the action and OnNavClick. Without an open data set nothing is
// done, yet OnNavClick is still raised.
void TDBNavigator::BtnClick(TNavigateBtn Index) {
  TDataSet* D = FDataLink->DataSet();
  if (D && FDataLink->Active()) {
    if (BeforeAction) BeforeAction(this, Index);
    switch (Index) {
      case nbFirst: D->First(); break;
      case nbPrior: D->Prior(); break;
      case nbNext: D->Next(); break;
      case nbLast: D->Last(); break;
      case nbInsert: D->Insert(); break;
      case nbDelete:
        // With ConfirmDelete off the box is not shown, as the first test decides already. When the
        // user cancels, the record stays, but OnNavClick below is raised all the same.
        if (!ConfirmDelete || MessageDlg(u"Delete record?", mtConfirmation, mbOKCancel, 0) != mrCancel) D->Delete();
        break;
      case nbEdit: D->Edit(); break;
      case nbPost: D->Post(); break;
      case nbCancel: D->Cancel(); break;
      case nbRefresh: D->Refresh(); break;
    }
  }
  if (OnNavClick) OnNavClick(this, Index);
}

// ---- Start-up -----------------------------------------------------------------------------------------------
void DBCtrls_Initialize() {
  // The names must stand in the order of the enumeration's values, as forms store them by name.
  // This type comes first because the set type below is built on it, and both are declared before
  // the classes that publish properties of them.
  DeclareEnumType<TNavigateBtn>(u"TNavigateBtn",
                                {u"nbFirst", u"nbPrior", u"nbNext", u"nbLast", u"nbInsert", u"nbDelete", u"nbEdit",
                                 u"nbPost", u"nbCancel", u"nbRefresh"},
                                u"DBCtrls");
  DeclareSetType<TNavButtonSet>(u"TNavButtonSet", TypeInfoOf<TNavigateBtn>());
  DeclareEnumType<TDropDownAlign>(u"TDropDownAlign", {u"daLeft", u"daRight", u"daCenter"}, u"DBCtrls");
  // Makes the classes known by name, so that a form's stream can create them. TNavButton is not
  // listed: the navigator makes its buttons itself.
  RegisterClasses({TDBNavigator::StaticClass(), TDBText::StaticClass(), TDBEdit::StaticClass(), TDBMemo::StaticClass(),
                   TDBImage::StaticClass(), TDBListBox::StaticClass(), TDBComboBox::StaticClass(),
                   TDBCheckBox::StaticClass(), TDBRadioGroup::StaticClass(), TDBLookupListBox::StaticClass(),
                   TDBLookupComboBox::StaticClass(), TDBRichEdit::StaticClass()});
}
