// The text buffer: lines over one text, edits by offset and by line, line
// states, undo bookkeeping, modified flag, loading and saving in each coding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqStrUtils.h"

namespace {

std::vector<String> LinesOf(TSyntMemoStrings& B) {
  std::vector<String> r;
  for (Integer i = 0; i < B.Count(); ++i) r.push_back(B.Strings(i));
  return r;
}

std::vector<Integer> States(TSyntMemoStrings& B) {
  std::vector<Integer> r;
  for (Integer i = 0; i < B.Count(); ++i) r.push_back(B.LineState(i));
  return r;
}

// Records OnTextChanged.
class TRecorder : public TObject {
 public:
  // One entry per call, holding position, count and line change in that order.
  std::vector<std::vector<Integer>> Calls;
  void TextChanged(TObject*, Integer Pos, Integer Count, Integer LineChange) {
    Calls.push_back({Pos, Count, LineChange});
  }
  Integer ModifiedCalls = 0;
  void ModifiedChanged(TObject*) { ++ModifiedCalls; }
};

TEST(MemoStrings, LinesOverOneText) {
  // A break at the end opens one more, empty line for Count but not for TextLineCount: "a\r\n"
  // gives 2 and 1. An empty text has no lines at all.
  const struct {
    const char16_t* Text;
    Integer Count;
    Integer TextLines;
  } rows[] = {{u"", 0, 0}, {u"a", 1, 1}, {u"a\r\n", 2, 1}, {u"a\rb\nc", 3, 3}, {u"\n\n", 3, 2}};
  for (const auto& r : rows) {
    TSyntMemoStrings B;
    B.SetTextStr(r.Text);
    EXPECT_EQ(B.Count(), r.Count) << StringToUtf8(r.Text);
    EXPECT_EQ(B.TextLineCount(), r.TextLines);
    EXPECT_EQ(B.GetTextStr(), r.Text) << "kept as stored";
  }
  TSyntMemoStrings B;
  B.SetTextStr(u"ab\r\ncd\r\n");
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"ab", u"cd", u""}));
  EXPECT_EQ(B.LineStart(1), 5);
  EXPECT_EQ(B.LineStart(99), 9) << "clamped to the last line";
  EXPECT_EQ(B.LineStart(-1), 0);
  // The span includes the break, the length does not.
  EXPECT_EQ(B.LineSpan(0), 4);
  EXPECT_EQ(B.LineLength(0), 2);
  EXPECT_EQ(B.LineLength(7), 0);
  // LineSpan raises on a bad index, whereas LineLength gives 0 and Strings gives an empty text.
  EXPECT_THROW(B.LineSpan(3), EListError);
  EXPECT_EQ(B.Strings(5), u"");
  // Positions count from 1, and a count that runs past the end is cut there.
  EXPECT_EQ(B.SubText(2, 3), u"b\r\n");
  EXPECT_EQ(B.SubText(7, 99), u"\r\n");
  EXPECT_EQ(B.CharAt(1), u'a');
  EXPECT_EQ(B.CharAt(0), 0);
  EXPECT_EQ(B.CharAt(9), 0);
  EXPECT_FALSE(B.LastLineHasText());
  B.SetTextStr(u" \t\r\nx");
  EXPECT_TRUE(B.IsBlankLine(0));
  EXPECT_FALSE(B.IsBlankLine(1));
  B.SetTextStr(u"a\U0001F600b");
  // The emoji takes two UTF-16 units, at positions 2 and 3: 1 marks the first half, 2 the second
  // and 0 an ordinary character.
  EXPECT_EQ(B.IsLeadByteAt(1), 0);
  EXPECT_EQ(B.IsLeadByteAt(2), 1);
  EXPECT_EQ(B.IsLeadByteAt(3), 2);
}

TEST(MemoStrings, OffsetAndCaretAtLineEnds) {
  for (const char16_t* brk : {u"\r\n", u"\r", u"\n"}) {
    TSyntMemoStrings B;
    const String text = String(u"ab") + brk + u"c";
    B.SetTextStr(text);
    SCOPED_TRACE(StringToUtf8(text));
    // Lets one set of checks serve breaks of one and of two characters.
    const Integer bl = static_cast<Integer>(String(brk).size());
    EXPECT_EQ(B.StrPosToCaretPos(0), (TPoint{0, 0}));
    EXPECT_EQ(B.StrPosToCaretPos(2), (TPoint{2, 0}));
    // Only CR LF has an inside: offset 3 lies between the two characters. For a single-character
    // break this is offset 2 again.
    EXPECT_EQ(B.StrPosToCaretPos(2 + bl - 1), (TPoint{2, 0})) << "inside the break: end of the line's text";
    EXPECT_EQ(B.StrPosToCaretPos(2 + bl), (TPoint{0, 1}));
    EXPECT_EQ(B.StrPosToCaretPos(3 + bl), (TPoint{1, 1}));
    EXPECT_EQ(B.StrPosToCaretPos(-4), (TPoint{0, 0}));
    EXPECT_EQ(B.CaretPosToStrPos({9, 0}), 2) << "X lowered to the line's length";
    EXPECT_EQ(B.CaretPosToStrPos({1, 1}), 3 + bl);
    // A line behind the last one gives the end of the text, and a negative line gives its start.
    EXPECT_EQ(B.CaretPosToStrPos({0, 5}), 3 + bl);
    EXPECT_EQ(B.CaretPosToStrPos({0, -1}), 0);
  }
}

TEST(MemoStrings, EditsByLine) {
  TSyntMemoStrings B;
  // The first line of an empty buffer gets no break, since there is nothing to part it from.
  B.Insert(0, u"y");
  EXPECT_EQ(B.GetTextStr(), u"y");
  EXPECT_EQ(States(B), (std::vector<Integer>{lsNew}));
  B.SetTextStr(u"a");
  B.Add(u"y");
  EXPECT_EQ(B.GetTextStr(), u"a\r\ny");
  B.Insert(0, u"z");
  EXPECT_EQ(B.GetTextStr(), u"z\r\na\r\ny");
  // Caught by hand because the wording of the message is checked as well as the type.
  try {
    B.Insert(5, u"q");
    ADD_FAILURE();
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message, u"Index 5 is out of range");
  }
  // Replaces the line's text only; its break stays.
  B.SetStrings(1, u"AA");
  EXPECT_EQ(B.GetTextStr(), u"z\r\nAA\r\ny");
  EXPECT_THROW(B.SetStrings(5, u"x"), EListError);
  B.Delete(1);
  EXPECT_EQ(B.GetTextStr(), u"z\r\ny");
  // The last line has no break of its own, so the one before it is removed. Otherwise an empty
  // line would be left behind.
  B.Delete(1);
  EXPECT_EQ(B.GetTextStr(), u"z") << "the last line goes with its break";
  EXPECT_THROW(B.Delete(3), EListError);

  B.SetTextStr(u"a\r\n");
  B.Delete(1);
  EXPECT_EQ(B.GetTextStr(), u"a") << "an empty last line is removed";
  EXPECT_EQ(B.Count(), 1);
  B.Delete(0);
  EXPECT_EQ(B.Count(), 0);

  TStringList none;
  B.SetTextStr(u"abc");
  // Even an empty list closes the open last line with a break. With two strings, each of them is
  // followed by its own break.
  B.AddStrings(&none);
  EXPECT_EQ(B.GetTextStr(), u"abc\r\n");
  TStringList two;
  two.Add(u"p");
  two.Add(u"q");
  B.AddStrings(&two);
  EXPECT_EQ(B.GetTextStr(), u"abc\r\np\r\nq\r\n");
}

TEST(MemoStrings, EditsByOffsetKeepBreakPairs) {
  TSyntMemoStrings B;
  B.SetTextStr(u"a\r\nb");
  // Offset 2 lies between CR and LF, so the insertion moves behind the LF.
  B.InsertAt(u"x", 2);
  EXPECT_EQ(B.GetTextStr(), u"a\r\nxb") << "never between CR and LF";
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"a", u"xb"}));

  // A CR typed before an LF, or an LF behind a CR, joins the pair into one break.
  B.SetTextStr(u"a\nb");
  B.InsertAt(u"\r", 1);
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"a", u"b"}));
  B.SetTextStr(u"a\rb");
  B.InsertAt(u"\nx", 2);
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"a", u"xb"}));
  B.SetTextStr(u"a\r\nb");
  // Takes only the CR; the LF left behind still ends the line, so the number of lines stays the
  // same.
  B.DeleteAt(1, 1);
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"a", u"b"}));
  B.SetTextStr(u"a\rx\nb");
  B.DeleteAt(2, 1);
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"a", u"b"})) << "CR and LF meet: one break";
  // A count past the end is cut to the text that is there.
  B.DeleteAt(0, 99);
  EXPECT_EQ(B.Count(), 0) << "an empty text has no lines";
}

// Random edits, some near the last one and some anywhere, on a text large
// enough to span many blocks: the text agrees with a plain string and the line
// starts with a full recount of it.
TEST(MemoStrings, LineStartsAlwaysMatchTheText) {
  // The fixed seed gives the same edits on every run, so a step number in a failure can be reached
  // again.
  std::mt19937 rng(7);
  // Four of the six characters belong to breaks, so pairs are split and joined all the time.
  const String alphabet = u"ab\r\n\r\n";
  String reference;
  for (int i = 0; i < 60000; ++i) reference += alphabet[rng() % alphabet.size()];
  TSyntMemoStrings B;
  B.SetTextStr(reference);
  Integer caret = 0;
  for (int step = 0; step < 3000; ++step) {
    const Integer len = B.TextLength();
    // Half of the steps jump anywhere; the others stay within 20 characters of the last position.
    caret = (rng() % 2) ? Integer(rng() % (len + 1)) : std::clamp<Integer>(caret + Integer(rng() % 41) - 20, 0, len);
    if (rng() % 2) {
      // A deletion on every tenth step may take up to 39999 characters and so span many blocks;
      // the others take at most 4.
      const Integer n = Integer(rng() % (step % 10 == 0 ? 40000 : 5));
      const Integer at = std::min(caret, len);
      B.DeleteAt(at, n);
      reference.erase(size_t(at), size_t(n));
    } else {
      String s;
      // The same on the insertion side: on steps ending in 5 up to 30000 characters, otherwise 1
      // to 4.
      for (int k = 1 + Integer(rng() % (step % 10 == 5 ? 30000 : 4)); k > 0; --k) s += alphabet[rng() % alphabet.size()];
      Integer at = caret;
      // The plain string has to copy the buffer's rule that nothing goes between CR and LF. The
      // buffer itself gets the raw position and must move it on its own.
      if (at > 0 && at < len && reference[size_t(at - 1)] == u'\r' && reference[size_t(at)] == u'\n') ++at;
      B.InsertAt(s, caret);
      reference.insert(size_t(at), s);
    }
    ASSERT_EQ(B.TextLength(), Integer(reference.size())) << "step " << step;
    // The plain string counts from 0 and SubText from 1. A start at the very end is allowed and
    // gives an empty text on both sides.
    const Integer from = Integer(rng() % (reference.size() + 1));
    ASSERT_EQ(B.SubText(from + 1, 50), reference.substr(size_t(from), 50)) << "step " << step;
    // Joining and recounting the whole text costs much more than the checks above, so it is done
    // only every fiftieth step.
    if (step % 50 == 0) {
      ASSERT_EQ(B.Text(), reference) << "step " << step;
      std::vector<Integer> expected;
      CountLines(reference, &expected);
      // The counts must agree before the loop, which uses the buffer's count to index the
      // recounted starts.
      ASSERT_EQ(B.Count(), Integer(expected.size())) << "step " << step;
      for (Integer i = 0; i < B.Count(); ++i) ASSERT_EQ(B.LineStart(i), expected[i] + 1) << "step " << step;
    }
  }
}

TEST(MemoStrings, TextChangedReportsEveryEdit) {
  TSyntMemoStrings B;
  TRecorder rec;
  B.OnTextChanged = Bind(&rec, &TRecorder::TextChanged);
  // Setting the whole text is reported with position -1 and zero counts.
  B.SetTextStr(u"ab");
  // Three characters at offset 1 with one line more, reported as 1, 3, 1. Deletions report a
  // negative count.
  B.InsertAt(u"\r\nx", 1);
  B.DeleteAt(0, 2);  // "\nxb": the LF still breaks
  // Of this empty edit and the next one, one is reported with zeros and the other not at all,
  // which makes four calls in total.
  B.DeleteAt(0, 0);
  B.InsertAt(u"", 0);
  EXPECT_EQ(rec.Calls, (std::vector<std::vector<Integer>>{{-1, 0, 0}, {1, 3, 1}, {0, -2, 0}, {0, 0, 0}}));
}

// As these checks show, 0 is an untouched line, 1 an edited one, 2 a new one, and 3 a changed line
// after the text was marked unmodified.
TEST(MemoStrings, LineStatesFollowEdits) {
  TSyntMemoStrings B;
  B.SetTextStr(u"a\r\nb\r\nc");
  EXPECT_EQ(States(B), (std::vector<Integer>{0, 0, 0}));
  B.InsertAt(u"x", 4);  // inside line 1
  EXPECT_EQ(States(B), (std::vector<Integer>{0, 1, 0}));
  B.InsertAt(u"\r\nn", 1);  // end of line 0: a new line behind it
  EXPECT_EQ(States(B), (std::vector<Integer>{1, 2, 1, 0}));
  B.InsertAt(u"y", 4);  // edit the new line: stays new
  EXPECT_EQ(States(B)[1], lsNew);
  B.DeleteAt(1, 2);  // join lines 0 and 1: the state of line 1 goes
  EXPECT_EQ(States(B), (std::vector<Integer>{1, 1, 0}));
  EXPECT_THROW(B.LineState(3), EListError);
  // Lines that were changed go to 3 instead of back to 0, so they can still be told from lines
  // that were not touched.
  B.SetModified(false);
  EXPECT_EQ(States(B), (std::vector<Integer>{3, 3, 0}));
  B.ResetLineStates(1);
  EXPECT_EQ(States(B), (std::vector<Integer>{3, 0, 0}));
  B.ResetLineStates(0, 0);
  EXPECT_EQ(States(B), (std::vector<Integer>{0, 0, 0}));
}

TEST(MemoStrings, UndoGroups) {
  TSyntMemoStrings B;
  B.AddUndo(0, 0, u"a", u"", false);
  EXPECT_EQ(B.UndoRec(0)->Group, -1) << "outside a group";
  B.BeginUndoGroup();
  EXPECT_EQ(B.CurrentGroup(), 0);
  B.AddUndo(0, 1, u"b", u"", false);
  // An inner group does not get a number of its own, and its end does not close the outer one: the
  // record added after it is still in group 0.
  B.BeginUndoGroup();
  B.AddUndo(1, 1, u"", u"b", true);
  B.EndUndoGroup();
  B.AddUndo(0, 1, u"c", u"", false);
  B.EndUndoGroup();
  EXPECT_EQ(B.CurrentGroup(), -1);
  for (Integer i = 1; i <= 3; ++i) EXPECT_EQ(B.UndoRec(i)->Group, 0);
  B.BeginUndoGroup();
  B.AddUndo(0, 2, u"d", u"", false);
  B.EndUndoGroup();
  EXPECT_EQ(B.UndoRec(4)->Group, 1) << "one more than the newest active record's group";
  EXPECT_EQ(B.UndoRec(2)->RemovedText, u"b");
  EXPECT_TRUE(B.UndoRec(2)->CaretAfter);
  B.EndUndoGroup();  // unbalanced: harmless
  EXPECT_EQ(B.CurrentGroup(), -1);
}

// Undo and redo as the memo executes them, over the buffer's own records.
void Undo(TSyntMemoStrings& B) {
  // Undone records stay at the end of the same list, so the newest active one lies just before
  // them. With 3 records and 1 undone that is index 1.
  TUndoRec* r = B.UndoRec(B.UndoCount() - B.RedoCount() - 1);
  B.SetRedoCount(B.RedoCount() + 1);
  // Kind 0 marks a record that inserted text, which must go before the removed text returns to the
  // same place. A pure deletion has nothing to take out.
  if (r->Kind == 0) B.DeleteAt(r->Pos, Integer(r->InsertedText.size()));
  B.InsertAt(r->RemovedText, r->Pos);
}
void Redo(TSyntMemoStrings& B) {
  // The first undone record follows directly behind the active ones, so there is no minus one
  // here.
  TUndoRec* r = B.UndoRec(B.UndoCount() - B.RedoCount());
  B.SetRedoCount(B.RedoCount() - 1);
  B.DeleteAt(r->Pos, Integer(r->RemovedText.size()));
  if (r->Kind == 0) B.InsertAt(r->InsertedText, r->Pos);
}
void Edit(TSyntMemoStrings& B, Integer Pos, Integer Del, const String& Ins) {
  // Read before the deletion, since the text is gone afterwards. Edits count offsets from 0 and
  // SubText from 1, hence the plus one.
  const String removed = B.SubText(Pos + 1, Del);
  B.DeleteAt(Pos, Del);
  B.InsertAt(Ins, Pos);
  // Kind 1 is used when nothing was inserted; Undo and Redo choose their steps by it.
  B.AddUndo(Ins.empty() ? 1 : 0, Pos, Ins, removed, false);
}

TEST(MemoStrings, UndoRedoRestoreTextAndModified) {
  TSyntMemoStrings B;
  B.SetTextStr(u"one\r\ntwo");
  TRecorder rec;
  B.OnModifiedChanged = Bind(&rec, &TRecorder::ModifiedChanged);
  EXPECT_FALSE(B.Modified());
  Edit(B, 0, 3, u"ONE");
  EXPECT_TRUE(B.Modified());
  // The event marks a change of the flag, not an edit: the next two edits add no call, and the
  // second call comes when the flag drops again.
  EXPECT_EQ(rec.ModifiedCalls, 1);
  Edit(B, 5, 0, u"2\r\n");
  Edit(B, 0, 2, u"");
  EXPECT_EQ(B.GetTextStr(), u"E\r\n2\r\ntwo");
  Undo(B);
  Undo(B);
  EXPECT_EQ(B.GetTextStr(), u"ONE\r\ntwo");
  Redo(B);
  EXPECT_EQ(B.GetTextStr(), u"ONE\r\n2\r\ntwo");
  Undo(B);
  Undo(B);
  EXPECT_EQ(B.GetTextStr(), u"one\r\ntwo");
  EXPECT_FALSE(B.Modified()) << "back at the saved state";
  EXPECT_EQ(rec.ModifiedCalls, 2);

  // Saved after two edits; undo both, edit anew: the saved text cannot come back.
  Redo(B);
  Redo(B);
  // From here on, unmodified means the text after two edits, no longer the original one.
  B.MarkUnmodified();
  EXPECT_FALSE(B.Modified());
  Undo(B);
  Undo(B);
  // A new edit after undoing drops the records that led to the saved text, so no undo or redo can
  // reach it any more.
  Edit(B, 0, 0, u"x");
  Undo(B);
  EXPECT_EQ(B.GetTextStr(), u"one\r\ntwo");
  EXPECT_TRUE(B.Modified()) << "the text differs from what was saved";

  // Clearing the records of a modified text keeps it modified.
  B.MarkUnmodified();
  Edit(B, 0, 0, u"y");
  B.ClearUndo();
  EXPECT_TRUE(B.Modified());
  B.SetModified(false);
  EXPECT_FALSE(B.Modified());
  EXPECT_EQ(B.UndoCount(), 0);
}

// Undo and redo of whole groups: the memo repeats while the next record has the
// group of the one just done.
void UndoGroup(TSyntMemoStrings& B) {
  Integer g;
  // The first record is undone without a check, so the caller must have one. The loop tests the
  // count before it reads the next record. Records made outside a group share the number -1, so a
  // run of them would go in one call.
  do {
    g = B.UndoRec(B.UndoCount() - B.RedoCount() - 1)->Group;
    Undo(B);
  } while (B.UndoCount() - B.RedoCount() > 0 && B.UndoRec(B.UndoCount() - B.RedoCount() - 1)->Group == g);
}
void RedoGroup(TSyntMemoStrings& B) {
  Integer g;
  do {
    g = B.UndoRec(B.UndoCount() - B.RedoCount())->Group;
    // Redo lowers the redo count, so the condition already looks at the record after the one just
    // done.
    Redo(B);
  } while (B.RedoCount() > 0 && B.UndoRec(B.UndoCount() - B.RedoCount())->Group == g);
}

TEST(MemoStrings, UndoAndRedoInGroups) {
  TSyntMemoStrings B;
  B.SetTextStr(u"a\r\nb");
  B.BeginUndoGroup();
  Edit(B, 0, 1, u"first");     // replace by line text
  Edit(B, 5, 0, u"\r\nline");  // a new line
  B.EndUndoGroup();
  B.BeginUndoGroup();
  Edit(B, B.TextLength() - 1, 1, u"");  // delete at the end
  B.EndUndoGroup();
  EXPECT_EQ(B.GetTextStr(), u"first\r\nline\r\n");
  UndoGroup(B);
  EXPECT_EQ(B.GetTextStr(), u"first\r\nline\r\nb");
  UndoGroup(B);
  EXPECT_EQ(B.GetTextStr(), u"a\r\nb");
  // Two records from the first group and one from the second. Redoing the first group uses up two
  // and leaves one.
  EXPECT_EQ(B.RedoCount(), 3);
  EXPECT_FALSE(B.Modified());
  RedoGroup(B);
  EXPECT_EQ(B.GetTextStr(), u"first\r\nline\r\nb");
  EXPECT_EQ(B.RedoCount(), 1);
  EXPECT_EQ(LinesOf(B), (std::vector<String>{u"first", u"line", u"b"}));
  // The last line was deleted and brought back, so it counts as edited although its text is the
  // old one.
  EXPECT_EQ(States(B), (std::vector<Integer>{lsModified, lsNew, lsModified}));
}

TEST(MemoStrings, UndoLimitKeepsModified) {
  TSyntMemoStrings B;
  B.SetTextStr(u"abc");
  B.SetUndoLimit(2);
  Edit(B, 0, 0, u"1");
  Edit(B, 0, 0, u"2");
  // The third record pushes out the oldest, so the insertion of "1" can no longer be undone.
  Edit(B, 0, 0, u"3");
  EXPECT_EQ(B.UndoCount(), 2);
  EXPECT_EQ(B.UndoRec(0)->InsertedText, u"2");
  Undo(B);
  Undo(B);
  EXPECT_EQ(B.GetTextStr(), u"1abc");
  // With all remaining records undone the text is still not "abc", so an empty undo list alone
  // must not clear the flag.
  EXPECT_TRUE(B.Modified());
  B.MarkUnmodified();
  EXPECT_FALSE(B.Modified());
  EXPECT_EQ(B.UndoCount(), 2) << "MarkUnmodified keeps the records";
}

// Takes the length from the stream, because UTF-16 data holds zero bytes that would end a C string
// early.
AnsiString Bytes(TMemoryStream& M) {
  return AnsiString(static_cast<const char*>(M.Memory()), static_cast<size_t>(M.GetSize()));
}

void LoadBytes(TSyntMemoStrings& B, const AnsiString& Data) {
  TMemoryStream m;
  if (!Data.empty()) m.Write(Data.data(), Integer(Data.size()));
  // Writing leaves the position at the end, so it is set back for the load to find the data.
  m.SetPosition(0);
  B.LoadFromStream(&m);
}

TEST(MemoStrings, LoadAndSaveEachCoding) {
  const String text = u"Gr\u00fc\u00dfe \u20ac\r\nline \u4e2d";
  const struct {
    Byte Coding;
    const char* Mark;
  } codings[] = {{tcAnsi, ""}, {tcUnicodeLE, "\xFF\xFE"}, {tcUnicodeBE, "\xFE\xFF"}, {tcUTF8, "\xEF\xBB\xBF"}};
  for (const auto& c : codings) {
    SCOPED_TRACE(int(c.Coding));
    TSyntMemoStrings B;
    B.SetTextStr(text);
    B.SetTextCoding(c.Coding);
    TMemoryStream m;
    B.SaveToStream(&m);
    const AnsiString saved = Bytes(m);
    // None of the marks holds a zero byte, so strlen gives the full length. For ANSI the mark is
    // empty and this check passes trivially.
    ASSERT_EQ(saved.compare(0, strlen(c.Mark), c.Mark), 0) << "byte-order mark";
    TSyntMemoStrings L;
    L.SetTextCoding(9);
    LoadBytes(L, saved);
    EXPECT_EQ(L.TextCoding(), c.Coding);
    if (c.Coding == tcAnsi)
      EXPECT_EQ(L.GetTextStr(), u"Gr\u00fc\u00dfe \u20ac\r\nline ?") << "Windows-1252 lacks the CJK character";
    else
      EXPECT_EQ(L.GetTextStr(), text);
  }
  // Without a mark the bytes are ANSI; UTF-16 reads whole characters only.
  TSyntMemoStrings B;
  // The byte E4 is the letter a with diaeresis in Windows-1252. The x after it is not a hex digit
  // and so ends the escape.
  LoadBytes(B, "\xE4x");
  EXPECT_EQ(B.GetTextStr(), u"\u00e4x");
  B.SetTextCoding(tcUTF8);  // saved again with a mark, it loads as UTF-8
  TMemoryStream again;
  B.SaveToStream(&again);
  EXPECT_EQ(Bytes(again), "\xEF\xBB\xBF\xC3\xA4x");
  LoadBytes(B, Bytes(again));
  EXPECT_EQ(B.GetTextStr(), u"\u00e4x");
  EXPECT_EQ(B.TextCoding(), tcUTF8);
  // The literal is split so that the a is not read as part of the hex escape, and the length is
  // given because of the zero bytes. Seven bytes are the mark, two whole characters and a lone c,
  // which is dropped.
  LoadBytes(B, AnsiString("\xFF\xFE" "a\0b\0c", 7));
  EXPECT_EQ(B.GetTextStr(), u"ab");
  // An empty stream empties the text and keeps the coding.
  B.SetTextCoding(tcUTF8);
  LoadBytes(B, "");
  EXPECT_EQ(B.Count(), 0);
  EXPECT_EQ(B.TextCoding(), tcUTF8);
}

TEST(MemoStrings, LineBreakStyleOnLoadAndSave) {
  TSyntMemoStrings B;
  // LF and CR LF both occur, so no single style fits and saving must return the bytes as they
  // came.
  LoadBytes(B, "a\nb\r\nc\n");
  EXPECT_EQ(B.LineBreakStyle(), lbsKeep) << "mixed";
  TMemoryStream m1;
  B.SaveToStream(&m1);
  EXPECT_EQ(Bytes(m1), "a\nb\r\nc\n");

  LoadBytes(B, "a\nb\nc");
  EXPECT_EQ(B.LineBreakStyle(), lbsLF);
  // Puts a foreign break into a text loaded with LF only; saving turns it into the style found on
  // load.
  B.InsertAt(u"\r\nd", B.TextLength());
  TMemoryStream m2;
  B.SaveToStream(&m2);
  EXPECT_EQ(Bytes(m2), "a\nb\nc\nd") << "every break written as LF";

  LoadBytes(B, "a\rb\r");
  EXPECT_EQ(B.LineBreakStyle(), lbsCR);
  LoadBytes(B, "a\r\nb");
  EXPECT_EQ(B.LineBreakStyle(), lbsCRLF);
  // Setting the style by hand overrides the one found on load and changes how the breaks are
  // written.
  B.SetLineBreakStyle(lbsCR);
  TMemoryStream m3;
  B.SaveToStream(&m3);
  EXPECT_EQ(Bytes(m3), "a\rb");
}

// A stream whose reads fail part way.
class TFailingStream : public TMemoryStream {
 public:
  Integer Read(void* Buffer, Integer Count) override {
    if (GetPosition() >= 3) return 0;
    // Cuts each read so that it ends at byte 3 at the latest; later reads give 0, although the
    // stream's size still counts all the bytes.
    return TMemoryStream::Read(Buffer, std::min<Integer>(Count, 3 - Integer(GetPosition())));
  }
};

TEST(MemoStrings, FailedLoadKeepsThePreviousText) {
  TSyntMemoStrings B;
  B.SetTextStr(u"keep");
  B.SetTextCoding(tcUnicodeLE);
  TFailingStream s;
  // The three readable bytes are exactly the UTF-8 mark, so the failure comes after the coding can
  // be told. Both text and coding must still be the old ones.
  s.Write("\xEF\xBB\xBFhello", 8);
  s.SetPosition(0);
  EXPECT_THROW(B.LoadFromStream(&s), EReadError);
  EXPECT_EQ(B.GetTextStr(), u"keep");
  EXPECT_EQ(B.TextCoding(), tcUnicodeLE);
}

}  // namespace

namespace {

// The text as the view hands it out, piece by piece; fails on a piece that
// does not hold the offset asked for or is as long as a joined text.
String JoinedView(const TSyntMemoStrings& B, Integer& LongestPiece) {
  const TReTextSource& v = B.TextSource();
  String r;
  LongestPiece = 0;
  for (Integer i = 0; i < v.TextLength();) {
    Integer start = -1, count = 0;
    // The piece may start before the offset asked for. The pointer belongs to the start of the
    // piece, so the part already taken is skipped when appending.
    const Char* p = v.TextPiece(i, start, count);
    EXPECT_TRUE(start <= i && i < start + count) << "piece of " << i;
    // The expectation above does not stop the test, so this leaves the loop before a wrong piece
    // is read out of bounds or the loop fails to advance.
    if (!(start <= i && i < start + count)) break;
    r.append(p + (i - start), static_cast<size_t>(start + count - i));
    LongestPiece = std::max(LongestPiece, count);
    i = start + count;
  }
  return r;
}

}  // namespace

TEST(MemoStrings, TextSourceFollowsEditsWithoutJoining) {
  TSyntMemoStrings b;
  String text;
  // More than 300000 characters, far beyond the largest piece allowed below, so the view has to
  // consist of many pieces.
  for (int k = 0; text.size() < 300000; ++k) text += u"procedure P" + IntToStr(k) + u"; begin X := 'a'; end;\r\n";
  b.SetTextStr(text);
  std::mt19937 rng(7);
  TvqRegExpr re;
  re.SetExpression(u"'[^']*'|P\\d+");
  for (int edit = 0; edit < 40; ++edit) {
    const Integer at = static_cast<Integer>(rng() % static_cast<unsigned>(b.TextLength()));
    // Every third edit deletes; the others insert a quoted text or a break with a name, both of
    // which matter to the expression.
    if (edit % 3 == 2)
      b.DeleteAt(at, 5);
    else
      b.InsertAt(edit % 2 ? u"'q'" : u"\r\nP7", at);
    if (edit % 4 == 0) (void)b.Text();  // a reader of the joined text leaves the blocks alone
    Integer longest = 0;
    const String viewed = JoinedView(b, longest);
    ASSERT_EQ(viewed, b.Text());
    EXPECT_LE(longest, 16384) << "blocks are never joined in place";
    // The regular expressions read the view as they read the joined text.
    Integer s1 = std::max(at - 40, 1), e1 = 0, s2 = s1, e2 = 0;
    ASSERT_EQ(re.Search(b.TextSource(), s2, e2), re.Search(b.Text(), s1, e1));
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(e1, e2);
    // Part 0 is the whole match, which must also be readable through the view when it lies across
    // two pieces.
    EXPECT_EQ(re.SubExprText(b.TextSource(), 0), b.SubText(s1, e1 - s1));
  }
}

TEST(MemoStrings, LineStartsOfAWholeTextAcrossBlocks) {
  // A CR LF and a lone CR at the block boundaries count as one break each.
  for (const Integer at : {8191, 8192, 8193, 16383, 16384}) {
    String text(40000, u'x');
    text[static_cast<size_t>(at - 1)] = u'\r';
    text[static_cast<size_t>(at)] = u'\n';
    // A CR without an LF, one block length further on; with 8192 it lands at offset 16384.
    text[static_cast<size_t>(at + 8192)] = u'\r';
    // The text ends with a break, so an empty last line has to be counted as well.
    text.back() = u'\r';
    TSyntMemoStrings b;
    b.SetTextStr(text);
    std::vector<Integer> want;
    CountLines(text, &want);
    // The counts must be equal before the loop indexes the expected starts. Those count from 0,
    // the buffer's from 1.
    ASSERT_EQ(b.Count(), static_cast<Integer>(want.size())) << at;
    for (Integer i = 0; i < b.Count(); ++i) EXPECT_EQ(b.LineStart(i), want[static_cast<size_t>(i)] + 1);
  }
}
