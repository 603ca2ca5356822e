#include "app/quib_entry.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/engine_config.h"
#include "app/frame_loop.h"
#include "app/quib_main.h"
#include "base/version.h"
#include "diag/crash_handler.h"
#include "diag/log.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace quib {
namespace {

int ShowVersion() {
  char text[512];
  std::snprintf(text, sizeof text, "Quib Engine Version: %s\nBuild date: %s\nRevision id: %s",
                EngineVersion(), EngineBuildDate(), EngineRevisionId());
  std::printf("%s\n", text);
  std::fflush(stdout);
  ShowMessageBox("Version info", text, MessageBoxIcon::kInformation);
  return 0;
}

}  // namespace

int RunQuib(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine line = ParseCommandLine(args);
  if (!line.errors.empty()) {
    for (const std::string& error : line.errors) std::fprintf(stderr, "quib: %s\n", error.c_str());
    return 2;
  }
  if (line.config_file) g_config.config_file = *line.config_file;
  SetHeadless(line.headless);
  InstallMessageBoxes();
  if (line.show_version) return ShowVersion();

  // Faults and uncaught exceptions end the process through the crash handler; a fatal report
  // throws ErrorException, which ends up here and takes the same way out, and shutdown does
  // not run then.
  InstallCrashHandler(CrashReporterPathBesideExecutable());
  bool dump_path_known = false;
  try {
    FrameLoop loop(line);
    if (QuibInit()) {
      dump_path_known = true;
      UpdateCrashSettings(true);
      loop.Run();
    }
    QuibShutdown();
  } catch (const ErrorException&) {
    UpdateCrashSettings(dump_path_known);
    HandleFatalReport();
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Fatal: out of memory\n");
    return 1;
  }
  return 0;
}

}  // namespace quib
