// The platform's DdeMan unit: dynamic data exchange conversations and items.
//
// Exchange runs inside the program: a server conversation (TDdeServerConv) is a
// topic named after the component, offered under the program's service name (the
// executable's name without its extension); its server items (TDdeServerItem)
// are the items of that topic, named after the components. A client conversation
// that names this service and a topic links to it; its client items then follow
// the server items of their names (hot links): each change of a server item's
// text reaches them. Clients poke data into server items and send macros to the
// server conversation. Other programs are not reached: a link to another service
// fails and answers false.
#pragma once

#include "platform/gui/Forms.h"

enum TDataMode : Byte { ddeAutomatic, ddeManual };

ZEL_EVENT_TYPE(TMacroEvent, u"procedure(Sender: TObject; Msg: TStrings) of object",
               void(TObject* Sender, TStrings* Msg))

class TDdeServerConv;
class TDdeClientItem;

// The service name this program's conversations are offered under.
String DdeServiceName();

class TDdeClientConv : public TComponent {
  ZEL_DECLARE_CLASS(TDdeClientConv, TComponent)
  using TCtorArg = TComponent*;
  explicit TDdeClientConv(TComponent* AOwner) : TComponent(AOwner) {}
  ~TDdeClientConv() override;
  void BeforeDestruction() override;
  static void RegisterMembers();
  String GetDdeService() const { return FService; }
  void SetDdeService(const String& Value);
  String GetDdeTopic() const { return FTopic; }
  void SetDdeTopic(const String& Value);
  TDataMode GetConnectMode() const { return FConnectMode; }
  void SetConnectMode(TDataMode Value);
  Boolean FormatChars = false;
  String ServiceApplication;
  // Sets service and topic; in automatic mode the link opens at once.
  Boolean SetLink(const String& Service, const String& Topic);
  // Links to the topic of this program's service; false when there is none.
  Boolean OpenLink();
  void CloseLink();
  Boolean Connected() const { return FConnected; }
  // The text of a server item of the linked topic ("" when not linked or unknown).
  String RequestData(const String& Item);
  // Gives a server item new text (its OnPokeData follows); false when not linked.
  Boolean PokeData(const String& Item, const String& Data);
  Boolean PokeDataLines(const String& Item, TStrings* Data);
  // Hands a macro to the server conversation's OnExecuteMacro.
  Boolean ExecuteMacro(const String& Cmd, Boolean WaitFlg);
  Boolean ExecuteMacroLines(TStrings* Cmd, Boolean WaitFlg);
  TNotifyEvent OnClose, OnOpen;

 protected:
  void Loaded() override;

 private:
  friend class TDdeClientItem;
  friend class TDdeServerConv;
  void AutoOpen();
  String FService, FTopic;
  TDataMode FConnectMode = ddeAutomatic;
  Boolean FConnected = false;
};

class TDdeClientItem : public TComponent {
  ZEL_DECLARE_CLASS(TDdeClientItem, TComponent)
  using TCtorArg = TComponent*;
  explicit TDdeClientItem(TComponent* AOwner);
  ~TDdeClientItem() override;
  static void RegisterMembers();
  TDdeClientConv* GetDdeConv() const { return FConv; }
  void SetDdeConv(TDdeClientConv* Value);
  String GetDdeItem() const { return FItem; }
  void SetDdeItem(const String& Value);
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  String GetText() const;
  void SetText(const String& Value);
  TNotifyEvent OnChange;
  // Takes the linked server item's text again.
  void Refresh();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDdeServerItem;
  friend class TDdeClientConv;
  void Changed(TObject*);
  TDdeClientConv* FConv = nullptr;
  String FItem;
  TStringList* FLines;
  Boolean FUpdating = false;
};

class TDdeServerConv : public TComponent {
  ZEL_DECLARE_CLASS(TDdeServerConv, TComponent)
  using TCtorArg = TComponent*;
  explicit TDdeServerConv(TComponent* AOwner);
  ~TDdeServerConv() override;
  void BeforeDestruction() override;
  static void RegisterMembers();
  // Called with the macro's lines; answers whether a handler took it.
  Boolean ExecuteMacro(TStrings* Lines);
  TNotifyEvent OnClose, OnOpen;
  TMacroEvent OnExecuteMacro;
};

class TDdeServerItem : public TComponent {
  ZEL_DECLARE_CLASS(TDdeServerItem, TComponent)
  using TCtorArg = TComponent*;
  explicit TDdeServerItem(TComponent* AOwner);
  ~TDdeServerItem() override;
  static void RegisterMembers();
  TDdeServerConv* GetServerConv() const { return FServerConv; }
  void SetServerConv(TDdeServerConv* Value);
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  String GetText() const;
  void SetText(const String& Value);
  // The topic the item belongs to: its server conversation's name, else the
  // caption of the form that owns it.
  String Topic() const;
  TNotifyEvent OnChange, OnPokeData;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDdeClientConv;
  void Changed(TObject*);
  TDdeServerConv* FServerConv = nullptr;
  TStringList* FLines;
};

// Registers the unit's classes with the streaming system.
void DdeMan_Initialize();
