// Ogg Vorbis sound files, decoded by the engine's stream.
#include "sound/sound_ogg.h"
#include "sound_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::FuzzSoundStream<quib::QOggStream>(data, size, "fuzz.ogg");
  return 0;
}
