// The rest of the common controls of the "Win32" palette page: the hot-key field,
// the month calendar and the date-time picker, the animation player, the cool bar
// with its bands and the page scroller. All are painted by the controls themselves
// and driven by the mouse, the keyboard and timers (the virtual clock in tests).
//
// Ownership: a cool band belongs to its collection and only refers to its control
// (a child of the cool bar owned by the form); the page scroller's arrow buttons and
// the date-time picker's drop-down calendar are internal windows that the control
// frees itself and that never stream.
//
// Animations: TAnimate plays the stock animations (CommonAVI), drawn frame by frame
// by our own code, the images of an image list (Images) one frame each, or a clip
// file (FileName) whose video is uncompressed or RLE8, the kinds the platform's
// control plays. A clip of any other codec, or a malformed file, fails with
// EInvalidOperation "Cannot open AVI", as the platform's control fails on a clip it
// cannot read. There is no sound: clips' other streams are passed over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

class TMonthCalendar;
class TCoolBar;

namespace comctrls_extra_detail {
// A clip read from an AVI file: its frames as rows of B, G, R, A bytes from the top.
struct TAviClip {
  Integer Width = 0, Height = 0;
  Integer FrameInterval = 100;  // ms
  std::vector<std::vector<std::uint32_t>> Frames;
};
// Reads a clip from the bytes of a file, or from the file; EInvalidOperation
// "Cannot open AVI" for anything that is not an uncompressed or RLE8 clip.
void ReadAviClip(const std::vector<Byte>& Data, TAviClip& Clip);
void LoadAviClip(const String& FileName, TAviClip& Clip);
}  // namespace comctrls_extra_detail

// ---- Hot key -----------------------------------------------------------------------------
enum THKModifier : Byte { hkShift, hkCtrl, hkAlt, hkExt };
using THKModifiers = TSet<THKModifier, 8>;
enum THKInvalidKey : Byte { hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt };
using THKInvalidKeys = TSet<THKInvalidKey, 8>;

// Shows the key combination the user presses and keeps it as a shortcut value. A
// combination whose modifiers are among InvalidKeys gets Modifiers instead;
// Backspace or Delete alone clears it ("None"); Tab alone moves the focus on.
class TCustomHotKey : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomHotKey, TCustomControl)
  explicit TCustomHotKey(TComponent* AOwner);

  TShortCut GetHotKey() const { return FHotKey; }
  void SetHotKey(TShortCut Value);
  THKInvalidKeys GetInvalidKeys() const { return FInvalidKeys; }
  void SetInvalidKeys(THKInvalidKeys Value) { FInvalidKeys = Value; }
  THKModifiers GetModifiers() const { return FModifiers; }
  void SetModifiers(THKModifiers Value) { FModifiers = Value; }
  // What the field shows: the held modifiers while a combination is typed, else
  // the shortcut's text, "None" for none.
  String DisplayText() const;
  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Applies InvalidKeys and Modifiers to the modifier flags of a typed combination.
  TShortCut Validate(TShortCut Combination) const;

 private:
  TShortCut FHotKey = scAlt | 'A';
  THKInvalidKeys FInvalidKeys = {hcNone, hcShift};
  THKModifiers FModifiers = {hkAlt};
  TShortCut FHeld = 0;  // modifier flags held while no key has completed them
};

class THotKey : public TCustomHotKey {
  ZEL_DECLARE_CLASS(THotKey, TCustomHotKey)
  using TCtorArg = TComponent*;
  using TCustomHotKey::TCustomHotKey;
  static void RegisterMembers();
};

// ---- Calendars ---------------------------------------------------------------------------
enum TCalDayOfWeek : Byte { dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
                            dowLocaleDefault };
enum TDateTimeKind : Byte { dtkDate, dtkTime };
enum TDTDateMode : Byte { dmComboBox, dmUpDown };
enum TDTDateFormat : Byte { dfShort, dfLong };
enum TDTCalAlignment : Byte { dtaLeft, dtaRight };

ZEL_DECLARE_EXCEPTION(ECommonCalendarError, Exception)

ZEL_EVENT_TYPE(TOnGetMonthInfoEvent,
               u"procedure(Sender: TObject; Month: LongWord; var MonthBoldInfo: LongWord) of object",
               void(TObject* Sender, Cardinal Month, Cardinal& MonthBoldInfo))

// Text typed into a date-time picker with ParseInput: DateAndTime comes in as the
// date or time read from UserString (the current value when it reads as neither),
// AllowChange as whether it could be read; the picker takes DateAndTime when the
// handler leaves AllowChange True.
ZEL_EVENT_TYPE(TDTParseInputEvent,
               u"procedure(Sender: TObject; const UserString: string; var DateAndTime: TDateTime; "
               u"var AllowChange: Boolean) of object",
               void(TObject* Sender, const String& UserString, TDateTime& DateAndTime, Boolean& AllowChange))

class TCommonCalendar;

// The colours of a month calendar (the picker's drop-down too): the days' ground
// and text, the title's, the area around the month and the days of the months
// before and after.
class TMonthCalColors : public TPersistent {
  ZEL_DECLARE_CLASS(TMonthCalColors, TPersistent)
  explicit TMonthCalColors(TCommonCalendar* Owner) : FOwner(Owner) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(TColor V) { Set(FBackColor, V); }
  TColor GetTextColor() const { return FTextColor; }
  void SetTextColor(TColor V) { Set(FTextColor, V); }
  TColor GetTitleBackColor() const { return FTitleBackColor; }
  void SetTitleBackColor(TColor V) { Set(FTitleBackColor, V); }
  TColor GetTitleTextColor() const { return FTitleTextColor; }
  void SetTitleTextColor(TColor V) { Set(FTitleTextColor, V); }
  TColor GetMonthBackColor() const { return FMonthBackColor; }
  void SetMonthBackColor(TColor V) { Set(FMonthBackColor, V); }
  TColor GetTrailingTextColor() const { return FTrailingTextColor; }
  void SetTrailingTextColor(TColor V) { Set(FTrailingTextColor, V); }

 protected:
  TPersistent* GetOwner() override;

 private:
  void Set(TColor& Field, TColor Value);
  TCommonCalendar* FOwner;
  TColor FBackColor = clWindow, FTextColor = clWindowText, FTitleBackColor = clActiveCaption,
         FTitleTextColor = clWhite, FMonthBackColor = clWhite, FTrailingTextColor = clInactiveCaptionText;
};

// What the calendar and the picker share: a date with an optional lower and upper
// limit (0 means none). Dates set in code outside the limits raise
// ECommonCalendarError; what the user does is kept within them.
class TCommonCalendar : public TCustomControl {
  ZEL_DECLARE_CLASS(TCommonCalendar, TCustomControl)
  explicit TCommonCalendar(TComponent* AOwner);
  ~TCommonCalendar() override;

  TMonthCalColors* GetCalColors() const { return FCalColors; }
  void SetCalColors(TMonthCalColors* Value) { FCalColors->Assign(Value); }
  TDateTime GetMinDate() const { return FMinDate; }
  void SetMinDate(TDateTime Value);
  TDateTime GetMaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime Value);
  // The day within the limits nearest to Day (a whole day number).
  TDateTime ClampDate(TDateTime Day) const;

 protected:
  // Raises when the day is outside the limits (not while reading a stream).
  void CheckDate(TDateTime Day) const;
  // MinDate or MaxDate changed: the control moves its date within them.
  virtual void LimitsChanged() {}
  TDateTime FMinDate = 0, FMaxDate = 0;
  TMonthCalColors* FCalColors;
};

// One month as a grid of days: buttons for the months before and after, the days of
// the week above, optional week numbers on the left and today's date below.
class TMonthCalendar : public TCommonCalendar {
  ZEL_DECLARE_CLASS(TMonthCalendar, TCommonCalendar)
  using TCtorArg = TComponent*;
  explicit TMonthCalendar(TComponent* AOwner);
  static void RegisterMembers();

  // The selected day, and with MultiSelect the last day of the selected range.
  TDateTime GetDate() const { return FDate; }
  void SetDate(TDateTime Value);
  TDateTime GetEndDate() const { return FMultiSelect ? FEndDate : FDate; }
  void SetEndDate(TDateTime Value);
  Boolean GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(Boolean Value);
  Integer GetMaxSelectRange() const { return FMaxSelectRange; }
  void SetMaxSelectRange(Integer Value);
  TCalDayOfWeek GetFirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(TCalDayOfWeek Value);
  Boolean GetWeekNumbers() const { return FWeekNumbers; }
  void SetWeekNumbers(Boolean Value);
  Boolean GetShowToday() const { return FShowToday; }
  void SetShowToday(Boolean Value);
  Boolean GetShowTodayCircle() const { return FShowTodayCircle; }
  void SetShowTodayCircle(Boolean Value);
  // The first month shown (1..12) and its year; as many months show as the
  // control has room for (up to a year), the first and last with the days of the
  // months beside them.
  Word ViewMonth() const { return FViewMonth; }
  Word ViewYear() const { return FViewYear; }
  Integer MonthCount();

  // Hit testing and the parts' rectangles, in client coordinates.
  TRect PrevButtonRect();
  TRect NextButtonRect();
  TRect TodayRect();
  // The rectangle of a day of the grid (empty when the day is not shown) and the
  // day at a point (0 when none).
  TRect DayRect(TDateTime Day);
  TDateTime DayAt(Integer X, Integer Y);
  // The week number shown on a row starting at Day.
  Integer WeekNumberOf(TDateTime RowStart) const;
  // The smallest client size that shows the whole month.
  TSize MinimumSize();
  TOnGetMonthInfoEvent OnGetMonthInfo;

 protected:
  friend class TDateTimePicker;
  friend class TDateTimeDropDown;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The wheel turns the months.
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Dispatch(TMessage& Message) override;
  void LimitsChanged() override;
  void Loaded() override;
  // With AutoSize the calendar is as large as the month needs.
  Boolean CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void AdjustSize() override;
  // A selection the user made: kept within the limits and the range, shown, Click.
  void UserSelect(TDateTime Day, Boolean Extend);
  // Moves the shown month by Delta months; the selection moves along with it.
  void UserScroll(Integer Delta);
  virtual void UserChanged();
  void ShowMonthOf(TDateTime Day);
  void Resize() override;
  Integer FirstDayIndex() const;  // 0 = Sunday
  // Where everything is: the cell, the title, one month's block and the today line,
  // the blocks' columns and rows, and the top-left corner of them all.
  struct TGeometry {
    Integer CW = 0, CH = 0, TH = 0, BW = 0, BH = 0, TodayH = 0, Cols = 1, Rows = 1;
    TPoint O{};
  };
  TGeometry Geometry();
  TPoint BlockOrigin(const TGeometry& G, Integer Block);
  TRect CellRect(const TGeometry& G, Integer Block, Integer Index);
  // The first day of a block's grid, the block's month, and whether it shows Day.
  TDateTime GridStart(Integer Block = 0) const;
  void BlockMonth(Integer Block, Word& Year, Word& Month) const;
  Boolean ShownIn(Integer Block, TDateTime Day);
  TSize CellSize();

  TDateTime FDate, FEndDate;
  TDateTime FAnchor = 0;  // the fixed end while the user extends a range
  Boolean FMultiSelect = false;
  Integer FMaxSelectRange = 31;
  TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
  Boolean FWeekNumbers = false, FShowToday = true, FShowTodayCircle = true;
  Word FViewYear = 0, FViewMonth = 0;
  String FCellFont;  // the font FCell was measured with
  TSize FCell{};
};

// The drop-down of a date-time picker: a month calendar in a window of its own.
class TDateTimeDropDown;

// A date or a time shown as fields; arrows step the focused field, digits type it,
// and for dates a month calendar drops down. With ParseInput the field takes free
// text instead: a character typed (or F2, which starts from the text shown) turns
// it into an edit; Enter or leaving the control reads the text through
// OnUserInput, Escape drops it.
class TDateTimePicker : public TCommonCalendar {
  ZEL_DECLARE_CLASS(TDateTimePicker, TCommonCalendar)
  using TCtorArg = TComponent*;
  explicit TDateTimePicker(TComponent* AOwner);
  ~TDateTimePicker() override;
  static void RegisterMembers();

  TDateTime GetDateTime() const { return FDateTime; }
  void SetDateTime(TDateTime Value);
  TDateTime GetDate() const;
  void SetDate(TDateTime Value);
  TDateTime GetTime() const;
  void SetTime(TDateTime Value);
  TDateTimeKind GetKind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  TDTDateFormat GetDateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);
  TDTDateMode GetDateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode Value);
  TDTCalAlignment GetCalAlignment() const { return FCalAlignment; }
  void SetCalAlignment(TDTCalAlignment Value) { FCalAlignment = Value; }
  Boolean GetChecked() const { return FChecked; }
  void SetChecked(Boolean Value);
  Boolean GetShowCheckbox() const { return FShowCheckbox; }
  void SetShowCheckbox(Boolean Value);
  // A format of its own (FormatDateTime's letters) in place of the one Kind and
  // DateFormat choose; "" for none.
  String GetFormat() const { return FFormat; }
  void SetFormat(const String& Value);
  Boolean GetParseInput() const { return FParseInput; }
  void SetParseInput(Boolean Value);
  // While the user types free text: the text and the caret (characters before it).
  Boolean EditingText() const { return FEditing; }
  const String& EditText() const { return FEditText; }
  Integer EditCaret() const { return FEditCaret; }

  // The fields as shown, the focused one, and their rectangles.
  enum TFieldKind : Byte { fkLiteral, fkDay, fkDayName, fkMonth, fkYear, fkHour, fkMinute, fkSecond, fkAmPm };
  struct TField {
    TFieldKind Kind = fkLiteral;
    Integer Width = 0;   // letters in the format (d = 1, dd = 2, dddd = 4)
    String Text;         // as shown now
    TRect Rect;
  };
  const std::vector<TField>& Fields();
  Integer FocusedField() const { return FFocused; }
  void SetFocusedField(Integer Index);
  // The text of every field joined, as the control shows it.
  String DisplayText();
  TRect CheckboxRect();
  TRect ButtonRect();
  Boolean DroppedDown() const;
  TMonthCalendar* DropDownCalendar() const;
  void DropDown();
  void CloseUp(Boolean Accept);

  TNotifyEvent OnChange, OnDropDown, OnCloseUp;
  TDTParseInputEvent OnUserInput;

 protected:
  friend class TDateTimeDropDown;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  // The wheel steps the focused field.
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Dispatch(TMessage& Message) override;
  void Resize() override;
  void Loaded() override;
  void LimitsChanged() override;
  // Steps the focused field by Delta; digits typed into it.
  void StepField(Integer Delta);
  void TypeDigit(Integer Digit);
  // A value the user made: within the limits, checked, OnChange when it changed.
  void UserSetDateTime(TDateTime Value);
  void Layout();
  Boolean UsesUpDown() const { return FKind == dtkTime || FDateMode == dmUpDown; }
  String FormatText() const;
  Boolean TwelveHour() const;

 private:
  void CommitTyped();
  // Free text: starts with Text and the caret at its end; ends taking it or not.
  void BeginTextEdit(const String& Text);
  void EndTextEdit(Boolean Accept);
  Boolean TextEditKey(Word Key);
  Integer TextLeft();
  TDateTime FDateTime;
  TDateTimeKind FKind = dtkDate;
  TDTDateFormat FDateFormat = dfShort;
  TDTDateMode FDateMode = dmComboBox;
  TDTCalAlignment FCalAlignment = dtaLeft;
  Boolean FChecked = true, FShowCheckbox = false;
  String FFormat;
  std::vector<TField> FFields;
  Boolean FLayoutValid = false;
  Integer FFocused = -1;
  String FTyped;  // digits typed into the focused field so far
  Boolean FParseInput = false, FEditing = false;
  String FEditText;
  Integer FEditCaret = 0;
  TDateTimeDropDown* FDropDown = nullptr;
};

// ---- Animation ---------------------------------------------------------------------------
enum TCommonAVI : Byte { aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
                         aviRecycleFile, aviEmptyRecycle, aviDeleteFile };

// Plays frames on a timer: from StartFrame to StopFrame (1-based, 0 = the last),
// Repetitions times (0 = until stopped). The clip is one of CommonAVI, Images,
// FileName and an embedded resource of type "AVI" (ResName, or ResID as its name in
// digits): setting one clears the others.
class TAnimate : public TCustomControl {
  ZEL_DECLARE_CLASS(TAnimate, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TAnimate(TComponent* AOwner);
  ~TAnimate() override;
  static void RegisterMembers();

  Boolean GetActive() const { return FActive; }
  void SetActive(Boolean Value);
  TCommonAVI GetCommonAVI() const { return FCommonAVI; }
  void SetCommonAVI(TCommonAVI Value);
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  String GetResName() const { return FResName; }
  void SetResName(const String& Value);
  Integer GetResID() const { return FResID; }
  void SetResID(Integer Value);
  Boolean GetOpen() const { return FOpen; }
  void SetOpen(Boolean Value);
  Integer GetRepetitions() const { return FRepetitions; }
  void SetRepetitions(Integer Value) { FRepetitions = std::max(0, Value); }
  SmallInt GetStartFrame() const { return FStartFrame; }
  void SetStartFrame(SmallInt Value);
  SmallInt GetStopFrame() const { return FStopFrame; }
  void SetStopFrame(SmallInt Value);
  Boolean GetCenter() const { return FCenter; }
  void SetCenter(Boolean Value);
  Boolean GetTransparent() const { return FTransparent; }
  void SetTransparent(Boolean Value);
  Boolean GetTimers() const { return FTimers; }
  void SetTimers(Boolean Value) { FTimers = Value; }
  // Milliseconds per frame of the stock and image-list clips (a file clip keeps the
  // rate it was made with).
  Integer GetFrameInterval() const { return FFrameInterval; }
  void SetFrameInterval(Integer Value);
  Integer FrameCount() const { return FFrameCount; }
  Integer FrameWidth() const { return FFrameWidth; }
  Integer FrameHeight() const { return FFrameHeight; }
  // The frame shown (1-based, 0 when closed).
  Integer CurrentFrame() const { return FCurrent; }

  // Plays FromFrame..ToFrame (1-based) Count times (0 = until stopped).
  void Play(Word FromFrame, Word ToFrame, Integer Count);
  void Stop();
  void Reset();
  void Seek(SmallInt Frame);
  void SetAutoSize(Boolean Value) override;

  TNotifyEvent OnOpen, OnClose, OnStart, OnStop;

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void CreateWnd() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Draws frame Frame (1-based) of the source into R.
  void DrawFrame(TCanvas* C, const TRect& R, Integer Frame);
  void DrawStockFrame(TCanvas* C, const TRect& R, Integer Frame);
  void OpenSource();
  void CloseSource();
  void FitSize();
  Integer LastFrame() const;

 private:
  Boolean FActive = false, FOpen = false, FCenter = true, FTransparent = true, FTimers = false;
  Boolean FPendingActive = false;  // Active read from a stream, started when loaded
  TCommonAVI FCommonAVI = aviNone;
  String FFileName, FResName;
  Integer FResID = 0;
  void ClearSources();
  // Closes the clip, leaves one source (what Assign sets) and opens it when Opens.
  template <class F>
  void ChangeSource(F Assign, Boolean Opens);
  TCustomImageList* FImages = nullptr;
  Integer FRepetitions = 0;
  SmallInt FStartFrame = 1, FStopFrame = 0;
  Integer FFrameInterval = 100;
  Integer FFrameCount = 0, FFrameWidth = 0, FFrameHeight = 0;
  Integer FCurrent = 0, FPlayFrom = 0, FPlayTo = 0, FPlaysLeft = 0;
  std::unique_ptr<comctrls_extra_detail::TAviClip> FClip;  // the open file clip
  std::unique_ptr<TBitmap> FFrameBitmap;                    // its frame being shown
  Integer Interval() const { return FClip ? FClip->FrameInterval : FFrameInterval; }
};

// ---- Cool bar ----------------------------------------------------------------------------
class TCoolBand : public TCollectionItem {
  ZEL_DECLARE_CLASS(TCoolBand, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TCoolBand(TCollection* Collection);
  ~TCoolBand() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  TWinControl* GetControl() const { return FControl; }
  void SetControl(TWinControl* Value);
  String GetText() const { return FText; }
  void SetText(const String& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  Boolean GetBreak() const { return FBreak; }
  void SetBreak(Boolean Value);
  Integer GetMinHeight() const { return FMinHeight; }
  void SetMinHeight(Integer Value);
  Integer GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer Value);
  Boolean GetFixedSize() const { return FFixedSize; }
  void SetFixedSize(Boolean Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  // The band's ground: the cool bar's colour while ParentColor.
  TColor GetColor() const;
  void SetColor(TColor Value);
  Boolean GetParentColor() const { return FParentColor; }
  void SetParentColor(Boolean Value);
  Boolean IsColorStored() const { return !FParentColor; }
  TCoolBar* CoolBar() const;
  // Where the layout put the band, in the cool bar's client coordinates.
  TRect BandRect() const { return FRect; }
  TRect GripperRect() const;

 protected:
  String GetDisplayName() override;

 private:
  friend class TCoolBar;
  friend class TCoolBands;
  // Sets a field and lays the bar out again.
  template <class V>
  void Put(V& Field, V Value) {
    Field = Value;
    Changed(true);
  }
  TWinControl* FControl = nullptr;
  String FText;
  Integer FWidth = 0, FMinHeight = 25, FMinWidth = 0, FImageIndex = -1;
  Boolean FBreak = true, FFixedSize = false, FVisible = true, FParentColor = true;
  TColor FColor = clBtnFace;
  TRect FRect;
};

class TCoolBands : public TCollection {
  ZEL_DECLARE_CLASS(TCoolBands, TCollection)
  explicit TCoolBands(TCoolBar* CoolBar);
  TCoolBand* Add() { return static_cast<TCoolBand*>(TCollection::Add()); }
  TCoolBand* Items(Integer Index) const { return static_cast<TCoolBand*>(TCollection::Items(Index)); }
  // The band that holds Control, nullptr when none.
  TCoolBand* FindBand(TControl* Control) const;
  // Item I as a band; nullptr while the item is still being made or unmade (the
  // collection announces it from the item's base part).
  TCoolBand* Band(Integer Index) const { return dynamic_cast<TCoolBand*>(TCollection::Items(Index)); }
  TCoolBar* CoolBar() const { return FCoolBar; }

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TCoolBar* FCoolBar;
};

// Bands in rows; a band with Break starts a row. Each band has a gripper, its text
// and its control. Dragging a gripper along the row resizes the band before it;
// dragging it to another row (or below the last) moves the band there.
class TCoolBar : public TCustomControl {
  ZEL_DECLARE_CLASS(TCoolBar, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TCoolBar(TComponent* AOwner);
  ~TCoolBar() override;
  static void RegisterMembers();

  TCoolBands* GetBands() const { return FBands; }
  void SetBands(TCoolBands* Value) { FBands->Assign(Value); }
  Boolean GetShowText() const { return FShowText; }
  void SetShowText(Boolean Value);
  Boolean GetFixedSize() const { return FFixedSize; }
  void SetFixedSize(Boolean Value) { FFixedSize = Value; }
  Boolean GetFixedOrder() const { return FFixedOrder; }
  void SetFixedOrder(Boolean Value) { FFixedOrder = Value; }
  TBorderStyle GetBandBorderStyle() const { return FBandBorderStyle; }
  void SetBandBorderStyle(TBorderStyle Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // Rows from top to bottom as columns from left to right (band texts are left out).
  Boolean GetVertical() const { return FVertical; }
  void SetVertical(Boolean Value);
  // Rows laid out: the number of rows and a band's row (-1 when hidden).
  Integer RowCount();
  Integer RowOf(TCoolBand* Band);
  void ArrangeBands();
  TNotifyEvent OnChange;

 protected:
  friend class TCoolBand;
  friend class TCoolBands;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Dispatch(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void Resize() override;
  Integer HeaderWidth(TCoolBand* Band);
  TCoolBand* GripperAt(Integer X, Integer Y);
  void DragBandTo(Integer MouseX, Integer MouseY);
  // A rectangle given along the rows and across them.
  TRect Oriented(Integer Along, Integer Across, Integer AlongLength, Integer AcrossLength) const;

 private:
  struct TRow {
    std::vector<TCoolBand*> Bands;
    Integer Top = 0, Height = 0;
  };
  std::vector<TRow> BuildRows();
  TCoolBands* FBands;
  Boolean FShowText = true, FFixedSize = false, FFixedOrder = false, FVertical = false;
  TBorderStyle FBandBorderStyle = bsSingle;
  TCustomImageList* FImages = nullptr;
  std::vector<TRow> FRows;
  Boolean FArranging = false, FChanged = false;
  TCoolBand* FDragBand = nullptr;
  Integer FDragOffset = 0;
};

// ---- Page scroller -----------------------------------------------------------------------
enum TPageScrollerOrientation : Byte { soHorizontal, soVertical };
enum TPageScrollerButton : Byte { sbFirst, sbLast };

ZEL_EVENT_TYPE(TPageScrollEvent,
               u"procedure(Sender: TObject; Shift: TShiftState; X, Y: Integer; Orientation: "
               u"TPageScrollerOrientation; var Delta: Integer) of object",
               void(TObject* Sender, TShiftState Shift, Integer X, Integer Y, TPageScrollerOrientation Orientation,
                    Integer& Delta))

class TPageScrollerArrow;

// Shows one child control wider (or taller) than itself; arrow buttons at the ends
// scroll it. A press scrolls once and repeats while held; with AutoScroll the mouse
// resting on a button scrolls. OnScroll may change each step (Delta, signed:
// negative towards the start).
class TPageScroller : public TCustomControl {
  ZEL_DECLARE_CLASS(TPageScroller, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TPageScroller(TComponent* AOwner);
  ~TPageScroller() override;
  static void RegisterMembers();

  TWinControl* GetControl() const { return FControl; }
  void SetControl(TWinControl* Value);
  TPageScrollerOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TPageScrollerOrientation Value);
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer GetButtonSize() const { return FButtonSize; }
  void SetButtonSize(Integer Value);
  Boolean GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(Boolean Value) { FAutoScroll = Value; }
  Boolean GetDragScroll() const { return FDragScroll; }
  void SetDragScroll(Boolean Value) { FDragScroll = Value; }
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  // The largest position: the control's far end then meets the scroller's.
  Integer MaxPosition();
  // A button's rectangle in client coordinates; empty while it is hidden.
  TRect ButtonRect(TPageScrollerButton Button);
  // One scroll step towards Button's end, as a press on it gives.
  void ScrollBy(TPageScrollerButton Button, TShiftState Shift);
  TPageScrollEvent OnScroll;

 protected:
  friend class TPageScrollerArrow;
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  void Loaded() override;
  void Resize() override;
  void UpdateLayout();
  void RaiseArrows();
  Integer ControlLength() const;
  Integer ViewLength() const;

 private:
  TWinControl* FControl = nullptr;
  TPageScrollerOrientation FOrientation = soHorizontal;
  Integer FPosition = 0, FButtonSize = 12, FMargin = 0;
  Boolean FAutoScroll = false, FDragScroll = true;
  TPageScrollerArrow* FArrows[2] = {nullptr, nullptr};
  Boolean FLaying = false;
};

namespace comctrls_extra_detail {
// The white, sunken box of an entry field (grey when the control is disabled).
void PaintFieldBox(TCanvas* C, TControl* Control);
}  // namespace comctrls_extra_detail

void ComCtrlsExtra_Initialize();
