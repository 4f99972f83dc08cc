// The palette manager: the fresh standard palette, bitmap resolution, the
// registration chain with its listeners, palette notices, custom modules, frames,
// and placing a class chosen on the palette through the designer.
#include <gtest/gtest.h>

#include <map>

#include "designer/palette/vf_RegComps.h"
#include "platform/designtime/PropertyCategories.h"
#include "platform/gui/StdActns.h"
#include "tests/designer/DesignerFixture.h"
#include "tests/platform/gui/PaletteClasses.h"

namespace {
// A class with no bitmap resource of its own, below a registered palette class.
class TMyButton : public TButton {
  ZEL_DECLARE_CLASS(TMyButton, TButton)
  using TCtorArg = TComponent*;
  explicit TMyButton(TComponent* AOwner) : TButton(AOwner) {}
};
// A class with no bitmap and no registered ancestor below TComponent.
class TLoneThing : public TComponent {
  ZEL_DECLARE_CLASS(TLoneThing, TComponent)
  using TCtorArg = TComponent*;
  explicit TLoneThing(TComponent* AOwner) : TComponent(AOwner) {}
};
// A template that cannot be written, so copying it into a frame fails.
class TBadTemplate : public TPanel {
  ZEL_DECLARE_CLASS(TBadTemplate, TPanel)
  using TCtorArg = TComponent*;
  explicit TBadTemplate(TComponent* AOwner) : TPanel(AOwner) {}
  // Runs when the component is written to a stream, so the template can be built and held like any
  // panel and fails only once a copy of it is attempted.
  void DefineProperties(TFiler*) override { throw EWriteError(u"Stream write error"); }
};
// Sits one level below TLoneThing so that tests can tell an exact class match from an inherited
// one: registering one of the two must not make the other findable, while a no-icon mark on the
// parent does cover it.
class TLoneChild : public TLoneThing {
  ZEL_DECLARE_CLASS(TLoneChild, TLoneThing)
  using TCtorArg = TComponent*;
  explicit TLoneChild(TComponent* AOwner) : TLoneThing(AOwner) {}
};
}  // namespace
ZEL_IMPLEMENT_CLASS(TMyButton, u"palmgr_test")
ZEL_IMPLEMENT_CLASS(TLoneThing, u"palmgr_test")
ZEL_IMPLEMENT_CLASS(TLoneChild, u"palmgr_test")
ZEL_IMPLEMENT_CLASS(TBadTemplate, u"palmgr_test")

namespace {
// Counts palette notices and answers registrations by a rule of the test.
struct TListener : IPaletteNotify, IDesignManagerHooks {
  Integer Changes = 0;
  // Page and Accept come in by reference, so a rule renames a page or refuses a class by assigning
  // to them. Without a rule both stay as the manager passed them.
  std::function<void(TComponentClass, String&, Boolean&)> Rule;
  void ClassChanged() override {}
  void PaletteChanged() override { ++Changes; }
  void ActiveDesignerChanged() override {}
  Boolean GetGlobalComponents(TComponent*, TList*) override { return false; }
  void DsnKeyDown(IDesigner*, Word&, TShiftState) override {}
  void DsnKeyPress(IDesigner*, Char&) override {}
  Boolean GetWorkspaceOrigin(TPoint&) override { return false; }
  void RegisterComponent(TComponentClass C, String& Page, Boolean& Accept) override {
    // Calling an empty std::function throws std::bad_function_call, and some tests set no rule.
    if (Rule) Rule(C, Page, Accept);
  }
};

class PaletteManagerTest : public ::testing::Test {
 protected:
  // The listener hangs on the global DesignerManager, not on Mng, yet it counts the notices of
  // both Mng and PackageManager. A test must therefore reset Changes before it counts a new step.
  void SetUp() override { DesignerManager->AddListener(&L); }
  // L dies with the fixture, so it has to leave the global manager here or the manager would keep
  // a dangling pointer.
  void TearDown() override { DesignerManager->RemoveListener(&L); }
  TListener L;
  TPackageMng Mng;  // a fresh registry beside the global one
};

// Reads the bitmap row by row from the top into one flat list. The dimensions are not part of the
// result, and an empty bitmap gives an empty list.
std::vector<std::uint32_t> Pixels(TBitmap* B) {
  std::vector<std::uint32_t> R;
  for (Integer y = 0; y < B->Height(); ++y)
    for (Integer x = 0; x < B->Width(); ++x) R.push_back(static_cast<std::uint32_t>(B->Canvas()->Pixels(x, y)));
  return R;
}

// The caller owns the returned bitmap; the tests hold it in a unique_ptr.
TBitmap* Resource(const char16_t* Name) {
  auto* B = new TBitmap();
  B->LoadFromResourceName(0, Name);
  return B;
}
}  // namespace

TEST(StandardPalette, PagesAndEntriesInPaletteOrderWithValidBitmaps) {
  TStringList* Pages = PackageManager->GetPages();
  const auto& Expected = PalettePages();
  // A fatal check, because the loop below indexes Pages by positions taken from Expected.
  ASSERT_EQ(Pages->Count(), static_cast<Integer>(Expected.size()));
  Integer Index = 0;
  ASSERT_EQ(PackageManager->GetClassInfo(0)->ComponentClass(), Frames::StaticClass());
  EXPECT_EQ(PackageManager->GetClassInfo(0)->Page(), u"Standard");
  // Entry 0 is not in the expected table, so it is counted by hand before the loop adds one for
  // each name listed there.
  ++Index;
  for (size_t p = 0; p < Expected.size(); ++p) {
    EXPECT_EQ(Pages->Strings(static_cast<Integer>(p)), String(Expected[p].Page));
    for (const char16_t* Name : Expected[p].Classes) {
      // The System page is registered in two steps with other pages between.
      TComponentClassInfo* E = PackageManager->FindClassInfo(GetClass(Name));
      ASSERT_NE(E, nullptr) << StringToUtf8(Name);
      EXPECT_EQ(E->Page(), String(Expected[p].Page)) << StringToUtf8(Name);
      EXPECT_EQ(E->DefaultPage(), E->Page());
      EXPECT_EQ(E->Caption(), String(Name));
      EXPECT_TRUE(E->ValidBitmap()) << StringToUtf8(Name);
      EXPECT_FALSE(E->Hidden());
      EXPECT_TRUE(E->Enabled());
      ++Index;
    }
  }
  // Index is now 1 plus the number of names in the table. Equality rules out entries the table
  // does not know, which the lookups by name above could not notice.
  EXPECT_EQ(PackageManager->ClassCount(), Index);
  // The first entries of the palette, exactly in order.
  EXPECT_EQ(String(PackageManager->GetClassInfo(1)->ComponentClass()->Name), u"TMainMenu");
  EXPECT_EQ(String(PackageManager->GetClassInfo(3)->ComponentClass()->Name), u"TLabel");

  std::unique_ptr<TBitmap> FramesPic(Resource(u"FRAMES"));
  EXPECT_EQ(Pixels(PackageManager->GetClassInfo(0)->Bitmap()), Pixels(FramesPic.get()));

  // Menu items and actions are placed without an icon; a standard action inherits that.
  EXPECT_TRUE(PackageManager->IsNoIconClass(TMenuItem::StaticClass()));
  EXPECT_TRUE(PackageManager->IsNoIconClass(TEditCopy::StaticClass()));
  EXPECT_TRUE(PackageManager->IsNoIconClass(GetClass(u"TField")));
  EXPECT_FALSE(PackageManager->IsNoIconClass(TButton::StaticClass()));
  EXPECT_FALSE(PackageManager->FieldClasses().empty());
  // Tool buttons and tab sheets are streamable but get no palette entry.
  EXPECT_NE(GetClass(u"TToolButton"), nullptr);
  EXPECT_EQ(PackageManager->FindClassInfo(GetClass(u"TTabSheet")), nullptr);
}

TEST(StandardPalette, CategoriesClaimTheirProperties) {
  // Each row pairs a category with a class as well as a property name, because the class matters:
  // "Columns" counts as localizable for TRadioGroup but not for TButton. The rows with In set to
  // false guard against a category that claims too much.
  struct Case {
    const char16_t* Category;
    TClass Class;
    const char16_t* Prop;
    bool In;
  } Cases[] = {
      {u"Layout", TButton::StaticClass(), u"Left", true},
      {u"Drag, Drop and Docking", TButton::StaticClass(), u"OnEndDrag", true},
      {u"Help and Hints", TButton::StaticClass(), u"ShowHint", true},
      {u"Legacy", TButton::StaticClass(), u"Ctl3d", true},
      {u"Localizable", TRadioGroup::StaticClass(), u"Columns", true},
      {u"Localizable", TButton::StaticClass(), u"Columns", false},
      {u"Input", TButton::StaticClass(), u"OnMouseDown", true},
      {u"Visual", TButton::StaticClass(), u"OnClick", false},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(IsPropertyInCategory(C.Category, C.Class, C.Prop), C.In)
        << StringToUtf8(C.Category) << " " << StringToUtf8(C.Prop);
}

// Three outcomes are compared by pixels: TButton finds TBUTTON, TMyButton has no picture and takes
// the one of its parent TButton, and TLoneChild finds nothing on the way up and ends at NOICON.
TEST_F(PaletteManagerTest, BitmapsComeFromTheClassItsAncestorOrNoIcon) {
  // TLoneThing is left out on purpose, so that the exact search further down has an unregistered
  // parent to miss.
  Mng.AddComponents(u"Mine", {TButton::StaticClass(), TMyButton::StaticClass(), TLoneChild::StaticClass()});
  std::unique_ptr<TBitmap> Button(Resource(u"TBUTTON")), NoIcon(Resource(u"NOICON"));
  EXPECT_EQ(Pixels(Mng.FindClassInfo(TButton::StaticClass())->Bitmap()), Pixels(Button.get()));
  EXPECT_EQ(Pixels(Mng.FindClassInfo(TMyButton::StaticClass())->Bitmap()), Pixels(Button.get()));
  EXPECT_EQ(Pixels(Mng.FindClassInfo(TLoneChild::StaticClass())->Bitmap()), Pixels(NoIcon.get()));
  // An exact class search: the parent of a registered class is no match.
  EXPECT_EQ(Mng.FindClassInfo(TLoneThing::StaticClass()), nullptr);

  // Larger than 24 pixels either way is no palette picture.
  TComponentClassInfo E(TLoneThing::StaticClass(), u"x");
  struct Size {
    Integer W, H;
    bool Valid;
  } Sizes[] = {{24, 24, true}, {25, 24, false}, {24, 25, false}, {0, 0, false}, {16, 16, true}};
  // The limit is inclusive: 24x24 passes, while 25 in either direction fails, and so does 0x0. The
  // same entry goes from valid to invalid and back at 16x16, so the answer has to follow the
  // bitmap's current size.
  for (const Size& S : Sizes) {
    E.Bitmap()->SetSize(S.W, S.H);
    EXPECT_EQ(E.ValidBitmap(), S.Valid) << S.W << "x" << S.H;
  }
}

TEST_F(PaletteManagerTest, ListenersRenameAndRefuseAndThePaletteHearsOnce) {
  L.Rule = [](TComponentClass C, String& Page, Boolean& Accept) {
    if (C == TMyButton::StaticClass()) Page = u"Renamed";
    if (C == TLoneThing::StaticClass()) Accept = false;
  };
  // A second hook, belonging to this manager alone, with the same power to change the page. The
  // page list shows that "mine" joins "Mine" without a third page, although the entry keeps the
  // spelling it was given.
  Mng.OnRegisterClass = [](TComponentClass C, String& Page, Boolean&) {
    if (C == TLoneChild::StaticClass()) Page = u"mine";  // an existing page, other letter case
  };
  std::vector<String> Added;
  // Fires for accepted classes only, in the order of registration: the refused TLoneThing never
  // reaches Added.
  Mng.OnClassAdded = [&](TComponentClassInfo* E) { Added.push_back(E->Caption()); };
  Mng.AddComponents(u"Mine", {TButton::StaticClass(), TMyButton::StaticClass(), TLoneChild::StaticClass()});
  // The call adds no entry and leaves no "Refused" page behind, yet it still sends its one palette
  // notice, which is the second of the two counted below.
  Mng.AddComponents(u"Refused", {TLoneThing::StaticClass()});
  EXPECT_EQ(L.Changes, 2);  // one per call, not per class
  EXPECT_EQ(Mng.GetPages()->Text(), u"Mine\r\nRenamed\r\n");
  EXPECT_EQ(Mng.FindClassInfo(TMyButton::StaticClass())->Page(), u"Renamed");
  EXPECT_EQ(Mng.FindClassInfo(TLoneChild::StaticClass())->Page(), u"mine");
  EXPECT_EQ(Mng.FindClassInfo(TLoneThing::StaticClass()), nullptr);
  EXPECT_EQ(Added, (std::vector<String>{u"TButton", u"TMyButton", u"TLoneChild"}));

  // Notices: same value none; each change one; a batch of moves one.
  L.Changes = 0;
  // This entry belongs to the shared registry, so the changes made to it must cancel out: hidden
  // is switched on and off again, which costs two notices and leaves the entry as it was.
  TComponentClassInfo* B = PackageManager->FindClassInfo(TButton::StaticClass());
  B->SetHidden(false);
  B->SetPage(B->Page());
  EXPECT_EQ(L.Changes, 0);
  B->SetHidden(true);
  B->SetHidden(false);
  EXPECT_EQ(L.Changes, 2);
  L.Changes = 0;
  // Entry 0 was there before the three added classes, so the order is First, TButton, TMyButton,
  // TLoneChild. Moving First to 3 gives TButton, TMyButton, TLoneChild, First; moving entry 1 to 0
  // then puts TMyButton in front.
  TComponentClassInfo* First = Mng.GetClassInfo(0);
  // Notices are held back until the matching EndUpdate, which sends a single one for both moves.
  Mng.BeginUpdate();
  Mng.MoveClass(First, 3);
  Mng.MoveClass(Mng.GetClassInfo(1), 0);
  TComponentClassInfo Stranger(TLoneThing::StaticClass(), u"x");
  Mng.MoveClass(&Stranger, 0);  // not registered: ignored
  EXPECT_EQ(L.Changes, 0);
  Mng.EndUpdate();
  EXPECT_EQ(L.Changes, 1);
  EXPECT_EQ(Mng.GetClassInfo(3), First);
  EXPECT_EQ(Mng.GetClassInfo(0)->Caption(), u"TMyButton");
  EXPECT_EQ(Mng.ClassCount(), 4);
  // A bad target index raises and still closes the update.
  EXPECT_THROW(Mng.MoveClass(First, 9), EListError);
  // With four entries the valid indexes are 0 to 3, so 9 raises. A count left above zero would
  // hold back later notices, and the page list check below would see none.
  EXPECT_EQ(Mng.UpdateCount(), 0);
  // Replacing the page list is one notice.
  L.Changes = 0;
  TStringList P;
  P.Add(u"A");
  P.Add(u"B");
  Mng.SetPages(&P);
  EXPECT_EQ(L.Changes, 1);
  EXPECT_EQ(Mng.GetPages()->Count(), 2);
}

TEST_F(PaletteManagerTest, TheRegistrationHooksFillTheGlobalRegistry) {
  // The registry is global and already filled, so the test compares with the count it finds
  // instead of a fixed number.
  Integer Before = PackageManager->ClassCount();
  // A class on two pages: two entries and no error from the class registry.
  RegisterComponents(u"Extra", {TMyButton::StaticClass()});
  RegisterComponents(u"Extra2", {TMyButton::StaticClass()});
  EXPECT_EQ(PackageManager->ClassCount(), Before + 2);
  EXPECT_EQ(GetClass(u"TMyButton"), TMyButton::StaticClass());
  EXPECT_GE(PackageManager->GetPages()->IndexOf(u"Extra2"), 0);
  // Only the parent is marked, and the query below asks for the child: the mark extends to
  // descendants.
  RegisterNoIcon({TLoneThing::StaticClass()});
  EXPECT_TRUE(PackageManager->IsNoIconClass(TLoneChild::StaticClass()));
  // Put the shared palette back as the other tests expect it.
  TStringList Pages;
  Pages.Assign(PackageManager->GetPages());
  // Each index is looked up right before its deletion, since removing one line shifts those after
  // it.
  Pages.Delete(Pages.IndexOf(u"Extra2"));
  Pages.Delete(Pages.IndexOf(u"Extra"));
  PackageManager->SetPages(&Pages);
}

namespace {
// Both module constructors raise this count, so a module that is made again instead of reused
// shows up in it.
Integer GModulesMade = 0;
class TModuleA : public TCustomModule {
  ZEL_DECLARE_CLASS(TModuleA, TCustomModule)
  explicit TModuleA(const TCustomModuleArgs* Args) : TCustomModule(Args) { ++GModulesMade; }
};
class TModuleB : public TCustomModule {
  ZEL_DECLARE_CLASS(TModuleB, TCustomModule)
  explicit TModuleB(const TCustomModuleArgs* Args) : TCustomModule(Args) { ++GModulesMade; }
};
}  // namespace
ZEL_IMPLEMENT_CLASS(TModuleA, u"palmgr_test")
ZEL_IMPLEMENT_CLASS(TModuleB, u"palmgr_test")

TEST_F(PaletteManagerTest, TheNewestCoveringCustomModuleIsMadeOnceAndShared) {
  // Appends a registration by hand. The position in the list is its age, so the order of the Reg
  // calls decides which registration is the newest.
  auto Reg = [&](TComponentClass Base, TClass Module) {
    auto I = std::make_unique<TCustomModuleInfo>();
    I->ComponentBaseClass = Base;
    I->CustomModuleClass = Module;
    Mng.CustomModules().push_back(std::move(I));
  };
  Reg(TLoneThing::StaticClass(), TModuleA::StaticClass());
  // TLoneChild is now covered by both registrations and gets TModuleB from the later one. A plain
  // TLoneThing is no TLoneChild, so it falls back to TModuleA.
  Reg(TLoneChild::StaticClass(), TModuleB::StaticClass());
  TLoneChild Child(nullptr), Child2(nullptr);
  TLoneThing Thing(nullptr);
  TButton Other(nullptr);
  GModulesMade = 0;
  ICustomModule* M = Mng.GetCustomModule(&Child);
  ASSERT_NE(M, nullptr);
  EXPECT_NE(dynamic_cast<TModuleB*>(M), nullptr);
  EXPECT_EQ(M->GetRoot(), &Child);
  // A different component covered by the same registration receives the very same module object,
  // not one of its own.
  EXPECT_EQ(Mng.GetCustomModule(&Child2), M);
  EXPECT_NE(dynamic_cast<TModuleA*>(Mng.GetCustomModule(&Thing)), nullptr);
  EXPECT_EQ(Mng.GetCustomModule(&Other), nullptr);
  // Three of the four requests returned a module, but only two were constructed: one for each
  // registration.
  EXPECT_EQ(GModulesMade, 2);
}

TEST_F(PaletteManagerTest, InsertFrameOffersOtherFramesAndRaisesOnABadTemplate) {
  TPanel Template(nullptr);
  Template.SetWidth(77);
  Mng.FrameInfos().push_back({TPanel::StaticClass(), &Template});
  // This is the class of Owner itself, so the entry is left out of the dialog and its null
  // template is never copied. Answer 0 therefore means TPanel.
  Mng.FrameInfos().push_back({TLoneThing::StaticClass(), nullptr});
  TLoneThing Owner(nullptr);  // its own class is not offered
  std::vector<String> Shown;
  // The index of the chosen line, or -1 for a cancelled dialog, which makes InsertFrame return
  // null. The lambda captures it by reference, so later assignments change the reply.
  Integer Answer = 0;
  // FrameDialogProc is static and thus shared by all managers. The replacement refers to locals of
  // this test, so the old one must be back before they go out of scope.
  const auto Saved = TPackageMng::FrameDialogProc;
  TPackageMng::FrameDialogProc = [&](const std::vector<String>& Lines) {
    Shown = Lines;
    return Answer;
  };
  TComponent* F = Mng.InsertFrame(&Owner);
  EXPECT_EQ(Shown, (std::vector<String>{u"TPanel"}));
  ASSERT_NE(dynamic_cast<TPanel*>(F), nullptr);
  EXPECT_EQ(F->Owner(), &Owner);
  // The width of 77 was set on the template, so finding it here shows that the properties were
  // copied and not just the class created.
  EXPECT_EQ(static_cast<TPanel*>(F)->Width(), 77);
  Answer = -1;
  EXPECT_EQ(Mng.InsertFrame(&Owner), nullptr);
  // A template whose copy fails gives no half-made frame.
  Answer = 0;
  TBadTemplate Bad(nullptr);
  // Only the template changes; the entry's class stays TPanel. Creating the frame can therefore
  // succeed, and the failure comes from writing the template.
  Mng.FrameInfos()[0].Template = &Bad;
  Integer Owned = Owner.ComponentCount();
  // The EWriteError thrown in DefineProperties has to reach the caller as an EComponentError, and
  // the unchanged component count shows that the frame begun for the copy is gone from its owner.
  EXPECT_THROW(Mng.InsertFrame(&Owner), EComponentError);
  EXPECT_EQ(Owner.ComponentCount(), Owned);
  TPackageMng::FrameDialogProc = Saved;
}

TEST(PaletteBitmap, CentredWithTheBottomLeftColourTransparent) {
  TBitmap Pic;
  Pic.SetSize(3, 3);
  Pic.Canvas()->Brush()->SetColor(clLime);
  Pic.Canvas()->FillRect(TRect(0, 0, 3, 3));
  Pic.Canvas()->SetPixel(0, 2, clBlue);  // the transparent colour
  Pic.Canvas()->SetPixel(1, 1, clRed);
  TBitmap Out;
  Out.SetSize(10, 8);
  Out.Canvas()->Brush()->SetColor(clWhite);
  Out.Canvas()->FillRect(TRect(0, 0, 10, 8));
  DrawPaletteBitmap(Out.Canvas(), TRect(1, 0, 10, 8), &Pic, 0);
  // left = 1 + (9 - 3) div 2 = 4, top = (8 - 3) div 2 = 2
  EXPECT_EQ(Out.Canvas()->Pixels(5, 3), clRed);
  EXPECT_EQ(Out.Canvas()->Pixels(4, 2), clLime);
  EXPECT_EQ(Out.Canvas()->Pixels(4, 4), clWhite);  // transparent pixel
  // The picture covers columns 4 to 6, so columns 3 and 7 are its direct neighbours and must keep
  // the white background.
  EXPECT_EQ(Out.Canvas()->Pixels(3, 2), clWhite);
  EXPECT_EQ(Out.Canvas()->Pixels(7, 2), clWhite);
  // A framed style paints button face around the picture; an empty picture draws nothing.
  DrawPaletteBitmap(Out.Canvas(), TRect(1, 0, 10, 8), &Pic, 2);
  EXPECT_NE(Out.Canvas()->Pixels(2, 4), clWhite);
  // Painting the face needs another brush colour, so this checks that the caller's white is put
  // back afterwards.
  EXPECT_EQ(Out.Canvas()->Brush()->GetColor(), clWhite);
  TBitmap Empty, Clean;
  Clean.SetSize(4, 4);
  Clean.Canvas()->Brush()->SetColor(clWhite);
  Clean.Canvas()->FillRect(TRect(0, 0, 4, 4));
  // A 0x0 picture has no bottom-left pixel to take the transparent colour from. Even with style 1
  // the corner of the target stays white.
  DrawPaletteBitmap(Clean.Canvas(), TRect(0, 0, 4, 4), &Empty, 1);
  EXPECT_EQ(Clean.Canvas()->Pixels(0, 0), clWhite);
}

using PalettePlacingTest = DesignerTest;

TEST_F(PalettePlacingTest, AClassChosenFromTheRegistryIsPlacedByAClick) {
  TComponentClassInfo* E = nullptr;
  for (Integer i = 0; i < PackageManager->ClassCount(); ++i)
    if (PackageManager->GetClassInfo(i)->Caption() == u"TGroupBox") E = PackageManager->GetClassInfo(i);
  ASSERT_NE(E, nullptr);
  DesignerManager->SetPaletteClass(E->ComponentClass());
  Click(120, 90);
  // Handles messages still queued after the click, before the form is searched for the new
  // component.
  ProcessPendingMessages();
  TGroupBox* G = nullptr;
  for (Integer i = 0; i < Form->ComponentCount(); ++i)
    if (auto* X = dynamic_cast<TGroupBox*>(Form->Components(i))) G = X;
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Parent(), Form);
  EXPECT_EQ(G->Left(), 120);
  // The click was at y 90 and the box starts at 88 = 11 * 8, the nearest multiple of 8. The x of
  // 120 = 15 * 8 is one already and stays.
  EXPECT_EQ(G->Top(), 88);
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);  // one placing per choice
}

namespace {
struct TModifiedCounter : IDesignNotification {
  Integer Modified = 0;
  void ItemDeleted(IDesigner*, TPersistent*) override {}
  void ItemInserted(IDesigner*, TPersistent*) override {}
  void ItemsModified(IDesigner*) override { ++Modified; }
  void SelectionChanged(IDesigner*, IDesignerSelections*) override {}
  void DesignerOpened(IDesigner*, Boolean) override {}
  void DesignerClosed(IDesigner*, Boolean) override {}
};
}  // namespace

// A design window registers for notifications; it must hear the designer
// manager's broadcasts and the platform designers' own, each once.
TEST(DesignNotifications, ARegisteredListenerHearsEveryBroadcastOnce) {
  TModifiedCounter L;
  RegisterDesignNotification(&L);
  DesignerManager->NotifyItemsModified(nullptr);
  EXPECT_EQ(L.Modified, 1);
  // The free function is the second way to broadcast. Each way must add exactly one, so a 3 here
  // would mean that one of the broadcasts arrived twice.
  NotifyItemsModified(nullptr);
  EXPECT_EQ(L.Modified, 2);
  // Unregistering must silence both ways, which is why both are tried again below. It also has to
  // happen before the local listener is destroyed.
  UnregisterDesignNotification(&L);
  DesignerManager->NotifyItemsModified(nullptr);
  NotifyItemsModified(nullptr);
  EXPECT_EQ(L.Modified, 2);
}

TEST(StandardPalette, StandardActionsAreRegisteredByCategory) {
  std::map<String, String> CategoryOf;
  // The lambda captures nothing, so the map travels through the untyped Info pointer and is cast
  // back inside.
  EnumRegisteredActions(
      [](const String& Category, TClass C, void* Info) {
        (*static_cast<std::map<String, String>*>(Info))[String(C->Name)] = Category;
      },
      &CategoryOf);
  const std::pair<const char16_t*, const char16_t*> Expected[] = {
      {u"TEditCopy", u"Edit"},       {u"TRichEditBold", u"Format"}, {u"THelpContents", u"Help"},
      {u"TWindowCascade", u"Window"}, {u"TFileOpen", u"Dialog"},    {u"TSearchFind", u"Search"},
      {u"TColorSelect", u"Dialog"},  {u"TBrowseURL", u"Internet"},
  };
  // A class that was never registered gets an empty category from operator[], so it fails the
  // comparison and is named in the message.
  for (const auto& [Class, Category] : Expected) EXPECT_EQ(CategoryOf[Class], Category) << StringToUtf8(Class);
}
