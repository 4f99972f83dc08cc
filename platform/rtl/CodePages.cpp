/*
 * Converts text between UTF-16 strings and byte strings in a numbered code page, and answers
 * related questions about charsets, lead bytes, byte order marks and character case. A conversion
 * first resolves the placeholder code pages through three changeable defaults, then handles 1252,
 * symbol and the UTF-8 and UTF-16 pages directly. Other pages go to iconv through a cache of
 * descriptors shared by the whole process, whose lock is held for the full conversion. If iconv
 * cannot open the page, only ASCII survives and the rest becomes '?'. Case and class functions
 * share one locale object, created on first use.
 */
#include "platform/rtl/CodePages.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

// These three are read on each lookup, so a change takes effect at once. They must hold real code
// page numbers: ResolveCodePage makes one step and would hand back a placeholder such as CP_ACP
// unresolved.
Cardinal DefaultAnsiCodePage = 1252;
Cardinal DefaultOemCodePage = 437;
Cardinal DefaultMacCodePage = 10000;

// Numbers that are not placeholders pass through unchanged, known or not, so a result is no proof
// that the page can be converted; IsValidCodePage tells that.
Cardinal ResolveCodePage(Cardinal CodePage) {
  switch (CodePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return DefaultAnsiCodePage;
    case CP_OEMCP: return DefaultOemCodePage;
    case CP_MACCP: return DefaultMacCodePage;
    default: return CodePage;
  }
}

Cardinal CharsetToCodePage(Byte Charset) {
  switch (Charset) {
    // Fixed at 1252 even when DefaultAnsiCodePage differs, whereas the Mac, OEM and fallback cases
    // follow the changeable defaults.
    case ANSI_CHARSET: return 1252;
    case SYMBOL_CHARSET: return CP_SYMBOL;
    case MAC_CHARSET: return DefaultMacCodePage;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    case OEM_CHARSET: return DefaultOemCodePage;
    default: return DefaultAnsiCodePage;  // DEFAULT_CHARSET and unknown sets
  }
}

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 control
// characters of the same number, as the platform's conversion does.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte 0x00..0xFF, or -1 if 1252 has no such character. The table is searched
// backwards from character to index: U+20AC is entry 0 and gives 0x80, U+0178 is entry 31 and
// gives 0x9F.
int Encode1252(char16_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return C;
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == C) return 0x80 + i;
  return -1;
}

// The iconv name of a code page; empty when there is none to try.
std::string IconvName(Cardinal CP) {
  switch (CP) {
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932:
    case 51932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 20936: return "GB2312";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case CP_UTF7: return "UTF-7";
    default: break;
  }
  // The ISO pages are numbered in step with their parts, so 28605 gives "ISO-8859-15". This test
  // must come before the next one, whose range also covers these numbers.
  if (CP >= 28591 && CP <= 28606) return "ISO-8859-" + std::to_string(CP - 28590);
  // The remaining numbers are only a guess for iconv_open to accept or refuse, for example 1251 as
  // "CP1251".
  if (CP >= 37 && CP < 65000) return "CP" + std::to_string(CP);
  return std::string();
}

// iconv descriptors are opened once per code page and direction and reused under
// one lock (a descriptor holds conversion state and is not safe to share).
class TIconvCache {
 public:
  // Runs F(cd) with the descriptor converting From -> To, or F(nullptr).
  template <class F>
  auto With(Cardinal CP, bool ToUnicode, F&& Fn) {
    // Held while Fn runs, since Fn uses the shared descriptor. Fn must therefore not call With
    // again: the mutex is not recursive and the thread would deadlock.
    std::lock_guard<std::mutex> lock(FLock);
    auto key = std::make_pair(CP, ToUnicode);
    auto it = FMap.find(key);
    if (it == FMap.end()) {
      std::string name = IconvName(CP);
      iconv_t cd = reinterpret_cast<iconv_t>(-1);
      // UTF-16LE is named in full to fix the byte order and keep a byte order mark out of the
      // output; plain "UTF-16" could add one.
      if (!name.empty())
        cd = ToUnicode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
      // A failed open is stored too, as -1, so an unsupported page is looked up once and not tried
      // again on later calls.
      it = FMap.emplace(key, cd).first;
    }
    iconv_t cd = it->second;
    if (cd == reinterpret_cast<iconv_t>(-1)) return Fn(static_cast<iconv_t>(nullptr));
    // The previous user may have stopped in the middle of a shift sequence or character, and that
    // state would garble the start of this text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return Fn(cd);
  }

 private:
  std::mutex FLock;
  std::map<std::pair<Cardinal, bool>, iconv_t> FMap;
};

TIconvCache& Iconvs() {
  static TIconvCache* cache = new TIconvCache;  // lives to process end
  return *cache;
}

// Joins the low byte and then the high byte, so AC 20 gives U+20AC. An odd last byte is dropped.
// The Byte casts stop a negative char from spreading its sign into the upper bits.
String DecodeUtf16LE(const char* P, size_t Bytes) {
  String r;
  r.reserve(Bytes / 2);
  for (size_t i = 0; i + 1 < Bytes; i += 2)
    r += char16_t(Byte(P[i]) | (Byte(P[i + 1]) << 8));
  return r;
}

// One iconv pass; invalid or incomplete input units become Replacement in the
// output and are skipped (InUnit bytes at a time). Returns whether any was replaced.
bool RunIconv(iconv_t CD, const char* In, size_t InLen, size_t InUnit, const char* Replacement,
              size_t ReplacementLen, std::string& Out) {
  bool replaced = false;
  char* inp = const_cast<char*>(In);
  size_t inleft = InLen;
  char buf[4096];
  while (true) {
    char* outp = buf;
    size_t outleft = sizeof buf;
    size_t rc = iconv(CD, inleft ? &inp : nullptr, inleft ? &inleft : nullptr, &outp, &outleft);
    // Saved before the result is examined, because iconv may have converted good units before it
    // stopped. This also puts a replacement at the right place in the output.
    Out.append(buf, size_t(outp - buf));
    if (rc != size_t(-1)) {
      if (inleft == 0) {
        // flush any shift state
        outp = buf;
        outleft = sizeof buf;
        iconv(CD, nullptr, nullptr, &outp, &outleft);
        Out.append(buf, size_t(outp - buf));
        break;
      }
      continue;
    }
    // The output buffer was full, which is no error: iconv has advanced inp and inleft, so the
    // next round goes on from there with an empty buffer.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one unit cannot be converted.
    replaced = true;
    // Copied as raw bytes without conversion, so the caller must supply it already in the target
    // encoding.
    Out.append(Replacement, ReplacementLen);
    // Limited to what is left, so that a truncated last unit cannot make inleft wrap below zero.
    size_t skip = inleft < InUnit ? inleft : InUnit;
    // A high surrogate with its low half is one character: skip both.
    if (InUnit == 2 && skip == 2 && inleft >= 4) {
      // For example U+1F600 arrives as 3D D8 00 DE, read as D83D and DE00, and yields one
      // replacement instead of two.
      unsigned u = Byte(inp[0]) | (Byte(inp[1]) << 8);
      unsigned v = Byte(inp[2]) | (Byte(inp[3]) << 8);
      if (u >= 0xD800 && u < 0xDC00 && v >= 0xDC00 && v < 0xE000) skip = 4;
    }
    inp += skip;
    inleft -= skip;
    if (inleft == 0) break;
  }
  return replaced;
}

}  // namespace

bool IsValidCodePage(Cardinal CodePage) {
  Cardinal cp = ResolveCodePage(CodePage);
  // These pages are converted without iconv and so are valid on any system. For others the test
  // opens the decoding descriptor, which stays cached for later conversions.
  if (cp == 1252 || cp == CP_SYMBOL || cp == CP_UTF8 || cp == CP_UTF16LE || cp == CP_UTF16BE) return true;
  return Iconvs().With(cp, true, [](iconv_t cd) { return cd != nullptr; });
}

String AnsiToString(const AnsiString& S, Cardinal CodePage) {
  Cardinal cp = ResolveCodePage(CodePage);
  String r;
  switch (cp) {
    case 1252:
      r.reserve(S.size());
      for (char c : S) {
        Byte b = Byte(c);
        r += (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : char16_t(b);
      }
      return r;
    case CP_SYMBOL:
      // Symbol fonts keep their glyphs in the private-use block at U+F000.
      r.reserve(S.size());
      for (char c : S) {
        Byte b = Byte(c);
        // Control characters keep their codes and the rest move up, so 0x41 becomes U+F041.
        // StringToAnsi takes the same offset off again.
        r += b < 0x20 ? char16_t(b) : char16_t(0xF000 + b);
      }
      return r;
    case CP_UTF8: return Utf8ToString(S);
    case CP_UTF16LE: return Utf16LEBytesToString(S);
    case CP_UTF16BE: return Utf16BEBytesToString(S);
    default: break;
  }
  std::string out;
  bool ok = Iconvs().With(cp, true, [&](iconv_t cd) {
    if (!cd) return false;
    // The output is UTF-16LE, so the replacement is the two bytes 3F 00. Input is skipped one byte
    // at a time, which lets decoding pick up again at the byte after a bad one.
    RunIconv(cd, S.data(), S.size(), 1, "?\0", 2, out);
    return true;
  });
  if (!ok) {
    // Unknown code page: ASCII stays, every other byte is unknown.
    for (char c : S) r += Byte(c) < 0x80 ? char16_t(c) : u'?';
    return r;
  }
  return DecodeUtf16LE(out.data(), out.size());
}

// Lossy may be null. Otherwise it is set on every call, to true when some character was replaced
// by '?'; the UTF-8 and UTF-16 cases leave it false.
AnsiString StringToAnsi(const String& S, Cardinal CodePage, bool* Lossy) {
  Cardinal cp = ResolveCodePage(CodePage);
  bool lossy = false;
  AnsiString r;
  switch (cp) {
    case 1252:
      r.reserve(S.size());
      for (size_t i = 0; i < S.size(); ++i) {
        int b = Encode1252(S[i]);
        if (b < 0) {
          lossy = true;
          b = '?';
          // one '?' for a whole surrogate pair
          if (S[i] >= 0xD800 && S[i] < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) ++i;
        }
        r += char(b);
      }
      break;
    case CP_SYMBOL:
      for (char16_t c : S) {
        if (c < 0x20) r += char(c);
        else if (c >= 0xF020 && c <= 0xF0FF) r += char(c - 0xF000);
        else if (c < 0x100) r += char(c);  // plain Latin-1 text sent to a symbol font
        else {
          r += '?';
          lossy = true;
        }
      }
      break;
    case CP_UTF8: r = StringToUtf8(S); break;
    case CP_UTF16LE: r = StringToUtf16LEBytes(S); break;
    case CP_UTF16BE: r = StringToUtf16BEBytes(S); break;
    default: {
      AnsiString in = StringToUtf16LEBytes(S);
      bool ok = Iconvs().With(cp, false, [&](iconv_t cd) {
        if (!cd) return false;
        // The input unit is two bytes here, which also turns on the surrogate pair check in
        // RunIconv.
        lossy = RunIconv(cd, in.data(), in.size(), 2, "?", 1, r);
        return true;
      });
      if (!ok) {
        r.clear();
        for (char16_t c : S) {
          if (c < 0x80) {
            r += char(c);
          } else {
            r += '?';
            lossy = true;
          }
        }
      }
    }
  }
  if (Lossy) *Lossy = lossy;
  return r;
}

bool IsDBCSLeadByteEx(Cardinal CodePage, Byte B) {
  switch (ResolveCodePage(CodePage)) {
    // The gap 0xA0..0xDF holds single-byte characters, among them the half-width katakana, so 0x83
    // is a lead byte and 0xB1 is not.
    case 932: return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
    case 936:
    case 949:
    case 950: return B >= 0x81 && B <= 0xFE;
    case 1361: return (B >= 0x84 && B <= 0xD3) || (B >= 0xD8 && B <= 0xDE) || (B >= 0xE0 && B <= 0xF9);
    default: return false;
  }
}

bool IsDBCSLeadByte(Byte B) { return IsDBCSLeadByteEx(CP_ACP, B); }

Integer CodePageMaxCharSize(Cardinal CodePage) {
  switch (ResolveCodePage(CodePage)) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361: return 2;
    case CP_UTF8: return 4;
    case CP_UTF7: return 5;
    case CP_UTF16LE:
    // Counted in bytes: a surrogate pair is two units of two bytes.
    case CP_UTF16BE: return 4;
    default: return 1;
  }
}

// Surrogates need no special care, as each half is written as its own unit. U+20AC becomes AC 20,
// and 20 AC in the big-endian version below.
AnsiString StringToUtf16LEBytes(const String& S) {
  AnsiString r;
  r.reserve(S.size() * 2);
  for (char16_t c : S) {
    r += char(c & 0xFF);
    r += char(c >> 8);
  }
  return r;
}

AnsiString StringToUtf16BEBytes(const String& S) {
  AnsiString r;
  r.reserve(S.size() * 2);
  for (char16_t c : S) {
    r += char(c >> 8);
    r += char(c & 0xFF);
  }
  return r;
}

String Utf16LEBytesToString(const AnsiString& Bytes) { return DecodeUtf16LE(Bytes.data(), Bytes.size()); }

String Utf16BEBytesToString(const AnsiString& Bytes) {
  String r;
  r.reserve(Bytes.size() / 2);
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    r += char16_t((Byte(Bytes[i]) << 8) | Byte(Bytes[i + 1]));
  return r;
}

// Null or short data gives bomNone and length 0, since pointer and size are tested before any byte
// is read. BOMLength may be null; otherwise it receives the number of bytes to skip before the
// text.
TBOMKind DetectBOM(const void* Data, size_t Size, size_t* BOMLength) {
  const Byte* p = static_cast<const Byte*>(Data);
  TBOMKind k = bomNone;
  size_t len = 0;
  if (p && Size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    k = bomUTF8;
    len = 3;
  } else if (p && Size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    k = bomUTF16LE;
    len = 2;
  } else if (p && Size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    k = bomUTF16BE;
    len = 2;
  }
  if (BOMLength) *BOMLength = len;
  return k;
}

AnsiString BOMBytes(TBOMKind Kind) {
  switch (Kind) {
    case bomUTF16LE: return AnsiString(reinterpret_cast<const char*>(BOM_UTF16LE), 2);
    case bomUTF16BE: return AnsiString(reinterpret_cast<const char*>(BOM_UTF16BE), 2);
    case bomUTF8: return AnsiString(reinterpret_cast<const char*>(BOM_UTF8), 3);
    default: return AnsiString();
  }
}

// ---------------------------------------------------------------------------
// Character classes through the C library's Unicode tables (the built-in C.UTF-8
// locale), independent of the process locale. Without that locale the classes
// fall back to ASCII and Latin-1.

namespace {

// Built once, on first use. A null result is kept as well, and it is what sends the functions
// below to their Latin-1 rules.
locale_t UnicodeLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return loc;
}

bool Latin1Alpha(char32_t C) {
  // 0xD7 and 0xF7 are the multiplication and division signs in the middle of the letters. The
  // three single codes are letters that lie outside the ranges.
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xFF && C != 0xD7 && C != 0xF7) ||
         C == 0xAA || C == 0xB5 || C == 0xBA;
}

char32_t MapUpper(char32_t C) {
  if (locale_t l = UnicodeLocale()) return char32_t(towupper_l(wint_t(C), l));
  if ((C >= 'a' && C <= 'z') || (C >= 0xE0 && C <= 0xFE && C != 0xF7)) return C - 32;
  // The capital of this letter lies outside Latin-1, so the usual distance of 32 does not hold.
  if (C == 0xFF) return 0x178;
  return C;
}

char32_t MapLower(char32_t C) {
  if (locale_t l = UnicodeLocale()) return char32_t(towlower_l(wint_t(C), l));
  if ((C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7)) return C + 32;
  return C;
}

// Applies Fn to whole characters, joining surrogate pairs first, and returns a string of the same
// length, so positions in S stay valid in the result.
template <class Map>
String MapString(const String& S, Map Fn) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char16_t c = S[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) {
      // D801 DC28 gives 0x10000 + 0x400 + 0x28 = U+10428. Its capital U+10400 is split below into
      // D801 DC00.
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(S[i + 1]) - 0xDC00);
      char32_t m = Fn(cp);
      if (m < 0x10000 || m > 0x10FFFF) m = cp;  // a mapping never changes the length
      m -= 0x10000;
      r += char16_t(0xD800 + (m >> 10));
      r += char16_t(0xDC00 + (m & 0x3FF));
      ++i;
      continue;
    }
    char32_t m = Fn(char32_t(c));
    // Keeps the original unit if the mapped value would need two units or is a surrogate, so an
    // unpaired half passes through unchanged.
    r += (m < 0x10000 && !(m >= 0xD800 && m < 0xE000)) ? char16_t(m) : c;
  }
  return r;
}

}  // namespace

bool IsCharAlpha(Char C) {
  if (locale_t l = UnicodeLocale()) return iswalpha_l(wint_t(C), l) != 0;
  return Latin1Alpha(C);
}

bool IsCharAlphaNumeric(Char C) {
  if (locale_t l = UnicodeLocale()) return iswalnum_l(wint_t(C), l) != 0;
  return Latin1Alpha(C) || (C >= u'0' && C <= u'9');
}

bool IsCharUpper(Char C) {
  if (locale_t l = UnicodeLocale()) return iswupper_l(wint_t(C), l) != 0;
  // Without the locale, a letter is upper case if lowering changes it. Letters with no partner in
  // these rules, such as U+00DF and U+00AA, are neither upper nor lower.
  return Latin1Alpha(C) && MapLower(C) != C;
}

bool IsCharLower(Char C) {
  if (locale_t l = UnicodeLocale()) return iswlower_l(wint_t(C), l) != 0;
  return Latin1Alpha(C) && MapUpper(C) != C;
}

Char CharUpper(Char C) {
  // Half of a pair has no case by itself; the string overloads below are the ones that map
  // characters above U+FFFF.
  if (C >= 0xD800 && C < 0xE000) return C;
  char32_t m = MapUpper(C);
  return m < 0x10000 ? Char(m) : C;
}

Char CharLower(Char C) {
  if (C >= 0xD800 && C < 0xE000) return C;
  char32_t m = MapLower(C);
  return m < 0x10000 ? Char(m) : C;
}

String CharUpper(const String& S) { return MapString(S, MapUpper); }
String CharLower(const String& S) { return MapString(S, MapLower); }
