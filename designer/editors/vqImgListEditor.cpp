/*
 * Runs the dialog that edits an image list through a working copy. Loading fills ImageList1 and
 * one List item per image; later inserts, deletions and moves change both in step, because an
 * item's position is its image index. A number in each item's Data tells loaded images from added
 * ones, and Renumber rebuilds captions and image indexes around it. Apply turns those numbers into
 * a map from old to new indexes, copies the images back and walks the open forms with the map.
 * FModified gates the write-back, and FUpdating keeps control refreshes from being taken for user
 * changes.
 */
#include "designer/editors/vqImgListEditor.h"

#include <algorithm>

#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TImageInfo, u"vqImgListEditor")
ZEL_IMPLEMENT_CLASS(TImgListEditDlg, u"vqImgListEditor")
ZEL_IMPLEMENT_CLASS(TvqImageListComponentEditor, u"vqImgListEditor")

TRemapImageIndexHook OnRemapImageIndex;

namespace {

// AddGraphic passes the file name for %s and the number of tiles for %d, in that order.
const char16_t* const kSplitQuestion =
    u"Bitmap dimensions for %s are greater than imagelist dimensions. Separate into %d separate bitmaps?";
const char16_t* const kEditorVerb = u"I&mageList Editor...";

// Shared by all dialogs of the process and kept only in memory. While it is zero the constructor
// keeps its built-in size.
TSize GLastSize{0, 0};

// Owner and Parent are separate on purpose: the owner frees the control, the parent shows it.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const String& Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetBounds(L, T_, W, H);
  if (Parent) C->SetParent(Parent);
  return C;
}

TAction* MakeAction(TImgListEditDlg* Dlg, TActionList* List, const String& Name, const String& Caption) {
  auto* A = new TAction(Dlg);
  A->SetName(Name);
  A->SetCaption(Caption);
  A->SetActionList(List);
  return A;
}

}  // namespace

TSize LastImageListEditorSize() { return GLastSize; }

// Builds the whole form in code. Order matters where one object is handed to another: ImageList1
// and the actions must exist before the list view and the buttons that take them. The closing call
// of ListChange starts the settings controls off disabled, as nothing is selected yet.
TImgListEditDlg::TImgListEditDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  SetName(u"ImgListEditDlg");
  SetCaption(u"ImgListEditDlg");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientWidth(486);
  SetClientHeight(277);
  GetFont()->SetName(u"Tahoma");
  GetFont()->SetHeight(-11);
  OnClose = Bind(this, &TImgListEditDlg::FormClose);

  ImageList1 = new TImageList(this);
  ImageList1->SetName(u"ImageList1");
  ActionList1 = new TActionList(this);
  ActionList1->SetName(u"ActionList1");
  actApply = MakeAction(this, ActionList1, u"actApply", u"A&pply");
  actAdd = MakeAction(this, ActionList1, u"actAdd", u"&Add...");
  actReplace = MakeAction(this, ActionList1, u"actReplace", u"&Replace...");
  actDelete = MakeAction(this, ActionList1, u"actDelete", u"&Delete");
  actClear = MakeAction(this, ActionList1, u"actClear", u"&Clear");
  actExport = MakeAction(this, ActionList1, u"actExport", u"E&xport...");
  Action1 = MakeAction(this, ActionList1, u"Action1", u"Action1");
  actApply->SetOnExecute(Bind(this, &TImgListEditDlg::ApplyExecute));
  actApply->OnUpdate = Bind(this, &TImgListEditDlg::ApplyUpdate);
  actAdd->SetOnExecute(Bind(this, &TImgListEditDlg::AddExecute));
  actAdd->OnUpdate = Bind(this, &TImgListEditDlg::AddUpdate);
  // Replace shares the handler of Add, which tells the two apart by comparing Sender with
  // actReplace.
  actReplace->SetOnExecute(Bind(this, &TImgListEditDlg::AddExecute));
  actReplace->OnUpdate = Bind(this, &TImgListEditDlg::ReplaceUpdate);
  actDelete->SetOnExecute(Bind(this, &TImgListEditDlg::DeleteExecute));
  actDelete->OnUpdate = Bind(this, &TImgListEditDlg::SelectionUpdate);
  actClear->SetOnExecute(Bind(this, &TImgListEditDlg::ClearExecute));
  actClear->OnUpdate = Bind(this, &TImgListEditDlg::ClearUpdate);
  actExport->SetOnExecute(Bind(this, &TImgListEditDlg::ExportExecute));
  actExport->OnUpdate = Bind(this, &TImgListEditDlg::SelectionUpdate);

  OpenPictureDialog1 = new TOpenPictureDialog(this);
  OpenPictureDialog1->SetName(u"OpenPictureDialog1");
  OpenPictureDialog1->SetFilter(GraphicFilter(TGraphic::StaticClass()));
  SavePictureDialog1 = new TSavePictureDialog(this);
  SavePictureDialog1->SetName(u"SavePictureDialog1");
  SavePictureDialog1->SetTitle(u"Export Images");
  SavePictureDialog1->SetDefaultExt(u".bmp");
  SavePictureDialog1->SetFilter(u"Bitmaps (*.bmp)|*.bmp");

  GroupBox1 = Make<TGroupBox>(this, this, u"GroupBox1", 8, 8, 300, 112);
  GroupBox1->SetCaption(u"&Selected Image");
  Panel1 = Make<TPanel>(this, GroupBox1, u"Panel1", 10, 20, 76, 76);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption(String());
  PB = Make<TPaintBox>(this, Panel1, u"PB", 2, 2, 72, 72);
  PB->OnPaint = Bind(this, &TImgListEditDlg::PBPaint);
  Label1 = Make<TLabel>(this, GroupBox1, u"Label1", 96, 18, 100, 13);
  Label1->SetCaption(u"&Transparent Color:");
  ColorBox1 = Make<TColorBox>(this, GroupBox1, u"ColorBox1", 96, 32, 100, 22);
  // The tags 0, 1 and 2 on the two colour boxes and the radio group pick the case in
  // ColorBox1Change, which serves all three.
  ColorBox1->SetTag(0);
  Label1->SetFocusControl(ColorBox1);
  Label2 = Make<TLabel>(this, GroupBox1, u"Label2", 96, 60, 100, 13);
  Label2->SetCaption(u"&Fill Color:");
  ColorBox2 = Make<TColorBox>(this, GroupBox1, u"ColorBox2", 96, 74, 100, 22);
  ColorBox2->SetTag(1);
  Label2->SetFocusControl(ColorBox2);
  RadioGroup1 = Make<TRadioGroup>(this, GroupBox1, u"RadioGroup1", 204, 14, 88, 86);
  RadioGroup1->SetCaption(u"Options");
  RadioGroup1->SetTag(2);
  // The captions stand in the order of TImageFit, because the item index is stored as Options and
  // read back from it.
  for (const char16_t* S : {u"Cr&op", u"St&retch", u"C&enter"}) RadioGroup1->GetItems()->Add(S);
  ColorBox1->OnChange = Bind(this, &TImgListEditDlg::ColorBox1Change);
  ColorBox2->OnChange = Bind(this, &TImgListEditDlg::ColorBox1Change);
  RadioGroup1->OnClick = Bind(this, &TImgListEditDlg::ColorBox1Change);

  Button1 = Make<TButton>(this, this, u"Button1", 320, 12, 75, 25);
  Button1->SetCaption(u"OK");
  Button1->SetDefault(true);
  // The button only closes the dialog with mrOk; FormClose does the applying.
  Button1->SetModalResult(mrOk);
  Button2 = Make<TButton>(this, this, u"Button2", 320, 42, 75, 25);
  Button2->SetCaption(u"Cancel");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  Button3 = Make<TButton>(this, this, u"Button3", 320, 72, 75, 25);
  Button3->SetAction(actApply);

  GroupBox2 = Make<TGroupBox>(this, this, u"GroupBox2", 8, 124, 470, 146);
  GroupBox2->SetCaption(u"&Images");
  List = Make<TListView>(this, GroupBox2, u"List", 8, 16, 454, 90);
  List->SetLargeImages(ImageList1);
  List->SetViewStyle(vsIcon);
  List->GetIconOptions()->SetArrangement(iaLeft);
  List->GetIconOptions()->SetWrapText(false);
  List->SetMultiSelect(true);
  List->SetReadOnly(true);
  List->SetShowColumnHeaders(false);
  List->SetHideSelection(false);
  List->SetDragMode(dmAutomatic);
  List->OnChange = Bind(this, &TImgListEditDlg::ListChange);
  List->OnDragDrop = Bind(this, &TImgListEditDlg::ListDragDrop);
  List->OnDragOver = Bind(this, &TImgListEditDlg::ListDragOver);
  List->OnKeyDown = Bind(this, &TImgListEditDlg::ListKeyDown);
  List->OnResize = Bind(this, &TImgListEditDlg::ListResize);
  List->OnStartDrag = Bind(this, &TImgListEditDlg::ListStartDrag);
  TAction* Acts[] = {actAdd, actReplace, actDelete, actClear, actExport};
  // The two arrays run in parallel: Button4 gets actAdd at left 8, Button5 gets actReplace at 88,
  // up to Button8 with actExport at 328.
  TButton** Buttons[] = {&Button4, &Button5, &Button6, &Button7, &Button8};
  for (int I = 0; I < 5; ++I) {
    *Buttons[I] = Make<TButton>(this, GroupBox2, u"Button" + IntToStr(4 + I), 8 + I * 80, 114, 75, 25);
    (*Buttons[I])->SetAction(Acts[I]);
  }
  // This is the outer size, as FormClose stored it, and it overrides the client size set above.
  if (GLastSize.cx > 0 && GLastSize.cy > 0) {
    SetWidth(GLastSize.cx);
    SetHeight(GLastSize.cy);
  }
  ListChange(List, nullptr, ctState);
}

TImgListEditDlg::~TImgListEditDlg() = default;

// Data of -1 leads to slot 0 and -3 to slot 2. The result is null for a null item, a loaded image,
// a number past the end and a slot emptied by DeleteImage, so callers must test it.
TImageInfo* TImgListEditDlg::InfoOf(TListItem* Item) {
  if (!Item) return nullptr;
  const Integer D = DataOf(Item);
  if (D >= 0) return nullptr;
  const auto N = static_cast<std::size_t>(-D - 1);
  return N < FInfos.size() ? FInfos[N].get() : nullptr;
}

// A null ImageList gives an empty dialog in which AddUpdate and ApplyUpdate keep their actions
// disabled.
void TImgListEditDlg::LoadImageList(TCustomImageList* ImageList) {
  FEditedList = ImageList;
  List->GetItems()->BeginUpdate();
  List->GetItems()->Clear();
  ImageList1->Clear();
  if (ImageList) {
    ImageList1->Assign(ImageList);
    for (Integer I = 0; I < ImageList1->Count(); ++I) {
      TListItem* Item = List->GetItems()->Add();
      Item->SetCaption(IntToStr(I));
      // The image's index at load time; Apply reads it back to find out where each original went.
      SetDataOf(Item, I);
      Item->SetImageIndex(I);
    }
  }
  List->GetItems()->EndUpdate();
  ListResize(List);
  FModified = false;
}

void TImgListEditDlg::FormClose(TObject*, TCloseAction&) {
  // The editor frees the dialog after ShowModal: the dialog does not free itself.
  GLastSize = {Width(), Height()};
  // The size is kept on every close, but only OK writes back. Cancel drops just the changes made
  // since the last Apply.
  if (GetModalResult() == mrOk && FModified) Apply();
}

// ---- actions ----------------------------------------------------------------

void TImgListEditDlg::ApplyUpdate(TObject*) { actApply->SetEnabled(FModified && FEditedList); }
void TImgListEditDlg::AddUpdate(TObject*) { actAdd->SetEnabled(FEditedList != nullptr); }
void TImgListEditDlg::ReplaceUpdate(TObject*) { actReplace->SetEnabled(List->SelCount() == 1); }
void TImgListEditDlg::ClearUpdate(TObject*) { actClear->SetEnabled(List->GetItems()->Count() > 0); }
// Serves both Delete and Export, so it enables the action that sent the update rather than a fixed
// one.
void TImgListEditDlg::SelectionUpdate(TObject* Sender) {
  if (auto* A = dynamic_cast<TAction*>(Sender)) A->SetEnabled(List->SelCount() > 0);
}

// Serves Add and Replace. A new picture goes in before the selected image, or at the end when
// nothing is selected. The file is loaded before anything changes, so an exception from
// LoadFromFile leaves the images as they were.
void TImgListEditDlg::AddExecute(TObject* Sender) {
  const Boolean Replacing = Sender == actReplace;
  if (!OpenPictureDialog1->Execute()) return;
  const String FileName = OpenPictureDialog1->GetFileName();
  TPicture Picture;
  Picture.LoadFromFile(FileName);
  TGraphic* G = Picture.GetGraphic();
  if (!G || G->Empty()) return;
  TListItem* Sel = List->GetSelected();
  Integer Index = Sel ? Sel->Index() : List->GetItems()->Count();
  // The old image goes first, so that the new one takes over its index. Sel is dead after this
  // call, which is why the index was read before it.
  if (Replacing && Sel) DeleteImage(Index);
  // The call changes Index: after a split it is the position of the last tile, the one selected
  // and scrolled into view below.
  AddGraphic(G, Index, FileName);
  Renumber();
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) List->GetItems()->Item(I)->SetSelected(I == Index);
  if (TListItem* Item = List->GetItems()->Item(Index)) Item->MakeVisible(false);
}

void TImgListEditDlg::DeleteExecute(TObject*) {
  List->GetItems()->BeginUpdate();
  // Backwards, so that a deletion shifts only items already visited. With 1 and 3 selected, 3 goes
  // first and 1 keeps its index.
  for (Integer I = List->GetItems()->Count() - 1; I >= 0; --I)
    if (List->GetItems()->Item(I)->Selected()) DeleteImage(I);
  List->GetItems()->EndUpdate();
  Renumber();
}

// With no items left, no Data number refers to a slot, so FInfos can be emptied as a whole. The
// next Apply then maps every original index to -1.
void TImgListEditDlg::ClearExecute(TObject*) {
  List->GetItems()->Clear();
  ImageList1->Clear();
  FInfos.clear();
  FModified = true;
  ListChange(List, nullptr, ctState);
}

void TImgListEditDlg::ExportExecute(TObject*) {
  if (!SavePictureDialog1->Execute()) return;
  const Integer W = ImageWidth(), H = ImageHeight();
  TBitmap B;
  // One strip with a cell for each selected image. With 16-pixel images and items 1 and 4 selected
  // it is 32 wide, with image 1 at x 0 and image 4 at x 16. The fuchsia ground stays visible where
  // an image is transparent.
  B.SetSize(W * List->SelCount(), H);
  B.Canvas()->Brush()->SetColor(clFuchsia);
  B.Canvas()->FillRect(Rect(0, 0, B.Width(), H));
  Integer N = 0;
  for (Integer I = 0; I < List->GetItems()->Count(); ++I)
    if (List->GetItems()->Item(I)->Selected()) ImageList1->Draw(B.Canvas(), W * N++, 0, I);
  B.SaveToFile(SavePictureDialog1->GetFileName());
}

// ---- adding and removing --------------------------------------------------------

void TImgListEditDlg::AddGraphic(TGraphic* Graphic, Integer& Index, const String& FileName) {
  // Index comes in as the insert position and goes out as the position of the last image inserted.
  // Captions and image indexes are left to the caller's Renumber.
  const Integer W = ImageWidth(), H = ImageHeight();
  if (dynamic_cast<TIcon*>(Graphic)) {
    AddImageInfo(Graphic, Index);
    FModified = true;
    return;
  }
  if (Graphic->Width() <= 0 || Graphic->Height() <= 0) return;
  Integer Cols = 1, Rows = 1;
  // Both sides must divide evenly before a split is offered. For a 16 by 16 list, a 64 by 32
  // picture gives 4 columns and 2 rows, hence 8 tiles, while one of 70 by 32 stays a single image.
  if (Graphic->Width() % W == 0 && Graphic->Height() % H == 0) {
    Cols = Graphic->Width() / W;
    Rows = Graphic->Height() / H;
  }
  if (Cols > 1 || Rows > 1) {
    const String Question = Format(kSplitQuestion, {FileName, Cols * Rows});
    if (MessageBoxW(HandleAllocated() ? Handle() : nullptr, Question, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
      Cols = Rows = 1;
  }
  // A refused split ends here too: the whole picture becomes one image, which ApplyImage fits to
  // the list's size.
  if (Cols == 1 && Rows == 1) {
    AddImageInfo(Graphic, Index);
  } else {
    // Tiles are cut from a bitmap's canvas, so a graphic of another kind is first drawn onto one.
    TBitmap Whole;
    if (auto* B = dynamic_cast<TBitmap*>(Graphic)) {
      Whole.Assign(B);
    } else {
      Whole.SetSize(Graphic->Width(), Graphic->Height());
      Whole.Canvas()->Draw(0, 0, Graphic);
    }
    // Column by column: every row of the first column, then the next.
    for (Integer C = 0; C < Cols; ++C)
      for (Integer R = 0; R < Rows; ++R) {
        TBitmap Tile;
        Tile.SetSize(W, H);
        Tile.Canvas()->CopyRect(Rect(0, 0, W, H), Whole.Canvas(), Rect(C * W, R * H, C * W + W, R * H + H));
        AddImageInfo(&Tile, Index);
        ++Index;
      }
    // The loop leaves Index one past the last tile. Eight tiles from position 3 fill 3 to 10 and
    // leave 11, which this brings back to 10.
    --Index;
  }
  FModified = true;
}

void TImgListEditDlg::AddImageInfo(TGraphic* Graphic, Integer Index) {
  auto Info = std::make_unique<TImageInfo>();
  Info->Picture.SetGraphic(Graphic);
  // A bitmap starts with the colour of its bottom left pixel as both transparent and fill colour.
  // Other graphics keep the clNone they were created with.
  if (auto* B = dynamic_cast<TBitmap*>(Info->Graphic())) {
    const TColor Corner = B->Canvas()->GetPixel(0, B->Height() - 1);
    Info->TransparentColor = Corner;
    Info->FillColor = Corner;
  }
  TImageInfo* Raw = Info.get();
  FInfos.push_back(std::move(Info));
  ApplyImage(Index, Raw);
  TListItem* Item = List->GetItems()->Insert(Index);
  // The slot just filled is n = size - 1, so -(n + 1) is simply -size: the first added image gets
  // -1.
  SetDataOf(Item, -static_cast<Integer>(FInfos.size()));
}

// Inserts at Index and never overwrites, so a caller that changes an existing image must delete
// the old one first.
void TImgListEditDlg::ApplyImage(Integer Index, TImageInfo* Info) {
  TGraphic* G = Info->Graphic();
  if (auto* I = dynamic_cast<TIcon*>(G)) {
    ImageList1->InsertIcon(Index, I);
    return;
  }
  const Integer W = ImageWidth(), H = ImageHeight();
  auto* B = dynamic_cast<TBitmap*>(G);
  if (B && B->Width() == W && B->Height() == H) {
    ImageList1->InsertMasked(Index, B, Info->TransparentColor);
    return;
  }
  TBitmap Fitted;
  Fitted.SetSize(W, H);
  Fitted.Canvas()->Brush()->SetColor(Info->FillColor);
  Fitted.Canvas()->FillRect(Rect(0, 0, W, H));
  switch (Info->Options) {
    case ifStretch: Fitted.Canvas()->StretchDraw(Rect(0, 0, W, H), G); break;
    // A 10-pixel picture in a 16-pixel image starts at 3; a 24-pixel one starts at -4, which cuts
    // 4 pixels off each side.
    case ifCenter: Fitted.Canvas()->Draw((W - G->Width()) / 2, (H - G->Height()) / 2, G); break;
    default: Fitted.Canvas()->Draw(0, 0, G); break;
  }
  // The mask is taken after the fill. Since both colours of a bitmap start out equal, the border
  // around a small picture is transparent until one of them is changed.
  ImageList1->InsertMasked(Index, &Fitted, Info->TransparentColor);
}

// Removes image and item together, so that positions keep matching. The remaining items show their
// old captions and image indexes until the caller runs Renumber.
void TImgListEditDlg::DeleteImage(Integer Index) {
  TListItem* Item = List->GetItems()->Item(Index);
  if (!Item) return;
  ImageList1->Delete(Index);
  const Integer D = DataOf(Item);
  if (D < 0 && static_cast<std::size_t>(-D - 1) < FInfos.size()) FInfos[static_cast<std::size_t>(-D - 1)].reset();
  List->GetItems()->Delete(Index);
  FModified = true;
}

// Rebuilds the items so that caption and image index equal the position again. Data and selection
// are saved first because Clear destroys the items; a TListItem pointer held by a caller is dead
// after this.
void TImgListEditDlg::Renumber() {
  std::vector<Integer> Data;
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) Data.push_back(DataOf(List->GetItems()->Item(I)));
  std::vector<Boolean> Selected;
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) Selected.push_back(List->GetItems()->Item(I)->Selected());
  List->GetItems()->BeginUpdate();
  List->GetItems()->Clear();
  for (std::size_t I = 0; I < Data.size(); ++I) {
    TListItem* Item = List->GetItems()->Add();
    Item->SetCaption(IntToStr(static_cast<Integer>(I)));
    Item->SetImageIndex(static_cast<Integer>(I));
    SetDataOf(Item, Data[I]);
  }
  List->GetItems()->EndUpdate();
  for (std::size_t I = 0; I < Selected.size(); ++I)
    if (Selected[I]) List->GetItems()->Item(static_cast<Integer>(I))->SetSelected(true);
  ListResize(List);
}

// ---- dragging -----------------------------------------------------------------

void TImgListEditDlg::ListStartDrag(TObject*, TDragObject*&) {
  // Only one image moves at a time, and only when there is somewhere to move it.
  if (List->GetItems()->Count() <= 1 || List->SelCount() != 1) CancelDrag();
}

Boolean TImgListEditDlg::FromList(TObject* Source) {
  // The source is the list itself, or the drag object that carries it.
  if (Source == List) return true;
  auto* D = dynamic_cast<TBaseDragControlObject*>(Source);
  return D && D->GetControl() == List;
}

// A blank spot is accepted as a target too; ListDragDrop then moves the image to the end.
void TImgListEditDlg::ListDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState, Boolean& Accept) {
  Accept = FromList(Source) && List->GetItemAt(X, Y) != List->GetSelected();
}

void TImgListEditDlg::ListDragDrop(TObject*, TObject* Source, Integer X, Integer Y) {
  TListItem* Sel = List->GetSelected();
  if (!FromList(Source) || !Sel) return;
  TListItem* Target = List->GetItemAt(X, Y);
  const Integer To = Target ? Target->Index() : List->GetItems()->Count() - 1;
  const Integer From = Sel->Index();
  if (To == From) return;
  // To is the final position in both lists. When item 1 of five goes to 3, the item is deleted at
  // 1, the later ones close up, and it is inserted at 3.
  ImageList1->Move(From, To);
  // Read before Delete destroys Sel; it carries the image's original index or the link to its
  // settings.
  const Integer D = DataOf(Sel);
  List->GetItems()->Delete(From);
  TListItem* Moved = List->GetItems()->Insert(To);
  SetDataOf(Moved, D);
  Renumber();
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) List->GetItems()->Item(I)->SetSelected(I == To);
  FModified = true;
}

void TImgListEditDlg::ListKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_INSERT) {
    actAdd->Execute();
    Key = 0;
  } else if (Key == VK_DELETE) {
    actDelete->Execute();
    Key = 0;
  }
}

void TImgListEditDlg::ListResize(TObject*) {
  if (List->GetItems()->Count() == 0 || !List->HandleAllocated()) return;
  const TRect R = List->GetItems()->Item(0)->DisplayRect(drBounds);
  // With items 50 high, a client area of 90 gives 100 >= 90 and so iaLeft; one of 120 has room for
  // more than two rows and gets iaTop.
  List->GetIconOptions()->SetArrangement(2 * (R.Bottom - R.Top) >= List->ClientHeight() ? iaLeft : iaTop);
}

// ---- the selected image ----------------------------------------------------------

void TImgListEditDlg::ListChange(TObject*, TListItem*, TItemChange) {
  PB->Invalidate();
  TListItem* Sel = List->GetSelected();
  TImageInfo* Info = InfoOf(Sel);
  // Setting the controls below may fire their change events. The flag makes ColorBox1Change ignore
  // them, which would otherwise rebuild the image on a mere change of selection.
  FUpdating = true;
  const Integer W = ImageWidth(), H = ImageHeight();
  if (Info && Info->Graphic() && !dynamic_cast<TIcon*>(Info->Graphic())) {
    TGraphic* G = Info->Graphic();
    ColorBox1->SetEnabled(true);
    ColorBox1->SetSelected(Info->TransparentColor);
    // Fill colour can show only where the picture leaves part of the image uncovered, so one side
    // must be smaller. The fitting options matter for any difference in size.
    ColorBox2->SetEnabled(G->Width() < W || G->Height() < H);
    ColorBox2->SetSelected(Info->FillColor);
    RadioGroup1->SetEnabled(G->Width() != W || G->Height() != H);
    RadioGroup1->SetItemIndex(Info->Options);
  } else {
    ColorBox1->SetEnabled(false);
    ColorBox2->SetEnabled(false);
    RadioGroup1->SetEnabled(false);
    RadioGroup1->SetItemIndex(-1);
  }
  for (TColorBox* B : {ColorBox1, ColorBox2}) {
    B->SetColor(B->Enabled() ? clWindow : clBtnFace);
    B->GetFont()->SetColor(B->Enabled() ? clWindowText : clGrayText);
  }
  FUpdating = false;
}

void TImgListEditDlg::ColorBox1Change(TObject* Sender) {
  TListItem* Sel = List->GetSelected();
  TImageInfo* Info = InfoOf(Sel);
  if (FUpdating || !Sel || !Info) return;
  auto* C = dynamic_cast<TComponent*>(Sender);
  if (!C) return;
  switch (C->Tag()) {
    case 0: Info->TransparentColor = ColorBox1->GetSelected(); break;
    case 1: Info->FillColor = ColorBox2->GetSelected(); break;
    case 2:
      if (RadioGroup1->GetItemIndex() >= 0) Info->Options = static_cast<Byte>(RadioGroup1->GetItemIndex());
      break;
    default: return;
  }
  // ApplyImage only inserts, so the old image goes first. The new one is made from the stored
  // picture, not from the fitted image, so repeated changes lose nothing. The list item and its
  // Data stay.
  ImageList1->Delete(Sel->Index());
  ApplyImage(Sel->Index(), Info);
  FModified = true;
  PB->Invalidate();
}

void TImgListEditDlg::PBPaint(TObject*) {
  TCanvas* C = PB->Canvas();
  TListItem* Sel = List->GetSelected();
  C->Brush()->SetColor(Sel ? clWindow : clBtnFace);
  C->FillRect(Rect(0, 0, PB->Width(), PB->Height()));
  if (!Sel) return;
  const Integer W = ImageWidth(), H = ImageHeight();
  TBitmap B;
  B.SetSize(W, H);
  B.Canvas()->Brush()->SetColor(clWindow);
  B.Canvas()->FillRect(Rect(0, 0, W, H));
  // Drawn from ImageList1 and not from the source picture, so the preview shows the fitted and
  // masked result.
  ImageList1->Draw(B.Canvas(), 0, 0, Sel->Index());
  // Enlarged by whole factors, centred.
  const Integer FX = std::max<Integer>(1, PB->Width() / W), FY = std::max<Integer>(1, PB->Height() / H);
  // In a box of 72 pixels, a 16-pixel image grows by 4 to 64 and starts at 4. An image larger than
  // the box keeps factor 1 and starts at a negative offset, which shows its middle.
  const Integer DW = FX * W, DH = FY * H;
  const Integer L = (PB->Width() - DW) / 2, T = (PB->Height() - DH) / 2;
  C->StretchDraw(Rect(L, T, L + DW, T + DH), &B);
}

// ---- applying -------------------------------------------------------------------

void TImgListEditDlg::Apply() {
  if (!FEditedList) return;
  // Sized by the old count, so it must be built before Assign replaces the images. With three
  // originals, the first deleted and one picture added at the end, Data reads 1, 2, -1 and the map
  // becomes -1, 0, 1.
  std::vector<Integer> Map(static_cast<std::size_t>(FEditedList->Count()), -1);
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) {
    const Integer D = DataOf(List->GetItems()->Item(I));
    if (D >= 0 && static_cast<std::size_t>(D) < Map.size()) Map[static_cast<std::size_t>(D)] = I;
  }
  FEditedList->Assign(ImageList1);
  FModified = false;
  FInfos.clear();
  // The added images now belong to the edited list like the others. Fresh numbers make the next
  // Apply map from this state; the settings of the added images can no longer be changed.
  for (Integer I = 0; I < List->GetItems()->Count(); ++I) SetDataOf(List->GetItems()->Item(I), I);
  for (Integer I = 0; I < Screen->FormCount(); ++I) VisitForRemap(Screen->Forms(I), Map);
  ListChange(List, nullptr, ctState);
}

void TImgListEditDlg::VisitForRemap(TComponent* Component, const std::vector<Integer>& Map) {
  // A component that moves its own indexes also answers for the components it owns, since the walk
  // stops here.
  if (auto* User = dynamic_cast<IImageListUser*>(Component)) {
    Boolean Changed = false;
    User->RemapImages(FEditedList, Map, Changed);
    if (Changed) {
      TComponent* Root = Component;
      while (Root->Owner()) Root = Root->Owner();
      if (auto* F = dynamic_cast<TCustomForm*>(Root); F && F->Designer()) F->Designer()->Modified();
    }
    return;
  }
  RemapComponent(Component, FEditedList, Map);
  // The result above is not used: owned components are visited even when the hook has handled
  // their owner.
  for (Integer I = 0; I < Component->ComponentCount(); ++I) VisitForRemap(Component->Components(I), Map);
}

Boolean TImgListEditDlg::RemapComponent(TComponent* Component, TCustomImageList* ImageList,
                                        const std::vector<Integer>& Map) {
  if (OnRemapImageIndex) {
    Boolean Handled = false;
    OnRemapImageIndex(Component, ImageList, Handled, Map);
    if (Handled) return true;
  }
  // An index outside the old list becomes -1, and -1 itself stays -1.
  auto Remap = [&Map](Integer I) {
    return I < 0 || I >= static_cast<Integer>(Map.size()) ? -1 : Map[static_cast<std::size_t>(I)];
  };
  // Each branch first checks that the component draws from this list, since its index may point
  // into another one.
  if (auto* A = dynamic_cast<TCustomAction*>(Component)) {
    if (A->ActionList() && A->ActionList()->GetImages() == ImageList) A->SetImageIndex(Remap(A->GetImageIndex()));
  } else if (auto* B = dynamic_cast<TToolButton*>(Component)) {
    // A button with an action is passed over, as is a menu item below; the branch above moves the
    // index that an action holds.
    if (!B->GetAction() && B->ToolBar() && B->ToolBar()->GetImages() == ImageList)
      B->SetImageIndex(Remap(B->GetImageIndex()));
  } else if (auto* M = dynamic_cast<TMenuItem*>(Component)) {
    // Images that the parent item sets for its submenu win over those of the whole menu.
    TCustomImageList* Images = nullptr;
    if (M->Parent() && M->Parent()->GetSubMenuImages())
      Images = M->Parent()->GetSubMenuImages();
    else if (M->GetParentMenu())
      Images = M->GetParentMenu()->GetImages();
    if (!M->GetAction() && Images == ImageList) M->SetImageIndex(Remap(M->GetImageIndex()));
  } else if (auto* T = dynamic_cast<TTabSheet*>(Component)) {
    if (T->GetPageControl() && T->GetPageControl()->GetImages() == ImageList)
      T->SetImageIndex(Remap(T->GetImageIndex()));
  }
  return false;
}

// ---- the component editor -------------------------------------------------------

String TvqImageListComponentEditor::GetVerb(Integer) { return kEditorVerb; }

void TvqImageListComponentEditor::ExecuteVerb(Integer) {
  // The dialog has no owner, so the unique_ptr frees it once ShowModal has returned. For a
  // component that is not an image list the cast gives null and the dialog opens empty.
  std::unique_ptr<TImgListEditDlg> Dlg(new TImgListEditDlg(nullptr));
  Dlg->LoadImageList(dynamic_cast<TCustomImageList*>(Component()));
  Dlg->ShowModal();
}
