// Engine tables, containers, the name list and the stream readers.
#include <gtest/gtest.h>

#include "script/core/BASE_TABLES.h"

namespace {

// Checks the engine's fixed tables and the small building blocks under the compiler and the run
// loop, without running a script. The table tests look up types, opcodes, operators and messages
// by name and by number, and pin the numbers as literals, so a moved entry shows up here. The
// container and name tests fill local objects and read them back at the borders: growth, limits,
// duplicates and failed searches. The stream tests build byte sequences by hand and expect a read
// error, not a value, for damaged input.
TEST(EngineTables, TypesKindsAndOpcodes) {
  ASSERT_EQ(TypeTable->Count(), 40);
  EXPECT_EQ(TypeIdOf(u"integer"), 8);
  EXPECT_EQ(TypeIdOf(u"Integer"), 8);
  EXPECT_EQ(TypeIdOf(u"Foo"), -1);
  EXPECT_EQ(TypeIdOf(u"tvarrec"), 39);
  EXPECT_EQ(TypeSize(typeTEXTFILE), 460);
  EXPECT_EQ(TypeSize(typeFILE), 332);
  // A record has no size that the table could know, so the answer is -1 and must not be used as a
  // byte count.
  EXPECT_EQ(TypeSize(typeRECORD), -1);
  EXPECT_EQ(TypeSize(typeEXTENDED), 10);
  EXPECT_EQ(KindNames->Count(), 13);
  EXPECT_EQ(KindName(KindVOBJECT), u"VOBJECT");

  ASSERT_EQ(OpcodeNames->Count(), 237);
  EXPECT_EQ(OpcodeNames->IndexOf(u"SEPARATOR"), 0);
  // Opcodes are negative numbers. Code 0 reads as UNKNOWN although the name list has SEPARATOR at
  // index 0.
  EXPECT_EQ(OpcodeName(0), u"UNKNOWN");
  EXPECT_EQ(OpcodeName(-1), u"NOP");
  EXPECT_EQ(OpcodeName(-234), u"ASSIGN_SIMPLE");
  EXPECT_EQ(OpcodeName(OP_GET_ITEM_EX), u"GET ITEM(ex)");
  EXPECT_EQ(OpcodeName(OP_MINUS_UNARY_FOP_DOUBLE_2), u"-(unary FOP DOUBLE 2)");
  EXPECT_EQ(OP_ASSIGN, -69);
  EXPECT_EQ(OP_CALL_FOP, -211);
  EXPECT_EQ(OpcodeName(-237), u"UNKNOWN");
}

// Result type and compatibility are separate tables and cannot be derived from each other:
// SMALLINT with DOUBLE has a result type, yet DOUBLE and SMALLINT are not compatible. A result of
// 0 means that the pair has no common type.
TEST(EngineTables, ResultAndCompatibility) {
  EXPECT_EQ(ResultTypeOf(typeSMALLINT, typeDOUBLE), typeDOUBLE);
  EXPECT_FALSE(TypesCompatible(typeDOUBLE, typeSMALLINT));
  EXPECT_TRUE(TypesCompatible(typeDOUBLE, typeINTEGER));
  EXPECT_EQ(ResultTypeOf(typeCARDINAL, typeEXTENDED), 0);
  EXPECT_EQ(ResultTypeOf(typeINTEGER, typeEXTENDED), typeEXTENDED);
  EXPECT_EQ(ResultTypeOf(typeBYTE, typeINT64), typeINT64);
  EXPECT_EQ(ResultTypeOf(typeCHAR, typeSTRING), typeSTRING);
  EXPECT_EQ(ResultTypeOf(typeINTEGER, typeVARIANT), typeVARIANT);
  EXPECT_EQ(ResultTypeOf(typeCLASS, typeCLASS), typeCLASS);
  // An id outside the table gives no result type, while the compatibility check further down lets
  // the same id pass.
  EXPECT_EQ(ResultTypeOf(typeINTEGER, 500), 0);
  EXPECT_TRUE(TypesCompatible(typeSTRING, typeCHAR));
  EXPECT_FALSE(TypesCompatible(typeCHAR, typeINTEGER));
  EXPECT_TRUE(TypesCompatible(typePOINTER, typeCLASS));
  EXPECT_TRUE(TypesCompatible(typeSTRING, 500));  // outside the table
  // The sum works as a checksum over the table: one changed entry moves it off 88, though two
  // opposite changes would cancel out.
  Integer ones = 0;
  for (auto& row : CompatibilityTable)
    for (Byte b : row) ones += b;
  EXPECT_EQ(ones, 88);
  // Type ids index the table from 1. The result must not depend on the order of the operands, so
  // each entry equals its mirror image.
  for (Integer a = 1; a <= 40; ++a)
    for (Integer b = 1; b <= 40; ++b) EXPECT_EQ(ResultTypeTable[a][b], ResultTypeTable[b][a]);
  EXPECT_TRUE(IsSimpleType(typeSHORTSTRING));
  EXPECT_FALSE(IsSimpleType(typeEXTENDED));
  EXPECT_FALSE(IsSimpleType(typeCHAR));
}

TEST(EngineTables, OperatorLists) {
  ASSERT_EQ(OverloadableOperators->Count(), 15);
  Integer pct = OverloadableOperators->IndexOf(u"%");
  // A failed search gives -1, which must not go on to Opcode as an index, hence the ASSERT.
  ASSERT_GE(pct, 0);
  EXPECT_EQ(OverloadableOperators->Opcode(pct), OP_MOD);
  EXPECT_EQ(OverloadableOperators->Opcode(OverloadableOperators->IndexOf(u"-")), OP_MINUS);
  EXPECT_EQ(OverloadableOperators->IndexOf(u"==="), -1);
  EXPECT_GE(ComparisonOperators->IndexOf(u"==="), 0);
  EXPECT_EQ(ComparisonOperators->Count(), 8);
}

// Messages are addressed by position, so a text inserted early in the table would shift the later
// ones to wrong numbers.
TEST(EngineMessages, TableInOrder) {
  EXPECT_EQ(String(EngineMessages[0]), u"Type mismatch!");
  EXPECT_EQ(String(EngineMessages[34]), u"nvalid escape sequence");
  EXPECT_EQ(String(EngineMessages[55]), u"Identifier expected");
  EXPECT_EQ(String(errErrorBoxFormat).substr(0, 16), u"\"%s\"\r\nModule: \"%");
  EXPECT_EQ(FormatMessage(errIncompatibleTypesNamed, {u"A", u"B"}), u"Incompatible types A and B");
}

TEST(NameList, HashingAndInterning) {
  // The empty name gets -1, outside the range 0 to 96 that other names hash into.
  EXPECT_EQ(NameHash(String()), -1);
  EXPECT_EQ(NameHash(u"foo"), NameHash(u"FOO"));
  // 65 is the code of the letter itself; it is below 97, so the reduction leaves it unchanged.
  EXPECT_EQ(NameHash(u"A"), 65);
  // A long name drives the accumulator through the sign bit: still in range.
  String longName(40, u'\xFFFF');
  EXPECT_GE(NameHash(longName), 0);
  EXPECT_LT(NameHash(longName), 97);

  TZELNameList names;
  EXPECT_EQ(names.Strings(0), u"");
  EXPECT_EQ(names.Strings(CreateNameId), u"Create");
  EXPECT_EQ(names.Strings(NewNameId), u"New");
  Integer count = names.Count();
  EXPECT_EQ(names.Add(String()), 0);
  EXPECT_EQ(names.Count(), count);
  Integer foo = names.Add(u"Foo");
  Integer FOO = names.Add(u"FOO");
  // Both spellings share a hash, but names are compared exactly, so each gets an id of its own.
  EXPECT_NE(foo, FOO);
  EXPECT_EQ(names.Add(u"Foo"), foo);
  EXPECT_EQ(names.Lookup(u"FOO"), FOO);
  EXPECT_EQ(names.Lookup(u"fOO"), -1);
  // Ids are handed out in sequence: Foo and FOO took count and count + 1. The predefined Create
  // differs in case and is not reused.
  EXPECT_EQ(names.Add(u"create"), count + 2);
}

TEST(Containers, StacksAndLists) {
  TZELStack s;
  for (Integer i = 1; i <= 127; ++i) s.Push(i);
  EXPECT_EQ(s.Capacity(), 127);
  // The first block holds 127 items; item 128 adds 1023 more, for 1150. The old items must survive
  // the move.
  s.Push(128);
  EXPECT_EQ(s.Capacity(), 127 + 1023);
  for (Integer i = 1; i <= 128; ++i) EXPECT_EQ(s.Items(i), i);
  s.Clear();
  for (Integer v : {5, 7, 5, 9}) s.Push(v);
  // Remove takes out the first match from the bottom only: 5, 7, 5, 9 becomes 7, 5, 9.
  s.Remove(5);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Items(1), 7);
  EXPECT_EQ(s.IndexOf(5), 2);
  s.PushUnique(9);
  EXPECT_EQ(s.Count(), 3);
  TZELStack t;
  t.Assign(s);
  EXPECT_EQ(t.Top(), 9);
  t.Clear();
  EXPECT_THROW(t.Pop(), TZELScriptFailure);

  TZELFastStack f;
  f.SetLimit(3000);  // grows past its first block up to the limit
  for (Integer i = 0; i < 3000; ++i) f.Push(i);
  // Positions count from 1 but the values from 0, so position 2999 holds 2998. With 3000 items the
  // limit is reached and the next push fails.
  EXPECT_EQ(f.Items(2999), 2998);
  EXPECT_THROW(f.Push(1), TZELScriptFailure);
  f.Clear();
  EXPECT_THROW(f.Pop(), TZELScriptFailure);

  TZelAssociativeList a;
  // A key without an entry maps to itself; a later entry for the same key wins over the earlier
  // one.
  EXPECT_EQ(a.Lookup(4), 4);
  a.Add(4, 10);
  a.Add(4, 11);
  EXPECT_EQ(a.Lookup(4), 11);

  // The flag says whether duplicates are allowed. Without them, Add returns the position of the
  // existing id.
  TZELIds unique(false);
  EXPECT_EQ(unique.Add(3), 0);
  EXPECT_EQ(unique.Add(4), 1);
  EXPECT_EQ(unique.Add(3), 0);
  TZELIds dup(true);
  dup.Add(3);
  EXPECT_EQ(dup.Add(3), 1);

  TZELIndexedList il;
  il.Add(1, new TObject());
  il.Add(2, new TObject());
  il.Add(1, new TObject());
  // The search runs from the end, so the newest entry hides an older one with the same key until
  // it is deleted.
  EXPECT_EQ(il.IndexOf(1), 2);
  il.Delete(2);
  EXPECT_EQ(il.IndexOf(1), 0);
  EXPECT_EQ(il.Find(3), nullptr);

  TDefaultParameterList d;
  d.Add(10, 13, Variant(1));
  d.Add(10, 14, Variant(2));
  d.Add(20, 23, Variant(3));
  EXPECT_EQ(d.FirstDefault(10), 0);
  // The walk resumes after the given position and ends with -1.
  EXPECT_EQ(d.NextDefault(0, 10), 1);
  EXPECT_EQ(d.NextDefault(1, 10), -1);
  EXPECT_EQ(d.FirstDefault(30), -1);

  TZELEntryStack e;
  e.Push(1, 2, u"outer");
  e.Push(3, 4, u"inner");
  // An empty name means the innermost entry; a given name must match in case.
  EXPECT_EQ(e.FindFirst(String()), 3);
  EXPECT_EQ(e.FindSecond(u"outer"), 2);
  EXPECT_THROW(e.FindFirst(u"OUTER"), TZELScriptFailure);

  TZELVarList vl;
  // Asking for item 3 of an empty list fills the list up to three entries.
  Variant* p3 = vl.Item(3);
  EXPECT_EQ(vl.Count(), 3);
  *p3 = Variant(7);
  vl.Add(Variant(8));
  EXPECT_EQ(vl.Item(3), p3);  // heap Variants keep their addresses

  TZELParamList pl;
  pl.Put(u"Self", Variant(1));
  Variant got;
  pl.Get(u"SELF", got);
  EXPECT_EQ(got.AsInteger(), 1);
  EXPECT_TRUE(pl.Contains(pl.Find(u"self")));
  // A missing name must clear the output, which still holds 1 from the call before.
  pl.Get(u"none", got);
  EXPECT_EQ(got.VType, varEmpty);
}

// Each Variant is a 4-byte type tag followed by its value. The readers keep no record borders, so
// taking one byte too many or too few would spoil every read after it.
TEST(StreamReaders, VariantsIntsAndStrings) {
  TMemoryStream m;
  auto put32 = [&](Integer v) { m.WriteBuffer(&v, 4); };
  put32(-2);
  put32(varString);
  const Byte str[] = {6, 3, 'a', 'b', 'c'};  // vaString, length, text
  m.WriteBuffer(str, sizeof str);
  put32(varInteger);
  TVarData raw;
  raw.VType = varInteger;
  raw.VInteger = 77;
  m.WriteBuffer(&raw, sizeof raw);
  put32(0x7F);  // sentinel after exactly 16 bytes
  put32(varInteger);
  TVarData bad;
  bad.VType = varString;  // a raw pointer in a file is refused
  m.WriteBuffer(&bad, sizeof bad);
  m.SetPosition(0);

  EXPECT_EQ(ReadInt32(&m), -2);
  Variant v;
  ReadVariantValue(&m, v);
  EXPECT_EQ(VarToStr(v), u"abc");
  ReadVariantValue(&m, v);
  EXPECT_EQ(v.VType, varInteger);
  EXPECT_EQ(v.VInteger, 77);
  EXPECT_EQ(ReadInt32(&m), 0x7F);
  EXPECT_THROW(ReadVariantValue(&m, v), Exception);
  EXPECT_THROW(ReadInt32(&m), Exception);  // past the end
}

TEST(StreamReaders, BadInputIsAReadError) {
  // Words become 4-byte integers in memory order. A RawType other than varEmpty appends a whole
  // TVarData whose payload, 0x1000, would be a wild pointer if the reader followed it.
  auto bytes = [](std::initializer_list<Integer> Words, TVarType RawType = varEmpty) {
    std::string b;
    for (Integer w : Words) b.append(reinterpret_cast<const char*>(&w), 4);
    if (RawType != varEmpty) {
      TVarData raw;
      raw.VType = RawType;
      raw.VInt64 = 0x1000;
      b.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
    return b;
  };
  const struct {
    const char* Name;
    std::string Data;
    int Reader;  // 0 ids, 1 defaults, 2 one Variant
  } cases[] = {
      {"negative id count", bytes({-1}), 0},
      {"ids cut short", bytes({3, 1}), 0},
      {"negative default count", bytes({-5}), 1},
      {"default without its value", bytes({1, 10, 11}), 1},
      {"raw string pointer", bytes({varInteger}, varString), 2},
      {"raw interface", bytes({varInteger}, varUnknown), 2},
      {"raw by-reference", bytes({varInteger}, TVarType(varByRef | varInteger)), 2},
      {"raw script object", bytes({varInteger}, varScriptObject), 2},
      {"raw string argument", bytes({varInteger}, varStrArg), 2},
      {"variant cut short", bytes({varInteger, 3}), 2},
      {"string tag without a string", bytes({varString}), 2},
  };
  for (const auto& c : cases) {
    TStringStream s(c.Data);
    TZELIds ids;
    TDefaultParameterList defs;
    Variant v;
    if (c.Reader == 0) {
      EXPECT_THROW(ids.LoadFromStream(&s), EReadError) << c.Name;
    } else if (c.Reader == 1) {
      EXPECT_THROW(defs.LoadFromStream(&s), EReadError) << c.Name;
    } else {
      EXPECT_THROW(ReadVariantValue(&s, v), EReadError) << c.Name;
    }
  }
}

TEST(ValueHelpers, Rules) {
  // Binary 101 is 4 + 1. More than 32 digits do not fit an Integer and fail, as does a digit other
  // than 0 or 1.
  EXPECT_EQ(StringToBinary(u"101"), 5);
  EXPECT_THROW(StringToBinary(String(33, u'1')), Exception);
  EXPECT_THROW(StringToBinary(u"12"), Exception);
  EXPECT_FALSE(IsNumberValue(Variant(1.5f)));
  EXPECT_FALSE(IsNumberValue(Variant(Int64(1))));
  EXPECT_FALSE(IsNumberValue(VarFromCurrency(Currency(1))));
  EXPECT_TRUE(IsNumberValue(Variant(1.5)));
  EXPECT_EQ(TypeIdOfValue(Variant(u"s")), typeSTRING);
  EXPECT_EQ(TypeIdOfValue(Variant(Int64(1))), typeVARIANT);

  Variant target(3), r1, r2;
  MakeReference(&target, r1);
  // r2 points to r1 and r1 to target; Dereference follows the chain to its last Variant.
  MakeReference(&r1, r2);
  EXPECT_TRUE(IsReference(r2));
  EXPECT_EQ(Dereference(&r2), &target);
  Variant loop;
  MakeReference(&loop, loop);  // a cycle ends at the chain limit, not in a hang
  EXPECT_TRUE(IsReference(*Dereference(&loop)));

  Variant s;
  ShiftRightSigned(-8, 1, s);
  EXPECT_EQ(s.AsInteger(), -4);
  // The count wraps at 32: 33 shifts by 1 and gives 4, while 40 shifts by 8 and leaves nothing of
  // -8 but its sign, -1.
  ShiftRightSigned(8, 33, s);
  EXPECT_EQ(s.AsInteger(), 4);
  ShiftRightSigned(-8, 40, s);
  EXPECT_EQ(s.AsInteger(), -1);
  ShiftRightSigned(-8, -1, s);
  EXPECT_EQ(s.VType, varDouble);

  Integer set = 0;
  // Bit numbers wrap too: 33 sets bit 1.
  SetBitOf(set, 33);
  EXPECT_TRUE(IsBitSet(set, 1));
  EXPECT_TRUE(IsNumericText(u"-1.5e3"));
  EXPECT_FALSE(IsNumericText(u""));
  EXPECT_FALSE(IsNumericText(u"1x"));
  // Rounds down, not towards zero, which would give -1.
  EXPECT_EQ(FloorToInt64(-1.5), -2);
  // Day 25569 is 1 January 1970, so the half day left over is 43200000 milliseconds.
  EXPECT_EQ(DateTimeToMilliseconds(25569.5), 43200000);
  EXPECT_EQ(FitRight(u"abc", 5), u"  abc");
  EXPECT_EQ(FitLeft(u"abc", 5), u"abc  ");
  EXPECT_EQ(FitRight(u"abcdef", 3), u"abc");
  EXPECT_TRUE(TextEquals(u"Abc", u"aBC"));
  TObject o;
  EXPECT_TRUE(IsObjectInstance(&o));
  EXPECT_FALSE(IsObjectInstance(reinterpret_cast<void*>(100)));
  EXPECT_TRUE(IsClassReference(TObject::StaticClass()));
  EXPECT_FALSE(IsClassReference(&o));
  Integer x = 0x12345678;
  LowByteOnly(x);
  EXPECT_EQ(x, 0x78);
}

}  // namespace
