-- wrk script for bench/wrenlet-wrk: POSTs add(a, b) with new operands on
-- every request and checks the sum in every reply.
--
-- Run it with as many threads as connections (-t N -c N): each thread then
-- owns one connection, whose replies come back in the order its requests
-- went out, so a queue of expected sums per thread pairs them up. With more
-- connections than threads, pass "shared" (-s wrenlet-add.lua URL -- shared):
-- the operands then change on every request while their sum stays the
-- thread's own, and each reply is checked against that sum.
--
-- wrk calls request() once more on its first thread before it connects, to
-- check the request; that call is not sent, so it is not queued. (Should a
-- wrk version not make it, every reply of that thread counts as wrong: the
-- check fails loudly rather than passing wrongly.)

dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "wrenlet-count.lua")

local body = '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
    .. '<ns1:add xmlns:ns1="http://example.com/calculator"><ns1:a>%d</ns1:a><ns1:b>%d</ns1:b></ns1:add>'
    .. '</soap:Body></soap:Envelope>'

function init(args)
    shared = args[1] == "shared"
    expected = {}
    first, last = 1, 0
    sent, checked, wrong = 0, 0, 0
    probing = (id == 1)
    wrk.method = "POST"
    wrk.headers["Content-Type"] = "text/xml; charset=utf-8"
    wrk.headers["SOAPAction"] = '"http://example.com/calculator/add"'
end

function request()
    if probing then
        probing = false
        return wrk.format(nil, nil, nil, string.format(body, 0, 0))
    end
    sent = sent + 1
    local a = id * 10000019 + sent
    local b = (sent * 7919) % 200001 - 100000
    if shared then
        b = id * 7 - a
    end
    last = last + 1
    expected[last] = a + b
    return wrk.format(nil, nil, nil, string.format(body, a, b))
end

function response(status, headers, reply)
    local sum = shared and id * 7 or expected[first]
    expected[first] = nil
    first = first + 1
    checked = checked + 1
    local got = reply:match("<[%w_]*:?return>(%-?%d+)</")
    if status ~= 200 or tonumber(got) ~= sum then
        wrong = wrong + 1
    end
end
