// The sound manager on OpenAL Soft's null backend: the registry, the effect channels, the
// music channels and their fades. The tests drive the manager directly, on their own thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sound/sound_manager.h"
#include "sound_test_support.h"
#include "storage/storage_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Opens a SoundManager on the null backend over a temporary mounted folder. Each test copies
// fixture files into that folder and then drives the manager through commands and Update calls.
// The music-stopped sink appends every reported name to stopped_, so tests can check when and how
// often music ends.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseNullAudioBackend();
    storage_.Mount(temp_.path());
    manager_.SetMusicStoppedSink([this](std::string_view name) { stopped_.emplace_back(name); });
    ASSERT_TRUE(manager_.Open());
  }
  // Runs before the members are destroyed, so the manager shuts down while the mounted storage
  // still exists.
  void TearDown() override { manager_.Shutdown(); }

  void Copy(const std::string& fixture, const std::string& target) {
    test::WriteFile(temp_ / target, test::ReadFile(test::SoundFixture(fixture)));
  }
  void Run(SoundCommandType type, const std::string& name = "", bool flag = false,
           float value = 0.0f) {
    // Every command is one SoundCommand of type, name, flag and value; the helpers below only
    // decide which field carries the loop flag and the volume.
    manager_.Execute(SoundCommand{type, name, flag, value});
  }
  void PlaySound(const std::string& id, bool loop = false, float volume = 1.0f) {
    Run(SoundCommandType::kPlaySound, id, loop, volume);
  }
  void PlayMusic(const std::string& name, bool loop = true) {
    Run(SoundCommandType::kPlayMusic, name, loop, 1.0f);
  }
  // -1 stays if the query writes nothing, so a failed read cannot pass for a real gain.
  static ALfloat Gain(const SoundChannel& channel) {
    ALfloat gain = -1.0f;
    alGetSourcef(channel.source, AL_GAIN, &gain);
    return gain;
  }
  int BusyEffectChannels() const {
    int busy = 0;
    // HasSound adds as 0 or 1.
    for (int i = 0; i < kEffectChannelCount; ++i) busy += manager_.effect_channel(i).HasSound();
    return busy;
  }

  test::TempDir temp_;
  test::MountedStorage storage_;
  std::array<uint8_t, kStreamBufferBytes> scratch_{};
  // scratch_ is declared before manager_, and members are built in declaration order, so the
  // buffer exists when the manager is given it.
  SoundManager manager_{scratch_};
  std::vector<std::string> stopped_;
};

TEST_F(SoundManagerTest, FolderScansRegisterIdsOnceWithTheStreamingThresholds) {
  Copy("tone16_mono.wav", "sounds/click.wav");
  Copy("tone16_mono.wav", "sounds/ui/click.wav");
  Copy("tone_mono.ogg", "sounds/ui/hover.ogg");
  Copy("noise_below.ogg", "sounds/noise_below.ogg");
  Copy("noise_at.ogg", "sounds/noise_at.ogg");
  Copy("wave_below.wav", "sounds/wave_below.wav");
  Copy("wave_at.wav", "sounds/wave_at.wav");
  Copy("tone16_mono.wav", "sounds/.hidden.wav");
  Copy("tone16_mono.wav", "sounds/upper.WAV");
  Copy("tone16_mono.wav", "sounds/noextension");
  Copy("tone16_mono.wav", "sounds/.git/inside.wav");
  LogCapture log;
  // The scan reaches subfolders, and ids are base names without extension, so ui/click.wav clashes
  // with click.wav and is logged as a duplicate. The hidden file, the hidden folder, the
  // upper-case extension and the file with no extension register nothing.
  Run(SoundCommandType::kLoad, "sounds/*");

  std::vector<std::string> ids;
  for (const auto& [id, entry] : manager_.registry()) ids.push_back(id);
  // The expected list is sorted, so this relies on the registry iterating by id.
  EXPECT_THAT(ids, ElementsAre("click", "hover", "noise_at", "noise_below", "wave_at",
                               "wave_below"));
  const auto& registry = manager_.registry();
  // The folder's own click.wav comes first in the byte-wise order of the scan.
  EXPECT_EQ(registry.at("click").path, "sounds/click.wav");
  EXPECT_EQ(registry.at("hover").path, "sounds/ui/hover.ogg");
  EXPECT_TRUE(log.contains("Trying to add sound with already existing id 'click'"));
  // Each pair of fixtures sits just below and exactly at the size from which its format streams:
  // below is decoded whole, at is streamed. After a scan nothing is decoded yet.
  EXPECT_FALSE(registry.at("noise_below").streamed);
  EXPECT_TRUE(registry.at("noise_at").streamed);
  EXPECT_FALSE(registry.at("wave_below").streamed);
  EXPECT_TRUE(registry.at("wave_at").streamed);
  EXPECT_FALSE(registry.at("click").loaded);
}

TEST_F(SoundManagerTest, TwelveEffectChannelsPlayAndTheThirteenthRequestIsDropped) {
  Copy("gain_tone.wav", "sounds/tone.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  // Thirteen looping requests for kEffectChannelCount channels: the last finds no free channel and
  // is dropped, and none spills onto music channel 0.
  for (int i = 0; i < 13; ++i) PlaySound("tone", true);
  EXPECT_EQ(BusyEffectChannels(), 12);
  for (int i = 0; i < kEffectChannelCount; ++i) {
    EXPECT_EQ(manager_.effect_channel(i).SourceState(), AL_PLAYING) << i;
  }
  EXPECT_FALSE(manager_.music_channel(0).HasSound());
  Run(SoundCommandType::kStopSound, "*");
  EXPECT_EQ(BusyEffectChannels(), 0);
  EXPECT_FALSE(manager_.IsPlaying("*"));
}

TEST_F(SoundManagerTest, PrefixPatternsStopAndFindOnlyPlayingEffects) {
  Copy("gain_tone.wav", "sounds/ui_click.wav");
  Copy("gain_tone.wav", "sounds/ui_hover.wav");
  Copy("gain_tone.wav", "sounds/door.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  PlaySound("ui_click", true);
  PlaySound("ui_hover", true);
  PlaySound("door", true);
  EXPECT_TRUE(manager_.IsPlaying("ui_*"));
  EXPECT_TRUE(manager_.IsPlaying("ui_c*k"));  // only the text before the first star counts
  EXPECT_FALSE(manager_.IsPlaying("uix"));

  Run(SoundCommandType::kStopSound, "ui_*");
  EXPECT_FALSE(manager_.IsPlaying("ui_"));
  EXPECT_TRUE(manager_.IsPlaying("door"));
  EXPECT_EQ(BusyEffectChannels(), 1);

  // A paused sound is neither found nor stopped.
  PlaySound("ui_click", true);
  // The flag pauses when true and resumes when false.
  Run(SoundCommandType::kPause, "", true);
  EXPECT_FALSE(manager_.IsPlaying("ui_click"));
  Run(SoundCommandType::kStopSound, "ui_*");
  // Two channels stay busy: door, and the paused ui_click that the pattern skipped.
  EXPECT_EQ(BusyEffectChannels(), 2);
  Run(SoundCommandType::kPause, "", false);
  EXPECT_TRUE(manager_.IsPlaying("ui_click"));
}

TEST_F(SoundManagerTest, VolumesMultiplyIntoTheSourceGain) {
  Copy("gain_tone.wav", "sounds/tone.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  PlaySound("tone", true, 0.5f);
  const SoundChannel& channel = manager_.effect_channel(0);
  EXPECT_FLOAT_EQ(Gain(channel), 0.5f);
  Run(SoundCommandType::kEffectsVolume, "", false, 0.5f);
  EXPECT_FLOAT_EQ(manager_.effects_volume(), 0.5f);
  // Source gain is the sound volume times the effects volume: 0.5 × 0.5 = 0.25.
  EXPECT_FLOAT_EQ(Gain(channel), 0.25f);
  // A negative volume means full volume.
  PlaySound("tone", true, -1.0f);
  // -1 counts as 1.0, so the gain is 1.0 × 0.5.
  EXPECT_FLOAT_EQ(Gain(manager_.effect_channel(1)), 0.5f);
  Run(SoundCommandType::kMusicVolume, "", false, 0.25f);
  EXPECT_FLOAT_EQ(manager_.music_volume(), 0.25f);
  // Music volume leaves effect channels alone: the first one stays at 0.25.
  EXPECT_FLOAT_EQ(Gain(channel), 0.25f);
}

TEST_F(SoundManagerTest, ReleaseFreesDecodedBuffersThatNoChannelHolds) {
  Copy("tone16_mono.wav", "sounds/a.wav");
  Copy("tone16_mono.wav", "sounds/b.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  PlaySound("a", true);
  PlaySound("b", true);
  Run(SoundCommandType::kStopSound, "b");
  LogCapture log;
  // a is still held by a looping channel while b was stopped, so only b is freed and its buffer id
  // returns to 0.
  Run(SoundCommandType::kRelease, "*");
  EXPECT_TRUE(manager_.registry().at("a").loaded);  // still attached to a playing channel
  EXPECT_FALSE(manager_.registry().at("b").loaded);
  EXPECT_EQ(manager_.registry().at("b").buffer, 0u);
  EXPECT_FALSE(log.contains("OpenAL error"));
  // Released sounds stay registered and decode again when played.
  PlaySound("b");
  EXPECT_TRUE(manager_.registry().at("b").loaded);
  EXPECT_TRUE(manager_.IsPlaying("b"));
}

TEST_F(SoundManagerTest, UnknownSoundsAndMusicAreWarnedAfterwardsNotDuringTheCommand) {
  LogCapture log;
  // Both misses are queued rather than logged; TakeWarnings returns them in order and empties the
  // queue.
  PlaySound("nothing");
  PlayMusic("music/nothing");
  EXPECT_FALSE(log.contains("not found"));
  std::vector<SoundWarning> warnings = manager_.TakeWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, "sound <nothing> not found");
  EXPECT_EQ(warnings[1].text, "playMusic(\"music/nothing\") failed");
  EXPECT_TRUE(manager_.TakeWarnings().empty());
  EXPECT_EQ(BusyEffectChannels(), 0);
  EXPECT_FALSE(manager_.music_playing());
}

TEST_F(SoundManagerTest, PlayingTheSameMusicAgainKeepsItAndAnotherOneCrossFades) {
  Copy("music_tone.ogg", "music/theme.ogg");
  Copy("music_silence.ogg", "music/quiet.ogg");
  PlayMusic("music/theme.ogg");
  // The first piece goes to music channel 1 with fade factor 0; a quarter second later its gain is
  // 0.25, so the fade-in rises 1.0 per second.
  ASSERT_EQ(manager_.current_music(), 1);
  const SoundChannel& theme = manager_.music_channel(1);
  EXPECT_EQ(theme.SoundId(), "music/theme.ogg");
  EXPECT_TRUE(theme.fading);
  EXPECT_FLOAT_EQ(theme.FadeFactor(), 0.0f);
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(Gain(theme), 0.25f);

  // The same name again: no restart, no channel change, the fade still ends at full volume.
  PlayMusic("music/theme.ogg");
  EXPECT_EQ(manager_.current_music(), 1);
  EXPECT_EQ(theme.SoundId(), "music/theme.ogg");
  EXPECT_FLOAT_EQ(theme.fade_to, 1.0f);
  EXPECT_FALSE(manager_.music_channel(0).HasSound());

  // A different piece takes the other channel, 0, and the old one fades toward 0. After 0.5 + 0.5
  // + 0.1 s the old channel is empty and the new one is at full gain with its fade over, with no
  // stop reported for the replaced piece.
  PlayMusic("music/quiet");
  EXPECT_EQ(manager_.current_music(), 0);
  const SoundChannel& quiet = manager_.music_channel(0);
  EXPECT_EQ(quiet.SoundId(), "music/quiet");
  EXPECT_TRUE(theme.fading);
  EXPECT_FLOAT_EQ(theme.fade_to, 0.0f);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(Gain(quiet), 0.5f);
  manager_.Update(0.5f);
  manager_.Update(0.1f);
  EXPECT_FALSE(theme.HasSound());
  EXPECT_TRUE(quiet.HasSound());
  EXPECT_FALSE(quiet.fading);
  EXPECT_FLOAT_EQ(Gain(quiet), 1.0f);
  EXPECT_TRUE(stopped_.empty());
}

TEST_F(SoundManagerTest, PlayingAFadingOutMusicAgainFadesItBackUp) {
  Copy("music_tone.ogg", "music/theme.ogg");
  // The name without extension still finds music/theme.ogg.
  PlayMusic("music/theme");
  manager_.Update(1.5f);
  const SoundChannel& theme = manager_.music_channel(manager_.current_music());
  // A one-second fade-out, interrupted halfway: playing the same piece sets fade_to back to 1, and
  // 0.6 s later the fade has ended at full gain.
  Run(SoundCommandType::kStopMusic, "", false, 1.0f);
  manager_.Update(0.5f);
  PlayMusic("music/theme");
  EXPECT_FLOAT_EQ(theme.fade_to, 1.0f);
  manager_.Update(0.6f);
  EXPECT_TRUE(theme.HasSound());
  EXPECT_FALSE(theme.fading);
  EXPECT_FLOAT_EQ(Gain(theme), 1.0f);
  EXPECT_TRUE(manager_.music_playing());
}

TEST_F(SoundManagerTest, AThirdPieceInsideACrossFadeReplacesWhatItsChannelStillPlays) {
  Copy("music_tone.ogg", "music/a.ogg");
  Copy("music_tone.ogg", "music/b.ogg");
  Copy("music_short.ogg", "music/c.ogg");
  PlayMusic("music/a");
  PlayMusic("music/b");
  // a and b cross-fade on channels 1 and 0; c arrives while that fade runs and takes channel 1,
  // where a was still fading out.
  PlayMusic("music/c", false);
  const SoundChannel& reused = manager_.music_channel(1);
  ASSERT_EQ(manager_.current_music(), 1);
  EXPECT_EQ(reused.SoundId(), "music/c");
  EXPECT_EQ(reused.SourceState(), AL_PLAYING);
  // The channel restarted on the new piece: its queue holds c's one short buffer, not the
  // two full buffers of a.
  ALint queued = 0;
  alGetSourcei(reused.source, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 1);
  ALint size = 0;
  // 65536 bytes is one full stream buffer, so c's single short buffer is non-empty and smaller.
  alGetBufferi(reused.stream_buffers[0], AL_SIZE, &size);
  EXPECT_GT(size, 0);
  EXPECT_LT(size, 65536);
}

TEST_F(SoundManagerTest, ShortMusicPlaysAndItsEndIsReportedOnce) {
  Copy("music_short.ogg", "music/jingle.ogg");
  PlayMusic("music/jingle", false);
  const SoundChannel& channel = manager_.music_channel(manager_.current_music());
  EXPECT_EQ(channel.SourceState(), AL_PLAYING);
  // Polls with short updates until the sink reports the end; further updates must not report it
  // again.
  ASSERT_TRUE(test::WaitUntil([&] {
    manager_.Update(0.01f);
    return !stopped_.empty();
  }));
  EXPECT_THAT(stopped_, ElementsAre("music/jingle"));
  EXPECT_FALSE(manager_.music_playing());
  for (int i = 0; i < 10; ++i) manager_.Update(0.05f);
  EXPECT_EQ(stopped_.size(), 1u);
}

TEST_F(SoundManagerTest, StoppingMusicFadesBothChannelsOrCutsThemAtOnce) {
  Copy("music_tone.ogg", "music/a.ogg");
  PlayMusic("music/a");
  manager_.Update(1.5f);  // the fade-in is over
  const SoundChannel& channel = manager_.music_channel(manager_.current_music());
  ASSERT_FALSE(channel.fading);
  // With the fade-in over, a two-second stop lowers the gain by 0.5 / 2 = 0.25 in half a second,
  // to 0.75.
  Run(SoundCommandType::kStopMusic, "", false, 2.0f);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(Gain(channel), 0.75f);
  // A second stop while fading out changes nothing.
  Run(SoundCommandType::kStopMusic, "", false, -1.0f);
  EXPECT_FLOAT_EQ(channel.fade_duration, 2.0f);
  // A zero duration cuts both channels at once even mid-fade; the stop is reported on the next
  // update.
  Run(SoundCommandType::kStopMusic, "", false, 0.0f);
  EXPECT_FALSE(channel.HasSound());
  manager_.Update(0.01f);
  EXPECT_THAT(stopped_, ElementsAre("music/a"));
}

TEST_F(SoundManagerTest, AStreamedLoopShorterThanABufferRepeatsWithinOneFill) {
  // 44100 bytes of sound in a file padded past the size from which WAV files stream.
  Copy("wave_at.wav", "sounds/pad.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  ASSERT_TRUE(manager_.registry().at("pad").streamed);
  auto buffer_sizes = [](const SoundChannel& channel) {
    std::vector<ALint> sizes;
    ALint queued = 0;
    alGetSourcei(channel.source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
      ALint size = 0;
      alGetBufferi(channel.stream_buffers[i], AL_SIZE, &size);
      sizes.push_back(size);
    }
    return sizes;
  };
  PlaySound("pad", true);
  // Looping fills both 64 KiB buffers by wrapping to the start of the 44100-byte sound inside each
  // fill; without the loop one 44100-byte buffer is queued.
  EXPECT_THAT(buffer_sizes(manager_.effect_channel(0)), ElementsAre(65536, 65536));
  Run(SoundCommandType::kStopSound, "pad");
  // Without the loop the sound fits in the first buffer and plays from it alone.
  PlaySound("pad", false);
  EXPECT_THAT(buffer_sizes(manager_.effect_channel(0)), ElementsAre(44100));
  EXPECT_TRUE(manager_.IsPlaying("pad"));
}

TEST_F(SoundManagerTest, AStreamThatRanDryBeforeTheUpdateGoesOnWithTheRest) {
  // 1.6 s of sound: two 64 KiB buffers hold 1.49 s of it.
  Copy("loop_tone.wav", "sounds/long.wav");
  Run(SoundCommandType::kLoad, "sounds/*");
  PlaySound("long");
  const SoundChannel& channel = manager_.effect_channel(0);
  ASSERT_TRUE(channel.stream);
  // No update comes round while both buffers play out (a thread woken late).
  ASSERT_TRUE(test::WaitUntil([&] {
    ALint processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    // Waits until the source has played both buffers and stopped by itself.
    return processed == 2 && channel.SourceState() == AL_STOPPED;
  }));
  manager_.Update(0.05f);
  EXPECT_TRUE(channel.HasSound());
  EXPECT_EQ(channel.SourceState(), AL_PLAYING);
  ALint size = 0;
  alGetBufferi(channel.stream_buffers[0], AL_SIZE, &size);
  // The update refills and restarts the stopped source; the first buffer holds the remaining
  // 141120 - 2 × 65536 = 10048 bytes.
  EXPECT_EQ(size, 141120 - 2 * 65536);
}

TEST_F(SoundManagerTest, ASoundThatCannotBeDecodedIsFatal) {
  // A RIFF header with nothing after it still registers in the scan; it fails only when play
  // decodes it.
  test::WriteFile(temp_ / "sounds/broken.wav", std::string("RIFF and nothing more"));
  Run(SoundCommandType::kLoad, "sounds/*");
  LogCapture log;
  // The decoding error surfaces as ErrorException and is logged with the file it came from.
  EXPECT_THROW(PlaySound("broken"), ErrorException);
  EXPECT_TRUE(log.contains("ERROR AT sound_wave.cpp, LINE "));
  EXPECT_TRUE(log.contains("Wrong wave file"));
}

}  // namespace
}  // namespace quib
