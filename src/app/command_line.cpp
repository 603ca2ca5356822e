/*
 * Turns the argument list into a CommandLine in one pass. Engine arguments match without regard to
 * case, while the double-dash options match exactly. Bad values and unknown double-dash options
 * are added to errors without stopping the pass. Any other unmatched argument is dropped silently.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "input/input_script.h"

namespace quib {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    // Only text is lowered, so prefix must be written in lower case: "CONFIG=a" matches "config=".
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12x" fails, and so does "+5", because from_chars takes no
  // leading plus.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    std::string_view view(arg);
    // The length check makes this an exact match, so "versions" is not taken.
    if (view.size() == 7 && StartsWithNoCase(view, "version")) {
      line.show_version = true;
    } else if (StartsWithNoCase(view, "config=")) {
      // A bare "config=" leaves config_file unset.
      if (view.size() > 7) line.config_file = std::string(view.substr(7));
    } else if (view == "--headless") {
      line.headless = true;
    } else if (view == "--pace") {
      line.pace = true;
    } else if (view.starts_with("--frames=")) {
      int frames = 0;
      if (ParseWhole(view.substr(9), frames) && frames > 0) {
        line.frames = frames;
      } else {
        line.errors.push_back("--frames needs a whole number above 0: " + arg);
      }
    } else if (view.starts_with("--fixed-dt=")) {
      double seconds = 0;
      // from_chars accepts "inf" and "nan", so isfinite is needed to reject them.
      if (ParseWhole(view.substr(11), seconds) && std::isfinite(seconds) && seconds > 0) {
        line.fixed_dt = seconds;
      } else {
        line.errors.push_back("--fixed-dt needs a number of seconds above 0: " + arg);
      }
    } else if (view.starts_with("--input=")) {
      line.input_file = std::string(view.substr(8));
      std::string error;
      if (line.input_file->empty()) {
        line.errors.push_back("--input needs a file name: " + arg);
      } else if (!LoadInputScript(*line.input_file, line.input_events, error)) {
        line.errors.push_back("--input: " + error);
      }
    } else if (view.starts_with("--")) {
      line.errors.push_back("unknown option " + arg);
    }
  }
  // Checked after the loop so that "--pace" may come before or after "--fixed-dt=".
  if (line.pace && !line.fixed_dt) line.errors.push_back("--pace needs --fixed-dt");
  return line;
}

}  // namespace quib
