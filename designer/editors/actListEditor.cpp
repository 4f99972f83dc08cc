/*
 * Runs the design window that edits an action list, with a category list, the actions of the
 * chosen category, a tree of registered action classes and a repository of reusable actions.
 * Changes are made on the action list itself, then PostSync queues a message that either rebuilds
 * the views or passes the selection to the designer. FSelectedActions carries the selection across
 * rebuilds, and FUpdateLock silences change events raised by the window's own updates. The
 * repository module is shared by the open editors, loaded by the first and saved by
 * CloseActionRepository, which must free the editors before the module.
 */
#include "designer/editors/actListEditor.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/classes/IniFiles.h"
#include "platform/classes/Streams.h"
#include "platform/designtime/ActnEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TActionListEditor, u"actListEditor")
ZEL_IMPLEMENT_CLASS(TActionListCmpEditor, u"actListEditor")

namespace {

const char16_t* const kSection = u"Action List Editor";
const char16_t* const kNoCategory = u"(No Category)";
const char16_t* const kAllActions = u"(All Actions)";
const char16_t* const kRepositoryFile = u"ActionsRespository.dfm";

// A function-local static is built on first use, so the list does not depend on the initialization
// order of other units. The entries are not owned: editors add themselves on construction and
// leave on destruction.
std::vector<TActionListEditor*>& EditorList() {
  static std::vector<TActionListEditor*> L;
  return L;
}

// Shared by all editors; created by the first one, written when the unit ends.
TDataModule* RepositoryModule = nullptr;

template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const String& Name) {
  auto* C = new T(Owner);
  C->SetName(Name);
  // Only controls have a parent. For components such as actions or image lists this branch is not
  // compiled, and Parent is ignored.
  if constexpr (std::is_base_of_v<TControl, T>)
    if (Parent) C->SetParent(Parent);
  return C;
}

// AsData and FromData carry small category codes in the object slots of the category list. The
// slots hold numbers, not objects, so nothing may dereference or free them.
void* AsData(Integer Code) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(Code)); }
Integer FromData(TObject* O) { return static_cast<Integer>(reinterpret_cast<std::intptr_t>(O)); }

// Gives actions without a category a visible heading. Code that reads a category back from a tree
// node must turn this text into an empty string again.
String CategoryText(const String& C) { return C.empty() ? String(kNoCategory) : C; }

// Both images drawn on bitmaps of the list's size, compared pixel by pixel.
bool SameImage(TCustomImageList* Images, Integer A, Integer B) {
  TBitmap BA, BB;
  Images->GetBitmap(A, &BA);
  Images->GetBitmap(B, &BB);
  for (Integer Y = 0; Y < Images->GetHeight(); ++Y)
    for (Integer X = 0; X < Images->GetWidth(); ++X)
      if (BA.Canvas()->Pixels(X, Y) != BB.Canvas()->Pixels(X, Y)) return false;
  return true;
}

TCustomAction* AsCustom(TObject* O) { return dynamic_cast<TCustomAction*>(O); }

// Holds the editor's update lock for a scope (released on exceptions too).
struct TLockScope {
  // The lock is a counter, not a flag, so scopes can nest: RebuildCategories, RebuildActions and
  // RestoreSelection each take one, and events stay silent until the outermost ends.
  explicit TLockScope(Integer& ALock) : Lock(ALock) { ++Lock; }
  ~TLockScope() { --Lock; }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;
  Integer& Lock;
};

// Ends a list's or tree's update for a scope.
template <class T>
struct TUpdateScope {
  explicit TUpdateScope(T* AItems) : Items(AItems) { Items->BeginUpdate(); }
  ~TUpdateScope() { Items->EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;
  T* Items;
};

}  // namespace

// When set, both the repository file and the layout file are looked for here. It is read at each
// use, so it must be set before the first editor opens and kept until the repository is closed.
String ActionEditorDirectory;

namespace {
// The program's directory, or ActionEditorDirectory when set (with a delimiter).
String SettingsDirectory() {
  if (ActionEditorDirectory.empty()) return ExtractFilePath(Application->ExeName());
  return IncludeTrailingPathDelimiter(ActionEditorDirectory);
}
}  // namespace

String ActionRepositoryFileName() { return SettingsDirectory() + kRepositoryFile; }

// ---- Construction -------------------------------------------------------------------

TActionListEditor::TActionListEditor(TComponent* AOwner) : TDesignWindow(AOwner) {
  // Registers the window so that FindActionListEditor can find it and CloseActionRepository can
  // free it.
  EditorList().push_back(this);
  SetCaption(u"Action List Editor");
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  // With key preview the form receives typed characters before the focused control does, which
  // lets FormKeyPress hand them to the inspector.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetWidth(537);
  SetHeight(343);
  OnClose = Bind(this, &TActionListEditor::FormClose);
  OnKeyPress = Bind(this, &TActionListEditor::FormKeyPress);

  ImageList1 = Make<TImageList>(this, nullptr, u"ImageList1");
  ActionList1 = Make<TActionList>(this, nullptr, u"ActionList1");
  ActionList1->SetImages(ImageList1);
  auto MakeAction = [this](const String& Name, const String& Caption, const String& Hint,
                           void (TActionListEditor::*Execute)(TObject*), void (TActionListEditor::*Update)(TObject*)) {
    auto* A = Make<TAction>(this, nullptr, Name);
    A->SetCaption(Caption);
    A->SetHint(Hint);
    A->SetActionList(ActionList1);
    A->SetOnExecute(Bind(this, Execute));
    // An action without an update handler, such as actNew, is not enabled or disabled from here.
    // Its execute path must cope with a missing action list itself.
    if (Update) A->OnUpdate = Bind(this, Update);
    return A;
  };
  using E = TActionListEditor;
  actNew = MakeAction(u"actNew", u"New Action", u"Add new action", &E::NewExecute, nullptr);
  actDelete = MakeAction(u"actDelete", u"Delete", u"Delete selected actions", &E::DeleteExecute, &E::SelectedUpdate);
  actMoveUp = MakeAction(u"actMoveUp", u"Move Up", u"Move action up", &E::MoveUpExecute, &E::MoveUpUpdate);
  actMoveDown = MakeAction(u"actMoveDown", u"Move Down", u"Move action down", &E::MoveDownExecute, &E::MoveDownUpdate);
  actCut = MakeAction(u"actCut", u"Cut", u"Cut selected actions to clipboard", &E::CutExecute, &E::SelectedUpdate);
  actCopy = MakeAction(u"actCopy", u"Copy", u"Copy selected actions to clipboard", &E::CopyExecute, &E::SelectedUpdate);
  actPaste = MakeAction(u"actPaste", u"Paste", u"Paste actions to clipboard", &E::PasteExecute, &E::PasteUpdate);
  actSelectAll = MakeAction(u"actSelectAll", u"Select All", u"Select all actions", &E::SelectAllExecute,
                            &E::SelectAllUpdate);
  actCopyStandard = MakeAction(u"actCopyStandard", u"New Standard Action", u"Add new standard action",
                               &E::CopyStandardExecute, &E::CopyStandardUpdate);
  actShowToolbar = MakeAction(u"actShowToolbar", u"Toolbar", u"", &E::ShowToolbarExecute, &E::ShowToolbarUpdate);
  actShowCaptions =
      MakeAction(u"actShowCaptions", u"Action Captions", u"", &E::ShowCaptionsExecute, &E::ShowCaptionsUpdate);
  actDelRepository =
      MakeAction(u"actDelRepository", u"Delete", u"", &E::DelRepositoryExecute, &E::RepositoryNodeUpdate);
  actCopyRepository =
      MakeAction(u"actCopyRepository", u"Copy from Repository", u"", &E::CopyRepositoryExecute, &E::RepositoryNodeUpdate);
  actExpandAll = MakeAction(u"actExpandAll", u"Expand All", u"", &E::ExpandAllExecute, &E::ExpandUpdate);
  acCollapseAll = MakeAction(u"acCollapseAll", u"Collapse All", u"", &E::CollapseAllExecute, &E::ExpandUpdate);

  ToolBar1 = Make<TToolBar>(this, this, u"ToolBar1");
  ToolBar1->SetImages(ImageList1);
  ToolBar1->SetShowHint(true);
  {
    // Buttons are laid out left to right in the order they are parented; a nil
    // entry is a separator.
    TAction* Buttons[] = {actNew, actCopyStandard, nullptr, actCut, actCopy, actPaste, actDelete,
                          nullptr, actMoveUp, actMoveDown};
    // Separators are counted too, so the third button, a separator, is ToolButton3 and the Cut
    // button is ToolButton4.
    Integer N = 0;
    for (TAction* A : Buttons) {
      auto* B = Make<TToolButton>(this, nullptr, u"ToolButton" + IntToStr(++N));
      if (A)
        B->SetAction(A);
      else
        B->SetStyle(tbsSeparator);
      B->SetLeft(ToolBar1->ClientWidth());
      B->SetParent(ToolBar1);
    }
  }

  // Builds a heading that also shows focus. Its colour is set by UpdateLabelColours from the
  // control assigned with SetFocusControl, so each heading needs that link, made further down once
  // the controls exist.
  auto MakeLabel = [this](TWinControl* Parent, const String& Name, const String& Caption) {
    auto* L = Make<TLabel>(this, Parent, Name);
    L->SetAutoSize(false);
    L->SetHeight(16);
    L->SetAlign(alTop);
    L->SetAlignment(taCenter);
    L->SetCaption(Caption);
    L->GetFont()->SetColor(clWhite);
    L->GetFont()->SetStyle({fsBold});
    L->SetColor(clInactiveCaption);
    L->OnClick = Bind(this, &TActionListEditor::LabelClick);
    return L;
  };
  // TVRes is not wired through this helper, since entering and leaving it must also move the
  // designer's selection. Its own handlers update the headings as well.
  auto WireFocus = [this](TWinControl* C) {
    C->OnEnter = Bind(this, &TActionListEditor::ListFocusChanged);
    C->OnExit = Bind(this, &TActionListEditor::ListFocusChanged);
  };

  PnlCategories = Make<TPanel>(this, this, u"PnlCategories");
  PnlCategories->SetCaption(String());
  PnlCategories->SetWidth(130);
  PnlCategories->SetAlign(alLeft);
  Label3 = MakeLabel(PnlCategories, u"Label3", u"&Categories");
  CatList = Make<TListBox>(this, PnlCategories, u"CatList");
  CatList->SetAlign(alClient);
  CatList->SetItemHeight(13);
  CatList->OnClick = Bind(this, &TActionListEditor::CatListClick);
  CatList->OnDragOver = Bind(this, &TActionListEditor::CategoriesDragOver);
  CatList->OnDragDrop = Bind(this, &TActionListEditor::CategoriesDragDrop);
  WireFocus(CatList);

  PnlResources = Make<TPanel>(this, this, u"PnlResources");
  PnlResources->SetCaption(String());
  PnlResources->SetWidth(170);
  PnlResources->SetAlign(alRight);
  PnlRespository = Make<TPanel>(this, PnlResources, u"PnlRespository");
  PnlRespository->SetCaption(String());
  PnlRespository->SetHeight(120);
  PnlRespository->SetAlign(alBottom);
  Splitter1 = Make<TSplitter>(this, PnlResources, u"Splitter1");
  Splitter1->SetAlign(alBottom);
  Label2 = MakeLabel(PnlResources, u"Label2", u"&Standard Actions");
  TV = Make<TTreeView>(this, PnlResources, u"TV");
  TV->SetAlign(alClient);
  TV->SetReadOnly(true);
  TV->SetDragMode(dmAutomatic);
  TV->OnDblClick = Bind(this, &TActionListEditor::TVDblClick);
  TV->OnStartDrag = Bind(this, &TActionListEditor::TreeStartDrag);
  WireFocus(TV);
  Label4 = MakeLabel(PnlRespository, u"Label4", u"&Repository");
  TVRes = Make<TTreeView>(this, PnlRespository, u"TVRes");
  TVRes->SetAlign(alClient);
  TVRes->SetReadOnly(true);
  TVRes->SetDragMode(dmAutomatic);
  TVRes->OnChange = Bind(this, &TActionListEditor::TVResChange);
  TVRes->OnEnter = Bind(this, &TActionListEditor::TVResEnter);
  TVRes->OnExit = Bind(this, &TActionListEditor::TVResExit);
  TVRes->OnKeyDown = Bind(this, &TActionListEditor::TVResKeyDown);
  TVRes->OnDragOver = Bind(this, &TActionListEditor::RepositoryDragOver);
  TVRes->OnDragDrop = Bind(this, &TActionListEditor::RepositoryDragDrop);
  TVRes->OnStartDrag = Bind(this, &TActionListEditor::TreeStartDrag);

  Panel1 = Make<TPanel>(this, this, u"Panel1");
  Panel1->SetCaption(String());
  Panel1->SetAlign(alClient);
  Label1 = MakeLabel(Panel1, u"Label1", u"&Actions");
  ActList = Make<TListView>(this, Panel1, u"ActList");
  ActList->SetAlign(alClient);
  ActList->SetViewStyle(vsList);
  ActList->SetMultiSelect(true);
  ActList->SetReadOnly(true);
  ActList->SetDragMode(dmAutomatic);
  // The chosen rows stay visible while the user works in the inspector or in one of the trees.
  ActList->SetHideSelection(false);
  ActList->OnChange = Bind(this, &TActionListEditor::ActListChange);
  ActList->OnDblClick = Bind(this, &TActionListEditor::ActListDblClick);
  ActList->OnKeyDown = Bind(this, &TActionListEditor::ActListKeyDown);
  ActList->OnDragOver = Bind(this, &TActionListEditor::ActionsDragOver);
  ActList->OnDragDrop = Bind(this, &TActionListEditor::ActionsDragDrop);
  WireFocus(ActList);
  Label1->SetFocusControl(ActList);
  Label2->SetFocusControl(TV);
  Label3->SetFocusControl(CatList);
  Label4->SetFocusControl(TVRes);

  // A null entry becomes a separator line. The menu items are driven by the same actions as the
  // tool bar, so their enabled state comes from the same update handlers.
  auto MakeMenu = [this](const String& Name, std::initializer_list<TAction*> Items) {
    auto* M = Make<TPopupMenu>(this, nullptr, Name);
    for (TAction* A : Items) {
      auto* I = new TMenuItem(this);
      if (A)
        I->SetAction(A);
      else
        I->SetCaption(u"-");
      M->GetItems()->Add(I);
    }
    return M;
  };
  PopupMenu1 = MakeMenu(u"PopupMenu1", {actNew, actCopyStandard, nullptr, actCut, actCopy, actPaste, actDelete,
                                        nullptr, actSelectAll, nullptr, actShowCaptions, actShowToolbar});
  PopupMenu2 = MakeMenu(u"PopupMenu2",
                        {actCopyRepository, nullptr, actExpandAll, acCollapseAll, nullptr, actDelRepository});
  PopupMenu3 = MakeMenu(u"PopupMenu3", {actCopyStandard, nullptr, actExpandAll, acCollapseAll});
  ActList->SetPopupMenu(PopupMenu1);
  TVRes->SetPopupMenu(PopupMenu2);
  TV->SetPopupMenu(PopupMenu3);

  // Both trees must be filled before LoadLayout, which restores expansion and selection by looking
  // up node texts.
  FillStandardActions();
  LoadRepository();
  LoadLayout();
}

// The window's own controls go before the destructor runs (the form frees what it
// owns first), so the views are unhooked here: their items point at actions, and
// their last changes must not reach an editor that is going.
void TActionListEditor::BeforeDestruction() {
  FDestroying = true;
  // The window leaves the registry before teardown starts, so that no lookup can return it while
  // it is being destroyed. The erase in the destructor then finds nothing and does no harm.
  std::erase(EditorList(), this);
  if (FActionList) FActionList->RemoveFreeNotification(this);
  ActList->OnChange = TLVChangeEvent();
  TVRes->OnChange = TTVChangedEvent();
  TDesignWindow::BeforeDestruction();
}

TActionListEditor::~TActionListEditor() { std::erase(EditorList(), this); }

// ---- The edited list ----------------------------------------------------------------

void TActionListEditor::SetActionList(TCustomActionList* Value) {
  if (FActionList == Value) return;
  // Ends the notification from the old list, whose removal no longer concerns this window.
  if (FActionList) FActionList->RemoveFreeNotification(this);
  FActionList = Value;
  if (Value) {
    // Asks to be told when the list is freed. Notification relies on this to clear FActionList and
    // close the window.
    Value->FreeNotification(this);
    ActList->SetSmallImages(Value->Images());
    if (Value->Owner()) SetCaption(Value->Owner()->Name() + u"." + Value->Name());
    RebuildCategories();
  } else {
    ActList->SetSmallImages(nullptr);
    // With no list the category loop does not run, so this empties both the category and the
    // action view.
    RebuildCategories();
  }
}

// Reacts to components being freed. Losing the edited list closes the window, and losing a single
// action only removes it from the remembered selection.
void TActionListEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TDesignWindow::Notification(AComponent, Operation);
  if (Operation != opRemove || FDestroying) return;
  if (AComponent == FActionList) {
    // The pointer is cleared before Close, so FormClose does not try to select the freed list. The
    // rows go too, because their data points at its actions.
    FActionList = nullptr;
    FSelectedActions.clear();
    ActList->GetItems()->Clear();
    Close();
    return;
  }
  if (auto* A = dynamic_cast<TContainedAction*>(AComponent)) std::erase(FSelectedActions, A);
}

// Captions exist only on custom actions. Other contained actions show their component name even
// when captions are switched on.
String TActionListEditor::DisplayName(TContainedAction* A) const {
  if (FShowCaptions)
    if (auto* C = AsCustom(A)) return C->GetCaption();
  return A->Name();
}

// Returns -1 for an index outside the list. Named categories have a null object slot, so they come
// back as code 0, which callers compare with ccNamed.
Integer TActionListEditor::CategoryCode(Integer Index) {
  if (Index < 0 || Index >= CatList->GetItems()->Count()) return -1;
  return FromData(CatList->GetItems()->Objects(Index));
}

// The special entries give an empty string, so an action created while all actions are shown gets
// no category.
String TActionListEditor::CurrentCategory() {
  const Integer I = CatList->GetItemIndex();
  return CategoryCode(I) == ccNamed ? CatList->GetItems()->Strings(I) : String();
}

// Collects the distinct categories of the list, refills the category view and keeps the chosen
// entry by its text, since its index may have moved. It ends by rebuilding the action rows, so
// callers need not do that themselves.
void TActionListEditor::RebuildCategories() {
  TLockScope Lock(FUpdateLock);
  const Integer Sel = CatList->GetItemIndex();
  const String Keep = Sel >= 0 ? CatList->GetItems()->Strings(Sel) : String();
  TStringList Names;
  // A sorted list with dupIgnore keeps one entry for each category, whatever the number of actions
  // in it. The duplicates rule takes effect only because the list is sorted.
  Names.SetSorted(true);
  Names.SetDuplicates(dupIgnore);
  bool NoCategory = false;
  for (Integer I = 0; FActionList && I < FActionList->ActionCount(); ++I) {
    const String& C = FActionList->Actions(I)->Category();
    if (C.empty())
      NoCategory = true;
    else
      Names.Add(C);
  }
  TStringList Entries;
  if (NoCategory) Entries.AddObject(kNoCategory, static_cast<TObject*>(AsData(ccNoCategory)));
  for (Integer I = 0; I < Names.Count(); ++I) Entries.AddObject(Names.Strings(I), nullptr);
  // The entry for all actions appears only with at least two others. With one category it would
  // show the same rows again.
  if (Entries.Count() > 1) Entries.AddObject(kAllActions, static_cast<TObject*>(AsData(ccAllActions)));
  CatList->GetItems()->Assign(&Entries);
  const Integer Found = CatList->GetItems()->IndexOf(Keep);
  // If the old entry has vanished, the first one is chosen, or -1 when the list is empty. For
  // example, when the last action of a category is deleted the view moves to the top entry.
  CatList->SetItemIndex(Found >= 0 ? Found : (Entries.Count() > 0 ? 0 : -1));
  RebuildActions();
}

// Refills the rows with the actions that match the chosen category, in the order of the action
// list. Each row holds a plain pointer to its action, so the rows must be rebuilt or removed when
// an action goes away.
void TActionListEditor::RebuildActions() {
  TLockScope Lock(FUpdateLock);
  TListItems* Items = ActList->GetItems();
  // Declared after the lock, so it is destroyed first: the list's update ends while change events
  // are still ignored.
  TUpdateScope<TListItems> Update(Items);
  Items->Clear();
  const Integer Cat = CatList->GetItemIndex();
  const Integer Code = CategoryCode(Cat);
  const String Text = Cat >= 0 ? CatList->GetItems()->Strings(Cat) : String();
  for (Integer I = 0; FActionList && Cat >= 0 && I < FActionList->ActionCount(); ++I) {
    TContainedAction* A = FActionList->Actions(I);
    // The special entries are recognised by code and not by text, so a real category with the same
    // text as a special entry is not mistaken for it.
    const bool Match = Code == ccAllActions || (Code == ccNoCategory && A->Category().empty()) ||
                       (Code == ccNamed && A->Category() == Text);
    if (!Match) continue;
    TListItem* Item = Items->Add();
    Item->SetCaption(DisplayName(A));
    Item->SetData(A);
    if (auto* C = AsCustom(A)) Item->SetImageIndex(C->GetImageIndex());
  }
  RestoreSelection();
}

// Marks the rows whose actions are in FSelectedActions. The pointers are only compared, so an
// action that is not shown in the current category is simply passed over.
void TActionListEditor::RestoreSelection() {
  TLockScope Lock(FUpdateLock);
  TListItems* Items = ActList->GetItems();
  TUpdateScope<TListItems> Update(Items);
  for (Integer I = 0; I < Items->Count(); ++I) {
    auto* A = static_cast<TContainedAction*>(Items->Item(I)->Data());
    Items->Item(I)->SetSelected(std::find(FSelectedActions.begin(), FSelectedActions.end(), A) !=
                                FSelectedActions.end());
  }
}

std::vector<TListItem*> TActionListEditor::SelectedItems() {
  std::vector<TListItem*> R;
  TListItems* Items = ActList->GetItems();
  for (Integer I = 0; I < Items->Count(); ++I)
    if (Items->Item(I)->Selected()) R.push_back(Items->Item(I));
  return R;
}

// Takes the selected rows as the new remembered selection and hands it to the designer. The vector
// is refilled from the view, so actions hidden by the category filter drop out of it.
void TActionListEditor::SelectionToDesigner() {
  FSelectedActions.clear();
  if (!FActionList) return;
  TDesignerSelections List;
  for (TListItem* Item : SelectedItems()) {
    auto* A = static_cast<TContainedAction*>(Item->Data());
    FSelectedActions.push_back(A);
    List.Add(A);
  }
  // With no row selected the action list itself is selected, so the inspector still has something
  // to show.
  if (List.Count() == 0) List.Add(FActionList);
  SetSelection(&List);
}

// ---- Synchronisation ---------------------------------------------------------------

void TActionListEditor::PostSync(Integer Flag) {
  // Merges the request with one already waiting. The larger flag wins, so a rebuild (1) is not
  // lost to a later selection request (0): with 1 queued and 0 arriving, one message with 1
  // remains.
  MSG Queued{};
  if (PeekMessage(&Queued, Handle(), SyncMessage, SyncMessage, PM_REMOVE))
    Flag = std::max<Integer>(Flag, static_cast<Integer>(Queued.wParam));
  PostMessage(Handle(), SyncMessage, static_cast<WPARAM>(Flag), 0);
}

void TActionListEditor::HandleSync(Integer Flag) {
  if (FUpdateLock > 0) {
    // The views are being changed, so the request goes back into the queue for a later turn
    // instead of being dropped.
    PostMessage(Handle(), SyncMessage, static_cast<WPARAM>(Flag), 0);
    return;
  }
  // A rebuild restores the rows from FSelectedActions, while the other request goes the opposite
  // way and reads the selection from the rows.
  if (Flag == 1)
    RebuildCategories();
  else
    SelectionToDesigner();
}

void TActionListEditor::WndProc(TMessage& Message) {
  if (Message.Msg == SyncMessage) {
    HandleSync(static_cast<Integer>(Message.WParam));
    return;
  }
  TDesignWindow::WndProc(Message);
}

// Only selection and other state changes matter here. Posting instead of acting at once lets a
// multiple selection, which raises an event for each row, settle into one update of the designer.
void TActionListEditor::ActListChange(TObject*, TListItem*, TItemChange Change) {
  if (FDestroying || FUpdateLock > 0 || Change != ctState) return;
  PostSync(0);
}

// Other windows may have changed the designer's selection in the meantime, so the rows chosen here
// are sent to it again.
void TActionListEditor::Activate() {
  TDesignWindow::Activate();
  PostSync(0);
}

void TActionListEditor::ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) {
  TDesignWindow::ItemDeleted(ADesigner, AItem);
  if (auto* A = dynamic_cast<TContainedAction*>(AItem)) {
    // Drops the pointer before the rebuild, because RestoreSelection compares rows against this
    // list.
    std::erase(FSelectedActions, A);
    if (!FDestroying) RebuildCategories();
  }
}

void TActionListEditor::ItemsModified(IDesigner* ADesigner) {
  TDesignWindow::ItemsModified(ADesigner);
  if (FDestroying || !Designer()) return;
  TDesignerSelections Sel;
  Designer()->GetSelections(&Sel);
  // The first selected object decides which view is refreshed. A repository action changes only
  // the repository tree, and anything else may have altered a category, name or image of the
  // edited list.
  auto* First = Sel.Count() > 0 ? AsCustom(Sel.Get(0)) : nullptr;
  if (First && First->ActionList() == FRepositoryActions)
    RebuildRepository();
  else
    RebuildCategories();
}

void TActionListEditor::FormClose(TObject*, TCloseAction& Action) {
  // Closing frees the window instead of hiding it, so the next request for this list builds a new
  // editor. The layout is saved here, while the controls still hold their sizes.
  Action = caFree;
  if (Designer() && FActionList) Designer()->SelectComponent(FActionList);
  SaveLayout();
}

void TActionListEditor::FormKeyPress(TObject*, Char& Key) { ActivateInspector(Key); }

void TActionListEditor::CatListClick(TObject*) { RebuildActions(); }

void TActionListEditor::LabelClick(TObject* Sender) {
  auto* L = dynamic_cast<TLabel*>(Sender);
  // Acts like a click on the control below the heading. The CanFocus test avoids setting focus on
  // a control that is hidden or disabled.
  if (L && L->GetFocusControl() && L->GetFocusControl()->CanFocus()) L->GetFocusControl()->SetFocus();
}

void TActionListEditor::ListFocusChanged(TObject*) { UpdateLabelColours(); }

void TActionListEditor::UpdateLabelColours() {
  for (TLabel* L : {Label1, Label2, Label3, Label4}) {
    TWinControl* C = L->GetFocusControl();
    // Read from the actual focus rather than from the sender, so one pass is right for both the
    // control being left and the one being entered.
    L->SetColor(C && C->Focused() ? clActiveCaption : clInactiveCaption);
  }
}

// ---- Creating actions --------------------------------------------------------------

TContainedAction* TActionListEditor::NewAction(TClass ActionClass) {
  // The class is checked before anything is created, so an unsuitable class raises even when no
  // list is being edited. Without a list the result is null, and callers must test for that.
  if (!ActionClass || !TObject::ClassInheritsFrom(ActionClass, TContainedAction::StaticClass()))
    throw Exception(u"Action is not of TContainedAction class");
  if (!FActionList) return nullptr;
  TBitmap Image, Mask;
  Boolean HasImage = false;
  // The owner of the action list also owns the new action, so both belong to the same form or
  // module. HasImage reports whether the bitmaps were filled in.
  TBasicAction* Made = CreateActionWithImage(FActionList->Owner(), ActionClass, &Image, &Mask, HasImage);
  auto* A = dynamic_cast<TContainedAction*>(Made);
  try {
    A->SetActionList(FActionList);
    A->SetName(UniqueName(A));
  } catch (...) {
    // Until the list and the name are set, a failure would leave a half-made component on the
    // form, so it is freed before the exception goes on.
    delete Made;
    throw;
  }
  TCustomImageList* Images = ActList->GetSmallImages();
  if (auto* C = AsCustom(A); C && HasImage && Images) {
    // Adding to the list's images can make the row view react, and the lock keeps that from
    // reaching the designer.
    TLockScope Lock(FUpdateLock);
    Images->Add(&Image, &Mask);
    // The picture was just appended. If an equal one already existed, the copy is removed again
    // and the earlier index is used.
    C->SetImageIndex(AddUniqueImage(Images));
  }
  SelectNewAction(A);
  if (Designer()) Designer()->Modified();
  return A;
}

void TActionListEditor::SelectNewAction(TContainedAction* A) {
  // The new action has no row yet. Remembering it here lets the posted rebuild select its row once
  // that exists.
  FSelectedActions.assign(1, A);
  if (Designer()) Designer()->SelectComponent(A);
  PostSync(1);
}

// Expects the picture to be checked to be the last one. It returns the index to use: with five
// images, where image 4 looks like image 1, image 4 is deleted and 1 is returned; without a match
// 4 is returned. Deleting the last image shifts no other index.
Integer TActionListEditor::AddUniqueImage(TCustomImageList* Images) {
  const Integer L = Images->Count() - 1;
  // With one image there is nothing to compare, and an empty list gives -1, which means no image.
  if (L < 1) return L;
  for (Integer I = 0; I < L; ++I)
    if (SameImage(Images, I, L)) {
      Images->Delete(L);
      return I;
    }
  return L;
}

// Groups the registered classes under one node for each category. The name list holds the category
// nodes in its object slots only while filling, so a category may turn up again later and still
// find its node.
void TActionListEditor::FillStandardActions() {
  TV->GetItems()->BeginUpdate();
  TV->GetItems()->Clear();
  TStringList StdCategories;  // category name -> its node, while filling
  for (const TRegisteredActionInfo& Info : RegisteredActionsByCategory()) {
    const String Cat = CategoryText(Info.Category);
    Integer I = StdCategories.IndexOf(Cat);
    TTreeNode* Parent;
    if (I < 0) {
      Parent = TV->GetItems()->AddChild(nullptr, Cat);
      StdCategories.AddObject(Cat, reinterpret_cast<TObject*>(Parent));
    } else {
      Parent = reinterpret_cast<TTreeNode*>(StdCategories.Objects(I));
    }
    // The class pointer is kept as node data for NodeClass. Category nodes get no data, which is
    // also how TreeStartDrag tells them apart.
    TV->GetItems()->AddChildObject(Parent, String(Info.ActionClass->Name),
                                   const_cast<void*>(static_cast<const void*>(Info.ActionClass)));
  }
  TV->GetItems()->EndUpdate();
}

TClass TActionListEditor::NodeClass(TTreeNode* Node) {
  // Gives null for a missing node, a category node or a node without data, so callers can pass the
  // tree's selection straight in.
  return Node && Node->Parent() && Node->Data() ? static_cast<TClass>(Node->Data()) : nullptr;
}

TContainedAction* TActionListEditor::NodeAction(TTreeNode* Node) {
  // For the repository tree, whose category nodes carry no data. It must not be used on the tree
  // of standard actions, where the data is a class and not an action.
  return Node && Node->Data() ? static_cast<TContainedAction*>(Node->Data()) : nullptr;
}

void TActionListEditor::NewExecute(TObject*) {
  TContainedAction* A = NewAction(TAction::StaticClass());
  // The rebuild posted by NewAction runs from the message queue, so the category is in place when
  // it reads the actions.
  if (A) A->SetCategory(CurrentCategory());
}

void TActionListEditor::CopyStandardUpdate(TObject*) {
  actCopyStandard->SetEnabled(FActionList && NodeClass(TV->GetSelected()) != nullptr);
}

void TActionListEditor::CopyStandardExecute(TObject*) {
  TTreeNode* Node = TV->GetSelected();
  TClass Cls = NodeClass(Node);
  if (!Cls) return;
  TContainedAction* A = NewAction(Cls);
  if (!A) return;
  // The registered category, as the tree shows it.
  const String Cat = Node->Parent()->Text();
  // The heading for actions without a category is only display text and must not be stored as a
  // real category.
  A->SetCategory(Cat == kNoCategory ? String() : Cat);
  PostSync(1);
}

void TActionListEditor::TVDblClick(TObject*) {
  // A double click on a category node has no class behind it and leaves the tree to expand or
  // collapse as usual.
  if (NodeClass(TV->GetSelected())) CopyStandardExecute(nullptr);
}

// ---- Editing the list --------------------------------------------------------------

void TActionListEditor::SelectedUpdate(TObject* Sender) {
  // Shared by the delete, cut and copy actions, so it works on the sender and not on a fixed
  // action.
  if (auto* A = dynamic_cast<TAction*>(Sender)) A->SetEnabled(ActList->SelCount() > 0);
}

void TActionListEditor::DeleteExecute(TObject*) {
  if (!FActionList) return;
  {
    TLockScope Lock(FUpdateLock);
    // The inspector lets go of the actions before they are freed.
    if (Designer()) Designer()->SelectComponent(FActionList);
    TListItems* Items = ActList->GetItems();
    // Runs from the end so that removing a row does not shift the indexes still to be visited.
    for (Integer I = Items->Count() - 1; I >= 0; --I) {
      TListItem* Item = Items->Item(I);
      if (!Item->Selected()) continue;
      auto* A = static_cast<TContainedAction*>(Item->Data());
      // The row goes before the action, so that no row is left pointing at freed memory. The
      // action pointer was read from the row beforehand.
      Items->Delete(I);
      std::erase(FSelectedActions, A);
      delete A;
      if (Designer()) Designer()->Modified();
    }
    FSelectedActions.clear();
  }
  // An empty view means that the chosen category has no actions left, so its entry has to go and
  // another category is shown.
  if (ActList->GetItems()->Count() == 0) RebuildCategories();
  SelectionToDesigner();
}

void TActionListEditor::CopyExecute(TObject*) {
  if (!FActionList || ActList->SelCount() == 0) return;
  TDesignerSelections List;
  for (TListItem* Item : SelectedItems()) List.Add(static_cast<TContainedAction*>(Item->Data()));
  // The owner is passed as the root the components are copied from, and the rows are gathered in
  // display order.
  CopyComponents(FActionList->Owner(), &List);
}

void TActionListEditor::CutExecute(TObject*) {
  if (!FActionList || ActList->SelCount() == 0) return;
  // The copy must come first, since DeleteExecute frees the actions.
  CopyExecute(nullptr);
  DeleteExecute(nullptr);
}

void TActionListEditor::PasteUpdate(TObject*) {
  actPaste->SetEnabled(FActionList && Designer() && Designer()->CanPaste());
}

void TActionListEditor::PasteExecute(TObject*) {
  if (!FActionList) return;
  TDesignerSelections Pasted;
  PasteComponents(FActionList->Owner(), FActionList, &Pasted);
  // Reads the target category before the views are rebuilt. Pasted actions take on the category
  // being shown, so they appear where the user pasted them; in the view of all actions they keep
  // their own.
  const Integer Code = CategoryCode(CatList->GetItemIndex());
  const String Cat = CurrentCategory();
  FSelectedActions.clear();
  for (Integer I = 0; I < Pasted.Count(); ++I) {
    auto* A = AsCustom(Pasted.Get(I));
    if (!A) continue;
    // Pasted actions that did not end up in the edited list are moved into it.
    if (A->ActionList() != FActionList) A->SetActionList(FActionList);
    // The posted rebuild then selects the pasted actions and not the rows that were selected
    // before.
    FSelectedActions.push_back(A);
    if (Code == ccNoCategory)
      A->SetCategory(String());
    else if (Code == ccNamed)
      A->SetCategory(Cat);
  }
  if (Designer()) Designer()->Modified();
  PostSync(1);
}

void TActionListEditor::SelectAllUpdate(TObject*) {
  actSelectAll->SetEnabled(ActList->SelCount() < ActList->GetItems()->Count());
}

void TActionListEditor::SelectAllExecute(TObject*) {
  {
    // Without the lock, each row that becomes selected would post its own request. One direct call
    // after the scope replaces them.
    TLockScope Lock(FUpdateLock);
    ActList->SelectAll();
  }
  SelectionToDesigner();
}

void TActionListEditor::MoveUpUpdate(TObject*) {
  TListItem* S = ActList->GetSelected();
  // This is the position among the visible rows, not in the whole list, so the first row of a
  // category cannot move up even if actions of other categories come before it.
  actMoveUp->SetEnabled(S && S->Index() > 0);
}

void TActionListEditor::MoveDownUpdate(TObject*) {
  TListItem* S = ActList->GetSelected();
  actMoveDown->SetEnabled(S && S->Index() < ActList->GetItems()->Count() - 1);
}

void TActionListEditor::MoveUpExecute(TObject*) {
  TListItem* S = ActList->GetSelected();
  if (S && S->Index() > 0) MoveAction(S->Index(), S->Index() - 1);
}

void TActionListEditor::MoveDownExecute(TObject*) {
  TListItem* S = ActList->GetSelected();
  if (S && S->Index() < ActList->GetItems()->Count() - 1) MoveAction(S->Index(), S->Index() + 1);
}

// Takes row numbers, but moves within the whole action list by using the list index of the action
// in the target row. If rows 0 and 1 show actions with indexes 2 and 5, moving row 0 to row 1 sets
// index 5, past the hidden actions between them.
void TActionListEditor::MoveAction(Integer From, Integer To) {
  TListItems* Items = ActList->GetItems();
  if (From < 0 || To < 0 || From >= Items->Count() || To >= Items->Count()) return;
  auto* A = static_cast<TContainedAction*>(Items->Item(From)->Data());
  auto* B = static_cast<TContainedAction*>(Items->Item(To)->Data());
  A->SetIndex(B->Index());
  if (Designer()) Designer()->Modified();
  PostSync(1);
}

void TActionListEditor::ShowToolbarUpdate(TObject*) { actShowToolbar->SetChecked(ToolBar1->Visible()); }
void TActionListEditor::ShowToolbarExecute(TObject*) { ToolBar1->SetVisible(!ToolBar1->Visible()); }
void TActionListEditor::ShowCaptionsUpdate(TObject*) { actShowCaptions->SetChecked(FShowCaptions); }

void TActionListEditor::ShowCaptionsExecute(TObject*) {
  FShowCaptions = !FShowCaptions;
  if (FActionList) {
    // Both views take their texts from DisplayName, so both are refilled.
    RebuildActions();
    RebuildRepository();
  }
}

void TActionListEditor::ActListDblClick(TObject*) {
  TListItem* S = ActList->GetSelected();
  if (!S || !Designer()) return;
  // Opens the action's own component editor, much like a double click on a component in the
  // designer. A null result means that there is nothing to run.
  if (auto E = GetComponentEditor(static_cast<TContainedAction*>(S->Data()), Designer())) E->Edit();
}

void TActionListEditor::ActListKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Combinations with Shift, Ctrl or Alt are left to the shortcuts and to the list itself.
  if (!Shift.Empty()) return;
  if (Key == VK_INSERT) {
    NewExecute(nullptr);
    // Clearing the key marks it as handled, so the control does not process it again.
    Key = 0;
  } else if (Key == VK_DELETE) {
    if (ActList->SelCount() > 0) DeleteExecute(nullptr);
    Key = 0;
  }
}

void TActionListEditor::ExpandUpdate(TObject* Sender) {
  // The expand and collapse actions serve both trees and work on the one with the focus. With any
  // other control active the cast gives null and they are disabled.
  auto* T = dynamic_cast<TTreeView*>(ActiveControl());
  if (auto* A = dynamic_cast<TAction*>(Sender)) A->SetEnabled(T && T->GetItems()->Count() > 1);
}

void TActionListEditor::ExpandAllExecute(TObject*) {
  if (auto* T = dynamic_cast<TTreeView*>(ActiveControl())) T->FullExpand();
}

void TActionListEditor::CollapseAllExecute(TObject*) {
  if (auto* T = dynamic_cast<TTreeView*>(ActiveControl())) T->FullCollapse();
}

// ---- Drag and drop -----------------------------------------------------------------

Boolean TActionListEditor::AcceptOnActions(TObject* Source, TListItem* Target) {
  if (!FActionList) return false;
  // Reordering works with one row at a time and needs a different row as its target. Drops from
  // the trees need no target, because the new action may simply go to the end.
  if (Source == ActList) return ActList->SelCount() == 1 && Target && Target != ActList->GetSelected();
  return Source == TV || Source == TVRes;
}

// Before is the action of the line dropped on, taken before the new action is made:
// making it rebuilds the lines.
void TActionListEditor::PlaceDropped(TContainedAction* A, TContainedAction* Before) {
  // A dropped action joins the category on display, whatever category it had in the tree it came
  // from.
  A->SetCategory(CurrentCategory());
  if (Before) A->SetIndex(Before->Index());
  PostSync(1);
}

void TActionListEditor::DropOnActions(TObject* Source, TListItem* Target) {
  // Repeats the test made while dragging, so the code below can rely on a list being present and,
  // for a row, on a valid target.
  if (!AcceptOnActions(Source, Target)) return;
  if (Source == ActList) {
    MoveAction(ActList->GetSelected()->Index(), Target->Index());
    return;
  }
  TContainedAction* Before = Target ? static_cast<TContainedAction*>(Target->Data()) : nullptr;
  if (Source == TV) {
    TClass Cls = NodeClass(TV->GetSelected());
    if (!Cls) return;
    // NewAction may return null, and then there is nothing to place.
    if (TContainedAction* A = NewAction(Cls)) PlaceDropped(A, Before);
    return;
  }
  TContainedAction* From = NodeAction(TVRes->GetSelected());
  if (!From) return;
  TContainedAction* A = CopyAction(FActionList, From);
  SelectNewAction(A);
  PlaceDropped(A, Before);
  if (Designer()) Designer()->Modified();
}

Boolean TActionListEditor::AcceptOnCategories(TObject* Source, Integer Index) {
  // Dropping on the current category is refused because it would change nothing. An index of -1,
  // from a point below the last entry, fails the range test.
  return Source == ActList && ActList->SelCount() > 0 && Index >= 0 && Index < CatList->GetItems()->Count() &&
         Index != CatList->GetItemIndex();
}

void TActionListEditor::DropOnCategories(TObject* Source, Integer Index) {
  if (!AcceptOnCategories(Source, Index)) return;
  const Integer Code = CategoryCode(Index);
  // The entry for all actions is a view and not a category, so a drop on it changes nothing.
  if (Code == ccAllActions) return;
  const String Cat = Code == ccNamed ? CatList->GetItems()->Strings(Index) : String();
  // The actions are collected before any category changes, because a change could rebuild the rows
  // that SelectedItems points to.
  FSelectedActions.clear();
  for (TListItem* Item : SelectedItems()) FSelectedActions.push_back(static_cast<TContainedAction*>(Item->Data()));
  for (TContainedAction* A : FSelectedActions) A->SetCategory(Cat);
  // Shows the target category, so the moved actions remain visible and, through FSelectedActions,
  // selected.
  CatList->SetItemIndex(Index);
  if (Designer()) Designer()->Modified();
  RebuildActions();
  RestoreSelection();
}

Boolean TActionListEditor::AcceptOnRepository(TObject* Source, TTreeNode* Target) {
  if (Source == ActList) return ActList->SelCount() > 0;
  // Within the repository only an action can be dragged, and only onto another node. Drops from
  // the action list are accepted anywhere, even on empty space.
  return Source == TVRes && NodeAction(TVRes->GetSelected()) && Target && Target != TVRes->GetSelected();
}

void TActionListEditor::PlaceInRepository(TContainedAction* A, TTreeNode* Target) {
  // A drop on empty space leaves the action where it is, with the category it already has.
  if (!Target) return;
  // On an action, the dropped one takes over its position and category. On a category node it
  // takes only the category, with the heading for none turned back into an empty string.
  if (TContainedAction* On = NodeAction(Target)) {
    A->SetIndex(On->Index());
    A->SetCategory(On->Category());
  } else {
    A->SetCategory(Target->Text() == kNoCategory ? String() : Target->Text());
  }
}

void TActionListEditor::DropOnRepository(TObject* Source, TTreeNode* Target) {
  if (!AcceptOnRepository(Source, Target)) return;
  if (Source == TVRes) {
    PlaceInRepository(NodeAction(TVRes->GetSelected()), Target);
  } else {
    std::vector<TListItem*> Sel = SelectedItems();
    for (auto It = Sel.rbegin(); It != Sel.rend(); ++It)
      PlaceInRepository(CopyAction(FRepositoryActions, static_cast<TContainedAction*>((*It)->Data())), Target);
  }
  // Rebuilds at once instead of posting, since PostSync refreshes only the categories and rows of
  // the edited list.
  RebuildRepository();
}

void TActionListEditor::ActionsDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState,
                                        Boolean& Accept) {
  Accept = AcceptOnActions(Source, ActList->GetItemAt(X, Y));
}

void TActionListEditor::ActionsDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  DropOnActions(Source, ActList->GetItemAt(X, Y));
}

void TActionListEditor::CategoriesDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState,
                                           Boolean& Accept) {
  // With the last argument true, a point outside the entries gives no valid index, which
  // AcceptOnCategories refuses.
  Accept = AcceptOnCategories(Source, CatList->ItemAtPos(Point(X, Y), true));
}

void TActionListEditor::CategoriesDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  DropOnCategories(Source, CatList->ItemAtPos(Point(X, Y), true));
}

void TActionListEditor::RepositoryDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState,
                                           Boolean& Accept) {
  Accept = AcceptOnRepository(Source, TVRes->GetNodeAt(X, Y));
}

void TActionListEditor::RepositoryDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  DropOnRepository(Source, TVRes->GetNodeAt(X, Y));
}

void TActionListEditor::TreeStartDrag(TObject* Sender, TDragObject*&) {
  // Only a node that carries an action or a class can be dragged.
  auto* T = dynamic_cast<TTreeView*>(Sender);
  // Ending the drag without a drop cancels it as soon as it starts, so a category heading never
  // reaches the drop handlers.
  if (T && (!T->GetSelected() || !T->GetSelected()->Data())) T->EndDrag(false);
}

// ---- Repository --------------------------------------------------------------------

TContainedAction* TActionListEditor::CopyAction(TCustomActionList* Target, TContainedAction* Source) {
  // Makes a new action of the same class in the target list, copying the category, the common
  // properties and the picture. Event handlers are not copied. The caller gets an action owned by
  // the target's owner and has to refresh the views itself.
  TComponent* Owner = Target->Owner();
  auto* A = dynamic_cast<TContainedAction*>(CreateInstance(Source->ClassType(), Owner));
  if (!A) throw Exception(u"Action is not of TContainedAction class");
  try {
    String Name = Source->Name();
    // Component names must be unique within an owner. If Open is taken, Open1, Open2 and so on are
    // tried, each built from the original name and not from the previous attempt.
    for (Integer N = 1; Owner && Owner->FindComponent(Name); ++N) Name = Source->Name() + IntToStr(N);
    A->SetName(Name);
    A->SetActionList(Target);
    A->SetCategory(Source->Category());
    auto* S = AsCustom(Source);
    auto* D = AsCustom(A);
    if (S && D) {
      D->SetCaption(S->GetCaption());
      D->SetChecked(S->GetChecked());
      D->SetEnabled(S->GetEnabled());
      D->SetHelpContext(S->GetHelpContext());
      D->SetHint(S->GetHint());
      D->SetImageIndex(S->GetImageIndex());
      D->SetShortCut(S->GetShortCut());
      D->SetVisible(S->GetVisible());
      TCustomImageList* From = S->ActionList() ? S->ActionList()->Images() : nullptr;
      TCustomImageList* To = Target->Images();
      // An index is only meaningful in its own image list, so the picture itself is copied and the
      // new index replaces the one set above. An index outside the source list copies nothing.
      if (S->GetImageIndex() >= 0 && From && To && S->GetImageIndex() < From->Count()) {
        TBitmap Image, Mask;
        From->GetBitmap(S->GetImageIndex(), &Image);
        From->GetMask(S->GetImageIndex(), &Mask);
        // The mask needs only one bit for each pixel, transparent or not.
        Mask.SetMonochrome(true);
        To->Add(&Image, &Mask);
        D->SetImageIndex(AddUniqueImage(To));
      } else if (!To) {
        // Without an image list at the target the source's index would point at nothing, so it is
        // cleared.
        D->SetImageIndex(-1);
      }
    }
  } catch (...) {
    delete A;
    throw;
  }
  return A;
}

void TActionListEditor::LoadRepository() {
  // The first editor loads or creates the module, and later ones share it. Edits made in one
  // window therefore work on the same actions that the other windows show.
  if (!RepositoryModule) {
    auto Fresh = [] {
      auto* M = new TDataModule(nullptr);
      auto* Images = new TImageList(M);
      Images->SetName(u"ImageList1");
      auto* Actions = new TActionList(M);
      Actions->SetName(u"ActionList1");
      Actions->SetImages(Images);
      return M;
    };
    const String File = ActionRepositoryFileName();
    if (FileExists(File)) {
      auto* M = new TDataModule(nullptr);
      try {
        TFileStream S(File, fmOpenRead | fmShareDenyWrite);
        S.ReadComponent(M);
        // Both components are checked before the module is accepted, so the unchecked casts
        // further down can rely on them being there with the right types.
        if (!dynamic_cast<TImageList*>(M->FindComponent(u"ImageList1"))) throw Exception(u"Image list is not found");
        if (!dynamic_cast<TActionList*>(M->FindComponent(u"ActionList1")))
          throw Exception(u"Action list is not found");
        RepositoryModule = M;
      } catch (Exception& E) {
        // A file that cannot be read does not stop the editor. The partial module is freed, the
        // error is shown, and an empty repository is used instead.
        delete M;
        Application->ShowException(&E);
      }
    }
    if (!RepositoryModule) RepositoryModule = Fresh();
  }
  FRepositoryActions = static_cast<TActionList*>(RepositoryModule->FindComponent(u"ActionList1"));
  FRepositoryImages = static_cast<TImageList*>(RepositoryModule->FindComponent(u"ImageList1"));
  TVRes->SetImages(FRepositoryImages);
  RebuildRepository();
}

// Refills the tree from the repository's actions. The nodes are destroyed in the process, so
// expansion and selection are remembered as texts and looked up again afterwards.
void TActionListEditor::RebuildRepository() {
  if (!FRepositoryActions) return;
  TTreeNodes* Nodes = TVRes->GetItems();
  const String Selected = TVRes->GetSelected() ? TVRes->GetSelected()->Text() : String();
  TStringList Expanded;
  for (TTreeNode* N = Nodes->GetFirstNode(); N; N = N->GetNext())
    if (N->Expanded()) Expanded.Add(N->Text());
  // Selecting a node further down raises the tree's change event, and the lock keeps TVResChange
  // from moving the designer's selection.
  TLockScope Lock(FUpdateLock);
  TUpdateScope<TTreeNodes> Update(Nodes);
  Nodes->Clear();
  TStringList Cats;  // category text -> its node
  for (Integer I = 0; I < FRepositoryActions->ActionCount(); ++I) {
    TContainedAction* A = FRepositoryActions->Actions(I);
    const String Cat = CategoryText(A->Category());
    const Integer C = Cats.IndexOf(Cat);
    TTreeNode* Parent;
    if (C < 0) {
      Parent = Nodes->AddChild(nullptr, Cat);
      // Category nodes show no picture. Without this they would use the default index and display
      // an image that belongs to some action.
      Parent->SetImageIndex(-1);
      Parent->SetSelectedIndex(-1);
      Cats.AddObject(Cat, reinterpret_cast<TObject*>(Parent));
    } else {
      Parent = reinterpret_cast<TTreeNode*>(Cats.Objects(C));
    }
    TTreeNode* Node = Nodes->AddChildObject(Parent, DisplayName(A), A);
    const Integer Img = AsCustom(A) ? AsCustom(A)->GetImageIndex() : -1;
    Node->SetImageIndex(Img);
    // The same picture is used whether the node is selected or not. PurgeRepositoryImages relies
    // on both indexes being adjusted together.
    Node->SetSelectedIndex(Img);
  }
  for (TTreeNode* N = Nodes->GetFirstNode(); N; N = N->GetNext()) {
    if (Expanded.IndexOf(N->Text()) >= 0) N->SetExpanded(true);
    // The comparison is by text, so with equal texts the last matching node ends up selected.
    if (!Selected.empty() && N->Text() == Selected) TVRes->SetSelected(N);
  }
}

void TActionListEditor::SelectRepositoryAction(TTreeNode* Node) {
  if (TContainedAction* A = NodeAction(Node); A && Designer()) Designer()->SelectComponent(A);
}

void TActionListEditor::TVResChange(TObject*, TTreeNode* Node) {
  // Only a change made by the user inside the tree may steer the designer. Without focus the
  // inspector stays with the edited list.
  if (FDestroying || FUpdateLock > 0 || !TVRes->Focused()) return;
  SelectRepositoryAction(Node);
}

void TActionListEditor::TVResEnter(TObject*) {
  UpdateLabelColours();
  // On entry the inspector switches to the repository action already selected, even though no
  // change event occurs.
  SelectRepositoryAction(TVRes->GetSelected());
}

void TActionListEditor::TVResExit(TObject*) {
  UpdateLabelColours();
  // On leaving, the selection of the action rows is sent to the designer again, taking the place
  // of the repository action.
  PostSync(0);
}

void TActionListEditor::TVResKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_DELETE && Shift.Empty() && NodeAction(TVRes->GetSelected())) {
    DelRepositoryExecute(nullptr);
    Key = 0;
  }
}

void TActionListEditor::RepositoryNodeUpdate(TObject* Sender) {
  const bool OnAction = NodeAction(TVRes->GetSelected()) != nullptr;
  // Deleting needs only a selected repository action, while copying also needs a list to copy
  // into.
  if (auto* A = dynamic_cast<TAction*>(Sender)) A->SetEnabled(OnAction && (Sender != actCopyRepository || FActionList));
}

void TActionListEditor::CopyRepositoryExecute(TObject*) {
  TContainedAction* From = NodeAction(TVRes->GetSelected());
  if (!From || !FActionList) return;
  TContainedAction* A = CopyAction(FActionList, From);
  // Remembers the copy and posts the rebuild that shows it. The copy keeps the category it has in
  // the repository, so its row appears only if that category or all actions are on display.
  SelectNewAction(A);
  if (Designer()) Designer()->Modified();
  PostSync(1);
}

void TActionListEditor::DelRepositoryExecute(TObject*) {
  TTreeNode* Node = TVRes->GetSelected();
  TContainedAction* A = NodeAction(Node);
  if (!A) return;
  {
    TLockScope Lock(FUpdateLock);
    TTreeNode* Parent = Node->Parent();
    // The last action of a category takes its heading with it, so no empty category stays in the
    // tree.
    if (Parent && Parent->Count() == 1)
      Parent->Delete();
    else
      Node->Delete();
    if (Designer() && FActionList) Designer()->SelectComponent(FActionList);
    // The node is gone and the designer has been pointed elsewhere, so nothing in this window
    // still refers to the action when it is freed.
    delete A;
  }
  if (TVRes->Focused()) SelectRepositoryAction(TVRes->GetSelected());
  // The deleted action may have been the only user of its picture. This runs after the delete, so
  // the action no longer counts as a user.
  PurgeRepositoryImages();
}

// Removes pictures that no repository action uses and closes the gaps in the indexes. With images
// 0 to 3 and image 2 unused, image 2 is deleted and actions and nodes that used 3 now use 2.
void TActionListEditor::PurgeRepositoryImages() {
  if (!FRepositoryImages || !FRepositoryActions) return;
  // Counting down means that a deletion shifts only images that were already checked.
  for (Integer I = FRepositoryImages->Count() - 1; I >= 0; --I) {
    bool Used = false;
    for (Integer J = 0; J < FRepositoryActions->ActionCount() && !Used; ++J)
      if (auto* C = AsCustom(FRepositoryActions->Actions(J))) Used = C->GetImageIndex() == I;
    if (Used) continue;
    FRepositoryImages->Delete(I);
    for (Integer J = 0; J < FRepositoryActions->ActionCount(); ++J)
      if (auto* C = AsCustom(FRepositoryActions->Actions(J)); C && C->GetImageIndex() > I)
        C->SetImageIndex(C->GetImageIndex() - 1);
    for (TTreeNode* N = TVRes->GetItems()->GetFirstNode(); N; N = N->GetNext()) {
      if (N->ImageIndex() > I) N->SetImageIndex(N->ImageIndex() - 1);
      if (N->SelectedIndex() > I) N->SetSelectedIndex(N->SelectedIndex() - 1);
    }
  }
}

void SaveActionRepository() {
  if (!RepositoryModule) return;
  const String File = ActionRepositoryFileName();
  auto* Actions = dynamic_cast<TActionList*>(RepositoryModule->FindComponent(u"ActionList1"));
  // An empty repository is not written. An existing file is deleted instead, so the next start
  // begins with a fresh module.
  if (Actions && Actions->ActionCount() > 0) {
    TFileStream S(File, fmCreate);
    S.WriteComponent(RepositoryModule);
  } else if (FileExists(File)) {
    DeleteFile(File);
  }
}

// Frees the editors first, because their trees and fields point into the shared module. Each one
// removes itself from the list in BeforeDestruction, which is what ends the loop.
void CloseActionRepository() {
  while (!EditorList().empty()) Free(EditorList().back());
  // A failed save is reported but does not stop the shutdown, so the module is still freed.
  try {
    SaveActionRepository();
  } catch (Exception& E) {
    if (Application) Application->ShowException(&E);
  }
  delete RepositoryModule;
  // Reset so that an editor opened later loads the repository again instead of using a freed
  // module.
  RepositoryModule = nullptr;
}

// ---- Layout ------------------------------------------------------------------------

String TActionListEditor::IniFileName() {
  // The layout goes into a file named after the program: designer.exe gives designer.ini in the
  // settings directory.
  return SettingsDirectory() + ChangeFileExt(ExtractFileName(Application->ExeName()), u".ini");
}

// Packs a tree's state into one line: the selected text first, empty if there is none, then the
// texts of the expanded nodes. With Edit selected and File and View expanded the entries are Edit,
// File, View.
String TActionListEditor::TreeState(TTreeView* Tree) {
  TStringList L;
  L.Add(Tree->GetSelected() ? Tree->GetSelected()->Text() : String());
  for (TTreeNode* N = Tree->GetItems()->GetFirstNode(); N; N = N->GetNext())
    if (N->Expanded()) L.Add(N->Text());
  return L.DelimitedText();
}

void TActionListEditor::SetTreeState(TTreeView* Tree, const String& State) {
  TStringList L;
  L.SetDelimitedText(State);
  // Nothing was stored, so the tree stays as it was built.
  if (L.Count() == 0) return;
  for (TTreeNode* N = Tree->GetItems()->GetFirstNode(); N; N = N->GetNext()) {
    // Starts at 1 because entry 0 is the selection and not an expanded node. Texts that no longer
    // exist in the tree are ignored.
    for (Integer I = 1; I < L.Count(); ++I)
      if (L.Strings(I) == N->Text()) N->SetExpanded(true);
    if (!L.Strings(0).empty() && N->Text() == L.Strings(0)) Tree->SetSelected(N);
  }
}

void TActionListEditor::LoadLayout() {
  // Each value falls back to the control's current setting, so a missing file or key leaves the
  // constructor's layout in place.
  TMemIniFile Ini(IniFileName());
  SetWidth(Ini.ReadInteger(kSection, u"Width", Width()));
  SetHeight(Ini.ReadInteger(kSection, u"Height", Height()));
  PnlCategories->SetWidth(Ini.ReadInteger(kSection, u"CatWidth", PnlCategories->Width()));
  PnlResources->SetWidth(Ini.ReadInteger(kSection, u"ResWidth", PnlResources->Width()));
  PnlRespository->SetHeight(Ini.ReadInteger(kSection, u"RespHeight", PnlRespository->Height()));
  SetTreeState(TV, Ini.ReadString(kSection, u"StdTree", String()));
  SetTreeState(TVRes, Ini.ReadString(kSection, u"ResTree", String()));
  ToolBar1->SetVisible(Ini.ReadBool(kSection, u"Toolbar", ToolBar1->Visible()));
  FShowCaptions = Ini.ReadBool(kSection, u"ShowCaptions", FShowCaptions);
  // The repository tree was filled with component names before this setting was read, so it is
  // filled again with captions.
  if (FShowCaptions) RebuildRepository();
}

void TActionListEditor::SaveLayout() {
  TMemIniFile Ini(IniFileName());
  // Removes old keys of this section first and leaves other sections of the file alone.
  Ini.EraseSection(kSection);
  Ini.WriteInteger(kSection, u"Width", Width());
  Ini.WriteInteger(kSection, u"Height", Height());
  Ini.WriteInteger(kSection, u"CatWidth", PnlCategories->Width());
  Ini.WriteInteger(kSection, u"ResWidth", PnlResources->Width());
  Ini.WriteInteger(kSection, u"RespHeight", PnlRespository->Height());
  Ini.WriteString(kSection, u"StdTree", TreeState(TV));
  Ini.WriteString(kSection, u"ResTree", TreeState(TVRes));
  Ini.WriteBool(kSection, u"Toolbar", ToolBar1->Visible());
  Ini.WriteBool(kSection, u"ShowCaptions", FShowCaptions);
  // The memory-based file keeps its changes until this call, and without it nothing would reach
  // the disk.
  Ini.UpdateFile();
}

// ---- Component editor and unit ------------------------------------------------------

TActionListEditor* FindActionListEditor(TCustomActionList* List) {
  // Finds the open editor for a list. A null list never matches, not even an editor that has no
  // list.
  for (TActionListEditor* E : EditorList())
    if (List && E->ActionList() == List) return E;
  return nullptr;
}

TActionListEditor* ShowActionListEditor(TCustomActionList* List, IDesigner* Designer) {
  if (!List) return nullptr;
  // One list gets one editor. Opening it again brings the existing window forward instead of
  // creating a second view of the same actions.
  TActionListEditor* E = FindActionListEditor(List);
  if (!E) {
    E = new TActionListEditor(Application);
    try {
      E->SetDesigner(Designer);
      E->SetActionList(List);
    } catch (...) {
      // If attaching the designer or the list fails, the new window is freed before the exception
      // goes on, which also takes it out of the registry.
      Free(E);
      throw;
    }
  }
  E->Show();
  E->BringToFront();
  return E;
}

void TActionListCmpEditor::ExecuteVerb(Integer Index) {
  // A component that is no action list becomes null in the cast, and ShowActionListEditor then
  // does nothing.
  if (Index == 0) ShowActionListEditor(dynamic_cast<TCustomActionList*>(Component()), Designer());
}

String TActionListCmpEditor::GetVerb(Integer Index) { return Index == 0 ? String(u"Action &List Editor...") : String(); }

// Has to run while Application still exists, since saving asks it for the program's path when no
// directory is set.
void actListEditor_Finalize() { CloseActionRepository(); }
