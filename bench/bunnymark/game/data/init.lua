-- The immediate-mode bunnymark: N bunnies bounce under gravity and are drawn one by one with
-- gfx_render_sprite every frame, with no scene tree. data/bench_settings.lua sets the count
-- (bench_sprites); the runner (bench/sprite_game/run_sprite_game.py --game) rewrites it in its
-- copy of the game and times whole runs.

file_load_lua("bench_settings.lua")
local count = bench_sprites or 1000

local bunny
local xs, ys, vxs, vys = {}, {}, {}, {}
local frames = 0

function boot()
end

function init()
  bunny = gfx_load_bitmap("sprite.png")
  for i = 1, count do
    xs[i] = (i * 37) % 1024
    ys[i] = (i * 53) % 768
    vxs[i] = 1 + i % 5
    vys[i] = (i % 7) - 3
  end
  log(string.format("bunnymark: %d sprites", count))
end

function update(dt)
  frames = frames + 1
  for i = 1, count do
    local x, y, vy = xs[i] + vxs[i], ys[i] + vys[i], vys[i] + 0.5
    if x < 0 or x > 1024 then vxs[i] = -vxs[i] end
    if y > 768 then
      y = 768
      vy = -vy * 0.85
    end
    xs[i], ys[i], vys[i] = x, y, vy
  end
end

function render()
  for i = 1, count do
    gfx_render_sprite(bunny, "main", xs[i], ys[i])
  end
end

function destroy()
  gfx_release_bitmap(bunny)
  log(string.format("bunnymark: %d frames", frames))
end
