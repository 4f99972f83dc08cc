// A component with the property types the designer's own editors serve (wide
// strings, alignments, brush and pen styles), beside the design-time fixtures.
// Include it in exactly one file of a program (it implements the class).
#pragma once

#include "platform/designtime/DesignFixtures.h"

class TDtGamma : public TComponent {
  ZEL_DECLARE_CLASS(TDtGamma, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    Published<TDtGamma>()
        .Property(u"Note", &TDtGamma::FNote, &TDtGamma::FNote, TypeInfoOf(u"WideString"))
        .Property(u"Mark", &TDtGamma::FMark, &TDtGamma::FMark, TypeInfoOf(u"WideChar"), Default(0))
        .Property(u"Align", &TDtGamma::FAlign, &TDtGamma::FAlign, Default(alNone))
        .Property(u"Pattern", &TDtGamma::FPattern, &TDtGamma::FPattern, Default(bsSolid))
        .Property(u"Line", &TDtGamma::FLine, &TDtGamma::FLine, Default(psSolid))
        .Property(u"Visible", &TDtGamma::FVisible, &TDtGamma::FVisible, Default(false))
        .Property(u"Shown", &TDtGamma::FShown)
        .Property(u"Fill", &TDtGamma::FFill, &TDtGamma::FFill, TypeInfoOf(u"TColor"), Default(clBlack));
  }
  WideString FNote;
  Char FMark = 0;
  TAlign FAlign = alNone;
  TBrushStyle FPattern = bsSolid;
  TPenStyle FLine = psSolid;
  Boolean FVisible = false, FShown = true;
  Integer FFill = clBlack;
};
ZEL_IMPLEMENT_CLASS(TDtGamma, u"DesignTestParts")
