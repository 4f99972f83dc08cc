/*
 * Keeps the registry of host definitions (classes, routines, properties, constants, records and so
 * on) and carries them into scripters. The Add functions fill a definition list that stores the
 * items in order, with side indexes by position for lookups. Import then adds a member for a
 * definition to the class record of its owner in one scripter, importing the owner first where
 * needed; record fields instead expect their record to be there. The rest serves running scripts:
 * parameters and call frames for standard routines, and script objects that hold or view the bytes
 * of host records. The process-wide list must be created before registration, and record lookups
 * by class id go through it.
 */
#include "script/host/ZEL_DEFINITIONS.h"

#include <cstring>

#include "script/core/BASE_LOOKUPS.h"
#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/objects/ZEL_INTERFACES.h"
#include "script/scripter/ZEL_SCRIPTER.h"

ZEL_IMPLEMENT_CLASS(TZELDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELClassDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELMethodDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELPropertyDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELVariableDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELObjectDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELVirtualObjectDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELInterfaceVarDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELRecordFieldDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELConstantDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELRTTITypeDefinition, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELDefinitionList, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELParameter, u"ZEL_DEFINITIONS")
ZEL_IMPLEMENT_CLASS(TZELMethodBody, u"ZEL_DEFINITIONS")

TZELDefinitionList* GlobalDefinitions = nullptr;
Integer StandardDefinitionCount = 0;
// Lines of the form Name=TYPE. AddRTTIType adds one for an integer type it registers, such as
// "TMyInt=INTEGER".
TStringList* TypeAliases = nullptr;
TStringList* OpenArrayRoutines = nullptr;
TStringList* UnresolvedTypeNames = nullptr;

// A second call does nothing while the list exists, so definitions already registered survive it.
void CreateGlobalDefinitions() {
  if (GlobalDefinitions) return;
  GlobalDefinitions = new TZELDefinitionList(true);
  // Entry 0 is held by a nameless constant that no lookup finds: an imported
  // definition is named by minus its index, and id 0 means none.
  GlobalDefinitions->AddConstant(String(), Variant(), nullptr);
  TypeAliases = new TStringList();
  OpenArrayRoutines = new TStringList();
  UnresolvedTypeNames = new TStringList();
  StandardDefinitionCount = 0;
}

// Every pointer is set back to nullptr because other code tests it: CreateGlobalDefinitions builds
// anew only when the list is gone, and HostRecordDefinition, DeclaredHostRecord and GuidOfValue
// answer "none" without one. Definition pointers taken from the list earlier must not be used
// after this.
void FreeGlobalDefinitions() {
  delete GlobalDefinitions;
  GlobalDefinitions = nullptr;
  delete TypeAliases;
  TypeAliases = nullptr;
  delete OpenArrayRoutines;
  OpenArrayRoutines = nullptr;
  delete UnresolvedTypeNames;
  UnresolvedTypeNames = nullptr;
  StandardDefinitionCount = 0;
}

// The text form is 38 characters in lower case, braces included, which GuidOfText reads back. The
// first two bytes of D4 form the fourth group and the other six the last one.
String GuidText(const TGUID& G) {
  return LowerCase(Format(u"{%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}",
                {Integer(G.D1), Integer(G.D2), Integer(G.D3), Integer(G.D4[0]), Integer(G.D4[1]), Integer(G.D4[2]),
                 Integer(G.D4[3]), Integer(G.D4[4]), Integer(G.D4[5]), Integer(G.D4[6]), Integer(G.D4[7])}));
}

namespace {

// The value of one hexadecimal digit in either case, or -1 for any other character, which
// GuidOfText uses as its refusal sign.
Integer HexDigit(Char Ch) {
  if (Ch >= u'0' && Ch <= u'9') return Ch - u'0';
  if (Ch >= u'a' && Ch <= u'f') return Ch - u'a' + 10;
  if (Ch >= u'A' && Ch <= u'F') return Ch - u'A' + 10;
  return -1;
}

}  // namespace

// Accepts only the braced form of 38 characters: two braces, 32 digits and four dashes. G is
// written only after the whole text has passed, so a refused text leaves it unchanged.
bool GuidOfText(const String& T, TGUID& G) {
  if (T.size() != 38 || T[0] != u'{' || T[37] != u'}') return false;
  std::uint8_t b[16];
  Integer n = 0;
  for (size_t i = 1; i < 37;) {
    if (T[i] == u'-') {
      // Dashes may stand only at these four positions. None can be missing either: the 36
      // characters between the braces would then hold more than 32 digits, and the n >= 16 test
      // below refuses the seventeenth byte.
      if (i != 9 && i != 14 && i != 19 && i != 24) return false;
      ++i;
      continue;
    }
    // Digits are taken in pairs. A pair cut by a dash or by the closing brace gives -1 for its
    // second digit and is refused.
    const Integer hi = HexDigit(T[i]), lo = i + 1 < 37 ? HexDigit(T[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n >= 16) return false;
    b[n++] = std::uint8_t(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return false;
  // The bytes are in text order, so the first three fields are put together from the high byte
  // down, whatever the byte order of the machine. A text starting {12345678-9ABC gives D1 =
  // 0x12345678 and D2 = 0x9ABC; the last eight bytes are taken as written.
  G.D1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  G.D2 = std::uint16_t(b[4] << 8 | b[5]);
  G.D3 = std::uint16_t(b[6] << 8 | b[7]);
  for (Integer k = 0; k < 8; ++k) G.D4[k] = b[8 + k];
  return true;
}

namespace {

String OwnerFullName(const TZELDefinition* D) { return D ? D->FullName() : String(u"nil"); }


// The member id a definition is imported under: its host id for the
// process-wide list; for a scripter's own list, a symbol of the scripter whose
// value holds minus the definition's Index.
Integer ImportedId(TZELDefinition& D, TZelScripter& S, Integer SymbolKind) {
  // A definition at Index 57 of the process-wide list is imported as id -57. From a scripter's own
  // list it gets a new symbol instead, whose value is -57, since the bare negative id would name
  // entry 57 of the process-wide list. A definition in no list is treated like a process-wide one.
  if (D.List == GlobalDefinitions || !D.List) return -D.Index;
  TZELSymbolTable& T = *S.SymbolTable();
  Integer id = T.AddValue(Variant(-D.Index), true);
  T.SetName(id, D.Name);
  T.SetKind(id, SymbolKind);
  return id;
}

// The record for definitions without an owner. It is made on first use, so an import does not
// depend on the namespace having been set up before.
TZELClassRec* GlobalNamespaceRec(TZelScripter& S) {
  TZELClassRec* rec = S.ClassRecOf(TZELSymbolTable::NonameNamespaceId);
  if (!rec) {
    rec = S.ClassList().Add(TZELSymbolTable::NonameNamespaceId);
    rec->Name = u"NonameNamespace";
    rec->Flags = dfStatic;
  }
  return rec;
}

// The class record that receives an imported definition.
TZELClassRec* HolderOf(TZELDefinition& D, TZelScripter& S) {
  // An owner the scripter does not know yet is imported here, and its own Import comes back to
  // this function for the next owner outwards, so a chain of nested owners is built from the
  // outside in. Records are looked up by the plain name, not the full one.
  if (!D.Owner) return GlobalNamespaceRec(S);
  TZELClassRec* rec = S.ClassList().FindByName(D.Owner->Name);
  if (!rec) {
    D.Owner->Import(S);
    rec = S.ClassList().FindByName(D.Owner->Name);
  }
  if (!rec) RaiseScriptFailure(errClassNotImported, {D.Owner->Name});
  return rec;
}

// Names compare without regard to case, as the script language does.
bool NameMatches(const TZELDefinition* D, const String& Name) { return SameText(D->Name, Name); }

}  // namespace

// Owners come first, joined by dots: a method M of class C in namespace N is N.C.M.
String TZELDefinition::FullName() const { return Owner ? Owner->FullName() + u"." + Name : Name; }

void TZELDefinition::Import(TZelScripter&) {}

// ---- classes -----------------------------------------------------------------

const std::vector<String>& TZELClassDefinition::OwnerPath() {
  // The names of the enclosing classes, outermost first and without this class itself: for C
  // inside B inside A the path is A, B. It is built once and kept, so the Owner links must be
  // final before the first call.
  if (!FHasOwnerPath) {
    for (const TZELClassDefinition* o = Owner; o; o = o->Owner) FOwnerPath.insert(FOwnerPath.begin(), o->Name);
    FHasOwnerPath = true;
  }
  return FOwnerPath;
}

String TZELClassDefinition::DumpLine() const {
  return u"Class =" + FullName() + u" Ancestor =" + OwnerFullName(Ancestor) + u" Index =" + IntToStr(Index);
}

void TZELClassDefinition::Import(TZelScripter& S) {
  // One record per name and scripter: once a class of this name is known, the import does nothing.
  // This also makes repeated imports harmless, for instance when several members ask for the same
  // owner.
  if (S.ClassList().FindByName(Name)) return;
  TZELClassRec* holder = HolderOf(*this, S);
  const Integer id = ImportedId(*this, S, KindTYPE);
  TZELClassRec* rec = S.ClassList().Add(id);
  rec->Name = Name;
  rec->Kind = ClassKind;
  rec->Flags = Flags;
  // The ancestor is noted by name only and is not imported here. A class without an owner names
  // the global namespace as its owner, matching the record HolderOf returned.
  rec->AncestorName = Ancestor ? Ancestor->Name : String();
  rec->OwnerName = Owner ? Owner->Name : String(u"NonameNamespace");
  holder->AddMember(id, Name, Flags);
}

// ---- methods -----------------------------------------------------------------

TZELMethodDefinition* TZELMethodDefinition::Clone() const {
  // The copy shares the List pointer but is not appended to that list, so the list neither finds
  // it nor deletes it; it belongs to the caller.
  auto* m = new TZELMethodDefinition();
  m->Kind = dkMethod;
  m->Name = Name;
  m->Owner = Owner;
  m->List = List;
  m->ParamCount = ParamCount;
  m->Callback = Callback;
  m->HostClass = HostClass;
  m->Address = Address;
  m->CallConv = CallConv;
  m->Header = Header;
  m->MethodKind = MethodKind;
  m->IsWrapper = IsWrapper;
  m->HasSelfParam = HasSelfParam;
  m->IsRoutine = IsRoutine;
  m->ParamTypes = ParamTypes;
  m->ParamArrayKinds = ParamArrayKinds;
  m->ParamRecordSizes = ParamRecordSizes;
  m->ParamTypeNames = ParamTypeNames;
  m->ParamNames = ParamNames;
  m->ParamByRef = ParamByRef;
  m->Invoker = Invoker;
  return m;
}

String TZELMethodDefinition::DumpLine() const { return u"Method =" + FullName() + u" Index =" + IntToStr(Index); }

void TZELMethodDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  holder->AddMember(ImportedId(*this, S, KindSUB), Name, Flags);
}

String TZELPropertyDefinition::DumpLine() const {
  return u"Property =" + FullName() + u" Index =" + IntToStr(Index);
}

void TZELPropertyDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  // The parameter count of the new member is the number of index groups, so an indexed property
  // can be told from a plain one in the class record.
  holder->AddMember(ImportedId(*this, S, KindPROP), Name, Flags).ParamCount = IndexGroupCount;
}

String TZELVariableDefinition::DumpLine() const {
  return u"Variable =" + FullName() + u" Index =" + IntToStr(Index);
}

void TZELVariableDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  holder->AddMember(ImportedId(*this, S, KindHVAR), Name, Flags);
}

String TZELObjectDefinition::DumpLine() const { return u"Object =" + FullName() + u" Index =" + IntToStr(Index); }

void TZELObjectDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  holder->AddMember(ImportedId(*this, S, KindHOBJECT), Name, Flags);
}

String TZELVirtualObjectDefinition::DumpLine() const {
  return u"Virtual Object =" + FullName() + u" Index =" + IntToStr(Index);
}

void TZELVirtualObjectDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  TZELScriptObject* o = ValueToObject(Value);
  // The script object made by an earlier import is used again only if it is alive in this
  // scripter's heap and still stands for this definition. Value may hold an object of another
  // scripter or one already freed, so IsAlive must be asked before Instance is read.
  if (!o || !S.ScriptObjects().IsAlive(o) || o->Instance != this) {
    o = S.ScriptObjects().NewObject(nullptr, 0);
    o->Instance = this;
    Value = o->ToValue();
  }
  holder->AddMember(ImportedId(*this, S, KindHOBJECT), Name, Flags);
}

String TZELInterfaceVarDefinition::DumpLine() const {
  return u"InterfaceVar =" + FullName() + u" Index =" + IntToStr(Index);
}

String TZELRecordFieldDefinition::DumpLine() const {
  return u"RecordField =" + Name + u" Type =" + FieldTypeName + u" Offset =" + IntToStr(Offset) + u" Index =" +
         IntToStr(Index);
}

void TZELRecordFieldDefinition::Import(TZelScripter& S) {
  // Unlike the other imports this one does not bring in its owner: the record type must have been
  // imported before its fields, or the import fails.
  TZELClassRec* holder = Owner ? S.ClassList().FindByName(Owner->Name) : nullptr;
  if (!holder) RaiseScriptFailure(errClassNotImported, {Owner ? Owner->Name : String()});
  holder->AddMember(ImportedId(*this, S, KindVAR), Name, Flags);
}

namespace {

// The registered record type a field of record type names.
TZELClassDefinition* FieldRecordType(const TZELRecordFieldDefinition& F) {
  // The lookup goes through the list the field belongs to and insists on a record with a known
  // size, because callers copy RecordSize bytes on the strength of it.
  TZELClassDefinition* d = F.List ? F.List->FindClass(F.FieldTypeName) : nullptr;
  if (!d || d->ClassKind != 2 || d->RecordSize < 0) RaiseScriptFailure(errClassNotFound, {F.FieldTypeName});
  return d;
}

}  // namespace

void TZELRecordFieldDefinition::ReadFrom(TZelScripter& S, const void* Base, Variant& V) const {
  // Base is the start of the record's bytes and the field lies Offset bytes further on. A field
  // that is itself a record comes back as a new object with its own copy of the bytes;
  // ReadHostRecordField handles that case itself to give a view instead.
  const void* at = static_cast<const Byte*>(Base) + Offset;
  if (FieldTypeId == typeRECORD) {
    V = NewHostRecord(S, *FieldRecordType(*this), at)->ToValue();
    return;
  }
  V.Clear();
  NativeToVariant(&S, at, FieldTypeId, V, FieldTypeName);
}

void TZELRecordFieldDefinition::WriteTo(TZelScripter& S, void* Base, const Variant& V) const {
  void* at = static_cast<Byte*>(Base) + Offset;
  // A nested record is written as a block of bytes, and HostRecordBytes refuses a value that does
  // not fit the record type. Other fields are converted to the native form of their type.
  if (FieldTypeId == typeRECORD) return HostRecordBytes(S, *FieldRecordType(*this), V, at);
  VariantToNative(&S, at, V, FieldTypeId);
}

String TZELConstantDefinition::DumpLine() const {
  String line = u"Constant =" + FullName() + u" Index =" + IntToStr(Index);
  // An undefined value has no text to print, so the line ends here and leaves out the owner.
  if (IsUndefined(Value)) return line + u" Value = Undefined";
  return line + u" Value =" + VarToStr(Value) + u" Owner =" + (Owner ? Owner->Name : String());
}

void TZELConstantDefinition::Import(TZelScripter& S) {
  TZELClassRec* holder = HolderOf(*this, S);
  holder->AddMember(ImportedId(*this, S, KindHCONST), Name, Flags);
}

String TZELRTTITypeDefinition::DumpLine() const {
  return u"RTTIType =" + (TypeInfo ? TypeInfo->Name : String()) + u" Index =" + IntToStr(Index);
}

// ---- the list ------------------------------------------------------------------

template <class T>
T* TZELDefinitionList::Append(T* D) {
  // Each Add function ends here, and here the list takes ownership, since Clear deletes what
  // FItems holds. The indexes store positions in FItems, not definition Index values, so items
  // must not be removed or reordered one by one. Kind, Owner and Name must be set before the call,
  // as the indexes are chosen by the first two.
  D->List = this;
  D->Index = NextIndex();
  FItems.push_back(D);
  LookupsChanged();
  const Integer pos = Count() - 1;
  // Classes and RTTI types share one index, so each lookup that walks it has to check which of the
  // two an entry is.
  if (D->Kind == dkClass || D->Kind == dkRTTIType) ClassIndex.Add(pos);
  if (D->Kind == dkConstant) ConstantIndex.Add(pos);
  FByOwner[D->Owner].push_back(pos);
  return D;
}

TZELDefinition* TZELDefinitionList::AppendAny(TZELDefinition* D) { return Append(D); }

// The indexes hold positions in FItems and FByOwner is keyed by owner pointers that have just been
// deleted, so all of them must be emptied together with the items.
void TZELDefinitionList::Clear() {
  for (TZELDefinition* d : FItems) delete d;
  FItems.clear();
  LookupsChanged();
  ClassIndex.Clear();
  ConstantIndex.Clear();
  FByOwner.clear();
  LastDefinitionIndex = -1;
}

TZELClassDefinition* TZELDefinitionList::AddNamespace(const String& Name, TZELClassDefinition* Owner) {
  // Asking for a namespace that exists returns it, so several registration units can add to the
  // same one. Any class definition of that name and owner counts as found.
  if (auto* d = static_cast<TZELClassDefinition*>(FindDefinition(Name, dkClass, Owner))) return d;
  auto* d = new TZELClassDefinition();
  d->Name = Name;
  d->Owner = Owner;
  d->Flags = dfStatic;
  return Append(d);
}

TZELClassDefinition* TZELDefinitionList::AddClassDef(const String& Name, TZELClassDefinition* Owner,
                                                     TZELClassDefinition* Ancestor, TZELStdRoutine ReaderProc,
                                                     TZELStdRoutine WriterProc) {
  // A class registered again keeps its definition and its first ancestor; the Ancestor argument
  // counts only for a new one. Pointers other definitions hold to it therefore stay valid.
  auto* d = static_cast<TZELClassDefinition*>(FindDefinition(Name, dkClass, Owner));
  if (!d) {
    d = new TZELClassDefinition();
    d->Name = Name;
    d->Owner = Owner;
    d->Ancestor = Ancestor;
    Append(d);
  }
  // The host class is dropped even for an existing definition, and AddClass sets it again after
  // this call. The element accessors are nameless routines owned by the class, reached through the
  // two pointers and not by name.
  d->HostClass = nullptr;
  if (ReaderProc) d->ElementReader = AddStdRoutine(String(), ReaderProc, true, d, -1);
  if (WriterProc) d->ElementWriter = AddStdRoutine(String(), WriterProc, true, d, -1);
  return d;
}

TZELClassDefinition* TZELDefinitionList::AddClass(TClass HostClass, TZELClassDefinition* Owner) {
  // Registers the whole chain of host ancestors first, by recursion, until it meets one already
  // known or the root. Ancestors added this way go to the global namespace, whatever Owner the
  // class itself gets.
  if (!HostClass) return nullptr;
  TZELClassDefinition* ancestor = nullptr;
  if (TClass parent = HostClass->Parent) {
    ancestor = FindClassByHost(parent);
    if (!ancestor) ancestor = AddClass(parent, nullptr);
  }
  TZELClassDefinition* d = AddClassDef(String(HostClass->Name), Owner, ancestor);
  d->HostClass = HostClass;
  // A definition made earlier without an ancestor gets it now; one that is already set is left
  // alone.
  if (!d->Ancestor) d->Ancestor = ancestor;
  return d;
}

TZELMethodDefinition* TZELDefinitionList::AddStdRoutine(const String& Name, TZELStdRoutine Callback, bool IsStatic,
                                                        TZELClassDefinition* Owner, Integer ParamCount) {
  // No check for an existing routine is made, so overloads can stand side by side under one name.
  // FindAll returns all of them in registration order, while FindDefinition returns the first.
  auto* d = new TZELMethodDefinition();
  d->Kind = dkMethod;
  d->Name = Name;
  d->Owner = Owner;
  d->Callback = Callback;
  d->ParamCount = ParamCount;
  d->IsRoutine = true;
  if (IsStatic) d->Flags |= dfStatic;
  return Append(d);
}

TZELMethodDefinition* TZELDefinitionList::AddMethod(const String& Name, TZELClassDefinition* Owner,
                                                    Integer ParamCount, Byte MethodKind, void* Address) {
  auto* d = new TZELMethodDefinition();
  d->Kind = dkMethod;
  d->Name = Name;
  d->Owner = Owner;
  d->ParamCount = ParamCount;
  d->MethodKind = MethodKind;
  d->Address = Address;
  // The host class is copied from the owner at this moment, so the owner must have its HostClass
  // before its methods are added. The same holds in AddProperty.
  d->HostClass = Owner ? Owner->HostClass : nullptr;
  return Append(d);
}

TZELMethodDefinition* TZELDefinitionList::AddInterfaceMethod(const String& Name, TZELClassDefinition* Owner,
                                                             const TGUID& Guid, Integer Slot) {
  // An unknown interface is refused before anything joins the list.
  TZELClassDefinition* intf = Slot == -1 ? FindInterface(Guid) : nullptr;
  if (Slot == -1 && !intf) RaiseScriptFailure(errInterfaceNotImported, {GuidText(Guid)});
  TZELMethodDefinition* d = AddMethod(Name, Owner, 0, 5);
  d->IsInterfaceMethod = true;
  d->InterfaceGuid = Guid;
  if (Slot != -1) {
    d->InterfaceSlot = Slot;
    return d;
  }
  // The methods of the interface and of its ancestors, counted after each
  // interface's own definition: the new method is the last of them.
  Integer count = 0;
  // The new method was appended above, so it counts itself. If the ancestors have 3 methods
  // registered and this is the second of the interface's own, the count is 5, and that is its
  // slot. Methods must therefore be registered in the order of the interface's table, ancestors
  // first.
  for (TZELClassDefinition* i = intf; i; i = i->Ancestor) {
    const TGUID& g = i->Guid;
    for (Integer k = i->Index + 1; k < Count(); ++k) {
      auto* m = dynamic_cast<TZELMethodDefinition*>(FItems[size_t(k)]);
      if (m && m->IsInterfaceMethod && SameGuid(m->InterfaceGuid, g)) ++count;
    }
  }
  d->InterfaceSlot = count;
  return d;
}

TZELPropertyDefinition* TZELDefinitionList::AddProperty(const String& Name, TZELClassDefinition* Owner,
                                                        const String& TypeName, TZELMethodDefinition* Reader,
                                                        TZELMethodDefinition* Writer, Integer IndexGroupCount) {
  // A property read through a window-procedure accessor is not registered.
  if (Reader && SameText(Reader->TypeName, u"TWndMethod")) return nullptr;
  auto* d = new TZELPropertyDefinition();
  d->Kind = dkProperty;
  d->Name = Name;
  d->Owner = Owner;
  d->PropTypeName = TypeName;
  d->ReadMethod = Reader;
  d->WriteMethod = Writer;
  d->IndexGroupCount = IndexGroupCount;
  d->HostClass = Owner ? Owner->HostClass : nullptr;
  return Append(d);
}

TZELClassDefinition* TZELDefinitionList::AddRecordType(const String& Name, Integer Size, TZELClassDefinition* Owner) {
  // A negative size is refused because the rest of the code reads one as "not a host record".
  if (Size < 0) RaiseScriptFailure(errIncompatibleTypes);
  TZELClassDefinition* d = AddClassDef(Name, Owner, nullptr);
  d->ClassKind = 2;
  d->RecordSize = Size;
  return d;
}

TZELRecordFieldDefinition* TZELDefinitionList::AddRecordField(TZELClassDefinition* Record, const String& FieldName,
                                                              Integer Offset, const String& TypeName) {
  if (!Record || Record->ClassKind != 2) RaiseScriptFailure(errClassNotFound, {TypeName});
  String type = TypeName;
  // An alias is replaced before the type is looked up, and the field keeps the replaced name. A
  // registered class or RTTI type of that name then takes precedence over the built-in type id.
  const String alias = FindTypeAlias(type, true);
  if (!alias.empty()) type = alias;
  Integer id = TypeIdOf(UpperCase(type)), size = id >= 0 ? NativeSize(id) : 0;
  if (TZELClassDefinition* c = FindClass(type)) {
    // An enumeration takes the native enumeration size and a nested record its full byte size, so
    // the record type of a field must be registered before the field.
    if (c->ClassKind == 3) id = typeENUM, size = NativeSize(typeENUM);
    else if (c->ClassKind == 2) id = typeRECORD, size = c->RecordSize;
    else if (c->ClassKind == 6) id = typeARRAY;
  } else if (TZELRTTITypeDefinition* r = FindRTTITypeByName(type)) {
    id = r->EngineTypeId;
    size = NativeSize(id);
  }
  // The record's bytes are copied as they are, so a field must be plain data
  // that lies inside them: no strings, Variants, interfaces or arrays, which
  // hold references of their own.
  switch (id) {
    case typeSTRING: case typeWIDESTRING: case typeVARIANT: case typeOLEVARIANT: case typeINTERFACE:
    case typeARRAY: case typeDYNAMICARRAY:
      size = 0;
      break;
    default: break;
  }
  // The sum is taken in 64 bits so that a large offset cannot wrap round and pass. In a record of
  // 16 bytes a field of 4 bytes fits at offset 12 (12 + 4 = 16) but not at 13. A size of 0 marks
  // an unknown type or one ruled out above.
  if (size <= 0 || Offset < 0 || (Record->RecordSize >= 0 && Int64(Offset) + size > Record->RecordSize))
    RaiseScriptFailure(errIncompatibleTypesNamed, {Record->Name + u"." + FieldName, TypeName});
  auto* d = new TZELRecordFieldDefinition();
  d->Kind = dkRecordField;
  d->Name = FieldName;
  d->Owner = Record;
  d->FieldTypeName = type;
  d->FieldTypeId = id;
  d->Offset = Offset;
  return Append(d);
}

TZELObjectDefinition* TZELDefinitionList::AddObject(const String& Name, TObject* Instance,
                                                    TZELClassDefinition* Owner, TZelScripter* Scripter) {
  // Registering the same name and owner again only exchanges the instance, so the definition and
  // its Index stay as they were.
  auto* d = static_cast<TZELObjectDefinition*>(FindDefinition(Name, dkObject, Owner));
  if (d) {
    d->Instance = Instance;
  } else {
    d = new TZELObjectDefinition();
    d->Kind = dkObject;
    d->Name = Name;
    d->Owner = Owner;
    d->Instance = Instance;
    d->Flags = dfStatic;
    Append(d);
  }
  // A scripter that has reached ssRunning gets the definition at once, so that the running script
  // can see it. Before that state nothing is imported from here.
  if (Scripter && Scripter->State >= ssRunning) d->Import(*Scripter);
  return d;
}

TZELConstantDefinition* TZELDefinitionList::AddConstant(const String& Name, const Variant& Value,
                                                        TZELClassDefinition* Owner, bool IsStatic, Byte ConstKind,
                                                        TZelScripter* Scripter) {
  // A constant that exists under the same owner receives the new value and keeps its type, flags
  // and kind.
  auto* d = static_cast<TZELConstantDefinition*>(FindDefinition(Name, dkConstant, Owner));
  if (d) {
    d->SetValue(Value);
  } else {
    d = new TZELConstantDefinition();
    d->Kind = dkConstant;
    d->Name = Name;
    d->Owner = Owner;
    d->Value = Value;
    // The type follows from the kind of value. Values of other kinds, such as an empty Variant,
    // get type id 0 and no type name. The name is read from TypeTable, which must exist by the
    // time a typed constant is added.
    switch (Value.VType) {
      case varInteger: d->TypeId = typeINTEGER; break;
      case varByte: d->TypeId = typeBYTE; break;
      case varDouble: d->TypeId = typeDOUBLE; break;
      case varBoolean: d->TypeId = typeBOOLEAN; break;
      case varString: d->TypeId = typeSTRING; break;
      default: d->TypeId = 0; break;
    }
    if (d->TypeId > 0) d->TypeName = TypeTable->Strings(d->TypeId);
    if (IsStatic) d->Flags |= dfStatic;
    d->ConstKind = ConstKind;
    Append(d);
  }
  if (Scripter && Scripter->State >= ssRunning) d->Import(*Scripter);
  return d;
}

// Registers a host type from its type information, once per TypeInfo. Beyond the RTTI entry
// itself, enumerations, sets and interfaces also get a class definition, so that FindClass finds
// them by name.
TZELDefinition* TZELDefinitionList::AddRTTIType(PTypeInfo TypeInfo) {
  if (!TypeInfo) return nullptr;
  if (TZELRTTITypeDefinition* d = FindRTTIType(TypeInfo)) return d;
  auto* d = new TZELRTTITypeDefinition();
  d->Kind = dkRTTIType;
  d->Name = TypeInfo->Name;
  d->TypeInfo = TypeInfo;
  switch (TypeInfo->Kind) {
    case tkInteger: d->EngineTypeId = typeINTEGER; break;
    case tkChar: d->EngineTypeId = typeCHAR; break;
    case tkEnumeration: d->EngineTypeId = typeENUM; break;
    case tkFloat: d->EngineTypeId = typeDOUBLE; break;
    case tkString: d->EngineTypeId = typeSHORTSTRING; break;
    case tkSet: d->EngineTypeId = typeSET; break;
    case tkClass: d->EngineTypeId = typeCLASS; break;
    case tkMethod: d->EngineTypeId = typeMETHOD; break;
    case tkWChar: d->EngineTypeId = typeWIDECHAR; break;
    case tkLString: d->EngineTypeId = typeSTRING; break;
    case tkWString: d->EngineTypeId = typeWIDESTRING; break;
    case tkVariant: d->EngineTypeId = typeVARIANT; break;
    case tkInterface: d->EngineTypeId = typeINTERFACE; break;
    case tkInt64: d->EngineTypeId = typeINT64; break;
    default: d->EngineTypeId = typeVOID; break;
  }
  if (SameText(TypeInfo->Name, u"TDateTime")) d->EngineTypeId = typeDOUBLE;
  // The entry joins the list before its companions are made, so the lookup at the top already
  // finds this type during the nested calls below.
  Append(d);
  PTypeData td = GetTypeData(TypeInfo);
  switch (d->EngineTypeId) {
    case typeINTEGER:
      if (TypeAliases) TypeAliases->Add(TypeInfo->Name + u"=INTEGER");
      break;
    case typeENUM: {
      TZELClassDefinition* e = AddClassDef(TypeInfo->Name, nullptr, nullptr);
      e->ClassKind = 3;
      if (td) {
        // Each value is registered twice: once without an owner, for the bare name, and once under
        // the enumeration, for the qualified name. A range of 0 to 2 gives six constants. Where
        // two enumerations share a value name, the bare name takes the value registered last.
        for (Integer v = td->MinValue; v <= td->MaxValue; ++v)
          AddConstant(GetEnumName(TypeInfo, v), Variant(v), nullptr, true, 3);
        for (Integer v = td->MinValue; v <= td->MaxValue; ++v)
          AddConstant(GetEnumName(TypeInfo, v), Variant(v), e, true, 3);
      }
      break;
    }
    case typeSET: {
      // The element type goes first, so that the names of the set's elements are known as
      // constants.
      if (td && td->CompType) AddRTTIType(td->CompType);
      TZELClassDefinition* s = AddClassDef(TypeInfo->Name, nullptr, nullptr);
      s->IsSet = true;
      s->SetTypeInfo = TypeInfo;
      break;
    }
    case typeINTERFACE: {
      TZELClassDefinition* parent = nullptr;
      if (td && td->IntfParent) {
        parent = FindClass(td->IntfParent->Name);
        // The parent must be registered already to be linked. IInterface and IUnknown name the
        // same root interface, so the second name is tried when the first is not found.
        if (!parent && SameText(td->IntfParent->Name, u"IInterface")) parent = FindClass(u"IUnknown");
      }
      TZELClassDefinition* i = AddClassDef(TypeInfo->Name, nullptr, parent);
      i->IntfTypeInfo = TypeInfo;
      i->ClassKind = 4;
      if (td) i->Guid = td->Guid;
      break;
    }
    default: break;
  }
  return d;
}

TZELMethodDefinition* TZELDefinitionList::FindMethod(const String& ClassName, const String& Name) const {
  // The search runs from the newest definition back, so a later registration hides an earlier one
  // of the same name. Routines without an owner are not found here.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->Kind == dkMethod && NameMatches(*it, Name) && (*it)->Owner && SameText((*it)->Owner->Name, ClassName))
      return static_cast<TZELMethodDefinition*>(*it);
  return nullptr;
}

TZELDefinition* TZELDefinitionList::FindHostField(const String& Name) const {
  for (TZELDefinition* d : FItems)
    if (d->Kind == dkHostField && NameMatches(d, Name)) return d;
  return nullptr;
}

TZELClassDefinition* TZELDefinitionList::FindClassByHost(TClass HostClass) const {
  // The class lookups walk the index backwards, so the latest registration wins. This differs from
  // FindDefinition, which returns the earliest match.
  for (Integer i = ClassIndex.Count() - 1; i >= 0; --i) {
    TZELDefinition* d = FItems[size_t(ClassIndex.Items(i))];
    if (d->Kind == dkClass && static_cast<TZELClassDefinition*>(d)->HostClass == HostClass)
      return static_cast<TZELClassDefinition*>(d);
  }
  return nullptr;
}

TZELClassDefinition* TZELDefinitionList::FindInterface(const TGUID& Guid) const {
  for (Integer i = ClassIndex.Count() - 1; i >= 0; --i) {
    // The index also holds RTTI entries, and the cast filters them out.
    auto* d = dynamic_cast<TZELClassDefinition*>(FItems[size_t(ClassIndex.Items(i))]);
    if (d && d->ClassKind == 4 && SameGuid(d->Guid, Guid)) return d;
  }
  return nullptr;
}

TZELClassDefinition* TZELDefinitionList::FindClass(const String& Name) const {
  for (Integer i = ClassIndex.Count() - 1; i >= 0; --i) {
    TZELDefinition* d = FItems[size_t(ClassIndex.Items(i))];
    if (d->Kind == dkClass && NameMatches(d, Name)) return static_cast<TZELClassDefinition*>(d);
  }
  return nullptr;
}

TZELRTTITypeDefinition* TZELDefinitionList::FindRTTIType(PTypeInfo TypeInfo) const {
  for (Integer i = ClassIndex.Count() - 1; i >= 0; --i) {
    auto* d = dynamic_cast<TZELRTTITypeDefinition*>(FItems[size_t(ClassIndex.Items(i))]);
    if (d && d->TypeInfo == TypeInfo) return d;
  }
  return nullptr;
}

TZELRTTITypeDefinition* TZELDefinitionList::FindRTTITypeByName(const String& Name) const {
  for (Integer i = ClassIndex.Count() - 1; i >= 0; --i) {
    auto* d = dynamic_cast<TZELRTTITypeDefinition*>(FItems[size_t(ClassIndex.Items(i))]);
    if (d && d->TypeInfo && SameText(d->TypeInfo->Name, Name)) return d;
  }
  return nullptr;
}

std::vector<TZELDefinition*> TZELDefinitionList::FindAll(const String& Name, Integer Kind,
                                                         const TZELClassDefinition* Owner) const {
  std::vector<TZELDefinition*> found;
  auto matches = [&](TZELDefinition* d) { return d->Owner == Owner && NameMatches(d, Name); };
  // Owner is compared exactly, so nullptr means the global namespace and not "any owner". For
  // constants and classes the search stops at the first match, because registering a name again
  // updates the existing entry; other kinds can have overloads and return every match.
  if (Kind == dkConstant || Kind == dkClass) {
    const TZELIds& index = Kind == dkConstant ? ConstantIndex : ClassIndex;
    for (Integer i = 0; i < index.Count(); ++i) {
      TZELDefinition* d = FItems[size_t(index.Items(i))];
      if (d->Kind == Kind && matches(d)) {
        found.push_back(d);
        break;
      }
    }
    return found;
  }
  // Only the definitions of this owner are visited, in registration order, which spares a walk
  // over the whole list.
  auto owned = FByOwner.find(Owner);
  if (owned == FByOwner.end()) return found;
  for (Integer pos : owned->second) {
    TZELDefinition* d = FItems[size_t(pos)];
    if ((d->Kind == Kind || Kind == dkAny) && matches(d)) found.push_back(d);
  }
  return found;
}

TZELDefinition* TZELDefinitionList::FindDefinition(const String& Name, Integer Kind,
                                                   const TZELClassDefinition* Owner) const {
  auto all = FindAll(Name, Kind, Owner);
  return all.empty() ? nullptr : all.front();
}

TZELDefinition* TZELDefinitionList::FindByFullName(const String& FullName) const {
  for (TZELDefinition* d : FItems)
    if (SameText(d->FullName(), FullName)) return d;
  return nullptr;
}

TZELDefinition* TZELDefinitionList::GetRecordByIndex(Integer Index) const {
  // An item's Index normally equals its position, which makes this a direct access. Where they
  // differ the list is searched, and an index that nobody has raises an exception, so callers
  // never get nullptr.
  if (Index >= 0 && Index < Count() && FItems[size_t(Index)]->Index == Index) return FItems[size_t(Index)];
  for (TZELDefinition* d : FItems)
    if (d->Index == Index) return d;
  throw Exception(errErrorInGetRecordByIndex);
}

Integer TZELDefinitionList::SymbolKindOf(Integer Index) const {
  switch (GetRecordByIndex(Index)->Kind) {
    case dkClass: case dkRTTIType: return KindTYPE;
    case dkMethod: return KindSUB;
    case dkProperty: return KindPROP;
    case dkConstant: return KindCONST;
    default: return KindVAR;
  }
}

Integer TZELDefinitionList::ParamCountOf(Integer Index) const {
  TZELDefinition* d = GetRecordByIndex(Index);
  // A result of -1 means either that the definition is no method or that the routine was
  // registered with -1, as the element accessors are.
  return d->Kind == dkMethod ? static_cast<TZELMethodDefinition*>(d)->ParamCount : -1;
}

void TZELDefinitionList::DumpToStrings(TStrings* Lines) const {
  // Two lines per definition: its position, then its description, which shows its Index in most
  // kinds.
  for (Integer i = 0; i < Count(); ++i) {
    Lines->Add(IntToStr(i));
    Lines->Add(FItems[size_t(i)]->DumpLine());
  }
}

void TZELDefinitionList::DumpToFile(const String& FileName) const {
  auto lines = std::make_unique<TStringList>();
  DumpToStrings(lines.get());
  lines->SaveToFile(FileName);
}

// ---- call frames of standard routines ------------------------------------------

Variant TZELParameter::AsVariant() const { return Value ? *Dereference(Value) : Variant(); }

void TZELParameter::SetAsVariant(const Variant& V) {
  if (!Value) return;
  *Dereference(Value) = V;
  // The tag is taken behind a reference, so it names the type of the value and not the fact that V
  // was a reference.
  TypeTag = Dereference(&V)->VType;
}

String TZELParameter::AsString() const {
  Variant v = AsVariant();
  return Scripter ? Scripter->ValueToText(v) : VarToStr(v);
}

void TZELParameter::SetAsString(const String& S) {
  if (!Value) return;
  *Dereference(Value) = Variant(S);
  TypeTag = varString;
}

Integer TZELParameter::AsInteger() const {
  Variant v = AsVariant();
  // An undefined value counts as 0 and raises no conversion error.
  return IsUndefined(v) ? 0 : VarToInt(v);
}

void TZELParameter::SetAsInteger(Integer I) {
  if (Value) *Dereference(Value) = Variant(I);
}

void TZELParameter::SetAsBoolean(bool B) {
  if (!Value) return;
  *Dereference(Value) = Variant(B);
  TypeTag = varBoolean;
}

TObject* TZELParameter::AsObject() {
  Variant v = AsVariant();
  TypeTag = varScriptObject;
  if (IsUndefined(v)) return nullptr;
  void* p = nullptr;
  if (v.VType == varScriptObject) {
    // A script object stands for its host instance.
    auto* o = static_cast<TObject*>(v.VPointer);
    p = o;
    if (auto* so = dynamic_cast<class TZELScriptObject*>(o)) p = so->Instance;
  } else {
    // Any other value is taken as the number of an address, with 0 as nil. The number may be
    // anything, which is why the check below comes before the pointer is used as an object.
    const Int64 raw = VarToInt64(v);
    if (raw == 0) return nullptr;
    p = reinterpret_cast<void*>(static_cast<std::uintptr_t>(raw));
  }
  // Only an object the platform knows to be alive is handed on.
  if (!p) return nullptr;
  if (!IsObjectInstance(p)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  return static_cast<TObject*>(p);
}

void TZELParameter::Clear() {
  Value = nullptr;
  TypeTag = 0;
}

TZELMethodBody::TZELMethodBody(TZELBaseScripter* AScripter) : Result(AScripter), Scripter(AScripter) {
  // The parameters are held by pointer, so a reference returned by Param stays valid when the
  // vector grows later.
  for (Integer i = 0; i < InitialParams; ++i) FParams.push_back(std::make_unique<TZELParameter>(AScripter));
}

void TZELMethodBody::Reset() {
  // Only the result and the self reference are cleared. Parameters keep their last binding until
  // they are bound again.
  Result.Clear();
  SelfRef = nullptr;
}

TZELParameter& TZELMethodBody::Param(Integer I) {
  if (I < 0) RaiseScriptFailure(errInternalError);
  // The list grows in steps that leave room to spare: with 10 parameters present, asking for
  // number 12 extends it to 22, so numbers 13 to 21 need no further growth.
  if (I >= Integer(FParams.size()))
    while (Integer(FParams.size()) < I + 10) FParams.push_back(std::make_unique<TZELParameter>(Scripter));
  return *FParams[size_t(I)];
}

// ---- host records seen from scripts -------------------------------------------

TZELClassDefinition* HostRecordDefinition(const TZELClassRec* C) {
  // Host classes have negative ids, so id -57 leads to entry 57. Ids of 0 and above belong to
  // other classes and are refused, and so is an id beyond the end of the list. RecordSize must be
  // known, as callers copy that many bytes.
  if (!C || C->Kind != 2 || C->Id >= 0 || !GlobalDefinitions || -C->Id >= GlobalDefinitions->Count()) return nullptr;
  auto* d = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(-C->Id));
  return d && d->ClassKind == 2 && d->RecordSize >= 0 ? d : nullptr;
}

namespace {

// Whether O's bytes can be read: O is alive and, for a view, so is each record
// it lies in.
bool RecordDataAlive(TZelScripter& S, const TZELScriptObject* O) {
  // Follows the owners from a view outwards: for a view of R.Inner.Sub it checks Sub, then Inner,
  // then R. The depth limit ends the walk should the links ever form a ring, and the answer is
  // then "not alive".
  for (Integer depth = 0; O && depth < 1000; ++depth) {
    if (!S.ScriptObjects().IsAlive(O) || !O->Data) return false;
    if (!O->DataOwner) return true;
    // The serial number tells the original owner from another object that has since taken its
    // address; being alive alone would not prove that these are the same bytes.
    if (!S.ScriptObjects().IsAlive(O->DataOwner) || O->DataOwner->Serial() != O->DataOwnerSerial) return false;
    O = O->DataOwner;
  }
  return false;
}

}  // namespace

TZELClassDefinition* HostRecordOfValue(TZelScripter& S, const Variant& V) {
  TZELScriptObject* o = ValueToObject(V);
  // Liveness is settled before ClassRec is read, since the object may have been freed already.
  if (!o || !RecordDataAlive(S, o)) return nullptr;
  return HostRecordDefinition(o->ClassRec);
}

bool InitHostRecord(TZELScriptObject& O) {
  TZELClassDefinition* d = HostRecordDefinition(O.ClassRec);
  // False means that O is not of a host record class, and nothing was changed. Data that is
  // present is kept, so calling this twice does no harm.
  if (!d) return false;
  // An empty record still has a block, so that its object counts as one with data.
  if (!O.Data) O.AllocateData(d->RecordSize > 0 ? d->RecordSize : 1);
  return true;
}

namespace {

// A new collectable object of the record class of Def, without data.
TZELScriptObject* NewRecordObject(TZelScripter& S, TZELClassDefinition& Def) {
  // A record type of the process-wide list is imported on first use, so a host function can return
  // a record the script never mentioned. A type from another list is not imported here.
  TZELClassRec* rec = S.ClassRecOf(-Def.Index);
  if (!rec && Def.List == GlobalDefinitions) {
    Def.Import(S);
    rec = S.ClassRecOf(-Def.Index);
  }
  if (!rec || !HostRecordDefinition(rec)) RaiseScriptFailure(errClassNotFound, {Def.Name});
  return S.ScriptObjects().NewObject(rec, 1);
}

}  // namespace

TZELScriptObject* NewHostRecord(TZelScripter& S, TZELClassDefinition& Def, const void* Bytes) {
  // With Bytes the new object holds its own copy and the source may go away afterwards. Without
  // them the block stays as the allocation left it.
  TZELScriptObject* o = NewRecordObject(S, Def);
  InitHostRecord(*o);
  if (Bytes && Def.RecordSize > 0) std::memcpy(o->Data, Bytes, size_t(Def.RecordSize));
  return o;
}

namespace {

TZELRecordFieldDefinition* FieldOf(TZelScripter& S, TZELScriptObject& O, Integer NameId) {
  // A nullptr result means that this is no host record or that it has no such field, and the
  // callers pass that on as false. A known field whose bytes are gone raises an error instead.
  if (!O.Data) return nullptr;
  TZELClassDefinition* d = HostRecordDefinition(O.ClassRec);
  if (!d || !d->List || NameId <= 0 || NameId >= S.Names()->Count()) return nullptr;
  auto* f =
      static_cast<TZELRecordFieldDefinition*>(d->List->FindDefinition(S.Names()->Strings(NameId), dkRecordField, d));
  // The record a view lies in has been freed: its bytes are gone.
  if (f && !RecordDataAlive(S, &O)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  return f;
}

// The size test matters as well as the name: GuidOfValue copies a full TGUID of 4 + 2 + 2 + 8 = 16
// bytes out of the record.
bool IsGuidRecord(const TZELClassDefinition& Def) { return Def.RecordSize == 16 && SameText(Def.Name, u"TGUID"); }

}  // namespace

bool ReadHostRecordField(TZelScripter& S, TZELScriptObject& O, Integer NameId, Variant& V) {
  TZELRecordFieldDefinition* f = FieldOf(S, O, NameId);
  // V is left as it was when the result is false.
  if (!f) return false;
  if (f->FieldTypeId != typeRECORD) {
    f->ReadFrom(S, O.Data, V);
    return true;
  }
  // A record inside the record is a view of its bytes, so that writes through
  // it (R.Inner.X := 1, with R.Inner do ...) reach R; assigning it copies.
  V = NewHostRecordView(S, *FieldRecordType(*f), static_cast<Byte*>(O.Data) + f->Offset, &O)->ToValue();
  return true;
}

TZELScriptObject* NewHostRecordView(TZelScripter& S, TZELClassDefinition& Def, void* Data, TZELScriptObject* Owner) {
  if (!Data) RaiseScriptFailure(errInternalError);
  TZELScriptObject* view = NewRecordObject(S, Def);
  view->Data = Data;
  // The view does not own its bytes. The owner and its serial are noted so that RecordDataAlive
  // can tell when they are gone. Without an owner no such check is possible, and the caller must
  // keep Data valid for as long as the view is used.
  view->ExternalData = true;
  view->DataOwner = Owner;
  view->DataOwnerSerial = Owner ? Owner->Serial() : 0;
  return view;
}

void DetachHostRecord(TZelScripter& S, TZELScriptObject& O) {
  // Turns a view into a record with its own bytes, as an assignment by value needs. A record that
  // already owns its data, or whose bytes can no longer be read, is left alone.
  TZELClassDefinition* d = HostRecordOfValue(S, O.ToValue());
  if (!d || !O.ExternalData) return;
  // The bytes are saved first, because after FreeData the object no longer refers to them and
  // InitHostRecord gives it a new block.
  std::vector<Byte> bytes(static_cast<const Byte*>(O.Data), static_cast<const Byte*>(O.Data) + d->RecordSize);
  O.FreeData();
  InitHostRecord(O);
  if (!bytes.empty()) std::memcpy(O.Data, bytes.data(), bytes.size());
}

TZELClassDefinition* DeclaredHostRecord(TZelScripter& S, Integer Id) {
  if (!GlobalDefinitions || Id <= 0) return nullptr;
  TZELSymbolTable& T = *S.SymbolTable();
  // A host type is named by the declaration (the script has no symbol for it).
  const Integer t = T.TypeOf(Id), nameId = T.TypeNameId(Id);
  TZELClassDefinition* c = nullptr;
  // The name written in the declaration comes first; without one, a negative type id is read as a
  // host id. Any type that is not a record of known size gives nullptr.
  if (nameId > 0 && nameId < S.Names()->Count())
    c = GlobalDefinitions->FindClass(S.Names()->Strings(nameId));
  else if (t < 0 && -t < GlobalDefinitions->Count())
    c = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(-t));
  return c && c->ClassKind == 2 && c->RecordSize >= 0 ? c : nullptr;
}

bool WriteHostRecordField(TZelScripter& S, TZELScriptObject& O, Integer NameId, const Variant& V) {
  TZELRecordFieldDefinition* f = FieldOf(S, O, NameId);
  if (!f) return false;
  // For a view, O.Data points into the enclosing record, so the write changes that record
  // directly.
  f->WriteTo(S, O.Data, V);
  return true;
}

void HostRecordBytes(TZelScripter& S, const TZELClassDefinition& Def, const Variant& V, void* Dest) {
  // Fills Dest with exactly RecordSize bytes from one of three forms, tried in turn: a record,
  // something that yields a GUID when the target is a GUID record, or an array of bytes. Anything
  // else is an error and leaves Dest unwritten.
  const Variant& v = *Dereference(&V);
  const size_t size = size_t(std::max<Integer>(Def.RecordSize, 0));
  // Two definitions of the same name and size count as one type, as the same record may be
  // registered in more than one list.
  if (TZELClassDefinition* d = HostRecordOfValue(S, v);
      d && (d == &Def || (SameText(d->Name, Def.Name) && d->RecordSize == Def.RecordSize))) {
    // Source and target may overlap, for example when a record is assigned to itself through a
    // view, so memmove is needed here.
    if (size) std::memmove(Dest, ValueToObject(v)->Data, size);
    return;
  }
  if (IsGuidRecord(Def)) {
    TGUID g{};
    if (GuidOfValue(S, v, g)) {
      std::memcpy(Dest, &g, sizeof g);
      return;
    }
  }
  // The array must have exactly as many elements as the record has bytes; the count is done in 64
  // bits so that extreme bounds cannot overflow.
  if (VarIsArray(v) && VarArrayDimCount(v) == 1 &&
      Int64(VarArrayHighBound(v, 1)) - VarArrayLowBound(v, 1) + 1 == Int64(size)) {
    // The bytes one by one, as records travelled before they were objects.
    auto* out = static_cast<Byte*>(Dest);
    // The lower bound need not be 0: for 16 bytes an array from 5 to 20 fits, and k runs from 0 to
    // 15 beside it. Each element keeps its low 8 bits, so 300 is stored as 44.
    for (Integer i = VarArrayLowBound(v, 1), k = 0; i <= VarArrayHighBound(v, 1); ++i, ++k)
      out[k] = Byte(VarToInt(VarArrayGet(v, {i})));
    return;
  }
  RaiseScriptFailure(errIncompatibleTypes);
}

bool GuidOfValue(TZelScripter& S, const Variant& V, TGUID& G) {
  // A GUID can come from a text, a TGUID record or an interface type named in the script. A
  // malformed text raises an error, while a value of any other kind gives false and leaves G
  // unchanged, so the caller can try something else.
  const Variant& v = *Dereference(&V);
  if (VarIsStr(v)) {
    if (!GuidOfText(VarToStr(v), G)) RaiseScriptFailure(errInvalidGuid, {VarToStr(v)});
    return true;
  }
  if (TZELClassDefinition* d = HostRecordOfValue(S, v); d && IsGuidRecord(*d)) {
    std::memcpy(&G, ValueToObject(v)->Data, sizeof G);
    return true;
  }
  TZELScriptObject* o = ValueToObject(v);
  if (!o || !S.ScriptObjects().IsAlive(o) || !IsInterfaceObject(o) || !GlobalDefinitions) return false;
  // The interface is found by its class name in the process-wide list, and the GUID given at its
  // registration is returned.
  TZELClassDefinition* d = GlobalDefinitions->FindClass(o->ClassRec->Name);
  if (!d || d->ClassKind != 4) return false;
  G = d->Guid;
  return true;
}
