// The platform's property-editor framework: IProperty and TPropertyEditor, the
// editors of every property kind, the enumeration of a selection's properties
// (GetComponentProperties), their registration, component editors with verbs,
// and custom modules.
//
// An editor edits one property of every item of a selection at once: GetValue
// reads the first item, SetValue writes all of them and tells the designer
// (Modified). Editors are handed out as IPropertyPtr (shared; the last holder
// frees the editor). They keep plain pointers to the items and the designer,
// which must outlive them (the inspector drops its editors when the selection
// changes or the designer closes).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/designtime/DesignIntf.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variants.h"

// EPropertyError (SysUtils) is what editors raise for text they refuse.

enum TPropertyAttribute : Byte {
  paValueList,       // GetValues answers the values the property takes
  paSubProperties,   // GetProperties answers editors of its members
  paDialog,          // Edit opens a dialog (the inspector shows "...")
  paMultiSelect,     // the editor may edit several items at once
  paAutoUpdate,      // every change of the text is written at once (Caption)
  paSortList,        // the value list is shown sorted
  paReadOnly,        // the value text cannot be typed
  paRevertable,      // Revert restores the default
  paFullWidthName,   // the name takes the whole row
  paVolatileSubProperties,  // the sub-properties change with the value
  paNotNestable      // not offered as a sub-property of a reference
};
using TPropertyAttributes = TSet<TPropertyAttribute, 16>;

class IProperty;
using IPropertyPtr = std::shared_ptr<IProperty>;
using TGetPropProc = std::function<void(const IPropertyPtr& Prop)>;

class IProperty : public virtual IInterface {
 public:
  virtual void Activate() = 0;
  // True when every item has the same value (with differing values the value is
  // shown empty).
  virtual Boolean AllEqual() = 0;
  virtual Boolean AutoFill() = 0;
  virtual void Edit() = 0;
  virtual Boolean HasInstance(TPersistent* Instance) = 0;
  virtual TPropertyAttributes GetAttributes() = 0;
  virtual Integer GetEditLimit() = 0;
  virtual String GetName() = 0;
  virtual void GetProperties(const TGetPropProc& Proc) = 0;
  virtual PPropInfo GetPropInfo() = 0;
  virtual PTypeInfo GetPropType() = 0;
  virtual String GetValue() = 0;
  virtual void GetValues(const TGetStrFunc& Proc) = 0;
  virtual void Revert() = 0;
  // Bad text raises EPropertyError (or EConvertError) and changes nothing.
  virtual void SetValue(const String& Value) = 0;
  virtual Boolean ValueAvailable() = 0;
  // False when the first item's value differs from the property's default (the
  // inspector marks such values).
  virtual Boolean GetIsDefault() = 0;
};

// Editors that draw their own name or value cell, and the entries of their
// drop-down list.
class ICustomPropertyDrawing : public virtual IInterface {
 public:
  virtual void PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) = 0;
  virtual void PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) = 0;
};
class ICustomPropertyListDrawing : public virtual IInterface {
 public:
  virtual void ListMeasureWidth(const String& Value, TCanvas* ACanvas, Integer& AWidth) = 0;
  virtual void ListMeasureHeight(const String& Value, TCanvas* ACanvas, Integer& AHeight) = 0;
  virtual void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) = 0;
};

// The default cell drawing: the text clipped to the rectangle, 2 pixels in from
// the left and 1 from the top (the value only when the items agree).
void DefaultPropertyDrawName(IProperty* Prop, TCanvas* Canvas, const TRect& Rect);
void DefaultPropertyDrawValue(IProperty* Prop, TCanvas* Canvas, const TRect& Rect);
void DefaultPropertyListDrawValue(const String& Value, TCanvas* Canvas, const TRect& Rect, Boolean Selected);

// Whether enumerations admit properties without write access (the inspector's
// "show read-only" switch). Class properties are always admitted, since their
// members may be writable.
extern Boolean GShowReadOnlyProps;

// ---------------------------------------------------------------------------
// The editor base

struct TPropertyEditorArgs {
  IDesigner* Designer = nullptr;
  Integer PropCount = 1;
};

class TPropertyEditor : public TObject, public virtual IProperty {
  ZEL_DECLARE_CLASS(TPropertyEditor, TObject)
  using TCtorArg = const TPropertyEditorArgs*;
  explicit TPropertyEditor(const TPropertyEditorArgs* Args);

  void Activate() override {}
  Boolean AllEqual() override;
  Boolean AutoFill() override { return true; }
  // Without a dialog, the next entry of the value list (wrapping), as a double
  // click in the inspector does.
  void Edit() override;
  Boolean HasInstance(TPersistent* Instance) override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  Integer GetEditLimit() override { return 255; }
  String GetName() override;
  void GetProperties(const TGetPropProc&) override {}
  PPropInfo GetPropInfo() override;
  PTypeInfo GetPropType() override;
  String GetValue() override { return u"(unknown)"; }
  void GetValues(const TGetStrFunc&) override {}
  void Revert() override;
  void SetValue(const String&) override {}
  Boolean ValueAvailable() override;
  Boolean GetIsDefault() override;

  IDesigner* Designer() const { return FDesigner; }
  Integer PropCount() const { return Integer(FProps.size()); }
  TPersistent* GetComponent(Integer Index) const;
  // Called once every entry is set, before the editor is handed out.
  virtual void Initialize() {}
  void SetPropEntry(Integer Index, TPersistent* AInstance, PPropInfo APropInfo);

  // Values of the first item (or item Index) and writes to every item.
  Extended GetFloatValue() { return GetFloatValueAt(0); }
  Extended GetFloatValueAt(Integer Index);
  Int64 GetInt64Value() { return GetInt64ValueAt(0); }
  Int64 GetInt64ValueAt(Integer Index);
  TMethod GetMethodValue() { return GetMethodValueAt(0); }
  TMethod GetMethodValueAt(Integer Index);
  Int64 GetOrdValue() { return GetOrdValueAt(0); }
  Int64 GetOrdValueAt(Integer Index);
  String GetStrValue() { return GetStrValueAt(0); }
  String GetStrValueAt(Integer Index);
  Variant GetVarValue();
  Variant GetVarValueAt(Integer Index);
  IInterface* GetIntfValue() { return GetIntfValueAt(0); }
  IInterface* GetIntfValueAt(Integer Index);
  TObject* GetObjValue() { return GetObjValueAt(0); }
  TObject* GetObjValueAt(Integer Index);
  void SetFloatValue(Extended Value);
  void SetInt64Value(Int64 Value);
  void SetMethodValue(const TMethod& Value);
  void SetOrdValue(Int64 Value);
  void SetStrValue(const String& Value);
  void SetVarValue(const Variant& Value);
  void SetIntfValue(IInterface* Value);
  void SetObjValue(TObject* Value);
  // Tells the designer that the items changed.
  void Modified();
  PPropInfo PropInfoAt(Integer Index) const { return FProps[std::size_t(Index)].PropInfo; }

 protected:
  // Writes to every item that has write access; raises EPropertyError when none has.
  template <class F>
  void ForEachWritable(F Write);
  [[noreturn]] static void InvalidValue();

 private:
  struct TInstProp {
    TPersistent* Instance = nullptr;
    PPropInfo PropInfo = nullptr;
  };
  IDesigner* FDesigner;
  std::vector<TInstProp> FProps;
};

using TPropertyEditorClass = TClass;

// Creates an editor of EditorClass for Count items (nothing is set yet).
TPropertyEditor* CreatePropertyEditor(TPropertyEditorClass EditorClass, IDesigner* Designer, Integer Count);
// Wraps an editor so that the last holder frees it.
IPropertyPtr MakePropertyPtr(TPropertyEditor* Editor);

// ---------------------------------------------------------------------------
// Editors of each kind

class TOrdinalProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TOrdinalProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  Integer GetEditLimit() override { return 63; }
};

// Numbers; a value outside the type's range raises "Value must be between %d and %d".
class TIntegerProperty : public TOrdinalProperty {
  ZEL_DECLARE_CLASS(TIntegerProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  String GetValue() override;
  void SetValue(const String& Value) override;

 protected:
  // Checks the range of the property's type and writes Value.
  void SetCheckedOrd(Int64 Value);
};

// A character shown as itself when printable (33..127), else as "#n".
class TCharProperty : public TOrdinalProperty {
  ZEL_DECLARE_CLASS(TCharProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

class TEnumProperty : public TOrdinalProperty {
  ZEL_DECLARE_CLASS(TEnumProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  // The names of the type's values, in their order.
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

class TBoolProperty : public TEnumProperty {
  ZEL_DECLARE_CLASS(TBoolProperty, TEnumProperty)
  using TEnumProperty::TEnumProperty;
};

// "[a,b]"; one True/False sub-property per element of the set's type.
class TSetProperty : public TOrdinalProperty {
  ZEL_DECLARE_CLASS(TSetProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  TPropertyAttributes GetAttributes() override;
  void GetProperties(const TGetPropProc& Proc) override;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

// Editors of pieces of a property (set elements, variant types): they share the
// parent's items and write through it.
class TNestedProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TNestedProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  // Takes the parent's items and designer.
  void CopyEntries(TPropertyEditor* Parent);
};

class TSetElementProperty : public TNestedProperty {
  ZEL_DECLARE_CLASS(TSetElementProperty, TNestedProperty)
  using TNestedProperty::TNestedProperty;
  void SetElement(Integer Element) { FElement = Element; }
  Boolean AllEqual() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList}; }
  String GetName() override;
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
  Boolean GetIsDefault() override;

 private:
  Integer FElement = 0;
};

class TFloatProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TFloatProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

class TStringProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TStringProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  Integer GetEditLimit() override;
  String GetValue() override { return GetStrValue(); }
  void SetValue(const String& Value) override { SetStrValue(Value); }
};

// An object held by the property: "(TClassName)", its published properties as
// sub-properties (of the objects of every item).
class TClassProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TClassProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paReadOnly}; }
  void GetProperties(const TGetPropProc& Proc) override;
  String GetValue() override;
};

// An event: the handler's name. The value list and new handlers come from the
// designer's method services.
class TMethodProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TMethodProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  // Creates (when the event has none) the handler named after the component and
  // the event, and shows it.
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList, paRevertable}; }
  Integer GetEditLimit() override { return 255; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
  // The name a new handler gets: the component's name (the root class's name
  // without "T" for the root) followed by the event name without "On".
  virtual String GetFormMethodName();
  String GetTrimmedEventName();
};

// A reference to a component: its name; the value list holds the names of the
// components of the property's class.
class TComponentProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TComponentProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  Integer GetEditLimit() override { return 127; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

// A reference to an interface, offered by the components that implement it.
// How to ask an object for an interface type: answers the object as that
// interface, or nullptr. RegisterInterfaceQuery<I>() registers dynamic_cast for
// the type declared for I.
using TInterfaceQuery = IInterface* (*)(TObject* Obj);
void RegisterInterfaceQuery(PTypeInfo InterfaceType, TInterfaceQuery Query);
template <class I>
void RegisterInterfaceQuery() {
  RegisterInterfaceQuery(TDeclaredType<I>::Info.load(),
                         [](TObject* Obj) -> IInterface* { return Obj ? dynamic_cast<I*>(Obj) : nullptr; });
}

class TInterfaceProperty : public TComponentProperty {
  ZEL_DECLARE_CLASS(TInterfaceProperty, TComponentProperty)
  using TComponentProperty::TComponentProperty;
  Boolean AllEqual() override;
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

class TComponentNameProperty : public TStringProperty {
  ZEL_DECLARE_CLASS(TComponentNameProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {}; }
  Integer GetEditLimit() override { return 63; }
};

class TCaptionProperty : public TStringProperty {
  ZEL_DECLARE_CLASS(TCaptionProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paAutoUpdate, paRevertable}; }
};

class TDateProperty : public TFloatProperty {
  ZEL_DECLARE_CLASS(TDateProperty, TFloatProperty)
  using TFloatProperty::TFloatProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override;
  void SetValue(const String& Value) override;
};
class TTimeProperty : public TFloatProperty {
  ZEL_DECLARE_CLASS(TTimeProperty, TFloatProperty)
  using TFloatProperty::TFloatProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override;
  void SetValue(const String& Value) override;
};
class TDateTimeProperty : public TFloatProperty {
  ZEL_DECLARE_CLASS(TDateTimeProperty, TFloatProperty)
  using TFloatProperty::TFloatProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override;
  void SetValue(const String& Value) override;
};

// A wide character: "#n" below 33 and above 127 (the edit takes the character or
// "#n"; a number outside the type's range raises the range error).
class TWideCharProperty : public TOrdinalProperty {
  ZEL_DECLARE_CLASS(TWideCharProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

class TWideStringProperty : public TStringProperty {
  ZEL_DECLARE_CLASS(TWideStringProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  String GetValue() override { return GetWideStrProp(GetComponent(0), GetPropInfo()); }
  void SetValue(const String& Value) override;
};

// A variant: its value as text ("(Null)", "(Unassigned)" for those) and a "Type"
// sub-property that converts the value.
class TVariantProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TVariantProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties}; }
  void GetProperties(const TGetPropProc& Proc) override;
  String GetValue() override;
  void SetValue(const String& Value) override;
};
class TVariantTypeProperty : public TNestedProperty {
  ZEL_DECLARE_CLASS(TVariantTypeProperty, TNestedProperty)
  using TNestedProperty::TNestedProperty;
  Boolean AllEqual() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList}; }
  String GetName() override { return u"Type"; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

class TInt64Property : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TInt64Property, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  Integer GetEditLimit() override { return 63; }
  String GetValue() override { return IntToStr(GetInt64Value()); }
  void SetValue(const String& Value) override;
};

// The editor class for a property kind when nothing is registered.
TPropertyEditorClass DefaultEditorForKind(TTypeKind Kind);

// ---------------------------------------------------------------------------
// Enumeration and registration

// The editors of the properties (of the kinds in Filter) that every item of the
// selection has: the first item's properties in declaration order, each kept
// when every other item has a property of that name and type and the same
// editor class, and, with more than one item, only when the editor has
// paMultiSelect. Designer is given to the editors (it may be nullptr).
void GetComponentProperties(IDesignerSelections* Components, TTypeKinds Filter, IDesigner* Designer,
                            const TGetPropProc& Proc);

// Registers an editor for properties of PropertyType; ComponentClass (nullptr: any)
// and PropertyName ("": any) narrow it. Of the registrations that fit a property,
// the most specific wins: a name beats none; then a component class beats none
// and a descendant class its ancestor; then the exact type beats an ancestor
// class type, the nearer ancestor the farther one; among equals the newest. A
// class type fits properties of its descendants. A registration with no editor
// class hides the properties it fits.
void RegisterPropertyEditor(PTypeInfo PropertyType, TClass ComponentClass, const String& PropertyName,
                            TPropertyEditorClass EditorClass);
// Asked before the registrations, newest first; an answer other than nullptr wins.
using TPropertyMapperFunc = std::function<TPropertyEditorClass(TPersistent* Obj, PPropInfo PropInfo)>;
void RegisterPropertyMapper(TPropertyMapperFunc Mapper);
// The editor class for a property of Obj (registrations, then the kind's default).
TPropertyEditorClass GetEditorClass(PPropInfo PropInfo, TPersistent* Obj);

// ---------------------------------------------------------------------------
// Component editors

struct TComponentEditorArgs {
  TComponent* Component = nullptr;
  IDesigner* Designer = nullptr;
};

class TComponentEditor : public TObject {
  ZEL_DECLARE_CLASS(TComponentEditor, TObject)
  using TCtorArg = const TComponentEditorArgs*;
  explicit TComponentEditor(const TComponentEditorArgs* Args);

  // A double click on the component: the first verb, when there is one.
  virtual void Edit();
  virtual void ExecuteVerb(Integer Index);
  virtual String GetVerb(Integer Index);
  virtual Integer GetVerbCount();
  virtual void PrepareItem(Integer Index, IMenuItem* AItem);
  // Puts the component on the clipboard in a further format (none by default).
  virtual void Copy() {}
  TComponent* Component() const { return FComponent; }
  TComponent* GetComponent() const { return FComponent; }
  IDesigner* Designer() const { return FDesigner; }

 private:
  TComponent* FComponent;
  IDesigner* FDesigner;
};

// Edit creates or shows the handler of the component's default event: OnClick,
// else OnChange, else its first event.
class TDefaultEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TDefaultEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void Edit() override;

 protected:
  // Called with each event editor in declaration order; Continue false stops.
  // The default remembers the best candidate.
  virtual void EditProperty(const IPropertyPtr& Prop, Boolean& Continue);

 private:
  IPropertyPtr FFirst, FChange, FClick;
};

using TComponentEditorClass = TClass;
void RegisterComponentEditor(TComponentClass ComponentClass, TComponentEditorClass ComponentEditor);
// The editor of the nearest registered class of Component (newest registration
// for one class wins); TDefaultEditor when none. nullptr for nullptr.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IDesigner* Designer);

// ---------------------------------------------------------------------------
// Custom modules: what governs a designed root that is not a form.

enum TCustomModuleAttribute : Byte { cmaVirtualSize };
using TCustomModuleAttributes = TSet<TCustomModuleAttribute, 8>;

class ICustomModule : public virtual IInterface {
 public:
  virtual TCustomModuleAttributes GetAttributes() = 0;
  virtual void ExecuteVerb(Integer Index) = 0;
  virtual String GetVerb(Integer Index) = 0;
  virtual Integer GetVerbCount() = 0;
  virtual void PrepareItem(Integer Index, IMenuItem* AItem) = 0;
  virtual void Saving() = 0;
  // Raises when the component may not be placed on the root.
  virtual void ValidateComponent(TComponent* Component) = 0;
  virtual Boolean ValidateComponentClass(TComponentClass ComponentClass) = 0;
  virtual Boolean Nestable() = 0;
  virtual TComponent* GetRoot() = 0;
};

struct TCustomModuleArgs {
  TComponent* Root = nullptr;
  IDesigner* Designer = nullptr;
};

class TCustomModule : public TObject, public virtual ICustomModule {
  ZEL_DECLARE_CLASS(TCustomModule, TObject)
  using TCtorArg = const TCustomModuleArgs*;
  explicit TCustomModule(const TCustomModuleArgs* Args);
  TCustomModuleAttributes GetAttributes() override { return {}; }
  void ExecuteVerb(Integer) override {}
  String GetVerb(Integer) override { return {}; }
  Integer GetVerbCount() override { return 0; }
  void PrepareItem(Integer, IMenuItem*) override {}
  void Saving() override {}
  // EComponentError "Cannot insert a %s on a %s" for a class ValidateComponentClass refuses.
  void ValidateComponent(TComponent* Component) override;
  Boolean ValidateComponentClass(TComponentClass) override { return true; }
  Boolean Nestable() override { return false; }
  TComponent* GetRoot() override { return FRoot; }
  TComponent* Root() const { return FRoot; }
  IDesigner* Designer() const { return FDesigner; }

 private:
  TComponent* FRoot;
  IDesigner* FDesigner;
};

using TCustomModuleClass = TClass;
// Hands the registration to RegisterCustomModuleProc when one is installed, else
// keeps it in the platform's own list (CreateCustomModule).
void RegisterCustomModule(TComponentClass ComponentBaseClass, TCustomModuleClass CustomModuleClass);
// A new module of the newest registration whose base class Root descends from;
// nullptr when none fits (or when a handler keeps the registrations).
std::unique_ptr<TCustomModule> CreateCustomModule(TComponent* Root, IDesigner* Designer);

// Matches Text against a mask with * and ? (letter case ignored).
Boolean MatchesWildcard(const String& Mask, const String& Text);

void DesignEditors_Initialize();
