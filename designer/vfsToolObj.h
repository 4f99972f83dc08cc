// The older tool services for editors that still ask them: there is no
// project, no unit and no open file, and nothing can be opened.
#pragma once

#include "platform/designtime/ToolsAPI.h"

class TIToolServicesImpl : public TIToolServices {
  ZEL_DECLARE_CLASS(TIToolServicesImpl, TIToolServices)
  HWND GetParentHandle() override { return nullptr; }
  String GetProjectName() override { return u""; }
  Integer GetUnitCount() override { return 0; }
  String GetUnitName(Integer) override { return u""; }
  Integer GetFormCount() override { return 0; }
  String GetFormName(Integer) override { return u""; }
  String GetCurrentFile() override { return u""; }
  Boolean IsFileOpen(const String&) override { return false; }
  Boolean OpenFile(const String&) override { return false; }
  Boolean CloseFile(const String&) override { return false; }
  Boolean SaveFile(const String&) override { return false; }
  Boolean CreateModule(const String&, TStream*, TStream*) override { return false; }
  void GetMainWindowRect(TRect& R) override { R = TRect{}; }
};

// Installs a TIToolServicesImpl as ToolServices when that is still empty;
// finalising frees the one it installed.
void vfsToolObj_Initialize();
void vfsToolObj_Finalize();
