// Helpers shared by the StdCtrls sources (not part of the unit's interface).
#pragma once

#include <utility>

#include "platform/gui/StdCtrls.h"
#include "platform/rtl/TypInfo.h"

namespace stdctrls_detail {

// Binds a canvas to a DC for the length of a paint and selects the control's font.
class TPaintScope {
 public:
  TPaintScope(TCanvas* Canvas, HDC DC, TFont* Font) : FCanvas(Canvas) {
    FCanvas->Lock();
    FCanvas->SetHandle(DC);
    FCanvas->SetFont(Font);
  }
  ~TPaintScope() {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
  }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;

 private:
  TCanvas* FCanvas;
};

// The members every standard control publishes beyond TControl's and TWinControl's.
template <class T>
void PublishWinCommon(Published<T>& P) {
  P.Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Property(u"DragMode", &TControl::DragMode, &TControl::SetDragMode, Default(dmManual))
      .Event(u"OnStartDrag", &TControl::OnStartDrag)
      .Event(u"OnContextPopup", &TControl::OnContextPopup);
}

// The published members of a single-line edit (TEdit and the edits of other units).
template <class T>
void PublishEdit(Published<T>& P) {
  P.Property(u"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, Default(true))
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(true))
      .Property(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, Default(bsSingle))
      .Property(u"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, Default(ecNormal))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, Default(true))
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert, Default(false))
      .Property(u"PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar, Default(0))
      .Property(u"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"Text", &TControl::Text, &TControl::SetText, TypeInfoOf(u"TCaption"))
      .Event(u"OnChange", &TCustomEdit::OnChange);
  PublishWinCommon(P);
}

// The published members of a list box (TListBox and the list boxes of other units).
template <class T>
void PublishListBox(Published<T>& P) {
  P.Property(u"BorderStyle", &TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"Columns", &TCustomListBox::GetColumns, &TCustomListBox::SetColumns, Default(0))
      .Property(u"ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect, Default(true))
      .Property(u"IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight, Default(false))
      .Property(u"ItemHeight", &TCustomListBox::ItemHeightValue, &TCustomListBox::SetItemHeight, Default(16))
      .Property(u"MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect, Default(false))
      .Property(u"Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted, Default(false))
      .Property(u"Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle, Default(lbStandard))
      .Property(u"Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"TabWidth", &TCustomListBox::GetTabWidth, &TCustomListBox::SetTabWidth, Default(0))
      .Event(u"OnData", &TCustomListBox::OnData)
      .Event(u"OnDrawItem", &TCustomListBox::OnDrawItem)
      .Event(u"OnMeasureItem", &TCustomListBox::OnMeasureItem);
  PublishWinCommon(P);
}

// Draws Text in R with DrawText flags, grey and embossed when Enabled is false.
void DrawControlText(TCanvas* Canvas, const String& Text, TRect R, UINT Flags, Boolean Enabled);
// A canvas for measuring text outside a paint, with Font selected (shared; valid
// until the next call).
TCanvas* MeasureCanvas(TFont* Font);
// The height of a line of the font.
Integer FontLineHeight(TFont* Font);
// A caption's accelerator (a CM_DIALOGCHAR) moving the focus to FocusControl; true
// when it did, with the message's result set.
Boolean FocusByAccel(TMessage& Message, TWinControl* FocusControl, Boolean Enabled, Boolean ShowAccel,
                     const String& Caption);
// Where S goes in a list kept sorted without regard to case: after its equals.
template <class GetText>
Integer SortedInsertPos(Integer Count, GetText Text, const String& S) {
  Integer At = 0;
  while (At < Count && CompareText(Text(At), S) <= 0) ++At;
  return At;
}
// The first of Count items from After + 1 on (wrapping; After -1 = from the start)
// whose text starts with Prefix (Exact: equals it), ignoring case; -1 when none.
template <class GetText>
Integer FindItemText(Integer Count, GetText Text, Integer After, const String& Prefix, Boolean Exact) {
  if (Count <= 0) return -1;
  String P = AnsiUpperCase(Prefix);
  if (After < -1 || After >= Count) After = -1;
  for (Integer K = 1; K <= Count; ++K) {
    Integer I = (After + K) % Count;
    String S = AnsiUpperCase(Text(I));
    if (Exact ? S == P : S.compare(0, P.size(), P) == 0) return I;
  }
  return -1;
}
// Copies S into a caller's buffer with a terminating zero (the LB_GETTEXT and
// CB_GETLBTEXT contract: the buffer holds the whole text); the length copied.
inline LRESULT CopyItemText(const String& S, LPARAM Buffer) {
  if (auto* B = reinterpret_cast<Char*>(Buffer)) {
    std::copy(S.begin(), S.end(), B);
    B[S.size()] = 0;
  }
  return static_cast<LRESULT>(S.size());
}

// The push buttons' marks: the default (or focused) button's dark outer frame, which
// takes a pixel off each side of R, and the focus rectangle inside the bevel of R.
inline void DrawDefaultButtonFrame(TCanvas* C, TRect& R) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWindowFrame);
  C->FrameRect(R);
  InflateRect(&R, -1, -1);
}
inline void DrawButtonFocusRect(TCanvas* C, TRect R) {
  InflateRect(&R, -3, -3);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->Font()->SetColor(clBtnText);
  C->DrawFocusRect(R);
}

// Line breaks and the characters of a word, for the edits' word moves and selection.
inline bool IsBreak(Char C) { return C == u'\r' || C == u'\n'; }
inline bool IsWordChar(Char C) { return !(C == u' ' || C == u'\t' || IsBreak(C)); }
// The word of Text around position P (a double click selects it): its start and end.
inline std::pair<Integer, Integer> WordAround(const String& Text, Integer P) {
  Integer S = P, E = P;
  while (S > 0 && IsWordChar(Text[static_cast<std::size_t>(S - 1)])) --S;
  while (E < static_cast<Integer>(Text.size()) && IsWordChar(Text[static_cast<std::size_t>(E)])) ++E;
  return {S, E};
}

// Where a scroll bar's request (SB_* in the low word of WParam) moves Pos: a Line or a
// Page either way, the thumb's Track position, 0 or Bottom; other requests leave it.
inline Integer ScrollRequestPos(WPARAM WParam, Integer Pos, Integer Line, Integer Page, Integer Track,
                                Integer Bottom) {
  switch (LOWORD(WParam)) {
    case SB_LINEUP: return Pos - Line;
    case SB_LINEDOWN: return Pos + Line;
    case SB_PAGEUP: return Pos - Page;
    case SB_PAGEDOWN: return Pos + Page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return Track;
    case SB_TOP: return 0;
    case SB_BOTTOM: return Bottom;
    default: return Pos;
  }
}

// The text of a clipboard (CF_UNICODETEXT), empty when none.
String ClipboardText();
void SetClipboardText(const String& S);

}  // namespace stdctrls_detail
