// The tree view: nodes, their list and its stream form, painting with buttons and
// lines, the mouse and the keys, and label editing in an in-place edit.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ComCtrlsInternal.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Holds a tree of labelled nodes and shows it as rows that can be selected, folded, scrolled and
// renamed. A node owns its children, the list owns the roots and the node count, and the view
// keeps plain pointers to the selected, top and edited nodes, so a dying node reports to
// NodeDeleting before it is unlinked. Rows are not cached: painting, hit testing, keys and
// scrolling rebuild the list of shown nodes and count from the top node. Streaming flattens the
// nodes depth-first, and the child count in each record lets the reader rebuild the nesting.
ZEL_IMPLEMENT_CLASS(TTreeNode, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TTreeNodes, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCustomTreeView, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TTreeView, u"ComCtrls")

using namespace comctrls_detail;

// ---- TTreeNode ----------------------------------------------------------------------------
TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

// The view is told first, while the node still has its parent, siblings and children, because
// NodeDeleting looks for a neighbour to take over the selection and the top row. A parent is
// therefore reported before its children.
TTreeNode::~TTreeNode() {
  FDeleting = true;
  if (TCustomTreeView* T = TreeView()) T->NodeDeleting(this);
  while (!FChildren.empty()) delete FChildren.back();
  Detach();
}

// The count falls only when the node was really found among its siblings, so FCount stays equal to
// the number of linked nodes.
void TTreeNode::Detach() {
  auto& Sib = FOwner->SiblingsOf(FParent);
  auto It = std::find(Sib.begin(), Sib.end(), this);
  if (It != Sib.end()) {
    Sib.erase(It);
    --FOwner->FCount;
    FOwner->Changed();
  }
}

// Copies the node's fields and adds a copy of the whole subtree below this node. Children already
// here are kept; the copies are added to them.
void TTreeNode::Assign(TPersistent* Source) {
  if (auto* N = dynamic_cast<TTreeNode*>(Source)) {
    FText = N->FText;
    FData = N->FData;
    FImageIndex = N->FImageIndex;
    FSelectedIndex = N->FSelectedIndex;
    FStateIndex = N->FStateIndex;
    FOverlayIndex = N->FOverlayIndex;
    // The child is created empty and then filled by its own Assign, which recurses one level
    // deeper for each generation.
    for (TTreeNode* C : N->FChildren) FOwner->AddChild(this, u"")->Assign(C);
    // The flag is set directly rather than through Expand, so copying an open node raises no
    // OnExpanding or OnExpanded.
    FExpanded = N->FExpanded;
    FExpandedImage = N->FExpandedImage;
    FStreamData = N->FStreamData;
    FCheckSlot = N->FCheckSlot;
    FReserved = N->FReserved;
    FEnabledByte = N->FEnabledByte;
    FSeparator = N->FSeparator;
    FOwner->Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Gives null once the list is cut off from its view, as the view's destructor does; callers test
// for it, and that is how events stop during teardown.
TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->FOwner : nullptr; }

TTreeNode* TTreeNode::Item(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FChildren[static_cast<std::size_t>(Index)];
}

// Found by a linear search on each call, so walking a long list of siblings by index or by
// GetNextSibling costs quadratic time.
Integer TTreeNode::Index() const {
  auto& Sib = FOwner->SiblingsOf(FParent);
  return static_cast<Integer>(std::find(Sib.begin(), Sib.end(), this) - Sib.begin());
}

// Counts the ancestors, so a root is level 0 and its child level 1.
Integer TTreeNode::Level() const {
  Integer L = 0;
  for (TTreeNode* P = FParent; P; P = P->FParent) ++L;
  return L;
}

// Tests strict ancestry: a node is not its own parent, which is why callers that mean "this node
// or anything below it" compare for equality as well.
Boolean TTreeNode::HasAsParent(TTreeNode* Value) const {
  for (TTreeNode* P = FParent; P; P = P->FParent)
    if (P == Value) return true;
  return false;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& Sib = FOwner->SiblingsOf(FParent);
  Integer I = Index() + 1;
  return I < static_cast<Integer>(Sib.size()) ? Sib[static_cast<std::size_t>(I)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  Integer I = Index();
  return I > 0 ? FOwner->SiblingsOf(FParent)[static_cast<std::size_t>(I - 1)] : nullptr;
}

// One step of a depth-first walk that ignores folding: first child, else the next sibling of the
// node itself or of the nearest ancestor that has one. Null marks the end of the tree.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (TTreeNode* S = N->GetNextSibling()) return S;
  return nullptr;
}

// Reverses GetNext: the node before this one is the deepest last descendant of the previous
// sibling, or the parent when there is no such sibling.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* S = GetPrevSibling();
  if (!S) return FParent;
  while (!S->FChildren.empty()) S = S->FChildren.back();
  return S;
}

// Same walk as GetNext, except that the children of a collapsed node are stepped over. ShownNodes
// builds the row order from it.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (FExpanded && !FChildren.empty()) return FChildren.front();
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (TTreeNode* S = N->GetNextSibling()) return S;
  return nullptr;
}

// Goes down into the previous sibling only through expanded nodes, so it stops at the last row
// shown under that sibling.
TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* S = GetPrevSibling();
  if (!S) return FParent;
  while (S->FExpanded && !S->FChildren.empty()) S = S->FChildren.back();
  return S;
}

// Visible here means that every ancestor is expanded; the node may still be scrolled out of the
// window. Roots always qualify.
Boolean TTreeNode::IsVisible() const {
  for (TTreeNode* P = FParent; P; P = P->FParent)
    if (!P->FExpanded) return false;
  return true;
}

void TTreeNode::SetText(const String& Value) {
  FText = Value;
  FOwner->Changed();
}
void TTreeNode::SetImageIndex(Integer Value) {
  FImageIndex = Value;
  FOwner->Changed();
}
void TTreeNode::SetSelectedIndex(Integer Value) {
  FSelectedIndex = Value;
  FOwner->Changed();
}
void TTreeNode::SetStateIndex(Integer Value) {
  FStateIndex = Value;
  FOwner->Changed();
}

void TTreeNode::SetExpanded(Boolean Value) {
  if (Value) Expand(false);
  else Collapse(false);
}

// OnExpanding can refuse, and then the flag, OnExpanded and the change notice are all skipped. A
// node without children never gets the flag here.
void TTreeNode::Expand(Boolean Recurse) {
  TCustomTreeView* T = TreeView();
  if (!FExpanded && !FChildren.empty()) {
    Boolean Allow = true;
    if (T && T->OnExpanding) T->OnExpanding(T, this, Allow);
    if (Allow) {
      FExpanded = true;
      if (T && T->OnExpanded) T->OnExpanded(T, this);
      FOwner->Changed();
    }
  }
  // The recursion runs even when this node was already open or its expansion was refused, so
  // descendants can be open beneath a closed node.
  if (Recurse)
    for (TTreeNode* C : FChildren) C->Expand(true);
}

// With Recurse the descendants fold first, and this node last. A refusal by OnCollapsing keeps
// only this node open; descendants already folded stay folded.
void TTreeNode::Collapse(Boolean Recurse) {
  TCustomTreeView* T = TreeView();
  if (Recurse)
    for (TTreeNode* C : FChildren) C->Collapse(true);
  if (!FExpanded) return;
  Boolean Allow = true;
  if (T && T->OnCollapsing) T->OnCollapsing(T, this, Allow);
  if (!Allow) return;
  FExpanded = false;
  // A selection hidden inside moves up to this node.
  if (T && T->FSelected && T->FSelected->HasAsParent(this)) T->SetSelected(this);
  // The top item has to be a shown node, because rows are counted from its place in ShownNodes;
  // one that has just been hidden is replaced by the node that hid it.
  if (T && T->FTopItem && T->FTopItem->HasAsParent(this)) T->FTopItem = this;
  if (T && T->OnCollapsed) T->OnCollapsed(T, this);
  FOwner->Changed();
}

Boolean TTreeNode::Selected() const {
  TCustomTreeView* T = TreeView();
  return T && T->FSelected == this;
}

// Clearing the flag affects the view only if this node is the selected one, so deselecting some
// other node leaves the selection alone.
void TTreeNode::SetSelected(Boolean Value) {
  TCustomTreeView* T = TreeView();
  if (!T) return;
  if (Value) T->SetSelected(this);
  else if (T->FSelected == this) T->SetSelected(nullptr);
}

// Opens the ancestors from the nearest one up to the root, then scrolls. If a handler refuses one
// of them the node stays hidden, and ScrollToShow leaves the view as it is.
void TTreeNode::MakeVisible() {
  for (TTreeNode* P = FParent; P; P = P->FParent) P->Expand(false);
  if (TCustomTreeView* T = TreeView()) T->ScrollToShow(this);
}

Boolean TTreeNode::EditText() {
  TCustomTreeView* T = TreeView();
  return T && T->StartEditing(this);
}

// Ends the edit only if it belongs to this node, so an edit open on another label is left running.
void TTreeNode::EndEdit(Boolean Cancel) {
  TCustomTreeView* T = TreeView();
  if (T && T->FEditNode == this) T->EndEditing(Cancel);
}

void TTreeNode::Delete() { delete this; }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) delete FChildren.back();
}

// Relinks the node with its subtree intact; the node count does not change. A null Destination
// means the root list.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  // Moving a node below itself would cut the subtree off from the roots in a cycle, so this is
  // refused before anything is unlinked.
  if (Destination == this || (Destination && Destination->HasAsParent(this)))
    throw EInvalidOperation(u"A node cannot move into itself");
  auto& Old = FOwner->SiblingsOf(FParent);
  // Unlinking comes before the target position is worked out, so that positions in the same list
  // are already shifted. With siblings A, B, C, inserting A before C first leaves B, C, finds C at
  // 1, and gives B, A, C.
  Old.erase(std::find(Old.begin(), Old.end(), this));
  TTreeNode* NewParent = nullptr;
  Integer At = 0;
  switch (Mode) {
    case naAddChild:
    case naAddChildFirst:
      NewParent = Destination;
      At = Mode == naAddChildFirst ? 0 : static_cast<Integer>(FOwner->SiblingsOf(NewParent).size());
      break;
    default:
      // The remaining modes place the node beside Destination, under the same parent. naInsert
      // takes Destination's position; without a Destination it falls through to appending.
      NewParent = Destination ? Destination->FParent : nullptr;
      if (Mode == naInsert && Destination) At = Destination->Index();
      else if (Mode == naAddFirst) At = 0;
      else At = static_cast<Integer>(FOwner->SiblingsOf(NewParent).size());
      break;
  }
  auto& New = FOwner->SiblingsOf(NewParent);
  New.insert(New.begin() + std::clamp<Integer>(At, 0, static_cast<Integer>(New.size())), this);
  FParent = NewParent;
  FOwner->Changed();
}

// Gives the node's row in client coordinates, or just its label with TextOnly. A node under a
// collapsed ancestor yields an empty rectangle, while one scrolled above the top item gets a
// negative row and so a negative Top.
TRect TTreeNode::DisplayRect(Boolean TextOnly) {
  TCustomTreeView* T = TreeView();
  if (!T || !IsVisible()) return Rect(0, 0, 0, 0);
  auto Shown = T->ShownNodes();
  auto Top = std::find(Shown.begin(), Shown.end(), T->FTopItem);
  auto Me = std::find(Shown.begin(), Shown.end(), this);
  // With no usable top item the rows start at the first shown node, the same fallback that Paint
  // and GetNodeAt use.
  if (Top == Shown.end()) Top = Shown.begin();
  Integer Row = static_cast<Integer>(Me - Top);
  Integer H = T->RowHeight();
  Integer Border = T->FBorderStyle == bsSingle ? 2 : 0;
  TRect R = Rect(Border, Border + Row * H, T->ClientWidth() - Border, Border + Row * H + H);
  if (!TextOnly) return R;
  // These steps must match the horizontal layout in Paint, or clicks and the in-place edit will
  // miss the drawn label. With an indent of 19, a border of 2, ShowRoot on and no images, a root's
  // label starts at 12 + 2 + 9 + 2 = 25.
  Integer X = T->ButtonCenterX(this) + Border + T->FIndent / 2 + 2;
  if (T->FStateImages && FStateIndex >= 0) X += T->FStateImages->GetWidth();
  if (T->FImages) X += T->FImages->GetWidth() + 2;
  Integer W = MeasureTextWidth(T->Font(), FText) + 4;
  return Rect(X, R.Top, X + W, R.Bottom);
}

void TTreeNode::SortChildren(TSortType How, Boolean Recurse) {
  if (How == stNone) return;
  // A stable sort keeps nodes that compare equal in their present order. Under stData the pointer
  // values decide, and nodes with equal pointers are ordered by text.
  std::stable_sort(FChildren.begin(), FChildren.end(), [How](TTreeNode* A, TTreeNode* B) {
    if (How == stData || How == stBoth) {
      if (A->FData != B->FData && How == stData) return A->FData < B->FData;
    }
    return AnsiCompareText(A->FText, B->FText) < 0;
  });
  if (Recurse)
    for (TTreeNode* C : FChildren) C->SortChildren(How, true);
}

// Sorts below this node only, by text whatever the view's sort type is; its own place among its
// siblings does not change.
void TTreeNode::AlphaSort(Boolean Recurse) {
  SortChildren(stText, Recurse);
  FOwner->Changed();
}

// ---- TTreeNodes ----------------------------------------------------------------------------
TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

// StopNotices comes before the roots are freed; each root then frees its own subtree and takes
// itself out of FRoots, which ends the loop.
TTreeNodes::~TTreeNodes() {
  StopNotices();
  while (!FRoots.empty()) delete FRoots.back();
}

TPersistent* TTreeNodes::GetOwner() { return FOwner; }

// The index counts nodes in depth-first order, collapsed ones included. Each call walks from the
// first node, so a loop over GetNext is much cheaper than one over indexes.
TTreeNode* TTreeNodes::Item(Integer Index) const {
  if (Index < 0 || Index >= FCount) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  TTreeNode* N = GetFirstNode();
  while (Index-- > 0) N = N->GetNext();
  return N;
}

// All the adding methods end here. Index is clamped to the sibling list, so an index past the end
// appends; in a sorted tree it only decides the order among nodes that compare equal.
TTreeNode* TTreeNodes::InsertNode(TTreeNode* Parent, Integer Index, const String& S, void* Ptr) {
  auto* N = new TTreeNode(this);
  N->FText = S;
  N->FData = Ptr;
  N->FParent = Parent;
  auto& Sib = SiblingsOf(Parent);
  Sib.insert(Sib.begin() + std::clamp<Integer>(Index, 0, static_cast<Integer>(Sib.size())), N);
  ++FCount;
  // A sorted tree keeps the new node in order among its siblings.
  if (FOwner && FOwner->FSortType != stNone) {
    if (Parent) Parent->SortChildren(FOwner->FSortType, false);
    else
      std::stable_sort(FRoots.begin(), FRoots.end(),
                       [](TTreeNode* A, TTreeNode* B) { return AnsiCompareText(A->FText, B->FText) < 0; });
  }
  Changed();
  return N;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
// Adds at the end of the level that Sibling belongs to, not directly after Sibling; a null Sibling
// means the root level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  TTreeNode* P = Sibling ? Sibling->FParent : nullptr;
  return InsertNode(P, static_cast<Integer>(SiblingsOf(P).size()), S, Ptr);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const String& S) {
  return InsertNode(Sibling ? Sibling->FParent : nullptr, 0, S, nullptr);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) {
  return InsertNode(Parent, static_cast<Integer>(SiblingsOf(Parent).size()), S, Ptr);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const String& S) { return InsertNode(Parent, 0, S, nullptr); }
// Puts the new node just before Sibling, by taking over its index; without a Sibling it is
// appended to the roots.
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const String& S) {
  if (!Sibling) return Add(nullptr, S);
  return InsertNode(Sibling->FParent, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) { delete Node; }

// The update bracket lets the many change notices of the deletions be handled as one update.
void TTreeNodes::Clear() {
  BeginUpdate();
  while (!FRoots.empty()) delete FRoots.back();
  EndUpdate();
}

// Passes a change of the list on to the view, which repaints; there is nobody to tell once the
// view has let go of the list.
void TTreeNodes::ItemsChanged() {
  if (FOwner) FOwner->TreeChanged();
}

void TTreeNodes::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TTreeNodes*>(Source)) {
    // Assigning a list to itself has to stop here, since the Clear below would empty the source
    // before it was copied.
    if (S == this) return;
    BeginUpdate();
    Clear();
    // Each root is added empty and then copied with its subtree by TTreeNode::Assign.
    for (TTreeNode* R : S->FRoots) Add(nullptr, u"")->Assign(R);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TTreeNodes::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The version read is kept; nodes made here go as "Data" while every text is
  // ANSI (every era reads it), else as NodeData version 3.
  Boolean Ansi = true;
  // Stops at the first text that ANSI would lose, since one is enough to rule out the "Data" form.
  for (TTreeNode* N = GetFirstNode(); N && Ansi; N = N->GetNext()) Ansi = !LosesAnsi(N->Text());
  // A list read as version 7 is written as 7 again. With FStreamVersion 0, a tree of plain ANSI
  // texts gives 0 and goes to "Data", while a single text outside ANSI gives 3 and goes to
  // "NodeData".
  Byte Version = FStreamVersion ? FStreamVersion : Ansi ? 0 : 3;
  Boolean Stored = FCount > 0;
  Filer->DefineBinaryProperty(
      u"Data", [this](TStream* S) { ReadData(S, false); }, [this](TStream* S) { WriteData(S, false); },
      Stored && Version == 0);
  // Has a reader but no writer: "ItemData" is still accepted on loading and is not produced on
  // saving.
  Filer->DefineBinaryProperty(u"ItemData", [this](TStream* S) { ReadData(S, true); }, nullptr, false);
  Filer->DefineBinaryProperty(
      u"NodeData", [this](TStream* S) { ReadNodeData(S); }, [this, Version](TStream* S) { WriteNodeData(S, Version); },
      Stored && Version != 0);
}

namespace {

// The record layouts: the old "Data" (ANSI texts), the UTF-16 "ItemData" this
// platform wrote before (version 1's records without the version byte), and the
// NodeData versions.
constexpr Byte LayoutData = 0, LayoutOwnWide = 0x80;
// Tells whether texts are stored as UTF-16 units or as single ANSI bytes; only the old "Data"
// layout uses bytes.
Boolean WideLayout(Byte Layout) { return Layout != LayoutData; }
// Reduces a layout to the version whose record fields it uses, so code that picks fields need not
// know the two special layouts.
Byte RecordVersion(Byte Layout) { return Layout == LayoutOwnWide ? 1 : Layout == LayoutData ? 0 : Layout; }
// A record's size field: the bytes after it, for a text of N units (or bytes).
Integer RecordSize(Byte Layout, Integer N) {
  // The base for version 0 is six 32-bit fields and the length byte, 6 * 4 + 1 = 25. Version 3
  // adds the expanded image and the enabled byte, giving 30, and version 7 one reserved byte more,
  // giving 31. "abc" thus takes 28 in version 0 and 36 in version 3.
  switch (RecordVersion(Layout)) {
    case 0: return 25 + N;
    case 1: return 25 + 2 * N;
    case 3: return 30 + 2 * N;
    default: return 31 + 2 * N;
  }
}
// Deeper nesting than any tree a user builds is malformed data (reading keeps its own
// stack, but writing and freeing the nodes recurse).
constexpr Integer MaxNodeDepth = 10000;

// What a record keeps beside the node's own properties.
struct NodeFields {
  // ExpandedImage is written from version 3 on. StreamData and CheckSlot share one place in the
  // record: version 7 stores CheckSlot there, the other layouts StreamData.
  Integer ExpandedImage, StreamData, CheckSlot;
  // Reserved exists in version 7 only, EnabledByte from version 3 on.
  Byte Reserved, EnabledByte;
  // Stands between records in version 7, so the first record has none.
  Word Separator;
};

// Appends one record to B. The order of the fields must stay the same as in ReadRecords, and their
// total must agree with RecordSize, because the reader rejects a record whose size differs.
void WriteNode(std::string& B, TTreeNode* N, Byte Layout, Boolean First, const NodeFields& F) {
  Byte V = RecordVersion(Layout);
  // The text field holds at most 255 characters (the record has no room for more).
  std::string T = EncodeShort(N->Text(), WideLayout(Layout));
  // The separator goes in front of the size field and is not counted in it.
  if (V == 7 && !First) PutU16(B, F.Separator);
  // The first byte of the encoded text is its length. The cast to Byte matters where char is
  // signed: a length of 200 would otherwise be taken as -56.
  PutI32(B, RecordSize(Layout, static_cast<Byte>(T[0])));
  PutI32(B, N->ImageIndex());
  PutI32(B, N->SelectedIndex());
  PutI32(B, N->StateIndex());
  PutI32(B, N->OverlayIndex());
  if (V >= 3) PutI32(B, F.ExpandedImage);
  if (V == 7) {
    PutI32(B, F.CheckSlot);
    PutU8(B, F.Reserved);
  } else {
    PutI32(B, F.StreamData);
  }
  // The child count is what encodes the nesting: the reader takes that many of the following
  // subtrees as children of this node.
  PutI32(B, N->Count());
  if (V >= 3) PutU8(B, F.EnabledByte);
  B += T;
}

}  // namespace

// Writes every node depth-first, each record followed by its children's.
void TTreeNodes::WriteRecords(TStream* Stream, Byte Layout) {
  std::string B;
  // Only the NodeData versions start with a version byte. ReadNodeData consumes it before calling
  // ReadRecords, which therefore starts at the root count.
  if (RecordVersion(Layout) != 0 && Layout != LayoutOwnWide) PutU8(B, Layout);
  PutI32(B, RootCount());
  if (Layout == 7) B += EncodeShort(FNodeClass, true);
  Boolean First = true;
  for (TTreeNode* N = GetFirstNode(); N; N = N->GetNext()) {
    WriteNode(B, N, Layout, First,
              {N->FExpandedImage, N->FStreamData, N->FCheckSlot, N->FReserved, N->FEnabledByte, N->FSeparator});
    First = false;
  }
  // The records are collected in memory and handed to the stream in one piece.
  PutBlob(Stream, B);
}

void TTreeNodes::WriteData(TStream* Stream, Boolean Wide) { WriteRecords(Stream, Wide ? LayoutOwnWide : LayoutData); }

void TTreeNodes::WriteNodeData(TStream* Stream, Byte Version) {
  if (Version != 1 && Version != 3 && Version != 7) throw EWriteError(u"Invalid tree view data version");
  WriteRecords(Stream, Version);
}

void TTreeNodes::ReadData(TStream* Stream, Boolean Wide) { ReadRecords(Stream, Wide ? LayoutOwnWide : LayoutData); }

// Reads the version byte and checks it before any record is parsed; the byte also becomes the
// layout for ReadRecords.
void TTreeNodes::ReadNodeData(TStream* Stream) {
  Byte Version = 0;
  // Testing for an empty stream first lets missing data be reported as truncated rather than as an
  // unknown version 0.
  Boolean Empty = BytesLeft(Stream) < 1;
  if (!Empty) Stream->ReadBuffer(&Version, 1);
  if (Version != 1 && Version != 3 && Version != 7) {
    // Unreadable data leaves no nodes behind, as a damaged record does.
    BeginUpdate();
    Clear();
    EndUpdate();
    if (Empty) throw EReadError(u"Tree view data is truncated");
    throw EReadError(u"Unknown tree view data version " + IntToStr(Version));
  }
  ReadRecords(Stream, Version);
}

// Replaces the whole list with the records in the stream, or leaves it empty and rethrows if
// anything in them is wrong. The stream version and class name are stored only after the last
// check has passed.
void TTreeNodes::ReadRecords(TStream* Stream, Byte Layout) {
  const Byte V = RecordVersion(Layout);
  const Boolean Wide = WideLayout(Layout);
  BeginUpdate();
  try {
    Clear();
    FStreamVersion = 0;
    FNodeClass = u"TTreeNode";
    TBlobReader R(Stream, u"Tree view data is truncated");
    // Each node needs at least a minimal record: a count beyond the data left is
    // malformed, and is refused before anything is made.
    const std::size_t MinRecord = static_cast<std::size_t>(4 + RecordSize(Layout, 0));
    auto CheckCount = [&](Integer Count) {
      if (Count < 0 || static_cast<std::size_t>(Count) > R.Left() / MinRecord)
        R.Fail(u"Invalid tree view node count");
    };
    Integer Count = R.I32();
    String NodeClass = u"TTreeNode";
    if (V == 7) NodeClass = R.ShortText(true);
    // The count is checked only after the class name has been read, so that the bytes left are
    // those of the records.
    CheckCount(Count);
    // The parents still reading children, with the count of children each has left:
    // a stack, not recursion, so deep data cannot exhaust the stack.
    std::vector<std::pair<TTreeNode*, Integer>> Open = {{nullptr, Count}};
    Boolean First = true;
    while (!Open.empty()) {
      if (Open.back().second == 0) {
        Open.pop_back();
        continue;
      }
      // The child is taken off its parent's count before it is read. An entry that reaches zero
      // stays on the stack until the subtree of its last child is done, and is then popped above.
      --Open.back().second;
      // The bottom entry stands for the root list, so the stack size minus one is the level of the
      // node about to be read: level 10000 passes and 10001 fails.
      if (static_cast<Integer>(Open.size()) - 1 > MaxNodeDepth) R.Fail(u"Tree view data nested too deeply");
      Word Separator = (V == 7 && !First) ? R.U16() : 0;
      First = false;
      Integer Size = R.I32();
      // Declarators are evaluated from left to right, so these four reads follow the order of the
      // fields in the stream.
      Integer Img = R.I32(), Sel = R.I32(), State = R.I32(), Overlay = R.I32();
      // Records older than version 3 have no ExpandedImageIndex: the platform gives
      // them -1 when it writes them in a newer version.
      Integer Expanded = V >= 3 ? R.I32() : -1;
      // One field with two meanings: it goes to FCheckSlot in version 7 and to FStreamData in the
      // other layouts.
      Integer Slot = R.I32();
      Byte Reserved = V == 7 ? R.U8() : 0;
      Integer Children = R.I32();
      Byte Enabled = V >= 3 ? R.U8() : 1;
      Byte Len = R.U8();
      // The stored size must agree with the text length. In version 1 a length of 3 requires 25 +
      // 6 = 31; anything else means the reader is out of step with the data.
      if (Size != RecordSize(Layout, Len)) R.Fail(u"Invalid tree view node record");
      String T = R.Text(Len, Wide);
      // Checked before the node is made, against the bytes left after this record.
      CheckCount(Children);
      TTreeNode* N = AddChild(Open.back().first, T);
      N->SetImageIndex(Img);
      N->SetSelectedIndex(Sel);
      N->SetStateIndex(State);
      N->SetOverlayIndex(Overlay);
      N->FExpandedImage = Expanded;
      (V == 7 ? N->FCheckSlot : N->FStreamData) = Slot;
      N->FReserved = Reserved;
      N->FEnabledByte = Enabled;
      N->FSeparator = Separator;
      // Pushed even with no children; the next pass of the loop then simply pops it.
      Open.push_back({N, Children});
    }
    // The records are the whole of the data.
    if (R.Left() != 0) R.Fail(u"Invalid tree view data size");
    // The wide layout without a version byte is stored as 0, so the next save chooses between
    // "Data" and version 3 by the texts.
    FStreamVersion = Layout == LayoutOwnWide ? 0 : V;
    FNodeClass = NodeClass;
  } catch (...) {
    // Data that fails part way leaves no half-read tree behind.
    Clear();
    // Balances BeginUpdate on the failing path too; without it the list would stay in its updating
    // state after the exception.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- TCustomTreeView -----------------------------------------------------------------------
TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FItems = new TTreeNodes(this);
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  FreeInPlaceEdits(FEditor, FRetired);
  TTreeNodes* Items = FItems;
  // Clearing the view's pointer first makes TreeChanged and NodeDeleting return early, and
  // clearing the list's owner makes TreeView() null for each node that is freed.
  FItems = nullptr;
  Items->FOwner = nullptr;  // no events from nodes freed with the view
  FSelected = FTopItem = FEditNode = nullptr;
  delete Items;
}

void TTreeView::RegisterMembers() {
  Published<TTreeView>()
      .Property(u"BorderStyle", &TTreeView::GetBorderStyle, &TTreeView::SetBorderStyle, Default(bsSingle))
      .Property(u"HideSelection", &TTreeView::GetHideSelection, &TTreeView::SetHideSelection, Default(true))
      .Property(u"Images", &TTreeView::GetImages, &TTreeView::SetImages)
      .Property(u"Indent", &TTreeView::GetIndent, &TTreeView::SetIndent, Default(19))
      .Property(u"Items", &TTreeView::GetItems, &TTreeView::SetItems)
      .Property(u"ReadOnly", &TTreeView::GetReadOnly, &TTreeView::SetReadOnly, Default(false))
      .Property(u"ShowButtons", &TTreeView::GetShowButtons, &TTreeView::SetShowButtons, Default(true))
      .Property(u"ShowLines", &TTreeView::GetShowLines, &TTreeView::SetShowLines, Default(true))
      .Property(u"ShowRoot", &TTreeView::GetShowRoot, &TTreeView::SetShowRoot, Default(true))
      .Property(u"SortType", &TTreeView::GetSortType, &TTreeView::SetSortType, Default(stNone))
      .Property(u"StateImages", &TTreeView::GetStateImages, &TTreeView::SetStateImages)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnChange", &TTreeView::OnChange)
      .Event(u"OnChanging", &TTreeView::OnChanging)
      .Event(u"OnCollapsed", &TTreeView::OnCollapsed)
      .Event(u"OnCollapsing", &TTreeView::OnCollapsing)
      .Event(u"OnDeletion", &TTreeView::OnDeletion)
      .Event(u"OnEdited", &TTreeView::OnEdited)
      .Event(u"OnEditing", &TTreeView::OnEditing)
      .Event(u"OnExpanded", &TTreeView::OnExpanded)
      .Event(u"OnExpanding", &TTreeView::OnExpanding);
}

void TCustomTreeView::TreeChanged() {
  // FItems is null while the view is being torn down, when there is nothing left to repaint.
  if (!FItems) return;
  Invalidate();
}

// Moves the view's pointers off a node that is about to be freed, and off anything below it, since
// its children go with it.
void TCustomTreeView::NodeDeleting(TTreeNode* Node) {
  if (!FItems) return;
  // The edit is cancelled, not accepted, so no text is written to the dying node.
  if (FEditNode == Node || (FEditNode && FEditNode->HasAsParent(Node))) EndEditing(true);
  if (OnDeletion) OnDeletion(this, Node);
  if (FTopItem == Node || (FTopItem && FTopItem->HasAsParent(Node))) {
    // No previous visible node means that this is the first root, so the next root takes the top
    // row; if there is none the top item stays null.
    FTopItem = Node->GetPrevVisible();
    if (!FTopItem) {
      FTopItem = nullptr;
      for (TTreeNode* S = Node->GetNextSibling(); S && !FTopItem; S = S->GetNextSibling()) FTopItem = S;
    }
  }
  if (FSelected == Node || (FSelected && FSelected->HasAsParent(Node))) {
    // The selection moves to a neighbour that stays: the next sibling, the previous
    // one, or the parent.
    TTreeNode* Next = Node->GetNextSibling();
    if (!Next) Next = Node->GetPrevSibling();
    if (!Next) Next = Node->Parent();
    FSelected = Next;
    // The node is still linked when OnChange runs, and OnChanging is not asked, since the deletion
    // cannot be refused at this point.
    if (OnChange) OnChange(this, Next);
  }
}

// Reselecting the current node does nothing, and a node from another list is ignored. OnChanging
// may refuse before any state changes; OnChange comes last, when the node has been selected and
// scrolled into view.
void TCustomTreeView::SetSelected(TTreeNode* Value) {
  if (Value == FSelected) return;
  if (Value && Value->Owner() != FItems) return;
  Boolean Allow = true;
  if (OnChanging) OnChanging(this, Value, Allow);
  if (!Allow) return;
  FSelected = Value;
  if (Value) Value->MakeVisible();
  Invalidate();
  if (OnChange) OnChange(this, Value);
}

void TCustomTreeView::SetTopItem(TTreeNode* Value) {
  // Only a shown node of this list can head the rows. Null is accepted and means the first node.
  if (Value && (Value->Owner() != FItems || !Value->IsVisible())) return;
  FTopItem = Value;
  Invalidate();
}

void TCustomTreeView::SetIndent(Integer Value) {
  // Half the indent is used for the lines and the button's click zone, so the lower limit of 4
  // keeps these from shrinking to nothing.
  FIndent = std::max(4, Value);
  Invalidate();
}
void TCustomTreeView::SetShowButtons(Boolean Value) {
  FShowButtons = Value;
  Invalidate();
}
void TCustomTreeView::SetShowLines(Boolean Value) {
  FShowLines = Value;
  Invalidate();
}
void TCustomTreeView::SetShowRoot(Boolean Value) {
  FShowRoot = Value;
  Invalidate();
}
void TCustomTreeView::SetHideSelection(Boolean Value) {
  FHideSelection = Value;
  Invalidate();
}
void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Invalidate();
}
void TCustomTreeView::SetImages(TCustomImageList* Value) {
  SetImageField(this, FImages, Value);
  Invalidate();
}
void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
  SetImageField(this, FStateImages, Value);
  Invalidate();
}

// Drops the pointer to an image list that is being removed, so that painting and RowHeight do not
// use it afterwards.
void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FStateImages) FStateImages = nullptr;
}

// Sorts at once and keeps later inserts in order. Going back to stNone leaves the nodes in their
// present order.
void TCustomTreeView::SetSortType(TSortType Value) {
  FSortType = Value;
  if (Value != stNone) AlphaSort();
}

void TCustomTreeView::AlphaSort() {
  // Without a sort type this is a single sort by text; FSortType stays stNone, so nodes added
  // later are not sorted in.
  TSortType How = FSortType == stNone ? stText : FSortType;
  std::stable_sort(FItems->FRoots.begin(), FItems->FRoots.end(),
                   [](TTreeNode* A, TTreeNode* B) { return AnsiCompareText(A->FText, B->FText) < 0; });
  for (TTreeNode* R : FItems->FRoots) R->SortChildren(How, true);
  Invalidate();
}

void TCustomTreeView::FullExpand() {
  // Walks a copy of the root list, because event handlers run inside Expand and one that adds a
  // root would otherwise invalidate the iteration.
  for (TTreeNode* R : std::vector<TTreeNode*>(FItems->FRoots)) R->Expand(true);
}
void TCustomTreeView::FullCollapse() {
  for (TTreeNode* R : std::vector<TTreeNode*>(FItems->FRoots)) R->Collapse(true);
}

// All rows share the height of the tallest part: the font height plus 2, or an image height plus
// 1. Images 16 high therefore need rows of at least 17.
Integer TCustomTreeView::RowHeight() {
  Integer H = MeasureText(FFont, u"").cy + 2;
  if (FImages) H = std::max(H, FImages->GetHeight() + 1);
  if (FStateImages) H = std::max(H, FStateImages->GetHeight() + 1);
  return H;
}

// Lists every node whose ancestors are all expanded, in row order, whether or not it is scrolled
// into the window. The walk covers the whole tree on each call.
std::vector<TTreeNode*> TCustomTreeView::ShownNodes() {
  std::vector<TTreeNode*> V;
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextVisible()) V.push_back(N);
  return V;
}

Integer TCustomTreeView::VisibleRows() {
  Integer Border = FBorderStyle == bsSingle ? 2 : 0;
  // Counts whole rows only: a height of 97 with a border of 2 and rows of 15 gives 93 / 15 = 6.
  // The minimum of 1 keeps the page and scroll arithmetic valid in a tiny window.
  return std::max(1, (FHeight - 2 * Border) / RowHeight());
}

// The centre of the node's button column, without the border, which callers add. With an indent of
// 19 a root lies at 19 - 9 + 2 = 12; with ShowRoot off it lies at -7, outside the window, and its
// children move into the first column.
Integer TCustomTreeView::ButtonCenterX(TTreeNode* Node) {
  Integer Level = Node->Level() + (FShowRoot ? 1 : 0);
  return Level * FIndent - FIndent / 2 + 2;
}

// Scrolls as little as possible: a node above the window becomes the top row, one below it the
// last full row. With 6 rows and the top at 0, showing row 8 moves the top to 8 - 5 = 3.
void TCustomTreeView::ScrollToShow(TTreeNode* Node) {
  auto Shown = ShownNodes();
  auto Me = std::find(Shown.begin(), Shown.end(), Node);
  if (Me == Shown.end()) return;
  auto Top = std::find(Shown.begin(), Shown.end(), FTopItem);
  if (Top == Shown.end()) Top = Shown.begin();
  Integer Rows = VisibleRows();
  if (Me < Top) FTopItem = *Me;
  else if (Me - Top >= Rows) FTopItem = *(Me - (Rows - 1));
  else FTopItem = *Top;
  Invalidate();
}

// Only Y matters, so any point along a row finds its node, including the space to the right of the
// label.
TTreeNode* TCustomTreeView::GetNodeAt(Integer, Integer Y) {
  auto Shown = ShownNodes();
  auto Top = std::find(Shown.begin(), Shown.end(), FTopItem);
  if (Top == Shown.end()) Top = Shown.begin();
  Integer Border = FBorderStyle == bsSingle ? 2 : 0;
  // Tested before the division, which rounds towards zero and would turn a slightly negative
  // offset into row 0.
  if (Y < Border) return nullptr;
  Integer Row = (Y - Border) / RowHeight();
  if (Row >= Shown.end() - Top) return nullptr;
  return *(Top + Row);
}

void TCustomTreeView::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  Integer Border = FBorderStyle == bsSingle ? 2 : 0;
  if (Border) Edge(C, R, EDGE_SUNKEN);
  C->Font()->Assign(FFont);
  auto Shown = ShownNodes();
  auto Top = std::find(Shown.begin(), Shown.end(), FTopItem);
  if (Top == Shown.end()) Top = Shown.begin();
  Integer H = RowHeight();
  Integer Y = Border;
  Boolean HasFocus = Focused();
  // The loop goes on while a row starts inside the window, so a partly visible last row is drawn
  // too.
  for (auto It = Top; It != Shown.end() && Y < FHeight - Border; ++It, Y += H) {
    TTreeNode* N = *It;
    Integer BX = ButtonCenterX(N) + Border, MidY = Y + H / 2;
    if (FShowLines) {
      // Dotted lines: from the parent's column down to this row and across to it,
      // and the columns of the ancestors that have siblings still to come.
      C->Pen()->SetColor(clGrayText);
      C->Pen()->SetStyle(psDot);
      Boolean Rooted = FShowRoot || N->Level() > 0;
      if (Rooted) {
        C->MoveTo(BX, MidY);
        C->LineTo(BX + FIndent / 2, MidY);
        // The line starts at the top of the row only if something above connects to it; the very
        // first root starts at its own middle.
        C->MoveTo(BX, (N->Parent() || N->GetPrevSibling()) ? Y : MidY);
        C->LineTo(BX, N->GetNextSibling() ? Y + H : MidY);
      }
      Integer AX = BX;
      for (TTreeNode* A = N->Parent(); A; A = A->Parent()) {
        // Each step up the ancestors is one column to the left, which lands on the same X that
        // ButtonCenterX gives for that ancestor.
        AX -= FIndent;
        if (A->GetNextSibling() && (FShowRoot || A->Level() > 0)) {
          C->MoveTo(AX, Y);
          C->LineTo(AX, Y + H);
        }
      }
      C->Pen()->SetStyle(psSolid);
    }
    if (FShowButtons && N->HasChildren() && (FShowRoot || N->Level() > 0)) {
      // A box 9 wide, centred on the crossing of the lines. The horizontal stroke is always drawn,
      // and the vertical one that turns minus into plus only while the node is collapsed.
      TRect B = Rect(BX - 4, MidY - 4, BX + 5, MidY + 5);
      C->Brush()->SetColor(clWindow);
      C->Pen()->SetColor(clGrayText);
      C->Rectangle(B);
      C->Pen()->SetColor(clWindowText);
      C->MoveTo(BX - 2, MidY);
      C->LineTo(BX + 3, MidY);
      if (!N->Expanded()) {
        C->MoveTo(BX, MidY - 2);
        C->LineTo(BX, MidY + 3);
      }
    }
    Integer X = BX + FIndent / 2 + 2;
    // A node without a state image takes no room for one, so its label moves left; DisplayRect
    // applies the same rule.
    if (FStateImages && N->StateIndex() >= 0) {
      FStateImages->Draw(C, X, Y + (H - FStateImages->GetHeight()) / 2, N->StateIndex());
      X += FStateImages->GetWidth();
    }
    if (FImages) {
      Integer Img = N == FSelected ? N->SelectedIndex() : N->ImageIndex();
      if (Img >= 0) FImages->Draw(C, X, Y + (H - FImages->GetHeight()) / 2, Img, FEnabled);
      // The width is added even when no image is drawn, which keeps the labels of one level
      // aligned.
      X += FImages->GetWidth() + 2;
    }
    TRect T = Rect(X, Y, X + MeasureTextWidth(FFont, N->Text()) + 4, Y + H);
    // With HideSelection on, the selected row is marked only while the view has the focus; with it
    // off, the row is drawn in the button colour when the focus is elsewhere.
    Boolean Sel = N == FSelected && (HasFocus || !FHideSelection);
    if (Sel) {
      C->Brush()->SetColor(HasFocus ? clHighlight : clBtnFace);
      C->Brush()->SetStyle(bsSolid);
      C->FillRect(T);
      C->Font()->SetColor(HasFocus ? clHighlightText : clWindowText);
    } else {
      // The canvas font is shared by all rows, so its colour must be set back after a highlighted
      // one.
      C->Font()->SetColor(FFont->GetColor());
    }
    TRect TT = T;
    TT.Left += 2;
    TextIn(C, N->Text(), TT, taLeftJustify, FEnabled);
    if (N == FSelected && HasFocus) C->DrawFocusRect(T);
  }
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Must be read before SetFocus, so that a click which only brings the focus to the view does not
  // also open the label for editing.
  Boolean WasFocused = Focused();
  if (CanFocus() && !FEditor) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // The second press of a double click stops here; DblClick does the expanding and collapsing.
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  TTreeNode* N = GetNodeAt(X, Y);
  if (!N) return;
  Integer Border = FBorderStyle == bsSingle ? 2 : 0;
  Integer BX = ButtonCenterX(N) + Border;
  // The click zone is wider than the drawn box: half an indent to each side, so with an indent of
  // 19 it runs from BX - 9 to BX + 8. Folding this way does not select the node itself.
  if (FShowButtons && N->HasChildren() && X >= BX - FIndent / 2 && X < BX + FIndent / 2) {
    N->SetExpanded(!N->Expanded());
    return;
  }
  TRect T = N->DisplayRect(true);
  TPoint P{X, Y};
  // A press on the label of the node already selected starts editing it.
  if (N == FSelected && WasFocused && PtInRect(&T, P)) {
    StartEditing(N);
    return;
  }
  SetSelected(N);
}

void TCustomTreeView::DblClick() {
  TCustomControl::DblClick();
  if (FSelected) FSelected->SetExpanded(!FSelected->Expanded());
}

// The inherited call comes first, so a handler that sets Key to 0 makes the switch fall to its
// default and suppresses the built-in action.
void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  auto Shown = ShownNodes();
  if (Shown.empty()) return;
  TTreeNode* S = FSelected;
  auto Pos = std::find(Shown.begin(), Shown.end(), S);
  // -1 stands for no selected row. Down then goes to row 0 through I + 1, while Up needs its own
  // case.
  Integer I = Pos == Shown.end() ? -1 : static_cast<Integer>(Pos - Shown.begin());
  Integer N = static_cast<Integer>(Shown.size());
  // One row less than fits, so that a row of the old page remains in sight after paging.
  Integer Page = std::max(1, VisibleRows() - 1);
  // Targets are clamped, so moving past either end stays on the first or last row.
  auto Go = [&](Integer K) { SetSelected(Shown[static_cast<std::size_t>(std::clamp(K, 0, N - 1))]); };
  switch (Key) {
    case VK_UP: Go(I < 0 ? 0 : I - 1); break;
    case VK_DOWN: Go(I + 1); break;
    case VK_HOME: Go(0); break;
    case VK_END: Go(N - 1); break;
    case VK_PRIOR: Go(I - Page); break;
    case VK_NEXT: Go(I + Page); break;
    case VK_LEFT:
      // Left folds an open node first and goes to the parent on the next press; Right likewise
      // opens first and then enters the first child.
      if (S && S->Expanded() && S->HasChildren()) S->Collapse(false);
      else if (S && S->Parent()) SetSelected(S->Parent());
      break;
    case VK_RIGHT:
      if (S && S->HasChildren()) {
        if (!S->Expanded()) S->Expand(false);
        else SetSelected(S->GetFirstChild());
      }
      break;
    case VK_ADD:
      if (S) S->Expand(false);
      break;
    case VK_SUBTRACT:
      if (S) S->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (S) S->Expand(true);
      break;
    case VK_F2:
      if (S) StartEditing(S);
      break;
    default: return;
  }
  // Reached for each key handled above, even if nothing moved, and marks the key as used.
  Key = 0;
}

// Scrolls the rows without touching the selection. Only the sign of WheelDelta counts, so a larger
// delta in one message still moves three rows.
Boolean TCustomTreeView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  auto Shown = ShownNodes();
  if (Shown.empty()) return true;
  auto Top = std::find(Shown.begin(), Shown.end(), FTopItem);
  Integer T = Top == Shown.end() ? 0 : static_cast<Integer>(Top - Shown.begin());
  // Three rows a notch, never past the last full page.
  Integer Last = std::max(0, static_cast<Integer>(Shown.size()) - VisibleRows());
  T = std::clamp(T + (WheelDelta > 0 ? -3 : 3), 0, Last);
  FTopItem = Shown[static_cast<std::size_t>(T)];
  Invalidate();
  return true;
}

void TCustomTreeView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Asks for the arrow keys and characters, which dialog navigation would otherwise take before
    // KeyDown sees them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
    // The selection colours and the focus rectangle depend on the focus, so both messages repaint
    // and then go on to the inherited handling.
    case WM_KILLFOCUS: Invalidate(); break;
    case CM_RELEASE:
      // A finished edit is freed here and not in EndEditing, which the edit itself can be calling
      // through its callback. The pointer is cleared so that the destructor does not free it
      // again.
      delete FRetired;
      FRetired = nullptr;
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

Boolean TCustomTreeView::StartEditing(TTreeNode* Node) {
  // Only one edit can be open at a time; a second request returns false and leaves the first
  // alone.
  if (FReadOnly || !Node || FEditor) return false;
  Boolean Allow = true;
  if (OnEditing) OnEditing(this, Node, Allow);
  if (!Allow) return false;
  // Has to come before DisplayRect, which gives an empty rectangle for a hidden node, and
  // scrolling changes the row.
  Node->MakeVisible();
  TRect T = Node->DisplayRect(true);
  FEditNode = Node;
  // The edit gets 20 more than the label's width for typing, and at least 60: a label 30 wide
  // gives 60, one 80 wide gives 100.
  FEditor = OpenInPlaceEdit(this, Bounds(T.Left, T.Top, std::max(T.Width() + 20, 60), T.Height()), Node->Text(),
                            [this](Boolean Cancel) { EndEditing(Cancel); });
  return true;
}

void TCustomTreeView::EndEditing(Boolean Cancel) {
  if (!FEditor) return;
  TCustomEdit* E = FEditor;
  TTreeNode* N = FEditNode;
  // Both fields are cleared before the edit is retired, so a nested call made while it closes
  // returns at the first test and the text is not applied twice.
  FEditor = nullptr;
  FEditNode = nullptr;
  String S = RetireInPlaceEdit(this, E, FRetired);
  if (Cancel || !N) return;
  // OnEdited runs before the node's text changes, so the handler can still read the old text from
  // the node and the new one from S.
  if (OnEdited) OnEdited(this, N, S);
  N->SetText(S);
}
