#include "diag/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/engine_config.h"
#include "diag/deferred_error.h"

namespace quib {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Box {
  std::string title;
  std::string text;
  MessageBoxIcon icon;
};

// Logs into a fresh file of a temporary folder and records every message box.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quib-log-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/log.txt";
    saved_ = g_config;
    g_config.create_log = true;
    g_config.dev_mode = false;
    LogSetFile(path_);
    SetMessageBoxHandler([this](const char* title, const char* text, MessageBoxIcon icon) {
      boxes_.push_back({title, text, icon});
    });
  }
  void TearDown() override {
    LogSetFile("");
    SetMessageBoxHandler(nullptr);
    g_config = saved_;
    std::system(("chmod -R u+w " + folder_ + " && rm -rf " + folder_).c_str());
  }
  std::string Logged() const { return ReadFile(path_); }

  std::string folder_;
  std::string path_;
  EngineConfig saved_;
  std::vector<Box> boxes_;
};

TEST_F(LogTest, LinesAreCutAt1020CharactersAndEndWithOneNewline) {
  struct Case {
    std::string message;
    std::string logged;
  };
  const std::string exact(1020, 'a');
  const Case cases[] = {
      {"hello", "hello\n"},
      {"already ends\n", "already ends\n"},
      {exact, exact + "\n"},
      {exact + "bcd", exact + "\n"},
      {"", ""},  // an empty message appends nothing
  };
  for (const Case& c : cases) {
    LogSetFile("");
    ::unlink(path_.c_str());
    LogSetFile(path_);
    LogPrintf("%s", c.message.c_str());
    EXPECT_EQ(Logged(), c.logged) << c.message.substr(0, 20);
  }
}

TEST_F(LogTest, NothingIsWrittenWithoutCreateLog) {
  g_config.create_log = false;
  LogPrintf("quiet");
  QUIB_WARNING("quiet too");
  EXPECT_EQ(Logged(), "");
}

TEST_F(LogTest, WarningHeaderKeepsThePathAndPercentSigns) {
  ReportWarning("src/some/file.cpp", 42, "%s", "100% sure %d");
  EXPECT_EQ(Logged(), "WARNING AT src/some/file.cpp LINE 42:\n100% sure %d\n");
  EXPECT_TRUE(boxes_.empty());
  g_config.dev_mode = true;
  ReportWarning("w.cpp", 1, "shown");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "WARNING");
  EXPECT_EQ(boxes_[0].text, "WARNING AT w.cpp LINE 1:\nshown");
}

TEST_F(LogTest, ErrorLogsSeparatorAndHeaderThenThrows) {
  EXPECT_THROW(ReportError("src\\deep/dir\\error.cpp", 7, "broken %s", "50%"), ErrorException);
  EXPECT_EQ(Logged(), "\n----------\nERROR AT error.cpp, LINE 7:\nbroken 50%\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LogTest, ErrorWithoutLogStillShowsItsBoxInDeveloperModeAndThrows) {
  g_config.create_log = false;
  g_config.dev_mode = true;
  EXPECT_THROW(QUIB_ERROR("no log"), ErrorException);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "ERROR");
  EXPECT_EQ(boxes_[0].icon, MessageBoxIcon::kError);
  EXPECT_NE(boxes_[0].text.find("LINE"), std::string::npos);
  EXPECT_EQ(Logged(), "");
}

TEST_F(LogTest, DeferredErrorsCarryTheirTextAndAreReportedLaterOnAnotherThread) {
  g_config.dev_mode = true;
  std::string deferred;
  std::thread worker([&deferred] {
    DeferFatalErrorsOnThisThread(true);
    try {
      ReportError("src/sound/worker.cpp", 12, "broken %d", 3);
    } catch (const DeferredErrorException& error) {
      deferred = error.text();
    }
  });
  worker.join();
  EXPECT_EQ(deferred, "ERROR AT worker.cpp, LINE 12:\nbroken 3");
  // Nothing was logged or shown where it happened.
  EXPECT_EQ(Logged(), "");
  EXPECT_TRUE(boxes_.empty());
  // This thread was never deferred: the text is reported here.
  EXPECT_THROW(ReportErrorText(deferred), ErrorException);
  EXPECT_EQ(Logged(), "\n----------\nERROR AT worker.cpp, LINE 12:\nbroken 3\n");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, deferred);
}

TEST_F(LogTest, UnwritableLogFileTurnsFileLoggingOffInsteadOfFailing) {
  if (::geteuid() == 0) {
    // Root writes through permissions; a path under a regular file fails for everyone.
    LogSetFile(path_ + "/not-a-folder/log.txt");
    std::ofstream(path_) << "x";
  } else {
    ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  }
  testing::internal::CaptureStderr();
  LogPrintf("first");
  LogPrintf("second");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(LogFile(), "");
  // Said once, and the lines still reach stderr.
  size_t first = err.find("file logging is off");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("file logging is off", first + 1), std::string::npos);
  EXPECT_NE(err.find("second"), std::string::npos);
}

// A run of identical lines reaches the file once, followed by one line with the count, when a
// different line comes, at LogSync, or when the file is closed; stderr and the console still
// see every line.
TEST_F(LogTest, RepeatedLinesAreFoldedIntoOneLineWithACount) {
  std::string seen;
  LogSetConsoleSink([&seen](std::string_view line) { seen.append(line); });
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) LogPrintf("queue full");
  LogPrintf("other");
  LogPrintf("other");
  LogPrintf("queue full");
  EXPECT_EQ(Logged(), "queue full\n(the line above was repeated 4 more times)\nother\n"
                      "(the line above was repeated 1 more time)\nqueue full\n");
  LogPrintf("queue full");
  LogPrintf("queue full");
  LogSync();
  EXPECT_EQ(Logged(), "queue full\n(the line above was repeated 4 more times)\nother\n"
                      "(the line above was repeated 1 more time)\nqueue full\n"
                      "(the line above was repeated 2 more times)\n");
  // After a sync the next identical line starts a new run; closing writes a pending count.
  LogPrintf("queue full");
  LogPrintf("queue full");
  LogSetFile("");
  std::string err = testing::internal::GetCapturedStderr();
  LogSetConsoleSink(nullptr);
  EXPECT_EQ(Logged(), "queue full\n(the line above was repeated 4 more times)\nother\n"
                      "(the line above was repeated 1 more time)\nqueue full\n"
                      "(the line above was repeated 2 more times)\nqueue full\n"
                      "(the line above was repeated 1 more time)\n");
  size_t count = 0;
  for (size_t at = seen.find("queue full"); at != std::string::npos;
       at = seen.find("queue full", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(err, seen);
}

// Each line is in the file as soon as LogPrintf returns (one write, no buffering), and a
// fatal report writes the count of the lines before it first.
TEST_F(LogTest, EveryLineIsInTheFileAtOnceAndAFatalReportEndsARun) {
  LogPrintf("first");
  EXPECT_EQ(Logged(), "first\n");
  LogPrintf("first");
  EXPECT_THROW(ReportError("x.cpp", 3, "stop"), ErrorException);
  EXPECT_EQ(Logged(), "first\n(the line above was repeated 1 more time)\n\n----------\n"
                      "ERROR AT x.cpp, LINE 3:\nstop\n");
}

// A log.txt planted as a symbolic link is not written through.
TEST_F(LogTest, LogFileThatIsALinkIsNotWrittenThrough) {
  std::string target = folder_ + "/elsewhere.txt";
  std::ofstream(target) << "kept";
  LogSetFile("");
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  LogSetFile(path_);
  testing::internal::CaptureStderr();
  LogPrintf("line");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_NE(err.find("file logging is off"), std::string::npos) << err;
}

TEST_F(LogTest, ConsoleSinkReceivesEveryLine) {
  std::string seen;
  LogSetConsoleSink([&seen](std::string_view line) { seen.append(line); });
  LogPrintf("one");
  LogText("two\n");
  LogSetConsoleSink(nullptr);
  EXPECT_EQ(seen, "one\ntwo\n");
}

}  // namespace
}  // namespace quib
