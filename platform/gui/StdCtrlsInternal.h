// Helpers shared by the StdCtrls sources (not part of the unit's interface).
#pragma once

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
// The text of a clipboard (CF_UNICODETEXT), empty when none.
String ClipboardText();
void SetClipboardText(const String& S);

}  // namespace stdctrls_detail
