// The scripter as "Run Form" sees it.
#pragma once

#include <memory>

#include "platform/rtl/SysUtils.h"

class TZelScripter;

// What "Run Form" asks of the scripter component, in its calling order. The
// window runs it on its ZelScripter1; tests may hand it another.
class IRunFormScripter {
 public:
  virtual ~IRunFormScripter() = default;
  virtual void ClearScript() = 0;
  // Binds Instance as the script variable Name in the namespace OwnerIndex (-1: global).
  virtual void BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex) = 0;
  virtual void CreateModule(const String& Name, const String& LanguageName) = 0;
  virtual void AppendSource(const String& ModuleName, const String& Text) = 0;
  virtual bool CompileScript(bool CheckOnly) = 0;
  virtual void RunScript(Integer RunMode, const String& ModuleName, Integer LineNumber) = 0;
  virtual String LastErrorText() = 0;
  virtual Integer LastErrorLine() = 0;
};

// IRunFormScripter over a scripter component the caller owns and keeps alive
// (the window's ZelScripter1, with the settings of its form data and no events
// of its own: a failed compile shows the engine's "ZELScript" box).
std::unique_ptr<IRunFormScripter> CreateComponentRunScripter(TZelScripter& Scripter);

