// The palette's dialogs: "Palette properties" (pages and components rearranged on
// working copies, written back to the palette manager in one update on OK), the
// small page-name dialog and the frame selection dialog.
#pragma once

#include <memory>
#include <vector>

#include "designer/palette/vf_RegComps.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// The working copy of one palette entry.
class TIntRec : public TObject {
  ZEL_DECLARE_CLASS(TIntRec, TObject)
  explicit TIntRec(TComponentClassInfo* AEntry)
      : Entry(AEntry), Page(AEntry->Page()), Hidden(AEntry->Hidden()) {}
  TComponentClassInfo* Entry;  // not owned
  String Page;
  Boolean Hidden;
};

class TCustomizePaletteDlg : public TForm {
  ZEL_DECLARE_CLASS(TCustomizePaletteDlg, TForm)
  explicit TCustomizePaletteDlg(TComponent* AOwner);
  ~TCustomizePaletteDlg() override;

  TLabel *Label1, *Label2;
  TListBox* LB;
  TPanel* Panel1;
  THeaderControl* HC;
  TListBox* LV;
  TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;

  const std::vector<std::unique_ptr<TIntRec>>& WorkingEntries() const { return FWorkingEntries; }
  const String& CurrentPage() const { return FCurrentPage; }
  Boolean PagesFocused() const { return FPagesFocused; }
  // The last line of the page list: every component of every page.
  static String AllPagesLine();

  void FillComponents();
  void UpdateButtons();
  // Writes the working state back when the host ended with OK.
  void FormClose(TObject* Sender, TCloseAction& Action);

 private:
  Boolean AllSelected();
  TIntRec* SelectedRec();
  void SetPagesFocused(Boolean Value);
  void LBEnter(TObject*) { SetPagesFocused(true); }
  void LVEnter(TObject*) { SetPagesFocused(false); }
  void LBClick(TObject*);
  void LVClick(TObject*) { UpdateButtons(); }
  void LVDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void HCSectionResize(THeaderControl*, THeaderSection*) { LV->Invalidate(); }
  void AddClick(TObject*);
  void DeleteOrHideClick(TObject*);
  void RenameClick(TObject*);
  void MoveClick(Integer Step);
  void MoveUpClick(TObject*) { MoveClick(-1); }
  void MoveDownClick(TObject*) { MoveClick(1); }
  void DefaultPagesClick(TObject*);
  void LBMouseDown(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y);
  void LBDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState, Boolean& Accept);
  void LBDragDrop(TObject*, TObject* Source, Integer X, Integer Y);
  void LVDragOver(TObject*, TObject* Source, Integer X, Integer Y, TDragState, Boolean& Accept);
  void LVDragDrop(TObject*, TObject* Source, Integer X, Integer Y);
  // Asks for a page name; false on Cancel.
  Boolean AskPageName(const String& Caption, String& Name);
  Integer IndexOfRec(TIntRec* R) const;

  std::vector<std::unique_ptr<TIntRec>> FWorkingEntries;
  String FCurrentPage;
  Boolean FPagesFocused = false;
};

class TPageNameDlg : public TForm {
  ZEL_DECLARE_CLASS(TPageNameDlg, TForm)
  explicit TPageNameDlg(TComponent* AOwner);
  TBevel* Bevel1;
  TLabel* Label1;
  TEdit* Edit1;
  TButton *Button1, *Button2;

 private:
  void FormCloseQuery(TObject*, Boolean& CanClose);
};

class TSelFrameDlg : public TForm {
  ZEL_DECLARE_CLASS(TSelFrameDlg, TForm)
  explicit TSelFrameDlg(TComponent* AOwner);
  TListBox* LB;
  TButton *Button1, *Button2;

 private:
  void LBDblClick(TObject*) { Button1->Click(); }
};

void vfsPaletteDlg_Initialize();
void vfsPaletteDlg_Finalize();
