// The environment services design-time editors ask for, as start-up installs
// them: nothing is ever found in the environment, while the selection, the
// workspace origin and the palette class follow the designer manager.
#include <algorithm>

#include "designer/vfsCompDsn.h"
#include "designer/vfsToolObj.h"
#include "designer/vf_SConsts.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/designtime/DesignWindows.h"
#include "tests/designer/DesignerFixture.h"

namespace {

TEST(DesignServices, TextsPassUnchanged) {
  EXPECT_EQ(TranslateDsnText(u"Hidden", 0), u"Hidden");
  EXPECT_EQ(TranslateDsnText(u"", 7), u"");
}

TEST(DesignServices, TheEnvironmentFindsNothing) {
  ASSERT_NE(BorlandIDEServices, nullptr);
  IModuleServices* M = ModuleServices();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->FindModule(u"Form1.Memo1.Lines"), nullptr);
  EXPECT_EQ(M->FindFormModule(u"Form1"), nullptr);
  EXPECT_EQ(M->CurrentModule(), nullptr);
  EXPECT_EQ(M->ModuleCount(), 0);
  EXPECT_EQ(M->RegisterFileSystem(u"strings"), 0);
  EXPECT_EQ(M->RegisterFileSystem(u"strings"), 0) << "stays accepted";
  EXPECT_TRUE(M->CloseAll());
  EXPECT_TRUE(M->SaveAll());

  ASSERT_NE(ToolServices, nullptr);
  EXPECT_EQ(ToolServices->GetProjectName(), u"");
  EXPECT_EQ(ToolServices->GetUnitCount(), 0);
  EXPECT_FALSE(ToolServices->OpenFile(u"/tmp/unit1.pas"));
  TRect R{1, 2, 3, 4};
  ToolServices->GetMainWindowRect(R);
  EXPECT_EQ(R, TRect{}) << "outputs are always written";
  // Installing again keeps the objects there are.
  TIToolServices* Was = ToolServices;
  vfsToolObj_Initialize();
  EXPECT_EQ(ToolServices, Was);
  IDesigners* Designers = ActiveDesigners;
  InstallDesignServices();
  EXPECT_EQ(ActiveDesigners, Designers);
}

TEST(DesignServices, CountedObjectsStartAsTheirCreatorsSay) {
  auto* S = new TIBorlandIDEServices();
  EXPECT_EQ(S->RefCount(), 1);
  EXPECT_EQ(S->_AddRef(), 2);
  EXPECT_EQ(S->_Release(), 1);
  EXPECT_EQ(S->_Release(), 0);  // freed: the sanitizer build sees a leak or a double free
  IRoot* R = ActiveRoot();
  EXPECT_EQ(static_cast<TqRoot*>(R)->RefCount(), 1);
  Integer N = 5;
  EXPECT_EQ(R->GetCount(N), 0);
  EXPECT_EQ(N, 0);
  EXPECT_EQ(R->FindComponent(u"Button1"), nullptr);
  R->_Release();
  // The component designer and its environment are not counted.
  EXPECT_EQ(GComponentDesigner->_Release(), 1);
  EXPECT_EQ(GDesignEnvironment->_Release(), 1);
  EXPECT_NE(GComponentDesigner, nullptr);
}

// A workspace below a 150-pixel tool bar, as a main window reports it.
struct TOriginHook : IDesignManagerHooks {
  void ActiveDesignerChanged() override {}
  Boolean GetGlobalComponents(TComponent*, TList*) override { return false; }
  void DsnKeyDown(IDesigner*, Word&, TShiftState) override {}
  void DsnKeyPress(IDesigner*, Char&) override {}
  Boolean GetWorkspaceOrigin(TPoint& P) override {
    P = {30, 150};
    return true;
  }
  void RegisterComponent(TComponentClass, String&, Boolean&) override {}
};

class DesignServicesWithDesigner : public DesignerTest {};

TEST_F(DesignServicesWithDesigner, TheEnvironmentFollowsTheDesignerManager) {
  IComponentDesigner* C = ActiveDesigners->GetComponentDesigner();
  ASSERT_EQ(C, ActiveComponentDesigner());
  IDesignEnvironment* E = C->GetEnvironment();
  ASSERT_NE(E, nullptr);

  // The selection query follows the active designer.
  auto* B = Add<TButton>(u"Button1", 10, 10, 75, 25);
  Designer->SelectComponent(B);
  TDesignerSelections L;
  C->GetSelections(&L);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Get(0), B);
  EXPECT_TRUE(ActiveDesigners->IsDesignerActive());
  IRoot* R = C->GetActiveRoot();
  EXPECT_EQ(R->GetDesigner(), DesignerManager->ActiveDesigner());
  R->_Release();
  IDesigner* Was = DesignerManager->ActiveDesigner();
  DesignerManager->SetActiveDesigner(nullptr);
  EXPECT_FALSE(ActiveDesigners->IsDesignerActive());
  TDesignerSelections Empty;
  C->GetSelections(&Empty);
  EXPECT_EQ(Empty.Count(), 0);
  DesignerManager->SetActiveDesigner(Was);

  // The workspace origin and the main window's rectangle; a design window
  // opens at left 200, 2 pixels below it.
  TOriginHook Hook;
  DesignerManager->AddListener(&Hook);
  EXPECT_EQ(E->GetWorkspaceOrigin(), (TPoint{30, 150}));
  EXPECT_EQ(E->GetMainWindowSize(), (TRect{0, 0, ::Screen->Width(), 150}));
  auto* W = new TDesignWindow(nullptr);
  EXPECT_EQ(W->Left(), 200);
  EXPECT_EQ(W->Top(), 152);
  delete W;
  DesignerManager->RemoveListener(&Hook);

  // Resetting the component class drops the palette's choice.
  DesignerManager->SetPaletteClass(TButton::StaticClass());
  E->ResetCompClass();
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
}

// An environment that keeps string lists as modules of its own.
struct TModuleFinder : TIBorlandIDEServices {
  struct TModule : IEditorModule {
    String FileName() override { return Name; }
    void Show() override { ++Shown; }
    String Name;
    int Shown = 0;
  } Module;
  std::vector<String> Asked;
  IEditorModule* FindModule(const String& FileName) override {
    Asked.push_back(FileName);
    return &Module;
  }
};

TEST_F(DesignServicesWithDesigner, StringListsOfANamedRootOpenInTheirDialog) {
  auto* M = Add<TMemo>(u"Memo1", 10, 10, 150, 80);
  M->GetLines()->SetText(u"one\ntwo\n");
  auto EditLines = [&] {
    TDesignerSelections Sel;
    Sel.Add(M);
    IPropertyPtr Lines;
    GetComponentProperties(&Sel, tkAny, Designer, [&](const IPropertyPtr& P) {
      if (P->GetName() == u"Lines") Lines = P;
    });
    ASSERT_TRUE(Lines);
    Lines->Edit();
  };
  std::vector<String> Dialogs;
  SetModalAnswerHook([&](const TModalRequest& R) {
    if (R.Kind != 1) return 0;
    Dialogs.push_back(R.Caption);
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window))))
      F->SetModalResult(mrCancel);
    return 0;
  });
  EditLines();
  EXPECT_EQ(Dialogs, std::vector<String>{u"String List Editor"});
  EditLines();
  // The lines' file system registered at the first edit and only then.
  auto* Services = dynamic_cast<TIBorlandIDEServices*>(BorlandIDEServices);
  ASSERT_NE(Services, nullptr);
  EXPECT_EQ(std::count(Services->FileSystems().begin(), Services->FileSystems().end(), u"StringsFileSystem"), 1);

  // Where the environment has the module, it shows that instead.
  IBorlandIDEServices* Installed = BorlandIDEServices;
  auto* Finder = new TModuleFinder();
  BorlandIDEServices = Finder;
  Dialogs.clear();
  EditLines();
  EXPECT_TRUE(Dialogs.empty());
  EXPECT_EQ(Finder->Asked, std::vector<String>{u"Form1.Memo1.Lines"});
  EXPECT_EQ(Finder->Module.Shown, 1);
  // A root without a name has no such module: the dialog again.
  Form->SetName(u"");
  EditLines();
  EXPECT_EQ(Dialogs, std::vector<String>{u"String List Editor"});
  EXPECT_EQ(Finder->Asked.size(), 1u);
  EXPECT_TRUE(Finder->FileSystems().empty()) << "registered once, with the first services";
  BorlandIDEServices = Installed;
  Finder->_Release();
  SetModalAnswerHook(nullptr);
}

}  // namespace
