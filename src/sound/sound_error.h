// Fatal errors of the sound subsystem.
//
// Streams and the sound manager run on the sound thread, which holds the sound lock while it
// works. A fatal error there must not show its message box or end the process from inside
// the lock, so it is thrown as a SoundError that carries the finished report text. The
// sound thread catches it once every lock is released and hands it to the main thread,
// which ends the engine through the normal fatal path (RaiseSoundThreadFailure in sound.h).
#pragma once

#include <exception>
#include <string>

namespace quib {

class SoundError : public std::exception {
 public:
  explicit SoundError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Formats the message like ReportError ("ERROR AT file, LINE n:\n...") and throws it.
[[noreturn]] void ThrowSoundError(const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace quib

#define QUIB_SOUND_ERROR(...) ::quib::ThrowSoundError(__FILE__, __LINE__, __VA_ARGS__)
