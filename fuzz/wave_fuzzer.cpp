// WAV files (the canonical header, then the PCM data).
#include "sound/sound_wave.h"
#include "sound_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::FuzzSoundStream<quib::QWaveStream>(data, size, "fuzz.wav");
  return 0;
}
