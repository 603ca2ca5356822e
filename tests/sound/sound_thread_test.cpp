// The sound thread on OpenAL Soft's null backend: commands reach the manager, queries read
// it under the sound lock, the end of music is handed over once, and a fatal error on the
// thread reaches the main thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "storage/storage_test_support.h"

namespace quib {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lines logged from any thread, read under a lock of its own.
class SharedLog {
 public:
  SharedLog() {
    g_config.create_log = true;
    LogSetFile("");
    LogSetConsoleSink([this](std::string_view line) {
      std::lock_guard<std::mutex> guard(lock_);
      text_.append(line);
    });
  }
  ~SharedLog() {
    LogSetConsoleSink(nullptr);
    g_config.create_log = false;
  }
  bool contains(std::string_view part) {
    std::lock_guard<std::mutex> guard(lock_);
    return text_.find(part) != std::string::npos;
  }

 private:
  std::mutex lock_;
  std::string text_;
};

class SoundThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseNullAudioBackend();
    g_config.disable_audio = false;
    storage_.Mount(temp_.path());
    SetMusicStoppedSink([this](std::string_view name) {
      std::lock_guard<std::mutex> guard(lock_);
      stopped_.emplace_back(name);
    });
  }
  void TearDown() override {
    StopSoundThread();
    SetMusicStoppedSink(nullptr);
  }
  void Copy(const std::string& fixture, const std::string& target) {
    test::WriteFile(temp_ / target, test::ReadFile(test::SoundFixture(fixture)));
  }
  static void Post(SoundCommandType type, const std::string& name = "", bool flag = false,
                   float value = 0.0f) {
    PostSoundCommand(SoundCommand{type, name, flag, value});
  }
  std::vector<std::string> Stopped() {
    std::lock_guard<std::mutex> guard(lock_);
    return stopped_;
  }

  SharedLog log_;
  test::TempDir temp_;
  test::MountedStorage storage_;
  std::mutex lock_;
  std::vector<std::string> stopped_;
};

TEST_F(SoundThreadTest, CommandsPlayAndQueriesSeeTheManager) {
  Copy("gain_tone.wav", "sounds/ui_tone.wav");
  StartSoundThread();
  EXPECT_EQ(SoundEffectsVolume(), 1.0f);
  Post(SoundCommandType::kLoad, "sounds/*");
  Post(SoundCommandType::kPlaySound, "ui_tone", true, 1.0f);
  ASSERT_TRUE(test::WaitUntil([] { return IsSoundPlaying("ui_*"); }));
  Post(SoundCommandType::kEffectsVolume, "", false, 0.557f);
  Post(SoundCommandType::kMusicVolume, "", false, 0.25f);
  ASSERT_TRUE(test::WaitUntil([] { return SoundMusicVolume() == 0.25f; }));
  EXPECT_EQ(SoundEffectsVolume(), 0.557f);
  Post(SoundCommandType::kStopSound, "ui_");
  ASSERT_TRUE(test::WaitUntil([] { return !IsSoundPlaying("*"); }));
  // Warnings of the thread are reported once it has let go of the sound lock.
  Post(SoundCommandType::kPlaySound, "missing", false, 1.0f);
  EXPECT_TRUE(test::WaitUntil([this] { return log_.contains("sound <missing> not found"); }));
}

TEST_F(SoundThreadTest, TheEndOfMusicIsHandedOverOnce) {
  Copy("music_short.ogg", "music/jingle.ogg");
  Copy("gain_tone.wav", "sounds/tone.wav");
  StartSoundThread();
  Post(SoundCommandType::kPlayMusic, "music/jingle", false, 1.0f);
  ASSERT_TRUE(test::WaitUntil([this] { return !Stopped().empty(); }));
  // Several passes of the thread later there is still only the one notice.
  Post(SoundCommandType::kLoad, "sounds/*");
  Post(SoundCommandType::kPlaySound, "tone", false, 1.0f);
  ASSERT_TRUE(test::WaitUntil([] { return IsSoundPlaying("tone"); }));
  ASSERT_TRUE(test::WaitUntil([] { return !IsSoundPlaying("tone"); }));
  EXPECT_THAT(Stopped(), ElementsAre("music/jingle"));
}

TEST_F(SoundThreadTest, AFatalErrorOnTheThreadEndsItAndIsRaisedOnTheCaller) {
  test::WriteFile(temp_ / "sounds/broken.wav", std::string("RIFF and nothing more"));
  StartSoundThread();
  Post(SoundCommandType::kLoad, "sounds/*");
  Post(SoundCommandType::kPlaySound, "broken", false, 1.0f);
  ASSERT_TRUE(test::WaitUntil([] { return !SoundAvailable(); }));
  // Audio is off from then on; nothing blocks.
  Post(SoundCommandType::kPlaySound, "broken", false, 1.0f);
  EXPECT_FALSE(IsSoundPlaying("*"));
  EXPECT_FALSE(SoundEffectsVolume());
  EXPECT_THROW(RaiseSoundThreadFailure(), ErrorException);
  EXPECT_TRUE(log_.contains("Wrong wave file"));
  // Raised once: stopping the thread afterwards is quiet.
  EXPECT_NO_THROW(StopSoundThread());
}

TEST_F(SoundThreadTest, WithAudioDisabledEveryCallIsHarmless) {
  g_config.disable_audio = true;
  Copy("gain_tone.wav", "sounds/tone.wav");
  Post(SoundCommandType::kLoad, "sounds/*");
  Post(SoundCommandType::kPlaySound, "tone", true, 1.0f);
  EXPECT_FALSE(IsSoundPlaying("tone"));
  EXPECT_FALSE(SoundEffectsVolume());
  EXPECT_FALSE(SoundMusicVolume());
  EXPECT_FALSE(SoundAvailable());
  EXPECT_NO_THROW(RaiseSoundThreadFailure());
  g_config.disable_audio = false;
}

}  // namespace
}  // namespace quib
