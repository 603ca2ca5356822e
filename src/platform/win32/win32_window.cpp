// The main window on Win32: its class, creation with the exact client size, cursors and icon.
// Headless runs get the same window, never shown.
#include <windows.h>

#include <vector>

#include "platform/gl_context.h"
#include "base/win32_text.h"
#include "platform/win32/win32_window_internal.h"
#include "platform/window.h"

namespace quib {
namespace {

// The class name shared by RegisterClassExW, CreateWindowExW and UnregisterClassW.
constexpr wchar_t kWindowClass[] = L"QuibEngineWindow";

// Every message except WM_SETCURSOR, WM_ERASEBKGND and WM_SYSCOMMAND goes to DispatchWindowMessage
// first. Each case then either returns at once or falls through to DefWindowProcW.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The close button is the engine's decision (confirm_exit asks the script first).
      DispatchWindowMessage(window, message, wparam, lparam);
      // Returning 0 keeps DefWindowProcW from destroying the window.
      return 0;
    case WM_SETCURSOR:
      // Only the client area gets the engine's cursor; over the frame or caption the default
      // handling chooses.
      if (LOWORD(lparam) == HTCLIENT) {
        Win32WindowState& state = TheWin32Window();
        SetCursor(state.blank ? state.blank_cursor : state.arrow_cursor);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased, so the class brush is never painted.
      return 1;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      DispatchWindowMessage(window, message, wparam, lparam);
      // Alt+F4 still closes; F10 and Alt alone do not open the system menu.
      if (wparam == VK_F4 && message == WM_SYSKEYDOWN) break;
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system, so they are masked before the compare.
      // Swallowing SC_KEYMENU keeps the keyboard from opening the system menu.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    default:
      DispatchWindowMessage(window, message, wparam, lparam);
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Each cursor is loaded or created only while its slot is null, so both are kept until StopVideo
// clears them.
void MakeCursors(Win32WindowState& state) {
  if (!state.arrow_cursor) state.arrow_cursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  if (!state.blank_cursor) {
    // AND mask all ones, XOR mask all zeros: nothing is drawn. 4 x 4, hot spot (2, 2).
    const BYTE and_mask[8] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0};
    const BYTE xor_mask[8] = {};
    state.blank_cursor = CreateCursor(GetModuleHandleW(nullptr), 2, 2, 4, 4, and_mask, xor_mask);
  }
}

// Reads GetLastError, so it must be called right after the failed call, before another API call
// can change the error.
std::string LastErrorText(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

// The one state shared by all the Win32 window functions; as a function-local static it exists
// from its first use.
Win32WindowState& TheWin32Window() {
  static Win32WindowState state;
  return state;
}

void SetHeadless(bool headless) { TheWin32Window().headless = headless; }
bool IsHeadless() { return TheWin32Window().headless; }

bool StartVideo(std::string& error_text) {
  Win32WindowState& state = TheWin32Window();
  if (state.video_started) return true;
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = nullptr;  // WM_SETCURSOR picks the arrow or the blank cursor
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kWindowClass;
  // A class still registered from an earlier start is accepted; only other errors fail.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error_text = LastErrorText("RegisterClassEx");
    return false;
  }
  MakeCursors(state);
  state.video_started = true;
  return true;
}

void StopVideo() {
  Win32WindowState& state = TheWin32Window();
  CloseWindow();
  // Only the blank cursor is destroyed. The arrow is a shared system cursor from LoadCursorW, so
  // it is only forgotten.
  if (state.blank_cursor) DestroyCursor(state.blank_cursor);
  state.blank_cursor = nullptr;
  state.arrow_cursor = nullptr;
  if (state.icon) DestroyIcon(state.icon);
  state.icon = nullptr;
  if (state.video_started) {
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    state.video_started = false;
  }
}

bool VideoStarted() { return TheWin32Window().video_started; }

bool OpenWindow(const WindowSettings& settings, std::string& error_text) {
  Win32WindowState& state = TheWin32Window();
  if (!StartVideo(error_text)) return false;
  // Opening again replaces the old window, and with it any OpenGL context.
  CloseWindow();
  // A headless run never goes full screen, so its window is an ordinary framed one that is never
  // shown.
  bool full_screen = settings.full_screen && !state.headless;
  DWORD style = full_screen ? WS_POPUP : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // Full screen is a borderless popup at (0, 0) whose outer size is the asked client size; the
  // display mode is not changed.
  int width = settings.client_width, height = settings.client_height, x = 0, y = 0;
  // AdjustWindowRectEx grows the rectangle by the frame and caption, so the client area is exactly
  // the size asked for. The window is then centred, and on an 800-pixel-wide screen a 1024-pixel
  // client gives a negative x that is clamped to 0.
  if (!full_screen) {
    RECT rect = {0, 0, settings.client_width, settings.client_height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  state.window = CreateWindowExW(0, kWindowClass, WidenUtf8(settings.title).c_str(), style, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!state.window) {
    error_text = LastErrorText("CreateWindowEx");
    return false;
  }
  state.opengl = settings.opengl;
  // Headless windows are created but never shown, so handles and sizes exist while nothing
  // appears.
  if (!state.headless) {
    ShowWindow(state.window, SW_SHOW);
    SetForegroundWindow(state.window);
    UpdateWindow(state.window);
  }
  return true;
}

void CloseWindow() {
  Win32WindowState& state = TheWin32Window();
  // A context the back end left behind goes before its window.
  DestroyGLContext();
  if (state.window) {
    DestroyWindow(state.window);
    state.window = nullptr;
  }
}

bool WindowExists() { return TheWin32Window().window != nullptr; }
HWND__* WindowHandle() { return TheWin32Window().window; }

void MinimizeWindow() {
  if (HWND window = TheWin32Window().window) ShowWindow(window, SW_MINIMIZE);
}

// Both outputs are zeroed first, so no window, or a failed GetClientRect, reports 0 x 0.
void WindowClientSize(int& width, int& height) {
  width = height = 0;
  RECT rect;
  if (HWND window = TheWin32Window().window; window && GetClientRect(window, &rect)) {
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  }
}

bool ScreenSize(int& width, int& height) {
  // False before StartVideo, or when a metric reports 0.
  if (!TheWin32Window().video_started) return false;
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
  return width > 0 && height > 0;
}

// The flag is stored even without a window, so WM_SETCURSOR applies it to windows opened later.
// The cursor changes at once only when the pointer is inside the client area.
void SetBlankCursor(bool blank) {
  Win32WindowState& state = TheWin32Window();
  state.blank = blank;
  if (!state.window) return;
  POINT point;
  RECT rect;
  if (GetCursorPos(&point) && ScreenToClient(state.window, &point) && GetClientRect(state.window, &rect) &&
      PtInRect(&rect, point)) {
    SetCursor(blank ? state.blank_cursor : state.arrow_cursor);
  }
}

bool SetWindowIcon(const std::uint8_t* rgba, int width, int height) {
  Win32WindowState& state = TheWin32Window();
  if (!state.window || !rgba || width < 1 || height < 1) return false;
  // A top-down 32-bit colour bitmap (B, G, R, A) and an all-visible mask.
  std::vector<std::uint8_t> bgra(size_t(width) * size_t(height) * 4);
  // Swaps R and B in each pixel. rgba must hold width * height * 4 bytes, so a 32 x 32 icon reads
  // 4096 bytes.
  for (size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = rgba[i + 2];
    bgra[i + 1] = rgba[i + 1];
    bgra[i + 2] = rgba[i];
    bgra[i + 3] = rgba[i + 3];
  }
  HBITMAP color = CreateBitmap(width, height, 1, 32, bgra.data());
  // Rows of a monochrome bitmap are padded to 16 bits, so each row takes (width + 15) / 16 * 2
  // bytes: 32 pixels give 4 bytes, 33 give 6.
  std::vector<std::uint8_t> mask_bits(size_t((width + 15) / 16 * 2) * size_t(height), 0);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, mask_bits.data());
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = (color && mask) ? CreateIconIndirect(&info) : nullptr;
  // The bitmaps are deleted whether or not CreateIconIndirect succeeded, since the icon is built
  // from copies of them.
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
  if (!icon) return false;
  // Both icon sizes use the same icon. The previous icon is destroyed only after the window holds
  // the new one.
  SendMessageW(state.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(state.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  if (state.icon) DestroyIcon(state.icon);
  state.icon = icon;
  return true;
}

}  // namespace quib
