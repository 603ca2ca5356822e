/*
 * Cuts a qstore text into tokens in one forward pass, tracking a position and a count of newlines.
 * next skips separators, then looks at one character to choose a structural token, a quoted string
 * or a bare word; append enforces the length limit on both kinds of string.
 */
#include "formats/qstore_tokenizer.h"

#include "diag/log.h"

namespace quib {
namespace {

bool IsStructural(char c) { return c == '{' || c == '}' || c == '[' || c == ']'; }

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '"' || c == '-' || c == '.' || c == '_';
}

}  // namespace

QStoreTokenizer::QStoreTokenizer(std::string_view document_name, std::string_view text)
    : document_name_(document_name), text_(text) {}

bool QStoreTokenizer::next(std::string& token) {
  token.clear();
  skipSeparators();
  if (pos_ >= text_.size()) return false;
  char c = text_[pos_];
  if (IsStructural(c)) {
    ++pos_;
    token.push_back(c);
    return true;
  }
  if (c == '"') return readQuoted(token);
  readBareWord(token);
  return true;
}

void QStoreTokenizer::skipSeparators() {
  // Separators are every character that is neither structural nor a word character, so "=", ":",
  // "#", blanks and line ends all count.
  while (pos_ < text_.size() && !IsStructural(text_[pos_]) && !IsWordChar(text_[pos_])) {
    // Newlines are counted here and inside quoted strings; a bare word cannot hold one.
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
}

bool QStoreTokenizer::readQuoted(std::string& token) {
  // Kept so the warning names the line where the string began, not where the text ran out.
  const int opening_line = line_;
  append(token, text_[pos_++]);
  while (pos_ < text_.size()) {
    char c = text_[pos_++];
    if (c == '\n') ++line_;
    // `"a\"b"` yields the token `"a"b"`: the backslash is dropped and that quote does not close
    // the string.
    if (c == '\\' && pos_ < text_.size() && text_[pos_] == '"') {
      append(token, '"');
      ++pos_;
      continue;
    }
    append(token, c);
    if (c == '"') return true;
  }
  QUIB_WARNING("Parsing <%.*s>: the quoted string opened on line %d is not closed; the rest "
               "of the text is ignored",
               static_cast<int>(document_name_.size()), document_name_.data(), opening_line);
  // The partial string is discarded and false is returned, which ends Parse's loop.
  token.clear();
  return false;
}

void QStoreTokenizer::readBareWord(std::string& token) {
  for (;;) {
    // Reached only when the text does not end with a separator.
    if (pos_ >= text_.size()) QUIB_ERROR("Parsing error: file seems incomplete");
    char c = text_[pos_];
    if (!IsWordChar(c)) return;
    append(token, c);
    ++pos_;
    // A quote ends a bare word, so ab"cd gives the tokens ab" and cd.
    if (c == '"') return;
  }
}

void QStoreTokenizer::append(std::string& token, char c) {
  // Checked before appending, so a token keeps up to kMaxTokenLength characters and the next one
  // is fatal.
  if (token.size() >= kMaxTokenLength) QUIB_ERROR("Parsing error: token buffer too small");
  token.push_back(c);
}

}  // namespace quib
