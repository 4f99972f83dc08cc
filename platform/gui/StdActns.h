// The platform's StdActns unit: the standard actions, registered at start-up under
// their categories for the design-time side.
//
// The edit actions work on the focused edit-like control: a windowed control whose
// WM_GETDLGCODE answer has DLGC_HASSETSEL. They speak only the edit messages
// (WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_UNDO, EM_SETSEL; state from EM_GETSEL,
// EM_CANUNDO, the ES_READONLY style or a published ReadOnly, and the clipboard), so
// any control that answers them takes part; the search actions too. The dialog
// actions own their dialog. Actions this machine cannot carry out (help, download,
// mail) are disabled by their update.
#pragma once

#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtDlgs.h"

// ---- Edit -------------------------------------------------------------------------
class TEditAction : public TAction {
  ZEL_DECLARE_CLASS(TEditAction, TAction)
  explicit TEditAction(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  // The fixed control to work on; nullptr means the focused control.
  TWinControl* GetControl() const { return FControl; }
  void SetControl(TWinControl* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The edit state of a target (Sel from EM_GETSEL).
  static Integer SelLength(TWinControl* C);
  static Boolean ReadOnly(TWinControl* C);
  // Whether the target may run this action now.
  virtual Boolean CanRun(TWinControl* C) = 0;

 private:
  TWinControl* FControl = nullptr;
};

#define ZEL_EDIT_ACTION(Name)                                 \
  class Name : public TEditAction {                           \
    ZEL_DECLARE_CLASS(Name, TEditAction)                      \
    explicit Name(TComponent* AOwner) : TEditAction(AOwner) {} \
    void ExecuteTarget(TObject* Target) override;             \
                                                              \
   protected:                                                 \
    Boolean CanRun(TWinControl* C) override;                  \
  };
ZEL_EDIT_ACTION(TEditCut)
ZEL_EDIT_ACTION(TEditCopy)
ZEL_EDIT_ACTION(TEditPaste)
ZEL_EDIT_ACTION(TEditDelete)
ZEL_EDIT_ACTION(TEditUndo)
ZEL_EDIT_ACTION(TEditSelectAll)
#undef ZEL_EDIT_ACTION

// ---- Window -----------------------------------------------------------------------
// Work on the active form (or on Form when set).
class TWindowAction : public TAction {
  ZEL_DECLARE_CLASS(TWindowAction, TAction)
  explicit TWindowAction(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  TCustomForm* GetForm() const { return FForm; }
  void SetForm(TCustomForm* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCustomForm* TargetForm(TObject* Target) const;

 private:
  TCustomForm* FForm = nullptr;
};

#define ZEL_WINDOW_ACTION(Name)                                   \
  class Name : public TWindowAction {                             \
    ZEL_DECLARE_CLASS(Name, TWindowAction)                        \
    explicit Name(TComponent* AOwner) : TWindowAction(AOwner) {}  \
    void ExecuteTarget(TObject* Target) override;                 \
  };
ZEL_WINDOW_ACTION(TWindowClose)
ZEL_WINDOW_ACTION(TWindowCascade)
ZEL_WINDOW_ACTION(TWindowTileHorizontal)
ZEL_WINDOW_ACTION(TWindowTileVertical)
ZEL_WINDOW_ACTION(TWindowMinimizeAll)
ZEL_WINDOW_ACTION(TWindowArrange)
#undef ZEL_WINDOW_ACTION

// ---- Help (no help system here: always disabled) ----------------------------------
class THelpAction : public TAction {
  ZEL_DECLARE_CLASS(THelpAction, TAction)
  explicit THelpAction(TComponent* AOwner);
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(false); }
  void ExecuteTarget(TObject*) override {}
};
#define ZEL_HELP_ACTION(Name)                                   \
  class Name : public THelpAction {                             \
    ZEL_DECLARE_CLASS(Name, THelpAction)                        \
    explicit Name(TComponent* AOwner) : THelpAction(AOwner) {}  \
  };
ZEL_HELP_ACTION(THelpContents)
ZEL_HELP_ACTION(THelpTopicSearch)
ZEL_HELP_ACTION(THelpOnHelp)
ZEL_HELP_ACTION(THelpContextAction)
#undef ZEL_HELP_ACTION

// ---- File and dialogs ---------------------------------------------------------------
// Ends the application (Application->Terminate, after closing the main form).
class TFileExit : public TCustomAction {
  ZEL_DECLARE_CLASS(TFileExit, TCustomAction)
  explicit TFileExit(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(true); }
  void ExecuteTarget(TObject* Target) override;
};

class TCommonDialog;

// The actions that run a common dialog: the action owns its dialog as a
// sub-component (streamed as Dialog.Filter, Dialog.Options, ...). Executing shows
// it: BeforeExecute, then OnAccept when the user accepted it, else OnCancel.
class TCommonDialogAction : public TCustomAction {
  ZEL_DECLARE_CLASS(TCommonDialogAction, TCustomAction)
  explicit TCommonDialogAction(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(true); }
  void ExecuteTarget(TObject* Target) override;
  TCommonDialog* Dialog() const { return FDialog; }
  TNotifyEvent BeforeExecute;
  TNotifyEvent OnAccept;
  TNotifyEvent OnCancel;

 protected:
  // Makes D (owned by the action) the action's dialog.
  void SetDialogComponent(TCommonDialog* D);
  // After an accepted dialog, before OnAccept (the search actions search here).
  virtual void Accepted() {}

 private:
  TCommonDialog* FDialog = nullptr;
};

// Name: the action class; DialogType: the class of its dialog.
#define ZEL_DIALOG_ACTION(Name, DialogType)                               \
  class Name : public TCommonDialogAction {                               \
    ZEL_DECLARE_CLASS(Name, TCommonDialogAction)                          \
    explicit Name(TComponent* AOwner);                                    \
    static void RegisterMembers();                                        \
    DialogType* GetDialog() const { return static_cast<DialogType*>(Dialog()); } \
  };
ZEL_DIALOG_ACTION(TFileOpen, TOpenDialog)
ZEL_DIALOG_ACTION(TFileOpenWith, TOpenDialog)
ZEL_DIALOG_ACTION(TFileSaveAs, TSaveDialog)
ZEL_DIALOG_ACTION(TFilePrintSetup, TPrinterSetupDialog)
ZEL_DIALOG_ACTION(TFilePageSetup, TPrinterSetupDialog)
ZEL_DIALOG_ACTION(TColorSelect, TColorDialog)
ZEL_DIALOG_ACTION(TFontEdit, TFontDialog)
ZEL_DIALOG_ACTION(TOpenPicture, TOpenPictureDialog)
ZEL_DIALOG_ACTION(TSavePicture, TSavePictureDialog)
ZEL_DIALOG_ACTION(TPrintDlg, TPrintDialog)
#undef ZEL_DIALOG_ACTION

// Runs FileName with the desktop's opener (the shell's run box has no stand-in).
class TFileRun : public TCustomAction {
  ZEL_DECLARE_CLASS(TFileRun, TCustomAction)
  explicit TFileRun(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(!FFileName.empty()); }
  void ExecuteTarget(TObject* Target) override;
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }

 private:
  String FFileName;
};

// ---- Search ------------------------------------------------------------------------
// Find and replace in the focused edit-like control (its window text and selection,
// as the edit actions see them). Find shows the find dialog; each Find Next of the
// dialog selects the next match, or beeps past the last. FindFirst searches from
// the start; FindNext repeats the last search of its SearchFind without a dialog.
class TSearchAction : public TCommonDialogAction {
  ZEL_DECLARE_CLASS(TSearchAction, TCommonDialogAction)
  explicit TSearchAction(TComponent* AOwner);
  Boolean HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  // Remembers the focused control and shows the dialog.
  void ExecuteTarget(TObject* Target) override;
  TWinControl* SearchControl() const { return FTarget; }
  void SetSearchControl(TWinControl* Value);
  // Searches the control for the dialog's text, after its selection (before it when
  // the dialog searches up) or from the start; true when found (and selected).
  Boolean Search(Boolean FromStart);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The dialog's Find Next.
  void DoFind(TObject* Sender);
  // Whether the next Find Next starts from the top (FindFirst's first search).
  Boolean FFromStart = false;

 private:
  TWinControl* FTarget = nullptr;
};
class TSearchFind : public TSearchAction {
  ZEL_DECLARE_CLASS(TSearchFind, TSearchAction)
  explicit TSearchFind(TComponent* AOwner);
  static void RegisterMembers();
  TFindDialog* GetDialog() const { return static_cast<TFindDialog*>(Dialog()); }
};
class TSearchFindFirst : public TSearchFind {
  ZEL_DECLARE_CLASS(TSearchFindFirst, TSearchFind)
  explicit TSearchFindFirst(TComponent* AOwner);
  void ExecuteTarget(TObject* Target) override;
};
// Replace replaces the selection when it is the text searched for, then finds the
// next; Replace All replaces every match from the start.
class TSearchReplace : public TSearchAction {
  ZEL_DECLARE_CLASS(TSearchReplace, TSearchAction)
  explicit TSearchReplace(TComponent* AOwner);
  static void RegisterMembers();
  TReplaceDialog* GetDialog() const { return static_cast<TReplaceDialog*>(Dialog()); }

 private:
  void DoReplace(TObject* Sender);
};
class TSearchFindNext : public TCustomAction {
  ZEL_DECLARE_CLASS(TSearchFindNext, TCustomAction)
  explicit TSearchFindNext(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  TSearchFind* GetSearchFind() const { return FSearchFind; }
  void SetSearchFind(TSearchFind* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TSearchFind* FSearchFind = nullptr;
};

// ---- Internet -----------------------------------------------------------------------
// Opens URL with the desktop's opener.
class TBrowseURL : public TCustomAction {
  ZEL_DECLARE_CLASS(TBrowseURL, TCustomAction)
  explicit TBrowseURL(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(!FURL.empty()); }
  void ExecuteTarget(TObject* Target) override;
  String GetURL() const { return FURL; }
  void SetURL(const String& Value) { FURL = Value; }

 private:
  String FURL;
};
// No network transfer or mail client here: disabled.
class TDownLoadURL : public THelpAction {
  ZEL_DECLARE_CLASS(TDownLoadURL, THelpAction)
  explicit TDownLoadURL(TComponent* AOwner) : THelpAction(AOwner) {}
};
class TSendMail : public THelpAction {
  ZEL_DECLARE_CLASS(TSendMail, THelpAction)
  explicit TSendMail(TComponent* AOwner) : THelpAction(AOwner) {}
};

// The default settings of the standard actions (captions, shortcuts, hints): one
// action of each class, owned by an instance; CreateAction copies them.
class TStandardActions : public TComponent {
  ZEL_DECLARE_CLASS(TStandardActions, TComponent)
  explicit TStandardActions(TComponent* AOwner);
};

void StdActns_Initialize();
