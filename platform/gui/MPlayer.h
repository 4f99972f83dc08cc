// The platform's MPlayer unit: TMediaPlayer, a bar of device buttons (play, pause,
// stop, next, prev, step, back, record, eject) over a media device.
//
// This machine has no audio or video output and no media control layer, so the
// player serves the one device it can read itself: wave audio (RIFF "WAVE" files
// of PCM or IEEE float samples, read by our own reader). Playing one runs on the
// clock (Position follows GetTickCount, silently; the end of the data ends the
// play and reports it) and is the same headless and on the desktop. Every other
// device type, recording and ejecting raise EMCIDeviceError with the reason,
// as do unreadable or malformed files; Error and ErrorMessage keep the last
// failure.
//
// Clicks on an enabled, visible button fire OnClick(Sender, Button, DoDefault);
// with DoDefault left True the button's command runs, then OnPostClick fires.
// With Notify set, a command reports its end through OnNotify (NotifyValue): a
// play when the data runs out (nvSuccessful) or when another command cuts it
// short (nvAborted), the other commands at once.
#pragma once

#include <algorithm>

#include "platform/gui/Controls.h"

class TTimer;

ZEL_DECLARE_EXCEPTION(EMCIDeviceError, Exception)

// The button kinds live in their own namespace: btNext and btPrev are also the
// up-down control's names. Every other kind is visible unqualified.
namespace mpbtn {
enum TMPBtnType : Byte { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
}
using TMPBtnType = mpbtn::TMPBtnType;
using mpbtn::btBack;
using mpbtn::btEject;
using mpbtn::btPause;
using mpbtn::btPlay;
using mpbtn::btRecord;
using mpbtn::btStep;
using mpbtn::btStop;
using TButtonSet = TSet<TMPBtnType, 16>;
enum TMPDeviceTypes : Byte { dtAutoSelect, dtAVIVideo, dtCDAudio, dtDAT, dtDigitalVideo, dtMMMovie, dtOther,
                             dtOverlay, dtScanner, dtSequencer, dtVCR, dtVideodisc, dtWaveAudio };
enum TMPModes : Byte { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPNotifyValues : Byte { nvSuccessful, nvSuperseded, nvAborted, nvFailure };
enum TMPTimeFormats : Byte { tfMilliseconds, tfHMS, tfMSF, tfFrames, tfSMPTE24, tfSMPTE25, tfSMPTE30, tfSMPTE30Drop,
                             tfBytes, tfSamples, tfTMSF };

ZEL_EVENT_TYPE(EMPNotify, u"procedure(Sender: TObject; Button: TMPBtnType; var DoDefault: Boolean) of object",
               void(TObject* Sender, TMPBtnType Button, Boolean& DoDefault))
ZEL_EVENT_TYPE(EMPPostNotify, u"procedure(Sender: TObject; Button: TMPBtnType) of object",
               void(TObject* Sender, TMPBtnType Button))

// A wave file's format and sample data as read.
struct TWaveData {
  Word FormatTag = 0;  // 1 PCM, 3 IEEE float
  Word Channels = 0;
  Cardinal SamplesPerSec = 0;
  Word BitsPerSample = 0;
  Word BlockAlign = 0;
  Cardinal DataBytes = 0;
  // Whole milliseconds of sound.
  Cardinal Milliseconds() const {
    return SamplesPerSec && BlockAlign ? static_cast<Cardinal>(UInt64(DataBytes / BlockAlign) * 1000 / SamplesPerSec) : 0;
  }
};
// Reads the header chunks of a RIFF WAVE stream; EMCIDeviceError says what is wrong.
TWaveData ReadWaveHeader(TStream* Stream);

class TMediaPlayer : public TCustomControl {
  ZEL_DECLARE_CLASS(TMediaPlayer, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TMediaPlayer(TComponent* AOwner);
  ~TMediaPlayer() override;
  static void RegisterMembers();

  void Open();
  void Close();
  void Play();
  // Pauses a play; on a paused device, resumes it.
  void Pause();
  void Resume();
  void Stop();
  void Next();      // to the end
  void Previous();  // to the start
  void Step();      // Frames forward
  void Back();      // Frames back
  void Rewind();
  void StartRecording();
  void Eject();
  void Save();

  TMPModes Mode();
  // In TimeFormat units.
  Integer GetPosition();
  void SetPosition(Integer Value);
  Integer Length();
  Integer Start() const { return 0; }
  Integer GetFrames() const { return FFrames; }
  void SetFrames(Integer Value) { FFrames = std::max<Integer>(1, Value); }
  Integer Error() const { return FError; }
  String ErrorMessage() const { return FErrorMessage; }
  TMPNotifyValues NotifyValue() const { return FNotifyValue; }
  Boolean Opened() const { return FOpened; }
  // What the open wave file holds.
  const TWaveData& Wave() const { return FWave; }

  TButtonSet GetVisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet Value);
  TButtonSet GetEnabledButtons() const { return FEnabledButtons; }
  void SetEnabledButtons(TButtonSet Value);
  TButtonSet GetColoredButtons() const { return FColoredButtons; }
  void SetColoredButtons(TButtonSet Value);
  // The buttons that take clicks now (AutoEnable follows the mode of the device).
  TButtonSet ActiveButtons();
  // Where a visible button is drawn (an empty rectangle for a hidden one).
  TRect ButtonRect(TMPBtnType Button);
  Boolean GetAutoEnable() const { return FAutoEnable; }
  void SetAutoEnable(Boolean Value);
  Boolean GetAutoOpen() const { return FAutoOpen; }
  void SetAutoOpen(Boolean Value) { FAutoOpen = Value; }
  Boolean GetAutoRewind() const { return FAutoRewind; }
  void SetAutoRewind(Boolean Value) { FAutoRewind = Value; }
  TMPDeviceTypes GetDeviceType() const { return FDeviceType; }
  void SetDeviceType(TMPDeviceTypes Value) { FDeviceType = Value; }
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  Boolean GetShareable() const { return FShareable; }
  void SetShareable(Boolean Value) { FShareable = Value; }
  Boolean GetWait() const { return FWait; }
  void SetWait(Boolean Value) { FWait = Value; }
  Boolean GetNotify() const { return FNotify; }
  void SetNotify(Boolean Value) { FNotify = Value; }
  TMPTimeFormats GetTimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TMPTimeFormats Value);

  EMPNotify OnClick;
  EMPPostNotify OnPostClick;
  TNotifyEvent OnNotify;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  virtual void Click(TMPBtnType Button, Boolean& DoDefault);
  virtual void DoNotify();

 private:
  [[noreturn]] void Fail(Integer Code, const String& Message);
  void CheckOpen();
  void Done(TMPNotifyValues Value);
  void EndPendingPlay(TMPNotifyValues Value);
  void Tick(TObject*);
  void Run(TMPBtnType Button);
  Integer ButtonAt(Integer X, Integer Y);
  Integer ToFormat(Cardinal Ms);
  Cardinal FromFormat(Integer Value);
  Cardinal PositionMs();
  void SetPositionMs(Cardinal Ms);
  void DrawGlyph(TCanvas* C, TMPBtnType B, const TRect& R, Boolean Enabled, Boolean Colored);

  TButtonSet FVisibleButtons, FEnabledButtons, FColoredButtons;
  Boolean FAutoEnable = true, FAutoOpen = false, FAutoRewind = true, FShareable = false, FWait = false;
  Boolean FNotify = false, FPlayNotify = false, FOpened = false;
  TMPDeviceTypes FDeviceType = dtAutoSelect;
  TMPTimeFormats FTimeFormat = tfMilliseconds;
  TMPModes FMode = mpNotReady;
  TMPNotifyValues FNotifyValue = nvSuccessful;
  String FFileName, FErrorMessage;
  Integer FError = 0, FFrames = 1;
  TWaveData FWave;
  Cardinal FPosMs = 0;      // position when not playing
  DWORD FPlayStart = 0;     // tick count when the play (re)started, at FPosMs
  Integer FPressed = -1, FDown = -1, FFocusButton = 0;
  TTimer* FTimer;
};

// Registers the unit's classes with the streaming system.
void MPlayer_Initialize();
