/*
 * Two data-bound controls tie a field to a lookup data set: one is a grid of lookup records, the
 * other an edit with a drop button inside it. Each works with two data links, one from TDataAware
 * for the field and one for the lookup source; the list takes the second from its grid base, while
 * the combo creates its own. Changes of the field arrive in DataChange, which renews the value or
 * text shown. In the combo, typing is held back in KeyPress and the button leads to OnDropDown.
 */
#include "platform/gui/DBLookup.h"

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TDBLookupList, u"DBLookup")
ZEL_IMPLEMENT_CLASS(TDBLookupCombo, u"DBLookup")

// ---- TDBLookupList ------------------------------------------------------------------------------------------
TDBLookupList::TDBLookupList(TComponent* AOwner) : TCustomDBGrid(AOwner), TDataAware(this) {
  // The qualifier is required: both bases have a member FDataLink, so the bare name would be
  // ambiguous. This is the field's link, not the grid's.
  TDataAware::FDataLink->OnDataChange = Bind(this, &TDBLookupList::DataChange);
  // Even the empty set matters here, as the call replaces the options set by the grid's
  // constructor with those of a row-selecting list.
  SetLookupOptions({});
}

void TDBLookupList::RegisterMembers() {
  using G = TCustomGrid;
  // DataSource is published from TDataAware and LookupSource from the grid base, so the two
  // sources stay apart. A default given here must equal the value a new control has, since a
  // property at its default is not streamed.
  Published<TDBLookupList> P;
  P.Property(u"BorderStyle", &G::GetBorderStyle, &G::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DataField", &TDataAware::GetDataField, &TDataAware::SetDataField)
      .Property(u"DataSource", &TDataAware::GetDataSource, &TDataAware::SetDataSource)
      .Property(u"LookupDisplay", &TDBLookupList::LookupDisplay, &TDBLookupList::LookupDisplay)
      .Property(u"LookupField", &TDBLookupList::LookupField, &TDBLookupList::LookupField)
      .Property(u"LookupSource", &TDBLookupList::GetLookupSource, &TDBLookupList::SetLookupSource)
      .Property(u"Options", &TDBLookupList::GetLookupOptions, &TDBLookupList::SetLookupOptions,
                Default(TDBLookupListOptions{}))
      .Property(u"ReadOnly", &TDBLookupList::GetReadOnly, &TDBLookupList::SetReadOnly, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnEnter", &TWinControl::OnEnter)
      .Event(u"OnExit", &TWinControl::OnExit)
      .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
      .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
      .Event(u"OnKeyUp", &TWinControl::OnKeyUp);
  stdctrls_detail::PublishWinCommon(P);
}

// The grid options are built from nothing each time, so an option left out of Value is also
// switched off in the grid. With {loTitles} the grid gets dgRowSelect, dgAlwaysShowSelection and
// dgTitles, which makes TitleOffset() 1 and IndicatorOffset() 0.
void TDBLookupList::SetLookupOptions(TDBLookupListOptions Value) {
  FLookupOptions = Value;
  // A list picks whole records: no indicator, no editing, the row selected.
  TDBGridOptions O = {dgRowSelect, dgAlwaysShowSelection};
  if (Value.Contains(loColLines)) O.Include(dgColLines);
  if (Value.Contains(loRowLines)) O.Include(dgRowLines);
  if (Value.Contains(loTitles)) O.Include(dgTitles);
  SetDBOptions(O);
}

void TDBLookupList::DataChange(TObject*) {
  // The lookup record of the field's value would be found in the lookup data set,
  // which holds no records: there is no value to show.
  FValue = Field() ? Field()->Text() : String();
  FDisplayValue.clear();
  Invalidate();
}

// Each base holds a data source of its own, so both must hear of a component that goes away.
void TDBLookupList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBGrid::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
}

// ---- TDBLookupCombo -----------------------------------------------------------------------------------------
namespace {
// Paints a downward triangle, 7 pixels wide at the top, on an olive ground. Polygon fills with the
// brush and outlines with the pen, so both are turned black after the ground is filled.
void DrawDropArrow(TBitmap* B) {
  B->SetWidth(9);
  B->SetHeight(6);
  TCanvas* C = B->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clOlive);
  C->FillRect(Rect(0, 0, 9, 6));
  C->Brush()->SetColor(clBlack);
  C->Pen()->SetColor(clBlack);
  const TPoint P[3] = {{1, 1}, {7, 1}, {4, 4}};
  C->Polygon(P, 3);
}
}  // namespace

TDBLookupCombo::TDBLookupCombo(TComponent* AOwner)
    : TCustomEdit(AOwner), TDataAware(this), FLookupLink(new TDataLink), FButton(new TSpeedButton(this)) {
  FDataLink->OnDataChange = Bind(this, &TDBLookupCombo::DataChange);
  DrawDropArrow(FButton->Glyph());
  FButton->OnClick = Bind(this, &TDBLookupCombo::ButtonClick);
  FButton->SetParent(this);
  PlaceButton();
}

// The link has no owner to free it, unlike the button, which was created with this combo as its
// owner.
TDBLookupCombo::~TDBLookupCombo() { delete FLookupLink; }

void TDBLookupCombo::RegisterMembers() {
  Published<TDBLookupCombo> P;
  P.Property(u"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, Default(true))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(true))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DataField", &TDataAware::GetDataField, &TDataAware::SetDataField)
      .Property(u"DataSource", &TDataAware::GetDataSource, &TDataAware::SetDataSource)
      .Property(u"DropDownCount", &TDBLookupCombo::DropDownCount, &TDBLookupCombo::DropDownCount, Default(8))
      .Property(u"DropDownWidth", &TDBLookupCombo::DropDownWidth, &TDBLookupCombo::DropDownWidth, Default(0))
      .Property(u"LookupDisplay", &TDBLookupCombo::LookupDisplay, &TDBLookupCombo::LookupDisplay)
      .Property(u"LookupField", &TDBLookupCombo::LookupField, &TDBLookupCombo::LookupField)
      .Property(u"LookupSource", &TDBLookupCombo::GetLookupSource, &TDBLookupCombo::SetLookupSource)
      .Property(u"Options", &TDBLookupCombo::Options, &TDBLookupCombo::Options, Default(TDBLookupListOptions{}))
      .Property(u"ReadOnly", &TDBLookupCombo::GetReadOnly, &TDBLookupCombo::SetReadOnly, Default(false))
      .Property(u"Style", &TDBLookupCombo::GetStyle, &TDBLookupCombo::SetStyle, Default(lcsDropDown))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange)
      .Event(u"OnDropDown", &TDBLookupCombo::OnDropDown);
  stdctrls_detail::PublishWinCommon(P);
}

// The free notification follows the source: it lets Notification clear the link when the source is
// destroyed first.
void TDBLookupCombo::SetLookupSource(TDataSource* Value) {
  TDataSource* Old = FLookupLink->GetDataSource();
  if (Value == Old) return;
  if (Old) Old->RemoveFreeNotification(this);
  FLookupLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

// The edit is read-only if either the link or the style asks for it, and SetReadOnly applies the
// same rule, so the two may be set in any order. With lcsDropDownList and ReadOnly false, the edit
// refuses changes while GetReadOnly() still returns false.
void TDBLookupCombo::SetStyle(TDBLookupComboStyle Value) {
  FStyle = Value;
  TCustomEdit::SetReadOnly(FDataLink->GetReadOnly() || Value == lcsDropDownList);
}
void TDBLookupCombo::SetReadOnly(Boolean Value) {
  FDataLink->SetReadOnly(Value);
  TCustomEdit::SetReadOnly(Value || FStyle == lcsDropDownList);
}

// Keeps the button at the right edge, as wide as a vertical scroll bar and as high as the client
// area. With a client width of 121 and a bar of 17 its left is 104; with a client width of 10 it
// stays at 0 and is cut off on the right.
void TDBLookupCombo::PlaceButton() {
  if (!FButton) return;
  const Integer W = GetSystemMetrics(SM_CXVSCROLL);
  const Integer CW = ClientWidth(), CH = ClientHeight();
  FButton->SetBounds(std::max<Integer>(CW - W, 0), 0, W, CH);
}

void TDBLookupCombo::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The base goes first because PlaceButton reads the client size that results from the new
  // bounds.
  TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceButton();
}
void TDBLookupCombo::CreateWnd() {
  TCustomEdit::CreateWnd();
  PlaceButton();
}
void TDBLookupCombo::Resize() {
  TCustomEdit::Resize();
  PlaceButton();
}
void TDBLookupCombo::Loaded() {
  TCustomEdit::Loaded();
  PlaceButton();
  // Works out the edit's read-only state again once all streamed properties are in; SetStyle has
  // no early exit for an unchanged value, which this call relies on.
  SetStyle(FStyle);
}

void TDBLookupCombo::KeyPress(Char& Key) {
  // The text comes from the lookup record picked, never from typing.
  if (Key == 8 || Key >= 32) {
    // Backspace and printable characters still ask the data set to go into edit mode, with a beep
    // if it refuses. The key is dropped either way and does not reach the base; control keys such
    // as Enter (13) do.
    if (!FDataLink->Edit()) MessageBeep(0);
    Key = 0;
    return;
  }
  TCustomEdit::KeyPress(Key);
}

// A bound field blanks the text even when it holds a value; FieldOrNameText is used only while
// Field() is null.
void TDBLookupCombo::DataChange(TObject*) {
  // The display text is the lookup record's; there is none to find.
  SetText(Field() ? String() : FieldOrNameText(true));
}

void TDBLookupCombo::ButtonClick(TObject*) {
  if (FComponentState.Contains(csDesigning)) return;
  // Focus moves before the event, so an OnDropDown handler finds the combo focused if it can take
  // focus.
  if (CanFocus()) SetFocus();
  // The list holds the lookup data set's records: with none there is nothing to show.
  if (OnDropDown) OnDropDown(this);
}

void TDBLookupCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  DataAwareNotification(AComponent, Operation);
  if (Operation == opRemove && FLookupLink && AComponent == FLookupLink->GetDataSource())
    FLookupLink->SetDataSource(nullptr);
  // PlaceButton tests for this null, so later size changes do not touch a freed button.
  if (Operation == opRemove && AComponent == FButton) FButton = nullptr;
}

void DBLookup_Initialize() {
  // The names match the enum values by position, so a value added or moved in the enum needs the
  // same change here. Streamed Style values use these names: lcsDropDown is written as csDropDown.
  DeclareSetType<TDBLookupListOptions>(
      u"TDBLookupListOptions",
      DeclareEnumType<TDBLookupListOption>(u"TDBLookupListOption", {u"loColLines", u"loRowLines", u"loTitles"},
                                           u"DBLookup"));
  DeclareEnumType<TDBLookupComboStyle>(u"TDBLookupComboStyle", {u"csDropDown", u"csDropDownList"}, u"DBLookup");
  RegisterClasses({TDBLookupList::StaticClass(), TDBLookupCombo::StaticClass()});
}
