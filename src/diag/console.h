// The developer console's state and logic: the output list, the input line with its editing
// keys, the command history and the notification of fresh script output.
//
// This part knows nothing of keys, Lua or files: the frame loop hands it one ConsoleInput per
// update and a runner for typed lines, start-up and shutdown pass the history text in and out,
// and the drawing code asks for a ConsoleView, a finished list of what to draw where. The
// output list is guarded by the log's lock (log lines arrive from the sound thread too); the
// lock is never held while a line runs or while anything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

// Output kinds in use.
enum ConsoleOutputKind : int {
  kConsoleScriptOutput = 0,  // the scripts' print
  kConsoleLogLine = 3,       // LogPrintf
  kConsoleCommand = 6,       // echoed command lines
};

// The keys of one update, as the key-state table reports them; "pressed" keys are struck or
// auto-repeated in this frame.
struct ConsoleInput {
  bool toggle_struck = false;        // the console key was struck in this frame
  bool console_key_pressed = false;  // the console key was struck or repeated in this frame
  bool up = false, down = false, left = false, right = false, home = false, end = false;
  bool del = false, backspace = false, escape = false, enter = false;
  std::string typed;  // characters typed in this frame (UTF-8)
};

struct ConsoleViewLine {
  std::string text;
  uint32_t argb = 0;  // colour with its opacity as (alpha, red, green, blue) bytes
  float y = 0.0f;     // top of the line in game pixels
};

// What the console draws this frame. Each line is drawn with its shadow first (black at +1, +1
// with 80 % of the line's alpha), then in its colour.
struct ConsoleView {
  bool visible = false;
  bool dim = false;  // a black rectangle over the game area at 65 % opacity
  std::vector<ConsoleViewLine> lines;
  // Open only: the prompt and the input line at input_y, the cursor block before the byte
  // cursor of input_line (as wide as the character under it minus one pixel, 15 high,
  // coloured (0.6, 1, 0.6) with opacity cursor_opacity).
  bool show_input = false;
  std::string prompt_and_input;
  size_t cursor_byte = 0;  // into prompt_and_input
  float input_y = 0.0f;
  float cursor_opacity = 0.0f;
};

class DeveloperConsole {
 public:
  static constexpr float kLineHeight = 15.0f;
  static constexpr float kNotifySeconds = 4.0f;
  static constexpr size_t kPieceLimit = 199;
  // Oldest entries are dropped beyond this many.
  static constexpr size_t kOutputLimit = 2000;
  static constexpr uint32_t kInputColour = 0xFF99FF99;

  // Splits text at newlines and appends the pieces (locks the log's lock).
  void addOutput(std::string_view text, int kind);
  // The same, for a caller that holds the log's lock already (the log's own sink).
  void addOutputLocked(std::string_view text, int kind);

  // One update; true when the console takes the frame (it is open). Lines typed and entered
  // are run by run_line, without any lock held.
  bool update(float dt, const ConsoleInput& input,
              const std::function<void(const std::string&)>& run_line);

  // What to draw, for a game area of the given height.
  ConsoleView view(float game_height) const;

  // Adds every non-empty trimmed line of text to the history; the cursor goes past the end.
  void loadHistory(std::string_view text);
  // Every history entry on a line of its own; empty when there is none.
  std::string historyText() const;

  // State, for the engine and its tests.
  bool open() const { return open_; }
  const std::string& line() const { return line_; }
  size_t cursor() const { return cursor_; }
  const std::vector<std::string>& history() const { return history_; }
  bool notifying() const { return notify_; }
  float notifyAlpha() const { return notify_alpha_; }
  // A copy of the output list as (kind, text) pairs.
  std::vector<std::pair<int, std::string>> output() const;
  void clear();

 private:
  struct Entry {
    std::string text;
    int kind;
  };

  void editLine(const ConsoleInput& input,
                const std::function<void(const std::string&)>& run_line);
  void enterLine(const std::function<void(const std::string&)>& run_line);
  void appendHistory(const std::string& entry);
  void showHistoryEntry();
  // Absolute number of the newest entry ever appended (entries are numbered from 1).
  uint64_t lastIndex() const { return appended_; }

  std::deque<Entry> entries_;
  uint64_t appended_ = 0;   // entries appended since start; the newest has this number
  uint64_t seen_index_ = 0;  // entries up to this number need no notification

  std::string line_;
  size_t cursor_ = 0;  // byte offset, always at the start of a character
  std::vector<std::string> history_;
  size_t history_cursor_ = 0;

  bool open_ = false;
  float blink_time_ = 0.0f;
  bool notify_ = false;
  float notify_time_ = 0.0f;
  float notify_alpha_ = 0.0f;
};

DeveloperConsole& TheConsole();

// Adds output to the engine's console (any mode; shown only in developer mode).
void ConsoleAddOutput(std::string_view text, int kind);

}  // namespace quib
