// One region of the TrueType text cache texture: the texts whose images live there, keyed by
// their request, and the packer that places new ones. A full region makes room by evicting the
// oldest texts (age counts the requests since a text was last used).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "text/max_rects_packer.h"

namespace quib {

struct CachedText {
  std::string key;
  int texture_x = 0;  // region origin + packed position
  int texture_y = 0;
  int width = 0;  // the text image as requested
  int height = 0;
  PackRect placed;       // as placed (turned when rotated)
  bool rotated = false;  // the image is stored turned by 90 degrees counter-clockwise
  int age = 0;
  bool rendered = false;
  // Where the image's inner area (without its 1-pixel border) lands relative to the drawing
  // position, and the measured text size.
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float text_width = 0.0f;
  float text_height = 0.0f;
};

class TextImageCache {
 public:
  TextImageCache(int origin_x, int origin_y, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Every entry one request older.
  void ageAll();
  // The entry of key with its age reset, or null.
  CachedText* find(std::string_view key);
  // A new entry of width x height, evicting the oldest entries while there is no room; null
  // when the size does not fit the region at all (or is empty).
  CachedText* allocate(const std::string& key, int width, int height);
  void clear();

  const std::map<std::string, CachedText, std::less<>>& entries() const { return entries_; }
  int evictions() const { return evictions_; }

 private:
  int origin_x_;
  int origin_y_;
  int width_;
  int height_;
  std::map<std::string, CachedText, std::less<>> entries_;
  MaxRectsPacker packer_;
  int evictions_ = 0;
};

}  // namespace quib
