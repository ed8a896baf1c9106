-- wrk: each connection walks the mix (one path a line in the file named by
-- VT_MIX) from its own starting point, keep-alive, with the site's Host.
local paths = {}
local f = assert(io.open(os.getenv("VT_MIX"), "r"))
for line in f:lines() do if #line > 0 then paths[#paths + 1] = line end end
f:close()
local counter = 0
function setup(thread)
  thread:set("start", counter)
  counter = counter + 997
end
function init()
  i = start
end
function request()
  i = i + 1
  return wrk.format("GET", paths[(i % #paths) + 1], { Host = "vantorel.example" })
end
