// Uncompressed WAV files as a sound stream.
//
// The accepted layout is the canonical 44-byte header: "RIFF", "WAVE", a "fmt " chunk of PCM
// with one or two channels of 8 or 16 bits, and the "data" chunk right after it. The data
// size the header states is cut to what the file holds and to whole frames, so a damaged
// header can neither ask for more than the file nor hand half a frame to the device.
#pragma once

#include <memory>

#include "sound/sound_file_reader.h"
#include "sound/sound_stream.h"

namespace quib {

class QWaveStream final : public QSoundStream {
 public:
  ~QWaveStream() override;
  void Open(const std::string& file_path) override;
  void Close() override;
  size_t Read(void* buffer, size_t byte_count) override;
  void Rewind() override;

 private:
  std::unique_ptr<SoundFileReader> file_;
  size_t data_start_ = 0;
  size_t data_end_ = 0;
  std::string file_path_;
};

}  // namespace quib
