-- Function calls with three parameters, as call3.kxs (default N 1,000,000).
local function triple(a, b, c)
  return a * b - c
end
local n = tonumber(arg[1]) or 1000000
local s = 0
for i = 1, n do
  s = s + triple(i, 2, 3)
end
print(s)
