// Form text: the platform's tokenizer for it (TParser) and the converters between
// the text form, the binary form stream and the resource-format binary form.
//
// Characters above 127 come in two styles, one per file by the era of its writer:
// raw bytes of the ANSI code page inside the quotes (single-byte strings of the
// binary form), or #N with the Unicode code (UTF-8 and UTF-16 strings of the binary
// form). The converters keep each string in its own style, so files of either era
// come back unchanged through text and binary. Control characters and the
// apostrophe are always #N. Text read here is Windows-1252, or UTF-8 when it starts
// with a UTF-8 byte-order mark (its characters above 127 count as #N codes); line
// breaks may be LF, CR LF or CR.
#pragma once

#include <string>

#include "platform/classes/Filer.h"

class TStream;

ZEL_DECLARE_EXCEPTION(EParserError, Exception)

// Token kinds of TParser; any other token is the character itself ('=', '(', ...).
constexpr Char toEOF = 0;
constexpr Char toSymbol = 1;
constexpr Char toString = 2;
constexpr Char toInteger = 3;
constexpr Char toFloat = 4;
constexpr Char toWString = 5;

class TParser : public TObject {
  ZEL_DECLARE_CLASS(TParser, TObject)
  // Reads the text from Stream's position to its end.
  explicit TParser(TStream* Stream);

  Char NextToken();
  Char Token() const { return FToken; }
  // Raise EParserError "<message> on line N" unless the current token fits.
  void CheckToken(Char T);
  void CheckTokenSymbol(const String& S);
  [[noreturn]] void Error(const String& Message);
  // Reads hexadecimal digit pairs (white space between them allowed) from just
  // after the current '{' token up to the closing '}', which becomes the current
  // token; the bytes go to Stream.
  void HexToBinary(TStream* Stream);

  String TokenString() const { return FTokenString; }
  String TokenWideString() const { return FTokenString; }
  String TokenComponentIdent();  // a dotted identifier: Form1.Button1
  Int64 TokenInt() const { return FTokenInt; }
  Extended TokenFloat() const { return FTokenFloat; }
  // The float's suffix: 's' (single), 'c' (currency), 'd' (date) or 0.
  Char FloatType() const { return FFloatType; }
  bool TokenSymbolIs(const String& S) const;
  // Of the current string token: whether a character above 127 came as a #N code
  // (or from a UTF-8 text), and whether one came raw from an ANSI text.
  bool TokenHasHighCodes() const { return FHighCodes; }
  bool TokenHasRawHigh() const { return FRawHigh; }
  Integer SourceLine() const { return FSourceLine; }
  // Characters consumed from the text so far (up to the end of the current token).
  Integer SourcePos() const { return static_cast<Integer>(FPos); }

 private:
  void SkipBlanks();
  void ScanString();
  void ScanNumber();
  String FText;
  std::size_t FPos = 0;
  Integer FSourceLine = 1;
  Char FToken = toEOF;
  String FTokenString;
  Int64 FTokenInt = 0;
  Extended FTokenFloat = 0;
  Char FFloatType = 0;
  bool FUtf8 = false;
  bool FHighCodes = false;
  bool FRawHigh = false;
};

enum TStreamOriginalFormat { sofUnknown, sofBinary, sofText };

// What Stream holds from its position: a binary form stream ("TPF0" or the
// resource header), form text, or neither. The position is left unchanged.
TStreamOriginalFormat TestStreamFormat(TStream* Stream);

// Text -> binary form stream (with its signature).
void ObjectTextToBinary(TStream* Input, TStream* Output);
// Binary form stream -> text; CRLF chooses CR LF line breaks instead of LF.
void ObjectBinaryToText(TStream* Input, TStream* Output, bool CRLF = false);
// The resource-format binary (resource header, then the binary form stream).
void ObjectResourceToText(TStream* Input, TStream* Output, bool CRLF = false);
void ObjectTextToResource(TStream* Input, TStream* Output);

// Reads a root from a stream in any of the three forms.
TComponent* ReadComponentAnyFormat(TStream* Stream, TComponent* Instance);
// Reads the RCDATA resource named ResName (binary, resource or text form) into
// Instance; false when there is no such resource.
bool InitComponentRes(const String& ResName, TComponent* Instance);
// As InitComponentRes, raising EResNotFound "Resource %s not found".
TComponent* ReadComponentRes(const String& ResName, TComponent* Instance);
