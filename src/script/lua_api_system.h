// The system functions of the script API, one registration per group. Each registers its
// functions as plain globals in the order scripts see them listed.
#pragma once

#include <lua.hpp>

namespace quib {

// timer_catchup, timer_time, timer_systime, timer_fps.
void RegisterTimerFunctions(lua_State* state);
// file_load_lua, file_load_strings, file_load, file_save, file_remove, file_rename,
// file_exists, file_search, file_create_directory, file_remove_directory.
void RegisterFileFunctions(lua_State* state);
// app_active, sys_exit.
void RegisterAppFunctions(lua_State* state);
// snd_load, snd_release_sounds, snd_play_sound, snd_stop_sound, snd_is_sound_playing,
// snd_play_music, snd_stop_music, snd_sound_volume, snd_music_volume.
void RegisterSoundFunctions(lua_State* state);
// net_open_web, net_get, net_post_begin, net_post_value, net_post_end, net_status,
// net_output, net_release.
void RegisterNetworkFunctions(lua_State* state);
// log, print, msg (print replaces the base library's).
void RegisterMessageFunctions(lua_State* state);

}  // namespace quib
