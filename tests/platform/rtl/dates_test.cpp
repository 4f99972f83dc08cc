// TDateTime arithmetic, formatting and parsing.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

namespace {
// A fixed clock, 2026-12-21 15:04:05.006, so that Now, Date and the parsing of dates without a
// year give the same result on every run.
TDateTime FixedNow() { return EncodeDate(2026, 12, 21) + EncodeTime(15, 4, 5, 6); }

class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNowProvider(&FixedNow);
    // Loads the default formats and separators that the expected texts assume, such as 3/7/2026
    // for the short date.
    GetFormatSettings();
  }
  void TearDown() override {
    SetNowProvider(nullptr);
    // Tests overwrite ShortDateFormat, DateSeparator and TimeSeparator and leave them changed;
    // reloading here keeps that from reaching the next test.
    GetFormatSettings();
  }
};
}  // namespace

TEST_F(Dates, EncodeAndDecode) {
  // Serials count days from 1899-12-30, which is 0, so 1900-01-01 is 2 and the day before the
  // start is -1. Years 1 and 9999 are tried as well. Whole days are exact in a double, so plain
  // equality works.
  struct Case {
    Word Y, M, D;
    double Serial;
  } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2},      {1899, 12, 29, -1},  {2000, 2, 29, 36585},
               {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Serial) << c.Y << "-" << c.M << "-" << c.D;
    Word y, m, d;
    DecodeDate(c.Serial, y, m, d);
    EXPECT_EQ(y, c.Y);
    EXPECT_EQ(m, c.M);
    EXPECT_EQ(d, c.D);
  }
  TDateTime out;
  // The Try form reports a bad date by returning false, where EncodeDate below throws for the same
  // one.
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(2000, 13, 1, out));
  try {
    EncodeDate(2001, 2, 29);
    // Reached only when nothing was thrown; FAIL records the failure and returns from the test.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"Invalid argument to date encode");
  }
  try {
    EncodeTime(24, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"Invalid argument to time encode");
  }
  EXPECT_TRUE(IsLeapYear(2000));
  // A century year is a leap year only when 400 divides it.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  Word y, m, d;
  DecodeDate(-700000, y, m, d);  // before year 1
  // The date lies before serial -693593, the first day of year 1. The parts are unsigned, so a sum
  // of 0 means that all three are 0.
  EXPECT_EQ(y + m + d, 0);
}

TEST_F(Dates, TimesAndNegativeDates) {
  Word h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(n, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  // -1.25 is 1899-12-29 06:00: the fraction counts forward within the day.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  Word y, m, d;
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(d, 29);
  // For a negative day the fraction is subtracted. A plain sum would give -0.75, which reads as
  // 18:00 on day 0.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(1, 0.25), 1.25);
  // A moment that rounds to midnight goes to the next day, never to 24:00.
  TDateTime almost = EncodeDate(2020, 1, 1) + (MSecsPerDay - 0.4) / MSecsPerDay;
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", almost), u"2020-01-02 00:00:00.000");
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 21)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);  // Sunday, before day 0
  // The day is cut to the length of the target month: January 31 becomes February 29 in 2024. The
  // lines below go back across two year ends and keep the time of day.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -14), EncodeDate(2023, 1, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31) + 0.5, 12), EncodeDate(2025, 1, 31) + 0.5);
  EXPECT_EQ(Now(), FixedNow());
  EXPECT_EQ(Date(), EncodeDate(2026, 12, 21));
}

TEST_F(Dates, FormatDateTime) {
  // Day, month, hour, minute and second all have one digit, so padded and unpadded codes give
  // different text.
  TDateTime dt = EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 3, 45);
  // Codes are matched in either case. A run with no meaning of its own is split, so zz prints the
  // milliseconds twice, as 4545.
  struct Case {
    const char16_t* Format;
    const char16_t* Text;
  } cases[] = {
      {u"d/m/yy", u"7/3/26"},
      {u"dd.mm.yyyy", u"07.03.2026"},
      {u"ddd dddd", u"Sat Saturday"},
      {u"mmm mmmm", u"Mar March"},
      {u"ddddd", u"3/7/2026"},
      {u"dddddd", u"Saturday, March 07, 2026"},
      {u"h:m:s", u"9:5:3"},
      {u"hh:mm:ss", u"09:05:03"},  // mm after hh is minutes
      {u"hh:nn", u"09:05"},
      {u"z zzz zz", u"45 045 4545"},
      {u"t", u"9:05 AM"},
      {u"tt", u"9:05:03 AM"},
      {u"c", u"3/7/2026 9:05:03 AM"},
      {u"h am/pm", u"9 am"},
      {u"h AM/PM", u"9 AM"},
      {u"h a/p", u"9 a"},
      {u"h ampm", u"9 AM"},
      {u"'day' d \"of\" mmmm", u"day 7 of March"},
      {u"e ee", u"2026 2026"},
      {u"yyyy/mm/dd", u"2026/03/07"},
      {u"HH:NN", u"09:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.Format, dt), c.Text) << StringToUtf8(c.Format);
  // The twelve-hour clock has no hour 0: 0:30 prints as 12:30 AM, and half a day later as 12:30
  // PM.
  TDateTime pm = EncodeDate(2026, 3, 7) + EncodeTime(0, 30, 0, 0);
  EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", pm), u"12:30 AM");
  EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", pm + 0.5), u"12:30 PM");
  EXPECT_EQ(FormatDateTime(u"hh:nn", pm + 0.5), u"12:30");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 7)), u"3/7/2026");  // no time at midnight
  EXPECT_EQ(DateToStr(dt), u"3/7/2026");
  EXPECT_EQ(TimeToStr(dt), u"9:05:03 AM");
  // The / and : in a format stand for these separators, so the same kind of format now prints -
  // and . instead.
  DateSeparator = u'-';
  TimeSeparator = u'.';
  EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn", dt), u"2026-03-07 09.05");
  // A format that names itself does not recurse forever.
  ShortDateFormat = u"ddddd";
  // c expands to ShortDateFormat, which now only points back to itself and so adds nothing. The
  // value is at midnight, so no time follows either.
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2026, 3, 7)), u"");
}

TEST_F(Dates, Parsing) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    TDateTime Value;
  } dates[] = {
      {u"3/7/2026", true, EncodeDate(2026, 3, 7)},
      {u" 3 / 7 / 2026 ", true, EncodeDate(2026, 3, 7)},
      {u"12/25", true, EncodeDate(2026, 12, 25)},  // this year
      {u"1/2/26", true, EncodeDate(2026, 1, 2)},
      {u"1/2/80", true, EncodeDate(1980, 1, 2)},   // the century window
      {u"1/2/0099", true, EncodeDate(99, 1, 2)},   // four digits are taken as written
      {u"2/30/2026", false, 0},
      {u"13/1/2026", false, 0},
      {u"3/7/2026x", false, 0},
      {u"3-7-2026", false, 0},
      {u"", false, 0},
      {u"3/", false, 0},
  };
  for (const Case& c : dates) {
    // No row expects -1, so a call that returns true without writing v still fails.
    TDateTime v = -1;
    EXPECT_EQ(TryStrToDate(c.Text, v), c.Ok) << StringToUtf8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << StringToUtf8(c.Text);
    }
  }
  // The AM or PM mark may come first or last, in either case. With it 12 is the start of the half
  // day, so 12:00 AM is 0 and 12:00 pm is 0.5, and 13 is refused.
  Case times[] = {
      {u"13:45", true, EncodeTime(13, 45, 0, 0)},
      {u"1:45:30 PM", true, EncodeTime(13, 45, 30, 0)},
      {u"12:00 AM", true, 0},
      {u"12:00 pm", true, 0.5},
      {u"PM 2:00", true, EncodeTime(14, 0, 0, 0)},
      {u"10:20:30.400", true, EncodeTime(10, 20, 30, 400)},
      {u"25:00", false, 0},
      {u"10:60", false, 0},
      {u"13:00 PM", false, 0},
      {u"10:", false, 0},
      {u"abc", false, 0},
  };
  for (const Case& c : times) {
    TDateTime v = -1;
    EXPECT_EQ(TryStrToTime(c.Text, v), c.Ok) << StringToUtf8(c.Text);
    if (c.Ok) {
      // 1e-9 of a day is under 0.1 ms, which absorbs floating-point error but not a wrong
      // millisecond.
      EXPECT_NEAR(v, c.Value, 1e-9) << StringToUtf8(c.Text);
    }
  }
  EXPECT_NEAR(StrToDateTime(u"3/7/2026 1:30 PM"), EncodeDate(2026, 3, 7) + EncodeTime(13, 30, 0, 0), 1e-9);
  EXPECT_EQ(StrToDateTime(u"3/7/2026"), EncodeDate(2026, 3, 7));
  // A time alone belongs to day 0, so 6:00 is just 0.25.
  EXPECT_NEAR(StrToDateTime(u"6:00"), 0.25, 1e-9);
  struct Err {
    TDateTime (*Fn)(const String&);
    const char16_t* Text;
    const char16_t* Message;
  } errs[] = {{&StrToDate, u"x", u"'x' is not a valid date"},
              {&StrToTime, u"x", u"'x' is not a valid time"},
              {&StrToDateTime, u"1/1/2026 x", u"'1/1/2026 x' is not a valid date and time"}};
  for (const Err& e : errs) {
    try {
      e.Fn(e.Text);
      // Unlike FAIL, this lets the loop go on to the remaining functions.
      ADD_FAILURE() << StringToUtf8(e.Text);
    } catch (const EConvertError& x) {
      EXPECT_EQ(x.Message, e.Message);
    }
  }
  // The order follows ShortDateFormat.
  ShortDateFormat = u"dd.mm.yyyy";
  // The separator has to change along with the format: the parser refused 3-7-2026 above while it
  // was a slash.
  DateSeparator = u'.';
  EXPECT_EQ(StrToDate(u"7.3.2026"), EncodeDate(2026, 3, 7));
  ShortDateFormat = u"yyyy-mm-dd";
  DateSeparator = u'-';
  EXPECT_EQ(StrToDate(u"2026-03-07"), EncodeDate(2026, 3, 7));
  // Round trip through the default formats.
  GetFormatSettings();
  // Zero milliseconds, because the default text stops at seconds and would lose them.
  TDateTime dt = EncodeDate(2026, 3, 7) + EncodeTime(21, 15, 59, 0);
  EXPECT_NEAR(StrToDateTime(DateTimeToStr(dt)), dt, 1e-9);
}
