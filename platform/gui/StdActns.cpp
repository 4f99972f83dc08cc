/*
 * Implements the ready-made menu and button actions for editing, windows, dialogs, searching and
 * opening files or URLs. An action is asked through HandlesTarget whether a target suits it,
 * UpdateTarget sets its Enabled state, and ExecuteTarget does the work, mostly by sending window
 * messages or running an owned dialog. The edit and search actions share EditTarget, which accepts
 * a focused edit-like control only. Search actions remember that control, because their dialog
 * takes the focus away, and their dialog events come back into Search. StdActns_Initialize
 * registers the classes by category, with TStandardActions as the source of default captions,
 * shortcuts, hints and images.
 */
#include "platform/gui/StdActns.h"

#include <algorithm>
#include <cwctype>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ShellAPI.h"

ZEL_IMPLEMENT_CLASS(TEditAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditCut, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditCopy, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditPaste, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditDelete, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditUndo, u"StdActns")
ZEL_IMPLEMENT_CLASS(TEditSelectAll, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowClose, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowCascade, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowTileHorizontal, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowTileVertical, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowMinimizeAll, u"StdActns")
ZEL_IMPLEMENT_CLASS(TWindowArrange, u"StdActns")
ZEL_IMPLEMENT_CLASS(THelpAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(THelpContents, u"StdActns")
ZEL_IMPLEMENT_CLASS(THelpTopicSearch, u"StdActns")
ZEL_IMPLEMENT_CLASS(THelpOnHelp, u"StdActns")
ZEL_IMPLEMENT_CLASS(THelpContextAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFileExit, u"StdActns")
ZEL_IMPLEMENT_CLASS(TCommonDialogAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFileOpen, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFileOpenWith, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFileSaveAs, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFilePrintSetup, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFilePageSetup, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFileRun, u"StdActns")
ZEL_IMPLEMENT_CLASS(TColorSelect, u"StdActns")
ZEL_IMPLEMENT_CLASS(TFontEdit, u"StdActns")
ZEL_IMPLEMENT_CLASS(TOpenPicture, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSavePicture, u"StdActns")
ZEL_IMPLEMENT_CLASS(TPrintDlg, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSearchAction, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSearchFind, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSearchReplace, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSearchFindFirst, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSearchFindNext, u"StdActns")
ZEL_IMPLEMENT_CLASS(TBrowseURL, u"StdActns")
ZEL_IMPLEMENT_CLASS(TDownLoadURL, u"StdActns")
ZEL_IMPLEMENT_CLASS(TSendMail, u"StdActns")
ZEL_IMPLEMENT_CLASS(TStandardActions, u"StdActns")

// ---------------------------------------------------------------------------
// Edit actions

TEditAction::TEditAction(TComponent* AOwner) : TAction(AOwner) { SetDisableIfNoHandler(true); }

void TEditAction::RegisterMembers() {
  Published<TEditAction>().Property(u"Control", &TEditAction::GetControl, &TEditAction::SetControl);
}

// Goes through SetNotifiedReference rather than a plain assignment because the control may belong
// to another owner; Notification below relies on being told when it goes away.
void TEditAction::SetControl(TWinControl* Value) { SetNotifiedReference(this, FControl, Value); }

// Clearing FControl on removal avoids a dangling pointer. It also widens the action again: with no
// fixed control, any focused edit-like control is accepted.
void TEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

namespace {
// The focused edit-like control that Target is, or nullptr: what the edit and
// search actions work on.
TWinControl* EditTarget(TObject* Target) {
  // A null Target, or one that is not a windowed control, fails the cast and ends as nullptr, so
  // callers may pass whatever target they were given.
  auto* C = dynamic_cast<TWinControl*>(Target);
  if (!C || !C->Focused()) return nullptr;
  // DLGC_HASSETSEL is the flag by which a control says it understands EM_SETSEL. Asking the
  // control itself lets custom editors take part without sharing a base class with the standard
  // edit.
  return (C->Perform(WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ? C : nullptr;
}
}  // namespace

// A fixed Control is still worked on only while it has the focus.
Boolean TEditAction::HandlesTarget(TObject* Target) {
  // With FControl set to one edit while another has the focus, the result is false: the action
  // does not reach over to its fixed control.
  TWinControl* C = EditTarget(Target);
  return C && (!FControl || C == FControl);
}

// CanRun is handed a non-null control only. For any other target Enabled keeps the value it had.
void TEditAction::UpdateTarget(TObject* Target) {
  if (auto* C = dynamic_cast<TWinControl*>(Target)) SetEnabled(CanRun(C));
}

// EM_GETSEL writes the bounds through the two pointers, with End one past the last selected
// character: Start 3 and End 7 give 4. A bare caret has equal bounds and gives 0, and a control
// that writes nothing leaves both at 0.
Integer TEditAction::SelLength(TWinControl* C) {
  DWORD Start = 0, End = 0;
  C->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
  return End > Start ? static_cast<Integer>(End - Start) : 0;
}

// The ES_READONLY style, or a published ReadOnly of controls that keep it themselves.
Boolean TEditAction::ReadOnly(TWinControl* C) {
  // The window style can only be read from an existing window, so HandleAllocated is tested first.
  // A control without a handle is judged by its property alone.
  if (C->HandleAllocated() && (GetWindowLongPtrW(C->Handle(), GWL_STYLE) & ES_READONLY) != 0) return true;
  // Boolean properties count as enumerations in the type information, hence tkEnumeration. A
  // control that publishes no ReadOnly gives a null P and is taken as writable.
  PPropInfo P = GetPropInfo(C, u"ReadOnly", {tkEnumeration});
  return P && P->IsReadable() && GetOrdProp(C, P) != 0;
}

// The cast is unchecked here and in the other edit actions, so ExecuteTarget must only be called
// with a target that HandlesTarget has accepted.
void TEditCut::ExecuteTarget(TObject* Target) { static_cast<TWinControl*>(Target)->Perform(WM_CUT, 0, 0); }
Boolean TEditCut::CanRun(TWinControl* C) { return SelLength(C) > 0 && !ReadOnly(C); }

void TEditCopy::ExecuteTarget(TObject* Target) { static_cast<TWinControl*>(Target)->Perform(WM_COPY, 0, 0); }
// Copying leaves the text as it is, so unlike Cut and Delete it stays enabled in a read-only
// control.
Boolean TEditCopy::CanRun(TWinControl* C) { return SelLength(C) > 0; }

void TEditPaste::ExecuteTarget(TObject* Target) { static_cast<TWinControl*>(Target)->Perform(WM_PASTE, 0, 0); }
// Only the two text formats count. A clipboard holding just a bitmap, for example, leaves Paste
// disabled even in a control that could take one.
Boolean TEditPaste::CanRun(TWinControl* C) {
  return !ReadOnly(C) && (IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT));
}

void TEditDelete::ExecuteTarget(TObject* Target) { static_cast<TWinControl*>(Target)->Perform(WM_CLEAR, 0, 0); }
// WM_CLEAR removes the selection only, so with a bare caret there is nothing to delete and the
// action is disabled.
Boolean TEditDelete::CanRun(TWinControl* C) { return SelLength(C) > 0 && !ReadOnly(C); }

void TEditUndo::ExecuteTarget(TObject* Target) { static_cast<TWinControl*>(Target)->Perform(EM_UNDO, 0, 0); }
// The control keeps its own undo state and is asked for it at each update; nothing is tracked
// here.
Boolean TEditUndo::CanRun(TWinControl* C) { return C->Perform(EM_CANUNDO, 0, 0) != 0 && !ReadOnly(C); }

void TEditSelectAll::ExecuteTarget(TObject* Target) {
  // For EM_SETSEL a start of 0 with an end of -1 means the whole text, so the length need not be
  // fetched first.
  static_cast<TWinControl*>(Target)->Perform(EM_SETSEL, 0, static_cast<LPARAM>(-1));
}
Boolean TEditSelectAll::CanRun(TWinControl* C) { return C->HandleAllocated() && GetWindowTextLengthW(C->Handle()) > 0; }

// ---------------------------------------------------------------------------
// Window actions

TWindowAction::TWindowAction(TComponent* AOwner) : TAction(AOwner) { SetDisableIfNoHandler(true); }

void TWindowAction::RegisterMembers() {
  Published<TWindowAction>().Property(u"Form", &TWindowAction::GetForm, &TWindowAction::SetForm);
}

void TWindowAction::SetForm(TCustomForm* Value) { SetNotifiedReference(this, FForm, Value); }

// After the fixed form is removed, TargetForm falls back to working out the form from the target.
void TWindowAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

// Tried in order: the fixed Form, the target when it is itself a form, then the form that holds
// the target control. A null or unrelated target gives nullptr unless Form is set.
TCustomForm* TWindowAction::TargetForm(TObject* Target) const {
  if (FForm) return FForm;
  if (auto* F = dynamic_cast<TCustomForm*>(Target)) return F;
  if (auto* C = dynamic_cast<TControl*>(Target)) return GetParentForm(C);
  return nullptr;
}

Boolean TWindowAction::HandlesTarget(TObject* Target) { return TargetForm(Target) != nullptr; }
// The screen-wide actions (cascade, tile, minimize all, arrange) are enabled by this same test,
// although their ExecuteTarget ignores the target and works on the visible forms.
void TWindowAction::UpdateTarget(TObject* Target) { SetEnabled(TargetForm(Target) != nullptr); }

void TWindowClose::ExecuteTarget(TObject* Target) {
  if (TCustomForm* F = TargetForm(Target)) F->Close();
}

namespace {
// The visible top-level forms of the screen, the target's first.
std::vector<TCustomForm*> VisibleForms() {
  // The list is a snapshot in the index order of Screen->Forms. Callers change window states while
  // looping, and walking their own vector keeps the loop steady if the screen reorders its list
  // meanwhile.
  std::vector<TCustomForm*> R;
  if (!Screen) return R;
  // The count is read again on each pass, and hidden forms are left out, so tiling reserves no
  // space for them.
  for (Integer I = 0; I < Screen->FormCount(); ++I)
    if (TCustomForm* F = Screen->Forms(I); F->Visible()) R.push_back(F);
  return R;
}
// Horizontal gives full-width strips stacked from top to bottom; otherwise the forms are
// full-height columns from left to right.
void Tile(Boolean Horizontal) {
  std::vector<TCustomForm*> Fs = VisibleForms();
  // Leaving on an empty list also keeps N from being zero in the divisions below.
  if (Fs.empty() || !Screen) return;
  // Offsets multiply before dividing so that rounding does not build up. With H = 500 and N = 3
  // the tops are 0, 166 and 333 and each height is 166, so a spare row may remain between or below
  // the strips.
  Integer W = Screen->Width(), H = Screen->Height(), N = static_cast<Integer>(Fs.size());
  for (Integer I = 0; I < N; ++I) {
    TCustomForm* F = Fs[static_cast<std::size_t>(I)];
    // The form is restored before it is placed, so that the bounds apply to a normal window and
    // not to a maximized or minimized one.
    F->SetWindowState(wsNormal);
    if (Horizontal)
      F->SetBounds(0, I * H / N, W, H / N);
    else
      F->SetBounds(I * W / N, 0, W / N, H);
  }
}
}  // namespace

void TWindowCascade::ExecuteTarget(TObject*) {
  // Each form is moved 24 pixels right and down from the one before and keeps its size: the third
  // one lands at 48, 48.
  Integer Step = 24, I = 0;
  for (TCustomForm* F : VisibleForms()) {
    F->SetWindowState(wsNormal);
    F->SetBounds(I * Step, I * Step, F->Width(), F->Height());
    ++I;
  }
}
void TWindowTileHorizontal::ExecuteTarget(TObject*) { Tile(true); }
void TWindowTileVertical::ExecuteTarget(TObject*) { Tile(false); }
void TWindowMinimizeAll::ExecuteTarget(TObject*) {
  for (TCustomForm* F : VisibleForms()) F->SetWindowState(wsMinimized);
}
// Minimised forms are lined up along the bottom of the screen.
void TWindowArrange::ExecuteTarget(TObject*) {
  if (!Screen) return;
  // X advances only for minimized forms, so they sit side by side in slots 160 wide and 28 high:
  // the first at 0, the second at 160, the third at 320.
  Integer X = 0;
  for (TCustomForm* F : VisibleForms())
    if (F->WindowState() == wsMinimized) {
      F->SetBounds(X, Screen->Height() - 28, 160, 28);
      X += 160;
    }
}

// ---------------------------------------------------------------------------
// Help, file, dialogs, internet

// Enabled keeps its default when made, so a stream that stores Enabled = True (the
// default, not written) reads back as it was; the first update disables it.
THelpAction::THelpAction(TComponent* AOwner) : TAction(AOwner) { SetDisableIfNoHandler(true); }

TFileExit::TFileExit(TComponent* AOwner) : TCustomAction(AOwner) { SetCaption(u"E&xit"); }
void TFileExit::RegisterMembers() { PublishActionState(Published<TFileExit>()); }

void TFileExit::ExecuteTarget(TObject*) {
  if (!Application) return;
  // Without a main form only the closing step is skipped; Terminate is still called.
  if (TCustomForm* Main = Application->MainForm()) Main->Close();
  Application->Terminate();
}

TCommonDialogAction::TCommonDialogAction(TComponent* AOwner) : TCustomAction(AOwner) {}

void TCommonDialogAction::RegisterMembers() {
  PublishActionState(Published<TCommonDialogAction>())
      .Event(u"BeforeExecute", &TCommonDialogAction::BeforeExecute)
      .Event(u"OnAccept", &TCommonDialogAction::OnAccept)
      .Event(u"OnCancel", &TCommonDialogAction::OnCancel)
      .Event(u"OnUpdate", &TCommonDialogAction::OnUpdate);
}

// D must not be null and must have been created with this action as its owner, since ownership is
// not set here. A TOpenDialog gets the name OpenDialog.
void TCommonDialogAction::SetDialogComponent(TCommonDialog* D) {
  FDialog = D;
  // Named after its class without the T, as the dialog of the action.
  D->SetName(String(D->ClassName()).substr(1));
  // Marking it as a sub-component makes the dialog's settings part of the action's own stream
  // instead of a separate component.
  D->SetSubComponent(true);
}

void TCommonDialogAction::ExecuteTarget(TObject*) {
  // BeforeExecute runs before the dialog is shown, which gives the handler a chance to set up the
  // dialog's options.
  if (BeforeExecute) BeforeExecute(this);
  // An action with no dialog takes the same path as a refused dialog and fires OnCancel.
  if (FDialog && FDialog->Execute()) {
    Accepted();
    if (OnAccept) OnAccept(this);
  } else if (OnCancel) {
    OnCancel(this);
  }
}

// Generates the constructor and registration of one dialog action. The dialog is created with the
// action as owner, and Dialog is published with a getter only, so it cannot be swapped for another
// object. Classes sharing a dialog type, such as TFileOpen and TFileOpenWith, differ here just in
// caption.
#define ZEL_DIALOG_ACTION_IMPL(Name, DialogType, Caption)                                     \
  Name::Name(TComponent* AOwner) : TCommonDialogAction(AOwner) {                              \
    SetCaption(Caption);                                                                      \
    SetDialogComponent(new DialogType(this));                                                 \
  }                                                                                           \
  void Name::RegisterMembers() { Published<Name>().Property(u"Dialog", &Name::GetDialog); }
ZEL_DIALOG_ACTION_IMPL(TFileOpen, TOpenDialog, u"&Open...")
ZEL_DIALOG_ACTION_IMPL(TFileOpenWith, TOpenDialog, u"Open &With...")
ZEL_DIALOG_ACTION_IMPL(TFileSaveAs, TSaveDialog, u"Save &As...")
ZEL_DIALOG_ACTION_IMPL(TFilePrintSetup, TPrinterSetupDialog, u"Print Set&up...")
ZEL_DIALOG_ACTION_IMPL(TFilePageSetup, TPrinterSetupDialog, u"Page Set&up...")
ZEL_DIALOG_ACTION_IMPL(TColorSelect, TColorDialog, u"Select &Color...")
ZEL_DIALOG_ACTION_IMPL(TFontEdit, TFontDialog, u"Select &Font...")
ZEL_DIALOG_ACTION_IMPL(TOpenPicture, TOpenPictureDialog, u"&Open Picture...")
ZEL_DIALOG_ACTION_IMPL(TSavePicture, TSavePictureDialog, u"&Save Picture...")
ZEL_DIALOG_ACTION_IMPL(TPrintDlg, TPrintDialog, u"&Print...")
#undef ZEL_DIALOG_ACTION_IMPL

TFileRun::TFileRun(TComponent* AOwner) : TCustomAction(AOwner) { SetCaption(u"&Run..."); }
void TFileRun::RegisterMembers() {
  PublishActionState(Published<TFileRun>()).Property(u"FileName", &TFileRun::GetFileName, &TFileRun::SetFileName);
}
void TFileRun::ExecuteTarget(TObject*) {
  // UpdateTarget already disables the action while FileName is empty; this test covers a direct
  // call. The shell picks the program registered for the file.
  if (!FFileName.empty()) ShellExecuteW(nullptr, u"open", FFileName, u"", u"", SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------
// Search

namespace {
void GetSel(TWinControl* C, DWORD& Start, DWORD& End) {
  // Both bounds are cleared first, so a control that does not answer EM_GETSEL reads as an empty
  // selection at the start.
  Start = End = 0;
  C->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
}
// Letters, digits and the underscore count as word characters, so an identifier like my_name is
// one word to a whole-word search.
Boolean IsWordChar(Char C) { return C == u'_' || std::iswalnum(static_cast<wint_t>(C)); }
// Where What occurs in Text searching from From (forward or backward), -1 when not.
Integer FindIn(String Text, String What, Integer From, Boolean Down, Boolean MatchCase, Boolean WholeWord) {
  // An empty search text would match at every position, so it counts as not found.
  if (What.empty() || What.size() > Text.size()) return -1;
  // Both strings are uppercased as a whole. Positions found in the changed copy are used on the
  // original text, so the conversion has to keep the length.
  if (!MatchCase) {
    Text = AnsiUpperCase(Text);
    What = AnsiUpperCase(What);
  }
  const Integer N = static_cast<Integer>(Text.size()), M = static_cast<Integer>(What.size());
  // Tests one position, and needs P + M <= N, which both loops keep. For whole words the
  // neighbours on either side must not be word characters: cat in concat matches at 3, but the c
  // at 2 rejects it. The ends of the text count as word borders.
  auto At = [&](Integer P) {
    if (Text.compare(static_cast<std::size_t>(P), static_cast<std::size_t>(M), What) != 0) return false;
    return !WholeWord || !((P > 0 && IsWordChar(Text[P - 1])) || (P + M < N && IsWordChar(Text[P + M])));
  };
  // From is the first position where a match may begin, in both directions. Going down, a negative
  // From is raised to 0.
  if (Down) {
    for (Integer P = std::max(0, From); P + M <= N; ++P)
      if (At(P)) return P;
  } else {
    // A match cannot begin after N - M, so a From at the end of the text is pulled back: with N =
    // 10 and M = 3 the first try is 7. A From of -1 gives no pass at all.
    for (Integer P = std::min(From, N - M); P >= 0; --P)
      if (At(P)) return P;
  }
  return -1;
}
}  // namespace

TSearchAction::TSearchAction(TComponent* AOwner) : TCommonDialogAction(AOwner) {}

// Unlike the other dialog actions, which accept any non-null target, a search needs a focused
// edit-like control.
Boolean TSearchAction::HandlesTarget(TObject* Target) { return EditTarget(Target) != nullptr; }
void TSearchAction::UpdateTarget(TObject* Target) { SetEnabled(EditTarget(Target) != nullptr); }

void TSearchAction::SetSearchControl(TWinControl* Value) { SetNotifiedReference(this, FTarget, Value); }

void TSearchAction::ExecuteTarget(TObject* Target) {
  // The control is stored before the dialog opens, because EditTarget requires the focus and would
  // reject the control once the dialog has it. If the target is unsuitable, the earlier control is
  // kept.
  if (TWinControl* C = EditTarget(Target)) SetSearchControl(C);
  // The cast relies on the derived constructor having installed a find dialog or one derived from
  // it.
  auto* D = static_cast<TFindDialog*>(Dialog());
  D->OnFind = Bind(this, &TSearchAction::DoFind);
  TCommonDialogAction::ExecuteTarget(Target);
}

void TSearchAction::Notification(TComponent* AComponent, TOperation Operation) {
  TCommonDialogAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
}

// The flag is taken and cleared before searching, so only the first Find Next after Find First
// starts from the beginning; later ones go on from the selection.
void TSearchAction::DoFind(TObject*) {
  Boolean First = FFromStart;
  FFromStart = false;
  Search(First);
}

Boolean TSearchAction::Search(Boolean FromStart) {
  auto* D = static_cast<TFindDialog*>(Dialog());
  // FTarget is null until a control was stored and again after that control is removed; the search
  // then fails without a beep.
  if (!FTarget || !D) return false;
  const TFindOptions O = D->GetOptions();
  const Boolean Down = O.Contains(frDown);
  const String Text = FTarget->GetText(), What = D->GetFindText();
  DWORD Start = 0, End = 0;
  GetSel(FTarget, Start, End);
  // With a 10-character text and characters 2 to 5 selected, searching down goes on from 5 and
  // searching up from 1, so the current match is not found again. From the start means 0 going
  // down, but the end of the text, 10, going up.
  Integer From = FromStart ? (Down ? 0 : static_cast<Integer>(Text.size()))
                           : (Down ? static_cast<Integer>(End) : static_cast<Integer>(Start) - 1);
  Integer P = FindIn(Text, What, From, Down, O.Contains(frMatchCase), O.Contains(frWholeWord));
  // On failure the selection stays where it was, and the search does not wrap around.
  if (P < 0) {
    MessageBeep(0);
    return false;
  }
  // The index into GetText is used directly as a selection position, so the control has to count
  // characters the same way in both.
  FTarget->Perform(EM_SETSEL, static_cast<WPARAM>(P), static_cast<LPARAM>(P + static_cast<Integer>(What.size())));
  // Setting the selection alone may leave the match outside the visible part; this scrolls it into
  // view.
  FTarget->Perform(EM_SCROLLCARET, 0, 0);
  return true;
}

TSearchFind::TSearchFind(TComponent* AOwner) : TSearchAction(AOwner) {
  SetCaption(u"&Find...");
  SetDialogComponent(new TFindDialog(this));
}
void TSearchFind::RegisterMembers() { Published<TSearchFind>().Property(u"Dialog", &TSearchFind::GetDialog); }

// The base constructor has already set its own caption and created the dialog; only the caption is
// replaced.
TSearchFindFirst::TSearchFindFirst(TComponent* AOwner) : TSearchFind(AOwner) { SetCaption(u"F&ind First"); }
void TSearchFindFirst::ExecuteTarget(TObject* Target) {
  // Set before the dialog is run, since its Find Next event can arrive while the inherited call is
  // still in progress.
  FFromStart = true;
  TSearchFind::ExecuteTarget(Target);
}

TSearchReplace::TSearchReplace(TComponent* AOwner) : TSearchAction(AOwner) {
  SetCaption(u"&Replace");
  // The dialog has to be installed before the next line, which reaches it through GetDialog.
  // OnReplace is bound once here, while OnFind is bound each time the action executes.
  SetDialogComponent(new TReplaceDialog(this));
  GetDialog()->OnReplace = Bind(this, &TSearchReplace::DoReplace);
}
void TSearchReplace::RegisterMembers() {
  Published<TSearchReplace>().Property(u"Dialog", &TSearchReplace::GetDialog);
}

void TSearchReplace::DoReplace(TObject*) {
  TWinControl* C = SearchControl();
  TReplaceDialog* D = GetDialog();
  if (!C) return;
  const String What = D->GetFindText(), With = D->GetReplaceText();
  const Boolean MatchCase = D->GetOptions().Contains(frMatchCase);
  // Guards against overwriting text the user merely happened to select: Replace acts only if the
  // selection equals the search text, under the dialog's case setting. Whole-word is not checked
  // here.
  auto SelectionMatches = [&] {
    DWORD Start = 0, End = 0;
    GetSel(C, Start, End);
    String Sel = C->GetText().substr(Start, End - Start);
    return End > Start && (MatchCase ? Sel == What : AnsiUpperCase(Sel) == AnsiUpperCase(What));
  };
  // The 1 makes the replacement undoable in the control.
  auto Replace = [&] { C->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(With.c_str())); };
  if (D->GetOptions().Contains(frReplaceAll)) {
    C->Perform(EM_SETSEL, 0, 0);
    // Each replacement leaves the caret after it, so replaced text is not searched again.
    Boolean First = true;
    // Searching down, replacing a with aa in a-a puts the caret at 2 after the first replacement,
    // so the next match is at 3 and the result is aa-aa. The loop ends when Search finds nothing
    // more, which also sounds its beep.
    while (Search(First)) {
      First = false;
      Replace();
    }
    return;
  }
  // The first press usually finds no matching selection and only searches; the next press replaces
  // what was found and moves on to the following match.
  if (SelectionMatches()) Replace();
  Search(false);
}

TSearchFindNext::TSearchFindNext(TComponent* AOwner) : TCustomAction(AOwner) { SetCaption(u"Find &Next"); }
void TSearchFindNext::RegisterMembers() {
  PublishActionState(Published<TSearchFindNext>())
      .Property(u"SearchFind", &TSearchFindNext::GetSearchFind, &TSearchFindNext::SetSearchFind)
      .Event(u"OnUpdate", &TSearchFindNext::OnUpdate);
}
void TSearchFindNext::SetSearchFind(TSearchFind* Value) { SetNotifiedReference(this, FSearchFind, Value); }
void TSearchFindNext::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSearchFind) FSearchFind = nullptr;
}
Boolean TSearchFindNext::HandlesTarget(TObject* Target) { return EditTarget(Target) != nullptr; }
void TSearchFindNext::UpdateTarget(TObject* Target) {
  // GetDialog is not null here, because the TSearchFind constructor always creates one. Enabled
  // therefore depends on a linked action, a focused edit and a search text already entered.
  SetEnabled(FSearchFind && EditTarget(Target) && !FSearchFind->GetDialog()->GetFindText().empty());
}
void TSearchFindNext::ExecuteTarget(TObject* Target) {
  if (!FSearchFind) return;
  if (TWinControl* C = EditTarget(Target)) {
    // The linked action is pointed at the control focused now, so the search can be repeated in a
    // different edit than the one the dialog was opened for. Search is called directly, leaving
    // the Find First flag untouched.
    FSearchFind->SetSearchControl(C);
    FSearchFind->Search(false);
  }
}

TBrowseURL::TBrowseURL(TComponent* AOwner) : TCustomAction(AOwner) {}
void TBrowseURL::RegisterMembers() {
  PublishActionState(Published<TBrowseURL>()).Property(u"URL", &TBrowseURL::GetURL, &TBrowseURL::SetURL);
}
void TBrowseURL::ExecuteTarget(TObject*) {
  // As in TFileRun, the shell chooses the handler, here the one registered for the URL's scheme.
  if (!FURL.empty()) ShellExecuteW(nullptr, u"open", FURL, u"", u"", SW_SHOWNORMAL);
}

namespace {
// The edit actions' 16 x 16 glyphs, drawn on a fuchsia background that the image
// list masks out.
enum TStdGlyph { sgCut, sgCopy, sgPaste, sgSelectAll, sgUndo, sgDelete };
void DrawStdGlyph(TCanvas* C, TStdGlyph G) {
  C->Brush()->SetColor(clFuchsia);
  // The whole square is filled first: whatever a glyph leaves fuchsia becomes transparent in the
  // image list, so no glyph may use that colour for its own drawing.
  C->FillRect(Rect(0, 0, 16, 16));
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(1);
  // Draws a white sheet with ruled lines every second row, kept clear of the border. For Page(1,
  // 1, 10, 12) the lines are at Y = 4, 6 and 8.
  auto Page = [&](Integer L, Integer T, Integer R, Integer B) {
    C->Brush()->SetColor(clWhite);
    C->Rectangle(L, T, R, B);
    for (Integer Y = T + 3; Y < B - 2; Y += 2) {
      C->MoveTo(L + 2, Y);
      C->LineTo(R - 2, Y);
    }
  };
  switch (G) {
    case sgCut:  // scissors: two rings below crossing blades
      // A clear brush leaves the rings hollow, so the background inside them is masked out too.
      C->Brush()->SetStyle(bsClear);
      C->Pen()->SetColor(clNavy);
      C->Ellipse(1, 9, 7, 15);
      C->Ellipse(9, 9, 15, 15);
      C->Pen()->SetColor(clBlack);
      C->MoveTo(5, 9);
      C->LineTo(11, 1);
      C->MoveTo(10, 9);
      C->LineTo(4, 1);
      C->Brush()->SetStyle(bsSolid);
      break;
    case sgCopy:
      Page(1, 1, 10, 12);
      // Drawn second so that its white fill covers the overlapping corner of the first sheet and
      // looks like it lies in front.
      Page(6, 4, 15, 15);
      break;
    case sgPaste:
      C->Brush()->SetColor(TColor(0x3070A0));
      C->Rectangle(1, 2, 12, 15);
      C->Brush()->SetColor(clGray);
      C->Rectangle(4, 1, 9, 4);
      // The order gives the depth: the board first, the clip on its top edge, then the sheet over
      // both.
      Page(6, 6, 15, 15);
      break;
    case sgSelectAll:
      C->Brush()->SetColor(clNavy);
      C->FillRect(Rect(4, 4, 12, 12));
      C->Pen()->SetStyle(psDot);
      // Rectangle fills its inside with the current brush. Left solid, the navy brush would cover
      // the whole frame and hide the smaller block.
      C->Brush()->SetStyle(bsClear);
      C->Rectangle(1, 1, 15, 15);
      C->Pen()->SetStyle(psSolid);
      C->Brush()->SetStyle(bsSolid);
      break;
    case sgUndo: {  // a hook bending back to the left, with its arrow head
      C->Pen()->SetColor(clNavy);
      C->Pen()->SetWidth(2);
      C->MoveTo(4, 6);
      C->LineTo(10, 6);
      C->LineTo(13, 9);
      C->LineTo(13, 11);
      C->LineTo(10, 14);
      C->Pen()->SetWidth(1);
      C->Brush()->SetColor(clNavy);
      // The head is drawn after the hook and covers its starting point; its tip is at the left
      // edge and its base runs from Y = 2 to 10.
      const TPoint Head[] = {Point(1, 6), Point(5, 2), Point(5, 10)};
      C->Polygon(Head, 3);
      break;
    }
    case sgDelete:  // a red cross
      C->Pen()->SetColor(clRed);
      C->Pen()->SetWidth(3);
      C->MoveTo(3, 3);
      C->LineTo(13, 13);
      C->MoveTo(13, 3);
      C->LineTo(3, 13);
      C->Pen()->SetWidth(1);
      break;
  }
}
}  // namespace

TStandardActions::TStandardActions(TComponent* AOwner) : TComponent(AOwner) {
  // The images of the actions that have one; a new standard action takes its image
  // from here (the design-time action registry copies it out).
  auto* Images = new TImageList(this);
  Images->SetName(u"ImageList1");
  // Draws one glyph on its own 16 x 16 bitmap and returns the index AddMasked gives it, which
  // becomes the action's ImageIndex.
  auto Glyph = [&](TStdGlyph G) {
    TBitmap B;
    B.SetSize(16, 16);
    DrawStdGlyph(B.Canvas(), G);
    return Images->AddMasked(&B, clFuchsia);
  };
  // Overwrites the caption a constructor may have set. In a hint, the part before the bar is the
  // short text for the tooltip and the part after it the longer one for a status line. An Image of
  // -1 means none.
  auto Add = [&](TCustomAction* A, const Char* Caption, const Char* ShortCutText, const Char* Hint,
                 Integer Image = -1) {
    A->SetCaption(Caption);
    A->SetShortCut(TextToShortCut(ShortCutText));
    A->SetHint(Hint);
    A->SetImageIndex(Image);
  };
  // Each action is created with this component as owner, so all of them are freed together with
  // it.
  Add(new TEditCut(this), u"Cu&t", u"Ctrl+X", u"Cut|Cuts the selection and puts it on the Clipboard", Glyph(sgCut));
  Add(new TEditCopy(this), u"&Copy", u"Ctrl+C", u"Copy|Copies the selection and puts it on the Clipboard",
      Glyph(sgCopy));
  Add(new TEditPaste(this), u"&Paste", u"Ctrl+V", u"Paste|Inserts Clipboard contents", Glyph(sgPaste));
  Add(new TEditSelectAll(this), u"Select &All", u"Ctrl+A", u"Select All|Selects the entire document",
      Glyph(sgSelectAll));
  Add(new TEditUndo(this), u"&Undo", u"Ctrl+Z", u"Undo|Reverts the last action", Glyph(sgUndo));
  Add(new TEditDelete(this), u"&Delete", u"Del", u"Delete|Erases the selection", Glyph(sgDelete));
  // From here on no glyph is passed, so these actions keep the image index -1.
  Add(new THelpContents(this), u"&Contents", u"", u"Help Contents");
  Add(new THelpTopicSearch(this), u"&Topic Search", u"", u"Topic Search");
  Add(new THelpOnHelp(this), u"&Help on Help", u"", u"Help on help");
  Add(new THelpContextAction(this), u"&Context Help", u"", u"Context Help");
  Add(new TWindowClose(this), u"C&lose", u"", u"Close");
  Add(new TWindowCascade(this), u"&Cascade", u"", u"Cascade");
  Add(new TWindowTileHorizontal(this), u"Tile &Horizontally", u"", u"Tile Horizontal");
  Add(new TWindowTileVertical(this), u"&Tile Vertically", u"", u"Tile Vertical");
  Add(new TWindowMinimizeAll(this), u"&Minimize All", u"", u"Minimize All");
  Add(new TWindowArrange(this), u"&Arrange", u"", u"Arrange");
  Add(new TFileExit(this), u"E&xit", u"", u"Exit|Quits the application");
  Add(new TFileOpen(this), u"&Open...", u"Ctrl+O", u"Open|Opens an existing file");
  Add(new TFileSaveAs(this), u"Save &As...", u"", u"Save As|Saves the active file with a new name");
  Add(new TSearchFind(this), u"&Find...", u"Ctrl+F", u"Find|Finds the specified text");
  Add(new TSearchFindNext(this), u"Find &Next", u"F3", u"Find Next|Repeats the last find");
  Add(new TSearchReplace(this), u"&Replace", u"", u"Replace|Replaces specific text with different text");
}

// Each call names a category, its action classes and TStandardActions as the class holding their
// defaults. A new action has to be listed here to be registered, and also added in the
// TStandardActions constructor if it needs a default shortcut, hint or image.
void StdActns_Initialize() {
  RegisterActions(u"Edit",
                  {TEditCut::StaticClass(), TEditCopy::StaticClass(), TEditPaste::StaticClass(),
                   TEditSelectAll::StaticClass(), TEditUndo::StaticClass(), TEditDelete::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Help",
                  {THelpContents::StaticClass(), THelpTopicSearch::StaticClass(), THelpOnHelp::StaticClass(),
                   THelpContextAction::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Window",
                  {TWindowClose::StaticClass(), TWindowCascade::StaticClass(), TWindowTileHorizontal::StaticClass(),
                   TWindowTileVertical::StaticClass(), TWindowMinimizeAll::StaticClass(),
                   TWindowArrange::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Dialog",
                  {TFileOpen::StaticClass(), TFileOpenWith::StaticClass(), TFileSaveAs::StaticClass(),
                   TFilePrintSetup::StaticClass(), TFilePageSetup::StaticClass(), TFileRun::StaticClass(),
                   TFileExit::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Search",
                  {TSearchFind::StaticClass(), TSearchReplace::StaticClass(), TSearchFindFirst::StaticClass(),
                   TSearchFindNext::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Dialog",
                  {TColorSelect::StaticClass(), TFontEdit::StaticClass(), TOpenPicture::StaticClass(),
                   TSavePicture::StaticClass(), TPrintDlg::StaticClass()},
                  TStandardActions::StaticClass());
  RegisterActions(u"Internet", {TBrowseURL::StaticClass(), TDownLoadURL::StaticClass(), TSendMail::StaticClass()},
                  TStandardActions::StaticClass());
}
