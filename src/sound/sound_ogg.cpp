#include "sound/sound_ogg.h"

#include <climits>

#include "diag/log.h"
#include "sound/vorbis_header_check.h"

// Debian's libstb holds the decoder's compiled code: only the declarations are wanted here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace quib {

QOggStream::~QOggStream() { Close(); }

void QOggStream::Open(const std::string& file_path) {
  file_ = SoundFileReader::Open(file_path);
  if (!file_) QUIB_ERROR("OggStream(\"%s\") failed: fopen failed", file_path.c_str());
  if (!VorbisHeadersValid(*file_)) {
    QUIB_ERROR("OggStream(\"%s\") failed: %d", file_path.c_str(), VORBIS_invalid_setup);
  }

  // The decoder reads the section from the current position to the end of the file.
  int error = VORBIS__no_error;
  size_t length = file_->Size() - file_->Tell();
  if (length > static_cast<size_t>(INT_MAX)) length = INT_MAX;
  if (std::FILE* file = file_->file()) {
    decoder_ = stb_vorbis_open_file_section(file, 0, &error, nullptr,
                                            static_cast<unsigned>(length));
  } else {
    decoder_ = stb_vorbis_open_memory(file_->memory() + file_->Tell(), static_cast<int>(length),
                                      &error, nullptr);
  }
  if (!decoder_) QUIB_ERROR("OggStream(\"%s\") failed: %d", file_path.c_str(), error);

  stb_vorbis_info info = stb_vorbis_get_info(decoder_);
  if (info.channels < 1 || info.sample_rate < 1 || info.sample_rate > INT_MAX) {
    Close();
    QUIB_ERROR("OggStream(\"%s\") failed: %d", file_path.c_str(), VORBIS_invalid_first_page);
  }
  // More than two channels are delivered as stereo, and counted so.
  channels = info.channels > 2 ? 2 : info.channels;
  sample_rate = static_cast<int>(info.sample_rate);
  format = SoundFormat(channels, 16);
  frames = stb_vorbis_stream_length_in_samples(decoder_);
  total_bytes = frames * channels * 2;
  duration = static_cast<float>(static_cast<double>(frames) / sample_rate);
}

void QOggStream::Close() {
  if (decoder_) stb_vorbis_close(decoder_);
  decoder_ = nullptr;
  file_.reset();
}

size_t QOggStream::Read(void* buffer, size_t byte_count) {
  if (!decoder_) return 0;
  // Whole frames only, and never more values than the buffer holds.
  size_t frame_count = byte_count / (2 * static_cast<size_t>(channels));
  if (frame_count > static_cast<size_t>(INT_MAX / 2 / channels)) {
    frame_count = static_cast<size_t>(INT_MAX / 2 / channels);
  }
  if (frame_count == 0) return 0;
  int decoded = stb_vorbis_get_samples_short_interleaved(
      decoder_, channels, static_cast<short*>(buffer), static_cast<int>(frame_count) * channels);
  return static_cast<size_t>(decoded) * static_cast<size_t>(channels) * 2;
}

void QOggStream::Rewind() {
  if (!decoder_) return;
  stb_vorbis_seek_start(decoder_);
  // Reading the error also clears it.
  if (stb_vorbis_get_error(decoder_) != VORBIS_missing_capture_pattern) return;
  LogPrintf("VORBIS_missing_capture_pattern in %s", name.c_str());
  // A fresh decoder on the same file takes the place of the lost one.
  std::string kept_name = name;
  std::string kept_path = path;
  Close();
  Open(kept_path);
  name = kept_name;
}

}  // namespace quib
