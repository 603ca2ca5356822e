// qstore: the engine's text format for nested key-value documents (the configuration file,
// TrueType font descriptors).
//
// A document is a map of keys to scalars, maps ("{ ... }") and lists ("[ ... ]"). Every
// scalar is text; the getters interpret it. Keys and values are separated by blanks or by any
// of "= : , ; #" (there are no comments). A quoted string may hold any character; \" inside
// it stands for a quote. List items are stored under the keys "0", "1", "2", ...
//
//   width = 1024
//   title = "My \"best\" game"
//   custom_data_sources { a = extra.pak }
//   sizes [ 10 12 16 ]
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quib {

class QStoreNode {
 public:
  using ValueMap = std::map<std::string, std::string, std::less<>>;
  using ChildMap = std::map<std::string, std::unique_ptr<QStoreNode>, std::less<>>;

  explicit QStoreNode(bool is_list = false) : is_list_(is_list) {}
  ~QStoreNode();
  QStoreNode(const QStoreNode&) = delete;
  QStoreNode& operator=(const QStoreNode&) = delete;

  // Each getter leaves target alone and returns false when key has no scalar.
  bool GetString(std::string_view key, std::string& target) const;
  // True only for the exact text "true"; every other text reads false.
  bool GetBool(std::string_view key, bool& target) const;
  // The leading decimal integer (see ParseLeadingInt): "12abc" reads 12, "abc" reads 0.
  bool GetInt(std::string_view key, int& target) const;
  std::string GetStringOr(std::string_view key, std::string_view def) const;
  // The leading decimal number (see ParseLeadingFloat), whatever the process locale.
  float GetFloatOr(std::string_view key, float def) const;
  // The child map or list under key, or null. Valid as long as the document.
  const QStoreNode* GetChild(std::string_view key) const;

  // Both maps are ordered byte-wise by key, so list item "10" comes right after "1".
  // A key may be in both maps.
  const ValueMap& values() const { return values_; }
  const ChildMap& children() const { return children_; }
  bool is_list() const { return is_list_; }
  // Items read so far (lists only).
  int item_count() const { return item_count_; }

  // Building, while the document is parsed. A repeated key replaces the earlier entry.
  void setValue(std::string key, std::string value);
  QStoreNode& addChild(std::string key, bool is_list);
  // The key of the next list item: the decimal item count, which then goes up by one.
  std::string nextItemKey();

 private:
  ValueMap values_;
  ChildMap children_;
  bool is_list_ = false;
  int item_count_ = 0;
};

class QStoreDocument {
 public:
  explicit QStoreDocument(std::string name) : name_(std::move(name)) {}

  const QStoreNode& root() const { return root_; }
  // The name given to Parse (the configuration reader passes the file name).
  const std::string& name() const { return name_; }

 private:
  friend std::unique_ptr<QStoreDocument> Parse(std::string_view document_name,
                                               std::string_view text);

  std::string name_;
  QStoreNode root_;
};

// Parses a whole document; text need not be terminated. Errors are fatal (ReportError):
// mismatched brackets, a token longer than 1023 characters. Tolerated with a warning: a
// quoted string left open (it and the rest of the text are dropped) and a '}' with no '{'
// to close (ignored). Maps and lists still open at the end are accepted.
std::unique_ptr<QStoreDocument> Parse(std::string_view document_name, std::string_view text);

}  // namespace quib
