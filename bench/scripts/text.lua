-- Chunk workloads over a generated text of N lines (default 100,000; about 10 MB),
-- repeated SCALE times (default 1).  Usage: text.lua MODE [N [SCALE]]; see text.kxs.
-- The time is os.clock (processor time), the only clock finer than a second in plain Lua.
local mode = arg[1]
local n = tonumber(arg[2]) or 100000
local scale = tonumber(arg[3]) or 1
local parts = {}
for i = 1, n do
  parts[i] = i .. ",alpha beta,gamma delta,epsilon zeta," .. i ..
      ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
end
local t = string.rep(table.concat(parts), scale)
local c = 0
local started = os.clock()
if mode == "gen" then
  c = #t
elseif mode == "lines" then
  for x in t:gmatch("[^\n]*\n") do c = c + 1 end
elseif mode == "words" then
  for x in t:gmatch("%S+") do c = c + 1 end
elseif mode == "items" then
  for x in (t .. ","):gmatch("([^,]*),") do c = c + 1 end
elseif mode == "getitem" then
  local lines = {}
  for x in t:gmatch("([^\n]*)\n") do lines[#lines + 1] = x end
  for i = 1, n do
    local k = 0
    for item in (lines[i] .. ","):gmatch("([^,]*),") do
      k = k + 1
      if k == 5 then c = c + tonumber(item) break end
    end
  end
end
print("seconds " .. (os.clock() - started))
print(mode .. " " .. c)
