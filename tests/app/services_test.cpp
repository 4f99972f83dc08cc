// What the main window relies on of the designer and of the code editor, one row
// per service, on the window's own components as the program starts them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/MainWindowFixture.h"
#include "designer/vfIOUtils.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/classes/Streams.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

namespace {

// Each test builds a table of named checks on the live main window and passes it to Run, which
// calls them in table order. The rows share one window, designer and script, so a row either puts
// back what it changed or leaves it for a later row to expect. The checks capture the test's
// locals by reference, so Run has to be called while those locals exist.
struct TServiceCase {
  const char* Service;
  std::function<void()> Check;
};

// Derives from TObject so that Bind can attach Deleted as an event handler. Got is borrowed from
// the row and must be set before the event fires, because Deleted uses it unchecked. Items that
// are no components are passed over.
struct TDeletedRecorder : TObject {
  std::vector<String>* Got = nullptr;
  void Deleted(TObject*, TObject* Item) {
    if (auto* C = dynamic_cast<TComponent*>(Item)) Got->push_back(C->Name());
  }
};

class Services : public TMainWindowFixture {
 protected:
  // The trace adds the row's name to every failure inside it. A failed ASSERT returns from that
  // row's lambda only, so the following rows still run, while an exception that leaves a row ends
  // the table.
  static void Run(const std::vector<TServiceCase>& Table) {
    for (const TServiceCase& C : Table) {
      SCOPED_TRACE(C.Service);
      C.Check();
    }
  }
  // Looks the event up on the object given, so the same helper serves the button and the form.
  PPropInfo OnClick(TObject* O) { return GetPropInfo(O, u"OnClick"); }
  // Widens each byte to one character, zeros included, so that binary and text streams can be
  // compared as strings. Reading through unsigned char matters: a signed 0xFF would widen to
  // 0xFFFF and not match.
  static String Bytes(TMemoryStream& S) {
    String R;
    const auto* P = static_cast<const unsigned char*>(S.Memory());
    for (Int64 I = 0; I < S.GetSize(); ++I) R.push_back(P[I]);
    return R;
  }
};

TEST_F(Services, TheDesignerOffersWhatTheWindowUses) {
  TqFormDesigner* D = W->qFormDesigner1;
  TButton* B = DesignForm->Button1;
  const std::vector<TServiceCase> Table = {
      {"the window's designer: read errors ignored, its four callbacks bound, the window's hook",
       [&] {
         EXPECT_TRUE(D->GetIgnoreReadErrors());
         EXPECT_TRUE(D->OnShowMethod && D->OnGetScriptProc && D->OnSetScriptProc && D->OnGetMethodNames);
         EXPECT_EQ(W->Designer(), static_cast<IDesignerHook*>(D));
         EXPECT_EQ(DesignerManager->ActiveDesigner(), static_cast<IDesigner*>(D)) << "registered with the manager";
       }},
      {"SetTarget is refused while active",
       [&] {
         // The two checks after the throw show that a refused call leaves target and root as they
         // were.
         EXPECT_ANY_THROW(D->SetTarget(W));
         EXPECT_EQ(D->GetTarget(), DesignForm);
         EXPECT_EQ(D->GetRoot(), DesignForm);
       }},
      {"SetTarget: a control of a form is the container, the form the root; another component is the root",
       [&] {
         TForm Form(nullptr);
         auto* Panel = new TPanel(&Form);
         Panel->SetParent(&Form);
         TComponent Plain(nullptr);
         // This designer is never made active, so its target may be changed repeatedly. As the
         // last local declared it is also destroyed first, before the components it was aimed at.
         TqFormDesigner Other(nullptr);
         Other.SetTarget(Panel);
         EXPECT_EQ(Other.GetRoot(), &Form);
         EXPECT_EQ(Other.GetTarget(), Panel);
         Other.SetTarget(&Plain);
         EXPECT_EQ(Other.GetRoot(), &Plain);
         Other.SetTarget(nullptr);
       }},
      {"GetScriptProc: the keyed line's value, then OnGetScriptProc",
       [&] {
         String P;
         D->GetScriptProc(B, OnClick(B), P);
         EXPECT_EQ(P, u"Button1Click");
         D->GetScriptProc(B, GetPropInfo(B, u"OnDblClick"), P);
         // No line has the key Button1.OnDblClick, so the name read by the call before has to be
         // overwritten with an empty one.
         EXPECT_EQ(P, u"");
         auto Saved = D->OnGetScriptProc;
         // The handler appends instead of assigning, which proves that the event receives the
         // value already found: Button1Click becomes Button1Click!.
         D->OnGetScriptProc = [](TObject*, TObject*, PPropInfo, String& N) { N += u"!"; };
         D->GetScriptProc(B, OnClick(B), P);
         D->OnGetScriptProc = Saved;
         EXPECT_EQ(P, u"Button1Click!");
       }},
      {"SetScriptProc: one line per key, the root's events bare, removed when empty; the event sees the "
       "list changed; the design is modified",
       [&] {
         std::vector<String> Seen;
         auto Saved = D->OnSetScriptProc;
         // The list is copied before the saved handler runs, so each entry in Seen shows what the
         // event finds on arrival. Calling Saved keeps the window's own reaction, which later rows
         // count on.
         D->OnSetScriptProc = [&](TObject* S, TObject* I, PPropInfo P, const String& E) {
           Seen.push_back(D->ScriptEvents()->GetTextStr());
           Saved(S, I, P, E);
         };
         // Cleared first, so that a set flag afterwards can only come from the call under test.
         D->SetModifiedFlag(false);
         // Button1.OnClick already has a line, so its value is replaced in place and no second
         // line appears.
         D->SetScriptProc(B, OnClick(B), u"Other");
         EXPECT_TRUE(D->ModifiedFlag());
         // The form is the root, so its key is OnClick without a component name in front.
         D->SetScriptProc(DesignForm, OnClick(DesignForm), u"FormClick");
         D->SetScriptProc(B, OnClick(B), u"");
         D->OnSetScriptProc = Saved;
         EXPECT_EQ(Seen, (std::vector<String>{u"Button1.OnClick=Other\r\n",
                                              u"Button1.OnClick=Other\r\nOnClick=FormClick\r\n",
                                              u"OnClick=FormClick\r\n"}));
         EXPECT_EQ(W->EventsList->GetItems()->GetTextStr(), u"OnClick=FormClick\r\n");
         // These two calls bring the list back to its single line Button1.OnClick=Button1Click,
         // which the next rows expect. The saved handler is bound again by now, so Seen does not
         // record them.
         D->SetScriptProc(DesignForm, OnClick(DesignForm), u"");
         D->SetScriptProc(B, OnClick(B), u"Button1Click");
       }},
      {"StoreEvents off: the list is neither read nor written",
       [&] {
         EXPECT_TRUE(D->GetStoreEvents()) << "on by default";
         D->SetStoreEvents(false);
         // With storing off this adds no line, yet the name Entered still reaches the script, as
         // the GetMethods row shows.
         D->SetScriptProc(B, GetPropInfo(B, u"OnEnter"), u"Entered");
         // Starts with a value so that the empty result proves the call wrote to P.
         String P = u"x";
         D->GetScriptProc(B, OnClick(B), P);
         D->SetStoreEvents(true);
         EXPECT_EQ(P, u"");
         EXPECT_EQ(D->ScriptEvents()->GetTextStr(), u"Button1.OnClick=Button1Click\r\n");
       }},
      {"GetMethods ends with OnGetMethodNames, which names the script's procedures",
       [&] {
         std::vector<String> Names;
         // The expected list holds Button1Click once, although an earlier row assigned it again: a
         // name the script already has gets no second stub.
         D->GetMethods(GetTypeData(OnClick(B)->PropType), [&](const String& S) { Names.push_back(S); });
         // The rows above gave three new names, whose stubs went after the first
         // comment, the newest first.
         EXPECT_EQ(Names, (std::vector<String>{u"Entered", u"FormClick", u"Other", u"Button1Click"}));
       }},
      {"ShowMethod goes to OnShowMethod, which selects the procedure",
       [&] {
         D->ShowMethod(u"Button1Click");
         // The first 22 characters are 9 for the keyword, 1 for the space and 12 for the name.
         // Whatever follows the name in the selection is left open.
         EXPECT_EQ(W->CodeEditor->SelText().substr(0, 22), u"procedure Button1Click");
       }},
      {"a palette control takes a popup menu",
       [&] { EXPECT_EQ(W->PaletteTab1->GetPopupMenu(), W->PopupMenu1); }},
      {"CustomizePalette shows its dialog modally: true when confirmed, false when cancelled",
       [&] {
         for (TModalResult Answer : {mrOk, mrCancel}) {
           Integer Shown = 0;
           // The hook answers in place of a user by setting the modal result of the dialog. A
           // window that is no form of the program is not counted, so Shown would stay 0.
           SetModalAnswerHook([&](const TModalRequest& R) {
             if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)))) {
               ++Shown;
               F->SetModalResult(Answer);
             }
             return 0;
           });
           EXPECT_EQ(PackageManager->CustomizePalette(), Answer == mrOk);
           // The hook refers to Shown and Answer, which end with this pass of the loop, so it must
           // be removed here.
           SetModalAnswerHook(nullptr);
           EXPECT_EQ(Shown, 1);
         }
       }},
      {"WriteComponentStream: resource header with the class name, or form text; event names from a list",
       [&] {
         TMemoryStream Bin;
         WriteComponentStream(&Bin, DesignForm, false, nullptr);
         const String Head = Bytes(Bin).substr(0, 16);
         // The lengths are given explicitly because these strings contain zero characters that
         // would otherwise end them.
         EXPECT_EQ(Head.substr(0, 3), String(u"\xFF\x0A\x00", 3));
         // Eleven letters in upper case and the closing zero make 12 characters.
         EXPECT_EQ(Head.substr(3, 12), String(u"TDESIGNFORM\0", 12));
         // The binary form data starts with this signature. It is searched for, not expected at a
         // fixed offset, because the rest of the resource header comes before it.
         EXPECT_NE(Bytes(Bin).find(u"TPF0"), String::npos);
         TMemoryStream Text;
         TStringList Events;
         Events.Add(u"Button1.OnClick=Button1Click");
         WriteComponentStream(&Text, DesignForm, true, &Events);
         const String T = Bytes(Text);
         // The first line is 30 characters and a single line feed, 31 in all.
         EXPECT_EQ(T.substr(0, 31), u"object DesignForm: TDesignForm\n");
         EXPECT_NE(T.find(u"OnClick = Button1Click"), String::npos);
       }},
      {"ReadComponentStream: binary or text into an existing root; the event list gets the names; other "
       "content is refused",
       [&] {
         // Differs from the 16 put back below, so a Left of 44 in the copy must have come from the
         // stream.
         DesignForm->Button1->SetLeft(44);
         for (bool AsText : {false, true}) {
           TMemoryStream S;
           TStringList Events;
           Events.Add(u"Button1.OnClick=Button1Click");
           WriteComponentStream(&S, DesignForm, AsText, &Events);
           TDesignForm Copy(nullptr);
           Copy.EndCreation();
           // Writing left the position at the end, and reading starts from the current position.
           S.SetPosition(0);
           TStringList Read;
           // The line must be gone afterwards: reading replaces the list's content and does not
           // add to it.
           Read.Add(u"stale");
           // Nothing tells the reader which format follows, so it has to recognise binary or text
           // from the content.
           ReadComponentStream(&S, &Copy, &Read);
           EXPECT_EQ(Copy.Button1->Left(), 44) << AsText;
           EXPECT_EQ(Read.GetTextStr(), u"Button1.OnClick=Button1Click\r\n") << AsText;
         }
         DesignForm->Button1->SetLeft(16);
         TMemoryStream Junk;
         Junk.Write("no form here", 12);
         Junk.SetPosition(0);
         TDesignForm Copy(nullptr);
         try {
           ReadComponentStream(&Junk, &Copy, nullptr);
           // Reached only when the call returns without throwing.
           ADD_FAILURE() << "read";
         } catch (const Exception& E) {
           EXPECT_EQ(E.Message, u"Unsupported resource format");
         }
       }},
      {"TDesignerEvents: a character typed on the surface and a deleted item reach its events; the "
       "designer's list keeps the deleted component's line",
       [&] {
         auto SavedKey = W->DesignerEvents1->OnKeyPress;
         auto SavedDeleted = W->DesignerEvents1->OnItemDeleted;
         std::vector<String> Got;
         W->DesignerEvents1->OnKeyPress = [&](IDesigner*, Char& K) { Got.push_back(String(1, K)); };
         TDeletedRecorder Rec;
         Rec.Got = &Got;
         W->DesignerEvents1->OnItemDeleted = Bind(&Rec, &TDeletedRecorder::Deleted);
         // The click selects the button, so that is the component the Delete key removes.
         ClickAt(B, 20, 12);
         InjectText(u"z");
         InjectKey(VK_DELETE);
         // The handlers refer to Got and Rec, so the input has to be processed before they are
         // unbound below.
         ProcessPendingMessages();
         W->DesignerEvents1->OnKeyPress = SavedKey;
         W->DesignerEvents1->OnItemDeleted = SavedDeleted;
         // Both handlers write to one vector, which therefore also proves their order.
         EXPECT_EQ(Got, (std::vector<String>{u"z", u"Button1"}));
         // The designer itself keeps a deleted component's lines (the window drops them).
         EXPECT_EQ(D->ScriptEvents()->GetTextStr(), u"Button1.OnClick=Button1Click\r\n");
       }},
  };
  Run(Table);
}

// A is fetched once, before any row changes the text. Rows that replace or edit the script restore
// it from Script, and positions are computed from Line1, so they hold for any length of the first
// line.
TEST_F(Services, TheCodeEditorOffersWhatTheWindowUses) {
  TSyntaxMemo* M = W->CodeEditor;
  TClientSyntAnalyzer* A = M->ClientAnalyzer();
  ASSERT_NE(A, nullptr);
  const String Script = DefaultScriptText;
  const String Line1 = M->GetLines()->Strings(0);
  const std::vector<TServiceCase> Table = {
      {"the code editor's lexer; focus by the window handle and by SetFocus",
       [&] {
         EXPECT_EQ(M->GetSyntaxAnalyzer(), W->SyntAnalyzer1);
         // Focus is moved away before each attempt, so that Focused can only be true through the
         // call under test.
         W->InspectorList1->SetFocus();
         ::SetFocus(M->Handle());
         EXPECT_TRUE(M->Focused());
         W->InspectorList1->SetFocus();
         M->SetFocus();
         EXPECT_TRUE(M->Focused());
       }},
      {"Lines joins its lines with line breaks",
       [&] {
         EXPECT_EQ(M->GetLines()->Count(), 10);
         EXPECT_EQ(M->GetLines()->GetText(), Script);
       }},
      {"ClientAnalyzer: nil without a lexer; the linked text source's when one is set",
       [&] {
         TSyntaxMemo Bare(nullptr);
         EXPECT_EQ(Bare.ClientAnalyzer(), nullptr);
         TSyntTextSource Src(nullptr);
         Src.SetSyntaxAnalyzer(W->SyntAnalyzer1);
         Bare.SetTextSource(&Src);
         EXPECT_EQ(Bare.ClientAnalyzer(), Src.ClientAnalyzer());
         // Without this the comparison above would also pass with two null pointers.
         EXPECT_NE(Bare.ClientAnalyzer(), nullptr);
         // Src is destroyed before Bare, so the link is cut while both exist.
         Bare.SetTextSource(nullptr);
       }},
      {"the parse results refer to their lexer",
       [&] { EXPECT_EQ(A->Owner(), W->SyntAnalyzer1); }},
      {"tokens: offsets from 0, end exclusive, type 1 a comment, text copied from the text",
       [&] {
         // Guards the indexing below.
         ASSERT_GT(A->TokenCount(), 3);
         EXPECT_EQ(A->GetToken(0)->StartPos, 0);
         // The first token is a comment filling the whole first line, so its exclusive end equals
         // the line's length.
         EXPECT_EQ(A->GetToken(0)->EndPos, Integer(Line1.size()));
         EXPECT_EQ(A->GetToken(0)->TokenType, 1);
         // A token's type is an index into this list of names.
         EXPECT_EQ(W->SyntAnalyzer1->GetTokenTypeNames()->Strings(1), u"Comment");
         EXPECT_EQ(A->GetTokenText(0), Line1);
         EXPECT_EQ(A->GetTokenText(1), u"uses");
         // The second token opens the second line; the 2 is the carriage return and line feed
         // between them.
         EXPECT_EQ(A->GetToken(1)->StartPos, Integer(Line1.size() + 2));
       }},
      {"ranges in order of their start; the function range from its keyword, its name next, its end",
       [&] {
         TTagBlockCondition* F = W->SyntAnalyzer1->BlockRules()->ItemByName(u"function");
         ASSERT_NE(F, nullptr);
         Integer Functions = 0;
         for (Integer I = 0; I < A->RangeCount(); ++I) {
           if (I > 0) {
             // Equal starts are allowed, since several ranges may begin at the same place.
             EXPECT_LE(A->GetRange(I - 1)->StartPos, A->GetRange(I)->StartPos);
           }
           TTextRange* R = A->GetRange(I);
           if (R->Rule != F) continue;
           ++Functions;
           // StartIdx and EndIdx count tokens, whereas StartPos counts characters. The rule named
           // function also covers procedures.
           EXPECT_EQ(A->GetTokenText(R->StartIdx), u"procedure");
           EXPECT_EQ(A->GetTokenText(R->StartIdx + 1), u"Button1Click");
           // Stops the row before -1 could be used as a token index.
           ASSERT_NE(R->EndIdx, -1);
           EXPECT_EQ(A->GetTokenText(R->EndIdx), u"end");
         }
         // Catches the case where no range matched and the loop checked nothing.
         EXPECT_EQ(Functions, 1);
       }},
      {"a range still open has its last token index -1",
       [&] {
         // The begin has no end, so the range cannot close.
         M->GetLines()->SetTextStr(u"procedure Open(X: Integer);\r\nbegin\r\n  X := 1;");
         Settle();
         TTagBlockCondition* F = W->SyntAnalyzer1->BlockRules()->ItemByName(u"function");
         TClientSyntAnalyzer* C = M->ClientAnalyzer();
         bool Found = false;
         for (Integer I = 0; I < C->RangeCount(); ++I)
           if (C->GetRange(I)->Rule == F) {
             Found = true;
             EXPECT_EQ(C->GetRange(I)->EndIdx, -1);
           }
         EXPECT_TRUE(Found);
         M->GetLines()->SetTextStr(Script);
         Settle();
       }},
      {"ItemByName compares with case and answers nil for no match",
       [&] {
         EXPECT_EQ(W->SyntAnalyzer1->BlockRules()->ItemByName(u"Function"), nullptr);
         EXPECT_EQ(W->SyntAnalyzer1->BlockRules()->ItemByName(u"no such rule"), nullptr);
       }},
      {"offsets and caret positions convert both ways, line breaks counted whole",
       [&] {
         const Integer L1 = static_cast<Integer>(Line1.size());
         // X is the column and Y the line, both from 0. L1 is the position behind the last
         // character of the first line and L1 + 2 the start of the second. L1 + 6 is column 4
         // there, just behind uses.
         struct {
           Integer Offset;
           TPoint Caret;
         } Cases[] = {{0, {0, 0}}, {5, {5, 0}}, {L1, {L1, 0}}, {L1 + 2, {0, 1}}, {L1 + 6, {4, 1}}};
         for (const auto& C : Cases) {
           EXPECT_EQ(M->StrPosToCaretPos(C.Offset), C.Caret) << C.Offset;
           EXPECT_EQ(M->CaretPosToStrPos(C.Caret), C.Offset) << C.Offset;
         }
       }},
      {"InsertText at the caret leaves the caret behind it",
       [&] {
         // Puts the caret at the start of the second line. Three inserted characters then move it
         // from L1 + 2 to L1 + 5, with L1 the length of the first line.
         M->SetCaretStrPos(Integer(Line1.size() + 2));
         EXPECT_EQ(M->CaretPos(), Point(0, 1));
         M->InsertText(u"{x}");
         EXPECT_EQ(M->CaretStrPos(), Integer(Line1.size() + 5));
         EXPECT_EQ(M->GetLines()->Strings(1), u"{x}uses StdCtrls, Dialogs;");
         M->GetLines()->SetTextStr(Script);
       }},
      {"SetSelection without keeping the caret: caret at the end, anchored at the start",
       [&] {
         // The caret starts at 0, so the 7 found below, 3 + 4, is the work of SetSelection.
         M->SetCaretStrPos(0);
         M->SetSelection(3, 4, false);
         EXPECT_EQ(M->SelStart(), 3);
         EXPECT_EQ(M->SelLength(), 4);
         EXPECT_EQ(M->CaretStrPos(), 7);
         EXPECT_EQ(M->SelText(), Script.substr(3, 4));
       }},
  };
  Run(Table);
}

}  // namespace
