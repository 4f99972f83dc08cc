/*
 * Implements an OLE container that can hold an object's raw bytes but never runs an object. Calls
 * that would create, load or use an object end in EOleError, either through NoServer or by a
 * direct throw. The bytes in FData arrive and leave through the binary property set up in
 * DefineProperties, and DestroyObject drops them. Paint draws the whole look from FBorderStyle,
 * the colour, the focus and whether FData is empty, so code that changes one of these has to call
 * Invalidate.
 */
#include "platform/gui/OleCtnrs.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(EOleError, u"OleCtnrs")
ZEL_IMPLEMENT_CLASS(TOleContainer, u"OleCtnrs")

TOleContainer::TOleContainer(TComponent* AOwner) : TCustomControl(AOwner) {
  // csOpaque holds because Paint fills the whole client area itself, frame included.
  FControlStyle = {csClickEvents, csDoubleClicks, csOpaque, csCaptureMouse};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  SetBounds(0, 0, 121, 121);
  // Owned here and freed in the destructor; ObjectVerbs hands out this same pointer, so callers
  // must not delete it.
  FVerbs = new TStringList();
}

TOleContainer::~TOleContainer() { delete FVerbs; }

void TOleContainer::RegisterMembers() {
  // Each Default equals the value a new container starts with, from the constructor or the field
  // initialisers in the header. Change both together, or the declared default no longer describes
  // a fresh control.
  Published<TOleContainer>()
      .Property(u"AllowActiveDoc", &TOleContainer::GetAllowActiveDoc, &TOleContainer::SetAllowActiveDoc,
                Default(true))
      .Property(u"AllowInPlace", &TOleContainer::GetAllowInPlace, &TOleContainer::SetAllowInPlace, Default(true))
      .Property(u"AutoActivate", &TOleContainer::GetAutoActivate,
                &TOleContainer::SetAutoActivate,
                Default(aaDoubleClick))
      .Property(u"AutoVerbMenu", &TOleContainer::GetAutoVerbMenu, &TOleContainer::SetAutoVerbMenu, Default(true))
      .Property(u"BorderStyle", &TOleContainer::GetBorderStyle, &TOleContainer::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"CopyOnSave", &TOleContainer::GetCopyOnSave, &TOleContainer::SetCopyOnSave, Default(true))
      .Property(u"Iconic", &TOleContainer::GetIconic, &TOleContainer::SetIconic, Default(false))
      .Property(u"OldStreamFormat", &TOleContainer::GetOldStreamFormat, &TOleContainer::SetOldStreamFormat,
                Default(false))
      .Property(u"SizeMode", &TOleContainer::GetSizeMode, &TOleContainer::SetSizeMode, Default(smClip))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnActivate", &TOleContainer::OnActivate)
      .Event(u"OnDeactivate", &TOleContainer::OnDeactivate);
}

// Declared noreturn, which is why the Boolean dialog methods below can end in this call without
// returning a value.
void TOleContainer::NoServer(const String& What) const {
  throw EOleError(What + u": there is no OLE object server on this machine");
}

void TOleContainer::CreateObject(const String& OleClassName, Boolean) {
  NoServer(u"Cannot create an object of class \"" + OleClassName + u"\"");
}
void TOleContainer::CreateObjectFromFile(const String& FileName, Boolean) {
  NoServer(u"Cannot embed \"" + FileName + u"\"");
}
void TOleContainer::CreateLinkToFile(const String& FileName, Boolean) {
  NoServer(u"Cannot link to \"" + FileName + u"\"");
}
Boolean TOleContainer::InsertObjectDialog() { NoServer(u"No object types can be inserted"); }
Boolean TOleContainer::PasteSpecialDialog() { NoServer(u"Nothing can be pasted as an object"); }
void TOleContainer::Paste() { NoServer(u"Nothing can be pasted as an object"); }
// Calls that need an object already present report an empty container instead of a missing server.
// They do so even when FData holds bytes, since those bytes are not a usable object.
void TOleContainer::ObjectPropertiesDialog() { throw EOleError(u"The container holds no object"); }
void TOleContainer::DoVerb(Integer) { throw EOleError(u"The container holds no object"); }
void TOleContainer::Copy() { throw EOleError(u"The container holds no object"); }
void TOleContainer::Run() { throw EOleError(u"The container holds no object"); }
void TOleContainer::LoadFromFile(const String& FileName) { NoServer(u"Cannot load the object in \"" + FileName + u"\""); }
void TOleContainer::LoadFromStream(TStream*) { NoServer(u"Cannot load an object"); }
void TOleContainer::SaveToFile(const String&) { throw EOleError(u"The container holds no object"); }
void TOleContainer::SaveToStream(TStream*) { throw EOleError(u"The container holds no object"); }

void TOleContainer::DestroyObject() {
  // An empty container returns early, so it is neither marked modified nor repainted.
  if (FData.empty()) return;
  FData.clear();
  FModified = true;
  Invalidate();
}

void TOleContainer::SetBorderStyle(TBorderStyle Value) {
  // The check comes before the assignment, so a rejected value leaves the old border in place.
  if (Value != bsNone && Value != bsSingle) throw EInvalidOperation(u"Invalid property value");
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  Invalidate();
}
void TOleContainer::SetIconic(Boolean Value) {
  FIconic = Value;
  Invalidate();
}
void TOleContainer::SetSizeMode(TSizeMode Value) {
  FSizeMode = Value;
  Invalidate();
}

// Object data from a form stays as it came, so that writing the form keeps it.
void TOleContainer::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  // The last argument makes the writer run only when there are bytes, so a container without data
  // adds no "Data" entry to the form.
  Filer->DefineBinaryProperty(
      u"Data",
      [this](TStream* S) {
        // Takes everything from the current position to the end: size 40 at position 4 gives 36
        // bytes. A position past the end counts as zero and leaves FData empty.
        const Int64 N = S->GetSize() - S->GetPosition();
        FData.assign(static_cast<std::size_t>(std::max<Int64>(0, N)), '\0');
        if (!FData.empty()) S->ReadBuffer(FData.data(), static_cast<Integer>(FData.size()));
      },
      [this](TStream* S) { S->WriteBuffer(FData.data(), static_cast<Integer>(FData.size())); }, !FData.empty());
}

void TOleContainer::Paint() {
  TCanvas* C = FCanvas;
  TRect R = ClientRect();
  if (FBorderStyle == bsSingle) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    // Keeps the later fill inside the one-pixel frame; without a border R stays the full client
    // area.
    InflateRect(&R, -1, -1);
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(R);
  // The empty look: a hatched inner area with its note.
  TRect H = R;
  InflateRect(&H, -4, -4);
  // With the border, 5 pixels go on each side, so a client area 10 pixels wide or high or less
  // gets no hatch and no note.
  if (H.Right > H.Left && H.Bottom > H.Top) {
    // GDI paints the gaps between hatch lines in the device context's background colour, so it
    // must be set before the hatched fill.
    SetBkColor(C->GetHandle(), ColorToRGB(Color()));
    C->Brush()->SetColor(clBtnShadow);
    C->Brush()->SetStyle(bsBDiagonal);
    C->FillRect(H);
    // Back to solid, or the note's backdrop below would be hatched as well.
    C->Brush()->SetStyle(bsSolid);
    const String Note = FData.empty() ? String(u"(no object)") : String(u"(object data, no server)");
    C->SetFont(Font());
    TSize Ext = C->TextExtent(Note);
    // Centres the note with 3 pixels of padding at the sides and 1 above and below. For H from 5
    // to 116 and a text 60 wide, T runs from 27 to 93.
    TRect T = Rect((H.Left + H.Right - Ext.cx) / 2 - 3, (H.Top + H.Bottom - Ext.cy) / 2 - 1,
                   (H.Left + H.Right + Ext.cx) / 2 + 3, (H.Top + H.Bottom + Ext.cy) / 2 + 1);
    C->Brush()->SetColor(Color());
    C->FillRect(T);
    SetBkMode(C->GetHandle(), TRANSPARENT);
    SetTextColor(C->GetHandle(), ColorToRGB(clGrayText));
    DrawText(C->GetHandle(), Note, &T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // Drawn last so that the fills above cannot cover it.
  if (Focused()) {
    TRect F = R;
    InflateRect(&F, -1, -1);
    C->DrawFocusRect(F);
  }
}

void TOleContainer::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Focus moves before the inherited handling, so that handling already runs with the container
  // focused.
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Activation by double click has nothing to activate: the container stays empty.
}

void TOleContainer::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}

void TOleContainer::Dispatch(TMessage& Message) {
  // The base class goes first, so the repaint is requested after it has handled the new focus,
  // colour or size. A size change needs a full repaint because the note is centred.
  TCustomControl::Dispatch(Message);
  if (Message.Msg == WM_KILLFOCUS || Message.Msg == WM_SETFOCUS || Message.Msg == CM_COLORCHANGED ||
      Message.Msg == WM_SIZE)
    Invalidate();
}

void OleCtnrs_Initialize() {
  // The names follow the order of the enumerators in the header, so that position and value agree:
  // smScale is third and has the value 2. Insert a new enumerator at the same place in both.
  DeclareEnumType<TAutoActivate>(u"TAutoActivate", {u"aaManual", u"aaGetFocus", u"aaDoubleClick"}, u"OleCtnrs");
  DeclareEnumType<TSizeMode>(u"TSizeMode", {u"smClip", u"smCenter", u"smScale", u"smStretch", u"smAutoSize"},
                             u"OleCtnrs");
  DeclareEnumType<TObjectState>(
      u"TObjectState", {u"osEmpty", u"osLoaded", u"osRunning", u"osOpen", u"osInPlaceActive", u"osUIActive"},
      u"OleCtnrs");
  RegisterClasses({TOleContainer::StaticClass()});
}
