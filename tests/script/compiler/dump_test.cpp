/*
 * Compiles each line of /tmp/snips.txt in a fresh fixture and prints its listing under a ===
 * heading; nothing is asserted.
 */
#include <fstream>
#include "tests/script/compiler/CompilerFixture.h"
TEST(Dump, All) {
  std::ifstream in("/tmp/snips.txt");
  std::string line;
  while (std::getline(in, line)) {
    TCompilerFixture f;
    f.AddNamespace(u"StdCtrls");
    String out = BodyListing(f, Utf8ToString(line), u"var a, b, c, d, e, f, i, n, o, p, s, x, y;");
    std::cout << "=== " << line << "\n" << StringToUtf8(out);
  }
}
