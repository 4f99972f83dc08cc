/*
 * Makes the platform's dialogs usable from scripts by pairing declaration texts with host
 * functions in the script registry. RegisterDialogsImport is the entry: it opens the namespace,
 * then registers classes, types, constants and routines. Dialog classes pass through one template
 * that decides where Execute falls, and their public properties go through small accessors that
 * work on the current Self. The message routines are thin adapters that turn script arguments,
 * such as a button mask or a list of Variants, into what the platform calls take. A class is
 * registered before its members, and accessors before the property that names them.
 */
#include "script/imports/IMP_dialogs.h"

#include "platform/gui/Dialogs.h"
#include "script/imports/IMP_Common.h"

using namespace zel_import;

namespace {

// The message routines take the button set as its 32-bit mask.
TMsgDlgButtons ButtonsOf(Integer Mask) {
  // Bit k of the mask stands for the button with ordinal k: a mask of 5 (binary 101) includes the
  // buttons with ordinals 0 and 2, and a mask of 0 includes none.
  TMsgDlgButtons b;
  // mbHelp bounds the loop, so higher mask bits are ignored and no larger ordinal is cast to
  // TMsgDlgBtn. Shifting the mask as unsigned keeps a negative Integer from spreading its sign
  // bit.
  for (Integer k = 0; k <= Integer(mbHelp); ++k)
    if ((std::uint32_t(Mask) >> unsigned(k)) & 1u) b.Include(TMsgDlgBtn(k));
  return b;
}
// The parameter types follow what the script call passes, so Buttons is an Integer here although
// the declaration text calls it a set.
TForm* ImpCreateMessageDialog(const String& Msg, TMsgDlgType DlgType, Integer Buttons) {
  return CreateMessageDialog(Msg, DlgType, ButtonsOf(Buttons));
}
Integer ImpMessageDlg(const String& Msg, TMsgDlgType DlgType, Integer Buttons, Integer HelpCtx) {
  return MessageDlg(Msg, DlgType, ButtonsOf(Buttons), HelpCtx);
}
Integer ImpMessageDlgPos(const String& Msg, TMsgDlgType DlgType, Integer Buttons, Integer HelpCtx, Integer X,
                         Integer Y) {
  return MessageDlgPos(Msg, DlgType, ButtonsOf(Buttons), HelpCtx, X, Y);
}
Integer ImpMessageDlgPosHelp(const String& Msg, TMsgDlgType DlgType, Integer Buttons, Integer HelpCtx, Integer X,
                             Integer Y, const String& HelpFileName) {
  return MessageDlgPosHelp(Msg, DlgType, ButtonsOf(Buttons), HelpCtx, X, Y, HelpFileName);
}
void ImpShowMessage(const String& Msg) { ShowMessage(Msg); }
// Each script value becomes one TVarRec in the same order, with its VType choosing the record
// kind: 7 goes as vtInteger, 2.5 as vtExtended, True as vtBoolean. Empty Params give an empty
// list.
void ImpShowMessageFmt(const String& Msg, std::vector<Variant> Params) {
  std::vector<TVarRec> recs;
  for (const Variant& v : Params) {
    TVarRec r;
    if (v.VType == varInteger || v.VType == varSmallint || v.VType == varByte || v.VType == varShortInt ||
        v.VType == varWord) {
      r.VType = vtInteger;
      r.VInteger = VarToInt(v);
    } else if (v.VType == varDouble || v.VType == varSingle || v.VType == varCurrency) {
      r.VType = vtExtended;
      r.VExtended = VarToDouble(v);
    } else if (v.VType == varBoolean) {
      r.VType = vtBoolean;
      r.VBoolean = VarToBool(v);
    } else {
      // A kind without a branch above travels as its text, so every Variant yields a record and
      // later arguments keep their positions.
      r.VType = vtString;
      r.VText = VarToStr(v);
    }
    recs.push_back(r);
  }
  ShowMessageFmt(Msg, recs);
}
void ImpShowMessagePos(const String& Msg, Integer X, Integer Y) { ShowMessagePos(Msg, X, Y); }
String ImpInputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
  return InputBox(ACaption, APrompt, ADefault);
}
// Value is a non-const reference so that a change made by the platform call reaches the caller's
// variable.
Boolean ImpInputQuery(const String& ACaption, const String& APrompt, String& Value) {
  return InputQuery(ACaption, APrompt, Value);
}

// Wrapper accessors, in the generated style (Class_GetProp / Class_PutProp).
HWND TCommonDialog_GetHandle() { return SelfAs<TCommonDialog>()->GetHandle(); }
// The value type given to each accessor has to agree with the type in its declaration text below.
// Files has a getter and no setter, which makes it read-only for scripts.
ZEL_IMPORT_GETTER(TOpenDialog_GetFileEditStyle, TOpenDialog, TFileEditStyle, GetFileEditStyle)
ZEL_IMPORT_SETTER(TOpenDialog_PutFileEditStyle, TOpenDialog, TFileEditStyle, SetFileEditStyle)
ZEL_IMPORT_GETTER(TOpenDialog_GetFiles, TOpenDialog, TStrings*, GetFiles)
ZEL_IMPORT_GETTER(TOpenDialog_GetHistoryList, TOpenDialog, TStrings*, GetHistoryList)
ZEL_IMPORT_SETTER(TOpenDialog_PutHistoryList, TOpenDialog, TStrings*, SetHistoryList)
ZEL_IMPORT_GETTER(TFindDialog_GetLeft, TFindDialog, Integer, GetLeft)
ZEL_IMPORT_SETTER(TFindDialog_PutLeft, TFindDialog, Integer, SetLeft)
ZEL_IMPORT_GETTER(TFindDialog_GetPosition, TFindDialog, TPoint, GetPosition)
ZEL_IMPORT_SETTER(TFindDialog_PutPosition, TFindDialog, const TPoint&, SetPosition)
ZEL_IMPORT_GETTER(TFindDialog_GetTop, TFindDialog, Integer, GetTop)
ZEL_IMPORT_SETTER(TFindDialog_PutTop, TFindDialog, Integer, SetTop)

void ControlDefaultHandler(Variant& Message) {
  // A dialog component has no window procedure of its own: nothing answers.
  (void)Message;
  (void)SelfAs<TCommonDialog>();
}

// Registers the declaration alone: the null argument attaches no host function.
void Destroy(TClass C) {
  RegisterMethod(C, u"destructor Destroy; override;", nullptr);
}
// The method pointer comes from the base class, so one binding serves each dialog class. Reaching
// a derived dialog's own version depends on Execute being virtual.
void Execute(TClass C) {
  RegisterMethod(C, u"function Execute: Boolean; override;", HostMethod(&TCommonDialog::Execute));
}
// A dialog class with its constructor, destructor and Execute in the order its
// registration gives them (some register Execute before the constructor).
enum TExecuteAt { ExecuteFirst, ExecuteLast, ExecuteNot };
// T supplies both the class reference and the constructor. With ExecuteFirst and no destructor, as
// for TSaveDialog, the order is class, Execute, constructor; ExecuteNot leaves Execute to the
// caller.
template <class T>
TClass DialogClass(Integer Ns, TExecuteAt At, bool WithDestroy) {
  TClass c = T::StaticClass();
  RegisterClassType(c, Ns);
  if (At == ExecuteFirst) Execute(c);
  RegisterCreate<T>(c);
  if (WithDestroy) Destroy(c);
  if (At == ExecuteLast) Execute(c);
  return c;
}

// The type is looked up by name at run time, and a name without type information is skipped
// silently. A misspelled name therefore raises nothing here and just leaves the type unregistered.
void Type(const char16_t* Name) {
  if (PTypeInfo t = TypeInfoOf(String(Name))) RegisterRTTIType(t);
}

}  // namespace

void RegisterDialogsImport() {
  // Classes, constants and routines below are all given this namespace; the types registered
  // through Type are not.
  const Integer ns = RegisterNamespace(u"dialogs", -1);
  RegisterIntConstant(u"MaxCustomColors", MaxCustomColors, ns);

  // c is reused for each class with extra members, so those registrations must stay between its
  // own DialogClass call and the next assignment to c.
  TClass c = DialogClass<TCommonDialog>(ns, ExecuteNot, true);
  RegisterMethod(c, u"procedure DefaultHandler(var Message); override;", HostRoutine(&ControlDefaultHandler), true);
  RegisterMethod(c, u"function TCommonDialog_GetHandle:HWnd;", HostRoutine(&TCommonDialog_GetHandle), true);
  // The property text refers to its accessor by name, which is why the accessor is registered just
  // before it.
  RegisterProperty(c, u"property Handle:HWnd read TCommonDialog_GetHandle;");

  Type(u"TOpenOption");
  Type(u"TFileEditStyle");
  Type(u"TMsgDlgBtn");
  Type(u"TMsgDlgButtons");
  // These constants are Byte Variants holding the enumeration's ordinals, taken from the
  // platform's own names so the values cannot drift apart.
  RegisterVariantConstant(u"mtWarning", Variant(Byte(mtWarning)), ns);
  RegisterVariantConstant(u"mtError", Variant(Byte(mtError)), ns);
  RegisterVariantConstant(u"mtInformation", Variant(Byte(mtInformation)), ns);
  RegisterVariantConstant(u"mtConfirmation", Variant(Byte(mtConfirmation)), ns);
  RegisterVariantConstant(u"mbYes", Variant(Byte(mbYes)), ns);
  RegisterVariantConstant(u"mbNo", Variant(Byte(mbNo)), ns);

  c = DialogClass<TOpenDialog>(ns, ExecuteLast, true);
  RegisterMethod(c, u"function TOpenDialog_GetFileEditStyle:TFileEditStyle;",
                 HostRoutine(&TOpenDialog_GetFileEditStyle), true);
  RegisterMethod(c, u"procedure TOpenDialog_PutFileEditStyle(const Value: TFileEditStyle);",
                 HostRoutine(&TOpenDialog_PutFileEditStyle), true);
  RegisterProperty(c, u"property FileEditStyle:TFileEditStyle read TOpenDialog_GetFileEditStyle write "
                      u"TOpenDialog_PutFileEditStyle;");
  RegisterMethod(c, u"function TOpenDialog_GetFiles:TStrings;", HostRoutine(&TOpenDialog_GetFiles), true);
  RegisterProperty(c, u"property Files:TStrings read TOpenDialog_GetFiles;");
  RegisterMethod(c, u"function TOpenDialog_GetHistoryList:TStrings;", HostRoutine(&TOpenDialog_GetHistoryList), true);
  RegisterMethod(c, u"procedure TOpenDialog_PutHistoryList(const Value: TStrings);",
                 HostRoutine(&TOpenDialog_PutHistoryList), true);
  RegisterProperty(c, u"property HistoryList:TStrings read TOpenDialog_GetHistoryList write "
                      u"TOpenDialog_PutHistoryList;");

  // Nothing more is attached to this class, so the returned reference is dropped.
  DialogClass<TSaveDialog>(ns, ExecuteFirst, false);

  Type(u"TColorDialogOption");
  DialogClass<TColorDialog>(ns, ExecuteLast, true);

  Type(u"TFontDialogOption");
  Type(u"TFontDialogDevice");
  DialogClass<TFontDialog>(ns, ExecuteLast, true);

  DialogClass<TPrinterSetupDialog>(ns, ExecuteFirst, false);

  Type(u"TPrintRange");
  Type(u"TPrintDialogOption");
  DialogClass<TPrintDialog>(ns, ExecuteFirst, false);

  Type(u"TFindOption");
  // ExecuteNot holds Execute back so that CloseDialog can be registered ahead of it; the explicit
  // Execute call then supplies it.
  c = DialogClass<TFindDialog>(ns, ExecuteNot, true);
  RegisterMethod(c, u"procedure CloseDialog;", HostMethod(&TFindDialog::CloseDialog));
  Execute(c);
  RegisterMethod(c, u"function TFindDialog_GetLeft:Integer;", HostRoutine(&TFindDialog_GetLeft), true);
  RegisterMethod(c, u"procedure TFindDialog_PutLeft(const Value: Integer);", HostRoutine(&TFindDialog_PutLeft), true);
  RegisterProperty(c, u"property Left:Integer read TFindDialog_GetLeft write TFindDialog_PutLeft;");
  RegisterMethod(c, u"function TFindDialog_GetPosition:TPoint;", HostRoutine(&TFindDialog_GetPosition), true);
  RegisterMethod(c, u"procedure TFindDialog_PutPosition(const Value: TPoint);", HostRoutine(&TFindDialog_PutPosition),
                 true);
  RegisterProperty(c, u"property Position:TPoint read TFindDialog_GetPosition write TFindDialog_PutPosition;");
  RegisterMethod(c, u"function TFindDialog_GetTop:Integer;", HostRoutine(&TFindDialog_GetTop), true);
  RegisterMethod(c, u"procedure TFindDialog_PutTop(const Value: Integer);", HostRoutine(&TFindDialog_PutTop), true);
  RegisterProperty(c, u"property Top:Integer read TFindDialog_GetTop write TFindDialog_PutTop;");

  DialogClass<TReplaceDialog>(ns, ExecuteNot, false);

  Type(u"TMsgDlgType");
  Type(u"TMsgDlgBtn");

  // Scripts see Buttons as TMsgDlgButtons while the adapter takes an Integer mask. The text and
  // the adapter's parameter list have to be changed together, here and in the routines that
  // follow.
  RegisterRoutine(u"function CreateMessageDialog(const Msg: string; DlgType: TMsgDlgType;  Buttons: TMsgDlgButtons): "
                  u"TForm;",
                  HostRoutine(&ImpCreateMessageDialog), ns);
  RegisterRoutine(u"function MessageDlg(const Msg: string; DlgType: TMsgDlgType;  Buttons: TMsgDlgButtons; HelpCtx: "
                  u"Longint): Integer;",
                  HostRoutine(&ImpMessageDlg), ns);
  RegisterRoutine(u"function MessageDlgPos(const Msg: string; DlgType: TMsgDlgType;  Buttons: TMsgDlgButtons; "
                  u"HelpCtx: Longint; X, Y: Integer): Integer;",
                  HostRoutine(&ImpMessageDlgPos), ns);
  RegisterRoutine(u"function MessageDlgPosHelp(const Msg: string; DlgType: TMsgDlgType;  Buttons: TMsgDlgButtons; "
                  u"HelpCtx: Longint; X, Y: Integer;  const HelpFileName: string): Integer;",
                  HostRoutine(&ImpMessageDlgPosHelp), ns);
  RegisterRoutine(u"procedure ShowMessage(const Msg: string);", HostRoutine(&ImpShowMessage), ns);
  RegisterRoutine(u"procedure ShowMessageFmt(const Msg: string; Params: array of const);",
                  HostRoutine(&ImpShowMessageFmt), ns);
  RegisterRoutine(u"procedure ShowMessagePos(const Msg: string; X, Y: Integer);", HostRoutine(&ImpShowMessagePos), ns);
  RegisterRoutine(u"function InputBox(const ACaption, APrompt, ADefault: string): string;", HostRoutine(&ImpInputBox),
                  ns);
  // The var in this text pairs with the adapter's String& parameter, which is how the entered text
  // gets back to the script.
  RegisterRoutine(u"function InputQuery(const ACaption, APrompt: string;  var Value: string): Boolean;",
                  HostRoutine(&ImpInputQuery), ns);
}
