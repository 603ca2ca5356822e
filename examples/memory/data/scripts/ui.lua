-- Building blocks shared by the scenes: layers, objects, labels, TrueType text and buttons.
Ui = {}

function Ui.layer(scene, id)
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = id}
  return layer
end

function Ui.object(layer, settings)
  local object = GameObject()
  layer:attach_object(object)
  object:setup(settings)
  return object
end

function Ui.attach(object, component, settings)
  object:attach_component(component)
  component:setup(settings)
  return component
end

-- A full-screen rectangle of one colour.
function Ui.backdrop(layer, colour)
  local object = Ui.object(layer, {id = "backdrop"})
  Ui.attach(object, RectangleComponent(), {w = 640, h = 480, color = colour})
  object:finalize_setup()
  return object
end

-- Bitmap-font text centred on (x, y).
function Ui.label(layer, x, y, font, text, colour)
  local object = Ui.object(layer, {x = x, y = y})
  local label = Ui.attach(object, TextComponent(), {font = font, align = "center vcenter",
                                                    color = colour or "ffffff"})
  label:set_text(text)
  object:finalize_setup()
  return object, label
end

-- TrueType lines drawn every frame by a script component: lines = {{x, y, text, align}, ...}.
function Ui.true_text(layer, font, lines, colour)
  local object = Ui.object(layer, {id = "true_text"})
  local hook = Ui.attach(object, ScriptComponent(), {})
  function hook:on_render()
    for _, line in ipairs(lines) do
      gfx_render_text(font, line[1], line[2], line[3], line[4] or "center", 0, 0, 1,
                      colour or "ffffff")
    end
  end
  hook:finalize_setup()
  object:finalize_setup()
  return object
end

-- A button: lights up and grows under the mouse, bounces when clicked, then runs action.
function Ui.button(layer, id, x, y, text, action)
  local button = Ui.object(layer, {id = id, x = x, y = y})
  local face = Ui.attach(button, BitmapComponent(), {bitmap = "gfx/ui.png", sprite = "button"})
  local label = Ui.attach(button, TextComponent(), {font = "text18", align = "center vcenter",
                                                    exclude_from_shape = true})
  label:set_text(text)
  Ui.attach(button, BoxShapeComponent(), {})
  button:prepare_components()  -- the box takes the face's size
  function button:on_mouse_in()
    face:change_bitmap("gfx/ui.png", "button_lit")
    self:set_scale("0=1 0.1=1.08")
  end
  function button:on_mouse_out()
    face:change_bitmap("gfx/ui.png", "button")
    self:set_scale("0=1.08 0.1=1")
  end
  function button:on_left_click()
    snd_play_sound("click")
    self:set_scale("0=0.9 0.08=1.15 0.16=1.08")
    log("memory: button " .. self:id())
    action()
  end
  button:finalize_setup()
  return button
end
