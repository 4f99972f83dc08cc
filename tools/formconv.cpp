// formconv: converts form files between the text form, the binary form stream and
// the resource-format binary, or reads one into live components of the test
// classes and writes it back as text (to see what a form stream does to objects).
//
//   formconv text2bin IN OUT      text -> binary form stream
//   formconv text2res IN OUT      text -> resource-format binary
//   formconv bin2text IN OUT      binary or resource-format binary -> text
//   formconv roundtrip IN OUT     any form -> live components -> text (a root class
//                                 that is not registered is read into a TForm, its
//                                 event values kept as names)
// OUT "-" writes to standard output.
#include <cstdio>
#include <cstring>
#include <memory>

#include "designer/vfIOUtils.h"
#include "platform/rtl/Units.h"
#include "tests/platform/classes/FormTestClasses.h"

namespace {

constexpr const char* kUsage = "usage: formconv text2bin|text2res|bin2text|roundtrip IN OUT   (formconv --help)\n";

int Usage(const char* Why = nullptr) {
  if (Why) std::fprintf(stderr, "formconv: %s\n", Why);
  std::fputs(kUsage, stderr);
  return 2;
}

void Help() {
  std::fputs(kUsage, stdout);
  std::fputs("Converts form files between their three forms.\n"
             "  text2bin IN OUT    form text (\"object Form1: TForm1 ... end\") to a binary form stream\n"
             "  text2res IN OUT    form text to a resource-format binary (a form resource with its header)\n"
             "  bin2text IN OUT    a binary form stream or a resource-format binary to form text\n"
             "  roundtrip IN OUT   any of the three read into live components and written back as\n"
             "                     form text, to see what reading and writing a form does\n"
             "OUT \"-\" writes to standard output. Exit code: 0 done, 1 the input is not a form or\n"
             "cannot be read or written, 2 bad use.\n",
             stdout);
}

// "'object' expected on line 1" reads better to a user as "expected 'object' on line 1".
std::string Reworded(std::string M) {
  std::size_t At = M.find(" expected");
  if (At == std::string::npos || At == 0) return M;
  std::string What = M.substr(0, At), Rest = M.substr(At + 9);
  // A word ("Identifier") reads as one in the middle of the sentence.
  if (What[0] >= 'A' && What[0] <= 'Z') What[0] = static_cast<char>(What[0] - 'A' + 'a');
  return "expected " + What + Rest;
}

// What went wrong, in a user's words: the kind of problem, then the reader's own
// message (never the exception class's name).
std::string Describe(const Exception& E, const std::string& Mode) {
  const std::string Msg = StringToUtf8(E.Message);
  if (dynamic_cast<const EParserError*>(&E)) return "not a form file: " + Reworded(Msg);
  if (dynamic_cast<const EFOpenError*>(&E) || dynamic_cast<const EFCreateError*>(&E)) return Msg;
  if (dynamic_cast<const EReadError*>(&E) || dynamic_cast<const EClassNotFound*>(&E)) {
    const char* What = Mode == "bin2text" ? "not a binary form stream: " : "cannot read the form: ";
    return What + Msg;
  }
  return Msg;
}

void Emit(TMemoryStream& Out, const char* Path) {
  if (std::strcmp(Path, "-") == 0) {
    std::fwrite(Out.Memory(), 1, static_cast<std::size_t>(Out.GetSize()), stdout);
    return;
  }
  Out.SaveToFile(Utf8ToString(Path));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Help();
    return 0;
  }
  if (argc != 4) return Usage(argc < 4 ? "a mode, an input and an output are needed" : "too many arguments");
  std::string mode = argv[1];
  if (mode != "text2bin" && mode != "text2res" && mode != "bin2text" && mode != "roundtrip")
    return Usage(("unknown mode '" + mode + "'").c_str());
  InitPlatformUnits();
  RegisterFormTestClasses();
  try {
    TMemoryStream in;
    in.LoadFromFile(Utf8ToString(argv[2]));
    in.SetPosition(0);
    TMemoryStream out;
    if (mode == "text2bin") {
      ObjectTextToBinary(&in, &out);
    } else if (mode == "text2res") {
      ObjectTextToResource(&in, &out);
    } else if (mode == "bin2text") {
      unsigned char first = 0;
      if (in.GetSize() > 0) static_cast<TStream&>(in).ReadBuffer(&first, 1);
      in.SetPosition(0);
      if (first == 0xFF)
        ObjectResourceToText(&in, &out);
      else
        ObjectBinaryToText(&in, &out);
    } else if (mode == "roundtrip") {
      TStringList events;
      TComponent* root = ReadDesignRoot(&in, &events);
      std::unique_ptr<TComponent, void (*)(TComponent*)> guard(root, [](TComponent* c) { Free(c); });
      WriteComponentStream(&out, root, true, &events);
    }
    Emit(out, argv[3]);
  } catch (const Exception& E) {
    std::fprintf(stderr, "formconv: %s\n", Describe(E, mode).c_str());
    return 1;
  }
  return 0;
}
