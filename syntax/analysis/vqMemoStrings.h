// TSyntMemoStrings: the text store of every memo, text source, code template and
// grammar text of the editor.
//
// It keeps the whole text as one string (line breaks as written: CR LF, CR or
// LF) plus the 0-based offset of every line start, so the analysis, the painter
// and the search work on offsets into one text while the string-list interface
// still works on lines. Beside the text: one state per line (gutter change
// marks), the undo records that the memo adds and executes, the modified flag,
// and the coding and line-break style used for files.
//
// Lines: an empty text has no lines; any other text has one line more than it has
// line breaks, so a text ending with a break has a last, empty line. The line
// starts always equal what the line counter finds in the text (a CR inserted
// before an LF, or an LF behind a CR, joins the pair into one break).
//
// The text is held in blocks and the line starts with a pending shift, so that
// an edit costs about a block and typing at one place costs no more than the
// edit. Readers that follow the text across edits (the analysis, the regular
// expressions, the search) read it through TextSource() or TextPiece, which
// hand out the blocks themselves; Text() builds a joined copy, kept until the
// next edit (the blocks stay as they are). Because reading moves this inner
// state (the joined copy, a lookup cache), even readers on two threads need
// the owner's lock (the client analyser's critical section).
//
// Offsets are 0-based; LineStart, SubText, CharAt and IsLeadByteAt take and
// answer 1-based string positions. Every change is reported through
// OnTextChanged with the offset, the signed character count and the signed
// change of the line count (Pos -1 when the whole text was replaced).
#pragma once

#include <vector>

#include "platform/classes/Lists.h"
#include "platform/classes/Strings.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Types.h"
#include "syntax/analysis/vqZRegExpr.h"

ZEL_EVENT_TYPE(TTextChangedEvent, u"procedure(Sender: TObject; Pos, Count, LineChange: Integer) of object",
               void(TObject* Sender, Integer Pos, Integer Count, Integer LineChange))

// Line states.
enum : Integer { lsUnchanged = 0, lsModified = 1, lsNew = 2, lsSaved = 3 };

// Line-break styles of saving.
enum : Byte { lbsKeep = 0, lbsCRLF = 1, lbsCR = 2, lbsLF = 3 };

// One undo record. Kind 0: InsertedText was inserted at Pos, replacing
// RemovedText (possibly empty); kind 1: RemovedText was deleted at Pos.
class TUndoRec : public TObject {
  ZEL_DECLARE_CLASS(TUndoRec, TObject)
  Byte Kind = 0;
  Integer Pos = 0;
  String InsertedText;
  String RemovedText;
  bool CaretAfter = false;  // after undo/redo the caret goes behind the re-inserted text
  Integer Group = -1;
};

class TSyntMemoStrings : public TStrings {
  ZEL_DECLARE_CLASS(TSyntMemoStrings, TStrings)
  TSyntMemoStrings();
  ~TSyntMemoStrings() override;

  // ---- Text and positions
  String GetTextStr() override;
  void SetTextStr(const String& Value) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;
  void AddStrings(TStrings* Strings) override;
  // Detects the coding from a byte-order mark, reads the rest, detects the
  // line-break style. A failed read raises EReadError and changes nothing.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  // The flat text (valid until the next change); joins the blocks into a copy
  // the first time after a change.
  const String& Text() const { return FText.Flat(); }
  Integer TextLength() const { return FText.Length(); }
  // The block holding 0-based offset Index (0 <= Index < TextLength()): its
  // first character, its offset (Start) and length (Count, at least 1). Valid
  // until the next change; no copying.
  const Char* TextPiece(Integer Index, Integer& Start, Integer& Count) const {
    return FText.Piece(Index, Start, Count);
  }
  // The text as the regular expressions read it: the blocks, never joined.
  const TReTextSource& TextSource() const { return FView; }
  // 1-based position of the line's first character (Index clamped to the last
  // line); 0 for a negative index or an empty buffer.
  Integer LineStart(Integer Index) const;
  // Next line's start minus this one's (last line: to the end of the text).
  // Raises the list index error for an invalid index.
  Integer LineSpan(Integer Index) const;
  // LineSpan less the trailing CR and LF characters; 0 outside the lines.
  Integer LineLength(Integer Index) const;
  bool LastLineHasText() const;
  // Count characters from 1-based From.
  String SubText(Integer From, Integer Count) const;
  // The character at 1-based Pos; 0 outside the text.
  Char CharAt(Integer Pos) const;
  bool IsBlankLine(Integer Index) const;
  // The text is UTF-16: a character that takes two units (a surrogate pair)
  // answers 1 at its first unit and 2 at its second; every other position 0.
  Integer IsLeadByteAt(Integer Pos) const;
  // GetCount, less one when the last line is empty.
  Integer TextLineCount() const;
  // (column, line) to offset: Y >= Count gives TextLength, Y < 0 gives 0, X is
  // lowered to the line's length.
  Integer CaretPosToStrPos(const TPoint& P) const;
  // Offset to (column, line); an offset inside a line break maps to the end of
  // that line's text.
  TPoint StrPosToCaretPos(Integer Pos) const;

  // The two primitive edits; every other change goes through them or replaces
  // the whole text. InsertAt never splits a CR LF pair (an offset between them
  // moves behind the LF).
  void InsertAt(const String& S, Integer Pos);
  void DeleteAt(Integer Pos, Integer Count);
  void RecalcLineStarts();

  // ---- Line states
  Integer LineState(Integer Index) const;
  // ToLine -1 (or beyond the last line) means the last line.
  void ResetLineStates(Integer FromLine, Integer ToLine = -1);
  void MarkLinesSaved();

  // ---- Undo
  void AddUndo(Byte Kind, Integer Pos, const String& InsertedText, const String& RemovedText, bool CaretAfter);
  void BeginUndoGroup();
  void EndUndoGroup();
  void ClearUndo();
  void DropRedo();
  Integer UndoCount() const { return FUndoList.Count(); }
  TUndoRec* UndoRec(Integer Index) const { return static_cast<TUndoRec*>(FUndoList.Get(Index)); }
  Integer RedoCount() const { return FRedoCount; }
  void SetRedoCount(Integer Value);
  Integer UndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(Integer Value);
  Integer CurrentGroup() const { return FCurrentGroup; }
  bool Modified() const;
  void SetModified(bool Value);
  // The current text counts as saved; the undo list and line states stay.
  void MarkUnmodified();

  // ---- Files
  Byte TextCoding() const { return FTextCoding; }
  void SetTextCoding(Byte Value) { FTextCoding = Value; }
  Byte LineBreakStyle() const { return FLineBreakStyle; }
  void SetLineBreakStyle(Byte Value) { FLineBreakStyle = Value; }
  Byte Charset() const { return FCharset; }
  void SetCharset(Byte Value) { FCharset = Value; }

  TTextChangedEvent OnTextChanged;
  TNotifyEvent OnModifiedChanged;

 protected:
  String Get(Integer Index) override;
  Integer GetCount() override { return FLineStarts.Count(); }
  TObject* GetObject(Integer) override { return nullptr; }
  void PutObject(Integer, TObject*) override {}
  void Put(Integer Index, const String& S) override;
  virtual void DoModifiedChanged();
  void DoTextChanged(Integer Pos, Integer Count, Integer LineChange);

 private:
  // The text in blocks, so that an edit anywhere moves at most a block; Flat
  // joins the blocks into a copy kept until the next edit.
  class TBlockText {
   public:
    TBlockText() : FBlocks(1), FStarts(1, 0) {}
    Integer Length() const { return FLength; }
    Char At(Integer I) const {
      const Integer k = Locate(I);
      return FBlocks[static_cast<size_t>(k)][static_cast<size_t>(I - FStarts[static_cast<size_t>(k)])];
    }
    void Assign(const String& S);
    void Insert(Integer Pos, const String& S);
    void Erase(Integer Pos, Integer Count);
    String Copy(Integer Pos, Integer Count) const;
    const String& Flat() const;
    const Char* Piece(Integer Index, Integer& Start, Integer& Count) const {
      const size_t k = static_cast<size_t>(Locate(Index));
      Start = FStarts[k];
      Count = static_cast<Integer>(FBlocks[k].size());
      return FBlocks[k].data();
    }
    // The 0-based offsets of the line starts (the line counter's).
    std::vector<Integer> LineStarts() const;

   private:
    // The last block starting at or before Pos.
    Integer Locate(Integer Pos) const;
    void Cut(Integer Index);  // cuts an oversized block into standard ones
    void Restart(Integer FromBlock);
    void Changed();
    std::vector<String> FBlocks;   // never empty; only a lone block may be empty
    std::vector<Integer> FStarts;  // offset of each block
    mutable Integer FLast = 0;     // block of the last lookup
    mutable String FFlat;          // the joined copy, when FFlatValid
    mutable bool FFlatValid = false;
    Integer FLength = 0;
  };

  class TView : public TReTextSource {
   public:
    explicit TView(const TBlockText& AText) : FText(AText) {}
    Integer TextLength() const override { return FText.Length(); }
    const Char* TextPiece(Integer Index, Integer& Start, Integer& Count) const override {
      return FText.Piece(Index, Start, Count);
    }

   private:
    const TBlockText& FText;
  };

  // Ascending offsets with one pending shift: the entries behind FStep are
  // stored FDelta too small. Edits at one place then shift the rest in O(1).
  class TPartition {
   public:
    Integer Count() const { return static_cast<Integer>(FV.size()); }
    bool Empty() const { return FV.empty(); }
    Integer operator[](Integer I) const {
      return FV[static_cast<size_t>(I)] + (I > FStep ? FDelta : 0);
    }
    void Assign(std::vector<Integer>&& V);
    void Clear() { Assign({}); }
    // Adds Delta to every entry behind Index.
    void ShiftAfter(Integer Index, Integer Delta);
    void Insert(Integer Index, Integer Value);
    void Erase(Integer From, Integer To);
    // Replaces the entries [From, To) by Values (ascending, fitting between the neighbours).
    void Replace(Integer From, Integer To, const std::vector<Integer>& Values);
    Integer UpperBound(Integer Value) const;  // first entry > Value
    Integer LowerBound(Integer Value) const;  // first entry >= Value

   private:
    void MoveStep(Integer To);
    std::vector<Integer> FV;
    Integer FStep = -1;
    Integer FDelta = 0;
  };

  Integer Lines() const { return FLineStarts.Count(); }
  void CheckLine(Integer Index) const;
  // The last line starting at or before Pos (0 for an empty buffer).
  Integer LineOfPos(Integer Pos) const;
  // Whether a line starts at offset S of the current text.
  bool IsLineStartAt(Integer S) const;
  // Makes the line starts within [From, To] agree with the text.
  void FixLineStarts(Integer From, Integer To);
  void MarkModifiedLine(Integer Line);
  void TrimUndo();
  void ReplaceText(const String& Value);
  // Runs Change and reports a change of Modified.
  template <class F>
  void Notifying(F&& Change);

  TBlockText FText;
  TView FView{FText};
  TPartition FLineStarts;
  std::vector<Integer> FLineStates;
  TObjectList FUndoList;
  Integer FRedoCount = 0;
  Integer FSavedUndoCount = 0;  // -1: the saved text is no longer reachable by undo
  Integer FUndoLimit = 0;
  Integer FCurrentGroup = -1;
  Integer FGroupNesting = 0;
  bool FForcedModified = false;
  Byte FTextCoding = 0;
  Byte FLineBreakStyle = 0;
  Byte FCharset = 1;
};
