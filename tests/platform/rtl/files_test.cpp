// Path helpers (both delimiters) and the file-system routines in a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/rtl/SysUtils.h"

// Slash and backslash both delimit. The path keeps its last delimiter and the folder drops it,
// except where dropping it would leave nothing or another delimiter at the end: "/b.txt" gives "/"
// for both and "a//b" gives "a//" for both. The extension starts at the last dot of the file name,
// so the dot in "a.d/file" does not count, while ".profile" is extension from end to end.
TEST(Paths, TakingNamesApart) {
  struct Case {
    const char16_t* Name;
    const char16_t *Path, *Dir, *File, *Ext;
  } cases[] = {
      {u"/a/b/c.txt", u"/a/b/", u"/a/b", u"c.txt", u".txt"},
      {u"a\\b.txt", u"a\\", u"a", u"b.txt", u".txt"},
      {u"c.tar.gz", u"", u"", u"c.tar.gz", u".gz"},
      {u"/b.txt", u"/", u"/", u"b.txt", u".txt"},
      {u"a.d/file", u"a.d/", u"a.d", u"file", u""},
      {u"a//b", u"a//", u"a//", u"b", u""},
      {u"dir/", u"dir/", u"dir", u"", u""},
      {u".profile", u"", u"", u".profile", u".profile"},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path) << StringToUtf8(c.Name);
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir) << StringToUtf8(c.Name);
    EXPECT_EQ(ExtractFileName(c.Name), c.File) << StringToUtf8(c.Name);
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << StringToUtf8(c.Name);
    EXPECT_EQ(ExtractFileDrive(c.Name), u"");
  }
  // The old extension is looked for after the last delimiter: in "a.d/b" the dot belongs to the
  // folder, so ".pas" is added and nothing is cut. An empty extension strips the old one.
  EXPECT_EQ(ChangeFileExt(u"a/b.txt", u".pas"), u"a/b.pas");
  EXPECT_EQ(ChangeFileExt(u"a.d/b", u".pas"), u"a.d/b.pas");
  EXPECT_EQ(ChangeFileExt(u"a\\b.txt", u""), u"a\\b");
  // A delimiter of either kind at the end is enough. An empty name becomes "/", which is the root
  // and not the current directory, so callers with an optional folder must test for empty first.
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a"), u"a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a/"), u"a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a\\"), u"a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u""), u"/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"a/"), u"a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"a"), u"a");
  // None of these folders is created here; the name is worked out as text. "." and doubled slashes
  // drop out and ".." cancels the part before it, so b goes and "/a/c/d.txt" is left. Backslashes
  // come out as slashes, ".." at the root stays there, and a trailing delimiter survives.
  EXPECT_EQ(ExpandFileName(u"/a/./b/../c//d.txt"), u"/a/c/d.txt");
  EXPECT_EQ(ExpandFileName(u"/a\\b\\..\\c"), u"/a/c");
  EXPECT_EQ(ExpandFileName(u"/.."), u"/");
  EXPECT_EQ(ExpandFileName(u"/a/b/"), u"/a/b/");
  // A relative name hangs on the current directory, so the expected text has to be built at run
  // time.
  EXPECT_EQ(ExpandFileName(u"x.txt"), IncludeTrailingPathDelimiter(GetCurrentDir()) + u"x.txt");
  // The base counts up to its last delimiter, so "/a/b/base.pas" stands for "/a/b/". From there to
  // "/a/c/d.txt" is one step up out of b and then down c. A target that is already relative comes
  // back unchanged.
  EXPECT_EQ(ExtractRelativePath(u"/a/b/", u"/a/c/d.txt"), u"../c/d.txt");
  EXPECT_EQ(ExtractRelativePath(u"/a/b/base.pas", u"/a/b/e/f.txt"), u"e/f.txt");
  EXPECT_EQ(ExtractRelativePath(u"/a/b/", u"/a/b/f.txt"), u"f.txt");
  EXPECT_EQ(ExtractRelativePath(u"/x/y/", u"/a/f.txt"), u"../../a/f.txt");
  EXPECT_EQ(ExtractRelativePath(u"/a/", u"rel/f.txt"), u"rel/f.txt");
}

namespace {
class Files : public ::testing::Test {
 protected:
  // The process id keeps parallel processes apart; the low 24 bits of the fixture's address add a
  // part for the single test object.
  void SetUp() override {
    // The tests of this file run in processes of their own, side by side: the
    // folder is the process's own.
    Root = GetTempDir() + u"zel_files_" + IntToStr(Int64(::getpid())) + u"_" +
           IntToStr(Int64(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFF)) + u"/";
    // A fatal failure in SetUp makes gtest skip the test body, so no test writes below a folder
    // that was not made.
    ASSERT_TRUE(ForceDirectories(Root));
  }
  // The overload with an error code reports a failed removal through ec, which is ignored, so
  // leftovers in the scratch folder do not fail a test.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(StringToUtf8(Root), ec);
  }
  // Creates or truncates the file; binary mode keeps the bytes as given, which the size checks
  // rely on. The stream closes on return, so the next call already sees the full content. Folders
  // in Name must exist, because a stream does not make them.
  void Write(const String& Name, const std::string& Data) {
    std::ofstream f(StringToUtf8(Root + Name), std::ios::binary);
    f << Data;
  }
  // Ends in a slash, so the tests append names to it directly.
  String Root;
};
}  // namespace

// The steps build on each other: a.txt becomes b.txt, and x/y stays behind when z is removed, so
// that x can serve later as a folder that DeleteFile refuses and as a current directory.
TEST_F(Files, CreateRenameDelete) {
  Write(u"a.txt", "hello");
  EXPECT_TRUE(FileExists(Root + u"a.txt"));
  EXPECT_FALSE(FileExists(Root));  // a directory is no file
  EXPECT_TRUE(DirectoryExists(Root));
  EXPECT_FALSE(DirectoryExists(Root + u"a.txt"));
  // Makes x, x/y and x/y/z in one call; the missing parents are created on the way.
  EXPECT_TRUE(ForceDirectories(Root + u"x/y/z"));
  EXPECT_TRUE(DirectoryExists(Root + u"x\\y\\z"));  // the platform's delimiter works too
  EXPECT_FALSE(CreateDir(Root + u"x"));             // exists
  EXPECT_FALSE(RemoveDir(Root + u"x"));             // not empty
  EXPECT_TRUE(RemoveDir(Root + u"x/y/z"));
  EXPECT_TRUE(RenameFile(Root + u"a.txt", Root + u"b.txt"));
  Write(u"c.txt", "c");
  EXPECT_FALSE(RenameFile(Root + u"b.txt", Root + u"c.txt"));  // never replaces
  // A refused rename must leave its source where it was.
  EXPECT_TRUE(FileExists(Root + u"b.txt"));
  EXPECT_FALSE(DeleteFile(Root + u"x"));  // not a directory
  EXPECT_TRUE(DeleteFile(Root + u"b.txt"));
  EXPECT_FALSE(DeleteFile(Root + u"b.txt"));
  // An empty name raises, unlike the failures above, which only return false.
  EXPECT_THROW(ForceDirectories(u""), EInOutError);
  // The current directory belongs to the whole process. It is put back before TearDown removes the
  // folder, or later tests with relative names would start from a directory that is gone.
  String old = GetCurrentDir();
  EXPECT_TRUE(SetCurrentDir(Root + u"x"));
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), ExpandFileName(Root + u"x/"));
  EXPECT_TRUE(SetCurrentDir(old));
  EXPECT_FALSE(SetCurrentDir(Root + u"none"));
}

// The last I/O error code: the number for an errno of a failed open, set by
// RaiseInOutError with the exception's ErrorCode, read once, kept per thread.
TEST_F(Files, LastInputOutputErrorCode) {
  // Serves as a plain file standing where the names below expect a folder.
  Write(u"a.txt", "a");
  // The errno alone does not settle the code. ENOENT means file not found when the folder of the
  // name exists, as for none.txt, and path not found when it does not, as for no/dir.txt, or when
  // it is a plain file, as for a.txt/x.
  struct Case {
    // Handed in as a value, so no real permission failure has to be provoked, which would depend
    // on the user running the tests.
    int Errno;
    String Name;
    Integer Code;
  } cases[] = {
      {ENOENT, Root + u"none.txt", ioFileNotFound},   {ENOENT, Root + u"no/dir.txt", ioPathNotFound},
      {ENOENT, Root + u"a.txt/x", ioPathNotFound},    {ENOTDIR, Root + u"a.txt/x", ioPathNotFound},
      {EACCES, Root + u"a.txt", ioAccessDenied},      {EISDIR, Root, ioAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(InOutCodeOfErrno(c.Errno, c.Name), c.Code) << StringToUtf8(c.Name);

  IOResult();  // what an earlier test left; reading it cleared it
  EXPECT_EQ(IOResult(), 0);
  Integer carried = 0;
  try {
    RaiseInOutError(ioNotOpenForOutput, u"File not open for output");
  } catch (const EInOutError& E) {
    // Only the exception is looked at here. Calling IOResult would clear the code that the checks
    // after the thread still need.
    carried = E.ErrorCode;
  }
  EXPECT_EQ(carried, 105);
  // Another thread has a code of its own.
  Integer other = -1;
  // Joined at once, so the write to other is finished before it is read. The start value of -1
  // shows that the 0 really came from the thread.
  std::thread([&] { other = IOResult(); }).join();
  EXPECT_EQ(other, 0);
  // Still there, because the read in the other thread cleared only that thread's own code.
  EXPECT_EQ(IOResult(), 105);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_THROW(ForceDirectories(u""), EInOutError);
  EXPECT_EQ(IOResult(), ioPathNotFound);
}

TEST_F(Files, AttributesAndAge) {
  Write(u"f.txt", "12345");
  Write(u".hidden", "");
  EXPECT_EQ(FileGetAttr(Root + u"f.txt"), faArchive);
  EXPECT_EQ(FileGetAttr(Root + u".hidden") & faHidden, faHidden);
  EXPECT_EQ(FileGetAttr(Root) & faDirectory, faDirectory);
  // In -1 every bit is set, so a caller must test for it before masking with an attribute, or a
  // missing file looks like a hidden directory.
  EXPECT_EQ(FileGetAttr(Root + u"none"), -1);
  EXPECT_EQ(FileSetAttr(Root + u"f.txt", faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(Root + u"f.txt") & faReadOnly, faReadOnly);
  // Attributes are set as a whole: passing 0 takes the read-only mark away again.
  EXPECT_EQ(FileSetAttr(Root + u"f.txt", 0), 0);
  EXPECT_EQ(FileGetAttr(Root + u"f.txt") & faReadOnly, 0);
  EXPECT_NE(FileSetAttr(Root + u"none", 0), 0);
  // There are two forms: one returns a packed DOS stamp, or -1 for a missing file, the other fills
  // a TDateTime and returns whether it could.
  Integer age = FileAge(Root + u"f.txt");
  ASSERT_NE(age, -1);
  TDateTime dt;
  ASSERT_TRUE(FileAge(Root + u"f.txt", dt));
  // TDateTime counts in days, so the tolerance is 2.5 seconds as a fraction of a day. An odd
  // second and its fraction, just under 2 seconds, can be lost in the packed stamp.
  EXPECT_NEAR(FileDateToDateTime(age), dt, 2.5 / SecsPerDay);  // DOS stamps keep even seconds
  EXPECT_EQ(FileAge(Root + u"none"), -1);
  // The second is even and the milliseconds are zero, so the packed stamp can hold the time
  // exactly and the round trip may be compared for equality.
  TDateTime stamp = EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0);
  EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(stamp)), stamp);
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1970, 1, 1)), 0);  // before 1980
}

TEST_F(Files, FindFirstNext) {
  Write(u"one.pas", "1");
  Write(u"two.PAS", "22");
  Write(u"three.txt", "333");
  Write(u".secret.pas", "");
  // A folder whose name fits the mask, to show that Attr and not the mask keeps it out.
  ForceDirectories(Root + u"sub.pas");
  // Runs one whole search and gathers the names in a set, because the order of directory entries
  // is not fixed. The search is closed on both ways out, with and without matches.
  auto list = [&](const String& Mask, Integer Attr) {
    std::set<String> names;
    TSearchRec sr;
    Integer rc = FindFirst(Mask, Attr, sr);
    while (rc == 0) {
      names.insert(sr.Name);
      rc = FindNext(sr);
    }
    // The closing code tells the two ends apart: 2 when FindFirst matched nothing, 18 when
    // FindNext ran out after at least one match.
    EXPECT_EQ(rc, names.empty() ? 2 : 18);
    FindClose(sr);
    return names;
  };
  EXPECT_EQ(list(Root + u"*.pas", faAnyFile & ~faHidden & ~faDirectory), (std::set<String>{u"one.pas", u"two.PAS"}));
  EXPECT_EQ(list(Root + u"*.pas", faAnyFile),
            (std::set<String>{u"one.pas", u"two.PAS", u".secret.pas", u"sub.pas"}));
  // Plain files come back even with Attr 0; the hidden file and the folder need their bit. The
  // mask compares without regard to case, so "*.pas" above also finds two.PAS.
  EXPECT_EQ(list(Root + u"*.*", 0), (std::set<String>{u"one.pas", u"two.PAS", u"three.txt"}));
  // The two question marks stand for two characters, so "three" is too long before its dot.
  EXPECT_EQ(list(Root + u"t??.*", 0), (std::set<String>{u"two.PAS"}));
  EXPECT_TRUE(list(Root + u"*.none", faAnyFile).empty());
  TSearchRec sr;
  ASSERT_EQ(FindFirst(Root + u"three.txt", 0, sr), 0);
  EXPECT_EQ(sr.Size, 3);
  EXPECT_EQ(sr.Attr, faArchive);
  EXPECT_NE(sr.Time, 0);
  FindClose(sr);
  // A missing folder gives 3, not the 2 of a folder without a match.
  EXPECT_EQ(FindFirst(Root + u"nodir/*.*", faAnyFile, sr), 3);
  FindClose(sr);
  String old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Root));
  EXPECT_EQ(list(u"*.txt", 0), (std::set<String>{u"three.txt"}));  // the current directory
  SetCurrentDir(old);
}
