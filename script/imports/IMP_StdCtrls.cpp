/*
 * Makes the button, edit, memo, list box, combo box, scroll bar and label controls known to
 * scripts, with the methods and properties a script may use on them. A single registration
 * routine, run at start-up, enters each class with its constructor and then ties Pascal
 * declarations, given as text, to C++ code. Methods whose C++ form suits a script are bound
 * directly; properties and awkward signatures go through small adapter functions that fetch the
 * calling control with SelfAs and forward to it. Nothing is kept here: the results live in the
 * registered definitions.
 */
#include "script/imports/IMP_StdCtrls.h"

#include "platform/gui/StdCtrls.h"
#include "script/imports/IMP_Common.h"

using namespace zel_import;

namespace {

// TCustomComboBox
ZEL_IMPORT_GETTER(ComboGetCharCase, TCustomComboBox, TEditCharCase, GetCharCase)
ZEL_IMPORT_SETTER(ComboSetCharCase, TCustomComboBox, TEditCharCase, SetCharCase)
ZEL_IMPORT_GETTER(ComboGetCanvas, TCustomComboBox, TCanvas*, GetCanvas)
ZEL_IMPORT_GETTER(ComboGetDroppedDown, TCustomComboBox, Boolean, GetDroppedDown)
ZEL_IMPORT_SETTER(ComboSetDroppedDown, TCustomComboBox, Boolean, SetDroppedDown)
ZEL_IMPORT_GETTER(ComboGetItems, TCustomComboBox, TStrings*, GetItems)
ZEL_IMPORT_SETTER(ComboSetItems, TCustomComboBox, TStrings*, SetItems)
ZEL_IMPORT_GETTER(ComboGetItemIndex, TCustomComboBox, Integer, GetItemIndex)
ZEL_IMPORT_SETTER(ComboSetItemIndex, TCustomComboBox, Integer, SetItemIndex)
ZEL_IMPORT_GETTER(ComboGetSelLength, TCustomComboBox, Integer, GetSelLength)
ZEL_IMPORT_SETTER(ComboSetSelLength, TCustomComboBox, Integer, SetSelLength)
ZEL_IMPORT_GETTER(ComboGetSelStart, TCustomComboBox, Integer, GetSelStart)
ZEL_IMPORT_SETTER(ComboSetSelStart, TCustomComboBox, Integer, SetSelStart)
ZEL_IMPORT_GETTER(ComboGetSelText, TCustomComboBox, String, GetSelText)
ZEL_IMPORT_SETTER(ComboSetSelText, TCustomComboBox, const String&, SetSelText)
// TCustomEdit
ZEL_IMPORT_GETTER(EditGetModified, TCustomEdit, Boolean, GetModified)
ZEL_IMPORT_SETTER(EditSetModified, TCustomEdit, Boolean, SetModified)
ZEL_IMPORT_GETTER(EditGetSelLength, TCustomEdit, Integer, GetSelLength)
ZEL_IMPORT_SETTER(EditSetSelLength, TCustomEdit, Integer, SetSelLength)
ZEL_IMPORT_GETTER(EditGetSelStart, TCustomEdit, Integer, GetSelStart)
ZEL_IMPORT_SETTER(EditSetSelStart, TCustomEdit, Integer, SetSelStart)
// TCustomListBox
ZEL_IMPORT_GETTER(ListGetCanvas, TCustomListBox, TCanvas*, GetCanvas)
ZEL_IMPORT_GETTER(ListGetItems, TCustomListBox, TStrings*, GetItems)
ZEL_IMPORT_SETTER(ListSetItems, TCustomListBox, TStrings*, SetItems)
ZEL_IMPORT_GETTER(ListGetItemIndex, TCustomListBox, Integer, GetItemIndex)
ZEL_IMPORT_SETTER(ListSetItemIndex, TCustomListBox, Integer, SetItemIndex)
ZEL_IMPORT_GETTER(ListGetSelCount, TCustomListBox, Integer, GetSelCount)
ZEL_IMPORT_GETTER(ListGetTopIndex, TCustomListBox, Integer, GetTopIndex)
ZEL_IMPORT_SETTER(ListSetTopIndex, TCustomListBox, Integer, SetTopIndex)
Boolean ListGetSelected(Integer Index) { return SelfAs<TCustomListBox>()->GetSelected(Index); }
// Selected is an indexed property, so its accessors are written by hand: the getter and setter
// macros used above take a class, a type and a method name, with no place for an Index. The index
// is passed on as it comes, so its range is the list box's concern.
void ListSetSelected(Integer Index, Boolean Value) { SelfAs<TCustomListBox>()->SetSelected(Index, Value); }
ZEL_IMPORT_GETTER(ListBoxGetItemIndex, TListBox, Integer, GetItemIndex)

// The buffer routines take a script string in place of the character buffer.
Integer EditGetSelTextBuf(String& Buffer, Integer BufSize) {
  // At least one zeroed element is allocated, so data() points at a real character even when the
  // script asks for nothing. With BufSize 0 the vector holds one element, while the control is
  // still told 0.
  std::vector<Char> buf(static_cast<size_t>(std::max<Integer>(BufSize, 1)), Char(0));
  const Integer n = SelfAs<TCustomEdit>()->GetSelTextBuf(buf.data(), BufSize);
  // The text is taken by the returned count, not by looking for a terminator: a result of 3 copies
  // the first three characters. A negative result is treated as 0 and empties Buffer, yet the
  // script still receives the original number.
  Buffer.assign(buf.data(), size_t(std::max<Integer>(n, 0)));
  return n;
}
// The control receives a bare pointer without a length, so the end of the text can only be found
// by its terminating zero, which c_str supplies.
void EditSetSelTextBuf(const String& Buffer) { SelfAs<TCustomEdit>()->SetSelTextBuf(Buffer.c_str()); }
// The untyped message: its number (the message's other fields are zero).
void ControlDefaultHandler(Variant& Message) {
  TMessage m{};
  // A script value of 15 becomes a message with Msg 15. The record is local, so whatever the
  // handler stores in it goes no further than this call, and Message is only read. SelfAs uses
  // TControl, so the adapter is not tied to edits, although only TCustomEdit registers it below.
  m.Msg = UINT(VarToInt(Message));
  SelfAs<TControl>()->DefaultHandler(m);
}

// A control class of the namespace with its constructor.
template <class T>
TClass ControlClass(Integer Ns) {
  // The type is entered under namespace Ns before its constructor is attached. The class is
  // returned so that the caller can add members to it; callers with none to add ignore the result.
  RegisterClassType(T::StaticClass(), Ns);
  RegisterCreate<T>(T::StaticClass());
  return T::StaticClass();
}

// Registers the accessors of a property and then the property, whose read and write clauses name
// those accessors, so the names in the three texts must agree. A null Setter makes the property
// read-only and S is then ignored; Canvas, for instance, passes nullptr for both. The invokers are
// moved into the registration, so Prop keeps no share in them.
void Prop(TClass C, const char16_t* Getter, std::shared_ptr<TZELInvoker> G, const char16_t* Setter,
          std::shared_ptr<TZELInvoker> S, const char16_t* Declaration) {
  RegisterMethod(C, Getter, std::move(G), true);
  // The closing true goes with every HostRoutine binding in this code and is left out for
  // HostMethod bindings; keep to that pairing when adding members.
  if (Setter) RegisterMethod(C, Setter, std::move(S), true);
  RegisterProperty(C, Declaration);
}

}  // namespace

void RegisterStdCtrlsImport() {
  // These string list classes are entered with -1, the same value that StdCtrls is given as its
  // parent, so they stand outside that namespace. They also get no constructor here, unlike the
  // controls registered through ControlClass.
  for (TClass c : {TMemoStrings::StaticClass(), TListBoxStrings::StaticClass(), TComboBoxStrings::StaticClass(),
                   TCustomComboBoxStrings::StaticClass()})
    RegisterClassType(c, -1);
  const Integer ns = RegisterNamespace(u"StdCtrls", -1);

  // The variable c holds the class that the following registrations add to. It changes only where
  // it is assigned, so a bare ControlClass call leaves it on the earlier class.
  TClass c = ControlClass<TButton>(ns);
  RegisterMethod(c, u"procedure Click; override;", HostMethod(&TButton::Click));

  ControlClass<TButtonControl>(ns);

  ControlClass<TCustomCheckBox>(ns);
  ControlClass<TCheckBox>(ns);

  c = ControlClass<TCustomComboBox>(ns);
  RegisterMethod(c, u"procedure Clear;", HostMethod(&TCustomComboBox::Clear));
  RegisterMethod(c, u"function Focused: Boolean; override;", HostMethod(&TCustomComboBox::Focused));
  RegisterMethod(c, u"procedure SelectAll;", HostMethod(&TCustomComboBox::SelectAll));
  Prop(c, u"function GetCharCase: TEditCharCase;", HostRoutine(&ComboGetCharCase),
       u"procedure SetCharCase(Value: TEditCharCase);", HostRoutine(&ComboSetCharCase),
       u"property CharCase: TEditCharCase read GetCharCase write SetCharCase;");
  Prop(c, u"function GetCanvas: TCanvas;", HostRoutine(&ComboGetCanvas), nullptr, nullptr,
       u"property Canvas: TCanvas read GetCanvas;");
  Prop(c, u"function GetDroppedDown: Boolean;", HostRoutine(&ComboGetDroppedDown),
       u"procedure SetDroppedDown(Value: Boolean);", HostRoutine(&ComboSetDroppedDown),
       u"property DroppedDown: Boolean read GetDroppedDown write SetDroppedDown;");
  Prop(c, u"function GetItems: TStrings;", HostRoutine(&ComboGetItems), u"procedure SetItems(Value: TStrings);",
       HostRoutine(&ComboSetItems), u"property Items: TStrings read GetItems write SetItems;");
  Prop(c, u"function GetItemIndex: Integer;", HostRoutine(&ComboGetItemIndex),
       u"procedure SetItemIndex(Value: Integer);", HostRoutine(&ComboSetItemIndex),
       u"property ItemIndex: Integer read GetItemIndex write SetItemIndex;");
  Prop(c, u"function GetSelLength: Integer;", HostRoutine(&ComboGetSelLength),
       u"procedure SetSelLength(Value: Integer);", HostRoutine(&ComboSetSelLength),
       u"property SelLength: Integer read GetSelLength write SetSelLength;");
  Prop(c, u"function GetSelStart: Integer;", HostRoutine(&ComboGetSelStart),
       u"procedure SetSelStart(Value: Integer);", HostRoutine(&ComboSetSelStart),
       u"property SelStart: Integer read GetSelStart write SetSelStart;");
  Prop(c, u"function GetSelText: string;", HostRoutine(&ComboGetSelText),
       u"procedure SetSelText(const Value: string);", HostRoutine(&ComboSetSelText),
       u"property SelText: string read GetSelText write SetSelText;");

  // After this call c still means TCustomComboBox; a member meant for TComboBox alone would need
  // the returned class.
  ControlClass<TComboBox>(ns);

  c = ControlClass<TCustomEdit>(ns);
  RegisterMethod(c, u"procedure Clear; virtual;", HostMethod(&TCustomEdit::Clear));
  RegisterMethod(c, u"procedure ClearSelection;", HostMethod(&TCustomEdit::ClearSelection));
  RegisterMethod(c, u"procedure CopyToClipboard;", HostMethod(&TCustomEdit::CopyToClipboard));
  RegisterMethod(c, u"procedure CutToClipboard;", HostMethod(&TCustomEdit::CutToClipboard));
  RegisterMethod(c, u"procedure DefaultHandler(var Message); override;", HostRoutine(&ControlDefaultHandler), true);
  RegisterMethod(c, u"procedure PasteFromClipboard;", HostMethod(&TCustomEdit::PasteFromClipboard));
  // The script declaration says PChar, while the adapter takes a String reference that it fills,
  // and the function result carries the count.
  RegisterMethod(c, u"function GetSelTextBuf(Buffer: PChar; BufSize: Integer): Integer; virtual;",
                 HostRoutine(&EditGetSelTextBuf), true);
  RegisterMethod(c, u"procedure SelectAll;", HostMethod(&TCustomEdit::SelectAll));
  RegisterMethod(c, u"procedure SetSelTextBuf(Buffer: PChar);", HostRoutine(&EditSetSelTextBuf), true);
  Prop(c, u"function GetModified: Boolean;", HostRoutine(&EditGetModified), u"procedure SetModified(Value: Boolean);",
       HostRoutine(&EditSetModified), u"property Modified: Boolean read GetModified write SetModified;");
  // The script names repeat those of the combo box, but they are registered on another class and
  // bound to the Edit adapters, which cast to TCustomEdit.
  Prop(c, u"function GetSelLength: Integer;", HostRoutine(&EditGetSelLength),
       u"procedure SetSelLength(Value: Integer);", HostRoutine(&EditSetSelLength),
       u"property SelLength: Integer read GetSelLength write SetSelLength;");
  Prop(c, u"function GetSelStart: Integer;", HostRoutine(&EditGetSelStart),
       u"procedure SetSelStart(Value: Integer);", HostRoutine(&EditSetSelStart),
       u"property SelStart: Integer read GetSelStart write SetSelStart;");

  ControlClass<TEdit>(ns);
  ControlClass<TCustomMemo>(ns);
  ControlClass<TMemo>(ns);
  ControlClass<TRadioButton>(ns);

  c = ControlClass<TCustomListBox>(ns);
  RegisterMethod(c, u"procedure Clear;", HostMethod(&TCustomListBox::Clear));
  RegisterMethod(c, u"function ItemAtPos(Pos: TPoint; Existing: Boolean): Integer;",
                 HostMethod(&TCustomListBox::ItemAtPos));
  RegisterMethod(c, u"function ItemRect(Index: Integer): TRect;", HostMethod(&TCustomListBox::ItemRect));
  Prop(c, u"function GetCanvas: TCanvas;", HostRoutine(&ListGetCanvas), nullptr, nullptr,
       u"property Canvas: TCanvas read GetCanvas;");
  Prop(c, u"function GetItems: TStrings;", HostRoutine(&ListGetItems), u"procedure SetItems(Value: TStrings);",
       HostRoutine(&ListSetItems), u"property Items: TStrings read GetItems write SetItems;");
  Prop(c, u"function GetItemIndex: Integer;", HostRoutine(&ListGetItemIndex),
       u"procedure SetItemIndex(Value: Integer);", HostRoutine(&ListSetItemIndex),
       u"property ItemIndex: Integer read GetItemIndex write SetItemIndex;");
  Prop(c, u"function GetSelCount: Integer;", HostRoutine(&ListGetSelCount), nullptr, nullptr,
       u"property SelCount: Integer read GetSelCount;");
  // The index comes first in both accessors and the new value last, matching the parameter order
  // of ListGetSelected and ListSetSelected.
  Prop(c, u"function GetSelected(Index: Integer): Boolean;", HostRoutine(&ListGetSelected),
       u"procedure SetSelected(Index: Integer; Value: Boolean);", HostRoutine(&ListSetSelected),
       u"property Selected[Index: Integer]: Boolean read GetSelected write SetSelected;");
  Prop(c, u"function GetTopIndex: Integer;", HostRoutine(&ListGetTopIndex), u"procedure SetTopIndex(Value: Integer);",
       HostRoutine(&ListSetTopIndex), u"property TopIndex: Integer read GetTopIndex write SetTopIndex;");

  c = ControlClass<TListBox>(ns);
  // TListBox gets its own getter, bound through TListBox rather than TCustomListBox, and this
  // declaration has no write clause.
  Prop(c, u"function GetItemIndex: Integer;", HostRoutine(&ListBoxGetItemIndex), nullptr, nullptr,
       u"property ItemIndex: Integer read GetItemIndex;");

  c = ControlClass<TScrollBar>(ns);
  RegisterMethod(c, u"procedure SetParams(APosition, AMin, AMax: Integer);", HostMethod(&TScrollBar::SetParams));

  // From here on the classes gain only a type and a constructor, and c remains on TScrollBar.
  ControlClass<TCustomGroupBox>(ns);
  ControlClass<TGroupBox>(ns);
  ControlClass<TCustomLabel>(ns);
  ControlClass<TLabel>(ns);
  ControlClass<TStaticText>(ns);
}
