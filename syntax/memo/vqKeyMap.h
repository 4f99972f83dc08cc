// Key mapping of the syntax memo: recent keys, key strokes, command items and the
// default command table.
//
// Every editing, navigation and tool operation of the memo is an editor command
// code (an Integer). A TSyntKeyMapping holds command items; each names one code and
// carries alternative key strokes, and a stroke is a sequence of keys (Ctrl+K then
// B). The memo feeds every key press to its TKeyQueue and asks the mapping which
// command the latest keys complete (GetCommandForKeys). A memo without a mapping of
// its own uses DefaultKeyMapping, filled from the default command table below; the
// same table gives the captions of the memo's popup menu and of command actions.
//
// Keys are the platform's 16-bit TShortCut values: the virtual key in the low
// byte, $2000 Shift, $4000 Ctrl, $8000 Alt; bits $0F00 are never set by the memo.
//
// Stored forms of the bindings: Items (the collection, streamed as usual); AsString,
// the bindings as hexadecimal text of 32-bit little-endian values (per item with a
// code: code, stroke count, per stroke its key count and keys); and "KeyInfo", the
// older stream form (read only, never written): a list of (code, Keys1, Keys2)
// triples over the default table, each Keys value packing a stroke of up to two keys
// (first key in the low word). A malformed AsString or KeyInfo is refused with
// EReadError before anything is changed.
#pragma once

#include <span>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/ActnList.h"
#include "platform/rtl/Events.h"
#include "syntax/analysis/vqLists.h"

class TvqCommandItem;

ZEL_EVENT_TYPE(TExecuteCommandEvent,
               u"procedure(Sender: TObject; Command: Integer; Data: Pointer; var Handled: Boolean) of object",
               void(TObject* Sender, Integer Command, Pointer Data, Boolean& Handled))

// The keys pressed last, most recent first. A gap longer than MaxInterval
// milliseconds (unsigned tick difference) between two keys empties the queue
// first; 0 means keys never expire. At most MaxQueueSize keys are kept.
class TKeyQueue : public TPersistent {
  ZEL_DECLARE_CLASS(TKeyQueue, TPersistent)
  explicit TKeyQueue(TPersistent* AOwner = nullptr) : FOwner(AOwner) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  void AddKey(TShortCut Key);
  void Clear() { FKeys.clear(); }
  Integer Count() const { return static_cast<Integer>(FKeys.size()); }
  // Index 0 is the latest key; EListError out of range.
  TShortCut Keys(Integer Index) const;

  Cardinal GetMaxInterval() const { return FMaxInterval; }
  void SetMaxInterval(Cardinal Value) { FMaxInterval = Value; }
  Integer GetMaxQueueSize() const { return FMaxQueueSize; }
  // Exception "MaxQueueSize should be greater 1" for values below 1 (the old
  // value stays); otherwise the oldest keys beyond the size are dropped.
  void SetMaxQueueSize(Integer Value);

 protected:
  TPersistent* GetOwner() override { return FOwner; }

 private:
  void Trim();
  TPersistent* FOwner;
  std::vector<TShortCut> FKeys;
  DWORD FLastKeyTime = 0;
  Cardinal FMaxInterval = 1000;
  Integer FMaxQueueSize = 3;
};

// One key of a stroke.
class TKeyDef : public TCollectionItem {
  ZEL_DECLARE_CLASS(TKeyDef, TCollectionItem)
  explicit TKeyDef(TCollection* Collection) : TCollectionItem(Collection) {}
  static void RegisterMembers();
  // From another TKeyDef; any other source is ignored.
  void Assign(TPersistent* Source) override;
  // IgnoreModifiers or OptionalControlKeys: only the low 12 bits are compared.
  Boolean MatchesKey(TShortCut Key, Boolean IgnoreModifiers) const;

  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  Boolean GetOptionalControlKeys() const { return FOptionalControlKeys; }
  void SetOptionalControlKeys(Boolean Value) { FOptionalControlKeys = Value; }

 protected:
  String GetDisplayName() override;

 private:
  TShortCut FShortCut = 0;
  Boolean FOptionalControlKeys = false;
};

class TKeyDefs : public TCollection {
  ZEL_DECLARE_CLASS(TKeyDefs, TCollection)
  TKeyDefs() : TCollection(TKeyDef::StaticClass()) {}
  TKeyDef* Add() { return static_cast<TKeyDef*>(TCollection::Add()); }
  TKeyDef* Items(Integer Index) const { return static_cast<TKeyDef*>(TCollection::Items(Index)); }
};

// A sequence of keys, first key first.
class TKeyStroke : public TCollectionItem {
  ZEL_DECLARE_CLASS(TKeyStroke, TCollectionItem)
  explicit TKeyStroke(TCollection* Collection);
  ~TKeyStroke() override;
  static void RegisterMembers();
  // Copies KeyDefs from another TKeyStroke; any other source is ignored.
  void Assign(TPersistent* Source) override;
  // The stroke's keys are the latest keys of the queue, in order; with
  // UseFirstControlKeys every key after the first ignores Shift, Ctrl and Alt.
  Boolean MatchesQueue(const TKeyQueue* Queue, Boolean UseFirstControlKeys) const;

  TKeyDefs* GetKeyDefs() const { return FKeyDefs; }
  void SetKeyDefs(TKeyDefs* Value) { FKeyDefs->Assign(Value); }

 protected:
  // The keys' texts joined by " \u00B7 " (Ctrl+O · K); empty without keys.
  String GetDisplayName() override;

 private:
  TKeyDefs* FKeyDefs;
};

class TKeyStrokes : public TCollection {
  ZEL_DECLARE_CLASS(TKeyStrokes, TCollection)
  TKeyStrokes() : TCollection(TKeyStroke::StaticClass()) {}
  TKeyStroke* Add() { return static_cast<TKeyStroke*>(TCollection::Add()); }
  TKeyStroke* Items(Integer Index) const { return static_cast<TKeyStroke*>(TCollection::Items(Index)); }
};

// One command of a mapping with its alternative key strokes.
class TvqCommandItem : public TCollectionItem {
  ZEL_DECLARE_CLASS(TvqCommandItem, TCollectionItem)
  explicit TvqCommandItem(TCollection* Collection);
  ~TvqCommandItem() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // The key count of the longest stroke that the queue completes; 0 when none.
  Integer MatchLength(const TKeyQueue* Queue, Boolean UseFirstControlKeys) const;
  // The first key of the first stroke; 0 without one.
  TShortCut FirstShortCut() const;
  // Appends a stroke of up to two keys packed in one value (first key in the low
  // word, a second one in the high word); 0 adds nothing.
  void AddPackedStroke(Integer Keys);

  Integer GetCommand() const { return FCommand; }
  void SetCommand(Integer Value);
  TKeyStrokes* GetKeyStrokes() const { return FKeyStrokes; }
  void SetKeyStrokes(TKeyStrokes* Value) { FKeyStrokes->Assign(Value); }
  Boolean GetCustomizable() const { return FCustomizable; }
  void SetCustomizable(Boolean Value) { FCustomizable = Value; }
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  String GetCategory() const { return FCategory; }
  void SetCategory(const String& Value);
  String GetDisplayNameText() const { return FDisplayName; }
  // Kept without reporting a change.
  void SetDisplayName(const String& Value) override { FDisplayName = Value; }

 protected:
  String GetDisplayName() override { return FDisplayName; }

 private:
  Integer FCommand = 0;
  TKeyStrokes* FKeyStrokes;
  // Commands that take data cannot be bound to keys; kept and streamed only.
  Boolean FCustomizable = true;
  String FCaption;
  String FCategory;
  String FDisplayName;
};

// Index entry of TvqCommandItems: the key is its item's current Command.
class TCmdKey : public TSortedItem {
  ZEL_DECLARE_CLASS(TCmdKey, TSortedItem)
  explicit TCmdKey(TvqCommandItem* AItem) : Item(AItem) {}
  Integer GetKey() const override { return Item->GetCommand(); }
  TvqCommandItem* Item;
};

class TvqCommandItems : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TvqCommandItems, TOwnedCollection)
  explicit TvqCommandItems(TPersistent* AOwner);
  ~TvqCommandItems() override;
  TvqCommandItem* Add() { return static_cast<TvqCommandItem*>(TCollection::Add()); }
  TvqCommandItem* Items(Integer Index) const { return static_cast<TvqCommandItem*>(TCollection::Items(Index)); }
  // The item with that code (any one of several), nil when none. The index by code
  // is built on the first lookup and dropped with every change of the collection.
  TvqCommandItem* ItemByCommand(Integer Command);

 protected:
  void Update(TCollectionItem* Item) override;
  // Items come and go also inside BeginUpdate/EndUpdate, where Update is held
  // back; the index must not outlive them.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  void DropIndex();
  TSortedList* FIndex = nullptr;
};

class TSyntKeyMapping : public TComponent {
  ZEL_DECLARE_CLASS(TSyntKeyMapping, TComponent)
  explicit TSyntKeyMapping(TComponent* AOwner);
  ~TSyntKeyMapping() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;

  // Adds an item (Command, Category, Caption, then DisplayName). Keys1 -1: the
  // command takes data, Customizable False and no strokes (Keys2 ignored); else
  // one packed stroke for each non-zero Keys value.
  TvqCommandItem* AddCommand(Integer Command, const String& Category, const String& Caption,
                             const String& DisplayName, Integer Keys1, Integer Keys2);
  // The item whose longest matching stroke is longer than every earlier item's;
  // nil when no stroke matches the queue.
  TvqCommandItem* FindItemByKeys(const TKeyQueue* Queue) const;
  Integer GetCommandForKeys(const TKeyQueue* Queue) const;
  TvqCommandItem* CommandItemByCode(Integer Command) { return FItems->ItemByCommand(Command); }
  // Fires OnExecuteCommand (Handled first False) and answers Handled.
  virtual Boolean DoExecuteCommand(TObject* Sender, Integer Command, Pointer Data);
  // Appends the 200 commands of the default table.
  void FillDefaultCommands();

  TvqCommandItems* GetItems() const { return FItems; }
  void SetItems(TvqCommandItems* Value) { FItems->Assign(Value); }
  Boolean GetUseFirstControlKeys() const { return FUseFirstControlKeys; }
  void SetUseFirstControlKeys(Boolean Value) { FUseFirstControlKeys = Value; }
  String GetAsString() const;
  // Shorter than 2 characters: nothing changes. Items not named keep their strokes,
  // records of codes no item has are dropped. Text that is not whole records of
  // hexadecimal digits raises EReadError and changes nothing.
  void SetAsString(const String& Value);

  TExecuteCommandEvent OnExecuteCommand;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  void ReadKeyInfo(TReader* Reader);
  TvqCommandItems* FItems;
  Boolean FUseFirstControlKeys = false;
};

// One row of the default command table. Keys1 and Keys2 are packed strokes (see
// TvqCommandItem::AddPackedStroke); Keys1 -1 marks a command that takes data.
struct TDefaultCommand {
  Integer Command;
  const char16_t* Category;
  const char16_t* Caption;
  const char16_t* DisplayName;
  Integer Keys1;
  Integer Keys2;
};

// The default command table, in the order FillDefaultCommands adds it.
std::span<const TDefaultCommand> DefaultCommandTable();

// The global mapping of memos without one of their own: made and filled from the
// default table on the first call, freed when the unit is finalized.
TSyntKeyMapping* DefaultKeyMapping();

void vqKeyMap_Initialize();
void vqKeyMap_Finalize();
