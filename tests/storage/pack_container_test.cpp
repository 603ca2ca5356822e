// The pack reader against archives written by an independent script (archives/make_pack.py),
// generated at test time into a temporary folder.
#include "storage/pack_container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "archive_test_support.h"
#include "storage_test_support.h"
#include "support/log_capture.h"
#include "diag/log.h"
#include "quib/build_settings.h"
#include "storage/archive_containers.h"

namespace quib {
namespace {

using test::ToBytes;

// Copies size bytes, leaving out the terminating zero that follows them.
std::vector<uint8_t> ToVector(const FileBuffer& buffer) {
  return {buffer.data.get(), buffer.data.get() + buffer.size};
}

class PackContainerTest : public ::testing::Test {
 protected:
  // The packs are generated once for the whole suite with the build's scramble key, and a failing
  // script stops the suite with its output. packs_ lives on the heap so it outlasts each test, and
  // TearDownTestSuite deletes the folder.
  static void SetUpTestSuite() {
    packs_ = new test::TempDir();
    test::CommandResult made =
        test::RunCommand({QUIB_PYTHON3, test::ArchiveFixture("make_pack.py"), packs_->path(), build_settings::kScrambleKey});
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete packs_;
    packs_ = nullptr;
  }

  static std::string packPath(std::string_view name) { return *packs_ / std::string(name); }

  // Mounts a generated pack; the test fails when it does not mount.
  static std::unique_ptr<PackContainer> mount(std::string_view name) {
    // EXPECT rather than ASSERT, so the pack is still returned after a failed mount and later
    // lookups simply find nothing.
    auto pack = std::make_unique<PackContainer>();
    EXPECT_TRUE(pack->Open(packPath(name))) << name;
    return pack;
  }

  static test::TempDir* packs_;
};

test::TempDir* PackContainerTest::packs_ = nullptr;

struct EntryCase {
  const char* name;
  std::vector<uint8_t> content;
};

TEST_F(PackContainerTest, LoadsAndStatsEveryEntryByExactName) {
  std::vector<uint8_t> numbers(256);
  for (int i = 0; i < 256; ++i) numbers[i] = static_cast<uint8_t>(i);
  const std::vector<EntryCase> cases = {
      {"a.txt", ToBytes("alpha")},
      {"A.txt", ToBytes("upper alpha")},
      {"a/b.txt", ToBytes("in a folder")},
      {"a0.txt", ToBytes("a zero")},
      {"data/numbers.bin", numbers},
      {"data/empty.txt", {}},
      // Scrambled by the script with the build's key: read back as the original text.
      {"scripts/main.lua", ToBytes("print(\"from the pack\")\n")},
      // Nothing but the marker: an empty file.
      {"scripts/marker_only.bin", {}},
      // One byte can't hold the marker: returned as stored.
      {"scripts/one_zero.bin", {0x00}},
      // Its bytes sort after every ASCII name only when compared as unsigned values.
      {"\xc3\xa9t\xc3\xa9.txt", ToBytes("summer")},
      {"sounds/click.wav", ToBytes("RIFF-click")},
      {"sounds/music/theme.ogg", ToBytes("OggS-theme")},
  };
  auto pack = mount("basic.pck");
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -5, a size left unwritten by Stat would not pass for any expected size.
    FileInfo info{-5};
    ASSERT_TRUE(pack->Stat(c.name, info));
    // The reported size is the content size after descrambling, such as 0 for the marker-only
    // entry and 1 for the lone zero.
    EXPECT_EQ(info.size, static_cast<int32_t>(c.content.size()));
    FileBuffer loaded = pack->Load(c.name);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ToVector(loaded), c.content);
    EXPECT_EQ(loaded.data[loaded.size], 0) << "buffers end with a terminating zero";
  }
}

// Lookups fold no case, match no prefix, trim no spaces, and treat neither folder names nor
// wildcards as entries.
TEST_F(PackContainerTest, LookupsAreExactAndCaseSensitive) {
  auto pack = mount("basic.pck");
  for (const char* name : {"A.TXT", "a", "a.tx", "a.txt ", "sounds", "sounds/", "sounds/*",
                           "*.txt", "", "zzz"}) {
    SCOPED_TRACE(name);
    FileInfo info;
    EXPECT_FALSE(pack->Stat(name, info));
    EXPECT_FALSE(pack->Load(name));
  }
  EXPECT_FALSE(pack->IsFileSystem());
}

TEST_F(PackContainerTest, SearchListsLastComponentsOfMatchingFilesAndFolders) {
  auto pack = mount("basic.pck");
  struct SearchCase {
    const char* pattern;
    bool files;
    bool directories;
    SearchResults expected;
  };
  // main.lua is 23 bytes: the 22 characters of the print call plus the newline. Only top-level
  // names match "*.txt", so a/b.txt is excluded, and "*" with files off lists each folder once
  // with size -1.
  const std::vector<SearchCase> cases = {
      {"sounds/*", true, false, {{"click.wav", {10}}}},
      {"sounds/*", true, true, {{"click.wav", {10}}, {"music", {-1}}}},
      {"*", false, true, {{"a", {-1}}, {"data", {-1}}, {"scripts", {-1}}, {"sounds", {-1}}}},
      {"*.txt",
       true,
       false,
       {{"A.txt", {11}}, {"a.txt", {5}}, {"a0.txt", {6}}, {"\xc3\xa9t\xc3\xa9.txt", {6}}}},
      {"scripts/*", true, false,
       {{"main.lua", {23}}, {"marker_only.bin", {0}}, {"one_zero.bin", {1}}}},
      {"nothing/*", true, true, {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    SearchResults results;
    int added = pack->Search(c.pattern, results, c.files, c.directories);
    EXPECT_EQ(added, static_cast<int>(c.expected.size()));
    ASSERT_EQ(results.size(), c.expected.size());
    for (const auto& [name, info] : c.expected) {
      ASSERT_TRUE(results.count(name)) << name;
      EXPECT_EQ(results[name].size, info.size) << name;
    }
  }
}

TEST_F(PackContainerTest, SearchKeepsNamesAnEarlierContainerSupplied) {
  auto pack = mount("basic.pck");
  SearchResults results = {{"click.wav", {99}}};
  // The count covers only names the pack added, and the earlier size of 99 is kept.
  EXPECT_EQ(pack->Search("sounds/*", results, true, true), 1);  // only "music" is new
  EXPECT_EQ(results["click.wav"].size, 99);
  EXPECT_EQ(results["music"].size, -1);
}

TEST_F(PackContainerTest, EmptyPackMountsAndFindsNothing) {
  auto pack = mount("empty.pck");
  FileInfo info;
  EXPECT_FALSE(pack->Stat("a.txt", info));
  EXPECT_FALSE(pack->Load("a.txt"));
  SearchResults results;
  EXPECT_EQ(pack->Search("*", results, true, true), 0);
}

// The unsorted pack still mounts with a warning. Lookups assume ascending order, so some of the
// seven names are missed while others load; which ones is not fixed by the test.
TEST_F(PackContainerTest, UnsortedPackIsWarnedAboutAndFindsOnlySomeEntries) {
  LogCapture log;
  auto pack = mount("unsorted.pck");
  EXPECT_TRUE(log.contains("not in ascending byte order")) << log.text();
  const std::vector<std::string> names = {"m.txt", "b.txt", "x.txt", "c.txt",
                                          "a.txt", "z.txt", "d.txt"};
  size_t found = 0;
  for (const std::string& name : names) {
    FileBuffer loaded = pack->Load(name);
    if (!loaded) continue;
    ++found;
    EXPECT_EQ(loaded.text(), "content of " + name);
  }
  EXPECT_GT(found, 0u);
  EXPECT_LT(found, names.size());
  // Every entry is still in the table, in archive order.
  EXPECT_EQ(pack->entries().size(), names.size());
}

TEST_F(PackContainerTest, SortedPackIsNotWarnedAbout) {
  LogCapture log;
  auto pack = mount("basic.pck");
  EXPECT_FALSE(log.contains("WARNING")) << log.text();
  EXPECT_TRUE(log.contains("Storage: Adding Pack container " + packPath("basic.pck")));
}

// Each bad entry is dropped with its own reason in the log, and the good entries around it still
// load.
TEST_F(PackContainerTest, BrokenEntriesAreSkippedWithALogLine) {
  LogCapture log;
  auto pack = mount("bad_entries.pck");
  EXPECT_EQ(pack->Load("a.txt").text(), "good a");
  EXPECT_EQ(pack->Load("d.txt").text(), "good d");
  FileInfo info;
  EXPECT_FALSE(pack->Stat("b.txt", info)) << "data past the end of the file";
  EXPECT_FALSE(pack->Stat("c.txt", info)) << "2 GiB entry";
  EXPECT_FALSE(pack->Stat("", info)) << "empty name";
  EXPECT_TRUE(log.contains("\"b.txt\" skipped: its data lies outside the file")) << log.text();
  EXPECT_TRUE(log.contains("\"c.txt\" skipped: it is 2 GiB or larger")) << log.text();
  EXPECT_TRUE(log.contains("\"\" skipped: its name is empty")) << log.text();
}

TEST_F(PackContainerTest, EntryOf2GiBInsideTheFileIsRefused) {
  // The sparse archive really holds 2 GiB of data for big.bin; its size can't be reported.
  LogCapture log;
  auto pack = mount("huge_entry.pck");
  FileInfo info;
  EXPECT_FALSE(pack->Stat("big.bin", info));
  EXPECT_FALSE(pack->Load("big.bin"));
  EXPECT_EQ(pack->Load("small.txt").text(), "small");
  EXPECT_TRUE(log.contains("\"big.bin\" skipped: it is 2 GiB or larger")) << log.text();
}

// Each case makes OpenPackContainer return null and log its own reason. A folder path is reported
// the same way as a missing file.
TEST_F(PackContainerTest, UnreadableArchivesAreNotMounted) {
  struct MountCase {
    std::string path;
    const char* logged;
  };
  test::TempDir folder;
  const std::vector<MountCase> cases = {
      {packPath("bad_count.pck"), "the entry count does not fit the file"},
      {packPath("bad_name_length.pck"), "a name runs past the end of the file"},
      {packPath("short_header.pck"), "no header"},
      {packPath("missing.pck"), "missing.pck not found, skipping pack container."},
      {folder.path(), "not found, skipping pack container."},
  };
  for (const MountCase& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_EQ(OpenPackContainer(c.path), nullptr);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

TEST_F(PackContainerTest, OpenPackContainerMountsAValidArchive) {
  std::unique_ptr<StorageContainer> pack = OpenPackContainer(packPath("basic.pck"));
  ASSERT_NE(pack, nullptr);
  EXPECT_FALSE(pack->IsFileSystem());
  EXPECT_EQ(pack->Load("a.txt").text(), "alpha");
}

// Works on a copy so that truncating it leaves the suite's shared pack intact.
TEST_F(PackContainerTest, ShortReadIsFatalNotGarbage) {
  test::TempDir folder;
  std::string copy = folder / "cut.pck";
  std::filesystem::copy_file(packPath("basic.pck"), copy);
  PackContainer pack;
  ASSERT_TRUE(pack.Open(copy));
  const PackEntry& numbers = *std::find_if(pack.entries().begin(), pack.entries().end(),
                                           [](const PackEntry& e) { return e.name == "data/numbers.bin"; });
  // The archive loses the second half of the entry's data after it was mounted.
  ASSERT_EQ(::truncate(copy.c_str(), numbers.offset + numbers.stored_size / 2), 0);
  LogCapture log;
  EXPECT_THROW(pack.Load("data/numbers.bin"), ErrorException);
  EXPECT_TRUE(log.contains("Storage:Pack: Loading data/numbers.bin - received 128 bytes, expected 256"))
      << log.text();
}

}  // namespace
}  // namespace quib
