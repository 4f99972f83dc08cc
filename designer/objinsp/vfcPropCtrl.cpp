/*
 * Shows the properties of the selected objects as rows and lets one in-place editor change the
 * value of the selected row. New selections pass through SetSelection, which keeps the live items
 * and has FillProperties ask for their property editors; each of these comes back to AddProperty,
 * which filters it and places its row. Expanding a row takes the same path with ExpandingNode set.
 * Rows and in-place editor hold property editors that point at the objects, so the removal of a
 * shown object leads to a refill. GShowReadOnlyProps is a global switch, raised only around a
 * query.
 */
#include "designer/objinsp/vfcPropCtrl.h"

#include "designer/vfManager.h"
#include "designer/vf_Designer.h"
#include "designer/vf_methProp.h"
#include "platform/gui/Dialogs.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TPropertyNode, u"vfcPropCtrl")
ZEL_IMPLEMENT_CLASS(TCategoryNode, u"vfcPropCtrl")
ZEL_IMPLEMENT_CLASS(TPropertyNodes, u"vfcPropCtrl")
ZEL_IMPLEMENT_CLASS(TCustomInspectorList, u"vfcPropCtrl")
ZEL_IMPLEMENT_CLASS(TInspectorList, u"vfcPropCtrl")

namespace {

// Every kind up to tkDynArray except tkUnknown and tkMethod. Method properties are the events,
// which EffectiveTypeKinds offers under tsEvents.
const TTypeKinds kPropertyKinds = [] {
  TTypeKinds K;
  for (int I = 0; I <= static_cast<int>(tkDynArray); ++I) K.Include(static_cast<TTypeKind>(I));
  K.Exclude(tkUnknown);
  K.Exclude(tkMethod);
  return K;
}();

// Indexed by the colour constants, so the order must follow theirs. The Default values in
// RegisterMembers name the same colours; change both together.
const TColor kDefaultColours[icColourCount] = {clWindow,         clWindowText,     clBtnText,
                                               clBtnText,        TColor(0x000080), TColor(0x008000),
                                               TColor(0x800000), TColor(0x800080), TColor(0x800000)};

// Null for a category row and for a null item, so callers use it both as a cast and as a test.
TPropertyNode* AsProp(TPropertyItem* Item) { return dynamic_cast<TPropertyNode*>(Item); }

// Starts at the parent, so a reference row does not count as being under itself. The walk ends at
// the first ancestor that is not a property row, such as a category.
Boolean IsUnderReference(TPropertyItem* Node) {
  for (TPropertyNode* P = AsProp(Node->Parent()); P; P = AsProp(P->Parent()))
    if (IsReferenceProp(P->Prop)) return true;
  return false;
}

Boolean IsClassProp(const IPropertyPtr& Prop) {
  PTypeInfo T = Prop->GetPropType();
  return T && T->Kind == tkClass;
}

// The object that holds Node's property: the first selected item at the top,
// the object a class-typed parent holds below it.
TPersistent* OwnerObject(TPropertyItem* Node, TPersistent* FirstSelected) {
  // Works from the top down by recursion. For the Size row below Font, the parent is class-typed,
  // so the result is the Font object of the first selected item. Below a parent of another type,
  // such as a set, the sub-rows still belong to the object that holds the parent.
  TPropertyNode* Parent = AsProp(Node->Parent());
  if (!Parent) return FirstSelected;
  TPersistent* Above = OwnerObject(Parent, FirstSelected);
  if (!IsClassProp(Parent->Prop)) return Above;
  // Without an object above or property information the held object cannot be read, and ExpandItem
  // then adds no target.
  if (!Above || !Parent->Prop->GetPropInfo()) return nullptr;
  return dynamic_cast<TPersistent*>(GetObjectProp(Above, Parent->Prop->GetPropInfo()));
}

}  // namespace

// Decided by the class of the property editor, not by the property's type.
Boolean IsReferenceProp(const IPropertyPtr& Prop) { return dynamic_cast<TComponentProperty*>(Prop.get()) != nullptr; }

// Looks at the first edited object only. With several objects selected, the component shown below
// the row is therefore the one the first of them refers to.
TComponent* ReferencedComponent(const IPropertyPtr& Prop) {
  auto* P = dynamic_cast<TComponentProperty*>(Prop.get());
  if (!P || P->PropCount() == 0 || !P->GetPropInfo()) return nullptr;
  return dynamic_cast<TComponent*>(GetObjectProp(P->GetComponent(0), P->GetPropInfo()));
}

// ---------------------------------------------------------------------------
// Rows

TPropertyNode::TPropertyNode(const IPropertyPtr& AProp, const String& DisplayName) : Prop(AProp) {
  Caption = DisplayName;
}

// The property's own name. Caption may differ from it, since an OnAcceptProperty handler can
// change the name that is displayed.
String TPropertyNode::GetName() { return Prop->GetName(); }

// A reference row can expand only while ExpandRefs is on and the property holds a component, so
// the answer may change with the value. A row whose root does not belong to an inspector expands
// only for paSubProperties.
Boolean TPropertyNode::CanExpand() {
  if (Prop->GetAttributes().Contains(paSubProperties)) return true;
  auto* Nodes = dynamic_cast<TPropertyNodes*>(Root());
  auto* Insp = Nodes ? dynamic_cast<TCustomInspectorList*>(Nodes->Owner()) : nullptr;
  return Insp && Insp->GetExpandRefs() && ReferencedComponent(Prop) != nullptr;
}

TCategoryNode::TCategoryNode(TPropertyCategory* ACategory, const String& Name) : Category(ACategory) { Caption = Name; }

String TCategoryNode::GetName() { return Category->Name(); }

TPropertyNodes::TPropertyNodes(TCustomInspectorList* AOwner) : TPropListRoot(AOwner) {}

// The cast holds because the constructor accepts nothing but a TCustomInspectorList as owner.
TCustomInspectorList* TPropertyNodes::Inspector() const { return static_cast<TCustomInspectorList*>(FOwner); }

// Rebuilds all top rows. Category rows are made first, then the property editors are collected
// into them through AddProperty, and last the categories that stayed empty are removed. An empty
// or null selection just leaves the list cleared.
void TPropertyNodes::FillProperties(IDesignerSelections* S, IDesigner* D) {
  TCustomInspectorList* Insp = Inspector();
  BeginUpdate();
  try {
    Clear();
    Designer = D;
    FirstSelected = nullptr;
    ExpandingNode = nullptr;
    MiscNode = nullptr;
    if (S && S->Count() > 0) {
      TPropertyCategoryList* Cats = PropertyCategoryList();
      try {
        // Match counts are kept in the shared category list, so those of an earlier fill must go
        // before the counts are read below.
        Cats->ClearMatches();
        TTypeKinds Filter = Insp->EffectiveTypeKinds();
        // References are class-typed and would not get past a filter without tkClass. The wider
        // filter also lets other class properties through, and AcceptProperty drops those that the
        // type kinds do not include.
        if (Insp->FIncludeRefs) Filter.Include(tkClass);
        if (Insp->FByCategories) {
          for (Integer I = 0; I < Cats->Count(); ++I) {
            TPropertyCategory* Cat = Cats->Categories(I);
            Boolean Accept = true;
            String Name = Cat->Name();
            // The handler can refuse the category or change the name shown; the row keeps the
            // category itself for matching.
            if (Insp->OnAcceptCategory) Insp->OnAcceptCategory(Insp, Name, Accept);
            if (!Accept) continue;
            auto* Node = new TCategoryNode(Cat, Name);
            Add(Node);
            // Properties that match no category go here. If the category is hidden or refused,
            // MiscNode stays null and they are not shown.
            if (Cat == Cats->MiscCategory() && Cat->Visible()) MiscNode = Node;
          }
        }
        GShowReadOnlyProps = Insp->FShowReadOnly;
        // Must be set before the query, as AddProperty matches categories against the class of
        // this item.
        FirstSelected = S->Get(0);
        GetComponentProperties(S, Filter, D, [this](const IPropertyPtr& P) { AddProperty(P); });
        Insp->FCategories.clear();
        if (Insp->FByCategories) {
          // Backwards, so that Delete does not shift the rows still to be checked.
          for (Integer I = Count() - 1; I >= 0; --I) {
            auto* Node = dynamic_cast<TCategoryNode*>(Items(I));
            if (!Node) continue;
            if (Node->Count() == 0) {
              // Delete destroys the row, so the pointer is dropped first and cannot dangle.
              if (Node == MiscNode) MiscNode = nullptr;
              Delete(I);
            } else {
              Insp->FCategories.push_back(Node->Caption);
            }
          }
        } else {
          // Without category rows the names come from the match counts gathered since
          // ClearMatches.
          for (Integer I = 0; I < Cats->Count(); ++I)
            if (Cats->Categories(I)->MatchCount() > 0) Insp->FCategories.push_back(Cats->Categories(I)->Name());
        }
      } catch (const Exception&) {
        // The switch is global and would affect later queries if it stayed on. The exception ends
        // here with a message, and rows added before it remain.
        GShowReadOnlyProps = false;
        Application->MessageBox(u"Possibly no one property editor registered by system", u"Property Error",
                                MB_OK | MB_ICONERROR);
      }
      GShowReadOnlyProps = false;
    }
  } catch (...) {
    // Keeps BeginUpdate and EndUpdate paired for exceptions that the inner handler does not take.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The callback of both FillProperties and ExpandItem, called once for each property editor found.
// ExpandingNode tells which of the two is running.
void TPropertyNodes::AddProperty(const IPropertyPtr& Prop) {
  TCustomInspectorList* Insp = Inspector();
  String Name;
  if (!Insp->AcceptProperty(Prop, Name)) return;
  // Sub-rows go straight under the row being expanded; categories apply to top rows only.
  if (ExpandingNode) {
    ExpandingNode->Add(new TPropertyNode(Prop, Name));
    return;
  }
  TClass Cls = FirstSelected ? FirstSelected->ClassType() : nullptr;
  const String PropName = Prop->GetName();
  PTypeInfo Type = Prop->GetPropType();
  // A property gets a row in each visible category it matches, all sharing the same editor. A
  // match in a hidden category still counts as placed, so that property does not turn up under the
  // miscellaneous row.
  if (Insp->FByCategories) {
    Boolean Placed = false;
    for (Integer I = 0; I < Count(); ++I) {
      auto* Node = dynamic_cast<TCategoryNode*>(Items(I));
      if (!Node || !Node->Category->Match(PropName, Cls, Type)) continue;
      Placed = true;
      if (Node->Category->Visible()) Node->Add(new TPropertyNode(Prop, Name));
    }
    if (!Placed && MiscNode) MiscNode->Add(new TPropertyNode(Prop, Name));
  } else if (PropertyCategoryList()->Match(PropName, Cls, Type)) {
    Add(new TPropertyNode(Prop, Name));
  }
}

void TPropertyNodes::ExpandItem(TPropertyItem* Item) {
  auto* Node = AsProp(Item);
  if (!Node || !Node->CanExpand()) return;
  TCustomInspectorList* Insp = Inspector();
  BeginUpdate();
  // Saved rather than assumed null, so that an expansion started while another is running hands
  // back to the outer one.
  TPropertyItem* SavedExpanding = ExpandingNode;
  ExpandingNode = Node;
  GShowReadOnlyProps = Insp->FShowReadOnly;
  auto Add = [this](const IPropertyPtr& P) { AddProperty(P); };
  try {
    TDesignerSelections Targets;
    // Three cases follow: a class property shows the properties of the objects it holds, another
    // property with sub-properties lists them through its own editor, and a reference shows those
    // of its component.
    const Boolean Sub = Node->Prop->GetAttributes().Contains(paSubProperties);
    if (Sub && IsClassProp(Node->Prop)) {
      // The objects the property holds on every shown item, so that a sub-row
      // edits them all (Font.Size of two selected buttons sets both). A row whose
      // editor does not say what it holds falls back to its owner object.
      auto* Editor = dynamic_cast<TPropertyEditor*>(Node->Prop.get());
      for (Integer I = 0; Editor && I < Editor->PropCount(); ++I) {
        auto* O = dynamic_cast<TPersistent*>(Editor->GetObjValueAt(I));
        if (!O) {
          // One missing object discards those already collected, since a sub-row must edit either
          // the objects of all items or the fallback object alone.
          Targets.Clear();
          break;
        }
        Targets.Add(O);
      }
      // The fallback reads the property from the object that holds this row, found by climbing the
      // parent rows from the first selected item.
      if (Targets.Count() == 0) {
        TPersistent* Owner = OwnerObject(Node, FirstSelected);
        if (Owner && Node->Prop->GetPropInfo())
          if (auto* O = dynamic_cast<TPersistent*>(GetObjectProp(Owner, Node->Prop->GetPropInfo()))) Targets.Add(O);
      }
    } else if (Sub) {
      Node->Prop->GetProperties(Add);
    } else if (TComponent* C = ReferencedComponent(Node->Prop)) {
      Targets.Add(C);
    }
    if (Targets.Count() > 0) GetComponentProperties(&Targets, Insp->EffectiveTypeKinds(), Designer, Add);
  } catch (...) {
    // The same three steps as at the normal end: without them, later rows would be added under
    // this node, the global switch would stay on and the update would never close.
    ExpandingNode = SavedExpanding;
    GShowReadOnlyProps = false;
    EndUpdate();
    throw;
  }
  ExpandingNode = SavedExpanding;
  GShowReadOnlyProps = false;
  EndUpdate();
}

// ---------------------------------------------------------------------------
// The inspector

TCustomInspectorList::TCustomInspectorList(TComponent* AOwner) : TCustomPropList(AOwner) {
  // The colours must be set before InstallEditor and the kinds before the first fill.
  FHintHelper = new TvqHintHelper(this);
  for (Integer I = 0; I < icColourCount; ++I) FColours[I] = kDefaultColours[I];
  FTypeKinds = kPropertyKinds;
  // Called here and not left to the base constructor, because the overrides of CreateRoot and
  // CreateEditor can be reached only once construction has come to this class.
  InstallRoot();
  InstallEditor();
  PropEditor()->OnChange = Bind(this, &TCustomInspectorList::EditorChange);
  if (DesignerManager) DesignerManager->AddListener(static_cast<IDesignItemsNotify*>(this));
}

TCustomInspectorList::~TCustomInspectorList() {
  // Unregistered first, so that no designer notice arrives while the rows are being taken down.
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IDesignItemsNotify*>(this));
  // The rows and the editor hold editors that point at the shown items.
  if (Editor) PropEditor()->SetProperty(nullptr);
  if (FRoot) FRoot->Clear();
  // WndProc tests this pointer before using it, hence the null after the deletion.
  delete FHintHelper;
  FHintHelper = nullptr;
}

TPropListRoot* TCustomInspectorList::CreateRoot() { return new TPropertyNodes(this); }

// The editor gets no owner. Its two value hooks lead back here, so that the application's handlers
// can see, with the row concerned, a value about to be set.
TCustomEditEx* TCustomInspectorList::CreateEditor() {
  auto* E = new TCustomPropertyEdit(nullptr);
  E->SetWantTab(true);
  E->SetWantTabs(true);
  E->SetValueHookA = Bind(this, &TCustomInspectorList::HookValueA);
  E->SetValueHookW = Bind(this, &TCustomInspectorList::HookValueW);
  return E;
}

// Value is passed by reference, and the row given is the selected one. SetItemIndex therefore
// applies pending text before the selection moves.
void TCustomInspectorList::HookValueA(TObject*, String& Value) {
  if (auto* N = AsProp(SelectedItem()); N && OnSetPropValueA) OnSetPropValueA(this, N, Value);
}

void TCustomInspectorList::HookValueW(TObject*, String& Value) {
  if (auto* N = AsProp(SelectedItem()); N && OnSetPropValueW) OnSetPropValueW(this, N, Value);
}

// Refresh does nothing while the component is loading, so the setters called then leave the list
// unfilled. This fills it once, when the properties are in place.
void TCustomInspectorList::Loaded() {
  TCustomPropList::Loaded();
  if (FComponent || FDesigner) RefreshSelection();
}

// Handles the removal of the fixed designer, the fixed component and any shown item. Pointers are
// cleared before the refill, so that RefreshSelection chooses its source from what is left.
void TCustomInspectorList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPropList::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  Boolean Refill = false;
  if (AComponent == FDesigner) {
    FDesigner = nullptr;
    Refill = true;
  }
  if (AComponent == FComponent) {
    FComponent = nullptr;
    Refill = true;
  }
  if (std::find(FSelected.begin(), FSelected.end(), AComponent) != FSelected.end()) Refill = true;
  if (!Refill) return;
  if (AComponent != FComponent && AComponent != FDesigner && FSelected.size() > 0) {
    // The item goes now: the rows must not outlive it, whatever the designer answers.
    FSelected.erase(std::remove(FSelected.begin(), FSelected.end(), AComponent), FSelected.end());
  }
  RefreshSelection();
}

// A fixed designer wins over the manager's active one. Null is a normal result, and callers must
// allow for it.
IDesigner* TCustomInspectorList::GetDesigner() {
  if (FDesigner) return static_cast<IDesigner*>(FDesigner);
  return DesignerManager ? DesignerManager->ActiveDesigner() : nullptr;
}

// The stored kinds count only under tsCustom; the two pages have fixed sets of their own.
TTypeKinds TCustomInspectorList::EffectiveTypeKinds() const {
  switch (FTypeSelector) {
    case tsProperties: return kPropertyKinds;
    case tsEvents: return TTypeKinds{tkMethod};
    default: return FTypeKinds;
  }
}

// The handler runs last and can overrule the answer in either direction.
Boolean TCustomInspectorList::IsPropReadOnly(const IPropertyPtr& Prop) {
  Boolean Result = IsReadOnlyProp(Prop);
  if (OnGetPropReadOnly) OnGetPropReadOnly(this, Prop, Result);
  return Result;
}

Boolean TCustomInspectorList::AcceptProperty(const IPropertyPtr& Prop, String& Name) {
  try {
    PTypeInfo T = Prop->GetPropType();
    // With FIncludeRefs on, a reference passes whatever the type kinds say.
    Boolean Result = (T && EffectiveTypeKinds().Contains(T->Kind)) || (FIncludeRefs && IsReferenceProp(Prop));
    Name = Prop->GetName();
    // The handler has the last word on both the name and the result, so it can also bring in a
    // property the filter refused.
    if (OnAcceptProperty) OnAcceptProperty(Prop, Name, Result);
    return Result;
  } catch (const Exception&) {
    // A property whose editor throws is left out, and the rest of the fill goes on.
    return false;
  }
}

// Every change of the shown objects comes through here. The rows and the editor's property are
// dropped before new items are read, and FSelected is built anew with them.
void TCustomInspectorList::SetSelection(IDesignerSelections* Sel) {
  IDesigner* D = GetDesigner();
  FSelected.clear();
  FRoot->BeginUpdate();
  try {
    // Must come before Clear, while the rows whose state is to be saved still exist.
    FRoot->SaveState();
    FRoot->Clear();
    PropEditor()->SetProperty(nullptr);
    IDesignerSelections* S = Sel;
    if (OnChangeSelection) OnChangeSelection(this, S);
    // Only live items are shown, and the first of them holds the top rows. A
    // fixed component is shown without a designer too (its editors then write
    // straight to it).
    TDesignerSelections Live;
    if (S && (D || FComponent)) {
      // Backwards, so FSelected ends up reversed: items A, B, C are stored as C, B, A. The reverse
      // walk below puts them into Live as A, B, C, which makes A the first selected item.
      for (Integer I = S->Count() - 1; I >= 0; --I) {
        TPersistent* P = S->Get(I);
        if (!P) continue;
        auto* C = dynamic_cast<TComponent*>(P);
        if (C && C->ComponentState().Contains(csDestroying)) continue;
        FSelected.push_back(P);
        // Lets Notification drop the component when it is freed. Items that are not components
        // give no such notice; ItemDeleted takes care of them when the designer reports it.
        if (C) C->FreeNotification(this);
      }
      for (auto It = FSelected.rbegin(); It != FSelected.rend(); ++It) Live.Add(*It);
      if (Live.Count() > 0) Nodes()->FillProperties(&Live, D);
    }
    // FillProperties stores the designer itself, but it does not run for an empty selection.
    if (!D || Live.Count() == 0) Nodes()->Designer = D;
  } catch (...) {
    FRoot->EndUpdate();
    throw;
  }
  FRoot->EndUpdate();
  // After EndUpdate, so the editor is attached to a row of the finished list.
  UpdateEditor();
  if (OnPropListUpdated) OnPropListUpdated(this);
}

// Picks the source in a fixed order: the fixed component, then the designer's selection, then
// nothing, which empties the list.
void TCustomInspectorList::RefreshSelection() {
  if (FComponent) {
    auto S = MakeSelection(FComponent);
    SetSelection(S.get());
  } else if (IDesigner* D = GetDesigner()) {
    TDesignerSelections S;
    D->GetSelections(&S);
    SetSelection(&S);
  } else {
    SetSelection(nullptr);
  }
}

void TCustomInspectorList::RefreshValues() {
  auto* N = AsProp(SelectedItem());
  if (!N || !Editor) {
    RefreshSelection();
    return;
  }
  // For a row with paAutoUpdate the list is refilled only if the value differs from the text in
  // the editor. Other rows are refilled on each call.
  if (N->Prop->GetAttributes().Contains(paAutoUpdate)) {
    if (N->Prop->GetValue() != Editor->Text()) RefreshSelection();
    return;
  }
  RefreshSelection();
}

void TCustomInspectorList::ApplyEditor() {
  if (Editor && !FReadOnly) PropEditor()->ApplyValue();
}

// Runs when the editor has changed the value. An expanded component reference may now name another
// component, so its sub-rows would show the old one; the refill replaces them. Other class
// properties, such as a font, do not need it.
void TCustomInspectorList::EditorChange(TObject*) {
  if (auto* N = AsProp(SelectedItem())) {
    PTypeInfo T = N->Prop->GetPropType();
    if (N->GetExpanded() && T && T->Kind == tkClass && GetTypeData(T)->ClassType &&
        TObject::ClassInheritsFrom(GetTypeData(T)->ClassType, TComponent::StaticClass()))
      RefreshSelection();
  }
  if (OnEditorChange) OnEditorChange(this);
}

void TCustomInspectorList::SetItemIndex(Integer Value) {
  // Pending text is applied while the old row is still selected; after the move the hooks would
  // report the new row for it.
  if (Value != FItemIndex && Editor && Editor->GetModified()) ApplyEditor();
  TCustomPropList::SetItemIndex(Value);
}

void TCustomInspectorList::UpdateEditor() {
  if (!Editor) return;
  TCustomPropertyEdit* E = PropEditor();
  auto* N = AsProp(SelectedItem());
  if (!N) {
    E->SetProperty(nullptr);
    return;
  }
  // Fonts are measured on the window's canvas, so without a handle the editor is left as it is.
  if (!FHandle) return;
  // GetCellParams changes only style and colour for a value, so the font has to be set first.
  Canvas()->SetFont(GetFont());
  TAlignment Alignment = taLeftJustify;
  GetCellParams(N, ctPropValue, Alignment);
  E->SetAlignment(Alignment);
  // The same property editor means that only the value may have changed. A new one replaces the
  // text, which is then selected so that typing overwrites it.
  if (E->GetProperty() == N->Prop) {
    E->RefreshValue(false);
  } else {
    E->SetProperty(N->Prop);
    E->SelectAll();
  }
  E->SetReadOnlyMode(FReadOnly);
  E->SetColor(FReadOnly ? GetColor() : FColours[icEditBackGround]);
}

void TCustomInspectorList::GetCellParams(TPropertyItem* Node, TCellType CellType, TAlignment& Alignment) {
  TCanvas* C = Canvas();
  if (auto* N = AsProp(Node); N && CellType != ctCategory) {
    if (CellType == ctPropName) {
      C->Font()->SetStyle({});
      // The first match wins: a read-only property below a reference is drawn in the sub-property
      // colour, not in the read-only one.
      C->Font()->SetColor(IsReferenceProp(N->Prop) ? FColours[icPropReference]
                          : IsUnderReference(N)    ? FColours[icSubProperty]
                          : IsPropReadOnly(N->Prop) ? FColours[icPropReadOnly]
                                                    : FColours[icPropName]);
    } else {
      Boolean IsDefault = false;
      // An editor that cannot answer counts as holding a value other than the default, and
      // painting goes on.
      try {
        IsDefault = N->Prop->GetIsDefault();
      } catch (const Exception&) {
      }
      C->Font()->SetStyle({});
      if (IsDefault) {
        C->Font()->SetColor(FColours[icPropValue]);
      } else {
        C->Font()->SetColor(FColours[icDefValues]);
        if (FMarkNonDefault) C->Font()->SetStyle({fsBold});
      }
    }
  } else if (CellType == ctCategory) {
    C->Font()->SetColor(FColours[icCategories]);
    C->Font()->SetStyle({fsBold});
  }
  // The base method runs last, over the font set above.
  TCustomPropList::GetCellParams(Node, CellType, Alignment);
}

// The wide interface is asked first when the editor has it. A value that cannot be read becomes
// empty text, so that one bad property does not stop the painting of the list.
String TCustomInspectorList::ValueText(const IPropertyPtr& Prop) {
  try {
    if (auto* W = dynamic_cast<IWideProperty*>(Prop.get())) {
      String V;
      W->GetValueW(V);
      return V;
    }
    return Prop->GetValue();
  } catch (const Exception&) {
    return String();
  }
}

void TCustomInspectorList::DrawCell(const TRect& Cell, TPropertyItem* Node, TCellType CellType, TAlignment Alignment) {
  TRect R = Cell;
  R.Left += 1;
  auto* N = AsProp(Node);
  if (CellType == ctCategory || !N) {
    DrawCellTextW(R, Node->Caption, Alignment);
    return;
  }
  auto* Custom = dynamic_cast<ICustomPropertyDrawing*>(N->Prop.get());
  if (CellType == ctPropName) {
    // FDefPropNameDraw turns off custom drawing for names only; values are still drawn by the
    // editor.
    if (FDefPropNameDraw || !Custom)
      DrawCellTextW(R, Node->Caption, Alignment);
    else
      Custom->PropDrawName(Canvas(), R, true);
    return;
  }
  // With several items selected, a value cell stays blank unless all of them have the same value.
  if (FSelected.size() > 1 && !N->Prop->AllEqual()) return;
  if (Custom)
    Custom->PropDrawValue(Canvas(), R, true);
  else
    DrawCellTextW(R, ValueText(N->Prop), Alignment);
}

void TCustomInspectorList::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN:
      // Ctrl+Enter opens the property's own editing and then takes the focus back to the list;
      // plain Enter applies the typed text. Either way the key is zeroed and the base method does
      // not see it.
      if (Shift.Contains(ssCtrl)) {
        if (!FReadOnly && AsProp(SelectedItem())) PropEditor()->EditProperty();
        if (FHandle) ::SetFocus(FHandle);
      } else {
        ApplyEditor();
      }
      Key = 0;
      return;
    case VK_ESCAPE:
      // Reloads the value from the property, which drops text not yet applied. The key still goes
      // on to the base method.
      if (AsProp(SelectedItem())) PropEditor()->RefreshValue(false);
      break;
    case 187:
      // With Ctrl, this key opens or closes the selected row if it can expand.
      if (Shift.Contains(ssCtrl))
        if (TPropertyItem* Item = SelectedItem(); Item && Item->CanExpand()) Item->SetExpanded(!Item->GetExpanded());
      break;
    default: break;
  }
  TCustomPropList::KeyDown(Key, Shift);
}

void TCustomInspectorList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomPropList::MouseDown(Button, Shift, X, Y);
  // The base method has selected the row by now. It may also have run code that destroyed this
  // control, so the live test comes before the fields are read.
  if (Button != mbLeft || !IsLiveObject(this) || FSplitting || FReadOnly || X <= FSplitPos) return;
  auto* N = AsProp(SelectedItem());
  // Only a click on the selected row goes on to the editor or the status area.
  if (!N || ItemAtY(Y) != FItemIndex) return;
  if (Shift.Contains(ssDouble)) {
    PropEditor()->EditProperty();
    return;
  }
  // The status area is measured from the editor's left edge, so the point goes through screen
  // coordinates into the editor's own.
  TPoint P = Editor->ScreenToClient(ClientToScreen(Point(X, Y)));
  if (auto* St = dynamic_cast<IPropertyStatus*>(N->Prop.get()); St && P.X > 0 && P.X < Editor->GetStatusWidth())
    St->StatusClick(Button, P);
}

// Answers whether the cell under the mouse is cut off, and with what text. Message.Result becomes
// 1 only at the end; the early returns leave it alone.
void TCustomInspectorList::AnswerHint(TMessage& Message) {
  auto* Data = reinterpret_cast<TvqHintData*>(Message.LParam);
  // Both coordinates are signed 16-bit halves of WParam; the casts keep negative ones negative.
  const auto X = static_cast<SmallInt>(LOWORD(Message.WParam));
  const auto Y = static_cast<SmallInt>(HIWORD(Message.WParam));
  if (!Data || FItemCount == 0 || Y < 0) return;
  const Integer Index = ItemAtY(Y);
  // ItemAtY can name a row that does not cover Y. With rows 17 high and row 2 as the third one
  // shown, the row ends before 51, so a Y of 60 gets no hint.
  if ((Index - FTopItem) * FItemHeight > Y || (Index - FTopItem + 1) * FItemHeight <= Y) return;
  TPropertyItem* Item = FRoot->VisibleItems(Index);
  if (!Item) return;
  TRect HintRect = ItemRect(Index);
  HintRect.Left = ItemIndent(Index);
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  TAlignment A = taLeftJustify;
  String Text;
  auto* N = AsProp(Item);
  if (!N) {
    // Sets the font the cell is drawn with, so that the width measured, bold type included, is the
    // width on screen.
    GetCellParams(Item, ctCategory, A);
    if (C->TextWidth(Item->Caption) > HintRect.Right - HintRect.Left - 2) Text = Item->Caption;
  } else if (X < FSplitPos) {
    HintRect.Right = FSplitPos;
    GetCellParams(Item, ctPropName, A);
    if (C->TextWidth(Item->Caption) > HintRect.Right - HintRect.Left - 2) Text = Item->Caption;
  } else {
    // The selected row's value is shown in the in-place editor, so it gets no hint.
    if (Index == FItemIndex) return;
    HintRect.Left = FSplitPos;
    // The status area takes the left part of the cell, which leaves less room for the text.
    if (auto* St = dynamic_cast<IPropertyStatus*>(N->Prop.get())) HintRect.Left += St->GetStatusWidth();
    GetCellParams(Item, ctPropValue, A);
    const String V = ValueText(N->Prop);
    if (C->TextWidth(V) > HintRect.Right - HintRect.Left) Text = V;
  }
  // Empty when the text fits its cell; the request is still answered.
  Data->Text = Text;
  Data->HintRect = HintRect;
  Data->PosRect = HintRect;
  OffsetRect(Data->PosRect, 5, -2);
  Message.Result = 1;
}

void TCustomInspectorList::WndProc(TMessage& Message) {
  // The hint helper sees each message before it is handled here. The hint request then ends in
  // this method and does not reach the base class.
  if (FHintHelper) FHintHelper->HandleMessage(Message);
  if (Message.Msg == VQM_HINTREQUEST) {
    AnswerHint(Message);
    return;
  }
  TCustomPropList::WndProc(Message);
}

// Without a fixed designer the notices of any designer count. A null ADesigner stands for the
// active one.
Boolean TCustomInspectorList::Follows(IDesigner* ADesigner) {
  if (!FDesigner) return true;
  TqCustomFormDesigner* F = ADesigner ? FormDesignerOf(ADesigner) : FormDesignerOf(DesignerManager->ActiveDesigner());
  return F == FDesigner;
}

void TCustomInspectorList::ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) {
  if (!Follows(ADesigner)) return;
  // Deleting an item that is not shown changes nothing here, so the rows and any text being typed
  // are left alone.
  if (std::find(FSelected.begin(), FSelected.end(), AItem) == FSelected.end()) return;
  FSelected.erase(std::remove(FSelected.begin(), FSelected.end(), AItem), FSelected.end());
  RefreshSelection();
}

void TCustomInspectorList::ItemsModified(IDesigner* ADesigner) {
  if (Follows(ADesigner)) RefreshValues();
}

void TCustomInspectorList::SelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection) {
  // A fixed component does not follow the designer's selection. A null ADesigner passes without a
  // check, which DesignerOpened and DesignerClosed rely on.
  if (FComponent || (ADesigner && !Follows(ADesigner))) return;
  // The typed text belongs to the old items, so it is applied before they are replaced.
  ApplyEditor();
  SetSelection(ASelection);
}

// Empties the list; the designer's items appear with its next selection notice.
void TCustomInspectorList::DesignerOpened(IDesigner* ADesigner, Boolean) {
  if (Follows(ADesigner)) SelectionChanged(nullptr, nullptr);
}

void TCustomInspectorList::DesignerClosed(IDesigner* ADesigner, Boolean) {
  if (!Follows(ADesigner)) return;
  // Dropped at once, because with a fixed component SelectionChanged returns before it resets
  // anything.
  Nodes()->Designer = nullptr;
  SelectionChanged(nullptr, nullptr);
}

// The way in for the setters. During loading it does nothing, and Loaded does the fill afterwards.
void TCustomInspectorList::Refresh() {
  if (!ComponentState().Contains(csLoading)) RefreshSelection();
}

// The free notification moves with the pointer: without it FComponent would dangle once the
// component is destroyed elsewhere.
void TCustomInspectorList::SetComponent(TComponent* Value) {
  if (Value == FComponent) return;
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponent = Value;
  if (Value) Value->FreeNotification(this);
  Refresh();
}

void TCustomInspectorList::SetDesigner(TqFormDesigner* Value) {
  if (Value == FDesigner) return;
  if (FDesigner) FDesigner->RemoveFreeNotification(this);
  FDesigner = Value;
  if (Value) Value->FreeNotification(this);
  Refresh();
}

// There is no early return for an equal value, since the call also switches the selector to
// tsCustom and that alone can change the rows.
void TCustomInspectorList::SetTypeKinds(TTypeKinds Value) {
  FTypeKinds = Value;
  FTypeSelector = tsCustom;
  Refresh();
}

void TCustomInspectorList::SetTypeSelector(TTypeSelector Value) {
  if (Value == FTypeSelector) return;
  FTypeSelector = Value;
  Refresh();
}

void TCustomInspectorList::SetByCategories(Boolean Value) {
  if (Value == FByCategories) return;
  FByCategories = Value;
  Refresh();
}

void TCustomInspectorList::SetExpandRefs(Boolean Value) {
  if (Value == FExpandRefs) return;
  FExpandRefs = Value;
  Refresh();
}

void TCustomInspectorList::SetShowReadOnly(Boolean Value) {
  if (Value == FShowReadOnly) return;
  FShowReadOnly = Value;
  Refresh();
}

// When the kinds in force already contain tkClass, references are shown either way and no refill
// is needed.
void TCustomInspectorList::SetIncludeRefs(Boolean Value) {
  if (Value == FIncludeRefs) return;
  FIncludeRefs = Value;
  // The filter in force decides: on the events page the stored kinds are not used.
  if (!EffectiveTypeKinds().Contains(tkClass)) Refresh();
}

// Affects only how values are painted, so a repaint is enough and the rows stay.
void TCustomInspectorList::SetMarkNonDefault(Boolean Value) {
  if (Value == FMarkNonDefault) return;
  FMarkNonDefault = Value;
  Invalidate();
}

void TCustomInspectorList::SetReadOnly(Boolean Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateEditor();
}

void TCustomInspectorList::SetDefPropNameDraw(Boolean Value) {
  if (Value == FDefPropNameDraw) return;
  FDefPropNameDraw = Value;
  Invalidate();
}

void TCustomInspectorList::SetColour(Integer Index, TColor Value) {
  if (Index < 0 || Index >= icColourCount) return;
  FColours[Index] = Value;
  // A read-only editor takes the list's own colour in UpdateEditor, so the new one waits until the
  // mode is switched back.
  if (Index == icEditBackGround && Editor && !FReadOnly) Editor->SetColor(Value);
  if (Index == icEditValue && Editor) Editor->Font()->SetColor(Value);
  Invalidate();
}

// The alignment is kept in the editor itself: without one the getter answers taLeftJustify and the
// setter has no effect.
TAlignment TCustomInspectorList::GetPopupListAlign() const { return Editor ? Editor->GetListAlign() : taLeftJustify; }

void TCustomInspectorList::SetPopupListAlign(TAlignment Value) {
  if (Editor) Editor->SetListAlign(Value);
}

// Loading TypeKinds runs SetTypeKinds, which forces tsCustom, so the set is stored only when that
// is the selector anyway.
Boolean TCustomInspectorList::IsTypeKindsStored() const { return FTypeSelector == tsCustom; }

void TInspectorList::RegisterMembers() {
  using L = TCustomInspectorList;
  // The colour properties share GetColour and SetColour, and Index tells them which entry of
  // FColours is meant. Each Default must equal the value the constructor sets, because a property
  // at its default is not stored.
  Published<TInspectorList>()
      .Property(u"Align", &TControl::GetAlign, &TControl::SetAlign, Default(alNone))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"Component", &L::GetComponent, &L::SetComponent)
      .Property(u"Designer", &L::GetDesignerComponent, &L::SetDesigner)
      .Property(u"MarkNonDefault", &L::GetMarkNonDefault, &L::SetMarkNonDefault, Default(true))
      .Property(u"TypeKinds", &L::GetTypeKinds, &L::SetTypeKinds, TypeInfoOf(u"TTypeKinds"),
                Stored(&L::IsTypeKindsStored))
      .Property(u"TypeSelector", &L::GetTypeSelector, &L::SetTypeSelector, Default(tsProperties))
      .Property(u"SplitPos", &TDualList::GetSplitPos, &TDualList::SetSplitPos)
      .Property(u"ItemIndex", &TDualList::GetItemIndex, &L::SetItemIndex, Default(0))
      .Property(u"ItemHeight", &TDualList::GetItemHeight, &TDualList::SetItemHeight, Default(17))
      .Property(u"TopItem", &TDualList::GetTopItem, &TDualList::SetTopItem, Default(0))
      .Property(u"ShowGrid", &TDualList::GetShowGrid, &TDualList::SetShowGrid, Default(true))
      .Property(u"EditorVisible", &TDualList::GetEditorVisible, &TDualList::SetEditorVisible, Default(true))
      .Property(u"BorderStyle", &TDualList::GetBorderStyle, &TDualList::SetBorderStyle, Default(bsNone))
      .Property(u"ShowSelFrame", &TDualList::GetShowSelFrame, &TDualList::SetShowSelFrame, Default(false))
      .Property(u"FoldingIcon", &TCustomPropList::GetFoldingIcon, &TCustomPropList::SetFoldingIcon)
      .Property(u"ShowGutter", &TCustomPropList::GetShowGutter, &TCustomPropList::SetShowGutter, Default(true))
      .Property(u"cGutter", &TCustomPropList::GetcGutter, &TCustomPropList::SetcGutter, TypeInfoOf(u"TColor"),
                Default(clInfoBk))
      .Property(u"cGutterBnd", &TCustomPropList::GetcGutterBnd, &TCustomPropList::SetcGutterBnd,
                TypeInfoOf(u"TColor"), Default(clGray))
      .Property(u"cHighlight", &TCustomPropList::GetcHighlight, &TCustomPropList::SetcHighlight,
                TypeInfoOf(u"TColor"), Default(clHighlight))
      .Property(u"cHighlightText", &TCustomPropList::GetcHighlightText, &TCustomPropList::SetcHighlightText,
                TypeInfoOf(u"TColor"), Default(clHighlightText))
      .Property(u"ShowReadOnly", &L::GetShowReadOnly, &L::SetShowReadOnly, Default(false))
      .Property(u"ExpandRefs", &L::GetExpandRefs, &L::SetExpandRefs, Default(true))
      .Property(u"ByCategories", &L::GetByCategories, &L::SetByCategories, Default(false))
      .Property(u"IncludeRefs", &L::GetIncludeRefs, &L::SetIncludeRefs, Default(true))
      .Property(u"ReadOnly", &L::GetReadOnly, &L::SetReadOnly, Default(false))
      .Property(u"PopupListAlign", &L::GetPopupListAlign, &L::SetPopupListAlign, TypeInfoOf(u"TAlignment"),
                Default(taLeftJustify))
      .Property(u"DefPropNameDraw", &L::GetDefPropNameDraw, &L::SetDefPropNameDraw, Default(false))
      .Property(u"cEditBackGround", &L::GetColour, &L::SetColour, Index(icEditBackGround), TypeInfoOf(u"TColor"),
                Default(clWindow))
      .Property(u"cEditValue", &L::GetColour, &L::SetColour, Index(icEditValue), TypeInfoOf(u"TColor"),
                Default(clWindowText))
      .Property(u"cPropName", &L::GetColour, &L::SetColour, Index(icPropName), TypeInfoOf(u"TColor"),
                Default(clBtnText))
      .Property(u"cPropReadOnly", &L::GetColour, &L::SetColour, Index(icPropReadOnly), TypeInfoOf(u"TColor"),
                Default(clBtnText))
      .Property(u"cPropReference", &L::GetColour, &L::SetColour, Index(icPropReference), TypeInfoOf(u"TColor"),
                Default(TColor(0x000080)))
      .Property(u"cSubProperty", &L::GetColour, &L::SetColour, Index(icSubProperty), TypeInfoOf(u"TColor"),
                Default(TColor(0x008000)))
      .Property(u"cPropValue", &L::GetColour, &L::SetColour, Index(icPropValue), TypeInfoOf(u"TColor"),
                Default(TColor(0x800000)))
      .Property(u"cCategories", &L::GetColour, &L::SetColour, Index(icCategories), TypeInfoOf(u"TColor"),
                Default(TColor(0x800080)))
      .Property(u"cDefValues", &L::GetColour, &L::SetColour, Index(icDefValues), TypeInfoOf(u"TColor"),
                Default(TColor(0x800000)))
      .Event(u"OnDrawPropCell", &TCustomPropList::OnDrawPropCell)
      .Event(u"OnGetCellParams", &TCustomPropList::OnGetCellParams)
      .Event(u"OnPropListUpdated", &L::OnPropListUpdated)
      .Event(u"OnAcceptCategory", &L::OnAcceptCategory)
      .Event(u"OnSetPropValueA", &L::OnSetPropValueA)
      .Event(u"OnSetPropValueW", &L::OnSetPropValueW);
}

void vfcPropCtrl_Initialize() {
  // The set type may have been declared elsewhere, so it and its element type are declared only if
  // absent. The names must follow the order of the enumeration, from tkUnknown on.
  if (!TypeInfoOf(u"TTypeKinds")) {
    PTypeInfo Kind = TypeInfoOf(u"TTypeKind");
    if (!Kind)
      Kind = DeclareEnumType<TTypeKind>(u"TTypeKind",
                                        {u"tkUnknown", u"tkInteger", u"tkChar", u"tkEnumeration", u"tkFloat",
                                         u"tkString", u"tkSet", u"tkClass", u"tkMethod", u"tkWChar", u"tkLString",
                                         u"tkWString", u"tkVariant", u"tkArray", u"tkRecord", u"tkInterface",
                                         u"tkInt64", u"tkDynArray"},
                                        u"TypInfo");
    DeclareSetType<TTypeKinds>(u"TTypeKinds", Kind);
  }
  DeclareEnumType<TTypeSelector>(u"TTypeSelector", {u"tsProperties", u"tsEvents", u"tsCustom"}, u"vfcPropCtrl");
  // Comes after the type declarations, since the published properties look up their types by name.
  RegisterClass(TInspectorList::StaticClass());
}
