// Message boxes on Win32 (MessageBoxW, owned by the main window). Headless runs show none.
#include <windows.h>

#include "diag/log.h"
#include "platform/message_box.h"
#include "platform/message_box_headless.h"
#include "base/win32_text.h"
#include "platform/window.h"

namespace quib {
namespace {

// Maps the engine's icon kinds to MessageBoxW flags. kInformation, and any value the switch does
// not list, ends at the information icon.
UINT BoxIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kError:
      return MB_ICONERROR;
    case MessageBoxIcon::kWarning:
      return MB_ICONWARNING;
    case MessageBoxIcon::kInformation:
      break;
  }
  return MB_ICONINFORMATION;
}

// The handler installed by InstallMessageBoxes. MessageBoxW returns 0 when it fails, so a headless
// run and a box that could not be shown both end in ShowWithoutBlocking.
void ShowBox(const char* title, const char* text, MessageBoxIcon icon) {
  if (IsHeadless() ||
      MessageBoxW(WindowHandle(), WidenUtf8(text).c_str(), WidenUtf8(title).c_str(), MB_OK | BoxIcon(icon)) == 0) {
    ShowWithoutBlocking(title, text);
  }
}

}  // namespace

void InstallMessageBoxes() { SetMessageBoxHandler(ShowBox); }

MessageBoxAnswer AskAbortRetryIgnore(const char* title, const char* text) {
  if (!IsHeadless()) {
    // MB_DEFBUTTON2 makes Retry the default button, so Enter answers retry.
    int pressed = MessageBoxW(WindowHandle(), WidenUtf8(text).c_str(), WidenUtf8(title).c_str(),
                              MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONINFORMATION);
    if (pressed == IDABORT) return MessageBoxAnswer::kAbort;
    if (pressed == IDIGNORE) return MessageBoxAnswer::kIgnore;
    // Any other nonzero button counts as retry. A return of 0 means the box failed, and control
    // drops through to the path below.
    if (pressed != 0) return MessageBoxAnswer::kRetry;
  }
  ShowWithoutBlocking(title, text);
  // With no box answered, the result comes from NextInjectedAnswer, passed kRetry. It is logged so
  // the choice taken in a run without a box can be seen.
  MessageBoxAnswer answer = NextInjectedAnswer(MessageBoxAnswer::kRetry);
  LogPrintf("Message box [%s] answered %s", title, AnswerName(answer));
  return answer;
}

void PostCloseToMainWindow() {
  HWND window = WindowHandle();
  // The close is posted rather than sent, so it arrives later through the queue as an ordinary
  // WM_CLOSE. With no window, nothing is posted.
  if (window && !PostMessageW(window, WM_CLOSE, 0, 0)) {
    LogPrintf("Message box: can't post the close message (error %lu)", GetLastError());
  }
}

}  // namespace quib
