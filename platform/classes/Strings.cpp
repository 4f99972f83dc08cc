/*
 * Keeps lists of text lines, each with an optional object, and converts them to and from plain,
 * delimited, name/value, encoded and form-stream data. TStrings builds the conversions on
 * primitives such as Get, GetCount, Insert, Delete and Clear; TStringList supplies these over the
 * vector FList and adds sorting, duplicate handling, ownership and events. Loading runs from bytes
 * through DecodeText to SetTextStr, and saving returns through GetTextStr and EncodeText in the
 * encoding that was found. BeginUpdate and EndUpdate must be paired, since their counter holds
 * back events in between. Find halves its range, so a sorted list must stay in CompareStrings
 * order.
 */
#include "platform/classes/Strings.h"

#include <memory>

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/CodePages.h"

ZEL_IMPLEMENT_CLASS(EStringListError, u"Classes")
ZEL_IMPLEMENT_CLASS(TStrings, u"Classes")
ZEL_IMPLEMENT_CLASS(TStringList, u"Classes")

namespace {
// The %d is filled by Error with its Data argument; callers of the texts without a placeholder
// pass 0.
const char16_t kListIndexError[] = u"List index out of bounds (%d)";
const char16_t kListCapacityError[] = u"List capacity out of bounds (%d)";
const char16_t kSortedListError[] = u"Sorted list cannot be modified";
const char16_t kDuplicateString[] = u"String list does not allow duplicates";

// Control characters, including NUL, tab and line breaks, count as blanks as well as the space.
bool IsBlank(Char C) { return C <= u' '; }

// BeginUpdate/EndUpdate for a scope, also when an exception passes.
class TUpdateScope {
 public:
  explicit TUpdateScope(TStrings* S) : FStrings(S) { FStrings->BeginUpdate(); }
  ~TUpdateScope() { FStrings->EndUpdate(); }
  // A copy would call EndUpdate a second time for a single BeginUpdate and end an outer update too
  // early.
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TStrings* FStrings;
};
}  // namespace

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const String& Msg, Integer Data) {
  throw EStringListError(Format(Msg, {Data}));
}

// Appends through Insert at the current count. TStringList replaces this, because its Insert
// refuses sorted lists.
Integer TStrings::Add(const String& S) {
  Integer Result = GetCount();
  Insert(Result, S);
  return Result;
}

Integer TStrings::AddObject(const String& S, TObject* AObject) {
  Integer Result = Add(S);
  PutObject(Result, AObject);
  return Result;
}

// Appends the lines with their object pointers; the objects themselves are shared, not cloned. The
// count is taken before the loop, so adding a list to itself does not chase its own growing end.
void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  TUpdateScope Scope(this);
  Integer N = Strings->Count();
  for (Integer I = 0; I < N; ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TStrings*>(Source)) {
    // Assigning a list to itself must stop here, as the Clear below would empty the source before
    // it is copied.
    if (Src == this) return;
    TUpdateScope Scope(this);
    Clear();
    FDelimiter = Src->FDelimiter;
    FQuoteChar = Src->FQuoteChar;
    FNameValueSeparator = Src->FNameValueSeparator;
    FStrictDelimiter = Src->FStrictDelimiter;
    AddStrings(Src);
    return;
  }
  TPersistent::Assign(Source);
}

// The state change is announced before the counter rises, because TStringList::Changing stays
// silent once the count is above 0. Nested calls just count: two BeginUpdate calls give one
// OnChanging, and OnChange waits for the second EndUpdate.
void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;  // unbalanced: ignore rather than go negative
  // Lowered before SetUpdateState(false), so that TStringList::Changed sees a count of 0 and
  // raises OnChange.
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

// Hook for the outermost begin (true) and end (false) of an update; TStringList turns these into
// its OnChanging and OnChange events.
void TStrings::SetUpdateState(bool) {}

// Compares the lines exactly and in order, with case significant whatever CompareStrings says.
// Objects are not compared.
bool TStrings::Equals(TStrings* Strings) {
  if (!Strings) return false;
  Integer N = GetCount();
  if (N != Strings->GetCount()) return false;
  for (Integer I = 0; I < N; ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

void TStrings::Exchange(Integer Index1, Integer Index2) {
  TUpdateScope Scope(this);
  // The first line and object are held aside, since the writes to Index1 overwrite them before
  // Index2 is filled.
  String TempString = Get(Index1);
  TObject* TempObject = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, TempString);
  PutObject(Index2, TempObject);
}

// The base class keeps no objects: reading gives nullptr and storing does nothing. A descendant
// that holds objects overrides both.
TObject* TStrings::GetObject(Integer) { return nullptr; }
void TStrings::PutObject(Integer, TObject*) {}

// Replaces a line by deleting and reinserting it, so a descendant with just Insert and Delete gets
// a working Put. The object is carried over to the new line.
void TStrings::Put(Integer Index, const String& S) {
  TObject* TempObject = GetObject(Index);
  // Detach the object first so an owning list does not free it on Delete.
  PutObject(Index, nullptr);
  Delete(Index);
  InsertObject(Index, S, TempObject);
}

String TStrings::GetText() { return GetTextStr(); }

void TStrings::SetText(const Char* Text) { SetTextStr(Text ? String(Text) : String()); }

// Puts a line break after each line, the last one included. A list holding one empty line thus
// gives a single break, distinct from the empty text of an empty list.
String TStrings::GetTextStr() {
  String Result;
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) {
    Result += Get(I);
    Result += sLineBreak;
  }
  return Result;
}

// Splits at CR LF, lone CR or lone LF. A break ends a line rather than starting one, so
// "a\r\nb\r\n" gives two lines, while "a\n\nb" gives three with an empty one in the middle.
void TStrings::SetTextStr(const String& Value) {
  TUpdateScope Scope(this);
  Clear();
  size_t P = 0, N = Value.size();
  while (P < N) {
    size_t Start = P;
    while (P < N && Value[P] != u'\r' && Value[P] != u'\n') ++P;
    Add(Value.substr(Start, P - Start));
    if (P < N && Value[P] == u'\r') {
      ++P;
      // CR followed by LF is one break; without this step the LF would add an empty line.
      if (P < N && Value[P] == u'\n') ++P;
    } else if (P < N) {
      ++P;  // LF
    }
  }
}

// The default order and equality ignore case. IndexOf and IndexOfName go through this method, so
// an override changes how they match.
Integer TStrings::CompareStrings(const String& S1, const String& S2) { return AnsiCompareText(S1, S2); }

Integer TStrings::IndexOf(const String& S) {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

// The name is the text before the first separator, so with '=' the line "a=b=c" has the name "a".
// Lines without a separator do not match, not even for an empty Name.
Integer TStrings::IndexOfName(const String& Name) {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) {
    String S = Get(I);
    auto P = S.find(FNameValueSeparator);
    if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

// Compares pointers; nullptr finds the first line that has no object.
Integer TStrings::IndexOfObject(TObject* AObject) {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

// NewIndex is the position after the line has been taken out: moving 0 to 2 in A, B, C gives B, C,
// A.
void TStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  TUpdateScope Scope(this);
  String TempString = Get(CurIndex);
  TObject* TempObject = GetObject(CurIndex);
  // Detached before Delete, so that an owning list does not free the object that is about to be
  // reinserted.
  PutObject(CurIndex, nullptr);
  Delete(CurIndex);
  InsertObject(NewIndex, TempString, TempObject);
}

String TStrings::Names(Integer Index) {
  String S = Get(Index);
  auto P = S.find(FNameValueSeparator);
  return P == String::npos ? String() : S.substr(0, P);
}

// An absent name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
String TStrings::Values(const String& Name) {
  Integer I = IndexOfName(Name);
  return I >= 0 ? ValueFromIndex(I) : String();
}

// A non-empty Value replaces the first line of that name or appends a new one; an empty Value
// deletes the line, if there is one.
void TStrings::SetValue(const String& Name, const String& Value) {
  Integer I = IndexOfName(Name);
  if (!Value.empty()) {
    if (I < 0) I = Add(String());
    Put(I, Name + FNameValueSeparator + Value);
  } else if (I >= 0) {
    Delete(I);
  }
}

// Returns what follows the first separator, so "a=b=c" gives "b=c". A negative index gives an
// empty string instead of an index error.
String TStrings::ValueFromIndex(Integer Index) {
  if (Index < 0) return String();
  String S = Get(Index);
  auto P = S.find(FNameValueSeparator);
  return P == String::npos ? String() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(Integer Index, const String& Value) {
  if (!Value.empty()) {
    // A negative index appends a line. It has no name yet, so Names returns an empty string and
    // the stored line becomes the separator followed by Value.
    if (Index < 0) Index = Add(String());
    Put(Index, Names(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

// Encloses S in quote characters and doubles those inside: with '"', the text a"b becomes "a""b".
// SetDelimitedText undoes the doubling.
String TStrings::QuotedItem(const String& S) {
  String R(1, FQuoteChar);
  for (Char C : S) {
    R += C;
    if (C == FQuoteChar) R += C;
  }
  R += FQuoteChar;
  return R;
}

String TStrings::DelimitedText() {
  Integer N = GetCount();
  // A single empty line is written as a pair of quotes; otherwise it would give empty text, which
  // SetDelimitedText reads as no lines.
  if (N == 1 && Get(0).empty()) return String(2, FQuoteChar);
  String Result;
  for (Integer I = 0; I < N; ++I) {
    String S = Get(I);
    bool NeedsQuotes = false;
    for (Char C : S)
      if (C == 0 || C == FQuoteChar || C == FDelimiter || (!FStrictDelimiter && IsBlank(C))) {
        NeedsQuotes = true;
        break;
      }
    if (I > 0) Result += FDelimiter;
    Result += NeedsQuotes ? QuotedItem(S) : S;
  }
  return Result;
}

// Replaces the lines with the items of Value. Unless FStrictDelimiter is set, blanks around items
// are skipped and a blank also ends an unquoted item: with ',' the text "a b, c" gives a, b and c,
// but in strict mode "a b" and " c".
void TStrings::SetDelimitedText(const String& Value) {
  TUpdateScope Scope(this);
  Clear();
  size_t P = 0, N = Value.size();
  auto SkipBlanks = [&] {
    if (!FStrictDelimiter)
      while (P < N && IsBlank(Value[P])) ++P;
  };
  SkipBlanks();
  while (P < N) {
    String S;
    if (Value[P] == FQuoteChar) {
      // Quoted item: doubled quotes stand for one; an unterminated item runs to
      // the end of the text.
      ++P;
      while (P < N) {
        if (Value[P] == FQuoteChar) {
          // Two quotes in a row add one to the item and continue; a single one closes it.
          if (P + 1 < N && Value[P + 1] == FQuoteChar) {
            S += FQuoteChar;
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        S += Value[P++];
      }
    } else {
      // When the delimiter comes at once, the item is empty, so "a,,b" gives three items with an
      // empty middle one.
      size_t Start = P;
      while (P < N && Value[P] != FDelimiter && (FStrictDelimiter || !IsBlank(Value[P]))) ++P;
      S = Value.substr(Start, P - Start);
    }
    Add(S);
    SkipBlanks();
    if (P < N && Value[P] == FDelimiter) {
      ++P;
      // The loop ends at P == N, so the empty item after a final delimiter must be added here:
      // "a," gives "a" and an empty line.
      if (P == N) Add(String());  // a trailing delimiter ends an empty last item
      SkipBlanks();
    }
  }
}

String TStrings::CommaText() {
  // The delimiter settings are the caller's; CommaText uses its own and keeps them.
  Char OldDelimiter = FDelimiter, OldQuote = FQuoteChar;
  bool OldStrict = FStrictDelimiter;
  FDelimiter = u',';
  FQuoteChar = u'"';
  // Non-strict mode makes DelimitedText quote lines containing blanks, so that SetCommaText does
  // not split them.
  FStrictDelimiter = false;
  String Result;
  try {
    Result = DelimitedText();
  } catch (...) {
    FDelimiter = OldDelimiter, FQuoteChar = OldQuote, FStrictDelimiter = OldStrict;
    throw;
  }
  FDelimiter = OldDelimiter, FQuoteChar = OldQuote, FStrictDelimiter = OldStrict;
  return Result;
}

// SetDelimitedText reads its settings from the fields, so they are swapped for the call and put
// back on both the normal and the exception path.
void TStrings::SetCommaText(const String& Value) {
  Char OldDelimiter = FDelimiter, OldQuote = FQuoteChar;
  bool OldStrict = FStrictDelimiter;
  FDelimiter = u',';
  FQuoteChar = u'"';
  FStrictDelimiter = false;
  try {
    SetDelimitedText(Value);
  } catch (...) {
    FDelimiter = OldDelimiter, FQuoteChar = OldQuote, FStrictDelimiter = OldStrict;
    throw;
  }
  FDelimiter = OldDelimiter, FQuoteChar = OldQuote, FStrictDelimiter = OldStrict;
}

// ---- Files and streams -----------------------------------------------------

String TStrings::DecodeText(const AnsiString& Bytes, TStringsEncoding& Encoding) {
  size_t MarkLength = 0;
  TBOMKind Kind = DetectBOM(Bytes.data(), Bytes.size(), &MarkLength);
  // The cast relies on TStringsEncoding and TBOMKind having matching values; EncodeText casts the
  // other way. Keep the two enumerations in step.
  Encoding = static_cast<TStringsEncoding>(Kind);
  // The byte order mark is removed before decoding, so it does not become part of the first line.
  AnsiString Body = Bytes.substr(MarkLength);
  switch (Kind) {
    case bomUTF16LE:
      return Utf16LEBytesToString(Body);
    case bomUTF16BE:
      return Utf16BEBytesToString(Body);
    case bomUTF8:
      return Utf8BytesToString(Body);
    case bomNone:
      break;
  }
  return AnsiToString(Body);
}

AnsiString TStrings::EncodeText(const String& Text, TStringsEncoding Encoding) {
  AnsiString Mark = BOMBytes(static_cast<TBOMKind>(Encoding));
  switch (Encoding) {
    case seUnicode:
      return Mark + StringToUtf16LEBytes(Text);
    case seBigEndianUnicode:
      return Mark + StringToUtf16BEBytes(Text);
    case seUTF8:
      return Mark + StringToUtf8Bytes(Text);
    case seAnsi:
      break;
  }
  // ANSI text is written without a mark, and DecodeText in turn treats bytes without one as ANSI.
  return StringToAnsi(Text);
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  TUpdateScope Scope(this);
  // Reads from the current position to the end, not the whole stream. With nothing left, the list
  // becomes empty and the encoding ANSI.
  Int64 Size = Stream->GetSize() - Stream->GetPosition();
  AnsiString Bytes;
  if (Size > 0) {
    // ReadBuffer takes a 32-bit count, so a larger remainder is refused before memory is reserved.
    // A failure here or while reading leaves the old lines in place, as they are replaced last.
    if (Size > 0x7FFFFFFF) throw EReadError(u"Stream read error");
    Bytes.resize(size_t(Size));
    Stream->ReadBuffer(Bytes.data(), Integer(Size));
  }
  TStringsEncoding Found = seAnsi;
  String Text = DecodeText(Bytes, Found);
  // Remembered so that SaveToStream writes the text back in the encoding it was loaded from.
  FEncoding = Found;
  SetTextStr(Text);
}

void TStrings::SaveToFile(const String& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

void TStrings::SaveToStream(TStream* Stream) {
  AnsiString Bytes = EncodeText(GetTextStr(), FEncoding);
  if (Bytes.size() > 0x7FFFFFFF) throw EWriteError(u"Stream write error");
  Stream->WriteBuffer(Bytes.data(), Integer(Bytes.size()));
}

// ---- Form streams ------------------------------------------------------------

void TStrings::DefineProperties(TFiler* Filer) {
  // Stored when there are lines, or when they differ from the ancestor's (an
  // ancestor of another kind always differs).
  bool HasData;
  if (TPersistent* Ancestor = Filer->Ancestor()) {
    auto* Other = dynamic_cast<TStrings*>(Ancestor);
    // A list that was emptied while its ancestor has lines still counts as data; it is written as
    // an empty list, and reading it clears the inherited lines.
    HasData = !Other || !Equals(Other);
  } else {
    HasData = GetCount() > 0;
  }
  Filer->DefineProperty(
      u"Strings", [this](TReader* Reader) { ReadData(Reader); },
      [this](TWriter* Writer) { WriteData(Writer); }, HasData);
}

void TStrings::ReadData(TReader* Reader) {
  Reader->ReadListBegin();
  {
    // The lines replace the present ones inside one update. They go in through Add, which a sorted
    // list accepts, whereas Insert would raise an error.
    TUpdateScope Scope(this);
    Clear();
    while (!Reader->EndOfList()) Add(Reader->ReadString());
  }
  Reader->ReadListEnd();
}

void TStrings::WriteData(TWriter* Writer) {
  Writer->WriteListBegin();
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) Writer->WriteString(Get(I));
  Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // The handlers are dropped first, so no change event is raised while the owned objects are being
  // freed.
  FOnChange = nullptr;
  FOnChanging = nullptr;
  if (FOwnsObjects)
    for (auto& Item : FList) FreeAndNil(Item.FObject);
  FList.clear();
}

void TStringList::CheckIndex(Integer Index) const {
  // Error is not const, hence the cast; it throws and changes nothing in the list.
  if (Index < 0 || Index >= Integer(FList.size())) const_cast<TStringList*>(this)->Error(kListIndexError, Index);
}

// Callers pair this with Changing around each modification. Both are silent during an update, when
// SetUpdateState reports the outer begin and end instead.
void TStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

Integer TStringList::Add(const String& S) { return AddObject(S, nullptr); }

// An unsorted list appends and ignores FDuplicates. A sorted one inserts where Find points, which
// with dupAccept is in front of the equal lines already there.
Integer TStringList::AddObject(const String& S, TObject* AObject) {
  Integer Result;
  if (!FSorted) {
    Result = Integer(FList.size());
  } else if (Find(S, Result)) {
    switch (FDuplicates) {
      case dupIgnore:
        // The existing line keeps its own object. AObject is not stored, so the list does not take
        // it over even when FOwnsObjects is set.
        return Result;
      case dupError:
        // Error throws, so control does not run on into dupAccept.
        Error(kDuplicateString, 0);
      case dupAccept:
        break;
    }
  }
  InsertItem(Result, S, AObject);
  return Result;
}

void TStringList::Clear() {
  // An already empty list raises no events.
  if (FList.empty()) return;
  Changing();
  // Detach first: a freed object's destructor may look at this list.
  std::vector<TStringItem> Old;
  Old.swap(FList);
  if (FOwnsObjects)
    for (auto& Item : Old) FreeAndNil(Item.FObject);
  Changed();
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index);
  Changing();
  TObject* Obj = FList[size_t(Index)].FObject;
  FList.erase(FList.begin() + Index);
  // Freed after the entry has left the list, so the object's destructor does not find a dangling
  // entry for itself.
  if (FOwnsObjects) Free(Obj);
  Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  if (FSorted) Error(kSortedListError, 0);
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

// Both indexes must name existing lines. After the erase the vector is one shorter, so the last
// valid NewIndex equals its size and the insert appends.
void TStringList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (FSorted) Error(kSortedListError, 0);
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  TStringItem Item = std::move(FList[size_t(CurIndex)]);
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, std::move(Item));
  Changed();
}

void TStringList::ExchangeItems(Integer Index1, Integer Index2) {
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

// Binary search; requires CompareStrings order. Index receives the match, or the place to insert S
// when there is none: for "d" in a, c, e it is 2.
bool TStringList::Find(const String& S, Integer& Index) {
  bool Result = false;
  Integer L = 0, H = Integer(FList.size()) - 1;
  while (L <= H) {
    Integer I = (L + H) / 2;
    Integer C = CompareStrings(FList[size_t(I)].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Result = true;
        if (FDuplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Result;
}

String TStringList::Get(Integer Index) {
  CheckIndex(Index);
  return FList[size_t(Index)].FString;
}

Integer TStringList::GetCapacity() { return Integer(FList.capacity()); }
Integer TStringList::GetCount() { return Integer(FList.size()); }

TObject* TStringList::GetObject(Integer Index) {
  CheckIndex(Index);
  return FList[size_t(Index)].FObject;
}

Integer TStringList::IndexOf(const String& S) {
  // Binary search is valid just for a sorted list; otherwise the base class scans the lines from
  // the start.
  if (!FSorted) return TStrings::IndexOf(S);
  Integer Result;
  return Find(S, Result) ? Result : -1;
}

void TStringList::Insert(Integer Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject) {
  // A caller's position could break the order. AddObject avoids this check by calling InsertItem
  // with the position from Find.
  if (FSorted) Error(kSortedListError, 0);
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > Integer(FList.size())) Error(kListIndexError, Index);
  InsertItem(Index, S, AObject);
}

// Does no checks of its own: callers must pass an index from 0 to the count and, in a sorted list,
// the position given by Find.
void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

// Changes the text in place, so the object stays attached. Refused when sorted, since the new text
// might belong elsewhere.
void TStringList::Put(Integer Index, const String& S) {
  if (FSorted) Error(kSortedListError, 0);
  CheckIndex(Index);
  Changing();
  FList[size_t(Index)].FString = S;
  Changed();
}

// Allowed in sorted lists, as the order depends on the text alone. The previous object is not
// freed, even with FOwnsObjects; detaching by storing nullptr relies on that.
void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[size_t(Index)].FObject = AObject;
  Changed();
}

void TStringList::SetCapacity(Integer NewCapacity) {
  // The capacity may not fall below the number of lines, so shrinking does not cut any off.
  if (NewCapacity < Integer(FList.size()) || NewCapacity > MaxListSize) Error(kListCapacityError, NewCapacity);
  if (NewCapacity > Integer(FList.capacity())) {
    FList.reserve(size_t(NewCapacity));
  } else {
    // Reserve does not shrink a vector, so the items are moved into a new one with the smaller
    // reservation, which then takes the place of FList.
    std::vector<TStringItem> Copy;
    Copy.reserve(size_t(NewCapacity));
    for (auto& Item : FList) Copy.push_back(std::move(Item));
    FList.swap(Copy);
  }
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorting comes before the flag is set, so Find does not rely on an order that is not there yet.
  // Existing duplicates stay, whatever FDuplicates says; clearing the flag leaves the order as it
  // is.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The order depends on case sensitivity, so without a new sort Find could miss lines that are
  // present.
  if (FSorted) Sort();
}

Integer TStringList::CompareStrings(const String& S1, const String& S2) {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Sort() {
  if (FList.size() < 2) return;
  Changing();
  QuickSort(0, Integer(FList.size()) - 1, [](TStringList* List, Integer I, Integer J) {
    return List->CompareStrings(List->FList[size_t(I)].FString, List->FList[size_t(J)].FString);
  });
  Changed();
}

// Compare receives two indexes into the list, not strings. Sorted lists are left untouched,
// because another order would defeat Find.
void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FSorted || FList.size() < 2 || !Compare) return;
  Changing();
  QuickSort(0, Integer(FList.size()) - 1, Compare);
  Changed();
}

// Sorts the range L to R in place; equal lines may change their relative order. It recurses into
// the left part and loops for the right. Compare must be consistent and give 0 for an item against
// itself, since that is what stops the two scans.
void TStringList::QuickSort(Integer L, Integer R, const TStringListSortCompare& Compare) {
  Integer I;
  do {
    I = L;
    Integer J = R, P = (L + R) / 2;
    do {
      while (Compare(this, I, P) < 0) ++I;
      while (Compare(this, J, P) > 0) --J;
      if (I <= J) {
        if (I != J) ExchangeItems(I, J);
        // The pivot is known by its index, so it has to be followed when a swap moves it. In c, a,
        // b the pivot is a at 1; swapping 0 and 1 puts it at 0, and P must become 0 or later
        // comparisons would use c.
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(L, J, Compare);
    L = I;
  } while (I < R);
}
