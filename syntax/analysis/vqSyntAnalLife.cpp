// The incremental life cycle of a client analyser: the idle loop, the cut-back
// after an edit, the finishing thread and its hand-over; and the shared text
// source.
#include <algorithm>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/analysis/vqSysUtils.h"

ZEL_IMPLEMENT_CLASS(TSyntFinishThread, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSyntTextSource, u"vqSyntAnal")

// ---- The finishing thread -----------------------------------------------------------

TSyntFinishThread::TSyntFinishThread(TClientSyntAnalyzer* AClient)
    : TThread(true), Collections(std::make_unique<TRangeCollections>()), FClient(AClient) {}

TSyntFinishThread::~TSyntFinishThread() = default;

namespace {
// What the queued hand-over reads: the client it is for, cleared by the client
// when it stops the thread or goes away. Shared between the thread's queued call
// and the client, touched on the user-interface thread only.
struct THandOverTicket {
  TClientSyntAnalyzer* Client = nullptr;
  TSyntFinishThread* Thread = nullptr;
};
}  // namespace

void TSyntFinishThread::Execute() {
  if (Terminated()) return;
  TClientSyntAnalyzer* c = FClient;
  TRangeCollections& out = *Collections;
  {
    c->Lock();
    struct TUnlock {
      TClientSyntAnalyzer* C;
      ~TUnlock() { C->Unlock(); }
    } unlock{c};
    const Integer tokens = c->TokenCount();
    auto tokStart = [&](Integer I) { return c->GetToken(I)->StartPos; };
    auto tokEnd = [&](Integer I) { return c->GetToken(I)->EndPos; };
    auto valid = [&](Integer I) { return I >= 0 && I < tokens; };
    for (Integer i = Update ? -1 : c->SubLexerRangeCount() - 1; i >= 0; --i) {
      if (Terminated()) return;
      TSubLexerRange* s = c->SubLexerRanges(i);
      // An open stretch has no end yet and gives no range.
      if (!s->Rule->Style() || s->EndPos < s->StartPos) continue;
      out.Styles.Add(new TStyledRange(s->StartPos, s->EndPos, s->Rule->Style(), 8));
    }
    TSyntAnalyzer* lexer = c->Owner();
    for (Integer i = Update ? FromRange : 0; i < c->RangeCount(); ++i) {
      if (Terminated()) return;
      TTextRange* r = c->GetRange(i);
      TTagBlockCondition* rule = r->Rule;
      if (!rule) continue;
      const Integer S = r->StartIdx, E = r->EndIdx;
      const bool closed = r->IsClosed();
      if (rule->DrawStaple() && closed) {
        Integer s = S, e = E;
        if (lexer && lexer->OnGetStapleRange) lexer->OnGetStapleRange(c, r, s, e);
        if (e != -1 && valid(s) && valid(e) && tokStart(s) <= tokEnd(e))
          out.Staples.Add(new TBlockStaple(tokStart(s), tokEnd(e), rule), i);
      }
      if (closed && !rule->NotCollapsed()) {
        Integer s = S, e = E;
        if (lexer && lexer->OnGetCollapseRange) lexer->OnGetCollapseRange(c, r, s, e);
        if (e != -1 && valid(s) && valid(e) && tokStart(s) <= tokEnd(e))
          out.Collapsible.Add(new TCollapsibleRange(tokStart(s), tokEnd(e), r->Index), i);
      }
      if (!rule->Style() || rule->DynHighlight() == dhNone) continue;
      std::vector<TStyledRange*> made;
      auto style = [&](Integer From, Integer To) {
        if (From <= To) made.push_back(new TStyledRange(From, To, rule->Style(), 0));
      };
      switch (rule->DynHighlight()) {
        case dhBound:
          if (valid(S)) style(tokStart(S), tokEnd(S));
          if (closed && valid(E)) style(tokStart(E), tokEnd(E));
          break;
        case dhRangeNoBound:
          if (closed && valid(S) && valid(E)) style(tokEnd(S), tokStart(E));
          break;
        case dhRange:
          if (closed && valid(S) && valid(E)) style(tokStart(S), tokEnd(E));
          break;
        default: break;
      }
      if (made.empty()) continue;
      const THighlightPos hp = rule->HighlightPos();
      if (hp != cpAny) {
        TTagBlockCondition* zoneRule = rule->DynSelectMin() ? rule : nullptr;
        auto zone = [&](Integer From, Integer To) {
          if (From <= To) out.Dyno.Add(new TDynoRange(From, To, r, zoneRule), i);
        };
        switch (hp) {
          case cpBound:
            if (valid(S)) zone(tokStart(S), tokStart(S) + 1);
            if (closed && valid(E)) zone(tokEnd(E), tokEnd(E) + 1);
            break;
          case cpBoundTag:
            if (valid(S)) zone(tokStart(S), tokEnd(S));
            if (closed && valid(E)) zone(tokStart(E), tokEnd(E));
            break;
          case cpRange:
          case cpOutOfRange:
            if (closed && valid(S) && valid(E)) zone(tokStart(S), tokEnd(E));
            break;
          case cpBoundTagBegin:
            if (valid(S)) zone(tokStart(S), tokStart(S) + 1);
            if (closed && valid(E)) zone(tokStart(E), tokStart(E) + 1);
            break;
          default: break;
        }
        for (TStyledRange* m : made) m->TextRange = r;
      }
      const Byte flags = static_cast<Byte>((rule->InvertColors() ? 4 : 0) | (rule->Highlight() ? 1 : 0) |
                                           (hp == cpOutOfRange ? 2 : 0));
      for (TStyledRange* m : made) {
        m->Flags = flags;
        out.Styles.Add(m, i);
      }
    }
    for (Integer i = Update ? FromLineBreak : 0; i < c->LineBreakCount(); ++i) {
      if (Terminated()) return;
      TLineBreak* lb = c->LineBreaks(i);
      if (valid(lb->TokenIdx))
        out.LineBreaks.Add(new TLineBreakRange(tokStart(lb->TokenIdx), tokEnd(lb->TokenIdx), lb->Rule), i);
    }
  }
  if (Terminated()) return;
  // The hand-over runs on the user-interface thread; the client may have stopped
  // this thread (or gone) by then, which the ticket tells.
  auto ticket = std::static_pointer_cast<THandOverTicket>(Ticket);
  TThread::Queue([ticket] {
    if (ticket->Client && ticket->Thread) ticket->Client->ThreadTerminated(ticket->Thread);
  });
}

// ---- The life cycle -------------------------------------------------------------------

void TClientSyntAnalyzer::RestartTimer() {
  if (FFinishedFlag || !FOwner) return;
  FTimer->SetEnabled(false);
  const Cardinal delay = FWasFinished ? FOwner->IdleAppendDelay() : FOwner->IdleAppendDelayInit();
  FTimer->SetInterval(std::max<Cardinal>(delay, 1));
  FTimer->SetEnabled(true);
}

bool TClientSyntAnalyzer::RunSeparateBlockPass(bool Pump, bool& Destroyed) {
  Destroyed = false;
  const Integer count = TokenCount();
  // The lexer of the last rule met: neighbouring tokens mostly share rules.
  TRuleCollectionItem* lastRule = nullptr;
  TSyntAnalyzer* lastLexer = nullptr;
  // The text stays put between pumps: an edit in a pump interrupts the pass.
  const String* text = &SourceText();
  // The owner's rules that are always tested, read once for the pass (and
  // again after each pump, where anything may have changed).
  FPassAsked = FOwner->AskedBlockRules();
  FPassAskedLexer = FOwner;
  struct TEndPass {
    TClientSyntAnalyzer* C;
    bool& Gone;
    ~TEndPass() {
      if (!Gone) C->FPassAskedLexer = nullptr;
    }
  } endPass{this, Destroyed};
  for (Integer a = FDeferredFrom + 1; a <= count && a <= TokenCount(); ++a) {
    // The pass reads each token once, in order, from all over the heap.
    if (a + 3 < TokenCount()) __builtin_prefetch(FTokens.At(a + 3));
    TRuleCollectionItem* rule = GetToken(a - 1)->Rule;
    if (rule != lastRule || !rule) {
      lastRule = rule;
      TCollection* c = rule ? rule->Collection() : nullptr;
      // The owner's own rules need no search for their lexer.
      lastLexer = !rule ? nullptr
                  : (c == FOwner->TokenRules() || c == FOwner->BlockRules()) ? FOwner
                                                                               : rule->Lexer();
    }
    TSyntAnalyzer* l = lastLexer;
    if (!l) l = FOwner;
    FOwner->SelectBlock(this, *text, a, l != FOwner);
    if (l != FOwner) l->SelectBlock(this, *text, a, false);
    if (Pump) {
      if (ProcessMessagesFor(this) != 0) {
        Destroyed = true;
        return false;
      }
      if (FInterrupted) return false;
      text = &SourceText();
      FPassAsked = FOwner->AskedBlockRules();
    }
  }
  return true;
}

void TClientSyntAnalyzer::IdleAnalyze(TObject*) {
  if (!FOwner) {
    FTimer->SetEnabled(false);  // its lexer is gone: nothing will be analysed
    return;
  }
  if (FBusy) return;
  FTimer->SetEnabled(false);
  FInterrupted = false;
  FBusy = true;
  Integer p = 0;
  bool reported = false;
  while (!FInterrupted && !FFinishedFlag && FOwner) {
    Integer before = 0;
    try {
      p = std::max(p, NextPos());
      before = p;
      if (!NextToken(SourceText(), p)) {
        if (ProcessMessagesFor(this) != 0) return;  // destroyed or terminating: not a field more
        continue;
      }
      if (FOwner->SeparateBlockAnalysis()) {
        bool destroyed;
        if (!RunSeparateBlockPass(true, destroyed)) {
          if (!destroyed) FBusy = false;
          return;
        }
      }
      Finished();
    } catch (const Exception&) {
      // A failing step is reported once; the loop goes on behind it so that one
      // bad rule or handler does not stop the analysis until the next edit.
      if (!reported && Application) Application->HandleException(this);
      reported = true;
      ++FIdleErrors;
      p = std::max(p, before + 1);
      FLastAnalPos = std::max(FLastAnalPos, p);
      if (p > static_cast<Integer>(SourceText().size()) + 1) {
        bool destroyed;
        try {
          if (!FOwner->SeparateBlockAnalysis() || RunSeparateBlockPass(false, destroyed)) Finished();
        } catch (const Exception&) {
          Finished();
        }
      }
    }
  }
  FBusy = false;
}

void TClientSyntAnalyzer::TextChanged(Integer Pos, Integer Count) {
  if (Pos == -1) {
    Clear();
    return;
  }
  ChangedAtPos(Pos);
  FFixer.Add(Pos, Count);
}

void TClientSyntAnalyzer::ChangedAtPos(Integer Pos) {
  StopThread();
  Lock();
  FFinishedFlag = false;
  FInterrupted = true;
  FTimer->SetEnabled(false);
  TSyntMemoStrings* src = Source();
  Integer c = 0;
  if (!FOwner || src->TextLength() > FOwner->FullRefreshSize()) {
    c = Pos - 1;
    if (FOwner && FOwner->RestartFromLineStart()) {
      const Integer line = src->StrPosToCaretPos(std::max<Integer>(Pos, 0)).Y;
      c = std::min(c, src->LineStart(line) - 1);
    }
  }
  for (Integer i = SubLexerRangeCount() - 1; i >= 0; --i) {
    TSubLexerRange* r = SubLexerRanges(i);
    if (c < r->StartPos) {
      c = std::min(c, r->CondStartPos);
      FSubLexerRanges.Delete(i);
    } else if (c < r->CondEndPos) {
      const Integer oldEnd = r->EndPos;
      r->EndPos = r->CondEndPos = -1;
      c = std::min(c, oldEnd);
    }
  }
  FTokens.ClearFromPos(c, FSavedTokens.Count() == 0 ? &FSavedTokens : nullptr);
  FLastAnalPos = 0;
  const Integer n = TokenCount();
  // The separate block pass may not have reached the cut yet: it resumes where it
  // stopped, not behind tokens it never saw.
  FDeferredFrom = std::min(FDeferredFrom, n);
  for (Integer i = FOpenRanges.Count() - 1; i >= 0; --i) {
    TTextRange* r = OpenRanges(i);
    if (r->StartCondIdx >= n || r->StartIdx >= n || (r->EndIdx != -1 && (r->EndCondIdx >= n || r->EndIdx >= n)))
      DropOpen(i);
  }
  // The ranges that refer to a token cut (filed by reach), from the last one
  // in the list to the first.
  std::vector<std::pair<Integer, TTextRange*>> cut;
  for (size_t b = ReachBucket(n); b < FByReach.size(); ++b)
    for (TTextRange* r : FByReach[b]) {
      if (r->FiledReach < n) continue;
      const Integer i = RangeIndexOf(r);
      if (i >= 0) cut.emplace_back(i, r);
    }
  std::sort(cut.begin(), cut.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  for (const auto& [i, r] : cut) {
    if (r->StartCondIdx >= n || r->StartIdx >= n) {
      FActiveRanges.erase(std::remove(FActiveRanges.begin(), FActiveRanges.end(), r), FActiveRanges.end());
      Unfile(r);
      FRanges.Delete(i);
      NoteRangeChanged(i);
    } else if (r->EndCondIdx >= n || r->EndIdx >= n) {
      r->EndIdx = r->EndCondIdx = -1;
      Refile(r);
      PushOpen(r);
      NoteRangeChanged(i);
    }
  }
  // A range still open may be closed by the analysis from here on: its items
  // are made again.
  for (Integer k = 0; k < FOpenRanges.Count() && FBaseValid; ++k) {
    TTextRange* r = OpenRanges(k);
    const Integer i = RangeIndexOf(r);
    if (i >= 0)
      NoteRangeChanged(i);
    else
      FBaseValid = false;  // not found where its start says: all made again
  }
  // Line breaks are made in token order: only the tail can lie behind the cut.
  while (FLineBreaks.Count() > 0 && LineBreaks(FLineBreaks.Count() - 1)->TokenIdx >= n)
    FLineBreaks.Delete(FLineBreaks.Count() - 1);
  FBaseLineBreaks = std::min(FBaseLineBreaks, FLineBreaks.Count());
  while (FStateChanges.Count() > 0 && static_cast<TRange*>(FStateChanges.Last())->StartPos >= n)
    FStateChanges.Delete(FStateChanges.Count() - 1);
  FState = FStateChanges.Count() > 0 ? static_cast<TRange*>(FStateChanges.Last())->EndPos : 0;
  FStyleCache = -1;
  Unlock();
  RestartTimer();
}

void TClientSyntAnalyzer::Clear() {
  StopThread();
  Lock();
  TParserResults::Clear();
  ClearOpen();
  FRanges.Clear();
  FByReach.clear();
  FLineBreaks.Clear();
  FActiveRanges.clear();
  FCollections = std::make_unique<TRangeCollections>();
  FBaseValid = false;
  FFixer.Clear();
  FSavedTokens.Clear();
  FWasFinished = false;
  FFinishedFlag = false;
  FInterrupted = true;
  FLastAnalPos = 0;
  FDeferredFrom = 0;
  FStyleCache = -1;
  Unlock();
  RestartTimer();
}

void TClientSyntAnalyzer::AnalyzeToPos(Integer A) {
  if (!FOwner || FFinishedFlag || Source()->TextLength() == 0) return;
  const String& text = SourceText();
  Integer p = NextPos();
  // The owner's token rules with a match event, read once for the loop.
  FPassMatchAsked = FOwner->TokenRulesWithEvents();
  FPassMatchLexer = FOwner;
  struct TEndLoop {
    TClientSyntAnalyzer* R;
    ~TEndLoop() { R->FPassMatchLexer = nullptr; }
  } endLoop{this};
  while (p - 1 <= A + 1) {
    if (NextToken(text, p)) {
      if (!FOwner->SeparateBlockAnalysis())
        Finished();
      else if (!FBusy)
        RestartTimer();
      return;
    }
  }
}

void TClientSyntAnalyzer::RequestAnalysisTo(Integer A) {
  if (FSavedTokens.Count() == 0) {
    AnalyzeToPos(A);
    return;
  }
  const Integer b = FFixer.OldToCur(FSavedTokens.Items(0)->StartPos);
  const Integer c = std::max(FFixer.UpperBound(), b);
  AnalyzeToPos(c != 0 && c < A ? c : A);
}

void TClientSyntAnalyzer::CompleteAnalysis() {
  if (!FOwner) return;
  AnalyzeToPos(Source()->TextLength());
  if (FOwner->SeparateBlockAnalysis()) {
    bool destroyed;
    RunSeparateBlockPass(false, destroyed);
    FInterrupted = true;
  }
  Finished();
}

void TClientSyntAnalyzer::Analyze(bool ResetContent) {
  if (FFinishedFlag || !FOwner) return;
  if (ResetContent) {
    const Integer saved = FOwner->FSeparateBlock;
    FOwner->FSeparateBlock = 0;
    try {
      Clear();
      AnalyzeToPos(Source()->TextLength());
    } catch (...) {
      FOwner->FSeparateBlock = saved;
      throw;
    }
    FOwner->FSeparateBlock = saved;
  } else {
    AnalyzeToPos(Source()->TextLength());
  }
}

void TClientSyntAnalyzer::Finished() {
  if (FFinishedFlag) return;
  TParserResults::Finished();
  const Integer len = Source()->TextLength();
  for (Integer i = 0; i < SubLexerRangeCount(); ++i) {
    TSubLexerRange* r = SubLexerRanges(i);
    if (r->EndPos == -1 && r->Rule->GetToTextEnd()) r->EndPos = r->CondEndPos = len;
  }
  CloseAtEnd(0);
  StopThread();
  auto ticket = std::make_shared<THandOverTicket>();
  auto* thread = new TSyntFinishThread(this);
  // Only the items of what changed since the collections shown were made are
  // made again, unless a stretch of a sub-lexer or a lexer event (which may
  // read anything) takes part.
  thread->Update = FBaseValid && SubLexerRangeCount() == 0 && FOwner && !FOwner->OnGetStapleRange &&
                   !FOwner->OnGetCollapseRange;
  thread->FromRange = FBaseRanges;
  thread->FromLineBreak = FBaseLineBreaks;
  ticket->Client = this;
  ticket->Thread = thread;
  thread->Ticket = ticket;
  FTicket = ticket;
  FThread = thread;
  thread->Start();
  FWasFinished = true;
}

void TClientSyntAnalyzer::StopThread() {
  if (!FThread) return;
  TSyntFinishThread* t = FThread;
  FThread = nullptr;
  if (auto ticket = std::static_pointer_cast<THandOverTicket>(FTicket)) ticket->Client = nullptr;
  FTicket.reset();
  t->Terminate();
  // Waits at most until the thread's next check; its collections are freed with it.
  Free(t);
}

void TClientSyntAnalyzer::ThreadTerminated(TObject* Sender) {
  auto* t = static_cast<TSyntFinishThread*>(Sender);
  if (t != FThread) return;
  Lock();
  FFixer.Clear();
  FSavedTokens.Clear();
  if (t->Update) {
    // The latest items go; the thread's take their places as if added after
    // the items kept, as a full build adds them.
    std::vector<std::pair<TRange*, Integer>> made;
    auto update = [&](TRangeCollection& Shown, TRangeCollection& New, Integer From) {
      Shown.Truncate(From);
      New.TakeAll(made);
      for (const auto& m : made) Shown.Add(m.first, m.second);
    };
    TRangeCollections& n = *t->Collections;
    update(FCollections->Styles, n.Styles, t->FromRange);
    update(FCollections->Dyno, n.Dyno, t->FromRange);
    update(FCollections->Collapsible, n.Collapsible, t->FromRange);
    update(FCollections->Staples, n.Staples, t->FromRange);
    update(FCollections->LineBreaks, n.LineBreaks, t->FromLineBreak);
  } else {
    FCollections = std::move(t->Collections);
  }
  FBaseValid = SubLexerRangeCount() == 0;
  FBaseRanges = RangeCount();
  FBaseLineBreaks = LineBreakCount();
  FThread = nullptr;
  FTicket.reset();
  FStyleCache = -1;
  Unlock();
  Free(t);
  RefreshDynamicHighlight();
  if (FClient) FClient->Finished();
}

// ---- The shared text source ---------------------------------------------------------

TSyntTextSource::TSyntTextSource(TComponent* AOwner) : TComponent(AOwner), FLines(new TSyntMemoStrings()) {
  FLines->OnTextChanged = Bind(this, &TSyntTextSource::TextChanged);
}

void TSyntTextSource::BeforeDestruction() {
  delete FClientAnalyzer;
  FClientAnalyzer = nullptr;
  TComponent::BeforeDestruction();
}

TSyntTextSource::~TSyntTextSource() {
  delete FClientAnalyzer;
  delete FLines;
}

void TSyntTextSource::RegisterMembers() {
  Published<TSyntTextSource>()
      .Property(u"Lines", &TSyntTextSource::GetLines, &TSyntTextSource::SetLines)
      .Property(u"SyntaxAnalyzer", &TSyntTextSource::GetSyntaxAnalyzer, &TSyntTextSource::SetSyntaxAnalyzer)
      .Property(u"ReadOnly", &TSyntTextSource::GetReadOnly, &TSyntTextSource::SetReadOnly, Default(false));
}

TStrings* TSyntTextSource::GetLines() const { return FLines; }
void TSyntTextSource::SetLines(TStrings* Value) { FLines->Assign(Value); }

TSyntAnalyzer* TSyntTextSource::GetSyntaxAnalyzer() const {
  return FClientAnalyzer ? FClientAnalyzer->Owner() : nullptr;
}

void TSyntTextSource::SetSyntaxAnalyzer(TSyntAnalyzer* Value) {
  if (Value == GetSyntaxAnalyzer()) return;
  if (FLexer) FLexer->RemoveFreeNotification(this);
  delete FClientAnalyzer;
  FClientAnalyzer = nullptr;
  FLexer = Value;
  if (Value) {
    FClientAnalyzer = Value->CreateClient(this, [this] { return FLines; });
    Value->FreeNotification(this);
  }
  TextChanged(FLines, -1, 0, 0);
  if (FClientAnalyzer)
    FClientAnalyzer->RestartTimer();
  else
    Finished();
}

void TSyntTextSource::AddClient(TComponent* Component) {
  if (!Component || std::find(FLinked.begin(), FLinked.end(), Component) != FLinked.end()) return;
  FLinked.push_back(Component);
  Component->FreeNotification(this);
}

void TSyntTextSource::RemoveClient(TComponent* Component) {
  FLinked.erase(std::remove(FLinked.begin(), FLinked.end(), Component), FLinked.end());
}

Integer TSyntTextSource::CaretPosToStrPos(const TPoint& P) { return FLines->CaretPosToStrPos(P); }
TPoint TSyntTextSource::StrPosToCaretPos(Integer Pos) { return FLines->StrPosToCaretPos(Pos); }
Integer TSyntTextSource::LineLength(Integer Index) { return FLines->LineLength(Index); }

void TSyntTextSource::TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange) {
  if (FClientAnalyzer) FClientAnalyzer->TextChanged(Pos, Count);
  for (Integer i = ClientCount() - 1; i >= 0; --i)
    if (i < ClientCount())
      if (auto* c = dynamic_cast<IvqTextChangedClient*>(FLinked[static_cast<size_t>(i)]))
        c->TextChanged(Sender, Pos, Count, LineChange);
}

void TSyntTextSource::FormatChanged() {
  for (TComponent* c : std::vector<TComponent*>(FLinked))
    if (auto* s = dynamic_cast<IvqSyntClient*>(c)) s->FormatChanged();
}

void TSyntTextSource::Finished() {
  for (TComponent* c : std::vector<TComponent*>(FLinked))
    if (auto* s = dynamic_cast<IvqSyntClient*>(c)) s->Finished();
}

void TSyntTextSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  RemoveClient(AComponent);
  if (AComponent == FLexer) {
    FLexer = nullptr;
    delete FClientAnalyzer;
    FClientAnalyzer = nullptr;
    if (!ComponentState().Contains(csDestroying)) TextChanged(FLines, 0, 0, 0);
  }
}
