#include "diag/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/engine_config.h"
#include "base/posix_compat.h"
#include "diag/deferred_error.h"

namespace quib {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

namespace {

struct LogState {
  std::string file_path;
  // The log file, open from the first line written after LogSetFile until the path changes.
  int fd = -1;
  // The last line written to the file, and how many identical lines followed it unwritten.
  std::string last_line;
  long repeats = 0;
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

// Turns file logging off after a failed write, saying so once on stderr.
void FileFailed(LogState& state, int error) {
  std::fprintf(stderr, "Log: can't write %s (%s); file logging is off from now on.\n",
               state.file_path.c_str(), std::strerror(error));
  if (state.fd >= 0) ::close(state.fd);
  state.fd = -1;
  state.file_path.clear();
  state.last_line.clear();
  state.repeats = 0;
}

// One write of the whole text: the kernel keeps it even if the process dies right after.
void WriteToFile(LogState& state, std::string_view text) {
  if (state.fd < 0) {
    // O_NOFOLLOW: a link planted as log.txt is refused, not written through.
    state.fd = ::open(state.file_path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (state.fd < 0) {
      FileFailed(state, errno);
      return;
    }
  }
  if (!WriteAll(state.fd, text.data(), text.size())) FileFailed(state, errno);
}

// Writes the count of lines folded into the last one, if any.
void WriteRepeats(LogState& state) {
  if (state.repeats == 0) return;
  std::string note = "(the line above was repeated " + std::to_string(state.repeats) +
                     (state.repeats == 1 ? " more time)\n" : " more times)\n");
  state.repeats = 0;
  // The count line now stands between: an identical line after it is written in full.
  state.last_line.clear();
  WriteToFile(state, note);
}

// Appends one line to the log file. A line identical to the one before is not written but
// counted; the count is written as one line when a different line comes or the file is
// synced. Called with the log lock held.
void AppendToFile(LogState& state, std::string_view line) {
  if (state.file_path.empty() || line.empty()) return;
  if (line == state.last_line) {
    ++state.repeats;
    return;
  }
  WriteRepeats(state);
  if (state.file_path.empty()) return;
  state.last_line.assign(line);
  WriteToFile(state, line);
}

// Writes a pending count and flushes the file to the disk. Called with the log lock held.
void SyncFile(LogState& state) {
  if (state.file_path.empty()) return;
  WriteRepeats(state);
  if (state.fd >= 0 && ::fsync(state.fd) != 0 && errno != EINVAL) FileFailed(state, errno);
}

void CloseFile(LogState& state) {
  SyncFile(state);
  if (state.fd >= 0) ::close(state.fd);
  state.fd = -1;
  state.last_line.clear();
  state.repeats = 0;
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
  LogSync();
  if (g_config.dev_mode) ShowMessageBox("ERROR", text.c_str(), MessageBoxIcon::kError);
  throw ErrorException();
}

void LogSetFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(LogLock());
  CloseFile(State());
  State().file_path = path;
}

void LogSync() {
  std::lock_guard<std::mutex> guard(LogLock());
  SyncFile(State());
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
