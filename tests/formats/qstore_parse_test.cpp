/*
 * Checks how Parse builds a QStoreNode tree. Dump writes each tree in a fixed text form, and table
 * cases compare that form for well-formed and lenient inputs. Further tests cover reading only the
 * given length, the document name, list item counts, the 1023-character token limit and releasing
 * a very deep tree. Fatal cases check that mismatched closers and overlong tokens log an exact
 * line and throw ErrorException. Warning cases check the log for unclosed quotes and stray root
 * closers.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag/log.h"
#include "formats/qstore.h"
#include "support/log_capture.h"

namespace quib {
namespace {

// Writes a tree as {key="value" key:{...} list:[0="item" ...]}: values first, then
// children, each in the node's own key order.
std::string Dump(const QStoreNode& node) {
  // All values are printed before any child, so the output order follows the node's maps and not
  // the order of the text.
  std::string out = node.is_list() ? "[" : "{";
  bool first = true;
  // Puts one space before every entry except the first, across both loops.
  auto separate = [&] {
    if (!first) out += ' ';
    first = false;
  };
  // values() and children() come out in key order, which the KeysSortedByteWise and
  // ListKeysCompareAsText cases rely on.
  for (const auto& [key, value] : node.values()) {
    separate();
    out += key + "=\"" + value + "\"";
  }
  for (const auto& [key, child] : node.children()) {
    separate();
    out += key + ":" + Dump(*child);
  }
  out += node.is_list() ? "]" : "}";
  return out;
}

// The document from Parse lives only for this statement, and Dump is done with the root before it
// is released.
std::string ParseAndDump(std::string_view text) { return Dump(Parse("test.cfg", text)->root()); }

struct TreeCase {
  const char* name;
  const char* text;
  const char* tree;
};

class QStoreTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(QStoreTreeTest, BuildsTheExpectedTree) {
  LogCapture log;  // keeps the warnings of the lenient cases out of the output
  EXPECT_EQ(ParseAndDump(GetParam().text), GetParam().tree) << "text: " << GetParam().text;
}

// Keys sort byte-wise, so B comes before a and list index 10 before 2. The characters =, :, comma,
// semicolon and # separate words and never start comments. A later scalar or child replaces an
// earlier one with the same key, yet a scalar and a child may share a key. Unclosed maps and lists
// are accepted, but an unclosed quote drops everything after it. A closer standing where a value
// belongs is plain text.
const TreeCase kTreeCases[] = {
    {"Empty", "", "{}"},
    {"OnlySeparators", " \t\r\n=:,;#\n", "{}"},
    {"KeysSortedByteWise", "b 2 a 1 B 3", "{B=\"3\" a=\"1\" b=\"2\"}"},
    {"EverySeparatorWorks", "a=1\nb:2,c;3#d 4\te\r\n5", "{a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"}"},
    {"NumberSignIsNoComment", "# note here", "{note=\"here\"}"},
    {"HighBytesSeparate", "a\xC3\xA9z 1", "{a=\"z\"}"},
    {"WordCharacters", "my-key_1.x -2.5e3", "{my-key_1.x=\"-2.5e3\"}"},
    {"KeyWithoutValueDropped", "a 1 b", "{a=\"1\"}"},
    {"QuotedKeyAndValue", "\"my key\" \"a b {c} [d] = ;\"", "{my key=\"a b {c} [d] = ;\"}"},
    {"QuotedValueSpansLines", "k \"one\ntwo\"", "{k=\"one\ntwo\"}"},
    {"EscapedQuotes", "v \"x \\\"y\\\" z\"", "{v=\"x \"y\" z\"}"},
    {"TwoEscapedQuotesInARow", "v \"a\\\"\\\"b\"", "{v=\"a\"\"b\"}"},
    {"EscapedQuoteInKey", "\"a\\\"b\" 1", "{a\"b=\"1\"}"},
    {"OtherBackslashesStay", "v \"a\\b\\\\c\"", "{v=\"a\\b\\\\c\"}"},
    {"PairOfQuotesAsKeyKeepsThem", "\"\" 1", "{\"\"=\"1\"}"},
    {"PairOfQuotesAsValueIsEmpty", "a \"\"", "{a=\"\"}"},
    {"QuoteEndsABareWord", "ab\"cd 1", "{ab\"=\"cd\"}"},
    {"BareWordEndingInQuoteStays", "k ab\"", "{k=\"ab\"\"}"},
    {"RepeatedScalarLaterWins", "a 1 a 2", "{a=\"2\"}"},
    {"RepeatedChildLaterWins", "c { x 1 } c { y 2 }", "{c:{y=\"2\"}}"},
    {"KeyInBothMaps", "k 1 k { x 2 }", "{k=\"1\" k:{x=\"2\"}}"},
    {"NestedMaps", "a { b { c 1 } d 2 }", "{a:{d=\"2\" b:{c=\"1\"}}}"},
    {"ListOfScalarsAndMap", "l [ x y { a 1 } ]", "{l:[0=\"x\" 1=\"y\" 2:{a=\"1\"}]}"},
    {"ListInList", "l [ [ a ] b [ ] ]", "{l:[1=\"b\" 0:[0=\"a\"] 2:[]]}"},
    {"QuotedListItems", "l [ \"a b\" \"\" \"]\" ]", "{l:[0=\"a b\" 1=\"\" 2=\"]\"]}"},
    {"ListKeysCompareAsText", "l [ a b c d e f g h i j k l ]",
     "{l:[0=\"a\" 1=\"b\" 10=\"k\" 11=\"l\" 2=\"c\" 3=\"d\" 4=\"e\" 5=\"f\" 6=\"g\" 7=\"h\" "
     "8=\"i\" 9=\"j\"]}"},
    {"ClosersAsValuesAreText", "a } b ]", "{a=\"}\" b=\"]\"}"},
    {"OpenerAsKey", "{ 1", "{{=\"1\"}"},
    {"UnclosedMapAccepted", "a { b 1", "{a:{b=\"1\"}}"},
    {"UnclosedListAccepted", "a { l [ x", "{a:{l:[0=\"x\"]}}"},
    {"ExtraRootCloserIgnored", "a 1 } b 2", "{a=\"1\" b=\"2\"}"},
    {"UnclosedQuoteDropsTheRest", "a 1 b \"xy\n c 3 }", "{a=\"1\"}"},
    {"UnclosedQuotedKeyDropsTheRest", "a 1 \"k 2", "{a=\"1\"}"},
    {"UnclosedQuotedListItemDropped", "l [ x \"y ]", "{l:[0=\"x\"]}"},
};

// Each case's name becomes the test name suffix, and gtest requires these to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, QStoreTreeTest, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& test_case) {
                           return std::string(test_case.param.name);
                         });

TEST(QStoreParseTest, ReadsOnlyTheGivenLength) {
  // The text is not terminated: the last word ends where the given length ends.
  const std::string buffer = "a 12345 b 2";
  // Only "a 12" is read: the length ends the value in the middle of the number, and the rest of
  // the buffer is never seen.
  EXPECT_EQ(ParseAndDump(std::string_view(buffer).substr(0, 4)), "{a=\"12\"}");
}

TEST(QStoreParseTest, KeepsTheDocumentName) {
  EXPECT_EQ(Parse("fonts/main.fn2", "a 1")->name(), "fonts/main.fn2");
}

TEST(QStoreParseTest, ListsCountTheirItems) {
  // An empty map and an empty list count as items too, so x, the map, the list and y make 4.
  auto document = Parse("test.cfg", "l [ x { } [ ] y ] m { a 1 }");
  const QStoreNode* list = document->root().GetChild("l");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->is_list());
  EXPECT_EQ(list->item_count(), 4);
  const QStoreNode* map = document->root().GetChild("m");
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(map->is_list());
  EXPECT_FALSE(document->root().is_list());
}

TEST(QStoreParseTest, TokenOf1023CharactersIsAccepted) {
  // 1023 is the longest accepted token, and a quoted one counts its two quote marks: 1021 + 2 =
  // 1023.
  const std::string word(1023, 'w');
  const std::string quoted = "\"" + std::string(1021, 'q') + "\"";
  auto document = Parse("test.cfg", "a " + word + " b " + quoted);
  EXPECT_EQ(document->root().GetStringOr("a", ""), word);
  EXPECT_EQ(document->root().GetStringOr("b", ""), std::string(1021, 'q'));
}

TEST(QStoreParseTest, DeeplyNestedDocumentIsReleased) {
  // Each '[' inside a list opens a new list item; the tree is 200000 levels deep.
  const std::string text = "deep " + std::string(200000, '[');
  auto document = Parse("test.cfg", text);
  const QStoreNode* node = document->root().GetChild("deep");
  ASSERT_NE(node, nullptr);
  // List items are named by index, so the first nested list is child "0".
  EXPECT_NE(node->GetChild("0"), nullptr);
  document.reset();  // must not overflow the stack
}

// Fatal cases: the exact message reaches the log and ErrorException is thrown.
struct FatalCase {
  // text is a std::string so that cases can build long inputs, and message must appear in the log
  // as a whole line.
  const char* name;
  std::string text;
  const char* message;
};

class QStoreFatalTest : public testing::TestWithParam<FatalCase> {};

TEST_P(QStoreFatalTest, ReportsTheError) {
  LogCapture log;
  EXPECT_THROW(Parse("test.cfg", GetParam().text), ErrorException);
  // Putting ":\n" before the message and "\n" after it makes the check match the full line, not a
  // piece of a longer one.
  EXPECT_TRUE(log.contains(std::string(":\n") + GetParam().message + "\n")) << log.text();
}

// Lines count the newlines passed, starting from 0 and including those inside quoted strings. A
// bare word of 1024 characters overflows the token buffer. So does a quoted string of 1024
// characters counting its quotes, and so does an unclosed quote running on for 2000 characters.
const FatalCase kFatalCases[] = {
    {"BraceClosesList", "l [ x\n }", "Error parsing <test.cfg>, line 1: expected ']', got '}'"},
    {"BracketClosesMap", "a {\n b [\n x ]\n\n ]",
     "Error parsing <test.cfg>, line 4: expected '}', got ']'"},
    {"BracketClosesRoot", "]", "Error parsing <test.cfg>, line 0: expected '}', got ']'"},
    {"NewlinesInQuotesCount", "a \"1\n2\"\r\nl [\n }",
     "Error parsing <test.cfg>, line 3: expected ']', got '}'"},
    {"BareWordOf1024", "a " + std::string(1024, 'w'), "Parsing error: token buffer too small"},
    {"QuotedStringOf1024", "a \"" + std::string(1022, 'q') + "\"",
     "Parsing error: token buffer too small"},
    {"LongUnclosedQuote", "a \"" + std::string(2000, 'q'), "Parsing error: token buffer too small"},
};

INSTANTIATE_TEST_SUITE_P(Documents, QStoreFatalTest, testing::ValuesIn(kFatalCases),
                         [](const testing::TestParamInfo<FatalCase>& test_case) {
                           return std::string(test_case.param.name);
                         });

TEST(QStoreParseTest, UnclosedQuoteWarnsWithItsLine) {
  LogCapture log;
  auto document = Parse("settings.cfg", "a 1\nb 2\nc \"open\nmore\n");
  EXPECT_EQ(Dump(document->root()), "{a=\"1\" b=\"2\"}");
  EXPECT_TRUE(log.contains("WARNING AT ")) << log.text();
  EXPECT_TRUE(log.contains("Parsing <settings.cfg>: the quoted string opened on line 2 is not "
                           "closed; the rest of the text is ignored"))
      << log.text();
}

TEST(QStoreParseTest, ExtraCloserAtRootWarnsAndGoesOn) {
  LogCapture log;
  auto document = Parse("settings.cfg", "a 1\n}\nb 2");
  EXPECT_EQ(Dump(document->root()), "{a=\"1\" b=\"2\"}");
  EXPECT_TRUE(log.contains("Parsing <settings.cfg>, line 1: '}' without a matching '{' is "
                           "ignored"))
      << log.text();
}

TEST(QStoreParseTest, WellFormedDocumentLogsNothing) {
  LogCapture log;
  Parse("settings.cfg", "a 1 m { b \"x\" } l [ 1 2 ]");
  // An empty log shows that well-formed input raises no warning.
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace quib
