/*
 * Shows the registered palette entries as buttons, one page at a time, and passes the user's
 * choice to the designer manager. The tab control takes its tabs from the package manager's pages
 * and hands the selected page to its panel, which picks out the matching entries and draws them.
 * Both listen to the designer manager: PaletteChanged rebuilds tabs and buttons, ClassChanged
 * shows which button is down. The class chosen for placing is kept in the manager and not here, so
 * the arrow button and the panel both read it from there.
 */
#include "designer/palette/vfcCompPal.h"

#include <algorithm>

#include "designer/vfUtils.h"
#include "platform/classes/Streams.h"
#include "platform/gui/ImgList.h"

ZEL_IMPLEMENT_CLASS(TPalettePanel, u"vfcCompPal")
ZEL_IMPLEMENT_CLASS(TPaletteTab, u"vfcCompPal")

namespace {
// The palette's buttons are this wide whatever the panel says; scrolling keeps to it.
constexpr Integer PaletteStep = 28;
}  // namespace

TPalettePanel::TPalettePanel(TComponent* AOwner) : TCustomBtnPanel(AOwner) {
  SetAutoSize(true);
  SetButtonWidth(PaletteStep);
  SetButtonHeight(PaletteStep);
  SetFlat(true);
  SetDoubleBuffered(true);
  SetShowHint(true);
  SetDragCursor(crCross);
  // The listener is the IPaletteNotify part of the object; the destructor has to take out this
  // same pointer, or the manager would go on calling a destroyed panel.
  if (DesignerManager) DesignerManager->AddListener(static_cast<IPaletteNotify*>(this));
}

TPalettePanel::~TPalettePanel() {
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IPaletteNotify*>(this));
}

void TPalettePanel::RegisterMembers() {
  Published<TPalettePanel>()
      .Property(u"Page", &TPalettePanel::GetPage, &TPalettePanel::SetPage)
      .Property(u"DragImageType", &TPalettePanel::GetDragImageType, &TPalettePanel::SetDragImageType,
                Default(cdiIconAndCaption));
}

// An unchanged page still refills the buttons. TPaletteTab::Change relies on this when entries
// changed but the selected tab did not.
void TPalettePanel::SetPage(const String& Value) {
  FPage = Value;
  PaletteChanged();
}

void TPalettePanel::ButtonClick(Integer Index, TShiftState Shift) {
  if (DesignerManager && Index >= 0 && Index < static_cast<Integer>(FEntries.size())) {
    DesignerManager->SetPaletteClass(FEntries[static_cast<size_t>(Index)]->ComponentClass());
    // Shift at the click marks the class as kept; DrawButton outlines its button for as long as
    // the manager says so.
    DesignerManager->SetKeepPaletteClass(Shift.Contains(ssShift));
  }
  TCustomBtnPanel::ButtonClick(Index, Shift);
}

void TPalettePanel::DrawButton(const TRect& Rect, Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(FEntries.size())) return;
  TComponentClassInfo* E = FEntries[static_cast<size_t>(Index)];
  TCanvas* C = Canvas();
  TBitmap* B = E->Bitmap();
  if (GetOrientation() != roList) {
    DrawPaletteBitmap(C, Rect, B, 0);
  } else if (!B->Empty()) {
    const Integer W = B->Width(), H = B->Height();
    // Centres the bitmap in the row: a 24-pixel one in a 28-pixel row starts 2 pixels down. The
    // caption follows 3 pixels after its right edge, as the bitmap itself starts 2 pixels in.
    const Integer T = Rect.Top + (Rect.Bottom - Rect.Top - H) / 2;
    C->BrushCopy(TRect{Rect.Left + 2, T, Rect.Left + 2 + W, T + H}, B, TRect{0, 0, W, H},
                 B->Canvas()->Pixels(0, H - 1));
    String Hint;
    GetButtonHint(Index, Hint);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(Rect.Left + W + 5, T + (H - C->TextHeight(Hint)) / 2, Hint);
  }
  if (DesignerManager && DesignerManager->KeepPaletteClass() && Index == GetDownButton()) {
    // The clear brush keeps Rectangle from filling over the icon just drawn; only the blue outline
    // appears.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBlue);
    C->Rectangle(Rect);
  }
}

// DrawButton uses this text as the caption in list orientation too, so a change here shows in both
// places.
void TPalettePanel::GetButtonHint(Integer Index, String& Hint) {
  Hint = Index >= 0 && Index < static_cast<Integer>(FEntries.size()) ? FEntries[static_cast<size_t>(Index)]->Caption()
                                                                      : String();
}

TDragImageList* TPalettePanel::GetDragImages() {
  if (FDragImageType == cdiNone || !DesignerManager) return nullptr;
  return DesignerManager->GetPaletteDragImage(FDragImageType == cdiIconAndCaption);
}

// No button index is passed on: what gets created depends on the class the manager holds at this
// moment.
void TPalettePanel::DblClick() {
  TCustomBtnPanel::DblClick();
  if (DesignerManager) DesignerManager->CreatePaletteComponent();
}

// Finds the button of the manager's class. With no class chosen, or one that sits on another page,
// Down stays -1 and no button is pressed.
void TPalettePanel::ClassChanged() {
  const TComponentClass C = DesignerManager ? DesignerManager->PaletteClass() : nullptr;
  Integer Down = -1;
  for (size_t i = 0; C && i < FEntries.size(); ++i)
    if (FEntries[i]->ComponentClass() == C) {
      Down = static_cast<Integer>(i);
      break;
    }
  SetDownButton(Down);
  // The outline of a kept class belongs to the down button: redraw it.
  InvalidateButtons(Down, Down);
}

// FEntries borrows its pointers from the package manager, so the list is rebuilt from scratch
// here. The page name is compared without regard to case. ClassChanged comes last because the down
// button's index must refer to the new list.
void TPalettePanel::PaletteChanged() {
  FEntries.clear();
  if (PackageManager)
    for (Integer i = 0; i < PackageManager->ClassCount(); ++i) {
      TComponentClassInfo* E = PackageManager->GetClassInfo(i);
      if (!E->Hidden() && E->Enabled() && SameText(E->Page(), FPage)) FEntries.push_back(E);
    }
  SetButtonCount(static_cast<Integer>(FEntries.size()));
  Invalidate();
  ClassChanged();
}

// ---------------------------------------------------------------------------

TPaletteTab::TPaletteTab(TComponent* AOwner) : TCustomTabControl(AOwner) {
  FArrowButton = new TSpeedButton(this);
  FArrowButton->SetBounds(0, 0, PaletteStep, PaletteStep);
  FArrowButton->SetFlat(true);
  // A speed button stays down only within a group, and the sole button of a group can be released
  // only with AllowAllUp. ClassChanged needs both to press and release the arrow.
  FArrowButton->SetAllowAllUp(true);
  FArrowButton->SetGroupIndex(1);
  LoadBitmapResource(FArrowButton->GetGlyph(), u"ARROWBTN");
  FArrowButton->OnClick = Bind(this, &TPaletteTab::ArrowClick);
  FArrowButton->SetParent(this);
  FScroller = new TPageScroller(this);
  FScroller->SetAlign(alRight);
  FScroller->OnScroll = Bind(this, &TPaletteTab::ScrollerScroll);
  FScroller->SetParent(this);
  FPanel = new TPalettePanel(this);
  FPanel->SetName(u"ItemsPanel");
  FPanel->SetSubComponent(true);
  FPanel->SetFlat(true);
  // This margin is the S of ScrollerScroll, which counts the button boundaries from it; the two
  // have to change together.
  FPanel->GetMargins()->SetLeft(FScroller->GetButtonSize());
  FPanel->SetBevelOuter(bvNone);
  SetMultiLine(false);
  if (DesignerManager) DesignerManager->AddListener(static_cast<IPaletteNotify*>(this));
}

TPaletteTab::~TPaletteTab() {
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IPaletteNotify*>(this));
}

void TPaletteTab::RegisterMembers() {
  Published<TPaletteTab>()
      .Property(u"Flat", &TPaletteTab::GetFlat, &TPaletteTab::SetFlat, Default(true))
      .Property(u"ResetOnChange", &TPaletteTab::GetResetOnChange, &TPaletteTab::SetResetOnChange, Default(true))
      .Property(u"HintProps", &TPaletteTab::GetHintProps, &TPaletteTab::SetHintProps)
      .Property(u"DragMode", &TPaletteTab::GetPanelDragMode, &TPaletteTab::SetPanelDragMode, Default(dmManual))
      .Property(u"PalettePanel", &TPaletteTab::GetPalettePanel);
}

Boolean TPaletteTab::GetFlat() const { return FArrowButton->GetFlat(); }

void TPaletteTab::SetFlat(Boolean Value) {
  FArrowButton->SetFlat(Value);
  FPanel->SetFlat(Value);
}

String TPaletteTab::TabCaption(Integer Index) {
  return Index >= 0 && Index < TabCount() ? FTabs[static_cast<size_t>(Index)] : String();
}

// The panel joins the scroller only now, and the tabs are built from whatever has been registered
// by this time.
void TPaletteTab::CreateWnd() {
  TCustomTabControl::CreateWnd();
  FPanel->SetParent(FScroller);
  FScroller->SetControl(FPanel);
  PlaceParts();
  PaletteChanged();
}

void TPaletteTab::PlaceParts() {
  const TRect D = DisplayRect();
  FArrowButton->SetBounds(D.Left, D.Top, FArrowButton->Width(), FArrowButton->Height());
  // The scroller gets the width the arrow button leaves: 372 of 400 pixels with a 28-pixel arrow,
  // and 0 rather than a negative width when the control is narrower than the arrow.
  const Integer W = std::max<Integer>(0, D.Right - D.Left - FArrowButton->Width());
  FScroller->SetBounds(D.Right - W, D.Top, W, D.Bottom - D.Top);
}

void TPaletteTab::Resize() {
  TCustomTabControl::Resize();
  PlaceParts();
}

void TPaletteTab::ArrowClick(TObject*) {
  if (DesignerManager) DesignerManager->SetPaletteClass(nullptr);
  // Clicking the arrow while it is down releases it, as AllowAllUp is on. This call presses it
  // again even if the manager had no class to drop.
  ClassChanged();
}

void TPaletteTab::ClassChanged() {
  FArrowButton->SetDown(!DesignerManager || !DesignerManager->PaletteClass());
}

void TPaletteTab::PaletteChanged() {
  // Taken before FTabs is cleared, since TabCaption reads from that list.
  const String Current = GetTabIndex() >= 0 ? TabCaption(GetTabIndex()) : String();
  FTabs.clear();
  if (PackageManager) {
    TStringList* Pages = PackageManager->GetPages();
    // Tabs follow the manager's page order. A page without a visible, enabled entry gets no tab,
    // nor does an entry whose page is not in the list.
    for (Integer p = 0; p < Pages->Count(); ++p) {
      const String Page = Pages->Strings(p);
      for (Integer i = 0; i < PackageManager->ClassCount(); ++i) {
        TComponentClassInfo* E = PackageManager->GetClassInfo(i);
        if (E->Page() == Page && !E->Hidden() && E->Enabled()) {
          FTabs.push_back(Page);
          break;
        }
      }
    }
  }
  TabsChanged();
  // The tab strip may have appeared or gone: the arrow button and the scroller
  // sit in the area below it.
  PlaceParts();
  // The selection is found again by caption, since indexes shift when pages come, go or move. If
  // the page has gone, the first tab is taken.
  auto It = std::find(FTabs.begin(), FTabs.end(), Current);
  if (It != FTabs.end())
    SetTabIndex(static_cast<Integer>(It - FTabs.begin()));
  else
    SetTabIndex(FTabs.empty() ? -1 : 0);
  // Called outright so that the panel is refilled even when the tab index stays the same.
  Change();
  ClassChanged();
}

void TPaletteTab::Change() {
  FPanel->SetPage(GetTabIndex() >= 0 ? TabCaption(GetTabIndex()) : String());
  if (FResetOnChange && DesignerManager) DesignerManager->SetPaletteClass(nullptr);
  TCustomTabControl::Change();
}

void TPaletteTab::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && DesignerManager && DesignerManager->PaletteClass()) {
    DesignerManager->SetPaletteClass(nullptr);
    // A zero key counts as handled. Escape goes on to the inherited handling when there is no
    // class to drop.
    Key = 0;
    return;
  }
  TCustomTabControl::KeyDown(Key, Shift);
}

void TPaletteTab::ScrollerScroll(TObject*, TShiftState, Integer X, Integer, TPageScrollerOrientation,
                                 Integer& Delta) {
  if (Delta >= 0) {
    Delta = PaletteStep;
    return;
  }
  const Integer S = FScroller->GetButtonSize();
  // Steps back to the previous boundary S + k * 28. With S = 12 and X = 100 the formula gives 56 +
  // 12 - 100 = -32, more than one button, so 28 is added back and the step is -4, to 96. From 96,
  // itself a boundary, it is a full -28.
  Delta = ((X - S) / PaletteStep - 1) * PaletteStep + S - X;
  if (Delta < -PaletteStep) Delta += PaletteStep;
}

void vfcCompPal_Initialize() {
  DeclareEnumType<TComponentClassDragImage>(u"TComponentClassDragImage", {u"cdiNone", u"cdiIcon", u"cdiIconAndCaption"},
                                            u"vfcCompPal");
  RegisterClass(TPalettePanel::StaticClass());
  RegisterClass(TPaletteTab::StaticClass());
}
