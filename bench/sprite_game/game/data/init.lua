-- The sprite benchmark: game objects, each with a bitmap component of one shared texture,
-- moved by Lua every frame. data/bench_settings.lua sets the count (bench_sprites); the
-- runner (run_sprite_game.py) rewrites it in its copy of the game and times whole runs.

file_load_lua("bench_settings.lua")
local settings = {sprites = bench_sprites or 1000}

local scene
local movers = {}
local frames = 0

function boot()
end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "sprites"}
  for i = 1, settings.sprites do
    local object = GameObject()
    layer:attach_object(object)
    object:setup{id = "s" .. i, x = (i * 37) % 1024, y = (i * 53) % 768}
    local bitmap = BitmapComponent()
    object:attach_component(bitmap)
    bitmap:setup{bitmap = "sprite.png"}
    movers[i] = {object = object, dx = 1 + i % 5, dy = 1 + i % 3}
  end
  log(string.format("sprite benchmark: %d sprites", settings.sprites))
end

function update(dt)
  frames = frames + 1
  for _, mover in ipairs(movers) do
    local x, y = mover.object:xy()
    x = x + mover.dx
    y = y + mover.dy
    if x < 0 or x > 1024 then mover.dx = -mover.dx end
    if y < 0 or y > 768 then mover.dy = -mover.dy end
    mover.object:set_xy(x, y)
  end
  scene:update(dt)
end

function render()
  scene:render()
end

function destroy()
  log(string.format("sprite benchmark: %d frames", frames))
end
