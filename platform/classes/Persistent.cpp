#include "platform/classes/Persistent.h"

ZEL_IMPLEMENT_CLASS(TPersistent, u"Classes")

void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  String dest = Dest ? Dest->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a " + ClassName() + u" to a " + dest);
}

void TPersistent::DefineProperties(TFiler*) {}
TPersistent* TPersistent::GetOwner() { return nullptr; }

String TPersistent::GetNamePath() {
  String result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    String s = owner->GetNamePath();
    if (!s.empty()) result = s + u"." + result;
  }
  return result;
}
