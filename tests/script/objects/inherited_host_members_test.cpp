// Members of registered host classes are imported into the class table on first
// use. A descendant that declares a member again must be answered with its own
// member even after an ancestor's member of the same name was imported.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Each answers which class's member the script reached.
String ControlKind() { return u"control"; }
String ButtonKind() { return u"button"; }
Integer ControlMeasure(Integer X) { return X + 1; }
Integer ButtonMeasure(Integer X, Integer Y) { return X * Y; }

void RegisterProbes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMethod(TControl::StaticClass(), u"function ProbeKind: string;", HostRoutine(&ControlKind), true);
  RegisterMethod(TButton::StaticClass(), u"function ProbeKind: string;", HostRoutine(&ButtonKind), true);
  // Redeclared with another parameter list in the descendant.
  RegisterMethod(TControl::StaticClass(), u"function ProbeMeasure(X: Integer): Integer;",
                 HostRoutine(&ControlMeasure), true);
  RegisterMethod(TButton::StaticClass(), u"function ProbeMeasure(X, Y: Integer): Integer;",
                 HostRoutine(&ButtonMeasure), true);
}

struct TProbeForm : TScripterFixture {
  TForm* Form = new TForm(nullptr, 0);
  TButton* Button = new TButton(Form);
  TProbeForm() {
    RegisterProbes();
    Button->SetParent(Form);
    S.Definitions().AddObject(u"Form1", Form, nullptr, &S);
    S.Definitions().AddObject(u"Button1", Button, nullptr, &S);
  }
  ~TProbeForm() { delete Form; }
};

TEST(InheritedHostMembers, TheMostDerivedMemberAnswersWhicheverClassAskedFirst) {
  struct TCase {
    const char16_t* Program;
    const char16_t* Output;
  } cases[] = {
      // The ancestor's member is imported first, through the form.
      {u"uses Controls, Forms, StdCtrls; begin print Form1.ProbeKind; print Button1.ProbeKind; "
       u"print Form1.ProbeKind; end.",
       u"control\nbutton\ncontrol\n"},
      // The descendant first, then the ancestor, then the descendant again.
      {u"uses Controls, Forms, StdCtrls; begin print Button1.ProbeKind; print Form1.ProbeKind; "
       u"print Button1.ProbeKind; end.",
       u"button\ncontrol\nbutton\n"},
      // A redeclaration with other parameters is the one the call is checked against.
      {u"uses Controls, Forms, StdCtrls; begin print Form1.ProbeMeasure(4); print Button1.ProbeMeasure(4, 5); end.",
       u"5\n20\n"},
      // Through a variable, so the member is found at run time.
      {u"uses Controls, Forms, StdCtrls; var v: Variant; begin v := Form1; print v.ProbeKind; v := Button1; "
       u"print v.ProbeKind; end.",
       u"control\nbutton\n"},
  };
  for (const TCase& c : cases) {
    TProbeForm f;
    EXPECT_EQ(StringToUtf8(f.Run(c.Program)), StringToUtf8(c.Output)) << StringToUtf8(c.Program);
  }
}

TEST(InheritedHostMembers, AMemberOnlyTheAncestorHasIsStillFoundFromTheDescendant) {
  TProbeForm f;
  f.Button->SetCaption(u"b");
  // BringToFront and Caption's accessors live on TControl only.
  EXPECT_EQ(StringToUtf8(f.Run(u"uses Controls, Forms, StdCtrls; begin Form1.BringToFront; Button1.BringToFront; "
                               u"print Button1.Caption; print Button1.ProbeKind; end.")),
            "b\nbutton\n");
}

}  // namespace
