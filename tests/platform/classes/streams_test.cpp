/*
 * Exercises the memory, string, file and resource streams through the calls they share: sizing,
 * seeking, reading, writing and copying. Each test builds small known contents, moves the position
 * and compares the bytes and position that result. Two rules recur: Read may return fewer bytes
 * than asked, while ReadBuffer and a counted CopyFrom raise EReadError when they can't get them
 * all. Failures are checked by exception class and often by exact message, through MessageOf. The
 * file tests work in the test framework's temporary directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/classes/Streams.h"

namespace {
// Leaf is appended with no separator added, so this relies on the temporary directory's name
// ending in one.
String TempName(const char* Leaf) { return S(::testing::TempDir()) + S(Leaf); }

template <class E>
String MessageOf(const std::function<void()>& Op) {
  // Only E and classes derived from it are caught. A different exception escapes and fails the
  // test, and an Op that raises nothing gives a text that matches no expected message.
  try {
    Op();
  } catch (const E& Ex) {
    return Ex.Message;
  }
  return u"<no error>";
}
}  // namespace

TEST(TMemoryStream, GrowsInBlocksAndKeepsData) {
  TMemoryStream M;
  EXPECT_EQ(M.GetSize(), 0);
  EXPECT_EQ(M.Memory(), nullptr);
  M.WriteBuffer("abc", 3);
  // Three bytes already reserve a whole block of 0x2000 = 8192 bytes.
  EXPECT_EQ(M.Capacity(), 0x2000);
  std::string Big(20000, 'x');
  M.WriteBuffer(Big.data(), Integer(Big.size()));
  EXPECT_EQ(M.GetSize(), 20003);
  // 20003 bytes need at least three blocks, 24576 bytes; growing further is allowed as long as the
  // capacity stays a multiple of the block.
  EXPECT_EQ(M.Capacity() % 0x2000, 0);
  EXPECT_GE(M.Capacity(), 20003);
  // The five bytes span both writes, so they show that growing kept the old contents and that the
  // second write began at offset 3.
  EXPECT_EQ(std::memcmp(M.Memory(), "abcxx", 5), 0);

  // Writing beyond the end fills the gap with zeros.
  M.SetPosition(20010);
  // The size was 20003, so offsets 20003 to 20009 become the gap and z lands at 20010, which makes
  // the size 20011.
  M.WriteBuffer("z", 1);
  EXPECT_EQ(M.GetSize(), 20011);
  EXPECT_EQ(static_cast<char*>(M.Memory())[20005], 0);

  // Shrinking moves the position back to the end.
  M.SetSize(2);
  EXPECT_EQ(M.GetPosition(), 2);
  char Buf[4] = {};
  M.SetPosition(0);
  EXPECT_EQ(M.Read(Buf, 4), 2);
  EXPECT_EQ(std::string(Buf, 2), "ab");
  M.Clear();
  EXPECT_EQ(M.GetSize(), 0);
  EXPECT_EQ(M.Capacity(), 0);
}

TEST(TStream, SeekReadPastEndAndBufferErrors) {
  TMemoryStream M;
  M.WriteBuffer("0123456789", 10);
  // The expected positions follow from a size of 10: 10 - 3 = 7, then 7 + 2 = 9, then 1 counted
  // from the start.
  EXPECT_EQ(M.Seek(Int64(-3), soEnd), 7);
  EXPECT_EQ(M.Seek(2, soFromCurrent), 9);
  EXPECT_EQ(M.Seek(Int64(1), soBeginning), 1);
  EXPECT_EQ(MessageOf<EStreamError>([&] { M.Seek(Int64(-2), soBeginning); }), u"Invalid stream position");

  char Buf[16];
  M.SetPosition(8);
  EXPECT_EQ(M.Read(Buf, 16), 2);
  EXPECT_EQ(M.Read(Buf, 16), 0);
  M.SetPosition(8);
  // Two bytes remain after position 8. Read settled for them above, but ReadBuffer must deliver
  // all three or raise.
  EXPECT_EQ(MessageOf<EReadError>([&] { M.ReadBuffer(Buf, 3); }), u"Stream read error");
  // A memory stream accepts a position beyond its end; reading there yields 0 bytes and no error.
  M.SetPosition(100);
  EXPECT_EQ(M.Read(Buf, 1), 0);

  TStringStream S(AnsiString("abc"));
  S.SetPosition(10);  // string streams stop at the end
  EXPECT_EQ(S.GetPosition(), 3);
}

TEST(TStream, CopyFromCopiesCountOrEverything) {
  TMemoryStream Src;
  std::string Data(100000, '\0');
  // Multiples of 7 cut to a byte repeat only after 256 steps, so data copied a few bytes out of
  // place wouldn't compare equal.
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = char(I * 7);
  Src.WriteBuffer(Data.data(), Integer(Data.size()));

  TMemoryStream All;
  Src.SetPosition(500);
  // The source stands at 500, yet all 100000 bytes arrive, because a count of 0 ignores the
  // position.
  EXPECT_EQ(All.CopyFrom(&Src, 0), 100000);  // 0: the whole source from its start
  EXPECT_EQ(std::memcmp(All.Memory(), Data.data(), Data.size()), 0);

  TStringStream Part{AnsiString()};
  Src.SetPosition(99990);
  EXPECT_EQ(Part.CopyFrom(&Src, 10), 10);
  EXPECT_EQ(Part.DataString(), Data.substr(99990));
  Src.SetPosition(99995);
  // Only 5 of the 10 bytes asked for are left, and a counted copy doesn't settle for less.
  EXPECT_THROW(Part.CopyFrom(&Src, 10), EReadError);
}

TEST(TStringStream, BytesCodingsAndInPlaceWrites) {
  TStringStream Ansi(String(u"café €"));
  // In Windows-1252 é is E9 and € is 80, one byte each; the flag in the next stream selects UTF-8,
  // where é takes C3 A9.
  EXPECT_EQ(Ansi.DataString(), "caf\xE9 \x80");
  EXPECT_EQ(Ansi.DataText(), u"café €");
  TStringStream Utf(String(u"é"), true);
  EXPECT_EQ(Utf.DataString(), "\xC3\xA9");
  EXPECT_EQ(Utf.DataText(), u"é");

  // Writing in the middle overwrites and keeps the rest.
  TStringStream S(AnsiString("hello world"));
  S.SetPosition(6);
  S.WriteString("W");
  EXPECT_EQ(S.DataString(), "hello World");
  S.Seek(Int64(0), soEnd);
  S.WriteString("!");
  EXPECT_EQ(S.DataString(), "hello World!");
  S.SetPosition(0);
  EXPECT_EQ(S.ReadString(5), "hello");
  // After the first five characters seven remain, so asking for 100 returns just those.
  EXPECT_EQ(S.ReadString(100), " World!");
  S.SetSize(4);
  EXPECT_EQ(S.GetPosition(), 4);
  EXPECT_EQ(S.DataString(), "hell");
}

TEST(TFileStream, CreateWriteReopenRead) {
  String Name = TempName("streams_file.bin");
  {
    // The inner blocks destroy each stream, and so close the file, before the next one opens it.
    TFileStream F(Name, fmCreate);
    F.WriteBuffer("abcdef", 6);
    EXPECT_EQ(F.GetSize(), 6);
    F.SetSize(4);
    EXPECT_EQ(F.GetPosition(), 4);
  }
  {
    TFileStream F(Name, fmOpenReadWrite | fmShareDenyNone);
    // Without this seek the write would replace the a at the start instead of appending.
    F.Seek(Int64(0), soEnd);
    F.WriteBuffer("Z", 1);
  }
  TMemoryStream M;
  M.LoadFromFile(Name);
  EXPECT_EQ(std::string(static_cast<char*>(M.Memory()), size_t(M.GetSize())), "abcdZ");
  TFileStream R(Name, fmOpenRead);
  EXPECT_THROW(R.WriteBuffer("x", 1), EWriteError);  // opened for reading only
  char C;
  // Reading a here also shows that the refused write didn't move the position.
  R.ReadBuffer(&C, 1);
  EXPECT_EQ(C, 'a');
  EXPECT_THROW(R.Seek(Int64(-1), soBeginning), EStreamError);
}

TEST(TFileStream, ErrorsNameTheFile) {
  String Missing = TempName("no_such_dir/x.bin");
  String Open = MessageOf<EFOpenError>([&] { TFileStream F(Missing, fmOpenRead); });
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(Open.rfind(u"Cannot open file \"" + Missing + u"\". ", 0), 0u) << StringToUtf8(Open);
  // The fixed text counts 18 characters before the name and 3 after it, 21 in all; a longer
  // message must hold something more.
  EXPECT_GT(Open.size(), Missing.size() + 21);  // the system's reason follows
  String Create = MessageOf<EFCreateError>([&] { TFileStream F(Missing, fmCreate); });
  EXPECT_EQ(Create.rfind(u"Cannot create file \"" + Missing + u"\". ", 0), 0u) << StringToUtf8(Create);
  // A directory is not a file.
  String Dir = S(::testing::TempDir());
  // On POSIX systems a plain open for reading succeeds on a directory, so the refusal needs a
  // check of its own.
  EXPECT_THROW(TFileStream F(Dir, fmOpenRead), EFOpenError);
  // Both are stream errors.
  EXPECT_THROW(TFileStream F(Missing, fmOpenRead), EStreamError);
}

TEST(Resources, FoundByNameAndTypeCaseInsensitively) {
  for (std::size_t I = 0; I < ZelEmbeddedResourceCount; ++I) {
    const ZelEmbeddedResource& R = ZelEmbeddedResources[I];
    String Name = LowerCase(S(R.Name)), Type = LowerCase(S(R.Type));
    // Comparing addresses demands the very table entry, so two entries whose name and type differ
    // only in case would fail here.
    EXPECT_EQ(FindResourceData(Name, Type), &R);
    TResourceStream Stream(0, Name, Type);
    EXPECT_EQ(Stream.GetSize(), Int64(R.Size));
    EXPECT_THROW(Stream.WriteBuffer("x", 1), EStreamError);
    // An empty resource has no first byte, and ReadBuffer would raise.
    if (R.Size > 0) {
      Byte First = 0;
      Stream.ReadBuffer(&First, 1);
      EXPECT_EQ(First, R.Data[0]);
    }
  }
  EXPECT_EQ(FindResourceData(u"NO_SUCH_RESOURCE", u"RCDATA"), nullptr);
  EXPECT_EQ(MessageOf<EResNotFound>([] { TResourceStream S(0, u"NO_SUCH_RESOURCE", u"RCDATA"); }),
            u"Resource NO_SUCH_RESOURCE not found");
}

TEST(Exceptions, FilerHierarchy) {
  // InheritsFrom asks the platform's own class information, which has to mirror the hierarchy
  // apart from what C++ catch clauses see.
  EXPECT_TRUE(EReadError().InheritsFrom(EFilerError::StaticClass()));
  EXPECT_TRUE(EClassNotFound().InheritsFrom(EStreamError::StaticClass()));
  EXPECT_TRUE(EFCreateError().InheritsFrom(EFileStreamError::StaticClass()));
  EXPECT_FALSE(EResNotFound().InheritsFrom(EStreamError::StaticClass()));
}
