/*
 * Drives QStoreTokenizer directly. Tokens calls next() until it returns false, and the tests check
 * how text splits, the line count after each token, and how the end of the text affects bare words
 * and unclosed quotes.
 */
#include "formats/qstore_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/log.h"
#include "support/log_capture.h"

namespace quib {
namespace {

std::vector<std::string> Tokens(std::string_view text) {
  QStoreTokenizer tokenizer("test.cfg", text);
  std::vector<std::string> tokens;
  std::string token;
  while (tokenizer.next(token)) tokens.push_back(token);
  return tokens;
}

TEST(QStoreTokenizerTest, SplitsStructuralCharactersWordsAndQuotedStrings) {
  // A quoted token keeps its quote marks, an escaped quote inside it loses its backslash, and f
  // ends at the newline.
  EXPECT_EQ(Tokens("a{b}[c]\"d e\\\"\"f\n"),
            (std::vector<std::string>{"a", "{", "b", "}", "[", "c", "]", "\"d e\"\"", "f"}));
}

TEST(QStoreTokenizerTest, CountsNewlinesPassed) {
  QStoreTokenizer tokenizer("test.cfg", "a\r\nb \"x\ny\"\n\nc\n");
  std::string token;
  std::vector<int> lines;
  while (tokenizer.next(token)) lines.push_back(tokenizer.line());
  // After each token, line() gives the newlines passed so far. \r\n counts once, the newline
  // inside the quote counts, and the blank line adds two before c.
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 4}));
}

TEST(QStoreTokenizerTest, BareWordRunningIntoTheEndIsFatal) {
  LogCapture log;
  QStoreTokenizer tokenizer("test.cfg", "abc");
  std::string token;
  // A bare word needs some byte after it, so abc at the very end throws.
  EXPECT_THROW(tokenizer.next(token), ErrorException);
  EXPECT_TRUE(log.contains(":\nParsing error: file seems incomplete\n")) << log.text();
}

TEST(QStoreTokenizerTest, QuotedStringMayEndTheText) {
  EXPECT_EQ(Tokens("\"abc\""), (std::vector<std::string>{"\"abc\""}));
}

TEST(QStoreTokenizerTest, UnclosedQuoteEndsTheTokens) {
  LogCapture log;
  QStoreTokenizer tokenizer("test.cfg", "a \"b\\\"\n c d\n");
  std::string token;
  ASSERT_TRUE(tokenizer.next(token));
  // The unclosed quote ends tokenizing: next returns false with an empty token, and it keeps
  // returning false.
  EXPECT_FALSE(tokenizer.next(token));
  EXPECT_EQ(token, "");
  EXPECT_FALSE(tokenizer.next(token));
  EXPECT_TRUE(log.contains("Parsing <test.cfg>: the quoted string opened on line 0 is not "
                           "closed"))
      << log.text();
}

}  // namespace
}  // namespace quib
