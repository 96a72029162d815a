-- Sorting N lines (default 1,000,000); see sort.kxs.  Usage: sort.lua MODE [N].
-- table.sort is not stable: ties are broken by the line's first place, as a stable sort keeps them.
local mode = arg[1]
local n = tonumber(arg[2]) or 1000000
local x = 42
local lines = {}
for i = 1, n do
  x = (x * 16807) % 2147483647
  local y = (x * 16807) % 2147483647
  lines[i] = (x // 1000) .. "," .. (y % 100000) .. ",Row" .. i
  x = y
end
local t = table.concat(lines, "\n")
local started = os.clock()
local ls, keys, order = {}, {}, {}
for l in (t .. "\n"):gmatch("([^\n]*)\n") do ls[#ls + 1] = l end
for i, l in ipairs(ls) do
  order[i] = i
  if mode == "text" then keys[i] = l:lower()
  elseif mode == "numeric" then keys[i] = tonumber(l:match("^[^,]*"))
  else keys[i] = tonumber(l:match("^[^,]*,([^,]*)")) end
end
table.sort(order, function(a, b)
  local ka, kb = keys[a], keys[b]
  if ka ~= kb then return ka < kb end
  return a < b
end)
local sorted = {}
for i, k in ipairs(order) do sorted[i] = ls[k] end
t = table.concat(sorted, "\n")
print("seconds " .. (os.clock() - started))
print(mode .. " " .. sorted[1] .. " | " .. sorted[n // 2] .. " | " .. sorted[n])
