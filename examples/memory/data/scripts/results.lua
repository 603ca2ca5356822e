-- The results screen: the score of the round, the best scores and the way back.
ResultsScene = {}

function ResultsScene.build(scene, round)
  local back = Ui.layer(scene, "back")
  Ui.backdrop(back, "183828")
  Ui.label(back, 320, 60, "title36", S.well_done, "ffd060")
  local score = Ui.label(back, 320, 112, "text18", S.score .. ": " .. round.score, "ffffff")
  score:set_scale("0=0 0.3=1.3 0.45=1")
  local lines = Highscores.lines(320, 200)
  if round.best then
    table.insert(lines, {320, 146, S.new_best})
    snd_play_sound("fanfare")
  end
  Ui.true_text(back, "body16", lines, "ffffff")
  local buttons = Ui.layer(scene, "buttons")
  Ui.button(buttons, "again", 200, 420, S.again, function() Game.show("game") end)
  Ui.button(buttons, "menu", 440, 420, S.menu, function() Game.show("title") end)
end
