/*
 * Implements the form designer: it takes the messages of a designed form, frame or data module and
 * turns them into selecting, moving, sizing, creating, clipboard and undo work. SetRoot or
 * SetTarget chooses the design, then SetActive builds host, icons and hook. Mouse input runs
 * through MouseDown, StartDrag, MouseMove, EndDrag and FinishDrag. Edits such as moves and pastes
 * end in Modified, which settles new components, tells listeners and pushes a snapshot. FSelection
 * and FSelectedObjects are shared throughout; FCreatingIcons and FRestoring keep internal changes
 * from counting as edits.
 */
#include "designer/vf_Designer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "designer/palette/vf_RegComps.h"
#include "designer/vfIOUtils.h"
#include "designer/vf_TextEdit.h"
#include "designer/vf_dsncont.h"
#include "designer/vfuDMContainer.h"
#include "designer/vf_RegMeth.h"
#include "designer/vfUtils.h"
#include "designer/vfsMenuIntf.h"
#include "platform/classes/Streams.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdActns.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TPasteInfo, u"vf_Designer")
ZEL_IMPLEMENT_CLASS(TOwnerDsnFrom, u"vf_Designer")
ZEL_IMPLEMENT_CLASS(TqCustomFormDesigner, u"vf_Designer")
ZEL_IMPLEMENT_CLASS(TqFormDesigner, u"vf_Designer")

namespace {
// The deferred update a designed window posts itself after it moved or sized.
constexpr UINT DeferredDesignerUpdate = 0xC002;
// Upper bound for the count that multiplies the paste step, so one paste shifts its copies by at
// most 255 steps.
constexpr Integer MaxPasteCount = 255;
// Side in pixels of the squares at the corners of each control in a multiple selection.
// UpdateCornerMarks and PaintControl both place the marks with it and have to agree, or old marks
// would stay on the screen.
constexpr Integer CornerMarkSize = 5;
constexpr COLORREF GridDotColor = 0x808080;

// glStatic and glKeyboard are not in the set, so by default rulers appear while the mouse moves or
// sizes something, but not for a resting selection or for the arrow keys.
const TGuidelinesStyles DefaultGuidelines = {glLeft,   glHCenter, glRight,  glTop,      glVCenter,    glBottom,
                                             glMouse,  glMoving,  glSizing, glMultiple, glMultipleSel};

UINT ClipboardFormatId = 0;

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundEven(double V) { return static_cast<Integer>(std::nearbyint(V)); }

Boolean IsKeyDown(int VK) { return (GetKeyState(VK) & 0x8000) != 0; }

template <class T>
void EraseValue(std::vector<T>& V, const T& X) {
  V.erase(std::remove(V.begin(), V.end(), X), V.end());
}
template <class T>
Boolean Contains(const std::vector<T>& V, const T& X) {
  return std::find(V.begin(), V.end(), X) != V.end();
}
}  // namespace

TCustomModuleLookup CustomModuleLookup = nullptr;

UINT DesignerClipboardFormat() {
  // Registered on first use and kept. Windows answers the same number to each program that
  // registers this name, so components can be copied from one running instance to another.
  if (!ClipboardFormatId) ClipboardFormatId = RegisterClipboardFormat(u"Delphi Components");
  return ClipboardFormatId;
}

// ---------------------------------------------------------------------------
// TPasteInfo

void TPasteInfo::Reset(Integer ACount, TWinControl* Container, Integer Step, Byte AMode) {
  FMode = AMode;
  // A negative count changes just the mode; the containers and offsets recorded so far stay in
  // force.
  if (ACount < 0) return;
  FContainers.assign(1, Container);
  FOffsets.assign(1, 0);
  FCount = std::min(ACount, MaxPasteCount);
  // After a cut the first paste into the old container has to land where the controls were. With
  // step 4 and 3 controls the offset starts at -12, and NextOffset brings it to 0, then 12, then
  // 24. After a copy it starts at 0, so the first paste is already shifted by 12 and does not
  // cover the source.
  if (AMode == 1) FOffsets[0] = -Step * FCount;
  FCurrent = 0;
}

Integer TPasteInfo::NextOffset(TWinControl* Container, Integer Step) {
  // Each further paste into a known container shifts by Step times the recorded count, so repeated
  // pastes do not hide one another. A container met for the first time starts at 0, and the copies
  // keep their stored positions there. The chosen entry stays current, so PastedComponent can read
  // it through CurrentOffset for each component of the same paste.
  auto It = std::find(FContainers.begin(), FContainers.end(), Container);
  if (It == FContainers.end()) {
    FContainers.push_back(Container);
    FOffsets.push_back(0);
    FCurrent = static_cast<Integer>(FContainers.size()) - 1;
  } else {
    FCurrent = static_cast<Integer>(It - FContainers.begin());
    FOffsets[static_cast<std::size_t>(FCurrent)] += Step * FCount;
  }
  return CurrentOffset();
}

Integer TPasteInfo::CurrentOffset() const {
  // Answers 0 while no container has been recorded, as before the first copy or cut.
  return FCurrent < static_cast<Integer>(FOffsets.size()) ? FOffsets[static_cast<std::size_t>(FCurrent)] : 0;
}

// A freed container must not be matched by a new one at the same address.
void TPasteInfo::Forget(TComponent* Container) {
  // The entry is blanked and not erased, because FOffsets runs parallel to FContainers and
  // FCurrent is an index into both.
  for (std::size_t i = 0; i < FContainers.size(); ++i)
    if (FContainers[i] == Container) FContainers[i] = nullptr;
}

TOwnerDsnFrom::TOwnerDsnFrom(TComponent* AOwner) : TForm(AOwner, 0) {
  FComponentStyle.Include(csTransient);
}

// ---------------------------------------------------------------------------
// Construction

TqCustomFormDesigner::TqCustomFormDesigner(TComponent* AOwner)
    : TBaseDesigner(AOwner), FGuidelinesStyle(DefaultGuidelines) {
  // Made in the body: components the designer owns are named through its own
  // ValidateRename, which reads the options.
  FPasteInfo = new TPasteInfo();
  // The designer owns the menu and the image list, so the destructor does not delete them itself.
  FLocalMenu = new TPopupMenu(this);
  FImageList = new TImageList(this);
  FScriptEvents = new TStringList();
  FCaptionFont = new TFont();
  FSelMarker = new TqBoundCtrl(this);
  FTabOrderIcons = new TTabOrderIcons();
  FControlGroups = new TControlGroups(this);
  FInplaceEditor = new TDsnInplaceEditor(nullptr);
  FInplaceEditor->OnChange = Bind(this, &TqCustomFormDesigner::InplaceEditorChange);
  // Has to come before SetRoot, which clears FDesignWindow unless the new root is the form that
  // window belongs to. With a form as owner the window therefore stays and the whole form is the
  // design; with any other owner it starts out null.
  if (auto* F = dynamic_cast<TCustomForm*>(AOwner)) FDesignWindow = F;
  FLocalMenu->SetImages(FImageList);
  SetRoot(AOwner);
  DesignerClipboardFormat();
}

TqCustomFormDesigner::~TqCustomFormDesigner() {
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IPaletteNotify*>(this));
  // Deactivation comes first because it still uses the marker, the groups, the in-place editor and
  // the host. What follows also covers a designer whose SetActive went no further than the base
  // class. FSelMarker, FControlGroups and FInplaceEditor are set to null once deleted, since
  // CancelDrag and Notification test them.
  SetActive(false);
  ClearGuidelines();
  FSelection.clear();
  FSelectedObjects.clear();
  delete FSelMarker;
  FSelMarker = nullptr;
  delete FCaptionFont;
  if (FHostForm) {
    delete FHostForm;
    FHostForm = nullptr;
  }
  delete FPasteInfo;
  FUndoList.clear();
  delete FInplaceEditor;
  FInplaceEditor = nullptr;
  delete FHitEditor;
  FHitEditor = nullptr;
  delete FScriptEvents;
  delete FControlGroups;
  FControlGroups = nullptr;
  if (FDesignSurface) FDesignSurface->RemoveFreeNotification(this);
  delete FGridBitmap;
  delete FTabOrderIcons;
  if (FRoot) FRoot->RemoveFreeNotification(this);
}

void TqCustomFormDesigner::RegisterMembers() {
  // A Default tells the stream which value may be left out; it does not set the field. It has to
  // equal the field's initial value, otherwise a designer stored with the default would come back
  // with something else.
  Published<TqCustomFormDesigner>()
      .Property(u"Target", &TqCustomFormDesigner::GetTarget, &TqCustomFormDesigner::SetTarget)
      .Property(u"GridStepX", &TqCustomFormDesigner::GetGridStepX, &TqCustomFormDesigner::SetGridStepX, Default(4))
      .Property(u"GridStepY", &TqCustomFormDesigner::GetGridStepY, &TqCustomFormDesigner::SetGridStepY, Default(4))
      .Property(u"SnapToGrid", &TqCustomFormDesigner::GetSnapToGrid, &TqCustomFormDesigner::SetSnapToGrid,
                Default(true))
      .Property(u"AllowComponents", &TqCustomFormDesigner::GetAllowComponents,
                &TqCustomFormDesigner::SetAllowComponents, Default(true))
      .Property(u"ShowCaptions", &TqCustomFormDesigner::GetShowCaptions, &TqCustomFormDesigner::SetShowCaptions,
                Default(false))
      .Property(u"DisplayGrid", &TqCustomFormDesigner::GetDisplayGrid, &TqCustomFormDesigner::SetDisplayGrid,
                Default(true))
      .Property(u"MultiSelect", &TqCustomFormDesigner::GetMultiSelect, &TqCustomFormDesigner::SetMultiSelect,
                Default(true))
      .Property(u"FlatIcons", &TqCustomFormDesigner::GetFlatIcons, &TqCustomFormDesigner::SetFlatIcons,
                Default(true))
      .Property(u"CaptionFont", &TqCustomFormDesigner::GetCaptionFont, &TqCustomFormDesigner::SetCaptionFont)
      .Property(u"LockControls", &TqCustomFormDesigner::GetLockControls, &TqCustomFormDesigner::SetLockControls,
                Default(false))
      .Property(u"AutoAlign", &TqCustomFormDesigner::GetAutoAlign, &TqCustomFormDesigner::SetAutoAlign,
                Default(true))
      .Property(u"CloseDisactive", &TqCustomFormDesigner::GetCloseDisactive,
                &TqCustomFormDesigner::SetCloseDisactive, Default(false))
      .Property(u"LockPublished", &TqCustomFormDesigner::GetLockPublished, &TqCustomFormDesigner::SetLockPublished,
                Default(false))
      .Property(u"SelMarker", &TqCustomFormDesigner::GetSelMarker, &TqCustomFormDesigner::SetSelMarker)
      .Property(u"BDSStyle", &TqCustomFormDesigner::GetBDSStyle, &TqCustomFormDesigner::SetBDSStyle, Default(true))
      .Property(u"ReadOnly", &TqCustomFormDesigner::GetReadOnly, &TqCustomFormDesigner::SetReadOnly, Default(false))
      .Property(u"UndoLimit", &TqCustomFormDesigner::GetUndoLimit, &TqCustomFormDesigner::SetUndoLimit, Default(16))
      .Property(u"TextEditMode", &TqCustomFormDesigner::GetTextEditMode, &TqCustomFormDesigner::SetTextEditMode,
                Default(false))
      .Property(u"DragParentLimit", &TqCustomFormDesigner::GetDragParentLimit,
                &TqCustomFormDesigner::SetDragParentLimit, Default(true))
      .Property(u"StoreEvents", &TqCustomFormDesigner::GetStoreEvents, &TqCustomFormDesigner::SetStoreEvents,
                Default(true))
      .Property(u"IgnoreReadErrors", &TqCustomFormDesigner::GetIgnoreReadErrors,
                &TqCustomFormDesigner::SetIgnoreReadErrors, Default(false))
      .Property(u"TabOrderIcons", &TqCustomFormDesigner::GetTabOrderIcons, &TqCustomFormDesigner::SetTabOrderIcons)
      .Property(u"PopupMenu", &TqCustomFormDesigner::GetPopupMenu, &TqCustomFormDesigner::SetPopupMenu)
      .Property(u"DisplayControlGrid", &TqCustomFormDesigner::GetDisplayControlGrid,
                &TqCustomFormDesigner::SetDisplayControlGrid, Default(false))
      .Property(u"DesignSurface", &TqCustomFormDesigner::GetDesignSurface, &TqCustomFormDesigner::SetDesignSurface);
}

// ---------------------------------------------------------------------------
// Root, target and form

void TqCustomFormDesigner::CheckNotActive() {
  // What is being designed cannot be exchanged while it is hooked up. Loading is exempt, since a
  // stream sets the properties in whatever order it holds them.
  if (GetActive() && !ComponentState().Contains(csLoading))
    throw Exception(TranslateDsnText(u"Can not change property on an active designer"));
}

void TqCustomFormDesigner::SetRoot(TComponent* C) {
  CheckNotActive();
  // Deactivate ends with SetRoot(nullptr), so switching the designer off also drops the undo
  // history.
  if (FRoot != C) DropSnapshots();
  // The owner is left out here and in the last line, so asking for the notice and taking it back
  // stay paired.
  if (FRoot && FRoot != Owner()) FRoot->RemoveFreeNotification(this);
  FRoot = C;
  TDesignerDefaults::SetRoot(C);
  // GetCustomForm still answers for the old window at this point. A root that is not that form
  // makes the window meaningless, which is why SetTarget sets FDesignWindow only after this call.
  if (C != GetCustomForm()) FDesignWindow = nullptr;
  if (C && C != Owner()) C->FreeNotification(this);
}

void TqCustomFormDesigner::SetTarget(TComponent* Value) {
  // A windowed control owned by a form stands for a part of that form: the form becomes the root,
  // the control the design window, and only what lies inside the control is designed. Any other
  // component is the root itself, and SetActive finds or makes its window. GetTarget turns the
  // mapping round.
  CheckNotActive();
  if (!Value) {
    SetRoot(nullptr);
  } else if (auto* W = dynamic_cast<TWinControl*>(Value); W && Is<TCustomForm>(W->Owner())) {
    SetRoot(W->Owner());
    FDesignWindow = W;
  } else {
    SetRoot(Value);
    FDesignWindow = nullptr;
  }
}

TComponent* TqCustomFormDesigner::GetTarget() {
  // Answers null until there is a design window, so a root set through SetTarget is not reported
  // before activation. A window owned by the root means that only part of a form is designed;
  // PushUndo tells the two cases apart by this answer.
  if (!FRoot || !FDesignWindow) return nullptr;
  if (FDesignWindow->Owner() == FRoot) return FDesignWindow;
  return FRoot;
}

TCustomForm* TqCustomFormDesigner::GetCustomForm() {
  if (!FDesignWindow) return nullptr;
  // The window may itself be a form, or a control on one. For a frame or a data module the form
  // found this way is the host that SetActive made.
  if (auto* F = dynamic_cast<TCustomForm*>(FDesignWindow)) return F;
  return ::GetParentForm(FDesignWindow);
}

void TqCustomFormDesigner::SetCustomForm(TCustomForm* Value) {
  CheckNotActive();
  FRoot = nullptr;
  if (Value != (FDesignWindow ? ::GetParentForm(FDesignWindow) : nullptr)) {
    CheckNotActive();
    FDesignWindow = Value;
    FRoot = nullptr;
  }
  TDesignerDefaults::SetRoot(FRoot);
}

// Snapshots belong to the root they were taken of.
void TqCustomFormDesigner::DropSnapshots() {
  FUndoList.clear();
  FUndoIndex = 0;
}

void TqCustomFormDesigner::SetActive(Boolean Value) {
  // A designer that is itself a component on some design, or is still being loaded, only passes
  // the flag to its base class. It must not hook a form or put up icons.
  if (IsDesigningOrLoading()) {
    TBaseDesigner::SetActive(Value);
    return;
  }
  if (Value == GetActive()) {
    // Activating an active designer brings back a form whose window was hidden meanwhile, as
    // closing it does in IsDesignMsg.
    if (Value)
      if (TCustomForm* F = GetCustomForm())
        if (F->HandleAllocated() && !IsWindowVisible(F->Handle())) ShowWindow(F->Handle(), SW_SHOW);
    return;
  }
  if (!Value) {
    Deactivate();
  } else {
    if (!FRoot) throw Exception(TranslateDsnText(u"Designer have not any Root Component"));
    if (Is<TCustomForm>(FRoot)) {
      // A control chosen through SetTarget is kept; without one the whole form is the design
      // window.
      if (!FDesignWindow) FDesignWindow = static_cast<TCustomForm*>(FRoot);
    } else if (Is<TWinControl>(FRoot) || Is<TDataModule>(FRoot)) {
      FOwnedModule.reset();
      // The module comes from the application's lookup or is made here, and then FOwnedModule
      // keeps it alive. CreateComponent lets it check each new component. For a form none is
      // looked up.
      if (CustomModuleLookup) {
        FModule = CustomModuleLookup(FRoot, this);
      } else {
        FOwnedModule = CreateCustomModule(FRoot, this);
        FModule = FOwnedModule.get();
      }
    }
    if (Is<TCustomForm>(FRoot)) {
    } else if (auto* M = dynamic_cast<TDataModule*>(FRoot)) {
      // Owned by the module, as a frame's host is by the frame: the module tells
      // it of every insertion and removal, which it passes to the designer.
      auto* Host = new TDsnDM(M);
      FHostForm = Host;
      Host->SetColor(clWhite);
      FDesignWindow = Host->ContPanel();
      Host->AttachDesigner(this);
      FHostForm->SetCaption(M->Name());
      M->SetDesigning(true, true);
      FHostForm->SetDesigning(true, true);
      // Marking the root also marks what it owns. A designer owned by its own root would then
      // count as designed itself, and SetActive would no longer do more than pass on the flag, so
      // its own mark is taken off again.
      SetDesigning(false, false);
    } else if (auto* W = dynamic_cast<TWinControl*>(FRoot)) {
      FHostForm = new TOwnerDsnFrom(FRoot);
      // The control keeps its size but moves to the corner of its host, whose client area takes
      // the same size.
      W->SetBounds(0, 0, W->Width(), W->Height());
      TPoint P = DesignerManager ? DesignerManager->GetWorkspaceOrigin() : TPoint{0, 0};
      FHostForm->SetLeft(P.X);
      FHostForm->SetTop(P.Y);
      FHostForm->SetClientWidth(W->Width());
      FHostForm->SetClientHeight(W->Height());
      // A frame and its host follow each other: FrameResize carries a new host size to the frame,
      // and the deferred update in IsDesignMsg carries a new frame size back. Another kind of
      // control gets a host of 400 by 300, in which it has room to be moved and sized.
      if (Is<TCustomFrame>(FRoot)) {
        FHostForm->OnResize = Bind(this, &TqCustomFormDesigner::FrameResize);
      } else {
        FHostForm->SetWidth(400);
        FHostForm->SetHeight(300);
      }
      W->SetParent(FHostForm);
      FDesignWindow = W;
      FHostForm->SetCaption(FRoot->Name());
      FRoot->SetDesigning(true, true);
      FHostForm->SetDesigning(true, true);
      SetDesigning(false, false);
    } else {
      throw Exception(TranslateDsnText(u"Not allowed type of Root Component"));
    }
    TBaseDesigner::SetActive(true);
    TCustomForm* Form = GetCustomForm();
    if (Form) {
      if (Form != FDesignWindow) {
        // The design window may be unable to take the focus, and the error raised then is no
        // reason to give up the activation.
        try {
          Form->SetActiveControl(FDesignWindow);
        } catch (...) {
        }
      }
      Form->SetDesigner(this);
    }
    if (Form && FRoot == Form) {
      // In a partial design just the design window and the controls inside it are marked, so the
      // rest of the form goes on working as at run time. Otherwise the form is marked with all it
      // owns, and the designer is unmarked again afterwards.
      if (Form != FDesignWindow) {
        ForEachControl(FDesignWindow, [](TControl* C) { C->SetDesigning(true, false); });
      } else {
        Form->SetDesigning(true, true);
        SetDesigning(false, true);
      }
    }
    CreateComponentIcons();
    // Becomes true only for a form whose window existed but was hidden. Deactivate then hides it
    // again, unless it is the application's main form.
    FFormShownByDesigner = false;
    if (!Form) {
      // A designer marked active without a form would answer as active while
      // nothing is hooked: leave it inactive before reporting.
      Deactivate();
      throw Exception(TranslateDsnText(u"Critical error: no form created for designer"));
    }
    if (FDesignSurface) {
      FDesignSurface->SetHostedForm(Form);
    } else if (!Form->HandleAllocated()) {
      Form->Show();
    } else if (!IsWindowVisible(Form->Handle())) {
      FFormShownByDesigner = true;
      Form->Show();
    }
    // Besides telling the listeners this pushes the first snapshot, the state to which undo can
    // return. Without it the first edit could not be undone, because CanUndo needs an entry behind
    // the current one.
    Modified();
    if (DesignerManager) {
      // Has to follow the activation of the base class: SetActiveDesigner asks for the selection,
      // and GetSelections gives nothing for an inactive designer with an empty one.
      DesignerManager->SetActiveDesigner(this);
      DesignerManager->AddListener(static_cast<IPaletteNotify*>(this));
    }
  }
  if (FDesignWindow) InvalidateControls(FDesignWindow);
  FSelMarker->Update();
}

void TqCustomFormDesigner::Deactivate() {
  // The active flag goes first. Modified and Notification then return early while things are taken
  // apart, and the SetRoot near the end passes CheckNotActive. SetActive also calls this when it
  // finds no form, so the steps must cope with an activation that stopped half way.
  TBaseDesigner::SetActive(false);
  FPendingInserts.clear();
  // The drag ends while the selection and the marker still hold their items, since a cancelled
  // sizing puts the old bounds back on the marker's target.
  CancelDrag();
  FSelection.clear();
  FSelectedObjects.clear();
  FSelMarker->SetMarkTarget(nullptr);
  FCornerMarks.clear();
  FControlGroups->Clear();
  EndTextEdit(false);
  // The cached hit editor belongs to a control of the design, so it goes together with the two
  // pointers that tell which control it was made for.
  FHitControl = nullptr;
  FHitKey = nullptr;
  delete FHitEditor;
  FHitEditor = nullptr;
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IPaletteNotify*>(this));
  DestroyComponentIcons();
  FModule = nullptr;
  FOwnedModule.reset();
  TCustomForm* Form = GetCustomForm();
  if (Form) {
    Form->SetDesigner(nullptr);
    Form->SetDesigning(false, true);
  }
  if (DesignerManager && DesignerManager->ActiveDesigner() == static_cast<IDesigner*>(this)) {
    // The manager is told that there is no active designer before the closed notice goes out, so a
    // listener that asks during the notice is not given this one.
    DesignerManager->SetActiveDesigner(nullptr);
    DesignerManager->NotifyDesignerClosed(this, false);
  }
  if (FDesignSurface) FDesignSurface->SetHostedForm(nullptr);
  if (FHostForm) {
    // Cut off before the removals below, which the host would otherwise pass on to this designer.
    if (auto* Host = dynamic_cast<TDsnDM*>(FHostForm)) Host->AttachDesigner(nullptr);
    if (FRoot) {
      FRoot->SetDesigning(false, true);
      // The host leaves the root's list, so the root does not free it a second time; the root
      // control leaves the host in turn, so it does not go down with its parent window.
      if (FHostForm->Owner() == FRoot) FRoot->RemoveComponent(FHostForm);
      if (auto* W = dynamic_cast<TWinControl*>(FRoot)) W->SetParent(nullptr);
    }
    // Release puts the destruction off. Deactivation can be called from IsDesignMsg while the host
    // is still handling its own WM_CLOSE or WM_DESTROY, and a plain delete would free the form
    // under that handler.
    FHostForm->Release();
    FHostForm = nullptr;
    FDesignWindow = nullptr;
  }
  if (FFormShownByDesigner && Form && Form->HandleAllocated() && (!Application || Form != Application->MainForm()))
    ShowWindow(Form->Handle(), SW_HIDE);
  FFormShownByDesigner = false;
  SetRoot(nullptr);
  if (FDesignWindow) InvalidateControls(FDesignWindow);
}

void TqCustomFormDesigner::FrameResize(TObject*) {
  auto* W = dynamic_cast<TWinControl*>(FRoot);
  if (!W || !FHostForm) return;
  W->SetBounds(W->Left(), W->Top(), FHostForm->ClientWidth(), FHostForm->ClientHeight());
  Modified();
}

void TqCustomFormDesigner::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    // This overload clears what the designer merely refers to. The pointers are reset here because
    // the objects belong to others and can go at a time the designer does not choose.
    if (FPasteInfo) FPasteInfo->Forget(AComponent);
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
    if (AComponent == FRoot && FRoot) {
      // The root is already taken apart: nothing of it (or of the windows it
      // owns) may be touched while the designer deactivates.
      if (FDesignWindow && (FDesignWindow == FRoot || FDesignWindow->Owner() == FRoot)) FDesignWindow = nullptr;
      // The host is being freed along with its owner; left in place, Deactivate would release it
      // once more.
      if (FHostForm && FHostForm->Owner() == FRoot) FHostForm = nullptr;
      if (GetActive()) SetActive(false);
      FRoot = nullptr;
      TDesignerDefaults::SetRoot(nullptr);
      DropSnapshots();
    }
    if (AComponent == FDesignSurface && FDesignSurface) {
      // The surface is already taken apart: deactivation must not hand it the form.
      FDesignSurface = nullptr;
      if (GetActive()) SetActive(false);
    }
  }
  TBaseDesigner::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// Options

void TqCustomFormDesigner::SetGridStep(Integer& Step, Integer Value) {
  if (Value == Step) return;
  // A step of 0 or less divides by zero when snapping and never ends the grid.
  if (Value <= 0) throw Exception(u"Grid step must be greater than 0");
  Step = Value;
  // The bitmap holds dots at the old distance. DrawGrid makes a new one at the next paint.
  delete FGridBitmap;
  FGridBitmap = nullptr;
  // Repaints only when the form as a whole is the design window, the same condition under which
  // PaintGrid draws.
  if (TCustomForm* F = GetCustomForm(); F && F == FDesignWindow) F->Invalidate();
}

void TqCustomFormDesigner::SetGridStepX(Integer Value) { SetGridStep(FGridStepX, Value); }
void TqCustomFormDesigner::SetGridStepY(Integer Value) { SetGridStep(FGridStepY, Value); }

void TqCustomFormDesigner::SetAllowComponents(Boolean V) {
  if (V == FAllowComponents) return;
  FAllowComponents = V;
  // IsComponentHidden reads the option, so the icons have to be made anew for it to show.
  RebuildComponentIcons();
}

void TqCustomFormDesigner::SetShowCaptions(Boolean V) {
  if (V == FShowCaptions) return;
  FShowCaptions = V;
  RebuildComponentIcons();
}

void TqCustomFormDesigner::SetDisplayGrid(Boolean V) {
  if (V == FDisplayGrid) return;
  FDisplayGrid = V;
  if (GetActive())
    if (TCustomForm* F = GetCustomForm()) F->Invalidate();
}

void TqCustomFormDesigner::SetDisplayControlGrid(Boolean V) {
  if (V == FDisplayControlGrid) return;
  FDisplayControlGrid = V;
  if (GetActive())
    if (TCustomForm* F = GetCustomForm()) InvalidateControls(F);
}

void TqCustomFormDesigner::SetDesignSurface(TDesignSurface* Value) {
  if (Value == FDesignSurface) return;
  if (FDesignSurface) FDesignSurface->RemoveFreeNotification(this);
  FDesignSurface = Value;
  if (Value) {
    Value->FreeNotification(this);
    // The surface draws its frame as active while nothing is selected, which is when the root
    // itself is the current object.
    Value->SetFrameActive(SelectionEmpty());
  }
}

void TqCustomFormDesigner::SetTextEditMode(Boolean Value) {
  if (Value == FTextEditMode) return;
  FTextEditMode = Value;
  if (!Value) {
    // Leaving the mode keeps what has been typed. The cached hit editor is of no further use,
    // because TextEditHitTest answers false from now on.
    EndTextEdit(true);
    FHitControl = nullptr;
    FHitKey = nullptr;
    delete FHitEditor;
    FHitEditor = nullptr;
  }
}

void TqCustomFormDesigner::SetMultiSelect(Boolean V) {
  if (V == FMultiSelect) return;
  FMultiSelect = V;
  // Two or more selected items have no place in single selection; one may stay.
  if (!V && SelectedCount() >= 2) ClearSelection();
}

void TqCustomFormDesigner::SetFlatIcons(Boolean V) {
  if (V == FFlatIcons) return;
  FFlatIcons = V;
  if (GetActive())
    for (Integer i = 0; i < ComponentCount(); ++i)
      if (auto* I = dynamic_cast<TComponentIcon*>(Components(i))) I->SetFlat(V);
}

void TqCustomFormDesigner::SetLockControls(Boolean V) {
  FLockControls = V;
  FSelMarker->SetLocked(V);
}

void TqCustomFormDesigner::SetReadOnly(Boolean V) {
  if (V == FReadOnly) return;
  FReadOnly = V;
  UpdateSelection();
}

void TqCustomFormDesigner::SetUndoLimit(Integer V) {
  // A negative limit is ignored. With 0 PushUndo takes no further snapshots, while TrimUndo leaves
  // at most one standing.
  if (V == FUndoLimit || V < 0) return;
  FUndoLimit = V;
  TrimUndo();
}

void TqCustomFormDesigner::SetDragParentLimit(Boolean V) {
  // Whether the cursor is confined to the container is settled when a drag starts, so a running
  // drag is given up and not changed half way.
  CancelDrag();
  FDragParentLimit = V;
}

void TqCustomFormDesigner::SetGuidelinesStyle(TGuidelinesStyles V) {
  FGuidelinesStyle = V;
  UpdateStaticGuidelines();
}

void TqCustomFormDesigner::SetPopupMenu(TPopupMenu* V) {
  if (V == FPopupMenu) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = V;
  if (V) V->FreeNotification(this);
}

void TqCustomFormDesigner::PaletteChanged() {
  // Another palette can change which classes count as having no icon, and IsComponentHidden asks
  // for exactly that.
  if (GetActive()) RebuildComponentIcons();
}

// ---------------------------------------------------------------------------
// Permissions

Boolean TqCustomFormDesigner::IsLocked(TComponent* C) {
  // The shared lock test behind the permission methods. No component at all and a read-only
  // designer both count as locked.
  if (!C || FReadOnly) return true;
  if (FLockPublished && FRoot) {
    // With this option a component is locked when the root's class has a published field of its
    // name. Code reaches the component through that field, and the link would be lost if it were
    // deleted or renamed.
    String N = C->Name().substr(0, 255);
    if (GetFieldInfo(FRoot->ClassType(), N)) return true;
  }
  return GetComponentLocked(C);
}

Boolean TqCustomFormDesigner::GetComponentLocked(TComponent* C) {
  Boolean Locked = false;
  if (OnGetComponentLocked) OnGetComponentLocked(this, C, Locked);
  return Locked;
}

Boolean TqCustomFormDesigner::CanInsert(TComponent* C) {
  // Here and in the methods below, Accept starts with the designer's own answer and the handler
  // may turn it either way. A handler can therefore also allow what IsLocked forbids.
  Boolean Accept = !FReadOnly;
  if (OnCanInsert) OnCanInsert(this, C, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::CanDelete(TComponent* C) {
  Boolean Accept = !IsLocked(C);
  if (OnCanDelete) OnCanDelete(this, C, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::CanSelect(TComponent* C) {
  Boolean Accept = true;
  if (OnCanSelect) OnCanSelect(this, C, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::CanResize(TComponent* C) {
  // A component shown as an icon has no size of its own, so only controls can be resized.
  Boolean Accept = !IsLocked(C) && Is<TControl>(C);
  if (OnCanResize) OnCanResize(this, C, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::CanMove(TComponent* C) {
  Boolean Accept = !IsLocked(C);
  if (OnCanMove) OnCanMove(this, C, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::CanRename(TComponent* C, const String& NewName) {
  // A rename without a component is taken as one of the root.
  if (!C) C = FRoot;
  Boolean Accept = !IsLocked(C);
  if (OnCanRename) OnCanRename(this, C, NewName, Accept);
  return Accept;
}

Boolean TqCustomFormDesigner::IsComponentHidden(TComponent* C) {
  // An invisible control still shows on the design unless its style says otherwise; at design time
  // it must remain within reach.
  if (auto* Ctl = dynamic_cast<TControl*>(C))
    return !Ctl->Visible() && Ctl->ControlStyle().Contains(csNoDesignVisible);
  // A data module has nothing but such components to show, so the option does not apply there.
  const Boolean ShowNonVisual = FAllowComponents || Is<TDataModule>(FRoot);
  // Classes registered without an icon (menu items, actions) are never shown.
  const Boolean NoIcon = C && PackageManager && PackageManager->IsNoIconClass(C->ClassType());
  return !(ShowNonVisual && C != this && !NoIcon);
}

// ---------------------------------------------------------------------------
// Component icons

void TqCustomFormDesigner::CreateComponentIcons() {
  if (!GetCustomForm() || IsDesigningOrLoading() || !FRoot) return;
  // Making icons inserts controls, and whatever calls Modified meanwhile has to be ignored. The
  // flag is cleared on the error path as well, or later edits would no longer be recorded.
  FCreatingIcons = true;
  try {
    for (Integer i = 0; i < FRoot->ComponentCount(); ++i) CreateComponentIcon(FRoot->Components(i));
  } catch (...) {
    FCreatingIcons = false;
    throw;
  }
  FCreatingIcons = false;
  FSelMarker->Update();
}

void TqCustomFormDesigner::CreateComponentIcon(TComponent* C) {
  // A second call for the same component does nothing, so callers need not know whether its icon
  // has been made.
  if (Is<TControl>(C) || !FDesignWindow || IconOf(C)) return;
  if (Is<TCustomForm>(C) || C == FHostForm) return;
  Boolean Allow = !IsComponentHidden(C);
  if (OnCreateIcon) OnCreateIcon(this, C, Allow);
  if (!Allow) return;
  // The former value is put back, not false, because the method also runs inside
  // CreateComponentIcons and during a paste, where the flag has to stay set.
  const Boolean Was = FCreatingIcons;
  FCreatingIcons = true;
  // The designer owns the icon, so it is not among the root's components and is not written with
  // them. IconOf and the loops over Components rely on this ownership. On a data module the
  // caption shows whatever FShowCaptions says.
  auto* I = new TComponentIcon(this, FShowCaptions || Is<TDataModule>(FRoot), FDesignWindow, C);
  I->SetFlat(FFlatIcons);
  I->SetCaptionFont(FCaptionFont);
  FCreatingIcons = Was;
}

void TqCustomFormDesigner::DestroyComponentIcons() {
  FCreatingIcons = true;
  if (Is<TComponentIcon>(FSelMarker->Target())) FSelMarker->SetMarkTarget(nullptr);
  // Runs backwards and tests the index again, since one delete may shorten the list by more than
  // one entry. The icon leaves FSelection before it is freed, so no pointer to it stays behind.
  for (Integer i = ComponentCount() - 1; i >= 0; --i)
    if (i < ComponentCount())
      if (auto* I = dynamic_cast<TComponentIcon*>(Components(i))) {
        EraseValue(FSelection, static_cast<TControl*>(I));
        delete I;
      }
  FCreatingIcons = false;
}

void TqCustomFormDesigner::RebuildComponentIcons() {
  if (!GetActive()) return;
  // A selected icon drops out of the selection here, as the new icons are different objects.
  DestroyComponentIcons();
  CreateComponentIcons();
}

TComponentIcon* TqCustomFormDesigner::IconOf(TComponent* C) const {
  if (!C) return nullptr;
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* I = dynamic_cast<TComponentIcon*>(Components(i)))
      if (I->Component() == C) return I;
  return nullptr;
}

void TqCustomFormDesigner::PlaceIcons() {
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* I = dynamic_cast<TComponentIcon*>(Components(i))) I->UpdatePosition();
}

void TqCustomFormDesigner::SetCaptionFont(TFont* V) {
  FCaptionFont->Assign(V);
  if (GetActive())
    for (Integer i = 0; i < ComponentCount(); ++i)
      if (auto* I = dynamic_cast<TComponentIcon*>(Components(i))) I->SetCaptionFont(FCaptionFont);
}

// ---------------------------------------------------------------------------
// Selection

TComponent* TqCustomFormDesigner::ItemComponent(TControl* Item) {
  // FSelection holds what stands on the surface. For an icon the component it represents is meant,
  // for a control the control itself.
  if (auto* I = dynamic_cast<TComponentIcon*>(Item)) return I->Component();
  return Item;
}

Boolean TqCustomFormDesigner::SelectItem(TPersistent* C, Boolean ShowPage) {
  // The selection lives in two lists: FSelection for controls and icons on the surface,
  // FSelectedObjects for what has no item there, such as a collection item or a component without
  // an icon. This method fills one and empties the other. Null and the design window clear both,
  // and so does an item that CanSelect refuses.
  FSelectedObjects.clear();
  if (!C || C == FDesignWindow) {
    ClearSelection();
    return true;
  }
  TControl* Item = dynamic_cast<TControl*>(C);
  if (!Item)
    if (auto* Comp = dynamic_cast<TComponent*>(C)) Item = IconOf(Comp);
  if (!Item) {
    FSelectedObjects.assign(1, C);
    FSelection.clear();
    FSelMarker->SetMarkTarget(nullptr);
    UpdateCornerMarks();
    // UpdateSelection would empty FSelectedObjects again, so this branch updates the marks itself
    // and only sends the notice.
    NotifySelection();
    return true;
  }
  auto* Comp = dynamic_cast<TComponent*>(C);
  if (CanSelect(Comp)) {
    FSelection.assign(1, Item);
    FControlGroups->ExtendSelection(FSelection, false);
    // Opens each tab sheet around the item, from the inside outwards, so that the item can be
    // seen.
    if (ShowPage)
      for (TWinControl* P = Item->Parent(); P; P = P->Parent())
        if (auto* Sheet = dynamic_cast<TTabSheet*>(P))
          if (Sheet->GetPageControl()) Sheet->GetPageControl()->SetActivePage(Sheet);
    UpdateSelection();
  } else {
    ClearSelection();
  }
  return true;
}

void TqCustomFormDesigner::SelectComponent(TPersistent* Instance) { SelectItem(Instance, true); }

void TqCustomFormDesigner::SetSelections(IDesignerSelections* List) {
  // One object takes the way of a click, with its group and its tab pages. Several are taken as
  // the list gives them, each control once and without the form itself.
  if (List && List->Count() == 1) {
    SelectItem(List->Get(0), true);
    return;
  }
  FSelectedObjects.clear();
  if (!List || List->Count() == 0) {
    ClearSelection();
    return;
  }
  FSelection.clear();
  for (Integer i = 0; i < List->Count(); ++i) {
    TPersistent* P = List->Get(i);
    if (auto* Ctl = dynamic_cast<TControl*>(P)) {
      if (Ctl != GetCustomForm() && !Contains(FSelection, Ctl)) FSelection.push_back(Ctl);
    } else if (auto* Comp = dynamic_cast<TComponent*>(P)) {
      if (TComponentIcon* I = IconOf(Comp))
        FSelection.push_back(I);
      else
        FSelectedObjects.push_back(P);
    } else {
      FSelectedObjects.push_back(P);
    }
  }
  if (!FSelection.empty()) {
    // UpdateSelection clears the objects that have no item on the surface.
    std::vector<TPersistent*> Objects = FSelectedObjects;
    UpdateSelection();
    (void)Objects;
  } else {
    NotifySelection();
  }
}

void TqCustomFormDesigner::GetSelections(IDesignerSelections* List) {
  if (!List) return;
  // An inactive designer answers only if it still has a selection and is not itself part of a
  // design.
  if (!GetActive() && (SelectionEmpty() || ComponentState().Contains(csDesigning))) return;
  // The first source with something in it answers: loose objects, then surface items, then the
  // current root or, on a form, the design window. A list holding just the root thus stands for an
  // empty selection, and for that reason copying, pasting permissions and the edit commands leave
  // the root out of their count.
  if (!FSelectedObjects.empty()) {
    for (TPersistent* P : FSelectedObjects) List->Add(P);
    return;
  }
  if (!FSelection.empty()) {
    for (TControl* C : FSelection) {
      TComponent* Comp = ItemComponent(C);
      if (Comp && Comp != this) List->Add(Comp);
    }
    return;
  }
  if (!FDesignWindow || FDesignWindow->ComponentState().Contains(csDestroying)) return;
  TComponent* Current = FRoot == GetCustomForm() ? static_cast<TComponent*>(FDesignWindow) : FRoot;
  if (Current && CanSelect(Current)) List->Add(Current);
}

void TqCustomFormDesigner::NotifySelection() {
  if (!DesignerManager) return;
  TDesignerSelections List;
  GetSelections(&List);
  DesignerManager->NotifySelectionChanged(this, &List);
}

void TqCustomFormDesigner::ClearSelection() {
  CancelDrag();
  FSelection.clear();
  FSelectedObjects.clear();
  UpdateSelection();
}

void TqCustomFormDesigner::NoSelection() { ClearSelection(); }

void TqCustomFormDesigner::DeleteSelection(Boolean) {
  CancelDrag();
  std::vector<TPersistent*> Pending;
  for (TControl* C : FSelection) Pending.push_back(ItemComponent(C));
  for (TPersistent* P : FSelectedObjects) Pending.push_back(P);
  FSelection.clear();
  FSelectedObjects.clear();
  FSelMarker->SetMarkTarget(nullptr);
  // Both lists have moved into Pending before anything is freed. Through this pointer Notification
  // strikes out objects that go along with another one, so nothing is deleted twice: with a button
  // and then its panel selected, the panel is taken first, frees the button, and the button
  // disappears from Pending.
  FPendingDeletes = &Pending;
  try {
    while (!Pending.empty()) {
      TPersistent* P = Pending.back();
      Pending.pop_back();
      // The Root is never deleted with the selection; every deletion, collection
      // items too, asks CanDelete.
      if (P == FRoot || P == FDesignWindow) continue;
      if (auto* C = dynamic_cast<TComponent*>(P)) {
        if (CanDelete(C)) delete C;
      } else if (auto* Item = dynamic_cast<TCollectionItem*>(P)) {
        // An item is asked for as the component that owns its collection.
        TCollection* Coll = Item->Collection();
        auto* OwnerComp = dynamic_cast<TComponent*>(Coll ? Coll->Owner() : nullptr);
        if (OwnerComp ? CanDelete(OwnerComp) : !FReadOnly) {
          // Told by hand while the item is still whole, so the selection lists and FPendingDeletes
          // let go of it first.
          Notification(static_cast<TPersistent*>(Item), opRemove);
          delete Item;
        }
      }
    }
  } catch (...) {
    // The pointer leads to a local list and must not outlive this call, not even when a destructor
    // raises.
    FPendingDeletes = nullptr;
    throw;
  }
  FPendingDeletes = nullptr;
  FModifiedFlag = true;
  // One snapshot covers the whole deletion, however many objects went with it.
  PushUndo();
  UpdateSelection();
}

void TqCustomFormDesigner::UpdateSelection() {
  // Brings the display in line with FSelection and tells the listeners. A single item gets the
  // marker with its handles; several get corner squares, which PaintControl draws, so each of them
  // is repainted. FSelectedObjects is emptied on the way, and a caller that wants to keep its
  // objects sends NotifySelection instead.
  UpdateCornerMarks();
  FSelectedObjects.clear();
  // Holds off Modified while the marker and its handles are placed, since showing a selection is
  // not an edit.
  const Boolean Was = FCreatingIcons;
  FCreatingIcons = true;
  if (!FDesignWindow || !GetCustomForm()) {
    FSelMarker->SetMarkTarget(nullptr);
  } else if (FSelection.size() == 1) {
    TControl* Item = FSelection[0];
    TComponent* C = ItemComponent(Item);
    // The handles show as locked under LockControls, or when the component can be neither moved
    // nor sized.
    FSelMarker->SetLocked(FLockControls || (!CanMove(C) && !CanResize(C)));
    if (GetActive()) FSelMarker->SetMarkTarget(Item);
  } else {
    FSelMarker->SetMarkTarget(nullptr);
    for (TControl* C : FSelection) C->Invalidate();
  }
  FCreatingIcons = Was;
  if (FDesignSurface && !FRestoring) FDesignSurface->SetFrameActive(SelectionEmpty());
  NotifySelection();
  UpdateStaticGuidelines();
}

void TqCustomFormDesigner::UpdateCornerMarks() {
  // Marks are kept in screen coordinates, since the selected controls may have different parents.
  // A mark that was there before and still is gets struck from Old, so what remains in Old has
  // vanished and needs its background erased. A control 100 wide at 200 has its marks at 200 and
  // 295.
  std::vector<TPoint> Old = FCornerMarks;
  std::vector<TPoint> New;
  if (FSelection.size() >= 2) {
    for (TControl* C : FSelection) {
      TPoint O = C->ClientToScreen({0, 0});
      if (auto* W = dynamic_cast<TWinControl*>(C)) O = ClientLeftOrigin(W);
      const Integer W = C->ClientWidth(), H = C->ClientHeight();
      for (TPoint P : {TPoint{O.X, O.Y}, TPoint{O.X + W - CornerMarkSize, O.Y},
                       TPoint{O.X, O.Y + H - CornerMarkSize}, TPoint{O.X + W - CornerMarkSize, O.Y + H - CornerMarkSize}}) {
        New.push_back(P);
        EraseValue(Old, P);
      }
    }
  }
  if ((!New.empty() || !Old.empty()) && FDesignWindow) {
    ForEachControl(FDesignWindow, [&](TControl* C) {
      auto* W = dynamic_cast<TWinControl*>(C);
      if (!W || !W->HandleAllocated()) return;
      // Only the marks that lie over this control's client area concern it.
      const TPoint O = W->ClientToScreen({0, 0});
      // The area reaches one mark size further to the left and the top, because a mark that starts
      // just outside the window still extends into it.
      const TRect Area = Rect(O.X - CornerMarkSize, O.Y - CornerMarkSize, O.X + W->ClientWidth(), O.Y + W->ClientHeight());
      auto Touch = [&](const TPoint& P, Boolean Erase) {
        if (P.X < Area.Left || P.X >= Area.Right || P.Y < Area.Top || P.Y >= Area.Bottom) return;
        TRect R = Rect(P.X - O.X, P.Y - O.Y, P.X - O.X + CornerMarkSize, P.Y - O.Y + CornerMarkSize);
        InvalidateRect(W->Handle(), &R, Erase);
      };
      for (const TPoint& P : New) Touch(P, false);
      for (const TPoint& P : Old) Touch(P, true);
    });
  }
  FCornerMarks = New;
}

Boolean TqCustomFormDesigner::IsDesignControl(TControl* C) {
  if (!C) return false;
  // When the form as a whole is designed, each sender on it counts. In a partial design it has to
  // be the design window, something inside it, or a handle.
  if (GetCustomForm() == FDesignWindow) return true;
  return C == FDesignWindow || Is<TSmallRect>(C) || IsParentOf(FDesignWindow, C);
}

// ---------------------------------------------------------------------------
// Hook

Boolean TqCustomFormDesigner::IsDesignMsg(TControl* Sender, TMessage& Message) {
  // True means that the message is used up and does not reach the control; false lets the control
  // handle it as usual. Input that has no case of its own goes to ProcessDesignMessage, which
  // leads to the mouse and key methods.
  if (!GetActive()) return false;
  const UINT Msg = Message.Msg;
  if (Msg == CM_FOCUSCHANGED) return true;
  if (Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK) {
    if (!IsDesignControl(Sender)) return false;
    // Below WM_RBUTTONDOWN lie the mouse moves and the left button. A control may claim them
    // through CM_DESIGNHITTEST, as a page control does for a click on its tabs, and then acts as
    // at run time. The right button is not offered, so the local menu can be reached everywhere.
    if (Msg < WM_RBUTTONDOWN && Sender->Perform(CM_DESIGNHITTEST, Message.WParam, Message.LParam) != 0) return false;
    if (!(Msg >= WM_RBUTTONDOWN && Msg <= WM_RBUTTONDBLCLK)) {
      // While another cursor is set for the whole screen, moves and clicks other than right ones
      // are left alone. A drag under way is exempt, because it has to be finished.
      const Boolean DefaultCursor = !Screen || Screen->Cursor() == crDefault;
      if (!DefaultCursor && !FDragging) return false;
    }
    return ProcessDesignMessage(Sender, Message);
  }
  TCustomForm* Form = GetCustomForm();
  // The surface draws the hosted form's frame: no non-client painting or clicks.
  if (FDesignSurface && Sender == Form && Msg >= 0xA0 && Msg <= 0xAD) return true;
  switch (Msg) {
    case WM_DESTROY:
      // The window is about to go, so the designer lets go of it now and the message takes its
      // course.
      if (Sender == Form) SetActive(false);
      return false;
    case WM_MOVE:
      if (FDesignSurface && Sender == Form && FDesignSurface->HostedForm() == Form) FDesignSurface->UpdateScrollBars();
      UpdateStaticGuidelines();
      return false;
    case WM_NCHITTEST:
      if (FDesignSurface && Sender == Form) {
        TPoint P = Form->ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        const TRect R = Form->ClientRect();
        // The surface draws the form's frame, so each point outside the client area is reported as
        // caption.
        Message.Result = P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom ? HTCLIENT : HTCAPTION;
        return true;
      }
      break;
    case WM_SIZING:
      if (FDesignSurface && Sender == Form && FDesignSurface->HostedForm() == Form) {
        if (auto* R = reinterpret_cast<TRect*>(Message.LParam)) FDesignSurface->AdjustSizingRect(*R);
        Message.Result = 1;
        UpdateStaticGuidelines();
        return true;
      }
      break;
    case WM_ACTIVATE:
      if (DesignerManager) DesignerManager->SetActiveDesigner(this);
      return false;
    case WM_KILLFOCUS:
      ClearGuidelines();
      HideDesignHint();
      return false;
    case WM_PAINT: return PaintControl(Sender, Message);
    case WM_CLOSE:
      if (Sender == Form) {
        // The main form, and any form when FCloseDisactive is set, really closes: the designer
        // lets go and the message passes on. Otherwise the window is merely hidden, the designer
        // stays active and OnFormClosed reports it. Activating again shows the window.
        if ((Application && Form == Application->MainForm()) || FCloseDisactive) {
          SetActive(false);
          return false;
        }
        if (Form->HandleAllocated()) ShowWindow(Form->Handle(), SW_HIDE);
        Form->SetVisible(false);
        if (OnFormClosed) OnFormClosed(this);
        return true;
      }
      return false;
    case WM_CANCELMODE:
    case CM_CANCELMODE: CancelDrag(); return false;
    case WM_MOUSEACTIVATE:
      if (!FDesignSurface) return false;
      // A click on a hosted form must not activate it, because the surface around it holds the
      // focus and receives the keys.
      Message.Result = MA_NOACTIVATE;
      return true;
    case CM_ACTIVATE:
      if (Sender == Form && Form->ComponentState().Contains(csDesigning) && DesignerManager)
        DesignerManager->SetActiveDesigner(this);
      return false;
    case WM_WINDOWPOSCHANGED:
      // The update is posted, so that handles and scroll bars are placed after the move or size
      // has run its full course. While a single selected control is being dragged the messages are
      // left out; the end of the drag updates the marker. Without a window nothing can be posted
      // and the update runs at once.
      if ((FSelection.size() == 1 && FSelection[0] == Sender && !FDragging) || Sender == Form ||
          Sender == FRoot) {
        auto* W = dynamic_cast<TWinControl*>(Sender);
        if (W && W->HandleAllocated())
          PostMessage(W->Handle(), DeferredDesignerUpdate, 0, 0);
        else
          Sender->Perform(DeferredDesignerUpdate, 0, 0);
      }
      return false;
    case CM_HITTEST:
      if (Sender == FDesignWindow) return false;
      // Lets a control without a window be hit anywhere inside its bounds, also where its own test
      // would say no.
      Message.Result = 1;
      return true;
    case DeferredDesignerUpdate:
      // The message has two senders: a window that moved or changed size, and Notification after
      // an insertion. By the time it arrives a new component has been fully constructed and can be
      // looked at.
      FlushInserts();
      if (Sender == FRoot && Is<TCustomFrame>(FRoot) && FHostForm) {
        FHostForm->SetClientWidth(static_cast<TControl*>(FRoot)->Width());
        FHostForm->SetClientHeight(static_cast<TControl*>(FRoot)->Height());
      } else if (FDesignSurface && Sender == Form) {
        FDesignSurface->UpdateScrollBars();
        FDesignSurface->Invalidate();
      }
      // An open in-place edit stands where the handles would be drawn.
      if (!FDragging && !TextEditing()) FSelMarker->Update();
      return false;
    default: break;
  }
  return ProcessDesignMessage(Sender, Message);
}

void TqCustomFormDesigner::DrawGrid(HDC DC, TControl* Control) {
  TCustomForm* Form = GetCustomForm();
  if (!Form) return;
  const Integer CW = Control->ClientWidth(), CH = Control->ClientHeight();
  // One bitmap serves the form and all container controls. It is made again only when it is too
  // small, and then at least as large as the form's client area, so smaller controls simply copy
  // its top left part. With step 4 and a width of 18 the dots stand in columns 4, 8, 12 and 16.
  if (!FGridBitmap || FGridBitmap->GetWidth() < CW || FGridBitmap->GetHeight() < CH) {
    delete FGridBitmap;
    FGridBitmap = new TBitmap();
    const Integer W = std::max(Form->ClientWidth(), CW), H = std::max(Form->ClientHeight(), CH);
    FGridBitmap->SetSize(W, H);
    TCanvas* C = FGridBitmap->Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, W, H));
    for (Integer x = FGridStepX; x < W; x += FGridStepX)
      for (Integer y = FGridStepY; y < H; y += FGridStepY) SetPixel(C->GetHandle(), x, y, GridDotColor);
  }
  // White is the transparent colour, so the dots alone reach the target and what was painted
  // beneath them stays.
  TransparentBlt(DC, 0, 0, CW, CH, FGridBitmap->Canvas()->GetHandle(), 0, 0, CW, CH, 0xFFFFFF);
}

void TqCustomFormDesigner::PaintGrid() {
  TCustomForm* Form = GetCustomForm();
  // A data module's root has no layout, and in a partial design the surrounding form is not the
  // user's to arrange, so neither shows a grid.
  if (Form && FDisplayGrid && Form == FDesignWindow && !Is<TDataModule>(FRoot))
    DrawGrid(Form->Canvas()->GetHandle(), Form);
}

Boolean TqCustomFormDesigner::PaintControl(TControl* Control, TMessage& Message) {
  const Boolean MultiMarks = FSelection.size() >= 2 && !FDragging && FSelMarker->GetDrawMultSel() &&
                             (Contains(FSelection, Control) || !FSelMarker->GetLocal());
  auto* W = dynamic_cast<TWinControl*>(Control);
  const Boolean ControlGrid = FDisplayControlGrid && !Is<TDataModule>(FRoot) && W &&
                              W->ControlStyle().Contains(csAcceptsControls) && W != GetCustomForm();
  if (!MultiMarks && !ControlGrid && !OnDrawControl) return false;
  // A device context in WParam marks the inner WM_PAINT that this method itself performs below.
  // Letting that one pass makes the control paint itself and ends what would otherwise be an
  // endless recursion.
  if (!W || Message.WParam != 0) return false;
  PAINTSTRUCT PS;
  HDC DC = BeginPaint(W->Handle(), &PS);
  // Order of the layers: the grid, then the control's own painting, then the marks and last the
  // handler's drawing. BeginPaint is called once, here, and the control receives the finished
  // context.
  if (ControlGrid) DrawGrid(DC, W);
  Message.WParam = reinterpret_cast<WPARAM>(DC);
  W->Perform(WM_PAINT, Message.WParam, 0);
  Message.WParam = 0;
  if (MultiMarks) {
    HBRUSH B = CreateSolidBrush(GridDotColor);
    auto Mark = [&](const TRect& R) {
      for (TPoint P : {TPoint{R.Left, R.Top}, TPoint{R.Right - CornerMarkSize, R.Top},
                       TPoint{R.Left, R.Bottom - CornerMarkSize},
                       TPoint{R.Right - CornerMarkSize, R.Bottom - CornerMarkSize}}) {
        TRect M = Rect(P.X, P.Y, P.X + CornerMarkSize, P.Y + CornerMarkSize);
        FillRect(DC, &M, B);
      }
    };
    // With local marks each selected control draws squares into its own corners. Otherwise each
    // painted window draws the marks of all selected controls, converted to its own coordinates,
    // and whatever lies outside it is clipped.
    if (FSelMarker->GetLocal()) {
      Mark(W->ClientRect());
    } else {
      for (TControl* C : FSelection) {
        TPoint O = W->ScreenToClient(C->ClientToScreen({0, 0}));
        Mark(Rect(O.X, O.Y, O.X + C->ClientWidth(), O.Y + C->ClientHeight()));
      }
    }
    DeleteObject(B);
  }
  if (OnDrawControl) OnDrawControl(this, Control, DC);
  EndPaint(W->Handle(), &PS);
  return true;
}

void TqCustomFormDesigner::Modified() {
  // Reports an edit. Internal work that would call this sets FCreatingIcons first. A restore holds
  // back only the snapshot, through FRestoring in PushUndo.
  if (!GetActive() || FCreatingIcons) return;
  // New components get their icons, their design mark and their inserted notice before the
  // listeners hear of the change and before the snapshot is written.
  FlushInserts();
  FModifiedFlag = true;
  if (DesignerManager) DesignerManager->NotifyItemsModified(this);
  PlaceIcons();
  PushUndo();
}

void TqCustomFormDesigner::Notification(TPersistent* AnObject, TOperation Operation) {
  // This first part also runs for an inactive designer, since the lists and cached pointers must
  // not keep an object that has gone.
  if (Operation == opRemove && FPendingDeletes) EraseValue(*FPendingDeletes, AnObject);
  if (Operation == opRemove) EraseValue(FPendingInserts, AnObject);
  // A component freed with delete is told of only as a TComponent (its own
  // destructors have run): these are found by address, not by class.
  if (Operation == opRemove && AnObject) {
    if (FControlGroups) FControlGroups->DropControl(AnObject);
    if (FHitControl && FHitKey == AnObject) {
      FHitControl = nullptr;
      FHitKey = nullptr;
      delete FHitEditor;
      FHitEditor = nullptr;
    }
    // The edited control goes: its edit closes without storing anything.
    if (FEditedKey == AnObject) {
      FEditedKey = nullptr;
      // Cleared before the editor is closed, so nothing tries to put text back into a control that
      // is being destroyed.
      FLiveTextChanged = false;
      if (FInplaceEditor) FInplaceEditor->SetEditor(nullptr);
    }
  }
  if (!GetActive()) return;
  auto* Comp = dynamic_cast<TComponent*>(AnObject);
  if (Operation == opInsert && Comp) {
    // A component is inserted into its owner while it is still being constructed,
    // before it is of its own class: what it is can only be told once it is made.
    FPendingInserts.push_back(Comp);
    // Serves insertions that no call of Modified follows. Without a window the entry waits in the
    // list for the next FlushInserts.
    if (TCustomForm* F = GetCustomForm(); F && F->HandleAllocated())
      PostMessage(F->Handle(), DeferredDesignerUpdate, 1, 0);
    return;
  }
  if (Comp && !Is<TControl>(Comp)) {
    if (Operation == opRemove) {
      // The icon has to go with its component. The marker lets go of it before it is freed, and
      // the selection is reported only after that.
      if (TComponentIcon* I = IconOf(Comp)) {
        if (Contains(FSelection, static_cast<TControl*>(I))) {
          EraseValue(FSelection, static_cast<TControl*>(I));
          if (FSelMarker->Target() == I) FSelMarker->SetMarkTarget(nullptr);
          delete I;
          // During a restore all components are replaced, and RestoreSnapshot reports the result
          // once at its end; that is what the FRestoring tests here are for.
          if (!FRestoring) UpdateSelection();
        } else {
          if (FSelMarker->Target() == I) FSelMarker->SetMarkTarget(nullptr);
          delete I;
        }
      }
      if (Contains(FSelectedObjects, AnObject)) {
        EraseValue(FSelectedObjects, AnObject);
        if (!FRestoring) NotifySelection();
      }
    }
  } else if (!Comp && Operation == opRemove && Contains(FSelectedObjects, AnObject)) {
    EraseValue(FSelectedObjects, AnObject);
    if (!FRestoring) NotifySelection();
  }
  // Without its window or its root there is nothing left to design, so the designer switches
  // itself off and the notices below are left out.
  if (Operation == opRemove && (AnObject == FDesignWindow || AnObject == FRoot)) {
    SetActive(false);
    return;
  }
  if (Operation == opRemove) {
    // A control freed with delete is announced only as the component it was (its
    // own destructors have run), so the selection is searched by address. A
    // control's persistent part starts where the control does (the base chain
    // up to TPersistent has no other bases), so the two addresses are the same.
    auto Same = [AnObject](TControl* S) { return reinterpret_cast<TPersistent*>(S) == AnObject; };
    if (std::any_of(FSelection.begin(), FSelection.end(), Same)) {
      FSelection.erase(std::remove_if(FSelection.begin(), FSelection.end(), Same), FSelection.end());
      if (FSelMarker->Target() && Same(FSelMarker->Target())) FSelMarker->SetMarkTarget(nullptr);
      if (!FRestoring) UpdateSelection();
    } else if (FSelMarker->Target() && Same(FSelMarker->Target())) {
      FSelMarker->SetMarkTarget(nullptr);
    }
  }
  // For a component this point is reached on removal only, as insertions have returned above.
  // Icons, forms and whatever the root does not own are left out, and only the active designer
  // reports.
  if (!Is<TComponentIcon>(AnObject) && Comp && !Is<TCustomForm>(Comp) && Comp->Owner() == FRoot &&
      DesignerManager && DesignerManager->ActiveDesigner() == static_cast<IDesigner*>(this) && !FRestoring)
    DesignerManager->NotifyItemDeleted(this, Comp);
  if (OnNotification) OnNotification(this, AnObject, Operation);
}

void TqCustomFormDesigner::FlushInserts() {
  while (!FPendingInserts.empty()) {
    TPersistent* P = FPendingInserts.front();
    // Taken off the list before it is handled, because the handlers called below may insert or
    // remove components themselves and so change the list.
    FPendingInserts.erase(FPendingInserts.begin());
    auto* Comp = static_cast<TComponent*>(P);
    if (!GetActive() || !FRoot) continue;
    Boolean Owned = false;
    // The address is looked up among the root's components before the entry is used. Something
    // that has left the root since, or never belonged to it, is dropped without being touched.
    for (Integer i = 0; i < FRoot->ComponentCount() && !Owned; ++i) Owned = FRoot->Components(i) == Comp;
    if (!Owned) continue;
    if (!Is<TControl>(Comp)) CreateComponentIcon(Comp);
    if (!Is<TComponentIcon>(Comp) && !Is<TCustomForm>(Comp) && DesignerManager &&
        DesignerManager->ActiveDesigner() == static_cast<IDesigner*>(this) && !FRestoring)
      DesignerManager->NotifyItemInserted(this, Comp);
    TCustomForm* Form = GetCustomForm();
    // A form that carries no design mark, as in a partial design, does not hand it on to what is
    // inserted, so the new component is marked here.
    if (!Form || !Form->ComponentState().Contains(csDesigning)) Comp->SetDesigning(true, false);
    if (OnNotification) OnNotification(this, Comp, opInsert);
  }
}

// ---------------------------------------------------------------------------
// Names

String TqCustomFormDesigner::UniqueName(const String& BaseName) {
  String Name = BaseName;
  // A class name loses its leading T: TButton gives Button1, or Button3 while Button1 and Button2
  // are taken. Counting starts at 1 on each call, so gaps are filled again. Without a root nothing
  // can clash and the first candidate is taken.
  if (Name.size() > 1 && (Name[0] == u'T' || Name[0] == u't')) Name = Name.substr(1);
  for (Integer N = 1;; ++N) {
    String Candidate = Name + IntToStr(N);
    if (!FRoot || !FRoot->FindComponent(Candidate)) return Candidate;
  }
}

void TqCustomFormDesigner::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  // The designer's own components (menus, icons, handles) are named as any owner's.
  if (AComponent && AComponent->Owner() == this) {
    TBaseDesigner::ValidateRename(AComponent, CurName, NewName);
    return;
  }
  // A dying component gives up its name on the way out, and refusing that would break off its
  // destruction.
  if (AComponent && AComponent->ComponentState().Contains(csDestroying)) return;
  if (!CanRename(AComponent, NewName)) throw Exception(TranslateDsnText(u"Can not change name of the component"));
  // The event associations follow the component to its new name, so that a later
  // component of the old name does not inherit them.
  if (AComponent && AComponent != FRoot && !CurName.empty() && !NewName.empty() && CurName != NewName)
    RenameScriptEvents(CurName, NewName);
}

void TqCustomFormDesigner::RenameScriptEvents(const String& OldName, const String& NewName) {
  // The dot is part of the prefix, so renaming Button1 leaves Button10.OnClick alone.
  // Button1.OnClick=Go becomes Ok.OnClick=Go at the same place in the list. The root's own events
  // carry no component name and do not match.
  const String Prefix = OldName + u".";
  for (Integer i = 0; i < FScriptEvents->Count(); ++i) {
    String Key = FScriptEvents->Names(i);
    if (Key.size() > Prefix.size() && SameText(Key.substr(0, Prefix.size()), Prefix))
    {
      const String Line = NewName + u"." + Key.substr(Prefix.size()) + u"=" + FScriptEvents->ValueFromIndex(i);
      FScriptEvents->Delete(i);
      FScriptEvents->Insert(i, Line);
    }
  }
}

// ---------------------------------------------------------------------------
// Finding things under the mouse

namespace {
Boolean IsHit(TControl* C, const TPoint& P) {
  // P is in the client coordinates of the control's parent. The right and bottom edges are
  // outside: a control at 10 that is 20 wide covers 10 to 29.
  TRect B = C->BoundsRect();
  if (P.X < B.Left || P.X >= B.Right || P.Y < B.Top || P.Y >= B.Bottom) return false;
  // On a designed control the whole box counts, also for an invisible one unless its style hides
  // it. Otherwise the control must be visible and decides through its own hit test, with the point
  // relative to its corner.
  if (C->ComponentState().Contains(csDesigning) &&
      (C->Visible() || !C->ControlStyle().Contains(csNoDesignVisible)))
    return true;
  return C->Visible() && C->Perform(CM_HITTEST, 0, PointToLParam(P.X - B.Left, P.Y - B.Top)) != 0;
}
}  // namespace

TControl* TqCustomFormDesigner::ControlAtPos(TWinControl* Container, const TPoint& P) {
  if (!Container) return nullptr;
  // Two passes: windowed controls lie above graphic ones whatever their order in the list, and
  // within a pass the last child is the topmost. A hit window is searched first and answers itself
  // when none of its children is hit. P is relative to the client area of Container, and null
  // means that nothing but the container is there.
  const TPoint O = Container->ClientOrigin();
  for (Integer i = Container->ControlCount() - 1; i >= 0; --i) {
    auto* W = dynamic_cast<TWinControl*>(Container->Controls(i));
    if (!W || !IsHit(W, P)) continue;
    TPoint Inner = W->ScreenToClient({P.X + O.X, P.Y + O.Y});
    TControl* Deeper = ControlAtPos(W, Inner);
    return Deeper ? Deeper : W;
  }
  for (Integer i = Container->ControlCount() - 1; i >= 0; --i) {
    TControl* C = Container->Controls(i);
    if (!Is<TWinControl>(C) && IsHit(C, P)) return C;
  }
  return nullptr;
}

TControl* TqCustomFormDesigner::ComponentAtPos(TWinControl* Container, const TPoint& P) {
  // The handles lie over the controls and stick out beyond them, so they are tried first.
  if (TSmallRect* H = FSelMarker->HandleAt(Container->ClientToScreen(P))) return H;
  return ControlAtPos(Container, P);
}

TControl* TqCustomFormDesigner::OwnedItem(TControl* C) {
  // Climbs out of the inner parts of a compound control to the one the root owns, which is the
  // unit the user designs. Icons and handles belong to the designer and count too.
  for (TControl* X = C; X; X = X->Parent())
    if (X->Owner() == FRoot || X->Owner() == this) return X;
  return nullptr;
}

TWinControl* TqCustomFormDesigner::FirstContainer(TControl* C) {
  for (TControl* X = C; X; X = X->Parent()) {
    // The design window ends the climb even if its style does not accept controls, so nothing is
    // ever put outside the design.
    if (X == FDesignWindow) return FDesignWindow;
    if (auto* W = dynamic_cast<TWinControl*>(X); W && W->ControlStyle().Contains(csAcceptsControls)) return W;
  }
  return FDesignWindow;
}

TWinControl* TqCustomFormDesigner::ItemParent() const {
  return FSelection.empty() ? nullptr : FSelection[0]->Parent();
}

// ---------------------------------------------------------------------------
// Mouse

void TqCustomFormDesigner::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TBaseDesigner::MouseDown(Button, Shift, X, Y);
  // Below, the press settles what is dragged and leaves it in FDragMode: 1 a selection rectangle,
  // 2 a move, 3 sizing by a handle, 4 placing a component of the palette class. X and Y are
  // relative to the design window. Item is the unit that was hit; Clicked is the same, except that
  // a handle is replaced by the control it belongs to.
  if (FDragging) return;
  if (FDesignSurface) {
    // The focus goes to the surface or to the form, so that the keys that follow reach the
    // designer.
    if (FDesignSurface->HandleAllocated() && !FDesignSurface->Focused()) FDesignSurface->SetFocus();
  } else if (TCustomForm* Form = GetCustomForm()) {
    if (Form->HandleAllocated() && FDesignWindow && !FDesignWindow->Focused()) Form->SetFocus();
  }
  TControl* C = ComponentAtPos(FDesignWindow, {X, Y});
  if (auto* Cap = dynamic_cast<TComponentCaption*>(C)) C = Cap->Icon();
  // A subcomponent is part of its owner and is not selected on its own, so the owner takes its
  // place.
  if (C && C->ComponentStyle().Contains(csSubComponent))
    if (auto* Host = dynamic_cast<TControl*>(C->Owner())) C = Host;
  TControl* Item = OwnedItem(C);
  auto* Handle = dynamic_cast<TSmallRect*>(Item);
  TControl* Clicked = Handle ? FSelMarker->Target() : Item;
  // What may not be selected is treated like empty background, so in multiple selection a
  // rectangle can be started on top of it.
  if (Item && !Handle && !CanSelect(ItemComponent(Item))) Item = Clicked = nullptr;
  if (FTabOrderIcons->IsMarking()) {
    // While the tab order is being marked, a press that the marker accepts goes no further; any
    // other press ends the marking and then has its usual meaning.
    if (Is<TWinControl>(C) && FTabOrderIcons->MarkerClicked(C)) return;
    FTabOrderIcons->StopMarking();
  }
  // An edit under way is stored before the press can select something else or open another edit.
  EndTextEdit(true);
  if (Item && !Handle && Button == mbLeft && BeginTextEdit(Item, {X, Y})) return;
  if (Button == mbRight) {
    // A right press on an unselected item selects it first, so the menu acts on what is under the
    // mouse. On a selected item the whole selection stays.
    if (Clicked && !Contains(FSelection, Clicked) && Clicked != FSelMarker->Target()) SelectItem(Clicked, false);
    if (!FReadOnly) {
      TPoint S = ControlToScreen(FDesignWindow, {X, Y});
      ShowLocalMenu(S.X, S.Y);
    }
    return;
  }
  if (Handle) {
    Item = FSelMarker->Target();
    if (FSelection.size() != 1) SelectItem(Item, false);
    if (!CanResize(ItemComponent(Item))) return;
    FDragHandle = Handle->Slot();
    FDragMode = 3;
    // Sizing starts from the handle's centre, wherever inside it the press was.
    const Integer G = FSelMarker->GetGrabSize();
    // X and Y are replaced as well, so the drag is measured from the handle's centre. A press
    // beside the centre would otherwise make the edge jump by that distance on the first move.
    TPoint Centre = ScreenToControl(FDesignWindow, Handle->ClientToScreen({G / 2, G / 2}));
    X = Centre.X;
    Y = Centre.Y;
  } else if (DesignerManager && DesignerManager->PaletteClass()) {
    if (FReadOnly) return;
    FDragMode = 4;
  } else if (FMultiSelect) {
    FDragMode = 1;
    if (Item && !Shift.Contains(ssCtrl)) {
      // Shift takes the item out of the selection or adds it together with its group, and no drag
      // begins.
      if (Shift.Contains(ssShift)) {
        if (Contains(FSelection, Item)) {
          EraseValue(FSelection, Item);
        } else {
          FSelection.push_back(Item);
          FControlGroups->ExtendSelection(FSelection, false);
        }
        UpdateSelection();
        return;
      }
      Boolean Changed = !FSelectedObjects.empty();
      if (!Contains(FSelection, Item)) {
        SelectItem(Item, false);
      } else {
        // A move works within one parent, because the offset and the feedback belong to one
        // container. Pressing a selected item therefore drops the selected items of other parents.
        std::vector<TControl*> Kept;
        for (TControl* S : FSelection)
          if (S->Parent() == Item->Parent()) Kept.push_back(S);
        if (Kept.size() != FSelection.size()) Changed = true;
        FSelection = Kept;
        if (Changed) UpdateSelection();
      }
      FDragMode = 2;
      // One movable item is enough for a drag to begin. FinishDrag asks each item again, and those
      // that may not move stay where they are.
      Boolean Any = false;
      for (TControl* S : FSelection) Any = Any || CanMove(ItemComponent(S));
      if (!Any) return;
    }
  } else {
    if (Clicked && !Contains(FSelection, Clicked)) SelectItem(Clicked, false);
    FDragMode = 2;
    Boolean Any = false;
    for (TControl* S : FSelection) Any = Any || CanMove(ItemComponent(S));
    if (!Any) return;
  }
  if (Shift.Contains(ssDouble) && Button == mbLeft) {
    FDragMode = 0;
    // A double click edits instead of dragging. With several items selected EditTarget answers
    // null and nothing happens.
    if (TComponent* T = EditTarget()) Edit(T);
    return;
  }
  FCurrentContainer = FDesignWindow;
  // Ctrl over an item starts the rectangle inside the container found there. This is how children
  // of a panel are selected, since SelectInRect looks at the direct children of one container.
  if (FDragMode == 1 && Shift.Contains(ssCtrl) && Item) {
    FCurrentContainer = FirstContainer(Item);
  } else if (FDragMode == 4) {
    if (C) FCurrentContainer = FirstContainer(C);
    if (FSnapToGrid) {
      // Integer division puts the first corner on the grid line at or before the point: with step
      // 4 the position 18 becomes 16.
      X = FGridStepX * (X / FGridStepX);
      Y = FGridStepY * (Y / FGridStepY);
    }
  } else if ((FDragMode == 2 || FDragMode == 3) && Item && Item->Parent()) {
    FCurrentContainer = Item->Parent();
  }
  StartDrag(X, Y);
}

void TqCustomFormDesigner::StartDrag(Integer X, Integer Y) {
  // LockControls bars moving and sizing by the mouse. Selection rectangles and new components are
  // still possible.
  if (FLockControls && (FDragMode == 2 || FDragMode == 3)) {
    FDragMode = 0;
    return;
  }
  FDragging = true;
  if (FBDSStyle && FDragMode == 2) {
    // In this style a move shows ghosts, and the controls stay in place until FinishDrag. An
    // icon's caption is a control of its own, so it gets a ghost of its own.
    for (TControl* S : FSelection) {
      if (!CanMove(ItemComponent(S)) || !S->Parent()) continue;
      TPoint P = S->Parent()->ClientToScreen({S->Left(), S->Top()});
      if (IsRightToLeft(S->Parent())) P.X += S->Width();
      FGhosts.push_back(new TDraggedControl(S, P));
      if (auto* I = dynamic_cast<TComponentIcon*>(S); I && I->Caption())
        FGhosts.push_back(new TDraggedControl(I->Caption(), I->Caption()->Parent()->ClientToScreen(
                                                                {I->Caption()->Left(), I->Caption()->Top()})));
    }
  }
  // Live sizing changes the control itself, so its bounds are kept: CancelDrag puts them back, and
  // FinishDrag compares with them to see whether anything has changed.
  if (FDragMode == 3 && FSelMarker->Target()) FStartRect = FSelMarker->Target()->BoundsRect();
  // Left and Top stay at the press point for the whole drag while Right and Bottom follow the
  // mouse. Their difference is the total offset so far, and it may be negative.
  FDragRect = Rect(X, Y, X, Y);
  if (FDesignWindow->HandleAllocated()) SetCapture(FDesignWindow->Handle());
  // Keeps the pointer inside the container, so a drag cannot leave it. EndDrag frees the cursor
  // again.
  if (FDragParentLimit && FCurrentContainer) {
    TPoint O = FCurrentContainer->ClientToScreen({0, 0});
    TRect R = Rect(O.X, O.Y, O.X + FCurrentContainer->ClientWidth(), O.Y + FCurrentContainer->ClientHeight());
    ClipCursor(&R);
  }
  ShowDesignHint();
  // The handles go and the container repaints before the first inverted frame is drawn. A repaint
  // that came later would wipe out part of the frame, and drawing it again to erase it would leave
  // traces.
  FSelMarker->HideHandles();
  if (FCurrentContainer) FCurrentContainer->Update();
  DrawDragFeedback();
  TPoint Snap{100, 100};
  ShowGuidelines(FDragRect, false, Snap);
}

void TqCustomFormDesigner::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (!FDragging) {
    TControl* Raw = ComponentAtPos(FDesignWindow, {X, Y});
    TControl* C = OwnedItem(Raw);
    // Over a grab handle the handle's own cursor shows.
    if (!(Is<TSmallRect>(C) && !FSelMarker->GetLocked())) {
      if (C && !Is<TSmallRect>(C) && TextEditHitTest(C, {X, Y})) ::SetCursor(CursorHandle(crIBeam));
      SetHintComponent(C);
    }
  } else {
    TControl* T = FSelMarker->Target();
    const Boolean OldProportional = FProportional;
    // Ctrl keeps the proportions while sizing. A width or height of 0 is excluded because
    // SizingRect divides by both.
    FProportional = FDragMode == 3 && Shift.Contains(ssCtrl) && T && T->Width() != 0 && T->Height() != 0;
    TPoint Snap{100, 100};
    const Boolean Align = (FDragMode == 2 || FDragMode == 3) && FAutoAlign;
    if (Align) {
      // Only asks how far away the nearest alignment is. Snap returns up to 2 pixels per axis, or
      // stays at 100 when nothing is near. A left edge at 52 close to one at 50 gives 2, and X is
      // then reduced by 2.
      ShowGuidelines(Rect(FDragRect.Left, FDragRect.Top, X, Y), true, Snap);
      if (Snap.X != 0 && std::abs(Snap.X) <= 2) {
        X -= Snap.X;
        Snap.X = 0;
      }
      if (Snap.Y != 0 && std::abs(Snap.Y) <= 2) {
        Y -= Snap.Y;
        Snap.Y = 0;
      }
    }
    if (FSnapToGrid && FDragMode != 1) {
      // An axis aligned with another control has a Snap of 0 and is not pulled back to the grid.
      // Otherwise the offset, not the position, is cut to whole steps: starting at 10, a pointer
      // at 19 with step 4 gives 10 + 8 = 18.
      if (Snap.X != 0) X = FDragRect.Left + ((X - FDragRect.Left) / FGridStepX) * FGridStepX;
      if (Snap.Y != 0) Y = FDragRect.Top + ((Y - FDragRect.Top) / FGridStepY) * FGridStepY;
    }
    if (!(X == FDragRect.Right && Y == FDragRect.Bottom && OldProportional == FProportional)) {
      const Boolean NewProportional = FProportional;
      // An inverted frame disappears only when it is drawn a second time exactly as before. The
      // old rectangle and the old proportional flag are therefore in force for the first call, the
      // new ones for the second.
      FProportional = OldProportional;
      DrawDragFeedback();
      FProportional = NewProportional;
      FDragRect.Right = X;
      FDragRect.Bottom = Y;
      TPoint S2{100, 100};
      if (Align) ShowGuidelines(FDragRect, false, S2);
      ShowDesignHint();
      if (FCurrentContainer) FCurrentContainer->Update();
      DrawDragFeedback();
    }
  }
  TBaseDesigner::MouseMove(Shift, X, Y);
}

void TqCustomFormDesigner::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDragging) {
    // EndDrag takes the feedback away but leaves FDragMode and FDragRect alone, since FinishDrag
    // needs both to carry out the result.
    EndDrag();
    FinishDrag(Shift);
    FSelMarker->Update();
    UpdateStaticGuidelines();
  }
  TBaseDesigner::MouseUp(Button, Shift, X, Y);
}

void TqCustomFormDesigner::DrawDragFeedback() {
  if (!FCurrentContainer) return;
  // Frames are drawn with R2_NOTXORPEN, so a second call with the same values erases the first. In
  // the BDS style a move shifts the ghosts by the total offset and sizing changes the control at
  // once; both set a result and do not add to it, so repeated calls do no harm.
  Integer DX = FDragRect.Right - FDragRect.Left, DY = FDragRect.Bottom - FDragRect.Top;
  if (IsRightToLeft(FCurrentContainer)) DX = -DX;
  if (FBDSStyle) {
    if (FDragMode == 3 && FSelMarker->Target()) FSelMarker->Target()->SetBoundsRect(SizingRect(FDragRect.Right, FDragRect.Bottom));
    if (FDragMode == 2)
      for (TDraggedControl* G : FGhosts) G->MoveBy(DX, DY);
    if (FDragMode != 1 && FDragMode != 4) return;
  }
  if (!FCurrentContainer->HandleAllocated()) return;
  HDC DC = GetDC(FCurrentContainer->Handle());
  SetROP2(DC, R2_NOTXORPEN);
  HPEN Pen = CreatePen(FDragMode == 1 ? PS_DOT : PS_SOLID, FDragMode == 1 ? 1 : 2, 0);
  HGDIOBJ OldPen = SelectObject(DC, Pen);
  HGDIOBJ OldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
  SetBkMode(DC, TRANSPARENT);
  auto Frame = [&](const TRect& R) { Rectangle(DC, R.Left, R.Top, R.Right, R.Bottom); };
  if (FDragMode == 1 || FDragMode == 4) {
    TRect R = FDragRect;
    NormalizeRect(R);
    // FDragRect is relative to the design window while the device context belongs to the
    // container, so the corner goes from one to the other by way of the screen.
    TPoint A = FCurrentContainer->ScreenToClient(FDesignWindow->ClientToScreen({R.Left, R.Top}));
    Frame(Rect(A.X, A.Y, A.X + R.Width(), A.Y + R.Height()));
  } else if (FDragMode == 2) {
    for (TControl* S : FSelection)
      if (CanMove(ItemComponent(S))) {
        TRect B = S->BoundsRect();
        OffsetRect(B, DX, DY);
        Frame(B);
      }
  } else if (FDragMode == 3) {
    Frame(SizingRect(FDragRect.Right, FDragRect.Bottom));
  }
  SelectObject(DC, OldBrush);
  SelectObject(DC, OldPen);
  DeleteObject(Pen);
  ReleaseDC(FCurrentContainer->Handle(), DC);
}

TRect TqCustomFormDesigner::SizingRect(Integer X, Integer Y) {
  TControl* T = FSelMarker->Target();
  if (!T) return TRect();
  // Replaces only the edges that the handle moves and takes the others from the control as it
  // stands. Handles 1 to 4 are the corners top left, bottom right, top right and bottom left; 5 to
  // 8 are the top, bottom, left and right sides.
  TPoint P = FCurrentContainer ? FCurrentContainer->ScreenToClient(FDesignWindow->ClientToScreen({X, Y})) : TPoint{X, Y};
  TRect R = T->BoundsRect();
  switch (FDragHandle) {
    case 1: R.Left = P.X; R.Top = P.Y; break;
    case 2: R.Right = P.X; R.Bottom = P.Y; break;
    case 3: R.Right = P.X; R.Top = P.Y; break;
    case 4: R.Left = P.X; R.Bottom = P.Y; break;
    case 5: R.Top = P.Y; break;
    case 6: R.Bottom = P.Y; break;
    case 7: R.Left = P.X; break;
    case 8: R.Right = P.X; break;
    default: break;
  }
  if (FProportional) {
    const Integer W = T->Width(), H = T->Height();
    // On a side handle the other dimension follows the dragged one: 100 by 50 pulled to a height
    // of 80 becomes 160 by 80.
    if (FDragHandle == 5 || FDragHandle == 6) {
      R.Right = R.Left + W * (R.Bottom - R.Top) / H;
    } else if (FDragHandle == 7 || FDragHandle == 8) {
      R.Bottom = R.Top + H * (R.Right - R.Left) / W;
    } else {
      // On a corner the smaller scale leads and the opposite corner stays fixed. 100 by 50 pulled
      // to 180 by 60 has the scales 1.8 and 1.2, so the width follows the height and the result is
      // 120 by 60.
      const double Sx = double(R.Right - R.Left) / W, Sy = double(R.Bottom - R.Top) / H;
      const Boolean WidthFollows = Sx >= Sy;
      switch (FDragHandle) {
        case 1:
          if (WidthFollows) R.Left = R.Right - RoundEven(W * Sy); else R.Top = R.Bottom - RoundEven(H * Sx);
          break;
        case 2:
          if (WidthFollows) R.Right = R.Left + RoundEven(W * Sy); else R.Bottom = R.Top + RoundEven(H * Sx);
          break;
        case 3:
          if (WidthFollows) R.Right = R.Left + RoundEven(W * Sy); else R.Top = R.Bottom - RoundEven(H * Sx);
          break;
        case 4:
          if (WidthFollows) R.Left = R.Right - RoundEven(W * Sy); else R.Bottom = R.Top + RoundEven(H * Sx);
          break;
        default: break;
      }
    }
  }
  // Dragging past the opposite edge turns the rectangle over; callers get it with Left before
  // Right and Top before Bottom.
  NormalizeRect(R);
  return R;
}

void TqCustomFormDesigner::FinishDrag(TShiftState Shift) {
  ClearGuidelines();
  // Copied and cleared at once, so that code run by the changes below does not find a mode left
  // over from the finished drag.
  const Integer Mode = FDragMode;
  FDragMode = 0;
  switch (Mode) {
    case 1: SelectInRect(FDragRect, FCurrentContainer, Shift.Contains(ssShift)); break;
    case 2: {
      Integer DX = FDragRect.Right - FDragRect.Left, DY = FDragRect.Bottom - FDragRect.Top;
      if (FCurrentContainer && IsRightToLeft(FCurrentContainer)) DX = -DX;
      // A click without movement is no edit: nothing is reported and no snapshot is taken.
      if (DX == 0 && DY == 0) {
        FSelMarker->Update();
        break;
      }
      for (TControl* S : FSelection)
        if (CanMove(ItemComponent(S))) S->SetBounds(S->Left() + DX, S->Top() + DY, S->Width(), S->Height());
      UpdateCornerMarks();
      Modified();
      break;
    }
    case 3: {
      TControl* T = FSelMarker->Target();
      if (!T) break;
      if (FBDSStyle) {
        // Live sizing has already given the control its size, so only a real difference from the
        // start counts as an edit.
        if (T->BoundsRect() != FStartRect) Modified();
      } else {
        FDragMode = 3;
        TRect R = SizingRect(FDragRect.Right, FDragRect.Bottom);
        FDragMode = 0;
        if (R == T->BoundsRect()) {
          FSelMarker->Update();
        } else {
          T->SetBoundsRect(R);
          FSelMarker->Update();
          Modified();
        }
      }
      break;
    }
    case 4: {
      TRect R = FDragRect;
      NormalizeRect(R);
      TPoint P = FCurrentContainer->ScreenToClient(FDesignWindow->ClientToScreen({R.Left, R.Top}));
      // A plain click leaves an empty rectangle, and CreateComponent then keeps the size the class
      // starts with. The palette class is given up afterwards unless it is being kept.
      TComponentClass Cls = DesignerManager ? DesignerManager->PaletteClass() : nullptr;
      if (Cls)
        if (TComponent* C = CreateComponent(Cls, FCurrentContainer, P.X, P.Y, R.Width(), R.Height()))
          SelectItem(C, false);
      if (DesignerManager) DesignerManager->ResetPaletteClass();
      break;
    }
    default: break;
  }
}

void TqCustomFormDesigner::SelectInRect(const TRect& RIn, TWinControl* Container, Boolean Additive) {
  if (!Container) return;
  TRect R = RIn;
  NormalizeRect(R);
  TPoint A = Container->ScreenToClient(FDesignWindow->ClientToScreen({R.Left, R.Top}));
  R = Rect(A.X, A.Y, A.X + R.Width(), A.Y + R.Height());
  if (!Additive) FSelection.clear();
  // Takes the direct children of the container that the rectangle touches, even in part. The owner
  // test leaves out inner parts of compound controls, while icons, owned by the designer, are let
  // in by name of their class.
  for (Integer i = 0; i < Container->ControlCount(); ++i) {
    TControl* C = Container->Controls(i);
    if (Is<TSmallRect>(C) || Is<TComponentCaption>(C)) continue;
    if (C->Owner() != FRoot && !Is<TComponentIcon>(C)) continue;
    TRect B = C->BoundsRect(), I;
    if (!IntersectRect(I, B, R)) continue;
    if (!CanSelect(ItemComponent(C))) continue;
    // Removed before it is added, so an item selected earlier is not listed twice; it moves to the
    // end instead.
    EraseValue(FSelection, C);
    FSelection.push_back(C);
  }
  UpdateSelection();
}

void TqCustomFormDesigner::EndDrag() {
  if (!FDragging) return;
  // Erases the last frame, and must run while FDragMode, FDragRect and the container still
  // describe it.
  DrawDragFeedback();
  ReleaseCapture();
  ClipCursor(nullptr);
  ClearGuidelines();
  FDragging = false;
  HideDesignHint();
  if (FBDSStyle && FDragMode == 2) {
    for (TDraggedControl* G : FGhosts) delete G;
    FGhosts.clear();
  }
}

void TqCustomFormDesigner::CancelDrag() {
  const Boolean Was = FDragging;
  EndDrag();
  // Live sizing has changed the control already, so its old bounds are put back. A move needs no
  // such step, as up to now only ghosts or frames have moved.
  if (Was && FBDSStyle && FDragMode == 3 && FSelMarker->Target()) FSelMarker->Target()->SetBoundsRect(FStartRect);
  if (Was) FDragMode = 0;
  if (FSelMarker) FSelMarker->Update();
}

// ---------------------------------------------------------------------------
// Guidelines

void TqCustomFormDesigner::ClearGuidelines() {
  for (TAlignRuler* R : FGuidelines) delete R;
  FGuidelines.clear();
}

void TqCustomFormDesigner::ShowGuidelines(const TRect& DR, Boolean QueryOnly, TPoint& Snap) {
  // Compares the first selected control, moved or sized as DR says, with the other controls of the
  // design in up to six ways. Snap returns the smallest distance per axis, at most 2 pixels and
  // smaller than the value passed in; callers pass 100 for none. With QueryOnly the rulers on
  // screen stay untouched; otherwise they are rebuilt for exact matches.
  if (FSelection.empty() || !FDesignWindow) return;
  if (!QueryOnly) ClearGuidelines();
  const Integer Mode = FDragging ? FDragMode : 0;
  const TGuidelinesStyles& St = FGuidelinesStyle;
  Boolean Allowed = false;
  if (Mode == 0) Allowed = St.Contains(glKeyboard) || St.Contains(glStatic);
  if (Mode == 2) Allowed = St.Contains(glMouse) && St.Contains(glMoving);
  if (Mode == 3) Allowed = St.Contains(glMouse) && St.Contains(glSizing);
  if (!Allowed) return;
  if (FSelection.size() >= 2 && !St.Contains(glMultipleSel)) return;
  TControl* First = FSelection[0];
  TRect R;
  // The order, here and in BySlot, is left edge, horizontal middle line, right edge, top edge,
  // vertical middle line, bottom edge.
  Boolean Kinds[6] = {true, true, true, true, true, true};
  if (Mode == 3) {
    TRect S = SizingRect(DR.Right, DR.Bottom);
    TWinControl* P = First->Parent();
    TPoint O = P ? P->ClientToScreen({0, 0}) : TPoint{0, 0};
    R = Rect(S.Left + O.X, S.Top + O.Y, S.Right + O.X, S.Bottom + O.Y);
    // The first index is the handle. Only the edges it moves and the middle lines shifted by them
    // are compared: handle 5 moves the top, so the top and the horizontal middle line count.
    static const Boolean BySlot[9][6] = {{true, true, true, true, true, true},
                                         {true, true, false, true, true, false},
                                         {false, true, true, false, true, true},
                                         {false, true, true, true, true, false},
                                         {true, true, false, false, true, true},
                                         {false, true, false, true, false, false},
                                         {false, true, false, false, false, true},
                                         {true, false, false, false, true, false},
                                         {false, false, true, false, true, false}};
    for (int k = 0; k < 6; ++k) Kinds[k] = BySlot[FDragHandle >= 0 && FDragHandle <= 8 ? FDragHandle : 0][k];
  } else {
    Integer DX = DR.Right - DR.Left, DY = DR.Bottom - DR.Top;
    if (FCurrentContainer && IsRightToLeft(FCurrentContainer)) DX = -DX;
    TPoint O = First->Parent() ? First->Parent()->ClientToScreen({First->Left(), First->Top()})
                               : First->ClientToScreen({0, 0});
    R = Rect(O.X + DX, O.Y + DY, O.X + DX + First->Width(), O.Y + DY + First->Height());
  }
  const TGuidelinesStyle KindStyle[6] = {glLeft, glHCenter, glRight, glTop, glVCenter, glBottom};
  const std::unordered_set<TControl*> Selected(FSelection.begin(), FSelection.end());
  for (int K = 0; K < 6; ++K) {
    if (!Kinds[K] || !St.Contains(KindStyle[K])) continue;
    std::function<void(TControl*)> Test = [&](TControl* C) {
      // A control that is selected, invisible or not the root's own ends its branch of the walk.
      // Controls inside a dragged panel are therefore not compared with the panel, whose movement
      // they share.
      const Boolean Candidate = (C->Owner() == FRoot || C == FRoot) && !Selected.count(C) && C->Visible();
      if (!Candidate) return;
      TPoint O = C->Parent() ? C->Parent()->ClientToScreen({C->Left(), C->Top()}) : C->ClientToScreen({0, 0});
      TRect S = Rect(O.X, O.Y, O.X + C->Width(), O.Y + C->Height());
      Integer D = 0;
      switch (K) {
        case 0: D = R.Left - S.Left; break;
        // The middles are compared as sums and halved once: 10 to 30 against 12 to 30 gives (40 -
        // 42) / 2 = -1.
        case 1: D = ((R.Top + R.Bottom) - (S.Top + S.Bottom)) / 2; break;
        case 2: D = R.Right - S.Right; break;
        case 3: D = R.Top - S.Top; break;
        case 4: D = ((R.Left + R.Right) - (S.Left + S.Right)) / 2; break;
        default: D = R.Bottom - S.Bottom; break;
      }
      // Left and right edges and the vertical middle line are matters of X, the other three of Y.
      Integer& Axis = (K == 0 || K == 2 || K == 4) ? Snap.X : Snap.Y;
      if (std::abs(D) <= 2 && std::abs(D) < std::abs(Axis)) Axis = D;
      if (D == 0 && !QueryOnly) {
        const TRect Span = Rect(std::min(R.Left, S.Left), std::min(R.Top, S.Top), std::max(R.Right, S.Right),
                                std::max(R.Bottom, S.Bottom));
        TRect Line;
        Boolean Vertical = true;
        switch (K) {
          case 0: Line = Rect(S.Left, Span.Top, S.Left + 1, Span.Bottom); break;
          case 2: Line = Rect(S.Right - 1, Span.Top, S.Right, Span.Bottom); break;
          case 3: Line = Rect(Span.Left, S.Top, Span.Right, S.Top + 1); Vertical = false; break;
          case 5: Line = Rect(Span.Left, S.Bottom - 1, Span.Right, S.Bottom); Vertical = false; break;
          case 1: {
            const Integer Mid = (S.Top + S.Bottom) / 2;
            // The line through the middles runs over the stretch that both controls share, or,
            // when they stand apart, over the gap: 0 to 50 and 80 to 120 give A = 80 and B = 50,
            // swapped to 50 to 80.
            Integer A = std::max(R.Left, S.Left), B = std::min(R.Right, S.Right);
            if (A > B) std::swap(A, B);
            Line = Rect(A, Mid, B, Mid + 1);
            Vertical = false;
            break;
          }
          default: {
            const Integer Mid = (S.Left + S.Right) / 2;
            Integer A = std::max(R.Top, S.Top), B = std::min(R.Bottom, S.Bottom);
            if (A > B) std::swap(A, B);
            Line = Rect(Mid, A, Mid + 1, B);
            break;
          }
        }
        const TColor Colour = (K == 1 || K == 4) ? clGreen : clBlue;
        // A match that continues a ruler of the same colour on the same line lengthens that ruler,
        // if the two touch or overlap, so rulers do not pile up on one another.
        for (TAlignRuler* Old : FGuidelines) {
          TRect L = Old->Line();
          if (Old->Color() != Colour) continue;
          if (Vertical && L.Width() <= 1 && L.Left == Line.Left && L.Top <= Line.Bottom && Line.Top <= L.Bottom) {
            Old->SetLine(Rect(L.Left, std::min(L.Top, Line.Top), L.Right, std::max(L.Bottom, Line.Bottom)));
            return;
          }
          if (!Vertical && L.Height() <= 1 && L.Top == Line.Top && L.Left <= Line.Right && Line.Left <= L.Right) {
            Old->SetLine(Rect(std::min(L.Left, Line.Left), L.Top, std::max(L.Right, Line.Right), L.Bottom));
            return;
          }
        }
        // Without glMultiple the first ruler found stays the only one.
        if (FGuidelines.empty() || St.Contains(glMultiple)) FGuidelines.push_back(new TAlignRuler(Line, Colour));
        return;
      }
      if (auto* W = dynamic_cast<TWinControl*>(C))
        for (Integer i = 0; i < W->ControlCount(); ++i) Test(W->Controls(i));
    };
    for (Integer i = 0; i < FDesignWindow->ControlCount(); ++i) Test(FDesignWindow->Controls(i));
  }
  // Shown after all comparisons, when each ruler has reached its full length.
  if (!QueryOnly)
    for (TAlignRuler* G : FGuidelines) G->ShowRuler();
}

void TqCustomFormDesigner::UpdateStaticGuidelines() {
  // During a drag MouseMove looks after the rulers, and this method must not clear them.
  if (FDragging) return;
  const Boolean Ctrl = IsKeyDown(VK_CONTROL), Shift = IsKeyDown(VK_SHIFT);
  const TGuidelinesStyles& St = FGuidelinesStyle;
  // The keys match KeyDown: Ctrl stands for moving by the arrows and Shift for sizing, each shown
  // if the keyboard style and its own style are set. With glStatic the rulers stand while neither
  // key is held.
  const Boolean Show = (((Ctrl && St.Contains(glMoving)) || (Shift && St.Contains(glSizing))) &&
                        St.Contains(glKeyboard)) ||
                       (St.Contains(glStatic) && !Ctrl && !Shift);
  if (Show && !FSelection.empty() && FDesignWindow && FDesignWindow->Focused()) {
    TPoint Snap{100, 100};
    ShowGuidelines(TRect(), false, Snap);
  } else {
    ClearGuidelines();
  }
}

// ---------------------------------------------------------------------------
// Keys

Boolean TqCustomFormDesigner::KeyboardMayChange(TControl* Item) {
  // Keyboard moves and sizes obey the same locks as the mouse, except LockControls.
  TComponent* C = ItemComponent(Item);
  return !FReadOnly && CanMove(C);
}

void TqCustomFormDesigner::MoveSelectionBy(Integer DX, Integer DY) {
  // Asked for each item separately, so the movable part of a mixed selection moves and the rest
  // stays.
  for (TControl* S : FSelection)
    if (KeyboardMayChange(S)) S->SetBounds(S->Left() + DX, S->Top() + DY, S->Width(), S->Height());
}

void TqCustomFormDesigner::SizeSelectionBy(Integer DW, Integer DH) {
  for (TControl* S : FSelection)
    if (!FReadOnly && CanResize(ItemComponent(S))) S->SetBounds(S->Left(), S->Top(), S->Width() + DW, S->Height() + DH);
}

void TqCustomFormDesigner::KeyDown(Word& Key, TShiftState Shift) {
  TBaseDesigner::KeyDown(Key, Shift);
  const Boolean Ctrl = Shift.Contains(ssCtrl), Sh = Shift.Contains(ssShift);
  switch (Key) {
    case VK_TAB: {
      if (!FRoot || FRoot->ComponentCount() == 0) break;
      Integer Start = 0;
      // Tab starts behind the first selected component in creation order and wraps round: with 5
      // components and index 4 selected Start is 5, and 5 % 5 leads back to the first. Components
      // without an item on the surface are passed over.
      if (!FSelection.empty()) {
        TComponent* C = ItemComponent(FSelection[0]);
        Start = C && C->Owner() == FRoot ? C->ComponentIndex() + 1 : 0;
      }
      for (Integer n = 0; n < FRoot->ComponentCount(); ++n) {
        TComponent* C = FRoot->Components((Start + n) % FRoot->ComponentCount());
        if (C != FHostForm && (Is<TControl>(C) || IconOf(C))) {
          SelectItem(C, true);
          break;
        }
      }
      break;
    }
    case VK_SHIFT:
    case VK_CONTROL: UpdateStaticGuidelines(); break;
    case VK_ESCAPE:
      if (DesignerManager && DesignerManager->PaletteClass() && !FDragging) {
        // A class chosen on the palette is given up before anything else.
        DesignerManager->SetPaletteClass(nullptr);
      } else if (FTabOrderIcons->IsMarking()) {
        FTabOrderIcons->StopMarking();
      } else if (FDragging) {
        CancelDrag();
      } else if (!FSelection.empty()) {
        // Escape climbs one level: the parent of the first selected item becomes the selection, or
        // nothing when that parent is the design window.
        TWinControl* P = FSelection[0]->Parent();
        FSelection.clear();
        if (P && P != FDesignWindow) FSelection.push_back(P);
        UpdateSelection();
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      const Integer DX = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
      const Integer DY = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
      // Ctrl moves by one pixel, Ctrl with Shift by one grid step, Shift alone changes the size by
      // one pixel, and a plain arrow selects a neighbour. Each press that moves or sizes is an
      // edit with a snapshot of its own.
      if (Ctrl) {
        MoveSelectionBy(DX * (Sh ? FGridStepX : 1), DY * (Sh ? FGridStepY : 1));
        UpdateStaticGuidelines();
        Modified();
      } else if (Sh) {
        SizeSelectionBy(DX, DY);
        UpdateStaticGuidelines();
        Modified();
      } else {
        NavigateByArrow(Key);
      }
      break;
    }
    case VK_INSERT:
      if (Ctrl)
        CopySelection();
      else if (Sh)
        PasteSelection();
      break;
    case VK_DELETE: DeleteSelection(); break;
    case VK_RETURN:
      // The point (-1, -1) says that the edit was started from the keyboard, so the whole text is
      // selected and no clicked character is looked for.
      if (FSelection.size() == 1 && !IsServiceWindow(FSelection[0])) BeginTextEdit(FSelection[0], {-1, -1});
      break;
    case VK_F4:
      if (Ctrl) SetActive(false);
      break;
    default: break;
  }
  FSelMarker->Update();
  // The listeners get the key after the designer has acted on it.
  if (DesignerManager) DesignerManager->DsnKeyDown(this, Key, Shift);
}

void TqCustomFormDesigner::KeyUp(Word& Key, TShiftState Shift) {
  TBaseDesigner::KeyUp(Key, Shift);
  if (Key == VK_SHIFT || Key == VK_CONTROL) UpdateStaticGuidelines();
}

void TqCustomFormDesigner::KeyPress(Char& Key) {
  TBaseDesigner::KeyPress(Key);
  if (DesignerManager) DesignerManager->DsnKeyPress(this, Key);
}

void TqCustomFormDesigner::NavigateByArrow(Word Key) {
  TPoint C;
  TWinControl* Parent;
  if (!FSelection.empty()) {
    TRect U = FSelection[0]->BoundsRect();
    // The search starts from the middle of the box around all selected items and looks among the
    // children of the first one's parent. With nothing selected it starts from the middle of the
    // design window.
    for (TControl* S : FSelection) UnionRect(U, U, S->BoundsRect());
    C = {(U.Left + U.Right) / 2, (U.Top + U.Bottom) / 2};
    Parent = FSelection[0]->Parent();
  } else {
    C = {FDesignWindow->Width() / 2, FDesignWindow->Height() / 2};
    Parent = FDesignWindow;
  }
  if (!Parent) return;
  TControl* Best = nullptr;
  Integer BestScore = 10000;
  for (Integer i = 0; i < Parent->ControlCount(); ++i) {
    TControl* K = Parent->Controls(i);
    if (FSelection.size() == 1 && K == FSelection[0]) continue;
    if (IsServiceWindow(K) && !Is<TComponentIcon>(K)) continue;
    if (K->Owner() != FRoot && !Is<TComponentIcon>(K)) continue;
    if (!CanSelect(ItemComponent(K))) continue;
    // The score is the distance along the arrow plus the square of the sideways distance divided
    // by it, and the lowest wins. Going right, a control 20 ahead and level scores 20, one 10
    // ahead and 5 aside 10 + 25 / 10 = 12, one 10 ahead and 20 aside 50. F and M are negative to
    // the right and below, hence the minus signs there. Scores of 10000 and more are not chosen.
    const Integer F = C.X - (K->Left() + K->Width() / 2), M = C.Y - (K->Top() + K->Height() / 2);
    Integer Score = 10000;
    if (Key == VK_LEFT && F >= 1) Score = F + M * M / F;
    if (Key == VK_UP && M >= 1) Score = M + F * F / M;
    if (Key == VK_RIGHT && F < 0) Score = -F - M * M / F;
    if (Key == VK_DOWN && M < 0) Score = -M - F * F / M;
    if (Score < BestScore) {
      BestScore = Score;
      Best = K;
    }
  }
  if (!Best) return;
  FSelection.assign(1, Best);
  UpdateSelection();
}

Boolean TqCustomFormDesigner::DragOver(TControl* Target, TControl* Source, Integer X, Integer Y, TDragState State) {
  if (TBaseDesigner::DragOver(Target, Source, X, Y, State)) return true;
  // A drag from the palette is recognised by the interface its source implements, and it counts
  // only while a class is chosen.
  return dynamic_cast<IPaletteNotify*>(Source) && DesignerManager && DesignerManager->PaletteClass();
}

void TqCustomFormDesigner::DragDrop(TControl* Target, TControl* Source, Integer X, Integer Y) {
  TBaseDesigner::DragDrop(Target, Source, X, Y);
  // The point comes relative to Target, which may be any control of the design, and goes by way of
  // the screen to the design window. Further down it is converted once more, for the container
  // that receives the component.
  TPoint P = ScreenToControl(FDesignWindow, ControlToScreen(Target, {X, Y}));
  FCurrentContainer = FDesignWindow;
  // Looks for the innermost control under the point that accepts children and belongs to the root,
  // so a component is not dropped into the inner panel of a compound control.
  for (TControl* C = ControlAtPos(FDesignWindow, P); C; C = C->Parent())
    if (auto* W = dynamic_cast<TWinControl*>(C);
        W && W->ControlStyle().Contains(csAcceptsControls) && (W->Owner() == FRoot || W == FRoot)) {
      FCurrentContainer = W;
      break;
    }
  if (Target && dynamic_cast<IPaletteNotify*>(Source) && DesignerManager && DesignerManager->PaletteClass()) {
    TPoint Q = ScreenToControl(FCurrentContainer, ControlToScreen(FDesignWindow, P));
    SelectComponent(CreateComponent(DesignerManager->PaletteClass(), FCurrentContainer, Q.X, Q.Y, 0, 0));
    DesignerManager->ResetPaletteClass();
  }
}

void TqCustomFormDesigner::ShowDesignHint() {
  if (!FShowHints) return;
  String Text;
  if (FDragging && FDragMode == 2) {
    if (FSelection.empty()) return;
    // The hint of a move tells where the top left corner of the whole selection would land: with
    // the leftmost item at 40 and a drag from 10 to 25 it reads 55.
    Integer L = FSelection[0]->Left(), T = FSelection[0]->Top();
    for (TControl* S : FSelection) {
      L = std::min(L, S->Left());
      T = std::min(T, S->Top());
    }
    Text = IntToStr(L + FDragRect.Right - FDragRect.Left) + u", " + IntToStr(T + FDragRect.Bottom - FDragRect.Top);
  } else if (FDragging && FDragMode == 3) {
    TRect R = SizingRect(FDragRect.Right, FDragRect.Bottom);
    Text = IntToStr(R.Width()) + u", " + IntToStr(R.Height());
  } else if (!FDragging && FHintComponent) {
    auto* Item = dynamic_cast<TControl*>(FHintComponent);
    if (!Item) return;
    TComponent* C = ItemComponent(Item);
    TPoint M = Item->ScreenToClient(GetCursorPos());
    // The mouse may have left the item since the hint was asked for; then none is shown.
    if (M.X < 0 || M.Y < 0 || M.X >= Item->Width() || M.Y >= Item->Height()) return;
    Text = Format(TranslateDsnText(u"%s: %s%sOrigin: (%d, %d)"),
                  {C->Name(), String(C->ClassName()), String(u"\r\n"), Item->Left(), Item->Top()});
    if (!Is<TComponentIcon>(Item))
      Text += Format(TranslateDsnText(u";  Size: (%d, %d)"), {Item->Width(), Item->Height()});
    Boolean Show = true;
    // The handler may change the text or suppress the hint.
    if (OnGetComponentHint) OnGetComponentHint(this, C, Text, Show);
    if (!Show) return;
  } else {
    return;
  }
  ShowHintText(Text);
}

// ---------------------------------------------------------------------------
// Layout commands

void TqCustomFormDesigner::AlignToGrid() {
  if (FSelection.empty()) return;
  // Goes to the nearest grid line, with a half going to the even step: at step 4 a position of 10
  // is 2.5 steps and becomes 8, while 14 is 3.5 steps and becomes 16. Sizes stay as they are.
  for (TControl* S : FSelection)
    S->SetBounds(RoundEven(double(S->Left()) / FGridStepX) * FGridStepX,
                 RoundEven(double(S->Top()) / FGridStepY) * FGridStepY, S->Width(), S->Height());
  Modified();
}

void TqCustomFormDesigner::BringToFront() {
  if (FSelection.empty()) return;
  for (TControl* S : FSelection) S->BringToFront();
  Modified();
}

void TqCustomFormDesigner::SendToBack() {
  if (FSelection.empty()) return;
  for (TControl* S : FSelection) S->SendToBack();
  Modified();
}

void TqCustomFormDesigner::FlipChildren(Boolean All) {
  // With nothing selected the command for the selected items flips the whole design as well.
  if (All || FSelection.empty()) {
    if (FDesignWindow) FDesignWindow->FlipChildren(true);
  } else {
    for (TControl* S : FSelection)
      if (auto* W = dynamic_cast<TWinControl*>(S)) W->FlipChildren(true);
  }
  // Listeners and the undo history learn of a flip as of every other change.
  Modified();
}

void TqCustomFormDesigner::AlignSelection(Integer Horizontal, Integer Vertical) {
  if (FSelection.empty()) return;
  // The first selected control is the reference and does not move under codes 1 to 3, which align
  // to its near edge, its middle or its far edge. Code 4 spreads the controls out and code 5
  // centres each in its own parent. Any other code leaves that axis alone.
  TControl* R = FSelection[0];
  const Integer N = static_cast<Integer>(FSelection.size());
  auto Spread = [&](Boolean Horz) {
    // With fewer than three controls there is nothing between the outer two. These stay, and the
    // others get evenly spaced left or top edges, not even gaps: 0, 10 and 100 become 0, 50 and
    // 100. Each position is worked out from the first one, so rounding errors do not add up.
    // Sorting uses a copy because the order of FSelection names the reference control.
    if (N < 3) return;
    std::vector<TControl*> Sorted = FSelection;
    std::stable_sort(Sorted.begin(), Sorted.end(), [Horz](TControl* A, TControl* B) {
      return Horz ? A->Left() < B->Left() : A->Top() < B->Top();
    });
    const Integer First = Horz ? Sorted.front()->Left() : Sorted.front()->Top();
    const Integer Last = Horz ? Sorted.back()->Left() : Sorted.back()->Top();
    for (Integer k = 1; k < N - 1; ++k) {
      const Integer V = First + RoundEven(double(k) * (Last - First) / (N - 1));
      TControl* C = Sorted[static_cast<std::size_t>(k)];
      if (Horz)
        C->SetLeft(V);
      else
        C->SetTop(V);
    }
  };
  switch (Horizontal) {
    case 1: for (TControl* C : FSelection) if (C != R) C->SetLeft(R->Left()); break;
    case 2: for (TControl* C : FSelection) if (C != R) C->SetLeft(R->Left() + R->Width() / 2 - C->Width() / 2); break;
    case 3: for (TControl* C : FSelection) if (C != R) C->SetLeft(R->Left() + R->Width() - C->Width()); break;
    case 4: Spread(true); break;
    case 5: for (TControl* C : FSelection) if (C->Parent()) C->SetLeft((C->Parent()->Width() - C->Width()) / 2); break;
    default: break;
  }
  switch (Vertical) {
    case 1: for (TControl* C : FSelection) if (C != R) C->SetTop(R->Top()); break;
    case 2: for (TControl* C : FSelection) if (C != R) C->SetTop(R->Top() + R->Height() / 2 - C->Height() / 2); break;
    case 3: for (TControl* C : FSelection) if (C != R) C->SetTop(R->Top() + R->Height() - C->Height()); break;
    case 4: Spread(false); break;
    case 5: for (TControl* C : FSelection) if (C->Parent()) C->SetTop((C->Parent()->Height() - C->Height()) / 2); break;
    default: break;
  }
  Modified();
}

void TqCustomFormDesigner::SizeSelection(Integer WidthMode, Integer HeightMode, Integer AHeight, Integer AWidth) {
  if (FSelection.empty()) return;
  // The extremes are gathered before any control is changed. Mode 1 takes the smallest value, 2
  // the largest, 3 the one passed in, and another mode keeps the control's own. The height is
  // passed before the width.
  Integer MinW = FSelection[0]->Width(), MaxW = MinW, MinH = FSelection[0]->Height(), MaxH = MinH;
  for (TControl* S : FSelection) {
    MinW = std::min(MinW, S->Width());
    MaxW = std::max(MaxW, S->Width());
    MinH = std::min(MinH, S->Height());
    MaxH = std::max(MaxH, S->Height());
  }
  for (TControl* S : FSelection) {
    Integer W = S->Width(), H = S->Height();
    if (WidthMode == 1) W = MinW;
    if (WidthMode == 2) W = MaxW;
    if (WidthMode == 3) W = AWidth;
    if (HeightMode == 1) H = MinH;
    if (HeightMode == 2) H = MaxH;
    if (HeightMode == 3) H = AHeight;
    S->SetBounds(S->Left(), S->Top(), W, H);
  }
  Modified();
}

void TqCustomFormDesigner::ScaleDesign(Integer Percent) {
  // Percentages outside 40 to 400 are ignored, among them the 0 that a cancelled scale dialog
  // gives.
  if (Percent < 40 || Percent > 400 || !FDesignWindow) return;
  FDesignWindow->ScaleBy(Percent, 100);
  Modified();
}

void TqCustomFormDesigner::SelectAll() {
  if (!FRoot) return;
  TDesignerSelections List;
  // The host form of a frame or data module can be owned by the root but is no part of the design,
  // so it is left out.
  for (Integer i = 0; i < FRoot->ComponentCount(); ++i)
    if (FRoot->Components(i) != FHostForm) List.Add(FRoot->Components(i));
  SetSelections(&List);
}

TComponent* TqCustomFormDesigner::EditTarget() {
  // Answers the one component that commands and editors act on: the single selected item or
  // object, or the root when nothing is selected. Several items give null, so callers then do
  // nothing.
  if (FSelection.size() == 1) return ItemComponent(FSelection[0]);
  if (!FSelection.empty()) return nullptr;
  if (FSelectedObjects.size() == 1) return dynamic_cast<TComponent*>(FSelectedObjects[0]);
  if (FSelectedObjects.empty()) return FRoot;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Local menu

void TqCustomFormDesigner::ShowLocalMenu(Integer ScreenX, Integer ScreenY) {
  if (FReadOnly) return;
  TPopupMenu* Menu = FPopupMenu;
  if (Menu) {
    for (Integer i = Menu->Items()->Count() - 1; i >= 0; --i) {
      TMenuItem* It = Menu->Items()->Items(i);
      if (static_cast<TMethod>(It->OnClick).Data == static_cast<TObject*>(this)) delete It;
    }
  } else {
    Menu = FLocalMenu;
    Menu->Items()->Clear();
    TLocalMenuFilters F = FPopupMenuFilter;
    // A data module has no layout, so of the chosen filter only the module and component items
    // remain.
    if (Is<TDataModule>(FRoot)) F = F * TLocalMenuFilters{lmModule, lmComponent};
    BuildDesignerItems(Menu, F);
    if (F.Contains(lmModule)) AddEditorVerbs(Menu);
  }
  Menu->SetPopupComponent(EditTarget());
  Menu->Popup(ScreenX, ScreenY);
}

void TqCustomFormDesigner::BuildDesignerItems(TMenu* Menu, TLocalMenuFilters Filter) {
  const Boolean Comp = Filter.Contains(lmComponent), Dsn = Filter.Contains(lmDesigner);
  if (!Comp && !Dsn) return;
  // Tag holds the command code of ExecuteDesignerCommand plus 1, and LocalMenuClick takes the 1
  // off again. Separators and the heading of the submenu have tag 0 and no handler.
  auto Add = [&](TMenuItem* Parent, const String& Caption, Integer Image, Integer Tag, Boolean Click) {
    auto* It = new TMenuItem(Menu);
    It->SetCaption(TranslateDsnText(Caption));
    It->SetImageIndex(Image);
    It->SetTag(Tag);
    if (Click) It->OnClick = Bind(this, &TqCustomFormDesigner::LocalMenuClick);
    Parent->Add(It);
    return It;
  };
  TMenuItem* Items = Menu->Items();
  if (Comp) Add(Items, u"Align to Grid", 0, 1, true);
  if (Dsn) Add(Items, u"Bring to Front", 1, 2, true);
  if (Dsn) Add(Items, u"Send to Back", 2, 3, true);
  if (Comp && Dsn) Add(Items, u"-", -1, 0, false);
  if (Comp) Add(Items, u"Align...", 3, 4, true);
  if (Dsn) Add(Items, u"Size...", 4, 5, true);
  if (Dsn) Add(Items, u"Scale...", 5, 6, true);
  if (Dsn) Add(Items, u"Tab Order...", 6, 7, true);
  if (Comp) Add(Items, u"Creation Order...", 7, 8, true);
  if (Dsn) {
    TMenuItem* Flip = Add(Items, u"Flip Children", -1, 0, false);
    Add(Flip, u"All", -1, 9, true);
    Add(Flip, u"Selected", -1, 10, true);
  }
}

void TqCustomFormDesigner::AddEditorVerbs(TMenu* Menu) {
  TComponent* T = EditTarget();
  if (!T) return;
  // This editor lives only while the menu is built. EditorVerbClick makes another one and finds
  // the verb by the index stored in Tag.
  std::unique_ptr<TComponentEditor> Editor = GetComponentEditor(T, this);
  if (!Editor || Editor->GetVerbCount() <= 0) return;
  auto* Sep = new TMenuItem(Menu);
  Sep->SetCaption(u"-");
  Sep->SetTag(-1);
  // The separator goes in first and each verb at its own index before it, so the menu opens with
  // the verbs in their order, followed by the separator.
  Menu->Items()->Insert(0, Sep);
  for (Integer i = 0; i < Editor->GetVerbCount(); ++i) {
    auto* It = new TMenuItem(Menu);
    It->SetCaption(Editor->GetVerb(i));
    It->SetTag(i);
    It->OnClick = Bind(this, &TqCustomFormDesigner::EditorVerbClick);
    Menu->Items()->Insert(i, It);
    auto W = std::make_shared<TMenuItemWrapper>(It);
    Editor->PrepareItem(i, W.get());
  }
}

void TqCustomFormDesigner::EditorVerbClick(TObject* Sender) {
  auto* It = dynamic_cast<TMenuItem*>(Sender);
  TComponent* T = EditTarget();
  if (!It || !T) return;
  try {
    std::unique_ptr<TComponentEditor> Editor = GetComponentEditor(T, this);
    // This is a new editor, which need not offer as many verbs as the one that filled the menu, so
    // the index is checked again.
    if (Editor && It->Tag() >= 0 && It->Tag() < Editor->GetVerbCount()) Editor->ExecuteVerb(It->Tag());
  } catch (...) {
  }
}

// The dialogs behind the local menu's codes belong to the dialog unit; the codes
// this unit can carry out itself run here.
void TqCustomFormDesigner::LocalMenuClick(TObject* Sender) {
  auto* It = dynamic_cast<TMenuItem*>(Sender);
  if (It) ExecuteDesignerCommand(It->Tag() - 1, this);
}

// ---------------------------------------------------------------------------
// Clipboard

void TqCustomFormDesigner::RemoveNestedSelection() {
  // Writing a parent already writes the controls inside it, so a control that follows one of its
  // parents in the selection is taken out. The outer loop runs backwards, which keeps the
  // remaining indexes valid after an erase.
  for (Integer i = static_cast<Integer>(FSelection.size()) - 1; i >= 0; --i) {
    TControl* C = FSelection[static_cast<std::size_t>(i)];
    for (Integer j = 0; j < i; ++j) {
      auto* W = dynamic_cast<TWinControl*>(FSelection[static_cast<std::size_t>(j)]);
      if (W && IsParentOf(W, C)) {
        FSelection.erase(FSelection.begin() + i);
        break;
      }
    }
  }
}

void TqCustomFormDesigner::CopySelection() {
  if (!FSelection.empty()) FPasteInfo->Reset(SelectedCount(), FSelection[0]->Parent(), FGridStepX, 0);
  RemoveNestedSelection();
  TDesignerSelections List;
  GetSelections(&List);
  TMemoryStream S;
  {
    // The inner block ends the writer's life and so brings its buffered bytes into S before S is
    // copied to the clipboard.
    TWriter W(&S, 4096);
    W.SetRoot(FRoot);
    try {
      for (Integer i = 0; i < List.Count(); ++i) {
        auto* C = dynamic_cast<TComponent*>(List.Get(i));
        // The root answers for an empty selection in GetSelections and must not be copied into
        // itself.
        if (!C || C == FRoot) continue;
        // Each component stands alone behind a signature of its own, and the list end written at
        // the close tells the reader where to stop.
        W.WriteSignature();
        W.WriteComponent(C);
      }
    } catch (...) {
      W.WriteListEnd();
      throw;
    }
    W.WriteListEnd();
  }
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(S.GetSize()));
  try {
    void* P = GlobalLock(Mem);
    std::memcpy(P, S.Memory(), static_cast<std::size_t>(S.GetSize()));
    GlobalUnlock(Mem);
    // On success the clipboard owns the block, and it is not freed here. It has to be a movable
    // one for that.
    SetClipboardData(DesignerClipboardFormat(), Mem);
  } catch (...) {
    GlobalFree(Mem);
    CloseClipboard();
    throw;
  }
  CloseClipboard();
}

Boolean TqCustomFormDesigner::CanPaste() { return IsClipboardFormatAvailable(DesignerClipboardFormat()); }

void TqCustomFormDesigner::CutSelection() {
  CopySelection();
  if (FSelection.empty()) return;
  // CopySelection has just recorded a copy. Recording a cut in its place starts the offset one
  // paste lower, so the first paste lands at the old positions. It has to be done before
  // DeleteSelection empties the selection.
  FPasteInfo->Reset(SelectedCount(), FSelection[0]->Parent(), FGridStepX, 1);
  DeleteSelection();
}

void TqCustomFormDesigner::PastedComponent(TComponent* C) {
  TControl* Item = dynamic_cast<TControl*>(C);
  if (!Item) {
    // A component without a control needs its icon now, because the icon is what gets selected and
    // placed. If none may be shown, the component is kept among the loose objects.
    if (!IconOf(C)) CreateComponentIcon(C);
    Item = IconOf(C);
    if (Item) static_cast<TComponentIcon*>(Item)->UpdatePosition();
  }
  if (!Item) {
    FSelectedObjects.push_back(C);
    return;
  }
  FSelection.push_back(Item);
  if (!Item->Parent()) return;
  const Integer Offset = FPasteInfo->CurrentOffset();
  Integer X = Item->Left() + Offset, Y = Item->Top() + Offset;
  // Copies that would stick out are pulled back inside: in a parent 200 wide, an item 80 wide that
  // would stand at 142 ends at 222 and is put at 120.
  if (X + Item->Width() > Item->Parent()->ClientWidth()) X = Item->Parent()->ClientWidth() - Item->Width();
  if (Y + Item->Height() > Item->Parent()->ClientHeight()) Y = Item->Parent()->ClientHeight() - Item->Height();
  Item->SetBounds(X, Y, Item->Width(), Item->Height());
}

void TqCustomFormDesigner::PasteSelection() {
  if (!FRoot || !FDesignWindow) return;
  TWinControl* Container = FDesignWindow;
  // The paste goes into the first selected control if it accepts children, otherwise next to it in
  // its parent. With an icon selected, it goes into the window the icon stands on.
  if (!FSelection.empty()) {
    TControl* F = FSelection[0];
    if (auto* W = dynamic_cast<TWinControl*>(F); W && !Is<TComponentIcon>(W)) {
      Container = W->ControlStyle().Contains(csAcceptsControls) ? W : W->Parent();
    } else if (F->Parent()) {
      Container = F->Parent();
    }
  }
  if (!Container) Container = FDesignWindow;
  if (!OpenClipboard(nullptr)) return;
  std::string Data;
  if (HANDLE H = GetClipboardData(DesignerClipboardFormat())) {
    auto* P = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(H)));
    // The bytes are copied out and the clipboard is closed before any component is created, so
    // handlers that run during the reading do not find it held open. The block may be larger than
    // what was written; the list end marks the end of the data.
    if (P) Data.assign(P, GlobalSize(static_cast<HGLOBAL>(H)));
    GlobalUnlock(static_cast<HGLOBAL>(H));
  }
  CloseClipboard();
  if (Data.empty()) return;
  FSelection.clear();
  FSelectedObjects.clear();
  FSelMarker->SetMarkTarget(nullptr);
  const Boolean Was = FCreatingIcons;
  try {
    TMemoryStream S;
    S.WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
    S.SetPosition(0);
    TReader R(&S, 256);
    R.OnSetName = [this](TReader* Rd, TComponent* C, String& Name) { ReaderSetName(Rd, C, Name); };
    // Moves the offset on once for the whole paste. PastedComponent then applies the same value to
    // each component, which keeps their arrangement.
    FPasteInfo->NextOffset(Container, FGridStepX);
    // Keeps Modified quiet until all components are in, so a paste is a single change with a
    // single snapshot.
    FCreatingIcons = true;
    R.ReadComponents(FRoot, Container, [this](TComponent* C) {
      // The component is complete by now, so flushing can tell what it is and give it an icon
      // before PastedComponent looks for one.
      FlushInserts();
      PastedComponent(C);
    });
    FCreatingIcons = Was;
    // Permission is asked after the reading, since a component has to exist before a handler can
    // judge it. Both loops run backwards because refused entries are erased on the way.
    for (Integer i = static_cast<Integer>(FSelection.size()) - 1; i >= 0; --i) {
      TControl* It = FSelection[static_cast<std::size_t>(i)];
      TComponent* C = ItemComponent(It);
      if (!CanInsert(C)) {
        FSelection.erase(FSelection.begin() + i);
        delete C;
      }
    }
    for (Integer i = static_cast<Integer>(FSelectedObjects.size()) - 1; i >= 0; --i)
      if (auto* C = dynamic_cast<TComponent*>(FSelectedObjects[static_cast<std::size_t>(i)]); C && !CanInsert(C)) {
        FSelectedObjects.erase(FSelectedObjects.begin() + i);
        delete C;
      }
  } catch (...) {
    FCreatingIcons = Was;
    UpdateSelection();
    throw;
  }
  // A paste is a change like any other: listeners hear of it and undo can take it back.
  std::vector<TPersistent*> Objects = FSelectedObjects;
  Modified();
  FSelectedObjects = Objects;
  FModifiedFlag = true;
  // UpdateSelection would empty FSelectedObjects, so a paste that brought nothing but loose
  // objects is only announced.
  if (FSelection.empty() && !Objects.empty()) {
    NotifySelection();
  } else {
    UpdateSelection();
  }
}

void TqCustomFormDesigner::ReaderSetName(TReader*, TComponent* Component, String& Name) {
  // A name that is still free is kept as read. Only a clash leads to a new name, and OnSetNewName
  // may then replace it.
  if (!FRoot || !FRoot->FindComponent(Name)) return;
  Name = UniqueName(Component->ClassName());
  if (OnSetNewName) OnSetNewName(this, Component, Name);
}

// ---------------------------------------------------------------------------
// Creating components

TComponent* TqCustomFormDesigner::CreateComponent(TComponentClass ComponentClass, TComponent* Parent, Integer Left,
                                                  Integer Top, Integer Width, Integer Height) {
  // The order of the checks below matters: the module judges the new instance, then it receives a
  // name, then CanInsert is asked, so that handler sees a named component. A refusal on the way
  // frees the instance and answers null.
  if (!ComponentClass || !FRoot) return nullptr;
  TComponent* Instance = nullptr;
  if (ComponentClass == Frames::StaticClass()) {
    // The palette's frame button: the user picks the frame to insert.
    Instance = PackageManager ? PackageManager->InsertFrame(FRoot) : nullptr;
  } else if (OnCreateComponent) {
    OnCreateComponent(this, ComponentClass, FRoot, Instance);
  } else {
    Instance = static_cast<TComponent*>(CreateInstance(ComponentClass, FRoot));
  }
  if (!Instance) return nullptr;
  if (FModule) {
    try {
      // The module refuses by raising. The message is shown here and does not travel on to the
      // mouse or menu handler that asked for the component.
      FModule->ValidateComponent(Instance);
    } catch (Exception& E) {
      delete Instance;
      if (Application) Application->ShowException(&E);
      return nullptr;
    }
  }
  if (Instance->Name().empty()) {
    String Name = UniqueName(Instance->ClassName());
    if (OnSetNewName) OnSetNewName(this, Instance, Name);
    Instance->SetName(Name);
  }
  if (!CanInsert(Instance)) {
    delete Instance;
    return nullptr;
  }
  if (auto* Ctl = dynamic_cast<TControl*>(Instance)) {
    TWinControl* P;
    // With a control as Parent the given place is used, and a width or height of 0 keeps the one
    // the class starts with. Without one the control is centred, in the container around a single
    // selected item or else in the design window.
    if (auto* PC = dynamic_cast<TControl*>(Parent)) {
      P = FirstContainer(Is<TWinControl>(PC) ? PC : PC->Parent());
      Ctl->SetBounds(Left, Top, Width > 0 ? Width : Ctl->Width(), Height > 0 ? Height : Ctl->Height());
      Ctl->SetParent(P);
    } else {
      P = FSelection.size() == 1 ? FirstContainer(FSelection[0]) : FDesignWindow;
      Ctl->SetParent(P);
      Ctl->SetBounds((P->Width() - Ctl->Width()) / 2, (P->Height() - Ctl->Height()) / 2, Ctl->Width(), Ctl->Height());
    }
    // A new windowed control covers what lies under it, so the icons and their captions are raised
    // above it again.
    if (Is<TWinControl>(Ctl) && FDesignWindow)
      for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto* I = dynamic_cast<TComponentIcon*>(Components(i))) {
          I->BringToFront();
          if (I->Caption()) I->Caption()->BringToFront();
        }
  } else {
    // A component that is no control keeps its design position in one number, Left in the low word
    // and Top in the high one: 10 and 20 give 0x0014000A.
    Instance->SetDesignInfo(static_cast<LongInt>((Left & 0xFFFF) | ((Top & 0xFFFF) << 16)));
    // The icon may not exist before Modified flushes the insertion; PlaceIcons then puts it at the
    // position just stored.
    if (TComponentIcon* I = IconOf(Instance)) I->UpdatePosition();
  }
  Modified();
  return Instance;
}

TComponent* TqCustomFormDesigner::CreateCurrentComponent(TComponent* Parent, const TRect& R) {
  TComponentClass C = DesignerManager ? DesignerManager->PaletteClass() : nullptr;
  if (!C) return nullptr;
  return CreateComponent(C, Parent, R.Left, R.Top, R.Width(), R.Height());
}

// ---------------------------------------------------------------------------
// Edit handler and actions

Boolean TqCustomFormDesigner::IsEditEnabled(Integer State) {
  if (!GetActive() || ComponentState().Contains(csLoading)) return false;
  // GetSelections answers the root when nothing is selected, and the root can be neither copied
  // nor deleted, so it is not counted.
  auto Copyable = [&] {
    TDesignerSelections L;
    GetSelections(&L);
    Integer N = 0;
    for (Integer i = 0; i < L.Count(); ++i)
      if (L.Get(i) != FRoot && Is<TComponent>(L.Get(i))) ++N;
    return N;
  };
  // The codes are 0 undo, 1 redo, 2 cut, 3 copy, 4 paste, 5 delete and 12 select all; 6 asks for a
  // selected control that is no icon, and 7 for such a control that may also be moved. Codes
  // without a case answer false.
  switch (State) {
    case 0: return CanUndo();
    case 1: return CanRedo();
    // A cut copies and deletes, so it needs the permission for both.
    case 2: return IsEditEnabled(5) && IsEditEnabled(3);
    case 3: return Copyable() > 0;
    case 4: return CanPaste();
    case 5: {
      if (Copyable() == 0) return false;
      for (TControl* S : FSelection)
        if (!CanDelete(ItemComponent(S))) return false;
      return true;
    }
    case 6:
      for (TControl* S : FSelection)
        if (!Is<TComponentIcon>(S)) return true;
      return false;
    case 7:
      for (TControl* S : FSelection)
        if (!Is<TComponentIcon>(S) && CanMove(S)) return true;
      return false;
    case 9:
    case 10: return true;
    case 12: return FRoot && FRoot->ComponentCount() > 0;
    default: return false;
  }
}

Boolean TqCustomFormDesigner::EditAction(Integer Action) {
  // An inactive designer answers true, as if the command had been carried out; only an unknown
  // code gives false. The numbers are not those of IsEditEnabled throughout: select all is 6 here
  // and 12 there.
  if (!GetActive() || ComponentState().Contains(csLoading)) return true;
  switch (Action) {
    case 0: Undo(); break;
    case 1: Redo(); break;
    case 2: CutSelection(); break;
    case 3: CopySelection(); break;
    case 4: PasteSelection(); break;
    case 5: DeleteSelection(); break;
    case 6: SelectAll(); break;
    case 8: BringToFront(); break;
    case 9: SendToBack(); break;
    case 10: AlignToGrid(); break;
    case 11: FlipChildren(true); break;
    case 12: FlipChildren(false); break;
    default: return false;
  }
  return true;
}

Integer TqCustomFormDesigner::GetEditState() {
  Integer S = 0;
  // Bit i is the answer for code i. With an empty root, no history and components on the
  // clipboard, bits 4, 9 and 10 are set, which makes 16 + 512 + 1024 = 1552.
  for (Integer i = 0; i <= 13; ++i)
    if (IsEditEnabled(i)) S |= 1 << i;
  return S;
}

Boolean TqCustomFormDesigner::ExecuteAction(TBasicAction* Action) {
  Boolean Handled = false;
  // The handler is asked before the designer and can take the action over completely.
  if (OnExecuteAction) OnExecuteAction(this, Action, Handled);
  if (Handled) return true;
  // While the designer is active the clipboard and edit actions work on the design and not on the
  // focused control. An edit action of another kind is declined here without asking the base
  // class.
  if (Is<TEditAction>(Action) && GetActive()) {
    if (Is<TEditCut>(Action)) CutSelection();
    else if (Is<TEditCopy>(Action)) CopySelection();
    else if (Is<TEditPaste>(Action)) PasteSelection();
    else if (Is<TEditDelete>(Action)) DeleteSelection();
    else if (Is<TEditUndo>(Action)) Undo();
    else if (Is<TEditSelectAll>(Action)) SelectAll();
    else return false;
    return true;
  }
  return TBaseDesigner::ExecuteAction(Action);
}

Boolean TqCustomFormDesigner::UpdateAction(TBasicAction* Action) {
  Boolean Handled = false;
  if (OnUpdateAction) OnUpdateAction(this, Action, Handled);
  if (Handled) return true;
  if (auto* A = dynamic_cast<TEditAction*>(Action); A && GetActive()) {
    Integer State = -1;
    if (Is<TEditCopy>(A)) State = 3;
    else if (Is<TEditCut>(A)) State = 2;
    else if (Is<TEditDelete>(A)) State = 5;
    else if (Is<TEditPaste>(A)) State = 4;
    else if (Is<TEditUndo>(A)) State = 0;
    else if (Is<TEditSelectAll>(A)) State = 12;
    // An action with no code here falls through to the base class, which decides about it.
    if (State >= 0) {
      A->SetEnabled(IsEditEnabled(State));
      return true;
    }
  }
  return TBaseDesigner::UpdateAction(Action);
}

// ---------------------------------------------------------------------------
// Designer services

void TqCustomFormDesigner::Activate() {
  if (GetActive() && DesignerManager) DesignerManager->SetActiveDesigner(this);
}

void TqCustomFormDesigner::Edit(TComponent* Component) {
  if (!Component || FReadOnly) return;
  // The handler gets the lock as its starting answer and may open a locked component for editing
  // all the same.
  Boolean Accept = !IsLocked(Component);
  if (OnCanEdit) OnCanEdit(this, Component, Accept);
  if (!Accept) return;
  try {
    if (std::unique_ptr<TComponentEditor> E = GetComponentEditor(Component, this)) {
      E->Edit();
      Modified();
    }
  } catch (...) {
  }
}

String TqCustomFormDesigner::GetObjectName(TPersistent* Instance) {
  String Name;
  if (!Instance) return Name;
  if (Instance == FRoot) {
    Name = FRoot->Name();
  } else if (auto* C = dynamic_cast<TComponent*>(Instance)) {
    Name = C->Name();
    // A component owned by something else on the design is named through its owner, as in
    // Frame1.Button1.
    if (C->Owner() && C->Owner() != FRoot) Name = C->Owner()->Name() + u"." + Name;
  } else {
    // A sub-object has no name of its own. It is looked for among the class properties of the
    // selected components, so the font of Button1 answers Button1.Font. If it is not found there,
    // its own name path is used.
    for (TControl* S : FSelection) {
      TComponent* Item = ItemComponent(S);
      for (PPropInfo P : GetPropList(Item, TTypeKinds{tkClass}))
        if (P->IsReadable() && GetObjectProp(Item, P) == Instance) {
          Name = Item->Name() + u"." + P->Name;
          break;
        }
      if (!Name.empty()) break;
    }
    if (Name.empty()) Name = Instance->GetNamePath();
  }
  if (OnGetObjectName) OnGetObjectName(this, Instance, Name);
  return Name;
}

String TqCustomFormDesigner::GetComponentName(TComponent* Component) { return GetObjectName(Component); }

TComponent* TqCustomFormDesigner::GetComponent(const String& Name) {
  if (Name.empty()) return nullptr;
  String N = Name;
  // N is shortened to its last part while the owner is being found, so a qualified name is
  // resolved step by step and a plain one is looked up in the root.
  TComponent* Owner = ResolveQualifiedName(N);
  return Owner ? Owner->FindComponent(N) : nullptr;
}

TPersistent* TqCustomFormDesigner::GetObject(const String& Name) { return GetComponent(Name); }

String TqCustomFormDesigner::GetRootClassName() { return FRoot ? String(FRoot->ClassName()) : String(); }

Boolean TqCustomFormDesigner::IsComponentLinkable(TComponent* Component) {
  return Component && FRoot && Component->Owner() == FRoot &&
         GetFieldInfo(FRoot->ClassType(), Component->Name().substr(0, 255)) != nullptr;
}

void TqCustomFormDesigner::GetComponentNames(PTypeData TypeData, const TGetStrFunc& Proc) {
  if (!FRoot || !TypeData) return;
  TClass Cls = TypeData->ClassType;
  // Without a class in the type data each component fits.
  auto Fits = [&](TComponent* C) { return !Cls || C->InheritsFrom(Cls); };
  for (Integer i = 0; i < FRoot->ComponentCount(); ++i) {
    TComponent* C = FRoot->Components(i);
    if (C != GetCustomForm() && Fits(C) && !C->Name().empty()) Proc(C->Name());
  }
  TList Globals;
  if (DesignerManager) DesignerManager->GetGlobalComponents(FRoot, &Globals);
  for (Integer g = 0; g < Globals.Count(); ++g) {
    auto* G = dynamic_cast<TComponent*>(static_cast<TObject*>(Globals.Items(g)));
    if (!G || G == FRoot) continue;
    // Components of other global roots are offered with the root's name in front, as in
    // Module1.Table1. GetComponent can take such a name apart again.
    for (Integer i = 0; i < G->ComponentCount(); ++i)
      if (Fits(G->Components(i))) Proc(G->Name() + u"." + G->Components(i)->Name());
  }
}

// ---------------------------------------------------------------------------
// Script events

namespace {
String EventKey(TComponent* Root, TComponent* C, PPropInfo P) {
  // The key under which an event's procedure is stored. RenameScriptEvents relies on the same form
  // with the component's name and a dot in front.
  return C == Root ? P->Name : C->Name() + u"." + P->Name;
}
}  // namespace

void TqCustomFormDesigner::GetScriptProc(TObject* Instance, PPropInfo PropInfo, String& ProcName) {
  ProcName.clear();
  // The stored association answers first. The handler then sees it and has the last word, also
  // when StoreEvents is off and nothing was looked up.
  if (FStoreEvents && PropInfo)
    if (auto* C = dynamic_cast<TComponent*>(Instance)) ProcName = FScriptEvents->Values(EventKey(FRoot, C, PropInfo));
  if (OnGetScriptProc) OnGetScriptProc(this, Instance, PropInfo, ProcName);
}

void TqCustomFormDesigner::SetScriptProc(TObject* Instance, PPropInfo PropInfo, const String& ProcName) {
  // A longer name cannot be stored in a component stream's method table.
  if (static_cast<Integer>(ProcName.size()) > MaxScriptProcName)
    throw Exception(u"Script procedure name too long (more than 255 characters)");
  if (FStoreEvents && PropInfo)
    if (auto* C = dynamic_cast<TComponent*>(Instance)) {
      const String Key = EventKey(FRoot, C, PropInfo);
      // The old line is removed before a new one is added, so an event has one entry at most, and
      // an empty procedure name simply deletes the association.
      Integer i = FScriptEvents->IndexOfName(Key);
      if (i >= 0) FScriptEvents->Delete(i);
      if (!ProcName.empty()) FScriptEvents->Add(Key + u"=" + ProcName);
    }
  if (OnSetScriptProc) OnSetScriptProc(this, Instance, PropInfo, ProcName);
  Modified();
}

TComponent* TqCustomFormDesigner::ResolveQualifiedName(String& Name) {
  // Splits at dots and at arrows. For Form2.Button1.OnClick the parts are Form2 and Button1, and
  // OnClick is left over. The first part is looked up among the global components, each further
  // one inside the component found before it.
  std::vector<String> Parts;
  String Cur;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    if (Name[i] == u'.') {
      Parts.push_back(Cur);
      Cur.clear();
    } else if (Name[i] == u'-' && i + 1 < Name.size() && Name[i + 1] == u'>') {
      Parts.push_back(Cur);
      Cur.clear();
      ++i;
    } else {
      Cur.push_back(Name[i]);
    }
  }
  TComponent* Found = nullptr;
  std::size_t k = 0;
  for (; k < Parts.size(); ++k) {
    TComponent* Next = k == 0 ? FindGlobalComponent(Parts[k]) : Found->FindComponent(Parts[k]);
    if (!Next) break;
    Found = Next;
  }
  // Name is cut down to its last part only if all parts were found. A name without dots has no
  // parts, so it stays whole and the root answers. If a part is unknown, Name keeps its full
  // length and the last component found, or the root, is returned.
  if (k == Parts.size()) Name = Cur;
  return Found ? Found : FRoot;
}

Boolean TqCustomFormDesigner::ValidateMethod(PTypeData TypeData, TComponent* Component, const String& MethodName,
                                             Pointer Address) {
  TMethod M;
  M.Code = Address;
  M.Data = Component;
  // Accept starts true only when the register knows the method as a default one for this type; the
  // handler may overrule it in either direction.
  Boolean Accept = DefaultMethodRegister && DefaultMethodRegister->IsDefaultMethod(TypeData, M);
  if (OnValidateMethod) OnValidateMethod(this, TypeData, Component, Address, MethodName, Accept);
  return Accept;
}

TMethod TqCustomFormDesigner::CreateMethod(const String& Name, PTypeData TypeData) {
  String N = Name;
  TComponent* C = ResolveQualifiedName(N);
  if (C) {
    // A method published by the component's class wins if ValidateMethod accepts it. Otherwise the
    // handler is asked, with the full name and not the shortened one. Without a handler the answer
    // is an empty method.
    Pointer Code = const_cast<TMethodCode*>(MethodAddress(C->ClassType(), N.substr(0, 255)));
    if (Code && ValidateMethod(TypeData, C, N, Code)) {
      TMethod M;
      M.Code = Code;
      M.Data = C;
      return M;
    }
  }
  TMethod M;
  if (OnCreateMethod) OnCreateMethod(this, Name, TypeData, M);
  return M;
}

String TqCustomFormDesigner::GetMethodName(const TMethod& Method) {
  auto* C = dynamic_cast<TComponent*>(static_cast<TObject*>(Method.Data));
  if (!C || !Method.Code) return String();
  String Name = MethodName(C->ClassType(), Method.Code);
  // Methods of other components get that component's name in front, the form that
  // ResolveQualifiedName reads.
  if (C != FRoot) Name = C->Name() + u"." + Name;
  return Name;
}

Boolean TqCustomFormDesigner::MethodExists(const String& Name) {
  if (!FRoot) return false;
  String N = Name;
  TComponent* C = ResolveQualifiedName(N);
  return C && MethodAddress(C->ClassType(), N.substr(0, 255)) != nullptr;
}

Boolean TqCustomFormDesigner::MethodFromAncestor(const TMethod& Method) {
  if (!FRoot || !FRoot->ClassType()->Parent) return false;
  // The lookup begins at the parent class, so a method that the root's own class introduces does
  // not count as inherited.
  return !MethodName(FRoot->ClassType()->Parent, Method.Code).empty();
}

void TqCustomFormDesigner::GetMethods(PTypeData TypeData, const TGetStrFunc& Proc) {
  if (!FRoot) return;
  TList Globals;
  if (DesignerManager) DesignerManager->GetGlobalComponents(FRoot, &Globals);
  auto List = [&](TComponent* C, const String& Prefix) {
    for (const TMethodCode* M : GetPublishedMethods(C->ClassType()))
      if (ValidateMethod(TypeData, C, M->Name, const_cast<TMethodCode*>(M))) Proc(Prefix + M->Name);
  };
  List(FRoot, String());
  // After the root's own methods come those of the other global components, with the component's
  // name in front.
  for (Integer i = 0; i < Globals.Count(); ++i) {
    auto* G = dynamic_cast<TComponent*>(static_cast<TObject*>(Globals.Items(i)));
    if (G && G != FRoot) List(G, G->Name() + u".");
  }
  if (OnGetMethodNames) OnGetMethodNames(this, TypeData, Proc);
}

void TqCustomFormDesigner::ShowMethod(const String& Name) {
  if (OnShowMethod) OnShowMethod(this, Name);
}

void TqCustomFormDesigner::RenameMethod(const String& CurName, const String& NewName) {
  if (OnRenameMethod) OnRenameMethod(this, CurName, NewName);
}

// ---------------------------------------------------------------------------
// Undo

namespace {
// Brings every property of Instance that a snapshot leaves out (it holds only
// values that differ from their defaults) back to its default before the
// snapshot is read; sub-objects likewise. Properties that are never stored keep
// their values.
void ResetRootProperties(TPersistent* Instance, Integer Depth = 0) {
  // The depth limit ends the walk when sub-objects refer to one another in a circle.
  if (!Instance || Depth > 8) return;
  for (PPropInfo P : GetPropList(Instance)) {
    try {
      if (!P->IsReadable() || !P->PropType) continue;
      const TTypeKind K = P->PropType->Kind;
      if (K == tkClass) {
        TObject* V = GetObjectProp(Instance, P);
        auto* C = dynamic_cast<TComponent*>(V);
        auto* Owner = dynamic_cast<TComponent*>(Instance);
        // A reference to some other component is cleared, since a snapshot taken while the
        // property was empty says nothing about it. Sub-objects, such as a font, are reset
        // property by property and stay the same objects.
        if (C && !C->ComponentStyle().Contains(csSubComponent) && C->Owner() != Owner) {
          if (P->IsWritable()) SetObjectProp(Instance, P, nullptr);
        } else if (auto* Sub = dynamic_cast<TPersistent*>(V)) {
          if (!Is<TComponent>(Sub) || C->Owner() == Owner) ResetRootProperties(Sub, Depth + 1);
        }
        continue;
      }
      // The name is left alone: it identifies the instance and is not a setting that could go back
      // to a default.
      if (!P->IsWritable() || SameText(P->Name, u"Name")) continue;
      if (!IsStoredProp(Instance, P)) continue;
      switch (K) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkWChar:
          // A property without a declared default is written in each case, so reading the snapshot
          // sets it anyway.
          if (P->Default != PropNoDefault && GetOrdProp(Instance, P) != P->Default) SetOrdProp(Instance, P, P->Default);
          break;
        case tkString:
        case tkLString:
        case tkWString:
          if (!GetStrProp(Instance, P).empty()) SetStrProp(Instance, P, String());
          break;
        case tkFloat:
          if (GetFloatProp(Instance, P) != 0) SetFloatProp(Instance, P, 0);
          break;
        case tkMethod: SetMethodProp(Instance, P, TMethod()); break;
        default: break;
      }
    } catch (...) {
    }
  }
}
}  // namespace

void TqCustomFormDesigner::PushUndo() {
  if (FUndoLimit <= 0 || FRestoring || !FRoot) return;
  // A snapshot is the stream of the whole root, so no history is kept when only a part of a form
  // is being designed.
  if (GetTarget() != FRoot) return;
  // A new edit after an undo gives up what could have been redone. With the snapshots D, C, B, A,
  // newest first, and B on display, D and C are dropped and the new one goes in front: E, B, A.
  while (FUndoIndex > 0 && !FUndoList.empty()) {
    FUndoList.erase(FUndoList.begin());
    --FUndoIndex;
  }
  FUndoIndex = 0;
  // Writing may run handlers that call Modified; the flag keeps them from starting another
  // snapshot inside this one. A snapshot that cannot be written is left out and does not disturb
  // the edit.
  FRestoring = true;
  auto S = std::make_unique<TMemoryStream>();
  try {
    if (OnPushUndo)
      OnPushUndo(this, S.get());
    else
      WriteComponentStream(S.get(), FRoot, false, nullptr);
    FUndoList.insert(FUndoList.begin(), std::move(S));
  } catch (...) {
  }
  FRestoring = false;
  TrimUndo();
}

// One entry more than the limit is kept, because the state on display takes up a place itself: a
// limit of 16 means 17 snapshots and 16 steps back. The oldest are at the end and go first.
void TqCustomFormDesigner::TrimUndo() {
  while (static_cast<Integer>(FUndoList.size()) > FUndoLimit + 1) FUndoList.pop_back();
  if (FUndoIndex >= static_cast<Integer>(FUndoList.size())) FUndoIndex = std::max(0, UndoCount() - 1);
}

// Entry 0 is the newest snapshot and FUndoIndex the one on display. An undo is possible while an
// older entry follows it, a redo while a newer one stands before it.
Boolean TqCustomFormDesigner::CanUndo() const { return FUndoIndex + 1 < UndoCount(); }
Boolean TqCustomFormDesigner::CanRedo() const { return FUndoIndex > 0; }

void TqCustomFormDesigner::Undo() {
  if (!CanUndo()) return;
  // The index moves first and goes back if the restore fails. RestoreSnapshot tries to bring the
  // former state back in that case, so index and design belong together again.
  ++FUndoIndex;
  TMemoryStream* S = FUndoList[static_cast<std::size_t>(FUndoIndex)].get();
  try {
    if (OnPopUndo)
      OnPopUndo(this, S);
    else
      RestoreSnapshot(S);
  } catch (...) {
    --FUndoIndex;
    throw;
  }
}

void TqCustomFormDesigner::Redo() {
  if (!CanRedo()) return;
  --FUndoIndex;
  TMemoryStream* S = FUndoList[static_cast<std::size_t>(FUndoIndex)].get();
  try {
    if (OnPopUndo)
      OnPopUndo(this, S);
    else
      RestoreSnapshot(S);
  } catch (...) {
    ++FUndoIndex;
    throw;
  }
}

void TqCustomFormDesigner::RestoreSnapshot(TStream* Stream) {
  if (!FRoot) return;
  // Stays set until the design is complete again. Meanwhile no snapshot is taken and no component
  // is announced as deleted or inserted.
  FRestoring = true;
  // The selection is remembered by name, because all components are replaced and their addresses
  // will mean nothing afterwards.
  std::vector<String> Names;
  {
    TDesignerSelections L;
    GetSelections(&L);
    for (Integer i = 0; i < L.Count(); ++i)
      if (auto* C = dynamic_cast<TComponent*>(L.Get(i)); C && C != FRoot) Names.push_back(C->Name());
  }
  TCustomForm* Form = GetCustomForm();
  // Keeps the form from being drawn while its components are taken away and made again.
  if (Form && Form->HandleAllocated()) LockWindowUpdate(Form->Handle());
  // The design as it stands, so that a snapshot that cannot be read loses nothing.
  TMemoryStream Current;
  WriteComponentStream(&Current, FRoot, false, nullptr);
  // Empties the root, resets its properties and reads the stream, in this order: a value that the
  // stream leaves out would otherwise keep its later setting. The selection, the marker and the
  // hint are let go first, since they point at components about to be freed.
  auto Reload = [&](TStream* S) {
    CancelDrag();
    FSelection.clear();
    FSelectedObjects.clear();
    FSelMarker->SetMarkTarget(nullptr);
    SetHintComponent(nullptr);
    FCreatingIcons = true;
    // Takes the front component each time, as freeing one can take others along. The host form can
    // be owned by the root too and has to survive, so it is stepped over, and the loop ends when
    // nothing else remains.
    while (FRoot->ComponentCount() > 0) {
      TComponent* C = FRoot->Components(0);
      if (C == FHostForm) {
        if (FRoot->ComponentCount() == 1) break;
        C = FRoot->Components(1);
      }
      delete C;
    }
    ResetRootProperties(FRoot);
    S->SetPosition(0);
    try {
      ReadComponentStream(S, FRoot, nullptr);
    } catch (...) {
      FCreatingIcons = false;
      throw;
    }
    FCreatingIcons = false;
    // Now the new components are settled like any insertion. Then the design marks are set again,
    // since what was read does not carry them, and the icons that are still wanting are made and
    // placed.
    FlushInserts();
    if (FDesignWindow && FDesignWindow != FRoot) ForEachControl(FDesignWindow, [](TControl* C) { C->SetDesigning(true, false); });
    FRoot->SetDesigning(true, true);
    SetDesigning(false, false);
    CreateComponentIcons();
    PlaceIcons();
  };
  try {
    Reload(Stream);
  } catch (...) {
    // Falls back to the state saved above. An error during the fallback is dropped, so the caller
    // hears of the one that came first.
    try {
      Reload(&Current);
    } catch (...) {
    }
    if (Form && Form->HandleAllocated()) LockWindowUpdate(nullptr);
    FRestoring = false;
    UpdateSelection();
    throw;
  }
  TDesignerSelections Sel;
  // Components that the snapshot does not contain simply drop out of the selection.
  for (const String& N : Names)
    if (TComponent* C = FRoot->FindComponent(N)) Sel.Add(C);
  if (Form && Form->HandleAllocated()) LockWindowUpdate(nullptr);
  FRestoring = false;
  if (Sel.Count() > 0)
    SetSelections(&Sel);
  else
    UpdateSelection();
  // Listeners learn of a restore once, not of every component it replaced.
  if (DesignerManager) DesignerManager->NotifyItemsModified(this);
}

void vf_Designer_Initialize() {
  // Registered, so that both classes can be found by name when a stream contains a designer.
  RegisterClasses({TqFormDesigner::StaticClass(), TqCustomFormDesigner::StaticClass()});
  DesignerClipboardFormat();
}

// ---------------------------------------------------------------------------
// Text edit mode

Boolean TqCustomFormDesigner::TextEditing() const { return FInplaceEditor && FInplaceEditor->ServedEditor(); }

Boolean TqCustomFormDesigner::TextEditHitTest(TControl* C, TPoint P) {
  if (!FTextEditMode || !GetActive()) return false;
  // MouseMove asks for each movement, so the editor made for the last control is kept and replaced
  // only when another control comes under the mouse. FHitKey holds the address alone, for
  // comparison once the control is being destroyed.
  if (C != FHitControl) {
    FHitControl = C;
    FHitKey = C;
    delete FHitEditor;
    FHitEditor = C ? CreateInplaceEditor(C) : nullptr;
  }
  if (!FHitEditor) return false;
  // The point is relative to the design window. (-1, -1) stands for the keyboard and is passed on
  // unchanged.
  if (P.X != -1 || P.Y != -1) P = C->ScreenToClient(ControlToScreen(FDesignWindow, P));
  return FHitEditor->CanEditAt(P);
}

Boolean TqCustomFormDesigner::BeginTextEdit(TControl* C, TPoint P) {
  if (!TextEditHitTest(C, P)) return false;
  // Selecting comes first, because it places the marker; its handles are then hidden so that the
  // edit can stand in their place.
  SelectItem(C, true);
  FSelMarker->HideHandles();
  // The served editor is not the cached FHitEditor, which the hit test may delete as soon as the
  // mouse reaches another control.
  FInplaceEditor->SetEditor(CreateInplaceEditor(C));
  TInplaceComponentEditor* E = FInplaceEditor->ServedEditor();
  FEditedKey = E ? static_cast<TPersistent*>(C) : nullptr;
  if (E) {
    const Boolean FromKeyboard = P.X == -1 && P.Y == -1;
    TPoint Screen{0, 0};
    if (!FromKeyboard) {
      Screen = ControlToScreen(FDesignWindow, P);
      P = C->ScreenToClient(Screen);
    }
    E->SelectAt(P);
    E->SetupEditor(FInplaceEditor);
    PositionInplaceEditor();
    if (FromKeyboard) {
      FInplaceEditor->SelectAll();
    } else if (FInplaceEditor->HandleAllocated()) {
      // Pressed, released and pressed again where the user clicked: the caret lands
      // at the clicked character.
      const TPoint In = FInplaceEditor->ScreenToClient(Screen);
      const LPARAM LP = PointToLParam(In.X, In.Y);
      SendMessage(FInplaceEditor->Handle(), WM_LBUTTONDOWN, 0, LP);
      SendMessage(FInplaceEditor->Handle(), WM_LBUTTONUP, 0, LP);
      SendMessage(FInplaceEditor->Handle(), WM_LBUTTONDOWN, 0, LP);
      if (GetCapture() == FInplaceEditor->Handle()) ReleaseCapture();
      ::SetCursor(CursorHandle(crIBeam));
    }
  }
  FLiveTextChanged = false;
  // Kept so that EndTextEdit can put the text back when the edit is cancelled.
  FLiveStartText = E ? E->GetTextW() : String();
  return E != nullptr;
}

void TqCustomFormDesigner::PositionInplaceEditor() {
  TInplaceComponentEditor* E = FInplaceEditor ? FInplaceEditor->ServedEditor() : nullptr;
  if (!E) return;
  TControl* Control = E->Control();
  // The edit becomes a child of the surface if there is one, otherwise of the control's parent. A
  // control without a parent, such as a form, carries the edit itself.
  TWinControl* Host = FDesignSurface ? static_cast<TWinControl*>(FDesignSurface) : Control->Parent();
  if (!Host) Host = dynamic_cast<TWinControl*>(Control);
  if (!Host) return;
  FInplaceEditor->LoadText();
  // The mark then tells only of typing that has not been stored. InplaceEditorChange comes through
  // here after each stored keystroke, which is why EndTextEdit has to look at FLiveTextChanged
  // too.
  FInplaceEditor->SetModified(false);
  TRect R;
  E->GetEditRect(R);
  // The editor gives its rectangle in the control's coordinates, while the edit is placed in those
  // of its host.
  const TPoint TL = Host->ScreenToClient(Control->ClientToScreen({R.Left, R.Top}));
  R = Bounds(TL.X, TL.Y, R.Width(), R.Height());
  const Integer OldWidth = FInplaceEditor->Width();
  FInplaceEditor->SetParentWindow(Host->Handle());
  FInplaceEditor->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  if (FInplaceEditor->GetAlignment() != taLeftJustify && OldWidth != R.Width() && FInplaceEditor->HandleAllocated())
    FInplaceEditor->RecreateWnd();
  SetWindowPos(FInplaceEditor->Handle(), HWND_TOP, R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW);
  FInplaceEditor->SetFocus();
  SendMessage(FInplaceEditor->Handle(), EM_SCROLLCARET, 0, 0);
}

void TqCustomFormDesigner::InplaceEditorChange(TObject*) {
  TInplaceComponentEditor* E = FInplaceEditor ? FInplaceEditor->ServedEditor() : nullptr;
  if (!E || !E->ImmediateUpdate()) return;
  const String Typed = E->IsUnicode() ? FInplaceEditor->GetTextW() : FInplaceEditor->Text();
  // Equal text means that nothing was typed. This also ends a change event set off by loading the
  // control's own text into the edit.
  if (Typed == E->GetText()) return;
  // Written back at every keystroke, but without Modified: the whole edit is one
  // change (and one undo step) when it ends.
  const Boolean Was = FCreatingIcons;
  FCreatingIcons = true;
  try {
    FInplaceEditor->StoreText();
  } catch (...) {
    FCreatingIcons = Was;
    throw;
  }
  FCreatingIcons = Was;
  FLiveTextChanged = true;
  FSelMarker->HideHandles();
  // Placing the edit loads its text anew, which would lose the caret, so its position is saved and
  // set again. It has to be placed after each keystroke, because the control may change its size
  // with its text.
  const Integer SelStart = FInplaceEditor->GetSelStart();
  PositionInplaceEditor();
  FInplaceEditor->SetSelStart(SelStart);
}

void TqCustomFormDesigner::EndTextEdit(Boolean Commit) {
  TInplaceComponentEditor* E = FInplaceEditor ? FInplaceEditor->ServedEditor() : nullptr;
  // Closes the edit on each way out of the method, also when storing the text raises. It runs
  // after the code below, which still needs the served editor.
  struct TDrop {
    TqCustomFormDesigner* D;
    ~TDrop() {
      D->FEditedKey = nullptr;
      if (D->FInplaceEditor) D->FInplaceEditor->SetEditor(nullptr);
      D->FSelMarker->Update();
    }
  } Drop{this};
  if (!E || !GetCustomForm()) return;
  if (Commit) {
    // Typing not yet stored is written now; text that was already written at each keystroke only
    // needs the report. In both cases the whole edit is one change, and an edit without typing is
    // none.
    if (FInplaceEditor->GetModified()) {
      FInplaceEditor->StoreText();
      FLiveTextChanged = false;
      Modified();
    } else if (FLiveTextChanged) {
      FLiveTextChanged = false;
      Modified();
    }
  } else if (FLiveTextChanged) {
    // The control followed the typing: a cancelled edit puts back the text it had
    // when the edit began, and nothing has changed.
    FLiveTextChanged = false;
    const Boolean Was = FCreatingIcons;
    FCreatingIcons = true;
    try {
      E->SetTextW(FLiveStartText);
    } catch (...) {
      FCreatingIcons = Was;
      throw;
    }
    FCreatingIcons = Was;
  }
}

// ---------------------------------------------------------------------------
// TControlGroups

ZEL_IMPLEMENT_CLASS(TControlGroups, u"vf_Designer")

void TControlGroups::ExtendSelection(std::vector<TControl*>& List, Boolean RemoveGroups) {
  // Counts down from the length at the start, so members added at the end are not visited. They
  // need no visit, because AddGroup keeps a control in one group at most.
  for (Integer i = static_cast<Integer>(List.size()) - 1; i >= 0; --i) {
    TControl* Item = List[static_cast<std::size_t>(i)];
    for (Integer g = static_cast<Integer>(FGroups.size()) - 1; g >= 0; --g) {
      auto& G = FGroups[static_cast<std::size_t>(g)];
      if (!Contains(G, Item)) continue;
      for (TControl* M : G)
        if (!Contains(List, M)) List.push_back(M);
      if (RemoveGroups) {
        // FKeys runs parallel to FGroups, so both lose the entry at the same index.
        FGroups.erase(FGroups.begin() + g);
        FKeys.erase(FKeys.begin() + g);
      }
    }
  }
}

void TControlGroups::DropControl(TPersistent* C) {
  for (Integer g = static_cast<Integer>(FGroups.size()) - 1; g >= 0; --g) {
    auto& G = FGroups[static_cast<std::size_t>(g)];
    auto& K = FKeys[static_cast<std::size_t>(g)];
    // The search goes by the address stored in FKeys. A control being destroyed is no longer of
    // its own class, so it could not be found by a cast, and its entry in FGroups is never
    // followed here.
    for (std::size_t m = K.size(); m-- > 0;)
      if (K[m] == C) {
        K.erase(K.begin() + static_cast<std::ptrdiff_t>(m));
        G.erase(G.begin() + static_cast<std::ptrdiff_t>(m));
      }
    // A group of one would have no effect on a selection, so it is dissolved.
    if (G.size() < 2) {
      FGroups.erase(FGroups.begin() + g);
      FKeys.erase(FKeys.begin() + g);
    }
  }
}

void TControlGroups::AddGroup(const std::vector<TControl*>& Members) {
  std::vector<TControl*> G;
  // Null entries and repeated controls are left out first, and a group needs two different members
  // to come about.
  for (TControl* C : Members)
    if (C && !Contains(G, C)) G.push_back(C);
  if (G.size() < 2) return;
  std::vector<TPersistent*> K;
  for (TControl* C : G) {
    // Takes the control out of the group it was in. If A and B form a group and B is now grouped
    // with C, A would be left alone and the old group disappears.
    DropControl(C);
    K.push_back(C);
  }
  FGroups.push_back(std::move(G));
  FKeys.push_back(std::move(K));
}
