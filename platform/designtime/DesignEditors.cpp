/*
 * Supplies the property editors, component editors and custom modules that a design-time inspector
 * works through, and the tables that choose between them. GetComponentProperties starts the flow:
 * it walks the properties the selected items share, asks GetEditorClass for an editor class, binds
 * one editor to every selected item and hands it to a callback. An editor turns the first item's
 * value into text, and its setters write parsed text back to each writable item before telling the
 * designer. The registration tables are process-wide and searched from the newest entry back.
 * DesignEditors_Initialize adds the built-in entries and needs the basic types declared first.
 */
#include "platform/designtime/DesignEditors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/classes/Filer.h"

// When false, GetComponentProperties leaves out properties that cannot be written. Class-typed
// ones stay in even then, because the object behind a read-only reference can still have
// properties to edit.
Boolean GShowReadOnlyProps = true;

namespace {
const Char* const SInvalidPropertyValue = u"Invalid property value";
const Char* const SOutOfRange = u"Value must be between %d and %d";

// Declared noreturn so that callers can use it as the last branch of a check. Both bounds are
// shown to the user, and both are allowed values.
[[noreturn]] void RaiseRange(Int64 Min, Int64 Max) { throw EPropertyError(Format(SOutOfRange, {Min, Max})); }

// The range an ordinal property's type allows.
void OrdRange(PTypeInfo T, Int64& Min, Int64& Max) {
  PTypeData D = GetTypeData(T);
  Min = D->MinValue;
  Max = D->MaxValue;
  // An unsigned 32-bit type keeps its bounds in signed fields, so they are reread as Cardinal
  // before widening. A stored maximum of -1 becomes 4294967295; without this step the range would
  // look inverted.
  if (D->OrdType == otULong) {
    Min = Cardinal(D->MinValue);
    Max = Cardinal(D->MaxValue);
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Drawing

void DefaultPropertyDrawName(IProperty* Prop, TCanvas* Canvas, const TRect& Rect) {
  if (!Prop || !Canvas) return;
  Canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 1, Prop->GetName());
}

void DefaultPropertyDrawValue(IProperty* Prop, TCanvas* Canvas, const TRect& Rect) {
  if (!Prop || !Canvas) return;
  // When the selected items differ, the cell is drawn empty, so that the first item's value is not
  // taken for a value they all share.
  String Value = Prop->AllEqual() ? Prop->GetValue() : String();
  Canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 1, Value);
}

// The last parameter is left unnamed because this default draws a list row the same way whatever
// its state.
void DefaultPropertyListDrawValue(const String& Value, TCanvas* Canvas, const TRect& Rect, Boolean) {
  if (!Canvas) return;
  Canvas->TextRect(Rect, Rect.Left + 1, Rect.Top + 1, Value);
}

// ---------------------------------------------------------------------------
// TPropertyEditor

ZEL_IMPLEMENT_CLASS(TPropertyEditor, u"DesignEditors")

TPropertyEditor::TPropertyEditor(const TPropertyEditorArgs* Args)
    : FDesigner(Args ? Args->Designer : nullptr), FProps(std::size_t(std::max(Args ? Args->PropCount : 1, 1))) {}

void TPropertyEditor::InvalidValue() { throw EPropertyError(SInvalidPropertyValue); }

// The constructor only sizes the list, with at least one entry, so every index must be filled here
// before the editor reads or writes a value. An index outside 0 to PropCount() - 1 raises
// EListError.
void TPropertyEditor::SetPropEntry(Integer Index, TPersistent* AInstance, PPropInfo APropInfo) {
  if (Index < 0 || Index >= PropCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  FProps[std::size_t(Index)] = {AInstance, APropInfo};
}

TPersistent* TPropertyEditor::GetComponent(Integer Index) const {
  if (Index < 0 || Index >= PropCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FProps[std::size_t(Index)].Instance;
}

String TPropertyEditor::GetName() {
  PPropInfo P = GetPropInfo();
  return P ? P->Name : String();
}
// Entry 0 stands for the whole selection. GetComponentProperties makes sure that the other items
// have the same property type and editor class, so type questions need only this one.
PPropInfo TPropertyEditor::GetPropInfo() { return FProps[0].PropInfo; }
PTypeInfo TPropertyEditor::GetPropType() {
  PPropInfo P = GetPropInfo();
  return P ? P->PropType : nullptr;
}

// The base class does not know how to compare values, so it calls several items different and one
// item equal. Editors for a concrete type override this with a real comparison.
Boolean TPropertyEditor::AllEqual() { return PropCount() <= 1; }

Boolean TPropertyEditor::HasInstance(TPersistent* Instance) {
  return std::any_of(FProps.begin(), FProps.end(), [&](const TInstProp& P) { return P.Instance == Instance; });
}

// Steps to the next value in the list and wraps at the end. With values A, B, C and C current, the
// index is 2 and (2 + 1) % 3 gives 0, so A is set. A current value that is not in the list also
// leads to the first one.
void TPropertyEditor::Edit() {
  if (!GetAttributes().Contains(paValueList)) return;
  std::vector<String> Values;
  GetValues([&](const String& S) { Values.push_back(S); });
  if (Values.empty()) return;
  const String Cur = GetValue();
  std::size_t I = 0;
  while (I < Values.size() && !SameText(Values[I], Cur)) ++I;
  SetValue(Values[I < Values.size() ? (I + 1) % Values.size() : 0]);
}

// Each item is reverted by the designer if there is one. Otherwise a temporary TDesignerDefaults
// does the same job, so an editor also works without a designer.
void TPropertyEditor::Revert() {
  for (const TInstProp& P : FProps) {
    if (FDesigner) {
      FDesigner->Revert(P.Instance, P.PropInfo);
    } else {
      TDesignerDefaults Plain;
      Plain.Revert(P.Instance, P.PropInfo);
    }
  }
}

// The null test comes before IsLiveObject, and one missing or destroyed item makes the whole
// editor unavailable. GetComponentProperties uses this as its last test before it hands an editor
// out.
Boolean TPropertyEditor::ValueAvailable() {
  return std::all_of(FProps.begin(), FProps.end(),
                     [](const TInstProp& P) { return P.Instance && IsLiveObject(P.Instance) && P.PropInfo; });
}

// Only the first item is looked at. A property that is absent or cannot be read counts as default,
// since there is no value to compare.
Boolean TPropertyEditor::GetIsDefault() {
  PPropInfo P = GetPropInfo();
  if (!P || !P->IsReadable()) return true;
  return IsDefaultPropertyValue(GetComponent(0), P);
}

Extended TPropertyEditor::GetFloatValueAt(Integer I) { return GetFloatProp(GetComponent(I), PropInfoAt(I)); }
Int64 TPropertyEditor::GetInt64ValueAt(Integer I) { return GetInt64Prop(GetComponent(I), PropInfoAt(I)); }
TMethod TPropertyEditor::GetMethodValueAt(Integer I) { return GetMethodProp(GetComponent(I), PropInfoAt(I)); }
Int64 TPropertyEditor::GetOrdValueAt(Integer I) { return GetOrdProp(GetComponent(I), PropInfoAt(I)); }
String TPropertyEditor::GetStrValueAt(Integer I) { return GetStrProp(GetComponent(I), PropInfoAt(I)); }
Variant TPropertyEditor::GetVarValue() { return GetVarValueAt(0); }
Variant TPropertyEditor::GetVarValueAt(Integer I) { return GetVariantProp(GetComponent(I), PropInfoAt(I)); }
IInterface* TPropertyEditor::GetIntfValueAt(Integer I) { return GetInterfaceProp(GetComponent(I), PropInfoAt(I)); }
TObject* TPropertyEditor::GetObjValueAt(Integer I) { return GetObjectProp(GetComponent(I), PropInfoAt(I)); }

// All the typed setters go through here, so they share the same rules: items whose property cannot
// be written are skipped, and the designer is told once after the last write rather than once per
// item.
template <class F>
void TPropertyEditor::ForEachWritable(F Write) {
  // A separate first pass finds out whether anything can be written at all. If nothing can, the
  // error is raised before any item is touched and Modified is not called.
  Boolean Any = false;
  for (const TInstProp& P : FProps)
    if (P.PropInfo && P.PropInfo->IsWritable()) Any = true;
  if (!Any) throw EPropertyError(Format(u"Property %s is read-only", {GetName()}));
  for (const TInstProp& P : FProps)
    if (P.PropInfo && P.PropInfo->IsWritable()) Write(P.Instance, P.PropInfo);
  Modified();
}

void TPropertyEditor::SetFloatValue(Extended V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetFloatProp(O, P, V); });
}
void TPropertyEditor::SetInt64Value(Int64 V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetInt64Prop(O, P, V); });
}
void TPropertyEditor::SetMethodValue(const TMethod& V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetMethodProp(O, P, V); });
}
void TPropertyEditor::SetOrdValue(Int64 V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetOrdProp(O, P, V); });
}
void TPropertyEditor::SetStrValue(const String& V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetStrProp(O, P, V); });
}
void TPropertyEditor::SetVarValue(const Variant& V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetVariantProp(O, P, V); });
}
void TPropertyEditor::SetIntfValue(IInterface* V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetInterfaceProp(O, P, V); });
}
void TPropertyEditor::SetObjValue(TObject* V) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetObjectProp(O, P, V); });
}

void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

TPropertyEditor* CreatePropertyEditor(TPropertyEditorClass EditorClass, IDesigner* Designer, Integer Count) {
  // The static_cast at the end is valid only because this test has shown that the class descends
  // from TPropertyEditor.
  if (!EditorClass || !TObject::ClassInheritsFrom(EditorClass, TPropertyEditor::StaticClass()))
    throw EPropertyError(u"Not a property editor class");
  // Args lives on this stack frame, so a constructor must copy the fields it wants and must not
  // keep the pointer.
  TPropertyEditorArgs Args{Designer, Count};
  TObject* Obj = CreateInstance(EditorClass, const_cast<TPropertyEditorArgs*>(&Args));
  if (!Obj) throw EPropertyError(Format(u"Cannot create an editor of abstract class %s", {String(EditorClass->Name)}));
  return static_cast<TPropertyEditor*>(Obj);
}

// Takes ownership of the editor, which is freed when the last copy of the pointer goes. The
// deleter captures the TPropertyEditor pointer, because Free must get the object itself and not
// its IProperty part. The caller must not free the editor as well.
IPropertyPtr MakePropertyPtr(TPropertyEditor* Editor) {
  if (!Editor) return nullptr;
  return IPropertyPtr(static_cast<IProperty*>(Editor), [Editor](IProperty*) { Free(Editor); });
}

// ---------------------------------------------------------------------------
// Ordinals

ZEL_IMPLEMENT_CLASS(TOrdinalProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TIntegerProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TCharProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TEnumProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TBoolProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TSetProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TNestedProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TSetElementProperty, u"DesignEditors")

Boolean TOrdinalProperty::AllEqual() {
  const Int64 V = GetOrdValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetOrdValueAt(I) != V) return false;
  return true;
}

String TIntegerProperty::GetValue() { return IntToStr(GetOrdValue()); }

void TIntegerProperty::SetCheckedOrd(Int64 V) {
  Int64 Min, Max;
  OrdRange(GetPropType(), Min, Max);
  // The bounds count only when Min is below Max. A type whose two bounds are equal is treated as
  // having no range, and every value that parses is then written.
  if (Min < Max && (V < Min || V > Max)) RaiseRange(Min, Max);
  SetOrdValue(V);
}

void TIntegerProperty::SetValue(const String& Value) {
  Int64 V;
  if (!TryStrToInt64(Trim(Value), V)) InvalidValue();
  SetCheckedOrd(V);
}

namespace {
// The text of a character value: itself when printable ASCII, else "#n".
String CharText(Int64 C) {
  // The space is written as a number too, because it would be invisible in the inspector: 65 gives
  // "A", 32 gives "#32" and 13 gives "#13".
  if (C > 32 && C < 128) return String(1, Char(C));
  return Format(u"#%d", {C});
}
// A character from text: "" is 0, one character its code, "#n" the number n.
Int64 CharFromText(const String& S) {
  if (S.empty()) return 0;
  // The length is tested before the "#" prefix, so a lone "#" means that character, code 35, while
  // "#65" means the number 65 and so the letter A.
  if (S.size() == 1) return S[0];
  if (S[0] != u'#') throw EPropertyError(SInvalidPropertyValue);
  return StrToInt64(S.substr(1));
}
// Shared by the narrow and the wide character editors. The type's own bounds separate them, since
// a code that is too large for the property's type is refused here before anything is written.
void SetCharChecked(TPropertyEditor* E, const String& Value) {
  Int64 V = CharFromText(Value);
  Int64 Min, Max;
  OrdRange(E->GetPropType(), Min, Max);
  if (V < Min || V > Max) RaiseRange(Min, Max);
  E->SetOrdValue(V);
}
}  // namespace

String TCharProperty::GetValue() { return CharText(GetOrdValue()); }
void TCharProperty::SetValue(const String& Value) { SetCharChecked(this, Value); }

TPropertyAttributes TEnumProperty::GetAttributes() { return {paMultiSelect, paValueList, paSortList, paRevertable}; }

String TEnumProperty::GetValue() {
  Int64 V = GetOrdValue();
  PTypeData D = GetTypeData(GetPropType());
  // A stored value outside the declared range has no name to look up, so its number is shown
  // instead.
  if (V < D->MinValue || V > D->MaxValue) return IntToStr(V);
  return GetEnumName(GetPropType(), Integer(V));
}

void TEnumProperty::GetValues(const TGetStrFunc& Proc) {
  PTypeInfo T = GetPropType();
  PTypeData D = GetTypeData(T);
  for (Integer I = D->MinValue; I <= D->MaxValue; ++I) Proc(GetEnumName(T, I));
}

void TEnumProperty::SetValue(const String& Value) {
  PTypeInfo T = GetPropType();
  PTypeData D = GetTypeData(T);
  Integer V = GetEnumValue(T, Trim(Value));
  // Text that names no element and text whose value lies outside this type's bounds are refused
  // alike. A subrange therefore accepts only its own part of the names.
  if (V < D->MinValue || V > D->MaxValue) InvalidValue();
  SetOrdValue(V);
}

TPropertyAttributes TSetProperty::GetAttributes() {
  return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
}

String TSetProperty::GetValue() { return SetToString(GetPropType(), Integer(GetOrdValue()), true); }

// Parse failures of other kinds are turned into the usual invalid-value error, while an
// EPropertyError already carries a message for the user and passes through unchanged.
void TSetProperty::SetValue(const String& Value) {
  Integer Mask;
  try {
    Mask = StringToSet(GetPropType(), Value);
  } catch (const EPropertyError&) {
    throw;
  } catch (const Exception&) {
    InvalidValue();
  }
  // Going through Cardinal keeps the top bit from spreading into the upper half of the Int64. A
  // mask with only element 31 set is -2147483648 as an Integer and is written as 2147483648.
  SetOrdValue(Cardinal(Mask));
}

// Makes one sub-editor for each element of the set. Each is bound to the same items and the same
// property as this editor, so a change to one element goes straight into the set and needs no step
// back through the parent.
void TSetProperty::GetProperties(const TGetPropProc& Proc) {
  PTypeInfo Comp = GetTypeData(GetPropType())->CompType;
  if (!Comp) return;
  PTypeData D = GetTypeData(Comp);
  // Elements from 32 up get no sub-editor, because the text conversions of this editor hold the
  // set in a 32-bit mask.
  for (Integer I = D->MinValue; I <= D->MaxValue && I < 32; ++I) {
    auto* E = static_cast<TSetElementProperty*>(
        CreatePropertyEditor(TSetElementProperty::StaticClass(), Designer(), PropCount()));
    E->CopyEntries(this);
    E->SetElement(I);
    Proc(MakePropertyPtr(E));
  }
}

// Copies the parent's instance and property pairs, so the nested editor works on the parent's own
// property. The callers create the nested editor with the parent's count, which lets every entry
// fit; the double bound guards against other sizes.
void TNestedProperty::CopyEntries(TPropertyEditor* Parent) {
  for (Integer I = 0; I < Parent->PropCount() && I < PropCount(); ++I)
    SetPropEntry(I, Parent->GetComponent(I), Parent->PropInfoAt(I));
}

namespace {
// The shift is done in 64 bits, so element 31 gives the positive value 2147483648 instead of
// running into the sign bit of a 32-bit integer.
Int64 ElementBit(Integer Element) { return Int64(1) << Element; }
}  // namespace

// The set's own property name would be the same on every sub-editor, so the name of the element in
// the set's component type is given instead.
String TSetElementProperty::GetName() {
  PTypeInfo Comp = GetTypeData(GetPropType())->CompType;
  return GetEnumName(Comp, FElement);
}

Boolean TSetElementProperty::AllEqual() {
  // Only this element's bit is compared. Masks 5 and 7 are equal for element 0 but different for
  // element 1.
  const Boolean V = (GetOrdValue() & ElementBit(FElement)) != 0;
  for (Integer I = 1; I < PropCount(); ++I)
    if (((GetOrdValueAt(I) & ElementBit(FElement)) != 0) != V) return false;
  return true;
}

String TSetElementProperty::GetValue() {
  return (GetOrdValue() & ElementBit(FElement)) ? String(u"True") : String(u"False");
}

void TSetElementProperty::GetValues(const TGetStrFunc& Proc) {
  Proc(u"False");
  Proc(u"True");
}

void TSetElementProperty::SetValue(const String& Value) {
  // Needs no starting value: either one of the two names sets it, or InvalidValue throws and the
  // write below is not reached.
  Boolean On;
  if (SameText(Value, u"True"))
    On = true;
  else if (SameText(Value, u"False"))
    On = false;
  else
    InvalidValue();
  // Each item keeps its other elements.
  ForEachWritable([&](TPersistent* O, PPropInfo P) {
    Int64 M = GetOrdProp(O, P);
    // With a mask of 5, turning element 3 on gives 13 and turning element 0 off gives 4. The mask
    // is read again for each item, because the items may differ in their other elements.
    M = On ? (M | ElementBit(FElement)) : (M & ~ElementBit(FElement));
    SetOrdProp(O, P, M);
  });
}

// The element is default when its bit equals the same bit of the property's declared default.
// Without a declared default, an element that is off counts as default.
Boolean TSetElementProperty::GetIsDefault() {
  PPropInfo P = GetPropInfo();
  const Boolean On = (GetOrdValue() & ElementBit(FElement)) != 0;
  if (!P || P->Default == PropNoDefault) return !On;
  return ((Int64(Cardinal(P->Default)) & ElementBit(FElement)) != 0) == On;
}

// ---------------------------------------------------------------------------
// Floats, strings, classes

ZEL_IMPLEMENT_CLASS(TFloatProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TStringProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TClassProperty, u"DesignEditors")

Boolean TFloatProperty::AllEqual() {
  const Extended V = GetFloatValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetFloatValueAt(I) != V) return false;
  return true;
}

String TFloatProperty::GetValue() {
  static const Integer Precisions[] = {7, 15, 18, 18, 19};
  PTypeData D = GetTypeData(GetPropType());
  // The number of digits follows the float type, so that a value is not shown with more digits
  // than its type holds. Type ordinals above 4 use the last entry.
  return FloatToStrF(GetFloatValue(), ffGeneral, Precisions[std::min<Integer>(D->FloatType, 4)], 0);
}

void TFloatProperty::SetValue(const String& Value) {
  Extended V;
  // Text can parse and still be too large for a double, in which case the conversion gives
  // infinity. Such values are refused together with text that is not a number.
  if (!TryStrToFloat(Trim(Value), V) || !std::isfinite(double(V))) InvalidValue();
  SetFloatValue(V);
}

Boolean TStringProperty::AllEqual() {
  const String V = GetStrValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetStrValueAt(I) != V) return false;
  return true;
}

Integer TStringProperty::GetEditLimit() {
  PTypeInfo T = GetPropType();
  // Only a tkString type carries a declared maximum length; other string kinds get the fixed limit
  // of 255.
  if (T && T->Kind == tkString) return GetTypeData(T)->MaxLength;
  return 255;
}

String TClassProperty::GetValue() {
  PTypeInfo T = GetPropType();
  return u"(" + (T ? T->Name : String()) + u")";
}

// Collects the object that each selected item holds and runs them through GetComponentProperties
// as a selection of their own, so a sub-property edit reaches all of them. If one item holds
// nothing, or an object that is not a TPersistent, no sub-properties are offered at all.
void TClassProperty::GetProperties(const TGetPropProc& Proc) {
  TDesignerSelections Objects;
  for (Integer I = 0; I < PropCount(); ++I) {
    auto* O = dynamic_cast<TPersistent*>(GetObjValueAt(I));
    if (!O) return;
    Objects.Add(O);
  }
  GetComponentProperties(&Objects, tkProperties, Designer(), Proc);
}

// ---------------------------------------------------------------------------
// Methods

ZEL_IMPLEMENT_CLASS(TMethodProperty, u"DesignEditors")

Boolean TMethodProperty::AllEqual() {
  const TMethod V = GetMethodValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (!(GetMethodValueAt(I) == V)) return false;
  return true;
}

String TMethodProperty::GetValue() {
  TMethod M = GetMethodValue();
  if (Designer()) return Designer()->GetMethodName(M);
  // Without a designer the name is looked up in the class of the object the method is bound to.
  // That object may have been destroyed, so it is checked before its class is read.
  if (!M.Code || !M.Data || !IsLiveObject(M.Data)) return {};
  return MethodName(static_cast<TObject*>(M.Data)->ClassType(), M.Code);
}

void TMethodProperty::GetValues(const TGetStrFunc& Proc) {
  if (Designer()) Designer()->GetMethods(GetTypeData(GetPropType()), Proc);
}

// Text can rename the current handler, bind another one, create a new one or clear the event. With
// "Button1Click" bound, typing the unused name "GoClick" renames it, typing the name of another
// existing handler binds that one, and empty text clears the event.
void TMethodProperty::SetValue(const String& AValue) {
  IDesigner* D = Designer();
  if (!D) {
    // Handlers can be found and created only by a designer, so without one the only change
    // accepted is clearing the event.
    if (!AValue.empty()) InvalidValue();
    SetMethodValue(TMethod());
    return;
  }
  const String Cur = GetValue();
  // Asked before anything is created. After CreateMethod the name would exist in either case, and
  // the end of this method could no longer tell a new handler, which it shows, from an old one.
  const Boolean Exists = !AValue.empty() && D->MethodExists(AValue);
  // A new name for the one handler the event has is a rename of that handler,
  // unless the handler comes from an ancestor (which cannot be renamed here).
  if (!Cur.empty() && !AValue.empty() && (SameText(Cur, AValue) || !Exists) &&
      !D->MethodFromAncestor(GetMethodValue())) {
    // Compared exactly, not with SameText, so that a change of letter case alone still goes on to
    // the rename.
    if (Cur == AValue) return;
    D->RenameMethod(Cur, AValue);
    // A designer that cannot rename (compiled handlers) leaves the old name; the
    // user must learn that the text was not taken.
    if (GetValue() != AValue) InvalidValue();
    return;
  }
  // Reached when the text is empty, when the event has no handler yet, when the text names a
  // different existing handler, or when the current handler comes from an ancestor.
  TMethod M = D->CreateMethod(AValue, GetTypeData(GetPropType()));
  // A name the designer could not bind must not clear the event silently.
  if (!AValue.empty() && !M.Code) InvalidValue();
  SetMethodValue(M);
  if (!AValue.empty() && !Exists) D->ShowMethod(AValue);
}

String TMethodProperty::GetTrimmedEventName() {
  String N = GetName();
  // "OnClick" becomes "Click". A name that is just "On" is kept, because removing the prefix would
  // leave nothing.
  if (N.size() > 2 && SameText(N.substr(0, 2), u"On")) N.erase(0, 2);
  return N;
}

// Builds the suggested handler name from the owner's name and the event. OnClick of Button1 gives
// "Button1Click", and OnCreate of a root of class TForm1 gives "Form1Create". The result is empty
// when there is no designer or the item has no name; Edit turns that into an error.
String TMethodProperty::GetFormMethodName() {
  IDesigner* D = Designer();
  if (!D) return {};
  String Base;
  TPersistent* C = GetComponent(0);
  if (C == D->GetRoot()) {
    Base = D->GetRootClassName();
    if (!Base.empty() && (Base[0] == u'T' || Base[0] == u't')) Base.erase(0, 1);
  } else {
    Base = D->GetObjectName(C);
    // The designer may give a dotted path for an object nested in another one, and a dot cannot
    // stand in a method name: "Panel1.Font" becomes "Panel1Font".
    std::erase(Base, u'.');
  }
  if (Base.empty()) return {};
  return Base + GetTrimmedEventName();
}

// Shows the event's own handler if there is one. With no handler, or one inherited from an
// ancestor, it first settles on a name and binds it through SetValue, so the checks made there
// hold here too.
void TMethodProperty::Edit() {
  IDesigner* D = Designer();
  if (!D) return;
  String Name = GetValue();
  if (Name.empty() || D->MethodFromAncestor(GetMethodValue())) {
    if (Name.empty()) Name = GetFormMethodName();
    if (Name.empty()) throw EPropertyError(u"Cannot create a method for an unnamed component");
    const String Base = Name;
    // Looks for a usable name. If "Button1Click" exists but does not fit the event,
    // "Button1Click1" is tried next, then "Button1Click2", until a name is free. Only the
    // unnumbered name is tested for a fit, so existing numbered handlers are passed over.
    for (Integer N = 1; D->MethodExists(Name) && !Base.empty(); ++N) {
      // An existing handler of that name that fits the event is taken as it is.
      if (N == 1 && D->CreateMethod(Name, GetTypeData(GetPropType())).Code) break;
      Name = Base + IntToStr(N);
    }
    // A new handler is shown by SetValue itself.
    const Boolean New = !D->MethodExists(Name);
    SetValue(Name);
    if (New) return;
  }
  D->ShowMethod(Name);
}

// ---------------------------------------------------------------------------
// Component and interface references

ZEL_IMPLEMENT_CLASS(TComponentProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TInterfaceProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TComponentNameProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TCaptionProperty, u"DesignEditors")

namespace {
// The root that owns an item (the component itself when it has no owner).
TComponent* OwningRoot(TPersistent* P) {
  // The climb stops below Application, so a form owned by the application is its own root, and the
  // names of other forms stay out of reach.
  auto* C = dynamic_cast<TComponent*>(P);
  if (!C) return nullptr;
  while (C->Owner() && C->Owner() != Application) C = C->Owner();
  return C;
}

TComponent* FindReferenced(TPropertyEditor* E, const String& Name) {
  if (E->Designer()) return E->Designer()->GetComponent(Name);
  TComponent* Root = OwningRoot(E->GetComponent(0));
  if (!Root) return nullptr;
  if (SameText(Root->Name(), Name)) return Root;
  return Root->FindComponent(Name);
}

String ReferenceName(TPropertyEditor* E, TComponent* C) {
  if (!C) return {};
  if (E->Designer()) return E->Designer()->GetComponentName(C);
  return C->Name();
}

// The table is built on the first call, so a registration made while other static objects are
// being initialised finds it ready. The other registration tables below are held in the same way.
std::vector<std::pair<PTypeInfo, TInterfaceQuery>>& InterfaceQueries() {
  static std::vector<std::pair<PTypeInfo, TInterfaceQuery>> Q;
  return Q;
}
// A null result means that no query is registered for the type. GetValues of the interface editor
// then lists nothing, while SetValue falls back on the component's own interface.
TInterfaceQuery QueryFor(PTypeInfo T) {
  for (auto& [Type, Query] : InterfaceQueries())
    if (Type == T) return Query;
  return nullptr;
}
}  // namespace

// Registering a type again replaces its query, so the table holds at most one entry per type. A
// null type or query is ignored without an error.
void RegisterInterfaceQuery(PTypeInfo InterfaceType, TInterfaceQuery Query) {
  if (!InterfaceType || !Query) return;
  for (auto& E : InterfaceQueries())
    if (E.first == InterfaceType) {
      E.second = Query;
      return;
    }
  InterfaceQueries().push_back({InterfaceType, Query});
}

Boolean TComponentProperty::AllEqual() {
  TObject* V = GetObjValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetObjValueAt(I) != V) return false;
  return true;
}

TPropertyAttributes TComponentProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

String TComponentProperty::GetValue() { return ReferenceName(this, dynamic_cast<TComponent*>(GetObjValue())); }

void TComponentProperty::GetValues(const TGetStrFunc& Proc) {
  PTypeData D = GetTypeData(GetPropType());
  if (Designer()) {
    Designer()->GetComponentNames(D, Proc);
    return;
  }
  // Without a designer, only named components owned by the root and of a fitting class are listed.
  // Unnamed ones could not be found again by SetValue. The root is not listed, although
  // FindReferenced accepts its name.
  if (TComponent* Root = OwningRoot(GetComponent(0)))
    for (Integer I = 0; I < Root->ComponentCount(); ++I)
      if (TComponent* C = Root->Components(I); !C->Name().empty() && C->InheritsFrom(D->ClassType)) Proc(C->Name());
}

void TComponentProperty::SetValue(const String& Value) {
  if (Trim(Value).empty()) {
    SetObjValue(nullptr);
    return;
  }
  TComponent* C = FindReferenced(this, Trim(Value));
  PTypeData D = GetTypeData(GetPropType());
  // A name that leads to no component and a component of the wrong class are refused alike.
  // InvalidValue throws, so C is not null below this line.
  if (!C || (D->ClassType && !C->InheritsFrom(D->ClassType))) InvalidValue();
  if (Designer() && !Designer()->IsComponentLinkable(C)) Designer()->MakeComponentLinkable(C);
  SetObjValue(C);
}

Boolean TInterfaceProperty::AllEqual() {
  IInterface* V = GetIntfValue();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetIntfValueAt(I) != V) return false;
  return true;
}

String TInterfaceProperty::GetValue() {
  // An interface has no name of its own, so the text comes from the component that implements it.
  // If the implementing object is not a component, the cast gives null and the text is empty.
  return ReferenceName(this, dynamic_cast<TComponent*>(GetIntfValue()));
}

void TInterfaceProperty::GetValues(const TGetStrFunc& Proc) {
  TInterfaceQuery Q = QueryFor(GetPropType());
  TComponent* Root = Designer() ? Designer()->GetRoot() : OwningRoot(GetComponent(0));
  if (!Q || !Root) return;
  for (Integer I = 0; I < Root->ComponentCount(); ++I)
    if (TComponent* C = Root->Components(I); !C->Name().empty() && Q(C)) Proc(ReferenceName(this, C));
}

void TInterfaceProperty::SetValue(const String& Value) {
  if (Trim(Value).empty()) {
    SetIntfValue(nullptr);
    return;
  }
  TComponent* C = FindReferenced(this, Trim(Value));
  if (!C) InvalidValue();
  TInterfaceQuery Q = QueryFor(GetPropType());
  // A registered query decides whether the component supports the interface and returns the
  // pointer to store; a null answer refuses the component.
  IInterface* I = Q ? Q(C) : static_cast<IInterface*>(C);
  if (!I) InvalidValue();
  try {
    SetIntfValue(I);
  } catch (const EPropertyError&) {
    throw;
  } catch (const Exception&) {
    // The property's own check refused the component.
    InvalidValue();
  }
}

// ---------------------------------------------------------------------------
// Dates and times, wide characters and strings, variants, Int64

ZEL_IMPLEMENT_CLASS(TDateProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TTimeProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TDateTimeProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TWideCharProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TWideStringProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TVariantProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TVariantTypeProperty, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TInt64Property, u"DesignEditors")

String TDateProperty::GetValue() {
  TDateTime V = GetFloatValue();
  // Zero stands for a date that is not set and is shown as empty text, which SetValue reads back
  // as zero.
  return V == 0 ? String() : DateToStr(V);
}
void TDateProperty::SetValue(const String& Value) {
  TDateTime V = 0;
  if (!Trim(Value).empty() && !TryStrToDate(Trim(Value), V)) InvalidValue();
  // The time of day the property had stays.
  TDateTime Old = GetFloatValue();
  // The whole part of a date value is the day and the fraction is the time. With 45000.75 stored
  // and 45010 entered, 45010.75 is written.
  SetFloatValue(std::trunc(V) + (Old - std::trunc(Old)));
}

String TTimeProperty::GetValue() {
  TDateTime V = GetFloatValue();
  // Zero gets no empty text here, unlike in the date editors, because it is midnight and so a real
  // time of day.
  return TimeToStr(V);
}
void TTimeProperty::SetValue(const String& Value) {
  TDateTime V = 0;
  if (!Trim(Value).empty() && !TryStrToTime(Trim(Value), V)) InvalidValue();
  // The date the property had stays.
  TDateTime Old = GetFloatValue();
  // The mirror image of the date editor: with 45000.75 stored and 06:00 entered, which is 0.25,
  // the result is 45000.25.
  SetFloatValue(std::trunc(Old) + (V - std::trunc(V)));
}

String TDateTimeProperty::GetValue() {
  TDateTime V = GetFloatValue();
  return V == 0 ? String() : DateTimeToStr(V);
}
void TDateTimeProperty::SetValue(const String& Value) {
  TDateTime V = 0;
  if (!Trim(Value).empty() && !TryStrToDateTime(Trim(Value), V)) InvalidValue();
  SetFloatValue(V);
}

String TWideCharProperty::GetValue() { return CharText(GetOrdValue()); }
void TWideCharProperty::SetValue(const String& Value) { SetCharChecked(this, Value); }

// Writes through ForEachWritable directly, because a wide string needs SetWideStrProp while
// SetStrValue would use SetStrProp. The rules for read-only items and for Modified stay the same.
void TWideStringProperty::SetValue(const String& Value) {
  ForEachWritable([&](TPersistent* O, PPropInfo P) { SetWideStrProp(O, P, Value); });
}

namespace {
struct TVarTypeName {
  TVarType Type;
  const Char* Name;
};
// One table serves as the value list, as the names shown and as the names accepted, so a type
// added here appears in all three.
const TVarTypeName VarTypeNames[] = {
    {varEmpty, u"Unassigned"}, {varNull, u"Null"},     {varSmallint, u"Smallint"}, {varInteger, u"Integer"},
    {varSingle, u"Single"},    {varDouble, u"Double"}, {varCurrency, u"Currency"}, {varDate, u"Date"},
    {varOleStr, u"OleStr"},    {varBoolean, u"Boolean"}, {varShortInt, u"ShortInt"}, {varByte, u"Byte"},
    {varWord, u"Word"},        {varLongWord, u"LongWord"}, {varInt64, u"Int64"},   {varString, u"String"}};

// Unassigned and Null are made directly, because they replace the value rather than convert it.
// Any failure of VarAsType becomes an EPropertyError, so callers meet a single kind of error.
Variant ConvertVar(const Variant& V, TVarType T) {
  if (T == varEmpty) return Unassigned();
  if (T == varNull) return Null();
  try {
    return VarAsType(V, T);
  } catch (const Exception&) {
    throw EPropertyError(SInvalidPropertyValue);
  }
}
}  // namespace

Boolean TVariantProperty::AllEqual() {
  const Variant V = GetVarValue();
  for (Integer I = 1; I < PropCount(); ++I) {
    Variant W = GetVarValueAt(I);
    // The types must match before the values are compared, so an Integer 1 and the string "1"
    // count as different. Two empty or two null values are equal without a call to VarSameValue.
    if (W.Type() != V.Type()) return false;
    if (V.Type() != varEmpty && V.Type() != varNull && !VarSameValue(V, W)) return false;
  }
  return true;
}

String TVariantProperty::GetValue() {
  Variant V = GetVarValue();
  // The mask removes flag bits from the type code, leaving the base type to choose by. A value
  // that cannot be turned into text is shown as its type name in parentheses.
  switch (V.Type() & varTypeMask) {
    case varEmpty:
      return u"(Unassigned)";
    case varNull:
      return u"(Null)";
    case varDispatch:
      return u"(Dispatch)";
    case varUnknown:
      return u"(Unknown)";
    default:
      try {
        return VarToStr(V);
      } catch (const Exception&) {
        return u"(" + VarTypeAsText(V.Type()) + u")";
      }
  }
}

void TVariantProperty::SetValue(const String& Value) {
  Variant Cur = GetVarValue();
  // The first item's type decides for the whole selection. If it holds an Integer, "7" is written
  // to every item as the Integer 7, and text that does not convert is refused before any write.
  TVarType T = Cur.Type();
  Variant Text{Value};
  // A typed value keeps its type; an empty or null one becomes a string.
  if (T == varEmpty || T == varNull || T == varOleStr || T == varString)
    SetVarValue(Text);
  else
    SetVarValue(ConvertVar(Text, T));
}

// Offers the variant's type as a single sub-property. Its editor is bound to the same items, so
// choosing a type there converts the variants themselves.
void TVariantProperty::GetProperties(const TGetPropProc& Proc) {
  auto* E = static_cast<TVariantTypeProperty*>(
      CreatePropertyEditor(TVariantTypeProperty::StaticClass(), Designer(), PropCount()));
  E->CopyEntries(this);
  Proc(MakePropertyPtr(E));
}

Boolean TVariantTypeProperty::AllEqual() {
  const TVarType T = GetVarValue().Type();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetVarValueAt(I).Type() != T) return false;
  return true;
}

String TVariantTypeProperty::GetValue() {
  const TVarType T = GetVarValue().Type();
  for (const auto& N : VarTypeNames)
    if (N.Type == T) return N.Name;
  return VarTypeAsText(T);
}

void TVariantTypeProperty::GetValues(const TGetStrFunc& Proc) {
  for (const auto& N : VarTypeNames) Proc(N.Name);
}

void TVariantTypeProperty::SetValue(const String& Value) {
  for (const auto& N : VarTypeNames)
    if (SameText(N.Name, Trim(Value))) {
      // Convert every item before writing any, so a refusal changes nothing.
      std::vector<Variant> Converted;
      for (Integer I = 0; I < PropCount(); ++I) Converted.push_back(ConvertVar(GetVarValueAt(I), N.Type));
      Integer I = 0;
      ForEachWritable([&](TPersistent* O, PPropInfo P) {
        (void)O;
        SetVariantProp(GetComponent(I), P, Converted[std::size_t(I)]);
        ++I;
      });
      return;
    }
  InvalidValue();
}

Boolean TInt64Property::AllEqual() {
  const Int64 V = GetInt64Value();
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetInt64ValueAt(I) != V) return false;
  return true;
}

void TInt64Property::SetValue(const String& Value) {
  Int64 V;
  if (!TryStrToInt64(Trim(Value), V)) InvalidValue();
  PTypeData D = GetTypeData(GetPropType());
  // As with the smaller integers, bounds that are not in rising order mean no limit. The Int64
  // bounds come from fields of their own, so OrdRange is not used.
  if (D->MinInt64Value < D->MaxInt64Value && (V < D->MinInt64Value || V > D->MaxInt64Value))
    RaiseRange(D->MinInt64Value, D->MaxInt64Value);
  SetInt64Value(V);
}

// The last resort of GetEditorClass, used when no mapper and no registration applies. Kinds
// without an editor of their own get the base class.
TPropertyEditorClass DefaultEditorForKind(TTypeKind Kind) {
  switch (Kind) {
    case tkInteger:
      return TIntegerProperty::StaticClass();
    case tkChar:
      return TCharProperty::StaticClass();
    case tkWChar:
      return TWideCharProperty::StaticClass();
    case tkEnumeration:
      return TEnumProperty::StaticClass();
    case tkFloat:
      return TFloatProperty::StaticClass();
    case tkString:
    case tkLString:
      return TStringProperty::StaticClass();
    case tkWString:
      return TWideStringProperty::StaticClass();
    case tkSet:
      return TSetProperty::StaticClass();
    case tkClass:
      return TClassProperty::StaticClass();
    case tkMethod:
      return TMethodProperty::StaticClass();
    case tkVariant:
      return TVariantProperty::StaticClass();
    case tkInt64:
      return TInt64Property::StaticClass();
    case tkInterface:
      return TInterfaceProperty::StaticClass();
    default:
      return TPropertyEditor::StaticClass();
  }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// A registration applies when all its conditions hold. A null component class and an empty
// property name mean any, and a null editor class hides the property.
struct TPropertyEditorRec {
  PTypeInfo PropertyType;
  TClass ComponentClass;
  String PropertyName;
  TPropertyEditorClass EditorClass;
};
std::vector<TPropertyEditorRec>& PropertyEditors() {
  static std::vector<TPropertyEditorRec> R;
  return R;
}
std::vector<TPropertyMapperFunc>& PropertyMappers() {
  static std::vector<TPropertyMapperFunc> M;
  return M;
}

// Only class types inherit from one another here. A registration for any other kind of type
// therefore applies to exactly that type.
bool ClassTypeInherits(PTypeInfo T, PTypeInfo Ancestor) {
  return T && Ancestor && T->Kind == tkClass && Ancestor->Kind == tkClass && T->Data.ClassType &&
         Ancestor->Data.ClassType && TObject::ClassInheritsFrom(T->Data.ClassType, Ancestor->Data.ClassType);
}

// How far the registered type is from the property's type: 0 for the type
// itself, else the number of class steps up to it.
Integer TypeDistance(PTypeInfo Registered, PTypeInfo T) {
  if (Registered == T) return 0;
  Integer N = 0;
  for (TClass C = T->Data.ClassType; C; C = C->Parent, ++N)
    if (C == Registered->Data.ClassType) return N;
  return N;
}
// No class gives 0 and a class without a parent gives 1, so any class outranks none. The
// candidates compared are all ancestors of the same object, or the object's own class, so a
// greater depth means a nearer class.
Integer ClassDepth(TClass C) {
  Integer N = 0;
  for (; C; C = C->Parent) ++N;
  return N;
}

// Whether P fits a property of type T better than C does: a name beats none; then
// a component class beats none and a descendant class its ancestor; then the
// nearer type. Equal ones keep the one met first (the newer).
bool Better(const TPropertyEditorRec& P, const TPropertyEditorRec& C, PTypeInfo T) {
  // The tests run strictly in order, and a later one counts only on a tie. An entry with a
  // property name and no component class beats an entry with a deep component class and no name.
  // On a full tie the result is false, which keeps the candidate already held.
  const bool PN = !P.PropertyName.empty(), CN = !C.PropertyName.empty();
  if (PN != CN) return PN;
  const Integer PD = ClassDepth(P.ComponentClass), CD = ClassDepth(C.ComponentClass);
  if (PD != CD) return PD > CD;
  return TypeDistance(P.PropertyType, T) < TypeDistance(C.PropertyType, T);
}
}  // namespace

void RegisterPropertyEditor(PTypeInfo PropertyType, TClass ComponentClass, const String& PropertyName,
                            TPropertyEditorClass EditorClass) {
  if (!PropertyType) throw EPropertyError(u"A property editor needs a property type");
  // A null editor class is let through on purpose, because GetEditorClass uses it to hide the
  // property.
  if (EditorClass && !TObject::ClassInheritsFrom(EditorClass, TPropertyEditor::StaticClass()))
    throw EPropertyError(u"Not a property editor class");
  PropertyEditors().push_back({PropertyType, ComponentClass, PropertyName, EditorClass});
}

void RegisterPropertyMapper(TPropertyMapperFunc Mapper) {
  if (Mapper) PropertyMappers().push_back(std::move(Mapper));
}

// Mappers are asked first, the newest first, and the first one to answer overrides all
// registrations. A null result tells the caller to leave the property out. With a null Obj,
// entries that name a component class cannot match.
TPropertyEditorClass GetEditorClass(PPropInfo PropInfo, TPersistent* Obj) {
  if (!PropInfo || !PropInfo->PropType) return nullptr;
  const auto& Mappers = PropertyMappers();
  for (auto It = Mappers.rbegin(); It != Mappers.rend(); ++It)
    if (TPropertyEditorClass E = (*It)(Obj, PropInfo)) return E;
  PTypeInfo T = PropInfo->PropType;
  const auto& Recs = PropertyEditors();
  const TPropertyEditorRec* Best = nullptr;
  for (auto It = Recs.rbegin(); It != Recs.rend(); ++It) {
    const TPropertyEditorRec& P = *It;
    if (P.PropertyType != T && !ClassTypeInherits(T, P.PropertyType)) continue;
    if (P.ComponentClass && !(Obj && Obj->InheritsFrom(P.ComponentClass))) continue;
    if (!P.PropertyName.empty() && !SameText(P.PropertyName, PropInfo->Name)) continue;
    if (!Best || Better(P, *Best, T)) Best = &P;
  }
  // A registration without an editor class hides the property.
  if (Best) return Best->EditorClass;
  return DefaultEditorForKind(T->Kind);
}

// ---------------------------------------------------------------------------
// GetComponentProperties

void GetComponentProperties(IDesignerSelections* Components, TTypeKinds Filter, IDesigner* Designer,
                            const TGetPropProc& Proc) {
  // The first item's class supplies the list of properties, and the rest of the selection can only
  // remove some. An empty selection or a missing callback simply yields nothing.
  if (!Components || Components->Count() == 0 || !Proc) return;
  const Integer Count = Components->Count();
  TPersistent* First = Components->Get(0);
  if (!First) return;
  for (PPropInfo P : GetPropList(First->ClassType(), Filter)) {
    if (!P->IsReadable()) continue;
    if (!P->IsWritable() && !GShowReadOnlyProps && P->PropType->Kind != tkClass) continue;
    TPropertyEditorClass EditorClass = GetEditorClass(P, First);
    if (!EditorClass) continue;
    // Every other item must have the property with the same type and editor.
    std::vector<PPropInfo> Infos{P};
    for (Integer I = 1; I < Count; ++I) {
      TPersistent* Item = Components->Get(I);
      // The property is looked up by name in each item's own class, because different classes have
      // separate property records. Each item keeps its own record for reading and writing.
      PPropInfo Q = Item ? GetPropInfo(Item->ClassType(), P->Name) : nullptr;
      if (!Q || Q->PropType != P->PropType || !Q->IsReadable() || GetEditorClass(Q, Item) != EditorClass) {
        // An empty list marks the property as not shared. It cannot be empty otherwise, since it
        // starts with the first item's record.
        Infos.clear();
        break;
      }
      Infos.push_back(Q);
    }
    if (Infos.empty()) continue;
    TPropertyEditor* E = CreatePropertyEditor(EditorClass, Designer, Count);
    // The editor is wrapped before the multi-select test, so that an editor skipped there is freed
    // by its pointer.
    IPropertyPtr Ptr = MakePropertyPtr(E);
    if (Count > 1 && !E->GetAttributes().Contains(paMultiSelect)) continue;
    for (Integer I = 0; I < Count; ++I) E->SetPropEntry(I, Components->Get(I), Infos[std::size_t(I)]);
    // Initialize runs only after all entries are set, so an editor can read its items and property
    // there.
    E->Initialize();
    if (E->ValueAvailable()) Proc(Ptr);
  }
}

// ---------------------------------------------------------------------------
// Component editors

ZEL_IMPLEMENT_CLASS(TComponentEditor, u"DesignEditors")
ZEL_IMPLEMENT_CLASS(TDefaultEditor, u"DesignEditors")

TComponentEditor::TComponentEditor(const TComponentEditorArgs* Args)
    : FComponent(Args ? Args->Component : nullptr), FDesigner(Args ? Args->Designer : nullptr) {}

// Runs the first verb, which makes it the action for a double-click. The base class has no verbs
// and so does nothing.
void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}
void TComponentEditor::ExecuteVerb(Integer) {}
String TComponentEditor::GetVerb(Integer) { return {}; }
Integer TComponentEditor::GetVerbCount() { return 0; }
void TComponentEditor::PrepareItem(Integer, IMenuItem*) {}

// Keeps the first property met and the first ones named OnChange and OnClick. A descendant may set
// the second parameter to false to receive no more properties; this version leaves it alone.
void TDefaultEditor::EditProperty(const IPropertyPtr& Prop, Boolean&) {
  const String N = Prop->GetName();
  if (!FFirst) FFirst = Prop;
  if (!FChange && SameText(N, u"OnChange")) FChange = Prop;
  if (!FClick && SameText(N, u"OnClick")) FClick = Prop;
}

void TDefaultEditor::Edit() {
  if (!Component()) return;
  FFirst = FChange = FClick = nullptr;
  TDesignerSelections One;
  One.Add(Component());
  Boolean Continue = true;
  GetComponentProperties(&One, tkMethods, Designer(), [&](const IPropertyPtr& P) {
    if (Continue) EditProperty(P, Continue);
  });
  // OnClick is preferred, then OnChange, then the first event found. A component without events
  // leaves this null, and nothing happens.
  IPropertyPtr Best = FClick ? FClick : FChange ? FChange : FFirst;
  // Drops the stored editors before the handler is opened. Best keeps the chosen one alive through
  // its Edit call.
  FFirst = FChange = FClick = nullptr;
  if (Best) Best->Edit();
}

namespace {
struct TComponentEditorRec {
  TClass ComponentClass;
  TComponentEditorClass EditorClass;
};
std::vector<TComponentEditorRec>& ComponentEditors() {
  static std::vector<TComponentEditorRec> R;
  return R;
}
}  // namespace

void RegisterComponentEditor(TComponentClass ComponentClass, TComponentEditorClass ComponentEditor) {
  // The descent test is what makes the cast in GetComponentEditor valid. Unlike a property editor,
  // a component editor cannot be registered as null.
  if (!ComponentClass || !ComponentEditor ||
      !TObject::ClassInheritsFrom(ComponentEditor, TComponentEditor::StaticClass()))
    throw EComponentError(u"Invalid component editor registration");
  ComponentEditors().push_back({ComponentClass, ComponentEditor});
}

// The order of registration matters only between entries for the same class. With entries for
// TComponent and for a descendant of it, a component of that descendant gets the second one
// whichever came first. The caller owns the result.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IDesigner* Designer) {
  if (!Component) return nullptr;
  TComponentEditorClass Found = nullptr;
  TClass FoundFor = nullptr;
  const auto& R = ComponentEditors();
  for (auto It = R.rbegin(); It != R.rend(); ++It) {
    if (!Component->InheritsFrom(It->ComponentClass)) continue;
    // The nearest class wins; of registrations for one class the newest (met first).
    if (!FoundFor || (It->ComponentClass != FoundFor && TObject::ClassInheritsFrom(It->ComponentClass, FoundFor))) {
      Found = It->EditorClass;
      FoundFor = It->ComponentClass;
    }
  }
  if (!Found) Found = TDefaultEditor::StaticClass();
  TComponentEditorArgs Args{Component, Designer};
  TObject* Obj = CreateInstance(Found, const_cast<TComponentEditorArgs*>(&Args));
  // A registered class that cannot be created, such as an abstract one, is replaced by the default
  // editor instead of raising an error as CreatePropertyEditor does.
  if (!Obj) Obj = CreateInstance(TDefaultEditor::StaticClass(), const_cast<TComponentEditorArgs*>(&Args));
  return std::unique_ptr<TComponentEditor>(static_cast<TComponentEditor*>(Obj));
}

// ---------------------------------------------------------------------------
// Custom modules

ZEL_IMPLEMENT_CLASS(TCustomModule, u"DesignEditors")

TCustomModule::TCustomModule(const TCustomModuleArgs* Args)
    : FRoot(Args ? Args->Root : nullptr), FDesigner(Args ? Args->Designer : nullptr) {}

// The decision rests with ValidateComponentClass; this turns a refusal into an exception that
// names both classes. A null component passes.
void TCustomModule::ValidateComponent(TComponent* Component) {
  if (!Component) return;
  if (!ValidateComponentClass(Component->ClassType()))
    throw EComponentError(Format(u"Cannot insert a %s on a %s",
                                 {Component->ClassName(), FRoot ? FRoot->ClassName() : String(u"root")}));
}

namespace {
struct TCustomModuleRec {
  TClass BaseClass;
  TCustomModuleClass ModuleClass;
};
std::vector<TCustomModuleRec>& CustomModules() {
  static std::vector<TCustomModuleRec> R;
  return R;
}
}  // namespace

void RegisterCustomModule(TComponentClass ComponentBaseClass, TCustomModuleClass CustomModuleClass) {
  if (!ComponentBaseClass || !CustomModuleClass ||
      !TObject::ClassInheritsFrom(CustomModuleClass, TCustomModule::StaticClass()))
    throw EComponentError(u"Invalid custom module registration");
  RegisterClass(ComponentBaseClass);
  // An installed hook takes over the registration completely. The entry then does not go into the
  // local table, and CreateCustomModule will not find it there.
  if (RegisterCustomModuleProc) {
    RegisterCustomModuleProc(CurrentGroup(), ComponentBaseClass, CustomModuleClass);
    return;
  }
  CustomModules().push_back({ComponentBaseClass, CustomModuleClass});
}

// The newest entry whose base class fits is used, even if an older entry is for a nearer class;
// this differs from the choice made for component editors. The result is null when no entry fits
// or the module class cannot be created.
std::unique_ptr<TCustomModule> CreateCustomModule(TComponent* Root, IDesigner* Designer) {
  if (!Root) return nullptr;
  const auto& R = CustomModules();
  for (auto It = R.rbegin(); It != R.rend(); ++It)
    if (Root->InheritsFrom(It->BaseClass)) {
      TCustomModuleArgs Args{Root, Designer};
      TObject* Obj = CreateInstance(It->ModuleClass, const_cast<TCustomModuleArgs*>(&Args));
      return std::unique_ptr<TCustomModule>(static_cast<TCustomModule*>(Obj));
    }
  return nullptr;
}

// ---------------------------------------------------------------------------

Boolean MatchesWildcard(const String& Mask, const String& Text) {
  // Iterative match with one back-track point per star: linear in practice and
  // never recursive, so long masks cannot exhaust the stack.
  std::size_t M = 0, T = 0, StarM = String::npos, StarT = 0;
  auto Eq = [](Char A, Char B) { return UpCase(A) == UpCase(B); };
  while (T < Text.size()) {
    // A star in the mask is kept out of the plain comparison, so it acts as a wildcard even where
    // the text itself contains a star.
    if (M < Mask.size() && (Mask[M] == u'?' || (Mask[M] != u'*' && Eq(Mask[M], Text[T])))) {
      ++M;
      ++T;
    } else if (M < Mask.size() && Mask[M] == u'*') {
      // Remembers the star and first lets it match nothing. An earlier star is forgotten, since
      // only the latest one needs to be retried.
      StarM = M++;
      StarT = T;
    } else if (StarM != String::npos) {
      // On a mismatch the last star takes in one more character and matching resumes behind it.
      // For "*ab" against "aab", the first try fails at the second "a"; the star then covers one
      // character and "ab" matches the rest.
      M = StarM + 1;
      T = ++StarT;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == u'*') ++M;
  // The whole mask must be used up, so "a?" does not match "a". Trailing stars were skipped
  // because a star may match nothing, and an empty mask matches only empty text.
  return M == Mask.size();
}

void DesignEditors_Initialize() {
  // Must come before the registration of TComponentName below, because RegisterPropertyEditor
  // throws on a null type. The date, time and Boolean types are tested instead, and are left
  // without an entry if they are not declared.
  if (!TypeInfoOf(u"TComponentName")) DeclareStringType(u"TComponentName", tkLString);
  // This one entry also serves every property whose type is a descendant of TComponent, through
  // ClassTypeInherits. An entry for a nearer class takes precedence.
  RegisterPropertyEditor(ClassTypeInfo(TComponent::StaticClass()), nullptr, u"", TComponentProperty::StaticClass());
  RegisterPropertyEditor(TypeInfoOf(u"TComponentName"), nullptr, u"", TComponentNameProperty::StaticClass());
  // Name is published as a plain string; it still gets the name editor.
  RegisterPropertyEditor(TypeInfoOf(u"String"), TComponent::StaticClass(), u"Name",
                         TComponentNameProperty::StaticClass());
  if (PTypeInfo T = TypeInfoOf(u"TDateTime")) RegisterPropertyEditor(T, nullptr, u"", TDateTimeProperty::StaticClass());
  if (PTypeInfo T = TypeInfoOf(u"TDate")) RegisterPropertyEditor(T, nullptr, u"", TDateProperty::StaticClass());
  if (PTypeInfo T = TypeInfoOf(u"TTime")) RegisterPropertyEditor(T, nullptr, u"", TTimeProperty::StaticClass());
  if (PTypeInfo T = TypeInfoOf(u"Boolean")) RegisterPropertyEditor(T, nullptr, u"", TBoolProperty::StaticClass());
}
