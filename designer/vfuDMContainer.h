// TDsnDM: the host form in which a form designer shows a data module. The module
// has no window, so its components appear as icons on ContPanel (the designer's
// DesignWindow), inside the scroll box SB.
//
// The host keeps the module's design placement in the module itself, where form
// data stores it: DesignInfo holds the host's left (low 16 bits) and top (high 16
// bits), DesignSize its width and height, DesignOffset the scroll positions.
#pragma once

#include "platform/designtime/DesignIntf.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

class TDsnDM : public TForm, public IDesignItemsNotify {
  ZEL_DECLARE_CLASS(TDsnDM, TForm)
  explicit TDsnDM(TComponent* AOwner);
  ~TDsnDM() override;

  // Never one of the module's streamed children.
  Boolean HasParent() override { return true; }
  TScrollBox* SB() const { return FSB; }
  TPanel* ContPanel() const { return FContPanel; }
  IDesigner* HostDesigner() const { return FHostDesigner; }

  // Places the host where the module was designed last (position, size, scroll
  // offset). The placement is read before anything moves the host: the window's
  // own move and size write the placement back.
  void AttachDesigner(IDesigner* Designer);
  // The scroll ranges become the extent of the icons on ContPanel.
  void UpdateRange();

  // IDesignItemsNotify
  void ItemDeleted(IDesigner*, TPersistent*) override {}
  void ItemInserted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemsModified(IDesigner* ADesigner) override;
  void SelectionChanged(IDesigner*, IDesignerSelections*) override {}
  void DesignerOpened(IDesigner*, Boolean) override {}
  void DesignerClosed(IDesigner*, Boolean) override {}

 protected:
  void WndProc(TMessage& Message) override;

 private:
  TDataModule* Module() const;
  void WriteBack();
  TScrollBox* FSB;
  TPanel* FContPanel;
  IDesigner* FHostDesigner = nullptr;
  Boolean FAttaching = false;
  // The saved scroll offset, until the range is known.
  TPoint FPendingOffset{0, 0};
  Boolean FOffsetPending = false;
};
