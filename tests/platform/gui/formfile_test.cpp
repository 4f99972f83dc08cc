// Form files as the original platform writes them go through the platform's real
// controls and come back byte for byte: no property at its default, the bounds
// first, the form's resolution and text height after its published properties.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

struct TFreeDeleter {
  void operator()(TObject* O) const { Free(O); }
};
using TFormPtr = std::unique_ptr<TForm, TFreeDeleter>;

TFormPtr ReadForm(const std::string& Text) {
  TStringStream In(Text);
  TFormPtr F(new TForm(nullptr, 0));
  ReadComponentAnyFormat(&In, F.get());
  return F;
}

std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.GetSize()));
}

// A scrolling form of a few standard controls, each with only what differs from
// its class.
const char* const ScrollingForm =
    "object Form1: TForm\n"
    "  Left = 192\n"
    "  Top = 124\n"
    "  Width = 544\n"
    "  Height = 375\n"
    "  Caption = 'Form1'\n"
    "  Color = clBtnFace\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n"
    "  OldCreateOrder = False\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 13\n"
    "  object Label1: TLabel\n"
    "    Left = 16\n"
    "    Top = 16\n"
    "    Width = 32\n"
    "    Height = 13\n"
    "    Alignment = taCenter\n"
    "    AutoSize = False\n"
    "    Caption = 'Label1'\n"
    "    Transparent = True\n"
    "    Layout = tlCenter\n"
    "  end\n"
    "  object Button1: TButton\n"
    "    Left = 16\n"
    "    Top = 40\n"
    "    Width = 75\n"
    "    Height = 25\n"
    "    Hint = 'Press'\n"
    "    Caption = 'Button1'\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "    Left = 16\n"
    "    Top = 72\n"
    "    Width = 121\n"
    "    Height = 21\n"
    "    TabOrder = 1\n"
    "    Text = 'Edit1'\n"
    "  end\n"
    "  object CheckBox1: TCheckBox\n"
    "    Left = 16\n"
    "    Top = 104\n"
    "    Width = 97\n"
    "    Height = 17\n"
    "    Caption = 'CheckBox1'\n"
    "    TabOrder = 2\n"
    "  end\n"
    "  object Panel1: TPanel\n"
    "    Left = 160\n"
    "    Top = 16\n"
    "    Width = 185\n"
    "    Height = 41\n"
    "    Caption = 'Panel1'\n"
    "    TabOrder = 3\n"
    "  end\n"
    "  object Memo1: TMemo\n"
    "    Left = 160\n"
    "    Top = 72\n"
    "    Width = 185\n"
    "    Height = 89\n"
    "    Lines.Strings = (\n"
    "      'Memo1')\n"
    "    TabOrder = 4\n"
    "  end\n"
    "end\n";

// A form that does not scroll keeps its client size; the values that differ from
// the defaults are written, also on children (a font of its own, a colour, anchors).
const char* const FixedForm =
    "object Form2: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  AutoScroll = False\n"
    "  BorderIcons = [biSystemMenu]\n"
    "  Caption = 'Fixed'\n"
    "  ClientHeight = 120\n"
    "  ClientWidth = 240\n"
    "  Color = clWindow\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'Tahoma'\n"
    "  Font.Style = []\n"
    "  OldCreateOrder = False\n"
    "  Position = poScreenCenter\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 13\n"
    "  object Button1: TButton\n"
    "    Left = 8\n"
    "    Top = 88\n"
    "    Width = 75\n"
    "    Height = 25\n"
    "    Anchors = [akLeft, akBottom]\n"
    "    Caption = 'OK'\n"
    "    Font.Charset = DEFAULT_CHARSET\n"
    "    Font.Color = clRed\n"
    "    Font.Height = -11\n"
    "    Font.Name = 'Tahoma'\n"
    "    Font.Style = [fsBold]\n"
    "    ParentFont = False\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object Panel1: TPanel\n"
    "    Left = 96\n"
    "    Top = 8\n"
    "    Width = 137\n"
    "    Height = 73\n"
    "    BevelOuter = bvLowered\n"
    "    BorderWidth = 2\n"
    "    Caption = 'Panel1'\n"
    "    Color = clYellow\n"
    "    TabOrder = 1\n"
    "    object RadioButton1: TRadioButton\n"
    "      Left = 8\n"
    "      Top = 8\n"
    "      Width = 113\n"
    "      Height = 17\n"
    "      Caption = 'RadioButton1'\n"
    "      TabOrder = 0\n"
    "    end\n"
    "  end\n"
    "  object GroupBox1: TGroupBox\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 80\n"
    "    Height = 60\n"
    "    Caption = 'Group'\n"
    "    TabOrder = 2\n"
    "  end\n"
    "end\n";

TEST(FormFiles, OriginalFormTextComesBackThroughRealControls) {
  for (const char* Text : {ScrollingForm, FixedForm}) {
    TFormPtr F = ReadForm(Text);
    EXPECT_EQ(StreamText(F.get()), Text);

    // Binary to live controls to binary: the same bytes.
    TStringStream In(Text);
    TMemoryStream Bin, Again;
    ObjectTextToBinary(&In, &Bin);
    TFormPtr G(new TForm(nullptr, 0));
    Bin.SetPosition(0);
    Bin.ReadComponent(G.get());
    WriteRootTo(&Again, G.get());
    EXPECT_EQ(Bytes(Again), Bytes(Bin));
  }
}

// What a new form with new controls writes: none of the defaults the platform
// gives (anchors, colours of the class, the parent's font, the scroll range the
// children make, the form's border icons and hidden state).
TEST(FormFiles, NewControlsWriteNoDefaults) {
  TFormPtr F(new TForm(nullptr, 0));
  F->SetName(u"Form1");
  auto* B = new TButton(F.get());
  B->SetName(u"Button1");
  B->SetParent(F.get());
  auto* P = new TPanel(F.get());
  P->SetName(u"Panel1");
  P->SetBounds(300, 300, 400, 400);  // past the client area: the form gets a scroll range
  P->SetParent(F.get());
  auto* L = new TLabel(F.get());
  L->SetName(u"Label1");
  L->SetParent(P);
  const std::string Text = StreamText(F.get());
  for (const char* Absent : {"Anchors", "Range", "BorderIcons", "Visible", "ParentColor", "ParentFont",
                             "    Font.", "    Color", "ClientWidth", "Caption = 'Button1'\n    Caption"})
    EXPECT_EQ(Text.find(Absent), std::string::npos) << Absent << " in\n" << Text;
  for (const char* Present : {"  Width = ", "  Color = clBtnFace\n", "  Font.Name = ", "  PixelsPerInch = ",
                              "  TextHeight = "})
    EXPECT_NE(Text.find(Present), std::string::npos) << Present << " not in\n" << Text;

  // A form that does not scroll (and has no range of its own) is stored by its
  // client area.
  F->SetAutoScroll(false);
  F->HorzScrollBar()->SetRange(0);
  F->VertScrollBar()->SetRange(0);
  const std::string Fixed = StreamText(F.get());
  EXPECT_EQ(Fixed.find("\n  Width = "), std::string::npos) << Fixed;
  EXPECT_NE(Fixed.find("\n  ClientWidth = "), std::string::npos) << Fixed;

  // A colour set on a control is its own, even the one its class gives.
  B->SetColor(clBtnFace);
  EXPECT_NE(StreamText(F.get()).find("    Color = clBtnFace\n"), std::string::npos);
}

// A form read with many children aligned to it lays them out as one built control
// by control does, though it aligns only once its last child has loaded.
TEST(FormFiles, LoadingAlignsOnceWithTheSameLayout) {
  TFormPtr F(new TForm(nullptr, 0));
  F->SetName(u"Form1");
  F->SetBounds(0, 0, 400, 300);
  F->SetAutoScroll(false);
  for (int i = 0; i < 6; ++i) {
    auto* P = new TPanel(F.get());
    P->SetName(u"Panel" + IntToStr(i));
    P->SetBounds(0, 0, 50 + i, 30 + i);
    P->SetAlign(i % 3 == 0 ? alTop : i % 3 == 1 ? alLeft : alClient);
    P->SetParent(F.get());
    auto* L = new TLabel(F.get());
    L->SetName(u"Label" + IntToStr(i));
    L->SetAutoSize(false);
    L->SetBounds(2, 2, 20, 10);
    L->SetAlign(alBottom);
    L->SetParent(P);
  }
  TFormPtr G(new TForm(nullptr, 0));
  StreamInto(F.get(), G.get());
  for (int i = 0; i < F->ComponentCount(); ++i) {
    auto* A = static_cast<TControl*>(F->Components(i));
    auto* B = static_cast<TControl*>(G->FindComponent(A->Name()));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->BoundsRect(), A->BoundsRect()) << std::string(A->Name().begin(), A->Name().end());
  }
  // Alignment is live again once loading is over.
  auto* P = static_cast<TControl*>(G->FindComponent(u"Panel0"));
  G->SetClientWidth(G->ClientWidth() + 40);
  EXPECT_EQ(P->Width(), G->ClientWidth());
}

// A label whose Loaded fails after the label itself has loaded.
class TFailingLabel : public TLabel {
  ZEL_DECLARE_CLASS(TFailingLabel, TLabel)
 public:
  using TLabel::TLabel;
  void Loaded() override {
    TLabel::Loaded();
    throw EReadError(u"cannot finish " + Name());
  }
};
ZEL_IMPLEMENT_CLASS(TFailingLabel, u"formfile_test")

// A Loaded that raises stops the read with its error, but every other component
// still loads, so no container keeps its alignment held back.
TEST(FormFiles, AFailingLoadedLeavesNoContainerHeldBack) {
  RegisterClass(TFailingLabel::StaticClass());
  const std::string Text =
      "object Form1: TForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 400\n"
      "  Height = 300\n"
      "  object Panel1: TPanel\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 400\n"
      "    Height = 200\n"
      "    Align = alTop\n"
      "    object Label1: TFailingLabel\n"
      "      Left = 2\n"
      "      Top = 2\n"
      "      Width = 20\n"
      "      Height = 10\n"
      "    end\n"
      "    object Label2: TLabel\n"
      "      Left = 2\n"
      "      Top = 20\n"
      "      Width = 20\n"
      "      Height = 10\n"
      "      Align = alBottom\n"
      "      AutoSize = False\n"
      "    end\n"
      "  end\n"
      "end\n";
  TFormPtr F(new TForm(nullptr, 0));
  TStringStream In(Text);
  EXPECT_THROW(ReadComponentAnyFormat(&In, F.get()), EReadError);
  auto* Panel = static_cast<TControl*>(F->FindComponent(u"Panel1"));
  auto* Label2 = static_cast<TControl*>(F->FindComponent(u"Label2"));
  ASSERT_TRUE(Panel && Label2);
  EXPECT_FALSE(Label2->ComponentState().Contains(csLoading));
  // The panel aligns again: its bottom-aligned label follows a change of height.
  const Integer Bottom = Label2->Top() + Label2->Height();
  Panel->SetHeight(150);
  EXPECT_EQ(Label2->Top() + Label2->Height(), Bottom - 50);
}

}  // namespace
