#include "video/video_player.h"

#include <memory>
#include <string>

#include "base/frame_timer.h"
#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "storage/storage.h"
#include "video/theora_exception.h"
#include "video/theora_video_manager.h"

namespace quib {
namespace {

void DestroyClip(VideoPlayer& player) {
  if (player.clip && TheVideoManager()) TheVideoManager()->destroyVideoClip(player.clip);
  player.clip = nullptr;
}

// Colour from the left half, alpha from the grey right half, four bytes per pixel in the
// order the back end stores four-byte uploads: R, G, B, A for OpenGL, B, G, R, A for Direct3D.
void CombineAlphaHalves(const TheoraVideoFrame& frame, int stride, int half_width, int height,
                        bool red_first, std::vector<uint8_t>& rgba) {
  const int red = red_first ? 0 : 2;
  const int blue = red_first ? 2 : 0;
  rgba.resize(static_cast<size_t>(half_width) * static_cast<size_t>(height) * 4);
  uint8_t* out = rgba.data();
  for (int row = 0; row < height; ++row) {
    const uint8_t* colour = frame.pixels.data() + static_cast<size_t>(row) * stride * 3;
    const uint8_t* grey = colour + static_cast<size_t>(half_width) * 3;
    for (int x = 0; x < half_width; ++x) {
      out[red] = colour[0];
      out[1] = colour[1];
      out[blue] = colour[2];
      out[3] = grey[0];
      out += 4;
      colour += 3;
      grey += 3;
    }
  }
}

}  // namespace

bool OpenVideo(VideoPlayer& player, std::string_view path) {
  TheoraVideoManager* manager = TheVideoManager();
  if (!manager || path.empty()) return false;
  DestroyClip(player);
  FilePtr file = TheStorage().OpenFileDirectly(path);
  if (!file) return false;
  auto source = std::make_unique<TheoraFileSource>(file.release(), std::string(path));
  TheoraVideoClip* clip = nullptr;
  try {
    clip = manager->createVideoClip(std::move(source));
  } catch (const TheoraGenericException& error) {
    // A stream the clip cannot read ends the engine like any other fatal error.
    ReportError(error.sourceFile().c_str(), error.line(), "%s (%s)", error.message().c_str(),
                std::string(path).c_str());
  }
  player.clip = clip;
  // Opening may take long; that time is not a frame step.
  TimerReset(TheFrameTimer());
  clip->setAutoRestart(player.loop);
  if (player.loop) clip->setEndOfStream(false);
  ReleaseTexture(player.texture);
  const int width = player.alpha ? clip->width() / 2 : clip->width();
  player.texture = CreateBlankTexture(width, clip->height(), 0, 0, player.alpha, false, false, true,
                                      true);
  return true;
}

bool UpdateVideo(VideoPlayer& player, float dt) {
  TheoraVideoClip* clip = player.clip;
  if (!clip) return false;
  clip->update(dt);
  clip->decodeNextFrame();
  TheoraVideoFrame* frame = clip->getNextFrame();
  if (!frame) return false;
  clip->countDisplayed();
  clip->popFrame();
  // The popped frame keeps its pixels until the decoder takes it again.
  if (!player.texture) return false;
  if (player.alpha) {
    const int half = clip->width() / 2;
    CombineAlphaHalves(*frame, clip->stride(), half, clip->height(), TheRenderer().use_opengl,
                       player.rgba);
    UpdateTextureRegion(player.texture, player.rgba.data(), 0, 0, half, clip->height(),
                        RegionFormat::kRGBA);
  } else {
    UpdateTextureRegion(player.texture, frame->pixels.data(), 0, 0, clip->width(), clip->height(),
                        RegionFormat::kRGB);
  }
  return true;
}

void CloseVideo(VideoPlayer& player) {
  ReleaseTexture(player.texture);
  player.texture = nullptr;
  DestroyClip(player);
}

bool VideoIsPlaying(const VideoPlayer& player) {
  if (!player.clip) return true;
  return !(player.clip->endOfStream() && !player.clip->hasFrameReady());
}

}  // namespace quib
