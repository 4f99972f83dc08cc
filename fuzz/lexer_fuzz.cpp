// Fuzzes lexer files: any form text must load into a lexer or end in an error of
// the system's own exception kind, never a crash or a hang; a lexer that loads
// analyses a small text completely (its rules, ranges and finishing thread) and
// saves itself again.
//
// Input: the lexer's form text. The analysed text is fixed, so that every rule a
// mutation makes meets words, numbers, brackets, comments and line breaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

void InitSyntaxUnits();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitSyntaxUnits();
  // Every read-error question is answered No: the error then ends the load.
  SetModalAnswerHook([](const TModalRequest& R) {
    if (R.Kind == 0) return int(IDNO);
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window))))
      F->SetModalResult(mrNo);
    return 0;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  ClearHeadlessMessageBoxes();
  auto* lexer = new TSyntAnalyzer(nullptr);
  try {
    TMemoryStream in;
    in.WriteBuffer(Data, static_cast<Integer>(Size));
    in.SetPosition(0);
    lexer->LoadFromStream(&in);
    TSyntMemoStrings text;
    text.SetTextStr(u"procedure Foo(a: Integer); { note }\r\nbegin\r\n  x := 'it' + 12 * $1F; // done\r\nend.");
    TClientSyntAnalyzer* client = lexer->CreateClient(nullptr, [&text] { return &text; });
    client->CompleteAnalysis();
    for (Integer i = 0; i < client->RangeCount(); ++i)
      (void)client->GetCollapsedText(client->GetRange(i));
    text.InsertAt(u"x", 10);
    client->CompleteAnalysis();
    delete client;
    TMemoryStream out;
    lexer->SaveToStream(&out);
  } catch (const Exception&) {
    // the reported outcome for a bad lexer file
  }
  Free(lexer);
  return 0;
}
