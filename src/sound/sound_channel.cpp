#include "sound/sound_channel.h"

#include <algorithm>

#include "diag/log.h"

namespace quib {
namespace {

const std::string kNoId;

}  // namespace

void CheckOpenALError() {
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) LogPrintf("OpenAL error was raised (%d)", error);
}

void SoundChannel::Prepare() {
  if (ready) QUIB_ERROR("INITIALIZED");
  alGenBuffers(2, stream_buffers);
  CheckOpenALError();
  alGenSources(1, &source);
  CheckOpenALError();
  const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
  alSourcefv(source, AL_POSITION, zero);
  CheckOpenALError();
  alSourcefv(source, AL_VELOCITY, zero);
  CheckOpenALError();
  alSourcefv(source, AL_DIRECTION, zero);
  CheckOpenALError();
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  CheckOpenALError();
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  CheckOpenALError();
  volume = 1.0f;
  master = 1.0f;
  fading = false;
  loop = false;
  ready = true;
}

void SoundChannel::Destroy() {
  if (!ready) return;
  Stop();
  alDeleteSources(1, &source);
  CheckOpenALError();
  alDeleteBuffers(2, stream_buffers);
  CheckOpenALError();
  source = 0;
  stream_buffers[0] = stream_buffers[1] = 0;
  ready = false;
}

const std::string& SoundChannel::SoundId() const {
  if (stream) return stream->name;
  if (sample) return sample->id;
  return kNoId;
}

ALint SoundChannel::SourceState() const {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  CheckOpenALError();
  return state;
}

bool SoundChannel::IsPlayingOrPaused() const {
  ALint state = SourceState();
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool SoundChannel::Fill(ALuint buffer, std::span<uint8_t> scratch) {
  const size_t wanted = std::min(scratch.size(), kStreamBufferBytes);
  const size_t frame_bytes = static_cast<size_t>(stream->BytesPerFrame());
  size_t filled = stream->Read(scratch.data(), wanted);
  filled -= filled % frame_bytes;
  // A looping stream starts again as often as the buffer needs (a sound shorter than one
  // buffer repeats within it); an empty one stops the search.
  while (loop && filled < wanted) {
    stream->Rewind();
    size_t more = stream->Read(scratch.data() + filled, wanted - filled);
    more -= more % frame_bytes;
    if (more == 0) break;
    filled += more;
  }
  if (filled == 0) return false;
  alBufferData(buffer, static_cast<ALenum>(stream->format), scratch.data(),
               static_cast<ALsizei>(filled), stream->sample_rate);
  CheckOpenALError();
  return true;
}

void SoundChannel::Start(std::span<uint8_t> scratch) {
  if (SourceState() == AL_PLAYING) return;
  if (stream) {
    alSourcei(source, AL_BUFFER, 0);
    CheckOpenALError();
    if (!Fill(stream_buffers[0], scratch)) return;
    // A sound that fits in one buffer plays from that buffer alone.
    ALsizei queued = Fill(stream_buffers[1], scratch) ? 2 : 1;
    alSourceQueueBuffers(source, queued, stream_buffers);
    CheckOpenALError();
  } else if (sample) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
    CheckOpenALError();
  }
  alSourcePlay(source);
  CheckOpenALError();
}

void SoundChannel::Stop() {
  alSourceStop(source);
  CheckOpenALError();
  if (stream) {
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    CheckOpenALError();
    for (ALint i = 0; i < queued; ++i) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source, 1, &buffer);
      CheckOpenALError();
    }
    stream.reset();
  }
  // The sample's buffer leaves the source too, so a release may delete it.
  alSourcei(source, AL_BUFFER, 0);
  CheckOpenALError();
  sample = nullptr;
}

void SoundChannel::Fade(float t) {
  if (t < 0.0f) t = 1.0f;
  if (t == 0.0f) {
    Stop();
    return;
  }
  if (fading) {
    if (fade_to == 0.0f) return;
    // The fade turns round and now ends at 0, also when it was rising from a level above 0
    // (a music played again while it faded out), so the channel always stops.
    fade_from = fade_to;
    fade_to = 0.0f;
    fade_elapsed = fade_duration - fade_elapsed;
    return;
  }
  fading = true;
  fade_from = 1.0f;
  fade_to = 0.0f;
  fade_duration = t;
  fade_elapsed = 0.0f;
}

float SoundChannel::FadeFactor() const {
  if (!fading) return 1.0f;
  return fade_from + (fade_elapsed / fade_duration) * (fade_to - fade_from);
}

void SoundChannel::ApplyGain() {
  alSourcef(source, AL_GAIN, volume * master * FadeFactor());
  CheckOpenALError();
}

bool SoundChannel::Update(float dt, std::span<uint8_t> scratch) {
  if (!HasSound()) return false;
  if (fading) {
    fade_elapsed += dt;
    bool ended = fade_elapsed >= fade_duration;
    if (ended) {
      fade_elapsed = fade_duration;
      if (fade_to == 0.0f) {
        fading = false;
        Stop();
        return false;
      }
    }
    ApplyGain();
    if (ended) fading = false;
  }
  if (stream) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    CheckOpenALError();
    for (ALint i = 0; i < processed; ++i) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source, 1, &buffer);
      CheckOpenALError();
      if (Fill(buffer, scratch)) {
        alSourceQueueBuffers(source, 1, &buffer);
        CheckOpenALError();
      }
    }
  }
  ALint state = SourceState();
  if (state == AL_STOPPED && stream) {
    // A source that ran dry before the thread came round (a late wake on a busy machine)
    // goes on with the buffers just refilled instead of ending the sound early.
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    CheckOpenALError();
    if (queued > 0) {
      alSourcePlay(source);
      CheckOpenALError();
      return true;
    }
  }
  if (state != AL_PLAYING && state != AL_PAUSED) {
    Stop();
    return false;
  }
  return true;
}

}  // namespace quib
