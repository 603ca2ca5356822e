/*
 * Keeps the console's output list, input line and history, turning each frame's key state into
 * edits and run lines, and each view request into positioned lines. Output, the open flag and the
 * notification are shared across threads under the log's lock; addOutputLocked expects its caller
 * to hold that lock already. Script output that arrives while the console is closed starts a
 * notification, which update counts down and view draws fading.
 */
#include "diag/console.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "diag/log.h"

namespace quib {
namespace {

constexpr std::string_view kBlanks = " \t\n\r";
constexpr uint32_t kPrintColour = 0xFFFFFFFF;
constexpr uint32_t kLogColour = 0xFFFFFFCC;
constexpr uint32_t kCommandColour = 0xFFBBDDFF;

// An all-blank text yields an empty view, which enterLine and loadHistory then skip.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// UTF-8 continuation bytes have 10 as their top two bits; the cursor moves skip them so the cursor
// stays on a character start.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets of the characters before and after position (UTF-8 aware).
size_t PreviousCharacter(const std::string& text, size_t position) {
  if (position == 0) return 0;
  --position;
  while (position > 0 && IsContinuationByte(text[position])) --position;
  return position;
}

size_t NextCharacter(const std::string& text, size_t position) {
  // At or past the end the position stays at the end; from 0 over a 3-byte character it moves to
  // 3.
  if (position >= text.size()) return text.size();
  ++position;
  while (position < text.size() && IsContinuationByte(text[position])) ++position;
  return position;
}

uint32_t KindColour(int kind) {
  switch (kind) {
    case kConsoleLogLine: return kLogColour;
    case kConsoleCommand: return kCommandColour;
    default: return kPrintColour;
  }
}

// Scales only the alpha byte: 0xFF at opacity 0.5 gives 127.5, rounded to 128; the colour bytes
// are kept.
uint32_t WithOpacity(uint32_t argb, float opacity) {
  float alpha = static_cast<float>(argb >> 24) * std::clamp(opacity, 0.0f, 1.0f);
  return (static_cast<uint32_t>(std::lround(alpha)) << 24) | (argb & 0x00FFFFFF);
}

}  // namespace

void DeveloperConsole::addOutput(std::string_view text, int kind) {
  std::lock_guard<std::mutex> guard(LogLock());
  addOutputLocked(text, kind);
}

void DeveloperConsole::addOutputLocked(std::string_view text, int kind) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    // A piece that ends at a newline is cut; the last piece, without one, stays whole.
    if (end != std::string_view::npos) piece = piece.substr(0, kPieceLimit);
    if (!piece.empty()) {
      entries_.push_back(Entry{std::string(piece), kind});
      ++appended_;
      // appended_ keeps counting after the oldest entry is dropped, so entry numbers stay absolute
      // for seen_index_.
      if (entries_.size() > kOutputLimit) entries_.pop_front();
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Any output while open, or output that is not script print, counts as seen at once; only script
  // output while closed starts or restarts the notification timer.
  if (open_ || kind != kConsoleScriptOutput) {
    seen_index_ = lastIndex();
  } else {
    notify_ = true;
    notify_time_ = kNotifySeconds;
  }
}

bool DeveloperConsole::update(float dt, const ConsoleInput& input,
                              const std::function<void(const std::string&)>& run_line) {
  bool now_open = false;
  {
    // open_ and the notification are read by addOutputLocked on other threads.
    std::lock_guard<std::mutex> guard(LogLock());
    if (input.toggle_struck) {
      open_ = !open_;
      if (open_) blink_time_ = 0.0f;
    }
    now_open = open_;
    if (!open_ && notify_) {
      notify_time_ -= dt;
      // Alpha stays 1 until the last second, then follows the remaining time, e.g. 0.25 s left
      // gives 0.25.
      notify_alpha_ = std::min(notify_time_, 1.0f);
      if (notify_time_ <= 0.0f) {
        notify_ = false;
        // When the notification ends, every entry so far counts as seen.
        seen_index_ = lastIndex();
      }
    }
  }
  if (!now_open) return false;
  blink_time_ += dt;
  editLine(input, run_line);
  return true;
}

void DeveloperConsole::editLine(const ConsoleInput& input,
                                const std::function<void(const std::string&)>& run_line) {
  if (input.up && !history_.empty()) {
    // Up wraps from the first entry, or from past the end, to the last; down wraps from the last
    // entry, or from past the end, to the first.
    history_cursor_ = history_cursor_ == 0 ? history_.size() - 1 : history_cursor_ - 1;
    showHistoryEntry();
  }
  if (input.down && !history_.empty()) {
    history_cursor_ = history_cursor_ + 1 >= history_.size() ? 0 : history_cursor_ + 1;
    showHistoryEntry();
  }
  if (input.left) cursor_ = PreviousCharacter(line_, cursor_);
  if (input.right) cursor_ = NextCharacter(line_, cursor_);
  if (input.home) cursor_ = 0;
  if (input.end) cursor_ = line_.size();
  // The console key's own character never types: nothing typed in a frame in which that key
  // was struck or repeated is taken.
  if (!input.console_key_pressed) {
    for (char c : input.typed) {
      unsigned char byte = static_cast<unsigned char>(c);
      // Control bytes and DEL are dropped; the bytes of a multibyte character are inserted one by
      // one, so the cursor is on a character start again after the whole character.
      if (byte < 0x20 || byte == 0x7F) continue;
      line_.insert(cursor_, 1, c);
      ++cursor_;
    }
  }
  if (input.del && cursor_ < line_.size()) {
    line_.erase(cursor_, NextCharacter(line_, cursor_) - cursor_);
  }
  if (input.backspace && cursor_ > 0) {
    size_t previous = PreviousCharacter(line_, cursor_);
    line_.erase(previous, cursor_ - previous);
    cursor_ = previous;
  }
  if (input.escape) {
    line_.clear();
    cursor_ = 0;
  }
  if (input.enter) enterLine(run_line);
  cursor_ = std::min(cursor_, line_.size());
}

void DeveloperConsole::enterLine(const std::function<void(const std::string&)>& run_line) {
  // The line is cleared before running; only the trimmed text is echoed, run and kept.
  std::string text(Trim(line_));
  line_.clear();
  cursor_ = 0;
  if (text.empty()) return;
  if (text == "cls") {
    clear();
  } else {
    addOutput(text, kConsoleCommand);
    // No lock is held here: the line may log, print or report.
    if (run_line) run_line(text);
  }
  // A line equal to the newest history entry is not stored again, and the cursor goes past the end
  // so the next up shows this line.
  appendHistory(text);
  history_cursor_ = history_.size();
}

void DeveloperConsole::appendHistory(const std::string& entry) {
  if (history_.empty() || history_.back() != entry) history_.push_back(entry);
}

void DeveloperConsole::showHistoryEntry() {
  line_ = history_[history_cursor_];
  cursor_ = line_.size();
}

void DeveloperConsole::clear() {
  std::lock_guard<std::mutex> guard(LogLock());
  entries_.clear();
  seen_index_ = lastIndex();
  notify_ = false;
}

ConsoleView DeveloperConsole::view(float game_height) const {
  ConsoleView view;
  std::lock_guard<std::mutex> guard(LogLock());
  if (open_) {
    view.visible = true;
    view.dim = true;
    view.show_input = true;
    view.prompt_and_input = "> " + line_;
    // The prompt "> " is two bytes, so the cursor byte shifts by 2.
    view.cursor_byte = 2 + cursor_;
    view.input_y = game_height - kLineHeight;
    view.cursor_opacity = 0.6f + 0.4f * std::sin(10.0f * blink_time_);
    float y = game_height - 2 * kLineHeight;
    // Newest entries go upward from the line above the input until the top of the game area is
    // passed.
    for (auto entry = entries_.rbegin(); entry != entries_.rend() && y >= 0.0f; ++entry) {
      view.lines.push_back({entry->text, KindColour(entry->kind), y});
      y -= kLineHeight;
    }
    return view;
  }
  if (!notify_) return view;
  view.visible = true;
  float y = game_height - kLineHeight;
  // Closed: only script output newer than seen_index_ is drawn. index counts down with the reverse
  // walk, skipped kinds included, so the loop stops at the first seen entry.
  uint64_t index = lastIndex();
  for (auto entry = entries_.rbegin(); entry != entries_.rend() && index > seen_index_ && y >= 0.0f;
       ++entry, --index) {
    if (entry->kind != kConsoleScriptOutput) continue;
    view.lines.push_back({entry->text, WithOpacity(KindColour(entry->kind), notify_alpha_), y});
    y -= kLineHeight;
  }
  return view;
}

void DeveloperConsole::loadHistory(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    if (!line.empty()) appendHistory(std::string(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  history_cursor_ = history_.size();
}

std::string DeveloperConsole::historyText() const {
  std::string text;
  for (const std::string& entry : history_) text += entry + "\n";
  return text;
}

std::vector<std::pair<int, std::string>> DeveloperConsole::output() const {
  std::lock_guard<std::mutex> guard(LogLock());
  std::vector<std::pair<int, std::string>> copy;
  for (const Entry& entry : entries_) copy.emplace_back(entry.kind, entry.text);
  return copy;
}

DeveloperConsole& TheConsole() {
  static DeveloperConsole console;
  return console;
}

void ConsoleAddOutput(std::string_view text, int kind) { TheConsole().addOutput(text, kind); }

}  // namespace quib
