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

// Hands the configuration's crash settings and the log path to the crash handler; the dump
// path only once start-up has succeeded (before that no dump can be written).
void UpdateCrashSettings(bool dump_path_known);

}  // namespace quib
