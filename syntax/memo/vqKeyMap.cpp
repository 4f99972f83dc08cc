/*
 * Turns recent key presses into command numbers and manages the bindings behind that. Keys enter a
 * TKeyQueue newest first; TSyntKeyMapping asks each command item for its longest stroke that
 * matches the latest keys, and the longest match wins, the earlier item on a tie. Bindings come
 * from the default table, from a KeyInfo list read on top of those defaults, or from the
 * hexadecimal AsString text, which rebinds existing commands only. The command collection keeps an
 * index by command number that changes drop and the next lookup rebuilds. One shared default
 * mapping is built on first request and released by vqKeyMap_Finalize.
 */
#include "syntax/memo/vqKeyMap.h"

#include <memory>

#include "platform/gui/Menus.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(TKeyQueue, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TKeyDef, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TKeyDefs, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TKeyStroke, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TKeyStrokes, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TvqCommandItem, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TCmdKey, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TvqCommandItems, u"vqKeyMap")
ZEL_IMPLEMENT_CLASS(TSyntKeyMapping, u"vqKeyMap")

// ---- TKeyQueue ---------------------------------------------------------------

void TKeyQueue::RegisterMembers() {
  // The defaults named here have to agree with the initial values of the fields: streaming may
  // leave out a property equal to its default, and a reader then keeps the initial value.
  Published<TKeyQueue>()
      .Property(u"MaxInterval", &TKeyQueue::GetMaxInterval, &TKeyQueue::SetMaxInterval, Default(1000))
      .Property(u"MaxQueueSize", &TKeyQueue::GetMaxQueueSize, &TKeyQueue::SetMaxQueueSize, Default(3));
}

// Copies the two limits only; the keys already queued and the time of the last one stay those of
// this queue. The size goes through its setter so that a smaller limit trims the queue at once.
void TKeyQueue::Assign(TPersistent* Source) {
  if (auto* Q = dynamic_cast<TKeyQueue*>(Source)) {
    FMaxInterval = Q->FMaxInterval;
    SetMaxQueueSize(Q->FMaxQueueSize);
    return;
  }
  // Reached by a source of another type and also by null, since dynamic_cast gives null for both.
  TPersistent::Assign(Source);
}

// A pause longer than MaxInterval starts a new sequence: with 1000, a key 1000 ms after the last
// one still joins it, while one after 1001 ms finds the queue emptied. An interval of 0 switches
// the timeout off.
void TKeyQueue::AddKey(TShortCut Key) {
  // Milliseconds. If the last key came at 0xFFFFFFF0 and this one at 0x00000010, the unsigned
  // difference below is 0x20, so 32 ms have passed despite the wrap.
  const DWORD Now = GetTickCount();
  // Unsigned difference: the tick count wraps after about 49 days.
  if (FMaxInterval != 0 && static_cast<DWORD>(Now - FLastKeyTime) > FMaxInterval) FKeys.clear();
  // Set for each key, so the interval is measured between neighbouring keys and not from the start
  // of the sequence.
  FLastKeyTime = Now;
  // The newest key goes to index 0. MatchesQueue counts on this order, and so does Trim, which
  // cuts from the back. With a limit of 3, a queue of C, B, A that receives D ends as D, C, B.
  FKeys.insert(FKeys.begin(), Key);
  Trim();
}

TShortCut TKeyQueue::Keys(Integer Index) const {
  // The vector access below makes no check of its own, so a bad index must not get past this line.
  if (Index < 0 || Index >= Count()) TList::Error(u"List index out of bounds (%d)", Index);
  return FKeys[static_cast<std::size_t>(Index)];
}

void TKeyQueue::SetMaxQueueSize(Integer Value) {
  // Tested before the value is stored, so a refused value leaves the old limit in force. It also
  // keeps Trim from casting a negative limit to a huge unsigned size.
  if (Value < 1) throw Exception(u"MaxQueueSize should be greater 1");
  FMaxQueueSize = Value;
  Trim();
}

void TKeyQueue::Trim() {
  // Only ever shortens the queue. The elements cut off are the last ones, which are the oldest
  // keys.
  if (FKeys.size() > static_cast<std::size_t>(FMaxQueueSize)) FKeys.resize(static_cast<std::size_t>(FMaxQueueSize));
}

// ---- TKeyDef, TKeyStroke -------------------------------------------------------

void TKeyDef::RegisterMembers() {
  Published<TKeyDef>()
      .Property(u"ShortCut", &TKeyDef::GetShortCut, &TKeyDef::SetShortCut, TypeInfoOf(u"TShortCut"), NoDefault())
      .Property(u"OptionalControlKeys", &TKeyDef::GetOptionalControlKeys, &TKeyDef::SetOptionalControlKeys,
                Default(false));
}

// Copies the shortcut and its modifier option without calling Changed. A source of another type
// leaves this key as it is.
void TKeyDef::Assign(TPersistent* Source) {
  if (auto* D = dynamic_cast<TKeyDef*>(Source)) {
    FShortCut = D->FShortCut;
    FOptionalControlKeys = D->FOptionalControlKeys;
  }
}

Boolean TKeyDef::MatchesKey(TShortCut Key, Boolean IgnoreModifiers) const {
  // The mask drops the top four bits, where a shortcut keeps Shift (0x2000), Ctrl (0x4000) and Alt
  // (0x8000). Ctrl+K, 0x404B, and plain K, 0x004B, both become 0x04B and match. Without either
  // flag all bits have to be equal.
  if (IgnoreModifiers || FOptionalControlKeys) return (FShortCut & 0x0FFF) == (Key & 0x0FFF);
  return FShortCut == Key;
}

String TKeyDef::GetDisplayName() { return ShortCutToText(FShortCut); }

// A stroke is a sequence of keys pressed one after the other. It creates its own key list and
// deletes it in the destructor.
TKeyStroke::TKeyStroke(TCollection* Collection) : TCollectionItem(Collection), FKeyDefs(new TKeyDefs()) {}
TKeyStroke::~TKeyStroke() { delete FKeyDefs; }

void TKeyStroke::RegisterMembers() {
  Published<TKeyStroke>().Property(u"KeyDefs", &TKeyStroke::GetKeyDefs, &TKeyStroke::SetKeyDefs);
}

void TKeyStroke::Assign(TPersistent* Source) {
  // Copies the contents into the list this stroke owns. Taking over the pointer instead would make
  // both destructors delete the same list.
  if (auto* S = dynamic_cast<TKeyStroke*>(Source)) FKeyDefs->Assign(S->FKeyDefs);
}

// Compares the stroke with the latest keys of the queue, which lie in reverse order. For Ctrl+K, B
// the queue holds B at 0 and Ctrl+K at 1; with N = 2, item 1 is compared with Keys(0) and item 0
// with Keys(1). UseFirstControlKeys frees the keys after the first from their modifiers, so
// Ctrl+K, Ctrl+B matches as well.
Boolean TKeyStroke::MatchesQueue(const TKeyQueue* Queue, Boolean UseFirstControlKeys) const {
  const Integer N = FKeyDefs->Count();
  // An empty stroke would otherwise pass the loop untested and match any queue. The second test
  // keeps Keys within range; it also means that a stroke with more keys than MaxQueueSize can
  // never match.
  if (N < 1 || Queue->Count() < N) return false;
  // Runs from the last key of the stroke to the first, so a wrong latest key ends the comparison
  // at the first step.
  for (Integer I = N - 1; I >= 0; --I)
    if (!FKeyDefs->Items(I)->MatchesKey(Queue->Keys(N - 1 - I), UseFirstControlKeys && I > 0)) return false;
  return true;
}

String TKeyStroke::GetDisplayName() {
  String R;
  for (Integer I = 0; I < FKeyDefs->Count(); ++I) {
    // Separates the keys of one sequence with a middle dot; a stroke of one key shows no
    // separator.
    if (I > 0) R += u" \u00B7 ";
    R += FKeyDefs->Items(I)->DisplayName();
  }
  return R;
}

// ---- TvqCommandItem ------------------------------------------------------------

TvqCommandItem::TvqCommandItem(TCollection* Collection)
    : TCollectionItem(Collection), FKeyStrokes(new TKeyStrokes()) {}
TvqCommandItem::~TvqCommandItem() { delete FKeyStrokes; }

void TvqCommandItem::RegisterMembers() {
  // Command has no default, so it is stored whatever its value. Customizable defaults to true, and
  // AddCommand turns it off for commands that take data.
  Published<TvqCommandItem>()
      .Property(u"Command", &TvqCommandItem::GetCommand, &TvqCommandItem::SetCommand, NoDefault())
      .Property(u"KeyStrokes", &TvqCommandItem::GetKeyStrokes, &TvqCommandItem::SetKeyStrokes)
      .Property(u"Customizable", &TvqCommandItem::GetCustomizable, &TvqCommandItem::SetCustomizable,
                Default(true))
      .Property(u"Caption", &TvqCommandItem::GetCaption, &TvqCommandItem::SetCaption)
      .Property(u"Category", &TvqCommandItem::GetCategory, &TvqCommandItem::SetCategory)
      .Property(u"DisplayName", &TvqCommandItem::GetDisplayNameText, &TvqCommandItem::SetDisplayName);
}

// Copies the strokes by value, so both items keep lists of their own. Command, caption and
// category go through their setters, which report a change to the collection.
void TvqCommandItem::Assign(TPersistent* Source) {
  if (auto* C = dynamic_cast<TvqCommandItem*>(Source)) {
    FKeyStrokes->Assign(C->FKeyStrokes);
    FDisplayName = C->FDisplayName;
    // The collection indexes its items by this number, so writing the field directly could leave
    // an index that still lists the item under its old command.
    SetCommand(C->FCommand);
    SetCaption(C->FCaption);
    SetCategory(C->FCategory);
    FCustomizable = C->FCustomizable;
    return;
  }
  TCollectionItem::Assign(Source);
}

// Answers with the number of keys in the longest matching stroke, or 0 if none matches. The
// strokes of a command are alternatives, so one match is enough, and the length lets
// FindItemByKeys compare commands with each other.
Integer TvqCommandItem::MatchLength(const TKeyQueue* Queue, Boolean UseFirstControlKeys) const {
  Integer Best = 0;
  for (Integer I = 0; I < FKeyStrokes->Count(); ++I) {
    TKeyStroke* S = FKeyStrokes->Items(I);
    // The count is tested first, so strokes that could not improve the result are skipped without
    // a look at the queue.
    if (S->GetKeyDefs()->Count() > Best && S->MatchesQueue(Queue, UseFirstControlKeys))
      Best = S->GetKeyDefs()->Count();
  }
  return Best;
}

// Gives only the first key of the first stroke. For a command bound to Ctrl+K, B the answer is
// Ctrl+K alone; 0 means that there is no stroke or that the first one is empty.
TShortCut TvqCommandItem::FirstShortCut() const {
  if (FKeyStrokes->Count() == 0) return 0;
  TKeyDefs* Defs = FKeyStrokes->Items(0)->GetKeyDefs();
  return Defs->Count() == 0 ? TShortCut(0) : Defs->Items(0)->GetShortCut();
}

// Unpacks up to two keys into one new stroke, the low word first. 0x0042404B gives 0x404B and then
// 0x0042, so Ctrl+K followed by B.
void TvqCommandItem::AddPackedStroke(Integer Keys) {
  // Zero means no binding. Leaving here avoids adding an empty stroke to the item.
  if (Keys == 0) return;
  // Unsigned, because a second key with Alt sets the sign bit of the Integer. The comparison with
  // 0xFFFF and the right shift below would go wrong on a negative value.
  const auto Packed = static_cast<std::uint32_t>(Keys);
  TKeyDefs* Defs = FKeyStrokes->Add()->GetKeyDefs();
  if (Packed & 0xFFFF) Defs->Add()->SetShortCut(static_cast<TShortCut>(Packed & 0xFFFF));
  // True exactly when the high word is not zero, so a value with one key adds no second key
  // definition.
  if (Packed > 0xFFFF) Defs->Add()->SetShortCut(static_cast<TShortCut>(Packed >> 16));
}

void TvqCommandItem::SetCommand(Integer Value) {
  // An equal number leaves early and so keeps the index of the collection. Otherwise Changed below
  // leads to Update, which drops it.
  if (FCommand == Value) return;
  FCommand = Value;
  Changed(false);
}

void TvqCommandItem::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(false);
}

void TvqCommandItem::SetCategory(const String& Value) {
  if (FCategory == Value) return;
  FCategory = Value;
  Changed(false);
}

// ---- TvqCommandItems -----------------------------------------------------------

TvqCommandItems::TvqCommandItems(TPersistent* AOwner) : TOwnedCollection(AOwner, TvqCommandItem::StaticClass()) {}

// Once the base destructor runs, C++ no longer dispatches to the overrides of this class, so
// Notify here could not drop the index while the items are being removed.
TvqCommandItems::~TvqCommandItems() {
  // The items go in the base destructor; the index that points at them goes first.
  DropIndex();
}

// Finds an item by command number, or answers null. The first call after a change builds the index
// from all items, and later calls reuse it until Update or Notify drops it.
TvqCommandItem* TvqCommandItems::ItemByCommand(Integer Command) {
  if (!FIndex) {
    // The index stays local until it is complete. If adding an entry throws, the partial list is
    // freed, FIndex remains null and the next call starts again.
    auto Index = std::make_unique<TSortedList>(true);
    for (Integer I = 0; I < Count(); ++I) Index->Add(new TCmdKey(Items(I)));
    FIndex = Index.release();
  }
  // A negative position means that no item carries this command.
  const Integer I = FIndex->IndexOfKey(Command);
  return I < 0 ? nullptr : static_cast<TCmdKey*>(FIndex->Items(I))->Item;
}

void TvqCommandItems::Update(TCollectionItem* Item) {
  // Dropped before the base class is called, so a lookup made while the change is being reported
  // already rebuilds from the current items.
  DropIndex();
  TOwnedCollection::Update(Item);
}

// Covers items that come and go, as Update covers items that change. The index holds plain
// pointers to the items, so it must not outlive the removal of one.
void TvqCommandItems::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  DropIndex();
  TOwnedCollection::Notify(Item, Action);
}

void TvqCommandItems::DropIndex() {
  delete FIndex;
  // The null is what makes ItemByCommand build a new index; it also makes a second call harmless,
  // as deleting null does nothing.
  FIndex = nullptr;
}

// ---- TSyntKeyMapping -----------------------------------------------------------

TSyntKeyMapping::TSyntKeyMapping(TComponent* AOwner) : TComponent(AOwner), FItems(new TvqCommandItems(this)) {}
TSyntKeyMapping::~TSyntKeyMapping() { delete FItems; }

// AsString is another form of the bindings in Items, so it is marked as not stored and the two are
// not both written to a stream.
void TSyntKeyMapping::RegisterMembers() {
  Published<TSyntKeyMapping>()
      .Property(u"Items", &TSyntKeyMapping::GetItems, &TSyntKeyMapping::SetItems)
      .Property(u"UseFirstControlKeys", &TSyntKeyMapping::GetUseFirstControlKeys,
                &TSyntKeyMapping::SetUseFirstControlKeys, Default(false))
      .Event(u"OnExecuteCommand", &TSyntKeyMapping::OnExecuteCommand)
      .Property(u"AsString", &TSyntKeyMapping::GetAsString, &TSyntKeyMapping::SetAsString, Stored(false));
}

// Takes over the commands, their bindings and the modifier option. OnExecuteCommand is not copied,
// so the target keeps its own handler.
void TSyntKeyMapping::Assign(TPersistent* Source) {
  if (auto* M = dynamic_cast<TSyntKeyMapping*>(Source)) {
    FItems->Assign(M->FItems);
    FUseFirstControlKeys = M->FUseFirstControlKeys;
    return;
  }
  TComponent::Assign(Source);
}

// Appends a command without looking for an existing one with the same number. The item belongs to
// the collection; the returned pointer is only for further setup.
TvqCommandItem* TSyntKeyMapping::AddCommand(Integer Command, const String& Category, const String& Caption,
                                            const String& DisplayName, Integer Keys1, Integer Keys2) {
  TvqCommandItem* Item = FItems->Add();
  Item->SetCommand(Command);
  Item->SetCategory(Category);
  Item->SetCaption(Caption);
  Item->SetDisplayName(DisplayName);
  // -1 marks a command that takes data and cannot be bound. It has to be caught before unpacking,
  // because AddPackedStroke would read 0xFFFFFFFF as a stroke of two keys, each 0xFFFF.
  if (Keys1 == -1) {
    Item->SetCustomizable(false);
    return Item;
  }
  // The two values are separate strokes, so either one triggers the command: Copy has 0x4043 and
  // 0x402D, that is Ctrl+C and Ctrl+Ins. A value of 0 adds nothing.
  Item->AddPackedStroke(Keys1);
  Item->AddPackedStroke(Keys2);
  return Item;
}

// Picks the command with the longest matching stroke. If one command is bound to B and another to
// Ctrl+K, B, then after Ctrl+K and B the lengths are 1 and 2 and the second command wins, wherever
// it stands in the collection. The answer is null if nothing matches.
TvqCommandItem* TSyntKeyMapping::FindItemByKeys(const TKeyQueue* Queue) const {
  TvqCommandItem* Found = nullptr;
  Integer Best = 0;
  for (Integer I = 0; I < FItems->Count(); ++I) {
    TvqCommandItem* Item = FItems->Items(I);
    const Integer L = Item->MatchLength(Queue, FUseFirstControlKeys);
    // The strict comparison does two jobs: a length of 0 never counts as found, and of two equally
    // long matches the one earlier in the collection is kept.
    if (L > Best) {
      Best = L;
      Found = Item;
    }
  }
  return Found;
}

// Returns 0 when no binding matches, so 0 cannot serve as the number of a real command.
Integer TSyntKeyMapping::GetCommandForKeys(const TKeyQueue* Queue) const {
  TvqCommandItem* Item = FindItemByKeys(Queue);
  return Item ? Item->GetCommand() : 0;
}

// Offers the command to the event handler and reports whether it was dealt with. Without a
// handler, or if the handler leaves Handled alone, the answer is false and the caller has to act
// itself.
Boolean TSyntKeyMapping::DoExecuteCommand(TObject* Sender, Integer Command, Pointer Data) {
  Boolean Handled = false;
  if (OnExecuteCommand) OnExecuteCommand(Sender, Command, Data, Handled);
  return Handled;
}

// Adds the rows of the default table in their order. Existing items are not cleared, so it expects
// a mapping that does not hold these commands yet.
void TSyntKeyMapping::FillDefaultCommands() {
  // Notifications about changed items are held back until EndUpdate, so an index built in between
  // could miss a changed command number. Nothing in this loop looks up a command.
  FItems->BeginUpdate();
  try {
    for (const TDefaultCommand& C : DefaultCommandTable())
      AddCommand(C.Command, C.Category, C.Caption, C.DisplayName, C.Keys1, C.Keys2);
  } catch (...) {
    // The update count has to be balanced on this path too, or the collection would stay silent
    // after a failure. The exception then goes on to the caller.
    FItems->EndUpdate();
    throw;
  }
  FItems->EndUpdate();
}

namespace {

// The bindings of one command as AsString stores them: strokes of keys.
struct TBindingRecord {
  Integer Command;
  // The outer list holds the alternative strokes, the inner one the keys of a stroke in the order
  // they are pressed.
  std::vector<std::vector<TShortCut>> Strokes;
};

// Text is written with capital digits, while HexValue also accepts small ones.
constexpr const char16_t* kHexDigits = u"0123456789ABCDEF";

// Appends the value as eight hexadecimal digits, lowest byte first but with the high digit first
// inside each byte. Copy, command 301 or 0x12D, becomes 2D010000.
void PutInt32(String& Hex, Integer Value) {
  const auto V = static_cast<std::uint32_t>(Value);
  for (int B = 0; B < 4; ++B) {
    const unsigned Byte = (V >> (8 * B)) & 0xFF;
    Hex += kHexDigits[Byte >> 4];
    Hex += kHexDigits[Byte & 0xF];
  }
}

// Gives -1 for a character that is no digit. The THexReader constructor checks the text with it
// once, so ReadInt32 can use the results untested.
int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// Reads the little-endian 32-bit values of the bytes that the hexadecimal text
// spells; EReadError past the end.
class THexReader {
 public:
  // Keeps a reference to the text and not a copy, so the string has to outlive the reader. Integer
  // division ignores a last odd character: nine characters count as four bytes, and the ninth is
  // neither checked nor read.
  explicit THexReader(const String& Hex) : FHex(Hex), FBytes(Hex.size() / 2) {
    for (std::size_t I = 0; I < FBytes * 2; ++I)
      if (HexValue(Hex[I]) < 0) throw EReadError(u"Invalid key mapping text");
  }
  bool AtEnd() const { return FPos >= FBytes; }
  Integer ReadInt32() {
    // FPos moves only after this test has passed and so never exceeds FBytes; the unsigned
    // subtraction therefore cannot wrap around.
    if (FBytes - FPos < 4) throw EReadError(u"Stream read error");
    std::uint32_t V = 0;
    for (int B = 0; B < 4; ++B, ++FPos) {
      const auto Byte = static_cast<std::uint32_t>(HexValue(FHex[2 * FPos]) * 16 + HexValue(FHex[2 * FPos + 1]));
      // Undoes PutInt32: for 2D010000 the first byte gives 0x2D and the second adds 0x01 shifted
      // by 8, which makes 301 again.
      V |= Byte << (8 * B);
    }
    return static_cast<Integer>(V);
  }
  // A count that the rest of the text could hold: each counted entry takes at
  // least one 32-bit value.
  Integer ReadCount() {
    // With 8 bytes left a count of 2 is accepted and a count of 3 is an error. This stops a
    // damaged count before the loops in SetAsString run on it. The negative test comes first
    // because the cast would turn such a value into a very large one.
    const Integer N = ReadInt32();
    if (N < 0 || static_cast<std::size_t>(N) > (FBytes - FPos) / 4) throw EReadError(u"Stream read error");
    return N;
  }

 private:
  const String& FHex;
  std::size_t FBytes;
  std::size_t FPos = 0;
};

// Replaces all bindings of the item by those of the record, building each stroke key by key.
void ApplyStrokes(TvqCommandItem* Item, const TBindingRecord& R) {
  TKeyStrokes* Strokes = Item->GetKeyStrokes();
  // Because the old strokes go first, a record without strokes leaves the command unbound.
  Strokes->Clear();
  for (const auto& Keys : R.Strokes) {
    TKeyDefs* Defs = Strokes->Add()->GetKeyDefs();
    for (TShortCut K : Keys) Defs->Add()->SetShortCut(K);
  }
}

}  // namespace

// Writes for each command its number, the count of strokes, and for each stroke the count of keys
// and the keys, all as 32-bit values. Command 377 with the stroke Ctrl+K, B gives 377, 1, 2,
// 0x404B and 0x0042, so 40 digits. SetAsString reads the values in the same order.
String TSyntKeyMapping::GetAsString() const {
  String Hex;
  for (Integer I = 0; I < FItems->Count(); ++I) {
    TvqCommandItem* Item = FItems->Items(I);
    // 0 is the answer for no command in GetCommandForKeys, so an item with that number is left out
    // of the text.
    if (Item->GetCommand() == 0) continue;
    TKeyStrokes* Strokes = Item->GetKeyStrokes();
    PutInt32(Hex, Item->GetCommand());
    // Written even when it is zero, so a command whose keys were removed is unbound again when the
    // text is read back.
    PutInt32(Hex, Strokes->Count());
    for (Integer S = 0; S < Strokes->Count(); ++S) {
      TKeyDefs* Defs = Strokes->Items(S)->GetKeyDefs();
      PutInt32(Hex, Defs->Count());
      // Only the shortcut is written. OptionalControlKeys is not part of the text, so keys rebuilt
      // from it start with the default of that option.
      for (Integer K = 0; K < Defs->Count(); ++K) PutInt32(Hex, Defs->Items(K)->GetShortCut());
    }
  }
  return Hex;
}

// Rebinds the commands named in the text and leaves all others alone. It adds no command, so a
// mapping without items remains empty.
void TSyntKeyMapping::SetAsString(const String& Value) {
  // Such a text cannot spell even one byte. It is ignored and does not clear the bindings.
  if (Value.size() < 2) return;
  // The whole text is read before any item changes, so a bad text leaves every
  // binding as it was.
  std::vector<TBindingRecord> Records;
  THexReader In(Value);
  // The end is accepted only between records. One to three leftover bytes, or a record that breaks
  // off, make the next read raise an error.
  while (!In.AtEnd()) {
    TBindingRecord R;
    R.Command = In.ReadInt32();
    const Integer StrokeCount = In.ReadCount();
    for (Integer S = 0; S < StrokeCount; ++S) {
      const Integer KeyCount = In.ReadCount();
      std::vector<TShortCut> Keys;
      // A shortcut has 16 bits, so the upper half of the stored value is discarded.
      for (Integer K = 0; K < KeyCount; ++K) Keys.push_back(static_cast<TShortCut>(In.ReadInt32() & 0xFFFF));
      R.Strokes.push_back(std::move(Keys));
    }
    Records.push_back(std::move(R));
  }
  // Records are applied in the order of the text, so a later record for the same command replaces
  // an earlier one. Numbers that this mapping does not know are skipped.
  for (const TBindingRecord& R : Records)
    if (TvqCommandItem* Item = CommandItemByCode(R.Command)) ApplyStrokes(Item, R);
}

void TSyntKeyMapping::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // KeyInfo can be read but is never written: there is no writer and the last argument says that
  // there is no data to store.
  Filer->DefineProperty(u"KeyInfo", [this](TReader* Reader) { ReadKeyInfo(Reader); }, nullptr, false);
}

// Reads a list of command numbers, each followed by two packed strokes, and lays it over the
// default commands.
void TSyntKeyMapping::ReadKeyInfo(TReader* Reader) {
  struct TTriple {
    Integer Command, Keys1, Keys2;
  };
  // The list is collected completely before the mapping is touched, so an error while reading
  // leaves the items unchanged.
  std::vector<TTriple> Triples;
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) {
    TTriple T;
    T.Command = Reader->ReadInteger();
    T.Keys1 = Reader->ReadInteger();
    T.Keys2 = Reader->ReadInteger();
    Triples.push_back(T);
  }
  Reader->ReadListEnd();
  // The list holds only keys, so the commands with their captions and categories must exist before
  // the lookups below. Commands missing from the list keep their default keys.
  FillDefaultCommands();
  for (const TTriple& T : Triples) {
    TvqCommandItem* Item = CommandItemByCode(T.Command);
    if (!Item) continue;
    // The defaults are removed first, so the two values of the list replace them instead of adding
    // to them. If both are 0 the command ends up without keys.
    Item->GetKeyStrokes()->Clear();
    Item->AddPackedStroke(T.Keys1);
    Item->AddPackedStroke(T.Keys2);
  }
}

// ---- The default command table -------------------------------------------------

namespace {

// A stroke of two keys packed into one value, first key in the low word.
constexpr Integer Keys2(Integer First, Integer Second) {
  // Keys2(0x404F, 0x004B) gives 0x004B404F, the form AddPackedStroke takes apart. The first key
  // must fit into 16 bits, or its upper part would mix with the second. The shift is done unsigned
  // because the second key may reach the sign bit.
  return static_cast<Integer>(static_cast<std::uint32_t>(First) | (static_cast<std::uint32_t>(Second) << 16));
}
// Commands that take data cannot be bound to keys.
constexpr Integer kData = -1;

// The category names are defined once, so all rows of a group carry exactly the same text.
constexpr const char16_t* kNavNoSelect = u"Navigation, no select";
constexpr const char16_t* kNavNormalSelect = u"Navigation, normal select";
constexpr const char16_t* kNavColumnSelect = u"Navigation, columnar select";
constexpr const char16_t* kScrolling = u"Scrolling";
constexpr const char16_t* kStandardActions = u"Standard actions";
constexpr const char16_t* kDeleting = u"Deleting text";
constexpr const char16_t* kInserting = u"Inserting text";
constexpr const char16_t* kIndents = u"Indents and Tabs";
constexpr const char16_t* kSelectionModes = u"Selection modes";
constexpr const char16_t* kChangeCase = u"Change case";
constexpr const char16_t* kFolding = u"Text folding";
constexpr const char16_t* kBookmarks = u"Bookmarks";
constexpr const char16_t* kMarkers = u"Markers";
constexpr const char16_t* kMacros = u"Macros";
constexpr const char16_t* kMisc = u"Miscellaneous";
constexpr const char16_t* kSearch = u"Search & Replace";
constexpr const char16_t* kBlocks = u"Block operations";
constexpr const char16_t* kTools = u"Tools";

// The columns follow the parameters of AddCommand: number, category, caption, display name and two
// alternative strokes. The numbers should be unique, as a lookup by number returns one item, and
// the row order decides between equally long matches. The three navigation groups run in parallel:
// 5, 105 and 205 all move one word left, with Ctrl (0x4025), Shift+Ctrl (0x6025) and
// Shift+Ctrl+Alt (0xE025). A caption may be empty and both strokes may be 0, which leaves the
// command unbound.
constexpr TDefaultCommand kDefaultCommands[] = {
    {1, kNavNoSelect, u"&Left", u"Move cursor left one char", 0x0025, 0},
    {2, kNavNoSelect, u"&Right", u"Move cursor right one char", 0x0027, 0},
    {3, kNavNoSelect, u"&Up", u"Move cursor up one line", 0x0026, 0},
    {4, kNavNoSelect, u"&Down", u"Move cursor down one line", 0x0028, 0},
    {5, kNavNoSelect, u"Word Left", u"Move cursor left one word", 0x4025, 0},
    {6, kNavNoSelect, u"Word Right", u"Move cursor right one word", 0x4027, 0},
    {7, kNavNoSelect, u"Begin of Line", u"Move cursor to beginning of line", 0, 0},
    {8, kNavNoSelect, u"End of Line", u"Move cursor to end of line", 0, 0},
    {9, kNavNoSelect, u"Page Up", u"Move cursor up one page", 0x0021, 0},
    {10, kNavNoSelect, u"Page Down", u"Move cursor down one page", 0x0022, 0},
    {11, kNavNoSelect, u"Page Right", u"Move cursor right one page", 0, 0},
    {12, kNavNoSelect, u"Page Left", u"Move cursor left one page", 0, 0},
    {13, kNavNoSelect, u"Top of Page", u"Move cursor to top of page", 0x4021, 0},
    {14, kNavNoSelect, u"Bottom of Page", u"Move cursor to bottom of page", 0x4022, 0},
    {15, kNavNoSelect, u"Begin of Text", u"Move cursor to absolute beginning", 0x4024, 0},
    {16, kNavNoSelect, u"End of Text", u"Move cursor to absolute end", 0x4023, 0},
    {18, kNavNoSelect, u"First Char", u"Move cursor to first char of line", 0x0024, 0},
    {19, kNavNoSelect, u"Last Char", u"Move cursor to last char of line", 0x0023, 0},
    {20, kNavNoSelect, u"Left-up", u"Move cursor left and up at line start", 0, 0},
    {17, kNavNoSelect, u"", u"Move cursor to specified position", kData, 0},
    {101, kNavNormalSelect, u"", u"Move cursor and select left one char", 0x2025, 0},
    {102, kNavNormalSelect, u"", u"Move cursor and select right one char", 0x2027, 0},
    {103, kNavNormalSelect, u"", u"Move cursor and select up one line", 0x2026, 0},
    {104, kNavNormalSelect, u"", u"Move cursor and select down one line", 0x2028, 0},
    {105, kNavNormalSelect, u"", u"Move cursor and select left one word", 0x6025, 0},
    {106, kNavNormalSelect, u"", u"Move cursor and select right one word", 0x6027, 0},
    {107, kNavNormalSelect, u"", u"Move cursor and select to beginning of line", 0, 0},
    {108, kNavNormalSelect, u"", u"Move cursor and select to end of line", 0, 0},
    {109, kNavNormalSelect, u"", u"Move cursor and select up one page", 0x2021, 0},
    {110, kNavNormalSelect, u"", u"Move cursor and select down one page", 0x2022, 0},
    {111, kNavNormalSelect, u"", u"Move cursor and select right one page", 0, 0},
    {112, kNavNormalSelect, u"", u"Move cursor and select left one page", 0, 0},
    {113, kNavNormalSelect, u"", u"Move cursor and select to top of page", 0x6021, 0},
    {114, kNavNormalSelect, u"", u"Move cursor and select to bottom of page", 0x6022, 0},
    {115, kNavNormalSelect, u"", u"Move cursor and select to absolute beginning", 0x6024, 0},
    {116, kNavNormalSelect, u"", u"Move cursor and select to absolute end", 0x6023, 0},
    {118, kNavNormalSelect, u"", u"Move cursor and select to first char of line", 0x2024, 0},
    {119, kNavNormalSelect, u"", u"Move cursor and select to last char of line", 0x2023, 0},
    {120, kNavNormalSelect, u"", u"Move cursor and select left and up at line start", 0, 0},
    {117, kNavNormalSelect, u"", u"Move cursor to specified position and select", kData, 0},
    {201, kNavColumnSelect, u"", u"Move cursor and column select left one char", 0xA025, 0},
    {202, kNavColumnSelect, u"", u"Move cursor and column select right one char", 0xA027, 0},
    {203, kNavColumnSelect, u"", u"Move cursor and column select up one line", 0xA026, 0},
    {204, kNavColumnSelect, u"", u"Move cursor and column select down one line", 0xA028, 0},
    {205, kNavColumnSelect, u"", u"Move cursor and column select left one word", 0xE025, 0},
    {206, kNavColumnSelect, u"", u"Move cursor and column select right one word", 0xE027, 0},
    {207, kNavColumnSelect, u"", u"Move cursor and column select to beginning of line", 0, 0},
    {208, kNavColumnSelect, u"", u"Move cursor and column select to end of line", 0, 0},
    {209, kNavColumnSelect, u"", u"Move cursor and column select up one page", 0xA021, 0},
    {210, kNavColumnSelect, u"", u"Move cursor and column select down one page", 0xA022, 0},
    {211, kNavColumnSelect, u"", u"Move cursor and column select right one page", 0, 0},
    {212, kNavColumnSelect, u"", u"Move cursor and column select left one page", 0, 0},
    {213, kNavColumnSelect, u"", u"Move cursor and column select to top of page", 0xE021, 0},
    {214, kNavColumnSelect, u"", u"Move cursor and column select to bottom of page", 0xE022, 0},
    {215, kNavColumnSelect, u"", u"Move cursor and column select to absolute beginning", 0xE024, 0},
    {216, kNavColumnSelect, u"", u"Move cursor and column select to absolute end", 0xE023, 0},
    {218, kNavColumnSelect, u"", u"Move cursor and column select to first char of line", 0, 0},
    {219, kNavColumnSelect, u"", u"Move cursor and column select to last char of line", 0xA023, 0},
    {220, kNavColumnSelect, u"", u"Move cursor and column select left and up at line start", 0, 0},
    {217, kNavColumnSelect, u"", u"Move cursor to specified position and column select", kData, 0},
    {311, kScrolling, u"Scroll Up", u"Scroll up one line leaving cursor position unchanged", 0x4026, 0},
    {312, kScrolling, u"Scroll Down", u"Scroll down one line leaving cursor position unchanged", 0x4028, 0},
    {313, kScrolling, u"Scroll Left", u"Scroll left one char leaving cursor position unchanged", 0, 0},
    {314, kScrolling, u"Scroll Right", u"Scroll right one char leaving cursor position unchanged", 0, 0},
    {315, kScrolling, u"Scroll Page Up", u"Scroll up one page leaving cursor position unchanged", 0, 0},
    {316, kScrolling, u"Scroll Page Down", u"Scroll down one page leaving cursor position unchanged", 0, 0},
    {317, kScrolling, u"Scroll Page Left", u"Scroll left one screen leaving cursor position unchanged", 0, 0},
    {318, kScrolling, u"Scroll Page Right", u"Scroll right one screen leaving cursor position unchanged", 0, 0},
    {319, kScrolling, u"Scroll to begin", u"Scroll to absolute beginning leaving cursor position unchanged", 0, 0},
    {320, kScrolling, u"Scroll to end", u"Scroll to absolute end leaving cursor position unchanged", 0, 0},
    {321, kScrolling, u"Scroll to left", u"Scroll to absolute left leaving cursor position unchanged", 0, 0},
    {322, kScrolling, u"Scroll to right", u"Scroll to absolute right leaving cursor position unchanged", 0, 0},
    {301, kStandardActions, u"&Copy", u"Copy selection to clipboard", 0x4043, 0x402D},
    {302, kStandardActions, u"Cu&t", u"Cut selection to clipboard", 0x4058, 0x202E},
    {303, kStandardActions, u"&Paste", u"Paste clipboard to current position", 0x4056, 0x202D},
    {304, kStandardActions, u"&Undo", u"Perform undo if available", 0x405A, 0x8008},
    {305, kStandardActions, u"&Redo", u"Perform redo if available", 0x605A, 0},
    {306, kStandardActions, u"Select &All", u"Select entire contents of editor, cursor to end", 0x4041, 0},
    {307, kStandardActions, u"&Delete", u"Delete current selection", 0x402E, 0},
    {308, kStandardActions, u"Copy As RTF", u"Copy to clipboard in RTF format", 0, 0},
    {331, kDeleting, u"Back Delete Char", u"Delete last char (i.e. backspace key)", 0x0008, 0},
    {332, kDeleting, u"Delete Char", u"Delete char at cursor (i.e. delete key)", 0x002E, 0},
    {333, kDeleting, u"Delete Word", u"Delete from cursor to next word", 0x4054, 0},
    {334, kDeleting, u"Back Delete Word", u"Delete from cursor to start of word", 0x4008, 0},
    {335, kDeleting, u"Delete to Line Begin", u"Delete from cursor to beginning of line", 0x4042, 0},
    {336, kDeleting, u"Delete to Line End", u"Delete from cursor to end of line", 0, 0},
    {337, kDeleting, u"Delete Line", u"Delete current line", 0x4059, 0},
    {338, kDeleting, u"Clear all", u"Delete everything", 0, 0},
    {339, kInserting, u"New Line", u"Break line at current position, move caret to new line", 0x000D, 0},
    {340, kInserting, u"", u"Break line at current position, leave caret", 0x404E, 0},
    {343, kInserting, u"", u"Soft break line at current position, move caret to new line", 0, 0},
    {341, kInserting, u"", u"Insert a character at current position (Data = PChar)", kData, 0},
    {342, kInserting, u"", u"Insert a whole string (Data = PChar)", kData, 0},
    {350, kIndents, u"&Indent", u"Indent selection", 0x4009, 0},
    {351, kIndents, u"&Unindent", u"Unindent selection", 0x2009, 0},
    {352, kIndents, u"", u"Tab key", 0x0009, 0},
    {353, kIndents, u"", u"Insert Tab char", 0x4049, 0},
    {371, kSelectionModes, u"Insert Mode", u"Set insert mode", 0, 0},
    {372, kSelectionModes, u"Overwrite Mode", u"Set overwrite mode", 0, 0},
    {373, kSelectionModes, u"Toggle Insert Mode", u"Toggle insert/overwrite mode", 0x002D, 0},
    {374, kSelectionModes, u"Normal Selection", u"Normal selection mode", Keys2(0x404F, 0x004B), 0},
    {375, kSelectionModes, u"Column Selection", u"Column selection mode", Keys2(0x404F, 0x0043), 0},
    {376, kSelectionModes, u"Line Selection", u"Line selection mode", Keys2(0x404F, 0x004C), 0},
    {377, kSelectionModes, u"Mark Selection Start", u"Marks the beginning of a block", Keys2(0x404B, 0x0042), 0},
    {378, kSelectionModes, u"Mark Selection End", u"Marks the end of a block", Keys2(0x404B, 0x004B), 0},
    {379, kSelectionModes, u"Reset selection", u"Reset selection", 0x001B, 0},
    {360, kChangeCase, u"Word Upper Case", u"Upper case to current or previous word", 0, 0},
    {361, kChangeCase, u"Word Lower Case", u"Lower case to current or previous word", 0, 0},
    {362, kChangeCase, u"Word Toggle Case", u"Toggle case to current or previous word", 0, 0},
    {363, kChangeCase, u"Word Title Case", u"Title case to current or previous word", 0, 0},
    {365, kChangeCase, u"Selection Upper Case", u"Upper case to current selection or current char", Keys2(0x404B, 0x004E), 0},
    {366, kChangeCase, u"Selection Lower Case", u"Lower case to current selection or current char", Keys2(0x404B, 0x004F), 0},
    {367, kChangeCase, u"Selection Toggle Case", u"Toggle case to current selection or current char", 0, 0},
    {368, kChangeCase, u"Selection Title Case", u"Title case to current selection", 0, 0},
    {520, kFolding, u"Toggle Collapse", u"Collapse/expand block at current line", 0, 0},
    {521, kFolding, u"Collapse", u"Collapse block at current line", 0, 0},
    {522, kFolding, u"Expand", u"Expand block at current line", 0, 0},
    {523, kFolding, u"Full Collapse", u"Collapse all blocks in the text", 0, 0},
    {524, kFolding, u"Full Expand", u"Expand all collapsed blocks in the text", 0, 0},
    {525, kFolding, u"Collapse Selection", u"Collapse selected block", 0, 0},
    {526, kFolding, u"Toggle Collapse Nearest", u"Collapse/expand nearest block", 0x40BB, 0},
    {527, kFolding, u"Collapse in selection", u"Collapse ranges in selection", 0, 0},
    {528, kFolding, u"Expand in selection", u"Expand ranges in selection", 0, 0},
    {532, kFolding, u"Toggle Folding", u"Toggle Folding", 0, 0},
    {401, kBookmarks, u"Goto Bookmark 0", u"Goto Bookmark 0", 0x4030, 0},
    {402, kBookmarks, u"Goto Bookmark 1", u"Goto Bookmark 1", 0x4031, 0},
    {403, kBookmarks, u"Goto Bookmark 2", u"Goto Bookmark 2", 0x4032, 0},
    {404, kBookmarks, u"Goto Bookmark 3", u"Goto Bookmark 3", 0x4033, 0},
    {405, kBookmarks, u"Goto Bookmark 4", u"Goto Bookmark 4", 0x4034, 0},
    {406, kBookmarks, u"Goto Bookmark 5", u"Goto Bookmark 5", 0x4035, 0},
    {407, kBookmarks, u"Goto Bookmark 6", u"Goto Bookmark 6", 0x4036, 0},
    {408, kBookmarks, u"Goto Bookmark 7", u"Goto Bookmark 7", 0x4037, 0},
    {409, kBookmarks, u"Goto Bookmark 8", u"Goto Bookmark 8", 0x4038, 0},
    {410, kBookmarks, u"Goto Bookmark 9", u"Goto Bookmark 9", 0x4039, 0},
    {411, kBookmarks, u"Toggle Bookmark 0", u"Toggle Bookmark 0", 0x6030, 0},
    {412, kBookmarks, u"Toggle Bookmark 1", u"Toggle Bookmark 1", 0x6031, 0},
    {413, kBookmarks, u"Toggle Bookmark 2", u"Toggle Bookmark 2", 0x6032, 0},
    {414, kBookmarks, u"Toggle Bookmark 3", u"Toggle Bookmark 3", 0x6033, 0},
    {415, kBookmarks, u"Toggle Bookmark 4", u"Toggle Bookmark 4", 0x6034, 0},
    {416, kBookmarks, u"Toggle Bookmark 5", u"Toggle Bookmark 5", 0x6035, 0},
    {417, kBookmarks, u"Toggle Bookmark 6", u"Toggle Bookmark 6", 0x6036, 0},
    {418, kBookmarks, u"Toggle Bookmark 7", u"Toggle Bookmark 7", 0x6037, 0},
    {419, kBookmarks, u"Toggle Bookmark 8", u"Toggle Bookmark 8", 0x6038, 0},
    {420, kBookmarks, u"Toggle Bookmark 9", u"Toggle Bookmark 9", 0x6039, 0},
    {430, kMarkers, u"Drop marker", u"Drops marker to the current position", 0x8024, 0},
    {431, kMarkers, u"Collect marker", u"Collect marker (jump back)", 0x8023, 0},
    {432, kMarkers, u"Swap marker", u"Swap marker (keep position, jump back)", 0xA024, 0},
    {433, kMarkers, u"Jump to matching bracket", u"Jump to matching bracket (change range side)", 0x40DB, 0},
    {573, kMacros, u"Play macro", u"Play macro", 0, 0},
    {570, kMacros, u"Start macro recording", u"Start macro recording", 0, 0},
    {571, kMacros, u"Stop macro recording", u"Stop macro recording", 0, 0},
    {572, kMacros, u"Cancel macro recording", u"Cancel macro recording", 0, 0},
    {530, kMisc, u"Show Non Printed", u"Show/Hide non printed text/characters", 0, 0},
    {531, kMisc, u"Toggle Word Wrap", u"Toggle Word Wrap", 0, 0},
    {533, kMisc, u"Show line numbers", u"Show/Hide line numbers", 0, 0},
    {560, kMisc, u"Comment lines", u"Comment selected lines", 0, 0},
    {561, kMisc, u"Uncomment lines", u"Uncomment selected lines", 0, 0},
    {562, kMisc, u"Ascending sort", u"Ascending sort of selected lines", 0, 0},
    {563, kMisc, u"Descending sort", u"Descending sort of selected lines", 0, 0},
    {564, kMisc, u"Go to line number", u"Go to line number", 0x8047, 0},
    {565, kMisc, u"Aligns tokens", u"Aligns tokens in selected lines", 0, 0},
    {566, kMisc, u"Moves lines up", u"Moves selected lines one line up", 0, 0},
    {567, kMisc, u"Moves lines down", u"Moves selected lines one line down", 0, 0},
    {568, kMisc, u"Duplicate line", u"Duplicate current line", 0, 0},
    {630, kMisc, u"Print all text", u"Print all text", 0, 0},
    {631, kMisc, u"Print selected text", u"Print selected text", 0, 0},
    {632, kMisc, u"Print preview", u"Print preview", 0, 0},
    {633, kMisc, u"Page Setup...", u"Page Setup dialog", 0, 0},
    {600, kSearch, u"Find Dialog", u"Find Dialog", 0x4046, 0},
    {601, kSearch, u"Find Next", u"Find Next", 0, 0},
    {602, kSearch, u"Find Previous", u"Find Previous", 0, 0},
    {603, kSearch, u"Find All", u"Find All", 0, 0},
    {604, kSearch, u"Find First", u"Find First", 0, 0},
    {605, kSearch, u"Find Last", u"Find Last", 0, 0},
    {606, kSearch, u"Search Again", u"Search Again", 0x0072, 0},
    {607, kSearch, u"Find Current Word Next", u"Find Current Word Next", 0x6028, 0},
    {608, kSearch, u"Find Current Word Prior", u"Find Current Word Prior", 0x6026, 0},
    {550, kSearch, u"Incremental Search", u"Incremental Search", 0x4045, 0},
    {640, kSearch, u"Reset searches", u"Reset search marks", 0, 0},
    {641, kSearch, u"Next search", u"Go to next search mark", 0, 0},
    {642, kSearch, u"Previous search", u"Go to previous search mark", 0, 0},
    {610, kSearch, u"Replace Dialog", u"Replace Dialog", 0x4052, 0},
    {611, kSearch, u"Replace Next", u"Replace Next", 0, 0},
    {612, kSearch, u"Replace Previous", u"Replace Previous", 0, 0},
    {613, kSearch, u"Replace All", u"Replace All", 0, 0},
    {614, kSearch, u"Replace First", u"Replace First", 0, 0},
    {615, kSearch, u"Replace Last", u"Replace Last", 0, 0},
    {616, kSearch, u"Replace Again", u"Replace Again", 0, 0},
    {620, kBlocks, u"", u"Block Copy & Paste end of file", 0, 0},
    {621, kBlocks, u"", u"Block Copy & Paste start of file", 0, 0},
    {622, kBlocks, u"", u"Block Cut & Paste end of file", 0, 0},
    {623, kBlocks, u"", u"Block Cut & Paste start of file", 0, 0},
    {624, kBlocks, u"", u"Block Copy & Paste above selected block", 0, 0},
    {625, kBlocks, u"", u"Block Copy & Paste below top of file", 0, 0},
    {700, kTools, u"Auto completion", u"Auto completion popup", 0x4020, 0},
    {701, kTools, u"Code templates", u"Code templates popup", 0x404A, 0},
    {702, kTools, u"Code parameters", u"Code parameters tool tip", 0x6020, 0},
    {703, kTools, u"Select character", u"Select character popup", 0x40BE, 0},
    {704, kTools, u"Auto correct current word", u"Auto correct current word", 0, 0},
    {705, kTools, u"Auto correct all words", u"Auto correct all words", 0, 0},
};

// Empty until DefaultKeyMapping is first called, and again after vqKeyMap_Finalize.
std::unique_ptr<TSyntKeyMapping> GDefaultKeyMapping;

}  // namespace

// A view of the constant table without a copy; it stays valid for the whole run of the program.
std::span<const TDefaultCommand> DefaultCommandTable() { return kDefaultCommands; }

// Every caller gets the same object, so rebinding a key in it takes effect for all who use it. It
// remains the property of this unit and must not be deleted by a caller.
TSyntKeyMapping* DefaultKeyMapping() {
  if (!GDefaultKeyMapping) {
    // Filled while still local, so an exception leaves the global pointer empty and the next call
    // tries again instead of returning a half-filled mapping.
    auto M = std::make_unique<TSyntKeyMapping>(nullptr);
    M->FillDefaultCommands();
    GDefaultKeyMapping = std::move(M);
  }
  return GDefaultKeyMapping.get();
}

void vqKeyMap_Initialize() {
  // The result is dropped: the call is there so that the event type is set up before the class
  // that publishes an event of this type is registered.
  TExecuteCommandEvent::TypeInfo();
  RegisterClass(TSyntKeyMapping::StaticClass());
}

void vqKeyMap_Finalize() {
  // The pointer is emptied before the object is freed, so the static destructor at program exit
  // finds nothing left to delete. A later call of DefaultKeyMapping would build a new mapping.
  Free(GDefaultKeyMapping.release());
}
