// Form files converted to script: the exact text of each language's emitter, the
// text/binary test, the registration of the program's classes and the errors of
// bad form files.
#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/FormText.h"
#include "platform/rtl/SysUtils.h"
#include "script/imports/BASE_DFM.h"
#include "support/ScratchDir.h"

namespace {

// A small form shared by several tests, both as text and as the source of the binary forms. It has
// properties on the form and on a child, an event, and a TextHeight line that must leave no trace
// in the output.
const char* Form1Dfm =
    "object Form1: TForm1\n"
    "  Left = 10\n"
    "  Caption = 'Form1'\n"
    "  TextHeight = 13\n"
    "  object Button1: TButton\n"
    "    Left = 8\n"
    "    Caption = 'OK'\n"
    "    Visible = False\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "end\n";

// The unit that goes with the form. The converter takes the ancestor class, the handler's
// declaration and its body from it, while the units in the output come from a separate list.
const char16_t* Unit1Pas =
    u"unit Unit1;\n"
    u"interface\n"
    u"uses Dialogs;\n"
    u"type\n"
    u"  TForm1 = class(TForm)\n"
    u"    Button1: TButton;\n"
    u"    procedure Button1Click(Sender: TObject);\n"
    u"  end;\n"
    u"implementation\n"
    u"procedure TForm1.Button1Click(Sender: TObject);\n"
    u"begin\n"
    u"  ShowMessage('hi');\n"
    u"end;\n"
    u"end.\n";

// The inputs of one conversion, filled in by position in the tests, so the order of the fields
// matters.
struct TConversion {
  const char* Form;
  // Null means that the form has no unit file; events are then dropped and the ancestor falls back
  // to TForm.
  const char16_t* UnitText = nullptr;
  std::vector<String> Units;
  // Whether the unit or namespace frame is written around the code. Without it Pascal output
  // starts at "type" and has no "implementation" or final "end.".
  bool Frame = true;
};

// The emitter's lines joined by "\n".
String Convert(const String& Language, const TConversion& C) {
  TStringStream in(AnsiString(C.Form));
  auto units = std::make_unique<TStringList>();
  for (const String& u : C.Units) units->Add(u);
  // Stays null unless a unit text is given, which the converter treats as a missing unit file.
  std::unique_ptr<TStringList> unitLines;
  if (C.UnitText) {
    unitLines = std::make_unique<TStringList>();
    unitLines->SetTextStr(C.UnitText);
  }
  auto out = std::make_unique<TStringList>();
  // The file name matters although the form comes from the stream: its base part becomes the
  // unit's name, here Unit1.
  ConvertFormStream(u"Unit1.dfm", &in, units.get(), out.get(), Language, unitLines.get(), C.Frame);
  String joined;
  // Each line gets a line break, the last one too, so expected texts end in one. A conversion that
  // emits nothing gives an empty string.
  for (Integer i = 0; i < out->Count(); ++i) joined += out->Strings(i) + u"\n";
  return joined;
}

TEST(FormScript, PascalUnitOfAFormWithAButton) {
  // The blank entry in the unit list is skipped instead of leaving a stray comma. The form's own
  // Left and Caption come after the button's block although they stand first in the form file, and
  // the ancestor appears in upper case, as FindFormAncestor returns it.
  EXPECT_EQ(Convert(u"zelPascal", {Form1Dfm, Unit1Pas, {u"Dialogs", u" "}}),
            u"unit Unit1;\n"
            u"interface\n"
            u"uses\n"
            u"  Dialogs;\n"
            u"type\n"
            u"  TForm1 = class(TFORM)\n"
            u"    Button1: TButton;\n"
            u"    constructor Create(AOwner: TComponent);\n"
            u"    procedure Button1Click(Sender: TObject);\n"
            u"  end;\n"
            u"\n"
            u"var\n"
            u"  Form1: TForm1;\n"
            u"implementation\n"
            u"\n"
            u"constructor TForm1.Create(AOwner: TComponent);\n"
            u"begin\n"
            u"  inherited;\n"
            u"  Button1 := TButton.Create(Self);\n"
            u"  Button1.Name := 'Button1';\n"
            u"  Button1.Parent := Self;\n"
            u"  Button1.Caption := '';\n"
            u"  with Button1 do\n"
            u"  begin\n"
            u"    Left := 8;\n"
            u"    Caption := 'OK';\n"
            u"    Visible := False;\n"
            u"    OnClick := Button1Click;\n"
            u"  end;\n"
            u"  Left := 10;\n"
            u"  Caption := 'Form1';\n"
            u"end;\n"
            u"procedure TForm1.Button1Click(Sender: TObject);\n"
            u"begin\n"
            u"  ShowMessage('hi');\n"
            u"end;\n"
            u"end.\n");
}

TEST(FormScript, PascalPropertyLines) {
  // Without a unit file: events are dropped, the ancestor is TForm, "<>" is nil,
  // text metrics and lines without " = " give nothing, list items are added to
  // their property and binary data goes through _S and _AssignBmp.
  const char* form =
      "object F: TF\n"
      "  OnCreate = FormCreate\n"
      "  PopupMenu = <>\n"
      "  TextWidth = 5\n"
      "  object M: TMemo\n"
      "    Lines.Strings = (\n"
      "      'one'\n"
      "      'two' +\n"
      "      'three')\n"
      "    Stray\n"
      "  end\n"
      "  object I: TImage\n"
      "    Picture.Data = {\n"
      "      0A0B\n"
      "      0C0D}\n"
      "  end\n"
      "end\n";
  // The variable _S is declared because this form holds binary data; the first test has none and
  // no such line. The memo's text is cleared before the with block, so that the added lines start
  // from an empty list.
  EXPECT_EQ(Convert(u"zelPascal", {form, nullptr, {}, false}),
            u"type\n"
            u"  TF = class(TForm)\n"
            u"    M: TMemo;\n"
            u"    I: TImage;\n"
            u"    constructor Create(AOwner: TComponent);\n"
            u"  end;\n"
            u"\n"
            u"var\n"
            u"  F: TF;\n"
            u"\n"
            u"constructor TF.Create(AOwner: TComponent);\n"
            u"var _S: String;\n"
            u"begin\n"
            u"  inherited;\n"
            u"  M := TMemo.Create(Self);\n"
            u"  M.Name := 'M';\n"
            u"  M.Parent := Self;\n"
            u"  M.Caption := '';\n"
            u"  M.Lines.Text := '';\n"
            u"  with M do\n"
            u"  begin\n"
            u"    Lines.Add('one');\n"
            u"    Lines.Add('two');\n"
            u"    Lines.Add('three');\n"
            u"  end;\n"
            u"  I := TImage.Create(Self);\n"
            u"  I.Name := 'I';\n"
            u"  I.Parent := Self;\n"
            u"  I.Caption := '';\n"
            u"  with I do\n"
            u"  begin\n"
            u"    _S := \n"
            u"    '0A0B'+\n"
            u"    '0C0D';\n"
            u"    _AssignBmp(Picture, _S);\n"
            u"  end;\n"
            u"  PopupMenu := nil;\n"
            u"end;\n");
}

TEST(FormScript, PascalInheritedComponentsMenusAndCollections) {
  // An inherited form derives from its registered class's parent; inherited
  // components are neither declared nor created; menu items join their menu;
  // collection items are "with ... .Add do" blocks, and the object ends after a
  // collection are still recognised.
  const char* form =
      "inherited Box: TGroupBox\n"
      "  inherited Edit1: TEdit\n"
      "  end\n"
      "  object Main: TMainMenu\n"
      "    object Item1: TMenuItem\n"
      "      object Sub1: TMenuItem\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "  object LV: TListView\n"
      "    Columns = <\n"
      "      item\n"
      "        Width = 50\n"
      "      end\n"
      "      item\n"
      "        Width = 60\n"
      "      end>\n"
      "    Left = 3\n"
      "  end\n"
      "end\n";
  const String out = Convert(u"zelPascal", {form, nullptr, {}, false});
  // Compares the class declaration alone, up to the blank line before "var". The nested menu items
  // become fields of the form class beside their menu, since the emitted code refers to each by
  // its bare name.
  EXPECT_EQ(out.substr(0, out.find(u"\n\nvar")),
            u"type\n"
            u"  TGroupBox = class(TCustomGroupBox)\n"
            u"    Main: TMainMenu;\n"
            u"    Item1: TMenuItem;\n"
            u"    Sub1: TMenuItem;\n"
            u"    LV: TListView;\n"
            u"    constructor Create(AOwner: TComponent);\n"
            u"  end;");
  // 13 is the length of the searched line, two blanks, ten characters and the line break, so body
  // starts right after it.
  const String body = out.substr(out.find(u"  inherited;\n") + 13);
  // Edit1 has no Create line because the inherited constructor makes it, but its properties are
  // still set. A menu gets neither Parent nor Caption. Item1 joins through Main.Items.Add and Sub1
  // through Item1.Add, each owned by what it joins. Left := 3 after the columns shows that "end>"
  // closed the collection and not the list view.
  EXPECT_EQ(body,
            u"  Edit1.Name := 'Edit1';\n"
            u"  Edit1.Parent := Self;\n"
            u"  Edit1.Caption := '';\n"
            u"  Edit1.Text := '';\n"
            u"  with Edit1 do\n"
            u"  begin\n"
            u"  end;\n"
            u"  Main := TMainMenu.Create(Self);\n"
            u"  Main.Name := 'Main';\n"
            u"  with Main do\n"
            u"  begin\n"
            u"    Item1 := TMenuItem.Create(Main);\n"
            u"    Item1.Name := 'Item1';\n"
            u"    Item1.Caption := '';\n"
            u"    Main.Items.Add(Item1);\n"
            u"    with Item1 do\n"
            u"    begin\n"
            u"      Sub1 := TMenuItem.Create(Item1);\n"
            u"      Sub1.Name := 'Sub1';\n"
            u"      Sub1.Caption := '';\n"
            u"      Item1.Add(Sub1);\n"
            u"      with Sub1 do\n"
            u"      begin\n"
            u"      end;\n"
            u"    end;\n"
            u"  end;\n"
            u"  LV := TListView.Create(Self);\n"
            u"  LV.Name := 'LV';\n"
            u"  LV.Parent := Self;\n"
            u"  LV.Caption := '';\n"
            u"  with LV do\n"
            u"  begin\n"
            u"    with Columns.Add do\n"
            u"    begin\n"
            u"    Width := 50;\n"
            u"    end;\n"
            u"    with Columns.Add do\n"
            u"    begin\n"
            u"    Width := 60;\n"
            u"    end;\n"
            u"    Left := 3;\n"
            u"  end;\n"
            u"end;\n");
}

TEST(FormScript, AHandlerSharedByTwoEventsIsCopiedOnce) {
  // Two buttons name the same handler, so the converter meets Button1Click twice while walking the
  // form.
  const char* form =
      "object Form1: TForm1\n"
      "  object A: TButton\n"
      "    OnClick = Button1Click\n"
      "  end\n"
      "  object B: TButton\n"
      "    OnClick = Button1Click\n"
      "  end\n"
      "end\n";
  // The unit text is needed here, since without it the events would be dropped and there would be
  // no handler to copy.
  const String out = Convert(u"zelPascal", {form, Unit1Pas, {}});
  // Equal first and last positions mean there is no second copy. The leading blanks select the
  // declaration inside the class; the check after it looks for the body by its qualified name.
  EXPECT_EQ(out.find(u"    procedure Button1Click(Sender: TObject);"),
            out.rfind(u"    procedure Button1Click(Sender: TObject);"));
  EXPECT_EQ(out.find(u"procedure TForm1.Button1Click"), out.rfind(u"procedure TForm1.Button1Click"));
  // Sharing affects the copied code, not the assignments: the first button still gets its OnClick
  // before the second is created.
  EXPECT_NE(out.find(u"    OnClick := Button1Click;\n  end;\n  B :="), String::npos);
}

TEST(FormScript, OtherLanguages) {
  // One input for all the languages, so that the expected texts differ by emitter alone. StdCtrls
  // does not occur in the unit's text, which shows that the unit list is the source of the
  // imports.
  const TConversion c{Form1Dfm, Unit1Pas, {u"Dialogs", u"StdCtrls"}};
  // The unit becomes a namespace, the constructor a void method named after the class, and Self
  // becomes this. The handler is carried over as it stands, in Pascal: its declaration goes into
  // the class and its body after the closing brace of the namespace.
  EXPECT_EQ(Convert(u"zelC", c),
            u"namespace Unit1\n"
            u"{\n"
            u"using\n"
            u"  Dialogs,\n"
            u"  StdCtrls;\n"
            u"class TForm1 :TFORM\n"
            u"{\n"
            u"  TButton Button1;\n"
            u"    procedure Button1Click(Sender: TObject);\n"
            u"\n"
            u"  void TForm1(TComponent AOwner)\n"
            u"  {\n"
            u"    this = base.Create(AOwner);\n"
            u"    Button1 = new TButton(this);\n"
            u"    Button1.Name = 'Button1';\n"
            u"    Button1.Parent = this;\n"
            u"    Button1.Caption = '';\n"
            u"    with (Button1)\n"
            u"    {\n"
            u"      Left = 8;\n"
            u"      Caption = 'OK';\n"
            u"      Visible = false;\n"
            u"      OnClick = Button1Click;\n"
            u"    }\n"
            u"    Left = 10;\n"
            u"    Caption = 'Form1';\n"
            u"  }\n"
            u"}\n"
            u"\n"
            u"TForm1 Form1;\n"
            u"}\n"
            u"procedure TForm1.Button1Click(Sender: TObject);\n"
            u"begin\n"
            u"  ShowMessage('hi');\n"
            u"end;\n");
  // Strings take double quotes here and statements have no semicolons, while the imports share a
  // single line.
  EXPECT_EQ(Convert(u"zelBasic", c),
            u"Namespace Unit1\n"
            u"Imports   Dialogs,  StdCtrls\n"
            u"Class TForm1\n"
            u" Inherits TFORM\n"
            u"  Dim Button1 As TButton\n"
            u"    procedure Button1Click(Sender: TObject);\n"
            u"\n"
            u"  Sub New(AOwner As TComponent)\n"
            u"  \n"
            u"    Me = MyBase.Create(AOwner)\n"
            u"    Button1 = New TButton(Me)\n"
            u"    Button1.Name = \"Button1\"\n"
            u"    Button1.Parent = Me\n"
            u"    Button1.Caption = \"\"\n"
            u"    With Button1\n"
            u"      Left = 8\n"
            u"      Caption = \"OK\"\n"
            u"      Visible = false\n"
            u"      OnClick = Button1Click\n"
            u"    End With\n"
            u"    Left = 10\n"
            u"    Caption = \"Form1\"\n"
            u"  End Sub\n"
            u"End Class\n"
            u"\n"
            u"Dim Form1 As TForm1\n"
            u"End Namespace\n"
            u"procedure TForm1.Button1Click(Sender: TObject);\n"
            u"begin\n"
            u"  ShowMessage('hi');\n"
            u"end;\n");
  // This emitter writes neither a class nor with blocks, so each property line carries its
  // object's name, Button1 or this. The handler's declaration has no class to stand in and is left
  // out; its body still follows.
  EXPECT_EQ(Convert(u"zelJavaScript", c),
            u"using\n"
            u"  Dialogs,\n"
            u"  StdCtrls;\n"
            u"\n"
            u"  function TForm1(AOwner)\n"
            u"  {\n"
            u"    this = new TForm(AOwner);\n"
            u"    Button1 = new TButton(this);\n"
            u"    Button1.Name = 'Button1';\n"
            u"    Button1.Parent = this;\n"
            u"    Button1.Caption = '';\n"
            u"      Button1.Left = 8;\n"
            u"      Button1.Caption = 'OK';\n"
            u"      Button1.Visible = false;\n"
            u"      Button1.OnClick = Button1Click;\n"
            u"    this.Left = 10;\n"
            u"    this.Caption = 'Form1';\n"
            u"  }\n"
            u"\n"
            u"var Form1;\n"
            u"procedure TForm1.Button1Click(Sender: TObject);\n"
            u"begin\n"
            u"  ShowMessage('hi');\n"
            u"end;\n");
  // Language names are matched with regard to case. A name that does not match, like an unknown
  // language, gives an empty result and no exception.
  EXPECT_EQ(Convert(u"zelpascal", c), u"");
  EXPECT_EQ(Convert(u"VBScript", c), u"");
}

TEST(FormScript, NonPascalBinaryDataAndCollections) {
  // Binary data and a collection in one component, the two constructs that need more than a simple
  // assignment.
  const char* form =
      "object F: TF\n"
      "  object I: TImage\n"
      "    Picture.Data = {\n"
      "      0A0B\n"
      "      0C}\n"
      "    Cols = <\n"
      "      item\n"
      "        Width = 1\n"
      "      end>\n"
      "  end\n"
      "end\n";
  const String c = Convert(u"zelC", {form, nullptr, {}, false});
  // The declaration of _S goes between the constructor's heading and its opening brace, without
  // indentation; the Basic and JavaScript checks below expect it in the same place.
  EXPECT_NE(c.find(u"  void TF(TComponent AOwner)\nString _S;\n  {\n"), String::npos) << StringToUtf8(c);
  // Each line of hex digits becomes a quoted string joined to the next by a plus, and the braces
  // of the form file disappear.
  EXPECT_NE(c.find(u"      _S = \n      '0A0B'+\n      '0C';\n      _AssignBmp(Picture, _S);\n    }\n"),
            String::npos)
      << StringToUtf8(c);
  // Collections are left out in this language, in contrast to the Pascal emitter's "with
  // Columns.Add do" blocks.
  EXPECT_EQ(c.find(u"Width"), String::npos);
  const String b = Convert(u"zelBasic", {form, nullptr, {}, false});
  EXPECT_NE(b.find(u"  Sub New(AOwner As TComponent)\nDim _S As String\n  \n"), String::npos) << StringToUtf8(b);
  EXPECT_NE(b.find(u"      _S = \n      \"0A0B\"+\n      \"0C\"\n      _AssignBmp(Picture, _S)\n    End With\n"),
            String::npos)
      << StringToUtf8(b);
  // The frame is asked for here, yet JavaScript has no namespace to write, which the last check
  // confirms.
  const String j = Convert(u"zelJavaScript", {form, nullptr, {}, true});
  EXPECT_NE(j.find(u"  function TF(AOwner)\nvar _S;\n  {\n"), String::npos) << StringToUtf8(j);
  EXPECT_EQ(j.find(u"namespace"), String::npos);
}

TEST(FormScript, FindFormAncestor) {
  auto lines = std::make_unique<TStringList>();
  // No lines at all and an empty list both fall back to the default.
  EXPECT_EQ(FindFormAncestor(nullptr), u"TForm");
  EXPECT_EQ(FindFormAncestor(lines.get()), u"TForm");
  lines->SetTextStr(u"type\n  TForm1 = class (TForm)\n  TForm2 = class(TBaseForm) \n");
  // A name found in the text comes back in upper case, whereas the default keeps its mixed case.
  // Expected texts therefore show TFORM with a unit file and TForm without one.
  EXPECT_EQ(FindFormAncestor(lines.get()), u"TBASEFORM");
  // Without the closing parenthesis the declaration is not accepted, and the default is returned.
  lines->SetTextStr(u"  TForm2 = class(TBaseForm\n");
  EXPECT_EQ(FindFormAncestor(lines.get()), u"TForm");
}

TEST(FormScript, TextOrBinaryIsDecidedByTheFirstLine) {
  // Leading blank lines and blanks are skipped and case is ignored. What counts is the first line
  // with content: a property line there makes the answer false even if an object line follows.
  const struct {
    const char* Bytes;
    bool Text;
  } cases[] = {
      {"\n  \n   object Form1: TForm1\nend\n", true},
      {"INHERITED F: TF\n", true},
      {"inline Frame1: TFrame1\n", true},
      {"objects\n", true},  // the first word is only a prefix test
      {"  Caption = 'x'\nobject F: TF\n", false},
      {"", false},
      {"TPF0\x06TForm1", false},
  };
  for (const auto& c : cases) {
    TStringStream s(AnsiString(c.Bytes));
    s.SetPosition(0);
    EXPECT_EQ(IsTextFormStream(&s), c.Text) << c.Bytes;
    // The test must leave the stream at its start, because the same stream is then read for the
    // conversion.
    EXPECT_EQ(s.GetPosition(), 0);
  }
}

TEST(FormScript, ABinaryFormIsConvertedLikeItsText) {
  // The text conversion serves as the expected result, so its units, unit text and frame setting
  // must match those passed for the binary files below.
  const String text = Convert(u"zelPascal", {Form1Dfm, Unit1Pas, {u"Dialogs"}});
  const std::string dir = ScratchDir();
  // Covers both binary layouts: the bare component data and the same data behind a resource
  // header.
  for (bool resource : {false, true}) {
    TStringStream src{AnsiString(Form1Dfm)};
    TMemoryStream bin;
    if (resource)
      ObjectTextToResource(&src, &bin);
    else
      ObjectTextToBinary(&src, &bin);
    const String file = Utf8ToString(dir) + (resource ? u"Res1.dfm" : u"Bin1.dfm");
    bin.SaveToFile(file);
    // Makes sure the file really takes the binary path; otherwise the comparison below would prove
    // nothing about it.
    ASSERT_FALSE(IsTextFormFile(file));
    auto units = std::make_unique<TStringList>();
    units->Add(u"Dialogs");
    auto lines = std::make_unique<TStringList>();
    lines->SetTextStr(Unit1Pas);
    auto out = std::make_unique<TStringList>();
    ConvertFormFile(file, units.get(), out.get(), u"zelPascal", lines.get(), true);
    // The unit's name follows the file name, so this heading is the one expected difference from
    // the text conversion.
    const String expected = StringReplace(text, u"unit Unit1;", resource ? u"unit Res1;" : u"unit Bin1;");
    // Text joins the lines with the platform's line break, so carriage returns are removed before
    // comparing with text joined by "\n".
    EXPECT_EQ(StringReplace(out->Text(), u"\r", u"", TReplaceFlags{rfReplaceAll}), expected);
  }
}

TEST(FormScript, BadFormFilesRaiseThePlatformErrors) {
  const std::string dir = ScratchDir();
  auto out = std::make_unique<TStringList>();
  // A missing file is reported by the exception for failed opening and not as an empty conversion.
  EXPECT_THROW(ConvertFormFile(Utf8ToString(dir) + u"NoSuch.dfm", nullptr, out.get(), u"zelPascal", nullptr, true),
               EFOpenError);
  // A binary form cut short, and bytes that are no form at all.
  TStringStream src{AnsiString(Form1Dfm)};
  TMemoryStream bin;
  ObjectTextToBinary(&src, &bin);
  // Six bytes hold the four-byte signature, the length of the class name and its first letter, so
  // reading stops inside the name. The other cuts end midway and one byte before the end, where
  // just the closing terminator is incomplete.
  for (Int64 cut : {Int64(6), bin.GetSize() / 2, bin.GetSize() - 1}) {
    TMemoryStream part;
    // CopyFrom reads from the current position and moves it, so the source has to be rewound for
    // each cut.
    bin.SetPosition(0);
    part.CopyFrom(&bin, cut);
    // After the copy the position is at the end; without this the converter would start with
    // nothing left to read, and the cut itself would not be tested.
    part.SetPosition(0);
    EXPECT_THROW(ConvertFormStream(u"X.dfm", &part, nullptr, out.get(), u"zelPascal", nullptr, true), Exception)
        << cut;
  }
  // More "end" lines than headers: components then have the form as enclosure.
  const String stray =
      Convert(u"zelPascal", {"object F: TF\nend\nend\nend\nobject B: TButton\nobject C: TButton\nend\nend\n"
                             "end\n", nullptr, {}, false});
  // Unbalanced text is still converted without an exception, unlike the damaged binary data above.
  EXPECT_NE(stray.find(u"C := TButton.Create(Self);"), String::npos) << StringToUtf8(stray);
  TStringStream junk(AnsiString("\x01\x02garbage"));
  EXPECT_THROW(ConvertFormStream(u"X.dfm", &junk, nullptr, out.get(), u"zelPascal", nullptr, true), Exception);
}

// A persistent class of this program that no unit registers by name.
class TFormScriptProbe : public TPersistent {
  ZEL_DECLARE_CLASS(TFormScriptProbe, TPersistent)
};
// Supplies the class record that the registration looks for, under the unit name given here.
ZEL_IMPLEMENT_CLASS(TFormScriptProbe, u"form_script_test")
class TFormScriptPlain : public TObject {
  // The counterpart to the probe: it has a class record too but does not descend from TPersistent,
  // so it must not be registered.
  ZEL_DECLARE_CLASS(TFormScriptPlain, TObject)
};
ZEL_IMPLEMENT_CLASS(TFormScriptPlain, u"form_script_test")

TEST(FormScript, RegisterLoadedClassesRegistersTheProgramsPersistentClasses) {
  // The records exist once the classes are used, as a form class is when its
  // form is made.
  const TClass probe = TFormScriptProbe::StaticClass();
  const TClass plain = TFormScriptPlain::StaticClass();
  const TClass button = GetClass(u"TButton");
  ASSERT_NE(button, nullptr);
  // Must hold beforehand, or the check after the registration would succeed without
  // RegisterLoadedClasses having done anything.
  ASSERT_EQ(GetClass(u"TFormScriptProbe"), nullptr);
  RegisterLoadedClasses();
  EXPECT_EQ(GetClass(u"TFormScriptProbe"), probe);
  EXPECT_EQ(GetClass(u"TFormScriptPlain"), nullptr);
  // A class registered earlier keeps its entry when the loaded classes are registered.
  EXPECT_EQ(GetClass(u"TButton"), button);
  std::vector<TClass> found;
  ScanModuleForClasses(found);
  // The scan applies the same rule as the registration: the persistent class is found and the
  // plain one is not.
  EXPECT_NE(std::find(found.begin(), found.end(), probe), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), plain), found.end());
  // Takes the probe out of the process-wide class list again, so that running this test a second
  // time meets its precondition.
  UnRegisterClass(probe);
  for (const char16_t* bad : {u"", u"1A", u"A-B", u"A B"}) EXPECT_FALSE(IsIdentifierName(bad)) << StringToUtf8(bad);
  for (const char16_t* good : {u"_", u"T1", u"TForm_1"}) EXPECT_TRUE(IsIdentifierName(good));
}

TEST(FormScript, LineShapes) {
  bool bare = false;
  // An equals sign between blanks is turned into an assignment, and the flag stays false. Without
  // the blanks, as in A=B, the line is returned unchanged and the flag is set.
  EXPECT_EQ(MakeAssignment(u"Font.Style = [fsBold]", bare), u"Font.Style := [fsBold]");
  EXPECT_FALSE(bare);
  EXPECT_EQ(MakeAssignment(u"A=B", bare), u"A=B");
  EXPECT_TRUE(bare);
  // Hex digits count in upper case alone, and a line with the closing brace or with nothing on it
  // is not a pure hex line.
  EXPECT_TRUE(IsHexLine(u"0AF9"));
  EXPECT_FALSE(IsHexLine(u"a0"));
  EXPECT_FALSE(IsHexLine(u"0A}"));
  EXPECT_FALSE(IsHexLine(u""));
  // A trailing plus is allowed, but a closing parenthesis or an equals sign inside the quotes
  // makes the line something else.
  EXPECT_TRUE(IsStringItemLine(u"'x' +"));
  EXPECT_FALSE(IsStringItemLine(u"'x')"));
  EXPECT_FALSE(IsStringItemLine(u"'a=b'"));
  EXPECT_TRUE(InheritsFromNamed(u"TButton", u"TControl"));
  EXPECT_FALSE(InheritsFromNamed(u"TButton", u"TNoSuchClass"));
  // This call has side effects: it sets InCollection and CollectionName, which the checks after it
  // depend on, so their order must be kept.
  EXPECT_TRUE(IsCollectionStart(u"Panels = <"));
  EXPECT_TRUE(InCollection);
  EXPECT_EQ(CollectionName, u"Panels");
  EXPECT_TRUE(IsItemStart(u"ITEM"));
  EXPECT_TRUE(IsItemEnd(u"End>"));
  EXPECT_FALSE(IsItemEnd(u"end"));
  // The closing line ends the collection and clears InCollection. That is why "item", accepted in
  // capitals a moment ago, is no longer an item start below, and no state is left for later
  // conversions.
  EXPECT_FALSE(InsideCollection(u"end>"));
  EXPECT_FALSE(InCollection);
  EXPECT_FALSE(IsItemStart(u"item"));
}

}  // namespace
