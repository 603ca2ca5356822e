// The crash handler: how the process ends after a processor fault, an uncaught exception or a
// fatal report that reached the entry point.
//
// Faults are caught by signal handlers that run on their own stack. The handler writes
// crash.dmp into the writable directory with async-signal-safe calls only (everything it needs
// is prepared beforehand: the path, the reporter's arguments and the module map read at
// start), then starts the external crash reporter beside the executable by argument vector and
// lets the signal take its default action. The dump holds the signal, the faulting address,
// the registers, the raw stack addresses and the module map; turning it into a backtrace with
// names happens afterwards, outside the dying process (tools/quib-symbolize, see
// docs/crash_reports.md).
//
// On Windows a structured exception filter takes the signals' place and crash.dmp is a
// minidump (MiniDumpWriteDump); the reporter is started with CreateProcess.
#pragma once

#include <string>
#include <vector>

namespace quib {

// The reporter program looked for beside the executable.
inline constexpr const char* kCrashReporterName = "faultpost.exe";

struct CrashSettings {
  bool create_log = false;   // dumps and reports only when on
  bool send_errors = true;   // false: the reporter is told to stay local
  std::string product_code;
  std::string log_path;
  std::string dump_path;     // empty: no dump can be written yet
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack
// and the terminate handler, and reads the module map. reporter_path is the absolute path of
// the reporter program; a missing program is skipped when the time comes.
void InstallCrashHandler(const std::string& reporter_path);

// Takes the settings the handler uses from now on and reads the module map again (libraries
// loaded since are then named in a dump). Paths longer than the handler's buffers are dropped.
void SetCrashSettings(const CrashSettings& settings);

// The fatal report path of the entry point: writes the dump of the current thread and starts
// the reporter (each at most once per process). The caller then ends the process.
void HandleFatalReport();

// The reporter's arguments (without the program name) for the settings, by the first rule that
// holds: log off gives LOCAL; reports kept local give LOCAL and the log path; otherwise the
// product code, the log path and, when a dump was written, the dump path.
std::vector<std::string> CrashReporterArguments(const CrashSettings& settings, bool dump_written);

// kCrashReporterName in the directory of the running executable; empty when unknown.
std::string CrashReporterPathBesideExecutable();

#ifdef _WIN32
// One argument of a Windows command line, quoted so that the C runtime's parser gives it back
// unchanged (only when it needs quotes).
std::wstring QuoteWindowsArgument(const std::wstring& argument);
#endif

}  // namespace quib
