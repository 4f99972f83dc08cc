/*
 * Implements a media player control for wave files: a row of buttons over a small playback state
 * machine. Open reads the file's header into FWave, and from then on the position is worked out
 * from FPosMs, the system tick count and the wave's length. Play starts a timer whose Tick ends
 * the play once the length is reached. Mouse and keyboard input is checked against ActiveButtons
 * and goes through Run, which raises the click events and calls the matching public method. The
 * transport methods need an open device, and results are reported through FError, exceptions and
 * OnNotify.
 */
#include "platform/gui/MPlayer.h"

#include <cstring>
#include <memory>

#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(EMCIDeviceError, u"MPlayer")
ZEL_IMPLEMENT_CLASS(TMediaPlayer, u"MPlayer")

using namespace mpbtn;

namespace {
// Loops cast 0 to 8 to TMPBtnType, so the button enumerators have to stay consecutive from 0 and
// this count has to follow them.
constexpr Integer kButtonCount = 9;
constexpr UINT kTickMs = 50;
// Indexed by the TMPDeviceTypes value in Open and passed in the same order to DeclareEnumType, so
// the order must match the enum.
const char16_t* const kDeviceNames[] = {u"dtAutoSelect", u"dtAVIVideo",     u"dtCDAudio", u"dtDAT",     u"dtDigitalVideo",
                                        u"dtMMMovie",    u"dtOther",        u"dtOverlay", u"dtScanner", u"dtSequencer",
                                        u"dtVCR",        u"dtVideodisc",    u"dtWaveAudio"};
// Error numbers as the media control layer gives them.
constexpr Integer kErrFileNotFound = 275, kErrInvalidFile = 296, kErrNoDevice = 263, kErrUnsupported = 274,
                  kErrNotOpen = 267, kErrCannotRecord = 278;

TButtonSet AllButtons() { return {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject}; }

// Little-endian, whatever the machine: 44 AC 00 00 (hex) gives 44100. The top byte is widened
// before the shift, as a value of 80 hex or more would otherwise reach the sign bit of an int.
Cardinal ReadU32(const unsigned char* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (Cardinal(P[3]) << 24); }
Word ReadU16(const unsigned char* P) { return static_cast<Word>(P[0] | (P[1] << 8)); }
}  // namespace

// Walks the RIFF chunks until "data" and returns with the stream at the first sample byte; the
// samples are not read. Problems with the format are thrown as EMCIDeviceError.
TWaveData ReadWaveHeader(TStream* S) {
  auto Bad = [](const String& Why) -> EMCIDeviceError { return EMCIDeviceError(u"The file is not a valid wave file: " + Why); };
  unsigned char H[12];
  if (S->Read(H, 12) != 12) throw Bad(u"it is too short");
  // Bytes 4 to 7 hold the RIFF size, which is not checked; the amount of data is limited by the
  // real stream length further down.
  if (std::memcmp(H, "RIFF", 4) != 0 || std::memcmp(H + 8, "WAVE", 4) != 0) throw Bad(u"no RIFF WAVE header");
  TWaveData W;
  Boolean HaveFmt = false;
  // Chunks follow one another; an odd size is padded to an even one.
  for (Integer Guard = 0; Guard < 10000; ++Guard) {
    unsigned char C[8];
    // A missing or partial chunk header means the end of the file, and the throw after the loop
    // then says which chunk was not found.
    if (S->Read(C, 8) != 8) break;
    const Cardinal Size = ReadU32(C + 4);
    if (std::memcmp(C, "fmt ", 4) == 0) {
      // The fields read below take up 16 bytes, and F has room for 1024.
      if (Size < 16 || Size > 1024) throw Bad(u"a format chunk of " + IntToStr(Int64(Size)) + u" bytes");
      unsigned char F[1024];
      if (S->Read(F, static_cast<Integer>(Size)) != static_cast<Integer>(Size)) throw Bad(u"the format chunk is cut short");
      W.FormatTag = ReadU16(F);
      W.Channels = ReadU16(F + 2);
      W.SamplesPerSec = ReadU32(F + 4);
      W.BlockAlign = ReadU16(F + 12);
      W.BitsPerSample = ReadU16(F + 14);
      // The sub-format code takes bytes 24 and 25, hence the minimum of 26. A shorter extensible
      // chunk keeps FFFE and is refused by the next check.
      if (W.FormatTag == 0xFFFE && Size >= 26) W.FormatTag = ReadU16(F + 24);  // extensible: the sub-format
      // 1 is integer PCM and 3 is floating point; both store plain samples, so time and bytes
      // convert by simple arithmetic.
      if (W.FormatTag != 1 && W.FormatTag != 3) throw Bad(u"format " + IntToStr(Integer(W.FormatTag)) + u" is not PCM");
      // A sample takes whole bytes: 2 channels of 12 bits need 2 * ((12 + 7) / 8) = 4. Passing
      // this check also proves that BlockAlign is not zero, which the remainder taken in the data
      // branch depends on.
      if (W.Channels == 0 || W.SamplesPerSec == 0 || W.BitsPerSample == 0 || W.BitsPerSample > 64 ||
          W.BlockAlign != W.Channels * ((W.BitsPerSample + 7) / 8))
        throw Bad(u"an inconsistent format");
      HaveFmt = true;
      if (Size & 1) S->Seek(Int64(1), soCurrent);
    } else if (std::memcmp(C, "data", 4) == 0) {
      if (!HaveFmt) throw Bad(u"the data comes before the format");
      const Int64 Left = S->GetSize() - S->GetPosition();
      // The size in the header may exceed what the file holds, so it is cut to the bytes left.
      W.DataBytes = static_cast<Cardinal>(std::min<Int64>(Size, std::max<Int64>(0, Left)));
      // Drops a partial last frame: 1003 bytes with a BlockAlign of 4 become 1000.
      W.DataBytes -= W.DataBytes % W.BlockAlign;
      return W;
    } else {
      // Other chunks are skipped with their padding byte. The sum is made in 64 bits, so an odd
      // size near the 32-bit limit does not wrap to a small one.
      S->Seek(Int64(Size) + (Size & 1), soCurrent);
    }
  }
  throw Bad(HaveFmt ? u"there is no data chunk" : u"there is no format chunk");
}

// ---- TMediaPlayer -------------------------------------------------------------------
TMediaPlayer::TMediaPlayer(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csOpaque};
  FVisibleButtons = FEnabledButtons = FColoredButtons = AllButtons();
  FTabStop = true;
  SetBounds(0, 0, 253, 30);
  // Created without an owner, so the destructor deletes it. It stays disabled until Play, and Tick
  // is its handler.
  FTimer = new TTimer(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kTickMs);
  FTimer->SetOnTimer(Bind(this, &TMediaPlayer::Tick));
}

TMediaPlayer::~TMediaPlayer() {
  delete FTimer;
}

// The Default values for the button sets and TabStop repeat what the constructor sets; change them
// together.
void TMediaPlayer::RegisterMembers() {
  Published<TMediaPlayer>()
      .Property(u"AutoEnable", &TMediaPlayer::GetAutoEnable, &TMediaPlayer::SetAutoEnable, Default(true))
      .Property(u"AutoOpen", &TMediaPlayer::GetAutoOpen, &TMediaPlayer::SetAutoOpen, Default(false))
      .Property(u"AutoRewind", &TMediaPlayer::GetAutoRewind, &TMediaPlayer::SetAutoRewind, Default(true))
      .Property(u"ColoredButtons", &TMediaPlayer::GetColoredButtons, &TMediaPlayer::SetColoredButtons,
                Default(AllButtons()))
      .Property(u"DeviceType", &TMediaPlayer::GetDeviceType, &TMediaPlayer::SetDeviceType, Default(dtAutoSelect))
      .Property(u"EnabledButtons", &TMediaPlayer::GetEnabledButtons, &TMediaPlayer::SetEnabledButtons,
                Default(AllButtons()))
      .Property(u"FileName", &TMediaPlayer::GetFileName, &TMediaPlayer::SetFileName)
      .Property(u"Shareable", &TMediaPlayer::GetShareable, &TMediaPlayer::SetShareable, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"VisibleButtons", &TMediaPlayer::GetVisibleButtons, &TMediaPlayer::SetVisibleButtons,
                Default(AllButtons()))
      .Event(u"OnClick", &TMediaPlayer::OnClick)
      .Event(u"OnPostClick", &TMediaPlayer::OnPostClick)
      .Event(u"OnNotify", &TMediaPlayer::OnNotify);
}

// Stores the code and text before throwing, so they can still be read after the exception was
// caught. It does not return, and callers rely on that instead of adding their own return.
void TMediaPlayer::Fail(Integer Code, const String& Message) {
  FError = Code;
  FErrorMessage = Message;
  throw EMCIDeviceError(Message);
}

void TMediaPlayer::CheckOpen() {
  if (!FOpened) Fail(kErrNotOpen, u"The media player has no open device");
}

// Marks a command as successful and reports it when FNotify is set. Callers do this as their last
// step, so an OnNotify handler sees the new mode and position and may call the player again.
void TMediaPlayer::Done(TMPNotifyValues Value) {
  FError = 0;
  FErrorMessage.clear();
  if (!FNotify) return;
  FNotifyValue = Value;
  DoNotify();
}

void TMediaPlayer::DoNotify() {
  if (OnNotify) OnNotify(this);
}

// A play that was waiting to report its end reports now.
void TMediaPlayer::EndPendingPlay(TMPNotifyValues Value) {
  if (!FPlayNotify) return;
  // Cleared before the event is raised: a handler that calls Stop or Close comes back here and
  // must not report the same play twice.
  FPlayNotify = false;
  FNotifyValue = Value;
  DoNotify();
}

// An open device is closed first, so an Open that fails leaves the player closed rather than on
// the old file.
void TMediaPlayer::Open() {
  if (FOpened) Close();
  TMPDeviceTypes Type = FDeviceType;
  if (Type == dtAutoSelect) {
    // Lower-cased so that "A.WAV" is accepted like "a.wav".
    const String Ext = LowerCase(ExtractFileExt(FFileName));
    if (FFileName.empty()) Fail(kErrNoDevice, u"No device type is set and there is no file name to choose one by");
    if (Ext != u".wav")
      Fail(kErrNoDevice, u"No device on this machine plays files of the type \"" + Ext + u"\"");
    Type = dtWaveAudio;
  }
  if (Type != dtWaveAudio)
    Fail(kErrNoDevice, u"This machine has no " + String(kDeviceNames[Type]) + u" device");
  if (FFileName.empty()) Fail(kErrCannotRecord, u"A wave audio device opens a file: this machine cannot record");
  if (!FileExists(FFileName)) Fail(kErrFileNotFound, u"The file \"" + FFileName + u"\" does not exist");
  try {
    // The stream lives only inside the try block. After it only the values in FWave are kept, and
    // the file is no longer held open.
    TFileStream F(FFileName, fmOpenRead | fmShareDenyWrite);
    FWave = ReadWaveHeader(&F);
  } catch (EMCIDeviceError& E) {
    // The reader's message already explains the problem and is passed on as it is; other
    // exceptions get the file name added. Both end up with the same error number.
    Fail(kErrInvalidFile, E.Message);
  } catch (Exception& E) {
    Fail(kErrInvalidFile, u"The file \"" + FFileName + u"\" cannot be read: " + E.Message);
  }
  FOpened = true;
  FMode = mpStopped;
  FPosMs = 0;
  Invalidate();
  Done(nvSuccessful);
}

void TMediaPlayer::Close() {
  if (!FOpened) return;
  // Comes before the state is reset, so the handler still sees the open device. With FNotify set,
  // the Done at the end reports the close separately.
  EndPendingPlay(nvAborted);
  FTimer->SetEnabled(false);
  FOpened = false;
  FMode = mpNotReady;
  FPosMs = 0;
  FWave = TWaveData();
  Invalidate();
  Done(nvSuccessful);
}

// While playing, FPosMs is the start point and the elapsed time is added. Started at 2000 and 1500
// ms ago gives 3500, or 3000 if the wave is 3000 ms long. The unsigned subtraction stays right
// when the tick count wraps.
Cardinal TMediaPlayer::PositionMs() {
  if (FMode != mpPlaying) return FPosMs;
  return std::min<Cardinal>(FWave.Milliseconds(), FPosMs + (GetTickCount() - FPlayStart));
}

void TMediaPlayer::SetPositionMs(Cardinal Ms) {
  Ms = std::min(Ms, FWave.Milliseconds());
  FPosMs = Ms;
  // Restarts the clock along with the base; otherwise a running play would add the time from
  // before the move to the new position.
  FPlayStart = GetTickCount();
}

void TMediaPlayer::Play() {
  CheckOpen();
  // Read before EndPendingPlay, because the OnNotify handler called there may change FNotify.
  const Boolean Notify = FNotify;
  EndPendingPlay(nvSuperseded);
  if (FMode == mpPlaying) return;
  // Without AutoRewind a play that starts at the end is finished by the first Tick.
  if (FAutoRewind && FPosMs >= FWave.Milliseconds()) FPosMs = 0;
  FMode = mpPlaying;
  FPlayStart = GetTickCount();
  // Play does not call Done: its notification waits in this flag until the play ends, is aborted
  // or is superseded.
  FPlayNotify = Notify;
  FError = 0;
  FTimer->SetEnabled(true);
  Invalidate();
  // With Wait the call returns when the play has ended.
  if (FWait)
    while (FMode == mpPlaying) {
      // PositionMs is capped at the length, so this cannot go below zero.
      const Cardinal Left = FWave.Milliseconds() - PositionMs();
      // Sleeps in slices of at most 50 ms: 130 ms left means about 50, 50 and 30. The minimum of 1
      // keeps the loop from spinning. No messages are handled here, so Tick is called directly.
      Sleep(std::max<Cardinal>(1, std::min<Cardinal>(Left, kTickMs)));
      Tick(nullptr);
    }
}

// Ends a play that has reached its length. Besides the timer, the wait loop in Play and Mode call
// it too, so it must do no harm when called at other moments.
void TMediaPlayer::Tick(TObject*) {
  if (FMode != mpPlaying) {
    FTimer->SetEnabled(false);
    return;
  }
  if (PositionMs() < FWave.Milliseconds()) return;
  FPosMs = FWave.Milliseconds();
  FMode = mpStopped;
  // Mode and timer are settled before the notification. A handler may call Play again, and
  // switching the timer off afterwards would stop that new play from ending.
  FTimer->SetEnabled(false);
  Invalidate();
  EndPendingPlay(nvSuccessful);
}

void TMediaPlayer::Pause() {
  CheckOpen();
  if (FMode == mpPaused) return Resume();
  if (FMode == mpPlaying) {
    // Must come before the mode changes, because outside mpPlaying PositionMs returns only the old
    // start point.
    FPosMs = PositionMs();
    FMode = mpPaused;
    FTimer->SetEnabled(false);
    EndPendingPlay(nvAborted);
  }
  Invalidate();
  Done(nvSuccessful);
}

// Continues a paused play from the position Pause stored. In other modes it returns without a
// notification.
void TMediaPlayer::Resume() {
  CheckOpen();
  if (FMode != mpPaused) return;
  FMode = mpStopped;
  Play();
}

// Keeps the position that was reached; it does not rewind.
void TMediaPlayer::Stop() {
  CheckOpen();
  if (FMode == mpPlaying) FPosMs = PositionMs();
  EndPendingPlay(nvAborted);
  FMode = mpStopped;
  FTimer->SetEnabled(false);
  Invalidate();
  Done(nvSuccessful);
}

// The file counts as a single track, so this moves to its end. With AutoRewind the following Play
// starts from 0 again.
void TMediaPlayer::Next() {
  CheckOpen();
  EndPendingPlay(nvAborted);
  FMode = mpStopped;
  FTimer->SetEnabled(false);
  SetPositionMs(FWave.Milliseconds());
  Invalidate();
  Done(nvSuccessful);
}

void TMediaPlayer::Previous() {
  CheckOpen();
  const Boolean WasPlaying = FMode == mpPlaying;
  SetPositionMs(0);
  // A running play goes on from the start with its notification still pending, while a paused one
  // becomes stopped.
  if (!WasPlaying) FMode = mpStopped;
  Invalidate();
  Done(nvSuccessful);
}

void TMediaPlayer::Rewind() { Previous(); }

// A wave device steps in milliseconds (Frames of them at a time).
void TMediaPlayer::Step() {
  CheckOpen();
  // Taken while the mode may still be mpPlaying, as the elapsed time is lost once it changes.
  const Cardinal P = PositionMs();
  EndPendingPlay(nvAborted);
  FMode = mpStopped;
  FTimer->SetEnabled(false);
  // SetPositionMs caps the result: 2990 plus 50 frames in a 3000 ms wave gives 3000.
  SetPositionMs(P + static_cast<Cardinal>(FFrames));
  Invalidate();
  Done(nvSuccessful);
}

void TMediaPlayer::Back() {
  CheckOpen();
  const Cardinal P = PositionMs();
  EndPendingPlay(nvAborted);
  FMode = mpStopped;
  FTimer->SetEnabled(false);
  // The values are unsigned, so the comparison prevents a wrap: at 30 ms with 50 frames the result
  // is 0, not a huge number that would be capped to the end.
  SetPositionMs(P > static_cast<Cardinal>(FFrames) ? P - static_cast<Cardinal>(FFrames) : 0);
  Invalidate();
  Done(nvSuccessful);
}

// Ends in an error on an open device too. ActiveButtons does not offer btRecord or btEject while
// AutoEnable is on, so their buttons get here only through EnabledButtons.
void TMediaPlayer::StartRecording() {
  CheckOpen();
  Fail(kErrCannotRecord, u"This machine has no sound input: the device cannot record");
}

void TMediaPlayer::Eject() {
  CheckOpen();
  Fail(kErrUnsupported, u"The wave audio device has no media to eject");
}

void TMediaPlayer::Save() {
  CheckOpen();
  Fail(kErrUnsupported, u"Nothing was recorded: there is nothing to save");
}

// Runs Tick first, so a play that passed its end between two timer events is already reported as
// stopped. Asking for the mode can therefore raise OnNotify.
TMPModes TMediaPlayer::Mode() {
  if (FMode == mpPlaying) Tick(nullptr);
  return FMode;
}

Integer TMediaPlayer::ToFormat(Cardinal Ms) {
  switch (FTimeFormat) {
    case tfSamples: return static_cast<Integer>(UInt64(Ms) * FWave.SamplesPerSec / 1000);
    // The product is made in 64 bits, since 100000 ms at 44100 Hz already exceeds 32. Dividing
    // before multiplying by BlockAlign gives whole frames: 1500 ms is 66150 samples, or 264600
    // bytes at 4 bytes each.
    case tfBytes: return static_cast<Integer>(UInt64(Ms) * FWave.SamplesPerSec / 1000 * FWave.BlockAlign);
    default: return static_cast<Integer>(Ms);
  }
}

Cardinal TMediaPlayer::FromFormat(Integer Value) {
  // Negative positions count as 0.
  const UInt64 V = static_cast<UInt64>(std::max<Integer>(0, Value));
  // Avoids a division by zero when no wave format is known.
  if (!FWave.SamplesPerSec) return static_cast<Cardinal>(V);
  switch (FTimeFormat) {
    // Rounds down to whole milliseconds, so positions do not always survive a round trip: sample
    // 100 at 44100 Hz becomes 2 ms, which reads back as 88.
    case tfSamples: return static_cast<Cardinal>(V * 1000 / FWave.SamplesPerSec);
    case tfBytes: return static_cast<Cardinal>(V / std::max<Word>(1, FWave.BlockAlign) * 1000 / FWave.SamplesPerSec);
    default: return static_cast<Cardinal>(V);
  }
}

Integer TMediaPlayer::GetPosition() {
  CheckOpen();
  // Called for its effect: a play that has run out is ended before the position is read.
  Mode();
  return ToFormat(PositionMs());
}

void TMediaPlayer::SetPosition(Integer Value) {
  CheckOpen();
  // Seeking stops a play, as the device does.
  if (FMode == mpPlaying) {
    EndPendingPlay(nvAborted);
    FMode = mpStopped;
    FTimer->SetEnabled(false);
  }
  // A paused player stays paused here, and Resume goes on from the new position.
  SetPositionMs(FromFormat(Value));
  Invalidate();
}

Integer TMediaPlayer::Length() {
  CheckOpen();
  return ToFormat(FWave.Milliseconds());
}

void TMediaPlayer::SetTimeFormat(TMPTimeFormats Value) {
  // Refuses the remaining formats because ToFormat and FromFormat would silently treat them as
  // milliseconds.
  if (Value != tfMilliseconds && Value != tfSamples && Value != tfBytes)
    Fail(kErrUnsupported, u"The wave audio device keeps time in milliseconds, samples or bytes only");
  FTimeFormat = Value;
}

void TMediaPlayer::SetVisibleButtons(TButtonSet Value) {
  FVisibleButtons = Value;
  Invalidate();
}
void TMediaPlayer::SetEnabledButtons(TButtonSet Value) {
  FEnabledButtons = Value;
  Invalidate();
}
void TMediaPlayer::SetColoredButtons(TButtonSet Value) {
  FColoredButtons = Value;
  Invalidate();
}
void TMediaPlayer::SetAutoEnable(Boolean Value) {
  FAutoEnable = Value;
  Invalidate();
}

// Decides which buttons respond and which are drawn grayed. A disabled control has none;
// EnabledButtons counts only while AutoEnable is off, and otherwise the device's mode decides.
TButtonSet TMediaPlayer::ActiveButtons() {
  if (!FEnabled) return {};
  if (!FAutoEnable) return FEnabledButtons;
  // What the device can do in its mode; a closed device offers nothing.
  if (!FOpened) return {};
  switch (Mode()) {
    case mpPlaying: return {btPause, btStop, btNext, btPrev, btStep, btBack};
    case mpPaused: return {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack};
    default: return {btPlay, btNext, btPrev, btStep, btBack};
  }
}

TRect TMediaPlayer::ButtonRect(TMPBtnType Button) {
  Integer N = 0, Index = -1;
  for (Integer B = 0; B < kButtonCount; ++B)
    if (FVisibleButtons.Contains(static_cast<TMPBtnType>(B))) {
      if (B == Button) Index = N;
      ++N;
    }
  if (Index < 0) return Rect(0, 0, 0, 0);
  const TRect C = ClientRect();
  // Both edges come from the same formula, so neighbours meet without gaps and rounding is spread
  // over the row. For a client width of 253 and 9 buttons the first two span 0 to 28 and 28 to 56,
  // and the last ends at 253.
  return Rect(C.Width() * Index / N, 0, C.Width() * (Index + 1) / N, C.Height());
}

// Right and bottom edges are exclusive, so a shared edge belongs to one button. Hidden buttons
// have an empty rectangle and never match; a point outside the buttons gives -1.
Integer TMediaPlayer::ButtonAt(Integer X, Integer Y) {
  for (Integer B = 0; B < kButtonCount; ++B) {
    TRect R = ButtonRect(static_cast<TMPBtnType>(B));
    if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) return B;
  }
  return -1;
}

void TMediaPlayer::DrawGlyph(TCanvas* C, TMPBtnType B, const TRect& R, Boolean Enabled, Boolean Colored) {
  const Integer CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2;
  // Glyphs scale with a quarter of the shorter side: a 28 by 30 button gives 7. The minimum of 2
  // keeps the shapes from vanishing on tiny buttons.
  const Integer S = std::max<Integer>(2, std::min(R.Width(), R.Height()) / 4);
  TColor Ink = !Enabled ? clGrayText : !Colored ? clBlack : B == btPlay ? clGreen : B == btRecord ? clRed
                                                         : B == btPause || B == btStop ? clOlive : clNavy;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(Ink);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Ink);
  auto Right = [&](Integer X, Integer H) { C->Polygon({Point(X, CY - H), Point(X + H, CY), Point(X, CY + H)}); };
  auto Left = [&](Integer X, Integer H) { C->Polygon({Point(X, CY - H), Point(X - H, CY), Point(X, CY + H)}); };
  // The extra 1 makes up for FillRect leaving out the bottom row, so the bar has 2 * H + 1 rows
  // centred on CY.
  auto Bar = [&](Integer X, Integer W, Integer H) { C->FillRect(Rect(X, CY - H, X + W, CY + H + 1)); };
  switch (B) {
    case btPlay: Right(CX - S / 2, S); break;
    case btPause: Bar(CX - S / 2 - 2, 3, S); Bar(CX + S / 2 - 1, 3, S); break;
    case btStop: C->FillRect(Rect(CX - S + 1, CY - S + 1, CX + S, CY + S)); break;
    case btNext: Right(CX - S + 1, S - 1); Bar(CX + 1, 2, S - 1); break;
    case btPrev: Bar(CX - 2, 2, S - 1); Left(CX + S - 1, S - 1); break;
    case btStep: Right(CX - S + 1, S - 2); Right(CX, S - 2); break;
    case btBack: Left(CX, S - 2); Left(CX + S - 1, S - 2); break;
    case btRecord: C->Ellipse(CX - S + 1, CY - S + 1, CX + S, CY + S); break;
    case btEject:
      C->Polygon({Point(CX - S, CY), Point(CX, CY - S), Point(CX + S, CY)});
      C->FillRect(Rect(CX - S, CY + 2, CX + S + 1, CY + 4));
      break;
  }
}

void TMediaPlayer::Paint() {
  TCanvas* C = FCanvas;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  // Fetched once before the loop, because ActiveButtons may end a finished play and so change the
  // mode; the buttons are then drawn from one consistent state.
  const TButtonSet Active = ActiveButtons();
  for (Integer I = 0; I < kButtonCount; ++I) {
    const auto B = static_cast<TMPBtnType>(I);
    if (!FVisibleButtons.Contains(B)) continue;
    TRect R = ButtonRect(B);
    const Boolean Down = FPressed == I;
    // BF_ADJUST shrinks R to the area inside the edge, and the glyph and focus rectangle are
    // placed in that.
    DrawEdge(C->GetHandle(), &R, Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (Down) OffsetRect(&R, 1, 1);
    DrawGlyph(C, B, R, Active.Contains(B), FColoredButtons.Contains(B));
    if (Focused() && FFocusButton == I) {
      TRect F = R;
      InflateRect(&F, -2, -2);
      C->Brush()->SetColor(clBtnFace);
      C->DrawFocusRect(F);
    }
  }
}

void TMediaPlayer::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const Integer B = ButtonAt(X, Y);
  if (B < 0 || !ActiveButtons().Contains(static_cast<TMPBtnType>(B))) return;
  // FDown is the button the press began on and stays set until release; FPressed is the one drawn
  // sunken and follows the mouse.
  FDown = FPressed = B;
  FFocusButton = B;
  if (CanFocus() && !Focused()) SetFocus();
  Invalidate();
}

void TMediaPlayer::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FDown < 0) return;
  // Dragging off the button raises it and dragging back sinks it again. Other buttons do not react
  // during the drag.
  const Integer Now = ButtonAt(X, Y) == FDown ? FDown : -1;
  if (Now != FPressed) {
    FPressed = Now;
    Invalidate();
  }
}

void TMediaPlayer::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || FDown < 0) return;
  const Integer B = FDown;
  const Boolean Over = ButtonAt(X, Y) == B;
  // Reset before Run, since the action may throw or, with Wait, block until the play ends, and the
  // button must not stay pressed.
  FDown = FPressed = -1;
  Invalidate();
  if (Over) Run(static_cast<TMPBtnType>(B));
}

void TMediaPlayer::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Arrows move among the visible buttons; space clicks the focused one.
  if (Key == VK_LEFT || Key == VK_RIGHT) {
    const Integer Dir = Key == VK_LEFT ? -1 : 1;
    // Skips hidden buttons and stops at either end without wrapping. With btPause hidden, the
    // right arrow moves from btPlay to btStop; if nothing is found the focus stays.
    for (Integer I = FFocusButton + Dir; I >= 0 && I < kButtonCount; I += Dir)
      if (FVisibleButtons.Contains(static_cast<TMPBtnType>(I))) {
        FFocusButton = I;
        break;
      }
    Invalidate();
    Key = 0;
  } else if (Key == VK_SPACE) {
    const auto B = static_cast<TMPBtnType>(FFocusButton);
    if (FVisibleButtons.Contains(B) && ActiveButtons().Contains(B)) Run(B);
    Key = 0;
  }
}

// The common path for mouse and keyboard. OnClick can clear DoDefault to suppress the action, and
// OnPostClick still follows. If the action throws, OnPostClick is not raised.
void TMediaPlayer::Run(TMPBtnType Button) {
  Boolean DoDefault = true;
  Click(Button, DoDefault);
  if (DoDefault) {
    switch (Button) {
      case btPlay: FMode == mpPaused ? Resume() : Play(); break;
      case btPause: Pause(); break;
      case btStop: Stop(); break;
      case btNext: Next(); break;
      case btPrev: Previous(); break;
      case btStep: Step(); break;
      case btBack: Back(); break;
      case btRecord: StartRecording(); break;
      case btEject: Eject(); break;
    }
  }
  if (OnPostClick) OnPostClick(this, Button);
}

void TMediaPlayer::Click(TMPBtnType Button, Boolean& DoDefault) {
  if (OnClick) OnClick(this, Button, DoDefault);
}

void TMediaPlayer::Loaded() {
  TCustomControl::Loaded();
  // Opening waits until loading is finished, so FileName and DeviceType are set whatever their
  // order in the stream.
  if (FAutoOpen && !FComponentState.Contains(csDesigning)) Open();
}

void TMediaPlayer::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Tells the dialog manager to leave the arrow keys to this control; otherwise they would move
    // the focus and not reach KeyDown.
    Message.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(Message);
  // Runs after the inherited handling, so the repaint for the focus rectangle and grayed glyphs is
  // asked for once that has finished.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS || Message.Msg == CM_ENABLEDCHANGED) Invalidate();
}

// The names have to follow the order of the enumerators. TButtonSet is declared from the result of
// declaring its element type, so the two calls are nested.
void MPlayer_Initialize() {
  DeclareSetType<TButtonSet>(
      u"TButtonSet",
      DeclareEnumType<TMPBtnType>(u"TMPBtnType",
                                  {u"btPlay", u"btPause", u"btStop", u"btNext", u"btPrev", u"btStep", u"btBack",
                                   u"btRecord", u"btEject"},
                                  u"MPlayer"));
  DeclareEnumType<TMPDeviceTypes>(u"TMPDeviceTypes",
                                  {kDeviceNames[0], kDeviceNames[1], kDeviceNames[2], kDeviceNames[3], kDeviceNames[4],
                                   kDeviceNames[5], kDeviceNames[6], kDeviceNames[7], kDeviceNames[8], kDeviceNames[9],
                                   kDeviceNames[10], kDeviceNames[11], kDeviceNames[12]},
                                  u"MPlayer");
  DeclareEnumType<TMPModes>(u"TMPModes",
                            {u"mpNotReady", u"mpStopped", u"mpPlaying", u"mpRecording", u"mpSeeking", u"mpPaused",
                             u"mpOpen"},
                            u"MPlayer");
  DeclareEnumType<TMPNotifyValues>(u"TMPNotifyValues", {u"nvSuccessful", u"nvSuperseded", u"nvAborted", u"nvFailure"},
                                   u"MPlayer");
  // The full list of formats is declared, although SetTimeFormat accepts only milliseconds,
  // samples and bytes.
  DeclareEnumType<TMPTimeFormats>(u"TMPTimeFormats",
                                  {u"tfMilliseconds", u"tfHMS", u"tfMSF", u"tfFrames", u"tfSMPTE24", u"tfSMPTE25",
                                   u"tfSMPTE30", u"tfSMPTE30Drop", u"tfBytes", u"tfSamples", u"tfTMSF"},
                                  u"MPlayer");
  RegisterClasses({TMediaPlayer::StaticClass()});
}
