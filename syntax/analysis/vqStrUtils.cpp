/*
 * Holds stateless helpers on UTF-16 strings together with conversions to and from bytes for files
 * and the clipboard. A file is read by letting DetectCoding consume the signature and then handing
 * its answer to ReadText, which decodes what is left; writing runs WriteSignature before
 * WriteText. Clipboard work shares two variables, the nesting depth and whether the current
 * opening has already emptied the old contents, so routines called between BeginClipboardUpdate
 * and EndClipboardUpdate add their formats to one opening. The registered format numbers are 0
 * until vqStrUtils_Initialize has run.
 */
#include "syntax/analysis/vqStrUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/classes/Persistent.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(TqStringList, u"vqStrUtils")

// ---- Character classes -------------------------------------------------------

namespace {

// First code of each run of ten decimal digits (Unicode category Nd) in the
// basic multilingual plane. glibc counts only 0..9 as digits and puts the other
// scripts' digits among the letters, so the digit class comes from here.
constexpr Char kDigitRuns[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
    0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946,
    0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0,
    0xA9F0, 0xAA50, 0xABF0, 0xFF10};

}  // namespace

bool IsDigitChar(Char C) {
  if (C < 0x80) return IsAsciiDigit(C);
  // Each entry stands for ten consecutive codes: 0x0665 is found in the run from 0x0660, which
  // ends at 0x0669.
  for (Char run : kDigitRuns)
    if (C >= run && C < run + 10) return true;
  return false;
}

// CR and LF count as spaces here (9 to 13), so a caller that must stay on its line has to test for
// them itself, as SkipSpaces does.
bool IsSpaceChar(Char C) {
  if (C < 0x80) return C == ' ' || (C >= 9 && C <= 13);
  switch (C) {  // Unicode White_Space
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return C >= 0x2000 && C <= 0x200A;
  }
}

bool IsHexDigitChar(Char C) {
  return IsAsciiDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

bool IsAlphaChar(Char C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
  // Taking the digits out keeps letters and digits disjoint beyond ASCII too.
  return IsCharAlpha(C) && !IsDigitChar(C);
}

bool IsWordChar(Char C) { return C == '_' || IsAlphaChar(C) || IsDigitChar(C); }

bool IsLineBreakChar(Char C) {
  return (C >= 10 && C <= 13) || C == 133 || C == 8232 || C == 8233;
}

bool IsWordBreak(Integer Pos, const String& S) {
  if (Pos <= 1 || Pos > static_cast<Integer>(S.size())) return true;
  // Compares the character at Pos with the one before it. In "ab cd", position 3 sets the space
  // against "b" and is a break; position 2 sets "b" against "a" and is not.
  return IsWordChar(S[Pos - 1]) != IsWordChar(S[Pos - 2]);
}

// ---- Case ---------------------------------------------------------------------

Char UpCaseCharW(Char C) { return CharUpper(C); }

Char LowCaseCharW(Char C) { return CharLower(C); }

// Works in place, one unit for one unit, so the length and all positions in S stay valid.
void ChangeCase(String& S, TChangeCase Mode) {
  switch (Mode) {
    case ccNone:
      break;
    case ccUpper:
      for (Char& c : S) c = UpCaseChar(c);
      break;
    case ccLower:
      for (Char& c : S) c = LowCaseChar(c);
      break;
    case ccToggle:
      for (Char& c : S) {
        // A character that upper-casing changes was lower case; any other is lowered instead. One
        // without case comes back unchanged from both.
        Char u = UpCaseChar(c);
        c = (u != c) ? u : LowCaseChar(c);
      }
      break;
    case ccTitle:
      // Only the first character is touched; the rest keeps its case, so "hELLO" becomes "HELLO".
      if (!S.empty()) S[0] = UpCaseChar(S[0]);
      break;
  }
}

String UpperCaseCopy(const String& S) {
  String r = S;
  ChangeCase(r, ccUpper);
  return r;
}

// ---- Plain-text routines ------------------------------------------------------

Integer PosFrom(const String& Sub, const String& S, Integer Offset) {
  // The guard on Offset also keeps Offset - 1 from wrapping to a huge unsigned value. An Offset
  // beyond the end needs no test, since find then reports nothing.
  if (Sub.empty() || Offset < 1) return 0;
  auto at = S.find(Sub, static_cast<size_t>(Offset - 1));
  return at == String::npos ? 0 : static_cast<Integer>(at) + 1;
}

Integer SearchText(const String& Text, const String& Sub, Integer StartPos, bool Backward, bool IgnoreCase) {
  const Integer len = static_cast<Integer>(Text.size());
  const Integer sub = static_cast<Integer>(Sub.size());
  if (len == 0) return 0;
  if (StartPos >= len) StartPos = len - 1;
  if (StartPos < 0) StartPos = 1;
  auto matchesAt = [&](Integer P) {
    // Rejects positions where Sub would stick out of Text, so the loops below may start anywhere
    // without reading outside. With 5 characters and a Sub of 2, position 4 still fits (4 + 2 - 1
    // = 5) and position 5 does not.
    if (P < 1 || P + sub - 1 > len) return false;
    for (Integer k = 0; k < sub; ++k) {
      Char a = Text[P - 1 + k], b = Sub[k];
      if (IgnoreCase) {
        a = UpCaseChar(a);
        b = UpCaseChar(b);
      }
      if (a != b) return false;
    }
    return true;
  };
  if (Backward) {
    for (Integer P = StartPos; P >= 1; --P)
      if (matchesAt(P)) return P;
    return 0;
  }
  for (Integer P = StartPos; P <= len - sub + 1; ++P)
    if (matchesAt(P)) return P;
  return 0;
}

bool CompareAt(const String& Text, const String& Sub, bool IgnoreCase, Integer Pos, Integer Count) {
  if (Pos < 1 || Count < 0) return false;
  // Beyond either string the compared stretches are cut short, as the locale
  // comparison of two lengths does: they are equal only when both are cut alike.
  const size_t from = static_cast<size_t>(Pos - 1);
  String a = from < Text.size() ? Text.substr(from, static_cast<size_t>(Count)) : String();
  String b = Sub.substr(0, static_cast<size_t>(Count));
  // With Text "abc", Pos 3 and Count 2, the stretch is "c": Sub "cd" gives two characters and
  // differs, while Sub "c" is cut to the same length and matches.
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    Char x = a[k], y = b[k];
    if (IgnoreCase) {
      x = UpCaseChar(x);
      y = UpCaseChar(y);
    }
    if (x != y) return false;
  }
  return true;
}

// Stops at CR or LF although both are space characters; other breaks, such as a form feed, are
// passed over. Pos is moved in place, and a value below 1 is raised to 1 first.
bool SkipSpaces(const String& S, Integer& Pos) {
  const Integer len = static_cast<Integer>(S.size());
  if (Pos < 1) Pos = 1;
  while (Pos <= len && IsSpaceChar(S[Pos - 1]) && !IsCRLF(S[Pos - 1])) ++Pos;
  return Pos > len;
}

Integer SkipSpacesAndBreaks(const String& S, Integer& Pos) {
  const Integer len = static_cast<Integer>(S.size());
  if (Pos < 1) Pos = 1;
  Integer lf = 0;
  while (Pos <= len && IsSpaceChar(S[Pos - 1])) {
    // Counting LF alone makes a CR LF pair one break; a lone CR is skipped without being counted.
    if (S[Pos - 1] == 10) ++lf;
    ++Pos;
  }
  // Reaching the end hides the count: a space, CR LF and "x" give 1, but the same text without the
  // "x" gives -1.
  return Pos > len ? -1 : lf;
}

bool IsBlank(const String& S) {
  // An empty string counts as blank.
  return std::all_of(S.begin(), S.end(), [](Char c) { return IsSpaceChar(c); });
}

// One pass over the text. For "a", CR, LF, "b", CR the starts are 0, 3 and 5 and the answer is 3:
// the last start equals the text length and belongs to the empty last line.
Integer CountLines(const String& S, std::vector<Integer>* LineStarts) {
  if (LineStarts) LineStarts->clear();
  if (S.empty()) return 0;
  Integer count = 1;
  if (LineStarts) LineStarts->push_back(0);
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    if (c == 13) {
      // Steps onto the LF of a pair, so that it is not counted again and the next line starts
      // behind it.
      if (i + 1 < n && S[i + 1] == 10) ++i;
    } else if (c != 10) {
      continue;
    }
    ++count;
    if (LineStarts) LineStarts->push_back(static_cast<Integer>(i + 1));
  }
  return count;
}

// Field is a reference to the owner's own variable and is changed in place. The old component is
// still called here, so Field must be null or point to a living component; the free notification
// is what gives Owner the chance to clear it in time.
bool SetComponentRef(TComponent* Owner, TComponent* NewComponent, TComponent*& Field) {
  if (NewComponent == Field || !Owner) return false;
  if (Field) Field->RemoveFreeNotification(Owner);
  Field = NewComponent;
  if (NewComponent) NewComponent->FreeNotification(Owner);
  return true;
}

// ---- Code pages ---------------------------------------------------------------

bool IsMultiByteCodePage(Cardinal CodePage) { return CodePageMaxCharSize(ResolveCodePage(CodePage)) > 1; }

void AnsiToWideCP(const AnsiString& S, Cardinal CodePage, String& W) { W = AnsiToString(S, CodePage); }

void WideToAnsiCP(const String& W, Cardinal CodePage, AnsiString& S) { S = StringToAnsi(W, CodePage); }

void AnsiToWideCharset(const AnsiString& S, Byte Charset, Cardinal CodePage, String& W) {
  AnsiToWideCP(S, CodePage ? CodePage : CharsetToCodePage(Charset), W);
}

void WideToAnsiCharset(const String& W, Byte Charset, Cardinal CodePage, AnsiString& S) {
  WideToAnsiCP(W, CodePage ? CodePage : CharsetToCodePage(Charset), S);
}

void UTF8ToWide(const AnsiString& S, String& W) { W = Utf8ToString(S); }

void WideToUTF8(const String& W, AnsiString& S) { S = StringToUtf8(W); }

// The value of a byte alone does not settle its type, because a trail byte may lie in the
// lead-byte range. The routine therefore counts the unbroken run of lead-range bytes before Pos; a
// byte outside that range ends a character, so pairs are counted from there. An odd run means that
// the byte before Pos opens a pair. With three lead-range bytes in a row, position 2 has a run of
// 1 and is a trail byte, and position 3 has a run of 2 and is a lead byte again.
Integer ByteTypeCP(const AnsiString& S, Integer Pos, Cardinal CodePage) {
  if (S.empty() || Pos < 1 || Pos > static_cast<Integer>(S.size())) return 0;
  const Cardinal cp = ResolveCodePage(CodePage);
  auto lead = [&](Integer P) { return IsDBCSLeadByteEx(cp, static_cast<Byte>(S[P - 1])); };
  if (Pos == 1) return lead(1) ? 1 : 0;
  Integer n = 0;
  for (Integer p = Pos - 1; p >= 1 && lead(p); --p) ++n;
  if (n % 2 == 1) return 2;
  return lead(Pos) ? 1 : 0;
}

Integer ByteTypeCharset(const AnsiString& S, Integer Pos, Byte Charset) {
  return ByteTypeCP(S, Pos, CharsetToCodePage(Charset));
}

// ---- Codings and streams -------------------------------------------------------

Byte DetectCoding(TStream* Stream) {
  const Int64 start = Stream->GetPosition();
  if (Stream->GetSize() - start < 2) return 0;
  unsigned char b[3] = {0, 0, 0};
  Integer got = Stream->Read(b, 2);
  if (got == 2) {
    if (b[0] == 0xFF && b[1] == 0xFE) return tcUnicodeLE;
    if (b[0] == 0xFE && b[1] == 0xFF) return tcUnicodeBE;
    if (b[0] == 0xEF && b[1] == 0xBB) {
      // The third byte is read only after EF BB, so a two-byte signature leaves the stream exactly
      // behind itself.
      got += Stream->Read(b + 2, 1);
      if (got == 3 && b[2] == 0xBF) return tcUTF8;
    }
  }
  // No signature matched: the bytes read belong to the text and must be there for the next read.
  Stream->Seek(start, soBeginning);
  return 0;
}

void WriteSignature(TStream* Stream, Byte Coding) {
  static const unsigned char le[] = {0xFF, 0xFE}, be[] = {0xFE, 0xFF}, u8[] = {0xEF, 0xBB, 0xBF};
  switch (Coding) {
    case tcUnicodeLE: Stream->WriteBuffer(le, 2); break;
    case tcUnicodeBE: Stream->WriteBuffer(be, 2); break;
    case tcUTF8: Stream->WriteBuffer(u8, 3); break;
    default: break;
  }
}

void SwapByteOrder(String& W) {
  for (Char& c : W) {
    if (c == 0) break;
    // The cast drops what the left shift pushed above 16 bits: 0xFEFF becomes 0xFFFE.
    c = static_cast<Char>((c >> 8) | (c << 8));
  }
}

// Converts the whole text in memory first and then writes it in one call, without a signature. An
// empty text writes nothing.
void WriteText(const String& Text, TStream* Stream, Byte Coding, Byte Charset, Cardinal CodePage) {
  std::string bytes;
  switch (Coding) {
    case tcUnicodeLE:
      bytes = StringToUtf16LEBytes(Text);
      break;
    case tcUnicodeBE: {
      bytes = StringToUtf16BEBytes(Text);
      break;
    }
    case tcUTF8:
      WideToUTF8(Text, bytes);
      break;
    default:
      WideToAnsiCharset(Text, Charset, CodePage, bytes);
      break;
  }
  if (!bytes.empty()) {
    // The stream takes its count as a signed 32-bit Integer, so a larger size would not survive
    // the cast below.
    if (bytes.size() > 0x7FFFFFFF) throw EWriteError(u"Stream write error");
    Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }
}

// Decodes into a local string that is moved into Text as the last step, which is why a failure
// leaves Text alone. The stream's position is not put back after a failure.
bool ReadText(String& Text, TStream* Stream, Byte Coding, Byte Charset, Cardinal CodePage) {
  try {
    const Int64 left = Stream->GetSize() - Stream->GetPosition();
    if (left < 0 || left > 0x7FFFFFFF) return false;
    Integer count = static_cast<Integer>(left);
    // Clearing the lowest bit rounds down to whole UTF-16 units: 7 bytes left means 6 are read.
    if (Coding == tcUnicodeLE || Coding == tcUnicodeBE) count &= ~1;
    std::string bytes(static_cast<size_t>(count), '\0');
    if (count > 0) Stream->ReadBuffer(bytes.data(), count);  // raises on a short read
    String result;
    switch (Coding) {
      case tcUnicodeLE:
        result = Utf16LEBytesToString(bytes);
        break;
      case tcUnicodeBE:
        result = Utf16BEBytesToString(bytes);
        break;
      case tcUTF8:
        UTF8ToWide(bytes, result);
        break;
      default:
        AnsiToWideCharset(bytes, Charset, CodePage, result);
        break;
    }
    Text = std::move(result);
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Clipboard ------------------------------------------------------------------

UINT BlockTypeFormat = 0;
UINT RTFClipboardFormat = 0;

// Registering a name that is already known to the system gives the same number again, which lets
// separate programs exchange these formats. Must run before the block type is read or written.
void vqStrUtils_Initialize() {
  BlockTypeFormat = RegisterClipboardFormat(u"Borland IDE Block Type");
  RTFClipboardFormat = RegisterClipboardFormat(u"Rich Text Format");
}

namespace {

// Number of openings not yet closed; the real clipboard is opened when it leaves 0 and closed when
// it returns there.
Integer ClipboardDepth = 0;
// Whether the current outermost opening has already dropped the old contents; BeginClipboardUpdate
// resets it.
bool ClipboardEmptied = false;

// One opening of the clipboard (nested openings share the outermost one).
struct TClipboardScope {
  // When opening fails this throws before the depth is raised, and the destructor of the
  // unfinished object does not run, so the count stays balanced.
  TClipboardScope() { BeginClipboardUpdate(); }
  ~TClipboardScope() { EndClipboardUpdate(); }
  // A copy would end the same opening twice.
  TClipboardScope(const TClipboardScope&) = delete;
  TClipboardScope& operator=(const TClipboardScope&) = delete;
  // Before the first format of an opening: the old contents go.
  static void Adding() {
    // Emptying waits for the first store, so an opening that only reads leaves the clipboard as it
    // was, and a second format does not wipe out the first.
    if (!ClipboardEmptied) {
      EmptyClipboard();
      ClipboardEmptied = true;
    }
  }
};

// Bytes of a global memory block; false when it cannot be locked.
bool BlockBytes(HANDLE Handle, std::string& Bytes) {
  Bytes.clear();
  if (!Handle) return false;
  const void* p = GlobalLock(Handle);
  if (!p) return false;
  // GlobalSize may exceed the size that was asked for at allocation, so the copy can carry extra
  // bytes at its end; the text reader cuts at the first zero for that reason.
  Bytes.assign(static_cast<const char*>(p), GlobalSize(Handle));
  GlobalUnlock(Handle);
  return true;
}

// Needs an open clipboard, which the callers ensure with a TClipboardScope. The memory is obtained
// before the old contents are emptied, so running out of memory does not cost the user the
// clipboard.
void PutBlock(UINT Format, const void* Data, size_t Size) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
  if (!mem) throw EOutOfMemory(u"Out of memory");
  if (void* p = GlobalLock(mem)) {
    if (Size) std::memcpy(p, Data, Size);
    GlobalUnlock(mem);
  }
  TClipboardScope::Adding();
  // After a successful call the system owns the block and it must not be freed here; only a
  // refused block is still ours to free.
  if (!SetClipboardData(Format, mem)) {
    GlobalFree(mem);
    throw EOSError(u"Cannot set the clipboard data");
  }
}

Integer CountOf(const String& S, Char C) { return static_cast<Integer>(std::count(S.begin(), S.end(), C)); }

}  // namespace

void BeginClipboardUpdate() {
  if (ClipboardDepth == 0) {
    if (!OpenClipboard(nullptr)) throw EOSError(u"Cannot open clipboard");
    ClipboardEmptied = false;
  }
  // Reached only when the clipboard is open, so a failed opening needs no matching
  // EndClipboardUpdate.
  ++ClipboardDepth;
}

void EndClipboardUpdate() {
  // A surplus call is ignored instead of taking the depth below zero.
  if (ClipboardDepth == 0) return;
  if (--ClipboardDepth == 0) CloseClipboard();
}

void ClipboardHandleText(HANDLE Handle, UINT Format, Byte Charset, String& S) {
  S.clear();
  std::string bytes;
  if ((Format != CF_TEXT && Format != CF_UNICODETEXT) || !BlockBytes(Handle, bytes)) return;
  if (Format == CF_TEXT) {
    // Without a zero, find gives the largest size_t and the minimum keeps the full size. Cutting
    // before the conversion keeps bytes behind the terminator from being decoded.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    AnsiToWideCharset(bytes, Charset, 0, S);
  } else {
    S = Utf16LEBytesToString(bytes);
    S.resize(std::min(S.size(), S.find(Char(0))));
  }
}

Byte FirstByteOf(HANDLE Handle) {
  std::string bytes;
  return (BlockBytes(Handle, bytes) && !bytes.empty()) ? static_cast<Byte>(bytes[0]) : 0;
}

// The handles belong to the clipboard and are good only while it is open, so the text is copied
// out within the scope and the handles are never freed.
void GetClipboardText(Byte Charset, String& S) {
  TClipboardScope scope;
  if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    ClipboardHandleText(GetClipboardData(CF_UNICODETEXT), CF_UNICODETEXT, Charset, S);
  else if (IsClipboardFormatAvailable(CF_TEXT))
    ClipboardHandleText(GetClipboardData(CF_TEXT), CF_TEXT, Charset, S);
  else
    S.clear();
}

void GetClipboardTextBest(Byte Charset, String& S) {
  TClipboardScope scope;
  String ansi, wide;
  if (IsClipboardFormatAvailable(CF_TEXT)) ClipboardHandleText(GetClipboardData(CF_TEXT), CF_TEXT, Charset, ansi);
  if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    ClipboardHandleText(GetClipboardData(CF_UNICODETEXT), CF_UNICODETEXT, Charset, wide);
  S = CountOf(ansi, u'?') < CountOf(wide, u'?') ? ansi : wide;
}

void SetClipboardText(const String& S, Byte Charset) {
  TClipboardScope scope;
  AnsiString bytes;
  WideToAnsiCharset(S, Charset, 0, bytes);
  // Both forms include their terminating zero: "ab" in a single-byte code page takes 3 bytes here
  // and 6 as UTF-16 below. The shared scope lets the second form join the first.
  PutBlock(CF_TEXT, bytes.c_str(), bytes.size() + 1);
  PutBlock(CF_UNICODETEXT, S.c_str(), (S.size() + 1) * sizeof(Char));
}

void WriteClipboardData(UINT Format, const void* Data, Integer Size) {
  TClipboardScope scope;
  PutBlock(Format, Data, static_cast<size_t>(std::max(Size, 0)));
}

Integer ReadClipboardData(UINT Format, void* Buffer, Integer MaxSize) {
  TClipboardScope scope;
  std::string bytes;
  if (!IsClipboardFormatAvailable(Format) || !BlockBytes(GetClipboardData(Format), bytes)) return 0;
  // A negative MaxSize counts as 0. The answer follows the block's size, which may be larger than
  // what the writer stored.
  const Integer n = static_cast<Integer>(std::min<size_t>(bytes.size(), static_cast<size_t>(std::max(MaxSize, 0))));
  if (n) std::memcpy(Buffer, bytes.data(), static_cast<size_t>(n));
  return n;
}

Byte GetClipboardBlockType() {
  Byte b = 0;
  // A stored 0 and a missing format give the same answer.
  return ReadClipboardData(BlockTypeFormat, &b, 1) == 1 ? b : 0;
}

// Called on its own, this empties the clipboard, including text put there just before; to keep
// both, call it and SetClipboardText within one BeginClipboardUpdate and EndClipboardUpdate pair.
void SetClipboardBlockType(Byte Value) { WriteClipboardData(BlockTypeFormat, &Value, 1); }
