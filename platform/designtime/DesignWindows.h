// The platform's design window: a form that follows one designer (collection
// editor, menu designer, action list editor). It listens to the design
// notifications while it lives, hands its selection to the designer, names new
// components by the designer's rule, and answers the edit commands (cut, copy,
// paste, delete ...) that the designer's edit handler forwards to it.
#pragma once

#include "platform/designtime/DesignIntf.h"
#include "platform/gui/Forms.h"

// The edit commands and which of them are possible now (the numbering is kept:
// designers and design windows exchange them as numbers).
enum TEditState : Byte {
  esCanUndo,
  esCanRedo,
  esCanCut,
  esCanCopy,
  esCanPaste,
  esCanDelete,
  esCanZOrder,
  esCanAlignGrid,
  esCanEditOle,
  esCanTabOrder,
  esCanCreationOrder,
  esCanPrint,
  esCanSelectAll,
  esCanCreateTemplate
};
using TEditStates = TSet<TEditState, 16>;
enum TEditActionCode : Byte {
  eaUndo,
  eaRedo,
  eaCut,
  eaCopy,
  eaPaste,
  eaDelete,
  eaSelectAll,
  eaPrint,
  eaBringToFront,
  eaSendToBack,
  eaAlignToGrid,
  eaFlipChildrenAll,
  eaFlipChildrenSelected
};

class IEditHandler : public virtual IInterface {
 public:
  virtual Boolean EditAction(TEditActionCode Action) = 0;
  virtual TEditStates GetEditState() = 0;
};

// Where design windows go: the environment's main-window rectangle (they open at
// left 200, 2 pixels below it), and the object inspector they hand typed keys to.
using TDesignMainWindowRectFunc = TRect (*)();
using TActivateInspectorProc = void (*)(Char Ch);
extern TDesignMainWindowRectFunc DesignMainWindowRectProc;
extern TActivateInspectorProc ActivateInspectorProc;

// A design window frees itself when it is closed.
class TDesignWindow : public TForm, public IDesignNotification, public IEditHandler {
  ZEL_DECLARE_CLASS(TDesignWindow, TForm)
  explicit TDesignWindow(TComponent* AOwner);
  ~TDesignWindow() override;

  IDesigner* Designer() const { return FDesigner; }
  virtual void SetDesigner(IDesigner* Value) { FDesigner = Value; }

  // IDesignNotification: the defaults ignore everything but their own designer
  // closing, which closes the window.
  void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemInserted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemsModified(IDesigner* ADesigner) override;
  void SelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection) override;
  void DesignerOpened(IDesigner* ADesigner, Boolean AResurrecting) override;
  void DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) override;

  // IEditHandler: nothing is possible unless a window says otherwise.
  Boolean EditAction(TEditActionCode Action) override;
  TEditStates GetEditState() override;

  // The designer's name for a new component of Component's class.
  virtual String UniqueName(TComponent* Component);
  // Hands a typed character to the object inspector (which starts editing with it).
  void ActivateInspector(Char Ch);
  // Makes List the designer's selection.
  void SetSelection(IDesignerSelections* List);
  // The window's items as clipboard components; pasting reads them back owned by
  // the designer's root (each named by UniqueName), answering them in order.
  void CopyComponents(TComponent* Root, IDesignerSelections* Components);
  void PasteComponents(TComponent* AOwner, TComponent* AParent, IDesignerSelections* Pasted);
  Boolean ClipboardComponents();

 protected:
  void Activate() override;
  void DoClose(TCloseAction& Action) override;

 private:
  IDesigner* FDesigner = nullptr;
};

void DesignWindows_Initialize();
