-- Text building: appends "x" N times (default 1,000,000), then prints the length.
-- Lua strings are immutable: the pieces go into a table joined once, as Lua code builds text.
local n = tonumber(arg[1]) or 1000000
local parts = {}
for i = 1, n do
  parts[#parts + 1] = "x"
end
local s = table.concat(parts)
print(#s)
