// The texture list on the recording back end: files, sharing, padding, alpha images, 16-bit
// pixels, blank textures, collection, release and restore.
#include <algorithm>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib::test {
namespace {

// Every test starts on a fresh D3D9 renderer with the recording back end.
class TextureTest : public RendererTest {
 protected:
  void SetUp() override { StartRenderer(BackendKind::kD3D9); }

  // A picture whose pixel (x, y) is (x, y, x + y, 255) (bytes wrap).
  static Picture Gradient(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = picture.at(x, y);
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = static_cast<uint8_t>(x + y);
        p[3] = 255;
      }
    }
    return picture;
  }

  const RecordedTexture& Uploaded(const Texture* texture) {
    // Looks up what the recording back end stored under the texture's native handle. at() throws
    // if the texture never reached the device.
    return backend().textures.at(texture->native_handle);
  }
  static const uint8_t* Texel(const RecordedTexture& t, int x, int y) {
    // Row-major, 4 bytes a texel. The row index is widened to size_t before it is multiplied.
    return &t.pixels[(static_cast<size_t>(y) * t.width + x) * 4];
  }
  static std::vector<int> TexelValues(const RecordedTexture& t, int x, int y) {
    const uint8_t* p = Texel(t, x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  GameFolder folder_;
};

TEST_F(TextureTest, FilesAreFoundWithoutExtensionAndSharedByNormalisedPath) {
  WritePng(folder_ / "ui/panel.png", Gradient(4, 4), 3);
  WriteTga(folder_ / "ui/panel.tga", Gradient(8, 8));  // later in the search order
  // Backslashes and letter case are normalised and the extension is searched for. Because of that,
  // this name and the exact one below resolve to the same entry, and the PNG wins because it comes
  // first in the search order.
  Texture* first = LoadTexture("UI\\Panel");
  Texture* second = LoadTexture("ui/panel.png");
  ASSERT_EQ(first, second);
  EXPECT_EQ(first->name, "ui/panel.png");
  EXPECT_EQ(first->format, kTexturePng);
  EXPECT_EQ(first->reference_count, 2);
  EXPECT_EQ(backend().callsStartingWith("createTexture").size(), 1u);
  EXPECT_EQ(TheRenderer().textures_allocated, 1);

  const NativeHandle handle = first->native_handle;
  // This drops the count to 1, so the collection that follows must leave the texture alone.
  ReleaseTexture(first);
  CollectTextures();
  EXPECT_EQ(TextureList().size(), 1u);
  // Released and loaded again within the frame: not reloaded.
  Texture* again = LoadTexture("ui/panel");
  EXPECT_EQ(again, first);
  ReleaseTexture(again);
  // The second release brings the count to zero, but the entry stays in the list until
  // CollectTextures runs.
  ReleaseTexture(again);
  EXPECT_EQ(TextureList().size(), 1u);  // destroyed only by the collection
  CollectTextures();
  EXPECT_TRUE(TextureList().empty());
  // Exactly the one device texture is deleted, and both counters return to zero.
  EXPECT_EQ(backend().deleted_textures, std::vector<NativeHandle>{handle});
  EXPECT_EQ(TheRenderer().textures_allocated, 0);
  EXPECT_EQ(TheRenderer().texture_bytes, 0);
}

TEST_F(TextureTest, OnlyTheLastPathComponentsDotIsAnExtension) {
  WriteTga(folder_ / "pack.v2/hero.tga", Gradient(2, 2));
  Texture* texture = LoadTexture("pack.v2/hero");
  EXPECT_EQ(texture->name, "pack.v2/hero.tga");
  EXPECT_EQ(texture->format, kTextureTga);
  // A name that matches no file yields an empty string, not an exception.
  EXPECT_EQ(FindTextureFile("pack.v2/nothing"), "");
  ReleaseTexture(texture);
}

TEST_F(TextureTest, MissingFilesAndUnknownFormatsAreFatal) {
  LogCapture log;
  EXPECT_THROW(LoadTexture("gone/Missing"), ErrorException);
  EXPECT_TRUE(log.contains("Can't find texture 'gone/Missing'"));
  folder_.writeText("odd.gif", "GIF89a");
  // The file exists, but its content is not a format the loader decodes.
  EXPECT_THROW(LoadTexture("odd.gif"), ErrorException);
  EXPECT_TRUE(log.contains("Unknown texture format in <odd.gif>"));
  // Neither failed load leaves an entry behind.
  EXPECT_TRUE(TextureList().empty());
}

TEST_F(TextureTest, PaddingToPowersOfTwoRepeatsTheLastColumnAndRow) {
  WritePng(folder_ / "big.png", Gradient(300, 200), 4);
  Texture* texture = LoadTexture("big");
  // 300 x 200 is rounded up to the next powers of two, 512 x 256.
  EXPECT_EQ(texture->texture_width, 512);
  EXPECT_EQ(texture->texture_height, 256);
  EXPECT_EQ(texture->image_width, 300);
  const SpriteRect main = GetSpriteRect(texture, "main");
  // The main sprite covers only the picture: u1 = 300/512 = 0.5859 and v1 = 200/256. Its hotspot
  // sits at the picture's centre, 300 / 2 = 150.
  EXPECT_FLOAT_EQ(main.u1, 300.0f / 512);
  EXPECT_FLOAT_EQ(main.v1, 200.0f / 256);
  EXPECT_FLOAT_EQ(main.hotspot_x, 150);
  const RecordedTexture& uploaded = Uploaded(texture);
  ASSERT_EQ(uploaded.width, 512);
  // Texel (299, 10) holds (299 & 255, 10, 309 & 255) = (43, 10, 53).
  EXPECT_EQ(TexelValues(uploaded, 299, 10), (std::vector<int>{43, 10, 53, 255}));
  // One extra column, one extra row and their corner repeat the edge. Everything past them is left
  // clear, as the next three checks show.
  EXPECT_EQ(TexelValues(uploaded, 300, 10), TexelValues(uploaded, 299, 10));
  EXPECT_EQ(TexelValues(uploaded, 20, 200), TexelValues(uploaded, 20, 199));
  EXPECT_EQ(TexelValues(uploaded, 300, 200), TexelValues(uploaded, 299, 199));
  const std::vector<int> clear = {0, 0, 0, 0};
  EXPECT_EQ(TexelValues(uploaded, 301, 10), clear);
  EXPECT_EQ(TexelValues(uploaded, 20, 201), clear);
  EXPECT_EQ(TexelValues(uploaded, 301, 200), clear);
  // The byte count follows the padded size: 512 * 256 * 4 = 524288.
  EXPECT_EQ(texture->bytes, 512 * 256 * 4);
  ReleaseTexture(texture);
}

// The padding moves the decoded rows within their own array (PNG) or a new one (TGA): every
// texel of the upload is checked, for pictures padded across, down, both ways and not at all.
TEST_F(TextureTest, PaddingInPlaceKeepsEveryRowAndClearsTheRest) {
  struct Size {
    int width, height;
  };
  for (const char* kind : {"png", "tga"})
  for (Size size : {Size{5, 3}, Size{5, 4}, Size{4, 3}, Size{300, 200}, Size{8, 8}}) {
    SCOPED_TRACE(std::string(kind) + " " + std::to_string(size.width) + "x" +
                 std::to_string(size.height));
    const int w = size.width, h = size.height;
    const std::string name = std::string("pad.") + kind;
    if (kind == std::string("png")) {
      WritePng(folder_ / name, Gradient(w, h), 4);
    } else {
      WriteTga(folder_ / name, Gradient(w, h), /*with_alpha=*/true);
    }
    Texture* texture = LoadTexture(name);
    EXPECT_TRUE(texture->has_alpha);
    const RecordedTexture& uploaded = Uploaded(texture);
    ASSERT_EQ(uploaded.width, texture->texture_width);
    int wrong = 0;
    for (int y = 0; y < uploaded.height; ++y) {
      for (int x = 0; x < uploaded.width; ++x) {
        // Inside, the picture; one column and one row beyond it, its edge; then clear.
        const bool inside = (x <= w && y < h) || (y == h && x <= w);
        // Texels in the extra column or row copy the last real column or row.
        const int source_x = std::min(x, w - 1), source_y = std::min(y, h - 1);
        const std::vector<int> expected =
            inside ? std::vector<int>{source_x & 255, source_y & 255, (source_x + source_y) & 255, 255}
                   : std::vector<int>{0, 0, 0, 0};
        // Only the first five mismatches are reported, but `wrong` keeps counting so the check
        // below still sees them all.
        if (TexelValues(uploaded, x, y) != expected && wrong++ < 5) {
          ADD_FAILURE() << "texel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    ReleaseTexture(texture);
    // Collecting drops the entry, so the next iteration loads the rewritten pad file instead of
    // sharing this texture by name.
    CollectTextures();
  }
}

TEST_F(TextureTest, WithoutForcedPowersOfTwoThePictureIsUploadedAsItIs) {
  TheRenderer().tex_force_power_of_2 = false;
  WriteTga(folder_ / "odd.tga", Gradient(30, 20));
  Texture* texture = LoadTexture("odd");
  EXPECT_EQ(texture->texture_width, 30);
  EXPECT_FALSE(texture->has_alpha);
  // With no padding and no alpha, the upload is 3 bytes a texel: 30 * 20 * 3 = 1800.
  EXPECT_EQ(texture->bytes, 30 * 20 * 3);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, ASeparateAlphaImageGivesAlphaFromItsBlueChannel) {
  WriteTga(folder_ / "logo.tga", Gradient(4, 2));
  Picture alpha(4, 2);
  // Only the first byte of each pixel is set, to 0, 30, 60 … 210.
  for (int i = 0; i < 8; ++i) alpha.rgba[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i * 30);
  WritePng(folder_ / "logo_alpha.png", alpha, 1);  // grey: blue equals grey
  Texture* texture = LoadTexture("logo.tga");
  EXPECT_TRUE(texture->has_alpha);
  const RecordedTexture& uploaded = Uploaded(texture);
  EXPECT_TRUE(uploaded.has_alpha);
  // Texel (1, 1) is pixel 5 of the alpha image, so its alpha is 5 * 30 = 150. The colour (1, 1, 2)
  // still comes from the gradient.
  EXPECT_EQ(TexelValues(uploaded, 1, 1), (std::vector<int>{1, 1, 2, 150}));
  EXPECT_EQ(TexelValues(uploaded, 0, 0)[3], 0);
  ReleaseTexture(texture);

  WriteTga(folder_ / "wrong.tga", Gradient(4, 2));
  // A 2 x 2 alpha image against a 4 x 2 bitmap must fail.
  WritePng(folder_ / "wrong_alpha.png", Picture(2, 2), 1);
  LogCapture log;
  EXPECT_THROW(LoadTexture("wrong.tga"), ErrorException);
  EXPECT_TRUE(log.contains(
      "Sizes of bitmap <wrong.tga> and its alpha file <wrong_alpha.png> must be the same."));
}

TEST_F(TextureTest, SixteenBitTexturesAreConvertedForTheDevice) {
  TheRenderer().tex_16bit = true;
  Picture picture(2, 1);
  const uint8_t pixels[] = {0xff, 0x80, 0x08, 0x40, 0x12, 0x34, 0x56, 0xff};
  std::copy(std::begin(pixels), std::end(pixels), picture.rgba.begin());
  WritePng(folder_ / "alpha.png", picture, 4);
  WriteTga(folder_ / "solid.tga", picture);
  Texture* with_alpha = LoadTexture("alpha.png");
  Texture* solid = LoadTexture("solid.tga");
  // With alpha each channel keeps its top four bits, red highest: (ff, 80, 08, 40) becomes f, 8,
  // 0, 4, which is 0xf804.
  EXPECT_EQ(Uploaded(with_alpha).pixels16, (std::vector<uint16_t>{0xf804, 0x135f}));
  // Without alpha, red gets 5 bits, green 6 and blue 5: 0xff >> 3 = 31, 0x80 >> 2 = 32 and 0x08 >>
  // 3 = 1 give 0xfc01.
  EXPECT_EQ(Uploaded(solid).pixels16,
            (std::vector<uint16_t>{0xfc01, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3}));
  // 16-bit texels cost 2 bytes each.
  EXPECT_EQ(with_alpha->bytes, 2 * 1 * 2);
  ReleaseTexture(with_alpha);
  ReleaseTexture(solid);
}

TEST_F(TextureTest, SpriteAtlasBesideTheImage) {
  WriteTga(folder_ / "atlas.tga", Gradient(128, 64));
  // Lines whose token count is wrong ("six") and comment lines are skipped, while a CRLF ending is
  // accepted. Both button_ok lines are kept, giving 3 sprites.
  folder_.writeText("atlas.txt",
                    "button_ok 0 64 120 40 60 20\n"
                    "# a comment\n"
                    "six 1 2 3 4 5\n"
                    "eight 1 2 3 4 5 6 7\r\n"
                    "button_ok 9 9 9 9 9 9\n");
  Texture* texture = LoadTexture("atlas");
  ASSERT_EQ(texture->sprites.size(), 3u);
  const Sprite* ok = FindSprite(texture, "button_ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->y, 64);  // the first of two with the name
  EXPECT_EQ(ok->hotspot_x, 60);
  EXPECT_EQ(FindSprite(texture, "eight")->hotspot_y, 6);
  EXPECT_EQ(FindSprite(texture, "six"), nullptr);
  // When an atlas file is present, no implicit "main" sprite is added.
  EXPECT_EQ(FindSprite(texture, "main"), nullptr);
  LogCapture log;
  EXPECT_THROW(GetSpriteRect(texture, "absent"), ErrorException);
  EXPECT_TRUE(log.contains("Missing sprite <absent> in texture <atlas.tga>"));
  ReleaseTexture(texture);
}

TEST_F(TextureTest, CropCutsTheNextSpriteLookupOnly) {
  Texture* texture = CreateBlankTexture(256, 128, 0, 0, true, false, false, false, false);
  texture->sprites = {Sprite{"bar", 0, 0, 100, 50, 7, 8}};
  SetSpriteCrop(10, 0, 0, 0);
  SpriteRect rect = GetSpriteRect(texture, "bar");
  // A crop of 10 moves u0 in by 10/256 and leaves width 100 - 10 = 90. The hotspot and u1 stay
  // unchanged.
  EXPECT_FLOAT_EQ(rect.width, 90);
  EXPECT_FLOAT_EQ(rect.height, 50);
  EXPECT_FLOAT_EQ(rect.u0, 10.0f / 256);
  EXPECT_FLOAT_EQ(rect.u1, 100.0f / 256);
  EXPECT_FLOAT_EQ(rect.hotspot_x, 7);
  SetSpriteCrop(10, 0, -20, 0);
  // Both crops apply, 100 - 10 - 20 = 70. The lookup after that is uncropped, so a crop lasts for
  // one lookup only.
  EXPECT_FLOAT_EQ(GetSpriteRect(texture, "bar").width, 70);
  EXPECT_FLOAT_EQ(GetSpriteRect(texture, "bar").width, 100);  // used up
  // Crops beyond the sprite stay inside it.
  SetSpriteCrop(500, -40, 2000000000, -2000000000);
  rect = GetSpriteRect(texture, "bar");
  // Crops far larger than the sprite are clamped: the size ends at 0, not negative, and u0 stops
  // at the sprite's right edge, 100/256.
  EXPECT_FLOAT_EQ(rect.width, 0);
  EXPECT_FLOAT_EQ(rect.height, 0);
  EXPECT_FLOAT_EQ(rect.u0, 100.0f / 256);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, ATextureIsNeverDestroyedWhileQueuedQuadsUseIt) {
  WriteTga(folder_ / "hero.tga", Gradient(16, 16));
  Texture* texture = LoadTexture("hero");
  const NativeHandle handle = texture->native_handle;
  AllocateBatchLayers(1);
  DrawSprite(texture, "main", 100, 100, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
  BindTexture(texture);
  // The reference count drops to zero while the drawn quad is still queued and the texture is
  // still bound.
  ReleaseTexture(texture);
  backend().clearRecording();
  CollectTextures();
  const std::string draw = "draw 4 6";
  const std::string destroy = "deleteTexture " + std::to_string(handle);
  const auto draw_at = std::find(backend().calls.begin(), backend().calls.end(), draw);
  const auto destroy_at = std::find(backend().calls.begin(), backend().calls.end(), destroy);
  ASSERT_NE(draw_at, backend().calls.end());
  ASSERT_NE(destroy_at, backend().calls.end());
  // The collection must send the queued draw before it deletes the texture; otherwise that draw
  // would use a dead handle.
  EXPECT_LT(draw_at, destroy_at);
  EXPECT_EQ(backend().draws[0].texture, handle);
  // The binding no longer points at the destroyed texture.
  EXPECT_EQ(TheRenderer().bound_texture, nullptr);
  EXPECT_EQ(TheRenderer().bound_handle, 0);
}

TEST_F(TextureTest, RegionUpdatesAreCheckedAndDoNotChangeQueuedQuads) {
  Texture* video = CreateBlankTexture(4, 2, 0, 0, true, false, false, true, true);
  ASSERT_NE(video, nullptr);
  AllocateBatchLayers(1);
  DrawSprite(video, "main", 10, 10, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
  backend().clearRecording();
  const uint8_t alpha[] = {10, 20};
  // This writes two alpha bytes into the 2 x 1 region at (2, 1).
  UpdateTextureRegion(video, alpha, 2, 1, 2, 1, RegionFormat::kAlpha);
  // The queued quad went out before the texture changed.
  const std::string update = "updateTexture " + std::to_string(video->native_handle) + " 2 1 2 1 2";
  // The queued quad that uses the texture is flushed before the device texture is updated, so the
  // update cannot change how that quad looks.
  EXPECT_EQ(backend().calls,
            (std::vector<std::string>{"bind " + std::to_string(video->native_handle), "address 3",
                                      "draw 4 6", update}));
  // An alpha-only update writes white colour, so texel (3, 1) takes the second alpha byte, 20.
  EXPECT_EQ(TexelValues(Uploaded(video), 3, 1), (std::vector<int>{255, 255, 255, 20}));
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  UpdateTextureRegion(video, rgb, 0, 0, 2, 1, RegionFormat::kRGB);
  // Texel (1, 0) takes the second RGB triple, with alpha 255.
  EXPECT_EQ(TexelValues(Uploaded(video), 1, 0), (std::vector<int>{4, 5, 6, 255}));

  LogCapture log;
  backend().clearRecording();
  UpdateTextureRegion(video, rgb, 3, 0, 2, 1, RegionFormat::kRGB);   // past the right edge
  UpdateTextureRegion(video, rgb, 0, -1, 1, 1, RegionFormat::kRGB);  // above the top
  UpdateTextureRegion(video, rgb, 0, 0, 1, 1, static_cast<RegionFormat>(7));
  // A region past an edge and an unknown format are each rejected before the back end is called,
  // and the bad rectangle is logged.
  EXPECT_TRUE(backend().callsStartingWith("updateTexture").empty());
  EXPECT_TRUE(log.contains("UpdateTextureRegion: rectangle (3, 0, 2, 1)"));
  ReleaseTexture(video);
}

TEST_F(TextureTest, BlankTexturesAndRenderTargets) {
  LogCapture log;
  Texture* target = CreateBlankTexture(100, 60, 50, 30, true, true, true, false, false);
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->render_buffer, 0u);
  EXPECT_EQ(target->texture_width, 100);  // the D3D9 device keeps the size
  EXPECT_EQ(target->format, kTextureBlank);
  EXPECT_TRUE(log.contains("Created blank texture at ["));
  EXPECT_TRUE(log.contains("], 100x60 pixels +alpha"));
  const Sprite* main = FindSprite(target, "main");
  ASSERT_NE(main, nullptr);
  // The hotspot comes from the creation arguments (50, 30).
  EXPECT_EQ(main->hotspot_x, 50);

  backend().fail_render_targets = true;
  const size_t live = backend().textures.size();
  EXPECT_EQ(CreateBlankTexture(64, 64, 0, 0, true, false, true, false, false), nullptr);
  // A render target that fails to create leaves no half-made device texture behind.
  EXPECT_EQ(backend().textures.size(), live);  // nothing left behind
  EXPECT_EQ(CreateBlankTexture(0, 64, 0, 0, true, false, false, false, false), nullptr);
  // A zero width and an oversized height are both refused, and only the first target stays in the
  // list.
  EXPECT_EQ(CreateBlankTexture(64, 1 << 20, 0, 0, true, false, false, false, false), nullptr);
  EXPECT_EQ(TextureList().size(), 1u);
  ReleaseTexture(target);
}

TEST_F(TextureTest, OpenGLRoundsBlankTexturesUpToPowersOfTwo) {
  DestroyRenderBackend();
  StartRenderer(BackendKind::kOpenGL);
  Texture* texture = CreateBlankTexture(100, 60, 0, 0, false, false, false, true, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->texture_width, 128);
  EXPECT_EQ(texture->texture_height, 64);
  EXPECT_EQ(texture->image_width, 100);
  // 100 x 60 is rounded up to 128 x 64, and without alpha the upload is 128 * 64 * 3 = 24576
  // bytes.
  EXPECT_EQ(texture->bytes, 128 * 64 * 3);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, ReleaseAndRestoreAroundADisplayChange) {
  WriteTga(folder_ / "tile.tga", Gradient(8, 8));
  folder_.writeText("tile.txt", "a 0 0 4 4 0 0\n");
  Texture* loaded = LoadTexture("tile");
  Texture* target = CreateBlankTexture(32, 32, 0, 0, true, false, true, false, false);
  // This sprite exists only in memory, so the restore is seen to keep the table rather than reread
  // tile.txt.
  loaded->sprites.push_back(Sprite{"added", 4, 4, 4, 4, 0, 0});
  BindTexture(loaded);

  // Every device object goes, the counters drop to zero and the renderer counts as uninitialised,
  // but the Texture objects themselves remain.
  ReleaseRendererForDisplayChange();
  EXPECT_EQ(loaded->native_handle, 0u);
  EXPECT_EQ(target->native_handle, 0u);
  EXPECT_EQ(target->render_buffer, 0u);
  EXPECT_EQ(TheRenderer().textures_allocated, 0);
  EXPECT_EQ(TheRenderer().texture_bytes, 0);
  EXPECT_TRUE(backend().textures.empty());
  EXPECT_FALSE(RendererInitialized());

  RestoreRendererAfterDisplayChange();
  EXPECT_NE(loaded->native_handle, 0u);
  EXPECT_NE(target->render_buffer, 0u);
  EXPECT_EQ(loaded->sprites.size(), 2u);  // the sprite table is kept
  EXPECT_EQ(TheRenderer().textures_allocated, 2);
  // The restored sizes are 8 * 8 * 3 = 192 plus 32 * 32 * 4 = 4096, for 4288 bytes.
  EXPECT_EQ(TheRenderer().texture_bytes, 8 * 8 * 3 + 32 * 32 * 4);
  // The restored loaded texture holds the file's pixels again: (3, 2, 3 + 2).
  EXPECT_EQ(TexelValues(Uploaded(loaded), 3, 2), (std::vector<int>{3, 2, 5, 255}));

  // RestoreDeviceTextures on its own rebuilds everything again.
  const NativeHandle before = loaded->native_handle;
  RestoreDeviceTextures();
  EXPECT_NE(loaded->native_handle, before);
  EXPECT_EQ(TheRenderer().textures_allocated, 2);
  ReleaseTexture(loaded);
  ReleaseTexture(target);
}

TEST_F(TextureTest, TexturesLoadedBeforeTheRendererGetTheirDeviceSideAtInit) {
  DestroyRenderBackend();
  WriteTga(folder_ / "early.tga", Gradient(4, 4));
  Texture* texture = LoadTexture("early");
  // With no back end the picture is still decoded and sized; only the device side is missing.
  EXPECT_EQ(texture->native_handle, 0u);
  EXPECT_EQ(texture->texture_width, 4);
  StartRenderer(BackendKind::kD3D9);
  // Starting the renderer creates the device side for textures that already exist.
  EXPECT_NE(texture->native_handle, 0u);
  EXPECT_EQ(TheRenderer().textures_allocated, 1);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, ShutdownReportsTexturesStillReferenced) {
  WriteTga(folder_ / "kept.tga", Gradient(2, 2));
  // The returned texture is never released, so shutdown must report it.
  LoadTexture("kept");
  Texture* released = CreateBlankTexture(4, 4, 0, 0, false, false, false, false, false);
  // A texture released before shutdown is not reported.
  ReleaseTexture(released);
  std::vector<std::string> boxes;
  SetMessageBoxHandler([&](const char* title, const char*, MessageBoxIcon) { boxes.push_back(title); });
  LogCapture log;
  // Only developer mode shows the message box.
  g_config.dev_mode = true;
  ReleaseAllTextures();
  g_config.dev_mode = false;
  SetMessageBoxHandler(nullptr);
  EXPECT_TRUE(log.contains("Texture is not released: kept.tga [ref: 1]"));
  EXPECT_EQ(boxes, std::vector<std::string>{"Unreleased textures"});
  // ReleaseAllTextures destroys even textures that are still referenced.
  EXPECT_TRUE(TextureList().empty());
  EXPECT_TRUE(backend().textures.empty());
}

}  // namespace
}  // namespace quib::test
