/*
 * Builds a rich text editor on the plain memo: the characters stay in the memo's FEditText, while
 * FCharFmt holds one format index per character and FParas one format per paragraph. Sync compares
 * the text with the copy in FShadow, finds what was replaced and moves the formats along, so code
 * that reads formats calls it first. Layout turns text and formats into lines with pixel
 * positions, which painting, hit testing, the caret and scrolling share through Lines_; a change
 * marks them stale and the next request rebuilds them. TRtfReader parses RTF for loading and
 * pasting, and RangeRTF writes it for saving and copying.
 */
#include "platform/gui/RichEdit.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/CodePages.h"
#include "platform/win/Clipboard.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

using namespace stdctrls_detail;

ZEL_IMPLEMENT_CLASS(ERichEditError, u"RichEdit")
ZEL_IMPLEMENT_CLASS(TTextAttributes, u"RichEdit")
ZEL_IMPLEMENT_CLASS(TParaAttributes, u"RichEdit")
ZEL_IMPLEMENT_CLASS(TRichEditStrings, u"RichEdit")
ZEL_IMPLEMENT_CLASS(TCustomRichEdit, u"RichEdit")
ZEL_IMPLEMENT_CLASS(TRichEdit, u"RichEdit")

namespace {
constexpr Integer kTabStop = 32;       // pixels between tab stops
constexpr Integer kBulletGap = 6;      // between a bullet and its text
// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 1440 / 96 = 15 twips. Paragraph
// indents are kept in pixels: the RTF reader divides by this and the writer multiplies, so \li720
// is read as 48 and written as 720 again.
constexpr Integer kTwipsPerPixel = 15;
constexpr Char kBullet = 0x2022;

// Decides where a whole word ends for FindText. Everything above 0x7F counts as part of a word,
// which covers accented letters but also signs such as the no-break space.
bool IsIdentChar(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C > 0x7F;
}

// Paragraph breaks in S[From, To): CR LF, a lone CR and a lone LF count once.
Integer CountBreaks(const String& S, Integer From, Integer To) {
  // A CR followed by LF is left for the LF to count, and the look-ahead reads past To. In "a\r\nb"
  // the range [0, 2) therefore has no break and [2, 3) has one, so the counts of adjacent ranges
  // add up to the count of the whole. Sync relies on this when it counts before, inside and after
  // an edit.
  Integer N = 0;
  for (Integer I = From; I < To; ++I) {
    Char C = S[static_cast<std::size_t>(I)];
    if (C == u'\n') ++N;
    else if (C == u'\r' && !(I + 1 < static_cast<Integer>(S.size()) && S[static_cast<std::size_t>(I + 1)] == u'\n')) ++N;
  }
  return N;
}

// These four values are what a character format takes from a font; other font properties do not
// reach the text.
TRichCharFormat FormatOfFont(TFont* F) {
  TRichCharFormat R;
  R.Name = F->GetName();
  R.Size = F->GetSize();
  R.Style = F->GetStyle();
  R.Color = F->GetColor();
  return R;
}
}  // namespace

// Measurements for one format, stored in FCache under the index the format has in FFormats. Each
// part is filled on first use: Font by FontOf, Height and Ascent by Metrics (a Height of -1 means
// not measured yet), Widths by CharWidth. Nothing here is refreshed later, so a format must not be
// altered once it has an index; a changed format gets another index.
struct TCustomRichEdit::TFmtCache {
  std::unique_ptr<TFont> Font;
  Integer Height = -1, Ascent = 0;
  std::unordered_map<Char, Integer> Widths;
};

// ---- TTextAttributes ------------------------------------------------------------
void TTextAttributes::RegisterMembers() {
  Published<TTextAttributes>()
      .Property(u"Color", &TTextAttributes::GetColor, &TTextAttributes::SetColor, TypeInfoOf(u"TColor"))
      .Property(u"Name", &TTextAttributes::GetName, &TTextAttributes::SetName, TypeInfoOf(u"TFontName"))
      .Property(u"Size", &TTextAttributes::GetSize, &TTextAttributes::SetSize)
      .Property(u"Style", &TTextAttributes::GetStyle, &TTextAttributes::SetStyle);
}

// For a selection this is a summary: name, size and colour come from its first character, the
// style holds what the selected characters share.
TRichCharFormat TTextAttributes::Get() const {
  return FType == atDefaultText ? FRichEdit->DefaultFormat() : FRichEdit->SelectionFormat();
}

template <class F>
void TTextAttributes::Change(F Apply) {
  // The default format is edited as a copy, so SetDefaultFormat can still compare old with new and
  // move the text that used the old one. A selection is edited character by character through
  // Apply: setting only the colour of mixed text leaves its names, sizes and styles as they were.
  if (FType == atDefaultText) {
    TRichCharFormat D = FRichEdit->DefaultFormat();
    Apply(D);
    FRichEdit->SetDefaultFormat(D);
  } else {
    FRichEdit->ChangeSelectionFormat(Apply);
  }
}

TFontName TTextAttributes::GetName() const { return Get().Name; }
void TTextAttributes::SetName(const TFontName& Value) {
  Change([&](TRichCharFormat& F) { F.Name = Value; });
}
Integer TTextAttributes::GetSize() const { return Get().Size; }
void TTextAttributes::SetSize(Integer Value) {
  // 1638 points are 3276 half-points, the largest \fs value the RTF reader accepts, so every size
  // allowed here survives saving and loading.
  Value = std::clamp<Integer>(Value, 1, 1638);
  Change([&](TRichCharFormat& F) { F.Size = Value; });
}
// Height is the character height in pixels at 96 pixels per inch.
Integer TTextAttributes::GetHeight() const { return (Get().Size * 96 + 36) / 72; }
// Pixels to points with rounding; the sign is dropped. A height of 16 gives (16 * 72 + 48) / 96 =
// 12 points, and GetHeight turns 12 back into (12 * 96 + 36) / 72 = 16.
void TTextAttributes::SetHeight(Integer Value) { SetSize((std::abs(Value) * 72 + 48) / 96); }
TFontStyles TTextAttributes::GetStyle() const { return Get().Style; }
void TTextAttributes::SetStyle(TFontStyles Value) {
  Change([&](TRichCharFormat& F) { F.Style = Value; });
}
TColor TTextAttributes::GetColor() const { return Get().Color; }
void TTextAttributes::SetColor(TColor Value) {
  Change([&](TRichCharFormat& F) { F.Color = Value; });
}

void TTextAttributes::Assign(TPersistent* Source) {
  TRichCharFormat S;
  if (auto* A = dynamic_cast<TTextAttributes*>(Source))
    S = A->Get();
  else if (auto* Fn = dynamic_cast<TFont*>(Source))
    S = FormatOfFont(Fn);
  else
    return TPersistent::Assign(Source);
  // All four values are replaced, unlike in the single setters, so a mixed selection becomes
  // uniform. S was read completely before the change, so the source may belong to the same
  // control.
  Change([&](TRichCharFormat& F) { F = S; });
}

// The counterpart of Assign for fonts: it hands over the same four values that FormatOfFont reads.
// Other targets go to the base class.
void TTextAttributes::AssignTo(TPersistent* Dest) {
  if (auto* Fn = dynamic_cast<TFont*>(Dest)) {
    TRichCharFormat S = Get();
    Fn->SetName(S.Name);
    Fn->SetSize(S.Size);
    Fn->SetStyle(S.Style);
    Fn->SetColor(S.Color);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---- TParaAttributes ------------------------------------------------------------
template <class F>
void TParaAttributes::Change(F Apply) {
  // Paragraph formats apply to whole paragraphs, so one that is only partly selected changes
  // completely.
  FRichEdit->ChangeSelectionParas(Apply);
}
void TParaAttributes::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TParaAttributes*>(Source)) {
    // The source is read from the first paragraph of its selection, and copied before the change
    // because both objects may serve the same control.
    TRichParaFormat S = P->FRichEdit->SelectionPara();
    Change([&](TRichParaFormat& F) { F = S; });
    return;
  }
  TPersistent::Assign(Source);
}
TAlignment TParaAttributes::GetAlignment() const { return FRichEdit->SelectionPara().Alignment; }
void TParaAttributes::SetAlignment(TAlignment Value) {
  Change([&](TRichParaFormat& F) { F.Alignment = Value; });
}
TNumberingStyle TParaAttributes::GetNumbering() const { return FRichEdit->SelectionPara().Numbering; }
void TParaAttributes::SetNumbering(TNumberingStyle Value) {
  Change([&](TRichParaFormat& F) { F.Numbering = Value; });
}
Integer TParaAttributes::GetFirstIndent() const { return FRichEdit->SelectionPara().FirstIndent; }
void TParaAttributes::SetFirstIndent(Integer Value) {
  Change([&](TRichParaFormat& F) { F.FirstIndent = std::clamp<Integer>(Value, 0, 10000); });
}
Integer TParaAttributes::GetLeftIndent() const { return FRichEdit->SelectionPara().LeftIndent; }
void TParaAttributes::SetLeftIndent(Integer Value) {
  // May be negative, unlike the other two indents, because Layout adds it to FirstIndent for the
  // lines after the first: with FirstIndent 40 and LeftIndent -20 the first line starts at 40 and
  // the rest at 20.
  Change([&](TRichParaFormat& F) { F.LeftIndent = std::clamp<Integer>(Value, -10000, 10000); });
}
Integer TParaAttributes::GetRightIndent() const { return FRichEdit->SelectionPara().RightIndent; }
void TParaAttributes::SetRightIndent(Integer Value) {
  Change([&](TRichParaFormat& F) { F.RightIndent = std::clamp<Integer>(Value, 0, 10000); });
}

// ---- TRichEditStrings -------------------------------------------------------------
TRichEditStrings::TRichEditStrings(TCustomRichEdit* RichEdit) : TMemoStrings(RichEdit), FRichEdit(RichEdit) {}

void TRichEditStrings::LoadFromStream(TStream* Stream) {
  // PlainText decides between the memo's plain format and RTF, for loading and saving alike.
  // LoadRTF itself falls back to plain text when the data does not start as RTF.
  if (FRichEdit->FPlainText) return TMemoStrings::LoadFromStream(Stream);
  FRichEdit->LoadRTF(Stream);
}

void TRichEditStrings::SaveToStream(TStream* Stream) {
  if (FRichEdit->FPlainText) return TMemoStrings::SaveToStream(Stream);
  FRichEdit->SaveRTF(Stream);
}

// ---- TCustomRichEdit: formats -----------------------------------------------------
TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
  // The memo's line list is replaced by one whose stream methods know RTF; otherwise Lines would
  // load and save plain text only.
  delete FLines_;
  FLines_ = new TRichEditStrings(this);
  FDefAttributes = new TTextAttributes(this, atDefaultText);
  FSelAttributes = new TTextAttributes(this, atSelected);
  FParagraph = new TParaAttributes(this);
  FDefFmt = FormatOfFont(FFont);
  FInsertFmt = FDefFmt;
  // FParas holds one entry more than the text has breaks, so even an empty text has one. Code that
  // clamps an index to size() - 1 depends on it never being empty.
  FParas.resize(1);
}

TCustomRichEdit::~TCustomRichEdit() {
  delete FDefAttributes;
  delete FSelAttributes;
  delete FParagraph;
}

// Formats are found by key: a document may carry very many of them.
Integer TCustomRichEdit::FormatIndex(const TRichCharFormat& F) {
  // The style set is folded into bits so that it can be part of the ordered key: a set holding the
  // styles with values 0 and 2 becomes 1 | 4 = 5. Equal formats thus share one index, and
  // comparing indices is enough to compare formats.
  Integer Styles = 0;
  for (Integer B = 0; B < 4; ++B)
    if (F.Style.Contains(static_cast<TFontStyle>(B))) Styles |= 1 << B;
  auto Key = std::make_tuple(F.Name, F.Size, Styles, static_cast<Integer>(F.Color));
  auto It = FFormatIds.find(Key);
  if (It != FFormatIds.end()) return It->second;
  // FFormats and FCache grow together, and the index is the position in both. Entries are not
  // removed, so indices held in FCharFmt and FUndoFmt stay valid. The push_back may move the
  // elements, so a reference into FFormats must not be kept across a call of this method.
  FFormatIds.emplace(Key, static_cast<Integer>(FFormats.size()));
  FFormats.push_back(F);
  FCache.push_back(std::make_unique<TFmtCache>());
  return static_cast<Integer>(FFormats.size() - 1);
}

// Creates the font on first use and keeps it; the cache owns it, so callers must not delete the
// pointer.
TFont* TCustomRichEdit::FontOf(Integer Index) {
  TFmtCache& C = *FCache[static_cast<std::size_t>(Index)];
  if (!C.Font) {
    const TRichCharFormat& F = FFormats[static_cast<std::size_t>(Index)];
    C.Font = std::make_unique<TFont>();
    C.Font->SetName(F.Name);
    C.Font->SetSize(F.Size);
    C.Font->SetStyle(F.Style);
    C.Font->SetColor(F.Color);
  }
  return C.Font.get();
}

Integer TCustomRichEdit::CharWidth(Integer Index, Char Ch) {
  TFmtCache& C = *FCache[static_cast<std::size_t>(Index)];
  auto It = C.Widths.find(Ch);
  if (It != C.Widths.end()) return It->second;
  // Characters are measured one at a time, so kerning between neighbours is not counted. Caching
  // by format and character keeps a long text from being measured again at every layout.
  Integer W = MeasureCanvas(FontOf(Index))->TextWidth(String(1, Ch));
  C.Widths.emplace(Ch, W);
  return W;
}

void TCustomRichEdit::Metrics(Integer Index, Integer& Height, Integer& Ascent) {
  TFmtCache& C = *FCache[static_cast<std::size_t>(Index)];
  // If the device gives no usable metrics, the height of a sample text stands in, with four fifths
  // of it as ascent: 20 pixels give an ascent of 16. The minimum of 1 keeps the height from being
  // taken for "not measured".
  if (C.Height < 0) {
    TCanvas* M = MeasureCanvas(FontOf(Index));
    TEXTMETRICW TM;
    if (GetTextMetricsW(M->GetHandle(), &TM) && TM.tmHeight > 0) {
      C.Height = TM.tmHeight;
      C.Ascent = TM.tmAscent;
    } else {
      C.Height = std::max<Integer>(1, M->TextHeight(u"Wg"));
      C.Ascent = C.Height * 4 / 5;
    }
  }
  Height = C.Height;
  Ascent = C.Ascent;
}

TRichCharFormat TCustomRichEdit::InsertionFormatAt(Integer SelStart, Integer SelLength) {
  // The smaller of both sizes, because the text may already have changed while the formats have
  // not caught up; an index below N is valid in both.
  const Integer N = std::min<Integer>(static_cast<Integer>(FCharFmt.size()), static_cast<Integer>(FEditText.size()));
  auto At = [&](Integer I) { return FFormats[static_cast<std::size_t>(FCharFmt[static_cast<std::size_t>(I)])]; };
  if (N == 0) return FDefFmt;
  SelStart = std::clamp<Integer>(SelStart, 0, N);
  if (SelLength > 0 && SelStart < N) return At(SelStart);
  // Typing goes on in the format before the caret; at the start of a paragraph,
  // in the format of what follows.
  if (SelStart > 0 && !IsBreak(FEditText[static_cast<std::size_t>(SelStart - 1)])) return At(SelStart - 1);
  // In "ab\r\ncd" a caret at 2 took the format of b above, while one at 4 follows the LF and takes
  // that of c. After a break that ends the text nothing follows, so the last character decides.
  return SelStart < N ? At(SelStart) : At(N - 1);
}

void TCustomRichEdit::Sync() {
  // Stops nested calls. SetRTF raises the same flag while it puts in text whose formats are
  // already in place, so that the Sync inside Change leaves them alone.
  if (FInSync) return;
  FInSync = true;
  const String& New = FEditText;
  if (New != FShadow || FCharFmt.size() != New.size()) {
    const Integer OL = static_cast<Integer>(FShadow.size()), NL = static_cast<Integer>(New.size());
    // If the formats do not match even the old text, they start over in the default format, so the
    // erase and insert below work on an array of the expected length.
    if (static_cast<Integer>(FCharFmt.size()) != OL) FCharFmt.assign(static_cast<std::size_t>(OL), FormatIndex(FDefFmt));
    // The memo's one-step undo swaps the text with the one before the last edit;
    // the formats swap with it. Before an edit that the memo can undo, the
    // formats of the text it keeps are kept too.
    if (FCanUndo && FUndoText == FShadow && New == FUndoShadow && FUndoFmt.size() == New.size()) {
      std::swap(FCharFmt, FUndoFmt);
      std::swap(FParas, FUndoParas);
      // The text just left becomes the one an undo would lead to, so a second undo swaps the
      // formats back again.
      FUndoShadow = FShadow;
      FShadow = New;
      FLayoutValid = false;
      FInSync = false;
      CheckSelection();
      return;
    }
    if (FCanUndo && FUndoText == FShadow) {
      // Done only when the memo's undo text is the text before this edit. Otherwise the memo still
      // keeps an older text, and the formats saved for that one have to stay.
      FUndoFmt = FCharFmt;
      FUndoParas = FParas;
      FUndoShadow = FShadow;
    }
    auto Valid = [&](Integer Q, Integer D, Integer I) {
      if (Q < 0 || D < 0 || I < 0 || Q + D > OL || Q + I > NL || OL - D != NL - I) return false;
      return FShadow.compare(0, static_cast<std::size_t>(Q), New, 0, static_cast<std::size_t>(Q)) == 0 &&
             FShadow.compare(static_cast<std::size_t>(Q + D), String::npos, New, static_cast<std::size_t>(Q + I),
                             String::npos) == 0;
    };
    // A plain comparison cannot place an edit among equal characters. Typing a at position 1 of
    // "aaa" gives "aaaa": the common prefix would place the new character at 3, the caret before
    // the edit places it at 1, where the insertion format belongs. So the caret is tried first and
    // the comparison is the last resort.
    Integer Q = -1, D = 0, I = 0;
    const Integer S = std::min(FShadowAnchor, FShadowCaret), L = std::abs(FShadowCaret - FShadowAnchor);
    // The replaced selection explains a typed or pasted text; a deletion
    // without selection ends or starts at the caret (backspace, delete).
    if (Valid(S, L, NL - (OL - L))) {
      Q = S, D = L, I = NL - (OL - L);
    } else if (NL < OL && Valid(std::min(FCaret, NL), OL - NL, 0)) {
      // With backspace at 3 in "abcd" the new text is "abd" and the caret stands at 2: Q = 2, D =
      // 1. The delete key leaves the caret where it was, which is again the start of the removed
      // part.
      Q = std::min(FCaret, NL), D = OL - NL, I = 0;
    } else {
      // The common prefix is taken first and the suffix only from what it leaves, so the two
      // cannot overlap: "abab" shortened to "ab" gives P = 2, Sf = 0 and D = 2.
      Integer P = 0;
      while (P < OL && P < NL && FShadow[static_cast<std::size_t>(P)] == New[static_cast<std::size_t>(P)]) ++P;
      Integer Sf = 0;
      while (Sf < OL - P && Sf < NL - P &&
             FShadow[static_cast<std::size_t>(OL - 1 - Sf)] == New[static_cast<std::size_t>(NL - 1 - Sf)])
        ++Sf;
      Q = P, D = OL - P - Sf, I = NL - P - Sf;
    }
    // New characters take the insertion format: that of the text at the caret, or one chosen while
    // nothing was selected.
    const Integer Ins = FormatIndex(FInsertFmt);
    FCharFmt.erase(FCharFmt.begin() + Q, FCharFmt.begin() + Q + D);
    FCharFmt.insert(FCharFmt.begin() + Q, static_cast<std::size_t>(I), Ins);
    // Paragraphs: a split paragraph's new parts keep its format.
    const Integer K = CountBreaks(FShadow, 0, Q);
    const Integer Removed = CountBreaks(FShadow, Q, Q + D), Added = CountBreaks(New, Q, Q + I);
    if (FParas.empty()) FParas.resize(1);
    const std::size_t KK = std::min<std::size_t>(static_cast<std::size_t>(K), FParas.size() - 1);
    // A copy, because the erase and insert below move the elements.
    const TRichParaFormat Keep = FParas[KK];
    const std::size_t From = KK + 1, To = std::min(FParas.size(), From + static_cast<std::size_t>(Removed));
    FParas.erase(FParas.begin() + static_cast<std::ptrdiff_t>(From), FParas.begin() + static_cast<std::ptrdiff_t>(To));
    FParas.insert(FParas.begin() + static_cast<std::ptrdiff_t>(From), static_cast<std::size_t>(Added), Keep);
    const TRichParaFormat Last = FParas.back();
    // Restores the rule of one entry per paragraph where the counts above miss a case. Deleting
    // only the LF of "a\r\nb" removes one break by count, yet the lone CR that stays is a break
    // too, so an entry is added back here.
    FParas.resize(static_cast<std::size_t>(CountBreaks(New, 0, NL) + 1), Last);
    FShadow = New;
    FLayoutValid = false;
  }
  // Cleared before CheckSelection, because that may call the OnSelectionChange handler, and a
  // handler that reads or changes formats needs a working Sync.
  FInSync = false;
  CheckSelection();
}

void TCustomRichEdit::CheckSelection() {
  // Acts only when anchor or caret moved since the last call. The stored pair also tells the next
  // Sync what was selected before an edit.
  if (FAnchor == FShadowAnchor && FCaret == FShadowCaret) return;
  FShadowAnchor = FAnchor;
  FShadowCaret = FCaret;
  // Moving the caret drops a format chosen for typing and takes the one found at the new place.
  // Typing goes on in the chosen format all the same, since the character just typed carries it
  // and now stands before the caret.
  FInsertFmtSet = false;
  FInsertFmt = InsertionFormatAt(GetSelStart(), GetSelLength());
  SelectionChange();
}

void TCustomRichEdit::SelectionChange() {
  // Stays silent while the component is still being loaded.
  if (OnSelectionChange && !FComponentState.Contains(csLoading)) OnSelectionChange(this);
}

void TCustomRichEdit::Change() {
  // Comes first, so that whatever the base class runs on a change finds formats that match the
  // text.
  Sync();
  TCustomMemo::Change();
}

void TCustomRichEdit::SetText(const String& Value) {
  if (Value == FEditText) return;
  // New text starts over in the default format.
  FShadow.clear();
  // With the old state emptied, Sync sees the whole new text as typed into an empty document at
  // position 0, in the default format. Setting the text that is already there returned above and
  // keeps its formats.
  FCharFmt.clear();
  FParas.assign(1, TRichParaFormat());
  FShadowAnchor = FShadowCaret = 0;
  FInsertFmt = FDefFmt;
  FInsertFmtSet = false;
  TCustomMemo::SetText(Value);
  Sync();
  InvalidateLayout();
}

void TCustomRichEdit::Clear() { SetText(String()); }

TRichCharFormat TCustomRichEdit::CharFormat(Integer Index) {
  Sync();
  // A position outside the text, including the one after the last character, answers with the
  // default format.
  if (Index < 0 || Index >= static_cast<Integer>(FCharFmt.size())) return FDefFmt;
  return FFormats[static_cast<std::size_t>(FCharFmt[static_cast<std::size_t>(Index)])];
}

TRichParaFormat TCustomRichEdit::ParaFormat(Integer Index) {
  Sync();
  if (Index < 0 || Index >= static_cast<Integer>(FParas.size())) return TRichParaFormat();
  return FParas[static_cast<std::size_t>(Index)];
}

Integer TCustomRichEdit::ParagraphCount() {
  Sync();
  return static_cast<Integer>(FParas.size());
}

Integer TCustomRichEdit::ParaOf(Integer Index) {
  // The number of breaks before Index. A position between CR and LF still belongs to the paragraph
  // that the pair ends. The count runs from the start of the text, so the cost grows with Index.
  return CountBreaks(FEditText, 0, std::clamp<Integer>(Index, 0, static_cast<Integer>(FEditText.size())));
}

void TCustomRichEdit::SetDefaultFormat(const TRichCharFormat& F) {
  Sync();
  if (F == FDefFmt) return;
  // Text in the old default format follows the new one.
  const Integer Old = FormatIndex(FDefFmt), NewI = FormatIndex(F);
  for (Integer& C : FCharFmt)
    if (C == Old) C = NewI;
  // Must be compared before FDefFmt changes; an insertion format chosen separately stays.
  if (FInsertFmt == FDefFmt) FInsertFmt = F;
  FDefFmt = F;
  InvalidateLayout();
}

TRichCharFormat TCustomRichEdit::SelectionFormat() {
  Sync();
  const Integer S = GetSelStart(), L = GetSelLength();
  if (L == 0 || FCharFmt.empty()) return FInsertFmt;
  // The product of two style sets is what both contain: a bold italic character followed by a bold
  // one gives bold. The other values stay those of the first character.
  TRichCharFormat R = FFormats[static_cast<std::size_t>(FCharFmt[static_cast<std::size_t>(S)])];
  for (Integer I = S + 1; I < S + L && I < static_cast<Integer>(FCharFmt.size()); ++I)
    R.Style = R.Style * FFormats[static_cast<std::size_t>(FCharFmt[static_cast<std::size_t>(I)])].Style;
  return R;
}

void TCustomRichEdit::ChangeSelectionFormat(const std::function<void(TRichCharFormat&)>& Apply) {
  Sync();
  const Integer S = GetSelStart(), L = GetSelLength();
  if (L == 0) {
    // Without a selection no text changes: the format waits for the next typed characters, and the
    // control does not count as modified.
    Apply(FInsertFmt);
    FInsertFmtSet = true;
    return;
  }
  for (Integer I = S; I < S + L && I < static_cast<Integer>(FCharFmt.size()); ++I) {
    // A copy, not a reference: FormatIndex may add to FFormats and move its elements, and other
    // characters still use the old entry.
    TRichCharFormat Fm = FFormats[static_cast<std::size_t>(FCharFmt[static_cast<std::size_t>(I)])];
    Apply(Fm);
    FCharFmt[static_cast<std::size_t>(I)] = FormatIndex(Fm);
  }
  FInsertFmt = InsertionFormatAt(S, L);
  FModified = true;
  InvalidateLayout();
}

TRichParaFormat TCustomRichEdit::SelectionPara() {
  Sync();
  // FParas is never empty after Sync, so the clamped index is valid. With several paragraphs
  // selected the first one answers.
  return FParas[static_cast<std::size_t>(std::min<Integer>(ParaOf(GetSelStart()), static_cast<Integer>(FParas.size()) - 1))];
}

void TCustomRichEdit::ChangeSelectionParas(const std::function<void(TRichParaFormat&)>& Apply) {
  Sync();
  const Integer Last = static_cast<Integer>(FParas.size()) - 1;
  // With nothing selected A equals B, so the paragraph that holds the caret changes.
  const Integer A = std::min(ParaOf(GetSelStart()), Last), B = std::min(ParaOf(GetSelStart() + GetSelLength()), Last);
  for (Integer P = A; P <= B; ++P) Apply(FParas[static_cast<std::size_t>(P)]);
  FModified = true;
  InvalidateLayout();
}

// ---- selection ---------------------------------------------------------------------
void TCustomRichEdit::SetSelStart(Integer Value) {
  // The base class moves the selection first; Sync then notices the move and reports it, and only
  // after that is the view scrolled to the caret.
  TCustomEdit::SetSelStart(Value);
  Sync();
  RichScrollIntoView();
}
void TCustomRichEdit::SetSelLength(Integer Value) {
  TCustomEdit::SetSelLength(Value);
  Sync();
  RichScrollIntoView();
}
void TCustomRichEdit::SelectAll() {
  // Unlike the two setters above, this leaves the view where it is.
  TCustomEdit::SelectAll();
  Sync();
}

Integer TCustomRichEdit::FindText(const String& SearchStr, Integer StartPos, Integer Length, TSearchTypes Options) {
  const Integer N = static_cast<Integer>(FEditText.size());
  if (SearchStr.empty() || StartPos < 0 || StartPos > N) return -1;
  // The sum is formed in 64 bits, so a very large Length cannot overflow. A negative Length
  // searches to the end of the text.
  const Integer End = Length < 0 ? N : static_cast<Integer>(std::min<Int64>(N, Int64(StartPos) + Length));
  const Boolean Case = Options.Contains(stMatchCase);
  // Without stMatchCase both sides are folded to upper case. Hits in the folded copy are used as
  // positions in FEditText, so the folding has to keep the length.
  const String Text = Case ? FEditText : AnsiUpperCase(FEditText);
  const String Pat = Case ? SearchStr : AnsiUpperCase(SearchStr);
  const Integer M = static_cast<Integer>(Pat.size());
  for (std::size_t P = Text.find(Pat, static_cast<std::size_t>(StartPos)); P != String::npos;
       P = Text.find(Pat, P + 1)) {
    const Integer I = static_cast<Integer>(P);
    // Hits come in rising order, so once one reaches past End no later one can fit.
    if (I + M > End) break;
    if (Options.Contains(stWholeWord)) {
      Boolean Before = I > 0 && IsIdentChar(FEditText[P - 1]);
      // The neighbour is looked up in the whole text, even beyond End. Searching "cat" as a whole
      // word in "concat cat" rejects the hit at 3 because of the n before it, goes on from 4 and
      // returns 7.
      Boolean After = I + M < N && IsIdentChar(FEditText[P + static_cast<std::size_t>(M)]);
      if (Before || After) continue;
    }
    return I;
  }
  return -1;
}

// ---- layout ---------------------------------------------------------------------
void TCustomRichEdit::InvalidateLayout() {
  // Only marks the lines stale; the work is done by the next Lines_, so several format changes in
  // a row cost one layout.
  FLayoutValid = false;
  Invalidate();
}

// The way to the line list for everything that needs positions. It lays out again after a change
// or when the text area has another width. The reference points to FRich, so it must not be used
// after something has caused a new layout.
const std::vector<TCustomRichEdit::TRichLine>& TCustomRichEdit::Lines_() {
  Sync();
  if (!FLayoutValid || FLayoutFor != TextArea().Width()) Layout();
  return FRich;
}

void TCustomRichEdit::Layout() {
  FRich.clear();
  const TRect A = TextArea();
  const Integer W = std::max<Integer>(1, A.Width());
  // Keeps the real width, not W: with an area of width 0, W becomes 1, and storing that would make
  // Lines_ lay out again at every call.
  FLayoutFor = A.Width();
  FLayoutValid = true;
  std::vector<std::pair<Integer, Integer>> Paras;
  LogicalLines(Paras);
  const Boolean Wrap = WrapsWords();
  Integer Y = 0;
  const Integer DefIndex = FormatIndex(FDefFmt);
  for (std::size_t P = 0; P < Paras.size(); ++P) {
    const auto [PS, PE] = Paras[P];
    const TRichParaFormat& PF = FParas[std::min(P, FParas.size() - 1)];
    // Left alignment in a paragraph counts as "not set", and the control's own alignment applies.
    const TAlignment Align = PF.Alignment != taLeftJustify ? PF.Alignment : FAlignment;
    Integer Bullet = 0;
    if (PF.Numbering == nsBullet) {
      // The bullet has the size of the paragraph's first character; the last paragraph of a text
      // may have none and uses the default format.
      Integer F = PS < static_cast<Integer>(FCharFmt.size()) ? FCharFmt[static_cast<std::size_t>(PS)] : DefIndex;
      Bullet = CharWidth(F, kBullet) + kBulletGap;
    }
    const Integer FirstLeft = PF.FirstIndent + Bullet;
    // Lines after the first start at the left indent but not left of the first line's text. With
    // FirstIndent 10, a bullet 8 wide and a gap of 6, the text starts at 24; LeftIndent 20 puts
    // the next lines at 30, LeftIndent 0 puts them at 24, under the text and not under the bullet.
    const Integer RestLeft = std::max(PF.FirstIndent + PF.LeftIndent, PF.FirstIndent + Bullet);
    Integer S = PS;
    Boolean First = true;
    // Runs at least once, so an empty paragraph gets a line for the caret to stand on.
    do {
      TRichLine L;
      L.Start = S;
      L.Para = static_cast<Integer>(P);
      L.First = First;
      const Integer Left = std::max<Integer>(0, First ? FirstLeft : RestLeft);
      const Integer Avail = std::max<Integer>(1, W - Left - PF.RightIndent);
      // Widths of the characters up to the break.
      std::vector<Integer> X{0};
      Integer E = S, LastBlank = -1;
      while (E < PE) {
        Char Ch = FEditText[static_cast<std::size_t>(E)];
        Integer F = FCharFmt[static_cast<std::size_t>(E)];
        // A tab reaches to the next multiple of kTabStop, counted from the start of the line's
        // text: at 40 it is 32 - 8 = 24 wide and ends at 64, at 64 it is a full 32.
        Integer CW = Ch == u'\t' ? kTabStop - (X.back() % kTabStop) : CharWidth(F, Ch);
        // A space does not start a new line but hangs over the edge. The test E > S puts at least
        // one character on each line, without which a very narrow area would loop forever.
        if (Wrap && X.back() + CW > Avail && E > S && !(Ch == u' ')) {
          if (LastBlank > S) {
            // Goes back to the last place to break and drops the widths behind it. In "abc def"
            // with room for five characters the e does not fit: LastBlank is 4, X keeps 5 entries
            // and the next line starts with d. A word longer than the line has no such place and
            // is split where it stands.
            X.resize(static_cast<std::size_t>(LastBlank - S + 1));
            E = LastBlank;
          }
          break;
        }
        X.push_back(X.back() + CW);
        ++E;
        if (!IsWordChar(Ch)) LastBlank = E;
      }
      L.End = E;
      // Height from the tallest run; an empty line takes the format of its break.
      Integer Asc = 0, Desc = 0;
      // Ascent and descent are maximised separately, so that runs of different fonts share a
      // baseline: 12 + 3 next to 10 + 5 gives 12 + 5 = 17, more than either run alone.
      auto Take = [&](Integer F) {
        Integer FH, FA;
        Metrics(F, FH, FA);
        Asc = std::max(Asc, FA);
        Desc = std::max(Desc, FH - FA);
      };
      const Integer N = static_cast<Integer>(FCharFmt.size());
      for (Integer I = S; I < E; ++I) Take(FCharFmt[static_cast<std::size_t>(I)]);
      // After a final break the last character of the text decides, and in an empty document the
      // insertion format, which gives the caret its height there.
      if (E == S) Take(S < N ? FCharFmt[static_cast<std::size_t>(S)] : N > 0 ? FCharFmt.back() : FormatIndex(FInsertFmt));
      const Integer H = Asc + Desc;
      L.Height = std::max<Integer>(1, H);
      L.Ascent = Asc;
      L.Top = Y;
      // Trailing blanks do not count for centring and right alignment.
      Integer Used = X.back();
      for (Integer I = E; I > S && !IsWordChar(FEditText[static_cast<std::size_t>(I - 1)]); --I)
        Used = X[static_cast<std::size_t>(I - 1 - S)];
      Integer Offset = Align == taRightJustify ? Avail - Used : Align == taCenter ? (Avail - Used) / 2 : 0;
      // A line wider than the room for it would get a negative offset when centred or
      // right-aligned; it starts at the left instead.
      Offset = std::max<Integer>(0, Offset) + Left;
      // From here on the positions are those in the control with no horizontal scrolling; users of
      // X subtract FScrollX.
      for (Integer& V : X) V += A.Left + Offset;
      L.X = std::move(X);
      Y += L.Height;
      FRich.push_back(std::move(L));
      S = E;
      // Blanks where the line broke stay on the line before.
      First = false;
    } while (S < PE);
  }
}

Integer TCustomRichEdit::RichLineOf(Integer Index) {
  const auto& Ls = Lines_();
  Integer R = 0;
  for (Integer I = 0; I < static_cast<Integer>(Ls.size()); ++I) {
    if (Ls[static_cast<std::size_t>(I)].Start > Index) break;
    R = I;
  }
  return R;
}

TPoint TCustomRichEdit::RichPosFromChar(Integer Index) {
  Index = std::clamp<Integer>(Index, 0, static_cast<Integer>(FEditText.size()));
  const auto& Ls = Lines_();
  const TRichLine& L = Ls[static_cast<std::size_t>(RichLineOf(Index))];
  // An index inside the paragraph break lies behind L.End and is shown at the end of the line.
  Integer K = std::clamp<Integer>(Index - L.Start, 0, L.End - L.Start);
  return {L.X[static_cast<std::size_t>(K)] - FScrollX, TextArea().Top + L.Top - FTopY};
}

Integer TCustomRichEdit::RichCharFromPos(TPoint P) {
  const auto& Ls = Lines_();
  // From window to document coordinates, the reverse of RichPosFromChar. A point above the text
  // ends up on the first line, one below it on the last.
  const Integer Y = P.Y - TextArea().Top + FTopY;
  std::size_t Li = 0;
  while (Li + 1 < Ls.size() && Ls[Li + 1].Top <= Y) ++Li;
  const TRichLine& L = Ls[Li];
  const Integer PX = P.X + FScrollX;
  Integer Best = L.Start, BestD = std::abs(L.X[0] - PX);
  // Picks the nearest character edge, so clicking the right half of a character puts the caret
  // behind it. At equal distance the left edge wins: between edges at 10 and 20, a point at 15
  // gives the one at 10.
  for (Integer I = 1; I <= L.End - L.Start; ++I) {
    Integer D = std::abs(L.X[static_cast<std::size_t>(I)] - PX);
    if (D < BestD) Best = L.Start + I, BestD = D;
  }
  return Best;
}

void TCustomRichEdit::RichScrollTo(Integer TopY) {
  const auto& Ls = Lines_();
  const Integer Total = Ls.empty() ? 0 : Ls.back().Top + Ls.back().Height;
  // The last page stays filled with text, and a text shorter than the area stays at 0.
  TopY = std::clamp<Integer>(TopY, 0, std::max<Integer>(0, Total - TextArea().Height()));
  if (TopY == FTopY) return;
  FTopY = TopY;
  UpdateScrollBars();
  RichUpdateCaret();
  Invalidate();
}

void TCustomRichEdit::RichScrollIntoView() {
  if (!FHandle) return;
  const auto& Ls = Lines_();
  const TRichLine& L = Ls[static_cast<std::size_t>(RichLineOf(FCaret))];
  const Integer H = TextArea().Height();
  Integer Top = FTopY;
  // Moves the view no further than needed. The bottom is tested second, so of a line taller than
  // the area the lower end is shown.
  if (L.Top < Top) Top = L.Top;
  if (L.Top + L.Height > Top + H) Top = L.Top + L.Height - H;
  if (WrapsWords()) {
    FScrollX = 0;
  } else {
    // The caret stays in sight: a third of the width is brought in at a time.
    const TRect A = TextArea();
    const Integer X = L.X[static_cast<std::size_t>(std::clamp<Integer>(FCaret - L.Start, 0, L.End - L.Start))];
    if (X - FScrollX < A.Left) FScrollX = std::max<Integer>(0, X - A.Left - A.Width() / 3);
    if (X - FScrollX > A.Right - 1) FScrollX = X - A.Right + 1 + A.Width() / 3;
  }
  // RichScrollTo clamps to 0 or more, so -1 cannot equal its target and it does not return early.
  // That way a change of FScrollX alone repaints as well.
  FTopY = -1;  // forces the update
  RichScrollTo(Top);
  if (FTopY < 0) FTopY = 0;
  UpdateScrollBars();
  RichUpdateCaret();
}

void TCustomRichEdit::RichUpdateCaret() {
  // The system has one caret for the focused window, so without focus there is none to move.
  if (!FHandle || GetFocus() != FHandle) return;
  TPoint P = RichPosFromChar(FCaret);
  ::SetCaretPos(P.X, P.Y);
}

// Without HideScrollBars a bar that is not needed stays, disabled.
void TCustomRichEdit::UpdateScrollBars() {
  if (!FHandle) return;
  const auto& Ls = Lines_();
  const TRect A = TextArea();
  SCROLLINFO SI;
  SI.fMask = SIF_ALL | (FHideScrollBars ? 0 : SIF_DISABLENOSCROLL);
  SI.nMin = 0;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    // The bar's range includes its end, hence the - 1. For 300 pixels of text and a page of 100
    // the range ends at 299 and the highest position is 299 - 100 + 1 = 200, the limit that
    // RichScrollTo uses as well.
    SI.nMax = Ls.empty() ? 0 : Ls.back().Top + Ls.back().Height - 1;
    SI.nPage = static_cast<UINT>(std::max<Integer>(1, A.Height()));
    SI.nPos = FTopY;
    SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
  }
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    SI.nMax = std::max<Integer>(0, TextWidth_() - 1);
    SI.nPage = static_cast<UINT>(std::max<Integer>(1, A.Width()));
    SI.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &SI, TRUE);
  }
}

Integer TCustomRichEdit::TextWidth_() {
  Integer W = 0;
  const Integer Left = TextArea().Left;
  // Measured from the left edge of the text area, so indents and alignment offsets count towards
  // the width.
  for (const TRichLine& L : Lines_()) W = std::max(W, L.X.back() - Left);
  return W;
}

void TCustomRichEdit::RichScrollXTo(Integer X) {
  // Allows going on until half the area is empty: text 500 wide in an area of 200 scrolls up to
  // 400.
  X = std::clamp<Integer>(X, 0, std::max<Integer>(0, TextWidth_() - TextArea().Width() / 2));
  if (X == FScrollX) return;
  FScrollX = X;
  UpdateScrollBars();
  RichUpdateCaret();
  Invalidate();
}

// ---- painting ---------------------------------------------------------------------
void TCustomRichEdit::PaintWindow(HDC DC) {
  TPaintScope Scope(FPaintCanvas, DC, FFont);
  TCanvas* C = FPaintCanvas;
  PaintBackground(C);
  const auto& Ls = Lines_();
  const TRect A = TextArea();
  const Boolean ShowSel = SelectionShown();
  const Integer S0 = GetSelStart(), S1 = S0 + GetSelLength();
  // Clipping and background mode are changed on the caller's device context, so the state is saved
  // here and restored at the end.
  int Saved = SaveDC(DC);
  IntersectClipRect(DC, A.Left, A.Top, A.Right, A.Bottom);
  SetBkMode(DC, TRANSPARENT);
  // Sets up the canvas for one run. Disabled grey comes before the selection colour, and that
  // before the format's own. The brush is cleared so that drawing text does not paint over a
  // highlight filled before it.
  auto TextIn = [&](Integer F, Boolean Sel) {
    C->SetFont(FontOf(F));
    TColor Col = !FEnabled ? clGrayText : Sel ? clHighlightText : FFormats[static_cast<std::size_t>(F)].Color;
    C->Font()->SetColor(Col);
    C->Brush()->SetStyle(bsClear);
  };
  for (const TRichLine& L : Ls) {
    const Integer Y = A.Top + L.Top - FTopY;
    // Lines are ordered from top to bottom: those above the area are skipped, and the first one
    // below it ends the loop.
    if (Y + L.Height <= A.Top) continue;
    if (Y >= A.Bottom) break;
    const TRichParaFormat& PF = FParas[std::min<std::size_t>(static_cast<std::size_t>(L.Para), FParas.size() - 1)];
    if (L.First && PF.Numbering == nsBullet) {
      Integer F = L.Start < static_cast<Integer>(FCharFmt.size()) && L.End > L.Start
                      ? FCharFmt[static_cast<std::size_t>(L.Start)]
                      : FormatIndex(FDefFmt);
      Integer FH, FA;
      Metrics(F, FH, FA);
      TextIn(F, false);
      // X[0] is where the text starts; Layout had moved it right by the bullet's width and the
      // gap, so taking both off gives the place of the bullet.
      const Integer BX = L.X[0] - FScrollX - CharWidth(F, kBullet) - kBulletGap;
      C->TextOut(BX, Y + L.Ascent - FA, String(1, kBullet));
    }
    Integer I = L.Start;
    while (I < L.End) {
      // A run extends while format and selection state stay the same, and a tab forms a run of its
      // own because it is an advance without a glyph. "ab\tcd" in one format is drawn as "ab", a
      // tab that can only be highlighted, and "cd".
      const Integer F = FCharFmt[static_cast<std::size_t>(I)];
      const Boolean Sel = ShowSel && I >= S0 && I < S1;
      Integer J = I + 1;
      while (J < L.End && FCharFmt[static_cast<std::size_t>(J)] == F && (ShowSel && J >= S0 && J < S1) == Sel &&
             FEditText[static_cast<std::size_t>(J)] != u'\t' && FEditText[static_cast<std::size_t>(I)] != u'\t')
        ++J;
      const Integer X0 = L.X[static_cast<std::size_t>(I - L.Start)] - FScrollX;
      const Integer X1 = L.X[static_cast<std::size_t>(J - L.Start)] - FScrollX;
      if (Sel) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clHighlight);
        // Fills the full height of the line, so a selection over runs of different sizes has an
        // even edge.
        C->FillRect(Rect(X0, Y, X1, Y + L.Height));
      }
      if (FEditText[static_cast<std::size_t>(I)] != u'\t') {
        Integer FH, FA;
        Metrics(F, FH, FA);
        TextIn(F, Sel);
        // Lowers smaller runs onto the shared baseline: with a line ascent of 12 and a run ascent
        // of 10 the text is drawn 2 pixels lower.
        C->TextOut(X0, Y + L.Ascent - FA, FEditText.substr(static_cast<std::size_t>(I), static_cast<std::size_t>(J - I)));
      }
      I = J;
    }
  }
  RestoreDC(DC, Saved);
}

// ---- input ------------------------------------------------------------------------
void TCustomRichEdit::KeyDown(Word& Key, TShiftState Shift) {
  Sync();
  const Boolean Ext = Shift.Contains(ssShift), Ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || ((Key == VK_HOME || Key == VK_END) && !Ctrl)) {
    // Calls the windowed base directly, past the edit's own key handling, so that the caret is not
    // moved twice. If that call clears Key, the key has been dealt with and nothing more happens.
    TWinControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    const auto& Ls = Lines_();
    const Integer Li = RichLineOf(FCaret);
    const TRichLine& L = Ls[static_cast<std::size_t>(Li)];
    if (Key == VK_HOME || Key == VK_END) {
      MoveCaret(Key == VK_HOME ? L.Start : L.End, Ext);
    } else {
      const Integer Page = std::max<Integer>(1, TextArea().Height());
      // The horizontal place of the caret is kept while the target line is found by its top, so
      // the caret goes to the nearest character edge even between lines of different fonts and
      // heights.
      const TPoint P = RichPosFromChar(FCaret);
      Integer TargetY = L.Top;
      if (Key == VK_UP) TargetY = Li > 0 ? Ls[static_cast<std::size_t>(Li - 1)].Top : 0;
      if (Key == VK_DOWN) TargetY = Li + 1 < static_cast<Integer>(Ls.size()) ? Ls[static_cast<std::size_t>(Li + 1)].Top : L.Top;
      if (Key == VK_PRIOR) TargetY = std::max<Integer>(0, L.Top - Page);
      if (Key == VK_NEXT) TargetY = L.Top + Page;
      // The view moves as far as the caret, which then stays at the same height on the screen.
      // With a page of 300, L.Top 500 and FTopY 400, page down aims at 800 and scrolls to 700: 100
      // pixels from the top before and after.
      if (Key == VK_PRIOR || Key == VK_NEXT) RichScrollTo(FTopY + TargetY - L.Top);
      // Uses FTopY as it is after the scroll, so the document position becomes the right window
      // position.
      MoveCaret(RichCharFromPos({P.X, TargetY - FTopY + TextArea().Top}), Ext);
    }
    Key = 0;
  } else if ((Key == VK_INSERT && (Ctrl || Ext)) || (Key == VK_DELETE && Ext && !Ctrl)) {
    // Ctrl+Insert copies, Shift+Insert pastes and Shift+Delete cuts, by way of the methods that
    // add RTF to the plain text. With both modifiers Insert copies, as Ctrl is tested first.
    TWinControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    if (Key == VK_DELETE) RichCopy(true);
    else if (Ctrl) RichCopy(false);
    else RichPaste();
    Key = 0;
  } else {
    TCustomEdit::KeyDown(Key, Shift);
  }
  Sync();
  RichScrollIntoView();
}

void TCustomRichEdit::KeyPress(Char& Key) {
  // The clipboard keys carry the formats too.
  if (Key == 3 || Key == 22 || Key == 24) {
    // 3, 22 and 24 are the characters that Ctrl+C, Ctrl+V and Ctrl+X produce. If the base call
    // clears Key, none of the tests below match and the command is dropped.
    TWinControl::KeyPress(Key);
    if (Key == 3) RichCopy(false);
    if (Key == 24) RichCopy(true);
    if (Key == 22) RichPaste();
    Key = 0;
    return;
  }
  TCustomMemo::KeyPress(Key);
}

// Resolves a mouse position against the formatted lines.
Integer TCustomRichEdit::MouseCharAt(TPoint P) { return RichCharFromPos(P); }

void TCustomRichEdit::MouseSelected() {
  Sync();
  RichScrollIntoView();
}

Boolean TCustomRichEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One notch is WHEEL_DELTA and moves three lines: turning down by one gives a negative delta,
  // and so adds three line heights to FTopY.
  RichScrollTo(FTopY - WheelDelta * 3 * LineHeight() / static_cast<Integer>(WHEEL_DELTA));
  return true;
}

void TCustomRichEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
      // A zero LParam means the window's own bars; messages of a separate scroll bar control go on
      // to the base class.
      if (Message.LParam == 0) {
        const Boolean Vert = Message.Msg == WM_VSCROLL;
        SCROLLINFO SI;
        SI.fMask = SIF_ALL;
        // The message carries only 16 bits of a dragged thumb's position; nTrackPos gives all of
        // it, which long documents need.
        GetScrollInfo(FHandle, Vert ? SB_VERT : SB_HORZ, &SI);
        const Integer Line = LineHeight();
        const Integer Page = std::max<Integer>(1, Vert ? TextArea().Height() : TextArea().Width());
        const Integer Pos = ScrollRequestPos(Message.WParam, Vert ? FTopY : FScrollX, Line, Page, SI.nTrackPos, SI.nMax);
        if (Vert)
          RichScrollTo(Pos);
        else
          RichScrollXTo(Pos);
        Message.Result = 0;
        return;
      }
      break;
    // Positions and lines come from the formatted layout.
    case EM_POSFROMCHAR: {
      TPoint P = RichPosFromChar(static_cast<Integer>(Message.WParam));
      // Both coordinates are packed into 16 bits. A character scrolled out at the top or left has
      // a negative position, so the receiver must read the halves as signed.
      Message.Result = MAKELONG(static_cast<WORD>(P.X), static_cast<WORD>(P.Y));
      return;
    }
    case EM_CHARFROMPOS: {
      Integer C = RichCharFromPos({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      Message.Result = MAKELONG(static_cast<WORD>(C), static_cast<WORD>(RichLineOf(C)));
      return;
    }
    case EM_GETLINECOUNT: Message.Result = static_cast<LRESULT>(Lines_().size()); return;
    case EM_LINEFROMCHAR: {
      Integer I = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      // A negative index asks for the line of the caret.
      Message.Result = RichLineOf(I < 0 ? FCaret : I);
      return;
    }
    case EM_LINEINDEX: {
      Integer L = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
      const auto& Ls = Lines_();
      if (L < 0) L = RichLineOf(FCaret);
      // A line number past the end answers -1.
      Message.Result = L < static_cast<Integer>(Ls.size()) ? Ls[static_cast<std::size_t>(L)].Start : -1;
      return;
    }
    case CM_FONTCHANGED:
      // The base class handles the new font first; then the default format is taken from it, and
      // text that was in the old default changes along.
      TCustomMemo::WndProc(Message);
      SetDefaultFormat(FormatOfFont(FFont));
      return;
    case WM_COPY: RichCopy(false); return;
    case WM_CUT: RichCopy(true); return;
    case WM_PASTE: RichPaste(); return;
    case WM_SETFOCUS:
      TCustomMemo::WndProc(Message);
      if (FHandle) {
        const auto& Ls = Lines_();
        // Creating a caret replaces the previous one, so this must follow the base class. Its
        // height is that of the caret's line, and it stays hidden until ShowCaret.
        CreateCaret(FHandle, nullptr, 1, Ls[static_cast<std::size_t>(RichLineOf(FCaret))].Height);
        RichUpdateCaret();
        ShowCaret(FHandle);
      }
      return;
    default: break;
  }
  // Remembered so that the view follows only messages that moved the caret; after scrolling by
  // hand, other messages do not pull it back.
  const Integer OldCaret = FCaret;
  TCustomMemo::WndProc(Message);
  // A new size may change the width available for wrapping.
  if (Message.Msg == WM_SIZE) InvalidateLayout();
  Sync();
  if (FCaret != OldCaret) RichScrollIntoView();
  else if (Message.Msg != WM_PAINT) RichUpdateCaret();
}

// ---- RTF ---------------------------------------------------------------------------
// Read: groups, \rtf1, \ansi, \ansicpg, \deff, \fonttbl (\fN name;), \colortbl
// (\redN\greenN\blueN;), \plain, \fN, \fsN, \b \i \ul \ulnone \strike (N 0 turns
// off), \cfN, \pard, \par, \line, \ql \qc \qr \qj, \fiN \liN \riN, \pnlvlblt (also
// inside {\*\pn ...}), \tab, \bullet, \emdash, \endash, \lquote, \rquote, \ldblquote,
// \rdblquote, \~, \uN with \ucN, \'hh (Windows-1252), \\ \{ \}. Unknown words
// are ignored, \* destinations and known non-text destinations skipped.
namespace {

Char FromCp1252(unsigned char B) {
  String S = AnsiToString(AnsiString(1, static_cast<char>(B)), 1252);
  return S.empty() ? u'?' : S[0];
}

// Reads RTF in one pass. Each open group has a TState on the stack, copied from the outer one, so
// character formats end with their group; the paragraph format Cur and the font and colour tables
// lie outside the stack and outlast groups. After Run, Fmt has one entry per character of Text and
// Paras one per paragraph. S is only a reference, so the data must outlive the reader. Bad data
// throws ERichEditError, and callers touch their document only after Run has returned.
class TRtfReader {
 public:
  TRtfReader(const std::string& Data, const TRichCharFormat& Def) : S(Data), Def(Def) {}
  String Text;
  std::vector<TRichCharFormat> Fmt;
  std::vector<TRichParaFormat> Paras;

  void Run() {
    std::size_t P0 = 0;
    while (P0 < S.size() && (S[P0] == ' ' || S[P0] == '\r' || S[P0] == '\n' || S[P0] == '\t')) ++P0;
    P = P0;
    TState Root;
    // Sizes are kept in half-points as RTF writes them, and halved only in Current.
    Root.Size2 = Def.Size * 2;
    Stack.push_back(Root);
    Expect('{');
    bool Done = false;
    while (!Done) {
      if (P >= S.size()) Fail("unexpected end of data, a '}' is missing");
      const char C = S[P];
      if (C == '{') {
        ++P;
        // Limits how far nested braces in the data can make the stack grow.
        if (Stack.size() >= kMaxDepth) Fail("groups nested too deeply");
        TState Inner = Stack.back();
        Inner.NewGroup = true;
        Stack.push_back(Inner);
        continue;
      }
      if (C == '}') {
        ++P;
        EndGroup();
        // The brace that closes the outermost group ends the reading; bytes behind it are ignored.
        if (Stack.empty()) Done = true;
        continue;
      }
      if (C == '\\') {
        ++P;
        Control();
        continue;
      }
      ++P;
      // Line ends in the data only lay out the file; breaks in the text come from control words.
      if (C == '\r' || C == '\n') continue;
      Emit(FromCp1252(static_cast<unsigned char>(C)));
    }
    // The last paragraph has no break to store its format, so it is added here; that makes one
    // entry more than there are breaks.
    Paras.push_back(Cur);
    // A break right before the end closes the last paragraph; it makes no empty line.
    if (!AfterBreak && Text.size() >= 2 && Text.compare(Text.size() - 2, 2, u"\r\n") == 0 && Paras.size() >= 2) {
      // Text, Fmt and Paras shrink together to stay in step. A control word after the break sets
      // AfterBreak and prevents this: "a\par}" gives one paragraph, while "a\par\pard}", which
      // RangeRTF writes for a text ending in a break, keeps its empty last one.
      Text.resize(Text.size() - 2);
      Fmt.resize(Fmt.size() - 2);
      Paras.pop_back();
    }
  }

 private:
  // Where the characters of a group go: into the text, a font name or the colour table, or nowhere
  // for dSkip and dNumbering. In dNumbering the bullet word is still recognised.
  enum TDest : Byte { dText, dFontTable, dColorTable, dSkip, dNumbering };
  struct TState {
    TDest Dest = dText;
    Integer Font = 0, Size2 = 16, Color = 0, UcSkip = 1;
    TFontStyles Style;
    bool NewGroup = false, Star = false;
  };
  static constexpr std::size_t kMaxDepth = 128;

  [[noreturn]] void Fail(const char* What) {
    throw ERichEditError(u"Failed to load stream: " + Utf8ToString(What) + u" (at byte " + IntToStr(Integer(P)) + u")");
  }
  void Expect(char C) {
    if (P >= S.size() || S[P] != C) Fail("not RTF data");
    ++P;
  }
  TState& St() { return Stack.back(); }

  void EndGroup() {
    if (Stack.empty()) Fail("unbalanced '}'");
    // Accepts a font entry that ends with its group and has no semicolon.
    if (St().Dest == dFontTable && !FontName.empty()) EndFont();
    TDest Was = St().Dest;
    Stack.pop_back();
    // On leaving the colour table, an entry begun but not closed by a semicolon is stored too. The
    // state is looked up after the pop, so closing a group nested inside the table does not
    // trigger this.
    if (Was == dColorTable && !Stack.empty() && St().Dest != dColorTable && ColorOpen) EndColor();
  }

  void EndFont() {
    String N = FontName;
    while (!N.empty() && N.back() == u' ') N.pop_back();
    while (!N.empty() && N.front() == u' ') N.erase(0, 1);
    if (!N.empty()) Fonts[FontNum] = N;
    FontName.clear();
  }
  void EndColor() {
    // An entry without components means "automatic" and is stored as -1. "{\colortbl ;\red255;}"
    // gives index 0 = -1 and index 1 = red; the empty entry must be kept or the numbers of the
    // later ones would shift.
    Colors.push_back(HasRGB ? static_cast<TColor>(RGB(static_cast<BYTE>(Red), static_cast<BYTE>(Green), static_cast<BYTE>(Blue)))
                            : TColor(-1));
    HasRGB = false;
    Red = Green = Blue = 0;
    ColorOpen = false;
  }

  // Literal: the character came escaped (\'hh, \u), so a ';' ends no table entry.
  void Emit(Char Ch, bool Literal = false) {
    TState& T = St();
    switch (T.Dest) {
      case dText:
        if (SkipCount > 0) {
          --SkipCount;
          return;
        }
        if (Ch < 0x20 && Ch != u'\t') return;  // control characters are not text
        Text += Ch;
        Fmt.push_back(Current());
        AfterBreak = true;
        return;
      case dFontTable:
        if (Ch == u';' && !Literal)
          EndFont();
        else if (Ch >= 0x20)
          FontName += Ch;
        return;
      case dColorTable:
        if (Ch == u';') EndColor();
        else ColorOpen = true;
        return;
      default: return;
    }
  }

  TRichCharFormat Current() {
    const TState& T = St();
    TRichCharFormat F;
    auto It = Fonts.find(T.Font);
    F.Name = It != Fonts.end() ? It->second : Def.Name;
    // Odd half-point sizes round up: 21 gives 11 points, 24 gives 12.
    F.Size = std::max<Integer>(1, (T.Size2 + 1) / 2);
    F.Style = T.Style;
    // Colour 0, a number outside the table and an automatic entry lead to the default colour.
    F.Color = T.Color > 0 && T.Color < static_cast<Integer>(Colors.size()) && Colors[static_cast<std::size_t>(T.Color)] != TColor(-1)
                  ? Colors[static_cast<std::size_t>(T.Color)]
                  : Def.Color;
    return F;
  }

  void Break() {
    if (St().Dest != dText) return;
    Text += u"\r\n";
    // Twice, once for CR and once for LF, to keep one format per character.
    Fmt.push_back(Current());
    Fmt.push_back(Current());
    // Stored at the end of the paragraph, because paragraph words may come anywhere in it. Cur is
    // not reset: the next paragraph goes on in the same format until \pard.
    Paras.push_back(Cur);
    AfterBreak = false;
  }

  static int Hex(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  }

  void Control() {
    if (P >= S.size()) Fail("unexpected end of data after '\\'");
    const char C = S[P];
    const bool Alpha = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    if (!Alpha) {
      ++P;
      switch (C) {
        case '\\': case '{': case '}': Emit(static_cast<Char>(C)); return;
        // A no-break space. The non-breaking hyphen below becomes an ordinary one, and the
        // optional hyphen is left out.
        case '~': Emit(0xA0); return;
        case '_': Emit(u'-'); return;
        case '-': return;
        case '\r': case '\n': Break(); return;
        case '*': St().Star = true; return;
        case '\'': {
          if (P + 2 > S.size()) Fail("unexpected end of data in \\'");
          int H = Hex(S[P]), L = Hex(S[P + 1]);
          if (H < 0 || L < 0) Fail("bad hexadecimal digits after \\'");
          P += 2;
          // \'e9 gives 14 * 16 + 9 = 233, which is é in Windows-1252.
          Emit(FromCp1252(static_cast<unsigned char>(H * 16 + L)), true);
          return;
        }
        default: return;  // other control symbols mean nothing here
      }
    }
    std::string Word;
    while (P < S.size() && ((S[P] >= 'a' && S[P] <= 'z') || (S[P] >= 'A' && S[P] <= 'Z'))) {
      if (Word.size() >= 32) Fail("control word too long");
      Word += S[P++];
    }
    bool HasNum = false, Neg = false;
    Int64 N = 0;
    if (P < S.size() && S[P] == '-') {
      Neg = true;
      ++P;
    }
    int Digits = 0;
    while (P < S.size() && S[P] >= '0' && S[P] <= '9') {
      // Ten digits fit easily into 64 bits, so N cannot overflow.
      if (++Digits > 10) Fail("number too long");
      N = N * 10 + (S[P++] - '0');
      HasNum = true;
    }
    if (Neg && !HasNum) Fail("'-' without a number");
    if (Neg) N = -N;
    // One space after a control word only ends it and is not text; a second space is.
    if (P < S.size() && S[P] == ' ') ++P;
    if (Word == "bin") {
      // N bytes of binary data follow; nothing here reads them.
      P += static_cast<std::size_t>(std::clamp<Int64>(N, 0, static_cast<Int64>(S.size() - P)));
      return;
    }
    // Ten digits can exceed 32 bits, so the value is limited before the conversion.
    const Integer V = static_cast<Integer>(std::clamp<Int64>(N, -0x7FFFFFFF, 0x7FFFFFFF));
    Word_(Word, HasNum, V);
  }

  void Word_(const std::string& W, bool HasNum, Integer V) {
    TState& T = St();
    if (T.Dest == dText) AfterBreak = true;
    // The star marks only the word that follows it. As a symbol it does not pass through here, so
    // NewGroup is still set when that word arrives.
    const bool Star = T.Star;
    T.Star = false;
    const bool On = !HasNum || V != 0;
    auto Style = [&](TFontStyle F) {
      if (On) T.Style.Include(F);
      else T.Style.Exclude(F);
    };
    if (T.NewGroup) {
      T.NewGroup = false;
      // A destination word opens its group.
      if (W == "fonttbl") { T.Dest = dFontTable; return; }
      if (W == "colortbl") { T.Dest = dColorTable; return; }
      // Tested before the rule for starred groups, since it is usually written as {\*\pn ...}, and
      // skipping it would lose the bullet.
      if (W == "pn") { T.Dest = dNumbering; return; }
      if (Star || W == "stylesheet" || W == "info" || W == "pict" || W == "object" || W == "header" ||
          W == "footer" || W == "pntext" || W == "fldinst" || W == "listtable" || W == "listoverridetable") {
        T.Dest = dSkip;
        return;
      }
    }
    if (T.Dest == dSkip) return;
    if (T.Dest == dFontTable) {
      if (W == "f") {
        // A new number begins the next entry, so a name still waiting is stored under the old
        // number first.
        if (!FontName.empty()) EndFont();
        FontNum = V;
      }
      return;
    }
    if (T.Dest == dColorTable) {
      const Integer C = std::clamp<Integer>(V, 0, 255);
      // One component is enough to make a real colour; missing ones stay 0.
      if (W == "red") Red = C, HasRGB = ColorOpen = true;
      else if (W == "green") Green = C, HasRGB = ColorOpen = true;
      else if (W == "blue") Blue = C, HasRGB = ColorOpen = true;
      return;
    }
    // Stands before the dNumbering test because the word normally comes inside such a group. It
    // acts on Cur, so it lasts after the group closes.
    if (W == "pnlvlblt") { Cur.Numbering = nsBullet; return; }
    if (T.Dest == dNumbering) return;
    if (W == "par" || W == "line") Break();
    else if (W == "pard") Cur = TRichParaFormat();
    else if (W == "plain") { T.Font = DefFont; T.Size2 = Def.Size * 2; T.Style = {}; T.Color = 0; }
    else if (W == "deff") DefFont = V, T.Font = V;
    else if (W == "f") T.Font = V;
    else if (W == "fs") T.Size2 = std::clamp<Integer>(HasNum ? V : 24, 2, 3276);
    else if (W == "b") Style(fsBold);
    else if (W == "i") Style(fsItalic);
    else if (W == "ul") Style(fsUnderline);
    else if (W == "ulnone") T.Style.Exclude(fsUnderline);
    else if (W == "strike") Style(fsStrikeOut);
    else if (W == "cf") T.Color = V;
    else if (W == "ql" || W == "qj") Cur.Alignment = taLeftJustify;
    else if (W == "qc") Cur.Alignment = taCenter;
    else if (W == "qr") Cur.Alignment = taRightJustify;
    else if (W == "fi") Cur.FirstIndent = std::clamp<Integer>(V / kTwipsPerPixel, 0, 10000);
    else if (W == "li") Cur.LeftIndent = std::clamp<Integer>(V / kTwipsPerPixel, -10000, 10000);
    else if (W == "ri") Cur.RightIndent = std::clamp<Integer>(V / kTwipsPerPixel, 0, 10000);
    else if (W == "tab") Emit(u'\t');
    else if (W == "bullet") Emit(kBullet);
    else if (W == "emdash") Emit(0x2014);
    else if (W == "endash") Emit(0x2013);
    else if (W == "lquote") Emit(0x2018);
    else if (W == "rquote") Emit(0x2019);
    else if (W == "ldblquote") Emit(0x201C);
    else if (W == "rdblquote") Emit(0x201D);
    else if (W == "uc") T.UcSkip = std::clamp<Integer>(V, 0, 10);
    else if (W == "u") {
      // RTF writes this number as signed 16 bits: -3913 stands for 65536 - 3913 = 61623.
      Emit(static_cast<Char>(V < 0 ? V + 65536 : V), true);
      // Set after Emit, which would otherwise count the character itself as its substitute.
      SkipCount = T.UcSkip;
    }
  }

  const std::string& S;
  TRichCharFormat Def;
  std::size_t P = 0;
  std::vector<TState> Stack;
  std::map<Integer, String> Fonts;
  std::vector<TColor> Colors;
  String FontName;
  Integer FontNum = 0, DefFont = 0, SkipCount = 0;
  Integer Red = 0, Green = 0, Blue = 0;
  bool HasRGB = false, ColorOpen = false;
  bool AfterBreak = true;  // something came after the last paragraph break
  TRichParaFormat Cur;
};

// Keeps the output pure ASCII, whatever the text holds. Control characters other than the tab are
// dropped; paragraph breaks are written by RangeRTF as \par.
void AppendEscaped(std::string& Out, const String& Text) {
  for (Char C : Text) {
    if (C == u'\\' || C == u'{' || C == u'}') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C == u'\t') {
      Out += "\\tab ";
    } else if (C >= 0x20 && C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x20) {
      continue;
    } else {
      bool Lossy = false;
      AnsiString B = StringToAnsi(String(1, C), 1252, &Lossy);
      // Characters of Windows-1252 take the short form, such as \'e9 for é. A lossy conversion is
      // refused, because it would store a different character.
      if (!Lossy && B.size() == 1) {
        static const char* kHex = "0123456789abcdef";
        unsigned char V = static_cast<unsigned char>(B[0]);
        Out += "\\'";
        Out += kHex[V >> 4];
        Out += kHex[V & 15];
      } else {
        Out += "\\u" + std::to_string(static_cast<int>(static_cast<SmallInt>(C))) + "?";
      }
    }
  }
}
}  // namespace

std::string TCustomRichEdit::GetRTF() {
  Sync();
  return RangeRTF(0, static_cast<Integer>(FEditText.size()));
}

std::string TCustomRichEdit::RangeRTF(Integer From, Integer To) {
  Sync();
  std::vector<String> FontNames;
  std::vector<TColor> Colors;
  auto FontId = [&](const String& N) {
    auto It = std::find(FontNames.begin(), FontNames.end(), N);
    if (It != FontNames.end()) return static_cast<Integer>(It - FontNames.begin());
    FontNames.push_back(N);
    return static_cast<Integer>(FontNames.size() - 1);
  };
  auto ColorId = [&](TColor C) {
    // The default colour gets no \cf, so the text takes the default colour of whoever reads it.
    // Other colours are numbered from 1, because the table starts with an empty entry 0.
    if (C == FDefFmt.Color) return 0;
    const TColor V = static_cast<TColor>(ColorToRGB(C));
    auto It = std::find(Colors.begin(), Colors.end(), V);
    if (It != Colors.end()) return static_cast<Integer>(It - Colors.begin()) + 1;
    Colors.push_back(V);
    return static_cast<Integer>(Colors.size());
  };
  // Registered first to make it \f0, which \deff0 in the header names.
  FontId(FDefFmt.Name);
  // The body is built before the header, since only writing it shows which fonts and colours the
  // tables need.
  std::string Body;
  std::vector<std::pair<Integer, Integer>> Ps;
  LogicalLines(Ps);
  // The paragraphs that [From, To) touches, cut to it.
  std::size_t First = 0, Last = Ps.size() - 1;
  while (First < Last && Ps[First + 1].first <= From) ++First;
  while (Last > First && Ps[Last].first > To) --Last;
  // Cutting can leave a range whose start lies behind its end, when From falls inside a paragraph
  // break; the run loop then writes no text for it.
  for (std::size_t P = First; P <= Last; ++P) {
    Ps[P].first = std::max(Ps[P].first, From);
    Ps[P].second = std::min(Ps[P].second, To);
  }
  for (std::size_t P = First; P <= Last; ++P) {
    const TRichParaFormat& PF = FParas[std::min(P, FParas.size() - 1)];
    Body += "\\pard";
    if (PF.Alignment == taCenter) Body += "\\qc";
    if (PF.Alignment == taRightJustify) Body += "\\qr";
    if (PF.FirstIndent) Body += "\\fi" + std::to_string(PF.FirstIndent * kTwipsPerPixel);
    if (PF.LeftIndent) Body += "\\li" + std::to_string(PF.LeftIndent * kTwipsPerPixel);
    if (PF.RightIndent) Body += "\\ri" + std::to_string(PF.RightIndent * kTwipsPerPixel);
    if (PF.Numbering == nsBullet) Body += "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
    for (Integer I = Ps[P].first; I < Ps[P].second;) {
      const Integer F = FCharFmt[static_cast<std::size_t>(I)];
      Integer J = I + 1;
      while (J < Ps[P].second && FCharFmt[static_cast<std::size_t>(J)] == F) ++J;
      const TRichCharFormat& Fm = FFormats[static_cast<std::size_t>(F)];
      // Each run is a group of its own, so its font and styles end at the closing brace and need
      // no switching off. The size is in half-points: 12 points become \fs24.
      Body += "{\\f" + std::to_string(FontId(Fm.Name)) + "\\fs" + std::to_string(Fm.Size * 2);
      if (Fm.Style.Contains(fsBold)) Body += "\\b";
      if (Fm.Style.Contains(fsItalic)) Body += "\\i";
      if (Fm.Style.Contains(fsUnderline)) Body += "\\ul";
      if (Fm.Style.Contains(fsStrikeOut)) Body += "\\strike";
      if (Integer C = ColorId(Fm.Color)) Body += "\\cf" + std::to_string(C);
      Body += ' ';
      AppendEscaped(Body, FEditText.substr(static_cast<std::size_t>(I), static_cast<std::size_t>(J - I)));
      Body += '}';
      I = J;
    }
    // Only between paragraphs: one after the last would read as a further break.
    if (P < Last) Body += "\\par";
    Body += "\r\n";
  }
  std::string Out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
  for (std::size_t I = 0; I < FontNames.size(); ++I) {
    Out += "{\\f" + std::to_string(I) + "\\fnil ";
    String Name = FontNames[I];
    // A semicolon would end the font table entry early, so it is left out of the name.
    for (std::size_t K = 0; (K = Name.find(u';', K)) != String::npos;) Name.erase(K, 1);
    AppendEscaped(Out, Name);
    Out += ";}";
  }
  Out += "}";
  if (!Colors.empty()) {
    Out += "{\\colortbl ;";
    for (TColor C : Colors)
      Out += "\\red" + std::to_string(GetRValue(C)) + "\\green" + std::to_string(GetGValue(C)) + "\\blue" +
             std::to_string(GetBValue(C)) + ";";
    Out += "}";
  }
  Out += "\r\n" + Body + "}\r\n";
  return Out;
}

void TCustomRichEdit::SetRTF(const std::string& Rtf) {
  TRtfReader R(Rtf, FDefFmt);
  R.Run();  // throws before anything changes
  Sync();
  // Formats, paragraphs and shadow are set to the new document before the text itself, with
  // FInSync raised. The Sync afterwards then finds text and shadow equal and has only the
  // selection to check; otherwise it would treat the text as typed and give it a single format.
  FCharFmt.clear();
  for (const TRichCharFormat& F : R.Fmt) FCharFmt.push_back(FormatIndex(F));
  FParas = R.Paras.empty() ? std::vector<TRichParaFormat>(1) : R.Paras;
  FShadow = R.Text;
  FShadowAnchor = FShadowCaret = 0;
  FInsertFmtSet = false;
  FInSync = true;
  SetTextInternal(R.Text);
  FInSync = false;
  Sync();
  // Needed even after Sync: a selection still at 0 counts as unmoved, and the insertion format of
  // the old document would stay.
  FInsertFmt = InsertionFormatAt(GetSelStart(), GetSelLength());
  FTopY = 0;
  InvalidateLayout();
}

void TCustomRichEdit::LoadRTF(TStream* Stream) {
  const Int64 Start = Stream->GetPosition();
  // Reads from the current position to the end of the stream; what lies before is not touched.
  const Int64 Size = Stream->GetSize() - Start;
  std::string Data(static_cast<std::size_t>(std::max<Int64>(0, Size)), '\0');
  if (!Data.empty()) Stream->ReadBuffer(Data.data(), static_cast<Integer>(Data.size()));
  std::size_t I = 0;
  while (I < Data.size() && (Data[I] == ' ' || Data[I] == '\r' || Data[I] == '\n' || Data[I] == '\t')) ++I;
  if (Data.compare(I, 5, "{\\rtf") != 0) {
    // Not RTF: read as plain text, as the platform's control does.
    Stream->SetPosition(Start);
    // The qualified call bypasses the override in TRichEditStrings, which would come back here
    // without end.
    FLines_->TMemoStrings::LoadFromStream(Stream);
    return;
  }
  SetRTF(Data);
}

void TCustomRichEdit::SaveRTF(TStream* Stream) {
  const std::string Data = GetRTF();
  Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
}

// ---- clipboard ---------------------------------------------------------------------
// The selection goes to the clipboard as text and as RTF ("Rich Text Format");
// a paste takes the RTF when there is one.
namespace {
UINT RtfFormat() {
  // The system gives the same number for the same name each time, so it is asked for once.
  static const UINT F = RegisterClipboardFormatW(u"Rich Text Format");
  return F;
}
}  // namespace

void TCustomRichEdit::RichCopy(Boolean Cut) {
  Sync();
  // Text shown behind a password character is not put on the clipboard.
  if (GetSelLength() == 0 || FPasswordChar) return;
  if (Cut && FReadOnly) return;
  // Taken before the cut, which removes the text and its formats.
  const std::string Rtf = RangeRTF(GetSelStart(), GetSelStart() + GetSelLength());
  if (Cut)
    CutToClipboard();
  else
    CopyToClipboard();
  // The base class has already placed the plain text. The clipboard is opened again without
  // emptying it, so the RTF is added next to that text.
  if (!OpenClipboard(nullptr)) return;
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, Rtf.size() + 1);
  if (auto* P = static_cast<char*>(GlobalLock(G))) {
    std::copy(Rtf.begin(), Rtf.end(), P);
    // The closing zero marks the end of the data, because the block may be larger than asked for;
    // RichPaste reads up to it.
    P[Rtf.size()] = 0;
    GlobalUnlock(G);
    // Once this succeeds the block belongs to the system and must not be freed here.
    SetClipboardData(RtfFormat(), G);
  }
  CloseClipboard();
  Sync();
}

void TCustomRichEdit::RichPaste() {
  if (FReadOnly) return;
  std::string Rtf;
  if (IsClipboardFormatAvailable(RtfFormat()) && OpenClipboard(nullptr)) {
    if (HANDLE H = GetClipboardData(RtfFormat())) {
      auto G = static_cast<HGLOBAL>(H);
      if (auto* P = static_cast<const char*>(GlobalLock(G))) {
        const std::size_t Max = GlobalSize(G);
        std::size_t N = 0;
        while (N < Max && P[N]) ++N;
        Rtf.assign(P, N);
        GlobalUnlock(G);
      }
    }
    CloseClipboard();
  }
  if (Rtf.empty()) return PasteFromClipboard();
  Sync();
  // The insertion format serves as the default, so pasted RTF that names no font or colour looks
  // like the text around it.
  TRtfReader R(Rtf, FInsertFmt);
  try {
    R.Run();
  } catch (ERichEditError&) {
    return PasteFromClipboard();  // unreadable formats: the text alone
  }
  // Noted before the replacement moves the caret; the pasted formats are laid over the text from
  // here.
  const Integer S = GetSelStart(), K = ParaOf(S);
  ReplaceSelection(R.Text, true);
  // Gives the new text the insertion format and makes room in FCharFmt and FParas; the loops below
  // then overwrite those entries in place.
  Sync();
  // What went in (MaxLength may have cut it) takes the pasted formats; the
  // paragraphs its breaks end take the pasted paragraph formats.
  Integer N = 0;
  while (N < static_cast<Integer>(R.Text.size()) && S + N < static_cast<Integer>(FEditText.size()) &&
         FEditText[static_cast<std::size_t>(S + N)] == R.Text[static_cast<std::size_t>(N)])
    ++N;
  for (Integer I = 0; I < N; ++I)
    FCharFmt[static_cast<std::size_t>(S + I)] = FormatIndex(R.Fmt[static_cast<std::size_t>(I)]);
  // Pasting "x\r\ny" has one break, so paragraph K takes the first pasted format, while y joins
  // the text behind it and keeps the format already there.
  const Integer Breaks = CountBreaks(R.Text, 0, N);
  for (Integer J = 0; J < Breaks && K + J < static_cast<Integer>(FParas.size()) && J < static_cast<Integer>(R.Paras.size()); ++J)
    FParas[static_cast<std::size_t>(K + J)] = R.Paras[static_cast<std::size_t>(J)];
  // The caret now stands behind the pasted text, so typing goes on in the format of its last
  // character.
  FInsertFmt = InsertionFormatAt(GetSelStart(), 0);
  InvalidateLayout();
}

// ---- registration ---------------------------------------------------------------
void TCustomRichEdit::RegisterMembers() {}

void TRichEdit::RegisterMembers() {
  Published<TRichEdit> P;
  P.Property(u"Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment, Default(taLeftJustify))
      .Property(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"HideScrollBars", &TCustomRichEdit::GetHideScrollBars, &TCustomRichEdit::SetHideScrollBars,
                Default(true))
      .Property(u"HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, Default(true))
      .Property(u"Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines)
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"PlainText", &TCustomRichEdit::GetPlainText, &TCustomRichEdit::SetPlainText, Default(false))
      .Property(u"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, Default(false))
      .Property(u"ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, Default(ssNone))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns, Default(true))
      .Property(u"WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs, Default(false))
      .Property(u"WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap, Default(true))
      .Event(u"OnChange", &TCustomEdit::OnChange)
      .Event(u"OnSelectionChange", &TCustomRichEdit::OnSelectionChange);
  PublishWinCommon(P);
}

// Declares the enumerations and the set under the unit name ComCtrls, whereas the classes above
// carry RichEdit. TSearchType is declared inside the call for TSearchTypes, which needs it as its
// element type. Of the classes here only TRichEdit is registered.
void RichEdit_Initialize() {
  DeclareEnumType<TAttributeType>(u"TAttributeType", {u"atSelected", u"atDefaultText"}, u"ComCtrls");
  DeclareEnumType<TNumberingStyle>(u"TNumberingStyle", {u"nsNone", u"nsBullet"}, u"ComCtrls");
  DeclareSetType<TSearchTypes>(u"TSearchTypes",
                               DeclareEnumType<TSearchType>(u"TSearchType", {u"stWholeWord", u"stMatchCase"}, u"ComCtrls"));
  RegisterClasses({TRichEdit::StaticClass()});
}
