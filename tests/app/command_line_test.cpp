/*
 * Tests ParseCommandLine on three kinds of input: engine words compared without case, automation
 * options with checked numeric values, and an input file that is read and validated during
 * parsing. Each result is checked through the returned CommandLine's fields and its errors list,
 * which must stay empty for accepted input.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace quib {
namespace {

TEST(CommandLineTest, EngineArgumentsCompareWithoutCase) {
  struct Case {
    std::vector<std::string> args;
    bool version;
    std::optional<std::string> config;
  };
  // A later config= overrides an earlier one. An unrecognized word such as "versionx" is neither
  // taken as version nor reported as an error.
  const Case cases[] = {
      {{"VERSION"}, true, std::nullopt},
      {{"version", "config=a.cfg"}, true, "a.cfg"},
      {{"Config=game.cfg"}, false, "game.cfg"},
      {{"config="}, false, std::nullopt},  // nothing after "=": the default stays
      {{"versionx", "other"}, false, std::nullopt},
      {{"config=a.cfg", "CONFIG=b.cfg"}, false, "b.cfg"},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.show_version, c.version) << c.args[0];
    EXPECT_EQ(line.config_file, c.config) << c.args[0];
    EXPECT_TRUE(line.errors.empty()) << c.args[0];
  }
}

TEST(CommandLineTest, AutomationArguments) {
  CommandLine line = ParseCommandLine({"--headless", "--frames=5", "--fixed-dt=0.02", "--pace"});
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.frames, 5);
  ASSERT_TRUE(line.fixed_dt.has_value());
  EXPECT_DOUBLE_EQ(*line.fixed_dt, 0.02);
  EXPECT_TRUE(line.pace);
  EXPECT_TRUE(line.errors.empty());
}

TEST(CommandLineTest, BadAutomationArgumentsAreErrorsNotGuesses) {
  // Each of these must leave at least one error: a zero, negative or trailing-garbage frame count,
  // a zero or non-finite step, or an unknown double-dash option.
  for (const char* arg : {"--frames=0", "--frames=-3", "--frames=5x", "--fixed-dt=0",
                          "--fixed-dt=abc", "--fixed-dt=inf", "--fixed-dt=nan", "--bogus"}) {
    CommandLine line = ParseCommandLine({arg});
    EXPECT_FALSE(line.errors.empty()) << arg;
  }
  // "--pace" given alone, without the other options of the previous test, is also rejected.
  EXPECT_FALSE(ParseCommandLine({"--pace"}).errors.empty());
}

TEST(CommandLineTest, InputFileIsReadAndCheckedAtOnce) {
  char path[] = "/tmp/quib-input-XXXXXX";
  // mkstemp creates the unique file. Its descriptor is closed at once because the file is
  // rewritten through std::ofstream.
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string option = std::string("--input=") + path;

  std::ofstream(path) << "3 down left\n5 up left\n";
  CommandLine line = ParseCommandLine({"--headless", option});
  EXPECT_TRUE(line.errors.empty());
  EXPECT_EQ(line.input_file, path);
  ASSERT_EQ(line.input_events.size(), 2u);
  EXPECT_EQ(line.input_events[1].pass, 5);

  std::ofstream(path) << "3 down left\n5 up sideways\n";
  line = ParseCommandLine({option});
  ASSERT_EQ(line.errors.size(), 1u);
  // The error names the option, the file and the 1-based line of the bad entry, here 2.
  EXPECT_EQ(line.errors[0], std::string("--input: ") + path + ":2: up needs left, right or middle");
  std::remove(path);

  // After removal, the same option must report an unreadable file. An empty path is an error too.
  line = ParseCommandLine({option});
  ASSERT_EQ(line.errors.size(), 1u);
  EXPECT_NE(line.errors[0].find(std::string(path) + ": cannot read the input file"),
            std::string::npos);
  EXPECT_FALSE(ParseCommandLine({"--input="}).errors.empty());
}

}  // namespace
}  // namespace quib
