/*
 * Builds the printf-style message in a fixed buffer and throws it as a SoundError holding the
 * formatted report text.
 */
#include "sound/sound_error.h"

#include <cstdarg>
#include <cstdio>

#include "diag/log.h"

namespace quib {

void ThrowSoundError(const char* source_file, int line, const char* format, ...) {
  char message[kLogLineLimit + 1];
  va_list args;
  va_start(args, format);
  // Text beyond kLogLineLimit characters is cut off, and the buffer stays terminated.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw SoundError(FormatErrorText(source_file, line, message));
}

}  // namespace quib
