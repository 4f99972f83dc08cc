/*
 * Keeps one global manager that passes design events between designers, the palette and whoever
 * has registered as a listener. ForEach is the core: each broadcast names an interface and reaches
 * the listeners that implement it, in the order they were added. Item, selection and designer
 * notices go on afterwards to the platform's own functions of the same name. Palette state lives
 * here as well: choosing a class tells the listeners, and making a component of it drops the class
 * again unless it is kept.
 */
#include "designer/vfManager.h"

#include <algorithm>

#include "designer/palette/vf_RegComps.h"
#include "platform/classes/Lists.h"
#include "platform/gui/ImgList.h"

ZEL_IMPLEMENT_CLASS(TDesignerManager, u"vfManager")

TDesignerManager* DesignerManager = nullptr;

TDesignerManager::~TDesignerManager() { delete FDragImages; }

// The design windows of the platform listen through the platform's own list; each
// design notice reaches them after the manager's listeners.
//
// Listeners may leave while they are told, so each round works on a copy and
// skips the ones that have gone meanwhile.
template <class I, class F>
void TDesignerManager::ForEach(F Fn) {
  std::vector<IInterface*> Copy = FListeners;
  for (IInterface* L : Copy) {
    if (std::find(FListeners.begin(), FListeners.end(), L) == FListeners.end()) continue;
    if (auto* X = dynamic_cast<I*>(L))
      if (!Fn(X)) break;
  }
}

void TDesignerManager::AddListener(IInterface* L) {
  if (L && std::find(FListeners.begin(), FListeners.end(), L) == FListeners.end()) FListeners.push_back(L);
}

void TDesignerManager::RemoveListener(IInterface* L) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), L), FListeners.end());
}

void TDesignerManager::SetActiveDesigner(IDesigner* D) {
  if (D == FActiveDesigner) return;
  // The new designer is in place before anyone is told, so a listener that asks for the active one
  // gets it. Opened and selection notices need a designer; the hooks hear of a change to null too.
  // A closed notice is left to the designer that goes.
  FActiveDesigner = D;
  if (D) {
    TDesignerSelections List;
    D->GetSelections(&List);
    NotifyDesignerOpened(D, false);
    NotifySelectionChanged(D, &List);
  }
  ForEach<IDesignManagerHooks>([](IDesignManagerHooks* H) {
    H->ActiveDesignerChanged();
    return true;
  });
}

// A failing design listener does not keep the others from being told.
#define ZEL_NOTIFY_ITEMS(Call)                             \
  ForEach<IDesignItemsNotify>([&](IDesignItemsNotify* N) { \
    try {                                                  \
      N->Call;                                             \
    } catch (...) {                                        \
    }                                                      \
    return true;                                           \
  })

void TDesignerManager::NotifyItemDeleted(IDesigner* D, TPersistent* Item) {
  ZEL_NOTIFY_ITEMS(ItemDeleted(D, Item));
  ::NotifyItemDeleted(D, Item);
}
void TDesignerManager::NotifyItemInserted(IDesigner* D, TPersistent* Item) {
  ZEL_NOTIFY_ITEMS(ItemInserted(D, Item));
  ::NotifyItemInserted(D, Item);
}
void TDesignerManager::NotifyItemsModified(IDesigner* D) {
  ZEL_NOTIFY_ITEMS(ItemsModified(D));
  ::NotifyItemsModified(D);
}
void TDesignerManager::NotifySelectionChanged(IDesigner* D, IDesignerSelections* Selection) {
  ZEL_NOTIFY_ITEMS(SelectionChanged(D, Selection));
  ::NotifySelectionChanged(D, Selection);
}
void TDesignerManager::NotifyDesignerOpened(IDesigner* D, Boolean Resurrecting) {
  ZEL_NOTIFY_ITEMS(DesignerOpened(D, Resurrecting));
  ::NotifyDesignerOpened(D, Resurrecting);
}
void TDesignerManager::NotifyDesignerClosed(IDesigner* D, Boolean GoingDormant) {
  ZEL_NOTIFY_ITEMS(DesignerClosed(D, GoingDormant));
  ::NotifyDesignerClosed(D, GoingDormant);
}
#undef ZEL_NOTIFY_ITEMS

void TDesignerManager::NotifyClassChanged() {
  ForEach<IPaletteNotify>([](IPaletteNotify* N) {
    N->ClassChanged();
    return true;
  });
}

void TDesignerManager::NotifyPaletteChanged() {
  ForEach<IPaletteNotify>([](IPaletteNotify* N) {
    N->PaletteChanged();
    return true;
  });
}

Boolean TDesignerManager::GetGlobalComponents(TComponent* Root, TList* List) {
  Boolean Answer = false;
  ForEach<IDesignManagerHooks>([&](IDesignManagerHooks* H) {
    // The first listener that answers true ends the search; with none the list stays as it was
    // passed in and the answer is false.
    Answer = H->GetGlobalComponents(Root, List);
    return !Answer;
  });
  return Answer;
}

void TDesignerManager::DsnKeyDown(IDesigner* D, Word& Key, TShiftState Shift) {
  if (!D) D = FActiveDesigner;
  ForEach<IDesignManagerHooks>([&](IDesignManagerHooks* H) {
    // A key of 0 means that it has been used up, by an earlier listener or already by the caller,
    // and ends the round.
    if (Key == 0) return false;
    H->DsnKeyDown(D, Key, Shift);
    return Key != 0;
  });
}

void TDesignerManager::DsnKeyPress(IDesigner* D, Char& Key) {
  if (!D) D = FActiveDesigner;
  ForEach<IDesignManagerHooks>([&](IDesignManagerHooks* H) {
    if (Key == 0) return false;
    H->DsnKeyPress(D, Key);
    return Key != 0;
  });
}

TPoint TDesignerManager::GetWorkspaceOrigin() {
  TPoint P{0, 0};
  ForEach<IDesignManagerHooks>([&](IDesignManagerHooks* H) { return !H->GetWorkspaceOrigin(P); });
  return P;
}

void TDesignerManager::RegisterComponent(TComponentClass ComponentClass, String& Page, Boolean& Accept) {
  ForEach<IDesignManagerHooks>([&](IDesignManagerHooks* H) {
    H->RegisterComponent(ComponentClass, Page, Accept);
    return true;
  });
}

void TDesignerManager::SetPaletteClass(TComponentClass C) {
  if (C == FPaletteClass) return;
  // Giving up the class also gives up keeping it, so the next class chosen serves for one
  // component again.
  if (!C) FKeepPaletteClass = false;
  FPaletteClass = C;
  NotifyClassChanged();
}

void TDesignerManager::SetKeepPaletteClass(Boolean B) {
  if (B == FKeepPaletteClass) return;
  FKeepPaletteClass = B;
  NotifyClassChanged();
}

void TDesignerManager::ResetPaletteClass() {
  if (!FKeepPaletteClass) SetPaletteClass(nullptr);
}

void TDesignerManager::CreatePaletteComponent() {
  if (!FPaletteClass || !FActiveDesigner) return;
  // No parent and zero sizes: the form designer then centres the component and leaves it its own
  // size.
  FActiveDesigner->CreateComponent(FPaletteClass, nullptr, 0, 0, 0, 0);
  ResetPaletteClass();
}

TImageList* TDesignerManager::GetPaletteDragImage(Boolean WithText) {
  if (!FPaletteClass) return nullptr;
  if (!FDragImages) FDragImages = new TImageList(nullptr);
  else if (FDragImageClass == FPaletteClass && FDragImageWithText == WithText) return FDragImages;
  FDragImageClass = FPaletteClass;
  FDragImageWithText = WithText;
  TBitmap B;
  String Caption;
  if (TComponentClassInfo* E = PackageManager ? PackageManager->FindClassInfo(FPaletteClass) : nullptr) {
    B.Assign(E->Bitmap());
    Caption = E->Caption();
  } else {
    LoadBitmapResource(&B, u"NOICON_DSN");
    Caption = String(FPaletteClass->Name);
  }
  const Integer W = B.Width(), H = B.Height();
  // Without a picture the list is handed out as it stands, since neither the corner pixel nor a
  // size could be taken from it.
  if (W <= 0 || H <= 0) return FDragImages;
  // The bottom left pixel gives the transparent colour. The strip behind the caption is filled
  // with it too, so only the letters show there.
  const TColor Transparent = B.Canvas()->Pixels(0, H - 1);
  if (WithText) {
    TCanvas* C = B.Canvas();
    const TSize Ext = C->TextExtent(Caption);
    // Two pixels separate picture and text: a picture 24 wide with a caption of 40 becomes 66
    // wide, with the text starting at 26.
    B.SetSize(W + Ext.cx + 2, H);
    C->Brush()->SetColor(Transparent);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(TRect{W, 0, B.Width(), H});
    C->Brush()->SetStyle(bsClear);
    C->TextOut(W + 2, (H - Ext.cy) / 2, Caption);
  }
  FDragImages->SetSize(B.Width(), B.Height());
  FDragImages->Clear();
  FDragImages->AddMasked(&B, Transparent);
  return FDragImages;
}

TComponent* TDesignerManager::FindGlobalDesignComponent(const String& Name) {
  TList List;
  GetGlobalComponents(nullptr, &List);
  for (Integer i = 0; i < List.Count(); ++i) {
    auto* C = dynamic_cast<TComponent*>(static_cast<TObject*>(List.Items(i)));
    if (C && SameText(C->Name(), Name)) return C;
  }
  return nullptr;
}

namespace {
TComponent* FindGlobalDesign(const String& Name) {
  return DesignerManager ? DesignerManager->FindGlobalDesignComponent(Name) : nullptr;
}
}  // namespace

void vfManager_Initialize() {
  DesignerManager = new TDesignerManager();
  RegisterFindGlobalComponentProc(&FindGlobalDesign);
}

void vfManager_Finalize() {
  // Taken off before the manager is freed, so that a name lookup in between does not go through
  // it.
  UnregisterFindGlobalComponentProc(&FindGlobalDesign);
  delete DesignerManager;
  DesignerManager = nullptr;
}
