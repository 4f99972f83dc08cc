// The scripter as "Run Form" sees it.
#pragma once

#include <memory>

#include "platform/rtl/SysUtils.h"

// What "Run Form" asks of the scripter component, in its calling order. The
// window holds one (ZelScripter1); tests may hand it another.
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

// The engine's scripter behind IRunFormScripter, with the window's settings
// (stack reserve 16000, no events of its own: a failed compile shows the
// engine's "ZELScript" box).
std::unique_ptr<IRunFormScripter> CreateEngineRunScripter();

