/*
 * Turns property values into inspector text and back, draws samples for colours and styles, and
 * opens the dialogs for fonts, collections, string lists and pictures. Text that cannot be
 * converted raises EPropertyError or goes on to the inherited integer editor. The dialog editors
 * for string lists and pictures work on a local copy and write it back only when the dialog is
 * accepted, while a collection is handed over live to its own window. ControlEditors_Initialize
 * ties the editor classes to their types, and must run before the property editors are looked up.
 */
#include "platform/designtime/ControlEditors.h"

#include <memory>

#include "platform/designtime/ColnEdit.h"
#include "platform/designtime/PicEdit.h"
#include "platform/designtime/StrEdit.h"
#include "platform/designtime/ToolsAPI.h"
#include "platform/classes/Filer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

ZEL_IMPLEMENT_CLASS(TColorProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TBrushStyleProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TPenStyleProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TCursorProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TFontProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TFontNameProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TFontCharsetProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TModalResultProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TTabOrderProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TCollectionProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TStringListProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TPictureProperty, u"ControlEditors")
ZEL_IMPLEMENT_CLASS(TGraphicProperty, u"ControlEditors")

namespace {
const Char* const SInvalidPropertyValue = u"Invalid property value";

// Pen, brush and font of a canvas, put back when the drawing is done.
class TCanvasState {
 public:
  // Only the colour and style of pen and brush are kept. A drawing function that changes something
  // else, such as the pen's width, has to put it back itself.
  explicit TCanvasState(TCanvas* C) : FCanvas(C) {
    FPenColor = C->Pen()->GetColor();
    FPenStyle = C->Pen()->GetStyle();
    FBrushColor = C->Brush()->GetColor();
    FBrushStyle = C->Brush()->GetStyle();
  }
  ~TCanvasState() {
    FCanvas->Pen()->SetColor(FPenColor);
    FCanvas->Pen()->SetStyle(FPenStyle);
    FCanvas->Brush()->SetColor(FBrushColor);
    FCanvas->Brush()->SetStyle(FBrushStyle);
  }

 private:
  TCanvas* FCanvas;
  TColor FPenColor, FBrushColor;
  TPenStyle FPenStyle;
  TBrushStyle FBrushStyle;
};

// The width of the sample left of a list entry: as wide as the entry is high.
Integer SampleWidth(const TRect& R) { return R.Bottom - R.Top; }

// Draws a sample in the left square of R with Draw, then Value beside it.
template <class F>
void DrawWithSample(TCanvas* C, const TRect& R, const String& Value, Boolean Selected, F Draw) {
  // For R from (0, 0) to (100, 16), W is 16: the square is filled from 0 to 16, Draw gets 1 to 15
  // in both directions, and the text starts at 16. The inner block ends before the text is drawn,
  // so the text sees the canvas colours as they were on entry.
  const Integer W = SampleWidth(R);
  {
    TCanvasState Keep(C);
    // The background of the square, so a clear brush or pen shows what is below.
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Rect(R.Left, R.Top, R.Left + W, R.Bottom));
    Draw(Rect(R.Left + 1, R.Top + 1, R.Left + W - 1, R.Bottom - 1));
  }
  DefaultPropertyListDrawValue(Value, C, Rect(R.Left + W, R.Top, R.Right, R.Bottom), Selected);
}
}  // namespace

// ---------------------------------------------------------------------------
// Colours

String TColorProperty::GetValue() { return ColorToString(TColor(GetOrdValue())); }

void TColorProperty::GetValues(const TGetStrFunc& Proc) { GetColorValues(Proc); }

// A failed conversion leaves before SetOrdValue, so the property keeps its old colour and the
// caller sees the property editors' own exception type.
void TColorProperty::SetValue(const String& Value) {
  TColor C;
  try {
    C = StringToColor(Trim(Value));
  } catch (const EConvertError&) {
    throw EPropertyError(SInvalidPropertyValue);
  }
  SetOrdValue(C);
}

void TColorProperty::Edit() {
  std::unique_ptr<TColorDialog> D(new TColorDialog(nullptr));
  D->SetColor(TColor(GetOrdValue()));
  if (D->Execute()) SetOrdValue(D->GetColor());
}

// Makes room for the swatch on top of the text width already in AWidth: a text height of 13 adds
// 15.
void TColorProperty::ListMeasureWidth(const String&, TCanvas* C, Integer& AWidth) {
  AWidth += C->TextHeight(u"M") + 2;
}
// Left empty so that the height passed in stands; the swatch takes its size from the row.
void TColorProperty::ListMeasureHeight(const String&, TCanvas*, Integer&) {}

void TColorProperty::ListDrawValue(const String& Value, TCanvas* C, const TRect& R, Boolean Selected) {
  TColor Color = clNone;
  // Text that names no colour is drawn as a plain entry instead of letting the exception escape
  // from painting.
  try {
    Color = StringToColor(Value);
  } catch (const EConvertError&) {
    DefaultPropertyListDrawValue(Value, C, R, Selected);
    return;
  }
  // The outline is drawn in black so that a swatch of the background colour can still be seen.
  // DrawWithSample restores the pen and brush afterwards.
  DrawWithSample(C, R, Value, Selected, [&](const TRect& S) {
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetStyle(psSolid);
    C->Brush()->SetColor(Color);
    C->Rectangle(S.Left, S.Top, S.Right, S.Bottom);
  });
}

void TColorProperty::PropDrawName(TCanvas* C, const TRect& R, Boolean) { DefaultPropertyDrawName(this, C, R); }

void TColorProperty::PropDrawValue(TCanvas* C, const TRect& R, Boolean Selected) {
  // With several components selected whose colours differ there is no single colour to show, so
  // the default drawing is used without a swatch.
  if (AllEqual())
    ListDrawValue(GetValue(), C, R, Selected);
  else
    DefaultPropertyDrawValue(this, C, R);
}

// ---------------------------------------------------------------------------
// Brush and pen styles

void TBrushStyleProperty::ListMeasureWidth(const String&, TCanvas* C, Integer& AWidth) {
  AWidth += C->TextHeight(u"M") + 2;
}
void TBrushStyleProperty::ListMeasureHeight(const String&, TCanvas*, Integer&) {}
void TBrushStyleProperty::ListDrawValue(const String& Value, TCanvas* C, const TRect& R, Boolean Selected) {
  // A negative result means that Value is no name of the enumeration; the cast to TBrushStyle
  // below is reached only for known names.
  Integer Style = GetEnumValue(GetPropType(), Value);
  if (Style < 0) {
    DefaultPropertyListDrawValue(Value, C, R, Selected);
    return;
  }
  DrawWithSample(C, R, Value, Selected, [&](const TRect& S) {
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetStyle(psSolid);
    C->Brush()->SetColor(clBlack);
    C->Brush()->SetStyle(TBrushStyle(Style));
    C->Rectangle(S.Left, S.Top, S.Right, S.Bottom);
  });
}
void TBrushStyleProperty::PropDrawName(TCanvas* C, const TRect& R, Boolean) { DefaultPropertyDrawName(this, C, R); }
void TBrushStyleProperty::PropDrawValue(TCanvas* C, const TRect& R, Boolean Selected) {
  if (AllEqual())
    ListDrawValue(GetValue(), C, R, Selected);
  else
    DefaultPropertyDrawValue(this, C, R);
}

void TPenStyleProperty::ListMeasureWidth(const String&, TCanvas* C, Integer& AWidth) {
  // Adds twice the text height, though DrawWithSample still draws the line in a square as wide as
  // the row is high.
  AWidth += C->TextHeight(u"M") * 2;
}
void TPenStyleProperty::ListMeasureHeight(const String&, TCanvas*, Integer&) {}
void TPenStyleProperty::ListDrawValue(const String& Value, TCanvas* C, const TRect& R, Boolean Selected) {
  Integer Style = GetEnumValue(GetPropType(), Value);
  if (Style < 0) {
    DefaultPropertyListDrawValue(Value, C, R, Selected);
    return;
  }
  DrawWithSample(C, R, Value, Selected, [&](const TRect& S) {
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetStyle(TPenStyle(Style));
    // The line runs through the middle of the sample: for a top of 1 and a bottom of 15, Y is 8.
    const Integer Y = (S.Top + S.Bottom) / 2;
    C->MoveTo(S.Left, Y);
    C->LineTo(S.Right, Y);
  });
}
void TPenStyleProperty::PropDrawName(TCanvas* C, const TRect& R, Boolean) { DefaultPropertyDrawName(this, C, R); }
void TPenStyleProperty::PropDrawValue(TCanvas* C, const TRect& R, Boolean Selected) {
  if (AllEqual())
    ListDrawValue(GetValue(), C, R, Selected);
  else
    DefaultPropertyDrawValue(this, C, R);
}

// ---------------------------------------------------------------------------
// Cursors, fonts, character sets, modal results

String TCursorProperty::GetValue() { return CursorToString(TCursor(GetOrdValue())); }
void TCursorProperty::GetValues(const TGetStrFunc& Proc) { GetCursorValues(Proc); }
// Works as for colours: text that StringToCursor rejects becomes EPropertyError before anything is
// written.
void TCursorProperty::SetValue(const String& Value) {
  TCursor C;
  try {
    C = StringToCursor(Trim(Value));
  } catch (const EConvertError&) {
    throw EPropertyError(SInvalidPropertyValue);
  }
  SetCheckedOrd(C);
}

// Without a font to start from, the dialog opens with its own default. The dialog object lives
// until SetObjValue has returned, so its font is still valid while the property is set.
void TFontProperty::Edit() {
  auto* F = dynamic_cast<TFont*>(GetObjValue());
  std::unique_ptr<TFontDialog> D(new TFontDialog(nullptr));
  if (F) D->SetFont(F);
  D->SetOptions(D->GetOptions() + TFontDialogOptions{fdForceFontExist});
  if (D->Execute()) SetObjValue(D->GetFont());
}

void TFontNameProperty::GetValues(const TGetStrFunc& Proc) {
  // Without a Screen object the list simply stays empty.
  if (!Screen) return;
  TStrings* Fonts = Screen->Fonts();
  for (Integer I = 0; I < Fonts->Count(); ++I) Proc(Fonts->Strings(I));
}

// The names come from the identifier table the charset type registered for streaming.
String TFontCharsetProperty::GetValue() {
  // A value with no name, or a type with no registered table, is shown as a number, which SetValue
  // accepts again through the integer editor.
  String Ident;
  if (TIntToIdent ToIdent = FindIntToIdent(GetPropType()); ToIdent && ToIdent(Integer(GetOrdValue()), Ident))
    return Ident;
  return IntToStr(GetOrdValue());
}
void TFontCharsetProperty::GetValues(const TGetStrFunc& Proc) {
  TIntToIdent ToIdent = FindIntToIdent(GetPropType());
  // The table can only be asked value by value, so the whole byte range from 0 to 255 is tried and
  // the values with a name are listed, in numeric order. Without a table the loop does not start.
  for (Integer I = 0; ToIdent && I < 256; ++I)
    if (String Ident; ToIdent(I, Ident)) Proc(Ident);
}
void TFontCharsetProperty::SetValue(const String& Value) {
  Integer V;
  // Names are tried first; anything else is left to the integer editor, which deals with numbers
  // and with bad input.
  if (TIdentToInt ToInt = FindIdentToInt(GetPropType()); ToInt && ToInt(Trim(Value), V))
    SetCheckedOrd(V);
  else
    TIntegerProperty::SetValue(Value);
}

namespace {
// An entry's position is its value, in both directions: GetValue shows 2 as "mrCancel", and
// SetValue stores 2 for that name. Inserting or reordering names would therefore change what is
// stored.
const Char* const ModalResultNames[] = {u"mrNone", u"mrOk",  u"mrCancel", u"mrAbort",    u"mrRetry",   u"mrIgnore",
                                        u"mrYes",  u"mrNo",  u"mrAll",    u"mrNoToAll",  u"mrYesToAll"};
constexpr Integer ModalResultCount = Integer(sizeof(ModalResultNames) / sizeof(ModalResultNames[0]));
}  // namespace

String TModalResultProperty::GetValue() {
  Int64 V = GetOrdValue();
  // 5 becomes "mrIgnore"; 11 lies past the last of the eleven names and -1 before the first, so
  // both are shown as numbers.
  if (V >= 0 && V < ModalResultCount) return ModalResultNames[V];
  return IntToStr(V);
}
void TModalResultProperty::GetValues(const TGetStrFunc& Proc) {
  for (const Char* N : ModalResultNames) Proc(N);
}
void TModalResultProperty::SetValue(const String& Value) {
  // The comparison ignores case and surrounding blanks, so " MROK " stores 1. Text that matches no
  // name goes to the integer editor.
  for (Integer I = 0; I < ModalResultCount; ++I)
    if (SameText(ModalResultNames[I], Trim(Value))) {
      SetOrdValue(I);
      return;
    }
  TIntegerProperty::SetValue(Value);
}

// ---------------------------------------------------------------------------
// Collections, string lists, pictures

void TCollectionProperty::Edit() {
  auto* C = dynamic_cast<TCollection*>(GetObjValue());
  if (!C) return;
  // When the first edited object is not a TComponent, null is passed for it: the caption then
  // shows the property name alone, and the window has no component to be notified about.
  ShowCollectionEditor(Designer(), dynamic_cast<TComponent*>(GetComponent(0)), C, GetName());
}

void TStringListProperty::Edit() {
  // An environment may keep the lines as a module of its own, named
  // Root.Component.Property; with none found they are edited in the dialog.
  if (IModuleServices* MS = ModuleServices()) {
    // The lines' file system is registered once, at the first edit, and stays.
    static const Integer StringsFileSystem = MS->RegisterFileSystem(u"StringsFileSystem");
    (void)StringsFileSystem;
    // For a memo on a form this looks for a name such as "Form1.Memo1.Lines". An unnamed root
    // would give a name with nothing before the first point, so the search is skipped. When a
    // module is found it takes over, and nothing is written back from here.
    auto* C = dynamic_cast<TComponent*>(GetComponent(0));
    TComponent* Root = Designer() ? Designer()->GetRoot() : nullptr;
    if (C && Root && !Root->Name().empty())
      if (IEditorModule* M = MS->FindModule(Root->Name() + u"." + C->Name() + u"." + GetName())) {
        M->Show();
        return;
      }
  }
  // The dialog edits this copy, so cancelling leaves the property's lines untouched.
  TStringList Work;
  if (auto* Lines = dynamic_cast<TStrings*>(GetObjValue())) Work.Assign(Lines);
  // Each item's setter copies the lines.
  if (EditStringList(&Work)) SetObjValue(&Work);
}

namespace {
// A graphic object that exists but holds no image reads "(None)" too, just like a missing one.
String GraphicText(TGraphic* G) {
  if (!G || G->Empty()) return u"(None)";
  return u"(" + G->ClassName() + u")";
}
}  // namespace

String TPictureProperty::GetValue() {
  auto* P = dynamic_cast<TPicture*>(GetObjValue());
  return GraphicText(P ? P->GetGraphic() : nullptr);
}
void TPictureProperty::SetValue(const String& Value) {
  // Only clearing can be typed.
  if (!Value.empty()) throw EPropertyError(SInvalidPropertyValue);
  // Clearing assigns an empty picture rather than null. The object is local and gone on return, so
  // the property's setter has to copy it, not keep the pointer; the same holds for Work in Edit.
  TPicture Empty;
  SetObjValue(&Empty);
}
void TPictureProperty::Edit() {
  auto* P = dynamic_cast<TPicture*>(GetObjValue());
  TPicture Work;
  if (P) Work.Assign(P);
  if (EditPicture(&Work)) SetObjValue(&Work);
}

String TGraphicProperty::GetValue() { return GraphicText(dynamic_cast<TGraphic*>(GetObjValue())); }
void TGraphicProperty::SetValue(const String& Value) {
  if (!Value.empty()) throw EPropertyError(SInvalidPropertyValue);
  // Here clearing passes null, unlike the picture editor, which passes an empty picture.
  SetObjValue(nullptr);
}
void TGraphicProperty::Edit() {
  // A TPicture serves as the carrier because EditPicture works on pictures; the property's graphic
  // is copied in and the result taken out again.
  TPicture Work;
  if (auto* G = dynamic_cast<TGraphic*>(GetObjValue())) Work.Assign(G);
  if (!EditPicture(&Work)) return;
  // This is null when the picture was cleared in the dialog; the class check is then skipped and
  // null is assigned. The graphic belongs to Work, so it is valid only until this method returns.
  TGraphic* G = Work.GetGraphic();
  // A graphic property takes only graphics of its own class.
  PTypeData D = GetTypeData(GetPropType());
  // Descendants of the declared class pass. An icon chosen for a TBitmap property raises the error
  // before SetObjValue, so the old graphic stays.
  if (G && D->ClassType && !G->InheritsFrom(D->ClassType))
    throw EPropertyError(Format(u"Cannot assign a %s to a %s", {G->ClassName(), String(D->ClassType->Name)}));
  SetObjValue(G);
}

void ControlEditors_Initialize() {
  // Types are looked up by name at run time, and a name without type information is passed over
  // silently. The null class and empty property name tie the editor to the type wherever it is
  // published.
  auto Reg = [](const Char* TypeName, TClass Editor) {
    if (PTypeInfo T = TypeInfoOf(TypeName)) RegisterPropertyEditor(T, nullptr, u"", Editor);
  };
  // Classes need no lookup by name, since their type information comes from the class itself.
  auto RegClass = [](TClass Type, TClass Editor) { RegisterPropertyEditor(ClassTypeInfo(Type), nullptr, u"", Editor); };
  Reg(u"TColor", TColorProperty::StaticClass());
  Reg(u"TCursor", TCursorProperty::StaticClass());
  Reg(u"TFontName", TFontNameProperty::StaticClass());
  Reg(u"TFontCharset", TFontCharsetProperty::StaticClass());
  Reg(u"TBrushStyle", TBrushStyleProperty::StaticClass());
  Reg(u"TPenStyle", TPenStyleProperty::StaticClass());
  Reg(u"TModalResult", TModalResultProperty::StaticClass());
  Reg(u"TTabOrder", TTabOrderProperty::StaticClass());
  Reg(u"TCaption", TCaptionProperty::StaticClass());
  if (!TypeInfoOf(u"TTabOrder")) DeclareOrdinalType(u"TTabOrder", tkInteger, otSWord, -1, 32767);
  // TabOrder is published as a plain Integer; it still gets its editor.
  if (PTypeInfo T = TypeInfoOf(u"Integer"))
    RegisterPropertyEditor(T, TWinControl::StaticClass(), u"TabOrder", TTabOrderProperty::StaticClass());
  RegClass(TFont::StaticClass(), TFontProperty::StaticClass());
  RegClass(TCollection::StaticClass(), TCollectionProperty::StaticClass());
  RegClass(TStrings::StaticClass(), TStringListProperty::StaticClass());
  RegClass(TPicture::StaticClass(), TPictureProperty::StaticClass());
  RegClass(TGraphic::StaticClass(), TGraphicProperty::StaticClass());
}
