// Every component class the gui units register goes through the form stream: it is
// placed on a form, each writable published property of a simple kind gets a value
// other than the one it had, the form is written, read back into a fresh form and
// compared property by property; the binary stream converts to form text and back
// without a byte changing, and the text back to the same text.
//
// The class list comes from the class registry, so classes added later are covered
// as soon as their unit registers them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/FormText.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "tests/platform/gui/FormStreamText.h"
#include "tests/platform/gui/PaletteClasses.h"

namespace {

// Classes that live only inside a parent of a given class. The parent is placed on
// the form first and becomes the component's parent component.
struct TParentRule {
  const char16_t* ClassName;
  std::function<TComponent*(TComponent* Root)> MakeParent;
};

template <class T>
TComponent* PlaceParent(TComponent* Root) {
  auto* P = new T(Root);
  P->SetName(u"Host");
  if (auto* C = dynamic_cast<TControl*>(P); C && dynamic_cast<TWinControl*>(Root)) {
    C->SetBounds(8, 8, 300, 200);
    C->SetParent(static_cast<TWinControl*>(Root));
  }
  return P;
}

const std::vector<TParentRule>& ParentRules() {
  static const std::vector<TParentRule> Rules = {
      {u"TTabSheet", &PlaceParent<TPageControl>},
      {u"TToolButton", &PlaceParent<TToolBar>},
      {u"TMenuItem", &PlaceParent<TMainMenu>},
  };
  return Rules;
}

// The cases left out, each with its reason: known failures of other units, and
// what this machine cannot do. Class matches the class and its descendants;
// Property names the one property left out of the comparison (nullptr: the class
// is not placed on a form, and is tested on a plain root only); Class nullptr
// stands for every non-visual component.
struct TKnownFailure {
  const char16_t* Class;
  const char16_t* Property;
  const char* Reason;
};
const std::vector<TKnownFailure>& KnownFailures() {
  static const std::vector<TKnownFailure> K = {
      // Not a fault: AutoOpen opens the device while loading, and this machine has
      // none of the kinds the player knows, so reading rightly raises.
      {u"TMediaPlayer", u"AutoOpen", "opens its device while the stream is read"},
  };
  return K;
}

Boolean MatchesClass(const TKnownFailure& K, TClass Cls) {
  if (!K.Class) return !TObject::ClassInheritsFrom(Cls, TControl::StaticClass());
  for (TClass C = Cls; C; C = C->Parent)
    if (String(C->Name) == K.Class) return true;
  return false;
}
// The entry left out of the table while the test checks that it still fails.
const TKnownFailure* GLifted = nullptr;
Boolean SkipProperty(TClass Cls, const String& Prop) {
  for (const TKnownFailure& K : KnownFailures())
    if (&K != GLifted && K.Property && Prop == K.Property && MatchesClass(K, Cls)) return true;
  return false;
}
Boolean SkipOnForm(TClass Cls) {
  for (const TKnownFailure& K : KnownFailures())
    if (&K != GLifted && !K.Property && MatchesClass(K, Cls)) return true;
  return false;
}

// Forms are roots of their own streams, not components placed on a form.
Boolean IsRootClass(TClass Cls) { return TObject::ClassInheritsFrom(Cls, TCustomForm::StaticClass()); }

// The component classes to test, by class name.
std::vector<TClass> ComponentClasses() {
  std::set<TClass> Seen;
  std::vector<TClass> R;
  EnumRegisteredClasses([&](const String&, TClass Cls) {
    if (!TObject::ClassInheritsFrom(Cls, TComponent::StaticClass()) || !Cls->Factory || IsRootClass(Cls)) return;
    if (Seen.insert(Cls).second) R.push_back(Cls);
  });
  return R;
}

const TTypeKinds SimpleKinds = {tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet,
                                tkWChar,   tkLString, tkWString, tkInt64};

// For messages: the text with '?' for what is not ASCII.
std::string Ascii(const String& S) {
  std::string R;
  for (Char C : S) R += C < 0x80 ? static_cast<char>(C) : '?';
  return R;
}

// A value other than the current one, in the property's range.
void ChangeProperty(TObject* Obj, PPropInfo P) {
  PTypeData D = GetTypeData(P->PropType);
  switch (P->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration: {
      Int64 V = GetOrdProp(Obj, P);
      Int64 Lo = D->MinValue, Hi = D->MaxValue;
      if (D->OrdType == otULong) Hi = 0xFFFFFFFFLL;
      Int64 Step = P->PropType->Kind == tkEnumeration ? 1 : 7;
      Int64 N = V + Step <= Hi ? V + Step : (V - Step >= Lo ? V - Step : Lo);
      if (P->PropType->Kind == tkEnumeration && N > Hi) N = Lo;
      SetOrdProp(Obj, P, N);
      break;
    }
    case tkSet: {
      PTypeData E = GetTypeData(D->CompType);
      Int64 V = GetOrdProp(Obj, P);
      SetOrdProp(Obj, P, V ^ (Int64(1) << E->MaxValue));
      break;
    }
    case tkInt64:
      SetInt64Prop(Obj, P, GetInt64Prop(Obj, P) + 7);
      break;
    case tkFloat:
      SetFloatProp(Obj, P, GetFloatProp(Obj, P) + 1.25L);
      break;
    default:
      // A quote, characters outside the ANSI code page and a length past the
      // 64-character lines of form text test the text form too.
      SetStrProp(Obj, P, u"Zel 'q' \u00FC\u03A9 " + String(64, u'x'));
      break;
  }
}

std::string PropText(TObject* Obj, PPropInfo P) {
  switch (P->PropType->Kind) {
    case tkSet:
      return Ascii(GetSetProp(Obj, P, true));
    case tkEnumeration:
      return Ascii(GetEnumProp(Obj, P));
    case tkInteger:
    case tkChar:
    case tkWChar:
      return std::to_string(GetOrdProp(Obj, P));
    case tkInt64:
      return std::to_string(GetInt64Prop(Obj, P));
    case tkFloat: {
      char B[64];
      std::snprintf(B, sizeof B, "%.21Lg", GetFloatProp(Obj, P));
      return B;
    }
    default:
      return Ascii(GetStrProp(Obj, P));
  }
}

// The sub-objects a component streams as dotted properties (Font.Name,
// Constraints.MaxWidth, Dialog.Filter): published, readable persistent objects
// that are not lists of their own (collections and strings stream as data) nor
// components other than sub-components.
std::vector<std::pair<std::string, TObject*>> SubObjects(TObject* Obj) {
  std::vector<std::pair<std::string, TObject*>> R;
  for (PPropInfo P : GetPropList(Obj, {tkClass})) {
    if (!P->IsReadable() || !IsStoredProp(Obj, P)) continue;
    TObject* O = GetObjectProp(Obj, P);
    auto* Comp = dynamic_cast<TComponent*>(O);
    if (Comp && !Comp->ComponentStyle().Contains(csSubComponent)) continue;
    if (Is<TPersistent>(O) && !Is<TCollection>(O) && !Is<TStrings>(O))
      R.emplace_back(Ascii(P->Name) + ".", O);
  }
  return R;
}

// Calls Fn(object, property, dotted name) for each writable simple property of Obj
// and of its sub-objects, leaving out the known failures of Cls.
void ForEachSimpleProperty(TObject* Obj, TClass Cls, const std::function<void(TObject*, PPropInfo, const std::string&)>& Fn,
                           const std::string& Prefix = "") {
  for (PPropInfo P : GetPropList(Obj, SimpleKinds))
    if (P->IsReadable() && P->IsWritable() && P->Name != u"Name" && !SkipProperty(Cls, S(Prefix) + P->Name))
      Fn(Obj, P, Prefix + Ascii(P->Name));
  if (Prefix.empty())
    for (const auto& [Name, Sub] : SubObjects(Obj)) ForEachSimpleProperty(Sub, Cls, Fn, Name);
}

// Simple, stored property values of a component and its sub-objects, by name.
std::map<std::string, std::string> Snapshot(TObject* Obj) {
  std::map<std::string, std::string> R;
  ForEachSimpleProperty(Obj, Obj->ClassType(), [&](TObject* O, PPropInfo P, const std::string& Name) {
    if (IsStoredProp(O, P)) R[Name] = PropText(O, P);
  });
  return R;
}

std::vector<char> Bytes(TMemoryStream& S) {
  auto* M = static_cast<const char*>(S.Memory());
  return std::vector<char>(M, M + S.GetSize());
}

std::string Str(TMemoryStream& S) {
  std::vector<char> B = Bytes(S);
  return std::string(B.begin(), B.end());
}

struct TFreeDeleter {
  void operator()(TObject* O) const { Free(O); }
};
using TFormPtr = std::unique_ptr<TForm, TFreeDeleter>;

// The parent component that Cls needs, placed on Root (Root itself when none).
TComponent* ParentFor(TClass Cls, TComponent* Root) {
  for (const TParentRule& R : ParentRules())
    if (TClass P = GetClass(R.ClassName); P && TObject::ClassInheritsFrom(Cls, P)) return R.MakeParent(Root);
  return Root;
}

// The lines of the Subject's object in form text, its children included.
std::vector<std::string> SubjectLines(const std::string& Text) {
  std::vector<std::string> R;
  std::size_t P = Text.find("object Subject: ");
  if (P == std::string::npos) return R;
  P = Text.rfind('\n', P) + 1;
  const std::size_t Indent = Text.find('o', P) - P;
  for (std::size_t Q = P; Q < Text.size();) {
    std::size_t E = Text.find('\n', Q);
    std::string L = Text.substr(Q, E - Q);
    R.push_back(L);
    if (L == std::string(Indent, ' ') + "end") break;
    Q = E + 1;
  }
  return R;
}

// What differs between two line lists, as "-line" / "+line".
std::string LineDiff(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  std::multiset<std::string> SA(A.begin(), A.end()), SB(B.begin(), B.end());
  std::string R;
  for (const auto& L : A)
    if (!SB.count(L)) R += "\n  -" + L;
  for (const auto& L : B)
    if (!SA.count(L)) R += "\n  +" + L;
  if (R.empty() && A != B) R = "\n  (same lines, another order)";
  return R;
}

// Places a Cls on a fresh Root (with the parent it needs), changes its simple
// properties, streams the root and reads it back. Answers what went wrong ("" when
// nothing did).
// A clock reading (a date picker starts at Now) has more digits than form text keeps
// (16), so the round trips read a fixed clock with an exact fraction.
TDateTime FixedNow() { return 46383.375; }
struct TFixedClock {
  TFixedClock() { SetNowProvider(&FixedNow); }
  ~TFixedClock() { SetNowProvider(nullptr); }
};

template <class TRoot>
std::string RoundTrip(TClass Cls) {
  TFixedClock Clock;
  std::string Problems;
  auto Note = [&](const std::string& S) { Problems += "\n  " + S; };
  std::unique_ptr<TRoot, TFreeDeleter> Root(new TRoot(nullptr, 0));
  Root->SetName(u"RoundTrip");
  auto* Form = dynamic_cast<TCustomForm*>(Root.get());
  TComponent* Parent = ParentFor(Cls, Root.get());
  auto* C = static_cast<TComponent*>(CreateInstance(Cls, Root.get()));
  if (!C) return "\n  no instance";
  C->SetName(u"Subject");
  if (Parent != Root.get())
    C->SetParentComponent(Parent);
  else if (auto* Ctl = dynamic_cast<TControl*>(C); Ctl && Form)
    Ctl->SetParent(Form);
  ForEachSimpleProperty(C, Cls, [](TObject* O, PPropInfo P, const std::string&) {
    try {
      ChangeProperty(O, P);
    } catch (const Exception&) {
      // The setter refused the value: the property keeps the one it had.
    }
  });
  const auto Before = Snapshot(C);
  const std::string Text = StreamText(Root.get());

  TMemoryStream Bin;
  WriteRootTo(&Bin, Root.get());
  std::unique_ptr<TRoot, TFreeDeleter> Copy(new TRoot(nullptr, 0));
  try {
    Bin.SetPosition(0);
    TReader R(&Bin);
    R.ReadRootComponent(Copy.get());
  } catch (const Exception& E) {
    return "\n  reading the stream: " + std::string(E.what());
  }
  auto* C2 = Copy->FindComponent(u"Subject");
  if (!C2) return "\n  not in the stream";
  if (C2->ClassType() != Cls) Note("read back as " + Ascii(C2->ClassName()));
  auto After = Snapshot(C2);
  for (const auto& [Name, Value] : Before)
    if (After[Name] != Value) Note(Name + " = " + Value + " came back as " + After[Name]);
  if (std::string D = LineDiff(SubjectLines(Text), SubjectLines(StreamText(Copy.get()))); !D.empty())
    Problems += "\n  writing the copy gives another stream:" + D;

  // Binary to text and back gives the same bytes; that binary gives the same text.
  try {
    Bin.SetPosition(0);
    TMemoryStream AsText, Back, Again;
    ObjectBinaryToText(&Bin, &AsText);
    AsText.SetPosition(0);
    ObjectTextToBinary(&AsText, &Back);
    if (Bytes(Back) != Bytes(Bin)) Note("text to binary changed the stream");
    Back.SetPosition(0);
    ObjectBinaryToText(&Back, &Again);
    if (Str(Again) != Str(AsText)) Note("binary to text changed the text");
  } catch (const Exception& E) {
    Note("converting: " + std::string(E.what()));
  }
  return Problems;
}

// A root for non-visual components whose streams list every owned component.
class TRoundTripModule : public TComponent {
 public:
  TRoundTripModule(TComponent* AOwner, Integer) : TComponent(AOwner) {}
};

TEST(FormStreamRoundTrip, EveryComponentClassComesBackAsWritten) {
  std::string Failures;
  Integer Tested = 0;
  for (TClass Cls : ComponentClasses()) {
    ++Tested;
    std::string P;
    if (!SkipOnForm(Cls)) P = RoundTrip<TForm>(Cls);
    // Non-visual components also go through a plain root, which streams every
    // component it owns.
    if (!TObject::ClassInheritsFrom(Cls, TControl::StaticClass()))
      if (std::string M = RoundTrip<TRoundTripModule>(Cls); !M.empty()) P += "\n  (on a plain root)" + M;
    if (!P.empty()) Failures += "\n" + Ascii(Cls->Name) + ":" + P;
  }
  EXPECT_GT(Tested, 50);
  if (!Failures.empty()) ADD_FAILURE() << Failures;
}

// An entry whose failure has been mended must leave the table, so that the test
// watches that case again.
TEST(FormStreamRoundTrip, EveryKnownFailureStillFails) {
  const std::vector<TClass> Classes = ComponentClasses();
  for (const TKnownFailure& K : KnownFailures()) {
    GLifted = &K;
    Boolean Matched = false, Fails = false;
    for (TClass Cls : Classes) {
      if (!MatchesClass(K, Cls)) continue;
      Matched = true;
      if (!RoundTrip<TForm>(Cls).empty()) {
        Fails = true;
        break;
      }
    }
    GLifted = nullptr;
    EXPECT_TRUE(!Matched || Fails) << "no longer fails, remove its entry: " << K.Reason;
  }
}

TEST(FormStreamRoundTrip, ListCoversTheGuiUnits) {
  std::vector<TClass> Classes = ComponentClasses();
  std::set<String> Names;
  for (TClass C : Classes) Names.insert(C->Name);
  for (const char16_t* N : {u"TButton", u"TMainMenu", u"TMenuItem", u"TActionList", u"TPageControl", u"TTabSheet"})
    EXPECT_TRUE(Names.count(N)) << Ascii(N);
  EXPECT_FALSE(Names.count(u"TForm")) << "forms are roots, not placed on a form";
  // Every class the palette offers is among the classes that go through the stream.
  for (const TPalettePage& P : PalettePages())
    for (const char16_t* N : P.Classes) EXPECT_TRUE(Names.count(N)) << Ascii(N) << " of page " << Ascii(P.Page);
  for (const char16_t* N : {u"TField", u"TStringField", u"TIntegerField", u"TMemoField"})
    EXPECT_TRUE(Names.count(N)) << Ascii(N);
}

}  // namespace
