// The commands the main thread posts to the sound thread.
#pragma once

#include <string>

namespace quib {

enum class SoundCommandType : int {
  kShutdown = 1,
  kLoad = 2,           // name = folder pattern
  kRelease = 3,        // name = id pattern
  kPause = 4,          // flag: true pauses, false resumes
  kPlaySound = 5,      // name = id, flag = loop, value = volume
  kStopSound = 6,      // name = id prefix pattern
  kPlayMusic = 7,      // name, flag = loop, value = volume
  kStopMusic = 8,      // value = fade time
  kNothing = 9,
  kEffectsVolume = 10,  // value
  kMusicVolume = 11,    // value
};

struct SoundCommand {
  SoundCommandType type = SoundCommandType::kNothing;
  std::string name;
  bool flag = false;
  float value = 0.0f;
};

}  // namespace quib
