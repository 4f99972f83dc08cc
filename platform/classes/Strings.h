// The abstract string list TStrings and its ordinary implementation TStringList.
//
// TStrings holds the whole contract in terms of a few virtual accessors (Get,
// GetCount, Put, Insert, Delete, Clear, GetObject, PutObject); descendants that keep
// their text differently (the editor's text buffer) override those and, for speed,
// GetTextStr/SetTextStr. Lines never contain line breaks once set through Text.
//
// Files: LoadFromStream detects a byte-order mark (UTF-16 LE "FF FE", UTF-16 BE
// "FE FF", UTF-8 "EF BB BF") and decodes accordingly, else reads ANSI text in the
// default code page; it remembers what it found in Encoding. SaveToStream writes
// in Encoding (ANSI unless set or detected) with its byte-order mark.
#pragma once

#include <vector>

#include "platform/classes/Lists.h"
#include "platform/classes/Persistent.h"
#include "platform/rtl/Events.h"

class TStream;
class TReader;
class TWriter;

ZEL_DECLARE_EXCEPTION(EStringListError, Exception)

// The line break that Text and SaveToStream write: the platform's CR LF.
inline constexpr const Char* sLineBreak = u"\r\n";

// Text codings of files, with the numbers the editor stores: 0 ANSI (default code
// page, no mark), 1 UTF-16 little-endian, 2 UTF-16 big-endian, 3 UTF-8.
enum TStringsEncoding : Byte { seAnsi = 0, seUnicode = 1, seBigEndianUnicode = 2, seUTF8 = 3 };

class TStrings : public TPersistent {
  ZEL_DECLARE_CLASS(TStrings, TPersistent)
  TStrings() = default;
  ~TStrings() override = default;

  virtual Integer Add(const String& S);
  virtual Integer AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  // From another TStrings: the lines and objects (inside BeginUpdate/EndUpdate),
  // and the delimiter, quote character, strict-delimiter flag and name-value
  // separator.
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Exchange(Integer Index1, Integer Index2);
  // Same count and the same lines (case-sensitive); objects are not compared.
  bool Equals(TStrings* Strings);
  // Text as one string, each line followed by sLineBreak.
  virtual String GetText();
  virtual void SetText(const Char* Text);
  virtual Integer IndexOf(const String& S);
  virtual Integer IndexOfName(const String& Name);
  virtual Integer IndexOfObject(TObject* AObject);
  virtual void Insert(Integer Index, const String& S) = 0;
  virtual void InsertObject(Integer Index, const String& S, TObject* AObject);
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual void Move(Integer CurIndex, Integer NewIndex);
  virtual void SaveToFile(const String& FileName);
  virtual void SaveToStream(TStream* Stream);

  // Properties.
  Integer Capacity() { return GetCapacity(); }
  String CommaText();
  void SetCommaText(const String& Value);
  Integer Count() { return GetCount(); }
  Char Delimiter() const { return FDelimiter; }
  void SetDelimiter(Char Value) { FDelimiter = Value; }
  String DelimitedText();
  void SetDelimitedText(const String& Value);
  Char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(Char Value) { FQuoteChar = Value; }
  Char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(Char Value) { FNameValueSeparator = Value; }
  // Without StrictDelimiter blanks and control characters also separate items
  // and are skipped around delimiters; with it only Delimiter separates.
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  // The part before the first separator; '' when the line has none.
  String Names(Integer Index);
  // The part after "Name=" of the first line whose name matches (CompareStrings);
  // '' when none. Setting '' deletes the line; setting another value replaces the
  // line or adds "Name=Value".
  String Values(const String& Name);
  void SetValue(const String& Name, const String& Value);
  // The part after the separator; '' when the line has none.
  String ValueFromIndex(Integer Index);
  void SetValueFromIndex(Integer Index, const String& Value);
  String Strings(Integer Index) { return Get(Index); }
  void SetStrings(Integer Index, const String& S) { Put(Index, S); }
  TObject* Objects(Integer Index) { return GetObject(Index); }
  void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }
  String Text() { return GetTextStr(); }
  // Lines joined, each followed by sLineBreak.
  virtual String GetTextStr();
  // Replaces the lines: split at CR LF, LF or CR; a final break adds no empty line.
  virtual void SetTextStr(const String& Value);
  TStringsEncoding Encoding() const { return FEncoding; }
  void SetEncoding(TStringsEncoding Value) { FEncoding = Value; }

 protected:
  // The form-stream property "Strings": a list of the lines.
  void DefineProperties(TFiler* Filer) override;
  [[noreturn]] void Error(const String& Msg, Integer Data);
  virtual String Get(Integer Index) = 0;
  virtual Integer GetCapacity() { return GetCount(); }
  virtual Integer GetCount() = 0;
  virtual TObject* GetObject(Integer Index);
  virtual void Put(Integer Index, const String& S);
  virtual void PutObject(Integer Index, TObject* AObject);
  virtual void SetCapacity(Integer) {}
  // Called with true when the first BeginUpdate starts and false when the last
  // EndUpdate ends.
  virtual void SetUpdateState(bool Updating);
  // Notification hooks around changes; the base does nothing.
  virtual void Changing() {}
  virtual void Changed() {}
  // Compares for IndexOf and IndexOfName: case-insensitive here.
  virtual Integer CompareStrings(const String& S1, const String& S2);
  Integer UpdateCount() const { return FUpdateCount; }
  // The stream helpers shared with descendants that keep their text elsewhere:
  // decode bytes (detecting a byte-order mark into Encoding) and encode text.
  static String DecodeText(const AnsiString& Bytes, TStringsEncoding& Encoding);
  static AnsiString EncodeText(const String& Text, TStringsEncoding Encoding);

 private:
  void ReadData(TReader* Reader);
  void WriteData(TWriter* Writer);
  String QuotedItem(const String& S);
  Integer FUpdateCount = 0;
  Char FDelimiter = u',';
  Char FQuoteChar = u'"';
  Char FNameValueSeparator = u'=';
  bool FStrictDelimiter = false;
  TStringsEncoding FEncoding = seAnsi;
};

class TStringList;
// <0, 0, >0 for the items at Index1 and Index2 of List.
using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

class TStringList : public TStrings {
  ZEL_DECLARE_CLASS(TStringList, TStrings)
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TStringList() override;

  // Sorted lists insert at the sorted place: dupIgnore returns the index of the
  // existing equal line without adding, dupError raises EStringListError
  // "String list does not allow duplicates".
  Integer Add(const String& S) override;
  Integer AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  // Binary search of a sorted list: true when found; Index is the match (the first
  // of equal lines under dupAccept) or where S would be inserted.
  virtual bool Find(const String& S, Integer& Index);
  Integer IndexOf(const String& S) override;
  void Insert(Integer Index, const String& S) override;
  void InsertObject(Integer Index, const String& S, TObject* AObject) override;
  // Sorts by CompareStrings (also a Sorted list, after CaseSensitive changes).
  virtual void Sort();
  // Sorts by the compare function; does nothing on a Sorted list, whose order
  // Find relies on.
  virtual void CustomSort(const TStringListSortCompare& Compare);
  // Sorted lists raise EStringListError "Sorted list cannot be modified" before
  // anything moves.
  void Move(Integer CurIndex, Integer NewIndex) override;

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }
  const TNotifyEvent& OnChanging() const { return FOnChanging; }
  void SetOnChanging(const TNotifyEvent& Value) { FOnChanging = Value; }

  // Ordinal (case-sensitive) or case-insensitive as CaseSensitive says.
  Integer CompareStrings(const String& S1, const String& S2) override;

 protected:
  void Changed() override;
  void Changing() override;
  String Get(Integer Index) override;
  Integer GetCapacity() override;
  Integer GetCount() override;
  TObject* GetObject(Integer Index) override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetCapacity(Integer NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  virtual void InsertItem(Integer Index, const String& S, TObject* AObject);

 private:
  struct TStringItem {
    String FString;
    TObject* FObject;
  };
  void CheckIndex(Integer Index) const;
  void ExchangeItems(Integer Index1, Integer Index2);
  void QuickSort(Integer L, Integer R, const TStringListSortCompare& Compare);
  std::vector<TStringItem> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};
