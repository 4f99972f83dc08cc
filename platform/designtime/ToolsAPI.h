// The services of a design environment that design-time editors may ask for
// outside the designer itself: the environment's modules (source and form
// files), the component designer with its environment (where design windows go,
// the workspace origin, the palette's class), the list of designers, and the
// root being designed. A program installs its own objects in the globals below;
// while a global is empty, editors behave as if the service found nothing.
//
// The interface ids are the ones such environments use; they are kept as data.
#pragma once

#include "platform/designtime/DesignIntf.h"
#include "platform/gui/Forms.h"

inline constexpr const char* IID_IBorlandIDEServices = "{7FD1CE92-E053-11D1-AB0B-00C04FB16FB3}";
inline constexpr const char* IID_IModuleServices = "{F17A7BCD-E07D-11D1-AB0B-00C04FB16FB3}";
inline constexpr const char* IID_IDesigners = "{82B1BC83-2E27-49D8-BF00-09E60D8BCC20}";
inline constexpr const char* IID_IRoot = "{346E7BA1-D47E-11D3-BA96-0080C78ADCDB}";

// A module of the environment: a source file with its form, an open editor.
class IEditorModule : public virtual IInterface {
 public:
  virtual String FileName() = 0;
  virtual void Show() = 0;
};

// The root interface of the environment's services; the others are asked of
// the object behind it (Supports).
class IBorlandIDEServices : public virtual IInterface {};

class IModuleServices : public virtual IInterface {
 public:
  // A file system of the environment's own (string lists edited as files, say);
  // the answer is its index, 0 and up when accepted.
  virtual Integer RegisterFileSystem(const String& Ident) = 0;
  virtual void UnregisterFileSystem(Integer Index) = 0;
  // Modules found by file name, by the name of the form they hold, open now.
  virtual IEditorModule* FindModule(const String& FileName) = 0;
  virtual IEditorModule* FindFormModule(const String& FormName) = 0;
  virtual IEditorModule* CurrentModule() = 0;
  virtual Integer ModuleCount() = 0;
  virtual IEditorModule* Modules(Integer Index) = 0;
  virtual Boolean CloseAll() = 0;
  virtual Boolean SaveAll() = 0;
};

// The older tool services, a class rather than an interface: the project and
// its units and forms as the environment knows them.
class TIToolServices : public TObject {
  ZEL_DECLARE_CLASS(TIToolServices, TObject)
  virtual HWND GetParentHandle() = 0;
  virtual String GetProjectName() = 0;
  virtual Integer GetUnitCount() = 0;
  virtual String GetUnitName(Integer Index) = 0;
  virtual Integer GetFormCount() = 0;
  virtual String GetFormName(Integer Index) = 0;
  virtual String GetCurrentFile() = 0;
  virtual Boolean IsFileOpen(const String& FileName) = 0;
  virtual Boolean OpenFile(const String& FileName) = 0;
  virtual Boolean CloseFile(const String& FileName) = 0;
  virtual Boolean SaveFile(const String& FileName) = 0;
  virtual Boolean CreateModule(const String& ModuleName, TStream* Source, TStream* Form) = 0;
  // Where the environment's main window is; String and rectangle outputs are
  // always written.
  virtual void GetMainWindowRect(TRect& R) = 0;
};

class IDesignEnvironment : public virtual IInterface {
 public:
  // The environment's main window: design windows open 2 pixels below it, at
  // left 200.
  virtual TRect GetMainWindowSize() = 0;
  virtual TPoint GetWorkspaceOrigin() = 0;
  // Drops the class chosen on the palette.
  virtual void ResetCompClass() = 0;
  virtual String GetToolSelected() = 0;
};

class IRoot;

class IComponentDesigner : public virtual IInterface {
 public:
  virtual IDesignEnvironment* GetEnvironment() = 0;
  // A fresh root object for the caller (counted: the caller releases it).
  virtual IRoot* GetActiveRoot() = 0;
  // Fills Selections with the active designer's selection.
  virtual void GetSelections(IDesignerSelections* Selections) = 0;
  // Makes Selections the active designer's selection.
  virtual void SetSelections(IDesignerSelections* Selections) = 0;
};

class IDesigners : public virtual IInterface {
 public:
  virtual Boolean IsDesignerActive() = 0;
  virtual IComponentDesigner* GetComponentDesigner() = 0;
  virtual Integer GetCount(Integer& Count) = 0;
  virtual std::vector<String> GetDesignerNames() = 0;
};

class IRoot : public virtual IInterface {
 public:
  // The designer of the root (editors compare it with their own).
  virtual IDesigner* GetDesigner() = 0;
  virtual Integer GetCount(Integer& Count) = 0;
  virtual String GetFileName() = 0;
  virtual TComponent* FindComponent(const String& Name) = 0;
};

// What the environment installed; empty when it installed nothing. The
// interfaces are counted references held for the environment.
extern IBorlandIDEServices* BorlandIDEServices;
extern TIToolServices* ToolServices;
extern IDesigners* ActiveDesigners;

// The module services behind BorlandIDEServices, or nullptr.
IModuleServices* ModuleServices();
// The environment of the installed component designer, or nullptr.
IDesignEnvironment* DesignEnvironment();
