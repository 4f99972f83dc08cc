/*
 * Builds and runs a modal dialog that edits a private copy of a picture. EditPicture copies the
 * caller's picture in, shows the dialog and copies the result back only on OK. Load and Clear
 * change the private copy and then call PictureChanged, which brings the preview, the size label
 * and the buttons into line with it; Save only reads the copy.
 */
#include "platform/designtime/PicEdit.h"

#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/gui/DialogsInternal.h"
#include "platform/gui/ExtDlgs.h"

using namespace dialogs_detail;

ZEL_IMPLEMENT_CLASS(TPictureEditorDlg, u"PicEdit")

TPictureEditorDlg::TPictureEditorDlg(TComponent* AOwner) : TForm(AOwner, 0), FPicture(new TPicture()) {
  SetName(u"PictureEditorDlg");
  SetCaption(u"Picture Editor");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(380);
  SetClientHeight(276);
  auto* Frame = Add<TPanel>(this, u"ImagePanel", 8, 8, 272, 240);
  Frame->SetBevelOuter(bvLowered);
  Frame->SetCaption(String());
  FPreview = Add<TImage>(Frame, u"ImagePreview", 2, 2, 268, 236);
  FPreview->SetCenter(true);
  FPreview->SetProportional(true);
  FSizeLabel = AddFixedLabel(this, u"SizeLabel", u"(None)", 8, 254, 272, 15);
  AddButton(this, u"LoadBtn", u"&Load...", 296, 8)->OnClick = Bind(this, &TPictureEditorDlg::LoadClick);
  FSave = AddButton(this, u"SaveBtn", u"&Save...", 296, 40);
  FSave->OnClick = Bind(this, &TPictureEditorDlg::SaveClick);
  FClear = AddButton(this, u"ClearBtn", u"&Clear", 296, 72);
  FClear->OnClick = Bind(this, &TPictureEditorDlg::ClearClick);
  AddButton(this, u"OKBtn", u"OK", 296, 188, mrOk)->SetDefault(true);
  AddButton(this, u"CancelBtn", u"Cancel", 296, 220, mrCancel)->SetCancel(true);
  // Must come after the controls are created, because it uses the preview, the label and both
  // buttons. The new picture holds nothing yet, so Save and Clear start disabled.
  PictureChanged();
}

TPictureEditorDlg::~TPictureEditorDlg() { delete FPicture; }

void TPictureEditorDlg::PictureChanged() {
  FPreview->SetPicture(FPicture);
  TGraphic* G = FPicture->GetGraphic();
  // A graphic object can exist and still be empty, so both cases count as no picture.
  const Boolean Has = G && !G->Empty();
  FSizeLabel->SetCaption(Has ? Format(u"%d x %d", {FPicture->Width(), FPicture->Height()}) : String(u"(None)"));
  FSave->SetEnabled(Has);
  FClear->SetEnabled(Has);
}

void TPictureEditorDlg::LoadClick(TObject*) {
  std::unique_ptr<TOpenPictureDialog> D(new TOpenPictureDialog(nullptr));
  // Cancelling the file dialog leaves the picture and the controls as they were.
  if (!D->Execute()) return;
  // Loaded into a copy first: a file that is no picture leaves the old one.
  TPicture Loaded;
  try {
    Loaded.LoadFromFile(D->GetFileName());
  } catch (const Exception& E) {
    ShowMessage(E.Message);
    return;
  }
  FPicture->Assign(&Loaded);
  PictureChanged();
}

void TPictureEditorDlg::SaveClick(TObject*) {
  TGraphic* G = FPicture->GetGraphic();
  if (!G || G->Empty()) return;
  std::unique_ptr<TSavePictureDialog> D(new TSavePictureDialog(nullptr));
  // The default extension follows the class of the graphic held now, so it changes with the kind
  // of picture loaded.
  D->SetDefaultExt(GraphicExtension(G->ClassType()));
  if (!D->Execute()) return;
  try {
    FPicture->SaveToFile(D->GetFileName());
  } catch (const Exception& E) {
    ShowMessage(E.Message);
  }
}

void TPictureEditorDlg::ClearClick(TObject*) {
  FPicture->Assign(nullptr);
  PictureChanged();
}

Boolean EditPicture(TPicture* Picture) {
  if (!Picture) return false;
  std::unique_ptr<TPictureEditorDlg> D(new TPictureEditorDlg(nullptr));
  // Working on a copy is what lets Cancel leave the caller's picture untouched. The constructor
  // has already drawn the empty state, so PictureChanged must run again after this assignment.
  D->Picture()->Assign(Picture);
  D->PictureChanged();
  if (D->ShowModal() != mrOk) return false;
  Picture->Assign(D->Picture());
  return true;
}
