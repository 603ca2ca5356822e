// Archives mounted in the storage manager next to directory containers, as a game ships them:
// built by quib-pack, found in search order.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_test_support.h"
#include "storage/file_system_container.h"
#include "storage/scramble.h"
#include "storage/storage.h"
#include "storage_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using test::ToBytes;

// Runs quib-pack with the given arguments. A failed ASSERT here returns only from Pack, so the
// calling test goes on and fails later on the missing archive.
void Pack(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QUIB_PACK_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  test::CommandResult run = test::RunCommand(argv);
  ASSERT_EQ(run.status, 0) << run.output;
}

// "click.wav" exists in both the directory and the pack but is counted once, with the directory's
// 14-byte "directory copy". Together with the pack's beep.wav that gives 2 results, keyed by names
// without the "sounds/" prefix.
TEST(ArchiveStorageTest, SearchAllReportsANameInADirectoryAndAPackOnce) {
  test::TempDir dir;
  test::WriteFile(dir / "data/sounds/click.wav", "directory copy");
  test::WriteFile(dir / "packed/sounds/click.wav", "pack");
  test::WriteFile(dir / "packed/sounds/beep.wav", "beep");
  Pack({"pack", dir / "packed", dir / "data.pck"});

  Storage storage;
  ASSERT_TRUE(storage.AddFileSystemContainer(dir / "data", false));
  ASSERT_TRUE(storage.AddPackContainer(dir / "data.pck"));
  SearchResults results;
  EXPECT_EQ(storage.SearchAll("sounds/*", results, true, false), 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results["click.wav"].size, 14) << "the directory comes first";
  EXPECT_EQ(results["beep.wav"].size, 4);
}

TEST(ArchiveStorageTest, WritableDirectoryComesBeforeTheZipArchive) {
  test::TempDir dir;
  test::WriteFile(dir / "packed/save.dat", "shipped");
  test::WriteFile(dir / "packed/only_in_zip.txt", "from the zip");
  Pack({"zip", dir / "packed", dir / "data.pak"});

  Storage storage;
  ASSERT_TRUE(storage.AddFileSystemContainer(dir / "user", true));
  // Mounted with the build's password, which quib-pack used too.
  ASSERT_TRUE(storage.AddZipContainer(dir / "data.pak"));
  // The save lands in the mounted user directory, so "mine" shadows the zip's "shipped", while a
  // name found only in the zip still loads from it.
  storage.writable()->Save("save.dat", "mine", 4, true, true, false);
  EXPECT_EQ(storage.LoadFile("save.dat", true).text(), "mine");
  EXPECT_EQ(storage.LoadFile("only_in_zip.txt", true).text(), "from the zip");
  EXPECT_FALSE(storage.LoadFile("missing.txt", false));
}

// The last Save argument scrambles the file on disk. The pack built with --keep-scrambled returns
// it plain, while the zip returns the stored scrambled bytes unchanged.
TEST(ArchiveStorageTest, ScrambledSaveReadsBackPlainFromDirectoryAndPackButScrambledFromZip) {
  test::TempDir dir;
  const std::string text = "high score: 12345";
  {
    Storage writer;
    ASSERT_TRUE(writer.AddFileSystemContainer(dir / "saved", true));
    writer.writable()->Save("notes.txt", text.data(), text.size(), true, true, true);
    EXPECT_EQ(writer.LoadFile("notes.txt", true).text(), text);
  }
  test::Bytes stored = test::ReadFile(dir / "saved/notes.txt");
  ASSERT_TRUE(IsScrambled(stored.data(), stored.size()));

  // The saved file was scrambled on purpose: the pack keeps it as it is.
  Pack({"pack", "--keep-scrambled", "*.txt", dir / "saved", dir / "data.pck"});
  Pack({"zip", dir / "saved", dir / "data.pak"});
  Storage storage;
  ASSERT_TRUE(storage.AddPackContainer(dir / "data.pck"));
  EXPECT_EQ(storage.LoadFile("notes.txt", true).text(), text);

  Storage zip_only;
  ASSERT_TRUE(zip_only.AddZipContainer(dir / "data.pak"));
  FileBuffer from_zip = zip_only.LoadFile("notes.txt", true);
  EXPECT_EQ(test::Bytes(from_zip.data.get(), from_zip.data.get() + from_zip.size), stored);
}

}  // namespace
}  // namespace quib
