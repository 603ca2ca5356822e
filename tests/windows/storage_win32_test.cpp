/*
 * Tests FileSystemContainer on a real Windows folder. Each test opens a fresh writable root under
 * the temporary folder, named by process id and test name, and TearDown deletes the whole tree
 * through the shell. The tests cover replacing and appending saves, case-insensitive lookup,
 * renames that never overwrite, wildcard search and removal, refusal of names that leave the root
 * or name a stream, and recursive directory removal.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/win32_text.h"
#include "storage/file_system_container.h"

namespace quib {
namespace {

// A writable container on a fresh folder under the temporary folder.
class WritableFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    root_ = NarrowToUtf8(base);
    for (char& c : root_) {
      if (c == '\\') c = '/';
    }
    root_ += "quib-storage-" + std::to_string(GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(container_.Open(root_, true));
  }
  void TearDown() override { RemoveTree(root_); }

  static void RemoveTree(const std::string& path) {
    // SHFileOperationW takes a list ended by an empty string, so the added L'\0' plus the string's
    // own terminator close it; it also needs backslash separators.
    std::wstring wide = WidenUtf8(path) + L'\0';  // a double-null-terminated list of one
    for (wchar_t& c : wide) {
      if (c == L'/') c = L'\\';
    }
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = wide.c_str();
    // FOF_NO_UI keeps confirmation or progress dialogs from stalling an unattended run.
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
  }

  std::string Text(std::string_view name) {
    FileBuffer buffer = container_.Load(name);
    // A failed load shows as "<missing>" in the EXPECT_EQ message instead of an empty string.
    return buffer ? std::string(buffer.text()) : std::string("<missing>");
  }

  std::string root_;
  FileSystemContainer container_;
};

TEST_F(WritableFolder, SaveReplacesAndAppendsInNewFolders) {
  // The fourth argument picks replace (true) or append (false): "first" is replaced by "second",
  // then "+more" is appended, giving "second+more".
  container_.Save("saves/slot1.txt", "first", 5, true, true, false);
  container_.Save("saves/slot1.txt", "second", 6, true, true, false);
  container_.Save("saves/slot1.txt", "+more", 5, false, true, false);
  EXPECT_EQ(Text("saves/slot1.txt"), "second+more");
  // Bytes are stored as they are: no line-end translation.
  container_.Save("lines.txt", "a\nb\r\n", 5, true, false, false);
  EXPECT_EQ(Text("lines.txt"), "a\nb\r\n");
  FileInfo info;
  // The upper-case name still finds the file; its size is 6 + 5 = 11.
  ASSERT_TRUE(container_.Stat("SAVES/SLOT1.TXT", info));
  EXPECT_EQ(info.size, 11);
}

TEST_F(WritableFolder, RenameNeverReplacesAndSearchListsMatches) {
  container_.Save("a.sav", "A", 1, true, true, false);
  container_.Save("b.sav", "B", 1, true, true, false);
  // Renaming onto an existing name fails and leaves b.sav's content as it was.
  EXPECT_FALSE(container_.Rename("a.sav", "b.sav"));
  EXPECT_EQ(Text("b.sav"), "B");
  EXPECT_TRUE(container_.Rename("a.sav", "c.sav"));
  SearchResults found;
  // a.sav is gone after its rename, so exactly b.sav and c.sav match.
  EXPECT_EQ(container_.Search("*.sav", found, true, false), 2);
  EXPECT_TRUE(found.contains("b.sav") && found.contains("c.sav"));
  EXPECT_EQ(container_.RemoveFiles("*.sav"), 2);
}

TEST_F(WritableFolder, NamesThatLeadElsewhereAreRefused) {
  for (const char* name : {"../escape.txt", "sub/../../escape.txt", "C:/escape.txt", "a\\..\\..\\escape.txt",
                           "stream.txt:hidden"}) {
    // The names climb above the root, name a drive, climb through backslash separators or name an
    // alternate data stream; Replace must not report kDone for any of them.
    EXPECT_FALSE(container_.Replace(name, reinterpret_cast<const uint8_t*>("x"), 1).outcome == WriteOutcome::kDone)
        << name;
  }
}

TEST_F(WritableFolder, RemoveDirectoryEmptiesItWhenAsked) {
  container_.Save("tree/deep/file.txt", "x", 1, true, true, false);
  // Without the recursive flag a non-empty folder stays; with it the content goes too.
  EXPECT_FALSE(container_.RemoveDirectory("tree", false));
  EXPECT_TRUE(container_.RemoveDirectory("tree", true));
  FileInfo info;
  EXPECT_FALSE(container_.Stat("tree", info));
}

}  // namespace
}  // namespace quib
