-- The per-object benchmark: game objects, each with a bitmap component of one shared 1x2
-- texture, moved to fractional positions by Lua every frame. So small a sprite costs no fill:
-- what is measured is the engine's per-object work (Lua calls, update, world transforms,
-- quad set-up) and the memory and creation time of an object.
--
-- data/bench_settings.lua (written by the runner) sets bench_objects and bench_warmup (the
-- frames left out of the timing). The game logs:
--   "tiny sprites: created N objects in S s, Lua heap K KB"
--   "tiny sprites: F frames in S s"   (the frames after the warm-up, timed by the engine clock)

file_load_lua("bench_settings.lua")
local count = bench_objects or 10000
local warmup = bench_warmup or 2

local scene
local objects = {}
local xs, ys, dxs, dys = {}, {}, {}, {}
local frames = 0
local timed_from

function boot()
end

function init()
  collectgarbage()
  collectgarbage()
  local heap_before = collectgarbage("count")
  local started = timer_systime()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "sprites"}
  for i = 1, count do
    local object = GameObject()
    layer:attach_object(object)
    object:setup{x = (i * 37) % 1024, y = (i * 53) % 768}
    local bitmap = BitmapComponent()
    object:attach_component(bitmap)
    bitmap:setup{bitmap = "tiny.png"}
    objects[i] = object
    xs[i], ys[i] = (i * 37) % 1024, (i * 53) % 768
    dxs[i], dys[i] = 0.25 + (i % 7) * 0.37, 0.5 + (i % 5) * 0.29
  end
  local elapsed = timer_systime() - started
  collectgarbage()
  collectgarbage()
  local heap = collectgarbage("count") - heap_before
  log(string.format("tiny sprites: created %d objects in %.6f s, Lua heap %.1f KB",
                    count, elapsed, heap))
end

function update(dt)
  frames = frames + 1
  if frames == warmup + 1 then timed_from = timer_systime() end
  for i = 1, count do
    local x, y = xs[i] + dxs[i], ys[i] + dys[i]
    if x < 0 or x > 1024 then dxs[i] = -dxs[i] end
    if y < 0 or y > 768 then dys[i] = -dys[i] end
    xs[i], ys[i] = x, y
    objects[i]:set_xy(x, y)
  end
  scene:update(dt)
end

function render()
  scene:render()
end

function destroy()
  if timed_from then
    log(string.format("tiny sprites: %d frames in %.6f s", frames - warmup,
                      timer_systime() - timed_from))
  end
end
