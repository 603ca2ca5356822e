// The crash handler on Windows: a structured exception filter that writes crash.dmp with
// MiniDumpWriteDump and starts the reporter beside the executable with CreateProcess. The
// reporter's command line is built from an argument vector, each argument quoted by the rules
// the C runtime parses it back with, so nothing in a path can add a parameter.
#include <windows.h>
#include <dbghelp.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/win32_text.h"
#include "diag/crash_handler.h"
#include "diag/crash_reporter_arguments.h"

namespace quib {
namespace {

// Everything the filter reads is prepared beforehand.
struct CrashState {
  bool installed = false;
  bool create_log = false;
  bool send_errors = true;
  std::wstring reporter_path;
  std::string product_code;
  std::string log_path;
  std::string dump_path;
  std::wstring dump_path_wide;
};

CrashState g_crash;
std::atomic<bool> g_filter_armed{true};
std::atomic<bool> g_dump_written{false};
std::atomic<bool> g_reporter_started{false};
std::terminate_handler g_previous_terminate = nullptr;

// Writes crash.dmp for the faulting thread (exception may be null: the calling thread).
void WriteDump(EXCEPTION_POINTERS* exception) {
  if (g_crash.dump_path_wide.empty()) return;
  // The old file goes first and the new one is created exclusively, readable by the user.
  DeleteFileW(g_crash.dump_path_wide.c_str());
  HANDLE file = CreateFileW(g_crash.dump_path_wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // skipped silently: the reporter gets no dump path
  MINIDUMP_EXCEPTION_INFORMATION info = {};
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  info.ClientPointers = FALSE;
  BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                   exception ? &info : nullptr, nullptr, nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
  if (written) g_dump_written.store(true);
}

// The filter: decides nothing else than whether a dump is written; the reporter always starts.
void CrashFilter(EXCEPTION_POINTERS* exception) {
  if (!g_crash.create_log) return;
  if (!g_filter_armed.exchange(false)) return;
  WriteDump(exception);
}

void LaunchReporter() {
  if (g_reporter_started.exchange(true)) return;
  if (g_crash.reporter_path.empty() || GetFileAttributesW(g_crash.reporter_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  const char* arguments[3] = {};
  size_t count = SelectReporterArguments(g_crash.create_log, g_crash.send_errors, g_dump_written.load(),
                                         g_crash.product_code.c_str(), g_crash.log_path.c_str(),
                                         g_crash.dump_path.c_str(), arguments);
  std::wstring command_line = QuoteWindowsArgument(g_crash.reporter_path);
  for (size_t i = 0; i < count; ++i) command_line += L" " + QuoteWindowsArgument(WidenUtf8(arguments[i]));
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(g_crash.reporter_path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  CrashFilter(exception);
  LaunchReporter();
  return EXCEPTION_EXECUTE_HANDLER;  // the process ends with the exception's code
}

void OnTerminate() {
  CrashFilter(nullptr);
  LaunchReporter();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

std::wstring QuoteWindowsArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they are literal.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote are doubled.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

void InstallCrashHandler(const std::string& reporter_path) {
  g_crash.reporter_path = WidenUtf8(reporter_path);
  if (g_crash.installed) return;
  g_crash.installed = true;
  // No system error box: the engine's own reporter takes over.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  g_previous_terminate = std::set_terminate(OnTerminate);
}

void SetCrashSettings(const CrashSettings& settings) {
  g_crash.create_log = settings.create_log;
  g_crash.send_errors = settings.send_errors;
  g_crash.product_code = settings.product_code;
  g_crash.log_path = settings.log_path;
  g_crash.dump_path = settings.dump_path;
  g_crash.dump_path_wide = WidenUtf8(settings.dump_path);
}

void HandleFatalReport() {
  CrashFilter(nullptr);
  LaunchReporter();
}

std::string CrashReporterPathBesideExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::string();
  return NarrowToUtf8(path.substr(0, slash + 1)) + kCrashReporterName;
}

}  // namespace quib
