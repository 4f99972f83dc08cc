/*
 * Links DDE clients and servers inside this one program, by name and without any system messages.
 * Constructors and OpenLink enter the live objects in global lists, and the links are found by
 * comparing service, topic and item names without regard to case. A client conversation opens when
 * its service is this program and its topic exists, and its items then copy the lines of the
 * server items they name. Later changes of a server item are pushed to the linked client items,
 * while PokeData and ExecuteMacro carry data and commands the other way. Objects leave the lists
 * before they are destroyed, so a search does not meet a dead one.
 */
#include "platform/gui/DdeMan.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/TypInfo.h"

// As in the class lists of other units, the string is the unit name under which DdeMan_Initialize
// also declares its enum.
ZEL_IMPLEMENT_CLASS(TDdeClientConv, u"DdeMan")
ZEL_IMPLEMENT_CLASS(TDdeClientItem, u"DdeMan")
ZEL_IMPLEMENT_CLASS(TDdeServerConv, u"DdeMan")
ZEL_IMPLEMENT_CLASS(TDdeServerItem, u"DdeMan")

namespace {

// The live conversations and items of the program, for linking by name.
std::vector<TDdeServerConv*> GServerConvs;
// Holds the server items from construction on, linked or not.
std::vector<TDdeServerItem*> GServerItems;
// Unlike the other three lists, this one holds only connected conversations: OpenLink adds to it
// and CloseLink removes.
std::vector<TDdeClientConv*> GClientConvs;
std::vector<TDdeClientItem*> GClientItems;

// Removes P wherever it occurs. A pointer that is not in the list changes nothing, so
// BeforeDestruction and the destructor can both call it.
template <class T>
void Drop(std::vector<T*>& L, T* P) {
  L.erase(std::remove(L.begin(), L.end(), P), L.end());
}

// True while a form is being read. Setters and change handlers then hold back, since the names and
// links they need may still be incomplete.
Boolean Reading(const TComponent* C) {
  return C->ComponentState().Contains(csReading) || C->ComponentState().Contains(csLoading);
}

// A server conversation's topic is its component name. If two share a name, the one created first
// is found.
TDdeServerConv* FindServerConv(const String& Topic) {
  for (TDdeServerConv* S : GServerConvs)
    if (SameText(S->Name(), Topic)) return S;
  return nullptr;
}

// A topic exists if a server conversation has that name or if a server item reports it, which
// covers items without a conversation that use their form's caption.
Boolean TopicExists(const String& Topic) {
  if (Topic.empty()) return false;
  if (FindServerConv(Topic)) return true;
  return std::any_of(GServerItems.begin(), GServerItems.end(),
                     [&](TDdeServerItem* I) { return SameText(I->Topic(), Topic); });
}

// Both names must match, because items on different forms can have the same name.
TDdeServerItem* FindServerItem(const String& Topic, const String& Item) {
  if (Item.empty()) return nullptr;
  for (TDdeServerItem* I : GServerItems)
    if (SameText(I->Name(), Item) && SameText(I->Topic(), Topic)) return I;
  return nullptr;
}

}  // namespace

// The service name is the program's file name without path and extension, so Demo.exe answers to
// Demo. Without an Application it is empty, and OpenLink then finds no match.
String DdeServiceName() {
  String Exe = Application ? Application->ExeName() : String();
  return ChangeFileExt(ExtractFileName(Exe), String());
}

// ---- TDdeClientConv -----------------------------------------------------------------------------------------
void TDdeClientConv::RegisterMembers() {
  Published<TDdeClientConv>()
      .Property(u"ConnectMode", &TDdeClientConv::GetConnectMode, &TDdeClientConv::SetConnectMode, Default(ddeAutomatic))
      .Property(u"DdeService", &TDdeClientConv::GetDdeService, &TDdeClientConv::SetDdeService)
      .Property(u"DdeTopic", &TDdeClientConv::GetDdeTopic, &TDdeClientConv::SetDdeTopic)
      .Property(u"FormatChars", &TDdeClientConv::FormatChars, &TDdeClientConv::FormatChars, Default(false))
      .Property(u"ServiceApplication", &TDdeClientConv::ServiceApplication, &TDdeClientConv::ServiceApplication)
      .Event(u"OnClose", &TDdeClientConv::OnClose)
      .Event(u"OnOpen", &TDdeClientConv::OnOpen);
}

TDdeClientConv::~TDdeClientConv() { Drop(GClientConvs, this); }

// Unlinks while the object is still whole. The close events are not raised here, unlike in
// CloseLink.
void TDdeClientConv::BeforeDestruction() {
  if (FConnected) {
    FConnected = false;
    for (TDdeClientItem* I : GClientItems)
      if (I->FConv == this) I->Refresh();
  }
  Drop(GClientConvs, this);
  TComponent::BeforeDestruction();
}

void TDdeClientConv::SetDdeService(const String& Value) {
  if (Value == FService) return;
  // The old link is closed while FService and FTopic still name it, because CloseLink looks up the
  // server by topic.
  CloseLink();
  FService = Value;
  AutoOpen();
}
void TDdeClientConv::SetDdeTopic(const String& Value) {
  if (Value == FTopic) return;
  CloseLink();
  FTopic = Value;
  AutoOpen();
}
// Switching to manual leaves an open link open. Switching to automatic tries to open one at once.
void TDdeClientConv::SetConnectMode(TDataMode Value) {
  FConnectMode = Value;
  AutoOpen();
}
// Sets both names in one step, so no link is tried with a new service and an old topic.
Boolean TDdeClientConv::SetLink(const String& Service, const String& Topic) {
  CloseLink();
  FService = Service;
  FTopic = Topic;
  AutoOpen();
  // In manual mode nothing has been opened yet, and true only means that the names were taken. The
  // caller still has to call OpenLink.
  return FConnected || FConnectMode == ddeManual;
}

void TDdeClientConv::AutoOpen() {
  // Loaded calls this again after reading, so a link skipped here because of loading is not lost.
  // In the designer none is opened.
  if (FConnectMode != ddeAutomatic || Reading(this) || FComponentState.Contains(csDesigning)) return;
  if (!FService.empty() && !FTopic.empty()) OpenLink();
}

void TDdeClientConv::Loaded() {
  TComponent::Loaded();
  AutoOpen();
}

// Returns true if the link is open afterwards, including when it already was. A failure raises no
// error and changes nothing.
Boolean TDdeClientConv::OpenLink() {
  if (FConnected) return true;
  if (FService.empty() || !SameText(FService, DdeServiceName()) || !TopicExists(FTopic)) return false;
  // Set before the events, so that a handler can already call RequestData or PokeData.
  FConnected = true;
  if (std::find(GClientConvs.begin(), GClientConvs.end(), this) == GClientConvs.end()) GClientConvs.push_back(this);
  // A topic that comes from a form caption has no server conversation, so in that case only the
  // client's own event is raised.
  if (TDdeServerConv* S = FindServerConv(FTopic); S && S->OnOpen) S->OnOpen(S);
  if (OnOpen) OnOpen(this);
  // Walks a copy, because an OnChange handler may create an item and so change the list during the
  // loop.
  for (TDdeClientItem* I : std::vector<TDdeClientItem*>(GClientItems))
    if (I->FConv == this) I->Refresh();
  return true;
}

void TDdeClientConv::CloseLink() {
  if (!FConnected) return;
  // Cleared first, so a handler that calls CloseLink again returns at once and the events are
  // raised only once.
  FConnected = false;
  Drop(GClientConvs, this);
  if (TDdeServerConv* S = FindServerConv(FTopic); S && S->OnClose) S->OnClose(S);
  if (OnClose) OnClose(this);
}

// Returns only the first line of the item. An unknown item and a closed link both give an empty
// string.
String TDdeClientConv::RequestData(const String& Item) {
  if (!FConnected) return {};
  TDdeServerItem* S = FindServerItem(FTopic, Item);
  return S ? S->GetText() : String();
}

Boolean TDdeClientConv::PokeData(const String& Item, const String& Data) {
  if (!FConnected) return false;
  TDdeServerItem* S = FindServerItem(FTopic, Item);
  if (!S) return false;
  // Pushes the new text to the linked client items through the server item's change event, before
  // OnPokeData is raised. With unchanged text only OnPokeData follows.
  S->SetText(Data);
  if (S->OnPokeData) S->OnPokeData(S);
  return true;
}
Boolean TDdeClientConv::PokeDataLines(const String& Item, TStrings* Data) { return PokeData(Item, Data->GetText()); }

// The flag is ignored: the handler runs inside this call, so the macro is finished on return.
Boolean TDdeClientConv::ExecuteMacroLines(TStrings* Cmd, Boolean) {
  if (!FConnected) return false;
  TDdeServerConv* S = FindServerConv(FTopic);
  // False if the topic has no server conversation or if that one has no OnExecuteMacro handler.
  return S && S->ExecuteMacro(Cmd);
}
Boolean TDdeClientConv::ExecuteMacro(const String& Cmd, Boolean WaitFlg) {
  TStringList L;
  L.SetTextStr(Cmd);
  return ExecuteMacroLines(&L, WaitFlg);
}

// ---- TDdeClientItem -----------------------------------------------------------------------------------------
TDdeClientItem::TDdeClientItem(TComponent* AOwner) : TComponent(AOwner), FLines(new TStringList) {
  FLines->SetOnChange(Bind(this, &TDdeClientItem::Changed));
  GClientItems.push_back(this);
}
TDdeClientItem::~TDdeClientItem() {
  Drop(GClientItems, this);
  delete FLines;
}

void TDdeClientItem::RegisterMembers() {
  Published<TDdeClientItem>()
      .Property(u"DdeConv", &TDdeClientItem::GetDdeConv, &TDdeClientItem::SetDdeConv)
      .Property(u"DdeItem", &TDdeClientItem::GetDdeItem, &TDdeClientItem::SetDdeItem)
      .Property(u"Lines", &TDdeClientItem::GetLines, &TDdeClientItem::SetLines)
      .Property(u"Text", &TDdeClientItem::GetText, &TDdeClientItem::SetText, Stored(false))
      .Event(u"OnChange", &TDdeClientItem::OnChange);
}

String TDdeClientItem::GetText() const { return FLines->Count() > 0 ? FLines->Strings(0) : String(); }
void TDdeClientItem::SetText(const String& Value) {
  if (Value == FLines->GetText()) return;
  FLines->SetTextStr(Value);
}

void TDdeClientItem::SetDdeConv(TDdeClientConv* Value) {
  if (Value == FConv) return;
  if (FConv) FConv->RemoveFreeNotification(this);
  FConv = Value;
  if (Value) Value->FreeNotification(this);
  // Fetches the current data at once if the new conversation is open. Otherwise OpenLink does so
  // later.
  Refresh();
}
void TDdeClientItem::SetDdeItem(const String& Value) {
  if (Value == FItem) return;
  FItem = Value;
  Refresh();
}

void TDdeClientItem::Refresh() {
  // Without an open link the item keeps the lines it has.
  if (!FConv || !FConv->Connected() || Reading(this)) return;
  TDdeServerItem* S = FindServerItem(FConv->GetDdeTopic(), FItem);
  if (!S) return;
  // Assign fires the list's change event, which Changed ignores while this flag is set. OnChange
  // is therefore raised once for the whole copy.
  FUpdating = true;
  FLines->Assign(S->GetLines());
  FUpdating = false;
  if (OnChange) OnChange(this);
}

void TDdeClientItem::Changed(TObject*) {
  if (FUpdating || Reading(this)) return;
  if (OnChange) OnChange(this);
}

void TDdeClientItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The lines stay as they were, and Refresh does nothing from now on.
  if (Operation == opRemove && AComponent == FConv) FConv = nullptr;
}

// ---- TDdeServerConv -----------------------------------------------------------------------------------------
TDdeServerConv::TDdeServerConv(TComponent* AOwner) : TComponent(AOwner) { GServerConvs.push_back(this); }
TDdeServerConv::~TDdeServerConv() { Drop(GServerConvs, this); }

void TDdeServerConv::BeforeDestruction() {
  // Clients linked to this topic lose it.
  for (TDdeClientConv* C : std::vector<TDdeClientConv*>(GClientConvs))
    if (C->Connected() && SameText(C->GetDdeTopic(), Name())) C->CloseLink();
  // Comes after the loop, so that CloseLink can still find this server and raise its OnClose.
  Drop(GServerConvs, this);
  TComponent::BeforeDestruction();
}

void TDdeServerConv::RegisterMembers() {
  Published<TDdeServerConv>()
      .Event(u"OnClose", &TDdeServerConv::OnClose)
      .Event(u"OnExecuteMacro", &TDdeServerConv::OnExecuteMacro)
      .Event(u"OnOpen", &TDdeServerConv::OnOpen);
}

// Reports whether a handler was there, not whether the commands succeeded.
Boolean TDdeServerConv::ExecuteMacro(TStrings* Lines) {
  if (!OnExecuteMacro) return false;
  OnExecuteMacro(this, Lines);
  return true;
}

// ---- TDdeServerItem -----------------------------------------------------------------------------------------
TDdeServerItem::TDdeServerItem(TComponent* AOwner) : TComponent(AOwner), FLines(new TStringList) {
  FLines->SetOnChange(Bind(this, &TDdeServerItem::Changed));
  GServerItems.push_back(this);
}
TDdeServerItem::~TDdeServerItem() {
  Drop(GServerItems, this);
  delete FLines;
}

void TDdeServerItem::RegisterMembers() {
  Published<TDdeServerItem>()
      .Property(u"Lines", &TDdeServerItem::GetLines, &TDdeServerItem::SetLines)
      .Property(u"ServerConv", &TDdeServerItem::GetServerConv, &TDdeServerItem::SetServerConv)
      .Property(u"Text", &TDdeServerItem::GetText, &TDdeServerItem::SetText, Stored(false))
      .Event(u"OnChange", &TDdeServerItem::OnChange)
      .Event(u"OnPokeData", &TDdeServerItem::OnPokeData);
}

String TDdeServerItem::GetText() const { return FLines->Count() > 0 ? FLines->Strings(0) : String(); }
void TDdeServerItem::SetText(const String& Value) {
  if (Value == FLines->GetText()) return;
  FLines->SetTextStr(Value);
}

// The conversation's name comes first, then the caption of the form that owns the item. Changing
// that caption thus changes the topic. With neither, the topic is empty, and TopicExists rejects
// that.
String TDdeServerItem::Topic() const {
  if (FServerConv) return FServerConv->Name();
  if (auto* F = dynamic_cast<TCustomForm*>(Owner())) return F->Caption();
  return {};
}

void TDdeServerItem::SetServerConv(TDdeServerConv* Value) {
  if (Value == FServerConv) return;
  if (FServerConv) FServerConv->RemoveFreeNotification(this);
  FServerConv = Value;
  if (Value) Value->FreeNotification(this);
}

void TDdeServerItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FServerConv) FServerConv = nullptr;
}

void TDdeServerItem::Changed(TObject*) {
  if (Reading(this)) return;
  if (OnChange) OnChange(this);
  // Hot links: every linked client item takes the new lines.
  const String T = Topic();
  for (TDdeClientItem* C : std::vector<TDdeClientItem*>(GClientItems))
    if (C->FConv && C->FConv->Connected() && SameText(C->FConv->GetDdeTopic(), T) && SameText(C->FItem, Name()))
      C->Refresh();
}

void DdeMan_Initialize() {
  // The names follow the order of the TDataMode values, as they are matched by position.
  DeclareEnumType<TDataMode>(u"TDataMode", {u"ddeAutomatic", u"ddeManual"}, u"DdeMan");
  RegisterClasses({TDdeClientConv::StaticClass(), TDdeClientItem::StaticClass(), TDdeServerConv::StaticClass(),
                   TDdeServerItem::StaticClass()});
}
