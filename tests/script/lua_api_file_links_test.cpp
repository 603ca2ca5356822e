// The file functions against a writable directory with symbolic links planted in it: links to
// folders and to files, links in the middle of a name, links reached through the
// case-insensitive fall-back. Nothing outside may be read, listed, written, moved or deleted;
// and no name may reach the writable directory's root itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "script/lua_base.h"
#include "script/lua_test_support.h"
#include "storage/file_system_container.h"
#include "storage/storage.h"
#include "storage/storage_test_support.h"

namespace quib::test {
namespace {

namespace fs = std::filesystem;

// Every path under root with the content of each file, for comparing before and after.
std::vector<std::string> Snapshot(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line += " = " + ReadText(entry.path().string());
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class FileLinksTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    WriteFile(outside_ / "secret.txt", std::string("outside"));
    WriteFile(outside_ / "inner/deep.txt", std::string("deep"));
    WriteFile(writable_ / "real/own.txt", std::string("own"));
    WriteFile(writable_ / "save.dat", std::string("save"));
    fs::create_directory_symlink(outside_.path(), writable_ / "link_dir");
    fs::create_directory_symlink(outside_.path(), writable_ / "CaseDir");
    fs::create_directory_symlink(outside_.path(), writable_ / "real/mid_link");
    fs::create_symlink(outside_ / "secret.txt", writable_ / "file_link");
    fs::create_symlink(outside_ / "Secret.TXT", writable_ / "FileCase");
    fs::create_symlink(outside_ / "created.txt", writable_ / "dangling");
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(writable_.path(), true));
    LuaRegisterApi();
    outside_before_ = Snapshot(outside_.path());
    writable_before_ = Snapshot(writable_.path());
  }
  void TearDown() override {
    LuaTest::TearDown();
    TheStorage().Shutdown();
  }

  // The read functions (and the pattern removal, which finds its folder like a read).
  void ExpectReadsRefused(const std::string& quoted) {
    Run("loaded = pcall(file_load, " + quoted + ") exists = file_exists(" + quoted + ") "
        "found = 0 for _ in pairs(file_search(" + quoted + ")) do found = found + 1 end "
        "removed = file_remove(" + quoted + ")");
    EXPECT_EQ(Eval("loaded"), "false");
    EXPECT_EQ(Eval("exists"), "false");
    EXPECT_EQ(Eval("found"), "0");
    EXPECT_EQ(Eval("removed"), "0");
  }

  TempDir outside_;
  TempDir writable_;
  std::vector<std::string> outside_before_;
  std::vector<std::string> writable_before_;
};

// Names that lead through a planted link as written.
const char* const kLinkedNames[] = {"link_dir/secret.txt", "link_dir/inner/deep.txt",
                                    "real/mid_link/secret.txt", "file_link", "dangling",
                                    "link_dir/new.txt"};
// Names that reach a planted link only through the case-insensitive fall-back of reads
// (writes take the name as written, so these would make real entries of their own).
const char* const kCaseNames[] = {"casedir/secret.txt", "CASEDIR/INNER/DEEP.TXT",
                                  "REAL/MID_LINK/secret.txt", "FILE_LINK", "filecase",
                                  "LINK_DIR/secret.txt"};

TEST_F(FileLinksTest, NothingOutsideIsReadListedWrittenMovedOrDeleted) {
  for (const char* name : kLinkedNames) {
    SCOPED_TRACE(name);
    std::string n = std::string("'") + name + "'";
    ExpectReadsRefused(n);
    Run("saved = file_save(" + n + ", 'x') "
        "made = file_create_directory(" + n + " .. '/sub') "
        "moved = file_rename(" + n + ", 'taken.txt') "
        "moved_in = file_rename('save.dat', " + n + " .. '/moved') "
        "gone = file_remove_directory(" + n + ", true)");
    EXPECT_EQ(Eval("saved"), "false");
    EXPECT_EQ(Eval("made"), "false");
    EXPECT_EQ(Eval("moved"), "false");
    EXPECT_EQ(Eval("moved_in"), "false");
    EXPECT_EQ(Eval("gone"), "false");
    EXPECT_EQ(Snapshot(outside_.path()), outside_before_);
  }
  for (const char* name : kCaseNames) {
    SCOPED_TRACE(name);
    ExpectReadsRefused(std::string("'") + name + "'");
  }
  // Folders through links: listing and emptying by pattern (the case fall-back too), and
  // creating inside (names as written).
  for (const char* directory : {"link_dir", "casedir", "real/mid_link", "LINK_DIR/inner"}) {
    SCOPED_TRACE(directory);
    std::string d = std::string("'") + directory + "'";
    Run("listed = 0 for _ in pairs(file_search(" + d + " .. '/*')) do listed = listed + 1 end "
        "removed = file_remove(" + d + " .. '/*')");
    EXPECT_EQ(Eval("listed"), "0");
    EXPECT_EQ(Eval("removed"), "0");
  }
  Run("made = file_create_directory('link_dir/new') "
      "made_mid = file_create_directory('real/mid_link/inner/new')");
  EXPECT_EQ(Eval("made"), "false");
  EXPECT_EQ(Eval("made_mid"), "false");
  EXPECT_EQ(Snapshot(outside_.path()), outside_before_);
  EXPECT_EQ(Snapshot(writable_.path()), writable_before_);
  EXPECT_GT(LogCount("is a symbolic link"), 0);
}

// A link named by itself is removed as a link; what it points to stays whole.
TEST_F(FileLinksTest, RemovingALinkRemovesOnlyTheLink) {
  Run("a = file_remove_directory('link_dir', true) b = file_remove_directory('real/mid_link') "
      "c = file_remove_directory('file_link', true)");
  EXPECT_EQ(Eval("a"), "true");
  EXPECT_EQ(Eval("b"), "true");
  EXPECT_EQ(Eval("c"), "false") << "a link to a file is no directory";
  EXPECT_FALSE(fs::exists(fs::symlink_status(writable_ / "link_dir")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(writable_ / "real/mid_link")));
  EXPECT_EQ(Snapshot(outside_.path()), outside_before_);
}

TEST_F(FileLinksTest, ListingsLeaveLinksOutAndRealEntriesIn) {
  Run("names = {} for name, size in pairs(file_search('*')) do "
      "names[#names + 1] = name .. '=' .. size end table.sort(names) "
      "listed = table.concat(names, ' ')");
  EXPECT_EQ(Eval("listed"), "real=-1 save.dat=4");
  Run("inner = {} for name in pairs(file_search('real/*')) do inner[#inner + 1] = name end "
      "inner = table.concat(inner, ' ')");
  EXPECT_EQ(Eval("inner"), "own.txt");
}

TEST_F(FileLinksTest, RealEntriesBesideTheLinksStillWork) {
  Run("a = file_load('REAL/OWN.TXT') b = file_save('real/new.txt', 'new') "
      "c = file_rename('real/new.txt', 'real/renamed.txt') d = file_create_directory('made/sub') "
      "e = file_remove_directory('made', true) f = file_remove('real/renamed.txt')");
  EXPECT_EQ(Eval("a"), "own");
  EXPECT_EQ(Eval("b"), "true");
  EXPECT_EQ(Eval("c"), "true");
  EXPECT_EQ(Eval("d"), "true");
  EXPECT_EQ(Eval("e"), "true");
  EXPECT_EQ(Eval("f"), "1");
  EXPECT_EQ(Snapshot(writable_.path()), writable_before_);
}

// The root may be reached through a link of its own (the user's data folder on another disk).
TEST(FileRootLinkTest, TheWritableRootItselfMayBeALink) {
  TempDir place;
  fs::create_directory(place / "real_root");
  fs::create_directory_symlink(place / "real_root", place / "root_link");
  ASSERT_TRUE(TheStorage().AddFileSystemContainer(place / "root_link", true));
  FileBuffer none = TheStorage().LoadFile("missing.txt", false);
  EXPECT_FALSE(none);
  TheStorage().writable()->Save("sub/save.dat", "kept", 4, true, true, false);
  EXPECT_EQ(ReadText(place / "real_root/sub/save.dat"), "kept");
  EXPECT_EQ(TheStorage().LoadFile("SUB/Save.dat", true).text(), "kept");
  TheStorage().Shutdown();
}

// The empty name and "." components name the root: refused like "..", whatever the function.
TEST_F(FileLinksTest, NoNameReachesTheRootItself) {
  for (const char* name : {"", ".", "./", "real/.", "./real", "real/./own.txt", "real//own.txt"}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    std::string n = std::string("'") + name + "'";
    Run("gone = file_remove_directory(" + n + ", true) "
        "gone_flat = file_remove_directory(" + n + ", false) "
        "saved = file_save(" + n + " .. '/x.txt', 'x') "
        "made = file_create_directory(" + n + ") "
        "moved = file_rename(" + n + ", 'elsewhere')");
    EXPECT_EQ(Eval("gone"), "false");
    EXPECT_EQ(Eval("gone_flat"), "false");
    EXPECT_EQ(Eval("saved"), "false");
    EXPECT_EQ(Eval("made"), "false");
    EXPECT_EQ(Eval("moved"), "false");
  }
  EXPECT_EQ(Snapshot(writable_.path()), writable_before_);
}

}  // namespace
}  // namespace quib::test
