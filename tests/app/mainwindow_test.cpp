// The program's main window, driven headless as a user drives it: start-up with
// every component, the docked design form, the inspectors fed by a click on the
// design surface, procedure stubs from the Events page, the "Assigned Events"
// list, key forwarding, the palette's local menu and "Run Form".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>
#include <functional>
#include <map>
#include <set>

#include "app/MainWindowFixture.h"
#include "designer/palette/vfsPaletteDlg.h"
#include "platform/backend/headless/Headless.h"
#include "platform/win/ShellAPI.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"
#include "script/scripter/ZelPascal.h"

namespace {

// A scripter that records what "Run Form" asks of it; the compile answer and a
// run action are the test's.
struct TRecordingScripter : IRunFormScripter {
  // The sequence in which the scripter was asked, compared whole by the tests. ClearScript doesn't
  // empty it, so a test with several runs has to clear it before each one.
  std::vector<String> Calls;
  // Source text by module name. Pieces appended under one name are joined, and a name is first
  // entered by AppendSource, not by CreateModule.
  std::map<String, String> Modules;
  // The object last bound, whatever name it was bound under. It is not owned here and is null from
  // ClearScript until the next bind.
  TObject* Self = nullptr;
  bool CompileAnswer = true;
  // Called from within RunScript, after "run" is recorded; may be left empty. It lets a test pick
  // up Self while the run is in progress.
  std::function<void()> OnRun;
  void ClearScript() override {
    Calls.push_back(u"clear");
    Modules.clear();
    Self = nullptr;
  }
  void BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex) override {
    Calls.push_back(u"bind " + Name + u" " + IntToStr(OwnerIndex));
    Self = Instance;
  }
  void CreateModule(const String& Name, const String& Lang) override {
    Calls.push_back(u"module " + Name + u" " + Lang);
  }
  // Leaves no entry in Calls, which is why the expected sequences go from one "module" straight to
  // the next step.
  void AppendSource(const String& M, const String& Text) override { Modules[M] += Text; }
  bool CompileScript(bool) override {
    Calls.push_back(u"compile");
    return CompileAnswer;
  }
  void RunScript(Integer, const String&, Integer) override {
    Calls.push_back(u"run");
    if (OnRun) OnRun();
  }
  // Together with LastErrorLine this makes the dialog text "Undeclared identifier:
  // Foo\r\nPosition: 7" that the compile error test expects.
  String LastErrorText() override { return u"Undeclared identifier: Foo"; }
  Integer LastErrorLine() override { return 7; }
};

// Target for an OnClick binding. The binding refers to the counter itself, so the counter has to
// outlive the clicks made through it.
struct TClickCounter : TObject {
  Integer Clicks = 0;
  void Clicked(TObject*) { ++Clicks; }
};

class MainWindow : public TMainWindowFixture {
 protected:
  // The injected mouse goes through screen coordinates to whatever window lies there. As the form
  // is being designed, the press selects the button for the inspectors instead of firing its
  // OnClick.
  void ClickButton1() { ClickAt(DesignForm->Button1, 20, 12); }
  // Looks at the top level only, whether or not the page is in front. Null means the property
  // isn't listed there, which the tests use to show that events and plain properties are kept
  // apart.
  TPropertyNode* Row(TInspectorList* L, const String& Name) {
    for (Integer I = 0; I < L->Root()->Count(); ++I)
      if (L->Root()->Items(I)->Caption == Name) return dynamic_cast<TPropertyNode*>(L->Root()->Items(I));
    return nullptr;
  }
  // Clicks the tab of the inspector page, as the user does.
  void OpenPage(Integer Index) {
    // Index 0 is Properties and 1 is Events. The middle of the tab is clicked, so a tab from 60 to
    // 110 is hit at 85.
    const TRect R = W->PageControl2->TabRect(Index);
    ClickAt(W->PageControl2, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Clicks the named event's row of the Events page and types a value with Enter.
  void TypeEvent(const String& Event, const String& Value) {
    TInspectorList* L = W->InspectorList2;
    // The position among the visible items, since ItemRect and ItemIndent are asked with the same
    // index. With a duplicate caption the last one would win.
    Integer Index = -1;
    for (Integer I = 0; I < L->GetItemCount(); ++I)
      if (L->Root()->VisibleItems(I)->Caption == Event) Index = I;
    // A failed assertion leaves this helper only; the calling test goes on and fails at its own
    // checks.
    ASSERT_GE(Index, 0);
    const TRect R = L->ItemRect(Index);
    // Selecting the row first puts the shared property editor on this event; without it the text
    // would go to the row selected before.
    ClickAt(L, L->ItemIndent(Index) + 4, (R.Top + R.Bottom) / 2);
    L->PropEditor()->SetFocus();
    // The old value is selected so that the typed text replaces it instead of being inserted into
    // it.
    L->PropEditor()->SelectAll();
    // Typing an empty text would leave the selected value standing, so an empty value is entered
    // by deleting the selection.
    if (Value.empty()) InjectKey(VK_DELETE);
    else InjectText(Value);
    // Enter hands the typed value over to the property; until then it is just text in the editor.
    InjectKey(VK_RETURN);
    ProcessPendingMessages();
  }
  // A copy of the lines in list order, so that a test can compare content and order at once.
  std::vector<String> Events() {
    std::vector<String> R;
    for (Integer I = 0; I < W->EventsList->GetItems()->Count(); ++I) R.push_back(W->EventsList->GetItems()->Strings(I));
    return R;
  }
  // Lines are joined with CR LF and none is added after the last, so whole scripts can be compared
  // character by character.
  String Code() { return W->CodeEditor->GetLines()->GetTextStr(); }
  // Answers every message box shown over the main window with OK, keeping the
  // texts of its labels.
  void AnswerMessages(std::vector<String>& Texts) {
    // The hook keeps a reference to Texts, so the vector must live as long as boxes may appear.
    // TearDown removes the hook before it deletes the window.
    SetModalAnswerHook([this, &Texts](const TModalRequest& R) {
      // The request names a window, not an object. The cast gives null where that window isn't a
      // form, and such a request is left unanswered.
      auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
      if (F && F != W) {
        for (Integer I = 0; I < F->ComponentCount(); ++I)
          if (auto* L = dynamic_cast<TLabel*>(F->Components(I))) Texts.push_back(L->Caption());
        // The box is answered through its modal result, after its labels were read, because the
        // form may be gone once the modal loop ends.
        F->SetModalResult(mrOk);
      }
      return 0;
    });
  }
};

TEST_F(MainWindow, StartsWithEveryComponentItsSettingsAndTheDesignFormDockedAndActive) {
  struct TRowCase {
    const char16_t* Name;
    const char16_t* Class;
  };
  const TRowCase Table[] = {
      {u"Panel2", u"TPanel"}, {u"SpeedButton1", u"TSpeedButton"}, {u"PaletteTab1", u"TPaletteTab"},
      {u"PageControl2", u"TPageControl"}, {u"TabSheet1", u"TTabSheet"}, {u"InspectorList1", u"TInspectorList"},
      {u"TabSheet2", u"TTabSheet"}, {u"InspectorList2", u"TInspectorList"}, {u"Splitter3", u"TSplitter"},
      {u"PageControl1", u"TPageControl"}, {u"TabSheet3", u"TTabSheet"}, {u"Label3", u"THeaderLabel"},
      {u"Panel1", u"TPanel"}, {u"Splitter1", u"TSplitter"}, {u"Panel3", u"TPanel"}, {u"Label2", u"THeaderLabel"},
      {u"EventsList", u"TListBox"}, {u"Splitter2", u"TSplitter"}, {u"Panel4", u"TPanel"},
      {u"Label1", u"THeaderLabel"}, {u"CodeEditor", u"TSyntaxMemo"}, {u"TabSheet4", u"TTabSheet"},
      {u"SyntaxMemo1", u"TSyntaxMemo"}, {u"qFormDesigner1", u"TqFormDesigner"},
      {u"DesignerEvents1", u"TDesignerEvents"}, {u"SyntAnalyzer1", u"TSyntAnalyzer"},
      {u"SyntStyles1", u"TSyntStyles"}, {u"PopupMenu1", u"TPopupMenu"}, {u"Customize1", u"TMenuItem"},
      {u"HyperlinkHighlighter1", u"THyperlinkHighlighter"}, {u"ZelScripter1", u"TZelScripter"},
      {u"ZelPascal1", u"TZelPascal"},
  };
  // A missing component ends the test at once, since the class check below would dereference null.
  // FindComponent looks among the components the window owns, so nesting inside panels and pages
  // doesn't matter.
  for (const TRowCase& C : Table) {
    TComponent* Found = W->FindComponent(C.Name);
    ASSERT_NE(Found, nullptr) << StringToUtf8(C.Name);
    EXPECT_EQ(String(Found->ClassName()), String(C.Class)) << StringToUtf8(C.Name);
  }
  EXPECT_EQ(W->Width(), 983);
  EXPECT_EQ(W->Height(), 761);
  // Just these parts of the title are fixed; the wording around them may change without breaking
  // the test.
  for (const char16_t* Part : {u"Form Designer", u"Syntax Editor", u"Script Engine"})
    EXPECT_NE(W->Caption().find(Part), String::npos);
  EXPECT_EQ(W->Panel2->Align(), alTop);
  EXPECT_EQ(W->Panel2->Height(), 57);
  EXPECT_EQ(W->SpeedButton1->Caption(), u"Run Form");
  EXPECT_EQ(W->SpeedButton1->GetLayout(), blGlyphTop);
  EXPECT_FALSE(W->SpeedButton1->GetGlyph()->Empty());
  EXPECT_EQ(W->PaletteTab1->GetPopupMenu(), W->PopupMenu1);
  EXPECT_EQ(W->PaletteTab1->GetAnchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
  EXPECT_EQ(W->PaletteTab1->GetPalettePanel()->GetButtonWidth(), 28);
  EXPECT_EQ(W->PageControl2->Align(), alLeft);
  EXPECT_EQ(W->PageControl2->GetActivePage(), W->TabSheet1);
  EXPECT_EQ(W->PageControl1->GetActivePage(), W->TabSheet3);
  EXPECT_EQ(W->TabSheet1->Caption(), u"Properties");
  EXPECT_EQ(W->TabSheet2->Caption(), u"Events");
  EXPECT_EQ(W->TabSheet4->Caption(), u"Demo Notes");
  EXPECT_EQ(W->InspectorList2->GetTypeSelector(), tsCustom);
  EXPECT_EQ(W->InspectorList2->GetTypeKinds(), TTypeKinds{tkMethod});
  EXPECT_EQ(W->InspectorList1->GetSplitPos(), 100);
  EXPECT_FALSE(W->InspectorList1->GetIncludeRefs());
  EXPECT_EQ(W->Panel1->Height(), 269);
  EXPECT_EQ(W->Panel3->Align(), alRight);
  EXPECT_EQ(W->Panel3->Width(), 185);
  EXPECT_EQ(W->Label2->Caption(), u"Assigned Events");
  EXPECT_TRUE(W->Label2->Font()->GetStyle().Contains(fsBold));
  EXPECT_EQ(W->Label2->Font()->GetColor(), clWhite);
  // The association is there before anything was clicked, so it comes with the start-up and later
  // tests can build on it.
  EXPECT_EQ(Events(), std::vector<String>{u"Button1.OnClick=Button1Click"});
  EXPECT_EQ(W->Customize1->Caption(), u"Customize...");

  // The code editor: the lexer, its "function" rule and the ten-line script.
  EXPECT_EQ(W->CodeEditor->GetSyntaxAnalyzer(), W->SyntAnalyzer1);
  EXPECT_NE(W->SyntAnalyzer1->BlockRules()->ItemByName(u"function"), nullptr);
  EXPECT_EQ(W->SyntAnalyzer1->GetTokenTypeNames()->Strings(1), u"Comment");
  EXPECT_EQ(W->CodeEditor->GetLines()->Count(), 10);
  EXPECT_EQ(Code(), String(DefaultScriptText));
  EXPECT_EQ(W->CodeEditor->GetTabList()->GetAsString(), u"4");
  EXPECT_TRUE(W->CodeEditor->GetOptions().Contains(soDragText));

  // The notes: read-only, wrapped, 22 ranges in the four styles.
  EXPECT_TRUE(W->SyntaxMemo1->GetReadOnly());
  EXPECT_TRUE(W->SyntaxMemo1->GetWordWrap());
  EXPECT_EQ(W->SyntaxMemo1->GetUserStyles(), W->SyntStyles1);
  TUserRanges* UR = W->SyntaxMemo1->GetUserRanges();
  // The count is asserted before the walk. The set then shows both directions: each of the four
  // styles is used, and no range has another.
  ASSERT_EQ(UR->Count(), 22);
  std::set<String> Styles;
  for (Integer I = 0; I < UR->Count(); ++I) {
    Styles.insert(UR->Items(I)->GetStyle());
    EXPECT_NE(UR->FindStyle(UR->Items(I)->GetStyle()), nullptr);
  }
  EXPECT_EQ(Styles, (std::set<String>{u"Header", u"Header (italic)", u"In text", u"Footer"}));
  // Links in the notes: the highlighter on the notes memo with its four rules.
  EXPECT_EQ(W->HyperlinkHighlighter1->GetEditor(), W->SyntaxMemo1);
  EXPECT_EQ(W->HyperlinkHighlighter1->GetRules()->Count(), 4);

  // The scripter and its Pascal language, and "Run Form" runs on that scripter.
  ASSERT_NE(W->ZelScripter1, nullptr);
  EXPECT_EQ(W->ZelScripter1->GetOverrideHandlerMode(), ZelOHM::Replace);
  EXPECT_EQ(W->ZelScripter1->GetStackSize(), 16000);
  EXPECT_TRUE(W->ZelScripter1->GetOptimization());
  EXPECT_FALSE(W->ZelScripter1->GetOnRunningUpdateActive());
  EXPECT_FALSE(W->ZelScripter1->FOnShowError);
  ASSERT_NE(W->ZelPascal1, nullptr);
  EXPECT_EQ(W->ZelPascal1->GetFileExt(), u"pp");
  EXPECT_EQ(W->ZelPascal1->GetLanguageName(), u"zelPascal");
  EXPECT_EQ(W->ZelPascal1->GetCompilerDirectives()->GetTextStr(), u"WIN32\r\n");
  // The language is looked up in the scripter by the name that Run Form passes to CreateModule,
  // and must be the window's own component.
  EXPECT_EQ(FindLanguage(*W->ZelScripter1, u"zelPascal"), W->ZelPascal1);

  // The design form: docked into Panel1, client-aligned, designed.
  ASSERT_NE(DesignForm, nullptr);
  EXPECT_EQ(DesignForm->Parent(), W->Panel1);
  EXPECT_EQ(DesignForm->Align(), alClient);
  EXPECT_TRUE(DesignForm->Visible());
  EXPECT_EQ(DesignForm->Caption(), u"DesignForm");
  ASSERT_NE(DesignForm->Button1, nullptr);
  EXPECT_EQ(DesignForm->Button1->Caption(), u"Button1");
  EXPECT_TRUE(W->qFormDesigner1->GetActive());
  EXPECT_EQ(W->qFormDesigner1->GetTarget(), DesignForm);
  // This state makes a click on Button1 select it. The copy that Run Form makes must not have it,
  // or its buttons couldn't be used.
  EXPECT_TRUE(DesignForm->ComponentState().Contains(csDesigning));
  // The designer's list starts as "Assigned Events".
  EXPECT_EQ(W->qFormDesigner1->ScriptEvents()->GetTextStr(), W->EventsList->GetItems()->GetTextStr());

  // The paint messages have to be handled before the picture is taken, or it could show an
  // outdated window.
  W->Repaint();
  ProcessPendingMessages();
  EXPECT_TRUE(SaveWindowToPng(W->Handle(), u"main_window.png"));
}

TEST_F(MainWindow, AClickOnButton1FillsThePropertiesInspector) {
  ClickButton1();
  TPropertyNode* Caption = Row(W->InspectorList1, u"Caption");
  ASSERT_NE(Caption, nullptr);
  EXPECT_EQ(Caption->Prop->GetValue(), u"Button1");
  // OnClick exists on the button but is a method property, which belongs to the Events page. The
  // check after OpenPage is the mirror image, with Caption missing there.
  EXPECT_EQ(Row(W->InspectorList1, u"OnClick"), nullptr);
  OpenPage(1);
  EXPECT_EQ(W->PageControl2->GetActivePageIndex(), 1);
  ASSERT_NE(Row(W->InspectorList2, u"OnClick"), nullptr);
  EXPECT_EQ(Row(W->InspectorList2, u"Caption"), nullptr);
  EXPECT_EQ(Row(W->InspectorList2, u"OnClick")->Prop->GetValue(), u"Button1Click");
}

TEST_F(MainWindow, TypingANewNameForOnClickInsertsTheStubAfterTheFirstComment) {
  ClickButton1();
  OpenPage(1);
  TypeEvent(u"OnClick", u"Button1Pressed");
  const String Stub =
      u"\r\n// Button1.OnClick\r\nprocedure Button1Pressed(Sender: TObject);\r\nbegin\r\n  \r\nend;\r\n";
  // The first line with its line break. The stub goes between it and the rest of the script, so
  // the expected text is this line, the stub, and the default text from First.size() on.
  const String First = W->CodeEditor->GetLines()->Strings(0) + u"\r\n";
  const String Expected = First + Stub + String(DefaultScriptText).substr(First.size());
  EXPECT_EQ(Code(), Expected);
  // The caret stands after the two blanks of the empty body.
  EXPECT_EQ(W->CodeEditor->CaretStrPos(), Integer(First.size() + Stub.size() - String(u"\r\nend;\r\n").size()));
  EXPECT_EQ(W->CodeEditor->CaretPos(), Point(2, 5));
  EXPECT_EQ(Events(), std::vector<String>{u"Button1.OnClick=Button1Pressed"});

  // An existing procedure, in any case: nothing inserted, the list still copied.
  const String Before = Code();
  TypeEvent(u"OnClick", u"BUTTON1CLICK");
  EXPECT_EQ(Code(), Before);
  // The name is matched without regard to case, but the list keeps the spelling that was typed.
  EXPECT_EQ(Events(), std::vector<String>{u"Button1.OnClick=BUTTON1CLICK"});

  // Clearing removes the association.
  TypeEvent(u"OnClick", u"");
  // Only the link between event and procedure goes; the procedure stays in the script, as the
  // unchanged text shows.
  EXPECT_EQ(Code(), Before);
  EXPECT_TRUE(Events().empty());
}

// A double click on an event's value: a bound event shows its procedure in the
// code editor; an empty one gets a procedure named after the component and event.
TEST_F(MainWindow, DoubleClickingAnEventShowsItsProcedureOrMakesOne) {
  ClickButton1();
  OpenPage(1);
  // Selects the event's row with a single click, then double clicks the value in the property
  // editor that has moved there.
  auto DoubleClickValue = [&](const String& Event) {
    TInspectorList* L = W->InspectorList2;
    for (Integer I = 0; I < L->GetItemCount(); ++I)
      if (L->Root()->VisibleItems(I)->Caption == Event) {
        const TRect R = L->ItemRect(I);
        ClickAt(L, L->ItemIndent(I) + 4, (R.Top + R.Bottom) / 2);
      }
    TControl* E = L->PropEditor();
    // A second passes between the two steps, so the press that selected the row isn't counted as
    // part of the double click.
    AdvanceClock(1000);
    const TPoint P = E->ClientToScreen(Point(E->Width() / 2, E->Height() / 2));
    InjectMouseMove(P.X, P.Y);
    InjectDoubleClick(P.X, P.Y);
    ProcessPendingMessages();
  };
  DoubleClickValue(u"OnClick");
  // 22 is the length of "procedure Button1Click": 9 for the keyword, 1 blank and 12 for the name.
  // The comparison covers the start of the selection, not the body after it.
  EXPECT_EQ(W->CodeEditor->SelText().substr(0, 22), u"procedure Button1Click");
  EXPECT_TRUE(W->CodeEditor->Focused()) << "the press of the double click leaves the focus in the code editor";

  DoubleClickValue(u"OnDblClick");
  // The name is made of the component's name and the event's without its "On": Button1 and
  // OnDblClick give Button1DblClick.
  EXPECT_NE(Code().find(u"// Button1.OnDblClick\r\nprocedure Button1DblClick(Sender: TObject);"), String::npos);
  EXPECT_EQ(Events(), (std::vector<String>{u"Button1.OnClick=Button1Click", u"Button1.OnDblClick=Button1DblClick"}));
}

TEST_F(MainWindow, AProcedureTypedAMomentAgoGetsNoSecondStub) {
  W->CodeEditor->GetLines()->SetTextStr(String(DefaultScriptText) + u"\r\nprocedure Fresh(Sender: TObject);\r\nbegin\r\nend;");
  // No settling: the analysis has not caught up with the new text.
  const String Before = Code();
  // Called directly instead of through the inspector, because a simulated click advances the clock
  // and runs messages, which could let the analysis catch up. SetScriptProc must find Fresh in the
  // current text, not in older parse results.
  W->qFormDesigner1->SetScriptProc(DesignForm->Button1, GetPropInfo(DesignForm->Button1, u"OnClick"), u"Fresh");
  EXPECT_EQ(Code(), Before);
  EXPECT_EQ(Events(), std::vector<String>{u"Button1.OnClick=Fresh"});
}

// The parameter list comes from the event's own type, so OnKeyPress gives two parameters and keeps
// "var" on Key. With no comment on the first line there is nothing to stand behind, and the stub
// starts at position 0.
TEST_F(MainWindow, StubsKeepVarParametersAndGoFirstWhenTheScriptStartsWithCode) {
  W->CodeEditor->GetLines()->SetTextStr(u"begin\r\nend.");
  Settle();
  W->qFormDesigner1->SetScriptProc(DesignForm->Button1, GetPropInfo(DesignForm->Button1, u"OnKeyPress"),
                                   u"Button1KeyPress");
  EXPECT_EQ(Code(), u"\r\n// Button1.OnKeyPress\r\nprocedure Button1KeyPress(Sender: TObject; var Key: Char);\r\n"
                    u"begin\r\n  \r\nend;\r\nbegin\r\nend.");
}

TEST_F(MainWindow, MethodNamesAndShowMethodComeFromTheParseResults) {
  std::vector<String> Names;
  // The sender and property arguments are null: the names offered come from the script and not
  // from the selected component. The callback receives them one by one.
  W->qFormDesigner1GetMethodNames(nullptr, nullptr, [&](const String& S) { Names.push_back(S); });
  EXPECT_EQ(Names, std::vector<String>{u"Button1Click"});
  ASSERT_TRUE(W->SelectScriptProcedure(u"button1click"));
  // The expected range is worked out from the text itself. The search for "end;" takes the first
  // one in the script, so it fits as long as Button1Click is the first procedure to end.
  const String Text = Code();
  const auto Start = Text.find(u"procedure Button1Click");
  const auto End = Text.find(u"end;") + 3;  // the range ends with the keyword
  EXPECT_EQ(W->CodeEditor->SelText(), Text.substr(Start, End - Start));
  EXPECT_FALSE(W->SelectScriptProcedure(u"Missing"));
  // An empty name must find nothing; otherwise an event without a value could be taken for a bound
  // one.
  EXPECT_EQ(W->FindScriptProcedure(u""), nullptr);
}

// Button10 begins with the name Button1, so dropping lines by bare prefix would take it too; the
// match has to include the dot. The form's own event has no component name in front and must stay
// as well.
TEST_F(MainWindow, DeletingAComponentDropsItsLinesOnlyAndTheyStayGone) {
  auto* B10 = new TButton(DesignForm);
  B10->SetName(u"Button10");
  B10->SetBounds(100, 16, 75, 25);
  B10->SetParent(DesignForm);
  // One procedure may serve several events. Button1Click exists already, so these calls add lines
  // to the list and leave the script alone.
  W->qFormDesigner1->SetScriptProc(B10, GetPropInfo(B10, u"OnClick"), u"Button1Click");
  W->qFormDesigner1->SetScriptProc(DesignForm, GetPropInfo(DesignForm, u"OnClick"), u"Button1Click");
  EXPECT_EQ(Events(), (std::vector<String>{u"Button1.OnClick=Button1Click", u"Button10.OnClick=Button1Click",
                                           u"OnClick=Button1Click"}));
  ClickButton1();
  // The click before it left the focus on the design surface, so Delete reaches the designer and
  // not an editor.
  InjectKey(VK_DELETE);
  ProcessPendingMessages();
  EXPECT_EQ(DesignForm->FindComponent(u"Button1"), nullptr);
  const std::vector<String> Left{u"Button10.OnClick=Button1Click", u"OnClick=Button1Click"};
  EXPECT_EQ(Events(), Left);
  // A later setting copies the designer's list, which dropped them too.
  W->qFormDesigner1->SetScriptProc(B10, GetPropInfo(B10, u"OnDblClick"), u"Button1Click");
  // Had the designer kept Button1's line in its own list, this copy would bring it back. The new
  // line goes to the end, behind the two that were left.
  EXPECT_EQ(Events(), (std::vector<String>{u"Button10.OnClick=Button1Click", u"OnClick=Button1Click",
                                           u"Button10.OnDblClick=Button1Click"}));
}

TEST_F(MainWindow, PrintableKeysOnTheSurfaceGoToTheActiveInspectorsEditor) {
  ClickButton1();
  OpenPage(1);
  TypeEvent(u"OnClick", u"");  // the editor sits on OnClick, empty
  // TypeEvent left the focus in the inspector's editor. This click brings it back to the design
  // surface, while the inspector stays on OnClick.
  ClickButton1();
  Char Q = u'p';
  W->DesignerEvents1KeyPress(nullptr, Q);
  EXPECT_EQ(W->InspectorList2->PropEditor()->Text(), u"p");
  // This character takes the whole way from keyboard to designer to inspector, where the one
  // before was handed to the handler directly. It is added behind "p" and doesn't replace it.
  InjectText(u"q");  // typed on the design surface
  EXPECT_EQ(W->InspectorList2->PropEditor()->Text(), u"pq");
  Char Tab = 9;  // control characters are not forwarded
  W->DesignerEvents1KeyPress(nullptr, Tab);
  EXPECT_EQ(Tab, 9);
  EXPECT_EQ(W->InspectorList2->PropEditor()->Text(), u"pq");
}

TEST_F(MainWindow, CustomizeOpensThePaletteDialog) {
  std::vector<String> Opened;
  bool MenuAnswered = false;
  // The hook is asked for the menu first and for the dialog afterwards. It must be in place before
  // the click below, as both wait for an answer while they are open.
  SetModalAnswerHook([&](const TModalRequest& R) {
    // The palette's local menu: its one item chosen from the keyboard.
    if (ActiveMenuWindow() && !MenuAnswered) {
      // Set before the keys are sent, so that a further request while the menu is still open
      // doesn't send them twice.
      MenuAnswered = true;
      InjectKey(VK_DOWN);
      InjectKey(VK_RETURN);
      return 0;
    }
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)))) {
      // The dialog comes docked into a modal host form.
      for (Integer I = 0; I < Application->ComponentCount(); ++I)
        if (Is<TCustomizePaletteDlg>(Application->Components(I))) Opened.push_back(u"TCustomizePaletteDlg");
      // Cancel ends the dialog without taking over any change to the palette.
      F->SetModalResult(mrCancel);
    }
    return 0;
  });
  const TPoint P = W->PaletteTab1->ClientToScreen(Point(400, 10));
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y, 2);
  ProcessPendingMessages();
  EXPECT_TRUE(MenuAnswered);
  // Exactly one entry: a dialog that never came and one that was counted twice would both fail
  // here.
  EXPECT_EQ(Opened, std::vector<String>{u"TCustomizePaletteDlg"});
}

TEST_F(MainWindow, RunFormHandsTheCopyAndBothModulesToTheScripterAndTheCopyFreesItself) {
  auto* S = new TRecordingScripter;
  // The window takes ownership; S is used afterwards just to look into it, and is valid as long as
  // the window keeps this scripter.
  W->SetScripter(std::unique_ptr<IRunFormScripter>(S));
  TDesignForm* Copy = nullptr;
  S->OnRun = [&] { Copy = dynamic_cast<TDesignForm*>(S->Self); };
  // Moved after start-up, so that the copy's Left of 40 proves it is made from the form as it
  // stands now.
  DesignForm->Button1->SetLeft(40);
  // The second pass shows that a run leaves nothing behind: same calls, module texts not doubled,
  // and again a copy that frees itself.
  for (int Run = 0; Run < 2; ++Run) {
    S->Calls.clear();
    W->SpeedButton1->Click();
    ProcessPendingMessages();
    // The order matters: the old script is cleared before the copy is bound, both modules are
    // there before compiling, and the run comes last.
    EXPECT_EQ(S->Calls, (std::vector<String>{u"clear", u"bind Self -1", u"module 1 zelPascal",
                                             u"module evt zelPascal", u"compile", u"run"}));
    EXPECT_EQ(S->Modules[u"1"], u"unit _form; " + String(DefaultScriptText));
    // The line "Button1.OnClick=Button1Click" becomes the assignment "Self.Button1.OnClick :=
    // @Button1Click;", with Self being the copy bound before. The module uses _form, where the
    // procedure stands.
    EXPECT_EQ(S->Modules[u"evt"],
              u"unit _events; uses _form; begin \r\nSelf.Button1.OnClick := @Button1Click; end.");
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Owner(), W);
    EXPECT_TRUE(Copy->Visible());
    EXPECT_EQ(Copy->Button1->Left(), 40);
    EXPECT_FALSE(Copy->ComponentState().Contains(csDesigning));
    // Making the copy must not undock or realign the design form itself.
    EXPECT_EQ(DesignForm->Align(), alClient);
    EXPECT_EQ(DesignForm->Parent(), W->Panel1);
    // A click on the copy's button is an ordinary click.
    TClickCounter Counter;
    // Replaces the handler on the copy alone. The counter lives until the end of this pass, and
    // the copy is closed before that.
    Copy->Button1->OnClick = Bind(&Counter, &TClickCounter::Clicked);
    ClickAt(Copy->Button1, 10, 10);
    EXPECT_EQ(Counter.Clicks, 1);
    // Counted while the copy is open, hence one less after closing. The messages are run in
    // between so that the copy can free itself.
    const Integer Owned = W->ComponentCount();
    Copy->Close();
    ProcessPendingMessages();
    EXPECT_EQ(W->ComponentCount(), Owned - 1) << "the closed copy is freed";
    EXPECT_EQ(W->FindComponent(u"DesignForm"), nullptr);
  }
  // An empty list gives the header and " end." alone.
  W->EventsList->GetItems()->Clear();
  // Two blanks, because the header ends with one and " end." begins with one, with no assignments
  // between them.
  EXPECT_EQ(W->EventsModuleText(), u"unit _events; uses _form; begin  end.");
}

TEST_F(MainWindow, ACompileErrorShowsTheDialogWithTheLineAndNothingRuns) {
  auto* S = new TRecordingScripter;
  S->CompileAnswer = false;
  W->SetScripter(std::unique_ptr<IRunFormScripter>(S));
  std::vector<String> Texts;
  // Starts as true, so the check fails also when the hook never got to see a copy.
  bool CopyVisible = true;
  SetModalAnswerHook([&](const TModalRequest& R) {
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)))) {
      for (Integer I = 0; I < F->ComponentCount(); ++I)
        if (auto* L = dynamic_cast<TLabel*>(F->Components(I))) Texts.push_back(L->Caption());
      if (auto* Copy = dynamic_cast<TCustomForm*>(S->Self)) CopyVisible = Copy->Visible();
      F->SetModalResult(mrOk);
    }
    return 0;
  });
  // Taken before the run, so the same number afterwards means the copy made for compiling was
  // freed again.
  const Integer Owned = W->ComponentCount();
  W->SpeedButton1->Click();
  ProcessPendingMessages();
  // "compile" as the last call shows that no "run" followed the failed answer.
  EXPECT_EQ(S->Calls.back(), u"compile");
  EXPECT_FALSE(CopyVisible) << "no copy is shown while the error is";
  EXPECT_EQ(W->ComponentCount(), Owned) << "the copy is freed";
  ASSERT_FALSE(Texts.empty());
  EXPECT_EQ(Texts.back(), u"Undeclared identifier: Foo\r\nPosition: 7");
}

TEST_F(MainWindow, TheEngineReportsACompileErrorOfTheScriptWithItsLine) {
  W->CodeEditor->GetLines()->SetTextStr(u"// a broken script\r\nbegin\r\n  x := ;\r\nend.");
  std::vector<String> Texts;
  AnswerMessages(Texts);
  const Integer Owned = W->ComponentCount();
  W->SpeedButton1->Click();
  ProcessPendingMessages();
  EXPECT_EQ(W->ComponentCount(), Owned);
  ASSERT_FALSE(Texts.empty());
  // Only the position is compared; the wording of the message is the engine's own.
  EXPECT_NE(Texts.back().find(u"\r\nPosition: 3"), String::npos) << StringToUtf8(Texts.back());
}

}  // namespace

namespace {

// The real engine runs the default script on a copy of the default form: the
// main block's message comes first, then the copy shows, and a click on the
// copy's Button1 runs Button1Click through the "evt" module's binding.
TEST_F(MainWindow, RunFormRunsTheDefaultScriptAndAClickSetsTheCaption) {
  std::vector<String> Texts;
  AnswerMessages(Texts);
  const Integer Owned = W->ComponentCount();
  W->SpeedButton1->Click();
  ProcessPendingMessages();
  ASSERT_EQ(Texts, (std::vector<String>{u"Start script execution"}));
  // One component more means the copy is still open. The script's main block has ended by now, but
  // its procedures must still answer the copy's events.
  ASSERT_EQ(W->ComponentCount(), Owned + 1) << "the copy runs";
  TDesignForm* Copy = nullptr;
  for (Integer I = 0; I < W->ComponentCount(); ++I)
    if (auto* F = dynamic_cast<TDesignForm*>(W->Components(I)); F && F != DesignForm) Copy = F;
  ASSERT_NE(Copy, nullptr);
  EXPECT_TRUE(Copy->Visible());
  EXPECT_EQ(Copy->Button1->Caption(), DesignForm->Button1->Caption());
  ClickAt(Copy->Button1, 10, 10);
  // The caption is set by the script, so this shows the path from the click through the "evt"
  // assignment to the procedure in the other module.
  EXPECT_EQ(Copy->Button1->Caption(), u"Clicked");
  EXPECT_EQ(DesignForm->Button1->Caption(), u"Button1") << "the design form is untouched";
  InjectClose(HandleId(Copy->Handle()));  // the user closes the copy's window
  ProcessPendingMessages();
  EXPECT_EQ(W->ComponentCount(), Owned);
  // The window's own scripter holds the two modules of the run.
  EXPECT_EQ(W->ZelScripter1->Modules().Count(), 2);

  // Run Form again after the first copy freed itself: the new copy gets the
  // handler, on the same scripter.
  Texts.clear();
  W->SpeedButton1->Click();
  ProcessPendingMessages();
  ASSERT_EQ(Texts, (std::vector<String>{u"Start script execution"}));
  // The old pointer refers to a freed form. Resetting it makes a failed search show up as null.
  Copy = nullptr;
  for (Integer I = 0; I < W->ComponentCount(); ++I)
    if (auto* F = dynamic_cast<TDesignForm*>(W->Components(I)); F && F != DesignForm) Copy = F;
  ASSERT_NE(Copy, nullptr);
  ClickAt(Copy->Button1, 10, 10);
  EXPECT_EQ(Copy->Button1->Caption(), u"Clicked");
  Copy->Close();
  ProcessPendingMessages();
  EXPECT_EQ(W->ComponentCount(), Owned);
  // Still two and not four, as each run clears the modules of the one before.
  EXPECT_EQ(W->ZelScripter1->Modules().Count(), 2);
}

// The start message comes before the copy shows; a copy left open while Run
// Form runs again keeps living but loses its script handler, and the new copy
// has it.
TEST_F(MainWindow, AnEarlierCopyLeftOpenLosesItsHandlerAtTheNextRun) {
  // Visible copies and message texts go into one list, so that a copy already on screen when the
  // message appears would leave an entry of its own.
  std::vector<String> Shown;
  SetModalAnswerHook([&](const TModalRequest& R) {
    auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    if (!F || F == W) return 0;
    for (Integer I = 0; I < W->ComponentCount(); ++I)
      if (auto* C = dynamic_cast<TDesignForm*>(W->Components(I)); C && C != DesignForm && C->Visible())
        Shown.push_back(u"copy " + C->Button1->Caption());
    for (Integer I = 0; I < F->ComponentCount(); ++I)
      if (auto* L = dynamic_cast<TLabel*>(F->Components(I))) Shown.push_back(L->Caption());
    F->SetModalResult(mrOk);
    return 0;
  });
  // Except is the copy of an earlier run that is still open; without it the search could return
  // that one again.
  auto RunAndFindCopy = [&](TDesignForm* Except) -> TDesignForm* {
    W->SpeedButton1->Click();
    ProcessPendingMessages();
    for (Integer I = 0; I < W->ComponentCount(); ++I)
      if (auto* F = dynamic_cast<TDesignForm*>(W->Components(I)); F && F != DesignForm && F != Except) return F;
    return nullptr;
  };
  TDesignForm* First = RunAndFindCopy(nullptr);
  ASSERT_NE(First, nullptr);
  // A copy shown too early would have put "copy Button1" in front of the message.
  EXPECT_EQ(Shown, std::vector<String>{u"Start script execution"}) << "no copy is visible during the message";
  TDesignForm* Second = RunAndFindCopy(First);
  ASSERT_NE(Second, nullptr);
  EXPECT_TRUE(First->Visible());
  ClickAt(First->Button1, 10, 10);
  // Run Form clears the scripter before it binds the new copy. The first form lives on, but its
  // click no longer reaches a procedure and the caption stays.
  EXPECT_EQ(First->Button1->Caption(), u"Button1") << "the first copy's handler went with the first run";
  ClickAt(Second->Button1, 10, 10);
  EXPECT_EQ(Second->Button1->Caption(), u"Clicked");
  // Counted with both copies open, so closing them must take away two.
  const Integer Owned = W->ComponentCount();
  First->Close();
  Second->Close();
  ProcessPendingMessages();
  EXPECT_EQ(W->ComponentCount(), Owned - 2);
}

// A link in the demo notes is found by the highlighter and a Ctrl+click on it
// hands it to the desktop's opener (a recording script here).
TEST_F(MainWindow, ALinkInTheNotesIsFoundAndOpensWithCtrlClick) {
  // The process number in the name keeps test programs running at the same time from using each
  // other's files.
  const std::string Base = ::testing::TempDir() + "/notes-opener-" + std::to_string(getpid());
  const std::string Script = Base + ".sh", Out = Base + ".out";
  // Writes the number of arguments and then each argument, all followed by "|". The temporary
  // stream is closed at the end of the statement, so the script is complete before it is made
  // executable.
  std::ofstream(Script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << Out << "'\n";
  ASSERT_EQ(std::system(("chmod +x '" + Script + "'").c_str()), 0);
  // A file left from before would look like an opened link; from here on, no file means nothing
  // was opened.
  std::remove(Out.c_str());
  SetShellOpener(Utf8ToString(Script));
  // Restores in its destructor, so the opener is reset and the files are removed even when an
  // assertion leaves the test early.
  struct TRestore {
    std::string S, O;
    ~TRestore() {
      SetShellOpener(u"");
      std::remove(S.c_str());
      std::remove(O.c_str());
    }
  } Restore{Script, Out};

  // Open the notes page as the user does.
  const TRect Tab = W->PageControl1->TabRect(1);
  ClickAt(W->PageControl1, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
  ASSERT_EQ(W->PageControl1->GetActivePage(), W->TabSheet4);
  // The page has just come to the front. The clock advances by 10 steps of 50, which gives its
  // timers the time to run before the link is looked for.
  Settle();

  TSyntaxMemo* M = W->SyntaxMemo1;
  const String Link = u"https://example.org/velloran/demo";
  // A link that isn't found gives npos, which turns into -1 in the cast and is caught by the
  // assertion below.
  const Integer Pos = static_cast<Integer>(M->GetText().find(Link));
  ASSERT_GE(Pos, 0);
  // Three characters into the link, so the position lies within the range and not on its edge.
  THltRange* R = W->HyperlinkHighlighter1->RangeAtPos(Pos + 3);
  ASSERT_NE(R, nullptr) << "the link is found";
  EXPECT_EQ(R->StartPos, Pos);
  // The end is exclusive: start plus length, the position after the last character.
  EXPECT_EQ(R->EndPos, Pos + static_cast<Integer>(Link.size()));

  // A plain click opens nothing; a Ctrl+click opens the link.
  const TPoint Caret = M->StrPosToCaretPos(Pos + 3);
  const TPoint C = M->CaretToClient(Caret);
  // From text position to caret cell, to client pixels, to the screen. The 3 pixels and half the
  // row height move the point from the cell's corner into the character.
  const TPoint S = M->ClientToScreen(Point(C.X + 3, C.Y + M->RowHeightAt(Caret) / 2));
  AdvanceClock(1000);
  InjectMouseMove(S.X, S.Y);
  InjectClick(S.X, S.Y);
  ProcessPendingMessages();
  EXPECT_FALSE(std::ifstream(Out).good()) << "a plain click opens nothing";
  // Without this second the Ctrl+click at the same spot could be taken for the other half of a
  // double click.
  AdvanceClock(1000);
  InjectKeyDown(VK_CONTROL);
  InjectClick(S.X, S.Y);
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  std::stringstream Opened;
  Opened << std::ifstream(Out).rdbuf();
  // One argument, the link unchanged: it was neither split nor given any extra option. A missing
  // file would leave the text empty and fail here.
  EXPECT_EQ(Opened.str(), "1|" + StringToUtf8(Link) + "|");
}

}  // namespace
