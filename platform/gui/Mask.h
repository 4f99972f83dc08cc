// The platform's Mask unit: the masked edit.
//
// An edit mask has up to three fields separated by ';': the mask itself, a flag
// ('0' = the literals are not part of Text, anything else = they are; default
// they are) and the character that stands for a position not yet filled
// (default '_'). In the mask:
//   L letter, required      l letter, optional
//   A letter or digit, req. a letter or digit, optional
//   C any character, req.   c any character, optional
//   0 digit, required       9 digit, optional       # digit or sign, optional
//   : the time separator    / the date separator    _ a space
//   > upper case from here  < lower case from here  <> no case change from here
//   ! a value too short for a group of positions fills the group from the right
//     (its optional characters become leading blanks)
//   \ the next character is a literal; any other character is a literal.
// ';' inside the mask is written "\;".
//
// EditText is what the control shows: one character per position, literals in
// place and the blank character where nothing was typed. Text is the value:
// blanks read as spaces, literals dropped when the mask says so. Typing fills
// the position at the caret (stepping over literals, refusing what the position
// does not take), the arrows step from place to place over the literals,
// Backspace and Delete empty positions and never remove a literal, Escape in a
// changed edit goes back to the text it had on entry, and ValidateEdit (run when the focus leaves a changed edit) raises
// EDBEditError naming the first required position still empty.
#pragma once

#include <vector>

#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

ZEL_DECLARE_EXCEPTION(EDBEditError, Exception)

// A parsed edit mask.
class TEditMaskInfo {
 public:
  enum TCase : Byte { mcNone, mcUpper, mcLower };
  struct TPosition {
    Boolean Literal = false;
    Char Ch = 0;  // the literal, or the mask character of an input position
    Boolean Required = false;
    TCase Case = mcNone;
  };
  explicit TEditMaskInfo(const String& EditMask);

  Boolean Masked() const { return !FPositions.empty(); }
  Integer Count() const { return static_cast<Integer>(FPositions.size()); }
  const TPosition& At(Integer I) const { return FPositions[static_cast<std::size_t>(I)]; }
  Boolean IsLiteral(Integer I) const { return At(I).Literal; }
  Boolean SaveLiterals() const { return FSaveLiterals; }
  Char Blank() const { return FBlank; }
  // Does input position I take C? C is converted to the position's case.
  Boolean Accepts(Integer I, Char& C) const;
  // The edit text with no position filled.
  String Empty() const;
  // An edit text made to fit: literals in place, each input position keeps its
  // character when it takes it, else the blank.
  String Conform(const String& EditText) const;
  // The value of an edit text, and the edit text of a value.
  String TextOf(const String& EditText) const;
  String EditTextOf(const String& Value) const { return EditTextOf(Value, FSaveLiterals); }
  // WithLiterals: the value holds the literals in their places (else only the
  // characters of the input positions).
  String EditTextOf(const String& Value, Boolean WithLiterals) const;
  // The characters of the input positions (blanks as spaces).
  String InputsOf(const String& EditText) const;
  // The first required position that is blank, -1 when none.
  Integer FirstMissing(const String& EditText) const;
  // The first input position at or after I (Count() when none), and at or before I (-1).
  Integer NextInput(Integer I) const;
  Integer PriorInput(Integer I) const;

 private:
  std::vector<TPosition> FPositions;
  Boolean FSaveLiterals = true;
  Boolean FLeadingBlanks = false;
  Char FBlank = u'_';
};

// A value laid out in an edit mask, as Text would give it back.
String FormatMaskText(const String& EditMask, const String& Value);

class TCustomMaskEdit : public TCustomEdit {
  ZEL_DECLARE_CLASS(TCustomMaskEdit, TCustomEdit)
  using TCtorArg = TComponent*;
  explicit TCustomMaskEdit(TComponent* AOwner);
  static void RegisterMembers();

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  String GetText() override;
  void SetText(const String& Value) override;

  String GetEditMask() const { return FEditMask; }
  void SetEditMask(const String& Value);
  String GetEditText() const { return FEditText; }
  void SetEditText(const String& Value);
  Boolean IsMasked() const { return FMask.Masked(); }
  // Raises EDBEditError when a required position is empty (and puts the caret there).
  virtual void ValidateEdit();
  // Back to the text the edit had when it took the focus.
  void Reset();

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoEnter() override;
  void DoExit() override;
  void ReplaceSelection(String Value, Boolean FromUser, Boolean CanUndo = true) override;
  // Empties position I and moves the rest of its run of input positions one to
  // the left (when every character fits its new position), as deleting does.
  void DeleteAt(Integer I);
  void CommitEdit(const String& NewText, Integer Caret, Boolean CanUndo);

  String FEditMask;
  TEditMaskInfo FMask{String()};
  String FEnterText;
  Boolean FRefocusing = false;
};

class TMaskEdit : public TCustomMaskEdit {
  ZEL_DECLARE_CLASS(TMaskEdit, TCustomMaskEdit)
  using TCtorArg = TComponent*;
  using TCustomMaskEdit::TCustomMaskEdit;
  static void RegisterMembers();
};

// Registers the unit's classes with the streaming system.
void Mask_Initialize();
