-- The game screen: twelve cards, six pairs. Two cards turned face up stay open when they
-- match (with sparks and a chime) and turn back after a moment when they do not.
GameScene = {}

local COLUMNS, ROWS = 4, 3
local FLIP = 0.08          -- seconds for half a turn of a card
local SHOW_MISS = 0.7      -- how long two different cards stay open
local round

-- The card order: from "deal.txt" when the game data holds one (twelve numbers 1 to 6, two
-- of each, for fixed deals in tests and tutorials), else shuffled.
local function deal()
  local cards = {}
  if file_exists("deal.txt", true, false) then
    for number in string.gmatch(file_load("deal.txt"), "%d+") do
      table.insert(cards, tonumber(number))
    end
    local count = {}
    for _, face in ipairs(cards) do count[face] = (count[face] or 0) + 1 end
    local fair = #cards == COLUMNS * ROWS
    for face = 1, COLUMNS * ROWS / 2 do fair = fair and count[face] == 2 end
    if fair then return cards end
    log("memory: deal.txt is not six pairs of 1 to 6; shuffling instead")
    cards = {}
  end
  for face = 1, COLUMNS * ROWS / 2 do
    table.insert(cards, face)
    table.insert(cards, face)
  end
  for i = #cards, 2, -1 do
    local j = math.random(i)
    cards[i], cards[j] = cards[j], cards[i]
  end
  return cards
end

local function update_hud()
  round.hud:set_text(string.format("%s: %d    %s: %d    %s: %d", S.score, round.score,
                                   S.pairs, round.pairs, S.misses, round.misses))
end

local function current_score()
  local bonus = math.max(0, 300 - 5 * math.floor(round.elapsed))
  return math.max(0, round.pairs * 100 + bonus - 20 * round.misses)
end

-- Turns a card over: it narrows to nothing, changes its picture and widens again.
local function turn(card, sprite)
  card.object:set_scale_x(string.format("0=1 %.2f=0", FLIP))
  Game.after(FLIP, function()
    card.face:change_bitmap("gfx/cards.png", sprite)
    card.object:set_scale_x(string.format("0=0 %.2f=1", FLIP))
  end)
end

local function sparkle(card)
  local burst = Ui.object(round.fx, {x = card.object:x(), y = card.object:y()})
  Ui.attach(burst, ParticleComponent(), {particle = "fx/sparkle.txt",
                                         kill_when_finished = true})
  burst:finalize_setup()
end

local function finish()
  round.score = current_score()
  update_hud()
  local best = Highscores.add(round.score)
  log(string.format("memory: round over, score %d, misses %d", round.score, round.misses))
  Game.after(1.0, function() Game.show("results", {score = round.score, best = best}) end)
end

local function compare()
  local a, b = round.open[1], round.open[2]
  round.open = {}
  if a.value == b.value then
    a.matched, b.matched = true, true
    round.pairs = round.pairs + 1
    snd_play_sound("match")
    sparkle(a)
    sparkle(b)
    log("memory: pair " .. a.value)
    if round.pairs == COLUMNS * ROWS / 2 then finish() end
  else
    round.misses = round.misses + 1
    round.busy = true
    snd_play_sound("miss")
    Game.after(SHOW_MISS, function()
      turn(a, "back")
      turn(b, "back")
      a.up, b.up = false, false
      round.busy = false
    end)
  end
  if not round.over then round.score = current_score() end
  update_hud()
end

local function reveal(card)
  if round.busy or card.up or round.pairs == COLUMNS * ROWS / 2 then return end
  card.up = true
  snd_play_sound("flip")
  turn(card, "face" .. card.value)
  table.insert(round.open, card)
  if #round.open == 2 then
    round.busy = true
    Game.after(2 * FLIP, function()
      round.busy = false
      compare()
    end)
  end
end

function GameScene.build(scene)
  snd_play_music("music/game")
  round = {score = 0, pairs = 0, misses = 0, elapsed = 0, open = {}, cards = {}}
  local back = Ui.layer(scene, "back")
  Ui.backdrop(back, "203040")
  local _, hud = Ui.label(back, 320, 30, "text18", "", "ffffff")
  round.hud = hud
  Ui.true_text(back, "body16", {{320, 440, S.hint}}, "a0b0c0")
  local table_layer = Ui.layer(scene, "cards")
  for index, value in ipairs(deal()) do
    local column, row = (index - 1) % COLUMNS, math.floor((index - 1) / COLUMNS)
    local object = Ui.object(table_layer, {id = "card" .. index, x = 170 + column * 100,
                                           y = 140 + row * 110})
    local card = {object = object, value = value, up = false}
    card.face = Ui.attach(object, BitmapComponent(), {bitmap = "gfx/cards.png",
                                                      sprite = "back"})
    Ui.attach(object, BoxShapeComponent(), {})
    object:prepare_components()
    function object:on_mouse_in() self:set_scale_y("0=1 0.1=1.06") end
    function object:on_mouse_out() self:set_scale_y("0=1.06 0.1=1") end
    function object:on_left_click() reveal(card) end
    object:finalize_setup()
    round.cards[index] = card
  end
  round.fx = Ui.layer(scene, "sparks")
  update_hud()
end

function GameScene.update(dt)
  if round.pairs < COLUMNS * ROWS / 2 then round.elapsed = round.elapsed + dt end
end

-- For the developer console: opens every card and ends the round at once.
function cheat_finish()
  if not round or round.pairs == COLUMNS * ROWS / 2 then return end
  for _, card in ipairs(round.cards) do
    if not card.up then
      card.up = true
      turn(card, "face" .. card.value)
    end
  end
  round.open = {}
  round.pairs = COLUMNS * ROWS / 2
  finish()
end
