/*
 * Fills the engine's lookup tables once and answers questions about types, kinds and opcodes from
 * them. BuildEngineTables copies the constant rows below into lists where the position is the id,
 * then fills the two square type tables and the simple-type mask. The query functions only read
 * this shared state, and those that need a list give a fallback answer while it is null.
 * FreeEngineTables nulls the lists, after which the tables can be built again.
 */
#include "script/core/BASE_TABLES.h"

#include "script/core/BASE_SYNC.h"

ZEL_IMPLEMENT_CLASS(TOperatorList, u"BASE_TABLES")
ZEL_IMPLEMENT_CLASS(TZELTypes, u"BASE_TABLES")

TZELTypes* TypeTable = nullptr;
TStringList* KindNames = nullptr;
TStringList* OpcodeNames = nullptr;
TOperatorList* OverloadableOperators = nullptr;
TOperatorList* ComparisonOperators = nullptr;
Integer ResultTypeTable[EngineTypeCount + 1][EngineTypeCount + 1];
// A cell is 1 when a source of another type may go to the target. The equal and VARIANT cases are
// answered in TypesCompatible before this table is read.
Byte CompatibilityTable[EngineTypeCount + 1][EngineTypeCount + 1];
std::uint32_t SimpleTypes = 0;

void TOperatorList::Add(const String& Text, TZelOpcode Op) { FItems.push_back({Text, Op}); }

Integer TOperatorList::IndexOf(const String& Text) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Text == Text) return Integer(i);
  return -1;
}

void TZELTypes::AddType(const String& Name, Integer Size) {
  Add(Name);
  FSizes.push_back(Size);
}

Integer TZELTypes::Size(Integer Id) const { return Id >= 0 && Id < Integer(FSizes.size()) ? FSizes[size_t(Id)] : -1; }

namespace {

struct TTypeRow {
  const Char* Name;
  Integer Size;
};
// Engine types in id order, with the sizes of the original platform's types.
constexpr TTypeRow TypeRows[EngineTypeCount] = {
    {u"VOID", 0},        {u"VARIANT", 16},       {u"OLEVARIANT", 16},    {u"BYTE", 1},       {u"CHAR", 1},
    {u"BOOLEAN", 1},     {u"WORDBOOL", 2},       {u"LONGBOOL", 4},       {u"INTEGER", 4},    {u"CARDINAL", 4},
    {u"POINTER", 4},     {u"DOUBLE", 8},         {u"STRING", 4},         {u"#ENUMERATION", 4}, {u"RECORD", -1},
    {u"ARRAY", -1},      {u"SHORTSTRING", -1},   {u"TEXTFILE", 460},     {u"#SUBRANGE", 4},  {u"SET", -1},
    {u"CLASS", 4},       {u"#CLASSREF", 4},      {u"#DYNAMICARRAY", 4},  {u"PCHAR", 4},      {u"WORD", 2},
    {u"SHORTINT", 1},    {u"SMALLINT", 2},       {u"INT64", 8},          {u"SINGLE", 4},     {u"CURRENCY", 8},
    {u"COMP", 8},        {u"REAL48", 8},         {u"EXTENDED", 10},      {u"INTERFACE", 4},  {u"#METHOD", 8},
    {u"FILE", 332},      {u"WIDECHAR", 2},       {u"WIDESTRING", 4},     {u"PWIDECHAR", 4},  {u"TVarRec", 8},
};

// The order must follow TZelSymbolKind, because KindName uses the kind's number as the index:
// KindSUB is 4 and finds "SUB".
constexpr const Char* KindRows[SymbolKindCount] = {u"NONE",  u"VAR",    u"TYPE",   u"CONST",  u"SUB",
                                                   u"REF",   u"PROP",   u"LABEL",  u"HVAR",   u"HCONST",
                                                   u"HOBJECT", u"HINTF", u"VOBJECT"};

struct TOpcodeRow {
  TZelOpcode Op;
  const Char* Name;
};
#define ZEL_OPCODE_ROW(Id, Name) {Id, Name},
constexpr TOpcodeRow OpcodeRows[OpcodeCount] = {ZEL_OPCODES(ZEL_OPCODE_ROW)};
#undef ZEL_OPCODE_ROW

// Writes both cells, since the result type does not depend on the order of the operands.
void SetResultType(Integer A, Integer B, Integer R) {
  ResultTypeTable[A][B] = R;
  ResultTypeTable[B][A] = R;
}
// Writes one direction only: CHAR into STRING and STRING into CHAR are separate entries.
void SetCompatible(Integer Target, Integer Source) { CompatibilityTable[Target][Source] = 1; }

void FillResultTypes() {
  // Row and column order of the promotion matrix.
  constexpr Integer M[] = {typeBYTE,  typeSHORTINT, typeWORD,   typeSMALLINT, typeINTEGER, typeCARDINAL,
                           typeINT64, typeSINGLE,   typeDOUBLE, typeCURRENCY, typeEXTENDED};
  constexpr Integer I = typeINTEGER, L = typeINT64, S = typeSINGLE, D = typeDOUBLE, C = typeCURRENCY,
                    E = typeEXTENDED;
  // Zero means no entry, and ResultTypeOf then answers 0 for the pair; the diagonal is zero
  // because equal types are answered before the table is read. The matrix must stay symmetric:
  // SetResultType writes both cells, so of two differing entries the later one would win. BYTE
  // (row 0) with DOUBLE (column 8) gives D, while DOUBLE with CURRENCY gives C.
  constexpr Integer R[11][11] = {
      {0, I, I, I, I, I, L, S, D, C, 0}, {I, 0, I, I, I, I, L, S, D, C, 0}, {I, I, 0, I, I, I, L, S, D, C, 0},
      {I, I, I, 0, I, I, L, S, D, C, 0}, {I, I, I, I, 0, I, L, S, D, C, E}, {I, I, I, I, I, 0, L, S, D, C, 0},
      {L, L, L, L, L, L, 0, S, D, C, 0}, {S, S, S, S, S, S, S, 0, D, C, 0}, {D, D, D, D, D, D, D, D, 0, C, E},
      {C, C, C, C, C, C, C, C, C, 0, 0}, {0, 0, 0, 0, E, 0, 0, 0, E, 0, 0},
  };
  for (Integer a = 0; a < 11; ++a)
    for (Integer b = 0; b < 11; ++b)
      if (R[a][b]) SetResultType(M[a], M[b], R[a][b]);
  SetResultType(typeSTRING, typeWIDESTRING, typeSTRING);
  SetResultType(typeSTRING, typeCHAR, typeSTRING);
}

void FillCompatibility() {
  constexpr Integer Ints[] = {typeBYTE, typeWORD, typeSHORTINT, typeSMALLINT, typeINTEGER, typeCARDINAL, typeINT64};
  for (Integer t : Ints)
    for (Integer s : Ints)
      if (t != s) SetCompatible(t, s);
  // SMALLINT is not a source of the real types.
  constexpr Integer RealSources[] = {typeBYTE,  typeINTEGER, typeCARDINAL, typeWORD,    typeSHORTINT,
                                     typeINT64, typeDOUBLE,  typeSINGLE,   typeCURRENCY, typeEXTENDED};
  constexpr Integer Reals[] = {typeDOUBLE, typeSINGLE, typeCURRENCY, typeEXTENDED};
  // Nothing here makes a real type a source for an integer target, so INTEGER from DOUBLE stays 0
  // and is refused.
  for (Integer t : Reals)
    for (Integer s : RealSources)
      if (t != s) SetCompatible(t, s);
  for (Integer s : {typeVARIANT, typeINTEGER, typeCLASS, typePCHAR}) SetCompatible(typePOINTER, s);
  for (Integer t : {typePCHAR, typeSHORTSTRING, typeWIDESTRING, typePWIDECHAR, typeCHAR}) SetCompatible(t, typeSTRING);
  SetCompatible(typeSTRING, typeCHAR);
}

}  // namespace

void BuildEngineTables() {
  // TypeTable doubles as the mark that the tables exist, so a second call changes nothing.
  if (TypeTable) return;
  CreateEngineLock();
  TypeTable = new TZELTypes();
  for (const TTypeRow& r : TypeRows) TypeTable->AddType(r.Name, r.Size);
  KindNames = new TStringList();
  for (const Char* k : KindRows) KindNames->Add(k);
  OpcodeNames = new TStringList();
  for (const TOpcodeRow& r : OpcodeRows) {
    Integer index = OpcodeNames->Add(r.Name);
    // OpcodeName finds a name by negating the opcode, so the entry at index 44 must be opcode -44.
    // A mismatch stops the build.
    if (r.Op != -index) throw Exception(u"Opcode table out of order at " + String(r.Name));
  }
  // FreeEngineTables leaves both arrays filled, so a rebuild has to clear them before the sparse
  // fills below.
  for (auto& row : ResultTypeTable)
    for (Integer& cell : row) cell = 0;
  for (auto& row : CompatibilityTable)
    for (Byte& cell : row) cell = 0;
  FillResultTypes();
  FillCompatibility();
  SimpleTypes = 0;
  // Each id becomes one bit of a 32-bit mask, so an id in this list must be below 32. The highest
  // here is CURRENCY with 29; EXTENDED, with 32, would not fit.
  for (Integer t : {typeBYTE, typeINTEGER, typeCARDINAL, typeWORD, typeSHORTINT, typeSMALLINT, typeINT64, typeBOOLEAN,
                    typeSTRING, typeDOUBLE, typeSINGLE, typeCURRENCY, typeVARIANT, typeSET, typeSHORTSTRING})
    SimpleTypes |= 1u << unsigned(t);

  // "+" and "-" each stand here twice, binary before unary. IndexOf finds the binary one; the
  // unary opcode is reached by going through the entries by index.
  OverloadableOperators = new TOperatorList();
  const std::pair<const Char*, TZelOpcode> over[] = {
      {u"+", OP_PLUS},         {u"+", OP_PLUS_UNARY},   {u"-", OP_MINUS},       {u"-", OP_MINUS_UNARY},
      {u"*", OP_MULT},         {u"/", OP_DIVIDE},       {u"%", OP_MOD},         {u">>", OP_RIGHT_SHIFT},
      {u"<<", OP_LEFT_SHIFT},  {u"==", OP_EQ},          {u"!=", OP_NE},         {u"<", OP_LT},
      {u">", OP_GT},           {u"<=", OP_LE},          {u">=", OP_GE}};
  for (auto& [t, op] : over) OverloadableOperators->Add(t, op);
  ComparisonOperators = new TOperatorList();
  const std::pair<const Char*, TZelOpcode> cmp[] = {{u"==", OP_EQ}, {u"!=", OP_NE}, {u"<", OP_LT},   {u">", OP_GT},
                                                     {u"<=", OP_LE}, {u">=", OP_GE}, {u"===", OP_ID}, {u"!==", OP_NID}};
  for (auto& [t, op] : cmp) ComparisonOperators->Add(t, op);
}

void FreeEngineTables() {
  FreeAndNil(OpcodeNames);
  FreeAndNil(KindNames);
  FreeAndNil(TypeTable);
  FreeAndNil(OverloadableOperators);
  FreeAndNil(ComparisonOperators);
  FreeEngineLock();
}

String OpcodeName(TZelOpcode Op) {
  // Positive values fail the -Op < 0 test, and 0 is refused although the list has a name at index
  // 0. For -44 the result is "CALL".
  if (Op == 0 || !OpcodeNames || -Op < 0 || -Op >= OpcodeNames->Count()) return u"UNKNOWN";
  return OpcodeNames->Strings(-Op);
}

Integer TypeIdOf(const String& Name) {
  if (!TypeTable) return -1;
  for (Integer i = 0; i < TypeTable->Count(); ++i)
    if (SameText(TypeTable->Strings(i), Name)) return i;
  return -1;
}

Integer TypeSize(Integer Id) { return TypeTable ? TypeTable->Size(Id) : -1; }

String KindName(Integer Kind) {
  if (!KindNames || Kind < 0 || Kind >= KindNames->Count()) return String();
  return KindNames->Strings(Kind);
}

// The test against 32 comes before the shift, since shifting a 32-bit value by 32 or more is
// undefined in C++.
bool IsSimpleType(Integer TypeId) { return TypeId >= 0 && TypeId < 32 && (SimpleTypes >> unsigned(TypeId)) & 1u; }

static Integer TypeCount() { return TypeTable ? TypeTable->Count() : EngineTypeCount; }

bool TypesCompatible(Integer Target, Integer Source) {
  if (Target == Source || Target == typeVARIANT || Source == typeVARIANT) return true;
  Integer n = TypeCount();
  // Ids outside the table's range, VOID (0) included, pass as compatible, whereas the same test in
  // ResultTypeOf answers 0.
  if (Target < 1 || Target > n || Source < 1 || Source > n) return true;
  return CompatibilityTable[Target][Source] != 0;
}

Integer ResultTypeOf(Integer A, Integer B) {
  if (A == B) return A;
  if (A == typeVARIANT || B == typeVARIANT) return typeVARIANT;
  Integer n = TypeCount();
  if (A < 1 || A > n || B < 1 || B > n) return 0;
  return ResultTypeTable[A][B];
}
