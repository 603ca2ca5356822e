-- The title screen: the name, the best scores and the Play and Quit buttons.
TitleScene = {}

function TitleScene.build(scene)
  snd_play_music("music/title")
  local back = Ui.layer(scene, "back")
  Ui.backdrop(back, "182848")
  local title = Ui.label(back, 320, 70, "title36", S.title, "ffd060")
  title:set_scale("loop 0=1 1=1.05 2=1")
  Ui.true_text(back, "body16", {{320, 110, S.subtitle}}, "c8d8ff")
  Ui.true_text(back, "body16", Highscores.lines(320, 170), "ffffff")
  local buttons = Ui.layer(scene, "buttons")
  Ui.button(buttons, "play", 320, 360, S.play, function() Game.show("game") end)
  Ui.button(buttons, "quit", 320, 420, S.quit, function() sys_exit() end)
end
