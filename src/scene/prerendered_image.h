// Snapshots of scenes and layers ("prerendered" mode): capturing a node's normal render into
// a texture of the logical screen size, and drawing that texture in place of the node.
#pragma once

#include <functional>

namespace quib {

class GameClass;
struct Texture;

// Captures draw() into a new render-target texture (one reference held by the caller); null
// when the texture cannot be made or drawn into. A scene capture is opaque; a layer capture
// keeps alpha: it draws twice, first only the alpha channel with the max blend (the largest
// alpha drawn at each pixel), then only the colour channels with normal blending.
Texture* CapturePrerenderedImage(bool layer_capture, const std::function<void()>& draw);

// Draws the snapshot at the node's effective position, angle and scales.
void DrawPrerenderedImage(const GameClass& node, const Texture* texture, float alpha);

}  // namespace quib
