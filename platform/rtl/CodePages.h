// Code pages, font character sets, byte-order marks and Unicode character classes.
//
// "ANSI" text is bytes of a code page. Windows-1252 (the default ANSI code page)
// and the symbol page are converted with built-in tables; UTF-8 and UTF-16 by
// hand; every other code page through iconv. Characters that a code page lacks
// become '?', as the platform's conversion with its default character does; bytes
// that are no character of the code page become '?' too.
#pragma once

#include <cstddef>

#include "platform/rtl/System.h"

// Code-page numbers. CP_ACP and CP_OEMCP stand for the current defaults.
constexpr Cardinal CP_ACP = 0;
constexpr Cardinal CP_OEMCP = 1;
constexpr Cardinal CP_MACCP = 2;
constexpr Cardinal CP_THREAD_ACP = 3;
constexpr Cardinal CP_SYMBOL = 42;
constexpr Cardinal CP_UTF16LE = 1200;
constexpr Cardinal CP_UTF16BE = 1201;
constexpr Cardinal CP_UTF7 = 65000;
constexpr Cardinal CP_UTF8 = 65001;

// The code pages that CP_ACP/CP_THREAD_ACP, CP_OEMCP and CP_MACCP stand for. Set
// once at start-up if another system code page is wanted.
extern Cardinal DefaultAnsiCodePage;  // 1252
extern Cardinal DefaultOemCodePage;   // 437
extern Cardinal DefaultMacCodePage;   // 10000
// CP_ACP, CP_OEMCP, CP_MACCP, CP_THREAD_ACP -> the code page they stand for.
Cardinal ResolveCodePage(Cardinal CodePage);

// Font character sets.
constexpr Byte ANSI_CHARSET = 0;
constexpr Byte DEFAULT_CHARSET = 1;
constexpr Byte SYMBOL_CHARSET = 2;
constexpr Byte MAC_CHARSET = 77;
constexpr Byte SHIFTJIS_CHARSET = 128;
constexpr Byte HANGEUL_CHARSET = 129;
constexpr Byte HANGUL_CHARSET = 129;
constexpr Byte JOHAB_CHARSET = 130;
constexpr Byte GB2312_CHARSET = 134;
constexpr Byte CHINESEBIG5_CHARSET = 136;
constexpr Byte GREEK_CHARSET = 161;
constexpr Byte TURKISH_CHARSET = 162;
constexpr Byte VIETNAMESE_CHARSET = 163;
constexpr Byte HEBREW_CHARSET = 177;
constexpr Byte ARABIC_CHARSET = 178;
constexpr Byte BALTIC_CHARSET = 186;
constexpr Byte RUSSIAN_CHARSET = 204;
constexpr Byte THAI_CHARSET = 222;
constexpr Byte EASTEUROPE_CHARSET = 238;
constexpr Byte OEM_CHARSET = 255;

// The code page of a font character set: DEFAULT_CHARSET gives the default ANSI
// code page, SYMBOL_CHARSET CP_SYMBOL (42), an unknown set the default ANSI page.
Cardinal CharsetToCodePage(Byte Charset);

// Bytes of CodePage to UTF-16.
String AnsiToString(const AnsiString& S, Cardinal CodePage = CP_ACP);
// UTF-16 to bytes of CodePage. Lossy (when given) is set when some character had
// no byte form and became '?'. A code page that cannot be converted at all gives
// every non-ASCII character as '?'.
AnsiString StringToAnsi(const String& S, Cardinal CodePage = CP_ACP, bool* Lossy = nullptr);
// Whether the code page can be converted here.
bool IsValidCodePage(Cardinal CodePage);

// Double-byte code pages (932, 936, 949, 950, 1361): whether B starts a
// two-byte character. False for every other code page.
bool IsDBCSLeadByteEx(Cardinal CodePage, Byte B);
bool IsDBCSLeadByte(Byte B);  // in the default ANSI code page
// The longest character of the code page in bytes: 1, 2 for the double-byte
// pages, 4 for UTF-8.
Integer CodePageMaxCharSize(Cardinal CodePage);

// UTF-16 and UTF-8 as bytes (no byte-order mark written or expected).
AnsiString StringToUtf16LEBytes(const String& S);
AnsiString StringToUtf16BEBytes(const String& S);
// An odd last byte is ignored.
String Utf16LEBytesToString(const AnsiString& Bytes);
String Utf16BEBytesToString(const AnsiString& Bytes);
inline AnsiString StringToUtf8Bytes(const String& S) { return StringToUtf8(S); }
inline String Utf8BytesToString(const AnsiString& Bytes) { return Utf8ToString(Bytes); }

// Byte-order marks. The kinds keep the numbers text files store for their coding.
enum TBOMKind : Byte { bomNone = 0, bomUTF16LE = 1, bomUTF16BE = 2, bomUTF8 = 3 };
inline constexpr Byte BOM_UTF16LE[2] = {0xFF, 0xFE};
inline constexpr Byte BOM_UTF16BE[2] = {0xFE, 0xFF};
inline constexpr Byte BOM_UTF8[3] = {0xEF, 0xBB, 0xBF};
// The mark at the start of Data and its length in bytes (0 for bomNone).
TBOMKind DetectBOM(const void* Data, size_t Size, size_t* BOMLength = nullptr);
// The mark's bytes ('' for bomNone).
AnsiString BOMBytes(TBOMKind Kind);

// Unicode character classes and simple case mapping (one UTF-16 unit; the string
// forms also map characters outside the basic plane). Mapping a string never
// changes its length, so offsets found in a mapped copy hold in the original.
bool IsCharAlpha(Char C);
bool IsCharAlphaNumeric(Char C);
bool IsCharUpper(Char C);
bool IsCharLower(Char C);
Char CharUpper(Char C);
Char CharLower(Char C);
String CharUpper(const String& S);
String CharLower(const String& S);
