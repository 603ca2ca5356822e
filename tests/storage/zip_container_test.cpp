// The ZIP reader against archives made by Info-ZIP zip (archives/make_fixtures.sh), encrypted
// entries with the test password below.
#include "storage/zip_container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <memory>

#include "archive_test_support.h"
#include "storage_test_support.h"
#include "support/log_capture.h"
#include "diag/log.h"
#include "storage/archive_containers.h"

namespace quib {
namespace {

using test::ArchiveFixture;
using test::ToBytes;

// Also passed to plain archives, where it must not change what is read.
constexpr char kPassword[] = "FixturePass123";

std::vector<uint8_t> ToVector(const FileBuffer& buffer) {
  return {buffer.data.get(), buffer.data.get() + buffer.size};
}

// Each byte value 0 to 255 appears once, so any byte translation while reading shows up.
std::vector<uint8_t> Numbers() {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::vector<uint8_t> LongText() {
  std::string text;
  char line[64];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(line, sizeof(line), "line %04d of a text that deflates well\n", i);
    text += line;
  }
  return ToBytes(text);
}

std::unique_ptr<ZipContainer> Mount(const char* fixture, const std::string& password) {
  auto zip = std::make_unique<ZipContainer>();
  // EXPECT rather than ASSERT, because ASSERT can't return from a function with a value. A failed
  // open still hands back the container, and later loads then fail too.
  EXPECT_TRUE(zip->Open(ArchiveFixture(fixture), password)) << fixture;
  return zip;
}

struct ArchiveCase {
  const char* fixture;
  const char* password;
};

// gtest uses this to print the parameter in failure output instead of dumping the struct's raw
// bytes.
void PrintTo(const ArchiveCase& c, std::ostream* out) {
  *out << c.fixture << (*c.password ? " with password" : " without password");
}

class ZipArchiveKinds : public ::testing::TestWithParam<ArchiveCase> {};

// The same files stored, deflated and encrypted; a plain archive reads the same with or
// without a password.
TEST_P(ZipArchiveKinds, ReadsEveryEntryToItsExactContent) {
  const struct {
    const char* name;
    std::vector<uint8_t> content;
  } entries[] = {
      {"hello.txt", ToBytes("Hello, archive!\n")},
      {"b.txt", ToBytes("first in the directory\n")},
      {"a.txt", ToBytes("second in the directory\n")},
      {"data/numbers.bin", Numbers()},
      {"data/empty.txt", {}},
      // A ZIP container never descrambles: the marker comes back as stored.
      {"data/marker.bin", {0x00, 0x0F, 'A', 'B'}},
      {"long.txt", LongText()},
  };
  auto zip = Mount(GetParam().fixture, GetParam().password);
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    // -5 matches no content size, so a Stat that left the size unwritten would fail the size
    // check.
    FileInfo info{-5};
    ASSERT_TRUE(zip->Stat(entry.name, info));
    EXPECT_EQ(info.size, static_cast<int32_t>(entry.content.size()));
    FileBuffer loaded = zip->Load(entry.name);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ToVector(loaded), entry.content);
  }
  EXPECT_FALSE(zip->Load("missing.txt"));
  EXPECT_FALSE(zip->Load("HELLO.TXT")) << "lookups are case-sensitive";
  EXPECT_FALSE(zip->IsFileSystem());
}

// The encrypted archive appears only with its password. Opening it without the password or with a
// wrong one is a separate test.
INSTANTIATE_TEST_SUITE_P(MadeByZip, ZipArchiveKinds,
                         ::testing::Values(ArchiveCase{"zip_stored.zip", ""},
                                           ArchiveCase{"zip_stored.zip", kPassword},
                                           ArchiveCase{"zip_deflated.zip", ""},
                                           ArchiveCase{"zip_deflated.zip", kPassword},
                                           ArchiveCase{"zip_encrypted.zip", kPassword}));

TEST(ZipContainerTest, MixedArchiveReadsEncryptedAndPlainEntriesWithThePassword) {
  auto zip = Mount("zip_mixed.zip", kPassword);
  EXPECT_EQ(zip->Load("secret.txt").text(), "secret text\n");
  EXPECT_EQ(ToVector(zip->Load("long.txt")), LongText());
  EXPECT_EQ(zip->Load("plain.txt").text(), "plain text\n");
  EXPECT_EQ(zip->Load("hello.txt").text(), "Hello, archive!\n");
  std::map<std::string, bool> encrypted;
  // Each directory entry carries an encrypted flag, so the map checks per entry which ones are
  // scrambled.
  for (const ZipEntry& entry : zip->entries()) encrypted[entry.name] = entry.encrypted;
  EXPECT_EQ(encrypted, (std::map<std::string, bool>{
                           {"secret.txt", true}, {"long.txt", true},
                           {"plain.txt", false}, {"hello.txt", false}}));
}

TEST(ZipContainerTest, EncryptedEntryWithoutPasswordIsFatalWhilePlainEntriesRead) {
  auto zip = Mount("zip_mixed.zip", "");
  EXPECT_EQ(zip->Load("plain.txt").text(), "plain text\n");
  // Created after the plain load, so the captured text holds only the failing load's lines.
  LogCapture log;
  EXPECT_THROW(zip->Load("secret.txt"), ErrorException);
  EXPECT_TRUE(log.contains("Storage:Zip: Can't open file secret.txt")) << log.text();
}

TEST(ZipContainerTest, WrongPasswordIsFatalNeverGarbage) {
  auto zip = Mount("zip_encrypted.zip", "WrongPassword99");
  for (const char* name : {"hello.txt", "b.txt", "data/numbers.bin", "long.txt"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_THROW(zip->Load(name), ErrorException);
    // The password check byte refuses most wrong passwords when the entry opens; the CRC
    // catches the rest when it is read.
    EXPECT_TRUE(log.contains(std::string("Storage:Zip: Can't open file ") + name) ||
                log.contains(std::string("Storage:Zip: Can't read from file ") + name))
        << log.text();
  }
}

TEST(ZipContainerTest, CorruptEntryIsFatalAndOtherEntriesStillRead) {
  const ArchiveCase cases[] = {{"zip_corrupt_stored.zip", ""},
                               {"zip_corrupt_deflated.zip", ""},
                               {"zip_corrupt_encrypted.zip", kPassword}};
  // Parallel to cases: corrupt_entry[i] is the broken entry in cases[i].
  const char* corrupt_entry[] = {"hello.txt", "long.txt", "hello.txt"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].fixture);
    auto zip = Mount(cases[i].fixture, cases[i].password);
    LogCapture log;
    EXPECT_THROW(zip->Load(corrupt_entry[i]), ErrorException);
    EXPECT_TRUE(log.contains(std::string("Storage:Zip: Can't read from file ") + corrupt_entry[i]))
        << log.text();
    // A failed load leaves the container usable, so another entry still reads from the same mount.
    EXPECT_EQ(zip->Load("b.txt").text(), "first in the directory\n");
  }
}

TEST(ZipContainerTest, PatternLookupTakesTheFirstAcceptedEntryInDirectoryOrder) {
  // zip_stored.zip holds hello.txt, b.txt, a.txt, data/... in that order.
  auto zip = Mount("zip_stored.zip", "");
  struct LookupCase {
    const char* pattern;
    const char* content;
  };
  const LookupCase cases[] = {
      {"*", "Hello, archive!\n"},                   // "*" does not enter data/
      {"?.txt", "first in the directory\n"},        // b.txt comes before a.txt
      {"*.txt", "Hello, archive!\n"},
      {"data/*.txt", ""},                           // data/empty.txt
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    FileBuffer loaded = zip->Load(c.pattern);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.text(), c.content);
    FileInfo info;
    ASSERT_TRUE(zip->Stat(c.pattern, info));
    EXPECT_EQ(info.size, static_cast<int32_t>(std::string_view(c.content).size()));
  }
  EXPECT_FALSE(zip->Load("data/*.png"));
}

TEST(ZipContainerTest, SearchReportsFilesAndDirectoryEntries) {
  // zip_dirs.zip: sounds/, sounds/click.wav, sounds/music/, sounds/music/theme.ogg, hello.txt
  auto zip = Mount("zip_dirs.zip", "");
  struct SearchCase {
    const char* pattern;
    bool files;
    bool directories;
    // Folders come back with size -1 and files with their byte count.
    SearchResults expected;
  };
  const SearchCase cases[] = {
      // The listed folder's own entry "sounds/" is not one of its subfolders.
      {"sounds/*", true, true, {{"click.wav", {10}}, {"music", {-1}}}},
      {"sounds/*", true, false, {{"click.wav", {10}}}},
      {"sounds/*", false, true, {{"music", {-1}}}},
      {"*", true, false, {{"hello.txt", {16}}}},
      {"*", false, true, {{"sounds", {-1}}}},
      {"sounds/music/*", true, true, {{"theme.ogg", {10}}}},
      {"*.wav", true, true, {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    SearchResults results;
    EXPECT_EQ(zip->Search(c.pattern, results, c.files, c.directories),
              static_cast<int>(c.expected.size()));
    ASSERT_EQ(results.size(), c.expected.size());
    for (const auto& [name, info] : c.expected) {
      ASSERT_TRUE(results.count(name)) << name;
      EXPECT_EQ(results[name].size, info.size) << name;
    }
  }
  // Search adds only names not yet in results and leaves existing ones alone. It finds click.wav
  // and music here but adds only music, returns 1, and click.wav keeps 99.
  SearchResults earlier = {{"click.wav", {99}}};
  EXPECT_EQ(zip->Search("sounds/*", earlier, true, true), 1);
  EXPECT_EQ(earlier["click.wav"].size, 99);
}

// A missing archive is "not found"; one that exists but is no readable ZIP archive says so,
// with libzip's reason.
TEST(ZipContainerTest, ArchivesThatCannotBeOpenedAreNotMounted) {
  test::TempDir folder;
  test::WriteFile(folder / "not_a_zip.pak", ToBytes("PK but not really a zip archive"));
  {
    LogCapture log;
    std::string path = folder / "missing.pak";
    EXPECT_EQ(OpenZipContainer(path, kPassword), nullptr);
    EXPECT_TRUE(log.contains("Storage: " + path + " not found, skipping ZIP container."))
        << log.text();
  }
  const std::pair<std::string, std::string> unreadable[] = {
      {folder / "not_a_zip.pak", "Not a zip archive"}, {folder.path(), ""}};
  for (const auto& [path, reason] : unreadable) {
    SCOPED_TRACE(path);
    LogCapture log;
    EXPECT_EQ(OpenZipContainer(path, kPassword), nullptr);
    EXPECT_TRUE(log.contains("Storage: " + path + " exists but can't be read as a ZIP archive (" +
                             reason))
        << log.text();
    // A path that exists must never be reported as missing, even when it is a folder.
    EXPECT_FALSE(log.contains("not found")) << log.text();
  }
}

// One stored entry "big.bin" of three bytes whose central directory records
// recorded_size: a small archive that claims a huge entry.
std::vector<uint8_t> ZipClaimingSize(uint32_t recorded_size) {
  std::vector<uint8_t> zip;
  // Writes value little-endian, low byte first: put(0x21, 2) appends 0x21, 0x00.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) zip.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const std::string name = "big.bin";
  const std::string data = "abc";
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  put(0x04034b50, 4);  // local header
  // ZIP local header fields: version needed 20, flags 0, method 0 (stored), time, date, CRC.
  put(20, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(crc, 4);
  // The local header records the true sizes of 3 and 3. Only the central directory's uncompressed
  // size further down takes recorded_size.
  put(3, 4), put(3, 4), put(static_cast<uint32_t>(name.size()), 2), put(0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
  // The local part is 30 header bytes plus 7 name bytes plus 3 data bytes, so the central
  // directory starts at offset 40.
  const uint32_t directory_offset = static_cast<uint32_t>(zip.size());
  put(0x02014b50, 4);  // central directory entry
  put(20, 2), put(20, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(crc, 4);
  put(3, 4), put(recorded_size, 4), put(static_cast<uint32_t>(name.size()), 2);
  // Extra and comment lengths, disk number, attributes, and local header offset 0 for the only
  // entry.
  put(0, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 4), put(0, 4);
  zip.insert(zip.end(), name.begin(), name.end());
  // A 46-byte central header plus the 7-byte name gives 53. With the 22-byte end record the whole
  // archive is 115 bytes.
  const uint32_t directory_size = static_cast<uint32_t>(zip.size()) - directory_offset;
  put(0x06054b50, 4);  // end of central directory
  // Disk numbers 0, one entry on this disk and one in all, then the directory's size and offset.
  // The comment length of 0 follows.
  put(0, 2), put(0, 2), put(1, 2), put(1, 2), put(directory_size, 4), put(directory_offset, 4);
  put(0, 2);
  return zip;
}

// The entry's recorded size past the load limit is refused before anything is allocated or
// inflated; the same archive recording the true size loads.
TEST(ZipContainerTest, EntryPastTheLoadLimitIsRefusedBeforeAllocating) {
  test::TempDir folder;
  test::WriteFile(folder / "true.pak", ZipClaimingSize(3));
  auto honest = std::make_unique<ZipContainer>();
  ASSERT_TRUE(honest->Open(folder / "true.pak", ""));
  EXPECT_EQ(honest->Load("big.bin").text(), "abc");

  // 1u << 30 is 1073741824, four times the 268435456-byte limit named in the expected message.
  test::WriteFile(folder / "bomb.pak", ZipClaimingSize(1u << 30));
  auto bomb = std::make_unique<ZipContainer>();
  ASSERT_TRUE(bomb->Open(folder / "bomb.pak", ""));
  LogCapture log;
  EXPECT_THROW(bomb->Load("big.bin"), ErrorException);
  EXPECT_TRUE(log.contains("Storage:Zip: Can't load big.bin - it is 1073741824 bytes, more than "
                           "the 268435456 bytes one loaded file may have"))
      << log.text();
}

TEST(ZipContainerTest, OpenZipContainerMountsAndLogs) {
  LogCapture log;
  std::string path = ArchiveFixture("zip_encrypted.zip");
  std::unique_ptr<StorageContainer> zip = OpenZipContainer(path, kPassword);
  ASSERT_NE(zip, nullptr);
  EXPECT_TRUE(log.contains("Storage: Adding ZIP container " + path));
  EXPECT_EQ(zip->Load("hello.txt").text(), "Hello, archive!\n");
}

TEST(ZipContainerTest, ArchiveRemovedAfterMountAnswersNotFound) {
  test::TempDir folder;
  // Copied into a temporary folder so the archive can be deleted without touching the shared
  // fixture.
  std::filesystem::copy_file(ArchiveFixture("zip_stored.zip"), folder / "gone.pak");
  auto zip = std::make_unique<ZipContainer>();
  ASSERT_TRUE(zip->Open(folder / "gone.pak", ""));
  std::filesystem::remove(folder / "gone.pak");
  LogCapture log;
  FileInfo info;
  // Stat fails as well as Load once the file is gone, so these lookups go back to the archive on
  // disk after Open.
  EXPECT_FALSE(zip->Stat("hello.txt", info));
  EXPECT_FALSE(zip->Load("hello.txt"));
  EXPECT_TRUE(log.contains("can't be opened any more")) << log.text();
}

// A ZIP archive written byte by byte, so its directory can claim sizes that no tool writes.
class HandMadeZip {
 public:
  // Appends the local header and data to bytes_ and the central header to central_. The offset is
  // taken first, so the central record points at this entry's local header. The data's real length
  // goes in the compressed-size field and claimed_size in the uncompressed-size field.
  void add(const std::string& name, uint16_t method, const std::vector<uint8_t>& data,
           uint32_t claimed_size, uint32_t crc) {
    uint32_t offset = static_cast<uint32_t>(bytes_.size());
    // One lambda writes both headers. The central form adds a version-made-by field before the
    // shared fields and the comment, disk, attribute and offset fields after them.
    auto header = [&](std::vector<uint8_t>& out, bool central) {
      put32(out, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(out, 20);
      put16(out, 20);
      put16(out, 0);  // flags
      put16(out, method);
      put16(out, 0);
      put16(out, 0x5021);  // time, date
      put32(out, crc);
      put32(out, static_cast<uint32_t>(data.size()));
      put32(out, claimed_size);
      put16(out, static_cast<uint16_t>(name.size()));
      put16(out, 0);  // extra
      if (central) {
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, offset);
      }
      out.insert(out.end(), name.begin(), name.end());
    };
    header(bytes_, false);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    header(central_, true);
    ++count_;
  }

  std::vector<uint8_t> finish() {
    // Works on a copy, so the builder is unchanged and could take more entries.
    std::vector<uint8_t> out = bytes_;
    uint32_t directory_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central_.begin(), central_.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count appears twice, once for this disk and once in total.
    put16(out, count_);
    put16(out, count_);
    put32(out, static_cast<uint32_t>(central_.size()));
    put32(out, directory_offset);
    put16(out, 0);
    return out;
  }

 private:
  // Little-endian, low byte first, as ZIP requires.
  static void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
  }
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> central_;
  uint16_t count_ = 0;
};

TEST(ZipContainerTest, EntryClaiming2GiBOrMoreIsIgnored) {
  test::TempDir folder;
  HandMadeZip archive;
  // An empty deflate block whose entry claims 3 GiB, then a small stored file.
  archive.add("big.bin", 8, {0x03, 0x00}, 0xC0000000u, 0);
  std::vector<uint8_t> small = ToBytes("small");
  archive.add("small.bin", 0, small, static_cast<uint32_t>(small.size()),
              static_cast<uint32_t>(crc32(0, small.data(), static_cast<uInt>(small.size()))));
  test::WriteFile(folder / "big.pak", archive.finish());

  LogCapture log;
  auto zip = std::make_unique<ZipContainer>();
  ASSERT_TRUE(zip->Open(folder / "big.pak", ""));
  EXPECT_TRUE(log.contains("entry \"big.bin\" is 2 GiB or larger and is ignored")) << log.text();
  FileInfo info;
  EXPECT_FALSE(zip->Stat("big.bin", info));
  EXPECT_FALSE(zip->Load("big.bin"));
  // "*.bin" passes over the big entry to the first one the engine can load.
  EXPECT_EQ(zip->Load("*.bin").text(), "small");
  SearchResults results;
  zip->Search("*", results, true, false);
  // Search also passes over the ignored entry.
  EXPECT_EQ(results.count("big.bin"), 0u);
}

TEST(ZipContainerTest, EntryShorterThanItsRecordedSizeIsFatal) {
  test::TempDir folder;
  HandMadeZip archive;
  std::vector<uint8_t> data = ToBytes("abc");
  uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  // A deflated "abc" whose directory claims 10 bytes.
  std::vector<uint8_t> deflated(64);
  uLongf deflated_size = deflated.size();
  z_stream stream{};
  // Window bits of -15 give raw deflate without a zlib header or trailer, the form ZIP method 8
  // stores.
  ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  stream.next_in = data.data();
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = deflated.data();
  stream.avail_out = static_cast<uInt>(deflated_size);
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Keeps only the bytes deflate produced. Inflating them yields 3 bytes where the directory
  // promises 10.
  deflated.resize(stream.total_out);
  deflateEnd(&stream);
  archive.add("short.txt", 8, deflated, 10, crc);
  test::WriteFile(folder / "short.pak", archive.finish());

  auto zip = std::make_unique<ZipContainer>();
  ASSERT_TRUE(zip->Open(folder / "short.pak", ""));
  LogCapture log;
  EXPECT_THROW(zip->Load("short.txt"), ErrorException);
  EXPECT_TRUE(log.contains("Storage:Zip: Can't read from file short.txt")) << log.text();
}

}  // namespace
}  // namespace quib
