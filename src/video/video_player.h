// The player behind a video component: one clip played into one dynamic texture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quib {

class TheoraVideoClip;
struct Texture;

struct VideoPlayer {
  TheoraVideoClip* clip = nullptr;
  // The picture's left half is the colour, its right half the alpha as grey.
  bool alpha = false;
  bool loop = false;
  Texture* texture = nullptr;  // one reference, held by the player
  std::vector<uint8_t> rgba;   // alpha videos: the two halves combined for the upload
};

// Opens path (a plain file of a directory container) into the player, replacing its clip
// and texture. False without a video manager or with an empty path. A missing file and a
// stream that cannot be parsed are fatal.
bool OpenVideo(VideoPlayer& player, std::string_view path);
// Advances the clip, decodes at most one picture and uploads the frame whose time has come;
// true when a frame was uploaded.
bool UpdateVideo(VideoPlayer& player, float dt);
// Releases the texture and destroys the clip (while the video manager exists).
void CloseVideo(VideoPlayer& player);
// False only when the clip has read its whole file and no frame waits to be shown.
bool VideoIsPlaying(const VideoPlayer& player);

}  // namespace quib
