// Docking: controls that move into dock sites and float out of them, the dock
// tree that lays a site's clients out in zones, and the grabbers it draws.
#include <algorithm>
#include <cmath>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"

// Moves controls between dock sites and floating windows, and lays out a site's docked controls in
// a tree of zones. A move detaches the control from its old site, reparents it, notifies both
// sides, and then lets the new site's tree, if it has one, choose its place. In the tree, a leaf
// zone holds one control, while an inner zone splits its rectangle among its children by
// fractional shares, either stacked or side by side. Inserting, removing or dragging a splitter
// changes zones and shares first and then lays out again from the root. Mouse handling, drop
// previews and painting all read the rectangles stored by the last layout, so they depend on it
// being current.
ZEL_IMPLEMENT_CLASS(TDockZone, u"Controls")
ZEL_IMPLEMENT_CLASS(TDockTree, u"Controls")

using zel_controls::DockSites;

namespace {
// Maps a docking side to the way a zone must split to offer that side. Top and bottom give
// doHorizontal, where children are stacked and share the height; left and right give doVertical,
// where they share the width. Other alignments have no direction, which is why InsertControl turns
// alNone, alClient and alCustom into alRight before asking.
TDockOrientation OrientationOf(TAlign Side) {
  switch (Side) {
    case alTop:
    case alBottom: return doHorizontal;
    case alLeft:
    case alRight: return doVertical;
    default: return doNoOrient;
  }
}
}  // namespace

// ---- TControl ----------------------------------------------------------------------------

void TControl::KeepSideSize() {
  // Without a host site the current size is a free one and must not overwrite the remembered side
  // sizes. A control placed by a tree has alNone, so its FDockOrientation tells which dimension
  // counts.
  if (!FHostDockSite) return;
  // The size it had docked at a side is the size it takes at a side next time.
  if (FAlign == alLeft || FAlign == alRight || (FAlign == alNone && FDockOrientation == doVertical))
    FLRDockWidth = FWidth;
  if (FAlign == alTop || FAlign == alBottom || (FAlign == alNone && FDockOrientation == doHorizontal))
    FTBDockHeight = FHeight;
}

void TControl::LeaveDockSite() {
  TWinControl* Site = FHostDockSite;
  if (!Site) return;
  // Has to run while FHostDockSite is still set, since KeepSideSize does nothing without a host.
  KeepSideSize();
  FHostDockSite = nullptr;
  auto& L = Site->FDockClients;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  // Dropping the zone also gives its space to the neighbours. When ReplaceDockedControl has
  // already handed the zone to another control, no zone is found here and the layout stays as it
  // was.
  if (Site->FDockManager) Site->FDockManager->RemoveControl(this);
  Site->Perform(CM_UNDOCKCLIENT, 0, reinterpret_cast<LPARAM>(this));
  // A window made for floating goes once its client has left.
  if (Site->FFloatingSite && L.empty() && !Site->ComponentState().Contains(csDestroying)) {
    // Cleared before the window goes, so that a further call for the same site does not dispose of
    // it twice.
    Site->FFloatingSite = false;
    if (auto* F = dynamic_cast<TCustomForm*>(Site)) {
      F->Hide();
      F->Release();
    } else {
      delete Site;
    }
  }
}

// Docks at a given rectangle with no side asked for. A null site means float at that rectangle.
// Where the site has a tree, the rectangle is provisional: a control that has no zone yet gets one
// at the right of the whole site, and the realignment then decides its bounds.
void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (!NewDockSite) {
    ManualFloat(ARect);
    return;
  }
  MoveToDockSite(NewDockSite, ARect);
  if (TDockTree* Tree = NewDockSite->FDockManager) {
    if (!Tree->FindControlZone(this)) {
      FControlState.Include(csAlignmentNeeded);
      SetAlign(alNone);
      FControlState.Exclude(csAlignmentNeeded);
      Tree->InsertControl(this, alNone, nullptr);
    }
    NewDockSite->Realign();
  }
}

// Does the move shared by the docking methods: leaves the old site, joins the client list of the
// new one, reparents, sizes and notifies. It does not give the control a zone; callers do that
// afterwards. Moving within the same site skips the leaving and joining, so an existing zone
// survives and the caller must deal with it.
void TControl::MoveToDockSite(TWinControl* NewDockSite, const TRect& ARect) {
  if (NewDockSite == this ||
      (dynamic_cast<TWinControl*>(this) && static_cast<TWinControl*>(this)->ContainsControl(NewDockSite)))
    throw EInvalidOperation(u"A control cannot be docked into itself");
  // Marks the control as docking during the reparenting and sizing. Both the normal and the
  // exception path take the flag off again, and the notifications are sent after it is gone.
  FControlState.Include(csDocking);
  try {
    auto* W = dynamic_cast<TWinControl*>(this);
    if (FHostDockSite != NewDockSite) {
      // The size it had free is the size it takes when it floats again.
      if (!FHostDockSite || FHostDockSite->FFloatingSite) {
        FUndockWidth = FWidth;
        FUndockHeight = FHeight;
      }
      LeaveDockSite();
      // A top-level window becomes a child one: its window is made anew with child styles.
      if (W && W->HandleAllocated() && !FParent) W->DestroyHandle();
      // Set only after LeaveDockSite, which works on the old value and clears it.
      FHostDockSite = NewDockSite;
      NewDockSite->FDockClients.push_back(this);
    }
    SetParent(NewDockSite);
    SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
    if (W) W->UpdateShowing();
  } catch (...) {
    FControlState.Exclude(csDocking);
    throw;
  }
  FControlState.Exclude(csDocking);
  NewDockSite->Perform(CM_DOCKCLIENT, 0, reinterpret_cast<LPARAM>(this));
  Perform(CM_DOCKNOTIFICATION, 0, reinterpret_cast<LPARAM>(NewDockSite));
}

// Docks at a side of DropControl, or of the whole site when that is null. With a tree, the side
// becomes a place among the zones and the control itself gets alNone; without one, the side
// becomes the control's own alignment. A null site floats the control where it now stands on
// screen, at its undock size.
void TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
  if (!NewDockSite) {
    TPoint TL = FParent ? FParent->ClientToScreen({FLeft, FTop}) : TPoint{FLeft, FTop};
    ManualFloat(Rect(TL.X, TL.Y, TL.X + UndockWidth(), TL.Y + UndockHeight()));
    return;
  }
  // Already there, and no side asked for: it stays as it is.
  if (NewDockSite == FHostDockSite && NewDockSite == FParent && ControlSide == alNone) return;
  TRect Client = NewDockSite->GetClientRect();
  const Boolean Across = ControlSide == alLeft || ControlSide == alRight;
  const Boolean Along = ControlSide == alTop || ControlSide == alBottom;
  // Docked at a side, it takes the width (height) it last had at one.
  TRect Bounds = ControlSide == alClient ? Client
                                         : Rect(0, 0, Across ? LRDockWidth() : FWidth, Along ? TBDockHeight() : FHeight);
  if (ControlSide != alNone) {
    // The old alignment must not size the control in its new parent.
    KeepSideSize();
    FAlign = alNone;
  }
  MoveToDockSite(NewDockSite, Bounds);
  // Assigned after the move, because LeaveDockSite still needs the old orientation to know which
  // side size to keep. If a tree takes the control, InsertControl sets it again from the side
  // actually used.
  FDockOrientation = OrientationOf(ControlSide);
  if (TDockTree* Tree = NewDockSite->FDockManager) {
    // The tree places the control: it takes no alignment of its own.
    FControlState.Include(csAlignmentNeeded);
    SetAlign(alNone);
    FControlState.Exclude(csAlignmentNeeded);
    // Docked again in the same site, it moves to its new place in the tree.
    Tree->RemoveControl(this);
    Tree->InsertControl(this, ControlSide, DropControl == this ? nullptr : DropControl);
    NewDockSite->Realign();
  } else if (ControlSide != alNone) {
    SetAlign(ControlSide);
  }
}

// Floats the control in one of three ways: a form, or a control whose floating site class is its
// own class, becomes a window itself; a control alone in a floating site has that site moved;
// otherwise a new floating site is made and the control docked into it. ScreenPos gives the size
// wanted for the control's area, not for the window with its frame.
Boolean TControl::ManualFloat(const TRect& ScreenPos) {
  auto* W = dynamic_cast<TWinControl*>(this);
  const Boolean OwnWindow =
      dynamic_cast<TCustomForm*>(this) || (FFloatingDockSiteClass && FFloatingDockSiteClass == ClassType());
  if (OwnWindow) {
    if (W && W->HandleAllocated()) W->DestroyHandle();
    LeaveDockSite();
    SetAlign(alNone);
    SetParent(nullptr);
    SetBounds(ScreenPos.Left, ScreenPos.Top, ScreenPos.Width(), ScreenPos.Height());
    FDockOrientation = doNoOrient;
    if (W && FVisible) {
      FVisible = false;
      SetVisible(true);
    }
    return true;
  }
  // Already alone in a floating site: the site moves.
  if (FHostDockSite && FHostDockSite->FFloatingSite && FHostDockSite->DockClientCount() == 1) {
    TWinControl* Site = FHostDockSite;
    TRect Outer = Site->BoundsRect();
    // The frame is the outer size less the client size. With an outer size of 210 by 230 and a
    // client area of 200 by 200, DW is 10 and DH is 30, so a request for 300 by 150 makes a window
    // of 310 by 180.
    Integer DW = Outer.Width() - Site->ClientWidth(), DH = Outer.Height() - Site->ClientHeight();
    Site->SetBounds(ScreenPos.Left, ScreenPos.Top, ScreenPos.Width() + DW, ScreenPos.Height() + DH);
    return true;
  }
  // A window of FloatingDockSiteClass (a dock form when none is set) holds it.
  TWinControl* Site = nullptr;
  if (FFloatingDockSiteClass) {
    if (!TObject::ClassInheritsFrom(FFloatingDockSiteClass, TWinControl::StaticClass()))
      throw EInvalidOperation(u"A floating dock site must be a windowed control");
    TObject* Obj = CreateInstance(FFloatingDockSiteClass, nullptr);
    // The class was checked above, but creation may still yield nothing usable. The cast catches
    // that, and deleting Obj is harmless when it is null.
    Site = dynamic_cast<TWinControl*>(Obj);
    if (!Site) {
      delete Obj;
      throw EInvalidOperation(String(u"Cannot create an instance of ") + FFloatingDockSiteClass->Name);
    }
  } else {
    Site = new TCustomDockForm(nullptr);
  }
  // Marks the site as one made for floating, which is what lets LeaveDockSite dispose of it once
  // its last client has gone.
  Site->FFloatingSite = true;
  Site->SetDockSite(true);
  Site->SetText(GetText());
  Site->SetBounds(ScreenPos.Left, ScreenPos.Top, ScreenPos.Width(), ScreenPos.Height());
  Site->SetClientSize({ScreenPos.Width(), ScreenPos.Height()});
  FDockOrientation = doNoOrient;
  try {
    ManualDock(Site, nullptr, alClient);
  } catch (...) {
    // With the flag off, LeaveDockSite will not dispose of the site, which is deleted here
    // instead.
    Site->FFloatingSite = false;
    delete Site;
    throw;
  }
  // Docking with alClient into a site with a tree goes in as alRight and leaves doVertical behind.
  // A floating control has no side, so that is undone.
  FDockOrientation = doNoOrient;
  if (FVisible) Site->Show();
  return true;
}

// Puts this control in the place of Control and sends Control to NewDockSite, or floats it when
// that is null. Returns false without changing anything when Control is null, is this control, is
// not docked, or is docked in this control or in something inside it.
Boolean TControl::ReplaceDockedControl(TControl* Control, TWinControl* NewDockSite, TControl* DropControl,
                                       TAlign ControlSide) {
  if (!Control || Control == this) return false;
  TWinControl* Old = Control->FHostDockSite;
  if (!Old || Old == this || (dynamic_cast<TWinControl*>(this) && static_cast<TWinControl*>(this)->ContainsControl(Old)))
    return false;
  // Place, alignment and orientation are read now, because moving Control away changes them and
  // this control takes them over below.
  TRect Bounds = Control->BoundsRect();
  TAlign Align = Control->FAlign;
  TDockOrientation Orientation = Control->FDockOrientation;
  TPoint TL = Old->ClientToScreen({Bounds.Left, Bounds.Top});
  // This control takes over Control's zone before Control leaves it.
  TDockZone* Zone = Old->FDockManager ? Old->FDockManager->FindControlZone(Control) : nullptr;
  if (Zone) {
    // This control must give up its own zone first; otherwise it would stand in two zones when
    // both controls share a site.
    if (TDockTree* Mine = FHostDockSite ? FHostDockSite->FDockManager : nullptr) Mine->RemoveControl(this);
    Zone->FControl = this;
  }
  if (NewDockSite)
    Control->ManualDock(NewDockSite, DropControl, ControlSide);
  else
    Control->ManualFloat(Rect(TL.X, TL.Y, TL.X + Control->UndockWidth(), TL.Y + Control->UndockHeight()));
  MoveToDockSite(Old, Bounds);
  FDockOrientation = Orientation;
  if (Zone)
    Old->Realign();
  else
    SetAlign(Align);
  return true;
}

// Assigning a site docks with the current alignment as the side; assigning null floats the
// control.
void TControl::SetHostDockSite(TWinControl* Value) {
  if (Value == FHostDockSite) return;
  if (Value)
    ManualDock(Value, nullptr, FAlign);
  else
    ManualDock(nullptr);
}

Boolean TControl::Floating() const {
  if (FHostDockSite) return FHostDockSite->FFloatingSite;
  return !FParent;
}

void TControl::SetFloatingDockSiteClass(TClass Value) {
  if (Value && !TObject::ClassInheritsFrom(Value, TWinControl::StaticClass()))
    throw EInvalidOperation(u"A floating dock site must be a windowed control");
  FFloatingDockSiteClass = Value;
}

// ---- TWinControl ---------------------------------------------------------------------------

void TWinControl::SetDockSite(Boolean V) {
  if (FDockSite == V) return;
  FDockSite = V;
  auto& L = DockSites();
  if (V)
    L.push_back(this);
  else
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  UpdateDockManager();
}

void TWinControl::GetSiteInfo(TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, Boolean& CanDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, DockClient, InfluenceRect, MousePos, CanDock);
}

Boolean TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  Boolean Allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
  return Allow;
}

void TWinControl::SetUseDockManager(Boolean V) {
  if (FUseDockManager == V) return;
  FUseDockManager = V;
  UpdateDockManager();
}

void TWinControl::UpdateDockManager() {
  const Boolean Want = FDockSite && FUseDockManager;
  if (Want && !FDockManager) {
    FDockManager = new TDockTree(this);
    // Clients already docked are taken into the new tree from left to right. Each insertion shares
    // out the width again, so three clients go from 1, to 1/2 each, to 1/3 each.
    for (TControl* C : FDockClients) {
      C->FControlState.Include(csAlignmentNeeded);
      C->SetAlign(alNone);
      C->FControlState.Exclude(csAlignmentNeeded);
      FDockManager->InsertControl(C, alRight, nullptr);
    }
    Realign();
  } else if (!Want && FDockManager) {
    // Deleting the tree frees its zones but not the controls in them, which remain clients of the
    // site.
    delete FDockManager;
    FDockManager = nullptr;
  }
  Invalidate();
}

// Works out where a drop at X, Y, in site coordinates, would put the control, and stores the
// target, side and preview rectangle in Source for DockDrop to use. OnDockOver runs last, so a
// handler sees these values and can change them or Accept.
void TWinControl::DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept) {
  if (FDockManager) {
    TControl* DropCtl = nullptr;
    TAlign DropAlign = alClient;
    FDockManager->DropTargetAt({X, Y}, DropCtl, DropAlign);
    // A control cannot be dropped beside itself, so hovering over its own zone counts as a drop on
    // the whole site.
    if (DropCtl == Source->Control) {
      DropCtl = nullptr;
      DropAlign = alClient;
    }
    Source->DropOnControl = DropCtl;
    Source->DropAlign = DropAlign;
    FDockManager->PositionDockRect(Source->Control, DropCtl, DropAlign, Source->DockRect);
  } else {
    // The control would take the site's client area.
    TPoint TL = ClientToScreen({0, 0});
    TRect C = GetClientRect();
    Source->DockRect = Rect(TL.X, TL.Y, TL.X + C.Width(), TL.Y + C.Height());
    Source->DropOnControl = nullptr;
    Source->DropAlign = alClient;
  }
  if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  if (Source->Control) Source->Control->ManualDock(this, Source->DropOnControl, Source->DropAlign);
  if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

// Handles the mouse over splitters, grabbers and close crosses. True means the message is dealt
// with and Result is set; false leaves it to the caller. It uses FDockManager without a check, so
// it may be called only while the site has a tree.
Boolean TWinControl::DockGrabberMouse(TMessage& Message) {
  if (FComponentState.Contains(csDesigning)) return false;
  const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  // Comes before any use of P, because the LParam of WM_SETCURSOR holds a hit code rather than a
  // position; the cursor's position is asked for instead. Zones that are stacked have a gap that
  // moves up and down, hence crVSplit for doHorizontal.
  if (Message.Msg == WM_SETCURSOR) {
    if (HandleFromId<HWND>(Message.WParam) != FHandle || LOWORD(Message.LParam) != HTCLIENT) return false;
    TDockZone* Z = FDockManager->SplitterAt(ScreenToClient(GetCursorPos()));
    if (!Z) return false;
    ::SetCursor(CursorHandle(Z->ParentZone()->Orientation() == doHorizontal ? crVSplit : crHSplit));
    Message.Result = 1;
    return true;
  }
  // A splitter drag in progress: the zone whose end follows the mouse.
  if (TDockZone* Dragged = FDockManager->DraggedSplitter()) {
    if (Message.Msg == WM_MOUSEMOVE) {
      FDockManager->MoveSplitter(Dragged, Dragged->ParentZone()->Orientation() == doHorizontal ? P.Y : P.X);
      Message.Result = 0;
      return true;
    }
    if (Message.Msg == WM_LBUTTONUP || Message.Msg == WM_CANCELMODE) {
      FDockManager->SetDraggedSplitter(nullptr);
      if (GetCapture() == FHandle) ReleaseCapture();
      Invalidate();
      Message.Result = 0;
      return true;
    }
  }
  if (Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONUP) return false;
  if (Message.Msg == WM_LBUTTONDOWN) {
    // Splitters are tried before grabbers. The capture keeps the moves and the release coming to
    // this window even when the mouse leaves it.
    if (TDockZone* Z = FDockManager->SplitterAt(P)) {
      FDockManager->SetDraggedSplitter(Z);
      SetCapture(FHandle);
      Message.Result = 0;
      return true;
    }
  }
  // The close cross acts on the release over the cross it was pressed on.
  static TControl* GClosePressed = nullptr;
  Boolean OnClose = false;
  TControl* C = FDockManager->GrabberAt(P, OnClose);
  if (Message.Msg == WM_LBUTTONUP) {
    TControl* Pressed = GClosePressed;
    GClosePressed = nullptr;
    if (!Pressed || Pressed != C || !OnClose) return false;
    if (GetCapture() == FHandle) ReleaseCapture();
    // Closing hides the control but leaves its zone in the tree with its share, so it has a place
    // to return to when shown.
    C->Hide();
    Message.Result = 0;
    return true;
  }
  if (!C) return false;
  if (OnClose) {
    GClosePressed = C;
    SetCapture(FHandle);
  } else {
    // The grabber drags the control out, as a dock drag whatever its DragKind.
    TDragKind Kind = C->FDragKind;
    C->FDragKind = dkDock;
    C->BeginDrag(false);
    C->FDragKind = Kind;
  }
  Message.Result = 0;
  return true;
}

namespace {
template <class T>
T* ListItem(const std::vector<T*>& L, Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(L.size()))
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return L[static_cast<std::size_t>(Index)];
}
}  // namespace

TControl* TWinControl::DockClients(Integer Index) const { return ListItem(FDockClients, Index); }

// ---- TDockZone -----------------------------------------------------------------------------

TDockZone* TDockZone::Children(Integer Index) const { return ListItem(FChildren, Index); }

// Deletes the whole subtree. Code that removes one zone but keeps its children must empty
// FChildren first, as Prune does.
TDockZone::~TDockZone() {
  for (TDockZone* Z : FChildren) delete Z;
}

// Start of the zone along the direction its parent splits: the top in a stack, otherwise the left.
// LimitSize gives the matching height or width. The root has no parent and uses left and width.
Integer TDockZone::LimitBegin() const {
  if (FParent && FParent->Horizontal()) return FBounds.Top;
  return FBounds.Left;
}

Integer TDockZone::LimitSize() const {
  if (FParent && FParent->Horizontal()) return FBounds.Height();
  return FBounds.Width();
}

void TDockZone::ResetChildren() {
  if (FChildren.empty()) return;
  for (TDockZone* Z : FChildren) Z->FShare = 1.0 / static_cast<Double>(FChildren.size());
  Update();
}

void TDockZone::Update() { SetBounds(FBounds); }

namespace {
// Whether the zone shows anything: a visible control, or a child zone that does.
bool ZoneShows(const TDockZone* Z) {
  if (TControl* C = Z->ChildControl()) return C->Visible();
  for (Integer I = 0; I < Z->ChildCount(); ++I)
    if (ZoneShows(Z->Children(I))) return true;
  return false;
}
}  // namespace

// Stores the rectangle and passes it down: a leaf sizes its control, an inner zone divides it
// among its shown children. FBounds must be set first, because GetControlBounds reads it back to
// find the control's area below the grabber.
void TDockZone::SetBounds(const TRect& R) {
  FBounds = R;
  if (FControl) {
    if (!FControl->Visible()) return;
    TRect B;
    FTree->GetControlBounds(FControl, B);
    FControl->FControlState.Include(csAlignmentNeeded);
    FControl->SetBounds(B.Left, B.Top, B.Width(), B.Height());
    FControl->FControlState.Exclude(csAlignmentNeeded);
    return;
  }
  // The shown children split the length by their shares; hidden ones take nothing.
  std::vector<TDockZone*> Shown;
  Double Total = 0;
  for (TDockZone* Z : FChildren)
    if (ZoneShows(Z)) {
      Shown.push_back(Z);
      Total += Z->FShare;
    }
  // Hidden zones become empty at the corner, so hit tests cannot find them at their old place.
  for (TDockZone* Z : FChildren)
    if (!ZoneShows(Z)) Z->FBounds = Rect(R.Left, R.Top, R.Left, R.Top);
  const Boolean H = Horizontal();
  const Integer Gaps = Shown.empty() ? 0 : static_cast<Integer>(Shown.size() - 1) * TDockTree::SplitterSize;
  const Integer Length = std::max((H ? R.Height() : R.Width()) - Gaps, 0);
  const Integer Start = H ? R.Top : R.Left;
  Integer Pos = Start;
  Double Acc = 0;
  for (std::size_t I = 0; I < Shown.size(); ++I) {
    // Ends are computed from the running sum of shares, so rounding errors do not add up, and the
    // last child ends exactly at the edge. Supposing a splitter of 4 and a width of 404 from 0,
    // Length is 400; shares 0.25 and 0.75 put the first at 0 to 100 and the second at 104 to 404.
    // Dividing by Total lets the shown children fill the space of hidden ones.
    Acc += Shown[I]->FShare;
    const Integer Before = static_cast<Integer>(I) * TDockTree::SplitterSize;
    Integer End = I + 1 == Shown.size() ? (H ? R.Bottom : R.Right)
                                        : Start + Before + static_cast<Integer>(std::lround(Length * Acc / Total));
    // In a site too small for its splitters the start may lie past the end; this gives an empty
    // zone instead of a negative size.
    End = std::max(End, Pos);
    Shown[I]->SetBounds(H ? Rect(R.Left, Pos, R.Right, End) : Rect(Pos, R.Top, End, R.Bottom));
    Pos = End + TDockTree::SplitterSize;
  }
}

// ---- TDockTree -----------------------------------------------------------------------------

TDockTree::TDockTree(TWinControl* DockSite) : FDockSite(DockSite), FTopZone(new TDockZone(this)) {
  if (!DockSite) throw EInvalidOperation(u"A dock tree needs a dock site");
}

TDockTree::~TDockTree() { delete FTopZone; }

// Returns null for a null control. The check is needed because inner zones have a null FControl
// and would otherwise match.
TDockZone* TDockTree::FindControlZone(TControl* Control) const {
  TDockZone* Found = nullptr;
  ForEachZone([&](TDockZone* Z) {
    if (Control && Z->FControl == Control) Found = Z;
  });
  return Found;
}

// Visits parents before their children, the root included. Proc must not add or remove zones,
// since the child lists are being walked directly.
void TDockTree::ForEachZone(const std::function<void(TDockZone*)>& Proc) const {
  std::function<void(TDockZone*)> Walk = [&](TDockZone* Z) {
    Proc(Z);
    for (TDockZone* C : Z->FChildren) Walk(C);
  };
  Walk(FTopZone);
}

// Gives Control a leaf beside DropCtl's zone, or beside the whole layout when DropCtl is null or
// has no zone. Nothing happens if the control already has one. For example, with A and B side by
// side at 0.5 each, dropping C at the bottom of B puts an inner stacked zone with share 0.5 in B's
// place, holding B and C at 0.5 each.
void TDockTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) {
  if (!Control || FindControlZone(Control)) return;
  // The dragged splitter is a pointer to a zone, and changing the tree may make it stale, so the
  // drag ends here as it does in RemoveControl.
  FDragged = nullptr;
  if (InsertAt == alNone || InsertAt == alClient || InsertAt == alCustom) InsertAt = alRight;
  const TDockOrientation Wanted = OrientationOf(InsertAt);
  const Boolean Before = InsertAt == alLeft || InsertAt == alTop;
  auto* Leaf = new TDockZone(this);
  Leaf->FControl = Control;
  TDockZone* Target = DropCtl ? FindControlZone(DropCtl) : nullptr;
  if (!Target) Target = FTopZone;
  TDockZone* Parent = Target == FTopZone ? FTopZone : Target->FParent;
  if (Target != FTopZone && Parent->FOrientation != Wanted && Parent->FChildren.size() > 1) {
    // Split the target's zone the other way: it and the new one share its place.
    auto* Inner = new TDockZone(this);
    Inner->FParent = Parent;
    Inner->FShare = Target->FShare;
    Inner->FOrientation = Wanted;
    std::replace(Parent->FChildren.begin(), Parent->FChildren.end(), Target, Inner);
    Target->FParent = Inner;
    Target->FShare = 1;
    Inner->FChildren.push_back(Target);
    Parent = Inner;
  } else if (Target == FTopZone && FTopZone->FOrientation != Wanted && FTopZone->FChildren.size() > 1) {
    // Beside the whole site the other way: the present layout moves down a level.
    auto* Inner = new TDockZone(this);
    Inner->FParent = FTopZone;
    Inner->FOrientation = FTopZone->FOrientation;
    Inner->FChildren = FTopZone->FChildren;
    for (TDockZone* Z : Inner->FChildren) Z->FParent = Inner;
    FTopZone->FChildren = {Inner};
  }
  // A parent of the other direction that has at most one child needs no extra level: its direction
  // divides nothing yet and can simply be switched.
  Parent->FOrientation = Wanted;
  Leaf->FParent = Parent;
  auto& L = Parent->FChildren;
  if (Target == FTopZone) {
    // One more share of the site: the others give up theirs in proportion.
    const Double N = static_cast<Double>(L.size());
    for (TDockZone* Z : L) Z->FShare *= N / (N + 1);
    Leaf->FShare = L.empty() ? 1 : 1 / (N + 1);
    L.insert(Before ? L.begin() : L.end(), Leaf);
  } else {
    // Half of the zone dropped on.
    TDockZone* Beside = Target->FParent == Parent ? Target : L.back();
    Beside->FShare /= 2;
    Leaf->FShare = Beside->FShare;
    auto It = std::find(L.begin(), L.end(), Beside);
    L.insert(Before ? It : It + 1, Leaf);
  }
  Control->FDockOrientation = Wanted;
  ResetBounds(true);
}

void TDockTree::RemoveControl(TControl* Control) {
  TDockZone* Z = FindControlZone(Control);
  if (!Z) return;
  FDragged = nullptr;
  TDockZone* Parent = Z->FParent;
  auto& L = Parent->FChildren;
  L.erase(std::remove(L.begin(), L.end(), Z), L.end());
  Z->FControl = nullptr;
  // With shares 0.5, 0.25 and 0.25, removing the first divides the others by 0.5, giving 0.5 each.
  // A share of 1 is left out because the divisor would be zero.
  const Double Freed = Z->FShare;
  delete Z;
  // The neighbours take the space back in proportion to what they have.
  if (!L.empty() && Freed < 1)
    for (TDockZone* S : L) S->FShare /= (1 - Freed);
  Prune(Parent);
  // While the site is being destroyed, zones are still removed but its controls are no longer
  // resized.
  if (!FDockSite->ComponentState().Contains(csDestroying)) {
    ResetBounds(true);
    FDockSite->Invalidate();
  }
}

// Removes levels that no longer split anything, from Zone up to the root. An empty zone goes and
// its siblings take its share; a zone with one child is replaced by that child. The root itself is
// never deleted, so FTopZone stays valid.
void TDockTree::Prune(TDockZone* Zone) {
  if (Zone == FTopZone) {
    // A root with a single inner child takes that child's layout.
    if (Zone->FChildren.size() == 1 && !Zone->FChildren[0]->FControl) {
      TDockZone* Only = Zone->FChildren[0];
      Zone->FChildren = Only->FChildren;
      Zone->FOrientation = Only->FOrientation;
      for (TDockZone* C : Zone->FChildren) C->FParent = Zone;
      // The children now belong to the root; left in the list, they would be deleted along with
      // Only.
      Only->FChildren.clear();
      delete Only;
    }
    if (Zone->FChildren.empty()) Zone->FOrientation = doNoOrient;
    return;
  }
  TDockZone* Parent = Zone->FParent;
  if (Zone->FChildren.size() > 1) return;
  auto& L = Parent->FChildren;
  if (Zone->FChildren.empty()) {
    const Double Freed = Zone->FShare;
    L.erase(std::remove(L.begin(), L.end(), Zone), L.end());
    if (!L.empty() && Freed < 1)
      for (TDockZone* S : L) S->FShare /= (1 - Freed);
  } else {
    // One child left: it takes the zone's place.
    TDockZone* Only = Zone->FChildren[0];
    Only->FParent = Parent;
    Only->FShare = Zone->FShare;
    std::replace(L.begin(), L.end(), Zone, Only);
  }
  Zone->FChildren.clear();
  delete Zone;
  Prune(Parent);
}

void TDockTree::ResetBounds(Boolean Force) {
  // Sizing a control can lead back here through the site's own realignment. The flag makes such a
  // nested call return at once, and the handler below resets it so that a failure does not block
  // later layouts.
  if (FUpdating) return;
  // Always laid out again, forced or not: a client may have been shown or hidden
  // without the area changing.
  (void)Force;
  TRect R = FDockSite->GetClientRect();
  FUpdating = true;
  try {
    FTopZone->SetBounds(R);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// The control gets its zone less the grabber strip at the top. In a zone shorter than the strip
// the height becomes zero, not negative. A control without a zone keeps its own bounds.
void TDockTree::GetControlBounds(TControl* Control, TRect& CtlBounds) {
  TDockZone* Z = FindControlZone(Control);
  if (!Z) {
    CtlBounds = Control ? Control->BoundsRect() : TRect{};
    return;
  }
  CtlBounds = Z->FBounds;
  CtlBounds.Top = std::min(CtlBounds.Top + GrabberSize, CtlBounds.Bottom);
}

TRect TDockTree::GrabberRect(TDockZone* Zone) const {
  const TRect& B = Zone->FBounds;
  return Rect(B.Left, B.Top, B.Right, std::min(B.Top + GrabberSize, B.Bottom));
}

// Computes the screen rectangle a drop would take, without touching the tree. A side gives half of
// the target zone, and an empty site gives its whole client area.
void TDockTree::PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) {
  TDockZone* Z = DropCtl ? FindControlZone(DropCtl) : nullptr;
  TRect R = Z ? Z->FBounds : FDockSite->GetClientRect();
  const Boolean Empty = !Z && !ZoneShows(FTopZone);
  if (!Empty && !(DropAlign == alClient && !Z)) {
    // The half of the zone at the side the control would take.
    switch (DropAlign) {
      case alLeft: R.Right = R.Left + R.Width() / 2; break;
      case alRight: R.Left = R.Right - R.Width() / 2; break;
      case alTop: R.Bottom = R.Top + R.Height() / 2; break;
      case alBottom: R.Top = R.Bottom - R.Height() / 2; break;
      default: break;
    }
  } else if (!Empty && Client) {
    // Beside the whole site, at the right: one more share of it.
    Integer N = 0;
    // With two shown columns in a width of 300, N is 2 and the preview is the right-hand 100, as
    // InsertControl would share it. If the root is not split into columns, the present layout
    // counts as one and the preview is half.
    for (TDockZone* C : FTopZone->FChildren) N += ZoneShows(C);
    if (FTopZone->FOrientation != doVertical) N = 1;
    R.Left = R.Right - R.Width() / (N + 1);
  }
  TPoint TL = FDockSite->ClientToScreen({R.Left, R.Top});
  DockRect = Rect(TL.X, TL.Y, TL.X + R.Width(), TL.Y + R.Height());
}

// Finds the visible control whose zone holds the point, grabber strip included, and the side
// nearest to it. Over a splitter or an empty site, DropCtl stays null with alClient, meaning the
// whole site.
void TDockTree::DropTargetAt(const TPoint& SitePos, TControl*& DropCtl, TAlign& DropAlign) {
  DropCtl = nullptr;
  DropAlign = alClient;
  TDockZone* Hit = nullptr;
  ForEachZone([&](TDockZone* Z) {
    if (Z->FControl && Z->FControl->Visible() && PtInRect(Z->FBounds, SitePos)) Hit = Z;
  });
  if (!Hit) return;
  DropCtl = Hit->FControl;
  // The side of the zone nearest to the point.
  const TRect& B = Hit->FBounds;
  const Integer DL = SitePos.X - B.Left, DR = B.Right - SitePos.X, DT = SitePos.Y - B.Top,
                DB = B.Bottom - SitePos.Y;
  // Distances as fractions of the zone, so long thin zones split across as readily.
  const Double FL = Double(DL) / std::max(B.Width(), 1), FR = Double(DR) / std::max(B.Width(), 1);
  const Double FT = Double(DT) / std::max(B.Height(), 1), FB = Double(DB) / std::max(B.Height(), 1);
  // In a zone 400 wide and 100 high, a point 40 from the left and 20 from the top gives 0.1 and
  // 0.2, so the left wins although the top is nearer in pixels. Ties go to left, right, top, then
  // bottom.
  const Double M = std::min({FL, FR, FT, FB});
  DropAlign = M == FL ? alLeft : M == FR ? alRight : M == FT ? alTop : alBottom;
}

// Skips hidden siblings, so a splitter works between the two zones that are actually seen on
// either side of it.
TDockZone* TDockTree::NextShown(TDockZone* Zone) const {
  if (!Zone->FParent) return nullptr;
  auto& L = Zone->FParent->FChildren;
  auto It = std::find(L.begin(), L.end(), Zone);
  for (++It; It != L.end(); ++It)
    if (ZoneShows(*It)) return *It;
  return nullptr;
}

// Returns the zone before the gap under the point, the one whose end moves when the splitter is
// dragged.
TDockZone* TDockTree::SplitterAt(const TPoint& SitePos) const {
  TDockZone* Found = nullptr;
  ForEachZone([&](TDockZone* Z) {
    if (Found || !Z->FParent || !ZoneShows(Z)) return;
    TDockZone* Next = NextShown(Z);
    if (!Next) return;
    const TRect& A = Z->FBounds;
    const TRect& B = Next->FBounds;
    TRect Gap = Z->FParent->Horizontal() ? Rect(A.Left, A.Bottom, A.Right, B.Top) : Rect(A.Right, A.Top, B.Left, A.Bottom);
    if (PtInRect(Gap, SitePos)) Found = Z;
  });
  return Found;
}

// Moves the end of Zone to Pos, a site coordinate along the split. For a pair from 0 to 204 with a
// splitter of 4, Room is 200; at Pos 50, shares of 0.3 each become 0.15 and 0.45. Their sum is
// unchanged, so the other siblings keep their sizes.
void TDockTree::MoveSplitter(TDockZone* Zone, Integer Pos) {
  TDockZone* Next = Zone ? NextShown(Zone) : nullptr;
  if (!Next) return;
  const Boolean H = Zone->FParent->Horizontal();
  const Integer Begin = H ? Zone->FBounds.Top : Zone->FBounds.Left;
  const Integer End = H ? Next->FBounds.Bottom : Next->FBounds.Right;
  // Both keep room for a grabber; the pair's shares are divided anew.
  const Integer Min = GrabberSize;
  const Integer Room = End - Begin - SplitterSize;
  // Also guarantees that the lower limit of the clamp does not exceed the upper one, which
  // std::clamp requires.
  if (Room < 2 * Min) return;
  const Integer First = std::clamp(Pos - Begin, Min, Room - Min);
  const Double Pair = Zone->FShare + Next->FShare;
  Zone->FShare = Pair * First / Room;
  Next->FShare = Pair - Zone->FShare;
  ResetBounds(true);
}

TControl* TDockTree::GrabberAt(const TPoint& SitePos, Boolean& OnClose) {
  OnClose = false;
  TControl* Found = nullptr;
  ForEachZone([&](TDockZone* Z) {
    if (!Found && Z->FControl && Z->FControl->Visible() && PtInRect(GrabberRect(Z), SitePos)) {
      Found = Z->FControl;
      // The close cross takes the square at the right end of the strip, as wide as the strip is
      // high.
      OnClose = SitePos.X >= Z->FBounds.Right - GrabberSize;
    }
  });
  return Found;
}

void TDockTree::PaintSite(HDC DC) {
  HPEN Light = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnHighlight));
  HPEN Dark = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnShadow));
  HPEN Text = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText));
  HBRUSH Face = CreateSolidBrush(ColorToRGB(clBtnFace));
  HGDIOBJ OldPen = SelectObject(DC, Light);
  auto Line = [&](HPEN P, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    SelectObject(DC, P);
    MoveToEx(DC, X1, Y1, nullptr);
    LineTo(DC, X2, Y2);
  };
  ForEachZone([&](TDockZone* Z) {
    if (!Z->FControl || !Z->FControl->Visible()) return;
    TRect G = GrabberRect(Z);
    if (G.Width() <= 0 || G.Height() <= 0) return;
    FillRect(DC, &G, Face);
    // Two raised ridges up to the close cross.
    const Integer Right = G.Right - GrabberSize - 1;
    for (Integer Y : {G.Top + 3, G.Top + 7}) {
      if (Right <= G.Left + 2) break;
      Line(Light, G.Left + 2, Y, Right, Y);
      Line(Dark, G.Left + 2, Y + 1, Right, Y + 1);
    }
    // The cross.
    const Integer CX = G.Right - GrabberSize + 3, CY = G.Top + 3, S = GrabberSize - 6;
    if (CX > G.Left) {
      Line(Text, CX, CY, CX + S, CY + S);
      // LineTo leaves out its end point, so the second stroke starts one pixel further in and runs
      // one further out to mirror the first.
      Line(Text, CX + S - 1, CY, CX - 1, CY + S);
    }
  });
  // The old pen goes back first, because a pen still selected into a device context cannot be
  // deleted.
  SelectObject(DC, OldPen);
  DeleteObject(Light);
  DeleteObject(Dark);
  DeleteObject(Text);
  DeleteObject(Face);
}
