/*
 * Tracks the texts placed in one region in a key-ordered map and places their images with a
 * MaxRectsPacker. find resets an entry's age, ageAll ages every entry, and allocate evicts the
 * entry with the greatest age until the packer finds room. Stored texture coordinates are
 * absolute: region origin plus packed position.
 */
#include "text/text_image_cache.h"

namespace quib {

TextImageCache::TextImageCache(int origin_x, int origin_y, int width, int height)
    : origin_x_(origin_x), origin_y_(origin_y), width_(width), height_(height),
      packer_(width, height) {}

void TextImageCache::ageAll() {
  for (auto& entry : entries_) ++entry.second.age;
}

CachedText* TextImageCache::find(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  it->second.age = 0;
  return &it->second;
}

CachedText* TextImageCache::allocate(const std::string& key, int width, int height) {
  if (width <= 0 || height <= 0 || width > width_ || height > height_) return nullptr;
  PackRect placed = packer_.insert(width, height);
  // Returned rectangles are not merged, so several evictions may be needed before a large image
  // fits.
  while (placed.height == 0) {
    if (entries_.empty()) return nullptr;
    // The oldest entry goes; among equal ages the first in key order.
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.age > oldest->second.age) oldest = it;
    }
    packer_.giveBack(oldest->second.placed);
    entries_.erase(oldest);
    ++evictions_;
    // Once every entry is gone, reset replaces the fragments with one whole free rectangle, so any
    // size that passed the check above fits.
    if (entries_.empty()) packer_.reset();
    placed = packer_.insert(width, height);
  }
  CachedText& entry = entries_[key];
  // Reset to defaults so rendered, offsets and sizes from an earlier entry under this key do not
  // carry over.
  entry = CachedText();
  entry.key = key;
  entry.width = width;
  entry.height = height;
  entry.placed = placed;
  // The packer reports a turned placement only by its swapped sides; for a square both readings
  // are the same.
  entry.rotated = placed.width != width;
  entry.texture_x = origin_x_ + placed.x;
  entry.texture_y = origin_y_ + placed.y;
  return &entry;
}

void TextImageCache::clear() {
  entries_.clear();
  packer_.reset();
}

}  // namespace quib
