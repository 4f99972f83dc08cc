// The scanner base and the zelPascal tokenizer: numbers, strings, comments,
// directives and included files, read through the parser's own tokenizer.
#include "tests/script/compiler/CompilerFixture.h"

namespace {

String Render(const TZELToken& T) {
  switch (T.TokenClass) {
    case tcInteger: {
      String kind = T.Value.VType == varInteger ? u"i" : T.Value.VType == varInt64 ? u"i64:" : u"d:";
      return kind + VarToStr(T.Value);
    }
    case tcFloat:
      return u"f" + VarToStr(T.Value);
    case tcString:
      return u"'" + T.Text + u"'";
    case tcSeparator:
      return T.Id == pcEndOfText ? u"EOF" : u"nl";
    default:
      return T.Text;
  }
}

// The tokens of Text up to the end, blank-separated, line breaks left out; or
// "error: " and the message.
String Tokens(TCompilerFixture& F, const String& Text, bool Backslash = true) {
  F.Parser.Backslash = Backslash;
  TZELScanner* s = F.Parser.Scanner;
  s->SetSource(Text);
  String out;
  try {
    for (Integer guard = 0; guard < 1000; ++guard) {
      s->ReadToken();
      if (s->CurrToken.TokenClass == tcSeparator && s->CurrToken.Id != pcEndOfText) continue;
      out += (out.empty() ? u"" : u" ") + Render(s->CurrToken);
      if (s->CurrToken.TokenClass == tcSeparator) break;
    }
  } catch (const Exception& E) {
    return u"error: " + E.Message;
  }
  return out;
}

struct TCase {
  const char16_t* Text;
  const char16_t* Expected;
};

void RunTable(std::initializer_list<TCase> Cases, bool Backslash = true,
              const std::vector<String>& Defines = {}) {
  for (const TCase& c : Cases) {
    TCompilerFixture f;
    f.Context.CompilerDirectives = Defines;
    EXPECT_EQ(StringToUtf8(Tokens(f, c.Text, Backslash)), StringToUtf8(c.Expected)) << StringToUtf8(c.Text);
  }
}

}  // namespace

TEST(PascalScanner, Numbers) {
  RunTable({
      {u"1..5", u"i1 .. i5 EOF"},
      {u"1.5", u"f1.5 EOF"},
      {u"1.e3", u"f1000 EOF"},
      {u"3.x", u"i3 . x EOF"},
      {u"1e-3 1.5e3", u"f0.001 f1500 EOF"},
      {u"2147483647 2147483648", u"i2147483647 i64:2147483648 EOF"},
      {u"$7FFFFFFF $80000000 $ff", u"i2147483647 d:2147483648 i255 EOF"},
      {u"0x1F", u"i31 EOF"},
      {u"0101b 017d 0FFh 0FFH 0b101", u"i5 i17 i255 i255 i5 EOF"},
      {u"0b11111111111111111111111111111111", u"i-1 EOF"},
      {u"0b111111111111111111111111111111111", u"error: Incorrect string in StringToBinary"},
      {u"0102b", u"error: Syntax error"},
  });
  // Literals that are not numbers for the conversions fail with the platform's
  // conversion error, never with a wrong value.
  for (const char16_t* bad : {u"1.5e-3", u"1e+3", u"01B", u"0AB", u"0E5", u"$"}) {
    TCompilerFixture f;
    f.Parser.Scanner->SetSource(bad);
    EXPECT_THROW(f.Parser.Scanner->ReadToken(), EConvertError) << StringToUtf8(bad);
  }
}

TEST(PascalScanner, Strings) {
  RunTable({
      {u"'It''s' \"dq\"", u"'It's' 'dq' EOF"},
      {u"'a\\tb'", u"'a\tb' EOF"},
      {u"'\\x41\\x4a' '\\q'", u"'AJ' 'q' EOF"},
      {u"'\\x100'", u"error: nvalid escape sequence"},
      {u"'\\xg'", u"error: nvalid escape sequence"},
      {u"'abc", u"error: Invalid string"},
      {u"'a\r\nb'", u"error: Invalid string"},
      {u"'ab'#13#10'cd'#33", u"'ab\r\ncd' '!' EOF"},
      {u"#65#$42 #67'x'", u"'AB' 'Cx' EOF"},
      {u"'Sum: \\%5.2f=Total'", u"'Sum: %5.2f' EOF"},
      {u"'\\%5-d=x'", u"error: : expected"},
      {u"'\\%1:-4d=x'", u"'%1:-4d' EOF"},
      {u"'\\%d'", u"error: = expected"},
      {u"'\\%d=1'", u"error: Identifier expected"},
  });
  RunTable({{u"'\\n'", u"'\\n' EOF"}}, false);

  TCompilerFixture f;
  Tokens(f, u"'a\\%-3.1d=N1, \\%s=_b'");
  EXPECT_EQ(f.Parser.Scanner->FormatNames, (std::vector<String>{u"N1", u"_b"}));
  // Three quotes open a long literal: single quotes inside are dropped, line
  // breaks are kept and each leaves a SEPARATOR with the new line number.
  f.Context.LongStrLiterals = true;
  const Integer before = f.Code.Card;
  EXPECT_EQ(StringToUtf8(Tokens(f, u"'''a'b\r\nc''' x")), "'ab\r\nc' x EOF");
  ASSERT_EQ(f.Code.Card, before + 1);
  EXPECT_EQ(f.Code.Item(f.Code.Card).Op, OP_SEPARATOR);
  EXPECT_EQ(f.Code.Item(f.Code.Card).Arg2, 1);
  EXPECT_EQ(f.Parser.Scanner->Line, 1);
}

TEST(PascalScanner, CharactersCommentsAndOperators) {
  RunTable({
      {u"X mod Y div Z and A in S as T is U not V shl W",
       u"X mod Y div Z and A in S as T is U not V shl W EOF"},
      {u"a { comment\r\n } b // rest\r\nc", u"a b c EOF"},
      {u"a (* b *)", u"a ( * b * ) EOF"},
      {u"a\rb\nc", u"a b c EOF"},
      {u"{ $not a directive} a", u"a EOF"},
      {u"a { open", u"a EOF"},
      {u"#!/usr/bin/zel\r\nx", u"x EOF"},
      {u"a := b <= c <> d >= e .. @f ^", u"a := b <= c <> d >= e .. @ f ^ EOF"},
      {u"a % b", u"a b EOF"},
      {u"%", u"error: Illegal character"},
      {u"a ! b", u"error: Illegal character"},
      {u"a } b", u"error: Illegal character"},
      {u"<?php", u"error: Illegal character"},
  });
  // Word operators carry their opcodes although they are also keywords.
  TCompilerFixture f;
  f.Parser.Scanner->SetSource(u"x in s");
  f.Parser.Scanner->ReadToken();
  f.Parser.Scanner->ReadToken();
  EXPECT_EQ(f.Parser.Scanner->CurrToken.TokenClass, tcSpecial);
  EXPECT_EQ(f.Parser.Scanner->CurrToken.Id, OP_IN_SET);
}

TEST(PascalScanner, Directives) {
  RunTable({
      {u"{$DEFINE X} {$IFDEF X} A {$ELSE} B {$ENDIF}", u"A EOF"},
      {u"{$IFNDEF X} A {$ELSE} B {$ENDIF} C", u"A C EOF"},
      {u"{$ELSE}", u"error: Invalid compiler directive"},
      {u"{$ENDIF}", u"error: Invalid compiler directive"},
      {u"{$IFDEF A}{$ELSE}{$ELSE}", u"error: Invalid compiler directive"},
      {u"{$R+}", u"error: Invalid compiler directive"},
      {u"{$IFDEF X} a", u"error: Missing ENDIF directive"},
      {u"{$IFDEF X } a {$ENDIF}", u"EOF"},
      {u"{$DEFINE X}{$IFDEF X } a {$ENDIF}", u"error: Illegal character"},
      {u"{$DEFINE X}{$UNDEF X}{$IFDEF X} a {$ENDIF} b", u"b EOF"},
      // Directives inside an inactive region do not end it; conditionals nest.
      {u"{$IFDEF A} x {$DEFINE B} y {$ENDIF} z {$IFDEF B} w {$ENDIF}", u"z EOF"},
      {u"{$IFDEF A} {$R+} {$I missing} x {$ENDIF} y", u"y EOF"},
      {u"{$IFDEF A} {$IFDEF B} x {$ELSE} y {$ENDIF} z {$ELSE} w {$ENDIF}", u"w EOF"},
  });
  const std::vector<String> bc = {u"B", u"C"};
  RunTable(
      {
          {u"{$IFDEF A}{$IFDEF B}{$IFDEF C} text {$ENDIF}{$ENDIF}{$ENDIF}", u"EOF"},
          {u"{$IFDEF A} a {$ELSE} {$IFDEF B} X {$ENDIF} {$ENDIF}", u"X EOF"},
          {u"{$ifdef b}{$ifndef c} no {$else} yes {$endif}{$endif}", u"yes EOF"},
      },
      true, bc);

  // DEFINE records the name, emits DEFINE with its string constant and the
  // switch opcodes for the known switches, and tells the host.
  TCompilerFixture f;
  std::vector<String> told;
  f.Context.OnDefine = [&](const String& N) { told.push_back(N); };
  const Integer before = f.Code.Card;
  Tokens(f, u"{$define upcase_off}");
  EXPECT_EQ(f.Context.CompilerDirectives, (std::vector<String>{u"UPCASE_OFF"}));
  EXPECT_EQ(told, (std::vector<String>{u"UPCASE_OFF"}));
  EXPECT_EQ(StringToUtf8(f.Listing(before + 1)), std::to_string(before + 1) + " UPCASE OFF\n" +
                                                     std::to_string(before + 2) + " DEFINE 'UPCASE_OFF'\n");
}

TEST(PascalScanner, IncludedFiles) {
  TCompilerFixture f;
  f.Context.OnInclude = [](const String& Name, String& Source) {
    if (Name == u"inc.pas")
      Source = u"x\r\ny z";
    else if (Name == u"empty")
      return false;
    else if (Name == u"self")
      Source = u"a {$I self}";
    return true;
  };
  EXPECT_EQ(StringToUtf8(Tokens(f, u"a\r\n{$I inc.pas} b\r\nc")), "a x y z b c EOF");
  // Only the module's own lines count.
  EXPECT_EQ(f.Parser.Scanner->Line, 2);

  // Look-ahead inside an included file sees the included text and leaves the
  // scanner where it was.
  TZELScanner* s = f.Parser.Scanner;
  s->SetSource(u"{$INCLUDE inc.pas} w");
  s->ReadToken();
  EXPECT_EQ(StringToUtf8(s->CurrToken.Text), "x");
  TZELToken t;
  s->PeekToken(t);
  EXPECT_EQ(StringToUtf8(t.Text), "y");
  s->PeekSecondToken(t);
  EXPECT_EQ(StringToUtf8(t.Text), "z");
  s->ReadToken();
  s->ReadToken();
  s->PeekSecondToken(t);  // across the end of the included text
  EXPECT_EQ(StringToUtf8(t.Text), "w");
  s->ReadToken();
  EXPECT_EQ(StringToUtf8(s->CurrToken.Text), "z");
  s->ReadToken();
  EXPECT_EQ(StringToUtf8(s->CurrToken.Text), "w");

  EXPECT_EQ(StringToUtf8(Tokens(f, u"{$I empty}")), "error: File empty not found");
  const std::string cycle = StringToUtf8(Tokens(f, u"{$I self}"));
  EXPECT_NE(cycle.find("error: Include files nested too deeply"), std::string::npos) << cycle.substr(0, 80);
  f.Parser.IncludeFileExt = u".inc";
  EXPECT_EQ(StringToUtf8(Tokens(f, u"{$I empty}")), "error: File empty.inc not found");
}
