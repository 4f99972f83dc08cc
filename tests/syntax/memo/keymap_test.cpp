// Key mapping: the default command table, key strokes through the recent-keys
// queue, user mappings, the hexadecimal AsString form and the stored forms.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/gui/Menus.h"
#include "platform/win/Windows.h"
#include "syntax/memo/vqKeyMap.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// The modifier is a bit above the key code: Ctrl('C') is 0x4043, that is 0x4000 with 0x43. The
// cast brings the result back to the shortcut type.
constexpr TShortCut Ctrl(Word Key) { return static_cast<TShortCut>(scCtrl | Key); }
// A stroke of two keys in one value, as AddCommand takes it.
constexpr Integer Pack(TShortCut First, TShortCut Second) { return Integer(First) | (Integer(Second) << 16); }

// Presses the keys in order, as the memo's key pipeline does, and answers the command.
Integer Press(TSyntKeyMapping* M, TKeyQueue& Q, std::initializer_list<TShortCut> Keys) {
  // The lookup comes after the last key, so a command completed on the way is not reported. Keys
  // already in Q count too: with Ctrl+K queued earlier, pressing B alone answers 377.
  for (TShortCut K : Keys) Q.AddKey(K);
  return M->GetCommandForKeys(&Q);
}

// Starts from an empty queue, so that half a stroke left by one check cannot be completed by the
// next.
Integer PressFresh(TSyntKeyMapping* M, std::initializer_list<TShortCut> Keys) {
  TKeyQueue Q;
  return Press(M, Q, Keys);
}

// Every binding of one item, as text ("Ctrl+C|Ctrl+Ins").
std::u16string Bindings(TvqCommandItem* Item) {
  std::u16string R;
  for (Integer S = 0; S < Item->GetKeyStrokes()->Count(); ++S) {
    if (S > 0) R += u"|";
    R += Item->GetKeyStrokes()->Items(S)->DisplayName();
  }
  return R;
}

// Binds the keys as one stroke, pressed one after the other, not as alternatives. The two zeros
// give the item no stroke of its own, so the one added here is its first. The item belongs to M
// and goes away with it.
TvqCommandItem* AddBound(TSyntKeyMapping& M, Integer Command, std::initializer_list<TShortCut> Keys) {
  TvqCommandItem* Item = M.AddCommand(Command, u"Test", u"", u"", 0, 0);
  TKeyDefs* Defs = Item->GetKeyStrokes()->Add()->GetKeyDefs();
  for (TShortCut K : Keys) Defs->Add()->SetShortCut(K);
  return Item;
}

}  // namespace

TEST(KeyMapDefaults, OneGlobalMappingWithTheWholeTable) {
  TSyntKeyMapping* M = DefaultKeyMapping();
  // Both calls answer the same object, which the tests share. A test that changes bindings
  // therefore works on a mapping of its own.
  EXPECT_EQ(M, DefaultKeyMapping());
  ASSERT_EQ(M->GetItems()->Count(), 200);
  EXPECT_EQ(static_cast<std::size_t>(M->GetItems()->Count()), DefaultCommandTable().size());
  std::set<Integer> Codes;
  for (Integer I = 0; I < M->GetItems()->Count(); ++I) Codes.insert(M->GetItems()->Items(I)->GetCommand());
  EXPECT_EQ(Codes.size(), 200u) << "every default command has a code of its own";

  // Table order, categories, captions ("same" ones included) and the data commands.
  TvqCommandItem* First = M->GetItems()->Items(0);
  EXPECT_EQ(First->GetCommand(), 1);
  EXPECT_EQ(First->GetCategory(), u"Navigation, no select");
  EXPECT_EQ(First->GetCaption(), u"&Left");
  EXPECT_EQ(First->DisplayName(), u"Move cursor left one char");
  EXPECT_EQ(M->GetItems()->Items(199)->GetCommand(), 705);
  // Command 17 needs data from its caller, so no key can run it: it has no strokes and cannot be
  // customised.
  TvqCommandItem* Goto = M->CommandItemByCode(17);
  ASSERT_NE(Goto, nullptr);
  EXPECT_FALSE(Goto->GetCustomizable());
  EXPECT_EQ(Goto->GetKeyStrokes()->Count(), 0);
  EXPECT_EQ(Goto->GetCaption(), u"");
  EXPECT_TRUE(M->CommandItemByCode(1)->GetCustomizable());
  EXPECT_EQ(M->CommandItemByCode(600)->GetCaption(), u"Find Dialog");
  EXPECT_EQ(M->CommandItemByCode(600)->GetCategory(), u"Search & Replace");
  EXPECT_EQ(M->CommandItemByCode(633)->GetCaption(), u"Page Setup...");
  // The captions of the sideways page moves follow their direction.
  EXPECT_EQ(M->CommandItemByCode(11)->GetCaption(), u"Page Right");
  EXPECT_EQ(M->CommandItemByCode(12)->GetCaption(), u"Page Left");
  // An unknown code answers null, so the result has to be checked before it is used.
  EXPECT_EQ(M->CommandItemByCode(999), nullptr);
  EXPECT_EQ(Bindings(M->CommandItemByCode(301)), u"Ctrl+C|Ctrl+Ins");
  EXPECT_EQ(M->CommandItemByCode(304)->FirstShortCut(), Ctrl('Z'));
  // FirstShortCut answers 0 when there is none to give.
  EXPECT_EQ(M->CommandItemByCode(7)->FirstShortCut(), 0);
}

TEST(KeyMapDefaults, KeyStrokesRunTheirCommands) {
  // The initializer_list does not own its keys. They live as long as the array below, which is
  // initialised in place, so a TCase must not be copied to somewhere that outlives it.
  struct TCase {
    std::initializer_list<TShortCut> Keys;
    Integer Command;
  };
  const TCase Cases[] = {
      {{VK_LEFT}, 1},
      {{scShift | VK_LEFT}, 101},
      {{scShift | scAlt | VK_LEFT}, 201},
      {{scShift | scCtrl | scAlt | VK_END}, 216},
      {{scShift | scAlt | VK_END}, 219},
      {{Ctrl(VK_UP)}, 311},
      {{Ctrl('C')}, 301},
      {{Ctrl(VK_INSERT)}, 301},
      {{scShift | VK_DELETE}, 302},
      {{scAlt | VK_BACK}, 304},
      {{scShift | scCtrl | 'Z'}, 305},
      {{VK_RETURN}, 339},
      {{scShift | VK_TAB}, 351},
      {{VK_ESCAPE}, 379},
      {{Ctrl('K'), 'B'}, 377},
      {{Ctrl('K'), 'O'}, 366},
      {{Ctrl('O'), 'K'}, 374},
      {{Ctrl('O'), 'C'}, 375},
      {{Ctrl(0xBB)}, 526},
      {{scShift | scCtrl | '5'}, 416},
      {{Ctrl(0xDB)}, 433},
      {{scShift | scCtrl | VK_DOWN}, 607},
      {{VK_F3}, 606},
      {{Ctrl(VK_SPACE)}, 700},
      {{scShift | scCtrl | VK_SPACE}, 702},
      // Unbound keys and half a stroke run nothing.
      {{'B'}, 0},
      {{Ctrl('K')}, 0},
      {{scAlt | 'X'}, 0},
  };
  for (const TCase& C : Cases) {
    std::u16string Text;
    for (TShortCut K : C.Keys) Text += ShortCutToText(K) + u" ";
    // A fresh queue for each row keeps the rows independent of their order. The key names go into
    // the message, since the codes alone would not tell which row failed.
    EXPECT_EQ(PressFresh(DefaultKeyMapping(), C.Keys), C.Command) << std::string(Text.begin(), Text.end());
  }
}

TEST(KeyMapQueue, KeysExpireAfterTheIntervalAndTheSizeIsKept) {
  TSyntKeyMapping* M = DefaultKeyMapping();
  TKeyQueue Q;
  EXPECT_EQ(Q.GetMaxInterval(), 1000u);
  EXPECT_EQ(Q.GetMaxQueueSize(), 3);
  Q.AddKey(Ctrl('K'));
  Sleep(1000);  // not more than the interval
  // Exactly 1000 ms is still in time, as a key expires when the pause is longer than the interval.
  // One millisecond more, below, breaks the stroke.
  EXPECT_EQ(Press(M, Q, {'B'}), 377);

  Q.AddKey(Ctrl('K'));
  Sleep(1001);
  EXPECT_EQ(Press(M, Q, {'B'}), 0);
  // The queue held the keys of the first stroke and the second Ctrl+K. Adding a key after too long
  // a pause clears them all first, so B is alone.
  EXPECT_EQ(Q.Count(), 1) << "the pause emptied the queue before B";

  Q.SetMaxInterval(0);
  Q.AddKey(Ctrl('K'));
  Sleep(100000);
  EXPECT_EQ(Press(M, Q, {'B'}), 377) << "interval 0: keys never expire";

  Q.Clear();
  // Four keys go into a queue of three, so "A", the oldest, drops out. Index 0 is the newest key:
  // the queue reads D, C, B.
  for (TShortCut K : {TShortCut('A'), TShortCut('B'), TShortCut('C'), TShortCut('D')}) Q.AddKey(K);
  ASSERT_EQ(Q.Count(), 3);
  EXPECT_EQ(Q.Keys(0), 'D');
  EXPECT_EQ(Q.Keys(2), 'B');
  EXPECT_THROW(Q.Keys(3), EListError);

  // Caught by hand, because the text of the message is checked as well as the type. The refusal
  // must leave both the size and the queued keys as they were.
  try {
    Q.SetMaxQueueSize(0);
    ADD_FAILURE() << "size 0 accepted";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"MaxQueueSize should be greater 1");
  }
  EXPECT_EQ(Q.GetMaxQueueSize(), 3);
  EXPECT_EQ(Q.Count(), 3);
  // Shrinking the queue drops the oldest keys and keeps the newest, here D.
  Q.SetMaxQueueSize(1);
  ASSERT_EQ(Q.Count(), 1);
  EXPECT_EQ(Q.Keys(0), 'D');
  // Ctrl+K is pushed out as soon as B arrives, and B alone is bound to nothing.
  EXPECT_EQ(Press(M, Q, {Ctrl('K'), 'B'}), 0) << "a queue of one key cannot hold a stroke of two";

  TKeyQueue Copy;
  // Assign takes over the settings, interval 0 and size 1. The source still holds a key at this
  // point, so the empty copy shows that keys are left behind.
  Copy.Assign(&Q);
  EXPECT_EQ(Copy.GetMaxInterval(), 0u);
  EXPECT_EQ(Copy.GetMaxQueueSize(), 1);
  EXPECT_EQ(Copy.Count(), 0) << "the keys themselves are not copied";
}

TEST(KeyMapMatching, ModifiersOfLaterKeys) {
  TSyntKeyMapping M(nullptr);
  // Works on a copy, since the default mapping is shared and the changes below would reach the
  // other tests.
  M.Assign(DefaultKeyMapping());
  // Ctrl+B alone deletes to the line's start; the two-key stroke needs a plain B.
  EXPECT_EQ(PressFresh(&M, {Ctrl('K'), Ctrl('B')}), 335);
  // With this set, a later key may also carry the modifiers of the first. Ctrl+B then matches the
  // plain B of the stroke, and the stroke of two keys wins over the single Ctrl+B that gave 335.
  M.SetUseFirstControlKeys(true);
  EXPECT_EQ(PressFresh(&M, {Ctrl('K'), Ctrl('B')}), 377);
  EXPECT_EQ(PressFresh(&M, {Ctrl('K'), 'B'}), 377);
  EXPECT_EQ(PressFresh(&M, {'K', 'B'}), 0) << "the first key keeps its modifiers";

  // Switched off again, so that the next match can come from the key's own flag alone.
  M.SetUseFirstControlKeys(false);
  TKeyDef* Second = M.CommandItemByCode(377)->GetKeyStrokes()->Items(0)->GetKeyDefs()->Items(1);
  // The flag makes this one key match whatever modifiers are held with it. The key code still has
  // to agree, as the check with "C" shows.
  Second->SetOptionalControlKeys(true);
  EXPECT_EQ(PressFresh(&M, {Ctrl('K'), scShift | scAlt | 'B'}), 377);
  EXPECT_TRUE(Second->MatchesKey(scCtrl | scShift | 'B', false));
  EXPECT_FALSE(Second->MatchesKey('C', false));
}

TEST(KeyMapMatching, LongestStrokeWinsThenTheEarlierItem) {
  TSyntKeyMapping M(nullptr);
  // Each stroke is bound twice, and the short one comes first. Ctrl+K B answers 1001 although 1000
  // also matches and stands earlier: length decides first, then the place in the list.
  AddBound(M, 1000, {'B'});
  AddBound(M, 1001, {Ctrl('K'), 'B'});
  AddBound(M, 1002, {'B'});
  AddBound(M, 1003, {Ctrl('K'), 'B'});
  EXPECT_EQ(PressFresh(&M, {Ctrl('K'), 'B'}), 1001);
  EXPECT_EQ(PressFresh(&M, {'B'}), 1000);
  // Matching looks back from the newest key, so an unrelated key before it does no harm.
  EXPECT_EQ(PressFresh(&M, {'X', 'B'}), 1000);
  const TKeyQueue Empty;
  EXPECT_EQ(M.FindItemByKeys(&Empty), nullptr);
}

TEST(KeyMapItems, DisplayNamesAndPackedStrokes) {
  TSyntKeyMapping M(nullptr);
  // One Integer packs a stroke of up to two keys, first key in the low word.
  TvqCommandItem* Item = M.AddCommand(374, u"Selection modes", u"Normal Selection", u"Normal selection mode",
                                      0x004B404F, Ctrl('Q'));
  // 0x004B404F splits into the low word 0x404F, Ctrl+O, and the high word 0x004B, K, which makes
  // one stroke of two keys. The last argument adds Ctrl+Q as a second stroke.
  ASSERT_EQ(Item->GetKeyStrokes()->Count(), 2);
  EXPECT_EQ(Item->GetKeyStrokes()->Items(0)->DisplayName(), u"Ctrl+O \u00B7 K");
  EXPECT_EQ(Item->GetKeyStrokes()->Items(1)->DisplayName(), u"Ctrl+Q");
  EXPECT_EQ(Item->GetKeyStrokes()->Items(0)->GetKeyDefs()->Items(0)->DisplayName(), u"Ctrl+O");
  // A stroke without keys is allowed and has an empty name.
  EXPECT_EQ(Item->GetKeyStrokes()->Add()->DisplayName(), u"");
  EXPECT_EQ(Item->DisplayName(), u"Normal selection mode");

  // A first key value of -1 marks a command that needs data. Such an item gets no strokes,
  // whatever the second value is.
  TvqCommandItem* Data = M.AddCommand(342, u"Inserting text", u"", u"Insert a whole string", -1, Ctrl('W'));
  EXPECT_FALSE(Data->GetCustomizable());
  EXPECT_EQ(Data->GetKeyStrokes()->Count(), 0) << "Keys2 is ignored for a data command";

  // The index by code follows changes of the codes.
  EXPECT_EQ(M.CommandItemByCode(374), Item);
  // A code was looked up just before, so an index built then would be out of date now. The old
  // code must stop answering and the new one must find the same item.
  Item->SetCommand(375);
  EXPECT_EQ(M.CommandItemByCode(374), nullptr);
  EXPECT_EQ(M.CommandItemByCode(375), Item);
  // Item is destroyed here and must not be used afterwards. Data moves up to index 0 and is still
  // found by its code.
  M.GetItems()->Delete(0);
  EXPECT_EQ(M.CommandItemByCode(375), nullptr);
  EXPECT_EQ(M.CommandItemByCode(342), Data);

  TSyntKeyMapping Copy(nullptr);
  Copy.Assign(&M);
  ASSERT_EQ(Copy.GetItems()->Count(), 1);
  TvqCommandItem* C = Copy.GetItems()->Items(0);
  EXPECT_EQ(C->GetCommand(), 342);
  EXPECT_EQ(C->DisplayName(), u"Insert a whole string");
  EXPECT_EQ(C->GetCategory(), u"Inserting text");
  // The data mark has to survive the copy: without it the command could be given keys in the copy.
  EXPECT_FALSE(C->GetCustomizable());
}

namespace {
// Seen records the command even when the handler declines it, which separates "asked and refused"
// from "not asked".
struct TCommandHandler : TObject {
  Integer Seen = 0;
  void Execute(TObject*, Integer Command, Pointer, Boolean& Handled) {
    Seen = Command;
    Handled = Command == 301;
  }
};
}  // namespace

TEST(KeyMapExecute, HandlerDecides) {
  TCommandHandler H;
  TSyntKeyMapping M(nullptr);
  // Without a handler nothing is executed and the answer is false, so the caller can go on to
  // treat the command itself.
  EXPECT_FALSE(M.DoExecuteCommand(&M, 301, nullptr));
  M.OnExecuteCommand = Bind(&H, &TCommandHandler::Execute);
  EXPECT_TRUE(M.DoExecuteCommand(&M, 301, nullptr));
  EXPECT_FALSE(M.DoExecuteCommand(&M, 302, nullptr));
  // The handler was called for 302 and left it unhandled; the false above is its answer.
  EXPECT_EQ(H.Seen, 302);
}

TEST(KeyMapAsString, HexFormAndRoundTrip) {
  TSyntKeyMapping M(nullptr);
  EXPECT_EQ(M.GetAsString(), u"");
  AddBound(M, 301, {Ctrl('C')});
  // The item has a stroke but code 0, and items with that code are left out of the text.
  M.AddCommand(0, u"", u"", u"not written", Ctrl('X'), 0);
  // Code, stroke count, key count, key: 32-bit little-endian, two upper-case digits a byte.
  EXPECT_EQ(M.GetAsString(), u"2D010000" u"01000000" u"01000000" u"43400000");

  TSyntKeyMapping A(nullptr), B(nullptr);
  A.FillDefaultCommands();
  B.FillDefaultCommands();
  // A user's mapping: Copy moves to Ctrl+Shift+C, Ctrl+K B loses its stroke.
  A.CommandItemByCode(301)->GetKeyStrokes()->Clear();
  A.CommandItemByCode(301)->AddPackedStroke(scCtrl | scShift | 'C');
  A.CommandItemByCode(377)->GetKeyStrokes()->Clear();
  const String Text = A.GetAsString();
  // B starts with the full defaults, and the text replaces the strokes of the items it names. If
  // they were added instead, Ctrl+C would still copy in B.
  B.SetAsString(Text);
  EXPECT_EQ(B.GetAsString(), Text);
  EXPECT_EQ(PressFresh(&B, {scCtrl | scShift | 'C'}), 301);
  EXPECT_EQ(PressFresh(&B, {Ctrl('C')}), 0);
  EXPECT_EQ(PressFresh(&B, {Ctrl('K'), 'B'}), 0);
  EXPECT_EQ(PressFresh(&B, {Ctrl('X')}), 302) << "other bindings stay";
}

TEST(KeyMapAsString, NamedItemsOnlyAndUnknownCodesDropped) {
  TSyntKeyMapping M(nullptr);
  M.FillDefaultCommands();
  const String Before = M.GetAsString();
  // 9999: no such item, its record is read and dropped; 301 with no strokes.
  M.SetAsString(u"0F270000" u"01000000" u"01000000" u"41000000" u"2D010000" u"00000000");
  // 0F270000 is 0x270F, or 9999. Its stroke and key counts have to be followed although the item
  // is unknown, as the record for 301 is found right behind them.
  EXPECT_EQ(M.CommandItemByCode(301)->GetKeyStrokes()->Count(), 0);
  EXPECT_EQ(M.GetItems()->Count(), 200);
  const String After = M.GetAsString();
  // Only Copy's record differs: its two strokes are gone.
  const String CopyBefore = u"2D010000" u"02000000" u"01000000" u"43400000" u"01000000" u"2D400000";
  // The old record holds two strokes of one key each: 0x4043 is Ctrl+C and 0x402D is Ctrl+Ins.
  // Putting the short record in its place gives the exact text expected, so a change to any other
  // item would show.
  const auto At = Before.find(CopyBefore);
  ASSERT_NE(At, String::npos);
  String Expected = Before;
  Expected.replace(At, CopyBefore.size(), u"2D010000" u"00000000");
  EXPECT_EQ(After, Expected);

  // A single digit is not half an error: it is ignored, while a broken record in a longer text
  // throws.
  M.SetAsString(u"A");
  EXPECT_EQ(M.GetAsString(), After) << "shorter than one byte: nothing changes";
}

TEST(KeyMapAsString, BadTextIsRefusedWithNothingChanged) {
  TSyntKeyMapping M(nullptr);
  M.FillDefaultCommands();
  const String Before = M.GetAsString();
  // Each starts with a good record for 301 (no strokes) that must not be applied.
  const String Good = u"2D010000" u"00000000";
  const char16_t* Bad[] = {
      u"2E010000",                                          // count missing
      u"2E010000" u"01000000",                              // stroke missing
      u"2E010000" u"01000000" u"02000000" u"41000000",      // second key missing
      u"2E010000" u"01000000" u"01000000" u"414",           // key cut short
      u"2E010000" u"FFFFFF7F",                              // count far beyond the text
      u"2E010000" u"FFFFFFFF",                              // negative count
      u"2E010000" u"0100000G" u"01000000" u"41000000",      // not hexadecimal
  };
  // The tails name 302, 0x12E. FFFFFF7F reads as 2147483647 strokes and FFFFFFFF as -1, so a count
  // must be held against the text that is left before it is used. One mapping serves all the
  // tails, as each refusal has to leave it unchanged.
  for (const char16_t* Tail : Bad) {
    const String Text = Good + Tail;
    EXPECT_THROW(M.SetAsString(Text), EReadError) << std::string(Text.begin(), Text.end());
    EXPECT_EQ(M.GetAsString(), Before);
  }
}

namespace {

// Stands in for a form: it owns the mapping and has the event handler. A stream stores a handler
// by name, so the method has to be published for the name to be written and found again.
class TKeyMapHost : public TComponent {
  ZEL_DECLARE_CLASS(TKeyMapHost, TComponent)
  explicit TKeyMapHost(TComponent* AOwner) : TComponent(AOwner) {}
  static void RegisterMembers() { Published<TKeyMapHost>().Method(u"KeysExecute", &TKeyMapHost::KeysExecute); }
  void KeysExecute(TObject*, Integer, Pointer, Boolean& Handled) { Handled = true; }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TKeyMapHost, u"keymap_test")

TEST(KeyMapStreaming, MappingRoundTripsThroughAFormStream) {
  TKeyMapHost Host(nullptr), Copy(nullptr);
  Host.SetName(u"Host");
  // The host owns the mapping and frees it, so the test does not delete it.
  auto* M = new TSyntKeyMapping(&Host);
  M->SetName(u"Keys");
  M->SetUseFirstControlKeys(true);
  M->AddCommand(377, u"Selection modes", u"Mark Selection Start", u"Marks the beginning of a block",
                Pack(Ctrl('K'), 'B'), scAlt | 'B');
  M->AddCommand(341, u"Inserting text", u"", u"Insert a character at current position (Data = PChar)", -1, 0);
  // The hexadecimal form has room for codes, counts and keys but not for this flag, so comparing
  // the AsString values below would not notice its loss. It is checked separately on the item read
  // back.
  M->GetItems()->Items(0)->GetKeyStrokes()->Items(0)->GetKeyDefs()->Items(1)->SetOptionalControlKeys(true);
  M->OnExecuteCommand = TExecuteCommandEvent(Bind(&Host, &TKeyMapHost::KeysExecute));

  const std::string Text = StreamText(&Host);
  // The stream carries the items themselves. Neither the hexadecimal text nor the older triples
  // may be written beside them, or the bindings would be stored twice.
  EXPECT_EQ(Text.find("AsString"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("KeyInfo"), std::string::npos) << Text;
  StreamInto(&Host, &Copy);
  auto* N = dynamic_cast<TSyntKeyMapping*>(Copy.FindComponent(u"Keys"));
  ASSERT_NE(N, nullptr);
  EXPECT_TRUE(N->GetUseFirstControlKeys());
  EXPECT_EQ(N->GetAsString(), M->GetAsString());
  ASSERT_EQ(N->GetItems()->Count(), 2);
  TvqCommandItem* I0 = N->GetItems()->Items(0);
  EXPECT_EQ(I0->DisplayName(), u"Marks the beginning of a block");
  EXPECT_EQ(I0->GetCaption(), u"Mark Selection Start");
  EXPECT_EQ(I0->GetCategory(), u"Selection modes");
  EXPECT_TRUE(I0->GetKeyStrokes()->Items(0)->GetKeyDefs()->Items(1)->GetOptionalControlKeys());
  EXPECT_FALSE(N->GetItems()->Items(1)->GetCustomizable());
  // Host and Copy are different objects, so the name in the stream has to be resolved to the
  // method of Copy.
  EXPECT_TRUE(N->DoExecuteCommand(N, 377, nullptr)) << "the handler is bound again by name";
}

TEST(KeyMapStreaming, OlderKeyInfoFillsTheDefaultsAndRebinds) {
  // KeyInfo: (code, Keys1, Keys2) triples over the default table; 9999 has no item.
  const std::string Form =
      "object Host: TKeyMapHost\n"
      "  object Keys: TSyntKeyMapping\n"
      "    KeyInfo = (\n"
      "      301 16472 0\n"           // Copy on Ctrl+X only
      "      377 4341835 16450\n"     // Ctrl+B then B; or Ctrl+B
      "      9999 65 0\n"
      "      306 0 0)\n"              // Select all loses its key
      "  end\n"
      "end\n";
  TStringStream In(S(Form));
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  // The conversion leaves the stream at its end, and the reader has to start at the beginning.
  Bin.SetPosition(0);
  TKeyMapHost Host(nullptr);
  TReader R(&Bin);
  R.ReadRootComponent(&Host);
  auto* M = dynamic_cast<TSyntKeyMapping*>(Host.FindComponent(u"Keys"));
  ASSERT_NE(M, nullptr);
  // The form lists four triples, yet the mapping has the whole default table: KeyInfo changes
  // items and adds none, so 9999 leaves no trace.
  ASSERT_EQ(M->GetItems()->Count(), 200);
  EXPECT_EQ(Bindings(M->CommandItemByCode(301)), u"Ctrl+X");
  // 4341835 is 0x42404B: the low word 0x404B is Ctrl+K and the high word 0x42 is B. The third
  // number, 16450 or 0x4042, gives Ctrl+B as a second stroke.
  EXPECT_EQ(Bindings(M->CommandItemByCode(377)), u"Ctrl+K \u00B7 B|Ctrl+B");
  EXPECT_EQ(M->CommandItemByCode(306)->GetKeyStrokes()->Count(), 0);
  // Ctrl+X, 16472 or 0x4058, is now bound to 301 as well as to 302. Reading does not resolve such
  // a clash; both bindings are kept.
  EXPECT_EQ(Bindings(M->CommandItemByCode(302)), u"Ctrl+X|Shift+Del") << "untouched items keep the defaults";
  // Written again, the mapping stores its items and no KeyInfo.
  TKeyMapHost Copy(nullptr);
  StreamInto(&Host, &Copy);
  auto* N = dynamic_cast<TSyntKeyMapping*>(Copy.FindComponent(u"Keys"));
  ASSERT_NE(N, nullptr);
  // After one round through the new form the bindings are the same, so an older form can be saved
  // again without losing the user's keys.
  EXPECT_EQ(N->GetAsString(), M->GetAsString());
  EXPECT_EQ(N->GetItems()->Count(), 200);
}

TEST(KeyMapStreaming, MalformedKeyInfoIsAReadErrorThatChangesNothing) {
  // The triple list breaks off inside its second triple.
  TStringStream In(S("object Keys: TSyntKeyMapping\n  KeyInfo = (301 16472 0 377 'junk')\nend\n"));
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  TSyntKeyMapping M(nullptr);
  EXPECT_THROW(Bin.ReadComponent(&M), EReadError);
  // The first triple was complete, yet not even the default table has been filled in: the list is
  // read to its end before the mapping is touched.
  EXPECT_EQ(M.GetItems()->Count(), 0);
}
