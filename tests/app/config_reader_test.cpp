/*
 * Tests that ApplyConfigDocument overlays keys parsed from config text onto EngineConfig defaults,
 * and that ApplyLanguageText and ApplyVersionText read their small text inputs. ReadConfig parses
 * with Parse and applies the document root to a freshly constructed EngineConfig, so each case
 * starts from defaults.
 */
#include "app/config_reader.h"

#include <gtest/gtest.h>

#include "formats/qstore.h"

namespace quib {
namespace {

EngineConfig ReadConfig(std::string_view text) {
  EngineConfig config;
  std::unique_ptr<QStoreDocument> document = Parse("config.cfg", text);
  ApplyConfigDocument(document->root(), config);
  return config;
}

TEST(ConfigReaderTest, UnknownKeysLeaveEveryDefault) {
  EngineConfig config = ReadConfig("something = 1\nother = \"x\"\n");
  EngineConfig defaults;
  // The writable directory default is the author and product joined by "/", which the author and
  // product keys change in a later test.
  EXPECT_EQ(config.writable_directory, "Velmor Games/Quib Engine");
  EXPECT_EQ(config.product_name, defaults.product_name);
  EXPECT_EQ(config.width, 1024);
  EXPECT_EQ(config.height, 768);
  EXPECT_TRUE(config.tex_force_power_of_2);
  EXPECT_TRUE(config.send_errors);
  EXPECT_FALSE(config.opengl);
  EXPECT_TRUE(config.custom_data_sources.empty());
}

TEST(ConfigReaderTest, KeysOverrideDefaultsWithTheirTypes) {
  // Two keys on one line and the "key: value" form are both accepted.
  EngineConfig config = ReadConfig(
      "dev_mode = true\ncreate_log = TRUE\nsend_errors = false\nfps_limit = 30\n"
      "width = 800 height = 600\nproduct_name = \"My Game\"\nportable: true\n");
  EXPECT_TRUE(config.dev_mode);
  EXPECT_FALSE(config.create_log);  // only the exact text "true" is true
  EXPECT_FALSE(config.send_errors);
  EXPECT_EQ(config.fps_limit, 30);
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.height, 600);
  EXPECT_TRUE(config.portable);
  EXPECT_EQ(config.product_name, "My Game");
}

TEST(ConfigReaderTest, WritableDirectoryDefaultFollowsAuthorAndProduct) {
  // Without writable_directory, the default follows product_author and product_name. An explicit
  // value wins over that default.
  EXPECT_EQ(ReadConfig("product_author = Acme product_name = Rocket").writable_directory,
            "Acme/Rocket");
  EXPECT_EQ(ReadConfig("product_author = Acme writable_directory = saves").writable_directory,
            "saves");
}

TEST(ConfigReaderTest, CustomDataSourcesFollowKeyOrderAsText) {
  EXPECT_EQ(ReadConfig("custom_data_sources = [ a b ]").custom_data_sources,
            (std::vector<std::string>{"a", "b"}));
  // Twelve items: "10" and "11" come right after "1".
  EngineConfig config = ReadConfig("custom_data_sources = [ d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 d10 d11 ]");
  std::vector<std::string> expected = {"d0", "d1", "d10", "d11", "d2", "d3",
                                       "d4", "d5", "d6",  "d7",  "d8", "d9"};
  EXPECT_EQ(config.custom_data_sources, expected);
  // Table values also come out in key order: key a sorts before z, giving "two" then "one".
  EXPECT_EQ(ReadConfig("custom_data_sources = { z = one a = two }").custom_data_sources,
            (std::vector<std::string>{"two", "one"}));
}

TEST(ConfigReaderTest, LanguageTextIsTrimmed) {
  struct Case {
    const char* text;
    const char* language;
  };
  // Surrounding spaces, tabs and line breaks are stripped. When nothing is left, the default "en"
  // stays.
  for (Case c : {Case{"de\r\n", "de"}, Case{"  \t fr \n", "fr"}, Case{"", "en"},
                 Case{" \r\n\t", "en"}}) {
    EngineConfig config;
    ApplyLanguageText(c.text, config);
    EXPECT_EQ(config.language, c.language) << c.text;
  }
}

TEST(ConfigReaderTest, VersionTextGivesBuildAndDate) {
  struct Case {
    const char* text;
    int build;
    const char* date;
  };
  // The leading digits become the build, stopping at the first non-digit, and 0 when the text
  // starts with a word. A date field is still taken when the build is missing. With no date, the
  // all-zero default stays.
  for (Case c : {Case{"123 2024-05-06\n", 123, "2024-05-06"}, Case{"\n\n77\n", 77, "0000-00-00"},
                 Case{"beta 2020-01-01", 0, "2020-01-01"}, Case{"", 0, "0000-00-00"},
                 Case{"12abc", 12, "0000-00-00"}}) {
    EngineConfig config;
    ApplyVersionText(c.text, config);
    EXPECT_EQ(config.app_build, c.build) << c.text;
    EXPECT_EQ(config.app_date, c.date) << c.text;
  }
}

}  // namespace
}  // namespace quib
