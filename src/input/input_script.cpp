/*
 * Turns a text replay script into a list of ReplayEvent records. Each line that is not blank or a
 * comment holds a pass number from 1, an event word and the fields of that event. ParseInputScript
 * splits the lines and reads the pass number and event word, and ParseEvent checks the fields for
 * each kind. The first bad line clears every event and sets an error of the form file:line:
 * message. The events are then sorted stably by pass, so events of the same pass keep their file
 * order; LoadInputScript reads a whole file and hands it to the parser.
 */
#include "input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/key_names.h"

namespace quib {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next blank-separated field of rest.
std::string_view NextField(std::string_view& rest) {
  // Leading blanks are skipped. For rest "  12 move" the field is "12" and rest becomes " move".
  size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view field = rest.substr(start, end - start);
  // Only the field and the blanks before it are removed, so rest keeps the blank that follows. A
  // rest of only blanks gives an empty field and becomes empty.
  rest.remove_prefix(end);
  return field;
}

bool ParseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  // from_chars accepts a leading minus but no plus or blanks, and fails on overflow. The end check
  // also rejects a partly numeric field such as "12x".
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size();
}

bool OnlyBlanks(std::string_view text) { return std::ranges::all_of(text, IsBlank); }

// Reads the event after the pass number; false with a message when the line is bad.
bool ParseEvent(std::string_view kind, std::string_view rest, ReplayEvent& event,
                std::string& message) {
  // On a mismatch it names both accepted words in the message and returns false. Only wheel and
  // focus use it.
  auto choose = [&](std::string_view word, std::string_view a, ReplayEventKind kind_a,
                    std::string_view b, ReplayEventKind kind_b) {
    if (word == a) {
      event.kind = kind_a;
    } else if (word == b) {
      event.kind = kind_b;
    } else {
      message = std::string(kind) + " needs " + std::string(a) + " or " + std::string(b);
      return false;
    }
    return true;
  };
  if (kind == "text") {
    // The text is everything after the one blank that follows the word, blanks included.
    if (rest.empty() || !IsBlank(rest.front())) {
      message = "text needs a blank and the characters to type";
      return false;
    }
    event.kind = ReplayEventKind::kText;
    // For the line "1 text  hi", rest is "  hi" and the text is " hi": only the first blank is
    // dropped.
    event.text = std::string(rest.substr(1));
    return true;
  }
  // For every kind except text, a "#" starts a trailing comment; text keeps it as a character to
  // type.
  size_t comment = rest.find('#');
  if (comment != std::string_view::npos) rest = rest.substr(0, comment);
  std::string_view first = NextField(rest);
  // A second field is read for every kind, so that the check at the end can find a field too many.
  std::string_view second = NextField(rest);
  bool ok = true;
  if (kind == "move") {
    event.kind = ReplayEventKind::kMove;
    if (!ParseInt(first, event.x) || !ParseInt(second, event.y)) {
      message = "move needs whole-number X and Y";
      return false;
    }
    // Move uses both fields, so second is cleared to pass the extra-field check.
    second = {};
  } else if (kind == "down" || kind == "up") {
    event.kind = kind == "down" ? ReplayEventKind::kButtonDown : ReplayEventKind::kButtonUp;
    if (first == "left") {
      event.button = MouseButton::kLeft;
    } else if (first == "right") {
      event.button = MouseButton::kRight;
    } else if (first == "middle") {
      event.button = MouseButton::kMiddle;
    } else {
      message = std::string(kind) + " needs left, right or middle";
      return false;
    }
  } else if (kind == "wheel") {
    ok = choose(first, "up", ReplayEventKind::kWheelUp, "down", ReplayEventKind::kWheelDown);
  } else if (kind == "focus") {
    ok = choose(first, "lost", ReplayEventKind::kFocusLost, "gained",
                ReplayEventKind::kFocusGained);
  } else if (kind == "key_down" || kind == "key_up") {
    event.kind = kind == "key_down" ? ReplayEventKind::kKeyDown : ReplayEventKind::kKeyUp;
    // Copied so that KeyCodeFromName gets a zero-terminated string.
    std::string name(first);
    event.key = KeyCodeFromName(name.c_str());
    if (event.key == kUnknownKey) {
      message = "unknown key name '" + name + "'";
      return false;
    }
  } else if (kind == "close") {
    event.kind = ReplayEventKind::kClose;
    // Close takes no field, so any first field is moved into second and reported as one field too
    // many.
    if (!first.empty()) second = first;
  } else {
    message = "unknown event '" + std::string(kind) + "'";
    return false;
  }
  // choose has already set the message.
  if (!ok) return false;
  // A non-empty second field, or anything but blanks left in rest, means more fields than the kind
  // takes.
  if (!second.empty() || !OnlyBlanks(rest)) {
    message = "too many fields for " + std::string(kind);
    return false;
  }
  return true;
}

}  // namespace

bool ParseInputScript(std::string_view text, const std::string& file_name,
                      std::vector<ReplayEvent>& events, std::string& error) {
  events.clear();
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    // Lines ended by a carriage return and line feed lose the carriage return, because the file is
    // read in binary.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view rest = line;
    std::string_view pass_field = NextField(rest);
    // Blank lines and lines whose first field starts with "#" are skipped; they still count for
    // line numbers.
    if (pass_field.empty() || pass_field.front() == '#') continue;
    std::string message;
    ReplayEvent event;
    std::string_view kind;
    // A pass of 0, a negative pass or a non-numeric field ends the parse.
    if (!ParseInt(pass_field, event.pass) || event.pass < 1) {
      message = "the pass number must be a whole number from 1, not '" +
                std::string(pass_field) + "'";
    } else if ((kind = NextField(rest)).empty() || kind.front() == '#') {
      message = "an event must follow the pass number";
    } else {
      // The return value is not needed: a failure always leaves a message, which the check below
      // acts on.
      ParseEvent(kind, rest, event, message);
    }
    if (!message.empty()) {
      error = file_name + ":" + std::to_string(line_number) + ": " + message;
      // A failure returns no events at all, never the lines read before the bad one.
      events.clear();
      return false;
    }
    events.push_back(std::move(event));
  }
  std::ranges::stable_sort(events, {}, &ReplayEvent::pass);
  return true;
}

bool LoadInputScript(const std::string& path, std::vector<ReplayEvent>& events,
                     std::string& error) {
  std::error_code status;
  // The error_code overload does not throw. A missing path gives false here and is reported when
  // the open fails.
  if (std::filesystem::is_directory(path, status)) {
    error = path + ": cannot read the input file (it is a directory)";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot read the input file (" + std::strerror(errno) + ")";
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  // Only a hard stream error is reported; an empty file is parsed as a script with no events.
  if (file.bad()) {
    error = path + ": cannot read the input file";
    return false;
  }
  return ParseInputScript(content.str(), path, events, error);
}

}  // namespace quib
