// Names resolved at run time inside methods and with statements, at sites that
// run many times on objects of one class and then on others: each run gives
// the answer the full lookup gives, with optimisation on (where the sites
// remember what they found) and off.
#include "tests/script/scripter/ScripterFixture.h"

namespace {

const TScriptProgram Cases[] = {
    {"a_local_shadows_the_field_in_one_method_only",
     u"program P;\r\n"
     u"type TC = class N: Integer; function Own: Integer; function Field: Integer; end;\r\n"
     u"function TC.Own: Integer; var N: Integer; begin N := 100; Result := N; end;\r\n"
     u"function TC.Field: Integer; begin N := N + 1; Result := N; end;\r\n"
     u"var o: TC; i, s: Integer;\r\n"
     u"begin o := TC.Create; s := 0; for i := 1 to 4 do s := s + o.Own + o.Field; print s; print o.N; end.",
     u"410\n4\n"},
    {"the_same_method_on_two_objects_and_two_classes_in_turn",
     u"program P;\r\n"
     u"type TA = class N: Integer; function Step(k: Integer): Integer; end;\r\n"
     u"  TB = class(TA) M: Integer; end;\r\n"
     u"function TA.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
     u"var a, b, c: TA; i: Integer;\r\n"
     u"begin a := TA.Create; b := TA.Create; c := TB.Create;\r\n"
     u"  for i := 1 to 6 do begin a.Step(1); if i mod 2 = 0 then b.Step(10) else c.Step(100); end;\r\n"
     u"  print a.N; print b.N; print c.N; end.",
     u"6\n30\n300\n"},
    {"a_with_statement_inside_a_method_names_the_other_objects_fields",
     // The with object alternates between one whose class has N and one whose
     // class has not: then N is Self's.
     u"program P;\r\n"
     u"type TA = class N: Integer; procedure Add(X: TObject); end;\r\n"
     u"  TB = class N: Integer; end;\r\n"
     u"  TD = class K: Integer; end;\r\n"
     u"procedure TA.Add(X: TObject); begin with X do N := N + 1; end;\r\n"
     u"var a: TA; b: TB; d: TD; i: Integer;\r\n"
     u"begin a := TA.Create; b := TB.Create; d := TD.Create; d.K := 7;\r\n"
     u"  for i := 1 to 5 do if i mod 2 = 0 then a.Add(b) else a.Add(d);\r\n"
     u"  print a.N; print b.N; print d.K; end.",
     u"3\n2\n7\n"},
    {"one_with_site_finds_a_field_in_one_class_and_a_function_in_another",
     u"program P;\r\n"
     u"type TA = class V: Integer; end;\r\n"
     u"  TB = class function V: Integer; end;\r\n"
     u"function TB.V: Integer; begin Result := 1000; end;\r\n"
     u"var a: TA; b: TB; o: TObject; i, s: Integer;\r\n"
     u"begin a := TA.Create; a.V := 3; b := TB.Create; s := 0;\r\n"
     u"  for i := 1 to 6 do begin if i mod 3 = 0 then o := b else o := a; with o do s := s + V; end;\r\n"
     u"  print s; end.",
     u"2012\n"},
    {"a_property_added_at_run_time_is_found_on_its_object_only",
     // Each object answers for its own ad hoc property; one without it leaves
     // the name to the with scope around it.
     u"program P;\r\n"
     u"type TA = class N: Integer; end;\r\n"
     u"var a, b, c: Variant; i, s: Integer;\r\n"
     u"begin a := TA.Create; b := TA.Create; c := TA.Create; a.Extra := 5; c.N := 1000;\r\n"
     u"  s := 0;\r\n"
     u"  for i := 1 to 4 do begin if i mod 2 = 0 then b.Extra := i;\r\n"
     u"    with c do with a do s := s + Extra + N; end;\r\n"
     u"  with c do with b do s := s + Extra; print s; end.",
     u"24\n"},
    {"a_method_calling_itself_on_other_objects_keeps_its_own_self",
     // After each inner call returns, the caller's fields are its own again.
     u"program P;\r\n"
     u"type TN = class V: Integer; Next: TN; function Sum(k: Integer): Integer; end;\r\n"
     u"function TN.Sum(k: Integer): Integer;\r\n"
     u"begin if k = 0 then Result := V else Result := Next.Sum(k - 1) * 10 + V; end;\r\n"
     u"var a, b, c: TN; i: Integer;\r\n"
     u"begin a := TN.Create; b := TN.Create; c := TN.Create; a.V := 1; b.V := 2; c.V := 3;\r\n"
     u"  a.Next := b; b.Next := c; c.Next := a;\r\n"
     u"  for i := 0 to 4 do print a.Sum(i); end.",
     u"1\n21\n321\n1321\n21321\n"},
    {"a_member_read_at_a_site_where_the_next_class_lacks_it",
     u"program P;\r\n"
     u"type TA = class function V: Integer; end;\r\n"
     u"  TB = class K: Integer; end;\r\n"
     u"function TA.V: Integer; begin Result := 5; end;\r\n"
     u"var a, o: Variant; i, s: Integer;\r\n"
     u"begin a := TA.Create; s := 0; for i := 1 to 3 do begin if i = 3 then o := TB.Create else o := a;\r\n"
     u"  s := s + o.V; print s; end; end.",
     u"error: Property \"V\" not found @7"},
    {"a_freed_object_is_not_found_again_at_the_same_site",
     u"program P;\r\n"
     u"type TA = class N: Integer; function Get: Integer; end;\r\n"
     u"function TA.Get: Integer; begin Result := N; end;\r\n"
     u"var a: TA; i: Integer;\r\n"
     u"begin for i := 1 to 3 do begin a := TA.Create; a.N := i; print a.Get; a.Free; end;\r\n"
     u"  print a.Get; end.",
     u"error: Variant to script object conversion error @6"},
};

class MemberSites : public ::testing::TestWithParam<std::tuple<TScriptProgram, bool>> {};

TEST_P(MemberSites, GiveTheFullLookupsAnswerEachTime) {
  const auto& [c, optimise] = GetParam();
  TScripterFixture f;
  f.S.SetOptimization(optimise);
  EXPECT_EQ(StringToUtf8(f.Run(c.Source)), StringToUtf8(c.Output));
  // A second run starts with nothing remembered and gives the same.
  f.Out.clear();
  f.S.RunScript();
  const String again = f.S.IsError() ? u"error: " + f.S.LastErrorText() + u" @" + IntToStr(f.S.LastErrorLine()) : f.Out;
  EXPECT_EQ(StringToUtf8(again), StringToUtf8(c.Output));
}

INSTANTIATE_TEST_SUITE_P(Scripter, MemberSites, ::testing::Combine(::testing::ValuesIn(Cases), ::testing::Bool()),
                         [](const auto& I) {
                           return std::string(std::get<0>(I.param).Name) + (std::get<1>(I.param) ? "_on" : "_off");
                         });

// A later module declares a class of the same name with the member otherwise:
// the sites the first script's run remembered give nothing to the second.
TEST(MemberSites, ASecondScriptsClassOfTheSameNameIsLookedUpAfresh) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  ASSERT_EQ(f.Run(u"program P;\r\n"
                  u"type TC = class N: Integer; function Step: Integer; end;\r\n"
                  u"function TC.Step: Integer; begin with Self do N := N + 2; Result := N; end;\r\n"
                  u"var o: TC; i: Integer;\r\n"
                  u"begin o := TC.Create; for i := 1 to 3 do o.Step; print o.Step; end."),
            u"8\n");
  f.S.ClearScript();
  f.Out.clear();
  EXPECT_EQ(f.Run(u"program Q;\r\n"
                  u"type TC = class K: Integer; function N: Integer; function Step: Integer; end;\r\n"
                  u"function TC.N: Integer; begin Result := 40 + K; end;\r\n"
                  u"function TC.Step: Integer; begin with Self do K := K + 1; Result := N; end;\r\n"
                  u"var o: TC; i: Integer;\r\n"
                  u"begin o := TC.Create; for i := 1 to 3 do o.Step; print o.Step; end."),
            u"44\n");
}

// What every remembered lookup rests on moves on at each kind of addition
// (and each emptying) that could give a name another answer, and only then:
// a site or lookup filled before any of them is not taken afterwards.
TEST(MemberSites, EachAdditionAMemberLookupRestsOnMovesTheGeneration) {
  TZELClassList classes;
  TZELDefinitionList definitions;
  TZELNameList names;
  TZELClassRec* rec = nullptr;
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a class record added", [&] { rec = classes.Add(7); }},
      {"a member added", [&] { rec->AddMember(8, u"N", 0); }},
      {"a host definition added", [&] { definitions.AddConstant(u"K", Variant(1), nullptr); }},
      {"a new name", [&] { names.Add(u"SomeNewName"); }},
      {"the definitions emptied", [&] { definitions.Clear(); }},
      {"the names emptied", [&] { names.Clear(); }},
      {"the class table emptied", [&] { classes.Clear(); }},
  };
  for (const auto& [what, change] : changes) {
    const Integer before = LookupGeneration;
    change();
    EXPECT_NE(LookupGeneration.load(), before) << what;
  }
  // Looking a name up, or adding one already there, leaves it.
  names.Add(u"Again");
  const Integer before = LookupGeneration;
  names.Add(u"Again");
  EXPECT_GE(names.Lookup(u"Again"), 0);
  EXPECT_EQ(classes.FindById(7), nullptr);
  EXPECT_EQ(LookupGeneration.load(), before);
}

}  // namespace

namespace {

// With the per-instruction hook on, each call and each name a method's
// statements evaluate is one instruction the hook sees (the run of scopes the method opens, and the
// one that closes them, are one each), with the sites' memory on as off.
TEST(MemberSites, TheInstructionHookSeesEachNameAMethodEvaluates) {
  for (const bool optimise : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimise);
    f.Add(u"1", u"program P;\r\n"
                u"type TC = class N: Integer; function Step(k: Integer): Integer; function Get: Integer; end;\r\n"
                u"function TC.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
                u"function TC.Get: Integer; begin Result := 100; end;\r\n"
                u"var o: TC; i, r: Integer;\r\n"
                u"begin o := TC.Create; for i := 1 to 3 do r := o.Step(2) + o.Get; print r; end.");
    const std::vector<TZelOpcode> next = f.RunSeeingEachInstruction();
    EXPECT_EQ(f.Out, u"106\n");
    // Each call (the constructor's and six methods'), the one made straight
    // after its member reference too.
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_CALL), 7) << optimise;
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_EVAL_WITH), 9) << optimise;
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_BEGIN_WITH), 6) << optimise;
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_END_WITH), 6) << optimise;
  }
}

}  // namespace
