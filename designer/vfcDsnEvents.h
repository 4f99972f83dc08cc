// TDesignerEvents: a listener of the designer manager that the application drops
// on its main window; every notification and question becomes an event.
//
// Events whose parameters are interfaces or lists are plain C++ callbacks (the
// application's handlers are C++); the others are published method events.
#pragma once

#include <functional>

#include "designer/vfManager.h"
#include "platform/classes/Lists.h"

// The text repeats the C++ signature in Pascal form for the type information, so a changed
// parameter has to be changed in both.
ZEL_EVENT_TYPE(TDsnItemEvent, u"procedure(Sender: TObject; AItem: TObject) of object",
               void(TObject* Sender, TObject* AItem))
ZEL_EVENT_TYPE(TOnGetPoint, u"procedure(Sender: TObject; var P: TPoint) of object", void(TObject* Sender, TPoint& P))

using TDesignerEvent = std::function<void(TObject* Sender, IInterface* ADesigner)>;
using TGetGlobalsEvent = std::function<Boolean(TComponent* Root, TList* List)>;
using TDsnKeyDownEvent = std::function<void(IDesigner* Sender, Word& Key, TShiftState Shift)>;
using TDsnKeyPressEvent = std::function<void(IDesigner* Sender, Char& Key)>;
using TRegisterComponentEvent = std::function<void(TComponentClass ComponentClass, String& Page, Boolean& Accept)>;

// One object implements three listener interfaces, but registers with the manager through its
// IDesignManagerHooks base alone.
class TDesignerEvents : public TComponent,
                        public IDesignManagerHooks,
                        public IPaletteNotify,
                        public IDesignItemsNotify {
  ZEL_DECLARE_CLASS(TDesignerEvents, TComponent)
  explicit TDesignerEvents(TComponent* AOwner);
  // Calls DesignerManager when it is set, so the manager must still be alive at that point.
  ~TDesignerEvents() override;
  static void RegisterMembers();

  // These carry nothing but Sender, which is this component and not the designer concerned.
  TNotifyEvent OnClassChanged, OnPaletteChanged, OnActiveDsnChanged, OnSelectionChanged;
  TDsnItemEvent OnItemDeleted, OnItemInserted;
  // ADesigner arrives as a plain IInterface, so a handler that needs IDesigner members has to
  // convert it first.
  TDesignerEvent OnItemsModified, OnDesignerInitialized, OnDesignerClosed;
  // The handler's result is returned unchanged as the answer of GetGlobalComponents.
  TGetGlobalsEvent OnGetGlobalComponents;
  // Key is a reference: a handler that assigns to it changes the variable of whoever called
  // DsnKeyDown.
  TDsnKeyDownEvent OnDsnKeyDown;
  // The handler returns no result, so merely assigning it makes GetWorkspaceOrigin answer true.
  TOnGetPoint OnGetWorkspaceOrigin;
  TDsnKeyPressEvent OnKeyPress;
  // Runs with the caller's own Page and Accept, so a handler can alter both.
  TRegisterComponentEvent OnRegisterComponent;

  // IDesignManagerHooks
  void ActiveDesignerChanged() override;
  Boolean GetGlobalComponents(TComponent* Root, TList* List) override;
  void DsnKeyDown(IDesigner* Designer, Word& Key, TShiftState Shift) override;
  void DsnKeyPress(IDesigner* Designer, Char& Key) override;
  Boolean GetWorkspaceOrigin(TPoint& P) override;
  void RegisterComponent(TComponentClass ComponentClass, String& Page, Boolean& Accept) override;
  // IPaletteNotify
  void ClassChanged() override;
  void PaletteChanged() override;
  // IDesignItemsNotify
  void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemInserted(IDesigner* ADesigner, TPersistent* AItem) override;
  // Unlike the insert and delete notifications, this one passes the designer on and names no item.
  void ItemsModified(IDesigner* ADesigner) override;
  void SelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection) override;
  void DesignerOpened(IDesigner* ADesigner, Boolean AResurrecting) override;
  void DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) override;
};

void vfcDsnEvents_Initialize();
