#include "platform/rtl/Events.h"

#include <gtest/gtest.h>

namespace {

ZEL_EVENT_TYPE(TTestKeyPressEvent, u"procedure(Sender: TObject; var Key: Char) of object",
               void(TObject* Sender, Char& Key))
ZEL_EVENT_TYPE(TTestCloseQueryEvent,
               u"function(Sender: TObject; var Reason: Integer; const Text: string): Boolean of object",
               bool(TObject* Sender, Integer& Reason, const String& Text))
// Declared wrongly: Key is a var parameter in C++ only.
ZEL_EVENT_TYPE(TTestBadEvent, u"procedure(Sender: TObject; Key: Char) of object",
               void(TObject* Sender, Char& Key))
// Declared wrongly: Integer is 4 bytes, the C++ parameter 2.
ZEL_EVENT_TYPE(TTestBadSizeEvent, u"procedure(var X: Integer) of object", void(Word& X))

ZEL_EVENT_TYPE(TTypedSenderEvent, u"procedure(Sender: TObject) of object", void(TObject* Sender))

class TTestHandler : public TObject {
  ZEL_DECLARE_CLASS(TTestHandler, TObject)
  TObject* LastSender = nullptr;
  int Calls = 0;
  void KeyPress(TObject* Sender, Char& Key) {
    LastSender = Sender;
    ++Calls;
    if (Key == u'a') Key = u'A';
  }
  bool CloseQuery(TObject* Sender, Integer& Reason, const String& Text) {
    LastSender = Sender;
    Reason = Integer(Text.size());
    return Text == u"ok";
  }
  void Click(TObject* Sender) {
    LastSender = Sender;
    ++Calls;
  }
  void GetStr(const String& S) { Got += S; }
  String Got;
};
ZEL_IMPLEMENT_CLASS(TTestHandler, u"TestUnit")

class TOtherObject : public TObject {
  ZEL_DECLARE_CLASS(TOtherObject, TObject)
};
ZEL_IMPLEMENT_CLASS(TOtherObject, u"TestUnit")

// A generic invoker in the way the script engine's event handler works: it knows
// nothing of the C++ signature and reads every argument through the event's method
// type. This one upper-cases every var Char and every var Integer doubles; it logs
// the parameters it saw as "name:type=value".
struct TGenericHandler {
  String Log;
  bool Answer = true;
  static void Invoke(const TMethodCode* Code, void* Data, TEventArg* Args, int ArgCount, TEventArg* Result) {
    auto* self = static_cast<TGenericHandler*>(Data);
    const TTypeData* d = GetTypeData(Code->MethodType);
    for (int i = 0; i < ArgCount; ++i) {
      const TParamData& p = d->ParamList[std::size_t(i)];
      bool byRef = p.Flags.Contains(pfVar);
      String value;
      switch (Args[i].Kind) {
        case tkClass:
          value = GetObjectArg(Args[i]) ? GetObjectArg(Args[i])->ClassName() : u"nil";
          break;
        case tkChar:
        case tkWChar: {
          Char c = Char(GetOrdArg(Args[i]));
          value = String(1, c);
          if (byRef && c >= u'a' && c <= u'z') SetOrdArg(Args[i], c - 32);
          break;
        }
        case tkInteger: {
          Int64 v = GetOrdArg(Args[i]);
          value = S(std::to_string(v));
          if (byRef) SetOrdArg(Args[i], v * 2);
          break;
        }
        case tkLString:
          value = GetStrArg(Args[i]);
          break;
        default:
          value = u"?";
      }
      self->Log += p.ParamName + u":" + p.TypeName + u"=" + value + u";";
    }
    if (Result) SetOrdArg(*Result, self->Answer ? 1 : 0);
  }
};

TMethodCode MakeGenericCode(PTypeInfo MethodType) {
  TMethodCode c;
  c.Invoke = &TGenericHandler::Invoke;
  c.Name = u"ScriptRoutine";
  c.MethodType = MethodType;
  return c;
}

}  // namespace

TEST(Events, CppHandlerWritesVarParameterBack) {
  TTestHandler h;
  TOtherObject sender;
  TTestKeyPressEvent ev;
  EXPECT_FALSE(ev);
  Char key = u'a';
  ev(&sender, key);  // empty: nothing happens
  EXPECT_EQ(key, u'a');
  ev = Bind(&h, &TTestHandler::KeyPress);
  ASSERT_TRUE(ev);
  ev(&sender, key);
  EXPECT_EQ(key, u'A');
  EXPECT_EQ(h.LastSender, &sender);
  key = u'x';
  ev(nullptr, key);
  EXPECT_EQ(key, u'x');
  EXPECT_EQ(h.LastSender, nullptr);
  EXPECT_EQ(h.Calls, 2);

  TTestCloseQueryEvent cq = Bind(&h, &TTestHandler::CloseQuery);
  Integer reason = 0;
  EXPECT_TRUE(cq(&sender, reason, u"ok"));
  EXPECT_EQ(reason, 2);
  EXPECT_FALSE(cq(&sender, reason, u"nope"));
  EXPECT_EQ(reason, 4);
  cq = nullptr;
  EXPECT_FALSE(cq(&sender, reason, u"ok"));  // an empty function event answers the default

  TGetStrProc gs = Bind(&h, &TTestHandler::GetStr);
  gs(u"ab");
  gs(u"c");
  EXPECT_EQ(h.Got, u"abc");
}

TEST(Events, GenericInvokerReadsAndWritesThroughPackedArguments) {
  TGenericHandler g;
  TOtherObject sender;
  TMethodCode keyCode = MakeGenericCode(TTestKeyPressEvent::TypeInfo());
  TTestKeyPressEvent ev = TMethod{&keyCode, &g};
  Char key = u'q';
  ev(&sender, key);
  EXPECT_EQ(key, u'Q');
  EXPECT_EQ(g.Log, u"Sender:TObject=TOtherObject;Key:Char=q;");

  g.Log.clear();
  TMethodCode cqCode = MakeGenericCode(TTestCloseQueryEvent::TypeInfo());
  TTestCloseQueryEvent cq = TMethod{&cqCode, &g};
  Integer reason = 21;
  g.Answer = true;
  EXPECT_TRUE(cq(nullptr, reason, u"why"));
  EXPECT_EQ(reason, 42);
  EXPECT_EQ(g.Log, u"Sender:TObject=nil;Reason:Integer=21;Text:string=why;");
  g.Answer = false;
  EXPECT_FALSE(cq(nullptr, reason, u""));
  EXPECT_EQ(reason, 84);
}

TEST(Events, MethodValuesAndMismatches) {
  TTestHandler h, h2;
  TMethod a = Bind(&h, &TTestHandler::Click), b = Bind(&h, &TTestHandler::Click);
  EXPECT_EQ(a, b);  // one code entry per member function
  EXPECT_NE(a, Bind(&h2, &TTestHandler::Click));
  EXPECT_NE(a, Bind(&h, &TTestHandler::GetStr));
  TNotifyEvent n1 = a, n2 = b;
  EXPECT_TRUE(n1 == n2);
  n1(&h2);
  EXPECT_EQ(h.LastSender, &h2);
  EXPECT_EQ(static_cast<TMethod>(n1).Data, static_cast<TObject*>(&h));

  // A handler of another signature stored through a raw method value is refused at
  // the call rather than called with the wrong arguments.
  TNotifyEvent wrong = Bind(&h, &TTestHandler::KeyPress);
  EXPECT_THROW(wrong(&h), EInvalidCast);
  TTestCloseQueryEvent wrongResult = Bind(&h, &TTestHandler::Click);
  Integer r = 0;
  EXPECT_THROW(wrongResult(&h, r, u""), EInvalidCast);
  // A class argument that is not of the handler's parameter class.
  struct THandler2 : TTestHandler {
    void Typed(TTestHandler* Sender) { LastSender = Sender; }
  } h3;
  TTypedSenderEvent typed = Bind(&h3, &THandler2::Typed);
  TOtherObject other;
  EXPECT_THROW(typed(&other), EInvalidCast);
  typed(&h);
  EXPECT_EQ(h3.LastSender, &h);
  // The receiving object must be of the method's class.
  TOtherObject notAHandler;
  TNotifyEvent badData = TMethod{a.Code, static_cast<TObject*>(&notAHandler)};
  EXPECT_THROW(badData(nullptr), EInvalidCast);

  // Event types whose Pascal text does not fit their C++ signature are reported.
  TTestBadEvent bad = Bind(&h, &TTestHandler::KeyPress);
  Char k = u'a';
  EXPECT_THROW(bad(&h, k), EInvalidOperation);
  TTestBadSizeEvent badSize;
  badSize = TMethod{a.Code, &h};
  Word w = 0;
  EXPECT_THROW(badSize(w), EInvalidOperation);
}

TEST(Events, EventTypeInfo) {
  PTypeInfo t = TNotifyEvent::TypeInfo();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Kind, tkMethod);
  EXPECT_EQ(t->Name, u"TNotifyEvent");
  EXPECT_EQ(TypeInfoOf(u"TNotifyEvent"), t);  // declared at start-up
  EXPECT_EQ(TypeInfoOf(u"TGetStrProc"), TGetStrProc::TypeInfo());
  EXPECT_EQ(TypeInfoOf<TNotifyEvent>(), t);
  PTypeData d = GetTypeData(TTestKeyPressEvent::TypeInfo());
  ASSERT_EQ(d->ParamCount, 2);
  EXPECT_TRUE(d->ParamList[1].Flags.Contains(pfVar));
  EXPECT_EQ(d->ParamList[1].TypeName, u"Char");
  // The generated method type of a C++ handler fits the event's.
  EXPECT_TRUE(MethodTypesMatch(zel_detail::CppMethodCode(&TTestHandler::KeyPress)->MethodType,
                               TTestKeyPressEvent::TypeInfo()));
  EXPECT_FALSE(MethodTypesMatch(zel_detail::CppMethodCode(&TTestHandler::Click)->MethodType,
                                TTestKeyPressEvent::TypeInfo()));
}
