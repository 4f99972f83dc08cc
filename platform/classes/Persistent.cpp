/*
 * Implements the ownership model behind components and collections. An owner holds its components
 * in a list with a name index beside it, tells them of insertions and removals, and frees them
 * last to first when it is released; two components can also link up so that each hears when the
 * other goes. Collections own their items, which enter and leave through InsertItem and
 * RemoveItem, and hold back Update calls while an update count is open. Copying is settled between
 * the two objects through Assign and AssignTo. A registry shared by the whole program and guarded
 * by a mutex maps names to classes and keeps the procedures that look up global components.
 */
#include "platform/classes/Persistent.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/classes/Filer.h"
#include "platform/classes/Lists.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/TypInfo.h"

// Filer.cpp keeps the pending component references of loads in progress.
void RemoveFixupReferencesTo(TComponent* Instance);

ZEL_IMPLEMENT_CLASS(TPersistent, u"Classes")
ZEL_IMPLEMENT_CLASS(TInterfacedPersistent, u"Classes")
ZEL_IMPLEMENT_CLASS(TCollectionItem, u"Classes")
ZEL_IMPLEMENT_CLASS(TCollection, u"Classes")
ZEL_IMPLEMENT_CLASS(TOwnedCollection, u"Classes")
ZEL_IMPLEMENT_CLASS(TComponent, u"Classes")
ZEL_IMPLEMENT_CLASS(EComponentError, u"Classes")

namespace {
[[noreturn]] void ListIndexError(Integer Index) {
  throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

// The position of Item in List, -1 when absent.
template <class T, class U>
Integer IndexIn(const std::vector<T*>& List, const U* Item) {
  auto it = std::find(List.begin(), List.end(), Item);
  return it == List.end() ? -1 : static_cast<Integer>(it - List.begin());
}
}  // namespace

// Folds only a to z, whatever the locale; other letters have to match exactly. FoldName has to
// fold the same letters, since ValidateRename compares with this key and then searches the index
// that uses FoldName.
String NameKey(const String& Name) {
  String r = Name;
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return r;
}

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  // A class that does not know Source ends up here and lets Source try to write itself into this
  // object. If Source does not know how either, its AssignTo raises the error, so an unsupported
  // copy never passes silently.
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  String dest = Dest ? Dest->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a " + ClassName() + u" to a " + dest);
}

void TPersistent::DefineProperties(TFiler*) {}
TPersistent* TPersistent::GetOwner() { return nullptr; }

String TPersistent::GetNamePath() {
  String result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    String s = owner->GetNamePath();
    // An owner with an empty path adds nothing, which avoids a leading dot.
    if (!s.empty()) result = s + u"." + result;
  }
  return result;
}

// ---------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

// Leaving the collection here is what makes the loops that free the last item until none is left
// come to an end.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// FCollection is not written here: RemoveItem clears it and InsertItem sets it. Moving to another
// collection therefore also gives the item a new ID.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

Integer TCollectionItem::GetIndex() const {
  return FCollection ? IndexIn(FCollection->FItems, this) : -1;
}

void TCollectionItem::SetIndex(Integer Value) {
  Integer cur = GetIndex();
  // An item without a collection ignores the call.
  if (cur < 0 || Value == cur) return;
  auto& items = FCollection->FItems;
  if (Value < 0 || Value >= static_cast<Integer>(items.size())) ListIndexError(Value);
  // Value is the position in the finished list, so the item is taken out first: moving 0 to 2 in A
  // B C gives B C A.
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

// The base item has no text to store and only reports a change of itself.
void TCollectionItem::SetDisplayName(const String&) { Changed(false); }
String TCollectionItem::GetDisplayName() { return ClassName(); }
TPersistent* TCollectionItem::GetOwner() { return FCollection; }

String TCollectionItem::GetNamePath() {
  // Gives paths such as Grid1.Columns[2]; the index is the current one, so the path changes when
  // items move.
  if (FCollection) return FCollection->GetNamePath() + u"[" + IntToStr(GetIndex()) + u"]";
  return ClassName();
}

void TCollectionItem::Changed(Boolean AllItems) {
  // A null argument tells Update that the collection as a whole changed, not just this item.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
  // Stays above zero to the end, so the removals below do not call Update on a collection that is
  // being destroyed.
  FUpdateCount = 1;
  while (!FItems.empty()) Free(FItems.back());
}

TCollectionItem* TCollection::Add() {
  TObject* obj = CreateInstance(FItemClass, this);
  if (!obj) throw EInvalidOperation(u"Cannot create an item of class " + String(FItemClass ? FItemClass->Name : u"nil"));
  auto* item = dynamic_cast<TCollectionItem*>(obj);
  if (!item) {
    // The object of the wrong class has no owner yet, so it is freed before the exception leaves.
    Free(obj);
    throw EInvalidCast(u"Invalid class typecast");
  }
  // The item's constructor inserted it; a factory that bypassed that does it here.
  if (item->FCollection != this) item->SetCollection(this);
  // When the item's constructor did the insertion, the update sent then saw an item still under
  // construction; this one comes when it is complete.
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(Integer Index) {
  TCollectionItem* item = Add();
  // The item is created at the end and then moved, so Index counts in the enlarged list: the
  // former count leaves it last.
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(Integer Index) {
  TCollectionItem* item = Items(Index);
  // Only this path sends cnDeleting; freeing the item then sends cnExtracting through RemoveItem,
  // as every removal does.
  Notify(item, cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  // Joins the updates of all removals into one, sent by EndUpdate. The handler below keeps the
  // count balanced when a destructor raises; otherwise later changes would stay unreported.
  BeginUpdate();
  try {
    while (!FItems.empty()) Free(FItems.back());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // A surplus call cannot push the count below zero, though it still sends an update.
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}
void TCollection::SetItemName(TCollectionItem*) {}

TCollectionItem* TCollection::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

TCollectionItem* TCollection::FindItemID(Integer ID) const {
  for (auto* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

// Sets FCollection directly, because SetCollection calls this method. IDs come from a counter that
// removals do not turn back, so an ID still names its item after indexes have shifted. Naming and
// notification come last and see the item fully linked.
void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // Sent while the item is still in the list, so a handler can read its index and its neighbours.
  Notify(Item, cnExtracting);
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
  Item->FCollection = nullptr;
  Changed();
}

void TCollection::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCollection*>(Source)) {
    // Clear and each Add open or send updates of their own; with the count held here, they join
    // into a single one at the end.
    BeginUpdate();
    try {
      Clear();
      for (auto* item : src->FItems) Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Searches the owner's published class properties for the one whose value is this collection and
// remembers its name. A search without a match is not remembered and runs again at the next call.
String TCollection::PropName() {
  if (!FPropName.empty()) return FPropName;
  TPersistent* owner = GetOwner();
  if (!owner) return String();
  for (PPropInfo p : GetPropList(owner)) {
    if (p->PropType->Kind != tkClass) continue;
    if (GetObjectProp(owner, p) == this) {
      FPropName = p->Name;
      break;
    }
  }
  return FPropName;
}

String TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  String s = owner->GetNamePath();
  if (s.empty()) return ClassName();
  String p = PropName();
  if (p.empty()) return ClassName();
  return s + u"." + p;
}

TOwnedCollection::TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}

// ---------------------------------------------------------------------------
// TComponent

namespace {
// The class whose Notification C runs (see TClassRec::NotificationClass); nullptr
// when not known, and then C is told of every insertion. During construction this
// is the class being constructed, as for any virtual call.
TClass NotificationClassOf(const TComponent* C) {
  TClass cls = C->ClassType();
  return cls->NotificationClass ? cls->NotificationClass() : nullptr;
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // TComponent's own Notification passes insertions on to owned components only.
  FQuietNotification = NotificationClassOf(this);
  // The name is still empty at this point, so the component enters the owner's name index only
  // when SetName gives it one.
  if (AOwner) AOwner->InsertComponent(this);
}

// Passing false declares the class whose Notification runs now to be one that ignores insertions.
// Called from a constructor, it covers that class only: a descendant with its own Notification
// differs from the recorded class and hears insertions again.
void TComponent::HearInsertions(Boolean Value) {
  FHearInsertions = Value;
  if (!Value) FQuietNotification = NotificationClassOf(this);
  InsertListenersChanged();
}

Boolean TComponent::HearsInsertions() const {
  // A component that owns others has to be told, since it passes the news down to them.
  if (FHearInsertions || !FComponents.empty()) return true;
  TClass declarer = NotificationClassOf(this);
  return !declarer || declarer != FQuietNotification;
}

void TComponent::InsertListenersChanged() {
  // Only a component already sorted under an answer that no longer holds makes the owner's
  // listener list wrong. One not yet sorted is asked when its turn comes.
  if (FOwner && FSorted && FListener != HearsInsertions()) FOwner->FListenersStale = true;
}

// Sorts the owned components up to the newest one (which stays to be told
// directly): all of them again with Rebuild, else only those added since.
void TComponent::ClassifyListeners(Boolean Rebuild) {
  // The newest component may still be in its constructor, where its Notification class is not yet
  // the final one. With five components, indexes 0 to 3 are sorted and 4 waits for the next
  // insertion.
  std::size_t upTo = FComponents.empty() ? 0 : FComponents.size() - 1;
  if (Rebuild) {
    for (TComponent* c : FComponents) c->FSorted = c->FListener = false;
    FInsertListeners.clear();
    FClassified = 0;
    FListenersStale = false;
  }
  // FClassified is the length of the sorted front part, so without Rebuild each component is asked
  // once.
  for (; FClassified < upTo; ++FClassified) {
    TComponent* c = FComponents[FClassified];
    c->FSorted = true;
    c->FListener = c->HearsInsertions();
    if (c->FListener) FInsertListeners.push_back(c);
  }
}

void TComponent::TellOfInsertion(TComponent* AComponent) {
  if (FComponents.empty()) return;
  // Keeps an insertion cheap in a large owner: with 100 components and two listeners among the
  // first 99, three are called instead of 100.
  ClassifyListeners(FListenersStale);
  // From the last component down, as removals go: first the newest, not yet
  // sorted, then the listeners among the sorted ones. Handlers may add or free
  // components: each step re-checks its index.
  std::size_t sorted = FClassified;
  for (std::size_t i = FComponents.size(); i-- > sorted;) {
    if (i >= FComponents.size()) continue;
    FComponents[i]->Notification(AComponent, opInsert);
  }
  for (std::size_t i = FInsertListeners.size(); i-- > 0;) {
    if (i >= FInsertListeners.size()) continue;
    FInsertListeners[i]->Notification(AComponent, opInsert);
  }
}

namespace {
// Relaxed order is enough for the number itself; it does not order the reader's other memory
// accesses.
std::atomic<std::uint64_t> ReleasedComponents{0};
}  // namespace

// How many components have begun to be freed: a reader whose count did not move
// knows every component it read is still there.
std::uint64_t ReleasedComponentCount() { return ReleasedComponents.load(std::memory_order_relaxed); }

// Runs from BeforeDestruction, while the object is still whole and its overrides work, and again
// from the destructor for an object that did not pass through there; FReleased makes the second
// run do nothing. Linked partners are told first, then the owned components are freed, and last
// the component leaves its owner, which it needs until then.
void TComponent::ReleaseAll() {
  if (FReleased) return;
  FReleased = true;
  ReleasedComponents.fetch_add(1, std::memory_order_relaxed);
  // Marks this component and all it owns before any partner is told, so handlers can already see
  // csDestroying.
  Destroying();
  // Pop each partner first, so a Notification override that does not call the
  // inherited one cannot keep the loop going.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // The pop cut this side of the link; this cuts the partner's side, so it keeps no pointer to a
    // freed component.
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Skipped when the owner is the one freeing this component, as DestroyComponents has already
  // cleared FOwner.
  if (FOwner) FOwner->RemoveComponent(this);
  RemoveFixupReferencesTo(this);
}

void TComponent::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  ReleaseAll();
}

TComponent::~TComponent() { ReleaseAll(); }

void TComponent::RegisterMembers() {
  Published<TComponent>()
      .Property(u"Name", &TComponent::GetName, &TComponent::SetName, Stored(false))
      .Property(u"Tag", &TComponent::GetTag, &TComponent::SetTag, Default(0));
}

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
  return FComponents[static_cast<std::size_t>(Index)];
}

Integer TComponent::ComponentIndex() const {
  return FOwner ? IndexIn(FOwner->FComponents, this) : -1;
}

void TComponent::SetComponentIndex(Integer Value) {
  if (!FOwner) return;
  Integer cur = ComponentIndex();
  if (cur < 0) return;
  auto& list = FOwner->FComponents;
  // An index out of range is moved to the nearest end, where TCollectionItem::SetIndex raises
  // instead.
  Value = std::clamp<Integer>(Value, 0, static_cast<Integer>(list.size()) - 1);
  if (Value == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Value, this);
  // The move can put an unsorted component into the sorted front part, so the next insertion sorts
  // all of them again.
  FOwner->FListenersStale = true;
}

namespace {
Char FoldName(Char C) { return (C >= u'a' && C <= u'z') ? static_cast<Char>(C - 32) : C; }
}  // namespace

// An FNV-1a hash over whole characters, folded exactly as TNameEqual folds them: button1 and
// BUTTON1 compare equal and so must hash equal.
std::size_t TComponent::TNameHash::operator()(std::u16string_view S) const {
  std::size_t h = 14695981039346656037ull;
  for (Char c : S) h = (h ^ FoldName(c)) * 1099511628211ull;
  return h;
}

bool TComponent::TNameEqual::operator()(std::u16string_view A, std::u16string_view B) const {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (FoldName(A[i]) != FoldName(B[i])) return false;
  return true;
}

// The index keys are views into each component's FName, not copies. An entry therefore has to go
// before that string changes or dies, and is added again afterwards. An entry is removed only when
// it points at this very component.
void TComponent::IndexName(TComponent* AComponent, Boolean Add) {
  if (AComponent->FName.empty()) return;
  std::u16string_view key = AComponent->FName;
  auto it = FNameIndex.find(key);
  if (Add) {
    // The key must view this component's own name, not an earlier holder's.
    if (it != FNameIndex.end()) FNameIndex.erase(it);
    FNameIndex.emplace(key, AComponent);
  } else if (it != FNameIndex.end() && it->second == AComponent) {
    FNameIndex.erase(it);
  }
}

// Only links the two. The checks, the owner's field and the notifications are left to
// InsertComponent.
void TComponent::Insert(TComponent* AComponent) {
  bool first = FComponents.empty();
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  AComponent->FSorted = AComponent->FListener = false;
  IndexName(AComponent, true);
  // An owner passes insertions on to what it owns: it has to hear them now.
  if (first) InsertListenersChanged();
}

void TComponent::Remove(TComponent* AComponent) {
  IndexName(AComponent, false);
  // Searches from the back, because owners free their components last to first and the match is
  // then found at once.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it != FComponents.rend()) {
    // Turns the reverse iterator into a forward one at the same element; base() alone would point
    // one past it.
    auto at = std::next(it).base();
    // A removal from the sorted front part shortens it: with four sorted, taking out index 1
    // leaves three.
    if (static_cast<std::size_t>(at - FComponents.begin()) < FClassified) --FClassified;
    FComponents.erase(at);
    if (AComponent->FListener) {
      auto l = std::find(FInsertListeners.rbegin(), FInsertListeners.rend(), AComponent);
      if (l != FInsertListeners.rend()) FInsertListeners.erase(std::next(l).base());
    }
  }
  AComponent->FSorted = AComponent->FListener = false;
  AComponent->FOwner = nullptr;
}

// Both checks can raise and come before anything is linked, so a refused component leaves the
// owner unchanged. The component must not belong to another owner at this point, as Insert
// overwrites FOwner without leaving the old one. Notification comes last, when the newcomer is in
// the list and can be told too.
void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) return;
  AComponent->ValidateContainer(this);
  ValidateRename(AComponent, String(), AComponent->FName);
  Insert(AComponent);
  AComponent->SetReference(true);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still owned. SetReference also needs FOwner to reach the owner's
  // field, so unlinking comes last.
  Notification(AComponent, opRemove);
  AComponent->SetReference(false);
  Remove(AComponent);
}

// Searches only what this component owns directly, without regard to case.
TComponent* TComponent::FindComponent(const String& AName) const {
  if (AName.empty()) return nullptr;
  auto it = FNameIndex.find(std::u16string_view(AName));
  return it == FNameIndex.end() ? nullptr : it->second;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Unlinked first, so that the component's own release finds no owner and does not start a
    // removal notice from here. The last entry is read afresh each time, because a destructor may
    // free its siblings.
    Remove(c);
    Free(c);
  }
}

void TComponent::Destroying() {
  // The flag also ends the walk early for a branch that is already marked.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (auto* c : FComponents) c->Destroying();
}

void TComponent::SetName(const String& NewName) {
  // An exact comparison: a change of case alone goes on, and ValidateRename accepts it as the same
  // name.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(u"Component name \"" + NewName + u"\" is not a valid identifier");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The owner's field and the index entry are found through the old name, so both are cleared
  // before ChangeName and set again under the new one. In another order the field would keep its
  // old pointer, and the index key would view a string that has changed.
  SetReference(false);
  if (FOwner) FOwner->IndexName(this, false);
  ChangeName(NewName);
  if (FOwner) FOwner->IndexName(this, true);
  SetReference(true);
}

void TComponent::ChangeName(const String& NewName) { FName = NewName; }

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  // Any number of components may be unnamed, so an empty name cannot clash.
  if (!AComponent || NewName.empty()) return;
  if (NameKey(CurName) == NameKey(NewName)) return;
  TComponent* other = FindComponent(NewName);
  if (other && other != AComponent) throw EComponentError(u"A component named " + NewName + u" already exists");
}

// The owner's published field named after the component points at it while the
// name stands (Form1->Button1).
void TComponent::SetReference(Boolean Enable) {
  if (!FOwner || FName.empty()) return;
  // Does nothing when the owner's class has no published field of that name.
  if (GetFieldInfo(FOwner->ClassType(), FName)) SetFieldObject(FOwner, FName, Enable ? this : nullptr);
}

// Hands the question on to the new owner's ValidateInsert, so the component or the owner can
// refuse by raising.
void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }
void TComponent::ValidateInsert(TComponent*) {}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opInsert) {
    TellOfInsertion(AComponent);
    return;
  }
  // Cuts a free notification link with the leaving component on both sides. Unlike insertions,
  // removals go to every owned component, since each may hold a pointer that it has to clear.
  if (AComponent) RemoveFreeNotification(AComponent);
  // Owned components may free others in their handlers: walk down and re-check.
  for (std::size_t i = FComponents.size(); i-- > 0;) {
    if (i >= FComponents.size()) continue;
    FComponents[i]->Notification(AComponent, Operation);
  }
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
  // The flag stands only while at least one link is left.
  if (FFreeNotifies.empty()) FComponentState.Exclude(csFreeNotification);
}

// Records the link on both sides, each at most once. Whichever component is released first tells
// the other, and neither keeps a pointer to a freed one.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
  FComponentState.Include(csFreeNotification);
  AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

TComponent* TComponent::GetParentComponent() { return nullptr; }
Boolean TComponent::HasParent() { return false; }
void TComponent::SetParentComponent(TComponent*) {}
Boolean TComponent::ExecuteAction(TBasicAction*) { return false; }
Boolean TComponent::UpdateAction(TBasicAction*) { return false; }
String TComponent::GetNamePath() { return FName; }

namespace {
template <class S, class E>
void SetMember(S& Set, E Item, Boolean On) {
  if (On)
    Set.Include(Item);
  else
    Set.Exclude(Item);
}
}  // namespace

void TComponent::SetDesigning(Boolean Value, Boolean SetChildren) {
  SetMember(FComponentState, csDesigning, Value);
  if (SetChildren)
    for (auto* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::SetDesignInstance(Boolean Value) { SetMember(FComponentState, csDesignInstance, Value); }
void TComponent::SetSubComponent(Boolean IsSubComponent) { SetMember(FComponentStyle, csSubComponent, IsSubComponent); }
void TComponent::SetInline(Boolean Value) { SetMember(FComponentState, csInline, Value); }

void TComponent::SetAncestor(Boolean Value) {
  SetMember(FComponentState, csAncestor, Value);
  for (auto* c : FComponents) c->SetAncestor(Value);
}

void TComponent::Updating() { FComponentState.Include(csUpdating); }
void TComponent::Updated() { FComponentState.Exclude(csUpdating); }
void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// Stores the design position as two 16-bit halves of FDesignInfo, Left low and Top high: Left 100
// and Top 50 give 50 * 65536 + 100 = 3276900. Each half is written only when it differs from the
// ancestor's, or from 0 without an ancestor component.
void TComponent::DefineProperties(TFiler* Filer) {
  LongInt Info = 0;
  if (auto* A = dynamic_cast<TComponent*>(Filer->Ancestor())) Info = A->FDesignInfo;
  // The narrowing to SmallInt brings the sign back: -8 is kept as 0xFFF8 and read as -8 again.
  auto Lo = [](LongInt V) { return static_cast<SmallInt>(V & 0xFFFF); };
  auto Hi = [](LongInt V) { return static_cast<SmallInt>((static_cast<std::uint32_t>(V) >> 16) & 0xFFFF); };
  auto Pack = [](Integer L, Integer T) {
    return static_cast<LongInt>((static_cast<std::uint32_t>(T & 0xFFFF) << 16) | static_cast<std::uint32_t>(L & 0xFFFF));
  };
  // Each reader replaces its own half and keeps the other, so Left and Top can arrive in either
  // order.
  Filer->DefineProperty(
      u"Left", [this, Hi, Pack](TReader* R) { FDesignInfo = Pack(R->ReadInteger(), Hi(FDesignInfo)); },
      [this, Lo](TWriter* W) { W->WriteInteger(Lo(FDesignInfo)); }, Lo(FDesignInfo) != Lo(Info));
  Filer->DefineProperty(
      u"Top", [this, Lo, Pack](TReader* R) { FDesignInfo = Pack(Lo(FDesignInfo), R->ReadInteger()); },
      [this, Hi](TWriter* W) { W->WriteInteger(Hi(FDesignInfo)); }, Hi(FDesignInfo) != Hi(Info));
}


// Reports only for the root itself, and skips owned components that have a parent or are
// sub-components. The size is read again at each step, as Proc may change the list.
void TComponent::GetChildren(TGetChildProc Proc, TComponent* Root) {
  if (Root != this) return;
  for (std::size_t i = 0; i < FComponents.size(); ++i) {
    TComponent* c = FComponents[i];
    if (!c->HasParent() && !c->FComponentStyle.Contains(csSubComponent)) Proc(c);
  }
}

TComponent* TComponent::GetChildOwner() { return nullptr; }
TComponent* TComponent::GetChildParent() { return this; }
void TComponent::SetChildOrder(TComponent*, Integer) {}

// ---------------------------------------------------------------------------
// Class registry

namespace {
struct ClassRegistry {
  std::mutex Lock;
  std::map<String, TClass> Classes;  // key: NameKey(name)
  std::vector<TFindGlobalComponent> FindGlobals;
};
ClassRegistry& Registry() {
  // Created at the first call, so static initializers in other files can already register classes.
  static ClassRegistry* r = new ClassRegistry();  // lives to program end
  return *r;
}

void RegisterUnder(TClass Cls, const String& Name) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto [it, added] = r.Classes.emplace(NameKey(Name), Cls);
  // Registering the same class again under its name is harmless; only a different class under a
  // taken name raises. Names that differ just in case count as the same.
  if (!added && it->second != Cls) throw EFilerError(u"A class named " + Name + u" already exists");
}
}  // namespace

void RegisterClass(TClass Cls) {
  if (Cls) RegisterUnder(Cls, Cls->Name);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass c : Classes) RegisterClass(c);
}

void RegisterClassAlias(TClass Cls, const String& Alias) {
  if (Cls) RegisterUnder(Cls, Alias);
}

// Compares the class and not the key, so its aliases go with it.
void UnRegisterClass(TClass Cls) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  for (auto it = r.Classes.begin(); it != r.Classes.end();)
    it = it->second == Cls ? r.Classes.erase(it) : std::next(it);
}

void UnRegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass c : Classes) UnRegisterClass(c);
}

TClass GetClass(const String& ClassName) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(NameKey(ClassName));
  return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(const String& ClassName) {
  TClass c = GetClass(ClassName);
  if (!c) throw EClassNotFound(u"Class " + ClassName + u" not found");
  return c;
}

void EnumRegisteredClasses(const std::function<void(const String& Name, TClass Cls)>& Proc) {
  // Proc runs on a copy, after the lock is released. The mutex is not recursive, so a Proc that
  // called back into the registry under the lock would block. The names it receives are the
  // upper-case keys, not the spelling used at registration.
  std::vector<std::pair<String, TClass>> Copy;
  {
    auto& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    for (const auto& [Key, Cls] : r.Classes) Copy.emplace_back(Key, Cls);
  }
  for (const auto& [Key, Cls] : Copy) Proc(Key, Cls);
}

void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // Registering a procedure twice keeps one entry, so a single unregistration removes it.
  if (std::find(r.FindGlobals.begin(), r.FindGlobals.end(), Proc) == r.FindGlobals.end())
    r.FindGlobals.push_back(Proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.FindGlobals.erase(std::remove(r.FindGlobals.begin(), r.FindGlobals.end(), Proc), r.FindGlobals.end());
}

// Asks the procedures in the order of their registration and takes the first component found. They
// are copied out and called without the lock, so they may use the registry themselves.
TComponent* FindGlobalComponent(const String& Name) {
  std::vector<TFindGlobalComponent> procs;
  {
    auto& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    procs = r.FindGlobals;
  }
  for (auto p : procs)
    if (TComponent* c = p(Name)) return c;
  return nullptr;
}
