// The hyperlink highlighter and the scanning machinery of memo highlighters.
#include "syntax/memo/vqExtHighlight.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/win/ShellAPI.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/analysis/vqSysUtils.h"
#include "syntax/analysis/vqZRegExpr.h"

// Finds links in a memo's text, keeps them as ranges, paints them and opens the one under a
// Ctrl+click. An edit enters through TextChanged, which moves the stored offsets, queues the
// touched words and restarts the timer. Its tick runs Scan, which feeds stretches to the virtual
// ScanSpan, where the rules are tried and finds go to AddRange. Painting and mouse handling only
// read that range list. The range list, the pending list and the scanned limit describe the same
// text, so they must be shifted or emptied together.
ZEL_IMPLEMENT_CLASS(THltRange, u"vqExtHighlight")
ZEL_IMPLEMENT_CLASS(THyperlinkRange, u"vqExtHighlight")
ZEL_IMPLEMENT_CLASS(TCustomHighlighter, u"vqExtHighlight")
ZEL_IMPLEMENT_CLASS(THyperlinkRule, u"vqExtHighlight")
ZEL_IMPLEMENT_CLASS(THyperlinkRuleCollection, u"vqExtHighlight")
ZEL_IMPLEMENT_CLASS(THyperlinkHighlighter, u"vqExtHighlight")

namespace {
constexpr Cardinal kRescanDelay = 200;  // ms after the last edit or restart

// Where offset P of the text before an edit at Pos (Count inserted, or -Count
// deleted) lies after it: behind the edit it moves, inside a deleted stretch
// it lands on the edit.
Integer ShiftOffset(Integer P, Integer Pos, Integer Count) {
  // With an insertion of 5 at offset 10, P=9 stays and P=10 becomes 15. With 4 characters deleted
  // at 10, P=20 becomes 16, while P=12 would give 8 and is held at 10.
  if (P < Pos) return P;
  if (Count >= 0) return P + Count;
  return std::max(Pos, P + Count);
}
}  // namespace

// The command is expanded when the link is found, because the rule's match groups are overwritten
// by its next match. Rule is a plain pointer that the range does not own. Without a rule the style
// index is -1, which selects the highlighter's own style.
THyperlinkRange::THyperlinkRange(Integer AStartPos, Integer AEndPos, THyperlinkRule* ARule, const String& ACommand)
    : THltRange(AStartPos, AEndPos, ARule ? ARule->GetStyleIndex() : -1), Command(ACommand), Rule(ARule) {}

// ---- TCustomHighlighter -------------------------------------------------------------

TCustomHighlighter::TCustomHighlighter(TComponent* AOwner)
    : TComponent(AOwner),
      FStyle(new TSyntaxFormat(nullptr)),
      FRanges(new TRangeList(false)),
      FPending(new TRangeList(true)),
      FTimer(new TTimer(this)) {
  // The timer stays off until Restart, so a new highlighter does no work before it has an editor,
  // an edit or an activation. It is owned by this component and therefore not deleted in the
  // destructor.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kRescanDelay);
  FTimer->SetOnTimer(Bind(this, &TCustomHighlighter::TimerTick));
  FStyle->OnChange = Bind(this, &TCustomHighlighter::StyleChanged);
}

TCustomHighlighter::~TCustomHighlighter() {
  // A scan running inside the message pump learns here that it must stop.
  UnregisterMessageClient(this);
  if (FEditor) {
    FEditor->RemoveClient(this);
    FEditor->RemoveFreeNotification(this);
    FEditor->Invalidate();
  }
  delete FPending;
  delete FRanges;
  delete FStyle;
}

void TCustomHighlighter::RegisterMembers() {}

void TCustomHighlighter::SetStyles(TSyntStyles* Value) {
  if (Value == FStyles) return;
  if (FStyles) FStyles->RemoveFreeNotification(this);
  // Ranges store only a style index, so exchanging the style set needs a repaint and no rescan.
  // The free notification lets Notification drop the pointer when the set is destroyed first.
  FStyles = Value;
  if (Value) Value->FreeNotification(this);
  Repaint();
}

void TCustomHighlighter::SetEditor(TCustomSyntaxMemo* Value) {
  if (Value == FEditor) return;
  // Must come before FEditor changes: the offsets belong to the old memo's text, and the repaint
  // inside Clear has to reach the old memo to remove its links from view.
  Clear();
  if (FEditor) {
    FEditor->RemoveClient(this);
    FEditor->RemoveFreeNotification(this);
  }
  FEditor = Value;
  if (Value) {
    Value->AddClient(this);
    Value->FreeNotification(this);
  }
  if (FAutoRun) Restart();
}

void TCustomHighlighter::SetActive(Boolean Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (!Value)
    Clear();
  else if (FAutoRun)
    Restart();
}

void TCustomHighlighter::SetHighlighting(Boolean Value) {
  if (Value == FHighlighting) return;
  // The ranges are kept while highlighting is off. StylesAt merely stops reporting them, so
  // Ctrl+click still finds links and switching back on needs no scan.
  FHighlighting = Value;
  Repaint();
}

void TCustomHighlighter::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEditor) {
    // The memo is going away, so it is only forgotten and no client call is made on it. A Scan
    // that is pumping messages at this moment sees the null pointer on its next pass and ends.
    FEditor = nullptr;
    FTimer->SetEnabled(false);
    FRanges->Clear();
    FPending->Clear();
    FScannedTo = 0;
  }
  if (AComponent == FStyles) FStyles = nullptr;
}

void TCustomHighlighter::Repaint() {
  if (FEditor && !FEditor->ComponentState().Contains(csDestroying)) FEditor->Invalidate();
}

void TCustomHighlighter::Clear() {
  FScannedTo = 0;
  FPending->Clear();
  FRanges->Clear();
  Repaint();
}

void TCustomHighlighter::Restart() {
  // Switching off and on starts the delay again, so steady typing keeps postponing the scan. Edits
  // at 0, 150 and 300 ms lead to one scan at about 500 ms.
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
}

void TCustomHighlighter::StyleChanged(TObject*) { Repaint(); }

void TCustomHighlighter::TimerTick(TObject*) {
  // Makes the timer fire once per Restart. It is stopped before the scan, which pumps messages and
  // could otherwise receive further ticks.
  FTimer->SetEnabled(false);
  Scan(true);
}

THltRange* TCustomHighlighter::RangeAtPos(Integer Pos) const {
  const Integer i = FRanges->RangeAt(Pos);
  return i < 0 ? nullptr : static_cast<THltRange*>(FRanges->Items(i));
}

void TCustomHighlighter::AddRange(THltRange* Range) {
  // NextAt gives the first range that covers the new start or lies behind it. Deleting at i brings
  // the next one to the same index, so i stays put until a range starts at or behind the new end.
  // A range starting exactly at EndPos only touches and is kept.
  Integer i = FRanges->NextAt(Range->StartPos);
  while (i >= 0 && i < FRanges->Count() && FRanges->Items(i)->StartPos < Range->EndPos) FRanges->Delete(i);
  FRanges->Add(Range);
}

Integer TCustomHighlighter::StylesAt(Integer Pos, TStyleEntries* List) {
  if (!FHighlighting) return -1;
  const Integer i = FRanges->NextAt(Pos);
  if (i < 0) return -1;
  auto* r = static_cast<THltRange*>(FRanges->Items(i));
  // Nothing is styled at Pos itself, and the answer tells the caller where to ask again. For a
  // range 20..30, Pos 12 answers 20 without an entry, and Pos 25 adds the entry and answers 30.
  if (r->StartPos > Pos) return r->StartPos;
  // The highlighter's own style is the fallback when the rule names none, when no style set is
  // attached, or when the index lies beyond the set, as after styles were removed from it.
  TSyntaxFormat* st = FStyle;
  if (r->StyleIndex >= 0 && FStyles && r->StyleIndex < FStyles->GetStyles()->Count())
    st = FStyles->GetStyles()->Items(r->StyleIndex);
  AddStyleEntry(List, st, r->StartPos, 0, r->EndPos);
  return r->EndPos;
}

void TCustomHighlighter::TextChanged(TObject*, Integer Pos, Integer Count, Integer) {
  // Without a usable edit position the offsets cannot be shifted, and an inactive highlighter
  // keeps none, so everything is dropped and the text counts as unscanned.
  if (!FActive || Pos < 0) {
    Clear();
  } else {
    FRanges->ContentChanged(Pos, Count);
    // The stretches still to rescan and the scanned limit follow the text too,
    // or the next scan would look at the wrong characters.
    for (Integer i = FPending->Count() - 1; i >= 0; --i) {
      TRange* r = FPending->Items(i);
      r->StartPos = ShiftOffset(r->StartPos, Pos, Count);
      r->EndPos = ShiftOffset(r->EndPos, Pos, Count);
      if (r->EndPos <= r->StartPos) FPending->Delete(i);
    }
    // Text inserted right at the limit lies behind it: it is still unscanned.
    if (FScannedTo > Pos) FScannedTo = ShiftOffset(FScannedTo, Pos, Count);
    if (FEditor) {
      TSyntMemoStrings* lines = FEditor->GetLines();
      const Integer len = lines->TextLength();
      // Widens the edit to the blanks around it, since one character can make or break a link
      // anywhere in its word. Inserting X at offset 7 into "go to abc now" gives "aXbc": start
      // moves from 7 to 6 and end from 8 to 10.
      Integer start = std::min(Pos, len), end = std::min(Count > 0 ? Pos + Count : Pos, len);
      // CharAt takes string positions: the character before offset start is start.
      while (start > 0 && !IsSpaceChar(lines->CharAt(start))) --start;
      while (end < len && !IsSpaceChar(lines->CharAt(end + 1))) ++end;
      // A word starting at or behind the limit needs nothing, as the main scan will reach it. One
      // wholly before the limit is queued. One that reaches the limit pulls it back to the word's
      // start: with the limit at 200, a word at 190..205 sets it to 190.
      if (start < FScannedTo) {
        if (end < FScannedTo) {
          // An edit that leaves only blanks around it yields an empty stretch, and there is
          // nothing to scan in it.
          if (end > start) FPending->Add(new TRange(start, end));
        } else {
          FScannedTo = start;
        }
      }
    }
  }
  if (FAutoRun) Restart();
}

void TCustomHighlighter::Scan(Boolean InIdle) {
  // Scan can be entered again from the message pump it runs itself. The inner call returns at
  // once, and the outer loop picks up newly queued edits because it reads the list and the limit
  // afresh on each pass.
  if (FScanning || !FActive || !FEditor) return;
  FScanning = true;
  try {
    for (;;) {
      if (!FEditor) break;
      // Fetched again on every pass, as are the length and the first pending stretch: messages
      // handled after the previous chunk may have edited the text or deleted the stretch.
      const String& text = FEditor->GetLines()->Text();
      const Integer len = static_cast<Integer>(text.size());
      // The text may have become shorter than the limit or than queued stretches, so both are cut
      // to the present length before use.
      FScannedTo = std::min(FScannedTo, len);
      while (FPending->Count() > 0 && FPending->Items(0)->StartPos >= len) FPending->Delete(0);
      if (FScannedTo >= len && FPending->Count() == 0) break;
      if (FPending->Count() == 0) {
        const Integer e = std::min(FScannedTo + ChunkSize, len);
        // The +1 and -1 convert between offsets and string positions. From limit 0 the span is
        // positions 1 to 200. A link of 30 characters at position 195 makes ScanSpan answer 225
        // and the limit 224, so the next chunk starts behind the link.
        FScannedTo = std::max(ScanSpan(text, FScannedTo + 1, e + 1) - 1, e);
      } else {
        TRange* r = FPending->Items(0);
        const Integer e = std::min(r->EndPos, len);
        // A long stretch is worked off from its front, one chunk per pass, so the memo stays
        // responsive. For 1000..1500 the first pass moves StartPos to 1200, or further when a link
        // crosses that point.
        if (InIdle && e - r->StartPos > ChunkSize) {
          const Integer stop = ScanSpan(text, r->StartPos + 1, r->StartPos + ChunkSize + 1) - 1;
          r->StartPos = stop;
          if (r->StartPos >= r->EndPos) FPending->Delete(0);
        } else {
          ScanSpan(text, r->StartPos + 1, e + 1);
          FPending->Delete(0);
        }
      }
      if (InIdle) {
        const Integer rc = ProcessMessagesFor(this);
        // Even resetting FScanning or repainting would touch the freed object, so this leaves the
        // function directly instead of the loop.
        if (rc == 2) return;  // destroyed meanwhile: nothing of ours may be touched
        if (rc == 1) break;
      }
    }
  } catch (...) {
    // A flag left set would make every later Scan return at once.
    FScanning = false;
    throw;
  }
  FScanning = false;
  Repaint();
}

Integer TCustomHighlighter::TextPosAt(Integer X, Integer Y) {
  if (!FEditor) return -1;
  const TPoint p = FEditor->ClientToCaret(X, Y);
  // The caret can stand below the last line or right of a line's end, where no character lies
  // under the mouse. Such points must not count as a hit on a link.
  if (p.Y < 0 || p.Y >= FEditor->GetLines()->Count() || p.X >= FEditor->LineLength(p.Y)) return -1;
  return FEditor->CaretPosToStrPos(p);
}

Boolean TCustomHighlighter::MouseDown(TMouseButton, TShiftState, Integer, Integer) { return false; }

void TCustomHighlighter::GetCursor(Integer X, Integer Y, TShiftState Shift, TCursor& Cursor) {
  if (!Shift.Contains(ssCtrl) || !FActive || !FEditor) return;
  const Integer pos = TextPosAt(X, Y);
  if (pos >= 0 && RangeAtPos(pos)) Cursor = crHandPoint;
}

// ---- THyperlinkRule ----------------------------------------------------------------

THyperlinkRule::THyperlinkRule(TCollection* Collection) : TSyntCollectionItem(Collection), FRegExpr(new TvqRegExpr()) {
  FRegExpr->SetModifierFlags(MaskModI | MaskModG | MaskModM | MaskModX);
  InitDefaultName();
}

THyperlinkRule::~THyperlinkRule() { delete FRegExpr; }

void THyperlinkRule::RegisterMembers() {
  Published<THyperlinkRule>()
      .Property(u"Expression", &THyperlinkRule::GetExpression, &THyperlinkRule::SetExpression)
      .Property(u"ShellCommand", &THyperlinkRule::GetShellCommand, &THyperlinkRule::SetShellCommand)
      .Property(u"StyleIndex", &THyperlinkRule::GetStyleIndex, &THyperlinkRule::SetStyleIndex, Default(-1));
}

String THyperlinkRule::GetExpression() const { return FRegExpr->Expression(); }

void THyperlinkRule::SetExpression(const String& Value) {
  SetRuleExpression(FRegExpr, Value);
  // Reported even when the expression is unchanged, unlike the other setters, which return early
  // on an equal value.
  Changed(false);
}

void THyperlinkRule::SetShellCommand(const String& Value) {
  if (Value == FShellCommand) return;
  FShellCommand = Value;
  Changed(false);
}

void THyperlinkRule::SetStyleIndex(Integer Value) {
  if (Value == FStyleIndex) return;
  FStyleIndex = Value;
  Changed(false);
}

Integer THyperlinkRule::Match(const String& Text, Integer Pos) {
  // Tried for each enabled rule at nearly every position, so a failing expression counts as no
  // match and does not abort the whole scan. A successful match leaves its groups in FRegExpr for
  // Substitute.
  if (FRegExpr->Expression().empty()) return 0;
  try {
    return FRegExpr->MatchLength(Text, Pos);
  } catch (...) {
    return 0;
  }
}

String THyperlinkRule::Substitute(const String& Text) const { return FRegExpr->Substitute(Text, FShellCommand); }

void THyperlinkRule::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<THyperlinkRule*>(Source)) {
    FRegExpr->SetExpression(S->FRegExpr->Expression());
    FShellCommand = S->FShellCommand;
    Changed(false);
    return;
  }
  TSyntCollectionItem::Assign(Source);
}

THyperlinkRuleCollection::THyperlinkRuleCollection(TPersistent* AOwner)
    : TTypedSyntCollection(THyperlinkRule::StaticClass(), AOwner) {}

// ---- THyperlinkHighlighter ----------------------------------------------------------

THyperlinkHighlighter::THyperlinkHighlighter(TComponent* AOwner)
    : TCustomHighlighter(AOwner), FRules(new THyperlinkRuleCollection(this)) {
  // Ranges point at their rules and hold commands expanded from them. Any change in the collection
  // therefore drops all ranges, so none keeps a removed rule or an outdated command.
  FRules->OnUpdate = [this](TSyntCollection*, TSyntCollectionItem*) { Clear(); };
  TSyntaxFormat* st = GetStyle();
  st->SetFormatType(ftFontAttr);
  st->SetBgColor(clNone);
  st->GetFont()->SetColor(clBlue);
  st->GetFont()->SetStyle(TFontStyles{fsUnderline});
  // A highlighter created at run time starts without rules and finds nothing until some are loaded
  // or added.
  if (ComponentState().Contains(csDesigning)) AddDefaultRules();
}

THyperlinkHighlighter::~THyperlinkHighlighter() {
  // The rules go first; their change must not reach a half-destroyed highlighter.
  FRules->OnUpdate = nullptr;
  delete FRules;
}

void THyperlinkHighlighter::RegisterMembers() {
  using H = THyperlinkHighlighter;
  Published<H>()
      .Property(u"Rules", &H::GetRules, &H::SetRules)
      .Property(u"Style", &H::GetStyle, &H::SetStyle)
      .Property(u"Styles", &H::GetStyles, &H::SetStyles)
      .Property(u"Editor", &H::GetEditor, &H::SetEditor)
      .Property(u"Active", &H::GetActive, &H::SetActive, Default(true))
      .Property(u"AutoRun", &H::GetAutoRun, &H::SetAutoRun, Default(true))
      .Property(u"Highlighting", &H::GetHighlighting, &H::SetHighlighting, Default(true))
      .Event(u"OnExecute", &H::OnExecute);
}

void THyperlinkHighlighter::AddDefaultRules() {
  struct TDefault {
    const char16_t *Name, *Command, *Expression;
  };
  static const TDefault kRules[] = {
      {u"http & ftp", u"\\0",
       uR"re((https?|ftp)://[\w\d\-]+(\.[\w\d\-]+)+(:\d\d?\d?\d?\d?)?(((/~?[%+\w\d\-\\\.]*)+)*)(\?[^\s=&"']+=[^\s=&"']+(&[^\s=&"']+=[^\s=&"']+)*)?(\#[\w\d\-=,%+]+)?)re"},
      {u"http (www)", u"http://\\0",
       uR"re(www(\.[\w\d\-]+)+(:\d\d?\d?\d?\d?)?(((/~?[%+\w\d\-\\\.]*)+)*)(\?[^\s=&"]+=[^\s=&"']+(&[^\s=&"']+=[^\s=&"']+)*)?(\#[\w\d\-=,%+]+)?)re"},
      {u"e-mail (mailto)", u"\\0", uR"re(mailto:\s*[_a-z\d\-\.]+@[_a-z\d\-]+(\.[_a-z\d\-]+)+)re"},
      {u"e-mail", u"mailto:\\0", uR"re(\b[_a-z\d\-\.]+@[_a-z\d\-]+(\.[_a-z\d\-]+)+)re"},
  };
  // Groups the changes to the four rules into one update. EndUpdate must also run on failure, or
  // the collection would stay locked in its updating state.
  FRules->BeginUpdate();
  try {
    for (const TDefault& d : kRules) {
      THyperlinkRule* r = FRules->Add();
      r->SetDisplayName(d.Name);
      r->SetShellCommand(d.Command);
      r->SetExpression(d.Expression);
    }
  } catch (...) {
    FRules->EndUpdate();
    throw;
  }
  FRules->EndUpdate();
}

Integer THyperlinkHighlighter::ScanSpan(const String& Text, Integer FromPos, Integer ToPos) {
  Integer p = FromPos;
  const Integer n = FRules->Count();
  while (p < ToPos) {
    Integer len = 0;
    for (Integer i = 0; i < n && len == 0; ++i) {
      THyperlinkRule* rule = FRules->Items(i);
      if (!rule->Enabled()) continue;
      // The command must be substituted before this rule matches again. A match at position 5 with
      // length 10 becomes the range 4..14, and the walk goes on at 15; without a match it advances
      // one character. Only the start is tested against ToPos, so a link may run past it.
      len = rule->Match(Text, p);
      if (len > 0)
        AddRange(new THyperlinkRange(p - 1, p - 1 + len, rule,
                                     rule->GetShellCommand().empty() ? String() : rule->Substitute(Text)));
    }
    p += len > 0 ? len : 1;
  }
  return p;
}

Boolean THyperlinkHighlighter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!GetActive() || !Shift.Contains(ssCtrl) || Button != mbLeft) return false;
  const Integer pos = TextPosAt(X, Y);
  auto* r = pos >= 0 ? dynamic_cast<THyperlinkRange*>(RangeAtPos(pos)) : nullptr;
  return r ? Execute(r) : false;
}

Boolean THyperlinkHighlighter::Execute(THyperlinkRange* Range) {
  if (!Range) return false;
  if (OnExecute) {
    // Saved before the handler runs, because Range may be deleted by it. Afterwards the range is
    // looked up by this offset and compared by pointer alone, so it is not read until it is known
    // to be in the list still.
    const Integer start = Range->StartPos;
    Boolean handled = false;
    OnExecute(this, Range, handled);
    if (handled) return true;
    // The handler may have edited the text: the range it was given can be gone.
    const Integer i = Ranges()->RangeAt(start);
    if (i < 0 || Ranges()->Items(i) != Range) return false;
  }
  if (!Range->Rule || Range->Rule->GetShellCommand().empty()) return false;
  const String target = OpenableLinkTarget(Range->Command);
  if (target.empty()) return false;
  HWND owner = nullptr;
  // Handles are used only where they already exist, since asking for one could create the window.
  // The main form is preferred as owner, then the memo; otherwise the call has no owner window.
  if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
    owner = Application->MainForm()->Handle();
  else if (GetEditor() && GetEditor()->HandleAllocated())
    owner = GetEditor()->Handle();
  ShellExecuteW(owner, u"open", target, u"", u"", SW_SHOWNORMAL);
  return true;
}

// ---- Link targets ---------------------------------------------------------------------

String OpenableLinkTarget(const String& Command) {
  String s = Command;
  while (!s.empty() && IsSpaceChar(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && IsSpaceChar(s[b])) ++b;
  s.erase(0, b);
  if (s.empty()) return String();
  // Outer blanks are gone by now, so a line break at the end of a match does no harm, while a
  // control character left inside rejects the whole target.
  for (Char c : s)
    if (c < 0x20 || c == 0x7F) return String();
  auto startsWith = [&](const char16_t* Prefix) {
    const std::size_t n = std::char_traits<char16_t>::length(Prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      Char c = s[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
      if (c != Prefix[i]) return false;
    }
    return true;
  };
  auto hasRest = [&](std::size_t From) { return From < s.size() && !IsSpaceChar(s[From]); };
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://"}) {
    if (!startsWith(scheme)) continue;
    const std::size_t n = std::char_traits<char16_t>::length(scheme);
    // A URL names a host and holds no blanks.
    for (std::size_t i = n; i < s.size(); ++i)
      if (IsSpaceChar(s[i])) return String();
    return hasRest(n) && s[n] != u'/' ? s : String();
  }
  if (startsWith(u"mailto:")) {
    // 7 is the length of "mailto:". In "mailto:  a@b" i stops at 9 and two blanks are erased,
    // giving "mailto:a@b". Blanks further on reject the target, as does a missing @.
    std::size_t i = 7;
    while (i < s.size() && IsSpaceChar(s[i])) ++i;
    s.erase(7, i - 7);
    for (std::size_t k = 7; k < s.size(); ++k)
      if (IsSpaceChar(s[k])) return String();
    return s.find(u'@', 7) != String::npos && hasRest(7) ? s : String();
  }
  // Unlike the web schemes, file URLs and paths may contain blanks, since file names do.
  if (startsWith(u"file://")) return hasRest(7) ? s : String();
  // An absolute path is a document to open, never a program to run with arguments:
  // it reaches the opener as one argument like every other target.
  if (s[0] == u'/') return s;
  // Everything else is refused, including relative names, bare words and unlisted schemes, and
  // Execute then answers False without opening anything.
  return String();
}

void vqExtHighlight_Initialize() {
  // Registration lets a form being loaded find the class by its name.
  RegisterClasses({THyperlinkHighlighter::StaticClass()});
}
