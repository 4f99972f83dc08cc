// The run-time form designer. A form (or a control of a form, a frame or other
// windowed control, a data module) becomes the designer's Root; while the
// designer is active it is the designed form's IDesignerHook, so every message of
// the designed controls reaches it first and they are placed, selected, moved,
// sized, copied, pasted, deleted and undone instead of acting.
//
// Only controls in design state consult the designer (the platform routes their
// messages to the Designer of their parent form); the application's own controls
// keep working even when the designer is also its main window's hook, because
// IsDesignMsg leaves alone everything outside the DesignWindow.
//
// Every change ends in Modified: listeners learn of it through the designer
// manager and a snapshot of the whole Root is kept for undo.
//
// The designer's own events are C++ callbacks (their parameters are type
// information, interfaces and streams); the inherited input events are method
// events.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/vfManager.h"
#include "designer/vf_DsnBase.h"
#include "designer/vfuServObj.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/designtime/DesignIntf.h"
#include "platform/gui/Menus.h"

class TImageList;
class TMemoryStream;
class TDesignSurface;
class TDsnInplaceEditor;
class TInplaceComponentEditor;
class TqCustomFormDesigner;

enum TLocalMenuFilter : Byte { lmModule, lmComponent, lmDesigner };
using TLocalMenuFilters = TSet<TLocalMenuFilter, 8>;
enum TGuidelinesStyle : Byte {
  glLeft, glHCenter, glRight, glTop, glVCenter, glBottom, glMouse, glKeyboard, glMoving, glSizing, glStatic,
  glMultiple, glMultipleSel
};
using TGuidelinesStyles = TSet<TGuidelinesStyle, 16>;

using TValidateMethodEvent = std::function<void(TObject* Sender, PTypeData TypeData, TObject* ARoot, Pointer MethAddr,
                                                const String& MethodName, Boolean& Accept)>;
using TComponentEvent = std::function<void(TObject* Sender, TComponent* Component, Boolean& Accept)>;
using TRenameEvent = std::function<void(TObject* Sender, TComponent* Component, const String& NewName, Boolean& Accept)>;
using TCreateIconEvent = std::function<void(TObject* Sender, TComponent* Component, Boolean& AllowCreate)>;
using TNotificationEvent = std::function<void(TObject* Sender, TPersistent* Component, TOperation Operation)>;
using TGetComponentHintEvent =
    std::function<void(TObject* Sender, TComponent* Component, String& Hint, Boolean& ShowHint)>;
using TShowMethodEvent = std::function<void(TObject* Sender, const String& MethodName)>;
using TRenameMethodEvent = std::function<void(TObject* Sender, const String& CurName, const String& NewName)>;
using TCreateMethodEvent = std::function<void(TObject* Sender, const String& Name, PTypeData TypeData, TMethod& Method)>;
using TGetScriptProcEvent = std::function<void(TObject* Sender, TObject* Instance, PPropInfo pInfo, String& ProcName)>;
using TSetScriptProcEvent =
    std::function<void(TObject* Sender, TObject* Instance, PPropInfo pInfo, const String& EventProc)>;
using TGetMethodNamesEvent = std::function<void(TObject* Sender, PTypeData TypeData, const TGetStrFunc& Proc)>;
using TCreateFrameEvent = std::function<void(TObject* Sender, TComponent* Root, TComponent*& Frame)>;
using TDesignerCreateComponentEvent =
    std::function<void(TObject* Sender, TComponentClass AClass, TComponent* AOwner, TComponent*& Instance)>;
using TGetObjNameEvent = std::function<void(TObject* Sender, TPersistent* Obj, String& ObjName)>;
using TDesignerSetNameEvent = std::function<void(TObject* Sender, TComponent* Component, String& Name)>;
using THandleActionEvent = std::function<void(TObject* Sender, TBasicAction* Action, Boolean& Handled)>;
using TUndoRecEvent = std::function<void(TObject* Sender, TStream* Stream)>;
using TDrawControlEvent = std::function<void(TObject* Sender, TControl* Control, HDC DC)>;

// Where pasted components go: the first paste after a cut puts them back, after a
// copy each paste into the same container shifts them by Step * Count more;
// another container starts at the stored positions. One offset per container,
// for as many containers as are pasted into.
class TPasteInfo : public TObject {
  ZEL_DECLARE_CLASS(TPasteInfo, TObject)
  TPasteInfo() = default;
  void Reset(Integer ACount, TWinControl* Container, Integer Step, Byte AMode);
  Integer NextOffset(TWinControl* Container, Integer Step);
  Integer CurrentOffset() const;
  Byte Mode() const { return FMode; }
  Integer Count() const { return FCount; }
  Integer ContainerCount() const { return static_cast<Integer>(FContainers.size()); }
  void Forget(TComponent* Container);

 private:
  Byte FMode = 0;
  Integer FCount = 0;
  std::vector<Integer> FOffsets;
  std::vector<TWinControl*> FContainers;
  Integer FCurrent = 0;
};

// Groups of controls that are selected together: a click that selects a member
// extends the selection to the whole group. Each group is a list of controls.
class TControlGroups : public TPersistent {
  ZEL_DECLARE_CLASS(TControlGroups, TPersistent)
  explicit TControlGroups(TqCustomFormDesigner* Designer) : FDesigner(Designer) {}
  ~TControlGroups() override = default;
  // Appends every member of a group of an item of List that List lacks; with
  // RemoveGroups the groups met are dissolved.
  void ExtendSelection(std::vector<TControl*>& List, Boolean RemoveGroups);
  // C leaves every group; a group left with fewer than two members goes. C may
  // be a control being freed: it is found by the address it was grouped with.
  void DropControl(TPersistent* C);
  void Clear() {
    FGroups.clear();
    FKeys.clear();
  }
  // A new group of the given controls (two at least, each in one group only).
  void AddGroup(const std::vector<TControl*>& Members);
  Integer Count() const { return static_cast<Integer>(FGroups.size()); }
  const std::vector<TControl*>& Group(Integer i) const { return FGroups[static_cast<std::size_t>(i)]; }
  TqCustomFormDesigner* Designer() const { return FDesigner; }

 private:
  std::vector<std::vector<TControl*>> FGroups;
  std::vector<std::vector<TPersistent*>> FKeys;  // the members as persistents
  TqCustomFormDesigner* FDesigner;
};

// Where an active designer gets the custom module of a root that is not a form.
// The palette manager installs its look-up (it keeps the modules); without one the
// platform's own registrations make a module the designer owns.
using TCustomModuleLookup = ICustomModule* (*)(TComponent* Root, IDesigner* Designer);
extern TCustomModuleLookup CustomModuleLookup;

// The host form around a windowed Root that is not a form; the Root owns it.
class TOwnerDsnFrom : public TForm {
  ZEL_DECLARE_CLASS(TOwnerDsnFrom, TForm)
  explicit TOwnerDsnFrom(TComponent* AOwner);
  Boolean HasParent() override { return true; }
};

class TqCustomFormDesigner : public TBaseDesigner,
                             public IImplementation,
                             public IPaletteNotify,
                             public TDesignerDefaults {
  ZEL_DECLARE_CLASS(TqCustomFormDesigner, TBaseDesigner)
  explicit TqCustomFormDesigner(TComponent* AOwner);
  ~TqCustomFormDesigner() override;
  static void RegisterMembers();

  // ---- What is designed
  TComponent* GetTarget();
  void SetTarget(TComponent* Value);
  TComponent* GetRoot() override { return FRoot; }
  TCustomForm* GetCustomForm() override;
  void SetCustomForm(TCustomForm* Value) override;
  Boolean GetIsControl() override { return FIsControl; }
  void SetIsControl(Boolean Value) override { FIsControl = Value; }
  TCustomForm* HostForm() const { return FHostForm; }
  void SetActive(Boolean Value) override;
  TObject* GetInstance() override { return this; }

  // ---- Options
  Integer GetGridStepX() const { return FGridStepX; }
  void SetGridStepX(Integer Value);
  Integer GetGridStepY() const { return FGridStepY; }
  void SetGridStepY(Integer Value);
  Boolean GetSnapToGrid() const { return FSnapToGrid; }
  void SetSnapToGrid(Boolean V) { FSnapToGrid = V; }
  Boolean GetAllowComponents() const { return FAllowComponents; }
  void SetAllowComponents(Boolean V);
  Boolean GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(Boolean V);
  Boolean GetDisplayGrid() const { return FDisplayGrid; }
  void SetDisplayGrid(Boolean V);
  Boolean GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(Boolean V);
  Boolean GetFlatIcons() const { return FFlatIcons; }
  void SetFlatIcons(Boolean V);
  TFont* GetCaptionFont() const { return FCaptionFont; }
  void SetCaptionFont(TFont* V);
  Boolean GetLockControls() const { return FLockControls; }
  void SetLockControls(Boolean V);
  Boolean GetAutoAlign() const { return FAutoAlign; }
  void SetAutoAlign(Boolean V) { FAutoAlign = V; }
  Boolean GetCloseDisactive() const { return FCloseDisactive; }
  void SetCloseDisactive(Boolean V) { FCloseDisactive = V; }
  Boolean GetLockPublished() const { return FLockPublished; }
  void SetLockPublished(Boolean V) { FLockPublished = V; }
  TqBoundCtrl* GetSelMarker() const { return FSelMarker; }
  void SetSelMarker(TqBoundCtrl* V) { FSelMarker->Assign(V); }
  Boolean GetBDSStyle() const { return FBDSStyle; }
  void SetBDSStyle(Boolean V) { FBDSStyle = V; }
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean V);
  Integer GetUndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(Integer V);
  Boolean GetDragParentLimit() const { return FDragParentLimit; }
  void SetDragParentLimit(Boolean V);
  Boolean GetStoreEvents() const { return FStoreEvents; }
  void SetStoreEvents(Boolean V) { FStoreEvents = V; }
  Boolean GetIgnoreReadErrors() const { return FIgnoreReadErrors; }
  void SetIgnoreReadErrors(Boolean V) { FIgnoreReadErrors = V; }
  Boolean GetTextEditMode() const { return FTextEditMode; }
  void SetTextEditMode(Boolean Value);
  TDesignSurface* GetDesignSurface() const { return FDesignSurface; }
  void SetDesignSurface(TDesignSurface* Value);
  TGuidelinesStyles GetGuidelinesStyle() const { return FGuidelinesStyle; }
  void SetGuidelinesStyle(TGuidelinesStyles V);
  TTabOrderIcons* GetTabOrderIcons() const { return FTabOrderIcons; }
  void SetTabOrderIcons(TTabOrderIcons* V) { FTabOrderIcons->Assign(V); }
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  TLocalMenuFilters GetPopupMenuFilter() const { return FPopupMenuFilter; }
  void SetPopupMenuFilter(TLocalMenuFilters V) { FPopupMenuFilter = V; }
  Boolean GetDisplayControlGrid() const { return FDisplayControlGrid; }
  void SetDisplayControlGrid(Boolean V);

  // ---- Permissions (each default may be changed by its event)
  virtual Boolean IsLocked(TComponent* C);
  virtual Boolean GetComponentLocked(TComponent* C);
  virtual Boolean CanInsert(TComponent* C);
  virtual Boolean CanDelete(TComponent* C);
  virtual Boolean CanSelect(TComponent* C);
  virtual Boolean CanResize(TComponent* C);
  virtual Boolean CanMove(TComponent* C);
  virtual Boolean CanRename(TComponent* C, const String& NewName);
  Boolean IsComponentHidden(TComponent* C) override;

  // ---- Selection
  Integer SelectedCount() const { return static_cast<Integer>(FSelection.size()); }
  TControl* SelectedItem(Integer i) const { return FSelection[static_cast<std::size_t>(i)]; }
  const std::vector<TPersistent*>& SelectedObjects() const { return FSelectedObjects; }
  Boolean SelectionEmpty() const { return FSelection.empty() && FSelectedObjects.empty(); }
  static TComponent* ItemComponent(TControl* Item);
  TComponentIcon* IconOf(TComponent* C) const;
  Boolean SelectItem(TPersistent* C, Boolean ShowPage);
  void SelectComponent(TPersistent* Instance) override;
  void SetSelections(IDesignerSelections* List) override;
  void GetSelections(IDesignerSelections* List) override;
  void ClearSelection() override;
  void NoSelection() override;
  void DeleteSelection(Boolean ADoAll = false) override;
  virtual void UpdateSelection();
  void NotifySelection();
  Boolean IsDesignControl(TControl* C);
  const std::vector<TPoint>& CornerMarks() const { return FCornerMarks; }

  // ---- Hook
  Boolean IsDesignMsg(TControl* Sender, TMessage& Message) override;
  void PaintGrid() override;
  void Modified() override;
  void Notification(TPersistent* AnObject, TOperation Operation) override;
  virtual Boolean PaintControl(TControl* Control, TMessage& Message);
  void DrawGrid(HDC DC, TControl* Control);
  TBitmap* GridBitmap() const { return FGridBitmap; }
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;
  String UniqueName(const String& BaseName) override;

  // ---- Mouse and keys
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  Boolean DragOver(TControl* Target, TControl* Source, Integer X, Integer Y, TDragState State) override;
  void DragDrop(TControl* Target, TControl* Source, Integer X, Integer Y) override;
  void ShowDesignHint() override;
  TControl* ControlAtPos(TWinControl* Container, const TPoint& P);
  TControl* ComponentAtPos(TWinControl* Container, const TPoint& P);
  TControl* OwnedItem(TControl* C);
  TWinControl* FirstContainer(TControl* C);
  void CancelDrag();
  Boolean Dragging() const { return FDragging; }
  Integer DragMode() const { return FDragMode; }
  TRect SizingRect(Integer X, Integer Y);
  void SelectInRect(const TRect& R, TWinControl* Container, Boolean Additive);
  void ShowGuidelines(const TRect& R, Boolean QueryOnly, TPoint& Snap);
  void UpdateStaticGuidelines();
  void ClearGuidelines();
  Integer GuidelineCount() const { return static_cast<Integer>(FGuidelines.size()); }
  TAlignRuler* Guideline(Integer i) const { return FGuidelines[static_cast<std::size_t>(i)]; }
  void NavigateByArrow(Word Key);

  // ---- Commands
  void AlignToGrid();
  void BringToFront();
  void SendToBack();
  void FlipChildren(Boolean All);
  void AlignSelection(Integer Horizontal, Integer Vertical);
  void SizeSelection(Integer WidthMode, Integer HeightMode, Integer AHeight, Integer AWidth);
  void ScaleDesign(Integer Percent);
  void SelectAll();
  TComponent* EditTarget();
  void ShowLocalMenu(Integer ScreenX, Integer ScreenY);
  void BuildDesignerItems(TMenu* Menu, TLocalMenuFilters Filter);
  void AddEditorVerbs(TMenu* Menu);
  TPopupMenu* LocalMenu() const { return FLocalMenu; }
  void CopySelection() override;
  void CutSelection() override;
  Boolean CanPaste() override;
  void PasteSelection() override;
  void RemoveNestedSelection();
  TPasteInfo* PasteInfo() const { return FPasteInfo; }
  TComponent* CreateComponent(TComponentClass ComponentClass, TComponent* Parent, Integer Left, Integer Top,
                              Integer Width, Integer Height) override;
  TComponent* CreateCurrentComponent(TComponent* Parent, const TRect& Rect) override;
  virtual void ReaderSetName(TReader* Reader, TComponent* Component, String& Name);
  Boolean IsEditEnabled(Integer State);
  Boolean EditAction(Integer Action);
  Integer GetEditState();
  Boolean ExecuteAction(TBasicAction* Action) override;
  Boolean UpdateAction(TBasicAction* Action) override;
  void Activate() override;
  void Edit(TComponent* Component) override;
  String GetObjectName(TPersistent* Instance) override;
  String GetComponentName(TComponent* Component) override;
  TComponent* GetComponent(const String& Name) override;
  TPersistent* GetObject(const String& Name) override;
  String GetRootClassName() override;
  Boolean IsSourceReadOnly() override { return FReadOnly; }
  Boolean IsDesignerReadOnly() override { return FReadOnly; }
  Boolean IsComponentLinkable(TComponent* Component) override;
  void GetComponentNames(PTypeData TypeData, const TGetStrFunc& Proc) override;

  // ---- Script events
  TStringList* ScriptEvents() const { return FScriptEvents; }
  void GetScriptProc(TObject* Instance, PPropInfo PropInfo, String& ProcName);
  void SetScriptProc(TObject* Instance, PPropInfo PropInfo, const String& ProcName);
  TMethod CreateMethod(const String& Name, PTypeData TypeData) override;
  String GetMethodName(const TMethod& Method) override;
  void GetMethods(PTypeData TypeData, const TGetStrFunc& Proc) override;
  Boolean MethodExists(const String& Name) override;
  Boolean MethodFromAncestor(const TMethod& Method) override;
  void ShowMethod(const String& Name) override;
  void RenameMethod(const String& CurName, const String& NewName) override;
  Boolean ValidateMethod(PTypeData TypeData, TComponent* Component, const String& MethodName, Pointer Address);
  TComponent* ResolveQualifiedName(String& Name);

  // ---- Undo
  void PushUndo();
  void TrimUndo();
  Boolean CanUndo() const;
  Boolean CanRedo() const;
  void Undo();
  void Redo();
  void RestoreSnapshot(TStream* Stream);
  Integer UndoCount() const { return static_cast<Integer>(FUndoList.size()); }
  Integer UndoIndex() const { return FUndoIndex; }
  Boolean ModifiedFlag() const { return FModifiedFlag; }
  void SetModifiedFlag(Boolean V) { FModifiedFlag = V; }

  // ---- Text edit mode (captions typed on the design surface)
  Boolean TextEditHitTest(TControl* C, TPoint P);
  Boolean BeginTextEdit(TControl* C, TPoint P);
  void EndTextEdit(Boolean Commit);
  void PositionInplaceEditor();
  TDsnInplaceEditor* InplaceEditor() const { return FInplaceEditor; }
  Boolean TextEditing() const;
  TControlGroups* ControlGroups() const { return FControlGroups; }
  ICustomModule* Module() const { return FModule; }

  // IPaletteNotify
  void ClassChanged() override {}
  void PaletteChanged() override;

  // ---- Events
  TValidateMethodEvent OnValidateMethod;
  TComponentEvent OnCanInsert, OnCanDelete, OnCanSelect, OnCanMove, OnCanResize, OnGetComponentLocked, OnCanEdit;
  TRenameEvent OnCanRename;
  TCreateIconEvent OnCreateIcon;
  TNotificationEvent OnNotification;
  TGetComponentHintEvent OnGetComponentHint;
  TNotifyEvent OnFormClosed;
  TShowMethodEvent OnShowMethod;
  TRenameMethodEvent OnRenameMethod;
  TCreateMethodEvent OnCreateMethod;
  TGetScriptProcEvent OnGetScriptProc;
  TSetScriptProcEvent OnSetScriptProc;
  TGetMethodNamesEvent OnGetMethodNames;
  TCreateFrameEvent OnCreateFrame;
  TDesignerCreateComponentEvent OnCreateComponent;
  TGetObjNameEvent OnGetObjectName;
  TDesignerSetNameEvent OnSetNewName;
  THandleActionEvent OnExecuteAction, OnUpdateAction;
  TUndoRecEvent OnPushUndo, OnPopUndo;
  TDrawControlEvent OnDrawControl;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetRoot(TComponent* C);
  void CheckNotActive();
  void CreateComponentIcons();
  void CreateComponentIcon(TComponent* C);
  void DestroyComponentIcons();
  void RebuildComponentIcons();
  void PlaceIcons();
  void UpdateCornerMarks();
  void StartDrag(Integer X, Integer Y);
  void FinishDrag(TShiftState Shift);
  void EndDrag();
  void DrawDragFeedback();
  void LocalMenuClick(TObject* Sender);
  void EditorVerbClick(TObject* Sender);
  void PastedComponent(TComponent* C);
  void FrameResize(TObject* Sender);
  void DropSnapshots();
  void Deactivate();
  // Handles the components inserted since the last call, now that they are made.
  void FlushInserts();
  void InplaceEditorChange(TObject* Sender);

 private:
  // Sets one of the grid steps (refusing 0 and less) and drops the grid picture.
  void SetGridStep(Integer& Step, Integer Value);
  void MoveSelectionBy(Integer DX, Integer DY);
  void SizeSelectionBy(Integer DW, Integer DH);
  Boolean KeyboardMayChange(TControl* Item);
  TWinControl* ItemParent() const;
  void RenameScriptEvents(const String& OldName, const String& NewName);

  // Selection
  std::vector<TControl*> FSelection;
  std::vector<TPersistent*> FSelectedObjects;
  std::vector<TPoint> FCornerMarks;
  std::vector<TPersistent*>* FPendingDeletes = nullptr;
  std::vector<TPersistent*> FPendingInserts;
  // Dragging
  Boolean FDragging = false;
  TRect FDragRect;
  Integer FDragMode = 0;
  Integer FDragHandle = 0;
  Boolean FProportional = false;
  TRect FStartRect;
  std::vector<TDraggedControl*> FGhosts;
  std::vector<TAlignRuler*> FGuidelines;
  TPasteInfo* FPasteInfo = nullptr;
  // Menus
  TPopupMenu* FLocalMenu = nullptr;
  TImageList* FImageList = nullptr;
  Boolean FCreatingIcons = false;
  Boolean FFormShownByDesigner = false;
  Boolean FIsControl = false;
  TComponent* FRoot = nullptr;
  TCustomForm* FHostForm = nullptr;
  Boolean FModifiedFlag = false;
  std::vector<std::unique_ptr<TMemoryStream>> FUndoList;
  Integer FUndoIndex = 0;
  Boolean FRestoring = false;
  TStringList* FScriptEvents = nullptr;
  TBitmap* FGridBitmap = nullptr;
  // Options
  Integer FGridStepX = 4, FGridStepY = 4;
  Boolean FSnapToGrid = true, FAllowComponents = true, FShowCaptions = false, FDisplayGrid = true;
  Boolean FMultiSelect = true, FFlatIcons = true;
  TFont* FCaptionFont = nullptr;
  Boolean FLockControls = false, FAutoAlign = true, FCloseDisactive = false, FLockPublished = false;
  TqBoundCtrl* FSelMarker = nullptr;
  Boolean FBDSStyle = true, FReadOnly = false;
  Integer FUndoLimit = 16;
  Boolean FDragParentLimit = true, FStoreEvents = true, FIgnoreReadErrors = false;
  TGuidelinesStyles FGuidelinesStyle;
  TTabOrderIcons* FTabOrderIcons = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  TLocalMenuFilters FPopupMenuFilter = {lmModule, lmComponent, lmDesigner};
  Boolean FDisplayControlGrid = false;
  Boolean FTextEditMode = false;
  TDesignSurface* FDesignSurface = nullptr;
  TDsnInplaceEditor* FInplaceEditor = nullptr;
  TControl* FHitControl = nullptr;
  // The hit-tested and the edited control as persistents, taken while they live:
  // a control freed with delete is announced only as the component it was.
  TPersistent* FHitKey = nullptr;
  TPersistent* FEditedKey = nullptr;
  TInplaceComponentEditor* FHitEditor = nullptr;
  Boolean FLiveTextChanged = false;
  String FLiveStartText;  // the control's text when the edit began
  TControlGroups* FControlGroups = nullptr;
  ICustomModule* FModule = nullptr;
  std::unique_ptr<TCustomModule> FOwnedModule;
};

class TqFormDesigner : public TqCustomFormDesigner {
  ZEL_DECLARE_CLASS(TqFormDesigner, TqCustomFormDesigner)
  using TqCustomFormDesigner::TqCustomFormDesigner;
};

// The clipboard format of designed components.
UINT DesignerClipboardFormat();

void vf_Designer_Initialize();
