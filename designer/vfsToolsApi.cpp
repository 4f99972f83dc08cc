/*
 * Deletes counted objects when their last reference goes, and records the names of registered file
 * systems.
 */
#include "designer/vfsToolsApi.h"

ZEL_IMPLEMENT_CLASS(TCountedObject, u"vfsToolsApi")
ZEL_IMPLEMENT_CLASS(TIBorlandIDEServices, u"vfsToolsApi")

Integer TCountedObject::_Release() {
  // Kept in a local because FRefCount no longer exists after the delete.
  const Integer N = --FRefCount;
  if (N == 0) delete this;
  return N;
}

Integer TIBorlandIDEServices::RegisterFileSystem(const String& Ident) {
  FFileSystems.push_back(Ident);
  return 0;
}
