// The media player (button clicks with their events, a wave file played on the
// virtual clock, the devices this machine cannot open), the OLE container
// (its empty look and the calls that need an object server), the gallery picture
// of the extra controls and their form stream.
#include "platform/gui/MPlayer.h"

#include <unistd.h>

#include <fstream>

#include "platform/gui/ControlGallery.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/OleCtnrs.h"
#include "platform/gui/RichEdit.h"
#include "platform/rtl/SysUtils.h"

using namespace mpbtn;

namespace {

// Receives the player's three events and writes each as a word and an enum name, such as "click
// btPlay". One shared list keeps the order across the different events visible.
class TPlayerLog : public TComponent {
  ZEL_DECLARE_CLASS(TPlayerLog, TComponent)
  using TComponent::TComponent;
  void Clicked(TObject*, TMPBtnType B, Boolean& DoDefault) {
    Seen.push_back(u"click " + GetEnumName(TypeInfoOf<TMPBtnType>(), B));
    if (B == Refuse) DoDefault = false;
  }
  void Posted(TObject*, TMPBtnType B) { Seen.push_back(u"post " + GetEnumName(TypeInfoOf<TMPBtnType>(), B)); }
  void Notified(TObject* S) {
    // The value is read from the sender while the event runs, so Notified may only be bound to a
    // media player.
    Seen.push_back(u"notify " + GetEnumName(TypeInfoOf<TMPNotifyValues>(), static_cast<TMediaPlayer*>(S)->NotifyValue()));
  }
  std::vector<String> Seen;
  // Holds the button whose click is to be refused; -1 matches none, so the commands run.
  Integer Refuse = -1;
};
ZEL_IMPLEMENT_CLASS(TPlayerLog, u"mplayer_test")

std::string TempPath(const std::string& Name) {
  // The process id keeps test runs that share a temporary directory from overwriting each other's
  // files.
  return ::testing::TempDir() + "mplayer_" + std::to_string(::getpid()) + "_" + Name;
}

void Put32(std::string& S, uint32_t V) {
  // RIFF stores numbers with the lowest byte first, so 16 is written as 10 00 00 00 in hex.
  for (int I = 0; I < 4; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}
void Put16(std::string& S, uint16_t V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>(V >> 8);
}
// A RIFF WAVE file: Ms milliseconds of 8 kHz 16-bit mono silence.
std::string Wave(uint32_t Ms, uint16_t Format = 1, bool DataFirst = false) {
  // 8000 samples a second of 2 bytes each make 16 bytes per millisecond, so 1000 ms gives 16000
  // bytes.
  const uint32_t Bytes = Ms * 16;
  std::string Fmt = "fmt ";
  // The size counts only the fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16. They are format,
  // channels, sample rate, bytes per second, bytes per sample frame and bits per sample.
  Put32(Fmt, 16);
  Put16(Fmt, Format);
  Put16(Fmt, 1);
  Put32(Fmt, 8000);
  Put32(Fmt, 16000);
  Put16(Fmt, 2);
  Put16(Fmt, 16);
  std::string Data = "data";
  Put32(Data, Bytes);
  Data += std::string(Bytes, '\0');
  std::string Body = "WAVE" + (DataFirst ? Data + Fmt : Fmt + Data);
  std::string R = "RIFF";
  // The RIFF size leaves out its own 8 bytes of tag and length. For 50 ms the body is 4 + 24 + 8 +
  // 800 = 836 bytes.
  Put32(R, static_cast<uint32_t>(Body.size()));
  return R + Body;
}
String WriteFile(const std::string& Name, const std::string& Bytes) {
  const std::string P = TempPath(Name);
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(P, std::ios::binary) << Bytes;
  return Utf8ToString(P);
}

struct Player : GalleryTest {
  TMediaPlayer* MP = nullptr;
  TPlayerLog Log{nullptr};
  void SetUp() override {
    // The base has to run first, because Place needs the form that it sets up.
    GalleryTest::SetUp();
    MP = Place<TMediaPlayer>(u"MP", 10, 10, 253, 30);
    MP->OnClick = Bind(&Log, &TPlayerLog::Clicked);
    MP->OnPostClick = Bind(&Log, &TPlayerLog::Posted);
    MP->OnNotify = Bind(&Log, &TPlayerLog::Notified);
    ProcessPendingMessages();
  }
  // Clicks the middle of the button's rectangle. A hidden button has an empty rectangle, so B must
  // be visible.
  void Press(TMPBtnType B) {
    TRect R = MP->ButtonRect(B);
    Click(MP, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  using V = std::vector<String>;
};

}  // namespace

TEST_F(Player, ButtonClicksFireEventsAndDriveTheDevice) {
  // A closed device: AutoEnable leaves every button disabled; clicks do nothing.
  Press(btPlay);
  EXPECT_TRUE(Log.Seen.empty());
  MP->SetFileName(WriteFile("one.wav", Wave(1000)));
  MP->Open();
  EXPECT_EQ(MP->Mode(), mpStopped);
  EXPECT_EQ(MP->Length(), 1000);
  EXPECT_FALSE(MP->ActiveButtons().Contains(btStop)) << "nothing to stop yet";

  MP->SetNotify(true);
  Press(btPlay);
  // With Notify on, the press logs only the click and its post event. The report follows when the
  // play ends.
  EXPECT_EQ(Log.Seen, (V{u"click btPlay", u"post btPlay"}));
  EXPECT_EQ(MP->Mode(), mpPlaying);
  AdvanceClock(300);
  EXPECT_NEAR(MP->GetPosition(), 300, 60);
  Press(btPause);
  EXPECT_EQ(MP->Mode(), mpPaused);
  const Integer At = MP->GetPosition();
  AdvanceClock(200);
  EXPECT_EQ(MP->GetPosition(), At) << "paused";
  Log.Seen.clear();
  Press(btPlay);
  EXPECT_EQ(MP->Mode(), mpPlaying);
  // About 700 ms are left after the pause near 300, so 1500 runs well past the end and the
  // position stops at the length.
  AdvanceClock(1500);
  ProcessPendingMessages();
  EXPECT_EQ(MP->Mode(), mpStopped);
  EXPECT_EQ(MP->GetPosition(), 1000);
  EXPECT_EQ(Log.Seen, (V{u"click btPlay", u"post btPlay", u"notify nvSuccessful"})) << "the play reports its end";

  // An OnClick that clears DoDefault keeps the command from running.
  Log.Refuse = btPrev;
  Log.Seen.clear();
  Press(btPrev);
  // The post event fires even when the command was refused, so only the unchanged position shows
  // that nothing ran.
  EXPECT_EQ(Log.Seen, (V{u"click btPrev", u"post btPrev"}));
  EXPECT_EQ(MP->GetPosition(), 1000);
  Log.Refuse = -1;
  Press(btPrev);
  EXPECT_EQ(MP->GetPosition(), 0);
  // Stopping a play cuts its report short.
  Press(btPlay);
  Log.Seen.clear();
  Press(btStop);
  // Both reports come between the click and the post event: first the aborted play, then a
  // success.
  EXPECT_EQ(Log.Seen, (V{u"click btStop", u"notify nvAborted", u"notify nvSuccessful", u"post btStop"}));

  // Steps of Frames milliseconds; positions in samples and bytes.
  MP->SetNotify(false);
  MP->SetFrames(100);
  // The play was stopped without any time passing, so the position is 0. Two steps forward and one
  // back leave 100 ms, read below as 1600 bytes.
  Press(btStep);
  Press(btStep);
  Press(btBack);
  MP->SetTimeFormat(tfSamples);
  EXPECT_EQ(MP->Length(), 8000);
  MP->SetTimeFormat(tfBytes);
  EXPECT_EQ(MP->GetPosition(), 100 * 16) << "100 ms of 16 bytes each";
  MP->SetTimeFormat(tfMilliseconds);
  Press(btBack);
  EXPECT_THROW(MP->SetTimeFormat(tfSMPTE25), EMCIDeviceError);

  // The keyboard: arrows move among the buttons, space clicks the focused one.
  MP->SetFocus();
  ProcessPendingMessages();
  Log.Seen.clear();
  InjectKey(VK_SPACE);  // the focus is on Back, clicked last
  // The first Left passes over the button between Back and Prev; the second lands on Prev.
  InjectKey(VK_LEFT);
  InjectKey(VK_LEFT);
  InjectKey(VK_SPACE);
  EXPECT_EQ(Log.Seen, (V{u"click btBack", u"post btBack", u"click btPrev", u"post btPrev"}));
  EXPECT_EQ(MP->GetPosition(), 0);

  // Recording needs a sound input: the error reaches the user as a message.
  MP->SetAutoEnable(false);
  ClearHeadlessMessageBoxes();
  Press(btRecord);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].Text.find(u"cannot record"), std::u16string::npos);
  // Hidden and disabled buttons take no clicks; the others share the width.
  MP->SetEnabledButtons({btPlay, btStop});
  MP->SetVisibleButtons({btPlay, btStop, btEject});
  EXPECT_EQ(MP->ButtonRect(btPause), Rect(0, 0, 0, 0));
  // Eject is the last of the three visible buttons, so it must end exactly at the right edge.
  EXPECT_EQ(MP->ButtonRect(btEject).Right, MP->ClientWidth());
  Log.Seen.clear();
  // Eject is visible but missing from the enabled set, so the press must not even log a click.
  Press(btEject);
  EXPECT_TRUE(Log.Seen.empty());
  MP->Close();
  EXPECT_EQ(MP->Mode(), mpNotReady);
}

TEST_F(Player, OpenFailsClearlyForWhatThisMachineCannotPlay) {
  const String Good = WriteFile("good.wav", Wave(50));
  std::string Cut = Wave(50);
  // Thirty bytes end inside the format chunk: 12 of file header, 8 of chunk header and 10 of the
  // 16 format bytes.
  Cut.resize(30);
  struct Case {
    TMPDeviceTypes Type;
    String File;
    const char16_t* Says;
  } Cases[] = {
      {dtAutoSelect, u"movie.avi", u"\".avi\""},
      {dtAutoSelect, u"", u"no file name"},
      {dtCDAudio, u"", u"no dtCDAudio device"},
      {dtSequencer, Good, u"no dtSequencer device"},
      {dtWaveAudio, u"", u"cannot record"},
      {dtWaveAudio, Utf8ToString(TempPath("missing.wav")), u"does not exist"},
      {dtWaveAudio, WriteFile("text.wav", "just some text, not a wave file"), u"no RIFF WAVE header"},
      {dtWaveAudio, WriteFile("cut.wav", Cut), u"cut short"},
      {dtWaveAudio, WriteFile("adpcm.wav", Wave(50, 2)), u"not PCM"},
      {dtWaveAudio, WriteFile("first.wav", Wave(50, 1, true)), u"data comes before the format"},
      {dtWaveAudio, WriteFile("empty.wav", ""), u"too short"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Says));
    // One player goes through all the cases, so the type and the file are both set each time and
    // nothing carries over from the case before.
    MP->SetDeviceType(C.Type);
    MP->SetFileName(C.File);
    try {
      MP->Open();
      ADD_FAILURE() << "opened";
    } catch (EMCIDeviceError& E) {
      EXPECT_NE(E.Message.find(C.Says), String::npos) << StringToUtf8(E.Message);
    }
    EXPECT_FALSE(MP->Opened());
    EXPECT_NE(MP->Error(), 0);
    EXPECT_FALSE(MP->ErrorMessage().empty());
    // A failed Open must leave the device closed, so Play has to throw instead of using what was
    // half read.
    EXPECT_THROW(MP->Play(), EMCIDeviceError) << "a closed device plays nothing";
  }
  MP->SetDeviceType(dtAutoSelect);
  MP->SetFileName(Good);
  // After that row of failures the same player must still open a sound file and reset its error to
  // 0.
  MP->Open();
  EXPECT_EQ(MP->Error(), 0);
  EXPECT_EQ(MP->Length(), 50);
  EXPECT_THROW(MP->Eject(), EMCIDeviceError);
}

TEST_F(Player, OleContainerIsEmptyAndSaysWhyItCannotHoldAnObject) {
  auto* Ole = Place<TOleContainer>(u"Ole", 10, 60, 160, 100);
  // These calls would each have to create or fetch an object, so they share one error text. DoVerb
  // is checked apart, by type only.
  for (auto Call : std::vector<std::function<void()>>{
           [&] { Ole->CreateObject(u"Word.Document", false); }, [&] { Ole->InsertObjectDialog(); },
           [&] { Ole->CreateObjectFromFile(u"a.doc", false); }, [&] { Ole->PasteSpecialDialog(); }}) {
    try {
      Call();
      ADD_FAILURE() << "no error";
    } catch (EOleError& E) {
      EXPECT_NE(E.Message.find(u"no OLE object server"), String::npos);
    }
  }
  EXPECT_THROW(Ole->DoVerb(0), EOleError);
  EXPECT_EQ(Ole->State(), osEmpty);
  EXPECT_FALSE(Ole->CanPaste());
  EXPECT_FALSE(Ole->HasObject());
  // Painted: a single frame, the window colour and the hatch of the empty look.
  EXPECT_EQ(Pixel(Ole, 0, 0), static_cast<COLORREF>(ColorToRGB(clWindowFrame)));
  EXPECT_EQ(Pixel(Ole, 2, 2), static_cast<COLORREF>(ColorToRGB(clWindow)));
  // The exact hatch pattern is left open; enough pixels in its colour are taken as proof.
  EXPECT_GT(CountPixels(Ole, Rect(5, 5, 40, 30), static_cast<COLORREF>(ColorToRGB(clBtnShadow))), 20);
  Ole->SetBorderStyle(bsNone);
  EXPECT_EQ(Pixel(Ole, 0, 0), static_cast<COLORREF>(ColorToRGB(clWindow)));
  // Double clicks find nothing to activate.
  TPoint P = At(Ole, 50, 50);
  InjectDoubleClick(P.X, P.Y);
  EXPECT_EQ(Ole->State(), osEmpty);
  // The double click still gives the container the focus, although there is no object to start.
  EXPECT_TRUE(Ole->Focused());
}

TEST_F(Player, GalleryRendersToPng) {
  auto* Rich = Place<TRichEdit>(u"Rich", 10, 50, 220, 120);
  Rich->SetRTF(
      "{\\rtf1{\\fonttbl\\f0 Arial;}{\\colortbl;\\red200\\green0\\blue0;}\\pard\\qc\\fs28\\b Rich edit\\b0\\par"
      "\\pard\\fs16 Plain, {\\i italic}, {\\ul underlined}, {\\cf1 red} and {\\strike struck}.\\par"
      "\\pard{\\*\\pn\\pnlvlblt}First bullet\\par Second bullet}");
  auto* Bar = Place<TControlBar>(u"Bar", 240, 50, 220, 60);
  auto* B1 = Place<TPanel>(u"B1", 0, 0, 70, 20, Bar);
  B1->SetCaption(u"Band one");
  auto* B2 = Place<TPanel>(u"B2", 100, 0, 60, 20, Bar);
  B2->SetCaption(u"Two");
  auto* B3 = Place<TPanel>(u"B3", 0, 30, 100, 20, Bar);
  B3->SetCaption(u"Second row");
  auto* Ole = Place<TOleContainer>(u"Ole", 240, 120, 220, 80);
  (void)Ole;
  // The device is opened on a real file so that the picture shows buttons enabled by AutoEnable.
  MP->SetFileName(WriteFile("gallery.wav", Wave(100)));
  MP->Open();
  ProcessPendingMessages();
  // A relative name, so the picture lands in the working directory of the test run.
  const String File = u"extras_gallery.png";
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), File));
  EXPECT_TRUE(FileExists(File));
}

TEST_F(Player, RoundTripsThroughTheFormStream) {
  MP->SetVisibleButtons({btPlay, btStop});
  MP->SetColoredButtons({});
  MP->SetDeviceType(dtWaveAudio);
  MP->SetFileName(u"sound.wav");
  MP->SetAutoRewind(false);
  // The handlers belong to Log, which is not part of the form, so the stream could not name them.
  // They are cleared before writing.
  MP->OnClick = {};
  MP->OnPostClick = {};
  MP->OnNotify = {};
  auto* Ole = Place<TOleContainer>(u"Ole", 10, 60, 160, 100);
  Ole->SetAutoActivate(aaGetFocus);
  Ole->SetSizeMode(smStretch);
  Ole->SetAllowInPlace(false);
  Ole->SetBorderStyle(bsNone);
  ExpectRoundTrip(Form, {"object MP: TMediaPlayer", "VisibleButtons = [btPlay, btStop]", "ColoredButtons = []",
                         "DeviceType = dtWaveAudio", "FileName = 'sound.wav'", "AutoRewind = False",
                         "object Ole: TOleContainer", "AutoActivate = aaGetFocus", "SizeMode = smStretch",
                         "AllowInPlace = False", "BorderStyle = bsNone"});
  // Object data from a form stays as it came.
  std::string Text = FormStreamText(Form);
  const std::string Marker = "object Ole: TOleContainer\n";
  auto At_ = Text.find(Marker);
  ASSERT_NE(At_, std::string::npos);
  // The line goes right behind the object's header, where its properties begin. The hex digits
  // pair up into the four bytes 01 02 AB CD that StoredData must return unchanged.
  Text.insert(At_ + Marker.size(), "    Data = {0102ABCD}\n");
  auto* Copy = new TCustomForm(nullptr, 0);
  ReadFormStreamText(Text, Copy);
  auto* Read = static_cast<TOleContainer*>(Copy->FindComponent(u"Ole"));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->StoredData(), std::string("\x01\x02\xAB\xCD", 4));
  // Reading alone is not enough: the data must also be written out again, or saving the form would
  // drop the object.
  EXPECT_NE(FormStreamText(Copy).find("Data = {"), std::string::npos);
  delete Copy;
}
