// The image list editor driven through its component editor and the modal hook:
// adding picture files (a wide bitmap cut into tiles on request), deleting,
// the settings of added images, applying with the image indexes of actions
// following the moves, cancelling, and the dialog's remembered size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "designer/editors/vqImgListEditor.h"
#include "platform/gui/ActnList.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

// The fixture writes three bitmaps to a temporary directory and fills a TImageList with five plain
// 16 x 16 images, then RunEditor executes the component editor's only verb under a modal hook. The
// hook is entered more than once: first for the editor dialog, where it calls the test's Body, and
// again for a message box or file dialog that an action run by Body opens. Checks inside Body read
// the dialog's own ImageList1, while checks after RunEditor read Images, which changes only
// through OK or Apply. Colours are compared as RGB values, so both sides go through ColorToRGB.
COLORREF RGBOf(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

// Null when the window is not a form, because dynamic_cast passes a null control through; the hook
// then treats the request like a message box.
TCustomForm* FormOf(const TModalRequest& R) {
  return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
}

// Pumps the messages after the key, so its effect is in place when the caller goes on to check.
void Press(unsigned Key) {
  InjectKey(Key);
  ProcessPendingMessages();
}

// A bitmap of W x H whose 16-pixel columns take the colours in turn; the
// bottom-left pixel of each column is black, the colour an added image takes as
// transparent.
void SaveStripes(const std::string& Path, Integer W, Integer H, std::vector<TColor> Colours) {
  TBitmap B;
  B.SetSize(W, H);
  // W need not be a multiple of 16: with W = 40 the columns start at 0, 16 and 32, and the last is
  // clipped to 32..39. A single colour repeats in each column, but Colours must not be empty
  // because its size is the divisor.
  for (Integer X = 0; X < W; X += 16) {
    B.Canvas()->Brush()->SetColor(Colours[static_cast<std::size_t>(X / 16) % Colours.size()]);
    B.Canvas()->FillRect(Rect(X, 0, std::min<Integer>(X + 16, W), H));
    // Must follow the fill, which would otherwise paint over the black pixel.
    B.Canvas()->SetPixel(X, H - 1, clBlack);
  }
  B.SaveToFile(Utf8ToString(Path));
}

// Images is owned by Form and so is not deleted here. Questions gathers the message box texts
// across RunEditor calls, so a test that runs the editor twice clears it if it wants only the
// later ones.
class ImageListEditor : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's directory.
    Dir = (std::filesystem::temp_directory_path() / ("imglisted_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(Dir);
    SaveStripes(Dir + "/wide.bmp", 48, 16, {clRed, clLime, clBlue});
    // 40 is no multiple of 16, so this file is taken as one image without a question; the 48
    // pixels of wide.bmp make exactly three tiles.
    SaveStripes(Dir + "/odd.bmp", 40, 16, {clYellow});
    SaveStripes(Dir + "/small.bmp", 8, 8, {clNavy});
    Images = new TImageList(Form);
    Images->SetName(u"Images");
    // One colour per image lets the pixel at (8, 8) tell which image sits in a place: 0 is maroon,
    // 1 green, 2 olive, 3 purple and 4 teal.
    const TColor Colours[] = {clMaroon, clGreen, clOlive, clPurple, clTeal};
    for (TColor C : Colours) {
      TBitmap B;
      B.SetSize(16, 16);
      B.Canvas()->Brush()->SetColor(C);
      B.Canvas()->FillRect(Rect(0, 0, 16, 16));
      Images->AddMasked(&B, clNone);
    }
  }
  void TearDown() override {
    // The hook stays installed after RunEditor returns, so it is taken out before the base class
    // tears down its part.
    SetModalAnswerHook(nullptr);
    std::filesystem::remove_all(Dir);
    GalleryTest::TearDown();
  }
  String File(const char* Name) { return Utf8ToString(Dir + "/" + Name); }
  // Runs the editor; Body drives the dialog. Files answers the open dialogs in
  // turn; Yes answers the split question.
  void RunEditor(std::function<void(TImgListEditDlg*)> Body, std::vector<String> Files = {}, Boolean Yes = true) {
    std::size_t NextFile = 0;
    // NextFile is captured by reference because nested calls of the hook must share one position
    // in Files.
    SetModalAnswerHook([&, Body, Files, Yes](const TModalRequest& R) -> int {
      // A message box names the window it belongs to; a modal form is its own.
      TCustomForm* F = R.Kind == 0 ? nullptr : FormOf(R);
      // The text is kept as "caption: text", the form in which the tests compare it.
      if (!F) {
        Questions.push_back(R.Caption + u": " + R.Text);
        return Yes ? IDYES : IDNO;
      }
      // Body runs while the dialog is modal and has to end it itself, as the tests do with Button1
      // (OK), Button2 (Cancel) or Return.
      if (auto* D = dynamic_cast<TImgListEditDlg*>(F)) {
        Body(D);
        return 0;
      }
      // The open picture dialog: a file name typed and Enter; an empty name cancels.
      if (NextFile < Files.size() && Files[NextFile].empty()) {
        // The empty name is used up as well, so the next dialog gets the entry after it.
        ++NextFile;
        F->SetModalResult(mrCancel);
        return 0;
      }
      // More dialogs than names is a test failure; cancelling lets the run end instead of waiting
      // for input.
      if (NextFile >= Files.size()) {
        ADD_FAILURE() << "unexpected dialog " << StringToUtf8(F->Name());
        F->SetModalResult(mrCancel);
        return 0;
      }
      auto* E = dynamic_cast<TEdit*>(F->FindComponent(u"FileNameEdit"));
      // ASSERT_NE would not compile here, since it returns without a value and this lambda returns
      // int; hence the check and the separate return.
      EXPECT_NE(E, nullptr) << StringToUtf8(F->Name());
      if (!E) return 0;
      E->SetFocus();
      ProcessPendingMessages();
      // With the whole text selected, the typed name replaces whatever the field already holds.
      E->SelectAll();
      InjectText(Files[NextFile++]);
      InjectKey(VK_RETURN);
      ProcessPendingMessages();
      return 0;
    });
    TComponentEditorArgs Args;
    Args.Component = Images;
    TvqImageListComponentEditor Editor(&Args);
    // A failed ASSERT leaves only RunEditor; the calling test still continues.
    ASSERT_EQ(Editor.GetVerbCount(), 1);
    EXPECT_EQ(Editor.GetVerb(0), u"I&mageList Editor...");
    Editor.ExecuteVerb(0);
  }
  // Update comes first because the action works out its enabled state there, and the selection may
  // have changed since the last time. A disabled action is reported and not executed.
  static void Run(TAction* A) {
    A->Update();
    ASSERT_TRUE(A->GetEnabled()) << StringToUtf8(A->Name());
    A->Execute();
    ProcessPendingMessages();
  }
  static void SelectOnly(TImgListEditDlg* D, Integer I) {
    for (Integer J = 0; J < D->List->GetItems()->Count(); ++J) D->List->GetItems()->Item(J)->SetSelected(J == I);
    ProcessPendingMessages();
  }
  // Works on the dialog's list and on the component alike; the pixel comes back as RGB, ready to
  // compare with RGBOf.
  static COLORREF ImagePixel(TCustomImageList* L, Integer I, Integer X, Integer Y) {
    TBitmap B;
    L->GetBitmap(I, &B);
    return static_cast<COLORREF>(ColorToRGB(B.Canvas()->GetPixel(X, Y)));
  }
  std::string Dir;
  TImageList* Images = nullptr;
  std::vector<String> Questions;
};

}  // namespace

TEST_F(ImageListEditor, AWideBitmapIsCutIntoTilesOnRequest) {
  RunEditor(
      [&](TImgListEditDlg* D) {
        EXPECT_EQ(D->List->GetItems()->Count(), 5);
        SelectOnly(D, -1);
        Run(D->actAdd);
        // 48 / 16 = 3 tiles, appended to the five images as 5, 6 and 7.
        EXPECT_EQ(D->List->GetItems()->Count(), 8);
        EXPECT_EQ(D->List->GetSelected(), D->List->GetItems()->Item(7)) << "the last tile is selected";
        Run(D->actAdd);  // the 40 x 16 bitmap: one image, no question, at the selected one
        EXPECT_EQ(D->List->GetItems()->Count(), 9);
        // The new image took place 7 and pushed the blue tile to 8, whose caption was renumbered
        // to match.
        EXPECT_EQ(D->List->GetSelected()->Index(), 7);
        EXPECT_EQ(D->List->GetItems()->Item(8)->Caption(), u"8");
        Press(VK_RETURN);
      },
      {File("wide.bmp"), File("odd.bmp")}, true);
  // Only wide.bmp asked; the 40 x 16 file went in silently.
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], u"Confirm: Bitmap dimensions for " + File("wide.bmp") +
                              u" are greater than imagelist dimensions. Separate into 3 separate bitmaps?");
  ASSERT_EQ(Images->Count(), 9) << "OK applies";
  EXPECT_EQ(ImagePixel(Images, 5, 8, 8), RGBOf(clRed));
  EXPECT_EQ(ImagePixel(Images, 6, 8, 8), RGBOf(clLime));
  EXPECT_EQ(ImagePixel(Images, 7, 8, 8), RGBOf(clYellow));
  EXPECT_EQ(ImagePixel(Images, 8, 8, 8), RGBOf(clBlue));
}

TEST_F(ImageListEditor, RefusingTheSplitAddsOneCroppedImageAndCancelKeepsTheList) {
  RunEditor(
      [&](TImgListEditDlg* D) {
        SelectOnly(D, 1);
        // The refused split still adds the file, so the count grows by one and not by three.
        Run(D->actAdd);
        EXPECT_EQ(D->List->GetItems()->Count(), 6);
        EXPECT_EQ(D->List->GetSelected()->Index(), 1) << "inserted at the selected image";
        EXPECT_EQ(ImagePixel(D->ImageList1, 1, 8, 8), RGBOf(clRed)) << "cropped: the left 16 pixels";
        D->Button1->Click();
      },
      {File("wide.bmp")}, false);
  ASSERT_EQ(Images->Count(), 6);
  EXPECT_EQ(ImagePixel(Images, 1, 8, 8), RGBOf(clRed));
  EXPECT_EQ(ImagePixel(Images, 2, 8, 8), RGBOf(clGreen)) << "the old second image moved on";
  // Cancel discards everything.
  Questions.clear();
  RunEditor(
      [&](TImgListEditDlg* D) {
        SelectOnly(D, 0);
        // Both actions change only the dialog's list, so the six images from the first run are
        // still there after Cancel.
        Run(D->actDelete);
        Run(D->actClear);
        EXPECT_EQ(D->List->GetItems()->Count(), 0);
        D->Button2->Click();
      });
  EXPECT_EQ(Images->Count(), 6);
}

TEST_F(ImageListEditor, ApplyingADeletionMovesTheActionsImageIndexes) {
  auto* Actions = new TActionList(Form);
  Actions->SetImages(Images);
  auto MakeAction = [&](Integer Index) {
    auto* A = new TAction(Form);
    A->SetActionList(Actions);
    A->SetImageIndex(Index);
    return A;
  };
  TAction* Fourth = MakeAction(4);
  TAction* Second = MakeAction(2);
  TAction* First = MakeAction(0);
  // Index 4 would become 3 if every action were adjusted; this one has to keep it.
  auto* Elsewhere = new TAction(Form);  // in no list of these images
  Elsewhere->SetImageIndex(4);
  RunEditor([&](TImgListEditDlg* D) {
    SelectOnly(D, 2);
    // The key goes to the focused control, so the list must have the focus for Delete to reach it.
    D->List->SetFocus();
    Press(VK_DELETE);  // the list's key runs actDelete
    EXPECT_EQ(D->List->GetItems()->Count(), 4);
    EXPECT_TRUE(D->Modified());
    Run(D->actApply);
    EXPECT_FALSE(D->Modified());
    // GetEnabled returns the state of the last Update, so it is refreshed after applying.
    D->actApply->Update();
    EXPECT_FALSE(D->actApply->GetEnabled());
    D->Button2->Click();
  });
  EXPECT_EQ(Images->Count(), 4) << "Apply wrote the list before Cancel";
  // Image 2 was deleted: 4 moves down to 3, 2 itself becomes -1, and 0 lies before the gap and
  // stays.
  EXPECT_EQ(Fourth->GetImageIndex(), 3);
  EXPECT_EQ(Second->GetImageIndex(), -1);
  EXPECT_EQ(First->GetImageIndex(), 0);
  EXPECT_EQ(Elsewhere->GetImageIndex(), 4);
}

TEST_F(ImageListEditor, OnlyAddedImagesTakeColoursAndFitting) {
  RunEditor(
      [&](TImgListEditDlg* D) {
        SelectOnly(D, 0);
        EXPECT_FALSE(D->ColorBox1->Enabled()) << "an image of the list itself";
        EXPECT_FALSE(D->RadioGroup1->Enabled());
        EXPECT_EQ(D->RadioGroup1->GetItemIndex(), -1);
        SelectOnly(D, -1);
        Run(D->actAdd);  // 8 x 8 navy: smaller than the list's images
        SelectOnly(D, 5);
        EXPECT_TRUE(D->ColorBox1->Enabled());
        EXPECT_TRUE(D->ColorBox2->Enabled()) << "a smaller picture has a fill";
        EXPECT_TRUE(D->RadioGroup1->Enabled());
        EXPECT_EQ(D->RadioGroup1->GetItemIndex(), 0);
        EXPECT_EQ(D->ColorBox1->GetSelected(), clBlack) << "the bottom-left pixel";
        EXPECT_EQ(ImagePixel(D->ImageList1, 5, 2, 2), RGBOf(clNavy)) << "cropped: drawn at the corner";
        // Fill white and centre: the corner shows the fill, the middle the picture.
        D->ColorBox2->SetSelected(clWhite);
        // The handler is called directly with the box as its sender, so the new fill is taken up
        // as if the user had picked it.
        D->ColorBox2->OnChange(D->ColorBox2);
        Click(D->RadioGroup1->Buttons(2), 6, 6);
        ProcessPendingMessages();
        EXPECT_EQ(D->InfoOf(D->List->GetSelected())->Options, 2);
        // Centred, the 8 x 8 picture covers 4..11 of the 16 pixels each way: (1, 1) is fill and
        // (8, 8) is picture.
        EXPECT_EQ(ImagePixel(D->ImageList1, 5, 1, 1), RGBOf(clWhite));
        EXPECT_EQ(ImagePixel(D->ImageList1, 5, 8, 8), RGBOf(clNavy));
        Click(D->RadioGroup1->Buttons(1), 6, 6);
        ProcessPendingMessages();
        EXPECT_EQ(ImagePixel(D->ImageList1, 5, 1, 1), RGBOf(clNavy)) << "stretched over the whole image";
        // After Apply the image belongs to the list: no more settings.
        Run(D->actApply);
        SelectOnly(D, 5);
        EXPECT_FALSE(D->ColorBox1->Enabled());
        D->Button1->Click();
      },
      {File("small.bmp")});
  EXPECT_EQ(Images->Count(), 6);
}

TEST_F(ImageListEditor, TheDialogReopensAtItsLastSize) {
  RunEditor([&](TImgListEditDlg* D) {
    D->SetBounds(D->Left(), D->Top(), 600, 400);
    // Even a cancelled dialog leaves its size behind for the next one.
    D->Button2->Click();
  });
  EXPECT_EQ(LastImageListEditorSize().cx, 600);
  EXPECT_EQ(LastImageListEditorSize().cy, 400);
  RunEditor([&](TImgListEditDlg* D) {
    EXPECT_EQ(D->Width(), 600);
    EXPECT_EQ(D->Height(), 400);
    D->Button2->Click();
  });
}

TEST_F(ImageListEditor, DraggingAnImageMovesItAndExportWritesTheSelectedOnes) {
  RunEditor(
      [&](TImgListEditDlg* D) {
        TListView* L = D->List;
        // Worked out anew for each drag, because positions are read from the items as they stand;
        // the injected mouse takes screen coordinates.
        auto Centre = [&](Integer I) {
          const TRect R = L->GetItems()->Item(I)->DisplayRect(drBounds);
          return L->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
        };
        auto DragItem = [&](Integer From, Integer To) {
          const TPoint A = Centre(From), B = Centre(To);
          InjectMouseMove(A.X, A.Y);
          InjectMouseDown(A.X, A.Y);
          // Moves in eight steps, so the list sees a drag and not a jump. Multiplying before
          // dividing makes step 8 land exactly on B.
          for (int Step = 1; Step <= 8; ++Step)
            InjectMouseMove(A.X + (B.X - A.X) * Step / 8, A.Y + (B.Y - A.Y) * Step / 8);
          InjectMouseUp(B.X, B.Y);
          ProcessPendingMessages();
        };
        // The image is chosen first; pressing on it again and moving drags it.
        SelectOnly(D, 0);
        AdvanceClock(1000);
        DragItem(0, 3);
        EXPECT_TRUE(D->Modified());
        // The order is now green, olive, purple, maroon, teal: the images between moved down by
        // one.
        EXPECT_EQ(ImagePixel(D->ImageList1, 3, 8, 8), RGBOf(clMaroon)) << "the first image went to the fourth place";
        EXPECT_EQ(ImagePixel(D->ImageList1, 0, 8, 8), RGBOf(clGreen));
        EXPECT_EQ(L->GetSelected()->Index(), 3);
        EXPECT_EQ(L->GetItems()->Item(3)->Caption(), u"3");
        // Two selected images do not move.
        L->GetItems()->Item(0)->SetSelected(true);
        // Item 3 is still selected from the move, so adding item 0 makes two.
        ASSERT_EQ(L->SelCount(), 2);
        AdvanceClock(1000);
        DragItem(0, 4);
        EXPECT_EQ(ImagePixel(D->ImageList1, 0, 8, 8), RGBOf(clGreen));
        // Export two: one bitmap, the images side by side in list order.
        SelectOnly(D, 3);
        L->GetItems()->Item(0)->SetSelected(true);
        Run(D->actExport);
        D->Button1->Click();
      },
      {File("export.bmp")});
  // The move reached the list through OK, and the export file holds both images.
  EXPECT_EQ(ImagePixel(Images, 3, 8, 8), RGBOf(clMaroon));
  TBitmap Out;
  Out.LoadFromFile(File("export.bmp"));
  // Two images of 16 pixels side by side; x = 8 and x = 24 are their centres. Image 3 was selected
  // before image 0, yet green comes first.
  EXPECT_EQ(Out.Width(), 32);
  EXPECT_EQ(Out.Height(), 16);
  EXPECT_EQ(RGBOf(Out.Canvas()->GetPixel(8, 8)), RGBOf(clGreen));
  EXPECT_EQ(RGBOf(Out.Canvas()->GetPixel(24, 8)), RGBOf(clMaroon));
}

TEST_F(ImageListEditor, ReplaceSwapsTheSelectedImageForAFile) {
  RunEditor(
      [&](TImgListEditDlg* D) {
        SelectOnly(D, 1);
        Run(D->actReplace);
        EXPECT_EQ(D->List->GetItems()->Count(), 5);
        EXPECT_EQ(D->List->GetSelected()->Index(), 1);
        EXPECT_EQ(ImagePixel(D->ImageList1, 1, 8, 8), RGBOf(clYellow));
        // InfoOf returns something for an image added in this session, which is how its settings
        // become available.
        EXPECT_NE(D->InfoOf(D->List->GetSelected()), nullptr) << "an added image";
        // The open dialog cancelled: nothing changes.
        Run(D->actReplace);
        EXPECT_EQ(D->List->GetItems()->Count(), 5);
        D->Button1->Click();
      },
      {File("odd.bmp"), String()});
  EXPECT_EQ(ImagePixel(Images, 1, 8, 8), RGBOf(clYellow));
  // The neighbour kept its place, so the replacement neither inserted nor removed a position.
  EXPECT_EQ(ImagePixel(Images, 2, 8, 8), RGBOf(clOlive));
}
