// Tab and page controls, status bars, progress and track bars, up-down buttons,
// header controls and tool bars, and the unit's start-up.
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ComCtrlsInternal.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Paints and drives a family of window controls by hand on a canvas instead of wrapping the
// system's own. Many setters store a value and then either repaint or work out a layout again, and
// the layout results serve both painting and mouse hit tests, so the two agree. User input goes
// through methods that may ask a handler first and report afterwards, while plain property setters
// on the tab controls stay silent. While a component is being read from a stream, limits,
// placement and events are held back, and the Loaded methods catch up. Links to image lists, menus
// and associates are borrowed, and Notification clears them when the target goes away.
ZEL_IMPLEMENT_CLASS(TCustomTabControl, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TTabControl, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TTabSheet, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TPageControl, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TStatusPanel, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TStatusPanels, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TStatusBar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TProgressBar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TTrackBar, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCustomUpDown, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TUpDown, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(THeaderSection, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(THeaderSections, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(THeaderControl, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TToolButton, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TToolBar, u"ComCtrls")

namespace comctrls_detail {

// Measures on one 1x1 bitmap that is made on first use and kept for the life of the program, so
// sizes can be had before a control has a window. Empty text is measured as "Wg", which gives
// callers a full line height through cy. It also means that an empty caption gets the width of
// those two letters, not zero.
TSize MeasureText(TFont* Font, const String& Text) {
  static TBitmap* B = nullptr;
  if (!B) {
    B = new TBitmap;
    B->SetWidth(1);
    B->SetHeight(1);
  }
  B->Canvas()->SetFont(Font);
  return B->Canvas()->TextExtent(Text.empty() ? String(u"Wg") : Text);
}

void Edge(TCanvas* C, TRect R, UINT EdgeKind, UINT Flags) { DrawEdge(C->GetHandle(), &R, EdgeKind, Flags); }

// Changes the canvas it draws on: the brush is left clear, and the font is left grey after
// disabled text. Callers therefore set the brush back to solid before the next fill and assign the
// font again before the next text. DT_NOPREFIX makes an ampersand show as itself, and text that is
// too long ends in an ellipsis.
void TextIn(TCanvas* C, const String& Text, TRect R, TAlignment A, Boolean Enabled) {
  UINT F = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  F |= A == taCenter ? DT_CENTER : A == taRightJustify ? DT_RIGHT : DT_LEFT;
  C->Brush()->SetStyle(bsClear);
  if (!Enabled) C->Font()->SetColor(clGrayText);
  DrawText(C->GetHandle(), Text, &R, F);
}

// Tells whether property values are still arriving. Setters ask this before they clamp against a
// partner value, move a control or fire an event, because the other properties may not have been
// read yet.
Boolean Streaming(TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// Takes the field by reference so that one routine serves several image properties. The list is
// not owned: the free notification is what later brings an opRemove to the owner's Notification,
// which must null the field. Setting the same list again returns early and leaves the existing
// notification in place.
void SetImageField(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value) {
  if (Field == Value) return;
  if (Field) Field->RemoveFreeNotification(Self);
  Field = Value;
  if (Field) Field->FreeNotification(Self);
}

}  // namespace comctrls_detail

using namespace comctrls_detail;

// ---- TCustomTabControl --------------------------------------------------------------------
TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 289, 193);
}

TCustomTabControl::~TCustomTabControl() = default;

// Tab and page controls take the focus with Tab (the arrow keys then change tabs).
void TCustomTabControl::RegisterMembers() {
  Published<TCustomTabControl>().Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop,
                                          Default(true));
}

// Checks the value against the tabs that exist now, so the tabs have to be there first: with three
// tabs, 3 turns into -1, which means no selection. No event fires here and no handler can refuse;
// SelectTab is the route for the user's changes.
void TCustomTabControl::SetTabIndex(Integer Value) {
  if (Value < -1 || Value >= TabCount()) Value = -1;
  if (Value == FTabIndex) return;
  FTabIndex = Value;
  Invalidate();
}

void TCustomTabControl::SetMultiLine(Boolean Value) {
  if (FMultiLine == Value) return;
  FMultiLine = Value;
  TabsChanged();
}

// After this mapping FTabPosition is either tpTop or tpBottom when set through here, which is why
// Layout, DisplayRect and Paint test just for tpTop. A property set to tpLeft reads back as tpTop.
void TCustomTabControl::SetTabPosition(TTabPosition Value) {
  // Side tabs need rotated text; they are drawn on top or bottom.
  if (Value == tpLeft) Value = tpTop;
  if (Value == tpRight) Value = tpBottom;
  if (FTabPosition == Value) return;
  FTabPosition = Value;
  TabsChanged();
}

// Zero stands for automatic: TabStripHeight then measures the font and images. Negative values are
// brought to zero and so mean the same.
void TCustomTabControl::SetTabHeight(Integer Value) {
  FTabHeight = std::max(0, Value);
  TabsChanged();
}
void TCustomTabControl::SetTabWidth(Integer Value) {
  FTabWidth = std::max(0, Value);
  TabsChanged();
}
void TCustomTabControl::SetStyle(TTabStyle Value) {
  FStyle = Value;
  TabsChanged();
}
void TCustomTabControl::SetImages(TCustomImageList* Value) {
  SetImageField(this, FImages, Value);
  TabsChanged();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The list is on its way out, so the pointer has to go before the next layout or paint uses it.
  // Tabs that showed an image become narrower, hence the new layout.
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    TabsChanged();
  }
}

// The common path after a change to captions, images or tab metrics. The layout is marked stale
// first, so that rectangles asked for during Realign are measured afresh. An index past the end
// falls back to the last tab, and to -1 when no tabs are left.
void TCustomTabControl::TabsChanged() {
  FLayoutValid = false;
  if (FTabIndex >= TabCount()) FTabIndex = TabCount() - 1;
  Realign();
  Invalidate();
}

void TCustomTabControl::Resize() {
  // Row breaks depend on the width, and the tops of bottom tabs depend on the height, so the
  // cached rectangles are dropped before the inherited code can ask for them.
  FLayoutValid = false;
  TCustomControl::Resize();
}

// Gives the height of one row, not of the whole strip. A set TabHeight wins; otherwise text and
// image compete. A 13 pixel line gives 19, and a list with 16 pixel images raises that to 20.
Integer TCustomTabControl::TabStripHeight() {
  if (FTabHeight > 0) return FTabHeight;
  Integer H = MeasureText(FFont, u"").cy + 6;
  if (FImages) H = std::max(H, FImages->GetHeight() + 4);
  return H;
}

// Fills FTabRects lazily in two passes. The first assigns a row and x to the tabs; the second can
// then compute the tops, which need the final number of rows. Code that changes an input of this
// calculation must clear FLayoutValid, or old rectangles stay in use.
void TCustomTabControl::Layout() {
  if (FLayoutValid) return;
  FLayoutValid = true;
  FTabRects.clear();
  Integer N = TabCount();
  Integer H = TabStripHeight();
  Integer Avail = std::max(1, FWidth - 4);
  // Rows are filled left to right; row 0 is the one next to the body.
  std::vector<std::pair<Integer, Integer>> Cells;  // row, x
  Integer Row = 0, X = 2;
  std::vector<Integer> Widths;
  for (Integer I = 0; I < N; ++I) {
    Integer W = FTabWidth > 0 ? FTabWidth : MeasureText(FFont, TabCaption(I)).cx + 12;
    if (FImages && TabImage(I) >= 0) W += FImages->GetWidth() + 3;
    // The test X > 2 keeps a tab that starts a row from wrapping, so one wider than the control
    // does not leave an empty row behind. With a width of 104, Avail is 100: tabs of 40 start at 2
    // and 42, and the third would end at 122, so it opens row 1 at 2.
    if (FMultiLine && X > 2 && X + W > Avail) {
      ++Row;
      X = 2;
    }
    Cells.push_back({Row, X});
    Widths.push_back(W);
    X += W;
  }
  // With no tabs this is still 1, so DisplayRect checks TabCount itself before it reserves room
  // for a strip.
  FRows = Row + 1;
  Integer Strip = FRows * H;
  for (Integer I = 0; I < N; ++I) {
    auto [R, L] = Cells[static_cast<std::size_t>(I)];
    // Rows grow away from the body and overlap its frame by two pixels. With 20 pixel rows and two
    // of them on top, row 0 spans 22 to 42 while the body starts at 40, and row 1 spans 2 to 22.
    // At the bottom of a 200 pixel control, row 0 starts at 158 and the body ends at 160.
    Integer Top = FTabPosition == tpTop ? Strip - (R + 1) * H + 2 : FHeight - Strip + R * H - 2;
    FTabRects.push_back(Rect(L, Top, L + Widths[static_cast<std::size_t>(I)], Top + H));
  }
}

Integer TCustomTabControl::RowCount() {
  Layout();
  return FRows;
}

// Returns a copy, so the enlargement for the selected tab does not reach the cached rectangle. An
// index out of range, including the -1 of no selection, gives an empty rectangle.
TRect TCustomTabControl::TabRect(Integer Index) {
  Layout();
  if (Index < 0 || Index >= static_cast<Integer>(FTabRects.size())) return Rect(0, 0, 0, 0);
  TRect R = FTabRects[static_cast<std::size_t>(Index)];
  if (Index == FTabIndex) {
    // The selected tab stands out: wider by two pixels each side and taller.
    InflateRect(&R, 2, 0);
    if (FTabPosition == tpTop) R.Top -= 2;
    else R.Bottom += 2;
  }
  return R;
}

// Tries the selected tab first because its enlarged rectangle covers two pixels of its neighbours,
// and it is painted over them. With tabs at 2 to 42 and 42 to 82 and the second selected, x = 41
// belongs to the second.
Integer TCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
  Layout();
  TPoint P{X, Y};
  TRect Sel = TabRect(FTabIndex);
  if (FTabIndex >= 0 && PtInRect(&Sel, P)) return FTabIndex;
  for (Integer I = 0; I < static_cast<Integer>(FTabRects.size()); ++I)
    if (PtInRect(&FTabRects[static_cast<std::size_t>(I)], P)) return I;
  return -1;
}

// The area left for the content: the client area less the rows of tabs and a margin of four
// pixels. In a control too small for that, the right and bottom edges are pulled to the left and
// top ones, so callers get an empty rectangle instead of an inverted one.
TRect TCustomTabControl::DisplayRect() {
  Integer Strip = TabCount() > 0 ? RowCount() * TabStripHeight() : 0;
  TRect R = Rect(0, 0, FWidth, FHeight);
  if (FTabPosition == tpTop) R.Top += Strip;
  else R.Bottom -= Strip;
  InflateRect(&R, -4, -4);
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  return R;
}

// A missing handler means yes. A handler refuses by setting Allow to false, and the callers then
// leave the selection untouched.
Boolean TCustomTabControl::CanChange() {
  Boolean Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

// The route for mouse and keys: ask, change, then report, so OnChange sees the new index. The
// result is false when nothing changed, be it a bad index, the tab already selected or a refusal.
// TPageControl replaces this with a version that works on pages.
Boolean TCustomTabControl::SelectTab(Integer Index) {
  if (Index < 0 || Index >= TabCount() || Index == FTabIndex) return false;
  if (!CanChange()) return false;
  SetTabIndex(Index);
  Change();
  return true;
}

void TCustomTabControl::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  TRect Body = DisplayRect();
  // Undoes the four pixel margin that DisplayRect took off, which gives the outline of the body
  // itself.
  InflateRect(&Body, 4, 4);
  Edge(C, Body, EDGE_RAISED);
  Layout();
  for (Integer Pass = 0; Pass < 2; ++Pass)
    for (Integer I = 0; I < static_cast<Integer>(FTabRects.size()); ++I) {
      // The selected tab last, over its neighbours and joined to the body.
      if ((I == FTabIndex) != (Pass == 1)) continue;
      TRect R = TabRect(I);
      C->Brush()->SetColor(FColor);
      C->Brush()->SetStyle(bsSolid);
      C->FillRect(R);
      if (FStyle != tsTabs) {
        Edge(C, R, I == FTabIndex ? EDGE_SUNKEN : (FStyle == tsButtons ? EDGE_RAISED : 0));
      } else if (FTabPosition == tpTop) {
        Edge(C, R, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        if (I == FTabIndex) {
          // Fills between the tab's side edges across its lower boundary, so that no line of the
          // body's frame separates the selected tab from its page.
          TRect Join = Rect(R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom + 1);
          C->FillRect(Join);
        }
      } else {
        Edge(C, R, EDGE_RAISED, BF_LEFT | BF_BOTTOM | BF_RIGHT);
        if (I == FTabIndex) C->FillRect(Rect(R.Left + 1, R.Top - 1, R.Right - 1, R.Top + 1));
      }
      TRect T = R;
      InflateRect(&T, -4, -1);
      Integer Img = TabImage(I);
      if (FImages && Img >= 0) {
        FImages->Draw(C, T.Left, T.Top + (T.Height() - FImages->GetHeight()) / 2, Img, FEnabled);
        T.Left += FImages->GetWidth() + 3;
      }
      // Assigned again for each tab, since TextIn turns the canvas font grey when the control is
      // disabled.
      C->Font()->Assign(FFont);
      TextIn(C, TabCaption(I), T, taCenter, FEnabled);
      if (I == FTabIndex && Focused()) {
        // Around the caption (and its image), well inside the tab's edges.
        TRect F = R;
        InflateRect(&F, -4, -3);
        // Adds the image's share of the width: T.Left has moved only if an image was drawn. A 40
        // pixel caption with a 16 pixel image gives 40 + 4 + 19 = 63, which is centred in the tab.
        // When the content is wider than the inset tab, the frame keeps the full inset width.
        const Integer TW = C->TextWidth(TabCaption(I)) + 4 + (T.Left - (R.Left + 4));
        if (TW < F.Width()) {
          F.Left += (F.Width() - TW) / 2;
          F.Right = F.Left + TW;
        }
        C->DrawFocusRect(F);
      }
    }
}

void TCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Integer I = IndexOfTabAt(X, Y);
  if (I < 0) return;
  // Focus is taken before the change, so a click on the tab that is already selected still moves
  // the focus here even though SelectTab then does nothing.
  if (CanFocus()) SetFocus();
  SelectTab(I);
}

// The arrows stop at the first and last tab rather than going round. Key is zeroed even when the
// selection did not move, which marks the key as used. From no selection, right goes to tab 0 and
// left does nothing. Without tabs the keys are left alone.
void TCustomTabControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  Integer N = TabCount();
  if (N == 0) return;
  if (Key == VK_LEFT || Key == VK_UP) {
    if (FTabIndex > 0) SelectTab(FTabIndex - 1);
    Key = 0;
  } else if (Key == VK_RIGHT || Key == VK_DOWN) {
    if (FTabIndex < N - 1) SelectTab(FTabIndex + 1);
    Key = 0;
  } else if (Key == VK_HOME) {
    SelectTab(0);
    Key = 0;
  } else if (Key == VK_END) {
    SelectTab(N - 1);
    Key = 0;
  }
}

void TCustomTabControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Tells the dialog code that this control uses the arrow keys itself; otherwise they would
    // move the focus to another control and not reach KeyDown.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    // The focus rectangle is part of Paint, so gaining or losing the focus needs a repaint. The
    // message then still goes on to the inherited handler.
    case WM_KILLFOCUS: Invalidate(); break;
    case CM_CHILDKEY:
      // Ctrl+Tab and Ctrl+Shift+Tab move between tabs wherever the focus is inside.
      if (Message.WParam == VK_TAB && KeyboardStateToShiftState().Contains(ssCtrl)) {
        Integer N = TabCount();
        if (N > 1) {
          Boolean Back = KeyboardStateToShiftState().Contains(ssShift);
          Integer From = FTabIndex < 0 ? 0 : FTabIndex;
          // Unlike the arrows, this goes round. Adding N - 1 is a step back without a negative
          // operand for the remainder: with three tabs, back from 0 gives (0 + 2) % 3 = 2. The key
          // counts as handled even if a handler refuses the change or there is a single tab.
          SelectTab((From + (Back ? N - 1 : 1)) % N);
        }
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TTabControl ---------------------------------------------------------------------------
TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  // The string list belongs to the control and is deleted with it. Edits made straight to the list
  // reach the layout through its change event, without going through SetTabs.
  FTabs = new TStringList;
  FTabs->SetOnChange(Bind(this, &TTabControl::TabsEdited));
}

void TTabControl::TabsEdited(TObject*) {
  // The first strings added select tab 0 without an event. While reading this is skipped, so that
  // the index stays as the stream sets it.
  if (FTabIndex < 0 && FTabs->Count() > 0 && !Streaming(this)) FTabIndex = 0;
  TabsChanged();
}

TTabControl::~TTabControl() { delete FTabs; }

void TTabControl::RegisterMembers() {
  Published<TTabControl>()
      .Property(u"Images", &TTabControl::GetImages, &TTabControl::SetImages)
      .Property(u"MultiLine", &TTabControl::GetMultiLine, &TTabControl::SetMultiLine, Default(false))
      .Property(u"Style", &TTabControl::GetStyle, &TTabControl::SetStyle, Default(tsTabs))
      .Property(u"TabHeight", &TTabControl::GetTabHeight, &TTabControl::SetTabHeight, Default(0))
      .Property(u"TabPosition", &TTabControl::GetTabPosition, &TTabControl::SetTabPosition, Default(tpTop))
      .Property(u"Tabs", &TTabControl::GetTabs, &TTabControl::SetTabs)
      .Property(u"TabIndex", &TTabControl::GetTabIndex, &TTabControl::SetTabIndex, Default(-1))
      .Property(u"TabWidth", &TTabControl::GetTabWidth, &TTabControl::SetTabWidth, Default(0))
      .Event(u"OnChange", &TTabControl::OnChange)
      .Event(u"OnChanging", &TTabControl::OnChanging);
}

Integer TTabControl::TabCount() { return FTabs->Count(); }
String TTabControl::TabCaption(Integer Index) { return FTabs->Strings(Index); }

void TTabControl::Loaded() {
  TCustomTabControl::Loaded();
  TabsChanged();
}

// ---- TTabSheet -----------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls};
  FColor = clBtnFace;
  FVisible = false;
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::RegisterMembers() {
  Published<TTabSheet>()
      .Property(u"ImageIndex", &TTabSheet::GetImageIndex, &TTabSheet::SetImageIndex, TypeInfoOf(u"TImageIndex"),
                Default(-1))
      .Property(u"PageIndex", &TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex, Stored(false))
      .Property(u"TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible, Default(true))
      // Whether a sheet shows is its page control's ActivePage, stored there; a
      // sheet's tab is hidden with TabVisible.
      .Property(u"Visible", &TControl::GetVisible, &TControl::SetVisible, Stored(false));
}

// Keeps the page list in step with the parent. The old page control is noted before the inherited
// call, and a move within the same one leaves the page order alone. FPageControl has to be set
// before InsertPage, because SetActivePage there ignores a page that does not point back to the
// control.
void TTabSheet::SetParent(TWinControl* AParent) {
  TPageControl* Old = FPageControl;
  TCustomControl::SetParent(AParent);
  auto* P = dynamic_cast<TPageControl*>(AParent);
  if (Old == P) return;
  if (Old) Old->RemovePage(this);
  FPageControl = P;
  if (P) P->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

// Counts the pages whose tabs are hidden too, while GetTabIndex counts just the visible ones. With
// pages A, B and C and B's tab hidden, C has page index 2 and tab index 1. The two numbers must
// not be mixed.
Integer TTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  auto& V = FPageControl->FPages;
  return static_cast<Integer>(std::find(V.begin(), V.end(), this) - V.begin());
}

void TTabSheet::SetPageIndex(Integer Value) {
  if (FPageControl) FPageControl->MovePage(this, Value);
}

Integer TTabSheet::GetTabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  Integer I = 0;
  for (TTabSheet* P : FPageControl->FPages) {
    if (P == this) return I;
    if (P->FTabVisible) ++I;
  }
  return -1;
}

// Hiding the tab of the active page does not change the page: it stays active and on show, and the
// tab index becomes -1. The index is synchronised before TabsChanged, which clamps it against the
// new count.
void TTabSheet::SetTabVisible(Boolean Value) {
  if (FTabVisible == Value) return;
  FTabVisible = Value;
  if (FPageControl) {
    FPageControl->SyncTabIndex();
    FPageControl->TabsChanged();
  }
}

void TTabSheet::SetImageIndex(Integer Value) {
  FImageIndex = Value;
  if (FPageControl) FPageControl->TabsChanged();
}

void TTabSheet::SetText(const String& Value) {
  // The caption sets the width of the tab, so the whole strip is laid out again and not just this
  // tab repainted.
  TCustomControl::SetText(Value);
  if (FPageControl) FPageControl->TabsChanged();
}

void TTabSheet::Paint() {
  Canvas()->Brush()->SetColor(FColor);
  Canvas()->FillRect(ClientRect());
}

void TTabSheet::ReadState(TReader* Reader) { TCustomControl::ReadState(Reader); }

// ---- TPageControl --------------------------------------------------------------------------
TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

// The sheets can outlive this destructor for a moment. Cutting their back pointers here keeps
// their own destructors from calling RemovePage on a page control that is already gone.
TPageControl::~TPageControl() {
  for (TTabSheet* P : FPages) P->FPageControl = nullptr;
}

void TPageControl::RegisterMembers() {
  Published<TPageControl>()
      .Property(u"ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage)
      .Property(u"Images", &TPageControl::GetImages, &TPageControl::SetImages)
      .Property(u"MultiLine", &TPageControl::GetMultiLine, &TPageControl::SetMultiLine, Default(false))
      .Property(u"Style", &TPageControl::GetStyle, &TPageControl::SetStyle, Default(tsTabs))
      .Property(u"TabHeight", &TPageControl::GetTabHeight, &TPageControl::SetTabHeight, Default(0))
      .Property(u"TabPosition", &TPageControl::GetTabPosition, &TPageControl::SetTabPosition, Default(tpTop))
      .Property(u"TabWidth", &TPageControl::GetTabWidth, &TPageControl::SetTabWidth, Default(0))
      .Event(u"OnChange", &TPageControl::OnChange)
      .Event(u"OnChanging", &TPageControl::OnChanging);
}

TTabSheet* TPageControl::Pages(Integer Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FPages[static_cast<std::size_t>(Index)];
}

// The first page to arrive becomes active without an event. While either side is being read, the
// page's visibility merely follows the current active page, and Loaded makes the choice once the
// pages are in.
void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  if (!FActivePage && !Streaming(this) && !Streaming(Page)) SetActivePage(Page);
  else Page->SetVisible(Page == FActivePage);
  SyncTabIndex();
  TabsChanged();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It == FPages.end()) return;
  Boolean WasActive = Page == FActivePage;
  // The neighbour is looked up before the page is erased, since the search starts from the page's
  // own position. Of A, B and C, removing an active B gives C, and removing an active C goes round
  // to A.
  TTabSheet* Next = WasActive ? FindNextPage(Page, true, true) : nullptr;
  FPages.erase(It);
  Page->FPageControl = nullptr;
  if (WasActive) {
    FActivePage = nullptr;
    // FindNextPage returns to the page it started from when no other tab is visible, and that page
    // is leaving, so no page is then active. FActivePage has been cleared above, which keeps
    // SetActivePage from comparing with the removed page.
    if (Next != Page && !ComponentState().Contains(csDestroying)) SetActivePage(Next);
  }
  SyncTabIndex();
  TabsChanged();
}

void TPageControl::MovePage(TTabSheet* Page, Integer NewIndex) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It == FPages.end()) return;
  FPages.erase(It);
  // After the erase the count is one lower, so the clamped index is the page's final place. Moving
  // A to 2 in A, B, C leaves B, C and inserts at the end. The active page stays the same while its
  // tab index may change, hence the synchronisation.
  NewIndex = std::clamp(NewIndex, 0, PageCount());
  FPages.insert(FPages.begin() + NewIndex, Page);
  SyncTabIndex();
  TabsChanged();
}

// Tab numbers in the inherited code therefore run over the pages with a visible tab, and ShownPage
// turns such a number back into a page.
Integer TPageControl::TabCount() {
  return static_cast<Integer>(std::count_if(FPages.begin(), FPages.end(), [](TTabSheet* P) { return P->FTabVisible; }));
}

TTabSheet* TPageControl::ShownPage(Integer TabIndex) const {
  for (TTabSheet* P : FPages)
    if (P->FTabVisible && TabIndex-- == 0) return P;
  return nullptr;
}

String TPageControl::TabCaption(Integer Index) {
  TTabSheet* P = ShownPage(Index);
  return P ? P->Caption() : String();
}

Integer TPageControl::TabImage(Integer Index) {
  TTabSheet* P = ShownPage(Index);
  return P ? P->FImageIndex : -1;
}

Integer TPageControl::GetActivePageIndex() const {
  return FActivePage ? FActivePage->GetPageIndex() : -1;
}

void TPageControl::SetActivePageIndex(Integer Value) {
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<std::size_t>(Value)] : nullptr);
}

// Silent, like SetTabIndex in the base class: OnChanging and OnChange are left to SelectTab and
// SelectNextPage. A page that belongs to another control is ignored; null is accepted and leaves
// no page on show.
void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  if (Page == FActivePage) return;
  FActivePage = Page;
  ShowActivePage();
  SyncTabIndex();
}

void TPageControl::ShowActivePage() {
  // Visibility is not touched while reading, as the page list may be incomplete; Loaded calls this
  // again.
  if (Streaming(this)) return;
  for (TTabSheet* P : FPages) P->SetVisible(P == FActivePage);
  if (FActivePage) FActivePage->BringToFront();
  Invalidate();
}

// In a page control the active page is the master and the tab index is derived from it. Changes to
// the page order, tab visibility or active page must come through here, or the strip marks the
// wrong tab.
void TPageControl::SyncTabIndex() {
  FTabIndex = FActivePage ? FActivePage->GetTabIndex() : -1;
  Invalidate();
}

Boolean TPageControl::SelectTab(Integer Index) {
  TTabSheet* P = ShownPage(Index);
  if (!P || P == FActivePage) return false;
  if (!CanChange()) return false;
  SetActivePage(P);
  Change();
  return true;
}

// Walks round the list at most once and reaches CurPage itself last, so a sole visible page is its
// own successor. Callers have to allow for that.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, Boolean GoForward, Boolean CheckTabVisible) {
  Integer N = PageCount();
  if (N == 0) return nullptr;
  auto It = std::find(FPages.begin(), FPages.end(), CurPage);
  // For an unknown page, null included, the start is chosen so that the first step lands on the
  // proper end: N - 1 going forward leads to page 0, and 0 going back leads to page N - 1.
  Integer Start = It == FPages.end() ? (GoForward ? N - 1 : 0) : static_cast<Integer>(It - FPages.begin());
  Integer I = Start;
  for (Integer K = 0; K < N; ++K) {
    I = (I + (GoForward ? 1 : N - 1)) % N;
    TTabSheet* P = FPages[static_cast<std::size_t>(I)];
    if (!CheckTabVisible || P->FTabVisible) return P;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(Boolean GoForward) {
  TTabSheet* P = FindNextPage(FActivePage, GoForward, true);
  if (P && P != FActivePage && CanChange()) {
    SetActivePage(P);
    Change();
  }
}

void TPageControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Pages in page order, so that reading them back restores it.
  for (TTabSheet* P : FPages)
    if (P->Owner() == Root) Proc(P);
  // The remaining children follow, without the sheets, which would otherwise be passed twice. The
  // owner test keeps the output to components that belong to the given root.
  for (TControl* C : AllChildren())
    if (C->Owner() == Root && !dynamic_cast<TTabSheet*>(C)) Proc(C);
}

void TPageControl::Loaded() {
  TCustomTabControl::Loaded();
  // A stream that named no active page gets the first one with a visible tab. The field is set
  // directly, since the calls below apply visibility and tab index anyway; if no tab is visible,
  // it stays null.
  if (!FActivePage && !FPages.empty()) FActivePage = FindNextPage(nullptr, true, true);
  ShowActivePage();
  SyncTabIndex();
  TabsChanged();
}

// ---- Status bar ----------------------------------------------------------------------------
TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

void TStatusPanel::RegisterMembers() {
  Published<TStatusPanel>()
      .Property(u"Alignment", &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment, Default(taLeftJustify))
      .Property(u"Bevel", &TStatusPanel::GetBevel, &TStatusPanel::SetBevel, Default(pbLowered))
      .Property(u"Style", &TStatusPanel::GetStyle, &TStatusPanel::SetStyle, Default(psText))
      .Property(u"Text", &TStatusPanel::GetText, &TStatusPanel::SetText)
      .Property(u"Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth);
}

void TStatusPanel::Assign(TPersistent* Source) {
  // Copies the fields directly and reports once, where the setters would report for each value.
  // Sources of another class go to the inherited Assign.
  if (auto* P = dynamic_cast<TStatusPanel*>(Source)) {
    FText = P->FText;
    FWidth = P->FWidth;
    FAlignment = P->FAlignment;
    FBevel = P->FBevel;
    FStyle = P->FStyle;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TStatusPanel::GetDisplayName() { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }
void TStatusPanel::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(false);
}
void TStatusPanel::SetWidth(Integer Value) {
  FWidth = std::max(0, Value);
  // Passes true because a width moves the panels after it, while text or alignment touch one
  // panel.
  Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
  FStyle = Value;
  Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* StatusBar)
    : TCollection(TStatusPanel::StaticClass()), FStatusBar(StatusBar) {}
TPersistent* TStatusPanels::GetOwner() { return FStatusBar; }
// The item is ignored: a change to one panel or to several repaints the whole bar.
void TStatusPanels::Update(TCollectionItem*) { FStatusBar->Invalidate(); }

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FPanels = new TStatusPanels(this);
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() { delete FPanels; }

void TStatusBar::RegisterMembers() {
  Published<TStatusBar>()
      .Property(u"Panels", &TStatusBar::GetPanels, &TStatusBar::SetPanels)
      .Property(u"SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel, Default(false))
      .Property(u"SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText)
      .Property(u"SizeGrip", &TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip, Default(true))
      .Event(u"OnDrawPanel", &TStatusBar::OnDrawPanel);
}

void TStatusBar::SetSimplePanel(Boolean Value) {
  FSimplePanel = Value;
  Invalidate();
}
void TStatusBar::SetSimpleText(const String& Value) {
  FSimpleText = Value;
  Invalidate();
}
void TStatusBar::SetSizeGrip(Boolean Value) {
  FSizeGrip = Value;
  Invalidate();
}

// Panels lie end to end, and the last one stretches to the edge of the bar whatever its width
// says. With widths of 50 and 50 in a 150 pixel bar, the panels span 0 to 48 and 50 to 148, the
// two pixels being the gap. If earlier panels already run past the edge, std::max starts from
// their end.
TRect TStatusBar::PanelRect(Integer Index) {
  Integer X = 0;
  Integer N = FPanels->Count();
  if (Index < 0 || Index >= N) return Rect(0, 0, 0, 0);
  for (Integer I = 0; I < Index; ++I) X += FPanels->Items(I)->GetWidth();
  Integer R = Index == N - 1 ? std::max(X, FWidth) : X + FPanels->Items(Index)->GetWidth();
  return Rect(X, 2, R - 2, FHeight);
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
}

void TStatusBar::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  C->Font()->Assign(FFont);
  // The grip's area is as wide as the bar is high, so a 19 pixel bar keeps 19 pixels free on the
  // right.
  Integer GripW = FSizeGrip ? FHeight : 0;
  if (FSimplePanel || FPanels->Count() == 0) {
    TRect R = Rect(0, 2, FWidth - GripW, FHeight);
    Edge(C, R, BDR_SUNKENOUTER);
    InflateRect(&R, -3, -1);
    // Simple mode shows SimpleText; a bar without panels that is not in simple mode falls back to
    // its Caption.
    TextIn(C, FSimplePanel ? FSimpleText : Caption(), R, taLeftJustify);
  } else {
    for (Integer I = 0; I < FPanels->Count(); ++I) {
      TStatusPanel* P = FPanels->Items(I);
      TRect R = PanelRect(I);
      // PanelRect knows nothing of the grip, so the last panel is cut back here: in a bar of 150
      // by 19 it ends at 131.
      if (I == FPanels->Count() - 1) R.Right = std::max(R.Left, FWidth - GripW);
      if (P->GetBevel() != pbNone) Edge(C, R, P->GetBevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
      TRect T = R;
      InflateRect(&T, -3, -1);
      if (P->GetStyle() == psOwnerDraw) {
        DrawPanel(P, T);
        // The handler draws on the same canvas and may have changed the font, so the next panel
        // gets the bar's own font back.
        C->Font()->Assign(FFont);
      } else {
        TextIn(C, P->GetText(), T, P->GetAlignment());
      }
    }
  }
  if (FSizeGrip) {
    // The grip: diagonal highlight and shadow strokes in the bottom-right corner.
    Integer R = FWidth - 1, B = FHeight - 1;
    // Three groups of strokes, at 3, 7 and 11 pixels from the corner, each made of one highlight
    // line and two shadow lines beside it.
    for (Integer D = 3; D < 13; D += 4) {
      C->Pen()->SetColor(clBtnHighlight);
      C->MoveTo(R - D - 1, B);
      C->LineTo(R, B - D - 1);
      C->Pen()->SetColor(clBtnShadow);
      C->MoveTo(R - D, B);
      C->LineTo(R, B - D);
      C->MoveTo(R - D + 1, B);
      C->LineTo(R, B - D + 1);
    }
  }
}

// ---- Progress bar --------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::RegisterMembers() {
  Published<TProgressBar>()
      .Property(u"Min", &TProgressBar::GetMin, &TProgressBar::SetMin, Default(0))
      .Property(u"Max", &TProgressBar::GetMax, &TProgressBar::SetMax, Default(100))
      .Property(u"Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation, Default(pbHorizontal))
      .Property(u"Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition, Default(0))
      .Property(u"Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth, Default(false))
      .Property(u"Step", &TProgressBar::GetStep, &TProgressBar::SetStep, Default(10));
}

void TProgressBar::SetMin(Integer Value) {
  // While read from a stream Min may pass Max for a moment; the pair is set in order.
  FMin = Value;
  if (FMax < FMin && !Streaming(this)) FMax = FMin;
  // std::clamp needs a lower bound that is not above the upper one. If Min is read as 200 while
  // Max is still 100, std::max makes the range 200 to 200 instead of an invalid one.
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
  Invalidate();
}
void TProgressBar::SetMax(Integer Value) {
  FMax = Value;
  if (FMin > FMax && !Streaming(this)) FMin = FMax;
  FPosition = std::clamp(FPosition, std::min(FMin, FMax), FMax);
  Invalidate();
}
void TProgressBar::SetPosition(Integer Value) {
  Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
}
void TProgressBar::SetSmooth(Boolean Value) {
  FSmooth = Value;
  Invalidate();
}
void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  // Turning the bar swaps width and height about its top left corner. Bounds that come from a
  // stream already suit the orientation saved with them, so they are not swapped.
  if (!Streaming(this)) SetBounds(FLeft, FTop, FHeight, FWidth);
  Invalidate();
}

// The sum is taken in 64 bits so that a large Delta cannot overflow. From 0 to 100, a step of 10
// at 95 gives 105 and starts over at 5. A very large step is held at Max after the one restart,
// and a step below Min stops at Min without going round.
void TProgressBar::StepBy(Integer Delta) {
  Int64 P = static_cast<Int64>(FPosition) + Delta;
  if (P > FMax) P = FMin + (P - FMax);  // the platform's bar starts over past the end
  if (P < FMin) P = FMin;
  SetPosition(static_cast<Integer>(std::min<Int64>(P, FMax)));
}

void TProgressBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  Edge(C, R, BDR_SUNKENOUTER);
  InflateRect(&R, -2, -2);
  Integer Range = FMax - FMin;
  // An empty range has no share to show and would divide by zero below, so just the empty frame
  // remains.
  if (Range <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
  Boolean Horz = FOrientation == pbHorizontal;
  Integer Len = Horz ? R.Width() : R.Height();
  // The product is formed in 64 bits, since position times length may not fit in an Integer. At 25
  // of 0 to 100, a 146 pixel inside gives 36 filled pixels.
  Integer Fill = static_cast<Integer>(static_cast<Int64>(FPosition - FMin) * Len / Range);
  C->Brush()->SetColor(clHighlight);
  if (FSmooth) {
    C->FillRect(Horz ? Rect(R.Left, R.Top, R.Left + Fill, R.Bottom) : Rect(R.Left, R.Bottom - Fill, R.Right, R.Bottom));
    return;
  }
  // Blocks two thirds of the bar's thickness wide, two pixels apart.
  Integer Block = std::max(2, ((Horz ? R.Height() : R.Width()) * 2) / 3);
  for (Integer P = 0; P < Fill; P += Block + 2) {
    Integer E = std::min(P + Block, Len);
    if (Horz) C->FillRect(Rect(R.Left + P, R.Top, R.Left + E, R.Bottom));
    else C->FillRect(Rect(R.Left, R.Bottom - E, R.Right, R.Bottom - P));
  }
}

// ---- Track bar -----------------------------------------------------------------------------
namespace {
constexpr Integer TrackMargin = 12;  // from each end of the control to the channel's end
// The length runs along the track and the thickness across it. Half the length, 5 pixels, fits
// within TrackMargin, so the thumb stays inside the control at both ends.
constexpr Integer ThumbLength = 11, ThumbThickness = 21;
}  // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csOpaque};
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 150, 45);
}

void TTrackBar::RegisterMembers() {
  Published<TTrackBar>()
      .Property(u"Frequency", &TTrackBar::GetFrequency, &TTrackBar::SetFrequency, Default(1))
      .Property(u"LineSize", &TTrackBar::GetLineSize, &TTrackBar::SetLineSize, Default(1))
      .Property(u"Max", &TTrackBar::GetMax, &TTrackBar::SetMax, Default(10))
      .Property(u"Min", &TTrackBar::GetMin, &TTrackBar::SetMin, Default(0))
      .Property(u"Orientation", &TTrackBar::GetOrientation, &TTrackBar::SetOrientation, Default(trHorizontal))
      .Property(u"PageSize", &TTrackBar::GetPageSize, &TTrackBar::SetPageSize, Default(2))
      .Property(u"Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition, Default(0))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"TickMarks", &TTrackBar::GetTickMarks, &TTrackBar::SetTickMarks, Default(tmBottomRight))
      .Property(u"TickStyle", &TTrackBar::GetTickStyle, &TTrackBar::SetTickStyle, Default(tsAuto))
      .Event(u"OnChange", &TTrackBar::OnChange);
}

void TTrackBar::SetMin(Integer Value) {
  FMin = Value;
  if (FMax < FMin && !Streaming(this)) FMax = FMin;
  // Setting the same position again brings it within the new limits. If that moves it, OnChange
  // fires, so changing a limit can reach the handler.
  SetPosition(FPosition);
  Invalidate();
}
void TTrackBar::SetMax(Integer Value) {
  FMax = Value;
  if (FMin > FMax && !Streaming(this)) FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}
// While reading, the value is stored without clamping, because Min and Max may not have arrived.
// Otherwise the limits are sorted first, as Max may have been left below Min.
void TTrackBar::SetPosition(Integer Value) {
  if (!Streaming(this)) Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
  Changed();
}
void TTrackBar::Changed() {
  TCustomControl::Changed();
  // Fires for positions set in code as well as by the user, but not for values that come from a
  // stream.
  if (OnChange && !Streaming(this)) OnChange(this);
}
void TTrackBar::SetFrequency(Integer Value) {
  // The loop over automatic ticks in Paint advances by this amount, so a zero or negative step
  // would keep it from ending.
  FFrequency = std::max(1, Value);
  Invalidate();
}
void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  if (!Streaming(this)) SetBounds(FLeft, FTop, FHeight, FWidth);
  Invalidate();
}
void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  Invalidate();
}
void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  Invalidate();
}
void TTrackBar::SetTick(Integer Value) {
  if (Value <= FMin || Value >= FMax) return;  // the ends always have ticks
  // Keeps FTicks sorted and free of duplicates by inserting at the lower bound. These ticks are
  // drawn with the manual style, while the automatic style works from the frequency.
  auto It = std::lower_bound(FTicks.begin(), FTicks.end(), Value);
  if (It == FTicks.end() || *It != Value) FTicks.insert(It, Value);
  Invalidate();
}
void TTrackBar::ClearTicks() {
  FTicks.clear();
  Invalidate();
}

// Both ends are pixels on the channel, not one past it: a 150 pixel track runs from 12 to 137. In
// a control shorter than its margins the two meet at First, which the conversions below test for.
void TTrackBar::ChannelEnds(Integer& First, Integer& Last) {
  Integer Len = FOrientation == trHorizontal ? FWidth : FHeight;
  First = TrackMargin;
  Last = std::max(First, Len - TrackMargin - 1);
}

// Scales in 64 bits and rounds down. With 0 to 10 on the pixels 12 to 137, position 5 lands on 12
// + 625 / 10 = 74. An empty range puts the thumb at the start.
Integer TTrackBar::PositionToPixel(Integer Value) {
  Integer A, B;
  ChannelEnds(A, B);
  Integer Range = FMax - FMin;
  if (Range <= 0) return A;
  return A + static_cast<Integer>(static_cast<Int64>(Value - FMin) * (B - A) / Range);
}

Integer TTrackBar::PixelToPosition(Integer Pixel) {
  Integer A, B;
  ChannelEnds(A, B);
  if (B <= A) return FMin;
  Int64 Range = FMax - FMin;
  // Rounds to the nearest position by doubling and adding half the divisor. Pixel 74 gives (62 *
  // 10 * 2 + 125) / 250 = 5, where plain division would give 4 and the thumb would slip back when
  // grabbed. Pixels beyond the channel are clamped, so a drag may leave the control.
  Int64 V = (static_cast<Int64>(std::clamp(Pixel, A, B) - A) * Range * 2 + (B - A)) / (2 * (B - A));
  return FMin + static_cast<Integer>(V);
}

TRect TTrackBar::ThumbRect() {
  Integer P = PositionToPixel(FPosition);
  Integer Cross = FOrientation == trHorizontal ? FHeight : FWidth;
  Integer T = std::min(ThumbThickness, Cross - 4);
  // The thumb moves away from the side that has the ticks. In a 45 pixel high bar it is 21 thick
  // and starts at 4 with ticks below, at 20 with ticks above, and at 12 when centred for ticks on
  // both sides or none.
  Integer Top = FTickMarks == tmBoth ? (Cross - T) / 2 : FTickMarks == tmTopLeft ? Cross - T - 4 : 4;
  if (FTickStyle == tsNone) Top = (Cross - T) / 2;
  TRect R = Rect(P - ThumbLength / 2, Top, P - ThumbLength / 2 + ThumbLength, Top + T);
  // The rectangle is worked out as if the track were horizontal and then mirrored by exchanging x
  // and y.
  if (FOrientation == trVertical) R = Rect(R.Top, R.Left, R.Bottom, R.Right);
  return R;
}

// The classic thumb of a track bar with ticks on one side: a raised body with a
// point toward the ticks. Drawn in thumb space (U across the track's direction of
// travel, V from the flat end to the point) and lit from the top left.
void TTrackBar::PaintPointedThumb(TCanvas* C, const TRect& Th, Boolean Horz, Boolean TowardBottomRight) {
  const Integer W = Horz ? Th.Width() : Th.Height(), H = Horz ? Th.Height() : Th.Width();
  if (W < 3 || H < 3) return;
  // The point narrows by one pixel on each side per row, so it needs Half rows. For a thumb of 11
  // by 21, Half is 5 and Body 15: rows 0 to 15 have full width, and row 20 is the single pixel at
  // 5.
  const Integer Half = (W - 1) / 2, Body = H - 1 - Half;
  const COLORREF Face = ColorToRGB(clBtnFace), Hi = ColorToRGB(clBtnHighlight), Sh = ColorToRGB(clBtnShadow),
                 Dk = ColorToRGB(cl3DDkShadow);
  HDC DC = C->GetHandle();
  // Maps thumb space to the screen, so that one loop serves the four directions the point can
  // face. The - 1 is there because Right and Bottom lie one past the last pixel.
  auto Put = [&](Integer U, Integer V, COLORREF Col) {
    Integer X, Y;
    if (Horz) {
      X = Th.Left + U;
      Y = TowardBottomRight ? Th.Top + V : Th.Bottom - 1 - V;
    } else {
      X = TowardBottomRight ? Th.Left + V : Th.Right - 1 - V;
      Y = Th.Top + U;
    }
    SetPixelV(DC, X, Y, Col);
  };
  for (Integer V = 0; V < H; ++V) {
    const Integer D = V > Body ? V - Body : 0;  // how far into the point
    const Integer L = D, R = W - 1 - D;
    if (L > R) break;
    for (Integer U = L; U <= R; ++U) {
      COLORREF Col = Face;
      if (V == 0) Col = TowardBottomRight ? Hi : Dk;  // the flat end faces up (left) or down (right)
      else if (U == L) Col = Hi;
      else if (U == R) Col = Dk;
      else if (U == R - 1 || (V == 1 && !TowardBottomRight)) Col = Sh;
      Put(U, V, Col);
    }
  }
}

void TTrackBar::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  Boolean Horz = FOrientation == trHorizontal;
  TRect Th = ThumbRect();
  Integer A, B;
  ChannelEnds(A, B);
  // The channel follows the thumb's centre line, so it shifts with the tick side just as the thumb
  // does.
  Integer Mid = Horz ? (Th.Top + Th.Bottom) / 2 : (Th.Left + Th.Right) / 2;
  TRect Channel = Horz ? Rect(A - 2, Mid - 2, B + 3, Mid + 2) : Rect(Mid - 2, A - 2, Mid + 2, B + 3);
  Edge(C, Channel, EDGE_SUNKEN);
  if (FTickStyle != tsNone) {
    std::vector<Integer> Ticks = {FMin, FMax};
    if (FTickStyle == tsAuto) {
      // Counts in 64 bits: with Max near the top of the Integer range, adding the frequency could
      // otherwise overflow and the loop would not stop. The two ends are already in the list and
      // get the longer tick.
      for (Int64 V = static_cast<Int64>(FMin) + FFrequency; V < FMax; V += FFrequency) Ticks.push_back(static_cast<Integer>(V));
    } else {
      Ticks.insert(Ticks.end(), FTicks.begin(), FTicks.end());
    }
    C->Pen()->SetColor(clWindowText);
    Integer Cross1 = Horz ? Th.Top : Th.Left, Cross2 = Horz ? Th.Bottom : Th.Right;
    for (Integer V : Ticks) {
      Integer P = PositionToPixel(V);
      Integer Len = (V == FMin || V == FMax) ? 4 : 3;
      auto Tick = [&](Integer From, Integer To) {
        if (Horz) {
          C->MoveTo(P, From);
          C->LineTo(P, To);
        } else {
          C->MoveTo(From, P);
          C->LineTo(To, P);
        }
      };
      // The two tests are independent, so tmBoth passes both and draws ticks on either side of the
      // thumb.
      if (FTickMarks != tmTopLeft) Tick(Cross2 + 2, Cross2 + 2 + Len);
      if (FTickMarks != tmBottomRight) Tick(Cross1 - 2 - Len, Cross1 - 2);
    }
  }
  if (FTickStyle != tsNone && FTickMarks != tmBoth) {
    PaintPointedThumb(C, Th, Horz, FTickMarks == tmBottomRight);
  } else {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(Th);
    Edge(C, Th, EDGE_RAISED);
  }
  if (Focused()) {
    TRect F = ClientRect();
    InflateRect(&F, -1, -1);
    C->DrawFocusRect(F);
  }
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus()) SetFocus();
  TRect Th = ThumbRect();
  Integer Along = FOrientation == trHorizontal ? X : Y;
  TPoint P{X, Y};
  if (PtInRect(&Th, P)) {
    FDragging = true;
    // Remembers where on the thumb the press fell, so that it does not jump to the pointer.
    // Grabbed at 77 with its centre at 74, the offset is 3, and moving to 89 places the centre by
    // pixel 86.
    FDragOffset = Along - PositionToPixel(FPosition);
    return;
  }
  // A press on the channel moves a page towards the press.
  Integer ThumbAt = PositionToPixel(FPosition);
  SetPosition(FPosition + (Along < ThumbAt ? -FPageSize : FPageSize));
}

void TTrackBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  SetPosition(PixelToPosition((FOrientation == trHorizontal ? X : Y) - FDragOffset));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDragging && Button == mbLeft) {
    // Takes the final position before the drag ends, and the inherited call comes last, when
    // FDragging is already cleared.
    SetPosition(PixelToPosition((FOrientation == trHorizontal ? X : Y) - FDragOffset));
    FDragging = false;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT:
    case VK_UP: SetPosition(FPosition - FLineSize); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(FPosition + FLineSize); break;
    case VK_PRIOR: SetPosition(FPosition - FPageSize); break;
    case VK_NEXT: SetPosition(FPosition + FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    // Leaves before Key is zeroed, so keys that the track bar does not use go on to others.
    default: return;
  }
  Key = 0;
}

Boolean TTrackBar::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Rolling the wheel up lowers the position, just as the Up key does. The size of WheelDelta does
  // not matter, only its sign: one message moves one LineSize.
  SetPosition(FPosition + (WheelDelta > 0 ? -FLineSize : FLineSize));
  return true;
}

void TTrackBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    // The capture is being taken away and a button release may not come, so the drag ends here and
    // the thumb stays at its last position.
    case WM_CANCELMODE: FDragging = false; break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- Up-down -------------------------------------------------------------------------------
namespace {
constexpr UINT_PTR RepeatTimer = 1;
constexpr UINT RepeatDelay = 400, RepeatInterval = 100;  // ms: the first repeat, then each next
}  // namespace

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 17, 25);
}

TCustomUpDown::~TCustomUpDown() {
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
}

void TUpDown::RegisterMembers() {
  Published<TUpDown>()
      .Property(u"AlignButton", &TUpDown::GetAlignButton, &TUpDown::SetAlignButton, Default(udRight))
      .Property(u"Associate", &TUpDown::GetAssociate, &TUpDown::SetAssociate)
      .Property(u"ArrowKeys", &TUpDown::GetArrowKeys, &TUpDown::SetArrowKeys, Default(true))
      .Property(u"Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement, Default(1))
      .Property(u"Max", &TUpDown::GetMax, &TUpDown::SetMax, Default(SmallInt(100)))
      .Property(u"Min", &TUpDown::GetMin, &TUpDown::SetMin, Default(SmallInt(0)))
      .Property(u"Orientation", &TUpDown::GetOrientation, &TUpDown::SetOrientation, Default(udVertical))
      .Property(u"Position", &TUpDown::GetPosition, &TUpDown::SetPosition, Default(SmallInt(0)))
      .Property(u"Thousands", &TUpDown::GetThousands, &TUpDown::SetThousands, Default(true))
      .Property(u"Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap, Default(false))
      .Event(u"OnChanging", &TUpDown::OnChanging)
      .Event(u"OnClick", &TUpDown::OnClick);
}

void TCustomUpDown::SetAssociate(TWinControl* Value) {
  // An up-down cannot be its own associate; that request clears the link. While reading, the link
  // alone is stored: Loaded then writes the text, and the bounds of both controls stay as read.
  if (Value == this) Value = nullptr;
  if (FAssociate == Value) return;
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = Value;
  if (FAssociate) {
    FAssociate->FreeNotification(this);
    if (!Streaming(this)) {
      PlaceBesideAssociate();
      UpdateAssociate();
    }
  }
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // After this, UpdateAssociate finds no control and skips writing the text.
  if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TCustomUpDown::Loaded() {
  TCustomControl::Loaded();
  if (FAssociate) UpdateAssociate();
}

void TCustomUpDown::PlaceBesideAssociate() {
  // The bounds are in the coordinates of the parent, so placing makes sense just for siblings. It
  // is done once, when the associate is set, because a repeated call would narrow the associate
  // again.
  if (!FAssociate || FAssociate->Parent() != FParent) return;
  // The buttons sit against the associate's side, as tall as it, and the associate
  // gives up the room they take.
  Integer W = FWidth;
  Integer AL = FAssociate->Left(), AT = FAssociate->Top(), AW = FAssociate->Width(), AH = FAssociate->Height();
  if (FAlignButton == udRight) {
    // An associate at 10 with a width of 100 and buttons of 17 becomes 83 wide, and the buttons
    // start at 93. Together they cover the room the associate had before.
    FAssociate->SetBounds(AL, AT, AW - W, AH);
    SetBounds(AL + AW - W, AT, W, AH);
  } else {
    FAssociate->SetBounds(AL + W, AT, AW - W, AH);
    SetBounds(AL, AT, W, AH);
  }
}

// The sign is taken off first and put back last, so that separators are counted over digits alone.
// They go in from the right: 32767 has five digits, the comma goes in at 2, and the result is
// 32,767. With three digits the loop does not run.
String TCustomUpDown::PositionText(Integer Value) const {
  String S = IntToStr(Value < 0 ? -Value : Value);
  if (FThousands)
    for (Integer I = static_cast<Integer>(S.size()) - 3; I > 0; I -= 3) S.insert(static_cast<std::size_t>(I), 1, u',');
  return Value < 0 ? u"-" + S : S;
}

void TCustomUpDown::UpdateAssociate() {
  if (FAssociate) FAssociate->SetText(PositionText(FPosition));
}

void TCustomUpDown::SetMin(SmallInt Value) {
  FMin = Value;
  if (!Streaming(this)) SetPosition(FPosition);
}
void TCustomUpDown::SetMax(SmallInt Value) {
  FMax = Value;
  if (!Streaming(this)) SetPosition(FPosition);
}
void TCustomUpDown::SetPosition(SmallInt Value) {
  // The limits are sorted because Max may lie below Min, and std::clamp needs them in order. There
  // is no early return for an equal value, so the associate's text is written afresh even when the
  // number stays the same. OnChanging and OnClick are not involved.
  if (!Streaming(this)) Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  FPosition = Value;
  UpdateAssociate();
  Invalidate();
}
void TCustomUpDown::SetThousands(Boolean Value) {
  FThousands = Value;
  UpdateAssociate();
}
void TCustomUpDown::SetOrientation(TUDOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  if (!Streaming(this)) SetBounds(FLeft, FTop, FHeight, FWidth);
  Invalidate();
}
void TCustomUpDown::SetAlignButton(TUDAlignButton Value) {
  FAlignButton = Value;
  Invalidate();
}

void TCustomUpDown::StepButton(TUDBtnType Button) {
  // Max may be below Min: the buttons then count down.
  Integer Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
  // Yields 1 when the button and the direction of the range agree. With Min 10 and Max 0, btNext
  // compares true with false and steps by -1, so it still moves towards Max.
  Integer Dir = (Button == btNext) == (FMax >= FMin) ? 1 : -1;
  Integer P = FPosition + Dir * FIncrement;
  // Wrapping goes exactly to the opposite limit and drops the excess: from 95 with a step of 10 in
  // 0 to 100, the next value is 0, not 5. P is an Integer, so the sum cannot pass the SmallInt
  // range unnoticed before this test.
  if (P > Hi) P = FWrap ? Lo : Hi;
  if (P < Lo) P = FWrap ? Hi : Lo;
  // OnChanging is asked just when the value would move. At a limit without wrapping OnClick still
  // fires, but after a refusal it does not.
  if (P != FPosition) {
    Boolean Allow = true;
    if (OnChanging) OnChanging(this, Allow);
    if (!Allow) return;
    FPosition = static_cast<SmallInt>(P);
    UpdateAssociate();
    Invalidate();
  }
  if (OnClick) OnClick(this, Button);
}

void TCustomUpDown::Paint() {
  TCanvas* C = Canvas();
  Boolean Vert = FOrientation == udVertical;
  TRect R1 = Vert ? Rect(0, 0, FWidth, FHeight / 2) : Rect(0, 0, FWidth / 2, FHeight);
  TRect R2 = Vert ? Rect(0, FHeight / 2, FWidth, FHeight) : Rect(FWidth / 2, 0, FWidth, FHeight);
  // Vertical: the upper button is btNext; horizontal: the right one.
  TRect Next = Vert ? R1 : R2, Prev = Vert ? R2 : R1;
  UINT Enabled = FEnabled ? 0 : DFCS_INACTIVE;
  DrawFrameControl(C->GetHandle(), &Next, DFC_SCROLL,
                   (Vert ? DFCS_SCROLLUP : DFCS_SCROLLRIGHT) | Enabled | (FPressed == btNext ? DFCS_PUSHED : 0));
  DrawFrameControl(C->GetHandle(), &Prev, DFC_SCROLL,
                   (Vert ? DFCS_SCROLLDOWN : DFCS_SCROLLLEFT) | Enabled | (FPressed == btPrev ? DFCS_PUSHED : 0));
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Boolean Vert = FOrientation == udVertical;
  TUDBtnType B = Vert ? (Y < FHeight / 2 ? btNext : btPrev) : (X >= FWidth / 2 ? btNext : btPrev);
  FPressed = B;
  FRepeating = false;
  // The press itself makes the first step; the timer makes the later ones while the button is
  // held. FPressed is set before that, as both Paint and the timer handler read it.
  StepButton(B);
  SetTimer(Handle(), RepeatTimer, RepeatDelay, nullptr);
  Invalidate();
}

// Ends a hold after a release or a cancelled mode. FPressed below zero means that no button is
// down, which makes a second call harmless. The window check avoids stopping a timer without a
// window.
void TCustomUpDown::StopRepeat() {
  if (FPressed < 0) return;
  FPressed = -1;
  if (HandleAllocated()) KillTimer(FHandle, RepeatTimer);
  Invalidate();
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  StopRepeat();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomUpDown::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (!FArrowKeys) return;
  Boolean Vert = FOrientation == udVertical;
  if (Key == (Vert ? VK_UP : VK_RIGHT)) StepButton(btNext);
  else if (Key == (Vert ? VK_DOWN : VK_LEFT)) StepButton(btPrev);
  else return;
  Key = 0;
}

void TCustomUpDown::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The arrow keys are claimed just while ArrowKeys is on; with 0 they stay with the dialog's
    // own navigation.
    case WM_GETDLGCODE: Message.Result = FArrowKeys ? DLGC_WANTARROWS : 0; return;
    case WM_TIMER:
      if (Message.WParam == RepeatTimer && FPressed >= 0) {
        if (!FRepeating) {
          FRepeating = true;
          // Setting a timer with the same number replaces the running one. The first tick, after
          // 400 ms, thus switches to the shorter interval: steps come at about 0, 400, 500 and 600
          // ms.
          SetTimer(FHandle, RepeatTimer, RepeatInterval, nullptr);
        }
        StepButton(static_cast<TUDBtnType>(FPressed));
        return;
      }
      break;
    case WM_CANCELMODE: StopRepeat(); break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- Header control ------------------------------------------------------------------------
THeaderSection::THeaderSection(TCollection* Collection) : TCollectionItem(Collection) {}

void THeaderSection::RegisterMembers() {
  Published<THeaderSection>()
      .Property(u"Alignment", &THeaderSection::GetAlignment, &THeaderSection::SetAlignment, Default(taLeftJustify))
      .Property(u"AllowClick", &THeaderSection::GetAllowClick, &THeaderSection::SetAllowClick, Default(true))
      .Property(u"MaxWidth", &THeaderSection::GetMaxWidth, &THeaderSection::SetMaxWidth, Default(10000))
      .Property(u"MinWidth", &THeaderSection::GetMinWidth, &THeaderSection::SetMinWidth, Default(0))
      .Property(u"Style", &THeaderSection::GetStyle, &THeaderSection::SetStyle, Default(hsText))
      .Property(u"Text", &THeaderSection::GetText, &THeaderSection::SetText)
      .Property(u"Width", &THeaderSection::GetWidth, &THeaderSection::SetWidth);
}

void THeaderSection::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<THeaderSection*>(Source)) {
    // Copied field by field because SetWidth would clamp the new width against the old limits if
    // it ran before they were replaced.
    FText = S->FText;
    FWidth = S->FWidth;
    FMinWidth = S->FMinWidth;
    FMaxWidth = S->FMaxWidth;
    FAlignment = S->FAlignment;
    FAllowClick = S->FAllowClick;
    FStyle = S->FStyle;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(Source);
}

String THeaderSection::GetDisplayName() { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }
void THeaderSection::SetText(const String& Value) {
  FText = Value;
  Changed(false);
}
void THeaderSection::SetWidth(Integer Value) {
  // The limits bind the user's dragging; a width set in code or read is kept within them too.
  FWidth = std::clamp(Value, FMinWidth, std::max(FMinWidth, FMaxWidth));
  Changed(true);
}
void THeaderSection::SetMinWidth(Integer Value) {
  FMinWidth = std::max(0, Value);
  // Raises the width if it is now too small, and SetWidth reports the change. If the minimum
  // exceeds MaxWidth, the minimum wins there: 50 and 30 give a width of 50.
  if (FWidth < FMinWidth) SetWidth(FMinWidth);
}
void THeaderSection::SetMaxWidth(Integer Value) {
  FMaxWidth = std::max(FMinWidth, Value);
  if (FWidth > FMaxWidth) SetWidth(FMaxWidth);
}
void THeaderSection::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}
void THeaderSection::SetStyle(THeaderSectionStyle Value) {
  FStyle = Value;
  Changed(false);
}
// Not stored but added up from the sections before this one, so it stays right after a width or
// the order changes. A section outside a collection is at 0.
Integer THeaderSection::Left() const {
  Integer X = 0;
  if (TCollection* C = Collection())
    for (Integer I = 0; I < GetIndex(); ++I) X += static_cast<THeaderSection*>(C->Items(I))->FWidth;
  return X;
}

THeaderSections::THeaderSections(THeaderControl* HeaderControl)
    : TCollection(THeaderSection::StaticClass()), FHeaderControl(HeaderControl) {}
TPersistent* THeaderSections::GetOwner() { return FHeaderControl; }
void THeaderSections::Update(TCollectionItem*) { FHeaderControl->Invalidate(); }

THeaderControl::THeaderControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FSections = new THeaderSections(this);
  SetBounds(0, 0, 150, 17);
  SetAlign(alTop);
}

THeaderControl::~THeaderControl() { delete FSections; }

void THeaderControl::RegisterMembers() {
  Published<THeaderControl>()
      .Property(u"HotTrack", &THeaderControl::GetHotTrack, &THeaderControl::SetHotTrack, Default(false))
      .Property(u"Sections", &THeaderControl::GetSections, &THeaderControl::SetSections)
      .Event(u"OnSectionClick", &THeaderControl::OnSectionClick)
      .Event(u"OnSectionResize", &THeaderControl::OnSectionResize)
      .Event(u"OnSectionTrack", &THeaderControl::OnSectionTrack);
}

Integer THeaderControl::SectionAt(Integer X) const {
  Integer L = 0;
  for (Integer I = 0; I < FSections->Count(); ++I) {
    Integer W = FSections->Items(I)->GetWidth();
    // The right edge is excluded, so neighbours do not share a pixel and a section of zero width
    // cannot be hit.
    if (X >= L && X < L + W) return I;
    L += W;
  }
  return -1;
}

Integer THeaderControl::DividerAt(Integer X) const {
  // From the right: with zero-width sections the last one at the edge is the one
  // the user can widen again.
  Integer R = 0;
  std::vector<Integer> Rights;
  // Stores running totals, that is, the right edge of each section. Widths of 50, 0 and 30 give
  // 50, 50 and 80; a pointer at 52 is within 3 pixels of two of these, and the search from the end
  // picks section 1, the empty one.
  for (Integer I = 0; I < FSections->Count(); ++I) Rights.push_back(R += FSections->Items(I)->GetWidth());
  for (Integer I = static_cast<Integer>(Rights.size()) - 1; I >= 0; --I)
    if (std::abs(X - Rights[static_cast<std::size_t>(I)]) <= 3) return I;
  return -1;
}

void THeaderControl::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  C->Font()->Assign(FFont);
  Integer X = 0;
  for (Integer I = 0; I < FSections->Count(); ++I) {
    THeaderSection* S = FSections->Items(I);
    TRect R = Rect(X, 0, X + S->GetWidth(), FHeight);
    Edge(C, R, I == FPressed ? EDGE_SUNKEN : EDGE_RAISED);
    TRect T = R;
    InflateRect(&T, -4, 0);
    if (I == FPressed) OffsetRect(&T, 1, 1);
    TextIn(C, S->GetText(), T, S->GetAlignment(), FEnabled);
    X = R.Right;
  }
  // Covers the rest of the header with a blank raised section. The extra two pixels push its right
  // border out of sight.
  if (X < FWidth) Edge(C, Rect(X, 0, FWidth + 2, FHeight), EDGE_RAISED);
}

void THeaderControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Dividers are tested before sections, because the grab zone reaches three pixels into the
  // sections on either side and would otherwise count as a press on one of them.
  Integer D = DividerAt(X);
  if (D >= 0) {
    FResizing = D;
    FResizeStartX = X;
    FResizeStartWidth = FSections->Items(D)->GetWidth();
    return;
  }
  Integer S = SectionAt(X);
  if (S >= 0 && FSections->Items(S)->GetAllowClick()) {
    FPressed = S;
    Invalidate();
  }
}

void THeaderControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FResizing >= 0) {
    THeaderSection* S = FSections->Items(FResizing);
    // Computed from the width and pointer at the start of the drag, not from the last move. With a
    // minimum of 20, a section of 50 grabbed at 50 stops at 20 when the pointer reaches 10, and is
    // 40 wide again when the pointer returns to 40.
    S->SetWidth(FResizeStartWidth + X - FResizeStartX);
    if (OnSectionTrack) OnSectionTrack(this, S);
  } else {
    SetCursor(DividerAt(X) >= 0 ? crHSplit : crDefault);
  }
}

void THeaderControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (FResizing >= 0) {
      THeaderSection* S = FSections->Items(FResizing);
      S->SetWidth(FResizeStartWidth + X - FResizeStartX);
      FResizing = -1;
      if (OnSectionResize) OnSectionResize(this, S);
    } else if (FPressed >= 0) {
      Integer P = FPressed;
      // The index is kept in P and the pressed state cleared before the handler runs, so the
      // header is already at rest by then. A click counts just if the button is released over the
      // same section and within the header's height; elsewhere the press is dropped.
      FPressed = -1;
      Invalidate();
      if (SectionAt(X) == P && Y >= 0 && Y < FHeight && OnSectionClick) OnSectionClick(this, FSections->Items(P));
    }
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- Tool bar ------------------------------------------------------------------------------
namespace {
constexpr Integer DropArrowWidth = 12;
constexpr Integer SeparatorWidth = 8;
}  // namespace

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption};
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  if (TToolBar* B = ToolBar()) B->RemoveButton(this);
  // The menu is borrowed, so the button takes back its notification and does not free the menu.
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
}

void TToolButton::RegisterMembers() {
  Published<TToolButton>()
      .Property(u"AllowAllUp", &TToolButton::GetAllowAllUp, &TToolButton::SetAllowAllUp, Default(false))
      .Property(u"Down", &TToolButton::GetDown, &TToolButton::SetDown, Default(false))
      .Property(u"DropdownMenu", &TToolButton::GetDropdownMenu, &TToolButton::SetDropdownMenu)
      .Property(u"Grouped", &TToolButton::GetGrouped, &TToolButton::SetGrouped, Default(false))
      .Property(u"ImageIndex", &TToolButton::GetImageIndex, &TToolButton::SetImageIndex, TypeInfoOf(u"TImageIndex"),
                Default(-1))
      .Property(u"Indeterminate", &TToolButton::GetIndeterminate, &TToolButton::SetIndeterminate, Default(false))
      .Property(u"Style", &TToolButton::GetStyle, &TToolButton::SetStyle, Default(tbsButton))
      .Property(u"Wrap", &TToolButton::GetWrap, &TToolButton::SetWrap, Default(false));
}

// Worked out from the parent on request, so there is no second pointer to keep in step. It follows
// that the answer changes as soon as the parent does.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(FParent); }

Integer TToolButton::Index() const {
  TToolBar* B = ToolBar();
  if (!B) return -1;
  auto It = std::find(B->FButtons.begin(), B->FButtons.end(), this);
  return It == B->FButtons.end() ? -1 : static_cast<Integer>(It - B->FButtons.begin());
}

void TToolButton::SetParent(TWinControl* AParent) {
  TToolBar* Old = ToolBar();
  // Setting the same parent again must not remove and add the button, since AddButton appends and
  // the button would lose its place. In a real move the old bar is looked up before the inherited
  // call changes FParent, and the new one after it.
  if (Old == AParent) {
    TGraphicControl::SetParent(AParent);
    return;
  }
  if (Old) Old->RemoveButton(this);
  TGraphicControl::SetParent(AParent);
  if (TToolBar* B = ToolBar()) B->AddButton(this);
}

void TToolButton::SetText(const String& Value) {
  TGraphicControl::SetText(Value);
  if (TToolBar* B = ToolBar()) B->ArrangeButtons();
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (TToolBar* B = ToolBar()) B->ArrangeButtons();
  Invalidate();
}

void TToolButton::SetDown(Boolean Value) {
  if (FDown == Value) return;
  // The last down button of a group stays down unless the group allows all up.
  if (!Value && FGrouped && !FAllowAllUp && !Streaming(this)) return;
  FDown = Value;
  // The others in the group are released after this button is down, so a group that needs one down
  // button does not pass through a state without one.
  if (FDown) UpdateGroup();
  Invalidate();
}

void TToolButton::UpdateGroup() {
  TToolBar* B = ToolBar();
  if (!B || !FGrouped || FStyle != tbsCheck) return;
  // A group is the run of adjacent grouped check buttons around this one.
  Integer I = Index();
  auto InGroup = [&](Integer K) {
    TToolButton* T = B->FButtons[static_cast<std::size_t>(K)];
    return T->FGrouped && T->FStyle == tbsCheck;
  };
  // Writes FDown directly, because SetDown(false) refuses to release a grouped button. The run
  // ends at the first button that does not belong: with checks at 0 and 1, a separator at 2 and
  // checks at 3 and 4, pressing 1 releases 0 and leaves 3 and 4 alone.
  for (Integer K = I - 1; K >= 0 && InGroup(K); --K) B->FButtons[static_cast<std::size_t>(K)]->FDown = false;
  for (Integer K = I + 1; K < B->ButtonCount() && InGroup(K); ++K) B->FButtons[static_cast<std::size_t>(K)]->FDown = false;
  B->Invalidate();
}

void TToolButton::SetImageIndex(Integer Value) {
  // Needs a repaint but no new arrangement, as the index plays no part in the size of a button.
  FImageIndex = Value;
  Invalidate();
}
void TToolButton::SetWrap(Boolean Value) {
  FWrap = Value;
  if (TToolBar* B = ToolBar()) B->ArrangeButtons();
}
void TToolButton::SetIndeterminate(Boolean Value) {
  FIndeterminate = Value;
  Invalidate();
}
void TToolButton::SetDropdownMenu(TComponent* Value) {
  if (FDropdownMenu == Value) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = Value;
  if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

TRect TToolButton::DropDownRect() {
  // Empty for the other styles, so the hit test in MouseDown fails for them without a check of its
  // own.
  if (FStyle != tbsDropDown) return Rect(0, 0, 0, 0);
  return Rect(FWidth - DropArrowWidth, 0, FWidth, FHeight);
}

void TToolButton::Click() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  // Toggled before the inherited Click, so that a handler sees the new state. In a group that
  // needs one button down, clicking the down button changes nothing, but the click still goes
  // through.
  if (FStyle == tbsCheck) SetDown(!FDown);
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || FStyle == tbsSeparator || FStyle == tbsDivider) return;
  TRect D = DropDownRect();
  TPoint P{X, Y};
  // A menu drops in two cases: on the arrow part of a tbsDropDown button, or anywhere on a button
  // that is neither drop-down nor check and has no OnClick. The main part of a drop-down button
  // stays an ordinary button.
  if (FDropdownMenu && (PtInRect(&D, P) || (FStyle != tbsDropDown && FStyle != tbsCheck && !OnClick))) {
    // The arrow part drops the menu below the button; no click follows.
    FControlState.Exclude(csClicked);
    if (auto* M = dynamic_cast<IPopupMenuHost*>(FDropdownMenu)) {
      TPoint S = ClientToScreen({0, FHeight});
      M->SetPopupComponent(this);
      // Pressed for the duration of the Popup call, so that the button is painted sunken until it
      // returns.
      FPressed = true;
      Invalidate();
      M->Popup(S.X, S.Y);
      FPressed = false;
      Invalidate();
    }
    return;
  }
  FPressed = true;
  Invalidate();
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    FHot = Message.Msg == CM_MOUSEENTER;
    Invalidate();
  }
  TGraphicControl::Dispatch(Message);
}

void TToolButton::Paint() {
  TCanvas* C = Canvas();
  TToolBar* B = ToolBar();
  TRect R = Rect(0, 0, FWidth, FHeight);
  if (FStyle == tbsSeparator || FStyle == tbsDivider) {
    if (FStyle == tbsDivider) Edge(C, Rect(FWidth / 2 - 1, 0, FWidth / 2 + 1, FHeight), EDGE_ETCHED, BF_LEFT);
    return;
  }
  Boolean Flat = B && B->GetFlat();
  Boolean Sunken = FPressed || FDown;
  if (FDown && !FPressed) {
    // A down check button shows a dithered face (highlight and face pixels in a
    // checkerboard), as the platform's do.
    std::uint32_t Px[8 * 8];
    const std::uint32_t Hi = 0xFF000000u | static_cast<std::uint32_t>(ColorToRGB(clBtnHighlight));
    const std::uint32_t Fa = 0xFF000000u | static_cast<std::uint32_t>(ColorToRGB(clBtnFace));
    // A COLORREF keeps red in the low byte, while a 32-bit bitmap pixel keeps blue there, so the
    // two are exchanged; green and the top byte stay. 0xFF112233 becomes 0xFF332211.
    auto Swap = [](std::uint32_t V) { return (V & 0xFF00FF00u) | ((V & 0xFF) << 16) | ((V >> 16) & 0xFF); };
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X) Px[Y * 8 + X] = Swap(((X + Y) & 1) ? Fa : Hi);
    HBITMAP Pattern = CreateBitmap(8, 8, 1, 32, Px);
    HBRUSH Dither = CreatePatternBrush(Pattern);
    TRect In = R;
    InflateRect(&In, -1, -1);
    ::FillRect(C->GetHandle(), &In, Dither);
    // The brush and the bitmap are made anew for each repaint of a down button, so both have to be
    // deleted here, or repainting would use up GDI handles.
    DeleteObject(Dither);
    DeleteObject(Pattern);
  }
  // A flat bar gives its buttons a border just while they are sunken, or while the pointer is over
  // an enabled one. Otherwise the border is there in both states.
  if (Sunken) Edge(C, R, Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN);
  else if (!Flat || (FHot && FEnabled)) Edge(C, R, Flat ? BDR_RAISEDINNER : EDGE_RAISED);
  TRect Face = R;
  if (FStyle == tbsDropDown) {
    Face.Right -= DropArrowWidth;
    TRect A = DropDownRect();
    if (!Flat || FHot) Edge(C, A, Sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
    // The arrow: a small downward triangle in the text colour.
    Integer CX = (A.Left + A.Right) / 2, CY = FHeight / 2;
    C->Brush()->SetColor(FEnabled ? clBtnText : clGrayText);
    C->Pen()->SetColor(FEnabled ? clBtnText : clGrayText);
    C->Polygon({{CX - 3, CY - 1}, {CX + 3, CY - 1}, {CX, CY + 2}});
  }
  // Sunken buttons shift image and text by one pixel right and down, which makes the face seem to
  // move with the press.
  Integer Off = Sunken ? 1 : 0;
  TCustomImageList* Images = B ? B->GetImages() : nullptr;
  // A disabled button prefers the disabled list; failing that, a button under the pointer takes
  // the hot list, and the normal list serves the rest.
  if (B && !FEnabled && B->GetDisabledImages()) Images = B->GetDisabledImages();
  else if (B && FHot && B->GetHotImages()) Images = B->GetHotImages();
  Boolean Captions = B && B->GetShowCaptions();
  Integer TextH = Captions ? MeasureText(FFont, u"").cy : 0;
  if (Images && FImageIndex >= 0 && FImageIndex < Images->Count()) {
    Integer IX = Face.Left + (Face.Width() - Images->GetWidth()) / 2 + Off;
    Integer IY = (FHeight - Images->GetHeight() - TextH) / 2 + Off;
    // Pictures from a disabled list are drawn as enabled, because they stand for the disabled
    // state themselves; without such a list, Draw is told that the button is disabled.
    Images->Draw(C, IX, IY, FImageIndex, FEnabled || (B && B->GetDisabledImages()));
  }
  if (Captions) {
    TRect T = Rect(Face.Left + Off, FHeight - TextH - 3 + Off, Face.Right + Off, FHeight - 3 + Off);
    // Without an image the caption gets the full height of the button and so is centred, instead
    // of sitting on the bottom line below a gap.
    if (!Images || FImageIndex < 0) T = Rect(Face.Left + Off, Off, Face.Right + Off, FHeight + Off);
    C->Font()->Assign(FFont);
    TextIn(C, Caption(), T, taCenter, FEnabled);
  }
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

// The buttons are freed with the control list; by then they no longer find this
// tool bar (it is past its own destructor) and leave FButtons alone.
TToolBar::~TToolBar() { FButtons.clear(); }

void TToolBar::RegisterMembers() {
  Published<TToolBar>()
      .Property(u"ButtonHeight", &TToolBar::GetButtonHeight, &TToolBar::SetButtonHeight, Default(22))
      .Property(u"ButtonWidth", &TToolBar::GetButtonWidth, &TToolBar::SetButtonWidth, Default(23))
      .Property(u"DisabledImages", &TToolBar::GetDisabledImages, &TToolBar::SetDisabledImages)
      .Property(u"Flat", &TToolBar::GetFlat, &TToolBar::SetFlat, Default(false))
      .Property(u"HotImages", &TToolBar::GetHotImages, &TToolBar::SetHotImages)
      .Property(u"Images", &TToolBar::GetImages, &TToolBar::SetImages)
      .Property(u"Indent", &TToolBar::GetIndent, &TToolBar::SetIndent, Default(0))
      .Property(u"ShowCaptions", &TToolBar::GetShowCaptions, &TToolBar::SetShowCaptions, Default(false))
      .Property(u"Wrapable", &TToolBar::GetWrapable, &TToolBar::SetWrapable, Default(true));
}

TToolButton* TToolBar::Buttons(Integer Index) const {
  if (Index < 0 || Index >= ButtonCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FButtons[static_cast<std::size_t>(Index)];
}

void TToolBar::AddButton(TToolButton* B) {
  // Buttons keep the order they were added (or read) in.
  FButtons.push_back(B);
  // Does nothing while the bar is being read; Loaded then arranges the buttons in one go.
  ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton* B) {
  auto It = std::find(FButtons.begin(), FButtons.end(), B);
  if (It == FButtons.end()) return;
  FButtons.erase(It);
  ArrangeButtons();
}

void TToolBar::SetButtonWidth(Integer Value) {
  FButtonWidth = std::max(1, Value);
  ArrangeButtons();
}
void TToolBar::SetButtonHeight(Integer Value) {
  FButtonHeight = std::max(1, Value);
  ArrangeButtons();
}
void TToolBar::SetShowCaptions(Boolean Value) {
  FShowCaptions = Value;
  ArrangeButtons();
}
void TToolBar::SetFlat(Boolean Value) {
  FFlat = Value;
  Invalidate();
}
void TToolBar::SetIndent(Integer Value) {
  FIndent = std::max(0, Value);
  ArrangeButtons();
}
void TToolBar::SetWrapable(Boolean Value) {
  FWrapable = Value;
  ArrangeButtons();
}

void TToolBar::ImageListChanged(TCustomImageList*& Field, TCustomImageList* Value) {
  SetImageField(this, Field, Value);
  // The height of the images counts towards the button height when captions show, so a new list
  // may change the arrangement.
  ArrangeButtons();
  Invalidate();
}
void TToolBar::SetImages(TCustomImageList* Value) { ImageListChanged(FImages, Value); }
void TToolBar::SetDisabledImages(TCustomImageList* Value) { ImageListChanged(FDisabledImages, Value); }
void TToolBar::SetHotImages(TCustomImageList* Value) { ImageListChanged(FHotImages, Value); }

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Separate tests rather than a chain, as the same list may serve in more than one of the three
  // fields and then has to leave them together.
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FDisabledImages) FDisabledImages = nullptr;
  if (AComponent == FHotImages) FHotImages = nullptr;
}

void TToolBar::ArrangeButtons() {
  // FArranging stops a nested run if moving a button leads back here. While the bar is being read
  // or destroyed, the button list or the sizes are not fit to work with.
  if (FArranging || Streaming(this) || ComponentState().Contains(csDestroying)) return;
  FArranging = true;
  Integer BW = FButtonWidth, BH = FButtonHeight;
  if (FShowCaptions) {
    // Caption buttons are as wide as the widest caption, and tall enough for text
    // under the image.
    for (TToolButton* B : FButtons)
      if (B->FStyle != tbsSeparator && B->FStyle != tbsDivider)
        BW = std::max(BW, MeasureText(FFont, B->Caption()).cx + 10);
    BH = std::max(BH, MeasureText(FFont, u"").cy + (FImages ? FImages->GetHeight() + 8 : 6));
  }
  Integer X = FIndent, Y = 2, Avail = std::max(FWidth - 2, 1);
  for (TToolButton* B : FButtons) {
    // Hidden buttons take up no room, and a Wrap set on one of them has no effect. At design time
    // they are still placed, so that they can be reached.
    if (!B->Visible() && !ComponentState().Contains(csDesigning)) continue;
    Integer W = BW;
    // A separator keeps a width of its own, unless it is zero or equal to the button width, which
    // is what a converted button would have. A new button is 23 wide, so in a bar with 23 pixel
    // buttons it becomes 8 wide as a separator, while one set to 12 stays at 12.
    if (B->FStyle == tbsSeparator || B->FStyle == tbsDivider) W = B->Width() > 0 && B->Width() != BW ? B->Width() : SeparatorWidth;
    else if (B->FStyle == tbsDropDown) W = BW + DropArrowWidth;
    // The test X > FIndent keeps the first button of a row where it is, even if it is wider than
    // the bar. In a bar of 100 without indent, Avail is 98: four buttons of 23 end at 92, and the
    // fifth would end at 115 and goes to the next row.
    if (FWrapable && X > FIndent && X + W > Avail) {
      X = FIndent;
      Y += BH;
    }
    B->SetBounds(X, Y, W, BH);
    X += W;
    // A break asked for by the button itself comes after it and does not depend on Wrapable.
    if (B->FWrap) {
      X = FIndent;
      Y += BH;
    }
  }
  FArranging = false;
  Invalidate();
}

void TToolBar::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Buttons go out in bar order, and since AddButton appends, reading them back gives the same
  // order.
  for (TToolButton* B : FButtons)
    if (B->Owner() == Root) Proc(B);
  for (TControl* C : AllChildren())
    if (C->Owner() == Root && !dynamic_cast<TToolButton*>(C)) Proc(C);
}

void TToolBar::Resize() {
  TCustomControl::Resize();
  ArrangeButtons();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // The first arrangement that takes effect for a bar read from a stream, as the earlier calls
  // returned at once.
  ArrangeButtons();
}

void TToolBar::Paint() {
  Canvas()->Brush()->SetColor(FColor);
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->FillRect(ClientRect());
}

// ---- Unit start-up -------------------------------------------------------------------------
void ComCtrls_Initialize() {
  DeclareEnumType<TTabPosition>(u"TTabPosition", {u"tpTop", u"tpBottom", u"tpLeft", u"tpRight"}, u"ComCtrls");
  DeclareEnumType<TTabStyle>(u"TTabStyle", {u"tsTabs", u"tsButtons", u"tsFlatButtons"}, u"ComCtrls");
  DeclareEnumType<TStatusPanelStyle>(u"TStatusPanelStyle", {u"psText", u"psOwnerDraw"}, u"ComCtrls");
  DeclareEnumType<TStatusPanelBevel>(u"TStatusPanelBevel", {u"pbNone", u"pbLowered", u"pbRaised"}, u"ComCtrls");
  DeclareEnumType<TProgressBarOrientation>(u"TProgressBarOrientation", {u"pbHorizontal", u"pbVertical"},
                                           u"ComCtrls");
  DeclareEnumType<TTrackBarOrientation>(u"TTrackBarOrientation", {u"trHorizontal", u"trVertical"}, u"ComCtrls");
  DeclareEnumType<TTickMark>(u"TTickMark", {u"tmBottomRight", u"tmTopLeft", u"tmBoth"}, u"ComCtrls");
  DeclareEnumType<TTickStyle>(u"TTickStyle", {u"tsNone", u"tsAuto", u"tsManual"}, u"ComCtrls");
  DeclareEnumType<TUDAlignButton>(u"TUDAlignButton", {u"udLeft", u"udRight"}, u"ComCtrls");
  DeclareEnumType<TUDOrientation>(u"TUDOrientation", {u"udHorizontal", u"udVertical"}, u"ComCtrls");
  DeclareEnumType<TUDBtnType>(u"TUDBtnType", {u"btNext", u"btPrev"}, u"ComCtrls");
  DeclareEnumType<THeaderSectionStyle>(u"THeaderSectionStyle", {u"hsText", u"hsOwnerDraw"}, u"ComCtrls");
  DeclareEnumType<TToolButtonStyle>(u"TToolButtonStyle",
                                    {u"tbsButton", u"tbsCheck", u"tbsDropDown", u"tbsSeparator", u"tbsDivider"},
                                    u"ComCtrls");
  DeclareEnumType<TSortType>(u"TSortType", {u"stNone", u"stData", u"stText", u"stBoth"}, u"ComCtrls");
  DeclareEnumType<TNodeAttachMode>(u"TNodeAttachMode",
                                   {u"naAdd", u"naAddFirst", u"naAddChild", u"naAddChildFirst", u"naInsert"},
                                   u"ComCtrls");
  DeclareEnumType<TViewStyle>(u"TViewStyle", {u"vsIcon", u"vsSmallIcon", u"vsList", u"vsReport"}, u"ComCtrls");
  DeclareEnumType<TItemChange>(u"TItemChange", {u"ctText", u"ctImage", u"ctState"}, u"ComCtrls");
  DeclareEnumType<TDisplayCode>(u"TDisplayCode", {u"drBounds", u"drIcon", u"drLabel", u"drSelectBounds"},
                                u"ComCtrls");
  // The inner call declares the element type, and its result goes straight to the set declaration,
  // which is built on it.
  DeclareSetType<TCustomDrawState>(
      u"TCustomDrawState",
      DeclareEnumType<TCustomDrawStateItem>(u"TCustomDrawStateItem",
                                            {u"cdsSelected", u"cdsGrayed", u"cdsDisabled", u"cdsChecked", u"cdsFocused",
                                             u"cdsDefault", u"cdsHot", u"cdsMarked", u"cdsIndeterminate"},
                                            u"ComCtrls"));
  // Lists the concrete components. Panels, sections and their collections are absent because the
  // owning controls create them in their constructors or through the item class passed to the
  // collection.
  RegisterClasses({TListView::StaticClass(), TTreeView::StaticClass(), TTabControl::StaticClass(), TTabSheet::StaticClass(), TPageControl::StaticClass(),
                   TStatusBar::StaticClass(), TProgressBar::StaticClass(), TTrackBar::StaticClass(),
                   TUpDown::StaticClass(), THeaderControl::StaticClass(), TToolButton::StaticClass(),
                   TToolBar::StaticClass()});
}
