/*
 * Makes the Forms unit visible to scripts by filling the script engine's tables with its types,
 * classes, members and routines. RegisterFormsImport is the one entry point: it first declares
 * enumerations that have no type information yet, then opens the namespace and registers class
 * after class under it, and last the free routines. Each entry pairs a Pascal header or property
 * type with native code, so a script call goes through the table to a bound member, to a wrapper
 * that finds its object with SelfAs, or to an invoker that handles raw arguments. Sets travel as
 * integer masks and messages as Variants, and the small wrapper functions do those conversions.
 * Entries that cannot work from a script are still registered, and raise when they are called.
 */
#include "script/imports/IMP_Forms.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/TypInfo.h"
#include "script/core/BASE_SYS.h"
#include "script/core/BASE_TABLES.h"
#include "script/imports/IMP_Common.h"

using namespace zel_import;

namespace {

// Enumerations of the unit that no platform member uses; their value names are
// still constants scripts may use.
void DeclareMissingTypes() {
  // The struct has no name because the table is used only by the loop below. Pascal numbers the
  // values of an enumeration by their position, so a new name belongs where its ordinal should be,
  // not simply at the end.
  const struct {
    const char16_t* Name;
    std::vector<String> Values;
  } types[] = {{u"TScrollBarStyle", {u"ssRegular", u"ssFlat", u"ssHotTrack"}},
               {u"TDefaultMonitor", {u"dmDesktop", u"dmPrimary", u"dmMainForm", u"dmActiveForm"}},
               {u"TPrintScale", {u"poNone", u"poProportional", u"poPrintToFit"}},
               {u"TShowAction", {u"saIgnore", u"saRestore", u"saMinimize", u"saMaximize"}},
               {u"TActiveFormBorderStyle", {u"afbNone", u"afbSingle", u"afbSunken", u"afbRaised"}},
               {u"TTimerMode", {u"tmShow", u"tmHide"}}};
  // A type that already has type information is left alone. This lets a declaration made elsewhere
  // take precedence, and a second run of this function adds nothing twice.
  for (const auto& t : types)
    if (!TypeInfoOf(t.Name)) DeclareEnumType(t.Name, t.Values, 1, u"Forms");
  // The element type is declared in the argument of the set declaration, so it exists before the
  // set that refers to it. Only the set's name is tested, which means the two types are declared
  // together or not at all. The six names must follow the order of the C++ TFormStateItem, because
  // the property FormState hands its value over as a mask and not as names.
  if (!TypeInfoOf(u"TFormState"))
    DeclareSetType<TFormState>(
        u"TFormState", DeclareEnumType<TFormStateItem>(u"TFormStateItem",
                                                       {u"fsCreating", u"fsVisible", u"fsShowing", u"fsModal",
                                                        u"fsCreatedMDIChild", u"fsActivated"},
                                                       u"Forms"));
}

// "procedure CreateForm(InstanceClass: TComponentClass; var Reference);": the
// untyped Reference comes back as the new form.
class TCreateFormInvoker : public TZELInvoker {
 public:
  // Both header parameters count, the untyped one too: Invoke reads the class from Args[0] and
  // writes the new form to Args[1].
  Integer Arity() const override { return 2; }
  // The argument count and the result slot stay unnamed because they are not used: CreateForm is a
  // procedure, and its only output is the var parameter.
  void Invoke(TObject* Instance, TZELNativeArg* Args, Integer, TZELNativeArg&) override {
    // dynamic_cast gives null for a null Instance as well as for an object of another class, so
    // the single test below covers both.
    auto* app = dynamic_cast<TApplication*>(Instance);
    if (!app) RaiseScriptFailure(u"CreateForm is a method of an application object");
    // The class reference arrives as an untyped pointer and the cast checks nothing. The header's
    // TComponentClass is what makes the argument a class reference at all.
    auto cls = static_cast<TClass>(Args[0].P);
    // The null test has to come first, since ClassInheritsFrom would otherwise be asked about no
    // class. The header admits any component class, but only TCustomForm and its descendants pass
    // here: a script that hands over TMonitor, for instance, gets the error and nothing is
    // created.
    if (!cls || !TObject::ClassInheritsFrom(cls, TCustomForm::StaticClass()))
      RaiseScriptFailure(u"CreateForm needs a form class");
    // An untyped var parameter brings no type of its own, so the slot must be marked as holding an
    // object, or the script could not tell what the pointer is.
    Args[1].TypeId = typeCLASS;
    // The form is converted to TObject* before it is stored. The slot keeps a bare pointer, and a
    // pointer to a derived class need not have the same address as its TObject part, so whoever
    // reads the slot back as TObject* depends on this cast.
    Args[1].P = static_cast<TObject*>(app->CreateForm(cls));
  }
};

// Serves WantChildKey of both TCustomForm and TCustomActiveForm. The script's message is a
// Variant, which MessageOf turns into the TMessage the platform method works on, while the form
// comes from SelfAs and not from a parameter.
Boolean FormWantChildKey(TControl* Child, Variant& Message) {
  TMessage m = MessageOf(Message);
  return SelfAs<TCustomForm>()->WantChildKey(Child, m);
}
// As a constructor it has no current object and so does not call SelfAs. It builds a TForm,
// although the entry that uses it is registered on TCustomForm.
TObject* FormCreateNew(TComponent* AOwner, Integer Dummy) {
  return new TForm(AOwner, Dummy);
}
// Scripts handle objects, not C++ interface pointers, so the interface is translated to its object
// on the way out. FormPutOleFormObject does the reverse.
TObject* FormGetOleFormObject() {
  return InterfaceToObject(SelfAs<TCustomForm>()->OleFormObject());
}
void FormPutOleFormObject(TObject* Value) {
  // This casts sideways, from the object to an interface that the same object may implement. It
  // gives null both for nil and for an object without the interface, and the next line tells the
  // two apart: nil goes on and clears the property, while an object without the interface raises
  // before the form is touched.
  auto* i = dynamic_cast<IInterface*>(Value);
  if (Value && !i) RaiseScriptFailure(u"OleFormObject must be an interface object or nil");
  SelfAs<TCustomForm>()->SetOleFormObject(i);
}

// Needs a wrapper for the same reason as FormWantChildKey: the message must be turned from a
// Variant into a TMessage before the application can take it.
void AppHintMouseMessage(TControl* Control, Variant& Message) {
  TMessage m = MessageOf(Message);
  SelfAs<TApplication>()->HintMouseMessage(Control, m);
}
// The current object is still resolved as an application before the error is raised, and the
// result is thrown away. The hook argument has no name because nothing reads it.
void AppHookMainWindow(TObject*) {
  (void)SelfAs<TApplication>();
  RaiseNotHere(u"HookMainWindow", u"main window hooks are window procedures, not script methods");
}
void AppUnhookMainWindow(TObject*) {
  (void)SelfAs<TApplication>();
  RaiseNotHere(u"UnhookMainWindow", u"main window hooks are window procedures, not script methods");
}
// The header declares Text and Caption as PChar, while the platform method is called with String
// values. The wrapper accepts them as strings, so a script never has to supply a raw character
// pointer.
Integer AppMessageBox(const String& Text, const String& Caption, Integer Flags) {
  return SelfAs<TApplication>()->MessageBox(Text, Caption, Flags);
}
Boolean AppHelpCommand(Integer Command, Integer Data) {
  return SelfAs<TApplication>()->HelpCommand(Command, Data);
}

// Routines.
TObject* ImpGetParentForm(TControl* Control) {
  return GetParentForm(Control);
}
TObject* ImpValidParentForm(TControl* Control) {
  return ValidParentForm(Control);
}
// There is no return statement although a pointer is promised, so this relies on RaiseNotHere
// never returning. If it ever did, control would run off the end of a non-void function, which is
// undefined behaviour. ImpAllocateHWnd depends on the same thing.
void* ImpMakeObjectInstance(TObject*) {
  RaiseNotHere(u"MakeObjectInstance", u"window procedures are called by the window manager, not by scripts");
}
Boolean ImpIsAccel(Word VK, const String& Str) {
  return IsAccel(VK, Str);
}
// The argument is ignored, so switching the feature off raises just as switching it on does.
void ImpSetAutoSubClass(Boolean) {
  RaiseNotHere(u"SetAutoSubClass", u"every control draws its own 3-D look; there is no 3-D control library");
}
HWND ImpAllocateHWnd(TObject*) {
  RaiseNotHere(u"AllocateHWnd", u"the window's messages would go to a window procedure, not to a script");
}
void ImpDoneCtl3D() {
  RaiseNotHere(u"DoneCtl3D", u"every control draws its own 3-D look; there is no 3-D control library");
}
void ImpInitCtl3D() {
  RaiseNotHere(u"InitCtl3D", u"every control draws its own 3-D look; there is no 3-D control library");
}
// The platform function returns a C++ set, which SetMask packs into an integer, the same form in
// which FormState is passed. The two functions below return their shift states in this way too.
Integer ImpKeysToShiftState(Word Keys) {
  return SetMask(KeysToShiftState(Keys));
}
Integer ImpKeyDataToShiftState(Integer KeyData) {
  return SetMask(KeyDataToShiftState(KeyData));
}
// Copies a script array into the fixed-size native key table, then passes the table to the
// platform. The array may start at any index, but its first dimension must have exactly as many
// elements as the table, and anything else raises before a key is read.
Integer ImpKeyboardStateToShiftState(const Variant& KeyboardState) {
  TKeyboardState keys{};
  // This test must stand before the bounds are read, because a Variant that holds no array has no
  // bounds to ask for.
  if (!VarIsArray(KeyboardState)) RaiseScriptFailure(u"A keyboard state is an array of 256 key states");
  // Both bounds are inclusive and the lower one need not be zero, so the length has to be worked
  // out from the two of them.
  const Integer lo = VarArrayLowBound(KeyboardState, 1), hi = VarArrayHighBound(KeyboardState, 1);
  // An array with bounds 1 to 256 gives 256 - 1 + 1 = 256 and is accepted. One with bounds 0 to
  // 254 gives 255 and is refused, so the loop below can neither read past the array nor leave part
  // of the table unfilled.
  if (hi - lo + 1 != Integer(keys.size()))
    RaiseScriptFailure(u"A keyboard state is an array of 256 key states");
  // k counts table entries and lo + k the script's elements: with bounds 1 to 256, k = 0 reads
  // element 1 and k = 255 reads element 256. Each value is cut to its low eight bits, so 384 is
  // stored as 128 and -1 as 255.
  for (Integer k = 0; k < Integer(keys.size()); ++k)
    keys[size_t(k)] = Byte(VarToInt(VarArrayGet(KeyboardState, {lo + k})));
  return SetMask(KeyboardStateToShiftState(keys));
}

}  // namespace

// The variable c always holds the class registered last, and each method or property goes to the
// class it holds at that moment. A line moved across an assignment to c would silently end up on
// another class, so keep entries between their own RegisterClassIn call and the next one.
void RegisterFormsImport() {
  // Must run first. The RegisterTypeNamed calls below pass nothing but a name, and names such as
  // TScrollBarStyle, TShowAction and TFormState may have no type behind them until this call has
  // declared them.
  DeclareMissingTypes();
  // Each class and routine below is given this namespace number, which is what places them all
  // under Forms.
  const Integer ns = RegisterNamespace(u"Forms", -1);

  // Type names are registered ahead of the classes whose properties mention them: Kind below is
  // declared with this one.
  RegisterTypeNamed(u"TScrollBarKind");
  RegisterTypeNamed(u"TScrollBarStyle");

  // ---- TControlScrollBar
  TClass c = RegisterClassIn<TControlScrollBar>(ns);
  // The header is plain text, so the C++ compiler cannot check it against the bound member.
  // Whoever changes a parameter of one must change the other in the same way, in number, order and
  // type.
  RegisterMethod(c, u"procedure Assign(Source: TPersistent); override;",
                 HostMethod(&TControlScrollBar::Assign));
  RegisterMethod(c, u"procedure ChangeBiDiPosition;", HostMethod(&TControlScrollBar::ChangeBiDiPosition));
  RegisterMethod(c, u"function IsScrollBarVisible: Boolean;",
                 HostMethod(&TControlScrollBar::IsScrollBarVisible));
  // A scroll bar is reached only through its control, so the constructor is present but raises.
  // The unary plus turns the lambda into an ordinary function pointer, and the return type is
  // written out because a body without a return statement would otherwise be taken as returning
  // void.
  RegisterMethod(
      c, u"constructor Create;", HostRoutine(+[]() -> TObject* {
        RaiseScriptFailure(u"A scroll bar belongs to its control: use HorzScrollBar or VertScrollBar");
      }));
  // The getter comes first and the setter second, so nullptr in the second place makes a property
  // read-only for scripts. In the accessor macros S stands for the current object, and in the
  // setters Value for what the script assigns.
  GeneratedProperty(c, u"Kind", u"TScrollBarKind", ZEL_GET(TControlScrollBar, TScrollBarKind, S->Kind()),
                    nullptr);
  GeneratedProperty(c, u"ScrollPos", u"Integer", ZEL_GET(TControlScrollBar, Integer, S->ScrollPos()),
                    nullptr);

  RegisterTypeNamed(u"TWindowState");

  // ---- TScrollingWinControl, TScrollBox, frames
  c = RegisterClassIn<TScrollingWinControl>(ns);
  // The class is named again as a template argument because c is only a run-time value, while
  // constructing an object needs the C++ type at compile time.
  RegisterCreate<TScrollingWinControl>(c);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure DisableAutoRange;", HostMethod(&TScrollingWinControl::DisableAutoRange));
  RegisterMethod(c, u"procedure EnableAutoRange;", HostMethod(&TScrollingWinControl::EnableAutoRange));
  RegisterMethod(c, u"procedure ScrollInView(AControl: TControl);",
                 HostMethod(&TScrollingWinControl::ScrollInView));

  // The scroll box and the two frame classes add only their constructors here. The scrolling
  // methods are entered once, on TScrollingWinControl.
  c = RegisterClassIn<TScrollBox>(ns);
  RegisterCreate<TScrollBox>(c);
  c = RegisterClassIn<TCustomFrame>(ns);
  RegisterCreate<TCustomFrame>(c);
  c = RegisterClassIn<TFrame>(ns);
  RegisterCreate<TFrame>(c);

  RegisterTypeNamed(u"TFormBorderStyle");
  RegisterTypeNamed(u"TFormStyle");
  RegisterTypeNamed(u"TBorderIcon");
  RegisterTypeNamed(u"TPosition");
  // This type, like TPrintScale, TShowAction and TFormState below, is among those
  // DeclareMissingTypes supplies when no type information exists for it.
  RegisterTypeNamed(u"TDefaultMonitor");
  RegisterTypeNamed(u"TPrintScale");
  RegisterTypeNamed(u"TShowAction");
  RegisterTypeNamed(u"TTileMode");
  RegisterTypeNamed(u"TCloseAction");
  RegisterTypeNamed(u"TFormState");

  // ---- TCustomForm
  c = RegisterClassIn<TCustomForm>(ns);
  RegisterCreate<TCustomForm>(c);
  // Bound with HostRoutine rather than HostMethod because a free function creates the object, and
  // no form exists yet when the call is made.
  RegisterMethod(c, u"constructor CreateNew(AOwner: TComponent; Dummy: Integer);",
                 HostRoutine(&FormCreateNew));
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure AfterConstruction; override;", HostMethod(&TCustomForm::AfterConstruction));
  RegisterMethod(c, u"procedure BeforeDestruction; override;", HostMethod(&TCustomForm::BeforeDestruction));
  RegisterMethod(c, u"procedure Close;", HostMethod(&TCustomForm::Close));
  RegisterMethod(c, u"function CloseQuery: Boolean; virtual;", HostMethod(&TCustomForm::CloseQuery));
  // RegisterWrapped entries take plain functions that find their object themselves, unlike
  // HostMethod, which binds a member. The handler is named through TControl, yet a pointer to a
  // virtual member still dispatches on the object's real class, so naming the base does not bypass
  // an override.
  RegisterWrapped(c, u"procedure DefaultHandler(var Message); override;",
                  &MessageMethod<TControl, &TControl::DefaultHandler>);
  RegisterMethod(c, u"procedure DefocusControl(Control: TWinControl; Removing: Boolean);",
                 HostMethod(&TCustomForm::DefocusControl));
  RegisterMethod(c, u"procedure Dock(NewDockSite: TWinControl; ARect: TRect); override;",
                 HostMethod(&TCustomForm::Dock));
  RegisterMethod(c, u"procedure FocusControl(Control: TWinControl);", HostMethod(&TCustomForm::FocusControl));
  RegisterMethod(c, u"function GetFormImage: TBitmap;", HostMethod(&TCustomForm::GetFormImage));
  RegisterMethod(c, u"procedure Hide;", HostMethod(&TCustomForm::Hide));
  // The header speaks of TWMKey, but the adapter is the same MessageMethod that serves the general
  // message handlers, so a key message takes the same route from the script.
  RegisterWrapped(c, u"function IsShortCut(var Message: TWMKey): Boolean; dynamic;",
                  &MessageMethod<TCustomForm, &TCustomForm::IsShortCut>);
  RegisterWrapped(c, u"procedure MouseWheelHandler(var Message: TMessage); override;",
                  &MessageMethod<TControl, &TControl::MouseWheelHandler>);
  RegisterMethod(c, u"procedure Print;", HostMethod(&TCustomForm::Print));
  RegisterMethod(c, u"procedure Release;", HostMethod(&TCustomForm::Release));
  RegisterMethod(c, u"procedure SendCancelMode(Sender: TControl);", HostMethod(&TCustomForm::SendCancelMode));
  RegisterMethod(c, u"procedure SetFocus; override;", HostMethod(&TCustomForm::SetFocus));
  RegisterMethod(c, u"function SetFocusedControl(Control: TWinControl): Boolean; virtual;",
                 HostMethod(&TCustomForm::SetFocusedControl));
  RegisterMethod(c, u"procedure Show;", HostMethod(&TCustomForm::Show));
  RegisterMethod(c, u"function ShowModal: Integer; virtual;", HostMethod(&TCustomForm::ShowModal));
  RegisterWrapped(c, u"function WantChildKey(Child: TControl; var Message: TMessage): Boolean; virtual;",
                  &FormWantChildKey);
  GeneratedProperty(c, u"Active", u"Boolean", ZEL_GET(TCustomForm, Boolean, S->Active()), nullptr);
  GeneratedProperty(c, u"ActiveControl", u"TWinControl",
                    ZEL_GET(TCustomForm, TWinControl*, S->ActiveControl()),
                    ZEL_PUT(TCustomForm, TWinControl*, S->SetActiveControl(Value)));
  GeneratedProperty(c, u"ActiveOleControl", u"TWinControl",
                    ZEL_GET(TCustomForm, TWinControl*, S->ActiveOleControl()),
                    ZEL_PUT(TCustomForm, TWinControl*, S->SetActiveOleControl(Value)));
  GeneratedProperty(c, u"BorderStyle", u"TFormBorderStyle",
                    ZEL_GET(TCustomForm, TFormBorderStyle, S->BorderStyle()),
                    ZEL_PUT(TCustomForm, TFormBorderStyle, S->SetBorderStyle(Value)));
  GeneratedProperty(c, u"Canvas", u"TCanvas", ZEL_GET(TCustomForm, TCanvas*, S->Canvas()), nullptr);
  GeneratedProperty(c, u"DropTarget", u"Boolean", ZEL_GET(TCustomForm, Boolean, S->DropTarget()),
                    ZEL_PUT(TCustomForm, Boolean, S->SetDropTarget(Value)));
  // The getter returns the mask made by SetMask, while the declared type TFormState tells the
  // script how to read its bits. This is why the set type has to be registered before the class.
  GeneratedProperty(c, u"FormState", u"TFormState", ZEL_GET(TCustomForm, Integer, SetMask(S->FormState())),
                    nullptr);
  GeneratedProperty(c, u"HelpFile", u"String", ZEL_GET(TCustomForm, String, S->HelpFile()),
                    ZEL_PUT(TCustomForm, const String&, S->SetHelpFile(Value)));
  GeneratedProperty(c, u"KeyPreview", u"Boolean", ZEL_GET(TCustomForm, Boolean, S->KeyPreview()),
                    ZEL_PUT(TCustomForm, Boolean, S->SetKeyPreview(Value)));
  GeneratedProperty(c, u"Menu", u"TMainMenu", ZEL_GET(TCustomForm, TMainMenu*, S->Menu()),
                    ZEL_PUT(TCustomForm, TMainMenu*, S->SetMenu(Value)));
  // TModalResult is carried as a plain Integer in both directions, so values beyond the predefined
  // results pass through unchanged.
  GeneratedProperty(c, u"ModalResult", u"TModalResult", ZEL_GET(TCustomForm, Integer, S->ModalResult()),
                    ZEL_PUT(TCustomForm, Integer, S->SetModalResult(Value)));
  GeneratedProperty(c, u"Monitor", u"TMonitor", ZEL_GET(TCustomForm, TMonitor*, S->Monitor()), nullptr);
  // The accessor macros would hand over the interface pointer as it is, so this property uses two
  // functions that translate between interface and object and fetch the form through SelfAs.
  GeneratedProperty(c, u"OleFormObject", u"IOleForm", HostRoutine(&FormGetOleFormObject),
                    HostRoutine(&FormPutOleFormObject));
  GeneratedProperty(c, u"WindowState", u"TWindowState", ZEL_GET(TCustomForm, TWindowState, S->WindowState()),
                    ZEL_PUT(TCustomForm, TWindowState, S->SetWindowState(Value)));

  // None of the properties registered here has this type. It is entered so that scripts can use
  // the type and the names of its values.
  RegisterTypeNamed(u"TActiveFormBorderStyle");

  c = RegisterClassIn<TCustomActiveForm>(ns);
  RegisterCreate<TCustomActiveForm>(c);
  // The wrapper resolves its object as TCustomForm, which an active form also is, so no second
  // version is needed.
  RegisterWrapped(c, u"function WantChildKey(Child: TControl; var Message: TMessage): Boolean; override;",
                  &FormWantChildKey);

  // ---- TForm, TCustomDockForm, TDataModule
  c = RegisterClassIn<TForm>(ns);
  RegisterMethod(c, u"procedure ArrangeIcons;", HostMethod(&TForm::ArrangeIcons));
  RegisterMethod(c, u"procedure Cascade;", HostMethod(&TForm::Cascade));
  RegisterMethod(c, u"procedure Next;", HostMethod(&TForm::Next));
  RegisterMethod(c, u"procedure Previous;", HostMethod(&TForm::Previous));
  RegisterMethod(c, u"procedure Tile;", HostMethod(&TForm::Tile));
  RegisterCreate<TForm>(c);

  c = RegisterClassIn<TCustomDockForm>(ns);
  RegisterCreate<TCustomDockForm>(c);

  c = RegisterClassIn<TDataModule>(ns);
  RegisterCreate<TDataModule>(c);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure AfterConstruction; override;", HostMethod(&TDataModule::AfterConstruction));
  RegisterMethod(c, u"procedure BeforeDestruction; override;", HostMethod(&TDataModule::BeforeDestruction));
  // DesignOffset and DesignSize are data members, not accessor methods, hence no parentheses in
  // the getter and a direct assignment in the setter. No setter method runs when a script changes
  // them.
  GeneratedProperty(c, u"DesignOffset", u"TPoint", ZEL_GET(TDataModule, TPoint, S->DesignOffset),
                    ZEL_PUT(TDataModule, const TPoint&, S->DesignOffset = Value));
  GeneratedProperty(c, u"DesignSize", u"TPoint", ZEL_GET(TDataModule, TPoint, S->DesignSize),
                    ZEL_PUT(TDataModule, const TPoint&, S->DesignSize = Value));

  // ---- TMonitor
  c = RegisterClassIn<TMonitor>(ns);
  // The lambda takes no arguments, as its header says, and returns the monitor as TObject*. The
  // properties that follow are all read-only, so a script cannot alter a monitor it has made or
  // been given.
  RegisterMethod(c, u"constructor Create;", HostRoutine(+[]() -> TObject* { return new TMonitor(); }));
  GeneratedProperty(c, u"Handle", u"HMONITOR", ZEL_GET(TMonitor, HMONITOR, S->Handle()), nullptr);
  GeneratedProperty(c, u"MonitorNum", u"Integer", ZEL_GET(TMonitor, Integer, S->MonitorNum()), nullptr);
  GeneratedProperty(c, u"Left", u"Integer", ZEL_GET(TMonitor, Integer, S->Left()), nullptr);
  GeneratedProperty(c, u"Height", u"Integer", ZEL_GET(TMonitor, Integer, S->Height()), nullptr);
  GeneratedProperty(c, u"Top", u"Integer", ZEL_GET(TMonitor, Integer, S->Top()), nullptr);
  GeneratedProperty(c, u"Width", u"Integer", ZEL_GET(TMonitor, Integer, S->Width()), nullptr);

  // ---- TScreen
  c = RegisterClassIn<TScreen>(ns);
  RegisterCreate<TScreen>(c);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure DisableAlign;", HostMethod(&TScreen::DisableAlign));
  RegisterMethod(c, u"procedure EnableAlign;", HostMethod(&TScreen::EnableAlign));
  RegisterMethod(c, u"procedure Realign;", HostMethod(&TScreen::Realign));
  RegisterMethod(c, u"procedure ResetFonts;", HostMethod(&TScreen::ResetFonts));
  GeneratedProperty(c, u"ActiveControl", u"TWinControl", ZEL_GET(TScreen, TWinControl*, S->ActiveControl()),
                    nullptr);
  GeneratedProperty(c, u"ActiveCustomForm", u"TCustomForm",
                    ZEL_GET(TScreen, TCustomForm*, S->ActiveCustomForm()), nullptr);
  // The native getter yields a TCustomForm*, while scripts see the property as TForm. MainForm of
  // the application and the Forms list are declared in the same way.
  GeneratedProperty(c, u"ActiveForm", u"TForm", ZEL_GET(TScreen, TCustomForm*, S->ActiveForm()), nullptr);
  GeneratedProperty(c, u"CustomFormCount", u"Integer", ZEL_GET(TScreen, Integer, S->CustomFormCount()),
                    nullptr);
  // The final true marks an indexed property, and the ZEL_GET_AT macro supplies the script's index
  // as Index. It is passed on as given, so a script should keep it within the matching count
  // property.
  GeneratedProperty(c, u"CustomForms", u"TCustomForm",
                    ZEL_GET_AT(TScreen, TCustomForm*, S->CustomForms(Index)), nullptr, true);
  // Scripts treat a cursor as an integer, so the assigned value is converted to TCursor before the
  // screen gets it.
  GeneratedProperty(c, u"Cursor", u"TCursor", ZEL_GET(TScreen, Integer, S->Cursor()),
                    ZEL_PUT(TScreen, Integer, S->SetCursor(TCursor(Value))));
  // The index is a cursor number, not a position in a list, and so is converted to TCursor like
  // the value of Cursor. It is the one indexed property here that scripts may also assign.
  GeneratedProperty(c, u"Cursors", u"HCURSOR", ZEL_GET_AT(TScreen, HCURSOR, S->Cursors(TCursor(Index))),
                    ZEL_PUT_AT(TScreen, HCURSOR, S->SetCursors(TCursor(Index), Value)), true);
  GeneratedProperty(c, u"DataModules", u"TDataModule",
                    ZEL_GET_AT(TScreen, TDataModule*, S->DataModules(Index)), nullptr, true);
  GeneratedProperty(c, u"DataModuleCount", u"Integer", ZEL_GET(TScreen, Integer, S->DataModuleCount()),
                    nullptr);
  GeneratedProperty(c, u"MonitorCount", u"Integer", ZEL_GET(TScreen, Integer, S->MonitorCount()), nullptr);
  GeneratedProperty(c, u"Monitors", u"TMonitor", ZEL_GET_AT(TScreen, TMonitor*, S->Monitors(Index)), nullptr,
                    true);
  GeneratedProperty(c, u"DesktopHeight", u"Integer", ZEL_GET(TScreen, Integer, S->DesktopHeight()), nullptr);
  GeneratedProperty(c, u"DesktopLeft", u"Integer", ZEL_GET(TScreen, Integer, S->DesktopLeft()), nullptr);
  GeneratedProperty(c, u"DesktopTop", u"Integer", ZEL_GET(TScreen, Integer, S->DesktopTop()), nullptr);
  GeneratedProperty(c, u"DesktopWidth", u"Integer", ZEL_GET(TScreen, Integer, S->DesktopWidth()), nullptr);
  GeneratedProperty(c, u"HintFont", u"TFont", ZEL_GET(TScreen, TFont*, S->HintFont()),
                    ZEL_PUT(TScreen, TFont*, S->SetHintFont(Value)));
  GeneratedProperty(c, u"IconFont", u"TFont", ZEL_GET(TScreen, TFont*, S->IconFont()),
                    ZEL_PUT(TScreen, TFont*, S->SetIconFont(Value)));
  GeneratedProperty(c, u"MenuFont", u"TFont", ZEL_GET(TScreen, TFont*, S->MenuFont()),
                    ZEL_PUT(TScreen, TFont*, S->SetMenuFont(Value)));
  // Read-only means that the script cannot put another list in its place. The TStrings object it
  // receives is not locked by this.
  GeneratedProperty(c, u"Fonts", u"TStrings", ZEL_GET(TScreen, TStrings*, S->Fonts()), nullptr);
  GeneratedProperty(c, u"FormCount", u"Integer", ZEL_GET(TScreen, Integer, S->FormCount()), nullptr);
  GeneratedProperty(c, u"Forms", u"TForm", ZEL_GET_AT(TScreen, TCustomForm*, S->Forms(Index)), nullptr, true);
  GeneratedProperty(c, u"Imes", u"TStrings", ZEL_GET(TScreen, TStrings*, S->Imes()), nullptr);
  GeneratedProperty(c, u"DefaultIme", u"String", ZEL_GET(TScreen, String, S->DefaultIme()), nullptr);
  GeneratedProperty(c, u"DefaultKbLayout", u"HKL", ZEL_GET(TScreen, HKL, S->DefaultKbLayout()), nullptr);
  GeneratedProperty(c, u"Height", u"Integer", ZEL_GET(TScreen, Integer, S->Height()), nullptr);
  GeneratedProperty(c, u"PixelsPerInch", u"Integer", ZEL_GET(TScreen, Integer, S->PixelsPerInch()), nullptr);
  GeneratedProperty(c, u"Width", u"Integer", ZEL_GET(TScreen, Integer, S->Width()), nullptr);

  RegisterTypeNamed(u"TTimerMode");

  // ---- TApplication
  c = RegisterClassIn<TApplication>(ns);
  RegisterCreate<TApplication>(c);
  RegisterDestroy(c);
  RegisterMethod(c, u"procedure ActivateHint(CursorPos: TPoint);", HostMethod(&TApplication::ActivateHint));
  RegisterMethod(c, u"procedure BringToFront;", HostMethod(&TApplication::BringToFront));
  RegisterMethod(c, u"procedure ControlDestroyed(Control: TControl);",
                 HostMethod(&TApplication::ControlDestroyed));
  RegisterMethod(c, u"procedure CancelHint;", HostMethod(&TApplication::CancelHint));
  // The untyped Reference has no type from which a call could be derived, so this method gets its
  // own invoker, which works on the argument slots directly.
  RegisterMethod(c, u"procedure CreateForm(InstanceClass: TComponentClass; var Reference);",
                 std::make_shared<TCreateFormInvoker>());
  RegisterMethod(c, u"procedure CreateHandle;", HostMethod(&TApplication::CreateHandle));
  RegisterMethod(c, u"function ExecuteAction(Action: TBasicAction): Boolean; reintroduce;",
                 HostMethod(&TApplication::ExecuteAction));
  RegisterMethod(c, u"procedure HandleException(Sender: TObject);",
                 HostMethod(&TApplication::HandleException));
  RegisterMethod(c, u"procedure HandleMessage;", HostMethod(&TApplication::HandleMessage));
  RegisterWrapped(c, u"function HelpCommand(Command: Integer; Data: Longint): Boolean;", &AppHelpCommand);
  RegisterMethod(c, u"function HelpContext(Context: THelpContext): Boolean;",
                 HostMethod(&TApplication::HelpContext));
  RegisterMethod(c, u"function HelpJump(const JumpID: string): Boolean;",
                 HostMethod(&TApplication::HelpJump));
  RegisterMethod(c, u"procedure HideHint;", HostMethod(&TApplication::HideHint));
  RegisterWrapped(c, u"procedure HintMouseMessage(Control: TControl; var Message: TMessage);",
                  &AppHintMouseMessage);
  // Registering the header lets a script that mentions the method compile. The error appears only
  // if the call is actually executed.
  RegisterWrapped(c, u"procedure HookMainWindow(Hook: TWindowHook);", &AppHookMainWindow);
  RegisterMethod(c, u"procedure Initialize;", HostMethod(&TApplication::Initialize));
  RegisterMethod(c, u"function IsRightToLeft: Boolean;", HostMethod(&TApplication::IsRightToLeft));
  RegisterWrapped(c, u"function MessageBox(const Text, Caption: PChar; Flags: Longint): Integer;",
                  &AppMessageBox);
  RegisterMethod(c, u"procedure Minimize;", HostMethod(&TApplication::Minimize));
  RegisterMethod(c, u"procedure NormalizeAllTopMosts;", HostMethod(&TApplication::NormalizeAllTopMosts));
  RegisterMethod(c, u"procedure NormalizeTopMosts;", HostMethod(&TApplication::NormalizeTopMosts));
  RegisterMethod(c, u"procedure ProcessMessages;", HostMethod(&TApplication::ProcessMessages));
  RegisterMethod(c, u"procedure Restore;", HostMethod(&TApplication::Restore));
  RegisterMethod(c, u"procedure RestoreTopMosts;", HostMethod(&TApplication::RestoreTopMosts));
  RegisterMethod(c, u"procedure Run;", HostMethod(&TApplication::Run));
  RegisterMethod(c, u"procedure ShowException(E: Exception);", HostMethod(&TApplication::ShowException));
  RegisterMethod(c, u"procedure Terminate;", HostMethod(&TApplication::Terminate));
  RegisterWrapped(c, u"procedure UnhookMainWindow(Hook: TWindowHook);", &AppUnhookMainWindow);
  RegisterMethod(c, u"function UpdateAction(Action: TBasicAction): Boolean; reintroduce;",
                 HostMethod(&TApplication::UpdateAction));
  RegisterMethod(c, u"function UseRightToLeftAlignment: Boolean;",
                 HostMethod(&TApplication::UseRightToLeftAlignment));
  RegisterMethod(c, u"function UseRightToLeftReading: Boolean;",
                 HostMethod(&TApplication::UseRightToLeftReading));
  RegisterMethod(c, u"function UseRightToLeftScrollBar: Boolean;",
                 HostMethod(&TApplication::UseRightToLeftScrollBar));
  GeneratedProperty(c, u"Active", u"Boolean", ZEL_GET(TApplication, Boolean, S->Active()), nullptr);
  // AllowTesting is a plain data member, as are the hint colour, the hint pauses, the keyboard
  // names and the two update flags below. The entries written with parentheses and a Set method go
  // through the application's own code instead.
  GeneratedProperty(c, u"AllowTesting", u"Boolean", ZEL_GET(TApplication, Boolean, S->AllowTesting),
                    ZEL_PUT(TApplication, Boolean, S->AllowTesting = Value));
  GeneratedProperty(c, u"CurrentHelpFile", u"String", ZEL_GET(TApplication, String, S->CurrentHelpFile()),
                    nullptr);
  GeneratedProperty(c, u"DialogHandle", u"HWnd", ZEL_GET(TApplication, HWND, S->DialogHandle()),
                    ZEL_PUT(TApplication, HWND, S->SetDialogHandle(Value)));
  GeneratedProperty(c, u"ExeName", u"String", ZEL_GET(TApplication, String, S->ExeName()), nullptr);
  GeneratedProperty(c, u"Handle", u"HWnd", ZEL_GET(TApplication, HWND, S->Handle()),
                    ZEL_PUT(TApplication, HWND, S->SetHandle(Value)));
  GeneratedProperty(c, u"HelpFile", u"String", ZEL_GET(TApplication, String, S->HelpFile()),
                    ZEL_PUT(TApplication, const String&, S->SetHelpFile(Value)));
  GeneratedProperty(c, u"Hint", u"String", ZEL_GET(TApplication, String, S->Hint()),
                    ZEL_PUT(TApplication, const String&, S->SetHint(Value)));
  // TColor is converted to Integer for the script and back again on assignment, so the getter and
  // the setter must keep their casts in step.
  GeneratedProperty(c, u"HintColor", u"TColor", ZEL_GET(TApplication, Integer, Integer(S->HintColor)),
                    ZEL_PUT(TApplication, Integer, S->HintColor = TColor(Value)));
  GeneratedProperty(c, u"HintHidePause", u"Integer", ZEL_GET(TApplication, Integer, S->HintHidePause),
                    ZEL_PUT(TApplication, Integer, S->HintHidePause = Value));
  GeneratedProperty(c, u"HintPause", u"Integer", ZEL_GET(TApplication, Integer, S->HintPause),
                    ZEL_PUT(TApplication, Integer, S->HintPause = Value));
  GeneratedProperty(c, u"HintShortCuts", u"Boolean", ZEL_GET(TApplication, Boolean, S->HintShortCuts),
                    ZEL_PUT(TApplication, Boolean, S->HintShortCuts = Value));
  GeneratedProperty(c, u"HintShortPause", u"Integer", ZEL_GET(TApplication, Integer, S->HintShortPause),
                    ZEL_PUT(TApplication, Integer, S->HintShortPause = Value));
  GeneratedProperty(c, u"Icon", u"TIcon", ZEL_GET(TApplication, TIcon*, S->Icon()),
                    ZEL_PUT(TApplication, TIcon*, S->SetIcon(Value)));
  GeneratedProperty(c, u"MainForm", u"TForm", ZEL_GET(TApplication, TCustomForm*, S->MainForm()), nullptr);
  GeneratedProperty(c, u"BiDiMode", u"TBiDiMode", ZEL_GET(TApplication, TBiDiMode, S->BiDiMode()),
                    ZEL_PUT(TApplication, TBiDiMode, S->SetBiDiMode(Value)));
  GeneratedProperty(c, u"BiDiKeyboard", u"String", ZEL_GET(TApplication, String, S->BiDiKeyboard),
                    ZEL_PUT(TApplication, const String&, S->BiDiKeyboard = Value));
  GeneratedProperty(c, u"NonBiDiKeyboard", u"String", ZEL_GET(TApplication, String, S->NonBiDiKeyboard),
                    ZEL_PUT(TApplication, const String&, S->NonBiDiKeyboard = Value));
  GeneratedProperty(c, u"ShowHint", u"Boolean", ZEL_GET(TApplication, Boolean, S->ShowHint()),
                    ZEL_PUT(TApplication, Boolean, S->SetShowHint(Value)));
  GeneratedProperty(c, u"ShowMainForm", u"Boolean", ZEL_GET(TApplication, Boolean, S->ShowMainForm()),
                    ZEL_PUT(TApplication, Boolean, S->SetShowMainForm(Value)));
  GeneratedProperty(c, u"Terminated", u"Boolean", ZEL_GET(TApplication, Boolean, S->Terminated()), nullptr);
  GeneratedProperty(c, u"Title", u"String", ZEL_GET(TApplication, String, S->Title()),
                    ZEL_PUT(TApplication, const String&, S->SetTitle(Value)));
  GeneratedProperty(c, u"UpdateFormatSettings", u"Boolean",
                    ZEL_GET(TApplication, Boolean, S->UpdateFormatSettings),
                    ZEL_PUT(TApplication, Boolean, S->UpdateFormatSettings = Value));
  GeneratedProperty(c, u"UpdateMetricSettings", u"Boolean",
                    ZEL_GET(TApplication, Boolean, S->UpdateMetricSettings),
                    ZEL_PUT(TApplication, Boolean, S->UpdateMetricSettings = Value));

  // ---- routines
  RegisterTypeNamed(u"TShiftState");
  // Routines belong to no class, so the namespace is handed to each of them directly.
  RegisterRoutine(u"function GetParentForm(Control: TControl): TCustomForm;", HostRoutine(&ImpGetParentForm),
                  ns);
  RegisterRoutine(u"function ValidParentForm(Control: TControl): TCustomForm;",
                  HostRoutine(&ImpValidParentForm), ns);
  // The returned pointer means nothing to a script. It is to be kept unchanged and given to
  // EnableTaskWindows, which takes it as its window list.
  RegisterRoutine(u"function DisableTaskWindows(ActiveWindow: HWnd): Pointer;",
                  HostRoutine(&DisableTaskWindows), ns);
  RegisterRoutine(u"procedure EnableTaskWindows(WindowList: Pointer);", HostRoutine(&EnableTaskWindows), ns);
  RegisterRoutine(u"function MakeObjectInstance(Method: TWndMethod): Pointer;",
                  HostRoutine(&ImpMakeObjectInstance), ns);
  // Bound straight to the platform routine, although its counterpart MakeObjectInstance raises.
  // DeallocateHWnd and AllocateHWnd below are divided in the same way.
  RegisterRoutine(u"procedure FreeObjectInstance(ObjectInstance: Pointer);", HostRoutine(&FreeObjectInstance),
                  ns);
  RegisterRoutine(u"function IsAccel(VK: Word; const Str: string): Boolean;", HostRoutine(&ImpIsAccel), ns);
  RegisterRoutine(u"function  Subclass3DWnd(Wnd: HWnd): Boolean;", HostRoutine(&Subclass3DWnd), ns);
  RegisterRoutine(u"procedure Subclass3DDlg(Wnd: HWnd; Flags: Word);", HostRoutine(&Subclass3DDlg), ns);
  RegisterRoutine(u"procedure SetAutoSubClass(Enable: Boolean);", HostRoutine(&ImpSetAutoSubClass), ns);
  RegisterRoutine(u"function AllocateHWnd(Method: TWndMethod): HWND;", HostRoutine(&ImpAllocateHWnd), ns);
  RegisterRoutine(u"procedure DeallocateHWnd(Wnd: HWND);", HostRoutine(&DeallocateHWnd), ns);
  RegisterRoutine(u"procedure DoneCtl3D;", HostRoutine(&ImpDoneCtl3D), ns);
  RegisterRoutine(u"procedure InitCtl3D;", HostRoutine(&ImpInitCtl3D), ns);
  // The wrapper is bound and not the platform function of the same name, because the result has to
  // leave as an integer mask to match the header's TShiftState.
  RegisterRoutine(u"function KeysToShiftState(Keys: Word): TShiftState;", HostRoutine(&ImpKeysToShiftState),
                  ns);
  RegisterRoutine(u"function KeyDataToShiftState(KeyData: Longint): TShiftState;",
                  HostRoutine(&ImpKeyDataToShiftState), ns);
  // The header promises a TKeyboardState, but the wrapper receives a Variant array and checks its
  // length itself, so an array of the wrong size fails during the call.
  RegisterRoutine(u"function KeyboardStateToShiftState(const KeyboardState: TKeyboardState): TShiftState;",
                  HostRoutine(&ImpKeyboardStateToShiftState), ns);
  RegisterRoutine(u"function ForegroundTask: Boolean;", HostRoutine(&ForegroundTask), ns);
}
