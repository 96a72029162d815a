-- Counted loop as in loop_mod.kxs: s = s * 2 % 7 for i = 1 to N (default 10,000,000).
local n = tonumber(arg[1]) or 10000000
local s = 1
for i = 1, n do
  s = s * 2 % 7
end
print(s)
