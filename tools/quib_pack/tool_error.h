// A failure of quib-pack that ends the command with a message for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace quib {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quib
