// Reading the compiled-module stream (version 2): a module's header, then its
// code, symbols and class records appended to the scripter's tables, every
// symbol id moved by DS and every code index by DP so that the module lands
// after what is there already. The data is checked as it is read: counts
// against the bytes left, ids against the symbols and definitions that exist,
// jump targets against the code, opcodes against the opcode set; raw variants
// never carry pointers. A record that fails a check raises TZELScriptFailure.
#include <cstdint>
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "script/core/BASE_SYNC.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

constexpr Integer G = TZELSymbolTable::NonameNamespaceId;
constexpr Integer InstructionBytes = 7 * 4;
// Lines and locals a module may claim: far above any real script, low enough
// that a corrupted header cannot ask for gigabytes.
constexpr Integer MaxLines = 10'000'000;
constexpr Integer MaxLocalsLimit = 1'000'000;

[[noreturn]] void Bad(const String& What) { RaiseScriptFailure(u"Invalid compiled module: " + What); }

Int64 Left(TStream& S) { return S.GetSize() - S.GetPosition(); }

// A count of records of at least MinBytes each that the rest of the stream can hold.
Integer ReadCount(TStream& S, Integer MinBytes, const Char* What) {
  const Integer n = ReadInt32(&S);
  if (n < 0 || Int64(n) * MinBytes > Left(S)) Bad(String(What) + u" count " + IntToStr(n));
  return n;
}

void ReadIds(TStream& S, TZELIds& Ids) {
  const Integer n = ReadCount(S, 4, u"id list");
  Ids.Clear();
  for (Integer i = 0; i < n; ++i) Ids.Add(ReadInt32(&S));
}

String ReadText(TStream& S) {
  String s;
  ReadStreamString(&S, s);
  return s;
}

// V + D; a sum outside 32 bits is a corrupted record, never an overflow.
Integer Moved(Integer V, Integer D) {
  const Int64 r = Int64(V) + D;
  if (r < INT32_MIN || r > INT32_MAX) Bad(u"id or index out of range");
  return Integer(r);
}
inline Integer RelocId(Integer V, Integer DS) { return V > G ? Moved(V, DS) : V; }
inline Integer RelocPositive(Integer V, Integer D) { return V > 0 ? Moved(V, D) : V; }

bool IsJumpOp(TZelOpcode Op) {
  return Op == OP_GO || Op == OP_GO_FALSE || Op == OP_GO_FALSE_EX || Op == OP_TRY_ON || Op == OP_GO_TRUE ||
         Op == OP_GO_TRUE_EX;
}

// Operands that hold counts or indexes of their own rather than symbol ids.
bool Arg2IsCount(TZelOpcode Op) {
  return Op == OP_CALL || Op == OP_CREATE_REF || Op == OP_PUT_PROPERTY || Op == OP_CREATE_ARRAY;
}

struct TMemberData {
  Integer Id, ReadId, WriteId, InitN, Kind, IndexGroupCount;
  Byte Flags;
};

TMemberData ReadMember(TStream& S, Integer DS, Integer DP) {
  TMemberData m{};
  m.Id = RelocPositive(ReadInt32(&S), DS);
  m.ReadId = RelocPositive(ReadInt32(&S), DS);
  m.WriteId = RelocPositive(ReadInt32(&S), DS);
  m.InitN = RelocPositive(ReadInt32(&S), DP);
  S.ReadBuffer(&m.Flags, 1);
  m.Kind = ReadInt32(&S);
  m.IndexGroupCount = ReadInt32(&S);
  return m;
}

}  // namespace

String TZelScripter::FindFile(const String& FileName) const {
  if (FileName.empty()) return String();
  if (FileExists(FileName)) return FileName;
  for (const String& dir : SearchPathes)
    if (FileExists(dir + FileName)) return dir + FileName;
  return String();
}

bool TZelScripter::IsCompiledFile(const String& FileName) {
  const String path = FindFile(FileName);
  if (path.empty()) return false;
  try {
    TFileStream f(path, fmOpenRead);
    if (f.GetSize() < 4) return false;
    const Integer first = ReadInt32(&f);
    return first >= 0 && first < 32;
  } catch (const Exception&) {
    return false;
  }
}

Integer TZelScripter::AddCompiledFile(const String& FileName) {
  const String path = FindFile(FileName);
  TFileStream f(path, fmOpenRead);
  const Integer n = ReadCount(f, 12, u"module");
  for (Integer i = 0; i < n; ++i) {
    auto m = std::make_unique<TZELModule>();
    m->FileName = path;
    LoadCompiledModule(*m, f, false);
    const Integer at = FModules.AddModule(m->Name, m->LanguageName);
    TZELModule* dst = FModules.Items(at);
    dst->FileName = path;
    dst->Text = m->Text;
    dst->Ids.Clear();
    dst->IsSource = false;
    dst->Image = std::move(m->Image);
  }
  return n;
}

void TZelScripter::LoadHeader(TZELModule& M, TStream& S) {
  M.Name = ReadText(S);
  M.FileName = ReadText(S);
  M.LanguageName = ReadText(S);
  const Integer lines = ReadInt32(&S);
  if (lines < 0 || lines > MaxLines) Bad(u"line count " + IntToStr(lines));
  ReadIds(S, M.Ids);
  M.S1 = ReadInt32(&S);
  M.S2 = ReadInt32(&S);
  M.P1 = ReadInt32(&S);
  M.P2 = ReadInt32(&S);
  M.C1 = ReadInt32(&S);
  M.C2 = ReadInt32(&S);
  if (M.S1 <= G || M.S2 < M.S1 - 1 || M.P1 < 1 || M.P2 < M.P1 - 1) Bad(u"id ranges");
  if (M.Name.empty()) Bad(u"module name");
  // The source text: the file when it exists, else numbered placeholder lines
  // so that error lines still fit.
  M.Text.clear();
  if (!M.FileName.empty() && FileExists(M.FileName) && !IsCompiledFile(M.FileName)) {
    auto sl = std::make_unique<TStringList>();
    sl->LoadFromFile(M.FileName);
    M.Text = sl->GetText();
  } else {
    for (Integer i = 0; i < lines; ++i) M.Text += u"##" + IntToStr(i) + u"##\r\n";
  }
  M.IsSource = false;
}

void TZelScripter::LoadCompiledModule(TZELModule& M, TStream& S, bool Full) {
  try {
    if (!Full) {
      const Int64 r = S.GetPosition();
      M.Image = std::make_unique<TMemoryStream>();
      M.Image->CopyFrom(&S, S.GetSize() - r);
      M.Image->SetPosition(0);
      S.SetPosition(r);
      const Integer size = ReadInt32(&S);
      if (size < 12 || Int64(size) > S.GetSize() - r) Bad(u"record size " + IntToStr(size));
      ReadInt32(&S);
      ReadInt32(&S);
      LoadHeader(M, S);
      if (FOnLoadSourceCode) {
        String source;
        FOnLoadSourceCode(this, M.Name, M.FileName, source);
        if (!source.empty()) M.Text = source;
      }
      // The host may read data of its own behind the header; the record is
      // read on from where it stands, whatever the handler did.
      if (FOnReadExtraData) {
        const Int64 at = S.GetPosition();
        FOnReadExtraData(this, &S, M.Name);
        S.SetPosition(at);
      }
      S.SetPosition(r + size);
      return;
    }
    const Int64 start = S.GetPosition();
    const Integer size = ReadInt32(&S);
    if (size < 12 || Int64(size) > S.GetSize() - start) Bad(u"record size " + IntToStr(size));
    const Integer version = ReadInt32(&S);
    if (version != CompiledModuleVersion)
      RaiseScriptFailure(errIncorrectCompiledModuleVersion, {IntToStr(version), IntToStr(CompiledModuleVersion)});
    ReadInt32(&S);
    LoadHeader(M, S);

    TZELSymbolTable& T = *FSymbols;
    TZELCode& C = *FCode;
    const Integer DS = T.Count() - M.S1 + 1;
    const Integer DP = C.Card - M.P1 + 1;
    const Integer hostCount = GlobalDefinitions ? GlobalDefinitions->Count() : 0;

    // ---- code section.
    const Integer firstN = ReadInt32(&S), lastN = ReadInt32(&S);
    if (firstN != M.P1 || lastN < firstN - 1) Bad(u"code range");
    const Int64 n64 = Int64(lastN) - firstN + 1;
    if (n64 * InstructionBytes > Left(S)) Bad(u"instruction count " + IntToStr(Integer(n64)));
    const Integer n = Integer(n64);
    if (Int64(n) * InstructionBytes > Left(S)) Bad(u"instruction count " + IntToStr(n));
    const Integer codeStart = C.Card + 1;
    for (Integer k = 0; k < n; ++k) {
      Integer f[7];
      for (Integer& v : f) v = ReadInt32(&S);
      const TZelOpcode op = f[0];
      if (op > 0 || op <= -OpcodeCount) Bad(u"opcode " + IntToStr(op));
      if (f[6] < 0 || f[6] > 255) Bad(u"stop point");
      Integer alt = f[5];
      if (alt < 0) {
        const String full = ReadText(S);
        if (GlobalDefinitions)
          if (TZELDefinition* d = GlobalDefinitions->FindByFullName(full)) alt = -d->Index;
      }
      Integer a1 = f[1], a2 = f[2], res = f[3];
      if (op == OP_SEPARATOR) {
        // module index and line are kept
      } else if (IsJumpOp(op) || (op == OP_EXIT && a1 > 0) || (op == OP_RETURN && a1 > 0)) {
        a1 = Moved(a1, DP);
        a2 = RelocId(a2, DS);
      } else {
        a1 = RelocId(a1, DS);
        if (!Arg2IsCount(op)) a2 = RelocId(a2, DS);
        res = RelocId(res, DS);
      }
      if (alt > G) alt = Moved(alt, DS);
      const Integer at = C.Emit(op, a1, a2, res, Byte(f[6]));
      TZelInstruction& I = C.Item(at);
      I.ByRefMask = f[4];
      I.Alt = alt;
      I.OrigOp = op;
      if (op == OP_CREATE_DYNAMIC_ARRAY_TYPE) {
        const String typeName = ReadText(S), elemName = ReadText(S);
        if (GlobalDefinitions) {
          TEngineWriteLock lock;
          TZELClassDefinition* d = GlobalDefinitions->AddClassDef(typeName, nullptr, nullptr);
          d->ClassKind = 6;
          d->ElemTypeName = elemName;
          d->ElemTypeId = TypeIdOf(elemName);
        }
      } else if (op == OP_ON_USES) {
        const String unit = ReadText(S), file = ReadText(S), language = ReadText(S);
        if (OnUsedModule || FOnUsedModule) {
          String source;
          FireUsedModule(unit, file, source);
          AddUsedModule(unit, source, language, false);
        }
      } else if (op == OP_USE_NAMESPACE) {
        const String ns = ReadText(S);
        if (TZELClassRec* rec = FContext.ClassList.FindByName(ns)) I.Arg1 = rec->Id;
      } else if (op == OP_SET_TYPE) {
        const String cls = ReadText(S);
        I.Arg2 = 0;
        // The symbol takes the type name once the symbol section is read.
        if (FContext.ClassList.FindByName(cls)) I.Arg2 = Names()->Add(cls);
      }
    }
    TZELIds ids;
    ReadIds(S, ids);
    for (Integer i = 0; i < ids.Count(); ++i) C.InitEntries.Add(Moved(ids.Items(i), DP));
    ReadIds(S, ids);
    for (Integer i = 0; i < ids.Count(); ++i) C.FinalEntries.Add(Moved(ids.Items(i), DP));

    // ---- symbol section.
    const Integer firstId = ReadInt32(&S), lastId = ReadInt32(&S);
    if (firstId != M.S1 || lastId < firstId - 1 || Int64(lastId) - firstId + 1 > Left(S)) Bad(u"symbol range");
    const Integer maxLocals = ReadInt32(&S);
    if (maxLocals < 0 || maxLocals > MaxLocalsLimit) Bad(u"MaxLocals " + IntToStr(maxLocals));
    // Several modules share one table: the largest frame wins.
    T.MaxLocals = std::max(T.MaxLocals, maxLocals);
    const Integer count = lastId - firstId + 1;
    if (Int64(count) * (SymbolRecStreamSize + 1) > Left(S)) Bad(u"symbol count " + IntToStr(count));
    const Integer newCount = T.Count() + count;
    T.ValueBlock().Regrow((lastId + DS + 2 * maxLocals) * 16 + 32000);
    // -1 marks "no routine" (levels of name symbols); other negatives are host ids.
  auto validId = [&](Integer V) { return V >= -std::max<Integer>(hostCount, 1) && V <= newCount; };
    std::vector<Integer> loaded;
    for (Integer k = 0; k < count; ++k) {
      Byte raw[SymbolRecStreamSize];
      S.ReadBuffer(raw, SymbolRecStreamSize);
      TZelSymbolRec r;
      UnpackSymbolRec(raw, r);
      const String name = ReadText(S);
      if (r.Knd < 0 || r.Knd > KindVOBJECT) Bad(u"symbol kind " + IntToStr(r.Knd));
      r.Level = RelocId(r.Level, DS);
      r.Next = RelocId(r.Next, DS);
      r.Type = RelocId(r.Type, DS);
      if (!validId(r.Level) || !validId(r.Type) || r.Next < -1 || r.Next > newCount)
        Bad(u"symbol " + name + u" (" + IntToStr(r.Level) + u", " + IntToStr(r.Type) + u", " + IntToStr(r.Next) + u" of " + IntToStr(newCount) + u")");
      if (r.TypeNameId < 0 || r.TypeNameId >= Names()->Count()) r.TypeNameId = 0;
      if (r.Owner < -hostCount || r.Owner > newCount) r.Owner = 0;
      // A local chain runs forward to its end (-1): a link back would loop.
      if (r.Next > 0 && r.Next <= T.Count() + 1) Bad(u"symbol chain at " + name);
      const Integer id = T.AddValue(Variant(), true);
      TZelSymbolRec& dst = T.Rec(id);
      Variant* addr = dst.Addr;
      dst = r;
      dst.Addr = addr;
      addr->Clear();
      T.SetName(id, name);
      loaded.push_back(id);
    }
    // Operands of the new code against the symbols that now exist.
    for (Integer i = codeStart; i <= C.Card; ++i) {
      TZelInstruction& I = C.Item(i);
      if (I.Op == OP_SEPARATOR) continue;
      if (IsJumpOp(I.Op) || ((I.Op == OP_EXIT || I.Op == OP_RETURN) && I.Arg1 > 0)) {
        if (I.Arg1 < 1 || I.Arg1 > C.Card) Bad(u"jump target at " + IntToStr(i));
        if (!validId(I.Arg2)) Bad(u"operand at " + IntToStr(i));
        continue;
      }
      if (!validId(I.Arg1) || !validId(I.Res) || (!Arg2IsCount(I.Op) && I.Op != OP_SET_TYPE && !validId(I.Arg2)))
        Bad(u"operand at " + IntToStr(i));
      if (I.Alt != 0 && !validId(I.Alt)) I.Alt = 0;
      if (I.Op == OP_SET_TYPE && I.Arg2 > 0 && I.Arg1 > 0) T.SetTypeNameId(I.Arg1, I.Arg2);
    }

    // ---- class records.
    const Integer classCount = ReadCount(S, 21, u"class");
    for (Integer k = 0; k < classCount; ++k) {
      const String cname = ReadText(S), owner = ReadText(S), ancestor = ReadText(S);
      const Integer classId = RelocPositive(ReadInt32(&S), DS);
      ReadInt32(&S);  // module index, kept as compiled
      ReadInt32(&S);  // extra id
      Byte kind = 0;
      S.ReadBuffer(&kind, 1);
      if (!validId(classId) || kind < 1 || kind > 6) Bad(u"class " + cname);
      TZELClassRec* rec = FContext.ClassList.FindById(classId);
      if (!rec) rec = FContext.ClassList.Add(classId);
      rec->Name = cname;
      rec->OwnerName = owner;
      rec->AncestorName = ancestor;
      rec->Kind = kind;
      rec->IsClass = kind == 1;
      const Integer members = ReadCount(S, 25, u"member");
      for (Integer j = 0; j < members; ++j) {
        TMemberData md = ReadMember(S, DS, DP);
        if (md.Id < 1 || md.Id > newCount || !validId(md.ReadId) || !validId(md.WriteId) || md.InitN < 0 ||
            md.InitN > C.Card)
          Bad(u"member of " + cname);
        TZELMemberRec& m = rec->AddMember(md.Id, T.NameText(md.Id), md.Flags);
        m.ReadId = md.ReadId;
        m.WriteId = md.WriteId;
        m.InitN = md.InitN;
        m.ParamCount = md.IndexGroupCount;
      }
      ReadIds(S, ids);
      for (Integer i = 0; i < ids.Count(); ++i) {
        const Integer e = RelocPositive(ids.Items(i), DP);
        if (e > C.Card) Bad(u"initialisation entry of " + cname);
        rec->InitEntries.Add(e);
      }
      // A class whose owner is a class or namespace is a member of it.
      const Integer ownerId = classId > 0 ? T.Level(classId) : 0;
      if (ownerId > 0 && T.Kind(ownerId) == KindTYPE) {
        TMemberData md = ReadMember(S, DS, DP);
        if (TZELClassRec* o = FContext.ClassList.FindById(ownerId)) o->AddMember(classId, cname, md.Flags);
      }
    }

    // ---- per-symbol data.
    TZELClassRec* global = FContext.ClassList.FindById(G);
    if (!global) {
      global = FContext.ClassList.Add(G);
      global->Name = u"NonameNamespace";
      global->Flags = 8;
    }
    auto globalMember = [&](Integer Id) {
      TMemberData md = ReadMember(S, DS, DP);
      if (md.InitN < 0 || md.InitN > C.Card) Bad(u"member of " + T.NameText(Id));
      TZELMemberRec& m = global->AddMember(Id, T.NameText(Id), md.Flags);
      m.InitN = md.InitN;
    };
    for (Integer id : loaded) {
      const Integer kind = T.Kind(id);
      if (kind == KindCONST) {
        Variant v;
        ReadVariantValue(&S, v);
        T.PutSlotValue(id, v);
      } else if (kind == KindSUB) {
        const Integer entry = RelocPositive(ReadInt32(&S), DP);
        if (entry > C.Card) Bad(u"entry of " + T.NameText(id));
        T.PutSlotValue(id, Variant(entry));
        if (T.Level(id) == G) globalMember(id);
      } else if (kind == KindVAR && T.Level(id) == G) {
        if (ReadInt32(&S) != 0) globalMember(id);
      }
    }
    if (DS != 0)
      for (Integer i = 0; i < M.Ids.Count(); ++i) M.Ids.Put(i, Moved(M.Ids.Items(i), DS));
    ReadIds(S, ids);
    for (Integer i = 0; i < ids.Count(); ++i) global->InitEntries.Add(Moved(ids.Items(i), DP));
    // The default parameters replace the list.
    DefaultParams()->Clear();
    const Integer defs = ReadCount(S, 12, u"default parameter");
    for (Integer i = 0; i < defs; ++i) {
      const Integer sub = ReadInt32(&S);
      const Integer par = RelocId(ReadInt32(&S), DS);
      Variant v;
      ReadVariantValue(&S, v);
      DefaultParams()->Add(sub, par, v);
    }
    M.S1 = Moved(M.S1, DS);
    M.S2 = Moved(M.S2, DS);
    M.P1 = Moved(M.P1, DP);
    M.P2 = Moved(M.P2, DP);
  } catch (const TZELScriptFailure&) {
    throw;
  } catch (const Exception& E) {
    // A stream that ends early or holds a malformed string.
    Bad(E.Message);
  }
}

bool TZelScripter::ReloadCompiledModule(TZELModule& M) {
  if (!M.Image) return true;
  try {
    M.Image->SetPosition(0);
    LoadCompiledModule(M, *M.Image, true);
    return true;
  } catch (const TZELScriptFailure& E) {
    if (E.Message.rfind(u"Incorrect compiled module version", 0) == 0) throw;
    SetError(E.Message, 0);
    FError.ModuleName = M.Name;
    ReportError();
    return false;
  }
}
