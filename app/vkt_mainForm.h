// The program's main window: the form designer with its palette and two object
// inspectors, the code editor with the script, the notes memo, the list of
// assigned events and the scripter. Its components and settings come from its
// form data (resources/RCDATA/TVELLORAN_MAINFORM.dfm); the handlers below are
// bound there by name, except the designer's C++ callbacks (OnGetScriptProc,
// OnSetScriptProc, OnShowMethod, OnGetMethodNames, OnKeyPress), which cannot be
// stored in form data and are bound when the form data has been read.
//
// The designer never compiles the script: the names of script procedures come
// from the code editor's parse results (the ranges of the lexer's "function"
// block rule), whatever errors the script holds.
#pragma once

#include <memory>

#include "designer/objinsp/vfcPropCtrl.h"
#include "designer/palette/vfcCompPal.h"
#include "app/vkt_runScripter.h"
#include "designer/vf_Designer.h"
#include "designer/vfcDsnEvents.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/memo/vqExtHighlight.h"
#include "syntax/memo/vqSyntMemo.h"

class TZelScripter;
class TZelPascal;

class TVelloran_MainForm : public TForm {
  ZEL_DECLARE_CLASS(TVelloran_MainForm, TForm)
 public:
  explicit TVelloran_MainForm(TComponent* AOwner);
  ~TVelloran_MainForm() override;
  static void RegisterMembers();
  void AfterConstruction() override;

  // ---- Components of the form data.
  TPanel* Panel2 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  TPaletteTab* PaletteTab1 = nullptr;
  TPageControl* PageControl2 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TInspectorList* InspectorList1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TInspectorList* InspectorList2 = nullptr;
  TSplitter* Splitter3 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TLabel* Label3 = nullptr;
  TPanel* Panel1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* Panel3 = nullptr;
  TLabel* Label2 = nullptr;
  TListBox* EventsList = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* Label1 = nullptr;
  TSyntaxMemo* CodeEditor = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TSyntaxMemo* SyntaxMemo1 = nullptr;
  TqFormDesigner* qFormDesigner1 = nullptr;
  TDesignerEvents* DesignerEvents1 = nullptr;
  TSyntAnalyzer* SyntAnalyzer1 = nullptr;
  TSyntStyles* SyntStyles1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Customize1 = nullptr;
  THyperlinkHighlighter* HyperlinkHighlighter1 = nullptr;
  TZelScripter* ZelScripter1 = nullptr;
  TZelPascal* ZelPascal1 = nullptr;

  // ---- Handlers.
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void DesignerEvents1KeyPress(IDesigner* Sender, Char& Key);
  void CloseTestForm(TObject* Sender, TCloseAction& Action);
  void SpeedButton1Click(TObject* Sender);
  void Customize1Click(TObject* Sender);
  void qFormDesigner1GetScriptProc(TObject* Sender, TObject* Instance, PPropInfo pInfo, String& ProcName);
  void qFormDesigner1GetMethodNames(TObject* Sender, PTypeData TypeData, const TGetStrFunc& Proc);
  void qFormDesigner1SetScriptProc(TObject* Sender, TObject* Instance, PPropInfo pInfo, const String& EventProc);
  void qFormDesigner1ShowMethod(TObject* Sender, const String& MethodName);
  void DesignerEvents1ItemDeleted(TObject* Sender, TObject* AItem);

  // ---- The scripter of "Run Form": ZelScripter1 unless a test hands it another.
  IRunFormScripter* RunScripter() const { return FScripter.get(); }
  void SetScripter(std::unique_ptr<IRunFormScripter> S) { FScripter = std::move(S); }

  // The texts of the two modules of "Run Form" (exposed for tests and the benchmark).
  String FormModuleText() const;
  String EventsModuleText() const;

  // ---- Script procedures (answers from the code editor's parse results).
  TTextRange* FindScriptProcedure(const String& Name);
  static void GetMethodParams(PTypeData TypeData, TStringList* List);
  Boolean AddEventProcedure(const String& ProcName, TObject* Instance, PPropInfo pInfo);
  Boolean SelectScriptProcedure(const String& Name);
  void RunDesignedForm();

 private:
  // The code editor's parse results, analysed to the end of the text.
  TClientSyntAnalyzer* CompleteCodeAnalysis();
  TTagBlockCondition* FunctionRule(TClientSyntAnalyzer* A);
  void BindDesignerCallbacks();
  void FillDemoNotes();
  void DrawRunGlyph();
  std::unique_ptr<IRunFormScripter> FScripter;
  Boolean FOleStarted = false;
};

extern TVelloran_MainForm* Velloran_MainForm;

// The default script of the code editor (ten lines).
extern const Char* const DefaultScriptText;

void vkt_mainForm_Initialize();
void vkt_mainForm_Finalize();
