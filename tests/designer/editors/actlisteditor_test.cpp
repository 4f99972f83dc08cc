// The action list editor over a designed form with an action list: categories,
// the designer's selection, new and standard actions, deleting, moving, category
// drops, clipboard, the shared repository file and the remembered layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "designer/editors/actListEditor.h"
#include "platform/backend/headless/Headless.h"
#include "platform/classes/IniFiles.h"
#include "platform/gui/StdActns.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

// Stands in for the form designer: it counts the modifications it is told of and lets a test read
// the selection. Modified() still calls the base class, so the editor meets the usual behaviour
// with the count added.
class TRecordingDesigner : public TDesignerDefaults {
 public:
  Integer ModifiedCount = 0;
  void Modified() override {
    ++ModifiedCount;
    TDesignerDefaults::Modified();
  }
  // Returns the selection in the designer's order. Tests compare it with a whole vector, so both
  // the members and their order matter.
  std::vector<TPersistent*> Selected() {
    TDesignerSelections S;
    GetSelections(&S);
    std::vector<TPersistent*> R;
    for (Integer I = 0; I < S.Count(); ++I) R.push_back(S.Get(I));
    return R;
  }
};

// Gives a bitmap filled with one colour, so that images can be told apart by their pixels. Callers
// pass get() of the temporary, which is freed at the end of that statement.
std::unique_ptr<TBitmap> Solid(TColor C) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(16, 16);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(Rect(0, 0, 16, 16));
  return B;
}

class ActionListEditor : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    // The repository is shared by the program, so one left from an earlier test is closed first.
    // Closing can write its file, so this comes before the directory is changed.
    CloseActionRepository();
    // The tests of this program run side by side: each keeps its files apart.
    Dir = std::filesystem::temp_directory_path() / ("actlisteditor_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    // Points the editor's files at this test's own directory. It has to be set before the first
    // editor opens, since that is when the repository is looked for.
    ActionEditorDirectory = Utf8ToString(Dir.string());
    // The form is the designer's root, and so the owner that newly made actions are expected to
    // get.
    D.SetRoot(Form);
    // The image list and the action list are owned by the form and go with it; the fixture frees
    // neither.
    Images = new TImageList(Form);
    Images->SetName(u"Images");
    List = new TActionList(Form);
    List->SetName(u"ActionList1");
    List->SetImages(Images);
  }
  void TearDown() override {
    // Closed while the directory is still set, because closing may write or delete the repository
    // file there. The directory is removed after that, and the form goes last.
    CloseActionRepository();
    ActionEditorDirectory.clear();
    std::filesystem::remove_all(Dir);
    GalleryTest::TearDown();
  }
  // Adds an action at the end of the list, so the order of the calls is the order of the indexes.
  // The caption is the name with an ampersand in front, which lets a test see whether the editor
  // shows names or captions. The list is set last, when name and category are already in place.
  TAction* Add(const String& Name, const String& Category) {
    auto* A = new TAction(Form);
    A->SetName(Name);
    A->SetCaption(u"&" + Name);
    A->SetCategory(Category);
    A->SetActionList(List);
    return A;
  }
  // The queue is run before returning, so that work the editor posted to itself is done when the
  // test looks at it. For a list that already has a window, that same window comes back.
  TActionListEditor* OpenEditor() {
    TActionListEditor* E = ShowActionListEditor(List, &D);
    ProcessPendingMessages();
    return E;
  }
  // Joins the category rows with commas in the order shown, so one comparison covers content,
  // order and the two special rows.
  static String Categories(TActionListEditor* E) {
    String S;
    for (Integer I = 0; I < E->CatList->GetItems()->Count(); ++I)
      S += (I ? u"," : u"") + E->CatList->GetItems()->Strings(I);
    return S;
  }
  // Joins the captions of the rows shown for the current category. These are names or captions of
  // actions, depending on the editor's setting.
  static String Items(TActionListEditor* E) {
    String S;
    for (Integer I = 0; I < E->ActList->GetItems()->Count(); ++I)
      S += (I ? u"," : u"") + E->ActList->GetItems()->Item(I)->Caption();
    return S;
  }
  // Gives the names in the order of the action list itself, whatever category the editor shows; a
  // move that changed just the view would not show up here.
  String Order() {
    String S;
    for (Integer I = 0; I < List->ActionCount(); ++I) S += (I ? u"," : u"") + List->Actions(I)->Name();
    return S;
  }
  // Setting the index from code fires no event, so the click handler is called by hand. A text
  // that is not in the list gives index -1 and so no selection.
  static void SelectCategory(TActionListEditor* E, const String& Text) {
    E->CatList->SetItemIndex(E->CatList->GetItems()->IndexOf(Text));
    E->CatList->OnClick(E->CatList);
  }
  // Selects the items with these captions, as a user's clicks do.
  static void SelectItems(TActionListEditor* E, std::initializer_list<const char16_t*> Captions) {
    // Each item is set on or off, so items not named lose their selection, and an empty list
    // clears it altogether. Matching goes by the text shown, so it needs the "&" once captions are
    // on. The queue is then run, so that the designer has heard of the change before the test asks
    // it.
    TListItems* Items = E->ActList->GetItems();
    for (Integer I = 0; I < Items->Count(); ++I) {
      bool On = false;
      for (const char16_t* C : Captions) On = On || Items->Item(I)->Caption() == C;
      Items->Item(I)->SetSelected(On);
    }
    ProcessPendingMessages();
  }
  // GetNext walks the whole tree, child nodes of collapsed parents included, so nothing need be
  // expanded first. The first match wins, and null means there is none.
  static TTreeNode* NodeNamed(TTreeView* T, const String& Text) {
    for (TTreeNode* N = T->GetItems()->GetFirstNode(); N; N = N->GetNext())
      if (N->Text() == Text) return N;
    return nullptr;
  }

  std::filesystem::path Dir;
  TRecordingDesigner D;
  TImageList* Images = nullptr;
  TActionList* List = nullptr;
};

TEST_F(ActionListEditor, CategoriesAndTheirActions) {
  Add(u"Open", u"File");
  Add(u"Cut", u"Edit");
  Add(u"Loose", u"");
  Add(u"Save", u"File");
  TActionListEditor* E = OpenEditor();
  EXPECT_EQ(E->Caption(), u"Gallery.ActionList1");
  // Sorted by name although "File" was added before "Edit", with the row for no category in front
  // and the row for all actions at the end.
  EXPECT_EQ(Categories(E), u"(No Category),Edit,File,(All Actions)");
  // Opening selects the first row, so the one action without a category is shown.
  EXPECT_EQ(Items(E), u"Loose");
  SelectCategory(E, u"File");
  EXPECT_EQ(Items(E), u"Open,Save");
  EXPECT_EQ(E->CurrentCategory(), u"File");
  SelectCategory(E, u"(All Actions)");
  // The actions, unlike the categories, keep the order of the list.
  EXPECT_EQ(Items(E), u"Open,Cut,Loose,Save");
  // The row for all actions is not a category, so an empty name is reported in its place.
  EXPECT_EQ(E->CurrentCategory(), u"");
  // Captions in place of names.
  E->actShowCaptions->Execute();
  EXPECT_EQ(Items(E), u"&Open,&Cut,&Loose,&Save");

  // One category alone: no "(All Actions)"; the selected category is kept.
  TActionList Other(Form);
  // This list is a local with the form as its owner. Its destructor takes it out of the form at
  // the end of the test, so the form does not free it a second time.
  Other.SetName(u"Other");
  for (const char16_t* N : {u"A1", u"A2"}) {
    auto* A = new TAction(Form);
    A->SetName(N);
    A->SetCategory(u"Only");
    A->SetActionList(&Other);
  }
  TActionListEditor* E2 = ShowActionListEditor(&Other, &D);
  EXPECT_EQ(Categories(E2), u"Only");
  EXPECT_NE(E2, E);
}

TEST_F(ActionListEditor, OneWindowPerListThroughTheComponentEditor) {
  Add(u"Open", u"File");
  auto Editor = GetComponentEditor(List, &D);
  // The first run of the verb below makes the window; the second must find the same one and not
  // open another for the list.
  ASSERT_EQ(Editor->GetVerbCount(), 1);
  EXPECT_EQ(Editor->GetVerb(0), u"Action &List Editor...");
  Editor->ExecuteVerb(0);
  TActionListEditor* E = FindActionListEditor(List);
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->Visible());
  Editor->ExecuteVerb(0);
  EXPECT_EQ(FindActionListEditor(List), E);
  // Freeing the list closes its editor.
  delete List;
  // Cleared at once, so that nothing later in the test or in the teardown reaches the freed list.
  List = nullptr;
  ProcessPendingMessages();
  EXPECT_EQ(FindActionListEditor(nullptr), nullptr);
}

TEST_F(ActionListEditor, SelectionFollowsTheListBothWays) {
  TAction* Open = Add(u"Open", u"File");
  TAction* Save = Add(u"Save", u"File");
  TActionListEditor* E = OpenEditor();
  SelectItems(E, {u"Open", u"Save"});
  // The selection arrives in the order of the rows, and as the actions themselves, not as copies.
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{Open, Save}));
  EXPECT_EQ(E->SelectedActions().size(), 2u);
  // Nothing selected: the designer edits the list itself.
  SelectItems(E, {});
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{List}));
  // A rename in the inspector rebuilds the list and keeps the selection.
  SelectItems(E, {u"Save"});
  Save->SetName(u"SaveAs");
  D.Modified();  // the inspector tells the designer, which tells the windows
  // The rename was made straight on the action, so the open editor learns of it by this
  // notification.
  NotifyItemsModified(&D);
  EXPECT_EQ(Items(E), u"Open,SaveAs");
  // The selection cannot have been restored by text, since "Save" no longer exists: the row is
  // found by its action.
  EXPECT_TRUE(E->ActList->GetItems()->Item(1)->Selected());
  EXPECT_FALSE(E->ActList->GetItems()->Item(0)->Selected());
  // Closing hands the list to the designer.
  E->Close();
  ProcessPendingMessages();
  EXPECT_EQ(FindActionListEditor(List), nullptr);
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{List}));
}

TEST_F(ActionListEditor, NewActionsPlainAndStandard) {
  Add(u"Open", u"File");
  TActionListEditor* E = OpenEditor();
  SelectCategory(E, u"File");
  // Noted to compare against, because what matters is that the designer was told, not how many
  // times.
  const Integer Before = D.ModifiedCount;
  E->actNew->Execute();
  ProcessPendingMessages();
  ASSERT_EQ(List->ActionCount(), 2);
  // The new action goes to the end of the list. Its name is the class name without the T and with
  // the first free number, its category is the one selected, and its owner is the designer's root.
  TContainedAction* New = List->Actions(1);
  EXPECT_EQ(New->Name(), u"Action1");
  EXPECT_EQ(New->Category(), u"File");
  EXPECT_EQ(New->Owner(), Form);
  EXPECT_GT(D.ModifiedCount, Before);
  EXPECT_EQ(Items(E), u"Open,Action1");
  EXPECT_TRUE(E->ActList->GetItems()->Item(1)->Selected());
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{New}));

  // The standard actions are listed by registered category.
  TTreeNode* EditNode = NodeNamed(E->TV, u"Edit");
  ASSERT_NE(EditNode, nullptr);
  TTreeNode* CutNode = NodeNamed(E->TV, u"TEditCut");
  ASSERT_NE(CutNode, nullptr);
  EXPECT_EQ(CutNode->Parent(), EditNode);
  // A standard action dropped on an item takes that item's place in the
  // current category.
  E->TV->SetSelected(CutNode);
  // The Accept methods answer whether a drop is allowed and the Drop methods carry it out. The
  // class to create comes from the node selected in the tree. Item 0 is "Open" at index 0, so the
  // new action takes index 0 and "Open" and "Action1" move to 1 and 2.
  ASSERT_TRUE(E->AcceptOnActions(E->TV, E->ActList->GetItems()->Item(0)));
  E->DropOnActions(E->TV, E->ActList->GetItems()->Item(0));
  ProcessPendingMessages();
  ASSERT_EQ(List->ActionCount(), 3);
  auto* Cut = dynamic_cast<TEditCut*>(List->Actions(0));
  ASSERT_NE(Cut, nullptr);
  EXPECT_EQ(Cut->Category(), u"File");
  EXPECT_EQ(Cut->GetCaption(), u"Cu&t");  // the registered defaults
  // The name is taken from the action itself, so the check covers the position without fixing how
  // the name was formed.
  EXPECT_EQ(Items(E), Cut->Name() + u",Open,Action1");
  // Its registered image joins the list's images.
  EXPECT_EQ(Images->Count(), 1);
  EXPECT_EQ(Cut->GetImageIndex(), 0);

  // New Standard Action keeps the registered category.
  E->actCopyStandard->Update();
  // The enabled state is as fresh as the last Update(), so it is refreshed by hand before being
  // checked. The cut node is still selected in the tree, which gives the command its class.
  EXPECT_TRUE(E->actCopyStandard->GetEnabled());
  E->actCopyStandard->Execute();
  ProcessPendingMessages();
  // The second cut action is appended at index 3 and goes to "Edit", although "File" is shown. The
  // earlier drop on an item took the current category instead.
  EXPECT_EQ(List->Actions(3)->Category(), u"Edit");
  // The same image again is not added twice.
  EXPECT_EQ(Images->Count(), 1);
  EXPECT_EQ(dynamic_cast<TCustomAction*>(List->Actions(3))->GetImageIndex(), 0);
  EXPECT_EQ(Categories(E), u"Edit,File,(All Actions)");

  // Only action classes.
  try {
    // The failure on the next line is reached if no exception comes. The count after the block
    // must still be 4, so the refused class may leave nothing behind.
    E->NewAction(TButton::StaticClass());
    ADD_FAILURE();
  } catch (Exception& X) {
    EXPECT_EQ(X.Message, u"Action is not of TContainedAction class");
  }
  EXPECT_EQ(List->ActionCount(), 4);
}

TEST_F(ActionListEditor, DeleteMoveAndCategoryDrops) {
  Add(u"A", u"X");
  Add(u"B", u"X");
  Add(u"C", u"X");
  Add(u"D", u"Y");
  TActionListEditor* E = OpenEditor();
  SelectCategory(E, u"X");
  SelectItems(E, {u"A"});
  E->actMoveDown->Update();
  EXPECT_TRUE(E->actMoveDown->GetEnabled());
  // "A" is the first of its category, so there is nothing to move it above.
  E->actMoveUp->Update();
  EXPECT_FALSE(E->actMoveUp->GetEnabled());
  E->actMoveDown->Execute();
  ProcessPendingMessages();
  // "A" changes places with "B": A,B,C,D becomes B,A,C,D. The list's own order is checked first,
  // then what the editor shows of it.
  EXPECT_EQ(Order(), u"B,A,C,D");
  EXPECT_EQ(Items(E), u"B,A,C");
  // Dragging an item onto another moves it there.
  SelectItems(E, {u"C"});
  EXPECT_FALSE(E->AcceptOnActions(E->ActList, E->ActList->GetItems()->Item(2)));  // onto itself
  // "C" at index 2 is dropped on "B" at index 0 and takes that index, which pushes the others
  // down: B,A,C,D becomes C,B,A,D.
  E->DropOnActions(E->ActList, E->ActList->GetItems()->Item(0));
  ProcessPendingMessages();
  EXPECT_EQ(Order(), u"C,B,A,D");

  // Dropped on another category, the selected actions join it.
  SelectItems(E, {u"B", u"A"});
  const Integer Y = E->CatList->GetItems()->IndexOf(u"Y");
  const Integer All = E->CatList->GetItems()->IndexOf(u"(All Actions)");
  // Dropping on the category already shown would change nothing, so it is not accepted.
  EXPECT_FALSE(E->AcceptOnCategories(E->ActList, E->CatList->GetItemIndex()));
  E->DropOnCategories(E->ActList, All);  // "(All Actions)" changes nothing
  // With the order C,B,A,D, index 1 is "B", one of the two selected actions; it must still be in
  // "X".
  EXPECT_EQ(List->Actions(1)->Category(), u"X");
  ASSERT_TRUE(E->AcceptOnCategories(E->ActList, Y));
  E->DropOnCategories(E->ActList, Y);
  // Indexes 1 and 2 are "B" and "A". The drop changes the category and leaves the order alone.
  EXPECT_EQ(List->Actions(1)->Category(), u"Y");
  EXPECT_EQ(List->Actions(2)->Category(), u"Y");
  // The editor moves on to the category dropped on, so the actions stay in view. "D" was there
  // before them but is shown last, since the rows follow the order of the list.
  EXPECT_EQ(E->CatList->GetItems()->Strings(E->CatList->GetItemIndex()), u"Y");
  EXPECT_EQ(Items(E), u"B,A,D");

  // Deleting frees the actions; the designer edits the list.
  SelectItems(E, {u"B", u"D"});
  E->actDelete->Update();
  ASSERT_TRUE(E->actDelete->GetEnabled());
  E->actDelete->Execute();
  ProcessPendingMessages();
  EXPECT_EQ(Order(), u"C,A");
  // The form no longer finds the action, so it was freed and not merely taken out of the list.
  EXPECT_EQ(Form->FindComponent(u"B"), nullptr);
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{List}));
  // "A" is still in "Y", so that category stays selected and its remaining action is shown.
  EXPECT_EQ(Items(E), u"A");
  // The last action of a category gone: the categories are rebuilt.
  SelectItems(E, {u"A"});
  E->actDelete->Execute();
  ProcessPendingMessages();
  // With "A" gone, "C" in "X" is all that is left. One category alone gets no row for all actions.
  EXPECT_EQ(Categories(E), u"X");
}

TEST_F(ActionListEditor, ClipboardCopyAndPasteIntoCategory) {
  Add(u"Open", u"File");
  Add(u"Loose", u"");
  TActionListEditor* E = OpenEditor();
  SelectCategory(E, u"File");
  SelectItems(E, {u"Open"});
  E->actCopy->Execute();
  SelectCategory(E, u"(No Category)");
  E->actPaste->Update();
  // Paste takes its target from the category selected now, so the change of category between copy
  // and paste is what the test is about.
  ASSERT_TRUE(E->actPaste->GetEnabled());
  E->actPaste->Execute();
  ProcessPendingMessages();
  ASSERT_EQ(List->ActionCount(), 3);
  TContainedAction* Pasted = List->Actions(2);
  // "Open" still exists on the form, where names must be unique, so the pasted action needs
  // another. Its caption is kept, while its category is replaced by the one shown.
  EXPECT_NE(Pasted->Name(), u"Open");
  EXPECT_EQ(Pasted->Category(), u"");
  EXPECT_EQ(dynamic_cast<TAction*>(Pasted)->GetCaption(), u"&Open");
  EXPECT_EQ(Items(E), u"Loose," + Pasted->Name());
  EXPECT_TRUE(E->ActList->GetItems()->Item(1)->Selected());
  // Cut: copied, then deleted.
  SelectCategory(E, u"File");
  SelectItems(E, {u"Open"});
  E->actCut->Execute();
  ProcessPendingMessages();
  // Three actions less the one cut leaves "Loose" and the pasted one. The pasted action is
  // independent of its source and survives the cut.
  EXPECT_EQ(List->ActionCount(), 2);
  EXPECT_EQ(Form->FindComponent(u"Open"), nullptr);
}

TEST_F(ActionListEditor, ImagesAreAddedOnce) {
  Images->Add(Solid(clRed).get(), nullptr);
  Images->Add(Solid(clBlue).get(), nullptr);
  Images->Add(Solid(clRed).get(), nullptr);
  // Looks at the last image and compares it with those before it. The list is red, blue, red: the
  // last equals index 0, so it is dropped, 0 is returned and 2 images stay. Lime at index 2 has no
  // equal, so it stays and 2 is returned.
  EXPECT_EQ(TActionListEditor::AddUniqueImage(Images), 0);
  EXPECT_EQ(Images->Count(), 2);
  Images->Add(Solid(clLime).get(), nullptr);
  EXPECT_EQ(TActionListEditor::AddUniqueImage(Images), 2);
  EXPECT_EQ(Images->Count(), 3);
}

TEST_F(ActionListEditor, RepositoryKeptInItsFile) {
  Images->Add(Solid(clRed).get(), nullptr);
  Images->Add(Solid(clBlue).get(), nullptr);
  TAction* Open = Add(u"Open", u"File");
  // Index 1 is the blue image. Taking the second one matters, because the index has to change when
  // the action goes into the repository.
  Open->SetImageIndex(1);
  Open->SetHint(u"Opens");
  Open->SetShortCut(0x4000 | 'O');
  TAction* Plain = Add(u"Plain", u"");
  TActionListEditor* E = OpenEditor();
  ASSERT_NE(E->RepositoryActions(), nullptr);
  EXPECT_EQ(E->RepositoryActions()->Name(), u"ActionList1");
  // No file exists yet in this test's directory, so the repository starts empty, but its action
  // list is already there.
  EXPECT_EQ(E->TVRes->GetItems()->Count(), 0);

  // Dropped from the list, the actions are copied with their images.
  SelectCategory(E, u"(All Actions)");
  SelectItems(E, {u"Open", u"Plain"});
  // A null target stands for a drop on no node at all, which must be allowed while the tree is
  // still empty.
  ASSERT_TRUE(E->AcceptOnRepository(E->ActList, nullptr));
  E->DropOnRepository(E->ActList, nullptr);
  TActionList* Rep = E->RepositoryActions();
  ASSERT_EQ(Rep->ActionCount(), 2);
  auto* RepOpen = dynamic_cast<TAction*>(Rep->Owner()->FindComponent(u"Open"));
  ASSERT_NE(RepOpen, nullptr);
  EXPECT_EQ(RepOpen->GetHint(), u"Opens");
  EXPECT_EQ(RepOpen->GetShortCut(), 0x4000 | 'O');
  EXPECT_EQ(RepOpen->Category(), u"File");
  // Just the image in use is copied. Blue was index 1 in the form's list and becomes index 0 here,
  // and the copied action's index follows.
  EXPECT_EQ(E->RepositoryImages()->Count(), 1);
  EXPECT_EQ(RepOpen->GetImageIndex(), 0);
  ASSERT_NE(NodeNamed(E->TVRes, u"(No Category)"), nullptr);
  ASSERT_NE(NodeNamed(E->TVRes, u"Plain"), nullptr);
  EXPECT_EQ(NodeNamed(E->TVRes, u"Open")->Parent(), NodeNamed(E->TVRes, u"File"));

  // Copy from Repository: a new name, the image added to the list once.
  E->TVRes->SetSelected(NodeNamed(E->TVRes, u"Open"));
  E->actCopyRepository->Update();
  ASSERT_TRUE(E->actCopyRepository->GetEnabled());
  E->actCopyRepository->Execute();
  ProcessPendingMessages();
  ASSERT_EQ(List->ActionCount(), 3);
  auto* Copy = dynamic_cast<TAction*>(List->Actions(2));
  // "Open" is taken on the form, so the copy gets the next free name. Blue is found again at index
  // 1 of the form's images, so the index returns to 1 and the count stays at 2.
  EXPECT_EQ(Copy->Name(), u"Open1");
  EXPECT_EQ(Copy->GetImageIndex(), 1);
  EXPECT_EQ(Images->Count(), 2);
  EXPECT_EQ(D.Selected(), (std::vector<TPersistent*>{Copy}));

  // The program ends: the repository is written, and read by the next editor.
  CloseActionRepository();
  ASSERT_TRUE(FileExists(ActionRepositoryFileName()));
  // The editor, its repository list and the images are all fetched anew: pointers from before the
  // closing must not be used again.
  E = OpenEditor();
  Rep = E->RepositoryActions();
  ASSERT_EQ(Rep->ActionCount(), 2);
  EXPECT_EQ(E->RepositoryImages()->Count(), 1);
  EXPECT_NE(NodeNamed(E->TVRes, u"Open"), nullptr);

  // Deleting the only action of a category removes the category node and the
  // images nobody uses; the other actions' indexes follow.
  // Copied from the last selected to the first.
  EXPECT_EQ(Rep->Actions(0)->Name(), u"Plain");
  auto* RepPlain = dynamic_cast<TAction*>(Rep->Actions(0));
  // Prepares an unused image: "Open" gives up blue at index 0, and "Plain" takes the lime image
  // added at index 1. Deleting "Open" then drops blue, and "Plain" has to go from index 1 to 0.
  dynamic_cast<TAction*>(Rep->Actions(1))->SetImageIndex(-1);
  E->RepositoryImages()->Add(Solid(clLime).get(), nullptr);
  RepPlain->SetImageIndex(1);
  // The actions were changed directly, behind the editor's back, so the tree is rebuilt before a
  // node is picked from it.
  E->RebuildRepository();
  E->TVRes->SetSelected(NodeNamed(E->TVRes, u"Open"));
  E->actDelRepository->Update();
  ASSERT_TRUE(E->actDelRepository->GetEnabled());
  E->actDelRepository->Execute();
  EXPECT_EQ(Rep->ActionCount(), 1);
  EXPECT_EQ(NodeNamed(E->TVRes, u"File"), nullptr);
  EXPECT_EQ(E->RepositoryImages()->Count(), 1);
  EXPECT_EQ(RepPlain->GetImageIndex(), 0);
  // The node has its own copy of the image index, which has to follow the action's or the tree
  // would draw the wrong picture.
  EXPECT_EQ(NodeNamed(E->TVRes, u"Plain")->ImageIndex(), 0);

  // With no action left the file goes.
  E->TVRes->SetSelected(NodeNamed(E->TVRes, u"Plain"));
  E->actDelRepository->Execute();
  CloseActionRepository();
  // An empty repository is not written as an empty file: closing removes the one left from before.
  EXPECT_FALSE(FileExists(ActionRepositoryFileName()));
  (void)Plain;
}

TEST_F(ActionListEditor, BrokenRepositoryFileGivesAnEmptyRepository) {
  {
    // The block closes the stream before the editor opens, so the bytes are on disk and the file
    // is free to be read.
    TFileStream S(ActionRepositoryFileName(), fmCreate);
    const char Junk[] = "not a component stream";
    S.WriteBuffer(Junk, sizeof Junk);
  }
  ClearHeadlessMessageBoxes();
  TActionListEditor* E = OpenEditor();
  // The failure is reported once, and the editor still opens with a usable empty repository whose
  // action list is tied to its image list.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  ASSERT_NE(E->RepositoryActions(), nullptr);
  EXPECT_EQ(E->RepositoryActions()->ActionCount(), 0);
  EXPECT_EQ(E->RepositoryActions()->Images(), E->RepositoryImages());

  // A component stream without the image list is refused too.
  CloseActionRepository();
  {
    // The module is a valid component stream on its own, so this reaches the check for the image
    // list and not the one for the format. The stream is declared after the module and so is
    // closed before it.
    TDataModule M(nullptr);
    auto* L = new TActionList(&M);
    L->SetName(u"ActionList1");
    TFileStream S(ActionRepositoryFileName(), fmCreate);
    S.WriteComponent(&M);
  }
  ClearHeadlessMessageBoxes();
  E = OpenEditor();
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].Text.find(u"Image list is not found"), std::u16string::npos);
}

TEST_F(ActionListEditor, LayoutKeptInTheIniFile) {
  Add(u"Open", u"File");
  TActionListEditor* E = OpenEditor();
  // Everything changed from here to Close() is what the next window has to show again. The two
  // commands are toggles: the toolbar goes off, the captions go on.
  E->SetWidth(600);
  E->PnlCategories->SetWidth(90);
  E->actShowToolbar->Execute();
  E->actShowCaptions->Execute();
  TTreeNode* Edit = NodeNamed(E->TV, u"Edit");
  Edit->SetExpanded(true);
  E->TV->SetSelected(NodeNamed(E->TV, u"TEditCopy"));
  E->Close();
  ProcessPendingMessages();
  {
    // Read after the editor closed, since closing writes the file. The defaults passed here differ
    // from the expected values, so a missing key fails the check and cannot pass by chance.
    TMemIniFile Ini(TActionListEditor::IniFileName());
    EXPECT_EQ(Ini.ReadInteger(u"Action List Editor", u"Width", 0), 600);
    EXPECT_EQ(Ini.ReadInteger(u"Action List Editor", u"CatWidth", 0), 90);
    EXPECT_FALSE(Ini.ReadBool(u"Action List Editor", u"Toolbar", true));
    EXPECT_TRUE(Ini.ReadBool(u"Action List Editor", u"ShowCaptions", false));
    TStringList State;
    State.SetDelimitedText(Ini.ReadString(u"Action List Editor", u"StdTree", u""));
    // The tree's state is one delimited line: the selected node first, then the expanded ones.
    // More than one node may be expanded, hence a lower bound and not an exact count.
    ASSERT_GE(State.Count(), 2);
    EXPECT_EQ(State.Strings(0), u"TEditCopy");
    EXPECT_EQ(State.Strings(1), u"Edit");
  }
  E = OpenEditor();
  EXPECT_EQ(E->Width(), 600);
  EXPECT_EQ(E->PnlCategories->Width(), 90);
  EXPECT_FALSE(E->ToolBar1->Visible());
  EXPECT_TRUE(E->ShowCaptions());
  // The captions setting is applied before the rows are filled, so the first thing shown is
  // already the caption.
  EXPECT_EQ(Items(E), u"&Open");
  EXPECT_TRUE(NodeNamed(E->TV, u"Edit")->Expanded());
  EXPECT_EQ(E->TV->GetSelected(), NodeNamed(E->TV, u"TEditCopy"));
}

}  // namespace
