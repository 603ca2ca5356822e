#include "app/command_line.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(CommandLineTest, EngineArgumentsCompareWithoutCase) {
  struct Case {
    std::vector<std::string> args;
    bool version;
    std::optional<std::string> config;
  };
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
  for (const char* arg : {"--frames=0", "--frames=-3", "--frames=5x", "--fixed-dt=0",
                          "--fixed-dt=abc", "--fixed-dt=inf", "--fixed-dt=nan", "--bogus"}) {
    CommandLine line = ParseCommandLine({arg});
    EXPECT_FALSE(line.errors.empty()) << arg;
  }
  EXPECT_FALSE(ParseCommandLine({"--pace"}).errors.empty());
}

}  // namespace
}  // namespace quib
