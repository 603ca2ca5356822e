/*
 * Tests DeveloperConsole, a text console driven once per frame by update with a ConsoleInput
 * holding that frame's keys and typed text. update edits the input line, browses history, passes
 * entered lines to a callback and returns whether the console took the frame. addOutput feeds both
 * the output list and the notices shown while closed, and view lays these out for a given screen
 * height. The fixture records every line handed to the callback in ran_.
 */
#include "diag/console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quib {
namespace {

using Output = std::vector<std::pair<int, std::string>>;

// A console with a recorder for the lines it runs.
class ConsoleTest : public testing::Test {
 protected:
  // Returns update's result, which is true while the console is open and takes the frame.
  bool Frame(ConsoleInput input, float dt = 0.1f) {
    return console_.update(dt, input, [this](const std::string& line) { ran_.push_back(line); });
  }
  // Opens with console_key_pressed set, as when the real key is struck. The assertion checks that
  // the opening frame was taken.
  void Open() {
    ConsoleInput input;
    input.toggle_struck = true;
    input.console_key_pressed = true;
    ASSERT_TRUE(Frame(input));
  }
  void Type(const std::string& text) {
    ConsoleInput input;
    input.typed = text;
    Frame(input);
  }
  // Sends one frame whose input only the setter changes, so each key starts from an all-false
  // ConsoleInput.
  template <typename Setter>
  void Press(Setter set) {
    ConsoleInput input;
    set(input);
    Frame(input);
  }
  void Enter() {
    Press([](ConsoleInput& input) { input.enter = true; });
  }
  void Up() {
    Press([](ConsoleInput& input) { input.up = true; });
  }
  void Down() {
    Press([](ConsoleInput& input) { input.down = true; });
  }

  DeveloperConsole console_;
  std::vector<std::string> ran_;
};

TEST_F(ConsoleTest, EditingKeysChangeTheLineAtTheCursor) {
  struct Case {
    const char* name;
    void (*keys)(ConsoleInput&);
    const char* line;
    size_t cursor;
  };
  // Each case starts from "abcd" with the cursor after "ab".
  const Case cases[] = {
      {"left", [](ConsoleInput& i) { i.left = true; }, "abcd", 1},
      {"right", [](ConsoleInput& i) { i.right = true; }, "abcd", 3},
      {"home", [](ConsoleInput& i) { i.home = true; }, "abcd", 0},
      {"end", [](ConsoleInput& i) { i.end = true; }, "abcd", 4},
      {"delete", [](ConsoleInput& i) { i.del = true; }, "abd", 2},
      {"backspace", [](ConsoleInput& i) { i.backspace = true; }, "acd", 1},
      {"escape", [](ConsoleInput& i) { i.escape = true; }, "", 0},
      {"typed", [](ConsoleInput& i) { i.typed = "XY"; }, "abXYcd", 4},
      {"control characters", [](ConsoleInput& i) { i.typed = "\t\r\b"; }, "abcd", 2},
  };
  // Each case uses a fresh console: it opens, types "abcd" (cursor at 4), and two left presses
  // bring the cursor to 2. A null callback is enough because no case presses Enter.
  for (const Case& test : cases) {
    DeveloperConsole console;
    auto frame = [&](const ConsoleInput& input) { console.update(0.1f, input, nullptr); };
    ConsoleInput input;
    input.toggle_struck = true;
    frame(input);
    input = ConsoleInput();
    input.typed = "abcd";
    frame(input);
    input = ConsoleInput();
    input.left = true;
    frame(input);
    frame(input);
    input = ConsoleInput();
    test.keys(input);
    frame(input);
    EXPECT_EQ(console.line(), test.line) << test.name;
    EXPECT_EQ(console.cursor(), test.cursor) << test.name;
  }
}

TEST_F(ConsoleTest, CursorStaysWithinTheLineAndMovesByWholeCharacters) {
  Open();
  // Typing leaves the cursor at byte 3. Right at the end stays at 3, left skips both bytes of é to
  // reach 1, and delete removes both bytes.
  Type("a\xC3\xA9");  // "aé": three bytes, two characters
  Press([](ConsoleInput& input) { input.right = true; });
  EXPECT_EQ(console_.cursor(), 3u);
  Press([](ConsoleInput& input) { input.left = true; });
  EXPECT_EQ(console_.cursor(), 1u);
  Press([](ConsoleInput& input) { input.del = true; });
  EXPECT_EQ(console_.line(), "a");
  Press([](ConsoleInput& input) { input.home = true; });
  // At byte 0, neither backspace nor left has anything to act on.
  Press([](ConsoleInput& input) { input.backspace = true; input.left = true; });
  EXPECT_EQ(console_.line(), "a");
  EXPECT_EQ(console_.cursor(), 0u);
}

TEST_F(ConsoleTest, TheConsoleKeysOwnCharacterNeverTypes) {
  ConsoleInput input;
  input.toggle_struck = true;
  input.console_key_pressed = true;
  input.typed = "`";
  Frame(input);
  // Held down: the key repeats, its character with it.
  input.toggle_struck = false;
  // The toggle is not struck again, so the console stays open. console_key_pressed still holds, so
  // the repeated character is dropped, while text typed without that flag goes in.
  Frame(input);
  EXPECT_EQ(console_.line(), "");
  Type("~=");
  EXPECT_EQ(console_.line(), "~=");
}

TEST_F(ConsoleTest, EnterRunsTheTrimmedLineEchoesItAndKeepsItInTheHistory) {
  Open();
  // Whitespace is cut from both ends before the line runs. A blank line runs nothing and is not
  // stored.
  Type(" \t x = 1 \t");
  Enter();
  EXPECT_EQ(ran_, (std::vector<std::string>{"x = 1"}));
  EXPECT_EQ(console_.output(), (Output{{kConsoleCommand, "x = 1"}}));
  EXPECT_EQ(console_.history(), (std::vector<std::string>{"x = 1"}));
  EXPECT_EQ(console_.line(), "");
  Type("   ");
  Enter();
  EXPECT_EQ(ran_.size(), 1u);
  EXPECT_EQ(console_.history().size(), 1u);
}

TEST_F(ConsoleTest, ClsClearsTheOutputButIsKeptInTheHistory) {
  Open();
  console_.addOutput("log line", kConsoleLogLine);
  Type("cls");
  // cls is handled inside the console, so the callback never sees it.
  Enter();
  EXPECT_TRUE(console_.output().empty());
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(console_.history(), (std::vector<std::string>{"cls"}));
}

TEST_F(ConsoleTest, TheSameCommandTwiceInARowIsStoredOnce) {
  Open();
  // All four lines run, but the second a() is left out of the history because it repeats the entry
  // just before it.
  for (const char* line : {"a()", "a()", "b()", "a()"}) {
    Type(line);
    Enter();
  }
  EXPECT_EQ(console_.history(), (std::vector<std::string>{"a()", "b()", "a()"}));
  EXPECT_EQ(ran_.size(), 4u);
}

TEST_F(ConsoleTest, HistoryWrapsBothWays) {
  // Loading trims each line and drops blank lines and any repeat of the previous line, leaving
  // three entries.
  console_.loadHistory("one\r\n  two\t\n\n   \nthree\nthree\n");
  EXPECT_EQ(console_.history(), (std::vector<std::string>{"one", "two", "three"}));
  Open();
  // The first Up shows the newest entry with the cursor at its end. Going past the oldest wraps to
  // the newest, and Down from the newest wraps to the oldest.
  Up();
  EXPECT_EQ(console_.line(), "three");
  EXPECT_EQ(console_.cursor(), 5u);
  Up();
  Up();
  EXPECT_EQ(console_.line(), "one");
  Up();
  EXPECT_EQ(console_.line(), "three");
  Down();
  EXPECT_EQ(console_.line(), "one");
  EXPECT_EQ(console_.historyText(), "one\ntwo\nthree\n");
}

TEST_F(ConsoleTest, AnEmptyHistoryLeavesTheLineAlone) {
  Open();
  Type("abc");
  Up();
  Down();
  EXPECT_EQ(console_.line(), "abc");
  EXPECT_EQ(console_.historyText(), "");
}

TEST_F(ConsoleTest, OutputIsSplitAtNewlinesWithCutAndEmptyPiecesDropped) {
  std::string long_piece(250, 'x');
  // The 250-character piece followed by a newline comes back cut to 199 characters. The final
  // 250-character piece is kept whole, and the empty piece between two newlines is dropped.
  console_.addOutput("first\n\n" + long_piece + "\n" + long_piece, kConsoleLogLine);
  EXPECT_EQ(console_.output(), (Output{{kConsoleLogLine, "first"},
                                       {kConsoleLogLine, std::string(199, 'x')},
                                       {kConsoleLogLine, long_piece}}));
}

TEST_F(ConsoleTest, OutputListKeepsTheNewestEntries) {
  // Adding five more than the limit drops "0" to "4", leaving "5" first.
  for (size_t i = 0; i < DeveloperConsole::kOutputLimit + 5; ++i) {
    console_.addOutput(std::to_string(i), kConsoleLogLine);
  }
  Output output = console_.output();
  ASSERT_EQ(output.size(), DeveloperConsole::kOutputLimit);
  EXPECT_EQ(output.front().second, "5");
  EXPECT_EQ(output.back().second, std::to_string(DeveloperConsole::kOutputLimit + 4));
}

TEST_F(ConsoleTest, WhileOpenTheFrameIsTakenAndClosingGivesItBack) {
  EXPECT_FALSE(Frame(ConsoleInput()));
  Open();
  EXPECT_TRUE(Frame(ConsoleInput()));
  ConsoleInput toggle;
  toggle.toggle_struck = true;
  EXPECT_FALSE(Frame(toggle));
  EXPECT_FALSE(console_.open());
}

TEST_F(ConsoleTest, APrintWhileClosedIsShownAndFadesDuringItsLastSecond) {
  console_.addOutput("hello", kConsoleScriptOutput);
  ASSERT_TRUE(console_.notifying());
  // After two seconds the notice is still fully opaque, and on a 480-pixel screen its line sits at
  // 465.
  Frame(ConsoleInput(), 2.0f);
  EXPECT_FLOAT_EQ(console_.notifyAlpha(), 1.0f);
  ConsoleView view = console_.view(480.0f);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].text, "hello");
  EXPECT_EQ(view.lines[0].y, 465.0f);
  EXPECT_FALSE(view.dim);
  // At 3.5 s the alpha is half, which view stores in the top byte of argb as 0x80. At 4 s the
  // notice ends.
  Frame(ConsoleInput(), 1.5f);
  EXPECT_FLOAT_EQ(console_.notifyAlpha(), 0.5f);
  EXPECT_EQ(console_.view(480.0f).lines[0].argb, 0x80FFFFFFu);
  Frame(ConsoleInput(), 0.5f);
  EXPECT_FALSE(console_.notifying());
  EXPECT_FALSE(console_.view(480.0f).visible);
}

TEST_F(ConsoleTest, ALogLineRightAfterAPrintMarksItSeen) {
  console_.addOutput("printed", kConsoleScriptOutput);
  console_.addOutput("logged", kConsoleLogLine);
  EXPECT_TRUE(console_.view(480.0f).lines.empty());
  // A print after that is shown alone.
  console_.addOutput("again", kConsoleScriptOutput);
  ConsoleView view = console_.view(480.0f);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].text, "again");
}

TEST_F(ConsoleTest, OpenViewDimsAndStacksNewestEntriesAboveTheInputLine) {
  console_.addOutput("old", kConsoleLogLine);
  console_.addOutput("new", kConsoleScriptOutput);
  Open();
  Type("ab");
  Press([](ConsoleInput& input) { input.left = true; });
  ConsoleView view = console_.view(40.0f);
  EXPECT_TRUE(view.dim);
  EXPECT_EQ(view.prompt_and_input, "> ab");
  // cursor_byte 3 counts the two-byte "> " prompt plus the cursor at 1. Lines are 15 pixels apart:
  // the input sits at 25 and one output line at 10, so "old" no longer fits.
  EXPECT_EQ(view.cursor_byte, 3u);
  EXPECT_EQ(view.input_y, 25.0f);
  // Only one line fits above the input line of a 40-pixel screen.
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].text, "new");
  EXPECT_EQ(view.lines[0].y, 10.0f);
  EXPECT_EQ(view.lines[0].argb, 0xFFFFFFFFu);
}

// Log lines arrive from another thread while the main thread edits and draws.
TEST_F(ConsoleTest, OutputFromAnotherThreadStaysWhole) {
  Open();
  // The writer adds 500 lines while the main thread types and builds views. Typing adds no output,
  // so exactly those 500 lines must remain, each unbroken.
  std::thread writer([this] {
    for (int i = 0; i < 500; ++i) console_.addOutput("line from the sound thread", kConsoleLogLine);
  });
  for (int i = 0; i < 500; ++i) {
    Type("x");
    console_.view(480.0f);
  }
  writer.join();
  Output output = console_.output();
  ASSERT_EQ(output.size(), 500u);
  for (const auto& entry : output) EXPECT_EQ(entry.second, "line from the sound thread");
}

}  // namespace
}  // namespace quib
