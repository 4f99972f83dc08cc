// The script language "zelPascal": its tokenizer (the Pascal character table over
// the scanner base, with template text around "<?zel ... ?>" and "<% ... %>"
// blocks) and its one-pass parser (program and unit structure, declarations,
// routines, classes, records, properties, statements and expressions).
//
// The language is case-insensitive. Declarations and statements may be mixed in a
// statement list at module level and inside namespaces.
#pragma once

#include <unordered_map>

#include "script/compiler/BASE_PARSER.h"

class TZELPascalScanner : public TZELScanner {
  ZEL_DECLARE_CLASS(TZELPascalScanner, TZELScanner)
  using TZELScanner::TZELScanner;
  void ReadToken() override;

 private:
  // The current one-character token becomes Text (with Id) when Next follows.
  bool Extend(Char Next, const Char* Text, Integer Id);
  // "#" codes (decimal or "$" hex) appended to Text, then a following literal.
  void ScanCharCodes(String& Text);
  void SkipToLineEnd();
  void SkipBraceComment();
};

class TZELPascalParser : public TZELParser {
  ZEL_DECLARE_CLASS(TZELPascalParser, TZELParser)
  TZELPascalParser();

  std::vector<Integer> ForwardDecls;
  // The element type of the dynamic array type a type parse read last, and of
  // each named dynamic array type: a variable of such a type starts as an empty
  // array whose elements take that type's initial value.
  Integer DynamicElemType = 0;
  std::unordered_map<Integer, Integer> DynamicArrayElems;
  std::vector<Integer> ForwardPositions;
  std::vector<Integer> EnumTypes;
  std::vector<Integer> RelationalOps, AdditiveOps, MultiplicativeOps;
  std::vector<Integer> ConstIds;
  bool InInterface = false;

  void Reset() override;
  void ReadToken() override;
  bool IsConstToken() const override;
  void ParseProgram() override;
  Integer ParseOverloadableOperator() override;
  bool IsBaseTypeName(const String& Name) const override;
  Integer ParseExpression() override;
  Integer ParseArgumentExpression() override { return ParseExpression(); }
  void ParseStatementList() override;

  // ---- Program structure and declarations.
  void ParseProgramHeading();
  void ParseUnit();
  void ParseNamespace(Integer Flags);
  void ParseVarSection(bool IsMember, Integer Flags, bool IsConst);
  void ParseTypeSection();
  Integer ParseTypeSpec();
  // A procedural type (procedure or function header, "of object" optional):
  // its values are method values, held in Variants.
  Integer ParseProceduralType();
  // E when it is anything but a bare routine name that needs arguments; such a
  // name stands for the routine itself (a method value, as with "@").
  Integer RoutineValueOrCall(Integer E);
  Integer ParseEnum(Integer TypeId);
  void ParseArrayType(Integer TypeId);

  // ---- Routines, classes, properties.
  void ParseRoutine(Integer Kind, Integer Flags);
  Integer ParseClassBody(Integer Flags, Integer Kind, Integer TypeId);
  void ParseProperty(Integer Flags);
  void ParseModifiers(Integer Member);

  // ---- Statements and expressions.
  void ParseStatement();
  void ParseCompound();
  void ParseSimpleStatement();
  Integer ParseSimpleExpr();
  Integer ParseTerm();
  Integer ParseFactor();
  Integer ParseDesignator(Integer Start = 0);

 private:
  String AliasOf(const String& Name) const;
  Integer ParseOperatorLevel(const std::vector<Integer>& Ops, TZelOpcode ShortOp,
                             Integer (TZELPascalParser::*Next)());
  bool IsConstId(Integer Id) const;
  void RemoveForward(Integer Id);
  bool IsForward(Integer Id) const;
  void ParseVarDecl(bool IsMember, Integer Flags, bool IsConst, std::vector<Integer>& Group);
  void DeclareDefault(Integer R, Integer Type, TZELMemberRec* Member);
  TZELMemberRec* DeclareMember(Integer R, bool IsMember, Integer Flags);
  // Declarations (each handed to the statement dispatcher, then ";") up to one
  // of Stops, the end of the text or ".".
  void ParseUnitDeclarations(std::initializer_list<const Char*> Stops);
  void ParseStatementsUntil(std::initializer_list<const Char*> Stops);
  bool IsAnyToken(std::initializer_list<const Char*> Words) const;
  void OpenInitSection(Integer& L);
  void CloseInitSection(Integer L);
  Integer ParseParameters(Integer R);
  void ParseIf();
  void ParseCase();
  void ParseRepeat();
  void ParseWhile();
  void ParseFor();
  void ParseBreakContinue(bool IsBreak);
  void ParseWith();
  void ParseTry();
  void ParseInherited();
  Integer ParseInheritedFactor();
  void ParseLocalDeclaration();
  void CompileStaticArray(Integer TypeId, const std::vector<String>& Lows, const std::vector<String>& Highs,
                          Integer ElemType);
};
