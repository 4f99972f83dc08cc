/*
 * Parses an edit mask into positions, each a literal or a place for input, and keeps an edit
 * control's text fitted to them. The control holds the full edit text, literals and blanks
 * included, and works out its public value from that through the mask. Typing, pasting and
 * deleting build a new edit text and hand it to CommitEdit, while assigned text is laid out by
 * EditTextOf or Conform. Entering the control takes a snapshot that Escape restores, and leaving
 * it checks the required positions if the text was changed. Without a mask the plain edit's
 * behaviour applies.
 */
#include "platform/gui/Mask.h"

#include <algorithm>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/TypInfo.h"

using namespace stdctrls_detail;

ZEL_IMPLEMENT_CLASS(EDBEditError, u"Mask")
ZEL_IMPLEMENT_CLASS(TCustomMaskEdit, u"Mask")
ZEL_IMPLEMENT_CLASS(TMaskEdit, u"Mask")

// ---- TEditMaskInfo --------------------------------------------------------------------------
TEditMaskInfo::TEditMaskInfo(const String& EditMask) {
  // The fields, split at each ';' that no '\' escapes (the escape stays in the mask).
  std::vector<String> Fields(1);
  // "00-00;1;_" gives the fields "00-00", "1" and "_". An escaped character is copied together
  // with its '\', since the second loop still has to see it as a literal.
  for (std::size_t I = 0; I < EditMask.size(); ++I) {
    Char C = EditMask[I];
    if (C == u'\\' && I + 1 < EditMask.size()) {
      Fields.back() += C;
      Fields.back() += EditMask[++I];
    } else if (C == u';') {
      Fields.emplace_back();
    } else {
      Fields.back() += C;
    }
  }
  // Any first character but '0' keeps the literals in the value; a missing or empty field leaves
  // the default.
  if (Fields.size() > 1 && !Fields[1].empty()) FSaveLiterals = Fields[1][0] != u'0';
  if (Fields.size() > 2 && !Fields[2].empty()) FBlank = Fields[2][0];
  const String& M = Fields[0];
  TCase Case = mcNone;
  for (std::size_t I = 0; I < M.size(); ++I) {
    Char C = M[I];
    TPosition P;
    // The case in force is stored with each position, so a later '>' or '<' affects only the
    // positions after it.
    P.Case = Case;
    switch (C) {
      case u'!': FLeadingBlanks = true; continue;
      case u'>':
      case u'<':
        // Either pair, "<>" or "><", ends case conversion; the second character is consumed here
        // so that it does not start a new case.
        if (I + 1 < M.size() && M[I + 1] == (C == u'>' ? u'<' : u'>')) {
          Case = mcNone;
          ++I;
        } else {
          Case = C == u'>' ? mcUpper : mcLower;
        }
        continue;
      case u'\\':
        P.Literal = true;
        // A '\' at the very end of the mask has nothing to escape and stands for itself.
        P.Ch = I + 1 < M.size() ? M[++I] : C;
        break;
      case u'L': case u'A': case u'C': case u'0':
        P.Ch = C;
        P.Required = true;
        break;
      case u'l': case u'a': case u'c': case u'9': case u'#':
        P.Ch = C;
        break;
      // The separator is copied when the mask is parsed, so a later change of TimeSeparator does
      // not reach masks already built.
      case u':': P.Literal = true; P.Ch = TimeSeparator; break;
      case u'/': P.Literal = true; P.Ch = DateSeparator; break;
      case u'_': P.Literal = true; P.Ch = u' '; break;
      default: P.Literal = true; P.Ch = C; break;
    }
    FPositions.push_back(P);
  }
}

// Tells whether C may stand at input position I, and on success converts C to that position's
// case. A refused character comes back unchanged; literals, control characters and indexes outside
// the mask are refused.
Boolean TEditMaskInfo::Accepts(Integer I, Char& C) const {
  if (I < 0 || I >= Count() || IsLiteral(I) || C < 32) return false;
  const TPosition& P = At(I);
  Boolean Digit = C >= u'0' && C <= u'9';
  Boolean Ok = false;
  switch (P.Ch) {
    case u'L': case u'l': Ok = IsCharAlpha(C); break;
    case u'A': case u'a': Ok = Digit || IsCharAlpha(C); break;
    case u'C': case u'c': Ok = true; break;
    case u'0': case u'9': Ok = Digit; break;
    case u'#': Ok = Digit || C == u'+' || C == u'-'; break;
    default: break;
  }
  if (!Ok) return false;
  if (P.Case == mcUpper) C = CharUpper(C);
  if (P.Case == mcLower) C = CharLower(C);
  return true;
}

String TEditMaskInfo::Empty() const {
  String S;
  for (const TPosition& P : FPositions) S += P.Literal ? P.Ch : FBlank;
  return S;
}

// Fits text to the mask place by place, without shifting anything. Literals come from the mask and
// unacceptable characters turn into blanks: with mask "00-00" and blank '_', "1x-34" becomes
// "1_-34".
String TEditMaskInfo::Conform(const String& EditText) const {
  String S = Empty();
  for (Integer I = 0; I < Count() && I < static_cast<Integer>(EditText.size()); ++I) {
    Char C = EditText[static_cast<std::size_t>(I)];
    if (!IsLiteral(I) && C != FBlank && Accepts(I, C)) S[static_cast<std::size_t>(I)] = C;
  }
  return S;
}

// Blanks read as spaces, so the places stay aligned: "1_-34" gives "1 -34" with literals saved and
// "1 34" without. Text shorter than the mask counts as blank from its end on.
String TEditMaskInfo::TextOf(const String& EditText) const {
  String S;
  for (Integer I = 0; I < Count(); ++I) {
    Char C = I < static_cast<Integer>(EditText.size()) ? EditText[static_cast<std::size_t>(I)] : FBlank;
    if (IsLiteral(I)) {
      if (FSaveLiterals) S += At(I).Ch;
    } else {
      S += C == FBlank ? u' ' : C;
    }
  }
  return S;
}

// Leaves literals out whatever FSaveLiterals says, giving exactly one character per input
// position.
String TEditMaskInfo::InputsOf(const String& EditText) const {
  String S;
  for (Integer I = 0; I < Count(); ++I) {
    if (IsLiteral(I)) continue;
    Char C = I < static_cast<Integer>(EditText.size()) ? EditText[static_cast<std::size_t>(I)] : FBlank;
    S += C == FBlank ? u' ' : C;
  }
  return S;
}

String TEditMaskInfo::EditTextOf(const String& Value, Boolean WithLiterals) const {
  String V = Value;
  Integer Inputs = 0;
  for (const TPosition& P : FPositions) Inputs += !P.Literal;
  // Without literals in the value, a short value under '!' fills from the right.
  if (!WithLiterals && FLeadingBlanks && static_cast<Integer>(V.size()) < Inputs)
    V = String(static_cast<std::size_t>(Inputs) - V.size(), u' ') + V;
  String S = Empty();
  std::size_t K = 0;
  Integer I = 0;
  while (I < Count()) {
    // K moves only if the value really has this literal, so "12345" under "00-000" still becomes
    // "12-345".
    if (IsLiteral(I)) {
      // A value with literals has them in their places; a missing one is supplied.
      if (WithLiterals && K < V.size() && V[K] == At(I).Ch) ++K;
      ++I;
      continue;
    }
    // A run of input positions up to the next literal takes the value's characters
    // up to that literal (with literals in the value) or up to its length; under
    // '!' a short part goes to the run's right end.
    Integer J = I;
    while (J < Count() && !IsLiteral(J)) ++J;
    // Zero means that the run reaches the end of the mask, so only its length limits the part.
    Char Stop = J < Count() ? At(J).Ch : Char(0);
    String Part;
    while (K < V.size() && static_cast<Integer>(Part.size()) < J - I && !(WithLiterals && Stop && V[K] == Stop))
      Part += V[K++];
    Integer From = FLeadingBlanks && WithLiterals ? J - static_cast<Integer>(Part.size()) : I;
    for (std::size_t N = 0; N < Part.size(); ++N) {
      Char C = Part[N];
      Integer Pos = From + static_cast<Integer>(N);
      // A space or refused character still uses up its place, which stays blank, so the characters
      // after it do not shift.
      if (C != u' ' && C != FBlank && Accepts(Pos, C)) S[static_cast<std::size_t>(Pos)] = C;
    }
    I = J;
  }
  return S;
}

// A space counts as missing too, even where Accepts lets one in. Returns -1 when every required
// position is filled.
Integer TEditMaskInfo::FirstMissing(const String& EditText) const {
  for (Integer I = 0; I < Count(); ++I) {
    if (!At(I).Required) continue;
    Char C = I < static_cast<Integer>(EditText.size()) ? EditText[static_cast<std::size_t>(I)] : FBlank;
    if (C == FBlank || C == u' ') return I;
  }
  return -1;
}

Integer TEditMaskInfo::NextInput(Integer I) const {
  I = std::max<Integer>(I, 0);
  while (I < Count() && IsLiteral(I)) ++I;
  return I;
}
Integer TEditMaskInfo::PriorInput(Integer I) const {
  I = std::min<Integer>(I, Count() - 1);
  while (I >= 0 && IsLiteral(I)) --I;
  return I;
}

String FormatMaskText(const String& EditMask, const String& Value) {
  TEditMaskInfo M(EditMask);
  if (!M.Masked()) return Value;
  return M.TextOf(M.EditTextOf(Value));
}

// ---- TCustomMaskEdit ------------------------------------------------------------------------
TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::RegisterMembers() {}
void TMaskEdit::RegisterMembers() {
  Published<TMaskEdit> P;
  // Before Text: a text read from a form is laid out in its mask.
  P.Property(u"EditMask", &TCustomMaskEdit::GetEditMask, &TCustomMaskEdit::SetEditMask);
  PublishEdit(P);
}

void TCustomMaskEdit::SetEditMask(const String& Value) {
  if (Value == FEditMask) return;
  // What was typed carries over: the characters of the old input positions go
  // into the new ones (an unmasked text counts as typed as it is).
  Boolean WasMasked = IsMasked();
  String Old = WasMasked ? FMask.InputsOf(FEditText) : FEditText;
  // Both old forms must be read before FMask is replaced, because they are worked out from the old
  // mask.
  String OldText = GetText();
  FEditMask = Value;
  FMask = TEditMaskInfo(Value);
  // Characters taken from an old mask carry no literals, so they are laid out without them; only a
  // formerly unmasked text may contain the new mask's literals.
  SetTextInternal(IsMasked() ? FMask.EditTextOf(Old, !WasMasked && FMask.SaveLiterals()) : OldText);
}

String TCustomMaskEdit::GetText() { return IsMasked() ? FMask.TextOf(FEditText) : FEditText; }

void TCustomMaskEdit::SetText(const String& Value) {
  if (!IsMasked()) {
    TCustomEdit::SetText(Value);
    return;
  }
  String E = FMask.EditTextOf(Value);
  if (E != FEditText) SetTextInternal(E);
}

// Takes text already in edit form, place by place, whereas SetText takes a value and spreads it
// over the input positions.
void TCustomMaskEdit::SetEditText(const String& Value) {
  String E = IsMasked() ? FMask.Conform(Value) : Value;
  if (E != FEditText) SetTextInternal(E);
}

// Puts the caret on the first missing position before throwing; DoExit relies on this to restore
// it there. The position in the message counts from 1.
void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked()) return;
  Integer I = FMask.FirstMissing(FEditText);
  if (I < 0) return;
  FAnchor = I;
  FCaret = I;
  ScrollCaretIntoView();
  Invalidate();
  const char16_t* What = u"a character";
  switch (FMask.At(I).Ch) {
    case u'L': What = u"a letter"; break;
    case u'A': What = u"a letter or digit"; break;
    case u'0': What = u"a digit"; break;
    default: break;
  }
  throw EDBEditError(Format(u"Invalid input value: position %d needs %s. Press Escape to abandon the changes",
                            {I + 1, String(What)}));
}

void TCustomMaskEdit::Reset() {
  if (!IsMasked() || !FModified) return;
  SetTextInternal(FEnterText);
}

void TCustomMaskEdit::DoEnter() {
  // When DoExit pulls the focus back after a failed check, the snapshot is kept, so Escape still
  // returns to the text from before the editing.
  if (!FRefocusing) FEnterText = FEditText;
  TCustomEdit::DoEnter();
}

void TCustomMaskEdit::DoExit() {
  // Not while designing, nor while the edit or its form goes away.
  TCustomForm* Form = GetParentForm();
  Boolean Leaving = FComponentState.Contains(csDestroying) || (Form && Form->ComponentState().Contains(csDestroying));
  if (IsMasked() && FModified && !FComponentState.Contains(csDesigning) && !Leaving) {
    try {
      ValidateEdit();
    } catch (EDBEditError&) {
      // The focus stays here (which ends the focus change), the caret at the empty
      // position, and the user is told.
      Integer At = FCaret;
      FRefocusing = true;
      try {
        if (CanFocus()) SetFocus();
      } catch (...) {
        // Left set, the flag would stop the next real entry from taking its snapshot.
        FRefocusing = false;
        throw;
      }
      FRefocusing = false;
      MoveCaret(At, false);
      if (Application) Application->HandleException(this);
      // Returning here skips the inherited exit handling, since the control has not been left.
      return;
    }
  }
  TCustomEdit::DoExit();
}

void TCustomMaskEdit::CommitEdit(const String& NewText, Integer Caret, Boolean CanUndo) {
  Boolean Changed = NewText != FEditText;
  if (Changed) {
    // The undo state has to be saved while FEditText still holds the old text.
    if (CanUndo) SaveUndo();
    FEditText = NewText;
    FModified = true;
  }
  FAnchor = FCaret = std::clamp<Integer>(Caret, 0, static_cast<Integer>(FEditText.size()));
  Relayout();
  ScrollCaretIntoView();
  Invalidate();
  // Comes last, so that a change handler sees the new text, caret and layout together.
  if (Changed) Change();
}

// Clears the selected input positions, then places Value from the selection start, working on a
// copy so that a refused key can leave everything untouched. With mask "(000)", typing '5' at
// position 0 passes the '(' and lands at 1.
void TCustomMaskEdit::ReplaceSelection(String Value, Boolean FromUser, Boolean CanUndo) {
  if (!IsMasked()) {
    TCustomEdit::ReplaceSelection(Value, FromUser, CanUndo);
    return;
  }
  if (FromUser && FReadOnly) return;
  Integer S = GetSelStart(), L = GetSelLength(), N = FMask.Count();
  String E = FEditText;
  for (Integer I = S; I < S + L && I < N; ++I)
    if (!FMask.IsLiteral(I)) E[static_cast<std::size_t>(I)] = FMask.Blank();
  Integer P = S;
  Boolean Refused = false;
  for (Char C : Value) {
    if (C == u'\r' || C == u'\n') break;
    // A typed literal steps over its place; other characters go to the next input position.
    while (P < N && FMask.IsLiteral(P) && FMask.At(P).Ch != C) ++P;
    if (P >= N) break;
    if (FMask.IsLiteral(P)) {
      ++P;
      continue;
    }
    Char K = C;
    if (FMask.Accepts(P, K)) {
      // P advances only when a character is placed; after a refused one the next character tries
      // the same position.
      E[static_cast<std::size_t>(P++)] = K;
    } else if (C == u' ' && !FMask.At(P).Required) {
      E[static_cast<std::size_t>(P++)] = FMask.Blank();
    } else {
      Refused = true;
    }
  }
  // A single refused key keeps even the selection. Longer text loses just its refused characters
  // and the rest goes in.
  if (Refused && FromUser && Value.size() == 1) {
    MessageBeep(0);
    return;
  }
  // After a character the caret waits at the next input position.
  if (!Value.empty()) P = std::min<Integer>(FMask.NextInput(P), N);
  CommitEdit(E, P, CanUndo);
}

void TCustomMaskEdit::DeleteAt(Integer I) {
  if (I < 0 || I >= FMask.Count() || FMask.IsLiteral(I)) return;
  String E = FEditText;
  Integer End = I;
  while (End + 1 < FMask.Count() && !FMask.IsLiteral(End + 1)) ++End;
  String Shifted = E;
  Boolean Fits = true;
  for (Integer K = I; K < End && Fits; ++K) {
    Char C = E[static_cast<std::size_t>(K + 1)];
    // Accepts also gives the moved character the case of its new position.
    if (C != FMask.Blank() && !FMask.Accepts(K, C)) Fits = false;
    Shifted[static_cast<std::size_t>(K)] = C;
  }
  Shifted[static_cast<std::size_t>(End)] = FMask.Blank();
  if (!Fits) {
    Shifted = E;
    Shifted[static_cast<std::size_t>(I)] = FMask.Blank();
  }
  CommitEdit(Shifted, I, true);
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (IsMasked() && (Key == VK_LEFT || Key == VK_RIGHT) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) &&
      GetSelLength() == 0) {
    // The arrows step from one place to type to the next, over the literals.
    TWinControl::KeyDown(Key, Shift);
    if (!Key) return;
    Integer P = FCaret;
    if (Key == VK_RIGHT && P < FMask.Count()) P = FMask.NextInput(P + 1);
    if (Key == VK_LEFT && P > 0) {
      Integer Q = FMask.PriorInput(P - 1);
      // With no input position to the left, the caret stays where it is.
      if (Q >= 0) P = Q;
    }
    MoveCaret(P, false);
    Key = 0;
    return;
  }
  if (!IsMasked() || (Key != VK_DELETE && Key != VK_ESCAPE) || (Key == VK_DELETE && Shift.Contains(ssShift))) {
    TCustomEdit::KeyDown(Key, Shift);
    return;
  }
  // Calls TWinControl directly, bypassing the plain edit's own key handling. If the key is cleared
  // there, neither branch below runs.
  TWinControl::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    // An unchanged edit leaves Escape unconsumed, matching the FModified test in WndProc.
    if (!FModified) return;
    Reset();
    SelectAll();
    Key = 0;
    return;
  }
  if (Key == VK_DELETE && !FReadOnly) {
    if (GetSelLength() > 0)
      ReplaceSelection(String(), true);
    else
      DeleteAt(FMask.NextInput(FCaret));
    Key = 0;
  }
}

void TCustomMaskEdit::KeyPress(Char& Key) {
  if (!IsMasked()) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  TWinControl::KeyPress(Key);
  if (EditControlKey(Key)) {
    Key = 0;
    return;
  }
  switch (Key) {
    case 0: return;
    case 8:
      if (FReadOnly) break;
      if (GetSelLength() > 0) {
        ReplaceSelection(String(), true);
      } else {
        // Backspace passes over literals: under "000-00" with the caret at 4, it deletes at 2. At
        // the start PriorInput gives -1 and nothing happens.
        Integer P = FMask.PriorInput(FCaret - 1);
        if (P >= 0) DeleteAt(P);
      }
      break;
    default:
      if (Key < 32) return;
      ReplaceSelection(String(1, Key), true);
      break;
  }
  Key = 0;
}

void TCustomMaskEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomEdit::MouseUp(Button, Shift, X, Y);
  // A click on a literal puts the caret at the next place to type.
  if (IsMasked() && Button == mbLeft && GetSelLength() == 0) {
    Integer P = FMask.NextInput(FCaret);
    // After the last input position NextInput returns Count(), and the caret stays where the click
    // put it.
    if (P < FMask.Count() && P != FCaret) MoveCaret(P, false);
  }
}

void TCustomMaskEdit::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_SETTEXT && IsMasked()) {
    // The window's text is the edit text: it is fitted to the mask.
    auto* T = reinterpret_cast<const Char*>(Message.LParam);
    // A null pointer is taken as empty text, which leaves only the literals and blanks.
    SetEditText(T ? String(T) : String());
    Message.Result = 1;
    return;
  }
  TCustomEdit::DefaultHandler(Message);
}

void TCustomMaskEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
      // Escape in a changed masked edit undoes the changes rather than cancelling the form.
      if (Message.WParam == VK_ESCAPE && IsMasked() && FModified) {
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TCustomEdit::WndProc(Message);
}

void Mask_Initialize() { RegisterClasses({TMaskEdit::StaticClass()}); }
