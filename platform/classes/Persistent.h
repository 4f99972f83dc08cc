// TPersistent, TComponent, collections and the class registry (the platform's
// Classes unit, object part). Classes.h includes this with the rest of the unit.
#pragma once

#include "platform/rtl/SysUtils.h"

class TFiler;

// An object that can be assigned and streamed.
class TPersistent : public TObject {
  ZEL_DECLARE_CLASS(TPersistent, TObject)
  virtual void Assign(TPersistent* Source);
  virtual String GetNamePath();

 protected:
  virtual void AssignTo(TPersistent* Dest);
  virtual void DefineProperties(TFiler* Filer);
  virtual TPersistent* GetOwner();
  friend class TFiler;
  friend class TReader;
  friend class TWriter;
};
