// snd_*: sound effects and music. The functions convert their arguments and post requests
// to the sound thread; the queries read the sound manager under the sound lock. None of
// them raises a Lua error, and with audio off they do nothing (queries answer false or 0).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "script/lua_api_args.h"
#include "script/lua_api_system.h"
#include "script/lua_guard.h"
#include "sound/sound.h"

namespace quib {
namespace {

void Post(SoundCommandType type, const char* name, bool flag, float value) {
  PostSoundCommand(SoundCommand{type, name ? name : "", flag, value});
}

// A fraction read back in percent: multiplied by 100, truncated, at most 100; 0 with audio
// off. The fraction is a float, so a whole percent may be stored a hair below itself (0.53
// is 0.529999...); the truncation forgives that much, so every whole percent set reads back
// as itself while a real fraction of a percent (55.7) is still cut off.
lua_Number VolumePercent(std::optional<float> fraction) {
  constexpr double kFloatSlack = 1e-3;
  if (!fraction) return 0;
  double percent = static_cast<double>(*fraction) * 100.0;
  percent += percent < 0.0 ? -kFloatSlack : kFloatSlack;
  return std::min(100, static_cast<int>(percent));
}

// snd_load (): loads the sound folders "sounds/*", "voices/*" and "music/cutscenes/*".
int ScriptSndLoad(lua_State*) {
  for (const char* folder : {"sounds/*", "voices/*", "music/cutscenes/*"}) {
    Post(SoundCommandType::kLoad, folder, false, 0.0f);
  }
  return 0;
}

// snd_release_sounds (pattern): frees the decoded buffers of the matching ids ("*": all).
int ScriptSndReleaseSounds(lua_State* state) {
  const char* pattern = lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : "*";
  Post(SoundCommandType::kRelease, pattern, false, 0.0f);
  return 0;
}

// snd_play_sound (name, loop, volume_percent)
int ScriptSndPlaySound(lua_State* state) {
  bool loop = ApiArgBooleanOnly(state, 2, false);
  float volume = static_cast<float>(ApiArgOptNumber(state, 3, 100.0) / 100.0);
  Post(SoundCommandType::kPlaySound, ApiArgString(state, 1), loop, volume);
  return 0;
}

// snd_stop_sound (pattern): stops the playing effects whose id begins with the pattern's
// text before its first "*".
int ScriptSndStopSound(lua_State* state) {
  Post(SoundCommandType::kStopSound, ApiArgString(state, 1), false, 0.0f);
  return 0;
}

// snd_is_sound_playing (pattern) -> boolean
int ScriptSndIsSoundPlaying(lua_State* state) {
  const char* pattern = ApiArgString(state, 1);
  lua_pushboolean(state, IsSoundPlaying(pattern ? pattern : ""));
  return 1;
}

// snd_play_music (name, loop): cross-fades to the track; loop defaults to true.
int ScriptSndPlayMusic(lua_State* state) {
  bool loop = ApiArgBooleanOnly(state, 2, true);
  Post(SoundCommandType::kPlayMusic, ApiArgString(state, 1), loop, 1.0f);
  return 0;
}

// snd_stop_music (fade): a number is the fade time; true or nothing fades over one second,
// false stops at once.
int ScriptSndStopMusic(lua_State* state) {
  float fade = -1.0f;
  if (lua_type(state, 1) == LUA_TNUMBER) {
    fade = static_cast<float>(lua_tonumber(state, 1));
  } else if (lua_type(state, 1) == LUA_TBOOLEAN) {
    fade = lua_toboolean(state, 1) ? -1.0f : 0.0f;
  }
  Post(SoundCommandType::kStopMusic, nullptr, false, fade);
  return 0;
}

// snd_sound_volume (percent) -> the effects volume in percent before this call's change.
int ScriptSndSoundVolume(lua_State* state) {
  lua_Number current = VolumePercent(SoundEffectsVolume());
  if (lua_isnumber(state, 1)) {
    Post(SoundCommandType::kEffectsVolume, nullptr, false,
         static_cast<float>(lua_tonumber(state, 1) / 100.0));
  }
  lua_pushnumber(state, current);
  return 1;
}

// snd_music_volume (percent) -> the music volume in percent before this call's change. The
// percent is truncated to a whole number first.
int ScriptSndMusicVolume(lua_State* state) {
  lua_Number current = VolumePercent(SoundMusicVolume());
  if (lua_isnumber(state, 1)) {
    double whole = std::trunc(lua_tonumber(state, 1));
    int percent = std::isnan(whole)            ? 0
                  : whole >= 2147483647.0 ? 2147483647
                  : whole <= -2147483648.0 ? -2147483647 - 1
                                           : static_cast<int>(whole);
    Post(SoundCommandType::kMusicVolume, nullptr, false, static_cast<float>(percent) / 100.0f);
  }
  lua_pushnumber(state, current);
  return 1;
}

}  // namespace

void RegisterSoundFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptSndLoad>(state, "snd_load");
  LuaRegisterFunction<ScriptSndReleaseSounds>(state, "snd_release_sounds");
  LuaRegisterFunction<ScriptSndPlaySound>(state, "snd_play_sound");
  LuaRegisterFunction<ScriptSndStopSound>(state, "snd_stop_sound");
  LuaRegisterFunction<ScriptSndIsSoundPlaying>(state, "snd_is_sound_playing");
  LuaRegisterFunction<ScriptSndPlayMusic>(state, "snd_play_music");
  LuaRegisterFunction<ScriptSndStopMusic>(state, "snd_stop_music");
  LuaRegisterFunction<ScriptSndSoundVolume>(state, "snd_sound_volume");
  LuaRegisterFunction<ScriptSndMusicVolume>(state, "snd_music_volume");
}

}  // namespace quib
