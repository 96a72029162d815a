-- Counted loop: adds i to a variable for i = 1 to N (default 10,000,000).
local n = tonumber(arg[1]) or 10000000
local s = 0
for i = 1, n do
  s = s + i
end
print(s)
