-- Lists what the engine registers for scripts, one line per name in the log:
--   api function NAME      a global C function that Lua's standard library does not provide
--   api class NAME         a global constructor of an engine class
--   api method CLASS NAME  a method of an object made by that constructor
--   api table NAME         a global table that Lua's standard library does not provide
--   api value NAME         any other global the engine sets (dev_mode, ...)
-- The names of Lua 5.1's own globals are left out. The engine replaces the base library's
-- print; a replaced print is told by not calling tostring (which the base library's does).

local STANDARD = {}
for name in string.gmatch([[
  assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
  loadstring module newproxy next pairs pcall print rawequal rawget rawset require select
  setfenv setmetatable tonumber tostring type unpack xpcall
  _G _VERSION coroutine debug io math os package string table
]], "%S+") do STANDARD[name] = true end

local function print_replaced()
  local original, called = tostring, false
  tostring = function(value) called = true; return original(value) end
  print("")
  tostring = original
  return not called
end

local function is_class(name)
  local metatable = debug.getregistry()[name]
  return type(metatable) == "table" and type(rawget(metatable, "__gc")) == "function"
end

local lines = {}
local function add(line) lines[#lines + 1] = line end

for name, value in pairs(_G) do
  local standard = STANDARD[name] and not (name == "print" and print_replaced())
  if not standard and type(name) == "string" then
    if type(value) == "function" and is_class(name) then
      add("api class " .. name)
      local object = value()
      for key, field in pairs(object) do
        if type(key) == "string" and type(field) == "function" then
          add("api method " .. name .. " " .. key)
        end
      end
    elseif type(value) == "function" then
      if debug.getinfo(value, "S").what == "C" then add("api function " .. name) end
    elseif type(value) == "table" then
      add("api table " .. name)
    else
      add("api value " .. name)
    end
  end
end
table.sort(lines)
for _, line in ipairs(lines) do log(line) end

function boot() end
function init() end
function update(dt) end
function render() end
