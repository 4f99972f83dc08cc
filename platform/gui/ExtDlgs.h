// The platform's ExtDlgs unit: the open and save dialogs for pictures, which show
// the picture chosen in the file list (and its size) beside the list.
#pragma once

#include "platform/gui/Dialogs.h"

class TImage;
class TLabel;

class TOpenPictureDialog : public TOpenDialog {
  ZEL_DECLARE_CLASS(TOpenPictureDialog, TOpenDialog)
  // The filter starts as every picture format this program reads.
  explicit TOpenPictureDialog(TComponent* AOwner);
  // While the dialog runs: the preview and its caption ("(None)" or "W x H").
  TImage* PreviewImage() const { return FImage; }
  TLabel* PreviewLabel() const { return FLabel; }

 protected:
  Integer ExtraWidth() const override { return 170; }
  void BuildExtra(TForm* Form, Integer Left, Integer Top, Integer Height) override;
  void SelectionChanged(const String& FullPath) override;
  TImage* FImage = nullptr;
  TLabel* FLabel = nullptr;

 public:
  Boolean Execute() override;
};

class TSavePictureDialog : public TOpenPictureDialog {
  ZEL_DECLARE_CLASS(TSavePictureDialog, TOpenPictureDialog)
  explicit TSavePictureDialog(TComponent* AOwner) : TOpenPictureDialog(AOwner) {}

 protected:
  Boolean IsSaveDialog() const override { return true; }
  String DefaultTitle() const override { return u"Save As"; }
};

// Registers the unit's classes with the streaming system.
void ExtDlgs_Initialize();
