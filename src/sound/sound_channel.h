// One playing voice: an OpenAL source with two streaming buffers, fed either by a stream
// (streamed effects and all music) or by a whole decoded sample, with its volume and fade.
//
// Only the sound thread calls these, with the sound lock held.
#pragma once

#include <al.h>

#include <memory>
#include <span>
#include <string>

#include "sound/sound_stream.h"

namespace quib {

// One registered sound id (see SoundManager).
struct SoundEntry {
  ALuint buffer = 0;
  bool streamed = false;
  bool loaded = false;  // buffer holds the decoded sound
  std::string path;
  std::string id;
};

// Bytes of decoded sound handed to OpenAL per streaming buffer.
inline constexpr size_t kStreamBufferBytes = 65536;

class SoundChannel {
 public:
  bool fading = false;
  float fade_from = 0.0f;
  float fade_to = 0.0f;
  float fade_duration = 0.0f;
  float fade_elapsed = 0.0f;
  bool ready = false;
  ALuint stream_buffers[2] = {0, 0};
  ALuint source = 0;
  std::unique_ptr<QSoundStream> stream;
  SoundEntry* sample = nullptr;
  float volume = 1.0f;
  float master = 1.0f;
  bool loop = false;

  // Creates the source and the two buffers; a channel that is ready already is fatal.
  void Prepare();
  // Stops the channel, then deletes its source and buffers.
  void Destroy();

  // Something is attached (a stream or a sample).
  bool HasSound() const { return stream || sample; }
  // The id (or music name) of what is attached; empty when idle.
  const std::string& SoundId() const;
  // The source's state (AL_PLAYING, AL_PAUSED, ...).
  ALint SourceState() const;
  bool IsPlayingOrPaused() const;

  // Starts playback of what is attached (see the algorithm in the .cpp).
  void Start(std::span<uint8_t> scratch);
  // Stops the source and detaches the stream or sample.
  void Stop();
  // Starts, turns round or (t = 0) ends a fade; a negative t means one second.
  void Fade(float t);
  // The fade factor now: 1 when not fading.
  float FadeFactor() const;
  void ApplyGain();
  // Advances the fade and the stream by dt seconds; false when the channel is idle.
  bool Update(float dt, std::span<uint8_t> scratch);

 private:
  // Refills buffer from the stream; false when it yields no data.
  bool Fill(ALuint buffer, std::span<uint8_t> scratch);
};

// Logs "OpenAL error was raised (%d)" when the last OpenAL call failed; never fatal.
void CheckOpenALError();

}  // namespace quib
