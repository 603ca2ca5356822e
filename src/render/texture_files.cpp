// Texture files: extensions, the search for a file without extension, and loading a picture
// with its separate alpha image.
#include <array>
#include <utility>

#include "diag/log.h"
#include "render/image/image_loader.h"
#include "render/texture_internal.h"
#include "storage/storage.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

// The order is both the search order of FindTextureFile and the format number: "dds" is index 0,
// "bmp" index 4.
constexpr std::array<std::string_view, 5> kTextureExtensions = {"dds", "png", "jpg", "tga", "bmp"};

// Copies the blue byte of every alpha-image pixel into the alpha byte of the picture.
void TakeAlphaFrom(Surface& picture, const Surface& alpha) {
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  // Both pictures are 4 bytes per pixel and the same size, as LoadTextureFile checks; byte 2 of
  // each alpha pixel becomes byte 3 of the picture's.
  for (size_t i = 0; i < count; ++i) picture.pixels[i * 4 + 3] = alpha.pixels[i * 4 + 2];
  picture.has_alpha = true;
}

}  // namespace

std::string_view PathExtension(std::string_view path) {
  const std::string_view last = LastComponent(path);
  // Only the last component's last dot counts: "x.tar.gz" gives "gz", "a.b/c" gives nothing.
  const size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

std::string_view PathWithoutExtension(std::string_view path) {
  const std::string_view last = LastComponent(path);
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return path;
  // The cut falls at the dot's offset in the full path: "gfx/hero.png" gives "gfx/hero".
  return path.substr(0, path.size() - last.size() + dot);
}

int TextureFormatFromExtension(std::string_view extension) {
  for (size_t i = 0; i < kTextureExtensions.size(); ++i) {
    if (EqualsIgnoringCase(extension, kTextureExtensions[i])) return static_cast<int>(i);
  }
  // Any other extension maps to kTextureBlank, which LoadTextureFile treats as an unknown format.
  return kTextureBlank;
}

std::string FindTextureFile(std::string_view path) {
  for (std::string_view extension : kTextureExtensions) {
    std::string candidate(path);
    candidate += '.';
    candidate += extension;
    if (TheStorage().Exists(candidate)) return candidate;
  }
  return {};
}

void LoadTextureFile(Texture& texture, std::string_view path) {
  const std::string name(path);
  const int format = TextureFormatFromExtension(PathExtension(path));
  if (format == kTextureBlank) QUIB_ERROR("Unknown texture format in <%s>", name.c_str());

  Surface picture;
  LoadSurface(picture, name);
  // A picture with its own alpha ignores any alpha file; "gfx/hero.jpg" without alpha looks for
  // "gfx/hero_alpha.png".
  if (!picture.has_alpha) {
    const std::string alpha_path = std::string(PathWithoutExtension(path)) + "_alpha.png";
    if (TheStorage().Exists(alpha_path)) {
      Surface alpha;
      LoadSurface(alpha, alpha_path);
      if (alpha.width != picture.width || alpha.height != picture.height) {
        QUIB_ERROR("Sizes of bitmap <%s> and its alpha file <%s> must be the same.", name.c_str(),
                   alpha_path.c_str());
      }
      TakeAlphaFrom(picture, alpha);
    }
  }
  // The name is set before the device side is made, so its failure log names the texture.
  texture.name = name;
  texture.format = format;
  CreateTextureDevice(texture, std::move(picture));
}

}  // namespace quib
