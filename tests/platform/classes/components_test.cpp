// TComponent ownership, names and notifications; collections; the class registry.
#include <gtest/gtest.h>

#include "platform/classes/FormTestClasses.h"

namespace {
using TNotes = std::vector<std::pair<TComponent*, TOperation>>;

// Recording starts after the constructor has put the component into Owner, so a component made
// here has no note of its own insertion, only of what comes later. With a null Owner the caller
// must free the result.
TTestComponent* Make(TComponent* Owner, const String& Name) {
  auto* c = new TTestComponent(Owner);
  c->RecordNotes();
  c->SetName(Name);
  return c;
}
}  // namespace

TEST(Components, OwnershipAndNames) {
  auto* owner = new TTestComponent(nullptr);
  auto* a = Make(owner, u"Alpha");
  auto* b = Make(owner, u"Beta");
  EXPECT_EQ(owner->ComponentCount(), 2);
  // Indexes count from 0 in order of insertion: a is 0, b is 1, and index 2 is already out of
  // range.
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(owner->FindComponent(u"ALPHA"), a);
  EXPECT_EQ(owner->FindComponent(u""), nullptr);
  EXPECT_THROW(owner->Components(2), EListError);

  struct Case {
    const char* Name;
    const char* Error;
  } cases[] = {
      {"1abc", "Component name \"1abc\" is not a valid identifier"},
      {"a b", "Component name \"a b\" is not a valid identifier"},
      {"beta", "A component named beta already exists"},
  };
  // The first two names fail as identifiers (a leading digit, a space). The third is well formed
  // but clashes with b, since names are compared without regard to case; the message quotes the
  // name as asked for, "beta". After each row the old name must still stand.
  for (auto& c : cases) {
    try {
      a->SetName(S(c.Name));
      // Reached only if SetName accepted the name. It does not throw, so the catch below cannot
      // hide it.
      ADD_FAILURE() << c.Name;
    } catch (const EComponentError& E) {
      EXPECT_EQ(StringToUtf8(E.Message), c.Error);
    }
    EXPECT_EQ(a->Name(), u"Alpha");
  }
  a->SetName(u"ALPHA");  // a change of case is no clash with itself
  EXPECT_EQ(owner->FindComponent(u"alpha"), a);
  // An unnamed component can no longer be found by its former name, but it stays owned; the next
  // rename makes it findable again.
  a->SetName(u"");
  EXPECT_EQ(owner->FindComponent(u"ALPHA"), nullptr);
  a->SetName(u"_gamma1");
  EXPECT_EQ(owner->FindComponent(u"_GAMMA1"), a);
  // Inserting a component whose name is taken fails and leaves it out.
  auto* loose = Make(nullptr, u"Beta");
  EXPECT_THROW(owner->InsertComponent(loose), EComponentError);
  EXPECT_EQ(loose->Owner(), nullptr);
  // The failed insertion left no owner behind, so the test frees it here.
  Free(loose);

  // Moving b to the front pushes a to index 1; the count stays the same.
  b->SetComponentIndex(0);
  EXPECT_EQ(owner->Components(0), b);
  // Removal hands b back alive: it loses its owner, and from here the test must free it.
  owner->RemoveComponent(b);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  Free(b);
  EXPECT_EQ(owner->GetNamePath(), u"");
  Free(owner);  // frees a
}

TEST(Components, NotificationsAndDestruction) {
  auto* form = new TTestComponent(nullptr);
  form->RecordNotes();
  form->SetName(u"Form");
  auto* a = Make(form, u"A");
  auto* b = Make(form, u"B");
  // The form was recording before either child existed, so it heard of both.
  EXPECT_EQ(form->FNotes, (TNotes{{a, opInsert}, {b, opInsert}}));
  EXPECT_EQ(a->FNotes, (TNotes{{b, opInsert}})) << "owned components hear of their siblings";

  // Free notification across owners, cleaned from both sides.
  auto* other = Make(nullptr, u"Other");
  // The buddy link crosses owners: other is not in the form, so it would not hear of a's end as a
  // sibling does. SetBuddy therefore asks a for a free notification, which shows as
  // csFreeNotification.
  other->SetBuddy(a);
  EXPECT_TRUE(a->ComponentState().Contains(csFreeNotification));
  a->FNotes.clear();
  // Designing spreads to the components already owned, a and b; c, made afterwards, picks the
  // state up from its owner.
  form->SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  auto* c = Make(form, u"C");
  EXPECT_TRUE(c->ComponentState().Contains(csDesigning)) << "a designed owner's new component is designed";

  // Keeps the address for the comparison below, where it is matched against the recorded note and
  // not followed.
  TComponent* freed = a;
  Free(a);
  EXPECT_EQ(other->FBuddy, nullptr);
  // The two left are b and c.
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(b->FNotes.back(), (std::pair<TComponent*, TOperation>{freed, opRemove}));

  // RemoveFreeNotification drops the link both ways.
  auto* d = Make(nullptr, u"D");
  other->SetBuddy(d);
  // Clearing the buddy has to withdraw the request made by the line before; otherwise freeing d
  // would leave an opRemove note in other.
  other->SetBuddy(nullptr);
  other->FNotes.clear();
  Free(d);
  EXPECT_TRUE(other->FNotes.empty());

  // Freeing the owner frees what it owns; a free-notified outsider hears of it.
  other->SetBuddy(b);
  // The form's end takes b with it, and b's end clears the buddy in other. Having no owner, other
  // outlives the form and is freed on its own.
  Free(form);
  EXPECT_EQ(other->FBuddy, nullptr);
  Free(other);
}

namespace {
// The test clears this log just before the insertion it measures, because building the components
// adds entries too. Entries stand in the order of telling.
std::vector<std::pair<TComponent*, TComponent*>> InsertLog;  // (told, inserted)

// Overrides the Notification of a class that declared it ignores insertions: it is
// told of them all the same.
class TInsertHearer : public TTestComponent {
  ZEL_DECLARE_CLASS(TInsertHearer, TTestComponent)
  using TTestComponent::TTestComponent;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The base call comes first so that what TTestComponent does with the news still happens.
    // Removals are passed on too, but not logged.
    TTestComponent::Notification(AComponent, Operation);
    if (Operation == opInsert) InsertLog.emplace_back(this, AComponent);
  }
};

ZEL_IMPLEMENT_CLASS(TInsertHearer, u"components_test")

// A component class of its own with no override (TComponent passes the news on).
class TPlainOwner : public TComponent {
 public:
  using TComponent::TComponent;
};
}  // namespace

// Insertion news reach every owned component that can act on them, from the last
// owned component down, however many quiet ones are skipped.
TEST(Components, InsertionsReachEveryComponentThatHearsThem) {
  // The form lives on the stack and frees what it still owns when the test ends. Components taken
  // out of it, late and moved, must be freed by hand.
  TTestComponent form(nullptr);
  auto* a = new TInsertHearer(&form);
  auto* quiet = new TTestComponent(&form);
  auto* b = new TInsertHearer(&form);
  auto* holder = new TPlainOwner(&form);
  // This one belongs to holder, not to the form, so it hears of the form's insertions only because
  // holder passes them on.
  auto* inner = new TInsertHearer(holder);
  auto* late = new TInsertHearer(&form);
  InsertLog.clear();
  auto* d = new TTestComponent(&form);
  using TLog = std::vector<std::pair<TComponent*, TComponent*>>;
  // The form holds a, quiet, b, holder, late and then d. Going backwards gives late, inner
  // (through holder), b and a; quiet and d override nothing and leave no entry.
  EXPECT_EQ(InsertLog, (TLog{{late, d}, {inner, d}, {b, d}, {a, d}}));

  // Reordering, removing and a quiet component that starts listening.
  b->SetComponentIndex(0);
  form.RemoveComponent(late);
  // The order is now b, a, quiet, holder, d. Here quiet starts to listen long after it was
  // inserted, so the form must take account of a change in a component it already owns.
  quiet->RecordNotes();
  InsertLog.clear();
  auto* e = new TTestComponent(&form);
  EXPECT_EQ(InsertLog, (TLog{{inner, e}, {a, e}, {b, e}}));
  EXPECT_EQ(quiet->FNotes, (TNotes{{e, opInsert}}));
  Free(late);

  // An already built component moved in is told of its own insertion, then the rest.
  auto* moved = new TInsertHearer(nullptr);
  InsertLog.clear();
  form.InsertComponent(moved);
  // The new component is last in the list, so it is told first, about itself. The others follow
  // backwards: inner through holder, then a, then b.
  EXPECT_EQ(InsertLog, (TLog{{moved, moved}, {inner, moved}, {a, moved}, {b, moved}}));
  // Removals still go to every owned component.
  quiet->FNotes.clear();
  form.RemoveComponent(moved);
  EXPECT_EQ(quiet->FNotes, (TNotes{{moved, opRemove}}));
  Free(moved);
}

TEST(Components, StatesAndFlags) {
  TTestComponent c(nullptr);
  // This flag belongs to ComponentStyle, so it is absent from the whole-set comparison of
  // ComponentState below.
  c.SetSubComponent(true);
  EXPECT_TRUE(c.ComponentStyle().Contains(csSubComponent));
  c.SetInline(true);
  c.SetDesignInstance(true);
  c.SetAncestor(true);
  c.Updating();
  EXPECT_EQ(c.ComponentState(), (TComponentState{csInline, csDesignInstance, csAncestor, csUpdating}));
  c.Updated();
  EXPECT_FALSE(c.ComponentState().Contains(csUpdating));
  EXPECT_FALSE(c.ExecuteAction(nullptr));
  EXPECT_FALSE(c.UpdateAction(nullptr));
  c.SetDesignInfo(0x00100020);
  EXPECT_EQ(c.DesignInfo(), 0x00100020);
}

TEST(Components, PublishedFieldFollowsTheName) {
  TTestForm form(nullptr);
  // The constructor inserts the component without a name; the field is filled when SetName gives
  // it the name Button1.
  auto* b = Make(&form, u"Button1");
  EXPECT_EQ(form.Button1, b);
  b->SetName(u"Other");
  EXPECT_EQ(form.Button1, nullptr);
  // The match between name and field ignores case, like the lookup by name.
  b->SetName(u"button1");
  EXPECT_EQ(form.Button1, b);
  // Freeing the component must also empty the field, or the form would keep a pointer to freed
  // memory.
  Free(b);
  EXPECT_EQ(form.Button1, nullptr);
}

TEST(Collections, ItemsIndexesAndUpdates) {
  // Records the two hooks instead of acting on them. A null Item in Update stands for a change to
  // the collection as a whole.
  struct TCountingCollection : TOwnedCollection {
    using TOwnedCollection::TOwnedCollection;
    std::vector<TCollectionItem*> Updates;
    std::vector<TCollectionNotification> Notes;
    void Update(TCollectionItem* Item) override { Updates.push_back(Item); }
    void Notify(TCollectionItem*, TCollectionNotification Action) override { Notes.push_back(Action); }
  };
  TTestComponent owner(nullptr);
  owner.SetName(u"Grid");
  TCountingCollection coll(&owner, TTestSubItem::StaticClass());
  auto* a = static_cast<TTestSubItem*>(coll.Add());
  auto* b = static_cast<TTestSubItem*>(coll.Add());
  // Position and ID are separate: c goes to index 0 but gets ID 2, the third handed out. The order
  // is now c, a, b with IDs 2, 0, 1.
  auto* c = static_cast<TTestSubItem*>(coll.Insert(0));
  EXPECT_EQ(coll.Count(), 3);
  EXPECT_EQ(coll.Items(0), c);
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(c->ID(), 2);
  EXPECT_EQ(coll.FindItemID(1), b);
  EXPECT_EQ(coll.FindItemID(9), nullptr);
  EXPECT_THROW(coll.Items(3), EListError);
  b->SetIndex(0);
  EXPECT_EQ(coll.Items(0), b);
  EXPECT_EQ(b->Index(), 0);
  // With FText empty, the display name falls back to the class name.
  EXPECT_EQ(a->DisplayName(), u"TTestSubItem");
  a->FText = u"Shown";
  EXPECT_EQ(a->DisplayName(), u"Shown");

  coll.Updates.clear();
  coll.BeginUpdate();
  coll.Add();
  coll.Delete(0);
  EXPECT_TRUE(coll.Updates.empty()) << "no update while BeginUpdate holds";
  // Two changes were held back, yet one Update with a null item follows.
  coll.EndUpdate();
  EXPECT_EQ(coll.Updates, std::vector<TCollectionItem*>{nullptr});

  TOwnedCollection copy(&owner, TTestSubItem::StaticClass());
  copy.Assign(&coll);
  ASSERT_EQ(copy.Count(), coll.Count());
  // Deleting index 0 took out b, so index 1 is a, whose text is "Shown"; the comparison is
  // therefore not between two empty strings.
  EXPECT_EQ(static_cast<TTestSubItem*>(copy.Items(1))->FText, static_cast<TTestSubItem*>(coll.Items(1))->FText);
  Free(copy.Items(0));  // freeing an item takes it out of its collection
  EXPECT_EQ(copy.Count(), coll.Count() - 1);
  coll.Clear();
  EXPECT_EQ(coll.Count(), 0);
  EXPECT_EQ(coll.Notes.back(), cnExtracting);
  EXPECT_THROW(copy.Assign(&owner), EConvertError);

  // Name paths come from the owner's published property holding the collection.
  auto* item = static_cast<TTestItem*>(owner.FItems->Add());
  EXPECT_EQ(owner.FItems->GetNamePath(), u"Grid.Items");
  EXPECT_EQ(item->GetNamePath(), u"Grid.Items[0]");
  EXPECT_EQ(item->FSubItems->GetNamePath(), u"Grid.Items[0].SubItems");
}

TEST(ClassRegistry, RegisterFindAndAliases) {
  RegisterFormTestClasses();
  // Lookup ignores case. For an unknown name GetClass returns null, whereas FindClass throws.
  EXPECT_EQ(GetClass(u"ttestform"), TTestForm::StaticClass());
  EXPECT_EQ(GetClass(u"TNoSuch"), nullptr);
  try {
    FindClass(u"TNoSuch");
    ADD_FAILURE();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message, u"Class TNoSuch not found");
  }
  RegisterClass(TTestForm::StaticClass());  // again: harmless
  RegisterClassAlias(TTestForm::StaticClass(), u"TOldFormName");
  EXPECT_EQ(FindClass(u"TOldFormName"), TTestForm::StaticClass());
  // The alias already stands for TTestForm, so giving it to another class is an error.
  EXPECT_THROW(RegisterClassAlias(TTestFrame::StaticClass(), u"TOldFormName"), EFilerError);
  // Taking the class out drops its alias as well as its own name.
  UnRegisterClass(TTestForm::StaticClass());
  EXPECT_EQ(GetClass(u"TOldFormName"), nullptr);
  EXPECT_EQ(GetClass(u"TTestForm"), nullptr);
  // The registry is shared by the whole program, so the classes are put back for whatever runs
  // next.
  RegisterFormTestClasses();

  // Global components, found through the registered procedures.
  static TComponent* module = nullptr;
  // The lambda captures nothing; it can reach module because that variable is static.
  TFindGlobalComponent proc = [](const String& Name) { return module && Name == module->Name() ? module : nullptr; };
  TTestComponent dm(nullptr);
  dm.SetName(u"DataModule1");
  module = &dm;
  EXPECT_EQ(FindGlobalComponent(u"DataModule1"), nullptr);
  RegisterFindGlobalComponentProc(proc);
  EXPECT_EQ(FindGlobalComponent(u"DataModule1"), &dm);
  UnregisterFindGlobalComponentProc(proc);
  EXPECT_EQ(FindGlobalComponent(u"DataModule1"), nullptr);
  // dm lives on the stack, so the static pointer to it is cleared before it goes.
  module = nullptr;
}
