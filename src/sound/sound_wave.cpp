/*
 * Reads a canonical PCM WAV file as a sound stream. Open checks the 36-byte RIFF/fmt header and
 * the 8-byte data chunk header that must follow it. It then fills the base stream's channel, rate,
 * format and length fields and records the byte range of the samples. Read hands out whole frames
 * from that range only, and Rewind seeks back to its start, so both depend on Open having run
 * first.
 */
#include "diag/log.h"
#include "sound/sound_wave.h"

#include <algorithm>
#include <cstring>


namespace quib {
namespace {

// Fields are little-endian, so the bytes 0x34 0x12 give 0x1234.
uint16_t ReadU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t ReadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool HasTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

}  // namespace

QWaveStream::~QWaveStream() { Close(); }

void QWaveStream::Open(const std::string& wave_path) {
  if (file_) QUIB_ERROR("wave already open");
  file_path_ = wave_path;
  file_ = SoundFileReader::Open(wave_path);
  if (!file_) QUIB_ERROR("WaveStream(\"%s\") failed: fopen failed", wave_path.c_str());

  uint8_t header[36];
  // A file shorter than the fixed header is reported before any of its fields is read.
  if (file_->Read(header, sizeof header) < sizeof header) QUIB_ERROR("Wrong wave file");
  uint16_t audio_format = ReadU16(header + 20);
  uint16_t channel_count = ReadU16(header + 22);
  uint32_t rate = ReadU32(header + 24);
  uint16_t bits = ReadU16(header + 34);
  // A rate of 0 would make every duration a division by zero and no device accepts it.
  if (!HasTag(header, "RIFF") || !HasTag(header + 8, "WAVE") || !HasTag(header + 12, "fmt ") ||
      audio_format != 1 || (channel_count != 1 && channel_count != 2) ||
      (bits != 8 && bits != 16) || rate == 0 || rate > 0x7fffffff) {
    QUIB_ERROR("Incompatible wave format");
  }

  uint8_t data_header[8];
  if (file_->Read(data_header, sizeof data_header) < sizeof data_header ||
      !HasTag(data_header, "data")) {
    QUIB_ERROR("Wrong wave data");
  }

  channels = channel_count;
  sample_rate = static_cast<int>(rate);
  format = SoundFormat(channels, bits);
  const size_t bytes_per_frame = static_cast<size_t>(BytesPerFrame());
  // The stated size is trusted only as far as the file reaches, in whole frames.
  size_t data_size = std::min<size_t>(ReadU32(data_header + 4), file_->Size() - file_->Tell());
  // With 4 bytes per frame, 802 bytes become 800, that is 200 frames.
  data_size -= data_size % bytes_per_frame;
  data_start_ = file_->Tell();
  data_end_ = data_start_ + data_size;
  total_bytes = static_cast<int64_t>(data_size);
  frames = static_cast<int64_t>(data_size / bytes_per_frame);
  // A frame count of 88200 at 44100 Hz gives 2.0 seconds.
  duration = static_cast<float>(static_cast<double>(frames) / sample_rate);
}

void QWaveStream::Close() { file_.reset(); }

size_t QWaveStream::Read(void* buffer, size_t byte_count) {
  if (!file_) return 0;
  size_t position = file_->Tell();
  // Unsigned subtraction would wrap if the position were past data_end_, so that case counts as
  // nothing left.
  size_t left = position < data_end_ ? data_end_ - position : 0;
  size_t count = std::min(byte_count, left);
  // Each read stays frame-aligned: asking for 1023 bytes of 4-byte frames reads at most 1020.
  count -= count % static_cast<size_t>(BytesPerFrame());
  return file_->Read(buffer, count);
}

void QWaveStream::Rewind() {
  // data_start_ is the position right after the data chunk header, so the next Read starts at the
  // first sample.
  if (file_) file_->Seek(data_start_);
}

}  // namespace quib
