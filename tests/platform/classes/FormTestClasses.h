// Small component classes with published properties of every streamable kind,
// for the form stream tests, the formconv tool, the benchmark and the fuzz target.
// Include it in exactly one file of a program (it implements the classes).
#pragma once

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/TypInfo.h"

// Gives a family of persistent classes run-time type information and turns components into form
// text and back. The RegisterMembers functions publish fields under stream names, and
// object-valued properties that have a setter copy into an object their holder owns. Reading runs
// from text to binary and then into a component; writing takes the same path backwards. Child
// lists, buddy references and load counters let a caller see how a streamed tree was put together.
// RegisterFormTestClasses has to run before a stream creates these components by class name.
enum TTestAlign : Byte { taNone, taLeft, taRight, taClient };
enum TTestOption : Byte { toBold, toItalic, toUnderline, toStrikeOut };
using TTestOptions = TSet<TTestOption>;

// The red component sits in the lowest byte and the blue one in the third, the reverse of the
// usual RRGGBB notation.
constexpr Integer clTestRed = 0x0000FF;
constexpr Integer clTestBlue = 0xFF0000;

inline void DeclareFormTestTypes() {
  // The static initialiser runs its body on the first call only, so RegisterMembers functions and
  // RegisterFormTestClasses can all call this in any order without declaring a type twice.
  static const bool done = [] {
    PTypeInfo align = DeclareEnumType<TTestAlign>(u"TTestAlign", {u"taNone", u"taLeft", u"taRight", u"taClient"});
    (void)align;
    PTypeInfo opt = DeclareEnumType<TTestOption>(u"TTestOption", {u"toBold", u"toItalic", u"toUnderline", u"toStrikeOut"});
    // The set type is built on the element type info just returned, so the enum has to be declared
    // first.
    DeclareSetType<TTestOptions>(u"TTestOptions", opt);
    // A separate ordinal type over the full Integer range lets the identifiers below belong to
    // colours alone; a plain Integer property such as Int keeps its numbers.
    PTypeInfo color = DeclareOrdinalType(u"TTestColor", tkInteger, otSLong, INT_MIN, INT_MAX);
    RegisterIntegerConsts(
        color,
        [](const String& Ident, Integer& Int) {
          // The comma expression stores the value and yields true. The comparison uses the NameKey
          // form of the identifier, and an unknown name returns false with Int untouched.
          if (NameKey(Ident) == u"CLTESTRED") return (Int = clTestRed), true;
          if (NameKey(Ident) == u"CLTESTBLUE") return (Int = clTestBlue), true;
          return false;
        },
        [](Integer Int, String& Ident) {
          // Just the two exact values have a name: 0x0000FF gives clTestRed, while 0x00FF00 falls
          // through to false and leaves Ident unchanged.
          if (Int == clTestRed) return (Ident = u"clTestRed"), true;
          if (Int == clTestBlue) return (Ident = u"clTestBlue"), true;
          return false;
        });
    return true;
  }();
  (void)done;
}

class TTestFont : public TPersistent {
  ZEL_DECLARE_CLASS(TTestFont, TPersistent)
  static void RegisterMembers() {
    DeclareFormTestTypes();
    // A property equal to its Default is left out of the stream, and the reader then keeps what
    // the constructor set. Each Default must therefore match the field's initialiser: with
    // Default(8) and an initial 10, a saved 8 would come back as 10.
    Published<TTestFont>()
        .Property(u"Name", &TTestFont::FName, &TTestFont::FName)
        .Property(u"Size", &TTestFont::FSize, &TTestFont::FSize, Default(8))
        .Property(u"Style", &TTestFont::FStyle, &TTestFont::FStyle, Default(TTestOptions()));
  }
  void Assign(TPersistent* Source) override {
    // A null source or one of another class fails the cast and goes to the base class, which deals
    // with unsupported sources.
    if (auto* f = dynamic_cast<TTestFont*>(Source)) {
      FName = f->FName;
      FSize = f->FSize;
      FStyle = f->FStyle;
      return;
    }
    TPersistent::Assign(Source);
  }
  String FName = u"Tahoma";
  Integer FSize = 8;
  TTestOptions FStyle;
};

class TTestSubItem : public TCollectionItem {
  ZEL_DECLARE_CLASS(TTestSubItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  static void RegisterMembers() {
    Published<TTestSubItem>()
        .Property(u"Text", &TTestSubItem::FText, &TTestSubItem::FText)
        .Property(u"Value", &TTestSubItem::FValue, &TTestSubItem::FValue, Default(0));
  }
  void Assign(TPersistent* Source) override {
    if (auto* s = dynamic_cast<TTestSubItem*>(Source)) {
      FText = s->FText;
      FValue = s->FValue;
      return;
    }
    TCollectionItem::Assign(Source);
  }
  String FText;
  Integer FValue = 0;

 protected:
  // An empty Text falls back to the inherited display name, so the item still has a label.
  String GetDisplayName() override { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }
};

class TTestItem : public TCollectionItem {
  ZEL_DECLARE_CLASS(TTestItem, TCollectionItem)
  explicit TTestItem(TCollection* Collection)
      : TCollectionItem(Collection), FSubItems(new TOwnedCollection(this, TTestSubItem::StaticClass())) {}
  // The item owns its nested collection. The pointer is set once in the constructor and stays the
  // same until here.
  ~TTestItem() override { delete FSubItems; }
  static void RegisterMembers() {
    Published<TTestItem>()
        .Property(u"Caption", &TTestItem::FCaption, &TTestItem::FCaption)
        .Property(u"Width", &TTestItem::FWidth, &TTestItem::FWidth, Default(50))
        .Property(u"SubItems", &TTestItem::FSubItems, &TTestItem::SetSubItems);
  }
  // Copies the contents instead of storing the pointer, so Value stays with its owner.
  void SetSubItems(TOwnedCollection* Value) { FSubItems->Assign(Value); }
  void Assign(TPersistent* Source) override {
    if (auto* s = dynamic_cast<TTestItem*>(Source)) {
      FCaption = s->FCaption;
      FWidth = s->FWidth;
      FSubItems->Assign(s->FSubItems);
      return;
    }
    TCollectionItem::Assign(Source);
  }
  String FCaption;
  Integer FWidth = 50;
  TOwnedCollection* FSubItems;
};

// A component with a property of every kind, and a parent/child relation like
// controls have (children are owned by the root and listed by their parent).
class TTestComponent : public TComponent {
  ZEL_DECLARE_CLASS(TTestComponent, TComponent)
  explicit TTestComponent(TComponent* AOwner)
      : TComponent(AOwner),
        FFont(new TTestFont()),
        FLines(new TStringList()),
        FItems(new TOwnedCollection(this, TTestItem::StaticClass())) {
    HearInsertions(false);  // only removals matter, unless notes are recorded
  }
  ~TTestComponent() override {
    // Leaves the parent's list first, so that the parent keeps no pointer to a destroyed child.
    SetParentComponent(nullptr);
    // Children belong to their Owner and are not deleted here. Their back pointers are cleared
    // directly because SetParentComponent would erase from FChildren during this loop. A child
    // destroyed later, for instance by the base destructor when this component owns it, then finds
    // no parent and does not touch the list that is already gone.
    for (auto* c : FChildren) c->FParentComp = nullptr;
    FChildren.clear();
    delete FFont;
    delete FLines;
    delete FItems;
  }
  static void RegisterMembers() {
    // TTestColor must be known before the Color property looks it up by name below.
    DeclareFormTestTypes();
    using T = TTestComponent;
    // When and Color pass their type info explicitly because their C++ types, Double and Integer,
    // are the same as those of Dbl and Int and could not tell them apart.
    Published<T>()
        .Property(u"Int", &T::FInt, &T::FInt, Default(0))
        .Property(u"Big", &T::FBig, &T::FBig)
        .Property(u"Ext", &T::FExt, &T::FExt)
        .Property(u"Sgl", &T::FSgl, &T::FSgl)
        .Property(u"Dbl", &T::FDbl, &T::FDbl)
        .Property(u"Curr", &T::FCurr, &T::FCurr)
        .Property(u"When", &T::FWhen, &T::FWhen, TypeInfoOf(u"TDateTime"))
        .Property(u"Caption", &T::FCaption, &T::FCaption)
        .Property(u"Accel", &T::FAccel, &T::FAccel, Default(0))
        .Property(u"Enabled", &T::FEnabled, &T::FEnabled, Default(true))
        .Property(u"Align", &T::FAlign, &T::FAlign, Default(taNone))
        .Property(u"Options", &T::FOptions, &T::FOptions, Default(TTestOptions()))
        .Property(u"Color", &T::FColor, &T::FColor, TypeInfoOf(u"TTestColor"), Default(0))
        .Property(u"Font", &T::FFont, &T::SetFont)
        .Property(u"Lines", &T::GetLines, &T::SetLines)
        .Property(u"Items", &T::FItems, &T::SetItems)
        .Property(u"Buddy", &T::FBuddy, &T::SetBuddy)
        .Property(u"Var", &T::FVar, &T::FVar)
        .Event(u"OnClick", &T::FOnClick)
        .Event(u"OnChange", &T::FOnChange);
  }

  void SetFont(TTestFont* Value) { FFont->Assign(Value); }
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  void SetItems(TOwnedCollection* Value) { FItems->Assign(Value); }
  // The buddy is a reference, not owned. The free notification moves along with it, so
  // Notification can clear the pointer when the buddy is destroyed first.
  void SetBuddy(TTestComponent* Value) {
    if (FBuddy == Value) return;
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = Value;
    if (Value) Value->FreeNotification(this);
  }

  // Parent relation.
  TComponent* GetParentComponent() override { return FParentComp; }
  Boolean HasParent() override { return FParentComp != nullptr; }
  void SetParentComponent(TComponent* Value) override {
    // A null Value and a parent that is not a TTestComponent both give null here, which detaches
    // the component.
    auto* p = dynamic_cast<TTestComponent*>(Value);
    // Setting the same parent again returns early; otherwise the child would move to the end of
    // the list.
    if (p == FParentComp) return;
    if (FParentComp) std::erase(FParentComp->FChildren, this);
    FParentComp = p;
    if (p) p->FChildren.push_back(this);
  }
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    TComponent::GetChildren(Proc, Root);
    // Children are passed in list order, which SetChildOrder controls. Those with another owner
    // are skipped: with a form as Root, a frame's own children are left out, and with the frame as
    // Root they are passed.
    for (auto* c : FChildren)
      if (c->Owner() == Root) Proc(c);
  }
  void SetChildOrder(TComponent* Child, Integer Order) override {
    auto it = std::find(FChildren.begin(), FChildren.end(), Child);
    if (it == FChildren.end()) return;
    FChildren.erase(it);
    // The limit is the size after removal. With children A, B, C, moving A to 5 leaves B, C,
    // clamps 5 to 2 and gives B, C, A; a negative order puts the child first.
    Order = std::clamp<Integer>(Order, 0, static_cast<Integer>(FChildren.size()));
    // The cast holds because Child was found in FChildren, which stores only TTestComponent
    // pointers.
    FChildren.insert(FChildren.begin() + Order, static_cast<TTestComponent*>(Child));
  }
  void Loaded() override {
    TComponent::Loaded();
    ++FLoadedCount;
    // Keeps the buddy as it was when Loaded ran, which shows whether the reference had been
    // resolved by then.
    FBuddyAtLoaded = FBuddy;
  }

  Integer FInt = 0;
  Int64 FBig = 0;
  Extended FExt = 0;
  Single FSgl = 0;
  Double FDbl = 0;
  Currency FCurr = Currency::FromRaw(0);
  Double FWhen = 0;
  String FCaption;
  Char FAccel = 0;
  bool FEnabled = true;
  TTestAlign FAlign = taNone;
  TTestOptions FOptions;
  Integer FColor = 0;
  TTestFont* FFont;
  TStringList* FLines;
  TOwnedCollection* FItems;
  TTestComponent* FBuddy = nullptr;
  Variant FVar;
  TNotifyEvent FOnClick;
  TNotifyEvent FOnChange;
  std::string FData;  // streamed as the binary property "Data"
  TTestComponent* FParentComp = nullptr;
  std::vector<TTestComponent*> FChildren;
  Integer FLoadedCount = 0;
  TTestComponent* FBuddyAtLoaded = nullptr;
  std::vector<std::pair<TComponent*, TOperation>> FNotes;  // notifications, when recorded
  bool FRecordNotes = false;
  // Records every notification from now on, insertions too.
  void RecordNotes() {
    FRecordNotes = true;
    HearInsertions(true);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // A pointer noted with opRemove belongs to a component on its way out, so use it for
    // comparison only.
    if (FRecordNotes) FNotes.emplace_back(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBuddy) FBuddy = nullptr;
  }
  void DefineProperties(TFiler* Filer) override {
    TComponent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        u"Data",
        [this](TStream* S) {
          // The stream holds just this property's value, so its whole size is the length of the
          // data. An empty FData is not written at all, as the last argument below says.
          FData.resize(static_cast<std::size_t>(S->GetSize()));
          S->ReadBuffer(FData.data(), static_cast<Integer>(FData.size()));
        },
        [this](TStream* S) { S->WriteBuffer(FData.data(), static_cast<Integer>(FData.size())); }, !FData.empty());
  }
};

// A form: the root, with published handlers and a published field.
class TTestForm : public TTestComponent {
  ZEL_DECLARE_CLASS(TTestForm, TTestComponent)
  using TTestComponent::TTestComponent;
  static void RegisterMembers() {
    // Published names let a stream connect an event to DoClick or FormShow, and bind a component
    // named Button1 to the field.
    Published<TTestForm>()
        .Method(u"DoClick", &TTestForm::DoClick)
        .Method(u"FormShow", &TTestForm::FormShow)
        .Field(u"Button1", &TTestForm::Button1);
  }
  void DoClick(TObject*) { ++FClicks; }
  void FormShow(TObject*) {}
  // Filled by name during reading and null until then; the component belongs to its Owner, not to
  // this field.
  TTestComponent* Button1 = nullptr;
  Integer FClicks = 0;
};

// A frame: inline in a form, owning its own children.
class TTestFrame : public TTestComponent {
  ZEL_DECLARE_CLASS(TTestFrame, TTestComponent)
  using TTestComponent::TTestComponent;
  // Components read inside the frame get the frame as Owner, which is what the owner test in
  // GetChildren relies on.
  TComponent* GetChildOwner() override { return this; }
};

// A component with a sub-component (streamed as its dotted properties).
class TTestLabeled : public TTestComponent {
  ZEL_DECLARE_CLASS(TTestLabeled, TTestComponent)
  explicit TTestLabeled(TComponent* AOwner) : TTestComponent(AOwner), FSub(new TTestComponent(this)) {
    // The sub-component was created with this object as Owner, so it is freed with it and needs no
    // destructor here.
    FSub->SetName(u"SubLabel");
    FSub->SetSubComponent(true);
  }
  // There is no setter: the reader fills the existing object in place and cannot replace it.
  static void RegisterMembers() { Published<TTestLabeled>().Property(u"Sub", &TTestLabeled::FSub); }
  TTestComponent* FSub;
};

ZEL_IMPLEMENT_CLASS(TTestLabeled, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestFont, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestSubItem, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestItem, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestComponent, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestForm, u"FormTestClasses")
ZEL_IMPLEMENT_CLASS(TTestFrame, u"FormTestClasses")

inline void RegisterFormTestClasses() {
  DeclareFormTestTypes();
  // Only components are registered, since the reader creates those by class name. Fonts and
  // collection items come from the constructors and collections of the objects that hold them.
  RegisterClasses({TTestComponent::StaticClass(), TTestForm::StaticClass(), TTestFrame::StaticClass(),
                   TTestLabeled::StaticClass()});
}

// Stream helpers for the tests.
#ifdef ZEL_TEST_DATA
inline std::string Fixture(const char* Name) {
  std::ifstream f(std::string(ZEL_TEST_DATA) + "/forms/" + Name, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened yields an empty string, not an error.
  ss << f.rdbuf();
  return ss.str();
}
#endif
inline std::string StreamBytes(TMemoryStream& S) {
  // Pointer and length together keep embedded zero bytes, and the stream's current position plays
  // no part.
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.GetSize()));
}
inline std::string TextToBinaryBytes(const std::string& Text) {
  TStringStream in(Text);
  TMemoryStream out;
  ObjectTextToBinary(&in, &out);
  return StreamBytes(out);
}
inline std::string BinaryToText(const std::string& Bytes) {
  TStringStream in(Bytes);
  TStringStream out;
  ObjectBinaryToText(&in, &out);
  return out.DataString();
}
inline std::string WriteComponentText(TComponent* C) {
  TMemoryStream bin;
  bin.WriteComponent(C);
  return BinaryToText(StreamBytes(bin));
}
// Reads form text into Root (nullptr: the root is created and answered).
inline TComponent* ReadComponentText(const std::string& Text, TComponent* Root) {
  TStringStream in(Text);
  TMemoryStream bin;
  ObjectTextToBinary(&in, &bin);
  // The conversion leaves the position at the end, and ReadComponent starts at the current
  // position, so it has to be rewound.
  bin.SetPosition(0);
  return bin.ReadComponent(Root);
}
