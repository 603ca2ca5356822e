// The base of the engine (quib_base, below every subsystem): the process-wide configuration
// record and the process flags of the main thread. The version constants, the engine clock and
// the frame timer live beside it; nothing here includes any other part of the engine.
#pragma once

#include <string>
#include <vector>

namespace quib {

// Every key of the configuration file with its default, plus the values read from
// language.txt and version.txt. Read-only once QuibInit has returned, except full_screen.
struct EngineConfig {
  bool dev_mode = false;
  bool portable = false;
  std::string portable_directory = "user";
  std::string product_author = "Velmor Games";
  std::string product_name = "Quib Engine";
  std::string product_code = "quib";
  std::string writable_directory = "Velmor Games/Quib Engine";
  std::string language_directory = "lang";
  int fps_limit = 0;
  std::string icon_file;
  int icon_id = 0;
  bool create_log = false;
  bool send_errors = true;
  bool confirm_exit = false;
  bool ios_simulation = false;
  bool true_text = false;
  bool tex_force_power_of_2 = true;
  bool tex_force_dxt = false;
  bool tex_16bit = false;
  bool bit16 = false;
  bool zbuffer = false;
  bool vsync = false;
  bool full_screen = false;
  int width = 1024;
  int height = 768;
  int window_width = 0;
  int window_height = 0;
  bool opengl = false;
  bool disable_audio = false;
  std::vector<std::string> custom_data_sources;

  std::string config_file = "config.cfg";
  std::string language = "en";
  int app_build = 0;
  std::string app_date = "0000-00-00";
};

// Plain booleans of the main thread, shared by start-up, the frame loop and input.
struct ProcessFlags {
  bool quit_requested = false;
  bool app_active = true;
  bool minimized = false;
  bool full_screen_toggle_requested = false;
  bool device_lost = false;
};

extern EngineConfig g_config;
extern ProcessFlags g_process;

}  // namespace quib
