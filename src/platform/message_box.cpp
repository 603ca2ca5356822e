/*
 * Shows the engine's message boxes with SDL and falls back to the shared non-blocking path when
 * headless or when SDL fails. ShowBox is the hook that InstallMessageBoxes registers.
 * AskAbortRetryIgnore tries a real three-button box first; otherwise it logs the box and takes an
 * injected answer, with Retry as the default.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include "diag/log.h"
#include "platform/message_box_headless.h"
#include "platform/window.h"

namespace quib {
namespace {

// Error and warning get their own SDL flags; information, and any other value, gets the
// information flag.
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

void ShowBox(const char* title, const char* text, MessageBoxIcon icon) {
  // Headless runs never reach SDL, and a nonzero SDL result also goes to the text fallback.
  if (IsHeadless() ||
      SDL_ShowSimpleMessageBox(BoxFlags(icon), title, text, WindowHandle()) != 0) {
    ShowWithoutBlocking(title, text);
  }
}

// Shows the box with SDL; false when it could not be shown.
bool AskWithSdl(const char* title, const char* text, MessageBoxAnswer& answer) {
  // Each button id is its answer's enum value, so the pressed id casts straight back.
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
  // If the SDL box fails, the call takes the same path as a headless run.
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
