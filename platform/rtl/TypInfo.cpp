/*
 * Keeps the run-time type registry and the published members of classes, and reads and writes
 * properties, fields and event arguments through them. Type infos are created under one registry
 * lock, are never freed and are found by case-insensitive name. A class's members are collected on
 * first use: EnsurePublished runs the class's RegisterMembers, which calls back into the
 * AddPublished functions, then merges the result with the parent's list. After that the lists stay
 * fixed and are read without the lock. Property access goes from a name to a PPropInfo, through
 * checks of instance, kind and storage, to the property's accessor, which exchanges one canonical
 * C++ type per storage.
 */
#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <unordered_map>

#include "platform/rtl/Variants.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers

Char UpCaseChar(Char C) {
  // Only ASCII letters are folded: 'a' (97) becomes 'A' (65), while an accented letter stays as it
  // is and so compares by its exact code.
  return (C >= u'a' && C <= u'z') ? Char(C - 32) : C;
}

// Builds the registry's map keys. It must fold exactly as SameName does, or a type found by key
// and one found by comparison could differ.
String UpperName(const String& S) {
  String r = S;
  for (Char& c : r) c = UpCaseChar(c);
  return r;
}

bool SameName(const String& A, const String& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (UpCaseChar(A[i]) != UpCaseChar(B[i])) return false;
  return true;
}

// Everything up to and including the space character counts as blank, so tabs and line ends go
// too. All-blank text leaves b equal to e and yields an empty string.
String TrimBlanks(const String& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

String IntText(Int64 V) {
  return S(std::to_string(V));
}

// Accepts blanks around the number, one optional sign and an optional $ for hexadecimal, so "-$10"
// gives -16. Out is written only on success; callers must not use it after a false result.
bool ParseInt(const String& Text, Int64& Out) {
  String t = TrimBlanks(Text);
  if (t.empty()) return false;
  std::size_t i = 0;
  bool neg = false;
  if (t[0] == u'-' || t[0] == u'+') {
    neg = t[0] == u'-';
    i = 1;
  }
  if (i >= t.size()) return false;
  unsigned long long v = 0;
  bool hex = false;
  if (t[i] == u'$') {
    hex = true;
    // A lone "$" has no digits and is refused, as is a lone sign above.
    if (++i >= t.size()) return false;
  }
  for (; i < t.size(); ++i) {
    unsigned d;
    Char c = t[i];
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    unsigned base = hex ? 16 : 10;
    // Tests for overflow before multiplying. In decimal with v = 1844674407370955161, the digit 5
    // passes and gives 18446744073709551615, while for 6 the quotient drops to ...160 and the text
    // is refused.
    if (v > (0xFFFFFFFFFFFFFFFFull - d) / base) return false;
    v = v * base + d;
  }
  if (!neg && v > 0x7FFFFFFFFFFFFFFFull) return false;
  // The negative side reaches one further than the positive one, so that -9223372036854775808 can
  // be parsed.
  if (neg && v > 0x8000000000000000ull) return false;
  // Negating in unsigned arithmetic avoids the signed overflow that negating the lowest Int64
  // would cause.
  Out = neg ? Int64(0 - v) : Int64(v);
  return true;
}

[[noreturn]] void RaiseProp(const String& Msg) {
  throw EPropertyError(Msg);
}
[[noreturn]] void RaiseUnknown(const String& Name) {
  RaiseProp(u"Unknown property: '" + Name + u"'");
}
[[noreturn]] void RaiseNoSuchProp(const String& Name) {
  RaiseProp(u"Property " + Name + u" does not exist");
}
// Copes with a missing property or type by leaving the name empty, so callers can raise before
// they have checked either.
[[noreturn]] void RaiseInvalidType(PPropInfo P) {
  RaiseProp(u"Invalid property type: " + (P && P->PropType ? P->PropType->Name : String()));
}
[[noreturn]] void RaiseElement(const String& Name) {
  throw EPropertyConvertError(u"Invalid property element: " + Name);
}

// ---------------------------------------------------------------------------
// The type registry. Everything here lives for the whole process.

struct TPublishedClass {
  // Each info is allocated on its own, so the PPropInfo pointers handed out and stored in Props
  // survive when this vector grows.
  std::vector<std::unique_ptr<TPropInfo>> OwnProps;
  std::vector<PPropInfo> Props;  // merged, ancestors first
  // Declaration order within this class only. The TMethodCode objects are not owned here; lookups
  // walk the parent classes instead of using a merged list.
  std::vector<std::pair<String, TMethodCode*>> OwnMethods;
  std::vector<std::unique_ptr<TFieldInfo>> OwnFields;
  std::vector<String> Order;  // see Published<T>::Order
  bool Building = false;  // RegisterMembers is running (on the thread holding the lock)
};

// Shared state for all types and classes. Apart from the constructor's work, changes are made with
// Lock held.
struct TRegistry {
  // Recursive because work under the lock comes back for it: ClassTypeInfoOf and EnsurePublished
  // call themselves for the parent, and RegisterMembers calls the AddPublished functions on the
  // same thread.
  std::recursive_mutex Lock;
  // Owns every type info, including those without a name or whose name was already taken. Nothing
  // is removed, so a PTypeInfo stays valid.
  std::vector<std::unique_ptr<TTypeInfo>> All;
  // The findable types in the order they were added, which the hash map below cannot give.
  std::vector<PTypeInfo> Named;
  std::unordered_map<String, PTypeInfo> ByName;  // upper-cased name
  // Filled by the constructor and not changed afterwards, which is why Builtin can read it without
  // the lock.
  PTypeInfo Builtins[zel_detail::btCount] = {};
  std::vector<std::unique_ptr<TPublishedClass>> Classes;

  // The new type cannot be found by name until AddName is called, so callers fill in its data
  // first.
  TTypeInfo* New(TTypeKind Kind, const String& Name) {
    auto t = std::make_unique<TTypeInfo>();
    t->Kind = Kind;
    t->Name = Name;
    TTypeInfo* r = t.get();
    All.push_back(std::move(t));
    return r;
  }
  // Makes the type findable by name; the first type of a name keeps it.
  void AddName(PTypeInfo T) {
    if (T->Name.empty()) return;
    // emplace leaves an existing entry alone, and Named grows only when the name was new, so both
    // hold the same types.
    if (ByName.emplace(UpperName(T->Name), T).second) Named.push_back(T);
  }
  PTypeInfo Find(const String& Name) {
    auto it = ByName.find(UpperName(Name));
    return it == ByName.end() ? nullptr : it->second;
  }

  TRegistry();
};

TRegistry& Reg() {
  // The language makes this initialization thread-safe, but the constructor must not call Reg()
  // itself, since that would re-enter the unfinished initialization.
  static TRegistry* r = new TRegistry();  // never destroyed: type infos outlive everything
  return *r;
}

void FillOrdinal(TTypeInfo& T, TTypeKind Kind, TOrdType Ord, Int64 Min, Int64 Max) {
  // 64-bit kinds use their own pair of limits and leave OrdType unset. Code that reads storage
  // must therefore look at Kind before OrdType, as ReadOrdinal does.
  if (Kind == tkInt64) {
    T.Data.MinInt64Value = Min;
    T.Data.MaxInt64Value = Max;
  } else {
    T.Data.OrdType = Ord;
    T.Data.MinValue = Integer(Min);
    T.Data.MaxValue = Integer(Max);
  }
}

TTypeInfo* NewOrdinal(TRegistry& R, const String& Name, TTypeKind Kind, TOrdType Ord, Int64 Min, Int64 Max) {
  TTypeInfo* t = R.New(Kind, Name);
  FillOrdinal(*t, Kind, Ord, Min, Max);
  return t;
}

TRegistry::TRegistry() {
  using namespace zel_detail;
  // Registers a type both by index and by name. The order of the calls below is also the order in
  // which GetNamedTypes lists the built-in types.
  auto add = [&](TBuiltinType B, TTypeInfo* T) {
    Builtins[B] = T;
    AddName(T);
  };
  add(btInteger, NewOrdinal(*this, u"Integer", tkInteger, otSLong, INT32_MIN, INT32_MAX));
  // Cardinal's range does not fit the 32-bit MinValue/MaxValue; as the platform,
  // MaxValue holds the bits of 4294967295 (-1 as an Integer).
  add(btCardinal, NewOrdinal(*this, u"Cardinal", tkInteger, otULong, 0, -1));
  add(btByte, NewOrdinal(*this, u"Byte", tkInteger, otUByte, 0, 255));
  add(btWord, NewOrdinal(*this, u"Word", tkInteger, otUWord, 0, 65535));
  add(btSmallInt, NewOrdinal(*this, u"SmallInt", tkInteger, otSWord, -32768, 32767));
  add(btShortInt, NewOrdinal(*this, u"ShortInt", tkInteger, otSByte, -128, 127));
  add(btInt64, NewOrdinal(*this, u"Int64", tkInt64, otSLong, INT64_MIN, INT64_MAX));
  // As with Cardinal, the upper limit is kept as bits: -1 stands for 18446744073709551615, so
  // these limits cannot be compared as signed numbers.
  add(btUInt64, NewOrdinal(*this, u"UInt64", tkInt64, otULong, 0, -1));
  {
    TTypeInfo* b = NewOrdinal(*this, u"Boolean", tkEnumeration, otUByte, 0, 1);
    // A full enumeration is its own base, so EnumBase leads from any subrange of it to the type
    // that holds the names.
    b->Data.BaseType = b;
    b->Data.NameList = {u"False", u"True"};
    b->Data.EnumUnitName = u"System";
    add(btBoolean, b);
  }
  add(btChar, NewOrdinal(*this, u"Char", tkChar, otUWord, 0, 65535));
  add(btWideChar, NewOrdinal(*this, u"WideChar", tkWChar, otUWord, 0, 65535));
  add(btAnsiChar, NewOrdinal(*this, u"AnsiChar", tkChar, otUByte, 0, 255));
  auto flt = [&](const char16_t* N, TFloatType F) {
    TTypeInfo* t = New(tkFloat, N);
    t->Data.FloatType = F;
    return t;
  };
  add(btSingle, flt(u"Single", ftSingle));
  add(btDouble, flt(u"Double", ftDouble));
  add(btExtended, flt(u"Extended", ftExtended));
  add(btCurrency, flt(u"Currency", ftCurr));
  add(btComp, flt(u"Comp", ftComp));
  // The three date types store a plain double. GetPropValue tells them from Double by their
  // address, not by FloatType.
  add(btDateTime, flt(u"TDateTime", ftDouble));
  add(btDate, flt(u"TDate", ftDouble));
  add(btTime, flt(u"TTime", ftDouble));
  add(btString, New(tkLString, u"String"));
  add(btWideString, New(tkWString, u"WideString"));
  add(btAnsiString, New(tkLString, u"AnsiString"));
  add(btShortString, New(tkString, u"ShortString"));
  add(btVariant, New(tkVariant, u"Variant"));
  {
    TTypeInfo* p = New(tkUnknown, u"Pointer");
    p->Data.RecSize = sizeof(void*);
    add(btPointer, p);
  }
  // TObject's class type, so that "Sender: TObject" resolves before any class type
  // was asked for. (ClassTypeInfoOf would need this registry, which is being made.)
  TClass obj = TObject::StaticClass();
  TTypeInfo* t = New(tkClass, obj->Name);
  t->Data.ClassType = obj;
  t->Data.UnitName = obj->UnitName;
  AddName(t);
  // Pairs with the acquire load in ClassTypeInfoOf: a thread that sees the pointer also sees the
  // filled type data.
  obj->TypeInfo.store(t, std::memory_order_release);
}

// Creates the record on first use. The caller must hold the registry lock, because both
// Cls->Published and the Classes vector may change here.
TPublishedClass* PublishedOf(TClass Cls) {
  if (!Cls->Published) {
    auto& r = Reg();
    r.Classes.push_back(std::make_unique<TPublishedClass>());
    Cls->Published = r.Classes.back().get();
  }
  return static_cast<TPublishedClass*>(Cls->Published);
}

// The class's published information, built first when needed. Once built it does
// not change, so readers need no lock.
const TPublishedClass* Built(TClass Cls) {
  // Null comes back only for a null class. A call made from within the class's own RegisterMembers
  // gets the unfinished record.
  if (!Cls) return nullptr;
  zel_detail::EnsurePublished(Cls);
  return static_cast<const TPublishedClass*>(Cls->Published);
}

// ---------------------------------------------------------------------------
// Method type text

struct TTokenizer {
  // Only a reference, so the text must outlive the tokenizer.
  const String& Text;
  std::size_t Pos = 0;
  explicit TTokenizer(const String& T) : Text(T) {}

  [[noreturn]] void Fail() const { throw EConvertError(u"Invalid method type declaration: " + Text); }
  // The next token: an identifier or one punctuation character; "" at the end.
  String Next() {
    while (Pos < Text.size() && Text[Pos] <= u' ') ++Pos;
    if (Pos >= Text.size()) return String();
    Char c = Text[Pos];
    auto isIdStart = [](Char ch) {
      return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_';
    };
    auto isId = [&](Char ch) { return isIdStart(ch) || (ch >= u'0' && ch <= u'9'); };
    if (isIdStart(c)) {
      std::size_t b = Pos;
      while (Pos < Text.size() && isId(Text[Pos])) ++Pos;
      return Text.substr(b, Pos - b);
    }
    if (c == u'(' || c == u')' || c == u':' || c == u';' || c == u',' || c == u'.') {
      ++Pos;
      return String(1, c);
    }
    Fail();
  }
  // Scans the token for real and then restores Pos, so an illegal character raises here just as it
  // would in Next.
  String Peek() {
    std::size_t save = Pos;
    String t = Next();
    Pos = save;
    return t;
  }
  // Next returns an identifier, a single punctuation character or an empty string, so ruling out
  // the last two is enough. A one-letter name such as "X" still counts as an identifier.
  static bool IsIdent(const String& T) { return !T.empty() && !IsPunct(T); }
  static bool IsPunct(const String& T) {
    return T.size() == 1 &&
           (T[0] == u'(' || T[0] == u')' || T[0] == u':' || T[0] == u';' || T[0] == u',' || T[0] == u'.');
  }
  String Ident() {
    String t = Next();
    if (!IsIdent(t)) Fail();
    return t;
  }
  // Compares without case, so "OF OBJECT" is accepted as well as "of object".
  void Expect(const char16_t* T) {
    if (!SameName(Next(), T)) Fail();
  }
  // A type name, possibly unit-qualified ("Classes.TNotifyEvent").
  String TypeName() {
    String n = Ident();
    // Peeks before consuming, so the token after the name stays available to the caller.
    while (Peek() == u".") {
      Next();
      n += u"." + Ident();
    }
    return n;
  }
};

// Used for parameter names only. It catches declarations such as "var const X", where the second
// modifier would otherwise be taken for a name.
bool IsReserved(const String& W) {
  static const char16_t* words[] = {u"var",      u"const", u"out", u"array", u"of",    u"procedure",
                                    u"function", u"begin", u"end", u"type",  u"object"};
  for (auto w : words)
    if (SameName(W, w)) return true;
  return false;
}

// Works left to right with one token of lookahead. "procedure(Sender: TObject; var A, B: Integer)
// of object; stdcall" gives three parameters, with pfVar on A and B, OfObject set and ccStdCall.
// Bad text raises and may leave D partly filled, so D should be a fresh value.
void ParseMethodText(const String& Text, TTypeData& D) {
  TTokenizer tk(Text);
  String head = tk.Next();
  if (SameName(head, u"procedure"))
    D.MethodKind = mkProcedure;
  else if (SameName(head, u"function"))
    D.MethodKind = mkFunction;
  else
    tk.Fail();
  // The parameter list may be missing altogether or be an empty pair of parentheses; both give no
  // parameters.
  if (tk.Peek() == u"(") {
    tk.Next();
    if (tk.Peek() == u")") {
      tk.Next();
    } else {
      for (;;) {
        // Fresh for each group: a modifier covers the names up to the next semicolon and no
        // further.
        TParamFlags flags;
        String w = tk.Peek();
        if (SameName(w, u"var"))
          flags.Include(pfVar);
        else if (SameName(w, u"const"))
          flags.Include(pfConst);
        else if (SameName(w, u"out"))
          flags.Include(pfOut);
        // The modifier was only peeked at, so it is consumed here, and only if one was recognized;
        // otherwise the token is already the first name.
        if (!flags.Empty()) tk.Next();
        std::vector<String> names;
        // Collects the names that share one type, as in "A, B: Integer". The type is not known
        // yet, so the parameters are added after it has been read.
        for (;;) {
          String n = tk.Ident();
          if (IsReserved(n)) tk.Fail();
          names.push_back(n);
          if (tk.Peek() != u",") break;
          tk.Next();
        }
        String typeName;
        if (tk.Peek() == u":") {
          tk.Next();
          if (SameName(tk.Peek(), u"array")) {
            tk.Next();
            tk.Expect(u"of");
            flags.Include(pfArray);
            if (SameName(tk.Peek(), u"const")) {
              // "array of const" is recorded as an array of TVarRec, so it keeps a type name and
              // does not look untyped.
              tk.Next();
              typeName = u"TVarRec";
            } else {
              typeName = tk.TypeName();
            }
          } else {
            typeName = tk.TypeName();
          }
        } else if (!flags.Contains(pfVar) && !flags.Contains(pfConst) && !flags.Contains(pfOut)) {
          tk.Fail();  // only var, const and out parameters may be untyped
        }
        for (auto& n : names) D.ParamList.push_back(TParamData{flags, n, typeName});
        // A semicolon promises another group, so a trailing one before the closing parenthesis
        // fails when the next name is read.
        String sep = tk.Next();
        if (sep == u")") break;
        if (sep != u";") tk.Fail();
      }
    }
  }
  // A function must name its result type, while a procedure followed by a colon is refused by the
  // directive loop below.
  if (D.MethodKind == mkFunction) {
    tk.Expect(u":");
    D.ResultType = tk.TypeName();
  }
  String t = tk.Next();
  if (SameName(t, u"of")) {
    tk.Expect(u"object");
    D.OfObject = true;
    t = tk.Next();
  }
  // Optional directives: "; stdcall" and the like.
  while (!t.empty()) {
    // Semicolons are skipped, so they may be missing or doubled. If several calling conventions
    // are given, the last one wins.
    if (t == u";") {
      t = tk.Next();
      continue;
    }
    if (SameName(t, u"register"))
      D.CC = ccReg;
    else if (SameName(t, u"cdecl"))
      D.CC = ccCdecl;
    else if (SameName(t, u"pascal"))
      D.CC = ccPascal;
    else if (SameName(t, u"stdcall"))
      D.CC = ccStdCall;
    else if (SameName(t, u"safecall"))
      D.CC = ccSafeCall;
    else
      tk.Fail();
    t = tk.Next();
  }
  // ParamCount is a Byte. Without this limit 256 parameters would be stored as a count of 0.
  if (D.ParamList.size() > 255) tk.Fail();
  D.ParamCount = Byte(D.ParamList.size());
}

// Decides whether a repeated declaration can share the existing type. Unlike MethodTypesMatch it
// wants the same calling convention, flags and parameter names; names are compared with case, type
// names without.
bool SameMethodData(const TTypeData& A, const TTypeData& B) {
  if (A.MethodKind != B.MethodKind || A.ParamList.size() != B.ParamList.size() ||
      !SameName(A.ResultType, B.ResultType) || A.OfObject != B.OfObject || A.CC != B.CC)
    return false;
  for (std::size_t i = 0; i < A.ParamList.size(); ++i) {
    const auto &p = A.ParamList[i], &q = B.ParamList[i];
    if (!(p.Flags == q.Flags) || p.ParamName != q.ParamName || !SameName(p.TypeName, q.TypeName))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Property access helpers

void CheckInstance(TObject* Instance, PPropInfo P) {
  // The message has an empty name because there is no property to take one from. The checks run in
  // this order because each later one uses what the earlier one proved.
  if (!P) RaiseProp(u"Unknown property: ''");
  if (!Instance) RaiseNoSuchProp(P->Name);
  TClass c = Instance->ClassType();
  // The accessor receives a plain TObject pointer, so an instance of another class has to be
  // stopped here. The equality test spares the walk up the parents when the class itself declares
  // the property.
  if (c != P->DeclaringClass && !TObject::ClassInheritsFrom(c, P->DeclaringClass)) RaiseNoSuchProp(P->Name);
}

// P must not be null. A property without a type counts as tkUnknown, which the kind tests below
// refuse.
TTypeKind KindOf(PPropInfo P) {
  return P->PropType ? P->PropType->Kind : tkUnknown;
}

// After CheckTyped (or CheckInstance): Instance is of P's class.
void ReadCanon(TObject* Instance, PPropInfo P, void* Out) {
  // Out must point to the canonical type of the storage: Int64 for Ordinal, Extended for Float,
  // String for Str, TObject* for Object, and so on. The void pointer hides any mismatch, hence the
  // storage test in CheckTyped.
  if (!P->IsReadable()) RaiseProp(u"Property " + P->Name + u" is write-only");
  P->Access->Get(Instance, Out);
}

void WriteCanon(TObject* Instance, PPropInfo P, const void* In) {
  if (!P->IsWritable()) RaiseProp(u"Property " + P->Name + u" is read-only");
  P->Access->Set(Instance, In);
}

// Includes the 64-bit kind, so the ordinal functions also work on Int64 properties. Class
// properties are handled separately by their callers.
bool IsOrdinalKind(TTypeKind K) {
  return K == tkInteger || K == tkChar || K == tkWChar || K == tkEnumeration || K == tkSet || K == tkInt64;
}
bool IsStringKind(TTypeKind K) {
  return K == tkString || K == tkLString || K == tkWString;
}

// The bits a set type may hold (sets of up to 32 elements).
Cardinal SetBitsOf(PTypeInfo SetInfo) {
  // With no element type nothing is known about the limits, so all 32 bits are allowed.
  PTypeInfo comp = SetInfo ? SetInfo->Data.CompType : nullptr;
  if (!comp) return 0xFFFFFFFFu;
  // Clamped to 0..31 so the shift stays defined. An element range of 2..5 gives the mask 0x3C.
  Integer lo = std::max<Integer>(comp->Data.MinValue, 0), hi = std::min<Integer>(comp->Data.MaxValue, 31);
  Cardinal bits = 0;
  for (Integer i = lo; i <= hi; ++i) bits |= Cardinal(1) << i;
  return bits;
}

// Checks an ordinal against its type before it reaches a C++ enum or set.
void CheckOrdinal(PPropInfo P, Int64 V) {
  // Needs a property whose type is known to exist, so CheckTyped has to run first. Integer and
  // character values pass through without a range test.
  PTypeInfo t = P->PropType;
  if (t->Kind == tkEnumeration) {
    if (V < t->Data.MinValue || V > t->Data.MaxValue) zel_detail::RaiseInvalidValue();
  } else if (t->Kind == tkSet) {
    // A mask may come as an Integer (negative with element 31) or as a Cardinal.
    if (V < INT32_MIN || V > 0xFFFFFFFFll || (Cardinal(V) & ~SetBitsOf(t)) != 0)
      zel_detail::RaiseInvalidValue();
  }
}

bool IsFloatKind(TTypeKind K) {
  return K == tkFloat;
}
bool IsClassKind(TTypeKind K) {
  return K == tkClass;
}
bool IsMethodKind(TTypeKind K) {
  return K == tkMethod;
}
bool IsInterfaceKind(TTypeKind K) {
  return K == tkInterface;
}
bool IsVariantKind(TTypeKind K) {
  return K == tkVariant;
}
// Narrower than IsOrdinalKind: the Int64 functions take integers of both sizes but refuse
// characters, enumerations and sets.
bool IsInt64Kind(TTypeKind K) {
  return K == tkInt64 || K == tkInteger;
}

// Checks that the property has a kind the caller may read or write and the
// matching storage, then reads / writes its canonical value.
void CheckTyped(TObject* Instance, PPropInfo P, bool (*KindOk)(TTypeKind), TPropStorage Storage) {
  // Has to come first, since KindOf and the Access test dereference P.
  CheckInstance(Instance, P);
  // Kind comes from the type info and Storage from the accessor. Both must fit, or the accessor
  // would treat the caller's buffer as a different C++ type.
  if (!KindOk(KindOf(P)) || P->Access->Storage != Storage) RaiseInvalidType(P);
}
// V must be the canonical type of the given storage. The compiler cannot check that, so each
// caller pairs the two by hand.
template <class V>
V ReadTyped(TObject* Instance, PPropInfo P, bool (*KindOk)(TTypeKind), TPropStorage Storage) {
  CheckTyped(Instance, P, KindOk, Storage);
  V v{};
  ReadCanon(Instance, P, &v);
  return v;
}
template <class V>
void WriteTyped(TObject* Instance, PPropInfo P, bool (*KindOk)(TTypeKind), TPropStorage Storage,
                const V& Value) {
  CheckTyped(Instance, P, KindOk, Storage);
  WriteCanon(Instance, P, &Value);
}

TObject* ObjectFromOrdinal(Int64 V) {
  auto* o = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(V));
  // Zero means no object and is allowed. Any other number must pass the live-object test before it
  // is used as a pointer.
  if (o && !IsLiveObject(o)) zel_detail::RaiseInvalidValue();
  return o;
}

}  // namespace

// ===========================================================================
// Type data and enumerations

namespace zel_detail {
PTypeInfo Builtin(TBuiltinType T) {
  return Reg().Builtins[T];
}

PTypeInfo ClassTypeInfoOf(TClass Cls) {
  if (!Cls) return nullptr;
  // The common case takes no lock. The acquire order makes the type data visible along with the
  // pointer.
  if (PTypeInfo t = Cls->TypeInfo.load(std::memory_order_acquire)) return t;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  // Another thread may have made the type while this one waited. The lock already orders the
  // memory, so a relaxed load is enough.
  if (PTypeInfo t = Cls->TypeInfo.load(std::memory_order_relaxed)) return t;
  // Parents are made first, up to the root, so ParentInfo can be set before the new type becomes
  // visible.
  PTypeInfo parent = ClassTypeInfoOf(Cls->Parent);
  TTypeInfo* t = r.New(tkClass, Cls->Name);
  t->Data.ClassType = Cls;
  t->Data.ParentInfo = parent;
  t->Data.UnitName = Cls->UnitName ? Cls->UnitName : u"";
  // If the name is already taken, the type cannot be found by name but is still reached through
  // Cls->TypeInfo.
  r.AddName(t);
  // Has to stay the last step: once stored, other threads use the type without the lock.
  Cls->TypeInfo.store(t, std::memory_order_release);
  return t;
}
}  // namespace zel_detail

PTypeInfo ClassTypeInfo(TClass Cls) {
  return zel_detail::ClassTypeInfoOf(Cls);
}

Integer TTypeData::PropCount() const {
  // Counts inherited properties too, and may run RegisterMembers on first use. Types that are not
  // classes have no ClassType and give 0.
  return ClassType ? Integer(GetPropList(ClassType).size()) : 0;
}

PTypeInfo TParamData::ParamType() const {
  // Looked up by name at each call, so a type declared after the method type is still found. Null
  // means either an untyped parameter or a name nobody has declared.
  return TypeName.empty() ? nullptr : TypeInfoOf(TypeName);
}

// A subrange keeps only its limits. The name list belongs to the base enumeration, so name lookups
// go through here.
static PTypeInfo EnumBase(PTypeInfo T) {
  if (!T) return nullptr;
  if (T->Kind == tkEnumeration && T->Data.BaseType) return T->Data.BaseType;
  return T;
}

// Integers come back as decimal text. An unknown type, another kind or a value outside the limits
// gives an empty string, not an exception.
String GetEnumName(PTypeInfo TypeInfo, Integer Value) {
  if (!TypeInfo) return String();
  if (TypeInfo->Kind == tkInteger || TypeInfo->Kind == tkInt64) return IntText(Value);
  if (TypeInfo->Kind != tkEnumeration) return String();
  if (Value < TypeInfo->Data.MinValue || Value > TypeInfo->Data.MaxValue) return String();
  PTypeInfo base = EnumBase(TypeInfo);
  // Positions count from the base type's minimum, not the subrange's. For a subrange 1..2 of an
  // enumeration with three names, the value 2 gives index 2, the third name.
  Integer i = Value - base->Data.MinValue;
  if (i < 0 || std::size_t(i) >= base->Data.NameList.size()) return String();
  return base->Data.NameList[std::size_t(i)];
}

// -1 means not found. For an integer type it is also the honest result of "-1", so callers that
// must tell them apart parse the text themselves, as SetEnumProp does.
Integer GetEnumValue(PTypeInfo TypeInfo, const String& Name) {
  if (!TypeInfo) return -1;
  if (TypeInfo->Kind == tkInteger) {
    Int64 v;
    return ParseInt(Name, v) && v >= INT32_MIN && v <= INT32_MAX ? Integer(v) : -1;
  }
  if (TypeInfo->Kind != tkEnumeration) return -1;
  PTypeInfo base = EnumBase(TypeInfo);
  const auto& names = base->Data.NameList;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Integer v = base->Data.MinValue + Integer(i);
    // The name must also lie within the subrange: an element of the base enumeration outside the
    // limits is not found.
    if (v >= TypeInfo->Data.MinValue && v <= TypeInfo->Data.MaxValue && SameName(names[i], Name)) return v;
  }
  return -1;
}

// Computed from the limits, so a subrange 2..5 gives 4 although its base may have more names.
Integer GetEnumNameCount(PTypeInfo EnumInfo) {
  if (!EnumInfo || EnumInfo->Kind != tkEnumeration) return 0;
  return EnumInfo->Data.MaxValue - EnumInfo->Data.MinValue + 1;
}

std::size_t OrdTypeSize(TOrdType OrdType) {
  switch (OrdType) {
    case otSByte:
    case otUByte:
      return 1;
    case otSWord:
    case otUWord:
      return 2;
    // Covers the two 32-bit types. Int64 is not an OrdType size; callers handle that kind before
    // asking.
    default:
      return 4;
  }
}

// Widens a stored value to Int64 by its type: the byte 0xFF reads as -1 with otSByte and as 255
// with otUByte. A null pointer or type gives 0.
Int64 ReadOrdinal(const void* P, PTypeInfo TypeInfo) {
  if (!P || !TypeInfo) return 0;
  // Kind goes first because 64-bit and class types do not describe their storage through OrdType.
  switch (TypeInfo->Kind) {
    case tkInt64: {
      Int64 v;
      std::memcpy(&v, P, 8);
      return v;
    }
    // An object reference is returned as its address, the form that WriteOrdinal takes back.
    case tkClass:
      return Int64(reinterpret_cast<std::intptr_t>(*static_cast<TObject* const*>(P)));
    default:
      break;
  }
  switch (TypeInfo->Data.OrdType) {
    case otSByte:
      return *static_cast<const std::int8_t*>(P);
    case otUByte:
      return *static_cast<const std::uint8_t*>(P);
    // Values wider than a byte are copied with memcpy, so P does not have to be aligned.
    case otSWord: {
      std::int16_t v;
      std::memcpy(&v, P, 2);
      return v;
    }
    case otUWord: {
      std::uint16_t v;
      std::memcpy(&v, P, 2);
      return v;
    }
    case otSLong: {
      std::int32_t v;
      std::memcpy(&v, P, 4);
      return v;
    }
    case otULong: {
      std::uint32_t v;
      std::memcpy(&v, P, 4);
      return v;
    }
  }
  return 0;
}

// Counterpart of ReadOrdinal. A null pointer or type makes it do nothing.
void WriteOrdinal(void* P, PTypeInfo TypeInfo, Int64 Value) {
  if (!P || !TypeInfo) return;
  switch (TypeInfo->Kind) {
    case tkInt64:
      std::memcpy(P, &Value, 8);
      return;
    case tkClass:
      *static_cast<TObject**>(P) = ObjectFromOrdinal(Value);
      return;
    default:
      break;
  }
  // Only the size matters when storing, because signed and unsigned values share the same low
  // bits. -1 stored in one byte is 0xFF, and 300 keeps its low byte, 44.
  switch (OrdTypeSize(TypeInfo->Data.OrdType)) {
    case 1: {
      std::uint8_t v = std::uint8_t(Value);
      std::memcpy(P, &v, 1);
      break;
    }
    case 2: {
      std::uint16_t v = std::uint16_t(Value);
      std::memcpy(P, &v, 2);
      break;
    }
    default: {
      std::uint32_t v = std::uint32_t(Value);
      std::memcpy(P, &v, 4);
      break;
    }
  }
}

// ===========================================================================
// Named and declared types

PTypeInfo TypeInfoOf(const String& Name) {
  // The name is compared without case, and an unknown name gives null. The lock is needed because
  // a declaration on another thread may be growing the map.
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  return r.Find(Name);
}

std::vector<PTypeInfo> GetNamedTypes() {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  // Returns a copy made under the lock, so the caller can walk it while other types are being
  // declared.
  return r.Named;
}

// Declares a named type: the existing type of that name when it has the same kind
// and IsSame says its data is equal, otherwise a new type filled by Fill (which,
// when the name is taken by a different type, is not findable by name).
template <class Same, class Fill>
static PTypeInfo DeclareNamed(const String& Name, TTypeKind Kind, Same IsSame, Fill FillIn) {
  // The lock covers both the search and the insertion, so two threads declaring the same type at
  // once get the same pointer.
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (PTypeInfo old = r.Find(Name); old && old->Kind == Kind && IsSame(old->Data)) return old;
  TTypeInfo* t = r.New(Kind, Name);
  // Filled before AddName, so the type is never findable with its data missing.
  FillIn(*t);
  r.AddName(t);
  return t;
}

PTypeInfo DeclareEnumType(const String& Name, const std::vector<String>& Names, std::size_t Size,
                          const String& UnitName) {
  if (Names.empty()) throw EConvertError(u"An enumeration needs elements: " + Name);
  // Size is the C++ type's size in bytes and picks the storage, so ReadOrdinal and WriteOrdinal
  // touch the right number of bytes.
  TOrdType ord = Size >= 4 ? otULong : Size == 2 ? otUWord : otUByte;
  // One byte can number 256 elements, 0 to 255; with more names the type is recorded as two bytes
  // wide.
  if (Size < 2 && Names.size() > 256) ord = otUWord;
  // Only the names are compared, with case. A repeated declaration gets the existing type with the
  // storage size and unit it was first given.
  return DeclareNamed(
      Name, tkEnumeration, [&](const TTypeData& D) { return D.NameList == Names; },
      [&](TTypeInfo& T) {
        T.Data.OrdType = ord;
        T.Data.MinValue = 0;
        T.Data.MaxValue = Integer(Names.size()) - 1;
        // A pointer to itself is fine here, since the registry allocates each type separately and
        // never moves it.
        T.Data.BaseType = &T;
        T.Data.NameList = Names;
        T.Data.EnumUnitName = UnitName;
      });
}

PTypeInfo DeclareEnumSubrange(const String& Name, PTypeInfo BaseType, Integer MinValue, Integer MaxValue) {
  // A subrange of a subrange is attached to the full enumeration, and its limits are checked
  // against that. With three names the full range is 0..2, so 1..2 is accepted and 1..3 raises.
  PTypeInfo base = EnumBase(BaseType);
  if (!base || base->Kind != tkEnumeration || MinValue > MaxValue || MinValue < base->Data.MinValue ||
      MaxValue > base->Data.MaxValue)
    throw EConvertError(u"Invalid enumeration subrange: " + Name);
  return DeclareNamed(
      Name, tkEnumeration,
      [&](const TTypeData& D) {
        return D.BaseType == base && D.MinValue == MinValue && D.MaxValue == MaxValue;
      },
      [&](TTypeInfo& T) {
        T.Data.OrdType = base->Data.OrdType;
        T.Data.MinValue = MinValue;
        T.Data.MaxValue = MaxValue;
        T.Data.BaseType = base;
        T.Data.EnumUnitName = base->Data.EnumUnitName;
      });
}

PTypeInfo DeclareSetType(const String& Name, PTypeInfo CompType) {
  if (!CompType || !(CompType->Kind == tkEnumeration || CompType->Kind == tkInteger ||
                     CompType->Kind == tkChar || CompType->Kind == tkWChar))
    throw EConvertError(u"A set needs an ordinal element type: " + Name);
  // Elements are numbered by their value, so the highest value matters and not the count. Negative
  // values cannot be elements, which rules out ShortInt.
  Int64 lo = CompType->Data.MinValue, hi = CompType->Data.MaxValue;
  // Cardinal's MaxValue holds -1, which would slip past the upper limit below, so its real maximum
  // is put in.
  if (CompType->Kind == tkInteger && CompType->Data.OrdType == otULong) hi = 0xFFFFFFFFll;
  if (lo < 0 || hi > 255) throw EConvertError(u"A set has at most 256 elements: " + Name);
  return DeclareNamed(
      Name, tkSet, [&](const TTypeData& D) { return D.CompType == CompType; },
      [&](TTypeInfo& T) {
        T.Data.CompType = CompType;
        // One bit per value from 0: a highest element of 7 fits a byte, 8 to 15 need a word, and
        // anything above is marked otULong.
        T.Data.OrdType = hi < 8 ? otUByte : hi < 16 ? otUWord : otULong;
      });
}

PTypeInfo DeclareOrdinalType(const String& Name, TTypeKind Kind, TOrdType OrdType, Int64 MinValue,
                             Int64 MaxValue) {
  if (!(Kind == tkInteger || Kind == tkChar || Kind == tkWChar || Kind == tkInt64) || MinValue > MaxValue)
    throw EConvertError(u"Invalid ordinal type declaration: " + Name);
  // Putting the limits through FillOrdinal first means the comparison sees them as they would be
  // stored. "Cardinal" with otULong and 0..4294967295 is stored with MaxValue -1 and so finds the
  // built-in type.
  TTypeInfo proto;
  FillOrdinal(proto, Kind, OrdType, MinValue, MaxValue);
  return DeclareNamed(
      Name, Kind,
      [&](const TTypeData& D) {
        return D.OrdType == proto.Data.OrdType && D.MinValue == proto.Data.MinValue &&
               D.MaxValue == proto.Data.MaxValue && D.MinInt64Value == proto.Data.MinInt64Value &&
               D.MaxInt64Value == proto.Data.MaxInt64Value;
      },
      [&](TTypeInfo& T) { T.Data = proto.Data; });
}

PTypeInfo DeclareFloatType(const String& Name, TFloatType FloatType) {
  // Identity is the name plus the storage format, so declaring "TDateTime" as ftDouble returns the
  // built-in date type.
  return DeclareNamed(
      Name, tkFloat, [&](const TTypeData& D) { return D.FloatType == FloatType; },
      [&](TTypeInfo& T) { T.Data.FloatType = FloatType; });
}

PTypeInfo DeclareStringType(const String& Name, TTypeKind Kind, Byte MaxLength) {
  if (!IsStringKind(Kind)) throw EConvertError(u"Invalid string type declaration: " + Name);
  // MaxLength is part of the identity, because SetStrProp cuts short strings to it.
  return DeclareNamed(
      Name, Kind, [&](const TTypeData& D) { return D.MaxLength == MaxLength; },
      [&](TTypeInfo& T) { T.Data.MaxLength = MaxLength; });
}

TTypeData ParseMethodType(const String& PascalText) {
  TTypeData d;
  ParseMethodText(PascalText, d);
  return d;
}

PTypeInfo DeclareMethodType(const String& Name, const String& PascalText) {
  // Parsed before the registry is touched, so bad text raises without leaving a type behind.
  // Moving d below is fine: DeclareNamed calls the comparison before the fill, and the fill at
  // most once.
  TTypeData d = ParseMethodType(PascalText);
  return DeclareNamed(
      Name, tkMethod, [&](const TTypeData& D) { return SameMethodData(D, d); },
      [&](TTypeInfo& T) { T.Data = std::move(d); });
}

PTypeInfo DeclareInterfaceType(const String& Name, const TGUID& Guid, PTypeInfo Parent,
                               const String& UnitName) {
  return DeclareNamed(
      Name, tkInterface, [&](const TTypeData& D) { return D.Guid == Guid && D.IntfParent == Parent; },
      [&](TTypeInfo& T) {
        T.Data.Guid = Guid;
        T.Data.IntfParent = Parent;
        T.Data.IntfUnit = UnitName;
        // The flag is set only when the Guid differs from a default-constructed one, so users can
        // test the flag and not the value.
        if (!(Guid == TGUID())) T.Data.IntfFlags.Include(ifHasGuid);
      });
}

// Only the size is known about a record, so two declarations with the same name and size are the
// same type.
PTypeInfo DeclareRecordType(const String& Name, std::size_t Size) {
  return DeclareNamed(
      Name, tkRecord, [&](const TTypeData& D) { return D.RecSize == Size; },
      [&](TTypeInfo& T) { T.Data.RecSize = Size; });
}

// Decides whether a method can be assigned to an event. It is looser than SameMethodData:
// parameter names, const, calling convention and OfObject do not matter, so "procedure(const S:
// String)" matches "procedure(Text: String)".
bool MethodTypesMatch(PTypeInfo Method, PTypeInfo EventType) {
  if (!Method || !EventType || Method->Kind != tkMethod || EventType->Kind != tkMethod) return false;
  const TTypeData &a = Method->Data, &b = EventType->Data;
  if (a.MethodKind != b.MethodKind || a.ParamList.size() != b.ParamList.size() ||
      !SameName(a.ResultType, b.ResultType))
    return false;
  for (std::size_t i = 0; i < a.ParamList.size(); ++i) {
    const auto &p = a.ParamList[i], &q = b.ParamList[i];
    // var and out both pass a reference, so they count as equal, but neither matches a parameter
    // passed without them.
    bool refP = p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut);
    bool refQ = q.Flags.Contains(pfVar) || q.Flags.Contains(pfOut);
    if (refP != refQ || p.Flags.Contains(pfArray) != q.Flags.Contains(pfArray) ||
        !SameName(p.TypeName, q.TypeName))
      return false;
  }
  return true;
}

namespace zel_detail {
PTypeInfo MakeCppMethodType(TMethodKind Kind, std::vector<TParamData> Params, const String& ResultType) {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  // Nameless and not added to the name map, so each call makes a new type. Compare such types with
  // MethodTypesMatch, not by pointer.
  TTypeInfo* t = r.New(tkMethod, String());
  t->Data.MethodKind = Kind;
  // Has to be read before Params is moved below. The count is capped at 255 to fit a Byte, while
  // ParamList keeps every parameter.
  t->Data.ParamCount = Byte(std::min<std::size_t>(Params.size(), 255));
  t->Data.ParamList = std::move(Params);
  t->Data.ResultType = ResultType;
  t->Data.OfObject = true;
  return t;
}

// One mutex for the whole process, separate from the registry lock. Like the registry it is never
// destroyed, so it can still be used while the program shuts down.
std::mutex& MethodCodeLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

[[noreturn]] void RaiseNoTypeInfo(const String& PropName) {
  throw EPropertyError(u"No type information for property " + PropName);
}
[[noreturn]] void RaiseNoIndex(const String& PropName) {
  throw EPropertyError(u"Property " + PropName + u" needs an index");
}
[[noreturn]] void RaiseInvalidValue() {
  throw EPropertyConvertError(u"Invalid property value");
}
// Accepts a null Code or one without a name and then prints "?" in place of the name.
[[noreturn]] void RaiseBadArgs(const TMethodCode* Code) {
  throw EInvalidCast(u"Invalid arguments in call of method " +
                     (Code && !Code->Name.empty() ? Code->Name : u"?"));
}

// ===========================================================================
// Published members

// The accessor storage that values of a kind cross with.
static TPropStorage StorageForKind(TTypeKind K) {
  if (IsOrdinalKind(K)) return TPropStorage::Ordinal;
  switch (K) {
    case tkFloat:
      return TPropStorage::Float;
    case tkString:
    case tkLString:
    case tkWString:
      return TPropStorage::Str;
    case tkClass:
      return TPropStorage::Object;
    case tkMethod:
      return TPropStorage::Method;
    case tkInterface:
      return TPropStorage::Interface;
    case tkVariant:
      return TPropStorage::Variant;
    // Records, pointers and other kinds without typed access end up here. No typed getter or
    // setter above asks for Raw, so they raise an invalid type error.
    default:
      return TPropStorage::Raw;
  }
}

void AddPublishedProperty(TClass Cls, std::unique_ptr<TPropInfo> Info) {
  // A type given explicitly must fit the C++ type, and a published set must have
  // a 32-bit ordinal value, or typed access would misread the value later.
  if (StorageForKind(Info->PropType->Kind) != Info->Access->Storage)
    throw EPropertyError(u"Property " + Info->Name + u": type " + Info->PropType->Name +
                         u" does not fit its C++ type");
  // Published sets travel as one 32-bit mask, although DeclareSetType itself allows elements up to
  // 255.
  if (Info->PropType->Kind == tkSet && Info->PropType->Data.CompType &&
      Info->PropType->Data.CompType->Data.MaxValue > 31)
    throw EPropertyError(u"Property " + Info->Name + u": a published set has at most 32 elements");
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (Cls->MembersRegistered.load(std::memory_order_relaxed)) return;  // declared once; readers hold pointers
  TPublishedClass* pc = PublishedOf(Cls);
  // Declaring a name twice within one class replaces the first info but keeps its place in the
  // order.
  for (auto& p : pc->OwnProps)
    if (SameName(p->Name, Info->Name)) {
      p = std::move(Info);
      return;
    }
  pc->OwnProps.push_back(std::move(Info));
}

void SetPublishedOrder(TClass Cls, std::vector<String> Names) {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (Cls->MembersRegistered.load(std::memory_order_relaxed)) return;
  // Only remembered here; EnsurePublished applies it after merging. Calling it again replaces the
  // earlier list.
  PublishedOf(Cls)->Order = std::move(Names);
}

void AddPublishedMethod(TClass Cls, const String& Name, TMethodCode* Code) {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (Cls->MembersRegistered.load(std::memory_order_relaxed)) return;  // declared once; readers hold pointers
  // The first name stays with the code object, so code published under a second name is still
  // reported under the first by RaiseBadArgs.
  if (Code->Name.empty()) Code->Name = Name;
  TPublishedClass* pc = PublishedOf(Cls);
  for (auto& m : pc->OwnMethods)
    if (SameName(m.first, Name)) {
      m.second = Code;
      return;
    }
  pc->OwnMethods.emplace_back(Name, Code);
}

void AddPublishedField(TClass Cls, TFieldInfo Info) {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (Cls->MembersRegistered.load(std::memory_order_relaxed)) return;  // declared once; readers hold pointers
  TPublishedClass* pc = PublishedOf(Cls);
  // A repeated field overwrites the existing info in place, so pointers to it remain valid.
  for (auto& f : pc->OwnFields)
    if (SameName(f->Name, Info.Name)) {
      *f = std::move(Info);
      return;
    }
  pc->OwnFields.push_back(std::make_unique<TFieldInfo>(std::move(Info)));
}

// Brings a class's lists to their final state exactly once and may be called at any time. The
// steps depend on each other: parent first, then own members, merge, reorder, and last the flag
// that opens the lists to readers without the lock.
void EnsurePublished(TClass Cls) {
  if (!Cls || Cls->MembersRegistered.load(std::memory_order_acquire)) return;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  // The class may have been finished by another thread while this one waited for the lock.
  if (Cls->MembersRegistered.load(std::memory_order_relaxed)) return;
  // The parent's merged list is copied below, so it has to exist by then.
  EnsurePublished(Cls->Parent);
  TPublishedClass* pc = PublishedOf(Cls);
  // A RegisterMembers that asks for its own class's members sees them unfinished
  // rather than starting over.
  if (pc->Building) return;
  // A class without its own RegisterMembers inherits the static one of its parent;
  // running that again would re-declare the parent's members as this class's.
  bool own = Cls->RegisterMembers && (!Cls->Parent || Cls->RegisterMembers != Cls->Parent->RegisterMembers);
  if (own) {
    pc->Building = true;
    try {
      // Runs with the lock held and MembersRegistered still false, which is what lets the
      // AddPublished functions accept the members. Their own locking works because the mutex is
      // recursive.
      Cls->RegisterMembers();
      pc->Building = false;
    } catch (...) {
      // After a failure the half-made lists are dropped and the class stays unregistered, so the
      // next request runs RegisterMembers from the start.
      pc->Building = false;
      pc->OwnProps.clear();
      pc->OwnMethods.clear();
      pc->OwnFields.clear();
      throw;
    }
  }
  pc->Props.clear();
  if (Cls->Parent) pc->Props = static_cast<const TPublishedClass*>(Cls->Parent->Published)->Props;
  // With parent properties Left and Top, and Top and Color declared here, the result is Left, the
  // new Top, Color. The own infos get NameIndex 1 and 2.
  for (auto& p : pc->OwnProps) {
    auto it = std::find_if(pc->Props.begin(), pc->Props.end(),
                           [&](PPropInfo q) { return SameName(q->Name, p->Name); });
    if (it != pc->Props.end()) {
      // A redeclared property takes over the ancestor's slot, so the order stays and the name
      // occurs once. The parent's own list is a separate copy and keeps its info.
      p->NameIndex = SmallInt(it - pc->Props.begin());
      *it = p.get();
    } else {
      p->NameIndex = SmallInt(pc->Props.size());
      pc->Props.push_back(p.get());
    }
  }
  // Each listed name is moved to the end in turn, so unlisted properties come first. From A, B, C
  // the order "B, A" gives C, B, A.
  for (const String& name : pc->Order) {
    auto it = std::find_if(pc->Props.begin(), pc->Props.end(), [&](PPropInfo q) { return SameName(q->Name, name); });
    // Names that match no property are skipped without an error.
    if (it == pc->Props.end()) continue;
    PPropInfo p = *it;
    pc->Props.erase(it);
    pc->Props.push_back(p);
  }
  // Moving entries made the earlier indexes stale. Only own infos are corrected: inherited ones
  // are shared with the parent class, where their NameIndex belongs.
  if (!pc->Order.empty())
    for (auto& p : pc->OwnProps)
      p->NameIndex = SmallInt(std::find(pc->Props.begin(), pc->Props.end(), p.get()) - pc->Props.begin());
  // The release store makes the finished lists visible to threads that see the flag. Nothing may
  // be changed in them after this point.
  Cls->MembersRegistered.store(true, std::memory_order_release);
}
}  // namespace zel_detail

// ===========================================================================
// Property lists and lookup

static TClass ClassOfType(PTypeInfo T) {
  // Null for a missing type and for any kind other than a class, which lets the overloads taking a
  // PTypeInfo return an empty result.
  return T && T->Kind == tkClass ? T->Data.ClassType : nullptr;
}

PPropInfo GetPropInfo(TClass AClass, const String& PropName, TTypeKinds AKinds) {
  const TPublishedClass* pc = Built(AClass);
  if (!pc) return nullptr;
  // Names are unique in the merged list, so the first match decides: if its kind is not wanted,
  // the result is null and the search does not go on.
  for (PPropInfo p : pc->Props)
    if (SameName(p->Name, PropName)) return AKinds.Contains(KindOf(p)) ? p : nullptr;
  return nullptr;
}
PPropInfo GetPropInfo(PTypeInfo TypeInfo, const String& PropName, TTypeKinds AKinds) {
  return GetPropInfo(ClassOfType(TypeInfo), PropName, AKinds);
}
PPropInfo GetPropInfo(TObject* Instance, const String& PropName, TTypeKinds AKinds) {
  return Instance ? GetPropInfo(Instance->ClassType(), PropName, AKinds) : nullptr;
}
// The raising form of GetPropInfo, used where a missing property is an error. A caller can use the
// result without a null test.
PPropInfo FindPropInfo(TClass AClass, const String& PropName) {
  PPropInfo p = GetPropInfo(AClass, PropName);
  if (!p) RaiseUnknown(PropName);
  return p;
}
PPropInfo FindPropInfo(TObject* Instance, const String& PropName) {
  // A null Instance gives null here, so it is reported as an unknown property of that name.
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) RaiseUnknown(PropName);
  return p;
}

// Folds both names before comparing, so sorting ignores case just as the lookups do.
static bool NameLess(PPropInfo A, PPropInfo B) {
  return UpperName(A->Name) < UpperName(B->Name);
}

TPropList GetPropList(TClass AClass, TTypeKinds TypeKinds, bool SortList) {
  TPropList out;
  const TPublishedClass* pc = Built(AClass);
  if (!pc) return out;
  // Keeps the merged order, with ancestors first unless the class set its own order. The returned
  // list is a copy that the caller may change.
  for (PPropInfo p : pc->Props)
    if (TypeKinds.Contains(KindOf(p))) out.push_back(p);
  if (SortList) std::stable_sort(out.begin(), out.end(), NameLess);
  return out;
}
TPropList GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, bool SortList) {
  return GetPropList(ClassOfType(TypeInfo), TypeKinds, SortList);
}
TPropList GetPropList(TObject* Instance, TTypeKinds TypeKinds, bool SortList) {
  return Instance ? GetPropList(Instance->ClassType(), TypeKinds, SortList) : TPropList();
}
// List must have room for every matching property, as no size is passed. Calling with null first
// gives the count.
Integer GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, PPropInfo* List, bool SortList) {
  TPropList l = GetPropList(TypeInfo, TypeKinds, SortList);
  if (List) std::copy(l.begin(), l.end(), List);
  return Integer(l.size());
}
void GetPropInfos(PTypeInfo TypeInfo, PPropInfo* PropList) {
  TPropList l = GetPropList(TypeInfo);
  // Copies without reporting a count, so the caller must have sized the buffer beforehand.
  if (PropList) std::copy(l.begin(), l.end(), PropList);
}
void SortPropList(PPropInfo* PropList, Integer PropCount) {
  // Sorts the caller's array in place. Null, empty and one-element arrays are left alone.
  if (PropList && PropCount > 1) std::stable_sort(PropList, PropList + PropCount, NameLess);
}

bool IsPublishedProp(TObject* Instance, const String& PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}
bool IsPublishedProp(TClass AClass, const String& PropName) {
  return GetPropInfo(AClass, PropName) != nullptr;
}
// Raises for an unknown property, where IsPublishedProp would answer false, so a false result here
// means a different kind.
bool PropIsType(TObject* Instance, const String& PropName, TTypeKind TypeKind) {
  return KindOf(FindPropInfo(Instance, PropName)) == TypeKind;
}
bool PropIsType(TClass AClass, const String& PropName, TTypeKind TypeKind) {
  return KindOf(FindPropInfo(AClass, PropName)) == TypeKind;
}
TTypeKind PropType(TObject* Instance, const String& PropName) {
  return KindOf(FindPropInfo(Instance, PropName));
}
TTypeKind PropType(TClass AClass, const String& PropName) {
  return KindOf(FindPropInfo(AClass, PropName));
}

bool IsStoredProp(TObject* Instance, PPropInfo PropInfo) {
  // StoredFunc is called with the instance as a plain TObject, so its class has to be verified
  // first.
  CheckInstance(Instance, PropInfo);
  switch (PropInfo->StoredKind) {
    case TStoredKind::Always:
      return true;
    case TStoredKind::Never:
      return false;
    case TStoredKind::Function:
      // A property marked as having a stored function but carrying none counts as stored.
      return PropInfo->StoredFunc ? PropInfo->StoredFunc(Instance) : true;
  }
  return true;
}
bool IsStoredProp(TObject* Instance, const String& PropName) {
  return IsStoredProp(Instance, FindPropInfo(Instance, PropName));
}

TClass GetObjectPropClass(PPropInfo PropInfo) {
  return PropInfo ? ClassOfType(PropInfo->PropType) : nullptr;
}

bool IsDefaultPropertyValue(TObject* Instance, PPropInfo PropInfo) {
  CheckInstance(Instance, PropInfo);
  // A value that cannot be read cannot be shown to differ, so a write-only property counts as
  // being at its default.
  if (!PropInfo->IsReadable()) return true;
  switch (KindOf(PropInfo)) {
    // These kinds rely on the declared Default. Without one the answer is false, even when the
    // value is 0.
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      // Defaults are 32-bit values: compare the bits, so Cardinal and set values
      // with the top bit set match theirs.
      return PropInfo->Default != PropNoDefault &&
             Cardinal(GetOrdProp(Instance, PropInfo)) == Cardinal(PropInfo->Default);
    // From here on Default is not consulted: zero, an empty string, a null reference, no method or
    // an empty variant counts as the default.
    case tkInt64:
      return GetInt64Prop(Instance, PropInfo) == 0;
    case tkFloat:
      return GetFloatProp(Instance, PropInfo) == 0;
    case tkString:
    case tkLString:
    case tkWString:
      return GetStrProp(Instance, PropInfo).empty();
    case tkClass:
      return GetObjectProp(Instance, PropInfo) == nullptr;
    case tkMethod:
      return GetMethodProp(Instance, PropInfo).Code == nullptr;
    case tkInterface:
      return GetInterfaceProp(Instance, PropInfo) == nullptr;
    case tkVariant:
      return GetVariantProp(Instance, PropInfo).Type() == varEmpty;
    default:
      return false;
  }
}

// ===========================================================================
// Typed access

Int64 GetOrdProp(TObject* Instance, PPropInfo PropInfo) {
  // An object reference is returned as its address. PropInfo is tested first because KindOf needs
  // it; a null one falls through to ReadTyped, which raises.
  if (PropInfo && KindOf(PropInfo) == tkClass)
    return Int64(reinterpret_cast<std::intptr_t>(GetObjectProp(Instance, PropInfo)));
  return ReadTyped<Int64>(Instance, PropInfo, IsOrdinalKind, TPropStorage::Ordinal);
}
// For a class property the number is turned back into a pointer, and SetObjectProp then checks its
// class as well.
void SetOrdProp(TObject* Instance, PPropInfo PropInfo, Int64 Value) {
  if (PropInfo && KindOf(PropInfo) == tkClass)
    return SetObjectProp(Instance, PropInfo, ObjectFromOrdinal(Value));
  CheckTyped(Instance, PropInfo, IsOrdinalKind, TPropStorage::Ordinal);
  // The accessor may store the value in a C++ enum or set, so a value outside the type has to be
  // refused before the write.
  CheckOrdinal(PropInfo, Value);
  WriteCanon(Instance, PropInfo, &Value);
}

String GetEnumProp(TObject* Instance, PPropInfo PropInfo) {
  // GetOrdProp also validates PropInfo, which makes the use of PropType on the next line possible.
  // A value without a name gives an empty string.
  Int64 v = GetOrdProp(Instance, PropInfo);
  return GetEnumName(PropInfo->PropType, Integer(v));
}
// Takes an element name for enumerations and a number, decimal or $ hexadecimal, for integers.
// Text that does not fit raises and names the offending value.
void SetEnumProp(TObject* Instance, PPropInfo PropInfo, const String& Value) {
  CheckInstance(Instance, PropInfo);
  Integer v = GetEnumValue(PropInfo->PropType, TrimBlanks(Value));
  if (v < 0 && KindOf(PropInfo) != tkInteger) RaiseElement(Value);
  // Parsed again for integers because GetEnumValue returns -1 both for failure and for the text
  // "-1". Here "-1" is stored as a value and only unreadable text raises.
  if (KindOf(PropInfo) == tkInteger) {
    Int64 n;
    if (!ParseInt(Value, n)) RaiseElement(Value);
    SetOrdProp(Instance, PropInfo, n);
    return;
  }
  SetOrdProp(Instance, PropInfo, v);
}

// Lists the set bits from the lowest up, separated by commas: for elements a, b, c the value 5
// (bits 0 and 2) gives "a,c", or "[a,c]" with brackets.
String SetToString(PTypeInfo SetInfo, Integer Value, bool Brackets) {
  String r;
  PTypeInfo comp = SetInfo && SetInfo->Kind == tkSet ? SetInfo->Data.CompType : nullptr;
  for (int i = 0; i < 32; ++i) {
    if (!(Cardinal(Value) & (Cardinal(1) << i))) continue;
    if (!r.empty()) r += u',';
    String n = comp ? GetEnumName(comp, i) : String();
    // An element without a name, or any element when the type is unknown, is written as its
    // number.
    r += n.empty() ? IntText(i) : n;
  }
  return Brackets ? u"[" + r + u"]" : r;
}
String SetToString(PPropInfo PropInfo, Integer Value, bool Brackets) {
  return SetToString(PropInfo ? PropInfo->PropType : nullptr, Value, Brackets);
}

// Reverses SetToString: for elements a, b, c the text "[a, c]" becomes 1 + 4 = 5. Blanks around
// items are ignored.
Integer StringToSet(PTypeInfo SetInfo, const String& Value) {
  if (!SetInfo || SetInfo->Kind != tkSet) RaiseElement(Value);
  PTypeInfo comp = SetInfo->Data.CompType;
  String t = TrimBlanks(Value);
  if (!t.empty() && t.front() == u'[') {
    // Brackets must come as a pair or not at all; the branch after this catches a closing one
    // without an opening one.
    if (t.back() != u']') RaiseElement(Value);
    t = t.substr(1, t.size() - 2);
  } else if (!t.empty() && t.back() == u']') {
    RaiseElement(Value);
  }
  Cardinal allowed = SetBitsOf(SetInfo);
  Cardinal r = 0;
  // Tested after the brackets are gone, so "", "[]" and "[ ]" all mean the empty set. Past this
  // point an empty item, as in "a,,b", raises.
  if (TrimBlanks(t).empty()) return 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = t.find(u',', start);
    String item = TrimBlanks(t.substr(start, comma == String::npos ? String::npos : comma - start));
    Integer v = comp->Kind == tkEnumeration ? GetEnumValue(comp, item) : -1;
    // Sets of integers or characters have no element names, so their items must be numbers from 0
    // to 31.
    if (v < 0 && comp->Kind != tkEnumeration) {
      Int64 n;
      if (ParseInt(item, n) && n >= 0 && n < 32) v = Integer(n);
    }
    // The range test has to stand before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. The mask then refuses elements outside the set's own range.
    if (v < 0 || v > 31 || !(allowed & (Cardinal(1) << v))) RaiseElement(item);
    r |= Cardinal(1) << v;
    if (comma == String::npos) break;
    start = comma + 1;
  }
  // With element 31 present the result is negative; callers that widen it go through Cardinal
  // first.
  return Integer(r);
}
Integer StringToSet(PPropInfo PropInfo, const String& Value) {
  return StringToSet(PropInfo ? PropInfo->PropType : nullptr, Value);
}

String GetSetProp(TObject* Instance, PPropInfo PropInfo, bool Brackets) {
  if (KindOf(PropInfo) != tkSet) RaiseInvalidType(PropInfo);
  return SetToString(PropInfo, Integer(GetOrdProp(Instance, PropInfo)), Brackets);
}
void SetSetProp(TObject* Instance, PPropInfo PropInfo, const String& Value) {
  CheckInstance(Instance, PropInfo);
  if (KindOf(PropInfo) != tkSet) RaiseInvalidType(PropInfo);
  // Going through Cardinal keeps the upper half of the Int64 clear: element 31 arrives as
  // 2147483648, not as a negative number.
  SetOrdProp(Instance, PropInfo, Int64(Cardinal(StringToSet(PropInfo, Value))));
}

String GetStrProp(TObject* Instance, PPropInfo PropInfo) {
  return ReadTyped<String>(Instance, PropInfo, IsStringKind, TPropStorage::Str);
}
// Only tkString properties are cut: with a MaxLength of 3, "abcdef" is stored as "abc". The other
// string kinds take the value unchanged.
void SetStrProp(TObject* Instance, PPropInfo PropInfo, const String& Value) {
  CheckTyped(Instance, PropInfo, IsStringKind, TPropStorage::Str);
  // A short string keeps at most its declared length, as the platform's assignment.
  if (KindOf(PropInfo) == tkString && Value.size() > PropInfo->PropType->Data.MaxLength) {
    String cut = Value.substr(0, PropInfo->PropType->Data.MaxLength);
    WriteCanon(Instance, PropInfo, &cut);
    return;
  }
  WriteCanon(Instance, PropInfo, &Value);
}
WideString GetWideStrProp(TObject* Instance, PPropInfo PropInfo) {
  return GetStrProp(Instance, PropInfo);
}
void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, const WideString& Value) {
  SetStrProp(Instance, PropInfo, Value);
}

Extended GetFloatProp(TObject* Instance, PPropInfo PropInfo) {
  // Every float type crosses as Extended, whatever the property stores; conversion is up to the
  // accessor.
  return ReadTyped<Extended>(Instance, PropInfo, IsFloatKind, TPropStorage::Float);
}
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, Extended Value) {
  WriteTyped(Instance, PropInfo, IsFloatKind, TPropStorage::Float, Value);
}

Int64 GetInt64Prop(TObject* Instance, PPropInfo PropInfo) {
  return ReadTyped<Int64>(Instance, PropInfo, IsInt64Kind, TPropStorage::Ordinal);
}
void SetInt64Prop(TObject* Instance, PPropInfo PropInfo, Int64 Value) {
  WriteTyped(Instance, PropInfo, IsInt64Kind, TPropStorage::Ordinal, Value);
}

TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass) {
  TObject* o = ReadTyped<TObject*>(Instance, PropInfo, IsClassKind, TPropStorage::Object);
  // An object of another class is treated as absent and not as an error, so callers asking for a
  // MinClass need only test for null.
  if (o && MinClass && !o->InheritsFrom(MinClass)) return nullptr;
  return o;
}
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value) {
  CheckTyped(Instance, PropInfo, IsClassKind, TPropStorage::Object);
  TClass want = GetObjectPropClass(PropInfo);
  // Null may always be stored. An object must be of the property's declared class or a descendant;
  // the accessor sees only a pointer and relies on this.
  if (Value && want && !Value->InheritsFrom(want)) zel_detail::RaiseInvalidValue();
  WriteCanon(Instance, PropInfo, &Value);
}

TMethod GetMethodProp(TObject* Instance, PPropInfo PropInfo) {
  return ReadTyped<TMethod>(Instance, PropInfo, IsMethodKind, TPropStorage::Method);
}
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethod& Value) {
  WriteTyped(Instance, PropInfo, IsMethodKind, TPropStorage::Method, Value);
}

IInterface* GetInterfaceProp(TObject* Instance, PPropInfo PropInfo) {
  // Passes the plain pointer on; this function takes no reference for the caller.
  return ReadTyped<IInterface*>(Instance, PropInfo, IsInterfaceKind, TPropStorage::Interface);
}
void SetInterfaceProp(TObject* Instance, PPropInfo PropInfo, IInterface* Value) {
  WriteTyped(Instance, PropInfo, IsInterfaceKind, TPropStorage::Interface, Value);
}

Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo) {
  return ReadTyped<Variant>(Instance, PropInfo, IsVariantKind, TPropStorage::Variant);
}
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value) {
  WriteTyped(Instance, PropInfo, IsVariantKind, TPropStorage::Variant, Value);
}

// Picks the variant's type from the property's type. Class, method and interface properties have
// no variant form here and raise.
Variant GetPropValue(TObject* Instance, PPropInfo PropInfo, bool PreferStrings) {
  CheckInstance(Instance, PropInfo);
  PTypeInfo t = PropInfo->PropType;
  switch (t->Kind) {
    case tkInteger: {
      Int64 v = GetOrdProp(Instance, PropInfo);
      // Unsigned 32-bit values keep their sign-free type: 4294967295 stays that number and does
      // not become -1.
      if (t->Data.OrdType == otULong) return Variant(static_cast<unsigned>(v));
      return Variant(static_cast<int>(v));
    }
    case tkChar:
    case tkWChar:
      return Variant(static_cast<char16_t>(GetOrdProp(Instance, PropInfo)));
    case tkEnumeration:
      // Going through EnumBase means that subranges of Boolean also give a Boolean variant, with
      // PreferStrings set or not.
      if (EnumBase(t) == zel_detail::Builtin(zel_detail::btBoolean))
        return Variant(GetOrdProp(Instance, PropInfo) != 0);
      if (PreferStrings) return Variant(GetEnumProp(Instance, PropInfo));
      return Variant(static_cast<int>(GetOrdProp(Instance, PropInfo)));
    case tkSet:
      if (PreferStrings) return Variant(GetSetProp(Instance, PropInfo));
      // The mask is returned as a 32-bit int, so it is negative when element 31 is present.
      // CheckOrdinal accepts that form on the way back.
      return Variant(static_cast<int>(GetOrdProp(Instance, PropInfo)));
    case tkFloat: {
      Extended e = GetFloatProp(Instance, PropInfo);
      if (t->Data.FloatType == ftCurr) return Variant(Currency::FromDouble(double(e)));
      Variant v{double(e)};
      // Dates are recognized by type identity. A double type declared under another name therefore
      // stays an ordinary number.
      if (t == zel_detail::Builtin(zel_detail::btDateTime) || t == zel_detail::Builtin(zel_detail::btDate) ||
          t == zel_detail::Builtin(zel_detail::btTime))
        v.SetDate(double(e));
      return v;
    }
    case tkString:
    case tkLString:
    case tkWString:
      return Variant(GetStrProp(Instance, PropInfo));
    case tkInt64:
      return Variant(static_cast<long long>(GetInt64Prop(Instance, PropInfo)));
    case tkVariant:
      return GetVariantProp(Instance, PropInfo);
    default:
      RaiseInvalidType(PropInfo);
  }
}

// Chooses the conversion from both the property's kind and the variant's own type, then hands over
// to the typed setter, which makes the remaining checks.
void SetPropValue(TObject* Instance, PPropInfo PropInfo, const Variant& Value) {
  CheckInstance(Instance, PropInfo);
  PTypeInfo t = PropInfo->PropType;
  bool isText = Value.Type() == varString || Value.Type() == varOleStr;
  switch (t->Kind) {
    case tkInteger:
      SetOrdProp(Instance, PropInfo, Value.AsInt64());
      return;
    case tkChar:
    case tkWChar:
      // Text has to be exactly one character and sets that character; a number sets the character
      // code. The text "7" and the number 7 thus store different values.
      if (isText) {
        String s = Value.AsString();
        if (s.size() != 1) zel_detail::RaiseInvalidValue();
        SetOrdProp(Instance, PropInfo, s[0]);
      } else {
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      }
      return;
    case tkEnumeration:
      // Text is read as an element name. A Boolean is mapped to 1 or 0 by hand, so that it always
      // lies within a two-value enumeration whatever number the variant uses for true.
      if (isText)
        SetEnumProp(Instance, PropInfo, Value.AsString());
      else if (Value.Type() == varBoolean)
        SetOrdProp(Instance, PropInfo, Value.AsBoolean() ? 1 : 0);
      else
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      return;
    case tkSet:
      // Text is parsed as a list of elements, anything else as the bit mask; SetOrdProp accepts
      // the mask signed or unsigned.
      if (isText)
        SetSetProp(Instance, PropInfo, Value.AsString());
      else
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      return;
    case tkFloat:
      SetFloatProp(Instance, PropInfo, Value.AsDouble());
      return;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(Instance, PropInfo, Value.AsString());
      return;
    case tkInt64:
      SetInt64Prop(Instance, PropInfo, Value.AsInt64());
      return;
    case tkVariant:
      SetVariantProp(Instance, PropInfo, Value);
      return;
    default:
      RaiseInvalidType(PropInfo);
  }
}

// The name forms.
#define ZEL_BY_NAME_GET(Ret, Fn, ...)                      \
  Ret Fn(TObject* Instance, const String& PropName) {      \
    return Fn(Instance, FindPropInfo(Instance, PropName)); \
  }
// Each expansion defines an overload that looks the property up and calls the PPropInfo form of
// the same name. An unknown name raises in FindPropInfo before any access.
#define ZEL_BY_NAME_SET(Fn, ValueType)                                  \
  void Fn(TObject* Instance, const String& PropName, ValueType Value) { \
    Fn(Instance, FindPropInfo(Instance, PropName), Value);              \
  }
ZEL_BY_NAME_GET(Int64, GetOrdProp)
ZEL_BY_NAME_SET(SetOrdProp, Int64)
ZEL_BY_NAME_GET(String, GetEnumProp)
ZEL_BY_NAME_SET(SetEnumProp, const String&)
ZEL_BY_NAME_SET(SetSetProp, const String&)
ZEL_BY_NAME_GET(String, GetStrProp)
ZEL_BY_NAME_SET(SetStrProp, const String&)
ZEL_BY_NAME_GET(WideString, GetWideStrProp)
ZEL_BY_NAME_SET(SetWideStrProp, const WideString&)
ZEL_BY_NAME_GET(Extended, GetFloatProp)
ZEL_BY_NAME_SET(SetFloatProp, Extended)
ZEL_BY_NAME_GET(Int64, GetInt64Prop)
ZEL_BY_NAME_SET(SetInt64Prop, Int64)
ZEL_BY_NAME_SET(SetObjectProp, TObject*)
ZEL_BY_NAME_GET(TMethod, GetMethodProp)
ZEL_BY_NAME_SET(SetMethodProp, const TMethod&)
ZEL_BY_NAME_GET(IInterface*, GetInterfaceProp)
ZEL_BY_NAME_SET(SetInterfaceProp, IInterface*)
ZEL_BY_NAME_GET(Variant, GetVariantProp)
ZEL_BY_NAME_SET(SetVariantProp, const Variant&)
#undef ZEL_BY_NAME_GET
#undef ZEL_BY_NAME_SET

String GetSetProp(TObject* Instance, const String& PropName, bool Brackets) {
  // This and the next functions are written out because they take an extra argument or raise a
  // different error, which the macros do not cover.
  return GetSetProp(Instance, FindPropInfo(Instance, PropName), Brackets);
}
TObject* GetObjectProp(TObject* Instance, const String& PropName, TClass MinClass) {
  return GetObjectProp(Instance, FindPropInfo(Instance, PropName), MinClass);
}
Variant GetPropValue(TObject* Instance, const String& PropName, bool PreferStrings) {
  // Uses GetPropInfo and not FindPropInfo, so an unknown name is reported with the "does not
  // exist" message.
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) RaiseNoSuchProp(PropName);
  return GetPropValue(Instance, p, PreferStrings);
}
void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value) {
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) RaiseNoSuchProp(PropName);
  SetPropValue(Instance, p, Value);
}

// ===========================================================================
// Published methods and fields

const TMethodCode* MethodAddress(TClass AClass, const String& Name) {
  // Starts at the class itself and moves up, so a method published again in a descendant hides the
  // ancestor's.
  for (TClass c = AClass; c; c = c->Parent) {
    const TPublishedClass* pc = Built(c);
    for (auto& m : pc->OwnMethods)
      if (SameName(m.first, Name)) return m.second;
  }
  return nullptr;
}

// Code is compared with the registered TMethodCode pointers, not with machine addresses. If one is
// published under several names, the first found from the class upwards is returned.
String MethodName(TClass AClass, const void* Code) {
  if (!Code) return String();
  for (TClass c = AClass; c; c = c->Parent) {
    const TPublishedClass* pc = Built(c);
    for (auto& m : pc->OwnMethods)
      if (m.second == Code) return m.first;
  }
  return String();
}

// Walks from the oldest ancestor down, with names and out kept in step. A parent with A and B and
// a child with B and C give A, the child's B, C.
std::vector<const TMethodCode*> GetPublishedMethods(TClass AClass, bool IncludeAncestors) {
  std::vector<TClass> chain;
  for (TClass c = AClass; c && (IncludeAncestors || c == AClass); c = c->Parent) chain.push_back(c);
  std::vector<const TMethodCode*> out;
  std::vector<String> names;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (auto& m : Built(*it)->OwnMethods) {
      auto same =
          std::find_if(names.begin(), names.end(), [&](const String& n) { return SameName(n, m.first); });
      if (same != names.end()) {
        // The descendant's method takes the ancestor's slot, so each name occurs once and keeps
        // its original place.
        out[std::size_t(same - names.begin())] = m.second;
      } else {
        names.push_back(m.first);
        out.push_back(m.second);
      }
    }
  }
  return out;
}

// Nearest class first, like MethodAddress. The pointer refers to the class's own record and stays
// valid, since the lists no longer change.
PFieldInfo GetFieldInfo(TClass AClass, const String& Name) {
  for (TClass c = AClass; c; c = c->Parent) {
    const TPublishedClass* pc = Built(c);
    for (auto& f : pc->OwnFields)
      if (SameName(f->Name, Name)) return f.get();
  }
  return nullptr;
}

std::vector<PFieldInfo> GetPublishedFields(TClass AClass) {
  std::vector<TClass> chain;
  for (TClass c = AClass; c; c = c->Parent) chain.push_back(c);
  std::vector<PFieldInfo> out;
  // Unlike the methods, fields are not merged by name: one declared again in a descendant is
  // listed twice, the ancestor's first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& f : Built(*it)->OwnFields) out.push_back(f.get());
  return out;
}

void* FieldAddress(TObject* Instance, const String& Name) {
  if (!Instance) return nullptr;
  PFieldInfo f = GetFieldInfo(Instance->ClassType(), Name);
  // Null means no instance or no such field, so callers can probe for a name without catching an
  // exception.
  return f ? f->Address(Instance) : nullptr;
}

bool SetFieldObject(TObject* Instance, const String& Name, TObject* Value) {
  if (!Instance) return false;
  PFieldInfo f = GetFieldInfo(Instance->ClassType(), Name);
  // A null Value is allowed and clears the field. An object of the wrong class gives false and
  // leaves the field as it was.
  if (!f || (Value && !Value->InheritsFrom(f->FieldClass))) return false;
  f->Set(Instance, Value);
  return true;
}

TObject* GetFieldObject(TObject* Instance, const String& Name) {
  if (!Instance) return nullptr;
  PFieldInfo f = GetFieldInfo(Instance->ClassType(), Name);
  return f ? f->Get(Instance) : nullptr;
}

// ===========================================================================
// Method values and packed arguments

void InvokeMethod(const TMethod& M, TEventArg* Args, int ArgCount, TEventArg* Result) {
  // An unassigned event is simply not called, and Result is left untouched; callers that need a
  // result should set it beforehand.
  if (!M.Code) return;
  // Code is a pointer to a TMethodCode record, not to a function. The call goes through its
  // Invoke, with Data as the target object.
  auto* code = static_cast<const TMethodCode*>(M.Code);
  if (!code->Invoke) zel_detail::RaiseBadArgs(code);
  code->Invoke(code, M.Data, Args, ArgCount, Result);
}

// Run first by every accessor below, since they dereference Ptr and read through Type.
static void NeedArg(const TEventArg& Arg) {
  if (!Arg.Ptr || !Arg.Type) throw EInvalidCast(u"Invalid event argument");
}

// Works on the argument's raw storage through ReadOrdinal, so the width and sign come from
// Arg.Type. Object references are returned as addresses.
Int64 GetOrdArg(const TEventArg& Arg) {
  NeedArg(Arg);
  if (!IsOrdinalKind(Arg.Kind) && Arg.Kind != tkClass) throw EInvalidCast(u"Invalid event argument");
  return ReadOrdinal(Arg.Ptr, Arg.Type);
}
void SetOrdArg(const TEventArg& Arg, Int64 Value) {
  NeedArg(Arg);
  if (!IsOrdinalKind(Arg.Kind) && Arg.Kind != tkClass) throw EInvalidCast(u"Invalid event argument");
  // Writes into the storage Arg.Ptr refers to; the const applies only to the TEventArg itself. A
  // class argument must pass the live-object test in WriteOrdinal.
  WriteOrdinal(Arg.Ptr, Arg.Type, Value);
}
Extended GetFloatArg(const TEventArg& Arg) {
  NeedArg(Arg);
  if (Arg.Kind != tkFloat) throw EInvalidCast(u"Invalid event argument");
  // Arguments lie in memory in their own format, unlike property values, which arrive as Extended.
  // Each format therefore needs its own read.
  switch (Arg.Type->Data.FloatType) {
    case ftSingle:
      return *static_cast<const float*>(Arg.Ptr);
    case ftDouble:
      return *static_cast<const double*>(Arg.Ptr);
    case ftExtended:
      return *static_cast<const long double*>(Arg.Ptr);
    case ftComp:
      return Extended(*static_cast<const Int64*>(Arg.Ptr));
    case ftCurr:
      // The raw integer is converted to Extended before dividing by the scale, so the fraction is
      // kept.
      return Extended(static_cast<const Currency*>(Arg.Ptr)->Raw()) / Currency::Scale;
  }
  return 0;
}
void SetFloatArg(const TEventArg& Arg, Extended Value) {
  NeedArg(Arg);
  if (Arg.Kind != tkFloat) throw EInvalidCast(u"Invalid event argument");
  switch (Arg.Type->Data.FloatType) {
    case ftSingle:
      *static_cast<float*>(Arg.Ptr) = float(Value);
      break;
    case ftDouble:
      *static_cast<double*>(Arg.Ptr) = double(Value);
      break;
    case ftExtended:
      *static_cast<long double*>(Arg.Ptr) = Value;
      break;
    // The conversion drops the fraction towards zero, so 2.7 is stored as 2 and -2.7 as -2.
    case ftComp:
      *static_cast<Int64*>(Arg.Ptr) = Int64(Value);
      break;
    case ftCurr:
      *static_cast<Currency*>(Arg.Ptr) = Currency::FromDouble(double(Value));
      break;
  }
}
String GetStrArg(const TEventArg& Arg) {
  NeedArg(Arg);
  if (!IsStringKind(Arg.Kind)) throw EInvalidCast(u"Invalid event argument");
  // All three string kinds are read as String, so an argument marked with any of them must point
  // to one.
  return *static_cast<const String*>(Arg.Ptr);
}
void SetStrArg(const TEventArg& Arg, const String& Value) {
  NeedArg(Arg);
  if (!IsStringKind(Arg.Kind)) throw EInvalidCast(u"Invalid event argument");
  *static_cast<String*>(Arg.Ptr) = Value;
}
TObject* GetObjectArg(const TEventArg& Arg) {
  NeedArg(Arg);
  if (Arg.Kind != tkClass) throw EInvalidCast(u"Invalid event argument");
  // Reads the reference without testing the object's class; null is a valid result.
  return *static_cast<TObject* const*>(Arg.Ptr);
}
