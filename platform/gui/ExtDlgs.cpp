/*
 * Adds a picture preview to the file dialogs. BuildExtra creates the label and image on the
 * dialog's form, SelectionChanged fills them from the chosen path, and Execute clears both
 * pointers afterwards, so a selection outside a run finds no image and is ignored.
 */
#include "platform/gui/ExtDlgs.h"

#include "platform/gui/DialogsInternal.h"

ZEL_IMPLEMENT_CLASS(TOpenPictureDialog, u"ExtDlgs")
ZEL_IMPLEMENT_CLASS(TSavePictureDialog, u"ExtDlgs")

using namespace dialogs_detail;

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  FFilter = GraphicFilter(TGraphic::StaticClass());
}

void TOpenPictureDialog::BuildExtra(TForm* Form, Integer Left, Integer Top, Integer Height) {
  auto* Panel = Add<TPanel>(Form, u"PicturePanel", Left, Top, ExtraWidth() - 8, Height);
  Panel->SetBevelOuter(bvLowered);
  Panel->SetCaption(String());
  FLabel = AddFixedLabel(Panel, u"PictureLabel", u"(None)", 4, 4, ExtraWidth() - 16, 16);
  FLabel->SetAlignment(taCenter);
  FImage = Add<TImage>(Panel, u"ImageCtrl", 4, 24, ExtraWidth() - 16, Height - 28);
  FImage->SetCenter(true);
  FImage->SetProportional(true);
  FImage->SetStretch(true);
}

void TOpenPictureDialog::SelectionChanged(const String& FullPath) {
  if (!FImage) return;
  // A file that is no picture we read shows as none; the dialog stays usable.
  try {
    FImage->Picture()->LoadFromFile(FullPath);
    TGraphic* G = FImage->Picture()->GetGraphic();
    if (G && !G->Empty()) {
      FLabel->SetCaption(IntToStr(G->Width()) + u" x " + IntToStr(G->Height()));
      return;
    }
  } catch (const Exception&) {
  }
  // Reached both when loading throws and when the graphic is missing or empty, so the previous
  // preview does not stay beside a new file name.
  FImage->Picture()->Assign(nullptr);
  FLabel->SetCaption(u"(None)");
}

Boolean TOpenPictureDialog::Execute() {
  // The destructor runs on normal return and on an exception alike.
  struct TForget {
    TOpenPictureDialog* D;
    ~TForget() {
      D->FImage = nullptr;
      D->FLabel = nullptr;
    }
  } Forget{this};
  return TOpenDialog::Execute();
}

void ExtDlgs_Initialize() {
  RegisterClasses({TOpenPictureDialog::StaticClass(), TSavePictureDialog::StaticClass()});
}
