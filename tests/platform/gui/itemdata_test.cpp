// The item data of list and tree views in every layout real form files carry:
// fixtures built field by field from the layouts, read into live views, checked,
// and written back byte for byte; damaged data; what items made here write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/ComCtrls.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// Writes the four bytes lowest first. The cast to unsigned comes before the shifts, so a negative
// value gives its two's complement bytes: -1 becomes FF FF FF FF and 25 becomes 19 00 00 00.
void I32(std::string& B, Integer V) {
  for (int K = 0; K < 4; ++K) B.push_back(static_cast<char>(static_cast<Cardinal>(V) >> (8 * K)));
}
// Also low byte first, so 0x1234 goes out as 34 12.
void U16(std::string& B, Word V) {
  B.push_back(static_cast<char>(V & 0xFF));
  B.push_back(static_cast<char>(V >> 8));
}
// A short text: its length, then ANSI bytes (Wide false) or UTF-16 units.
std::string Short(const String& T, bool Wide) {
  // The length byte counts characters of T, not the bytes that follow, so a text must stay within
  // 255 units. A wide "c" becomes 01 63 00, a narrow one 01 63.
  std::string R(1, static_cast<char>(T.size()));
  for (Char C : T) {
    if (Wide) {
      U16(R, C);
    } else {
      // Each character is converted alone and only its first byte is kept, so narrow fixtures must
      // use characters that take one byte in the ANSI code page; otherwise the length byte would
      // not match.
      R.push_back(static_cast<char>(StringToAnsi(String(1, C))[0]));
    }
  }
  // The result already carries its length prefix, so callers append it as it is.
  return R;
}

// One tree record before encoding. TreeBlob decides by version which fields reach the bytes, so a
// value in a field the layout lacks has no effect on the fixture.
struct Node {
  Integer Img, Sel, State, Overlay, Expanded, Slot;  // Slot: Data, or version 7's slot 24
  // Direct children only. In pre-order this count is what tells a reader where a branch ends,
  // since no record names its parent or its level.
  Integer Children;
  String Text;
  // Enabled is written from version 3 on; Reserved and the separator below only in version 7.
  Byte Enabled = 1, Reserved = 0;
  Word Separator = 0;
};

// A tree blob in the layout of Version (0: old "Data"), nodes in pre-order.
std::string TreeBlob(int Version, Integer Roots, const std::vector<Node>& Nodes) {
  // Header first: a version byte unless Version is 0, then the root count, then for version 7 the
  // node class name as a wide short text. The records follow without any total size.
  std::string B;
  if (Version) B.push_back(static_cast<char>(Version));
  I32(B, Roots);
  if (Version == 7) B += Short(u"TTreeNode", true);
  bool First = true;
  for (const Node& N : Nodes) {
    Integer Len = static_cast<Integer>(N.Text.size());
    // The separator stands between two records, so the first node's value is not written. It lies
    // outside the record and is not part of the size that follows it.
    if (Version == 7 && !First) U16(B, N.Separator);
    First = false;
    // The size leaves out its own four bytes. Version 0 has 16 for the four indices, 4 for the
    // slot, 4 for the child count and 1 for the text length, hence 25. Version 3 adds 4 for
    // Expanded and 1 for Enabled, version 7 one reserved byte. "Setup" in version 3 gives 30 + 2 *
    // 5 = 40.
    I32(B, Version == 0 ? 25 + Len : Version == 1 ? 25 + 2 * Len : Version == 3 ? 30 + 2 * Len : 31 + 2 * Len);
    for (Integer X : {N.Img, N.Sel, N.State, N.Overlay}) I32(B, X);
    if (Version >= 3) I32(B, N.Expanded);
    I32(B, N.Slot);
    if (Version == 7) B.push_back(static_cast<char>(N.Reserved));
    I32(B, N.Children);
    if (Version >= 3) B.push_back(static_cast<char>(N.Enabled));
    B += Short(N.Text, Version != 0);
  }
  return B;
}

// Extra follows the text in version 5 only; the other list layouts drop it.
struct Sub {
  String Text;
  Integer Extra = 0;
};
// One list row before encoding. Group is left out of version 0, and the number of sub-items is
// taken from Subs rather than stored here.
struct Item {
  Integer Img, State, Overlay, Group, Data;
  String Caption;
  std::vector<Sub> Subs;
};

// A list blob in the layout of Version (0: old "Data").
std::string ListBlob(int Version, const std::vector<Item>& Items, Word SubImage = 0xFFFF) {
  // The body is built before the header because the header's size field depends on its final
  // length.
  std::string Body;
  Integer SubTotal = 0;
  for (const Item& It : Items) {
    for (Integer X : {It.Img, It.State, It.Overlay, static_cast<Integer>(It.Subs.size())}) I32(Body, X);
    // The group sits between the sub-item count and the data slot, so leaving it out for version 0
    // moves the data slot four bytes forward.
    if (Version) I32(Body, It.Group);
    I32(Body, It.Data);
    Body += Short(It.Caption, Version != 0);
    for (const Sub& S : It.Subs) {
      Body += Short(S.Text, Version != 0);
      if (Version == 5) I32(Body, S.Extra);
    }
    SubTotal += static_cast<Integer>(It.Subs.size());
  }
  // Sub-item images come in one run after the last item, not beside their texts. The same value is
  // used for each sub-item, and the default 0xFFFF is the 16-bit form of -1, no image.
  for (Integer K = 0; K < SubTotal; ++K) U16(Body, SubImage);
  std::string B;
  Integer Count = static_cast<Integer>(Items.size());
  if (Version) {
    B.push_back(static_cast<char>(Version));
    // For one item "a" with one sub-item "b" in version 5, the body is 24 + 3 + 7 + 2 = 36 bytes,
    // so the field holds 36 + 1 = 37. The version byte, the size and the count make up the 9.
    I32(B, static_cast<Integer>(Body.size()) + Count);  // (length - 9) + count
  } else {
    // Here the size covers the whole blob, its own field and the count included: an item "a"
    // without sub-items has a body of 20 + 2 = 22 bytes and a size of 30.
    I32(B, static_cast<Integer>(Body.size()) + 8);  // the length
  }
  I32(B, Count);
  return B + Body;
}

// A binary form stream whose root (of class Cls) holds one binary property.
std::string RootWith(const char* Cls, const std::string& Prop, const std::string& Blob) {
  // The signature is followed by the class name and the component name, each with a length byte.
  // These lengths are one byte too, so class and property names must stay short.
  std::string S = "TPF0";
  S.push_back(static_cast<char>(std::strlen(Cls)));
  S += Cls;
  S += std::string("\x05View1", 6);
  S.push_back(static_cast<char>(Prop.size()));
  S += Prop;
  // 0x0A is the value type for binary data; a 32-bit byte count and the raw bytes follow it.
  S.push_back('\x0A');
  I32(S, static_cast<Integer>(Blob.size()));
  // The two zero bytes close the property list and then the list of child components. Without them
  // the reader would run past the end after a blob that is otherwise good.
  S += Blob + std::string(2, '\0');
  return S;
}

// Exceptions from the reader pass through to the caller, which the tests of damaged data depend
// on.
void ReadInto(TComponent* Root, const std::string& Bytes) {
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
  // Writing leaves the position at the end, so the stream must be rewound before the reader
  // starts.
  M.SetPosition(0);
  TReader R(&M);
  R.ReadRootComponent(Root);
}

// The properties and blobs a root writes of its items: "Items.X" -> bytes.
std::vector<std::pair<std::string, std::string>> ItemBlobs(TComponent* Root) {
  // Writes the whole root and searches the bytes, so the result shows what a form file would hold.
  // A property that was not written gives no entry, and comparing with a one-entry list therefore
  // also proves that the other two names are absent.
  TMemoryStream Bin;
  WriteRootTo(&Bin, Root);
  std::string S(static_cast<const char*>(Bin.Memory()), static_cast<std::size_t>(Bin.GetSize()));
  std::vector<std::pair<std::string, std::string>> R;
  for (const char* Name : {"Items.Data", "Items.ItemData", "Items.NodeData"}) {
    // The key joins the length byte, the name and the binary type byte, so a match has to be a
    // complete property header and not just the name inside some text.
    std::string Key = std::string(1, static_cast<char>(std::strlen(Name))) + Name + "\x0A";
    auto At = S.find(Key);
    if (At == std::string::npos) continue;
    At += Key.size();
    Integer N = 0;
    // The count may lie at any address in the string, so it is copied out instead of being read
    // through a pointer. The blob starts right after these four bytes.
    std::memcpy(&N, S.data() + At, 4);
    R.emplace_back(Name, S.substr(At + 4, static_cast<std::size_t>(N)));
  }
  return R;
}
using TBlobs = std::vector<std::pair<std::string, std::string>>;

// Two roots, the second with two children; the first child has a child of its own:
// the nesting, images, a disabled node, and non-ASCII texts.
std::vector<Node> SampleNodes(int Version) {
  // Version 0 has ANSI texts, so it gets an accented Latin word where the wide layouts get Chinese
  // characters. Expanded is likewise set to suit layouts with and without that field.
  bool Wide = Version != 0;
  return {
      {1, 1, -1, -1, Version >= 3 ? 1 : -1, 0, 0, u"Setup", 1, 0, 0},
      {4, 5, 0, -1, 0, Version == 7 ? 1 : 2, 1, Wide ? u"\u7CFB\u7EDF" : u"Caf\u00E9", 0, 0, 0},
      {2, 2, -1, -1, 0, 0, 0, u"", 1, 0, 0},
      {-1, -1, -1, -1, -1, 0, 2, u"Routes", 1, 0, 0},
      {3, 3, -1, -1, 3, 0, 0, u"one-one", Version >= 3 ? Byte(0) : Byte(1), 0, 0},
      {0, 0, 4, -1, 0, 0, 0, u"two", 1, 0, 0},
  };
}
// Works on its own copy and sets the child counts that TreeBlob writes. With two roots the counts
// must add up to the six nodes: 2 + 1 + 1 + 0 + 2 = 6.
std::vector<Node> Reshaped(std::vector<Node> N) {
  // The three roots: "Setup" (1 child: the second node, which has 1), then the rest.
  N[0].Children = 1;
  // Node 1 is the child of node 0 and the parent of node 2, which gives three levels.
  N[1].Children = 1;
  N[2].Children = 0;
  // The last two nodes, 4 and 5, belong to node 3, the second root.
  N[3].Children = 2;
  return N;
}

}  // namespace

TEST(ItemData, TreeNodesInEveryLayoutReadAndWriteBackByteForByte) {
  struct Case {
    int Version;
    const char* Property;
  } Cases[] = {{0, "Items.Data"}, {1, "Items.NodeData"}, {3, "Items.NodeData"}, {7, "Items.NodeData"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Version);
    std::vector<Node> Nodes = Reshaped(SampleNodes(C.Version));
    if (C.Version == 7) Nodes[3].Separator = 0x1234;  // unknown bytes are kept as they are
    // The root count of 2 has to agree with the child counts from Reshaped, or the records would
    // not end where the blob ends.
    std::string Blob = TreeBlob(C.Version, 2, Nodes);
    TTreeView Tree(nullptr);
    ReadInto(&Tree, RootWith("TTreeView", C.Property, Blob));
    TTreeNodes* Items = Tree.GetItems();
    // An assertion that stops the test, because the loop below indexes six items.
    ASSERT_EQ(Items->Count(), 6);
    EXPECT_EQ(Items->RootCount(), 2);
    EXPECT_EQ(Items->StreamVersion(), C.Version);
    for (Integer I = 0; I < 6; ++I) {
      SCOPED_TRACE(I);
      TTreeNode* N = Items->Item(I);
      const Node& W = Nodes[static_cast<std::size_t>(I)];
      EXPECT_EQ(N->Text(), W.Text);
      EXPECT_EQ(N->ImageIndex(), W.Img);
      EXPECT_EQ(N->SelectedIndex(), W.Sel);
      EXPECT_EQ(N->StateIndex(), W.State);
      EXPECT_EQ(N->OverlayIndex(), W.Overlay);
      // Count here is the number of direct children, so it compares with the Children field and
      // not with the size of the branch.
      EXPECT_EQ(N->Count(), W.Children);
    }
    EXPECT_EQ(Items->Item(2)->Parent(), Items->Item(1));
    EXPECT_EQ(Items->Item(4)->Parent(), Items->Item(3));
    // This also covers what the loop does not look at: the data slot, Expanded, Enabled, the
    // reserved byte and the separators. If one of them were lost in reading, the bytes would
    // differ.
    EXPECT_EQ(ItemBlobs(&Tree), (TBlobs{{C.Property, Blob}}));
  }
}

TEST(ItemData, ListItemsInEveryLayoutReadAndWriteBackByteForByte) {
  struct Case {
    int Version;
    const char* Property;
  } Cases[] = {{0, "Items.Data"}, {3, "Items.ItemData"}, {5, "Items.ItemData"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Version);
    bool Wide = C.Version != 0;
    // Three shapes of row: no sub-items, two sub-items of which one has an empty text, and an
    // empty caption with one sub-item. Group and Extra are not compared field by field; the final
    // blob comparison covers them where the layout has them.
    std::vector<Item> Items = {
        {0, -1, -1, -1, 0, u"test", {}},
        {81, 1, -1, 2, 13, Wide ? u"\u3134\u3141" : u"Gr\u00FCn", {{u"Paused", 0x22C4DD88}, {u"", 0}}},
        {-1, -1, -1, 0, 0, u"", {{u"Info Message"}}},
    };
    std::string Blob = ListBlob(C.Version, Items);
    TListView List(nullptr);
    ReadInto(&List, RootWith("TListView", C.Property, Blob));
    TListItems* L = List.GetItems();
    ASSERT_EQ(L->Count(), 3);
    EXPECT_EQ(L->StreamVersion(), C.Version);
    for (Integer I = 0; I < 3; ++I) {
      SCOPED_TRACE(I);
      const Item& W = Items[static_cast<std::size_t>(I)];
      TListItem* It = L->Item(I);
      EXPECT_EQ(It->Caption(), W.Caption);
      EXPECT_EQ(It->ImageIndex(), W.Img);
      EXPECT_EQ(It->StateIndex(), W.State);
      EXPECT_EQ(It->OverlayIndex(), W.Overlay);
      ASSERT_EQ(It->SubItems()->Count(), static_cast<Integer>(W.Subs.size()));
      for (Integer J = 0; J < It->SubItems()->Count(); ++J) {
        EXPECT_EQ(It->SubItems()->Strings(J), W.Subs[static_cast<std::size_t>(J)].Text);
        // ListBlob filled the images with 0xFFFF, which must come back sign-extended as -1 and not
        // as 65535.
        EXPECT_EQ(It->SubItemImages(J), -1);
      }
    }
    EXPECT_EQ(ItemBlobs(&List), (TBlobs{{C.Property, Blob}}));
  }

  // An empty ItemData is written again: a real file has it, with nothing in it.
  std::string Empty("\x05\0\0\0\0\0\0\0\0", 9);
  // The blob above is a bare header: version 5, size 0 and count 0. Its length of 9 is passed
  // explicitly because the string would otherwise end at the first zero byte.
  TListView List(nullptr);
  ReadInto(&List, RootWith("TListView", "Items.ItemData", Empty));
  EXPECT_EQ(List.GetItems()->Count(), 0);
  EXPECT_EQ(ItemBlobs(&List), (TBlobs{{"Items.ItemData", Empty}}));
}

TEST(ItemData, ItemsMadeHereWriteDataWhileTheirTextIsAnsi) {
  TTreeView Tree(nullptr);
  // An accented letter still fits the ANSI code page, so the first comparison expects the old
  // layout.
  TTreeNode* R = Tree.GetItems()->Add(nullptr, u"R\u00E9");
  Tree.GetItems()->AddChild(R, u"c")->SetImageIndex(2);
  // New nodes: Selected 0, State -1, Overlay -1, Data 0; version 3 adds
  // ExpandedImageIndex 0 and Enabled 1.
  std::vector<Node> Nodes = {{0, 0, -1, -1, 0, 0, 1, u"R\u00E9"}, {2, 0, -1, -1, 0, 0, 0, u"c"}};
  EXPECT_EQ(ItemBlobs(&Tree), (TBlobs{{"Items.Data", TreeBlob(0, 1, Nodes)}}));
  // This character has no ANSI form. One such text moves the whole tree to another property and
  // layout, not just its node.
  R->SetText(u"\u65E5");
  Nodes[0].Text = R->Text();
  EXPECT_EQ(ItemBlobs(&Tree), (TBlobs{{"Items.NodeData", TreeBlob(3, 1, Nodes)}}));

  TListView List(nullptr);
  TListItem* It = List.GetItems()->Add();
  It->SetCaption(u"Apfel");
  It->SubItems()->Add(u"rot");
  It->SetSubItemImages(0, 4);
  // ListBlob gets 4 as the image of its one sub-item. The group of -1 in the row leaves no trace
  // in this layout but appears in the version 5 bytes below.
  EXPECT_EQ(ItemBlobs(&List), (TBlobs{{"Items.Data", ListBlob(0, {{-1, -1, -1, -1, 0, u"Apfel", {{u"rot"}}}}, 4)}}));
  It->SubItems()->SetStrings(0, u"\u7EA2");
  EXPECT_EQ(ItemBlobs(&List), (TBlobs{{"Items.ItemData", ListBlob(5, {{-1, -1, -1, -1, 0, u"Apfel", {{u"\u7EA2"}}}}, 4)}}));
  // Items read from "Data" that gain a text outside the code page move on too.
  TTreeView Old(nullptr);
  // The data slot is 3 here, a value a new node would not have, so the last comparison can tell
  // whether it survived the change of layout.
  ReadInto(&Old, RootWith("TTreeView", "Items.Data", TreeBlob(0, 1, {{0, 0, -1, -1, 0, 3, 0, u"x"}})));
  Old.GetItems()->Item(0)->SetText(u"\u0416");
  // Converted from a record without it, ExpandedImageIndex is -1; the data slot stays.
  EXPECT_EQ(ItemBlobs(&Old), (TBlobs{{"Items.NodeData", TreeBlob(3, 1, {{0, 0, -1, -1, -1, 3, 0, u"\u0416"}})}}));
}

TEST(ItemData, ThisPlatformsOlderItemDataStillReads) {
  // The UTF-16 records this platform wrote as "ItemData" before: the old layouts
  // with UTF-16 texts and no version byte (32-bit sub-item images in lists).
  std::string TreeOld = TreeBlob(1, 1, {{5, 5, -1, -1, 0, 0, 0, u"\u65E5\u672C"}}).substr(1);
  TTreeView Tree(nullptr);
  ReadInto(&Tree, RootWith("TTreeView", "Items.ItemData", TreeOld));
  ASSERT_EQ(Tree.GetItems()->Count(), 1);
  EXPECT_EQ(Tree.GetItems()->Item(0)->Text(), u"\u65E5\u672C");
  // What was read under the older name is written under the current one, so only the property name
  // is checked here and not the bytes.
  EXPECT_EQ(ItemBlobs(&Tree)[0].first, "Items.NodeData");

  std::string Body;
  // In order: image, state, overlay, number of sub-items, data. There is no group, as in version
  // 0. ListBlob cannot make this mix of wide texts and 32-bit images, so the record is built by
  // hand.
  for (Integer X : {1, -1, -1, 1, 0}) I32(Body, X);
  Body += Short(u"\u0416", true) + Short(u"s", true);
  I32(Body, 6);  // the sub-item's image, 32 bits
  std::string ListOld;
  // As in version 0, the size counts the two header fields as well, hence the 8.
  I32(ListOld, static_cast<Integer>(Body.size()) + 8);
  I32(ListOld, 1);
  TListView List(nullptr);
  ReadInto(&List, RootWith("TListView", "Items.ItemData", ListOld + Body));
  ASSERT_EQ(List.GetItems()->Count(), 1);
  EXPECT_EQ(List.GetItems()->Item(0)->Caption(), u"\u0416");
  EXPECT_EQ(List.GetItems()->Item(0)->SubItemImages(0), 6);
  EXPECT_EQ(List.GetItems()->StreamVersion(), 0);
}

TEST(ItemData, DamagedRecordsAreReadErrorsAndLeaveTheViewEmpty) {
  // Each of the three blobs is well formed, so a case fails only for the one change made to it.
  std::string Tree3 = TreeBlob(3, 2, Reshaped(SampleNodes(3)));
  std::string Tree7 = TreeBlob(7, 2, Reshaped(SampleNodes(7)));
  std::string List5 = ListBlob(5, {{0, -1, -1, -1, 0, u"a", {{u"b", 1}}}});
  // Overwrites bytes without changing the length. With is made from a C string and ends at its
  // first zero, so the list count patch writes just FF FF; the upper two bytes are zero already
  // and the count becomes 65535.
  auto Patched = [](std::string B, std::size_t At, std::string With) { return B.replace(At, With.size(), With); };
  // Offsets into the headers: in a version 3 tree the root count is at 1 and the first record's
  // size at 5; in a version 5 list the size is at 1 and the count at 5. The first tree record's
  // size is 40, so 0x31, which is 49, breaks the rule.
  struct Case {
    const char* What;
    bool IsTree;
    const char* Property;
    std::string Blob;
  } Cases[] = {
      {"unknown version", true, "Items.NodeData", Patched(Tree3, 0, "\x04")},
      {"empty", true, "Items.NodeData", ""},
      {"a record size off its rule", true, "Items.NodeData", Patched(Tree3, 5, "\x31")},
      {"a root count beyond the data", true, "Items.NodeData", Patched(Tree3, 1, "\xFF\xFF\xFF\x7F")},
      {"cut inside a record", true, "Items.NodeData", Tree3.substr(0, Tree3.size() - 3)},
      {"bytes after the last record", true, "Items.NodeData", Tree3 + std::string(1, '\0')},
      {"7: class name cut", true, "Items.NodeData", Tree7.substr(0, 10)},
      {"7: a separator missing", true, "Items.NodeData", Tree7.substr(0, Tree7.size() - 2)},
      {"list: size off its rule", false, "Items.ItemData", Patched(List5, 1, "\x7F")},
      {"list: a count beyond the data", false, "Items.ItemData", Patched(List5, 5, "\xFF\xFF\x00\x00")},
      {"list: sub-item images cut", false, "Items.ItemData", List5.substr(0, List5.size() - 1)},
      {"list: old size off", false, "Items.Data", Patched(ListBlob(0, {{0, -1, -1, -1, 0, u"a", {}}}), 0, "\x10")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.IsTree) {
      TTreeView T(nullptr);
      // The view holds an item beforehand, so a count of 0 afterwards shows that a failed read
      // drops old content as well as whatever was read before the error.
      T.GetItems()->Add(nullptr, u"old");
      EXPECT_THROW(ReadInto(&T, RootWith("TTreeView", C.Property, C.Blob)), EReadError);
      EXPECT_EQ(T.GetItems()->Count(), 0);
    } else {
      TListView L(nullptr);
      L.GetItems()->Add()->SetCaption(u"old");
      EXPECT_THROW(ReadInto(&L, RootWith("TListView", C.Property, C.Blob)), EReadError);
      EXPECT_EQ(L.GetItems()->Count(), 0);
    }
  }
}

// Blobs in the shapes real files have (a three-level tree with the version 7
// separators; a version 5 list whose sub-items carry pointer-like extra bytes), as
// form text: read into live views, they are written back as they were.
TEST(ItemData, RealFileShapedTextComesBackUnchanged) {
  const char* Texts[] = {
      "object View1: TTreeView\n"
      "  Items.NodeData = {\n"
      "    070200000009540054007200650065004E006F00640065002500000000000000\n"
      "    00000000FFFFFFFFFFFFFFFF0000000000000000000000000001034100410041\n"
      "    000000250000000000000000000000FFFFFFFFFFFFFFFF000000000000000000\n"
      "    0300000001034200420042000000250000000000000000000000FFFFFFFFFFFF\n"
      "    FFFF000000000000000000000000000103420042004100000025000000000000\n"
      "    0000000000FFFFFFFFFFFFFFFF00000000000000000000000000010342004200\n"
      "    42000000250000000000000000000000FFFFFFFFFFFFFFFF0000000000000000\n"
      "    0001000000010343004300430000002B0000000000000000000000FFFFFFFFFF\n"
      "    FFFFFF000000000000000000000000000106530044004600530044004600}\n"
      "end\n",
      "object View1: TListView\n"
      "  Items.ItemData = {\n"
      "    05DE0000000300000000000000FFFFFFFFFFFFFFFF02000000FFFFFFFF000000\n"
      "    0007550052004C002F004F006E0065000650006100750073006500640088DDC4\n"
      "    22012D00D0E0C42200000000FFFFFFFFFFFFFFFF02000000FFFFFFFF00000000\n"
      "    07550052004C002F00540077006F0008460069006E0069007300680065006400\n"
      "    E0CEC422013400D8DEC42200000000FFFFFFFFFFFFFFFF02000000FFFFFFFF00\n"
      "    00000009550052004C002F00540068007200650065000B44006F0077006E006C\n"
      "    006F006100640069006E00670000DCC422012D0010D8C422FFFFFFFFFFFFFFFF\n"
      "    FFFFFFFF}\n"
      "end\n",
  };
  // Each text goes from text to binary, into a view, out as a blob, and through binary back to
  // text, so the comparison at the end covers the whole path.
  for (const char* Text : Texts) {
    SCOPED_TRACE(Text);
    TStringStream In(Text);
    TMemoryStream Bin;
    ObjectTextToBinary(&In, &Bin);
    std::string Bytes(static_cast<const char*>(Bin.Memory()), static_cast<std::size_t>(Bin.GetSize()));
    bool IsTree = std::string(Text).find("TTreeView") != std::string::npos;
    TTreeView Tree(nullptr);
    TListView List(nullptr);
    // Both views exist in each round but only the one named by the text is read into. The cast
    // gives the two branches a common pointer type.
    TComponent* View = IsTree ? static_cast<TComponent*>(&Tree) : &List;
    ReadInto(View, Bytes);
    if (IsTree) {
      ASSERT_EQ(Tree.GetItems()->Count(), 6);
      EXPECT_EQ(Tree.GetItems()->Item(5)->Text(), u"SDFSDF");
      // Level counts from 0 at the roots, so 2 is the third level.
      EXPECT_EQ(Tree.GetItems()->Item(5)->Level(), 2);
    } else {
      ASSERT_EQ(List.GetItems()->Count(), 3);
      EXPECT_EQ(List.GetItems()->Item(2)->SubItems()->Strings(0), u"Downloading");
    }
    auto Blobs = ItemBlobs(View);
    // Must hold before Blobs[0] is used below.
    ASSERT_EQ(Blobs.size(), 1u);
    TMemoryStream Out, OutText;
    {
      // The stream is put together by hand with the item property alone. Writing the view itself
      // would add its other properties, and the text could not match. The block ends the writer's
      // life before Out is read.
      TWriter W(&Out);
      W.WriteSignature();
      W.WriteStr(View->ClassName());
      W.WriteStr(u"View1");
      W.WriteStr(Utf8ToString(Blobs[0].first));
      W.WriteBinary(Blobs[0].second.data(), static_cast<Integer>(Blobs[0].second.size()));
      // One end mark for the properties and one for the children, as in RootWith.
      W.WriteListEnd();
      W.WriteListEnd();
    }
    Out.SetPosition(0);
    ObjectBinaryToText(&Out, &OutText);
    // Exact equality, so the property name, the line breaks inside the hex data and the final
    // newline have to match too.
    EXPECT_EQ(std::string(static_cast<const char*>(OutText.Memory()), static_cast<std::size_t>(OutText.GetSize())), Text);
  }
}
