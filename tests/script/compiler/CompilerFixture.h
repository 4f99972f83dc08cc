// A bare engine with the zelPascal front end bound to it, and a listing of the
// compiled instructions that names operands instead of numbering them.
#pragma once

#include <gtest/gtest.h>

#include "script/compiler/ZEL_PASCAL.h"

struct TCompilerFixture {
  TZELBaseScripter Scripter;
  TZELSymbolTable Symbols{&Scripter};
  TZELCode Code{&Scripter, &Symbols};
  TZELCompileContext Context;
  TZELPascalParser Parser;
  bool Ok = false;

  TCompilerFixture() {
    Context.Bind(&Scripter, &Symbols, &Code);
    Parser.BindScripter(&Context);
  }
  // A namespace the host registers (an import unit), empty.
  Integer AddNamespace(const String& Name) {
    Integer id = Symbols.AddValue(Variant(), true);
    Symbols.SetName(id, Name);
    Symbols.SetKind(id, KindTYPE);
    TZELClassRec* rec = Context.ClassList.Add(id);
    rec->Name = Name;
    rec->Flags = 8;
    return id;
  }
  // A host object bound in the global namespace.
  Integer AddHostObject(const String& Name) {
    Integer id = Symbols.AddValue(Variant(), true);
    Symbols.SetName(id, Name);
    Symbols.SetKind(id, KindHOBJECT);
    return id;
  }
  bool Compile(const String& Text, Integer Module = 0) {
    Parser.BindScripter(&Context);
    Ok = Parser.CompileModuleText(Text, Module);
    return Ok;
  }
  String Operand(Integer Id) const {
    if (Id == 0) return u"0";
    if (Id < 0 || Id > Symbols.Count()) return u"#" + IntToStr(Id);
    if (Symbols.Kind(Id) == KindCONST) {
      const Variant* v = Symbols.ValueSlot(Id);
      if (v->VType == varString) return u"'" + v->VString->Value + u"'";
      if (Symbols.NameText(Id) == u"nil") return u"nil";
      return Symbols.ValueText(Id);
    }
    if (Symbols.Kind(Id) == KindLABEL) return u"L";
    String n = Symbols.NameText(Id);
    return n.empty() ? u"#" + IntToStr(Id) : n;
  }
  // One line per instruction from From on, SEPARATORs left out: "k OPCODE a, b, r"
  // with the operands that are not 0; jump targets as "^k".
  String Listing(Integer From = 1, Integer To = -1) const {
    if (To < 0) To = Code.Card;
    String out;
    for (Integer i = From; i <= To; ++i) {
      const TZelInstruction& I = Code.Item(i);
      if (I.Op == OP_SEPARATOR) continue;
      String line = IntToStr(i) + u" " + OpcodeName(I.Op);
      String ops;
      Integer args[3] = {I.Arg1, I.Arg2, I.Res};
      Integer last = I.Res ? 3 : I.Arg2 ? 2 : I.Arg1 ? 1 : 0;
      for (Integer k = 0; k < last; ++k) {
        String o;
        if (k == 0 && TZELCode::IsJump(I.Op, I.Arg1))
          o = u"^" + IntToStr(I.Arg1);
        else if (k == 1 && I.Op == OP_SET_TYPE)
          o = Symbols.Names()->Strings(args[k]);
        else if (k == 1 && (I.Op == OP_PUSH || I.Op == OP_CALL || I.Op == OP_PUT_PROPERTY ||
                            I.Op == OP_CREATE_ARRAY || I.Op == OP_GET_FIELD || I.Op == OP_CREATE_REF ||
                            I.Op == OP_GET_ITEM || I.Op == OP_CREATE_SHORT_STRING || I.Op == OP_SET_TYPE))
          o = IntToStr(args[k]);
        else if (k == 2 && I.Op == OP_PRINT_HTML)
          o = u"^" + IntToStr(args[k]);
        else
          o = Operand(args[k]);
        ops += (k ? u", " : u" ") + o;
      }
      out += line + ops + u"\n";
    }
    return out;
  }
};

// The instructions a module body compiles to: the part between the module's
// TRY_ON and its FINALLY, without the peephole pass. With a Prelude (line 0),
// only the instructions of the lines after it.
inline String BodyListing(TCompilerFixture& F, const String& Text, const String& Prelude = String()) {
  F.Parser.RunPeephole = false;
  const Integer start = F.Code.Card + 1;
  if (!F.Compile(Prelude.empty() ? Text : Prelude + u"\r\n" + Text))
    return u"error: " + F.Parser.LastErrorMessage + u" (line " + IntToStr(F.Parser.LastErrorLine) + u")";
  Integer from = start, to = F.Code.Card;
  while (from <= to && F.Code.Item(from).Op != OP_TRY_ON) ++from;
  if (!Prelude.empty())
    while (from <= to && !(F.Code.Item(from).Op == OP_SEPARATOR && F.Code.Item(from).Arg2 == 1)) ++from;
  while (to > from && F.Code.Item(to).Op != OP_FINALLY) --to;
  return F.Listing(from + 1, to - 1);
}
