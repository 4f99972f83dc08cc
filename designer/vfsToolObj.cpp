/*
 * Publishes a tool services object when none is set, and on finalising deletes only that object,
 * clearing ToolServices if it still points there.
 */
#include "designer/vfsToolObj.h"

ZEL_IMPLEMENT_CLASS(TIToolServicesImpl, u"vfsToolObj")

namespace {
TIToolServicesImpl* GInstalled = nullptr;
}

void vfsToolObj_Initialize() {
  if (ToolServices) return;
  GInstalled = new TIToolServicesImpl();
  ToolServices = GInstalled;
}

void vfsToolObj_Finalize() {
  if (!GInstalled) return;
  if (ToolServices == GInstalled) ToolServices = nullptr;
  delete GInstalled;
  GInstalled = nullptr;
}
