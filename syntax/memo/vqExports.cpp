// Plain-text and RTF export of a memo's text, by chunks of equal style.
#include "syntax/memo/vqExports.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Clipboard.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqSyntMemo.h"

ZEL_IMPLEMENT_CLASS(TPlainTextSyntExport, u"vqExports")
ZEL_IMPLEMENT_CLASS(TBaseFormattedExport, u"vqExports")
ZEL_IMPLEMENT_CLASS(TRTFSyntExport, u"vqExports")

namespace {
String IntText(Integer V) { return IntToStr(V); }
}  // namespace

// ---- Plain text --------------------------------------------------------------------

TPlainTextSyntExport::TPlainTextSyntExport(TComponent* AOwner) : TComponent(AOwner) {}
// Goes through the setter so that the link to the memo is undone as well.
TPlainTextSyntExport::~TPlainTextSyntExport() { SetSyntMemo(nullptr); }

void TPlainTextSyntExport::RegisterMembers() {
  Published<TPlainTextSyntExport>()
      .Property(u"SyntMemo", &TPlainTextSyntExport::GetSyntMemo, &TPlainTextSyntExport::SetSyntMemo)
      .Property(u"ExportType", &TPlainTextSyntExport::GetExportType, &TPlainTextSyntExport::SetExportType,
                Default(0));
}

// SetComponentRef works on a TComponent variable, so the field is copied out and cast back
// afterwards.
void TPlainTextSyntExport::SetSyntMemo(TCustomSyntaxMemo* Value) {
  TComponent* f = FSyntMemo;
  SetComponentRef(this, Value, f);
  FSyntMemo = static_cast<TCustomSyntaxMemo*>(f);
}

// When the linked memo is destroyed the pointer is cleared, and the export methods then return
// early instead of using it.
void TPlainTextSyntExport::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSyntMemo) FSyntMemo = nullptr;
}

// Only joins what an earlier export call gathered. The RTF header is written from tables filled
// during that export, so the export has to come first.
String TPlainTextSyntExport::GetExportData() { return GetHeader() + GetBody() + GetFooter(); }

// Line breaks stand between lines and not after the last one. The RTF class uses this too, for the
// plain text it puts beside the RTF on the clipboard.
String TPlainTextSyntExport::PlainBody() const {
  String s;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) s += u"\r\n";
    s += FLines[i];
  }
  return s;
}

void TPlainTextSyntExport::ExportAll() {
  if (FSyntMemo) ExportRange(0, FSyntMemo->GetLines()->TextLength());
}

void TPlainTextSyntExport::ExportSelection() {
  if (!FSyntMemo) return;
  if (FSyntMemo->SelectionMode() == msColumn && FSyntMemo->HasSelection())
    ExportBlock(FSyntMemo->BlockRect());
  else
    ExportRange(FSyntMemo->SelStart(), FSyntMemo->SelLength());
}

// Start is a 0-based offset. BeginExport discards the previous result, so each range or block
// export replaces the last one. FBlockType is kept for WriteClipboard, which hands it on with the
// text.
void TPlainTextSyntExport::ExportRange(Integer Start, Integer Count) {
  if (!FSyntMemo) return;
  FBlockType = 3;
  BeginExport();
  ExportText(Start, Count);
  EndExport();
}

void TPlainTextSyntExport::ExportBlock(const TRect& Rect) {
  if (!FSyntMemo) return;
  FBlockType = 2;
  BeginExport();
  TSyntMemoStrings* lines = FSyntMemo->GetLines();
  // Rect is in display coordinates and its Bottom row is included.
  for (Integer l = Rect.Top; l <= Rect.Bottom; ++l) {
    if (l < lines->Count()) {
      // Display columns are turned into character positions, and the right edge is cut to the
      // line's length. LineStart is 1-based: for a line starting at 101 with a = 3 and e = 7, four
      // characters are exported from offset 103.
      const Integer a = FSyntMemo->DisplayToCaret(TPoint{Rect.Left, l}).X, len = lines->LineLength(l);
      const Integer e = std::min(len, FSyntMemo->DisplayToCaret(TPoint{Rect.Right, l}).X);
      if (a < len && e > a) ExportText(lines->LineStart(l) - 1 + a, e - a);
    }
    // Written even for a row that gave no text, so the exported rows keep matching those of the
    // block; the last row gets no break.
    if (l < Rect.Bottom) NewLine();
  }
  EndExport();
}

// With etCustom nothing is exported again, and the text of the last ExportRange or ExportBlock
// call is used as it stands.
void TPlainTextSyntExport::PrepareExport() {
  if (FExportType == etAllText)
    ExportAll();
  else if (FExportType == etSelection)
    ExportSelection();
}

void TPlainTextSyntExport::SaveToStream(TStream* Stream) {
  PrepareExport();
  // The fallback values serve when there is no memo, as text gathered earlier is still held in
  // FLines.
  TSyntMemoStrings* lines = FSyntMemo ? FSyntMemo->GetLines() : nullptr;
  WriteText(GetExportData(), Stream, lines ? lines->TextCoding() : 0, FSyntMemo ? FSyntMemo->GetCharset() : 1, 0);
}

// The export runs before the clipboard update begins, so an error in it leaves no update open. An
// error while writing still ends the update before it is passed on.
void TPlainTextSyntExport::CopyToClipboard() {
  PrepareExport();
  BeginClipboardUpdate();
  try {
    WriteClipboard();
  } catch (...) {
    EndClipboardUpdate();
    throw;
  }
  EndClipboardUpdate();
}

void TPlainTextSyntExport::WriteClipboard() {
  SetClipboardText(GetExportData(), FSyntMemo ? FSyntMemo->GetCharset() : 1);
  SetClipboardBlockType(FBlockType);
}

// Narrows each unit to one byte. AddText has already escaped text characters from 256 up, so the
// question mark can only replace those that came another way, such as in a font name.
std::string RtfBytes(const String& Rtf) {
  std::string bytes;
  bytes.reserve(Rtf.size());
  for (Char c : Rtf) bytes += static_cast<char>(c < 256 ? c : u'?');
  return bytes;
}

Integer TPlainTextSyntExport::GetStylesAt(Integer Offset, TStyleEntries* Entries) {
  return FSyntMemo->GetStyleEntries(Offset, Entries, 55, false);
}

// Returns the end of the chunk that starts at Offset. Plain text needs no splitting by style, so
// the chunk is the whole text. Overrides may also move Offset forward to skip text.
Integer TPlainTextSyntExport::NextBreak(Integer&) { return FSyntMemo->GetLines()->TextLength(); }

void TPlainTextSyntExport::BeginExport() { FLines.clear(); }

void TPlainTextSyntExport::AddText(const String& S) {
  if (FLines.empty()) FLines.emplace_back();
  FLines.back() += S;
}

// A break before any text makes two entries, so the leading empty line is kept.
void TPlainTextSyntExport::NewLine() {
  if (FLines.empty()) FLines.emplace_back();
  FLines.emplace_back();
}

String TPlainTextSyntExport::GetText(Integer Offset, Integer Count) {
  // Offsets here are 0-based while SubText counts from 1.
  return FSyntMemo->GetLines()->SubText(Offset + 1, Count);
}

// Walks the range in chunks and splits each at line ends, passing the pieces to AddText and
// NewLine. The text's own line-end characters are not copied. For "ab", CR, LF, "cd" in one chunk
// it adds "ab", a new line and then "cd" from offset 4.
void TPlainTextSyntExport::ExportText(Integer Start, Integer Count) {
  TSyntMemoStrings* lines = FSyntMemo->GetLines();
  const Integer end = std::min(Start + Count, lines->TextLength());
  // Analysis has to reach the end of the range before styles are asked for, or the later chunks
  // could lack them.
  if (TClientSyntAnalyzer* c = FSyntMemo->ClientAnalyzer()) c->AnalyzeToPos(end);
  while (Start < end) {
    // NextBreak takes Start by reference and may move it past hidden text, so Start must not be
    // read for this chunk before the call.
    Integer next = std::min(NextBreak(Start), end);
    // Reached when hidden text runs to the end of the range or beyond; it also stops a chunk that
    // would make no progress.
    if (Start >= next) break;
    const TPoint a = lines->StrPosToCaretPos(Start), b = lines->StrPosToCaretPos(next);
    if (a.Y == b.Y) {
      AddText(GetText(Start, next - Start));
    } else {
      const Integer ls = lines->LineStart(a.Y) - 1;
      AddText(GetText(Start, ls + lines->LineLength(a.Y) - Start));
      NewLine();
      for (Integer l = a.Y + 1; l < b.Y; ++l) {
        AddText(GetText(lines->LineStart(l) - 1, lines->LineLength(l)));
        NewLine();
      }
      const Integer lb = lines->LineStart(b.Y) - 1;
      // A chunk that ends exactly where a line starts contributes the break but no text.
      if (next > lb) AddText(GetText(lb, next - lb));
    }
    Start = next;
  }
}

// ---- Formatted ------------------------------------------------------------------------

void TBaseFormattedExport::RegisterMembers() {
  Published<TBaseFormattedExport>().Property(u"UseCaseFormatting", &TBaseFormattedExport::GetUseCaseFormatting,
                                             &TBaseFormattedExport::SetUseCaseFormatting, Default(false));
}

// Writes single bytes instead of using the memo's text coding, because the RTF markup carries
// wider characters as escapes.
void TBaseFormattedExport::SaveToStream(TStream* Stream) {
  PrepareExport();
  const std::string bytes = RtfBytes(GetExportData());
  Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

// Finds the next run of equal style that is not hidden. On return FEntries holds the styles of
// that run, which GetText and the RTF formatting rely on. A hidden run from 5 to 9 in a text of 20
// moves Offset to 9 and looks again from there.
Integer TBaseFormattedExport::NextBreak(Integer& Offset) {
  const Integer t = FSyntMemo->GetLines()->TextLength();
  for (;;) {
    FEntries.Clear();
    Integer n = GetStylesAt(Offset, &FEntries);
    // No further change was reported, so the run extends to the end of the text; this also
    // guarantees that the loop advances.
    if (n <= Offset) n = t;
    Boolean hidden = false;
    for (Integer i = 0; i < FEntries.Count(); ++i) {
      TSyntaxFormat* s = static_cast<TStyleEntry*>(FEntries.Get(i))->Style;
      // Later entries override earlier ones, so the last enabled style with a say on hiding
      // decides.
      if (s && s->Enabled() && s->GetFormatFlags().Contains(ffHidden)) hidden = s->GetHidden();
    }
    // Hidden text is skipped.
    if (!hidden || Offset >= n || n >= t) {
      // The text is hidden to its end; moving Offset there makes ExportText stop without adding
      // it.
      if (hidden) Offset = n;
      return n;
    }
    Offset = n;
  }
}

void TBaseFormattedExport::BeginExport() {
  TPlainTextSyntExport::BeginExport();
  FEntries.Clear();
}

// Changes only the exported copy. The memo's own case setting comes first and the styles of the
// current run follow in order, so the last one wins. It depends on the FEntries left by the
// preceding NextBreak.
String TBaseFormattedExport::GetText(Integer Offset, Integer Count) {
  String s = TPlainTextSyntExport::GetText(Offset, Count);
  if (FUseCaseFormatting || FSyntMemo->GetOptionsEx().Contains(soUseCaseFormat)) {
    switch (FSyntMemo->GetCharCase()) {
      case ecUpperCase: ChangeCase(s, ccUpper); break;
      case ecLowerCase: ChangeCase(s, ccLower); break;
      default: break;
    }
    for (Integer i = 0; i < FEntries.Count(); ++i) {
      TSyntaxFormat* st = static_cast<TStyleEntry*>(FEntries.Get(i))->Style;
      if (st && st->Enabled() && st->GetChangeCase() != ccNone) ChangeCase(s, st->GetChangeCase());
    }
  }
  return s;
}

// ---- RTF ------------------------------------------------------------------------------

TRTFSyntExport::TRTFSyntExport(TComponent* AOwner)
    : TBaseFormattedExport(AOwner), FCurFont(new TFont), FChunkFont(new TFont) {}
TRTFSyntExport::~TRTFSyntExport() {
  delete FCurFont;
  delete FChunkFont;
}
void TRTFSyntExport::RegisterMembers() {}

// Gives a colour's position in the table, adding it on first use. Colours are compared as RGB, so
// a system colour and a fixed one with the same value share an entry. GetHeader writes the table
// in this order, so entries must not be moved or removed.
Integer TRTFSyntExport::ColorIndex(TColor C) {
  const LongInt rgb = ColorToRGB(C);
  auto it = std::find(FColors.begin(), FColors.end(), rgb);
  if (it != FColors.end()) return static_cast<Integer>(it - FColors.begin());
  FColors.push_back(rgb);
  return static_cast<Integer>(FColors.size()) - 1;
}

Integer TRTFSyntExport::FontIndex(const String& Name) {
  auto it = std::find(FFonts.begin(), FFonts.end(), Name);
  if (it != FFonts.end()) return static_cast<Integer>(it - FFonts.begin());
  FFonts.push_back(Name);
  return static_cast<Integer>(FFonts.size()) - 1;
}

// The tables are emptied before EmitFormat, which fills them again with the memo's own font and
// colours.
void TRTFSyntExport::BeginExport() {
  TBaseFormattedExport::BeginExport();
  FRtfLines.assign(1, String());
  FFonts.clear();
  FColors.clear();
  FCurFont->SetStyle(TFontStyles{});
  FCurFont->SetColor(clBlack);
  // Size 0 and an empty name stand for "nothing written yet", so the first real font differs from
  // them and is written out in full.
  FCurFont->SetSize(0);
  FCurFont->SetName(u"");
  FCurBack = 0xFFFFFF;
  EmitFormat(FSyntMemo->GetFont(), FSyntMemo->GetColor());
  // The header names font 0 as the default, so the table needs at least one entry.
  if (FFonts.empty()) FFonts.push_back(FCurFont->GetName());
}

// Lays one style over the chunk's font and background. A colour of clNone means the one from below
// shows through, and the format type decides how much of the style's font is taken.
void TRTFSyntExport::ApplyStyle(TSyntaxFormat* Style) {
  if (!Style || !Style->Enabled()) return;
  if (Style->GetBgColor() != clNone) FChunkBack = Style->GetBgColor();
  TFont* f = Style->GetFont();
  switch (Style->GetFormatType()) {
    case ftCustomFont: {
      // Assign copies the colour too, so the previous one is saved in case the style has none of
      // its own.
      const TColor keep = FChunkFont->GetColor();
      FChunkFont->Assign(f);
      if (f->GetColor() == clNone) FChunkFont->SetColor(keep);
      break;
    }
    case ftFontAttr:
      FChunkFont->SetStyle(f->GetStyle());
      if (f->GetColor() != clNone) FChunkFont->SetColor(f->GetColor());
      break;
    case ftColor:
      if (f->GetColor() != clNone) FChunkFont->SetColor(f->GetColor());
      break;
    default: break;
  }
}

Integer TRTFSyntExport::NextBreak(Integer& Offset) {
  // Each chunk starts again from the memo's font and the default style, so nothing is carried over
  // from the chunk before.
  FChunkFont->Assign(FSyntMemo->GetFont());
  FChunkBack = FSyntMemo->GetColor();
  if (TClientSyntAnalyzer* c = FSyntMemo->ClientAnalyzer())
    if (c->Owner() && c->Owner()->DefaultStyle()) ApplyStyle(c->Owner()->DefaultStyle());
  // Has to run before the loop: it fills FEntries and moves Offset to the run that will really be
  // exported.
  const Integer n = TBaseFormattedExport::NextBreak(Offset);
  for (Integer i = 0; i < FEntries.Count(); ++i) ApplyStyle(static_cast<TStyleEntry*>(FEntries.Get(i))->Style);
  EmitFormat(FChunkFont, FChunkBack);
  return n;
}

// Writes only what differs from the format last written, then remembers the new one. Turning bold
// on gives \b and turning it off \b0; sizes are in half points, so 10 becomes \fs20.
void TRTFSyntExport::EmitFormat(TFont* Font, TColor Background) {
  String s;
  if (ColorToRGB(Background) != ColorToRGB(FCurBack)) s += u"\\highlight" + IntText(ColorIndex(Background));
  if (ColorToRGB(Font->GetColor()) != ColorToRGB(FCurFont->GetColor()))
    s += u"\\cf" + IntText(ColorIndex(Font->GetColor()));
  if (Font->GetName() != FCurFont->GetName()) s += u"\\f" + IntText(FontIndex(Font->GetName()));
  if (Font->GetSize() != FCurFont->GetSize()) s += u"\\fs" + IntText(Font->GetSize() * 2);
  const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  const char16_t* words[] = {u"\\b", u"\\i", u"\\ul", u"\\strike"};
  for (int i = 0; i < 4; ++i) {
    const bool on = Font->GetStyle().Contains(styles[i]);
    if (on != FCurFont->GetStyle().Contains(styles[i])) s += String(words[i]) + (on ? u"" : u"0");
  }
  if (!s.empty()) {
    if (FRtfLines.empty()) FRtfLines.emplace_back();
    // The space ends the control word, so the text that follows is not read as part of it.
    FRtfLines.back() += s + u" ";
  }
  FCurFont->Assign(Font);
  FCurBack = Background;
}

void TRTFSyntExport::AddText(const String& S) {
  // The plain text is gathered alongside the RTF, for the clipboard's text format.
  TBaseFormattedExport::AddText(S);
  String r;
  for (Char c : S) {
    if (c == u'\t') {
      r += u"\\tab ";
      continue;
    }
    // RTF takes the number as a signed 16-bit value: U+20AC is written as 8364, but U+FF01 as
    // 65281 - 65536 = -255. Surrogate pairs are written unit by unit.
    if (c >= 256) {
      // Beyond the single-byte range: the character's number, with a fallback.
      r += u"\\u" + IntText(static_cast<int16_t>(c)) + u"?";
      continue;
    }
    // These three characters are RTF syntax and need a backslash to count as text.
    if (c == u'\\' || c == u'{' || c == u'}') r += u'\\';
    r += c;
  }
  if (FRtfLines.empty()) FRtfLines.emplace_back();
  FRtfLines.back() += r;
}

void TRTFSyntExport::NewLine() {
  TBaseFormattedExport::NewLine();
  FRtfLines.emplace_back(u"\\par ");
}

String TRTFSyntExport::GetHeader() {
  String s = u"{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl";
  for (size_t i = 0; i < FFonts.size(); ++i)
    s += u"{\\f" + IntText(static_cast<Integer>(i)) + u"\\fmodern " + FFonts[i] + u";}";
  s += u"}\r\n{\\colortbl";
  // The low byte is red: 0x0000FF becomes red 255, green 0, blue 0.
  for (LongInt c : FColors)
    s += u"\\red" + IntText(c & 0xFF) + u"\\green" + IntText((c >> 8) & 0xFF) + u"\\blue" + IntText((c >> 16) & 0xFF) +
         u";";
  s += u"}\r\n\\deflang1033\\pard\\plain";
  return s;
}

String TRTFSyntExport::GetBody() {
  String s;
  // RTF readers ignore raw line ends; the visible breaks come from the \par that NewLine writes.
  for (const String& l : FRtfLines) s += l + u"\r\n";
  return s;
}

void TRTFSyntExport::WriteClipboard() {
  // PlainBody is used here because GetExportData returns RTF in this class. Programs that paste
  // can then choose either format.
  SetClipboardText(PlainBody(), FSyntMemo ? FSyntMemo->GetCharset() : 1);
  SetClipboardBlockType(FBlockType);
  const std::string bytes = RtfBytes(GetExportData());
  WriteClipboardData(RTFClipboardFormat, bytes.data(), static_cast<Integer>(bytes.size()));
}

void vqExports_Initialize() {
  // The names have to stand in the order of the enumerators, since they are matched by position.
  DeclareEnumType<TExportType>(u"TExportType", {u"etCustom", u"etAllText", u"etSelection"}, u"vqExports");
  RegisterClass(TPlainTextSyntExport::StaticClass());
  RegisterClass(TRTFSyntExport::StaticClass());
}
