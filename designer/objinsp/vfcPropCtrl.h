// The object inspector: a property list whose rows are the design-time
// properties of the designer's selection (or of one fixed component), grouped
// under the property categories when asked, with class properties and component
// references expanding into sub-rows, and the selected row's value edited in an
// embedded TCustomPropertyEdit.
//
// The inspector follows the designers by listening to the DesignerManager; a
// fill is made only by SetSelection, and each fill keeps the user's view (open
// rows, top row, selected path) through the root's saved state.
//
// Ownership: a TPropertyNode holds its property editor by a shared reference;
// the editors keep plain pointers to the selected items, so the list is emptied
// (and the value editor unbound) before a shown component goes.
#pragma once

#include <vector>

#include "designer/objinsp/vfcPropEdit.h"
#include "designer/objinsp/vqDlList.h"
#include "designer/objinsp/vqHintHelper.h"
#include "platform/designtime/PropertyCategories.h"

class TqFormDesigner;

class TPropertyNode : public TPropertyItem {
  ZEL_DECLARE_CLASS(TPropertyNode, TPropertyItem)
  TPropertyNode(const IPropertyPtr& AProp, const String& DisplayName);
  String GetName() override;
  Boolean CanExpand() override;
  IPropertyPtr Prop;
};

class TCategoryNode : public TPropertyItem {
  ZEL_DECLARE_CLASS(TCategoryNode, TPropertyItem)
  TCategoryNode(TPropertyCategory* ACategory, const String& Name);
  String GetName() override;
  // Collapsing a category keeps its rows.
  void Clear() override {}
  Boolean CanExpand() override { return Count() > 0; }
  Boolean HasValue() override { return false; }
  TPropertyCategory* Category;
};

class TCustomInspectorList;

class TPropertyNodes : public TPropListRoot {
  ZEL_DECLARE_CLASS(TPropertyNodes, TPropListRoot)
  explicit TPropertyNodes(TCustomInspectorList* AOwner);
  void ExpandItem(TPropertyItem* Item) override;
  // Builds the rows for the selection S as D edits it (see TCustomInspectorList).
  void FillProperties(IDesignerSelections* S, IDesigner* D);
  void AddProperty(const IPropertyPtr& Prop);

  TPersistent* FirstSelected = nullptr;
  IDesigner* Designer = nullptr;
  TPropertyItem* ExpandingNode = nullptr;
  TCategoryNode* MiscNode = nullptr;

 private:
  TCustomInspectorList* Inspector() const;
};

enum TTypeSelector : Byte { tsProperties, tsEvents, tsCustom };

ZEL_EVENT_TYPE(TAcceptCategoryEvent,
               u"procedure(Sender: TObject; var CategoryName: WideString; var Accept: Boolean) of object",
               void(TObject* Sender, String& CategoryName, Boolean& Accept))
ZEL_EVENT_TYPE(TOnInspSetPropValueEventA,
               u"procedure(Sender: TObject; Node: TPropertyNode; var Value: String) of object",
               void(TObject* Sender, TPropertyNode* Node, String& Value))
ZEL_EVENT_TYPE(TOnInspSetPropValueEventW,
               u"procedure(Sender: TObject; Node: TPropertyNode; var Value: WideString) of object",
               void(TObject* Sender, TPropertyNode* Node, String& Value))
// Interface-typed parameters: plain C++ callbacks.
using TAcceptPropertyEvent = std::function<void(const IPropertyPtr& PropEdit, String& PropName, Boolean& Accept)>;
using TGetPropReadonlyEvent = std::function<void(TObject* Sender, const IPropertyPtr& PropEdit, Boolean& IsReadOnly)>;
using TChangeSelectionEvent = std::function<void(TObject* Sender, IDesignerSelections*& Selection)>;

// Colour slots, in the order of the published cXxx properties.
enum : Integer {
  icEditBackGround,
  icEditValue,
  icPropName,
  icPropReadOnly,
  icPropReference,
  icSubProperty,
  icPropValue,
  icCategories,
  icDefValues,
  icColourCount
};

class TCustomInspectorList : public TCustomPropList, public IDesignItemsNotify {
  ZEL_DECLARE_CLASS(TCustomInspectorList, TCustomPropList)
  using TCtorArg = TComponent*;
  explicit TCustomInspectorList(TComponent* AOwner);
  ~TCustomInspectorList() override;

  void WndProc(TMessage& Message) override;
  void UpdateEditor() override;
  void SetItemIndex(Integer Value) override;

  TCustomPropertyEdit* PropEditor() const { return static_cast<TCustomPropertyEdit*>(Editor); }
  TPropertyNodes* Nodes() const { return static_cast<TPropertyNodes*>(FRoot); }

  // Fills the list from Sel (nullptr empties it).
  void SetSelection(IDesignerSelections* Sel);
  void RefreshSelection();
  void RefreshValues();
  void ApplyEditor();
  IDesigner* GetDesigner();
  TTypeKinds EffectiveTypeKinds() const;
  virtual Boolean IsPropReadOnly(const IPropertyPtr& Prop);
  Boolean AcceptProperty(const IPropertyPtr& Prop, String& Name);

  TComponent* GetComponent() const { return FComponent; }
  void SetComponent(TComponent* Value);
  TqFormDesigner* GetDesignerComponent() const { return FDesigner; }
  void SetDesigner(TqFormDesigner* Value);
  TTypeKinds GetTypeKinds() const { return FTypeKinds; }
  void SetTypeKinds(TTypeKinds Value);
  TTypeSelector GetTypeSelector() const { return FTypeSelector; }
  void SetTypeSelector(TTypeSelector Value);
  Boolean GetByCategories() const { return FByCategories; }
  void SetByCategories(Boolean Value);
  Boolean GetExpandRefs() const { return FExpandRefs; }
  void SetExpandRefs(Boolean Value);
  Boolean GetShowReadOnly() const { return FShowReadOnly; }
  void SetShowReadOnly(Boolean Value);
  Boolean GetIncludeRefs() const { return FIncludeRefs; }
  void SetIncludeRefs(Boolean Value);
  Boolean GetMarkNonDefault() const { return FMarkNonDefault; }
  void SetMarkNonDefault(Boolean Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  Boolean GetDefPropNameDraw() const { return FDefPropNameDraw; }
  void SetDefPropNameDraw(Boolean Value);
  TColor GetColour(Integer Index) const { return Index >= 0 && Index < icColourCount ? FColours[Index] : clNone; }
  void SetColour(Integer Index, TColor Value);
  TAlignment GetPopupListAlign() const;
  Boolean IsTypeKindsStored() const;
  void SetPopupListAlign(TAlignment Value);

  // The names of the categories that have rows for the current selection.
  const std::vector<String>& Categories() const { return FCategories; }
  // The shown persistents, in reverse order of the selection.
  const std::vector<TPersistent*>& Selected() const { return FSelected; }
  TvqHintHelper* HintHelper() const { return FHintHelper; }

  TAcceptPropertyEvent OnAcceptProperty;
  TAcceptCategoryEvent OnAcceptCategory;
  TNotifyEvent OnPropListUpdated;
  TNotifyEvent OnEditorChange;
  TGetPropReadonlyEvent OnGetPropReadOnly;
  TChangeSelectionEvent OnChangeSelection;
  TOnInspSetPropValueEventA OnSetPropValueA;
  TOnInspSetPropValueEventW OnSetPropValueW;

  // IDesignItemsNotify
  void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemInserted(IDesigner*, TPersistent*) override {}
  void ItemsModified(IDesigner* ADesigner) override;
  void SelectionChanged(IDesigner* ADesigner, IDesignerSelections* ASelection) override;
  void DesignerOpened(IDesigner* ADesigner, Boolean AResurrecting) override;
  void DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) override;

 protected:
  friend class TPropertyNodes;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TPropListRoot* CreateRoot() override;
  TCustomEditEx* CreateEditor() override;
  void GetCellParams(TPropertyItem* Node, TCellType CellType, TAlignment& Alignment) override;
  void DrawCell(const TRect& R, TPropertyItem* Node, TCellType CellType, TAlignment Alignment) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

  // Whether a notification of ADesigner concerns this inspector.
  Boolean Follows(IDesigner* ADesigner);
  void EditorChange(TObject* Sender);
  void HookValueA(TObject* Sender, String& Value);
  void HookValueW(TObject* Sender, String& Value);
  void AnswerHint(TMessage& Message);
  void Refresh();
  String ValueText(const IPropertyPtr& Prop);

  TComponent* FComponent = nullptr;
  TqFormDesigner* FDesigner = nullptr;
  TTypeKinds FTypeKinds;
  std::vector<String> FCategories;
  Boolean FByCategories = false;
  Boolean FExpandRefs = true;
  Boolean FShowReadOnly = false;
  Boolean FIncludeRefs = true;
  TColor FColours[icColourCount];
  Boolean FMarkNonDefault = true;
  std::vector<TPersistent*> FSelected;
  Boolean FReadOnly = false;
  Boolean FDefPropNameDraw = false;
  TTypeSelector FTypeSelector = tsProperties;
  TvqHintHelper* FHintHelper = nullptr;
};

class TInspectorList : public TCustomInspectorList {
  ZEL_DECLARE_CLASS(TInspectorList, TCustomInspectorList)
  using TCustomInspectorList::TCustomInspectorList;
  static void RegisterMembers();
};

// Whether Prop edits a component reference, and the component it refers to.
Boolean IsReferenceProp(const IPropertyPtr& Prop);
TComponent* ReferencedComponent(const IPropertyPtr& Prop);

void vfcPropCtrl_Initialize();
