/*
 * Links data sets to the controls that show their fields. A data set owns its field list and knows
 * its data sources, and each source knows its links. Events run down that chain through the
 * DataEvent methods, and TFieldDataLink turns them into callbacks for one control, while requests
 * to edit travel up from link to source to data set. State is copied at each level, so a change
 * must pass through the setters to reach the links. The objects hold plain pointers to each other,
 * which the destructors and Notification methods clear. The base data set and connection raise an
 * exception when opened.
 */
#include "platform/gui/DB.h"

#include <algorithm>

#include "platform/classes/Filer.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(EDatabaseError, u"DB")
ZEL_IMPLEMENT_CLASS(TField, u"DB")
ZEL_IMPLEMENT_CLASS(TStringField, u"DB")
ZEL_IMPLEMENT_CLASS(TNumericField, u"DB")
ZEL_IMPLEMENT_CLASS(TIntegerField, u"DB")
ZEL_IMPLEMENT_CLASS(TSmallintField, u"DB")
ZEL_IMPLEMENT_CLASS(TWordField, u"DB")
ZEL_IMPLEMENT_CLASS(TAutoIncField, u"DB")
ZEL_IMPLEMENT_CLASS(TFloatField, u"DB")
ZEL_IMPLEMENT_CLASS(TCurrencyField, u"DB")
ZEL_IMPLEMENT_CLASS(TBooleanField, u"DB")
ZEL_IMPLEMENT_CLASS(TDateTimeField, u"DB")
ZEL_IMPLEMENT_CLASS(TDateField, u"DB")
ZEL_IMPLEMENT_CLASS(TTimeField, u"DB")
ZEL_IMPLEMENT_CLASS(TBlobField, u"DB")
ZEL_IMPLEMENT_CLASS(TMemoField, u"DB")
ZEL_IMPLEMENT_CLASS(TGraphicField, u"DB")
ZEL_IMPLEMENT_CLASS(TFields, u"DB")
ZEL_IMPLEMENT_CLASS(TFieldDef, u"DB")
ZEL_IMPLEMENT_CLASS(TFieldDefs, u"DB")
ZEL_IMPLEMENT_CLASS(TParam, u"DB")
ZEL_IMPLEMENT_CLASS(TParams, u"DB")
ZEL_IMPLEMENT_CLASS(TDataSet, u"DB")
ZEL_IMPLEMENT_CLASS(TCustomConnection, u"DB")
ZEL_IMPLEMENT_CLASS(TDataSource, u"DB")
ZEL_IMPLEMENT_CLASS(TDataLink, u"DB")
ZEL_IMPLEMENT_CLASS(TFieldDataLink, u"DB")

namespace {

const String SDataSetClosed = u"Cannot perform this operation on a closed dataset";
const String SDataSetOpen = u"Cannot perform this operation on an open dataset";
const String SDataSetReadOnly = u"Cannot modify a read-only dataset";
const String SNotEditing = u"Dataset not in edit or insert mode";
const String SFieldNotFound = u"Field '%s' not found";
const String SParamNotFound = u"Parameter '%s' not found";

// The underscore is not included and ParamNamesOfSQL tests it separately. Everything above 0x7F
// counts as a letter, so a name such as ":größe" is read whole.
Boolean IsIdentChar(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C > 0x7F;
}

// Key entry counts as editing here, so Post, Cancel and UpdateRecord accept dsSetKey as well.
// CheckBrowseMode tells the states apart itself.
Boolean IsEditMode(TDataSetState S) { return S == dsEdit || S == dsInsert || S == dsSetKey; }

}  // namespace

// Does not return. Callers rely on this and use a pointer or state right after their check. A
// named component goes in front of the message, as in "Orders: Dataset not in edit or insert
// mode"; a null component is allowed.
void DatabaseError(const String& Message, TComponent* Component) {
  if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + u": " + Message);
  throw EDatabaseError(Message);
}

// ---- TField ---------------------------------------------------------------------------------------------
TField::TField(TComponent* AOwner) : TComponent(AOwner) {}
TField::TField(TComponent* AOwner, TFieldType Type, Integer Size)
    : TComponent(AOwner), FDataType(Type), FSize(Size) {}

// FDataSet is still set here only if neither BeforeDestruction nor DestroyFields has detached the
// field. Both clear it, and then the list is not touched.
TField::~TField() {
  if (FDataSet) {
    auto& L = FDataSet->FFields->FList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
}

// The field leaves the list and forgets its data set before the event goes out, so listeners that
// look up fields no longer find it. When the data set itself is being destroyed nothing is sent,
// as DestroyFields empties the list.
void TField::BeforeDestruction() {
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying)) {
    auto& L = FDataSet->FFields->FList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    TDataSet* D = FDataSet;
    FDataSet = nullptr;
    try {
      D->DataEvent(deFieldListChange, 0);
    } catch (const Exception&) {
      // A field going away cannot fail; what a link makes of it is its own affair.
    }
  }
  TComponent::BeforeDestruction();
}

void TField::RegisterMembers() {
  // Properties given a getter and setter run the checks and notifications of those methods. Those
  // given a plain member, such as Required or FieldKind, are written directly and tell nobody.
  Published<TField>()
      .Property(u"Alignment", &TField::GetAlignment, &TField::SetAlignment, Default(taLeftJustify))
      .Property(u"CustomConstraint", &TField::CustomConstraint, &TField::CustomConstraint)
      .Property(u"ConstraintErrorMessage", &TField::ConstraintErrorMessage, &TField::ConstraintErrorMessage)
      .Property(u"DefaultExpression", &TField::DefaultExpression, &TField::DefaultExpression)
      .Property(u"DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel,
                Stored(&TField::IsDisplayLabelStored))
      .Property(u"DisplayWidth", &TField::GetDisplayWidth, &TField::SetDisplayWidth,
                Stored(&TField::IsDisplayWidthStored))
      .Property(u"EditMask", &TField::EditMask, &TField::EditMask)
      .Property(u"FieldKind", &TField::FieldKind, &TField::FieldKind, Default(fkData))
      .Property(u"FieldName", &TField::GetFieldName, &TField::SetFieldName)
      .Property(u"ImportedConstraint", &TField::ImportedConstraint, &TField::ImportedConstraint)
      .Property(u"Index", &TField::GetIndex, &TField::SetIndex, Stored(false))
      .Property(u"KeyFields", &TField::KeyFields, &TField::KeyFields)
      .Property(u"LookupCache", &TField::LookupCache, &TField::LookupCache, Default(false))
      .Property(u"LookupDataSet", &TField::LookupDataSet, &TField::LookupDataSet)
      .Property(u"LookupKeyFields", &TField::LookupKeyFields, &TField::LookupKeyFields)
      .Property(u"LookupResultField", &TField::LookupResultField, &TField::LookupResultField)
      .Property(u"Origin", &TField::Origin, &TField::Origin)
      .Property(u"ProviderFlags", &TField::ProviderFlags, &TField::ProviderFlags,
                Default(TProviderFlags{pfInUpdate, pfInWhere}))
      .Property(u"ReadOnly", &TField::GetReadOnly, &TField::SetReadOnly, Default(false))
      .Property(u"Required", &TField::Required, &TField::Required, Default(false))
      .Property(u"Visible", &TField::GetVisible, &TField::SetVisible, Default(true))
      .Event(u"OnChange", &TField::OnChange)
      .Event(u"OnGetText", &TField::OnGetText)
      .Event(u"OnSetText", &TField::OnSetText)
      .Event(u"OnValidate", &TField::OnValidate);
}

void TField::CheckInactive() {
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen, FDataSet);
}

// Both the old and the new data set must be closed. This is checked before anything changes, so a
// refusal leaves the field where it was. Each set is told only after its list is up to date.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  CheckInactive();
  if (Value) Value->CheckInactive();
  if (FDataSet) {
    auto& L = FDataSet->FFields->FList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    FDataSet->RemoveFreeNotification(this);
    FDataSet->DataEvent(deFieldListChange, 0);
  }
  FDataSet = Value;
  if (FDataSet) {
    FDataSet->FFields->FList.push_back(this);
    FDataSet->FreeNotification(this);
    FDataSet->DataEvent(deFieldListChange, 0);
  }
}

// Other components may free the data set or the lookup data set first. Clearing the pointers keeps
// the field from using them afterwards.
void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == LookupDataSet) LookupDataSet = nullptr;
}

void TField::SetSize(Integer Value) {
  CheckInactive();
  FSize = std::max<Integer>(Value, 0);
}
void TField::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  CheckInactive();
  FFieldName = Value;
  PropertyChanged(true);
}
// A label equal to the field name is not kept, so the old name does not linger as a label after
// the field is renamed.
void TField::SetDisplayLabel(const String& Value) {
  FDisplayLabel = Value == FFieldName ? String() : Value;
  PropertyChanged(true);
}
// An explicit width wins. Otherwise text fields use their size, but at least 1, and other types
// use 10: a string of size 30 gives 30, one of size 0 gives 1.
Integer TField::GetDisplayWidth() const {
  if (FDisplayWidth > 0) return FDisplayWidth;
  if (FDataType == ftString || FDataType == ftFixedChar || FDataType == ftWideString)
    return std::max<Integer>(FSize, 1);
  return 10;
}
// Zero or a negative value drops the explicit width, and GetDisplayWidth goes back to computing
// one.
void TField::SetDisplayWidth(Integer Value) {
  FDisplayWidth = std::max<Integer>(Value, 0);
  PropertyChanged(true);
}
Integer TField::GetIndex() const { return FDataSet ? FDataSet->FFields->IndexOf(const_cast<TField*>(this)) : -1; }
// Out-of-range positions are clamped: with 5 fields, 9 becomes 4. Value is the final position, so
// no correction is needed after the erase: moving B to 3 in A B C D gives A C D and then A C D B.
void TField::SetIndex(Integer Value) {
  if (!FDataSet) return;
  auto& L = FDataSet->FFields->FList;
  const Integer Cur = GetIndex();
  Value = std::clamp<Integer>(Value, 0, static_cast<Integer>(L.size()) - 1);
  if (Cur < 0 || Cur == Value) return;
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
  PropertyChanged(true);
}
void TField::SetVisible(Boolean Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  PropertyChanged(true);
}
void TField::SetReadOnly(Boolean Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  PropertyChanged(false);
}
void TField::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  PropertyChanged(false);
}

// A layout change makes field links look up their field again, while a data set change concerns
// only the contents shown. A closed data set has nothing on display, so nothing is sent.
void TField::PropertyChanged(Boolean LayoutAffected) {
  if (!FDataSet || !FDataSet->Active()) return;
  FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

// No data set of this system holds a record, so there is never a value to read.
Boolean TField::IsNull() { return true; }
String TField::GetAsString() { return {}; }
Integer TField::GetAsInteger() { return 0; }
Double TField::GetAsFloat() { return 0; }
Boolean TField::GetAsBoolean() { return false; }
TDateTime TField::GetAsDateTime() { return 0; }

String TField::GetText(Boolean) { return GetAsString(); }
// The handler is told the purpose by the last argument: true for text to show, false from Text for
// text to edit.
String TField::DisplayText() {
  String S = GetText(true);
  if (OnGetText) OnGetText(this, S, true);
  return S;
}
String TField::Text() {
  String S = GetText(false);
  if (OnGetText) OnGetText(this, S, false);
  return S;
}

// The data set has the last word. The base GetCanModify answers false, and the field then cannot
// be modified whatever its own settings are.
Boolean TField::CanModify() {
  return !FReadOnly && FieldKind == fkData && FDataSet && FDataSet->GetCanModify();
}

// Every path ends in an exception; the checks only choose the most fitting message. The first one
// also protects the use of FDataSet in the second.
void TField::SetAsString(const String&) {
  if (!FDataSet) DatabaseError(u"Field '" + DisplayName() + u"' has no dataset", this);
  if (!IsEditMode(FDataSet->State())) DatabaseError(SNotEditing, FDataSet);
  // Edit mode needs a modifiable data set, which this system does not have.
  DatabaseError(SDataSetReadOnly, FDataSet);
}
void TField::SetText(const String& Value) {
  // With a handler assigned, the handler takes over the text and SetAsString is not called. The
  // edit mode is still required, and a missing data set is reported as not editing.
  if (OnSetText) {
    if (!FDataSet || !IsEditMode(FDataSet->State())) DatabaseError(SNotEditing, FDataSet);
    OnSetText(this, Value);
    return;
  }
  SetAsString(Value);
}
void TField::Clear() { SetAsString({}); }

// The field's own address travels as the event's Info. Each TFieldDataLink compares it with its
// field, and the one that matches moves the focus to its control.
void TField::FocusControl() {
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(this));
}

TComponent* TField::GetParentComponent() { return FDataSet; }
Boolean TField::HasParent() { return FDataSet != nullptr; }
// While loading, a null parent is ignored and the field keeps its data set. Otherwise null, or a
// parent that is not a data set, detaches the field.
void TField::SetParentComponent(TComponent* Value) {
  if (FComponentState.Contains(csLoading) && !Value) return;
  SetDataSet(dynamic_cast<TDataSet*>(Value));
}

void TStringField::RegisterMembers() {
  Published<TStringField>()
      .Property(u"FixedChar", &TStringField::FixedChar, &TStringField::FixedChar, Default(false))
      .Property(u"Size", &TField::GetSize, &TField::SetSize, Default(20))
      .Property(u"Transliterate", &TStringField::Transliterate, &TStringField::Transliterate, Default(true));
}
void TNumericField::RegisterMembers() {
  // Alignment is published again because numbers have right justification as their default, unlike
  // the left one in TField.
  Published<TNumericField>()
      .Property(u"Alignment", &TField::GetAlignment, &TField::SetAlignment, Default(taRightJustify))
      .Property(u"DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::DisplayFormat)
      .Property(u"EditFormat", &TNumericField::EditFormat, &TNumericField::EditFormat);
}
void TIntegerField::RegisterMembers() {
  Published<TIntegerField>()
      .Property(u"MaxValue", &TIntegerField::MaxValue, &TIntegerField::MaxValue, Default(0))
      .Property(u"MinValue", &TIntegerField::MinValue, &TIntegerField::MinValue, Default(0));
}
void TFloatField::RegisterMembers() {
  Published<TFloatField>()
      .Property(u"Currency", &TFloatField::Currency, &TFloatField::Currency, Default(false))
      .Property(u"MaxValue", &TFloatField::MaxValue, &TFloatField::MaxValue)
      .Property(u"MinValue", &TFloatField::MinValue, &TFloatField::MinValue)
      .Property(u"Precision", &TFloatField::Precision, &TFloatField::Precision, Default(15));
}
void TCurrencyField::RegisterMembers() {
  Published<TCurrencyField>().Property(u"Currency", &TFloatField::Currency, &TFloatField::Currency, Default(true));
}
void TBooleanField::RegisterMembers() {
  Published<TBooleanField>().Property(u"DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::DisplayValues);
}
void TDateTimeField::RegisterMembers() {
  Published<TDateTimeField>().Property(u"DisplayFormat", &TDateTimeField::DisplayFormat,
                                       &TDateTimeField::DisplayFormat);
}
void TBlobField::RegisterMembers() {
  Published<TBlobField>()
      .Property(u"BlobType", &TBlobField::GetBlobType, &TBlobField::SetBlobType)
      .Property(u"Size", &TField::GetSize, &TField::SetSize, Default(0));
}
// The cast needs both enumerations to use the same numbers. The name lists in DB_Initialize run in
// parallel up to btTypedBinary: btGraphic and ftGraphic both stand at position 17.
void TBlobField::SetBlobType(TBlobType Value) {
  CheckInactive();
  FDataType = static_cast<TFieldType>(Value);
}

// Types without a class, such as ftUnknown or ftLargeint, give null, which TFieldDef::CreateField
// turns into an error. Several types share a class: ftBCD is held as a float field and byte arrays
// as blob fields.
TClass FieldClassOf(TFieldType Type) {
  switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat:
    case ftBCD: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    default: return nullptr;
  }
}

// Lists the classes FieldClassOf can return, which DB_Initialize then registers. A class added
// there belongs here too.
std::vector<TClass> StandardFieldClasses() {
  return {TStringField::StaticClass(),   TSmallintField::StaticClass(), TIntegerField::StaticClass(),
          TWordField::StaticClass(),     TAutoIncField::StaticClass(),  TFloatField::StaticClass(),
          TCurrencyField::StaticClass(), TBooleanField::StaticClass(),  TDateField::StaticClass(),
          TTimeField::StaticClass(),     TDateTimeField::StaticClass(), TBlobField::StaticClass(),
          TMemoField::StaticClass(),     TGraphicField::StaticClass()};
}

// ---- TFields, definitions, parameters ---------------------------------------------------------------------
TField* TFields::Fields(Integer Index) const {
  // A bad index raises EListError, not EDatabaseError, so a handler for database errors does not
  // catch it.
  if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FList[static_cast<std::size_t>(Index)];
}
Integer TFields::IndexOf(TField* Field) const {
  auto It = std::find(FList.begin(), FList.end(), Field);
  return It == FList.end() ? -1 : static_cast<Integer>(It - FList.begin());
}
// Case is ignored and the first match in list order wins. Null means not found; FieldByName raises
// instead.
TField* TFields::FindField(const String& FieldName) const {
  for (TField* F : FList)
    if (SameText(F->GetFieldName(), FieldName)) return F;
  return nullptr;
}
TField* TFields::FieldByName(const String& FieldName) const {
  TField* F = FindField(FieldName);
  if (!F) DatabaseError(Format(SFieldNotFound, {FieldName}), FDataSet);
  return F;
}

void TFieldDef::RegisterMembers() {
  Published<TFieldDef>()
      .Property(u"Name", &TFieldDef::Name, &TFieldDef::Name)
      .Property(u"Attributes", &TFieldDef::Attributes, &TFieldDef::Attributes, Default(TFieldAttributes{}))
      .Property(u"DataType", &TFieldDef::DataType, &TFieldDef::DataType, Default(ftUnknown))
      .Property(u"Precision", &TFieldDef::Precision, &TFieldDef::Precision, Default(0))
      .Property(u"Size", &TFieldDef::Size, &TFieldDef::Size, Default(0));
}

// The new field is filled in while it has no data set, so the setters pass their inactive checks
// and send no events. Joining the data set comes last, and the field list event then announces a
// finished field.
TField* TFieldDef::CreateField(TComponent* Owner, TDataSet* DataSet) {
  TClass Cls = FieldClassOf(DataType);
  if (!Cls) DatabaseError(Format(u"Field '%s' is of an unknown type", {Name}), DataSet);
  auto* F = static_cast<TField*>(CreateInstance(Cls, Owner));
  try {
    F->SetFieldName(Name);
    // Only text and blob fields take the size from the definition. Other types, and a size of 0,
    // keep what the class starts with.
    if (Size > 0 && (Is<TStringField>(F) || Is<TBlobField>(F))) F->SetSize(Size);
    F->Required = Attributes.Contains(faRequired);
    F->SetReadOnly(Attributes.Contains(faReadonly));
    if (auto* FF = dynamic_cast<TFloatField*>(F); FF && Precision > 0) FF->Precision = Precision;
    F->SetDataSet(DataSet);
  } catch (...) {
    // A refused step must not leave a half-made field behind with its owner, so it is freed before
    // the exception goes on.
    Free(F);
    throw;
  }
  return F;
}

// The name is checked before a definition is added, so a refusal leaves the list unchanged. Find
// ignores case, so "ID" is a duplicate of "id".
void TFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, Boolean Required) {
  if (Name.empty()) throw EDatabaseError(u"Field name missing");
  if (Find(Name)) throw EDatabaseError(Format(u"Duplicate field name '%s'", {Name}));
  TFieldDef* D = AddFieldDef();
  D->Name = Name;
  D->DataType = DataType;
  D->Size = Size;
  if (Required) D->Attributes.Include(faRequired);
}
TFieldDef* TFieldDefs::Find(const String& Name) const {
  for (Integer I = 0; I < Count(); ++I)
    if (SameText(Items(I)->Name, Name)) return Items(I);
  return nullptr;
}

void TParam::RegisterMembers() {
  Published<TParam>()
      .Property(u"DataType", &TParam::DataType, &TParam::DataType, Default(ftUnknown))
      .Property(u"Name", &TParam::Name, &TParam::Name)
      .Property(u"ParamType", &TParam::ParamType, &TParam::ParamType, Default(ptUnknown))
      .Property(u"Size", &TParam::Size, &TParam::Size, Default(0));
}
TParam* TParams::FindParam(const String& Name) const {
  for (Integer I = 0; I < Count(); ++I)
    if (SameText(Items(I)->Name, Name)) return Items(I);
  return nullptr;
}
TParam* TParams::ParamByName(const String& Name) const {
  TParam* P = FindParam(Name);
  if (!P) throw EDatabaseError(Format(SParamNotFound, {Name}));
  return P;
}

// Collects parameter names in order of first appearance. "A = :Id and B = ':x' or C = :ID" gives
// just Id: the second colon is inside quotes and the third name differs only in case.
std::vector<String> ParamNamesOfSQL(const String& SQL) {
  std::vector<String> Names;
  Char Quote = 0;
  for (std::size_t I = 0; I < SQL.size(); ++I) {
    const Char C = SQL[I];
    // Only the quote that opened the text closes it, so "it's" in double quotes stays one piece. A
    // doubled quote closes and reopens at once, which keeps the text around it quoted.
    if (Quote) {
      if (C == Quote) Quote = 0;
      continue;
    }
    if (C == u'\'' || C == u'"') {
      Quote = C;
      continue;
    }
    if (C != u':') continue;
    // A double colon is skipped as a pair, so a cast such as X::int does not produce a parameter
    // named int.
    if (I + 1 < SQL.size() && SQL[I + 1] == u':') {
      ++I;
      continue;
    }
    // E stops one past the name. With ":Id," at position 10, E becomes 13 and the name is the 2
    // characters from position 11.
    std::size_t E = I + 1;
    while (E < SQL.size() && (IsIdentChar(SQL[E]) || SQL[E] == u'_')) ++E;
    // A colon with no name after it is ordinary text.
    if (E == I + 1) continue;
    String N = SQL.substr(I + 1, E - I - 1);
    if (std::none_of(Names.begin(), Names.end(), [&](const String& X) { return SameText(X, N); }))
      Names.push_back(N);
    // The loop adds one, so scanning goes on at E, the first character after the name.
    I = E - 1;
  }
  return Names;
}

// Rebuilds the list to match the statement but keeps the settings of names that remain. With A and
// B defined, ":B, :C" gives B with its old type, a fresh C and no A. The settings are copied first
// because Clear removes the items that hold them.
void TParams::ParseSQL(const String& SQL) {
  const std::vector<String> Names = ParamNamesOfSQL(SQL);
  struct TOld {
    String Name;
    TFieldType DataType;
    TParamType ParamType;
    Integer Size;
  };
  std::vector<TOld> Old;
  for (Integer I = 0; I < Count(); ++I) Old.push_back({Items(I)->Name, Items(I)->DataType, Items(I)->ParamType, Items(I)->Size});
  BeginUpdate();
  try {
    Clear();
    for (const String& N : Names) {
      auto* P = static_cast<TParam*>(TCollection::Add());
      P->Name = N;
      // There is no early exit, so if the old list held a name twice, the later entry's settings
      // win.
      for (const TOld& O : Old)
        if (SameText(O.Name, N)) {
          P->DataType = O.DataType;
          P->ParamType = O.ParamType;
          P->Size = O.Size;
        }
    }
  } catch (...) {
    // EndUpdate must match BeginUpdate on the failing path too, or the collection would stay in
    // its updating state.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- TDataSet ---------------------------------------------------------------------------------------------
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(new TFields(this)), FFieldDefs(new TFieldDefs(this)) {}

// Destroying comes first, so that a field going away sees csDestroying and sends no event to this
// data set.
void TDataSet::BeforeDestruction() {
  Destroying();
  if (Active()) {
    // Closing while going away sends no events to handlers that may be gone.
    InternalClose();
    // Set directly, because SetState would send an event. The sources learn of it when they are
    // detached next.
    FState = dsInactive;
  }
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  // Each source removed itself from FDataSources in SetDataSet, which ends the loop above. The
  // sources must be gone first, since their links may still point at the fields freed here.
  DestroyFields();
  TComponent::BeforeDestruction();
}

TDataSet::~TDataSet() {
  // Finds an empty list if BeforeDestruction has run. FFields is deleted after this call because
  // the call works on its list.
  DestroyFields();
  delete FFieldDefs;
  delete FFields;
}

// Each field is taken off the list and loses its data set pointer before it is freed. Its own
// clean-up then neither searches the list nor sends events.
void TDataSet::DestroyFields() {
  while (!FFields->FList.empty()) {
    TField* F = FFields->FList.back();
    FFields->FList.pop_back();
    F->FDataSet = nullptr;
    Free(F);
  }
}

void TDataSet::RegisterMembers() {}

String TDataSet::EngineName() const { return u"a database engine"; }

// The exception ends up in OpenCursor, which puts the state back to dsInactive and passes it on.
void TDataSet::InternalOpen() {
  DatabaseError(u"Cannot open the dataset: there is no database engine (" + EngineName() + u")",
                const_cast<TDataSet*>(this));
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}
void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}
void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, this);
}

Integer TDataSet::GetRecordCount() { return 0; }
Boolean TDataSet::GetCanModify() { return false; }

// The state is stored before the event, since the sources read State() when they receive it.
void TDataSet::SetState(TDataSetState Value) {
  if (Value == FState) return;
  FState = Value;
  DataEvent(deUpdateState, 0);
}

void TDataSet::SetActive(Boolean Value) {
  // A value read from a form is only remembered. Loaded acts on it once the whole component has
  // been read.
  if (FComponentState.Contains(csReading) || FComponentState.Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value == Active()) return;
  if (Value) {
    // An exception in the handler or in OpenCursor stops the sequence, so AfterOpen runs only for
    // a data set that did open.
    if (BeforeOpen) BeforeOpen(this);
    OpenCursor();
    if (AfterOpen) AfterOpen(this);
  } else {
    if (BeforeClose) BeforeClose(this);
    CloseCursor();
    if (AfterClose) AfterClose(this);
  }
}

void TDataSet::OpenCursor() {
  // Written without SetState, so the sources are not told of this passing state.
  FState = dsOpening;
  try {
    InternalOpen();
    // Fields that already exist are used as they are. Otherwise the definitions are built and a
    // field is made from each, and FDefaultFields marks them for removal when the data set closes.
    if (FFields->FList.empty()) {
      FFieldDefs->Clear();
      InternalInitFieldDefs();
      for (Integer I = 0; I < FFieldDefs->Count(); ++I) FFieldDefs->Items(I)->CreateField(this, this);
      FDefaultFields = !FFields->FList.empty();
    }
  } catch (...) {
    FState = dsInactive;
    if (FDefaultFields) {
      DestroyFields();
      FDefaultFields = false;
    }
    throw;
  }
  FState = dsInactive;
  FBof = true;
  // With no records the data set stands at its beginning and its end at once.
  FEof = GetRecordCount() == 0;
  // This is the step the sources hear of. The fields and both end flags are already in place,
  // because the links look up their fields during this call.
  SetState(dsBrowse);
}

void TDataSet::CloseCursor() {
  // Links go inactive here and let go of their fields, which must happen before DestroyFields
  // frees them.
  SetState(dsInactive);
  InternalClose();
  FBof = FEof = true;
  if (FDefaultFields) {
    DestroyFields();
    FDefaultFields = false;
    DataEvent(deFieldListChange, 0);
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (!FStreamedActive) return;
  // Cleared before the attempt, so a later Loaded does not try to open again after a failure.
  FStreamedActive = false;
  try {
    SetActive(true);
  } catch (const Exception&) {
    // A data set being designed stays closed and the form still loads; a running
    // one reports that it cannot open.
    if (!FComponentState.Contains(csDesigning)) throw;
  }
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  auto& L = FFields->FList;
  // The component is only compared as a pointer, never cast or used, because it is already on its
  // way out.
  auto It = std::find(L.begin(), L.end(), AComponent);
  if (It != L.end()) L.erase(It);
}

// Only fields owned by Root are reported. Those made by OpenCursor are owned by the data set
// itself and are left out when Root is the form.
void TDataSet::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TField* F : FFields->FList)
    if (F->Owner() == Root) Proc(F);
}

void TDataSet::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* F = dynamic_cast<TField*>(Child); F && F->FDataSet == this) F->SetIndex(Order);
}

// Controls are told first, so they are up to date when AfterScroll runs.
void TDataSet::Scrolled() {
  DataEvent(deDataSetChange, 0);
  if (AfterScroll) AfterScroll(this);
}

// CheckBrowseMode posts a pending edit before the move. If that raises, the position stays as it
// was.
void TDataSet::First() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  FBof = true;
  FEof = GetRecordCount() == 0;
  Scrolled();
}

void TDataSet::Last() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  FEof = true;
  FBof = GetRecordCount() == 0;
  Scrolled();
}

// The result is 0 on every path, as no record is stepped over. A distance of 0 returns before any
// event, though a pending edit has been posted by then.
Integer TDataSet::MoveBy(Integer Distance) {
  CheckBrowseMode();
  if (Distance == 0) return 0;
  if (BeforeScroll) BeforeScroll(this);
  // An empty data set has no record to move to: both ends are reached at once.
  FBof = FEof = GetRecordCount() == 0;
  if (Distance > 0) FEof = true;
  if (Distance < 0) FBof = true;
  Scrolled();
  return 0;
}

// An edit in progress is posted first, and the right to modify is checked before any handler runs.
// OnNewRecord comes after the state change, so the handler already finds the data set in insert
// mode.
void TDataSet::Insert() {
  CheckBrowseMode();
  CheckCanModify();
  if (BeforeInsert) BeforeInsert(this);
  if (BeforeScroll) BeforeScroll(this);
  SetState(dsInsert);
  if (OnNewRecord) OnNewRecord(this);
  DataEvent(deDataSetChange, 0);
  if (AfterInsert) AfterInsert(this);
  if (AfterScroll) AfterScroll(this);
}
void TDataSet::Append() { Insert(); }

void TDataSet::Edit() {
  // A second call during an edit, an insert or key entry is harmless and sends no events.
  if (IsEditMode(FState)) return;
  CheckActive();
  CheckCanModify();
  // With no record to edit, the request becomes an insert.
  if (IsEmpty()) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(this);
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  if (AfterEdit) AfterEdit(this);
}

void TDataSet::Delete() {
  CheckActive();
  // A record still being inserted has not been posted, so deleting it means cancelling the insert.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (IsEmpty()) DatabaseError(u"Cannot perform this operation on an empty dataset", this);
  if (BeforeDelete) BeforeDelete(this);
  if (AfterDelete) AfterDelete(this);
}

// Links write their pending input during UpdateRecord, so BeforePost already sees it.
void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord has made this check already. It is repeated because a handler may have ended the
  // edit during the update.
  if (!IsEditMode(FState)) DatabaseError(SNotEditing, this);
  if (BeforePost) BeforePost(this);
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
  if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
  if (!IsEditMode(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  if (BeforeCancel) BeforeCancel(this);
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
  if (AfterCancel) AfterCancel(this);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(this);
  DataEvent(deDataSetChange, 0);
  if (AfterRefresh) AfterRefresh(this);
}

// Brings the data set back to dsBrowse before a move or a refresh. Edits and inserts are posted,
// while key entry is simply left. Post calls UpdateRecord a second time, and field links without
// new changes do nothing then.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    UpdateRecord();
    Post();
  } else if (FState == dsSetKey) {
    SetState(dsBrowse);
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditMode(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::SetFilter(const String& Value) {
  if (Value == FFilter) return;
  FFilter = Value;
  // The filter text matters only while filtering is on in an open data set. First then starts
  // over, which also posts a pending edit.
  if (Active() && FFiltered) First();
}
void TDataSet::SetFiltered(Boolean Value) {
  if (Value == FFiltered) return;
  FFiltered = Value;
  if (Active()) First();
}

// Calls nest: after two calls here, the first EnableControls leaves the count at 1 and sends
// nothing, and the second one sends the events.
void TDataSet::DisableControls() { ++FDisableCount; }
void TDataSet::EnableControls() {
  // A surplus call is ignored, so the count cannot drop below zero.
  if (FDisableCount == 0) return;
  if (--FDisableCount > 0) return;
  // The state goes first, because inactive sources and links ignore the data event that follows.
  if (FStateChangedWhileDisabled) {
    FStateChangedWhileDisabled = false;
    DataEvent(deUpdateState, 0);
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
  // While controls are disabled, only the two events that collect pending input from links get
  // through; dropping them would lose what the user typed. A state change is remembered for
  // EnableControls, and other events are dropped because a full data change follows there.
  if (FDisableCount > 0) {
    if (Event == deUpdateState) FStateChangedWhileDisabled = true;
    if (Event != deCheckBrowseMode && Event != deUpdateRecord) return;
  }
  // A copy: a handler may detach a source.
  std::vector<TDataSource*> Sources = FDataSources;
  // The source is looked up again before each call, since an earlier handler may have destroyed it
  // and left a dangling pointer in the copy.
  for (TDataSource* S : Sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), S) != FDataSources.end()) S->DataEvent(Event, Info);
}

// ---- TCustomConnection ------------------------------------------------------------------------------------
void TCustomConnection::RegisterMembers() {}

// Works like TDataSet::SetActive. FConnected changes only after DoConnect or DoDisconnect has
// returned, so a failure leaves the old value.
void TCustomConnection::SetConnected(Boolean Value) {
  if (FComponentState.Contains(csReading) || FComponentState.Contains(csLoading)) {
    FStreamedConnected = Value;
    return;
  }
  if (Value == FConnected) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    FConnected = true;
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    DoDisconnect();
    FConnected = false;
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::DoConnect() { DatabaseError(u"Cannot connect: there is no database engine", this); }

void TCustomConnection::Loaded() {
  TComponent::Loaded();
  if (!FStreamedConnected) return;
  FStreamedConnected = false;
  try {
    SetConnected(true);
  } catch (const Exception&) {
    // In the designer a failed connection stays closed and the form still loads, while a running
    // program gets the exception.
    if (!FComponentState.Contains(csDesigning)) throw;
  }
}

// ---- TDataSource ------------------------------------------------------------------------------------------
TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  for (TDataLink* L : FDataLinks) {
    // The pointer is cleared first, so the callbacks that follow see a link without a source or
    // data set.
    L->FDataSource = nullptr;
    L->SetActive(false);
    L->SetEditing(false);
  }
  FDataLinks.clear();
  if (FDataSet) {
    auto& S = FDataSet->FDataSources;
    S.erase(std::remove(S.begin(), S.end(), this), S.end());
  }
}

void TDataSource::RegisterMembers() {
  Published<TDataSource>()
      .Property(u"AutoEdit", &TDataSource::AutoEdit, &TDataSource::AutoEdit, Default(true))
      .Property(u"DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
      .Property(u"Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled, Default(true))
      .Event(u"OnStateChange", &TDataSource::OnStateChange)
      .Event(u"OnDataChange", &TDataSource::OnDataChange)
      .Event(u"OnUpdateData", &TDataSource::OnUpdateData);
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) {
    auto& S = FDataSet->FDataSources;
    S.erase(std::remove(S.begin(), S.end(), this), S.end());
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  if (FDataSet) {
    FDataSet->FDataSources.push_back(this);
    FDataSet->FreeNotification(this);
  }
  // Brings the links in line with the state of the new data set, or makes them inactive when there
  // is none.
  UpdateState();
}

void TDataSource::SetEnabled(Boolean Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// A source that is disabled or has no data set counts as inactive, whatever the data set's own
// state. The links are told before OnStateChange, so the handler finds them updated.
void TDataSource::UpdateState() {
  const TDataSetState S = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
  if (S == FState) return;
  const Boolean WasInactive = FState == dsInactive;
  FState = S;
  std::vector<TDataLink*> Links = FDataLinks;
  for (TDataLink* L : Links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), L) != FDataLinks.end()) L->UpdateState();
  if (OnStateChange) OnStateChange(this);
  // Leaving the inactive state means data appears for the first time, so one data change is
  // reported without a particular field.
  if (WasInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, NativeInt Info) {
  // Handled before the inactive check, because this event is what wakes an inactive source.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  std::vector<TDataLink*> Links = FDataLinks;
  for (TDataLink* L : Links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), L) != FDataLinks.end()) L->DataEvent(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      // Info carries the field that changed. Zero, as TDataSet::Edit sends it, becomes null and
      // stands for the whole record.
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      // The links have written their pending input by now, so this handler can still adjust the
      // record afterwards.
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}

void TDataSource::Edit() {
  // With AutoEdit off, typing in a control does not start an edit; the program has to call the
  // data set's Edit itself.
  if (AutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

Boolean TDataSource::IsLinkedTo(TDataSet* ADataSet) const { return ADataSet && ADataSet == FDataSet; }

// ---- TDataLink --------------------------------------------------------------------------------------------
TDataLink::~TDataLink() {
  // Only the list entry is removed. UpdateState is not called, because inside a destructor the
  // overrides of derived links no longer run.
  if (FDataSource) {
    auto& L = FDataSource->FDataLinks;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) {
    auto& L = FDataSource->FDataLinks;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  FDataSource = Value;
  if (FDataSource) FDataSource->FDataLinks.push_back(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(Boolean Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  // Making a link read-only ends its own editing state, while the data set stays in edit mode for
  // the others.
  UpdateState();
}

// Active is settled before editing, so a field link has found its field when the editing callback
// comes. dsBrowse gives active but not editing; dsInsert gives both unless the link is read-only.
void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && IsEditMode(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(Boolean Value) {
  if (Value == FActive) return;
  FActive = Value;
  ActiveChanged();
}

void TDataLink::SetEditing(Boolean Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  EditingChanged();
}

// The source passes the request to the data set, whose state event comes back and sets FEditing
// before this returns. The result therefore tells whether editing really began, not whether it was
// asked for.
Boolean TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, DataEvent holds back record changes, so that writing a control's text does not make
  // the control reload itself. It must be reset on failure too, or the link would stay deaf to
  // them.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// The link handles one record at a time: 50 records give 1, an empty or inactive data set gives 0.
Integer TDataLink::RecordCount() { return FActive && DataSet() ? std::min<Integer>(DataSet()->GetRecordCount(), 1) : 0; }

void TDataLink::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<Integer>(Info)); break;
    case deLayoutChange:
    // A changed field list is treated like a changed layout: either way the link must look up its
    // field again.
    case deFieldListChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(Info)); break;
    default: break;
  }
}

// ---- TFieldDataLink ---------------------------------------------------------------------------------------
void TFieldDataLink::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  const String Old = FFieldName;
  FFieldName = Value;
  try {
    UpdateField(true);
  } catch (...) {
    // An unknown name is refused: the link keeps the field it had.
    FFieldName = Old;
    // The old name is looked up without raising, so that the original error is the one that
    // reaches the caller.
    UpdateField(false);
    throw;
  }
}

void TFieldDataLink::UpdateField(Boolean RaiseUnknown) {
  // On a closed data set the name is kept unchecked and looked up again when the data set opens.
  if (Active() && !FFieldName.empty()) {
    TDataSet* D = DataSet();
    // Opening, closing or changing the field list never fails on a name the data
    // set lacks: the control is simply left without a field.
    SetField(RaiseUnknown ? D->FieldByName(FFieldName) : D->FindField(FFieldName));
  } else {
    SetField(nullptr);
  }
}

// The control is told twice: its editing state may differ with the new field, and its contents
// must be read again. A null field is passed on too, so the control can empty itself.
void TFieldDataLink::SetField(TField* Value) {
  if (Value == FField) return;
  FField = Value;
  EditingChanged();
  RecordChanged(nullptr);
}

// Without a field only the link's own read-only setting counts.
Boolean TFieldDataLink::CanModify() { return !GetReadOnly() && (!FField || FField->CanModify()); }

Boolean TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return Editing();
}

// Has the control read the data again and clears FModified, which discards unsaved input.
void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  UpdateField(false);
  if (OnActiveChange) OnActiveChange(this);
}
void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange(this);
}
void TFieldDataLink::FocusControl(TField* Field) {
  // The event reaches every active link of the data set. The one bound to this field reacts, and
  // only if its control can take the focus now.
  if (Field && Field == FField)
    if (auto* C = dynamic_cast<TWinControl*>(Control); C && C->CanFocus()) C->SetFocus();
}
void TFieldDataLink::LayoutChanged() { UpdateField(false); }
void TFieldDataLink::RecordChanged(TField* Field) {
  // Null stands for the whole record and concerns every field; a change to another field is
  // ignored.
  if (Field && Field != FField) return;
  if (OnDataChange) OnDataChange(this);
  // Cleared after the handler, because filling the control there may itself mark the link as
  // modified.
  FModified = false;
}
void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData) OnUpdateData(this);
  // Reached only if the handler did not raise, so refused input stays marked and is offered again
  // at the next update.
  FModified = false;
}

// ---- Start-up ---------------------------------------------------------------------------------------------
void DB_Initialize() {
  // The names are listed in the order of the enumeration's values, so inserting one in the middle
  // shifts the meaning of those after it.
  DeclareEnumType<TFieldType>(
      u"TFieldType",
      {u"ftUnknown",   u"ftString",    u"ftSmallint",   u"ftInteger",   u"ftWord",      u"ftBoolean",
       u"ftFloat",     u"ftCurrency",  u"ftBCD",        u"ftDate",      u"ftTime",      u"ftDateTime",
       u"ftBytes",     u"ftVarBytes",  u"ftAutoInc",    u"ftBlob",      u"ftMemo",      u"ftGraphic",
       u"ftFmtMemo",   u"ftParadoxOle", u"ftDBaseOle",  u"ftTypedBinary", u"ftCursor",  u"ftFixedChar",
       u"ftWideString", u"ftLargeint", u"ftADT",        u"ftArray",     u"ftReference", u"ftDataSet",
       u"ftOraBlob",   u"ftOraClob",   u"ftVariant",    u"ftInterface", u"ftIDispatch", u"ftGuid"},
      u"DB");
  DeclareEnumType<TDataSetState>(
      u"TDataSetState",
      {u"dsInactive", u"dsBrowse", u"dsEdit", u"dsInsert", u"dsSetKey", u"dsCalcFields", u"dsFilter", u"dsNewValue",
       u"dsOldValue", u"dsCurValue", u"dsBlockRead", u"dsInternalCalc", u"dsOpening"},
      u"DB");
  DeclareEnumType<TFieldKind>(u"TFieldKind", {u"fkData", u"fkCalculated", u"fkLookup", u"fkInternalCalc", u"fkAggregate"},
                              u"DB");
  // The element type is declared in the inner call, whose result the set type is built on.
  DeclareSetType<TFilterOptions>(
      u"TFilterOptions", DeclareEnumType<TFilterOption>(u"TFilterOption", {u"foCaseInsensitive", u"foNoPartialCompare"}, u"DB"));
  DeclareSetType<TProviderFlags>(
      u"TProviderFlags",
      DeclareEnumType<TProviderFlag>(u"TProviderFlag", {u"pfInUpdate", u"pfInWhere", u"pfInKey", u"pfHidden"}, u"DB"));
  DeclareSetType<TFieldAttributes>(
      u"TFieldAttributes",
      DeclareEnumType<TFieldAttribute>(
          u"TFieldAttribute", {u"faHiddenCol", u"faReadonly", u"faRequired", u"faLink", u"faUnNamed", u"faFixed"}, u"DB"));
  DeclareEnumType<TParamType>(u"TParamType", {u"ptUnknown", u"ptInput", u"ptOutput", u"ptInputOutput", u"ptResult"},
                              u"DB");
  DeclareEnumType<TDataAction>(u"TDataAction", {u"daFail", u"daAbort", u"daRetry"}, u"DB");
  DeclareEnumType<TBlobType>(
      u"TBlobType",
      {u"btUnknown", u"btString", u"btSmallint", u"btInteger", u"btWord", u"btBoolean", u"btFloat", u"btCurrency",
       u"btBCD", u"btDate", u"btTime", u"btDateTime", u"btBytes", u"btVarBytes", u"btAutoInc", u"btBlob", u"btMemo",
       u"btGraphic", u"btFmtMemo", u"btParadoxOle", u"btDBaseOle", u"btTypedBinary"},
      u"DB");
  // TField is named here because StandardFieldClasses lists only its descendants.
  RegisterClasses({TField::StaticClass(), TDataSource::StaticClass()});
  for (TClass C : StandardFieldClasses()) RegisterClass(C);
}
