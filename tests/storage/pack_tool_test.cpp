// quib-pack, run as a program: archives it builds are read back by the engine's readers and,
// for ZIP archives, by Info-ZIP unzip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "archive_test_support.h"
#include "storage_test_support.h"
#include "support/log_capture.h"
#include "diag/log.h"
#include "quib/build_settings.h"
#include "storage/pack_container.h"
#include "storage/scramble.h"
#include "storage/zip_container.h"

namespace quib {
namespace {

namespace fs = std::filesystem;
using test::ToBytes;
using test::CommandResult;

// Runs the tool as a separate process. Its path comes from the build macro and goes first as
// argv[0], followed by the given arguments.
CommandResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QUIB_PACK_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunCommand(argv);
}

test::Bytes ReadBytes(const fs::path& path) { return test::ReadFile(path.string()); }
void WriteBytes(const fs::path& path, const test::Bytes& content) {
  test::WriteFile(path.string(), content);
}

std::vector<uint8_t> ToVector(const FileBuffer& buffer) {
  // Copies exactly size bytes. A trailing zero that the buffer may keep past size is left out, so
  // the result can be compared with the file contents written to disk.
  return {buffer.data.get(), buffer.data.get() + buffer.size};
}

// Compares bytes as unsigned values. A UTF-8 lead byte such as 0xC3 (195) then sorts after ASCII
// 's' (115), which is the order the tool is expected to write. With signed char comparison it
// would be negative and sort first.
bool UnsignedLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

// A small game data folder: mixed-case names, nested folders, a UTF-8 name, binary data.
class PackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> all_bytes(256);
    // Holds every byte value once, 255 down to 0, zero included, so the binary round trip touches
    // all 256 values.
    for (int i = 0; i < 256; ++i) all_bytes[i] = static_cast<uint8_t>(255 - i);
    // "Scripts" and "scripts" are separate folders on disk that merge after lower-casing.
    // "a0.txt", "a_b.txt" and "a/b.txt" are close in sort order. "empty.dat" has no bytes.
    files_ = {
        {"Scripts/Main.lua", ToBytes("print('main')\n")},
        {"scripts/menu/Options.lua", ToBytes("-- options\n")},
        {"gfx/Logo.PNG", ToBytes("\x89PNG fake")},
        {"a0.txt", ToBytes("digit")},
        {"a_b.txt", ToBytes("underscore")},
        {"a/b.txt", ToBytes("slash")},
        {"\xc3\xa9t\xc3\xa9.txt", ToBytes("summer")},
        {"sounds/music/theme.ogg", all_bytes},
        {"empty.dat", {}},
    };
    for (const auto& [name, content] : files_) WriteBytes(source() / name, content);
  }

  fs::path source() const { return dir_ / "game"; }
  // Stored names: lower-cased.
  std::map<std::string, std::vector<uint8_t>> expectedEntries() const {
    std::map<std::string, std::vector<uint8_t>> expected;
    for (const auto& [name, content] : files_) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
      expected[lower] = content;
    }
    return expected;
  }

  test::TempDir temp_;
  const fs::path dir_{temp_.path()};
  std::map<std::string, std::vector<uint8_t>> files_;
};

TEST_F(PackToolTest, PackIsSortedLowerCasedAndReadsBackThroughTheEngine) {
  fs::path output = dir_ / "data.pck";
  // --scramble takes a name pattern. Here it selects the two .lua scripts.
  CommandResult run = Tool({"pack", "--scramble", "*.lua", source().string(), output.string()});
  ASSERT_EQ(run.status, 0) << run.output;

  LogCapture log;
  PackContainer pack;
  ASSERT_TRUE(pack.Open(output.string()));
  // Opening the pack must not log any warning.
  EXPECT_FALSE(log.contains("WARNING")) << log.text();
  const auto expected = expectedEntries();
  ASSERT_EQ(pack.entries().size(), expected.size());
  // Each name must be strictly less than the next, which proves the sort order and also that no
  // name appears twice.
  for (size_t i = 1; i < pack.entries().size(); ++i) {
    EXPECT_TRUE(UnsignedLess(pack.entries()[i - 1].name, pack.entries()[i].name))
        << pack.entries()[i - 1].name << " before " << pack.entries()[i].name;
  }
  for (const PackEntry& entry : pack.entries()) {
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(expected.count(entry.name));
    // An entry is marked scrambled exactly when its name matches the "*.lua" pattern, and its Load
    // result is still the plain text.
    EXPECT_EQ(entry.scrambled, entry.name.ends_with(".lua"));
    EXPECT_EQ(ToVector(pack.Load(entry.name)), expected.at(entry.name));
  }
  // The scripts are stored scrambled: their raw bytes are not the text.
  std::vector<uint8_t> raw = ReadBytes(output);
  std::string raw_text(raw.begin(), raw.end());
  // The script text must not appear in the raw file, while the unscrambled "digit" from a0.txt
  // must, so a pack that scrambled everything would also fail.
  EXPECT_EQ(raw_text.find("print('main')"), std::string::npos);
  EXPECT_NE(raw_text.find("digit"), std::string::npos);
}

TEST_F(PackToolTest, KeepCaseKeepsNames) {
  fs::path output = dir_ / "data.pck";
  ASSERT_EQ(Tool({"pack", "--keep-case", source().string(), output.string()}).status, 0);
  PackContainer pack;
  ASSERT_TRUE(pack.Open(output.string()));
  // With --keep-case, lookup finds only the exact stored spelling. The lower-cased name finds
  // nothing.
  EXPECT_EQ(pack.Load("Scripts/Main.lua").text(), "print('main')\n");
  EXPECT_FALSE(pack.Load("scripts/main.lua"));
}

TEST_F(PackToolTest, ZipIsEncryptedWithTheBuildPasswordAndHasFolderEntries) {
  fs::path output = dir_ / "data.pak";
  CommandResult run = Tool({"zip", source().string(), output.string()});
  ASSERT_EQ(run.status, 0) << run.output;

  ZipContainer zip;
  // The build's ZIP password must be enough to open and read every file entry.
  ASSERT_TRUE(zip.Open(output.string(), build_settings::kZipPassword));
  const auto expected = expectedEntries();
  std::vector<std::string> names;
  for (const ZipEntry& entry : zip.entries()) {
    SCOPED_TRACE(entry.name);
    names.push_back(entry.name);
    // Names ending in "/" are folder entries. They have no contents to compare.
    if (entry.name.ends_with("/")) continue;
    EXPECT_TRUE(entry.encrypted);
    ASSERT_TRUE(expected.count(entry.name));
    EXPECT_EQ(ToVector(zip.Load(entry.name)), expected.at(entry.name));
  }
  // Every folder has an entry, placed before its contents.
  for (const char* folder : {"a/", "gfx/", "scripts/", "scripts/menu/", "sounds/", "sounds/music/"}) {
    auto at = std::find(names.begin(), names.end(), folder);
    ASSERT_NE(at, names.end()) << folder;
    // Finds the first name under the folder other than the folder itself. The folder entry's
    // position must come before it.
    auto first_inside = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return n != folder && n.starts_with(folder);
    });
    EXPECT_LT(at, first_inside) << folder;
  }
  SearchResults folders;
  // Searching inside "sounds" must report the subfolder "music" once.
  zip.Search("sounds/*", folders, false, true);
  EXPECT_EQ(folders.count("music"), 1u);

  // Another ZIP implementation decrypts it with the same password.
  CommandResult unzip = test::RunCommand(
      {"unzip", "-p", "-P", build_settings::kZipPassword, output.string(), "scripts/main.lua"});
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  EXPECT_EQ(unzip.output, "print('main')\n");
  // And a wrong password reads nothing.
  ZipContainer wrong;
  // Opening succeeds even with a wrong password. The failure only shows up when an entry is
  // loaded.
  ASSERT_TRUE(wrong.Open(output.string(), "NotThePassword1"));
  LogCapture log;
  EXPECT_THROW(wrong.Load("a0.txt"), ErrorException);
}

TEST_F(PackToolTest, FileBeginningWithTheScrambleMarkerNeedsAnExplicitChoice) {
  // Not scrambled, but begins with the marker by chance: the engine would descramble it.
  const std::vector<uint8_t> marked = {0x00, 0x0F, 0x01, 0x02};
  WriteBytes(source() / "data/marked.bin", marked);
  fs::path output = dir_ / "data.pck";

  // Without an explicit choice the pack is refused with status 1, the file is named along with its
  // first two bytes, and neither the output nor a ".part" file is left behind.
  CommandResult refused = Tool({"pack", source().string(), output.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("marked.bin\" begins with the bytes 00 0F"), std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(output.string() + ".part"));

  // Scrambled once more, it reads back exactly as it is.
  CommandResult scrambled =
      Tool({"pack", "--scramble", "data/marked.bin", source().string(), output.string()});
  ASSERT_EQ(scrambled.status, 0) << scrambled.output;
  {
    PackContainer pack;
    ASSERT_TRUE(pack.Open(output.string()));
    EXPECT_EQ(ToVector(pack.Load("data/marked.bin")), marked);
  }

  // Scrambled on purpose (with the build's key): stored as it is, the engine descrambles it.
  const std::vector<uint8_t> text = ToBytes("scrambled on purpose");
  // Scrambled with the build key, which is the key the engine uses to descramble.
  FileBuffer prescrambled = Scramble(text.data(), text.size());
  WriteBytes(source() / "data/marked.bin", ToVector(prescrambled));
  CommandResult kept =
      Tool({"pack", "--keep-scrambled", "*.bin", source().string(), output.string()});
  ASSERT_EQ(kept.status, 0) << kept.output;
  {
    PackContainer pack;
    ASSERT_TRUE(pack.Open(output.string()));
    EXPECT_EQ(ToVector(pack.Load("data/marked.bin")), text);
  }

  // Both patterns match data/marked.bin, so the file would be both scrambled and kept as it is.
  // The tool refuses this with status 1.
  CommandResult both = Tool({"pack", "--scramble", "*.bin", "--keep-scrambled=data/*",
                             source().string(), output.string()});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.output.find("both --scramble and --keep-scrambled"), std::string::npos)
      << both.output;
}

TEST_F(PackToolTest, NamesThatCollideWhenLowerCasedAreRefused) {
  // Both names lower-case to "readme.txt". On a case-sensitive file system they are two distinct
  // files.
  WriteBytes(source() / "README.txt", ToBytes("one"));
  WriteBytes(source() / "readme.TXT", ToBytes("two"));
  for (const char* command : {"pack", "zip"}) {
    // One output path is reused by both commands. This works because a refused run must leave no
    // file there.
    fs::path output = dir_ / "out.bin";
    CommandResult run = Tool({command, source().string(), output.string()});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.output.find("would both be stored as \"readme.txt\""), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(PackToolTest, OutputInsideTheSourceFolderIsLeftOut) {
  fs::path output = source() / "data.pck";
  // The second run finds the first run's data.pck inside the source folder and must leave it out.
  // Otherwise the pack would contain itself and hold one more entry than files_.
  ASSERT_EQ(Tool({"pack", source().string(), output.string()}).status, 0);
  ASSERT_EQ(Tool({"pack", source().string(), output.string()}).status, 0);
  PackContainer pack;
  ASSERT_TRUE(pack.Open(output.string()));
  EXPECT_EQ(pack.entries().size(), files_.size());
  FileInfo info;
  EXPECT_FALSE(pack.Stat("data.pck", info));
}

TEST_F(PackToolTest, ExtractGivesBackWhatThePackerWasGiven) {
  for (const char* command : {"pack", "zip"}) {
    SCOPED_TRACE(command);
    fs::path archive = dir_ / (std::string("data.") + command);
    fs::path target = dir_ / (std::string("out_") + command);
    // --keep-case keeps every extracted name identical to its key in files_, so each one can be
    // read back from the target by that name.
    ASSERT_EQ(Tool({command, "--keep-case", source().string(), archive.string()}).status, 0);
    CommandResult run = Tool({"extract", archive.string(), target.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto& [name, content] : files_) EXPECT_EQ(ReadBytes(target / name), content) << name;
    CommandResult list = Tool({"list", archive.string()});
    ASSERT_EQ(list.status, 0) << list.output;
    for (const auto& [name, content] : files_) {
      // The listing must include every stored name, the UTF-8 one included.
      EXPECT_NE(list.output.find(name), std::string::npos) << name;
    }
  }
}

TEST_F(PackToolTest, ListShowsScrambledEntries) {
  fs::path output = dir_ / "data.pck";
  ASSERT_EQ(Tool({"pack", "--scramble", "*.lua", source().string(), output.string()}).status, 0);
  CommandResult list = Tool({"list", output.string()});
  ASSERT_EQ(list.status, 0);
  // Entries are listed with "scrambled", two spaces, and the lower-cased name. a0.txt was not
  // scrambled, so it must not get that prefix.
  EXPECT_NE(list.output.find("scrambled  scripts/main.lua"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("scrambled  a0.txt"), std::string::npos) << list.output;
}

TEST_F(PackToolTest, ExtractRefusesNamesThatLeaveTheTargetFolder) {
  fs::path evil_pack = dir_ / "evil.pck";
  {
    // A pack written by hand with one safe and one escaping name.
    std::vector<uint8_t> bytes;
    // Appends v as four bytes, least significant first.
    auto put32 = [&](uint32_t v) {
      for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
    };
    const std::string names[] = {"../escaped.txt", "fine.txt"};
    // Contents start after an 8-byte header, two 12-byte entry records and the 22 name bytes (14 +
    // 8), so at offset 54. The first entry's 4 bytes "evil" sit at 54 and the second's "fine" at
    // 58.
    uint32_t offset = 8 + 2 * 12 + static_cast<uint32_t>(names[0].size() + names[1].size());
    // A leading 0 word, then the entry count 2.
    put32(0);
    put32(2);
    for (const std::string& name : names) {
      // Each record holds the name length, the content size 4 and the content offset, followed by
      // the name bytes.
      put32(static_cast<uint32_t>(name.size()));
      put32(4);
      put32(offset);
      bytes.insert(bytes.end(), name.begin(), name.end());
      offset += 4;
    }
    for (char c : std::string("evilfine")) bytes.push_back(static_cast<uint8_t>(c));
    WriteBytes(evil_pack, bytes);
  }
  const fs::path archives[] = {test::ArchiveFixture("zip_dotdot.zip"),
                               test::ArchiveFixture("zip_absolute.zip"), evil_pack};
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive.string());
    // The target sits one level inside "sandbox", so a name starting with "../" would land in
    // "sandbox" itself, which the last check looks at.
    fs::path target = dir_ / "sandbox" / "target";
    CommandResult run = Tool({"extract", archive.string(), target.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("could land outside the target directory"), std::string::npos)
        << run.output;
    // "fine.txt" is a valid name. Its absence shows every name is checked before any entry is
    // written.
    EXPECT_FALSE(fs::exists(target / "fine.txt")) << "nothing is written";
    EXPECT_FALSE(fs::exists(dir_ / "sandbox" / "escaped.txt"));
  }
  // A fixed absolute location outside the temporary folder must stay untouched too.
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

TEST_F(PackToolTest, ExtractDoesNotFollowALinkAlreadyInTheTarget) {
  WriteBytes(dir_ / "linked_source/linked/x.txt", ToBytes("inside"));
  fs::path archive = dir_ / "linked.pck";
  // The pack holds "linked/x.txt".
  ASSERT_EQ(Tool({"pack", (dir_ / "linked_source").string(), archive.string()}).status, 0);
  // The target already has "linked", a link to a folder outside it.
  fs::path target = dir_ / "target";
  fs::path outside = dir_ / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  // The link "linked" already in the target points outside it. Writing "linked/x.txt" through the
  // link would put x.txt in "outside".
  fs::create_directory_symlink(outside, target / "linked");
  CommandResult run = Tool({"extract", archive.string(), target.string()});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_FALSE(fs::exists(outside / "x.txt"));
}

// An existing target with a "sub" link: "a.txt" would come first, "sub/b.txt" would fail.
// Every path is checked before anything is written, so nothing is.
TEST_F(PackToolTest, ExtractIntoATargetWithALinkWritesNothingAtAll) {
  WriteBytes(dir_ / "two/a.txt", ToBytes("a"));
  WriteBytes(dir_ / "two/sub/b.txt", ToBytes("b"));
  fs::path target = dir_ / "target";
  fs::path outside = dir_ / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, target / "sub");
  // Both archive kinds are extracted into the same target. Because a refused extract writes
  // nothing, the second command meets the same state as the first.
  for (const char* command : {"pack", "zip"}) {
    SCOPED_TRACE(command);
    fs::path archive = dir_ / (std::string("two.") + command);
    ASSERT_EQ(Tool({command, (dir_ / "two").string(), archive.string()}).status, 0);
    CommandResult run = Tool({"extract", archive.string(), target.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("is a symbolic link"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing was written"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(target / "a.txt"));
    // Nothing may reach the folder the link points to.
    EXPECT_TRUE(fs::is_empty(outside));
  }
}

// A new target appears only whole: an entry that fails to read leaves neither the target nor
// the hidden folder it was being built in; an existing target is checked entry by entry
// (a folder where the archive has a file) before anything is written.
TEST_F(PackToolTest, ExtractLeavesNothingHalfWritten) {
  fs::path fresh = dir_ / "fresh";
  fs::create_directories(fresh);
  CommandResult corrupt = Tool({"extract", test::ArchiveFixture("zip_corrupt_stored.zip"),
                                (fresh / "out").string()});
  EXPECT_EQ(corrupt.status, 1) << corrupt.output;
  // The parent folder must still be empty afterwards, with neither the target nor a work folder
  // left behind.
  EXPECT_TRUE(fs::is_empty(fresh)) << "no target, no work folder";

  WriteBytes(dir_ / "pair/a.txt", ToBytes("a"));
  WriteBytes(dir_ / "pair/x", ToBytes("x"));
  fs::path archive = dir_ / "pair.pck";
  ASSERT_EQ(Tool({"pack", (dir_ / "pair").string(), archive.string()}).status, 0);
  fs::path target = dir_ / "existing";
  // The existing target has a folder "x" where the archive has a file "x". The clash must be found
  // before "a.txt" is written.
  fs::create_directories(target / "x");
  CommandResult clash = Tool({"extract", archive.string(), target.string()});
  EXPECT_EQ(clash.status, 1) << clash.output;
  EXPECT_NE(clash.output.find("is not a regular file"), std::string::npos) << clash.output;
  EXPECT_FALSE(fs::exists(target / "a.txt"));
}

// pack and zip refuse links of every kind in the source folder, naming the link.
TEST_F(PackToolTest, PackAndZipRefuseSymbolicLinksInTheSource) {
  WriteBytes(dir_ / "outside/secret.txt", ToBytes("secret"));
  struct LinkCase {
    const char* name;
    fs::path target;
    bool directory;
  };
  // A link to a file, a link to a folder, and a link whose target does not exist. The dangling
  // case shows links are refused even when there is nothing to read through them.
  const LinkCase cases[] = {{"file_link", dir_ / "outside/secret.txt", false},
                            {"dir_link", dir_ / "outside", true},
                            {"dangling", dir_ / "outside/none.txt", false}};
  for (const LinkCase& c : cases) {
    fs::path source_dir = dir_ / (std::string("src_") + c.name);
    // Each source also holds a real file, so the refusal comes from the link and not from an empty
    // source.
    WriteBytes(source_dir / "real.txt", ToBytes("real"));
    if (c.directory) {
      fs::create_directory_symlink(c.target, source_dir / c.name);
    } else {
      fs::create_symlink(c.target, source_dir / c.name);
    }
    for (const char* command : {"pack", "zip"}) {
      SCOPED_TRACE(std::string(command) + " " + c.name);
      fs::path archive = dir_ / (std::string(c.name) + "." + command);
      CommandResult run = Tool({command, source_dir.string(), archive.string()});
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(c.name + std::string("\" is a symbolic link")), std::string::npos)
          << run.output;
      // A refused run must not create the archive.
      EXPECT_FALSE(fs::exists(archive));
    }
  }
}

TEST_F(PackToolTest, ScrambleAndUnscrambleSingleFiles) {
  fs::path plain = dir_ / "save.dat";
  fs::path scrambled = dir_ / "save.scr";
  fs::path back = dir_ / "save.back";
  std::vector<uint8_t> content = ToBytes("level=3\nscore=12345\n");
  WriteBytes(plain, content);
  ASSERT_EQ(Tool({"scramble", plain.string(), scrambled.string()}).status, 0);
  std::vector<uint8_t> stored = ReadBytes(scrambled);
  // Two bytes longer than the input, which is room for the marker.
  ASSERT_EQ(stored.size(), content.size() + 2);
  EXPECT_TRUE(IsScrambled(stored.data(), stored.size()));
  // The engine's own Descramble must read the tool's output, proving that both use the same marker
  // and key.
  std::optional<FileBuffer> engine_view = Descramble(stored.data(), stored.size());
  ASSERT_TRUE(engine_view);
  EXPECT_EQ(ToVector(*engine_view), content);
  ASSERT_EQ(Tool({"unscramble", scrambled.string(), back.string()}).status, 0);
  EXPECT_EQ(ReadBytes(back), content);

  // A file without the marker is refused with status 1.
  CommandResult not_scrambled = Tool({"unscramble", plain.string(), back.string()});
  EXPECT_EQ(not_scrambled.status, 1);
  EXPECT_NE(not_scrambled.output.find("is not scrambled"), std::string::npos);
}

TEST_F(PackToolTest, FilesOf2GiBOrMoreAreRefused) {
  fs::path big = source() / "big.bin";
  {
    std::ofstream create(big);
  }
  // Exactly 2^31 bytes (2147483648), the smallest refused size. Resizing an empty file leaves it
  // sparse, so the test uses no real disk space.
  fs::resize_file(big, uint64_t{1} << 31);  // sparse
  // The big file sits inside the source folder, so pack and zip meet it while scanning and
  // scramble is given it directly. All three must fail with the same message.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"pack", source().string(), (dir_ / "o.pck").string()},
        std::vector<std::string>{"zip", source().string(), (dir_ / "o.pak").string()},
        std::vector<std::string>{"scramble", big.string(), (dir_ / "o.scr").string()}}) {
    SCOPED_TRACE(args[0]);
    CommandResult run = Tool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("2 GiB or larger"), std::string::npos) << run.output;
  }
}

TEST_F(PackToolTest, CorruptArchiveFailsWithTheEngineError) {
  CommandResult run = Tool({"extract", test::ArchiveFixture("zip_corrupt_stored.zip"),
                            (dir_ / "out").string()});
  EXPECT_EQ(run.status, 1);
  // The tool passes on the engine reader's error text unchanged.
  EXPECT_NE(run.output.find("Storage:Zip: Can't read from file hello.txt"), std::string::npos)
      << run.output;
}

TEST_F(PackToolTest, BadUsageExplainsItself) {
  struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 marks wrong usage, 1 marks a valid request that failed, and 0 is for "help". zip
  // takes no --scramble option.
  const UsageCase cases[] = {
      {{}, 2, "Usage: quib-pack"},
      {{"help"}, 0, "Usage: quib-pack"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"pack", "only-one"}, 2, "expected 2 arguments"},
      {{"pack", "--bogus", "a", "b"}, 2, "unknown option --bogus"},
      {{"zip", "--scramble", "*.lua", "a", "b"}, 2, "unknown option --scramble"},
      {{"pack", "--scramble"}, 2, "--scramble needs a pattern"},
      {{"pack", (dir_ / "missing").string(), (dir_ / "o.pck").string()}, 1, "is not a directory"},
      {{"list", (dir_ / "missing.pck").string()}, 1, "is not a file"},
  };
  for (const UsageCase& c : cases) {
    CommandResult run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  fs::create_directories(dir_ / "empty");
  // A folder with no files cannot be packed and gives status 1.
  CommandResult empty = Tool({"pack", (dir_ / "empty").string(), (dir_ / "o.pck").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.output.find("no files under"), std::string::npos);
}

}  // namespace
}  // namespace quib
