// The tree view: node list operations, injected mouse and keys (expand, collapse,
// select, label editing), events that refuse, and the nodes' stream form (ANSI
// "Data", UTF-16 "NodeData").
#include <gtest/gtest.h>

#include <functional>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Classes.h"
#include "platform/gui/ComCtrls.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/FormStreamText.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// Drives a tree view through its node list, injected input and streams, and compares the result
// with hand-worked texts, counts and bytes. The fixture builds a shown form holding six nodes and
// binds the tree's events to this log, which records each call as text and answers the refusable
// ones from one shared flag. Input tests inject keys or clicks, pump the pending messages, then
// read the selection, the visible nodes and the log. Stream tests write the nodes, rewind and read
// them into a second tree.
class TTreeLog : public TObject {
 public:
  std::vector<String> Log;
  // The answer given by every handler that may refuse. A test turns it off only around one action.
  Boolean Allow = true;
  // When not empty, it replaces the text an edit hands over; when empty, the typed text stands.
  String Rename;
  void Change(TObject*, TTreeNode* N) { Log.push_back(u"change " + (N ? N->Text() : String(u"nil"))); }
  void Changing(TObject*, TTreeNode* N, Boolean& A) {
    Log.push_back(u"changing " + (N ? N->Text() : String(u"nil")));
    A = Allow;
  }
  void Expanding(TObject*, TTreeNode* N, Boolean& A) {
    Log.push_back(u"expanding " + N->Text());
    A = Allow;
  }
  void Collapsing(TObject*, TTreeNode* N, Boolean& A) {
    Log.push_back(u"collapsing " + N->Text());
    A = Allow;
  }
  void Editing(TObject*, TTreeNode* N, Boolean& A) {
    Log.push_back(u"editing " + N->Text());
    A = Allow;
  }
  void Edited(TObject*, TTreeNode* N, String& S) {
    // Logged before the replacement, so the log shows the text as typed even when Rename changes
    // it.
    Log.push_back(u"edited " + N->Text() + u"->" + S);
    if (!Rename.empty()) S = Rename;
  }
  // Joins the entries with "; " and empties the log, so the next call returns only what happened
  // since.
  String Take() {
    String R;
    for (auto& S : Log) R += (R.empty() ? u"" : u"; ") + S;
    Log.clear();
    return R;
  }
};

// Pre-order positions, which the tests use as Item indexes: Animals 0, Cats 1, Dogs 2, Terrier 3,
// Plants 4, Trees 5. The node pointers belong to the tree and dangle once their node is deleted.
struct TreeForm : ::testing::Test {
  TForm* Form = nullptr;
  TTreeView* Tree = nullptr;
  TTreeLog Ev;
  TTreeNode *Animals = nullptr, *Cats = nullptr, *Dogs = nullptr, *Plants = nullptr, *Trees = nullptr;

  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(30, 30, 300, 260);
    Tree = new TTreeView(Form);
    // The stream tests look the copied tree up by this name, so it has to be set.
    Tree->SetName(u"Tree");
    Tree->SetParent(Form);
    Tree->SetBounds(10, 10, 200, 200);
    TTreeNodes* I = Tree->GetItems();
    Animals = I->Add(nullptr, u"Animals");
    Cats = I->AddChild(Animals, u"Cats");
    Dogs = I->AddChild(Animals, u"Dogs");
    I->AddChild(Dogs, u"Terrier");
    // Add takes a sibling, not a parent: Plants becomes a second root beside Animals.
    Plants = I->Add(Animals, u"Plants");
    Trees = I->AddChild(Plants, u"Trees");
    // Bound after the nodes are added, so building the tree leaves nothing in the log.
    Tree->OnChange = Bind(&Ev, &TTreeLog::Change);
    Tree->OnChanging = Bind(&Ev, &TTreeLog::Changing);
    Tree->OnExpanding = Bind(&Ev, &TTreeLog::Expanding);
    Tree->OnCollapsing = Bind(&Ev, &TTreeLog::Collapsing);
    Tree->OnEditing = Bind(&Ev, &TTreeLog::Editing);
    Tree->OnEdited = Bind(&Ev, &TTreeLog::Edited);
    Form->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    // The form starts at 30,30, so this takes the pointer off it before it is deleted.
    InjectMouseMove(0, 0);
    delete Form;
    ProcessPendingMessages();
  }
  // A screen point on the node's text, 6 pixels in from its left edge and at half height. Work it
  // out right before use, since expanding or scrolling moves the rows.
  TPoint LabelOf(TTreeNode* N) {
    TRect R = N->DisplayRect(true);
    return Tree->ClientToScreen({R.Left + 6, (R.Top + R.Bottom) / 2});
  }
  // A screen point on the expand button, in the middle of the indent column left of the label.
  // With an indent of 20, a root gives 20 - 10 + 4 = 14 and a child 40 - 10 + 4 = 34.
  TPoint ButtonOf(TTreeNode* N) {
    TRect R = N->DisplayRect(false);
    Integer X = (N->Level() + 1) * Tree->GetIndent() - Tree->GetIndent() / 2 + 2 + 2;
    return Tree->ClientToScreen({X, (R.Top + R.Bottom) / 2});
  }
  // Lists the nodes whose ancestors are all expanded, from the first root down. Nodes scrolled out
  // of the window count too, as the walk goes by expansion and not by position.
  String Shown() {
    String S;
    for (TTreeNode* N = Tree->GetItems()->GetFirstNode(); N; N = N->GetNextVisible())
      S += (S.empty() ? u"" : u",") + N->Text();
    return S;
  }
};

}  // namespace

TEST_F(TreeForm, NodeListOperations) {
  TTreeNodes* I = Tree->GetItems();
  EXPECT_EQ(I->Count(), 6);
  EXPECT_EQ(I->Item(3)->Text(), u"Terrier") << "Item counts the nodes in pre-order";
  // Six nodes have the indexes 0 to 5, so 6 is the first one out of range.
  EXPECT_THROW(I->Item(6), EListError);
  TTreeNode* First = I->AddFirst(Animals, u"Fungi");
  EXPECT_EQ(I->GetFirstNode(), First);
  // Insert places the node before Dogs: the children are now Cats, Birds, Dogs, hence index 1.
  TTreeNode* Birds = I->Insert(Dogs, u"Birds");
  EXPECT_EQ(Birds->Index(), 1);
  EXPECT_EQ(Birds->Parent(), Animals);
  TTreeNode* Lions = I->AddChildFirst(Cats, u"Lions");
  EXPECT_EQ(Lions->Level(), 2);
  // In pre-order a first child directly follows its parent, and after the last node of the Cats
  // branch comes the next sibling, Birds.
  EXPECT_EQ(Lions->GetPrev(), Cats);
  EXPECT_EQ(Lions->GetNext(), Birds);
  EXPECT_TRUE(Lions->HasAsParent(Animals));
  Dogs->MoveTo(Plants, naAddChildFirst);
  EXPECT_EQ(Plants->GetFirstChild(), Dogs);
  EXPECT_EQ(Dogs->GetFirstChild()->Text(), u"Terrier") << "a moved node takes its subtree";
  // Dogs is by now a child of Plants, so this move would make a node its own ancestor. It is
  // refused and the count stays at 6 + 3 added = 9.
  EXPECT_THROW(Plants->MoveTo(Dogs, naAddChild), EInvalidOperation);
  EXPECT_EQ(I->Count(), 9);
  // Takes Plants, Dogs, Terrier and Trees with it, 9 - 4 = 5. Dogs and Trees must not be used
  // after this.
  Plants->Delete();
  EXPECT_EQ(I->Count(), 5) << "deleting a node deletes its subtree";
  // Sorting has to reorder existing nodes: Fungi had been put in front of Animals.
  Tree->SetSortType(stText);
  EXPECT_EQ(I->Roots(0)->Text(), u"Animals");
  EXPECT_EQ(I->Roots(1)->Text(), u"Fungi");
  I->AddChild(Animals, u"Apes");
  EXPECT_EQ(Animals->GetFirstChild()->Text(), u"Apes") << "a sorted tree places new nodes in order";
  I->Clear();
  EXPECT_EQ(I->Count(), 0);
  EXPECT_EQ(Tree->GetSelected(), nullptr);
}

TEST_F(TreeForm, MouseAndKeysExpandCollapseSelectAndEdit) {
  // One step and the state expected after it: the selected text, the visible nodes and the events
  // in order.
  struct Case {
    const char* What;
    std::function<void()> Act;
    String Selected, Shown, Events;
  };
  // The steps share one tree and run in order, each starting from the selection and expansion the
  // one before left. Inserting or moving a step changes what the later ones must expect.
  Case Cases[] = {
      {"click the + button of Animals", [&] { TPoint P = ButtonOf(Animals); InjectClick(P.X, P.Y); }, u"nil",
       u"Animals,Cats,Dogs,Plants", u"expanding Animals"},
      {"click the label of Dogs", [&] { TPoint P = LabelOf(Dogs); InjectClick(P.X, P.Y); }, u"Dogs",
       u"Animals,Cats,Dogs,Plants", u"changing Dogs; change Dogs"},
      {"Right expands Dogs", [&] { InjectKey(VK_RIGHT); }, u"Dogs", u"Animals,Cats,Dogs,Terrier,Plants",
       u"expanding Dogs"},
      {"Right again goes to the first child", [&] { InjectKey(VK_RIGHT); }, u"Terrier",
       u"Animals,Cats,Dogs,Terrier,Plants", u"changing Terrier; change Terrier"},
      {"Down moves to Plants", [&] { InjectKey(VK_DOWN); }, u"Plants", u"Animals,Cats,Dogs,Terrier,Plants",
       u"changing Plants; change Plants"},
      {"Left on a collapsed node goes to the parent level", [&] { InjectKey(VK_UP); InjectKey(VK_LEFT); },
       u"Dogs", u"Animals,Cats,Dogs,Terrier,Plants", u"changing Terrier; change Terrier; changing Dogs; change Dogs"},
      {"collapsing refused keeps the children shown", [&] {
         // The flag is back to true before the loop pumps messages, so the refusal depends on the
         // key being handled within InjectKey.
         Ev.Allow = false;
         InjectKey(VK_LEFT);
         Ev.Allow = true;
       }, u"Dogs", u"Animals,Cats,Dogs,Terrier,Plants", u"collapsing Dogs"},
      {"selecting refused keeps the selection", [&] {
         Ev.Allow = false;
         TPoint P = LabelOf(Cats);
         InjectClick(P.X, P.Y);
         Ev.Allow = true;
       }, u"Dogs", u"Animals,Cats,Dogs,Terrier,Plants", u"changing Cats"},
      {"the - button of Animals hides the selection's branch and selects Animals", [&] {
         // The selected Dogs lies inside the branch being hidden, so the selection moves up to
         // Animals, and the collapse is logged before the change.
         TPoint P = ButtonOf(Animals);
         InjectClick(P.X, P.Y);
       }, u"Animals", u"Animals,Plants", u"collapsing Animals; changing Animals; change Animals"},
      {"a double click on a label toggles the node", [&] {
         // Plants is not selected yet, so the selection events come first and the expansion
         // follows.
         TPoint P = LabelOf(Plants);
         InjectDoubleClick(P.X, P.Y);
       }, u"Plants", u"Animals,Plants,Trees", u"changing Plants; change Plants; expanding Plants"},
      {"End and Home", [&] { InjectKey(VK_END); InjectKey(VK_HOME); }, u"Animals", u"Animals,Plants,Trees",
       u"changing Trees; change Trees; changing Animals; change Animals"},
      {"F2, typing and Enter rename the node", [&] {
         InjectKey(VK_F2);
         // A failed ASSERT leaves only this lambda; the loop still goes on to its own checks.
         ASSERT_TRUE(Tree->IsEditing());
         InjectText(u"Beasts");
         InjectKey(VK_RETURN);
       }, u"Beasts", u"Beasts,Plants,Trees", u"editing Animals; edited Animals->Beasts"},
      {"a click on the selected label edits; Escape cancels", [&] {
         // Animals, now reading "Beasts", is already selected, so the click starts an edit where
         // it would otherwise select. Escape drops "Lost" without an edited event.
         TPoint P = LabelOf(Animals);
         InjectClick(P.X, P.Y);
         ASSERT_TRUE(Tree->IsEditing());
         InjectText(u"Lost");
         InjectKey(VK_ESCAPE);
       }, u"Beasts", u"Beasts,Plants,Trees", u"editing Beasts"},
      {"OnEdited may change the text taken", [&] {
         // The log keeps the typed "X" while the node takes "Fauna", which shows that the
         // handler's text wins.
         Ev.Rename = u"Fauna";
         InjectKey(VK_F2);
         InjectText(u"X");
         InjectKey(VK_RETURN);
         Ev.Rename.clear();
       }, u"Fauna", u"Fauna,Plants,Trees", u"editing Beasts; edited Beasts->X"},
      {"ReadOnly refuses editing", [&] {
         Tree->SetReadOnly(true);
         // The expected log is empty: a read-only tree does not even ask OnEditing.
         InjectKey(VK_F2);
         Tree->SetReadOnly(false);
       }, u"Fauna", u"Fauna,Plants,Trees", u""},
  };
  Tree->SetFocus();
  for (Case& C : Cases) {
    // Puts a second between steps, so that clicks of two neighbouring steps are not taken for a
    // double click.
    AdvanceClock(1000);
    Ev.Log.clear();
    C.Act();
    ProcessPendingMessages();
    TTreeNode* S = Tree->GetSelected();
    EXPECT_EQ(S ? S->Text() : String(u"nil"), C.Selected) << C.What;
    EXPECT_EQ(Shown(), C.Shown) << C.What;
    EXPECT_EQ(Ev.Take(), C.Events) << C.What;
    // An editor left open would receive the keys meant for the next step.
    EXPECT_FALSE(Tree->IsEditing()) << C.What;
  }
  EXPECT_TRUE(Tree->Focused()) << "ending an edit gives the focus back to the tree";
}

TEST_F(TreeForm, ScrollingKeepsTheSelectionInViewAndWheelMovesTheTop) {
  Tree->GetItems()->BeginUpdate();
  for (int K = 0; K < 40; ++K) Tree->GetItems()->AddChild(Trees, u"Tree " + IntToStr(K));
  Tree->GetItems()->EndUpdate();
  // All 46 nodes are now visible rows, far more than fit into a height of 200, so paging has to
  // scroll.
  Tree->FullExpand();
  Tree->SetFocus();
  Tree->SetSelected(Animals);
  InjectKey(VK_NEXT);
  InjectKey(VK_NEXT);
  TTreeNode* S = Tree->GetSelected();
  TRect R = S->DisplayRect(false);
  // DisplayRect is in client coordinates: a top of at least 0 and a bottom within the client
  // height mean the whole row is in view.
  EXPECT_GE(R.Top, 0);
  EXPECT_LE(R.Bottom, Tree->ClientHeight()) << "the selected node is scrolled into view";
  EXPECT_NE(Tree->GetTopItem(), Animals);
  TTreeNode* Top = Tree->GetTopItem();
  TPoint P = CenterOnScreen(Tree);
  // One wheel notch upward is 120 and moves the top by three rows, which needs the two pages
  // scrolled before it.
  InjectWheel(P.X, P.Y, 120);
  EXPECT_EQ(Tree->GetTopItem(), Top->GetPrevVisible()->GetPrevVisible()->GetPrevVisible());
  InjectKey(VK_HOME);
  EXPECT_EQ(Tree->GetTopItem(), Animals);
}

TEST_F(TreeForm, NodesRoundTripThroughTheDataProperty) {
  // Three different values, so that indexes stored in each other's place would show up.
  Dogs->SetImageIndex(3);
  Dogs->SetSelectedIndex(4);
  Dogs->SetStateIndex(1);
  Trees->SetText(u"B\u00e4ume");
  TMemoryStream S;
  Tree->GetItems()->WriteData(&S);
  // The platform's layout: the root count, then per node its record size, four
  // indexes, the data slot, the child count and the text as a short string.
  const Byte* B = static_cast<const Byte*>(S.Memory());
  EXPECT_EQ(B[0], 2);
  // The size does not count its own four bytes: 24 for six integers, 1 for the text length and 7
  // letters make 32.
  EXPECT_EQ(B[4], 24 + 1 + 7) << "record size of \"Animals\"";
  // The first record's size is at 4 and its body at 8. Four indexes and the data slot take 20
  // bytes, so the child count is at 28, the text length at 32 and the text from 33.
  EXPECT_EQ(B[4 + 4 + 20], 2) << "Animals has two children";
  EXPECT_EQ(B[4 + 4 + 24], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(B + 4 + 4 + 25), 7), "Animals");

  TTreeView Copy(nullptr);
  // Writing left the position at the end; reading starts from wherever it stands.
  S.SetPosition(0);
  Copy.GetItems()->ReadData(&S);
  ASSERT_EQ(Copy.GetItems()->Count(), 6);
  TTreeNode* D = Copy.GetItems()->Item(2);
  EXPECT_EQ(D->Text(), u"Dogs");
  EXPECT_EQ(D->ImageIndex(), 3);
  EXPECT_EQ(D->SelectedIndex(), 4);
  EXPECT_EQ(D->StateIndex(), 1);
  EXPECT_EQ(Copy.GetItems()->Item(5)->Text(), u"B\u00e4ume");
  EXPECT_EQ(Copy.GetItems()->Item(5)->Parent()->Text(), u"Plants");

  // Malformed data is refused with a read error, never a crash or a huge allocation.
  auto Bad = [](std::vector<Byte> Bytes) {
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
    M.SetPosition(0);
    TTreeView T(nullptr);
    EXPECT_THROW(T.GetItems()->ReadData(&M), EReadError);
    EXPECT_EQ(T.GetItems()->Count(), 0);
  };
  Bad({});                                        // no root count
  Bad({0xFF, 0xFF, 0xFF, 0x7F});                  // a root count beyond the data
  Bad({1, 0, 0, 0, 3, 0, 0, 0});                   // a record size too small
  // Size 26 leaves room for one character (24 + 1 + 1), while the length byte pushed below claims
  // 5.
  std::vector<Byte> Short = {1, 0, 0, 0, 26, 0, 0, 0};
  Short.resize(Short.size() + 24, 0);
  Short.push_back(5);                              // text length disagrees with the size
  Bad(Short);
  // Size 25 fits an empty text. The 20 zero bytes fill the indexes and the data slot, so the next
  // four bytes land in the child count.
  std::vector<Byte> Many = {1, 0, 0, 0, 25, 0, 0, 0};
  Many.resize(Many.size() + 20, 0);
  for (Byte X : {0xFF, 0xFF, 0xFF, 0x7F, 0}) Many.push_back(X);  // two billion children
  Bad(Many);
  // Failing part way leaves no half-read tree: the second root is cut short.
  std::vector<Byte> Good(B, B + S.GetSize());
  // The last record ends with the five bytes of the Trees text, so dropping three leaves it
  // incomplete after the other nodes have been read.
  std::vector<Byte> Cut(Good.begin(), Good.end() - 3);
  Bad(Cut);
  std::vector<Byte> Trailing = Good;
  Trailing.push_back(0);                           // bytes after the last record
  Bad(Trailing);

  // Deep data: a chain of nodes 10000 levels below its root reads; one level more
  // is refused.
  auto Chain = [](Integer Levels) {
    // Builds one root and a single line of descendants, each record announcing one child except
    // the last. Levels counts the nodes, so the deepest one is at level Levels - 1.
    std::vector<Byte> V = {1, 0, 0, 0};
    for (Integer L = 0; L < Levels; ++L) {
      for (Integer X : {24 + 1 + 1, 0, 0, -1, -1, 0, L + 1 < Levels ? 1 : 0})
        for (int K = 0; K < 4; ++K) V.push_back(Byte(static_cast<Cardinal>(X) >> (8 * K)));
      V.push_back(1);
      V.push_back('n');
    }
    return V;
  };
  {
    // 10001 nodes put the last one at level 10000, the deepest accepted; the 10002 tried further
    // down reach level 10001.
    std::vector<Byte> Deep = Chain(10001);
    TMemoryStream M;
    M.WriteBuffer(Deep.data(), static_cast<Integer>(Deep.size()));
    M.SetPosition(0);
    TTreeView T(nullptr);
    T.GetItems()->ReadData(&M);
    ASSERT_EQ(T.GetItems()->Count(), 10001);
    TTreeNode* Last = T.GetItems()->GetFirstNode();
    while (Last->Count() > 0) Last = Last->Item(0);
    EXPECT_EQ(Last->Level(), 10000);
  }
  Bad(Chain(10002));
}

TEST_F(TreeForm, ChangesInsideAnUpdateRepaintOnceTheLastUpdateEnds) {
  auto Dirty = [&] {
    TRect R;
    // FALSE asks without erasing the background, and the query does not validate the area, so
    // asking repeatedly does not alter the answer.
    return GetUpdateRect(Tree->Handle(), &R, FALSE) != 0;
  };
  // Paints what showing the form left pending; otherwise the tree would be dirty from the start.
  ProcessPendingMessages();
  ASSERT_FALSE(Dirty());
  TTreeNodes* I = Tree->GetItems();
  I->BeginUpdate();
  I->BeginUpdate();
  I->AddChild(Cats, u"Tabby");
  Cats->SetText(u"Felines");
  I->EndUpdate();
  EXPECT_FALSE(Dirty()) << "an inner update ended";
  I->EndUpdate();
  EXPECT_TRUE(Dirty());
  ProcessPendingMessages();
  // A nesting count that dropped below zero here would upset the next change, which the Add below
  // checks.
  I->EndUpdate();  // one too many changes nothing
  EXPECT_FALSE(Dirty());
  I->Add(nullptr, u"Fungi");
  EXPECT_TRUE(Dirty()) << "a change outside an update repaints at once";
}

TEST_F(TreeForm, TextOutsideTheCodePageStreamsAsNodeData) {
  // An ANSI tree writes "Data" in the platform's layout, byte for byte.
  TTreeView Small(nullptr);
  TTreeNode* R = Small.GetItems()->Add(nullptr, u"R\u00e9");
  Small.GetItems()->AddChild(R, u"c")->SetImageIndex(2);
  // Builds a record by hand to compare with the written one. Len is passed separately because the
  // size counts bytes but the length counts units: the UTF-16 text of two units has 4 bytes, so
  // size 29 and length 2.
  auto Record = [](std::vector<Byte>& V, Integer Img, Integer Children, std::vector<Byte> Text, Byte Len) {
    auto Int = [&](Integer X) {
      for (int K = 0; K < 4; ++K) V.push_back(Byte(static_cast<Cardinal>(X) >> (8 * K)));
    };
    Int(24 + 1 + static_cast<Integer>(Text.size()));
    for (Integer X : {Img, 0, -1, -1, 0, Children}) Int(X);  // a new node's selected index is 0
    V.push_back(Len);
    V.insert(V.end(), Text.begin(), Text.end());
  };
  std::vector<Byte> Expected = {1, 0, 0, 0};
  Record(Expected, 0, 1, {'R', 0xE9}, 2);
  Record(Expected, 2, 0, {'c'}, 1);
  TMemoryStream Ansi;
  Small.GetItems()->WriteData(&Ansi);
  EXPECT_EQ(std::vector<Byte>(static_cast<const Byte*>(Ansi.Memory()), static_cast<const Byte*>(Ansi.Memory()) + Ansi.GetSize()),
            Expected);
  // The form's own tree still holds only plain letters here, so it takes the ANSI property.
  std::string Text = FormStreamText(Form);
  EXPECT_NE(Text.find("Items.Data = {"), std::string::npos);
  EXPECT_EQ(Text.find("ItemData"), std::string::npos);

  // The UTF-16 records: the same layout, the text as a count of units and the units.
  std::vector<Byte> WideExpected = {1, 0, 0, 0};
  Record(WideExpected, 0, 1, {'R', 0, 0xE9, 0}, 2);
  Record(WideExpected, 2, 0, {'c', 0}, 1);
  TMemoryStream Wide;
  Small.GetItems()->WriteData(&Wide, true);
  EXPECT_EQ(std::vector<Byte>(static_cast<const Byte*>(Wide.Memory()), static_cast<const Byte*>(Wide.Memory()) + Wide.GetSize()),
            WideExpected);

  // One node outside the code page: the form writes "NodeData" (version 3), and the
  // text comes back whole through the text form and through the binary stream.
  const String Greeting = u"Gr\u00fc\u00dfe \u2713 \u65e5\u672c";
  // A single such node switches the whole tree to the other property; the ANSI one is then not
  // written at all.
  Dogs->SetText(Greeting);
  Dogs->SetImageIndex(5);
  Text = FormStreamText(Form);
  EXPECT_EQ(Text.find("Items.Data"), std::string::npos);
  EXPECT_EQ(Text.find("Items.ItemData"), std::string::npos);
  EXPECT_NE(Text.find("Items.NodeData = {\n      03"), std::string::npos) << Text;
  auto Check = [&](TComponent* Copy, const char* How) {
    auto* T = dynamic_cast<TTreeView*>(Copy->FindComponent(u"Tree"));
    ASSERT_NE(T, nullptr) << How;
    ASSERT_EQ(T->GetItems()->Count(), 6) << How;
    EXPECT_EQ(T->GetItems()->Item(2)->Text(), Greeting) << How;
    EXPECT_EQ(T->GetItems()->Item(2)->ImageIndex(), 5) << How;
    EXPECT_EQ(T->GetItems()->Item(3)->Parent(), T->GetItems()->Item(2)) << How;
    EXPECT_EQ(T->GetItems()->Item(5)->Text(), u"Trees") << How;
  };
  {
    std::unique_ptr<TCustomForm> Copy(TCustomForm::CreateNew(nullptr));
    ReadFormStreamText(Text, Copy.get());
    Check(Copy.get(), "text");
    // Cuts out the property from its name up to the closing brace, so the comparison ignores the
    // rest of the form.
    auto DataOf = [](const std::string& T) {
      auto A = T.find("Items.NodeData = {");
      return A == std::string::npos ? std::string() : T.substr(A, T.find('}', A) - A);
    };
    EXPECT_EQ(DataOf(FormStreamText(Copy.get())), DataOf(Text)) << "a second trip writes the same";
  }
  {
    TForm Copy(nullptr, 0);
    StreamInto(Form, &Copy);
    Check(&Copy, "binary");
  }

  // The text field holds 255 units: a longer text is cut, never into half a pair.
  String Long(254, u'\u65e5');
  Long += u"\U0001F333 tail";
  Trees->SetText(Long);
  TMemoryStream M;
  Tree->GetItems()->WriteData(&M, true);
  M.SetPosition(0);
  TTreeView Copy(nullptr);
  Copy.GetItems()->ReadData(&M, true);
  EXPECT_EQ(Copy.GetItems()->Item(5)->Text(), String(254, u'\u65e5'));

  // A very long text is cut to the field in both records.
  Trees->SetText(String(100000, u'x'));
  // The length is a single byte in both forms, so 100000 characters come back as 255.
  for (Boolean W : {false, true}) {
    TMemoryStream L;
    Tree->GetItems()->WriteData(&L, W);
    L.SetPosition(0);
    TTreeView C(nullptr);
    C.GetItems()->ReadData(&L, W);
    EXPECT_EQ(C.GetItems()->Item(5)->Text(), String(255, u'x'));
  }

  // UTF-16 records whose size does not fit their text (an odd byte) are refused.
  std::vector<Byte> Odd = WideExpected;
  // Raises the first record's size from 29 to 30, and the byte inserted at 37, right behind its
  // four text bytes, makes the data match. Only the text length still disagrees, so that check
  // alone has to refuse it.
  Odd[4] += 1;
  Odd.insert(Odd.begin() + 4 + 4 + 24 + 1 + 4, 0);
  TMemoryStream O;
  O.WriteBuffer(Odd.data(), static_cast<Integer>(Odd.size()));
  O.SetPosition(0);
  TTreeView T(nullptr);
  EXPECT_THROW(T.GetItems()->ReadData(&O, true), EReadError);
  EXPECT_EQ(T.GetItems()->Count(), 0);
}

TEST_F(TreeForm, TreeViewStreamsWithTheFormAndPaints) {
  Tree->FullExpand();
  Tree->SetSelected(Dogs);
  Tree->SetFocus();
  Tree->SetShowRoot(true);
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Tree->Handle(), u"comctrls_tree.png"));
  HDC DC = GetDC(Tree->Handle());
  TRect L = Dogs->DisplayRect(true);
  // clHighlight is a system colour constant, so it must be turned into real RGB before it can
  // equal what GetPixel returns.
  EXPECT_EQ(static_cast<TColor>(GetPixel(DC, L.Left + 1, L.Top + 1)), ColorToRGB(clHighlight))
      << "the selected label is highlighted";
  ReleaseDC(Tree->Handle(), DC);

  // Changed before writing, so the copy can show these values only if the stream carried them.
  Tree->SetIndent(23);
  Tree->SetShowLines(false);
  TMemoryStream Bin;
  {
    // The writer lives in its own block and is destroyed before the stream is rewound, so anything
    // it still holds is written first.
    TWriter W(&Bin);
    W.WriteRootComponent(Form);
  }
  Bin.SetPosition(0);
  TForm Copy(nullptr, 0);
  {
    TReader R(&Bin);
    R.ReadRootComponent(&Copy);
  }
  auto* T = dynamic_cast<TTreeView*>(Copy.FindComponent(u"Tree"));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetIndent(), 23);
  EXPECT_FALSE(T->GetShowLines());
  ASSERT_EQ(T->GetItems()->Count(), 6);
  // Text and parent together show that the nesting survived, not just the list of nodes.
  EXPECT_EQ(T->GetItems()->Item(3)->Text(), u"Terrier");
  EXPECT_EQ(T->GetItems()->Item(3)->Parent()->Text(), u"Dogs");
}
