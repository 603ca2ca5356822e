/*
 * Keeps a process-wide registry of one-bit collision masks keyed by image path. LoadCollisionMask
 * either adds a reference to a registered mask or builds a new one from one channel of a decoded
 * surface. ReleaseCollisionMask counts references down and erases the entry at zero.
 * TestCollisionMask maps a world point into mask pixels by undoing the position, rotation and
 * scale around the pivot. Script handles count their references in script_holds as well, so
 * releasing a handle only returns references that scripts took.
 */
#include "scene/collision_mask.h"

#include <cmath>
#include <map>
#include <memory>

#include "diag/log.h"
#include "render/image/image_loader.h"
#include "render/image/surface.h"
#include "scene/game_class.h"

namespace quib {
namespace {

struct MaskRegistry {
  // std::less<> lets FindCollisionMask look up a string_view without building a std::string.
  std::map<std::string, std::unique_ptr<CollisionMask>, std::less<>> masks;
};

// As a function-local static, the registry is built on first use.
MaskRegistry& TheMaskRegistry() {
  static MaskRegistry registry;
  return registry;
}

std::string MaskPath(std::string_view name) {
  std::string path(name);
  // Only a name without a dot gets the extension: "wall" becomes "wall.png", while "wall.bmp"
  // stays as it is.
  if (path.find('.') == std::string::npos) path += ".png";
  return path;
}

std::unique_ptr<CollisionMask> BuildMask(const Surface& surface, std::string path, int channel) {
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return nullptr;
  auto mask = std::make_unique<CollisionMask>();
  mask->name = std::move(path);
  mask->width = surface.width;
  mask->height = surface.height;
  // Rows round up to whole bytes, so a width of 10 gives 2 bytes per row.
  mask->row_bytes = (surface.width + 7) / 8;
  mask->bits.assign(static_cast<size_t>(mask->row_bytes) * static_cast<size_t>(surface.height), 0);
  const uint8_t* pixel = surface.pixels;
  for (int y = 0; y < surface.height; ++y) {
    uint8_t* row = mask->bits.data() + static_cast<size_t>(y) * mask->row_bytes;
    // Pixels are read as 4 bytes each, so a channel of 0 to 3 selects one component of the pixel.
    for (int x = 0; x < surface.width; ++x, pixel += 4) {
      // A component value of 128 or more sets the bit; a lower value leaves the pixel clear.
      if (pixel[channel] >= 128) row[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
    }
  }
  return mask;
}

}  // namespace

CollisionMask* LoadCollisionMask(std::string_view name, int channel) {
  // An out-of-range channel falls back to red, so the index stays within the 4-byte pixel.
  if (channel < kMaskRed || channel > kMaskAlpha) channel = kMaskRed;
  MaskRegistry& registry = TheMaskRegistry();
  std::string path = MaskPath(name);
  // A registered path is returned with one more reference even when the channel differs from the
  // one used on its first load.
  if (auto found = registry.masks.find(path); found != registry.masks.end()) {
    ++found->second->reference_count;
    return found->second.get();
  }
  std::unique_ptr<CollisionMask> mask;
  {
    // The surface is scoped to this block; only the built mask outlives it.
    Surface surface;
    LoadSurface(surface, path);
    mask = BuildMask(surface, path, channel);
  }
  if (!mask) return nullptr;
  mask->reference_count = 1;
  CollisionMask* result = mask.get();
  registry.masks.emplace(path, std::move(mask));
  return result;
}

bool ReleaseCollisionMask(CollisionMask* mask) {
  if (!mask) return false;
  // When the count reaches zero, the entry is erased only if the registry still maps the name to
  // this very mask, and the unique_ptr then frees it.
  if (--mask->reference_count > 0) return false;
  MaskRegistry& registry = TheMaskRegistry();
  auto found = registry.masks.find(mask->name);
  if (found != registry.masks.end() && found->second.get() == mask) registry.masks.erase(found);
  return true;
}

bool TestCollisionMask(const CollisionMask* mask, float qx, float qy, float x, float y, float hx,
                       float hy, float angle, float sx, float sy) {
  if (!mask || sx == 0 || sy == 0) return false;
  // The negated angle undoes the mask's rotation. The rotated offset is then divided by the scale
  // and shifted by the pivot: with angle 0, scale 2 and pivot (8, 8), a point 4 right of the
  // position gives u = 4 / 2 + 8 = 10.
  float t = -angle * kDegreesToRadians;
  float c = std::cos(t);
  float s = std::sin(t);
  float dx = qx - x;
  float dy = qy - y;
  float u = (dx * c - dy * s) / sx + hx;
  float v = (dx * s + dy * c) / sy + hy;
  // Compared as floats, so NaN and huge values fall out before any integer conversion, and a
  // point left of or above the mask (-1 < u < 0) stays outside it.
  if (!(u >= 0 && v >= 0 && u < static_cast<float>(mask->width) &&
        v < static_cast<float>(mask->height))) {
    return false;
  }
  int ix = static_cast<int>(u);
  int iy = static_cast<int>(v);
  // Bounds are checked again in integer terms before the bits are indexed.
  if (ix >= mask->width || iy >= mask->height) return false;
  return mask->pixel(ix, iy);
}

const CollisionMask* FindCollisionMask(std::string_view path) {
  MaskRegistry& registry = TheMaskRegistry();
  auto found = registry.masks.find(path);
  return found == registry.masks.end() ? nullptr : found->second.get();
}

CollisionMaskHandle* NewScriptMaskHandle(std::string_view name, int channel, float pivot_x,
                                         float pivot_y) {
  CollisionMask* mask = LoadCollisionMask(name, channel);
  if (!mask) return nullptr;
  // The handle's hold is counted in reference_count (taken by the load) and also in script_holds.
  ++mask->script_holds;
  auto* handle = new CollisionMaskHandle;
  handle->mask = mask;
  // Halving is done in integers, so a width of 33 puts the default pivot at 16.
  handle->pivot_x = pivot_x < 0 ? static_cast<float>(mask->width / 2) : pivot_x;
  handle->pivot_y = pivot_y < 0 ? static_cast<float>(mask->height / 2) : pivot_y;
  return handle;
}

void ReleaseScriptMaskHandle(CollisionMaskHandle* handle) {
  if (!handle) return;
  // The mask pointer is saved before the handle is deleted.
  CollisionMask* mask = handle->mask;
  delete handle;
  // Only a hold the scripts took is given back here.
  if (mask && mask->script_holds > 0) {
    --mask->script_holds;
    ReleaseCollisionMask(mask);
  }
}

void ForgetScriptMaskHandle(CollisionMaskHandle* handle) { delete handle; }

void ReleaseAllCollisionMasks() {
  MaskRegistry& registry = TheMaskRegistry();
  // Any mask still listed here was never released down to zero by its holders.
  for (const auto& [path, mask] : registry.masks) {
    LogPrintf("Collision mask is not released: %s [ref: %d]", path.c_str(),
              mask->reference_count);
  }
  // Clearing the map frees every remaining mask whatever its counts.
  registry.masks.clear();
}

}  // namespace quib
