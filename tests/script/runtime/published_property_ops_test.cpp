// GET PUBLISHED PROPERTY and PUT PUBLISHED PROPERTY, assembled over a compiled
// program (no compiler emits them), on a real control; and CREATE OBJECT of a
// function object's class.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TButtonScript : TScripterFixture {
  TForm* Form = new TForm(nullptr, 0);
  TButton* Button = new TButton(Form);
  TButtonScript() {
    Button->SetParent(Form);
    Button->SetBounds(1, 2, 75, 25);
    Button->SetCaption(u"Go");
    S.Definitions().AddObject(u"Button1", Button, nullptr, &S);
  }
  ~TButtonScript() { delete Form; }
  // Compiles Text, lets Patch rewrite its code, runs it: the output or
  // "error: <message>".
  template <class F>
  String RunPatched(const String& Text, F Patch) {
    Add(u"1", Text);
    if (!S.CompileScript()) return u"error: " + S.LastErrorText();
    Patch(*S.Code());
    S.RunScript();
    if (S.IsError()) return u"error: " + S.LastErrorText();
    return Out;
  }
};

// The first instruction with opcode Op after From, or 0.
Integer Find(TZELCode& C, TZelOpcode Op, Integer From = 1) {
  for (Integer i = From; i <= C.Card; ++i)
    if (C.Item(i).Op == Op) return i;
  return 0;
}

TEST(PublishedPropertyOps, PutWritesThePropertyNamedByTheReference) {
  TButtonScript f;
  const String out = f.RunPatched(u"uses StdCtrls; begin Button1.Caption := 'Stop'; Button1.Width := 90; end.",
                                  [](TZELCode& C) {
                                    for (Integer i = Find(C, OP_PUT_PROPERTY); i; i = Find(C, OP_PUT_PROPERTY, i + 1))
                                      C.Item(i).Op = C.Item(i).OrigOp = OP_PUT_PUBLISHED_PROPERTY;
                                  });
  EXPECT_EQ(StringToUtf8(out), "");
  EXPECT_EQ(f.Button->Caption(), u"Stop");
  EXPECT_EQ(f.Button->Width(), 90);
}

TEST(PublishedPropertyOps, PutConvertsAndRefusesLikeAnyPropertyWrite) {
  TButtonScript f;
  EXPECT_EQ(StringToUtf8(f.RunPatched(u"uses StdCtrls; begin Button1.Width := 'wide'; end.", [](TZELCode& C) {
              const Integer i = Find(C, OP_PUT_PROPERTY);
              C.Item(i).Op = C.Item(i).OrigOp = OP_PUT_PUBLISHED_PROPERTY;
            })).rfind("error: ", 0),
            0u);
  EXPECT_EQ(f.Button->Width(), 75);
}

TEST(PublishedPropertyOps, GetReadsThePropertyIntoItsTarget) {
  TButtonScript f;
  // "x := Button1.Width" compiles to CREATE REF, a CALL of the reference and
  // :=; the CALL becomes GET PUBLISHED PROPERTY(reference, 0, x), the := a NOP.
  const String out = f.RunPatched(
      u"uses StdCtrls; var x, y: Variant; begin x := Button1.Width; y := Button1.Caption; print x + 1; print y; end.",
      [](TZELCode& C) {
        Integer n = 0;
        for (Integer i = Find(C, OP_CREATE_REF); i; i = Find(C, OP_CREATE_REF, i + 1), ++n) {
          TZelInstruction& call = C.Item(i + 1);
          TZelInstruction& assign = C.Item(i + 2);
          ASSERT_EQ(call.Op, OP_CALL);
          ASSERT_EQ(assign.Op, OP_ASSIGN);
          call.Op = call.OrigOp = OP_GET_PUBLISHED_PROPERTY;
          call.Arg1 = C.Item(i).Res;
          call.Arg2 = 0;
          call.Res = assign.Arg1;
          assign.Op = assign.OrigOp = OP_NOP;
        }
        ASSERT_EQ(n, 2);
      });
  EXPECT_EQ(StringToUtf8(out), "76\nGo\n");
}

TEST(PublishedPropertyOps, AFunctionObjectIsMadeBareAndAnInstanceIsFilled) {
  TScripterFixture f;
  // A class variable's declaration makes its object (CREATE OBJECT). The class
  // of a function object descends from "Function", which Pascal cannot write:
  // the test gives TF that ancestor after the compile.
  f.Add(u"1", u"program P;\r\ntype TF = class X: Integer = 4; end; TA = class X: Integer = 4; end;\r\n"
              u"var fn: TF; a: TA;\r\nbegin a := TA.Create; fn := TF.Create; print a.X; print fn.ClassName;\r\nprint fn.X; end.");
  ASSERT_TRUE(f.S.CompileScript()) << StringToUtf8(f.S.LastErrorText());
  TZELClassRec* tf = f.S.ClassList().FindByName(u"TF");
  ASSERT_NE(tf, nullptr);
  tf->AncestorName = u"Function";
  f.S.RunScript();
  // The instance has its field; the function object has no field to read.
  EXPECT_EQ(StringToUtf8(f.Out), "4\nTF\n");
  EXPECT_EQ(StringToUtf8(f.S.LastErrorText()), "Property \"X\" not found");
  EXPECT_EQ(f.S.LastErrorLine(), 5);
}

}  // namespace
