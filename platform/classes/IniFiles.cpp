/*
 * Reads and writes INI text of sections holding Name=Value lines. The typed reads and writes of
 * the base class go through the string calls, which the two descendants implement. One keeps the
 * parsed text in memory, as a list of sections that each own a list of lines, and writes it out
 * only on UpdateFile. The other wraps such a store: each read or change first reloads it if the
 * file's stamp has moved, and each change then saves the whole file and takes a new stamp.
 */
#include "platform/classes/IniFiles.h"

#include <sys/stat.h>

#include "platform/classes/Streams.h"

ZEL_IMPLEMENT_CLASS(TCustomIniFile, u"IniFiles")
ZEL_IMPLEMENT_CLASS(TMemIniFile, u"IniFiles")
ZEL_IMPLEMENT_CLASS(TIniFile, u"IniFiles")

namespace {
// Tests the first character only, so SetStrings trims a line before asking.
bool IsComment(const String& Line) { return !Line.empty() && Line[0] == u';'; }

// Folds modification time and size into one number for comparing file states: time 10 ns and size
// 5 give 10 * 31 + 5 = 315. The mask clears the sign bit, so a real stamp can't equal the -1 of a
// file that can't be queried.
Int64 FileStamp(const String& FileName) {
  struct stat St;
  if (::stat(StringToUtf8(FileName).c_str(), &St) != 0) return -1;
  UInt64 Time = UInt64(St.st_mtim.tv_sec) * 1000000000u + UInt64(St.st_mtim.tv_nsec);
  return Int64((Time * 31 + UInt64(St.st_size)) & 0x7FFFFFFFFFFFFFFF);
}
}  // namespace

// ---------------------------------------------------------------------------
// TCustomIniFile

bool TCustomIniFile::SectionExists(const String& Section) {
  TStringList Keys;
  ReadSection(Section, &Keys);
  return Keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) {
  TStringList Keys;
  ReadSection(Section, &Keys);
  return Keys.IndexOf(Ident) >= 0;
}

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  String S = ReadString(Section, Ident, String());
  // Turns a C-style prefix into the one StrToIntDef takes: 0x1F becomes $1F. A bare "0x" is too
  // short and stays as it is.
  if (S.size() > 2 && S[0] == u'0' && (S[1] == u'x' || S[1] == u'X')) S = u"$" + S.substr(2);
  return StrToIntDef(S, Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  // Any nonzero number is true; text that isn't a number, such as "yes", gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

// ---------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const String& FileName) : TCustomIniFile(FileName) {
  // Must come before loading: the list then frees each section's lines when the section is deleted
  // or cleared.
  FSections.SetOwnsObjects(true);
  LoadValues();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Clear() {
  FSections.Clear();
  FPreamble.Clear();
}

void TMemIniFile::LoadValues() {
  // Clearing before the file check means that reloading a file that has vanished leaves the store
  // empty, not stale.
  Clear();
  if (FFileName.empty() || !FileExists(FFileName)) return;
  TStringList List;
  List.LoadFromFile(FFileName);
  // Kept so that UpdateFile saves in the encoding the file was read in.
  FEncoding = List.Encoding();
  SetStrings(&List);
}

void TMemIniFile::Rename(const String& FileName, bool Reload) {
  FFileName = FileName;
  if (Reload) LoadValues();
}

TStringList* TMemIniFile::FindSection(const String& Section) {
  Integer I = FSections.IndexOf(Section);
  return I >= 0 ? static_cast<TStringList*>(FSections.Objects(I)) : nullptr;
}

TStringList* TMemIniFile::AddSection(const String& Section) {
  // A repeated section header returns the existing list, so its lines merge into the first
  // occurrence.
  if (TStringList* Existing = FindSection(Section)) return Existing;
  auto* Lines = new TStringList;
  FSections.AddObject(Section, Lines);
  return Lines;
}

void TMemIniFile::SetStrings(TStrings* List) {
  Clear();
  TStringList* Current = nullptr;
  for (Integer I = 0; I < List->Count(); ++I) {
    String S = Trim(List->Strings(I));
    // Blank lines aren't stored; GetStrings puts its own between sections.
    if (S.empty()) continue;
    if (IsComment(S)) {
      (Current ? Current : &FPreamble)->Add(S);
    } else if (S.front() == u'[' && S.back() == u']') {
      Current = AddSection(Trim(S.substr(1, S.size() - 2)));
    } else if (!Current) {
      // Lines before the first header are kept for saving, but key lookups don't see them.
      FPreamble.Add(S);
    } else {
      auto P = S.find(u'=');
      // Splits at the first '=' only: "a = b = c" is stored as "a=b = c". A line without '=' is
      // kept whole.
      Current->Add(P == String::npos ? S : Trim(S.substr(0, P)) + u"=" + Trim(S.substr(P + 1)));
    }
  }
}

void TMemIniFile::GetStrings(TStrings* List) {
  List->BeginUpdate();
  try {
    List->Clear();
    List->AddStrings(&FPreamble);
    for (Integer I = 0; I < FSections.Count(); ++I) {
      // Separates sections with a blank line, but doesn't start the text with one when there is no
      // preamble.
      if (I > 0 || FPreamble.Count() > 0) List->Add(String());
      List->Add(u"[" + FSections.Strings(I) + u"]");
      List->AddStrings(static_cast<TStringList*>(FSections.Objects(I)));
    }
  } catch (...) {
    // Balances BeginUpdate on failure too, before passing the exception on.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  TStringList* Lines = FindSection(Section);
  if (!Lines || Ident.empty()) return Default;
  Integer I = Lines->IndexOfName(Ident);
  return I >= 0 ? Lines->ValueFromIndex(I) : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  // Creates the section if needed; an existing key is then replaced in place, so the order of
  // lines holds.
  TStringList* Lines = AddSection(Section);
  String Line = Ident + u"=" + Value;
  Integer I = Lines->IndexOfName(Ident);
  if (I >= 0)
    Lines->SetStrings(I, Line);
  else
    Lines->Add(Line);
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  if (TStringList* Lines = FindSection(Section))
    for (Integer I = 0; I < Lines->Count(); ++I) {
      String S = Lines->Strings(I);
      auto P = S.find(u'=');
      // A commented-out pair such as ";a=1" also contains '=', hence the second test.
      if (P != String::npos && !IsComment(S)) Strings->Add(S.substr(0, P));
    }
  Strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  for (Integer I = 0; I < FSections.Count(); ++I) Strings->Add(FSections.Strings(I));
  Strings->EndUpdate();
}

void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  if (TStringList* Lines = FindSection(Section))
    for (Integer I = 0; I < Lines->Count(); ++I) {
      String S = Lines->Strings(I);
      if (S.find(u'=') != String::npos && !IsComment(S)) Strings->Add(S);
    }
  Strings->EndUpdate();
}

void TMemIniFile::EraseSection(const String& Section) {
  Integer I = FSections.IndexOf(Section);
  // Also frees the section's line list, so pointers obtained from FindSection for it become
  // invalid.
  if (I >= 0) FSections.Delete(I);
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  if (TStringList* Lines = FindSection(Section)) {
    Integer I = Lines->IndexOfName(Ident);
    if (I >= 0) Lines->Delete(I);
  }
}

void TMemIniFile::UpdateFile() {
  TStringList List;
  GetStrings(&List);
  List.SetEncoding(FEncoding);
  List.SaveToFile(FFileName);
}

// ---------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const String& FileName) : TCustomIniFile(FileName), FStore(FileName) {
  FStamp = FileStamp(FileName);
}

void TIniFile::Refresh() {
  // The stamp is taken before the reload, so a change made to the file meanwhile shows up as a
  // difference at the next call.
  Int64 Stamp = FileStamp(FFileName);
  if (Stamp != FStamp) {
    // Renaming to the same name serves as a forced reload.
    FStore.Rename(FFileName, true);
    FStamp = Stamp;
  }
}

void TIniFile::Flush() {
  FStore.UpdateFile();
  // Takes the stamp of the file just saved, so the next Refresh doesn't reload our own write.
  FStamp = FileStamp(FFileName);
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  Refresh();
  return FStore.ReadString(Section, Ident, Default);
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  // Since Flush rewrites the whole file, changes made by others must be loaded first or they would
  // be lost.
  Refresh();
  FStore.WriteString(Section, Ident, Value);
  Flush();
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) {
  Refresh();
  FStore.ReadSection(Section, Strings);
}

void TIniFile::ReadSections(TStrings* Strings) {
  Refresh();
  FStore.ReadSections(Strings);
}

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  Refresh();
  FStore.ReadSectionValues(Section, Strings);
}

void TIniFile::EraseSection(const String& Section) {
  Refresh();
  FStore.EraseSection(Section);
  Flush();
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  Refresh();
  FStore.DeleteKey(Section, Ident);
  Flush();
}

void TIniFile::UpdateFile() { Flush(); }
