// Collects what the engine logs (warnings and fatal errors included) during one test.
#pragma once

#include <string>
#include <string_view>

#include "base/engine_config.h"
#include "diag/log.h"

namespace quib {

// Redirects the engine log into a string for its own lifetime. It forces create_log on and
// dev_mode off, then restores both from the values saved at construction. The sink lambda captures
// this, so copying is deleted. The sink is cleared in the destructor before anything else, so no
// later log line reaches a destroyed object.
class LogCapture {
 public:
  LogCapture() : saved_create_log_(g_config.create_log), saved_dev_mode_(g_config.dev_mode) {
    g_config.create_log = true;
    g_config.dev_mode = false;
    LogSetFile("");
    LogSetConsoleSink([this](std::string_view line) { text_.append(line); });
  }
  ~LogCapture() {
    LogSetConsoleSink(nullptr);
    g_config.create_log = saved_create_log_;
    g_config.dev_mode = saved_dev_mode_;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& text() const { return text_; }
  // Searches everything captured so far, across line boundaries.
  bool contains(std::string_view part) const { return text_.find(part) != std::string::npos; }

 private:
  std::string text_;
  bool saved_create_log_;
  bool saved_dev_mode_;
};

}  // namespace quib
