// The engine's command line: its own arguments and those of the automation mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quib {

struct CommandLine {
  bool show_version = false;
  std::optional<std::string> config_file;
  // Automation mode.
  bool headless = false;
  int frames = 0;                      // quit after this pass; 0 = run until asked to quit
  std::optional<double> fixed_dt;      // seconds of virtual time per pass
  bool pace = false;
  std::vector<std::string> errors;     // automation arguments that could not be read
};

// args excludes the program path. The engine's own arguments compare without regard to case;
// anything unknown is ignored, as the engine always did.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quib
