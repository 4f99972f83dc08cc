// Property editors that draw a small image left of the value (IPropertyStatus)
// and, for enumerations, beside each entry of the drop-down list: a colour
// swatch (a click opens the colour dialog), a brush pattern, a line sample, and
// image strips for enumerations (Boolean check boxes, where a click toggles the
// value, and the seven alignments).
#pragma once

#include <memory>

#include "designer/objinsp/vfcPropEdit.h"
#include "platform/designtime/ControlEditors.h"
#include "platform/gui/ImgList.h"

class TExtColorProperty : public TColorProperty, public IPropertyStatus {
  ZEL_DECLARE_CLASS(TExtColorProperty, TColorProperty)
  using TColorProperty::TColorProperty;
  Integer GetStatusWidth() override { return 16; }
  void DrawStatus(TCanvas* Canvas, const TRect& Rect) override;
  // The left button opens the colour dialog; the colour is set when it is confirmed.
  void StatusClick(TMouseButton Button, const TPoint& Point) override;
};

class TExtBrushStyleProperty : public TBrushStyleProperty, public IPropertyStatus {
  ZEL_DECLARE_CLASS(TExtBrushStyleProperty, TBrushStyleProperty)
  using TBrushStyleProperty::TBrushStyleProperty;
  Integer GetStatusWidth() override { return 16; }
  void DrawStatus(TCanvas* Canvas, const TRect& Rect) override;
  void StatusClick(TMouseButton, const TPoint&) override {}
};

class TExtPenStyleProperty : public TPenStyleProperty, public IPropertyStatus {
  ZEL_DECLARE_CLASS(TExtPenStyleProperty, TPenStyleProperty)
  using TPenStyleProperty::TPenStyleProperty;
  Integer GetStatusWidth() override { return 33; }
  void DrawStatus(TCanvas* Canvas, const TRect& Rect) override;
  void StatusClick(TMouseButton, const TPoint&) override {}
};

// One image strip per editor class, loaded from a bitmap resource on first use
// and kept for the program's life.
class TPropResEntry : public TObject {
  ZEL_DECLARE_CLASS(TPropResEntry, TObject)
  TPropResEntry(TClass AKey);
  ~TPropResEntry() override;
  TClass Key;
  TImageList* Images;  // owned
};

// The entry of Key; a new one (images from the bitmap ResName cut into Count
// pictures) when there is none yet; nullptr when Count <= 0 or ResName is empty.
TPropResEntry* FindResEntry(const String& ResName, TClass Key, Integer Count);

class TExtEnumProperty : public TEnumProperty,
                         public ICustomPropertyListDrawing,
                         public ICustomPropertyDrawing,
                         public IPropertyStatus {
  ZEL_DECLARE_CLASS(TExtEnumProperty, TEnumProperty)
  using TEnumProperty::TEnumProperty;
  void Initialize() override;

  // Run by a click on the image; nothing here.
  virtual void StatusAction() {}
  // The enumeration value of a name.
  virtual Integer ValueIndex(const String& Name);
  // The bitmap resource of the image strip; '' here: no images.
  virtual String GetImageResName() { return String(); }

  Integer GetStatusWidth() override;
  void DrawStatus(TCanvas* Canvas, const TRect& Rect) override;
  // Any mouse button.
  void StatusClick(TMouseButton, const TPoint&) override { StatusAction(); }

  void ListMeasureWidth(const String&, TCanvas*, Integer&) override {}
  void ListMeasureHeight(const String& Value, TCanvas* ACanvas, Integer& AHeight) override;
  void ListDrawValue(const String& Value, TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawName(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;
  void PropDrawValue(TCanvas* ACanvas, const TRect& ARect, Boolean ASelected) override;

  TPropResEntry* ResEntry() const { return FResEntry; }

 protected:
  Boolean HasImages() const { return FResEntry && FResEntry->Images->Count() > 0; }

  TPropResEntry* FResEntry = nullptr;  // shared, not owned
  Integer FMinValue = 0;
};

class TExtBooleanProperty : public TExtEnumProperty {
  ZEL_DECLARE_CLASS(TExtBooleanProperty, TExtEnumProperty)
  using TExtEnumProperty::TExtEnumProperty;
  // False and True swap.
  void StatusAction() override;
  String GetImageResName() override { return u"CHECK_IMGS"; }
};

class TExtAlignProperty : public TExtEnumProperty {
  ZEL_DECLARE_CLASS(TExtAlignProperty, TExtEnumProperty)
  using TExtEnumProperty::TExtEnumProperty;
  String GetImageResName() override { return u"ALIGN_ENUM"; }
};

// Registers the editors above for every TColor, TBrushStyle, TPenStyle, Boolean
// and TAlign property.
void RegisterExtPropertyEditors();

void vf_StdEditors_Finalize();
