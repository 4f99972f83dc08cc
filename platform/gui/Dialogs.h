// The platform's Dialogs unit: message dialogs, input queries and the common
// dialogs (open and save, font, colour, find and replace, print and printer setup).
//
// There are no native dialogs here: every dialog is a form of our own built from
// the standard controls, so it paints, takes the keyboard and mouse, and is shown
// modally like any form (headless, the backend's modal hook is told as it opens and
// answers it). The find and replace dialogs are modeless: Execute shows them and
// returns at once; their buttons fire OnFind and OnReplace.
//
// Ownership: a dialog component owns the form it shows while Execute runs (the
// modeless ones keep it until CloseDialog or their destruction). CreateMessageDialog
// returns an unowned form that the caller frees.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/SysUtils.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;

// ---- Message dialogs ---------------------------------------------------------------
enum TMsgDlgType : Byte { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : Byte { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The dialog form: the icon image ("Image"), the text label ("Message") and one
// button per member of Buttons, in the set's order, named after the button ("OK",
// "Cancel", "Yes", ...) with its modal result. The default button is OK, else Yes,
// else Retry; the cancel button Cancel, else No, else OK. An empty set gives an OK
// button (a dialog that no button closes would be a trap).
TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// Shows the dialog modally (centred on the screen) and returns its modal result.
// HelpCtx is accepted for the caller's sake; there is no help system to open.
Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt HelpCtx);
// Left-top at X, Y; a negative coordinate keeps that axis centred.
Integer MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt HelpCtx, Integer X,
                      Integer Y);
Integer MessageDlgPosHelp(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, LongInt HelpCtx, Integer X,
                          Integer Y, const String& HelpFileName);
// A custom-type dialog captioned with the application's title, with an OK button.
void ShowMessage(const String& Msg);
void ShowMessageFmt(const String& Msg, const std::vector<TVarRec>& Params);
void ShowMessagePos(const String& Msg, Integer X, Integer Y);
// A dialog with a prompt, an edit holding Value and OK/Cancel; true (and the typed
// text in Value) after OK, Value untouched after Cancel.
Boolean InputQuery(const String& ACaption, const String& APrompt, String& Value);
// The typed text after OK, ADefault after Cancel.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault);
// Makes MessageBoxW (and so Application->MessageBox) show a message dialog of this
// unit, with the box's caption, text, buttons, icon and default button; false
// gives the win layer's default back (headless: the recorded boxes). The program
// turns it on where a display shows the dialogs.
void UseMessageDialogsForMessageBoxes(Boolean Use);
// The caption a dialog of the type gets ("Warning", "Error", ...; the application
// title for mtCustom) and the caption and modal result of a button.
String MsgDlgCaption(TMsgDlgType DlgType);
String MsgDlgButtonCaption(TMsgDlgBtn Button);
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button);
// The icon of a type painted into a 32 x 32 bitmap (empty for mtCustom).
void PaintMsgDlgIcon(TBitmap* Bitmap, TMsgDlgType DlgType);

// ---- Common dialog -----------------------------------------------------------------
class TCommonDialog : public TComponent {
  ZEL_DECLARE_CLASS(TCommonDialog, TComponent)
  explicit TCommonDialog(TComponent* AOwner);
  ~TCommonDialog() override;
  static void RegisterMembers();
  // Shows the dialog; true when the user accepted it.
  virtual Boolean Execute();
  // The dialog form's window while it is shown, else nullptr.
  HWND GetHandle() const;
  // The form shown by Execute (nullptr when none is open).
  TForm* DialogForm() const { return FForm; }
  void DefaultHandler(TMessage& Message);

  Boolean GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(Boolean V) { FCtl3D = V; }
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer V) { FHelpContext = V; }
  TNotifyEvent OnShow, OnClose;

 protected:
  // Builds the dialog's form (owned by the dialog until it is freed).
  virtual TForm* CreateDialogForm() = 0;
  // Runs the form modally; the result is whether it ended with mrOk, when OnOk
  // reads the form first. The form is freed afterwards (also when an exception
  // passes).
  Boolean RunModal(const std::function<void(TForm*)>& OnOk = nullptr);
  virtual void DoShow();
  virtual void DoClose();
  TForm* NewDialogForm(const String& Caption, Integer ClientW, Integer ClientH);
  TForm* FForm = nullptr;
  Boolean FCtl3D = true;
  Integer FHelpContext = 0;
};

// ---- Open and save ------------------------------------------------------------------
enum TOpenOption : Byte {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption, 32>;
enum TFileEditStyle : Byte { fsEdit, fsComboBox };

// One filter of a Filter text ("Text files (*.txt)|*.txt;*.text|All (*.*)|*.*").
struct TFileFilter {
  String Description;
  std::vector<String> Masks;  // "*.txt", "*.text"
};
// The filters of a Filter text; a description without a mask part gets "*".
std::vector<TFileFilter> ParseFileFilter(const String& Filter);
// Does Name match Mask (* and ?, without regard to case; "*.*" matches every name)?
Boolean MatchesFileMask(const String& Name, const String& Mask);

class TFileDialogForm;

class TOpenDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TOpenDialog, TCommonDialog)
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  static void RegisterMembers();
  Boolean Execute() override;

  String GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& V) { FDefaultExt = V; }
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& V) { FFileName = V; }
  String GetFilter() const { return FFilter; }
  void SetFilter(const String& V) { FFilter = V; }
  Integer GetFilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer V) { FFilterIndex = V; }
  String GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& V) { FInitialDir = V; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions V) { FOptions = V; }
  String GetTitle() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  TFileEditStyle GetFileEditStyle() const { return FFileEditStyle; }
  void SetFileEditStyle(TFileEditStyle V) { FFileEditStyle = V; }
  // The chosen files (full paths); one line unless ofAllowMultiSelect chose more.
  TStrings* GetFiles() const { return FFiles; }
  TStrings* GetHistoryList() const { return FHistoryList; }
  void SetHistoryList(TStrings* V) { FHistoryList->Assign(V); }
  // The folder the dialog shows while it runs.
  String CurrentFolder() const { return FFolder; }

  TCloseQueryEvent OnCanClose;
  TNotifyEvent OnFolderChange, OnSelectionChange, OnTypeChange;

 protected:
  friend class TFileDialogForm;
  TForm* CreateDialogForm() override;
  virtual Boolean IsSaveDialog() const { return false; }
  virtual String DefaultTitle() const { return u"Open"; }
  // Adds controls right of the file list (the picture dialogs' preview); Form's
  // client area has been widened by ExtraWidth() for them.
  virtual Integer ExtraWidth() const { return 0; }
  virtual void BuildExtra(TForm* /*Form*/, Integer /*Left*/, Integer /*Top*/, Integer /*Height*/) {}
  virtual void SelectionChanged(const String& /*FullPath*/) {}
  String FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
  Integer FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  TFileEditStyle FFileEditStyle = fsEdit;
  TStringList* FFiles;
  TStringList* FHistoryList;
  String FFolder;
};

class TSaveDialog : public TOpenDialog {
  ZEL_DECLARE_CLASS(TSaveDialog, TOpenDialog)
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  Boolean Execute() override { return TOpenDialog::Execute(); }

 protected:
  Boolean IsSaveDialog() const override { return true; }
  String DefaultTitle() const override { return u"Save As"; }
};

// ---- Font ----------------------------------------------------------------------------
enum TFontDialogDevice : Byte { fdScreen, fdPrinter, fdBoth };
enum TFontDialogOption : Byte {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
  fdScalableOnly, fdApplyButton
};
using TFontDialogOptions = TSet<TFontDialogOption, 16>;

class TFontDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TFontDialog, TCommonDialog)
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  static void RegisterMembers();
  Boolean Execute() override;

  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TFontDialogDevice GetDevice() const { return FDevice; }
  void SetDevice(TFontDialogDevice V) { FDevice = V; }
  Integer GetMinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(Integer V) { FMinFontSize = V; }
  Integer GetMaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(Integer V) { FMaxFontSize = V; }
  TFontDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TFontDialogOptions V) { FOptions = V; }
  // Fired by the Apply button (fdApplyButton) with the font chosen so far in Font.
  TNotifyEvent OnApply;

 protected:
  friend class TFontDialogForm;
  TForm* CreateDialogForm() override;
  TFont* FFont;
  TFontDialogDevice FDevice = fdScreen;
  Integer FMinFontSize = 0, FMaxFontSize = 0;
  TFontDialogOptions FOptions{fdEffects};
};

// ---- Colour --------------------------------------------------------------------------
enum TColorDialogOption : Byte { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption, 8>;
constexpr Integer MaxCustomColors = 16;

class TColorDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TColorDialog, TCommonDialog)
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  static void RegisterMembers();
  Boolean Execute() override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  // Lines "ColorA=RRGGBB" .. "ColorP=RRGGBB" (hex, the platform's order of bytes is
  // blue-green-red as in a TColor); lines of other names are kept untouched.
  TStrings* GetCustomColors() const { return FCustomColors; }
  void SetCustomColors(TStrings* V) { FCustomColors->Assign(V); }
  TColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TColorDialogOptions V) { FOptions = V; }

 protected:
  friend class TColorDialogForm;
  TForm* CreateDialogForm() override;
  TColor FColor = clBlack;
  TStringList* FCustomColors;
  TColorDialogOptions FOptions;
};

// ---- Find and replace ------------------------------------------------------------------
enum TFindOption : Byte {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
using TFindOptions = TSet<TFindOption, 16>;

class TFindDialogForm;

class TFindDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TFindDialog, TCommonDialog)
  explicit TFindDialog(TComponent* AOwner);
  ~TFindDialog() override;
  static void RegisterMembers();
  // Shows the dialog (modeless) or brings it to the front; true.
  Boolean Execute() override;
  // Hides and frees the dialog's form; OnClose follows when it was open.
  void CloseDialog();

  String GetFindText() const;
  void SetFindText(const String& V);
  TFindOptions GetOptions() const { return FOptions; }
  void SetOptions(TFindOptions V);
  Integer GetLeft() const;
  void SetLeft(Integer V);
  Integer GetTop() const;
  void SetTop(Integer V);
  TPoint GetPosition() const { return TPoint{GetLeft(), GetTop()}; }
  void SetPosition(const TPoint& P);
  TNotifyEvent OnFind;

 protected:
  friend class TFindDialogForm;
  TForm* CreateDialogForm() override;
  virtual Boolean IsReplace() const { return false; }
  // The form's state into the fields (text and check boxes), then the event.
  void DoFind();
  void DoReplace(Boolean All);
  String FFindText, FReplaceText;
  TFindOptions FOptions{frDown};
  // The place set before the form exists, (-1, -1) when none: then the form is
  // centred on the screen the first time.
  TPoint FPosition{-1, -1};

 public:
  // Published by the replace dialog only.
  TNotifyEvent OnReplace;
};

class TReplaceDialog : public TFindDialog {
  ZEL_DECLARE_CLASS(TReplaceDialog, TFindDialog)
  explicit TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner) {}
  static void RegisterMembers();
  String GetReplaceText() const;
  void SetReplaceText(const String& V);

 protected:
  Boolean IsReplace() const override { return true; }
};

// ---- Printing ------------------------------------------------------------------------
// This machine has no printer system that the dialogs call: they list one printer,
// "Default printer", and keep what the user chose in their properties.
enum TPrintRange : Byte { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : Byte { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSet<TPrintDialogOption, 8>;

class TPrinterSetupDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TPrinterSetupDialog, TCommonDialog)
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  Boolean Execute() override;
  // What the last accepted setup chose (0 portrait, 1 landscape; a paper name).
  Integer Orientation = 0;
  String PaperName = u"A4";

 protected:
  TForm* CreateDialogForm() override;
};

class TPrintDialog : public TCommonDialog {
  ZEL_DECLARE_CLASS(TPrintDialog, TCommonDialog)
  explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  static void RegisterMembers();
  Boolean Execute() override;

  Boolean GetCollate() const { return FCollate; }
  void SetCollate(Boolean V) { FCollate = V; }
  Integer GetCopies() const { return FCopies; }
  void SetCopies(Integer V) { FCopies = V; }
  Integer GetFromPage() const { return FFromPage; }
  void SetFromPage(Integer V) { FFromPage = V; }
  Integer GetToPage() const { return FToPage; }
  void SetToPage(Integer V) { FToPage = V; }
  Integer GetMinPage() const { return FMinPage; }
  void SetMinPage(Integer V) { FMinPage = V; }
  Integer GetMaxPage() const { return FMaxPage; }
  void SetMaxPage(Integer V) { FMaxPage = V; }
  TPrintDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TPrintDialogOptions V) { FOptions = V; }
  TPrintRange GetPrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange V) { FPrintRange = V; }
  Boolean GetPrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(Boolean V) { FPrintToFile = V; }

 protected:
  friend class TPrintDialogForm;
  TForm* CreateDialogForm() override;
  Boolean FCollate = false, FPrintToFile = false;
  Integer FCopies = 0, FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
};

void Dialogs_Initialize();
