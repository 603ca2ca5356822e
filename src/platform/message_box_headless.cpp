// The parts of message boxes every platform layer shares: boxes that are not shown (headless
// runs, or no box could be shown) and the answers injected for them.
#include "platform/message_box_headless.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "diag/log.h"

namespace quib {

void ShowWithoutBlocking(const char* title, const char* text) {
  std::fprintf(stderr, "[%s] %s\n", title, text);
  std::fflush(stderr);
  LogText(std::string("Message box [") + title + "]: " + text);
}

const char* AnswerName(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::kAbort:
      return "Abort";
    case MessageBoxAnswer::kIgnore:
      return "Ignore";
    case MessageBoxAnswer::kRetry:
      break;
  }
  return "Retry";
}

// The next word of the answers variable, or the default when there is none. The count
// starts again whenever the variable's value changes.
MessageBoxAnswer NextInjectedAnswer(MessageBoxAnswer default_answer) {
  static std::string answers;
  static size_t boxes_answered = 0;
  const char* list = std::getenv(kMessageBoxAnswersVariable);
  if (!list) return default_answer;
  if (answers != list) {
    answers = list;
    boxes_answered = 0;
  }
  size_t wanted = boxes_answered++;
  std::string_view rest(answers);
  for (size_t i = 0; !rest.empty(); ++i) {
    size_t comma = rest.find(',');
    std::string_view word = rest.substr(0, comma);
    if (i == wanted) {
      for (MessageBoxAnswer answer :
           {MessageBoxAnswer::kAbort, MessageBoxAnswer::kRetry, MessageBoxAnswer::kIgnore}) {
        std::string_view name = AnswerName(answer);
        if (EqualsIgnoringCase(word, name)) {
          return answer;
        }
      }
      return default_answer;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return default_answer;
}

}  // namespace quib
