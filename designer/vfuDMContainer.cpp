#include "designer/vfuDMContainer.h"

#include <algorithm>

#include "designer/vfManager.h"
#include "designer/vfuServObj.h"
#include "platform/win/Messages.h"

ZEL_IMPLEMENT_CLASS(TDsnDM, u"vfuDMContainer")

TDsnDM::TDsnDM(TComponent* AOwner) : TForm(AOwner, 0) {
  FComponentStyle.Include(csTransient);
  // Owned by the data module it shows, the host hears the module's insertions and
  // removals; as the designed form, it passes them to its designer.
  HearInsertions(true);
  SetCaption(u"DsnDM");
  SetBounds(Left(), Top(), 261, 195);
  FSB = new TScrollBox(this);
  FSB->SetParent(this);
  FSB->SetAlign(alClient);
  FSB->SetColor(clWindow);
  // The ranges are the icons' extent (UpdateRange), not what aligned children need.
  FSB->SetAutoScroll(false);
  FContPanel = new TPanel(this);
  FContPanel->SetParent(FSB);
  FContPanel->SetAlign(alClient);
  FContPanel->SetBevelOuter(bvNone);
  FContPanel->SetColor(clWindow);
  FContPanel->SetCaption(u"");
  if (DesignerManager) DesignerManager->AddListener(static_cast<IDesignItemsNotify*>(this));
}

TDsnDM::~TDsnDM() {
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IDesignItemsNotify*>(this));
  FHostDesigner = nullptr;
}

TDataModule* TDsnDM::Module() const {
  return FHostDesigner ? dynamic_cast<TDataModule*>(FHostDesigner->GetRoot()) : nullptr;
}

void TDsnDM::AttachDesigner(IDesigner* Designer) {
  FHostDesigner = Designer;
  TDataModule* M = Module();
  if (M) {
    // Read everything first: moving and sizing the host writes the placement
    // back, which would replace the saved scroll offset by the current one.
    const auto Info = static_cast<std::uint32_t>(M->DesignInfo());
    const auto L = static_cast<SmallInt>(Info & 0xFFFF), T = static_cast<SmallInt>(Info >> 16);
    const TPoint Size = M->DesignSize, Offset = M->DesignOffset;
    FAttaching = true;
    // A module never designed has no size yet: the host keeps its own.
    SetBounds(L, T, Size.X > 0 ? Size.X : Width(), Size.Y > 0 ? Size.Y : Height());
    FAttaching = false;
    // The scroll positions can only be taken once the icons give the range: the
    // first UpdateRange after the designer has made them applies the offset.
    FPendingOffset = Offset;
    FOffsetPending = true;
  } else {
    FOffsetPending = false;
  }
  UpdateRange();
}

void TDsnDM::UpdateRange() {
  Integer W = 0, H = 0;
  for (Integer i = 0; i < FContPanel->ControlCount(); ++i) {
    TControl* C = FContPanel->Controls(i);
    if (Is<TSmallRect>(C)) continue;
    // Measured from the unscrolled origin: the children move as the box scrolls.
    W = std::max(W, C->Left() + C->Width() + FSB->HorzScrollBar()->ScrollPos());
    H = std::max(H, C->Top() + C->Height() + FSB->VertScrollBar()->ScrollPos());
  }
  FSB->HorzScrollBar()->SetRange(W);
  FSB->VertScrollBar()->SetRange(H);
  if (FOffsetPending && (W > 0 || H > 0 || FPendingOffset == TPoint{0, 0})) {
    FOffsetPending = false;
    FSB->HorzScrollBar()->SetPosition(FPendingOffset.X);
    FSB->VertScrollBar()->SetPosition(FPendingOffset.Y);
    WriteBack();
  }
}

void TDsnDM::ItemInserted(IDesigner*, TPersistent*) { UpdateRange(); }

void TDsnDM::ItemsModified(IDesigner* ADesigner) {
  if (ADesigner && ADesigner == FHostDesigner) UpdateRange();
}

void TDsnDM::WriteBack() {
  TDataModule* M = Module();
  if (!M || FAttaching) return;
  M->SetDesignInfo(static_cast<LongInt>((static_cast<std::uint32_t>(Top() & 0xFFFF) << 16) |
                                        static_cast<std::uint32_t>(Left() & 0xFFFF)));
  M->DesignSize = {Width(), Height()};
  if (!FOffsetPending) M->DesignOffset = {FSB->HorzScrollBar()->Position(), FSB->VertScrollBar()->Position()};
}

void TDsnDM::WndProc(TMessage& Message) {
  TForm::WndProc(Message);
  if (Message.Msg == WM_MOVE || Message.Msg == WM_SIZE) WriteBack();
}
