// The crash reporter's arguments, chosen the same way by every platform's crash handler.
#pragma once

#include <cstddef>

namespace quib {

// The reporter's parameters by the first rule that holds (see CrashReporterArguments); fills
// out and returns the count. Allocates nothing, so a fault handler may call it.
size_t SelectReporterArguments(bool create_log, bool send_errors, bool dump_written,
                               const char* product_code, const char* log_path,
                               const char* dump_path, const char* out[3]);

}  // namespace quib
