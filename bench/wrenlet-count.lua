-- Shared by the wrk scripts of the SOAP transport's load tests: setup()
-- numbers the threads (id, from 1) and keeps them, done() prints the sum of
-- their "checked" and "wrong" counters as "checked N wrong M".
--   dofile(script_dir() .. "wrenlet-count.lua")

local threads = {}

function setup(thread)
    thread:set("id", #threads + 1)
    table.insert(threads, thread)
end

function done(summary, latency, requests)
    local c, w = 0, 0
    for _, thread in ipairs(threads) do
        c = c + thread:get("checked")
        w = w + thread:get("wrong")
    end
    io.write(string.format("checked %d wrong %d\n", c, w))
end
