#include "app/main_window.h"

#include "app/engine_config.h"
#include "diag/log.h"
#include "platform/window.h"

namespace quib {

void CreateMainWindow() {
  WindowSettings settings;
  settings.title = g_config.product_name;
  settings.full_screen = g_config.full_screen;
  settings.opengl = g_config.opengl;
  settings.client_width = g_config.width;
  settings.client_height = g_config.height;
  if (g_config.window_width >= 1 && g_config.window_height >= 1) {
    settings.client_width = g_config.window_width;
    settings.client_height = g_config.window_height;
  }
  std::string error;
  if (!StartVideo(error)) QUIB_ERROR("Cannot create application's window (%s)", error.c_str());
  if (settings.full_screen && !IsHeadless()) {
    ScreenSize(settings.client_width, settings.client_height);
  }
  if (settings.client_width < 1 || settings.client_height < 1) {
    QUIB_ERROR("Cannot create application's window (size %d x %d)", settings.client_width,
               settings.client_height);
  }
  if (!OpenWindow(settings, error)) {
    QUIB_ERROR("Cannot create application's window (%s)", error.c_str());
  }
  int width = 0, height = 0;
  WindowClientSize(width, height);
  LogPrintf("Window: client size %d x %d%s", width, height,
            settings.full_screen ? ", full screen" : "");
}

void DestroyMainWindow() { CloseWindow(); }

}  // namespace quib
