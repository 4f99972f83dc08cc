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
int Usage() {
  std::fprintf(stderr, "usage: formconv text2bin|text2res|bin2text|roundtrip IN OUT\n");
  return 2;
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
  if (argc != 4) return Usage();
  InitPlatformUnits();
  RegisterFormTestClasses();
  std::string mode = argv[1];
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
    } else {
      return Usage();
    }
    Emit(out, argv[3]);
  } catch (const Exception& E) {
    std::fprintf(stderr, "formconv: %s: %s\n", StringToUtf8(E.ClassName()).c_str(), StringToUtf8(E.Message).c_str());
    return 1;
  }
  return 0;
}
