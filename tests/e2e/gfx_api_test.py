"""The gfx_ functions driven straight from scripts: each game checks its own results in Lua
(logged "check ok" / "check FAIL" lines) and draws a picture that both back ends must match,
read back from the F12 screenshot."""
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes

FONTS = Path(__file__).resolve().parent / "fonts"

CHECKS = r"""
failures = 0
function check(name, condition, detail)
  if condition then
    log("check ok " .. name)
  else
    failures = failures + 1
    log("check FAIL " .. name .. " " .. tostring(detail))
  end
end
-- The message of the Lua error f raises, or "no error".
function err(f, ...)
  local ok, message = pcall(f, ...)
  if ok then return "no error" end
  return tostring(message)
end
function raises(f, text, ...)
  return string.find(err(f, ...), text, 1, true) ~= nil
end
"""

BLACK, RED, GREEN, BLUE = (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)
YELLOW, MAGENTA, CYAN, WHITE = (255, 255, 0), (255, 0, 255), (0, 255, 255), (255, 255, 255)
ORANGE, GREY, SKY = (255, 127, 0), (127, 127, 127), (0, 128, 255)

DRAWING_GAME = CHECKS + r"""
function boot() end
function corner(x, y) return {x = x, y = y, u = 0.5, v = 0.5, alpha = 1, r = 1, g = 0.5, b = 0} end
function init()
  -- A component holds gfx/shared; the script's extra release must not take it away.
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local object = GameObject()
  layer:attach_object(object)
  object:setup{id = "shared", x = 220, y = 170}
  local bitmap = BitmapComponent()
  object:attach_component(bitmap)
  bitmap:setup{bitmap = "gfx/shared.png"}
  local shared = gfx_load_bitmap("gfx/shared")
  gfx_release_bitmap(shared)
  check("a second release is an error", raises(gfx_release_bitmap, "gfx_release_bitmap: the bitmap handle is not loaded", shared))
  gfx_garbage_collect()

  blue = gfx_load_bitmap("gfx/blue")
  white = gfx_load_bitmap("gfx/white.png")
  target = gfx_create_bitmap(32, 32, true)
  check("colour default", gfx_color() == "ffffff", gfx_color())
  check("colour red", gfx_color(1, 0, 0) == "ff0000", gfx_color(1, 0, 0))
  check("colour clamped", gfx_color(2, -1, 0.5) == "ff007f", gfx_color(2, -1, 0.5))
  local w, h, hx, hy = gfx_sprite_params(blue, "main")
  check("sprite params", w == 32 and h == 16 and hx == 16 and hy == 8, tostring(w) .. " " .. tostring(h))
  check("no such sprite", select("#", gfx_sprite_params(blue, "nosuch")) == 0)
  local tw, th, thx, thy = gfx_sprite_params(target, "main")
  check("created bitmap", tw == 32 and th == 32 and thx == 16 and thy == 16)
  check("odd size hotspot", select(3, gfx_sprite_params(gfx_create_bitmap(5, 3), "main")) == 2)
  check("zero size", gfx_create_bitmap(0, 10) == nil)
  check("negative size", gfx_create_bitmap(10, -1) == nil)
  check("huge size", gfx_create_bitmap(1e12, 10) == nil)

  local a = gfx_load_bitmap("gfx/spare")
  local b = gfx_load_bitmap("gfx/spare.png")
  check("one handle per texture", a == b)
  gfx_release_bitmap(a)
  check("held after one of two releases", select("#", gfx_sprite_params(b, "main")) == 4)
  gfx_release_bitmap(b)
  check("released handle", raises(gfx_sprite_params, "gfx_sprite_params: the bitmap handle is not loaded", b, "main"))
  gfx_garbage_collect()
  local c = gfx_load_bitmap("gfx/spare")
  check("a new handle after reuse", c ~= b)
  check("the old one stays stale", raises(gfx_render_sprite, "the bitmap handle is not loaded", b, "main", 0, 0))
  gfx_release_bitmap(c)
  gfx_release_bitmap(nil)
  check("wrong kind", raises(gfx_particle_render, "gfx_particle_render: the effect handle is not loaded", blue))
  check("made-up handle", raises(gfx_collision_mask_size, "the mask handle is not loaded", blue))
  check("null effect", raises(gfx_particle_update, "gfx_particle_update(NULL)", nil, 0.1))
  check("permanent crop", raises(gfx_crop_sprite, "Permanent crop is no longer supported!", 1, 2, 3, 4, false))
  check("render target returns", gfx_render_target() == nil)
  check("screenshot returns nothing", select("#", gfx_screenshot(1)) == 0)
  check("aspect", gfx_aspect_ratio_correction() == false)
  gfx_enable_dithering_16_bit(1)
  check("dithering boolean-only", gfx_is_dithering_16_bit_enabled() == false)
  gfx_enable_dithering_16_bit(true)
  check("dithering on", gfx_is_dithering_16_bit_enabled() == true)
  gfx_enable_dithering_16_bit(false)
  log("checks done, failures: " .. failures)
end
function update(dt) scene:update(dt) end
function render()
  scene:render()
  local into = gfx_render_target(target, "00ffff", 1)
  gfx_render_box(0, 0, 16, 32, 1, 0, "ff0000")
  gfx_render_target(nil)
  if not into then log("render target refused") end
  gfx_render_box(10, 10, 40, 30, 1, 0, "ff0000")
  gfx_render_box(100, 20, 20, 20, 1, 0, "00ff00", 10, 10)
  gfx_render_box(140, 60, 20, 10, 1, 90, "00ff00", 10, 5)
  gfx_render_sprite(blue, "main", 160, 30)
  gfx_render_sprite(blue, "main", 220, 30, 1, 0, nil, 1)
  gfx_render_sprite(blue, "main", 270, 30, 1, 0)
  gfx_render_sprite(white, "main", 40, 80, 1, 0, 1, 1, "FFFF00")
  gfx_render_sprite(white, "main", 70, 80, 1, 0, 2, 2, "ff00ff", 0, 0, 0, 0)
  gfx_render_sprite(white, "main", 110, 80, 0.5, 0, 1, 1, "ffffff")
  gfx_render_sprite_by_vertex_table(white, {corner(200, 60), corner(240, 60), corner(240, 100), corner(200, 100)})
  gfx_render_sprite_by_vertex_table(white, {corner(250, 60), corner(290, 60), corner(290, 100)})
  gfx_render_sprite_by_vertex_table(white, {corner(200, 110), corner(240, 110), corner(240, 150),
                                            corner(200, 150), corner(0, 0), corner(320, 0)})
  gfx_render_sprite_by_vertex_table(white, {7, corner(250, 110), "x", corner(290, 110), false,
                                            corner(290, 150), corner(250, 150)})
  gfx_render_sprite_by_vertex_table(white, "not a table")
  gfx_render_sprite(target, "main", 280, 150)
  gfx_blending("add")
  gfx_render_box(10, 120, 40, 30, 1, 0, "ff0000")
  gfx_render_box(30, 120, 40, 30, 1, 0, "0000ff")
  gfx_blending("alpha", true, false, false, true)
  gfx_render_box(80, 170, 20, 20, 1, 0, "ffffff")
  gfx_blending("alpha", true, true, true, true)
  gfx_blending_src_dest("ZERO", 1)
  gfx_render_box(80, 175, 20, 10, 1, 0, "00ff00")
  gfx_blending("alpha")
  gfx_crop_sprite(0, -5, 8, 16)
  gfx_render_sprite(white, "main", 120, 130)
  gfx_render_sprite(white, "main", 150, 130)
end
"""

# (x, y) -> colour the drawing game leaves there on both back ends.
DRAWN = {
    (30, 25): RED, (100, 20): GREEN, (93, 13): GREEN, (140, 60): GREEN, (144, 52): GREEN,
    (132, 60): BLACK,  # the 20 x 10 box turned upright about its centre
    (160, 30): BLUE, (220, 30): BLACK, (270, 30): BLUE,
    (40, 80): YELLOW, (70, 80): MAGENTA, (57, 67): MAGENTA, (110, 80): GREY,
    (220, 80): ORANGE, (270, 80): BLACK, (220, 130): ORANGE, (270, 125): ORANGE, (10, 5): BLACK,
    (270, 150): RED, (290, 150): CYAN,
    (20, 135): RED, (40, 135): MAGENTA, (60, 135): BLUE,
    (85, 172): RED, (85, 180): RED,  # red channel only, then a box that writes nothing
    (116, 130): WHITE, (124, 130): BLACK, (150, 130): WHITE,
    (220, 170): SKY,
}

PARTICLE_GAME = CHECKS + r"""
function boot() end
function init()
  fx = gfx_particle_start("fx/fountain.txt", 160, 150)
  check("started", type(fx) == "userdata")
  gfx_particle_set_pos(fx, 160, 120)
  gfx_particle_set_angle(fx, 0)
  cleared = gfx_particle_start("fx/fountain.txt", 50, 50)
  stopped = gfx_particle_start("fx/fountain.txt", 50, 50)
  frames = 0
end
function update(dt)
  frames = frames + 1
  gfx_particle_update(fx, dt)
  if cleared then
    local alive = gfx_particle_update(cleared, dt)
    if frames == 3 then
      check("alive while emitting", alive == true)
      gfx_particle_stop(cleared, true)
      check("a cleared stop ends at once", gfx_particle_update(cleared, dt) == false)
      gfx_particle_release(cleared)
      check("released effect", raises(gfx_particle_update, "gfx_particle_update: the effect handle is not loaded", cleared, dt))
      check("released twice", raises(gfx_particle_release, "gfx_particle_release: the effect handle is not loaded", cleared))
      cleared = nil
    end
  end
  if stopped then
    local alive = gfx_particle_update(stopped, dt)
    if frames == 3 then gfx_particle_stop(stopped, 1) end
    if frames == 4 then check("a stopped effect lives on", alive == true) end
    if frames > 4 and not alive then
      log("stopped effect finished")
      gfx_particle_restart(stopped)
      check("restart emits again", gfx_particle_update(stopped, dt) == true)
      gfx_particle_release(stopped)
      stopped = nil
    end
  end
end
function render() gfx_particle_render(fx) end
"""

EFFECT = """
(generator
  (texture gfx/blob) (particle_limit 100) (blending add)
  (flow 0 40)
  (starting_velocity 0 60 110) (starting_direction 0 -35 35) (gravity 70 90)
  (particle_alpha [0 0.9] [0.6 0])
  (particle_color [0 1 0.6 0.2] [0.6 0.2 0.4 1]))
"""

FONT_GAME = CHECKS + r"""
function boot() end
function update(dt) end
function init()
  gfx_load_font("fonts/*.txt")
  local w1, h1 = gfx_text_size("dejavusans22", "Hello", nil, 0, 0)
  gfx_global_font_scaling(0.5)
  local w2, h2 = gfx_text_size("dejavusans44", "Hello", nil, 0, 0)
  check("scaled measure", w2 == 2 * w1 and h2 == 2 * h1, w1 .. " " .. h1 .. " " .. w2 .. " " .. h2)
  gfx_global_font_scaling(0)
  gfx_use_non_retina_fonts(false)
  local w3 = gfx_text_size("dejavusans44", "Hello", nil, 0, 0)
  check("factor 0 refused", w3 == w2, w3)
  -- The limits are scaled too: a box of the scaled width still holds the line.
  local _, h4 = gfx_text_size("dejavusans44", "Hello", nil, w2, 0)
  check("scaled limits", h4 == h2, h4)
  gfx_global_font_scaling(1)
end
function render()
  gfx_global_font_scaling(1)
  gfx_render_text("dejavusans22", 10, 10, "H", nil, 0, 0, 1, "ffffff")
  gfx_global_font_scaling(0.5)
  gfx_render_text("dejavusans44", 10, 80, "H", nil, 0, 0, 1, "ffffff")
  gfx_global_font_scaling(1)
end
"""

DISPLAY_GAME = CHECKS + r"""
function boot()
  check("windowed at boot", gfx_full_screen() == false)
  gfx_resolution(0, 50)
  gfx_resolution(160, 100, true)
  gfx_full_screen(true)
  check("full screen stored at boot", gfx_full_screen() == true)
end
function init()
  local w, h, full, ww, wh = gfx_current_mode()
  check("current mode", w == 160 and h == 100 and full == true and ww == 320 and wh == 200,
        table.concat({tostring(w), tostring(h), tostring(full), tostring(ww), tostring(wh)}, " "))
  gfx_batch_layer(1000)
  gfx_batch_layer(-3)
  gfx_alpha_test("GREATER", 10)
  gfx_alpha_test(nil)
  gfx_depth_enable(true)
  gfx_depth_enable(nil)
  gfx_cull("back")
  gfx_cull("sideways")
  gfx_blending_src_dest("nosuch", 42)
  gfx_blending("max")
  gfx_blending()
  -- Collision masks: the top half of a 10 x 10 picture is set.
  local mask = gfx_collision_mask_load("gfx/top")
  local mw, mh = gfx_collision_mask_size(mask)
  check("mask size", mw == 10 and mh == 10)
  check("mask hit", gfx_collision_mask_test(100, 97, mask, 100, 100) == true)
  check("mask miss", gfx_collision_mask_test(100, 102, mask, 100, 100) == false)
  check("mask turned", gfx_collision_mask_test(102, 100, mask, 100, 100, 90) == true)
  gfx_collision_mask_release(mask)
  check("released mask", raises(gfx_collision_mask_test, "gfx_collision_mask_test: the mask handle is not loaded", 0, 0, mask, 0, 0))
  check("null mask", raises(gfx_collision_mask_size, "gfx_collision_mask_size(NULL)"))
  kept = gfx_collision_mask_load("gfx/top", 0, 0, "alpha")
end
frames = 0
function update(dt)
  frames = frames + 1
  if frames == 2 then
    gfx_full_screen(false)
    check("the toggle waits for the frame loop", gfx_full_screen() == true)
  end
end
function recreate()
  check("windowed after the toggle", gfx_full_screen() == false and select(3, gfx_current_mode()) == false)
end
function render() gfx_render_box(0, 0, 80, 50, 1, 0, "ff0000") end
"""


class GfxApiTest(GameTestCase):
    def setup_game(self, lua, opengl, extra_config=""):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n" + extra_config +
                       f"opengl = {'true' if opengl else 'false'}\n", init_lua=lua)
        if opengl:
            self.skip_gl_leak_checks()

    def assertChecksPassed(self, run, count):
        log = run.log()
        self.assertNotIn("check FAIL", log)
        self.assertEqual(run.log_count("check ok "), count, log[-3000:])

    def assertPixels(self, screenshot, expected, tolerance=3):
        width, height, rows = screenshot
        self.assertEqual((width, height), (320, 200))
        wrong = [(x, y, rows[y][x], colour) for (x, y), colour in expected.items()
                 if max(abs(a - b) for a, b in zip(rows[y][x], colour)) > tolerance]
        self.assertEqual(wrong, [])

    def test_sprites_boxes_vertex_tables_and_render_targets_on_both_back_ends(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                self.setup_game(DRAWING_GAME, opengl)
                self.write("data/gfx/blue.png", png_bytes(32, 16, lambda x, y: (0, 0, 255, 255)))
                self.write("data/gfx/white.png", png_bytes(16, 16, lambda x, y: (255, 255, 255, 255)))
                self.write("data/gfx/spare.png", png_bytes(8, 8, lambda x, y: (9, 9, 9, 255)))
                self.write("data/gfx/shared.png", png_bytes(16, 16, lambda x, y: (0, 128, 255, 255)))
                run, screenshot = self.run_to_screenshot(4, 0.02)
                self.assertIn("checks done, failures: 0", run.log())
                self.assertChecksPassed(run, 25)
                self.assertIn("gfx_release_bitmap(NULL)", run.log())
                self.assertNotIn("render target refused", run.log())
                self.assertPixels(screenshot, DRAWN)

    def test_particle_effects_run_stop_and_release_on_both_back_ends(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                self.setup_game(PARTICLE_GAME, opengl)
                blob = lambda x, y: (255, 255, 255, 255 if (x - 7.5) ** 2 + (y - 7.5) ** 2 < 49 else 0)
                self.write("data/gfx/blob.png", png_bytes(16, 16, blob))
                self.write("data/fx/fountain.txt", EFFECT)
                run, (width, height, rows) = self.run_to_screenshot(60, 0.02)
                self.assertChecksPassed(run, 7)
                self.assertEqual(run.log_count("stopped effect finished"), 1)
                lit = [(x, y) for y in range(height) for x in range(width) if rows[y][x] != BLACK]
                self.assertGreater(len(lit), 100)
                # The fountain rises from (160, 120); nothing is drawn at the other effects' place.
                self.assertTrue(all(80 <= x <= 240 and y <= 200 for x, y in lit), lit[:5])
                self.assertEqual(rows[50][50], BLACK)

    def test_font_scaling_selects_the_smaller_font_and_draws_it_enlarged(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                self.setup_game(FONT_GAME, opengl)
                for path in FONTS.iterdir():
                    if path.suffix in (".txt", ".fnt", ".png") and path.name != "expected_text.png":
                        self.write("data/fonts/" + path.name, path.read_bytes())
                run, (width, height, rows) = self.run_to_screenshot(3, 0.02)
                self.assertChecksPassed(run, 3)
                self.assertIn("factor 0 refused", run.log())

                def inked(top, bottom):
                    points = [(x, y) for y in range(top, bottom) for x in range(width)
                              if max(rows[y][x]) > 128]
                    xs = [x for x, _ in points]
                    ys = [y for _, y in points]
                    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

                small_w, small_h = inked(0, 70)
                big_w, big_h = inked(70, 200)
                self.assertGreater(small_h, 8)
                self.assertLessEqual(abs(big_w - 2 * small_w), 2, (small_w, big_w))
                self.assertLessEqual(abs(big_h - 2 * small_h), 2, (small_h, big_h))

    def test_resolution_and_full_screen_from_boot_and_render_state_switches(self):
        self.setup_game(DISPLAY_GAME, False)
        self.write("data/gfx/top.png",
                   png_bytes(10, 10, lambda x, y: (255, 0, 0, 255) if y < 5 else (0, 0, 0, 0)))
        run, screenshot = self.run_to_screenshot(4, 0.02)
        self.assertChecksPassed(run, 11)
        # A handle the game kept is freed at exit and its mask reported.
        self.assertIn("Collision mask is not released: gfx/top.png", log := run.log())
        self.assertIn("gfx_resolution: size 0 x 50 refused", log)
        # Switched at boot without any re-creation; the later request toggles once.
        self.assertEqual(run.log_count("Toggling full screen"), 1)
        # The 160 x 100 design is letter-boxed at scale 2: its 80 x 50 box fills a quarter.
        self.assertPixels(screenshot, {(10, 10): RED, (150, 90): RED, (170, 110): BLACK})

    def test_a_render_target_collected_while_drawn_into_hands_drawing_back_to_the_screen(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                self.setup_game(r"""
function boot() end
function init() end
function update(dt) end
function render()
  local scratch = gfx_create_bitmap(64, 64, true)
  gfx_render_target(scratch, "000000", 1)
  gfx_release_bitmap(scratch)
  gfx_garbage_collect()
  gfx_render_box(100, 100, 40, 30, 1, 0, "00ff00")
  gfx_render_target()
end
""", opengl)
                run, screenshot = self.run_to_screenshot(3, 0.02)
                self.assertPixels(screenshot, {(120, 115): GREEN, (90, 90): BLACK})

    def test_drawing_into_a_bitmap_that_is_no_render_target_is_fatal(self):
        self.setup_game(r"""
function boot() end
function init() loaded = gfx_load_bitmap("gfx/white") end
function update(dt) end
function render() gfx_render_target(loaded, "000000", 1) end
""", False)
        self.write("data/gfx/white.png", png_bytes(4, 4, lambda x, y: (255, 255, 255, 255)))
        run = self.run_headless(2, 0.02)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("BeginRenderToTexture - texture is not a render target", run.log())


if __name__ == "__main__":
    unittest.main()
