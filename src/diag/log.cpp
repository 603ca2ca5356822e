#include "diag/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/engine_config.h"
#include "diag/deferred_error.h"

namespace quib {
namespace {

// Guards the log file, the stderr echo and the console sink, so lines from the main thread
// and the sound thread stay whole.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

struct LogState {
  std::string file_path;
  std::function<void(std::string_view)> console_sink;
  MessageBoxHandler message_box;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string FormatLimited(const char* format, va_list args) {
  char buffer[kLogLineLimit + 4];
  int written = std::vsnprintf(buffer, kLogLineLimit + 1, format, args);
  if (written < 0) return std::string();
  return std::string(buffer, std::min(static_cast<size_t>(written), kLogLineLimit));
}

std::string CutToLimit(std::string text) {
  if (text.size() > kLogLineLimit) text.resize(kLogLineLimit);
  return text;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Appends one line to the log file and syncs it, so the log survives a crash up to its last
// line. Called with the log lock held.
void AppendToFile(LogState& state, std::string_view line) {
  if (state.file_path.empty() || line.empty()) return;
  int fd = ::open(state.file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && WriteAll(fd, line.data(), line.size()) && ::fsync(fd) == 0;
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::fprintf(stderr, "Log: can't write %s (%s); file logging is off from now on.\n",
                 state.file_path.c_str(), std::strerror(error));
    state.file_path.clear();
  }
}

}  // namespace

void LogText(std::string_view text) {
  if (!g_config.create_log) return;
  std::string line(text.substr(0, kLogLineLimit));
  if (!line.empty() && line.back() != '\n') line.push_back('\n');

  LogState& state = State();
  std::lock_guard<std::mutex> guard(LogLock());
  AppendToFile(state, line);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  if (state.console_sink) state.console_sink(line);
}

void LogPrintf(const char* format, ...) {
  if (!g_config.create_log) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatLimited(format, args);
  va_end(args);
  LogText(text);
}

void ReportWarning(const char* source_file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatLimited(format, args);
  va_end(args);
  std::string text = CutToLimit("WARNING AT " + std::string(source_file) + " LINE " +
                                std::to_string(line) + ":\n" + message);
  LogText(text);
  if (g_config.dev_mode) ShowMessageBox("WARNING", text.c_str(), MessageBoxIcon::kInformation);
}

std::string FormatErrorText(const char* source_file, int line, std::string_view message) {
  std::string_view file(source_file);
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return CutToLimit("ERROR AT " + std::string(file) + ", LINE " + std::to_string(line) + ":\n" +
                    std::string(message));
}

void ReportError(const char* source_file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatLimited(format, args);
  va_end(args);
  ReportErrorText(FormatErrorText(source_file, line, message));
}

namespace {
thread_local bool t_fatal_errors_deferred = false;
}  // namespace

void DeferFatalErrorsOnThisThread(bool defer) { t_fatal_errors_deferred = defer; }

void ReportErrorText(std::string_view error_text) {
  std::string text(error_text);
  if (t_fatal_errors_deferred) throw DeferredErrorException(std::move(text));
  LogText("\n----------");
  LogText(text);
  // A fatal error always reaches stderr; with the log on, LogText has echoed it already.
  if (!g_config.create_log) {
    std::lock_guard<std::mutex> guard(LogLock());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
  if (g_config.dev_mode) ShowMessageBox("ERROR", text.c_str(), MessageBoxIcon::kError);
  throw ErrorException();
}

void LogSetFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(LogLock());
  State().file_path = path;
}

const std::string& LogFile() { return State().file_path; }

void LogSetConsoleSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> guard(LogLock());
  State().console_sink = std::move(sink);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { State().message_box = std::move(handler); }

void ShowMessageBox(const char* title, const char* text, MessageBoxIcon icon) {
  if (State().message_box) {
    State().message_box(title, text, icon);
    return;
  }
  std::lock_guard<std::mutex> guard(LogLock());
  std::fprintf(stderr, "[%s] %s\n", title, text);
  std::fflush(stderr);
}

}  // namespace quib
