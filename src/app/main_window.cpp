#include "app/main_window.h"

#include "base/engine_config.h"
#include "diag/log.h"
#include "input/input.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/image/image_loader.h"
#include "storage/file_system_container.h"
#include "storage/storage.h"

namespace quib {
namespace {

// The icon from icon_file, a file on disk beside the configuration (PNG or any other format
// the image loader reads). A file that is missing leaves the window without an icon; one
// that cannot be decoded is fatal like every other image. Icon resources of an executable do
// not exist here.
void ApplyWindowIcon() {
  if (g_config.icon_file.empty()) {
    if (g_config.icon_id > 0) {
      LogPrintf("Window: icon_id %d ignored (no icon resources on this platform)",
                g_config.icon_id);
    }
    return;
  }
  FileSystemContainer* base = TheStorage().base();
  FileBuffer file = base ? base->Load(g_config.icon_file) : FileBuffer();
  if (!file) {
    LogPrintf("Window: icon file %s not found, no icon", g_config.icon_file.c_str());
    return;
  }
  Surface icon;
  DecodeSurface(icon, g_config.icon_file, file.data.get(), file.size);
  if (!SetWindowIcon(icon.pixels, icon.width, icon.height)) {
    LogPrintf("Window: icon %s refused", g_config.icon_file.c_str());
  }
}

// The mouse is read in the renderer's design coordinates, letter-boxing included.
void ApplyRendererMouseMapping() {
  const RendererState& renderer = TheRenderer();
  SetMouseViewMapping(renderer.scale_x, renderer.scale_y, renderer.offset_x, renderer.offset_y,
                      renderer.logical_width, renderer.logical_height);
}

}  // namespace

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
  SetBlankCursor(!TheInput().hardware_cursor);
  if (settings.opengl) SetGLContextAttributes(g_config.bit16);
  if (!OpenWindow(settings, error)) {
    QUIB_ERROR("Cannot create application's window (%s)", error.c_str());
  }
  ApplyWindowIcon();
  int width = 0, height = 0;
  WindowClientSize(width, height);
  LogPrintf("Window: client size %d x %d%s", width, height,
            settings.full_screen ? ", full screen" : "");
  RendererState& renderer = TheRenderer();
  renderer.back_buffer_width = width;
  renderer.back_buffer_height = height;
  renderer.full_screen = settings.full_screen;
  InitRenderer();
  FlushBatches(kAllBatchLayers);
  SetCullMode(kCullNone);
  ApplyRendererMouseMapping();
}

void RecreateRendererOnWindow() {
  RestoreRendererAfterDisplayChange();
  SetCullMode(kCullNone);
  ApplyRendererMouseMapping();
}

void DestroyMainWindow() { CloseWindow(); }

void MainWindowResized(int client_width, int client_height) {
  if (client_width < 1 || client_height < 1) return;
  RendererState& renderer = TheRenderer();
  if (client_width == renderer.back_buffer_width && client_height == renderer.back_buffer_height) {
    return;
  }
  LogPrintf("Window: client size changed to %d x %d", client_width, client_height);
  // The renderer starts again at the new back-buffer size (and the view mapping follows it)
  // through the display-change path at the start of the next pass.
  renderer.back_buffer_width = client_width;
  renderer.back_buffer_height = client_height;
  g_process.device_lost = true;
}

}  // namespace quib
