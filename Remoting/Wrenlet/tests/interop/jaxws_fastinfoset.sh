#!/bin/sh
# SOAP over Fast Infoset against JAX-WS RI (the peer in ../shared/peers/jaxws):
# its client calls our calculator-server in both negotiation modes, and our
# calculator-client calls its server in both modes, whose log must show Fast
# Infoset requests, and falls back to XML against its XML-only server.
# Exits 77 (skipped) without java or the JAX-WS jars.
#
# Our Fast Infoset replies to the captured JAX-WS requests are also read by
# the Java Fast Infoset library (../fipeer fi2xml).
#
#   jaxws_fastinfoset.sh CALCULATOR_SERVER CALCULATOR_CLIENT PEER_DIR
set -u
server=$1 client=$2 peer=$3

if ! command -v java >/dev/null 2>&1 || ! command -v javac >/dev/null 2>&1; then
    echo "skipped: no JDK (Debian default-jdk-headless)"; exit 77
fi
if [ ! -f /usr/share/java/jaxws-rt.jar ] || [ ! -f /usr/share/java/FastInfoset.jar ]; then
    echo "skipped: JAX-WS RI missing (Debian libjaxws-java jaxws libfastinfoset-java)"; exit 77
fi
if [ ! -x "$peer/client" ]; then
    echo "skipped: $peer/client is missing"; exit 77
fi

work=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    for p in $pids; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The peer builds itself into /tmp on first use (about 20 s); runs at the
# same time take turns, so that none reads a build another is writing.
flock "${TMPDIR:-/tmp}/jaxws-build.lock" "$peer/build.sh" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "the peer did not build"; exit 1; }

# start NAME CMD...: runs CMD, waits for "listening on URL", sets $url.
start() {
    name=$1; shift
    "$@" >"$work/$name.log" 2>"$work/$name.err" &
    pids="$pids $!"
    i=0
    while ! grep -q 'listening on' "$work/$name.log" 2>/dev/null; do
        i=$((i + 1))
        if [ $i -gt 600 ]; then cat "$work/$name.err"; fail "$name did not start"; exit 1; fi
        sleep 0.1
    done
    url=$(sed -n 's/^listening on \([^ ]*\).*/\1/p' "$work/$name.log" | head -1)
}

start ours "$server" --port 0 --standard-faults
for mode in pessimistic optimistic; do
    if timeout 120 "$peer/client" "$url" --fi $mode >"$work/client-$mode.log" 2>&1; then
        echo "PASS JAX-WS client --fi $mode: $(tail -1 "$work/client-$mode.log")"
    else
        cat "$work/client-$mode.log"; fail "JAX-WS client --fi $mode"
    fi
done

# Replies read by the Java Fast Infoset library.
fipeer="$peer/../fipeer/fipeer"
if command -v curl >/dev/null 2>&1 && [ -x "$fipeer" ]; then
    for name in echobase64-fi echoints-repeated-fi echostruct-fi whoami-fi fault-fi; do
        curl -s -o "$work/$name.reply.fi" -H 'Content-Type: application/fastinfoset' \
             -H 'SOAPAction: "x"' --data-binary "@$peer/captures/$name.request.fi" "$url"
        if "$fipeer" fi2xml "$work/$name.reply.fi" "$work/$name.reply.xml" >"$work/fipeer.log" 2>&1; then
            # The character data must be that of the JAX-WS server's reply (faults: its string).
            ours=$(sed -e 's/<[^>]*>//g' "$work/$name.reply.xml" | tr -d '\n')
            theirs=$(sed -e 's/<!--.*-->//' -e 's/<[^>]*>//g' "$peer/captures/$name.reply.xml" | tr -d '\n')
            case $name in
                fault-fi) theirs="soap:ServerInvalid argument: Division by zero" ;;
            esac
            if [ "$ours" = "$theirs" ]; then
                echo "PASS fipeer fi2xml reads our reply to $name: $ours"
            else
                fail "fipeer fi2xml of our reply to $name: '$ours', not '$theirs'"
            fi
        else
            cat "$work/fipeer.log"; fail "fipeer fi2xml cannot read our reply to $name"
        fi
    done
else
    echo "note: no curl or $fipeer: the replies were not read by the Java Fast Infoset library"
fi

start theirs "$peer/server" --port 0 --fi --verbose
for mode in pessimistic optimistic; do
    before=$(grep -c '^call .*Content-Type=application/fastinfoset' "$work/theirs.err")
    if timeout 60 "$client" --fastinfoset $mode "$url" >"$work/ours-$mode.log" 2>&1; then
        after=$(grep -c '^call .*Content-Type=application/fastinfoset' "$work/theirs.err")
        # Nine calls: pessimistic sends the first as XML, optimistic none.
        expected=9; [ $mode = pessimistic ] && expected=8
        if [ $((after - before)) -eq $expected ]; then
            echo "PASS calculator-client --fastinfoset $mode: $expected Fast Infoset requests"
        else
            cat "$work/theirs.err"; fail "calculator-client --fastinfoset $mode: $((after - before)) Fast Infoset requests, not $expected"
        fi
    else
        cat "$work/ours-$mode.log"; fail "calculator-client --fastinfoset $mode"
    fi
done
# An XML-only JAX-WS server answers Fast Infoset with 415: our optimistic
# client sends that call again as XML, and the later ones as XML.
start xmlonly "$peer/server" --port 0 --verbose
if timeout 60 "$client" --fastinfoset optimistic "$url" >"$work/ours-xmlonly.log" 2>&1; then
    fi_calls=$(grep -c '^call .*Content-Type=application/fastinfoset' "$work/xmlonly.err" || true)
    xml_calls=$(grep -c '^call .*Content-Type=text/xml' "$work/xmlonly.err" || true)
    # The refused request may not reach the log; nine calls arrive as XML.
    if [ "$xml_calls" -eq 9 ] && [ "$fi_calls" -le 1 ]; then
        echo "PASS calculator-client --fastinfoset optimistic against an XML-only server: falls back to XML"
    else
        cat "$work/xmlonly.err"; fail "fallback to XML: $xml_calls XML and $fi_calls Fast Infoset requests"
    fi
else
    cat "$work/ours-xmlonly.log" "$work/xmlonly.err"; fail "calculator-client --fastinfoset optimistic against an XML-only server"
fi
exit $failed
