// The native call bridge: the 32-bit frame layouts kept as data, calls into a
// small shared library through libffi, typed C++ invokers with var arguments,
// value conversions and the DLL list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "script/core/BASE_CONSTS.h"
#include "script/core/BASE_TABLES.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"

namespace {

using Cell = TZELFrameCell;

// Runs F and turns a thrown Exception into its message, so a test can compare the text. When
// nothing is thrown the answer is "(none)"; tests that only care that a call is refused check that
// the answer differs from it. Exceptions of unrelated types pass through and fail the test.
String FailureOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message;
  }
  return u"(none)";
}

// Each cell reads as source, part of that source, byte offset and size. A plain source number is
// the index of an argument, while the fs constants stand for values the call adds itself. The type
// list ends with the result type, 0 meaning no result, so {8, 8, 8, 8, 0} is four parameters.
TEST(NativeFrame, LayoutExamples) {
  // Register method: Self and four integers.
  TZELFrameLayout r = LayoutFrame(ZelCC::ccRegister, false, true, false, {8, 8, 8, 8, 0}, {}, {}, {});
  // Self uses up one of three registers, so only arguments 0 and 1 still fit; arguments 2 and 3
  // spill into 8 bytes of stack.
  EXPECT_EQ(r.Registers, (std::vector<Cell>{{fsInstance, 0, 0, 4}, {0, 0, 0, 4}, {1, 0, 0, 4}}));
  EXPECT_EQ(r.Stack, (std::vector<Cell>{{3, 0, 0, 4}, {2, 0, 4, 4}}));  // the third argument higher
  EXPECT_EQ(r.StackSize, 8);

  // stdcall and cdecl (Integer, Double, Integer): from the stack top upward.
  for (Integer cc : {Integer(ZelCC::ccStdCall), Integer(ZelCC::ccCDecl)}) {
    TZELFrameLayout s = LayoutFrame(cc, false, false, false, {8, 11, 8, 0}, {}, {}, {});
    // Neither convention uses registers. The Double fills 8 bytes from offset 4 without padding,
    // which puts the third argument at 12. The two layouts differ only in who removes the
    // arguments afterwards.
    EXPECT_TRUE(s.Registers.empty());
    EXPECT_EQ(s.Stack, (std::vector<Cell>{{0, 0, 0, 4}, {1, 0, 4, 8}, {2, 0, 12, 4}}));
    EXPECT_EQ(s.CallerCleans, cc == ZelCC::ccCDecl);
  }

  // pascal function returning a string: declaration order from the highest
  // address down, the hidden result address pushed last.
  TZELFrameLayout p = LayoutFrame(ZelCC::ccPascal, false, false, false, {8, 8, typeSTRING}, {}, {}, {});
  // A string result does not come back in a register here but through an address the caller
  // supplies. That address takes offset 0 and moves the declared arguments up to 4 and 8.
  EXPECT_TRUE(p.HiddenResult);
  EXPECT_EQ(p.Stack, (std::vector<Cell>{{fsHiddenResult, 0, 0, 4}, {1, 0, 4, 4}, {0, 0, 8, 4}}));

  // Register constructor: class, the flag 1, then the first argument.
  TZELFrameLayout c = LayoutFrame(ZelCC::ccRegister, true, false, true, {8, typeCLASS}, {}, {}, {});
  // The class reference and the flag come before the declared parameters, so a single argument
  // already fills the third register and nothing is left for the stack.
  EXPECT_EQ(c.Registers, (std::vector<Cell>{{fsClassRef, 0, 0, 4}, {fsConstructorFlag, 0, 0, 4}, {0, 0, 0, 4}}));
  EXPECT_TRUE(c.Stack.empty());

  // A Single goes to the stack; the integer after it still takes a register.
  TZELFrameLayout f = LayoutFrame(ZelCC::ccRegister, false, true, false, {typeSINGLE, 8, 0}, {}, {}, {});
  EXPECT_EQ(f.Registers, (std::vector<Cell>{{fsInstance, 0, 0, 4}, {1, 0, 0, 4}}));
  EXPECT_EQ(f.Stack, (std::vector<Cell>{{0, 0, 0, 4}}));

  // An open array takes two words: data pointer, highest index.
  TZELFrameLayout o = LayoutFrame(ZelCC::ccStdCall, false, false, false, {8, 8, 0}, {22, 0, 0}, {}, {});
  // The nonzero entry in the second list makes parameter 0 an open array. Part 0 and part 1 of the
  // same argument sit at offsets 0 and 4, so the next argument starts at 8.
  EXPECT_EQ(o.Stack, (std::vector<Cell>{{0, 0, 0, 4}, {0, 1, 4, 4}, {1, 0, 8, 4}}));

  // Register with a free register takes the hidden result there; safecall puts
  // it after the arguments.
  TZELFrameLayout h = LayoutFrame(ZelCC::ccRegister, false, false, false, {8, typeVARIANT}, {}, {}, {});
  EXPECT_EQ(h.Registers, (std::vector<Cell>{{0, 0, 0, 4}, {fsHiddenResult, 0, 0, 4}}));
  TZELFrameLayout sc = LayoutFrame(ZelCC::ccSafeCall, false, false, false, {8, 8}, {}, {}, {});
  // Even an Integer result needs the hidden address under safecall, because the direct return
  // value is the status of the call.
  EXPECT_EQ(sc.Stack, (std::vector<Cell>{{0, 0, 0, 4}, {fsHiddenResult, 0, 4, 4}}));

  // Records: by value upward (rounded to words), by address downward when large.
  TZELFrameLayout rec = LayoutFrame(ZelCC::ccCDecl, false, false, false, {typeRECORD, 8, 0}, {}, {}, {6, 0, 0});
  // The cell keeps the true size of 6 bytes, but the next argument starts at 8, the following
  // multiple of four.
  EXPECT_EQ(rec.Stack, (std::vector<Cell>{{0, 0, 0, 6}, {1, 0, 8, 4}}));
  // Extended: 10 bytes in a 12-byte cell.
  TZELFrameLayout ext = LayoutFrame(ZelCC::ccStdCall, false, false, false, {typeEXTENDED, 8, 0}, {}, {}, {});
  EXPECT_EQ(ext.Stack, (std::vector<Cell>{{0, 0, 0, 10}, {1, 0, 12, 4}}));
}

TEST(NativeFrame, RefusedFrames) {
  // Each type is tried as the only by-value parameter and must raise the same message. The type
  // number is added to the failure output to show which one got through.
  for (Integer t : {Integer(typeWIDECHAR), Integer(typeARRAY), Integer(typeTVarRec), 40})
    EXPECT_EQ(FailureOf([&] { LayoutFrame(ZelCC::ccRegister, false, false, false, {t, 0}, {}, {}, {}); }),
              u"Type mismatch!")
        << t;
  // By reference anything goes.
  EXPECT_NO_THROW(LayoutFrame(ZelCC::ccRegister, false, false, false, {typeWIDECHAR, 0}, {}, {true, false}, {}));
  // A record larger than the argument area is refused, not written past it.
  EXPECT_NE(FailureOf([] { LayoutFrame(ZelCC::ccStdCall, false, false, false, {typeRECORD, 0}, {}, {}, {20000, 0}); }),
            u"(none)");
}

// ---- shared library calls -------------------------------------------------------------

struct TTestRect {
  // The field order and widths must match the struct of the same name in the C library, since the
  // tests pass it as 16 raw bytes and nothing compares the two declarations.
  int32_t X, Y, W, H;
};

// Packs a record into the form the bridge takes here: a variant array with one Integer element per
// byte. For {1, 2, 3, 4} that is 16 elements, starting 1, 0, 0, 0, 2 on a little-endian machine.
Variant RecordValue(const TTestRect& R) {
  std::vector<Variant> bytes;
  const auto* b = reinterpret_cast<const Byte*>(&R);
  for (size_t i = 0; i < sizeof R; ++i) bytes.push_back(Variant(Integer(b[i])));
  return VarArrayOf(bytes.data(), Integer(bytes.size()));
}

// The reverse of RecordValue: element i of the zero-based array becomes byte i of the struct, so
// the array must hold at least 16 elements.
TTestRect RecordOf(const Variant& V) {
  TTestRect r{};
  auto* b = reinterpret_cast<Byte*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) b[i] = Byte(VarToInt(VarArrayGet(V, {Integer(i)})));
  return r;
}

// Routine finds an entry point in the test library and declares it from a Pascal header, then Call
// invokes that definition. The definitions are added to List, a member of the fixture, so the
// references that Routine returns are meant for use within one test.
class NativeLibrary : public ::testing::Test {
 protected:
  TZELDefinitionList List;
  void SetUp() override {
    // SetUp runs before each test of the fixture while GlobalDefinitions is shared by them all, so
    // the record type is added only if an earlier test has not done so.
    if (!GlobalDefinitions->FindClass(u"TTestRect")) {
      TZELClassDefinition* r = GlobalDefinitions->AddClassDef(u"TTestRect", nullptr, nullptr);
      // Kind 2 is the kind of a record. No fields are declared, so the size of 16 is all the
      // bridge is told about its contents.
      r->ClassKind = 2;
      r->RecordSize = 16;
    }
  }
  TZELMethodDefinition& Routine(const String& Header, const String& Proc) {
    // The macro is an ordinary string literal; placing u"" in front joins the two into one UTF-16
    // literal that String accepts.
    void* address = FindDllRoutine(String(u"" ZEL_NATIVE_TESTLIB), Proc);
    return *List.AddMethodFromHeader(Header, address, true, nullptr);
  }
  // Arguments go in as pointers to the caller's variants, which lets var parameters write back
  // into them. The two null pointers mean that these calls run without a scripter and without an
  // object.
  Variant Call(TZELMethodDefinition& D, std::vector<Variant*> Args) {
    Variant result;
    InvokeHostDefinition(nullptr, D, nullptr, Args.data(), Integer(Args.size()), result);
    return result;
  }
};

TEST_F(NativeLibrary, IntegersDoublesAndConversions) {
  TZELMethodDefinition& add = Routine(u"function zel_add(a, b: Integer): Integer; cdecl;", u"zel_add");
  Variant a(40), b(2.6);  // a Double for an integer parameter is converted, not reinterpreted
  // 2.6 rounds to 3, giving 43; cutting off the fraction would give 42.
  EXPECT_EQ(VarToInt(Call(add, {&a, &b})), 43);
  TZELMethodDefinition& scale =
      Routine(u"function zel_scale(v: Double; times: Integer = 3): Double; stdcall;", u"zel_scale");
  Variant v(1.5);
  EXPECT_DOUBLE_EQ(VarToDouble(Call(scale, {&v})), 4.5);  // the default fills the missing argument
  // Only times has a default, so leaving out v as well is an error rather than a call with zero.
  EXPECT_EQ(FailureOf([&] { Call(scale, {}); }), u"Not enough parameters");
  EXPECT_EQ(FailureOf([&] { Call(add, {&a, &b, &v}); }), u"Too many parameters");
  // Cardinal results beyond the signed range, 64-bit and single values.
  Variant high = Call(Routine(u"function zel_high_bit: Cardinal; cdecl;", u"zel_high_bit"), {});
  // The library returns 0x80000001. Treated as a signed 32-bit value it would arrive as
  // -2147483647.
  EXPECT_DOUBLE_EQ(VarToDouble(high), 2147483649.0);
  // Both the argument and its fourfold result, 2^35, lie beyond 32 bits, so a value cut short on
  // the way in or out would show.
  Variant w(Int64(1) << 33);
  EXPECT_DOUBLE_EQ(VarToDouble(Call(Routine(u"function zel_wide(v: Int64): Int64;", u"zel_wide"), {&w})),
                   double(Int64(1) << 35));
  Variant s(5.0);
  EXPECT_DOUBLE_EQ(VarToDouble(Call(Routine(u"function zel_half(v: Single): Single;", u"zel_half"), {&s})), 2.5);
}

TEST_F(NativeLibrary, StringsRecordsAndVarParameters) {
  Variant text(u"caf\u00e9");
  // The expected 4 shows that each character becomes one byte: in UTF-8 the accented letter would
  // take two and strlen would return 5.
  EXPECT_EQ(VarToInt(Call(Routine(u"function zel_length(s: PChar): Integer;", u"zel_length"), {&text})), 4);
  Variant name(u"Ada");
  EXPECT_EQ(VarToStr(Call(Routine(u"function zel_greet(n: PChar): PChar;", u"zel_greet"), {&name})), u"Hello, Ada");

  Variant rect = RecordValue({1, 2, 3, 4});
  EXPECT_EQ(VarToInt(Call(Routine(u"function zel_area(r: TTestRect): Integer;", u"zel_area"), {&rect})), 12);
  Variant dx(10);
  TTestRect moved =
      RecordOf(Call(Routine(u"function zel_moved(r: TTestRect; dx: Integer): TTestRect;", u"zel_moved"), {&rect, &dx}));
  // X becomes 1 + 10 = 11. Checking H as well shows that the whole 16-byte result came back, not
  // just its first part.
  EXPECT_EQ(moved.X, 11);
  EXPECT_EQ(moved.H, 4);
  Variant by(5);
  Call(Routine(u"procedure zel_grow(var r: TTestRect; by: Integer);", u"zel_grow"), {&rect, &by});
  // The record was passed to zel_moved by value, so rect still holds {1, 2, 3, 4} before zel_grow.
  // Growing by 5 then changes the variant array itself to W = 8 and H = 9.
  EXPECT_EQ(RecordOf(rect).W, 8);
  EXPECT_EQ(RecordOf(rect).H, 9);

  Variant i(41), d(1.25);
  Call(Routine(u"procedure zel_bump(var v: Integer; var d: Double);", u"zel_bump"), {&i, &d});
  EXPECT_EQ(i.VType, varInteger);
  EXPECT_EQ(VarToInt(i), 42);
  EXPECT_DOUBLE_EQ(VarToDouble(d), 2.5);
  Variant word(u"shout");
  // The C function takes a char* and edits the letters in place, so a var PChar hands over the
  // character buffer and the changed text is then copied back into word.
  Call(Routine(u"procedure zel_upper(var s: PChar);", u"zel_upper"), {&word});
  EXPECT_EQ(VarToStr(word), u"SHOUT");
}

TEST_F(NativeLibrary, SafecallStatusIsChecked) {
  // The header leaves out the third C parameter: under safecall the bridge supplies the result
  // pointer and reads the C return value as a status. 17 / 5 gives 3, while a zero divisor returns
  // a failing status that must surface as an exception.
  TZELMethodDefinition& div = Routine(u"function zel_checked_div(a, b: Integer): Integer; safecall;", u"zel_checked_div");
  Variant a(17), b(5), zero(0);
  EXPECT_EQ(VarToInt(Call(div, {&a, &b})), 3);
  EXPECT_NE(FailureOf([&] { Call(div, {&a, &zero}); }).find(u"failed"), String::npos);
}

TEST(NativeDlls, LoadOnceByNameAndReportFailures) {
  TZelDllList list;
  TZelDllRec* a = list.Load(u"libc.so.6");
  ASSERT_NE(a, nullptr);
  // The second name differs only in case, yet the same record comes back and the count stays at 1,
  // so names already in the list are matched without regard to case.
  EXPECT_EQ(list.Load(u"LIBC.SO.6"), a);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(FailureOf([] { FindDllRoutine(u"libzel_no_such_library.so", u"f"); }),
            u"Cannot load dll libzel_no_such_library.so ");
  EXPECT_EQ(FailureOf([] { FindDllRoutine(u"libc.so.6", u"zel_no_such_function"); }),
            u"Function zel_no_such_function not found in dll libc.so.6");
  // A loader hook may answer first.
  int marker = 0;
  // The hook sets the address itself, so the lookup succeeds although no library called "anything"
  // is loaded.
  EXPECT_EQ(FindDllRoutine(u"anything", u"f", [&](const String&, const String&, void*& A) { A = &marker; }), &marker);
  // A bare name is never looked for in the current directory.
  const auto dir = std::filesystem::temp_directory_path() / ("zel_dll_cwd_" + std::to_string(getpid()));
  // The process id in the directory name keeps test runs that overlap from sharing or deleting
  // each other's copy.
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(ZEL_NATIVE_TESTLIB, dir / "libzelcwdonly.so",
                             std::filesystem::copy_options::overwrite_existing);
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the temporary directory is removed; later tests would otherwise start in a deleted directory.
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  EXPECT_EQ(list.Load(u"libzelcwdonly.so"), nullptr);
  EXPECT_NE(list.Load(u"./libzelcwdonly.so"), nullptr);  // named by path: loaded from there
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
}

TEST(NativeDlls, LibcThroughTheEntry) {
  TZELDefinitionList L;
  // On 64-bit Linux the C type long is 64 bits wide, which is why the header can declare both the
  // parameter and the result as Int64.
  TZELMethodDefinition* labs =
      L.AddMethodFromHeader(u"function labs(v: Int64): Int64; cdecl;", FindDllRoutine(u"libc.so.6", u"labs"), true, nullptr);
  Variant v(-7);
  Variant r;
  Variant* args[] = {&v};
  InvokeHostDefinition(nullptr, *labs, nullptr, args, 1, r);
  EXPECT_EQ(VarToInt(r), 7);
}

// ---- typed invokers ---------------------------------------------------------------------------

class TAccount : public TObject {
  ZEL_DECLARE_CLASS(TAccount, TObject)

 public:
  Integer Balance = 0;
  // Changes the object, the var argument and the result in one call, so a test can check all
  // three. Total grows by the new balance, not by Amount: from a balance of 0, Deposit(10) with
  // Total = 5 leaves Total at 15.
  Integer Deposit(Integer Amount, Integer& Total) {
    Balance += Amount;
    Total += Balance;
    return Balance;
  }
  String Describe(const String& Prefix, bool Loud) const { return Prefix + (Loud ? u"!" : u"."); }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TAccount, u"native_test")

namespace {

String Join(const String& Sep, const std::vector<Variant>& Items) {
  String s;
  for (size_t i = 0; i < Items.size(); ++i) s += (i ? Sep : String()) + VarToStr(Items[i]);
  return s;
}
// Adds member 8, the first bit above the low byte, so a set result cut to one byte would lose it.
Integer Members(Integer Set) { return Set | 0x100; }
String KindOf(const Variant& V) { return VarTypeAsText(VarType(V)); }
// The extra 1 tells this routine's result apart from that of SelfBalance for the same object and
// argument.
Integer OwnedBalance(TAccount* Self, Integer Add) { return Self->Balance + Add + 1; }
// Has no object parameter and reads it from CurrentSelf(). The cast is unchecked, so the routine
// relies on being invoked with a TAccount as the object.
Integer SelfBalance(Integer Add) { return static_cast<TAccount*>(CurrentSelf())->Balance + Add; }

TEST(NativeInvokers, MethodsWithVarArgumentsAndConversions) {
  RegisterClassType(TAccount::StaticClass(), -1);
  TZELMethodDefinition* dep = RegisterMethod(TAccount::StaticClass(),
                                             u"function Deposit(Amount: Integer; var Total: Integer): Integer",
                                             HostMethod(&TAccount::Deposit));
  TAccount acc;
  // 9.7 rounds to 10 and the text "5" becomes 5, so the balance ends at 10 and the total at 5 + 10
  // = 15.
  Variant amount(9.7), total(u"5");  // converted to the declared types
  Variant result;
  Variant* args[] = {&amount, &total};
  InvokeHostDefinition(nullptr, *dep, &acc, args, 2, result);
  EXPECT_EQ(acc.Balance, 10);
  EXPECT_EQ(VarToInt(result), 10);
  EXPECT_EQ(total.VType, varInteger);  // the var argument is written back as an integer
  EXPECT_EQ(VarToInt(total), 15);
  // A method called without an object of its class is refused.
  EXPECT_NE(FailureOf([&] { InvokeHostDefinition(nullptr, *dep, nullptr, args, 2, result); }), u"(none)");

  TZELMethodDefinition* desc = RegisterMethod(TAccount::StaticClass(),
                                              u"function Describe(const Prefix: string; Loud: Boolean = False): string",
                                              HostMethod(&TAccount::Describe));
  Variant prefix(u"ok");
  Variant* one[] = {&prefix};
  // Loud is left out, so its default False selects the full stop.
  InvokeHostDefinition(nullptr, *desc, &acc, one, 1, result);
  EXPECT_EQ(VarToStr(result), u"ok.");

  // A wrapper finds its object through the current Self.
  TZELMethodDefinition* wrap = RegisterMethod(TAccount::StaticClass(), u"function SelfBalance(Add: Integer): Integer",
                                              HostRoutine(&SelfBalance), true);
  Variant add(1);
  Variant* addArgs[] = {&add};
  InvokeHostDefinition(nullptr, *wrap, &acc, addArgs, 1, result);
  // The balance is still 10 from the deposit above, as the refused call did not touch acc; adding
  // 1 gives 11.
  EXPECT_EQ(VarToInt(result), 11);
  // A header with a Self group: the object comes first.
  TZELMethodDefinition* own = RegisterMethod(TAccount::StaticClass(), u"function Owned__(Self: TAccount; Add: Integer): Integer",
                                             HostRoutine(&OwnedBalance), true);
  // The Self group is not counted as a parameter, so the caller passes only Add and the object
  // goes in separately. The result is 10 + 1 + 1 = 12.
  EXPECT_EQ(own->ParamCount, 1);
  InvokeHostDefinition(nullptr, *own, &acc, addArgs, 1, result);
  EXPECT_EQ(VarToInt(result), 12);
}

TEST(NativeInvokers, OpenArraysSetsAndUntypedParameters) {
  TZELMethodDefinition* join =
      RegisterRoutine(u"function JoinAll(const Sep: string; const Items: array of const): string", HostRoutine(&Join), -1);
  Variant sep(u"-"), items = VarArrayOf({Variant(1), Variant(u"b"), Variant(2.5)});
  Variant result;
  Variant* args[] = {&sep, &items};
  InvokeHostDefinition(nullptr, *join, nullptr, args, 2, result);
  EXPECT_EQ(VarToStr(result), u"1-b-2.5");

  // A set keeps every member, not only the low byte.
  TZELMethodDefinition* mem = RegisterRoutine(u"function Members(S: TSomeSet): Integer", HostRoutine(&Members), -1);
  // The set types are filled in by hand, as the test never declares TSomeSet. ParamTypes keeps the
  // result after the parameters, so index 1 is the result and makes the returned Integer come back
  // as a list of members.
  mem->ParamTypes[0] = typeSET;
  mem->ParamTypes[1] = typeSET;
  Variant set = VarArrayOf({Variant(0), Variant(3), Variant(31)});
  Variant* setArgs[] = {&set};
  InvokeHostDefinition(nullptr, *mem, nullptr, setArgs, 1, result);
  ASSERT_TRUE(VarIsArray(result));
  // Members 0, 3 and 31 go in and the routine adds 8. The result lists 0, 3, 8, 31 in ascending
  // order, so the high bound is 3 and element 2 is 8.
  EXPECT_EQ(VarArrayHighBound(result, 1), 3);
  EXPECT_EQ(VarToInt(VarArrayGet(result, {2})), 8);
  EXPECT_EQ(VarToInt(VarArrayGet(result, {3})), 31);
  // The set is held in a 32-bit Integer with members 0 to 31, so 32 is the first value that has no
  // bit.
  Variant outOfRange = VarArrayOf({Variant(32)});
  Variant* badArgs[] = {&outOfRange};
  EXPECT_EQ(FailureOf([&] { InvokeHostDefinition(nullptr, *mem, nullptr, badArgs, 1, result); }),
            u"Incompatible types");

  // An untyped parameter takes each call's argument type and the definition
  // stays untyped.
  TZELMethodDefinition* kind = RegisterRoutine(u"function KindOf(const V): string", HostRoutine(&KindOf), -1);
  ASSERT_EQ(kind->ParamTypes[0], 0);
  Variant i(3), s(u"x");
  Variant* ia[] = {&i};
  Variant* sa[] = {&s};
  InvokeHostDefinition(nullptr, *kind, nullptr, ia, 1, result);
  EXPECT_EQ(kind->ParamTypes[0], 0);
  // The second call passes a string after an Integer call on the same definition. If the first
  // call's type had stuck, the answer would not be "String".
  InvokeHostDefinition(nullptr, *kind, nullptr, sa, 1, result);
  EXPECT_EQ(VarToStr(result), u"String");
}

// ---- conversions ------------------------------------------------------------------------------

TEST(NativeConversions, MemoryRoundTrips) {
  alignas(16) Byte buf[256];
  // Where In and Out differ, the conversion loses something on purpose: a Byte keeps 300 mod 256 =
  // 44, an Integer rounds the tie 2.5 to the even 2, Comp rounds 7.6 to 8, and a Char keeps only
  // the first letter.
  const struct {
    Integer Type;
    Variant In;
    Variant Out;
  } cases[] = {
      {typeBYTE, Variant(300), Variant(44)},
      {typeSHORTINT, Variant(-3), Variant(-3)},
      {typeWORD, Variant(65535), Variant(65535)},
      {typeSMALLINT, Variant(-2), Variant(-2)},
      {typeINTEGER, Variant(2.5), Variant(2)},
      {typeCARDINAL, Variant(Int64(4000000000LL)), Variant(4000000000.0)},
      {typeINT64, Variant(Int64(1) << 40), Variant(double(Int64(1) << 40))},
      {typeBOOLEAN, Variant(true), Variant(true)},
      {typeLONGBOOL, Variant(false), Variant(false)},
      {typeDOUBLE, Variant(1.25), Variant(1.25)},
      {typeSINGLE, Variant(0.5), Variant(0.5)},
      {typeEXTENDED, Variant(-3.75), Variant(-3.75)},
      {typeREAL48, Variant(1234.5), Variant(1234.5)},
      {typeREAL48, Variant(-0.15625), Variant(-0.15625)},
      {typeCURRENCY, Variant(12.3456), Variant(12.3456)},
      {typeCOMP, Variant(7.6), Variant(8.0)},
      {typeCHAR, Variant(u"xyz"), Variant(u"x")},
      {typeSHORTSTRING, Variant(u"short"), Variant(u"short")},
      {typeVARIANT, Variant(u"v"), Variant(u"v")},
  };
  for (const auto& c : cases) {
    // The buffer is reused for each type, so it is cleared to keep bytes of the previous case out
    // of the next one.
    std::memset(buf, 0, sizeof buf);
    VariantToNative(nullptr, buf, c.In, c.Type);
    Variant out;
    NativeToVariant(nullptr, buf, c.Type, out);
    // Comparing as text lets a value come back in another variant type, such as a Cardinal checked
    // against a Double.
    EXPECT_EQ(VarToStr(out), VarToStr(c.Out)) << c.Type;
    // The buffer is raw bytes, so no destructor runs for a Variant stored in it; it is destroyed
    // by hand before the bytes are overwritten.
    if (c.Type == typeVARIANT) reinterpret_cast<Variant*>(buf)->~Variant();
  }
  String s;
  VariantToNative(nullptr, &s, Variant(u"held"), typeSTRING);
  EXPECT_EQ(s, u"held");
  // Real48 bytes of 1.0: exponent 129, mantissa zero.
  const Byte one[6] = {129, 0, 0, 0, 0, 0};
  // The exponent is stored with a bias of 129 and the mantissa has an implied leading one, so
  // these bytes mean 1.0 times 2 to the power 0.
  EXPECT_DOUBLE_EQ(Real48ToDouble(one), 1.0);
  Integer set = 0;
  VariantToNative(nullptr, &set, VarArrayOf({Variant(1), Variant(30)}), typeSET);
  EXPECT_EQ(set, (1 << 1) | (1 << 30));
  Integer values[] = {5, -6, 7};
  Variant arr;
  NativeArrayToVariantArray(nullptr, values, 3, typeINTEGER, arr);
  // The array is zero-based, so three elements give a high bound of 2 and index 1 holds -6.
  EXPECT_EQ(VarArrayHighBound(arr, 1), 2);
  EXPECT_EQ(VarToInt(VarArrayGet(arr, {1})), -6);
}

}  // namespace

#include "script/scripter/ScripterFixture.h"

namespace {

// Returns the same pointer it was given, so the test can check that the object keeps its identity
// on the way through the bridge.
TAccount* Richer(TAccount* A, Integer By) {
  A->Balance += By;
  return A;
}

TEST(NativeScripter, ObjectsTravelAsScriptObjects) {
  TScripterFixture f;
  TZELMethodDefinition* richer =
      RegisterRoutine(u"function Richer(A: TAccount; By: Integer): TAccount", HostRoutine(&Richer), -1);
  TAccount acc;
  Variant wrapped;
  // An object argument is a varScriptObject variant that points to the scripter's wrapper, not to
  // the host object. The result arrives in the same form, and its Instance must lead back to acc.
  wrapped.SetRawPointer(varScriptObject, f.S.WrapHostObject(&acc));
  Variant by(3), result;
  Variant* args[] = {&wrapped, &by};
  InvokeHostDefinition(&f.S, *richer, nullptr, args, 2, result);
  EXPECT_EQ(acc.Balance, 3);
  ASSERT_EQ(result.VType, varScriptObject);
  EXPECT_EQ(static_cast<TZELScriptObject*>(result.VPointer)->Instance, &acc);
  // Anything else for an object parameter is refused.
  Variant text(u"not an object");
  Variant* bad[] = {&text, &by};
  EXPECT_NE(FailureOf([&] { InvokeHostDefinition(&f.S, *richer, nullptr, bad, 2, result); }), u"(none)");
}

TEST(NativeScripter, ExternalRoutinesBindToTheirLibrary) {
  TScripterFixture f;
  const String lib = String(u"" ZEL_NATIVE_TESTLIB);
  // The run must succeed although two of the imports cannot be resolved. The script never calls
  // them, and their errors appear only when BindToDll is asked for them below.
  ASSERT_EQ(f.Run(u"program P;\r\n"
                  u"function Plus(a, b: Integer): Integer; cdecl; external '" + lib + u"' name 'zel_add';\r\n"
                  u"function Missing: Integer; external '" + lib + u"' name 'zel_missing';\r\n"
                  u"function Nowhere: Integer; external 'libzel_nowhere.so';\r\n"
                  u"begin end."),
            u"");
  TZELSymbolTable& T = *f.S.SymbolTable();
  const Integer plus = T.LookupByName(u"Plus", 48, true);
  ASSERT_GT(plus, 0);
  TZELMethodDefinition def;
  // Fills an empty definition from the compiled declaration: address, parameters and calling
  // convention. The third entry in ParamTypes is the result type.
  ASSERT_TRUE(BindToDll(def, f.S, plus));
  EXPECT_EQ(def.ParamCount, 2);
  EXPECT_EQ(def.ParamTypes, (std::vector<Integer>{typeINTEGER, typeINTEGER, typeINTEGER}));
  EXPECT_EQ(def.CallConv, ZelCC::ccCDecl);
  EXPECT_TRUE(def.IsStatic());
  Variant a(20), b(22), r;
  Variant* args[] = {&a, &b};
  InvokeHostDefinition(&f.S, def, nullptr, args, 2, r);
  EXPECT_EQ(VarToInt(r), 42);
  TZELMethodDefinition other;
  EXPECT_EQ(FailureOf([&] { BindToDll(other, f.S, T.LookupByName(u"Missing", 48, true)); }),
            u"Function zel_missing not found in dll " + lib);
  EXPECT_EQ(FailureOf([&] { BindToDll(other, f.S, T.LookupByName(u"Nowhere", 48, true)); }),
            u"Cannot load dll libzel_nowhere.so ");
}

TEST(NativeScripter, ExternalRoutinesTakeAndGiveRegisteredRecords) {
  // The library's rectangle as a registered record type with its fields.
  if (!GlobalDefinitions->FindDefinition(u"W", dkRecordField, GlobalDefinitions->FindClass(u"TLibRect"))) {
    // The size and the offsets 0, 4, 8 and 12 must agree with the C struct, because script fields
    // and library code work on the same bytes. The type stays in the shared GlobalDefinitions,
    // hence the check before adding it.
    TZELClassDefinition* r = GlobalDefinitions->AddRecordType(u"TLibRect", 16, nullptr);
    for (auto [name, offset] : {std::pair{u"X", 0}, {u"Y", 4}, {u"W", 8}, {u"H", 12}})
      GlobalDefinitions->AddRecordField(r, name, offset, u"Integer");
  }
  TScripterFixture f;
  const String lib = String(u"" ZEL_NATIVE_TESTLIB);
  // Area is 3 * 4 = 12. Moved returns a copy with X = 11 while R.X stays 1, as R went by value.
  // Grow takes R by reference, so its W and H become 8 and 9.
  EXPECT_EQ(f.Run(u"program P;\r\n"
                  u"function Area(r: TLibRect): Integer; cdecl; external '" + lib + u"' name 'zel_area';\r\n"
                  u"function Moved(r: TLibRect; dx: Integer): TLibRect; cdecl; external '" + lib +
                  u"' name 'zel_moved';\r\n"
                  u"procedure Grow(var r: TLibRect; by: Integer); cdecl; external '" + lib + u"' name 'zel_grow';\r\n"
                  u"var R, M: TLibRect;\r\n"
                  u"begin R.X := 1; R.W := 3; R.H := 4; print(Area(R)); M := Moved(R, 10); print(M.X); print(R.X);\r\n"
                  u"Grow(R, 5); print(R.W); print(R.H); end."),
            u"12\n11\n1\n8\n9\n");
}

}  // namespace
