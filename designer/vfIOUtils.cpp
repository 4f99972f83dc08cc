/*
 * Reads and writes component trees as binary or text form streams and carries event handlers that
 * exist only as script procedure names. An event list holds lines such as
 * "Button1.OnClick=DoSave", and each procedure is represented by a placeholder code whose place in
 * a shared table is its number, counted from 1. Writing puts placeholders on the events, lets
 * TEventWriter turn them into names and clears them again. Reading goes the other way: unknown
 * method names become placeholders, which CollectStreamEvents then turns into list lines.
 */
#include "designer/vfIOUtils.h"

#include <deque>
#include <memory>
#include <vector>

#include "designer/vfUtils.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TMyReader, u"vfIOUtils")

namespace {
// Placeholder addresses are line numbers 1..999999.
constexpr Integer MaxFakeAddress = 999999;

// Does nothing, so an event that fires while it holds a placeholder has no effect.
void IgnoreCall(const TMethodCode*, void*, TEventArg*, int, TEventArg*) {}

// Grows on demand and is never shrunk, so a placeholder stays valid for the whole
// run of the program (an event left holding one is harmless).
std::deque<TMethodCode>& CodeTable() {
  // Adding to the end of a deque does not move its elements, and their addresses are the
  // placeholders. A vector would break them when it grows.
  static std::deque<TMethodCode> Table;
  return Table;
}

String KeyOf(TStrings* Events, Integer i) { return Events->Names(i); }

// The writer that names placeholder codes by their association line.
class TEventWriter : public TWriter {
 public:
  TEventWriter(TStream* S, TStrings* Events) : TWriter(S, 4096), FEvents(Events) {}
  String FindMethodName(const TMethod& Method) override {
    // Number k stands for line k - 1 of the list. Codes that are no placeholder, or lie past the
    // list, are named by the base writer.
    Integer k = ScriptEventIndex(Method.Code);
    if (k > 0 && FEvents && k <= FEvents->Count()) return FEvents->ValueFromIndex(k - 1);
    return TWriter::FindMethodName(Method);
  }

 private:
  TStrings* FEvents;
};

struct TEventPropInfo {
  TObject* Instance;
  PPropInfo PropInfo;
};

// Sets the placeholder of each line on the event it names; answers what was set.
std::vector<TEventPropInfo> InstallEventMethodTable(TComponent* Root, TStrings* Events) {
  std::vector<TEventPropInfo> Set;
  for (Integer k = 0; k < Events->Count(); ++k) {
    String Name = KeyOf(Events, k);
    TObject* Instance = Root;
    String Prop = Name;
    // "Button1.OnClick" names an event of a component found by the root, plain "OnClick" one of
    // the root itself.
    auto Dot = Name.find(u'.');
    if (Dot != String::npos) {
      Instance = Root->FindComponent(Name.substr(0, Dot));
      Prop = Name.substr(Dot + 1);
    }
    // Lines whose component, property or writable event cannot be found are passed over and do not
    // stop the writing.
    if (!Instance) continue;
    PPropInfo P = GetPropInfo(Instance, Prop);
    if (!P || !P->PropType || P->PropType->Kind != tkMethod || !P->IsWritable()) continue;
    TMethod M;
    // Numbers start at 1 because ScriptEventIndex answers 0 for "not a placeholder".
    M.Code = ScriptEventCode(k + 1);
    M.Data = Root;
    SetMethodProp(Instance, P, M);
    Set.push_back({Instance, P});
  }
  return Set;
}

void RestoreEventMethodTable(std::vector<TEventPropInfo>& Set) {
  for (auto& E : Set) {
    // A setter that fails must not keep the remaining events from being cleared. Each one ends up
    // empty.
    try {
      SetMethodProp(E.Instance, E.PropInfo, TMethod());
    } catch (...) {
    }
  }
  Set.clear();
}

void CollectStreamEvents(TComponent* Root, TComponent* C, TStringList* MethodNames, TStrings* Events) {
  for (PPropInfo P : GetPropList(C, tkMethods)) {
    if (!P->IsReadable()) continue;
    TMethod M = GetMethodProp(C, P);
    Integer A = ScriptEventIndex(M.Code);
    // The table serves the whole program, so a number beyond this reader's names was not given out
    // by this read.
    if (A < 1 || A > MethodNames->Count()) continue;
    // The name moves to the list and the event is emptied, so the component does not keep the
    // placeholder. Name number 3, "DoSave", found on OnClick of Button1 becomes
    // "Button1.OnClick=DoSave".
    if (P->IsWritable()) SetMethodProp(C, P, TMethod());
    String Line = (C == Root ? P->Name : C->Name() + u"." + P->Name) + u"=" + MethodNames->Strings(A - 1);
    Events->Add(Line);
  }
}

// The limit matters to BuildEventMethodTable, which stores the length of a name in one byte.
void CheckProcNames(TStrings* Events) {
  for (Integer i = 0; i < Events->Count(); ++i)
    if (static_cast<Integer>(Events->ValueFromIndex(i).size()) > MaxScriptProcName)
      throw EWriteError(u"Script procedure name too long (more than 255 characters): " + Events->Names(i));
}

void WriteBody(TStream* Stream, TComponent* Component, TStrings* Events) {
  if (!Events || Events->Count() == 0) {
    Stream->WriteComponent(Component);
    return;
  }
  // Comes before the placeholders are set, so a name that is too long leaves the component
  // untouched.
  CheckProcNames(Events);
  std::vector<TEventPropInfo> Set = InstallEventMethodTable(Component, Events);
  try {
    TEventWriter W(Stream, Events);
    W.WriteDescendent(Component, nullptr);
  } catch (...) {
    // Placeholders are cleared on failure too, before the error goes on to the caller.
    RestoreEventMethodTable(Set);
    throw;
  }
  RestoreEventMethodTable(Set);
}
}  // namespace

// Index must be at least 1. The table is filled up to it, so asking an empty table for 3 adds
// three entries and answers the third; the same index gives the same address every time.
Pointer ScriptEventCode(Integer Index) {
  auto& T = CodeTable();
  while (static_cast<Integer>(T.size()) < Index) {
    TMethodCode C;
    C.Invoke = &IgnoreCall;
    T.push_back(C);
  }
  return &T[static_cast<std::size_t>(Index - 1)];
}

Integer ScriptEventIndex(Pointer Code) {
  if (!Code) return 0;
  auto& T = CodeTable();
  // The pointer may belong to any method, so it is compared with the address of each entry and
  // never read through.
  for (std::size_t i = 0; i < T.size() && i < static_cast<std::size_t>(MaxFakeAddress); ++i)
    if (&T[i] == Code) return static_cast<Integer>(i + 1);
  return 0;
}

// Packs the procedure names into a byte table, low byte first: a 16 bit count, then for each name
// a 16 bit entry size, a 32 bit number, a length byte and the characters.
std::string BuildEventMethodTable(TStrings* Events) {
  std::string T;
  auto Word16 = [&](unsigned V) {
    T.push_back(static_cast<char>(V & 0xFF));
    T.push_back(static_cast<char>((V >> 8) & 0xFF));
  };
  CheckProcNames(Events);
  Word16(static_cast<unsigned>(Events->Count()));
  for (Integer i = 0; i < Events->Count(); ++i) {
    AnsiString Name = StringToAnsi(Events->ValueFromIndex(i));
    // The entry size includes itself: 2 for the size, 4 for the number, 1 for the length. A single
    // name "Go" makes an entry of 9 and a table of 11 bytes.
    Word16(static_cast<unsigned>(Name.size() + 7));
    unsigned Addr = static_cast<unsigned>(i + 1);
    for (int b = 0; b < 4; ++b) T.push_back(static_cast<char>((Addr >> (8 * b)) & 0xFF));
    T.push_back(static_cast<char>(Name.size()));
    T += Name;
  }
  return T;
}

TMyReader::~TMyReader() = default;

void TMyReader::ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) {
  TReader::ReadPrefix(Flags, AChildPos);
  FExistingComponent = nullptr;
  if (!Root()) return;
  // Looks ahead at the class and name, then goes back, because the base reader still has to read
  // both.
  Int64 Pos = Position();
  String ClassName = ReadStr();
  String Name = ReadStr();
  SetPosition(Pos);
  TComponent* C = Root()->FindComponent(Name);
  // A component of the same name and class is reused: marked as inherited, it is looked up through
  // FindAncestorComponent and updated instead of being created a second time. The same name with
  // another class does not count.
  if (C && SameText(C->ClassName(), ClassName)) {
    FExistingComponent = C;
    Flags.Include(ffInherited);
  }
}

TComponent* TMyReader::FindAncestorComponent(const String& Name, TClass ComponentClass) {
  if (FExistingComponent) return FExistingComponent;
  return TReader::FindAncestorComponent(Name, ComponentClass);
}

void WriteComponentStream(TStream* Stream, TComponent* Component, Boolean AsText, TStrings* Events) {
  if (!AsText) {
    Integer Fixup = 0;
    // The size is not known yet; Fixup remembers where FixupResourceHeader has to enter it once
    // the body is written.
    Stream->WriteResourceHeader(Component->ClassName(), Fixup);
    WriteBody(Stream, Component, Events);
    Stream->FixupResourceHeader(Fixup);
    return;
  }
  // The text converter works from binary data, so the body is written to memory first.
  TMemoryStream Bin;
  WriteBody(&Bin, Component, Events);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, Stream);
}

// Loads a stream into an existing root. When Events is given, it is emptied and then filled with
// the script handlers found.
void ReadComponentStream(TStream* Stream, TComponent* Root, TStrings* Events, TReaderError OnError,
                         TDsnCreateComponentEvent OnCreateComponent) {
  std::unique_ptr<TMemoryStream> Temp;
  TStream* Source = Stream;
  switch (TestStreamFormat(Stream)) {
    case sofUnknown: throw Exception(TranslateDsnText(u"Unsupported resource format"));
    // Skips the resource header, so that both formats reach the reader as plain component data.
    case sofBinary: Stream->ReadResHeader(); break;
    case sofText:
      Temp = std::make_unique<TMemoryStream>();
      ObjectTextToBinary(Stream, Temp.get());
      Temp->SetPosition(0);
      Source = Temp.get();
      break;
  }
  TMyReader Reader(Source, 4096);
  Reader.OnCreateComponent = OnCreateComponent;
  Reader.OnError = OnError;
  std::unique_ptr<TStringList> Names;
  if (Events) {
    Events->Clear();
    Names = std::make_unique<TStringList>();
    Reader.MethodNames = Names.get();
    TStringList* N = Names.get();
    Reader.OnFindMethod = [N](TReader*, const String& MethodName, Pointer& Address, bool& Error) {
      // Without an error the method was already found as real code and is left alone.
      if (!Error) return;
      // Events that share a procedure share one name and one placeholder.
      Integer i = N->IndexOf(MethodName);
      if (i < 0) i = N->Add(MethodName);
      Address = ScriptEventCode(i + 1);
      Error = false;
    };
  }
  // Covers the root and the components it owns directly.
  auto Collect = [&] {
    if (!Events) return;
    CollectStreamEvents(Root, Root, Names.get(), Events);
    for (Integer i = 0; i < Root->ComponentCount(); ++i)
      CollectStreamEvents(Root, Root->Components(i), Names.get(), Events);
  };
  // Malformed data is found before the root is touched: the form text converter
  // walks the whole structure (truncation, bad values) without making objects.
  {
    const Int64 Start = Source->GetPosition();
    TMemoryStream Sink;
    ObjectBinaryToText(Source, &Sink);
    // The check used up the data, and the reader needs it from the start.
    Source->SetPosition(Start);
  }
  // What the reader alone can find (an unknown class or property) leaves the root
  // as it was before: its components are made again from this copy.
  TMemoryStream Backup;
  Backup.WriteComponent(Root);
  try {
    Reader.ReadRootComponent(Root);
  } catch (...) {
    // Run here for its side effect: it takes the placeholders off the events set before the
    // failure. The lines it gathers are thrown away.
    Collect();
    if (Events) Events->Clear();
    // An error while rebuilding is dropped, so the caller gets the one that stopped the read.
    try {
      // A host window the root owns (csTransient) is no part of the design.
      for (Integer i = Root->ComponentCount() - 1; i >= 0; --i)
        if (i < Root->ComponentCount() && !Root->Components(i)->ComponentStyle().Contains(csTransient))
          delete Root->Components(i);
      Backup.SetPosition(0);
      TMyReader Restore(&Backup, 4096);
      Restore.ReadRootComponent(Root);
    } catch (...) {
    }
    throw;
  }
  Collect();
}

// Copies the properties and children of Source onto Root by way of memory. Children that Root
// already has under the same name and class are updated in place.
void CopyComponentByStream(TComponent* Root, TComponent* Source) {
  TMemoryStream S;
  S.WriteComponent(Source);
  S.SetPosition(0);
  TMyReader Reader(&S, 4096);
  Reader.ReadRootComponent(Root);
}

namespace {
// The class named by the first line of form text ("object Name: TClass").
String RootClassOfText(const std::string& Text) {
  std::size_t Colon = Text.find(':');
  std::size_t End = Text.find_first_of("\r\n");
  // A colon after the first line belongs to a property value, not to the class. "object Main:
  // TMainForm" gives "TMainForm", "object TMainForm" gives an empty name.
  if (Colon == std::string::npos || (End != std::string::npos && Colon > End)) return String();
  std::size_t A = Text.find_first_not_of(" \t", Colon + 1);
  if (A == std::string::npos) return String();
  std::size_t B = Text.find_first_of(" \t\r\n[", A);
  return Utf8ToString(Text.substr(A, B == std::string::npos ? std::string::npos : B - A));
}
}  // namespace

// Brings each format to text first, because the class of the root has to be known before the
// object can be made. A registered class is created as itself, other roots are read into a plain
// TForm. The caller owns the result.
TComponent* ReadDesignRoot(TStream* Stream, TStrings* Events) {
  TMemoryStream Text;
  switch (TestStreamFormat(Stream)) {
    case sofUnknown: throw Exception(TranslateDsnText(u"Unsupported resource format"));
    case sofText: Text.CopyFrom(Stream, Stream->GetSize() - Stream->GetPosition()); break;
    case sofBinary: {
      Byte First = 0;
      const Int64 Start = Stream->GetPosition();
      Stream->ReadBuffer(&First, 1);
      Stream->SetPosition(Start);
      // The leading byte 0xFF marks a resource header, which needs the converter that skips it.
      // The byte was only peeked at.
      if (First == 0xFF)
        ObjectResourceToText(Stream, &Text);
      else
        ObjectBinaryToText(Stream, &Text);
      break;
    }
  }
  Text.SetPosition(0);
  const std::string T(static_cast<const char*>(Text.Memory()), static_cast<std::size_t>(Text.GetSize()));
  if (TClass Cls = GetClass(RootClassOfText(T))) {
    (void)Cls;
    return ReadComponentAnyFormat(&Text, nullptr);
  }
  auto* Root = new TForm(nullptr, 0);
  TStringList Local;
  try {
    // The local list stands in when the caller wants no events: without a list the reader would
    // have no answer for script method names.
    ReadComponentStream(&Text, Root, Events ? Events : &Local);
  } catch (...) {
    // The new form has no owner, so it must be deleted here when reading fails.
    delete Root;
    throw;
  }
  return Root;
}
