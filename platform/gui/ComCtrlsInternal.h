// Helpers shared by the ComCtrls sources (not part of the unit's interface).
#pragma once

#include "platform/gui/ComCtrls.h"

namespace comctrls_detail {

// Text measures outside a paint (layout happens before any window exists).
TSize MeasureText(TFont* Font, const String& Text);
inline Integer MeasureTextWidth(TFont* Font, const String& Text) { return Text.empty() ? 0 : MeasureText(Font, Text).cx; }
// DrawEdge on a canvas.
void Edge(TCanvas* C, TRect R, UINT EdgeKind, UINT Flags = BF_RECT);
// One line of text in R, vertically centred, with an ellipsis when it does not fit.
void TextIn(TCanvas* C, const String& Text, TRect R, TAlignment A, Boolean Enabled = true);
// Is the component being read from a stream?
Boolean Streaming(TComponent* C);
// Sets an image list field with the free notification that clears it.
void SetImageField(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value);

}  // namespace comctrls_detail
