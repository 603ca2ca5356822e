// String tables: a game's user-visible texts as a line-oriented key = value file, usually
// one per language, read into a script table.
//
// Syntax, per physical line (numbered from 1):
// - leading blanks (space, tab to carriage return) are skipped; a line that is then empty or
//   starts with "#" is ignored;
// - the key is the longest run of ASCII letters, digits, "-" and "_"; blanks may follow; a line
//   with only a key and blanks is ignored, otherwise "=" must follow (anything else is a fatal
//   error naming the file, line number and line);
// - after "=" and blanks, a value starting with "@@" is a block: its text runs across lines to
//   the next "@@" (or the end of the file), each line end inside it becoming a line feed; a
//   carriage return ends a line's contribution and the rest of the line after the closing
//   "@@" is ignored;
// - any other value is the rest of the line up to a carriage return, with backslash-n read as
//   a line feed and trailing blanks (line feeds from the escape included) removed.
// A zero byte ends its line. A UTF-8 byte-order mark at the start of the file is skipped.
//
// Limits: lines are read whole, whatever their length; a key keeps at most kStringsKeyLimit
// bytes and a value kStringsValueLimit (never cut inside a UTF-8 character). A cut is logged
// and reading goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "storage/file_buffer.h"

namespace quib {

inline constexpr size_t kStringsKeyLimit = 1023;
inline constexpr size_t kStringsValueLimit = 16383;

// Where the lines of a string table come from.
class StringsSource {
 public:
  virtual ~StringsSource() = default;
  // Releases what Open acquired.
  virtual void Close() {}
  // Prepares reading; false when the input cannot be had.
  virtual bool Open(std::string_view file_name) = 0;
  // The next line, whole, without its line feed (a carriage return stays); false at the end.
  virtual bool ReadLine(std::string& line) = 0;
};

// A whole file from the storage search order (a missing file is fatal there).
class StreamStringsSource final : public StringsSource {
 public:
  ~StreamStringsSource() override { Close(); }
  void Close() override;
  bool Open(std::string_view file_name) override;
  bool ReadLine(std::string& line) override;

 private:
  FileBuffer content_;
  size_t position_ = 0;
};

// Receives each key and value read, in file order; a key that occurs again comes again.
using StringsStore = std::function<void(std::string_view key, std::string_view value)>;

// Opens the source, hands every entry to store, closes the source and returns how many
// entries were stored; -1 (nothing stored) when the source does not open.
int LoadStrings(StringsSource& source, std::string_view file_name, const StringsStore& store);
// LoadStrings with a StreamStringsSource.
int LoadStringsFile(std::string_view file_name, const StringsStore& store);

}  // namespace quib
