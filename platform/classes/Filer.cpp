/*
 * Turns a component tree into tagged binary data on a stream and builds it back. An entry is an
 * optional prefix byte, the class name, the component name, a property list and a child list, both
 * closed by vaNull, and reader and writer must agree on that layout byte for byte. Loading runs in
 * phases: ReadRootComponent reads entries depth first, parks component references in a
 * mutex-guarded list shared by the process, resolves them in FixupReferences, then calls Loaded.
 * Saving compares properties with an ancestor or a default and writes those that differ. The
 * TStream functions add a resource header around the same data.
 */
#include "platform/classes/Filer.h"

#include <exception>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/classes/Streams.h"
#include "platform/classes/Lists.h"
#include "platform/rtl/CodePages.h"

ZEL_IMPLEMENT_CLASS(TFiler, u"Classes")
ZEL_IMPLEMENT_CLASS(TReader, u"Classes")
ZEL_IMPLEMENT_CLASS(TWriter, u"Classes")

static_assert(LDBL_MANT_DIG == 64, "Extended must be the 80-bit x87 format");

namespace {
// Nesting of components, lists and collections that a stream may hold. Real forms
// nest a few levels; the limit keeps a hostile stream from exhausting the stack.
constexpr Integer MaxNesting = 200;

// Lengths are compared first, so names of different length are rejected without building two
// NameKey values.
bool SameName(const String& A, const String& B) { return A.size() == B.size() && NameKey(A) == NameKey(B); }

bool IsIntTag(TValueType V) { return V == vaInt8 || V == vaInt16 || V == vaInt32; }

// Takes the bytes in the host's own order, the same way the writer puts them out. A short stream
// throws inside Read, so the uninitialised v is not returned.
template <class T>
T ReadRaw(TReader* R) {
  T v;
  R->Read(&v, sizeof(T));
  return v;
}

// The stream holds the 10 value bytes of an x87 extended, while long double in memory is usually
// padded to 12 or 16. Starting from zero leaves the padding defined.
Extended ExtendedFrom10(const Byte* B) {
  long double v = 0;
  std::memcpy(&v, B, 10);
  return v;
}

// ---- component references waiting for their target ----
struct TFixupEntry {
  const TReader* Reader;  // nullptr once the load ended (pending globally)
  TComponent* Component;  // the component whose (sub-)object holds the property
  TPersistent* Instance;
  PPropInfo PropInfo;
  String RootName;  // "" for a name relative to LookupRoot
  String Name;
  TComponent* LookupRoot;
};

// Shared by all readers in the process. While a load runs its entries carry the reader's address;
// entries with a null reader wait for a root that has not been loaded yet. Hold Lock for access to
// Entries, but not while calling property setters, because a setter may free a component and so
// re-enter RemoveFixupReferencesTo, which takes the same non-recursive lock.
struct FixupList {
  std::mutex Lock;
  std::vector<TFixupEntry> Entries;
};
FixupList& Fixups() {
  // Deliberately not destroyed: components freed by static destructors still call
  // RemoveFixupReferencesTo, which needs a valid list and mutex.
  static FixupList* f = new FixupList();  // lives to program end
  return *f;
}

// Takes the entries recorded by Reader (nullptr: the pending ones) out of the list.
std::vector<TFixupEntry> TakeFixups(const TReader* Reader) {
  auto& f = Fixups();
  std::lock_guard<std::mutex> g(f.Lock);
  // Entries to keep go to the front and those to take to the back. The stable form preserves
  // recording order in both groups, so references are later assigned in the order the stream named
  // them.
  auto split = std::stable_partition(f.Entries.begin(), f.Entries.end(),
                                     [Reader](const TFixupEntry& E) { return E.Reader != Reader; });
  // The entries are moved out before the erase, which would otherwise destroy them.
  std::vector<TFixupEntry> taken(std::make_move_iterator(split), std::make_move_iterator(f.Entries.end()));
  f.Entries.erase(split, f.Entries.end());
  return taken;
}

struct IntConsts {
  std::mutex Lock;
  std::map<PTypeInfo, std::pair<TIdentToInt, TIntToIdent>> Map;
};
// Same lifetime as the fixup list: allocated on first use and kept to program end, so registration
// from a static initialiser in another unit works whatever the initialisation order.
IntConsts& IntegerConsts() {
  static IntConsts* c = new IntConsts();
  return *c;
}
}  // namespace

// Persistent.cpp counts the components that began to be freed.
std::uint64_t ReleasedComponentCount();

// Called by TComponent while it is freed: no pending reference may keep it.
void RemoveFixupReferencesTo(TComponent* Instance) {
  // Compares addresses and dereferences nothing, so it can run while Instance is half destroyed.
  // An entry goes if the component holds the property, is the object that has it, or is the root
  // its name is looked up from. The early return keeps freeing components cheap when nothing is
  // pending.
  auto& f = Fixups();
  std::lock_guard<std::mutex> g(f.Lock);
  if (f.Entries.empty()) return;
  std::erase_if(f.Entries, [Instance](const TFixupEntry& E) {
    return E.Component == Instance || E.LookupRoot == Instance || E.Instance == Instance;
  });
}

// Both arguments are filters, and an empty one matches everything: a null Root with an empty
// RootName clears the whole list, while a Root with a name removes only entries that match both.
void RemoveFixupReferences(TComponent* Root, const String& RootName) {
  auto& f = Fixups();
  std::lock_guard<std::mutex> g(f.Lock);
  std::erase_if(f.Entries, [&](const TFixupEntry& E) {
    return (!Root || E.LookupRoot == Root) && (RootName.empty() || SameName(E.RootName, RootName));
  });
}

// Retries the references that wait for another root. The pending entries are taken out of the list
// first, so the lock is free while setters run. An entry whose root is still unknown goes back for
// the next call; once the root is found the entry is used up, even if the root has no component of
// that name.
void GlobalFixupReferences() {
  std::vector<TFixupEntry> pending = TakeFixups(nullptr);
  std::vector<TFixupEntry> keep;
  for (auto& e : pending) {
    TComponent* root = FindGlobalComponent(e.RootName);
    if (!root) {
      keep.push_back(e);
      continue;
    }
    TComponent* target = root->FindComponent(e.Name);
    // The holder may have been freed since the reference was recorded, so it is checked before its
    // property is touched.
    if (target && IsLiveObject(e.Instance)) {
      try {
        SetObjectProp(e.Instance, e.PropInfo, target);
      } catch (const Exception&) {
        // A reference of the wrong class is dropped, as a missing one is.
      }
    }
  }
  auto& f = Fixups();
  std::lock_guard<std::mutex> g(f.Lock);
  f.Entries.insert(f.Entries.end(), keep.begin(), keep.end());
}

void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToInt, TIntToIdent IntToIdent) {
  auto& c = IntegerConsts();
  std::lock_guard<std::mutex> g(c.Lock);
  c.Map[IntegerType] = {std::move(IdentToInt), std::move(IntToIdent)};
}

namespace {
// Returns copies of the two functions, so the caller runs them after the lock is released and a
// later registration cannot change them underneath. A type that was not registered gives two empty
// functions, which callers test before use.
std::pair<TIdentToInt, TIntToIdent> FindIntegerConsts(PTypeInfo IntegerType) {
  auto& c = IntegerConsts();
  std::lock_guard<std::mutex> g(c.Lock);
  auto it = c.Map.find(IntegerType);
  return it == c.Map.end() ? std::pair<TIdentToInt, TIntToIdent>() : it->second;
}
}  // namespace

TIdentToInt FindIdentToInt(PTypeInfo IntegerType) { return FindIntegerConsts(IntegerType).first; }
TIntToIdent FindIntToIdent(PTypeInfo IntegerType) { return FindIntegerConsts(IntegerType).second; }

// Pure ASCII bytes are widened one to one without a code page conversion. One byte of 0x80 or
// above sends the whole string through AnsiToString.
String FilerAnsiToString(const AnsiString& S) {
  bool ascii = true;
  for (char c : S)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) return String(S.begin(), S.end());
  return AnsiToString(S);
}

// Tells whether the text survives conversion to the process's ANSI code page, so for non-ASCII
// text the answer depends on the system it runs on. WriteAnsiString uses it to choose between an
// ANSI and a Unicode tag.
bool FitsAnsi(const String& S) {
  bool ascii = true;
  for (Char c : S)
    if (c >= 0x80) ascii = false;
  if (ascii) return true;
  bool lossy = false;
  StringToAnsi(S, CP_ACP, &lossy);
  return !lossy;
}

namespace {
AnsiString ToAnsiBytes(const String& S) {
  bool ascii = true;
  for (Char c : S)
    if (c >= 0x80) ascii = false;
  if (ascii) return AnsiString(S.begin(), S.end());
  return StringToAnsi(S);
}
}  // namespace

// ---------------------------------------------------------------------------
// TFiler

TFiler::TFiler(TStream* Stream, Integer) : FStream(Stream) {}

// ---------------------------------------------------------------------------
// TReader

// Counts one level of nesting for as long as it lives.
class TReaderNesting {
 public:
  // The count is taken back before throwing, because a destructor does not run for an object whose
  // constructor failed. Level 200 is accepted and level 201 raises.
  explicit TReaderNesting(TReader* R) : FReader(R) {
    if (++FReader->FDepth > MaxNesting) {
      --FReader->FDepth;
      throw EReadError(u"Invalid stream format: nesting too deep");
    }
  }
  ~TReaderNesting() { --FReader->FDepth; }
  TReaderNesting(const TReaderNesting&) = delete;
  TReaderNesting& operator=(const TReaderNesting&) = delete;

 private:
  TReader* FReader;
};

TReader::TReader(TStream* Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

// Drops entries this reader recorded but did not resolve, for example after a failed
// ReadComponents. They hold the reader's address, and a later reader placed at the same address
// would otherwise pick them up.
TReader::~TReader() { TakeFixups(this); }

// Goes straight to the stream with no buffer in between, which is why Position, SetPosition and
// the one-byte peek in NextValue can work on the stream itself. Getting fewer bytes than asked is
// an error, while a count of zero or less does nothing.
void TReader::Read(void* Buf, Integer Count) {
  if (Count <= 0) return;
  if (FStream->Read(Buf, Count) != Count) throw EReadError(u"Stream read error");
}

Int64 TReader::Position() const { return FStream->GetPosition(); }
void TReader::SetPosition(Int64 Value) { FStream->SetPosition(Value); }

void TReader::ReadError(const String& Message) { throw EReadError(Message); }
void TReader::PropValueError() { ReadError(u"Invalid property value"); }

// Checks a stored 32-bit count against the bytes left before a caller allocates memory for it. The
// product is formed in 64 bits so it cannot overflow: a count of 1,500,000,000 with UnitSize 2 is
// compared as 3,000,000,000 instead of wrapping negative. Note that UnitSize is in bytes and the
// result in units.
Integer TReader::ReadLength(Int64 UnitSize) {
  Integer n = ReadRaw<Integer>(this);
  if (n < 0 || Int64(n) * UnitSize > FStream->GetSize() - FStream->GetPosition())
    throw EReadError(u"Stream read error");
  return n;
}

void TReader::SkipBytes(Int64 Count) {
  // Seeking past the end may succeed on a stream, so the remaining size is tested here. Otherwise
  // a truncated value would be noticed only at some later read, or not at all.
  if (Count > FStream->GetSize() - FStream->GetPosition()) throw EReadError(u"Stream read error");
  FStream->Seek(Count, soCurrent);
}

TValueType TReader::ReadValue() { return static_cast<TValueType>(ReadRaw<Byte>(this)); }

// Peeks by reading the tag and stepping back one byte, so the stream must be able to seek. At the
// end of the stream it raises, as ReadValue does.
TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  FStream->Seek(Int64(-1), soCurrent);
  return v;
}

// Leaves the terminator in the stream. A loop on EndOfList therefore has to be followed by
// ReadListEnd, or the vaNull would be taken for the start of whatever comes next.
bool TReader::EndOfList() { return NextValue() == vaNull; }

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) PropValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) PropValueError();
}

void TReader::ReadSignature() {
  char sig[4] = {};
  if (FStream->Read(sig, 4) != 4 || std::memcmp(sig, FilerSignature, 4) != 0)
    ReadError(u"Invalid stream format");
}

void TReader::ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) {
  Flags = TFilerFlags();
  // The prefix is optional and shares its position with the length byte of the class name. A first
  // byte from 0xF0 up is a prefix whose low three bits are the flags; a lower one is left in the
  // stream for ReadStr. AChildPos keeps the caller's value, usually -1, unless ffChildPos is set.
  if ((NextValue() & 0xF0) == 0xF0) {
    Byte prefix = ReadRaw<Byte>(this);
    Flags = TFilerFlags::FromMask(prefix & 0x07);
    if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
  }
}

// Length must already be checked by the caller. It comes either from a single byte, so at most
// 255, or from ReadLength, which bounds it by what the stream still holds.
String TReader::ReadAnsiBody(Integer Length) {
  // Names and most texts are short ASCII: widened straight from a buffer here.
  char buf[256];
  if (Length <= static_cast<Integer>(sizeof buf)) {
    Read(buf, Length);
    bool ascii = true;
    for (Integer i = 0; i < Length; ++i)
      if (static_cast<unsigned char>(buf[i]) >= 0x80) ascii = false;
    if (ascii) return String(buf, buf + Length);
    return AnsiToString(AnsiString(buf, static_cast<std::size_t>(Length)));
  }
  AnsiString s(static_cast<std::size_t>(Length), '\0');
  Read(s.data(), Length);
  return FilerAnsiToString(s);
}

String TReader::ReadStr() { return ReadAnsiBody(ReadRaw<Byte>(this)); }

std::string TReader::ReadBinary() {
  if (ReadValue() != vaBinary) PropValueError();
  Integer n = ReadLength(1);
  std::string data(static_cast<std::size_t>(n), '\0');
  Read(data.data(), n);
  return data;
}

Integer TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: return ReadRaw<std::int8_t>(this);
    case vaInt16: return ReadRaw<std::int16_t>(this);
    case vaInt32: return ReadRaw<std::int32_t>(this);
    default: PropValueError();
  }
}

// Accepts the narrower integer tags too, because WriteInteger picks the smallest tag that fits: an
// Int64 property holding 5 is stored as vaInt8. Only the 64-bit tag needs its own path, as
// ReadInteger refuses it.
Int64 TReader::ReadInt64() {
  if (NextValue() == vaInt64) {
    ReadValue();
    return ReadRaw<Int64>(this);
  }
  return ReadInteger();
}

// Takes any float, date, currency or integer tag, so data stored with one numeric type still loads
// after the property has changed to another. Currency is stored as a scaled integer and is divided
// back here.
Extended TReader::ReadFloat() {
  switch (ReadValue()) {
    case vaExtended: {
      Byte b[10];
      Read(b, 10);
      return ExtendedFrom10(b);
    }
    case vaSingle: return ReadRaw<float>(this);
    case vaDouble:
    case vaDate: return ReadRaw<double>(this);
    case vaCurrency: return Extended(ReadRaw<Int64>(this)) / Currency::Scale;
    case vaInt8: return ReadRaw<std::int8_t>(this);
    case vaInt16: return ReadRaw<std::int16_t>(this);
    case vaInt32: return ReadRaw<std::int32_t>(this);
    case vaInt64: return Extended(ReadRaw<Int64>(this));
    default: PropValueError();
  }
}

Single TReader::ReadSingle() { return static_cast<Single>(ReadFloat()); }
Double TReader::ReadDouble() { return static_cast<Double>(ReadFloat()); }
TDateTime TReader::ReadDate() { return static_cast<TDateTime>(ReadFloat()); }

Currency TReader::ReadCurrency() {
  // The raw 64-bit value is taken as it is when the tag matches, which avoids a round trip through
  // floating point. Other numeric tags are scaled and rounded below.
  if (NextValue() == vaCurrency) {
    ReadValue();
    return Currency::FromRaw(ReadRaw<Int64>(this));
  }
  Extended v = ReadFloat();
  Extended scaled = std::nearbyint(v * Currency::Scale);
  // The bound lies just under the Int64 maximum of about 9.22e18, as converting a larger value
  // would be undefined. Writing the test as a negated "less than" also rejects NaN, for which the
  // comparison is false.
  if (!(std::fabs(scaled) < 9.2e18L)) PropValueError();
  return Currency::FromRaw(static_cast<Int64>(scaled));
}

String TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: return ReadAnsiBody(ReadRaw<Byte>(this));
    case vaLString: return ReadAnsiBody(ReadLength(1));
    case vaWString: {
      // The count is in 16-bit units, so ReadLength checks twice that many bytes and the read
      // below doubles it as well.
      Integer n = ReadLength(2);
      String s(static_cast<std::size_t>(n), u'\0');
      Read(s.data(), n * 2);
      return s;
    }
    case vaUTF8String: {
      Integer n = ReadLength(1);
      std::string s(static_cast<std::size_t>(n), '\0');
      Read(s.data(), n);
      return Utf8ToString(s);
    }
    default: PropValueError();
  }
}

String TReader::ReadWideString() { return ReadString(); }

// The counterpart of WriteIdent, which stores False, True and nil as bare tags. Turning them back
// into text lets enumeration properties, booleans among them, be looked up by name in the usual
// way.
String TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return u"False";
    case vaTrue: return u"True";
    case vaNil: return u"nil";
    case vaNull: return u"Null";
    default: PropValueError();
  }
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: PropValueError();
  }
}

// Accepts an ordinal from 0 to 65535 or a string of exactly one UTF-16 unit. The writer produces
// the string form. An empty string or a surrogate pair is refused.
Char TReader::ReadChar() {
  TValueType v = NextValue();
  if (IsIntTag(v)) {
    Integer c = ReadInteger();
    if (c < 0 || c > 0xFFFF) PropValueError();
    return static_cast<Char>(c);
  }
  String s = ReadString();
  if (s.size() != 1) PropValueError();
  return s[0];
}

// The tag decides the variant's type, and it is only peeked at so that the specific Read method
// can consume it. vaNil becomes an empty variant and vaNull a Null one; an identifier is accepted
// only if it spells Null.
Variant TReader::ReadVariant() {
  switch (NextValue()) {
    case vaNil: ReadValue(); return Variant();
    case vaNull: ReadValue(); return Null();
    case vaIdent: {
      String id = ReadIdent();
      if (!SameName(id, u"Null")) PropValueError();
      return Null();
    }
    case vaFalse:
    case vaTrue: return Variant(ReadBoolean());
    case vaInt8:
    case vaInt16:
    case vaInt32: return Variant(ReadInteger());
    case vaInt64: return Variant(static_cast<long long>(ReadInt64()));
    case vaSingle: return Variant(ReadSingle());
    case vaExtended:
    case vaDouble: return Variant(ReadDouble());
    case vaCurrency: return Variant(ReadCurrency());
    case vaDate: {
      Variant v;
      v.SetDate(ReadDate());
      return v;
    }
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: return Variant(ReadString());
    default: PropValueError();
  }
}

// Builds the text form without knowing the set type, so names are not checked. Elements fsBold and
// fsItalic give "[fsBold,fsItalic]", and a set with no elements gives "[]".
String TReader::ReadSetText() {
  if (ReadValue() != vaSet) PropValueError();
  String r = u"[";
  bool first = true;
  for (;;) {
    String s = ReadStr();
    if (s.empty()) break;
    if (!first) r += u",";
    r += s;
    first = false;
  }
  return r + u"]";
}

// Elements are stored by name and end with an empty name. Each is mapped to its ordinal in the
// element type and sets that bit, so ordinals 0 and 2 give 1 + 4 = 5. Ordinals above 31 do not fit
// the mask. Without a type no name can be resolved, so only an empty set is accepted.
Integer TReader::ReadSet(PTypeInfo SetType) {
  if (ReadValue() != vaSet) PropValueError();
  PTypeInfo comp = SetType ? GetTypeData(SetType)->CompType : nullptr;
  Cardinal mask = 0;
  bool bad = false;
  for (;;) {
    String s = ReadStr();
    if (s.empty()) break;
    Integer v = comp ? GetEnumValue(comp, s) : -1;
    if (v < 0 || v > 31)
      bad = true;  // read on to the end of the set so the stream stays in step
    else
      mask |= Cardinal(1) << v;
  }
  if (bad) PropValueError();
  return static_cast<Integer>(mask);
}

void TReader::SkipSetBody() {
  for (;;) {
    Byte n = ReadRaw<Byte>(this);
    if (n == 0) break;
    SkipBytes(n);
  }
}

// Steps over one whole value by its tag, without needing a property or a type. ReadProperty and
// ReadComponent depend on it to get back in step after a failure, so a new value tag has to be
// added here as well as to the method that reads it.
void TReader::SkipValue() {
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: break;
    case vaList: {
      TReaderNesting nest(this);
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    }
    case vaInt8: SkipBytes(1); break;
    case vaInt16: SkipBytes(2); break;
    case vaInt32:
    case vaSingle: SkipBytes(4); break;
    case vaExtended: SkipBytes(10); break;
    case vaString:
    case vaIdent: SkipBytes(ReadRaw<Byte>(this)); break;
    case vaBinary:
    case vaLString:
    case vaUTF8String: SkipBytes(ReadLength(1)); break;
    case vaWString: SkipBytes(Int64(ReadLength(2)) * 2); break;
    case vaSet: SkipSetBody(); break;
    // Items have an optional integer index, then vaList, properties and vaNull; another vaNull
    // closes the collection. This must match what ReadCollection accepts.
    case vaCollection: {
      TReaderNesting nest(this);
      while (!EndOfList()) {
        if (IsIntTag(NextValue())) SkipValue();
        ReadListBegin();
        while (!EndOfList()) SkipProperty();
        ReadListEnd();
      }
      ReadListEnd();
      break;
    }
    case vaCurrency:
    case vaDate:
    case vaInt64:
    case vaDouble: SkipBytes(8); break;
    default: PropValueError();
  }
}

void TReader::SkipProperty() {
  ReadStr();
  SkipValue();
}

// Walks an entry without creating anything. Pass false for SkipHeader when prefix and names are
// already consumed and the stream stands at the property list. Children are complete entries, so
// the recursion passes true.
void TReader::SkipComponent(bool SkipHeader) {
  TReaderNesting nest(this);
  if (SkipHeader) {
    TFilerFlags flags;
    Integer pos = -1;
    TReader::ReadPrefix(flags, pos);
    ReadStr();
    ReadStr();
  }
  while (!EndOfList()) SkipProperty();
  ReadListEnd();
  while (!EndOfList()) SkipComponent(true);
  ReadListEnd();
}

void TReader::DefineProperty(const String& Name, std::function<void(TReader*)> ReadData,
                             std::function<void(TWriter*)>, bool) {
  // FPropName holds the name ReadPropPath is looking for, and clearing it is the sign that the
  // property was claimed. It is cleared before ReadData runs, so a callback that reads further
  // properties starts with a clean slate.
  if (!FPropName.empty() && ReadData && SameName(Name, FPropName)) {
    FPropName.clear();
    ReadData(this);
  }
}

void TReader::DefineBinaryProperty(const String& Name, std::function<void(TStream*)> ReadData,
                                   std::function<void(TStream*)>, bool) {
  if (FPropName.empty() || !ReadData || !SameName(Name, FPropName)) return;
  FPropName.clear();
  // The whole block is read before the callback sees it. The main stream then stands after the
  // value even if the callback reads less than it was given, and the callback cannot run past the
  // end of its data.
  std::string bytes = ReadBinary();
  TMemoryStream data;
  data.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  data.SetPosition(0);
  ReadData(&data);
}

// Returns true only when an OnError handler marks the message as handled, in which case the load
// goes on. With no handler installed the error ends it.
bool TReader::Error(const String& Message) {
  bool handled = false;
  if (OnError) OnError(this, Message, handled);
  return handled;
}

Pointer TReader::FindMethod(TComponent* Root, const String& MethodName) {
  Pointer code = Root ? const_cast<TMethodCode*>(MethodAddress(Root->ClassType(), MethodName)) : nullptr;
  // The flag is computed before the hook runs. A hook that supplies an address must therefore also
  // clear it, or the lookup still fails; clearing it with a null address makes the event load as
  // unassigned.
  bool error = code == nullptr;
  if (OnFindMethod) OnFindMethod(this, MethodName, code, error);
  if (error) ReadError(u"Method '" + MethodName + u"' not found");
  return code;
}

// Looks in the registered classes first, then among the field classes of the root, and lets the
// hook replace whatever was found. The checks come after the hook, so its answer has to be a
// component class too.
TClass TReader::FindComponentClass(const String& ClassName) {
  TClass cls = GetClass(ClassName);
  if (!cls && FRoot) {
    // A class the root declares a published field of needs no registration.
    for (PFieldInfo f : GetPublishedFields(FRoot->ClassType()))
      if (f->FieldClass && SameName(f->FieldClass->Name, ClassName)) {
        cls = f->FieldClass;
        break;
      }
  }
  if (OnFindComponentClass) OnFindComponentClass(this, ClassName, cls);
  if (!cls) throw EClassNotFound(u"Class " + ClassName + u" not found");
  if (!TObject::ClassInheritsFrom(cls, TComponent::StaticClass()))
    ReadError(u"Class " + ClassName + u" is not a component class");
  return cls;
}

TComponent* TReader::CreateComponent(TClass Cls) {
  TComponent* c = nullptr;
  // A component returned by the hook is used as it is. Otherwise the class's own factory gets the
  // current FOwner, so the new component belongs to the root, to the enclosing inline component or
  // to whatever GetChildOwner named.
  if (OnCreateComponent) OnCreateComponent(this, Cls, c);
  if (c) return c;
  TObject* obj = CreateInstance(Cls, static_cast<void*>(FOwner));
  if (!obj) ReadError(u"Cannot create an instance of " + String(Cls->Name));
  c = dynamic_cast<TComponent*>(obj);
  if (!c) {
    Free(obj);
    ReadError(u"Class " + String(Cls->Name) + u" is not a component class");
  }
  return c;
}

// Name is passed by reference so that the hook can change it, for example to avoid a clash.
// ReadComponent compares it afterwards to remember the renaming for references.
void TReader::SetName(TComponent* Component, String& Name) {
  if (OnSetName) OnSetName(this, Component, Name);
  Component->SetName(Name);
}

void TReader::ReferenceName(String& Name) {
  if (OnReferenceName) OnReferenceName(this, Name);
}

// Finds the component that an inherited entry refers to, which must already exist in the current
// owner. A component of that name but of an unrelated class counts as not found; a null class
// skips that check.
TComponent* TReader::FindAncestorComponent(const String& Name, TClass ComponentClass) {
  TComponent* owner = FOwner ? FOwner : FRoot;
  TComponent* c = owner ? owner->FindComponent(Name) : nullptr;
  if (c && ComponentClass && !c->InheritsFrom(ComponentClass)) return nullptr;
  return c;
}

namespace {
String ComponentPath(TComponent* C) {
  if (!C) return String();
  return C->Name().empty() ? C->ClassName() : C->Name();
}
}  // namespace

void TReader::ReadProperty(TPersistent* AInstance) {
  String path = ReadStr();
  // Remembered so that a failure part way through the value can be undone: the catch block returns
  // here and skips the value as a unit, whatever had been consumed by then.
  Int64 valueStart = Position();
  try {
    ReadPropPath(AInstance, path);
  } catch (const Exception& E) {
    // Put the stream after the value whatever the failure left behind; a stream
    // too broken for that ends the read here.
    if (FErrorUnhandled) throw;
    String who = ComponentPath(FCurrent);
    String context = u"Error reading " + (who.empty() ? String() : who + u".") + path + u": ";
    SetPosition(valueStart);
    FPropName.clear();
    try {
      SkipValue();
    } catch (const Exception& Broken) {
      // Once this flag is set, the enclosing ReadProperty and ReadComponent calls pass the
      // exception straight up. Without it each level would add its own context, report the same
      // error again and try to resume.
      FErrorUnhandled = true;
      throw EReadError(context + Broken.Message);
    }
    String msg = context + E.Message;
    if (!Error(msg)) {
      FErrorUnhandled = true;
      throw EReadError(msg);
    }
  }
}

// Follows a dotted path to the object that holds the last part. For "Font.Name", Font must be a
// class property with an object in it, and Name is then read into that object. Intermediate
// objects have to exist already, since none is created here.
void TReader::ReadPropPath(TPersistent* Instance, const String& Path) {
  TPersistent* inst = Instance;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = Path.find(u'.', start);
    // Most paths are one plain name: no copy of it.
    String piece = (start == 0 && dot == String::npos)
                       ? String()
                       : Path.substr(start, dot == String::npos ? String::npos : dot - start);
    const String& part = (start == 0 && dot == String::npos) ? Path : piece;
    if (dot == String::npos) {
      if (PPropInfo p = GetPropInfo(inst, part)) {
        ReadPropValue(inst, p);
        return;
      }
      // A name that is not published is offered to the object's DefineProperties, which calls back
      // into DefineProperty or DefineBinaryProperty with the names it knows. If FPropName is still
      // set afterwards nobody claimed it, and the value is still unread.
      FPropName = part;
      inst->DefineProperties(this);
      if (!FPropName.empty()) {
        FPropName.clear();
        ReadError(u"Property " + part + u" does not exist");
      }
      return;
    }
    PPropInfo p = GetPropInfo(inst, part);
    if (!p) ReadError(u"Property " + part + u" does not exist");
    if (p->PropType->Kind != tkClass) PropValueError();
    TObject* obj = GetObjectProp(inst, p);
    auto* comp = dynamic_cast<TComponent*>(obj);
    // A path may lead into a sub-component, which belongs to its holder, but not through a
    // reference to an independent component, whose properties are stored in its own entry.
    if (comp && !comp->ComponentStyle().Contains(csSubComponent)) PropValueError();
    inst = dynamic_cast<TPersistent*>(obj);
    if (!inst) PropValueError();
    start = dot + 1;
  }
}

void TReader::ReadPropValue(TPersistent* Instance, PPropInfo PropInfo) {
  PTypeInfo type = PropInfo->PropType;
  TTypeKind kind = type->Kind;
  // Class properties are exempt because a read-only one can still have its collection filled in
  // place. The branches that assign a reference or nil test for write access themselves.
  if (!PropInfo->IsWritable() && kind != tkClass) ReadError(u"Property " + PropInfo->Name + u" is read-only");
  switch (kind) {
    case tkInteger: {
      // An integer may be stored as a name such as a colour constant. That works only if the same
      // type was registered through RegisterIntegerConsts.
      if (NextValue() == vaIdent) {
        String ident = ReadIdent();
        TIdentToInt conv = FindIdentToInt(type);
        Integer v = 0;
        if (!conv || !conv(ident, v)) PropValueError();
        SetOrdProp(Instance, PropInfo, v);
      } else {
        SetOrdProp(Instance, PropInfo, ReadInteger());
      }
      break;
    }
    case tkChar:
    case tkWChar: SetOrdProp(Instance, PropInfo, ReadChar()); break;
    case tkEnumeration: {
      Integer v = GetEnumValue(type, ReadIdent());
      if (v < 0) PropValueError();
      SetOrdProp(Instance, PropInfo, v);
      break;
    }
    case tkSet: SetOrdProp(Instance, PropInfo, static_cast<Cardinal>(ReadSet(type))); break;
    case tkFloat:
      if (GetTypeData(type)->FloatType == ftCurr)
        SetFloatProp(Instance, PropInfo, Extended(ReadCurrency().Raw()) / Currency::Scale);
      else
        SetFloatProp(Instance, PropInfo, ReadFloat());
      break;
    case tkString:
    case tkLString:
    case tkWString: SetStrProp(Instance, PropInfo, ReadString()); break;
    case tkInt64: SetInt64Prop(Instance, PropInfo, ReadInt64()); break;
    case tkVariant: SetVariantProp(Instance, PropInfo, ReadVariant()); break;
    case tkClass: {
      switch (NextValue()) {
        case vaNil:
          ReadValue();
          if (!PropInfo->IsWritable()) PropValueError();
          SetObjectProp(Instance, PropInfo, nullptr);
          break;
        case vaIdent: {
          String name = ReadIdent();
          if (!PropInfo->IsWritable()) PropValueError();
          ReferenceName(name);
          // The target may come later in the stream, so the assignment is recorded and left to
          // FixupReferences. The current lookup root is stored with it, because it will have
          // changed by then for a reference inside an inline component.
          TFixupEntry e{this, FCurrent, Instance, PropInfo, String(), name, FLookupRoot};
          // Only the first dot splits: "Data.Query1" is component Query1 of root Data, while
          // "Query1" is searched relative to the lookup root.
          std::size_t dot = name.find(u'.');
          if (dot != String::npos) {
            e.RootName = name.substr(0, dot);
            e.Name = name.substr(dot + 1);
          }
          auto& f = Fixups();
          std::lock_guard<std::mutex> g(f.Lock);
          f.Entries.push_back(std::move(e));
          break;
        }
        case vaCollection: {
          auto* coll = dynamic_cast<TCollection*>(GetObjectProp(Instance, PropInfo));
          if (!coll) PropValueError();
          ReadValue();
          ReadCollection(coll);
          break;
        }
        default: PropValueError();
      }
      break;
    }
    case tkMethod: {
      if (NextValue() == vaNil) {
        ReadValue();
        SetMethodProp(Instance, PropInfo, TMethod());
        break;
      }
      // A method value is either nil or an identifier. The handler is bound to the lookup root as
      // its object, and an unknown name raises from FindMethod unless a hook settles it.
      if (NextValue() != vaIdent) PropValueError();
      String name = ReadIdent();
      TMethod m;
      // Handlers are methods of the lookup root (the form, or the frame inside it).
      m.Code = FindMethod(FLookupRoot, name);
      m.Data = FLookupRoot;
      SetMethodProp(Instance, PropInfo, m);
      break;
    }
    default: PropValueError();
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  TReaderNesting nest(this);
  // Held open on both ways out, so the collection sees the load as one change. Existing items are
  // removed first, which means the stored items replace the collection and are not merged into it.
  Collection->BeginUpdate();
  try {
    Collection->Clear();
    while (!EndOfList()) {
      if (IsIntTag(NextValue())) ReadInteger();  // the item's index; items are read in order
      TCollectionItem* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

// Reads the two lists of an entry: properties, then children, for which it sets owner, parent and
// lookup root. The old values are restored on both ways out, so siblings read afterwards still see
// the context of the outer component.
void TReader::ReadData(TComponent* Instance) {
  TComponent* oldCurrent = FCurrent;
  TComponent* oldOwner = FOwner;
  TComponent* oldParent = FParent;
  TComponent* oldLookup = FLookupRoot;
  FCurrent = Instance;
  try {
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
    // An inline component (a frame) owns its children, and references inside it
    // are relative to it, as the writer lists and names them.
    bool isInline = Instance != FRoot && Instance->ComponentState().Contains(csInline);
    FOwner = Instance->GetChildOwner();
    if (!FOwner) FOwner = isInline ? Instance : FRoot;
    FParent = Instance->GetChildParent();
    // Changed only after the properties were read. The inline component's own references and event
    // handlers therefore resolve against the outer root, while those of its children resolve
    // against the component itself.
    if (isInline) FLookupRoot = Instance;
    while (!EndOfList()) ReadComponent(nullptr);
    ReadListEnd();
  } catch (...) {
    FCurrent = oldCurrent;
    FOwner = oldOwner;
    FParent = oldParent;
    FLookupRoot = oldLookup;
    throw;
  }
  FCurrent = oldCurrent;
  FOwner = oldOwner;
  FParent = oldParent;
  FLookupRoot = oldLookup;
}

void TReader::NoteLoaded(TComponent* C) {
  // The set rejects duplicates and the vector keeps the order. Components are noted before their
  // children are read, so Loaded later runs for a container before the components inside it.
  if (FLoadedSet.insert(C).second) FLoaded.push_back(C);
}

// Must run before the component is freed, since it walks the owned components to remove them too.
// Otherwise EndLoading would hold pointers to objects that are gone.
void TReader::ForgetLoaded(TComponent* C) {
  if (FLoadedSet.erase(C)) std::erase(FLoaded, C);
  // Everything the component owned goes with it.
  for (Integer i = 0; i < C->ComponentCount(); ++i) ForgetLoaded(C->Components(i));
}

// Reads one entry. A given Component is filled; with nullptr the entry either finds an existing
// component, when marked ffInherited, or creates a new one. It returns nullptr when the entry
// failed and an OnError handler chose to go on, so callers must be ready for that.
TComponent* TReader::ReadComponent(TComponent* Component) {
  TReaderNesting nest(this);
  Int64 start = Position();
  TFilerFlags flags;
  Integer childPos = -1;
  TComponent* result = Component;
  bool created = false;
  String className, name;
  try {
    ReadPrefix(flags, childPos);
    className = ReadStr();
    name = ReadStr();
    if (!result) {
      if (flags.Contains(ffInherited)) {
        TClass cls = GetClass(className);
        result = FindAncestorComponent(name, cls);
        if (!result && OnAncestorNotFound) OnAncestorNotFound(this, name, cls, result);
        if (!result) ReadError(u"Ancestor for '" + name + u"' not found");
      } else {
        TClass cls = FindComponentClass(className);
        result = CreateComponent(cls);
        created = true;
        // Set before the name and the parent, so that code triggered by those two steps already
        // sees a component that is loading.
        result->FComponentState.Include(csLoading);
        if (flags.Contains(ffInline)) result->FComponentState.Include(csInline);
        String n = name;
        SetName(result, n);
        // References in the stream still use the stored name, so the new component is remembered
        // under it for FixupReferences.
        if (n != name && !name.empty()) FRenamed[NameKey(name)] = result;
        if (FParent) result->SetParentComponent(FParent);
      }
    }
    result->FComponentState.Include(csLoading);
    result->FComponentState.Include(csReading);
    if (flags.Contains(ffInline)) result->FComponentState.Include(csInline);
    NoteLoaded(result);
    result->ReadState(this);
    result->FComponentState.Exclude(csReading);
    // Applied after ReadState, when ReadData has put FParent back to this component's own parent.
    // The writer stores a position only where the order differs from the ancestor's.
    if (flags.Contains(ffChildPos) && FParent) FParent->SetChildOrder(result, childPos);
  } catch (const Exception& E) {
    String msg = E.Message;
    // A component made by this entry is removed along with what it owns. One that existed before
    // belongs to someone else and stays, with the values read so far.
    if (created) {
      ForgetLoaded(result);
      Free(result);
    } else if (result) {
      result->FComponentState.Exclude(csReading);
    }
    if (FErrorUnhandled) throw;
    // Skip the rest of this entry so the next one can be read.
    SetPosition(start);
    try {
      SkipComponent(true);
    } catch (...) {
      FErrorUnhandled = true;
      throw;
    }
    if (!Error(msg)) {
      FErrorUnhandled = true;
      throw;
    }
    return nullptr;
  }
  return result;
}

// Runs after the whole tree has been read, when its components exist and have names, but before
// Loaded. The entries are taken out of the shared list first, so no lock is held while setters
// run.
void TReader::FixupReferences() {
  std::vector<TFixupEntry> mine = TakeFixups(this);
  std::vector<TFixupEntry> pending;
  for (auto& e : mine) {
    TComponent* target = nullptr;
    TComponent* lookup = e.LookupRoot ? e.LookupRoot : FRoot;
    if (e.RootName.empty()) {
      // Renamed components come first. If the stream's Button1 had to become Button1_1 because
      // Button1 was taken, a reference to "Button1" must reach the new component and not the older
      // one. After that come the lookup root itself, its components and finally the global roots.
      auto renamed = FRenamed.find(NameKey(e.Name));
      if (renamed != FRenamed.end() && IsLiveObject(renamed->second))
        target = renamed->second;
      else if (lookup && SameName(e.Name, lookup->Name()))
        target = lookup;
      else if (lookup)
        target = lookup->FindComponent(e.Name);
      if (!target) target = FindGlobalComponent(e.Name);
    } else if (lookup && SameName(e.RootName, lookup->Name())) {
      target = lookup->FindComponent(e.Name);
    } else if (FRoot && SameName(e.RootName, FRoot->Name())) {
      target = FRoot->FindComponent(e.Name);
    } else if (TComponent* other = FindGlobalComponent(e.RootName)) {
      target = other->FindComponent(e.Name);
    } else {
      // Moves the entry to the group that GlobalFixupReferences retries, and drops the reader's
      // address, which will not stay valid.
      e.Reader = nullptr;  // the other root may come later
      pending.push_back(e);
      continue;
    }
    // A reference to nothing is dropped; so is one whose holder went away during
    // the load (a collection item cleared by a later value).
    if (!target || !IsLiveObject(e.Instance)) continue;
    try {
      SetObjectProp(e.Instance, e.PropInfo, target);
    } catch (const Exception& E) {
      String msg = u"Error reading " + ComponentPath(e.Component) + u"." + e.PropInfo->Name + u": " + E.Message;
      if (!Error(msg)) throw EReadError(msg);
    }
  }
  if (!pending.empty()) {
    auto& f = Fixups();
    std::lock_guard<std::mutex> g(f.Lock);
    f.Entries.insert(f.Entries.end(), pending.begin(), pending.end());
  }
}

// Clears what a previous use of this reader left behind. The counter snapshot has to be taken
// before components are created, because EndLoading compares with it to tell whether any was
// freed.
void TReader::BeginReferences() {
  FReleasedAtStart = ReleasedComponentCount();
  FErrorUnhandled = false;
  FLoaded.clear();
  FLoadedSet.clear();
  FRenamed.clear();
}

void TReader::EndReferences() { EndLoading(false); }

// Ends the load for the components noted so far. The list is swapped out first, so a Loaded
// handler that touches the reader cannot disturb the loop. After a failure only the state flags
// are cleared and no Loaded is called.
void TReader::EndLoading(bool Failed) {
  std::vector<TComponent*> loaded;
  loaded.swap(FLoaded);
  FLoadedSet.clear();
  // Components freed while the load ran (or by a Loaded handler) are passed over;
  // when none was freed at all there is nothing to look up.
  auto live = [this](TComponent* c) { return ReleasedComponentCount() == FReleasedAtStart || IsLiveObject(c); };
  // A separate pass, so csReading is off for all surviving components before the first Loaded
  // handler runs and looks at its neighbours.
  for (TComponent* c : loaded) {
    if (!live(c)) continue;
    c->FComponentState.Exclude(csReading);
    if (Failed) c->FComponentState.Exclude(csLoading);
  }
  if (Failed) return;
  // Every component gets its Loaded even when an earlier one raises, so none is
  // left loading (and no container holds its layout back for ever); the first
  // failure goes on to the caller.
  std::exception_ptr first;
  for (TComponent* c : loaded) {
    if (!live(c)) continue;
    try {
      c->Loaded();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Loads a complete tree from the signature on. With a Root given the stream is applied to that
// object; with nullptr the class named in the stream is created, and it is freed again if the load
// fails. A given Root is not freed on failure and may be left partly filled.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  BeginReferences();
  ReadSignature();
  bool created = false;
  try {
    TFilerFlags flags;
    Integer childPos = -1;
    ReadPrefix(flags, childPos);
    String className = ReadStr();
    String name = ReadStr();
    if (!Root) {
      TClass cls = FindComponentClass(className);
      FOwner = nullptr;
      TObject* obj = CreateInstance(cls, nullptr);
      Root = dynamic_cast<TComponent*>(obj);
      if (!Root) {
        Free(obj);
        ReadError(u"Cannot create an instance of " + className);
      }
      created = true;
      Root->FComponentState.Include(csLoading);
      Root->SetName(name);
    } else {
      Root->FComponentState.Include(csLoading);
      // A root that is being designed keeps the name it has instead of taking the stored one.
      if (!Root->ComponentState().Contains(csDesigning)) Root->SetName(name);
    }
    FRoot = Root;
    FLookupRoot = Root;
    FOwner = Root;
    Root->FComponentState.Include(csReading);
    NoteLoaded(Root);
    Root->ReadState(this);
    Root->FComponentState.Exclude(csReading);
    // Comes before EndLoading, so Loaded handlers find component references already assigned.
    FixupReferences();
  } catch (...) {
    TakeFixups(this);  // a failed load keeps none of its references
    EndLoading(true);
    if (created) Free(Root);
    throw;
  }
  EndLoading(false);
  // This root may be what references in earlier loads were waiting for, so the pending ones are
  // tried again now.
  GlobalFixupReferences();
  return Root;
}

// Reads a run of separate components, each with its own signature, until a vaNull or the end of
// the stream. Proc is called as soon as an entry is read, so it sees a component whose references
// are not yet assigned and whose Loaded has not run.
void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent, TReadComponentsProc Proc) {
  BeginReferences();
  FRoot = AOwner;
  FLookupRoot = AOwner;
  FOwner = AOwner;
  FParent = AParent;
  try {
    while (Position() < FStream->GetSize() && !EndOfList()) {
      ReadSignature();
      TComponent* c = ReadComponent(nullptr);
      if (c && Proc) Proc(c);
    }
    if (Position() < FStream->GetSize()) ReadListEnd();
    FixupReferences();
  } catch (...) {
    EndLoading(true);
    throw;
  }
  EndLoading(false);
}

// ---------------------------------------------------------------------------
// TWriter

TWriter::TWriter(TStream* Stream, Integer BufSize) : TFiler(Stream, BufSize) {}
TWriter::~TWriter() = default;

void TWriter::Write(const void* Buf, Integer Count) {
  if (Count > 0) FStream->WriteBuffer(Buf, Count);
}

Int64 TWriter::Position() const { return FStream->GetPosition(); }

void TWriter::WriteValue(TValueType Value) {
  Byte b = Value;
  Write(&b, 1);
}

void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() { WriteValue(vaNull); }
void TWriter::WriteSignature() { Write(FilerSignature, 4); }

void TWriter::WritePrefix(TFilerFlags Flags, Integer AChildPos) {
  if (Flags.Empty()) return;
  // The set high bits distinguish the prefix from the length byte of a class name. With no flags
  // nothing is written at all, and the reader copes with both forms.
  Byte prefix = static_cast<Byte>(0xF0 | (Flags.ToMask() & 0x07));
  Write(&prefix, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(AChildPos);
}

void TWriter::WriteStr(const String& Value) {
  AnsiString s = ToAnsiBytes(Value);
  // The limit applies to the converted bytes, not to the characters, because the length is stored
  // in one byte. In a multi-byte code page a shorter name can already be too long.
  if (s.size() > 255) throw EWriteError(u"Name too long for the stream: " + Value.substr(0, 40) + u"...");
  Byte n = static_cast<Byte>(s.size());
  Write(&n, 1);
  Write(s.data(), n);
}

// Uses the smallest tag that holds the value: 127 becomes vaInt8, 128 vaInt16, 40000 vaInt32 and
// 3,000,000,000 vaInt64. Values that need the last one can be read by ReadInt64 but not by
// ReadInteger.
void TWriter::WriteInteger(Int64 Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    std::int8_t v = static_cast<std::int8_t>(Value);
    Write(&v, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    std::int16_t v = static_cast<std::int16_t>(Value);
    Write(&v, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    std::int32_t v = static_cast<std::int32_t>(Value);
    Write(&v, 4);
  } else {
    WriteValue(vaInt64);
    Write(&Value, 8);
  }
}

void TWriter::WriteFloat(Extended Value) {
  WriteValue(vaExtended);
  // The buffer is larger than any usual size of long double, and the first 10 bytes of an x87
  // value are its mantissa, exponent and sign. The padding after them is not written.
  Byte b[16] = {};
  std::memcpy(b, &Value, sizeof(Value) < 16 ? sizeof(Value) : 16);
  Write(b, 10);
}

void TWriter::WriteSingle(Single Value) {
  WriteValue(vaSingle);
  Write(&Value, 4);
}

void TWriter::WriteDouble(Double Value) {
  WriteValue(vaDouble);
  Write(&Value, 8);
}

void TWriter::WriteCurrency(Currency Value) {
  WriteValue(vaCurrency);
  Int64 raw = Value.Raw();
  Write(&raw, 8);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  Write(&Value, 8);
}

void TWriter::WriteString(const String& Value) {
  bool ascii = std::all_of(Value.begin(), Value.end(), [](Char c) { return c < 0x80; });
  if (!ascii) {
    // Non-ASCII text takes whichever encoding is shorter, with UTF-16 on a tie. A lone "é" is 2
    // bytes either way and goes out wide; "aé" is 3 bytes against 4 and goes out as UTF-8.
    if (StringToUtf8(Value).size() < 2 * Value.size())
      WriteUTF8Str(Value);
    else
      WriteWideString(Value);
    return;
  }
  WriteAnsiString(Value);
}

void TWriter::WriteAnsiString(const String& Value) {
  // Text the code page cannot hold is handed to WriteString. The two methods cannot call each
  // other for ever, since WriteString comes back here only with pure ASCII, which fits.
  if (!FitsAnsi(Value)) {
    WriteString(Value);
    return;
  }
  AnsiString s = ToAnsiBytes(Value);
  // Up to 255 bytes the length takes one byte under vaString; from 256 on it takes four under
  // vaLString.
  if (s.size() <= 255) {
    WriteValue(vaString);
    Byte n = static_cast<Byte>(s.size());
    Write(&n, 1);
  } else {
    WriteValue(vaLString);
    Integer n = static_cast<Integer>(s.size());
    Write(&n, 4);
  }
  Write(s.data(), static_cast<Integer>(s.size()));
}

void TWriter::WriteWideString(const String& Value) {
  WriteValue(vaWString);
  Integer n = static_cast<Integer>(Value.size());
  Write(&n, 4);
  Write(Value.data(), n * 2);
}

void TWriter::WriteUTF8Str(const String& Value) {
  std::string s = StringToUtf8(Value);
  WriteValue(vaUTF8String);
  Integer n = static_cast<Integer>(s.size());
  Write(&n, 4);
  Write(s.data(), n);
}

void TWriter::WriteIdent(const String& Ident) {
  if (SameName(Ident, u"False"))
    WriteValue(vaFalse);
  else if (SameName(Ident, u"True"))
    WriteValue(vaTrue);
  else if (SameName(Ident, u"nil"))
    WriteValue(vaNil);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
void TWriter::WriteChar(Char Value) { WriteString(String(1, Value)); }

// Turns the bit mask into names in ascending order, so 5 writes the names of ordinals 0 and 2.
// Storing names keeps the data readable after the enumeration is reordered.
void TWriter::WriteSet(Integer Value, PTypeInfo SetType) {
  std::vector<String> names;
  PTypeInfo comp = SetType ? GetTypeData(SetType)->CompType : nullptr;
  for (Integer i = 0; i < 32; ++i)
    if (Cardinal(Value) & (Cardinal(1) << i)) names.push_back(comp ? GetEnumName(comp, i) : IntToStr(i));
  WriteSetNames(names);
}

void TWriter::WriteSetNames(const std::vector<String>& Names) {
  WriteValue(vaSet);
  for (auto& n : Names)
    if (!n.empty()) WriteStr(n);
  // The empty name ends the set, which is also why empty names are left out above: one in the
  // middle would cut the set short.
  WriteStr(String());
}

void TWriter::WriteBinary(const void* Data, Integer Count) {
  WriteValue(vaBinary);
  Write(&Count, 4);
  Write(Data, Count);
}

bool TWriter::IsStreamableVariant(const Variant& Value) {
  switch (VarType(Value)) {
    case varEmpty:
    case varNull:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varString: return true;
    default: return false;
  }
}

// Returns false before writing a byte when the type has no stream form, so the caller still has a
// consistent stream. A property name already written would be left without a value, hence the
// separate IsStreamableVariant check in WriteProperty.
bool TWriter::WriteVariant(const Variant& Value) {
  if (!IsStreamableVariant(Value)) return false;
  switch (VarType(Value)) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varBoolean: WriteBoolean(Value.VBoolean != 0); break;
    case varShortInt: WriteInteger(Value.VShortInt); break;
    case varByte: WriteInteger(Value.VByte); break;
    case varSmallint: WriteInteger(Value.VSmallInt); break;
    case varWord: WriteInteger(Value.VWord); break;
    case varInteger: WriteInteger(Value.VInteger); break;
    case varLongWord: WriteInteger(Value.VLongWord); break;
    case varInt64: WriteInteger(Value.VInt64); break;
    case varSingle: WriteSingle(Value.VSingle); break;
    case varDouble: WriteFloat(Value.VDouble); break;
    case varCurrency: WriteCurrency(Value.VCurrency); break;
    case varDate: WriteDate(Value.VDate); break;
    default: WriteString(VarToStr(Value)); break;
  }
  return true;
}

// FPropPath is empty for a component's own properties and "Font." inside its Font object, which
// yields names such as "Font.Size". ReadPropPath takes them apart again.
void TWriter::WritePropName(const String& PropName) { WriteStr(FPropPath + PropName); }

void TWriter::WriteIdentOrNil(const String& PropName, const String& Ident) {
  WritePropName(PropName);
  if (Ident.empty())
    WriteValue(vaNil);
  else
    WriteIdent(Ident);
}

void TWriter::DefineProperty(const String& Name, std::function<void(TReader*)>,
                             std::function<void(TWriter*)> WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const String& Name, std::function<void(TStream*)>,
                                   std::function<void(TStream*)> WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  // The size precedes the data in the stream, so the callback writes to memory first. If it
  // raises, neither name nor value has been written.
  TMemoryStream data;
  WriteData(&data);
  WritePropName(Name);
  WriteBinary(data.Memory(), static_cast<Integer>(data.GetSize()));
}

String TWriter::FindMethodName(const TMethod& Method) {
  if (!FLookupRoot || !Method.Code) return String();
  return MethodName(FLookupRoot->ClassType(), Method.Code);
}

bool TWriter::IsReference(TObject* Value) {
  auto* c = dynamic_cast<TComponent*>(Value);
  return c && !c->ComponentStyle().Contains(csSubComponent);
}

// Names a component relative to the lookup root. One it owns is plain "Query1"; one owned by
// another root named Data becomes "Data.Query1". An empty result means the component has no name,
// and WriteObjectProperty then leaves the reference out.
String TWriter::ReferenceName(TComponent* Value) {
  if (!Value) return String();
  if (Value == FLookupRoot || Value->Owner() == FLookupRoot) return Value->Name();
  TComponent* owner = Value->Owner();
  if (owner && !owner->Name().empty() && !Value->Name().empty()) return owner->Name() + u"." + Value->Name();
  return Value->Name();
}

void TWriter::WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }

void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor) {
  FRootAncestor = AAncestor;
  FAncestor = AAncestor;
  FRoot = Root;
  FLookupRoot = Root;
  FChildPos = -1;
  WriteSignature();
  WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component) {
  // If the flag was set before this call, it is left set for whoever set it.
  bool wasWriting = Component->ComponentState().Contains(csWriting);
  Component->FComponentState.Include(csWriting);
  try {
    Component->WriteState(this);
  } catch (...) {
    if (!wasWriting) Component->FComponentState.Exclude(csWriting);
    throw;
  }
  if (!wasWriting) Component->FComponentState.Exclude(csWriting);
}

void TWriter::WriteData(TComponent* Instance) {
  TFilerFlags flags;
  // Marks an entry as a change to a component that already exists. The reader then looks it up by
  // name instead of creating it.
  if (FAncestor) flags.Include(ffInherited);
  if (Instance != FRoot && Instance->ComponentState().Contains(csInline)) flags.Include(ffInline);
  if (FChildPos >= 0) flags.Include(ffChildPos);
  WritePrefix(flags, FChildPos);
  WriteStr(Instance->ClassName());
  WriteStr(Instance->Name());
  // Starts with an empty path, so a component's properties are not prefixed by a path that an
  // outer object was using. WriteNested puts the old path back even when writing fails.
  WriteNested(String(), FAncestor, [&] { WriteProperties(Instance); });
  WriteListEnd();
  WriteChildren(Instance);
  WriteListEnd();
}

// Writes the children, pairing each with the ancestor's child of the same name so that only
// differences are stored. The writer's context fields change for each child and are restored at
// the end or on an exception.
void TWriter::WriteChildren(TComponent* Instance) {
  if (IgnoreChildren) return;
  TPersistent* oldAncestor = FAncestor;
  TComponent* oldRootAncestor = FRootAncestor;
  TComponent* oldRoot = FRoot;
  TComponent* oldLookup = FLookupRoot;
  Integer oldChildPos = FChildPos;
  auto restore = [&] {
    FAncestor = oldAncestor;
    FRootAncestor = oldRootAncestor;
    FRoot = oldRoot;
    FLookupRoot = oldLookup;
    FChildPos = oldChildPos;
  };
  try {
    // The children of an inline component (a frame) are its own: listed and named
    // relative to it.
    if (Instance != FRoot && Instance->ComponentState().Contains(csInline)) {
      FRoot = Instance;
      FLookupRoot = Instance;
    }
    std::vector<TComponent*> ancestors;
    auto* ancestorComp = dynamic_cast<TComponent*>(oldAncestor);
    if (ancestorComp) ancestorComp->GetChildren([&](TComponent* c) { ancestors.push_back(c); }, oldRootAncestor);
    std::vector<TComponent*> children;
    Instance->GetChildren([&](TComponent* c) { children.push_back(c); }, FRoot);
    Integer pos = 0;
    for (TComponent* child : children) {
      TComponent* anc = nullptr;
      Integer ancPos = -1;
      for (std::size_t i = 0; i < ancestors.size(); ++i)
        if (SameName(ancestors[i]->Name(), child->Name())) {
          anc = ancestors[i];
          ancPos = static_cast<Integer>(i);
          break;
        }
      TComponent* rootAnc = oldRootAncestor;
      // The hook can replace the ancestor found by name, or supply one where none was found.
      // Without an ancestor the child is written in full, against its defaults.
      if (OnFindAncestor) OnFindAncestor(this, child, child->Name(), anc, rootAnc);
      FAncestor = anc;
      FRootAncestor = rootAnc;
      // A position is stored only for a child that has an ancestor and stands elsewhere in the
      // order. With ancestors A, B, C and children B, A, C, the entries for B and A get positions
      // 0 and 1, while C, at 2 in both, gets none.
      FChildPos = (anc && ancPos != pos) ? pos : -1;
      WriteComponent(child);
      ++pos;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Published properties go out first, in the order GetPropList gives, followed by what
// DefineProperties adds.
void TWriter::WriteProperties(TPersistent* Instance) {
  for (PPropInfo p : GetPropList(Instance))
    if (IsStoredProp(Instance, p)) WriteProperty(Instance, p);
  Instance->DefineProperties(this);
}

namespace {
bool IsDateType(PTypeInfo T) {
  return SameName(T->Name, u"TDateTime") || SameName(T->Name, u"TDate") || SameName(T->Name, u"TTime");
}
}  // namespace

void TWriter::WriteProperty(TPersistent* Instance, PPropInfo PropInfo) {
  if (!PropInfo->IsReadable()) return;
  PTypeInfo type = PropInfo->PropType;
  TTypeKind kind = type->Kind;
  if (!PropInfo->IsWritable() && kind != tkClass) return;
  // The ancestor's value may be read only if the ancestor has this property at all, which is the
  // case when it descends from the declaring class. Otherwise the property is treated as if there
  // were no ancestor.
  TObject* anc = FAncestor && FAncestor->InheritsFrom(PropInfo->DeclaringClass) ? FAncestor : nullptr;
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
      Int64 v = GetOrdProp(Instance, PropInfo);
      // With an ancestor the declared default does not count, because the reader starts from the
      // ancestor's value. With default 5, ancestor 7 and current value 5, the 5 has to be written
      // or the loaded component would keep 7.
      if (anc) {
        if (v == GetOrdProp(anc, PropInfo)) return;
      } else if (PropInfo->Default != PropNoDefault && static_cast<Integer>(v) == PropInfo->Default) {
        return;
      }
      WritePropName(PropInfo->Name);
      if (kind == tkInteger) {
        String ident;
        TIntToIdent conv = FindIntToIdent(type);
        if (conv && conv(static_cast<Integer>(v), ident))
          WriteIdent(ident);
        else
          WriteInteger(v);
      } else if (kind == tkChar || kind == tkWChar) {
        WriteChar(static_cast<Char>(v));
      } else if (kind == tkEnumeration) {
        if (GetTypeData(type)->BaseType == TypeInfoOf<bool>())
          WriteBoolean(v != 0);
        else
          WriteIdent(GetEnumName(type, static_cast<Integer>(v)));
      } else {
        WriteSet(static_cast<Integer>(v), type);
      }
      break;
    }
    case tkFloat: {
      Extended v = GetFloatProp(Instance, PropInfo);
      // Without an ancestor zero is taken as the default and left out. With one, a zero is stored
      // whenever the ancestor's value differs.
      if (anc ? v == GetFloatProp(anc, PropInfo) : v == 0) return;
      WritePropName(PropInfo->Name);
      switch (GetTypeData(type)->FloatType) {
        case ftSingle: WriteSingle(static_cast<Single>(v)); break;
        case ftCurr: WriteCurrency(Currency::FromRaw(static_cast<Int64>(std::nearbyint(v * Currency::Scale)))); break;
        default:
          if (IsDateType(type))
            WriteDate(static_cast<TDateTime>(v));
          else
            WriteFloat(v);
      }
      break;
    }
    case tkString:
    case tkLString:
    case tkWString: {
      String v = GetStrProp(Instance, PropInfo);
      if (anc ? v == GetStrProp(anc, PropInfo) : v.empty()) return;
      WritePropName(PropInfo->Name);
      WriteString(v);
      break;
    }
    case tkInt64: {
      Int64 v = GetInt64Prop(Instance, PropInfo);
      if (anc) {
        if (v == GetInt64Prop(anc, PropInfo)) return;
      } else if (v == (PropInfo->Default != PropNoDefault ? Int64(PropInfo->Default) : 0)) {
        return;
      }
      WritePropName(PropInfo->Name);
      WriteInteger(v);  // the smallest tag; readers take any integer tag for an Int64
      break;
    }
    case tkVariant: {
      Variant v = GetVariantProp(Instance, PropInfo);
      bool same;
      try {
        same = anc ? VarSameValue(v, GetVariantProp(anc, PropInfo)) : VarIsEmpty(v);
      } catch (const Exception&) {
        same = false;  // values that do not even compare differ
      }
      if (same) return;
      // Checked before the name is written, since a name without a value would break the stream
      // for everything after it.
      if (!IsStreamableVariant(v)) return;  // arrays, interfaces: not a stream value
      WritePropName(PropInfo->Name);
      WriteVariant(v);
      break;
    }
    case tkClass: WriteObjectProperty(Instance, PropInfo); break;
    case tkMethod: {
      TMethod m = GetMethodProp(Instance, PropInfo);
      if (anc) {
        if (m.Code == GetMethodProp(anc, PropInfo).Code) return;
      } else if (!m.Code) {
        return;
      }
      String name;
      if (m.Code) {
        name = FindMethodName(m);
        if (name.empty()) return;  // a handler the stream cannot name
      }
      WriteIdentOrNil(PropInfo->Name, name);
      break;
    }
    default: break;  // kinds the stream has no value for
  }
}

// Compares by writing both collections to memory and comparing the bytes, so it covers whatever
// the items would stream, including defined properties. The temporary writer shares the roots, so
// references are named as they would be in the real stream.
bool TWriter::CollectionsEqual(TCollection* A, TCollection* B) {
  if (!B) return A->Count() == 0;
  if (A->Count() != B->Count()) return false;
  auto image = [this](TCollection* C) {
    TMemoryStream s;
    TWriter w(&s);
    w.FRoot = FRoot;
    w.FLookupRoot = FLookupRoot;
    w.WriteCollection(C);
    return AnsiString(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.GetSize()));
  };
  return image(A) == image(B);
}

void TWriter::WriteObjectProperty(TPersistent* Instance, PPropInfo PropInfo) {
  TObject* anc = FAncestor && FAncestor->InheritsFrom(PropInfo->DeclaringClass) ? FAncestor : nullptr;
  TObject* v = GetObjectProp(Instance, PropInfo);
  TObject* av = anc ? GetObjectProp(anc, PropInfo) : nullptr;
  // Covers references to independent components and null values, which are stored by name or as
  // nil. Objects that belong to the holder, collections and other persistent objects, are written
  // out in full below.
  if (!v || IsReference(v)) {
    if (!PropInfo->IsWritable()) return;
    auto* comp = static_cast<TComponent*>(v);
    if (anc) {
      auto* ancComp = dynamic_cast<TComponent*>(av);
      if (!comp && !ancComp) return;
      // The same reference relative to each root counts as unchanged.
      if (comp && ancComp && SameName(comp->Name(), ancComp->Name()) &&
          ((comp->Owner() == FLookupRoot) == (ancComp->Owner() == FRootAncestor)))
        return;
    } else if (!comp) {
      return;
    }
    String name;
    if (comp) {
      name = ReferenceName(comp);
      if (name.empty()) return;  // an unnamed component cannot be referred to
    }
    WriteIdentOrNil(PropInfo->Name, name);
    return;
  }
  if (auto* coll = dynamic_cast<TCollection*>(v)) {
    if (anc ? CollectionsEqual(coll, dynamic_cast<TCollection*>(av)) : coll->Count() == 0) return;
    WritePropName(PropInfo->Name);
    WriteCollection(coll);
    return;
  }
  // The object itself gets no tag or entry of its own: its properties are written under a longer
  // path and compared with the same object in the ancestor. If nothing differs, nothing appears in
  // the stream.
  if (auto* sub = dynamic_cast<TPersistent*>(v))
    WriteNested(FPropPath + PropInfo->Name + u".", dynamic_cast<TPersistent*>(av), [&] { WriteProperties(sub); });
}

// Runs Body with another path prefix and ancestor, then restores both, also when Body raises.
void TWriter::WriteNested(const String& PropPath, TPersistent* AAncestor, const std::function<void()>& Body) {
  String oldPath = FPropPath;
  TPersistent* oldAncestor = FAncestor;
  FPropPath = PropPath;
  FAncestor = AAncestor;
  try {
    Body();
  } catch (...) {
    FPropPath = oldPath;
    FAncestor = oldAncestor;
    throw;
  }
  FPropPath = oldPath;
  FAncestor = oldAncestor;
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  // Items are written whole: against their defaults, with names of their own.
  WriteNested(String(), nullptr, [&] {
    if (Value)
      for (Integer i = 0; i < Value->Count(); ++i) {
        WriteListBegin();
        WriteProperties(Value->Items(i));
        WriteListEnd();
      }
  });
  WriteListEnd();
}

// ---------------------------------------------------------------------------
// Component streaming on TStream and the resource header

TComponent* TStream::ReadComponent(TComponent* Instance) {
  // The reader is unbuffered, so after a successful load the stream stands right behind the
  // component and further data can be read from there.
  TReader reader(this, 4096);
  return reader.ReadRootComponent(Instance);
}

TComponent* TStream::ReadComponentRes(TComponent* Instance) {
  ReadResHeader();
  return ReadComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) { WriteDescendent(Instance, nullptr); }

void TStream::WriteDescendent(TComponent* Instance, TComponent* Ancestor) {
  TWriter writer(this, 4096);
  writer.WriteDescendent(Instance, Ancestor);
}

void TStream::WriteComponentRes(const String& ResName, TComponent* Instance) {
  WriteDescendentRes(ResName, Instance, nullptr);
}

// The header needs the size of the data, which is known only afterwards. It is written with zeros
// in that place, and the last step fills it in, so the stream must be able to seek.
void TStream::WriteDescendentRes(const String& ResName, TComponent* Instance, TComponent* Ancestor) {
  Integer fixup = 0;
  WriteResourceHeader(ResName, fixup);
  WriteDescendent(Instance, Ancestor);
  FixupResourceHeader(fixup);
}

// $FF, type $FF $000A (RCDATA), the name upper-cased and zero-terminated, flags
// $1030, then the size of the data that follows (patched by FixupResourceHeader).
void TStream::WriteResourceHeader(const String& ResName, Integer& FixupInfo) {
  AnsiString name = ToAnsiBytes(NameKey(ResName));
  AnsiString header;
  header.push_back('\xFF');
  header.push_back('\x0A');
  header.push_back('\x00');
  header += name;
  header.push_back('\0');
  header += "\x30\x10";
  header.append(4, '\0');
  WriteBuffer(header.data(), static_cast<Integer>(header.size()));
  // The position just after the four size bytes, and so the start of the data. For the name TFORM1
  // at the start of a stream the header is 3 + 6 + 1 + 2 + 4 = 16 bytes, and this is 16.
  FixupInfo = static_cast<Integer>(GetPosition());
}

// Takes the data to run from FixupInfo to the current position, so it must be called right after
// the data is written. With a start of 16 and an end of 116 it stores 100 at offset 12, then
// returns to 116 so that later writes append.
void TStream::FixupResourceHeader(Integer FixupInfo) {
  Int64 end = GetPosition();
  Integer size = static_cast<Integer>(end - FixupInfo);
  SetPosition(FixupInfo - 4);
  WriteBuffer(&size, 4);
  SetPosition(end);
}

void TStream::ReadResHeader() {
  Byte head[3] = {};
  if (Read(head, 3) != 3 || head[0] != 0xFF || head[1] != 0x0A || head[2] != 0x00)
    throw EInvalidImage(u"Invalid stream format");
  // The name: at most 255 characters before its terminator.
  for (Integer i = 0;; ++i) {
    Byte c = 0;
    if (i > 256 || Read(&c, 1) != 1) throw EInvalidImage(u"Invalid stream format");
    if (c == 0) break;
  }
  // The two flag bytes and the four-byte size are consumed without being checked; the component
  // data that follows marks its own end.
  Byte rest[6];
  if (Read(rest, 6) != 6) throw EInvalidImage(u"Invalid stream format");
}

TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  return s.ReadComponentRes(Instance);
}

void WriteComponentResFile(const String& FileName, TComponent* Instance) {
  TFileStream s(FileName, fmCreate);
  s.WriteComponentRes(Instance->ClassName(), Instance);
}

// The default behaviour of the hooks ReadComponent and WriteComponent go through. Control passes
// from the reader to the component and back into ReadData, which reads the property and child
// lists.
void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }
void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }
