// Settings files of "[Section]" headers and "Name=Value" lines.
//
// Section and key names compare case-insensitively. Names and values are trimmed
// when the file is read. Comment lines (starting with ';') and lines before the
// first section are kept and written back unchanged. Files are read and written
// with the string list's codings (ANSI unless the file had a byte-order mark).
#pragma once

#include "platform/classes/Strings.h"

class TCustomIniFile : public TObject {
  ZEL_DECLARE_CLASS(TCustomIniFile, TObject)
  explicit TCustomIniFile(const String& FileName) : FFileName(FileName) {}

  bool SectionExists(const String& Section);
  bool ValueExists(const String& Section, const String& Ident);
  virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
  // Decimal, or hexadecimal with "$" or "0x"; Default when missing or not a number.
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  // Any non-zero number is true; written as "1" / "0".
  bool ReadBool(const String& Section, const String& Ident, bool Default);
  void WriteBool(const String& Section, const String& Ident, bool Value);
  // The key names of a section / the section names / the "Name=Value" lines of a
  // section; Strings is cleared first.
  virtual void ReadSection(const String& Section, TStrings* Strings) = 0;
  virtual void ReadSections(TStrings* Strings) = 0;
  virtual void ReadSectionValues(const String& Section, TStrings* Strings) = 0;
  virtual void EraseSection(const String& Section) = 0;
  virtual void DeleteKey(const String& Section, const String& Ident) = 0;
  // Writes pending changes to the file.
  virtual void UpdateFile() = 0;
  const String& FileName() const { return FFileName; }

 protected:
  String FFileName;
};

// Keeps the whole file in memory; changes reach the file with UpdateFile.
class TMemIniFile : public TCustomIniFile {
  ZEL_DECLARE_CLASS(TMemIniFile, TCustomIniFile)
  // Reads FileName when it exists.
  explicit TMemIniFile(const String& FileName);
  ~TMemIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;

  void Clear();
  // The file's lines / replaces the contents with these lines.
  void GetStrings(TStrings* List);
  void SetStrings(TStrings* List);
  // Changes the file name, reading the new file when Reload.
  void Rename(const String& FileName, bool Reload);

 private:
  TStringList* FindSection(const String& Section);
  TStringList* AddSection(const String& Section);
  void LoadValues();
  TStringList FSections;   // objects: the TStringList of each section's lines (owned)
  TStringList FPreamble;   // lines before the first section
  TStringsEncoding FEncoding = seAnsi;
};

// Writes every change to the file at once and reads the file again when it
// changed on disk since it was last read or written.
class TIniFile : public TCustomIniFile {
  ZEL_DECLARE_CLASS(TIniFile, TCustomIniFile)
  explicit TIniFile(const String& FileName);

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;

 private:
  void Refresh();
  void Flush();
  TMemIniFile FStore;
  Int64 FStamp = -1;  // modification time and size of the file as last seen
};
