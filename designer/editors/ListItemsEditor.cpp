/*
 * Lets the user edit a list view's items in a modal dialog, and offers that dialog and the column
 * editor as verbs of a component editor. EditListItems loads the dialog's own list from the view
 * and hands the items back only on OK. Within the dialog, selecting, adding, deleting and clearing
 * all lead to Fill, which loads one item into the fields. FCurrentItem is the item the fields
 * write to; it is null while they are being loaded or an item is being removed, and their handlers
 * then do nothing.
 */
#include "designer/editors/ListItemsEditor.h"

#include <algorithm>
#include <cstdint>

#include "platform/designtime/ColnEdit.h"
#include "designer/editors/EditorForms.h"
#include "platform/win/Windows.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TListItemsEdit, u"ListItemsEditor")
ZEL_IMPLEMENT_CLASS(TListItemsComponentEditor, u"ListItemsEditor")

namespace {
// Focus must already exist, so the constructor makes the four edits before their labels.
TLabel* AddCaption(TComponent* Owner, TWinControl* Parent, const String& Text, Integer L, Integer T, TWinControl* Focus) {
  auto* Lb = new TLabel(Owner);
  Lb->SetCaption(Text);
  Lb->SetLeft(L);
  Lb->SetTop(T);
  Lb->SetParent(Parent);
  Lb->SetFocusControl(Focus);
  return Lb;
}
}  // namespace

TListItemsEdit::TListItemsEdit(TComponent* AOwner) : TForm(AOwner, 0) {
  SetCaption(u"TListView Items Editor");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(560);
  SetClientHeight(218);
  OnShow = Bind(this, &TListItemsEdit::FormShow);

  ImageList1 = new TImageList(this);
  ImageList1->SetName(u"ImageList1");
  ActionList1 = new TActionList(this);
  ActionList1->SetName(u"ActionList1");
  ActionList1->SetImages(ImageList1);
  // Add has no update handler because it is possible at any time; Delete and Clear depend on what
  // the list holds.
  actAdd = MakeAction(this, ActionList1, u"actAdd", u"Add", 0, &TListItemsEdit::AddExecute);
  using E = TListItemsEdit;
  actDelete = MakeAction(this, ActionList1, u"actDelete", u"Delete", 1, &E::DeleteExecute, &E::DeleteUpdate);
  actClear = MakeAction(this, ActionList1, u"actClear", u"Clear", 2, &E::ClearExecute, &E::ClearUpdate);
  AddButton = Make<TSpeedButton>(this, this, u"AddButton", 8, 8, 70, 22);
  AddButton->SetAction(actAdd);
  DeleteButton = Make<TSpeedButton>(this, this, u"DeleteButton", 82, 8, 70, 22);
  DeleteButton->SetAction(actDelete);
  ClearButton = Make<TSpeedButton>(this, this, u"ClearButton", 156, 8, 70, 22);
  ClearButton->SetAction(actClear);

  LV = Make<TListView>(this, this, u"LV", 8, 36, 200, 174);
  // Keeps the edited row marked while the focus is in one of the fields.
  LV->SetHideSelection(false);
  LV->OnChange = Bind(this, &TListItemsEdit::LVChange);

  GroupBox1 = Make<TGroupBox>(this, this, u"GroupBox1", 216, 8, 160, 170);
  GroupBox1->SetCaption(u"Item properties");
  Edit1 = Make<TEdit>(this, GroupBox1, u"Edit1", 70, 20, 82, 21);
  Edit2 = Make<TEdit>(this, GroupBox1, u"Edit2", 70, 56, 82, 21);
  Edit3 = Make<TEdit>(this, GroupBox1, u"Edit3", 70, 92, 82, 21);
  Edit4 = Make<TEdit>(this, GroupBox1, u"Edit4", 70, 128, 82, 21);
  AddCaption(this, GroupBox1, u"Caption", 8, 24, Edit1);
  AddCaption(this, GroupBox1, u"Image Index", 8, 60, Edit2);
  AddCaption(this, GroupBox1, u"State Index", 8, 96, Edit3);
  AddCaption(this, GroupBox1, u"Data", 8, 132, Edit4);
  Edit1->SetTag(0);
  Edit1->OnChange = Bind(this, &TListItemsEdit::Memo1Change);
  // Tags 1 to 3 tell Edit2Exit which number a field stands for: image index, state index or data.
  // These are stored on leaving the field or on Enter, whereas the caption and sub-items follow
  // every change.
  Integer Tag = 1;
  for (TEdit* E : {Edit2, Edit3, Edit4}) {
    E->SetTag(Tag++);
    E->OnExit = Bind(this, &TListItemsEdit::Edit2Exit);
    E->OnKeyDown = Bind(this, &TListItemsEdit::Edit2KeyDown);
  }
  GroupBox2 = Make<TGroupBox>(this, this, u"GroupBox2", 384, 8, 168, 170);
  GroupBox2->SetCaption(u"Sub Items");
  Memo1 = Make<TMemo>(this, GroupBox2, u"Memo1", 8, 18, 152, 144);
  Memo1->SetTag(1);
  Memo1->OnChange = Bind(this, &TListItemsEdit::Memo1Change);

  AddOkCancel(this, 396, 186, OkButton, CancelButton);
  // Starts with the fields empty and disabled; it needs all five of them to exist.
  Fill(nullptr);
}

// The items arrive after the constructor has run, so the fields are filled again from the
// selection.
void TListItemsEdit::FormShow(TObject*) { Fill(LV->GetSelected()); }

// The test stops a loop: Fill may select the item, which brings LVChange back here. It also spares
// the fields a reload when the item is already shown.
void TListItemsEdit::ShowItem(TListItem* Item) {
  if (Item != FCurrentItem) Fill(Item);
}

void TListItemsEdit::Fill(TListItem* Item) {
  FCurrentItem = nullptr;  // the fields' change handlers leave the old item alone
  for (TCustomEdit* E : std::initializer_list<TCustomEdit*>{Edit1, Edit2, Edit3, Edit4, Memo1}) {
    E->SetEnabled(Item != nullptr);
    E->SetColor(Item ? clWindow : clBtnFace);
    if (!Item) E->SetText(String());
  }
  if (Item) {
    Edit1->SetText(Item->Caption());
    Edit2->SetText(IntToStr(Item->ImageIndex()));
    Edit3->SetText(IntToStr(Item->StateIndex()));
    // Data is shown as a plain number. The cast goes through intptr_t because a pointer cannot be
    // cast directly to a narrower integer.
    Edit4->SetText(IntToStr(static_cast<Integer>(reinterpret_cast<std::intptr_t>(Item->Data()))));
    Memo1->GetLines()->Assign(Item->SubItems());
  }
  // Set before the selection changes, so that the LVChange this causes finds the item already
  // current.
  FCurrentItem = Item;
  if (Item && LV->GetSelected() != Item) LV->SetSelected(Item);
}

// Asks the list for its selection and ignores the arguments, as the item reported may be one that
// just lost it.
void TListItemsEdit::LVChange(TObject*, TListItem*, TItemChange) { ShowItem(LV->GetSelected()); }

void TListItemsEdit::Memo1Change(TObject* Sender) {
  if (!FCurrentItem) return;
  if (Sender == Edit1)
    FCurrentItem->SetCaption(Edit1->Text());
  else if (Sender == Memo1)
    FCurrentItem->SubItems()->Assign(Memo1->GetLines());
}

void TListItemsEdit::Edit2Exit(TObject* Sender) {
  auto* E = dynamic_cast<TEdit*>(Sender);
  if (!E || !E->Enabled() || !FCurrentItem) return;
  const Integer V = StrToInt(E->Text());
  switch (E->Tag()) {
    case 1:
      FCurrentItem->SetImageIndex(V);
      break;
    case 2:
      FCurrentItem->SetStateIndex(V);
      break;
    case 3:
      // Reverses the cast in Fill: typing 5 stores a pointer whose value is 5, which is never
      // followed here.
      FCurrentItem->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(V)));
      break;
    default:
      break;
  }
}

void TListItemsEdit::Edit2KeyDown(TObject* Sender, Word& Key, TShiftState) {
  if (Key == VK_RETURN) Edit2Exit(Sender);
}

void TListItemsEdit::AddExecute(TObject*) { ShowItem(LV->GetItems()->Add()); }

void TListItemsEdit::DeleteUpdate(TObject*) { actDelete->SetEnabled(LV->GetSelected() != nullptr); }

// The index is read before the deletion, while S still exists, and FCurrentItem is cleared so that
// no handler writes to the removed item. The item that moves into the gap is shown next, or the
// new last one: deleting index 2 of three items gives min(2, 1) = 1.
void TListItemsEdit::DeleteExecute(TObject*) {
  TListItem* S = LV->GetSelected();
  if (!S) return;
  const Integer I = S->Index();
  FCurrentItem = nullptr;
  LV->GetItems()->Delete(I);
  TListItems* Items = LV->GetItems();
  Fill(Items->Count() == 0 ? nullptr : Items->Item(std::min(I, Items->Count() - 1)));
}

void TListItemsEdit::ClearUpdate(TObject*) { actClear->SetEnabled(LV->GetItems()->Count() > 0); }

void TListItemsEdit::ClearExecute(TObject*) {
  FCurrentItem = nullptr;
  LV->GetItems()->Clear();
  Fill(nullptr);
}

Boolean EditListItems(TCustomListView* View) {
  TListItemsEdit Dlg(nullptr);
  Dlg.LV->SetSmallImages(View->GetSmallImages());
  Dlg.LV->SetLargeImages(View->GetLargeImages());
  Dlg.LV->SetStateImages(View->GetStateImages());
  Dlg.LV->SetColumns(View->GetColumns());
  Dlg.LV->SetViewStyle(View->GetViewStyle());
  Dlg.LV->SetItems(View->GetItems());
  // Any other way of closing leaves the view without the SetItems call below and reports false.
  if (Dlg.ShowModal() != mrOk) return false;
  View->SetItems(Dlg.LV->GetItems());
  return true;
}

// The indexes must match those in ExecuteVerb; one outside 0 and 1 gives an empty string.
String TListItemsComponentEditor::GetVerb(Integer Index) {
  return Index == 0 ? String(u"&Items Editor...") : Index == 1 ? String(u"Col&umns Editor...") : String();
}

void TListItemsComponentEditor::ExecuteVerb(Integer Index) {
  auto* View = dynamic_cast<TCustomListView*>(Component());
  if (!View) return;
  if (Index == 0) {
    // The designer is told of a change only when the dialog was accepted. The column editor is
    // handed the designer itself, so nothing is reported for it here.
    if (EditListItems(View) && Designer()) Designer()->Modified();
  } else if (Index == 1) {
    ShowCollectionEditor(Designer(), View, View->GetColumns(), u"Columns");
  }
}
