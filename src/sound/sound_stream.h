// Decoded sound in pieces: the stream type the sound manager reads every sound through.
//
// A stream delivers 8-bit unsigned or 16-bit signed PCM, interleaved, in whole sample frames,
// and can rewind to its first frame. QWaveStream reads uncompressed WAV files, QOggStream
// decodes Ogg Vorbis. Every open failure is fatal (ReportError); reads never fail,
// they only deliver fewer bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quib {

// OpenAL's PCM format constants.
inline constexpr unsigned kFormatMono8 = 0x1100;
inline constexpr unsigned kFormatMono16 = 0x1101;
inline constexpr unsigned kFormatStereo8 = 0x1102;
inline constexpr unsigned kFormatStereo16 = 0x1103;

// The format constant for a channel count (1 or 2) and sample width (8 or 16 bits).
unsigned SoundFormat(int channels, int bits);

class QSoundStream {
 public:
  QSoundStream() = default;
  QSoundStream(const QSoundStream&) = delete;
  QSoundStream& operator=(const QSoundStream&) = delete;

  // Reads the file's header and fills the fields below.
  virtual void Open(const std::string& file_path) = 0;
  // Releases the file or decoder.
  virtual void Close() = 0;
  // Copies up to byte_count bytes of whole frames into buffer; 0 at the end.
  virtual size_t Read(void* buffer, size_t byte_count) = 0;
  // The next Read starts at the first frame.
  virtual void Rewind() = 0;
  virtual ~QSoundStream() = default;

  // Bytes of one sample frame of the delivered data.
  int BytesPerFrame() const;

  int channels = 0;
  int sample_rate = 0;
  unsigned format = 0;
  std::string name;  // the sound id or music name the manager plays with it
  float duration = 0.0f;
  int64_t frames = 0;
  int64_t total_bytes = 0;
  std::string path;
};

// A new open stream for path: Ogg Vorbis when the path holds ".ogg" anywhere, else WAV when
// it holds ".wav" (both case-sensitive, in that order); anything else is fatal.
std::unique_ptr<QSoundStream> CreateSoundStream(const std::string& path);

}  // namespace quib
