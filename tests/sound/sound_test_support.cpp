/*
 * Implements the sound test helpers: fixture paths under QUIB_SOUND_FIXTURES, folders mounted into
 * the process-wide storage and shut down with it, the null OpenAL Soft driver picked through the
 * environment, and polling.
 */
#include "sound_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quib::test {

std::string SoundFixture(const std::string& name) {
  return std::string(QUIB_SOUND_FIXTURES) + "/" + name;
}

MountedStorage::~MountedStorage() { TheStorage().Shutdown(); }

void MountedStorage::Mount(const std::string& directory) {
  TheStorage().AddFileSystemContainer(directory, false);
}

void UseNullAudioBackend() { ::setenv("ALSOFT_DRIVERS", "null", 1); }

bool WaitUntil(const std::function<bool()>& poll) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 10 ms. A poll that is already true returns at once, before the 30 s deadline is
  // checked.
  while (!poll()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace quib::test
