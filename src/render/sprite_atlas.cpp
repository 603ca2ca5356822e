// Sprite tables: the atlas file beside an image, lookups, and the one-shot crop.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "diag/log.h"
#include "render/texture.h"

namespace quib {
namespace {

// Atlas numbers beyond this are refused, so that sums of them stay far from int overflow.
constexpr int kAtlasLimit = 1 << 20;

// Whether one is pending is sprite_detail::g_crop_pending, read inline by the cached lookup.
struct SpriteCrop {
  // A crop in sprite pixels; a width or height of zero or below counts back from the far edge (see
  // CropAxis).
  int x = 0, y = 0, width = 0, height = 0;
};

// One shared crop, overwritten by each SetSpriteCrop and read by GetSpriteRect.
SpriteCrop& Crop() {
  static SpriteCrop crop;
  return crop;
}

// The cast keeps chars above 127 from reaching isspace as negative values; '\r' is blank, so CRLF
// lines parse too.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// Reads an optionally signed decimal integer at the start of text (after blanks), as the
// C library's %d would, and consumes it. False when there is none or it does not fit.
bool ReadInteger(std::string_view& text, int& value) {
  SkipBlanks(text);
  // from_chars accepts a leading '-' but not '+', so the plus is dropped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value that does not fit an int fails here as result_out_of_range; callers then give up the
  // whole line.
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool ParseSpriteLine(std::string_view line, Sprite& sprite) {
  SkipBlanks(line);
  size_t name_length = 0;
  while (name_length < line.size() && !IsBlank(line[name_length])) ++name_length;
  if (name_length == 0) return false;
  sprite.name.assign(line.substr(0, name_length));
  line.remove_prefix(name_length);
  int* fields[] = {&sprite.x,      &sprite.y,         &sprite.width,
                   &sprite.height, &sprite.hotspot_x, &sprite.hotspot_y};
  // Six integers must follow in this order; text after the sixth is ignored, and a line with
  // fewer, such as "hero 0 0 32", is dropped silently.
  for (int* field : fields) {
    if (!ReadInteger(line, *field)) return false;
  }
  return true;
}

bool SpriteInRange(const Sprite& s) {
  // Positions and sizes lie in 0..2^20 and hotspots in -2^20..2^20, so x + width stays at most
  // 2^21.
  auto within = [](int value, int low) { return value >= low && value <= kAtlasLimit; };
  return within(s.x, 0) && within(s.y, 0) && within(s.width, 0) && within(s.height, 0) &&
         within(s.hotspot_x, -kAtlasLimit) && within(s.hotspot_y, -kAtlasLimit);
}

// One axis of the crop: position and size within the sprite's extent.
void CropAxis(int& position, int& size, int crop_offset, int crop_size) {
  // With size 100 and offset 10: crop_size 30 keeps pixels 10..40; crop_size -20 gives wanted
  // 100-10-20 = 70, trimming 20 from the far end; crop_size 0 keeps the remaining 90. Offset 150
  // clamps to 100, leaving size 0.
  crop_offset = std::clamp(crop_offset, 0, size);
  crop_size = std::clamp(crop_size, -kAtlasLimit, kAtlasLimit);
  position += crop_offset;
  const int wanted = crop_size > 0 ? crop_size : size - crop_offset + crop_size;
  size = std::min(size - crop_offset, std::max(wanted, 0));
}

}  // namespace

std::vector<Sprite> ParseSpriteAtlas(std::string_view text) {
  std::vector<Sprite> sprites;
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every line counts, skipped ones included, so a logged number matches the file.
    ++line_number;
    Sprite sprite;
    if (!ParseSpriteLine(line, sprite)) continue;
    if (!SpriteInRange(sprite)) {
      LogPrintf("Sprite atlas: line %d (%s) has numbers out of range; skipped", line_number,
                sprite.name.c_str());
      continue;
    }
    sprites.push_back(std::move(sprite));
  }
  return sprites;
}

const Sprite* FindSprite(const Texture* texture, std::string_view name) {
  if (!texture) return nullptr;
  for (const Sprite& sprite : texture->sprites) {
    // A linear scan; with duplicate names the first in the atlas wins.
    if (sprite.name == name) return &sprite;
  }
  return nullptr;
}

namespace sprite_detail {

bool g_crop_pending = false;

SpriteRect LookUpSpriteRect(SpriteRectCache& cache, const Texture* texture,
                            std::string_view name) {
  // With a crop pending the cache is bypassed, so the crop is applied and used up, and the cut
  // rectangle is not stored.
  if (!texture || g_crop_pending) return GetSpriteRect(texture, name);
  // Keyed on texture and allocated size only, not the name; a device rebuild that changes the size
  // refreshes it.
  if (cache.texture != texture || cache.texture_width != texture->texture_width ||
      cache.texture_height != texture->texture_height) {
    cache.rect = GetSpriteRect(texture, name);
    cache.texture = texture;
    cache.texture_width = texture->texture_width;
    cache.texture_height = texture->texture_height;
  }
  return cache.rect;
}

}  // namespace sprite_detail

void SetSpriteCrop(int x, int y, int width, int height) {
  Crop() = SpriteCrop{x, y, width, height};
  sprite_detail::g_crop_pending = true;
}

SpriteRect GetSpriteRect(const Texture* texture, std::string_view name) {
  const Sprite* sprite = FindSprite(texture, name);
  if (!sprite) {
    QUIB_ERROR("Missing sprite <%.*s> in texture <%s>", static_cast<int>(name.size()),
               name.data(), texture ? texture->name.c_str() : "");
  }
  int x = sprite->x, y = sprite->y, width = sprite->width, height = sprite->height;
  SpriteCrop& crop = Crop();
  if (sprite_detail::g_crop_pending) {
    CropAxis(x, width, crop.x, crop.width);
    CropAxis(y, height, crop.y, crop.height);
    sprite_detail::g_crop_pending = false;
  }
  SpriteRect rect;
  // A zero allocated size divides by 1, so the coordinates stay finite.
  const float texture_width = texture->texture_width > 0 ? texture->texture_width : 1.0f;
  const float texture_height = texture->texture_height > 0 ? texture->texture_height : 1.0f;
  // Example: x 32 and width 64 on a 256-wide texture give u0 0.125 and u1 0.375.
  rect.u0 = x / texture_width;
  rect.v0 = y / texture_height;
  rect.u1 = (x + width) / texture_width;
  rect.v1 = (y + height) / texture_height;
  rect.width = static_cast<float>(width);
  rect.height = static_cast<float>(height);
  rect.hotspot_x = static_cast<float>(sprite->hotspot_x);
  rect.hotspot_y = static_cast<float>(sprite->hotspot_y);
  return rect;
}

}  // namespace quib
