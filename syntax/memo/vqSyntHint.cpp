// Hint properties, the memo's hint window and the memo's hint logic.
#include "syntax/memo/vqSyntHint.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "syntax/memo/vqGutter.h"
#include "syntax/memo/vqSyntMemo.h"

// One timer drives the hints: a pointer move outside FHintRect hides the current hint and restarts
// the delay, and when the delay runs out ShowHintFor looks for something to show. The timer's tag
// tells the two waits apart, 0 for the delay before a hint and 1 for the time a hint stays up.
// CalcHintRect measures a hint as preview lines, formatted text or plain text and keeps what it
// measured, and Paint draws from that, so measuring must come first. THintProps holds the
// settings, though its font and colour live in the hint window itself.
ZEL_IMPLEMENT_CLASS(THintProps, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TSyntHintWindow, u"vqSyntMemo")

namespace {
// Measuring and painting share these flags, since a difference would wrap the text at other places
// than the window was sized for. DT_NOPREFIX keeps an ampersand in a hint as a plain character.
constexpr UINT kHintTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
}

// ---- THintProps -----------------------------------------------------------------------

THintProps::THintProps(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {}
TPersistent* THintProps::GetOwner() { return FMemo; }

void THintProps::RegisterMembers() {
  using H = THintProps;
  // The defaults repeat the initial values of the fields in the class, such as 500 for
  // DelayBefore; change both together.
  Published<H>()
      .Property(u"Font", &H::GetFont, &H::SetFont)
      .Property(u"Color", &H::GetColor, &H::SetColor, TypeInfoOf(u"TColor"), Default(static_cast<TColor>(0xC6FFFF)))
      .Property(u"ShowHints", &H::GetShowHints, &H::SetShowHints,
                Default(TSyntShowHints{shScroll, shCollapsed, shGutter, shTokens}))
      .Property(u"DelayBefore", &H::GetDelayBefore, &H::SetDelayBefore, Default(500))
      .Property(u"TimeCollapsed", &H::GetTimeCollapsed, &H::SetTimeCollapsed, Default(10000))
      .Property(u"TimeGutter", &H::GetTimeGutter, &H::SetTimeGutter, Default(5000))
      .Property(u"TimeTokens", &H::GetTimeTokens, &H::SetTimeTokens, Default(10000))
      .Property(u"CollapsedLines", &H::GetCollapsedLines, &H::SetCollapsedLines, Default(20))
      .Property(u"Styles", &H::GetStyles, &H::SetStyles)
      .Property(u"Images", &H::GetImages, &H::SetImages)
      .Property(u"Formated", &H::GetFormated, &H::SetFormated, Default(false))
      .Property(u"ShowFirstLine", &H::GetShowFirstLine, &H::SetShowFirstLine, Default(false));
}

// Nothing is stored here: font and colour go straight to the memo's hint window, which must exist
// before any of these four is called.
TFont* THintProps::GetFont() const { return FMemo->HintWindow()->GetFont(); }
void THintProps::SetFont(TFont* V) { FMemo->HintWindow()->GetFont()->Assign(V); }
TColor THintProps::GetColor() const { return FMemo->HintWindow()->GetColor(); }
void THintProps::SetColor(TColor V) { FMemo->HintWindow()->SetColor(V); }

// The check comes before the write, so a refused value leaves the old one: with a delay of 500,
// setting 0 throws and 500 stays.
void THintProps::SetPositive(Integer& Field, Integer V) {
  if (V <= 0) throw Exception(u"Time must be greater 0");
  Field = V;
}

// The styles are referenced, not owned. This object is no component, so the memo is registered for
// the notice of their destruction.
void THintProps::SetStyles(TSyntStyles* V) {
  if (V == FStyles) return;
  FStyles = V;
  if (V) V->FreeNotification(FMemo);
}

void THintProps::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  FImages = V;
  if (V) V->FreeNotification(FMemo);
}

// Only addresses are compared and nothing is read from C, so C may already be in its destructor.
void THintProps::RemoveReference(TComponent* C) {
  if (C == FStyles) FStyles = nullptr;
  if (C == FImages) FImages = nullptr;
}

// A source of another class is ignored without an error. CollapsedLines, Styles, Images, Formated
// and ShowFirstLine keep the values they had here.
void THintProps::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<THintProps*>(Source);
  if (!s) return;
  SetFont(s->GetFont());
  SetColor(s->GetColor());
  SetShowHints(s->FShowHints);
  SetDelayBefore(s->FDelayBefore);
  SetTimeCollapsed(s->FTimeCollapsed);
  SetTimeGutter(s->FTimeGutter);
  SetTimeTokens(s->FTimeTokens);
}

// ---- TSyntHintWindow ------------------------------------------------------------------

TSyntHintWindow::TSyntHintWindow(TComponent* AOwner, TCustomSyntaxMemo* AMemo) : THintWindow(AOwner), FMemo(AMemo) {}
TSyntHintWindow::~TSyntHintWindow() = default;

// A non-null FPreviewLines is what switches the window to preview mode, even while the list is
// empty. The list owns its entries, so clearing it frees the earlier measurements.
void TSyntHintWindow::SetPreviewLines(Integer First, Integer Last) {
  FPreviewFirst = First;
  FPreviewLast = Last;
  if (FPreviewLines)
    FPreviewLines->Clear();
  else
    FPreviewLines = std::make_unique<TObjectList>(true);
}

// Leaves preview and formatted mode together; a list left behind would make the next hint measure
// as a preview. The renderer goes before the strings because it was given a bare pointer to them.
void TSyntHintWindow::ClearPreview() {
  FPreviewLines.reset();
  FRenderer.reset();
  FRendererLines.reset();
}

// The result starts at 0,0 and the caller moves it into place. Six pixels are taken off before
// measuring and put back at the end: with MaxWidth 300, preview rows 500 wide are cut to 294 and
// the window becomes 300 wide.
TRect TSyntHintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void*) {
  if (MaxWidth <= 0) {
    const TRect o = FMemo->TextAreaOffsets();
    MaxWidth = FMemo->ClientWidth() - o.Left - o.Right;
  }
  MaxWidth -= 6;
  TRect R{0, 0, MaxWidth, 0};
  HandleNeeded();
  TCanvas* c = Canvas();
  if (FPreviewLines) {
    FPreviewLines->Clear();
    R.Right = 0;
    const Integer n = FMemo->GetLines()->Count();
    for (Integer l = FPreviewFirst; l <= FPreviewLast; ++l) {
      // Lines past the end of the buffer add no entry. Paint pairs entry i with line FPreviewFirst
      // + i, which relies on the first line not being negative.
      if (l < 0 || l >= n) continue;
      auto* info = new TLineInfo();
      // The list takes ownership before the line is rendered, so the info is freed even if
      // rendering throws.
      FPreviewLines->Add(info);
      RenderLine(FMemo, c, info, l, rmMeasure, TRect{0, 0, MaxWidth, 0}, TPoint{0, 0});
      // Only the first row of a wrapped line is counted, and Paint gives the line the same height.
      if (info->RowCount() > 0 && !info->RowHeights.empty()) {
        R.Right = std::max(R.Right, std::min(info->MaxRowWidth(), MaxWidth));
        R.Bottom += info->RowHeight(0);
      }
    }
  } else if (FMemo->GetHintProps()->GetFormated()) {
    FRenderer = std::make_unique<TComplexRender>();
    FRendererLines = std::make_unique<TStringList>();
    FRendererLines->SetText(AHint.c_str());
    c->Font()->Assign(GetFont());
    FRenderer->SetCanvas(c);
    FRenderer->SetImages(FMemo->GetHintProps()->GetImages());
    if (TSyntStyles* st = FMemo->GetHintProps()->GetStyles()) FRenderer->SetStyles(st->GetStyles());
    FRenderer->SetFont(GetFont());
    FRenderer->SetColumnSpace(8);
    FRenderer->SetLines(FRendererLines.get());
    R.Right = std::min(R.Right, FRenderer->TotalWidth());
    R.Bottom = FRenderer->TotalHeight();
  } else {
    c->Font()->Assign(GetFont());
    // DT_CALCRECT draws nothing; it wraps at the given width and writes the needed size back into
    // R.
    DrawText(c->GetHandle(), AHint, &R,
             DT_CALCRECT | kHintTextFormat | static_cast<UINT>(DrawTextBiDiModeFlagsReadingOnly()));
  }
  R.Right += 6;
  return R;
}

void TSyntHintWindow::Paint() {
  TCanvas* c = Canvas();
  TRect R = ClientRect();
  c->Brush()->SetColor(GetColor());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(R);
  R.Left += 1;
  // The modes are tested in the same order as in CalcHintRect. In each list R slides down, the
  // bottom of one line becoming the top of the next.
  if (FPreviewLines) {
    for (Integer i = 0; i < FPreviewLines->Count(); ++i) {
      auto* info = static_cast<TLineInfo*>(FPreviewLines->Get(i));
      if (info->RowHeights.empty()) continue;
      R.Bottom = R.Top + info->RowHeight(0);
      RenderLine(FMemo, c, info, FPreviewFirst + i, rmPaint, R, TPoint{0, 0});
      R.Top = R.Bottom;
    }
  } else if (FRenderer) {
    for (Integer i = 0; i < FRenderer->LineCount(); ++i) {
      // Set again for each line, so a brush that DrawLine leaves behind does not colour the next
      // one.
      c->Brush()->SetColor(GetColor());
      R.Bottom = R.Top + FRenderer->LineHeight(i);
      FRenderer->DrawLine(i, R, false);
      R.Top = R.Bottom;
    }
  } else {
    c->Font()->Assign(GetFont());
    c->Brush()->SetStyle(bsClear);
    DrawText(c->GetHandle(), GetText(), &R, kHintTextFormat | static_cast<UINT>(DrawTextBiDiModeFlagsReadingOnly()));
  }
}

void TSyntHintWindow::WndProc(TMessage& Message) {
  if (Message.Msg == WM_NCPAINT) {
    // The frame is a plain rectangle in the window DC's default pen and brush.
    HDC dc = GetWindowDC(Handle());
    ::Rectangle(dc, 0, 0, Width(), Height());
    ReleaseDC(Handle(), dc);
    Message.Result = 0;
    return;
  }
  THintWindow::WndProc(Message);
}

// ---- The memo's hints -----------------------------------------------------------------

void TCustomSyntaxMemo::HideHint() {
  // Without a timer no hint can be up. Otherwise this returns everything to the idle state: tag 0,
  // the delay as interval and the timer off, so that HintMouseMoved has only to enable it.
  if (!FHintTimer) return;
  FHintWindow->ClearPreview();
  FHintTimer->SetTag(0);
  FHintTimer->SetInterval(static_cast<Cardinal>(FHintProps->GetDelayBefore()));
  FHintTimer->SetEnabled(false);
  if (FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
    ShowWindow(FHintWindow->Handle(), SW_HIDE);
  // No point lies in an empty rectangle, so the next pointer move starts a new delay.
  FHintRect = TRect{0, 0, 0, 0};
}

void TCustomSyntaxMemo::ActivateSyntHint(const String& Text, const TRect& R, Integer Time) {
  FHintWindow->ActivateHint(R, Text);
  FHintWindow->Repaint();
  FHintTimer->SetEnabled(false);
  // Time 0: the timer never fires and the hint stays until it is hidden.
  FHintTimer->SetInterval(static_cast<Cardinal>(Time));
  // Tag 1 makes the next firing hide the hint instead of looking for one.
  FHintTimer->SetTag(1);
  FHintTimer->SetEnabled(Time > 0);
}

void TCustomSyntaxMemo::ShowHintAt(const String& Text, TPoint P, Boolean FullWidth, Integer Time) {
  const TPoint s = ClientToScreen(P);
  const Integer desk = Screen->DesktopWidth();
  // On a desktop 1920 wide with the point at 1800, the limit is 1915 with FullWidth and 115
  // without. A full-width hint 400 wide would end at 2200, so it moves left by 285 and starts at
  // 1515. A limit of 0 or less makes CalcHintRect use the memo's text width.
  const Integer maxWidth = FullWidth ? desk - 5 : desk - s.X - 5;
  TRect R = FHintWindow->CalcHintRect(maxWidth, Text);
  OffsetRect(&R, s.X, s.Y);
  if (R.Right > desk - 5) OffsetRect(&R, desk - 5 - R.Right, 0);
  ActivateSyntHint(Text, R, Time);
}

void TCustomSyntaxMemo::ShowGutterHint(const String& Text, const TRect& R) {
  FHintRect = R;
  ShowHintAt(Text, TPoint{R.Left, R.Bottom}, true, FHintProps->GetTimeGutter());
}

void TCustomSyntaxMemo::ShowCollapsedHint(Integer Line, const TRect& R) {
  const TCollapsedRange* c = FCollapsed.FindByLine(Line);
  if (!c) return;
  // A folded block hides the lines after its first one (LineCount counts that too).
  const Integer n = std::min(c->LineCount - 1, FHintProps->GetCollapsedLines());
  if (FHintProps->GetShowFirstLine())
    FHintWindow->SetPreviewLines(Line, Line + n);
  else
    FHintWindow->SetPreviewLines(Line + 1, Line + n);
  FHintRect = R;
  Integer top, bottom;
  LineTopBottom(Line, top, bottom);
  // The text is empty because the window draws memo lines. SetPreviewLines must have run by now,
  // as ShowHintAt measures at once.
  ShowHintAt(u"", TPoint{FTextAreaOffsets.Left, bottom - 1}, false, FHintProps->GetTimeCollapsed());
}

void TCustomSyntaxMemo::DoGetTokenHint(Integer TokenIndex, String& HintText) {
  if (OnGetTokenHint) OnGetTokenHint(this, TokenIndex, HintText);
}

// The rectangle, row and hint are copied out because the objects are released before the list is
// used.
void TCustomSyntaxMemo::GutterHintObjects(Integer Line, std::vector<TGutterHintObject>& List) {
  CollectLineObjects(Line);
  for (TCustomGutterObject* o : LineObjects()) List.push_back(TGutterHintObject{o->ImageRect, o->GetSubLine(), o->GetHint()});
  ReleaseLineObjects();
}
TRect TCustomSyntaxMemo::GutterFoldButtonRect(Integer Top, Integer Bottom) {
  return FGutter->GetVisible() ? FGutter->ExpandButtonRect(Top, Bottom) : TRect{0, 0, 0, 0};
}
Integer TCustomSyntaxMemo::GutterHintWidth() { return FGutter->GetVisible() ? FGutter->GetWidth() : 0; }

Boolean TCustomSyntaxMemo::ShowGutterObjectHint(Integer Line, TPoint P, const std::vector<TGutterHintObject>& List) {
  TLineInfo* info = Line < GetLines()->Count() ? GetLineInfo(Line) : nullptr;
  Integer top, bottom;
  LineTopBottom(Line, top, bottom);
  for (const TGutterHintObject& o : List) {
    if (IsRectEmpty(&o.ImageRect) || o.Hint.empty()) continue;
    FHintRect = o.ImageRect;
    bool hit = false;
    // With the first row from 100 to 116, rows 16 high and an image 10 high, the first
    // continuation row gives a rectangle from 119 to 129.
    if (o.SubLine == -2 && info) {
      // The image stands on every continuation row of a wrapped line.
      Integer rowTop = top + info->RowHeight(0);
      for (Integer k = 1; k < info->RowCount() && !hit; ++k) {
        const Integer h = info->RowHeight(k), ih = o.ImageRect.Height();
        FHintRect = TRect{o.ImageRect.Left, rowTop + (h - ih) / 2, o.ImageRect.Right, rowTop + (h - ih) / 2 + ih};
        hit = PtInRect(&FHintRect, P);
        rowTop += h;
      }
    } else {
      hit = PtInRect(&FHintRect, P);
    }
    if (hit) {
      ShowHintAt(o.Hint, TPoint{P.X, P.Y + 16}, true, FHintProps->GetTimeGutter());
      return true;
    }
  }
  return false;
}

void TCustomSyntaxMemo::ShowHintFor(TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  const TPoint cp = ClientToCaret(P.X, P.Y);
  Integer top = 0, bottom = 0;
  LineTopBottom(cp.Y, top, bottom);
  // A point in the gutter never falls through to the text hints, even when nothing is found there.
  if (P.X < GutterHintWidth()) {
    // The gutter: the fold button of a folded block previews it; else the objects.
    const TRect b = GutterFoldButtonRect(top, bottom);
    if (!IsRectEmpty(&b) && PtInRect(&b, P) && FCollapsed.FindByLine(cp.Y) &&
        FHintProps->GetShowHints().Contains(shCollapsed)) {
      ShowCollapsedHint(cp.Y, b);
      return;
    }
    std::vector<TGutterHintObject> objs;
    if (FHintProps->GetShowHints().Contains(shGutter)) GutterHintObjects(cp.Y, objs);
    ShowGutterObjectHint(cp.Y, P, objs);
    return;
  }
  // The label of a folded block: a preview of what it hides.
  if (FCollapseStyle != csLineSeparator) {
    Integer y = P.Y;
    const Integer l = LineAtY(y);
    Integer anchor = 0;
    String label;
    if (l >= 0 && l < lines->Count()) CollapseText(l, anchor, label);
    if (!label.empty()) {
      const TPoint ext = RenderLine(this, Canvas(), GetLineInfo(l), l, rmCollapseHit, LineRect(l), TPoint{P.X, y});
      if (ext.X != 0) {
        const TPoint a = CaretToClient(StrPosToCaretPos(anchor));
        ShowCollapsedHint(l, TRect{a.X, a.Y, a.X + ext.X, a.Y + ext.Y});
        return;
      }
    }
  }
  // A text margin near the pointer.
  const Integer cw = DefaultCharSize().cx;
  for (Integer i = 0; i < FTextMargins->Count(); ++i) {
    TvqTextMargin* m = FTextMargins->Items(i);
    if (!m->GetVisible() || m->GetHint().empty()) continue;
    // Position is in pixels when AbsolutePos is set and in character columns otherwise. With the
    // text starting at 20, characters 8 wide, position 80 and a scroll of 10 columns, x is 20 in
    // the first case and 580 in the second.
    const Integer x = FTextAreaOffsets.Left + (FTextMargins->GetAbsolutePos() ? m->GetPosition() - cw * FScrollPosX
                                                                               : cw * (m->GetPosition() - FScrollPosX));
    if (std::abs(x - P.X) < 3) {
      FHintRect = TRect{P.X - 5, P.Y - 5, P.X + 5, P.Y + 5};
      ShowHintAt(m->GetHint(), TPoint{P.X + 5, P.Y + 5}, false, FHintProps->GetTimeGutter());
      return;
    }
  }
  // A token the application has a hint for.
  TClientSyntAnalyzer* client = ClientAnalyzer();
  if (!client || !FHintProps->GetShowHints().Contains(shTokens)) return;
  if (cp.Y < 0 || cp.Y >= lines->Count() || cp.X < 0 || cp.X >= LineLength(cp.Y)) return;
  const Integer pos = CaretPosToStrPos(cp);
  const Integer ti = client->TokenAtPos(pos);
  if (ti < 0) return;
  String hint;
  DoGetTokenHint(ti, hint);
  if (hint.empty()) return;
  TSyntToken* t = client->GetToken(ti);
  const TPoint s = CaretToClient(StrPosToCaretPos(t->StartPos)), e = CaretToClient(StrPosToCaretPos(t->EndPos));
  TRect R{s.X, s.Y, e.X, e.Y};
  // A token over several rows has no single box, so the rectangle spans the text area and the hint
  // opens under the pointer instead of under the token.
  if (s.Y < e.Y) {
    R.Left = FTextAreaOffsets.Left;
    R.Right = ClientWidth() - FTextAreaOffsets.Right;
  }
  R.Bottom += RowHeightAt(StrPosToCaretPos(t->EndPos));
  FHintRect = R;
  const TPoint at = s.Y < e.Y ? TPoint{P.X, P.Y + 16} : TPoint{R.Left, R.Bottom};
  ShowHintAt(hint, at, true, FHintProps->GetTimeTokens());
}

void TCustomSyntaxMemo::HintTimerFired(TObject*) {
  UpdateCaret();
  if (FHintTimer->GetTag() == 1) {
    HideHint();
    FHintTimer->SetEnabled(false);
    return;
  }
  // Switched off before the search, since a hint that is found turns the timer on again for its
  // own display time.
  FHintTimer->SetEnabled(false);
  TPoint p;
  GetCursorPos(&p);
  ShowHintFor(ScreenToClient(p));
}

void TCustomSyntaxMemo::HintMouseMoved(Integer X, Integer Y) {
  // Inside FHintRect the hint stays up. Elsewhere each move restarts the interval, so a hint needs
  // the pointer to rest for the full delay.
  if (!FHintTimer || PtInRect(&FHintRect, TPoint{X, Y})) return;
  HideHint();
  FHintTimer->SetEnabled(true);
}

void vqSyntHint_Initialize() {
  // The names must stand in the order of the enum's values.
  DeclareSetType<TSyntShowHints>(
      u"TSyntShowHints",
      DeclareEnumType<TSyntShowHint>(u"TSyntShowHint", {u"shScroll", u"shCollapsed", u"shGutter", u"shTokens"},
                                     u"vqSyntMemo"));
}
