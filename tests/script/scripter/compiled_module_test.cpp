// Compiled modules: a unit compiled by one scripter and written with the test
// writer loads into another scripter after modules of its own (so every id and
// code index moves), runs, and every damaged copy of it is refused cleanly.
#include <fstream>

#include "tests/script/scripter/CompiledModuleWriter.h"
#include "tests/script/scripter/ScripterFixture.h"
#include "support/ScratchDir.h"

namespace {

const char16_t* UnitText =
    u"unit Shapes;\r\n"
    u"interface\r\n"
    u"type\r\n"
    u"  TShape = class\r\n"
    u"    Size: Integer = 3;\r\n"
    u"    function Area: Integer; virtual;\r\n"
    u"  end;\r\n"
    u"  TSquare = class(TShape)\r\n"
    u"    function Area: Integer; override;\r\n"
    u"  end;\r\n"
    u"implementation\r\n"
    u"function TShape.Area: Integer; begin Result := 0; end;\r\n"
    u"function TSquare.Area: Integer; begin Result := Size * Size; end;\r\n"
    u"function Twice(k: Integer): Integer; begin Result := k * 2; end;\r\n"
    u"var s: TShape;\r\n"
    u"initialization\r\n"
    u"  s := TSquare.Create;\r\n"
    u"  print s.Area;\r\n"
    u"  print Twice(21);\r\n"
    u"finalization\r\n"
    u"  print 'shapes done';\r\n"
    u"end.";

// The unit's compiled image: one module record.
std::string CompiledUnit() {
  TScripterFixture w;
  w.Add(u"Shapes", UnitText);
  EXPECT_TRUE(w.S.CompileScript()) << StringToUtf8(w.S.LastErrorText());
  TMemoryStream out;
  TCompiledModuleWriter(w.S).WriteModule(u"Shapes", out);
  std::string bytes(size_t(out.GetSize()), '\0');
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), Integer(bytes.size()));
  return bytes;
}

// Loads Image as a second module after a program of the scripter's own.
void LoadAfterProgram(TScripterFixture& F, const std::string& Image) {
  F.Add(u"1", u"program Main;\r\nvar a, b: Integer;\r\nbegin\r\n  a := 1; b := a + 1;\r\n  print b;\r\nend.");
  TStringStream in(Image);
  auto m = std::make_unique<TZELModule>();
  F.S.LoadCompiledModule(*m, in, false);
  const Integer at = F.S.Modules().AddModule(m->Name, m->LanguageName);
  TZELModule* dst = F.S.Modules().Items(at);
  dst->IsSource = false;
  dst->Text = m->Text;
  dst->Image = std::move(m->Image);
}

TEST(CompiledModules, AWrittenUnitLoadsRelocatedAndRuns) {
  const std::string image = CompiledUnit();
  TScripterFixture f;
  LoadAfterProgram(f, image);
  ASSERT_TRUE(f.S.CompileScript()) << StringToUtf8(f.S.LastErrorText());
  TZELModule* m = f.S.Modules().Find(u"Shapes");
  EXPECT_GT(m->P1, 1);  // placed after the program's code
  f.S.RunScript();
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(f.Out, u"9\n42\n2\nshapes done\n");
  // A second compile reloads it from its image.
  f.Out.clear();
  ASSERT_TRUE(f.S.CompileScript());
  f.S.RunScript();
  EXPECT_EQ(f.Out, u"9\n42\n2\nshapes done\n");
}

TEST(CompiledModules, UsedUnitFoundAsACompiledFile) {
  const std::string image = CompiledUnit();
  const std::string path = ScratchDir() + "shapes.zpc";
  {
    std::ofstream f(path, std::ios::binary);
    const char count[4] = {1, 0, 0, 0};
    f.write(count, 4);
    f.write(image.data(), std::streamsize(image.size()));
  }
  TScripterFixture f;
  f.S.OnUsedModule = [&](TZelScripter& S, const String& Name, const String&, String&) {
    if (SameText(Name, u"Shapes")) S.SearchPathes.push_back(Utf8ToString(ScratchDir()));
  };
  f.Add(u"1", u"program Main;\r\nuses Shapes in 'shapes.zpc';\r\nbegin\r\n  print 'main';\r\nend.");
  f.S.SearchPathes.push_back(Utf8ToString(ScratchDir()));
  f.S.RunScript();
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(f.Out, u"9\n42\nmain\nshapes done\n");
}

TEST(CompiledModules, WrongVersionIsRefusedWithBothNumbers) {
  std::string image = CompiledUnit();
  image[4] = 1;  // Version
  TScripterFixture f;
  LoadAfterProgram(f, image);
  try {
    f.S.CompileScript();
    FAIL() << "loaded version 1";
  } catch (const TZELScriptFailure& E) {
    EXPECT_EQ(E.Message, u"Incorrect compiled module version 1. Expected 2");
  }
}

// Loads a damaged image; answers whether it was refused with the engine's
// failure (a load that succeeds is allowed, a crash or another exception not).
bool Refused(const std::string& Image) {
  TScripterFixture f;
  f.S.OnShowError = [](TZelScripter&) {};
  try {
    LoadAfterProgram(f, Image);
    return !f.S.CompileScript();
  } catch (const TZELScriptFailure&) {
    return true;
  }
}

TEST(CompiledModules, EveryTruncationIsRefused) {
  const std::string image = CompiledUnit();
  for (size_t n = 0; n < image.size(); ++n) EXPECT_TRUE(Refused(image.substr(0, n))) << "length " << n;
}

TEST(CompiledModules, CorruptedWordsAreRefusedOrLoadSafely) {
  const std::string image = CompiledUnit();
  Integer refused = 0;
  for (size_t at = 0; at + 4 <= image.size(); at += 4)
    for (std::uint32_t bad : {0x7fffffffu, 0xffffffffu}) {
      std::string copy = image;
      for (int k = 0; k < 4; ++k) copy[at + size_t(k)] = char((bad >> (8 * k)) & 0xff);
      if (Refused(copy)) ++refused;
    }
  EXPECT_GT(refused, 0);
}

TEST(CompiledModules, RawVariantsMayNotCarryPointers) {
  // A string constant written as a raw 16-byte variant would be a pointer.
  TMemoryStream s;
  TCompiledModuleWriter::Int(s, 0);
  TVarData raw{};
  raw.VType = varString;
  s.WriteBuffer(&raw, sizeof raw);
  s.SetPosition(0);
  Variant v;
  EXPECT_THROW(ReadVariantValue(&s, v), EReadError);
}

// After a compiled module's header is read, the host may give its source text
// and read data of its own behind the header, and the record still loads.
class THeaderLog : public TObject {
  ZEL_DECLARE_CLASS(THeaderLog, TObject)

 public:
  String Seen;
  void Source(TObject*, const String& Name, const String&, String& Text) {
    Seen += u"source " + Name + u";";
    Text = u"// the unit's own text\r\n";
  }
  void Extra(TObject*, TStream* Stream, const String& Name) {
    Seen += u"extra " + Name + u";";
    Byte b;
    Stream->Read(&b, 1);  // the handler's read does not shift the record
  }
};

TEST(CompiledModules, HeaderEventsGiveSourceAndExtraData) {
  TScripterFixture f;
  THeaderLog log;
  f.S.FOnLoadSourceCode = Bind(&log, &THeaderLog::Source);
  f.S.FOnReadExtraData = Bind(&log, &THeaderLog::Extra);
  f.Add(u"1", u"program Main;\r\nbegin\r\n  print 1;\r\nend.");
  TStringStream in(CompiledUnit());
  auto m = std::make_unique<TZELModule>();
  f.S.LoadCompiledModule(*m, in, false);
  EXPECT_EQ(StringToUtf8(log.Seen), "source Shapes;extra Shapes;");
  EXPECT_EQ(StringToUtf8(m->Text), "// the unit's own text\r\n");
  const Integer at = f.S.Modules().AddModule(m->Name, m->LanguageName);
  TZELModule* dst = f.S.Modules().Items(at);
  dst->IsSource = false;
  dst->Text = m->Text;
  dst->Image = std::move(m->Image);
  f.S.RunScript();
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(StringToUtf8(f.Out), "9\n42\n1\nshapes done\n");
}

}  // namespace

ZEL_IMPLEMENT_CLASS(THeaderLog, u"compiled_module_test")
