// The error a video clip raises when its stream cannot be parsed. The player turns it into
// the engine's fatal report (it never crosses into Lua).
#pragma once

#include <string>

namespace quib {

class TheoraGenericException {
 public:
  TheoraGenericException(std::string message, std::string source_file, int line)
      : message_(std::move(message)), source_file_(std::move(source_file)), line_(line) {}
  virtual ~TheoraGenericException() = default;

  virtual const std::string& message() const { return message_; }
  virtual const std::string& typeName() const { return type_; }
  const std::string& sourceFile() const { return source_file_; }
  int line() const { return line_; }

 private:
  std::string message_;
  std::string type_ = "TheoraGenericException";
  std::string source_file_;
  int line_ = 0;
};

#define QUIB_THEORA_THROW(message) \
  throw ::quib::TheoraGenericException((message), __FILE__, __LINE__)

}  // namespace quib
