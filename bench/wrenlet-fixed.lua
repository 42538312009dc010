-- wrk script for bench/wrenlet-fi-wrk: POSTs the body of BODY_FILE with the
-- Content-Type CONTENT_TYPE on every request and checks that every reply is
-- 200 with exactly the bytes of EXPECTED_FILE.
--   BODY_FILE=F EXPECTED_FILE=R CONTENT_TYPE=T wrk -t4 -c16 -d5s -s wrenlet-fixed.lua URL

local function slurp(name)
    local f = assert(io.open(assert(os.getenv(name), name .. " not set"), "rb"))
    local data = f:read("*a")
    f:close()
    return data
end

wrk.method = "POST"
wrk.headers["Content-Type"] = os.getenv("CONTENT_TYPE") or "text/xml; charset=utf-8"
wrk.headers["SOAPAction"] = '"' .. (os.getenv("SOAP_ACTION") or "") .. '"'
wrk.body = slurp("BODY_FILE")
local expected = slurp("EXPECTED_FILE")

dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "wrenlet-count.lua")
function init(args) checked, wrong = 0, 0 end

function response(status, headers, reply)
    checked = checked + 1
    if status ~= 200 or reply ~= expected then
        wrong = wrong + 1
    end
end
