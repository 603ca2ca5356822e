/*
 * Picks the stream type for a path and maps channel counts and sample widths to OpenAL format
 * constants.
 */
#include "diag/log.h"
#include "sound/sound_stream.h"

#include "sound/sound_ogg.h"
#include "sound/sound_wave.h"

namespace quib {

unsigned SoundFormat(int channels, int bits) {
  // Any count other than 1 is treated as stereo, and any width other than 8 as 16 bits.
  if (channels == 1) return bits == 8 ? kFormatMono8 : kFormatMono16;
  return bits == 8 ? kFormatStereo8 : kFormatStereo16;
}

int QSoundStream::BytesPerFrame() const {
  // For example, stereo 16-bit gives 2 channels × 2 bytes = 4 bytes per frame.
  int bytes_per_sample = (format == kFormatMono8 || format == kFormatStereo8) ? 1 : 2;
  return channels * bytes_per_sample;
}

std::unique_ptr<QSoundStream> CreateSoundStream(const std::string& path) {
  std::unique_ptr<QSoundStream> stream;
  if (path.find(".ogg") != std::string::npos) {
    stream = std::make_unique<QOggStream>();
  } else if (path.find(".wav") != std::string::npos) {
    stream = std::make_unique<QWaveStream>();
  } else {
    QUIB_ERROR("Unknown sound format for \"%s\"", path.c_str());
  }
  // The path is stored before Open, because an Ogg stream's Rewind reopens the file from it.
  stream->path = path;
  stream->Open(path);
  return stream;
}

}  // namespace quib
