#include "formats/string_table.h"

#include "diag/log.h"
#include "storage/storage.h"

namespace quib {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Cuts text to at most limit bytes without splitting a UTF-8 character; true when it cut.
bool CutToLimit(std::string& text, size_t limit) {
  if (text.size() <= limit) return false;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return true;
}

// Reads the lines of one string table and hands its entries on.
class StringsParser {
 public:
  StringsParser(StringsSource& source, std::string_view file_name, const StringsStore& store)
      : source_(source), file_name_(file_name), store_(store) {}

  int Parse() {
    int stored = 0;
    std::string line;
    while (NextLine(line)) {
      if (line_number_ == 1 && line.starts_with(kByteOrderMark)) {
        line.erase(0, kByteOrderMark.size());
      }
      if (ParseEntry(line)) ++stored;
    }
    return stored;
  }

 private:
  // The next physical line, ended by a zero byte. Lines are read whole, whatever their
  // length, so a block's closing "@@" far along a line is still found.
  bool NextLine(std::string& line) {
    if (!source_.ReadLine(line)) return false;
    ++line_number_;
    size_t zero = line.find('\0');
    if (zero != std::string::npos) line.resize(zero);
    return true;
  }

  void Report(const char* what, size_t limit) const {
    LogPrintf("Strings: %s, line %d: the %s is longer than %zu characters and was cut",
              file_name_.c_str(), line_number_, what, limit);
  }

  // Stores the entry of line, if it holds one.
  bool ParseEntry(const std::string& line) {
    size_t at = SkipBlanks(line, 0);
    if (at == line.size() || line[at] == '#') return false;
    size_t key_start = at;
    while (at < line.size() && IsKeyCharacter(line[at])) ++at;
    std::string key = line.substr(key_start, at - key_start);
    at = SkipBlanks(line, at);
    if (at == line.size()) return false;
    if (line[at] != '=') {
      QUIB_ERROR("Error processing file <%s>\n Line %d: %s", file_name_.c_str(), line_number_,
                 line.c_str());
    }
    at = SkipBlanks(line, at + 1);
    std::string value = std::string_view(line).substr(at).starts_with("@@")
                            ? BlockValue(line, at + 2)
                            : LineValue(std::string_view(line).substr(at));
    if (CutToLimit(key, kStringsKeyLimit)) Report("key", kStringsKeyLimit);
    if (CutToLimit(value, kStringsValueLimit)) Report("value", kStringsValueLimit);
    store_(key, value);
    return true;
  }

  // A value on its own line: up to a carriage return, "\n" escapes, trailing blanks dropped.
  static std::string LineValue(std::string_view text) {
    text = text.substr(0, text.find('\r'));
    std::string value;
    value.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        value.push_back('\n');
        ++i;
      } else {
        value.push_back(text[i]);
      }
    }
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
    return value;
  }

  // A block value starting at from in line, running to the next "@@" or the end of input.
  std::string BlockValue(std::string line, size_t from) {
    std::string value;
    while (true) {
      std::string_view rest = std::string_view(line).substr(from);
      rest = rest.substr(0, rest.find('\r'));
      size_t close = rest.find("@@");
      if (close != std::string_view::npos) {
        value.append(rest.substr(0, close));
        return value;
      }
      value.append(rest);
      if (!NextLine(line)) return value;
      value.push_back('\n');
      from = 0;
    }
  }

  StringsSource& source_;
  std::string file_name_;
  const StringsStore& store_;
  int line_number_ = 0;
};

}  // namespace

void StreamStringsSource::Close() {
  content_ = FileBuffer();
  position_ = 0;
}

bool StreamStringsSource::Open(std::string_view file_name) {
  Close();
  content_ = TheStorage().LoadFile(file_name, true);
  return static_cast<bool>(content_);
}

bool StreamStringsSource::ReadLine(std::string& line) {
  std::string_view text = content_.text();
  if (position_ >= text.size()) return false;
  size_t end = text.find('\n', position_);
  if (end == std::string_view::npos) end = text.size();
  line.assign(text.substr(position_, end - position_));
  position_ = end + 1;
  return true;
}

int LoadStrings(StringsSource& source, std::string_view file_name, const StringsStore& store) {
  if (!source.Open(file_name)) return -1;
  struct Closer {
    StringsSource& source;
    ~Closer() { source.Close(); }
  } closer{source};
  return StringsParser(source, file_name, store).Parse();
}

int LoadStringsFile(std::string_view file_name, const StringsStore& store) {
  StreamStringsSource source;
  return LoadStrings(source, file_name, store);
}

}  // namespace quib
