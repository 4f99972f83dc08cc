// The hot-key field, the animation player, the cool bar and the page scroller, and
// the unit's start-up (the calendars are in ComCtrlsExtraCalendar.cpp).
#include "platform/gui/ComCtrlsExtra.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gui/ComCtrlsInternal.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Each control here keeps a small amount of state, changes it through setters or messages, and
// repaints or lays itself out from that state. The hot-key field turns key messages into a
// shortcut value. The animation player opens one source, steps a current frame on a window timer
// and draws that frame. The cool bar derives rows from its collection of bands, and painting, hit
// testing and dragging work from those rows. The page scroller shifts one child control under two
// arrow windows. While a form is loading, setters mostly record values, and Loaded then does the
// opening or the layout.
ZEL_IMPLEMENT_CLASS(TCustomHotKey, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(THotKey, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TAnimate, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCoolBand, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCoolBands, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCoolBar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TPageScroller, u"ComCtrls")

using namespace comctrls_detail;

namespace {
// The bits of a TShortCut that hold modifiers; the low byte holds the key code, so the two parts
// can be masked apart and joined again with an or.
constexpr TShortCut ModifierMask = scShift | scCtrl | scAlt;

TShortCut ShiftFlags(TShiftState Shift) {
  return static_cast<TShortCut>((Shift.Contains(ssShift) ? scShift : 0) | (Shift.Contains(ssCtrl) ? scCtrl : 0) |
                                (Shift.Contains(ssAlt) ? scAlt : 0));
}

Boolean IsModifierKey(Word Key) {
  return Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || Key == VK_LSHIFT || Key == VK_RSHIFT ||
         Key == VK_LCONTROL || Key == VK_RCONTROL || Key == VK_LMENU || Key == VK_RMENU;
}

// Needs a key that IsModifierKey accepts: whatever is neither Shift nor Ctrl falls through to
// scAlt, so an ordinary key would be reported as Alt.
TShortCut ModifierOfKey(Word Key) {
  if (Key == VK_SHIFT || Key == VK_LSHIFT || Key == VK_RSHIFT) return scShift;
  if (Key == VK_CONTROL || Key == VK_LCONTROL || Key == VK_RCONTROL) return scCtrl;
  return scAlt;
}
}  // namespace

// ---- THotKey -------------------------------------------------------------------------------
TCustomHotKey::TCustomHotKey(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  SetBounds(0, 0, 121, 19);
}

void THotKey::RegisterMembers() {
  Published<THotKey>()
      .Property(u"HotKey", &THotKey::GetHotKey, &THotKey::SetHotKey, TypeInfoOf(u"TShortCut"),
                Default(Integer(scAlt | 'A')))
      .Property(u"InvalidKeys", &THotKey::GetInvalidKeys, &THotKey::SetInvalidKeys,
                Default(THKInvalidKeys{hcNone, hcShift}))
      .Property(u"Modifiers", &THotKey::GetModifiers, &THotKey::SetModifiers, Default(THKModifiers{hkAlt}))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &THotKey::OnChange);
}

// Setting the value from code also drops the held modifiers, because DisplayText prefers them and
// would otherwise go on hiding the new shortcut. OnChange is not called here; it is raised from
// KeyDown.
void TCustomHotKey::SetHotKey(TShortCut Value) {
  FHotKey = Value;
  FHeld = 0;
  Invalidate();
}

// Classifies the modifiers of the combination into exactly one kind and, when FInvalidKeys
// contains that kind, replaces them all with FModifiers. With InvalidKeys {hcNone, hcShift} and
// Modifiers {hkAlt}, a plain A becomes Alt+A and Shift+A also becomes Alt+A, while Ctrl+A passes
// unchanged.
TShortCut TCustomHotKey::Validate(TShortCut Combination) const {
  TShortCut Mods = Combination & ModifierMask;
  Boolean S = Mods & scShift, C = Mods & scCtrl, A = Mods & scAlt;
  // The order matters: three modifiers are tested before pairs and pairs before single ones, since
  // Ctrl+Alt would also satisfy the test for Alt alone.
  THKInvalidKey Kind = S && C && A ? hcShiftCtrlAlt
                       : C && A   ? hcCtrlAlt
                       : S && A   ? hcShiftAlt
                       : S && C   ? hcShiftCtrl
                       : A        ? hcAlt
                       : C        ? hcCtrl
                       : S        ? hcShift
                                  : hcNone;
  if (FInvalidKeys.Contains(Kind)) {
    Mods = static_cast<TShortCut>((FModifiers.Contains(hkShift) ? scShift : 0) |
                                  (FModifiers.Contains(hkCtrl) ? scCtrl : 0) | (FModifiers.Contains(hkAlt) ? scAlt : 0));
  }
  // The key code is kept even when the modifiers were replaced. An FModifiers with none of the
  // three flags gives the bare key.
  return static_cast<TShortCut>(Mods | (Combination & 0xFF));
}

// Held modifiers win over the stored shortcut, so while Ctrl is down the field reads "Ctrl+" and
// goes back to the stored text when it is released. A zero shortcut, or one ShortCutToText has no
// text for, reads "None".
String TCustomHotKey::DisplayText() const {
  if (FHeld) {
    String R;
    if (FHeld & scShift) R += u"Shift+";
    if (FHeld & scCtrl) R += u"Ctrl+";
    if (FHeld & scAlt) R += u"Alt+";
    return R;
  }
  String T = FHotKey ? ShortCutToText(FHotKey) : String();
  return T.empty() ? String(u"None") : T;
}

// A disabled control is filled with the button face colour in place of its own. The control's font
// is put on the canvas last, ready for the text the caller draws next.
void comctrls_extra_detail::PaintFieldBox(TCanvas* C, TControl* Control) {
  TRect R = Control->ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Control->Enabled() ? Control->Color() : clBtnFace);
  C->FillRect(R);
  Edge(C, R, EDGE_SUNKEN);
  C->Font()->Assign(Control->Font());
}

void TCustomHotKey::Paint() {
  TCanvas* C = Canvas();
  comctrls_extra_detail::PaintFieldBox(C, this);
  String T = DisplayText();
  TRect Text = Rect(4, 2, FWidth - 2, FHeight - 2);
  TextIn(C, T, Text, taLeftJustify, FEnabled);
  if (Focused()) {
    // The caret stands after the text.
    Integer X = 4 + MeasureTextWidth(FFont, T);
    // The caret is a plain line drawn as part of the painting, so a change of text or focus has to
    // invalidate the field for it to move or vanish.
    C->Pen()->SetColor(clWindowText);
    C->MoveTo(X, 4);
    C->LineTo(X, FHeight - 4);
  }
}

// Sorts a key press into three cases: a modifier alone updates the preview in FHeld, a bare
// Backspace or Delete clears the shortcut, and any other key completes a combination. OnChange
// fires when the stored value really changes, so a repeating key does not raise it again.
void TCustomHotKey::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The inherited handler can consume the key by setting it to zero; nothing may be recorded then.
  if (Key == 0) return;
  TShortCut Mods = ShiftFlags(Shift);
  if (IsModifierKey(Key)) {
    // The key's own flag is added to the shift state, so the preview is right whether or not that
    // state already counts the key going down.
    FHeld = Mods | ModifierOfKey(Key);
  } else if ((Key == VK_BACK || Key == VK_DELETE) && Mods == 0) {
    FHeld = 0;
    if (FHotKey != 0) {
      FHotKey = 0;
      if (OnChange) OnChange(this);
    }
  } else {
    FHeld = 0;
    // The combination is compared after Validate, because two different key presses can end as the
    // same shortcut: under the rules that turn both A and Shift+A into Alt+A, the second press
    // changes nothing.
    TShortCut SC = Validate(static_cast<TShortCut>(Mods | (Key & 0xFF)));
    if (SC != FHotKey) {
      FHotKey = SC;
      if (OnChange) OnChange(this);
    }
  }
  Invalidate();
  Key = 0;
}

// Recomputes the preview from the modifiers still down and masks out the one released, in case the
// shift state still includes it. Releasing Ctrl out of Ctrl+Shift leaves "Shift+"; releasing the
// last one gives zero, and the stored shortcut shows again.
void TCustomHotKey::KeyUp(Word& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (!IsModifierKey(Key)) return;
  // Releasing the modifiers without a key leaves the shortcut as it was.
  FHeld = ShiftFlags(Shift) & static_cast<TShortCut>(~ModifierOfKey(Key));
  Invalidate();
  Key = 0;
}

void TCustomHotKey::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
}

void TCustomHotKey::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Tells the dialog keyboard handling to leave the arrow keys and characters to this window, so
    // that arrows can be part of a shortcut instead of moving the focus.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      // Every combination is the field's, before the form's shortcuts; only Tab and
      // Shift+Tab move on.
      TShiftState Shift = KeyboardStateToShiftState();
      // Plain Tab and Shift+Tab leave the switch and get the inherited handling. Ctrl+Tab and
      // Alt+Tab do not match this test and are kept for the field like other combinations.
      if (Message.WParam == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) break;
      Message.Result = 0;
      return;
    }
    case WM_CHAR:
    case WM_SYSCHAR: return;  // typed keys are the combination, not text or accelerators
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The release of a modifier may go to another window when the focus moves, so the preview is
      // dropped on both changes of focus. The repaint also shows or removes the caret.
      FHeld = 0;
      Invalidate();
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TAnimate ------------------------------------------------------------------------------
namespace {
// Timer numbers belong to a window, so this one does not clash with the page scroller's timer of
// the same number.
constexpr UINT_PTR FrameTimer = 1;

// What OpenSource needs to know of a drawn animation; DrawStockFrame supplies the pictures and
// also uses the frame count to place them.
struct TStockClip {
  Integer Frames, Width, Height;
};
// The stock animations' frame counts and sizes.
TStockClip StockClip(TCommonAVI A) {
  switch (A) {
    case aviFindFolder:
    case aviFindFile:
    case aviFindComputer: return {16, 80, 60};
    case aviNone: return {0, 0, 0};
    default: return {16, 272, 60};
  }
}

// The tab is drawn after the body and overlaps its top edge by a pixel, which joins the two
// shapes.
void DrawFolder(TCanvas* C, Integer X, Integer Y) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(RGB(240, 200, 60));
  C->Rectangle(X, Y + 6, X + 40, Y + 34);
  C->Rectangle(X, Y + 2, X + 16, Y + 7);
}

// Scale is a percentage of an 18 by 24 page: 50 gives 9 by 12. Below 12 the width rounds down
// under 2 pixels and nothing is drawn, so a shrinking page disappears at the end instead of
// leaving a dot.
void DrawPage(TCanvas* C, Integer X, Integer Y, Integer Scale = 100) {
  Integer W = 18 * Scale / 100, H = 24 * Scale / 100;
  if (W < 2 || H < 2) return;
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(X, Y, X + W, Y + H);
  // The text lines start a quarter of the way down. A full page has them at 6, 10, 14 and 18
  // pixels; the lower bound of 2 on the step keeps the loop advancing when a tiny page makes H / 5
  // zero.
  for (Integer L = Y + H / 4; L < Y + H - 2; L += std::max(2, H / 5)) {
    C->MoveTo(X + 2, L);
    C->LineTo(X + W - 2, L);
  }
}

void DrawBin(TCanvas* C, Integer X, Integer Y) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(RGB(160, 170, 180));
  TPoint Body[] = {{X, Y + 6}, {X + 30, Y + 6}, {X + 26, Y + 40}, {X + 4, Y + 40}};
  C->Polygon(Body, 4);
  C->Rectangle(X - 2, Y + 2, X + 32, Y + 7);
}

void DrawMonitor(TCanvas* C, Integer X, Integer Y) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clSilver);
  C->Rectangle(X, Y, X + 36, Y + 28);
  C->Brush()->SetColor(clTeal);
  C->Rectangle(X + 4, Y + 4, X + 32, Y + 22);
  C->Brush()->SetColor(clSilver);
  C->Rectangle(X + 10, Y + 28, X + 26, Y + 34);
}

// The handle goes first so that the filled lens covers its inner end. X and Y are near the middle
// of the lens, not its corner, which suits a caller that moves the glass around a point.
void DrawMagnifier(TCanvas* C, Integer X, Integer Y) {
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(3);
  C->MoveTo(X + 12, Y + 12);
  C->LineTo(X + 20, Y + 20);
  C->Pen()->SetWidth(2);
  C->Brush()->SetColor(RGB(200, 230, 255));
  C->Ellipse(X - 8, Y - 8, X + 14, Y + 14);
  // The pen is the canvas's own and keeps its settings, so the width has to go back to 1 or later
  // outlines would come out thick.
  C->Pen()->SetWidth(1);
}
}  // namespace

TAnimate::TAnimate(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks};
  FAutoSize = true;
  SetBounds(0, 0, 100, 80);
}

// The image list may outlive this control, so it must stop holding it as someone to notify.
TAnimate::~TAnimate() {
  if (FImages) FImages->RemoveFreeNotification(this);
}

void TAnimate::RegisterMembers() {
  // Properties given a getter alone, such as FrameCount and FrameWidth, are read-only results of
  // the opened clip.
  Published<TAnimate>()
      .Property(u"Active", &TAnimate::GetActive, &TAnimate::SetActive, Default(false))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TAnimate::SetAutoSize, Default(true))
      .Property(u"Center", &TAnimate::GetCenter, &TAnimate::SetCenter, Default(true))
      .Property(u"CommonAVI", &TAnimate::GetCommonAVI, &TAnimate::SetCommonAVI, Default(aviNone))
      .Property(u"FileName", &TAnimate::GetFileName, &TAnimate::SetFileName)
      .Property(u"FrameCount", &TAnimate::FrameCount)
      .Property(u"FrameHeight", &TAnimate::FrameHeight)
      .Property(u"FrameInterval", &TAnimate::GetFrameInterval, &TAnimate::SetFrameInterval, Default(100))
      .Property(u"FrameWidth", &TAnimate::FrameWidth)
      .Property(u"Images", &TAnimate::GetImages, &TAnimate::SetImages)
      .Property(u"Open", &TAnimate::GetOpen, &TAnimate::SetOpen, Default(false))
      .Property(u"Repetitions", &TAnimate::GetRepetitions, &TAnimate::SetRepetitions, Default(0))
      .Property(u"ResID", &TAnimate::GetResID, &TAnimate::SetResID, Default(0))
      .Property(u"ResName", &TAnimate::GetResName, &TAnimate::SetResName)
      .Property(u"StartFrame", &TAnimate::GetStartFrame, &TAnimate::SetStartFrame, Default(SmallInt(1)))
      .Property(u"StopFrame", &TAnimate::GetStopFrame, &TAnimate::SetStopFrame, Default(SmallInt(0)))
      .Property(u"Timers", &TAnimate::GetTimers, &TAnimate::SetTimers, Default(false))
      .Property(u"Transparent", &TAnimate::GetTransparent, &TAnimate::SetTransparent, Default(true))
      .Event(u"OnClose", &TAnimate::OnClose)
      .Event(u"OnOpen", &TAnimate::OnOpen)
      .Event(u"OnStart", &TAnimate::OnStart)
      .Event(u"OnStop", &TAnimate::OnStop);
}

// One source at a time: the clip named last.
void TAnimate::ClearSources() {
  FCommonAVI = aviNone;
  FFileName.clear();
  FResName.clear();
  FResID = 0;
  SetImageField(this, FImages, nullptr);
}

// The one path for changing the source. The old clip is closed while its source is still named,
// then all sources are cleared, the new one is assigned and, if Opens is true, opened. While
// streaming nothing is opened or closed, because Loaded does that. A clip that fails to open
// throws out of the setter, with the new source stored and the control closed.
template <class F>
void TAnimate::ChangeSource(F Assign, Boolean Opens) {
  if (FOpen && !Streaming(this)) SetOpen(false);
  ClearSources();
  Assign();
  if (Opens && !Streaming(this)) SetOpen(true);
  Invalidate();
}

void TAnimate::SetCommonAVI(TCommonAVI Value) {
  if (Value != FCommonAVI) ChangeSource([&] { FCommonAVI = Value; }, Value != aviNone);
}
void TAnimate::SetFileName(const String& Value) { ChangeSource([&] { FFileName = Value; }, !Value.empty()); }
void TAnimate::SetResName(const String& Value) { ChangeSource([&] { FResName = Value; }, !Value.empty()); }
// Zero or a negative number means no resource: it is stored as zero and the control stays closed.
void TAnimate::SetResID(Integer Value) { ChangeSource([&] { FResID = std::max(0, Value); }, Value > 0); }
void TAnimate::SetImages(TCustomImageList* Value) {
  if (Value != FImages)
    ChangeSource([&] { SetImageField(this, FImages, Value); }, Value && Value->Count() > 0);
}

// An image list being destroyed takes the running animation with it. CloseSource is called while
// FImages is still set, and the pointer is dropped afterwards so that later painting cannot reach
// the dead list.
void TAnimate::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    if (FOpen && FCommonAVI == aviNone) CloseSource();
    FImages = nullptr;
    Invalidate();
  }
}

// While streaming the value is merely remembered in FOpen, since the properties that name the clip
// may not have been read yet; Loaded turns it into a real opening.
void TAnimate::SetOpen(Boolean Value) {
  if (Streaming(this)) {
    FOpen = Value;
    return;
  }
  if (Value == FOpen) return;
  if (Value) OpenSource();
  else CloseSource();
}

// Picks the source in a fixed order: file name, resource, image list, stock animation. It fills in
// the frame count and size from that source and marks the control open. If nothing usable is named
// or the resource is missing it throws before FOpen is set, so the control remains closed.
void TAnimate::OpenSource() {
  if (!FFileName.empty() || !FResName.empty() || FResID) {
    // The clip is read into a local and moved to FClip after it has loaded, so a failure while
    // reading leaves the member as it was.
    auto Clip = std::make_unique<comctrls_extra_detail::TAviClip>();
    if (!FFileName.empty()) {
      comctrls_extra_detail::LoadAviClip(FFileName, *Clip);
    } else {
      // A resource number takes precedence over a resource name and is looked up by its decimal
      // text.
      const ZelEmbeddedResource* R = FindResourceData(FResID ? IntToStr(FResID) : FResName, u"AVI");
      if (!R) throw EInvalidOperation(u"Cannot open AVI");
      comctrls_extra_detail::ReadAviClip(std::vector<Byte>(R->Data, R->Data + R->Size), *Clip);
    }
    FFrameCount = static_cast<Integer>(Clip->Frames.size());
    FFrameWidth = Clip->Width;
    FFrameHeight = Clip->Height;
    FClip = std::move(Clip);
  } else if (FImages && FImages->Count() > 0) {
    FFrameCount = FImages->Count();
    FFrameWidth = FImages->GetWidth();
    FFrameHeight = FImages->GetHeight();
  } else if (FCommonAVI != aviNone) {
    TStockClip S = StockClip(FCommonAVI);
    FFrameCount = S.Frames;
    FFrameWidth = S.Width;
    FFrameHeight = S.Height;
  } else {
    throw EInvalidOperation(u"Cannot open AVI");
  }
  // FOpen must be set before FitSize, which does nothing on a closed control. Frames are numbered
  // from 1; FCurrent is 0 while closed, and Paint draws no frame then.
  FOpen = true;
  FCurrent = 1;
  FitSize();
  Invalidate();
  if (OnOpen) OnOpen(this);
}

// Stop comes first so that OnStop still finds the clip open with its frame count. OnClose comes
// last, when the pixels are released and the counts are zero, so its handler sees a fully closed
// control.
void TAnimate::CloseSource() {
  Stop();
  FClip.reset();
  FFrameBitmap.reset();
  FOpen = false;
  FFrameCount = FFrameWidth = FFrameHeight = 0;
  FCurrent = 0;
  Invalidate();
  if (OnClose) OnClose(this);
}

void TAnimate::SetAutoSize(Boolean Value) {
  TCustomControl::SetAutoSize(Value);
  FitSize();
}

// Takes the size of the clip when AutoSize is on. A closed control has no frame size, so it keeps
// the bounds it has.
void TAnimate::FitSize() {
  if (FAutoSize && FOpen && FFrameWidth > 0 && !Streaming(this)) SetBounds(FLeft, FTop, FFrameWidth, FFrameHeight);
}

void TAnimate::SetStartFrame(SmallInt Value) { FStartFrame = std::max<SmallInt>(1, Value); }
void TAnimate::SetStopFrame(SmallInt Value) { FStopFrame = std::max<SmallInt>(0, Value); }
void TAnimate::SetCenter(Boolean Value) {
  FCenter = Value;
  Invalidate();
}
void TAnimate::SetTransparent(Boolean Value) {
  FTransparent = Value;
  Invalidate();
}
void TAnimate::SetFrameInterval(Integer Value) {
  FFrameInterval = std::max(1, Value);
  // Setting a timer that already runs under this number replaces it, so a new interval takes
  // effect during the play without starting it over.
  if (FActive && HandleAllocated()) SetTimer(FHandle, FrameTimer, static_cast<UINT>(Interval()), nullptr);
}

// A StopFrame of 0 stands for the end of the clip, whatever its length.
Integer TAnimate::LastFrame() const { return FStopFrame == 0 ? FFrameCount : FStopFrame; }

// Starting opens the clip if need be and plays from StartFrame to LastFrame with the stored
// repetitions. While streaming the wish is kept in FPendingActive, because the frame range cannot
// be checked until the clip is open.
void TAnimate::SetActive(Boolean Value) {
  if (Streaming(this)) {
    FPendingActive = Value;
    return;
  }
  if (Value == FActive) return;
  if (Value) {
    if (!FOpen) SetOpen(true);
    Play(static_cast<Word>(FStartFrame), static_cast<Word>(LastFrame()), FRepetitions);
  } else {
    Stop();
  }
}

void TAnimate::Loaded() {
  TCustomControl::Loaded();
  Boolean WantOpen = FOpen || FPendingActive;
  // FOpen held just the value read from the form. It is cleared before the clip is really opened,
  // so a failure cannot leave the control marked open with no frames.
  FOpen = false;
  if (!WantOpen) return;
  // A clip that cannot be opened leaves the control closed rather than failing the
  // whole form.
  try {
    OpenSource();
    if (FPendingActive) Play(static_cast<Word>(FStartFrame), static_cast<Word>(LastFrame()), FRepetitions);
  } catch (const EInvalidOperation&) {
    FOpen = false;
    FActive = false;
  }
  FPendingActive = false;
}

// Starts or restarts a play of frames FromFrame to ToFrame. A ToFrame of 0 means the last frame
// and a Count of 0 means repeating until stopped: Play(5, 0, 0) on a 16-frame clip loops over 5 to
// 16. The range is checked before any play state changes, so a bad call leaves a running play
// alone.
void TAnimate::Play(Word FromFrame, Word ToFrame, Integer Count) {
  if (!FOpen) SetOpen(true);
  if (ToFrame == 0) ToFrame = static_cast<Word>(FFrameCount);
  if (FromFrame < 1 || FromFrame > FFrameCount || ToFrame < FromFrame || ToFrame > FFrameCount)
    throw EInvalidOperation(Format(u"Frames %d to %d are not in the clip (1 to %d)",
                                   {Integer(FromFrame), Integer(ToFrame), FFrameCount}));
  FPlayFrom = FromFrame;
  FPlayTo = ToFrame;
  FPlaysLeft = std::max(0, Count);
  FCurrent = FromFrame;
  Boolean WasActive = FActive;
  FActive = true;
  // Handle() may have to create the window, which needs a parent. With neither window nor parent
  // the play is just recorded, and CreateWnd starts its timer later.
  if (HandleAllocated() || FParent || FParentWindow)
    SetTimer(Handle(), FrameTimer, static_cast<UINT>(Interval()), nullptr);
  Invalidate();
  // Restarting a running animation with a new range does not raise OnStart a second time.
  if (!WasActive && OnStart) OnStart(this);
}

// FActive is cleared before the event, so a handler that calls Stop again returns at once and one
// that reads Active sees it stopped.
void TAnimate::Stop() {
  if (!FActive) return;
  FActive = false;
  if (HandleAllocated()) KillTimer(FHandle, FrameTimer);
  if (OnStop) OnStop(this);
}

// Stops and goes back to frame 1; on a closed control FCurrent stays as it is.
void TAnimate::Reset() {
  Stop();
  if (FOpen) FCurrent = 1;
  Invalidate();
}

// Shows a single frame and ends any play. The frame is checked before Stop, so an invalid number
// throws without disturbing the animation that is running.
void TAnimate::Seek(SmallInt Frame) {
  if (!FOpen) SetOpen(true);
  if (Frame < 1 || Frame > FFrameCount)
    throw EInvalidOperation(Format(u"Frame %d is not in the clip (1 to %d)", {Integer(Frame), FFrameCount}));
  Stop();
  FCurrent = Frame;
  Invalidate();
}

void TAnimate::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == FrameTimer) {
    // A timer message already waiting in the queue survives KillTimer, so ticks that arrive after
    // Stop have to be ignored here.
    if (!FActive) return;
    if (FCurrent < FPlayTo) {
      ++FCurrent;
    } else if (FPlaysLeft > 0 && --FPlaysLeft == 0) {
      Stop();  // the last frame stays shown
    } else {
      FCurrent = FPlayFrom;
    }
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TAnimate::CreateWnd() {
  TCustomControl::CreateWnd();
  // A play started before the window existed runs from now on.
  if (FActive) SetTimer(FHandle, FrameTimer, static_cast<UINT>(Interval()), nullptr);
}

// Fills the background with the parent's colour when transparent, adds a dashed outline to a
// closed control at design time, and then draws the current frame if there is one.
void TAnimate::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FTransparent && FParent ? FParent->Color() : FColor);
  C->FillRect(ClientRect());
  if (ComponentState().Contains(csDesigning) && !FOpen) {
    C->Pen()->SetStyle(psDash);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(ClientRect());
    C->Pen()->SetStyle(psSolid);
  }
  if (!FOpen || FCurrent < 1) return;
  // A centred clip larger than the control gets a negative offset: 272 pixels in a width of 100
  // start at -86, so the middle of the frame is what shows.
  Integer X = FCenter ? (FWidth - FFrameWidth) / 2 : 0;
  Integer Y = FCenter ? (FHeight - FFrameHeight) / 2 : 0;
  DrawFrame(C, Rect(X, Y, X + FFrameWidth, Y + FFrameHeight), FCurrent);
}

// Draws from whichever source is present: the loaded clip, then the image list, then the stock
// drawings. Frame is numbered from 1, so each indexed lookup takes one off.
void TAnimate::DrawFrame(TCanvas* C, const TRect& R, Integer Frame) {
  if (FClip) {
    // One bitmap is kept between frames and refilled each time, which saves creating a new one on
    // every timer tick.
    if (!FFrameBitmap) FFrameBitmap = std::make_unique<TBitmap>();
    TBitmap* B = FFrameBitmap.get();
    B->SetSize(FClip->Width, FClip->Height);
    const auto& Pixels = FClip->Frames[static_cast<std::size_t>(std::clamp(Frame, 1, FFrameCount) - 1)];
    // Rows are copied one by one because the bitmap hands out a pointer for each row; a pixel
    // takes 4 bytes on both sides.
    for (Integer Y = 0; Y < FClip->Height; ++Y)
      std::memcpy(B->ScanLine(Y), Pixels.data() + std::size_t(Y) * std::size_t(FClip->Width),
                  std::size_t(FClip->Width) * 4);
    // A transparent clip shows the background where its first frame's corner
    // colour is.
    B->SetTransparent(FTransparent);
    if (FTransparent) {
      // The pixels hold red in bits 16 to 23, whereas a colour value has red in the lowest byte,
      // so the channels are taken apart and put together again: 0x00FF0000 becomes RGB(255, 0, 0).
      std::uint32_t Key = FClip->Frames[0][0];
      B->SetTransparentMode(tmFixed);
      B->SetTransparentColor(static_cast<TColor>(RGB((Key >> 16) & 0xFF, (Key >> 8) & 0xFF, Key & 0xFF)));
    }
    C->Draw(R.Left, R.Top, B);
    return;
  }
  if (FImages && FImages->Count() > 0) {
    // FFrameCount was taken when the list was opened. If the list has lost images since, the last
    // one left is shown instead of an index past its end.
    FImages->Draw(C, R.Left, R.Top, std::min(Frame, FImages->Count()) - 1);
    return;
  }
  DrawStockFrame(C, R, Frame);
}

// Draws a stock animation from the frame number alone, with no state between frames. T runs from 0
// on the first frame to 1 on the last: frame 1 of 16 gives 0 and frame 16 gives 1.
void TAnimate::DrawStockFrame(TCanvas* C, const TRect& R, Integer Frame) {
  const double Pi = 3.14159265358979323846;
  TStockClip S = StockClip(FCommonAVI);
  double T = S.Frames > 1 ? double(Frame - 1) / (S.Frames - 1) : 0;
  Integer L = R.Left, Top = R.Top;
  switch (FCommonAVI) {
    case aviFindFolder:
    case aviFindFile:
    case aviFindComputer: {
      // The thing looked for, and a magnifying glass circling over it.
      if (FCommonAVI == aviFindFolder) DrawFolder(C, L + 20, Top + 14);
      else if (FCommonAVI == aviFindFile) DrawPage(C, L + 30, Top + 18);
      else DrawMonitor(C, L + 22, Top + 14);
      // The glass goes once round an ellipse 14 pixels wide and 10 high from its centre. The first
      // and last frames fall on the same point, so a repeating play joins up.
      double A = 2 * Pi * T;
      DrawMagnifier(C, L + 40 + static_cast<Integer>(std::lround(std::cos(A) * 14)),
                    Top + 28 + static_cast<Integer>(std::lround(std::sin(A) * 10)));
      break;
    }
    default: {
      // A page (two for several files) on an arc from the left-hand thing to the
      // right-hand one.
      Boolean FromBin = FCommonAVI == aviEmptyRecycle;
      if (FromBin) DrawBin(C, L + 14, Top + 12);
      else DrawFolder(C, L + 10, Top + 16);
      if (FCommonAVI == aviCopyFiles || FCommonAVI == aviCopyFile) DrawFolder(C, L + 222, Top + 16);
      else if (FCommonAVI == aviRecycleFile) DrawBin(C, L + 228, Top + 12);
      Integer Pages = FCommonAVI == aviCopyFiles ? 2 : 1;
      for (Integer P = 0; P < Pages; ++P) {
        // The second page runs half a path ahead or behind, and fmod brings it back to the start:
        // at T = 0.75 the pages are at 0.75 and 0.25. On the last frame T is 1, which wraps to 0.
        double U = std::fmod(T + P * 0.5, 1.0);
        Integer X = L + 40 + static_cast<Integer>(U * 180);
        // The sine gives the arc: no lift at either end and 18 pixels halfway. At U = 0.5 the page
        // is at L + 130, Top + 2, and a vanishing page is then drawn at 50 percent, 9 by 12.
        Integer Y = Top + 20 - static_cast<Integer>(std::sin(Pi * U) * 18);
        // Deleted pages and those leaving the bin fade away as they go.
        Boolean Vanish = FCommonAVI == aviDeleteFile || FromBin;
        DrawPage(C, X, Y, Vanish ? static_cast<Integer>(100 * (1 - U)) : 100);
      }
      break;
    }
  }
  C->Brush()->SetStyle(bsSolid);
}

// ---- TCoolBar ------------------------------------------------------------------------------
namespace {
constexpr Integer GripperWidth = 8;  // the gripper's stripes and the room beside them
constexpr Integer BandPad = 2;       // between a band's edge and its control
}  // namespace

TCoolBand::TCoolBand(TCollection* Collection) : TCollectionItem(Collection) {}

// The control can outlive its band, so the bar is taken off its notification list. A band without
// a bar has none to remove.
TCoolBand::~TCoolBand() {
  if (FControl)
    if (TCoolBar* B = CoolBar()) FControl->RemoveFreeNotification(B);
}

void TCoolBand::RegisterMembers() {
  Published<TCoolBand>()
      .Property(u"Break", &TCoolBand::GetBreak, &TCoolBand::SetBreak, Default(true))
      .Property(u"Color", &TCoolBand::GetColor, &TCoolBand::SetColor, TypeInfoOf(u"TColor"),
                Stored(&TCoolBand::IsColorStored))
      .Property(u"Control", &TCoolBand::GetControl, &TCoolBand::SetControl)
      .Property(u"FixedSize", &TCoolBand::GetFixedSize, &TCoolBand::SetFixedSize, Default(false))
      .Property(u"ImageIndex", &TCoolBand::GetImageIndex, &TCoolBand::SetImageIndex, Default(-1))
      .Property(u"MinHeight", &TCoolBand::GetMinHeight, &TCoolBand::SetMinHeight, Default(25))
      .Property(u"MinWidth", &TCoolBand::GetMinWidth, &TCoolBand::SetMinWidth, Default(0))
      .Property(u"ParentColor", &TCoolBand::GetParentColor, &TCoolBand::SetParentColor, Default(true))
      .Property(u"Text", &TCoolBand::GetText, &TCoolBand::SetText)
      .Property(u"Visible", &TCoolBand::GetVisible, &TCoolBand::SetVisible, Default(true))
      .Property(u"Width", &TCoolBand::GetWidth, &TCoolBand::SetWidth);
}

// Copies the fields directly and reports the change once they are all in place. The control goes
// through SetControl because it can sit on one band only: copying within the same bar takes it
// away from the source band.
void TCoolBand::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TCoolBand*>(Source)) {
    FText = S->FText;
    FWidth = S->FWidth;
    FMinHeight = S->FMinHeight;
    FMinWidth = S->FMinWidth;
    FImageIndex = S->FImageIndex;
    FBreak = S->FBreak;
    FFixedSize = S->FFixedSize;
    FVisible = S->FVisible;
    FColor = S->FColor;
    FParentColor = S->FParentColor;
    SetControl(S->FControl);
    Changed(true);
    return;
  }
  TCollectionItem::Assign(Source);
}

// Yields null for a band in no collection or in one that is not a TCoolBands, so callers have to
// test the result.
TCoolBar* TCoolBand::CoolBar() const {
  auto* Bands = dynamic_cast<TCoolBands*>(Collection());
  return Bands ? Bands->CoolBar() : nullptr;
}

String TCoolBand::GetDisplayName() { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }

// Moves a control onto this band, taking it off any other band of the bar and off the old
// notification. The bar itself is refused, since it cannot be its own child.
void TCoolBand::SetControl(TWinControl* Value) {
  TCoolBar* Bar = CoolBar();
  if (Value == Bar) Value = nullptr;
  if (Value == FControl) return;
  if (Value && Bar) {
    // A control sits on one band only.
    if (TCoolBand* Other = static_cast<TCoolBands*>(Collection())->FindBand(Value)) Other->FControl = nullptr;
  }
  if (FControl && Bar) FControl->RemoveFreeNotification(Bar);
  // FControl is set before SetParent on purpose. Reparenting makes the bar receive
  // CM_CONTROLLISTCHANGE, and its handler gives a band to any control FindBand does not find; in
  // the other order the control would get a second band.
  FControl = Value;
  if (FControl && Bar) {
    FControl->FreeNotification(Bar);
    if (!Streaming(Bar) && FControl->Parent() != Bar) FControl->SetParent(Bar);
  }
  Changed(true);
}

void TCoolBand::SetText(const String& Value) { Put(FText, Value); }
void TCoolBand::SetWidth(Integer Value) { Put(FWidth, std::max(0, Value)); }
void TCoolBand::SetBreak(Boolean Value) { Put(FBreak, Value); }
void TCoolBand::SetMinHeight(Integer Value) { Put(FMinHeight, std::max(0, Value)); }
void TCoolBand::SetMinWidth(Integer Value) { Put(FMinWidth, std::max(0, Value)); }
void TCoolBand::SetFixedSize(Boolean Value) { Put(FFixedSize, Value); }
void TCoolBand::SetImageIndex(Integer Value) { Put(FImageIndex, Value); }
// The control is shown and hidden along with the band, because ArrangeBands leaves hidden bands
// out of the rows and would not place their controls.
void TCoolBand::SetVisible(Boolean Value) {
  if (FControl) FControl->SetVisible(Value);
  Put(FVisible, Value);
}

TColor TCoolBand::GetColor() const {
  TCoolBar* B = CoolBar();
  return FParentColor && B ? B->Color() : FColor;
}
// Choosing a colour ends the inheritance from the bar, even when the two colours happen to be
// equal.
void TCoolBand::SetColor(TColor Value) {
  FColor = Value;
  FParentColor = false;
  Changed(false);
}
void TCoolBand::SetParentColor(Boolean Value) {
  if (Value == FParentColor) return;
  // The colour in effect is captured while FParentColor is still true, so turning the inheritance
  // off does not change how the band looks.
  if (!Value) FColor = GetColor();
  FParentColor = Value;
  Changed(false);
}

// The grip strip at the band's start: its left end, or its top end on a vertical bar. A band of
// fixed size has no gripper and gives an empty rectangle.
TRect TCoolBand::GripperRect() const {
  if (FFixedSize) return Rect(0, 0, 0, 0);
  if (TCoolBar* B = CoolBar(); B && B->GetVertical()) return Rect(FRect.Left, FRect.Top, FRect.Right, FRect.Top + GripperWidth);
  return Rect(FRect.Left, FRect.Top, FRect.Left + GripperWidth, FRect.Bottom);
}

TCoolBands::TCoolBands(TCoolBar* CoolBar) : TCollection(TCoolBand::StaticClass()), FCoolBar(CoolBar) {}
TPersistent* TCoolBands::GetOwner() { return FCoolBar; }
// The item passed in is ignored, since a change to one band can move every band after it and alter
// the height of the bar.
void TCoolBands::Update(TCollectionItem*) { FCoolBar->ArrangeBands(); }

TCoolBand* TCoolBands::FindBand(TControl* Control) const {
  // Without this test a null control would match the first band that holds no control. It also
  // ends the loop in TCoolBar::Notification for components that are not windowed controls.
  if (!Control) return nullptr;
  for (Integer I = 0; I < Count(); ++I)
    if (TCoolBand* B = Band(I); B && B->FControl == Control) return B;
  return nullptr;
}

TCoolBar::TCoolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FBands = new TCoolBands(this);
  SetBounds(0, 0, 150, 75);
  SetAlign(alTop);
}

TCoolBar::~TCoolBar() {
  // Set before the bands go, because removing them can call back into ArrangeBands, which then
  // merely forgets its rows instead of laying out bands that are being deleted.
  FComponentState.Include(csDestroying);
  delete FBands;
  FBands = nullptr;
  if (FImages) FImages->RemoveFreeNotification(this);
}

void TCoolBar::RegisterMembers() {
  Published<TCoolBar>()
      .Property(u"Align", &TControl::GetAlign, &TControl::SetAlign, Default(alTop))
      .Property(u"BandBorderStyle", &TCoolBar::GetBandBorderStyle, &TCoolBar::SetBandBorderStyle, Default(bsSingle))
      .Property(u"Bands", &TCoolBar::GetBands, &TCoolBar::SetBands)
      .Property(u"FixedOrder", &TCoolBar::GetFixedOrder, &TCoolBar::SetFixedOrder, Default(false))
      .Property(u"FixedSize", &TCoolBar::GetFixedSize, &TCoolBar::SetFixedSize, Default(false))
      .Property(u"Images", &TCoolBar::GetImages, &TCoolBar::SetImages)
      .Property(u"ShowText", &TCoolBar::GetShowText, &TCoolBar::SetShowText, Default(true))
      .Property(u"Vertical", &TCoolBar::GetVertical, &TCoolBar::SetVertical, Default(false))
      .Event(u"OnChange", &TCoolBar::OnChange);
}

void TCoolBar::SetShowText(Boolean Value) {
  FShowText = Value;
  ArrangeBands();
}
void TCoolBar::SetBandBorderStyle(TBorderStyle Value) {
  FBandBorderStyle = Value;
  Invalidate();
}
void TCoolBar::SetImages(TCustomImageList* Value) {
  SetImageField(this, FImages, Value);
  ArrangeBands();
}

// Drops the pointers to an image list or control that is being destroyed. The band itself stays,
// now empty, and can take another control.
void TCoolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    FImages = nullptr;
    ArrangeBands();
  }
  if (FBands)
    while (TCoolBand* B = FBands->FindBand(static_cast<TControl*>(dynamic_cast<TWinControl*>(AComponent))))
      B->FControl = nullptr;
  if (FDragBand && FDragBand->FControl == AComponent) FDragBand = nullptr;
}

void TCoolBar::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SETCURSOR && LOWORD(Message.LParam) == HTCLIENT) {
    // Over a gripper the mouse can move the band.
    TPoint P = ScreenToClient(GetCursorPos());
    // During a drag the move cursor is kept even when the mouse has left the gripper. A result of
    // 1 tells Windows that the cursor has been set.
    if (FDragBand || GripperAt(P.X, P.Y)) {
      ::SetCursor(CursorHandle(crSizeAll));
      Message.Result = 1;
      return;
    }
  }
  // LParam is nonzero when a child was added and zero when one was removed. A new child that no
  // band knows gets its own band; a child taken away leaves its band empty. While streaming
  // nothing is added, as the bands come from the form.
  if (Message.Msg == CM_CONTROLLISTCHANGE && FBands && !ComponentState().Contains(csDestroying)) {
    auto* C = dynamic_cast<TWinControl*>(reinterpret_cast<TControl*>(Message.WParam));
    if (C && Message.LParam && !Streaming(this) && !FBands->FindBand(C)) {
      // A control put on the bar gets a band of its own, in a new row.
      TCoolBand* B = FBands->Add();
      B->FControl = C;
      C->FreeNotification(this);
      // The inverse of the sum in ArrangeBands, so the control can keep its width: one of 100
      // pixels on a band with no text or image asks for 100 + 8 + 2 = 110.
      B->FWidth = C->Width() + HeaderWidth(B) + BandPad;
      ArrangeBands();
    } else if (C && !Message.LParam) {
      if (TCoolBand* B = FBands->FindBand(C)) {
        C->RemoveFreeNotification(this);
        B->FControl = nullptr;
        ArrangeBands();
      }
    }
  }
  TCustomControl::Dispatch(Message);
}

void TCoolBar::Loaded() {
  TCustomControl::Loaded();
  ArrangeBands();
}

void TCoolBar::Resize() {
  TCustomControl::Resize();
  ArrangeBands();
}

void TCoolBar::AlignControls(TControl*, TRect&) { ArrangeBands(); }

// The room before a band's control, measured along the bar. ArrangeBands, GripperAt and DragBandTo
// all rely on it, and Paint advances by the same gripper and image widths, so a change here must
// be made there too. With a gripper and a 16-pixel image it is 8 + 16 + 4 = 28.
Integer TCoolBar::HeaderWidth(TCoolBand* Band) {
  Integer W = Band->FFixedSize ? BandPad : GripperWidth;
  if (FImages && Band->FImageIndex >= 0) W += (FVertical ? FImages->GetHeight() : FImages->GetWidth()) + 4;
  if (FShowText && !FVertical && !Band->FText.empty()) W += MeasureTextWidth(FFont, Band->FText) + 6;
  return W;
}

// Splits the visible bands into rows, in collection order. The first visible band starts a row
// whatever its Break says; a hidden band is left out together with its Break, so the one after it
// may join the row before.
std::vector<TCoolBar::TRow> TCoolBar::BuildRows() {
  std::vector<TRow> Rows;
  for (Integer I = 0; I < FBands->Count(); ++I) {
    TCoolBand* B = FBands->Band(I);
    if (!B || !B->FVisible) continue;
    if (Rows.empty() || B->FBreak) Rows.emplace_back();
    Rows.back().Bands.push_back(B);
  }
  return Rows;
}

// Rebuilds the rows, sizes the bands in each, places their controls and finally fits the bar's own
// thickness. FArranging stops the resizing and aligning this causes from starting a second pass
// inside the first.
void TCoolBar::ArrangeBands() {
  if (FArranging) return;
  if (!FBands || ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) {
    FRows.clear();  // nothing may keep pointing at bands that come and go meanwhile
    FDragBand = nullptr;
    return;
  }
  FArranging = true;
  FRows = BuildRows();
  // Rows run along the bar: left to right, or top to bottom when Vertical; Top and
  // Height of a row are its place and thickness across.
  Integer Length = std::max(0, FVertical ? FHeight : FWidth);
  Integer Across = 0;
  auto Thickness = [&](TControl* C) { return C ? (FVertical ? C->Width() : C->Height()) : 0; };
  for (TRow& Row : FRows) {
    Integer H = 0;
    // A row is as thick as its thickest control or largest MinHeight. With MinHeight 25 and no
    // taller control it is 25 + 2 * 2 = 29, so the second row starts at 31 after the 2-pixel gap.
    for (TCoolBand* B : Row.Bands) H = std::max({H, B->FMinHeight, Thickness(B->FControl)});
    Row.Top = Across;
    Row.Height = H + 2 * BandPad;
    // Lengths as asked, the last band taking the rest; a row too long gives up room
    // from its bands at the far end first, down to their minimums.
    std::vector<Integer> W, Min;
    for (TCoolBand* B : Row.Bands) {
      Min.push_back(HeaderWidth(B) + B->FMinWidth + BandPad);
      W.push_back(std::max(B->FWidth, Min.back()));
    }
    Integer Total = 0;
    for (Integer V : W) Total += V;
    // Starts at the last band but one, because the last takes what is left anyway. Widths 150, 120
    // and 100 on a length of 300 are 70 over: if the second may shrink to 60 it gives 60 and the
    // first gives 10, leaving 140, 60 and 100.
    for (Integer I = static_cast<Integer>(W.size()) - 2; I >= 0 && Total > Length; --I) {
      Integer Give = std::min(Total - Length, W[static_cast<std::size_t>(I)] - Min[static_cast<std::size_t>(I)]);
      W[static_cast<std::size_t>(I)] -= Give;
      Total -= Give;
    }
    Integer Along = 0;
    for (std::size_t I = 0; I < Row.Bands.size(); ++I) {
      TCoolBand* B = Row.Bands[I];
      // The last band fills the row but never goes under its minimum, so on a very short bar it
      // runs past the end.
      Integer BW = I + 1 == Row.Bands.size() ? std::max(Length - Along, Min[I]) : W[I];
      B->FRect = Oriented(Along, Across, BW, Row.Height);
      // A control that has not been put on the bar is not moved: its position belongs to another
      // parent.
      if (B->FControl && B->FControl->Parent() == this) {
        Integer T = Thickness(B->FControl);
        Integer Start = Along + HeaderWidth(B);
        B->FControl->SetBoundsRect(
            Oriented(Start, Across + (Row.Height - T) / 2, std::max(0, Along + BW - BandPad - Start), T));
      }
      Along += BW;
    }
    Across += Row.Height + 2;  // the etched line between rows
  }
  // Hidden bands get an empty rectangle so that they do not keep the place they had while visible.
  for (Integer I = 0; I < FBands->Count(); ++I)
    if (TCoolBand* B = FBands->Band(I); B && !B->FVisible) B->FRect = Rect(0, 0, 0, 0);
  // The bar is as thick as its rows.
  if (!FRows.empty()) {
    // Takes off the gap added after the last row: two rows of 29 end at 62 and give 60. The
    // thickness is set for alignments that leave it free, and a bar with no visible band keeps its
    // size.
    Integer Size = Across - 2;
    if (!FVertical && (FAlign == alTop || FAlign == alBottom || FAlign == alNone) && Size != FHeight)
      SetBounds(FLeft, FTop, FWidth, Size);
    if (FVertical && (FAlign == alLeft || FAlign == alRight || FAlign == alNone) && Size != FWidth)
      SetBounds(FLeft, FTop, Size, FHeight);
  }
  FArranging = false;
  Invalidate();
}

// Turns a place given along and across the rows into real coordinates, so the layout and painting
// can be written once for both directions.
TRect TCoolBar::Oriented(Integer Along, Integer Across, Integer AlongLength, Integer AcrossLength) const {
  return FVertical ? Rect(Across, Along, Across + AcrossLength, Along + AlongLength)
                   : Rect(Along, Across, Along + AlongLength, Across + AcrossLength);
}

void TCoolBar::SetVertical(Boolean Value) {
  if (Value == FVertical) return;
  FVertical = Value;
  ArrangeBands();
}

Integer TCoolBar::RowCount() {
  // Brings the rows up to date before counting. During loading no rows are kept, so the result is
  // then 0.
  ArrangeBands();
  return static_cast<Integer>(FRows.size());
}

// Looks in the rows of the last layout; a hidden band or one that is not on the bar gives -1.
Integer TCoolBar::RowOf(TCoolBand* Band) {
  for (std::size_t R = 0; R < FRows.size(); ++R)
    for (TCoolBand* B : FRows[R].Bands)
      if (B == Band) return static_cast<Integer>(R);
  return -1;
}

void TCoolBar::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(ClientRect());
  C->Font()->Assign(FFont);
  Integer Length = FVertical ? FHeight : FWidth;
  // Starts at the second row, since the line is drawn in the 2-pixel gap that ArrangeBands leaves
  // above every row but the first.
  for (std::size_t R = 1; R < FRows.size(); ++R)
    Edge(C, Oriented(0, FRows[R].Top - 2, Length, 2), EDGE_ETCHED, FVertical ? BF_LEFT : BF_TOP);
  for (const TRow& Row : FRows)
    for (TCoolBand* B : Row.Bands) {
      TRect R = B->FRect;
      if (!B->FParentColor) {
        C->Brush()->SetColor(B->FColor);
        C->FillRect(R);
      }
      Integer Along = FVertical ? R.Top : R.Left, Thick = FVertical ? R.Width() : R.Height();
      Integer Across = FVertical ? R.Left : R.Top;
      // The edge falls between two neighbours, so a band at the very start of a row has none.
      if (FBandBorderStyle == bsSingle && Along > 0)
        Edge(C, Oriented(Along - 1, Across, 2, Thick), EDGE_ETCHED, FVertical ? BF_TOP : BF_LEFT);
      if (!B->FFixedSize) {
        // The gripper: two raised stripes across the band's start.
        for (Integer S = 0; S < 2; ++S) Edge(C, Oriented(Along + 2 + S * 3, Across + 3, 3, Thick - 6), BDR_RAISEDINNER);
        Along += GripperWidth;
      } else {
        Along += BandPad;
      }
      if (FImages && B->FImageIndex >= 0) {
        // The rectangle is used for its corner alone, which is why its size is zero: Oriented
        // swaps the offsets for a vertical bar.
        TRect I = Oriented(Along, Across + (Thick - (FVertical ? FImages->GetWidth() : FImages->GetHeight())) / 2, 0, 0);
        FImages->Draw(C, I.Left, I.Top, B->FImageIndex, FEnabled);
        Along += (FVertical ? FImages->GetHeight() : FImages->GetWidth()) + 4;
      }
      // Text runs along horizontal rows only; a vertical bar leaves it out.
      if (FShowText && !FVertical && !B->FText.empty()) {
        Integer TW = MeasureTextWidth(FFont, B->FText);
        TextIn(C, B->FText, Rect(Along + 2, R.Top, Along + 2 + TW + 2, R.Bottom), taLeftJustify, FEnabled);
      }
    }
}

// Finds the band whose header is under the mouse, or null. Fixed bands are skipped, and a bar of
// fixed size offers none at all, which also disables the move cursor.
TCoolBand* TCoolBar::GripperAt(Integer X, Integer Y) {
  TPoint P{X, Y};
  for (const TRow& Row : FRows)
    for (TCoolBand* B : Row.Bands) {
      if (B->FFixedSize || FFixedSize) continue;
      // The band's header (gripper, image and text) takes the drag.
      TRect H = Oriented(FVertical ? B->FRect.Top : B->FRect.Left, Row.Top, HeaderWidth(B), Row.Height);
      if (PtInRect(&H, P)) return B;
    }
  return nullptr;
}

void TCoolBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FDragBand = GripperAt(X, Y);
  // Remembers where inside the band it was gripped, so that the band's edge does not jump to the
  // mouse on the first move.
  if (FDragBand) FDragOffset = FVertical ? Y - FDragBand->FRect.Top : X - FDragBand->FRect.Left;
  FChanged = false;
}

void TCoolBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FDragBand) DragBandTo(X, Y);
}

void TCoolBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDragBand && Button == mbLeft) {
    DragBandTo(X, Y);
    FDragBand = nullptr;
    // OnChange comes once at the end of a drag that changed something, not on every move, and
    // after FDragBand is cleared so its handler finds the drag over.
    if (FChanged && OnChange) OnChange(this);
    FChanged = false;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Applies one mouse position to the dragged band. Outside its row the band changes rows, unless
// the order is fixed; inside the row it moves the border shared with the band before it. Each call
// starts from the current layout, since the previous call may have rebuilt the rows.
void TCoolBar::DragBandTo(Integer MouseX, Integer MouseY) {
  // X runs along the rows and Y across them (swapped on a vertical bar).
  const Integer X = FVertical ? MouseY : MouseX, Y = FVertical ? MouseX : MouseY;
  auto Start = [&](TCoolBand* Band) { return FVertical ? Band->FRect.Top : Band->FRect.Left; };
  auto End = [&](TCoolBand* Band) { return FVertical ? Band->FRect.Bottom : Band->FRect.Right; };
  TCoolBand* B = FDragBand;
  Integer R = RowOf(B);
  if (R < 0) return;
  TRow& Row = FRows[static_cast<std::size_t>(R)];
  Integer Last = static_cast<Integer>(FRows.size()) - 1;
  Boolean First = Row.Bands.front() == B;
  // The band that starts the old row after this one leaves it.
  auto LeaveRow = [&] {
    // A row exists because its first band has Break set. When that band goes elsewhere, the next
    // one must take over the Break or the rest of the row would merge into the row above.
    if (First && Row.Bands.size() > 1) Row.Bands[1]->FBreak = true;
  };
  if (!FFixedOrder && (Y < Row.Top - 2 || Y >= Row.Top + Row.Height + 2)) {
    Boolean Up = Y < Row.Top - 2;
    if (Up && R == 0) return;
    // The update lock holds back the ArrangeBands that SetIndex would cause. That call rebuilds
    // FRows, and Row and Target are references into it that must stay valid until the move is
    // finished.
    FBands->BeginUpdate();
    if (!Up && R == Last) {
      // A new row needs the mouse well below the last one, so that a row that
      // closes up under the mouse does not open again at once.
      if (Row.Bands.size() == 1 || Y < Row.Top + Row.Height + Row.Height / 2) {
        FBands->EndUpdate();
        return;
      }
      // Below the last row: a row of its own at the end.
      LeaveRow();
      B->SetIndex(FBands->Count() - 1);
      B->FBreak = true;
    } else {
      TRow& Target = FRows[static_cast<std::size_t>(Up ? R - 1 : R + 1)];
      TCoolBand* Last = Target.Bands.back();
      LeaveRow();
      // Both cases put the band after the last one of the target row. Coming from below, that is
      // one past its index. Coming from above, taking the band out shifts the target down by one,
      // so the same index already lands behind it: moving B in A, B, C to index 2 gives A, C, B.
      B->SetIndex(Up ? Last->Index() + 1 : Last->Index());
      B->FBreak = false;
    }
    FBands->EndUpdate();
    FChanged = true;
    ArrangeBands();
    return;
  }
  // Along the row: the band's left edge follows the mouse, the band before it gives
  // or takes the room.
  if (First) return;
  auto It = std::find(Row.Bands.begin(), Row.Bands.end(), B);
  TCoolBand* Prev = *(It - 1);
  if (Prev->FFixedSize) return;
  Boolean IsLast = It + 1 == Row.Bands.end();
  // The border can go left until the band before is down to its header and minimum width, and
  // right until the dragged band is down to its own.
  Integer MinLeft = Start(Prev) + HeaderWidth(Prev) + Prev->FMinWidth + BandPad;
  Integer MaxLeft = (IsLast ? (FVertical ? FHeight : FWidth) : End(B)) - (HeaderWidth(B) + B->FMinWidth + BandPad);
  // On a crowded row MaxLeft can fall below MinLeft, and std::clamp requires ordered bounds, hence
  // the inner maximum.
  Integer NewLeft = std::clamp(X - FDragOffset, MinLeft, std::max(MinLeft, MaxLeft));
  if (NewLeft == Start(B)) return;
  Integer Right = End(B);
  // What one band gains the other loses. With borders at 0, 100 and 200, moving the middle one to
  // 120 stores 120 and 80. The last band's width is not stored, because ArrangeBands gives it the
  // rest of the row.
  Prev->FWidth = NewLeft - Start(Prev);
  if (!IsLast) B->FWidth = Right - NewLeft;
  FChanged = true;
  ArrangeBands();
}

// ---- TPageScroller -------------------------------------------------------------------------
namespace {
constexpr UINT_PTR ScrollTimer = 1;
// Posted to the scroller when a child window was made: a new window starts on top
// of its siblings, and the arrows must go back above it once it is in place.
constexpr UINT WM_RAISEARROWS = WM_USER + 0x5C1;
constexpr UINT ScrollDelay = 400, ScrollRepeat = 100;  // ms: the first repeat, then each next
}  // namespace

// One of the scroller's arrow buttons: a window above the scrolled control.
class TPageScrollerArrow : public TCustomControl {
  ZEL_DECLARE_CLASS(TPageScrollerArrow, TCustomControl)
  TPageScrollerArrow(TPageScroller* Scroller, TPageScrollerButton Which)
      : TCustomControl(nullptr), FScroller(Scroller), FWhich(Which) {
    FControlStyle = {csCaptureMouse, csOpaque};
    FColor = clBtnFace;
    FParentColor = false;
    SetVisible(false);
  }
  TPageScrollerButton Which() const { return FWhich; }

 protected:
  void Paint() override {
    TRect R = ClientRect();
    Boolean Horz = FScroller->GetOrientation() == soHorizontal;
    UINT Kind = Horz ? (FWhich == sbFirst ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT)
                     : (FWhich == sbFirst ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    DrawFrameControl(Canvas()->GetHandle(), &R, DFC_SCROLL,
                     Kind | (FPressed ? DFCS_PUSHED : 0) | (FEnabled ? 0 : DFCS_INACTIVE));
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    FPressed = true;
    Invalidate();
    SetTimer(Handle(), ScrollTimer, ScrollDelay, nullptr);
    FScroller->ScrollBy(FWhich, Shift);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    StopRepeat();
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_TIMER:
        if (Message.WParam == ScrollTimer) {
          // A tick left in the queue after the button was released or the mouse moved away ends
          // the repeat instead of scrolling once more.
          if (!FPressed && !FHovering) return StopRepeat();
          // Setting the same timer again replaces the longer first delay with the short repeat
          // interval: a held button scrolls at 0, 400, 500, 600 ms and so on.
          SetTimer(FHandle, ScrollTimer, ScrollRepeat, nullptr);
          FScroller->ScrollBy(FWhich, KeyboardStateToShiftState());
          return;
        }
        break;
      case CM_MOUSEENTER:
        if (FScroller->GetAutoScroll() && !FPressed) {
          // Resting on the button scrolls.
          FHovering = true;
          SetTimer(Handle(), ScrollTimer, ScrollRepeat, nullptr);
        }
        break;
      case CM_MOUSELEAVE:
        FHovering = false;
        // With the button held down, the repeat goes on even when the mouse slides off the arrow;
        // MouseUp ends it.
        if (!FPressed) StopRepeat();
        break;
      // Windows sends this when a mode such as mouse capture is called off, and the button release
      // may then never arrive here.
      case WM_CANCELMODE: StopRepeat(); break;
      default: break;
    }
    TCustomControl::Dispatch(Message);
  }

 private:
  void StopRepeat() {
    FPressed = FHovering = false;
    // Tests for a window first, so that merely stopping does not create one.
    if (HandleAllocated()) KillTimer(FHandle, ScrollTimer);
    Invalidate();
  }
  TPageScroller* FScroller;
  TPageScrollerButton FWhich;
  Boolean FPressed = false, FHovering = false;
};
ZEL_IMPLEMENT_CLASS(TPageScrollerArrow, u"ComCtrls")

TPageScroller::TPageScroller(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 150, 45);
  for (Integer I = 0; I < 2; ++I) {
    // The index doubles as the button's identity, so FArrows can be indexed with sbFirst and
    // sbLast. While the first arrow is being parented the second is still null, which is why the
    // layout methods check for null arrows.
    FArrows[I] = new TPageScrollerArrow(this, static_cast<TPageScrollerButton>(I));
    FArrows[I]->SetParent(this);
  }
}

TPageScroller::~TPageScroller() {
  // Set before the arrows are deleted, so that their removal from the scroller does not start a
  // layout over half-destroyed children.
  FComponentState.Include(csDestroying);
  for (TPageScrollerArrow*& A : FArrows) {
    delete A;
    A = nullptr;
  }
  if (FControl) FControl->RemoveFreeNotification(this);
}

void TPageScroller::RegisterMembers() {
  Published<TPageScroller>()
      .Property(u"AutoScroll", &TPageScroller::GetAutoScroll, &TPageScroller::SetAutoScroll, Default(false))
      .Property(u"ButtonSize", &TPageScroller::GetButtonSize, &TPageScroller::SetButtonSize, Default(12))
      .Property(u"Control", &TPageScroller::GetControl, &TPageScroller::SetControl)
      .Property(u"DragScroll", &TPageScroller::GetDragScroll, &TPageScroller::SetDragScroll, Default(true))
      .Property(u"Margin", &TPageScroller::GetMargin, &TPageScroller::SetMargin, Default(0))
      .Property(u"Orientation", &TPageScroller::GetOrientation, &TPageScroller::SetOrientation, Default(soHorizontal))
      .Property(u"Position", &TPageScroller::GetPosition, &TPageScroller::SetPosition, Default(0))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(false))
      .Event(u"OnScroll", &TPageScroller::OnScroll);
}

// Replaces the scrolled control. The old one remains a child and is merely no longer scrolled.
// FControl is set before SetParent, so the CM_CONTROLLISTCHANGE this causes does not find an empty
// scroller and call back here.
void TPageScroller::SetControl(TWinControl* Value) {
  if (Value == this) Value = nullptr;
  if (Value == FControl) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  if (FControl) {
    FControl->FreeNotification(this);
    if (!Streaming(this) && FControl->Parent() != this) FControl->SetParent(this);
  }
  UpdateLayout();
}

void TPageScroller::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) {
    FControl = nullptr;
    UpdateLayout();
  }
}

void TPageScroller::Dispatch(TMessage& Message) {
  // The first control put on an empty scroller becomes the one it scrolls.
  if (Message.Msg == CM_CONTROLLISTCHANGE && Message.LParam && !FControl && !Streaming(this) &&
      !ComponentState().Contains(csDestroying)) {
    auto* C = dynamic_cast<TWinControl*>(reinterpret_cast<TControl*>(Message.WParam));
    // The arrows arrive as children too and must not be taken for the control to scroll.
    if (C && !dynamic_cast<TPageScrollerArrow*>(C)) {
      // The inherited handling runs first, so the new child is fully registered before SetControl
      // lays it out.
      TCustomControl::Dispatch(Message);
      SetControl(C);
      return;
    }
  }
  if (Message.Msg == CM_CONTROLLISTCHANGE && Message.LParam && !ComponentState().Contains(csDestroying)) {
    TCustomControl::Dispatch(Message);
    RaiseArrows();
    return;
  }
  if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) {
    // Posted rather than done now, because the notification comes while the new window is still
    // being made. The message then goes on to the inherited handling.
    PostMessageW(FHandle, WM_RAISEARROWS, 0, 0);
  } else if (Message.Msg == WM_RAISEARROWS) {
    RaiseArrows();
    return;
  }
  // A control taken off the scroller is no longer the one it scrolls.
  if (Message.Msg == CM_CONTROLLISTCHANGE && !Message.LParam && FControl &&
      reinterpret_cast<TControl*>(Message.WParam) == FControl) {
    FControl->RemoveFreeNotification(this);
    FControl = nullptr;
    TCustomControl::Dispatch(Message);
    UpdateLayout();
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TPageScroller::SetOrientation(TPageScrollerOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  // The old position was a distance along the other axis and means nothing in the new one.
  FPosition = 0;
  for (TPageScrollerArrow* A : FArrows)
    if (A) A->Invalidate();
  UpdateLayout();
}

void TPageScroller::SetButtonSize(Integer Value) {
  FButtonSize = std::max(1, Value);
  UpdateLayout();
}

void TPageScroller::SetMargin(Integer Value) {
  FMargin = std::max(0, Value);
  UpdateLayout();
}

Integer TPageScroller::ControlLength() const {
  if (!FControl) return 0;
  return FOrientation == soHorizontal ? FControl->Width() : FControl->Height();
}

Integer TPageScroller::ViewLength() const { return FOrientation == soHorizontal ? FWidth : FHeight; }

Integer TPageScroller::MaxPosition() {
  // At the far end only the first button shows: the control ends at the edge.
  Integer Len = ControlLength(), View = ViewLength();
  if (Len <= View) return 0;
  // The first button covers FButtonSize at the far end, so that much more has to be scrolled. A
  // control of 500 in a view of 150 with 12-pixel buttons gives 362; UpdateLayout then starts it
  // at 12 - 362 = -350, and it ends exactly at 150.
  return Len - View + FButtonSize;
}

void TPageScroller::SetPosition(Integer Value) {
  // While streaming the value is stored as read, because the control whose length sets the limit
  // may not be there yet. UpdateLayout limits it after loading.
  if (!Streaming(this)) Value = std::clamp(Value, 0, MaxPosition());
  if (Value == FPosition) return;
  FPosition = Value;
  UpdateLayout();
}

// An arrow that is not showing gives an empty rectangle, although its window keeps its bounds.
TRect TPageScroller::ButtonRect(TPageScrollerButton Button) {
  TPageScrollerArrow* A = FArrows[Button];
  if (!A || !A->Visible()) return Rect(0, 0, 0, 0);
  return A->BoundsRect();
}

// Scrolls one page towards the given end, and does nothing, not even raise OnScroll, when already
// there. SetPosition limits the result, so the last step can be shorter: with a view of 150,
// 12-pixel buttons and a maximum of 362 the positions are 0, 126, 252, 362.
void TPageScroller::ScrollBy(TPageScrollerButton Button, TShiftState Shift) {
  Integer Max = MaxPosition();
  if ((Button == sbFirst && FPosition <= 0) || (Button == sbLast && FPosition >= Max)) return;
  // A page at a time by default: the view less the two buttons.
  Integer Page = std::max(1, ViewLength() - 2 * FButtonSize);
  Integer Delta = Button == sbFirst ? -Page : Page;
  if (OnScroll) {
    Boolean Horz = FOrientation == soHorizontal;
    OnScroll(this, Shift, Horz ? FPosition : 0, Horz ? 0 : FPosition, FOrientation, Delta);
  }
  SetPosition(FPosition + Delta);
}

void TPageScroller::AlignControls(TControl* AControl, TRect& R) {
  // UpdateLayout moves children itself, and each move can ask for alignment again; this keeps it
  // from re-entering the layout.
  if (FLaying) return;
  // Children other than the scrolled control keep the usual anchoring.
  TCustomControl::AlignControls(AControl, R);
  UpdateLayout();
}

void TPageScroller::Resize() {
  TCustomControl::Resize();
  UpdateLayout();
}

void TPageScroller::Loaded() {
  TCustomControl::Loaded();
  UpdateLayout();
}

// Puts everything in place from FPosition: limits it, decides which arrows show, shifts the
// control and sets the arrows at the two ends. It runs after any change of size, control or
// option, so a control that became shorter also pulls the position back.
void TPageScroller::UpdateLayout() {
  if (FLaying || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FLaying = true;
  FPosition = std::clamp(FPosition, 0, MaxPosition());
  Boolean Horz = FOrientation == soHorizontal;
  Boolean ShowFirst = FControl && FPosition > 0;
  Boolean ShowLast = FControl && FPosition < MaxPosition();
  if (FControl && FControl->Parent() == this) {
    // The control starts after the first arrow when that shows. At position 126 with a 12-pixel
    // button it starts at -114, so the pixel at 126 is the first one visible beside the arrow and
    // no content is skipped between pages.
    Integer Start = (ShowFirst ? FButtonSize : 0) - FPosition;
    if (Horz)
      FControl->SetBounds(Start, FMargin, FControl->Width(), std::max(0, FHeight - 2 * FMargin));
    else
      FControl->SetBounds(FMargin, Start, std::max(0, FWidth - 2 * FMargin), FControl->Height());
  }
  // On a scroller shorter than a button the arrows shrink to its length and do not stick out.
  Integer B = std::min(FButtonSize, ViewLength());
  TRect First = Horz ? Rect(0, 0, B, FHeight) : Rect(0, 0, FWidth, B);
  TRect Last = Horz ? Rect(FWidth - B, 0, FWidth, FHeight) : Rect(0, FHeight - B, FWidth, FHeight);
  if (FArrows[sbFirst] && FArrows[sbLast]) {
    FArrows[sbFirst]->SetBoundsRect(First);
    FArrows[sbLast]->SetBoundsRect(Last);
    FArrows[sbFirst]->SetVisible(ShowFirst);
    FArrows[sbLast]->SetVisible(ShowLast);
    RaiseArrows();
  }
  FLaying = false;
  Invalidate();
}

void TPageScroller::RaiseArrows() {
  // The buttons stay above the control they scroll: last among the windows, so
  // also made last when the windows are made again, and on top of those there are.
  for (TPageScrollerArrow* A : FArrows) {
    if (!A) continue;
    auto It = std::find(FWinControls.begin(), FWinControls.end(), A);
    if (It != FWinControls.end()) {
      FWinControls.erase(It);
      FWinControls.push_back(A);
    }
    // The list order above settles how windows are created later; windows that already exist need
    // moving as well, here without changing size, place or activation.
    if (A->HandleAllocated())
      SetWindowPos(A->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TPageScroller::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(ClientRect());
}

// ---- Start-up ------------------------------------------------------------------------------
void ComCtrlsExtra_Initialize() {
  DeclareSetType<THKModifiers>(
      u"THKModifiers", DeclareEnumType<THKModifier>(u"THKModifier", {u"hkShift", u"hkCtrl", u"hkAlt", u"hkExt"},
                                                    u"ComCtrls"));
  DeclareSetType<THKInvalidKeys>(
      u"THKInvalidKeys",
      DeclareEnumType<THKInvalidKey>(u"THKInvalidKey",
                                     {u"hcNone", u"hcShift", u"hcCtrl", u"hcAlt", u"hcShiftCtrl", u"hcShiftAlt",
                                      u"hcCtrlAlt", u"hcShiftCtrlAlt"},
                                     u"ComCtrls"));
  DeclareEnumType<TCalDayOfWeek>(u"TCalDayOfWeek",
                                 {u"dowMonday", u"dowTuesday", u"dowWednesday", u"dowThursday", u"dowFriday",
                                  u"dowSaturday", u"dowSunday", u"dowLocaleDefault"},
                                 u"ComCtrls");
  DeclareEnumType<TDateTimeKind>(u"TDateTimeKind", {u"dtkDate", u"dtkTime"}, u"ComCtrls");
  DeclareEnumType<TDTDateMode>(u"TDTDateMode", {u"dmComboBox", u"dmUpDown"}, u"ComCtrls");
  DeclareEnumType<TDTDateFormat>(u"TDTDateFormat", {u"dfShort", u"dfLong"}, u"ComCtrls");
  DeclareEnumType<TDTCalAlignment>(u"TDTCalAlignment", {u"dtaLeft", u"dtaRight"}, u"ComCtrls");
  DeclareEnumType<TCommonAVI>(u"TCommonAVI",
                              {u"aviNone", u"aviFindFolder", u"aviFindFile", u"aviFindComputer", u"aviCopyFiles",
                               u"aviCopyFile", u"aviRecycleFile", u"aviEmptyRecycle", u"aviDeleteFile"},
                              u"ComCtrls");
  DeclareEnumType<TPageScrollerOrientation>(u"TPageScrollerOrientation", {u"soHorizontal", u"soVertical"},
                                            u"ComCtrls");
  DeclareEnumType<TPageScrollerButton>(u"TPageScrollerButton", {u"sbFirst", u"sbLast"}, u"ComCtrls");
  RegisterClasses({THotKey::StaticClass(), TMonthCalendar::StaticClass(), TDateTimePicker::StaticClass(),
                   TAnimate::StaticClass(), TCoolBar::StaticClass(), TPageScroller::StaticClass()});
}
