/*
 * Checks the QStoreNode getters against one parsed document: the fixture parses a fixed text and
 * each test reads keys from its root. A getter returns false and leaves its output alone when the
 * key is missing or names a child rather than a scalar. Scalars and children of one name are
 * stored apart. Numbers come from the leading text, and a last test checks that a decimal-comma
 * locale leaves that reading unchanged.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "formats/qstore.h"

namespace quib {
namespace {

// Parses one fixed text in SetUp, so every test reads the same root. It holds a scalar and a child
// both named both, an empty quoted value, and a list whose items become keys 0 and 1. The
// unique_ptr owns the document, and root() refers into it, so document_ must outlive every node a
// test uses.
class QStoreGettersTest : public testing::Test {
 protected:
  void SetUp() override {
    document_ = Parse("getters.cfg",
                      "name \"My Game\"\n"
                      "on true\n"
                      "upper TRUE\n"
                      "one 1\n"
                      "count 12abc\n"
                      "word abc\n"
                      "scale 1.25\n"
                      "empty \"\"\n"
                      "both 7 both { inner 8 }\n"
                      "list [ a b ]\n");
  }
  const QStoreNode& root() const { return document_->root(); }

  std::unique_ptr<QStoreDocument> document_;
};

TEST_F(QStoreGettersTest, GetStringFindsScalarsOnly) {
  std::string text = "unchanged";
  EXPECT_TRUE(root().GetString("name", text));
  EXPECT_EQ(text, "My Game");
  EXPECT_TRUE(root().GetString("empty", text));
  EXPECT_EQ(text, "");
  text = "unchanged";
  EXPECT_FALSE(root().GetString("missing", text));
  EXPECT_FALSE(root().GetString("list", text));  // a child, not a scalar
  EXPECT_EQ(text, "unchanged");
}

TEST_F(QStoreGettersTest, GetBoolIsTrueOnlyForExactTrue) {
  bool flag = false;
  EXPECT_TRUE(root().GetBool("on", flag));
  EXPECT_TRUE(flag);
  // Only the exact lowercase "true" sets the flag: TRUE, 1 and abc are found, so the call returns
  // true, but each gives false.
  for (const char* key : {"upper", "one", "word"}) {
    flag = true;
    EXPECT_TRUE(root().GetBool(key, flag)) << key;
    EXPECT_FALSE(flag) << key;
  }
  // A missing key returns false and leaves flag as it was.
  flag = true;
  EXPECT_FALSE(root().GetBool("missing", flag));
  EXPECT_TRUE(flag);
}

TEST_F(QStoreGettersTest, GetIntReadsTheLeadingNumberAndReportsTheKey) {
  int value = -1;
  // 12abc reads as 12 and abc as 0, and the call reports true for both because the key exists,
  // whether or not digits lead.
  EXPECT_TRUE(root().GetInt("count", value));
  EXPECT_EQ(value, 12);
  value = -1;
  EXPECT_TRUE(root().GetInt("word", value));
  EXPECT_EQ(value, 0);
  value = -1;
  EXPECT_FALSE(root().GetInt("missing", value));
  // list is a child node, so like a missing key it returns false and value keeps -1.
  EXPECT_FALSE(root().GetInt("list", value));
  EXPECT_EQ(value, -1);
}

TEST_F(QStoreGettersTest, DefaultsApplyOnlyToMissingKeys) {
  EXPECT_EQ(root().GetStringOr("name", "def"), "My Game");
  // An empty value still counts as present, so the default is not used.
  EXPECT_EQ(root().GetStringOr("empty", "def"), "");
  EXPECT_EQ(root().GetStringOr("missing", "def"), "def");
  EXPECT_FLOAT_EQ(root().GetFloatOr("scale", 9.0f), 1.25f);
  // word exists, so its text parses to 0 instead of falling back to 9.
  EXPECT_FLOAT_EQ(root().GetFloatOr("word", 9.0f), 0.0f);
  EXPECT_FLOAT_EQ(root().GetFloatOr("missing", 9.0f), 9.0f);
}

TEST_F(QStoreGettersTest, ScalarAndChildOfOneNameAreSeparate) {
  int value = 0;
  EXPECT_TRUE(root().GetInt("both", value));
  EXPECT_EQ(value, 7);
  const QStoreNode* child = root().GetChild("both");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetStringOr("inner", ""), "8");
  // name exists only as a scalar, so GetChild finds nothing.
  EXPECT_EQ(root().GetChild("name"), nullptr);
  EXPECT_EQ(root().GetChild("missing"), nullptr);
}

TEST_F(QStoreGettersTest, ListItemsReadByNumber) {
  const QStoreNode* list = root().GetChild("list");
  ASSERT_NE(list, nullptr);
  // List items are stored under their index written as a decimal key, starting from 0.
  EXPECT_EQ(list->GetStringOr("0", ""), "a");
  EXPECT_EQ(list->GetStringOr("1", ""), "b");
}

// Numbers are read the same way whatever locale the process runs in.
TEST(QStoreLocaleTest, DecimalCommaLocaleChangesNothing) {
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
#ifdef QUIB_TEST_LOCPATH
  // The build compiles a comma locale of its own; installed locales are tried too.
  ::setenv("LOCPATH", QUIB_TEST_LOCPATH, 1);
#endif
  const char* comma_locale = nullptr;
  // Locale names vary between systems, so several spellings of common decimal-comma locales are
  // tried and the first one that loads is used.
  for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8",
                                "fr_FR.utf8", "ru_RU.UTF-8", "ru_RU.utf8", "it_IT.UTF-8",
                                "nl_NL.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8"}) {
    if (std::setlocale(LC_ALL, candidate) != nullptr) {
      comma_locale = candidate;
      break;
    }
  }
  if (comma_locale == nullptr) {
    GTEST_SKIP() << "No locale with a decimal comma is installed here (see `locale -a`); "
                    "this case needs one such as de_DE.UTF-8.";
  }
  // Confirms the chosen locale really uses a comma; otherwise the parse below would prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << comma_locale;

  auto document = Parse("locale.cfg", "dot 1.5 comma \"1,5\" count \"-12,5\"");
  const float dot = document->root().GetFloatOr("dot", 0.0f);
  const float comma = document->root().GetFloatOr("comma", 0.0f);
  int count = 0;
  document->root().GetInt("count", count);
  // Restored before the checks, so the rest of the process runs in the saved locale whatever they
  // report.
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_FLOAT_EQ(dot, 1.5f);
  // "1,5" gives 1 and "-12,5" gives -12: the comma ends the number, just as it does in the C
  // locale.
  EXPECT_FLOAT_EQ(comma, 1.0f);
  EXPECT_EQ(count, -12);
}

}  // namespace
}  // namespace quib
