// Rectangle packing for the TrueType text cache: the maximal-rectangles method with the
// best-short-side-fit rule, rotation by 90 degrees allowed.
#pragma once

#include <vector>

namespace quib {

struct PackRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class MaxRectsPacker {
 public:
  MaxRectsPacker(int width, int height);

  // One free rectangle covering the whole region again.
  void reset();
  // Places a width x height area (possibly turned: the result is then height wide); a result
  // of height 0 means there is no room.
  PackRect insert(int width, int height);
  // Returns a placed rectangle to the free list as it is (no merging).
  void giveBack(const PackRect& rect) { free_.push_back(rect); }

  const std::vector<PackRect>& freeRects() const { return free_; }

 private:
  void split(const PackRect& used);
  void prune();

  int width_;
  int height_;
  std::vector<PackRect> free_;
};

}  // namespace quib
