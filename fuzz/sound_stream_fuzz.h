// The shared body of the sound-stream harnesses: the input is mounted as one file, opened
// through storage as the sound thread opens it, read through, rewound once and read again.
#pragma once

#include <string>

#include "fuzz_support.h"
#include "sound/sound_stream.h"

namespace quib::fuzz {

// Reads at most a few hundred kilobytes: a long stream says nothing more about its header.
inline void ReadSome(QSoundStream& stream) {
  static char buffer[16384];
  for (int piece = 0; piece < 32; ++piece) {
    size_t count = stream.Read(buffer, sizeof buffer);
    if (count > sizeof buffer) __builtin_trap();
    if (count == 0) break;
  }
}

template <typename Stream>
void FuzzSoundStream(const uint8_t* data, size_t size, const char* name) {
  MountFiles({{name, std::string(AsText(data, size))}});
  Refusable([&] {
    Stream stream;
    stream.Open(name);
    ReadSome(stream);
    stream.Rewind();
    ReadSome(stream);
    stream.Close();
  });
}

}  // namespace quib::fuzz
