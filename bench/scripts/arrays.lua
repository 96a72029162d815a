-- Array workloads as arrays.kxs: N keys inserted, then each looked up once and summed.
local n = tonumber(arg[1]) or 1000000
local started = os.clock()
local a = {}
local count = 0
for i = 1, n do
  local k = "k" .. i
  if a[k] == nil then count = count + 1 end
  a[k] = i
end
local s = 0
for i = 1, n do
  s = s + a["k" .. i]
end
print("seconds " .. (os.clock() - started))
print(count .. " " .. s)
