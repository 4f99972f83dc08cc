// TScriptMethodProperty: the inspector's editor of every event property. The
// value shown is the event's script procedure (from the designer's association
// list) when no compiled method is bound; a name that is no compiled method of
// the root is stored as an association instead of binding a method.
#pragma once

#include "designer/vfUtils.h"  // FormDesignerOf
#include "platform/designtime/DesignEditors.h"

class TqCustomFormDesigner;

class TScriptMethodProperty : public TMethodProperty, public ICustomPropertyListDrawing {
  ZEL_DECLARE_CLASS(TScriptMethodProperty, TMethodProperty)
  using TMethodProperty::TMethodProperty;
  Boolean AllEqual() override;
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
  void ListMeasureWidth(const String&, TCanvas*, Integer&) override {}
  void ListMeasureHeight(const String&, TCanvas*, Integer&) override {}
  void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
};

// Registers the editor for TNotifyEvent and, through a mapper, for every other
// method-typed property.
void RegisterScriptMethodEditor();
