// Fatal errors deferred to the main thread.
//
// A thread that cannot end the engine itself, and may hold locks the main thread waits for
// (the sound thread), defers its fatal errors: ReportError then neither logs nor shows a box
// but throws DeferredErrorException with the finished report text, and the thread hands the
// text to the main thread, which reports it with ReportErrorText once no lock is held.
#pragma once

#include <string>
#include <utility>

#include "diag/log.h"

namespace quib {

class DeferredErrorException : public ErrorException {
 public:
  explicit DeferredErrorException(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Turns the deferral on or off for the calling thread.
void DeferFatalErrorsOnThisThread(bool defer);

}  // namespace quib
