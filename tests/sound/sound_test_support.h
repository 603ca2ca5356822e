// Shared helpers of the sound tests: the fixture folder, a storage with test folders mounted,
// and OpenAL Soft's null backend.
#pragma once

#include <functional>
#include <string>

#include "storage/storage.h"

namespace quib::test {

// The folder make_sound_fixtures.sh filled at build time.
std::string SoundFixture(const std::string& name);

// Mounts directories as containers of the process-wide storage for one test and removes
// every container again at the end.
class MountedStorage {
 public:
  MountedStorage() = default;
  ~MountedStorage();
  MountedStorage(const MountedStorage&) = delete;
  MountedStorage& operator=(const MountedStorage&) = delete;
  void Mount(const std::string& directory);
};

// Selects OpenAL Soft's null backend (it plays in real time and writes nothing). Must run
// before the process opens its first device.
void UseNullAudioBackend();

// Calls poll until it answers true; false when that has not happened within a generous
// limit (for sound that plays in real time: the limit only stops a broken test).
bool WaitUntil(const std::function<bool()>& poll);

}  // namespace quib::test
