// Message boxes that are not shown, shared by the platform layers.
#pragma once

#include "platform/message_box.h"

namespace quib {

// The box's title and text go to stderr and the log; nothing blocks.
void ShowWithoutBlocking(const char* title, const char* text);
const char* AnswerName(MessageBoxAnswer answer);
// The next word of the answers variable (kMessageBoxAnswersVariable), or default_answer.
MessageBoxAnswer NextInjectedAnswer(MessageBoxAnswer default_answer);

}  // namespace quib
