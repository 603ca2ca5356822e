/*
 * Builds the shared renderer test helpers: a fixture that installs a fresh renderer state with a
 * recording back end, and a reversal of the core's vertex preparation. It also provides a
 * temporary game folder mounted in storage, and writers of minimal PNG and TGA files. Both file
 * writers go through a helper that first creates missing parent directories. The PNG writer
 * assembles length, type, data and CRC chunks using zlib's compress and crc32.
 */
#include "render_test_support.h"

#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "render/texture.h"
#include "storage/storage.h"

namespace quib::test {
namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // A PNG chunk is the big-endian data length, then type and data, then a CRC over type and data
  // together, which is why they are joined in body first.
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void RendererTest::StartRenderer(BackendKind kind, int back_buffer_width, int back_buffer_height,
                                 int design_width, int design_height) {
  TheRenderer() = RendererState{};
  RendererState& r = TheRenderer();
  r.use_opengl = kind == BackendKind::kOpenGL;
  r.back_buffer_width = back_buffer_width;
  r.back_buffer_height = back_buffer_height;
  r.design_width = design_width;
  r.design_height = design_height;
  auto backend = std::make_unique<RecordingBackend>(kind);
  // Once installed, the back end is owned by the renderer. backend_ keeps a plain pointer to it,
  // which TearDown nulls after destroying the back end.
  backend_ = backend.get();
  InstallRenderBackend(std::move(backend));
  InitRenderer();
  // Drops the calls made by InitRenderer, so a test sees only its own calls.
  backend_->clearRecording();
}

void RendererTest::TearDown() {
  ReleaseAllTextures();
  ReleaseBatchLayers();
  DestroyRenderBackend();
  TheRenderer() = RendererState{};
  backend_ = nullptr;
}

RenderVertex RendererTest::DesignVertex(const RenderVertex& prepared, BackendKind kind) {
  const RendererState& r = TheRenderer();
  RenderVertex v = prepared;
  v.x -= r.shift_x;
  v.y -= r.shift_y;
  v.z = kEyeDistance - v.z;
  if (kind == BackendKind::kOpenGL) {
    // On OpenGL the red and blue bytes are swapped back, so 0xff112233 becomes 0xff332211.
    v.color = (v.color & 0xff00ff00u) | ((v.color >> 16) & 0xffu) | ((v.color & 0xffu) << 16);
  }
  return v;
}

GameFolder::GameFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quib-render-XXXXXX").string();
  // path_ stays empty when mkdtemp fails.
  path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  TheStorage().AddFileSystemContainer(path_, true);
}

GameFolder::~GameFolder() {
  TheStorage().Shutdown();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void GameFolder::writeText(const std::string& relative, const std::string& text) const {
  WriteBytes(*this / relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> GameFolder::read(const std::string& relative) const {
  // Opening at the end lets tellg give the file size; a missing file yields an empty vector.
  std::ifstream in(*this / relative, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WritePng(const std::string& path, const Picture& picture, int channels) {
  // The table is indexed by channel count and gives the PNG colour types for grey, grey with
  // alpha, RGB and RGBA (1 to 4 channels); index 0 is unused.
  static const uint8_t kColourTypes[] = {0, 0, 4, 2, 6};
  std::vector<uint8_t> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
      if (channels <= 2) {
        raw.push_back(p[0]);
        if (channels == 2) raw.push_back(p[3]);
      } else {
        raw.insert(raw.end(), p, p + channels);
      }
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);

  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(picture.width));
  PutBigEndian32(header, static_cast<uint32_t>(picture.height));
  // The header holds bit depth 8 and the colour type, then the compression, filter and interlace
  // methods, all 0.
  header.insert(header.end(), {8, kColourTypes[channels], 0, 0, 0});
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  WriteBytes(path, file);
}

void WriteTga(const std::string& path, const Picture& picture, bool with_alpha) {
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;  // uncompressed true colour
  // Width and height are stored as little-endian 16-bit fields.
  file[12] = static_cast<uint8_t>(picture.width);
  file[13] = static_cast<uint8_t>(picture.width >> 8);
  file[14] = static_cast<uint8_t>(picture.height);
  file[15] = static_cast<uint8_t>(picture.height >> 8);
  file[16] = with_alpha ? 32 : 24;
  file[17] = with_alpha ? 0x28 : 0x20;  // rows top to bottom, with 8 alpha bits or none
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    const uint8_t* p = &picture.rgba[i];
    // TGA stores each pixel as blue, green, red, followed by alpha when alpha is kept.
    file.insert(file.end(), {p[2], p[1], p[0]});
    if (with_alpha) file.push_back(p[3]);
  }
  WriteBytes(path, file);
}

}  // namespace quib::test
