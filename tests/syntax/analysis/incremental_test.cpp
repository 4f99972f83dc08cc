// The incremental life cycle on the virtual clock: the idle delays, the cut-back
// after an edit, equality with a full analysis after any edits, the finishing
// thread's hand-over, and clients or lexers going away at awkward moments.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Forms.h"
#include "platform/win/Windows.h"
#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

// Each test gets its own lexer, with words as type 2, symbols as type 3 and a begin to end range.
// The analyses are locals of the test body, so they are gone before the destructor frees the
// lexer.
struct Incremental : ::testing::Test {
  TSyntAnalyzer* L = new TSyntAnalyzer(nullptr);
  void SetUp() override {
    AddRule(L, u"word", u"", 2, u"[a-z]+");
    AddRule(L, u"sym", u"", 3, u"[;()]");
    AddOpenClose(L, u"begin", u"end");
  }
  ~Incremental() override { Free(L); }
};

TEST_F(Incremental, FirstAnalysisAfterTheInitialDelayAndAnEditAfterTheLaterOne) {
  TClientLog log;
  TAnalysis an(L, u"begin a end", &log);
  // The first analysis is due after 50 virtual milliseconds, so 49 must leave no tokens and one
  // more must bring all three. After an edit the delay is 200, tested the same way with 199 and 1.
  AdvanceClock(49);
  EXPECT_EQ(an.Client->TokenCount(), 0);
  AdvanceClock(1);
  EXPECT_EQ(an.Client->TokenCount(), 3);
  EXPECT_TRUE(an.Client->IsFinished());
  ASSERT_TRUE(WaitHandOver(log, 1));
  EXPECT_EQ(log.FinishedThread, MainThreadID) << "the hand-over runs on the main thread";
  // Position 7 is directly behind a, which the new text could have lengthened, so that token is
  // dropped too and only begin is kept.
  an.Buffer->InsertAt(u" b", 7);
  EXPECT_FALSE(an.Client->IsFinished());
  AdvanceClock(199);
  EXPECT_EQ(an.Client->TokenCount(), 1) << "begin stays; the token before the edit went";
  AdvanceClock(1);
  EXPECT_EQ(an.Client->TokenCount(), 4);
  EXPECT_TRUE(WaitHandOver(log, 2));
  an.Buffer->SetTextStr(u"x");
  AdvanceClock(49);
  EXPECT_EQ(an.Client->TokenCount(), 0) << "a replaced text starts again with the initial delay";
  AdvanceClock(1);
  EXPECT_EQ(an.Client->TokenCount(), 1);
}

TEST_F(Incremental, AnEditCutsBackTokensAndReopensTheRangesBehindIt) {
  L->Formats()->Add()->SetDisplayName(u"W");
  // Words need a style here, because the check of the old styles further down would otherwise find
  // no entry.
  L->TokenRules()->Items(0)->SetStyleName(u"W");
  TClientLog log;
  TAnalysis an(L, u"begin a end begin bb end begin c end", &log);
  an.Client->CompleteAnalysis();
  ASSERT_TRUE(WaitHandOver(log, 1));
  ASSERT_EQ(an.Client->RangeCount(), 3);
  // bb is token 4, so tokens 0 to 3 remain. The first range, tokens 0 to 2, is untouched; the
  // second starts at token 3 and loses its end; the third started behind the edit and is gone.
  an.Buffer->InsertAt(u"x", 19);  // inside bb
  EXPECT_EQ(an.Client->TokenCount(), 4) << "begin a end begin: the token holding the edit and all behind went";
  ASSERT_EQ(an.Client->RangeCount(), 2);
  EXPECT_EQ(an.Client->GetRange(0)->EndIdx, 2) << "a range ending before the edit stays closed";
  EXPECT_EQ(an.Client->GetRange(1)->EndIdx, -1) << "the range around the edit is open again";
  EXPECT_EQ(an.Client->OpenRangeCount(), 1);
  // Until the next hand-over the text behind the edit shows the old styles, shifted.
  TStyleEntries styles;
  // The letter c stood at 31 and the insertion moved it to 32, so its shifted style entry starts
  // at 32 and the answer 33 is the position behind it.
  EXPECT_EQ(an.Client->TokenStyleAt(32, &styles), 33);
  ASSERT_EQ(styles.Count(), 1);
  auto* e = static_cast<TStyleEntry*>(styles.Items(0));
  EXPECT_EQ(e->StartPos, 32);
  EXPECT_EQ(e->Style, L->Formats()->ItemByName(u"W"));
  an.Client->CompleteAnalysis();
  ASSERT_TRUE(WaitHandOver(log, 2));
  EXPECT_EQ(an.Client->SavedTokens()->Count(), 0);
}

TEST_F(Incremental, RestartFromLineStartAndFullRefreshSizeWidenTheCut) {
  TAnalysis an(L, u"begin a\r\nend x y z");
  an.Client->CompleteAnalysis();
  L->SetRestartFromLineStart(true);
  // The second line starts at 9 and the edit lies at 15, so end and x, which stand before the
  // edit, are dropped as well, leaving begin and a.
  an.Buffer->InsertAt(u"q", 15);  // in the middle of the second line
  EXPECT_EQ(an.Client->TokenCount(), 2) << "the second line is analysed again from its start";
  an.Client->CompleteAnalysis();
  // The size is far above the length of the text, so the next edit discards every token.
  L->SetFullRefreshSize(1000000);
  an.Buffer->InsertAt(u"q", 15);
  EXPECT_EQ(an.Client->TokenCount(), 0);
}

// Tokens, their rules, ranges and the collections handed over, layer by layer.
std::vector<std::string> Signature(TAnalysis& A) {
  // Flattens an analysis into strings, so that two of them can be compared with one equality and a
  // mismatch prints readably. The analysis must be complete before the call, since only the
  // hand-over is waited for here.
  std::vector<std::string> s = A.Tokens();
  for (Integer i = 0; i < A.Client->TokenCount(); ++i)
    s.push_back(A.Client->GetToken(i)->Rule ? StringToUtf8(A.Client->GetToken(i)->Rule->GetName()) : "-");
  for (const auto& r : A.Ranges()) s.push_back(r);
  while (A.Client->ThreadRunning()) CheckSynchronize(1);
  // The thread may have queued its hand-over just before it ended, so the queue is run once more
  // before the collections are read.
  CheckSynchronize(0);
  const TRangeCollections& c = A.Client->Collections();
  const TRangeCollection* all[] = {&c.Styles, &c.Dyno, &c.Collapsible, &c.Staples, &c.LineBreaks};
  for (const TRangeCollection* col : all) {
    // Marks the start of each collection, so equal ranges in different collections cannot pass for
    // each other.
    s.push_back("|");
    for (Integer k = 0; k < col->LayerCount(); ++k) {
      s.push_back("layer");
      for (Integer i = 0; i < col->Layers(k)->Count(); ++i) {
        const TRange* r = col->Layers(k)->Items(i);
        std::string e = std::to_string(r->StartPos) + ".." + std::to_string(r->EndPos);
        // The casts add whatever detail the range's class offers; one range can pass several of
        // them and gets each part in this fixed order.
        if (auto* cr = dynamic_cast<const TCollapsibleRange*>(r)) e += " #" + std::to_string(cr->RangeIndex);
        if (auto* st = dynamic_cast<const TBlockStaple*>(r)) e += " " + StringToUtf8(st->Rule->GetName());
        if (auto* sr = dynamic_cast<const TStyledRange*>(r)) e += " f" + std::to_string(sr->Flags);
        s.push_back(e);
      }
    }
  }
  return s;
}

// Random edits of Base with the snippets, analysed now and then, handed over
// now and then; every tenth step the results equal a fresh full analysis.
void EditAtRandom(TSyntAnalyzer* Lexer, const String& Base, const std::vector<String>& Snippets, unsigned Seed,
                  int Steps) {
  // A fixed seed and plain remainders of this generator give the same edits on each run, so a
  // failing step can be repeated. Adding or removing a draw changes the whole sequence behind it.
  std::mt19937 rng(Seed);
  TAnalysis an(Lexer, Base);
  for (int step = 0; step < Steps; ++step) {
    const Integer len = an.Buffer->TextLength();
    // The remainder is taken of len + 1, so the position may equal the length: an insertion then
    // appends, and a deletion is cut down to zero characters.
    const Integer pos = static_cast<Integer>(rng() % static_cast<unsigned>(len + 1));
    // About one edit in three deletes, 1 to 6 characters at most; an empty text gets an insertion
    // instead.
    if (rng() % 3 == 0 && len > 0)
      an.Buffer->DeleteAt(pos, std::min<Integer>(len - pos, 1 + static_cast<Integer>(rng() % 6)));
    else
      an.Buffer->InsertAt(Snippets[rng() % Snippets.size()], pos);
    switch (rng() % 4) {
      // Stops the analysis at a random place, so the next edit may fall before, at or behind the
      // part already analysed.
      case 0: an.Client->AnalyzeToPos(static_cast<Integer>(rng() % static_cast<unsigned>(an.Buffer->TextLength() + 1))); break;
      // 250 is more than both idle delays, 50 and 200, so the idle loop gets its turn.
      case 1: AdvanceClock(250); break;
      case 2:
        // Finished and handed over: the next edits update those collections.
        an.Client->CompleteAnalysis();
        while (an.Client->ThreadRunning()) CheckSynchronize(1);
        CheckSynchronize(0);
        break;
      default: break;  // several edits in a row
    }
    // Steps 9, 19, 29 and so on are compared. The edited analysis goes on afterwards with its own
    // state, so an error that builds up over many edits can still show.
    if (step % 10 == 9) {
      an.Client->CompleteAnalysis();
      TAnalysis fresh(Lexer, an.Buffer->Text());
      fresh.Client->CompleteAnalysis();
      // On a mismatch this leaves only the helper; the calling test goes on to its next statement.
      ASSERT_EQ(Signature(an), Signature(fresh)) << "after step " << step << ": " << StringToUtf8(an.Buffer->Text());
    }
  }
}

TEST_F(Incremental, AfterAnyEditsTheResultsEqualAFullAnalysisOfTheFinalText) {
  auto* pascal = new TSyntAnalyzer(nullptr);
  pascal->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  // The lone quote, the single braces and the unpaired begin and end; are there on purpose: one
  // such edit can change how all the text behind it is read.
  EditAtRandom(pascal,
               u"procedure A(x: Integer);\r\nbegin\r\n  if x > 0 then begin x := x - 1; end;\r\nend;\r\n"
               u"{ note }\r\nfunction B: String; begin try Result := 'a'; finally end; end;\r\nbegin A(1); end.",
               {u"begin ", u"end;", u" ", u"x", u"'", u"{", u"}", u"procedure P; ", u"\r\n", u"case"}, 20261227, 400);
  Free(pascal);
}

// Line breaks and highlighted bounds go through the same updates.
TEST_F(Incremental, LineBreaksAndHighlightedRangesFollowEditsAsAFullAnalysis) {
  TSyntaxFormat* mark = AddStyle(L, u"Mark", clRed, {});
  // The fixture adds the begin rule first, so it is item 0.
  TTagBlockCondition* open = L->BlockRules()->Items(0);
  open->SetStyle(mark);
  open->SetDynHighlight(dhBound);
  open->SetHighlightPos(cpBound);
  open->SetDrawStaple(true);
  // A semicolon yields a line break and each x a range without an end rule, so that Signature has
  // more than the plain begin to end ranges to compare.
  TTagBlockCondition* breaks = L->BlockRules()->Add();
  breaks->SetBlockType(btLineBreak);
  AddCond(breaks, 0, u";");
  TTagBlockCondition* whole = L->BlockRules()->Add();
  whole->SetDisplayName(u"whole");
  whole->SetStyle(mark);
  whole->SetDynHighlight(dhRange);
  AddCond(whole, 0, u"x");
  whole->SetNoEndRule(true);
  EditAtRandom(L, u"begin a ; x begin b end ; end\r\nbegin ( c ) end x ;",
               {u"begin ", u"end ", u" ; ", u"x ", u"\r\n", u"q"}, 17, 300);
}

// Holds the finishing thread inside the lexer's collapse-range event.
struct TSlowBounds : TObject {
  // Set by the finishing thread and read by the test, hence atomic. SeenRule is a plain string,
  // written before Done, so it may be read only once Done is true.
  std::atomic<bool> Entered{false}, Done{false};
  std::atomic<int> Calls{0};
  int DelayMs = 100;
  String SeenRule;
  void Bounds(TClientSyntAnalyzer*, TTextRange* Range, Integer&, Integer&) {
    ++Calls;
    // Raised before the sleep, so the test can act while the thread is still inside the event;
    // DelayMs is the time it has for that.
    Entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    SeenRule = Range->Rule->GetName();  // the rules must still be there
    Done = true;
  }
};

// Polls for about five seconds without running the main-thread queue, so a hand-over cannot slip
// in while a test waits for the thread.
bool WaitFor(const std::atomic<bool>& Flag) {
  for (int i = 0; i < 5000 && !Flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Flag;
}

TEST_F(Incremental, AnEditWhileTheThreadRunsCancelsItsHandOver) {
  TSlowBounds slow;
  L->OnGetCollapseRange = Bind(&slow, &TSlowBounds::Bounds);
  TClientLog log;
  TAnalysis an(L, u"begin a end", &log);
  an.Client->CompleteAnalysis();
  ASSERT_TRUE(WaitFor(slow.Entered));
  // Made while the thread sleeps in the event. The check behind it does not wait, so the edit
  // itself must have brought the thread to an end before returning.
  an.Buffer->InsertAt(u"b ", 6);
  EXPECT_FALSE(an.Client->ThreadRunning());
  // Waits the full 300 milliseconds when all is well, because it expects nothing to arrive.
  EXPECT_FALSE(WaitHandOver(log, 1, 300)) << "a stopped thread never hands over";
  // Removes the slow handler between two runs, when no thread can be calling it.
  L->OnGetCollapseRange = nullptr;
  an.Client->CompleteAnalysis();
  // The log counts from its creation, so reaching 1 only now also shows that the cancelled run
  // delivered nothing.
  EXPECT_TRUE(WaitHandOver(log, 1));
}

TEST_F(Incremental, FreeingALexerStopsItsClientsThreadsFirst) {
  TSlowBounds slow;
  L->OnGetCollapseRange = Bind(&slow, &TSlowBounds::Bounds);
  TAnalysis an(L, u"begin a end");
  an.Client->CompleteAnalysis();
  ASSERT_TRUE(WaitFor(slow.Entered));
  // The thread is still asleep in the event here, so freeing the lexer has to wait for it; Done is
  // checked without any wait of its own. L becomes null, so the fixture does not free the lexer a
  // second time.
  FreeAndNil(L);
  EXPECT_TRUE(slow.Done) << "the thread finished reading the rules before they were freed";
  EXPECT_EQ(slow.SeenRule, u"open");
  EXPECT_EQ(an.Client->Owner(), nullptr);
  AdvanceClock(500);  // a client without a lexer stays idle
}

// Deletes the client from inside the idle loop's message pump.
struct TKiller : TObject {
  std::unique_ptr<TClientSyntAnalyzer>* Victim = nullptr;
  HWND Window = nullptr;
  int Matches = 0;
  void Match(TObject*, TParserResults*, const String&, Integer, Integer&) {
    // Match runs inside the client's own analysis, so the deletion is posted and happens when the
    // idle loop next pumps messages. Testing for exactly 3 posts it once, with words still unread.
    if (++Matches == 3) PostMessage(Window, WM_USER + 7, 0, 0);
  }
};

TEST_F(Incremental, AClientDestroyedInsideItsPumpIsLeftAlone) {
  TKiller killer;
  TAnalysis an(L, u"a b c d e f g h");
  // Points at the test's own smart pointer, so the reset in the window procedure also empties
  // an.Client.
  killer.Victim = &an.Client;
  killer.Window = AllocateHWnd([&](TMessage& M) {
    if (M.Msg == WM_USER + 7) killer.Victim->reset();
  });
  L->TokenRules()->Items(0)->OnMatchToken = Bind(&killer, &TKiller::Match);
  AdvanceClock(60);
  EXPECT_EQ(an.Client, nullptr);
  EXPECT_EQ(L->ClientCount(), 0);
  // Gives any timer or queued call left by the deleted client the chance to fire and show itself.
  AdvanceClock(500);
  DeallocateHWnd(killer.Window);
}

// Raises once from a token rule's match event.
struct TFailOnce : TObject {
  int Calls = 0;
  void Match(TObject*, TParserResults*, const String&, Integer, Integer&) {
    // Only the second call raises, so a later attempt at the same text succeeds.
    if (++Calls == 2) throw EConvertError(u"rule handler failed");
  }
};

TEST_F(Incremental, AnErrorInTheIdleLoopIsReportedOnceAndAnalysisGoesOn) {
  TFailOnce fail;
  L->TokenRules()->Items(0)->OnMatchToken = Bind(&fail, &TFailOnce::Match);
  ClearHeadlessMessageBoxes();
  TAnalysis an(L, u"begin aa bb cc end");
  AdvanceClock(50);
  EXPECT_TRUE(an.Client->IsFinished()) << "the loop went on behind the failing step";
  EXPECT_EQ(an.Client->IdleErrorCount(), 1);
  int reported = 0;
  // Counts the boxes that carry this message and passes over others.
  for (const auto& b : HeadlessMessageBoxes())
    if (b.Text.find(u"rule handler failed") != String::npos) ++reported;
  EXPECT_EQ(reported, 1);
  // The second match, aa, raised and is still in the list, so the failing step cost no token.
  EXPECT_EQ(an.Texts(), (std::vector<std::string>{"begin", "aa", "bb", "cc", "end"}))
      << "the step after the failing one reads on";
  EXPECT_EQ(an.Client->RangeCount(), 1);
}

TEST(ChangeFixer, MapsPositionsThroughTheEditsSinceTheBuild) {
  TChangeFixer f;
  // The first edit inserts 3 characters at 5, the second removes 4 at 20, counted in the text
  // after the first. So 10 becomes 13, 30 becomes 33 and then 29, and 18 becomes 21, which lies in
  // the removed part and falls back to 20.
  f.Add(5, 3);
  f.Add(20, -4);
  const std::pair<Integer, Integer> oldToCur[] = {{10, 13}, {4, 4}, {18, 20}, {30, 29}};
  for (auto [from, to] : oldToCur) EXPECT_EQ(f.OldToCur(from), to) << from;
  // Position 6 lies inside the 3 inserted characters, which the old text never had, so it maps to
  // the place of the insertion, 5.
  EXPECT_EQ(f.CurToOld(6), 5);
  EXPECT_EQ(f.CurToOld(13), 10);
  EXPECT_EQ(f.UpperBound(), 20);
  f.Clear();
  EXPECT_EQ(f.OldToCur(10), 10);
}

TEST(TextSource, SharesOneAnalysisAndTellsItsMemos) {
  auto* owner = new TComponent(nullptr);
  auto* lexer = new TSyntAnalyzer(owner);
  AddRule(lexer, u"word", u"", 2, u"[a-z]+");
  auto* src = new TSyntTextSource(owner);
  // Stands in for a memo: it hears of finished analyses through one interface and of text changes
  // through the other, and counts both.
  struct TMemo : TComponent, IvqSyntClient, IvqTextChangedClient {
    explicit TMemo(TComponent* O) : TComponent(O) {}
    int Fin = 0, Changes = 0;
    void FormatChanged() override {}
    void Finished() override { ++Fin; }
    void TextChanged(TObject*, Integer, Integer, Integer) override { ++Changes; }
  };
  auto* memo = new TMemo(owner);
  src->AddClient(memo);
  src->Lines()->SetTextStr(u"one two");
  EXPECT_EQ(memo->Changes, 1);
  src->SetSyntaxAnalyzer(lexer);
  ASSERT_NE(src->ClientAnalyzer(), nullptr);
  src->ClientAnalyzer()->CompleteAnalysis();
  EXPECT_EQ(src->ClientAnalyzer()->TokenCount(), 2);
  src->SetSyntaxAnalyzer(nullptr);
  EXPECT_EQ(src->ClientAnalyzer(), nullptr);
  // Nothing runs the main-thread queue after CompleteAnalysis, so the one call counted here comes
  // from taking the lexer away.
  EXPECT_EQ(memo->Fin, 1) << "without a lexer the memos repaint unstyled";
  src->SetSyntaxAnalyzer(lexer);
  // The lexer is freed while still assigned, so the source has to drop its client without being
  // asked.
  Free(lexer);
  EXPECT_EQ(src->ClientAnalyzer(), nullptr) << "a freed lexer takes its client with it";
  Free(owner);
}

}  // namespace
