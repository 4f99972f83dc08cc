// The common controls on one gallery form: injected user actions with the state and
// events they give, the gallery painted to a PNG, and every class through the form
// stream.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Classes.h"
#include "platform/classes/FormText.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "tests/platform/gui/FormStreamText.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// Records events as "<sender name>.<event>" (and the button, section or panel).
class TEventLog : public TObject {
 public:
  std::vector<String> Log;
  // The answer Changing hands back. A case that sets it to false must set it to true again, or the
  // later page and up-down changes would be refused too.
  Boolean Allow = true;
  void Change(TObject* S) { Log.push_back(Name(S) + u".Change"); }
  void Changing(TObject* S, Boolean& A) {
    // The entry is written before the answer is given, so a refused change still leaves "Changing"
    // in the log, with no "Change" or "Next" after it.
    Log.push_back(Name(S) + u".Changing");
    A = Allow;
  }
  void Click(TObject* S) { Log.push_back(Name(S) + u".Click"); }
  void UDClick(TObject* S, TUDBtnType B) { Log.push_back(Name(S) + (B == btNext ? u".Next" : u".Prev")); }
  // Bound to both the section click and the section resize, so an entry such as "Header.Size"
  // tells which section was meant but not which of the two events came.
  void Section(THeaderControl* H, THeaderSection* S) { Log.push_back(H->Name() + u"." + S->GetText()); }
  void DrawPanel(TStatusBar* B, TStatusPanel* P, const TRect& R) {
    // The red fill doubles as a marker: the paint test looks for this colour inside the panel.
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(R);
    Log.push_back(B->Name() + u".Draw" + IntToStr(P->Index()));
  }
  static String Name(TObject* S) {
    // A null sender or one that is no component makes the cast give null, and the entry then
    // starts with "?".
    auto* C = dynamic_cast<TComponent*>(S);
    return C ? C->Name() : String(u"?");
  }
  // Joins the entries in the order they came, with single spaces between them, and empties the
  // log, so a second call in a row gives an empty string.
  String Take() {
    String R;
    for (auto& S : Log) R += (R.empty() ? u"" : u" ") + S;
    Log.clear();
    return R;
  }
};

// Stands in for a popup menu: records where it was asked to open.
class TFakePopup : public TComponent, public IPopupMenuHost {
  ZEL_DECLARE_CLASS(TFakePopup, TComponent)
  using TCtorArg = TComponent*;
  explicit TFakePopup(TComponent* AOwner) : TComponent(AOwner) {}
  void SetPopupComponent(TComponent* C) override { Component = C; }
  void Popup(Integer X, Integer Y) override { At = {X, Y}, ++Count; }
  // The component that asked for the menu. It stays null until SetPopupComponent is called.
  TComponent* Component = nullptr;
  // The point of the latest Popup call, which the drop-down case compares with a screen position.
  // Count tells a repeated opening at the same point from a single one.
  TPoint At{};
  int Count = 0;
};
ZEL_IMPLEMENT_CLASS(TFakePopup, u"comctrls_test")

template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char16_t* Name, TRect B) {
  // Owner and Parent are separate: the gallery passes the form as owner of all its controls, even
  // of those whose parent is a tool bar, page control or sheet, so FindComponent on the form
  // reaches them by name.
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBoundsRect(B);
  return C;
}

// Builds a fresh form for each test. The pointers below are plain references into it: the form
// owns the components, and they are invalid once TearDown has deleted it.
struct Gallery : ::testing::Test {
  TForm* Form = nullptr;
  // The handlers are bound to this object's address. As a fixture member it is still alive while
  // TearDown deletes the form.
  TEventLog Ev;
  TPageControl* Pages = nullptr;
  TTabSheet *Sheet1 = nullptr, *Sheet2 = nullptr, *Hidden = nullptr, *Sheet3 = nullptr;
  TEdit* OnSheet = nullptr;
  TTabControl* Tabs = nullptr;
  TStatusBar* Status = nullptr;
  TToolBar* Tools = nullptr;
  TToolButton *BNew = nullptr, *BLeft = nullptr, *BRight = nullptr, *BSep = nullptr, *BDrop = nullptr;
  TFakePopup* Drop = nullptr;
  TProgressBar* Progress = nullptr;
  TTrackBar* Track = nullptr;
  TEdit* Number = nullptr;
  TUpDown* Spin = nullptr;
  THeaderControl* Header = nullptr;
  TImageList* Images = nullptr;

  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetName(u"GalleryForm");
    Form->SetBounds(20, 20, 520, 400);
    Images = new TImageList(Form);
    Images->SetName(u"Images");
    // Gives images 0 (red), 1 (green) and 2 (blue), the indexes the tool buttons use below. The
    // fill runs from 2 to 14 and so leaves a border of 2 pixels around the square.
    for (TColor C : {clRed, clGreen, clBlue}) {
      TBitmap B;
      B.SetWidth(16);
      B.SetHeight(16);
      B.Canvas()->Brush()->SetColor(C);
      B.Canvas()->FillRect(Rect(2, 2, 14, 14));
      Images->AddMasked(&B, clWhite);
    }
    Tools = Make<TToolBar>(Form, Form, u"Tools", Bounds(0, 0, 520, 29));
    Tools->SetImages(Images);
    Tools->SetFlat(true);
    BNew = Make<TToolButton>(Form, Tools, u"BNew", Bounds(0, 0, 23, 22));
    BNew->SetImageIndex(0);
    BSep = Make<TToolButton>(Form, Tools, u"BSep", Bounds(30, 0, 8, 22));
    BSep->SetStyle(tbsSeparator);
    BLeft = Make<TToolButton>(Form, Tools, u"BLeft", Bounds(40, 0, 23, 22));
    BRight = Make<TToolButton>(Form, Tools, u"BRight", Bounds(70, 0, 23, 22));
    // BLeft and BRight stand side by side as grouped check buttons, so pressing one releases the
    // other.
    for (TToolButton* B : {BLeft, BRight}) {
      B->SetStyle(tbsCheck);
      B->SetGrouped(true);
      B->SetImageIndex(1);
    }
    BDrop = Make<TToolButton>(Form, Tools, u"BDrop", Bounds(100, 0, 23, 22));
    BDrop->SetStyle(tbsDropDown);
    BDrop->SetImageIndex(2);
    // The form streams its non-visual components too: the stand-in menu must be a
    // class the reader finds.
    RegisterClass(TFakePopup::StaticClass());
    Drop = new TFakePopup(Form);
    Drop->SetName(u"Drop");
    BDrop->SetDropdownMenu(Drop);
    Header = Make<THeaderControl>(Form, Form, u"Header", Bounds(0, 29, 520, 17));
    // Three sections of 100 put the dividers at x = 100, 200 and 300. The header cases drag and
    // click at fixed x values worked out from these widths and from the minimum of 20.
    for (const char16_t* T : {u"Name", u"Size", u"Date"}) {
      THeaderSection* S = Header->GetSections()->Add();
      S->SetText(T);
      S->SetWidth(100);
      S->SetMinWidth(20);
    }
    Status = Make<TStatusBar>(Form, Form, u"Status", Bounds(0, 380, 520, 19));
    Status->GetPanels()->Add()->SetText(u"Ready");
    Status->GetPanels()->Items(0)->SetWidth(120);
    // Panel 1 is the owner-drawn one, between two text panels. Its index appears in the log as
    // "Draw1".
    TStatusPanel* P2 = Status->GetPanels()->Add();
    P2->SetWidth(40);
    P2->SetStyle(psOwnerDraw);
    Status->GetPanels()->Add()->SetText(u"Ln 1, Col 1");
    Pages = Make<TPageControl>(Form, Form, u"Pages", Bounds(8, 54, 250, 150));
    Pages->SetAlign(alNone);
    Sheet1 = Make<TTabSheet>(Form, Pages, u"Sheet1", Bounds(0, 0, 10, 10));
    Sheet1->SetCaption(u"General");
    Sheet2 = Make<TTabSheet>(Form, Pages, u"Sheet2", Bounds(0, 0, 10, 10));
    Sheet2->SetCaption(u"Display");
    Hidden = Make<TTabSheet>(Form, Pages, u"Hidden", Bounds(0, 0, 10, 10));
    Hidden->SetCaption(u"Hidden");
    // Hidden keeps its place as page 2 but has no tab, so page and tab indexes part here: Sheet3
    // is page 3 and has tab index 2.
    Hidden->SetTabVisible(false);
    Sheet3 = Make<TTabSheet>(Form, Pages, u"Sheet3", Bounds(0, 0, 10, 10));
    Sheet3->SetCaption(u"Colours");
    OnSheet = Make<TEdit>(Form, Sheet2, u"OnSheet", Bounds(10, 10, 100, 21));
    Tabs = Make<TTabControl>(Form, Form, u"Tabs", Bounds(270, 54, 240, 100));
    Tabs->GetTabs()->Add(u"One");
    Tabs->GetTabs()->Add(u"Two");
    Tabs->GetTabs()->Add(u"Three");
    Progress = Make<TProgressBar>(Form, Form, u"Progress", Bounds(8, 250, 250, 16));
    Progress->SetPosition(40);
    Track = Make<TTrackBar>(Form, Form, u"Track", Bounds(8, 280, 250, 45));
    Number = Make<TEdit>(Form, Form, u"Number", Bounds(270, 250, 80, 21));
    Spin = Make<TUpDown>(Form, Form, u"Spin", Bounds(0, 0, 17, 21));
    // The range must take in 1234, the position that the stream test sets to get a thousands
    // separator.
    Spin->SetMax(2000);
    Spin->SetAssociate(Number);

    // The handlers are attached after the controls have been filled, so the setting up above
    // reaches none of them.
    Pages->OnChange = Bind(&Ev, &TEventLog::Change);
    Pages->OnChanging = Bind(&Ev, &TEventLog::Changing);
    Tabs->OnChange = Bind(&Ev, &TEventLog::Change);
    Track->OnChange = Bind(&Ev, &TEventLog::Change);
    Spin->OnClick = Bind(&Ev, &TEventLog::UDClick);
    Spin->OnChanging = Bind(&Ev, &TEventLog::Changing);
    Header->OnSectionClick = Bind(&Ev, &TEventLog::Section);
    Header->OnSectionResize = Bind(&Ev, &TEventLog::Section);
    for (TToolButton* B : {BNew, BLeft, BRight, BDrop}) B->OnClick = Bind(&Ev, &TEventLog::Click);
    Status->OnDrawPanel = Bind(&Ev, &TEventLog::DrawPanel);
    Form->Show();
    // Showing the form queues work such as painting, and the owner-drawn panel logs when painted.
    // The queue is run first and the log cleared afterwards, so a test starts with an empty log.
    ProcessPendingMessages();
    Ev.Log.clear();
  }
  void TearDown() override {
    // The form starts at (20, 20), so this takes the pointer off it before it is destroyed.
    InjectMouseMove(0, 0);
    delete Form;
    // Runs what the destruction left in the queue, so that it does not reach the next test.
    ProcessPendingMessages();
  }
  TPoint TabCenter(TCustomTabControl* C, Integer I) {
    TRect R = C->TabRect(I);
    return C->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  // The modifiers go down before Tab and come up after it, in reverse order, so that both are held
  // while Tab is handled and none stays pressed for the next case.
  void CtrlTab(bool Shift) {
    InjectKeyDown(VK_CONTROL);
    if (Shift) InjectKeyDown(VK_SHIFT);
    InjectKey(VK_TAB);
    if (Shift) InjectKeyUp(VK_SHIFT);
    InjectKeyUp(VK_CONTROL);
  }
  void Drag(TControl* C, TPoint From, TPoint To) {
    // Both ends are turned into screen points before the button goes down, so a control that
    // changes during the drag does not shift the target.
    TPoint A = C->ClientToScreen(From), B = C->ClientToScreen(To);
    InjectMouseDown(A.X, A.Y);
    // The stop halfway gives the control a move before the final one. A control that reports while
    // dragging therefore reports twice: the track bar going from 0 to 8 logs two changes.
    InjectMouseMove((A.X + B.X) / 2, (A.Y + B.Y) / 2);
    InjectMouseMove(B.X, B.Y);
    InjectMouseUp(B.X, B.Y);
  }
};

}  // namespace

TEST_F(Gallery, UserActionsChangeStateAndFireEvents) {
  // One step of the script: Act does the user's action, State then reads the result as text, and
  // Events is the exact log expected, where an empty string means that no event may come.
  struct Case {
    const char* What;
    std::function<void()> Act;
    std::function<String()> State;
    String Expected, Events;
  };
  // Gives the page name and the tab index, as in "Sheet3/2": Sheet3 is the fourth page, but the
  // hidden one before it has no tab to count.
  auto PageState = [this] { return Pages->GetActivePage()->Name() + u"/" + IntToStr(Pages->GetTabIndex()); };
  // The cases form one sequence on a single form, each starting from the state the one before
  // left. Inserting, removing or reordering one changes the expected values after it.
  const Case Cases[] = {
      {"click on the second tab", [&] { TPoint P = TabCenter(Pages, 1); InjectClick(P.X, P.Y); }, PageState,
       u"Sheet2/1", u"Pages.Changing Pages.Change"},
      {"Right on the focused tabs skips the hidden page", [&] { InjectKey(VK_RIGHT); }, PageState, u"Sheet3/2",
       u"Pages.Changing Pages.Change"},
      {"Right on the last tab stays", [&] { InjectKey(VK_RIGHT); }, PageState, u"Sheet3/2", u""},
      {"Ctrl+Tab wraps to the first page", [&] { CtrlTab(false); }, PageState, u"Sheet1/0",
       u"Pages.Changing Pages.Change"},
      {"Ctrl+Shift+Tab goes back to the last", [&] { CtrlTab(true); }, PageState, u"Sheet3/2",
       u"Pages.Changing Pages.Change"},
      {"Ctrl+Tab from an edit on a page", [&] {
         // The sheet has to be showing before its edit can take the focus. The expected log holds
         // a single Changing and Change pair, the one from Ctrl+Tab, so this change made in code
         // fires no event.
         Pages->SetActivePage(Sheet2);
         OnSheet->SetFocus();
         CtrlTab(false);
       }, PageState, u"Sheet3/2", u"Pages.Changing Pages.Change"},
      {"OnChanging refuses a click", [&] {
         Ev.Allow = false;
         TPoint P = TabCenter(Pages, 0);
         InjectClick(P.X, P.Y);
         Ev.Allow = true;
       }, PageState, u"Sheet3/2", u"Pages.Changing"},
      {"click on a tab of the tab control", [&] { TPoint P = TabCenter(Tabs, 2); InjectClick(P.X, P.Y); },
       [&] { return IntToStr(Tabs->GetTabIndex()); }, u"2", u"Tabs.Change"},
      {"drag the track bar thumb to the far end", [&] {
         TRect T = Track->ThumbRect();
         TPoint C{(T.Left + T.Right) / 2, (T.Top + T.Bottom) / 2};
         // The target is asked from the control as the pixel of position 8, so the case does not
         // depend on the thumb size or the margins.
         Drag(Track, C, {Track->PositionToPixel(8), C.Y});
       }, [&] { return IntToStr(Track->GetPosition()); }, u"8", u"Track.Change Track.Change"},
      {"Home on the track bar", [&] { InjectKey(VK_HOME); }, [&] { return IntToStr(Track->GetPosition()); }, u"0",
       u"Track.Change"},
      {"a click on the channel moves a page", [&] {
         // The click falls right of the thumb, which Home left at 0. The position goes up by one
         // page, from 0 to 2, and does not jump to the 9 under the pointer.
         TPoint P = Track->ClientToScreen({Track->PositionToPixel(9), Track->ThumbRect().Top + 5});
         InjectClick(P.X, P.Y);
       }, [&] { return IntToStr(Track->GetPosition()); }, u"2", u"Track.Change"},
      {"wheel towards the user on the track bar", [&] {
         TPoint P = CenterOnScreen(Track);
         // One wheel notch is 120, and a negative value turns towards the user. Here that raises
         // the position by one, from 2 to 3.
         InjectWheel(P.X, P.Y, -120);
       }, [&] { return IntToStr(Track->GetPosition()); }, u"3", u"Track.Change"},
      {"click on the up button", [&] {
         TPoint P = Spin->ClientToScreen({8, 3});
         InjectClick(P.X, P.Y);
       }, [&] { return IntToStr(Spin->GetPosition()) + u" " + Number->Text(); }, u"1 1", u"Spin.Changing Spin.Next"},
      {"holding the up button repeats on the clock", [&] {
         TPoint P = Spin->ClientToScreen({8, 3});
         // Pressing steps at once, from 1 to 2. The repeats then come 400, 500, 600 and 700 ms
         // after the press, which takes the position to 6.
         InjectMouseDown(P.X, P.Y);
         AdvanceClock(399);  // still the first step only
         // Puts the position into the log between the events. The "2" in the expected text shows
         // that no repeat came in the first 399 ms.
         Ev.Log.push_back(IntToStr(Spin->GetPosition()));
         // The 1 completes the 400 ms before the first repeat, and three more intervals of 100 ms
         // follow: four steps, from 2 to 6.
         AdvanceClock(1 + 100 * 3);
         InjectMouseUp(P.X, P.Y);
         AdvanceClock(1000);  // released: no more steps
       }, [&] { return IntToStr(Spin->GetPosition()); }, u"6",
       u"Spin.Changing Spin.Next 2 Spin.Changing Spin.Next Spin.Changing Spin.Next Spin.Changing Spin.Next "
       u"Spin.Changing Spin.Next"},
      {"OnChanging refuses the down button", [&] {
         Ev.Allow = false;
         // Measured up from the bottom edge, to land on the down button whatever height the
         // control has.
         TPoint P = Spin->ClientToScreen({8, Spin->Height() - 3});
         InjectClick(P.X, P.Y);
         Ev.Allow = true;
       }, [&] { return IntToStr(Spin->GetPosition()); }, u"6", u"Spin.Changing"},
      {"drag the first header divider", [&] { Drag(Header, {100, 8}, {140, 8}); },
       [&] { return IntToStr(Header->GetSections()->Items(0)->GetWidth()) + u" " +
                    IntToStr(Header->GetSections()->Items(1)->Left()); }, u"140 140", u"Header.Name"},
      {"a divider drag stops at the minimum width", [&] { Drag(Header, {240, 8}, {100, 8}); },
       [&] { return IntToStr(Header->GetSections()->Items(1)->GetWidth()); }, u"20", u"Header.Size"},
      {"click on a header section", [&] {
         // The widths are now 140, 20 and 100, so x = 200 lies in the third section, which runs
         // from 160 to 260.
         TPoint P = Header->ClientToScreen({200, 8});
         InjectClick(P.X, P.Y);
       }, [&] { return String(u"-"); }, u"-", u"Header.Date"},
      {"click a grouped check button", [&] { TPoint P = CenterOnScreen(BLeft); InjectClick(P.X, P.Y); },
       [&] { return String(BLeft->GetDown() ? u"L" : u"") + (BRight->GetDown() ? u"R" : u""); }, u"L",
       u"BLeft.Click"},
      {"its neighbour in the group takes over", [&] { TPoint P = CenterOnScreen(BRight); InjectClick(P.X, P.Y); },
       [&] { return String(BLeft->GetDown() ? u"L" : u"") + (BRight->GetDown() ? u"R" : u""); }, u"R",
       u"BRight.Click"},
      {"the down button of a group stays down", [&] { TPoint P = CenterOnScreen(BRight); InjectClick(P.X, P.Y); },
       [&] { return String(BLeft->GetDown() ? u"L" : u"") + (BRight->GetDown() ? u"R" : u""); }, u"R",
       u"BRight.Click"},
      {"a click on the separator does nothing", [&] { TPoint P = CenterOnScreen(BSep); InjectClick(P.X, P.Y); },
       [&] { return String(u"-"); }, u"-", u""},
      {"the drop-down arrow opens the menu below the button", [&] {
         TRect A = BDrop->DropDownRect();
         TPoint P = BDrop->ClientToScreen({(A.Left + A.Right) / 2, A.Bottom / 2});
         InjectClick(P.X, P.Y);
       }, [&] {
         // The menu is expected at the button's bottom left corner, in screen coordinates. The
         // empty event text adds that the arrow does not also click the button.
         TPoint Below = BDrop->ClientToScreen({0, BDrop->Height()});
         return IntToStr(Drop->Count) + (Drop->At == Below ? u" below" : u" elsewhere") +
                (Drop->Component == BDrop ? u" by BDrop" : u"");
       }, u"1 below by BDrop", u""},
      {"the face of the drop-down button clicks", [&] {
         // Four pixels from the left edge is on the face, away from the arrow. The count staying
         // at 1 shows that the menu was not opened again.
         TPoint P = BDrop->ClientToScreen({4, BDrop->Height() / 2});
         InjectClick(P.X, P.Y);
       }, [&] { return IntToStr(Drop->Count); }, u"1", u"BDrop.Click"},
  };
  // Several cases send keys without saying where to, so they rely on the focus that this call and
  // the cases before them leave behind.
  Pages->SetFocus();
  for (const Case& C : Cases) {
    AdvanceClock(1000);  // apart enough that no two clicks make a double click
    // Clears after the clock has moved, so that nothing a timer caused during the wait counts for
    // this case.
    Ev.Log.clear();
    C.Act();
    // State and log are read after the queue has run, so events that arrive through posted
    // messages are included.
    ProcessPendingMessages();
    EXPECT_EQ(C.State(), C.Expected) << C.What;
    EXPECT_EQ(Ev.Take(), C.Events) << C.What;
    // A test on the start of the name. Reword that case and this text together, or the check below
    // no longer runs.
    if (std::string(C.What).rfind("Right on the focused", 0) == 0) {
      EXPECT_TRUE(Sheet3->Visible() && !Sheet1->Visible() && !Sheet2->Visible()) << "only the active page shows";
    }
  }
}

TEST_F(Gallery, GalleryPaintsToAPng) {
  Pages->SetActivePage(Sheet2);
  BLeft->SetDown(true);
  Form->Repaint();
  ProcessPendingMessages();
  // The log must hold this one entry: the panel is drawn once, and the page change made in code
  // above adds nothing.
  EXPECT_EQ(Ev.Take(), u"Status.Draw1") << "the owner-drawn panel is drawn by the event";
  String File = u"comctrls_gallery.png";
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), File));
  // Spot checks of the painted picture: the owner-drawn panel's red, the progress
  // fill in the highlight colour, the selected tab joined to the page body.
  auto PixelOf = [](TWinControl* C, Integer X, Integer Y) {
    // X and Y are client coordinates of the control. The device context has to be released with
    // the same window handle it was taken from.
    HDC DC = GetDC(C->Handle());
    auto P = static_cast<TColor>(GetPixel(DC, X, Y));
    ReleaseDC(C->Handle(), DC);
    return P;
  };
  TRect P1 = Status->PanelRect(1);
  EXPECT_EQ(PixelOf(Status, (P1.Left + P1.Right) / 2, 10), static_cast<TColor>(RGB(255, 0, 0)));
  // The bar fills from the left up to position 40, so x = 5 is inside the fill, and ten pixels
  // before the right end is beyond it.
  EXPECT_EQ(PixelOf(Progress, 5, 8), ColorToRGB(clHighlight));
  EXPECT_NE(PixelOf(Progress, Progress->Width() - 10, 8), ColorToRGB(clHighlight));
  TRect Sel = Pages->TabRect(Pages->GetTabIndex());
  // Sel.Bottom is the first row below the tab's rectangle, where the edge of the page body would
  // run. Finding the face colour there means that no line divides the selected tab from the page.
  EXPECT_EQ(PixelOf(Pages, (Sel.Left + Sel.Right) / 2, Sel.Bottom), ColorToRGB(clBtnFace))
      << "the selected tab opens into the page body";
}

TEST_F(Gallery, EveryClassRoundTripsThroughTheFormStream) {
  Pages->SetActivePage(Sheet3);
  Pages->SetTabPosition(tpBottom);
  Pages->SetMultiLine(true);
  // Makes the page order Sheet3, Sheet1, Sheet2, Hidden. Sheet3 stays the active page while its
  // index changes, which the checks on the text and on the copy rely on.
  Sheet3->SetPageIndex(0);
  Tabs->SetTabIndex(1);
  Status->SetSimpleText(u"Simple");
  Status->GetPanels()->Items(2)->SetAlignment(taRightJustify);
  Status->GetPanels()->Items(2)->SetBevel(pbRaised);
  Tools->SetShowCaptions(true);
  Tools->SetButtonWidth(40);
  // Wrap on BNew, button 0, sends the button after it to a new row. The copy is checked for this
  // by comparing the tops of buttons 0 and 1.
  BNew->SetWrap(true);
  BRight->SetDown(true);
  Progress->SetSmooth(true);
  Progress->SetStep(5);
  Track->SetTickMarks(tmBoth);
  Track->SetPosition(4);
  Track->SetFrequency(2);
  Spin->SetPosition(1234);
  Spin->SetWrap(true);
  Header->GetSections()->Items(2)->SetAlignment(taCenter);
  Header->GetSections()->Items(2)->SetMaxWidth(300);
  // Taken before the copy exists and kept, as the last check compares the copy's text with it.
  std::string Text = StreamText(Form);
  EXPECT_NE(Text.find("object Pages: TPageControl"), std::string::npos) << Text;
  EXPECT_NE(Text.find("ActivePage = Sheet3"), std::string::npos) << Text;
  EXPECT_LT(Text.find("object Sheet3: TTabSheet"), Text.find("object Sheet1: TTabSheet")) << "pages in page order";
  EXPECT_NE(Text.find("TabVisible = False"), std::string::npos);
  EXPECT_NE(Text.find("Associate = Number"), std::string::npos);
  EXPECT_NE(Text.find("DropdownMenu = Drop"), std::string::npos);

  TMemoryStream Bin;
  {
    // The braces end the writer's life before the stream is rewound, so nothing is still being
    // written when reading begins.
    TWriter W(&Bin);
    W.WriteRootComponent(Form);
  }
  // Writing leaves the position at the end, and without the rewind the reader would find nothing
  // to read.
  Bin.SetPosition(0);
  // An empty form with no owner: the components found in it below come from the stream, and it has
  // to be deleted at the end.
  auto* Copy = new TForm(nullptr, 0);
  {
    TReader R(&Bin);
    R.ReadRootComponent(Copy);
  }
  auto* P2 = dynamic_cast<TPageControl*>(Copy->FindComponent(u"Pages"));
  ASSERT_NE(P2, nullptr);
  // The count takes in the page whose tab is hidden.
  ASSERT_EQ(P2->PageCount(), 4);
  EXPECT_EQ(P2->Pages(0)->Name(), u"Sheet3");
  EXPECT_EQ(P2->GetActivePage(), P2->Pages(0));
  EXPECT_EQ(P2->GetTabIndex(), 0);
  EXPECT_TRUE(P2->Pages(0)->Visible());
  EXPECT_FALSE(P2->Pages(1)->Visible());
  EXPECT_FALSE(dynamic_cast<TTabSheet*>(Copy->FindComponent(u"Hidden"))->GetTabVisible());
  auto* U2 = dynamic_cast<TUpDown*>(Copy->FindComponent(u"Spin"));
  ASSERT_NE(U2, nullptr);
  // The reference must lead to the edit inside the copy, not to the one on the original form.
  EXPECT_EQ(U2->GetAssociate(), Copy->FindComponent(u"Number"));
  EXPECT_EQ(U2->GetPosition(), 1234);
  // The edit shows the position as the up-down writes it, with the thousands separator.
  EXPECT_EQ(dynamic_cast<TEdit*>(Copy->FindComponent(u"Number"))->Text(), u"1,234");
  auto* T2 = dynamic_cast<TToolBar*>(Copy->FindComponent(u"Tools"));
  ASSERT_NE(T2, nullptr);
  ASSERT_EQ(T2->ButtonCount(), 5);
  // The separator counts as a button, so the order is BNew, BSep, BLeft, BRight, BDrop, and index
  // 3 is BRight.
  EXPECT_TRUE(T2->Buttons(3)->GetDown());
  EXPECT_GT(T2->Buttons(1)->Top(), T2->Buttons(0)->Top()) << "Wrap puts the next button on a new row";
  auto* H2 = dynamic_cast<THeaderControl*>(Copy->FindComponent(u"Header"));
  ASSERT_EQ(H2->GetSections()->Count(), 3);
  EXPECT_EQ(H2->GetSections()->Items(2)->GetMaxWidth(), 300);
  // The original was shown in SetUp, so the copy is shown as well before the two texts are
  // compared.
  Copy->Show();
  ProcessPendingMessages();
  // The hint flags the form recomputes are left out of the comparison.
  auto Filter = [](std::string T) {
    std::string Out, Line;
    std::istringstream In(T);
    // Lines are compared after the newline is put back on each kept one, so it makes no difference
    // whether the text ends with one.
    while (std::getline(In, Line))
      if (Line.find("ParentShowHint") == std::string::npos)
        Out += Line + "\n";
    return Out;
  };
  EXPECT_EQ(Filter(StreamText(Copy)), Filter(Text)) << "writing the copy gives the same stream";
  delete Copy;
}

// Tab and page controls are tab stops unless told otherwise; which sheet shows is
// the page control's ActivePage, not a Visible of the sheets', and a hidden tab
// stays hidden.
TEST_F(Gallery, TabStopsAndHiddenSheetsReadBackAsLeft) {
  EXPECT_TRUE(Pages->GetTabStop());
  EXPECT_TRUE(Tabs->GetTabStop());
  Tabs->SetTabStop(false);
  Pages->SetActivePage(Sheet2);
  Sheet2->SetVisible(false);  // the shown page hidden by hand
  const std::string Text = StreamText(Form);
  const auto PPos = Text.find("  object Pages: TPageControl");
  ASSERT_NE(PPos, std::string::npos);
  // Cuts out the Pages block with its sheets. An "end" indented by exactly two spaces closes Pages
  // itself, since those of nested objects are indented further.
  std::istringstream In(Text.substr(PPos, Text.find("\n  end\n", PPos) - PPos));
  for (std::string Line; std::getline(In, Line);) {
    // Without the indentation, the property name can be tested at the start of the line. Searching
    // anywhere in it would take "TabVisible = False" for a Visible property.
    const std::string T = Line.substr(Line.find_first_not_of(' '));
    EXPECT_NE(T.rfind("Visible =", 0), 0u) << Line;
    EXPECT_NE(T.rfind("TabStop =", 0), 0u) << Line;
  }
  EXPECT_NE(Text.find("TabStop = False"), std::string::npos);
  EXPECT_NE(Text.find("TabVisible = False"), std::string::npos);

  // The deleter frees the copy also when a failed ASSERT leaves the test early.
  std::unique_ptr<TForm, void (*)(TForm*)> Copy(new TForm(nullptr, 0), [](TForm* F) { Free(F); });
  StreamInto(Form, Copy.get());
  auto* P2 = dynamic_cast<TPageControl*>(Copy->FindComponent(u"Pages"));
  auto* T2 = dynamic_cast<TTabControl*>(Copy->FindComponent(u"Tabs"));
  ASSERT_TRUE(P2 && T2);
  EXPECT_TRUE(P2->GetTabStop());
  EXPECT_FALSE(T2->GetTabStop());
  EXPECT_EQ(P2->GetActivePage()->Name(), u"Sheet2");
  for (Integer I = 0; I < P2->PageCount(); ++I) {
    TTabSheet* S = P2->Pages(I);
    // Sheet2 was hidden by hand in the original, yet it is the active page and so shows in the
    // copy. The other sheets are not visible.
    EXPECT_EQ(S->Visible(), S == P2->GetActivePage()) << StringToUtf8(S->Name());
    EXPECT_EQ(S->GetTabVisible(), S->Name() != u"Hidden") << StringToUtf8(S->Name());
  }
}

TEST(ComCtrls, RangesStepsAndPageBookkeeping) {
  TForm Form(nullptr, 0);
  auto* PB = new TProgressBar(&Form);
  PB->SetMax(50);
  PB->SetPosition(45);
  PB->SetStep(10);
  // 45 + 10 is 55, which is 5 past the maximum of 50, and the position becomes 5: the excess
  // carries over instead of being dropped.
  PB->StepIt();
  EXPECT_EQ(PB->GetPosition(), 5) << "stepping past Max starts over from Min";
  // Setting the position directly limits it to the maximum and does not wrap as StepIt does.
  PB->SetPosition(500);
  EXPECT_EQ(PB->GetPosition(), 50);
  PB->SetMin(60);
  EXPECT_EQ(PB->GetMax(), 60) << "Min above Max moves Max";

  auto* UD = new TUpDown(&Form);
  UD->SetMin(-5);
  UD->SetMax(5);
  UD->SetWrap(true);
  UD->SetPosition(5);
  // The text is made from the number passed in and not from the position, so a value far outside
  // the range of -5 to 5 is formatted as it is.
  EXPECT_EQ(UD->PositionText(-1234567), u"-1,234,567");
  UD->SetThousands(false);
  EXPECT_EQ(UD->PositionText(-1234567), u"-1234567");

  auto* PC = new TPageControl(&Form);
  PC->SetParent(&Form);
  std::vector<TTabSheet*> S;
  for (int I = 0; I < 3; ++I) {
    // The form owns the sheets, while SetPageControl is what makes them pages, in the order of the
    // calls.
    S.push_back(new TTabSheet(&Form));
    S.back()->SetPageControl(PC);
  }
  EXPECT_EQ(PC->GetActivePage(), S[0]) << "the first page becomes active";
  PC->SetActivePage(S[1]);
  // The pages are now S[0] and S[2]. S[1] still holds the old pointer and must not be used from
  // here on.
  delete S[1];
  EXPECT_EQ(PC->PageCount(), 2);
  EXPECT_EQ(PC->GetActivePage(), S[2]) << "freeing the active page activates the next";
  S[2]->SetTabVisible(false);
  EXPECT_EQ(PC->GetTabIndex(), -1) << "an active page with a hidden tab has no tab index";
  // The search starts at the last page and goes forward, so it wraps round to S[0].
  EXPECT_EQ(PC->FindNextPage(S[2], true, true), S[0]);
  // Two pages are left, so index 2 is just past the end.
  EXPECT_THROW(PC->Pages(2), EListError);
  PC->SetActivePageIndex(0);
  EXPECT_EQ(PC->GetActivePageIndex(), 0);
  TPageControl Other(nullptr);
  auto* Foreign = new TTabSheet(&Form);
  // Foreign is owned by Form but is a page of Other, so it is a valid sheet that PC does not hold.
  Foreign->SetPageControl(&Other);
  PC->SetActivePage(Foreign);
  EXPECT_EQ(PC->GetActivePage(), S[0]) << "a page of another control is refused";
  // Freed while Other still exists. Locals are destroyed in reverse order, so Other would
  // otherwise go before Form, the owner of this sheet.
  delete Foreign;
}
