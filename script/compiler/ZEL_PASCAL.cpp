/*
 * Compiles zelPascal source in a single pass: the tokenizer cuts the text into tokens and a
 * recursive-descent parser writes instructions to Code while it reads, with no syntax tree between
 * them. Statements call the expression levels, which hand back the id of the symbol that holds the
 * value. Reading a name can already enter it into the symbol table, so DeclMode has to be set
 * before the ReadToken that fetches a declared name, and a name that turns out to be unwanted is
 * taken off the end of the table while NewIdentCreated still refers to it. Levels, UsingStack and
 * the two parallel forward lists carry the open scopes and unfinished declarations from one method
 * to another. Several choices made here, such as object creation, casts and overloads, are settled
 * later by the linker, which depends on the exact instruction patterns produced.
 */
#include "script/compiler/ZEL_PASCAL.h"

#include <algorithm>

ZEL_IMPLEMENT_CLASS(TZELPascalScanner, u"ZEL_PASCAL")
ZEL_IMPLEMENT_CLASS(TZELPascalParser, u"ZEL_PASCAL")

// ---- tokenizer -------------------------------------------------------------------

bool TZELPascalScanner::Extend(Char Next, const Char* Text, Integer Id) {
  // Works on a token that a one-character builder has just finished, replacing its text and code
  // but keeping its token class. For ":=" ReadToken first builds the colon, then this call sees
  // "=", consumes it and turns the token into OP_ASSIGN. When the next character differs nothing
  // is consumed, so a caller can try another ending, as "<" does with "=" and then ">".
  if (PeekChar(1) != Next) return false;
  ReadChar();
  CurrToken.Text = Text;
  CurrToken.Id = Id;
  return true;
}

// Stops in front of the line break instead of consuming it, so the main loop meets the break
// itself and ScanLineBreak gets to handle it.
void TZELPascalScanner::SkipToLineEnd() {
  while (PeekChar(1) != 10 && PeekChar(1) != 13 && PeekChar(1) != EndChar) ReadChar();
}

// Brace comments do not nest: the first closing brace ends the comment. An unclosed comment stops
// in front of the end mark, which leaves that character for ReadToken to turn into the end-of-text
// token.
void TZELPascalScanner::SkipBraceComment() {
  for (;;) {
    Char c = PeekChar(1);
    if (c == EndChar) return;
    ReadChar();
    if (c == u'}') return;
    // Called for each character of the comment, not just for breaks, so that a comment spanning
    // several lines still advances the line count.
    SkipLineBreak();
  }
}

// Appends a run of character codes, and a quoted string directly after it, to Text. CurrChar must
// be the "#" on entry. The source #$41#$42'c' adds "A", then "B", then "c", giving "ABc". The
// builders used here leave their own results in CurrToken, so the caller has to fill in its text,
// value and class again afterwards.
void TZELPascalScanner::ScanCharCodes(String& Text) {
  for (;;) {
    ReadChar();
    ScanHexNumber();
    // The mask keeps the low 16 bits, one Char: a code of $10041 ends up as $0041.
    Text += Char(CurrToken.Value.AsInteger() & 0xFFFF);
    if (PeekChar(1) != u'#') break;
    ReadChar();
  }
  if (PeekChar(1) == u'\'') {
    // ScanString puts its result into CurrToken.Text, so the codes gathered so far are set aside
    // and joined in front of it.
    ReadChar();
    String head = Text;
    ScanString(u'\'');
    Text = head + CurrToken.Text;
  }
}

// Maps an operator spelled as a word to its opcode, ignoring case. The answer 0 means "not an
// operator" and ReadToken tests it as a condition, so an opcode of value 0 could not be listed
// here.
static TZelOpcode WordOperator(const String& W) {
  static const struct {
    const Char* Word;
    TZelOpcode Op;
  } words[] = {{u"mod", OP_MOD},      {u"div", OP_DIV},        {u"and", OP_AND},         {u"or", OP_OR},
               {u"xor", OP_XOR},      {u"shl", OP_LEFT_SHIFT}, {u"shr", OP_RIGHT_SHIFT}, {u"in", OP_IN_SET},
               {u"as", OP_TYPE_CAST}, {u"is", OP_IS},          {u"not", OP_NOT}};
  // A quick way out for ordinary identifiers. The words of the table have two or three letters;
  // adding a longer one means raising this limit, or it would not be found.
  if (W.size() > 3) return 0;
  for (const auto& w : words)
    if (SameText(W, w.Word)) return w.Op;
  return 0;
}

// Loops until a character yields a token. Blanks, comments, directives and the script tags leave
// the class at tcNone, which sends the loop round again, while the builders of real tokens set a
// class and end it.
void TZELPascalScanner::ReadToken() {
  TZELScanner::ReadToken();
  // A token put back earlier is served before more text is read. ParseClassBody relies on this to
  // have the name of a nested class read a second time. An empty text means that nothing is
  // pending, so the text is cleared once the token is handed out.
  if (!PendingToken.Text.empty()) {
    CurrToken = PendingToken;
    PendingToken.Text.clear();
    return;
  }
  for (;;) {
    Char c = ReadChar();
    // The class is the loop's exit test, so the value left by the previous token has to go before
    // the next character is examined.
    CurrToken.TokenClass = tcNone;
    CurrToken.Id = 0;
    switch (c) {
      case 8:
      case 9:
      case 10:
      case 13:
      case u' ':
        ScanLineBreak();
        break;
      case u'"':
        ScanString(c);
        break;
      case u'#':
        // "#!" starts a line that is skipped like a comment; a "#" followed by something else
        // begins a string made of character codes.
        if (PeekChar(1) == u'!') {
          SkipToLineEnd();
        } else {
          String text;
          ScanCharCodes(text);
          CurrToken.Text = text;
          CurrToken.Value = Variant(text);
          CurrToken.TokenClass = tcString;
          // With InScript at 1 a later "<" is read as a comparison operator and not as the start
          // of template text.
          InScript = 1;
        }
        break;
      case u'$':
        ScanHexNumber();
        break;
      case u'%':
      case u'?':
        // These two characters can close a script part, "%>" or "?>", so outside script they are
        // illegal. After the close InScript returns to 0 and the text that follows is scanned as
        // template text.
        if (InScript == 0) RaiseScriptFailure(u"Illegal character");
        if (PeekChar(1) == u'>') {
          InScript = 0;
          ReadChar();
          ScanTemplateText(String());
        }
        break;
      case u'\'':
        ScanString(c);
        if (PeekChar(1) == u'#') {
          String text = CurrToken.Text;
          // A quoted string with codes attached is one token: 'a'#$42 gives "aB". Value and class
          // are set again below because reading the code stored a number in the same token.
          ReadChar();
          ScanCharCodes(text);
          CurrToken.Text = text;
          CurrToken.Value = Variant(text);
          CurrToken.TokenClass = tcString;
        }
        break;
      case u'(':
        ScanPunctuation(pcOpenRound);
        break;
      case u')':
        ScanPunctuation(pcCloseRound);
        break;
      case u'[':
        ScanPunctuation(pcOpenBracket);
        break;
      case u']':
        ScanPunctuation(pcCloseBracket);
        break;
      case u';':
        ScanPunctuation(pcSemicolon);
        break;
      case u',':
        ScanPunctuation(pcComma);
        break;
      case u'*':
        ScanOperator(OP_MULT);
        break;
      case u'+':
        ScanOperator(OP_PLUS);
        break;
      case u'-':
        ScanOperator(OP_MINUS);
        break;
      case u'=':
        ScanOperator(OP_EQ);
        break;
      case u'.':
        ScanPunctuation(pcPeriod);
        Extend(u'.', u"..", pcRange);
        break;
      case u'/':
        if (PeekChar(1) == u'/')
          SkipToLineEnd();
        else
          ScanOperator(OP_DIVIDE);
        break;
      case u':':
        ScanPunctuation(pcColon);
        Extend(u'=', u":=", OP_ASSIGN);
        break;
      case u'<':
        // The meaning of "<" depends on the mode. Inside script it is an operator, extended to
        // "<=" or "<>" when the next character fits. Outside it opens a script part with "<?zel"
        // or "<%", or begins template text when a letter or "!" follows; other characters after it
        // are an error.
        if (InScript == 1) {
          ScanOperator(OP_LT);
          if (!Extend(u'=', u"<=", OP_LE)) Extend(u'>', u"<>", OP_NE);
        } else if (PeekChar(1) == u'?') {
          ReadChar();
          ReadChar();
          if (!IsLetter(CurrChar) && CurrChar != u'_') RaiseScriptFailure(u"Illegal character");
          ScanIdentifier();
          if (!SameText(CurrToken.Text, u"zel")) RaiseScriptFailure(u"Illegal character");
          // ScanIdentifier has made a token of the tag's name. Resetting the class drops it, so
          // the parser receives nothing for the tag and the loop goes on with the script behind
          // it.
          CurrToken.TokenClass = tcNone;
          InScript = 1;
        } else if (PeekChar(1) == u'%') {
          ReadChar();
          InScript = 1;
          if (PeekChar(1) == u'=') {
            ReadChar();
            // "<%=" stands for a print statement: the tag itself gives no token, but the word
            // "print" is queued, so that "<%= x" reaches the parser as "print x".
            PendingToken = TZELToken();
            PendingToken.Text = u"print";
            PendingToken.TokenClass = tcIdentifier;
            PendingToken.Position = Pos;
          }
        } else if (PeekChar(1) == u'!' || IsLetter(PeekChar(1))) {
          ScanTemplateText(u"<");
        } else {
          RaiseScriptFailure(u"Illegal character");
        }
        break;
      case u'>':
        ScanOperator(OP_GT);
        Extend(u'=', u">=", OP_GE);
        break;
      case u'@':
        ScanPunctuation(pcAt);
        break;
      case u'^':
        ScanOperator(OP_GET_TERMINAL);
        break;
      case u'{':
        if (PeekChar(1) == u'$' && !Peeking)
          ScanDirective(u'{', u'$');
        else
          SkipBraceComment();
        break;
      case EndChar:
        ScanEndOfText();
        break;
      default:
        if (IsDigit(c)) {
          ScanNumber();
          break;
        }
        if (IsLetter(c) || c == u'_') {
          // A word is scanned as an identifier first and then checked against the operator words.
          // A hit becomes tcSpecial with the opcode as its id, the form that "+" or "*" has, so
          // the expression levels treat "div" and "/" alike.
          ScanIdentifier();
          if (TZelOpcode op = WordOperator(CurrToken.Text)) {
            CurrToken.TokenClass = tcSpecial;
            CurrToken.Id = op;
          }
          break;
        }
        RaiseScriptFailure(u"Illegal character");
    }
    if (CurrToken.TokenClass != tcNone) return;
    // A pending "print" made by "<%=" is the next token.
    if (!PendingToken.Text.empty()) {
      CurrToken = PendingToken;
      PendingToken.Text.clear();
      return;
    }
  }
}

// ---- parser: set-up and tokens ------------------------------------------------------

static const Char* const PascalKeywords[] = {u"AND",
                                             u"ARRAY",
                                             u"AS",
                                             u"BEGIN",
                                             u"BREAK",
                                             u"CASE",
                                             u"CLASS",
                                             u"CONST",
                                             u"CONSTRUCTOR",
                                             u"CONTINUE",
                                             u"DESTRUCTOR",
                                             u"DIV",
                                             u"DO",
                                             u"ELSE",
                                             u"END",
                                             u"ENUM",
                                             u"EXCEPT",
                                             u"EXIT",
                                             u"EXTERNAL",
                                             u"HALT",
                                             u"FINALLY",
                                             u"FOR",
                                             u"FORWARD",
                                             u"FUNCTION",
                                             u"GOTO",
                                             u"IF",
                                             u"IN",
                                             u"INHERITED",
                                             u"LABEL",
                                             u"NAMESPACE",
                                             u"NEW",
                                             u"NOT",
                                             u"MOD",
                                             u"ON",
                                             u"OF",
                                             u"OPERATOR",
                                             u"OR",
                                             u"OVERRIDE",
                                             u"PROCEDURE",
                                             u"PROGRAM",
                                             u"PRIVATE",
                                             u"PRINT",
                                             u"PRINTLN",
                                             u"PUBLIC",
                                             u"PROPERTY",
                                             u"RAISE",
                                             u"RECORD",
                                             u"REDUCED",
                                             u"STATIC",
                                             u"REPEAT",
                                             u"SHL",
                                             u"SHR",
                                             u"THEN",
                                             u"TO",
                                             u"TRY",
                                             u"TYPE",
                                             u"VAR",
                                             u"UNTIL",
                                             u"USES",
                                             u"VIRTUAL",
                                             u"WHILE",
                                             u"WITH",
                                             u"XOR",
                                             u"IS",
                                             u"UNIT",
                                             u"INTERFACE",
                                             u"IMPLEMENTATION",
                                             u"INITIALIZATION",
                                             u"FINALIZATION",
                                             u"OVERLOAD"};
// Ties the list to its expected size, so a word added or removed without updating the number stops
// the build.
static_assert(sizeof(PascalKeywords) / sizeof(PascalKeywords[0]) == 70);

TZELPascalParser::TZELPascalParser() {
  Scanner = new TZELPascalScanner(this);
  // These settings shape later output: InitArrays makes CompileStaticArray add the loops that fill
  // a new array.
  UpCase = true;
  InitArrays = true;
  LanguageName = u"zelPascal";
  FileExtension = u".pas";
  for (const Char* k : PascalKeywords) Keywords.insert(k);
  // The three groups define precedence, loosest first. As "as", "is" and "in" rank with the
  // comparisons, "a + b as T" casts the sum. As "and" ranks with "*", the source "x > 0 and y > 0"
  // takes "0 and y" together first; comparisons joined by "and" need round brackets.
  RelationalOps = {OP_EQ, OP_NE, OP_GT, OP_LT, OP_GE, OP_LE, OP_IS, OP_IN_SET, OP_TYPE_CAST};
  AdditiveOps = {OP_PLUS, OP_MINUS, OP_OR, OP_XOR};
  MultiplicativeOps = {OP_MULT, OP_DIVIDE, OP_DIV, OP_MOD, OP_AND, OP_RIGHT_SHIFT, OP_LEFT_SHIFT};
}

// The lists hold symbol ids and code positions that belong to one compilation and would point at
// unrelated entries in the next. ForwardDecls and ForwardPositions are parallel and have to be
// emptied together.
void TZELPascalParser::Reset() {
  TZELParser::Reset();
  ForwardDecls.clear();
  ForwardPositions.clear();
  EnumTypes.clear();
  ConstIds.clear();
  InInterface = false;
}

// The standard type aliases; host registrations may add more (looked up in the
// scripter's own list first once there is one).
static const Char* AliasTarget(const String& Name) {
  // Serves as the fallback for AliasOf. The comparison ignores case, and nullptr tells the caller
  // that the name is no alias.
  static const struct {
    const Char* Alias;
    const Char* Target;
  } aliases[] = {{u"Longint", u"Integer"}, {u"LongWord", u"Cardinal"}, {u"DWord", u"Cardinal"},
                 {u"UInt", u"Cardinal"},   {u"ULong", u"Cardinal"},    {u"THandle", u"Cardinal"},
                 {u"HRESULT", u"INTEGER"}, {u"TCLSID", u"TGUID"}};
  for (const auto& a : aliases)
    if (SameText(Name, a.Alias)) return a.Target;
  return nullptr;
}

// Rewrites certain words after the base parser has read them, so the grammar methods see just one
// spelling. The base reader may already have entered the word as a new symbol; where a fixed id
// takes over, that symbol is removed first, since it would otherwise remain as an unused name.
void TZELPascalParser::ReadToken() {
  TZELParser::ReadToken();
  if (CurrToken.TokenClass != tcKeyword && CurrToken.TokenClass != tcIdentifier) return;
  if (SameText(CurrToken.Text, u"TDateTime") || SameText(CurrToken.Text, u"Real")) {
    // The new symbol is the last one in the table, so cutting the count by one removes exactly it.
    // The flag is cleared as well, or a later check would drop a second, unrelated symbol.
    if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
    NewIdentCreated = false;
    CurrToken.Id = typeDOUBLE;
    CurrToken.TokenClass = tcIdentifier;
  } else if (SameText(CurrToken.Text, u"static")) {
    // From here on "static" is indistinguishable from "class": a member written "static function"
    // takes the path of "class function" in ParseClassBody.
    CurrToken.Text = u"class";
  } else if (SameText(CurrToken.Text, u"nil")) {
    if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
    NewIdentCreated = false;
    CurrToken.Id = NilId();
  } else if (String target = AliasOf(CurrToken.Text); !target.empty()) {
    // The text changes in each case, the id according to what is known. If the target exists at
    // level 0 its id is used, so "Longint" becomes the symbol of Integer. If it does not, a symbol
    // just created for the alias is renamed to the target.
    CurrToken.Text = target;
    if (Integer g = LookupAt(target, 0)) {
      if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
      NewIdentCreated = false;
      CurrToken.Id = g;
    } else if (NewIdentCreated) {
      SetName(CurrToken.Id, target);
    }
  }
}

// The host's hook is asked first, so a host may give a standard alias another target. An empty
// answer from it, as from this method, means that there is no alias.
String TZELPascalParser::AliasOf(const String& Name) const {
  if (Scripter->FindTypeAlias) {
    String t = Scripter->FindTypeAlias(Name);
    if (!t.empty()) return t;
  }
  const Char* t = AliasTarget(Name);
  return t ? String(t) : String();
}

bool TZELPascalParser::IsConstToken() const {
  return TZELParser::IsConstToken() || IsToken(u"nil");
}

bool TZELPascalParser::IsBaseTypeName(const String& Name) const {
  return TZELParser::IsBaseTypeName(Name) || SameText(Name, u"TDateTime") || SameText(Name, u"Real");
}

// Names the operator routine in the spelling by which the linker searches: a routine declared as
// "operator =" is stored as "==", the text BindOperator looks up for OP_EQ, and "shl" is stored as
// "<<". Expects the operator as the current token and leaves the one after it.
Integer TZELPascalParser::ParseOverloadableOperator() {
  String text = CurrToken.Text;
  if (text == u"=")
    text = u"==";
  else if (text == u"<>")
    text = u"!=";
  else if (SameText(text, u"mod"))
    text = u"%";
  else if (SameText(text, u"shl"))
    text = u"<<";
  else if (SameText(text, u"shr"))
    text = u">>";
  Integer t = NewTemp();
  SetName(t, text);
  if (OverloadableOperators->IndexOf(text) < 0) Fail(u"Overloadable operator expected");
  ReadToken();
  return t;
}

bool TZELPascalParser::IsAnyToken(std::initializer_list<const Char*> Words) const {
  for (const Char* w : Words)
    if (IsToken(w)) return true;
  return false;
}

bool TZELPascalParser::IsConstId(Integer Id) const {
  return std::find(ConstIds.begin(), ConstIds.end(), Id) != ConstIds.end();
}

// Id 0 is what a failed lookup gives, so it is answered with false before the search; callers can
// pass the result of Lookup unchecked.
bool TZELPascalParser::IsForward(Integer Id) const {
  return Id != 0 && std::find(ForwardDecls.begin(), ForwardDecls.end(), Id) != ForwardDecls.end();
}

void TZELPascalParser::RemoveForward(Integer Id) {
  auto it = std::find(ForwardDecls.begin(), ForwardDecls.end(), Id);
  if (it == ForwardDecls.end()) return;
  // The index is taken from the iterator into ForwardDecls, so the position has to go first:
  // erasing from ForwardDecls makes the iterator invalid. Both entries must disappear, or later
  // positions would belong to the wrong declarations.
  ForwardPositions.erase(ForwardPositions.begin() + (it - ForwardDecls.begin()));
  ForwardDecls.erase(it);
}

// ---- program structure ----------------------------------------------------------

void TZELPascalParser::ParseProgram() {
  // An empty source produces no instructions, not even the mode switches.
  if (IsEOF()) return;
  Gen(OP_UPCASE_ON, 0, 0, 0);
  Gen(VBArrays ? OP_VBARRAYS_ON : OP_VBARRAYS_OFF, 0, 0, 0);
  // The linker reads this switch too: with the JS operators on, TypeBinary leaves the operand
  // types to the run and BindOperator does not look for unary operator routines.
  Gen(JavaScriptOperators ? OP_JS_OPERS_ON : OP_JS_OPERS_OFF, 0, 0, 0);
  Gen(ZeroBasedStrings ? OP_ZERO_ON : OP_ZERO_OFF, 0, 0, 0);
  const Integer start = Code->Card;
  Integer l = NewLabel();
  // The whole module is wrapped in one try block whose finally part releases the module's
  // variables, so that part is reached after an error as well. The label is set just before
  // OP_TRY_OFF, the same layout that ParseTry gives to a finally statement.
  Gen(OP_TRY_ON, l, 0, 0);
  ParseStatementList();
  if (!IsEOF()) RaiseScriptFailure(u"\"%s\" expected, but \"%s\" found", {u"EOF", CurrToken.Text});
  Gen(OP_FINALLY, 0, 0, 0);
  const Integer finallyAt = Code->Card;
  // Finds the module's variables by walking the OP_DECLARE instructions written since the start.
  // The upper bound was fixed before the loop because Gen appends to the buffer being walked.
  // Variables whose level is a static class qualify, such as those of a program or unit; locals
  // have a routine as their level and are left out.
  for (Integer i = start + 1; i < finallyAt; ++i) {
    if (Code->Item(i).Op != OP_DECLARE) continue;
    Integer v = Code->Item(i).Arg1;
    Integer level = GetLevel(v);
    TZELClassRec* cls = level > 0 && GetKind(level) == KindTYPE ? ClassList->FindById(level) : nullptr;
    if (cls && cls->IsStatic()) Gen(OP_DESTROY_INTF, v, 0, 1);
  }
  Gen(OP_EXIT_ON_ERROR, 0, 0, 0);
  SetLabel(l);
  Gen(OP_TRY_OFF, 0, 0, 0);
  if (!ForwardDecls.empty()) {
    // Puts the end of the code back to where the first unfinished declaration stood, so the error
    // is raised with that place as the current one and not the end of the module.
    Code->SetCard(ForwardPositions.front());
    Fail(u"Unsatisfied forward declaration " + GetName(ForwardDecls.front()));
  }
  for (Integer e : EnumTypes) Gen(OP_END_WITH, e, 0, 0);
}

// Makes the program a static class whose members are its global names, the form that units and
// namespaces share. The level is pushed before the body is parsed, so that its declarations find
// this class as the current one, and popped together with the UsingStack entry.
void TZELPascalParser::ParseProgramHeading() {
  if (TZELClassRec* cls = CurrentClassRec()) cls->InitEntries.Add(LastInstructionIndex());
  DeclMode = true;
  ReadToken();
  DeclMode = false;
  Integer p = CurrToken.Id;
  if (!IsIdent()) Fail(u"Identifier expected");
  SetKind(p, KindTYPE);
  Levels.PushClass(p, 0, true, 1, 8);
  ReadToken();
  if (IsToken(u"(")) {
    do {
      DeclMode = true;
      ReadToken();
      DeclMode = false;
      Integer a = Identifier();
      // A name in the program's parameter list that the host has registered gets the address of
      // the host's own value, so script and host work on the same variable. A name the host does
      // not know stays an ordinary global.
      if (Variant* host = Scripter->Scripter ? Scripter->Scripter->Params()->Find(GetName(a)) : nullptr)
        SymbolTable->Rec(a).Addr = host;
      if (TZELClassRec* cls = ClassList->FindById(p)) cls->AddMember(a, GetName(a), 8);
    } while (IsToken(u","));
    Match(u")");
    ReadToken();
  }
  if (Scripter->Scripter) Scripter->Scripter->DumpAll();
  UsingStack.Push(p);
  Gen(OP_USE_NAMESPACE, p, 0, 0);
  Gen(OP_HALT_OR_NOP, 0, 0, 0);
  ReadToken();  // the ";" after the heading is not checked
  ParseStatementList();
  Levels.Pop();
  UsingStack.Pop();
}

void TZELPascalParser::OpenInitSection(Integer& L) {
  L = NewLabel();
  // The jump keeps a run from the top out of the section. The recorded entry is the index of this
  // jump, which makes the section's first instruction the one after it.
  Gen(OP_GO, L, 0, 0);
  Code->InitEntries.Add(Code->Card);
  // The module prologue again, so that the section entered on its own starts
  // with the same with-scopes and namespaces: up to the first USE LANG, or the
  // opening BEGIN WITH when no language namespace is registered.
  Integer last = 0;
  for (Integer i = 1; i <= Code->Card; ++i)
    if (Code->Item(i).Op == OP_USE_LANG) {
      last = i;
      break;
    }
  if (last == 0 && Code->Card >= 1 && Code->Item(1).Op == OP_BEGIN_WITH) last = 1;
  for (Integer i = 1; i <= last; ++i) {
    // Copied by value because Emit appends to the buffer the item lives in. The range was settled
    // beforehand: with the first OP_USE_LANG at index 3, instructions 1 to 3 are repeated and the
    // copies are not visited.
    TZelInstruction copy = Code->Item(i);
    Code->Emit(copy.Op, copy.Arg1, copy.Arg2, copy.Res, 0);
  }
  ReadToken();
}

// The label comes before the halt, so the jump over the section and the section's own last
// statement both arrive at it.
void TZELPascalParser::CloseInitSection(Integer L) {
  SetLabel(L);
  Gen(OP_HALT, 0, 0, 0);
}

// The stop words are tested again after the statement, which lets the last one go without a ";".
// At the end of the text the loop just ends, and the Match in the caller then reports the missing
// word.
void TZELPascalParser::ParseStatementsUntil(std::initializer_list<const Char*> Stops) {
  while (!IsAnyToken(Stops) && !IsEOF()) {
    ParseStatement();
    if (IsAnyToken(Stops)) break;
    Match(u";");
    ReadToken();
  }
}

// Stricter than ParseStatementsUntil: a declaration needs its ";" even when a stop word comes
// next. A token that cannot begin a declaration is refused up front by the Match for ";", which is
// there to raise the error and consumes nothing.
void TZELPascalParser::ParseUnitDeclarations(std::initializer_list<const Char*> Stops) {
  while (!IsAnyToken(Stops) && !IsEOF() && !IsToken(u".")) {
    if (!IsAnyToken({u"type", u"const", u"var", u"procedure", u"function", u"operator", u"constructor",
                     u"destructor", u"uses"}))
      Match(u";");
    ParseStatement();
    Match(u";");
    ReadToken();
  }
}

// Parses the interface, the declarations behind it and the closing sections in that order. The two
// flags set along the way, InInterface and InUnitDeclarations, change what ParseRoutine and
// DeclareMember do with the same source text, so each must be back at false when its part ends.
void TZELPascalParser::ParseUnit() {
  if (TZELClassRec* cls = CurrentClassRec()) cls->InitEntries.Add(LastInstructionIndex());
  DeclMode = true;
  ReadToken();
  DeclMode = false;
  if (!IsIdent()) Fail(u"Identifier expected");
  Integer u = CurrToken.Id;
  SetKind(u, KindTYPE);
  Levels.PushClass(u, 0, true, 1, 8);
  UsingStack.Push(u);
  Gen(OP_USE_NAMESPACE, u, 0, 0);
  Gen(OP_HALT_OR_NOP, 0, 0, 0);
  ReadToken();
  Match(u";");
  ReadToken();
  if (IsToken(u"interface")) {
    // While this is set ParseRoutine stops after a header and records it as a forward declaration.
    // The body is expected in the implementation, and ParseProgram reports the first header still
    // without one.
    InInterface = true;
    ReadToken();
    ParseUnitDeclarations({u"implementation"});
    InInterface = false;
    Match(u"implementation");
    ReadToken();
  }
  if (!IsAnyToken({u"initialization", u"finalization", u"begin"})) {
    // Names first declared in this part are marked UnitLevel, and the linker refuses them to other
    // modules. A routine already announced in the interface is completed here without being
    // marked, so it stays reachable.
    InUnitDeclarations = true;
    ParseUnitDeclarations({u"end", u"begin", u"initialization"});
    InUnitDeclarations = false;
  }
  if (IsToken(u"end")) {
    ReadToken();
    Match(u".");
    ReadToken();
  } else if (IsToken(u"begin")) {
    Integer l;
    OpenInitSection(l);
    ParseStatementsUntil({u"end"});
    CloseInitSection(l);
    Match(u"end");
    ReadToken();
    Match(u".");
    ReadToken();
  } else if (IsToken(u"initialization")) {
    Integer l;
    OpenInitSection(l);
    ParseStatementsUntil({u"finalization", u"end"});
    CloseInitSection(l);
    if (IsToken(u"finalization")) {
      // The final section gets its own jump, entry and halt. It is therefore skipped both by a run
      // from the top and by a run of the initialization, which ends at the halt in front of it.
      Integer l2 = NewLabel();
      Gen(OP_GO, l2, 0, 0);
      Code->FinalEntries.Add(Code->Card);
      ReadToken();
      ParseStatementsUntil({u"end"});
      SetLabel(l2);
      Gen(OP_HALT, 0, 0, 0);
    }
    Match(u"end");
    ReadToken();
    Match(u".");
    ReadToken();
  } else {
    Match(u"end");
  }
  Levels.Pop();
  UsingStack.Pop();
}

// Builds the same kind of static class as a unit but can stand among other statements and ends
// with its own "end". The incoming flags are kept, with 8 added, the bit that ParseClassBody uses
// for members declared with "class".
void TZELPascalParser::ParseNamespace(Integer Flags) {
  if (TZELClassRec* cls = CurrentClassRec()) cls->InitEntries.Add(LastInstructionIndex());
  DeclMode = true;
  ReadToken();
  DeclMode = false;
  Integer n = Identifier();
  Scripter->ModuleNamespaces.push_back({ModuleIndex, n});
  SetKind(n, KindTYPE);
  Levels.PushClass(n, 0, true, 1, Flags | 8);
  UsingStack.Push(n);
  Gen(OP_USE_NAMESPACE, n, 0, 0);
  Gen(OP_HALT_OR_NOP, 0, 0, 0);
  ParseStatementList();
  Match(u"end");
  // Closes what OP_USE_NAMESPACE opened: the linker drops the namespace from its list at this
  // point, so names behind it are no longer searched there. It has to follow the body's code.
  Gen(OP_END_OF_NAMESPACE, n, 0, 0);
  ReadToken();
  Levels.Pop();
  UsingStack.Pop();
}

// ---- var, const and type sections --------------------------------------------------

void TZELPascalParser::ParseVarSection(bool IsMember, Integer Flags, bool IsConst) {
  // Variables of a program, unit or namespace, outside routines and blocks, have initializers that
  // are separate pieces of code reached through the member's InitN and ended by a halt. Ordinary
  // flow must not fall into them, hence the jump around the section. Inside a routine or block the
  // initializers run in place.
  const bool skipOver = !IsMember && InnermostClass() != 0 && InnermostRoutine() == 0 && BlockDepth == 0;
  Integer l = 0;
  if (skipOver) {
    Gen(OP_SKIP, 0, 0, 0);
    l = NewLabel();
    Gen(OP_GO, l, 0, 0);
  }
  for (;;) {
    std::vector<Integer> group;
    for (;;) {
      ParseVarDecl(IsMember, Flags, IsConst, group);
      if (!IsToken(u",")) break;
      DeclMode = true;
      ReadToken();
    }
    Match(u";");
    TZELToken second;
    // Decides whether another declaration follows without consuming anything: the current token is
    // ";", the first one ahead would be a name and the second tells the rest. After "x: Integer;"
    // the text "y: String" continues the section, while "y := 1" ends it because ":=" is not ":".
    // The class test keeps a string literal containing ":" from being mistaken for the
    // punctuation. On leaving, ";" is still current for the caller.
    Scanner->PeekSecondToken(second);
    if (second.TokenClass == tcString || !(second.Text == u":" || second.Text == u"," || second.Text == u"="))
      break;
    DeclMode = true;
    ReadToken();
  }
  DeclMode = false;
  if (skipOver) SetLabel(l);
}

// Gives a variable its home: a field of the class being declared, a local of the innermost
// routine, or a member of the static class around it. The answer is nullptr where no member record
// exists, as for locals and variables of a block, and ParseVarDecl takes that as the sign that the
// initializer runs in place.
TZELMemberRec* TZELPascalParser::DeclareMember(Integer R, bool IsMember, Integer Flags) {
  const String name = GetName(R);
  if (IsMember) {
    TZELClassRec* cls = CurrentClassRec();
    if (!cls) return nullptr;
    if (cls->FindMember(name)) RaiseScriptFailure(u"Redeclared identifier %s", {name});
    return &cls->AddMember(R, name, Flags);
  }
  // A routine's symbols follow its own id in a fixed order: the result, self, then the parameters.
  // For a routine with id 100 and two parameters these are 101, 102, 103 and 104, so ids up to 104
  // count as taken names, and beyond them just the symbols marked local.
  if (Integer r = InnermostRoutine()) {
    // Symbols of the routine's own level: its parameters and earlier locals.
    for (Integer id = r + 1; id < R; ++id)
      if (GetLevel(id) == r && GetKind(id) != KindCONST && SameText(GetName(id), name) &&
          (SymbolTable->IsLocal(id) || id <= r + 2 + GetCount(r)))
        RaiseScriptFailure(u"Redeclared identifier %s", {name});
    SymbolTable->MarkLocal(R);
    CheckRedeclaredLocal(R);
    LocalVars.push_back(R);
    return nullptr;
  }
  if (BlockDepth > 0) return nullptr;
  TZELClassRec* cls = CurrentClassRec();
  if (!cls) return nullptr;
  if (cls->FindMember(name)) RaiseScriptFailure(u"Redeclared identifier %s", {name});
  // Such a variable belongs to the class as a whole, hence the added 8. Under InUnitDeclarations
  // it is also marked for use inside its own module, which the linker enforces.
  TZELMemberRec& m = cls->AddMember(R, name, Flags | 8);
  m.UnitLevel = InUnitDeclarations;
  return &m;
}

// This list has two uses: the types whose variables start with a zero value, and, through
// AllowedEngineType, the engine types that a declaration may name. Adding a type changes both, and
// DeclareDefault must have a fitting value for it; its default branch supplies the integer 0.
static bool HasDefault(Integer Type) {
  switch (Type) {
    case typeBYTE:
    case typeBOOLEAN:
    case typeINTEGER:
    case typeCARDINAL:
    case typeDOUBLE:
    case typeSTRING:
    case typeWORD:
    case typeSHORTINT:
    case typeSMALLINT:
    case typeINT64:
    case typeSINGLE:
    case typeCURRENCY:
      return true;
    default:
      return false;
  }
}

void TZELPascalParser::DeclareDefault(Integer R, Integer Type, TZELMemberRec* Member) {
  Variant v;
  switch (Type) {
    case typeBOOLEAN:
      v = Variant(false);
      break;
    case typeDOUBLE:
    case typeSINGLE:
    case typeCURRENCY:
      v = Variant(0.0);
      break;
    case typeSTRING:
      v = Variant(String());
      break;
    default:
      v = Variant(Integer(0));
      break;
  }
  // The empty instruction gives InitN a fixed place to refer to that belongs to this variable
  // alone. For a member the code ends with a halt because it is run on its own; without a member
  // the assignment is part of the normal flow and a halt would stop the script.
  Gen(OP_NOP, 0, 0, 0);
  if (Member) Member->InitN = LastInstructionIndex();
  Gen(OP_SKIP, 0, 0, 0);
  Integer k = Type == typeSTRING ? StringConstId(String()) : ConstId(v);
  Gen(OP_ASSIGN, R, k, R);
  if (Member) Gen(OP_HALT, 0, 0, 0);
}

// Handles one name, with Group holding the earlier names of the same list. In "a, b: Integer" the
// call for a finds a comma and just adds a to Group; the call for b reads the type and applies it
// to both. Code for the type, a size or an initial value is therefore written by the call for the
// last name.
void TZELPascalParser::ParseVarDecl(bool IsMember, Integer Flags, bool IsConst, std::vector<Integer>& Group) {
  Integer r = Identifier();
  Gen(OP_DECLARE, r, 0, 0);
  if (IsConst) ConstIds.push_back(r);
  TZELMemberRec* member = DeclareMember(r, IsMember, Flags);
  std::vector<TZELMemberRec*> groupMembers;
  // The earlier names were made members by their own calls, so their records are found again by
  // name. A local gets nullptr here and so no InitN or halt.
  for (Integer g : Group) {
    TZELClassRec* cls = CurrentClassRec();
    groupMembers.push_back(cls && !SymbolTable->IsLocal(g) ? cls->FindMember(GetName(g)) : nullptr);
  }
  Integer type = 0;
  bool initSet = false;
  auto setInitN = [this](TZELMemberRec* m) {
    if (!m) return;
    Integer i = LastInstructionIndex();
    // A type name left for run-time binding has just produced an OP_EVAL_WITH. Stepping back over
    // it makes that lookup part of the initializer, which needs the type.
    if (i > 0 && Code->Item(i).Op == OP_EVAL_WITH) --i;
    m->InitN = i;
  };
  if (IsToken(u":")) {
    DeclMode = false;
    ReadToken();
    // ParseTypeSpec answers typeVARIANT for a dynamic array and reports its element type through
    // this field alone. It must be cleared first, or a plain Variant would inherit the element
    // type of an earlier declaration.
    DynamicElemType = 0;
    type = ParseTypeSpec();
    const Integer dynElem = type == typeVARIANT ? DynamicElemType : 0;
    if (dynElem != 0 && dynElem != typeVARIANT && !IsToken(u"=") && !IsToken(u"[")) {
      // A dynamic array of a typed element starts empty, typed; SetLength adds
      // elements with the type's initial value (nil for objects).
      const Integer elem = dynElem >= EngineTypeCount ? Integer(typeCLASS) : dynElem;
      // InitN marks where this member's piece of code begins and the halt after the creation ends
      // it. In a list the other members receive a piece and a halt of their own, while locals have
      // their arrays created one after another in the normal flow.
      setInitN(member);
      initSet = member != nullptr;
      Gen(OP_CREATE_ARRAY, r, 0, elem);
      if (member) Gen(OP_HALT, 0, 0, 0);
      for (size_t i = 0; i < Group.size(); ++i) {
        const bool own = groupMembers[i] && InnermostRoutine() == 0;
        if (own) setInitN(groupMembers[i]);
        Gen(OP_CREATE_ARRAY, Group[i], 0, elem);
        if (own) Gen(OP_HALT, 0, 0, 0);
      }
    }
    if (type > EngineTypeCount) {
      // The type may be declared further down or not at all, so its use is recorded with its
      // place. The linker goes through these records and reports an undeclared identifier at
      // SourcePos if no class of that name exists.
      TZelIDRec* rec = new TZelIDRec();
      rec->TypeId = type;
      rec->CodePos = Code->Card;
      rec->SourcePos = Scanner->Column;
      Scripter->IDRecs.Add(Scripter->IDRecs.Count() + 1, rec);
      setInitN(member);
      initSet = member != nullptr;
      // The two instructions must stay adjacent: at OP_CHECK_CLASS the linker looks at the next
      // instruction, and if the type is a class it removes the creation, so the variable starts as
      // nil. For a record the creation stays.
      Gen(OP_CHECK_CLASS, type, 0, r);
      Gen(OP_CREATE_OBJECT, type, 0, r);
      // An initializer (a list or an expression) runs right after the object is made.
      const bool initializer = IsToken(u"=");
      if (member && !initializer) Gen(OP_HALT, 0, 0, 0);
      for (size_t i = 0; i < Group.size(); ++i) {
        const Integer g = Group[i];
        if (groupMembers[i] && InnermostRoutine() == 0) setInitN(groupMembers[i]);
        Gen(OP_CHECK_CLASS, type, 0, r);
        Gen(OP_CREATE_OBJECT, type, 0, g);
        if (groupMembers[i] && InnermostRoutine() == 0) Gen(OP_HALT, 0, 0, 0);
      }
    }
    for (Integer g : Group) SetType(g, type);
    SetType(r, type);
  }
  if (IsToken(u"[")) {
    if (member) member->InitN = LastInstructionIndex();
    // The bounds are expressions over names already declared.
    DeclMode = false;
    ReadToken();
    // A literal length is known now and is stored with the string: "s: String[20]" gives n = 20.
    // For a length that does not begin with an integer literal n stays 0 and no count is set.
    Integer n = CurrToken.TokenClass == tcInteger ? CurrToken.Value.AsInteger() : 0;
    Integer mask = 0;
    Integer d = ParseArgumentList(0, mask, true, true);
    Integer create;
    if (type == typeSTRING) {
      create = Gen(OP_CREATE_SHORT_STRING, r, n, 0);
      if (n > 0) SetCount(r, n);
    } else {
      create = Gen(OP_CREATE_ARRAY, r, d, 0);
    }
    if (member) Gen(OP_HALT, 0, 0, 0);
    Match(u"]");
    ReadToken();
    if (IsToken(u"of")) {
      ReadToken();
      Integer elem = ParseTypeSpec();
      // The element type stands behind the sizes, after the creating instruction has been written,
      // so it is filled in through the index kept from Gen.
      Code->Item(create).Res = elem;
      SetRank(r, d);
    }
  } else if (IsToken(u"=")) {
    // When the type has already set InitN, as for a record, this must not move it: the object's
    // creation and the assignment then run as one piece, with a single halt at the end. Without a
    // type the member's code starts here.
    Gen(OP_NOP, 0, 0, 0);
    if (member && !initSet) member->InitN = LastInstructionIndex();
    DeclMode = false;
    ReadToken();
    Gen(OP_SKIP, 0, 0, 0);
    if (IsToken(u"(")) {
      ParseInitList(r);
    } else {
      Integer e = ParseExpression();
      Gen(OP_ASSIGN, r, e, r);
      // A constant value is also stored in the symbol while compiling, so it is known without the
      // initializer having run.
      if (member && GetKind(e) == KindCONST) PutValue(r, GetValue(e));
    }
    if (member) Gen(OP_HALT, 0, 0, 0);
    if (!SymbolTable->IsLocal(r)) SymbolTable->SetDeclaredGlobal(r, 1);
  } else if (HasDefault(type)) {
    TZELClassRec* cls = CurrentClassRec();
    if (cls && cls->IsStatic()) {
      // Every name of the list gets its default, not only the one before the type.
      for (size_t i = 0; i < Group.size(); ++i) DeclareDefault(Group[i], type, groupMembers[i]);
      DeclareDefault(r, type, member);
    }
  }
  Group.push_back(r);
}

// The engine types a declaration may name: those with a default value, and
// Variant, ShortString and Set.
static bool AllowedEngineType(Integer Id) {
  return HasDefault(Id) || Id == typeVARIANT || Id == typeSHORTSTRING || Id == typeSET;
}

// Expects the first token of the type and leaves the one behind it. The answer is a type id;
// dynamic arrays and procedural types come back as typeVARIANT, so code that cares about an
// array's elements has to look at DynamicElemType.
Integer TZELPascalParser::ParseTypeSpec() {
  TNesting nesting(*this);
  if (IsToken(u"record")) {
    // A record written in place has no name, so a temporary symbol serves as its type.
    Integer a = NewTemp();
    SetKind(a, KindTYPE);
    return ParseClassBody(2, 2, a);
  }
  if (IsToken(u"array")) {
    Integer a = NewTemp();
    // CompileStaticArray writes the type's name into generated source, so even a nameless array
    // needs one. Built from the symbol's id, as in "__57", it differs from one array to the next.
    SetName(a, u"__" + IntToStr(a));
    SetKind(a, KindTYPE);
    // A dynamic array is a Variant array that SetLength sizes.
    if (PeekTokenIs(u"of")) {
      ParseArrayType(a);
      return typeVARIANT;
    }
    ParseArrayType(a);
    return a;
  }
  if (IsToken(u"set")) {
    // The word "set" may have been entered as a new identifier and is taken back. The element
    // type, a single token here, is skipped, since a set has one engine type whatever it holds.
    if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
    ReadToken();
    if (IsToken(u"of")) {
      ReadToken();
      ReadToken();
    }
    return typeSET;
  }
  // Stops in front of the bracket on purpose: ParseVarDecl reads the length and creates the short
  // string.
  if (IsToken(u"String") && PeekTokenIs(u"[")) {
    ReadToken();
    return typeSTRING;
  }
  if (IsToken(u"procedure") || IsToken(u"function")) return ParseProceduralType();
  const String name = CurrToken.Text;
  // A type named: the name stands for the type itself.
  struct TTypeName {
    // Raises the depth while the type's name is parsed; the destructor lowers it again even when
    // the parse ends in an error.
    Integer& Depth;
    explicit TTypeName(Integer& D) : Depth(D) { ++Depth; }
    ~TTypeName() { --Depth; }
  } typeName{FTypeDepth};
  Integer t = ParseDesignator();
  // An alias stands for the type it names.
  for (Integer hops = 0; hops < 64; ++hops) {
    // Aliases are followed one step at a time, with a limit of 64 so that a circle of aliases
    // cannot hang the compiler. With A = B and B = Integer, A leads to Integer in two steps. The
    // element type is noted before each step, because a named dynamic array is itself an alias and
    // ends as typeVARIANT.
    if (auto d = DynamicArrayElems.find(t); d != DynamicArrayElems.end()) DynamicElemType = d->second;
    auto it = std::find_if(Scripter->TypeAliasList.begin(), Scripter->TypeAliasList.end(),
                           [&](const auto& A) { return A.first == t; });
    if (it == Scripter->TypeAliasList.end() || it->second == t) break;
    t = it->second;
  }
  if (t >= 0 && t <= EngineTypeCount && !AllowedEngineType(t) && !SameText(name, u"TextFile") &&
      !SameText(name, u"File"))
    RaiseScriptFailure(u"type %s not found", {name});
  return t;
}

// The signature is read for its syntax and then dropped: a variable of such a type is a Variant
// that holds a routine's address. The bracket count lets the parameter list contain nested
// brackets, and "of object" is accepted without changing the result.
Integer TZELPascalParser::ParseProceduralType() {
  const bool isFunction = IsToken(u"function");
  ReadToken();
  if (IsToken(u"(")) {
    // The parameter list only describes the routines the type takes.
    Integer depth = 0;
    do {
      if (IsEOF()) Match(u")");
      if (IsToken(u"(")) ++depth;
      if (IsToken(u")")) --depth;
      ReadToken();
    } while (depth > 0);
  }
  if (isFunction) {
    Match(u":");
    ReadToken();
    ParseTypeSpec();
  }
  if (IsToken(u"of")) {
    ReadToken();
    Match(u"object");
    ReadToken();
  }
  return typeVARIANT;
}

// Decides what a bare routine name on the right of an assignment means. A routine without
// parameters is called and E is its result. One with parameters stands for the routine itself, so
// its address is stored instead, unless its first parameter has a default, which makes the bare
// name a call again.
Integer TZELPascalParser::RoutineValueOrCall(Integer E) {
  const Integer i = LastInstructionIndex();
  const bool call = i > 0 && Code->Item(i).Op == OP_CALL && Code->Item(i).Res == E && Code->Item(i).Arg2 == 0;
  const Integer sub = call ? Code->Item(i).Arg1 : E;
  if (sub <= 0 || GetKind(sub) != KindSUB || GetCount(sub) == 0) return E;
  // A first parameter with a default makes the bare name a call.
  TDefaultParameterList& defs = *Scripter->Scripter->DefaultParams();
  for (Integer k = defs.FirstDefault(sub); k >= 0; k = defs.NextDefault(k, sub))
    if (defs.Items(k)->ParamId == TZELSymbolTable::ParamId(sub, 1)) return E;
  // Removes the call already written for the name; the address instruction then takes its place in
  // the buffer.
  if (call) Code->SetCard(i - 1);
  const Integer t = NewTemp();
  Gen(OP_ASSIGN_ADDRESS, t, sub, t);
  return t;
}

void TZELPascalParser::ParseTypeSection() {
  // One declaration per round: the next follows when the token after the name is "=".
  do {
    // The name is only peeked at, because reading it in DeclMode would make a new symbol and the
    // forward class would stay unfinished. For a known forward name the two plain reads pass the
    // name and arrive at "=", where Identifier leaves the other path too.
    TZELToken next;
    Scanner->PeekToken(next);
    Integer a = next.TokenClass == tcIdentifier ? Lookup(next.Text) : 0;
    if (a == 0 || !IsForward(a)) {
      DeclMode = true;
      ReadToken();
      DeclMode = false;
      a = Identifier();
    } else {
      RemoveForward(a);
      ReadToken();
      ReadToken();
    }
    SetKind(a, KindTYPE);
    Match(u"=");
    ReadToken();
    if (IsToken(u"class") && PeekTokenIs(u";")) {
      ReadToken();
      // "class;" announces a class without a body. It stays in the forward lists until a later
      // declaration of the same name removes it.
      ForwardPositions.push_back(Code->Card);
      ForwardDecls.push_back(a);
    } else if (IsToken(u"class")) {
      ParseClassBody(2, 1, a);
    } else if (IsToken(u"record")) {
      ParseClassBody(2, 2, a);
    } else if (IsToken(u"(")) {
      ParseEnum(a);
    } else if (IsToken(u"array") && PeekTokenIs(u"of")) {
      // A named dynamic array type: an alias of Variant.
      ParseArrayType(a);
      // The alias to Variant loses the element type, so it is kept here, where ParseTypeSpec finds
      // it when a variable is declared with this name.
      DynamicArrayElems[a] = DynamicElemType;
      Scripter->TypeAliasList.push_back({a, typeVARIANT});
      if (TZELClassRec* cls = CurrentClassRec()) cls->AddMember(a, GetName(a), 8);
    } else if (IsToken(u"array")) {
      ParseArrayType(a);
    } else {
      Integer t = ParseTypeSpec();
      Scripter->TypeAliasList.push_back({a, t});
      // The alias is a name of its scope like any type.
      if (TZELClassRec* cls = CurrentClassRec()) cls->AddMember(a, GetName(a), 8);
    }
    Match(u";");
  } while (PeekSecondTokenIs(u"="));
}

// TypeId is the enum's symbol, or -1 when the name still has to be read. The values get their
// numbers at run time from a counter: (a, b = 5, c) yields 0, 5 and 6, as b sets the counter to 5
// and then raises it. The pieces of code share the counter, so they have to run in the order of
// declaration.
Integer TZELPascalParser::ParseEnum(Integer TypeId) {
  Gen(OP_SKIP, 0, 0, 0);
  Integer l = NewLabel();
  Gen(OP_GO, l, 0, 0);
  Integer a = TypeId;
  if (a == -1) {
    DeclMode = true;
    ReadToken();
    DeclMode = false;
    a = Identifier();
  }
  SetKind(a, KindTYPE);
  TZELClassRec* cls = Levels.PushClass(a, 0, false, 3, 8);
  Match(u"(");
  Integer counter = 0;
  do {
    DeclMode = true;
    ReadToken();
    DeclMode = false;
    Integer e = Identifier();
    SetType(e, a);
    TZELMemberRec& m = cls->AddMember(e, GetName(e), 8 | 2);
    Gen(OP_NOP, 0, 0, 0);
    m.InitN = LastInstructionIndex();
    if (IsToken(u"=")) {
      ReadToken();
      Integer x = ParseExpression();
      // The counter's symbol is made by the first value that needs it; 0 means that it does not
      // exist yet. An explicit number sets it, a first value without one starts it at 0, and later
      // values take what their predecessor left.
      if (counter == 0) counter = NewTemp();
      Gen(OP_ASSIGN, counter, x, counter);
    } else if (counter == 0) {
      counter = NewTemp();
      Gen(OP_ASSIGN, counter, ConstId(Variant(Integer(0))), counter);
    }
    Gen(OP_ASSIGN, e, counter, e);
    Gen(OP_PLUS, counter, ConstId(Variant(Integer(1))), counter);
    Gen(OP_HALT, 0, 0, 0);
  } while (IsToken(u","));
  Match(u")");
  Levels.Pop();
  SetLabel(l);
  ReadToken();
  // The type goes onto UsingStack like a unit or namespace but is not taken off here. EnumTypes
  // remembers it for the OP_END_WITH that ParseProgram writes at the end.
  UsingStack.Push(a);
  EnumTypes.push_back(a);
  return a;
}

// Without a size the element type is all there is to record. With bounds, their source text is
// collected instead of their values, because CompileStaticArray pastes it into the code it
// generates.
void TZELPascalParser::ParseArrayType(Integer TypeId) {
  ReadToken();
  if (IsToken(u"of")) {
    ReadToken();
    Integer e = ParseTypeSpec();
    Gen(OP_CREATE_DYNAMIC_ARRAY_TYPE, TypeId, e, 0);
    DynamicElemType = e;
    if (Scripter->OnDynamicArrayType) Scripter->OnDynamicArrayType(GetName(TypeId), GetName(e));
    return;
  }
  Match(u"[");
  std::vector<String> lows, highs;
  do {
    ReadToken();
    // Parsing the bound serves to find where it ends: the span runs from its first token to the
    // character before the token now current. For "1..n+1" this gives "1" and "n+1".
    Integer p1 = CurrToken.Position;
    ParseExpression();
    lows.push_back(Scanner->SourceSpan(p1, CurrToken.Position - 1));
    Match(u"..");
    ReadToken();
    Integer p2 = CurrToken.Position;
    ParseExpression();
    highs.push_back(Scanner->SourceSpan(p2, CurrToken.Position - 1));
  } while (IsToken(u","));
  Match(u"]");
  ReadToken();
  Match(u"of");
  ReadToken();
  Integer elem = ParseTypeSpec();
  CompileStaticArray(TypeId, lows, highs, elem);
}

// The static array as a record with an indexer, compiled from generated source
// by a second tokenizer on this parser; the current tokenizer is restored after.
void TZELPascalParser::CompileStaticArray(Integer TypeId, const std::vector<String>& Lows,
                                          const std::vector<String>& Highs, Integer ElemType) {
  // For array[1..3] of Integer the record holds L1, H1 and fItems. Its Initialize sets L1 to 1 and
  // H1 to 3, creates the inner array with the size H1-L1, which is 2, and addresses it by I1-L1,
  // so element 1 is fItems[0] and element 3 is fItems[2]. With two dimensions the helper "list"
  // joins the parts, as in "I1,I2".
  const String crlf = u"\r\n";
  const size_t n = Lows.size();
  auto idx = [](const Char* Letter, size_t I) { return String(Letter) + IntToStr(Integer(I + 1)); };
  auto list = [&](const std::function<String(size_t)>& Item) {
    String s;
    for (size_t i = 0; i < n; ++i) s += (i ? u"," : u"") + Item(i);
    return s;
  };
  String typeName = ElemType > 0 ? GetName(ElemType) : String(u"Variant");
  String src = u"record " + GetName(TypeId) + crlf + u"  var" + crlf;
  for (size_t i = 0; i < n; ++i) src += idx(u"L", i) + u"," + idx(u"H", i) + u",";
  src += u"fItems;" + crlf;
  src += u"procedure Initialize;" + crlf + u"var V: " + typeName + u";" + u"var " +
         list([&](size_t i) { return idx(u"I", i); }) + u";" + crlf + u"begin" + crlf;
  // Gives V the value that the elements start with. Element types without a case leave V as its
  // own declaration made it.
  switch (ElemType) {
    case typeINTEGER:
      src += u"V := 0;" + crlf;
      break;
    case typeDOUBLE:
    case typeSINGLE:
    case typeCURRENCY:
      src += u"V := 0.0;" + crlf;
      break;
    case typeSTRING:
      src += u"V := \"\";" + crlf;
      break;
    case typeBOOLEAN:
      src += u"V := false; " + crlf;
      break;
    default:
      break;
  }
  for (size_t i = 0; i < n; ++i)
    src += idx(u"L", i) + u":=" + Lows[i] + u";" + crlf + idx(u"H", i) + u":=" + Highs[i] + u";" + crlf;
  src += u"var temp[" + list([&](size_t i) { return idx(u"H", i) + u"-" + idx(u"L", i); }) + u"];" + crlf +
         u"fItems := temp;" + crlf;
  const String offsets = list([&](size_t i) { return idx(u"I", i) + u"-" + idx(u"L", i); });
  // The loops are written one inside the other, a "for" per dimension, with the assignment as the
  // body of the innermost.
  if (InitArrays) {
    for (size_t i = 0; i < n; ++i)
      src += u"for " + idx(u"I", i) + u":=" + idx(u"L", i) + u" to " + idx(u"H", i) + u" do " + crlf;
    src += u"fItems[" + offsets + u"] := V;";
  }
  src += u"end;" + crlf;
  src += u"function GetItem(" + list([&](size_t i) { return idx(u"I", i); }) + u");" + u"begin" + crlf +
         u"result := @ fItems[" + offsets + u"];" + u"end;" + crlf;
  src += u"procedure SetItem(" + list([&](size_t i) { return idx(u"I", i); }) + u"," + u"Value);" + u"begin" +
         crlf + u"fItems[" + offsets + u"] := Value;" + u"end;" + crlf;
  src += u"property Items[" + list([&](size_t i) { return idx(u"I", i); }) +
         u"] read GetItem write SetItem; default;" + u"end;" + crlf;

  // Saves what the inner compilation changes. Scanner will point at a local object, so it has to
  // be set back before this method is left, by an exception too; the handler does that and passes
  // the error on.
  TZELScanner* outer = Scanner;
  const TZELToken outerToken = CurrToken;
  const bool outerInterface = InInterface;
  TZELPascalScanner inner(this);
  inner.SetScripter(Scripter);
  inner.SetSource(src);
  // Line breaks of the generated text must not count as lines of the module.
  inner.CountLines = false;
  inner.Line = outer->Line;
  Scanner = &inner;
  // The generated methods have bodies. With the interface flag still on, ParseRoutine would record
  // them as headers to be completed later and stop there.
  InInterface = false;
  try {
    ReadToken();  // "record"
    ReadToken();  // the type's name: the body reads on from here
    ParseClassBody(2, 2, TypeId);
  } catch (...) {
    Scanner = outer;
    InInterface = outerInterface;
    throw;
  }
  Scanner = outer;
  CurrToken = outerToken;
  InInterface = outerInterface;
}

// ---- routines ----------------------------------------------------------------------

// Parameters "(" ... ")" of routine R (current token "("); answers their number.
Integer TZELPascalParser::ParseParameters(Integer R) {
  // A parameter's id is computed from the routine's id and its position, so the parameters must
  // occupy consecutive symbols behind result and self. Whatever else gets entered while the list
  // is read, such as an unknown type name or a default's constants, has to be removed before the
  // next parameter is created.
  Integer count = 0;
  DeclMode = true;
  ReadToken();
  while (!IsToken(u")") && !IsEOF()) {
    std::vector<Integer> group;
    // These apply to one group, the names up to the next ";": in "var a, b: Integer; c: Integer" a
    // and b are passed by reference and c is not.
    bool byRef = false, isConst = false;
    if (IsToken(u"var")) {
      byRef = true;
      ReadToken();
    } else if (IsToken(u"const")) {
      isConst = true;
      ReadToken();
    } else if (IsToken(u"out") && !PeekTokenIs(u":") && !PeekTokenIs(u",") && !PeekTokenIs(u")")) {
      // An out parameter is passed by reference, as a var parameter; the word
      // was read as a new name, which goes again.
      if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
      byRef = true;
      ReadToken();
    }
    for (;;) {
      DeclMode = true;
      if (IsToken(u"var")) {
        byRef = true;
        ReadToken();
      }
      Integer p = Identifier();
      SetLevel(p, R);
      if (byRef) SetMisc(p, 1);
      if (isConst) ConstIds.push_back(p);
      group.push_back(p);
      ++count;
      if (!IsToken(u",")) break;
      ReadToken();
    }
    DeclMode = false;
    if (IsToken(u":")) {
      ReadToken();
      Integer t = CurrToken.Id;
      const String typeName = CurrToken.Text;
      if (NewIdentCreated) {
        // A type the script does not know (a host class): resolved by name later.
        const Integer nameId = SymbolTable->Names()->Add(typeName);
        DropSymbolsTo(SymbolTable->Count() - 1);
        for (Integer p : group) {
          SymbolTable->SetTypeNameId(p, nameId);
          // The type's name is remembered in place of an id, and the instruction carries the same
          // name to the run.
          Gen(OP_SET_TYPE, p, nameId, 0);
        }
        ReadToken();
        t = 0;
      } else {
        t = ParseTypeSpec();
        for (Integer p : group) {
          SetType(p, t);
          if (t > EngineTypeCount) SymbolTable->SetTypeNameId(p, SymbolTable->Names()->Add(typeName));
        }
      }
      // ParseDesignator compares the number of indexes with the rank only when the rank is above
      // 0, so -1 and 0 both leave it unchecked; a bracketed list after the type gives a real rank.
      Integer rank = (t >= 1 && t < EngineTypeCount && t != typeVARIANT) ? -1 : 0;
      if (IsToken(u"[")) rank = ParseRankList();
      for (Integer p : group) SetRank(p, rank);
    }
    if (IsToken(u"=")) {
      ReadToken();
      // The sign is taken here and applied to the constant at once; left to ParseFactor it would
      // become an OP_MINUS_UNARY on a temporary instead of a value that can be stored.
      bool negate = false;
      if (IsToken(u"-")) {
        negate = true;
        ReadToken();
      }
      // A default is needed for its value alone. The counts are noted first, the value is copied
      // out, and then the instructions and symbols of the expression are cut off. A constant left
      // behind would push the next parameter off its expected id.
      const Integer symbols = SymbolTable->Count(), card = Code->Card;
      Integer e = ParseExpression();
      Variant v = GetValue(e);
      if (negate) {
        Variant n;
        VarNeg(n, v);
        v = n;
      }
      Code->SetCard(card);
      DropSymbolsTo(symbols);
      for (Integer p : group) Scripter->Scripter->DefaultParams()->Add(R, p, v);
    }
    if (IsToken(u";")) {
      DeclMode = true;
      ReadToken();
    } else if (!IsToken(u")")) {
      Match(u")");
    }
  }
  DeclMode = false;
  Match(u")");
  ReadToken();
  return count;
}

// Starts and ends with ";" as the current token and looks ahead for another modifier, so "virtual;
// overload;" takes two rounds. "virtual" and "override" set bit 32 on the member; the other words
// are accepted without effect.
void TZELPascalParser::ParseModifiers(Integer Member) {
  static const Char* words[] = {u"virtual", u"override", u"overload", u"dynamic", u"reintroduce"};
  for (;;) {
    TZELToken t;
    Scanner->PeekToken(t);
    bool hit = false;
    for (const Char* w : words)
      if (t.TokenClass != tcString && SameText(t.Text, w)) hit = true;
    if (!hit) return;
    ReadToken();
    if (IsToken(u"virtual") || IsToken(u"override")) {
      if (TZELClassRec* cls = CurrentClassRec())
        if (TZELMemberRec* m = cls->FindMember(GetName(Member))) m->Flags |= 32;
    }
    ReadToken();
    Match(u";");
  }
}

// Kind is 1 for a method, 2 for a constructor, 3 for a destructor and 4 for another routine. The
// header is followed either by an early return, for a declaration completed elsewhere, or by the
// body. Levels pushed on the way have to be removed on each return, which restoreLevels does by
// going back to the count at the start.
void TZELPascalParser::ParseRoutine(Integer Kind, Integer Flags) {
  TNesting nesting(*this);
  const bool isFunction = IsToken(u"function") || IsToken(u"operator");
  const bool isOperator = IsToken(u"operator");
  const Integer levelsAtStart = Levels.Count();
  bool qualified = false;
  if (PeekSecondTokenIs(u".")) {
    ReadToken();
    // "procedure TA.Run" completes a method outside its class, so the class must be known already.
    // Its level is opened to look the method up in it, and the class bit 8 is taken out of the
    // flags.
    Integer cls = CurrToken.Id;
    if (!IsIdent() || GetKind(cls) != KindTYPE) {
      if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
      RaiseScriptFailure(u"Undeclared identifier %s", {CurrToken.Text});
    }
    Levels.Push(cls);
    Flags &= ~8;
    qualified = true;
    ReadToken();  // "."
  }
  // The name.
  Integer r = 0, symbolsBefore = -1;
  TZELToken next;
  Scanner->PeekToken(next);
  if (next.TokenClass == tcIdentifier) {
    // Peeked at rather than read, for the same reason as in ParseTypeSection: reading the name as
    // a declaration would create a second routine. For a qualified name the search is limited to
    // the class just opened.
    Integer known = qualified ? LookupAt(next.Text, Levels.Top()) : Lookup(next.Text);
    if (IsForward(known)) {
      RemoveForward(known);
      ReadToken();
      r = known;
      // The header is repeated when a forward routine is completed, and its parameters are entered
      // again as new symbols. This count marks where they begin; they are dropped before the body,
      // which then uses the symbols of the first declaration.
      symbolsBefore = SymbolTable->Count();
      ReadToken();
    }
  }
  if (r == 0) {
    if (isOperator) {
      ReadToken();
      r = ParseOverloadableOperator();
    } else {
      DeclMode = true;
      ReadToken();
      DeclMode = false;
      r = Identifier();
    }
  }
  const bool completes = symbolsBefore >= 0;
  const Integer savedLevel = GetLevel(r);
  if (qualified || completes) {
    // The routine already has its member record, or gets none, so just its level is opened;
    // PushMember would add it a second time.
    Levels.Push(r);
  } else {
    TZELMemberRec* m = Levels.PushMember(r, InnermostClass(), Flags);
    if (m && InUnitDeclarations) m->UnitLevel = true;
  }
  if (!completes) SetLevel(r, levelsAtStart >= 1 ? Levels.Items(Levels.Count() - 1) : 0);
  if (completes) SetLevel(r, savedLevel);
  // The linker and the code below address result and self as r + 1 and r + 2, so for a first
  // declaration nothing may be entered between the name and these two. When a header is being
  // completed these are throwaway symbols and the check does not apply.
  Integer resultId = NewSymbol(u"result", r);
  Integer selfId = NewSymbol(String(), r);
  if (!completes && (resultId != r + 1 || selfId != r + 2)) Fail(u"Internal error");
  Integer paramCount = 0;
  if (IsToken(u"(")) paramCount = ParseParameters(r);
  Integer resultType = isFunction ? typeVARIANT : 0;
  if (IsToken(u":")) {
    ReadToken();
    if (NewIdentCreated) {
      SymbolTable->SetTypeNameId(resultId, SymbolTable->Names()->Add(CurrToken.Text));
      DropSymbolsTo(SymbolTable->Count() - 1);
      ReadToken();
    } else {
      resultType = ParseTypeSpec();
    }
  }
  Match(u";");
  ParseModifiers(r);
  Integer conv = ParseCallingConvention();
  if (conv == 255) conv = DefaultCallConv;
  // A completing header must not overwrite what the first one established, so count, kind, types
  // and calling convention are set once.
  if (!completes) {
    SetKind(r, KindSUB);
    SetCount(r, paramCount);
    SymbolTable->SetNext(r, r + 1);
    SetMisc(r, Kind);
    SetType(r, resultType);
    SymbolTable->SetCallConv(r, conv);
    SetType(r + 1, resultType);
  }
  auto restoreLevels = [&]() {
    while (Levels.Count() > levelsAtStart) Levels.Pop();
  };
  const Integer self = SelfId();
  if (self > 0 && !completes && Kind >= 1 && Kind <= 3 && !qualified) {
    SetName(r + 2, u"Self");
    SetType(r + 2, InnermostClass());
    // Inside a class a method is normally just a header, but a body may follow directly, as in the
    // records made by CompileStaticArray. The token behind the ";" tells them apart, and as it is
    // only peeked at, the ";" is still current for ParseClassBody on the early return.
    TZELToken after;
    Scanner->PeekToken(after);
    if (!(SameText(after.Text, u"begin") || SameText(after.Text, u"var") || SameText(after.Text, u"const") ||
          SameText(after.Text, u"type") || SameText(after.Text, u"label"))) {
      ForwardPositions.push_back(Code->Card);
      ForwardDecls.push_back(r);
      restoreLevels();
      return;
    }
  } else if (self > 0) {
    SetName(r + 2, u"Self");
    if (qualified) SetType(r + 2, Levels.Items(levelsAtStart + 1));
  }
  if (InInterface) {
    ForwardPositions.push_back(Code->Card);
    ForwardDecls.push_back(r);
    restoreLevels();
    return;
  }
  ReadToken();
  if (IsToken(u"forward")) {
    ForwardPositions.push_back(Code->Card);
    ForwardDecls.push_back(r);
    ReadToken();
    restoreLevels();
    return;
  }
  while (IsToken(u"overload") || IsToken(u"virtual") || IsToken(u"override")) {
    if (!IsToken(u"overload"))
      if (TZELClassRec* cls = CurrentClassRec())
        if (TZELMemberRec* m = cls->FindMember(GetName(r))) m->Flags |= 32;
    ReadToken();
    if (IsToken(u";")) ReadToken();
  }
  if (IsToken(u"external")) {
    ReadToken();
    if (CurrToken.TokenClass != tcString) Fail(u"Constant expected");
    // The entry name in the library defaults to the routine's own name and is replaced when "name"
    // and a string follow.
    const String dll = CurrToken.Text;
    String entry = GetName(r);
    ReadToken();
    if (IsToken(u"name")) {
      ReadToken();
      if (CurrToken.TokenClass != tcString) Fail(u"Constant expected");
      entry = CurrToken.Text;
      ReadToken();
    }
    // The library and entry names sit right after the parameters (the symbol
    // table's layout of an external routine). The directive's tokens read on the
    // way there (its string constants, the word "name") left symbols that no
    // code refers to, as an external routine has no body: they give their places
    // back.
    const Integer libAt = SymbolTable->LibraryNameId(r);
    if (SymbolTable->Count() >= libAt) DropSymbolsTo(libAt - 1);
    Integer lib = NewSymbol(dll, r), proc = NewSymbol(entry, r);
    if (lib != SymbolTable->LibraryNameId(r) || proc != SymbolTable->ProcNameId(r)) Fail(u"Internal error");
    SymbolTable->SetNext(r, 0);
    restoreLevels();
    return;
  }
  // The body.
  if (completes) DropSymbolsTo(symbolsBefore);
  // The body stands in the middle of the surrounding code, so a jump leads around it to the label
  // set after OP_RET.
  Gen(OP_SKIP, 0, 0, 0);
  Integer l = NewLabel();
  Gen(OP_GO, l, 0, 0);
  // The routine's value is the index of its first instruction. With the jump at index 40 the body
  // starts at 41.
  PutValue(r, Variant(Code->Card + 1));
  const Integer selfNow = SelfId();
  const Integer scopes = OpenClassScopes(selfNow > 0 ? selfNow : InnermostClass());
  // ParseLocalDeclaration refuses what is not a declaration, so the loop cannot run on over
  // unexpected tokens; the end of the text is caught here.
  while (!IsToken(u"begin")) {
    if (IsEOF()) Match(u"begin");
    ParseLocalDeclaration();
    Match(u";");
    ReadToken();
  }
  // Constructors are left out, as their result is the object. For most engine types the linker
  // turns this into an empty instruction, and for class or record results it remains.
  if (isFunction && Kind != 2) Gen(OP_CREATE_RESULT, GetType(r), 0, r + 1);
  // The position of the last letter of "begin": with the word starting at 100 it is 104.
  SymbolTable->SetBodyPos(r, CurrToken.Position + 4);
  ParseCompound();
  // Cleanup goes in this order: the scopes opened for the class are closed, the locals are
  // destroyed, then the routine returns. Code placed after OP_RET would not be reached.
  CloseWithScopes(scopes);
  DestroyLocals();
  const Byte savedStop = StopPoint;
  StopPoint = 1;
  Gen(OP_RET, 0, 0, 0);
  StopPoint = savedStop;
  SetLabel(l);
  restoreLevels();
  SymbolTable->FinishRoutine(r, isFunction);
  ReadToken();
}

// Leaves the ";" for the caller to check. The last branch is reached by tokens that start no
// declaration, where the Match for "begin" raises the error.
void TZELPascalParser::ParseLocalDeclaration() {
  if (IsAnyToken({u"function", u"operator", u"procedure"})) {
    ParseRoutine(4, 0);
  } else if (IsToken(u"class")) {
    ParseClassBody(2, 1, -1);
  } else if (IsToken(u"var") || IsToken(u"const")) {
    const bool isConst = IsToken(u"const");
    DeclMode = true;
    ReadToken();
    ParseVarSection(false, 2, isConst);
  } else if (IsToken(u"label")) {
    do {
      DeclMode = true;
      ReadToken();
      DeclMode = false;
      LabelIdent();
    } while (IsToken(u","));
  } else if (IsToken(u"record")) {
    ParseClassBody(2, 2, -1);
  } else if (IsToken(u"enum")) {
    ParseEnum(-1);
  } else if (IsToken(u"type")) {
    ParseTypeSection();
  } else {
    Match(u"begin");
  }
}

// ---- classes, records, properties ------------------------------------------------------

Integer TZELPascalParser::ParseClassBody(Integer Flags, Integer Kind, Integer TypeId) {
  // Shared by classes (Kind 1) and records (Kind 2). TypeId is the type's symbol, or -1 when the
  // name is still to be read. The body is jumped over in the normal flow, because the code inside
  // belongs to methods and field initializers.
  TNesting nesting(*this);
  Gen(OP_SKIP, 0, 0, 0);
  Integer l = NewLabel();
  Gen(OP_GO, l, 0, 0);
  DeclMode = true;
  if (TypeId == -1) {
    ReadToken();
    if (!IsIdent()) Fail(u"Identifier expected");
    TypeId = CurrToken.Id;
    SetKind(TypeId, KindTYPE);
  }
  ReadToken();
  // The first member's name was read before the type's level was opened and so carries the outer
  // level; it is moved into the type. The same correction follows wherever a member name is read
  // ahead below.
  if (IsIdent() && NewIdentCreated) SetLevel(CurrToken.Id, TypeId);
  if (InnermostRoutine() != 0) SymbolTable->MarkLocal(TypeId);
  Integer ancestor = 0;
  if (IsToken(u"(")) {
    ReadToken();
    ancestor = Identifier();
    if (ancestor > EngineTypeCount) {
      // The ancestor is recorded like the type of a variable, so the linker can report it if it is
      // not declared anywhere.
      TZelIDRec* rec = new TZelIDRec();
      rec->TypeId = ancestor;
      rec->CodePos = Code->Card;
      rec->SourcePos = Scanner->Column;
      Scripter->IDRecs.Add(Scripter->IDRecs.Count() + 1, rec);
    }
    SetLevel(ancestor, -1);
    Match(u")");
    ReadToken();
    if (IsIdent() && NewIdentCreated) SetLevel(CurrToken.Id, TypeId);
  }
  Levels.PushClass(TypeId, ancestor, true, Kind, Flags);
  // Members are public (2) until another word changes it; private is 4 and protected 16. The value
  // is passed on as the member's flags, so these must stay separate bits from 8 for class members
  // and 32 for virtual ones.
  Integer visibility = 2;
  while (!IsToken(u"end") && !IsEOF()) {
    if (IsToken(u"public") || IsToken(u"private") || IsToken(u"protected")) {
      visibility = IsToken(u"public") ? 2 : IsToken(u"private") ? 4 : 16;
      if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
      DeclMode = true;
      ReadToken();
      if (IsIdent() && NewIdentCreated) SetLevel(CurrToken.Id, TypeId);
      continue;
    }
    if (IsToken(u"class")) {
      // "class" in front of a member adds 8 to its flags without touching the visibility that
      // applies to the members after it.
      const Integer v = visibility | 8;
      DeclMode = true;
      ReadToken();
      if (IsAnyToken({u"function", u"operator", u"procedure"}))
        ParseRoutine(1, v);
      else if (IsToken(u"property"))
        ParseProperty(v);
      else if (IsToken(u"var") || IsToken(u"const")) {
        const bool isConst = IsToken(u"const");
        DeclMode = true;
        ReadToken();
        ParseVarSection(true, v, isConst);
      } else if (IsToken(u"record"))
        ParseClassBody(v, 2, -1);
      else if (IsToken(u"enum"))
        ParseEnum(-1);
      else {
        // A nested class: the name was read already.
        if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
        // ParseClassBody expects "class" to be current and the name to come next, but the name has
        // been read to get here. It is handed back to the tokenizer as pending and the current
        // token is disguised as "class"; its symbol was removed first because the second reading
        // enters it again.
        Scanner->PendingToken = CurrToken;
        CurrToken.Text = u"class";
        ParseClassBody(visibility, 1, -1);
      }
    } else if (IsAnyToken({u"function", u"operator", u"procedure"})) {
      ParseRoutine(1, visibility);
    } else if (IsToken(u"constructor")) {
      ParseRoutine(2, visibility);
    } else if (IsToken(u"destructor")) {
      ParseRoutine(3, visibility);
    } else if (IsToken(u"property")) {
      ParseProperty(visibility);
    } else if (IsToken(u"record")) {
      ParseClassBody(visibility, 2, -1);
    } else if (IsToken(u"enum")) {
      ParseEnum(-1);
    } else {
      bool isConst = false;
      if (IsToken(u"var") || IsToken(u"const")) {
        isConst = IsToken(u"const");
        DeclMode = true;
        ReadToken();
      }
      if (IsIdent() && GetLevel(CurrToken.Id) != TypeId) {
        // A field named like an outer symbol: the field is a symbol of its own.
        Integer id = NewSymbol(CurrToken.Text, TypeId);
        SymbolTable->SetPos(id, CurrToken.Position - 1);
        CurrToken.Id = id;
      }
      ParseVarSection(true, visibility, isConst);
    }
    // The member parsers stop at their ";", which is required even for the last member before
    // "end".
    Match(u";");
    DeclMode = true;
    ReadToken();
    if (IsIdent() && NewIdentCreated) SetLevel(CurrToken.Id, TypeId);
  }
  DeclMode = false;
  if (IsIdent() && NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
  Match(u"end");
  Levels.Pop();
  SetLabel(l);
  ReadToken();
  return TypeId;
}

void TZELPascalParser::ParseProperty(Integer Flags) {
  DeclMode = true;
  ReadToken();
  DeclMode = false;
  Integer p = Identifier();
  SetKind(p, KindPROP);
  TZELClassRec* cls = CurrentClassRec();
  // A property that already has a record in the class keeps it, and its accessors are updated
  // instead of a second member being added.
  TZELMemberRec* m = cls ? cls->FindMember(GetName(p)) : nullptr;
  if (cls && !m) m = &cls->AddMember(p, GetName(p), Flags);
  Integer indexCount = 0;
  if (IsToken(u"[")) {
    DeclMode = true;
    ReadToken();
    while (!IsToken(u"]") && !IsEOF()) {
      // Names and types of the indexes are read for their syntax; what is kept is their number,
      // which is compared with the parameters of the read routine and stored with the member.
      if (IsToken(u"var") || IsToken(u"const")) ReadToken();
      Identifier();
      ++indexCount;
      if (IsToken(u",")) {
        ReadToken();
        continue;
      }
      if (IsToken(u":")) {
        DeclMode = false;
        ReadToken();
        if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
        ReadToken();
        DeclMode = true;
      }
      if (IsToken(u";"))
        ReadToken();
      else if (!IsToken(u"]"))
        Match(u"]");
    }
    DeclMode = false;
    Match(u"]");
    ReadToken();
  }
  if (IsToken(u":")) {
    ReadToken();
    if (NewIdentCreated) {
      DropSymbolsTo(SymbolTable->Count() - 1);
      ReadToken();
    } else {
      SetType(p, ParseTypeSpec());
    }
  }
  bool hasRead = false, hasWrite = false;
  while (IsToken(u"read") || IsToken(u"write")) {
    const bool isRead = IsToken(u"read");
    if ((isRead && hasRead) || (!isRead && hasWrite))
      RaiseScriptFailure(u"\"%s\" expected, but \"%s\" found", {u";", CurrToken.Text});
    // "read" and "write" are ordinary words that the reader may have entered as identifiers, so
    // the symbol is removed before the accessor's name is read.
    if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
    ReadToken();
    Integer accessor = Identifier();
    // The class records keep the accessors: reads and writes of the property
    // go through them at run time.
    if (m) (isRead ? m->ReadId : m->WriteId) = accessor;
    if (isRead) {
      hasRead = true;
      // The check needs a routine that is already declared. A field as accessor has no parameters
      // to compare. With one index and a GetItem of two parameters the property supplies too
      // little, hence the first message.
      if (GetKind(accessor) == KindSUB) {
        if (GetCount(accessor) > indexCount) Fail(u"Not enough parameters");
        if (GetCount(accessor) < indexCount) Fail(u"Too many parameters");
      }
    } else {
      hasWrite = true;
    }
  }
  if (!hasRead && !hasWrite) Match(u"read");
  if (m) m->ParamCount = indexCount;
  if (IsToken(u";") && PeekTokenIs(u"default")) {
    if (m) m->Flags |= 1;
    // Moves past "default" to the ";" behind it, so the caller finds the same kind of token as
    // after a property without it. Flag 1 marks the default property.
    ReadToken();
    ReadToken();
  }
}

// ---- statements ------------------------------------------------------------------------

void TZELPascalParser::ParseStatementList() {
  for (;;) {
    ParseStatement();
    // The last statement before "end", "except" or "finally" needs no ";".
    if (IsEOF() || IsAnyToken({u"end", u"except", u"finally", u"."})) return;
    Match(u";");
    ReadToken();
    if (IsAnyToken({u"end", u"except", u"finally", u"."}) || IsEOF()) return;
  }
}

// Dispatches on the first word of a statement. Most branches finish with the token behind the
// statement as the current one, and ParseStatementList then checks for the ";".
void TZELPascalParser::ParseStatement() {
  TNesting nesting(*this);
  if (IsIdent() && GetKind(CurrToken.Id) == KindLABEL && PeekTokenIs(u":")) {
    // The label's name is kept for the loop that may follow: the loop parsers pass it to
    // LoopStack, so that break and continue can name that loop, and then clear it.
    PendingLabelName = CurrToken.Text;
    DefineLabel();
    Match(u":");
    ReadToken();
  }
  const Byte savedStop = StopPoint;
  // StopPoint is set per kind of statement and the caller's value is put back at the end, so a
  // nested statement does not change it for the rest of the outer one.
  auto stop = [this](bool On) { StopPoint = On ? 1 : 0; };
  if (CurrToken.TokenClass == tcKeyword || IsIdent()) {
    const bool routineScope = Levels.TopKind() == KindSUB;
    if (IsToken(u"begin")) {
      stop(false);
      ParseCompound();
      ReadToken();
      // The period that ends a program is turned into ";" so that ParseStatementList accepts it as
      // a separator, reads on and finds the end of the text.
      if (IsToken(u".")) CurrToken.Text = u";";
    } else if (IsToken(u"if")) {
      stop(true);
      ParseIf();
    } else if (IsToken(u"namespace")) {
      stop(false);
      ParseNamespace(2);
    } else if (IsToken(u"function") || IsToken(u"procedure") || IsToken(u"operator")) {
      stop(false);
      // Outside a routine the flags are 10, that is 2 for public and 8 for a member of the static
      // class around it; a nested routine gets 2.
      ParseRoutine(4, routineScope ? 2 : 10);
    } else if (IsToken(u"constructor")) {
      stop(false);
      ParseRoutine(2, 2);
    } else if (IsToken(u"destructor")) {
      stop(false);
      ParseRoutine(3, 2);
    } else if (IsToken(u"var") || IsToken(u"const")) {
      stop(false);
      const bool isConst = IsToken(u"const");
      DeclMode = true;
      ReadToken();
      ParseVarSection(false, 2, isConst);
    } else if (IsToken(u"class")) {
      stop(false);
      ParseClassBody(2, 1, -1);
    } else if (IsToken(u"type")) {
      stop(false);
      ParseTypeSection();
    } else if (IsToken(u"enum")) {
      stop(false);
      ParseEnum(-1);
    } else if (IsToken(u"record")) {
      stop(false);
      ParseClassBody(2, 2, -1);
    } else if (IsToken(u"case")) {
      stop(false);
      ParseCase();
    } else if (IsToken(u"repeat")) {
      stop(true);
      ParseRepeat();
    } else if (IsToken(u"while")) {
      stop(true);
      ParseWhile();
    } else if (IsToken(u"for")) {
      stop(true);
      ParseFor();
    } else if (IsToken(u"break") || IsToken(u"continue")) {
      stop(true);
      ParseBreakContinue(IsToken(u"break"));
    } else if (IsToken(u"exit")) {
      stop(true);
      ReadToken();
      Gen(OP_EXIT0, 0, 0, 0);
      Gen(OP_EXIT, 0, 0, 0);
    } else if (IsToken(u"label")) {
      stop(true);
      ParseLocalDeclaration();
    } else if (IsToken(u"halt")) {
      stop(true);
      ReadToken();
      if (!IsToken(u";")) ReadToken();
      Gen(OP_HALT_GLOBAL, 0, 0, 0);
    } else if (IsToken(u"goto")) {
      stop(true);
      ParseGoto();
    } else if (IsToken(u"with")) {
      stop(true);
      ParseWith();
    } else if (IsToken(u"uses")) {
      stop(false);
      ParseUsesClause();
    } else if (IsToken(u"try")) {
      stop(true);
      ParseTry();
    } else if (IsToken(u"raise")) {
      stop(true);
      ReadToken();
      // A bare "raise;" passes 0 to OP_THROW instead of a value.
      Integer e = IsToken(u";") ? 0 : ParseExpression();
      Gen(OP_THROW, e, 0, 0);
    } else if (IsToken(u"print")) {
      stop(true);
      ParsePrint();
    } else if (IsToken(u"println")) {
      stop(true);
      ParsePrintLn();
    } else if (IsToken(u"delete") && !PeekTokenIs(u"(")) {
      // Reached only without an opening bracket; "delete(" is left to the last branch, where it is
      // parsed as the call of a routine.
      stop(true);
      ReadToken();
      Gen(OP_RELEASE, ParseDesignator(), 0, 0);
    } else if (IsToken(u"program")) {
      stop(false);
      ParseProgramHeading();
    } else if (IsToken(u"unit")) {
      stop(false);
      ParseUnit();
    } else if (IsToken(u"inherited")) {
      stop(true);
      ParseInherited();
    } else {
      stop(true);
      ParseSimpleStatement();
    }
  } else {
    stop(true);
    ParseSimpleStatement();
  }
  StopPoint = savedStop;
  DestroyArgTemps();
}

void TZELPascalParser::ParseCompound() {
  // A depth above 0 makes variables declared inside the block initialize in place instead of
  // becoming members. On return "end" is still the current token, unlike after the other
  // statements, because ParseRoutine has work to do before it reads on.
  ++BlockDepth;
  ReadToken();
  if (!IsToken(u"end")) ParseStatementList();
  --BlockDepth;
  Match(u"end");
}

void TZELPascalParser::ParseIf() {
  ReadToken();
  Integer e = ParseExpression();
  // The temporaries of the condition are destroyed before the branch, so both paths have them
  // released.
  DestroyArgTemps();
  Integer l1 = NewLabel();
  Gen(OP_GO_FALSE, l1, e, 0);
  Match(u"then");
  ReadToken();
  ParseStatement();
  if (IsToken(u"else")) {
    // The jump over the else part ends the then part, so it has to be written before l1 is set: a
    // false condition lands behind it and runs the else statement, a true one leaps to l2.
    Integer l2 = NewLabel();
    Gen(OP_GO, l2, 0, 0);
    SetLabel(l1);
    MoveLastSeparator();
    ReadToken();
    ParseStatement();
    SetLabel(l2);
  } else {
    SetLabel(l1);
  }
}

// The selector is evaluated once and its symbol compared with the labels of the branches in turn.
// A branch that matched jumps to the end, so branches do not run into each other. The ";" after a
// branch is required, while after the else statement it may be missing.
void TZELPascalParser::ParseCase() {
  Integer lend = NewLabel();
  ReadToken();
  Integer e = ParseExpression();
  Match(u"of");
  ReadToken();
  while (!IsToken(u"else") && !IsToken(u"end") && !IsEOF()) {
    Integer lnext = NewLabel();
    Integer c = 0;
    for (;;) {
      Integer v1 = ParseExpression();
      Integer ci;
      if (IsToken(u"..")) {
        ReadToken();
        Integer v2 = ParseExpression();
        // A range becomes two comparisons joined by "and". For the labels "1, 5..7" the first test
        // gives c as e = 1, the second gives t1 as e >= 5 and e <= 7, and "or" then adds t1 into
        // c.
        Integer t1 = GenTemp(OP_GE, e, v1);
        Integer t2 = GenTemp(OP_LE, e, v2);
        Gen(OP_AND, t1, t2, t1);
        ci = t1;
      } else {
        ci = GenTemp(OP_EQ, e, v1);
      }
      if (c == 0)
        c = ci;
      else
        Gen(OP_OR, c, ci, c);
      if (!IsToken(u",")) break;
      ReadToken();
    }
    Gen(OP_GO_FALSE, lnext, c, 0);
    Match(u":");
    ReadToken();
    ParseStatement();
    Gen(OP_GO, lend, 0, 0);
    SetLabel(lnext);
    Match(u";");
    ReadToken();
  }
  if (IsToken(u"else")) {
    ReadToken();
    ParseStatement();
    if (IsToken(u";")) ReadToken();
    Match(u"end");
  }
  Match(u"end");
  SetLabel(lend);
  ReadToken();
}

void TZELPascalParser::ParseRepeat() {
  Integer lstart = NewLabel(), lbreak = NewLabel(), lcont = NewLabel();
  SetLabel(lstart);
  // The pending label name goes to this loop and is cleared at once, or the first loop inside the
  // body would take it as its own name.
  LoopStack.Push(lbreak, lcont, PendingLabelName);
  PendingLabelName.clear();
  ReadToken();
  while (!IsToken(u"until") && !IsEOF()) {
    ParseStatement();
    if (IsToken(u";"))
      ReadToken();
    else if (!IsToken(u"until"))
      Match(u"until");
  }
  LoopStack.Pop();
  Match(u"until");
  ReadToken();
  // The continue label stands in front of the condition, so "continue" still tests "until". A
  // false condition goes back to the start, so the body has run once before the first test.
  SetLabel(lcont);
  Integer e = ParseExpression();
  Gen(OP_GO_FALSE, lstart, e, 0);
  SetLabel(lbreak);
}

void TZELPascalParser::ParseWhile() {
  Integer lstart = NewLabel(), lend = NewLabel();
  SetLabel(lstart);
  ReadToken();
  Integer e = ParseExpression();
  Gen(OP_GO_FALSE, lend, e, 0);
  Match(u"do");
  ReadToken();
  // The loop is registered once the condition has been parsed. "continue" goes to lstart, where
  // the condition is evaluated again.
  LoopStack.Push(lend, lstart, PendingLabelName);
  PendingLabelName.clear();
  ParseStatement();
  LoopStack.Pop();
  Gen(OP_GO, lstart, 0, 0);
  SetLabel(lend);
}

void TZELPascalParser::ParseFor() {
  Integer lstart = NewLabel(), lbreak = NewLabel(), lcont = NewLabel();
  Integer t = NewTemp();
  ReadToken();
  if (!IsIdent()) Fail(u"Identifier expected");
  Integer v = CurrToken.Id;
  ReadToken();
  // The control variable goes through ResolveIdent like a name in an expression, so it may come
  // from an open scope.
  ResolveIdent(v);
  Match(u":=");
  ReadToken();
  Integer e1 = ParseExpression();
  Gen(OP_ASSIGN, v, e1, v);
  Integer step;
  if (IsToken(u"to"))
    step = 1;
  else if (IsToken(u"downto"))
    step = -1;
  else {
    Match(u"to");
    step = 1;
  }
  ReadToken();
  // The limit is parsed before the start label is set, so its code runs once and not in each
  // round. The test comes first: "for i := 5 to 3" does not run the body, and "for i := 1 to 3"
  // leaves i at 4.
  Integer e2 = ParseExpression();
  SetLabel(lstart);
  Gen(step > 0 ? OP_LE : OP_GE, v, e2, t);
  Gen(OP_GO_FALSE, lbreak, t, 0);
  Match(u"do");
  ReadToken();
  LoopStack.Push(lbreak, lcont, PendingLabelName);
  PendingLabelName.clear();
  ParseStatement();
  LoopStack.Pop();
  SetLabel(lcont);
  // "downto" adds -1, so one instruction serves both directions. The continue label stands in
  // front of it; otherwise "continue" would skip the step and repeat the same value.
  Gen(OP_PLUS, v, ConstId(Variant(step)), v);
  Gen(OP_GO, lstart, 0, 0);
  SetLabel(lbreak);
}

void TZELPascalParser::ParseBreakContinue(bool IsBreak) {
  if (LoopStack.Count() == 0) Fail(u"Statement is not allowed here");
  // Without a name the empty string is looked up, and the token is left on ";". With a name, the
  // search is for the loop that was given this label. FindFirst answers the break target and
  // FindSecond the continue target, in the order in which the loops push them.
  if (PeekTokenIs(u";")) {
    Gen(OP_EXIT, IsBreak ? LoopStack.FindFirst(String()) : LoopStack.FindSecond(String()), 0, 0);
    ReadToken();
    return;
  }
  ReadToken();
  String name;
  if (IsIdent()) {
    name = CurrToken.Text;
    if (NewIdentCreated) DropSymbolsTo(SymbolTable->Count() - 1);
  }
  Integer target = IsBreak ? LoopStack.FindFirst(name) : LoopStack.FindSecond(name);
  Gen(OP_EXIT, target, 0, 0);
  if (!name.empty()) ReadToken();
}

// Each object in the list opens a scope of its own, and n counts them for the closing: "with a, b
// do" opens two. The linker searches from the innermost outwards, so a name found in b hides the
// same name in a.
void TZELPascalParser::ParseWith() {
  Integer n = 0;
  do {
    ReadToken();
    Integer e = ParseExpression();
    Integer x = e;
    if (LastIsCall()) {
      // A call's result is copied to a temporary of its own, which then serves as the scope for
      // the whole statement.
      x = NewTemp();
      Gen(OP_ASSIGN, x, e, x);
    }
    WithStack.Push(x);
    Gen(OP_BEGIN_WITH, x, 0, 0);
    ++n;
  } while (IsToken(u","));
  Match(u"do");
  ReadToken();
  ParseStatement();
  CloseWithScopes(n);
}

void TZELPascalParser::ParseTry() {
  Integer lend = NewLabel(), lh = NewLabel();
  Gen(OP_TRY_ON, lh, 0, 0);
  ReadToken();
  if (!IsToken(u"except") && !IsToken(u"finally")) ParseStatementList();
  // Where this jump leads depends on the kind of handler. With "except" the label lies behind the
  // handler, so a body that ended normally skips it. With "finally" the label follows OP_FINALLY
  // directly, so the normal path runs those statements too.
  Gen(OP_GO, lend, 0, 0);
  if (IsToken(u"except")) {
    ReadToken();
    if (IsToken(u"on")) {
      DeclMode = true;
      ReadToken();
      DeclMode = false;
      Integer name = Identifier();
      // The name after "on" receives the caught exception and is made a member of the current
      // class; the other two forms of "except" pass 0 to OP_CATCH, as they have no name to fill.
      Gen(OP_CATCH, name, 0, 0);
      if (TZELClassRec* cls = CurrentClassRec()) cls->AddMember(name, GetName(name), 8);
      Match(u"do");
      ReadToken();
      ParseStatement();
      ReadToken();
    } else if (IsToken(u"end")) {
      Gen(OP_CATCH, 0, 0, 0);
    } else {
      Gen(OP_CATCH, 0, 0, 0);
      ParseStatementList();
    }
    SetLabel(lend);
  } else if (IsToken(u"finally")) {
    Gen(OP_FINALLY, 0, 0, 0);
    SetLabel(lend);
    ReadToken();
    if (!IsToken(u"end")) ParseStatementList();
    Gen(OP_EXIT_ON_ERROR, 0, 0, 0);
  } else {
    Match(u"except");
  }
  SetLabel(lh);
  Gen(OP_TRY_OFF, 0, 0, 0);
  Match(u"end");
  ReadToken();
}

void TZELPascalParser::ParseInherited() {
  Integer method = CurrentMethod();
  // The routine being compiled must itself be the method. Inside a routine nested in a method the
  // two differ, and "inherited" is refused.
  if (method == 0 || InnermostRoutine() != method) Fail(u"Statement is not allowed here");
  Integer self = SelfId();
  if (PeekTokenIs(u";")) {
    // A bare "inherited;" calls the ancestor's method of the same name and passes on the current
    // parameters in their order. The 1 given to CreateRef asks for the ancestor: at a reference
    // with that bit the linker starts its search one class up. For "Create" the call's result goes
    // to self.
    Integer r = NewRefTemp();
    SetName(r, GetName(method));
    CreateRef(self, 1, r);
    const Integer n = GetCount(method);
    for (Integer i = 1; i <= n; ++i) Gen(OP_PUSH, TZELSymbolTable::ParamId(method, i), 0, 0);
    Gen(OP_CALL, r, n, SameText(GetName(method), u"Create") ? self : 0);
    AddCallRecord(Code->Card);
    ReadToken();
    return;
  }
  // The name behind "inherited" belongs to the ancestor, so it is read as a new name instead of
  // being resolved in the current scopes.
  NewName = true;
  ReadToken();
  Integer name = Identifier();
  Gen(OP_NOP, 0, 0, 0);
  CreateRef(self, 1, name);
  const Integer res = SameText(GetName(name), u"Create") ? self : 0;
  if (IsToken(u"(")) {
    ReadToken();
    Integer mask = 0, n = 0;
    if (!IsToken(u")")) n = ParseArgumentList(name, mask, true, true);
    Match(u")");
    ReadToken();
    Gen(OP_CALL, name, n, res);
    SetByRefMask(mask);
    AddCallRecord(Code->Card);
    GenArgWriteBacks();
  } else {
    Match(u";");
    Gen(OP_CALL, name, 0, res);
    AddCallRecord(Code->Card);
  }
}

void TZELPascalParser::ParseSimpleStatement() {
  bool reduced = false;
  if (IsToken(u"reduced")) {
    reduced = true;
    ReadToken();
  }
  Integer d = 0;
  // A statement may start with a cast in brackets, as in "(x as TA).Run". The cast is written as a
  // call of the type with one argument, which the linker changes to OP_TYPE_CAST, and the
  // designator then goes on from x.
  if (IsToken(u"(")) {
    ReadToken();
    Integer x = ParseDesignator();
    Match(u"as");
    ReadToken();
    Integer type = Identifier();
    Match(u")");
    ReadToken();
    Gen(OP_PUSH, x, 0, 0);
    Gen(OP_CALL, type, 1, x);
    AddCallRecord(Code->Card);
    d = x;
  }
  // One round parses a designator and decides by the token behind it: an assignment, a call with
  // arguments or a bare name. The loop repeats just for "f(x).", where the call's result in a
  // temporary becomes the start of the next designator.
  for (;;) {
    Gen(OP_NOP, 0, 0, 0);
    d = d ? ParseDesignator(d) : ParseDesignator();
    if (IsToken(u":=")) {
      ReadToken();
      if (reduced) {
        ParseReducedAssignment(d);
        return;
      }
      Integer a, n, r;
      // ParseDesignator has written the target as a read, that is as a call. To assign, that call
      // is removed while its pushed arguments stay, the value is pushed after them and the
      // property is written. For "a[i] := 5" this leaves PUSH i, PUSH 5 and OP_PUT_PROPERTY with a
      // count of 2.
      if (LastCallOperands(a, n, r)) {
        const Integer call = LastInstructionIndex();
        if (IsToken(u"@") && n > 0) {
          Code->Item(call).Op = OP_GET_ITEM;
          ParseExpression();
          Code->Item(LastInstructionIndex()).Res = r;
        } else {
          Code->SetCard(call - 1);
          Integer e = RoutineValueOrCall(ParseExpression());
          Gen(OP_PUSH, e, 0, 0);
          Gen(OP_PUT_PROPERTY, a, n + 1, 0);
        }
        return;
      }
      // Assigning to the function's own name inside its body sets its result, the usual Pascal
      // form.
      if (d == InnermostRoutine() && d != 0) d = TZELSymbolTable::ResultId(d);
      if (IsConstId(d)) Fail(u"Cannot assign constant " + GetName(d));
      Integer e = RoutineValueOrCall(ParseExpression());
      // Assigning nil releases what the variable held before the assignment overwrites it.
      if (e == NilId()) Gen(OP_DESTROY_INTF, d, 0, 0);
      Gen(OP_ASSIGN, d, e, d);
      return;
    }
    if (IsToken(u"(")) {
      ReadToken();
      Integer mask = 0, n = 0;
      if (!IsToken(u")"))
        n = ParseArgumentList(d, mask, true, true);
      else
        AddCallRecord(Code->Card + 1);
      Match(u")");
      ReadToken();
      if (IsToken(u".")) {
        Integer t = NewTemp();
        Gen(OP_CALL, d, n, t);
        SetByRefMask(mask);
        GenArgWriteBacks();
        d = t;
        continue;
      }
      Gen(OP_CALL, d, n, 0);
      SetByRefMask(mask);
      GenArgWriteBacks();
      return;
    }
    if (IsToken(u";") || IsToken(u"end") || IsToken(u"else") || IsToken(u"until") || IsEOF()) {
      // A statement that ends before "end", "else" or "until" without a ";" is a
      // call all the same.
      if (!LastIsCall()) {
        Gen(OP_CALL, d, 0, 0);
        AddCallRecord(Code->Card);
      }
      return;
    }
    return;
  }
}

// ---- expressions -------------------------------------------------------------------

static bool InOps(const std::vector<Integer>& Ops, const TZELToken& T) {
  return T.TokenClass == tcSpecial && std::find(Ops.begin(), Ops.end(), T.Id) != Ops.end();
}

// The loosest level. It accepts at most one relational operator, so in "a < b < c" the second "<"
// is left for the caller to deal with.
Integer TZELPascalParser::ParseExpression() {
  Integer l = ParseSimpleExpr();
  if (!InOps(RelationalOps, CurrToken)) return l;
  const TZelOpcode op = CurrToken.Id;
  ReadToken();
  if (op == OP_TYPE_CAST) {
    // "x as T" is written as a call of the type with x as its single argument. The call record
    // makes the linker visit it, and BindCall turns it into a cast and gives the result its type.
    Gen(OP_PUSH, l, 0, 0);
    Integer type = Identifier();
    Integer t = NewTemp();
    Gen(OP_CALL, type, 1, t);
    AddCallRecord(Code->Card);
    return t;
  }
  Integer r = ParseSimpleExpr();
  Integer t = GenTemp(op, l, r);
  // The Boolean type matters beyond this method: ParseOperatorLevel uses jumps for "and" and "or"
  // just when the left operand is known to be Boolean.
  SetType(t, typeBOOLEAN);
  return t;
}

// One precedence level: operands from Next joined by the operators of Ops; the
// ShortOp of them on Boolean operands compiles to jumps.
Integer TZELPascalParser::ParseOperatorLevel(const std::vector<Integer>& Ops, TZelOpcode ShortOp,
                                             Integer (TZELPascalParser::*Next)()) {
  // Combining in a loop makes the operators of a level group from the left: 10 - 3 - 2 is computed
  // as 7 - 2 and gives 5.
  Integer l = (this->*Next)();
  while (InOps(Ops, CurrToken)) {
    const TZelOpcode op = CurrToken.Id;
    ReadToken();
    // On a Boolean left side the right operand is passed as a function, because a jump has to be
    // written before the operand's code. Otherwise both sides are evaluated and the operator is
    // applied to the values, as for bits of integers.
    if (op == ShortOp && ShortCircuit && GetType(l) == typeBOOLEAN) {
      auto right = [this, Next] { return (this->*Next)(); };
      l = op == OP_OR ? GenShortCircuitOr(l, right) : GenShortCircuitAnd(l, right);
    } else {
      l = GenTemp(op, l, (this->*Next)());
    }
  }
  return l;
}

Integer TZELPascalParser::ParseSimpleExpr() {
  return ParseOperatorLevel(AdditiveOps, OP_OR, &TZELPascalParser::ParseTerm);
}

Integer TZELPascalParser::ParseTerm() {
  return ParseOperatorLevel(MultiplicativeOps, OP_AND, &TZELPascalParser::ParseFactor);
}

// The expression form of "inherited", with the same rule that it must stand directly in a method.
// With brackets the result lands in a temporary; without them the name's own symbol receives it.
Integer TZELPascalParser::ParseInheritedFactor() {
  Integer method = CurrentMethod();
  if (method == 0 || InnermostRoutine() != method) Fail(u"Statement is not allowed here");
  Integer self = SelfId();
  NewName = true;
  ReadToken();
  Integer name = Identifier();
  CreateRef(self, 1, name);
  if (IsToken(u"(")) {
    ReadToken();
    Integer t = NewTemp();
    Integer mask = 0, n = 0;
    if (!IsToken(u")")) n = ParseArgumentList(name, mask, true, true);
    Gen(OP_CALL, name, n, t);
    SetByRefMask(mask);
    GenArgWriteBacks();
    Match(u")");
    ReadToken();
    return t;
  }
  Gen(OP_CALL, name, 0, name);
  AddCallRecord(Code->Card);
  return name;
}

Integer TZELPascalParser::ParseFactor() {
  TNesting nesting(*this);
  if (CurrToken.TokenClass == tcSpecial) {
    const Integer id = CurrToken.Id;
    if (id == OP_NOT || id == OP_MINUS || id == OP_PLUS) {
      ReadToken();
      // A sign or "not" takes a single factor, so it binds tighter than the binary operators: "-a
      // * b" negates a first and "not a and b" inverts only a.
      Integer f = ParseFactor();
      return GenTemp(id == OP_NOT ? OP_NOT : id == OP_MINUS ? OP_MINUS_UNARY : OP_PLUS_UNARY, f, 0);
    }
    // Where an operand is expected "/" cannot mean division, so it starts a regular expression
    // literal.
    if (id == OP_DIVIDE) return ParseRegExpLiteral(u"Create");
    if (id == pcOpenRound) {
      ReadToken();
      Integer e = ParseExpression();
      Match(u")");
      ReadToken();
      // (o as TA).Speak: members and indexes of a parenthesized value.
      if (IsToken(u".")) return ParseDesignator(e);
      return e;
    }
    if (id == pcOpenBracket) return ParseIndexList();
    if (id == pcAt) {
      Integer t = NewTemp();
      ReadToken();
      if (LastIsCall()) DropLastInstruction();
      // Noted before the designator is parsed, since "@f(x)" and "@a[i]" ask for the address of a
      // result or element, and their call has to stay, unlike that of a bare routine name.
      const bool callOrIndex = PeekTokenIs(u"(") || PeekTokenIs(u"[");
      Integer d = ParseDesignator();
      Integer i = LastInstructionIndex();
      if (!callOrIndex && i > 0 && Code->Item(i).Op == OP_CALL && Code->Item(i).Res == d &&
          Code->Item(i).Arg2 == 0) {
        // A routine name stands for the routine, not for its call.
        d = Code->Item(i).Arg1;
        Code->SetCard(i - 1);
      }
      Gen(OP_ASSIGN_ADDRESS, t, d, t);
      return t;
    }
    Fail(u"Identifier expected");
  }
  if (CurrToken.TokenClass == tcString) return ParseStringLiteral();
  if (CurrToken.TokenClass == tcInteger || CurrToken.TokenClass == tcFloat) return TakeId();
  if (IsToken(u"nil")) return TakeId();
  if (IsToken(u"inherited")) return ParseInheritedFactor();
  return ParseDesignator();
}

// Follows a name, or the value Start, through calls, members, indexes and "^". In each round p is
// the symbol holding the value so far; the step writes its instruction and p moves on to the
// result. In "a.b[1]" the member reference for b is made first and then called with the index.
Integer TZELPascalParser::ParseDesignator(Integer Start) {
  Integer p = Start ? Start : ResolveIdent(Identifier());
  Integer first = p;
  Integer base = p;
  // The rank of the starting symbol is kept for the check on its first index list. Later lists
  // apply to other values and are not compared with it.
  const Integer rank = GetRank(p);
  for (;;) {
    if (IsToken(u"(")) {
      Integer f = p;
      p = NewTemp();
      ReadToken();
      if (IsToken(u")")) {
        Gen(OP_CALL, f, 0, p);
        AddCallRecord(Code->Card);
      } else {
        Integer mask = 0;
        Integer n = ParseArgumentList(f, mask, true, true);
        Gen(OP_CALL, f, n, p);
        SetByRefMask(mask);
        GenArgWriteBacks();
      }
      Match(u")");
      ReadToken();
      base = f;
    } else if (IsToken(u".") && CurrToken.TokenClass == tcSpecial) {
      NewName = true;
      ReadToken();
      Integer q;
      if (CurrToken.TokenClass == tcKeyword) {
        // After a period a keyword is just a member name, as in "x.End". As a keyword it has no
        // identifier symbol, so a temporary is made and given its text.
        q = NewTemp();
        SetName(q, CurrToken.Text);
        ReadToken();
        CreateRef(p, 0, q);
      } else if (IsToken(u"Create") || IsToken(u"CreateNew")) {
        // "TA.Create" first makes the object and then takes the constructor's reference on that
        // new object, not on the class.
        q = Identifier();
        Integer o = NewTemp();
        Gen(OP_CREATE_OBJECT, p, 0, o);
        CreateRef(o, 0, q);
        SetType(q, o);
      } else {
        // "Free" is renamed here, so from this point on it is a reference to the destructor
        // "Destroy".
        if (IsToken(u"free")) SetName(CurrToken.Id, u"Destroy");
        q = Identifier();
        CreateRef(p, 0, q);
      }
      if (IsToken(u"(") || IsToken(u"[")) {
        // Arguments follow, so the reference is left uncalled and the next round writes the call
        // with them. Calling it now would pass the arguments to its result instead.
        p = q;
      } else if (GetKind(base) == KindVOBJECT) {
        Integer t = NewTemp();
        Gen(OP_CALL, q, 0, t);
        base = q;
        p = t;
      } else {
        Gen(OP_CALL, q, 0, q);
        WritableReads[Code->Card] = {p, {}};
        p = q;
      }
    } else if (IsToken(u"[") && CurrToken.TokenClass == tcSpecial) {
      Integer f = p;
      p = NewTemp();
      ReadToken();
      Integer mask = 0;
      // Tells ParseArgumentList that the list it is about to read holds indexes and not call
      // arguments; it has to be set right before that call.
      NextListIndexes = true;
      Integer n = ParseArgumentList(f, mask, true, true);
      Gen(OP_CALL, f, n, p);
      SetByRefMask(mask);
      WritableReads[Code->Card] = {0, LastArgOperands};
      Match(u"]");
      if (rank > 0 && f == first && rank != n) Fail(u"Rank mismatch");
      ReadToken();
      base = f;
    } else if (CurrToken.TokenClass == tcSpecial && CurrToken.Id == OP_GET_TERMINAL) {
      // "^" reads through the value so far and puts what it finds into a new temporary, after
      // which members or indexes may follow.
      ReadToken();
      Integer f = p;
      p = NewTemp();
      Gen(OP_GET_TERMINAL, f, 0, p);
      base = f;
    } else {
      return p;
    }
  }
}
