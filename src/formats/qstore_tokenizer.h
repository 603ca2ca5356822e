// Splits the text of a qstore document into tokens.
//
// Tokens are the four structural characters "{", "}", "[", "]" (one token each), bare words
// (ASCII letters, digits, '-', '.', '_', ending after a '"' or before any other character)
// and quoted strings (from a '"' up to and including the next '"'; a backslash directly before
// a '"' makes it part of the string and is dropped). Every other character separates tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quib {

class QStoreTokenizer {
 public:
  // Longest token, quotes of a quoted string included. One more character is fatal.
  static constexpr size_t kMaxTokenLength = 1023;

  // The text must end with a separator so that the last bare word is terminated; Parse
  // guarantees that. The name is used in messages. Both must outlive the tokenizer.
  QStoreTokenizer(std::string_view document_name, std::string_view text);

  // Reads the next token into token. Returns false at the end of the text, and also when a
  // quoted string runs to the end of the text: that string is dropped with a warning.
  // Fatal: a token longer than kMaxTokenLength, a bare word that runs into the end.
  bool next(std::string& token);

  // Newlines passed so far (0 on the first line).
  int line() const { return line_; }

 private:
  void skipSeparators();
  bool readQuoted(std::string& token);
  void readBareWord(std::string& token);
  static void append(std::string& token, char c);

  std::string_view document_name_;
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 0;
};

}  // namespace quib
