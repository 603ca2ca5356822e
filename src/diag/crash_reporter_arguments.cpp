/*
 * Picks the crash reporter's arguments by three ordered rules. The pointer-filling function
 * allocates nothing, so the fault handlers can call it with strings prepared beforehand; the
 * wrapper makes the same choice and returns it as strings.
 */
#include "diag/crash_reporter_arguments.h"

#include "diag/crash_handler.h"

namespace quib {

// The reporter's parameters by the first rule that holds; fills out and returns the count.
size_t SelectReporterArguments(bool create_log, bool send_errors, bool dump_written,
                               const char* product_code, const char* log_path,
                               const char* dump_path, const char* out[3]) {
  if (!create_log) {
    out[0] = "LOCAL";
    return 1;
  }
  if (!send_errors) {
    out[0] = "LOCAL";
    out[1] = log_path;
    return 2;
  }
  out[0] = product_code;
  out[1] = log_path;
  // The dump path is added only after a dump was written. For example, with the log on, sending on
  // and no dump, the result is product code and log path, with a count of 2.
  if (!dump_written) return 2;
  out[2] = dump_path;
  return 3;
}

std::vector<std::string> CrashReporterArguments(const CrashSettings& settings,
                                                bool dump_written) {
  const char* arguments[3] = {};
  size_t count = SelectReporterArguments(settings.create_log, settings.send_errors,
                                         dump_written, settings.product_code.c_str(),
                                         settings.log_path.c_str(), settings.dump_path.c_str(),
                                         arguments);
  // Each string is copied out of the settings, so the vector stays valid after the settings
  // change.
  return std::vector<std::string>(arguments, arguments + count);
}

}  // namespace quib
