// The platform's RichEdit unit: a memo whose text carries character formats
// (font name, size, style, colour) and paragraph formats (alignment, bullets,
// indents), laid out and painted as formatted runs.
//
// The text engine is the memo's (typing, selection, undo, clipboard); the rich
// edit keeps one character format per UTF-16 unit and one paragraph format per
// logical line beside it, and brings them up to date after every change of the
// text by locating the edited stretch (the replaced selection when that explains
// the change, else the longest common prefix and suffix). Inserted text takes the
// insertion format: the one SelAttributes last set on an empty selection, else
// the format before the caret (the first selected character's when there is a
// selection).
//
// Lines.LoadFromStream and SaveToStream read and write a small RTF subset (the
// control words listed in RichEdit.cpp) unless PlainText is set; data that starts
// like RTF but is not well formed raises ERichEditError and leaves the control as
// it was. Indents are pixels; RTF stores them in twips (15 per pixel at 96 dpi).
#pragma once

#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <vector>

#include "platform/gui/StdCtrls.h"

ZEL_DECLARE_EXCEPTION(ERichEditError, Exception)

enum TAttributeType : Byte { atSelected, atDefaultText };
enum TNumberingStyle : Byte { nsNone, nsBullet };
enum TSearchType : Byte { stWholeWord, stMatchCase };
using TSearchTypes = TSet<TSearchType, 8>;

// One character's look.
struct TRichCharFormat {
  String Name;
  Integer Size = 8;  // points
  TFontStyles Style;
  TColor Color = clWindowText;
  bool operator==(const TRichCharFormat& O) const {
    return Name == O.Name && Size == O.Size && Style == O.Style && Color == O.Color;
  }
};
// One paragraph's layout.
struct TRichParaFormat {
  TAlignment Alignment = taLeftJustify;
  TNumberingStyle Numbering = nsNone;
  Integer FirstIndent = 0;  // first line, from the left margin
  Integer LeftIndent = 0;   // further lines, from the first line's indent
  Integer RightIndent = 0;
  bool operator==(const TRichParaFormat& O) const {
    return Alignment == O.Alignment && Numbering == O.Numbering && FirstIndent == O.FirstIndent &&
           LeftIndent == O.LeftIndent && RightIndent == O.RightIndent;
  }
};

class TCustomRichEdit;

// The character attributes of the selection (atSelected) or of the control's
// default text (atDefaultText). Reading a mixed selection gives its first
// character's name, size and colour, and only the styles every character has.
class TTextAttributes : public TPersistent {
  ZEL_DECLARE_CLASS(TTextAttributes, TPersistent)
  TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AType) : FRichEdit(AOwner), FType(AType) {}
  static void RegisterMembers();
  // From another TTextAttributes or a TFont; to a TFont.
  void Assign(TPersistent* Source) override;
  TFontName GetName() const;
  void SetName(const TFontName& Value);
  Integer GetSize() const;
  void SetSize(Integer Value);
  Integer GetHeight() const;
  void SetHeight(Integer Value);
  TFontStyles GetStyle() const;
  void SetStyle(TFontStyles Value);
  TColor GetColor() const;
  void SetColor(TColor Value);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TRichCharFormat Get() const;
  template <class F>
  void Change(F Apply);
  TCustomRichEdit* FRichEdit;
  TAttributeType FType;
};

// The paragraph attributes of the paragraphs the selection touches (read from
// the first of them).
class TParaAttributes : public TPersistent {
  ZEL_DECLARE_CLASS(TParaAttributes, TPersistent)
  explicit TParaAttributes(TCustomRichEdit* AOwner) : FRichEdit(AOwner) {}
  void Assign(TPersistent* Source) override;
  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment Value);
  TNumberingStyle GetNumbering() const;
  void SetNumbering(TNumberingStyle Value);
  Integer GetFirstIndent() const;
  void SetFirstIndent(Integer Value);
  Integer GetLeftIndent() const;
  void SetLeftIndent(Integer Value);
  Integer GetRightIndent() const;
  void SetRightIndent(Integer Value);

 private:
  template <class F>
  void Change(F Apply);
  TCustomRichEdit* FRichEdit;
};

// The lines of a rich edit; streams carry RTF unless the control is PlainText.
class TRichEditStrings : public TMemoStrings {
  ZEL_DECLARE_CLASS(TRichEditStrings, TMemoStrings)
  explicit TRichEditStrings(TCustomRichEdit* RichEdit);
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

 private:
  TCustomRichEdit* FRichEdit;
};

class TCustomRichEdit : public TCustomMemo {
  ZEL_DECLARE_CLASS(TCustomRichEdit, TCustomMemo)
  using TCtorArg = TComponent*;
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  static void RegisterMembers();
  void WndProc(TMessage& Message) override;
  void SetText(const String& Value) override;
  void Clear() override;

  TTextAttributes* GetDefAttributes() const { return FDefAttributes; }
  void SetDefAttributes(TTextAttributes* Value) { FDefAttributes->Assign(Value); }
  TTextAttributes* GetSelAttributes() const { return FSelAttributes; }
  void SetSelAttributes(TTextAttributes* Value) { FSelAttributes->Assign(Value); }
  TParaAttributes* Paragraph() const { return FParagraph; }
  TParaAttributes* GetParagraph() const { return FParagraph; }
  Boolean GetPlainText() const { return FPlainText; }
  void SetPlainText(Boolean Value) { FPlainText = Value; }
  Boolean GetHideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(Boolean Value) { FHideScrollBars = Value; }

  // The selection, as the memo's; these also report OnSelectionChange.
  void SetSelStart(Integer Value);
  void SetSelLength(Integer Value);
  void SelectAll();

  // The position of SearchStr within [StartPos, StartPos + Length) of the text,
  // -1 when not found.
  Integer FindText(const String& SearchStr, Integer StartPos, Integer Length, TSearchTypes Options);

  // The formats as kept: of character Index, and of paragraph Index (logical lines).
  TRichCharFormat CharFormat(Integer Index);
  TRichParaFormat ParaFormat(Integer Index);
  Integer ParagraphCount();
  // RTF of the whole text, and the whole text replaced from RTF (ERichEditError
  // when malformed; the control keeps its text then).
  std::string GetRTF();
  // RTF of the characters [From, To) and of the paragraphs they touch.
  std::string RangeRTF(Integer From, Integer To);
  void SetRTF(const std::string& Rtf);

  TNotifyEvent OnSelectionChange;

  // Helpers of the attribute objects.
  TRichCharFormat DefaultFormat() const { return FDefFmt; }
  void SetDefaultFormat(const TRichCharFormat& F);
  TRichCharFormat SelectionFormat();
  // Applies a change to the selection's characters (or to the insertion format
  // when nothing is selected).
  void ChangeSelectionFormat(const std::function<void(TRichCharFormat&)>& Apply);
  TRichParaFormat SelectionPara();
  void ChangeSelectionParas(const std::function<void(TRichParaFormat&)>& Apply);

 protected:
  friend class TRichEditStrings;
  void PaintWindow(HDC DC) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  Integer MouseCharAt(TPoint P) override;
  void MouseSelected() override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void UpdateScrollBars() override;
  void Change() override;
  virtual void SelectionChange();

  // One laid-out line: characters [Start, End) of paragraph Para, at Top (pixels
  // from the start of the text) with Height and Ascent, and the x of each
  // character boundary (End - Start + 1 entries, text-area coordinates).
  struct TRichLine {
    Integer Start = 0, End = 0, Para = 0;
    Integer Top = 0, Height = 0, Ascent = 0;
    Boolean First = false;  // the paragraph's first line (its bullet)
    std::vector<Integer> X;
  };
  void Sync();
  void Layout();
  void InvalidateLayout();
  const std::vector<TRichLine>& Lines_();
  Integer RichLineOf(Integer Index);
  TPoint RichPosFromChar(Integer Index);
  Integer RichCharFromPos(TPoint P);
  void RichScrollIntoView();
  void RichUpdateCaret();
  void RichScrollTo(Integer TopY);
  void RichScrollXTo(Integer X);
  Integer TextWidth_();  // of the widest line
  Integer FormatIndex(const TRichCharFormat& F);
  TFont* FontOf(Integer FormatIndex);
  Integer CharWidth(Integer FormatIndex, Char C);
  void Metrics(Integer FormatIndex, Integer& Height, Integer& Ascent);
  TRichCharFormat InsertionFormatAt(Integer SelStart, Integer SelLength);
  void CheckSelection();
  // Paragraph of text position Index.
  Integer ParaOf(Integer Index);
  void ParaRange(Integer Para, Integer& Start, Integer& End);
  void RichCopy(Boolean Cut);
  void RichPaste();
  void LoadRTF(TStream* Stream);
  void SaveRTF(TStream* Stream);

  TTextAttributes* FDefAttributes;
  TTextAttributes* FSelAttributes;
  TParaAttributes* FParagraph;
  Boolean FPlainText = false;
  Boolean FHideScrollBars = true;

  TRichCharFormat FDefFmt;
  std::vector<TRichCharFormat> FFormats;               // distinct formats in use
  std::map<std::tuple<String, Integer, Integer, Integer>, Integer> FFormatIds;
  struct TFmtCache;
  std::vector<std::unique_ptr<TFmtCache>> FCache;      // per format: font, metrics, widths
  std::vector<Integer> FCharFmt;                       // one per UTF-16 unit of the text
  std::vector<TRichParaFormat> FParas;                 // one per logical line
  String FShadow;                                      // the text the formats were made for
  Integer FShadowAnchor = 0, FShadowCaret = 0;         // the selection seen last
  TRichCharFormat FInsertFmt;
  Boolean FInsertFmtSet = false;                       // set by SelAttributes on an empty selection
  std::vector<Integer> FUndoFmt;                       // formats of the memo's undo text
  std::vector<TRichParaFormat> FUndoParas;
  String FUndoShadow;
  std::vector<TRichLine> FRich;
  Boolean FLayoutValid = false;
  Integer FLayoutFor = -1;                             // text-area width of the layout
  Integer FTopY = 0;                                   // pixels scrolled
  Boolean FInSync = false;
};

class TRichEdit : public TCustomRichEdit {
  ZEL_DECLARE_CLASS(TRichEdit, TCustomRichEdit)
  using TCtorArg = TComponent*;
  using TCustomRichEdit::TCustomRichEdit;
  static void RegisterMembers();
};

// Registers the unit's classes with the streaming system.
void RichEdit_Initialize();
