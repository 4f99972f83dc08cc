// Components with published properties of every kind, and a designer that keeps
// the handlers it is asked to create, for the design-time tests. Include it in
// exactly one file of a program (it implements the classes).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Events.h"

// Supplies components, a fake designer and small helpers for testing property editors. Each class
// publishes its fields and accessors in RegisterMembers, and types looked up by name must be
// declared before those lists are built. A test creates components, hands them with a designer to
// PropsOf, and then picks one editor by name or joins names and values into comma-separated text.
// Event handlers exist only as records owned by the designer, so a method value taken from it must
// not be used after the designer is gone.
enum TDtShade : Byte { shLight, shDark, shDeep };
using TDtShades = TSet<TDtShade, 8>;

// The lambda initialises a static local, so the types are declared on the first call and later
// calls do nothing. Several classes and test fixtures call this, whichever happens to come first.
inline void DeclareDtTypes() {
  static const bool Done = [] {
    PTypeInfo Shade = DeclareEnumType<TDtShade>(u"TDtShade", {u"shLight", u"shDark", u"shDeep"});
    // The set type is built from the type info of its element, so the enumeration has to be
    // declared first.
    DeclareSetType<TDtShades>(u"TDtShades", Shade);
    // The range 0 to 100 belongs to the type info alone. The field behind it is a plain Integer,
    // so code that assigns the field directly is not held to the range.
    DeclareOrdinalType(u"TDtPercent", tkInteger, otSLong, 0, 100);
    return true;
  }();
  (void)Done;
}

// An object held by a component (a class property with sub-properties).
class TDtInner : public TPersistent {
  ZEL_DECLARE_CLASS(TDtInner, TPersistent)
  static void RegisterMembers() {
    // The declared default of Size has to agree with the initialiser of FSize, since both describe
    // the value of a fresh object. Change them together.
    Published<TDtInner>()
        .Property(u"Size", &TDtInner::FSize, &TDtInner::FSize, Default(8))
        .Property(u"Note", &TDtInner::FNote, &TDtInner::FNote);
  }
  // Copies both fields when the source is of this class. Any other source, and null too because
  // the cast then gives null, goes to the inherited Assign.
  void Assign(TPersistent* Source) override {
    if (auto* P = dynamic_cast<TDtInner*>(Source)) {
      FSize = P->FSize;
      FNote = P->FNote;
      return;
    }
    TPersistent::Assign(Source);
  }
  Integer FSize = 8;
  String FNote;
};

class TDtItem : public TCollectionItem {
  ZEL_DECLARE_CLASS(TDtItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  static void RegisterMembers() {
    Published<TDtItem>().Property(u"Text", &TDtItem::GetText, &TDtItem::SetText);
  }
  String GetText() const { return FText; }
  void SetText(const String& V) {
    // The text is stored before Changed runs, so whatever reacts to the change already reads the
    // new value.
    FText = V;
    Changed(false);
  }
  String GetDisplayName() override { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }
  String FText;
};

// Every kind of property, in this order.
class TDtAlpha : public TComponent {
  ZEL_DECLARE_CLASS(TDtAlpha, TComponent)
  explicit TDtAlpha(TComponent* AOwner)
      : TComponent(AOwner), FInner(new TDtInner()), FLines(new TStringList()), FItems(new TOwnedCollection(this, TDtItem::StaticClass())),
        FPicture(new TPicture()), FFont(new TFont()) {}
  // The five objects made in the constructor are held by plain pointers and belong to this
  // component. FBuddy is missing here because it only refers to a component that belongs
  // elsewhere.
  ~TDtAlpha() override {
    delete FInner;
    delete FLines;
    delete FItems;
    delete FPicture;
    delete FFont;
  }
  static void RegisterMembers() {
    // Has to come first: the list below looks up TDtPercent by name while it is being built.
    DeclareDtTypes();
    // Several properties share one C++ type and differ only in the type info they name: Count,
    // Percent, Color, Cursor and Result are all stored as Integer. Fixed is given a reader and no
    // writer, which makes it read-only.
    Published<TDtAlpha>()
        .Property(u"Count", &TDtAlpha::FCount, &TDtAlpha::FCount, Default(0))
        .Property(u"Percent", &TDtAlpha::FPercent, &TDtAlpha::FPercent, TypeInfoOf(u"TDtPercent"), Default(0))
        .Property(u"Title", &TDtAlpha::FTitle, &TDtAlpha::FTitle)
        .Property(u"Caption", &TDtAlpha::FCaption, &TDtAlpha::FCaption, TypeInfoOf(u"TCaption"))
        .Property(u"Shade", &TDtAlpha::FShade, &TDtAlpha::FShade, Default(shLight))
        .Property(u"Shades", &TDtAlpha::FShades, &TDtAlpha::FShades, Default(TDtShades()))
        .Property(u"Flag", &TDtAlpha::FFlag, &TDtAlpha::FFlag, Default(false))
        .Property(u"Ratio", &TDtAlpha::FRatio, &TDtAlpha::FRatio)
        .Property(u"Letter", &TDtAlpha::FLetter, &TDtAlpha::FLetter, Default(0))
        .Property(u"Wide", &TDtAlpha::FWide, &TDtAlpha::FWide, TypeInfoOf(u"WideChar"), Default(0))
        .Property(u"Big", &TDtAlpha::FBig, &TDtAlpha::FBig)
        .Property(u"When", &TDtAlpha::FWhen, &TDtAlpha::FWhen, TypeInfoOf(u"TDateTime"))
        .Property(u"Value", &TDtAlpha::FValue, &TDtAlpha::FValue)
        .Property(u"Color", &TDtAlpha::FColor, &TDtAlpha::FColor, TypeInfoOf(u"TColor"), Default(clBlack))
        .Property(u"Cursor", &TDtAlpha::FCursor, &TDtAlpha::FCursor, TypeInfoOf(u"TCursor"), Default(0))
        .Property(u"Result", &TDtAlpha::FResult, &TDtAlpha::FResult, TypeInfoOf(u"TModalResult"), Default(0))
        .Property(u"Inner", &TDtAlpha::GetInner, &TDtAlpha::SetInner)
        .Property(u"Font", &TDtAlpha::GetFont, &TDtAlpha::SetFont)
        .Property(u"Lines", &TDtAlpha::GetLines, &TDtAlpha::SetLines)
        .Property(u"Items", &TDtAlpha::GetItems, &TDtAlpha::SetItems)
        .Property(u"Picture", &TDtAlpha::GetPicture, &TDtAlpha::SetPicture)
        .Property(u"Buddy", &TDtAlpha::FBuddy, &TDtAlpha::SetBuddy)
        .Property(u"Fixed", &TDtAlpha::FFixed)
        .Event(u"OnChange", &TDtAlpha::FOnChange)
        .Event(u"OnClick", &TDtAlpha::FOnClick);
  }
  TDtInner* GetInner() const { return FInner; }
  // Copies the contents into the held object instead of taking the pointer. The caller keeps
  // ownership of V, and the pointer GetInner returns stays the same. The setters for Font, Lines,
  // Items and Picture work likewise.
  void SetInner(TDtInner* V) { FInner->Assign(V); }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* V) { FLines->Assign(V); }
  TCollection* GetItems() const { return FItems; }
  void SetItems(TCollection* V) { FItems->Assign(V); }
  TPicture* GetPicture() const { return FPicture; }
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
  // Buddy is read straight from the field but written through here, so that this component is told
  // when the buddy goes away; Notification depends on that.
  void SetBuddy(TComponent* V) { SetNotifiedReference(this, FBuddy, V); }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    // Without this, FBuddy would still point at a component that is being removed. Other
    // components leaving do not touch it.
    if (Op == opRemove && C == FBuddy) FBuddy = nullptr;
  }

  Integer FCount = 0, FPercent = 0;
  String FTitle, FCaption;
  TDtShade FShade = shLight;
  TDtShades FShades;
  Boolean FFlag = false;
  Double FRatio = 0;
  // Both are Char. Only the type name given for Wide in the property list tells the two apart.
  Char FLetter = 0, FWide = 0;
  Int64 FBig = 0;
  Double FWhen = 0;
  Variant FValue;
  Integer FColor = clBlack, FCursor = 0, FResult = 0;
  TDtInner* FInner;
  TStringList* FLines;
  TOwnedCollection* FItems;
  TPicture* FPicture;
  TFont* FFont;
  TComponent* FBuddy = nullptr;
  Integer FFixed = 7;
  TNotifyEvent FOnChange, FOnClick;
};

// Another class sharing some of the properties: Title, Count, Color and OnClick
// match; Ratio has another type; Shade comes after Title here.
class TDtBeta : public TComponent {
  ZEL_DECLARE_CLASS(TDtBeta, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    // Repeated here because this class may be registered before TDtAlpha.
    DeclareDtTypes();
    Published<TDtBeta>()
        .Property(u"Title", &TDtBeta::FTitle, &TDtBeta::FTitle)
        .Property(u"Ratio", &TDtBeta::FRatio, &TDtBeta::FRatio, Default(0))
        .Property(u"Count", &TDtBeta::FCount, &TDtBeta::FCount, Default(0))
        .Property(u"Shade", &TDtBeta::FShade, &TDtBeta::FShade, Default(shLight))
        .Property(u"Color", &TDtBeta::FColor, &TDtBeta::FColor, TypeInfoOf(u"TColor"), Default(clBlack))
        .Property(u"Only", &TDtBeta::FOnly, &TDtBeta::FOnly, Default(0))
        .Event(u"OnClick", &TDtBeta::FOnClick);
  }
  String FTitle;
  Integer FRatio = 0, FCount = 0, FOnly = 0;
  TDtShade FShade = shLight;
  Integer FColor = clBlack;
  TNotifyEvent FOnClick;
};

// A component with events but neither OnClick nor OnChange.
class TDtQuiet : public TComponent {
  ZEL_DECLARE_CLASS(TDtQuiet, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    Published<TDtQuiet>().Event(u"OnEnter", &TDtQuiet::FOnEnter).Event(u"OnExit", &TDtQuiet::FOnExit);
  }
  TNotifyEvent FOnEnter, FOnExit;
};

// Publishes nothing itself; tests use it as the designer's root and as the owner of other
// components.
class TDtRoot : public TComponent {
  ZEL_DECLARE_CLASS(TDtRoot, TComponent)
  using TComponent::TComponent;
};

ZEL_IMPLEMENT_CLASS(TDtInner, u"DesignFixtures")
ZEL_IMPLEMENT_CLASS(TDtItem, u"DesignFixtures")
ZEL_IMPLEMENT_CLASS(TDtAlpha, u"DesignFixtures")
ZEL_IMPLEMENT_CLASS(TDtBeta, u"DesignFixtures")
ZEL_IMPLEMENT_CLASS(TDtQuiet, u"DesignFixtures")
ZEL_IMPLEMENT_CLASS(TDtRoot, u"DesignFixtures")

// A designer whose "handlers" are names it keeps: CreateMethod makes one per new
// name (as a script designer would), and every call is recorded.
class TFakeDesigner : public TDesignerDefaults {
 public:
  Integer ModifiedCount = 0;
  std::vector<String> Shown, Created, Renamed;
  void Modified() override {
    ++ModifiedCount;
    // The inherited call keeps the base designer's own handling working beside the count.
    TDesignerDefaults::Modified();
  }
  // Asking twice for the same name gives the same code pointer, and Created lists the name once.
  // An empty name gives an empty method and records nothing. The event's type is ignored.
  TMethod CreateMethod(const String& Name, PTypeData) override {
    TMethod M;
    if (Name.empty()) return M;
    // Indexing the map adds a null entry for an unknown name, and that null is what marks the name
    // as new.
    auto& Code = FCodes[Name];
    if (!Code) {
      Code = std::make_unique<TMethodCode>();
      Code->Name = Name;
      Created.push_back(Name);
    }
    // The pointer is lent: the map still owns the record. Data is the root at the time of the
    // call.
    M.Code = Code.get();
    M.Data = GetRoot();
    return M;
  }
  // Finds the name by comparing code pointers and ignores Data. A method with null Code matches no
  // entry, as stored records are not null, so the result is empty.
  String GetMethodName(const TMethod& M) override {
    for (auto& [Name, Code] : FCodes)
      if (Code.get() == M.Code) return Name;
    return {};
  }
  Boolean MethodExists(const String& Name) override { return FCodes.count(Name) > 0; }
  void GetMethods(PTypeData, const TGetStrFunc& Proc) override {
    // Names come in the map's sorted order, not in the order of creation, and handlers of every
    // event type are offered.
    for (auto& [Name, Code] : FCodes) Proc(Name);
  }
  void ShowMethod(const String& Name) override { Shown.push_back(Name); }
  void RenameMethod(const String& CurName, const String& NewName) override {
    Renamed.push_back(CurName + u"->" + NewName);
    // Moving the map node keeps the record at its address, so events already bound to the handler
    // stay bound and report the new name. The request is recorded even when CurName is unknown.
    auto Node = FCodes.extract(CurName);
    if (Node.empty()) return;
    Node.key() = NewName;
    Node.mapped()->Name = NewName;
    FCodes.insert(std::move(Node));
  }

 private:
  std::map<String, std::unique_ptr<TMethodCode>> FCodes;
};

// The editors that GetComponentProperties gives for a selection.
inline std::vector<IPropertyPtr> PropsOf(std::initializer_list<TPersistent*> Items, IDesigner* D,
                                         TTypeKinds Kinds = tkAny) {
  // The selection lives only for this call; the editors are kept in R.
  TDesignerSelections S;
  for (TPersistent* P : Items) S.Add(P);
  std::vector<IPropertyPtr> R;
  GetComponentProperties(&S, Kinds, D, [&](const IPropertyPtr& P) { R.push_back(P); });
  return R;
}
// Gives the first editor with that name, or null, so check the result unless the name is known to
// be there.
inline IPropertyPtr PropNamed(const std::vector<IPropertyPtr>& Props, const String& Name) {
  for (const auto& P : Props)
    if (P->GetName() == Name) return P;
  return nullptr;
}
inline String Names(const std::vector<IPropertyPtr>& Props) {
  String S;
  for (const auto& P : Props) S += (S.empty() ? u"" : u",") + P->GetName();
  return S;
}
// The separator is added only once S has text, so there is no leading or trailing comma.
inline String ValuesOf(const IPropertyPtr& P) {
  String S;
  P->GetValues([&](const String& V) { S += (S.empty() ? u"" : u",") + V; });
  return S;
}
