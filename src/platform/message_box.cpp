#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <string>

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

}  // namespace

void InstallMessageBoxes() { SetMessageBoxHandler(ShowBox); }

}  // namespace quib
