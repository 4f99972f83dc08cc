// The platform's StdActns unit: the standard actions, registered at start-up under
// their categories for the design-time side.
//
// The edit actions work on the focused edit-like control: a windowed control whose
// WM_GETDLGCODE answer has DLGC_HASSETSEL. They speak only the edit messages
// (WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_UNDO, EM_SETSEL; state from EM_GETSEL,
// EM_CANUNDO, the ES_READONLY style and the clipboard), so any control that answers
// them takes part. Actions this machine cannot carry out (help, printing set-up,
// mail) stay disabled.
#pragma once

#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"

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

// The actions that run a common dialog. The dialogs unit installs the runner; until
// then (or when the dialog is cancelled) OnCancel fires, else OnAccept.
class TCommonDialogAction : public TCustomAction {
  ZEL_DECLARE_CLASS(TCommonDialogAction, TCustomAction)
  explicit TCommonDialogAction(TComponent* AOwner);
  static void RegisterMembers();
  Boolean HandlesTarget(TObject* Target) override { return Target != nullptr; }
  void UpdateTarget(TObject*) override { SetEnabled(true); }
  void ExecuteTarget(TObject* Target) override;
  TNotifyEvent BeforeExecute;
  TNotifyEvent OnAccept;
  TNotifyEvent OnCancel;
  // Runs the dialog of Action (its class tells which); true when accepted.
  using TDialogRunner = Boolean (*)(TCommonDialogAction* Action);
  static TDialogRunner& Runner();
  // The file or value chosen by the last accepted run.
  String FileName;
};
#define ZEL_DIALOG_ACTION(Name)                                               \
  class Name : public TCommonDialogAction {                                   \
    ZEL_DECLARE_CLASS(Name, TCommonDialogAction)                              \
    explicit Name(TComponent* AOwner) : TCommonDialogAction(AOwner) {}        \
  };
ZEL_DIALOG_ACTION(TFileOpen)
ZEL_DIALOG_ACTION(TFileOpenWith)
ZEL_DIALOG_ACTION(TFileSaveAs)
ZEL_DIALOG_ACTION(TFilePrintSetup)
ZEL_DIALOG_ACTION(TFilePageSetup)
ZEL_DIALOG_ACTION(TFileRun)
ZEL_DIALOG_ACTION(TColorSelect)
ZEL_DIALOG_ACTION(TFontEdit)
ZEL_DIALOG_ACTION(TOpenPicture)
ZEL_DIALOG_ACTION(TSavePicture)
ZEL_DIALOG_ACTION(TPrintDlg)
ZEL_DIALOG_ACTION(TSearchFind)
ZEL_DIALOG_ACTION(TSearchReplace)
ZEL_DIALOG_ACTION(TSearchFindFirst)
ZEL_DIALOG_ACTION(TSearchFindNext)
#undef ZEL_DIALOG_ACTION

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

void StdActns_Initialize();
