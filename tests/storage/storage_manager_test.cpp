/*
 * Checks the Storage manager, which searches its mounted containers in mount order, with the
 * writable directory mounted first. The tests cover LoadFile, Exists, SearchAll and
 * OpenFileDirectly, missing and fatal lookups, scrambled saves read back plain, names that lead
 * out of the containers, shutdown and failed mounts. A second fixture checks Start, which takes
 * the working directory as base and finds the user data root through XDG_DATA_HOME or HOME. The
 * fixture saves each environment variable it changes and restores it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "diag/log.h"
#include "storage/file_system_container.h"
#include "storage/storage.h"
#include "storage_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using test::Bytes;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

// A writable directory mounted first and a data directory after it, as the engine mounts
// them; the log goes to a file outside both.
class StorageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "data");
    // Mounted first and writable. The second argument marks the writable container, and writable()
    // must then return it.
    ASSERT_TRUE(storage.AddFileSystemContainer(dir / "user", true));
    ASSERT_TRUE(storage.AddFileSystemContainer(dir / "data", false));
    ASSERT_NE(storage.writable(), nullptr);
  }
  void SaveText(const std::string& name, const std::string& data, bool scramble = false) {
    // Saves through the writable container, optionally scrambled.
    storage.writable()->Save(name, data.data(), data.size(), true, true, scramble);
  }

  TempDir dir;
  LogCapture log;
  Storage storage;
};

TEST_F(StorageManagerTest, TheWritableDirectoryComesFirstInTheSearchOrder) {
  WriteFile(dir / "data/options.cfg", "shipped defaults");
  SaveText("options.cfg", "player's");
  EXPECT_EQ(storage.LoadFile("options.cfg", true).text(), "player's");
  FileInfo info;
  ASSERT_TRUE(storage.Exists("options.cfg", &info));
  // 8 is the length of "player's", so Exists also reports the writable copy, not the 16-byte
  // shipped one.
  EXPECT_EQ(info.size, 8);
  WriteFile(dir / "data/only_in_data.txt", "data");
  EXPECT_EQ(storage.LoadFile("only_in_data.txt", true).text(), "data");
}

TEST_F(StorageManagerTest, SearchAllReportsANameOnceWithTheFirstContainersInfo) {
  WriteFile(dir / "user/sounds/click.wav", Bytes(11));
  WriteFile(dir / "data/sounds/click.wav", Bytes(22));
  WriteFile(dir / "data/sounds/boom.wav", Bytes(33));
  SearchResults results;
  // click.wav exists in both containers but counts once, so the result is 2. Its size 11 comes
  // from the writable copy, which is searched first, not the data copy's 22.
  EXPECT_EQ(storage.SearchAll("sounds/*", results, true, true), 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at("click.wav").size, 11);
  EXPECT_EQ(results.at("boom.wav").size, 33);
}

TEST_F(StorageManagerTest, AMissingFileIsNullAndSilentWithoutMustExist) {
  const std::string before = log.text();
  EXPECT_FALSE(storage.LoadFile("nope.txt", false));
  EXPECT_FALSE(storage.LoadFile("sounds/nope.wav", false));
  // A lookup that may fail must add nothing to the log.
  EXPECT_EQ(log.text(), before);
}

TEST_F(StorageManagerTest, AMissingFileThatMustExistIsFatal) {
  // With mustExist set, a missing file logs its name and throws.
  EXPECT_THROW(storage.LoadFile("scripts/nope.lua", true), ErrorException);
  EXPECT_NE(log.text().find("Storage: LoadFile - file not found: scripts/nope.lua\n"),
            std::string::npos);
}

TEST_F(StorageManagerTest, ScrambledSaveLoadsBackPlainButOpensRaw) {
  const std::string data = "high scores: 100, 90, 80";
  SaveText("scores.dat", data, true);
  EXPECT_EQ(storage.LoadFile("scores.dat", true).text(), data);

  FilePtr file = storage.OpenFileDirectly("scores.dat");
  ASSERT_TRUE(file);
  // The buffer is 10 bytes larger than needed, so fread's return value gives the true file size.
  Bytes raw(data.size() + 10);
  raw.resize(std::fread(raw.data(), 1, raw.size(), file.get()));
  // OpenFileDirectly skips descrambling, so the file shows the 2 extra marker bytes 00 0F.
  ASSERT_EQ(raw.size(), data.size() + 2);
  EXPECT_EQ(raw[0], 0x00);
  EXPECT_EQ(raw[1], 0x0F);
}

TEST_F(StorageManagerTest, AOneByteZeroFileIsReturnedUnchanged) {
  // A single 00 byte is shorter than the two-byte marker, so it is plain data and comes back
  // unchanged.
  storage.writable()->Save("zero.bin", "\0", 1, true, true, false);
  FileBuffer buffer = storage.LoadFile("zero.bin", true);
  ASSERT_EQ(buffer.size, 1u);
  EXPECT_EQ(buffer.data[0], 0x00);
}

TEST_F(StorageManagerTest, OpenFileDirectlyUsesTheCaseFallbackAndFailsFatally) {
  WriteFile(dir / "data/Video/Intro.OGV", "video");
  // No exact match exists. The lower-case name must still find Video/Intro.OGV.
  FilePtr file = storage.OpenFileDirectly("video/intro.ogv");
  ASSERT_TRUE(file);
  char text[6] = {};
  EXPECT_EQ(std::fread(text, 1, 5, file.get()), 5u);
  EXPECT_STREQ(text, "video");

  EXPECT_THROW(storage.OpenFileDirectly("video/outro.ogv"), ErrorException);
  EXPECT_NE(log.text().find("Storage: OpenFileDirectly - file not found: video/outro.ogv\n"),
            std::string::npos);
}

// The data directory's parent holds secret.txt, one step above the data container.
TEST_F(StorageManagerTest, NamesLeadingOutOfTheContainersAreRefusedOnce) {
  WriteFile(dir / "secret.txt", "secret");
  EXPECT_FALSE(storage.LoadFile("../secret.txt", false));
  EXPECT_FALSE(storage.Exists("../secret.txt"));
  SearchResults results;
  EXPECT_EQ(storage.SearchAll("../*", results, true, true), 0);
  EXPECT_THROW(storage.OpenFileDirectly("../secret.txt"), ErrorException);
  EXPECT_THROW(storage.LoadFile("../secret.txt", true), ErrorException);

  const std::string text = log.text();
  const std::string refusal = "Storage: LoadFile - refused the name \"../secret.txt\"";
  size_t first = text.find(refusal);
  ASSERT_NE(first, std::string::npos) << text;
  // Exactly two copies of the refusal must appear, one for each LoadFile call. With two containers
  // mounted, logging per container would give more.
  EXPECT_NE(text.find(refusal, first + 1), std::string::npos) << "once per call";
  EXPECT_EQ(text.find(refusal, text.find(refusal, first + 1) + 1), std::string::npos)
      << "not once per container";
}

TEST_F(StorageManagerTest, WritablePathAndShutdown) {
  EXPECT_EQ(storage.WritablePath("log.txt"), dir / "user/log.txt");
  storage.Shutdown();
  EXPECT_EQ(storage.writable(), nullptr);
  EXPECT_TRUE(storage.containers().empty());
  // With no writable container left, WritablePath returns the name unchanged.
  EXPECT_EQ(storage.WritablePath("log.txt"), "log.txt");
  EXPECT_FALSE(storage.LoadFile("anything", false));
}

TEST_F(StorageManagerTest, AFailedMountIsSkipped) {
  EXPECT_FALSE(storage.AddFileSystemContainer(dir / "missing", false));
  EXPECT_FALSE(storage.AddPackContainer(dir / "missing.pck"));
  EXPECT_FALSE(storage.AddZipContainer(dir / "missing.pak"));
  // Each failed mount returns false and adds nothing, so only the two containers from SetUp
  // remain.
  EXPECT_EQ(storage.containers().size(), 2u);
}

// Start-up: the working directory as base, the user data root, relative mounts.
class StorageStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "game/data");
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) saved_xdg_ = old;
    // Records whether the variable existed, so TearDown can unset it again instead of leaving it
    // set to an empty value.
    had_xdg_ = old != nullptr;
    ::setenv("XDG_DATA_HOME", (dir / "xdg/").c_str(), 1);
  }
  void TearDown() override {
    if (had_xdg_) {
      ::setenv("XDG_DATA_HOME", saved_xdg_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  TempDir dir;
  std::string saved_xdg_;
  bool had_xdg_ = false;
};

TEST_F(StorageStartTest, RelativeMountsUseTheWorkingDirectoryAndTheUserRootTakesWrites) {
  test::WorkingDirectory cwd(dir / "game");
  WriteFile(dir / "game/config.cfg", "config");
  Storage storage;
  storage.Start();
  EXPECT_EQ(storage.base_path(), dir / "game");
  ASSERT_NE(storage.base(), nullptr);
  EXPECT_EQ(storage.base()->Load("config.cfg").text(), "config");
  EXPECT_EQ(storage.user_root(), dir / "xdg");
  // The base container is reachable through base() but is not in the search list.
  EXPECT_TRUE(storage.containers().empty()) << "the base container is not searched";

  ASSERT_TRUE(storage.AddUserContainer("Velmor Games/Quib Engine"));
  EXPECT_EQ(storage.writable()->root(), dir / "xdg/Velmor Games/Quib Engine/");
  struct stat st;
  ASSERT_EQ(::stat((dir / "xdg/Velmor Games").c_str(), &st), 0);
  // The newly created parent folder of the user directory must have mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  WriteFile(dir / "game/data/init.lua", "boot()");
  // A relative mount is resolved against the base path dir/game.
  ASSERT_TRUE(storage.AddFileSystemContainer("data", false));
  EXPECT_EQ(storage.LoadFile("init.lua", true).text(), "boot()");
  // The user container and the data container.
  EXPECT_EQ(storage.containers().size(), 2u);
  storage.Shutdown();
  EXPECT_EQ(storage.base(), nullptr);
}

TEST_F(StorageStartTest, NoUserDataRootIsFatal) {
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  ::unsetenv("HOME");
  Storage storage;
  EXPECT_THROW(storage.Start(), ErrorException);
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace quib
