// Property editors of the platform's controls and graphics: colours, cursors,
// fonts (with their names and character sets), brush and pen styles, modal
// results, tab orders, collections, string lists, pictures and graphics. The
// dialog editors they open are in ColnEdit, StrEdit and PicEdit.
#pragma once

#include "platform/designtime/DesignEditors.h"

// A colour: its name ("clRed") or "$00BBGGRR"; the list holds the named colours
// and each entry shows a swatch; Edit opens the colour dialog.
class TColorProperty : public TIntegerProperty, public ICustomPropertyListDrawing, public ICustomPropertyDrawing {
  ZEL_DECLARE_CLASS(TColorProperty, TIntegerProperty)
  using TIntegerProperty::TIntegerProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paDialog, paValueList, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
  void ListMeasureWidth(const String& Value, TCanvas* ACanvas, Integer& AWidth) override;
  void ListMeasureHeight(const String& Value, TCanvas* ACanvas, Integer& AHeight) override;
  void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
};

// Enumerations whose list entries show a sample: a brush pattern, a line.
class TBrushStyleProperty : public TEnumProperty, public ICustomPropertyListDrawing, public ICustomPropertyDrawing {
  ZEL_DECLARE_CLASS(TBrushStyleProperty, TEnumProperty)
  using TEnumProperty::TEnumProperty;
  void ListMeasureWidth(const String& Value, TCanvas* ACanvas, Integer& AWidth) override;
  void ListMeasureHeight(const String& Value, TCanvas* ACanvas, Integer& AHeight) override;
  void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
};
class TPenStyleProperty : public TEnumProperty, public ICustomPropertyListDrawing, public ICustomPropertyDrawing {
  ZEL_DECLARE_CLASS(TPenStyleProperty, TEnumProperty)
  using TEnumProperty::TEnumProperty;
  void ListMeasureWidth(const String& Value, TCanvas* ACanvas, Integer& AWidth) override;
  void ListMeasureHeight(const String& Value, TCanvas* ACanvas, Integer& AHeight) override;
  void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
};

// A cursor: its name ("crHandPoint") or number.
class TCursorProperty : public TIntegerProperty {
  ZEL_DECLARE_CLASS(TCursorProperty, TIntegerProperty)
  using TIntegerProperty::TIntegerProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSortList, paValueList, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

// A font: its members as sub-properties; Edit opens the font dialog.
class TFontProperty : public TClassProperty {
  ZEL_DECLARE_CLASS(TFontProperty, TClassProperty)
  using TClassProperty::TClassProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paDialog, paReadOnly}; }
};

// The installed fonts' names.
class TFontNameProperty : public TStringProperty {
  ZEL_DECLARE_CLASS(TFontNameProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSortList, paValueList, paRevertable}; }
  void GetValues(const TGetStrFunc& Proc) override;
};

// A character set: its name ("ANSI_CHARSET") or number.
class TFontCharsetProperty : public TIntegerProperty {
  ZEL_DECLARE_CLASS(TFontCharsetProperty, TIntegerProperty)
  using TIntegerProperty::TIntegerProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSortList, paValueList}; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

// A modal result: "mrNone" .. "mrYesToAll" or a number.
class TModalResultProperty : public TIntegerProperty {
  ZEL_DECLARE_CLASS(TModalResultProperty, TIntegerProperty)
  using TIntegerProperty::TIntegerProperty;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrFunc& Proc) override;
  void SetValue(const String& Value) override;
};

// A tab order: one control at a time.
class TTabOrderProperty : public TIntegerProperty {
  ZEL_DECLARE_CLASS(TTabOrderProperty, TIntegerProperty)
  using TIntegerProperty::TIntegerProperty;
  TPropertyAttributes GetAttributes() override { return {}; }
};

// A collection: Edit opens the collection editor.
class TCollectionProperty : public TClassProperty {
  ZEL_DECLARE_CLASS(TCollectionProperty, TClassProperty)
  using TClassProperty::TClassProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
};

// A string list: Edit opens the string list dialog; OK writes the lines to every item.
class TStringListProperty : public TClassProperty {
  ZEL_DECLARE_CLASS(TStringListProperty, TClassProperty)
  using TClassProperty::TClassProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paDialog, paReadOnly}; }
};

// A picture or graphic: "(None)" or "(TBitmap)"; Edit opens the picture editor.
class TPictureProperty : public TPropertyEditor {
  ZEL_DECLARE_CLASS(TPictureProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paDialog}; }
  String GetValue() override;
  void SetValue(const String& Value) override;
};
class TGraphicProperty : public TClassProperty {
  ZEL_DECLARE_CLASS(TGraphicProperty, TClassProperty)
  using TClassProperty::TClassProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paDialog}; }
  String GetValue() override;
  void SetValue(const String& Value) override;
};

// Registers the editors above for their types (TColor, TCursor, TFont, TFontName,
// TFontCharset, TBrushStyle, TPenStyle, TModalResult, TTabOrder, TCaption,
// TCollection, TStrings, TPicture, TGraphic).
void ControlEditors_Initialize();
