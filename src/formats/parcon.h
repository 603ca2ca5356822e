// Parcon: the engine's small text format of nested, named lists of values (particle effect
// files, the parameter files of bitmap fonts).
//
//   (particle_limit 200)             a list named particle_limit holding the value 200
//   (particle_alpha 0 1 500 1)       a list with four values
//   [ "text with spaces" 12 ]        an unnamed list with two values
//   # a comment where a token would begin runs to the end of the line
//
// A file is read in one pass into a tree of ParconItem. Every list keeps its name as item 0:
// the first item written inside "(" ... ")", a value without text for "[" ... "]", and
// "__root__" for the root list of a file, so data items start at index 1. Either closing
// bracket ends either kind of list; lists still open at the end of the file end there; an
// extra closer at the top level ends the root list and the rest of the file is ignored.
// A quoted token runs to the next quote or the end of its line, \" inside stands for a quote,
// and after scanning it is the same as a bare token (a quoted ")" closes a list).
//
// Users walk a list with a ParconCursor and read values as strings, floats or integers:
//
//   ParconReader reader;
//   ParconOpenRequired(reader, path);          // fatal when the file cannot be loaded
//   const ParconList& root = ParconParse(reader);
//   for (ParconCursor at{&root, 1}; at.index < int(root.size()); ++at.index) {
//     const ParconList* list = ParconSublist(at);
//     if (!list) continue;                      // stray values are skipped
//     ParconCursor in{list, 0};
//     const std::string* name = ParconListName(in);
//     if (name && *name == "particle_limit") limit = ParconNextInt(in);
//   }
//
// Items live as long as their reader; users copy what they keep. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_buffer.h"

namespace quib {

struct ParconItem;
using ParconList = std::vector<ParconItem>;

struct ParconItem {
  enum Kind : int { kList = 1, kValue = 2 };

  int kind = kValue;
  // Values only. A value without text (item 0 of a "[" list) has has_text false.
  std::string text;
  bool has_text = true;
  // Lists only.
  ParconList items;
  // Path of the file the item was read from (for messages); owned by the reader.
  const std::string* file = nullptr;
};

// A list and a position in it.
struct ParconCursor {
  const ParconList* list = nullptr;
  int index = 0;
};

// The limits of one read.
inline constexpr int kParconMaxOpenFiles = 6;
inline constexpr size_t kParconMaxPathLength = 1023;
// Longer lines are cut here (at a character boundary) and the rest up to the line feed is
// dropped; a token cannot be longer than its line.
inline constexpr size_t kParconMaxLineLength = 8000;
// Lists nested deeper than this are a fatal error, so a hostile file cannot exhaust the stack
// of whoever walks or frees the tree.
inline constexpr int kParconMaxNesting = 256;

// The state of one read: the open files (the top one is read first) and the item tree.
class ParconReader {
 public:
  ParconReader();
  ~ParconReader();
  ParconReader(const ParconReader&) = delete;
  ParconReader& operator=(const ParconReader&) = delete;

 private:
  struct OpenFile {
    const std::string* path = nullptr;
    FileBuffer bytes;
    size_t next_line = 0;  // offset of the line the next read starts at
    std::string line;      // the current line, without its line feed
    size_t position = 0;   // read position in line
  };

  friend bool ParconOpen(ParconReader& reader, std::string_view path);
  friend const ParconList& ParconParse(ParconReader& reader);

  bool readLine(OpenFile& file);
  bool scanToken(std::string& token);

  std::vector<OpenFile> files_;  // at most kParconMaxOpenFiles
  std::deque<std::string> paths_;
  std::unique_ptr<ParconItem> root_;
  bool parsed_ = false;
};

// Loads the file through storage and pushes it on the reader's stack. False when the file
// cannot be loaded (the caller reports "Parcon Error: Cannot find file %s!"). Fatal
// "Parcon Error: Maximum allowed depth for file includes is 5!" when six files are open.
// The path is cut at kParconMaxPathLength characters.
bool ParconOpen(ParconReader& reader, std::string_view path);

// ParconOpen for a file the caller cannot do without: fatal "Parcon Error: Cannot find file
// %s!" when it cannot be loaded.
void ParconOpenRequired(ParconReader& reader, std::string_view path);

// Reads the open files (top first) into the root list and returns it. Item 0 of the root is
// the value "__root__". A later call returns the same list.
const ParconList& ParconParse(ParconReader& reader);

// Text of item 0 of the cursor's list; null for "[" lists, when item 0 is a list, and for an
// empty list.
const std::string* ParconListName(const ParconCursor& cursor);
// Text of the current item; null when it is a list, has no text or the index is out of range.
const std::string* ParconText(const ParconCursor& cursor);
// The current item's list; null when it is a value or the index is out of range.
const ParconList* ParconSublist(const ParconCursor& cursor);
// True when an item follows the current one and it is a value.
bool ParconHasNextValue(const ParconCursor& cursor);

// The Next readers move the cursor on by one and read the item there. Moving past the last
// item is fatal: "Parcon Error: More data expected! Last read: ..." naming the file, text and
// list of the last item read.
// ParconText of the next item.
const std::string* ParconNextString(ParconCursor& cursor);
// The next value as a decimal number (leading blanks, sign, digits, point, exponent; trailing
// characters ignored; anything else 0), or def when the item is a list.
float ParconNextFloat(ParconCursor& cursor, float def);
// The next value as a decimal integer read the same way, or 0 when the item is a list.
int ParconNextInt(ParconCursor& cursor);

}  // namespace quib
