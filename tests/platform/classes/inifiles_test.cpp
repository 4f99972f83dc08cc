/*
 * Checks reading and writing of INI files through real files in the test's temporary directory.
 * Each test writes raw lines, opens them through one of the two classes and compares typed reads
 * or the text left on disk. TMemIniFile changes the disk only on UpdateFile, so a second object is
 * opened to see what was stored, whereas TIniFile writes at once. Each test has its own file name,
 * so they do not disturb each other.
 */
#include <gtest/gtest.h>

#include "platform/classes/IniFiles.h"

namespace {
String TempName(const char* Leaf) { return S(::testing::TempDir()) + S(Leaf); }

// Lines come back joined with CR LF, which is why expected texts use "\r\n" although the files are
// written from "\n".
String FileText(const String& Name) {
  TStringList L;
  L.LoadFromFile(Name);
  return L.Text();
}

void WriteFile(const String& Name, const String& Text) {
  TStringList L;
  L.SetTextStr(Text);
  L.SaveToFile(Name);
}

std::vector<String> Lines(TStrings& L) {
  std::vector<String> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
  return R;
}
using V = std::vector<String>;
}  // namespace

TEST(TMemIniFile, ReadsTypedValuesAndSections) {
  String Name = TempName("ini_read.ini");
  WriteFile(Name,
            u"; settings\n[Main]\n Width = 640 \nHex=0x1F\nDollar=$10\nBad=12a\nFlag=1\nOff=0\n"
            u"; note\n[Other]\nName=a=b\n");
  TMemIniFile Ini(Name);
  EXPECT_EQ(Ini.ReadInteger(u"main", u"WIDTH", 0), 640);  // names trimmed, case-insensitive
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Hex", 0), 31);
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Dollar", 0), 16);
  // "12a" is not a number as a whole, so the default is returned rather than 12.
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Bad", -1), -1);
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Missing", 7), 7);
  EXPECT_TRUE(Ini.ReadBool(u"Main", u"Flag", false));
  EXPECT_FALSE(Ini.ReadBool(u"Main", u"Off", true));
  EXPECT_TRUE(Ini.ReadBool(u"Nowhere", u"Flag", true));
  EXPECT_EQ(Ini.ReadString(u"Other", u"Name", u""), u"a=b");
  EXPECT_TRUE(Ini.SectionExists(u"OTHER"));
  EXPECT_FALSE(Ini.SectionExists(u"Nowhere"));
  EXPECT_TRUE(Ini.ValueExists(u"Main", u"hex"));
  EXPECT_FALSE(Ini.ValueExists(u"Main", u"; note"));

  TStringList L;
  Ini.ReadSections(&L);
  EXPECT_EQ(Lines(L), (V{u"Main", u"Other"}));
  Ini.ReadSection(u"Main", &L);
  EXPECT_EQ(Lines(L), (V{u"Width", u"Hex", u"Dollar", u"Bad", u"Flag", u"Off"}));
  Ini.ReadSectionValues(u"Other", &L);
  EXPECT_EQ(Lines(L), (V{u"Name=a=b"}));
}

TEST(TMemIniFile, WritesOnlyOnUpdateAndKeepsComments) {
  String Name = TempName("ini_mem.ini");
  WriteFile(Name, u"; top\n[A]\nx=1\n; keep me\n[B]\ny=2\n");
  TMemIniFile Ini(Name);
  Ini.WriteString(u"a", u"X", u"one");  // replaces in place, keeps the file's spelling of the section
  Ini.WriteInteger(u"C", u"n", -5);
  Ini.WriteBool(u"C", u"b", true);
  Ini.DeleteKey(u"B", u"y");
  Ini.EraseSection(u"Nope");
  // Still the old content: the edits above live only in memory.
  EXPECT_EQ(FileText(Name), u"; top\r\n[A]\r\nx=1\r\n; keep me\r\n[B]\r\ny=2\r\n");
  Ini.UpdateFile();
  // The key takes the new spelling X, a blank line now precedes each section, and B stays although
  // its last key is gone.
  EXPECT_EQ(FileText(Name), u"; top\r\n\r\n[A]\r\nX=one\r\n; keep me\r\n\r\n[B]\r\n\r\n[C]\r\nn=-5\r\nb=1\r\n");
  Ini.EraseSection(u"b");
  Ini.UpdateFile();
  TMemIniFile Again(Name);
  TStringList L;
  Again.ReadSections(&L);
  EXPECT_EQ(Lines(L), (V{u"A", u"C"}));
  EXPECT_EQ(Again.ReadInteger(u"C", u"n", 0), -5);
}

TEST(TIniFile, WritesThroughAndSeesOtherWriters) {
  String Name = TempName("ini_through.ini");
  WriteFile(Name, u"");
  TIniFile Ini(Name);
  Ini.WriteString(u"S", u"k", u"v");
  // Created after the write, so finding the value proves it reached the disk without UpdateFile.
  TMemIniFile Reader(Name);
  EXPECT_EQ(Reader.ReadString(u"S", u"k", u""), u"v");
  // Another writer changes the file; the next read sees it.
  Reader.WriteString(u"S", u"k", u"changed by another writer");
  Reader.UpdateFile();
  EXPECT_EQ(Ini.ReadString(u"S", u"k", u""), u"changed by another writer");
  Ini.DeleteKey(u"S", u"k");
  EXPECT_EQ(TMemIniFile(Name).ReadString(u"S", u"k", u"gone"), u"gone");
  // A missing file reads as empty.
  TMemIniFile Missing(TempName("ini_missing_dir/none.ini"));
  EXPECT_EQ(Missing.ReadString(u"S", u"k", u"d"), u"d");
}
