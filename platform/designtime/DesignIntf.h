// The platform's design-time interfaces: what a designer offers the editors and
// design windows (IDesigner), the selection list, design notifications, the menu
// items that component editors prepare, and the registration hooks behind which a
// palette manager keeps its registry.
//
// IDesigner extends the form's IDesignerHook, so one designer object is both the
// form's hook and the editors' designer. TDesignerDefaults answers every member
// with a sound default over a Root and a selection list; a designer derives from
// it and overrides only what it implements itself.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

class IDesigner;
class TCustomIniFile;

using TGetStrFunc = std::function<void(const String& S)>;

// ---------------------------------------------------------------------------
// Selections

class IDesignerSelections : public virtual IInterface {
 public:
  virtual Integer Add(TPersistent* Item) = 0;
  virtual Boolean Equals(IDesignerSelections* List) = 0;
  virtual TPersistent* Get(Integer Index) = 0;  // EListError when out of range
  virtual Integer Count() = 0;
};

// The platform's selection list: items in the order they were added, no item
// twice. Items are not owned.
class TDesignerSelections : public TObject, public IDesignerSelections {
  ZEL_DECLARE_CLASS(TDesignerSelections, TObject)
  TDesignerSelections() = default;
  explicit TDesignerSelections(IDesignerSelections* Source);
  Integer Add(TPersistent* Item) override;
  Boolean Equals(IDesignerSelections* List) override;
  TPersistent* Get(Integer Index) override;
  Integer Count() override { return static_cast<Integer>(FItems.size()); }
  Integer IndexOf(TPersistent* Item) const;
  void Remove(TPersistent* Item);
  void Clear() { FItems.clear(); }
  void Assign(IDesignerSelections* Source);

 private:
  std::vector<TPersistent*> FItems;
};

// A new selection list holding Item (none when Item is nullptr).
std::unique_ptr<TDesignerSelections> MakeSelection(TPersistent* Item);

// ---------------------------------------------------------------------------
// Design notifications: design windows, the inspector and the designer manager
// learn what happens in a designer.

class IDesignNotification : public virtual IInterface {
 public:
  virtual void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) = 0;
  virtual void ItemInserted(IDesigner* ADesigner, TPersistent* AItem) = 0;
  virtual void ItemsModified(IDesigner* ADesigner) = 0;
  virtual void SelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection) = 0;
  virtual void DesignerOpened(IDesigner* ADesigner, Boolean AResurrecting) = 0;
  virtual void DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) = 0;
};
using IDesignItemsNotify = IDesignNotification;

// A palette manager installs these to keep the listeners itself; with none
// installed the platform keeps them in a list of its own, and the Notify*
// routines below reach that list.
using TDesignNotificationProc = void (*)(IDesignNotification* Listener);
extern TDesignNotificationProc RegisterDesignNotificationProc;
extern TDesignNotificationProc UnregisterDesignNotificationProc;
void RegisterDesignNotification(IDesignNotification* Listener);
void UnregisterDesignNotification(IDesignNotification* Listener);

// Broadcasts to the platform's own listener list, in registration order. A
// listener that raises does not stop the others (the exception is swallowed);
// listeners may unregister themselves while they are told.
void NotifyItemDeleted(IDesigner* ADesigner, TPersistent* AItem);
void NotifyItemInserted(IDesigner* ADesigner, TPersistent* AItem);
void NotifyItemsModified(IDesigner* ADesigner);
void NotifySelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection);
void NotifyDesignerOpened(IDesigner* ADesigner, Boolean AResurrecting);
void NotifyDesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant);

// ---------------------------------------------------------------------------
// Menu items of component-editor verbs.

class IMenuItem;
using IMenuItemPtr = std::shared_ptr<IMenuItem>;

class IMenuItems : public virtual IInterface {
 public:
  virtual IMenuItemPtr GetItem(Integer Index) = 0;
  virtual Boolean SameAs(IInterface* AItem) = 0;
  virtual IMenuItemPtr Find(const String& ACaption) = 0;
  virtual IMenuItemPtr FindByName(const String& AName) = 0;
  virtual Integer Count() = 0;
  virtual void Clear() = 0;
  virtual IMenuItemPtr AddItem(const String& ACaption, TShortCut AShortCut, Boolean AChecked, Boolean AEnabled,
                               TNotifyEvent AOnClick = {}, THelpContext hCtx = 0, const String& AName = {}) = 0;
  virtual IMenuItemPtr AddItem(TBasicAction* AAction, const String& AName = {}) = 0;
  virtual IMenuItemPtr InsertItem(Integer Index, const String& ACaption, TShortCut AShortCut, Boolean AChecked,
                                  Boolean AEnabled, TNotifyEvent AOnClick = {}, THelpContext hCtx = 0,
                                  const String& AName = {}) = 0;
  virtual IMenuItemPtr InsertItem(Integer Index, TBasicAction* AAction, const String& AName = {}) = 0;
  virtual IMenuItemPtr AddLine(const String& AName = {}) = 0;
  virtual IMenuItemPtr InsertLine(Integer Index, const String& AName = {}) = 0;
};

class IMenuItem : public virtual IMenuItems {
 public:
  virtual String GetCaption() = 0;
  virtual void SetCaption(const String& Value) = 0;
  virtual Boolean GetChecked() = 0;
  virtual void SetChecked(Boolean Value) = 0;
  virtual Boolean GetEnabled() = 0;
  virtual void SetEnabled(Boolean Value) = 0;
  virtual Byte GetGroupIndex() = 0;
  virtual void SetGroupIndex(Byte Value) = 0;
  virtual THelpContext GetHelpContext() = 0;
  virtual void SetHelpContext(THelpContext Value) = 0;
  virtual String GetHint() = 0;
  virtual void SetHint(const String& Value) = 0;
  virtual Boolean GetRadioItem() = 0;
  virtual void SetRadioItem(Boolean Value) = 0;
  virtual TShortCut GetShortCut() = 0;
  virtual void SetShortCut(TShortCut Value) = 0;
  virtual LongInt GetTag() = 0;
  virtual void SetTag(LongInt Value) = 0;
  virtual Boolean GetVisible() = 0;
  virtual void SetVisible(Boolean Value) = 0;
  virtual String Name() = 0;
  virtual Integer MenuIndex() = 0;
  virtual IMenuItemPtr Parent() = 0;
  virtual Boolean HasParent() = 0;
  virtual Boolean IsLine() = 0;
};

// ---------------------------------------------------------------------------
// The designer

// Answers the object behind an interface (a designer answers itself), so code
// that holds an IDesigner can reach the designer class it knows.
class IImplementation : public virtual IInterface {
 public:
  virtual TObject* GetInstance() = 0;
};

class IDesigner : public virtual IDesignerHook {
 public:
  virtual void Activate() = 0;
  virtual TMethod CreateMethod(const String& Name, PTypeData TypeData) = 0;
  virtual String GetMethodName(const TMethod& Method) = 0;
  virtual void GetMethods(PTypeData TypeData, const TGetStrFunc& Proc) = 0;
  virtual String GetPathAndBaseExeName() = 0;
  virtual String GetPrivateDirectory() = 0;
  virtual String GetBaseRegKey() = 0;
  virtual TCustomIniFile* GetIDEOptions() = 0;
  virtual void GetSelections(IDesignerSelections* List) = 0;
  virtual Boolean MethodExists(const String& Name) = 0;
  virtual void RenameMethod(const String& CurName, const String& NewName) = 0;
  virtual void SelectComponent(TPersistent* Instance) = 0;
  virtual void SetSelections(IDesignerSelections* List) = 0;
  virtual void ShowMethod(const String& Name) = 0;
  virtual void GetComponentNames(PTypeData TypeData, const TGetStrFunc& Proc) = 0;
  virtual TComponent* GetComponent(const String& Name) = 0;
  virtual String GetComponentName(TComponent* Component) = 0;
  virtual TPersistent* GetObject(const String& Name) = 0;
  virtual String GetObjectName(TPersistent* Instance) = 0;
  virtual void GetObjectNames(PTypeData TypeData, const TGetStrFunc& Proc) = 0;
  virtual Boolean MethodFromAncestor(const TMethod& Method) = 0;
  virtual TComponent* CreateComponent(TComponentClass ComponentClass, TComponent* Parent, Integer Left, Integer Top,
                                      Integer Width, Integer Height) = 0;
  virtual TComponent* CreateCurrentComponent(TComponent* Parent, const TRect& Rect) = 0;
  virtual Boolean IsComponentLinkable(TComponent* Component) = 0;
  virtual Boolean IsComponentHidden(TComponent* Component) = 0;
  virtual void MakeComponentLinkable(TComponent* Component) = 0;
  virtual void Revert(TPersistent* Instance, PPropInfo PropInfo) = 0;
  virtual Boolean GetIsDormant() = 0;
  virtual void GetProjectModules(const TGetStrFunc& Proc) = 0;
  virtual IDesigner* GetAncestorDesigner() = 0;
  virtual Boolean IsSourceReadOnly() = 0;
  virtual Boolean IsDesignerReadOnly() = 0;
  virtual TPoint GetScrollRanges(const TPoint& ScrollPosition) = 0;
  virtual void Edit(TComponent* Component) = 0;
  virtual void ChainCall(const String& MethodName, const String& InstanceName, const String& InstanceMethod,
                         PTypeData TypeData) = 0;
  virtual void CopySelection() = 0;
  virtual void CutSelection() = 0;
  virtual Boolean CanPaste() = 0;
  virtual void PasteSelection() = 0;
  virtual void DeleteSelection(Boolean ADoAll = false) = 0;
  virtual void ClearSelection() = 0;
  virtual void NoSelection() = 0;
  virtual void ModuleFileNames(String& ImplFileName, String& IntfFileName, String& FormFileName) = 0;
  virtual String GetRootClassName() = 0;
  virtual TShiftState GetShiftState() = 0;
  virtual TModalResult ModalEdit(Char EditKey, IInterface* ReturnWindow) = 0;
  virtual void SelectItemName(const String& PropertyName) = 0;
  virtual void Resurrect() = 0;
  virtual Integer GetActiveClassGroup() = 0;
  virtual String FindRootAncestor(const String& AClassName) = 0;
};

// Sound defaults for every member over Root and a selection list of its own.
// Selections: SelectComponent and SetSelections replace the list and tell the
// listeners; Notification(opRemove) drops a freed item. Names follow the
// designer's rule: UniqueName("TButton") is Button1, Button2, ... Methods are
// the Root's published methods whose type fits the event's type.
class TDesignerDefaults : public virtual IDesigner {
 public:
  TDesignerDefaults() = default;
  ~TDesignerDefaults() override = default;

  void SetRoot(TComponent* ARoot) { FRoot = ARoot; }
  Boolean IsModified() const { return FModified; }
  void SetModifiedFlag(Boolean Value) { FModified = Value; }

  // IDesignerHook
  Boolean IsDesignMsg(TControl* Sender, TMessage& Message) override;
  void Modified() override;
  void Notification(TPersistent* AnObject, TOperation Operation) override;
  void PaintGrid() override;
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;
  String UniqueName(const String& BaseName) override;
  TComponent* GetRoot() override { return FRoot; }
  TCustomForm* GetCustomForm() override;
  void SetCustomForm(TCustomForm* Value) override;

  // IDesigner
  void Activate() override;
  TMethod CreateMethod(const String& Name, PTypeData TypeData) override;
  String GetMethodName(const TMethod& Method) override;
  void GetMethods(PTypeData TypeData, const TGetStrFunc& Proc) override;
  String GetPathAndBaseExeName() override;
  String GetPrivateDirectory() override;
  String GetBaseRegKey() override;
  TCustomIniFile* GetIDEOptions() override;
  void GetSelections(IDesignerSelections* List) override;
  Boolean MethodExists(const String& Name) override;
  void RenameMethod(const String& CurName, const String& NewName) override;
  void SelectComponent(TPersistent* Instance) override;
  void SetSelections(IDesignerSelections* List) override;
  void ShowMethod(const String& Name) override;
  void GetComponentNames(PTypeData TypeData, const TGetStrFunc& Proc) override;
  TComponent* GetComponent(const String& Name) override;
  String GetComponentName(TComponent* Component) override;
  TPersistent* GetObject(const String& Name) override;
  String GetObjectName(TPersistent* Instance) override;
  void GetObjectNames(PTypeData TypeData, const TGetStrFunc& Proc) override;
  Boolean MethodFromAncestor(const TMethod& Method) override;
  TComponent* CreateComponent(TComponentClass ComponentClass, TComponent* Parent, Integer Left, Integer Top,
                              Integer Width, Integer Height) override;
  TComponent* CreateCurrentComponent(TComponent* Parent, const TRect& Rect) override;
  Boolean IsComponentLinkable(TComponent* Component) override;
  Boolean IsComponentHidden(TComponent* Component) override;
  void MakeComponentLinkable(TComponent* Component) override;
  void Revert(TPersistent* Instance, PPropInfo PropInfo) override;
  Boolean GetIsDormant() override;
  void GetProjectModules(const TGetStrFunc& Proc) override;
  IDesigner* GetAncestorDesigner() override;
  Boolean IsSourceReadOnly() override;
  Boolean IsDesignerReadOnly() override;
  TPoint GetScrollRanges(const TPoint& ScrollPosition) override;
  void Edit(TComponent* Component) override;
  void ChainCall(const String& MethodName, const String& InstanceName, const String& InstanceMethod,
                 PTypeData TypeData) override;
  void CopySelection() override;
  void CutSelection() override;
  Boolean CanPaste() override;
  void PasteSelection() override;
  void DeleteSelection(Boolean ADoAll = false) override;
  void ClearSelection() override;
  void NoSelection() override;
  void ModuleFileNames(String& ImplFileName, String& IntfFileName, String& FormFileName) override;
  String GetRootClassName() override;
  TShiftState GetShiftState() override;
  TModalResult ModalEdit(Char EditKey, IInterface* ReturnWindow) override;
  void SelectItemName(const String& PropertyName) override;
  void Resurrect() override;
  Integer GetActiveClassGroup() override;
  String FindRootAncestor(const String& AClassName) override;

 protected:
  // The selection as it stands (not a copy).
  TDesignerSelections& Selection() { return FSelection; }
  // Tells the listeners that the selection changed.
  void SelectionChanged();
  // Whether the Root is a form with this designer as its Designer: the form then
  // reports every removal through Notification, and the services here must not
  // report it a second time.
  Boolean HookedToRoot();
  // The component that a dotted name's leading identifiers name (the last one is left
  // in Name); the Root when there are none.
  TComponent* ResolveQualifiedName(String& Name);

 private:
  TComponent* FRoot = nullptr;
  TCustomForm* FCustomForm = nullptr;
  Boolean FModified = false;
  TDesignerSelections FSelection;
};

// ---------------------------------------------------------------------------
// Components on the clipboard: a list of component entries in the binary form
// stream, each with its signature, under the "Component Stream" format.

UINT ComponentClipboardFormat();
// Nothing when Components is empty; Root is the root they are written for.
void CopyComponentsToClipboard(TComponent* Root, const std::vector<TComponent*>& Components);
// The clipboard's components, read owned by AOwner as children of AParent; a
// name that AOwner already has is replaced by NewName(component). Empty when the
// clipboard holds none. A malformed stream raises the reader's error and leaves
// no half-read component behind.
std::vector<TComponent*> PasteComponentsFromClipboard(TComponent* AOwner, TComponent* AParent,
                                                      const std::function<String(TComponent*)>& NewName);

// ---------------------------------------------------------------------------
// Registration hooks. The palette manager installs its handlers behind them; the
// platform's own registrations call the routines, which hand them on.

using TComponentClasses = std::vector<TComponentClass>;
enum TActiveXRegType : Byte { axrComponentOnly, axrIncludeDescendants };

using TRegisterComponentsProc = void (*)(const String& Page, const TComponentClasses& ComponentClasses);
using TRegisterNoIconProc = void (*)(const TComponentClasses& ComponentClasses);
using TRegisterNonActiveXProc = void (*)(const TComponentClasses& ComponentClasses, TActiveXRegType AxRegType);
using TRegisterFieldsProc = void (*)(const TComponentClasses& FieldClasses);
using TRegisterCustomModuleProc = void (*)(Integer Group, TComponentClass ComponentBaseClass,
                                           TClass CustomModuleClass);

extern TRegisterComponentsProc RegisterComponentsProc;
extern TRegisterNoIconProc RegisterNoIconProc;
extern TRegisterNonActiveXProc RegisterNonActiveXProc;
extern TRegisterFieldsProc RegisterFieldsProc;
extern TRegisterCustomModuleProc RegisterCustomModuleProc;

// Raises EComponentError "Invalid component registration" when no handler is
// installed (nothing would show the classes).
void RegisterComponents(const String& Page, const TComponentClasses& ComponentClasses);
// These register the classes with the class registry too, and hand them to the
// handler when one is installed.
void RegisterNoIcon(const TComponentClasses& ComponentClasses);
void RegisterNonActiveX(const TComponentClasses& ComponentClasses, TActiveXRegType AxRegType);
void RegisterFields(const TComponentClasses& FieldClasses);

// The design group that registrations made now belong to (-1 until set).
Integer CurrentGroup();
void SetCurrentGroup(Integer Group);
