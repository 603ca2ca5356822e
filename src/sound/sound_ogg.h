// Ogg Vorbis files as a sound stream, decoded by stb_vorbis to signed 16-bit PCM.
//
// Streams of more than two channels are mixed down to stereo by the decoder, so every count
// (frames, bytes, what Read returns) is in delivered frames of one or two channels.
#pragma once

#include <memory>

#include "sound/sound_file_reader.h"
#include "sound/sound_stream.h"

struct stb_vorbis;

namespace quib {

class QOggStream final : public QSoundStream {
 public:
  ~QOggStream() override;
  void Open(const std::string& file_path) override;
  void Close() override;
  size_t Read(void* buffer, size_t byte_count) override;
  void Rewind() override;

 private:
  std::unique_ptr<SoundFileReader> file_;
  stb_vorbis* decoder_ = nullptr;
};

}  // namespace quib
