// The engine's vocabulary, built once at engine start and read-only afterwards:
// the 40 engine types with their sizes, the 13 symbol kinds, the 237 opcodes with
// their names, the operator tables, the result-type and compatibility tables and
// the set of simple types the quickening works on.
//
// An opcode is minus the index of its name in OpcodeNames: SEPARATOR is 0, NOP -1,
// ASSIGN_SIMPLE -234. The OP_ constants below are those values; BuildEngineTables
// checks them against the name list it builds.
#pragma once

#include "platform/classes/Strings.h"
#include "script/core/BASE_SYS.h"

// One row per opcode in name-list order: X(constant, name).
#define ZEL_OPCODES(X) \
  X(OP_SEPARATOR, u"SEPARATOR") /* 0 */ \
  X(OP_NOP, u"NOP") /* 1 */ \
  X(OP_SKIP, u"SKIP") /* 2 */ \
  X(OP_HALT, u"HALT") /* 3 */ \
  X(OP_HALT_GLOBAL, u"HALT GLOBAL") /* 4 */ \
  X(OP_HALT_OR_NOP, u"HALT OR NOP") /* 5 */ \
  X(OP_PRINT, u"PRINT") /* 6 */ \
  X(OP_PRINT_HTML, u"PRINT HTML") /* 7 */ \
  X(OP_GO, u"GO") /* 8 */ \
  X(OP_GO_FALSE, u"GO_FALSE") /* 9 */ \
  X(OP_GO_FALSE_EX, u"GO_FALSE(EX)") /* 10 */ \
  X(OP_GO_TRUE, u"GO_TRUE") /* 11 */ \
  X(OP_GO_TRUE_EX, u"GO_TRUE(EX)") /* 12 */ \
  X(OP_SET_LABEL, u"SET LABEL") /* 13 */ \
  X(OP_BEGIN_METHOD, u"BEGIN METHOD") /* 14 */ \
  X(OP_CREATE_ARRAY, u"CREATE ARRAY") /* 15 */ \
  X(OP_CREATE_DYNAMIC_ARRAY_TYPE, u"CREATE DYNAMIC ARRAY TYPE") /* 16 */ \
  X(OP_GET_FIELD, u"GET FIELD") /* 17 */ \
  X(OP_CREATE_SHORT_STRING, u"CREATE SHORT STRING") /* 18 */ \
  X(OP_DO_NOT_DESTROY, u"DO NOT DESTROY") /* 19 */ \
  X(OP_CREATE_OBJECT, u"CREATE OBJECT") /* 20 */ \
  X(OP_CREATE_RESULT, u"CREATE RESULT") /* 21 */ \
  X(OP_CHECK_CLASS, u"CHECK_CLASS") /* 22 */ \
  X(OP_SET_TYPE, u"SET_TYPE") /* 23 */ \
  X(OP_DESTROY_HOST, u"DESTROY HOST") /* 24 */ \
  X(OP_DESTROY_OBJECT, u"DESTROY OBJECT") /* 25 */ \
  X(OP_DESTROY_LOCAL_VAR, u"DESTROY LOCAL VAR") /* 26 */ \
  X(OP_DESTROY_INTF, u"DESTROY INTF") /* 27 */ \
  X(OP_RELEASE, u"RELEASE") /* 28 */ \
  X(OP_CREATE_REF, u"CREATE REF") /* 29 */ \
  X(OP_USE_NAMESPACE, u"USE NAMESPACE") /* 30 */ \
  X(OP_END_OF_NAMESPACE, u"END OF NAMESPACE") /* 31 */ \
  X(OP_BEGIN_WITH, u"BEGIN WITH") /* 32 */ \
  X(OP_END_WITH, u"END WITH") /* 33 */ \
  X(OP_EVAL_WITH, u"EVAL WITH") /* 34 */ \
  X(OP_IN, u"IN") /* 35 */ \
  X(OP_IN_SET, u"IN SET") /* 36 */ \
  X(OP_INSTANCEOF, u"INSTANCEOF") /* 37 */ \
  X(OP_TYPEOF, u"TYPEOF") /* 38 */ \
  X(OP_GET_NEXT_PROP, u"GET NEXT PROP") /* 39 */ \
  X(OP_SAVE_RESULT, u"SAVE RESULT") /* 40 */ \
  X(OP_GET_ANCESTOR_NAME, u"GET ANCESTOR NAME") /* 41 */ \
  X(OP_PUSH, u"PUSH") /* 42 */ \
  X(OP_PUT_PROPERTY, u"PUT PROPERTY") /* 43 */ \
  X(OP_CALL, u"CALL") /* 44 */ \
  X(OP_CALL_CONSTRUCTOR, u"CALL CONSTRUCTOR") /* 45 */ \
  X(OP_TYPE_CAST, u"TYPE CAST") /* 46 */ \
  X(OP_RET, u"RET") /* 47 */ \
  X(OP_EXIT0, u"EXIT0") /* 48 */ \
  X(OP_EXIT, u"EXIT") /* 49 */ \
  X(OP_RETURN, u"RETURN") /* 50 */ \
  X(OP_GET_PARAM_COUNT, u"GET PARAM COUNT") /* 51 */ \
  X(OP_GET_PARAM, u"GET PARAM") /* 52 */ \
  X(OP_GET_PUBLISHED_PROPERTY, u"GET PUBLISHED PROPERTY") /* 53 */ \
  X(OP_PUT_PUBLISHED_PROPERTY, u"PUT PUBLISHED PROPERTY") /* 54 */ \
  X(OP_RET_OPERATOR, u"RET OPERATOR") /* 55 */ \
  X(OP_GET_ITEM, u"GET ITEM") /* 56 */ \
  X(OP_PUT_ITEM, u"PUT ITEM") /* 57 */ \
  X(OP_GET_ITEM_EX, u"GET ITEM(ex)") /* 58 */ \
  X(OP_PUT_ITEM_EX, u"PUT ITEM(ex)") /* 59 */ \
  X(OP_GET_STRING_ELEMENT, u"GET STRING ELEMENT") /* 60 */ \
  X(OP_PUT_STRING_ELEMENT, u"PUT STRING ELEMENT") /* 61 */ \
  X(OP_FINALLY, u"FINALLY") /* 62 */ \
  X(OP_CATCH, u"CATCH") /* 63 */ \
  X(OP_TRY_ON, u"TRY_ON") /* 64 */ \
  X(OP_TRY_OFF, u"TRY_OFF") /* 65 */ \
  X(OP_THROW, u"THROW") /* 66 */ \
  X(OP_DISCARD_ERROR, u"DISCARD ERROR") /* 67 */ \
  X(OP_EXIT_ON_ERROR, u"EXIT ON ERROR") /* 68 */ \
  X(OP_ASSIGN, u":=") /* 69 */ \
  X(OP_ASSIGN_ADDRESS, u"ASSIGN ADDRESS") /* 70 */ \
  X(OP_GET_TERMINAL, u"GET TERMINAL") /* 71 */ \
  X(OP_ASSIGN_RES, u":=(RES)") /* 72 */ \
  X(OP_AND, u"AND") /* 73 */ \
  X(OP_OR, u"OR") /* 74 */ \
  X(OP_XOR, u"XOR") /* 75 */ \
  X(OP_NOT, u"NOT") /* 76 */ \
  X(OP_LEFT_SHIFT, u"LEFT SHIFT") /* 77 */ \
  X(OP_LEFT_SHIFT_EX, u"LEFT SHIFT(ex)") /* 78 */ \
  X(OP_RIGHT_SHIFT, u"RIGHT SHIFT") /* 79 */ \
  X(OP_RIGHT_SHIFT_EX, u"RIGHT SHIFT(ex)") /* 80 */ \
  X(OP_UNSIGNED_RIGHT_SHIFT, u"UNSIGNED RIGHT SHIFT") /* 81 */ \
  X(OP_UNSIGNED_RIGHT_SHIFT_EX, u"UNSIGNED RIGHT SHIFT(ex)") /* 82 */ \
  X(OP_PLUS, u"+") /* 83 */ \
  X(OP_PLUS_EX, u"+(ex)") /* 84 */ \
  X(OP_MINUS, u"-") /* 85 */ \
  X(OP_MINUS_EX, u"-(ex)") /* 86 */ \
  X(OP_PLUS_UNARY, u"+(unary)") /* 87 */ \
  X(OP_MINUS_UNARY, u"-(unary)") /* 88 */ \
  X(OP_MINUS_UNARY_EX, u"-(unary ex)") /* 89 */ \
  X(OP_MULT, u"*") /* 90 */ \
  X(OP_MULT_EX, u"*(ex)") /* 91 */ \
  X(OP_DIVIDE, u"/") /* 92 */ \
  X(OP_DIVIDE_EX, u"/(ex)") /* 93 */ \
  X(OP_DIV, u"DIV") /* 94 */ \
  X(OP_MOD, u"MOD") /* 95 */ \
  X(OP_MOD_EX, u"MOD(ex)") /* 96 */ \
  X(OP_POWER, u"POWER") /* 97 */ \
  X(OP_LT, u"<") /* 98 */ \
  X(OP_LT_EX, u"<(ex)") /* 99 */ \
  X(OP_GT, u">") /* 100 */ \
  X(OP_GT_EX, u">(ex)") /* 101 */ \
  X(OP_EQ, u"=") /* 102 */ \
  X(OP_EQ_EX, u"=(ex)") /* 103 */ \
  X(OP_NE, u"<>") /* 104 */ \
  X(OP_NE_EX, u"<>(ex)") /* 105 */ \
  X(OP_ID, u"===") /* 106 */ \
  X(OP_ID_EX, u"===(ex)") /* 107 */ \
  X(OP_NID, u"!==") /* 108 */ \
  X(OP_NID_EX, u"!==(ex)") /* 109 */ \
  X(OP_GE, u">=") /* 110 */ \
  X(OP_GE_EX, u">=(ex)") /* 111 */ \
  X(OP_LE, u"<=") /* 112 */ \
  X(OP_LE_EX, u"<=(ex)") /* 113 */ \
  X(OP_IS, u"IS") /* 114 */ \
  X(OP_AS, u"AS") /* 115 */ \
  X(OP_TO_INTEGER, u"TO INTEGER") /* 116 */ \
  X(OP_TO_STRING, u"TO STRING") /* 117 */ \
  X(OP_TO_BOOLEAN, u"TO BOOLEAN") /* 118 */ \
  X(OP_DEFINE, u"DEFINE") /* 119 */ \
  X(OP_DECLARE_ON, u"DECLARE ON") /* 120 */ \
  X(OP_DECLARE_OFF, u"DECLARE OFF") /* 121 */ \
  X(OP_UPCASE_ON, u"UPCASE ON") /* 122 */ \
  X(OP_UPCASE_OFF, u"UPCASE OFF") /* 123 */ \
  X(OP_OPTIM_ON, u"OPTIM ON") /* 124 */ \
  X(OP_OPTIM_OFF, u"OPTIM OFF") /* 125 */ \
  X(OP_JS_OPERS_ON, u"JS OPERS ON") /* 126 */ \
  X(OP_JS_OPERS_OFF, u"JS OPERS OFF") /* 127 */ \
  X(OP_ZERO_ON, u"ZERO ON") /* 128 */ \
  X(OP_ZERO_OFF, u"ZERO OFF") /* 129 */ \
  X(OP_VBARRAYS_ON, u"VBARRAYS ON") /* 130 */ \
  X(OP_VBARRAYS_OFF, u"VBARRAYS OFF") /* 131 */ \
  X(OP_USE_LANG, u"USE LANG") /* 132 */ \
  X(OP_INC_FOP_1, u"INC(FOP 1)") /* 133 */ \
  X(OP_INC_FOP_2, u"INC(FOP 2)") /* 134 */ \
  X(OP_PLUS_FOP_INTEGER_1, u"+(FOP INTEGER 1)") /* 135 */ \
  X(OP_PLUS_FOP_INTEGER_2, u"+(FOP INTEGER 2)") /* 136 */ \
  X(OP_PLUS_FOP_DOUBLE_1, u"+(FOP DOUBLE 1)") /* 137 */ \
  X(OP_PLUS_FOP_DOUBLE_2, u"+(FOP DOUBLE 2)") /* 138 */ \
  X(OP_PLUS_FOP_STRING_1, u"+(FOP STRING 1)") /* 139 */ \
  X(OP_PLUS_FOP_STRING_2, u"+(FOP STRING 2)") /* 140 */ \
  X(OP_MINUS_FOP_INTEGER_1, u"-(FOP INTEGER 1)") /* 141 */ \
  X(OP_MINUS_FOP_INTEGER_2, u"-(FOP INTEGER 2)") /* 142 */ \
  X(OP_MINUS_FOP_DOUBLE_1, u"-(FOP DOUBLE 1)") /* 143 */ \
  X(OP_MINUS_FOP_DOUBLE_2, u"-(FOP DOUBLE 2)") /* 144 */ \
  X(OP_MULT_FOP_INTEGER_1, u"*(FOP INTEGER 1)") /* 145 */ \
  X(OP_MULT_FOP_INTEGER_2, u"*(FOP INTEGER 2)") /* 146 */ \
  X(OP_MULT_FOP_DOUBLE_1, u"*(FOP DOUBLE 1)") /* 147 */ \
  X(OP_MULT_FOP_DOUBLE_2, u"*(FOP DOUBLE 2)") /* 148 */ \
  X(OP_DIVIDE_FOP_INTEGER_1, u"/(FOP INTEGER 1)") /* 149 */ \
  X(OP_DIVIDE_FOP_INTEGER_2, u"/(FOP INTEGER 2)") /* 150 */ \
  X(OP_DIVIDE_FOP_DOUBLE_1, u"/(FOP DOUBLE 1)") /* 151 */ \
  X(OP_DIVIDE_FOP_DOUBLE_2, u"/(FOP DOUBLE 2)") /* 152 */ \
  X(OP_MOD_FOP_1, u"MOD(FOP 1)") /* 153 */ \
  X(OP_MOD_FOP_2, u"MOD(FOP 2)") /* 154 */ \
  X(OP_LT_FOP_INTEGER_1, u"<(FOP INTEGER 1)") /* 155 */ \
  X(OP_LT_FOP_INTEGER_2, u"<(FOP INTEGER 2)") /* 156 */ \
  X(OP_LT_FOP_DOUBLE_1, u"<(FOP DOUBLE 1)") /* 157 */ \
  X(OP_LT_FOP_DOUBLE_2, u"<(FOP DOUBLE 2)") /* 158 */ \
  X(OP_LE_FOP_INTEGER_1, u"<=(FOP INTEGER 1)") /* 159 */ \
  X(OP_LE_FOP_INTEGER_2, u"<=(FOP INTEGER 2)") /* 160 */ \
  X(OP_LE_FOP_DOUBLE_1, u"<=(FOP DOUBLE 1)") /* 161 */ \
  X(OP_LE_FOP_DOUBLE_2, u"<=(FOP DOUBLE 2)") /* 162 */ \
  X(OP_GT_FOP_INTEGER_1, u">(FOP INTEGER 1)") /* 163 */ \
  X(OP_GT_FOP_INTEGER_2, u">(FOP INTEGER 2)") /* 164 */ \
  X(OP_GT_FOP_DOUBLE_1, u">(FOP DOUBLE 1)") /* 165 */ \
  X(OP_GT_FOP_DOUBLE_2, u">(FOP DOUBLE 2)") /* 166 */ \
  X(OP_GE_FOP_INTEGER_1, u">=(FOP INTEGER 1)") /* 167 */ \
  X(OP_GE_FOP_INTEGER_2, u">=(FOP INTEGER 2)") /* 168 */ \
  X(OP_GE_FOP_DOUBLE_1, u">=(FOP DOUBLE 1)") /* 169 */ \
  X(OP_GE_FOP_DOUBLE_2, u">=(FOP DOUBLE 2)") /* 170 */ \
  X(OP_EQ_FOP_INTEGER_1, u"=(FOP INTEGER 1)") /* 171 */ \
  X(OP_EQ_FOP_INTEGER_2, u"=(FOP INTEGER 2)") /* 172 */ \
  X(OP_EQ_FOP_DOUBLE_1, u"=(FOP DOUBLE 1)") /* 173 */ \
  X(OP_EQ_FOP_DOUBLE_2, u"=(FOP DOUBLE 2)") /* 174 */ \
  X(OP_NE_FOP_INTEGER_1, u"<>(FOP INTEGER 1)") /* 175 */ \
  X(OP_NE_FOP_INTEGER_2, u"<>(FOP INTEGER 2)") /* 176 */ \
  X(OP_NE_FOP_DOUBLE_1, u"<>(FOP DOUBLE 1)") /* 177 */ \
  X(OP_NE_FOP_DOUBLE_2, u"<>(FOP DOUBLE 2)") /* 178 */ \
  X(OP_AND_BITWISE_FOP_1, u"AND_BITWISE(FOP 1)") /* 179 */ \
  X(OP_AND_BITWISE_FOP_2, u"AND_BITWISE(FOP 2)") /* 180 */ \
  X(OP_OR_BITWISE_FOP_1, u"OR_BITWISE(FOP 1)") /* 181 */ \
  X(OP_OR_BITWISE_FOP_2, u"OR_BITWISE(FOP 2)") /* 182 */ \
  X(OP_XOR_BITWISE_FOP_1, u"XOR_BITWISE(FOP 1)") /* 183 */ \
  X(OP_XOR_BITWISE_FOP_2, u"XOR_BITWISE(FOP 2)") /* 184 */ \
  X(OP_AND_LOGICAL_FOP_1, u"AND_LOGICAL(FOP 1)") /* 185 */ \
  X(OP_AND_LOGICAL_FOP_2, u"AND_LOGICAL(FOP 2)") /* 186 */ \
  X(OP_OR_LOGICAL_FOP_1, u"OR_LOGICAL(FOP 1)") /* 187 */ \
  X(OP_OR_LOGICAL_FOP_2, u"OR_LOGICAL(FOP 2)") /* 188 */ \
  X(OP_XOR_LOGICAL_FOP_1, u"XOR_LOGICAL(FOP 1)") /* 189 */ \
  X(OP_XOR_LOGICAL_FOP_2, u"XOR_LOGICAL(FOP 2)") /* 190 */ \
  X(OP_NOT_BITWISE_FOP_1, u"NOT_BITWISE(FOP 1)") /* 191 */ \
  X(OP_NOT_BITWISE_FOP_2, u"NOT_BITWISE(FOP 2)") /* 192 */ \
  X(OP_NOT_LOGICAL_FOP_1, u"NOT_LOGICAL(FOP 1)") /* 193 */ \
  X(OP_NOT_LOGICAL_FOP_2, u"NOT_LOGICAL(FOP 2)") /* 194 */ \
  X(OP_MINUS_UNARY_FOP_INTEGER_1, u"-(unary FOP INTEGER 1)") /* 195 */ \
  X(OP_MINUS_UNARY_FOP_INTEGER_2, u"-(unary FOP INTEGER 2)") /* 196 */ \
  X(OP_MINUS_UNARY_FOP_DOUBLE_1, u"-(unary FOP DOUBLE 1)") /* 197 */ \
  X(OP_MINUS_UNARY_FOP_DOUBLE_2, u"-(unary FOP DOUBLE 2)") /* 198 */ \
  X(OP_SHL_FOP_1, u"SHL(FOP 1)") /* 199 */ \
  X(OP_SHL_FOP_2, u"SHL(FOP 2)") /* 200 */ \
  X(OP_SHR_FOP_1, u"SHR(FOP 1)") /* 201 */ \
  X(OP_SHR_FOP_2, u"SHR(FOP 2)") /* 202 */ \
  X(OP_USHR_FOP_1, u"USHR(FOP 1)") /* 203 */ \
  X(OP_USHR_FOP_2, u"USHR(FOP 2)") /* 204 */ \
  X(OP_ASSIGN_FOP, u":=(FOP)") /* 205 */ \
  X(OP_GO_FALSE_FOP_1, u"GO_FALSE(FOP 1)") /* 206 */ \
  X(OP_GO_FALSE_FOP_2, u"GO_FALSE(FOP 2)") /* 207 */ \
  X(OP_GO_TRUE_FOP_1, u"GO_TRUE(FOP 1)") /* 208 */ \
  X(OP_GO_TRUE_FOP_2, u"GO_TRUE(FOP 2)") /* 209 */ \
  X(OP_PUSH_FOP, u"PUSH(FOP)") /* 210 */ \
  X(OP_CALL_FOP, u"CALL(FOP)") /* 211 */ \
  X(OP_PLUS_FOP_1, u"+(FOP 1)") /* 212 */ \
  X(OP_PLUS_FOP_2, u"+(FOP 2)") /* 213 */ \
  X(OP_MINUS_FOP_1, u"-(FOP 1)") /* 214 */ \
  X(OP_MINUS_FOP_2, u"-(FOP 2)") /* 215 */ \
  X(OP_MULT_FOP_1, u"*(FOP 1)") /* 216 */ \
  X(OP_MULT_FOP_2, u"*(FOP 2)") /* 217 */ \
  X(OP_DIVIDE_FOP_1, u"/(FOP 1)") /* 218 */ \
  X(OP_DIVIDE_FOP_2, u"/(FOP 2)") /* 219 */ \
  X(OP_LT_FOP_1, u"<(FOP 1)") /* 220 */ \
  X(OP_LT_FOP_2, u"<(FOP 2)") /* 221 */ \
  X(OP_LE_FOP_1, u"<=(FOP 1)") /* 222 */ \
  X(OP_LE_FOP_2, u"<=(FOP 2)") /* 223 */ \
  X(OP_GT_FOP_1, u">(FOP 1)") /* 224 */ \
  X(OP_GT_FOP_2, u">(FOP 2)") /* 225 */ \
  X(OP_GE_FOP_1, u">=(FOP 1)") /* 226 */ \
  X(OP_GE_FOP_2, u">=(FOP 2)") /* 227 */ \
  X(OP_EQ_FOP_1, u"=(FOP 1)") /* 228 */ \
  X(OP_EQ_FOP_2, u"=(FOP 2)") /* 229 */ \
  X(OP_NE_FOP_1, u"<>(FOP 1)") /* 230 */ \
  X(OP_NE_FOP_2, u"<>(FOP 2)") /* 231 */ \
  X(OP_ON_USES, u"ON USES") /* 232 */ \
  X(OP_DECLARE, u"DECLARE") /* 233 */ \
  X(OP_ASSIGN_SIMPLE, u"ASSIGN_SIMPLE") /* 234 */ \
  X(OP_KEEP_VALUE, u"KEEP VALUE") /* 235 */ \
  X(OP_VALUE_CHANGED, u"VALUE CHANGED") /* 236 */

namespace zel_opcode_detail {
// Numbers the rows of ZEL_OPCODES 0, 1, 2 and so on by their place in the list. A new row in the
// middle therefore renumbers every opcode after it, and the numbers in the list's trailing
// comments do not follow by themselves. A row added at the end leaves the existing values as they
// are.
enum TOpcodeIndex : Integer {
#define ZEL_OPCODE_INDEX(Id, Name) Id##_INDEX,
  // The expansion ends in a comma, so the extra enumerator after it takes the next number, which
  // equals the count of rows. It has to stay last.
  ZEL_OPCODES(ZEL_OPCODE_INDEX)
#undef ZEL_OPCODE_INDEX
  OpcodeCount_INDEX
};
}  // namespace zel_opcode_detail

using TZelOpcode = Integer;
// Turns an index into the opcode by changing its sign, so OP_CALL_INDEX, 44, yields OP_CALL = -44.
// The constants are inline and constexpr, so each file that includes this header can use them in
// case labels and constant tables without a clash of definitions.
#define ZEL_OPCODE_CONST(Id, Name) inline constexpr TZelOpcode Id = -Integer(zel_opcode_detail::Id##_INDEX);
// Every opcode but the first comes out negative. OP_SEPARATOR is minus 0, which is plain 0, so a
// test such as Op == 0 matches that opcode.
ZEL_OPCODES(ZEL_OPCODE_CONST)
#undef ZEL_OPCODE_CONST

inline constexpr Integer OpcodeCount = 237;
// Ties the written count to the list. The last row is 236, so the enumerator is 237; adding or
// removing a row without changing OpcodeCount stops compilation, before the row array sized by
// this constant can be left with empty rows.
static_assert(Integer(zel_opcode_detail::OpcodeCount_INDEX) == OpcodeCount);

// Engine type ids (also the symbol ids of the predefined types).
enum TZelTypeId : Integer {
  // The ids run from 0, and each is the index of the type's name and size in TypeTable, so this
  // order must match the rows that BuildEngineTables adds. The build compares the order of the
  // opcodes but not this one: a type moved on one side only would take another type's name and
  // size.
  typeVOID = 0, typeVARIANT, typeOLEVARIANT, typeBYTE, typeCHAR, typeBOOLEAN, typeWORDBOOL, typeLONGBOOL,
  typeINTEGER, typeCARDINAL, typePOINTER, typeDOUBLE, typeSTRING, typeENUM, typeRECORD, typeARRAY,
  typeSHORTSTRING, typeTEXTFILE, typeSUBRANGE, typeSET, typeCLASS, typeCLASSREF, typeDYNAMICARRAY, typePCHAR,
  // typeREAL48 is 31, the last id that can have a bit in SimpleTypes. For EXTENDED and the ids
  // after it IsSimpleType answers false.
  typeWORD, typeSHORTINT, typeSMALLINT, typeINT64, typeSINGLE, typeCURRENCY, typeCOMP, typeREAL48,
  typeEXTENDED, typeINTERFACE, typeMETHOD, typeFILE, typeWIDECHAR, typeWIDESTRING, typePWIDECHAR, typeTVarRec
};
// typeTVarRec, the last id, is 39, which makes 40 types. The constant also sizes ResultTypeTable
// and CompatibilityTable, with one row more than there are ids, so the upper limit of 40 in the
// range tests is still a valid index. A new type id means raising this number by hand.
inline constexpr Integer EngineTypeCount = 40;

// The numbers are the indexes of KindNames, in the order of KindRows in the source file: KindHVAR
// is 8 and its name is the ninth entry. Reordering the kinds means reordering those rows too.
enum TZelSymbolKind : Integer {
  KindNONE = 0, KindVAR, KindTYPE, KindCONST, KindSUB, KindREF, KindPROP, KindLABEL, KindHVAR, KindHCONST,
  KindHOBJECT, KindHINTF, KindVOBJECT
};
inline constexpr Integer SymbolKindCount = 13;

// A string list of operator texts whose objects are opcodes.
class TOperatorList : public TObject {
  ZEL_DECLARE_CLASS(TOperatorList, TObject)
  void Add(const String& Text, TZelOpcode Op);
  // A text may be in the list more than once; the search runs from the front and gives the entry
  // added first.
  Integer IndexOf(const String& Text) const;  // exact text, -1 when absent
  // Does no range check. A -1 from IndexOf has to be ruled out first, since the cast to size_t
  // turns it into a huge index.
  TZelOpcode Opcode(Integer I) const { return FItems[size_t(I)].Op; }
  // The reference points into FItems and may go stale at the next Add, which can move the entries.
  // Take a copy to keep the text longer.
  const String& Text(Integer I) const { return FItems[size_t(I)].Text; }
  Integer Count() const { return Integer(FItems.size()); }

 private:
  // Text and opcode travel as one entry, so they cannot get out of step, and two entries with the
  // same text can still carry different opcodes, as binary and unary "+" do.
  struct TEntry {
    String Text;
    TZelOpcode Op;
  };
  std::vector<TEntry> FItems;
};

// The type table: names by id, each with its size in bytes as data (-1: depends on
// the declaration). Sizes are the original platform's, kept as given.
class TZELTypes : public TStringList {
  // Names have to come in through AddType. The inherited Add would lengthen the names but not
  // FSizes, and each size added after that would belong to the wrong id.
  ZEL_DECLARE_CLASS(TZELTypes, TStringList)
  void AddType(const String& Name, Integer Size);
  // Gives -1 for an id outside the list as well as for a type whose size depends on its
  // declaration, so -1 alone does not tell an unknown id from RECORD or ARRAY.
  Integer Size(Integer Id) const;

 private:
  // Runs parallel to the names of the base list: entry 3 is the size of the type with id 3, BYTE,
  // which is 1.
  std::vector<Integer> FSizes;
};

// These five pointers are null before BuildEngineTables and again after FreeEngineTables. The
// query functions below test the ones they use, but code that goes through a pointer directly must
// run between the two calls.
extern TZELTypes* TypeTable;
extern TStringList* KindNames;
extern TStringList* OpcodeNames;
// Includes the two unary signs. "===" and "!==" are left out and stand only in
// ComparisonOperators.
extern TOperatorList* OverloadableOperators;
extern TOperatorList* ComparisonOperators;
// [A][B], ids 1..40 (row and column 0 unused).
extern Integer ResultTypeTable[EngineTypeCount + 1][EngineTypeCount + 1];
// Not symmetric, unlike ResultTypeTable: [PCHAR][STRING] is 1 while [STRING][PCHAR] is 0, so
// swapping the indexes asks a different question. The diagonal stays 0, which does not mean that
// equal types are incompatible.
extern Byte CompatibilityTable[EngineTypeCount + 1][EngineTypeCount + 1];  // [target][source]
// Bit n stands for type id n, so INTEGER, id 8, is the bit 0x100. It is a plain number and keeps
// its value after FreeEngineTables, until the next build sets it again.
extern std::uint32_t SimpleTypes;

// Creates the engine lock when absent, then the tables; runs once.
void BuildEngineTables();
// Frees the tables, then the engine lock.
void FreeEngineTables();

// Wants the opcode itself, a negative number. An index such as 44 is positive and counts as out of
// range.
String OpcodeName(TZelOpcode Op);  // "UNKNOWN" for 0 and out of range
// Walks the names from id 0 and returns the first match, so it costs up to one comparison per
// type. It also answers -1 while the tables are not built.
Integer TypeIdOf(const String& Name);  // case-insensitive, -1 when absent
Integer TypeSize(Integer Id);
String KindName(Integer Kind);  // empty for an unknown kind
bool IsSimpleType(Integer TypeId);
// The linker's type rules over the two tables.
bool TypesCompatible(Integer Target, Integer Source);
// Equal types give that type and a VARIANT on either side gives VARIANT, both before the table is
// read. Otherwise 0 means that no result type is recorded: BYTE with WORD gives INTEGER, but
// BOOLEAN with INTEGER gives 0.
Integer ResultTypeOf(Integer A, Integer B);
