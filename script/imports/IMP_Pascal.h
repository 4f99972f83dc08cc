// The Pascal run-time library of scripts: Variant type codes, arithmetic and
// trigonometric functions, Inc and Dec, the string routines, Chr and Ord,
// Variant-array functions, text and untyped files, and the console routines
// write, writeln, read and readln.
//
// Everything is registered once into GlobalDefinitions at start-up; the routines
// marked for the language's namespace live in "zelPascalNamespace", which every
// module of the zelPascal language uses without a uses clause. The unit keeps no
// state of its own but the channel over the process's standard input.
//
// Files are UTF-8 on disk. Lines end in a line feed when written; a carriage
// return before it is accepted when read. Every failing file operation raises
// EInOutError with the file's name; reading standard input when it is closed or
// has nothing more to give raises EInOutError too, so a script that reads in a
// loop ends instead of spinning on empty lines.
#pragma once

#include <cstdio>

#include "platform/rtl/Units.h"
#include "script/host/ZEL_DEFINITIONS.h"

// A text file of a script: assigned to a name, opened for reading (Reset) or
// writing (Rewrite, Append), read by lines and characters.
class TZELTextChannel {
 public:
  TZELTextChannel() = default;
  TZELTextChannel(const TZELTextChannel&) = delete;
  TZELTextChannel& operator=(const TZELTextChannel&) = delete;
  ~TZELTextChannel();

  // A channel over the process's standard input (never closed by Close).
  static TZELTextChannel& StdInput();

  void Assign(const String& AFileName);
  void Reset();
  void Rewrite();
  void Append();
  void Flush();
  void Close();
  bool IsOpen() const { return FFile != nullptr; }
  bool Eof();
  bool Eoln();
  bool SeekEof();
  bool SeekEoln();
  // The characters up to the end of the line; the line end stays unread.
  String ReadString();
  // Skips past the next line end.
  void SkipLine();
  void Write(const String& Text);
  void WriteLine();
  const String& FileName() const { return FFileName; }

 private:
  void Open(const char* Mode, bool ForOutput);
  void CheckInput();
  void CheckOutput();
  int Peek();
  [[noreturn]] void Fail(Integer Code, const String& What) const;

  String FFileName;
  FILE* FFile = nullptr;
  bool FOutput = false;
  bool FStd = false;
};

// An untyped file of a script: opened with a record size of 128 bytes.
class TZELUntypedChannel {
 public:
  TZELUntypedChannel() = default;
  TZELUntypedChannel(const TZELUntypedChannel&) = delete;
  TZELUntypedChannel& operator=(const TZELUntypedChannel&) = delete;
  ~TZELUntypedChannel();
  static constexpr Integer RecordSize = 128;
  void Assign(const String& AFileName) { FFileName = AFileName; }
  void Reset();
  void Rewrite();
  void Close();
  bool IsOpen() const { return FFile != nullptr; }
  const String& FileName() const { return FFileName; }

 private:
  String FFileName;
  FILE* FFile = nullptr;
};

// The host object behind a script's file variable between AssignFile and
// CloseFile. FileKind 0 is a text file (TextChannel), 1 an untyped file
// (FileChannel); it is set once, by the constructor.
class TFileWrapper : public TObject {
  ZEL_DECLARE_CLASS(TFileWrapper, TObject)
  explicit TFileWrapper(Byte AFileKind = 0) : FileKind(AFileKind) {}
  TZELTextChannel TextChannel;
  TZELUntypedChannel FileChannel;
  const Byte FileKind;
};

// A known class name for file variables; AssignFile replaces its value.
class TextFile : public TObject {
  ZEL_DECLARE_CLASS(TextFile, TObject)
};

inline constexpr const Char* PascalNamespaceName = u"zelPascalNamespace";

// The wrapper a script value stands for: a live script object of the scripter's
// heap whose instance is a live TFileWrapper; anything else (a number passed
// for a file, a freed object) raises "Incompatible types".
TFileWrapper* FileWrapperOf(TZELBaseScripter* Scripter, const Variant& V);

void InitPascalLibrary();
void DonePascalLibrary();
inline constexpr TUnitInfo ScriptPascalUnit = {"IMP_Pascal", &InitPascalLibrary, &DonePascalLibrary};
