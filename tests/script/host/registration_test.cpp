// Registration from declaration texts: headers, defaults, types, properties,
// uses clauses, the registration routines and the texts they refuse.
#include <gtest/gtest.h>

#include "script/core/BASE_CONSTS.h"
#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"

namespace {

// A class whose name holds "Class", for the class-reference guess.
class TWidgetClassKeeper : public TObject {
  ZEL_DECLARE_CLASS(TWidgetClassKeeper, TObject)
};

}  // namespace

// Nothing registers TWidgetClassKeeper with GlobalDefinitions until
// RecordsEnumerationsAndClassReferences does so. That test needs its first two headers parsed
// while the name is still unknown, so registering the class earlier would break it.
ZEL_IMPLEMENT_CLASS(TWidgetClassKeeper, u"registration_test")

namespace {

// The parser fills a definition it reaches through a raw pointer, so Definition must be set before
// ParseHeader runs. The caller gets sole ownership. A refused header throws out of here and the
// half-filled definition is freed with it.
std::unique_ptr<TZELMethodDefinition> Parse(const String& Header) {
  auto d = std::make_unique<TZELMethodDefinition>();
  d->Header = Header;
  TPascalParser p;
  p.Definition = d.get();
  p.ParseHeader();
  return d;
}

// Turns a refusal into its message text so that it can be compared whole. A call that throws
// nothing gives "(none)", which makes a missing refusal show up as a readable mismatch. Only
// Exception is caught; other exceptions reach the test framework.
String FailureOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message;
  }
  return u"(none)";
}

TEST(Registration, HeaderExamples) {
  auto format = Parse(u"function Format(const Format: string; const Args: array of const): string;");
  EXPECT_EQ(format->Name, u"Format");
  EXPECT_EQ(format->MethodKind, 5);
  ASSERT_EQ(format->ParamCount, 2);
  // ParamTypes has one entry more than ParamCount: the result type sits behind the parameters.
  // Format has parameters 0 and 1, so index 2 is its string result, and ParamByRef follows the
  // same layout.
  ASSERT_EQ(format->ParamTypes.size(), 3u);
  EXPECT_EQ(format->ParamTypes[0], typeSTRING);
  EXPECT_EQ(format->ParamArrayKinds[1], 22);
  EXPECT_EQ(format->ParamTypeNames[1], u"TVarRec");
  EXPECT_EQ(format->ParamTypes[2], typeSTRING);
  EXPECT_TRUE(format->ParamByRef[2]);
  // This list lives outside the definition and is searched by routine name; an index of 0 or more
  // means the name is present.
  EXPECT_GE(OpenArrayRoutines->IndexOf(u"Format"), 0);

  auto inc = Parse(u"procedure Inc(var i: Integer; incr: Integer = 1)");
  ASSERT_EQ(inc->ParamCount, 2);
  EXPECT_TRUE(inc->ParamByRef[0]);
  EXPECT_FALSE(inc->ParamByRef[1]);
  // Only parameters with a default have an entry. Get counts the stored values from 1 and not the
  // parameters: incr is parameter index 1 but holds the first and only value, so Get(1) finds it.
  ASSERT_EQ(inc->DefaultValues.Count(), 1);
  Variant v;
  inc->DefaultValues.Get(1, v);
  EXPECT_EQ(VarToInt(v), 1);

  auto click = Parse(u"procedure Click; override;");
  // The override directive alone sets dfVirtual, and a header naming no calling convention ends up
  // with ccRegister.
  EXPECT_TRUE(click->Flags & dfVirtual);
  EXPECT_EQ(click->CallConv, ZelCC::ccRegister);

  auto create = Parse(u"constructor Create(AOwner: TComponent); override;");
  EXPECT_EQ(create->MethodKind, 2);
  // Create has a single parameter, so index 1 is the result slot: a constructor answers an object,
  // passed by reference, although its header declares no result type.
  EXPECT_EQ(create->ParamTypes[1], typeCLASS);
  EXPECT_TRUE(create->ParamByRef[1]);

  auto qi = Parse(u"function QueryInterface(const IID: TGUID; out Obj): HResult; stdcall;");
  EXPECT_EQ(qi->CallConv, ZelCC::ccStdCall);
  // Obj has no type in the header; this untyped out parameter is recorded as an interface passed
  // by reference.
  EXPECT_EQ(qi->ParamTypes[1], typeINTERFACE);
  EXPECT_TRUE(qi->ParamByRef[1]);

  auto both = Parse(u"class function Make: Integer; cdecl; virtual;");
  EXPECT_TRUE(both->IsStatic());
  EXPECT_TRUE(both->Flags & dfVirtual);
  EXPECT_EQ(both->CallConv, ZelCC::ccCDecl);

  auto self = Parse(u"procedure Wrap__(Self: TObject; A, B: Double)");
  // A leading Self is taken out of the parameter list and leaves only the HasSelfParam mark. Three
  // names are declared, two are counted, and index 0 is already A.
  EXPECT_TRUE(self->HasSelfParam);
  ASSERT_EQ(self->ParamCount, 2);
  EXPECT_EQ(self->ParamNames[0], u"A");
  EXPECT_EQ(self->ParamTypes[1], typeDOUBLE);
}

TEST(Registration, DefaultValuesByForm) {
  auto d = Parse(
      u"procedure P(a: Integer = -5; b: Byte = High(Byte); c: Integer = Low(Integer); d: Cardinal = High(Cardinal);"
      u" e: Char = High(Char); f: TFontStyles = [fsBold, fsItalic]; g: string = 'x'#65; h: Double = -1.5;"
      u" i: Integer = $10; j: Boolean = True; k: Integer = Low(TSomething))");
  ASSERT_EQ(d->ParamCount, 11);
  // Low() of an unknown type adds no value.
  ASSERT_EQ(d->DefaultValues.Count(), 10);
  // Shifts a zero-based position to the one-based numbering of Get. Positions match the parameters
  // a to j here only because the one parameter without a value, k, comes last.
  auto at = [&](Integer I) {
    Variant v;
    d->DefaultValues.Get(I + 1, v);
    return v;
  };
  EXPECT_EQ(VarToInt(at(0)), -5);
  // The bound carries the type it was asked of: High(Byte) is a byte variant holding 255, not an
  // Integer.
  EXPECT_EQ(at(1).VType, varByte);
  EXPECT_EQ(VarToInt(at(1)), 255);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest Integer
  // cannot be spelled as one negated int literal.
  EXPECT_EQ(VarToInt(at(2)), -2147483647 - 1);
  EXPECT_EQ(at(3).VType, varLongWord);
  // Read as 64 bits since 4294967295 is beyond the range of Integer.
  EXPECT_EQ(VarToInt64(at(3)), 4294967295LL);
  EXPECT_EQ(VarToStr(at(4)), String(1, Char(255)));
  // A set default is kept as text, with the blank after the comma dropped.
  EXPECT_EQ(VarToStr(at(5)), u"[fsBold,fsItalic]");
  // A quoted part and a character code join into one string: 'x' followed by #65, which is A,
  // gives xA.
  EXPECT_EQ(VarToStr(at(6)), u"xA");
  EXPECT_DOUBLE_EQ(VarToDouble(at(7)), -1.5);
  EXPECT_EQ(VarToInt(at(8)), 16);
  EXPECT_TRUE(VarToBool(at(9)));
}

TEST(Registration, TypeNamesResolve) {
  AddTypeAlias(u"TMyInt", u"Integer");
  AddTypeAlias(u"TMyInt2", u"TMyInt");
  // The lookup follows the chain to its end, from TMyInt2 through TMyInt to Integer, and the
  // lowercase spelling still finds it.
  EXPECT_EQ(FindTypeAlias(u"tmyint2", true), u"Integer");
  EXPECT_EQ(FindTypeAlias(u"tmyint2", false), u"");
  auto d = Parse(u"function F(a: TMyInt2; b: array of array of Double; c: ZelArray; d: IInterface; e: TNoSuchType;"
                 u" f: TPanelClass): TMyInt");
  EXPECT_EQ(d->ParamTypes[0], typeINTEGER);
  EXPECT_EQ(d->ParamArrayKinds[1], 22);
  // For nested open arrays the recorded type is that of the innermost element, while the array
  // kind is the same 22 that array of const gives.
  EXPECT_EQ(d->ParamTypes[1], typeDOUBLE);
  EXPECT_EQ(d->ParamTypes[2], typeARRAY);
  EXPECT_EQ(d->ParamArrayKinds[2], 15);
  EXPECT_EQ(d->ParamTypes[3], typeINTERFACE);
  // An unknown type name does not stop the parse. The parameter is taken as a class, and the name
  // is noted in upper case in UnresolvedTypeNames.
  EXPECT_EQ(d->ParamTypes[4], typeCLASS);
  EXPECT_GE(UnresolvedTypeNames->IndexOf(u"TNOSUCHTYPE"), 0);
  EXPECT_EQ(d->ParamTypes[5], typeCLASSREF);
  // Six parameters put the result at index 6; its type goes through the alias too.
  EXPECT_EQ(d->ParamTypes[6], typeINTEGER);
}

TEST(Registration, RecordsEnumerationsAndClassReferences) {
  // The record and the enumeration must be in GlobalDefinitions, with kind and size set, before
  // the header is parsed, because the parser takes the size 16 and the integer type from them.
  TZELClassDefinition* rec = GlobalDefinitions->AddClassDef(u"TTestPoint16", nullptr, nullptr);
  rec->ClassKind = 2;
  rec->RecordSize = 16;
  TZELClassDefinition* en = GlobalDefinitions->AddClassDef(u"TTestEnum", nullptr, nullptr);
  en->ClassKind = 3;
  auto d = Parse(u"procedure P(const R: TTestPoint16; E: TTestEnum; K: TWidgetClassKeeper)");
  EXPECT_EQ(d->ParamRecordSizes[0], 16);
  EXPECT_EQ(d->ParamTypes[1], typeINTEGER);
  // Registered before its class: guessed a class reference, corrected by the
  // class's registration.
  TZELMethodDefinition* m = GlobalDefinitions->AddMethodFromHeader(
      u"procedure Keep(K: TWidgetClassKeeper)", nullptr, true, nullptr);
  EXPECT_EQ(m->ParamTypes[0], typeCLASSREF);
  // Registering the class goes back over methods already stored, so m changes without being parsed
  // again. The check above has to come before this call.
  RegisterClassType(TWidgetClassKeeper::StaticClass(), -1);
  EXPECT_EQ(m->ParamTypes[0], typeCLASS);
}

TEST(Registration, PropertyDeclarations) {
  // A separate list keeps these accessors and properties out of GlobalDefinitions.
  TZELDefinitionList L;
  L.AddClass(TStringList::StaticClass());
  // The accessors go in before the property, whose read and write names are resolved to these
  // method definitions.
  L.AddMethod(TStringList::StaticClass(), u"function GetMatch(I: Integer): Variant", nullptr);
  L.AddMethod(TStringList::StaticClass(), u"procedure SetMatch(I: Integer; const V: Variant)", nullptr);
  TZELPropertyDefinition* p =
      L.AddProperty(TStringList::StaticClass(), u"property match[I: Integer]: Variant read GetMatch; default;");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, u"match");
  EXPECT_EQ(p->IndexGroupCount, 1);
  EXPECT_TRUE(p->Flags & dfDefaultProperty);
  ASSERT_NE(p->ReadMethod, nullptr);
  EXPECT_EQ(p->ReadMethod->Name, u"GetMatch");
  // SetMatch is registered, but the declaration has no write clause, and the property does not
  // pick it up by itself.
  EXPECT_EQ(p->WriteMethod, nullptr);
  EXPECT_EQ(p->PropTypeName, u"Variant");
  TZELPropertyDefinition* q = L.AddProperty(
      TStringList::StaticClass(),
      u"property Cells[Col, Row: Integer; Tag: string]: Variant index Two read GetMatch write SetMatch stored IsIt "
      u"nodefault");
  // Groups are counted, not indexes: "Col, Row: Integer" and "Tag: string" make two groups out of
  // three indexes. The trailing nodefault must not be mistaken for the default directive.
  EXPECT_EQ(q->IndexGroupCount, 2);
  EXPECT_FALSE(q->Flags & dfDefaultProperty);
  EXPECT_EQ(q->WriteMethod->Name, u"SetMatch");
  // A read accessor answering a window procedure is not registered.
  TZELMethodDefinition* wnd = L.AddMethod(TStringList::StaticClass(), u"function GetWnd: TWndMethod", nullptr);
  EXPECT_EQ(wnd->TypeName, u"TWndMethod");
  const Integer before = L.Count();
  // This case is turned down with a null result instead of an exception, so a caller must check
  // the pointer.
  EXPECT_EQ(L.AddProperty(TStringList::StaticClass(), u"property WindowProc: TWndMethod read GetWnd;"), nullptr);
  EXPECT_EQ(L.Count(), before);
}

TEST(Registration, UsesClause) {
  TPascalParser p;
  auto names = std::make_unique<TStringList>();
  p.SetText(u"uses StdCtrls, {comment} Dialogs;");
  // ParseUses expects the parser to stand on the word uses already, hence the Next after each
  // SetText.
  p.Next();
  p.ParseUses(names.get());
  ASSERT_EQ(names->Count(), 2);
  EXPECT_EQ(names->Strings(1), u"Dialogs");
  p.SetText(u"uses A B;");
  p.Next();
  EXPECT_EQ(FailureOf([&] { p.ParseUses(names.get()); }), u"\";\" expected, but \"B\" found");
}

TEST(Registration, BadTextsAreRefusedAndAddNothing) {
  String many = u"procedure Many(";
  // Builds p0 to p99, each with its own type and parted by semicolons, to go past the parameter
  // limit.
  for (Integer i = 0; i < 100; ++i) many += (i ? u"; " : u"") + String(u"p") + IntToStr(i) + u": Integer";
  many += u")";
  const struct {
    String Header, Message;
  } cases[] = {
      {u"method Foo;", u"\"function\" expected, but \"method\" found"},
      {u"procedure 5;", u"Identifier expected"},
      {u"procedure P(a: Classes.TList);", u"Illegal character"},
      {u"procedure P(a: Integer;", u"Identifier expected"},
      {u"function F(a: Integer)", u"\":\" expected, but \"EOF\" found"},
      {u"procedure P(a: Integer = );", u"Constant expected"},
      {u"procedure P(a: array Integer);", u"\"of\" expected, but \"Integer\" found"},
      {u"procedure P(a: 'x');", u"Identifier expected"},
      {many, u"Too many parameters"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, so that a definition left behind by a refusal is blamed on the
    // header that caused it.
    const Integer before = GlobalDefinitions->Count();
    EXPECT_EQ(FailureOf([&] { GlobalDefinitions->AddMethodFromHeader(c.Header, nullptr, true, nullptr); }),
              c.Message)
        << StringToUtf8(c.Header);
    EXPECT_EQ(GlobalDefinitions->Count(), before);
  }
  TZELDefinitionList L;
  L.AddClass(TStringList::StaticClass());
  EXPECT_EQ(FailureOf([&] { L.AddProperty(TStringList::StaticClass(), u"property X: Integer read 5;"); }),
            u"Identifier expected");
  // An unknown word after the type is reported against "implements", not against the "read" it
  // resembles.
  EXPECT_EQ(FailureOf([&] { L.AddProperty(TStringList::StaticClass(), u"property X: Integer reed A;"); }),
            u"\"implements\" expected, but \"reed\" found");
}

Integer Twice(Integer A) { return A * 2; }

TEST(Registration, RoutinesConstantsAndNamespaces) {
  const Integer ns = RegisterNamespace(u"TestSpace", -1, 7);
  EXPECT_EQ(GlobalDefinitions->Records(ns)->UserData, 7);
  // Names are compared without regard to case, and a repeated registration answers the index of
  // the existing namespace.
  EXPECT_EQ(RegisterNamespace(u"testspace", -1), ns);
  TZELMethodDefinition* r = RegisterRoutine(u"function Twice(A: Integer): Integer;", HostRoutine(&Twice), ns, 3);
  EXPECT_EQ(r->Owner, GlobalDefinitions->Records(ns));
  EXPECT_TRUE(r->IsRoutine && r->IsStatic());
  EXPECT_EQ(r->UserData, 3);
  // Address is a plain pointer to the invoker that the definition holds, so it is good only as
  // long as that invoker lives.
  EXPECT_EQ(r->Address, r->Invoker.get());
  TZELConstantDefinition* c = RegisterIntConstant(u"TestAnswer", 42, ns, 1);
  EXPECT_EQ(c->TypeId, typeINTEGER);
  // Registering the name again in the same namespace reuses the entry, even though the value
  // changes from an integer to a string.
  EXPECT_EQ(RegisterVariantConstant(u"TestAnswer", Variant(u"x"), ns)->Index, c->Index);
  // A C++ entry whose parameters do not match the header is refused.
  const Integer before = GlobalDefinitions->Count();
  EXPECT_EQ(FailureOf([] { RegisterRoutine(u"function Twice(A, B: Integer): Integer;", HostRoutine(&Twice), -1); }),
            u"Too many parameters");
  // More parameters than a native call has slots for.
  String wide = u"procedure Wide(";
  // Makes 21 names sharing one type. The entry passed below is null, so the refusal comes from the
  // count and not from a mismatch with a C++ function.
  for (Integer i = 0; i < 21; ++i) wide += (i ? u", " : u"") + String(u"p") + IntToStr(i);
  wide += u": Integer)";
  EXPECT_EQ(FailureOf([&] { RegisterRoutine(wide, nullptr, -1); }), u"Too many parameters");
  EXPECT_EQ(GlobalDefinitions->Count(), before);
}

void NoOp(TZELMethodBody&) {}

TEST(Registration, StdRoutineEx) {
  // The type and by-reference lists both need one element more than the parameter count, the last
  // being for the result; typeVOID stands there when nothing is returned.
  TZELMethodDefinition* d =
      RegisterStdRoutineEx(u"TestEx", &NoOp, 2, {typeINTEGER, typeSTRING, typeVOID}, {true, false, false}, -1, 5);
  EXPECT_EQ(d->ParamCount, 2);
  EXPECT_EQ(d->ParamTypes, (std::vector<Integer>{typeINTEGER, typeSTRING, typeVOID}));
  EXPECT_TRUE(d->ParamByRef[0]);
  EXPECT_TRUE(d->ParamRecordSizes.empty());
  TZELMethodDefinition* any = RegisterStdRoutineEx(u"TestAny", &NoOp, -1, {typeINTEGER, typeVOID}, {false, false}, -1);
  // A count of -1 is stored as it is, so the result type cannot be found by using ParamCount as an
  // index here.
  EXPECT_EQ(any->ParamCount, -1);
  EXPECT_EQ(any->ParamTypes.size(), 2u);
  // Refused lists add nothing.
  const Integer before = GlobalDefinitions->Count();
  // Two parameters need three types, but two are given. The next call has enough types and one
  // by-reference flag too few.
  EXPECT_EQ(FailureOf([] { RegisterStdRoutineEx(u"Bad", &NoOp, 2, {typeINTEGER, typeINTEGER}, {false, false}, -1); }),
            u"Incorrect parameters in RegisterStdRoutineEx");
  EXPECT_EQ(FailureOf([] { RegisterStdRoutineEx(u"Bad", &NoOp, 1, {typeINTEGER, typeINTEGER}, {false}, -1); }),
            u"Incorrect parameters in RegisterStdRoutineEx");
  EXPECT_EQ(GlobalDefinitions->Count(), before);
}

class TCounter : public TObject {
  ZEL_DECLARE_CLASS(TCounter, TObject)

 public:
  Integer Value = 0;
  TCounter* MakeSibling(Integer Start) {
    auto* c = new TCounter();
    c->Value = Start;
    return c;
  }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TCounter, u"registration_test")

namespace {

// Returns the object CurrentSelf already holds and creates none. The cast is unchecked, so it may
// run only while that object is a TCounter.
TCounter* NewCounter() { return static_cast<TCounter*>(CurrentSelf()); }

TEST(Registration, WrapperConstructorsGetTwoClones) {
  RegisterClassType(TCounter::StaticClass(), -1);
  // Counted after the class is registered, so the three new entries are the constructor at this
  // index and its two clones right behind it.
  const Integer before = GlobalDefinitions->Count();
  TZELMethodDefinition* c = RegisterMethod(TCounter::StaticClass(), u"constructor Create", HostRoutine(&NewCounter), true);
  ASSERT_EQ(GlobalDefinitions->Count(), before + 3);
  auto* byClass = static_cast<TZELMethodDefinition*>(GlobalDefinitions->Records(before + 1));
  auto* byNew = static_cast<TZELMethodDefinition*>(GlobalDefinitions->Records(before + 2));
  EXPECT_EQ(byClass->Name, u"TCounter");
  EXPECT_EQ(byNew->Name, u"New");
  EXPECT_TRUE(byNew->IsWrapper);
  // The clones call through the same invoker object as the constructor, so only the names under
  // which scripts reach it differ.
  EXPECT_EQ(byNew->Invoker, c->Invoker);
  EXPECT_EQ(c->HostClass, TCounter::StaticClass());
}

}  // namespace
