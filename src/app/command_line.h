// The engine's command line: its own arguments and those of the automation mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/input_replay.h"

namespace quib {

struct CommandLine {
  bool show_version = false;
  std::optional<std::string> config_file;
  // Automation mode.
  bool headless = false;
  int frames = 0;                      // quit after this pass; 0 = run until asked to quit
  std::optional<double> fixed_dt;      // seconds of virtual time per pass
  bool pace = false;
  std::optional<std::string> input_file;  // replayed input
  std::vector<ReplayEvent> input_events;  // read from input_file, ordered by pass
  std::vector<std::string> errors;     // automation arguments that could not be read
};

// args excludes the program path. An input file is read and checked here: a file that cannot
// be read or a bad line is an error naming the file and the line. The engine's own arguments compare without regard to case;
// anything unknown is ignored, as the engine always did.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quib
