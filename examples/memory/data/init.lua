-- Twin Tiles, a memory game: an animated intro, a title screen, the game and a results screen.
-- Texts come from strings/<language>.txt (language.txt picks the language), the best scores
-- are kept in the writable directory, and the art, fonts, sounds and music are made by
-- tools/make_assets.py. With dev_mode = true in config.cfg the developer console (the key
-- left of 1) runs Lua; cheat_finish() ends a round at once.

Game = {timers = {}}
S = {}

local scene, scene_update, pending

-- Runs fn once after the given number of seconds of game time.
function Game.after(seconds, fn)
  table.insert(Game.timers, {left = seconds, fn = fn})
end

local function run_timers(dt)
  local due = {}
  for i = #Game.timers, 1, -1 do
    local timer = Game.timers[i]
    timer.left = timer.left - dt
    if timer.left <= 0 then
      table.insert(due, 1, timer.fn)
      table.remove(Game.timers, i)
    end
  end
  for _, fn in ipairs(due) do fn() end
end

-- Switches to another screen after the current update (callbacks may ask for it while the
-- old screen is being updated).
function Game.show(name, arguments)
  pending = {name = name, arguments = arguments}
end

local builders

local function switch()
  local next_screen = pending
  pending = nil
  Game.timers = {}
  if scene then scene:remove_everything() end
  scene = Scene()
  builders[next_screen.name](scene, next_screen.arguments)
  scene_update = next_screen.name == "game" and GameScene.update or nil
  log("memory: scene " .. next_screen.name)
end

local function load_strings()
  local file = "strings/" .. quib.language .. ".txt"
  if not file_exists(file, true, false) then file = "strings/en.txt" end
  file_load_strings("S", file)
  log("memory: language " .. quib.language .. ", play button " .. S.play)
end

function boot()
  file_load_lua("scripts/ui.lua")
  file_load_lua("scripts/highscores.lua")
  file_load_lua("scripts/intro.lua")
  file_load_lua("scripts/title.lua")
  file_load_lua("scripts/game.lua")
  file_load_lua("scripts/results.lua")
  builders = {intro = IntroScene.build, title = TitleScene.build, game = GameScene.build,
              results = ResultsScene.build}
end

function init()
  load_strings()
  gfx_load_font("fonts/*.font")
  snd_load()
  snd_music_volume(60)
  Highscores.load()
  Game.show("intro")
  switch()
end

function update(dt)
  run_timers(dt)
  if scene_update then scene_update(dt) end
  scene:update(dt)
  if pending then switch() end
end

function render()
  scene:render()
end

function music_stopped(name)
  log("memory: music stopped: " .. tostring(name))
end

function destroy()
  scene = nil
  collectgarbage()
end
