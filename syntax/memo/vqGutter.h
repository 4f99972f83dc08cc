// The gutter of the syntax memo: the strip left of the text with its bands,
// line numbers, line states, gutter objects (images per line) and fold buttons.
//
// Every element names the band it is drawn in (-1: the whole gutter), so an
// application lays out columns side by side. The memo paints one gutter line at
// a time (PaintGutterLine) after collecting the objects of that line.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqSyntAnal.h"

class TCustomSyntaxMemo;
class TGutter;

// The underlying type is fixed at Byte, so a value takes one byte wherever it is stored.
// TLineNumbers starts out with lsDefault.
enum TLineNumberingStyle : Byte { lsDefault, lsBDS, lsEach5, lsOnlyCurent, lsUser1, lsUser2, lsUser3 };

// Each event type gives the handler twice, as a Pascal declaration in the text and as a C++
// signature. The two describe the same parameters, so a change to one has to be made in the other.
// Show is passed by reference, which is how a handler returns its answer.
ZEL_EVENT_TYPE(TOnCheckLine, u"procedure(Sender: TObject; Line: Integer; var Show: Boolean) of object",
               void(TObject* Sender, Integer Line, Boolean& Show))
ZEL_EVENT_TYPE(TOnGutterObjectClick, u"procedure(Sender: TObject; Line: Integer; Shift: TShiftState) of object",
               void(TObject* Sender, Integer Line, TShiftState Shift))
ZEL_EVENT_TYPE(TGetGutterImageEvent, u"procedure(Sender: TObject; const Line: Integer; List: TList) of object",
               void(TObject* Sender, Integer Line, TList* List))
ZEL_EVENT_TYPE(TGutterClickEvent,
               u"procedure(Sender: TObject; Line: Integer; Buton: TMouseButton; Shift: TShiftState; XY: TPoint) of object",
               void(TObject* Sender, Integer Line, TMouseButton Buton, TShiftState Shift, TPoint XY))

// A stored value of a collection item whose change the collection hears of.
#define ZEL_ITEM_PROP(Type, Name, Def)       \
  Type Get##Name() const { return F##Name; } \
  void Set##Name(Type V) {                   \
    if (F##Name == V) return;                \
    F##Name = V;                             \
    Changed(false);                          \
  }                                          \
  Type F##Name = Def;

class TGutterBand : public TCollectionItem {
  // The properties below come from ZEL_ITEM_PROP, whose setters return early on an equal value.
  // The first SetWidth(20) on a new band stores 20 and calls Changed(false); a second one does
  // nothing.
  ZEL_DECLARE_CLASS(TGutterBand, TCollectionItem)
  explicit TGutterBand(TCollection* Collection) : TCollectionItem(Collection) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // The generated field sits in the same access section as its getter and setter. Code that writes
  // FWidth directly skips Changed, so the collection does not hear of it.
  ZEL_ITEM_PROP(Integer, Width, 0)
  ZEL_ITEM_PROP(TColor, Color, clNone)
  ZEL_ITEM_PROP(TColor, LeftBound, clNone)
  ZEL_ITEM_PROP(TColor, RightBound, clNone)
  ZEL_ITEM_PROP(Boolean, Gradient, false)
  ZEL_ITEM_PROP(TColor, GradientRight, clWhite)
  ZEL_ITEM_PROP(TCursor, Cursor, crDefault)
  ZEL_ITEM_PROP(Boolean, MouseMoveCaret, true)
};

// The columns of one gutter, in index order. The index of a band here is the number that the Band
// properties of other elements refer to, so removing or moving a band changes what those numbers
// mean.
class TGutterBands : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TGutterBands, TOwnedCollection)
  explicit TGutterBands(TGutter* AGutter);
  // The cast is unchecked: it holds only as long as the collection creates TGutterBand items and
  // nothing else.
  TGutterBand* Items(Integer i) const { return static_cast<TGutterBand*>(TCollection::Items(i)); }
  TGutterBand* Add() { return static_cast<TGutterBand*>(TCollection::Add()); }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  // Borrowed back pointer. No destructor is declared here, so the collection never frees the
  // gutter.
  TGutter* FGutter;
};

// An image tied to one text line, with its own colours, cursor, menu and click handler. ImageRect
// is working state that holds for one line at a time, so it must be set again before it is used
// for another line.
class TCustomGutterObject : public TCollectionItem {
  ZEL_DECLARE_CLASS(TCustomGutterObject, TCollectionItem)
  explicit TCustomGutterObject(TCollection* Collection);
  ~TCustomGutterObject() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // Show := Line = the object's line; OnCheckLine may change it.
  virtual Boolean CheckLine(Integer Line);
  // Where the image stands for the line being painted or hit-tested (empty: none).
  TRect ImageRect{0, 0, 0, 0};
  // The image list the object draws from: its own, else the gutter's.
  TCustomImageList* ImagesOf(TGutter* Gutter) const;

  // The default Line of -1 equals no line number from 0 up, so a new object belongs to no line
  // until Line is set or OnCheckLine decides otherwise. Band starts at -1 too, which means the
  // whole gutter.
  ZEL_ITEM_PROP(Integer, Margin, -1)
  ZEL_ITEM_PROP(Integer, Line, -1)
  ZEL_ITEM_PROP(Integer, ImageIndex, -1)
  ZEL_ITEM_PROP(String, Hint, u"")
  ZEL_ITEM_PROP(Boolean, SelInvertColors, false)
  ZEL_ITEM_PROP(TColor, BgColor, clNone)
  ZEL_ITEM_PROP(TColor, ForeColor, clNone)
  ZEL_ITEM_PROP(Integer, Band, -1)
  ZEL_ITEM_PROP(TCursor, Cursor, crDefault)
  ZEL_ITEM_PROP(Integer, SubLine, -1)
#undef ZEL_ITEM_PROP
  TCustomImageList* GetImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* V);
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  Integer GetTag() const { return FTag; }
  // Tag and Name are stored without a call to Changed, unlike the generated properties, so setting
  // them does not notify the collection.
  void SetTag(Integer V) { FTag = V; }
  String GetName() const { return FName; }
  void SetName(const String& V) { FName = V; }

  // Lets the application show one object on several lines, since the handler can overrule the
  // plain comparison with Line.
  TOnCheckLine OnCheckLine;
  TOnGutterObjectClick OnClick;

 protected:
  // The memo whose gutter or own collection holds the object (nil when free-standing).
  TCustomSyntaxMemo* Memo() const;

 private:
  // Null means that the object has no list of its own, the case in which ImagesOf turns to the
  // gutter.
  TCustomImageList* FImageList = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  Integer FTag = 0;
  String FName;
};

// The concrete item class of TGutterObjects. It adds no state to its base, only its own
// registration of members.
class TGutterObject : public TCustomGutterObject {
  ZEL_DECLARE_CLASS(TGutterObject, TCustomGutterObject)
  explicit TGutterObject(TCollection* Collection) : TCustomGutterObject(Collection) {}
  static void RegisterMembers();
};

class TGutterObjects : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TGutterObjects, TOwnedCollection)
  explicit TGutterObjects(TGutter* AGutter);
  // The cast is unchecked and goes to TGutterObject, not to the base class, so another descendant
  // of TCustomGutterObject must not be put into this collection.
  TGutterObject* Items(Integer i) const { return static_cast<TGutterObject*>(TCollection::Items(i)); }
  TGutterObject* Add() { return static_cast<TGutterObject*>(TCollection::Add()); }
  TGutter* Gutter() const { return FGutter; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TGutter* FGutter;
};

// Settings and geometry of the strip. Changes in the pieces it holds come back through SubChanged
// and ButtonsChanged, and both end in Invalidate. The raw pointers without an initializer (memo,
// button picture, bands, objects, pen) have to be set by the constructor before any getter is
// used.
class TGutter : public TPersistent {
  ZEL_DECLARE_CLASS(TGutter, TPersistent)
  explicit TGutter(TCustomSyntaxMemo* AMemo);
  ~TGutter() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TCustomSyntaxMemo* Memo() const { return FMemo; }

  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean V);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TBitmap* GetExpandButtons() const { return FExpandButtons; }
  void SetExpandButtons(TBitmap* V);
  // Only a picture other than the built-in one is stored.
  Boolean IsExpandButtonsStored() const { return FCustomButtons; }
  TGutterBands* GetBands() const { return FBands; }
  void SetBands(TGutterBands* V);
  TGutterObjects* GetObjects() const { return FObjects; }
  void SetObjects(TGutterObjects* V);
  Integer GetExpBtnBand() const { return FExpBtnBand; }
  void SetExpBtnBand(Integer V);
  Boolean GetShowSeparator() const { return FShowSeparator; }
  void SetShowSeparator(Boolean V);
  TPen* GetCollapsePen() const { return FCollapsePen; }
  void SetCollapsePen(TPen* V);
  Boolean GetShowCollapseLine() const { return FShowCollapseLine; }
  void SetShowCollapseLine(Boolean V);
  // There is no separate flag: buffering is on exactly while FBuffer is not null. Whatever turns
  // it off must therefore also reset the pointer, or this getter goes on answering true.
  Boolean GetDoubleBufered() const { return FBuffer != nullptr; }
  void SetDoubleBufered(Boolean V);
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  TColor GetSeparatorColor() const { return FSeparatorColor; }
  void SetSeparatorColor(TColor V);
  Boolean GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(Boolean V);
  TCursor GetCursor() const { return FCursor; }
  // Cursor and MouseMoveCaret are only stored, with no Invalidate, so setting them alone requests
  // no repaint.
  void SetCursor(TCursor V) { FCursor = V; }
  Boolean GetMouseMoveCaret() const { return FMouseMoveCaret; }
  void SetMouseMoveCaret(Boolean V) { FMouseMoveCaret = V; }
  Integer GetLineBreakObj() const { return FLineBreakObj; }
  void SetLineBreakObj(Integer V);
  // Null while double buffering is off, so a caller has to test the result before drawing on it.
  TBitmap* Buffer() const { return FBuffer; }

  // Left and right edge of a band; any other index gives the whole gutter.
  void GetBandBounds(Integer Band, Integer& Left, Integer& Right) const;
  Integer BandAtPos(Integer X) const;
  Boolean MouseMovesCaret(Integer X) const;
  TRect ExpandButtonRect(Integer Top, Integer Bottom);
  // With AutoSize: the width becomes the sum of the band widths; answers whether it changed.
  Boolean AdjustWidth();
  void Invalidate();
  // Forgets a component that is going away.
  void RemoveReference(TComponent* C);

 protected:
  TPersistent* GetOwner() override;

 private:
  void Relayout();
  // The sender is left unnamed because the reaction is the same for each part that changed.
  void SubChanged(TObject*) { Invalidate(); }
  // Any change after construction (a picture assigned or read) replaces the built-in one.
  void ButtonsChanged(TObject*) {
    // Nothing in this handler clears the flag again, so after one change IsExpandButtonsStored
    // answers true. Loading the built-in picture while the handler is attached would mark it as
    // custom as well.
    FCustomButtons = true;
    Invalidate();
  }
  TCustomSyntaxMemo* FMemo;
  Boolean FVisible = true;
  // A fixed width that counts while AutoSize is off. With AutoSize on, bands of 10, 25 and 5 would
  // make it 40.
  Integer FWidth = 30;
  TColor FColor = clBtnFace;
  TCustomImageList* FImages = nullptr;
  TBitmap* FExpandButtons;
  Boolean FCustomButtons = false;
  TGutterBands* FBands;
  TGutterObjects* FObjects;
  // Like the other band numbers, -1 stands for the whole gutter and not for a missing band.
  Integer FExpBtnBand = -1;
  Boolean FShowSeparator = true;
  TPen* FCollapsePen;
  Boolean FShowCollapseLine = true;
  TBitmap* FBuffer = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  TColor FSeparatorColor = clGray;
  Boolean FAutoSize = false;
  TCursor FCursor = crArrow;
  // The gutter starts with false here and with crArrow as cursor, while a new band starts with
  // true and crDefault. Adding a band therefore brings in defaults that differ from those of the
  // strip around it.
  Boolean FMouseMoveCaret = false;
  Integer FLineBreakObj = -1;
};


// Settings for the numbers and the source of their text. The font is a separate object held by
// pointer, and its changes are meant to arrive through FontChanged.
class TLineNumbers : public TPersistent {
  ZEL_DECLARE_CLASS(TLineNumbers, TPersistent)
  explicit TLineNumbers(TCustomSyntaxMemo* AMemo);
  ~TLineNumbers() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean V);
  TColor GetUnderColor() const { return FUnderColor; }
  void SetUnderColor(TColor V);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TVertAlignment GetVertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TVertAlignment V);
  TFont* GetFont() const { return FFont; }
  // Copies the values of V into the existing font. FFont keeps pointing to the same object, so a
  // handler attached to it stays attached, and V remains the property of the caller.
  void SetFont(TFont* V) { FFont->Assign(V); }
  Integer GetBand() const { return FBand; }
  void SetBand(Integer V);
  Integer GetFirstLineNumber() const { return FFirstLineNumber; }
  void SetFirstLineNumber(Integer V);
  Integer GetNumberingStart() const { return FNumberingStart; }
  void SetNumberingStart(Integer V);
  Integer GetNumberingEnd() const { return FNumberingEnd; }
  void SetNumberingEnd(Integer V);
  TLineNumberingStyle GetNumberingStyle() const { return FNumberingStyle; }
  void SetNumberingStyle(TLineNumberingStyle V);
  Boolean GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(Boolean V);

  String GetLineNumberText(Integer Line);
  void AdjustWidth();
  void Changed();

 protected:
  TPersistent* GetOwner() override;

 private:
  void FontChanged(TObject*);
  TCustomSyntaxMemo* FMemo;
  Boolean FVisible = true;
  TColor FUnderColor = clNone;
  Integer FMargin = 2;
  TAlignment FAlignment = taRightJustify;
  TVertAlignment FVertAlignment = vaCenter;
  TFont* FFont;
  Integer FBand = -1, FFirstLineNumber = 1, FNumberingStart = -1, FNumberingEnd = -1;
  TLineNumberingStyle FNumberingStyle = lsDefault;
  Boolean FAutoSize = false;
};

// Colours that mark the state of a line, drawn in one band. It keeps only a borrowed pointer to
// the memo and declares no destructor, so nothing is freed here.
class TLineStateDisplay : public TPersistent {
  ZEL_DECLARE_CLASS(TLineStateDisplay, TPersistent)
  explicit TLineStateDisplay(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
// Unlike ZEL_ITEM_PROP, this setter makes no comparison: assigning the value already held calls
// Changed again. The Changed it calls is the private method of this class, not the one of a
// collection item.
#define ZEL_LSD_PROP(Type, Name, Def)        \
  Type Get##Name() const { return F##Name; } \
  void Set##Name(Type V) {                   \
    F##Name = V;                             \
    Changed();                               \
  }                                          \
  Type F##Name = Def;
  ZEL_LSD_PROP(Integer, Band, -1)
  ZEL_LSD_PROP(TColor, UnchangedColor, clNone)
  ZEL_LSD_PROP(TColor, ModifiedColor, clYellow)
  ZEL_LSD_PROP(TColor, NewColor, clGreen)
  ZEL_LSD_PROP(TColor, SavedColor, clNavy)
#undef ZEL_LSD_PROP
  // The colour of a buffer line state (0 unchanged, 1 modified, 2 new, 3 saved).
  TColor StateColor(Integer State) const;

 protected:
  TPersistent* GetOwner() override;

 private:
  void Changed();
  TCustomSyntaxMemo* FMemo;
};

void vqGutter_Initialize();
