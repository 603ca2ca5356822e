/*
 * Checks the replay-script parser. ParseInputScript turns lines made of a pass number, an event
 * name and its fields into ReplayEvent records sorted by pass. LoadInputScript reads a file and
 * parses it, using the path as the name in its messages. On failure both return false with a
 * message of the form name:line: text and leave the event list empty.
 */
#include "input/input_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace quib {
namespace {

std::vector<ReplayEvent> Parse(const std::string& text) {
  std::vector<ReplayEvent> events;
  std::string error;
  // A failed parse marks the test failed and prints the parser's message, but the events are still
  // returned, so the caller's own checks report as well.
  EXPECT_TRUE(ParseInputScript(text, "in.txt", events, error)) << error;
  return events;
}

TEST(InputScriptTest, EveryEventKind) {
  // Covers blank and comment lines, trailing comments, runs of blanks, tabs as separators and a
  // CRLF ending in one script.
  std::vector<ReplayEvent> events = Parse(
      "# a comment\n"
      "\n"
      "1 move 10 -20\n"
      "2 down left   # pressed\n"
      "2 up middle\n"
      "3 wheel down\n"
      "4 key_down shift\n"
      "4 key_up f12\n"
      "5 text  two blanks # kept\r\n"
      "6 focus lost\n"
      "6 focus gained\n"
      "\t7\tclose\n");
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].kind, ReplayEventKind::kMove);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, -20);
  EXPECT_EQ(events[1].kind, ReplayEventKind::kButtonDown);
  EXPECT_EQ(events[1].button, MouseButton::kLeft);
  EXPECT_EQ(events[2].kind, ReplayEventKind::kButtonUp);
  EXPECT_EQ(events[2].button, MouseButton::kMiddle);
  EXPECT_EQ(events[3].kind, ReplayEventKind::kWheelDown);
  EXPECT_EQ(events[4].kind, ReplayEventKind::kKeyDown);
  // The names map to codes: "shift" gives 16 and "f12" gives 123, the same codes the key_names
  // test expects.
  EXPECT_EQ(events[4].key, 16);
  EXPECT_EQ(events[5].kind, ReplayEventKind::kKeyUp);
  EXPECT_EQ(events[5].key, 123);
  EXPECT_EQ(events[6].kind, ReplayEventKind::kText);
  // After "text" only one blank is taken as the separator. The second blank and the "#" stay in
  // the text, and only the trailing CR is dropped.
  EXPECT_EQ(events[6].text, " two blanks # kept");
  EXPECT_EQ(events[7].kind, ReplayEventKind::kFocusLost);
  EXPECT_EQ(events[8].kind, ReplayEventKind::kFocusGained);
  EXPECT_EQ(events[9].kind, ReplayEventKind::kClose);
  // The leading tab and the tab between fields are read as separators, so this line still parses
  // as pass 7.
  EXPECT_EQ(events[9].pass, 7);
}

TEST(InputScriptTest, EventsAreOrderedByPassKeepingFileOrderWithinAPass) {
  std::vector<ReplayEvent> events = Parse("5 key_down a\n2 key_down b\n5 key_up a\n2 key_up b\n");
  std::vector<std::pair<int, int>> order;
  for (const ReplayEvent& event : events) order.emplace_back(event.pass, event.key);
  // The input passes run 5, 2, 5, 2 and come out as 2, 2, 5, 5, so the sort is by pass alone and
  // stable. Lower-case "a" and "b" give the upper-case letter codes.
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 'B'}, {2, 'B'}, {5, 'A'}, {5, 'A'}}));
  EXPECT_EQ(events[0].kind, ReplayEventKind::kKeyDown);
  EXPECT_EQ(events[1].kind, ReplayEventKind::kKeyUp);
}

TEST(InputScriptTest, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The pass must be an integer of at least 1, and a comment right after it counts as no event.
  // Key and button names are matched with case.
  const Case cases[] = {
      {"1 move 1 2\n0 close\n", "in.txt:2: the pass number must be a whole number from 1, not '0'"},
      {"x close\n", "in.txt:1: the pass number must be a whole number from 1, not 'x'"},
      {"1.5 close\n", "in.txt:1: the pass number must be a whole number from 1, not '1.5'"},
      {"3\n", "in.txt:1: an event must follow the pass number"},
      {"3 # nothing\n", "in.txt:1: an event must follow the pass number"},
      {"1 jump\n", "in.txt:1: unknown event 'jump'"},
      {"1 move 1\n", "in.txt:1: move needs whole-number X and Y"},
      {"1 move 1 2.5\n", "in.txt:1: move needs whole-number X and Y"},
      {"1 move 1 2 3\n", "in.txt:1: too many fields for move"},
      {"1 down\n", "in.txt:1: down needs left, right or middle"},
      {"1 up Left\n", "in.txt:1: up needs left, right or middle"},
      {"1 wheel left\n", "in.txt:1: wheel needs up or down"},
      {"1 focus\n", "in.txt:1: focus needs lost or gained"},
      {"1 key_down F1\n", "in.txt:1: unknown key name 'F1'"},
      {"1 key_up\n", "in.txt:1: unknown key name ''"},
      {"1 key_down a b\n", "in.txt:1: too many fields for key_down"},
      {"1 close now\n", "in.txt:1: too many fields for close"},
      {"1 text\n", "in.txt:1: text needs a blank and the characters to type"},
  };
  for (const Case& c : cases) {
    std::vector<ReplayEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, "in.txt", events, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(events.empty());
  }
}

TEST(InputScriptTest, FilesThatCannotBeReadAreErrorsNamingThem) {
  std::vector<ReplayEvent> events;
  std::string error;
  EXPECT_FALSE(LoadInputScript("/nonexistent/keys.txt", events, error));
  // The system's error text appears in parentheses, and a directory gets its own wording.
  EXPECT_EQ(error, "/nonexistent/keys.txt: cannot read the input file (No such file or directory)");
  EXPECT_FALSE(LoadInputScript("/tmp", events, error));
  EXPECT_EQ(error, "/tmp: cannot read the input file (it is a directory)");

  char path[] = "/tmp/quib-input-XXXXXX";
  // mkstemp replaces the XXXXXX in place, so path then names the created file. Its descriptor is
  // closed because the file is written through ofstream.
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << "1 close\n2 key_down nope\n";
  EXPECT_FALSE(LoadInputScript(path, events, error));
  // Parse errors from a file carry the path in place of a name and the line number within the
  // file.
  EXPECT_EQ(error, std::string(path) + ":2: unknown key name 'nope'");
  // Opening an ofstream again truncates the file, so the next load sees an empty file.
  std::ofstream(path) << "";
  EXPECT_TRUE(LoadInputScript(path, events, error));
  // An empty file is a success with no events.
  EXPECT_TRUE(events.empty());
  std::remove(path);
}

}  // namespace
}  // namespace quib
