// The inspector's value editor: a single-line edit bound to one property editor
// (IProperty). It shows the value as text, ANSI or wide, offers the value list as
// a pick list or the editor's dialog behind an ellipsis button, draws the
// editor's value image in the status strip, and writes the edited text back.
//
// Made with no owner (as the inspector makes it) the control is embedded: the
// parent list sees its keys and right clicks first.
//
// Prop is a shared reference; the property editor keeps plain pointers to the
// items it edits, so whoever binds it must unbind (SetProperty(nullptr)) before
// those items go.
#pragma once

#include <memory>

#include "designer/objinsp/vqExtEdit.h"
#include "platform/designtime/DesignEditors.h"

// A property editor that also offers its value as wide text: the value editor
// edits it in Unicode mode.
class IWideProperty : public virtual IInterface {
 public:
  static constexpr const char* IID = "{ACBF6140-1378-4AAC-94D6-D4660DFE7053}";
  virtual void GetValueW(String& Value) = 0;
  virtual Boolean GetEditValueW(String& Value) = 0;
  virtual void SetValueW(const String& Value) = 0;
};

// A property editor that draws an image left of its value; a click on the image
// is the editor's to answer. Point is in the value editor's client coordinates.
class IPropertyStatus : public virtual IInterface {
 public:
  static constexpr const char* IID = "{D0C4C861-AEB1-4BE6-BFB4-5870DCDBE800}";
  // Width in pixels of the image strip; 0: no image.
  virtual Integer GetStatusWidth() = 0;
  virtual void DrawStatus(TCanvas* Canvas, const TRect& Rect) = 0;
  virtual void StatusClick(TMouseButton Button, const TPoint& Point) = 0;
};

// True for no property and for a property without write access.
Boolean IsReadOnlyProp(IProperty* Prop);
inline Boolean IsReadOnlyProp(const IPropertyPtr& Prop) { return IsReadOnlyProp(Prop.get()); }
// A new selection holding Item (the caller owns it).
std::unique_ptr<TDesignerSelections> MakeSelection(TPersistent* Item);

ZEL_EVENT_TYPE(TSetValueHookA, u"procedure(Sender: TObject; var Value: string) of object",
               void(TObject* Sender, String& Value))
ZEL_EVENT_TYPE(TSetValueHookW, u"procedure(Sender: TObject; var Value: WideString) of object",
               void(TObject* Sender, String& Value))

class TCustomPropertyEdit : public TCustomEditEx {
  ZEL_DECLARE_CLASS(TCustomPropertyEdit, TCustomEditEx)
  using TCtorArg = TComponent*;
  explicit TCustomPropertyEdit(TComponent* AOwner);
  ~TCustomPropertyEdit() override;

  void WndProc(TMessage& Message) override;

  const IPropertyPtr& GetProperty() const { return FProp; }
  // Binds P (nullptr unbinds) and shows its value without OnChange.
  void SetProperty(const IPropertyPtr& P);
  // Loads text, limit, style and read-only state from the property; Quiet: no
  // OnChange for a changed text (a switch between ANSI and wide mode still fires).
  void RefreshValue(Boolean Quiet);
  // Writes the text when the user changed it.
  virtual void ApplyValue();
  // Writes S through the property editor; whatever happens, the control then
  // shows what the property holds. An error of the editor reaches the caller.
  void WriteValue(String S);
  void WriteValueW(String S);
  // The property's dialog, or the next value of its list.
  virtual void EditProperty();

  Boolean GetReadOnlyMode() const { return FReadOnlyMode; }
  void SetReadOnlyMode(Boolean Value);
  Boolean GetWantTab() const { return FWantTab; }
  void SetWantTab(Boolean Value) { FWantTab = Value; }

  // The name binding: the property BindPropName of BindComponent, as the
  // designer BindDesigner (a component that is an IDesigner) edits it.
  TComponent* GetBindDesigner() const { return FBindDesigner; }
  void SetBindDesigner(TComponent* Value);
  TComponent* GetBindComponent() const { return FBindComponent; }
  void SetBindComponent(TComponent* Value);
  const String& GetBindPropName() const { return FBindPropName; }
  void SetBindPropName(const String& Value);
  TTypeKinds GetBindKinds() const { return FBindKinds; }
  void SetBindKinds(TTypeKinds Value) { FBindKinds = Value; }

  // Called just before a value is written; may change it.
  TSetValueHookA SetValueHookA;
  TSetValueHookW SetValueHookW;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change() override;
  void DoExit() override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DrawStatus(TCanvas* Canvas, const TRect& Rect) override;
  void ButtonClick() override;
  void AcceptListValue(String& Value) override;
  void DropDown() override;

  void Rebind();
  // Runs the property's Edit (the dialog or cycling), unless read-only.
  void RunEdit();
  void FireChange();
  void ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void ListMeasureItem(TWinControl* Control, Integer Index, Integer& Height);
  IPropertyStatus* Status() const;

  IPropertyPtr FProp;
  String FBindPropName;
  TComponent* FBindComponent = nullptr;
  TComponent* FBindDesigner = nullptr;
  TTypeKinds FBindKinds;
  Boolean FUpdating = false;
  Boolean FReadOnlyMode = false;
  Boolean FWantTab = false;
  // The double click's edit gave the focus to another control (a method shown in
  // a code editor): the press that follows does not take it back.
  Boolean FFocusGiven = false;
};
