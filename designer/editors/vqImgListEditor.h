// The component editor of image lists and its dialog. The user adds images from
// picture files (large bitmaps cut into tiles), replaces, deletes and reorders
// them, exports the selected ones to one bitmap, and sets for each image added
// since the last load or apply its transparent colour, fill colour and fitting.
// OK or Apply writes the working copy back to the image list and moves the image
// indexes of everything on the open forms that shows images of that list.
//
// The working copy is ImageList1. Each item of List is one image, in image order;
// its Data is the image's index in the edited list for images that came from it,
// or -(n + 1) for an added image, whose settings are Infos[n].
#pragma once

#include <memory>
#include <vector>

#include "designer/editors/vqColCombo.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ExtDlgs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"

// How an added image that is not of the list's size fills it.
enum TImageFit : Byte { ifCrop, ifStretch, ifCenter };

class TImageInfo : public TObject {
  ZEL_DECLARE_CLASS(TImageInfo, TObject)
  TImageInfo() = default;
  // A copy of the added picture, of its own class.
  TPicture Picture;
  TGraphic* Graphic() const { return Picture.GetGraphic(); }
  TColor TransparentColor = clNone;
  TColor FillColor = clNone;
  Byte Options = ifCrop;
};

// Components that move their own image indexes when an image list changes. Map[i]
// is the new index of old image i, -1 for a deleted one.
struct IImageListUser : public virtual IInterface {
  virtual void RemapImages(TCustomImageList* ImageList, const std::vector<Integer>& Map, Boolean& Changed) = 0;
};

// Set by an application that remaps image indexes the editor does not know.
using TRemapImageIndexHook =
    std::function<void(TComponent* Component, TCustomImageList* ImageList, Boolean& Handled,
                       const std::vector<Integer>& Map)>;
extern TRemapImageIndexHook OnRemapImageIndex;

class TImgListEditDlg : public TForm {
  ZEL_DECLARE_CLASS(TImgListEditDlg, TForm)
  explicit TImgListEditDlg(TComponent* AOwner);
  ~TImgListEditDlg() override;

  void LoadImageList(TCustomImageList* ImageList);
  void Apply();
  Boolean Modified() const { return FModified; }
  TCustomImageList* EditedList() const { return FEditedList; }
  TImageInfo* InfoOf(TListItem* Item);

  TGroupBox *GroupBox1, *GroupBox2;
  TPanel* Panel1;
  TPaintBox* PB;
  TLabel *Label1, *Label2;
  TColorBox *ColorBox1, *ColorBox2;
  TRadioGroup* RadioGroup1;
  TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8;
  TListView* List;
  TImageList* ImageList1;
  TActionList* ActionList1;
  TAction *actApply, *actAdd, *actReplace, *actDelete, *actClear, *actExport, *Action1;
  TOpenPictureDialog* OpenPictureDialog1;
  TSavePictureDialog* SavePictureDialog1;

 protected:
  // Moves the image index of Component; true when the application's hook took it.
  virtual Boolean RemapComponent(TComponent* Component, TCustomImageList* ImageList, const std::vector<Integer>& Map);

  void FormClose(TObject* Sender, TCloseAction& Action);
  void ListChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void ListKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ListResize(TObject* Sender);
  void ListStartDrag(TObject* Sender, TDragObject*& DragObject);
  void ListDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  void ListDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);
  Boolean FromList(TObject* Source);
  void ColorBox1Change(TObject* Sender);
  void PBPaint(TObject* Sender);
  void ApplyExecute(TObject*) { Apply(); }
  void ApplyUpdate(TObject*);
  void AddExecute(TObject* Sender);
  void AddUpdate(TObject*);
  void ReplaceUpdate(TObject*);
  void DeleteExecute(TObject*);
  void SelectionUpdate(TObject* Sender);
  void ClearExecute(TObject*);
  void ClearUpdate(TObject*);
  void ExportExecute(TObject*);

  void AddGraphic(TGraphic* Graphic, Integer& Index, const String& FileName);
  void AddImageInfo(TGraphic* Graphic, Integer Index);
  void ApplyImage(Integer Index, TImageInfo* Info);
  void DeleteImage(Integer Index);
  void Renumber();
  void VisitForRemap(TComponent* Component, const std::vector<Integer>& Map);
  Integer ImageWidth() const { return ImageList1->GetWidth(); }
  Integer ImageHeight() const { return ImageList1->GetHeight(); }
  static Integer DataOf(TListItem* Item) { return static_cast<Integer>(reinterpret_cast<std::intptr_t>(Item->Data())); }
  static void SetDataOf(TListItem* Item, Integer Value) {
    Item->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(Value)));
  }

  TCustomImageList* FEditedList = nullptr;
  // Owned; a deleted added image leaves its slot empty so the others keep their numbers.
  std::vector<std::unique_ptr<TImageInfo>> FInfos;
  Boolean FModified = false;
  Boolean FUpdating = false;
};

class TvqImageListComponentEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TvqImageListComponentEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 1; }
};

// The dialog's size when it was last closed (0 until then).
TSize LastImageListEditorSize();
