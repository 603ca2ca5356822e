#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diag/log.h"
#include "platform/window.h"

namespace quib {
namespace {

Uint32 BoxFlags(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kError:
      return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::kWarning:
      return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::kInformation:
      break;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

void ShowWithoutBlocking(const char* title, const char* text) {
  std::fprintf(stderr, "[%s] %s\n", title, text);
  std::fflush(stderr);
  LogText(std::string("Message box [") + title + "]: " + text);
}

void ShowBox(const char* title, const char* text, MessageBoxIcon icon) {
  if (IsHeadless() ||
      SDL_ShowSimpleMessageBox(BoxFlags(icon), title, text, WindowHandle()) != 0) {
    ShowWithoutBlocking(title, text);
  }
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
        if (word.size() == name.size() &&
            SDL_strncasecmp(word.data(), name.data(), name.size()) == 0) {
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

// Shows the box with SDL; false when it could not be shown.
bool AskWithSdl(const char* title, const char* text, MessageBoxAnswer& answer) {
  const SDL_MessageBoxButtonData buttons[] = {
      {0, static_cast<int>(MessageBoxAnswer::kAbort), "Abort"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageBoxAnswer::kRetry),
       "Retry"},
      {0, static_cast<int>(MessageBoxAnswer::kIgnore), "Ignore"},
  };
  SDL_MessageBoxData data = {};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = WindowHandle();
  data.title = title;
  data.message = text;
  data.numbuttons = SDL_arraysize(buttons);
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  // Closing the box without a button is the default answer.
  answer = pressed < 0 ? MessageBoxAnswer::kRetry : static_cast<MessageBoxAnswer>(pressed);
  return true;
}

}  // namespace

void InstallMessageBoxes() { SetMessageBoxHandler(ShowBox); }

MessageBoxAnswer AskAbortRetryIgnore(const char* title, const char* text) {
  MessageBoxAnswer answer = MessageBoxAnswer::kRetry;
  if (!IsHeadless() && AskWithSdl(title, text, answer)) return answer;
  ShowWithoutBlocking(title, text);
  answer = NextInjectedAnswer(MessageBoxAnswer::kRetry);
  LogPrintf("Message box [%s] answered %s", title, AnswerName(answer));
  return answer;
}

void PostCloseToMainWindow() {
  SDL_Window* window = WindowHandle();
  if (!window) return;
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = SDL_GetWindowID(window);
  event.window.timestamp = SDL_GetTicks();
  if (SDL_PushEvent(&event) < 0) {
    LogPrintf("Message box: can't post the close message: %s", SDL_GetError());
  }
}

}  // namespace quib
