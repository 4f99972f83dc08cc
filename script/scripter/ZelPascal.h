// The Pascal language component: drop it beside a TZelScripter and the
// scripter compiles modules of language "zelPascal" (files ".pp").
#pragma once

#include "script/scripter/ZelScripter.h"

class TZelPascal : public TZelLanguage {
  ZEL_DECLARE_CLASS(TZelPascal, TZelLanguage)
  explicit TZelPascal(TComponent* AOwner);
  static void RegisterMembers();

  String FileExt = u"pp";
  String LanguageName = u"zelPascal";

  void SetFileExt(const String& Value) override;
  TZELParserClass GetParserClass() const override;
  void SetLanguageName(const String& Value) override;
  String GetLanguageName() const override { return LanguageName; }
  String GetFileExt() const override { return FileExt; }
  String GetFileExtProp() const { return FileExt; }
  String GetLanguageNameProp() const { return LanguageName; }
};
