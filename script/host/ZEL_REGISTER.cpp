/*
 * Turns Pascal declaration texts into definitions in GlobalDefinitions. TPascalScanner cuts a text
 * into tokens, TPascalParser reads them with CurrToken as its only lookahead and fills the record
 * Definition points to, and the TZELDefinitionList methods append the finished definition. The
 * Register routines add owner lookup, a trial parse and the binding of the native entry. A class
 * has to be registered before its members, and accessors before the property that names them,
 * because each is looked up at the moment of the call. Type aliases, unresolved type names and
 * open-array routine names go into global lists on the way.
 */
#include "script/host/ZEL_REGISTER.h"

#include "script/core/BASE_CONSTS.h"
#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_NATIVE.h"

ZEL_IMPLEMENT_CLASS(TPascalScanner, u"ZEL_REGISTER")
ZEL_IMPLEMENT_CLASS(TPascalParser, u"ZEL_REGISTER")

// Special-token ids of the declaration scanner (the signs the compiler's own
// table has no id for get ids of their own below it).
namespace {
enum : Integer { pcPlus = -1101, pcMinus = -1102, pcEquals = -1103 };
}  // namespace

// Blanks and brace comments restart the loop, so a call ends with one token, a line break
// included, or with a raised failure. Class, id and value are reset first so that nothing of the
// previous token remains in a field that a branch leaves alone.
void TPascalScanner::ReadToken() {
  CurrToken.TokenClass = tcNone;
  CurrToken.Id = 0;
  CurrToken.Value = Variant();
  for (;;) {
    TZELScanner::ReadToken();
    const Char c = ReadChar();
    switch (c) {
      case 8: case 9: case 32:
        continue;
      case 10: case 13:
        ScanLineBreak();
        CurrToken.Text = String(1, c);
        return;
      case u'#':
      case u'\'': {
        // Character codes and quoted parts written side by side are one string.
        String text;
        // Each round starts with CurrChar on the # or quote that opens a part, and the ReadChar at
        // the end moves onto the next opener. For 'ab'#13#10'c' four rounds build one string of
        // five characters.
        for (;;) {
          if (CurrChar == u'#') {
            String digits;
            while (IsDigit(PeekChar(1))) digits += ReadChar();
            if (digits.empty()) RaiseScriptFailure(errIllegalCharacter);
            // Only the low 16 bits of the code are kept: #65 gives A, and so does #65601, since
            // 65601 - 65536 = 65.
            text += Char(StrToInt64(digits) & 0xFFFF);
          } else {
            ScanString(u'\'');
            text += CurrToken.Text;
          }
          if (PeekChar(1) != u'#' && PeekChar(1) != u'\'') break;
          ReadChar();
        }
        CurrToken.Text = text;
        CurrToken.TokenClass = tcString;
        CurrToken.Value = Variant(text);
        return;
      }
      case u'$':
        if (!IsHexDigit(PeekChar(1))) RaiseScriptFailure(errIllegalCharacter);
        ScanHexNumber();
        return;
      case u'(': ScanPunctuation(pcOpenRound); return;
      case u')': ScanPunctuation(pcCloseRound); return;
      case u'+': ScanPunctuation(pcPlus); return;
      case u',': ScanPunctuation(pcComma); return;
      case u'-': ScanPunctuation(pcMinus); return;
      case u':': ScanPunctuation(pcColon); return;
      case u';': ScanPunctuation(pcSemicolon); return;
      case u'=': ScanPunctuation(pcEquals); return;
      case u'[': ScanPunctuation(pcOpenBracket); return;
      case u']': ScanPunctuation(pcCloseBracket); return;
      case u'{':
        // Unterminated comments end at the end of the text.
        while (PeekChar(1) != u'}' && PeekChar(1) != EndChar) {
          const Char k = ReadChar();
          // Line breaks inside a comment still count as lines. In a CR LF pair the CR is passed
          // over and the LF counted, so the pair makes one line.
          if (k == 10 || (k == 13 && PeekChar(1) != 10)) NewLine();
        }
        // At the end of the text nothing is consumed, so the next round meets EndChar and produces
        // the end token.
        if (PeekChar(1) == u'}') ReadChar();
        continue;
      default:
        if (IsDigit(c)) {
          ScanNumber();
          return;
        }
        if (IsLetter(c) || c == u'_') {
          ScanIdentifier();
          return;
        }
        if (c == EndChar) {
          ScanEndOfText();
          return;
        }
        RaiseScriptFailure(errIllegalCharacter);
    }
  }
}

// ---- the parser ------------------------------------------------------------------

TPascalParser::TPascalParser() : Scanner(std::make_unique<TPascalScanner>()) {}
TPascalParser::~TPascalParser() = default;

TZELDefinitionList* TPascalParser::TypeList() const { return Types ? Types : GlobalDefinitions; }

// Only loads the text: CurrToken keeps its old value until Next is called. ParseHeader makes that
// call itself, while ParseProperty and ParseUses expect their first token to be current already,
// as AddProperty arranges.
void TPascalParser::SetText(const String& Text) {
  Scanner->SetSource(Text);
  TypeText.clear();
  GroupCount = 0;
  DynArrayMark = false;
}

// Skips line breaks and other separators, which mean nothing in a declaration. The end-of-text
// token stops the loop whatever its class, since skipping it would keep the loop reading past the
// end.
void TPascalParser::Next() {
  do {
    Scanner->ReadToken();
  } while (Scanner->CurrToken.TokenClass == tcSeparator && Scanner->CurrToken.Id != pcEndOfText);
  CurrToken = Scanner->CurrToken;
}

// The scanner has no keywords, so words such as function or var are recognised here by their
// spelling, without regard to case.
bool TPascalParser::Is(const String& S) const { return SameText(CurrToken.Text, S); }

// Checks the current token without moving past it, so a caller follows up with Next. Where S has
// already been ruled out, as after the method kinds in ParseHeader, the call serves to raise the
// failure with the text that was found.
void TPascalParser::Expect(const String& S) const {
  if (!Is(S)) RaiseScriptFailure(errExpectedButFound, {S, CurrToken.Text});
}

// Unlike Expect, this advances: on return CurrToken is the token after the name.
void TPascalParser::Ident(String& S) {
  if (CurrToken.TokenClass != tcIdentifier) RaiseScriptFailure(errIdentifierExpected);
  S = CurrToken.Text;
  Next();
}

namespace {

// The arrays run in parallel: entry i describes parameter i and the entry after the last parameter
// describes the result, so N is the parameter count plus one.
void SizeArrays(TZELMethodDefinition& D, size_t N) {
  D.ParamTypes.resize(N, 0);
  D.ParamArrayKinds.resize(N, 0);
  D.ParamRecordSizes.resize(N, -1);
  D.ParamTypeNames.resize(N);
  D.ParamNames.resize(N);
  D.ParamByRef.resize(N, false);
}

}  // namespace

// Reads an optional class, the kind, the name, parameters, result type and trailing directives.
// The arrays start at their full 100 entries because the number of parameters is known only after
// the list is read, and SizeArrays cuts them at the end. For function F(A, B: Integer): String
// three entries remain, 0 and 1 for the parameters and 2 for the result. Default values are added
// to those Definition already holds, so it has to come in freshly made.
void TPascalParser::ParseHeader() {
  TZELMethodDefinition& D = *Definition;
  D.ParamCount = 0;
  D.ParamTypes.assign(MaxHeaderParams + 1, 0);
  D.ParamArrayKinds.assign(MaxHeaderParams + 1, 0);
  D.ParamRecordSizes.assign(MaxHeaderParams + 1, -1);
  D.ParamTypeNames.assign(MaxHeaderParams + 1, String());
  D.ParamNames.assign(MaxHeaderParams + 1, String());
  D.ParamByRef.assign(MaxHeaderParams + 1, false);
  SetText(D.Header);
  Next();
  if (Is(u"class")) {
    D.Flags |= dfStatic;
    Next();
  }
  if (Is(u"function")) D.MethodKind = 5;
  else if (Is(u"procedure")) D.MethodKind = 6;
  else if (Is(u"constructor")) D.MethodKind = 2;
  else if (Is(u"destructor")) D.MethodKind = 3;
  else Expect(u"function");
  Next();
  Ident(D.Name);
  if (Is(u"(")) {
    Next();
    if (!Is(u")")) ParseParamGroups();
    Expect(u")");
    Next();
  }
  for (Integer i = 0; i < D.ParamCount; ++i)
    if (D.ParamArrayKinds[size_t(i)] == 22) {
      // RegisterMethod and RegisterRoutine parse a header twice, first into a probe, so the name
      // is added only when the list lacks it.
      if (OpenArrayRoutines && OpenArrayRoutines->IndexOf(D.Name) < 0) OpenArrayRoutines->Add(D.Name);
      break;
    }
  // The result takes the entry just past the parameters. A constructor gives back an object and so
  // gets a by-reference class entry; a procedure or destructor leaves the entry at its defaults.
  const size_t r = size_t(D.ParamCount);
  if (D.MethodKind == 2) {
    D.ParamTypes[r] = typeCLASS;
    D.ParamByRef[r] = true;
  } else if (D.MethodKind == 5) {
    Expect(u":");
    Next();
    TypeText = CurrToken.Text;
    // TypeName keeps the type as written, while ParseType puts the name after alias lookup into
    // ParamTypeNames. With the alias TDateTime=Double, a function returning TDateTime has TypeName
    // TDateTime and the name Double in its result entry.
    D.TypeName = CurrToken.Text;
    ParseType(D.ParamCount);
    D.ParamByRef[r] = true;
    // ParseType clears the mark when it starts, so here it speaks for the result type and not for
    // an earlier parameter.
    if (DynArrayMark) {
      DynArrayMark = false;
      D.ResultIsDynArray = true;
    }
  }
  SizeArrays(D, r + 1);
  // Each round takes one semicolon and the word after it. Words not listed here, such as overload,
  // are passed over without effect, and a text that ends right after a semicolon leaves through
  // the break.
  while (Is(u";")) {
    Next();
    if (Is(u"cdecl")) D.CallConv = ZelCC::ccCDecl;
    else if (Is(u"pascal")) D.CallConv = ZelCC::ccPascal;
    else if (Is(u"stdcall")) D.CallConv = ZelCC::ccStdCall;
    else if (Is(u"safecall")) D.CallConv = ZelCC::ccSafeCall;
    else if (Is(u"virtual") || Is(u"override")) D.Flags |= dfVirtual;
    if (CurrToken.Id == pcEndOfText) break;
    Next();
  }
}

// GroupCount counts groups and not names: A, B: Integer; C: String makes two groups and three
// parameters. AddProperty uses the figure as the number of index groups.
void TPascalParser::ParseParamGroups() {
  GroupCount = 1;
  ParseParamGroup();
  while (Is(u";")) {
    ++GroupCount;
    Next();
    ParseParamGroup();
  }
}

// Only the names are stored here, since the type that follows is not known yet; ParseParamGroup
// fills in the other arrays for the whole group afterwards.
void TPascalParser::ParseNames() {
  TZELMethodDefinition& D = *Definition;
  for (;;) {
    // The arrays hold MaxHeaderParams parameters and the result; a longer list
    // would write past them.
    if (D.ParamCount >= MaxHeaderParams) RaiseScriptFailure(errTooManyParameters);
    ++D.ParamCount;
    Ident(D.ParamNames[size_t(D.ParamCount - 1)]);
    if (!Is(u",")) break;
    Next();
  }
}

// Reads one group, whose names share the modifier and the type. A first parameter named Self that
// stands alone in its group is not counted: it sets HasSelfParam, and entry 0 is wiped so that the
// next group can start there. An out parameter without a type is entered as an interface passed by
// reference.
void TPascalParser::ParseParamGroup() {
  TZELMethodDefinition& D = *Definition;
  bool byRef = false, untypedOut = false;
  if (Is(u"var")) {
    byRef = true;
    Next();
  } else if (Is(u"const")) {
    Next();
  } else if (Is(u"out")) {
    byRef = untypedOut = true;
    Next();
  }
  const Integer first = D.ParamCount;
  // Has to be tested before ParseNames moves past the name.
  const bool isSelf = CurrToken.Text == u"Self";
  ParseNames();
  bool store = true;
  if (isSelf && first == 0 && D.ParamCount == 1) {
    D.HasSelfParam = true;
    D.ParamCount = 0;
    store = false;
  }
  Integer typeId = untypedOut ? typeINTERFACE : 0, arrayKind = 0, recordSize = 0;
  String typeName;
  if (Is(u":")) {
    Next();
    // ParseType writes entry ParamCount; the group's values are copied from there.
    const size_t slot = size_t(store ? first : 0);
    // The slot is the group's first entry. For names in entries 2 to 4 the type is resolved into
    // entry 2, and the loop below writes it to all three.
    ParseType(Integer(slot));
    typeId = D.ParamTypes[slot];
    arrayKind = D.ParamArrayKinds[slot];
    typeName = D.ParamTypeNames[slot];
    recordSize = D.ParamRecordSizes[slot];
    if (!store) {
      D.ParamTypes[slot] = 0;
      D.ParamArrayKinds[slot] = 0;
      D.ParamTypeNames[slot].clear();
      D.ParamRecordSizes[slot] = -1;
      D.ParamNames[slot].clear();
    }
  }
  if (store)
    for (Integer i = first; i < D.ParamCount; ++i) {
      const size_t k = size_t(i);
      D.ParamTypes[k] = typeId;
      D.ParamArrayKinds[k] = arrayKind;
      D.ParamTypeNames[k] = typeName;
      D.ParamByRef[k] = byRef;
      D.ParamRecordSizes[k] = recordSize;
    }
  if (Is(u"=")) {
    Next();
    ParseDefault();
  }
}

namespace {

struct TLimit {
  const Char* Type;
  Variant Low, High;
};

// The values behind Low(T) and High(T) in a default. The smallest Integer is written as a
// difference because 2147483648 alone does not fit an Integer.
const std::vector<TLimit>& Limits() {
  static const std::vector<TLimit> limits = {
      {u"integer", Variant(Integer(-2147483647 - 1)), Variant(Integer(2147483647))},
      {u"byte", Variant(Byte(0)), Variant(Byte(255))},
      {u"smallint", Variant(SmallInt(-32768)), Variant(SmallInt(32767))},
      {u"shortint", Variant(ShortInt(-128)), Variant(ShortInt(127))},
      {u"char", Variant(String(1, Char(0))), Variant(String(1, Char(255)))},
      {u"word", Variant(Word(0)), Variant(Word(65535))},
      {u"cardinal", Variant(LongWord(0)), Variant(LongWord(4294967295u))},
  };
  return limits;
}

// Double and Int64 keep their kind, as does an Integer whose negative still fits; other kinds are
// negated as a Double.
Variant Negated(const Variant& V) {
  if (V.VType == varDouble) return Variant(-V.VDouble);
  if (V.VType == varInt64) return Variant(-V.VInt64);
  // -(-2147483648) does not fit an Integer.
  if (V.VType == varInteger) return V.VInteger == (-2147483647 - 1) ? Variant(-Int64(V.VInteger)) : Variant(-V.VInteger);
  return Variant(-VarToDouble(V));
}

}  // namespace

// Appends the value after the equals sign to DefaultValues. The first token decides the form: a
// minus before a number, Low or High of a type, a set in brackets, or a single literal or word. An
// identifier other than True, False and nil is kept as its text, with no lookup.
void TPascalParser::ParseDefault() {
  TZELMethodDefinition& D = *Definition;
  if (Is(u"-")) {
    Next();
    if (CurrToken.TokenClass != tcInteger && CurrToken.TokenClass != tcFloat)
      RaiseScriptFailure(errConstantExpected);
    D.DefaultValues.Add(Negated(CurrToken.Value));
    Next();
    return;
  }
  if (CurrToken.TokenClass == tcIdentifier && (Is(u"Low") || Is(u"High"))) {
    const bool low = Is(u"Low");
    Next();
    Expect(u"(");
    Next();
    String t;
    Ident(t);
    Expect(u")");
    Next();
    for (const TLimit& l : Limits())
      if (SameText(t, l.Type)) {
        D.DefaultValues.Add(low ? l.Low : l.High);
        break;
      }
    return;
  }
  // A set is kept as text without its blanks: [fsBold, fsItalic] becomes [fsBold,fsItalic]. String
  // elements get their quotes back, because the token text comes without them.
  if (Is(u"[")) {
    String text = u"[";
    Next();
    while (!Is(u"]")) {
      // The loop condition has just ruled out the closing bracket, so Expect raises here;
      // otherwise the loop would go round forever on the end token.
      if (CurrToken.Id == pcEndOfText) Expect(u"]");
      text += CurrToken.TokenClass == tcString ? u"'" + CurrToken.Text + u"'" : CurrToken.Text;
      Next();
    }
    Next();
    D.DefaultValues.Add(Variant(text + u"]"));
    return;
  }
  if (CurrToken.TokenClass != tcInteger && CurrToken.TokenClass != tcFloat && CurrToken.TokenClass != tcString &&
      CurrToken.TokenClass != tcIdentifier)
    RaiseScriptFailure(errConstantExpected);
  // Words such as True, False and nil have no literal value of their own.
  Variant v = CurrToken.Value;
  if (CurrToken.TokenClass == tcIdentifier) {
    if (Is(u"True")) v = Variant(true);
    else if (Is(u"False")) v = Variant(false);
    else if (Is(u"nil")) v = Variant();
    else v = Variant(CurrToken.Text);
  }
  D.DefaultValues.Add(v);
  Next();
}

// Tries the name in a fixed order: alias, array of, zelarray, engine type, RTTI type, class. A
// name found nowhere is still accepted, so that a header may mention a class registered later: it
// is noted in UnresolvedTypeNames and its type id is chosen from the name alone.
void TPascalParser::ParseType(Integer Entry) {
  TZELMethodDefinition& D = *Definition;
  const size_t k = size_t(Entry);
  DynArrayMark = false;
  D.ParamRecordSizes[k] = -1;
  D.ParamArrayKinds[k] = 0;
  String t;
  Ident(t);
  if (t.size() > 255) t.resize(255);
  // One lookup is enough, because AddTypeAlias stores the end of a chain and not its next link.
  String alias = FindTypeAlias(t, true);
  if (!alias.empty()) t = alias;
  if (SameText(t, u"array")) {
    D.ParamArrayKinds[k] = 22;
    // Nested arrays are folded together: array of array of Integer leaves the name Integer and the
    // same kind 22 as a single array of.
    do {
      Expect(u"of");
      Next();
      Ident(t);
    } while (SameText(t, u"array"));
    if (SameText(t, u"const")) t = u"TVarRec";
  }
  D.ParamTypeNames[k] = t;
  if (SameText(t, u"zelarray")) {
    D.ParamTypes[k] = typeARRAY;
    D.ParamArrayKinds[k] = 15;
    return;
  }
  const Integer engine = TypeIdOf(t);
  if (engine >= 0) {
    D.ParamTypes[k] = engine;
    return;
  }
  Integer id = typeCLASS;
  TZELDefinitionList* L = TypeList();
  if (TZELRTTITypeDefinition* r = L ? L->FindRTTITypeByName(t) : nullptr) {
    id = r->EngineTypeId;
  } else if (TZELClassDefinition* c = L ? L->FindClass(t) : nullptr) {
    // Kind 3 is passed as an Integer and kind 4 as an interface. Kind 6 keeps the class id and
    // raises DynArrayMark, which ParseHeader turns into ResultIsDynArray.
    if (c->ClassKind == 3) id = typeINTEGER;
    else if (c->ClassKind == 6) DynArrayMark = true;
    else if (c->ClassKind == 4) id = typeINTERFACE;
    D.ParamRecordSizes[k] = c->RecordSize;
  } else {
    const String up = UpperCase(t);
    if (UnresolvedTypeNames && UnresolvedTypeNames->IndexOf(up) < 0) UnresolvedTypeNames->Add(up);
    if (SameText(t, u"IInterface")) id = typeINTERFACE;
    else if (up.find(u"CLASS") != String::npos) id = typeCLASSREF;
  }
  D.ParamTypes[k] = id;
}

// Expects the word property as the current token. The specifiers may come in any order, and
// ReadName and WriteName stay empty when theirs is absent. IsDefault comes from the word after the
// semicolon, as in property Items[I: Integer]: TItem read Get write Put; default; and not from a
// default among the specifiers.
void TPascalParser::ParseProperty(String& ReadName, String& WriteName, String& PropName, TZELDefinitionList* List,
                                  bool& IsDefault) {
  ReadName.clear();
  WriteName.clear();
  IsDefault = false;
  GroupCount = 0;
  Expect(u"property");
  Next();
  Ident(PropName);
  if (Is(u"[")) {
    Next();
    // The index groups are read into a scratch definition so that their type
    // names resolve; it never joins the list.
    auto scratch = std::make_unique<TZELMethodDefinition>();
    scratch->List = List;
    SizeArrays(*scratch, MaxHeaderParams + 1);
    // Definition points to a local object during this parse, so it is put back on both ways out; a
    // raised failure would otherwise leave it dangling.
    TZELMethodDefinition* saved = Definition;
    Definition = scratch.get();
    try {
      ParseParamGroups();
    } catch (...) {
      Definition = saved;
      throw;
    }
    Definition = saved;
    Expect(u"]");
    Next();
  }
  Expect(u":");
  Next();
  TypeText = CurrToken.Text;
  String typeName;
  Ident(typeName);
  while (!Is(u";") && CurrToken.Id != pcEndOfText) {
    String word;
    if (Is(u"nodefault")) {
      Next();
    } else if (Is(u"read")) {
      Next();
      Ident(ReadName);
    } else if (Is(u"write")) {
      Next();
      Ident(WriteName);
    } else if (Is(u"index") || Is(u"stored") || Is(u"default") || Is(u"implements")) {
      Next();
      Ident(word);
    } else {
      Expect(u"implements");
    }
  }
  if (Is(u";")) {
    Next();
    IsDefault = Is(u"default");
  }
}

void TPascalParser::ParseUses(TStrings* Names) {
  Expect(u"uses");
  Next();
  for (;;) {
    String name;
    Ident(name);
    Names->Add(name);
    if (Is(u",")) {
      Next();
      continue;
    }
    Expect(u";");
    break;
  }
}

// ---- type aliases ------------------------------------------------------------------

namespace {

String AliasName(const String& Entry) { return Entry.substr(0, Entry.find(u'=')); }
String AliasTarget(const String& Entry) {
  const size_t p = Entry.find(u'=');
  return p == String::npos ? String() : Entry.substr(p + 1);
}

}  // namespace

// Stores Name with the end of Target's alias chain. With LongWord=Cardinal in the list, adding
// DWord for LongWord stores DWord=Cardinal. The chain is followed only now, so an alias has to be
// added after those its target depends on.
void AddTypeAlias(const String& Name, const String& Target) {
  if (!TypeAliases) return;
  String t = Target;
  // An alias chain that loops back would never end; each name is followed once.
  std::vector<String> seen;
  for (;;) {
    String next = FindTypeAlias(t, true);
    if (next.empty()) break;
    bool looped = false;
    for (const String& s : seen) looped = looped || SameText(s, next);
    if (looped) break;
    seen.push_back(t);
    t = next;
  }
  TypeAliases->Add(Name + u"=" + t);
}

// The first match wins, so a later entry for the same name has no effect. An empty result means
// that there is no alias, or no list at all.
String FindTypeAlias(const String& Name, bool IgnoreCase) {
  if (!TypeAliases) return String();
  for (Integer i = 0; i < TypeAliases->Count(); ++i) {
    const String e = TypeAliases->Strings(i);
    const String n = AliasName(e);
    if (IgnoreCase ? SameText(n, Name) : n == Name) return AliasTarget(e);
  }
  return String();
}

// ---- list operations that read declaration texts -------------------------------------

TZELMethodDefinition* TZELDefinitionList::AddMethodFromHeader(const String& Header, void* Address, bool IsRoutine,
                                                             TZELClassDefinition* Owner) {
  // The definition is owned here until the parse has succeeded, so a failure in ParseHeader
  // destroys it before it reaches the list.
  auto d = std::make_unique<TZELMethodDefinition>();
  d->Kind = dkMethod;
  d->List = this;
  // A double underscore anywhere in the header sets this; a first parameter named Self sets it
  // too, during the parse.
  d->HasSelfParam = Header.find(u"__") != String::npos;
  d->Header = Header;
  TPascalParser parser;
  parser.Types = this == GlobalDefinitions || !GlobalDefinitions ? this : GlobalDefinitions;
  parser.Definition = d.get();
  parser.ParseHeader();
  d->Address = Address;
  if (IsRoutine) {
    d->IsRoutine = true;
    d->Flags |= dfStatic;
  }
  d->Owner = Owner;
  return static_cast<TZELMethodDefinition*>(AppendDefinition(d.release()));
}

TZELMethodDefinition* TZELDefinitionList::AddMethod(TClass HostClass, const String& Header, void* Address) {
  TZELMethodDefinition* d = AddMethodFromHeader(Header, Address, false, FindClassByHost(HostClass));
  d->HostClass = HostClass;
  return d;
}

// A constructor is entered under two more names so that scripts can also call it by them: for
// class TFoo with constructor Create the list receives Create, TFoo and New, in that order and
// with the same default values.
TZELMethodDefinition* TZELDefinitionList::AddWrapperMethod(TClass HostClass, const String& Header, void* Address) {
  TZELMethodDefinition* d = AddMethod(HostClass, Header, Address);
  d->IsWrapper = true;
  if (d->MethodKind == 2 && HostClass) {
    for (const String& name : {String(HostClass->Name), String(u"New")}) {
      TZELMethodDefinition* c = d->Clone();
      c->Name = name;
      c->IsWrapper = true;
      c->Flags = d->Flags;
      for (Integer i = 0; i < d->DefaultValues.Count(); ++i) {
        Variant v;
        // DefaultValues.Get counts from 1, hence i + 1.
        d->DefaultValues.Get(i + 1, v);
        c->DefaultValues.Add(v);
      }
      AppendDefinition(c);
    }
  }
  return d;
}

// Accessor names are looked up among the methods of the class first and then among the host
// fields. When the reader's declared type is TWndMethod, nothing is added and the result is null,
// which RegisterProperty passes on to its caller.
TZELPropertyDefinition* TZELDefinitionList::AddProperty(TClass HostClass, const String& Declaration) {
  TZELClassDefinition* owner = FindClassByHost(HostClass);
  TPascalParser parser;
  parser.Types = this;
  parser.SetText(Declaration);
  parser.Next();
  String readName, writeName, propName;
  bool isDefault = false;
  parser.ParseProperty(readName, writeName, propName, this, isDefault);
  const String className = owner ? owner->Name : String();
  auto accessor = [&](const String& Name) -> TZELMethodDefinition* {
    if (Name.empty()) return nullptr;
    if (TZELMethodDefinition* m = FindMethod(className, Name)) return m;
    return static_cast<TZELMethodDefinition*>(FindHostField(Name));
  };
  TZELMethodDefinition* reader = accessor(readName);
  TZELMethodDefinition* writer = accessor(writeName);
  if (reader && SameText(reader->TypeName, u"TWndMethod")) return nullptr;
  auto d = std::make_unique<TZELPropertyDefinition>();
  d->Kind = dkProperty;
  d->Name = propName;
  d->Owner = owner;
  d->Declaration = Declaration;
  d->PropTypeName = parser.TypeText;
  d->IndexGroupCount = parser.GroupCount;
  d->ReadMethod = reader;
  d->WriteMethod = writer;
  d->HostClass = HostClass;
  if (isDefault) d->Flags |= dfDefaultProperty;
  return static_cast<TZELPropertyDefinition*>(AppendDefinition(d.release()));
}

// ---- registration routines -----------------------------------------------------------

namespace {

// Null stands for the global namespace. An index outside the list, or one of a record that is
// neither class nor namespace, raises instead of giving a wrong owner.
TZELClassDefinition* OwnerAt(Integer OwnerIndex) {
  if (OwnerIndex == -1) return nullptr;
  if (OwnerIndex < 0 || OwnerIndex >= GlobalDefinitions->Count())
    throw Exception(errErrorInGetRecordByIndex);
  auto* d = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(OwnerIndex));
  if (!d) throw Exception(errErrorInGetRecordByIndex);
  return d;
}

// A natively called method converts its arguments into a fixed number of slots:
// more parameters are refused here rather than overflowing them at the first call.
void CheckNativeArity(const TZELMethodDefinition& D) {
  if (D.ParamCount > MaxNativeParams) RaiseScriptFailure(errTooManyParameters);
}

}  // namespace

Integer RegisterNamespace(const String& Name, Integer OwnerIndex, Integer UserData) {
  TZELClassDefinition* d = GlobalDefinitions->AddNamespace(Name, OwnerAt(OwnerIndex));
  d->UserData = UserData;
  return d->Index;
}

Integer RegisterClassType(TClass Class, Integer OwnerIndex, Integer UserData) {
  if (!Class) throw Exception(errInternalError);
  if (TObject::ClassInheritsFrom(Class, TPersistent::StaticClass())) RegisterClass(Class);
  TZELClassDefinition* d = GlobalDefinitions->AddClass(Class, OwnerAt(OwnerIndex));
  d->UserData = UserData;
  const String name = String(Class->Name);
  // A header parsed before this class existed took a type name containing CLASS for a class
  // reference. If a class named TMyClass is registered now, earlier parameters of that type change
  // from typeCLASSREF to typeCLASS.
  if (UpperCase(name).find(u"CLASS") != String::npos)
    for (Integer i = 0; i < GlobalDefinitions->Count(); ++i) {
      auto* m = dynamic_cast<TZELMethodDefinition*>(GlobalDefinitions->Records(i));
      if (!m) continue;
      for (size_t k = 0; k < m->ParamTypeNames.size() && k < m->ParamTypes.size(); ++k)
        if (SameText(m->ParamTypeNames[k], name)) m->ParamTypes[k] = typeCLASS;
    }
  return d->Index;
}

Integer RegisterRTTIType(PTypeInfo TypeInfo, Integer UserData) {
  TZELDefinition* d = GlobalDefinitions->AddRTTIType(TypeInfo);
  if (!d) throw Exception(errInternalError);
  d->UserData = UserData;
  return d->Index;
}

TZELMethodDefinition* RegisterMethod(TClass Class, const String& Header, std::shared_ptr<TZELInvoker> Entry,
                                     bool IsWrapper, Integer UserData) {
  // Parsed once to check before anything joins the list.
  TPascalParser parser;
  auto probe = std::make_unique<TZELMethodDefinition>();
  probe->Header = Header;
  parser.Definition = probe.get();
  parser.ParseHeader();
  CheckNativeArity(*probe);
  if (Entry) CheckInvokerFits(*Entry, *probe);
  // The raw pointer serves as the key in the loop below, while Invoker shares ownership of the
  // entry. The definition was just appended, so the records from its index on are itself and its
  // clones, even when the address is null.
  void* address = Entry.get();
  TZELMethodDefinition* d = IsWrapper ? GlobalDefinitions->AddWrapperMethod(Class, Header, address)
                                      : GlobalDefinitions->AddMethod(Class, Header, address);
  // The constructor clones of a wrapper follow d in the list and share its entry.
  for (Integer i = d->Index; i < GlobalDefinitions->Count(); ++i)
    if (auto* m = dynamic_cast<TZELMethodDefinition*>(GlobalDefinitions->Records(i)); m && m->Address == address) {
      m->Invoker = Entry;
      m->UserData = UserData;
    }
  return d;
}

TZELPropertyDefinition* RegisterProperty(TClass Class, const String& Declaration, Integer UserData) {
  TZELPropertyDefinition* d = GlobalDefinitions->AddProperty(Class, Declaration);
  if (d) d->UserData = UserData;
  return d;
}

TZELMethodDefinition* RegisterRoutine(const String& Header, std::shared_ptr<TZELInvoker> Entry, Integer OwnerIndex,
                                      Integer UserData) {
  TZELClassDefinition* owner = OwnerAt(OwnerIndex);
  TPascalParser parser;
  auto probe = std::make_unique<TZELMethodDefinition>();
  probe->Header = Header;
  parser.Definition = probe.get();
  parser.ParseHeader();
  CheckNativeArity(*probe);
  if (Entry) CheckInvokerFits(*Entry, *probe);
  // The raw pointer has to be taken before Entry is moved into Invoker, which keeps the object
  // alive. A routine has no clones, so no second holder is needed.
  TZELMethodDefinition* d = GlobalDefinitions->AddMethodFromHeader(Header, Entry.get(), true, owner);
  d->Invoker = std::move(Entry);
  d->UserData = UserData;
  return d;
}

TZELMethodDefinition* RegisterStdRoutine(const String& Name, TZELStdRoutine Callback, Integer ParamCount,
                                         Integer OwnerIndex, Integer UserData) {
  TZELMethodDefinition* d = GlobalDefinitions->AddStdRoutine(Name, Callback, true, OwnerAt(OwnerIndex), ParamCount);
  d->UserData = UserData;
  return d;
}

TZELMethodDefinition* RegisterStdRoutineEx(const String& Name, TZELStdRoutine Callback, Integer ParamCount,
                                           const std::vector<Integer>& TypeIds, const std::vector<bool>& ByRefs,
                                           Integer OwnerIndex, Integer UserData) {
  // Checked before the definition is added, so a refused call leaves nothing
  // half-built in the list.
  const Integer n = ParamCount == -1 ? Integer(TypeIds.size()) - 1 : ParamCount;
  // Both lists carry the result as an extra last entry. With ParamCount -1 the number comes from
  // TypeIds: three ids mean two parameters and a result, and ByRefs then needs at least three
  // entries. An empty TypeIds gives n = -1 and is refused.
  if (n < 0 || Integer(TypeIds.size()) != n + 1 || Integer(ByRefs.size()) < n + 1)
    throw Exception(errIncorrectParamsInRegisterStdRoutineEx);
  TZELClassDefinition* owner = OwnerAt(OwnerIndex);
  TZELMethodDefinition* d = GlobalDefinitions->AddStdRoutine(Name, Callback, true, owner, ParamCount);
  d->UserData = UserData;
  d->ParamTypes.assign(TypeIds.begin(), TypeIds.end());
  d->ParamByRef.assign(ByRefs.begin(), ByRefs.begin() + n + 1);
  d->ParamArrayKinds.assign(size_t(n + 1), 0);
  d->ParamTypeNames.assign(size_t(n + 1), String());
  d->ParamNames.assign(size_t(n + 1), String());
  d->ParamRecordSizes.clear();
  return d;
}

TZELConstantDefinition* RegisterIntConstant(const String& Name, Integer Value, Integer OwnerIndex, Integer UserData) {
  TZELConstantDefinition* d = GlobalDefinitions->AddConstant(Name, Variant(Value), OwnerAt(OwnerIndex), true, 0);
  d->UserData = UserData;
  return d;
}

TZELConstantDefinition* RegisterVariantConstant(const String& Name, const Variant& Value, Integer OwnerIndex,
                                                Integer UserData) {
  TZELConstantDefinition* d = GlobalDefinitions->AddConstant(Name, Value, OwnerAt(OwnerIndex), true, 0);
  d->UserData = UserData;
  return d;
}

namespace {
// One value for the whole process and not one per thread, so the lock has to be held from setting
// it until the wrapper has read it.
TObject* GCurrentSelf = nullptr;
}  // namespace

TObject* CurrentSelf() { return GCurrentSelf; }
void SetCurrentSelf(TObject* Instance) { GCurrentSelf = Instance; }
