// Form-stream helpers for the gui tests: a root written as form text, and a root
// written and read back into another instance.
#pragma once

#include <string>

#include "platform/classes/Classes.h"

inline void WriteRootTo(TStream* Bin, TComponent* Root) {
  TWriter W(Bin);
  W.WriteRootComponent(Root);
}

inline std::string StreamText(TComponent* Root) {
  TMemoryStream Bin, Text;
  WriteRootTo(&Bin, Root);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  return std::string(static_cast<const char*>(Text.Memory()), static_cast<std::size_t>(Text.GetSize()));
}

// Writes Root and reads the stream into Copy (a fresh instance of its class).
inline void StreamInto(TComponent* Root, TComponent* Copy) {
  TMemoryStream Bin;
  WriteRootTo(&Bin, Root);
  Bin.SetPosition(0);
  TReader R(&Bin);
  R.ReadRootComponent(Copy);
}
