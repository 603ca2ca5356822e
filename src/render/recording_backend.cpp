/*
 * Implements a device-free back end that turns every renderer call into a text line in calls
 * before acting on it. Blend, bound texture, address mode, projection and current target are
 * mirrored in public fields, and each draw snapshots them. Textures are kept in a map under
 * handles from one counter, which also numbers render targets, so the two kinds of handle never
 * collide. The fail_* flags make the matching operation fail only after its line has been
 * recorded, so tests can inject failures and still see the attempt.
 */
#include "render/recording_backend.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "render/pixel_convert.h"

namespace quib {
namespace {

// The printf attribute lets GCC and Clang check format strings against their arguments.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer lines are cut to 159 characters; vsnprintf still ends the text with a terminator.
  char text[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Smallest power of two at or above value, capped at 1 << 30; 300 gives 512, and values of 1 or
// below give 1.
int RoundUpToPowerOfTwo(int value) {
  int result = 1;
  while (result < value && result < (1 << 30)) result <<= 1;
  return result;
}

}  // namespace

bool RecordingBackend::init(const BackendSettings& new_settings) {
  // Recorded before the failure check, so a failed init still shows up in calls.
  record(Format("init %dx%d", new_settings.back_buffer_width, new_settings.back_buffer_height));
  // On failure, settings and initialized keep their previous values.
  if (fail_init) return false;
  settings = new_settings;
  initialized = true;
  return true;
}

void RecordingBackend::shutdown() {
  record("shutdown");
  // Settings stay as they were, so tests can inspect them after shutdown.
  initialized = false;
}

bool RecordingBackend::beginScene() {
  record("beginScene");
  return !fail_begin_scene;
}

void RecordingBackend::endScene() { record("endScene"); }

void RecordingBackend::clear(uint32_t argb, float, bool clear_depth) {
  // The depth value is ignored; only the colour and whether depth is cleared are recorded.
  record(Format("clear %08x%s", argb, clear_depth ? " depth" : ""));
}

PresentResult RecordingBackend::present() {
  record("present");
  return present_result;
}

void RecordingBackend::setProjection(const Matrix4& new_projection) {
  record("projection");
  projection = new_projection;
}

void RecordingBackend::setBlendFactors(int source, int destination) {
  record(Format("blendFactors %d %d", source, destination));
  // Each factor is set on its own; kBlendKeep leaves that side as it was.
  if (source != kBlendKeep) blend_source = source;
  if (destination != kBlendKeep) blend_destination = destination;
}

void RecordingBackend::setBlendEnabled(bool enabled) {
  record(Format("blend %d", enabled ? 1 : 0));
  blend_enabled = enabled;
}

void RecordingBackend::setBlendEquation(BlendEquation equation) {
  // Recorded only: no equation, colour mask, alpha test, depth test or cull state is kept.
  record(Format("blendEquation %d", static_cast<int>(equation)));
}

void RecordingBackend::setColorMask(bool red, bool green, bool blue, bool alpha) {
  record(Format("colorMask %d%d%d%d", red, green, blue, alpha));
}

void RecordingBackend::setAlphaTest(int compare, int reference) {
  record(Format("alphaTest %d %d", compare, reference));
}

void RecordingBackend::setDepthTest(bool enabled) { record(Format("depthTest %d", enabled)); }

void RecordingBackend::setCullMode(int mode) { record(Format("cull %d", mode)); }

void RecordingBackend::bindTexture(NativeHandle texture) {
  record(Format("bind %zu", static_cast<size_t>(texture)));
  bound_texture = texture;
}

void RecordingBackend::setAddressMode(int mode) {
  record(Format("address %d", mode));
  address_mode = mode;
}

void RecordingBackend::drawIndexed(const RenderVertex* vertices, int vertex_count,
                                   const uint16_t* indices, int index_count) {
  record(Format("draw %d %d", vertex_count, index_count));
  RecordedDraw draw;
  // The vertices and indices are copied, so the caller's buffers may change after the call without
  // changing the record.
  draw.vertices.assign(vertices, vertices + vertex_count);
  draw.indices.assign(indices, indices + index_count);
  // The state at the moment of the draw, not at the end of the frame.
  draw.texture = bound_texture;
  draw.address_mode = address_mode;
  draw.blend_source = blend_source;
  draw.blend_destination = blend_destination;
  draw.blend_enabled = blend_enabled;
  draws.push_back(std::move(draw));
}

NativeTexture RecordingBackend::createTexture(const TextureUpload& upload) {
  const ImageView& image = upload.image;
  record(Format("createTexture %dx%d%s%s", image.width, image.height,
                image.has_alpha ? " alpha" : "", upload.sixteen_bit ? " 16bit" : ""));
  // Returns a value-initialised NativeTexture and stores nothing.
  if (fail_textures) return {};
  RecordedTexture texture;
  texture.width = image.width;
  texture.height = image.height;
  texture.has_alpha = image.has_alpha;
  texture.sixteen_bit = upload.sixteen_bit;
  // 16-bit textures keep only pixels16 (4-4-4-4 RGBA order with alpha, 5-6-5 without), and pixels
  // stays empty. updateTexture therefore leaves them unchanged.
  if (upload.sixteen_bit) {
    texture.pixels16 = image.has_alpha ? ConvertTo4444(image, upload.dither, Order4444::kRGBA)
                                       : ConvertTo565(image, upload.dither);
  } else {
    texture.pixels.assign(image.pixels,
                          image.pixels + static_cast<size_t>(image.width) * image.height * 4);
  }
  const NativeHandle handle = newHandle();
  textures[handle] = std::move(texture);
  return {handle, image.width, image.height};
}

NativeTexture RecordingBackend::createBlankTexture(const BlankTextureRequest& request) {
  record(Format("createBlankTexture %dx%d%s%s%s", request.width, request.height,
                request.has_alpha ? " alpha" : "", request.render_target ? " target" : "",
                request.dynamic ? " dynamic" : ""));
  // A size of zero or less is refused in the same way as an injected failure.
  if (fail_textures || request.width <= 0 || request.height <= 0) return {};
  RecordedTexture texture;
  // Like the devices: OpenGL rounds blank textures up to powers of two.
  const bool opengl = kind_ == BackendKind::kOpenGL;
  // Example: 300 x 200 becomes 512 x 256 on OpenGL, and other kinds keep 300 x 200. The returned
  // size is the stored one.
  texture.width = opengl ? RoundUpToPowerOfTwo(request.width) : request.width;
  texture.height = opengl ? RoundUpToPowerOfTwo(request.height) : request.height;
  texture.has_alpha = request.has_alpha;
  texture.sixteen_bit = request.sixteen_bit;
  texture.render_target = request.render_target;
  texture.dynamic = request.dynamic;
  // Blank textures always get zeroed 32-bit RGBA storage, even when 16-bit is requested, so
  // updateTexture can write into them.
  texture.pixels.assign(static_cast<size_t>(texture.width) * texture.height * 4, 0);
  const NativeHandle handle = newHandle();
  // Built before the move, because texture is empty afterwards.
  const NativeTexture result{handle, texture.width, texture.height};
  textures[handle] = std::move(texture);
  return result;
}

void RecordingBackend::deleteTexture(NativeHandle texture) {
  record(Format("deleteTexture %zu", static_cast<size_t>(texture)));
  // An unknown handle erases nothing but is still appended to deleted_textures.
  textures.erase(texture);
  deleted_textures.push_back(texture);
}

void RecordingBackend::updateTexture(NativeHandle handle, const uint8_t* pixels, int x, int y,
                                     int width, int height, RegionFormat format) {
  record(Format("updateTexture %zu %d %d %d %d %d", static_cast<size_t>(handle), x, y, width,
                height, static_cast<int>(format)));
  auto found = textures.find(handle);
  // Unknown handles and 16-bit uploaded textures, whose pixels are empty, are recorded and then
  // ignored.
  if (found == textures.end() || found->second.pixels.empty()) return;
  RecordedTexture& texture = found->second;
  // Source bytes per pixel: 3 for RGB, 4 for RGBA, and 1 for alpha.
  const int source_bytes = format == RegionFormat::kRGB ? 3 : (format == RegionFormat::kRGBA ? 4 : 1);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Source rows are packed tightly, width * source_bytes bytes each.
      const uint8_t* in = pixels + (static_cast<size_t>(row) * width + column) * source_bytes;
      uint8_t* out =
          &texture.pixels[(static_cast<size_t>(y + row) * texture.width + x + column) * 4];
      if (format == RegionFormat::kAlpha) {
        // Alpha-only data becomes white, with the source byte as alpha.
        out[0] = out[1] = out[2] = 255;
        out[3] = in[0];
      } else {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        // RGB data is made opaque.
        out[3] = format == RegionFormat::kRGB ? 255 : in[3];
      }
    }
  }
}

NativeHandle RecordingBackend::createRenderTarget(NativeHandle texture, int width, int height,
                                                  bool has_alpha, bool with_depth) {
  record(Format("createRenderTarget %zu %dx%d%s%s", static_cast<size_t>(texture), width, height,
                has_alpha ? " alpha" : "", with_depth ? " depth" : ""));
  if (fail_render_targets) return 0;
  const NativeHandle target = newHandle();
  // Remembers which texture the target draws into; releaseRenderTarget drops the entry.
  render_targets_[target] = texture;
  return target;
}

void RecordingBackend::releaseRenderTarget(NativeHandle target) {
  record(Format("releaseRenderTarget %zu", static_cast<size_t>(target)));
  render_targets_.erase(target);
}

bool RecordingBackend::beginRenderTarget(NativeHandle target, uint32_t clear_argb, float,
                                         bool with_depth) {
  record(Format("beginRenderTarget %zu %08x%s", static_cast<size_t>(target), clear_argb,
                with_depth ? " depth" : ""));
  // A target that was never created or has been released is refused, and current_target keeps its
  // old value.
  if (fail_begin_target || render_targets_.count(target) == 0) return false;
  current_target = target;
  return true;
}

void RecordingBackend::endRenderTarget() {
  record("endRenderTarget");
  // 0 means drawing goes to the back buffer.
  current_target = 0;
}

uint32_t RecordingBackend::BackBufferPixel(int x, int y) {
  // Alpha 0xff, y's low 12 bits in bits 12-23, x's in bits 0-11: (5, 3) gives 0xff003005.
  return 0xff000000u | static_cast<uint32_t>(y & 0xfff) << 12 | static_cast<uint32_t>(x & 0xfff);
}

bool RecordingBackend::readBackBuffer(int left, int top, int width, int height, uint8_t* out) {
  record(Format("readBackBuffer %d %d %d %d", left, top, width, height));
  if (fail_read_back) return false;
  // Bottom row first.
  for (int row = 0; row < height; ++row) {
    // Output row 0 is the read rectangle's bottom row: with top 10 and height 4, it comes from y =
    // 13.
    const int y = top + height - 1 - row;
    for (int column = 0; column < width; ++column) {
      const uint32_t pixel = BackBufferPixel(left + column, y);
      uint8_t* p = out + (static_cast<size_t>(row) * width + column) * 4;
      // Lowest byte first, giving the B, G, R, A order described in the header.
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel >> 16);
      p[3] = static_cast<uint8_t>(pixel >> 24);
    }
  }
  return true;
}

void RecordingBackend::clearRecording() {
  // Textures, deleted_textures and the mirrored states are kept.
  calls.clear();
  draws.clear();
}

std::vector<std::string> RecordingBackend::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
               [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
  return result;
}

}  // namespace quib
