// The hot-key field, the calendars, the animation, the cool bar and the page
// scroller on one gallery form: injected user actions with the state and events they
// give, the gallery painted to a PNG, bad values refused, and every class through
// the form stream.
#include "platform/gui/ComCtrlsExtra.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/gui/ActnList.h"
#include "platform/gui/ControlGallery.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Records events as "<sender name>.<event>".
class TExtraLog : public TObject {
 public:
  // What happened since the last Take, oldest first. Some steps push plain values here too, such
  // as a frame number, so one expected string shows what was true between two events.
  std::vector<String> Log;
  // The sender is cast to TComponent to reach its name; a null sender, or one that is no
  // component, is logged as "?" instead of being dereferenced.
  void Add(TObject* S, const String& What) {
    auto* C = dynamic_cast<TComponent*>(S);
    Log.push_back((C ? C->Name() : String(u"?")) + u"." + What);
  }
  void Change(TObject* S) { Add(S, u"Change"); }
  void Click(TObject* S) { Add(S, u"Click"); }
  void DropDown(TObject* S) { Add(S, u"DropDown"); }
  void CloseUp(TObject* S) { Add(S, u"CloseUp"); }
  void Open(TObject* S) { Add(S, u"Open"); }
  void Start(TObject* S) { Add(S, u"Start"); }
  void Stop(TObject* S) { Add(S, u"Stop"); }
  void Execute(TObject* S) { Add(S, u"Execute"); }
  void Scroll(TObject* S, TShiftState, Integer, Integer, TPageScrollerOrientation, Integer&) { Add(S, u"Scroll"); }
  // Typed text read by a picker: logged with what was read; "soon" means June 1st,
  // "nan" hands back a value no calendar holds, and dates in February are refused.
  void UserInput(TObject* S, const String& Text, TDateTime& Value, Boolean& Allow) {
    // Logged before the lines below change Value or Allow, so the entry shows what the picker
    // handed over, not what the handler answered. The isfinite test keeps a NaN away from
    // DateTimeToStr.
    Add(S, u"UserInput '" + Text + u"' " + (std::isfinite(Value) ? DateTimeToStr(Value) : String(u"?")) +
               (Allow ? u" yes" : u" no"));
    // The comma joins both assignments into one statement, so both depend on the if. The date has
    // no time part, which is why the picker later shows "6/1/2026" without 10:30.
    if (Text == u"soon") Value = EncodeDate(2026, 6, 1), Allow = true;
    if (Text == u"nan") Value = std::nan(""), Allow = true;
    // rfind with start position 0 can match at the very front and nowhere else, so this is a
    // prefix test: "2/3/2026" matches, "12/3/2026" does not.
    if (Text.rfind(u"2/", 0) == 0) Allow = false;
  }
  // The mask handed out by MonthInfo, one bit a day with bit 0 for the 1st: 1u << 9 makes the 10th
  // bold.
  Cardinal BoldDays = 0;
  void MonthInfo(TObject* S, Cardinal Month, Cardinal& Bold) {
    Add(S, u"Month" + IntToStr(Integer(Month)));
    Bold = BoldDays;
  }
  // Joins the entries with single spaces, as in "Anim.Start 2 4 1", and empties the log. A second
  // call in a row gives an empty string, so each case sees just its own events.
  String Take() {
    String R;
    for (auto& S : Log) R += (R.empty() ? u"" : u" ") + S;
    Log.clear();
    return R;
  }
};

String DateText(TDateTime D) { return DateToStr(D); }

// An AVI file in memory: one video stream of W x H frames with 8 bits a pixel and
// the palette given, each frame's bytes as given (plain rows from the bottom, or
// RLE8 when Compression is 1).
std::vector<Byte> MakeAvi(Integer W, Integer H, Cardinal Compression, const std::vector<TColor>& Palette,
                          const std::vector<std::vector<Byte>>& Frames, Cardinal MicroSecPerFrame = 50000) {
  using Bytes = std::vector<Byte>;
  // Appends the low N bytes of X, least significant first, as RIFF wants its numbers: 40 with N =
  // 4 becomes 28 00 00 00 in hex.
  auto Le = [](Bytes& V, Cardinal X, int N) {
    for (int I = 0; I < N; ++I) V.push_back(Byte(X >> (8 * I)));
  };
  // A comes in by value, so the caller's vector stays as it was and the joined bytes are the
  // result. Callers must use the return value.
  auto Cat = [](Bytes A, const Bytes& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  // A RIFF chunk is a four-letter id, the size of the body, then the body. An odd body gets a zero
  // byte after it that the size leaves out: a 3-byte frame is stored with size 3 but takes 8 + 4
  // bytes. Without the pad the next chunk would start at an odd offset.
  auto Chunk = [&](const char* Id, const Bytes& Body) {
    Bytes V(Id, Id + 4);
    Le(V, Cardinal(Body.size()), 4);
    V = Cat(V, Body);
    if (Body.size() & 1) V.push_back(0);
    return V;
  };
  // A list is a chunk whose body begins with its own four-letter type, so its size counts those 4
  // bytes as well as the chunks inside.
  auto List = [&](const char* Type, const Bytes& Body) { return Chunk("LIST", Cat(Bytes(Type, Type + 4), Body)); };
  // The main header: 14 numbers of 4 bytes, 56 in all. Those that carry data are the frame time,
  // the frame count, one stream, and the width and height; the rest stay 0.
  Bytes Avih;
  for (Cardinal X : {MicroSecPerFrame, 0u, 0u, 0u, Cardinal(Frames.size()), 0u, 1u, 0u, Cardinal(W), Cardinal(H), 0u,
                     0u, 0u, 0u})
    Le(Avih, X, 4);
  // The stream header is 56 zero bytes but for the type "vids" at its start, so the frame rate
  // must come from the main header.
  Bytes Strh(56, 0);
  std::memcpy(Strh.data(), "vids", 4);
  // The stream format is a bitmap header of 40 bytes, with one plane and 8 bits a pixel, followed
  // by the palette. The fields must be written in this order and width, since a reader finds them
  // by offset.
  Bytes Strf;
  Le(Strf, 40, 4);
  Le(Strf, Cardinal(W), 4);
  Le(Strf, Cardinal(H), 4);
  Le(Strf, 1, 2);
  Le(Strf, 8, 2);
  Le(Strf, Compression, 4);
  for (Cardinal X : {0u, 0u, 0u, Cardinal(Palette.size()), 0u}) Le(Strf, X, 4);
  // A TColor keeps red in its low byte, while a bitmap palette wants blue, green, red and a zero.
  // clRed, 0x0000FF, is therefore written as 0, 0, 255, 0.
  for (TColor C : Palette) {
    Strf.push_back(Byte(C >> 16));
    Strf.push_back(Byte(C >> 8));
    Strf.push_back(Byte(C));
    Strf.push_back(0);
  }
  Bytes Movi;
  // "00db" marks an uncompressed frame of stream 0 and "00dc" a compressed one. The bytes go in
  // untouched, so a plain frame whose width is no multiple of 4 would have to bring its own row
  // padding.
  for (const Bytes& F : Frames) Movi = Cat(Movi, Chunk(Compression ? "00dc" : "00db", F));
  Bytes Body = Cat(Cat(Bytes{'A', 'V', 'I', ' '},
                       List("hdrl", Cat(Chunk("avih", Avih), List("strl", Cat(Chunk("strh", Strh), Chunk("strf", Strf)))))),
                   List("movi", Movi));
  // The outer size counts Body, which already starts with the form type "AVI ", but not the 8
  // bytes of the "RIFF" id and the size itself.
  return Cat(Cat(Bytes{'R', 'I', 'F', 'F'}, [&] {
               Bytes S;
               Le(S, Cardinal(Body.size()), 4);
               return S;
             }()),
             Body);
}

// Returns void because ASSERT_NE needs that. A failed open ends just this function with a recorded
// failure; the calling test goes on. A bare name lands in the working directory, where the same
// relative name finds it again.
void WriteFile(const char* Name, const std::vector<Byte>& Data) {
  std::FILE* F = std::fopen(Name, "wb");
  ASSERT_NE(F, nullptr);
  std::fwrite(Data.data(), 1, Data.size(), F);
  std::fclose(F);
}
// Whole-number halves, so the point lies inside any rectangle at least one pixel wide and high. A
// part that is not shown has an empty rectangle, whose centre would be no useful place to click.
TPoint Center(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

class Extra : public GalleryTest {
 protected:
  // The controls' handlers are bound to this object's address, so it is a member that lives as
  // long as the test, not a local of SetUp.
  TExtraLog Ev;
  THotKey* Hot = nullptr;
  TDateTimePicker *Picker = nullptr, *TimePick = nullptr;
  TMonthCalendar* Cal = nullptr;
  TAnimate* Anim = nullptr;
  TImageList* Frames = nullptr;
  TCoolBar* Cool = nullptr;
  TEdit* CoolEdit = nullptr;
  TButton* CoolButton = nullptr;
  TPageScroller* Pager = nullptr;
  TPanel* PagerPanel = nullptr;
  TAction* KAction = nullptr;

  // The base class goes first because the lines after it need Form. The values chosen here are the
  // starting point of the numbers expected in the tests, so a changed size, date or repetition
  // count shifts expected strings further down.
  void SetUp() override {
    GalleryTest::SetUp();
    Form->SetBounds(20, 20, 600, 400);
    auto* List = new TActionList(Form);
    KAction = new TAction(Form);
    KAction->SetName(u"KAction");
    KAction->SetActionList(List);
    // The same chord that the first case types into the hot-key field, so that the field and the
    // form's action compete for one key press.
    KAction->SetShortCut(scCtrl | scShift | 'K');
    KAction->OnExecute = Bind(&Ev, &TExtraLog::Execute);

    Hot = Place<THotKey>(u"Hot", 10, 10, 150, 21);
    Hot->OnChange = Bind(&Ev, &TExtraLog::Change);
    Picker = Place<TDateTimePicker>(u"Picker", 10, 40, 186, 21);
    // The date is set before the limits and lies between them. The 10:30 gives the tests a time of
    // day that must survive changes of the date.
    Picker->SetDateTime(EncodeDate(2026, 3, 15) + EncodeTime(10, 30, 0, 0));
    Picker->SetMinDate(EncodeDate(2026, 1, 10));
    Picker->SetMaxDate(EncodeDate(2026, 12, 20));
    Picker->OnChange = Bind(&Ev, &TExtraLog::Change);
    Picker->OnDropDown = Bind(&Ev, &TExtraLog::DropDown);
    Picker->OnCloseUp = Bind(&Ev, &TExtraLog::CloseUp);
    TimePick = Place<TDateTimePicker>(u"TimePick", 10, 70, 120, 21);
    TimePick->SetKind(dtkTime);
    TimePick->SetDateTime(EncodeDate(2026, 3, 15) + EncodeTime(10, 30, 0, 0));
    TimePick->OnChange = Bind(&Ev, &TExtraLog::Change);
    Cal = Place<TMonthCalendar>(u"Cal", 300, 10, 0, 0);
    // The calendar is created without a size and then given exactly its own minimum, which leaves
    // room for one month. A wider one would show two, and the paging steps would change.
    TSize S = Cal->MinimumSize();
    Cal->SetBounds(300, 10, S.cx, S.cy);
    Cal->SetDate(EncodeDate(2026, 3, 15));
    Cal->OnClick = Bind(&Ev, &TExtraLog::Click);

    Frames = new TImageList(Form);
    Frames->SetName(u"Frames");
    // One plain colour a frame, so a single pixel tells which frame is painted. The four frames
    // are also what the frame numbers in the animation cases count.
    for (TColor C : {clRed, clLime, clBlue, clYellow}) {
      TBitmap B;
      B.SetSize(16, 16);
      B.Canvas()->Brush()->SetColor(C);
      B.Canvas()->FillRect(Rect(0, 0, 16, 16));
      Frames->Add(&B, nullptr);
    }
    Anim = Place<TAnimate>(u"Anim", 10, 110, 40, 40);
    Anim->OnOpen = Bind(&Ev, &TExtraLog::Open);
    Anim->OnStart = Bind(&Ev, &TExtraLog::Start);
    Anim->OnStop = Bind(&Ev, &TExtraLog::Stop);
    Anim->SetImages(Frames);
    // Two passes, so that the playing case can see the wrap from frame 4 to frame 1 before the
    // stop.
    Anim->SetRepetitions(2);

    Cool = new TCoolBar(Form);
    Cool->SetName(u"Cool");
    // Alignment is turned off before the bar gets its bounds and its parent, so that it keeps the
    // place given to it here.
    Cool->SetAlign(alNone);
    Cool->SetBounds(10, 210, 300, 60);
    Cool->SetParent(Form);
    // Each control placed on the bar gets a band of its own, in order: band 0 holds the edit and
    // band 1 the button. The lines below count on that order.
    CoolEdit = Place<TEdit>(u"CoolEdit", 0, 0, 100, 21, Cool);
    CoolButton = Place<TButton>(u"CoolButton", 0, 0, 60, 25, Cool);
    CoolButton->SetCaption(u"Go");
    Cool->GetBands()->Items(0)->SetText(u"Address");
    Cool->GetBands()->Items(0)->SetWidth(150);
    // A band without a break continues the row before it, so both bands start in one row, with the
    // button's gripper at the end of the 150 pixels given to the first.
    Cool->GetBands()->Items(1)->SetBreak(false);
    Cool->OnChange = Bind(&Ev, &TExtraLog::Change);

    Pager = Place<TPageScroller>(u"Pager", 10, 300, 200, 30);
    // 600 pixels of panel in a view of 200, with arrows 12 wide. The furthest position is 600 -
    // 200 + 12 = 412, the extra 12 making up for the near arrow that covers the start of the view.
    PagerPanel = Place<TPanel>(u"PagerPanel", 0, 0, 600, 30, Pager);
    PagerPanel->SetCaption(u"A panel three times as wide as its scroller");
    Pager->SetControl(PagerPanel);
    Pager->OnScroll = Bind(&Ev, &TExtraLog::Scroll);
    // Pending messages run first and the log is emptied after them, so that events raised while
    // building the form, such as the animation opening on its images, are not counted in a test.
    ProcessPendingMessages();
    Ev.Log.clear();
  }
  void TearDown() override {
    // Takes the pointer off the controls while the form is still there, so that a test that ended
    // over an arrow or a day leaves no pointer resting at that place.
    InjectMouseMove(0, 0);
    GalleryTest::TearDown();
  }
  // Holds the modifiers down around one full press of Key and then lets them go. Leaving one down
  // would turn the key presses of later steps into combinations.
  static void Chord(std::initializer_list<unsigned> Mods, unsigned Key) {
    for (unsigned M : Mods) InjectKeyDown(M);
    InjectKey(Key);
    for (unsigned M : Mods) InjectKeyUp(M);
  }
  // Looks the band up by its present position on each call. A drag between rows can reorder the
  // bands, so code that follows a certain control must use FindBand instead.
  TCoolBand* Band(Integer I) { return Cool->GetBands()->Items(I); }
};

}  // namespace

// The cases form one long session on one form: each starts from the focus, the date and the
// positions the one before left. Moving, removing or inserting a case changes what the later ones
// must expect.
TEST_F(Extra, UserActionsChangeStateAndFireEvents) {
  struct Case {
    const char* What;
    std::function<void()> Act;
    std::function<String()> State;
    String Expected, Events;
  };
  // The number is the modifier bits plus the key code: Ctrl 16384 + Shift 8192 + 75 for K gives
  // 24651, and Alt 32768 + 66 for B gives 32834.
  auto HotState = [&] { return Hot->DisplayText() + u" " + IntToStr(Integer(Hot->GetHotKey())); };
  auto PickerText = [&] { return Picker->DisplayText(); };
  auto CalState = [&] { return DateText(Cal->GetDate()); };
  // The two numbers are tied: once the near arrow shows, the panel's left edge is 12 minus the
  // position, as in 12 - 176 = -164. Reading both catches a position that changes without moving
  // the panel.
  auto PagerState = [&] { return IntToStr(Pager->GetPosition()) + u" " + IntToStr(PagerPanel->Left()); };
  // Tells how the bands lie: the rows, the first band's width, and whether the second band begins
  // a row.
  auto CoolState = [&] {
    return IntToStr(Cool->RowCount()) + u" rows, " + IntToStr(Band(0)->GetWidth()) +
           (Band(1)->GetBreak() ? u", break" : u"");
  };
  const Case Cases[] = {
      {"Ctrl+Shift+K is recorded, not run as the form's shortcut",
       [&] {
         // The focus stays here for the next four cases too, which press keys without setting it
         // again.
         Hot->SetFocus();
         Chord({VK_CONTROL, VK_SHIFT}, 'K');
       },
       HotState, u"Shift+Ctrl+K 24651", u"Hot.Change"},
      {"held modifiers show alone and are forgotten on release",
       [&] {
         InjectKeyDown(VK_CONTROL);
         // Read while Ctrl is still down, since releasing it brings the recorded combination back.
         // No Change is expected, because no combination was completed.
         Ev.Log.push_back(Hot->DisplayText());
         InjectKeyUp(VK_CONTROL);
       },
       HotState, u"Shift+Ctrl+K 24651", u"Ctrl+"},
      {"a key alone is invalid and gets Modifiers (Alt)", [&] { InjectKey('B'); }, HotState, u"Alt+B 32834",
       u"Hot.Change"},
      {"Backspace clears the field", [&] { InjectKey(VK_BACK); }, HotState, u"None 0", u"Hot.Change"},
      {"Alt+F4 is a combination here: the form stays open", [&] { Chord({VK_MENU}, VK_F4); },
       [&] { return HotState() + (Form->Visible() ? u" shown" : u" closed"); }, u"Alt+F4 32883 shown", u"Hot.Change"},
      {"elsewhere Ctrl+Shift+K runs the form's action",
       [&] {
         // With the focus off the hot-key field, the same chord reaches the action list.
         Picker->SetFocus();
         Chord({VK_CONTROL, VK_SHIFT}, 'K');
       },
       PickerText, u"3/15/2026", u"KAction.Execute"},
      {"Up steps the focused month field", [&] { InjectKey(VK_UP); }, PickerText, u"4/15/2026", u"Picker.Change"},
      {"the wheel steps it too",
       [&] {
         // The wheel acts at the pointer, so the turns go to the middle of the picker. One step
         // each way ends on the date it started from, and the two Change events prove that both
         // steps took effect.
         TPoint P = At(Picker, Picker->Width() / 2, Picker->Height() / 2);
         InjectWheel(P.X, P.Y, -120);
         InjectWheel(P.X, P.Y, 120);
       },
       PickerText, u"4/15/2026", u"Picker.Change Picker.Change"},
      {"Right moves to the day, Up steps it",
       [&] {
         // Moving between fields changes no value, so the two keys give one Change event.
         InjectKey(VK_RIGHT);
         InjectKey(VK_UP);
       },
       PickerText, u"4/16/2026", u"Picker.Change"},
      {"Up on the year clamps to MaxDate",
       [&] {
         // A year on from 4/16/2026 is 4/16/2027, past the limit of 12/20/2026. The whole date
         // goes to the limit, month and day included.
         InjectKey(VK_RIGHT);
         InjectKey(VK_UP);
       },
       PickerText, u"12/20/2026", u"Picker.Change"},
      {"Down twice on the year stays at MinDate",
       [&] {
         // The first Down asks for 12/20/2025 and is held at 1/10/2026. The second can move
         // nothing, and a step that leaves the value alone fires no event, hence a single Change.
         InjectKey(VK_DOWN);
         InjectKey(VK_DOWN);
       },
       PickerText, u"1/10/2026", u"Picker.Change"},
      {"digits typed into the month, then the day",
       [&] {
         // Two steps back, from the year over the day to the month. No month of two digits starts
         // with 7, so the 7 completes the field and moves on to the day, which becomes 2 and then
         // 25: three changes.
         InjectKey(VK_LEFT);
         InjectKey(VK_LEFT);
         InjectText(u"725");
       },
       PickerText, u"7/25/2026", u"Picker.Change Picker.Change Picker.Change"},
      {"F4 drops the calendar, a click on a day picks it",
       [&] {
         InjectKey(VK_F4);
         // The calendar is a window of its own, to be fetched after F4 has opened it. Its day
         // rectangles are in its own client coordinates, so the point must go through
         // ClientToScreen before the click.
         TMonthCalendar* D = Picker->DropDownCalendar();
         ASSERT_NE(D, nullptr);
         // The calendar opens on the picker's day without the time of day; comparing it with the
         // picker's full value of 10:30 would fail.
         EXPECT_EQ(D->GetDate(), EncodeDate(2026, 7, 25));
         TPoint P = D->ClientToScreen(Center(D->DayRect(EncodeDate(2026, 7, 28))));
         InjectClick(P.X, P.Y);
       },
       [&] { return PickerText() + (Picker->DroppedDown() ? u" open" : u" closed"); }, u"7/28/2026 closed",
       u"Picker.DropDown Picker.Change Picker.CloseUp"},
      {"arrows move in the open calendar, Escape leaves the date",
       [&] {
         // Down moves a week in the open calendar, from 7/28 to 8/4. The log entry must be made
         // before Escape closes it, and the missing Change shows that the picker's own value was
         // never touched.
         InjectKey(VK_F4);
         InjectKey(VK_DOWN);
         Ev.Log.push_back(DateText(Picker->DropDownCalendar()->GetDate()));
         InjectKey(VK_ESCAPE);
       },
       [&] { return PickerText() + (Picker->DroppedDown() ? u" open" : u" closed"); }, u"7/28/2026 closed",
       u"Picker.DropDown 8/4/2026 Picker.CloseUp"},
      {"a press outside the open calendar closes it",
       [&] {
         InjectKey(VK_F4);
         Click(Form, 400, 380);
       },
       [&] { return PickerText() + (Picker->DroppedDown() ? u" open" : u" closed"); }, u"7/28/2026 closed",
       u"Picker.DropDown Picker.CloseUp"},
      {"time picker: Up on the hour, then p on the AM/PM field",
       [&] {
         // Up makes it 11:30:00 AM. Three steps right pass minutes and seconds to the AM/PM field,
         // where a typed p sets the afternoon; the steps between fields fire nothing.
         TimePick->SetFocus();
         InjectKey(VK_UP);
         for (int I = 0; I < 3; ++I) InjectKey(VK_RIGHT);
         InjectText(u"p");
       },
       [&] { return TimePick->DisplayText(); }, u"11:30:00 PM", u"TimePick.Change TimePick.Change"},
      {"the check box clears the value, a step on a field checks it again",
       [&] {
         // The click unchecks the picker but leaves the AM/PM field current from the case before,
         // so the Up turns 11:30 PM into 11:30 AM and checks the box again.
         TimePick->SetShowCheckbox(true);
         TPoint P = Center(TimePick->CheckboxRect());
         Click(TimePick, P.X, P.Y);
         Ev.Log.push_back(TimePick->GetChecked() ? u"checked" : u"unchecked");
         InjectKey(VK_UP);
       },
       [&] { return String(TimePick->GetChecked() ? u"checked " : u"unchecked ") + TimePick->DisplayText(); },
       u"checked 11:30:00 AM", u"TimePick.Change unchecked TimePick.Change"},
      {"a click on a day selects it",
       [&] {
         TPoint P = Center(Cal->DayRect(EncodeDate(2026, 3, 20)));
         Click(Cal, P.X, P.Y);
       },
       CalState, u"3/20/2026", u"Cal.Click"},
      {"the next-month button moves the month and the selection",
       [&] {
         // The selection moves with the page and keeps its day, 3/20 to 4/20, in one event.
         TPoint P = Center(Cal->NextButtonRect());
         Click(Cal, P.X, P.Y);
       },
       [&] { return CalState() + u" " + IntToStr(Integer(Cal->ViewMonth())); }, u"4/20/2026 4", u"Cal.Click"},
      {"the wheel turns the months: towards the user forward",
       [&] {
         // The log entry between the two turns holds the middle state, 5/20. Without it, a wheel
         // that did nothing would end on the same date.
         TPoint P = At(Cal, Cal->Width() / 2, Cal->Height() / 2);
         InjectWheel(P.X, P.Y, -120);
         Ev.Log.push_back(CalState());
         InjectWheel(P.X, P.Y, 120);
       },
       CalState, u"4/20/2026", u"Cal.Click 5/20/2026 Cal.Click"},
      {"Right and Down move by a day and a week",
       [&] {
         // The keys reach the calendar because the earlier clicks gave it the focus. Right makes
         // 4/21 and Down a week later 4/28.
         InjectKey(VK_RIGHT);
         InjectKey(VK_DOWN);
       },
       CalState, u"4/28/2026", u"Cal.Click Cal.Click"},
      {"a click on a grey day of the next month shows that month",
       [&] {
         TPoint P = Center(Cal->DayRect(EncodeDate(2026, 5, 2)));
         Click(Cal, P.X, P.Y);
       },
       [&] { return CalState() + u" " + IntToStr(Integer(Cal->ViewMonth())); }, u"5/2/2026 5", u"Cal.Click"},
      {"the next month stops at MaxDate",
       [&] {
         // The new limit still admits the selected 5/2. The button then asks for 6/2, which is
         // past the limit, so the selection stops at 5/10.
         Cal->SetMaxDate(EncodeDate(2026, 5, 10));
         TPoint P = Center(Cal->NextButtonRect());
         Click(Cal, P.X, P.Y);
       },
       CalState, u"5/10/2026", u"Cal.Click"},
      {"with MultiSelect, Shift+click extends the range",
       [&] {
         Cal->SetMultiSelect(true);
         // Both points are taken before the first click, while the same month is shown. The clock
         // is moved on between the clicks so that they do not count as one double click.
         TPoint A = Center(Cal->DayRect(EncodeDate(2026, 5, 5))), B = Center(Cal->DayRect(EncodeDate(2026, 5, 8)));
         Click(Cal, A.X, A.Y);
         AdvanceClock(1000);
         InjectKeyDown(VK_SHIFT);
         Click(Cal, B.X, B.Y);
         InjectKeyUp(VK_SHIFT);
       },
       [&] { return CalState() + u"-" + DateText(Cal->GetEndDate()); }, u"5/5/2026-5/8/2026", u"Cal.Click Cal.Click"},
      {"Shift+Right extends it by a day, up to MaxSelectRange",
       [&] {
         // The range 5/5 to 5/8 holds four days. The first Shift+Right makes five, the most
         // allowed; the second is refused and fires no event, hence one Click for two presses.
         Cal->SetMaxSelectRange(5);
         for (int I = 0; I < 2; ++I) Chord({VK_SHIFT}, VK_RIGHT);
       },
       [&] { return CalState() + u"-" + DateText(Cal->GetEndDate()); }, u"5/5/2026-5/9/2026", u"Cal.Click"},
      {"the animation advances on the clock and stops after Repetitions",
       [&] {
         // A frame lasts 100 ms, four frames a pass, two passes. After 100 ms it shows frame 2,
         // after 300 frame 4, and after 400 it wraps to 1; the long wait runs out the second pass
         // and leaves the last frame showing.
         Anim->SetActive(true);
         for (std::uint32_t Ms : {100u, 200u, 100u, 1000u}) {
           AdvanceClock(Ms);
           Ev.Log.push_back(IntToStr(Anim->CurrentFrame()));
         }
       },
       [&] { return String(Anim->GetActive() ? u"playing " : u"stopped ") + IntToStr(Anim->CurrentFrame()); },
       u"stopped 4", u"Anim.Start 2 4 1 Anim.Stop 4"},
      {"StartFrame and StopFrame bound the frames played",
       [&] {
         // Play starts on frame 2 and goes back and forth as 3, 2, 3. With 0 repetitions it never
         // ends by itself, so the clip must be stopped here or it would go on firing in later
         // cases.
         Anim->SetStartFrame(2);
         Anim->SetStopFrame(3);
         Anim->SetRepetitions(0);
         Anim->SetActive(true);
         for (int I = 0; I < 3; ++I) {
           AdvanceClock(100);
           Ev.Log.push_back(IntToStr(Anim->CurrentFrame()));
         }
         Anim->SetActive(false);
       },
       [&] { return IntToStr(Anim->CurrentFrame()); }, u"3", u"Anim.Start 3 2 3 Anim.Stop"},
      {"dragging a gripper along the row resizes the band before it",
       [&] {
         // Pressed 2 pixels inside the gripper and let go 38 to the left of it: a move of 40,
         // which takes the first band from 150 to 110.
         Integer Y = Band(1)->BandRect().Top + 10;
         Drag(Cool, Point(Band(1)->BandRect().Left + 2, Y), Point(Band(1)->BandRect().Left - 38, Y));
       },
       CoolState, u"1 rows, 110", u"Cool.Change"},
      {"dragging a gripper below the last row starts a row",
       [&] {
         // Let go 25 pixels under the band's bottom edge, beyond the only row. The first band
         // keeps its 110, since the other one left the row instead of squeezing it.
         TRect R = Band(1)->BandRect();
         Drag(Cool, Point(R.Left + 2, R.Top + 10), Point(R.Left + 2, R.Bottom + 25));
       },
       CoolState, u"2 rows, 110, break", u"Cool.Change"},
      {"and dragging it up and along joins the first row again",
       [&] {
         // The band is held 4 pixels from its left edge and dropped at 200, so its edge comes to
         // 196, which becomes the first band's width.
         TRect R = Band(1)->BandRect();
         Drag(Cool, Point(R.Left + 4, R.Top + 10), Point(200, Band(0)->BandRect().Top + 10));
       },
       CoolState, u"1 rows, 196", u"Cool.Change"},
      {"a click on the far arrow scrolls a page",
       [&] {
         // A page is the view less both arrows: 200 - 2 * 12 = 176, counted from position 0.
         TPoint P = Center(Pager->ButtonRect(sbLast));
         Click(Pager, P.X, P.Y);
       },
       PagerState, u"176 -164", u"Pager.Scroll"},
      {"holding the arrow repeats on the clock up to the end",
       [&] {
         // The press itself scrolls a page at once, from 176 to 352. The first 399 ms still lie
         // within the wait before repeating, so the position logged is 352.
         TPoint P = At(Pager, Center(Pager->ButtonRect(sbLast)).X, 15);
         InjectMouseMove(P.X, P.Y);
         InjectMouseDown(P.X, P.Y);
         AdvanceClock(399);
         Ev.Log.push_back(IntToStr(Pager->GetPosition()));
         // The repeat would go to 528 but stops at the end, 412. There the far arrow has nothing
         // left to do and its rectangle is empty, so further ticks add no event.
         AdvanceClock(300);
         InjectMouseUp(P.X, P.Y);
       },
       [&] { return PagerState() + (Pager->ButtonRect(sbLast).Right == 0 ? u" end" : u""); }, u"412 -400 end",
       u"Pager.Scroll 352 Pager.Scroll"},
      {"the near arrow scrolls back",
       [&] {
         // One page back from the end: 412 - 176 = 236.
         TPoint P = Center(Pager->ButtonRect(sbFirst));
         Click(Pager, P.X, P.Y);
       },
       PagerState, u"236 -224", u"Pager.Scroll"},
  };
  for (const Case& C : Cases) {
    AdvanceClock(1000);  // apart enough that no two clicks make a double click
    // Emptied after the clock has moved, so that an event a timer fires during that wait is not
    // charged to the case.
    Ev.Log.clear();
    C.Act();
    // Work the action left in the message queue must be done before the state and the events are
    // compared.
    ProcessPendingMessages();
    EXPECT_EQ(C.State(), C.Expected) << C.What;
    EXPECT_EQ(Ev.Take(), C.Events) << C.What;
  }
}

TEST_F(Extra, GalleryPaintsToAPng) {
  auto* Stock = Place<TAnimate>(u"Stock", 10, 135, 10, 10);
  Stock->SetCommonAVI(aviCopyFiles);
  // A frame inside the clip, so that the picture shows the animation at work.
  Stock->Seek(6);
  Cal->SetWeekNumbers(true);
  Cal->SetFocus();
  Hot->SetHotKey(scCtrl | VK_F5);
  // A position between 0 and the maximum of 412 keeps both arrows visible, which the search for
  // the near arrow below needs.
  Pager->SetPosition(100);
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"comctrls_extra_gallery.png"));
  EXPECT_EQ(Stock->Width(), 272) << "AutoSize takes the clip's frame size";
  TRect Sel = Cal->DayRect(Cal->GetDate());
  EXPECT_EQ(Pixel(Cal, Sel.Left + 1, Sel.Top + 1), ColorToRGB(clHighlight)) << "the selected day";
  EXPECT_EQ(Pixel(Anim, 8, 8), ColorToRGB(clRed)) << "the first frame of the image list";
  // Set after the picture was saved, so the colour shows in the pixel check but not in the file.
  Band(1)->SetColor(clAqua);
  EXPECT_EQ(Pixel(Cool, Band(1)->BandRect().Right - 10, Band(1)->BandRect().Top + 1), ColorToRGB(clAqua))
      << "a band of its own colour";
  TRect Grip = Band(1)->GripperRect();
  EXPECT_EQ(Pixel(Cool, Grip.Left + 2, Grip.Top + 6), ColorToRGB(clBtnHighlight)) << "the gripper's stripe";
  // The near arrow is a window of its own above the scrolled panel.
  TControl* Arrow = nullptr;
  // Finds the arrow among the scroller's visible children by its place, which must equal the
  // rectangle the scroller reports for it. The Visible test passes over a hidden child that
  // happens to have the same bounds.
  for (Integer I = 0; I < Pager->ControlCount(); ++I)
    if (Pager->Controls(I)->Visible() && Pager->Controls(I)->BoundsRect() == Pager->ButtonRect(sbFirst))
      Arrow = Pager->Controls(I);
  ASSERT_NE(Arrow, nullptr);
  EXPECT_GT(CountPixels(Arrow, Arrow->ClientRect(), ColorToRGB(clBtnText)), 0) << "the near arrow is drawn";
  EXPECT_EQ(Hot->DisplayText(), u"Ctrl+F5");
  Picker->SetFocus();
  InjectKey(VK_F4);
  ASSERT_NE(Picker->DropDownCalendar(), nullptr);
  ASSERT_TRUE(SaveWindowToPng(Picker->DropDownCalendar()->Handle(), u"comctrls_extra_dropdown.png"));
  // Closes the calendar while the picker still has the focus, so the form does not go down with a
  // popup open.
  InjectKey(VK_ESCAPE);
}

TEST_F(Extra, StockAnimationsChangeFromFrameToFrame) {
  auto* Stock = Place<TAnimate>(u"Stock", 100, 110, 10, 10);
  // Takes a sparse copy of the control, every second pixel of every second row. The repaint and
  // the message run come first, as the pixels would otherwise still be those of the frame shown
  // before.
  auto Picture = [&] {
    Form->Repaint();
    ProcessPendingMessages();
    HDC DC = GetDC(Stock->Handle());
    std::vector<COLORREF> P;
    for (Integer Y = 0; Y < Stock->Height(); Y += 2)
      for (Integer X = 0; X < Stock->Width(); X += 2) P.push_back(GetPixel(DC, X, Y));
    ReleaseDC(Stock->Handle(), DC);
    return P;
  };
  for (TCommonAVI A : {aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile, aviRecycleFile,
                       aviEmptyRecycle, aviDeleteFile}) {
    Stock->SetCommonAVI(A);
    ASSERT_TRUE(Stock->GetOpen());
    EXPECT_EQ(Stock->FrameCount(), 16);
    // Frames 1 and 9 lie half a clip of 16 apart, where the picture should differ clearly. Two
    // neighbouring frames might differ just in pixels that the sampling skips.
    Stock->Seek(1);
    auto First = Picture();
    Stock->Seek(9);
    EXPECT_NE(Picture(), First) << "clip " << int(A);
  }
  Stock->SetCommonAVI(aviNone);
  EXPECT_FALSE(Stock->GetOpen());
}

TEST_F(Extra, BadValuesAreRefused) {
  EXPECT_THROW(Picker->SetDate(EncodeDate(2027, 1, 1)), ECommonCalendarError);
  EXPECT_THROW(Picker->SetMinDate(EncodeDate(2027, 1, 1)), ECommonCalendarError) << "minimum after maximum";
  EXPECT_EQ(Picker->GetDate(), EncodeDate(2026, 3, 15)) << "nothing changed";
  // In contrast to the picker's SetDate, a new limit does not refuse the present date but pulls it
  // in: 3/15 becomes 3/20.
  Cal->SetMinDate(EncodeDate(2026, 3, 20));
  EXPECT_EQ(Cal->GetDate(), EncodeDate(2026, 3, 20)) << "a new minimum moves the selection into range";
  Cal->SetMultiSelect(true);
  // Multiple selection is turned on first so that an end date counts. From 3/20 to 6/1 is 74 days,
  // and the checks after it show that neither end of the range moved.
  EXPECT_THROW(Cal->SetEndDate(EncodeDate(2026, 6, 1)), ECommonCalendarError) << "longer than MaxSelectRange";
  EXPECT_EQ(Cal->GetDate(), EncodeDate(2026, 3, 20)) << "a refused range changes nothing";
  EXPECT_EQ(Cal->GetEndDate(), EncodeDate(2026, 3, 20));
  // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE is
  // reached if nothing was thrown.
  try {
    Anim->SetFileName(u"clip.avi");
    ADD_FAILURE() << "a file clip needs a decoder";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message, u"Cannot open AVI");
  }
  EXPECT_FALSE(Anim->GetOpen());
  EXPECT_THROW(Anim->SetResName(u"NOSUCHCLIP"), EInvalidOperation) << "no such resource";
  EXPECT_THROW(Anim->SetResID(4711), EInvalidOperation);
  EXPECT_EQ(Anim->GetFileName(), u"") << "one source at a time";
  // The image list gives the animation its four frames back, so that playing up to frame 9 and
  // seeking frame 5 fail on the frame number and not for want of a clip.
  Anim->SetImages(Frames);
  EXPECT_EQ(Anim->GetResID(), 0);
  EXPECT_THROW(Anim->Play(3, 9, 1), EInvalidOperation);
  EXPECT_THROW(Anim->Seek(5), EInvalidOperation);
  EXPECT_FALSE(Anim->GetActive());

  // A stored clip that cannot be opened, an out-of-range date and a wrong
  // enumeration name, read from form text.
  const std::string Text =
      "object F: TForm\n"
      "  object A: TAnimate\n    FileName = 'missing.avi'\n    Active = True\n  end\n"
      "  object R: TAnimate\n    ResName = 'NOSUCHCLIP'\n    Open = True\n  end\n"
      "  object C: TMonthCalendar\n    Date = 46000.0\n    MinDate = 46100.0\n  end\n"
      "  object P: TDateTimePicker\n    Date = 46300.0\n    Time = 0.5\n    MaxDate = 46200.0\n  end\n"
      "end\n";
  // The form has no owner, so it is deleted by hand at the end; what was read into it is looked up
  // by name.
  auto* Copy = new TCustomForm(nullptr, 0);
  // Setters that throw at run time must not stop a form from loading. The date 46000 is even read
  // before the minimum of 46100 that rules it out, so limits are settled over the values as a
  // whole.
  ASSERT_NO_THROW(ReadFormStreamText(Text, Copy));
  auto* A = dynamic_cast<TAnimate*>(Copy->FindComponent(u"A"));
  ASSERT_NE(A, nullptr);
  EXPECT_FALSE(A->GetOpen() || A->GetActive()) << "the clip that cannot be read stays closed";
  auto* R = dynamic_cast<TAnimate*>(Copy->FindComponent(u"R"));
  ASSERT_NE(R, nullptr);
  EXPECT_FALSE(R->GetOpen());
  // The name stays although the clip did not open, so saving the form again would not lose it.
  EXPECT_EQ(R->GetResName(), u"NOSUCHCLIP");
  auto* C = dynamic_cast<TMonthCalendar*>(Copy->FindComponent(u"C"));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetDate(), 46100.0) << "the stored date is kept within the stored limits";
  auto* P = dynamic_cast<TDateTimePicker*>(Copy->FindComponent(u"P"));
  ASSERT_NE(P, nullptr);
  // The stored day 46300 is cut to the maximum 46200, while the half day of the time is added
  // unchanged.
  EXPECT_EQ(P->GetDateTime(), 46200.5) << "the picker's too, with its time";
  delete Copy;
  // A fresh form for the failing read, so that the error has nothing to do with components read
  // before.
  auto* Bad = new TCustomForm(nullptr, 0);
  EXPECT_THROW(ReadFormStreamText("object F: TForm\n  object A: TAnimate\n    CommonAVI = aviNoSuch\n  end\nend\n", Bad),
               EReadError);
  delete Bad;
}

TEST_F(Extra, ParseInputReadsTypedTextThroughOnUserInput) {
  Picker->SetParseInput(true);
  Picker->OnUserInput = Bind(&Ev, &TExtraLog::UserInput);
  TimePick->SetParseInput(true);
  TimePick->OnUserInput = Bind(&Ev, &TExtraLog::UserInput);
  // The default button would log "Ok.Click" if Enter got past the picker. No expected string has
  // that entry, which is how the test shows that Enter is used up by the edit.
  auto* Ok = Place<TButton>(u"Ok", 400, 300, 75, 25);
  Ok->SetDefault(true);
  Ok->OnClick = Bind(&Ev, &TExtraLog::Click);
  Focus(Picker);
  // Text still being edited stands in brackets before the stored value, so a case can show that
  // typing alone has not changed the date.
  auto State = [&] {
    return (Picker->EditingText() ? u"[" + Picker->EditText() + u"] " : String()) + DateTimeToStr(Picker->GetDateTime());
  };
  struct Case {
    const char* What;
    std::function<void()> Act;
    String Expected, Events;
  } Cases[] = {
      {"typing turns the field into an edit", [&] { Type(u"5/6/2026"); }, u"[5/6/2026] 3/15/2026 10:30:00 AM", u""},
      {"Enter reads it, the time of day stays; the form's default button is not pressed", [&] { Key(VK_RETURN); },
       u"5/6/2026 10:30:00 AM", u"Picker.UserInput '5/6/2026' 5/6/2026 10:30:00 AM yes Picker.Change"},
      {"Escape drops the text",
       [&] {
         // No UserInput event is expected, so the dropped text is not even offered to the handler.
         Type(u"7/4/2026");
         Key(VK_ESCAPE);
       },
       u"5/6/2026 10:30:00 AM", u""},
      {"Home, Delete and Backspace edit at the caret; a date before MinDate comes back to it",
       [&] {
         // Backspace takes off the x, Home and Delete remove the 8, and the typed 1 goes in front:
         // "1/9/2026" with the caret after 1 character. The handler still sees 1/9; the limit of
         // 1/10 is applied after it.
         Type(u"8/9/2026x");
         Key(VK_BACK);
         Key(VK_HOME);
         Key(VK_DELETE);
         Type(u"1");
         Ev.Log.push_back(Picker->EditText() + u"|" + IntToStr(Picker->EditCaret()));
         Key(VK_RETURN);
       },
       u"1/10/2026 10:30:00 AM",
       u"1/9/2026|1 Picker.UserInput '1/9/2026' 1/9/2026 10:30:00 AM yes Picker.Change"},
      {"text that is no date comes with the current value and is not taken",
       [&] {
         // The picker offers its present value with Allow false, and the handler leaves both
         // alone, so nothing changes and no Change follows.
         Type(u"garbage");
         Key(VK_RETURN);
       },
       u"1/10/2026 10:30:00 AM", u"Picker.UserInput 'garbage' 1/10/2026 10:30:00 AM no"},
      {"the handler may give a date for text of its own",
       [&] {
         Type(u"soon");
         Key(VK_RETURN);
       },
       u"6/1/2026", u"Picker.UserInput 'soon' 1/10/2026 10:30:00 AM no Picker.Change"},
      {"or refuse a date it was given",
       [&] {
         // The text is a good date and comes with "yes", but the handler turns Allow off, and the
         // date of the case before stays.
         Type(u"2/3/2026");
         Key(VK_RETURN);
       },
       u"6/1/2026", u"Picker.UserInput '2/3/2026' 2/3/2026 yes"},
      {"a value no calendar holds is not taken",
       [&] {
         // The handler allows it, but a NaN is no date, so the picker keeps its value in spite of
         // the permission.
         Type(u"nan");
         Key(VK_RETURN);
       },
       u"6/1/2026", u"Picker.UserInput 'nan' 6/1/2026 no"},
      {"F2 starts from the text shown; leaving the control reads it, past MaxDate it stops there",
       [&] {
         // The edit begins with "6/1/2026"; replacing the last digit gives 6/1/2027. No Enter is
         // pressed: moving the focus away reads the text, and the date then stops at 12/20/2026.
         Key(VK_F2);
         Key(VK_BACK);
         Type(u"7");
         Ev.Log.push_back(Picker->EditText());
         Focus(Hot);
       },
       u"12/20/2026", u"6/1/2027 Picker.UserInput '6/1/2027' 6/1/2027 yes Picker.Change"},
      {"a time picker reads a time and keeps its day",
       [&] {
         // The spaces around the time do no harm, and the day stays 3/15. The expected state is
         // still that of the first picker, which must not change.
         Focus(TimePick);
         Type(u" 4:05 PM ");
         Key(VK_RETURN);
         Ev.Log.push_back(TimePick->DisplayText());
       },
       u"12/20/2026", u"TimePick.UserInput ' 4:05 PM ' 3/15/2026 4:05:00 PM yes TimePick.Change 4:05:00 PM"},
  };
  // No clearing is needed before a case, since Take empties the log at the end of the one before.
  for (const Case& C : Cases) {
    C.Act();
    EXPECT_EQ(State(), C.Expected) << C.What;
    EXPECT_EQ(Ev.Take(), C.Events) << C.What;
  }
  // Without ParseInput, digits go to the fields again.
  Picker->SetParseInput(false);
  Focus(Picker);
  // No month has two digits starting with 9, so one key sets September and leaves the 20th alone.
  Type(u"9");
  EXPECT_FALSE(Picker->EditingText());
  EXPECT_EQ(Picker->GetDate(), EncodeDate(2026, 9, 20));
}

TEST_F(Extra, ParseInputPaintsTheTypedTextWithACaret) {
  Picker->SetParseInput(true);
  Focus(Picker);
  // Leaves out the border and the drop-down button, whose own colours would spoil the counts.
  const TRect Inside = Rect(2, 2, Picker->ButtonRect().Left, Picker->Height() - 2);
  const COLORREF Hi = ColorToRGB(clHighlight), Ink = ColorToRGB(Picker->Font()->GetColor());
  EXPECT_GT(CountPixels(Picker, Inside, Hi), 0) << "the focused field is highlighted";
  Type(u"1");
  EXPECT_EQ(CountPixels(Picker, Inside, Hi), 0) << "no field highlighted while typing";
  // Kept for comparison: more characters must leave more pixels in the text colour.
  const Integer Ink1 = CountPixels(Picker, Inside, Ink);
  EXPECT_GT(Ink1, 0);
  Type(u"1111");
  EXPECT_GT(CountPixels(Picker, Inside, Ink), Ink1) << "the text grows as it is typed";
  // The caret: a line of ink the height of the text just after the last character.
  TBitmap Measure;
  // A bitmap with the picker's own font measures the text, so the expected caret place follows the
  // font instead of being a fixed number.
  Measure.Canvas()->Font()->Assign(Picker->Font());
  // The text starts 4 pixels in, and five characters have been typed, one and then four.
  const Integer CX = 4 + Measure.Canvas()->TextWidth(u"11111");
  const Integer TextH = Measure.Canvas()->TextHeight(u"1"), Top = (Picker->Height() - TextH) / 2;
  // A strip one pixel wide whose count equals its full height means an unbroken line. A stroke of
  // a character would not fill the whole line height.
  EXPECT_EQ(CountPixels(Picker, Rect(CX, Top, CX + 1, Top + TextH), Ink), TextH);
  Key(VK_ESCAPE);
  EXPECT_GT(CountPixels(Picker, Inside, Hi), 0) << "the fields are back";
}

TEST_F(Extra, EveryClassRoundTripsThroughTheFormStream) {
  Hot->SetHotKey(scCtrl | scShift | 'K');
  // The hot key goes in before the rules for invalid keys change. The properties set from here on
  // differ from the values in SetUp, so that each is worth writing and can be found in the text.
  Hot->SetInvalidKeys({hcNone});
  Hot->SetModifiers({hkCtrl, hkAlt});
  Picker->SetDateFormat(dfLong);
  Picker->SetShowCheckbox(true);
  Picker->SetChecked(false);
  Picker->SetCalAlignment(dtaRight);
  Picker->SetParseInput(true);
  TimePick->SetDateMode(dmUpDown);
  Cal->SetMultiSelect(true);
  Cal->SetEndDate(EncodeDate(2026, 3, 18));
  Cal->SetWeekNumbers(true);
  Cal->SetFirstDayOfWeek(dowMonday);
  Cal->SetMaxSelectRange(7);
  Cal->GetCalColors()->SetTitleBackColor(clGreen);
  Anim->SetImages(nullptr);  // the form does not stream its image lists
  // The image list has to go first, as an animation has one source at a time. The built-in clip
  // has 16 frames, so a stop frame of 8 is valid.
  Anim->SetCommonAVI(aviCopyFiles);
  Anim->SetStopFrame(8);
  Anim->SetRepetitions(3);
  Anim->SetCenter(false);
  Band(0)->SetMinHeight(30);
  Band(1)->SetColor(clAqua);
  Pager->SetButtonSize(16);
  Pager->SetPosition(100);
  Pager->SetAutoScroll(true);
  ExpectRoundTrip(Form, {"object Hot: THotKey", "HotKey = 24651", "InvalidKeys = [hcNone]",
                         "Modifiers = [hkCtrl, hkAlt]", "object Picker: TDateTimePicker", "CalAlignment = dtaRight",
                         "ShowCheckbox = True", "Checked = False", "DateFormat = dfLong", "ParseInput = True", "Kind = dtkTime",
                         "DateMode = dmUpDown", "object Cal: TMonthCalendar", "FirstDayOfWeek = dowMonday",
                         "MaxSelectRange = 7", "MultiSelect = True", "CalColors.TitleBackColor = clGreen", "WeekNumbers = True", "object Anim: TAnimate",
                         "Center = False", "CommonAVI = aviCopyFiles", "Open = True", "Repetitions = 3",
                         "StopFrame = 8", "object Cool: TCoolBar", "Bands = <", "Control = CoolEdit", "MinHeight = 30",
                         "Text = 'Address'", "Control = CoolButton", "Break = False", "Color = clAqua",
                         "ParentColor = False", "object CoolEdit: TEdit",
                         "object Pager: TPageScroller", "AutoScroll = True", "ButtonSize = 16", "Control = PagerPanel",
                         "Position = 100", "object PagerPanel: TPanel"});
  // The values behind the text: dates, the bands' controls and the scrolled control.
  auto* Copy = new TCustomForm(nullptr, 0);
  // A second reading into a form of its own, since finding a line in the text does not prove that
  // the value comes back when read.
  ReadFormStreamText(FormStreamText(Form), Copy);
  auto* P = dynamic_cast<TDateTimePicker*>(Copy->FindComponent(u"Picker"));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetDateTime(), Picker->GetDateTime());
  EXPECT_EQ(P->GetMinDate(), EncodeDate(2026, 1, 10));
  EXPECT_EQ(P->GetMaxDate(), EncodeDate(2026, 12, 20));
  auto* C = dynamic_cast<TMonthCalendar*>(Copy->FindComponent(u"Cal"));
  EXPECT_EQ(C->GetDate(), EncodeDate(2026, 3, 15));
  EXPECT_EQ(C->GetEndDate(), EncodeDate(2026, 3, 18));
  auto* A = dynamic_cast<TAnimate*>(Copy->FindComponent(u"Anim"));
  EXPECT_TRUE(A->GetOpen());
  EXPECT_EQ(A->FrameCount(), 16);
  auto* B = dynamic_cast<TCoolBar*>(Copy->FindComponent(u"Cool"));
  // The stream holds both the bands and the controls on the bar. A control placed on a bar gets a
  // band, so reading could double them if the stored bands were not matched up.
  ASSERT_EQ(B->GetBands()->Count(), 2) << "no extra bands for the controls read";
  // The band must point to the copy's own button, found by name in the new form, not to the one on
  // the original form.
  EXPECT_EQ(B->GetBands()->Items(1)->GetControl(), Copy->FindComponent(u"CoolButton"));
  EXPECT_EQ(B->GetBands()->Items(1)->GetColor(), clAqua);
  EXPECT_TRUE(B->GetBands()->Items(0)->GetParentColor());
  auto* S = dynamic_cast<TPageScroller*>(Copy->FindComponent(u"Pager"));
  EXPECT_EQ(S->GetControl(), Copy->FindComponent(u"PagerPanel"));
  // The near arrow is 16 wide here, so at position 100 the panel stands at -84.
  EXPECT_EQ(S->GetControl()->Left(), 16 - 100);
  delete Copy;
}

TEST_F(Extra, VerticalScrollerScrollsWhileTheMouseRestsOnAButton) {
  auto* V = Place<TPageScroller>(u"V", 420, 220, 40, 120);
  V->SetOrientation(soVertical);
  V->SetAutoScroll(true);
  // Placed without a call to SetControl, to show that a scroller takes the first control put on
  // it.
  auto* Tall = Place<TPanel>(u"Tall", 0, 0, 30, 400, V);
  EXPECT_EQ(V->GetControl(), Tall) << "the first control put on it";
  ProcessPendingMessages();
  EXPECT_EQ(Tall->Top(), 0);
  // The same sum as for the horizontal scroller: 400 of content less a view of 120, and 12 for the
  // near arrow.
  EXPECT_EQ(V->MaxPosition(), 400 - 120 + 12);
  EXPECT_EQ(V->ButtonRect(sbFirst).Bottom, 0) << "nothing to scroll back to";
  // The point rests in the far button without a press; AutoScroll makes resting there enough.
  TPoint P = At(V, 20, V->ButtonRect(sbLast).Top + 6);
  InjectMouseMove(P.X, P.Y);
  // Each 100 ms of rest scrolls a page of 120 - 2 * 12 = 96.
  AdvanceClock(100);
  EXPECT_EQ(V->GetPosition(), 96) << "a page: the view less two buttons";
  AdvanceClock(100);
  EXPECT_EQ(V->GetPosition(), 192);
  // 100 pixels to the left is well outside a scroller 40 wide. The half second after it would be
  // enough for several more pages.
  InjectMouseMove(P.X - 100, P.Y);
  AdvanceClock(500);
  EXPECT_EQ(V->GetPosition(), 192) << "leaving the button stops the scrolling";
  EXPECT_EQ(Tall->Top(), 12 - 192);
  EXPECT_EQ(Tall->Width(), 40) << "the control fills the scroller across";
}

TEST(MonthCalendar, WeekNumbersAndTheFirstDayOfTheWeek) {
  // No owner, no parent and no window: the week numbers and the grid are worked out from the dates
  // and the control's size alone.
  TMonthCalendar C(nullptr);
  struct Row {
    TCalDayOfWeek First;
    Word Y, M, D;  // the row's first day
    Integer Week;
  } Rows[] = {
      {dowLocaleDefault, 2026, 3, 1, 10},   {dowLocaleDefault, 2026, 12, 27, 1}, {dowLocaleDefault, 2025, 12, 28, 1},
      {dowMonday, 2025, 12, 29, 1},         {dowMonday, 2026, 12, 28, 53},       {dowMonday, 2020, 12, 28, 53},
      {dowMonday, 2021, 1, 4, 1},           {dowMonday, 2026, 3, 2, 10},
  };
  // Sunday-first rows count the week with January 1st as week 1, so the row of 12/27/2026 is
  // already 1. Monday-first rows need four days of the new year: 12/28/2026 has three and stays
  // week 53, while 12/29/2025 has four and is week 1.
  for (const Row& R : Rows) {
    C.SetFirstDayOfWeek(R.First);
    EXPECT_EQ(C.WeekNumberOf(EncodeDate(R.Y, R.M, R.D)), R.Week) << R.Y << "-" << R.M << "-" << R.D;
  }
  // March 2026 starts on a Sunday: a Monday-first grid shows February's last week.
  C.SetDate(EncodeDate(2026, 3, 15));
  C.SetFirstDayOfWeek(dowMonday);
  // Goes from date to rectangle and back to the date. One pixel in from the corner is surely
  // inside the cell, so the two methods must agree.
  EXPECT_EQ(C.DayAt(C.DayRect(EncodeDate(2026, 2, 23)).Left + 1, C.DayRect(EncodeDate(2026, 2, 23)).Top + 1),
            EncodeDate(2026, 2, 23));
  EXPECT_EQ(C.DayRect(EncodeDate(2026, 2, 22)).Right, 0) << "not shown";
  C.SetFirstDayOfWeek(dowLocaleDefault);
  EXPECT_EQ(C.DayRect(EncodeDate(2026, 2, 28)).Right, 0) << "a Sunday-first grid starts on the 1st";
  C.SetMaxDate(EncodeDate(2026, 3, 1));
  EXPECT_EQ(C.GetDate(), EncodeDate(2026, 3, 1)) << "a new maximum pulls the date back";
  EXPECT_THROW(C.SetMinDate(EncodeDate(2026, 3, 2)), ECommonCalendarError) << "minimum after maximum";
}

TEST_F(Extra, AviClipsPlayFromFiles) {
  // Plain frames: red, then green, then blue under green (rows from the bottom).
  WriteFile("comctrls_extra_plain.avi",
            MakeAvi(4, 2, 0, {clRed, clLime, clBlue}, {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1},
                                                        {2, 2, 2, 2, 1, 1, 1, 1}}));
  auto* Clip = Place<TAnimate>(u"Clip", 300, 250, 10, 10);
  // Transparency would show the form wherever a pixel has the first frame's corner colour, which
  // is red here, so the first check would fail.
  Clip->SetTransparent(false);
  Clip->OnStop = Bind(&Ev, &TExtraLog::Stop);
  Clip->SetFileName(u"comctrls_extra_plain.avi");
  ASSERT_TRUE(Clip->GetOpen());
  EXPECT_EQ(Clip->FrameCount(), 3);
  EXPECT_EQ(Clip->Width(), 4) << "AutoSize: the frame's size";
  EXPECT_EQ(Pixel(Clip, 1, 1), ColorToRGB(clRed));
  Clip->SetRepetitions(1);
  Clip->SetActive(true);
  // The first frame shows from 0 to 50 ms, so now the second one, all green, is up.
  AdvanceClock(50);  // the clip's own rate: 50 ms a frame
  EXPECT_EQ(Pixel(Clip, 1, 0), ColorToRGB(clLime));
  // 150 ms in all is three frames of 50: the single pass is over and the clip stops on its third
  // frame.
  AdvanceClock(100);
  EXPECT_FALSE(Clip->GetActive());
  EXPECT_EQ(Ev.Take(), u"Clip.Stop");
  // The third frame's data starts with four blue pixels, and the first row stored is the bottom
  // one, so green is on top.
  EXPECT_EQ(Pixel(Clip, 0, 0), ColorToRGB(clLime)) << "the last frame's top row";
  EXPECT_EQ(Pixel(Clip, 0, 1), ColorToRGB(clBlue)) << "and its bottom row";

  // RLE8: a red frame, then a delta that paints one blue pixel on the top row and
  // keeps the rest; transparent, the first frame's corner colour shows the form.
  WriteFile("comctrls_extra_rle.avi",
            MakeAvi(4, 2, 1, {clRed, clLime, clBlue}, {{4, 0, 0, 0, 4, 0, 0, 1}, {0, 2, 2, 1, 1, 2, 0, 1}}));
  Clip->SetTransparent(true);
  Clip->SetFileName(u"comctrls_extra_rle.avi");
  // The second frame holds one pixel of its own and can be shown only on top of the first, so
  // seeking straight to it must build the first as well.
  Clip->Seek(2);
  EXPECT_EQ(Pixel(Clip, 2, 0), ColorToRGB(clBlue));
  EXPECT_EQ(Pixel(Clip, 1, 0), ColorToRGB(Form->Color())) << "kept from the frame before, and see-through";
  EXPECT_EQ(Pixel(Clip, 2, 1), ColorToRGB(Form->Color()));
}

TEST(AviClips, MalformedFilesAreRefused) {
  using namespace comctrls_extra_detail;
  // A sound clip of one frame, 8 bytes for two rows of 4. The cases below depart from it in one
  // respect at a time, so a refusal has one possible cause.
  const std::vector<Byte> Good = MakeAvi(4, 2, 0, {clRed}, {std::vector<Byte>(8, 0)});
  TAviClip Clip;
  ASSERT_NO_THROW(ReadAviClip(Good, Clip));
  EXPECT_EQ(Clip.Frames.size(), 1u);
  // 50000 microseconds in the file become 50 milliseconds.
  EXPECT_EQ(Clip.FrameInterval, 50);
  std::vector<Byte> Riffx = Good;
  Riffx[3] = 'X';
  struct Case {
    const char* What;
    std::vector<Byte> Data;
  } Cases[] = {
      {"nothing", {}},
      {"not RIFF", Riffx},
      {"cut short", std::vector<Byte>(Good.begin(), Good.begin() + Good.size() / 2)},
      {"a codec this system lacks", MakeAvi(4, 2, 0x47504A4D /* MJPG */, {clRed}, {std::vector<Byte>(8, 0)})},
      {"no width", MakeAvi(0, 2, 0, {clRed}, {std::vector<Byte>(8, 0)})},
      {"too wide", MakeAvi(5000, 1, 0, {clRed}, {std::vector<Byte>(5000, 0)})},
      {"no frames", MakeAvi(4, 2, 0, {clRed}, {})},
      {"a frame shorter than its rows", MakeAvi(4, 2, 0, {clRed}, {std::vector<Byte>(3, 0)})},
      {"an RLE8 run past the chunk", MakeAvi(4, 2, 1, {clRed}, {{0, 9, 1, 2}})},
  };
  // The same clip object is passed each time. The too wide case brings all its 5000 bytes, so it
  // is the width that is refused and not a lack of data.
  for (const Case& C : Cases) {
    try {
      ReadAviClip(C.Data, Clip);
      ADD_FAILURE() << C.What << ": read";
    } catch (const EInvalidOperation& E) {
      EXPECT_EQ(E.Message, u"Cannot open AVI") << C.What;
    }
  }
}

TEST_F(Extra, MonthInfoMakesDaysBold) {
  // Ink in a day's cell: every pixel that is not the calendar's background.
  auto Ink = [&](Word Day) {
    TRect R = Cal->DayRect(EncodeDate(2026, 3, Day));
    return R.Width() * R.Height() - CountPixels(Cal, R, ColorToRGB(clWindow));
  };
  // Measured before a handler exists. Neither day is the selected 15th, whose highlight would
  // count as ink.
  const Integer Plain10 = Ink(10), Plain11 = Ink(11);
  Ev.BoldDays = 1u << 9;  // the 10th
  // Assigning the handler is enough: the next measurement already finds the bold day. The 11th
  // serves as the control, since a mask off by one would make that day bold instead.
  Cal->OnGetMonthInfo = Bind(&Ev, &TExtraLog::MonthInfo);
  EXPECT_GT(Ink(10), Plain10) << "the 10th in bold";
  EXPECT_EQ(Ink(11), Plain11) << "the 11th as before";
  EXPECT_EQ(Ev.Log.front(), u"Cal.Month3") << "asked for the month shown";
  Cal->GetCalColors()->SetMonthBackColor(clYellow);
  Cal->GetCalColors()->SetTrailingTextColor(clFuchsia);
  // One pixel in from the corner misses the digits, so it shows the background; the 12th is
  // neither selected nor bold.
  TRect R = Cal->DayRect(EncodeDate(2026, 3, 12));
  EXPECT_EQ(Pixel(Cal, R.Left + 1, R.Top + 1), ColorToRGB(clYellow)) << "the month's ground";
  EXPECT_GT(CountPixels(Cal, Cal->DayRect(EncodeDate(2026, 4, 2)), ColorToRGB(clFuchsia)), 0)
      << "a day of the next month";
}

TEST_F(Extra, LongDatesStepByWeekdayAndMonthName) {
  Picker->SetDateFormat(dfLong);
  EXPECT_EQ(Picker->DisplayText(), u"Sunday, March 15, 2026");
  Picker->SetFocus();
  // Key 0 means that Typed is entered as text; otherwise Typed is null and must not be used.
  struct Step {
    unsigned Key;
    const char16_t* Typed;
    const char16_t* Shown;
  } Steps[] = {
      {VK_UP, nullptr, u"Monday, March 16, 2026"},         // the weekday field moves the date a day
      {VK_RIGHT, nullptr, u"Monday, March 16, 2026"},      // to the month name
      {VK_UP, nullptr, u"Thursday, April 16, 2026"},
      {0, u"1", u"Friday, January 16, 2026"},              // a 1 may go on to 10, 11 or 12
      {0, u"2", u"Wednesday, December 16, 2026"},          // 12 is complete: on to the day
      {VK_DOWN, nullptr, u"Tuesday, December 15, 2026"},
      {VK_RIGHT, nullptr, u"Tuesday, December 15, 2026"},
      {VK_UP, nullptr, u"Sunday, December 20, 2026"},      // a year on is past MaxDate
  };
  // The steps build on each other. The 1 sets January at once but the month stays current, so the
  // 2 makes it 12, and Down then acts on the day. The last step asks for 12/15/2027 and ends at
  // the limit, 12/20/2026.
  for (const Step& S : Steps) {
    if (S.Key) InjectKey(S.Key);
    else InjectText(S.Typed);
    EXPECT_EQ(Picker->DisplayText(), S.Shown);
  }
  // A format of its own: quoted text stays text, 24-hour time after the date.
  Picker->SetFormat(u"'Due' yyyy-MM-dd HH:mm");
  // Sets the time and leaves the date. The picker stands on the last day allowed, and 15:05 on
  // that day is still accepted, so the limit holds for days.
  Picker->SetTime(EncodeTime(15, 5, 0, 0));
  EXPECT_EQ(Picker->DisplayText(), u"Due 2026-12-20 15:05");
  InjectKey(VK_UP);  // the year: past MaxDate
  EXPECT_EQ(Picker->DisplayText(), u"Due 2026-12-20 15:05");
  // From the year over month and day to the hour.
  for (int I = 0; I < 3; ++I) InjectKey(VK_RIGHT);
  InjectKey(VK_UP);
  EXPECT_EQ(Picker->DisplayText(), u"Due 2026-12-20 16:05") << "the hour steps without AM/PM";
  InjectKey(VK_RIGHT);
  // The 4 may go on to a second digit, so both land in the minutes: 42.
  InjectText(u"42");
  EXPECT_EQ(Picker->DisplayText(), u"Due 2026-12-20 16:42");
  // An auto-sized calendar follows what it shows.
  Cal->SetAutoSize(true);
  // Taken after AutoSize is on, so the growth measured is that of the week-number column alone.
  Integer Narrow = Cal->Width();
  Cal->SetWeekNumbers(true);
  EXPECT_GT(Cal->Width(), Narrow);
  Integer Tall = Cal->Height();
  Cal->SetShowToday(false);
  EXPECT_LT(Cal->Height(), Tall);
  EXPECT_EQ(Cal->Width(), Cal->MinimumSize().cx);
}

TEST_F(Extra, CoolBandsMoveBetweenRows) {
  auto* Third = Place<TEdit>(u"Third", 0, 0, 80, 21, Cool);
  Band(1)->SetBreak(true);  // three rows: Address, the button, Third
  ASSERT_EQ(Cool->RowCount(), 3);
  ASSERT_EQ(Cool->GetBands()->FindBand(Third), Band(2));
  // Lists the bands in their present order, each with its row, so one string shows both a changed
  // order and a changed row.
  auto Rows = [&] {
    String R;
    for (Integer I = 0; I < Cool->GetBands()->Count(); ++I) {
      TCoolBand* B = Band(I);
      R += (I ? u" " : u"") + B->GetControl()->Name() + u":" + IntToStr(Cool->RowOf(B));
    }
    return R;
  };
  Integer OldHeight = Cool->Height();
  // The button's band, alone in the middle row, dragged into the last row.
  TRect R = Band(1)->BandRect();
  // Dropped near the left end of the last row, over Third's band, and it lands after Third. The
  // middle row is then empty and goes away, which makes the bar lower.
  Drag(Cool, Point(R.Left + 3, R.Top + 10), Point(R.Left + 3, Band(2)->BandRect().Top + 10));
  EXPECT_EQ(Rows(), u"CoolEdit:0 Third:1 CoolButton:1");
  EXPECT_LT(Cool->Height(), OldHeight) << "the bar is as tall as its rows";
  // And Third's band, first of the last row, up into the first.
  R = Cool->GetBands()->FindBand(Third)->BandRect();
  // Third is looked up by its control, since the first drag has changed the indexes.
  Drag(Cool, Point(R.Left + 3, R.Top + 10), Point(R.Left + 3, Band(0)->BandRect().Top + 10));
  EXPECT_EQ(Rows(), u"CoolEdit:0 Third:0 CoolButton:1");
  // The button had joined Third's row without a break. With Third gone it has to begin that row,
  // or it would slide up into the first.
  EXPECT_TRUE(Cool->GetBands()->FindBand(CoolButton)->GetBreak()) << "the button now starts the last row";
  // One event a drag; the band added and the break set by the program at the start are not
  // reported.
  EXPECT_EQ(Ev.Take(), u"Cool.Change Cool.Change");
}

TEST_F(Extra, VerticalCoolBarRunsItsRowsDown) {
  auto* Side = new TCoolBar(Form);
  Side->SetName(u"Side");
  Side->SetAlign(alNone);
  // The direction is set before the bounds and the parent, so the bands are laid out in columns
  // from the start.
  Side->SetVertical(true);
  Side->SetBounds(520, 10, 60, 300);
  Side->SetParent(Form);
  auto* A = Place<TButton>(u"SideA", 0, 0, 30, 60, Side);
  auto* B = Place<TButton>(u"SideB", 0, 0, 30, 60, Side);
  TCoolBand* BandB = Side->GetBands()->FindBand(B);
  BandB->SetBreak(false);
  // In a vertical bar a band's width is its length down the column, so this puts the second band's
  // top at 100 and its button, below the 8-pixel gripper, at 108.
  Side->GetBands()->FindBand(A)->SetWidth(100);
  ASSERT_EQ(Side->RowCount(), 1);
  EXPECT_EQ(Side->Width(), 34) << "as wide as its one column: the buttons and the padding";
  EXPECT_EQ(A->Top(), 8) << "below the gripper";
  EXPECT_EQ(B->Top(), 108);
  EXPECT_EQ(B->Height(), 300 - 100 - 8 - 2) << "the last band takes the rest of the column";
  TRect G = BandB->GripperRect();
  EXPECT_EQ(G.Bottom - G.Top, 8) << "the gripper lies across the band's top";
  // Moved down by 40, which adds 40 to the band above: 100 to 140. The button under it follows,
  // from 108 to 148.
  Drag(Side, Point(14, G.Top + 3), Point(14, G.Top + 43));
  EXPECT_EQ(Side->GetBands()->FindBand(A)->GetWidth(), 140) << "dragging down lengthens the band above";
  EXPECT_EQ(B->Top(), 148);
  // 60 lies past the single column of 34 pixels. The bar then has two columns and 2 pixels between
  // them, 70 in all.
  Drag(Side, Point(14, BandB->GripperRect().Top + 3), Point(60, BandB->GripperRect().Top + 3));
  EXPECT_EQ(Side->RowCount(), 2) << "dragged to the right, past the last column: a column of its own";
  EXPECT_EQ(Side->Width(), 34 * 2 + 2);
}

TEST_F(Extra, AWideCalendarShowsMonthsSideBySide) {
  TSize One = Cal->MinimumSize();
  // The wide calendar covers the place of these two, so they are hidden to leave the clicks to the
  // calendar.
  Cool->Hide();
  Pager->Hide();
  // Twice the minimum width and 10 for the gap between the months, the least that this test relies
  // on for two months.
  Cal->SetBounds(0, 150, One.cx * 2 + 10, One.cy);
  ASSERT_EQ(Cal->MonthCount(), 2);
  EXPECT_EQ(Cal->ViewMonth(), 3);
  TRect April10 = Cal->DayRect(EncodeDate(2026, 4, 10));
  EXPECT_GT(April10.Left, One.cx) << "April in the right-hand block";
  EXPECT_GT(Cal->DayRect(EncodeDate(2026, 4, 1)).Left, One.cx) << "the 1st of April only in its own month";
  EXPECT_GT(Cal->DayRect(EncodeDate(2026, 5, 2)).Left, One.cx) << "May's first days after the last month";
  EXPECT_GT(Cal->NextButtonRect().Left, One.cx) << "the button on is on the last month";
  // The rectangle taken before still holds, since a click on a month already shown does not turn
  // the page.
  Click(Cal, Center(April10).X, Center(April10).Y);
  EXPECT_EQ(Cal->GetDate(), EncodeDate(2026, 4, 10));
  EXPECT_EQ(Cal->ViewMonth(), 3) << "both months stay";
  // The page turns by as many months as are shown, so the view goes from March to May and the
  // selection from 4/10 to 6/10.
  TPoint N = Center(Cal->NextButtonRect());
  AdvanceClock(1000);
  Click(Cal, N.X, N.Y);
  EXPECT_EQ(Cal->ViewMonth(), 5) << "a page of two months";
  EXPECT_EQ(Cal->GetDate(), EncodeDate(2026, 6, 10));
  ASSERT_TRUE(SaveWindowToPng(Cal->Handle(), u"comctrls_extra_months.png"));
  Cal->SetBounds(0, 150, One.cx, One.cy);
  EXPECT_EQ(Cal->MonthCount(), 1);
  // The view began in May, but the selected day is in June. With room for one month, the calendar
  // moves to the month of the selection instead of keeping its first one.
  EXPECT_EQ(Cal->ViewMonth(), 6) << "a narrower calendar still shows the selected day";
}
