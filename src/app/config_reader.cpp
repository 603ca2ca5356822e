/*
 * Fills an EngineConfig from language.txt, version.txt and a parsed qstore document. Each function
 * writes a field only when its source supplies a value, so a field left out keeps whatever it held
 * before.
 */
#include "app/config_reader.h"

#include <vector>

#include "formats/leading_number.h"
#include "formats/qstore.h"

namespace quib {
namespace {

// Carriage return counts as blank, so a language line "fr\r\n" trims to "fr".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitAtSpacesAndNewlines(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // The loop runs to i == size so that the last piece needs no separator after it. Runs of
  // separators give no empty pieces: "57  beta\n" gives {"57", "beta"}. Tab and carriage return
  // are not separators, so "57\r\n" gives {"57\r"}.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\n') {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

}  // namespace

void ApplyLanguageText(std::string_view text, EngineConfig& config) {
  std::string_view language = Trim(text);
  // Text made only of blanks leaves the language unchanged.
  if (!language.empty()) config.language = std::string(language);
}

void ApplyVersionText(std::string_view text, EngineConfig& config) {
  std::vector<std::string_view> pieces = SplitAtSpacesAndNewlines(text);
  if (pieces.empty()) return;
  config.app_build = ParseLeadingInt(pieces[0]);
  // The date piece is optional, and any pieces after it are ignored.
  if (pieces.size() > 1) config.app_date = std::string(pieces[1]);
}

void ApplyConfigDocument(const QStoreNode& root, EngineConfig& config) {
  root.GetBool("dev_mode", config.dev_mode);
  root.GetBool("portable", config.portable);
  root.GetString("portable_directory", config.portable_directory);
  root.GetString("product_author", config.product_author);
  root.GetString("product_name", config.product_name);
  root.GetString("product_code", config.product_code);
  // This default is built from the author and name just read, so it must stay after those two
  // reads and before the writable_directory read, which overrides it. With author "A" and name "B"
  // it is "A/B".
  config.writable_directory = config.product_author + "/" + config.product_name;
  root.GetString("writable_directory", config.writable_directory);
  root.GetString("language_directory", config.language_directory);
  root.GetInt("fps_limit", config.fps_limit);
  root.GetString("icon_file", config.icon_file);
  root.GetInt("icon_id", config.icon_id);
  root.GetBool("create_log", config.create_log);
  root.GetBool("send_errors", config.send_errors);
  root.GetBool("confirm_exit", config.confirm_exit);
  root.GetBool("ios_simulation", config.ios_simulation);
  root.GetBool("true_text", config.true_text);
  root.GetBool("tex_force_power_of_2", config.tex_force_power_of_2);
  root.GetBool("tex_force_dxt", config.tex_force_dxt);
  root.GetBool("tex_16bit", config.tex_16bit);
  root.GetBool("bit16", config.bit16);
  root.GetBool("zbuffer", config.zbuffer);
  root.GetBool("vsync", config.vsync);
  root.GetBool("full_screen", config.full_screen);
  root.GetInt("width", config.width);
  root.GetInt("height", config.height);
  root.GetInt("window_width", config.window_width);
  root.GetInt("window_height", config.window_height);
  root.GetBool("opengl", config.opengl);
  root.GetBool("disable_audio", config.disable_audio);
  // A list's items are visited in key order, and keys compare as text: "10" before "2".
  if (const QStoreNode* sources = root.GetChild("custom_data_sources")) {
    // Values are appended to whatever the list already holds, so applying a document twice repeats
    // them.
    for (const auto& [key, value] : sources->values()) config.custom_data_sources.push_back(value);
  }
}

}  // namespace quib
