// Sound: effects and cross-faded streamed music on a thread of their own.
//
// The seam: the main thread never touches OpenAL. It posts SoundCommands (PostSoundCommand)
// and reads a few values under the sound lock (IsSoundPlaying, the volumes); the sound
// thread owns the SoundManager, executes the commands, advances fades, refills stream
// buffers and notices the end of the music about 20 times a second. Lock order: the sound
// lock, then the queue lock.
//
// Audio is off - every command dropped, every query answering false or 0 - when the
// configuration disables it, when no device opens, or once the thread has ended. Commands
// posted before the thread starts wait for it.
// A fatal error on the sound thread ends the thread; the main thread then ends the engine
// with it through RaiseSoundThreadFailure.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "sound/sound_command.h"

namespace quib {

// Starts the thread (fatal "Couldn't start sound thread" when it cannot be created). The
// thread opens the device itself; without one it logs that and audio stays off.
void StartSoundThread();
// Posts the shutdown, waits for the thread to end and frees its scratch buffer. Raises a
// failure of the thread that no frame has raised yet.
void StopSoundThread();

// Turns audio off for the rest of the run without starting the thread (queued commands are
// dropped).
void TurnSoundOff();

void PostSoundCommand(const SoundCommand& command);
// Whether an effect whose id begins with the pattern's text before its first "*" plays.
bool IsSoundPlaying(std::string_view pattern);
// The manager's effects and music volume as fractions; nothing while audio is off.
std::optional<float> SoundEffectsVolume();
std::optional<float> SoundMusicVolume();
// Whether audio is working or may still start (not disabled, not given up, not stopped).
bool SoundAvailable();

// Called on the sound thread, under the sound lock, with the name of a music that ended.
void SetMusicStoppedSink(std::function<void(std::string_view name)> sink);

// When the sound thread ended on a fatal error, reports it here, on the calling (main)
// thread, the way every fatal error is reported; otherwise does nothing.
void RaiseSoundThreadFailure();

}  // namespace quib
