// String tables: the line rules, blocks, escapes, limits and errors.
#include "formats/string_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"

namespace quib {
namespace {

// Lines from a text held in memory, split at line feeds like a file.
class TextSource final : public StringsSource {
 public:
  // opens sets what Open returns, so a source that fails to open can be simulated. Open also
  // rewinds reading to the start.
  explicit TextSource(std::string text, bool opens = true)
      : text_(std::move(text)), opens_(opens) {}
  bool Open(std::string_view) override {
    position_ = 0;
    open_ = opens_;
    return opens_;
  }
  void Close() override { open_ = false; }
  // Lines are cut only at \n, so \r and zero bytes stay in the line for LoadStrings to handle. A
  // text ending in \n yields no extra empty line, because position_ then equals the size.
  bool ReadLine(std::string& line) override {
    if (position_ >= text_.size()) return false;
    size_t end = text_.find('\n', position_);
    if (end == std::string::npos) end = text_.size();
    line = text_.substr(position_, end - position_);
    position_ = end + 1;
    return true;
  }
  // Lets the tests check that LoadStrings closed the source.
  bool open() const { return open_; }

 private:
  std::string text_;
  bool opens_;
  bool open_ = false;
  size_t position_ = 0;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

// Collects every callback pair in order and checks afterwards that the source was closed. When
// count is given it receives LoadStrings' return value, which the tests compare with the number of
// pairs.
Entries Load(const std::string& text, int* count = nullptr) {
  TextSource source(text);
  Entries entries;
  int stored = LoadStrings(source, "test.txt", [&](std::string_view key, std::string_view value) {
    entries.emplace_back(std::string(key), std::string(value));
  });
  EXPECT_FALSE(source.open());
  if (count) *count = stored;
  return entries;
}

struct Case {
  const char* name;
  std::string text;
  Entries expected;
};

TEST(StringTableTest, LineRules) {
  // Blanks around the key and value are trimmed. \n becomes a line feed, but one at the end of a
  // value is lost in trimming. A zero byte or a carriage return ends the line. A value between @@
  // markers spans lines, keeps blanks and escapes as written, and drops text after the closing
  // marker. An unclosed block takes the rest of the file.
  const std::vector<Case> cases = {
      {"comments and blanks only", "# title\n\n   \t\n  # indented comment\n", {}},
      {"blanks around key, = and value", "  key   =   value  \t \n", {{"key", "value"}}},
      {"key characters", "my-key_2=x", {{"my-key_2", "x"}}},
      {"escape in the middle", "a = one\\ntwo", {{"a", "one\ntwo"}}},
      {"escape at the end is trimmed", "a = one\\n", {{"a", "one"}}},
      {"lone backslash is text", "a = c:\\dir\\", {{"a", "c:\\dir\\"}}},
      {"carriage return ends the value", "a = b \r\nc = d\r", {{"a", "b"}, {"c", "d"}}},
      {"only a key is ignored", "lonely   \nb=1", {{"b", "1"}}},
      {"empty value", "a =", {{"a", ""}}},
      {"same key twice comes twice", "a=1\na=2", {{"a", "1"}, {"a", "2"}}},
      {"byte-order mark skipped", "\xEF\xBB\xBFkey=v", {{"key", "v"}}},
      {"zero byte ends the line", std::string("a=xy\0z= ignored\nb=2", 19),
       {{"a", "xy"}, {"b", "2"}}},
      {"block over three lines", "a = @@one\ntwo\nthree@@ rest ignored\nb=2",
       {{"a", "one\ntwo\nthree"}, {"b", "2"}}},
      {"block keeps blanks and escapes", "a=@@ x\\n @ y @@", {{"a", " x\\n @ y "}}},
      {"block with carriage returns", "a=@@one\r\ntwo@@\r\nb=2\r", {{"a", "one\ntwo"}, {"b", "2"}}},
      {"block never closed takes the rest", "a=@@one\n# not a comment\nb=2",
       {{"a", "one\n# not a comment\nb=2"}}},
  };
  for (const Case& c : cases) {
    // Tags any failure in this round with the case's name.
    SCOPED_TRACE(c.name);
    int count = 0;
    EXPECT_EQ(Load(c.text, &count), c.expected);
    EXPECT_EQ(count, static_cast<int>(c.expected.size()));
  }
}

TEST(StringTableTest, KeyWithoutEqualsIsFatalWithTheLineNumberAfterABlock) {
  LogCapture log;
  TextSource source("a=@@one\ntwo\nthree@@\nbad line here\n");
  EXPECT_THROW(LoadStrings(source, "lang/en.txt", [](std::string_view, std::string_view) {}),
               ErrorException);
  EXPECT_TRUE(log.contains("Error processing file <lang/en.txt>\n Line 4: bad line here"))
      << log.text();
  // The source is closed even when the error is fatal.
  EXPECT_FALSE(source.open());
}

TEST(StringTableTest, SourceThatDoesNotOpenStoresNothing) {
  TextSource source("a=1", false);
  int calls = 0;
  // -1 marks a source that failed to open, and the callback is never called.
  EXPECT_EQ(LoadStrings(source, "x", [&](std::string_view, std::string_view) { ++calls; }), -1);
  EXPECT_EQ(calls, 0);
}

TEST(StringTableTest, OverlongLinesKeysAndValuesAreCutAndTheFileGoesOn) {
  LogCapture log;
  const std::string long_key(3000, 'k');
  // Two-byte characters, so a cut in the middle of one would show.
  std::string long_value;
  while (long_value.size() < 40000) long_value += "\xC3\xA9";
  std::string text = long_key + "=v\nline=" + long_value + "\nblock=@@" + long_value + "\n" +
                     long_value + "@@\nafter=ok\n";
  Entries entries = Load(text);
  ASSERT_EQ(entries.size(), 4u);
  // The key is cut to kStringsKeyLimit characters, and the loading goes on to the next line.
  EXPECT_EQ(entries[0].first, std::string(kStringsKeyLimit, 'k'));
  EXPECT_EQ(entries[1].first, "line");
  EXPECT_EQ(entries[1].second, long_value.substr(0, kStringsValueLimit - 1));
  // The block's closing marker at the end of a long line is found.
  EXPECT_EQ(entries[2].first, "block");
  EXPECT_EQ(entries[2].second, long_value.substr(0, kStringsValueLimit - 1));
  // The entry after the cut ones still loads, so overlong input is not fatal.
  EXPECT_EQ(entries[3], (std::pair<std::string, std::string>("after", "ok")));
  EXPECT_TRUE(log.contains("test.txt, line 1: the key is longer than 1023 characters"))
      << log.text();
  EXPECT_TRUE(log.contains("test.txt, line 2: the value is longer than 16383 characters"));
  EXPECT_TRUE(log.contains("test.txt, line 4: the value is longer than 16383 characters"));
}

}  // namespace
}  // namespace quib
