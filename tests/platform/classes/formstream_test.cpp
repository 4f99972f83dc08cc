// The binary form stream: the encoding of every value type, reading into live
// components and writing them back, references, events, inherited and inline
// children, the resource header, and the hooks the designer overrides.
#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/FormTestClasses.h"

namespace {

// The loop variable is unsigned on purpose: a signed char would make bytes above 7F negative, and
// the shift would index before the table. FB gives 15 and 11, hence "FB".
std::string Hex(const std::string& S) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : S) {
    if (!r.empty()) r += ' ';
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

// Runs Fn on a new writer and returns the bytes as hex. The inner scope ends the writer before the
// stream is read, so nothing it still holds back is missed.
template <class F>
std::string Written(F Fn) {
  TMemoryStream s;
  {
    TWriter w(&s);
    Fn(w);
  }
  return Hex(StreamBytes(s));
}

// Frees the component when the test leaves its scope, also on a failed ASSERT. A test that frees C
// itself must set it to null first, and a copy of this object would free the same component twice.
struct Owned {
  TComponent* C;
  explicit Owned(TComponent* P) : C(P) {}
  ~Owned() { Free(C); }
};

class FormStream : public ::testing::Test {
 protected:
  // The reader finds classes by the names in the stream, so they must be registered before a test
  // reads anything.
  void SetUp() override { RegisterFormTestClasses(); }
};
}  // namespace

TEST_F(FormStream, EveryValueTypeHasThePlatformsEncoding) {
  // A value starts with a tag byte, and numbers follow low byte first: 300 is 012C, so "03 2C 01".
  // WriteInteger takes the smallest type that fits. WriteString takes UTF-8 only when it is
  // shorter: a, é, b need 4 bytes against 6, but €é needs 5 against 4 and stays UTF-16, as does a
  // tie. The UTF-8 length counts bytes, the UTF-16 length characters.
  struct Case {
    const char* Name;
    std::function<void(TWriter&)> Write;
    const char* Bytes;
  } cases[] = {
      {"int8", [](TWriter& w) { w.WriteInteger(-5); }, "02 FB"},
      {"int8 max", [](TWriter& w) { w.WriteInteger(127); }, "02 7F"},
      {"int16", [](TWriter& w) { w.WriteInteger(300); }, "03 2C 01"},
      {"int16 min", [](TWriter& w) { w.WriteInteger(-32768); }, "03 00 80"},
      {"int32", [](TWriter& w) { w.WriteInteger(100000); }, "04 A0 86 01 00"},
      {"int64", [](TWriter& w) { w.WriteInteger(Int64(5000000000)); }, "13 00 F2 05 2A 01 00 00 00"},
      {"extended", [](TWriter& w) { w.WriteFloat(1.5L); }, "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {"single", [](TWriter& w) { w.WriteSingle(0.25f); }, "0F 00 00 80 3E"},
      {"double", [](TWriter& w) { w.WriteDouble(2.5); }, "15 00 00 00 00 00 00 04 40"},
      {"currency", [](TWriter& w) { w.WriteCurrency(Currency::FromRaw(123400)); }, "10 08 E2 01 00 00 00 00 00"},
      {"date", [](TWriter& w) { w.WriteDate(1.0); }, "11 00 00 00 00 00 00 F0 3F"},
      {"string", [](TWriter& w) { w.WriteString(u"ab"); }, "06 02 61 62"},
      {"long string", [](TWriter& w) { w.WriteString(String(256, u'a')); }, nullptr},
      {"utf-8 when shorter", [](TWriter& w) { w.WriteString(u"a\u00E9b"); }, "14 04 00 00 00 61 C3 A9 62"},
      {"utf-16 when not", [](TWriter& w) { w.WriteString(u"\u20AC\u00E9"); }, "12 02 00 00 00 AC 20 E9 00"},
      {"wide string", [](TWriter& w) { w.WriteString(u"\u041F"); }, "12 01 00 00 00 1F 04"},
      {"ansi string", [](TWriter& w) { w.WriteAnsiString(u"\u20AC\u00E9"); }, "06 02 80 E9"},
      {"ansi, not fitting", [](TWriter& w) { w.WriteAnsiString(u"\u041F"); }, "12 01 00 00 00 1F 04"},
      {"utf8 string", [](TWriter& w) { w.WriteUTF8Str(u"\u041F"); }, "14 02 00 00 00 D0 9F"},
      {"ident", [](TWriter& w) { w.WriteIdent(u"alTop"); }, "07 05 61 6C 54 6F 70"},
      {"true false nil", [](TWriter& w) { w.WriteIdent(u"True"); w.WriteIdent(u"false"); w.WriteIdent(u"nil"); }, "09 08 0D"},
      {"boolean", [](TWriter& w) { w.WriteBoolean(true); w.WriteBoolean(false); }, "09 08"},
      {"set", [](TWriter& w) { w.WriteSetNames({u"a", u"bc"}); }, "0B 01 61 02 62 63 00"},
      {"empty set", [](TWriter& w) { w.WriteSetNames({}); }, "0B 00"},
      {"binary", [](TWriter& w) { w.WriteBinary("\x01\x02", 2); }, "0A 02 00 00 00 01 02"},
      {"list", [](TWriter& w) { w.WriteListBegin(); w.WriteInteger(1); w.WriteListEnd(); }, "01 02 01 00"},
      {"char", [](TWriter& w) { w.WriteChar(u'Q'); }, "06 01 51"},
      {"prefix inherited", [](TWriter& w) { w.WritePrefix({ffInherited}, 0); }, "F1"},
      {"prefix child pos", [](TWriter& w) { w.WritePrefix({ffInherited, ffChildPos}, 2); }, "F3 02 02"},
      {"prefix inline", [](TWriter& w) { w.WritePrefix({ffInline}, 0); }, "F4"},
      {"no prefix", [](TWriter& w) { w.WritePrefix({}, 0); }, ""},
      {"signature", [](TWriter& w) { w.WriteSignature(); }, "54 50 46 30"},
  };
  for (auto& c : cases) {
    // The row for the long string has no expected bytes; its start is checked after the loop.
    if (!c.Bytes) continue;
    EXPECT_EQ(Written(c.Write), c.Bytes) << c.Name;
  }
  // Index 12 is the "long string" row, so a row added above it shifts this number. Fourteen
  // characters of hex are five bytes: the tag and a four-byte length, 256 being 00 01 00 00.
  EXPECT_EQ(Written(cases[12].Write).substr(0, 14), "0C 00 01 00 00") << "vaLString beyond 255";

  // 300 is 2C 01 00 00 in the four-byte length.
  std::string longText(300, 'x');
  std::string bytes = Written([&](TWriter& w) { w.WriteString(String(longText.begin(), longText.end())); });
  EXPECT_EQ(bytes.substr(0, 14), "0C 2C 01 00 00") << "long strings are vaLString";

  // Each tag reads back whatever the reader method expects of it.
  TMemoryStream s;
  {
    TWriter w(&s);
    w.WriteInteger(-5);
    w.WriteInteger(Int64(5000000000));
    w.WriteCurrency(Currency::FromRaw(123400));
    w.WriteSingle(0.25f);
    w.WriteString(u"\u041F");
    w.WriteSetNames({u"a", u"b"});
    w.WriteIdent(u"True");
    w.WriteUTF8Str(u"\u00E9");
  }
  s.SetPosition(0);
  TReader r(&s);
  // The stored tag may be narrower than the type asked for: -5 was written as one byte and is
  // widened here. Values come back in the order written, so a read that took too few or too many
  // bytes would upset those after it.
  EXPECT_EQ(r.ReadInt64(), -5);
  EXPECT_EQ(r.ReadInt64(), 5000000000);
  // Currency is kept as a whole number of ten-thousandths, so raw 123400 reads as 12.34. The next
  // check goes the other way: 0.25 becomes raw 2500.
  EXPECT_EQ(r.ReadFloat(), Extended(123400) / 10000);
  EXPECT_EQ(r.ReadCurrency().Raw(), 2500);  // a single read as currency
  EXPECT_EQ(r.ReadWideString(), u"\u041F");
  EXPECT_EQ(r.ReadSetText(), u"[a,b]");
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadString(), u"\u00E9");
}

TEST_F(FormStream, LiveComponentsReadAndWriteBack) {
  std::string text = Fixture("live.txt");
  // With no root given, the reader creates one from the class named in the text, and the test owns
  // it.
  Owned form(ReadComponentText(text, nullptr));
  auto* f = dynamic_cast<TTestForm*>(form.C);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Name(), u"Form1");
  EXPECT_EQ(f->FCaption, u"Main 'form' \u00E9t\u00E9 \u20AC \u041F\u0440\u0438");
  EXPECT_EQ(f->FColor, clTestRed);
  EXPECT_EQ(f->FOptions, (TTestOptions{toBold, toUnderline}));
  EXPECT_FALSE(f->FEnabled);
  EXPECT_EQ(f->FBig, 5000000000);

  auto* b1 = dynamic_cast<TTestComponent*>(f->FindComponent(u"button1"));
  auto* b2 = dynamic_cast<TTestComponent*>(f->FindComponent(u"Button2"));
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(f->Button1, b1) << "the published field follows the component's name";
  EXPECT_EQ(b1->FInt, -5);
  EXPECT_EQ(b1->FExt, 1.5L);
  EXPECT_EQ(b1->FSgl, 0.25f);
  EXPECT_EQ(b1->FCurr.Raw(), 123400);
  EXPECT_EQ(b1->FWhen, 45000.5);
  EXPECT_EQ(b1->FAccel, u'Q');
  EXPECT_EQ(b1->FFont->FName, u"Courier New");
  EXPECT_EQ(b1->FFont->FStyle, TTestOptions{toItalic});
  // The explicit length 4 is needed because the data begins with a zero byte, which would
  // otherwise end the literal. Only the first four bytes are spelled out; the next line checks the
  // total length.
  EXPECT_EQ(b1->FData, std::string("\x00\x01\x02\x03", 4) + b1->FData.substr(4));
  EXPECT_EQ(b1->FData.size(), 34u);
  ASSERT_EQ(b1->FItems->Count(), 2);
  auto* item = static_cast<TTestItem*>(b1->FItems->Items(0));
  EXPECT_EQ(item->FWidth, 120);
  ASSERT_EQ(item->FSubItems->Count(), 2);
  EXPECT_EQ(static_cast<TTestSubItem*>(item->FSubItems->Items(0))->FValue, 7);
  EXPECT_EQ(item->FSubItems->GetNamePath(), u"Button1.Items[0].SubItems");

  // References are fixed up after the whole tree is read, before Loaded.
  EXPECT_EQ(b1->FBuddy, b2);
  EXPECT_EQ(b1->FBuddyAtLoaded, b2);
  // A reference may also name the root itself.
  EXPECT_EQ(b2->FBuddy, f);
  EXPECT_EQ(VarToStr(b2->FVar), u"text");
  // Loaded must run once for each component, root and child alike, and csLoading must be gone
  // afterwards.
  EXPECT_EQ(b1->FLoadedCount, 1);
  EXPECT_EQ(f->FLoadedCount, 1);
  EXPECT_FALSE(b1->ComponentState().Contains(csLoading));

  // Events are bound to the root's published methods.
  b1->FOnClick(b1);
  f->FOnClick(f);
  EXPECT_EQ(f->FClicks, 2);

  // Children: parented to their container; the frame is inline and owns its own.
  auto* panel = dynamic_cast<TTestComponent*>(f->FindComponent(u"Panel1"));
  auto* edit = dynamic_cast<TTestComponent*>(f->FindComponent(u"Edit1"));
  auto* frame = dynamic_cast<TTestFrame*>(f->FindComponent(u"Frame1"));
  ASSERT_TRUE(panel && edit && frame);
  EXPECT_EQ(edit->GetParentComponent(), panel);
  EXPECT_EQ(edit->FBuddy, b1);
  EXPECT_TRUE(VarIsNull(edit->FVar));
  EXPECT_TRUE(frame->ComponentState().Contains(csInline));
  ASSERT_EQ(frame->ComponentCount(), 1);
  EXPECT_EQ(frame->Components(0)->Name(), u"Label1");
  // Label1 belongs to the frame, and FindComponent looks through a component's own list without
  // going into those it owns.
  EXPECT_EQ(f->FindComponent(u"Label1"), nullptr);

  // The comparisons with the source text hold only if all three lines were loaded, so they depend
  // on this count.
  if (b1->FLines->Count() == 3) {
    EXPECT_EQ(b1->FLines->Strings(2), u"third \u00E4 line");
    EXPECT_EQ(WriteComponentText(f), text);
    TMemoryStream back;
    back.WriteComponent(f);
    EXPECT_EQ(StreamBytes(back), TextToBinaryBytes(text)) << "the same binary stream, byte for byte";
  } else {
    ADD_FAILURE() << "TStrings does not stream its Strings property yet";
  }
}

TEST_F(FormStream, ReadingIntoAnExistingRoot) {
  TTestForm form(nullptr);
  form.SetName(u"Other");
  // Given a root, the reader fills that object instead of creating one, and the name in the stream
  // replaces "Other".
  ReadComponentText("object Form7: TTestForm\n  Int = 7\n  object B: TTestComponent\n  end\nend\n", &form);
  EXPECT_EQ(form.Name(), u"Form7");
  EXPECT_EQ(form.FInt, 7);
  EXPECT_EQ(form.ComponentCount(), 1);
  // A designed root keeps its own name.
  TTestForm designed(nullptr);
  designed.SetName(u"Designed");
  // The state must be set before reading: it is what protects the name, and the child created by
  // the reader takes it over.
  designed.SetDesigning(true);
  ReadComponentText("object Form7: TTestForm\n  object B: TTestComponent\n  end\nend\n", &designed);
  EXPECT_EQ(designed.Name(), u"Designed");
  ASSERT_EQ(designed.ComponentCount(), 1);
  EXPECT_TRUE(designed.Components(0)->ComponentState().Contains(csDesigning));
}

TEST_F(FormStream, DescendentsWriteOnlyWhatDiffers) {
  // Builds the same tree in both forms, so that afterwards the differences are just the caption,
  // the form's Int and the extra component.
  auto build = [](TTestForm* f, const String& caption) {
    f->SetName(u"Form1");
    auto* b = new TTestComponent(f);
    b->SetName(u"Button1");
    b->FCaption = caption;
    b->FInt = 3;
    // Each child is given the form as its parent, which is what places it among the form's ordered
    // children.
    b->SetParentComponent(f);
  };
  TTestForm ancestor(nullptr), derived(nullptr);
  build(&ancestor, u"A");
  build(&derived, u"B");
  derived.FInt = 9;
  auto* extra = new TTestComponent(&derived);
  extra->SetName(u"Extra");
  extra->SetParentComponent(&derived);
  // Extra goes first among the parented children: its position is stored.
  derived.SetChildOrder(extra, 0);

  TMemoryStream s;
  s.WriteDescendent(&derived, &ancestor);
  std::string text = BinaryToText(StreamBytes(s));
  // Button1's Int is 3 in both forms and is left out; its Caption differs and is written. Extra
  // has no counterpart in the ancestor, so it is a plain "object" with its values in full. It
  // pushed Button1 from position 0 to 1, hence the [1].
  EXPECT_EQ(text,
            "inherited Form1: TTestForm\n"
            "  Int = 9\n"
            "  object Extra: TTestComponent\n"
            "    Font.Name = 'Tahoma'\n"
            "  end\n"
            "  inherited Button1: TTestComponent [1]\n"
            "    Caption = 'B'\n"
            "  end\n"
            "end\n");

  // Reading the descendent over a copy of the ancestor updates Button1 in place.
  TMemoryStream base;
  base.WriteComponent(&ancestor);
  base.SetPosition(0);
  // The copy first becomes the ancestor, so that the "inherited" entry finds a Button1 to change.
  // Both streams are rewound before reading, since writing leaves them at their end.
  TTestForm copy(nullptr);
  base.ReadComponent(&copy);
  s.SetPosition(0);
  s.ReadComponent(&copy);
  // Button1 and Extra; a third component would mean that Button1 had been created again.
  ASSERT_EQ(copy.ComponentCount(), 2);
  auto* b = dynamic_cast<TTestComponent*>(copy.FindComponent(u"Button1"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FCaption, u"B");
  // The descendent stream does not mention this value, so it must survive from the first load.
  EXPECT_EQ(b->FInt, 3);
  EXPECT_EQ(copy.FInt, 9);
  EXPECT_EQ(copy.FChildren[1], b) << "the stored child position is applied";
}

TEST_F(FormStream, GlobalReferencesResolveWhenTheOtherRootExists) {
  // Static, so that the finder can reach it without a capture. While it is null no root is found.
  static TComponent* other = nullptr;
  TFindGlobalComponent finder = [](const String& Name) -> TComponent* {
    return other && NameKey(Name) == NameKey(other->Name()) ? other : nullptr;
  };
  RegisterFindGlobalComponentProc(finder);
  Owned form(ReadComponentText(
      "object Form1: TTestForm\n  object A: TTestComponent\n    Buddy = Module1.Target\n  end\nend\n", nullptr));
  auto* a = dynamic_cast<TTestComponent*>(form.C->FindComponent(u"A"));
  ASSERT_NE(a, nullptr);
  // A reference to a root that cannot be found does not make the load fail; it waits.
  EXPECT_EQ(a->FBuddy, nullptr) << "Module1 does not exist yet";

  TTestForm module(nullptr);
  module.SetName(u"Module1");
  auto* target = new TTestComponent(&module);
  target->SetName(u"Target");
  // Set only once the module has its name and its child, because the search needs both parts of
  // Module1.Target.
  other = &module;
  // Tries the waiting references again, now that the finder has an answer.
  GlobalFixupReferences();
  EXPECT_EQ(a->FBuddy, target);
  // Written back relative to its own root.
  EXPECT_NE(WriteComponentText(form.C).find("Buddy = Module1.Target"), std::string::npos);

  // A load whose reader is gone leaves no reference to freed components behind.
  other = nullptr;
  Owned second(ReadComponentText(
      "object Form2: TTestForm\n  object A: TTestComponent\n    Buddy = Later.X\n  end\nend\n", nullptr));
  Free(second.C);
  // The form is already freed; without this the destructor of second would free it again.
  second.C = nullptr;
  // Must not write into the freed form: its waiting reference has to have gone with it.
  GlobalFixupReferences();
  UnregisterFindGlobalComponentProc(finder);
}

TEST_F(FormStream, ResourceHeaderWrapsTheStream) {
  TTestForm form(nullptr);
  form.SetName(u"Form1");
  form.FInt = 5;
  TMemoryStream s;
  s.WriteComponentRes(form.ClassName(), &form);
  std::string bytes = StreamBytes(s);
  // Fifteen bytes are three at the start, the nine letters of the class name in capitals, a
  // closing zero and two more before the rest of the header.
  EXPECT_EQ(Hex(bytes.substr(0, 15)), "FF 0A 00 54 54 45 53 54 46 4F 52 4D 00 30 10");
  s.SetPosition(0);
  TTestForm copy(nullptr);
  s.ReadComponentRes(&copy);
  EXPECT_EQ(copy.FInt, 5);

  // A plain binary stream has no resource header: ReadResHeader refuses it.
  TMemoryStream plain;
  plain.WriteComponent(&form);
  plain.SetPosition(0);
  EXPECT_THROW(plain.ReadComponentRes(&copy), EInvalidImage);
  // Any of the three forms is accepted by ReadComponentAnyFormat.
  for (TStream* src : std::initializer_list<TStream*>{&s, &plain}) {
    // Earlier writes and reads have moved both streams, so each is rewound before the next
    // attempt.
    src->SetPosition(0);
    TTestForm any(nullptr);
    ReadComponentAnyFormat(src, &any);
    EXPECT_EQ(any.FInt, 5);
  }
}

// The designer's reader: entries for existing children of the same name and class
// update them instead of creating duplicates; event names are collected instead of
// bound.
namespace {
class TUpdatingReader : public TReader {
 public:
  using TReader::TReader;
  // Carries the match from ReadPrefix to FindAncestorComponent, which the reader calls later for
  // the same entry.
  TComponent* Existing = nullptr;
  std::vector<String> MethodNames;
  // Looks ahead: after the normal prefix it reads the class and name, decides, and goes back to
  // where they start, so the reader still finds them.
  void ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) override {
    TReader::ReadPrefix(Flags, AChildPos);
    // Cleared for every entry; otherwise a match from the previous one would be returned for a new
    // component.
    Existing = nullptr;
    if (!Root()) return;
    Int64 pos = Position();
    String cls = ReadStr();
    String name = ReadStr();
    TComponent* c = Root()->FindComponent(name);
    if (c && NameKey(c->ClassName()) == NameKey(cls)) {
      Existing = c;
      // The flag makes the reader look for an existing component instead of creating one, and the
      // override below then supplies it.
      Flags.Include(ffInherited);
    }
    SetPosition(pos);
  }
  TComponent* FindAncestorComponent(const String& Name, TClass Cls) override {
    // With no match noted, the usual search decides.
    return Existing ? Existing : TReader::FindAncestorComponent(Name, Cls);
  }
};

class TScriptNameWriter : public TWriter {
 public:
  using TWriter::TWriter;
  String FindMethodName(const TMethod& Method) override {
    // Small numbers in Code stand for script methods rather than addresses: 3 is written as
    // "Script3". Zero, an unset method, is outside the range and goes to the base class with the
    // real addresses.
    NativeUInt k = reinterpret_cast<NativeUInt>(Method.Code);
    if (k >= 1 && k <= 999999) return u"Script" + IntToStr(Integer(k));
    return TWriter::FindMethodName(Method);
  }
};
}  // namespace

TEST_F(FormStream, DesignerHooks) {
  TTestForm form(nullptr);
  form.SetName(u"Form1");
  auto* b = new TTestComponent(&form);
  b->SetName(u"Button1");
  // A made-up number in place of an address. It serves to be written and must not be called.
  b->FOnClick = TMethod{reinterpret_cast<Pointer>(NativeUInt(3)), &form};
  b->FOnChange = Bind(&form, &TTestForm::DoClick);
  TMemoryStream s;
  {
    TScriptNameWriter w(&s);
    w.WriteRootComponent(&form);
  }
  std::string text = BinaryToText(StreamBytes(s));
  EXPECT_NE(text.find("OnClick = Script3\n    OnChange = DoClick"), std::string::npos) << text;

  // Read back into the same root: Button1 is updated, script names collected.
  b->FInt = 0;
  // Cleared, so that a value found afterwards can only have come from the stream.
  b->FOnClick = nullptr;
  s.SetPosition(0);
  TUpdatingReader r(&s);
  // Error comes in false when the reader has found the method itself, as with DoClick. An unknown
  // name is added to the list once and gets its position plus one as its address, so the first is
  // 1 and none is null. Clearing Error tells the reader to accept it.
  r.OnFindMethod = [&](TReader*, const String& Name, Pointer& Address, bool& Error) {
    if (!Error) return;  // a published method of the root
    auto it = std::find(r.MethodNames.begin(), r.MethodNames.end(), Name);
    // insert may move the whole list, so the iterator is taken anew from its result before the
    // position is worked out.
    if (it == r.MethodNames.end()) it = r.MethodNames.insert(it, Name);
    Address = reinterpret_cast<Pointer>(NativeUInt(it - r.MethodNames.begin() + 1));
    Error = false;
  };
  r.ReadRootComponent(&form);
  // Still one component: the entry updated Button1 and made no second one.
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), b);
  EXPECT_EQ(r.MethodNames, std::vector<String>{u"Script3"});
  EXPECT_EQ(reinterpret_cast<NativeUInt>(b->FOnClick.Method().Code), 1u);
}

TEST_F(FormStream, ClipboardStyleComponentLists) {
  TTestForm source(nullptr);
  source.SetName(u"Form1");
  auto* a = new TTestComponent(&source);
  a->SetName(u"A");
  auto* b = new TTestComponent(&source);
  b->SetName(u"B");
  b->SetBuddy(a);
  TMemoryStream s;
  {
    TWriter w(&s);
    // WriteComponent is called directly here, so the root that references are named against has to
    // be set by hand.
    w.SetRoot(&source);
    // Each component gets a signature of its own, and one list end after the last tells
    // ReadComponents where to stop.
    for (TComponent* c : {static_cast<TComponent*>(a), static_cast<TComponent*>(b)}) {
      w.WriteSignature();
      w.WriteComponent(c);
    }
    w.WriteListEnd();
  }
  s.SetPosition(0);
  TTestForm target(nullptr);
  std::vector<String> names;
  TReader r(&s);
  // Changes the name before the component receives it, so that pasted components can avoid names
  // already taken. The callback below sees the changed names.
  r.OnSetName = [](TReader*, TComponent*, String& Name) { Name += u"_1"; };
  r.ReadComponents(&target, &target, [&](TComponent* c) { names.push_back(c->Name()); });
  EXPECT_EQ(names, (std::vector<String>{u"A_1", u"B_1"}));
  auto* b1 = dynamic_cast<TTestComponent*>(target.FindComponent(u"B_1"));
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->GetParentComponent(), &target);
}

// A component saved and loaded on its own with its owner as root (how loadable
// components keep themselves in files).
TEST_F(FormStream, SingleComponentWithItsOwnerAsRoot) {
  TTestForm owner(nullptr);
  owner.SetName(u"Owner1");
  auto* peer = new TTestComponent(&owner);
  peer->SetName(u"Peer");
  auto* self = new TTestComponent(&owner);
  self->SetName(u"Self1");
  self->FInt = 77;
  self->SetBuddy(peer);
  TMemoryStream s;
  {
    TWriter w(&s);
    // With the owner as root, the buddy is written as plain Peer, without the owner's name before
    // it.
    w.SetRoot(&owner);
    w.WriteSignature();
    w.WriteComponent(self);
  }
  EXPECT_EQ(BinaryToText(StreamBytes(s)),
            "object Self1: TTestComponent\n  Int = 77\n  Font.Name = 'Tahoma'\n  Buddy = Peer\nend\n");
  // Both values are reset so that the checks below prove they were read.
  self->FInt = 0;
  self->SetBuddy(nullptr);
  s.SetPosition(0);
  TReader r(&s);
  // Does by hand what reading a whole root would otherwise do: set root and owner, open the
  // references, read signature and component, resolve, then close. BeginReferences must come
  // before the read that gathers references, and FixupReferences after it.
  r.SetRoot(&owner);
  r.SetOwner(&owner);
  r.BeginReferences();
  r.ReadSignature();
  // Passing self makes the reader fill that object and return it, rather than create a second
  // Self1.
  EXPECT_EQ(r.ReadComponent(self), self);
  r.FixupReferences();
  // Resolving references does not yet call Loaded; EndReferences does, so a Loaded method already
  // finds its buddy in place.
  EXPECT_EQ(self->FLoadedCount, 0);
  r.EndReferences();
  EXPECT_EQ(self->FInt, 77);
  EXPECT_EQ(self->FBuddy, peer);
  EXPECT_EQ(self->FLoadedCount, 1);
  EXPECT_FALSE(self->ComponentState().Contains(csLoading));
}

TEST_F(FormStream, SubComponentsAndEmbeddedResources) {
  TTestForm form(nullptr);
  form.SetName(u"Form1");
  auto* l = new TTestLabeled(&form);
  l->SetName(u"Edit1");
  // The sub-component has no entry of its own in the text. Its values appear among those of Edit1
  // under dotted names, such as Sub.Int.
  l->FSub->FInt = 5;
  l->FSub->FCaption = u"Label";
  std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("  object Edit1: TTestLabeled\n    Font.Name = 'Tahoma'\n    Sub.Int = 5\n"
                      "    Sub.Caption = 'Label'\n    Sub.Font.Name = 'Tahoma'\n  end\n"),
            std::string::npos)
      << text;
  Owned copy(ReadComponentText(text, nullptr));
  auto* l2 = dynamic_cast<TTestLabeled*>(copy.C->FindComponent(u"Edit1"));
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->FSub->FInt, 5);
  EXPECT_EQ(l2->FSub->FCaption, u"Label");
  EXPECT_EQ(copy.C->ComponentCount(), 1) << "the sub-component is no child of the form";

  // A missing resource is an ordinary answer for InitComponentRes, which returns false, but an
  // error for ReadComponentRes.
  EXPECT_FALSE(InitComponentRes(u"TNoSuchFormResource", &form));
  EXPECT_THROW(ReadComponentRes(u"TNoSuchFormResource", &form), EResNotFound);
}

TEST_F(FormStream, ReaderHooksChooseClassesComponentsAndNames) {
  std::string text =
      "object Form1: TTestForm\n"
      "  object A: TLegacyButton\n"
      "    Buddy = OldName\n"
      "  end\n"
      "  inherited B: TTestComponent\n"
      "    Int = 2\n"
      "  end\n"
      "  object NewName: TTestComponent\n"
      "  end\n"
      "end\n";
  // The text is turned into binary separately because the hooks sit on the reader, which the test
  // must create itself.
  TStringStream in(text);
  TMemoryStream bin;
  ObjectTextToBinary(&in, &bin);
  bin.SetPosition(0);
  TTestForm form(nullptr);
  TTestComponent* supplied = nullptr;
  std::vector<String> created;
  TReader r(&bin);
  // Gives the reader a class for a name that is not registered, so TLegacyButton is read as a
  // TTestComponent.
  r.OnFindComponentClass = [](TReader*, const String& Name, TClass& Cls) {
    if (Name == u"TLegacyButton") Cls = TTestComponent::StaticClass();
  };
  // Runs for A and NewName. B is marked inherited and takes the other path, which is why the list
  // of created classes ends with two entries. The tag proves that the reader used this object and
  // not one of its own.
  r.OnCreateComponent = [&](TReader* R, TClass Cls, TComponent*& C) {
    created.push_back(Cls->Name);
    auto* c = new TTestComponent(R->Owner());
    c->SetTag(99);
    C = c;
  };
  // B should already exist in the form but does not. The component supplied here takes its place,
  // and the reader goes on to set its Int to 2.
  r.OnAncestorNotFound = [&](TReader*, const String& Name, TClass, TComponent*& C) {
    supplied = new TTestComponent(&form);
    supplied->SetName(Name);
    C = supplied;
  };
  // Changes the name a reference looks for, not the name of a component. NewName comes after A in
  // the text, so the lookup must wait until it has been read.
  r.OnReferenceName = [](TReader*, String& Name) {
    if (Name == u"OldName") Name = u"NewName";
  };
  r.ReadRootComponent(&form);
  auto* a = dynamic_cast<TTestComponent*>(form.FindComponent(u"A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FBuddy, form.FindComponent(u"NewName"));
  EXPECT_EQ(a->Tag(), 99) << "made by OnCreateComponent";
  ASSERT_NE(supplied, nullptr);
  EXPECT_EQ(supplied->FInt, 2);
  EXPECT_EQ(created, (std::vector<String>{u"TTestComponent", u"TTestComponent"}));
}

// A caption with characters above 127 reads the same from either era's text: raw
// ANSI bytes inside the quotes (older writers) or #N codes (newer writers).
TEST_F(FormStream, EitherErasCaptionsReadAlike) {
  const String want = u"Caf\u00E9 \u20AC \u00FCber";
  // The ANSI bytes E9, 80 and FC must give the same characters as codes 233, 8364 and 252. The
  // literal is split after \xFC because "be" are hex digits too and would be taken into the
  // escape.
  for (const char* text : {"object Form1: TTestForm\n  Caption = 'Caf\xE9 \x80 \xFC" "ber'\nend\n",
                           "object Form1: TTestForm\n  Caption = 'Caf'#233' '#8364' '#252'ber'\nend\n"}) {
    SCOPED_TRACE(text);
    Owned f(ReadComponentText(text, nullptr));
    EXPECT_EQ(static_cast<TTestForm*>(f.C)->FCaption, want);
    // Written back, the caption is stored as the Unicode writers store it.
    EXPECT_EQ(WriteComponentText(f.C), "object Form1: TTestForm\n  Caption = 'Caf'#233' '#8364' '#252'ber'\n"
                                       "  Font.Name = 'Tahoma'\nend\n");
  }
}

namespace {
// Frees its buddy once loaded, while the buddy still waits for its own Loaded.
class TBuddyFreer : public TTestComponent {
  ZEL_DECLARE_CLASS(TBuddyFreer, TTestComponent)
  using TTestComponent::TTestComponent;
  void Loaded() override {
    // The base call comes first, so this component's own loading is finished before it frees
    // another.
    TTestComponent::Loaded();
    if (FBuddy) Free(FBuddy);
  }
};
ZEL_IMPLEMENT_CLASS(TBuddyFreer, u"FormStreamTest")
}  // namespace

TEST_F(FormStream, ALoadedHandlerMayFreeAComponentStillToBeLoaded) {
  // This class is not among the shared test classes, so it is registered here for the reader to
  // find by name.
  RegisterClass(TBuddyFreer::StaticClass());
  Owned f(ReadComponentText("object Form1: TTestForm\n  object A: TBuddyFreer\n    Buddy = B\n  end\n"
                            "  object B: TTestComponent\n  end\n  object C: TTestComponent\n  end\nend\n",
                            nullptr));
  auto* form = static_cast<TTestForm*>(f.C);
  // A and C are left. B was freed from A's Loaded while it still waited for its own, so the reader
  // must drop it from its list rather than call a freed object.
  ASSERT_EQ(form->ComponentCount(), 2);
  // C comes after the gap left by B; it must be neither skipped nor told twice.
  EXPECT_EQ(static_cast<TTestComponent*>(form->FindComponent(u"C"))->FLoadedCount, 1);
  EXPECT_EQ(static_cast<TTestComponent*>(form->FindComponent(u"A"))->FBuddy, nullptr);
}
