-- The bundled demo: the smallest complete game. Every engine callback is defined here.

local elapsed = 0
local frames = 0

function boot()
end

function init()
end

function update(dt)
  elapsed = elapsed + dt
  frames = frames + 1
end

function render()
end

function destroy()
end
