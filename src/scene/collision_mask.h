// Collision masks: one-bit images made from one colour channel of an image file, used as hit
// areas by mask shapes and by scripts. A mask is loaded once per path and shared by reference
// counting; the registry frees it with its last release (or reports and frees it at exit).
//
// Scripts hold masks through handles of their own (NewScriptMaskHandle); the script API's
// handle table checks them. The registry counts the scripts' holds of each mask apart from
// the shapes' holds, so a script's release can never take away a reference a shape still
// relies on. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

struct CollisionMask {
  std::string name;  // the image path
  int width = 0;
  int height = 0;
  int row_bytes = 0;  // ceil(width / 8)
  // Rows top to bottom; pixel x of row y is bit (x mod 8) of byte y x row_bytes + x / 8, the
  // least significant bit being the leftmost pixel.
  std::vector<uint8_t> bits;
  int reference_count = 0;  // every holder: shapes and script handles
  int script_holds = 0;     // the part of reference_count held by script handles

  bool pixel(int x, int y) const { return (bits[y * row_bytes + x / 8] >> (x % 8)) & 1; }
};

// A mask placed by its pivot (in mask pixels): the point put at a position, about which the
// mask rotates and scales.
struct CollisionMaskHandle {
  CollisionMask* mask = nullptr;
  float pivot_x = 0;
  float pivot_y = 0;
};

enum MaskChannel : int { kMaskRed = 0, kMaskGreen = 1, kMaskBlue = 2, kMaskAlpha = 3 };

// The mask of name (".png" is added when the name has no '.') with one more reference. A path
// is built once, from the channel of its first load. A missing or undecodable image is fatal
// in the image loader; null when no mask could be built from the picture.
CollisionMask* LoadCollisionMask(std::string_view name, int channel);
// Drops one reference; true when it was the last and the mask was freed.
bool ReleaseCollisionMask(CollisionMask* mask);
// Whether the point (qx, qy) hits a set pixel of the mask whose pivot (hx, hy) is placed at
// (x, y), rotated by angle degrees (clockwise on screen) and scaled by (sx, sy). A zero
// scale covers nothing; coordinates that are not finite hit nothing.
bool TestCollisionMask(const CollisionMask* mask, float qx, float qy, float x, float y, float hx,
                       float hy, float angle, float sx, float sy);
// The registry entry of path, or null (no reference is taken).
const CollisionMask* FindCollisionMask(std::string_view path);

// Script handles: a new handle holding one reference of the loaded mask (null when the mask
// cannot be loaded); a negative pivot coordinate becomes half the mask's size.
CollisionMaskHandle* NewScriptMaskHandle(std::string_view name, int channel, float pivot_x,
                                         float pivot_y);
// Gives back the handle's hold of its mask and deletes the handle (null is ignored).
void ReleaseScriptMaskHandle(CollisionMaskHandle* handle);
// Deletes the handle but keeps its hold, so the mask is reported as not released at exit.
void ForgetScriptMaskHandle(CollisionMaskHandle* handle);

// Process exit: logs "Collision mask is not released: ..." for every mask left and frees
// every mask.
void ReleaseAllCollisionMasks();

}  // namespace quib
