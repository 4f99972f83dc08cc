// The scripter and the Pascal language as components on a form: pairing, the
// settings that reach the parser, the published settings in a form stream.
#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/FormText.h"
#include "platform/gui/Forms.h"
#include "script/scripter/ZelPascal.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// Checks that a scripter and a language component find each other under a common owner, that
// language settings reach the registered parser, and that both survive a trip through a form
// stream. The tests create components in varying order, then look at the scripter's parser list
// and the language's scripter list, the two sides of one pairing. Compiling a tiny program through
// a shared helper shows whether a language name is usable. Most tests let an owner component or
// form free what they create.
Integer ParsersNamed(TZelScripter& S, const String& Name) {
  Integer n = 0;
  for (Integer i = 0; i < S.Parsers().Count(); ++i)
    if (SameText(S.Parsers().LanguageName(i), Name)) ++n;
  return n;
}

// Clears the script first, so one scripter can be compiled repeatedly with a module named "1". The
// prefix of the answer separates two kinds of failure: "error:" when the compile returns false,
// "raised:" when an exception escapes it, as with an unregistered language.
String Compile(TZelScripter& S, const String& Language, const String& Text) {
  S.ClearScript();
  S.CreateModule(u"1", Language);
  S.AppendSource(u"1", Text);
  try {
    return S.CompileScript() ? String(u"ok") : u"error: " + S.LastErrorText();
  } catch (const Exception& E) {
    return u"raised: " + E.Message;
  }
}

TEST(ScripterComponent, LanguageAndScripterPairWhicheverComesFirst) {
  // With the language first, the scripter must discover it on construction; with the scripter
  // first, the language must do the discovering. A count of exactly 1 also rules out both sides
  // registering the same parser.
  for (bool languageFirst : {false, true}) {
    std::unique_ptr<TComponent> owner(new TComponent(nullptr));
    TZelPascal* L = nullptr;
    if (languageFirst) L = new TZelPascal(owner.get());
    auto* S = new TZelScripter(owner.get());
    if (!languageFirst) L = new TZelPascal(owner.get());
    EXPECT_EQ(ParsersNamed(*S, u"zelPascal"), 1) << languageFirst;
    TZELParser* p = S->Parsers().FindByLanguage(u"zelPascal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FileExtension, u".pp");
    EXPECT_EQ(FindLanguage(*S, u"ZELPASCAL"), L);
    ASSERT_EQ(L->Scripters.size(), 1u);
    EXPECT_EQ(L->Scripters[0], S);
    EXPECT_EQ(Compile(*S, u"zelPascal", u"begin print 1; end."), u"ok");
  }
}

// Frees one partner while the owner lives on, in both directions, because each side keeps a
// reference to the other and has to drop it.
TEST(ScripterComponent, DestroyingTheLanguageUnregistersIt) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* S = new TZelScripter(owner.get());
  auto* L = new TZelPascal(owner.get());
  Free(L);
  EXPECT_EQ(ParsersNamed(*S, u"zelPascal"), 0);
  EXPECT_EQ(Compile(*S, u"zelPascal", u"begin end."), u"raised: Unregistered language zelPascal");
  // And the other way round: a scripter that goes first leaves the language
  // with no dangling scripter.
  auto* L2 = new TZelPascal(owner.get());
  ASSERT_EQ(L2->Scripters.size(), 1u);
  Free(S);
  EXPECT_TRUE(L2->Scripters.empty());
}

// Both settings change after the pairing, so the existing parser must follow. The old name stops
// working, lookup ignores case, and "mps" reaches the parser as ".mps".
TEST(ScripterComponent, RenamedLanguageCompilesUnderItsNewName) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* S = new TZelScripter(owner.get());
  auto* L = new TZelPascal(owner.get());
  L->SetLanguageName(u"MyPascal");
  L->SetFileExt(u"mps");
  EXPECT_EQ(Compile(*S, u"mypascal", u"begin end."), u"ok");
  EXPECT_EQ(Compile(*S, u"zelPascal", u"begin end."), u"raised: Unregistered language zelPascal");
  EXPECT_EQ(S->Parsers().FindByLanguage(u"MyPascal")->FileExtension, u".mps");
}

TEST(ScripterComponent, LanguageWithoutParserIsRefused) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* bare = new TZelLanguage(owner.get());
  // The automatic pairing passes it over; attaching it by hand is an error.
  auto* S = new TZelScripter(owner.get());
  // Counted after the scripter is built, so the comparison below covers only the refused
  // attachment: it must leave neither a parser nor an entry in the language's list.
  const Integer before = S->Parsers().Count();
  EXPECT_THROW(AttachLanguage(*S, *bare), EZelLanguageError);
  EXPECT_EQ(S->Parsers().Count(), before);
  EXPECT_TRUE(bare->Scripters.empty());
}

TEST(ScripterComponent, LanguageSettingsReachTheParserAtEveryCompile) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* S = new TZelScripter(owner.get());
  auto* L = new TZelPascal(owner.get());
  // Set after the pairing, so values taken over only at registration would miss them; the program
  // prints 'dbg' only if DEBUG is defined.
  L->IncludeFileExt = u"inc";
  L->GetCompilerDirectives()->Add(u"DEBUG");
  ASSERT_EQ(Compile(*S, u"zelPascal", u"begin {$IFDEF DEBUG} print 'dbg'; {$ENDIF} end."), u"ok");
  TZELParser* p = S->Parsers().FindByLanguage(u"zelPascal");
  EXPECT_EQ(p->IncludeFileExt, u".inc");
  EXPECT_TRUE(p->DeclareVariables);
  EXPECT_TRUE(p->NamespaceAsModule);
  // DEBUG is the second directive: the context already has one entry ahead of it, so the order is
  // checked as well as the presence.
  ASSERT_EQ(S->Context().CompilerDirectives.size(), 2u);
  EXPECT_EQ(S->Context().CompilerDirectives[1], u"DEBUG");
}

TEST(ScripterComponent, SearchPathesGetTheirDelimiterAtCreateModule) {
  TZelScripter S;
  // Three lines go in and two paths come out: the empty line is dropped, "/a/b" gains its slash
  // and "/c/" does not get a second one.
  S.GetSearchPathes()->SetTextStr(u"/a/b\n\n/c/\n");
  S.CreateModule(u"1");
  ASSERT_EQ(S.SearchPathes.size(), 2u);
  EXPECT_EQ(S.SearchPathes[0], u"/a/b/");
  EXPECT_EQ(S.SearchPathes[1], u"/c/");
}

TEST(ScripterComponent, ValuesByNameAndId) {
  TZelScripter S;
  S.CreateModule(u"1");
  S.AppendSource(u"1", u"var X: Integer; begin X := 41; end.");
  S.RunScript();
  ASSERT_FALSE(S.IsError()) << StringToUtf8(S.LastErrorText());
  Variant v;
  S.GetValue(u"X", v);
  EXPECT_EQ(VarToInt(v), 41);
  S.SetValue(u"X", Variant(7));
  S.GetValue(u"x", v);
  EXPECT_EQ(VarToInt(v), 7);
  // An unknown name is no error here: the id is -1 and GetValue leaves the caller's variant as it
  // was, which the preset text reveals.
  Variant keep(u"kept");
  EXPECT_EQ(S.GetMemberId(u"NoSuch.X"), -1);
  S.GetValue(u"NoSuch.X", keep);
  EXPECT_EQ(VarToStr(keep), u"kept");
  S.SetParam(u"P", Variant(3));
  S.GetParam(u"P", v);
  EXPECT_EQ(VarToInt(v), 3);
}

TEST(ScripterComponent, StreamsWithItsSettingsInAForm) {
  auto* form = new TForm(nullptr, 0);
  form->SetName(u"Form1");
  auto* S = new TZelScripter(form);
  S->SetName(u"ZelScripter1");
  auto* L = new TZelPascal(form);
  L->SetName(u"ZelPascal1");
  S->SetOverrideHandlerMode(ZelOHM::After);
  S->SetStackSize(32000);
  S->SetOptimization(false);
  S->GetSearchPathes()->Add(u"/units");
  L->ZeroBasedStrings = true;
  // The language keeps "zp" as given, also after streaming, while the parser's extension gets the
  // dot: ".zp".
  L->SetFileExt(u"zp");
  const std::string text = StreamText(form);
  EXPECT_NE(text.find("object ZelScripter1: TZelScripter"), std::string::npos) << text;
  EXPECT_NE(text.find("OverrideHandlerMode = After"), std::string::npos) << text;
  EXPECT_NE(text.find("OnRunningUpdateActive = False"), std::string::npos) << text;

  auto* copy = new TForm(nullptr, 0);
  // The copy starts empty, so its components come from the stream alone and are found by the names
  // set above.
  StreamInto(form, copy);
  auto* S2 = dynamic_cast<TZelScripter*>(copy->FindComponent(u"ZelScripter1"));
  auto* L2 = dynamic_cast<TZelPascal*>(copy->FindComponent(u"ZelPascal1"));
  ASSERT_NE(S2, nullptr);
  ASSERT_NE(L2, nullptr);
  EXPECT_EQ(S2->GetOverrideHandlerMode(), ZelOHM::After);
  EXPECT_EQ(S2->GetStackSize(), 32000);
  EXPECT_FALSE(S2->GetOptimization());
  EXPECT_EQ(S2->GetSearchPathes()->Text(), String(u"/units") + sLineBreak);
  EXPECT_TRUE(L2->ZeroBasedStrings);
  EXPECT_EQ(L2->FileExt, u"zp");
  // The streamed pair is paired, once.
  EXPECT_EQ(ParsersNamed(*S2, u"zelPascal"), 1);
  EXPECT_EQ(S2->Parsers().FindByLanguage(u"zelPascal")->FileExtension, u".zp");
  delete copy;
  delete form;
}

}  // namespace
