// The open and save dialogs: a form that lists a folder (subfolders first, files by
// the chosen filter), navigates into folders and up, takes a typed name and checks
// it against the options before it accepts.
#include <algorithm>

#include "platform/gui/DialogsInternal.h"
#include "platform/rtl/TypInfo.h"

// Runs the open and save dialogs through one form class that works directly on the fields of the
// TOpenDialog behind it. Navigate is the route to a new folder: it stores the folder in the
// dialog's FFolder, rebuilds the folder combo and calls Fill, which lists by the masks
// CurrentMasks picks. OkClick decides whether the typed text is a folder, a mask or file names,
// and hands file names to Accept. Accept puts each path through Check, writes the results into the
// dialog and only then sets mrOk, so Execute has nothing left to read from the form.
ZEL_IMPLEMENT_CLASS(TOpenDialog, u"Dialogs")
ZEL_IMPLEMENT_CLASS(TSaveDialog, u"Dialogs")

using namespace dialogs_detail;

// ---- Filters and masks ------------------------------------------------------------------

std::vector<TFileFilter> ParseFileFilter(const String& Filter) {
  // The text is cut at each bar into alternating descriptions and mask lists, then read in pairs.
  // "Text|*.txt;*.text" gives two parts and one filter with two masks.
  std::vector<String> Parts;
  String Cur;
  for (Char C : Filter) {
    if (C == u'|') {
      Parts.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  if (!Filter.empty()) Parts.push_back(Cur);
  std::vector<TFileFilter> Out;
  for (std::size_t I = 0; I < Parts.size(); I += 2) {
    TFileFilter F;
    F.Description = Parts[I];
    String Masks = I + 1 < Parts.size() ? Parts[I + 1] : String();
    String M;
    // J runs one past the end so that the last mask is flushed by the same branch as those before
    // a semicolon. Blanks around a mask are trimmed and empty masks dropped, so "*.txt; ;*.text"
    // gives two masks.
    for (std::size_t J = 0; J <= Masks.size(); ++J) {
      if (J == Masks.size() || Masks[J] == u';') {
        M = Trim(M);
        if (!M.empty()) F.Masks.push_back(M);
        M.clear();
      } else {
        M += Masks[J];
      }
    }
    if (F.Masks.empty()) F.Masks.push_back(u"*");
    // Drops the empty entry that a trailing bar leaves: "Text|*.txt|" splits into three parts, and
    // the third would otherwise be a nameless "*" filter. FilterIndex counts the filters that
    // remain.
    if (F.Description.empty() && F.Masks.size() == 1 && F.Masks[0] == u"*") continue;
    Out.push_back(F);
  }
  return Out;
}

namespace {

// Folds A to Z only; other letters match just in the same case.
Char Fold(Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; }

// Iterative matching with one back-track point for the last '*' (linear in practice).
Boolean Match(const String& S, const String& M) {
  // Star is the place of the last '*' in the mask, Resume the name position where its run
  // currently ends. On a mismatch the star takes one more character and matching restarts behind
  // it. "a.b.txt" with "*.txt": the first dot matches, 'b' fails against 't', Resume moves to 2,
  // and the second dot then carries the match to the end.
  std::size_t S1 = 0, M1 = 0, Star = String::npos, Resume = 0;
  while (S1 < S.size()) {
    if (M1 < M.size() && (M[M1] == u'?' || Fold(M[M1]) == Fold(S[S1]))) {
      ++S1;
      ++M1;
    } else if (M1 < M.size() && M[M1] == u'*') {
      Star = M1++;
      Resume = S1;
    } else if (Star != String::npos) {
      M1 = Star + 1;
      S1 = ++Resume;
    } else {
      return false;
    }
  }
  while (M1 < M.size() && M[M1] == u'*') ++M1;
  // The name is used up here, so only trailing stars may be left over in the mask; anything else
  // means the name was too short.
  return M1 == M.size();
}

}  // namespace

Boolean MatchesFileMask(const String& Name, const String& Mask) {
  // Match would take the dot in "*.*" literally and so refuse a name such as "Makefile"; this
  // shortcut makes it stand for every name.
  if (Mask == u"*.*" || Mask == u"*") return true;
  return Match(Name, Mask);
}

// ---- The dialog form ------------------------------------------------------------------------

namespace {

// The file list: a folder or page picture before each name.
class TFileListBox : public TListBox {
 public:
  using TListBox::TListBox;
  // Runs parallel to the list's items, one flag per row. Fill rebuilds both together, and
  // ListClick indexes it without a bounds check, so whoever changes the items must change this
  // too.
  std::vector<Boolean> IsFolder;

 protected:
  void DrawItem(Integer Index, TRect R, TOwnerDrawState State) override {
    TCanvas* C = GetCanvas();
    C->FillRect(R);
    // Fill adds an item before its flag, so a row may briefly have no flag; it is then drawn as a
    // page.
    const Boolean Folder = Index >= 0 && static_cast<std::size_t>(Index) < IsFolder.size() && IsFolder[Index];
    const TColor Text = C->Font()->GetColor();
    // Centres the 14 pixel picture in the row: with the item height of 18 there are 2 pixels above
    // and 2 below.
    const Integer X = R.Left + 2, Y = R.Top + (R.Height() - 14) / 2;
    // Pixel-exact 16 x 14 pictures: k outline, y and d the folder's faces, w white.
    static const char* const kFolder[] = {
        "................", "..kkkkk.........", ".kwyyyyk........", "kwyyyyyykkkkkkk.", "kwwwwwwwwwwwwwdk",
        "kwyyyyyyyyyyyydk", "kwyyyyyyyyyyyydk", "kwyyyyyyyyyyyydk", "kwyyyyyyyyyyyydk", "kwyyyyyyyyyyyydk",
        "kwyyyyyyyyyyyydk", "kddddddddddddddk", "kkkkkkkkkkkkkkkk", "................"};
    static const char* const kPage[] = {
        "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkwwk...", "..kwwwwwwkkkkk..",
        "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkkk."};
    const char* const* Pic = Folder ? kFolder : kPage;
    HDC DC = C->GetHandle();
    for (Integer J = 0; J < 14; ++J)
      for (Integer I = 0; Pic[J][I]; ++I) {
        TColor Col;
        switch (Pic[J][I]) {
          case 'k': Col = clBlack; break;
          case 'y': Col = clYellow; break;
          case 'd': Col = clOlive; break;
          case 'w': Col = clWhite; break;
          // A dot in the picture skips the pixel, so the row's background, selected or not, shows
          // through.
          default: continue;
        }
        SetPixelV(DC, X + I, Y + J, static_cast<COLORREF>(ColorToRGB(Col)));
      }
    // With a clear brush the text does not paint its own background. The style goes back to solid
    // after the text so that the FillRect of the next row fills again.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(Text);
    TRect T = R;
    // The picture covers pixels 2 to 17 of the row, so the name starts 4 pixels after it.
    // DT_NOPREFIX below keeps an ampersand in a file name visible instead of turning it into an
    // underline.
    T.Left += 22;
    DrawText(C->GetHandle(), GetItems()->Strings(Index), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
    (void)State;
  }
};

String Unquote(const String& S) {
  // The size test keeps a lone quote, which is both front and back, from being cut as a pair.
  if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.substr(1, S.size() - 2);
  return S;
}

// "a b" "c" -> a b, c (names outside quotes split at blanks; empty names dropped).
std::vector<String> SplitNames(const String& Text) {
  std::vector<String> Out;
  String Cur;
  Boolean Quoted = false;
  auto Flush = [&] {
    if (!Cur.empty()) Out.push_back(Cur);
    Cur.clear();
  };
  for (Char C : Text) {
    if (C == u'"') {
      // A quote ends the current name whether it opens or closes, so a"b c" gives a and b c. A
      // quote that is never closed runs to the end of the text.
      Flush();
      Quoted = !Quoted;
    } else if (C == u' ' && !Quoted) {
      Flush();
    } else {
      Cur += C;
    }
  }
  Flush();
  return Out;
}

// The root is its own parent. Navigate climbs with this function until it meets "/", so it must
// reach the root from any absolute folder.
String ParentFolder(const String& Folder) {
  if (Folder == u"/" || Folder.empty()) return u"/";
  return ExtractFileDir(ExcludeTrailingPathDelimiter(Folder));
}

// An absolute name replaces Folder altogether; a relative one is taken from the folder on show,
// not from the process's current directory.
String JoinPath(const String& Folder, const String& Name) {
  if (!Name.empty() && Name[0] == u'/') return ExpandFileName(Name);
  return ExpandFileName(IncludeTrailingPathDelimiter(Folder) + Name);
}

}  // namespace

class TFileDialogForm : public TForm {
 public:
  TFileDialogForm(TOpenDialog* Dialog);
  // The form writes FFolder and FFilterIndex here while it runs, so those two keep their new
  // values even after Cancel.
  TOpenDialog* Dlg;
  TComboBox* FolderCombo;
  TButton* UpButton;
  TFileListBox* FileList;
  TCustomEdit* NameEdit;  // an edit, or a combo box of HistoryList (fsComboBox)
  TComboBox* TypeCombo;
  TButton* OkButton;
  // Stays nullptr in a save dialog and under ofHideReadOnly; test it before use.
  TCheckBox* ReadOnlyCheck = nullptr;
  // In the same order as the items of TypeCombo, whose index is used directly here.
  std::vector<TFileFilter> Filters;
  String CustomMask;  // a mask typed into the name edit, until the type changes

  void Navigate(const String& Folder);
  void Fill();
  std::vector<String> CurrentMasks() const;
  void OkClick(TObject*);
  void UpClick(TObject*);
  void ListClick(TObject*);
  void ListDblClick(TObject*);
  void ListKeyDown(TObject*, Word& Key, TShiftState);
  void TypeChange(TObject*);
  void FolderPick(TObject*);
  Boolean SelectedFolder(String& Path);
  Boolean Accept(const std::vector<String>& Paths);
  Boolean Check(String& Path);
};

TFileDialogForm::TFileDialogForm(TOpenDialog* Dialog) : TForm(nullptr, 0), Dlg(Dialog) {
  const Boolean Save = Dlg->IsSaveDialog();
  const Integer W = 500, Extra = Dlg->ExtraWidth();
  SetName(Save ? u"SaveDialog" : u"OpenDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(Dlg->FTitle.empty() ? Dlg->DefaultTitle() : Dlg->FTitle);
  const Boolean ShowReadOnly = !Save && !Dlg->FOptions.Contains(ofHideReadOnly);
  SetClientWidth(W + Extra);
  SetClientHeight(ShowReadOnly ? 340 : 316);

  FolderCombo = Add<TComboBox>(this, u"FolderCombo", 80, 12, 330, 21);
  FolderCombo->SetStyle(csDropDownList);
  FolderCombo->OnSelect = Bind(this, &TFileDialogForm::FolderPick);
  AddLabel(this, u"Look &in:", 8, 15, FolderCombo);
  // mrNone lets the button act through OnClick without closing the form.
  UpButton = AddButton(this, u"UpButton", u"&Up", 416, 11, mrNone, 76, 23);
  UpButton->OnClick = Bind(this, &TFileDialogForm::UpClick);

  FileList = Add<TFileListBox>(this, u"FileList", 8, 42, W - 16, 200);
  // DrawItem paints the rows, so the list must be owner-drawn.
  FileList->SetStyle(lbOwnerDrawFixed);
  FileList->SetItemHeight(18);
  if (Dlg->FOptions.Contains(ofAllowMultiSelect)) {
    FileList->SetMultiSelect(true);
    FileList->SetExtendedSelect(true);
  }
  FileList->OnClick = Bind(this, &TFileDialogForm::ListClick);
  FileList->OnDblClick = Bind(this, &TFileDialogForm::ListDblClick);
  FileList->OnKeyDown = Bind(this, &TFileDialogForm::ListKeyDown);

  if (Dlg->FFileEditStyle == fsComboBox) {
    auto* Combo = Add<TComboBox>(this, u"FileNameEdit", 100, 252, 300, 21);
    Combo->GetItems()->Assign(Dlg->FHistoryList);
    NameEdit = Combo;
  } else {
    NameEdit = Add<TEdit>(this, u"FileNameEdit", 100, 252, 300, 21);
  }
  AddLabel(this, u"File &name:", 8, 255, NameEdit);
  OkButton = AddButton(this, u"OKButton", Save ? u"&Save" : u"&Open", 416, 250);
  OkButton->SetDefault(true);
  OkButton->OnClick = Bind(this, &TFileDialogForm::OkClick);

  TypeCombo = Add<TComboBox>(this, u"FileTypeCombo", 100, 282, 300, 21);
  TypeCombo->SetStyle(csDropDownList);
  TypeCombo->OnSelect = Bind(this, &TFileDialogForm::TypeChange);
  AddLabel(this, Save ? u"Save as &type:" : u"Files of &type:", 8, 285, TypeCombo);
  // Closes the form through its modal result without passing Accept, so FileName and Files keep
  // what they held.
  TButton* Cancel = AddButton(this, u"CancelButton", u"Cancel", 416, 280, mrCancel);
  Cancel->SetCancel(true);
  if (ShowReadOnly) {
    ReadOnlyCheck = Add<TCheckBox>(this, u"ReadOnlyCheck", 100, 312, 200, 17);
    ReadOnlyCheck->SetCaption(u"Open as &read-only");
    ReadOnlyCheck->SetChecked(Dlg->FOptions.Contains(ofReadOnly));
  }
  // Must come before the anchor loop below, which recognises the added controls by a left edge of
  // W or more.
  Dlg->BuildExtra(this, W, 42, 231);
  if (Dlg->FOptions.Contains(ofEnableSizing)) {
    // Sizeable: the list takes the growth, the fields widen, the buttons keep to the
    // right and everything below the list to the bottom; never smaller than built.
    SetBorderStyle(bsSizeable);
    SetBorderIcons({biSystemMenu});
    // The list ends at 42 + 200 = 242. The name row and all beneath it start lower and count as
    // Below; the buttons at 416 pass the 410 test and count as Right.
    const Integer ListBottom = FileList->Top() + FileList->Height();
    for (Integer I = 0; I < ControlCount(); ++I) {
      TControl* C = Controls(I);
      const Boolean Below = C->Top() >= ListBottom, Right = C->Left() >= 410;
      TAnchors A{akLeft, akTop};
      if (C == FileList)
        A = {akLeft, akTop, akRight, akBottom};
      else if (C->Left() >= W)
        A = {akTop, akRight, akBottom};  // what a descendant adds beside the list
      else if (Right)
        A = Below ? TAnchors{akRight, akBottom} : TAnchors{akTop, akRight};
      else if (C == FolderCombo)
        A = {akLeft, akTop, akRight};
      else if (C == NameEdit || C == TypeCombo)
        A = {akLeft, akRight, akBottom};
      else if (Below)
        A = {akLeft, akBottom};
      C->SetAnchors(A);
    }
    Constraints()->SetMinWidth(Width());
    Constraints()->SetMinHeight(Height());
  }
  // Tab goes down the form: folder, list, name, type, read-only, then the buttons.
  Integer Order = 0;
  // ReadOnlyCheck may be nullptr; it is skipped without using up a number, so the order has no
  // gaps.
  for (TWinControl* C : std::initializer_list<TWinControl*>{FolderCombo, UpButton, FileList, NameEdit, TypeCombo,
                                                            ReadOnlyCheck, OkButton, Cancel})
    if (C) C->SetTabOrder(Order++);

  Filters = ParseFileFilter(Dlg->FFilter);
  for (const TFileFilter& F : Filters) TypeCombo->GetItems()->Add(F.Description);
  // FilterIndex counts from 1, the combo from 0. With three filters, an index of 0 selects item 0
  // and an index of 9 selects item 2; the dialog's own FFilterIndex is not corrected.
  if (!Filters.empty())
    TypeCombo->SetItemIndex(std::clamp<Integer>(Dlg->FFilterIndex, 1, static_cast<Integer>(Filters.size())) - 1);
  TypeCombo->SetEnabled(!Filters.empty());

  // Where it starts: InitialDir, else the folder of FileName, else the current one.
  String Start;
  if (!Dlg->FInitialDir.empty() && DirectoryExists(Dlg->FInitialDir))
    Start = ExpandFileName(Dlg->FInitialDir);
  else if (!ExtractFilePath(Dlg->FFileName).empty() && DirectoryExists(ExtractFilePath(Dlg->FFileName)))
    Start = ExpandFileName(ExtractFileDir(Dlg->FFileName));
  else
    Start = GetCurrentDir();
  NameEdit->SetText(ExtractFileName(Dlg->FFileName));
  // Lists the first folder, so the controls and Filters must be ready by now. OnFolderChange can
  // fire from here, before the constructor has returned.
  Navigate(Start);
  SetActiveControl(NameEdit);
}

std::vector<String> TFileDialogForm::CurrentMasks() const {
  // A typed mask takes precedence over the chosen type. It is split at blanks and semicolons
  // alike, so "*.cpp;*.h" and "*.cpp *.h" both give two masks.
  if (!CustomMask.empty()) {
    std::vector<String> M;
    for (const String& S : SplitNames(CustomMask)) {
      String Part;
      for (std::size_t I = 0; I <= S.size(); ++I)
        if (I == S.size() || S[I] == u';') {
          if (!Part.empty()) M.push_back(Part);
          Part.clear();
        } else {
          Part += S[I];
        }
    }
    return M;
  }
  const Integer I = TypeCombo->GetItemIndex();
  // With no filters the combo has no selection, and every file is listed.
  if (I < 0 || static_cast<std::size_t>(I) >= Filters.size()) return {u"*"};
  return Filters[static_cast<std::size_t>(I)].Masks;
}

void TFileDialogForm::Navigate(const String& Folder) {
  String F = ExpandFileName(Folder);
  if (F.size() > 1) F = ExcludeTrailingPathDelimiter(F);
  if (!DirectoryExists(F)) {
    // Gone since it was listed (or never there): stay, or start at the root.
    if (!Dlg->FFolder.empty()) {
      MessageDlg(Format(u"%s\nThe folder does not exist.", {TVarRec(F)}), mtWarning, {mbOK}, 0);
      return;
    }
    F.assign(1, PathDelim);
  }
  // FFolder outlives the form, so this is false when the same folder is listed again, including
  // when a later Execute starts where the last one ended.
  const Boolean Changed = F != Dlg->FFolder;
  Dlg->FFolder = F;
  // The chain of folders from the root down to this one.
  FolderCombo->GetItems()->Clear();
  std::vector<String> Chain;
  // Collects from the folder upwards: "/a/b", "/a", "/". Added in reverse, the root comes first
  // and the current folder last, which is why the last item is selected.
  for (String P = F;; P = ParentFolder(P)) {
    Chain.push_back(P);
    if (P == u"/") break;
  }
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) FolderCombo->GetItems()->Add(*It);
  FolderCombo->SetItemIndex(FolderCombo->GetItems()->Count() - 1);
  UpButton->SetEnabled(F != u"/");
  Fill();
  // Fired last, so a handler finds FFolder, the combo and the list already up to date.
  if (Changed && Dlg->OnFolderChange) Dlg->OnFolderChange(Dlg);
}

void TFileDialogForm::Fill() {
  const Boolean Hidden = Dlg->FOptions.Contains(ofForceShowHidden);
  std::vector<String> Folders, Files;
  TSearchRec R;
  const Integer Attr = faDirectory | faReadOnly | faArchive | faSymLink | (Hidden ? faHidden : 0);
  if (FindFirst(IncludeTrailingPathDelimiter(Dlg->FFolder) + u"*", Attr, R) == 0) {
    const std::vector<String> Masks = CurrentMasks();
    do {
      // Folders skip the masks; otherwise a filter such as "*.txt" would leave no way down into
      // them.
      if (R.Attr & faDirectory) {
        Folders.push_back(R.Name);
      } else if (std::any_of(Masks.begin(), Masks.end(), [&](const String& M) { return MatchesFileMask(R.Name, M); })) {
        Files.push_back(R.Name);
      }
    } while (FindNext(R) == 0);
  }
  FindClose(R);
  auto Less = [](const String& A, const String& B) {
    const Integer C = AnsiCompareText(A, B);
    // Names that compare equal without case fall back to the plain order, so "A.txt" always
    // precedes "a.txt" instead of the two landing in arbitrary order.
    return C != 0 ? C < 0 : A < B;
  };
  std::sort(Folders.begin(), Folders.end(), Less);
  std::sort(Files.begin(), Files.end(), Less);
  TStrings* Items = FileList->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  FileList->IsFolder.clear();
  for (const String& S : Folders) {
    Items->Add(S);
    FileList->IsFolder.push_back(true);
  }
  for (const String& S : Files) {
    Items->Add(S);
    FileList->IsFolder.push_back(false);
  }
  Items->EndUpdate();
}

Boolean TFileDialogForm::SelectedFolder(String& Path) {
  const Integer I = FileList->GetItemIndex();
  if (I < 0 || static_cast<std::size_t>(I) >= FileList->IsFolder.size() || !FileList->IsFolder[I]) return false;
  // In a multi-select list the item index only marks the focused row, which need not be selected.
  if (FileList->GetMultiSelect() && !FileList->GetSelected(I)) return false;
  Path = JoinPath(Dlg->FFolder, FileList->GetItems()->Strings(I));
  return true;
}

void TFileDialogForm::ListClick(TObject*) {
  std::vector<String> Names;
  for (Integer I = 0; I < FileList->GetItems()->Count(); ++I)
    if (!FileList->IsFolder[I] && FileList->GetSelected(I)) Names.push_back(FileList->GetItems()->Strings(I));
  // Clicking a folder leaves the name edit as it is. Several files are written as "a.txt" "b.txt",
  // the quoted form that OkClick splits again.
  if (Names.size() == 1) {
    NameEdit->SetText(Names[0]);
  } else if (Names.size() > 1) {
    String T;
    for (const String& N : Names) T += (T.empty() ? u"\"" : u" \"") + N + u"\"";
    NameEdit->SetText(T);
  }
  if (Names.size() == 1) Dlg->SelectionChanged(JoinPath(Dlg->FFolder, Names[0]));
  if (Dlg->OnSelectionChange) Dlg->OnSelectionChange(Dlg);
}

void TFileDialogForm::ListDblClick(TObject*) {
  String Folder;
  if (SelectedFolder(Folder)) {
    Navigate(Folder);
    return;
  }
  // OkClick reads the name edit, not the list, so this relies on ListClick having put the file's
  // name there.
  if (FileList->GetItemIndex() >= 0) OkClick(nullptr);
}

void TFileDialogForm::ListKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_BACK) {
    UpClick(nullptr);
    // Marks the key as handled, so the list does not process it too.
    Key = 0;
  }
}

void TFileDialogForm::UpClick(TObject*) {
  if (Dlg->FFolder != u"/") Navigate(ParentFolder(Dlg->FFolder));
}

void TFileDialogForm::FolderPick(TObject*) {
  const Integer I = FolderCombo->GetItemIndex();
  if (I >= 0) Navigate(FolderCombo->GetItems()->Strings(I));
}

void TFileDialogForm::TypeChange(TObject*) {
  // Cleared before Fill, since CurrentMasks would otherwise go on preferring the typed mask to the
  // new type.
  CustomMask.clear();
  Dlg->FFilterIndex = TypeCombo->GetItemIndex() + 1;
  Fill();
  if (Dlg->OnTypeChange) Dlg->OnTypeChange(Dlg);
}

// The checks the options ask for, with the platform's prompts; Path gets the
// default extension. False keeps the dialog open.
Boolean TFileDialogForm::Check(String& Path) {
  const Boolean Save = Dlg->IsSaveDialog();
  const TOpenOptions O = Dlg->FOptions;
  String Ext = Dlg->FDefaultExt;
  if (!Ext.empty() && Ext[0] == u'.') Ext.erase(0, 1);
  // With DefaultExt "txt" or ".txt", "notes" becomes "notes.txt". When opening, an existing file
  // called "notes" is taken as it is. The checks below all see the completed path.
  if (!Ext.empty() && ExtractFileExt(Path).empty() && (Save || !FileExists(Path))) Path += u"." + Ext;
  if ((Save || O.Contains(ofPathMustExist) || O.Contains(ofFileMustExist)) && !DirectoryExists(ExtractFileDir(Path))) {
    MessageDlg(Path + u"\nPath does not exist.\nCheck the path and try again.", mtWarning, {mbOK}, 0);
    return false;
  }
  const Boolean Exists = FileExists(Path);
  if (!Save && O.Contains(ofFileMustExist) && !Exists) {
    MessageDlg(Path + u"\nFile not found.\nCheck the file name and try again.", mtWarning, {mbOK}, 0);
    return false;
  }
  if (Exists && O.Contains(ofNoReadOnlyReturn) && (FileGetAttr(Path) & faReadOnly)) {
    MessageDlg(Path + u"\nThis file is set to read-only.\nTry again with a different file name.", mtWarning, {mbOK}, 0);
    return false;
  }
  if (Save && Exists && O.Contains(ofOverwritePrompt) &&
      MessageDlg(Path + u" already exists.\nDo you want to replace it?", mtWarning, {mbYes, mbNo}, 0) != mrYes)
    return false;
  if (!Exists && O.Contains(ofCreatePrompt) &&
      MessageDlg(Path + u" does not exist.\nDo you want to create it?", mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return false;
  return true;
}

// Paths must not be empty, as the first one becomes FileName. Nothing in the dialog changes until
// every path has passed Check, so one refusal rejects the whole choice.
Boolean TFileDialogForm::Accept(const std::vector<String>& Paths) {
  std::vector<String> Checked;
  for (String P : Paths) {
    if (!Check(P)) return false;
    Checked.push_back(P);
  }
  Boolean CanClose = true;
  const String SaveName = Dlg->FFileName;
  // Set before the event so that an OnCanClose handler can look at the chosen name; a refusal puts
  // the old name back.
  Dlg->FFileName = Checked.front();
  if (Dlg->OnCanClose) Dlg->OnCanClose(Dlg, CanClose);
  if (!CanClose) {
    Dlg->FFileName = SaveName;
    return false;
  }
  Dlg->FFiles->Clear();
  for (const String& P : Checked) Dlg->FFiles->Add(P);
  String Ext = Dlg->FDefaultExt;
  // ExtractFileExt returns the dot as well, so it is added here for the comparison. Case does not
  // count, and only the first file is compared: "A.TXT" with "txt" is not marked as different.
  if (!Ext.empty() && Ext[0] != u'.') Ext = u"." + Ext;
  if (!Ext.empty() && CompareText(ExtractFileExt(Dlg->FFileName), Ext) != 0)
    Dlg->FOptions.Include(ofExtensionDifferent);
  else
    Dlg->FOptions.Exclude(ofExtensionDifferent);
  if (ReadOnlyCheck) {
    if (ReadOnlyCheck->GetChecked())
      Dlg->FOptions.Include(ofReadOnly);
    else
      Dlg->FOptions.Exclude(ofReadOnly);
  }
  SetModalResult(mrOk);
  return true;
}

void TFileDialogForm::OkClick(TObject*) {
  const String Text = Trim(NameEdit->Text());
  String Folder;
  // With the focus in the list, a selected folder wins over whatever the name edit holds, so Enter
  // opens it. With no text and no selected folder nothing happens.
  if (Text.empty() || (ActiveControl() == FileList && SelectedFolder(Folder))) {
    if (SelectedFolder(Folder)) Navigate(Folder);
    return;
  }
  std::vector<String> Names;
  // Text without quotes stays one name even under multi-select, so my file.txt is not split at its
  // blank.
  if (Dlg->FOptions.Contains(ofAllowMultiSelect) && Text.find(u'"') != String::npos)
    Names = SplitNames(Text);
  else
    Names.push_back(Unquote(Text));
  if (Names.empty()) return;
  if (Names.size() == 1) {
    const String& N = Names[0];
    if (N.find_first_of(u"*?") != String::npos) {
      // A mask: list by it (in its folder when it names one).
      String Dir = ExtractFilePath(N);
      CustomMask = ExtractFileName(N);
      if (!Dir.empty() && DirectoryExists(JoinPath(Dlg->FFolder, Dir)))
        Navigate(JoinPath(Dlg->FFolder, Dir));
      else
        Fill();
      NameEdit->SetText(CustomMask);
      return;
    }
    const String Path = JoinPath(Dlg->FFolder, N);
    if (DirectoryExists(Path)) {
      Navigate(Path);
      // A name left here would be looked up inside the folder just opened at the next OK.
      NameEdit->SetText(String());
      return;
    }
  }
  std::vector<String> Paths;
  for (const String& N : Names) Paths.push_back(JoinPath(Dlg->FFolder, N));
  Accept(Paths);
}

// ---- The components --------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(new TStringList()), FHistoryList(new TStringList()) {}

TOpenDialog::~TOpenDialog() {
  // The form goes first because it points back to this dialog and its fields. FForm is cleared
  // because the base destructor, which runs next, still sees it.
  delete FForm;
  FForm = nullptr;
  delete FFiles;
  delete FHistoryList;
}

void TOpenDialog::RegisterMembers() {
  // The defaults for FilterIndex and Options repeat the field initialisers in the class; change
  // them together, or streaming would leave out a value that a new dialog does not start with.
  Published<TOpenDialog>()
      .Property(u"DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt)
      .Property(u"FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName)
      .Property(u"Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter)
      .Property(u"FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex, Default(1))
      .Property(u"InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir)
      .Property(u"Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions,
                Default(TOpenOptions{ofHideReadOnly, ofEnableSizing}))
      .Property(u"Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle)
      .Event(u"OnCanClose", &TOpenDialog::OnCanClose)
      .Event(u"OnFolderChange", &TOpenDialog::OnFolderChange)
      .Event(u"OnSelectionChange", &TOpenDialog::OnSelectionChange)
      .Event(u"OnTypeChange", &TOpenDialog::OnTypeChange);
}

TForm* TOpenDialog::CreateDialogForm() { return new TFileDialogForm(this); }

Boolean TOpenDialog::Execute() {
  const Boolean Ok = RunModal();
  // Moves the current directory of the whole process to the folder last listed, which affects
  // relative paths everywhere in the program; ofNoChangeDir prevents it, and Cancel leaves it
  // alone.
  if (Ok && !FOptions.Contains(ofNoChangeDir)) SetCurrentDir(FFolder);
  return Ok;
}
