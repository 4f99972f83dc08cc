// Fuzzes the hexadecimal key-binding text of a key mapping: bad text must end in
// EReadError with every binding as it was, never a crash or a half-applied text;
// good text must read back as it was written.
//
// Input: the text itself (bytes taken as characters).
#include <cstddef>
#include <cstdint>

#include "platform/classes/Classes.h"
#include "syntax/memo/vqKeyMap.h"

void InitSyntaxUnits();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitSyntaxUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  const String Text(Data, Data + Size);
  TSyntKeyMapping M(nullptr);
  M.Assign(DefaultKeyMapping());
  const String Before = M.GetAsString();
  try {
    M.SetAsString(Text);
  } catch (const EReadError&) {
    if (M.GetAsString() != Before) __builtin_trap();
    return 0;
  }
  TSyntKeyMapping Again(nullptr);
  Again.Assign(DefaultKeyMapping());
  const String After = M.GetAsString();
  Again.SetAsString(After);
  if (Again.GetAsString() != After) __builtin_trap();
  return 0;
}
