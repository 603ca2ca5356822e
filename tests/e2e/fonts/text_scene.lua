-- Made by make_dejavu_font.py: the text the expected picture shows.
function draw_text_scene()
  gfx_render_text("dejavusans22", 12, 8, "Hello, World! 123", nil, 0, 0, 1, "ffffff")
  gfx_render_text("dejavusans22", 308, 62, "Quib Engine\nfonts & pages", "right", 0, 0, 1, "ffffff")
  gfx_render_text("dejavusans22", 12, 140, "{jQy}@#$", nil, 0, 0, 1, "ff8000")
end
