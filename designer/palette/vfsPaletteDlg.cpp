/*
 * Lets the user rearrange the palette, name a page and pick a frame, in three modal dialogs. The
 * customisation dialog works on its own records and page list, and FormClose writes them to the
 * package manager only after OK, so Cancel has nothing to undo. The page list ends with a line
 * standing for all pages, and much of the index arithmetic depends on that place. The buttons
 * below serve both lists; FPagesFocused decides which one they act on. The package manager reaches
 * the dialogs through two function pointers set at initialization.
 */
#include "designer/palette/vfsPaletteDlg.h"

#include <algorithm>

#include "designer/editors/EditorForms.h"
#include "designer/palette/vqDlgUtils.h"
#include "designer/vfUtils.h"

ZEL_IMPLEMENT_CLASS(TIntRec, u"vfsPaletteDlg")
ZEL_IMPLEMENT_CLASS(TCustomizePaletteDlg, u"vfsPaletteDlg")
ZEL_IMPLEMENT_CLASS(TPageNameDlg, u"vfsPaletteDlg")
ZEL_IMPLEMENT_CLASS(TSelFrameDlg, u"vfsPaletteDlg")

using editor_forms::Make;

namespace {
// For receives the focus when the label's accelerator key is pressed, so that control has to be
// made before its label.
TLabel* AddLabel(TForm* Form, const String& Name, const String& Caption, Integer L, Integer T, TWinControl* For) {
  auto* Lb = Make<TLabel>(Form, Form, Name, L, T, 80, 13);
  Lb->SetCaption(Caption);
  Lb->SetFocusControl(For);
  return Lb;
}

TButton* AddButton(TForm* Form, const String& Name, const String& Caption, Integer L, Integer T, Integer W = 75) {
  auto* B = Make<TButton>(Form, Form, Name, L, T, W, 25);
  B->SetCaption(Caption);
  return B;
}

// The control a drag came from: the drag object stands for its control.
TObject* DragSource(TObject* Source) {
  if (auto* D = dynamic_cast<TBaseDragControlObject*>(Source)) return D->Control;
  return Source;
}

// Text 2 pixels in from the left of its column, centred on the line's height.
void DrawColumnText(TCanvas* C, const TRect& R, const String& Text) {
  const Integer Y = R.Top + (R.Bottom - R.Top - C->TextHeight(Text)) / 2;
  C->TextRect(R, R.Left + 2, Y, Text);
}
}  // namespace

// FormClose recognises the line by this text, while AllSelected goes by its position.
String TCustomizePaletteDlg::AllPagesLine() { return Format(u"[%s]", {TranslateDsnText(u"All")}); }

TCustomizePaletteDlg::TCustomizePaletteDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  SetName(u"CustomizePaletteDlg");
  SetCaption(TranslateDsnText(u"Palette properties"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(416);
  SetClientHeight(318);
  OnClose = Bind(this, &TCustomizePaletteDlg::FormClose);

  LB = Make<TListBox>(this, this, u"LB", 8, 24, 113, 253);
  LB->OnEnter = Bind(this, &TCustomizePaletteDlg::LBEnter);
  LB->OnClick = Bind(this, &TCustomizePaletteDlg::LBClick);
  LB->OnMouseDown = Bind(this, &TCustomizePaletteDlg::LBMouseDown);
  LB->OnDragOver = Bind(this, &TCustomizePaletteDlg::LBDragOver);
  LB->OnDragDrop = Bind(this, &TCustomizePaletteDlg::LBDragDrop);
  Panel1 = Make<TPanel>(this, this, u"Panel1", 128, 24, 280, 253);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption(String());
  HC = Make<THeaderControl>(this, Panel1, u"HC", 2, 2, 276, 17);
  HC->SetAlign(alTop);
  THeaderSection* S = HC->GetSections()->Add();
  S->SetText(TranslateDsnText(u"Name"));
  S->SetWidth(120);
  S = HC->GetSections()->Add();
  S->SetText(TranslateDsnText(u"Package"));
  S->SetWidth(149);
  HC->OnSectionResize = Bind(this, &TCustomizePaletteDlg::HCSectionResize);
  LV = Make<TListBox>(this, Panel1, u"LV", 2, 19, 276, 232);
  LV->SetAlign(alClient);
  LV->SetStyle(lbOwnerDrawFixed);
  // Leaves room for a bitmap of 24 pixels and its frame; LVDrawItem reserves an icon column of the
  // same 30 pixels.
  LV->SetItemHeight(30);
  LV->SetBorderStyle(bsNone);
  LV->SetDragMode(dmAutomatic);
  LV->SetDoubleBuffered(true);
  LV->OnDrawItem = Bind(this, &TCustomizePaletteDlg::LVDrawItem);
  LV->OnEnter = Bind(this, &TCustomizePaletteDlg::LVEnter);
  LV->OnClick = Bind(this, &TCustomizePaletteDlg::LVClick);
  LV->OnDragOver = Bind(this, &TCustomizePaletteDlg::LVDragOver);
  LV->OnDragDrop = Bind(this, &TCustomizePaletteDlg::LVDragDrop);
  Label1 = AddLabel(this, u"Label1", u"&Pages:", 8, 6, LB);
  Label2 = AddLabel(this, u"Label2", u"&Components:", 128, 6, LV);

  Button1 = AddButton(this, u"Button1", u"&Add...", 8, 285);
  Button1->OnClick = Bind(this, &TCustomizePaletteDlg::AddClick);
  Button2 = AddButton(this, u"Button2", u"&Delete", 88, 285);
  Button2->OnClick = Bind(this, &TCustomizePaletteDlg::DeleteOrHideClick);
  Button3 = AddButton(this, u"Button3", u"&Rename...", 168, 285);
  Button3->OnClick = Bind(this, &TCustomizePaletteDlg::RenameClick);
  Button4 = AddButton(this, u"Button4", u"Move &Up", 253, 285);
  Button4->OnClick = Bind(this, &TCustomizePaletteDlg::MoveUpClick);
  Button5 = AddButton(this, u"Button5", u"Move &Down", 333, 285);
  Button5->OnClick = Bind(this, &TCustomizePaletteDlg::MoveDownClick);
  // Covers the same place as Button4 and Button5 together, from 253 to 408. UpdateButtons
  // therefore shows either this button or those two.
  Button6 = AddButton(this, u"Button6", u"De&fault Pages", 253, 285, 155);
  Button6->OnClick = Bind(this, &TCustomizePaletteDlg::DefaultPagesClick);

  // Opening: the manager's pages and the all-pages line, a working copy of every
  // entry in palette order, the first page shown.
  if (PackageManager) {
    LB->GetItems()->Assign(PackageManager->GetPages());
    // The order of FWorkingEntries is the palette order: FormClose passes each record's index to
    // MoveClass as the entry's new position.
    for (Integer i = 0; i < PackageManager->ClassCount(); ++i)
      FWorkingEntries.push_back(std::make_unique<TIntRec>(PackageManager->GetClassInfo(i)));
  }
  LB->GetItems()->Add(AllPagesLine());
  LB->SetItemIndex(0);
  FillComponents();
}

TCustomizePaletteDlg::~TCustomizePaletteDlg() = default;

// Goes by position: with three pages the list has four lines, and index 3 is the all-pages line.
// Whatever adds or moves pages must keep that line last.
Boolean TCustomizePaletteDlg::AllSelected() {
  const Integer I = LB->GetItemIndex();
  return I >= 0 && I == LB->GetItems()->Count() - 1;
}

// The list rows carry plain pointers to records owned by FWorkingEntries. Reordering that vector
// moves the owning pointers and not the records, so the rows stay valid.
TIntRec* TCustomizePaletteDlg::SelectedRec() {
  const Integer I = LV->GetItemIndex();
  return I >= 0 ? static_cast<TIntRec*>(LV->GetItems()->Objects(I)) : nullptr;
}

// Translates a record into its place in the palette order. A row number will not do, because the
// component list usually shows just a part of the records.
Integer TCustomizePaletteDlg::IndexOfRec(TIntRec* R) const {
  for (size_t i = 0; i < FWorkingEntries.size(); ++i)
    if (FWorkingEntries[i].get() == R) return static_cast<Integer>(i);
  return -1;
}

// The flag changes what the shared buttons mean, so their captions and states are refreshed with
// it.
void TCustomizePaletteDlg::SetPagesFocused(Boolean Value) {
  FPagesFocused = Value;
  UpdateButtons();
}

// Rebuilds the component rows for the selected page and remembers that page for LBClick. With no
// page selected the rows are just cleared.
void TCustomizePaletteDlg::FillComponents() {
  TStrings* Items = LV->GetItems();
  Items->Clear();
  const Integer Sel = LB->GetItemIndex();
  if (Sel >= 0) {
    FCurrentPage = LB->GetItems()->Strings(Sel);
    const Boolean All = AllSelected();
    for (const auto& R : FWorkingEntries) {
      if (!R->Entry->Enabled()) continue;
      // Hidden entries are listed under all pages only. A page with two entries, one of them
      // hidden, shows one row, while the all-pages line shows both; that is where a hidden entry
      // can be shown again.
      if (All || (R->Page == FCurrentPage && !R->Hidden))
        Items->AddObject(String(R->Entry->ComponentClass()->Name), R.get());
    }
  }
  if (Items->Count() > 0) LV->SetItemIndex(0);
  UpdateButtons();
}

void TCustomizePaletteDlg::UpdateButtons() {
  const Boolean All = AllSelected();
  const Integer PageSel = LB->GetItemIndex();
  // The last real page, one before the all-pages line: with three pages Count is 4 and LastPage is
  // 2. Move Down is off from there on, so a page can't pass that line.
  const Integer LastPage = LB->GetItems()->Count() - 2;
  Button1->SetEnabled(FPagesFocused);
  Button6->SetVisible(All);
  Button4->SetVisible(!All);
  Button5->SetVisible(!All);
  if (FPagesFocused) {
    Button2->SetCaption(u"&" + TranslateDsnText(u"Delete"));
    Button2->SetEnabled(!All);
    Button3->SetEnabled(PageSel >= 0 && !All);
    Button4->SetEnabled(PageSel > 0 && !All);
    Button5->SetEnabled(PageSel >= 0 && PageSel < LastPage);
  } else {
    TIntRec* R = SelectedRec();
    const Integer I = LV->GetItemIndex();
    Button2->SetEnabled(R != nullptr);
    // The caption names what the click will do, so it depends on the state of the selected record
    // and has to be refreshed after each toggle.
    Button2->SetCaption(R && R->Hidden ? TranslateDsnText(u"&Show") : TranslateDsnText(u"&Hide"));
    Button3->SetEnabled(false);
    Button4->SetEnabled(I > 0);
    Button5->SetEnabled(I >= 0 && I < LV->GetItems()->Count() - 1);
  }
  // Under all pages the components can't be dragged, and the Move buttons are hidden as well;
  // order and page are changed from a single page's view.
  LV->SetDragMode(All ? dmManual : dmAutomatic);
  THeaderSections* Sections = HC->GetSections();
  // The number of sections tells which layout is in place, so they are touched only when the view
  // switches and widths the user has set survive other updates. LVDrawItem uses the same count to
  // decide whether to draw the page column.
  if (!All && Sections->Count() == 3) {
    Sections->Delete(2);
    Sections->Items(1)->SetWidth(300);
  } else if (All && Sections->Count() == 2) {
    Sections->Items(1)->SetWidth(80);
    THeaderSection* S = Sections->Add();
    S->SetText(TranslateDsnText(u"Page"));
    S->SetWidth(300);
  }
}

void TCustomizePaletteDlg::LBClick(TObject*) {
  const Integer I = LB->GetItemIndex();
  const String Text = I >= 0 ? LB->GetItems()->Strings(I) : String();
  // A click on the page already shown skips the refill, which would throw the component selection
  // back to the first row.
  if (I < 0 || Text != FCurrentPage) FillComponents();
  else UpdateButtons();
}

void TCustomizePaletteDlg::LVDrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = LV->GetCanvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(State.Contains(odSelected) ? clHighlight : LV->GetColor());
  C->Font()->SetColor(State.Contains(odSelected) ? clHighlightText : clWindowText);
  // Filled before the index check, so that a row without an item still gets its background.
  C->FillRect(Rect);
  if (Index < 0 || Index >= LV->GetItems()->Count()) return;
  auto* R = static_cast<TIntRec*>(LV->GetItems()->Objects(Index));
  DrawPaletteBitmap(C, TRect{Rect.Left, Rect.Top, Rect.Left + 30, Rect.Bottom}, R->Entry->Bitmap(), 2);
  C->Brush()->SetStyle(bsClear);
  THeaderSections* Sections = HC->GetSections();
  // Column edges are read from the header at each drawing, so the rows follow when a section is
  // resized.
  const Integer NameRight = Sections->Items(0)->Right();
  DrawColumnText(C, TRect{Rect.Left + 30, Rect.Top, NameRight, Rect.Bottom}, String(R->Entry->ComponentClass()->Name));
  THeaderSection* Pkg = Sections->Items(1);
  // Entries have no package here, so the package column stays empty.
  DrawColumnText(C, TRect{Pkg->Left(), Rect.Top, Pkg->Right(), Rect.Bottom}, String());
  if (Sections->Count() == 3) {
    THeaderSection* P = Sections->Items(2);
    // Hidden takes the place of the page name; the record keeps its page for when the entry is
    // shown again.
    const String Text = R->Hidden ? Format(u"[%s]", {TranslateDsnText(u"Hidden")}) : R->Page;
    DrawColumnText(C, TRect{P->Left(), Rect.Top, P->Right(), Rect.Bottom}, Text);
  }
}

// Name goes in as the proposed text and comes back changed only on OK. TPageNameDlg does not close
// with OK on an empty text, so true means a name that is not empty.
Boolean TCustomizePaletteDlg::AskPageName(const String& Caption, String& Name) {
  TPageNameDlg Dlg(this);
  Dlg.SetCaption(Caption);
  Dlg.Edit1->SetText(Name);
  if (Dlg.ShowModal() != mrOk) return false;
  Name = Dlg.Edit1->GetText();
  return true;
}

void TCustomizePaletteDlg::AddClick(TObject*) {
  String Name;
  if (!AskPageName(TranslateDsnText(u"Add page"), Name)) return;
  TStrings* Pages = LB->GetItems();
  // A name already in the list, the all-pages line included, ends the command without a message.
  if (Pages->IndexOf(Name) >= 0) return;
  // Inserts before the all-pages line, then selects the new page. With three pages Count is 4, so
  // the page goes to index 3; Count is then 5 and Count - 2 is 3 again.
  Pages->Insert(Pages->Count() - 1, Name);
  LB->SetItemIndex(Pages->Count() - 2);
  FillComponents();
}

void TCustomizePaletteDlg::RenameClick(TObject*) {
  const Integer I = LB->GetItemIndex();
  if (I < 0 || AllSelected()) return;
  const String Old = LB->GetItems()->Strings(I);
  String Name = Old;
  if (!AskPageName(TranslateDsnText(u"Rename page"), Name)) return;
  // This also ends the command when the name was confirmed unchanged.
  if (LB->GetItems()->IndexOf(Name) >= 0) return;
  // Records hold their page by name, so they are renamed with it, hidden ones too; otherwise they
  // would be left on a page that no longer exists.
  for (auto& R : FWorkingEntries)
    if (R->Page == Old) R->Page = Name;
  LB->GetItems()->SetStrings(I, Name);
  LB->SetItemIndex(I);
  FillComponents();
}

void TCustomizePaletteDlg::DeleteOrHideClick(TObject*) {
  if (FPagesFocused) {
    const Integer I = LB->GetItemIndex();
    if (I < 0 || AllSelected()) return;
    // The rows show the selected page's visible entries, so a page that holds only hidden ones
    // counts as empty and can be deleted.
    if (LV->GetItems()->Count() > 0)
      throw Exception(TranslateDsnText(u"A page must be empty before it can be deleted"));
    LB->GetItems()->Delete(I);
    // Deleting the last of three pages, index 2, leaves three lines, and index 2 is then the
    // all-pages line. That line can't be deleted, so there is something left to select.
    LB->SetItemIndex(std::min(I, LB->GetItems()->Count() - 1));
    FillComponents();
    return;
  }
  TIntRec* R = SelectedRec();
  if (!R) return;
  R->Hidden = !R->Hidden;
  TStrings* Pages = LB->GetItems();
  // The page of a hidden entry may have been deleted in the meantime. Showing the entry puts its
  // page back, before the all-pages line.
  if (!R->Hidden && Pages->IndexOf(R->Page) < 0) Pages->Insert(Pages->Count() - 1, R->Page);
  const Integer I = LV->GetItemIndex();
  // Under all pages the row stays and is only redrawn with its new state. On a single page the
  // entry has just been hidden, as visible ones alone are listed there, so its row goes.
  if (AllSelected()) {
    LV->Invalidate();
  } else {
    LV->GetItems()->Delete(I);
    if (LV->GetItems()->Count() > 0) LV->SetItemIndex(std::min(I, LV->GetItems()->Count() - 1));
  }
  UpdateButtons();
}

void TCustomizePaletteDlg::MoveClick(Integer Step) {
  if (FPagesFocused) {
    const Integer I = LB->GetItemIndex(), J = I + Step;
    const Integer LastPage = LB->GetItems()->Count() - 2;
    // Both ends of the exchange must be real pages, which keeps the all-pages line last.
    if (I < 0 || I > LastPage || J < 0 || J > LastPage) return;
    LB->GetItems()->Exchange(I, J);
    LB->SetItemIndex(I);
    FCurrentPage = LB->GetItems()->Strings(I);
    FillComponents();
    return;
  }
  const Integer I = LV->GetItemIndex(), J = I + Step;
  TStrings* Items = LV->GetItems();
  if (I < 0 || J < 0 || J >= Items->Count()) return;
  // Neighbouring rows may lie far apart in the palette order. If rows 0 and 1 are records 4 and 9,
  // those two are swapped and the records of other pages between them stay where they are.
  const Integer A = IndexOfRec(static_cast<TIntRec*>(Items->Objects(I)));
  const Integer B = IndexOfRec(static_cast<TIntRec*>(Items->Objects(J)));
  if (A < 0 || B < 0) return;
  std::swap(FWorkingEntries[static_cast<size_t>(A)], FWorkingEntries[static_cast<size_t>(B)]);
  Items->Exchange(I, J);
  LV->SetItemIndex(I);
  UpdateButtons();
}

// Puts the entries back on their registration pages and builds the page list anew in the order the
// pages are first met: entries from A, B, A give A, B. Pages that are no entry's default
// disappear; the hidden flags and the order of the entries stay.
void TCustomizePaletteDlg::DefaultPagesClick(TObject*) {
  TStringList Pages;
  for (auto& R : FWorkingEntries) {
    R->Page = R->Entry->DefaultPage();
    if (Pages.IndexOf(R->Page) < 0) Pages.Add(R->Page);
  }
  Pages.Add(AllPagesLine());
  LB->GetItems()->Assign(&Pages);
  LB->SetItemIndex(0);
  FillComponents();
}

void TCustomizePaletteDlg::LBMouseDown(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  if (Button != mbLeft) return;
  const Integer I = LB->ItemAtPos(TPoint{X, Y}, true);
  // The drag is started by hand so that the all-pages line can be left out. ItemAtPos answers -1
  // below the last line, which starts no drag either.
  if (I >= 0 && I < LB->GetItems()->Count() - 1) LB->BeginDrag(true);
}

void TCustomizePaletteDlg::LBDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState, Boolean& Accept) {
  Source = DragSource(Source);
  const Integer I = LB->ItemAtPos(TPoint{X, Y}, true);
  // Takes a page being reordered or the selected component being sent to another page. The
  // selected page is refused, since a drop there would change nothing, and so is the all-pages
  // line.
  Accept = (Source == LB || (Source == LV && LV->GetItemIndex() >= 0)) && I >= 0 && I != LB->GetItemIndex() &&
           I < LB->GetItems()->Count() - 1;
}

void TCustomizePaletteDlg::LBDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  Source = DragSource(Source);
  const Integer I = LB->ItemAtPos(TPoint{X, Y}, true);
  if (I < 0 || I >= LB->GetItems()->Count() - 1) return;
  if (Source == LB) {
    const Integer From = LB->GetItemIndex();
    if (From < 0 || From == I) return;
    // The target is never the all-pages line, so a moved page always lands before it.
    LB->GetItems()->Move(From, I);
    LB->SetItemIndex(I);
    FillComponents();
  } else if (Source == LV) {
    TIntRec* R = SelectedRec();
    if (!R) return;
    // Only the record's page changes; its place in FWorkingEntries stays, and that decides where
    // it appears among the new page's entries. The row is removed because the entry has left the
    // page shown.
    R->Page = LB->GetItems()->Strings(I);
    LV->GetItems()->Delete(LV->GetItemIndex());
    if (LV->GetItems()->Count() > 0) LV->SetItemIndex(0);
    UpdateButtons();
  }
}

void TCustomizePaletteDlg::LVDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState, Boolean& Accept) {
  Source = DragSource(Source);
  const Integer I = LV->ItemAtPos(TPoint{X, Y}, true);
  Accept = Source == LV && I >= 0 && I != LV->GetItemIndex();
}

void TCustomizePaletteDlg::LVDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  Source = DragSource(Source);
  const Integer Target = LV->ItemAtPos(TPoint{X, Y}, true);
  const Integer From = LV->GetItemIndex();
  if (Source != LV || Target < 0 || From < 0 || Target == From) return;
  TStrings* Items = LV->GetItems();
  const Integer A = IndexOfRec(static_cast<TIntRec*>(Items->Objects(From)));
  const Integer B = IndexOfRec(static_cast<TIntRec*>(Items->Objects(Target)));
  if (A < 0 || B < 0) return;
  // Does to the records what Move does to the rows. Taking out record 2 and inserting at 5 puts it
  // just after the old record 5, and from 5 to 2 just before the old record 2. B needs no
  // correction after the erase, and even the last index is still a valid place to insert.
  auto Moved = std::move(FWorkingEntries[static_cast<size_t>(A)]);
  FWorkingEntries.erase(FWorkingEntries.begin() + A);
  FWorkingEntries.insert(FWorkingEntries.begin() + B, std::move(Moved));
  Items->Move(From, Target);
  LV->SetItemIndex(Target);
  UpdateButtons();
}

void TCustomizePaletteDlg::FormClose(TObject* Sender, TCloseAction&) {
  auto* Host = dynamic_cast<TCustomForm*>(Sender);
  // The result is read from the form that is closing, which is Sender and need not be this dialog.
  // Without OK the working records are simply dropped and the manager stays as it was.
  if (!Host || Host->ModalResult() != mrOk || !PackageManager) return;
  TStrings* Pages = LB->GetItems();
  // The all-pages line is not a page and must not reach the manager's list.
  if (Pages->Count() > 0 && Pages->Strings(Pages->Count() - 1) == AllPagesLine()) Pages->Delete(Pages->Count() - 1);
  // Inside the update Changed tells nobody, so the palette is not rebuilt while entries and pages
  // only half agree.
  PackageManager->BeginUpdate();
  try {
    for (size_t i = 0; i < FWorkingEntries.size(); ++i) {
      TIntRec* R = FWorkingEntries[i].get();
      R->Entry->SetPage(R->Page);
      R->Entry->SetHidden(R->Hidden);
      // Positions are filled from the front, so entries already placed are not disturbed: for A,
      // B, C wanted as C, A, B, moving C to 0 already gives the final order.
      PackageManager->MoveClass(R->Entry, static_cast<Integer>(i));
    }
    PackageManager->SetPages(Pages);
  } catch (...) {
    // Balances BeginUpdate before the exception goes on; with the count left above zero the
    // manager would stay silent from then on.
    PackageManager->EndUpdate();
    throw;
  }
  PackageManager->EndUpdate();
}

// ---------------------------------------------------------------------------

TPageNameDlg::TPageNameDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  SetName(u"PageNameDlg");
  SetBorderStyle(bsDialog);
  SetPosition(poOwnerFormCenter);
  SetClientWidth(292);
  SetClientHeight(94);
  OnCloseQuery = Bind(this, &TPageNameDlg::FormCloseQuery);
  Bevel1 = Make<TBevel>(this, this, u"Bevel1", 8, 8, 276, 45);
  Bevel1->SetShape(bsFrame);
  Edit1 = Make<TEdit>(this, this, u"Edit1", 88, 20, 185, 21);
  Label1 = AddLabel(this, u"Label1", u"&Page name:", 16, 24, Edit1);
  Button1 = AddButton(this, u"Button1", u"OK", 128, 62);
  // The buttons close the dialog through their modal results alone and need no click handlers.
  // Default lets Enter stand for OK, and Cancel below does the same for Escape.
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button2 = AddButton(this, u"Button2", u"Cancel", 209, 62);
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);
}

// Holds back only OK with an empty text; Cancel gets through whatever the field contains. Spaces
// alone count as a name.
void TPageNameDlg::FormCloseQuery(TObject*, Boolean& CanClose) {
  if (ModalResult() == mrOk && Edit1->GetText().empty()) CanClose = false;
}

// Only collects a choice: RunFrameDialog fills the list before showing the dialog and reads the
// selected line afterwards.
TSelFrameDlg::TSelFrameDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  SetName(u"SelFrameDlg");
  SetCaption(TranslateDsnText(u"Select frame to insert"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(276);
  SetClientHeight(283);
  LB = Make<TListBox>(this, this, u"LB", 8, 8, 260, 236);
  LB->OnDblClick = Bind(this, &TSelFrameDlg::LBDblClick);
  Button1 = AddButton(this, u"Button1", u"OK", 112, 252);
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button2 = AddButton(this, u"Button2", u"Cancel", 193, 252);
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);
}

// ---------------------------------------------------------------------------

namespace {
Boolean RunCustomizeDialog() {
  // Made on the heap and owned by Application, unlike the frame dialog below, because a docked
  // dialog may still be there after this call.
  auto* Dlg = new TCustomizePaletteDlg(Application);
  // Kept docked, the dialog goes with its host.
  return ShowAsModalDialog(Dlg, 0, 0, true);
}

// Lines are added in their given order, so the row index is also the index into Lines. The answer
// is -1 on Cancel and also on OK with nothing selected.
Integer RunFrameDialog(const std::vector<String>& Lines) {
  TSelFrameDlg Dlg(nullptr);
  for (const String& L : Lines) Dlg.LB->GetItems()->Add(L);
  if (Dlg.ShowModal() != mrOk) return -1;
  return Dlg.LB->GetItemIndex();
}
}  // namespace

void vfsPaletteDlg_Initialize() {
  TPackageMng::CustomizeDialogProc = &RunCustomizeDialog;
  TPackageMng::FrameDialogProc = &RunFrameDialog;
}

// Clears both pointers, so that later calls get the manager's answers for a missing dialog and
// don't run code of a unit already finalized.
void vfsPaletteDlg_Finalize() {
  TPackageMng::CustomizeDialogProc = nullptr;
  TPackageMng::FrameDialogProc = nullptr;
}
