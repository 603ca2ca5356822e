/*
 * Maps sound ids to files and plays them on a fixed pool of effect channels and two alternating
 * music channels, all in one OpenAL context. Load fills the registry from storage searches.
 * PlaySound either opens a fresh stream for each play, or decodes a short file once into an OpenAL
 * buffer that is reused until Release deletes it. PlayMusic starts the new piece on the idle music
 * channel while the current one fades, then swaps which channel is current. Execute and Update do
 * nothing until Open has set ready_, and warnings pile up until TakeWarnings collects them.
 */
#include "sound/sound_manager.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "diag/log.h"
#include "storage/archive_name_match.h"
#include "storage/storage.h"

namespace quib {
namespace {

// The text of pattern before its first "*" (all of it when there is none).
std::string_view PrefixOf(std::string_view pattern) {
  // For example, "fx/hit*" gives "fx/hit". With no star, find returns npos and substr keeps the
  // whole pattern.
  return pattern.substr(0, pattern.find('*'));
}

bool MatchesPrefix(const SoundChannel& channel, std::string_view prefix) {
  // An empty prefix, from an empty pattern or one that starts with "*", matches every channel.
  return prefix.empty() || channel.SoundId().starts_with(prefix);
}

// The music file of a name: its extension replaced by ".ogg", or ".ogg" added.
std::string MusicFile(const std::string& name) {
  // A dot counts as an extension only after the last slash. So "music/a.b/theme" becomes
  // "music/a.b/theme.ogg", and "music/theme.wav" becomes "music/theme.ogg".
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return name.substr(0, dot) + ".ogg";
  }
  return name + ".ogg";
}

}  // namespace

SoundManager::SoundManager(std::span<uint8_t> scratch) : scratch_(scratch) {}

SoundManager::~SoundManager() { Shutdown(); }

bool SoundManager::Open() {
  // nullptr asks for the default device. Failing here is not fatal, so the engine can run without
  // sound.
  device_ = alcOpenDevice(nullptr);
  if (!device_) {
    LogPrintf("Failed to alcOpenDevice\n");
    return false;
  }
  // Once a device has opened, failing to create or activate a context is fatal.
  context_ = alcCreateContext(device_, nullptr);
  if (!context_) QUIB_ERROR("Failed to alcCreateContext\n");
  if (!alcMakeContextCurrent(context_)) QUIB_ERROR("Failed to alcMakeContextCurrent\n");

  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  CheckOpenALError();
  alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  CheckOpenALError();
  // Places the listener at the origin facing +Y with +Z up: the first three values are the facing
  // direction, the last three the up direction.
  const ALfloat orientation[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // at, up
  alListenerfv(AL_ORIENTATION, orientation);
  CheckOpenALError();

  // Channels are prepared only after the context is current, and the manager is marked ready only
  // after that.
  for (SoundChannel& channel : effects_) channel.Prepare();
  for (SoundChannel& channel : music_) channel.Prepare();
  ready_ = true;
  return true;
}

void SoundManager::Shutdown() {
  for (SoundChannel& channel : effects_) channel.Destroy();
  for (SoundChannel& channel : music_) channel.Destroy();
  // Entries with buffer 0 were never decoded or were already released, so they have nothing to
  // delete.
  for (auto& [id, entry] : registry_) {
    if (entry.buffer != 0) {
      alDeleteBuffers(1, &entry.buffer);
      CheckOpenALError();
    }
  }
  registry_.clear();
  // The context is detached from the current thread before it is destroyed. Each handle is nulled,
  // so a second call, such as from the destructor, closes nothing twice.
  if (context_) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    context_ = nullptr;
  }
  if (device_) {
    alcCloseDevice(device_);
    device_ = nullptr;
  }
  ready_ = false;
}

void SoundManager::Execute(const SoundCommand& command) {
  if (!ready_) return;  // after a shutdown, whatever is still queued is dropped
  switch (command.type) {
    // Shutdown clears ready_, so any later commands in the same batch hit the early return above.
    case SoundCommandType::kShutdown:
      Shutdown();
      break;
    case SoundCommandType::kLoad:
      Load(command.name);
      break;
    case SoundCommandType::kRelease:
      Release(command.name);
      break;
    case SoundCommandType::kPause:
      Pause(command.flag);
      break;
    case SoundCommandType::kPlaySound:
      PlaySound(command.name, command.flag, command.value);
      break;
    case SoundCommandType::kStopSound:
      StopSound(command.name);
      break;
    case SoundCommandType::kPlayMusic:
      PlayMusic(command.name, command.flag, command.value);
      break;
    case SoundCommandType::kStopMusic:
      StopMusic(command.value);
      break;
    case SoundCommandType::kNothing:
      break;
    case SoundCommandType::kEffectsVolume:
      SetEffectsVolume(command.value);
      break;
    case SoundCommandType::kMusicVolume:
      SetMusicVolume(command.value);
      break;
  }
}

void SoundManager::Load(const std::string& pattern) {
  SearchResults results;
  TheStorage().SearchAll(pattern, results, true, true);
  size_t slash = pattern.rfind('/');
  std::string directory = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
  auto in_directory = [&](const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
  };
  for (const auto& [name, info] : results) {
    // Skipping names that start with '.' also keeps the recursion out of "." and "..".
    if (name.empty() || name[0] == '.') continue;
    if (info.size < 0) {
      Load(in_directory(name) + "/*");
      continue;
    }
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension != "ogg" && extension != "wav") continue;
    // Ids leave out the folder, so the same file name in two folders clashes; the first one
    // registered keeps the id.
    std::string id = name.substr(0, dot);
    if (registry_.contains(id)) {
      LogPrintf("Trying to add sound with already existing id '%s'", id.c_str());
      continue;
    }
    SoundEntry& entry = registry_[id];
    entry.id = id;
    entry.path = in_directory(name);
    // For example, a 100000-byte wav is below 133120 and gets decoded into a buffer, while a
    // 100000-byte ogg is at least 71680 and is streamed on every play.
    entry.streamed = extension == "ogg" ? info.size >= kStreamedOggBytes
                                        : info.size >= kStreamedWaveBytes;
  }
}

void SoundManager::Release(std::string_view pattern) {
  for (auto& [id, entry] : registry_) {
    // Frees only decoded, non-streamed buffers that no effect channel points at. The entry stays
    // registered, so the next PlaySound decodes it again.
    if (!ArchiveNameMatches(pattern, id)) continue;
    bool attached = false;
    for (const SoundChannel& channel : effects_) attached = attached || channel.sample == &entry;
    if (attached || entry.streamed || !entry.loaded) continue;
    alDeleteBuffers(1, &entry.buffer);
    CheckOpenALError();
    entry.buffer = 0;
    entry.loaded = false;
  }
}

void SoundManager::Pause(bool pause) {
  auto apply = [pause](SoundChannel& channel) {
    // Channels with no sound, or whose sound has stopped, are left alone, so resuming never
    // restarts a sound that had already ended.
    if (!channel.HasSound() || !channel.IsPlayingOrPaused()) return;
    if (pause) {
      alSourcePause(channel.source);
    } else {
      alSourcePlay(channel.source);
    }
    CheckOpenALError();
  };
  for (SoundChannel& channel : effects_) apply(channel);
  for (SoundChannel& channel : music_) apply(channel);
}

// Decodes the whole file through the scratch span into one vector and uploads it to the entry's
// buffer. The buffer is created only when the entry has none.
void SoundManager::DecodeIntoBuffer(SoundEntry& entry) {
  std::unique_ptr<QSoundStream> stream = CreateSoundStream(entry.path);
  stream->name = entry.id;
  // Read piece by piece up to the real end, so the decoded size never rests on a header.
  std::vector<uint8_t> decoded;
  for (;;) {
    size_t count = stream->Read(scratch_.data(), scratch_.size());
    if (count == 0) break;
    decoded.insert(decoded.end(), scratch_.begin(), scratch_.begin() + count);
  }
  if (entry.buffer == 0) {
    alGenBuffers(1, &entry.buffer);
    CheckOpenALError();
  }
  alBufferData(entry.buffer, static_cast<ALenum>(stream->format), decoded.data(),
               static_cast<ALsizei>(decoded.size()), stream->sample_rate);
  CheckOpenALError();
  stream->Close();
  entry.loaded = true;
}

void SoundManager::PlaySound(const std::string& id, bool loop, float volume) {
  auto found = registry_.find(id);
  if (found == registry_.end()) {
    Warn(__FILE__, __LINE__, "sound <%s> not found", id.c_str());
    return;
  }
  SoundEntry& entry = found->second;
  SoundChannel* channel = nullptr;
  // Takes the first channel that is empty or whose source has stopped. When every channel is busy,
  // the request is dropped without a warning.
  for (SoundChannel& candidate : effects_) {
    if (!candidate.HasSound() || !candidate.IsPlayingOrPaused()) {
      channel = &candidate;
      break;
    }
  }
  if (!channel) return;  // every effect channel is busy

  // The chosen channel is stopped first, even when idle, before its stream or sample is set.
  channel->Stop();
  if (entry.streamed) {
    channel->stream = CreateSoundStream(entry.path);
    channel->stream->name = id;
  } else {
    if (!entry.loaded) DecodeIntoBuffer(entry);
    channel->sample = &entry;
  }
  // A negative volume stands for full volume, 1.0.
  channel->volume = volume < 0.0f ? 1.0f : volume;
  channel->ApplyGain();
  // A stream loops by rewinding as it refills; a sample lets the source loop.
  channel->loop = loop;
  alSourcei(channel->source, AL_LOOPING, !entry.streamed && loop ? AL_TRUE : AL_FALSE);
  CheckOpenALError();
  channel->Start(scratch_);
}

void SoundManager::StopSound(std::string_view pattern) {
  std::string_view prefix = PrefixOf(pattern);
  for (SoundChannel& channel : effects_) {
    // Only sources that are actually playing are checked, so paused sounds are neither stopped
    // here nor reported by IsPlaying.
    if (!channel.HasSound() || channel.SourceState() != AL_PLAYING) continue;
    if (MatchesPrefix(channel, prefix)) channel.Stop();
  }
}

bool SoundManager::IsPlaying(std::string_view pattern) const {
  std::string_view prefix = PrefixOf(pattern);
  for (const SoundChannel& channel : effects_) {
    if (!channel.HasSound() || channel.SourceState() != AL_PLAYING) continue;
    if (MatchesPrefix(channel, prefix)) return true;
  }
  return false;
}

void SoundManager::PlayMusic(const std::string& name, bool loop, float volume) {
  std::string file = MusicFile(name);
  if (!TheStorage().Exists(file)) {
    Warn(__FILE__, __LINE__, "playMusic(\"%s\") failed", name.c_str());
    return;
  }
  SoundChannel& current = music_[current_music_];
  // Asking for the piece already on the current channel does not restart it; only volume and loop
  // change. A fade in progress is turned back toward full, and its elapsed time is mirrored: with
  // duration 1.0 and 0.3 elapsed, elapsed becomes 0.7.
  if (current.stream && current.stream->name == name) {
    if (current.fading) {
      float factor = current.FadeFactor();
      current.fade_from = factor;
      current.fade_to = 1.0f;
      current.fade_elapsed = current.fade_duration - current.fade_elapsed;
    }
    current.volume = volume;
    current.loop = loop;
    current.ApplyGain();
    return;
  }

  // Update reports the end of the piece to the sink only while this flag is set.
  music_playing_ = true;
  // The old piece fades out over the same crossfade time that the new one uses to fade in from 0
  // to 1.
  current.Fade(crossfade_time_);
  SoundChannel& next = music_[1 - current_music_];
  // The other channel may still be fading out an earlier piece: it ends now, so its
  // stream is closed before the new one takes its place.
  next.Stop();
  next.stream = CreateSoundStream(file);
  next.stream->name = name;
  next.volume = volume;
  next.fading = true;
  next.fade_from = 0.0f;
  next.fade_to = 1.0f;
  next.fade_duration = crossfade_time_;
  next.fade_elapsed = 0.0f;
  next.loop = loop;
  // Music is always streamed, so the source itself never loops; the loop field drives looping
  // instead.
  alSourcei(next.source, AL_LOOPING, AL_FALSE);
  CheckOpenALError();
  next.ApplyGain();
  next.Start(scratch_);
  // The new channel becomes current only after it starts, so the next PlayMusic fades this one and
  // uses the other.
  current_music_ = 1 - current_music_;
  music_name_ = name;
}

void SoundManager::StopMusic(float fade) {
  // Fades both channels, including one still fading out from a cross-fade. music_playing_ stays
  // set until Update finds the current channel idle.
  for (SoundChannel& channel : music_) channel.Fade(fade);
}

void SoundManager::SetEffectsVolume(float volume) {
  effects_volume_ = volume;
  for (SoundChannel& channel : effects_) {
    // Each channel keeps its own copy of the master volume, and its gain is applied again at once.
    channel.master = volume;
    channel.ApplyGain();
  }
}

void SoundManager::SetMusicVolume(float volume) {
  music_volume_ = volume;
  for (SoundChannel& channel : music_) {
    channel.master = volume;
    channel.ApplyGain();
  }
}

void SoundManager::Update(float dt) {
  if (!ready_) return;
  for (SoundChannel& channel : effects_) channel.Update(dt, scratch_);
  SoundChannel& current = music_[current_music_];
  // A music stopped at once is idle already; it is still reported by its name.
  std::string name = current.HasSound() ? current.SoundId() : music_name_;
  // The name was taken before this update, which may end the piece. Clearing music_playing_ on the
  // first idle pass makes the sink fire once per piece.
  bool busy = current.Update(dt, scratch_);
  if (music_playing_ && !busy) {
    music_playing_ = false;
    if (music_stopped_) music_stopped_(name);
  }
  // The outgoing channel is updated after the end check, so its fade-out never counts as the music
  // ending.
  music_[1 - current_music_].Update(dt, scratch_);
}

// Formats like printf into a fixed buffer, cut at kLogLineLimit characters, and queues the text
// for TakeWarnings instead of reporting it.
void SoundManager::Warn(const char* source_file, int line, const char* format, ...) {
  char text[kLogLineLimit + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  warnings_.push_back({source_file, line, text});
}

}  // namespace quib
