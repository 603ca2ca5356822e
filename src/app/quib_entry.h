// The whole life of the engine process: command line, start-up, the message pump and the
// frame loop, shutdown. Returns the process exit status.
#pragma once

namespace quib {

int RunQuib(int argc, char** argv);

}  // namespace quib
