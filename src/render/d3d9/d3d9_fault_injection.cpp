/*
 * Turns environment variables into injected device loss, device-creation failures and a software
 * thread count, kept in file-level counters. The backend's init calls ReadD3D9FaultEnvironment
 * before creating a device; present then counts through CountPresentForInjectedLoss, and each
 * creation attempt through TakeInjectedCreationFailure. The creation failure count goes both to
 * the software device and to this file's own counter.
 */
#include "render/d3d9/d3d9_fault_injection.h"

#include <cstdlib>

#include "diag/log.h"
#include "render/cpu_device/cpu_device.h"

namespace quib {
namespace {

// 0 means no injected loss; otherwise the present number that reports loss.
int g_lose_at_present = 0;
int g_presents = 0;
int g_creation_failures = 0;

// A positive count from the environment, else 0.
int PositiveVariable(const char* name) {
  // Unset or empty gives 0 silently; only malformed values are logged.
  const char* text = std::getenv(name);
  if (!text || !*text) return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // Trailing text ("12abc"), zero, negatives and values above one million are rejected; strtol
  // accepts leading spaces.
  if (*end != '\0' || value <= 0 || value > 1000000) {
    LogPrintf("Direct3D: ignoring %s=\"%s\" (a positive number is expected)", name, text);
    return 0;
  }
  return int(value);
}

}  // namespace

void ReadD3D9FaultEnvironment() {
  static bool read = false;
  if (read) return;
  read = true;
  g_lose_at_present = PositiveVariable("QUIB_INJECT_DEVICE_LOSS");
  if (g_lose_at_present > 0) LogPrintf("Direct3D: the device will be lost at present %d", g_lose_at_present);
  if (int failures = PositiveVariable("QUIB_INJECT_DEVICE_FAILURES")) {
    LogPrintf("Direct3D: the next %d device creations will fail", failures);
    // The software device fails its own creations; the system device's are counted here.
    cpu::InjectCreationFailures(failures);
    g_creation_failures = failures;
  }
  if (int threads = PositiveVariable("QUIB_DEVICE_THREADS")) {
    // The message reports 1 or 2 threads, while the count itself is passed on as given.
    LogPrintf("Direct3D: the software device draws with %d thread%s", threads >= 2 ? 2 : 1, threads >= 2 ? "s" : "");
    cpu::SetDefaultDeviceThreads(threads);
  }
}

bool CountPresentForInjectedLoss() {
  ++g_presents;
  // Equality, not >=, makes the injected loss happen once, at exactly the N-th present.
  return g_lose_at_present > 0 && g_presents == g_lose_at_present;
}

bool TakeInjectedCreationFailure() {
  if (g_creation_failures <= 0) return false;
  // Each call consumes one failure, so N failures affect the first N creation attempts.
  --g_creation_failures;
  return true;
}

}  // namespace quib
