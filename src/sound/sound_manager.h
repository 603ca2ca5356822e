// The sound manager: the OpenAL device, the registry of sound ids, the 12 effect channels
// and the two music channels that cross-fade. It executes SoundCommands and advances the
// channels; the sound thread (sound.h) owns it and calls it with the sound lock held, and
// the main thread reads it only under that lock.
//
// Warnings raised while a command runs are kept, not reported, so that no message box is
// shown while the sound lock is held; the thread reports them after releasing the lock.
#pragma once

#include <alc.h>

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sound/sound_channel.h"
#include "sound/sound_command.h"

namespace quib {

inline constexpr int kEffectChannelCount = 12;
// Files of at least these sizes are streamed; smaller ones are decoded once into a buffer.
inline constexpr int32_t kStreamedOggBytes = 71680;
inline constexpr int32_t kStreamedWaveBytes = 133120;

struct SoundWarning {
  const char* source_file;
  int line;
  std::string text;
};

class SoundManager {
 public:
  using MusicStoppedSink = std::function<void(std::string_view name)>;

  // scratch receives decoded data before it reaches OpenAL (at least 64 KiB).
  explicit SoundManager(std::span<uint8_t> scratch);
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Opens the default device, the context, the listener and every channel. False (after
  // logging it) when no device opens; a device without a context is fatal.
  bool Open();
  // Releases every sound, channel, buffer, the context and the device.
  void Shutdown();

  void Execute(const SoundCommand& command);
  // The channel update pass: effects, then the current music channel (noticing the end of
  // the music), then the other one.
  void Update(float dt);
  // Whether an effect channel whose source plays (not paused) matches the prefix pattern.
  bool IsPlaying(std::string_view pattern) const;

  // Receives the name of a music that ended by itself; called with the sound lock held.
  void SetMusicStoppedSink(MusicStoppedSink sink) { music_stopped_ = std::move(sink); }
  std::vector<SoundWarning> TakeWarnings() { return std::exchange(warnings_, {}); }

  float effects_volume() const { return effects_volume_; }
  float music_volume() const { return music_volume_; }
  bool ready() const { return ready_; }
  const std::map<std::string, SoundEntry, std::less<>>& registry() const { return registry_; }
  const SoundChannel& effect_channel(int index) const { return effects_[index]; }
  const SoundChannel& music_channel(int index) const { return music_[index]; }
  int current_music() const { return current_music_; }
  bool music_playing() const { return music_playing_; }

 private:
  void Load(const std::string& pattern);
  void Release(std::string_view pattern);
  void Pause(bool pause);
  void PlaySound(const std::string& id, bool loop, float volume);
  void StopSound(std::string_view pattern);
  void PlayMusic(const std::string& name, bool loop, float volume);
  void StopMusic(float fade);
  void SetEffectsVolume(float volume);
  void SetMusicVolume(float volume);
  void DecodeIntoBuffer(SoundEntry& entry);
  void Warn(const char* source_file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  std::span<uint8_t> scratch_;
  float effects_volume_ = 1.0f;
  float music_volume_ = 1.0f;
  float crossfade_time_ = 1.0f;
  bool ready_ = false;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::map<std::string, SoundEntry, std::less<>> registry_;
  std::array<SoundChannel, kEffectChannelCount> effects_;
  std::array<SoundChannel, 2> music_;
  int current_music_ = 0;
  bool music_playing_ = false;
  std::string music_name_;  // the piece last started on the current music channel
  MusicStoppedSink music_stopped_;
  std::vector<SoundWarning> warnings_;
};

}  // namespace quib
