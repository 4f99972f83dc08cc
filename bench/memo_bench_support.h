// What the memo benchmarks share: a Pascal text of a given length, the units'
// start-up, the "Pascal Script" lexer and a shown form holding one memo whose
// analysis has run to its end.
#pragma once

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Forms.h"
#include "support/ComponentUnits.h"
#include "syntax/memo/vqSyntMemo.h"

namespace memo_bench {

inline const char16_t* const kBlock[] = {
    u"procedure Button1Click(Sender: TButton); // a handler of the designed form",
    u"var I, Count: Integer; S: String;",
    u"begin",
    u"  for I := 0 to Count - 1 do { the loop over the items }",
    u"    S := S + IntToStr(I) + ', ' + 'item text of a reasonable length';",
    u"  ShowMessage('Start script execution: ' + S);",
    u"end;",
    u"",
};

inline String PascalText(int Lines) {
  String s;
  for (int i = 0; i < Lines; ++i) {
    s += kBlock[i % 8];
    s += u"\r\n";
  }
  return s;
}

inline void Start() {
  static bool started = false;
  if (started) return;
  InitSyntaxUnits();
  started = true;
}

inline TSyntAnalyzer* Lexer() {
  static TSyntAnalyzer* lexer = [] {
    auto* l = new TSyntAnalyzer(nullptr);
    l->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
    return l;
  }();
  return lexer;
}

struct TMemoForm {
  TForm* Form;
  TSyntaxMemo* Memo;
  TMemoForm(int Lines, int Width, int Height, bool Wrap) {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(0, 0, Width + 40, Height + 60);
    Memo = new TSyntaxMemo(Form);
    Memo->SetBounds(0, 0, Width, Height);
    Memo->SetParent(Form);
    Memo->SetSyntaxAnalyzer(Lexer());
    Memo->SetWordWrap(Wrap);
    Memo->SetText(PascalText(Lines));
    Form->Show();
    Memo->SetFocus();
    Memo->ClientAnalyzer()->CompleteAnalysis();
    for (int i = 0; i < 10; ++i) AdvanceClock(100);
    ProcessPendingMessages();
  }
  ~TMemoForm() { delete Form; }
};

}  // namespace memo_bench
