// The owned, ordered children of a scene node (a scene's layers, a layer's objects, an
// object's components), made safe against change while they are walked.
//
// Callbacks fired during a walk may add, remove, kill, sort or clear children of the node
// being walked. One mechanism covers all of it: while a walk is open (Walk), children are
// only appended (a walk visits the children that existed when it started), removals mark
// the children detached (walks skip them) and a sort is postponed; when the outermost walk
// of the list ends, the owner settles the list: the postponed sort runs and the detached
// children are taken out and destroyed.
#pragma once

#include <algorithm>
#include <lua.hpp>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quib {

// Whether an id passes a list filter: a pattern containing '*' keeps the ids that begin with
// the text before the first '*'; no pattern, or one without '*' (or starting with it), keeps
// every id.
bool IdMatchesPattern(std::string_view id, std::string_view pattern);

template <class T>
class ChildList {
 public:
  using Owned = std::unique_ptr<T>;

  // Marks a walk over the list for its lifetime.
  class Walk {
   public:
    explicit Walk(ChildList& list) : list_(list) { ++list_.walks_; }
    ~Walk() { --list_.walks_; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    ChildList& list_;
  };

  size_t size() const { return items_.size(); }
  T* at(size_t index) const { return items_[index].get(); }
  bool walking() const { return walks_ > 0; }

  void append(Owned child) { items_.push_back(std::move(child)); }

  // The first child (not detached) whose id equals id exactly.
  T* find(std::string_view id) const {
    for (const Owned& child : items_) {
      if (!child->detached() && child->id() == id) return child.get();
    }
    return nullptr;
  }

  bool contains(const T* candidate) const {
    for (const Owned& child : items_) {
      if (child.get() == candidate && !child->detached()) return true;
    }
    return false;
  }

  // Stable sort by ascending z; postponed while walking.
  void sortByZ() {
    if (walking()) {
      sort_pending_ = true;
      return;
    }
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Owned& a, const Owned& b) { return a->z() < b->z(); });
  }

  // Takes out every child, or marks them all detached while walking (and returns none).
  std::vector<Owned> takeAll() {
    return takeIf([](const T&) { return true; });
  }

  // Whether takeDead has anything to take: a dead child, or one detached during a walk.
  bool hasDead() const {
    if (detached_pending_) return true;
    for (const Owned& child : items_) {
      if (child->dead()) return true;
    }
    return false;
  }

  // Takes out the dead and the detached children (marks the dead ones while walking).
  std::vector<Owned> takeDead() {
    return takeIf([](const T& child) { return child.dead(); });
  }

  // Whether settle has anything to do: a postponed sort or children detached during a walk.
  // The owner skips settling every frame when nothing changed.
  bool unsettled() const { return sort_pending_ || detached_pending_; }

  // After a walk: when no walk is open any more, runs the postponed sort and takes out the
  // detached children for the owner to destroy.
  std::vector<Owned> settle() {
    if (walking()) return {};
    if (sort_pending_) {
      sort_pending_ = false;
      sortByZ();
    }
    return takeIf([](const T&) { return false; });
  }

  // Pushes a new Lua array of the tables of the children whose ids pass the filter at
  // index (see IdMatchesPattern; a non-string keeps every child).
  void pushList(lua_State* state, int pattern_index) const {
    std::string_view pattern;
    if (lua_type(state, pattern_index) == LUA_TSTRING) {
      size_t length = 0;
      const char* text = lua_tolstring(state, pattern_index, &length);
      pattern = std::string_view(text, length);
    }
    lua_newtable(state);
    int index = 1;
    for (const Owned& child : items_) {
      if (child->detached() || !IdMatchesPattern(child->id(), pattern)) continue;
      child->pushLuaObject(state);
      lua_rawseti(state, -2, index++);
    }
  }

 private:
  template <class Predicate>
  std::vector<Owned> takeIf(Predicate remove) {
    std::vector<Owned> taken;
    if (walking()) {
      for (Owned& child : items_) {
        if (remove(*child)) {
          child->markDetached();
          detached_pending_ = true;
        }
      }
      return taken;
    }
    detached_pending_ = false;
    auto keep = items_.begin();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if ((*it)->detached() || remove(**it)) {
        (*it)->markDetached();
        taken.push_back(std::move(*it));
      } else {
        if (keep != it) *keep = std::move(*it);
        ++keep;
      }
    }
    items_.erase(keep, items_.end());
    return taken;
  }

  std::vector<Owned> items_;
  int walks_ = 0;
  bool sort_pending_ = false;
  bool detached_pending_ = false;  // children marked detached during a walk are still listed
};

// Children taken out of list (gone) are about to be destroyed: every child left in the list,
// and every departing one (its on_destroy may still read its transform), whose parent is one
// of them falls back to fallback as parent.
template <class T, class Node>
void ReparentDependants(const ChildList<T>& list, const std::vector<std::unique_ptr<T>>& gone,
                        Node* fallback) {
  std::unordered_set<const void*> going;
  for (const auto& child : gone) going.insert(child.get());
  auto reparent = [&](T* child) {
    if (going.count(static_cast<const void*>(child->parent()))) child->setParent(fallback);
  };
  for (size_t i = 0; i < list.size(); ++i) reparent(list.at(i));
  for (const auto& child : gone) reparent(child.get());
}

}  // namespace quib
