// The controls and Forms imports driven by scripts: methods and wrapper-backed
// properties of real controls, forms, the screen, the application and the mouse
// on the headless backend, the units' routines, enumerations and constants, and
// the members that have no meaning here raising their errors.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Windows.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Finds a class or a unit by name in the shared registry and gives null if there is none. The
// registry checks use the result in two ways: as proof that the name is registered, and as the
// owner that scopes a search for constants, methods and properties.
TZELClassDefinition* Cls(const String& Name) {
  return GlobalDefinitions->FindClass(Name);
}

// The cast turns a definition of another type into null, just like a missing one. An unknown class
// gives a null owner, which stands for the top level, so a null result says something about a
// class only if that class is known to exist.
TZELPropertyDefinition* PropOf(const String& Class, const String& Name) {
  return dynamic_cast<TZELPropertyDefinition*>(
      GlobalDefinitions->FindDefinition(Name, dkProperty, Cls(Class)));
}

// Reads the registry without running a script. It registers nothing itself, so the imports must
// already be in GlobalDefinitions.
TEST(ControlsFormsImports, RegisterClassesPropertiesRoutinesAndConstants) {
  for (const char16_t* n : {u"TDragObject",
                            u"TBaseDragControlObject",
                            u"TDragControlObject",
                            u"TDragDockObject",
                            u"TControlCanvas",
                            u"TControlActionLink",
                            u"TSizeConstraints",
                            u"TControl",
                            u"TWinControlActionLink",
                            u"TWinControl",
                            u"TGraphicControl",
                            u"TCustomControl",
                            u"THintWindow",
                            u"TDragImageList",
                            u"TImageList",
                            u"TDockZone",
                            u"TDockTree",
                            u"TMouse",
                            u"TControlScrollBar",
                            u"TScrollingWinControl",
                            u"TScrollBox",
                            u"TCustomFrame",
                            u"TFrame",
                            u"TCustomForm",
                            u"TCustomActiveForm",
                            u"TForm",
                            u"TCustomDockForm",
                            u"TDataModule",
                            u"TMonitor",
                            u"TScreen",
                            u"TApplication"})
    EXPECT_NE(Cls(n), nullptr) << StringToUtf8(n);
  // Both spellings must reach the same record, since names are matched without regard to case. Two
  // nulls would also compare equal, but the constants below rule that out: they must be found
  // under this owner and must not be found under a null one.
  EXPECT_EQ(Cls(u"CONTROLS"), Cls(u"controls"));
  EXPECT_NE(Cls(u"forms"), nullptr);
  // Three classes are names only: nothing is registered inside them.
  for (const char16_t* n : {u"TControlActionLink", u"TWinControlActionLink", u"TImageList"})
    for (Integer i = 0; i < GlobalDefinitions->Count(); ++i)
      EXPECT_NE(GlobalDefinitions->Records(i)->Owner, Cls(n)) << StringToUtf8(n);

  // Forms[] is indexed and read-only, Cursors[] indexed and read-write.
  ASSERT_NE(PropOf(u"TScreen", u"Forms"), nullptr);
  // A null WriteMethod is what marks a property as read-only. The script case that assigns
  // Screen.Forms[0] expects the matching error.
  EXPECT_EQ(PropOf(u"TScreen", u"Forms")->WriteMethod, nullptr);
  // Declarations and headers are compared as exact text, so even a changed space fails the test.
  EXPECT_EQ(PropOf(u"TScreen", u"Forms")->Declaration,
            u"property Forms[Index: Integer]:TForm read TScreen_GetForms;");
  ASSERT_NE(PropOf(u"TScreen", u"Cursors"), nullptr);
  ASSERT_NE(PropOf(u"TScreen", u"Cursors")->WriteMethod, nullptr);
  EXPECT_EQ(PropOf(u"TScreen", u"Cursors")->WriteMethod->Header,
            u"procedure TScreen_PutCursors(Index: Integer;const Value: HCURSOR);");
  EXPECT_EQ(PropOf(u"TControl", u"Visible")->ReadMethod->Header, u"function TControl_GetVisible:Boolean;");
  // WindowProc: its two methods, but no property.
  EXPECT_EQ(PropOf(u"TControl", u"WindowProc"), nullptr);
  // The getter stays callable by its own name although no property leads to it. A script case
  // below calls it on Button1 and expects the error that it is not available.
  EXPECT_NE(GlobalDefinitions->FindMethod(u"TControl", u"TControl_GetWindowProc"), nullptr);
  EXPECT_NE(GlobalDefinitions->FindMethod(u"TControl", u"TControl_PutWindowProc"), nullptr);

  // MrNone, CM_BASE and CTL3D_ALL belong to "controls"; the other modal results
  // are top level.
  auto* controls = Cls(u"controls");
  for (const char16_t* n : {u"MrNone", u"CM_BASE", u"CN_BASE", u"CTL3D_ALL"}) {
    // The pair of lookups pins the scope: the constant must be found under its unit and must be
    // absent at the top level.
    EXPECT_NE(GlobalDefinitions->FindDefinition(n, dkConstant, controls), nullptr) << StringToUtf8(n);
    EXPECT_EQ(GlobalDefinitions->FindDefinition(n, dkConstant, nullptr), nullptr) << StringToUtf8(n);
  }
  auto* ok =
      dynamic_cast<TZELConstantDefinition*>(GlobalDefinitions->FindDefinition(u"mrOk", dkConstant, nullptr));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Owner, nullptr);
  EXPECT_EQ(VarToInt(ok->Value), 1);

  auto* wndProc = GlobalDefinitions->FindDefinition(u"InitWndProc", dkMethod, controls);
  ASSERT_NE(wndProc, nullptr);
  // The lookup asked for dkMethod, which is what the static_cast relies on.
  EXPECT_EQ(static_cast<TZELMethodDefinition*>(wndProc)->CallConv, Integer(ZelCC::ccStdCall));
  auto* sub3d = GlobalDefinitions->FindDefinition(u"Subclass3DWnd", dkMethod, Cls(u"Forms"));
  ASSERT_NE(sub3d, nullptr);
  EXPECT_EQ(static_cast<TZELMethodDefinition*>(sub3d)->Header,
            u"function  Subclass3DWnd(Wnd: HWnd): Boolean;");
}

// Extends the script fixture with a real form holding a button and an edit, and makes them
// reachable from scripts. Scripts and C++ code work on the same objects, so a test can run
// statements and then inspect Form, Button and Edit directly.
struct TFormFixture : TScripterFixture {
  TForm* Form = nullptr;
  TButton* Button = nullptr;
  TEdit* Edit = nullptr;
  TFormFixture() {
    // The form has no owner, so the destructor has to delete it. The button and the edit are
    // created with the form as owner and go with it.
    Form = new TForm(nullptr, 0);
    Form->SetName(u"Form1");
    Form->SetBounds(100, 80, 400, 300);
    Button = new TButton(Form);
    // Scripts reach the child as Form1.Button1, so these names are part of the script text in the
    // cases and of their expected output.
    Button->SetName(u"Button1");
    // Owner and parent are separate: the owner frees the control, the parent places it. The button
    // gets its parent before the edit does, so Controls[0] is Button1 and Controls[1] is Edit1,
    // and an edit moved over the button starts out on top. Swapping the two blocks would break the
    // cases on child order and stacking.
    Button->SetParent(Form);
    // Bounds are relative to the form's client area. That is why converting the button's
    // ClientOrigin from screen to form coordinates prints 10 and 10, wherever the form stands.
    Button->SetBounds(10, 10, 80, 25);
    Edit = new TEdit(Form);
    Edit->SetName(u"Edit1");
    Edit->SetParent(Form);
    Edit->SetBounds(10, 50, 120, 21);
    // The objects are added to this scripter's definitions, not to GlobalDefinitions. Form1 needs
    // an entry of its own, while its children are found through it.
    S.Definitions().AddObject(u"Form1", Form, nullptr, &S);
    S.Definitions().AddObject(u"Screen", Screen, nullptr, &S);
    S.Definitions().AddObject(u"Application", Application, nullptr, &S);
    S.Definitions().AddObject(u"Mouse", Mouse, nullptr, &S);
  }
  ~TFormFixture() {
    // One case assigns Screen.Cursors[1]. The screen outlives the fixture, so the entry is cleared
    // to keep it from reaching later tests.
    SetCursorHandle(1, nullptr);
    delete Form;
  }
  String Body(const String& Statements) {
    return Run(
        u"program P;\r\nuses controls, Forms;\r\nvar P, R: Variant; I: Integer; S: String;\r\nbegin\r\n" +
        Statements + u"\r\nend.");
  }
};

// One row of the table: statements for Body and the exact text Run must return. Each printed value
// ends with a line feed, while an error appears as its message and line without one. For example,
// SetBounds(5, 6, 70, 20) gives a bottom edge of 6 + 20, so printing P[0] and P[3] yields 5 and 26
// on separate lines.
struct TScriptCase {
  const char16_t* Statements;
  const char16_t* Output;
};

// Carries only the parameter. The form fixture is a local of the test body instead of a base
// class.
class ControlsScripts : public ::testing::TestWithParam<TScriptCase> {};

TEST_P(ControlsScripts, RunAgainstRealControls) {
  // A new form is built for each case, so moved, hidden or renamed controls do not carry over to
  // the next one. Screen, Application and Mouse are shared, and a case that depends on the mouse
  // position sets it first.
  TFormFixture f;
  EXPECT_EQ(f.Body(GetParam().Statements), String(GetParam().Output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlsScripts,
    ::testing::Values(
        // Geometry: SetBounds, rectangles as [Left, Top, Right, Bottom], points
        // as [X, Y] both ways; a rectangle where a point is due is refused.
        TScriptCase{
            u"Form1.Button1.SetBounds(5, 6, 70, 20); P := Form1.Button1.BoundsRect; print P[0]; print P[3];",
            u"5\n26\n"},
        TScriptCase{u"P := Form1.ScreenToClient(Form1.Button1.ClientOrigin); print P[0]; print P[1];",
                    u"10\n10\n"},
        TScriptCase{u"P := Form1.Button1.ClientOrigin; R := Form1.ClientToScreen(Form1.ScreenToClient(P));"
                    u"print R[0] - P[0]; print R[1] - P[1];",
                    u"0\n0\n"},
        TScriptCase{u"P := Form1.ClientToScreen(Form1.ClientRect);", u"error: Incompatible types @5"},
        // A with statement over host objects: published properties and
        // methods by their bare names, read and written.
        TScriptCase{u"with Form1.Button1 do begin Caption := 'Go'; SetBounds(1, 2, 30, 40); print Caption;"
                    u" print Width; end; with Form1 do print Button1.Caption + Name; print Form1.Button1.Left;",
                    u"Go\n30\nGoForm1\n1\n"},
        // Visibility and stacking: the button under the overlap comes to the
        // top and goes back.
        TScriptCase{u"Form1.Button1.Hide; print Form1.Button1.Visible; Form1.Button1.Show; print "
                    u"Form1.Button1.Visible;",
                    u"False\nTrue\n"},
        TScriptCase{u"Form1.Show; Form1.Edit1.SetBounds(10, 10, 80, 25); Mouse.CursorPos := "
                    u"Form1.Button1.ClientOrigin;"
                    u"print FindVCLWindow(Mouse.CursorPos).Name; Form1.Button1.BringToFront;"
                    u"print FindVCLWindow(Mouse.CursorPos).Name; Form1.Button1.SendToBack;"
                    u"print FindVCLWindow(Mouse.CursorPos).Name;",
                    u"Edit1\nButton1\nEdit1\n"},
        // Children, tab order, focus.
        TScriptCase{u"for I := 0 to Form1.ControlCount - 1 do print Form1.Controls[I].Name;",
                    u"Button1\nEdit1\n"},
        TScriptCase{u"print Form1.Controls[2].Name;", u"error: List index out of bounds @5"},
        TScriptCase{u"Form1.Edit1.TabOrder := 0; print Form1.Button1.TabOrder; print "
                    u"GetParentForm(Form1.Edit1).Name;",
                    u"1\nForm1\n"},
        TScriptCase{u"Form1.Show; Form1.ActiveControl := Form1.Edit1; print Form1.ActiveControl.Name;"
                    u"print Form1.Edit1.Focused;",
                    u"Edit1\nTrue\n"},
        TScriptCase{u"print FindControl(Form1.Handle).Name; print Form1.Edit1.Handle = Form1.Button1.Handle;",
                    u"Form1\nFalse\n"},
        // Screen, application, mouse.
        TScriptCase{
            u"for I := 0 to Screen.FormCount - 1 do if Screen.Forms[I].Name = 'Form1' then print 'listed';",
            u"listed\n"},
        TScriptCase{u"Screen.Forms[0] := nil;", u"error: Cannot write read-only property Forms @5"},
        TScriptCase{u"Screen.FormCount := 1;", u"error: Cannot write read-only property FormCount @5"},
        TScriptCase{u"P := Screen.Cursors[-21]; Screen.Cursors[1] := P; print Screen.Cursors[1] = P;",
                    u"True\n"},
        TScriptCase{u"print Screen.MonitorCount; print Screen.Monitors[0].Width = Screen.Width;",
                    u"1\nTrue\n"},
        TScriptCase{u"Application.Title := 'Run'; print Application.Title; Application.ProcessMessages;"
                    u"print Application.Terminated;",
                    u"Run\nFalse\n"},
        TScriptCase{u"Mouse.CursorPos := Form1.Button1.ClientOrigin; P := "
                    u"Form1.Button1.ScreenToClient(Mouse.CursorPos);"
                    u"print P[0]; print P[1]; print Mouse.DragThreshold;",
                    u"0\n0\n5\n"},
        // Enumerations, sets and constants.
        TScriptCase{u"I := mrYesToAll; print I; I := MrNone; print I; I := CM_BASE; print I; I := CTL3D_ALL; "
                    u"print I;",
                    u"10\n0\n45056\n65535\n"},
        TScriptCase{u"Form1.Button1.Align := alBottom; I := Form1.Button1.Align; print I;"
                    u"Form1.WindowState := wsMaximized; I := Form1.WindowState; print I;"
                    u"Form1.ModalResult := mrCancel; print Form1.ModalResult;",
                    u"2\n2\n2\n"},
        TScriptCase{
            u"I := csAcceptsControls; print I in Form1.ControlStyle; print I in Form1.Button1.ControlStyle;"
            u"I := ssShift; print I in KeysToShiftState(4);",
            u"True\nFalse\nTrue\n"},
        TScriptCase{u"print mrOk; print alClient; print MaxInt;", u"1\n5\n2147483647\n"},
        // Routines of the two units.
        TScriptCase{
            u"print CursorToString(-21); print StringToCursor('crIBeam'); print IdentToCursor('crHelp', I);"
            u"print I; print CursorToIdent(12345, S);",
            u"crHandPoint\n-4\nTrue\n-20\nFalse\n"},
        TScriptCase{u"print GetShortHint('Save|Saves the file'); print GetLongHint('Save|Saves the file');",
                    u"Save\nSaves the file\n"},
        // What has no meaning here raises, under its own name.
        TScriptCase{u"InitCtl3D;",
                    u"error: InitCtl3D is not available on this system: every control draws its own "
                    u"3-D look; there is no 3-D control library @5"},
        TScriptCase{
            u"Form1.Button1.TControl_GetWindowProc;",
            u"error: TControl_GetWindowProc is not available on this system: window procedures are not "
            u"script values @5"},
        TScriptCase{u"Imm32GetCompositionString(nil, 0, nil, 0);",
                    u"error: Imm32GetCompositionString is not available on this system: it writes into a raw "
                    u"buffer @5"}));

// Checks from C++ what the script did, where the table above sees only printed text.
TEST(ControlsFormsImports, ScriptsChangeTheRealObjects) {
  TFormFixture f;
  // This form is not deleted here: the script releases it. The pointer must not be used once Body
  // has run.
  auto* second = new TForm(nullptr, 0);
  second->SetName(u"Form2");
  f.S.Definitions().AddObject(u"Form2", second, nullptr, &f.S);
  // Taken after both forms exist and compared as a difference, so other forms alive in the process
  // do not matter.
  const Integer forms = Screen->FormCount();
  // The order of statements matters. The edit becomes the active control before it is disabled, so
  // a null ActiveControl afterwards shows that it was cleared and not merely never set. Release
  // only queues the destruction, and ProcessMessages carries it out, so the count printed after it
  // is already one lower.
  EXPECT_EQ(f.Body(u"Form1.Show; Form1.Edit1.SetBounds(20, 30, 90, 22); Form1.ActiveControl := Form1.Edit1;"
                   u"Mouse.CursorPos := Form1.Button1.ClientOrigin; Form1.Edit1.Enabled := False;"
                   u"Form2.Release; Application.ProcessMessages; print Screen.FormCount;"),
            IntToStr(forms - 1) + u"\n");
  // SetBounds takes a width and height while Rect takes edges: 20 + 90 = 110 and 30 + 22 = 52.
  EXPECT_EQ(f.Edit->BoundsRect(), Rect(20, 30, 110, 52));
  EXPECT_EQ(f.Form->ActiveControl(), nullptr);  // a disabled control loses the focus
  EXPECT_FALSE(f.Edit->Enabled());
  // The position is read through the platform call and not through Mouse, which shows that the
  // script's assignment reached the system cursor.
  EXPECT_EQ(GetCursorPos(), f.Button->ClientOrigin());
  EXPECT_EQ(Screen->FormCount(), forms - 1);
}

}  // namespace
