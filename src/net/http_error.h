// Failures of the HTTP client: every one is a Wobbly carrying a short text.
#pragma once

#include <exception>
#include <string>

namespace quib::http {

// One failure text of at most kWobblyLimit bytes (longer texts are cut).
class Wobbly : public std::exception {
 public:
  static constexpr size_t kWobblyLimit = 255;

  explicit Wobbly(std::string message);
  // "call: error name" for a failed socket call, error_number being an errno value.
  Wobbly(const char* call, int error_number);

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The name of a socket error (errno value): "Connection refused", "Connection timed out", ...;
// "No error" for 0 and "unknown" for anything else.
const char* SocketErrorName(int error_number);

}  // namespace quib::http
