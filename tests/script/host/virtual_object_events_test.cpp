// Virtual objects answered through the scripter component's published events
// (the callbacks keep precedence), and with statements over a virtual object.
#include <gtest/gtest.h>

#include "platform/rtl/TypInfo.h"
#include "script/runtime/CODE_HOST.h"
#include "tests/script/scripter/ScripterFixture.h"

// Answers the virtual object "Env" the way a host form would.
class TEnvHost : public TObject {
  ZEL_DECLARE_CLASS(TEnvHost, TObject)

 public:
  // Both handlers append here and end each entry with a blank, so one string comparison checks
  // which names reached the host, with what arguments and in what order.
  String Log;
  // Answers method calls and property reads alike: Answer gives 42, any other name the sum of its
  // arguments. Env.Sum(1, 2, 3) logs "Env.Sum(1,2,3) " and returns 6.
  Variant Call(TObject* Sender, const String& Obj, const String& Prop, const Variant& Params) {
    EXPECT_NE(dynamic_cast<TZelScripter*>(Sender), nullptr);
    Log += Obj + u"." + Prop + u"(";
    Integer sum = 0;
    // The bounds are asked of the array. For a name used without arguments the high bound lies
    // below the low one, the loop does not run, and the log shows empty parentheses.
    for (Integer i = VarArrayLowBound(Params, 1); i <= VarArrayHighBound(Params, 1); ++i) {
      const Variant p = VarArrayGet(Params, {i});
      Log += (i > VarArrayLowBound(Params, 1) ? u"," : u"") + VarToStr(p);
      // The arguments are added up as integers, so scripts in these tests must pass values that
      // convert to one.
      sum += VarToInt(p);
    }
    Log += u") ";
    return SameText(Prop, u"Answer") ? Variant(42) : Variant(sum);
  }
  // Logs a write as the name, its indexes in brackets and the value. A plain property has no
  // indexes and leaves the brackets empty, as in "Env.Title[]:=abc ".
  void Put(TObject*, const String& Obj, const String& Prop, const Variant& Params, const Variant& Value) {
    Log += Obj + u"." + Prop + u"[";
    for (Integer i = VarArrayLowBound(Params, 1); i <= VarArrayHighBound(Params, 1); ++i)
      Log += (i > VarArrayLowBound(Params, 1) ? u"," : u"") + VarToStr(VarArrayGet(Params, {i}));
    Log += u"]:=" + VarToStr(Value) + u" ";
  }
};
ZEL_IMPLEMENT_CLASS(TEnvHost, u"virtual_object_events_test")

namespace {

struct TEnvScript : TScripterFixture {
  TEnvHost Host;
  TEnvScript() {
    // Makes the name Env known to the scripter; the two events below then supply its behaviour.
    AddVirtualObject(S, u"Env");
    S.FOnVirtualObjectMethodCallEvent = Bind(&Host, &TEnvHost::Call);
    S.FOnVirtualObjectPutPropertyEvent = Bind(&Host, &TEnvHost::Put);
  }
};

TEST(VirtualObjectEvents, ArePublishedAndAnswerReadsCallsAndWrites) {
  // Looking the events up by name in the class's type information shows that they are published,
  // not merely public members.
  for (const char16_t* name : {u"OnVirtualObjectMethodCallEvent", u"OnVirtualObjectPutPropertyEvent"})
    EXPECT_NE(GetPropInfo(TZelScripter::StaticClass(), name), nullptr) << StringToUtf8(name);
  const struct {
    const char16_t* Script;
    const char* Output;
    const char* Log;
  } cases[] = {
      {u"begin print(Env.Answer); print(Env.Sum(1, 2, 3) * 2); end.", "42\n12\n", "Env.Answer() Env.Sum(1,2,3) "},
      {u"var i: Integer; begin i := 2; Env.Title := 'abc'; Env.Cells[i, i + 1] := i * 10; end.", "",
       "Env.Title[]:=abc Env.Cells[2,3]:=20 "},
      // Inside with, the names of the virtual object go to the host as well.
      {u"begin with Env do begin Title := 'w'; print(Answer); print(Sum(4, 5)); end; end.", "42\n9\n",
       "Env.Title[]:=w Env.Answer() Env.Sum(4,5) "},
      // Declared names and standard routines keep their meaning inside it: the
      // host answers only for names nothing else knows.
      {u"var i: Integer; procedure Show(X: Integer); begin print(X); end;\r\n"
       u"begin i := 3; with Env do begin Title := i; i := Sum(i, 1); Show(i); end; print(i); end.",
       "4\n4\n", "Env.Title[]:=3 Env.Sum(3,1) "},
      {u"var s: String; begin s := 'abc'; with Env do begin print(Length(s)); print(Copy(s, 2, 1)); end; end.",
       "3\nb\n", ""},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case starts with an empty log and no names left over from the previous
    // script.
    TEnvScript f;
    EXPECT_EQ(StringToUtf8(f.Run(c.Script)), c.Output) << StringToUtf8(c.Script);
    // The output shows which values the script received, the log which names went to the host. In
    // the last case Length and Copy print their results while the log stays empty, so the host was
    // never asked.
    EXPECT_EQ(StringToUtf8(f.Host.Log), c.Log) << StringToUtf8(c.Script);
  }
}

TEST(VirtualObjectEvents, TheCallbacksTakePrecedence) {
  TEnvScript f;
  String callbacks;
  // The fixture has already bound both events, so from here on each request has two possible
  // receivers.
  f.S.OnVirtualObjectMethodCall = [&](TZelScripter&, const String&, const String& Prop,
                                      const std::vector<Variant>&) -> Variant {
    callbacks += Prop + u" ";
    return Variant(7);
  };
  f.S.OnVirtualObjectPutProperty = [&](TZelScripter&, const String&, const String& Prop,
                                       const std::vector<Variant>&, const Variant&) { callbacks += Prop + u":= "; };
  // The host would have answered 42; printing 7 shows that the callback's value is used. The empty
  // host log below shows that the events are not fired in addition.
  EXPECT_EQ(StringToUtf8(f.Run(u"begin print(Env.Answer); Env.Title := 1; end.")), "7\n");
  EXPECT_EQ(StringToUtf8(callbacks), "Answer Title:= ");
  EXPECT_EQ(StringToUtf8(f.Host.Log), "");
}

}  // namespace
