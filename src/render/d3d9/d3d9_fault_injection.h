// Device loss and device-creation failure on demand, for trying the re-creation path by hand:
//   QUIB_INJECT_DEVICE_LOSS=N      the device reports itself lost at the N-th present (once)
//   QUIB_INJECT_DEVICE_FAILURES=N  the first N device creations fail
// Tests use the device's own hooks (cpu::InjectDeviceLoss, cpu::InjectCreationFailures).
// For measurements, the software device's thread count:
//   QUIB_DEVICE_THREADS=1|2        threads each device draws with (default: 2 on two cores)
#pragma once

namespace quib {

// Reads the variables once per process; later calls do nothing.
void ReadD3D9FaultEnvironment();
// Counts a present; true when this is the one QUIB_INJECT_DEVICE_LOSS names.
bool CountPresentForInjectedLoss();
// For the system device (Windows): true while QUIB_INJECT_DEVICE_FAILURES has failures left,
// counting this one.
bool TakeInjectedCreationFailure();

}  // namespace quib
