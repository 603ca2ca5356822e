-- The benchmark game. data/bench_settings.lua (written by bench/run in its copy of the game)
-- sets:
--   bench_objects  how many sprites
--   bench_picture  the picture each one shows
--   bench_mode     "objects": game objects of the scene tree, each with a bitmap component,
--                  moved by Lua to fractional positions every frame (the object's Lua calls,
--                  update, world transform and quad, and the fill);
--                  "immediate": the same sprites drawn one by one with gfx_render_sprite every
--                  frame, with no scene tree
-- In "objects" mode the log gets the creation time (real only when the run has no fixed time
-- step) and the Lua memory the objects take.

file_load_lua("bench_settings.lua")
local count = bench_objects or 1000
local picture = bench_picture or "sprite.png"
local mode = bench_mode or "objects"

-- Start points and steps that keep every position fractional.
local function start_x(i) return (i * 37.3) % 1000 end
local function start_y(i) return (i * 53.7) % 740 end
local function step_x(i) return 0.37 + (i % 5) * 0.21 end
local function step_y(i) return 0.29 + (i % 3) * 0.17 end

local function bounce(x, y, dx, dy)
  if x < -10 or x > 1010 then dx = -dx end
  if y < -10 or y > 750 then dy = -dy end
  return dx, dy
end

-- "objects": the scene tree.
local scene
local movers = {}

local function create_objects()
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
    object:setup{x = start_x(i), y = start_y(i)}
    local bitmap = BitmapComponent()
    object:attach_component(bitmap)
    bitmap:setup{bitmap = picture}
    movers[i] = {object = object, dx = step_x(i), dy = step_y(i)}
  end
  local seconds = timer_systime() - start
  collectgarbage("collect")
  log(string.format("bench: created %d objects in %.3f s, Lua memory %.1f KB per object",
                    count, seconds, count > 0 and (collectgarbage("count") - lua_before) / count or 0))
end

local function move_objects(dt)
  for i = 1, count do
    local mover = movers[i]
    local x, y = mover.object:xy()
    x = x + mover.dx
    y = y + mover.dy
    mover.dx, mover.dy = bounce(x, y, mover.dx, mover.dy)
    mover.object:set_xy(x, y)
  end
  scene:update(dt)
end

-- "immediate": one draw call per sprite.
local sprite
local xs, ys, dxs, dys = {}, {}, {}, {}

local function load_sprites()
  sprite = gfx_load_bitmap(picture)
  for i = 1, count do
    xs[i], ys[i], dxs[i], dys[i] = start_x(i), start_y(i), step_x(i), step_y(i)
  end
end

local function move_sprites()
  for i = 1, count do
    local x, y = xs[i] + dxs[i], ys[i] + dys[i]
    dxs[i], dys[i] = bounce(x, y, dxs[i], dys[i])
    xs[i], ys[i] = x, y
  end
end

local function draw_sprites()
  for i = 1, count do
    gfx_render_sprite(sprite, "main", xs[i], ys[i])
  end
end

function boot()
end

function init()
  if mode == "immediate" then
    load_sprites()
  else
    create_objects()
  end
  log(string.format("bench: %d sprites, %s", count, mode))
end

function update(dt)
  if scene then move_objects(dt) else move_sprites() end
end

function render()
  if scene then scene:render() else draw_sprites() end
end
