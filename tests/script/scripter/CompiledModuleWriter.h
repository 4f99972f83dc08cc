// A writer of the compiled-module stream (version 2) for tests: writes a module
// that a scripter compiled, field by field in the reader's format, so fixtures
// are real compiled code rather than hand-made bytes.
#pragma once

#include <memory>

#include "platform/classes/Filer.h"
#include "script/scripter/ZEL_SCRIPTER.h"

// Serialises one module of an already compiled scripter into a binary record: a twelve-byte
// header, then names, code, symbols, classes and values. WriteModule drives the work, reading the
// scripter's symbol table and code through references, so the scripter must outlive the writer.
// The static helpers put single fields on a stream and also serve tests that build a fragment by
// hand. Fields carry no tags, so their order and width are the format.
class TCompiledModuleWriter {
 public:
  explicit TCompiledModuleWriter(TZelScripter& S) : FS(S), FT(*S.SymbolTable()), FC(*S.Code()) {}

  // Writes the low byte first whatever the host's byte order: 258 goes out as 02 01 00 00, and -1
  // as four FF bytes.
  static void Int(TStream& O, Integer V) {
    Byte b[4] = {Byte(V), Byte(V >> 8), Byte(V >> 16), Byte(V >> 24)};
    O.WriteBuffer(b, 4);
  }
  // The writer buffers its output and is local, so the text reaches O when it goes out of scope,
  // before the caller writes the next field.
  static void Str(TStream& O, const String& V) {
    TWriter w(&O, 256);
    w.WriteString(V);
  }
  static void Ids(TStream& O, const std::vector<Integer>& V) {
    Int(O, Integer(V.size()));
    for (Integer v : V) Int(O, v);
  }
  static void Value(TStream& O, const Variant& V) {
    if (V.VType == varString) {
      Int(O, varString);
      Str(O, V.VString->Value);
      return;
    }
    // A zero tag announces a raw variant image, whereas a string is tagged varString and followed
    // by its text, since its raw form would hold a pointer.
    Int(O, 0);
    TVarData raw{};
    switch (V.VType) {
      case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble:
      case varCurrency: case varDate: case varBoolean: case varShortInt: case varByte: case varWord:
      case varLongWord: case varInt64:
        raw = static_cast<const TVarData&>(V);
        break;
      default: break;  // anything else travels as Empty
    }
    O.WriteBuffer(&raw, sizeof raw);
  }

  // One module record of the module named Name.
  void WriteModule(const String& Name, TStream& Out) {
    // Name must belong to a module the scripter holds, and the script must be compiled first,
    // because the index ranges used below come from that module.
    TZELModule& m = *FS.Modules().Find(Name);
    TMemoryStream body;
    Str(body, m.Name);
    Str(body, m.FileName);
    Str(body, m.LanguageName);
    Int(body, m.LineCount());
    Ids(body, {});
    for (Integer v : {m.S1, m.S2, m.P1, m.P2, m.C1, m.C2}) Int(body, v);
    // code section
    Int(body, m.P1);
    Int(body, m.P2);
    for (Integer i = m.P1; i <= m.P2; ++i) {
      const TZelInstruction& I = FC.Item(i);
      for (Integer v : {I.Op, I.Arg1, I.Arg2, I.Res, I.ByRefMask, I.Alt < 0 ? 0 : I.Alt, Integer(I.StopPoint)})
        Int(body, v);
      // Some opcodes are followed by strings, and how many depends on the opcode: two, three or
      // one. A reader has to branch on the same opcodes or it loses its place in the stream.
      if (I.Op == OP_CREATE_DYNAMIC_ARRAY_TYPE) {
        Str(body, String());
        Str(body, String());
      } else if (I.Op == OP_ON_USES) {
        Str(body, FT.ValueText(I.Arg1));
        Str(body, FT.ValueText(I.Arg2));
        Str(body, u"zelPascal");
      } else if (I.Op == OP_USE_NAMESPACE) {
        Str(body, I.Arg1 > 0 ? FT.NameText(I.Arg1) : String());
      } else if (I.Op == OP_SET_TYPE) {
        Str(body, I.Arg2 > 0 && I.Arg2 < FS.Names()->Count() ? FS.Names()->Strings(I.Arg2) : String());
      }
    }
    Ids(body, Within(FC.InitEntries, m.P1, m.P2));
    Ids(body, Within(FC.FinalEntries, m.P1, m.P2));
    // symbol section
    Int(body, m.S1);
    Int(body, m.S2);
    Int(body, FT.MaxLocals);
    for (Integer id = m.S1; id <= m.S2; ++id) {
      Byte raw[SymbolRecStreamSize];
      PackSymbolRec(FT.Rec(id), raw);
      body.WriteBuffer(raw, SymbolRecStreamSize);
      Str(body, FT.NameText(id));
    }
    // Classes are gathered before anything is written because the count precedes them and the
    // filter may drop some. C1 to C2 count from 1 while the list counts from 0, hence c - 1.
    std::vector<TZELClassRec*> classes;
    for (Integer c = m.C1; c <= m.C2; ++c)
      if (FS.ClassList().Items(c - 1)->Id > TZELSymbolTable::NonameNamespaceId) classes.push_back(FS.ClassList().Items(c - 1));
    Int(body, Integer(classes.size()));
    for (TZELClassRec* c : classes) {
      Str(body, c->Name);
      Str(body, c->OwnerName);
      Str(body, c->AncestorName);
      Int(body, c->Id);
      Int(body, 0);
      Int(body, 0);
      Byte kind = Byte(c->Kind);
      body.WriteBuffer(&kind, 1);
      Int(body, Integer(c->Members.size()));
      for (const TZELMemberRec& mr : c->Members) Member(body, mr);
      std::vector<Integer> inits;
      for (Integer i = 0; i < c->InitEntries.Count(); ++i) inits.push_back(c->InitEntries.Items(i));
      Ids(body, inits);
      const Integer owner = c->Id > 0 ? FT.Level(c->Id) : 0;
      if (owner > 0 && FT.Kind(owner) == KindTYPE) Member(body, TZELMemberRec{c->Id, 2});
    }
    // Values follow in the same id order as the symbol records above, with no id or kind of their
    // own; the kind in the symbol record tells which form to expect.
    for (Integer id = m.S1; id <= m.S2; ++id) {
      const Integer kind = FT.Kind(id);
      if (kind == KindCONST) {
        Value(body, *Dereference(FT.ValueSlot(id)));
      } else if (kind == KindSUB) {
        Int(body, Dereference(FT.ValueSlot(id))->VType == varInteger ? Dereference(FT.ValueSlot(id))->VInteger : 0);
        if (FT.Level(id) == TZELSymbolTable::NonameNamespaceId) Member(body, TZELMemberRec{id, 2});
      } else if (kind == KindVAR && FT.Level(id) == TZELSymbolTable::NonameNamespaceId) {
        Int(body, 0);
      }
    }
    Ids(body, {});
    Int(body, 0);  // default parameters
    // The length counts the header too: three integers of 4 bytes, so a body of 100 bytes is
    // recorded as 112. It comes first in the record, which is why the body is built in memory
    // beforehand.
    Int(Out, Integer(body.GetSize()) + 12);
    Int(Out, TZelScripter::CompiledModuleVersion);
    Int(Out, 0);
    // Writing left the position at the end, and the copy starts from the current position.
    body.SetPosition(0);
    Out.CopyFrom(&body, body.GetSize());
  }

 private:
  // Keeps the entries from From to To, both included, in their order: 4, 12, 30 with the range 10
  // to 20 leaves 12.
  static std::vector<Integer> Within(const TZELIds& L, Integer From, Integer To) {
    std::vector<Integer> v;
    for (Integer i = 0; i < L.Count(); ++i)
      if (L.Items(i) >= From && L.Items(i) <= To) v.push_back(L.Items(i));
    return v;
  }
  static void Member(TStream& O, const TZELMemberRec& M) {
    Int(O, M.Id);
    Int(O, M.ReadId);
    Int(O, M.WriteId);
    Int(O, M.InitN);
    Byte f = Byte(M.Flags);
    O.WriteBuffer(&f, 1);
    Int(O, 1);
    Int(O, M.ParamCount);
  }
  TZelScripter& FS;
  TZELSymbolTable& FT;
  TZELCode& FC;
};
