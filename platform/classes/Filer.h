// TFiler, TReader and TWriter: the platform's binary form stream ("TPF0").
//
// The byte format (value tags, prefixes, encodings) is the platform's, so streams
// written by the platform read here and the other way round. The reader and the
// writer work straight on their stream: the stream's position is always just past
// what they consumed or produced (BufSize is accepted for the platform's
// signatures and not needed).
//
// Reading a root: ReadRootComponent reads the signature and the root entry,
// creates the children (classes from the class registry), sets their properties,
// records component references by name and resolves them once the whole tree is
// read (references to other roots through FindGlobalComponent, those still missing
// stay pending for GlobalFixupReferences), then calls Loaded on every component
// read, in reading order.
//
// Errors: malformed data raises EReadError (truncation: "Stream read error";
// wrong value types: "Invalid property value"; a bad signature: "Invalid stream
// format"), unknown classes EClassNotFound "Class %s not found". An error while
// reading one property or one child component is offered to Error/OnError; when
// handled, the reader skips that property's value (or that component's entry)
// and goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variants.h"

class TStream;

enum TValueType : Byte {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble
};
constexpr Byte vaMaxValue = vaDouble;

enum TFilerFlag { ffInherited, ffChildPos, ffInline };
using TFilerFlags = TSet<TFilerFlag, 8>;

// The four bytes every binary form stream starts with.
constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

class TFiler : public TObject {
  ZEL_DECLARE_CLASS(TFiler, TObject)
  TFiler(TStream* Stream, Integer BufSize);

  // A property the object streams itself: under Name, the values that WriteData
  // writes (when HasData) and that ReadData reads back.
  virtual void DefineProperty(const String& Name, std::function<void(TReader*)> ReadData,
                              std::function<void(TWriter*)> WriteData, bool HasData) = 0;
  // The same as raw bytes (a vaBinary value): WriteData writes into a memory
  // stream, ReadData gets a memory stream holding exactly the stored bytes.
  virtual void DefineBinaryProperty(const String& Name, std::function<void(TStream*)> ReadData,
                                    std::function<void(TStream*)> WriteData, bool HasData) = 0;
  virtual void FlushBuffer() {}

  TStream* Stream() const { return FStream; }
  TComponent* Root() const { return FRoot; }
  // Sets the root and the lookup root (names of references are relative to it).
  virtual void SetRoot(TComponent* Value) {
    FRoot = Value;
    FLookupRoot = Value;
  }
  TComponent* LookupRoot() const { return FLookupRoot; }
  // While writing: the object whose values are compared (nullptr: defaults).
  // While reading: the ancestor object of the current entry, if any.
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* Value) { FAncestor = Value; }
  bool IgnoreChildren = false;

 protected:
  TStream* FStream;
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TPersistent* FAncestor = nullptr;
};

class TReader;

// Reader hooks. Handled/Error follow the platform: set Handled to true to skip
// the failing property; set Error to false when a method was found.
using TReaderError = std::function<void(TReader* Reader, const String& Message, bool& Handled)>;
using TFindMethodEvent = std::function<void(TReader* Reader, const String& MethodName, Pointer& Address, bool& Error)>;
using TSetNameEvent = std::function<void(TReader* Reader, TComponent* Component, String& Name)>;
using TReferenceNameEvent = std::function<void(TReader* Reader, String& Name)>;
using TAncestorNotFoundEvent =
    std::function<void(TReader* Reader, const String& ComponentName, TClass ComponentClass, TComponent*& Component)>;
using TCreateComponentEvent = std::function<void(TReader* Reader, TClass ComponentClass, TComponent*& Component)>;
using TFindComponentClassEvent = std::function<void(TReader* Reader, const String& ClassName, TClass& ComponentClass)>;
using TReadComponentsProc = std::function<void(TComponent* Component)>;

class TReader : public TFiler {
  ZEL_DECLARE_CLASS(TReader, TFiler)
  explicit TReader(TStream* Stream, Integer BufSize = 4096);
  ~TReader() override;

  void DefineProperty(const String& Name, std::function<void(TReader*)> ReadData,
                      std::function<void(TWriter*)> WriteData, bool HasData) override;
  void DefineBinaryProperty(const String& Name, std::function<void(TStream*)> ReadData,
                            std::function<void(TStream*)> WriteData, bool HasData) override;

  // Components.
  // Reads the signature and the root. With Root nullptr the root's class comes
  // from the class registry and the new root is answered; the caller owns it.
  TComponent* ReadRootComponent(TComponent* Root);
  // Reads one component entry; Component nullptr creates it (owned by Owner).
  TComponent* ReadComponent(TComponent* Component);
  // Reads a list of components, each entry with its own signature and the list
  // ended by vaNull or the end of the stream (the clipboard's format), each one
  // owned by AOwner and a child of AParent. Proc is called with each as it is
  // read; references are fixed and Loaded called once all are read.
  void ReadComponents(TComponent* AOwner, TComponent* AParent, TReadComponentsProc Proc);
  // The properties, then the children, of Instance (called by ReadState).
  void ReadData(TComponent* Instance);
  virtual void ReadProperty(TPersistent* AInstance);
  virtual void ReadPropValue(TPersistent* Instance, PPropInfo PropInfo);
  void ReadCollection(TCollection* Collection);
  virtual void ReadPrefix(TFilerFlags& Flags, Integer& AChildPos);
  void ReadSignature();
  // The component an inherited entry refers to; the default looks in the owner.
  virtual TComponent* FindAncestorComponent(const String& Name, TClass ComponentClass);
  // The code of the method named in the stream; nullptr (with no OnFindMethod
  // answering) makes the reader raise "Method '%s' not found".
  virtual Pointer FindMethod(TComponent* Root, const String& MethodName);
  // Offers an error to OnError; answers whether it was handled.
  virtual bool Error(const String& Message);
  // Reading single components outside ReadRootComponent (a component saved with
  // its owner as root): BeginReferences, ReadSignature, ReadComponent(...),
  // FixupReferences, EndReferences. FixupReferences resolves the references
  // recorded so far (ReadRootComponent calls it itself); EndReferences ends the
  // loading state and calls Loaded on every component read.
  void BeginReferences();
  void FixupReferences();
  void EndReferences();

  // Values.
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void SkipValue();
  void ReadListBegin();
  void ReadListEnd();
  Integer ReadInteger();
  Int64 ReadInt64();
  Extended ReadFloat();
  Single ReadSingle();
  Double ReadDouble();
  Currency ReadCurrency();
  TDateTime ReadDate();
  String ReadString();
  String ReadWideString();
  String ReadIdent();
  bool ReadBoolean();
  Char ReadChar();
  // vaNil: Unassigned, vaNull (or the identifier Null): Null, numbers, Booleans,
  // dates, currency and strings as the matching variant.
  Variant ReadVariant();
  // A vaSet value as the platform's set text "[a,b]" / as a mask of SetType.
  String ReadSetText();
  Integer ReadSet(PTypeInfo SetType);
  // A short string (names, class names, property names, identifiers).
  String ReadStr();
  // The bytes of a vaBinary value.
  std::string ReadBinary();
  // Raw bytes of the stream; EReadError "Stream read error" when short.
  void Read(void* Buf, Integer Count);
  Int64 Position() const;
  void SetPosition(Int64 Value);

  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* Value) { FOwner = Value; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* Value) { FParent = Value; }

  TReaderError OnError;
  TFindMethodEvent OnFindMethod;
  TSetNameEvent OnSetName;
  TReferenceNameEvent OnReferenceName;
  TAncestorNotFoundEvent OnAncestorNotFound;
  TCreateComponentEvent OnCreateComponent;
  TFindComponentClassEvent OnFindComponentClass;

 protected:
  virtual TClass FindComponentClass(const String& ClassName);
  virtual void SetName(TComponent* Component, String& Name);
  virtual void ReferenceName(String& Name);
  // Reads (and checks) a length before reading that many bytes, so a corrupt length
  // never allocates beyond the stream.
  Integer ReadLength(Int64 UnitSize);
  // Raise EReadError with the platform's texts.
  [[noreturn]] void PropValueError();
  [[noreturn]] void ReadError(const String& Message);

 private:
  void SkipSetBody();
  void SkipProperty();
  void SkipComponent(bool SkipHeader);
  void SkipBytes(Int64 Count);
  void ReadPropPath(TPersistent* Instance, const String& Path);
  void ReadDataInner(TComponent* Instance);
  String ReadAnsiBody(Integer Length);
  TComponent* CreateComponent(TClass Cls);
  void NoteLoaded(TComponent* C);
  void ForgetLoaded(TComponent* C);
  // Clears the reading state of every component read; calls Loaded unless Failed.
  void EndLoading(bool Failed);

  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  TComponent* FCurrent = nullptr;  // the component whose data is being read
  std::vector<TComponent*> FLoaded;
  std::unordered_set<TComponent*> FLoadedSet;
  // Components renamed while read (OnSetName), by their name in the stream, so
  // references among them follow the rename.
  std::unordered_map<String, TComponent*> FRenamed;
  String FPropName;  // the property DefineProperty may claim; "" once claimed
  // Set once an error was offered and not handled: the outer levels pass it on
  // without offering it again.
  bool FErrorUnhandled = false;
  Integer FDepth = 0;
  std::uint64_t FReleasedAtStart = 0;  // ReleasedComponentCount when the load began
  friend class TReaderNesting;
};

class TWriter;

using TFindAncestorEvent = std::function<void(TWriter* Writer, TComponent* Component, const String& Name,
                                              TComponent*& Ancestor, TComponent*& RootAncestor)>;

class TWriter : public TFiler {
  ZEL_DECLARE_CLASS(TWriter, TFiler)
  explicit TWriter(TStream* Stream, Integer BufSize = 4096);
  ~TWriter() override;

  void DefineProperty(const String& Name, std::function<void(TReader*)> ReadData,
                      std::function<void(TWriter*)> WriteData, bool HasData) override;
  void DefineBinaryProperty(const String& Name, std::function<void(TStream*)> ReadData,
                            std::function<void(TStream*)> WriteData, bool HasData) override;

  // Components.
  void WriteRootComponent(TComponent* Root);
  // The signature and Root, writing only what differs from Ancestor (a root of
  // the same class, or nullptr).
  void WriteDescendent(TComponent* Root, TComponent* AAncestor);
  void WriteComponent(TComponent* Component);
  // The prefix, class, name, properties and children of Instance (called by
  // WriteState).
  void WriteData(TComponent* Instance);
  virtual void WriteProperties(TPersistent* Instance);
  virtual void WriteProperty(TPersistent* Instance, PPropInfo PropInfo);
  void WriteCollection(TCollection* Value);
  void WritePrefix(TFilerFlags Flags, Integer AChildPos);
  void WriteSignature();
  // The name the stream stores for an event handler; the default is the
  // published name of Method.Code in the lookup root's class. "" stores nothing.
  virtual String FindMethodName(const TMethod& Method);

  // Values.
  void WriteValue(TValueType Value);
  void WriteListBegin();
  void WriteListEnd();
  // The smallest integer tag that holds Value.
  void WriteInteger(Int64 Value);
  void WriteFloat(Extended Value);
  void WriteSingle(Single Value);
  void WriteDouble(Double Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value);
  // As the Unicode writers of the platform store strings: pure ASCII as vaString
  // (vaLString beyond 255 characters); with characters above 127 as vaUTF8String
  // when UTF-8 is shorter than UTF-16, else vaWString. (Single-byte ANSI strings
  // are what older writers stored; every string tag reads.)
  void WriteString(const String& Value);
  // As the older writers stored strings: bytes of the ANSI code page, vaString up
  // to 255 and vaLString beyond; a string that does not fit as WriteString does.
  void WriteAnsiString(const String& Value);
  void WriteWideString(const String& Value);
  void WriteUTF8Str(const String& Value);
  // vaTrue, vaFalse and vaNil for those identifiers, vaIdent otherwise.
  void WriteIdent(const String& Ident);
  void WriteBoolean(bool Value);
  void WriteChar(Char Value);
  // A vaSet from a mask of SetType / from element names.
  void WriteSet(Integer Value, PTypeInfo SetType);
  void WriteSetNames(const std::vector<String>& Names);
  void WriteBinary(const void* Data, Integer Count);
  // Empty as vaNil, Null as vaNull, numbers, Booleans, dates, currency and strings
  // by their type; false (nothing written) for a type the stream cannot hold.
  bool WriteVariant(const Variant& Value);
  static bool IsStreamableVariant(const Variant& Value);
  // A short string; EWriteError when it does not fit 255 bytes.
  void WriteStr(const String& Value);
  void Write(const void* Buf, Integer Count);
  Int64 Position() const;

  TComponent* RootAncestor() const { return FRootAncestor; }
  void SetRootAncestor(TComponent* Value) { FRootAncestor = Value; }

  TFindAncestorEvent OnFindAncestor;

 protected:
  void WritePropName(const String& PropName);
  // The property's name, then Ident as an identifier ("" writes nil).
  void WriteIdentOrNil(const String& PropName, const String& Ident);
  // Whether the object property's value is a reference (a component that is not
  // a sub-component) rather than an object streamed inside the owner.
  static bool IsReference(TObject* Value);
  String ReferenceName(TComponent* Value);

 private:
  void WriteChildren(TComponent* Instance);
  // Runs Body with the property path and the ancestor set, restoring both after.
  void WriteNested(const String& PropPath, TPersistent* AAncestor, const std::function<void()>& Body);
  void WriteObjectProperty(TPersistent* Instance, PPropInfo PropInfo);
  bool CollectionsEqual(TCollection* A, TCollection* B);
  bool ValuesDiffer(TPersistent* Instance, PPropInfo PropInfo);

  TComponent* FRootAncestor = nullptr;
  String FPropPath;
  std::vector<TComponent*> FAncestorList;
  Integer FChildPos = -1;  // the position to store with the next component, -1 for none
};

// Component references in loads that finished with their target missing; resolved
// when a root of that name exists (forms and data modules register through
// FindGlobalComponent).
void GlobalFixupReferences();
// Drops pending references of Root's loads (RootName "" for any) / references held
// by or pointing into Instance.
void RemoveFixupReferences(TComponent* Root, const String& RootName);

// Integer constants written as identifiers (e.g. colours as clRed): a type's
// conversions, found by its type info.
using TIdentToInt = std::function<bool(const String& Ident, Integer& Int)>;
using TIntToIdent = std::function<bool(Integer Int, String& Ident)>;
void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToInt, TIntToIdent IntToIdent);
TIdentToInt FindIdentToInt(PTypeInfo IntegerType);
TIntToIdent FindIntToIdent(PTypeInfo IntegerType);

// Reads the form data held in the RCDATA resource named ResName (a root's class
// name) into Instance; false when there is no such resource.
bool InitComponentRes(const String& ResName, TComponent* Instance);
TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance);
void WriteComponentResFile(const String& FileName, TComponent* Instance);

// ANSI (Windows-1252) helpers of the stream format.
String FilerAnsiToString(const AnsiString& S);
// Whether every character of S has a Windows-1252 byte.
bool FitsAnsi(const String& S);
