/*
 * Holds the global pointers to the environment's services and two lookups over them.
 * DesignEnvironment tests each pointer on its way, so a missing link yields nullptr.
 */
#include "platform/designtime/ToolsAPI.h"

ZEL_IMPLEMENT_CLASS(TIToolServices, u"ToolsAPI")

IBorlandIDEServices* BorlandIDEServices = nullptr;
TIToolServices* ToolServices = nullptr;
IDesigners* ActiveDesigners = nullptr;

IModuleServices* ModuleServices() { return Supports<IModuleServices>(BorlandIDEServices); }

IDesignEnvironment* DesignEnvironment() {
  IComponentDesigner* C = ActiveDesigners ? ActiveDesigners->GetComponentDesigner() : nullptr;
  return C ? C->GetEnvironment() : nullptr;
}

