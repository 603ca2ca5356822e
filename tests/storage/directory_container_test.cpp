/*
 * Exercises FileSystemContainer, which maps names relative to a mounted root directory onto real
 * files. The tests cover mounting, loading with optional descrambling, stat, a case-insensitive
 * fallback for reads, one-level search, saving by replacing or appending, renaming, deleting, and
 * creating and removing directories. The fixture makes a "root" folder inside a temporary
 * directory, mounts it before each test, and captures the log so tests can match the exact lines
 * the container writes. ConfinementTest puts files beside the root, so any name that reached
 * outside it would visibly read or change them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diag/log.h"
#include "storage/file_system_container.h"
#include "storage/scramble.h"
#include "storage_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::PathExists;
using test::ReadFile;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

// Copies exactly size bytes, so the terminating zero that Load places after the data is left out
// of comparisons.
Bytes BytesOf(const FileBuffer& buffer) {
  return Bytes(buffer.data.get(), buffer.data.get() + buffer.size);
}

// Leftover names with this prefix mean a save did not clean up after itself; tests check this
// after both successful and failed saves.
bool HasTemporaryFiles(const std::string& directory) {
  for (const std::string& name : test::ListNames(directory)) {
    if (name.starts_with(".quib-save")) return true;
  }
  return false;
}

// A mounted directory "root" inside a temporary directory that also holds things outside
// the container; the log goes to a file outside the container.
class DirectoryContainerTest : public ::testing::Test {
 protected:
  // The directory is created first because a mount with the second argument false fails on a
  // missing directory instead of creating it. ASSERT here stops the test before any body runs on
  // an unmounted container.
  void SetUp() override {
    std::filesystem::create_directories(root_path);
    ASSERT_TRUE(container.Open(root_path, false));
  }
  // Builds the on-disk path the container should use, for reading files back and matching logged
  // paths.
  std::string Root(const std::string& relative) const { return root_path + "/" + relative; }
  // overwrite false appends to the existing file; scramble true stores the data behind the
  // two-byte marker checked in ScrambledSaveIsStoredScrambledAndLoadsBackPlain.
  void Save(const std::string& name, const std::string& data, bool overwrite = true,
            bool scramble = false) {
    container.Save(name, data.data(), data.size(), overwrite, true, scramble);
  }

  // Members are initialized in declaration order, so dir must come before root_path, whose
  // initializer uses it.
  TempDir dir;
  LogCapture log;
  std::string root_path = dir / "root";
  FileSystemContainer container;
};

// A missing path and a plain file are refused with different log lines, and neither failed mount
// creates anything.
TEST(DirectoryContainerOpenTest, MissingOrNotADirectoryIsSkippedWithALogLine) {
  TempDir dir;
  LogCapture log;
  WriteFile(dir / "plain.txt", "x");
  FileSystemContainer missing;
  EXPECT_FALSE(missing.Open(dir / "nothing", false));
  FileSystemContainer file;
  EXPECT_FALSE(file.Open(dir / "plain.txt", false));
  EXPECT_NE(log.text().find("Storage: Can't find directory " + (dir / "nothing") +
                            ", skipping FILE container.\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("Storage: " + (dir / "plain.txt") +
                            " is not a directory, skipping FILE container.\n"),
            std::string::npos);
  // With the second argument false, Open leaves the missing directory uncreated.
  EXPECT_FALSE(PathExists(dir / "nothing")) << "only a writable mount creates its directory";
}

TEST(DirectoryContainerOpenTest, WritableMountCreatesTheDirectoryForTheUserOnly) {
  TempDir dir;
  LogCapture log;
  FileSystemContainer container;
  // The name uses backslashes and a trailing separator; root() reports it with forward slashes and
  // keeps the trailing slash.
  ASSERT_TRUE(container.Open(dir / "Velmor Games\\Quib Engine\\", true));
  EXPECT_EQ(container.root(), dir / "Velmor Games/Quib Engine/");
  // Every level the mount had to create, not only the last one, must be readable only by the user.
  for (const char* created : {"Velmor Games", "Velmor Games/Quib Engine"}) {
    struct stat st;
    ASSERT_EQ(::stat((dir / created).c_str(), &st), 0) << created;
    // Masking with 0777 drops the file-type bits so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << created;
  }
  EXPECT_NE(log.text().find("Storage: Adding FILE container " + container.root() + "\n"),
            std::string::npos);
}

TEST_F(DirectoryContainerTest, LoadReturnsTheFileAndNullWhenMissing) {
  WriteFile(Root("data/level1.txt"), "level one");
  FileBuffer buffer = container.Load("data/level1.txt");
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer.text(), "level one");
  // Load places a zero after the size bytes, so text() and C string functions can read the buffer
  // directly.
  EXPECT_EQ(buffer.data[buffer.size], 0);
  EXPECT_FALSE(container.Load("data/level2.txt"));
}

// Only the exact leading bytes 0x00 0x0F count as the marker. A lone 0x00 is too short to hold it,
// and 0x00 0x0E differs in its second byte, so both come back unchanged. A file holding only the
// marker loads as a non-null, empty buffer.
TEST_F(DirectoryContainerTest, LoadDescramblesOnlyFilesWithTheMarker) {
  Bytes plain = test::ToBytes("secret level data");
  FileBuffer scrambled = Scramble(plain.data(), plain.size());
  WriteFile(Root("scrambled.dat"), BytesOf(scrambled));
  WriteFile(Root("one_zero.dat"), Bytes{0x00});
  WriteFile(Root("marker_only.dat"), Bytes{0x00, 0x0F});
  WriteFile(Root("plain.dat"), Bytes{0x00, 0x0E, 0x41});

  EXPECT_EQ(BytesOf(container.Load("scrambled.dat")), plain);
  FileBuffer one = container.Load("one_zero.dat");
  EXPECT_EQ(BytesOf(one), Bytes{0x00});
  FileBuffer empty = container.Load("marker_only.dat");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(BytesOf(container.Load("plain.dat")), (Bytes{0x00, 0x0E, 0x41}));
}

// A file past the load limit (sparse: it takes no disk) is refused before its buffer exists.
TEST_F(DirectoryContainerTest, FilesPastTheLoadLimitAreRefusedBeforeAllocating) {
  WriteFile(Root("huge.bin"), "");
  // Growing an empty file to the limit plus one makes it sparse, so the test uses no disk. The
  // logged numbers show the limit is 268435456 bytes, and the oversized file makes Load throw
  // instead of returning null.
  std::filesystem::resize_file(Root("huge.bin"), kMaxLoadedFileSize + 1);
  EXPECT_THROW(container.Load("huge.bin"), ErrorException);
  EXPECT_TRUE(log.contains("Can't load " + Root("huge.bin") + " - it is 268435457 bytes, more "
                           "than the 268435456 bytes one loaded file may have"))
      << log.text();
}

// Unlike a missing file, which yields a null buffer, a path that exists but can't be opened as a
// file throws.
TEST_F(DirectoryContainerTest, LoadingADirectoryIsAnOpenFailure) {
  std::filesystem::create_directories(Root("folder"));
  EXPECT_THROW(container.Load("folder"), ErrorException);
  EXPECT_NE(log.text().find("Storage:File: LoadFile - can't open " + Root("folder")),
            std::string::npos);
}

// A directory reports size -1 with or without a trailing slash.
TEST_F(DirectoryContainerTest, StatGivesSizeOrMinusOneForDirectories) {
  WriteFile(Root("saves/a.dat"), Bytes(321));
  FileInfo info;
  ASSERT_TRUE(container.Stat("saves/a.dat", info));
  EXPECT_EQ(info.size, 321);
  ASSERT_TRUE(container.Stat("saves", info));
  EXPECT_EQ(info.size, -1);
  ASSERT_TRUE(container.Stat("saves/", info));
  EXPECT_EQ(info.size, -1);
  EXPECT_FALSE(container.Stat("saves/b.dat", info));
  EXPECT_TRUE(container.Exists("saves\\a.dat")) << "backslashes separate too";
}

// When the exact path is missing, each component is matched without regard to case. This applies
// to Stat, Load, OpenFile and Search, and search results keep the spelling on disk.
TEST_F(DirectoryContainerTest, ReadsFallBackToACaseInsensitiveMatch) {
  WriteFile(Root("Sounds/Music/Theme.OGG"), "theme");
  FileInfo info;
  ASSERT_TRUE(container.Stat("sounds/music/theme.ogg", info));
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(container.Load("SOUNDS/MUSIC/THEME.OGG").text(), "theme");
  FilePtr file = container.OpenFile("sounds/Music/theme.ogg", false);
  ASSERT_TRUE(file);
  char text[6] = {};
  EXPECT_EQ(std::fread(text, 1, 5, file.get()), 5u);
  EXPECT_STREQ(text, "theme");

  SearchResults results;
  EXPECT_EQ(container.Search("sounds/music/*.ogg", results, true, false), 1);
  EXPECT_TRUE(results.contains("Theme.OGG"));
}

// On a case-sensitive file system both files exist, and each exact name must reach its own file
// before any case-insensitive match is tried.
TEST_F(DirectoryContainerTest, AnExactNameWinsOverACaseInsensitiveOne) {
  WriteFile(Root("config.txt"), "lower");
  WriteFile(Root("CONFIG.TXT"), "upper");
  EXPECT_EQ(container.Load("config.txt").text(), "lower");
  EXPECT_EQ(container.Load("CONFIG.TXT").text(), "upper");
}

// Search returns how many names it added. Its two flags choose files and directories, and wildcard
// matching ignores case, so boom.WAV matches "*.wav".
TEST_F(DirectoryContainerTest, SearchListsOneLevelOfFilesAndDirectories) {
  WriteFile(Root("sounds/click.wav"), Bytes(5));
  WriteFile(Root("sounds/boom.WAV"), Bytes(6));
  WriteFile(Root("sounds/notes.txt"), Bytes(7));
  WriteFile(Root("sounds/fx/deep.wav"), Bytes(8));

  SearchResults files;
  EXPECT_EQ(container.Search("sounds/*.wav", files, true, false), 2);
  EXPECT_EQ(files.at("click.wav").size, 5);
  EXPECT_EQ(files.at("boom.WAV").size, 6);

  SearchResults everything;
  // Four entries: click.wav, boom.WAV, notes.txt and the directory fx. The contents of fx are not
  // listed.
  EXPECT_EQ(container.Search("sounds/*", everything, true, true), 4);
  EXPECT_EQ(everything.at("fx").size, -1);
  EXPECT_FALSE(everything.contains("deep.wav"));

  SearchResults top;
  // Files are excluded here, so the top level yields only the directory sounds.
  EXPECT_EQ(container.Search("*", top, false, true), 1);
  EXPECT_TRUE(top.contains("sounds"));

  SearchResults none;
  EXPECT_EQ(container.Search("nosuch/*", none, true, true), 0);
}

// Names that lead out of the container, each next to a target that exists outside, so that
// any operation that let the name through would visibly succeed.
const std::vector<std::string>& EscapingNames() {
  // Built once on first call and shared by both confinement tests.
  static const std::vector<std::string> names = {
      "../secret.txt",
      "..\\secret.txt",
      "saves/../../secret.txt",
      "saves\\..\\..\\secret.txt",
      "..",
      "../outside",
  };
  return names;
}

class ConfinementTest : public DirectoryContainerTest {
 protected:
  // Lays out root/saves/inside.txt and root/a/b inside the container, with dir/secret.txt and
  // dir/outside/keep.txt outside it as targets for escaping names.
  void SetUp() override {
    DirectoryContainerTest::SetUp();
    WriteFile(dir / "secret.txt", "secret");
    WriteFile(dir / "outside/keep.txt", "keep");
    WriteFile(Root("saves/inside.txt"), "inside");
    WriteFile(Root("a/b"), "a b");
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(ReadText(dir / "secret.txt"), "secret");
    EXPECT_EQ(ReadText(dir / "outside/keep.txt"), "keep");
    // Besides the contents, the parent directory must hold no new entry, such as a file that an
    // escaping save or rename would have created.
    EXPECT_EQ(test::ListNames(dir.path()),
              (std::vector<std::string>{"outside", "root", "secret.txt"}));
  }
};

TEST_F(ConfinementTest, EveryOperationRefusesNamesLeadingOut) {
  std::vector<std::string> names = EscapingNames();
  // An absolute path to the outside file is refused like the relative escapes.
  names.push_back(dir / "secret.txt");  // absolute
  for (const std::string& name : names) {
    SCOPED_TRACE("name: " + name);
    FileInfo info;
    EXPECT_FALSE(container.Stat(name, info));
    // Refused reads return null or false, while refused saves throw, as the EXPECT_THROW lines
    // below show.
    EXPECT_FALSE(container.Load(name));
    EXPECT_FALSE(container.OpenFile(name, false));
    EXPECT_FALSE(container.OpenFile(name, true));
    EXPECT_FALSE(container.DeleteFile(name));
    EXPECT_FALSE(container.Rename(name, "stolen.txt"));
    // Escaping is checked in both positions: as the source and as the destination of a rename.
    EXPECT_FALSE(container.Rename("saves/inside.txt", name));
    EXPECT_FALSE(container.CreateDirectory(name + "/new"));
    EXPECT_FALSE(container.RemoveDirectory(name, true));
    EXPECT_THROW(Save(name, "overwritten"), ErrorException);
    EXPECT_THROW(Save(name, "appended", false), ErrorException);
    SearchResults results;
    EXPECT_EQ(container.Search(name + "/*", results, true, true), 0);
    EXPECT_EQ(container.RemoveFiles(name + "/*"), 0);
    ExpectOutsideIntact();
  }
  EXPECT_EQ(ReadText(Root("saves/inside.txt")), "inside");
  // The log names the refusing operation and quotes the name as given.
  EXPECT_NE(log.text().find("Storage: Stat - refused the name \"../secret.txt\""),
            std::string::npos);
}

TEST_F(ConfinementTest, EmptyComponentsAndNulBytesAreRefused) {
  // The s suffix keeps the embedded NUL bytes. If a C call cut the name at the NUL,
  // "a/b\0../../secret.txt" would reach the existing file a/b, so its refusal shows the whole
  // string is checked. A leading slash produces an empty first component just as "//" does.
  const std::string names[] = {"a//b", "/a/b", "a/b\0../../secret.txt"s, "a\0/b"s};
  for (const std::string& name : names) {
    SCOPED_TRACE("name: " + name);
    FileInfo info;
    EXPECT_FALSE(container.Stat(name, info));
    EXPECT_FALSE(container.Load(name));
    EXPECT_FALSE(container.OpenFile(name, false));
    EXPECT_FALSE(container.DeleteFile(name));
    EXPECT_THROW(Save(name, "x"), ErrorException);
  }
  EXPECT_EQ(ReadText(Root("a/b")), "a b");
  ExpectOutsideIntact();
}

TEST_F(DirectoryContainerTest, OverlongNamesFailInsteadOfBeingCut) {
  std::string name;
  while (root_path.size() + 1 + name.size() < PATH_MAX + 10) name += "level/";
  name += "file.sav";
  FileInfo info;
  EXPECT_FALSE(container.Stat(name, info));
  EXPECT_FALSE(container.Load(name));
  EXPECT_THROW(Save(name, "x"), ErrorException);
  // The length check happens before Save creates any parent directories.
  EXPECT_FALSE(PathExists(Root("level"))) << "the refused save created no directories";
  EXPECT_NE(log.text().find("Storage: Stat - path too long"), std::string::npos);
}

TEST_F(DirectoryContainerTest, SaveCreatesTheDirectoriesOfTheName) {
  Save("saves/slot1/first.dat", "first");
  EXPECT_EQ(ReadText(Root("saves/slot1/first.dat")), "first");
  struct stat st;
  ASSERT_EQ(::stat(Root("saves").c_str(), &st), 0);
  // Directories that Save creates are readable only by the user, like those of a writable mount.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DirectoryContainerTest, SaveReplacesOrAppends) {
  Save("game.sav", "a much longer first version");
  // Replacing with shorter data must not leave the tail of the longer first version.
  Save("game.sav", "second");
  EXPECT_EQ(ReadText(Root("game.sav")), "second");
  Save("game.sav", "+third", false);
  EXPECT_EQ(ReadText(Root("game.sav")), "second+third");
  // Appending to a name that does not exist creates the file.
  Save("new_log.txt", "line\n", false);
  EXPECT_EQ(ReadText(Root("new_log.txt")), "line\n");
  EXPECT_FALSE(HasTemporaryFiles(root_path));
}

TEST_F(DirectoryContainerTest, ScrambledSaveIsStoredScrambledAndLoadsBackPlain) {
  // The s literal keeps the embedded zero, so a save that stopped at the first zero would fail the
  // size check.
  std::string data("binary\0data with a zero"s);
  Save("progress.dat", data, true, true);
  Bytes raw = ReadFile(Root("progress.dat"));
  // Stored size is the data length plus the two marker bytes.
  ASSERT_EQ(raw.size(), data.size() + 2);
  EXPECT_EQ(raw[0], 0x00);
  EXPECT_EQ(raw[1], 0x0F);
  EXPECT_NE(std::string(raw.begin() + 2, raw.end()), data);
  EXPECT_EQ(container.Load("progress.dat").text(), data);
}

// Inside the limit scope, writes past 4096 bytes fail, as the logged count of 4096 bytes written
// shows. The old file must survive and no temporary file may remain.
TEST_F(DirectoryContainerTest, AFailedSaveKeepsTheOldSaveAndLeavesNoTemporaryFile) {
  Save("game.sav", "the good old save");
  std::string big(10000, 'n');
  {
    test::FileSizeLimit limit(4096);
    EXPECT_THROW(Save("game.sav", big), ErrorException);
  }
  EXPECT_EQ(ReadText(Root("game.sav")), "the good old save");
  EXPECT_FALSE(HasTemporaryFiles(root_path));
  EXPECT_NE(log.text().find("Storage:File: Saving " + Root("game.sav") +
                            " - 4096 bytes written, expected 10000\n"),
            std::string::npos)
      << log.text();
}

TEST_F(DirectoryContainerTest, AShortAppendIsFatalAndNamesTheBytes) {
  // Appending writes in place, so with 4000 bytes already stored and the limit at 4096, only 96 of
  // the 500 new bytes fit; the log reports that count.
  Save("game.log", std::string(4000, 'a'), false);
  {
    test::FileSizeLimit limit(4096);
    EXPECT_THROW(Save("game.log", std::string(500, 'b'), false), ErrorException);
  }
  EXPECT_NE(log.text().find("Storage:File: Saving " + Root("game.log") +
                            " - 96 bytes written, expected 500\n"),
            std::string::npos)
      << log.text();
}

// Save throws, logs that it can't open the path, and leaves the directory and its contents as they
// were.
TEST_F(DirectoryContainerTest, SavingOverADirectoryCannotOpen) {
  WriteFile(Root("taken/inner.txt"), "inner");
  EXPECT_THROW(Save("taken", "data"), ErrorException);
  EXPECT_NE(log.text().find("Storage:File: Save - can't open " + Root("taken") + "\n"),
            std::string::npos);
  EXPECT_EQ(ReadText(Root("taken/inner.txt")), "inner");
  EXPECT_FALSE(HasTemporaryFiles(root_path));
}

// The inner scope closes the FilePtr so the written bytes reach the file before it is read back.
TEST_F(DirectoryContainerTest, OpenFileForWritingCreatesDirectories) {
  {
    FilePtr file = container.OpenFile("screenshots/screen000.bmp", true);
    ASSERT_TRUE(file);
    std::fputs("BM", file.get());
  }
  EXPECT_EQ(ReadText(Root("screenshots/screen000.bmp")), "BM");
  // Opening for reading does not create a missing file.
  EXPECT_FALSE(container.OpenFile("screenshots/missing.bmp", false));
}

// A rename onto an existing name fails and leaves both files unchanged; renaming a missing source
// fails too.
TEST_F(DirectoryContainerTest, RenameNeverReplacesAnExistingFile) {
  Save("a.sav", "A");
  Save("b.sav", "B");
  EXPECT_FALSE(container.Rename("a.sav", "b.sav"));
  EXPECT_EQ(ReadText(Root("a.sav")), "A");
  EXPECT_EQ(ReadText(Root("b.sav")), "B");
  EXPECT_TRUE(container.Rename("a.sav", "c.sav"));
  EXPECT_FALSE(PathExists(Root("a.sav")));
  EXPECT_EQ(ReadText(Root("c.sav")), "A");
  EXPECT_FALSE(container.Rename("missing.sav", "d.sav"));
}

// The second delete of x.sav fails because the file is gone; a directory is never deleted by
// DeleteFile.
TEST_F(DirectoryContainerTest, DeleteFileDeletesFilesOnly) {
  Save("x.sav", "x");
  std::filesystem::create_directories(Root("folder"));
  EXPECT_TRUE(container.DeleteFile("x.sav"));
  EXPECT_FALSE(PathExists(Root("x.sav")));
  EXPECT_FALSE(container.DeleteFile("x.sav"));
  EXPECT_FALSE(container.DeleteFile("folder"));
  EXPECT_TRUE(PathExists(Root("folder")));
}

// Surrounding spaces are trimmed, a backslash separates components, and "Saves" finds "saves" by
// case. The pattern matches within one directory only, removing 1.dat and 2.DAT but not the
// directory dir.dat or anything below it.
TEST_F(DirectoryContainerTest, RemoveFilesDeletesMatchingFilesOfOneDirectory) {
  WriteFile(Root("saves/1.dat"), "1");
  WriteFile(Root("saves/2.DAT"), "2");
  WriteFile(Root("saves/keep.txt"), "k");
  WriteFile(Root("saves/dir.dat/inner.dat"), "i");
  WriteFile(Root("other.dat"), "o");
  EXPECT_EQ(container.RemoveFiles(" Saves\\*.dat "), 2);
  EXPECT_EQ(test::ListNames(Root("saves")), (std::vector<std::string>{"dir.dat", "keep.txt"}));
  EXPECT_TRUE(PathExists(Root("saves/dir.dat/inner.dat")));
  EXPECT_TRUE(PathExists(Root("other.dat")));
  // At the root, "*.dat" matches only other.dat, so the count is 1.
  EXPECT_EQ(container.RemoveFiles("*.dat"), 1);
  EXPECT_FALSE(PathExists(Root("other.dat")));
}

TEST_F(DirectoryContainerTest, CreateDirectoryMakesEveryMissingLevel) {
  // Spaces are trimmed, backslashes separate components, and every missing level down to "slots"
  // is created in one call.
  EXPECT_TRUE(container.CreateDirectory(" profiles\\player one/slots/ "));
  EXPECT_TRUE(std::filesystem::is_directory(Root("profiles/player one/slots")));
  EXPECT_FALSE(container.CreateDirectory("profiles/player one/slots")) << "already there";
  EXPECT_TRUE(container.CreateDirectory("profiles/player two"));
}

// Non-recursive removal of a non-empty directory fails and changes nothing. Recursive removal
// deletes the whole tree, and a further call fails because the directory is gone.
TEST_F(DirectoryContainerTest, RemoveDirectoryEmptiesOnlyWhenRecursive) {
  WriteFile(Root("profile/slot/a.sav"), "a");
  WriteFile(Root("profile/b.sav"), "b");
  EXPECT_FALSE(container.RemoveDirectory("profile", false));
  EXPECT_TRUE(PathExists(Root("profile/b.sav")));
  EXPECT_TRUE(container.RemoveDirectory("profile", true));
  EXPECT_FALSE(PathExists(Root("profile")));
  EXPECT_FALSE(container.RemoveDirectory("profile", true));
}

// Links inside the tree, and a link that is itself the target, are removed as links; the outside
// directory they point to keeps its files.
TEST_F(DirectoryContainerTest, RecursiveRemovalLeavesLinkedDirectoriesOutsideIntact) {
  WriteFile(dir / "outside/keep.txt", "keep");
  WriteFile(dir / "outside/sub/keep2.txt", "keep2");
  WriteFile(Root("profile/slot/a.sav"), "a");
  std::filesystem::create_directory_symlink(dir / "outside", Root("profile/slot/link"));
  std::filesystem::create_directory_symlink(dir / "outside", Root("top_link"));

  EXPECT_TRUE(container.RemoveDirectory("profile", true));
  EXPECT_FALSE(PathExists(Root("profile")));
  EXPECT_TRUE(container.RemoveDirectory("top_link/", true));
  EXPECT_FALSE(PathExists(Root("top_link")));
  EXPECT_EQ(ReadText(dir / "outside/keep.txt"), "keep");
  EXPECT_EQ(ReadText(dir / "outside/sub/keep2.txt"), "keep2");
}

}  // namespace
}  // namespace quib
