// Message boxes of the engine. Installed into the log's message-box hook at start.
#pragma once

namespace quib {

// Shows boxes with SDL; when headless (or when no box can be shown) the box's title and
// text go to stderr and the log, the default button is taken and nothing blocks.
void InstallMessageBoxes();

}  // namespace quib
