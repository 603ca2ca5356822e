/*
 * Builds a tree of QStoreNode maps and lists from qstore text and gives typed reads of its
 * scalars. Parse pulls tokens from a QStoreTokenizer and keeps a stack of open nodes: "{" and "["
 * push a new child, "}" and "]" pop, and any other value becomes a scalar under the preceding key
 * or, inside a list, under the next item key. The document owns the root, and each parent owns its
 * children through unique_ptr; the destructor tears the tree down without recursion. Scalars stay
 * text until a getter converts them.
 */
#include "formats/qstore.h"

#include <utility>
#include <vector>

#include "diag/log.h"
#include "formats/leading_number.h"
#include "formats/qstore_tokenizer.h"

namespace quib {
namespace {

bool IsQuoted(std::string_view text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// A key keeps the quotes when it is nothing but a pair of them.
std::string UnquoteKey(const std::string& key) {
  if (key.size() > 2 && IsQuoted(key)) return key.substr(1, key.size() - 2);
  return key;
}

// A value of just two quotes is the empty text.
std::string UnquoteValue(std::string value) {
  // The backslash of an escaped quote is already gone, so `"My \"best\" game"` arrives as `"My
  // "best" game"` and only its outer quotes are cut, giving My "best" game.
  if (IsQuoted(value)) return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

QStoreNode::~QStoreNode() {
  // Frees the subtree with a work list instead of recursion, so a deeply nested document
  // cannot exhaust the stack.
  std::vector<std::unique_ptr<QStoreNode>> pending;
  for (auto& entry : children_) pending.push_back(std::move(entry.second));
  while (!pending.empty()) {
    // This node is destroyed at the end of the iteration, after its children have been moved into
    // pending.
    std::unique_ptr<QStoreNode> node = std::move(pending.back());
    pending.pop_back();
    // A popped node's own destructor runs this loop over its children_, which now hold only
    // moved-from null pointers; this check skips them, so each destructor goes down a single
    // level.
    if (!node) continue;
    for (auto& entry : node->children_) pending.push_back(std::move(entry.second));
  }
}

bool QStoreNode::GetString(std::string_view key, std::string& target) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  // The stored text is copied into target unconverted.
  target = it->second;
  return true;
}

bool QStoreNode::GetBool(std::string_view key, bool& target) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  target = it->second == "true";
  return true;
}

bool QStoreNode::GetInt(std::string_view key, int& target) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  target = ParseLeadingInt(it->second);
  // Succeeds whenever the key exists, even if the text holds no digits and target becomes 0.
  return true;
}

std::string QStoreNode::GetStringOr(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(def) : it->second;
}

float QStoreNode::GetFloatOr(std::string_view key, float def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : ParseLeadingFloat(it->second);
}

// Looks only at children_, so a key that holds a scalar is not found here, and GetString does not
// see maps or lists.
const QStoreNode* QStoreNode::GetChild(std::string_view key) const {
  auto it = children_.find(key);
  return it == children_.end() ? nullptr : it->second.get();
}

void QStoreNode::setValue(std::string key, std::string value) {
  values_.insert_or_assign(std::move(key), std::move(value));
}

QStoreNode& QStoreNode::addChild(std::string key, bool is_list) {
  auto child = std::make_unique<QStoreNode>(is_list);
  // The reference is taken before the unique_ptr is moved into the map. The node keeps its
  // address, so the reference stays usable after the move.
  QStoreNode& result = *child;
  children_.insert_or_assign(std::move(key), std::move(child));
  return result;
}

std::string QStoreNode::nextItemKey() { return std::to_string(item_count_++); }

std::unique_ptr<QStoreDocument> Parse(std::string_view document_name, std::string_view text) {
  auto document = std::make_unique<QStoreDocument>(std::string(document_name));
  // Points into the document's own name, which lives as long as the document and so through the
  // whole parse.
  const char* name = document->name().c_str();
  // The appended separators terminate the last bare word.
  std::string copy(text);
  copy += "\n\r";
  // The tokenizer views copy and the document name, and both outlive it within this function.
  QStoreTokenizer tokenizer(document->name(), copy);

  // Open nodes; the back is being filled, the root is never popped.
  std::vector<QStoreNode*> open{&document->root_};
  // Only a bare "{" or "[" opens a child. A quoted `"{"` fails these comparisons because of its
  // quotes and is stored as the scalar {.
  auto store = [&open](std::string key, const std::string& value) {
    QStoreNode& top = *open.back();
    if (value == "{") {
      open.push_back(&top.addChild(std::move(key), false));
    } else if (value == "[") {
      open.push_back(&top.addChild(std::move(key), true));
    } else {
      top.setValue(std::move(key), UnquoteValue(value));
    }
  };

  std::string token;
  std::string value;
  while (tokenizer.next(token)) {
    QStoreNode& top = *open.back();
    // Inside a list every token except a closing bracket is an item; no key is read.
    if (top.is_list()) {
      if (token == "]") {
        open.pop_back();
      } else if (token == "}") {
        QUIB_ERROR("Error parsing <%s>, line %d: expected ']', got '}'", name, tokenizer.line());
      } else {
        // For sizes [ 10 12 16 ] the items go under "0", "1" and "2".
        store(top.nextItemKey(), token);
      }
      continue;
    }
    if (token == "}") {
      // The root is entry 0 of open, so a stray "}" at top level never pops it.
      if (open.size() > 1) {
        open.pop_back();
      } else {
        QUIB_WARNING("Parsing <%s>, line %d: '}' without a matching '{' is ignored", name,
                     tokenizer.line());
      }
      continue;
    }
    if (token == "]") {
      QUIB_ERROR("Error parsing <%s>, line %d: expected '}', got ']'", name, tokenizer.line());
    }
    if (!tokenizer.next(value)) break;  // a key without a value is dropped
    // The key is unquoted here; the value is unquoted in store, unless it opens a child.
    store(UnquoteKey(token), value);
  }
  return document;
}

}  // namespace quib
