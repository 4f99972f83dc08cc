/*
 * Registers the script side of the controls namespace: type aliases, constants, classes with their
 * members, and free routines, each tied to a host method or to a wrapper defined here. It also
 * holds the zel_import helpers that turn script values into host ones and build the headers of
 * accessor-backed properties. On a script call, a wrapper takes its object from CurrentSelf
 * through SelfAs, converts the arguments, forwards to the platform class and converts the result
 * back. Members that cannot work from a script stay registered and raise a script error that names
 * them. Missing set types are declared before the registrations that look them up by name.
 */
#include "script/imports/IMP_Controls.h"

#include "platform/classes/Lists.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Imm.h"
#include "platform/win/Messages.h"
#include "script/core/BASE_SYS.h"
#include "script/imports/IMP_Common.h"

using namespace zel_import;

// ---- what the import units share ------------------------------------------------

namespace zel_import {

// Builds three headers from the class and property names. For TMouse and DragThreshold they are
// "function TMouse_GetDragThreshold:Integer;", "procedure TMouse_PutDragThreshold(const Value:
// Integer);" and "property DragThreshold:Integer read TMouse_GetDragThreshold write
// TMouse_PutDragThreshold;". With a null Put the procedure and the write clause are both left out,
// which makes the property read-only.
void GeneratedProperty(TClass Class, const String& Prop, const String& Type, std::shared_ptr<TZELInvoker> Get,
                       std::shared_ptr<TZELInvoker> Put, bool Indexed) {
  // The class name is part of the accessor names, so a property that two classes share keeps
  // separate accessors: Floating gives TControl_GetFloating and TDragDockObject_GetFloating.
  const String cls = String(Class->Name);
  const String getter = cls + u"_Get" + Prop, putter = cls + u"_Put" + Prop;
  // The same index text goes into all the headers, in parentheses for the getter, before the value
  // for the setter and in brackets for the property. DockClients becomes "function
  // TWinControl_GetDockClients(Index: Integer):TControl;" and "property DockClients[Index:
  // Integer]:TControl read TWinControl_GetDockClients;".
  const String index = Indexed ? String(u"Index: Integer") : String();
  // Taken before Put is moved from: a moved-from shared_ptr is null, so testing Put again when the
  // property header is built would drop the write clause of every writable property.
  const bool writable = Put != nullptr;
  // The final true marks an accessor that finds its object through CurrentSelf, as RegisterWrapped
  // does; the ZEL_GET and ZEL_PUT lambdas take no object parameter and depend on it.
  RegisterMethod(Class,
                 u"function " + getter + (Indexed ? u"(" + index + u")" : String()) + u":" + Type + u";",
                 std::move(Get), true);
  if (writable)
    RegisterMethod(
        Class,
        u"procedure " + putter + u"(" + (Indexed ? index + u";" : String()) + u"const Value: " + Type + u");",
        std::move(Put), true);
  // Comes last because its read and write clauses refer to the accessors by the names registered
  // just above. Those names must stay letter for letter the same in both places.
  RegisterProperty(Class, u"property " + Prop + (Indexed ? u"[" + index + u"]" : String()) + u":" + Type +
                              u" read " + getter + (writable ? u" write " + putter : String()) + u";");
}

// Accepts two shapes: an ordinal, which gives the message number with zero parameters, or an array
// of one to three values. Both [5] and 5 give Msg 5; [5, 7] adds WParam 7 and [5, 7, 9] also
// LParam 9. Anything else, such as a string or an empty array, is a script error.
TMessage MessageOf(const Variant& V) {
  // The braces zero the record, so parameters the script leaves out reach the handler as 0 and not
  // as leftover stack contents.
  TMessage m{};
  if (VarIsArray(V)) {
    // Both bounds are read from the array and elements are addressed relative to lo, so an array
    // running from 1 to 3 works like one running from 0 to 2.
    const Integer lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
    // An empty array has hi one below lo, so the count is 0 and it is refused here, before the
    // element at lo is read.
    if (hi - lo + 1 < 1 || hi - lo + 1 > 3)
      RaiseScriptFailure(u"A message is its number or an array of its number, WParam and LParam");
    // Read as 64 bits first and then narrowed, so a number above the signed 32-bit range, such as
    // 4294967295, still arrives as the full unsigned value.
    m.Msg = Cardinal(VarToInt64(VarArrayGet(V, {lo})));
    // With bounds 0 and 1, hi > lo holds and hi > lo + 1 does not: WParam is filled and LParam
    // keeps its zero.
    if (hi > lo) m.WParam = WPARAM(VarToInt64(VarArrayGet(V, {lo + 1})));
    if (hi > lo + 1) m.LParam = LPARAM(VarToInt64(VarArrayGet(V, {lo + 2})));
  } else if (VarIsOrdinal(V)) {
    m.Msg = Cardinal(VarToInt64(V));
  } else {
    // Same text as for a wrong element count, so a script author sees one description of the
    // accepted shapes for either mistake.
    RaiseScriptFailure(u"A message is its number or an array of its number, WParam and LParam");
  }
  return m;
}

// Ends in RaiseScriptFailure and does not return, which is why callers with a result type need no
// return statement after it.
void RaiseNotHere(const String& Name, const String& Why) {
  RaiseScriptFailure(Name + u" is not available on this system: " + Why);
}

// An unknown name is passed over without an error. A type that has to be declared by hand must
// therefore be declared before this is called for it, or it silently stays unregistered.
void RegisterTypeNamed(const String& Name) {
  if (PTypeInfo t = TypeInfoOf(Name)) RegisterRTTIType(t);
}

// Only the header is registered, with no host routine behind it.
void RegisterDestroy(TClass Class) {
  RegisterMethod(Class, u"destructor Destroy; override;", nullptr);
}

// The pointer is tested with IsObjectInstance before it is treated as an object, since a script
// pointer may also be a host buffer. The cast from void* makes no address adjustment, so the
// pointer must have been stored from a TObject*, as the DragTarget getter does.
TObject* ObjectAt(void* P) {
  return P && IsObjectInstance(P) ? static_cast<TObject*>(P) : nullptr;
}

}  // namespace zel_import

// Gives the script names for the types used by the headers in RegisterControlsImport, such as
// HWND, TPoint and TCursor. They have to exist by the time a header that uses them is resolved.
void RegisterImportTypes() {
  // Window handles are host addresses; points and rectangles travel as arrays
  // of their coordinates ([X, Y], [Left, Top, Right, Bottom]).
  for (const char16_t* h : {u"HWND", u"HDC", u"HIMC", u"HKL", u"HCURSOR", u"HMONITOR", u"HICON", u"HMENU"})
    AddTypeAlias(h, u"Pointer");
  // Only the first entry spells out std::pair; the element type of the whole list is deduced from
  // it and the plain braces convert to it. If another entry is moved to the front, it must carry
  // the std::pair. TMessage and TMsg map to Variant because MessageOf takes them as a number or an
  // array.
  for (auto [name, target] : {std::pair{u"TPoint", u"Variant"},
                              {u"TRect", u"Variant"},
                              {u"TCursor", u"SmallInt"},
                              {u"TColor", u"Integer"},
                              {u"TModalResult", u"Integer"},
                              {u"TTabOrder", u"SmallInt"},
                              {u"TImeName", u"String"},
                              {u"UINT", u"Cardinal"},
                              {u"TMessage", u"Variant"},
                              {u"TMsg", u"Variant"},
                              {u"TWMKey", u"Variant"},
                              {u"TKeyboardState", u"Variant"},
                              {u"IOleForm", u"IInterface"},
                              {u"THelpContext", u"Integer"}})
    AddTypeAlias(name, target);
}

namespace {

// The text buffer routines take a script string in place of the buffer.
Integer ControlGetTextBuf(String& Buffer, Integer BufSize) {
  // The buffer has at least one element, so data() is usable even when the script passes a size of
  // 0 or less. The size handed to GetTextBuf is still the script's own, not the adjusted one.
  std::vector<Char> buf(size_t(std::max<Integer>(BufSize, 1)), Char(0));
  const Integer n = SelfAs<TControl>()->GetTextBuf(buf.data(), BufSize);
  // The script string is cut to the count GetTextBuf returned, so zero padding does not end up in
  // it; a negative count gives an empty string. With BufSize 10 and a result of 4, Buffer holds 4
  // characters.
  Buffer.assign(buf.data(), size_t(std::max<Integer>(n, 0)));
  return n;
}
// Buffer stays alive for the whole call, so the pointer from c_str() is valid until SetTextBuf
// returns.
void ControlSetTextBuf(const String& Buffer) {
  SelfAs<TControl>()->SetTextBuf(Buffer.c_str());
}
Integer ControlPerform(Cardinal Msg, Integer WParam, Integer LParam) {
  // The two parameters are widened differently where the native types have 64 bits: WParam goes
  // through an unsigned 32-bit value and is filled with zeros, LParam keeps its sign. A script's
  // -1 becomes 4294967295 as WParam and stays -1 as LParam. The result is cut back to a 32-bit
  // Integer.
  return Integer(SelfAs<TControl>()->Perform(Msg, WPARAM(std::uint32_t(WParam)), LPARAM(LParam)));
}
// SelfAs runs first, so a call without a control reports the missing object, and a call on a
// proper control reports that the property cannot be used.
TObject* ControlGetWindowProc() {
  (void)SelfAs<TControl>();
  RaiseNotHere(u"TControl_GetWindowProc", u"window procedures are not script values");
}
// The value is ignored and the call always ends in a script error, in the same order as the
// getter: first the object check, then the unavailable member.
void ControlPutWindowProc(TObject*) {
  (void)SelfAs<TControl>();
  RaiseNotHere(u"TControl_PutWindowProc", u"window procedures are not script values");
}

// Does not look at CurrentSelf, so the class made is TWinControl's choice alone. Compare
// WinControlCreateParentedControl, which takes the class from the object it is called on.
TObject* WinControlCreateParented(HWND ParentWindow) {
  return TWinControl::CreateParented(ParentWindow);
}
// Makes a control of the same class as the object the script calls it on. Without an object it
// falls back to TWinControl and does not fail, which is why CurrentSelf is read directly here and
// not through SelfAs.
TObject* WinControlCreateParentedControl(HWND ParentWindow) {
  TObject* self = CurrentSelf();
  return TWinControl::CreateParentedControl(ParentWindow,
                                            self ? self->ClassType() : TWinControl::StaticClass());
}
void WinControlGetTabOrderList(TList* List) {
  // Checked before anything is collected, because the loop at the end adds through this pointer.
  if (!List) RaiseScriptFailure(u"GetTabOrderList needs a list");
  // The host method fills a vector while the script holds a TList, so the result is gathered here
  // and copied over. Entries are appended in tab order and the list is not cleared first: a list
  // with 2 entries and 3 controls found ends with 5.
  std::vector<TWinControl*> controls;
  SelfAs<TWinControl>()->GetTabOrderList(controls);
  for (TWinControl* c : controls) List->Add(c);
}
// Reached through CurrentSelf, so it has to be registered with RegisterWrapped; DC is the script's
// pointer passed on unchanged.
void WinControlPaintTo(HDC DC, Integer X, Integer Y) {
  SelfAs<TWinControl>()->PaintTo(DC, X, Y);
}

Boolean HintIsHintMsg(Variant& Msg) {
  // IsHintMsg works on a MSG, so the script value is first read under the rules of MessageOf and
  // its three parts are then copied over.
  const TMessage m = MessageOf(Msg);
  // Zeroed because a script can give only the number and the two parameters; the window, time and
  // point of the message stay zero.
  MSG msg{};
  msg.message = UINT(m.Msg);
  msg.wParam = m.WParam;
  msg.lParam = m.LParam;
  return SelfAs<THintWindow>()->IsHintMsg(msg);
}
// AData is passed through as an opaque pointer and is not examined here.
TRect HintCalcHintRect(Integer MaxWidth, const String& AHint, void* AData) {
  return SelfAs<THintWindow>()->CalcHintRect(MaxWidth, AHint, AData);
}

// Routines.
TObject* ImpFindControl(HWND Handle) {
  // The result is converted to TObject*, the form in which these wrappers give objects to scripts.
  // A null result stays null through the conversion, so "not found" reaches the script as nil.
  return FindControl(Handle);
}
TObject* ImpFindVCLWindow(const TPoint& Pos) {
  return FindVCLWindow(Pos);
}
TObject* ImpFindDragTarget(const TPoint& Pos, Boolean AllowDisabled) {
  // AllowDisabled is handed on as given; the result is converted in the same way as in
  // ImpFindControl.
  return FindDragTarget(Pos, AllowDisabled);
}
TObject* ImpGetCaptureControl() {
  return GetCaptureControl();
}
void ImpSetCaptureControl(TControl* Control) {
  // Nothing is checked here, so a nil Control goes on to SetCaptureControl as a null pointer.
  SetCaptureControl(Control);
}
String ImpCursorToString(TCursor Cursor) {
  return CursorToString(Cursor);
}
TCursor ImpStringToCursor(const String& S) {
  return StringToCursor(S);
}
// The argument is ignored because a script method cannot serve as the host callback. The header
// stays registered, so a script that uses the routine gets this explanation and not an unknown
// name.
void ImpGetCursorValues(TObject*) {
  RaiseNotHere(u"GetCursorValues", u"it calls back a host method; call CursorToString for each cursor value");
}
Boolean ImpCursorToIdent(Integer Cursor, String& Ident) {
  return CursorToIdent(Cursor, Ident);
}
Boolean ImpIdentToCursor(const String& Ident, Integer& Cursor) {
  // The host routine writes through a LongInt reference while the script variable is an Integer,
  // so a local stands between them. It starts with the caller's value, so if IdentToCursor writes
  // nothing, the caller gets the old value back.
  LongInt c = Cursor;
  const Boolean ok = IdentToCursor(Ident, c);
  Cursor = Integer(c);
  return ok;
}
// The parameters are unnamed because none is used; the call always ends in a script error.
Integer ImpInitWndProc(HWND, Integer, Integer, Integer) {
  RaiseNotHere(u"InitWndProc", u"window procedures are called by the window manager, not by scripts");
}
// Alignment is a var parameter on the script side, and the reference is passed straight through so
// that the host routine changes the script's variable.
void ImpChangeBiDiModeAlignment(TAlignment& Alignment) {
  ChangeBiDiModeAlignment(Alignment);
}
Integer ImpSendAppMessage(Cardinal Msg, Integer WParam, Integer LParam) {
  return SendAppMessage(Msg, WParam, LParam);
}
void ImpMoveWindowOrg(HDC DC, Integer DX, Integer DY) {
  MoveWindowOrg(DC, DX, DY);
}
void ImpSetImeMode(HWND Wnd, TImeMode Mode) {
  SetImeMode(Wnd, Mode);
}
void ImpSetImeName(const String& Name) {
  SetImeName(Name);
}
Boolean ImpWin32NLSEnableIME(HWND Wnd, Boolean Enable) {
  return Win32NLSEnableIME(Wnd, Enable);
}
HIMC ImpImm32GetContext(HWND Wnd) {
  return Imm32GetContext(Wnd);
}
Boolean ImpImm32ReleaseContext(HWND Wnd, HIMC Imc) {
  return Imm32ReleaseContext(Wnd, Imc);
}
Boolean ImpImm32GetConversionStatus(HIMC Imc, Cardinal& Conversion, Cardinal& Sentence) {
  // As in ImpIdentToCursor, locals of the host's type stand in for the script's Cardinals. They
  // carry the old values in, so whatever the call leaves alone comes back unchanged, and both are
  // written back even when the call reports failure.
  DWORD c = Conversion, s = Sentence;
  const Boolean ok = Imm32GetConversionStatus(Imc, c, s);
  Conversion = c;
  Sentence = s;
  return ok;
}
Boolean ImpImm32SetConversionStatus(HIMC Imc, Cardinal Conversion, Cardinal Sentence) {
  return Imm32SetConversionStatus(Imc, Conversion, Sentence);
}
Boolean ImpImm32SetOpenStatus(HIMC Imc, Boolean Open) {
  return Imm32SetOpenStatus(Imc, Open);
}
// This routine, the font one and the composition string one all expect raw memory laid out by the
// caller, which a script cannot supply. They refuse at the call and do not look at the arguments.
Boolean ImpImm32SetCompositionWindow(HIMC, TObject*) {
  RaiseNotHere(u"Imm32SetCompositionWindow", u"it reads a raw COMPOSITIONFORM buffer");
}
Boolean ImpImm32SetCompositionFont(HIMC, TObject*) {
  RaiseNotHere(u"Imm32SetCompositionFont", u"it reads a raw LOGFONTA buffer");
}
Integer ImpImm32GetCompositionString(HIMC, Cardinal, void*, Cardinal) {
  RaiseNotHere(u"Imm32GetCompositionString", u"it writes into a raw buffer");
}
Boolean ImpImm32IsIME(HKL Kl) {
  return Imm32IsIME(Kl);
}
Boolean ImpImm32NotifyIME(HIMC Imc, Cardinal Action, Cardinal Index, Cardinal Value) {
  return Imm32NotifyIME(Imc, Action, Index, Value);
}

// Declares the two set types only when the platform has no type information for them, so existing
// declarations are kept. It must run before RegisterTypeNamed looks these names up, since that
// call skips unknown names without notice.
void DeclareMissingTypes() {
  // The position of a name in the list is its ordinal, so the order must match TControlStateItem.
  // SetMask and SetOfMask exchange the set as a bit mask, with bit n for ordinal n: csClicked (1)
  // and csFocusing (5) together are 2 + 32 = 34. A name inserted in the middle would shift the
  // meaning of every later bit.
  if (!TypeInfoOf(u"TControlState"))
    DeclareSetType<TControlState>(u"TControlState",
                                  DeclareEnumType<TControlStateItem>(
                                      u"TControlStateItem",
                                      {u"csLButtonDown", u"csClicked", u"csPalette", u"csReadingState",
                                       u"csAlignmentNeeded", u"csFocusing", u"csCreating", u"csPaintCopy",
                                       u"csCustomPaint", u"csDestroyingHandle", u"csDocking"},
                                      u"Controls"));
  // Tested on its own, so one type can come from the platform and the other from here. The 17
  // names fit the 32-bit mask; csAcceptsControls (0) with csOpaque (6) is 1 + 64 = 65.
  if (!TypeInfoOf(u"TControlStyle"))
    DeclareSetType<TControlStyle>(
        u"TControlStyle",
        DeclareEnumType<TControlStyleItem>(
            u"TControlStyleItem",
            {u"csAcceptsControls", u"csCaptureMouse", u"csDesignInteractive", u"csClickEvents", u"csFramed",
             u"csSetCaption", u"csOpaque", u"csDoubleClicks", u"csFixedWidth", u"csFixedHeight",
             u"csNoDesignVisible", u"csReplicatable", u"csNoStdEvents", u"csDisplayDragImage", u"csReflector",
             u"csActionClient", u"csMenuEvents"},
            u"Controls"));
}

}  // namespace

// Walks through the classes in sections that share the variable c: each registration goes to the
// class assigned last, so moving a line past the next assignment attaches the member to another
// class. Ancestors are registered before the classes derived from them, for example TControl, then
// TWinControl, then THintWindow.
void RegisterControlsImport() {
  // First, because TControlState and TControlStyle are looked up by name further down.
  DeclareMissingTypes();
  // The returned number is passed to the class, routine and constant registrations that belong to
  // this namespace.
  const Integer ns = RegisterNamespace(u"controls", -1);
  RegisterIntConstant(u"CM_BASE", Integer(CM_BASE), ns);
  RegisterIntConstant(u"CN_BASE", Integer(CN_BASE), ns);
  RegisterIntConstant(u"MrNone", mrNone, ns);
  // Registered under -1 and not under ns, unlike MrNone just above, so these names do not belong
  // to the controls namespace.
  for (auto [name, value] : {std::pair{u"mrOk", mrOk},
                             {u"mrCancel", mrCancel},
                             {u"mrAbort", mrAbort},
                             {u"mrRetry", mrRetry},
                             {u"mrIgnore", mrIgnore},
                             {u"mrYes", mrYes},
                             {u"mrNo", mrNo},
                             {u"mrAll", mrAll},
                             {u"mrNoToAll", mrNoToAll},
                             {u"mrYesToAll", mrYesToAll}})
    RegisterIntConstant(name, value, -1);

  RegisterTypeNamed(u"TDragMessage");
  RegisterTypeNamed(u"TAlign");

  // ---- TDragObject
  TClass c = RegisterClassIn<TDragObject>(ns);
  // Methods whose C++ signature fits the script header are bound directly with HostMethod; the
  // wrappers are kept for members that need a conversion or a check.
  RegisterMethod(c, u"procedure Assign(Source: TDragObject); virtual;", HostMethod(&TDragObject::Assign));
  RegisterMethod(c, u"function GetName: string; virtual;", HostMethod(&TDragObject::GetName));
  RegisterMethod(c, u"procedure HideDragImage; virtual;", HostMethod(&TDragObject::HideDragImage));
  // The lambda converts the instance handle to Cardinal. It takes no object parameter and finds
  // the object through SelfAs, hence RegisterWrapped and not RegisterMethod with HostMethod.
  RegisterWrapped(
      c, u"function Instance: THandle; virtual;",
      +[]() -> Cardinal { return Cardinal(SelfAs<TDragObject>()->Instance()); });
  RegisterMethod(c, u"procedure ShowDragImage; virtual;", HostMethod(&TDragObject::ShowDragImage));
  // A constructor is a plain routine returning the new object as TObject*; it runs without a
  // CurrentSelf of the class.
  RegisterMethod(c, u"constructor Create;", HostRoutine(+[]() -> TObject* { return new TDragObject(); }));
  // Cancelling is a plain field, so the accessors read and assign it directly. Inside the ZEL_
  // macros S is the object and Value the new value.
  GeneratedProperty(c, u"Cancelling", u"Boolean", ZEL_GET(TDragObject, Boolean, S->Cancelling),
                    ZEL_PUT(TDragObject, Boolean, S->Cancelling = Value));
  GeneratedProperty(c, u"DragHandle", u"HWND", ZEL_GET(TDragObject, HWND, S->DragHandle),
                    ZEL_PUT(TDragObject, HWND, S->DragHandle = Value));
  // The setter takes the point by const reference and the getter returns a copy, so changing a
  // point a script has read does not move DragPos; the script has to assign the property again.
  GeneratedProperty(c, u"DragPos", u"TPoint", ZEL_GET(TDragObject, TPoint, S->DragPos),
                    ZEL_PUT(TDragObject, const TPoint&, S->DragPos = Value));
  GeneratedProperty(c, u"DragTargetPos", u"TPoint", ZEL_GET(TDragObject, TPoint, S->DragTargetPos),
                    ZEL_PUT(TDragObject, const TPoint&, S->DragTargetPos = Value));
  // Exposed as a Pointer, so the getter converts to TObject* before the value becomes void*;
  // ObjectAt casts straight back to TObject* and needs exactly that address. In the setter nil
  // gives a null t and clears the target, while a non-nil value that is not a control is a script
  // error. The statement is a macro argument, in which braces do not protect commas, so a comma
  // outside parentheses would split it.
  GeneratedProperty(c, u"DragTarget", u"Pointer",
                    ZEL_GET(TDragObject, void*, static_cast<TObject*>(S->DragTarget)),
                    ZEL_PUT(TDragObject, void*, {
                      TControl* t = dynamic_cast<TControl*>(ObjectAt(Value));
                      if (Value && !t) RaiseScriptFailure(u"DragTarget must be a control or nil");
                      S->DragTarget = t;
                    }));
  // A null setter makes the property read-only: no procedure is registered and the header has no
  // write clause. The same holds for the other properties below that end in nullptr.
  GeneratedProperty(c, u"MouseDeltaX", u"Double", ZEL_GET(TDragObject, Double, S->MouseDeltaX()), nullptr);
  GeneratedProperty(c, u"MouseDeltaY", u"Double", ZEL_GET(TDragObject, Double, S->MouseDeltaY()), nullptr);

  // ---- TBaseDragControlObject, TDragControlObject, TDragDockObject
  c = RegisterClassIn<TBaseDragControlObject>(ns);
  // Each class of this group registers its own Create, because the lambda fixes which C++ class is
  // made; a constructor taken over from the ancestor would make the ancestor's object. TControl is
  // named in the header although this function registers it only further down.
  RegisterMethod(
      c, u"constructor Create(AControl: TControl); virtual;",
      HostRoutine(+[](TControl* AControl) -> TObject* { return new TBaseDragControlObject(AControl); }));
  RegisterMethod(c, u"procedure Assign(Source: TDragObject); override;",
                 HostMethod(&TBaseDragControlObject::Assign));
  GeneratedProperty(c, u"Control", u"TControl", ZEL_GET(TBaseDragControlObject, TControl*, S->Control),
                    ZEL_PUT(TBaseDragControlObject, TControl*, S->Control = Value));

  c = RegisterClassIn<TDragControlObject>(ns);
  RegisterMethod(c, u"procedure HideDragImage; override;", HostMethod(&TDragControlObject::HideDragImage));
  RegisterMethod(c, u"procedure ShowDragImage; override;", HostMethod(&TDragControlObject::ShowDragImage));
  RegisterMethod(
      c, u"constructor Create(AControl: TControl); virtual;",
      HostRoutine(+[](TControl* AControl) -> TObject* { return new TDragControlObject(AControl); }));

  c = RegisterClassIn<TDragDockObject>(ns);
  RegisterMethod(c, u"constructor Create(AControl: TControl); override;",
                 HostRoutine(+[](TControl* AControl) -> TObject* { return new TDragDockObject(AControl); }));
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure Assign(Source: TDragObject); override;",
                 HostMethod(&TDragDockObject::Assign));
  // Brush is read through a method and written through SetBrush, while DockRect and Floating of
  // the same class are plain fields; the accessors hide this difference from scripts.
  GeneratedProperty(c, u"Brush", u"TBrush", ZEL_GET(TDragDockObject, TBrush*, S->Brush()),
                    ZEL_PUT(TDragDockObject, TBrush*, S->SetBrush(Value)));
  GeneratedProperty(c, u"DockRect", u"TRect", ZEL_GET(TDragDockObject, TRect, S->DockRect),
                    ZEL_PUT(TDragDockObject, const TRect&, S->DockRect = Value));
  GeneratedProperty(c, u"DropAlign", u"TAlign", ZEL_GET(TDragDockObject, TAlign, S->DropAlign), nullptr);
  GeneratedProperty(c, u"DropOnControl", u"TControl", ZEL_GET(TDragDockObject, TControl*, S->DropOnControl),
                    nullptr);
  GeneratedProperty(c, u"Floating", u"Boolean", ZEL_GET(TDragDockObject, Boolean, S->Floating),
                    ZEL_PUT(TDragDockObject, Boolean, S->Floating = Value));
  GeneratedProperty(c, u"FrameWidth", u"Integer", ZEL_GET(TDragDockObject, Integer, S->FrameWidth()),
                    nullptr);

  // ---- TControlCanvas, TControlActionLink, TSizeConstraints
  c = RegisterClassIn<TControlCanvas>(ns);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure FreeHandle;", HostMethod(&TControlCanvas::FreeHandle));
  RegisterMethod(c, u"procedure UpdateTextFlags;", HostMethod(&TControlCanvas::UpdateTextFlags));
  GeneratedProperty(c, u"Control", u"TControl", ZEL_GET(TControlCanvas, TControl*, S->Control()),
                    ZEL_PUT(TControlCanvas, TControl*, S->SetControl(Value)));

  // c is not assigned here and still refers to TControlCanvas until the next line that sets it. To
  // give this class members, assign the result to c first.
  RegisterClassIn<TControlActionLink>(ns);

  c = RegisterClassIn<TSizeConstraints>(ns);
  // The control is handed to the constructor as given, without a check for nil.
  RegisterMethod(c, u"constructor Create(Control: TControl); virtual;",
                 HostRoutine(+[](TControl* Control) -> TObject* { return new TSizeConstraints(Control); }));

  // These enumerations are named by the member headers that follow. Each call registers the
  // platform's own type information, or does nothing if the platform has none of that name.
  RegisterTypeNamed(u"TMouseButton");
  RegisterTypeNamed(u"TDragMode");
  RegisterTypeNamed(u"TDragState");
  RegisterTypeNamed(u"TDragKind");
  RegisterTypeNamed(u"TAnchorKind");
  RegisterTypeNamed(u"TDockOrientation");
  // Types of the members below that the headers name.
  RegisterTypeNamed(u"TAlignment");
  RegisterTypeNamed(u"TBiDiMode");
  // Found either in the platform's type information or through DeclareMissingTypes, which has
  // already run at this point.
  RegisterTypeNamed(u"TControlState");
  RegisterTypeNamed(u"TControlStyle");

  // ---- TControl
  c = RegisterClassIn<TControl>(ns);
  // CreateWithOwner makes an object of exactly the template class, so the template argument and
  // the class held in c must name the same class.
  RegisterCreate<TControl>(c);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure BringToFront;", HostMethod(&TControl::BringToFront));
  RegisterMethod(c, u"function ClientToScreen(const Point: TPoint): TPoint;",
                 HostMethod(&TControl::ClientToScreen));
  RegisterMethod(c, u"procedure Dock(NewDockSite: TWinControl; ARect: TRect); dynamic;",
                 HostMethod(&TControl::Dock));
  // The header's untyped Message arrives as a Variant; MessageMethod turns it into a TMessage with
  // MessageOf and then calls the method on CurrentSelf. A script can therefore pass a bare number
  // or an array such as [Msg, WParam, LParam].
  RegisterWrapped(c, u"procedure DefaultHandler(var Message); override;",
                  &MessageMethod<TControl, &TControl::DefaultHandler>);
  RegisterMethod(c, u"function Dragging: Boolean;", HostMethod(&TControl::Dragging));
  RegisterMethod(c, u"procedure DragDrop(Source: TObject; X, Y: Integer); dynamic;",
                 HostMethod(&TControl::DragDrop));
  RegisterMethod(c, u"function DrawTextBiDiModeFlags(Flags: Longint): Longint;",
                 HostMethod(&TControl::DrawTextBiDiModeFlags));
  RegisterMethod(c, u"function DrawTextBiDiModeFlagsReadingOnly: Longint;",
                 HostMethod(&TControl::DrawTextBiDiModeFlagsReadingOnly));
  GeneratedProperty(c, u"Enabled", u"Boolean", ZEL_GET(TControl, Boolean, S->Enabled()),
                    ZEL_PUT(TControl, Boolean, S->SetEnabled(Value)));
  RegisterMethod(c, u"procedure EndDrag(Drop: Boolean);", HostMethod(&TControl::EndDrag));
  RegisterMethod(c, u"function GetControlsAlignment: TAlignment; dynamic;",
                 HostMethod(&TControl::GetControlsAlignment));
  RegisterMethod(c, u"function GetParentComponent: TComponent; override;",
                 HostMethod(&TControl::GetParentComponent));
  // The header shows a PChar buffer, but the wrapper works on the script's string and replaces its
  // contents, so a script need not size the string beforehand.
  RegisterWrapped(c, u"function GetTextBuf(Buffer: PChar; BufSize: Integer): Integer;", &ControlGetTextBuf);
  RegisterMethod(c, u"function GetTextLen: Integer;", HostMethod(&TControl::GetTextLen));
  RegisterMethod(c, u"function HasParent: Boolean; override;", HostMethod(&TControl::HasParent));
  RegisterMethod(c, u"procedure Hide;", HostMethod(&TControl::Hide));
  RegisterMethod(c, u"procedure InitiateAction; virtual;", HostMethod(&TControl::InitiateAction));
  RegisterMethod(c, u"procedure Invalidate; virtual;", HostMethod(&TControl::Invalidate));
  RegisterMethod(c, u"function IsRightToLeft: Boolean;", HostMethod(&TControl::IsRightToLeft));
  RegisterMethod(c, u"function ManualFloat(ScreenPos: TRect): Boolean;", HostMethod(&TControl::ManualFloat));
  // Bound through ControlPerform, which settles how the 32-bit script values are widened to the
  // native parameter types.
  RegisterWrapped(c, u"function Perform(Msg: Cardinal; WParam, LParam: Longint): Longint;", &ControlPerform);
  RegisterMethod(c, u"procedure Refresh;", HostMethod(&TControl::Refresh));
  RegisterMethod(c, u"procedure Repaint; virtual;", HostMethod(&TControl::Repaint));
  RegisterMethod(
      c,
      u"function ReplaceDockedControl(Control: TControl; NewDockSite: TWinControl;      DropControl: "
      u"TControl; ControlSide: TAlign): Boolean;",
      HostMethod(&TControl::ReplaceDockedControl));
  RegisterMethod(c, u"function ScreenToClient(const Point: TPoint): TPoint;",
                 HostMethod(&TControl::ScreenToClient));
  RegisterMethod(c, u"procedure SendToBack;", HostMethod(&TControl::SendToBack));
  RegisterMethod(c, u"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer); virtual;",
                 HostMethod(&TControl::SetBounds));
  // The counterpart of GetTextBuf: the wrapper takes a script string and passes on its
  // zero-terminated characters, so the text ends at the first zero character.
  RegisterWrapped(c, u"procedure SetTextBuf(Buffer: PChar);", &ControlSetTextBuf);
  RegisterMethod(c, u"procedure Show;", HostMethod(&TControl::Show));
  RegisterMethod(c, u"procedure Update; virtual;", HostMethod(&TControl::Update));
  RegisterMethod(c, u"function UseRightToLeftAlignment: Boolean; dynamic;",
                 HostMethod(&TControl::UseRightToLeftAlignment));
  RegisterMethod(c, u"function UseRightToLeftReading: Boolean;",
                 HostMethod(&TControl::UseRightToLeftReading));
  RegisterMethod(c, u"function UseRightToLeftScrollBar: Boolean;",
                 HostMethod(&TControl::UseRightToLeftScrollBar));
  GeneratedProperty(c, u"Action", u"TBasicAction", ZEL_GET(TControl, TBasicAction*, S->GetAction()),
                    ZEL_PUT(TControl, TBasicAction*, S->SetAction(Value)));
  GeneratedProperty(c, u"Align", u"TAlign", ZEL_GET(TControl, TAlign, S->Align()),
                    ZEL_PUT(TControl, TAlign, S->SetAlign(Value)));
  GeneratedProperty(c, u"BiDiMode", u"TBiDiMode", ZEL_GET(TControl, TBiDiMode, S->BiDiMode()),
                    ZEL_PUT(TControl, TBiDiMode, S->SetBiDiMode(Value)));
  GeneratedProperty(c, u"BoundsRect", u"TRect", ZEL_GET(TControl, TRect, S->BoundsRect()),
                    ZEL_PUT(TControl, const TRect&, S->SetBoundsRect(Value)));
  GeneratedProperty(c, u"ClientHeight", u"Integer", ZEL_GET(TControl, Integer, S->ClientHeight()),
                    ZEL_PUT(TControl, Integer, S->SetClientHeight(Value)));
  // Read-only, like ClientRect below. ClientHeight and ClientWidth are the parts of the client
  // area that can be set from here.
  GeneratedProperty(c, u"ClientOrigin", u"TPoint", ZEL_GET(TControl, TPoint, S->ClientOrigin()), nullptr);
  GeneratedProperty(c, u"ClientRect", u"TRect", ZEL_GET(TControl, TRect, S->ClientRect()), nullptr);
  GeneratedProperty(c, u"ClientWidth", u"Integer", ZEL_GET(TControl, Integer, S->ClientWidth()),
                    ZEL_PUT(TControl, Integer, S->SetClientWidth(Value)));
  GeneratedProperty(c, u"Constraints", u"TSizeConstraints",
                    ZEL_GET(TControl, TSizeConstraints*, S->Constraints()),
                    ZEL_PUT(TControl, TSizeConstraints*, S->SetConstraints(Value)));
  // The script sees a set type while the host accessors exchange an Integer mask. Assigning
  // replaces the whole set: with bits 1 and 5 set (34), writing 2 leaves only bit 1, so adding one
  // member means reading the property and writing back the union.
  GeneratedProperty(c, u"ControlState", u"TControlState",
                    ZEL_GET(TControl, Integer, SetMask(S->ControlState())),
                    ZEL_PUT(TControl, Integer, S->SetControlState(SetOfMask<TControlState>(Value))));
  // Uses the same mask exchange as ControlState, with the bits of TControlStyle.
  GeneratedProperty(c, u"ControlStyle", u"TControlStyle",
                    ZEL_GET(TControl, Integer, SetMask(S->ControlStyle())),
                    ZEL_PUT(TControl, Integer, S->SetControlStyle(SetOfMask<TControlStyle>(Value))));
  GeneratedProperty(c, u"DockOrientation", u"TDockOrientation",
                    ZEL_GET(TControl, TDockOrientation, S->DockOrientation()),
                    ZEL_PUT(TControl, TDockOrientation, S->SetDockOrientation(Value)));
  GeneratedProperty(c, u"Floating", u"Boolean", ZEL_GET(TControl, Boolean, S->Floating()), nullptr);
  // A class reference travels as a plain TClass on the host side, whatever class type the header
  // names.
  GeneratedProperty(c, u"FloatingDockSiteClass", u"TWinControlClass",
                    ZEL_GET(TControl, TClass, S->FloatingDockSiteClass()),
                    ZEL_PUT(TControl, TClass, S->SetFloatingDockSiteClass(Value)));
  GeneratedProperty(c, u"HostDockSite", u"TWinControl", ZEL_GET(TControl, TWinControl*, S->HostDockSite()),
                    ZEL_PUT(TControl, TWinControl*, S->SetHostDockSite(Value)));
  GeneratedProperty(c, u"LRDockWidth", u"Integer", ZEL_GET(TControl, Integer, S->LRDockWidth()),
                    ZEL_PUT(TControl, Integer, S->SetLRDockWidth(Value)));
  GeneratedProperty(c, u"Parent", u"TWinControl", ZEL_GET(TControl, TWinControl*, S->Parent()),
                    ZEL_PUT(TControl, TWinControl*, S->SetParent(Value)));
  GeneratedProperty(c, u"ShowHint", u"Boolean", ZEL_GET(TControl, Boolean, S->ShowHint()),
                    ZEL_PUT(TControl, Boolean, S->SetShowHint(Value)));
  GeneratedProperty(c, u"TBDockHeight", u"Integer", ZEL_GET(TControl, Integer, S->TBDockHeight()),
                    ZEL_PUT(TControl, Integer, S->SetTBDockHeight(Value)));
  GeneratedProperty(c, u"UndockHeight", u"Integer", ZEL_GET(TControl, Integer, S->UndockHeight()),
                    ZEL_PUT(TControl, Integer, S->SetUndockHeight(Value)));
  GeneratedProperty(c, u"UndockWidth", u"Integer", ZEL_GET(TControl, Integer, S->UndockWidth()),
                    ZEL_PUT(TControl, Integer, S->SetUndockWidth(Value)));
  GeneratedProperty(c, u"Visible", u"Boolean", ZEL_GET(TControl, Boolean, S->Visible()),
                    ZEL_PUT(TControl, Boolean, S->SetVisible(Value)));
  // Declared for its two methods; a property of this type is not registered.
  GeneratedProperty(c, u"WindowProc", u"TWndMethod", HostRoutine(&ControlGetWindowProc),
                    HostRoutine(&ControlPutWindowProc));

  // Registered without members; c still refers to TControl here.
  RegisterClassIn<TWinControlActionLink>(ns);

  RegisterTypeNamed(u"TImeMode");
  RegisterTypeNamed(u"TBevelCut");
  RegisterTypeNamed(u"TBevelEdge");
  RegisterTypeNamed(u"TBevelKind");

  // ---- TWinControl
  c = RegisterClassIn<TWinControl>(ns);
  RegisterCreate<TWinControl>(c);
  // Registered as an ordinary constructor, because the routine behind it does not read
  // CurrentSelf.
  RegisterMethod(c, u"constructor CreateParented(ParentWindow: HWnd);",
                 HostRoutine(&WinControlCreateParented));
  // Needs RegisterWrapped, unlike CreateParented above: its routine reads CurrentSelf to decide
  // which class to create.
  RegisterWrapped(c, u"function CreateParentedControl(ParentWindow: HWnd): TWinControl;",
                  &WinControlCreateParentedControl);
  RegisterDestroy(c);
  RegisterWrapped(c, u"procedure Broadcast(var Message);",
                  &MessageMethod<TWinControl, &TWinControl::Broadcast>);
  RegisterMethod(c, u"function CanFocus: Boolean; dynamic;", HostMethod(&TWinControl::CanFocus));
  RegisterMethod(c, u"function ContainsControl(Control: TControl): Boolean;",
                 HostMethod(&TWinControl::ContainsControl));
  // Registered again for TWinControl but bound to TControl's member. A call through a pointer to a
  // virtual member still reaches the override of the actual object, and SelfAs then asks only for
  // a TControl.
  RegisterWrapped(c, u"procedure DefaultHandler(var Message); override;",
                  &MessageMethod<TControl, &TControl::DefaultHandler>);
  RegisterMethod(c, u"procedure DisableAlign;", HostMethod(&TWinControl::DisableAlign));
  RegisterMethod(c, u"procedure DockDrop(Source: TDragDockObject; X, Y: Integer); dynamic;",
                 HostMethod(&TWinControl::DockDrop));
  RegisterMethod(c, u"procedure EnableAlign;", HostMethod(&TWinControl::EnableAlign));
  RegisterMethod(c, u"function FindChildControl(const ControlName: string): TControl;",
                 HostMethod(&TWinControl::FindChildControl));
  RegisterMethod(c, u"procedure FlipChildren(AllLevels: Boolean); dynamic;",
                 HostMethod(&TWinControl::FlipChildren));
  RegisterMethod(c, u"function Focused: Boolean; dynamic;", HostMethod(&TWinControl::Focused));
  // Bound through a wrapper because the host method fills a vector and the header promises a
  // TList.
  RegisterWrapped(c, u"procedure GetTabOrderList(List: TList); dynamic;", &WinControlGetTabOrderList);
  RegisterMethod(c, u"function HandleAllocated: Boolean;", HostMethod(&TWinControl::HandleAllocated));
  RegisterMethod(c, u"procedure HandleNeeded;", HostMethod(&TWinControl::HandleNeeded));
  RegisterMethod(c, u"procedure InsertControl(AControl: TControl);", HostMethod(&TWinControl::InsertControl));
  RegisterMethod(c, u"procedure Invalidate; override;", HostMethod(&TWinControl::Invalidate));
  // Goes through MessageMethod like DefaultHandler, so the message can be a number or an array
  // here too.
  RegisterWrapped(c, u"procedure MouseWheelHandler(var Message: TMessage); dynamic;",
                  &MessageMethod<TControl, &TControl::MouseWheelHandler>);
  RegisterWrapped(c, u"procedure PaintTo(DC: HDC; X, Y: Integer);", &WinControlPaintTo);
  RegisterMethod(c, u"procedure RemoveControl(AControl: TControl);", HostMethod(&TWinControl::RemoveControl));
  RegisterMethod(c, u"procedure Realign;", HostMethod(&TWinControl::Realign));
  RegisterMethod(c, u"procedure Repaint; override;", HostMethod(&TWinControl::Repaint));
  RegisterMethod(c, u"procedure ScaleBy(M, D: Integer);", HostMethod(&TWinControl::ScaleBy));
  RegisterMethod(c, u"procedure ScrollBy(DeltaX, DeltaY: Integer);", HostMethod(&TWinControl::ScrollBy));
  // TWinControl's own versions of SetBounds, Invalidate, Repaint and Update are bound in this
  // section in addition to TControl's entries, each header marked override.
  RegisterMethod(c, u"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer); override;",
                 HostMethod(&TWinControl::SetBounds));
  RegisterMethod(c, u"procedure SetFocus; virtual;", HostMethod(&TWinControl::SetFocus));
  RegisterMethod(c, u"procedure Update; override;", HostMethod(&TWinControl::Update));
  RegisterMethod(c, u"procedure UpdateControlState;", HostMethod(&TWinControl::UpdateControlState));
  GeneratedProperty(c, u"DockClientCount", u"Integer", ZEL_GET(TWinControl, Integer, S->DockClientCount()),
                    nullptr);
  // The final true makes the property indexed, so the getter must come from ZEL_GET_AT, whose
  // lambda takes the Index. The index is passed on as given; DockClientCount tells a script how
  // many entries there are.
  GeneratedProperty(c, u"DockClients", u"TControl", ZEL_GET_AT(TWinControl, TControl*, S->DockClients(Index)),
                    nullptr, true);
  GeneratedProperty(c, u"DoubleBuffered", u"Boolean", ZEL_GET(TWinControl, Boolean, S->DoubleBuffered()),
                    ZEL_PUT(TWinControl, Boolean, S->SetDoubleBuffered(Value)));
  GeneratedProperty(c, u"VisibleDockClientCount", u"Integer",
                    ZEL_GET(TWinControl, Integer, S->VisibleDockClientCount()), nullptr);
  GeneratedProperty(c, u"Brush", u"TBrush", ZEL_GET(TWinControl, TBrush*, S->Brush()), nullptr);
  // Read-only and indexed like DockClients, with ControlCount as its matching count. Children are
  // added and removed through InsertControl and RemoveControl, not by assigning to an element.
  GeneratedProperty(c, u"Controls", u"TControl", ZEL_GET_AT(TWinControl, TControl*, S->Controls(Index)),
                    nullptr, true);
  GeneratedProperty(c, u"ControlCount", u"Integer", ZEL_GET(TWinControl, Integer, S->ControlCount()),
                    nullptr);
  GeneratedProperty(c, u"Handle", u"HWnd", ZEL_GET(TWinControl, HWND, S->Handle()), nullptr);
  GeneratedProperty(c, u"ParentWindow", u"HWnd", ZEL_GET(TWinControl, HWND, S->ParentWindow()),
                    ZEL_PUT(TWinControl, HWND, S->SetParentWindow(Value)));
  GeneratedProperty(c, u"Showing", u"Boolean", ZEL_GET(TWinControl, Boolean, S->Showing()), nullptr);
  // The header uses the alias TTabOrder, a SmallInt for scripts, while the host accessors exchange
  // an Integer.
  GeneratedProperty(c, u"TabOrder", u"TTabOrder", ZEL_GET(TWinControl, Integer, S->TabOrder()),
                    ZEL_PUT(TWinControl, Integer, S->SetTabOrder(Value)));
  GeneratedProperty(c, u"TabStop", u"Boolean", ZEL_GET(TWinControl, Boolean, S->TabStop()),
                    ZEL_PUT(TWinControl, Boolean, S->SetTabStop(Value)));

  // ---- TGraphicControl, TCustomControl, THintWindow
  c = RegisterClassIn<TGraphicControl>(ns);
  // If the C++ class is abstract, CreateWithOwner still compiles and the registered constructor
  // raises a script error naming the class; otherwise it makes the object as usual.
  RegisterCreate<TGraphicControl>(c);
  RegisterDestroy(c);
  c = RegisterClassIn<TCustomControl>(ns);
  RegisterCreate<TCustomControl>(c);
  RegisterDestroy(c);

  c = RegisterClassIn<THintWindow>(ns);
  RegisterCreate<THintWindow>(c);
  RegisterMethod(c, u"procedure ActivateHint(Rect: TRect; const AHint: string); virtual;",
                 HostMethod(&THintWindow::ActivateHint));
  RegisterMethod(c, u"procedure ActivateHintData(Rect: TRect; const AHint: string; AData: Pointer); virtual;",
                 HostMethod(&THintWindow::ActivateHintData));
  // Bound to a wrapper whose result is the rectangle, which scripts receive as a Variant array
  // [Left, Top, Right, Bottom].
  RegisterWrapped(
      c,
      u"function CalcHintRect(MaxWidth: Integer; const AHint: string;      AData: Pointer): TRect; virtual;",
      &HintCalcHintRect);
  // TMsg is a Variant for scripts, so the wrapper builds the native MSG from it before asking the
  // hint window.
  RegisterWrapped(c, u"function IsHintMsg(var Msg: TMsg): Boolean; virtual;", &HintIsHintMsg);
  RegisterMethod(c, u"procedure ReleaseHandle;", HostMethod(&THintWindow::ReleaseHandle));

  // ---- TDragImageList, TImageList
  c = RegisterClassIn<TDragImageList>(ns);
  RegisterMethod(c, u"function BeginDrag(Window: HWND; X, Y: Integer): Boolean;",
                 HostMethod(&TDragImageList::BeginDrag));
  RegisterMethod(c, u"function DragLock(Window: HWND; XPos, YPos: Integer): Boolean;",
                 HostMethod(&TDragImageList::DragLock));
  RegisterMethod(c, u"function DragMove(X, Y: Integer): Boolean;", HostMethod(&TDragImageList::DragMove));
  RegisterMethod(c, u"procedure DragUnlock;", HostMethod(&TDragImageList::DragUnlock));
  RegisterMethod(c, u"function EndDrag: Boolean;", HostMethod(&TDragImageList::EndDrag));
  RegisterMethod(c, u"function GetHotSpot: TPoint; override;", HostMethod(&TDragImageList::GetHotSpot));
  RegisterMethod(c, u"procedure HideDragImage;", HostMethod(&TDragImageList::HideDragImage));
  RegisterMethod(c, u"function SetDragImage(Index, HotSpotX, HotSpotY: Integer): Boolean;",
                 HostMethod(&TDragImageList::SetDragImage));
  RegisterMethod(c, u"procedure ShowDragImage;", HostMethod(&TDragImageList::ShowDragImage));
  // GetDragCursor and SetDragCursor are called through Integer accessors, while the header shows
  // scripts the TCursor alias.
  GeneratedProperty(c, u"DragCursor", u"TCursor", ZEL_GET(TDragImageList, Integer, S->GetDragCursor()),
                    ZEL_PUT(TDragImageList, Integer, S->SetDragCursor(Value)));
  GeneratedProperty(c, u"Dragging", u"Boolean", ZEL_GET(TDragImageList, Boolean, S->Dragging()), nullptr);

  // Registered without members, and c keeps pointing at TDragImageList until the next section sets
  // it.
  RegisterClassIn<TImageList>(ns);

  // ---- TDockZone, TDockTree
  c = RegisterClassIn<TDockZone>(ns);
  // The tree is passed to the zone's constructor as given; unlike the TDockTree constructor below,
  // there is no check for nil.
  RegisterMethod(c, u"constructor Create(Tree: TDockTree);",
                 HostRoutine(+[](TDockTree* Tree) -> TObject* { return new TDockZone(Tree); }));
  RegisterMethod(c, u"procedure ResetChildren;", HostMethod(&TDockZone::ResetChildren));
  RegisterMethod(c, u"procedure Update;", HostMethod(&TDockZone::Update));
  GeneratedProperty(c, u"ChildCount", u"Integer", ZEL_GET(TDockZone, Integer, S->ChildCount()), nullptr);
  GeneratedProperty(c, u"Height", u"Integer", ZEL_GET(TDockZone, Integer, S->Height()), nullptr);
  GeneratedProperty(c, u"Left", u"Integer", ZEL_GET(TDockZone, Integer, S->Left()), nullptr);
  GeneratedProperty(c, u"LimitBegin", u"Integer", ZEL_GET(TDockZone, Integer, S->LimitBegin()), nullptr);
  GeneratedProperty(c, u"LimitSize", u"Integer", ZEL_GET(TDockZone, Integer, S->LimitSize()), nullptr);
  GeneratedProperty(c, u"Top", u"Integer", ZEL_GET(TDockZone, Integer, S->Top()), nullptr);
  GeneratedProperty(c, u"Width", u"Integer", ZEL_GET(TDockZone, Integer, S->Width()), nullptr);

  c = RegisterClassIn<TDockTree>(ns);
  RegisterMethod(c, u"constructor Create(DockSite: TWinControl); virtual;",
                 HostRoutine(+[](TWinControl* DockSite) -> TObject* {
                   // Refuses nil before the tree is built, so the script gets a clear message and
                   // no TDockTree is made without a site.
                   if (!DockSite) RaiseScriptFailure(u"A dock tree needs its dock site");
                   return new TDockTree(DockSite);
                 }));
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure PaintSite(DC: HDC); virtual;", HostMethod(&TDockTree::PaintSite));

  // ---- TMouse
  c = RegisterClassIn<TMouse>(ns);
  // Makes a new TMouse each time a script calls it; nothing here hands out an existing mouse
  // object.
  RegisterMethod(c, u"constructor Create;", HostRoutine(+[]() -> TObject* { return new TMouse(); }));
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure SettingChanged(Setting: Integer);", HostMethod(&TMouse::SettingChanged));
  GeneratedProperty(c, u"Capture", u"HWND", ZEL_GET(TMouse, HWND, S->Capture()),
                    ZEL_PUT(TMouse, HWND, S->SetCapture(Value)));
  GeneratedProperty(c, u"CursorPos", u"TPoint", ZEL_GET(TMouse, TPoint, S->CursorPos()),
                    ZEL_PUT(TMouse, const TPoint&, S->SetCursorPos(Value)));
  // DragImmediate and DragThreshold are plain fields and are assigned directly, whereas Capture
  // and CursorPos go through setters that can act on the system.
  GeneratedProperty(c, u"DragImmediate", u"Boolean", ZEL_GET(TMouse, Boolean, S->DragImmediate),
                    ZEL_PUT(TMouse, Boolean, S->DragImmediate = Value));
  GeneratedProperty(c, u"DragThreshold", u"Integer", ZEL_GET(TMouse, Integer, S->DragThreshold),
                    ZEL_PUT(TMouse, Integer, S->DragThreshold = Value));
  GeneratedProperty(c, u"MousePresent", u"Boolean", ZEL_GET(TMouse, Boolean, S->MousePresent()), nullptr);
  GeneratedProperty(c, u"RegWheelMessage", u"UINT", ZEL_GET(TMouse, Cardinal, S->RegWheelMessage()), nullptr);
  GeneratedProperty(c, u"WheelPresent", u"Boolean", ZEL_GET(TMouse, Boolean, S->WheelPresent()), nullptr);
  GeneratedProperty(c, u"WheelScrollLines", u"Integer", ZEL_GET(TMouse, Integer, S->WheelScrollLines()),
                    nullptr);

  // ---- routines
  RegisterRoutine(u"function IsDragObject(Sender: TObject): Boolean;", HostRoutine(&IsDragObject), ns);
  RegisterRoutine(u"function FindControl(Handle: HWnd): TWinControl;", HostRoutine(&ImpFindControl), ns);
  RegisterRoutine(u"function FindVCLWindow(const Pos: TPoint): TWinControl;", HostRoutine(&ImpFindVCLWindow),
                  ns);
  RegisterRoutine(u"function FindDragTarget(const Pos: TPoint; AllowDisabled: Boolean): TControl;",
                  HostRoutine(&ImpFindDragTarget), ns);
  RegisterRoutine(u"function GetCaptureControl: TControl;", HostRoutine(&ImpGetCaptureControl), ns);
  RegisterRoutine(u"procedure SetCaptureControl(Control: TControl);", HostRoutine(&ImpSetCaptureControl), ns);
  RegisterRoutine(u"procedure CancelDrag;", HostRoutine(&CancelDrag), ns);
  RegisterRoutine(u"function CursorToString(Cursor: TCursor): string;", HostRoutine(&ImpCursorToString), ns);
  RegisterRoutine(u"function StringToCursor(const S: string): TCursor;", HostRoutine(&ImpStringToCursor), ns);
  // Stays registered although its wrapper only raises an error, so that a script using it is told
  // what to call instead.
  RegisterRoutine(u"procedure GetCursorValues(Proc: TGetStrProc);", HostRoutine(&ImpGetCursorValues), ns);
  RegisterRoutine(u"function CursorToIdent(Cursor: Longint; var Ident: string): Boolean;",
                  HostRoutine(&ImpCursorToIdent), ns);
  // Cursor is a var parameter on both sides; the wrapper copies it into a LongInt and back,
  // because the host routine wants a reference of that type.
  RegisterRoutine(u"function IdentToCursor(const Ident: string; var Cursor: Longint): Boolean;",
                  HostRoutine(&ImpIdentToCursor), ns);
  RegisterRoutine(u"function GetShortHint(const Hint: string): string;", HostRoutine(&GetShortHint), ns);
  RegisterRoutine(u"function GetLongHint(const Hint: string): string;", HostRoutine(&GetLongHint), ns);
  // The header is complete, but the wrapper behind it always ends in a script error.
  RegisterRoutine(
      u"function InitWndProc(HWindow: HWnd; Message, WParam: Longint;  LParam: Longint): Longint; stdcall;",
      HostRoutine(&ImpInitWndProc), ns);
  RegisterIntConstant(u"CTL3D_ALL", Integer(CTL3D_ALL), ns);
  RegisterRoutine(u"procedure ChangeBiDiModeAlignment(var Alignment: TAlignment);",
                  HostRoutine(&ImpChangeBiDiModeAlignment), ns);
  RegisterRoutine(u"function SendAppMessage(Msg: Cardinal; WParam, LParam: Longint): Longint;",
                  HostRoutine(&ImpSendAppMessage), ns);
  RegisterRoutine(u"procedure MoveWindowOrg(DC: HDC; DX, DY: Integer);", HostRoutine(&ImpMoveWindowOrg), ns);
  RegisterRoutine(u"procedure SetImeMode(hWnd: HWND; Mode: TImeMode);", HostRoutine(&ImpSetImeMode), ns);
  RegisterRoutine(u"procedure SetImeName(Name: TImeName);", HostRoutine(&ImpSetImeName), ns);
  RegisterRoutine(u"function Win32NLSEnableIME(hWnd: HWND; Enable: Boolean): Boolean;",
                  HostRoutine(&ImpWin32NLSEnableIME), ns);
  RegisterRoutine(u"function Imm32GetContext(hWnd: HWND): HIMC;", HostRoutine(&ImpImm32GetContext), ns);
  RegisterRoutine(u"function Imm32ReleaseContext(hWnd: HWND; hImc: HIMC): Boolean;",
                  HostRoutine(&ImpImm32ReleaseContext), ns);
  // Conversion and Sentence are one var group in the header and two Cardinal references in the
  // wrapper, so both script variables are updated by the call.
  RegisterRoutine(u"function Imm32GetConversionStatus(hImc: HIMC; var Conversion, Sentence: DWORD): Boolean;",
                  HostRoutine(&ImpImm32GetConversionStatus), ns);
  RegisterRoutine(u"function Imm32SetConversionStatus(hImc: HIMC; Conversion, Sentence: DWORD): Boolean;",
                  HostRoutine(&ImpImm32SetConversionStatus), ns);
  RegisterRoutine(u"function Imm32SetOpenStatus(hImc: HIMC; fOpen: Boolean): Boolean;",
                  HostRoutine(&ImpImm32SetOpenStatus), ns);
  // The header keeps the pointer type of the native routine, but the wrapper raises before the
  // argument is looked at. The same goes for the font and composition string routines that follow.
  RegisterRoutine(u"function Imm32SetCompositionWindow(hImc: HIMC; lpCompForm: PCOMPOSITIONFORM): Boolean;",
                  HostRoutine(&ImpImm32SetCompositionWindow), ns);
  RegisterRoutine(u"function Imm32SetCompositionFont(hImc: HIMC; lpLogfont: PLOGFONTA): Boolean;",
                  HostRoutine(&ImpImm32SetCompositionFont), ns);
  RegisterRoutine(
      u"function Imm32GetCompositionString(hImc: HIMC; dWord1: DWORD; lpBuf: pointer; dwBufLen: DWORD): "
      u"Longint;",
      HostRoutine(&ImpImm32GetCompositionString), ns);
  RegisterRoutine(u"function Imm32IsIME(hKl: HKL): Boolean;", HostRoutine(&ImpImm32IsIME), ns);
  RegisterRoutine(u"function Imm32NotifyIME(hImc: HIMC; dwAction, dwIndex, dwValue: DWORD): Boolean;",
                  HostRoutine(&ImpImm32NotifyIME), ns);
}
