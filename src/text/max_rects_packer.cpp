/*
 * Packs rectangles into a fixed area by the maximal-rectangles method: the free list holds
 * possibly overlapping free rectangles, starting with one covering the whole area. insert scores
 * every free rectangle in both orientations, split then carves the chosen placement out of every
 * free rectangle it overlaps, and prune drops free rectangles lying inside others. reset empties
 * the area again.
 */
#include "text/max_rects_packer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quib {
namespace {

bool Intersects(const PackRect& a, const PackRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

bool Contains(const PackRect& outer, const PackRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

MaxRectsPacker::MaxRectsPacker(int width, int height) : width_(width), height_(height) {
  reset();
}

void MaxRectsPacker::reset() {
  free_.clear();
  free_.push_back({0, 0, width_, height_});
}

PackRect MaxRectsPacker::insert(int width, int height) {
  PackRect best{0, 0, 0, 0};
  int best_short = INT_MAX;
  int best_long = INT_MAX;
  // Scores by best short side fit: free 10 x 8 for 6 x 7 leaves 4 and 1 (short side 1), turned as
  // 7 x 6 leaves 3 and 2 (short side 2), so the unturned placement wins. Ties go to the smaller
  // long side.
  auto consider = [&](const PackRect& f, int pw, int ph) {
    if (f.width < pw || f.height < ph) return;
    const int dx = std::abs(f.width - pw);
    const int dy = std::abs(f.height - ph);
    const int short_side = std::min(dx, dy);
    const int long_side = std::max(dx, dy);
    if (short_side < best_short || (short_side == best_short && long_side < best_long)) {
      best = {f.x, f.y, pw, ph};
      best_short = short_side;
      best_long = long_side;
    }
  };
  for (const PackRect& f : free_) {
    consider(f, width, height);
    // A turned placement returns width and height exchanged, which is how a caller can tell.
    consider(f, height, width);
  }
  // No fitting free rectangle, or a request with a zero side, returns an all-zero rectangle and
  // leaves the free list unchanged.
  if (best.height == 0 || best.width == 0) return {0, 0, 0, 0};
  split(best);
  prune();
  return best;
}

void MaxRectsPacker::split(const PackRect& used) {
  std::vector<PackRect> next;
  next.reserve(free_.size() + 4);
  std::vector<PackRect> added;
  for (const PackRect& f : free_) {
    if (!Intersects(f, used)) {
      next.push_back(f);
      continue;
    }
    // Up to four pieces remain: the full-width strips above and below the used rectangle and the
    // full-height strips left and right of it; they overlap, and prune removes any contained in
    // another.
    if (f.y < used.y) added.push_back({f.x, f.y, f.width, used.y - f.y});
    if (used.y + used.height < f.y + f.height) {
      added.push_back(
          {f.x, used.y + used.height, f.width, f.y + f.height - (used.y + used.height)});
    }
    if (used.y < f.y + f.height && used.y + used.height > f.y) {
      if (f.x < used.x && used.x < f.x + f.width)
        added.push_back({f.x, f.y, used.x - f.x, f.height});
      if (used.x + used.width < f.x + f.width) {
        added.push_back(
            {used.x + used.width, f.y, f.x + f.width - (used.x + used.width), f.height});
      }
    }
  }
  next.insert(next.end(), added.begin(), added.end());
  free_ = std::move(next);
}

void MaxRectsPacker::prune() {
  for (size_t i = 0; i < free_.size(); ++i) {
    bool removed = false;
    for (size_t j = 0; j < free_.size(); ++j) {
      if (i == j) continue;
      // Of two equal rectangles the first goes.
      if (Contains(free_[j], free_[i])) {
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        break;
      }
    }
    // Stepping back revisits the element that moved into slot i; at i 0 the unsigned wrap is
    // undone by the loop's ++i.
    if (removed) --i;
  }
}

}  // namespace quib
