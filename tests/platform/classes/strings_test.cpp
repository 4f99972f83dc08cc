/*
 * Checks string lists as text, as delimited text, as name and value pairs, as sorted sets and as
 * owners of objects, then their loading, saving and form streaming. Most tests fill a list with
 * Fill or a parser, change it, and compare the whole contents through Lines, so order and empty
 * lines count as well. Sorting, case sensitivity and the duplicates setting act together: they
 * decide where Add puts a line and what Find answers. Encoding is state of the list too, set by
 * loading and used again by saving.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"

namespace {
std::vector<String> Lines(TStrings& L) {
  std::vector<String> R;
  // The lines are copied out, so the result stays valid when the list changes later.
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
  return R;
}
using V = std::vector<String>;

void Fill(TStrings& L, const V& Items) {
  L.Clear();
  // Items go in through Add, so on a sorted list they would land in sort order, not in the order
  // given.
  for (auto& S : Items) L.Add(S);
}

class TCounted : public TObject {
 public:
  // The counter goes up here and down in the destructor, so its value is the number of objects
  // alive. It is held by reference and must outlive them.
  explicit TCounted(int& C) : FCount(C) { ++FCount; }
  ~TCounted() override { --FCount; }

 private:
  int& FCount;
};
}  // namespace

TEST(TStrings, TextSplitsAtEveryLineBreak) {
  // A break ends a line instead of separating two. So "a\r\n" is one line and "a\n\n" is two, and
  // CR LF counts as a single break.
  struct Case {
    const char16_t* Text;
    V Want;
  } Cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\r\n", {u"a"}},
      {u"a\n\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},  // LF CR is two breaks
  };
  TStringList L;
  for (auto& C : Cases) {
    L.SetTextStr(C.Text);
    EXPECT_EQ(Lines(L), C.Want) << StringToUtf8(C.Text);
  }
  Fill(L, {u"x", u"", u"y"});
  // Each line gets a CR LF on the way out, the last one included, so the empty middle line shows
  // as two breaks in a row.
  EXPECT_EQ(L.Text(), u"x\r\n\r\ny\r\n");
  L.Clear();
  EXPECT_EQ(L.Text(), u"");
}

TEST(TStrings, CommaTextQuotingRoundTrips) {
  // A single empty line must be written as a pair of quotes, because an empty text already means
  // an empty list. Between other items an empty one needs no quotes: a,,b.
  struct Case {
    V Items;
    const char16_t* Text;
  } Cases[] = {
      {{u"a", u"b"}, u"a,b"},
      {{u"a b", u"c"}, u"\"a b\",c"},
      {{u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
      {{u"x,y"}, u"\"x,y\""},
      {{u""}, u"\"\""},
      {{u"a", u"", u"b"}, u"a,,b"},
      {{}, u""},
  };
  TStringList L;
  for (auto& C : Cases) {
    Fill(L, C.Items);
    EXPECT_EQ(L.CommaText(), C.Text);
    TStringList Back;
    Back.SetCommaText(C.Text);
    // Parsing the expected text, not the text just produced, tests both directions independently.
    EXPECT_EQ(Lines(Back), C.Items) << StringToUtf8(C.Text);
  }
}

TEST(TStrings, ParsingDelimitedText) {
  // A delimiter at the end announces one more, empty item, so "a;" gives two. After a closing
  // quote a new item starts even without a delimiter, which splits 'a'b into a and b.
  struct Case {
    const char16_t* Text;
    bool Strict;
    V Want;
  } Cases[] = {
      // Blanks separate unless strict; blanks around delimiters are skipped.
      {u"a b;c", false, {u"a", u"b", u"c"}},
      {u"a b;c", true, {u"a b", u"c"}},
      {u"  a ;  b  ", false, {u"a", u"b"}},
      {u" a ; b ", true, {u" a ", u" b "}},
      {u"a;", false, {u"a", u""}},
      {u"'it''s';x", false, {u"it's", u"x"}},
      {u"'open", false, {u"open"}},  // unterminated: to the end
      {u"'a'b;c", false, {u"a", u"b", u"c"}},
  };
  TStringList L;
  L.SetDelimiter(u';');
  L.SetQuoteChar(u'\'');
  for (auto& C : Cases) {
    L.SetStrictDelimiter(C.Strict);
    L.SetDelimitedText(C.Text);
    EXPECT_EQ(Lines(L), C.Want) << StringToUtf8(C.Text) << " strict=" << C.Strict;
  }
  L.SetStrictDelimiter(true);
  Fill(L, {u"a b", u"c;d", u"e'f"});
  // With strict parsing a blank is ordinary and a b needs no quotes. The delimiter inside c;d
  // forces them, and the quote inside e'f is doubled as well.
  EXPECT_EQ(L.DelimitedText(), u"a b;'c;d';'e''f'");
  // CommaText keeps the caller's delimiter settings.
  L.SetCommaText(u"p q");
  EXPECT_EQ(L.Delimiter(), u';');
  EXPECT_EQ(L.QuoteChar(), u'\'');
  EXPECT_TRUE(L.StrictDelimiter());
  EXPECT_EQ(Lines(L), (V{u"p", u"q"}));
}

TEST(TStrings, NamesAndValues) {
  TStringList L;
  // Only the first separator divides a line, so size=10=ten has the value 10=ten. A line that
  // starts with the separator has an empty name but still a value.
  Fill(L, {u"Color=Red", u"size=10=ten", u"plain", u"=empty"});
  EXPECT_EQ(L.Names(0), u"Color");
  EXPECT_EQ(L.Names(2), u"");
  EXPECT_EQ(L.Values(u"COLOR"), u"Red");  // names compare case-insensitively
  EXPECT_EQ(L.Values(u"Size"), u"10=ten");
  EXPECT_EQ(L.Values(u"plain"), u"");
  EXPECT_EQ(L.ValueFromIndex(2), u"");  // no separator: no value
  EXPECT_EQ(L.ValueFromIndex(3), u"empty");
  EXPECT_EQ(L.IndexOfName(u"size"), 1);
  // An existing name is changed in place and keeps its index, while an unknown name is appended at
  // the end.
  L.SetValue(u"Color", u"Blue");
  L.SetValue(u"New", u"1");
  L.SetValue(u"size", u"");  // deletes
  EXPECT_EQ(Lines(L), (V{u"Color=Blue", u"plain", u"=empty", u"New=1"}));
  // An empty value for an unknown name has nothing to delete and must not add a line either.
  L.SetValue(u"absent", u"");
  EXPECT_EQ(L.Count(), 4);
  // The new separator applies to later lookups and edits; lines already stored keep their text.
  L.SetNameValueSeparator(u':');
  L.SetValue(u"k", u"v");
  EXPECT_EQ(L.Strings(4), u"k:v");
  EXPECT_EQ(L.Values(u"K"), u"v");
  L.SetValueFromIndex(4, u"w");
  EXPECT_EQ(L.Strings(4), u"k:w");
}

TEST(TStringList, SortedFindAndDuplicates) {
  struct Case {
    TDuplicates Dup;
    V Want;
  } Cases[] = {
      {dupIgnore, {u"a", u"B", u"c"}},
      {dupAccept, {u"a", u"b", u"B", u"c"}},  // a new equal line goes before the others
  };
  for (auto& C : Cases) {
    TStringList L;
    L.SetSorted(true);
    L.SetDuplicates(C.Dup);
    // Comparison ignores case here, so the final b equals the B already present: dupIgnore drops
    // it and dupAccept keeps both.
    for (auto* S : {u"c", u"B", u"a", u"b"}) L.Add(S);
    EXPECT_EQ(Lines(L), C.Want);
  }
  TStringList L;
  L.SetDuplicates(dupError);
  L.SetSorted(true);
  L.Add(u"x");
  try {
    // ADD_FAILURE is reached only if Add accepts X, which equals x when case is ignored.
    L.Add(u"X");
    ADD_FAILURE();
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message, u"String list does not allow duplicates");
  }

  // Find gives the first of equal lines under dupAccept, else the insertion point.
  TStringList D;
  D.SetDuplicates(dupAccept);
  D.SetSorted(true);
  for (auto* S : {u"b", u"a", u"b", u"b", u"c"}) D.Add(S);
  Integer I = -1;
  // The list is a, b, b, b, c. B matches the three lines at 1 to 3 and must give 1; bb isn't
  // there, and 4, just before c, is where it would go.
  EXPECT_TRUE(D.Find(u"B", I));
  EXPECT_EQ(I, 1);
  EXPECT_FALSE(D.Find(u"bb", I));
  EXPECT_EQ(I, 4);
  EXPECT_EQ(D.IndexOf(u"zz"), -1);
}

TEST(TStringList, CaseSensitiveAffectsFindAndOrder) {
  TStringList L;
  L.SetSorted(true);
  L.SetDuplicates(dupAccept);
  for (auto* S : {u"b", u"B", u"a", u"A"}) L.Add(S);
  EXPECT_EQ(L.IndexOf(u"a") >= 0, true);
  // Find depends on lines being ordered by the comparison in force, so changing that comparison
  // requires a new sort.
  L.SetCaseSensitive(true);  // re-sorts, so Find stays right
  EXPECT_EQ(Lines(L), (V{u"a", u"A", u"b", u"B"}));  // the locale order: lower case first
  EXPECT_EQ(L.IndexOf(u"A"), 1);
  EXPECT_EQ(L.IndexOf(u"b"), 2);
  L.SetCaseSensitive(false);
  Integer I = -1;
  EXPECT_TRUE(L.Find(u"B", I));
  // Ignoring case, b and B at 2 and 3 are equal again, and Find answers the first of them.
  EXPECT_EQ(I, 2);

  TStringList U;
  Fill(U, {u"Abc", u"abc"});
  // An unsorted list is scanned in order, so without case sensitivity the first line already
  // matches.
  EXPECT_EQ(U.IndexOf(u"ABC"), 0);
  U.SetCaseSensitive(true);
  EXPECT_EQ(U.IndexOf(u"abc"), 1);
  EXPECT_EQ(U.IndexOf(u"ABC"), -1);
}

TEST(TStringList, SortedListRefusesPositionalEdits) {
  TStringList L;
  Fill(L, {u"b", u"a"});
  L.SetSorted(true);
  EXPECT_EQ(Lines(L), (V{u"a", u"b"}));
  // These four calls name a position, which would break the sort order. Each has to raise before
  // it changes anything, as the comparison after the loop confirms.
  for (auto Op : std::vector<std::function<void()>>{
           [&] { L.Insert(0, u"z"); }, [&] { L.SetStrings(0, u"z"); }, [&] { L.Exchange(0, 1); },
           [&] { L.Move(0, 1); }}) {
    try {
      Op();
      ADD_FAILURE();
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message, u"Sorted list cannot be modified");
    }
  }
  EXPECT_EQ(Lines(L), (V{u"a", u"b"}));  // nothing was lost on the way
  L.CustomSort([](TStringList*, Integer, Integer) { return 1; });
  EXPECT_EQ(Lines(L), (V{u"a", u"b"}));
}

TEST(TStringList, CustomSortMoveExchangeAndIndexErrors) {
  TStringList L;
  Fill(L, {u"ccc", u"a", u"bb"});
  L.CustomSort([](TStringList* List, Integer I, Integer J) {
    return Integer(List->Strings(I).size()) - Integer(List->Strings(J).size());
  });
  EXPECT_EQ(Lines(L), (V{u"a", u"bb", u"ccc"}));
  TObject Tag;
  // Tag lives on the stack, which works because this list doesn't own its objects.
  L.SetObjects(0, &Tag);
  L.Move(0, 2);
  EXPECT_EQ(Lines(L), (V{u"bb", u"ccc", u"a"}));
  EXPECT_EQ(L.Objects(2), &Tag);
  EXPECT_EQ(L.IndexOfObject(&Tag), 2);
  L.Exchange(0, 2);
  EXPECT_EQ(L.Objects(0), &Tag);
  try {
    L.Strings(3);
    ADD_FAILURE();
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message, u"List index out of bounds (3)");
  }
  EXPECT_THROW(L.Delete(-1), EStringListError);
  // With three lines even the place after the last is index 3, so 4 is out of range.
  EXPECT_THROW(L.Insert(4, u""), EStringListError);
}

namespace {
class TChangeLog : public TObject {
 public:
  std::vector<std::string> Log;
  TObject* Expected = nullptr;
  // A notification from another sender is logged as "?", so one comparison of the log checks both
  // sequence and sender.
  void Changing(TObject* Sender) { Log.push_back(Sender == Expected ? "changing" : "?"); }
  void Change(TObject* Sender) { Log.push_back(Sender == Expected ? "change" : "?"); }
};
}  // namespace

TEST(TStringList, ChangeEventsRespectUpdates) {
  TStringList L;
  TChangeLog H;
  H.Expected = &L;
  auto& Log = H.Log;
  L.SetOnChanging(Bind(&H, &TChangeLog::Changing));
  L.SetOnChange(Bind(&H, &TChangeLog::Change));
  L.Add(u"a");
  EXPECT_EQ(Log, (std::vector<std::string>{"changing", "change"}));
  Log.clear();
  L.BeginUpdate();
  L.Add(u"b");
  // Updates nest: the inner EndUpdate must stay silent, and only the outermost one reports the
  // change.
  L.BeginUpdate();
  L.Delete(0);
  L.EndUpdate();
  EXPECT_EQ(Log, (std::vector<std::string>{"changing"}));
  L.EndUpdate();
  EXPECT_EQ(Log, (std::vector<std::string>{"changing", "change"}));
  Log.clear();
  L.SetTextStr(u"x\ny\nz");  // one change for the whole text
  EXPECT_EQ(Log, (std::vector<std::string>{"changing", "change"}));
}

TEST(TStringList, AssignEqualsAndOwnership) {
  int Live = 0;
  {
    TStringList Owner(true);
    Owner.AddObject(u"one", new TCounted(Live));
    Owner.AddObject(u"two", new TCounted(Live));
    auto* Moved = Owner.Objects(1);
    // Moving takes the line out and puts it back elsewhere, and an owning list must not treat the
    // first half as a deletion.
    Owner.Move(1, 0);  // a move must not free the object
    EXPECT_EQ(Live, 2);
    EXPECT_EQ(Owner.Objects(0), Moved);
    Owner.SetStrings(0, u"renamed");  // nor a rename
    EXPECT_EQ(Live, 2);
    Owner.Delete(1);
    EXPECT_EQ(Live, 1);

    TStringList Copy;
    Copy.SetDelimiter(u'|');
    Owner.SetDelimiter(u';');
    // Copy shares the object pointers but was built without ownership, so only Owner frees them
    // when the block ends.
    Copy.Assign(&Owner);
    EXPECT_TRUE(Copy.Equals(&Owner));
    EXPECT_EQ(Copy.Objects(0), Owner.Objects(0));
    EXPECT_EQ(Copy.Delimiter(), u';');
    Copy.Add(u"more");
    EXPECT_FALSE(Copy.Equals(&Owner));
  }
  EXPECT_EQ(Live, 0);
  TStringList L;
  TPersistent Other;
  // A plain TPersistent holds nothing a list can take over, so Assign refuses it.
  EXPECT_THROW(L.Assign(&Other), EConvertError);
}

TEST(TStrings, LoadDetectsByteOrderMarks) {
  const String Text = u"Grüße\r\n€ and 日本";
  struct Case {
    const char* Bytes;
    // A size of 0 means the bytes are measured with strlen. The UTF-16 cases contain zero bytes
    // and need the count: 2 for the mark plus 15 characters of 2 bytes is 32.
    size_t Size;
    TStringsEncoding Want;
  } Cases[] = {
      {"\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x82\xAC and \xE6\x97\xA5\xE6\x9C\xAC", 0, seUTF8},
      {"\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\r\0\n\0\xAC\x20 \0a\0n\0d\0 \0\xE5\x65\x2C\x67", 32, seUnicode},
      {"\xFE\xFF\0G\0r\0\xFC\0\xDF\0e\0\r\0\n\x20\xAC\0 \0a\0n\0d\0 \x65\xE5\x67\x2C", 32, seBigEndianUnicode},
  };
  for (auto& C : Cases) {
    TStringList L;
    TStringStream S(AnsiString(C.Bytes, C.Size ? C.Size : std::strlen(C.Bytes)));
    L.LoadFromStream(&S);
    EXPECT_EQ(L.Encoding(), C.Want);
    EXPECT_EQ(Lines(L), (V{u"Grüße", u"€ and 日本"})) << int(C.Want);
    // Saving keeps the coding found, with its mark.
    TStringStream Out{AnsiString()};
    L.SaveToStream(&Out);
    TStringList Back;
    // Saving leaves the stream at its end, and loading starts at the current position, so it has
    // to be rewound.
    Out.SetPosition(0);
    Back.LoadFromStream(&Out);
    EXPECT_EQ(Back.Encoding(), C.Want);
    EXPECT_EQ(Back.Text(), Text + u"\r\n");
  }
  // No mark: ANSI in Windows-1252.
  TStringList L;
  TStringStream Ansi(AnsiString("caf\xE9 \x80"));
  L.LoadFromStream(&Ansi);
  EXPECT_EQ(L.Encoding(), seAnsi);
  EXPECT_EQ(L.Strings(0), u"café €");
  // Saved as ANSI by default: characters outside the code page become '?'.
  TStringList N;
  N.Add(u"é日");
  TStringStream Out{AnsiString()};
  N.SaveToStream(&Out);
  // é is E9 in Windows-1252, while 日 has no code there and turns into a question mark.
  EXPECT_EQ(Out.DataString(), "\xE9?\r\n");
  // Loading from the middle reads from the position; an odd UTF-16 tail byte is dropped.
  TStringStream Odd(AnsiString("xx\xFF\xFE" "A\0B\0C", 9));
  // Skipping xx puts the mark FF FE at the reading position. The five bytes after it hold A and B
  // and one left over.
  Odd.SetPosition(2);
  L.LoadFromStream(&Odd);
  EXPECT_EQ(L.Text(), u"AB\r\n");
  // An empty stream empties the list.
  TStringStream Empty{AnsiString()};
  L.LoadFromStream(&Empty);
  EXPECT_EQ(L.Count(), 0);
}

TEST(TStrings, FilesRoundTripAndMissingFileNamesIt) {
  String Name = S(::testing::TempDir()) + u"strings_roundtrip.txt";
  TStringList L;
  L.SetTextStr(u"alpha\nβeta");
  // β isn't part of Windows-1252, so the default ANSI coding would lose it and the lists would
  // differ.
  L.SetEncoding(seUTF8);
  L.SaveToFile(Name);
  TStringList Back;
  Back.LoadFromFile(Name);
  EXPECT_TRUE(Back.Equals(&L));
  EXPECT_EQ(Back.Encoding(), seUTF8);
  String Missing = S(::testing::TempDir()) + u"no/such/file.txt";
  try {
    Back.LoadFromFile(Missing);
    ADD_FAILURE();
  } catch (const EFOpenError& E) {
    EXPECT_NE(E.Message.find(u"Cannot open file \"" + Missing + u"\""), String::npos);
  }
}

TEST(TStrings, FormStreamPropertyStringsRoundTrips) {
  TStringList Source;
  Source.SetTextStr(u"first\nsécond\n\nlast");
  TMemoryStream M;
  {
    // The writer lives in its own block so that it is finished before the stream is read.
    TWriter W(&M);
    W.WriteProperties(&Source);
    // Properties are written here without a surrounding component, so the end mark must be added
    // by hand; the reading loop stops at it.
    W.WriteListEnd();
  }
  TStringList Back;
  // Reading the stored lines must replace this one, not add to it.
  Back.Add(u"replaced");
  M.SetPosition(0);
  {
    TReader R(&M);
    while (!R.EndOfList()) R.ReadProperty(&Back);
    R.ReadListEnd();
  }
  EXPECT_TRUE(Back.Equals(&Source));

  // Nothing is stored for an empty list, or for lines equal to the ancestor's.
  TStringList Empty;
  TMemoryStream E;
  {
    TWriter W(&E);
    W.WriteProperties(&Empty);
    // Back now equals its ancestor Source, so there is no difference to store.
    W.SetAncestor(&Source);
    W.WriteProperties(&Back);
    W.WriteListEnd();
  }
  EXPECT_EQ(E.GetSize(), 1);  // the end of the list only
}
