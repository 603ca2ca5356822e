// The engine log, warnings and fatal errors.
//
// LogPrintf writes one line to log.txt in the writable directory (when create_log is on) and
// to stderr, which stands for the debugger output. ReportWarning logs a warning with its
// source location; ReportError logs a fatal error and throws ErrorException, which only the
// entry point catches: the process then ends with a non-zero status.
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace quib {

// Thrown by ReportError after the error has been reported. Carries no data.
class ErrorException : public std::exception {
 public:
  const char* what() const noexcept override { return "quib fatal error"; }
};

// Longest formatted text of one log line, warning or error, before the newline.
inline constexpr size_t kLogLineLimit = 1020;

void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs text as it is (no formatting), with the same cut and newline rules as LogPrintf.
void LogText(std::string_view text);

void ReportWarning(const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ReportError(const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Reports an error text that FormatErrorText made (possibly on another thread) the way
// ReportError does, and throws ErrorException.
[[noreturn]] void ReportErrorText(std::string_view text);

// The text ReportError shows and logs, without reporting it (for callers that must end
// the process another way, such as a thread that is not the main one).
std::string FormatErrorText(const char* source_file, int line, std::string_view message);

// Where log lines go. The file stays open and each line reaches it with one write, which
// the kernel keeps even if the process dies; it is flushed to the disk by LogSync, before
// every fatal report, and when the path changes (an empty path turns the file off: the
// shutdown does that). A line identical to the one before it is not written again: the run
// of repeats becomes one line "(the line above was repeated N more times)". A log.txt that
// is a symbolic link is not written through. If the file cannot be written, file logging is
// turned off and stderr says so once; the engine goes on.
void LogSetFile(const std::string& path);
// Writes a pending repeat count and flushes the log file to the disk.
void LogSync();
const std::string& LogFile();

// Guards the log file, the stderr echo and the console sink, so lines from the main thread
// and the sound thread stay whole; it also guards the developer console's output list.
std::mutex& LogLock();

// Receives every logged line, called with the log's lock held (the developer console's
// output list).
void LogSetConsoleSink(std::function<void(std::string_view)> sink);

enum class MessageBoxIcon { kInformation, kWarning, kError };
// Shows a message box and waits for the user; the platform layer installs it. Without one,
// the box's title and text go to stderr.
using MessageBoxHandler = std::function<void(const char* title, const char* text, MessageBoxIcon)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const char* title, const char* text, MessageBoxIcon icon);

}  // namespace quib

// Report with the caller's source location.
#define QUIB_WARNING(...) ::quib::ReportWarning(__FILE__, __LINE__, __VA_ARGS__)
#define QUIB_ERROR(...) ::quib::ReportError(__FILE__, __LINE__, __VA_ARGS__)
