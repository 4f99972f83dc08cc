// Free routines shared by the syntax editor: byte-order signatures and the four
// text codings of files, code-page conversions chosen by a font character set,
// character classes, case changing, plain-text search, the line counter of the
// text buffer, and the string list of the lexer conditions.
//
// Text inside the system is UTF-16 (String): one character is one unit, and the
// routines that the editor calls "ANSI" take String and work on its units. A
// code page matters only where text becomes bytes (files, streams, clipboard);
// there the charset's code page converts, and the lead-byte tests apply to those
// bytes. The "locale" character classes are the Unicode classes.
//
// Positions are 1-based where a routine takes a string position, 0-based for
// the line starts of CountLines.
#pragma once

#include <vector>

#include "platform/classes/Strings.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Types.h"
#include "platform/win/Clipboard.h"

class TStream;
class TComponent;

// ---- Text codings -----------------------------------------------------------

// The codings of text files, numbered as stored (TSyntMemoStrings::TextCoding).
enum : Byte { tcAnsi = 0, tcUnicodeLE = 1, tcUnicodeBE = 2, tcUTF8 = 3 };

// Reads a byte-order signature at the stream's position: 1 for FF FE, 2 for
// FE FF, 3 for EF BB BF (consumed); otherwise 0 with the position unchanged.
Byte DetectCoding(TStream* Stream);
// Writes the signature of Coding (nothing for 0 or an unknown value).
void WriteSignature(TStream* Stream, Byte Coding);
// Writes Text in Coding. Coding 0 writes bytes of CodePage, or of the Charset's
// code page when CodePage is 0; codings 1..3 write the UTF-16 or UTF-8 form. No
// terminating zero. Write errors of the stream pass on.
void WriteText(const String& Text, TStream* Stream, Byte Coding, Byte Charset, Cardinal CodePage);
// Reads everything from the stream's position to its end in Coding into Text.
// UTF-16 reads an even number of bytes (an odd last byte is left). Answers false
// when reading failed (Text is then left as it was); the caller decides what to
// report. Undecodable bytes become the replacement character U+FFFD.
bool ReadText(String& Text, TStream* Stream, Byte Coding, Byte Charset, Cardinal CodePage);
// Swaps the bytes of each character up to the first zero character.
void SwapByteOrder(String& W);

// ---- Code pages ---------------------------------------------------------------

// Code pages are the platform's numbers (platform/rtl/CodePages.h, which also
// gives CharsetToCodePage): 0 the system ANSI code page, 1 the OEM code page.
// This header does not include it, so that it can stand beside the GDI header.
// True for the double-byte code pages and UTF-8.
bool IsMultiByteCodePage(Cardinal CodePage);
// Bytes of a code page to text and back; characters that the code page lacks
// become "?" (the platform's default character).
void AnsiToWideCP(const AnsiString& S, Cardinal CodePage, String& W);
void WideToAnsiCP(const String& W, Cardinal CodePage, AnsiString& S);
// CodePage 0 means CharsetToCodePage(Charset).
void AnsiToWideCharset(const AnsiString& S, Byte Charset, Cardinal CodePage, String& W);
void WideToAnsiCharset(const String& W, Byte Charset, Cardinal CodePage, AnsiString& S);
void UTF8ToWide(const AnsiString& S, String& W);
void WideToUTF8(const String& W, AnsiString& S);
// Double-byte type of the byte at 1-based Pos of S: 0 single-byte character,
// 1 lead byte, 2 trail byte; 0 for an empty string or a position outside S.
Integer ByteTypeCP(const AnsiString& S, Integer Pos, Cardinal CodePage);
Integer ByteTypeCharset(const AnsiString& S, Integer Pos, Byte Charset);

// ---- Character classes -------------------------------------------------------

// The Unicode classes (space, decimal digit, hexadecimal digit, letter).
bool IsSpaceChar(Char C);
bool IsDigitChar(Char C);
bool IsHexDigitChar(Char C);
bool IsAlphaChar(Char C);
// A letter, a digit or "_".
bool IsWordChar(Char C);
// 10, 11, 12, 13, 133, 8232, 8233.
bool IsLineBreakChar(Char C);
// CR or LF only: the line breaks of the text buffer.
inline bool IsCRLF(Char C) { return C == 13 || C == 10; }
// ASCII letter or "_" / ASCII digit / either (fixed ranges).
inline bool IsIdentLetter(Char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
inline bool IsAsciiDigit(Char C) { return C >= '0' && C <= '9'; }
inline bool IsIdentChar(Char C) { return IsIdentLetter(C) || IsAsciiDigit(C); }
// Pos = 1, Pos > length, or the word-character class changes between S[Pos-1]
// and S[Pos].
bool IsWordBreak(Integer Pos, const String& S);

// ---- Case ---------------------------------------------------------------------

enum TChangeCase { ccNone, ccUpper, ccLower, ccToggle, ccTitle };

// Unicode simple case mapping of one character (ASCII inline, the rest by table).
Char UpCaseCharW(Char C);
Char LowCaseCharW(Char C);
inline Char UpCaseChar(Char C) { return C < 0x80 ? ((C >= 'a' && C <= 'z') ? Char(C - 32) : C) : UpCaseCharW(C); }
inline Char LowCaseChar(Char C) { return C < 0x80 ? ((C >= 'A' && C <= 'Z') ? Char(C + 32) : C) : LowCaseCharW(C); }
inline Word CharToWord(Char C) { return static_cast<Word>(C); }
void ChangeCase(String& S, TChangeCase Mode);
String UpperCaseCopy(const String& S);

// The memo's OnCheckChar: may change whether C counts as a word character.
ZEL_EVENT_TYPE(TCheckCharEvent, u"procedure(Sender: TObject; C: Word; var IsWord: Boolean) of object",
               void(TObject* Sender, Word C, bool& IsWord))

// ---- Plain-text routines ------------------------------------------------------

// 1-based position of Sub in S at or behind Offset (>= 1); 0 when none or Sub empty.
Integer PosFrom(const String& Sub, const String& S, Integer Offset);
// 1-based position of Sub in Text from StartPos, forward or backward; 0 when none.
Integer SearchText(const String& Text, const String& Sub, Integer StartPos, bool Backward, bool IgnoreCase);
// Count characters of Text from 1-based Pos equal the first Count of Sub.
bool CompareAt(const String& Text, const String& Sub, bool IgnoreCase, Integer Pos, Integer Count);
// Skips spaces but not CR or LF; true when Pos has passed the end of S.
bool SkipSpaces(const String& S, Integer& Pos);
// Skips spaces and line breaks; -1 when Pos has passed the end, else the number
// of LF characters passed.
Integer SkipSpacesAndBreaks(const String& S, Integer& Pos);
bool IsBlank(const String& S);
// Number of lines of S (0 for an empty S; a text ending in a break has a last
// empty line; CR LF, CR and LF each break). LineStarts, when given, receives the
// 0-based offset of every line start.
Integer CountLines(const String& S, std::vector<Integer>* LineStarts = nullptr);
// Sets a component-valued field with free notifications kept right; true when
// the field changed.
bool SetComponentRef(TComponent* Owner, TComponent* NewComponent, TComponent*& Field);

// ---- Drawing --------------------------------------------------------------------
// Templates over the platform's TCanvas, so that this header needs no GDI
// declarations of its own (they clash with the code-page header's character
// sets); the caller's unit, which has the canvas, instantiates them.

// Size (width, height) of Count characters of S from 1-based From (Count -1:
// to the end) in the canvas's font, as one line without prefix processing.
template <class TCanvasT>
void TextExtentOf(TCanvasT* Canvas, const String& S, Integer From, Integer Count, TSize& Size) {
  const Integer len = static_cast<Integer>(S.size());
  if (From < 1) From = 1;
  if (Count < 0 || From - 1 + Count > len) Count = len - From + 1 > 0 ? len - From + 1 : 0;
  Size = Canvas->TextExtent(From <= len ? S.substr(static_cast<size_t>(From - 1), static_cast<size_t>(Count)) : String());
}

// Draws S as one line at (X, Y), without prefix processing or clipping; the
// canvas's pen position stays where it was.
template <class TCanvasT>
void DrawTextAt(TCanvasT* Canvas, Integer X, Integer Y, const String& S) {
  const TPoint pen = Canvas->GetPenPos();
  Canvas->TextOut(X, Y, S);
  Canvas->SetPenPos(pen);
}

// The lexer conditions' tag lists: the platform's string list as it is.
class TqStringList : public TStringList {
  ZEL_DECLARE_CLASS(TqStringList, TStringList)
};

// ---- Clipboard ------------------------------------------------------------------

// Registered at unit start: "Borland IDE Block Type" (one byte, the selection
// mode of the copied text; 2 means a column block) and "Rich Text Format".
extern UINT BlockTypeFormat;
extern UINT RTFClipboardFormat;

// Each routine opens and closes the clipboard around its own work; the first
// format stored in an opening empties the clipboard. Begin/EndClipboardUpdate
// bracket several routines into one opening (they nest), so that the block type
// can join the text just put.
void BeginClipboardUpdate();
void EndClipboardUpdate();

// The Unicode text when present, else the ANSI text in the Charset's code page,
// else ''.
void GetClipboardText(Byte Charset, String& S);
// Of the two forms, the ANSI one when it holds fewer "?" (characters that were
// lost in a conversion) than the Unicode one, else the Unicode one.
void GetClipboardTextBest(Byte Charset, String& S);
// Puts S as CF_TEXT (in the Charset's code page) and as CF_UNICODETEXT.
void SetClipboardText(const String& S, Byte Charset);
// Copies Data into a global memory block handed to the clipboard under Format;
// when the clipboard refuses it the block is freed and the error raised.
void WriteClipboardData(UINT Format, const void* Data, Integer Size);
// Copies at most MaxSize bytes of the format's data; 0 when the format is absent.
Integer ReadClipboardData(UINT Format, void* Buffer, Integer MaxSize);
Byte GetClipboardBlockType();
void SetClipboardBlockType(Byte Value);
// Text of a global memory block of format CF_TEXT (zero-terminated bytes of the
// Charset's code page) or CF_UNICODETEXT; '' for a nil handle, a block that
// cannot be locked or another format.
void ClipboardHandleText(HANDLE Handle, UINT Format, Byte Charset, String& S);
// First byte of a global memory block; 0 for nil, an empty block or one that
// cannot be locked.
Byte FirstByteOf(HANDLE Handle);

// Unit start-up: registers the clipboard formats.
void vqStrUtils_Initialize();
