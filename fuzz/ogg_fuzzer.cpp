// Ogg Vorbis sound files, decoded by the engine's stream, opened through storage as the sound thread opens them and read through, rewound
// once and read again.
#include "fuzz_support.h"
#include "sound/sound_ogg.h"

namespace {

// Reads at most a few hundred kilobytes: a long stream says nothing more about its header.
void ReadSome(quib::QSoundStream& stream) {
  static char buffer[16384];
  for (int piece = 0; piece < 32; ++piece) {
    size_t count = stream.Read(buffer, sizeof buffer);
    if (count > sizeof buffer) __builtin_trap();
    if (count == 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MountFiles({{"fuzz.ogg", std::string(quib::fuzz::AsText(data, size))}});
  quib::fuzz::Refusable([&] {
    quib::QOggStream stream;
    stream.Open("fuzz.ogg");
    ReadSome(stream);
    stream.Rewind();
    ReadSome(stream);
    stream.Close();
  });
  return 0;
}
