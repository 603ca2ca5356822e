/*
 * Tests the low-level path functions the containers are built on. These cover textual
 * absolute-path resolution, stat with a 2 GiB ceiling, one-level wildcard listing and
 * case-insensitive lookup. They also cover rename without replacing, link-aware removal, user-only
 * directory creation, opening files, and the replace or append writers with their WriteResult
 * outcomes. Each test works in its own TempDir, and sparse files stand in for large ones.
 */
#include "storage/os_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "storage_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using test::Bytes;
using test::PathExists;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

// lstat describes a link itself rather than its target. The 07777 mask keeps the permission bits
// together with setuid, setgid and sticky, so any stray extra bit fails the comparison.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The path is resolved against the working directory that this scope sets. For example,
// "..\\data\\" from dir/work becomes dir/data with the trailing separator dropped, even though
// dir/data does not exist.
TEST(AbsolutePathTest, ResolvesAgainstTheWorkingDirectoryTextually) {
  TempDir dir;
  std::filesystem::create_directories(dir / "work");
  test::WorkingDirectory cwd(dir / "work");

  EXPECT_EQ(AbsolutePath("..\\data\\"), dir / "data");
  EXPECT_EQ(AbsolutePath(""), dir / "work");
  EXPECT_EQ(AbsolutePath("./lang/en/"), dir / "work/lang/en");
  EXPECT_EQ(AbsolutePath("/a/./b/../c//d/"), "/a/c/d");
  // ".." at the root stays at "/".
  EXPECT_EQ(AbsolutePath("/../.."), "/");
  // An accented name is a UTF-8 path as it stands.
  EXPECT_EQ(AbsolutePath("caf\xC3\xA9/x"), dir / "work/caf\xC3\xA9/x");
}

TEST(AbsolutePathTest, AnOverlongResultFailsInsteadOfBeingCut) {
  // PATH_MAX + 1 characters cannot fit, so the result is an empty string instead of a truncated
  // path.
  std::string deep = "/" + std::string(PATH_MAX, 'a');
  EXPECT_EQ(AbsolutePath(deep), "");
}

TEST(StatPathTest, DirectoriesAreMinusOneAndFilesTheirSize) {
  TempDir dir;
  WriteFile(dir / "f.bin", Bytes(1234, 7));
  FileInfo info;
  ASSERT_TRUE(StatPath(dir / "f.bin", info));
  EXPECT_EQ(info.size, 1234);
  ASSERT_TRUE(StatPath(dir.path(), info));
  EXPECT_EQ(info.size, -1);
  EXPECT_FALSE(StatPath(dir / "missing", info));
}

// 2147483648 is 2^31, one past the largest int32 size, so StatPath refuses that file and logs it.
// 2147483647 still fits and is reported exactly.
TEST(StatPathTest, FilesOfTwoGibibytesOrMoreAreRefusedNotWrapped) {
  TempDir dir;
  LogCapture log;
  // Sparse files: they take no disk space.
  WriteFile(dir / "files/big", "");
  WriteFile(dir / "files/largest", "");
  std::filesystem::resize_file(dir / "files/big", 2147483648ull);
  std::filesystem::resize_file(dir / "files/largest", 2147483647ull);

  FileInfo info;
  EXPECT_FALSE(StatPath(dir / "files/big", info));
  EXPECT_NE(log.text().find("Storage: " + (dir / "files/big") + " is 2 GiB or larger"),
            std::string::npos);
  ASSERT_TRUE(StatPath(dir / "files/largest", info));
  EXPECT_EQ(info.size, 2147483647);

  SearchResults results;
  // The refused file is left out of the listing, so only "largest" is counted.
  EXPECT_EQ(ListDirectory(dir / "files/*", results, true, true), 1);
  EXPECT_FALSE(results.contains("big"));
  EXPECT_EQ(results.at("largest").size, 2147483647);
}

// Music.wav is a directory, so it is excluded when only files are listed even though it matches
// "*.wav".
TEST(ListDirectoryTest, OneLevelCaseInsensitiveWithoutDotEntries) {
  TempDir dir;
  WriteFile(dir / "sounds/Click.WAV", Bytes(10));
  WriteFile(dir / "sounds/boom.wav", Bytes(20));
  WriteFile(dir / "sounds/readme", Bytes(3));
  WriteFile(dir / "sounds/deep/inner.wav", Bytes(30));
  std::filesystem::create_directories(dir / "sounds/Music.wav");  // a directory

  SearchResults files;
  EXPECT_EQ(ListDirectory(dir / "sounds/*.wav", files, true, false), 2);
  EXPECT_EQ(files.at("Click.WAV").size, 10);
  EXPECT_EQ(files.at("boom.wav").size, 20);

  SearchResults directories;
  EXPECT_EQ(ListDirectory(dir / "sounds/*", directories, false, true), 2);
  EXPECT_EQ(directories.at("deep").size, -1);
  EXPECT_EQ(directories.at("Music.wav").size, -1);
  EXPECT_FALSE(directories.contains("."));
  EXPECT_FALSE(directories.contains(".."));

  SearchResults earlier{{"boom.wav", FileInfo{99}}};
  // "*.WAV" with both flags matches Click.WAV, boom.wav and the directory Music.wav. boom.wav was
  // already present, so only 2 names are added and its size stays 99.
  EXPECT_EQ(ListDirectory(dir / "sounds/*.WAV", earlier, true, true), 2);
  EXPECT_EQ(earlier.at("boom.wav").size, 99) << "a name already found is not replaced";
}

// Each component not found exactly is matched without regard to case. An exact match is preferred
// when both spellings exist, and a missing component anywhere yields nullopt.
TEST(FindPathIgnoringCaseTest, MatchesEachMissingComponentWithoutCase) {
  TempDir dir;
  WriteFile(dir / "Sounds/FX/Click.WAV", "click");
  WriteFile(dir / "a.txt", "lower");
  WriteFile(dir / "A.TXT", "upper");

  EXPECT_EQ(FindPathIgnoringCase(dir.path(), "sounds/fx/click.wav"), dir / "Sounds/FX/Click.WAV");
  EXPECT_EQ(FindPathIgnoringCase(dir.path() + "/", "SOUNDS/fx"), dir / "Sounds/FX");
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), "a.txt"), dir / "a.txt") << "exact name first";
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), "A.TXT"), dir / "A.TXT") << "exact name first";
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), "sounds/fx/missing.wav"), std::nullopt);
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), "nosuch/click.wav"), std::nullopt);
}

// An existing target blocks the rename whether it is a file or a directory, and in either
// direction. Directories can be renamed to a free name.
TEST(RenamePathTest, NeverReplacesAnExistingEntry) {
  TempDir dir;
  WriteFile(dir / "old.txt", "old");
  WriteFile(dir / "taken.txt", "taken");
  std::filesystem::create_directories(dir / "folder");

  EXPECT_FALSE(RenamePath(dir / "old.txt", dir / "taken.txt"));
  EXPECT_EQ(ReadText(dir / "taken.txt"), "taken");
  EXPECT_FALSE(RenamePath(dir / "old.txt", dir / "folder"));
  EXPECT_FALSE(RenamePath(dir / "folder", dir / "taken.txt"));
  EXPECT_EQ(ReadText(dir / "old.txt"), "old");

  EXPECT_TRUE(RenamePath(dir / "old.txt", dir / "new.txt"));
  EXPECT_FALSE(PathExists(dir / "old.txt"));
  EXPECT_EQ(ReadText(dir / "new.txt"), "old");
  EXPECT_TRUE(RenamePath(dir / "folder", dir / "renamed"));
}

// A tree whose links lead to a directory and a file outside it.
class LinkedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "outside/keep.txt", "keep");
    WriteFile(dir / "outside_file.txt", "keep too");
    WriteFile(dir / "tree/a.txt", "a");
    WriteFile(dir / "tree/sub/b.txt", "b");
    WriteFile(dir / "tree/sub/deeper/c.txt", "c");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "tree/sub/link_to_dir");
    std::filesystem::create_symlink(dir / "outside_file.txt", dir / "tree/link_to_file");
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(ReadText(dir / "outside/keep.txt"), "keep");
    EXPECT_EQ(ReadText(dir / "outside_file.txt"), "keep too");
  }
  TempDir dir;
};

// Emptying removes the links themselves, leaving the directory they point to untouched. Only after
// that can RemoveDirectoryPath delete the now-empty tree.
TEST_F(LinkedTree, EmptyingDeletesLinksNotWhatTheyPointTo) {
  ASSERT_TRUE(RemoveDirectoryContents(dir / "tree"));
  EXPECT_TRUE(test::ListNames(dir / "tree").empty());
  ExpectOutsideIntact();
  EXPECT_TRUE(RemoveDirectoryPath(dir / "tree"));
  EXPECT_FALSE(PathExists(dir / "tree"));
}

// Called on a link to a directory, emptying does not reach into the target, and the link is then
// removed like an empty directory.
TEST_F(LinkedTree, ALinkToADirectoryIsRemovedAsALink) {
  std::filesystem::create_directory_symlink(dir / "outside", dir / "top_link");
  EXPECT_TRUE(RemoveDirectoryContents(dir / "top_link"));
  EXPECT_TRUE(RemoveDirectoryPath(dir / "top_link"));
  EXPECT_FALSE(PathExists(dir / "top_link"));
  ExpectOutsideIntact();
}

// RemoveDirectoryPath only removes empty directories and refuses a plain file.
TEST(RemoveDirectoryPathTest, OnlyEmptyDirectories) {
  TempDir dir;
  WriteFile(dir / "full/x", "x");
  EXPECT_FALSE(RemoveDirectoryPath(dir / "full"));
  EXPECT_TRUE(PathExists(dir / "full/x"));
  EXPECT_FALSE(RemoveDirectoryPath(dir / "full/x"));
}

// Directories are created with mode 0700, one level per call: an existing directory or a missing
// parent both make it fail.
TEST(CreateDirectoryPathTest, UserOnlyAndOneLevel) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectoryPath(dir / "mine"));
  EXPECT_EQ(ModeOf(dir / "mine"), 0700u);
  EXPECT_FALSE(CreateDirectoryPath(dir / "mine")) << "already there";
  EXPECT_FALSE(CreateDirectoryPath(dir / "no/parent"));
}

TEST(DeletePathTest, FilesOnly) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  std::filesystem::create_directories(dir / "d");
  EXPECT_TRUE(DeletePath(dir / "f"));
  EXPECT_FALSE(PathExists(dir / "f"));
  EXPECT_FALSE(DeletePath(dir / "d"));
  EXPECT_FALSE(DeletePath(dir / "f"));
}

// Text modes "wt" and "at" are accepted; the inner scopes close each file before the next open.
TEST(OpenFileTest, TextModesWorkAndDirectoriesAreNeverOpened) {
  TempDir dir;
  {
    FilePtr file = OpenFile(dir / "t.txt", "wt");
    ASSERT_TRUE(file);
    std::fputs("one\n", file.get());
  }
  {
    FilePtr file = OpenFile(dir / "t.txt", "at");
    ASSERT_TRUE(file);
    std::fputs("two\n", file.get());
  }
  EXPECT_EQ(ReadText(dir / "t.txt"), "one\ntwo\n");
  // A directory is refused even for reading.
  EXPECT_FALSE(OpenFile(dir.path(), "rb"));
  EXPECT_FALSE(OpenFile(dir / "missing", "rb"));
}

// Replacing a file keeps its existing mode 0640, and no temporary file remains. A file that did
// not exist before gets 0600.
TEST(WriteFileReplacingTest, ReplacesTheWholeFileAndKeepsItsPermissions) {
  TempDir dir;
  WriteFile(dir / "save.dat", "an older and longer content");
  ::chmod((dir / "save.dat").c_str(), 0640);
  Bytes data = test::ToBytes("new");
  WriteResult result = WriteFileReplacing(dir / "save.dat", data.data(), data.size());
  EXPECT_EQ(result.outcome, WriteOutcome::kDone);
  EXPECT_EQ(ReadText(dir / "save.dat"), "new");
  EXPECT_EQ(ModeOf(dir / "save.dat"), 0640u);
  EXPECT_EQ(test::ListNames(dir.path()), std::vector<std::string>{"save.dat"});

  ASSERT_EQ(WriteFileReplacing(dir / "fresh.dat", data.data(), data.size()).outcome,
            WriteOutcome::kDone);
  EXPECT_EQ(ModeOf(dir / "fresh.dat"), 0600u);
}

// Under the 4096-byte limit, 4096 of 10000 bytes are written and errno EFBIG is recorded. The old
// content survives, and no temporary file is left behind.
TEST(WriteFileReplacingTest, AShortWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "save.dat", "the good old save");
  Bytes data(10000, 'n');
  WriteResult result;
  {
    test::FileSizeLimit limit(4096);
    result = WriteFileReplacing(dir / "save.dat", data.data(), data.size());
  }
  EXPECT_EQ(result.outcome, WriteOutcome::kShortWrite);
  EXPECT_EQ(result.written, 4096u);
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(ReadText(dir / "save.dat"), "the good old save");
  EXPECT_EQ(test::ListNames(dir.path()), std::vector<std::string>{"save.dat"});
}

// A missing parent directory is reported as kOpenFailed with ENOENT.
TEST(WriteFileReplacingTest, AMissingDirectoryIsAnOpenFailure) {
  TempDir dir;
  Bytes data = test::ToBytes("x");
  WriteResult result = WriteFileReplacing(dir / "nowhere/save.dat", data.data(), data.size());
  EXPECT_EQ(result.outcome, WriteOutcome::kOpenFailed);
  EXPECT_EQ(result.error, ENOENT);
}

// The first call creates the file and the second appends after the existing bytes.
TEST(WriteFileAppendingTest, AppendsInPlace) {
  TempDir dir;
  Bytes one = test::ToBytes("one;");
  Bytes two = test::ToBytes("two;");
  EXPECT_EQ(WriteFileAppending(dir / "log", one.data(), one.size()).outcome, WriteOutcome::kDone);
  EXPECT_EQ(WriteFileAppending(dir / "log", two.data(), two.size()).outcome, WriteOutcome::kDone);
  EXPECT_EQ(ReadText(dir / "log"), "one;two;");
}

}  // namespace
}  // namespace quib
