-- The bundled demo: a small scene with a rippling background, animated creatures wandering
-- back and forth, and three buttons that react to the mouse. Every engine callback is defined
-- here. The pictures are drawn by tools/make_art.py.

local scene
local creatures = {}

local function attach(object, component, settings)
  object:attach_component(component)
  component:setup(settings)
  return component
end

local function new_layer(id)
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = id}
  return layer
end

local function new_object(layer, settings)
  local object = GameObject()
  layer:attach_object(object)
  object:setup(settings)
  return object
end

local function build_background()
  local layer = new_layer("background")
  local sea = new_object(layer, {id = "sea", x = 512, y = 384, scale_x = 4, scale_y = 3})
  attach(sea, AnimatedGridComponent(),
         {bitmap = "gfx/background.png", rows = 8, columns = 8, fx = "water"})
end

local function build_creatures()
  local layer = new_layer("creatures")
  for i = 1, 5 do
    local y = 180 + i * 80
    local creature = new_object(layer, {id = "creature" .. i, y = y})
    -- Each wanders at its own pace: a ping-pong loop across the screen.
    local period = 3 + i * 0.7
    creature:set_x(string.format("ping loop cosine 0=120 %.1f=900", period))
    local body = attach(creature, AnimatedBitmapComponent(), {
      idle = "fps=4 bitmap=gfx/creature.png c0 c1",
      walk = "fps=12 ping bitmap=gfx/creature.png c0 c1 c2 c3 c4 c5 c6 c7",
    })
    body:play_animation("walk", true)
    creatures[#creatures + 1] = creature
  end
end

local function press(button)
  button:set_scale("0=1.1 0.1=1.25 0.2=1.1")
end

local actions = {
  play = function()
    for _, creature in ipairs(creatures) do
      creature:component("animated_bitmap"):play_animation("walk", true)
    end
    log("demo: play")
  end,
  pause = function()
    for _, creature in ipairs(creatures) do
      creature:component("animated_bitmap"):play_animation("idle", true)
    end
    log("demo: pause")
  end,
  spin = function()
    for _, creature in ipairs(creatures) do creature:set_angle("0=0 0.6=360") end
    log("demo: spin")
  end,
}

local function build_buttons()
  local layer = new_layer("buttons")
  for i, name in ipairs({"play", "pause", "spin"}) do
    local button = new_object(layer, {id = name, x = 180 + (i - 1) * 200, y = 80})
    attach(button, BitmapComponent(), {bitmap = "gfx/buttons.png", sprite = name})
    attach(button, BoxShapeComponent(), {})
    button:prepare_components()  -- the box takes the bitmap's size
    function button:on_mouse_in() self:set_scale("0=1 0.1=1.1") end
    function button:on_mouse_out() self:set_scale("0=1.1 0.1=1") end
    function button:on_left_click()
      press(self)
      actions[self:id()]()
    end
    button:finalize_setup()
  end
end

function boot()
end

function init()
  scene = Scene()
  build_background()
  build_creatures()
  build_buttons()
end

function update(dt)
  scene:update(dt)
end

function render()
  scene:render()
end

function destroy()
  scene = nil
  collectgarbage()
end
