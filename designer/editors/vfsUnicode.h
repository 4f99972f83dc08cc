// Editors of WideString and WideChar properties that also give their value as
// wide text (IWideProperty), so that the inspector's value editor edits them in
// Unicode mode. They carry the names of the platform's own editors for these
// kinds, which they replace when registered; the unit's namespace keeps the two
// apart.
#pragma once

#include "designer/objinsp/vfcPropEdit.h"

namespace vfsUnicode {

class TWideStringProperty : public TPropertyEditor, public IWideProperty {
  ZEL_DECLARE_CLASS(TWideStringProperty, TPropertyEditor)
  using TPropertyEditor::TPropertyEditor;
  Boolean AllEqual() override;
  // The string as ANSI text (what an ANSI edit can hold).
  String GetValue() override { return GetStrValue(); }
  void SetValue(const String& Value) override { SetStrValue(Value); }
  void GetValueW(String& Value) override;
  Boolean GetEditValueW(String& Value) override;
  void SetValueW(const String& Value) override;
};

// "#n" for codes below 33; as ANSI text also for codes above 127. The text "#n"
// or a single character is taken back.
class TWideCharProperty : public TOrdinalProperty, public IWideProperty {
  ZEL_DECLARE_CLASS(TWideCharProperty, TOrdinalProperty)
  using TOrdinalProperty::TOrdinalProperty;
  String GetValue() override;
  void SetValue(const String& Value) override;
  void GetValueW(String& Value) override;
  Boolean GetEditValueW(String& Value) override;
  void SetValueW(const String& Value) override;
};

}  // namespace vfsUnicode

// Registers both for every WideString and WideChar property.
void RegisterUnicodePropertyEditors();
