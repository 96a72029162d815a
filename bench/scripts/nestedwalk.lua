-- Arrays passed to a recursive function, as nestedwalk.kxs: a nested table of LEVELS levels
-- (default 5), 8 keys each, its leaves summed WALKS times (default 10).
local function build(levels, first)
  if levels == 0 then return first end
  local span = 8 ^ (levels - 1)
  local a = {}
  for i = 1, 8 do a["k" .. i] = build(levels - 1, first + (i - 1) * span) end
  return a
end

local function total(a)
  local s = 0
  for k, v in pairs(a) do
    if type(a[k]) == "table" then s = s + total(a[k]) else s = s + a[k] end
  end
  return s
end

local levels = tonumber(arg[1]) or 5
local walks = tonumber(arg[2]) or 10
local tree = build(levels, 1)
local started = os.clock()
local s = 0
for _ = 1, walks do s = s + total(tree) end
print("seconds " .. (os.clock() - started))
print(string.format("%d", s))
