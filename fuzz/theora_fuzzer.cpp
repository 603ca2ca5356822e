// Theora videos: the Ogg pages, Theora and Vorbis headers read when a clip opens, then a few
// pictures decoded, from a byte source in memory.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "video/theora_data_source.h"
#include "video/theora_exception.h"
#include "video/theora_video_clip.h"

namespace {

class MemorySource final : public quib::TheoraDataSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int read(void* buffer, int count) override {
    size_t take = std::min(static_cast<size_t>(std::max(count, 0)), size_ - position_);
    if (take) std::memcpy(buffer, data_ + position_, take);
    position_ += take;
    return static_cast<int>(take);
  }
  std::string description() override { return "fuzz.ogv"; }
  void seek(uint64_t position) override { position_ = std::min<uint64_t>(position, size_); }
  uint64_t size() override { return size_; }
  uint64_t tell() override { return position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    try {
      // A short frame queue: the engine's default of 32 pictures says nothing more here.
      quib::TheoraVideoClip clip(std::make_unique<MemorySource>(data, size), 4);
      for (int step = 0; step < 16; ++step) {
        clip.update(1.0f / 30);
        clip.decodeNextFrame();
        if (clip.getNextFrame()) clip.popFrame();
      }
    } catch (const quib::TheoraGenericException&) {
    }
  });
  return 0;
}
