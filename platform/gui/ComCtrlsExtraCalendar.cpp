// The month calendar and the date-time picker with its drop-down calendar.
#include <algorithm>
#include <cmath>

#include "platform/gui/ComCtrlsExtra.h"
#include "platform/gui/ComCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(ECommonCalendarError, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TMonthCalColors, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCommonCalendar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TMonthCalendar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TDateTimePicker, u"ComCtrls")

using namespace comctrls_detail;

namespace {

TDateTime DayOf(TDateTime D) { return std::trunc(D); }
TDateTime TimeOf(TDateTime D) { return std::fabs(D - std::trunc(D)); }

Integer Wrap(Integer V, Integer Lo, Integer Hi) {
  Integer N = Hi - Lo + 1;
  return Lo + (((V - Lo) % N) + N) % N;
}

String Pad2(Integer V) { return (V < 10 ? u"0" : u"") + IntToStr(V); }

// The first and last day of the month that holds Day.
TDateTime MonthStart(TDateTime Day) {
  Word Y, M, D;
  DecodeDate(Day, Y, M, D);
  return EncodeDate(Y, M, 1);
}
TDateTime MonthEnd(TDateTime Day) {
  Word Y, M, D;
  DecodeDate(Day, Y, M, D);
  return EncodeDate(Y, M, DaysInAMonth(Y, M));
}

Integer DayOfYear(TDateTime Day) {
  Word Y, M, D;
  DecodeDate(Day, Y, M, D);
  return static_cast<Integer>(Day - EncodeDate(Y, 1, 1)) + 1;
}

}  // namespace

// ---- TMonthCalColors -----------------------------------------------------------------------
void TMonthCalColors::RegisterMembers() {
  PTypeInfo Colour = TypeInfoOf(u"TColor");
  Published<TMonthCalColors>()
      .Property(u"BackColor", &TMonthCalColors::GetBackColor, &TMonthCalColors::SetBackColor, Colour,
                Default(clWindow))
      .Property(u"TextColor", &TMonthCalColors::GetTextColor, &TMonthCalColors::SetTextColor, Colour,
                Default(clWindowText))
      .Property(u"TitleBackColor", &TMonthCalColors::GetTitleBackColor, &TMonthCalColors::SetTitleBackColor, Colour,
                Default(clActiveCaption))
      .Property(u"TitleTextColor", &TMonthCalColors::GetTitleTextColor, &TMonthCalColors::SetTitleTextColor, Colour,
                Default(clWhite))
      .Property(u"MonthBackColor", &TMonthCalColors::GetMonthBackColor, &TMonthCalColors::SetMonthBackColor, Colour,
                Default(clWhite))
      .Property(u"TrailingTextColor", &TMonthCalColors::GetTrailingTextColor,
                &TMonthCalColors::SetTrailingTextColor, Colour, Default(clInactiveCaptionText));
}

void TMonthCalColors::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TMonthCalColors*>(Source)) {
    FBackColor = S->FBackColor;
    FTextColor = S->FTextColor;
    FTitleBackColor = S->FTitleBackColor;
    FTitleTextColor = S->FTitleTextColor;
    FMonthBackColor = S->FMonthBackColor;
    FTrailingTextColor = S->FTrailingTextColor;
    if (FOwner) FOwner->Invalidate();
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TMonthCalColors::GetOwner() { return FOwner; }

void TMonthCalColors::Set(TColor& Field, TColor Value) {
  Field = Value;
  if (FOwner) FOwner->Invalidate();
}

// ---- TCommonCalendar -----------------------------------------------------------------------
TCommonCalendar::TCommonCalendar(TComponent* AOwner) : TCustomControl(AOwner) {
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FCalColors = new TMonthCalColors(this);
}

TCommonCalendar::~TCommonCalendar() { delete FCalColors; }

void TCommonCalendar::SetMinDate(TDateTime Value) {
  Value = DayOf(Value);
  if (!Streaming(this) && Value != 0 && FMaxDate != 0 && Value > FMaxDate)
    throw ECommonCalendarError(u"Minimum date " + DateToStr(Value) + u" is after the maximum date " +
                               DateToStr(FMaxDate));
  FMinDate = Value;
  if (!Streaming(this)) LimitsChanged();
  Invalidate();
}

void TCommonCalendar::SetMaxDate(TDateTime Value) {
  Value = DayOf(Value);
  if (!Streaming(this) && Value != 0 && FMinDate != 0 && Value < FMinDate)
    throw ECommonCalendarError(u"Maximum date " + DateToStr(Value) + u" is before the minimum date " +
                               DateToStr(FMinDate));
  FMaxDate = Value;
  if (!Streaming(this)) LimitsChanged();
  Invalidate();
}

TDateTime TCommonCalendar::ClampDate(TDateTime Day) const {
  Day = DayOf(Day);
  if (FMinDate != 0 && Day < FMinDate) Day = FMinDate;
  if (FMaxDate != 0 && Day > FMaxDate) Day = FMaxDate;
  return Day;
}

void TCommonCalendar::CheckDate(TDateTime Day) const {
  if (Streaming(const_cast<TCommonCalendar*>(this))) return;
  Day = DayOf(Day);
  if (FMinDate != 0 && Day < FMinDate)
    throw ECommonCalendarError(u"Date is less than minimum of " + DateToStr(FMinDate));
  if (FMaxDate != 0 && Day > FMaxDate)
    throw ECommonCalendarError(u"Date exceeds maximum of " + DateToStr(FMaxDate));
}

// ---- TMonthCalendar ------------------------------------------------------------------------
TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TCommonCalendar(AOwner) {
  // Clicks are the user's selections (UserChanged), not every release of a button.
  FControlStyle = {csCaptureMouse, csOpaque, csDoubleClicks};
  FDate = FEndDate = FAnchor = DayOf(Date());
  ShowMonthOf(FDate);
  TSize S = MinimumSize();
  SetBounds(0, 0, S.cx, S.cy);
}

void TMonthCalendar::RegisterMembers() {
  Published<TMonthCalendar>()
      .Property(u"CalColors", &TMonthCalendar::GetCalColors, &TMonthCalendar::SetCalColors)
      .Property(u"Date", &TMonthCalendar::GetDate, &TMonthCalendar::SetDate, TypeInfoOf(u"TDate"))
      .Property(u"EndDate", &TMonthCalendar::GetEndDate, &TMonthCalendar::SetEndDate, TypeInfoOf(u"TDate"),
                Stored(&TMonthCalendar::GetMultiSelect))
      .Property(u"FirstDayOfWeek", &TMonthCalendar::GetFirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek,
                Default(dowLocaleDefault))
      .Property(u"MaxDate", &TMonthCalendar::GetMaxDate, &TMonthCalendar::SetMaxDate, TypeInfoOf(u"TDate"))
      .Property(u"MaxSelectRange", &TMonthCalendar::GetMaxSelectRange, &TMonthCalendar::SetMaxSelectRange,
                Default(31))
      .Property(u"MinDate", &TMonthCalendar::GetMinDate, &TMonthCalendar::SetMinDate, TypeInfoOf(u"TDate"))
      .Property(u"MultiSelect", &TMonthCalendar::GetMultiSelect, &TMonthCalendar::SetMultiSelect, Default(false))
      .Property(u"ShowToday", &TMonthCalendar::GetShowToday, &TMonthCalendar::SetShowToday, Default(true))
      .Property(u"ShowTodayCircle", &TMonthCalendar::GetShowTodayCircle, &TMonthCalendar::SetShowTodayCircle,
                Default(true))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"WeekNumbers", &TMonthCalendar::GetWeekNumbers, &TMonthCalendar::SetWeekNumbers, Default(false))
      .Event(u"OnGetMonthInfo", &TMonthCalendar::OnGetMonthInfo);
}

void TMonthCalendar::SetDate(TDateTime Value) {
  Value = DayOf(Value);
  CheckDate(Value);
  Integer Length = static_cast<Integer>(FEndDate - FDate);
  FDate = FAnchor = Value;
  // A range keeps its length where it still fits.
  FEndDate = FMultiSelect ? Value + std::clamp(Length, 0, FMaxSelectRange - 1) : Value;
  if (FMaxDate != 0 && FEndDate > FMaxDate && !Streaming(this)) FEndDate = FMaxDate;
  ShowMonthOf(FDate);
  Invalidate();
}

void TMonthCalendar::SetEndDate(TDateTime Value) {
  Value = DayOf(Value);
  if (Streaming(this)) {
    FEndDate = Value;
    return;
  }
  if (!FMultiSelect) return;
  CheckDate(Value);
  TDateTime Lo = std::min(Value, FDate), Hi = std::max(Value, FDate);
  if (Hi - Lo + 1 > FMaxSelectRange)
    throw ECommonCalendarError(u"The range is longer than " + IntToStr(FMaxSelectRange) + u" days");
  FDate = FAnchor = Lo;
  FEndDate = Hi;
  Invalidate();
}

void TMonthCalendar::SetMultiSelect(Boolean Value) {
  FMultiSelect = Value;
  if (!Value && !Streaming(this)) FEndDate = FDate;
  Invalidate();
}

void TMonthCalendar::SetMaxSelectRange(Integer Value) {
  FMaxSelectRange = std::max(1, Value);
  if (!Streaming(this) && FEndDate - FDate + 1 > FMaxSelectRange) FEndDate = FDate + FMaxSelectRange - 1;
  Invalidate();
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek Value) {
  FFirstDayOfWeek = Value;
  Invalidate();
}

void TMonthCalendar::SetWeekNumbers(Boolean Value) {
  if (FWeekNumbers == Value) return;
  FWeekNumbers = Value;
  if (!Streaming(this)) {
    // The calendar grows by the column, as it shrank before.
    TSize S = MinimumSize();
    if (FWidth < S.cx) SetBounds(FLeft, FTop, S.cx, FHeight);
    AdjustSize();
  }
  Invalidate();
}

void TMonthCalendar::SetShowToday(Boolean Value) {
  FShowToday = Value;
  if (!Streaming(this)) AdjustSize();
  Invalidate();
}

Boolean TMonthCalendar::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  TSize S = MinimumSize();
  NewWidth = S.cx;
  NewHeight = S.cy;
  return true;
}

void TMonthCalendar::AdjustSize() {
  if (FAutoSize && !Streaming(this)) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TMonthCalendar::SetShowTodayCircle(Boolean Value) {
  FShowTodayCircle = Value;
  Invalidate();
}

void TMonthCalendar::LimitsChanged() {
  TDateTime D = ClampDate(FDate), E = ClampDate(FEndDate);
  if (D != FDate || E != FEndDate) {
    FDate = FAnchor = D;
    FEndDate = std::max(D, E);
    ShowMonthOf(FDate);
  }
}

void TMonthCalendar::Loaded() {
  TCommonCalendar::Loaded();
  // What the stream gave, made consistent: the range within the limits and its length.
  FDate = ClampDate(FDate);
  FEndDate = FMultiSelect ? std::clamp(ClampDate(FEndDate), FDate, FDate + FMaxSelectRange - 1) : FDate;
  FAnchor = FDate;
  ShowMonthOf(FDate);
}

void TMonthCalendar::ShowMonthOf(TDateTime Day) {
  // The months shown move as little as they must to show Day's.
  Word Y, M, D;
  DecodeDate(Day, Y, M, D);
  Integer Want = Y * 12 + (M - 1), First = FViewYear * 12 + (FViewMonth - 1), N = MonthCount();
  if (FViewYear != 0 && Want >= First && Want < First + N) return;
  if (FViewYear != 0 && Want >= First + N) Want -= N - 1;
  FViewYear = static_cast<Word>(Want / 12);
  FViewMonth = static_cast<Word>(Want % 12 + 1);
  Invalidate();
}

Integer TMonthCalendar::FirstDayIndex() const {
  // dowMonday .. dowSunday as 1 .. 6, 0; the locale here (en-US) starts on Sunday.
  if (FFirstDayOfWeek == dowLocaleDefault) return 0;
  return (static_cast<Integer>(FFirstDayOfWeek) + 1) % 7;
}

TDateTime TMonthCalendar::GridStart(Integer Block) const {
  if (FViewYear == 0) return 0;
  Integer Total = FViewYear * 12 + (FViewMonth - 1) + Block;
  TDateTime First = EncodeDate(static_cast<Word>(Total / 12), static_cast<Word>(Total % 12 + 1), 1);
  Integer Offset = ((DayOfWeek(First) - 1) - FirstDayIndex() + 7) % 7;
  return First - Offset;
}

void TMonthCalendar::BlockMonth(Integer Block, Word& Year, Word& Month) const {
  Integer Total = FViewYear * 12 + (FViewMonth - 1) + Block;
  Year = static_cast<Word>(Total / 12);
  Month = static_cast<Word>(Total % 12 + 1);
}

Boolean TMonthCalendar::ShownIn(Integer Block, TDateTime Day) {
  Integer Index = static_cast<Integer>(DayOf(Day) - GridStart(Block));
  if (FViewYear == 0 || Index < 0 || Index >= 42) return false;
  Word Y, M, D, BY, BM;
  DecodeDate(Day, Y, M, D);
  BlockMonth(Block, BY, BM);
  if (Y == BY && M == BM) return true;
  // The days of the months beside show before the first month and after the last.
  Boolean Before = Y * 12 + M < BY * 12 + BM;
  return Before ? Block == 0 : Block == MonthCount() - 1;
}

Integer TMonthCalendar::WeekNumberOf(TDateTime RowStart) const {
  if (FirstDayIndex() == 1) {
    // ISO weeks: the week of its Thursday, week 1 holding the year's first Thursday.
    TDateTime Thursday = RowStart + 3;
    return (DayOfYear(Thursday) - 1) / 7 + 1;
  }
  // Otherwise week 1 is the week that holds January 1, counted at the row's end.
  TDateTime Last = RowStart + 6;
  Word Y, M, D;
  DecodeDate(Last, Y, M, D);
  TDateTime Jan1 = EncodeDate(Y, 1, 1);
  Integer Jan1Pos = ((DayOfWeek(Jan1) - 1) - FirstDayIndex() + 7) % 7;
  return (DayOfYear(Last) - 1 + Jan1Pos) / 7 + 1;
}

TSize TMonthCalendar::CellSize() {
  // Measured once per font: every part of the calendar is laid out from the cell.
  String Key = FFont->GetName() + u"/" + IntToStr(FFont->GetHeight()) + u"/" +
               IntToStr(Integer(FFont->GetStyle().ToMask()));
  if (Key != FCellFont) {
    Integer NameW = MeasureTextWidth(FFont, u"00");
    for (const String& N : ShortDayNames) NameW = std::max(NameW, MeasureTextWidth(FFont, N));
    FCell = {std::max(18, NameW + 6), MeasureText(FFont, u"").cy + 3};
    FCellFont = Key;
  }
  return FCell;
}

TMonthCalendar::TGeometry TMonthCalendar::Geometry() {
  TGeometry G;
  TSize Cell = CellSize();
  G.CW = Cell.cx;
  G.CH = Cell.cy;
  G.TH = G.CH + 8;
  G.BW = G.CW * (FWeekNumbers ? 8 : 7) + 8;
  G.BH = G.TH + 2 + G.CH + 2 + 6 * G.CH + 8;
  G.TodayH = FShowToday ? G.CH + 4 : 0;
  // As many months as fit, a year at most.
  G.Cols = std::clamp(FWidth / G.BW, 1, 12);
  G.Rows = std::clamp((FHeight - G.TodayH) / G.BH, 1, 12);
  if (G.Cols * G.Rows > 12) G.Rows = std::max(1, 12 / G.Cols);
  G.O = {std::max(0, (FWidth - G.Cols * G.BW) / 2), std::max(0, (FHeight - (G.Rows * G.BH + G.TodayH)) / 2)};
  return G;
}

TPoint TMonthCalendar::BlockOrigin(const TGeometry& G, Integer Block) {
  return {G.O.X + (Block % G.Cols) * G.BW, G.O.Y + (Block / G.Cols) * G.BH};
}

TRect TMonthCalendar::CellRect(const TGeometry& G, Integer Block, Integer Index) {
  TPoint B = BlockOrigin(G, Block);
  Integer Left = B.X + 4 + (FWeekNumbers ? G.CW : 0) + (Index % 7) * G.CW;
  Integer Top = B.Y + 4 + G.TH + 2 + G.CH + 2 + (Index / 7) * G.CH;
  return Rect(Left, Top, Left + G.CW, Top + G.CH);
}

Integer TMonthCalendar::MonthCount() {
  TGeometry G = Geometry();
  return G.Cols * G.Rows;
}

TSize TMonthCalendar::MinimumSize() {
  TSize Cell = CellSize();
  Integer CellW = Cell.cx, CellH = Cell.cy;
  Integer W = CellW * (FWeekNumbers ? 8 : 7) + 8;
  Integer H = (CellH + 8) + 2 + CellH + 2 + 6 * CellH + (FShowToday ? CellH + 4 : 0) + 8;
  return {W, H};
}

TRect TMonthCalendar::PrevButtonRect() {
  TGeometry G = Geometry();
  TPoint B = BlockOrigin(G, 0);
  return Rect(B.X + 8, B.Y + 8, B.X + 4 + G.TH, B.Y + G.TH);
}

TRect TMonthCalendar::NextButtonRect() {
  TGeometry G = Geometry();
  TPoint B = BlockOrigin(G, G.Cols - 1);
  Integer Right = B.X + G.BW - 8;
  return Rect(Right - (G.TH - 4), B.Y + 8, Right, B.Y + G.TH);
}

TRect TMonthCalendar::TodayRect() {
  if (!FShowToday) return Rect(0, 0, 0, 0);
  TGeometry G = Geometry();
  Integer Top = G.O.Y + G.Rows * G.BH - 2;
  return Rect(G.O.X + 4, Top, G.O.X + G.Cols * G.BW - 4, Top + G.CH + 2);
}

TRect TMonthCalendar::DayRect(TDateTime Day) {
  Day = DayOf(Day);
  TGeometry G = Geometry();
  for (Integer K = 0; K < G.Cols * G.Rows; ++K)
    if (ShownIn(K, Day)) return CellRect(G, K, static_cast<Integer>(Day - GridStart(K)));
  return Rect(0, 0, 0, 0);
}

TDateTime TMonthCalendar::DayAt(Integer X, Integer Y) {
  TGeometry G = Geometry();
  TPoint P{X, Y};
  for (Integer K = 0; K < G.Cols * G.Rows; ++K) {
    TRect First = CellRect(G, K, 0), Last = CellRect(G, K, 41);
    TRect Grid = Rect(First.Left, First.Top, Last.Right, Last.Bottom);
    if (!PtInRect(&Grid, P)) continue;
    TDateTime Day = GridStart(K) + ((Y - Grid.Top) / G.CH) * 7 + (X - Grid.Left) / G.CW;
    return ShownIn(K, Day) ? Day : 0;
  }
  return 0;
}

void TMonthCalendar::Paint() {
  TCanvas* C = Canvas();
  const TMonthCalColors* K = FCalColors;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(K->GetBackColor());
  C->FillRect(ClientRect());
  C->Font()->Assign(FFont);
  TGeometry G = Geometry();
  const Integer CW = G.CW, CH = G.CH;
  C->Brush()->SetColor(K->GetMonthBackColor());
  C->FillRect(Rect(G.O.X, G.O.Y, G.O.X + G.Cols * G.BW, G.O.Y + G.Rows * G.BH + G.TodayH));
  UINT Inactive = FEnabled ? 0 : DFCS_INACTIVE;
  TDateTime Today = DayOf(Date()), SelLo = FDate, SelHi = GetEndDate();
  for (Integer Block = 0; Block < G.Cols * G.Rows; ++Block) {
    TPoint B = BlockOrigin(G, Block);
    Word Year, Month;
    BlockMonth(Block, Year, Month);
    // The title: month and year, the first month's with the button back and the
    // last of the top row's with the button on.
    TRect Title = Rect(B.X + 4, B.Y + 4, B.X + G.BW - 4, B.Y + 4 + G.TH);
    C->Brush()->SetColor(K->GetTitleBackColor());
    C->FillRect(Title);
    C->Font()->SetColor(K->GetTitleTextColor());
    C->Font()->SetStyle({fsBold});
    TextIn(C, LongMonthNames[Month - 1] + u" " + IntToStr(Integer(Year)), Title, taCenter, FEnabled);
    C->Font()->Assign(FFont);
    if (Block == 0) {
      TRect P = PrevButtonRect();
      DrawFrameControl(C->GetHandle(), &P, DFC_SCROLL, DFCS_SCROLLLEFT | Inactive);
    }
    if (Block == G.Cols - 1) {
      TRect N = NextButtonRect();
      DrawFrameControl(C->GetHandle(), &N, DFC_SCROLL, DFCS_SCROLLRIGHT | Inactive);
    }

    // The days of the week and the line below them.
    Integer GridLeft = B.X + 4 + (FWeekNumbers ? CW : 0);
    Integer NamesTop = Title.Bottom + 2;
    C->Font()->SetColor(K->GetTitleBackColor());
    for (Integer I = 0; I < 7; ++I) {
      String Name = ShortDayNames[(FirstDayIndex() + I) % 7];
      TextIn(C, Name, Rect(GridLeft + I * CW, NamesTop, GridLeft + (I + 1) * CW, NamesTop + CH), taCenter, FEnabled);
    }
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(GridLeft, NamesTop + CH);
    C->LineTo(GridLeft + 7 * CW, NamesTop + CH);
    Integer GridTop = NamesTop + CH + 2;
    TDateTime Start = GridStart(Block);
    if (FWeekNumbers) {
      C->MoveTo(GridLeft - 2, GridTop);
      C->LineTo(GridLeft - 2, GridTop + 6 * CH);
      for (Integer Row = 0; Row < 6; ++Row)
        TextIn(C, IntToStr(WeekNumberOf(Start + Row * 7)),
               Rect(GridLeft - CW, GridTop + Row * CH, GridLeft - 3, GridTop + (Row + 1) * CH), taCenter, FEnabled);
    }

    // The days: the month's in the text colour, those beside it in the trailing
    // colour and those out of the limits in grey; the selection highlighted; today
    // in a red frame.
    Cardinal Bold = 0;
    if (OnGetMonthInfo) OnGetMonthInfo(this, Month, Bold);
    for (Integer I = 0; I < 42; ++I) {
      TDateTime Day = Start + I;
      if (!ShownIn(Block, Day)) continue;
      Word Y, M, D;
      DecodeDate(Day, Y, M, D);
      TRect R = CellRect(G, Block, I);
      Boolean InMonth = M == Month;
      Boolean Selected = Day >= SelLo && Day <= SelHi;
      Boolean Allowed = ClampDate(Day) == Day;
      if (Selected) {
        C->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
        C->FillRect(R);
      }
      C->Font()->SetColor(Selected && Focused() ? clHighlightText
                          : !InMonth                ? K->GetTrailingTextColor()
                          : Allowed                 ? K->GetTextColor()
                                                    : clGrayText);
      C->Font()->SetStyle(InMonth && ((Bold >> (D - 1)) & 1) ? TFontStyles{fsBold} : TFontStyles{});
      TextIn(C, IntToStr(Integer(D)), R, taCenter, FEnabled);
      if (FShowTodayCircle && Day == Today) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(clRed);
        C->RoundRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom, 6, 6);
        C->Brush()->SetStyle(bsSolid);
      }
    }
    C->Font()->Assign(FFont);
  }
  if (Focused()) {
    TRect F = DayRect(FDate);
    if (F.Right > F.Left) C->DrawFocusRect(F);
  }
  if (FShowToday) {
    TRect T = TodayRect();
    C->Pen()->SetColor(clRed);
    C->Brush()->SetStyle(bsClear);
    C->RoundRect(T.Left + 4, T.Top + 3, T.Left + 4 + CW - 4, T.Bottom - 3, 6, 6);
    C->Font()->SetStyle({fsBold});
    TextIn(C, u"Today: " + DateToStr(Today), Rect(T.Left + CW + 4, T.Top, T.Right, T.Bottom), taLeftJustify, FEnabled);
    C->Font()->Assign(FFont);
  }
}

void TMonthCalendar::UserChanged() { Click(); }

void TMonthCalendar::UserSelect(TDateTime Day, Boolean Extend) {
  Day = ClampDate(Day);
  TDateTime OldLo = FDate, OldHi = FEndDate;
  if (Extend && FMultiSelect) {
    // The range from the anchor to Day, no longer than MaxSelectRange.
    Integer Max = FMaxSelectRange - 1;
    if (Day > FAnchor + Max) Day = FAnchor + Max;
    if (Day < FAnchor - Max) Day = FAnchor - Max;
    FDate = std::min(FAnchor, Day);
    FEndDate = std::max(FAnchor, Day);
  } else {
    FDate = FEndDate = FAnchor = Day;
  }
  ShowMonthOf(Day);
  Invalidate();
  if (FDate != OldLo || FEndDate != OldHi) UserChanged();
}

void TMonthCalendar::UserScroll(Integer Delta) {
  // A page of months at a time; the selection moves along with them.
  Integer N = MonthCount();
  TDateTime Lo = ClampDate(IncMonth(FDate, Delta * N));
  TDateTime Length = FEndDate - FDate;
  TDateTime Hi = ClampDate(Lo + Length);
  Word OldY = FViewYear, OldM = FViewMonth;
  Boolean Changed = Lo != FDate || Hi != FEndDate;
  FDate = FAnchor = Lo;
  FEndDate = std::max(Lo, Hi);
  Integer View = FViewYear * 12 + (FViewMonth - 1) + Delta * N;
  FViewYear = static_cast<Word>(View / 12);
  FViewMonth = static_cast<Word>(View % 12 + 1);
  ShowMonthOf(FDate);
  Invalidate();
  if (Changed || OldY != FViewYear || OldM != FViewMonth) UserChanged();
}

void TMonthCalendar::Resize() {
  TCommonCalendar::Resize();
  ShowMonthOf(FDate);  // fewer months may no longer show the selection's
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCommonCalendar::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus() && !Focused()) SetFocus();
  TPoint P{X, Y};
  TRect Prev = PrevButtonRect(), Next = NextButtonRect(), Today = TodayRect();
  if (PtInRect(&Prev, P)) return UserScroll(-1);
  if (PtInRect(&Next, P)) return UserScroll(1);
  if (FShowToday && PtInRect(&Today, P)) return UserSelect(Date(), false);
  TDateTime Day = DayAt(X, Y);
  if (Day != 0) UserSelect(Day, Shift.Contains(ssShift));
}

void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift) {
  TCommonCalendar::KeyDown(Key, Shift);
  Boolean Extend = Shift.Contains(ssShift) && FMultiSelect;
  // The end that moves: the one away from the anchor while a range is extended.
  TDateTime From = Extend ? (FDate == FAnchor ? FEndDate : FDate) : FDate;
  TDateTime To;
  switch (Key) {
    case VK_LEFT: To = From - 1; break;
    case VK_RIGHT: To = From + 1; break;
    case VK_UP: To = From - 7; break;
    case VK_DOWN: To = From + 7; break;
    case VK_PRIOR: To = IncMonth(From, Shift.Contains(ssCtrl) ? -12 : -1); break;
    case VK_NEXT: To = IncMonth(From, Shift.Contains(ssCtrl) ? 12 : 1); break;
    case VK_HOME: To = MonthStart(From); break;
    case VK_END: To = MonthEnd(From); break;
    default: return;
  }
  UserSelect(To, Extend);
  Key = 0;
}

Boolean TMonthCalendar::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCommonCalendar::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  UserScroll(WheelDelta > 0 ? -1 : 1);
  return true;
}

void TMonthCalendar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TCommonCalendar::Dispatch(Message);
}

// ---- The picker's drop-down ------------------------------------------------------------------
// A month calendar in a window of its own below the picker. The picker keeps the
// focus (its keys come here) and this window keeps the mouse: a press on a day
// picks it, a press outside closes the calendar.
class TDateTimeDropDown : public TMonthCalendar {
  ZEL_DECLARE_CLASS(TDateTimeDropDown, TMonthCalendar)
  explicit TDateTimeDropDown(TDateTimePicker* Picker) : TMonthCalendar(nullptr), FPicker(Picker) {
    FTabStop = false;
    FControlStyle.Exclude(csCaptureMouse);
    SetParentWindow(Picker->Handle());
  }
  Boolean Focused() override { return true; }
  void WndProc(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        TRect Client = ClientRect(), Today = TodayRect();
        if (!PtInRect(&Client, P)) {
          FPicker->CloseUp(false);
          return;
        }
        Boolean Picks = DayAt(P.X, P.Y) != 0 || (FShowToday && PtInRect(&Today, P));
        TMonthCalendar::MouseDown(mbLeft, KeysToShiftState(Message.WParam), P.X, P.Y);
        if (Picks) FPicker->CloseUp(true);
        return;
      }
      case WM_LBUTTONUP:
      case WM_MOUSEMOVE: return;
      case WM_CAPTURECHANGED:
        if (FPicker->DroppedDown() && GetCapture() != FHandle) FPicker->CloseUp(false);
        break;
      default: break;
    }
    TMonthCalendar::WndProc(Message);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TMonthCalendar::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = FPicker->Handle();
  }
  void UserChanged() override {}
  TDateTimePicker* FPicker;
};
ZEL_IMPLEMENT_CLASS(TDateTimeDropDown, u"ComCtrls")

// ---- TDateTimePicker -----------------------------------------------------------------------
TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TCommonCalendar(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
  FDateTime = Now();
  SetBounds(0, 0, 186, 21);
}

TDateTimePicker::~TDateTimePicker() { delete FDropDown; }

void TDateTimePicker::RegisterMembers() {
  Published<TDateTimePicker>()
      .Property(u"CalAlignment", &TDateTimePicker::GetCalAlignment, &TDateTimePicker::SetCalAlignment,
                Default(dtaLeft))
      .Property(u"CalColors", &TDateTimePicker::GetCalColors, &TDateTimePicker::SetCalColors)
      .Property(u"Date", &TDateTimePicker::GetDate, &TDateTimePicker::SetDate, TypeInfoOf(u"TDate"))
      .Property(u"Time", &TDateTimePicker::GetTime, &TDateTimePicker::SetTime, TypeInfoOf(u"TTime"))
      .Property(u"ShowCheckbox", &TDateTimePicker::GetShowCheckbox, &TDateTimePicker::SetShowCheckbox,
                Default(false))
      .Property(u"Checked", &TDateTimePicker::GetChecked, &TDateTimePicker::SetChecked, Default(true))
      .Property(u"DateFormat", &TDateTimePicker::GetDateFormat, &TDateTimePicker::SetDateFormat, Default(dfShort))
      .Property(u"DateMode", &TDateTimePicker::GetDateMode, &TDateTimePicker::SetDateMode, Default(dmComboBox))
      .Property(u"Format", &TDateTimePicker::GetFormat, &TDateTimePicker::SetFormat)
      .Property(u"Kind", &TDateTimePicker::GetKind, &TDateTimePicker::SetKind, Default(dtkDate))
      .Property(u"MaxDate", &TDateTimePicker::GetMaxDate, &TDateTimePicker::SetMaxDate, TypeInfoOf(u"TDate"))
      .Property(u"MinDate", &TDateTimePicker::GetMinDate, &TDateTimePicker::SetMinDate, TypeInfoOf(u"TDate"))
      .Property(u"ParseInput", &TDateTimePicker::GetParseInput, &TDateTimePicker::SetParseInput, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TDateTimePicker::OnChange)
      .Event(u"OnCloseUp", &TDateTimePicker::OnCloseUp)
      .Event(u"OnDropDown", &TDateTimePicker::OnDropDown)
      .Event(u"OnUserInput", &TDateTimePicker::OnUserInput);
}

TDateTime TDateTimePicker::GetDate() const { return DayOf(FDateTime); }
TDateTime TDateTimePicker::GetTime() const { return TimeOf(FDateTime); }

void TDateTimePicker::SetDateTime(TDateTime Value) {
  CheckDate(Value);
  FDateTime = Value;
  FLayoutValid = false;
  Invalidate();
}
void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(ComposeDateTime(DayOf(Value), GetTime())); }
void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(ComposeDateTime(GetDate(), TimeOf(Value))); }

void TDateTimePicker::Loaded() {
  TCommonCalendar::Loaded();
  LimitsChanged();  // a stored date outside the stored limits comes back within them
}

void TDateTimePicker::LimitsChanged() {
  TDateTime D = ClampDate(GetDate());
  if (D != GetDate()) {
    FDateTime = ComposeDateTime(D, GetTime());
    FLayoutValid = false;
  }
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  FFocused = -1;
  FLayoutValid = false;
  Invalidate();
}
void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
  if (FDateFormat == Value) return;
  FDateFormat = Value;
  FFocused = -1;
  FLayoutValid = false;
  Invalidate();
}
void TDateTimePicker::SetDateMode(TDTDateMode Value) {
  FDateMode = Value;
  FLayoutValid = false;
  Invalidate();
}
void TDateTimePicker::SetChecked(Boolean Value) {
  FChecked = Value;
  Invalidate();
}
void TDateTimePicker::SetShowCheckbox(Boolean Value) {
  FShowCheckbox = Value;
  FLayoutValid = false;
  Invalidate();
}
void TDateTimePicker::Resize() {
  FLayoutValid = false;
  TCommonCalendar::Resize();
}

void TDateTimePicker::SetFormat(const String& Value) {
  if (FFormat == Value) return;
  FFormat = Value;
  FFocused = -1;
  FTyped.clear();
  FLayoutValid = false;
  Invalidate();
}

void TDateTimePicker::SetParseInput(Boolean Value) {
  if (!Value) EndTextEdit(false);
  FParseInput = Value;
}

String TDateTimePicker::FormatText() const {
  if (!FFormat.empty()) return FFormat;
  if (FKind == dtkTime) return LongTimeFormat;
  return FDateFormat == dfLong ? LongDateFormat : ShortDateFormat;
}

Boolean TDateTimePicker::TwelveHour() const {
  String F = UpperCase(FormatText());
  return F.find(u"AMPM") != String::npos || F.find(u"AM/PM") != String::npos || F.find(u"A/P") != String::npos;
}

TRect TDateTimePicker::CheckboxRect() {
  if (!FShowCheckbox) return Rect(0, 0, 0, 0);
  Integer Top = (FHeight - 13) / 2;
  return Rect(4, Top, 17, Top + 13);
}

TRect TDateTimePicker::ButtonRect() {
  Integer W = GetSystemMetrics(SM_CXVSCROLL);
  return Rect(FWidth - 2 - W, 2, FWidth - 2, FHeight - 2);
}

void TDateTimePicker::Layout() {
  if (FLayoutValid) return;
  FLayoutValid = true;
  std::vector<TField> Old = std::move(FFields);
  FFields.clear();
  const String F = FormatText();
  auto Literal = [&](const String& S) {
    if (FFields.empty() || FFields.back().Kind != fkLiteral) FFields.push_back(TField{});
    FFields.back().Text += S;
  };
  Boolean AfterHour = false;
  for (std::size_t I = 0; I < F.size();) {
    Char C = F[I];
    Char L = (C >= u'A' && C <= u'Z') ? Char(C + 32) : C;
    if (C == u'\'' || C == u'"') {
      std::size_t E = F.find(C, I + 1);
      if (E == String::npos) E = F.size();
      Literal(F.substr(I + 1, E - I - 1));
      I = E + 1;
      continue;
    }
    String Rest = UpperCase(F.substr(I, 5));
    if (Rest.rfind(u"AMPM", 0) == 0 || Rest.rfind(u"AM/PM", 0) == 0 || Rest.rfind(u"A/P", 0) == 0) {
      FFields.push_back(TField{fkAmPm, 2, {}, {}});
      I += Rest.rfind(u"AMPM", 0) == 0 ? 4 : Rest.rfind(u"AM/PM", 0) == 0 ? 5 : 3;
      continue;
    }
    if (String(u"dmyhns").find(L) == String::npos) {
      Literal(String(1, C));
      ++I;
      continue;
    }
    std::size_t N = 1;
    while (I + N < F.size() && (F[I + N] == C || F[I + N] == Char(L - 32) || F[I + N] == L)) ++N;
    TField Fd;
    Fd.Width = static_cast<Integer>(std::min<std::size_t>(N, 4));
    switch (L) {
      case u'd': Fd.Kind = N <= 2 ? fkDay : fkDayName; break;
      case u'm': Fd.Kind = AfterHour ? fkMinute : fkMonth; break;
      case u'y': Fd.Kind = fkYear, Fd.Width = N <= 2 ? 2 : 4; break;
      case u'h': Fd.Kind = fkHour; break;
      case u'n': Fd.Kind = fkMinute; break;
      default: Fd.Kind = fkSecond; break;
    }
    AfterHour = L == u'h';
    FFields.push_back(Fd);
    I += N;
  }
  // The texts as of now, and their places from the left edge (after the box).
  Word Y, M, D, H, Mi, S, Ms;
  DecodeDate(FDateTime, Y, M, D);
  DecodeTime(FDateTime, H, Mi, S, Ms);
  Integer X = TextLeft();
  Integer TextH = MeasureText(FFont, u"").cy;
  Integer Top = (FHeight - TextH) / 2;
  for (Integer I = 0; I < static_cast<Integer>(FFields.size()); ++I) {
    TField& Fd = FFields[static_cast<std::size_t>(I)];
    switch (Fd.Kind) {
      case fkLiteral: break;
      case fkDay: Fd.Text = Fd.Width == 2 ? Pad2(D) : IntToStr(Integer(D)); break;
      case fkDayName: Fd.Text = (Fd.Width == 3 ? ShortDayNames : LongDayNames)[DayOfWeek(FDateTime) - 1]; break;
      case fkMonth:
        Fd.Text = Fd.Width >= 4 ? LongMonthNames[M - 1]
                  : Fd.Width == 3 ? ShortMonthNames[M - 1]
                  : Fd.Width == 2 ? Pad2(M) : IntToStr(Integer(M));
        break;
      case fkYear: Fd.Text = Fd.Width == 2 ? Pad2(Y % 100) : IntToStr(Integer(Y)); break;
      case fkHour: {
        Integer Hr = TwelveHour() ? (H % 12 == 0 ? 12 : H % 12) : H;
        Fd.Text = Fd.Width == 2 ? Pad2(Hr) : IntToStr(Hr);
        break;
      }
      case fkMinute: Fd.Text = Fd.Width == 2 ? Pad2(Mi) : IntToStr(Integer(Mi)); break;
      case fkSecond: Fd.Text = Fd.Width == 2 ? Pad2(S) : IntToStr(Integer(S)); break;
      case fkAmPm: Fd.Text = H < 12 ? TimeAMString : TimePMString; break;
    }
    // Digits typed so far show in a number field; a month name shows the month.
    if (I == FFocused && !FTyped.empty() && !(Fd.Kind == fkMonth && Fd.Width >= 3)) Fd.Text = FTyped;
    Integer W = MeasureTextWidth(FFont, Fd.Text);
    Fd.Rect = Rect(X, Top, X + W, Top + TextH);
    X += W;
  }
  if (FFocused < 0 || FFocused >= static_cast<Integer>(FFields.size()) ||
      FFields[static_cast<std::size_t>(FFocused)].Kind == fkLiteral) {
    FFocused = -1;
    for (Integer I = 0; I < static_cast<Integer>(FFields.size()) && FFocused < 0; ++I)
      if (FFields[static_cast<std::size_t>(I)].Kind != fkLiteral) FFocused = I;
  }
}

const std::vector<TDateTimePicker::TField>& TDateTimePicker::Fields() {
  Layout();
  return FFields;
}

String TDateTimePicker::DisplayText() {
  String R;
  for (const TField& F : Fields()) R += F.Text;
  return R;
}

void TDateTimePicker::SetFocusedField(Integer Index) {
  Layout();
  if (Index < 0 || Index >= static_cast<Integer>(FFields.size()) ||
      FFields[static_cast<std::size_t>(Index)].Kind == fkLiteral || Index == FFocused)
    return;
  CommitTyped();
  FFocused = Index;
  FLayoutValid = false;
  Invalidate();
}

void TDateTimePicker::Paint() {
  Layout();
  TCanvas* C = Canvas();
  comctrls_extra_detail::PaintFieldBox(C, this);
  if (FShowCheckbox) {
    TRect B = CheckboxRect();
    DrawFrameControl(C->GetHandle(), &B, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (FChecked ? DFCS_CHECKED : 0) | (FEnabled ? 0 : DFCS_INACTIVE));
  }
  Boolean Live = FEnabled && FChecked;
  if (FEditing) {
    // The typed text as an edit shows it, with the caret where the user types.
    Integer X = TextLeft(), TextH = MeasureText(FFont, u"").cy, Top = (FHeight - TextH) / 2;
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(FEnabled ? FFont->GetColor() : clGrayText);
    C->TextOut(X, Top, FEditText);
    if (Focused()) {
      Integer CX = X + MeasureTextWidth(FFont, FEditText.substr(0, static_cast<std::size_t>(FEditCaret)));
      C->Pen()->SetColor(FFont->GetColor());
      C->MoveTo(CX, Top);
      C->LineTo(CX, Top + TextH);
    }
  }
  for (Integer I = 0; I < static_cast<Integer>(FFields.size()) && !FEditing; ++I) {
    const TField& F = FFields[static_cast<std::size_t>(I)];
    Boolean Hot = I == FFocused && Focused() && Live && !DroppedDown();
    if (Hot) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clHighlight);
      C->FillRect(F.Rect);
    }
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(Hot ? clHighlightText : Live ? FFont->GetColor() : clGrayText);
    C->TextOut(F.Rect.Left, F.Rect.Top, F.Text);
  }
  TRect B = ButtonRect();
  UINT Inactive = FEnabled ? 0 : DFCS_INACTIVE;
  if (UsesUpDown()) {
    TRect Up = Rect(B.Left, B.Top, B.Right, (B.Top + B.Bottom) / 2);
    TRect Down = Rect(B.Left, Up.Bottom, B.Right, B.Bottom);
    DrawFrameControl(C->GetHandle(), &Up, DFC_SCROLL, DFCS_SCROLLUP | Inactive);
    DrawFrameControl(C->GetHandle(), &Down, DFC_SCROLL, DFCS_SCROLLDOWN | Inactive);
  } else {
    DrawFrameControl(C->GetHandle(), &B, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | Inactive | (DroppedDown() ? DFCS_PUSHED : 0));
  }
}

void TDateTimePicker::UserSetDateTime(TDateTime Value) {
  TDateTime V = ComposeDateTime(ClampDate(DayOf(Value)), TimeOf(Value));
  Boolean WasChecked = FChecked;
  FChecked = true;  // editing a cleared value checks it again
  if (V == FDateTime && WasChecked) {
    FLayoutValid = false;
    Invalidate();
    return;
  }
  FDateTime = V;
  FLayoutValid = false;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TDateTimePicker::StepField(Integer Delta) {
  CommitTyped();
  Layout();
  if (FFocused < 0) return;
  Word Y, M, D, H, Mi, S, Ms;
  DecodeDate(FDateTime, Y, M, D);
  DecodeTime(FDateTime, H, Mi, S, Ms);
  Integer Yi = Y, Mo = M, Da = D, Hr = H, Mn = Mi, Se = S;
  switch (FFields[static_cast<std::size_t>(FFocused)].Kind) {
    case fkDay: Da = Wrap(Da + Delta, 1, DaysInAMonth(Y, M)); break;
    case fkDayName: return UserSetDateTime(FDateTime + Delta);
    case fkMonth: Mo = Wrap(Mo + Delta, 1, 12); break;
    case fkYear: Yi = std::clamp(Yi + Delta, 1, 9999); break;
    case fkHour: Hr = Wrap(Hr + Delta, 0, 23); break;
    case fkMinute: Mn = Wrap(Mn + Delta, 0, 59); break;
    case fkSecond: Se = Wrap(Se + Delta, 0, 59); break;
    case fkAmPm: Hr = (Hr + 12) % 24; break;
    case fkLiteral: return;
  }
  Da = std::min<Integer>(Da, DaysInAMonth(static_cast<Word>(Yi), static_cast<Word>(Mo)));
  UserSetDateTime(ComposeDateTime(EncodeDate(static_cast<Word>(Yi), static_cast<Word>(Mo), static_cast<Word>(Da)),
                                  EncodeTime(static_cast<Word>(Hr), static_cast<Word>(Mn), static_cast<Word>(Se), Ms)));
}

void TDateTimePicker::TypeDigit(Integer Digit) {
  Layout();
  if (FFocused < 0) return;
  TFieldKind K = FFields[static_cast<std::size_t>(FFocused)].Kind;
  if (K == fkLiteral || K == fkDayName || K == fkAmPm) return;
  Word Y, M, D, H, Mi, S, Ms;
  DecodeDate(FDateTime, Y, M, D);
  DecodeTime(FDateTime, H, Mi, S, Ms);
  FTyped += Char(u'0' + Digit);
  if (K == fkYear) {
    if (FTyped.size() < 4) {
      FLayoutValid = false;
      Invalidate();
      return;
    }
    Integer V = StrToInt(FTyped);
    FTyped.clear();
    if (V >= 1) {
      Integer Da = std::min<Integer>(D, DaysInAMonth(static_cast<Word>(V), M));
      UserSetDateTime(ComposeDateTime(EncodeDate(static_cast<Word>(V), M, static_cast<Word>(Da)), TimeOf(FDateTime)));
    }
  } else {
    Integer Max = K == fkDay ? DaysInAMonth(Y, M) : K == fkMonth ? 12 : K == fkHour ? (TwelveHour() ? 12 : 23) : 59;
    Integer V = StrToInt(FTyped);
    if (V > Max) {  // the digit cannot continue the number: it starts a new one
      FTyped = String(1, Char(u'0' + Digit));
      V = Digit;
    }
    Integer Yi = Y, Mo = M, Da = D, Hr = H, Mn = Mi, Se = S;
    Boolean Valid = true;
    switch (K) {
      case fkDay: Valid = V >= 1, Da = V; break;
      case fkMonth: Valid = V >= 1, Mo = V; break;
      case fkHour:
        if (TwelveHour()) Valid = V >= 1, Hr = V % 12 + (H >= 12 ? 12 : 0);
        else Hr = V;
        break;
      case fkMinute: Mn = V; break;
      case fkSecond: Se = V; break;
      default: break;
    }
    Boolean Complete = FTyped.size() >= 2 || V * 10 > Max;
    if (Complete) FTyped.clear();
    if (Valid) {
      Da = std::min<Integer>(Da, DaysInAMonth(static_cast<Word>(Yi), static_cast<Word>(Mo)));
      UserSetDateTime(ComposeDateTime(EncodeDate(static_cast<Word>(Yi), static_cast<Word>(Mo), static_cast<Word>(Da)),
                                      EncodeTime(static_cast<Word>(Hr), static_cast<Word>(Mn), static_cast<Word>(Se), Ms)));
    } else {
      FLayoutValid = false;
      Invalidate();
    }
    if (!Complete) return;
  }
  // A full field moves the focus to the next one.
  for (Integer I = FFocused + 1; I < static_cast<Integer>(FFields.size()); ++I)
    if (FFields[static_cast<std::size_t>(I)].Kind != fkLiteral) {
      FFocused = I;
      break;
    }
  FLayoutValid = false;
  Invalidate();
}

void TDateTimePicker::CommitTyped() {
  if (FTyped.empty()) return;
  String T = FTyped;
  FTyped.clear();
  FLayoutValid = false;
  Invalidate();
  if (FFocused < 0 || FFields[static_cast<std::size_t>(FFocused)].Kind != fkYear) return;
  // A year left with fewer digits: two digits mean this century.
  Integer V = StrToInt(T);
  if (V < 100) V += 2000;
  Word Y, M, D;
  DecodeDate(FDateTime, Y, M, D);
  Integer Da = std::min<Integer>(D, DaysInAMonth(static_cast<Word>(V), M));
  UserSetDateTime(ComposeDateTime(EncodeDate(static_cast<Word>(V), M, static_cast<Word>(Da)), TimeOf(FDateTime)));
}

Integer TDateTimePicker::TextLeft() { return FShowCheckbox ? CheckboxRect().Right + 4 : 4; }

void TDateTimePicker::BeginTextEdit(const String& Text) {
  CommitTyped();
  FEditing = true;
  FEditText = Text;
  FEditCaret = static_cast<Integer>(Text.size());
  Invalidate();
}

void TDateTimePicker::EndTextEdit(Boolean Accept) {
  if (!FEditing) return;
  const String S = FEditText;
  FEditing = false;
  FEditText.clear();
  FEditCaret = 0;
  FLayoutValid = false;
  Invalidate();
  if (!Accept) return;
  // Read with the short date format (the time format for a time); a date keeps the
  // time of day it had, a time keeps its day.
  TDateTime Read = 0;
  const String T = Trim(S);
  Boolean Allow = FKind == dtkTime ? TryStrToTime(T, Read) : TryStrToDate(T, Read);
  TDateTime Value = !Allow ? FDateTime
                    : FKind == dtkTime ? ComposeDateTime(GetDate(), TimeOf(Read))
                                       : ComposeDateTime(DayOf(Read), GetTime());
  if (OnUserInput) OnUserInput(this, S, Value, Allow);
  // A value no calendar holds (not a number, or outside the years 1 to 9999) is
  // not taken, whatever the handler said.
  constexpr TDateTime First = -693593.0, Last = 2958466.0;
  if (!Allow || !std::isfinite(Value) || Value < First || Value >= Last) return;
  UserSetDateTime(Value);
}

// Editing keys of the free text; false for a key the text does not use.
Boolean TDateTimePicker::TextEditKey(Word Key) {
  const Integer N = static_cast<Integer>(FEditText.size());
  switch (Key) {
    case VK_RETURN: EndTextEdit(true); return true;
    case VK_ESCAPE: EndTextEdit(false); return true;
    case VK_LEFT: FEditCaret = std::max(0, FEditCaret - 1); break;
    case VK_RIGHT: FEditCaret = std::min(N, FEditCaret + 1); break;
    case VK_HOME: FEditCaret = 0; break;
    case VK_END: FEditCaret = N; break;
    case VK_DELETE:
      if (FEditCaret < N) FEditText.erase(static_cast<std::size_t>(FEditCaret), 1);
      break;
    case VK_UP:
    case VK_DOWN: break;  // the fields do not step under typed text
    default: return false;
  }
  Invalidate();
  return true;
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCommonCalendar::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus() && !Focused()) SetFocus();
  TPoint P{X, Y};
  TRect Box = CheckboxRect(), B = ButtonRect();
  if (FEditing && !PtInRect(&B, P) && !(FShowCheckbox && PtInRect(&Box, P))) {
    // The caret goes to the gap between characters nearest the click.
    Integer Best = 0, BestD = std::abs(X - TextLeft());
    for (Integer I = 1; I <= static_cast<Integer>(FEditText.size()); ++I) {
      Integer D = std::abs(X - TextLeft() - MeasureTextWidth(FFont, FEditText.substr(0, static_cast<std::size_t>(I))));
      if (D < BestD) Best = I, BestD = D;
    }
    FEditCaret = Best;
    Invalidate();
    return;
  }
  EndTextEdit(true);
  if (FShowCheckbox && PtInRect(&Box, P)) {
    FChecked = !FChecked;
    Invalidate();
    if (OnChange) OnChange(this);
    return;
  }
  if (PtInRect(&B, P)) {
    if (UsesUpDown()) StepField(Y < (B.Top + B.Bottom) / 2 ? 1 : -1);
    else if (DroppedDown()) CloseUp(false);
    else DropDown();
    return;
  }
  Layout();
  for (Integer I = 0; I < static_cast<Integer>(FFields.size()); ++I) {
    TRect R = FFields[static_cast<std::size_t>(I)].Rect;
    R.Top = 0, R.Bottom = FHeight;
    if (PtInRect(&R, P)) SetFocusedField(I);
  }
}

void TDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
  TCommonCalendar::KeyDown(Key, Shift);
  Boolean Alt = Shift.Contains(ssAlt);
  if (DroppedDown()) {
    switch (Key) {
      case VK_RETURN: CloseUp(true); break;
      case VK_ESCAPE: CloseUp(false); break;
      case VK_F4: CloseUp(true); break;
      case VK_UP:
      case VK_DOWN:
        if (Alt) {
          CloseUp(true);
          break;
        }
        [[fallthrough]];
      default: static_cast<TMonthCalendar*>(FDropDown)->KeyDown(Key, Shift); return;
    }
    Key = 0;
    return;
  }
  if (FEditing) {
    if (TextEditKey(Key)) {
      Key = 0;
      return;
    }
    if (Key != VK_F4 && !(Alt && Key == VK_DOWN)) return;
    EndTextEdit(true);  // the calendar drops down for the date just typed
  } else if (FParseInput && Key == VK_F2 && Shift.Empty()) {
    BeginTextEdit(DisplayText());
    Key = 0;
    return;
  }
  Layout();
  switch (Key) {
    case VK_F4:
      if (UsesUpDown()) return;
      DropDown();
      break;
    case VK_DOWN:
      if (Alt && !UsesUpDown()) DropDown();
      else StepField(-1);
      break;
    case VK_UP: StepField(1); break;
    case VK_LEFT:
    case VK_RIGHT: {
      Integer Step = Key == VK_LEFT ? -1 : 1;
      for (Integer I = FFocused + Step; I >= 0 && I < static_cast<Integer>(FFields.size()); I += Step)
        if (FFields[static_cast<std::size_t>(I)].Kind != fkLiteral) {
          SetFocusedField(I);
          break;
        }
      break;
    }
    case VK_SPACE:
      if (!FShowCheckbox) return;
      FChecked = !FChecked;
      Invalidate();
      if (OnChange) OnChange(this);
      break;
    default: return;
  }
  Key = 0;
}

void TDateTimePicker::KeyPress(Char& Key) {
  TCommonCalendar::KeyPress(Key);
  if (Key == 0) return;
  if (FParseInput && !DroppedDown()) {
    // Free text: any character starts it afresh; Backspace takes one back. Enter
    // and Escape were handled as keys.
    if (Key == u'\b') {
      if (FEditing && FEditCaret > 0) {
        FEditText.erase(static_cast<std::size_t>(--FEditCaret), 1);
        Invalidate();
      }
    } else if (Key >= u' ') {
      if (!FEditing) BeginTextEdit(String());
      FEditText.insert(static_cast<std::size_t>(FEditCaret), 1, Key);
      ++FEditCaret;
      Invalidate();
    } else if (Key != u'\r' && Key != 27) {
      return;
    }
    Key = 0;
    return;
  }
  if (Key >= u'0' && Key <= u'9') {
    TypeDigit(Key - u'0');
    Key = 0;
    return;
  }
  Layout();
  if (FFocused >= 0 && FFields[static_cast<std::size_t>(FFocused)].Kind == fkAmPm) {
    Char L = (Key >= u'A' && Key <= u'Z') ? Char(Key + 32) : Key;
    Word H, Mi, S, Ms;
    DecodeTime(FDateTime, H, Mi, S, Ms);
    if ((L == u'a' && H >= 12) || (L == u'p' && H < 12)) StepField(1);
    Key = 0;
  }
}

Boolean TDateTimePicker::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCommonCalendar::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (FEditing) return true;
  if (DroppedDown()) static_cast<TMonthCalendar*>(FDropDown)->UserScroll(WheelDelta > 0 ? -1 : 1);
  else StepField(WheelDelta > 0 ? 1 : -1);
  return true;
}

void TDateTimePicker::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // A drop-down or typed text keeps Enter and Escape from the form's buttons.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() || FEditing ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_SETFOCUS: Invalidate(); break;
    case WM_KILLFOCUS:
      EndTextEdit(true);
      CommitTyped();
      if (DroppedDown()) CloseUp(false);
      Invalidate();
      break;
    case WM_CANCELMODE:
      if (DroppedDown()) CloseUp(false);
      break;
    default: break;
  }
  TCommonCalendar::Dispatch(Message);
}

Boolean TDateTimePicker::DroppedDown() const {
  return FDropDown && FDropDown->HandleAllocated() && IsWindowVisible(FDropDown->Handle());
}

TMonthCalendar* TDateTimePicker::DropDownCalendar() const { return DroppedDown() ? FDropDown : nullptr; }

void TDateTimePicker::DropDown() {
  if (DroppedDown() || UsesUpDown() || !FHandle) return;
  EndTextEdit(true);
  CommitTyped();
  if (OnDropDown) OnDropDown(this);
  if (!FDropDown) FDropDown = new TDateTimeDropDown(this);
  TDateTimeDropDown* D = FDropDown;
  D->SetFont(FFont);
  D->GetCalColors()->Assign(FCalColors);
  D->FMinDate = FMinDate;
  D->FMaxDate = FMaxDate;
  D->FDate = D->FEndDate = D->FAnchor = ClampDate(GetDate());
  D->ShowMonthOf(D->FDate);
  TSize S = D->MinimumSize();
  TPoint P = ClientToScreen({0, FHeight});
  if (FCalAlignment == dtaRight) P.X += FWidth - S.cx - 2;
  D->SetBounds(P.X, P.Y, S.cx + 2, S.cy + 2);
  D->HandleNeeded();
  SetWindowPos(D->Handle(), HWND_TOPMOST, P.X, P.Y, S.cx + 2, S.cy + 2, SWP_NOACTIVATE);
  ShowWindow(D->Handle(), SW_SHOWNOACTIVATE);
  SetCapture(D->Handle());
  Invalidate();
}

void TDateTimePicker::CloseUp(Boolean Accept) {
  if (!DroppedDown()) return;
  TDateTime Picked = FDropDown->GetDate();
  ShowWindow(FDropDown->Handle(), SW_HIDE);
  if (GetCapture() == FDropDown->Handle()) ReleaseCapture();
  Invalidate();
  if (Accept) UserSetDateTime(ComposeDateTime(Picked, GetTime()));
  if (OnCloseUp) OnCloseUp(this);
}
