-- The intro: the studio line fades in, a short video of cards turning over plays and the
-- title's letters drop into place one by one, then everything fades to the title screen. A
-- click skips it. The video (video/intro.ogv, made by tools/make_video.py) is read from the
-- disk while it plays, so it ships as a plain file in data/ beside the game's archive.
IntroScene = {}

function IntroScene.build(scene)
  local back = Ui.layer(scene, "intro")
  Ui.backdrop(back, "101828")
  local presents = Ui.label(back, 320, 150, "text18", S.presents, "a0b8ff")
  presents:component("text"):set_alpha("0=0 0.6=1 2.4=1 2.9=0")
  local film = Ui.object(back, {id = "film", x = 320 - 144, y = 280, scale = 1.5,
                                alpha = "0=1 2.4=1 2.9=0"})
  Ui.attach(film, VideoPlayerComponent(), {video = "video/intro"})
  film:finalize_setup()
  -- One object per letter, each dropping from above with a short delay after the one before.
  local letters = Ui.layer(scene, "letters")
  local title = S.title
  local spacing = 30
  local left = 320 - (string.len(title) - 1) * spacing / 2
  for i = 1, string.len(title) do
    local delay = 0.5 + i * 0.08
    local letter = Ui.label(letters, left + (i - 1) * spacing, 230, "title36",
                            string.sub(title, i, i), "ffd060")
    letter:set_y(string.format("0=-40 %.2f=-40 %.2f=250 %.2f=230", delay, delay + 0.35,
                               delay + 0.5))
    letter:set_angle(string.format("0=-90 %.2f=-90 %.2f=0", delay, delay + 0.5))
    letter:set_alpha("0=1 2.4=1 2.9=0")
  end
  -- The whole screen is one big button: a click skips the rest.
  local skip = Ui.object(letters, {id = "skip"})
  Ui.attach(skip, BoxShapeComponent(), {x0 = 0, y0 = 0, x1 = 640, y1 = 480})
  function skip:on_left_click() Game.show("title") end
  skip:finalize_setup()
  Game.after(3.0, function() Game.show("title") end)
end
