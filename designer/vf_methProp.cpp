/*
 * Makes an event property show and store script procedure names alongside compiled methods.
 * Reading asks the inherited editor first and falls back to the designer's script name for the
 * first selected component. Writing sends the name of an existing compiled method to the inherited
 * binding and stores a new name of any other kind as a script association on each selected
 * component. With no form designer behind the property, the inherited behaviour applies
 * throughout.
 */
#include "designer/vf_methProp.h"

#include "designer/vf_Designer.h"
#include "designer/vfUtils.h"

ZEL_IMPLEMENT_CLASS(TScriptMethodProperty, u"vf_methProp")

Boolean TScriptMethodProperty::AllEqual() {
  Boolean Equal = TMethodProperty::AllEqual();
  TqCustomFormDesigner* D = FormDesignerOf(Designer());
  // Scripts are compared only when the inherited check finds the compiled methods equal.
  // Components with nothing bound pass that check, yet scripts A and B on two of them still give
  // false.
  if (!Equal || PropCount() <= 1 || !D) return Equal;
  String First;
  D->GetScriptProc(GetComponent(0), GetPropInfo(), First);
  for (Integer i = 1; i < PropCount(); ++i) {
    String Other;
    D->GetScriptProc(GetComponent(i), GetPropInfo(), Other);
    if (Other != First) return false;
  }
  return true;
}

String TScriptMethodProperty::GetValue() {
  String V = TMethodProperty::GetValue();
  if (V.empty())
    if (TqCustomFormDesigner* D = FormDesignerOf(Designer())) D->GetScriptProc(GetComponent(0), GetPropInfo(), V);
  return V;
}

void TScriptMethodProperty::GetValues(const TGetStrFunc& Proc) { TMethodProperty::GetValues(Proc); }

void TScriptMethodProperty::SetValue(const String& Value) {
  TqCustomFormDesigner* D = FormDesignerOf(Designer());
  if (D && Value != GetValue()) {
    if (D->MethodExists(Value)) {
      TMethodProperty::SetValue(Value);
      return;
    }
    // Every selected component takes the name, also those that already agree
    // with the first one.
    for (Integer i = 0; i < PropCount(); ++i) D->SetScriptProc(GetComponent(i), GetPropInfo(), Value);
    return;
  }
  // Reached when Value equals what GetValue() shows, which for scripts is the first component's
  // name. With scripts A, B, A, entering A lands here and writes A to all three.
  if (D && PropCount() > 1 && !AllEqual()) {
    for (Integer i = 0; i < PropCount(); ++i) D->SetScriptProc(GetComponent(i), GetPropInfo(), Value);
    return;
  }
  TMethodProperty::SetValue(Value);
}

void TScriptMethodProperty::ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect,
                                          Boolean ASelected) {
  TqCustomFormDesigner* D = FormDesignerOf(Designer());
  const TColor Old = ACanvas->Font()->GetColor();
  if (D && !ASelected && !D->MethodExists(Value)) ACanvas->Font()->SetColor(clBlue);
  ACanvas->TextRect(ARect, ARect.Left + 1, ARect.Top + 1, Value);
  // The canvas belongs to the caller, so the colour is put back, or later drawing would stay blue.
  ACanvas->Font()->SetColor(Old);
}

void RegisterScriptMethodEditor() {
  RegisterPropertyEditor(TNotifyEvent::TypeInfo(), nullptr, String(), TScriptMethodProperty::StaticClass());
  RegisterPropertyMapper([](TPersistent*, PPropInfo P) -> TPropertyEditorClass {
    return P && P->PropType && P->PropType->Kind == tkMethod ? TScriptMethodProperty::StaticClass() : nullptr;
  });
}
