// Message boxes of the engine. Installed into the log's message-box hook at start.
#pragma once

namespace quib {

// Shows boxes with SDL; when headless (or when no box can be shown) the box's title and
// text go to stderr and the log, the default button is taken and nothing blocks.
void InstallMessageBoxes();

enum class MessageBoxAnswer { kAbort, kRetry, kIgnore };

// The environment variable that answers boxes which are not shown (headless runs): a comma-
// separated list of "abort", "retry" and "ignore", taken one per box in order; once it is used
// up, or for a word it does not know, the box's default button answers.
inline constexpr char kMessageBoxAnswersVariable[] = "QUIB_MESSAGE_BOX_ANSWERS";

// A box with the buttons Abort, Retry and Ignore (Retry the default); waits for the answer.
// Headless it blocks nothing: title and text go to stderr and the log with the answer taken.
MessageBoxAnswer AskAbortRetryIgnore(const char* title, const char* text);

// Posts the close message to the main window, handled like its close button. Does nothing
// while there is no window.
void PostCloseToMainWindow();

}  // namespace quib
