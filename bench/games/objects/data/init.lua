-- The object benchmark: game objects, each with a bitmap component of one shared picture,
-- moved by Lua to fractional positions every frame. data/bench_settings.lua (written by
-- bench/run in its copy of the game) sets the object count and the picture. The log gets the
-- creation time (real only when the run has no fixed time step) and the Lua memory in use.

file_load_lua("bench_settings.lua")
local count = bench_objects or 1000
local picture = bench_picture or "sprite.png"

local scene
local movers = {}

function boot()
end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "objects"}
  collectgarbage("collect")
  local lua_before = collectgarbage("count")
  local start = timer_systime()
  for i = 1, count do
    local object = GameObject()
    layer:attach_object(object)
    object:setup{x = (i * 37.3) % 1000, y = (i * 53.7) % 740}
    local bitmap = BitmapComponent()
    object:attach_component(bitmap)
    bitmap:setup{bitmap = picture}
    -- Steps that keep every position fractional.
    movers[i] = {object = object, dx = 0.37 + (i % 5) * 0.21, dy = 0.29 + (i % 3) * 0.17}
  end
  local seconds = timer_systime() - start
  collectgarbage("collect")
  log(string.format("bench: created %d objects in %.3f s, Lua memory %.1f KB per object",
                    count, seconds, count > 0 and (collectgarbage("count") - lua_before) / count or 0))
end

function update(dt)
  for i = 1, count do
    local mover = movers[i]
    local x, y = mover.object:xy()
    x = x + mover.dx
    y = y + mover.dy
    if x < -10 or x > 1010 then mover.dx = -mover.dx end
    if y < -10 or y > 750 then mover.dy = -mover.dy end
    mover.object:set_xy(x, y)
  end
  scene:update(dt)
end

function render()
  scene:render()
end
