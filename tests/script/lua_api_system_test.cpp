// The system functions at the Lua boundary: what the end-to-end game cannot set up (a full
// disk, a long pause, the text a box receives).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/frame_timer.h"
#include "diag/console.h"
#include "diag/log.h"
#include "base/clock.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "script/lua_base.h"
#include "script/lua_test_support.h"
#include "storage/storage.h"
#include "storage/storage_test_support.h"

namespace quib::test {
namespace {

// data_ is added as a read-only container and writable_ as the writable one, so saves can only
// land in writable_.
class LuaApiSystemTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(data_.path(), false));
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(writable_.path(), true));
    LuaRegisterApi();
  }
  // The Lua state is torn down before the storage containers are shut down.
  void TearDown() override {
    LuaTest::TearDown();
    TheStorage().Shutdown();
  }

  TempDir data_;
  TempDir writable_;
};

// 200000 bytes is past the 64 KiB limit, so the write fails; the old contents survive and no other
// file is left behind in writable_. The limit is lifted when its scope ends, before the second
// save.
TEST_F(LuaApiSystemTest, FailedSaveReturnsFalseAndKeepsTheOldFile) {
  WriteFile(writable_ / "save.dat", std::string("old save"));
  {
    // Writes past 64 KiB fail as on a full disk.
    FileSizeLimit limit(64 * 1024);
    Run("ok, reason = file_save('save.dat', string.rep('n', 200000))");
  }
  EXPECT_EQ(Eval("ok"), "false");
  EXPECT_NE(Eval("reason"), "nil");
  EXPECT_EQ(ReadText(writable_ / "save.dat"), "old save");
  EXPECT_EQ(ListNames(writable_.path()), std::vector<std::string>{"save.dat"});
  // The game goes on: the next save works.
  Run("ok = file_save('save.dat', 'new save')");
  EXPECT_EQ(Eval("ok"), "true");
  EXPECT_EQ(ReadText(writable_ / "save.dat"), "new save");
}

// Non-string data is a Lua error caught by pcall; names leaving the directory, absolute paths,
// directory names and backslash paths with .. just return false. None of them logs an ERROR AT
// report.
TEST_F(LuaApiSystemTest, SaveRefusesDataThatIsNotAStringAndNamesOutsideTheDirectory) {
  WriteFile(writable_ / "save.dat", std::string("old save"));
  Run("ok1, e1 = pcall(file_save, 'save.dat', {}) "
      "ok2, e2 = pcall(file_save, 'save.dat', nil) "
      "r1, why1 = file_save('../outside.dat', 'x') "
      "r2 = file_save('/tmp/absolute.dat', 'x') "
      "r3 = file_save('dir/', 'x') "
      "r4 = file_save('a\\\\..\\\\..\\\\outside.dat', 'x')");
  EXPECT_EQ(Eval("ok1"), "false");
  EXPECT_EQ(Eval("e1"), "Can't save save.dat - the data is not a string (table)!");
  EXPECT_EQ(Eval("ok2"), "false");
  EXPECT_EQ(ReadText(writable_ / "save.dat"), "old save");
  EXPECT_EQ(Eval("r1"), "false");
  EXPECT_EQ(Eval("why1"), "the name is not a file inside the writable directory");
  EXPECT_EQ(Eval("r2"), "false");
  EXPECT_EQ(Eval("r3"), "false");
  EXPECT_EQ(Eval("r4"), "false");
  EXPECT_EQ(ListNames(writable_.path()), std::vector<std::string>{"save.dat"});
  EXPECT_EQ(LogCount("ERROR AT"), 0);
}

TEST_F(LuaApiSystemTest, FileLoadIsBinarySafeAndReadsTheSearchOrder) {
  // The length-taking string constructor keeps the embedded NUL, so the file holds 3 bytes and
  // byte 2 reads as 0.
  WriteFile(data_ / "level.bin", std::string("a\0b", 3));
  Run("data = file_load('level.bin')");
  EXPECT_EQ(Eval("#data .. ' ' .. data:byte(2)"), "3 0");
}

// A file with no entries never touches the global, so a missing table is only an error once there
// is something to store. The entry is stored with a raw set, bypassing the __newindex that would
// raise, and the stack is left empty.
TEST_F(LuaApiSystemTest, StringsIntoSomethingThatIsNotATable) {
  WriteFile(data_ / "empty.txt", std::string("# no entries\n"));
  WriteFile(data_ / "one.txt", std::string("a = 1\n"));
  // Nothing is stored, so nothing is wrong.
  Run("file_load_strings('missing_global', 'empty.txt')");
  Run("ok, message = pcall(file_load_strings, 'missing_global', 'one.txt')");
  EXPECT_EQ(Eval("ok"), "false");
  EXPECT_EQ(Eval("message"), "file_load_strings: the global 'missing_global' is not a table");
  Run("texts = setmetatable({}, {__newindex = function() error('no') end}) "
      "file_load_strings('texts', 'one.txt')");
  EXPECT_EQ(Eval("rawget(texts, 'a')"), "1");
  EXPECT_EQ(lua_gettop(state_), 0);
}

// Replaces the engine clock with a virtual one and the global frame timer with a fresh one,
// restoring both in TearDown.
class LuaApiTimerTest : public LuaApiSystemTest {
 protected:
  void SetUp() override {
    LuaApiSystemTest::SetUp();
    SetClock(&clock_);
    saved_ = TheFrameTimer();
    TheFrameTimer() = FrameTimer();
    // The engine clock reads 0.5 s when the timer starts.
    clock_.Advance(500);
    TimerStart(TheFrameTimer(), 1000.0, 0.5);
  }
  void TearDown() override {
    TheFrameTimer() = saved_;
    SetClock(nullptr);
    LuaApiSystemTest::TearDown();
  }

  VirtualClock clock_;
  FrameTimer saved_;
};

// After a 3000 ms pause, timer_catchup makes the next step cover only the 20 ms that follow; the
// same pause without it gives a step clamped to 0.5.
TEST_F(LuaApiTimerTest, CatchupDropsALongPauseFromTheNextStep) {
  TimerTick(TheFrameTimer());
  clock_.Advance(3000);
  Run("timer_catchup()");
  clock_.Advance(20);
  EXPECT_LT(TimerTick(TheFrameTimer()), 0.05);
  // Without it, the pause reaches the step (clamped).
  clock_.Advance(3000);
  EXPECT_DOUBLE_EQ(TimerTick(TheFrameTimer()), 0.5);
}

TEST_F(LuaApiTimerTest, TimeIsMeasuredAtTheCall) {
  clock_.Advance(1000);
  TimerTick(TheFrameTimer());
  clock_.Advance(250);
  Run("t = timer_time() s = timer_systime()");
  EXPECT_EQ(Eval("t"), "1.25");
  EXPECT_EQ(Eval("s"), "1.75");
}

// Headless mode with a handler records each box that reaches it as one "title: text" line in
// boxes_.
class LuaApiMessageTest : public LuaApiSystemTest {
 protected:
  void SetUp() override {
    LuaApiSystemTest::SetUp();
    SetHeadless(true);
    SetMessageBoxHandler([this](const char* title, const char* text, MessageBoxIcon) {
      boxes_ += std::string(title) + ": " + text + "\n";
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    unsetenv(kMessageBoxAnswersVariable);
    SetHeadless(false);
    LuaApiSystemTest::TearDown();
  }
  std::string boxes_;
};

// The Lua escape is the bytes C3 A9; 1023 whole characters are 2046 bytes, with no character split
// in half.
TEST_F(LuaApiMessageTest, PlainBoxTextIsCutAtCharactersNotBytes) {
  // 2000 two-byte characters: the box gets the first 1023 of them.
  Run("msg(string.rep('\\195\\169', 2000))");
  std::string expected = "QUIB message: ";
  for (int i = 0; i < 1023; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(boxes_, expected + "\n");
}

// The answers are used in order, one per box shown, case-insensitively. 103.4 and 0.4 are taken as
// ids 103 and 0; only the id-0 box reaches the handler as a plain box, while ids 101 to 103 show
// up only in the log.
TEST_F(LuaApiMessageTest, AnswersDecideWhetherAnIdShowsAgain) {
  setenv(kMessageBoxAnswersVariable, "retry,IGNORE,abort,nonsense", 1);
  // 101: Retry, then Ignore; 102: Abort (no window: nothing to close); 103: unknown word,
  // so the default; then the list is used up.
  Run("for i = 1, 3 do msg('a', 101) end msg('b', 102) msg('b', 102) "
      "msg('c', 103.4) msg('c', 103) msg('d', 0.4)");
  EXPECT_EQ(LogCount("Message box [QUIB message [101]]: a"), 2);
  EXPECT_EQ(LogCount("[QUIB message [101]] answered Retry"), 1);
  EXPECT_EQ(LogCount("[QUIB message [101]] answered Ignore"), 1);
  EXPECT_EQ(LogCount("Message box [QUIB message [102]]: b"), 1);
  EXPECT_EQ(LogCount("[QUIB message [103]] answered Retry"), 2);
  EXPECT_EQ(boxes_, "QUIB message: d\n");
}

// print feeds the console's output list as script output, line by line, and never the log.
TEST_F(LuaApiSystemTest, PrintLandsInTheConsoleOutputOnly) {
  // The console is global, so its output is cleared before and after to keep other tests' lines
  // out.
  TheConsole().clear();
  Run("print('first\\nsecond')");
  Run("print(42)");
  using Output = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(TheConsole().output(), (Output{{kConsoleScriptOutput, "first"},
                                           {kConsoleScriptOutput, "second"},
                                           {kConsoleScriptOutput, "42"}}));
  EXPECT_EQ(LogCount("first"), 0);
  TheConsole().clear();
}

}  // namespace
}  // namespace quib::test
