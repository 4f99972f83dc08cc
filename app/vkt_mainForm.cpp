/*
 * Runs the main window from the loading of its parts to their release. AfterConstruction prepares
 * lexer, script text, scripter and callbacks; the first FormShow then creates the design form,
 * docks it in Panel1 and hands it to the designer. Event bindings live in two lists, the
 * designer's ScriptEvents and the window's EventsList, and the handlers copy or prune them so that
 * they stay equal. Run Form streams the design form into a fresh copy, builds one module from the
 * editor's text and one from EventsList, and shows the copy only after both have compiled and run.
 */
#include "app/vkt_mainForm.h"

#include <algorithm>

#include "app/vkt_dsnForm.h"
#include "designer/palette/vf_RegComps.h"
#include "designer/vfIOUtils.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Dialogs.h"
#include "platform/win/ActiveX.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"
#include "script/scripter/ZelPascal.h"
#include "syntax/analysis/vqFolding.h"

ZEL_IMPLEMENT_CLASS(TVelloran_MainForm, u"vkt_mainForm")

TVelloran_MainForm* Velloran_MainForm = nullptr;

const Char* const DefaultScriptText =
    u"// This demo designs a form, binds its events to script procedures and runs it.\r\n"
    u"uses StdCtrls, Dialogs;\r\n"
    u"// Button1.OnClick\r\n"
    u"procedure Button1Click(Sender: TButton);\r\n"
    u"begin\r\n"
    u"  Sender.Caption := 'Clicked';\r\n"
    u"end;\r\n"
    u"begin\r\n"
    u"  ShowMessage('Start script execution');\r\n"
    u"end.";

namespace {

// A header label: white bold text on the active caption's gradient.
class THeaderLabel : public TLabel {
  ZEL_DECLARE_CLASS(THeaderLabel, TLabel)
 public:
  using TCtorArg = TComponent*;
  using TLabel::TLabel;

 protected:
  // Each corner gets a colour and GradientFill blends between them from left to right, so the top
  // and bottom of the label look the same.
  void Paint() override {
    TRect R = ClientRect();
    auto Vertex = [](LONG X, LONG Y, TColor C) {
      const LongInt Rgb = ColorToRGB(C);
      TRIVERTEX V;
      V.x = X;
      V.y = Y;
      // TRIVERTEX wants 16 bits per channel, while the colour holds 8 with red in the lowest byte;
      // the shift moves a value of 0xFF to 0xFF00.
      V.Red = static_cast<USHORT>((Rgb & 0xFF) << 8);
      V.Green = static_cast<USHORT>(((Rgb >> 8) & 0xFF) << 8);
      V.Blue = static_cast<USHORT>(((Rgb >> 16) & 0xFF) << 8);
      return V;
    };
    TRIVERTEX V[2] = {Vertex(R.Left, R.Top, clActiveCaption), Vertex(R.Right, R.Bottom, clGradientActiveCaption)};
    // The two numbers are indexes into V: the upper-left corner, then the lower-right one.
    GRADIENT_RECT G{0, 1};
    GradientFill(Canvas()->GetHandle(), V, 2, &G, 1, GRADIENT_FILL_RECT_H);
    // A clear brush keeps the text output from painting a solid background over the gradient.
    Canvas()->Brush()->SetStyle(bsClear);
    DoDrawText(R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
};
ZEL_IMPLEMENT_CLASS(THeaderLabel, u"vkt_mainForm")

// The demo notes: plain text and styled pieces ("" is plain).
struct TNotePiece {
  const Char* Style;
  const Char* Text;
};
// These names go unchanged to TUserRange::SetStyle in FillDemoNotes, so they have to match the
// style names the memo knows.
constexpr const Char* H = u"Header";
constexpr const Char* HI = u"Header (italic)";
constexpr const Char* IT = u"In text";
constexpr const Char* FT = u"Footer";
const TNotePiece kNotes[] = {
    {H, u"Velloran: design a window, script it, run it"},
    {u"", u"\r\n\r\nThis program puts three parts side by side: "},
    {IT, u"a form designer"},
    {u"", u", "},
    {IT, u"a code editor"},
    {u"", u" and "},
    {IT, u"a script engine"},
    {u"", u". Together they make an application that its users can change while it runs: they rearrange "
          u"its windows and write its behaviour as Pascal script.\r\n\r\n"},
    {HI, u"Procedure names without compiling"},
    {u"", u"\r\nThe designer never compiles the script. When it needs the names of script procedures, the "
          u"main window reads them from the code editor's parse results: every range of the lexer's "},
    {IT, u"function"},
    {u"", u" block rule is a procedure, and the token after its keyword is its name. This works while the "
          u"script still holds errors.\r\n\r\n"},
    {HI, u"Event associations"},
    {u"", u"\r\nEach event bound on the Events page becomes a line "},
    {IT, u"Property_Path=Script_Procedure"},
    {u"", u" in the "},
    {IT, u"Assigned Events"},
    {u"", u" list; the designer keeps the same lines in its own list, "},
    {IT, u"ScriptEvents"},
    {u"", u". Before the designed form runs, a generated unit assigns these procedures to the events of the "
          u"running copy, which the script knows as "},
    {IT, u"Self"},
    {u"", u", for example "},
    {IT, u"Self.Button1.OnClick := @Button1Click;"},
    {u"", u"\r\n\r\n"},
    {HI, u"What the designer asks"},
    {u"", u"\r\n"},
    {IT, u"OnGetScriptProc"},
    {u"", u" asks for the procedure of an event; the designer's own list answers it.\r\n"},
    {IT, u"OnSetScriptProc"},
    {u"", u" reports a new procedure name: a stub is inserted into the code editor when the script has no "
          u"procedure of that name, and the designer's list is copied into Assigned Events.\r\n"},
    {IT, u"OnShowMethod"},
    {u"", u" selects a procedure in the code editor when an event that has one is double-clicked.\r\n"},
    {IT, u"OnGetMethodNames"},
    {u"", u" fills the drop-down list of procedure names on the Events page.\r\n\r\n"},
    {HI, u"Try it"},
    {u"", u"\r\nSelect "},
    {IT, u"Button1"},
    {u"", u" on the design surface, open the Events page, type a name for "},
    {IT, u"OnClick"},
    {u"", u" and press Enter. Then press "},
    {IT, u"Run Form"},
    {u"", u": the script runs, the copy of the form appears, and it frees itself when you close it.\r\n\r\n"},
    {u"", u"A Ctrl+click on a link such as https://example.org/velloran/demo opens it.\r\n\r\n"},
    {FT, u"Velloran demo notes. Right-click the palette to customise it."},
};

// Gives the part before the first '=': "Button1.OnClick=Button1Click" yields "Button1.OnClick". A
// line without '=' is returned whole.
String NamePart(const String& Line) {
  const auto P = Line.find(u'=');
  return P == String::npos ? Line : Line.substr(0, P);
}

}  // namespace

// The component fields get their null initialisers only after the TForm constructor has run, so
// set-up that uses the components waits for AfterConstruction.
TVelloran_MainForm::TVelloran_MainForm(TComponent* AOwner) : TForm(AOwner) {}

// The design form belongs to the application: it leaves the window (which would
// free it with Panel1) before the window's controls go.
TVelloran_MainForm::~TVelloran_MainForm() {
  // The designer is switched off while its target form and the window's controls still exist.
  if (qFormDesigner1) qFormDesigner1->SetActive(false);
  SetDesigner(nullptr);
  // The parent is checked because the design form may be missing or may no longer sit in Panel1;
  // in those cases there is nothing to undock.
  if (DesignForm && Panel1 && DesignForm->Parent() == Panel1) {
    DesignForm->SetVisible(false);
    DesignForm->SetParent(nullptr);
  }
  // Another window may have taken over the global, so it is cleared only when it still points
  // here.
  if (Velloran_MainForm == this) Velloran_MainForm = nullptr;
}

// Connects the names used in the form data with the C++ members. A component or handler renamed on
// one side must be renamed on the other too: AfterConstruction uses several of these fields
// without a null test. The designer's callbacks are absent because BindDesignerCallbacks sets them
// in code.
void TVelloran_MainForm::RegisterMembers() {
  using M = TVelloran_MainForm;
  Published<M>()
      .Method(u"FormShow", &M::FormShow)
      .Method(u"FormClose", &M::FormClose)
      .Method(u"CloseTestForm", &M::CloseTestForm)
      .Method(u"SpeedButton1Click", &M::SpeedButton1Click)
      .Method(u"Customize1Click", &M::Customize1Click)
      .Method(u"DesignerEvents1ItemDeleted", &M::DesignerEvents1ItemDeleted)
      .Field(u"Panel2", &M::Panel2)
      .Field(u"SpeedButton1", &M::SpeedButton1)
      .Field(u"PaletteTab1", &M::PaletteTab1)
      .Field(u"PageControl2", &M::PageControl2)
      .Field(u"TabSheet1", &M::TabSheet1)
      .Field(u"InspectorList1", &M::InspectorList1)
      .Field(u"TabSheet2", &M::TabSheet2)
      .Field(u"InspectorList2", &M::InspectorList2)
      .Field(u"Splitter3", &M::Splitter3)
      .Field(u"PageControl1", &M::PageControl1)
      .Field(u"TabSheet3", &M::TabSheet3)
      .Field(u"Label3", &M::Label3)
      .Field(u"Panel1", &M::Panel1)
      .Field(u"Splitter1", &M::Splitter1)
      .Field(u"Panel3", &M::Panel3)
      .Field(u"Label2", &M::Label2)
      .Field(u"EventsList", &M::EventsList)
      .Field(u"Splitter2", &M::Splitter2)
      .Field(u"Panel4", &M::Panel4)
      .Field(u"Label1", &M::Label1)
      .Field(u"CodeEditor", &M::CodeEditor)
      .Field(u"TabSheet4", &M::TabSheet4)
      .Field(u"SyntaxMemo1", &M::SyntaxMemo1)
      .Field(u"qFormDesigner1", &M::qFormDesigner1)
      .Field(u"DesignerEvents1", &M::DesignerEvents1)
      .Field(u"SyntAnalyzer1", &M::SyntAnalyzer1)
      .Field(u"SyntStyles1", &M::SyntStyles1)
      .Field(u"PopupMenu1", &M::PopupMenu1)
      .Field(u"Customize1", &M::Customize1)
      .Field(u"HyperlinkHighlighter1", &M::HyperlinkHighlighter1)
      .Field(u"ZelScripter1", &M::ZelScripter1)
      .Field(u"ZelPascal1", &M::ZelPascal1);
}

// Completes what the form data cannot hold. The rules are loaded before the analyzer is given to
// the editor, and the script text follows, so the text meets an editor that already has its lexer.
void TVelloran_MainForm::AfterConstruction() {
  TForm::AfterConstruction();
  // The lexer's rules are data of their own (resources/LEXER); the form data
  // only places the component.
  SyntAnalyzer1->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  CodeEditor->SetSyntaxAnalyzer(SyntAnalyzer1);
  CodeEditor->GetLines()->SetTextStr(DefaultScriptText);
  PaletteTab1->SetPopupMenu(PopupMenu1);
  // The highlighter's four rules for links are its defaults, not form data.
  if (HyperlinkHighlighter1->GetRules()->Count() == 0) HyperlinkHighlighter1->AddDefaultRules();
  // This is the default scripter; SetScripter can replace it later, and RunDesignedForm uses
  // whichever one FScripter holds.
  FScripter = CreateComponentRunScripter(*ZelScripter1);
  BindDesignerCallbacks();
  FillDemoNotes();
  DrawRunGlyph();
}

// The lambdas keep a plain pointer to this window, so the designer components must not call them
// once the window is gone.
void TVelloran_MainForm::BindDesignerCallbacks() {
  qFormDesigner1->OnGetScriptProc = [this](TObject* S, TObject* I, PPropInfo P, String& N) {
    qFormDesigner1GetScriptProc(S, I, P, N);
  };
  qFormDesigner1->OnSetScriptProc = [this](TObject* S, TObject* I, PPropInfo P, const String& E) {
    qFormDesigner1SetScriptProc(S, I, P, E);
  };
  qFormDesigner1->OnShowMethod = [this](TObject* S, const String& N) { qFormDesigner1ShowMethod(S, N); };
  qFormDesigner1->OnGetMethodNames = [this](TObject* S, PTypeData T, const TGetStrFunc& P) {
    qFormDesigner1GetMethodNames(S, T, P);
  };
  DesignerEvents1->OnKeyPress = [this](IDesigner* S, Char& K) { DesignerEvents1KeyPress(S, K); };
}

// Joins the pieces into one text and notes the offsets of the styled ones on the way. The ranges
// are added after the text is set, because their positions refer to that text.
void TVelloran_MainForm::FillDemoNotes() {
  String Text;
  struct TPiece {
    Integer Start, End;
    String Style;
  };
  std::vector<TPiece> Styled;
  for (const TNotePiece& P : kNotes) {
    // Start is the length so far and the end is exclusive. The heading has 44 characters and
    // covers 0 to 44; the plain piece after it has 48, counting each CR and LF, so "a form
    // designer" covers 92 to 107.
    const Integer Start = static_cast<Integer>(Text.size());
    Text += P.Text;
    // A plain piece adds to the text, and so moves later offsets, but gets no range.
    if (*P.Style) Styled.push_back({Start, static_cast<Integer>(Text.size()), P.Style});
  }
  SyntaxMemo1->GetLines()->SetTextStr(Text);
  TUserRanges* Ranges = SyntaxMemo1->GetUserRanges();
  // The ranges are added as one batch between BeginUpdate and EndUpdate.
  Ranges->BeginUpdate();
  for (const TPiece& P : Styled) {
    TUserRange* R = Ranges->Add();
    R->SetStartPos(P.Start);
    R->SetEndPos(P.End);
    R->SetStyle(P.Style);
  }
  Ranges->EndUpdate();
}

// The "Run Form" glyph: a small window with a green run triangle over it.
void TVelloran_MainForm::DrawRunGlyph() {
  // This is the button's own bitmap, not a copy to be assigned back, so the drawing ends with
  // Invalidate to have the button repainted.
  TBitmap* B = SpeedButton1->GetGlyph();
  B->SetWidth(32);
  B->SetHeight(32);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clFuchsia);  // the transparent colour (bottom-left pixel)
  C->FillRect(Rect(0, 0, 32, 32));
  C->Pen()->SetColor(clNavy);
  C->Brush()->SetColor(clWhite);
  // Right and bottom edges are exclusive, so the frame spans pixels 2 to 23 across and 4 to 23
  // down. The bottom-left pixel (0, 31) stays fuchsia, as the transparent colour needs.
  C->Rectangle(2, 4, 24, 24);
  C->Brush()->SetColor(clNavy);
  // The window's title bar: the top five rows, 4 to 8, drawn over the frame.
  C->FillRect(Rect(2, 4, 24, 9));
  C->Pen()->SetColor(clGreen);
  C->Brush()->SetColor(clLime);
  // The tip at x = 30 lies outside the window's frame, so the triangle stands out over its right
  // edge.
  const TPoint Run[3] = {Point(14, 12), Point(30, 21), Point(14, 30)};
  C->Polygon(Run, 3);
  SpeedButton1->Invalidate();
}

// ---------------------------------------------------------------------------
// Start-up, close, keys, palette

void TVelloran_MainForm::FormShow(TObject*) {
  if (DesignForm) return;  // the design form is made once, at the first show
  // Any non-negative result counts as success, including the one for a thread where OLE was
  // already initialised; each success needs its own OleUninitialize, which FormClose makes when
  // this flag is set.
  if (!FOleStarted) FOleStarted = OleInitialize(nullptr) >= 0;
  // Application is the owner, so the form's lifetime is not tied to the window it is docked in.
  DesignForm = new TDesignForm(Application);
  DesignForm->EndCreation();
  DesignForm->ManualDock(Panel1, nullptr, alClient);
  DesignForm->SetAlign(alClient);
  DesignForm->SetVisible(true);
  // The designer gets its target, becomes the window's designer and receives the event list before
  // it is activated, so it starts with all three in place.
  qFormDesigner1->SetTarget(DesignForm);
  SetDesigner(qFormDesigner1);
  // Both lists agree from the first moment: the designer's list starts as the
  // form data's "Assigned Events".
  qFormDesigner1->ScriptEvents()->Assign(EventsList->GetItems());
  qFormDesigner1->SetActive(true);
  DesignForm->SetBorderStyle(bsSizeable);
}

void TVelloran_MainForm::FormClose(TObject*, TCloseAction&) {
  if (FOleStarted) OleUninitialize();
  // Clearing the flag keeps a second close from releasing OLE twice.
  FOleStarted = false;
}

// Passes characters typed on the design surface to the property editor of the visible inspector
// page, so typing there edits the current property.
void TVelloran_MainForm::DesignerEvents1KeyPress(IDesigner*, Char& Key) {
  // Control characters such as Enter (13) and Escape (27) are not passed on.
  if (Key < 32) return;
  TInspectorList* L = PageControl2->GetActivePageIndex() != 0 ? InspectorList2 : InspectorList1;
  // Testing HandleAllocated first avoids asking for the Handle of an editor that has no window
  // yet.
  if (L->Editor && L->Editor->HandleAllocated()) SendMessage(L->Editor->Handle(), WM_CHAR, Key, 0);
}

// RunDesignedForm binds this to each copy's OnClose. caFree makes closing destroy the copy instead
// of hiding it, which is why that method does not delete a copy it has shown.
void TVelloran_MainForm::CloseTestForm(TObject*, TCloseAction& Action) { Action = caFree; }

void TVelloran_MainForm::SpeedButton1Click(TObject*) { RunDesignedForm(); }

void TVelloran_MainForm::Customize1Click(TObject*) {
  if (PackageManager) PackageManager->CustomizePalette();
}

// Leaves the procedure name as it came, so the answer is the one from the designer's own list.
void TVelloran_MainForm::qFormDesigner1GetScriptProc(TObject*, TObject*, PPropInfo, String&) {}

// ---------------------------------------------------------------------------
// Script procedures

TClientSyntAnalyzer* TVelloran_MainForm::CompleteCodeAnalysis() {
  // Returns null when the editor has no analyzer; callers pass the result through FunctionRule,
  // which accepts null.
  TClientSyntAnalyzer* A = CodeEditor->ClientAnalyzer();
  // A procedure typed a moment ago must be seen, or it would get a second stub.
  if (A) A->CompleteAnalysis();
  return A;
}

// Looks the rule up by its name in the lexer. A null result means no procedure can be recognised,
// and callers then stop before they touch the analyzer.
TTagBlockCondition* TVelloran_MainForm::FunctionRule(TClientSyntAnalyzer* A) {
  if (!A || !A->Owner()) return nullptr;
  return A->Owner()->BlockRules()->ItemByName(u"function");
}

// Reports every procedure in the order of the ranges, without removing duplicates.
void TVelloran_MainForm::qFormDesigner1GetMethodNames(TObject*, PTypeData, const TGetStrFunc& Proc) {
  TClientSyntAnalyzer* A = CompleteCodeAnalysis();
  TTagBlockCondition* R = FunctionRule(A);
  if (!R) return;
  for (Integer I = 0; I < A->RangeCount(); ++I) {
    TTextRange* T = A->GetRange(I);
    // The name is the token after the range's first one. With the keyword as last token, say index
    // 4 of 5, index 5 does not exist and the unfinished procedure is skipped.
    if (T->Rule == R && T->StartIdx + 1 < A->TokenCount()) Proc(A->GetTokenText(T->StartIdx + 1));
  }
}

// Compares names without regard to case, as Pascal does, and returns the first match or null. The
// range belongs to the analyzer, so use it before the text changes and is analysed again.
TTextRange* TVelloran_MainForm::FindScriptProcedure(const String& Name) {
  if (Name.empty()) return nullptr;
  TClientSyntAnalyzer* A = CompleteCodeAnalysis();
  TTagBlockCondition* R = FunctionRule(A);
  if (!R) return nullptr;
  for (Integer I = 0; I < A->RangeCount(); ++I) {
    TTextRange* T = A->GetRange(I);
    if (T->Rule == R && T->StartIdx + 1 < A->TokenCount() && SameText(A->GetTokenText(T->StartIdx + 1), Name))
      return T;
  }
  return nullptr;
}

// One line per parameter, "Name=Type"; a var, const or out parameter keeps its
// mode in front of its name ("var Key=Char"), so its stub can change it.
void TVelloran_MainForm::GetMethodParams(PTypeData TypeData, TStringList* List) {
  // Without type data the list stays as it is, which gives a stub without parameters.
  if (!TypeData) return;
  for (const TParamData& P : TypeData->ParamList) {
    String Mode;
    // At most one mode is written, and var wins over const and const over out.
    if (P.Flags.Contains(pfVar)) Mode = u"var ";
    else if (P.Flags.Contains(pfConst)) Mode = u"const ";
    else if (P.Flags.Contains(pfOut)) Mode = u"out ";
    List->Add(Mode + P.ParamName + u"=" + P.TypeName);
  }
}

// Inserts an empty procedure that fits the event's signature and puts the caret into its body.
// Returns false, with the text unchanged, for an empty name, a property that is not an event, or a
// procedure that already exists.
Boolean TVelloran_MainForm::AddEventProcedure(const String& ProcName, TObject* Instance, PPropInfo pInfo) {
  if (ProcName.empty() || !pInfo || pInfo->PropType->Kind != tkMethod) return false;
  // This also completes the analysis, so the tokens read further down match the current text.
  if (FindScriptProcedure(ProcName)) return false;
  TStringList Params;
  GetMethodParams(GetTypeData(pInfo->PropType), &Params);
  String Header;
  // The comment line above the stub names the event, such as "Button1.OnClick"; an instance that
  // is not a component has no name and gives "OnClick handler".
  if (auto* C = dynamic_cast<TComponent*>(Instance)) Header = C->Name() + u"." + pInfo->Name;
  else Header = pInfo->Name + u" handler";
  String Text = u"\r\n// " + Header + u"\r\nprocedure " + ProcName + u"(";
  for (Integer I = 0; I < Params.Count(); ++I) {
    if (I > 0) Text += u"; ";
    // The mode is part of the list's name half, so "var Key=Char" becomes "var Key: Char". A
    // second parameter follows after "; ".
    Text += Params.Names(I) + u": " + Params.ValueFromIndex(I);
  }
  Text += u");\r\nbegin\r\n  ";
  // L is the offset just behind the body's two-space indent, measured before the closing lines are
  // added; with P it gives the final caret position.
  const Integer L = static_cast<Integer>(Text.size());
  Text += u"\r\nend;\r\n";
  // The stub goes to the very start of the text unless the first token has type 1; then it goes to
  // the start of the line below the one where that token ends.
  Integer P = 0;
  TClientSyntAnalyzer* A = CodeEditor->ClientAnalyzer();
  if (A && A->TokenCount() > 0 && A->GetToken(0)->TokenType == 1) {
    const TPoint C = CodeEditor->StrPosToCaretPos(A->GetToken(0)->EndPos);
    P = CodeEditor->CaretPosToStrPos(Point(0, C.Y + 1));
  }
  CodeEditor->SetCaretStrPos(P);
  CodeEditor->InsertText(Text);
  // Inserting moves the caret, so it is set again from P: if the stub starts at 40 and L is 60,
  // the caret goes to 100.
  CodeEditor->SetCaretStrPos(P + L);
  if (CodeEditor->CanFocus()) CodeEditor->SetFocus();
  return true;
}

void TVelloran_MainForm::qFormDesigner1SetScriptProc(TObject*, TObject* Instance, PPropInfo pInfo,
                                                     const String& EventProc) {
  // An empty name means the event was unbound, so no stub is needed. The result is ignored because
  // binding to an existing procedure is a normal case.
  if (!EventProc.empty()) AddEventProcedure(EventProc, Instance, pInfo);
  // The copy is made in either case, so an unbound event also leaves the window's list, from which
  // EventsModuleText is built.
  EventsList->GetItems()->Assign(qFormDesigner1->ScriptEvents());
}

// Selects the whole procedure in the editor, from its first token to the end of its last. Returns
// false and leaves the selection alone when there is no such procedure.
Boolean TVelloran_MainForm::SelectScriptProcedure(const String& Name) {
  TTextRange* R = FindScriptProcedure(Name);
  if (!R) return false;
  TClientSyntAnalyzer* A = CodeEditor->ClientAnalyzer();
  const Integer S = A->GetToken(R->StartIdx)->StartPos;
  // A range with no end yet has EndIdx -1, as when the procedure's end is still missing; E then
  // equals S and the selection is empty.
  const Integer E = R->EndIdx != -1 ? A->GetToken(R->EndIdx)->EndPos : S;
  if (CodeEditor->CanFocus()) CodeEditor->SetFocus();
  CodeEditor->SetCaretStrPos(S);
  CodeEditor->SetCaretStrPos(E);
  CodeEditor->SetSelection(S, E - S, false);
  return true;
}

void TVelloran_MainForm::qFormDesigner1ShowMethod(TObject*, const String& MethodName) {
  SelectScriptProcedure(MethodName);
}

// The lines of a deleted component are those keyed "Name." or "Name=" exactly
// (ignoring case): "Button1" leaves "Button10.OnClick" alone. Both lists drop
// them, so a later setting does not bring them back.
void TVelloran_MainForm::DesignerEvents1ItemDeleted(TObject*, TObject* AItem) {
  // An item that is no component, or has no name, cannot be the key of any line.
  auto* C = dynamic_cast<TComponent*>(AItem);
  if (!C || C->Name().empty()) return;
  const String N = UpperCase(C->Name());
  auto Drop = [&N](TStrings* L) {
    // Counting down keeps the indexes still to be visited valid after a deletion.
    for (Integer I = L->Count() - 1; I >= 0; --I) {
      const String Key = UpperCase(NamePart(L->Strings(I)));
      // The length test comes first so that Key[N.size()] exists. For "BUTTON1" the character at
      // index 7 decides: '.' in "BUTTON1.ONCLICK", but '0' in "BUTTON10.ONCLICK".
      if (Key.size() > N.size() && Key.compare(0, N.size(), N) == 0 && Key[N.size()] == u'.') L->Delete(I);
      else if (Key == N) L->Delete(I);
    }
  };
  Drop(EventsList->GetItems());
  Drop(qFormDesigner1->ScriptEvents());
}

// ---------------------------------------------------------------------------
// Run Form

String TVelloran_MainForm::FormModuleText() const { return u"unit _form; " + CodeEditor->GetLines()->GetText(); }

String TVelloran_MainForm::EventsModuleText() const {
  String T = u"unit _events; uses _form; begin ";
  TStrings* L = EventsList->GetItems();
  for (Integer I = 0; I < L->Count(); ++I) {
    const String Line = L->Strings(I);
    const auto P = Line.find(u'=');
    const String Name = P == String::npos ? Line : Line.substr(0, P);
    const String Value = P == String::npos ? String() : Line.substr(P + 1);
    T += u"\r\nSelf." + Name + u" := @" + Value + u";";
  }
  return T + u" end.";
}

void TVelloran_MainForm::RunDesignedForm() {
  // The copy joins the window's components once it is read: an earlier copy
  // still open holds the stream's name, and the second one leaves the name empty
  // (the script knows each as "Self").
  auto* F = new TDesignForm(nullptr);
  // Until the copy has been shown, this method has to delete it on every way out: after a failed
  // compile and after any exception, including one raised by the script.
  try {
    F->EndCreation();
    {
      TMemoryStream Stream;
      // The design form fills Panel1 through alClient, and the copy must not inherit that from the
      // stream. The alignment is restored whether or not writing succeeds, since the form remains
      // docked.
      DesignForm->SetAlign(alNone);
      try {
        WriteComponentStream(&Stream, DesignForm, false, nullptr);
      } catch (...) {
        DesignForm->SetAlign(alClient);
        throw;
      }
      DesignForm->SetAlign(alClient);
      F->OnClose = Bind(this, &TVelloran_MainForm::CloseTestForm);
      // Writing left the position at the end of the stream.
      Stream.SetPosition(0);
      ReadComponentStream(&Stream, F, nullptr);
      // The clash is looked for before the copy is inserted, while a component found under this
      // name can only be another one.
      if (FindComponent(F->Name())) F->SetName(String());
      InsertComponent(F);
      // The stream holds the design form's visibility; the copy shows only
      // after its script has compiled and run.
      F->SetVisible(false);
    }
    // Clearing comes before binding, because the window's own scripter also drops its bound host
    // objects here and would lose "Self" if the order were reversed.
    FScripter->ClearScript();
    FScripter->BindHostObject(u"Self", F, -1);
    FScripter->CreateModule(u"1", u"zelPascal");
    FScripter->AppendSource(u"1", FormModuleText());
    FScripter->CreateModule(u"evt", u"zelPascal");
    FScripter->AppendSource(u"evt", EventsModuleText());
    if (FScripter->CompileScript(false)) {
      // The run assigns the event handlers, so the copy already has them when it appears.
      FScripter->RunScript(0, String(), 0);
      F->Show();
      return;  // the copy frees itself when closed
    }
    // FormModuleText puts its unit header on the script's first line without a line break, so an
    // error line in that module is the same line in the code editor.
    MessageDlg(FScripter->LastErrorText() + u"\r\nPosition: " + IntToStr(FScripter->LastErrorLine()), mtError,
               TMsgDlgButtons{mbOK}, 0);
    delete F;
  } catch (...) {
    delete F;
    throw;
  }
}

void vkt_mainForm_Initialize() {
  // THeaderLabel is local to this unit; registering it is what allows form data to create it by
  // class name.
  RegisterClasses({TVelloran_MainForm::StaticClass(), THeaderLabel::StaticClass()});
  vkt_dsnForm_Initialize();
}

// The windows go before the designer's units finish: the main window's designer
// still talks to the designer manager as it closes.
void vkt_mainForm_Finalize() {
  // The window's destructor undocks the design form but leaves it alive, so it needs its own
  // delete. Both destructors clear their global, and deleting a null pointer does nothing, so
  // windows that are already gone do no harm.
  delete Velloran_MainForm;
  delete DesignForm;
}
