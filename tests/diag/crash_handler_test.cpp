#include "diag/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "diag/signal_stack.h"

namespace quib {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A temporary directory with a stand-in reporter that records its arguments, one a line, in
// reporter_args (written under another name first, so the file appears complete).
class CrashDirectory {
 public:
  CrashDirectory() {
    std::string pattern = testing::TempDir() + "quib_crash_XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    std::ofstream script(reporter());
    script << "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/reporter_args\"\n"
              "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    script.close();
    ::chmod(reporter().c_str(), 0755);
  }
  ~CrashDirectory() { std::system(("rm -rf '" + path_ + "'").c_str()); }

  std::string reporter() const { return path_ + "/" + kCrashReporterName; }
  std::string file(const char* name) const { return path_ + "/" + name; }

  // Waits until the reporter has recorded its arguments (it runs after the crashed process).
  bool WaitForReporter() const {
    for (int i = 0; i < 3000; ++i) {
      if (::access(file("reporter_args").c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  std::string path_;
};

// Writes through a pointer the compiler cannot see to be null; the sanitizers would catch the
// write before it faults, so they are off here.
__attribute__((noinline, no_sanitize("address", "undefined"))) void CrashHereOnPurpose() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 42;
}

enum class Ending { kSegfault, kFatalReport, kUncaughtException };

struct CrashCase {
  const char* name;
  Ending ending;
  bool create_log;
  bool send_errors;
  bool reporter_present;
};

class CrashHandlerTest : public testing::TestWithParam<CrashCase> {};

// An exception that leaves a thread's function ends the process through terminate.
void ThrowOutOfAThread() {
  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

// What the entry point does with a fatal report that reaches it.
void FatalReportLikeTheEntryPoint() {
  try {
    QUIB_ERROR("Test fatal error %d", 7);
  } catch (const ErrorException&) {
    HandleFatalReport();
    std::_Exit(1);
  }
}

TEST_P(CrashHandlerTest, LeavesDumpAndStartsReporterWithItsArguments) {
  const CrashCase& test = GetParam();
  CrashDirectory directory;
  CrashSettings settings;
  settings.create_log = test.create_log;
  settings.send_errors = test.send_errors;
  settings.product_code = "game \"x\" LOCAL";  // must reach the reporter as one argument
  settings.log_path = directory.file("log.txt");
  settings.dump_path = directory.file("crash.dmp");
  // A link planted at the dump path must not be followed.
  std::string victim = directory.file("victim.txt");
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(::symlink(victim.c_str(), settings.dump_path.c_str()), 0);
  std::string reporter = test.reporter_present ? directory.reporter() : directory.file("none");

  auto crash = [&] {
    g_config.create_log = false;  // the log stays out of the child's stderr
    InstallCrashHandler(reporter);
    SetCrashSettings(settings);
    switch (test.ending) {
      case Ending::kSegfault: CrashHereOnPurpose(); break;
      case Ending::kFatalReport: FatalReportLikeTheEntryPoint(); break;
      case Ending::kUncaughtException: ThrowOutOfAThread(); break;
    }
  };
  switch (test.ending) {
    case Ending::kSegfault: EXPECT_EXIT(crash(), testing::KilledBySignal(SIGSEGV), ""); break;
    case Ending::kFatalReport: EXPECT_EXIT(crash(), testing::ExitedWithCode(1), ""); break;
    case Ending::kUncaughtException:
      EXPECT_EXIT(crash(), testing::KilledBySignal(SIGABRT), "");
      break;
  }

  EXPECT_EQ(ReadWhole(victim), "keep me");
  struct stat info {};
  bool dump_exists = ::lstat(settings.dump_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  EXPECT_EQ(dump_exists, test.create_log);
  if (dump_exists) {
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string dump = ReadWhole(settings.dump_path);
    const char* header = test.ending == Ending::kSegfault
                             ? "signal: 11 SIGSEGV\naddress: 0x0000000000000000\n"
                         : test.ending == Ending::kFatalReport ? "signal: 0 FATAL_REPORT\n"
                                                               : "signal: -1 TERMINATE\n";
    EXPECT_NE(dump.find(header), std::string::npos) << dump;
    EXPECT_NE(dump.find("\nend\n"), std::string::npos);
  }

  // A missing reporter is skipped: the process still ends by its signal, with its dump.
  if (!test.reporter_present) return;
  ASSERT_TRUE(directory.WaitForReporter());
  std::vector<std::string> expected;
  if (!test.create_log) {
    expected = {"LOCAL"};
  } else if (!test.send_errors) {
    expected = {"LOCAL", settings.log_path};
  } else {
    expected = {settings.product_code, settings.log_path, settings.dump_path};
  }
  EXPECT_EQ(ReadLines(directory.file("reporter_args")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CrashHandlerTest,
    testing::Values(CrashCase{"SegfaultReported", Ending::kSegfault, true, true, true},
                    CrashCase{"SegfaultLogOff", Ending::kSegfault, false, true, true},
                    CrashCase{"SegfaultKeptLocal", Ending::kSegfault, true, false, true},
                    CrashCase{"SegfaultNoReporter", Ending::kSegfault, true, true, false},
                    CrashCase{"FatalReported", Ending::kFatalReport, true, true, true},
                    CrashCase{"FatalLogOff", Ending::kFatalReport, false, true, true},
                    CrashCase{"FatalKeptLocal", Ending::kFatalReport, true, false, true},
                    CrashCase{"UncaughtException", Ending::kUncaughtException, true, true, true}),
    [](const testing::TestParamInfo<CrashCase>& param) { return std::string(param.param.name); });

TEST(CrashReporterArguments, NoDumpWrittenLeavesTheDumpPathOut) {
  CrashSettings settings;
  settings.create_log = true;
  settings.product_code = "game";
  settings.log_path = "/w/log.txt";
  settings.dump_path = "/w/crash.dmp";
  EXPECT_EQ(CrashReporterArguments(settings, false),
            (std::vector<std::string>{"game", "/w/log.txt"}));
  EXPECT_EQ(CrashReporterArguments(settings, true),
            (std::vector<std::string>{"game", "/w/log.txt", "/w/crash.dmp"}));
}

// The documented command turns the dump into a backtrace that names the crashing function.
TEST(CrashSymbolize, NamesTheCrashingFunction) {
  CrashDirectory directory;
  CrashSettings settings;
  settings.create_log = true;
  settings.product_code = "game";
  settings.log_path = directory.file("log.txt");
  settings.dump_path = directory.file("crash.dmp");
  EXPECT_EXIT(
      {
        InstallCrashHandler(directory.file("none"));
        SetCrashSettings(settings);
        CrashHereOnPurpose();
      },
      testing::KilledBySignal(SIGSEGV), "");

  std::string command = std::string(QUIB_SYMBOLIZE) + " '" + settings.dump_path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "signal: 11 SIGSEGV");
  std::getline(lines, line);
  std::getline(lines, line);
  // Frame 0 is the faulting instruction.
  EXPECT_NE(line.find("#0 "), std::string::npos) << output;
  EXPECT_NE(line.find("CrashHereOnPurpose"), std::string::npos) << output;
}


// Recurses until the thread's stack runs out; the frame's bytes keep it a real recursion.
__attribute__((noinline, no_sanitize("address", "undefined"))) int OverflowTheStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return OverflowTheStack(depth + 1) + frame[0];
}

enum class ThreadFault { kStackOverflow, kNullWrite };

void* FaultOnThisThread(void* fault) {
  ThreadSignalStack signal_stack;
  if (*static_cast<ThreadFault*>(fault) == ThreadFault::kStackOverflow) {
    OverflowTheStack(0);
  } else {
    CrashHereOnPurpose();
  }
  return nullptr;
}

// A thread started after the handler (and its module map), with a small stack of its own.
void FaultOnASecondThread(ThreadFault fault) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, FaultOnThisThread, &fault) != 0) std::_Exit(3);
  pthread_join(thread, nullptr);
}

// The stack addresses the dump lists (the program counter first).
std::vector<std::string> DumpStackLines(const std::string& dump) {
  std::vector<std::string> addresses;
  std::istringstream lines(dump);
  bool in_stack = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "stack:") {
      in_stack = true;
    } else if (line == "modules:") {
      break;
    } else if (in_stack) {
      addresses.push_back(line);
    }
  }
  return addresses;
}

class ThreadCrashTest : public testing::TestWithParam<ThreadFault> {};

// Each engine thread takes the signal on its own alternate stack: even a thread whose stack
// ran out writes its dump and starts the reporter.
TEST_P(ThreadCrashTest, FaultOnASecondThreadLeavesDumpAndStartsReporter) {
  const ThreadFault fault = GetParam();
  CrashDirectory directory;
  CrashSettings settings;
  settings.create_log = true;
  settings.product_code = "game";
  settings.log_path = directory.file("log.txt");
  settings.dump_path = directory.file("crash.dmp");
  EXPECT_EXIT(
      {
        g_config.create_log = false;
        InstallCrashHandler(directory.reporter());
        SetCrashSettings(settings);
        FaultOnASecondThread(fault);
      },
      testing::KilledBySignal(SIGSEGV), "");

  std::string dump = ReadWhole(settings.dump_path);
  EXPECT_NE(dump.find("signal: 11 SIGSEGV\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nend\n"), std::string::npos) << dump;
  std::vector<std::string> stack = DumpStackLines(dump);
  if (fault == ThreadFault::kNullWrite) {
    // The thread's own stack was read: return addresses follow the program counter.
    EXPECT_GE(stack.size(), 2u) << dump;
  } else {
    EXPECT_GE(stack.size(), 1u) << dump;
  }
  ASSERT_TRUE(directory.WaitForReporter());
  EXPECT_EQ(ReadLines(directory.file("reporter_args")),
            (std::vector<std::string>{"game", settings.log_path, settings.dump_path}));
}

INSTANTIATE_TEST_SUITE_P(Faults, ThreadCrashTest,
                         testing::Values(ThreadFault::kStackOverflow, ThreadFault::kNullWrite),
                         [](const testing::TestParamInfo<ThreadFault>& param) {
                           return std::string(param.param == ThreadFault::kStackOverflow
                                                  ? "StackOverflow"
                                                  : "NullWrite");
                         });

// A thread's alternate stack is its own and is taken back when the thread ends.
TEST(ThreadSignalStack, InstallsOnTheCallingThreadAndRemovesItAgain) {
  std::thread([] {
    stack_t before{};
    ASSERT_EQ(::sigaltstack(nullptr, &before), 0);
    bool had_one = !(before.ss_flags & SS_DISABLE);
    {
      ThreadSignalStack signal_stack;
      stack_t during{};
      ASSERT_EQ(::sigaltstack(nullptr, &during), 0);
      EXPECT_FALSE(during.ss_flags & SS_DISABLE);
      EXPECT_GE(during.ss_size, 64u * 1024u);
      uintptr_t low = 0, high = 0;
      ASSERT_TRUE(FindThreadStack(&low, &high));
      uintptr_t here = reinterpret_cast<uintptr_t>(&low);
      EXPECT_TRUE(low <= here && here < high);
    }
    stack_t after{};
    ASSERT_EQ(::sigaltstack(nullptr, &after), 0);
    // A sanitizer's own stack is back; one the helper made is gone.
    EXPECT_EQ(!(after.ss_flags & SS_DISABLE), had_one);
    if (had_one) {
      EXPECT_EQ(after.ss_sp, before.ss_sp);
    }
    uintptr_t low = 0, high = 0;
    EXPECT_FALSE(FindThreadStack(&low, &high));
  }).join();
}

}  // namespace
}  // namespace quib
