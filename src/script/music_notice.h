// The music-stopped hand-over from the sound thread to the script's `music_stopped`.
//
// The sound thread posts the name of a track that ended (it may hold the sound lock: the
// notice has its own inner lock, taken after it and never held while anything else is
// locked). LuaUpdate takes the notice once per frame, on the main thread, and calls the
// script only after the lock is released.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quib {

// Sets the pending flag and the name of the music that ended (a later one replaces it).
void PostMusicStopped(std::string_view name);
// Takes and clears the pending notice; nothing when none is pending.
std::optional<std::string> TakeMusicStopped();
// Drops a pending notice.
void ClearMusicStopped();

}  // namespace quib
