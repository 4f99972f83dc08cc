// The standard namespace's root class methods, TGUID, the array class's
// methods and Format, used from scripts.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "script/host/ZEL_REGISTER.h"

#include "tests/script/scripter/ScripterFixture.h"

namespace {

using TStdCase = TScriptProgram;

// Has no state of its own: the parameter brings the script and the output to expect, and each
// entry of Cases runs as a separate test.
class StandardNamespace : public TScriptProgramTest<> {};

TEST_P(StandardNamespace, RunsFromScripts) {
  RunProgram();
}

// Each case holds a name, a script and its whole output, one line per print. Format pads to the
// width: 3.14159 under %5.2f is " 3.14", and %-4s fills "ab" on the right. Allocation is compared
// as a difference because the total already includes earlier work. In the array case ClearIndexes
// empties the stored position, AddIndex answers the place it filled (0, then 1), and _Put writes
// at the collected [1, 0]. Index 3 is refused since the first dimension ends at 2.
const TStdCase Cases[] = {
    {"root_class_methods",
     u"type TA = class end; TB = class(TA) end;\r\n"
     u"var a: TA; b: TB; begin a := TA.Create; b := TB.Create; print a.ClassName; print b.ClassName;\r\n"
     u"print b.InheritsFrom(TA); print a.InheritsFrom(TB); print b.ClassParent.ClassName; print TB.ClassName;\r\n"
     u"print b.ClassType.ClassName; a.Free; b.Destroy; end.",
     u"TA\nTB\nTrue\nFalse\nTA\nTB\nTB\n"},
    {"class_type_and_instance_size",
     u"type TA = class X, Y: Integer; end; TB = class(TA) Z: String; end;\r\n"
     u"var a: TA; b: TB; begin a := TA.Create; b := TB.Create; print b.ClassType.ClassName; print b.ClassType.InheritsFrom(TA); "
     u"print a.InstanceSize < b.InstanceSize; print b.InheritsFrom(b.ClassType); "
     u"print b.ClassParent.InheritsFrom(TB); end.",
     u"TB\nTrue\nTrue\nTrue\nFalse\n"},
    {"format",
     u"var i: Integer; begin i := 42; print Format('%d-%s', [i, 'x']); print Format('%5.2f|', [3.14159]); "
     u"print Format('%x %u %%', [255, 7]); print Format('%-4s|%3d', ['ab', 5]); "
     u"print Format('no args', []); end.",
     u"42-x\n 3.14|\nFF 7 %\nab  |  5\nno args\n"},
    {"total_allocated_grows_with_allocations",
     u"var a, b: Variant; begin a := GetTotalAllocated(); b := ZelArray(100000); print GetTotalAllocated() - a > 1000000; "
     u"end.",
     u"True\n"},
    {"zel_array_and_has_property",
     u"var a, b: Variant; g: Integer; begin a := ZelArray(3, 2); print isZelArray(a); "
     u"print High(a); print Low(a); a[2, 1] := 'x'; print a[2, 1]; b := ZelArray(); print isZelArray(b); "
     u"print HasProperty('g'); print HasProperty('nothing'); end.",
     u"True\n2\n0\nx\nTrue\nTrue\nFalse\n"},
    {"array_class_methods",
     u"var a: Variant; begin a := ZelArray(3, 2); a.Put([2, 1], 'x'); print a.Get([2, 1]); print a[2, 1];\r\n"
     u"a.ClearIndexes; print a.AddIndex(1); print a.AddIndex(0); a._Put(7); print a[1, 0]; print a._Get;\r\n"
     u"try a.Get([3, 0]); except print 'range'; end; end.",
     u"x\nx\n0\n1\n7\n7\nrange\n"},
    {"format_errors_are_catchable",
     u"begin try print Format('%d', ['x']); except print 'bad'; end; "
     u"try print Format('%d %d', [1]); except print 'short'; end; end.",
     u"bad\nshort\n"},
};

// ScriptProgramName supplies the test names, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Scripts, StandardNamespace, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

}  // namespace

namespace {

TEST(RootClassDefinition, HoldsTheTenMethodsWhileTheEngineKeepsAnsweringThem) {
  TZELClassDefinition* root = GlobalDefinitions->FindClassByHost(TObject::StaticClass());
  ASSERT_NE(root, nullptr);
  std::vector<String> names;
  // Walks the definitions in index order, so the comparison below checks the order of registration
  // as well as the set of names.
  for (Integer i = 0; i < GlobalDefinitions->Count(); ++i)
    if (GlobalDefinitions->Records(i)->Owner == root && GlobalDefinitions->Records(i)->Kind == dkMethod)
      names.push_back(GlobalDefinitions->Records(i)->Name);
  EXPECT_EQ(names, (std::vector<String>{u"Create", u"ClassInfo", u"ClassName", u"ClassParent", u"ClassType",
                                        u"Destroy", u"Free", u"InheritsFrom", u"InstanceSize", u"GetInterface"}));
  // Indexes grow with registration, so this holds the root class methods ahead of the routine
  // Dump.
  EXPECT_LT(GlobalDefinitions->FindDefinition(u"Free", dkMethod, root)->Index,
            GlobalDefinitions->FindDefinition(u"Dump", dkMethod, nullptr)->Index);

  // Script objects and a host control are still made, asked and freed by the
  // engine: each once (the sanitizers watch the frees).
  TScripterFixture f;
  // The form has no owner and is deleted by hand at the end, whereas the button belongs to the
  // form.
  TForm* form = new TForm(nullptr, 0);
  auto* button = new TButton(form);
  button->SetName(u"Button1");
  // Makes the button known under its name to this fixture's scripter only, through that scripter's
  // own definitions.
  f.S.Definitions().AddObject(u"Button1", button, nullptr, &f.S);
  // Three rounds print True and TA each, then comes the button's class name: seven lines. Every
  // round creates and frees both objects, a through Free and b through Destroy.
  EXPECT_EQ(StringToUtf8(f.Run(u"uses StdCtrls; type TA = class end; TB = class(TA) end;\r\n"
                               u"var a: TA; b: TB; i: Integer; begin for i := 1 to 3 do begin a := TA.Create; "
                               u"b := TB.Create; print b.InheritsFrom(TA); print a.ClassName; a.Free; b.Destroy; end;\r\n"
                               u"print Button1.ClassName; Button1.Free; end.")),
            "True\nTA\nTrue\nTA\nTrue\nTA\nTButton\n");
  // Freeing the button from the script must also take it off the form's component list; otherwise
  // deleting the form would free it a second time.
  EXPECT_EQ(form->ComponentCount(), 0);
  delete form;
}

}  // namespace
