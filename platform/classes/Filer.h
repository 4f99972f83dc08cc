// TFiler, TReader and TWriter: the platform's binary form stream ("TPF0").
#pragma once

#include "platform/classes/Persistent.h"

class TStream;

class TFiler : public TObject {
  ZEL_DECLARE_CLASS(TFiler, TObject)
};

class TReader : public TFiler {
  ZEL_DECLARE_CLASS(TReader, TFiler)
  void ReadData(TComponent* Instance);
};

class TWriter : public TFiler {
  ZEL_DECLARE_CLASS(TWriter, TFiler)
  void WriteData(TComponent* Instance);
};
