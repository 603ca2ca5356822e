/*
 * Loads Parcon files onto a stack, parses them in one pass into a tree of ParconItem under the
 * reader's root, and lets callers walk the tree with cursors. ParconOpen keeps each path in a
 * deque, whose elements stay in place as more are added, so every item can point at its file's
 * path. ParconParse pulls tokens from the top file through scanToken and readLine and pops each
 * file at its end. The cursor functions read the finished tree through ItemAt's bounds check, and
 * the Next readers move on through Advance, which is fatal at the end of a list.
 */
#include "formats/parcon.h"

#include <utility>

#include "diag/log.h"
#include "formats/leading_number.h"
#include "storage/storage.h"

namespace quib {
namespace {

constexpr const char* kRootName = "__root__";
constexpr const char* kUnnamedList = "bez nazwy";

// Line ends are not blanks: scanToken treats a '\r' left in a line like the line's end, so the
// rest of the line after it is dropped.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsBracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Cuts text to at most limit bytes without splitting a UTF-8 character.
void CutAtCharacter(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

ParconItem MakeValue(std::string text, const std::string* file) {
  ParconItem item;
  item.kind = ParconItem::kValue;
  item.text = std::move(text);
  item.file = file;
  return item;
}

ParconItem MakeList(const std::string* file) {
  ParconItem item;
  item.kind = ParconItem::kList;
  item.has_text = false;
  item.file = file;
  return item;
}

const ParconItem* ItemAt(const ParconCursor& cursor) {
  if (!cursor.list || cursor.index < 0 ||
      static_cast<size_t>(cursor.index) >= cursor.list->size()) {
    return nullptr;
  }
  return &(*cursor.list)[static_cast<size_t>(cursor.index)];
}

// Moves the cursor to the next item, or reports the fatal "More data expected" when there is
// none.
const ParconItem& Advance(ParconCursor& cursor, const char* source_file, int line) {
  // The item the cursor stands on now, named in the error message; null when the cursor is out of
  // range.
  const ParconItem* last = ItemAt(cursor);
  ParconCursor next{cursor.list, cursor.index + 1};
  const ParconItem* item = ItemAt(next);
  // ReportError throws, so the cursor is moved and item dereferenced only when a next item exists.
  if (!item) {
    const std::string* name = ParconListName(cursor);
    const char* file = last && last->file ? last->file->c_str() : "";
    const char* text = last && last->kind == ParconItem::kValue ? last->text.c_str() : "";
    ReportError(
        source_file, line,
        "Parcon Error: More data expected! Last read:\n\nFile: %s\nValue: %s\nList name: %s", file,
        text, name ? name->c_str() : kUnnamedList);
  }
  cursor = next;
  return *item;
}

}  // namespace

ParconReader::ParconReader() = default;
ParconReader::~ParconReader() = default;

bool ParconOpen(ParconReader& reader, std::string_view path) {
  // Fatal when six files are already open (6 + 1 > 6); the message names 5 as the depth.
  if (static_cast<int>(reader.files_.size()) + 1 > kParconMaxOpenFiles) {
    QUIB_ERROR("Parcon Error: Maximum allowed depth for file includes is %d!",
               kParconMaxOpenFiles - 1);
  }
  std::string name(path.substr(0, kParconMaxPathLength));
  FileBuffer bytes = TheStorage().LoadFile(name, false);
  // A failed load leaves the reader unchanged.
  if (!bytes) return false;
  reader.paths_.push_back(std::move(name));
  ParconReader::OpenFile file;
  file.path = &reader.paths_.back();
  file.bytes = std::move(bytes);
  reader.files_.push_back(std::move(file));
  return true;
}

void ParconOpenRequired(ParconReader& reader, std::string_view path) {
  if (!ParconOpen(reader, path)) {
    QUIB_ERROR("Parcon Error: Cannot find file %.*s!", static_cast<int>(path.size()), path.data());
  }
}

// The next line of the file, up to its line feed, cut at the line limit.
bool ParconReader::readLine(OpenFile& file) {
  std::string_view text = file.bytes.text();
  // For the bytes a, b, line feed, c, d the reads give "ab" (next_line 3), then "cd" (next_line
  // 6), then false.
  if (file.next_line >= text.size()) return false;
  size_t end = text.find('\n', file.next_line);
  if (end == std::string_view::npos) end = text.size();
  file.line.assign(text.substr(file.next_line, end - file.next_line));
  CutAtCharacter(file.line, kParconMaxLineLength);
  file.position = 0;
  file.next_line = end + 1;
  return true;
}

// The next token of the top file; false at its end.
bool ParconReader::scanToken(std::string& token) {
  OpenFile& file = files_.back();
  for (;;) {
    const std::string& line = file.line;
    // at refers into the file, so the position survives between calls; a fresh file has an empty
    // line, so the first call reads line one.
    size_t& at = file.position;
    while (at < line.size() && IsBlank(line[at])) ++at;
    // A '#' starts a comment only where a token would begin; inside a token it is kept.
    if (at >= line.size() || IsLineEnd(line[at]) || line[at] == '#') {
      if (!readLine(file)) return false;
      continue;
    }
    token.clear();
    const char first = line[at];
    // Brackets are tokens of their own even when glued to a word: "(a" gives "(" then "a".
    if (IsBracket(first)) {
      token.push_back(first);
      ++at;
      return true;
    }
    if (first == '"') {
      ++at;
      while (at < line.size() && line[at] != '"' && !IsLineEnd(line[at])) {
        // Only a backslash before a quote is dropped; any other stays. A pair of quotes with
        // nothing between gives an empty token, which becomes a value with empty text.
        if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '"') ++at;
        token.push_back(line[at++]);
      }
      if (at < line.size() && line[at] == '"') ++at;
      return true;
    }
    while (at < line.size() && !IsBlank(line[at]) && !IsBracket(line[at]) && !IsLineEnd(line[at])) {
      token.push_back(line[at++]);
    }
    return true;
  }
}

const ParconList& ParconParse(ParconReader& reader) {
  if (!reader.root_) {
    reader.root_ = std::make_unique<ParconItem>(MakeList(nullptr));
    const std::string* first_file = reader.files_.empty() ? nullptr : reader.files_.back().path;
    reader.root_->file = first_file;
    reader.root_->items.push_back(MakeValue(kRootName, first_file));
  }
  // A second call returns the tree as it is and reads nothing, not even files opened since.
  if (reader.parsed_) return reader.root_->items;
  reader.parsed_ = true;

  // The lists being filled, innermost last; the root is never closed by a closer that
  // belongs to a list. Children are only added to the innermost list, so the pointers to
  // the outer ones stay valid.
  std::vector<ParconItem*> open{reader.root_.get()};
  std::string token;
  while (!reader.files_.empty()) {
    // Taken before the scan, so each item records the file its token came from.
    const std::string* file = reader.files_.back().path;
    if (!reader.scanToken(token)) {
      // Lists still open end with the file; reading goes on in the file below.
      open.resize(1);
      reader.files_.pop_back();
      continue;
    }
    ParconItem& top = *open.back();
    if (token == "(" || token == "[") {
      // open counts the root too, so lists may nest 256 deep and the 257th opener is fatal.
      if (static_cast<int>(open.size()) > kParconMaxNesting) {
        QUIB_ERROR("Parcon Error: Lists nested deeper than %d levels in file %s!",
                   kParconMaxNesting, file->c_str());
      }
      top.items.push_back(MakeList(file));
      ParconItem& list = top.items.back();
      // A "[" list gets a textless value as item 0, so its data also starts at index 1.
      if (token == "[") {
        ParconItem name = MakeValue("", file);
        name.has_text = false;
        list.items.push_back(std::move(name));
      }
      open.push_back(&list);
    } else if (token == ")" || token == "]") {
      // Leaving the loop drops the files below the top one unread as well.
      if (open.size() == 1) break;  // an extra closer ends the root list
      open.pop_back();
    } else {
      top.items.push_back(MakeValue(token, file));
    }
  }
  reader.files_.clear();
  return reader.root_->items;
}

const std::string* ParconListName(const ParconCursor& cursor) {
  const ParconItem* name = ItemAt(ParconCursor{cursor.list, 0});
  if (!name || name->kind != ParconItem::kValue || !name->has_text) return nullptr;
  return &name->text;
}

const std::string* ParconText(const ParconCursor& cursor) {
  const ParconItem* item = ItemAt(cursor);
  if (!item || item->kind != ParconItem::kValue || !item->has_text) return nullptr;
  return &item->text;
}

const ParconList* ParconSublist(const ParconCursor& cursor) {
  const ParconItem* item = ItemAt(cursor);
  if (!item || item->kind != ParconItem::kList) return nullptr;
  return &item->items;
}

bool ParconHasNextValue(const ParconCursor& cursor) {
  const ParconItem* next = ItemAt(ParconCursor{cursor.list, cursor.index + 1});
  return next && next->kind == ParconItem::kValue;
}

const std::string* ParconNextString(ParconCursor& cursor) {
  // Null when the next item is a list; past the end Advance is fatal instead.
  Advance(cursor, __FILE__, __LINE__);
  return ParconText(cursor);
}

namespace {

// A decimal literal only: after blanks and a sign must come a digit or the point, so words
// such as "inf", "nan" or hexadecimal forms read as 0.
bool StartsDecimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (IsBlank(text[at]) || IsLineEnd(text[at]))) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // "-.5" passes; ".e3" passes here, but ParseLeadingFloat then reads it as 0.
  return at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.');
}

}  // namespace

float ParconNextFloat(ParconCursor& cursor, float def) {
  const ParconItem& item = Advance(cursor, __FILE__, __LINE__);
  if (item.kind == ParconItem::kList) return def;
  // A value that is not decimal gives 0, not def: "abc" reads 0.0.
  return StartsDecimal(item.text) ? ParseLeadingFloat(item.text) : 0.0f;
}

int ParconNextInt(ParconCursor& cursor) {
  const ParconItem& item = Advance(cursor, __FILE__, __LINE__);
  if (item.kind == ParconItem::kList) return 0;
  // Trailing characters are ignored: "12.7" reads 12 and "3x" reads 3.
  return ParseLeadingInt(item.text);
}

}  // namespace quib
