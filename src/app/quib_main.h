// Engine start-up and shutdown.
#pragma once

#include <string>

namespace quib {

// Brings every subsystem up in its fixed order. False means the engine must not run
// (another instance is running); nothing has been logged then.
bool QuibInit();
// Releases every subsystem in its fixed order; safe after a QuibInit that returned false.
void QuibShutdown();

// The writable container's crash dump path ("crash.dmp" alone when there is none).
std::string CrashDumpPath();

}  // namespace quib
