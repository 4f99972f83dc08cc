/*
 * Keeps a designer's selection, passes design events to listeners, moves components through the
 * clipboard and routes class registrations to installable handlers. The default designer sits on
 * top of these: its services work on the Root and the selection list, then report through the
 * Notify routines, which reach listeners held in one process-wide list. Creating, pasting and
 * deleting follow one order: change the components first, then mark the design modified, with
 * listeners told of each item along the way. Name lookups for methods and components share one
 * resolver that peels off the leading identifiers of a dotted name.
 */
#include "platform/designtime/DesignIntf.h"

#include <algorithm>

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/win/Clipboard.h"

// ---------------------------------------------------------------------------
// Selections

ZEL_IMPLEMENT_CLASS(TDesignerSelections, u"DesignIntf")

TDesignerSelections::TDesignerSelections(IDesignerSelections* Source) { Assign(Source); }

// Returns the item's index, whether it was just added or already there; adding A, B, A yields 0,
// 1, 0. A null item is refused with -1, so the list holds no null entries.
Integer TDesignerSelections::Add(TPersistent* Item) {
  if (!Item) return -1;
  Integer I = IndexOf(Item);
  if (I >= 0) return I;
  FItems.push_back(Item);
  return Count() - 1;
}

// Order counts: a list of A, B does not equal one of B, A. A null List is unequal even to an empty
// selection.
Boolean TDesignerSelections::Equals(IDesignerSelections* List) {
  if (!List || List->Count() != Count()) return false;
  for (Integer I = 0; I < Count(); ++I)
    if (List->Get(I) != FItems[std::size_t(I)]) return false;
  return true;
}

TPersistent* TDesignerSelections::Get(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FItems[std::size_t(Index)];
}

Integer TDesignerSelections::IndexOf(TPersistent* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

void TDesignerSelections::Remove(TPersistent* Item) { std::erase(FItems, Item); }

// The self check must come before Clear, which would otherwise empty the very list about to be
// read. Items go through Add, so nulls and duplicates in Source are dropped. A null Source leaves
// the list empty.
void TDesignerSelections::Assign(IDesignerSelections* Source) {
  if (Source == this) return;
  FItems.clear();
  if (Source)
    for (Integer I = 0; I < Source->Count(); ++I) Add(Source->Get(I));
}

std::unique_ptr<TDesignerSelections> MakeSelection(TPersistent* Item) {
  auto S = std::make_unique<TDesignerSelections>();
  S->Add(Item);
  return S;
}

// ---------------------------------------------------------------------------
// Design notifications

TDesignNotificationProc RegisterDesignNotificationProc = nullptr;
TDesignNotificationProc UnregisterDesignNotificationProc = nullptr;

namespace {
// A function-local static is built on first use, so a listener may register during static
// initialisation of another unit.
std::vector<IDesignNotification*>& Listeners() {
  static std::vector<IDesignNotification*> L;
  return L;
}

// Listeners registered during a broadcast are not in the snapshot and hear only later events.
// Those removed are caught by the lookup in the live list before each call, which compares
// pointers and never touches the listener itself.
template <class F>
void Broadcast(F Call) {
  // A copy: a listener may unregister itself (or another) while it is told; one
  // that has gone in the meantime is skipped.
  const std::vector<IDesignNotification*> Snapshot = Listeners();
  for (IDesignNotification* L : Snapshot) {
    auto& Live = Listeners();
    if (std::find(Live.begin(), Live.end(), L) == Live.end()) continue;
    try {
      Call(L);
    } catch (...) {
    }
  }
}
}  // namespace

// An installed handler takes over completely: the listener does not enter the list here, so the
// Notify routines do not reach it. Without a handler, registering twice still gives one entry and
// one call per event.
void RegisterDesignNotification(IDesignNotification* Listener) {
  if (!Listener) return;
  if (RegisterDesignNotificationProc) {
    RegisterDesignNotificationProc(Listener);
    return;
  }
  auto& L = Listeners();
  if (std::find(L.begin(), L.end(), Listener) == L.end()) L.push_back(Listener);
}

void UnregisterDesignNotification(IDesignNotification* Listener) {
  if (UnregisterDesignNotificationProc) UnregisterDesignNotificationProc(Listener);
  // Also from the platform's own list: a listener registered before a handler
  // was installed must not be told after it is gone.
  std::erase(Listeners(), Listener);
}

void NotifyItemDeleted(IDesigner* D, TPersistent* Item) {
  Broadcast([&](IDesignNotification* L) { L->ItemDeleted(D, Item); });
}
void NotifyItemInserted(IDesigner* D, TPersistent* Item) {
  Broadcast([&](IDesignNotification* L) { L->ItemInserted(D, Item); });
}
void NotifyItemsModified(IDesigner* D) {
  Broadcast([&](IDesignNotification* L) { L->ItemsModified(D); });
}
void NotifySelectionChanged(IDesigner* D, IDesignerSelections* S) {
  Broadcast([&](IDesignNotification* L) { L->SelectionChanged(D, S); });
}
void NotifyDesignerOpened(IDesigner* D, Boolean Resurrecting) {
  Broadcast([&](IDesignNotification* L) { L->DesignerOpened(D, Resurrecting); });
}
void NotifyDesignerClosed(IDesigner* D, Boolean GoingDormant) {
  Broadcast([&](IDesignNotification* L) { L->DesignerClosed(D, GoingDormant); });
}

// ---------------------------------------------------------------------------
// TDesignerDefaults

namespace {
// Whether a published method's type fits an event's type data: kind, parameter
// count, by-reference flags and type names (letter case ignored), result type.
bool MethodFits(const TMethodCode* Code, PTypeData Event) {
  if (!Code) return false;
  // Missing type information on either side counts as a fit, so a null Event accepts any existing
  // method.
  if (!Event || !Code->MethodType) return true;
  const TTypeData& M = Code->MethodType->Data;
  if (M.MethodKind != Event->MethodKind || M.ParamList.size() != Event->ParamList.size()) return false;
  if (!SameText(M.ResultType, Event->ResultType)) return false;
  for (std::size_t I = 0; I < M.ParamList.size(); ++I) {
    const TParamData& A = M.ParamList[I];
    const TParamData& B = Event->ParamList[I];
    // Var and out count as the same, since both pass by reference. No other parameter flag is
    // compared.
    auto ByRef = [](const TParamFlags& F) { return F.Contains(pfVar) || F.Contains(pfOut); };
    if (ByRef(A.Flags) != ByRef(B.Flags)) return false;
    // A parameter without a recorded type name matches any type at that position.
    if (!A.TypeName.empty() && !B.TypeName.empty() && !SameText(A.TypeName, B.TypeName)) return false;
  }
  return true;
}

// Method names are cut to their first 255 characters before lookup, so two longer names that share
// those characters find the same method.
String CutIdent(const String& S) { return S.size() > 255 ? S.substr(0, 255) : S; }

}  // namespace

// The system gives every process the same number for the same format name, so components can be
// pasted into another running program. The static keeps the number after the first call.
UINT ComponentClipboardFormat() {
  static UINT F = RegisterClipboardFormat(u"Component Stream");
  return F;
}

void CopyComponentsToClipboard(TComponent* Root, const std::vector<TComponent*>& Components) {
  if (Components.empty()) return;
  TMemoryStream S;
  {
    // The inner scope ends the writer before S is measured, so anything it writes out on
    // destruction is included in the size and the copy.
    TWriter W(&S, 4096);
    W.SetRoot(Root);
    for (TComponent* C : Components) {
      W.WriteSignature();
      W.WriteComponent(C);
    }
    W.WriteListEnd();
  }
  // The stream is complete before the clipboard is opened. An exception while writing components
  // therefore cannot leave the clipboard open and blocked for other programs.
  if (!OpenClipboard(nullptr)) return;
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SIZE_T(S.GetSize()));
  void* P = Mem ? GlobalLock(Mem) : nullptr;
  // The old clipboard content is emptied only once the new block is allocated and filled, so
  // running out of memory leaves the user's earlier copy in place.
  if (P) {
    std::memcpy(P, S.Memory(), std::size_t(S.GetSize()));
    GlobalUnlock(Mem);
    EmptyClipboard();
    SetClipboardData(ComponentClipboardFormat(), Mem);
  } else if (Mem) {
    GlobalFree(Mem);
  }
  CloseClipboard();
}

std::vector<TComponent*> PasteComponentsFromClipboard(TComponent* AOwner, TComponent* AParent,
                                                      const std::function<String(TComponent*)>& NewName) {
  std::vector<TComponent*> Pasted;
  if (!AOwner || !OpenClipboard(nullptr)) return Pasted;
  // The data is copied into a private stream and the clipboard closed before any component is
  // read. Reading runs constructors and callbacks that may throw or need the clipboard themselves.
  TMemoryStream S;
  if (HANDLE H = GetClipboardData(ComponentClipboardFormat())) {
    auto Mem = static_cast<HGLOBAL>(H);
    if (void* P = GlobalLock(Mem)) {
      // GlobalSize may report more than was asked for at allocation, so the stream can carry extra
      // bytes after the end mark of the component list.
      S.Write(P, Integer(GlobalSize(Mem)));
      GlobalUnlock(Mem);
    }
  }
  CloseClipboard();
  if (S.GetSize() == 0) return Pasted;
  S.SetPosition(0);
  try {
    TReader R(&S, 256);
    R.SetRoot(AOwner);
    R.OnSetName = [&](TReader*, TComponent* C, String& Name) {
      // A free name is kept as read. A taken one is replaced only if the caller supplied NewName;
      // without it the name passes unchanged.
      if (AOwner->FindComponent(Name) && NewName) Name = NewName(C);
    };
    R.ReadComponents(AOwner, AParent, [&](TComponent* C) { Pasted.push_back(C); });
  } catch (...) {
    // Undo in reverse order of arrival. Deleting one component may free others that it holds,
    // hence the live check before each delete. The error then goes on to the caller.
    for (auto It = Pasted.rbegin(); It != Pasted.rend(); ++It)
      if (IsLiveObject(*It)) delete *It;
    throw;
  }
  return Pasted;
}

Boolean TDesignerDefaults::IsDesignMsg(TControl*, TMessage&) { return false; }

void TDesignerDefaults::Modified() {
  FModified = true;
  NotifyItemsModified(this);
}

void TDesignerDefaults::Notification(TPersistent* AnObject, TOperation Operation) {
  // An insertion is reported by the service that made the component, once it is
  // named and placed (the form tells of it while it is still being constructed).
  if (Operation == opInsert) return;
  // The selection, Root and form pointers are cleared before the listeners are told, so a listener
  // that queries the designer during ItemDeleted no longer gets the departing object from them.
  if (FSelection.IndexOf(AnObject) >= 0) FSelection.Remove(AnObject);
  if (AnObject == FRoot) FRoot = nullptr;
  if (AnObject == FCustomForm) FCustomForm = nullptr;
  NotifyItemDeleted(this, AnObject);
}

void TDesignerDefaults::PaintGrid() {}

void TDesignerDefaults::ValidateRename(TComponent* AComponent, const String&, const String& NewName) {
  // The owner's own check catches duplicates among its components; the Root may
  // not take the name of one of them either.
  if (!FRoot || NewName.empty() || AComponent != FRoot) return;
  if (TComponent* Other = FRoot->FindComponent(NewName); Other && Other != AComponent)
    throw EComponentError(Format(u"A component named %s already exists", {NewName}));
}

// Numbering restarts at 1 on each call, so gaps are reused: with Button1 and Button3 present,
// "TButton" gives Button2. The Root's own name is avoided as well. Without a Root nothing can
// clash and the first candidate is returned.
String TDesignerDefaults::UniqueName(const String& BaseName) {
  String Name = BaseName;
  if (Name.size() > 1 && (Name[0] == u'T' || Name[0] == u't')) Name.erase(0, 1);
  for (Integer N = 1;; ++N) {
    String Candidate = Name + IntToStr(N);
    if (!FRoot || (!FRoot->FindComponent(Candidate) && !SameText(FRoot->Name(), Candidate))) return Candidate;
  }
}

// A form set explicitly wins; otherwise the Root serves if it is a form, and the result is null if
// it is not.
TCustomForm* TDesignerDefaults::GetCustomForm() {
  if (FCustomForm) return FCustomForm;
  return dynamic_cast<TCustomForm*>(FRoot);
}

void TDesignerDefaults::SetCustomForm(TCustomForm* Value) { FCustomForm = Value; }

void TDesignerDefaults::Activate() {
  // A design window asks this when it comes to the front: the listeners learn
  // which selection is current.
  SelectionChanged();
}

Boolean TDesignerDefaults::HookedToRoot() {
  auto* F = dynamic_cast<TCustomForm*>(FRoot);
  return F && F->Designer() == static_cast<IDesignerHook*>(this);
}

// Consumes Name from the left. For "Form2.Panel1.Click" it finds Form2 globally, then Panel1
// within it, and leaves "Click". The first identifier may also be the Root's own name; later ones
// are searched only in the component found so far. If a step fails, the last component found is
// returned and the unresolved rest stays in Name, separators included, so callers must pass a
// copy.
TComponent* TDesignerDefaults::ResolveQualifiedName(String& Name) {
  TComponent* Found = nullptr;
  for (;;) {
    std::size_t Dot = Name.find(u'.');
    std::size_t Arrow = Name.find(u"->");
    // A missing separator gives npos, the largest value, so min picks whichever separator is
    // present and comes first.
    std::size_t At = std::min(Dot, Arrow);
    if (At == String::npos) break;
    String Ident = Name.substr(0, At);
    TComponent* Next = Found ? Found->FindComponent(Ident) : FindGlobalComponent(Ident);
    if (!Next && !Found && FRoot && SameText(FRoot->Name(), Ident)) Next = FRoot;
    if (!Next) break;
    Found = Next;
    Name.erase(0, At + (At == Arrow ? 2 : 1));
  }
  return Found ? Found : FRoot;
}

// Binds an existing published method; no code is generated. An empty name, an unknown method or
// one whose type does not fit all give an empty TMethod, which callers can test through its Code.
TMethod TDesignerDefaults::CreateMethod(const String& Name, PTypeData TypeData) {
  TMethod M;
  if (Name.empty()) return M;
  String Last = Name;
  TComponent* C = ResolveQualifiedName(Last);
  if (!C) return M;
  const TMethodCode* Code = MethodAddress(C->ClassType(), CutIdent(Last));
  if (!MethodFits(Code, TypeData)) return M;
  M.Code = const_cast<TMethodCode*>(Code);
  // Data is an untyped pointer that GetMethodName casts back to TObject*. It must be stored as
  // exactly that type, because a base part of an object may lie at a different address.
  M.Data = static_cast<TObject*>(C);
  return M;
}

String TDesignerDefaults::GetMethodName(const TMethod& Method) {
  if (!Method.Data || !Method.Code) return {};
  auto* Obj = static_cast<TObject*>(Method.Data);
  // A TMethod can outlive its object, so liveness is checked before the class is asked for.
  if (!IsLiveObject(Obj)) return {};
  String Name = MethodName(Obj->ClassType(), Method.Code);
  if (Name.empty()) return {};
  auto* C = dynamic_cast<TComponent*>(Obj);
  // Methods of the Root are named bare; those of another component carry its name, as in
  // "DataModule1.Refresh".
  if (C && C != FRoot) return C->Name() + u"." + Name;
  return Name;
}

// Offers the names of methods that fit the event; a null TypeData lists all published methods of
// the Root's class.
void TDesignerDefaults::GetMethods(PTypeData TypeData, const TGetStrFunc& Proc) {
  if (!FRoot) return;
  for (const TMethodCode* Code : GetPublishedMethods(FRoot->ClassType()))
    if (MethodFits(Code, TypeData)) Proc(Code->Name);
}

String TDesignerDefaults::GetPathAndBaseExeName() {
  String Exe = Application ? Application->ExeName() : String();
  return ChangeFileExt(Exe, u"");
}

String TDesignerDefaults::GetPrivateDirectory() {
  return Application ? ExtractFilePath(Application->ExeName()) : String();
}

String TDesignerDefaults::GetBaseRegKey() { return {}; }
TCustomIniFile* TDesignerDefaults::GetIDEOptions() { return nullptr; }

// Adds to what List already holds; a caller who wants just this selection must pass an empty list.
void TDesignerDefaults::GetSelections(IDesignerSelections* List) {
  if (!List) return;
  for (Integer I = 0; I < FSelection.Count(); ++I) List->Add(FSelection.Get(I));
}

// Checks the name alone. A method may exist here and still be refused by CreateMethod because its
// parameters differ.
Boolean TDesignerDefaults::MethodExists(const String& Name) {
  if (!FRoot || Name.empty()) return false;
  String Last = Name;
  TComponent* C = ResolveQualifiedName(Last);
  return C && MethodAddress(C->ClassType(), CutIdent(Last)) != nullptr;
}

void TDesignerDefaults::RenameMethod(const String&, const String&) {
  // Compiled published methods keep their names; a designer with script
  // handlers renames its procedures itself.
}

void TDesignerDefaults::SelectionChanged() { NotifySelectionChanged(this, &FSelection); }

void TDesignerDefaults::SelectComponent(TPersistent* Instance) {
  FSelection.Clear();
  FSelection.Add(Instance);
  SelectionChanged();
}

// List may be this designer's own selection: Assign then leaves it as it is, and the listeners are
// still told.
void TDesignerDefaults::SetSelections(IDesignerSelections* List) {
  FSelection.Assign(List);
  SelectionChanged();
}

void TDesignerDefaults::ShowMethod(const String&) {}

// Lists only components owned directly by the Root. Unnamed ones are skipped, as the name is what
// a caller would later hand to GetComponent. Without a class in TypeData every named component
// qualifies.
void TDesignerDefaults::GetComponentNames(PTypeData TypeData, const TGetStrFunc& Proc) {
  if (!FRoot) return;
  TClass Want = TypeData ? TypeData->ClassType : nullptr;
  for (Integer I = 0; I < FRoot->ComponentCount(); ++I) {
    TComponent* C = FRoot->Components(I);
    if (C->Name().empty() || (Want && !C->InheritsFrom(Want))) continue;
    Proc(C->Name());
  }
}

TComponent* TDesignerDefaults::GetComponent(const String& Name) {
  if (Name.empty()) return nullptr;
  String Last = Name;
  TComponent* C = ResolveQualifiedName(Last);
  if (!C) return nullptr;
  // Components inside C come before the Root's own name. A plain "Button1" has no qualifier, so C
  // is the Root and the search is among its components.
  if (TComponent* Found = C->FindComponent(Last)) return Found;
  if (C == FRoot && SameText(FRoot->Name(), Last)) return FRoot;
  return nullptr;
}

String TDesignerDefaults::GetComponentName(TComponent* Component) { return GetObjectName(Component); }

TPersistent* TDesignerDefaults::GetObject(const String& Name) { return GetComponent(Name); }

// Names are relative to the Root: its own components appear bare, while those with another owner
// are prefixed with that owner's name.
String TDesignerDefaults::GetObjectName(TPersistent* Instance) {
  if (!Instance) return {};
  if (Instance == FRoot) return FRoot->Name();
  if (auto* C = dynamic_cast<TComponent*>(Instance)) {
    if (C->Owner() && C->Owner() != FRoot) return C->Owner()->Name() + u"." + C->Name();
    return C->Name();
  }
  // An object held by a selected item's property: Item.Property.
  for (Integer I = 0; I < FSelection.Count(); ++I) {
    TPersistent* Item = FSelection.Get(I);
    // Only selected items are searched, and only their direct class-type properties. With Label1
    // selected, its font object is named "Label1.Font". Anything not found this way falls back to
    // its own name path.
    for (PPropInfo P : GetPropList(Item->ClassType(), TTypeKinds{tkClass}))
      if (P->IsReadable() && GetObjectProp(Item, P) == Instance) return GetObjectName(Item) + u"." + P->Name;
  }
  return Instance->GetNamePath();
}

void TDesignerDefaults::GetObjectNames(PTypeData TypeData, const TGetStrFunc& Proc) {
  GetComponentNames(TypeData, Proc);
}

// Asks the parent of the Root's class for a name for the same code. A method first published by
// the Root's class itself has none there and gives false.
Boolean TDesignerDefaults::MethodFromAncestor(const TMethod& Method) {
  if (!FRoot || !Method.Code) return false;
  TClass Parent = FRoot->ClassType()->Parent;
  return Parent && !MethodName(Parent, Method.Code).empty();
}

// Creates the component owned by the Root, names it, places it and only then announces it, so
// listeners see it finished. Null is returned for a missing Root or a class that is not a
// component.
TComponent* TDesignerDefaults::CreateComponent(TComponentClass ComponentClass, TComponent* Parent, Integer Left,
                                               Integer Top, Integer Width, Integer Height) {
  if (!ComponentClass || !FRoot || !TObject::ClassInheritsFrom(ComponentClass, TComponent::StaticClass()))
    return nullptr;
  auto* C = static_cast<TComponent*>(CreateInstance(ComponentClass, FRoot));
  if (!C) return nullptr;
  try {
    if (C->Name().empty()) C->SetName(UniqueName(ComponentClass->Name));
    if (auto* Ctl = dynamic_cast<TControl*>(C)) {
      // The container is Parent if it can hold controls, otherwise the parent of that control,
      // otherwise the Root. Dropping onto a label thus places the new control beside it.
      TWinControl* Container = dynamic_cast<TWinControl*>(Parent);
      if (!Container) {
        if (auto* PC = dynamic_cast<TControl*>(Parent)) Container = PC->Parent();
      }
      if (!Container) Container = dynamic_cast<TWinControl*>(FRoot);
      if (Container) {
        Ctl->SetParent(Container);
        // Without a Parent the given position is ignored and the control is centred: width 100 in
        // a container of 400 gives Left 150.
        if (!Parent) {
          Left = (Container->Width() - Ctl->Width()) / 2;
          Top = (Container->Height() - Ctl->Height()) / 2;
        }
      }
      // A width or height of zero or less keeps the size the control was constructed with.
      Ctl->SetBounds(Left, Top, Width > 0 ? Width : Ctl->Width(), Height > 0 ? Height : Ctl->Height());
    } else {
      // A non-visual component has no bounds, so its position is packed into one number, Left in
      // the low 16 bits and Top above them. Left 10 and Top 20 give 20 * 65536 + 10 = 1310730. The
      // mask keeps a negative Left from overwriting Top.
      C->SetDesignInfo(LongInt((Left & 0xFFFF) | (Top << 16)));
    }
  } catch (...) {
    delete C;
    throw;
  }
  NotifyItemInserted(this, C);
  Modified();
  return C;
}

TComponent* TDesignerDefaults::CreateCurrentComponent(TComponent*, const TRect&) {
  // No palette class is chosen in a plain designer.
  return nullptr;
}

Boolean TDesignerDefaults::IsComponentLinkable(TComponent* Component) {
  if (!Component || !FRoot) return false;
  if (Component == FRoot || Component->Owner() == FRoot) return true;
  return false;
}

// Being invisible is not enough: without csNoDesignVisible in its style, an invisible control
// still counts as shown at design time.
Boolean TDesignerDefaults::IsComponentHidden(TComponent* Component) {
  auto* C = dynamic_cast<TControl*>(Component);
  return C && !C->Visible() && C->ControlStyle().Contains(csNoDesignVisible);
}

void TDesignerDefaults::MakeComponentLinkable(TComponent*) {}

void TDesignerDefaults::Revert(TPersistent* Instance, PPropInfo PropInfo) {
  if (!Instance || !PropInfo || !PropInfo->IsWritable()) return;
  switch (PropInfo->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      // PropNoDefault is a marker for "no default declared", not a value to store, so such a
      // property goes back to 0.
      SetOrdProp(Instance, PropInfo, PropInfo->Default == PropNoDefault ? 0 : PropInfo->Default);
      break;
    case tkInt64:
      SetInt64Prop(Instance, PropInfo, 0);
      break;
    case tkFloat:
      SetFloatProp(Instance, PropInfo, 0);
      break;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(Instance, PropInfo, String());
      break;
    case tkMethod:
      SetMethodProp(Instance, PropInfo, TMethod());
      break;
    default:
      // Other kinds, object properties among them, are left alone, and the early return keeps the
      // design from being marked modified.
      return;
  }
  Modified();
}

Boolean TDesignerDefaults::GetIsDormant() { return false; }
void TDesignerDefaults::GetProjectModules(const TGetStrFunc&) {}
IDesigner* TDesignerDefaults::GetAncestorDesigner() { return nullptr; }
Boolean TDesignerDefaults::IsSourceReadOnly() { return false; }
Boolean TDesignerDefaults::IsDesignerReadOnly() { return false; }
TPoint TDesignerDefaults::GetScrollRanges(const TPoint& ScrollPosition) { return ScrollPosition; }

void TDesignerDefaults::Edit(TComponent* Component) {
  if (!Component || IsDesignerReadOnly()) return;
  // The editor lives only for this call and is destroyed once Edit returns.
  std::unique_ptr<TComponentEditor> E = GetComponentEditor(Component, this);
  if (!E) return;
  E->Edit();
}

void TDesignerDefaults::ChainCall(const String&, const String&, const String&, PTypeData) {}

// The Root and selected items that are not components are left out. If nothing remains, the
// clipboard keeps its previous content.
void TDesignerDefaults::CopySelection() {
  std::vector<TComponent*> List;
  for (Integer I = 0; I < FSelection.Count(); ++I)
    if (auto* C = dynamic_cast<TComponent*>(FSelection.Get(I)); C && C != FRoot) List.push_back(C);
  CopyComponentsToClipboard(FRoot, List);
}

void TDesignerDefaults::CutSelection() {
  // Copying has to come first, because DeleteSelection clears the list and frees the components.
  CopySelection();
  DeleteSelection();
}

Boolean TDesignerDefaults::CanPaste() { return FRoot && IsClipboardFormatAvailable(ComponentClipboardFormat()); }

void TDesignerDefaults::PasteSelection() {
  if (!FRoot) return;
  std::vector<TComponent*> Pasted = PasteComponentsFromClipboard(
      FRoot, dynamic_cast<TWinControl*>(FRoot), [this](TComponent* C) { return UniqueName(C->ClassName()); });
  // When nothing was pasted, the current selection stays and no listener is told.
  if (Pasted.empty()) return;
  FSelection.Clear();
  for (TComponent* C : Pasted) {
    FSelection.Add(C);
    NotifyItemInserted(this, C);
  }
  Modified();
  SelectionChanged();
}

void TDesignerDefaults::DeleteSelection(Boolean) {
  // The items are gathered in a separate list because each delete may come back through
  // Notification, which edits FSelection.
  std::vector<TComponent*> Doomed;
  for (Integer I = 0; I < FSelection.Count(); ++I)
    if (auto* C = dynamic_cast<TComponent*>(FSelection.Get(I)); C && C != FRoot) Doomed.push_back(C);
  if (Doomed.empty()) return;
  // Cleared before the first delete, so listeners told of a deletion do not find doomed components
  // in the selection.
  FSelection.Clear();
  for (TComponent* C : Doomed) {
    // An earlier deletion may have freed it with its parent.
    if (!IsLiveObject(C)) continue;
    if (!HookedToRoot()) NotifyItemDeleted(this, C);
    delete C;
  }
  // The selection falls back to the Root, which is checked again because a removal reported during
  // the loop can have reset it.
  if (FRoot) FSelection.Add(FRoot);
  Modified();
  SelectionChanged();
}

void TDesignerDefaults::ClearSelection() {
  FSelection.Clear();
  SelectionChanged();
}

void TDesignerDefaults::NoSelection() { ClearSelection(); }

void TDesignerDefaults::ModuleFileNames(String& ImplFileName, String& IntfFileName, String& FormFileName) {
  ImplFileName.clear();
  IntfFileName.clear();
  FormFileName.clear();
}

String TDesignerDefaults::GetRootClassName() { return FRoot ? FRoot->ClassName() : String(); }

// Reduces the state to Shift, Ctrl and Alt; anything else the platform reports, such as mouse
// buttons, is dropped.
TShiftState TDesignerDefaults::GetShiftState() {
  TShiftState All = KeyboardStateToShiftState();
  TShiftState S;
  for (TShiftStateItem K : {ssShift, ssCtrl, ssAlt})
    if (All.Contains(K)) S.Include(K);
  return S;
}

TModalResult TDesignerDefaults::ModalEdit(Char, IInterface*) { return mrNone; }
void TDesignerDefaults::SelectItemName(const String&) {}
void TDesignerDefaults::Resurrect() {}
Integer TDesignerDefaults::GetActiveClassGroup() { return CurrentGroup(); }
String TDesignerDefaults::FindRootAncestor(const String&) { return {}; }

// ---------------------------------------------------------------------------
// Registration hooks

TRegisterComponentsProc RegisterComponentsProc = nullptr;
TRegisterNoIconProc RegisterNoIconProc = nullptr;
TRegisterNonActiveXProc RegisterNonActiveXProc = nullptr;
TRegisterFieldsProc RegisterFieldsProc = nullptr;
TRegisterCustomModuleProc RegisterCustomModuleProc = nullptr;

namespace {
Integer GCurrentGroup = -1;
// Null entries are skipped here, but the callers pass the original list on, so an installed
// handler may still meet them.
void RegisterAll(const TComponentClasses& Classes) {
  for (TClass C : Classes)
    if (C) RegisterClass(C);
}
}  // namespace

Integer CurrentGroup() { return GCurrentGroup; }
void SetCurrentGroup(Integer Group) { GCurrentGroup = Group; }

// Unlike the routines below, this one does not enter the classes in the class registry itself; it
// only forwards them to the handler.
void RegisterComponents(const String& Page, const TComponentClasses& ComponentClasses) {
  if (!RegisterComponentsProc) throw EComponentError(u"Invalid component registration");
  RegisterComponentsProc(Page, ComponentClasses);
}

// Registration comes before the handler runs, so the handler can already rely on the classes being
// in the registry.
void RegisterNoIcon(const TComponentClasses& ComponentClasses) {
  RegisterAll(ComponentClasses);
  if (RegisterNoIconProc) RegisterNoIconProc(ComponentClasses);
}

void RegisterNonActiveX(const TComponentClasses& ComponentClasses, TActiveXRegType AxRegType) {
  RegisterAll(ComponentClasses);
  if (RegisterNonActiveXProc) RegisterNonActiveXProc(ComponentClasses, AxRegType);
}

void RegisterFields(const TComponentClasses& FieldClasses) {
  RegisterAll(FieldClasses);
  if (RegisterFieldsProc) RegisterFieldsProc(FieldClasses);
}
