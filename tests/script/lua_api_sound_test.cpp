// The snd_ functions at the Lua boundary: the percent conversions reach the sound thread
// exactly, read-backs are whole percents, and with audio off every call is harmless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/engine_config.h"
#include "script/lua_base.h"
#include "script/lua_test_support.h"
#include "sound/sound.h"

namespace quib::test {
namespace {

// Polls read every 10 ms, up to 3000 times (about 30 s), until it equals wanted exactly, then
// returns the final comparison, so a timeout yields false; an empty optional never equals wanted.
bool WaitFor(std::optional<float> (*read)(), float wanted) {
  for (int i = 0; i < 3000 && read() != wanted; ++i) ::usleep(10000);
  return read() == wanted;
}

class LuaApiSoundTest : public LuaTest {
 protected:
  void SetUp() override {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    LuaTest::SetUp();
    LuaRegisterApi();
  }
  // g_config is global and outlives the fixture, so disable_audio is reset here after the sound
  // thread stops.
  void TearDown() override {
    StopSoundThread();
    g_config.disable_audio = false;
    LuaTest::TearDown();
  }
};

// Trace for 55.7: effects keep 0.557, music truncates to 55 and stores 0.55, and both read back as
// 55; -3.9 truncates toward zero to -3, stored as -0.03. A non-number argument, as in 'x', still
// answers the current 55.
TEST_F(LuaApiSoundTest, EffectsKeepFractionsOfAPercentAndMusicTakesWholePercents) {
  StartSoundThread();
  // The startup level is awaited first, so the "100" read-backs below are not racing the thread's
  // own start.
  ASSERT_TRUE(WaitFor(SoundEffectsVolume, 1.0f));
  Run("before_sound = snd_sound_volume(55.7) before_music = snd_music_volume(55.7)");
  // The value before the request, which is carried out later on the sound thread.
  EXPECT_EQ(Eval("before_sound"), "100");
  EXPECT_EQ(Eval("before_music"), "100");
  EXPECT_TRUE(WaitFor(SoundEffectsVolume, 0.557f));
  EXPECT_TRUE(WaitFor(SoundMusicVolume, 0.55f));
  EXPECT_EQ(Eval("snd_sound_volume()"), "55");
  EXPECT_EQ(Eval("snd_music_volume('x')"), "55");
  Run("snd_music_volume(-3.9)");
  EXPECT_TRUE(WaitFor(SoundMusicVolume, -0.03f));
  EXPECT_EQ(Eval("snd_music_volume()"), "-3");
}

// Effects are expected as a double quotient narrowed to float and music as a float quotient;
// WaitFor compares exactly, so each of 0..100 must reach the thread as exactly that float and
// print back as the same integer.
TEST_F(LuaApiSoundTest, EveryWholePercentReadsBackAsItself) {
  StartSoundThread();
  for (int percent = 0; percent <= 100; ++percent) {
    std::string text = std::to_string(percent);
    Run("snd_sound_volume(" + text + ")");
    ASSERT_TRUE(WaitFor(SoundEffectsVolume, static_cast<float>(percent / 100.0)));
    ASSERT_EQ(Eval("snd_sound_volume()"), text);
    Run("snd_music_volume(" + text + ")");
    ASSERT_TRUE(WaitFor(SoundMusicVolume, static_cast<float>(percent) / 100.0f));
    ASSERT_EQ(Eval("snd_music_volume()"), text);
  }
}

// No sound thread is started here; calls with missing, wrong-typed or extra arguments must all
// return without a Lua error, queries answering false and volumes 0.
TEST_F(LuaApiSoundTest, WithAudioOffEveryFunctionRunsAndAnswersNothing) {
  g_config.disable_audio = true;
  Run("snd_load() snd_release_sounds() snd_release_sounds({}) "
      "snd_play_sound('a', true, 50) snd_play_sound(nil) snd_play_sound({}, 'x', 'y') "
      "snd_stop_sound('a') snd_stop_sound() snd_play_music('m') snd_play_music(false) "
      "snd_stop_music() snd_stop_music(true) snd_stop_music(false) snd_stop_music(2) "
      "playing = snd_is_sound_playing('a') playing_nil = snd_is_sound_playing() "
      "sound = snd_sound_volume(40) music = snd_music_volume(40)");
  EXPECT_EQ(Eval("playing"), "false");
  EXPECT_EQ(Eval("playing_nil"), "false");
  EXPECT_EQ(Eval("sound"), "0");
  EXPECT_EQ(Eval("music"), "0");
}

}  // namespace
}  // namespace quib::test
