// The standard component editors through the registry, as the designer's local
// menu runs them: page control pages, tool bar buttons, the OLE container's verbs
// and which editor each class gets.
#include <gtest/gtest.h>

#include "designer/editors/StdDsnEditors.h"
#include "designer/editors/actListEditor.h"
#include "designer/editors/vqImgListEditor.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/OleCtnrs.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

class TCountingDesigner : public TDesignerDefaults {
 public:
  Integer ModifiedCount = 0;
  void Modified() override {
    ++ModifiedCount;
    TDesignerDefaults::Modified();
  }
  TPersistent* Selected() {
    TDesignerSelections S;
    GetSelections(&S);
    return S.Count() == 1 ? S.Get(0) : nullptr;
  }
};

class StdDsnEditors : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    D.SetRoot(Form);
  }
  void Run(TComponent* C, Integer Verb) { GetComponentEditor(C, &D)->ExecuteVerb(Verb); }
  static String Verbs(TComponentEditor* E) {
    String S;
    for (Integer I = 0; I < E->GetVerbCount(); ++I) S += (I ? u"|" : u"") + E->GetVerb(I);
    return S;
  }
  TCountingDesigner D;
};

TEST_F(StdDsnEditors, EachClassGetsItsEditor) {
  struct Case {
    TComponent* Component;
    TClass Editor;
  } Cases[] = {
      {new TPageControl(Form), TPageControlEditor::StaticClass()},
      {new TTabSheet(Form), TPageControlEditor::StaticClass()},
      {new TOleContainer(Form), TOleContanerEditor::StaticClass()},
      {new TToolBar(Form), TToolbarEditor::StaticClass()},
      {new TToolButton(Form), TToolbarEditor::StaticClass()},
      {new TActionList(Form), TActionListCmpEditor::StaticClass()},
      {new TImageList(Form), TvqImageListComponentEditor::StaticClass()},
      {new TOpenDialog(Form), TCommonDialogEditor::StaticClass()},
      {new TFontDialog(Form), TCommonDialogEditor::StaticClass()},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(GetComponentEditor(C.Component, &D)->ClassType(), C.Editor) << StringToUtf8(C.Component->ClassName());
  EXPECT_EQ(Verbs(GetComponentEditor(Cases[7].Component, &D).get()), u"Test Dialog");
}

TEST_F(StdDsnEditors, PagesOfAPageControl) {
  auto* P = Place<TPageControl>(u"Pages", 10, 10, 200, 150);
  auto E = GetComponentEditor(P, &D);
  EXPECT_EQ(Verbs(E.get()), u"Ne&w Page|Ne&xt Page|&Previous Page|&Delete Page");
  // Nothing to delete or turn on an empty control.
  E->ExecuteVerb(3);
  E->ExecuteVerb(1);
  EXPECT_EQ(P->PageCount(), 0);

  E->ExecuteVerb(0);
  E->ExecuteVerb(0);
  ASSERT_EQ(P->PageCount(), 2);
  TTabSheet* First = P->Pages(0);
  TTabSheet* Second = P->Pages(1);
  EXPECT_EQ(P->GetActivePage(), Second);
  EXPECT_EQ(D.Selected(), Second);
  EXPECT_EQ(Second->Owner(), Form);
  EXPECT_GT(D.ModifiedCount, 0);
  // A hidden tab is still a page to the designer; next wraps around.
  First->SetTabVisible(false);
  E->ExecuteVerb(1);
  EXPECT_EQ(P->GetActivePage(), First);
  // The verbs of a sheet act on its page control.
  Run(First, 2);
  EXPECT_EQ(P->GetActivePage(), Second);
  Run(First, 3);
  ASSERT_EQ(P->PageCount(), 1);
  EXPECT_EQ(P->Pages(0), First);

  // A sheet outside any page control.
  auto* Lone = new TTabSheet(Form);
  try {
    Run(Lone, 1);
    ADD_FAILURE();
  } catch (Exception& X) {
    EXPECT_EQ(X.Message, u"Component is not TPageControl");
  }
}

TEST_F(StdDsnEditors, ButtonsOfAToolBar) {
  auto* Bar = Place<TToolBar>(u"Bar", 0, 0, 300, 30);
  auto E = GetComponentEditor(Bar, &D);
  EXPECT_EQ(Verbs(E.get()), u"New B&utton|New Se&parator");
  E->ExecuteVerb(0);
  ASSERT_EQ(Bar->ButtonCount(), 1);
  TToolButton* B1 = Bar->Buttons(0);
  EXPECT_EQ(B1->Parent(), Bar);
  EXPECT_EQ(D.Selected(), B1);
  B1->SetImageIndex(4);
  // From a button: a separator, then a button after it.
  Run(B1, 1);
  ASSERT_EQ(Bar->ButtonCount(), 2);
  TToolButton* Sep = dynamic_cast<TToolButton*>(D.Selected());
  ASSERT_NE(Sep, nullptr);
  EXPECT_EQ(Sep->GetStyle(), tbsSeparator);
  EXPECT_EQ(Sep->Width(), 8);
  EXPECT_EQ(Sep->GetImageIndex(), 5);
  EXPECT_GE(Sep->Left(), B1->Left() + B1->Width());
  Run(Sep, 0);
  auto* B3 = dynamic_cast<TToolButton*>(D.Selected());
  ASSERT_NE(B3, nullptr);
  EXPECT_EQ(B3->GetImageIndex(), 6);
  EXPECT_GE(B3->Left(), Sep->Left() + Sep->Width());
  EXPECT_GT(D.ModifiedCount, 0);
  // A tool button that is not on a bar: nothing happens.
  auto* Loose = Place<TToolButton>(u"Loose", 0, 40, 23, 22);
  const Integer Before = D.ModifiedCount;
  const Integer Count = Form->ComponentCount();
  Run(Loose, 0);
  EXPECT_EQ(D.ModifiedCount, Before);
  EXPECT_EQ(Form->ComponentCount(), Count);
}

TEST_F(StdDsnEditors, OleContainerVerbsWithoutAnObject) {
  auto* C = Place<TOleContainer>(u"Ole", 0, 0, 100, 100);
  auto E = GetComponentEditor(C, &D);
  // No object: only inserting (nothing can be pasted here).
  EXPECT_EQ(Verbs(E.get()), u"Insert Object...");
}

}  // namespace
