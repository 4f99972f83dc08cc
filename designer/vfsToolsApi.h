// The environment services object: the designer runs outside any development
// environment, so every module query finds nothing and the editors that ask
// fall back to their own dialogs.
#pragma once

#include "platform/designtime/ToolsAPI.h"

// An interfaced object freed with its last reference. The destructor is not
// public: an object that others still refer to cannot be deleted behind them.
class TCountedObject : public TObject, public virtual IInterface {
  ZEL_DECLARE_CLASS(TCountedObject, TObject)
  Integer _AddRef() override { return ++FRefCount; }
  Integer _Release() override;
  Integer RefCount() const { return FRefCount; }

 protected:
  ~TCountedObject() override = default;
  Integer FRefCount = 0;
};

class TIBorlandIDEServices : public TCountedObject, public IBorlandIDEServices, public IModuleServices {
  ZEL_DECLARE_CLASS(TIBorlandIDEServices, TCountedObject)
  // Starts with one reference, the creator's.
  TIBorlandIDEServices() { FRefCount = 1; }
  Integer _AddRef() override { return TCountedObject::_AddRef(); }
  Integer _Release() override { return TCountedObject::_Release(); }

  // Registering is accepted (index 0) and stays so; no module is ever found.
  Integer RegisterFileSystem(const String& Ident) override;
  void UnregisterFileSystem(Integer) override {}
  IEditorModule* FindModule(const String&) override { return nullptr; }
  IEditorModule* FindFormModule(const String&) override { return nullptr; }
  IEditorModule* CurrentModule() override { return nullptr; }
  Integer ModuleCount() override { return 0; }
  IEditorModule* Modules(Integer) override { return nullptr; }
  // Nothing is open: closing and saving all succeed.
  Boolean CloseAll() override { return true; }
  Boolean SaveAll() override { return true; }

  // The file systems registered so far (they are never found again).
  const std::vector<String>& FileSystems() const { return FFileSystems; }

 protected:
  ~TIBorlandIDEServices() override = default;

 private:
  std::vector<String> FFileSystems;
};
