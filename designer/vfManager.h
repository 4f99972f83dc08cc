// The one designer manager: the active designer, the listeners and the class
// chosen on the palette, with the broadcasts that reach the listeners through the
// interfaces they implement (design notifications, palette notices, questions to
// the application).
#pragma once

#include <vector>

#include "platform/designtime/DesignIntf.h"

class TImageList;

class IPaletteNotify : public virtual IInterface {
 public:
  virtual void ClassChanged() = 0;
  virtual void PaletteChanged() = 0;
};

class IDesignManagerHooks : public virtual IInterface {
 public:
  virtual void ActiveDesignerChanged() = 0;
  virtual Boolean GetGlobalComponents(TComponent* Root, TList* List) = 0;
  virtual void DsnKeyDown(IDesigner* Designer, Word& Key, TShiftState Shift) = 0;
  virtual void DsnKeyPress(IDesigner* Designer, Char& Key) = 0;
  virtual Boolean GetWorkspaceOrigin(TPoint& P) = 0;
  virtual void RegisterComponent(TComponentClass ComponentClass, String& Page, Boolean& Accept) = 0;
};

class TDesignerManager : public TObject {
  ZEL_DECLARE_CLASS(TDesignerManager, TObject)
  TDesignerManager() = default;
  ~TDesignerManager() override;

  IDesigner* ActiveDesigner() const { return FActiveDesigner; }
  virtual void SetActiveDesigner(IDesigner* D);

  // Listeners are not counted or owned; each removes itself before it goes.
  void AddListener(IInterface* L);
  void RemoveListener(IInterface* L);
  Integer ListenerCount() const { return static_cast<Integer>(FListeners.size()); }

  void NotifyItemDeleted(IDesigner* D, TPersistent* Item);
  void NotifyItemInserted(IDesigner* D, TPersistent* Item);
  void NotifyItemsModified(IDesigner* D);
  void NotifySelectionChanged(IDesigner* D, IDesignerSelections* Selection);
  void NotifyDesignerOpened(IDesigner* D, Boolean Resurrecting);
  void NotifyDesignerClosed(IDesigner* D, Boolean GoingDormant);
  void NotifyClassChanged();
  void NotifyPaletteChanged();

  Boolean GetGlobalComponents(TComponent* Root, TList* List);
  void DsnKeyDown(IDesigner* D, Word& Key, TShiftState Shift);
  void DsnKeyPress(IDesigner* D, Char& Key);
  TPoint GetWorkspaceOrigin();
  void RegisterComponent(TComponentClass ComponentClass, String& Page, Boolean& Accept);

  TComponentClass PaletteClass() const { return FPaletteClass; }
  void SetPaletteClass(TComponentClass C);
  Boolean KeepPaletteClass() const { return FKeepPaletteClass; }
  void SetKeepPaletteClass(Boolean B);
  void ResetPaletteClass();
  void CreatePaletteComponent();
  // The picture dragged from a palette button (with the class's caption beside it
  // when WithText); one list, rebuilt only when the class or WithText changes.
  // nullptr when no class is chosen.
  TImageList* GetPaletteDragImage(Boolean WithText);
  TComponent* FindGlobalDesignComponent(const String& Name);

 private:
  template <class I, class F>
  void ForEach(F Fn);
  IDesigner* FActiveDesigner = nullptr;
  std::vector<IInterface*> FListeners;
  TComponentClass FPaletteClass = nullptr;
  Boolean FKeepPaletteClass = false;
  TImageList* FDragImages = nullptr;
  TComponentClass FDragImageClass = nullptr;
  Boolean FDragImageWithText = false;
};

// The global manager; created by the unit's start-up, freed at its end.
extern TDesignerManager* DesignerManager;

void vfManager_Initialize();
void vfManager_Finalize();
