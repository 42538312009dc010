"""A small SOAP 1.1 server for the calculator service, written with Python's
standard library only, as other SOAP stacks answer: an XML declaration,
prefixes of its own (SOAP-ENV, c), Content-Length framing, base64 broken into
lines, and faults inside Body with status 500.

Prints "listening on PORT" once it accepts connections on 127.0.0.1 and
serves until its standard input closes.
"""
import base64
import http.server
import sys
import threading
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
NS = "http://example.com/calculator"


def local(tag):
    return tag.rsplit("}", 1)[-1]


def child(element, name):
    for c in element:
        if local(c.tag) == name:
            return c
    return None


def text(element, name):
    c = child(element, name)
    if c is None:
        raise ValueError("missing " + name)
    return c.text or ""


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:c="%s">\n'
            '<SOAP-ENV:Body>%s</SOAP-ENV:Body>\n'
            '</SOAP-ENV:Envelope>\n' % (SOAP, NS, body)).encode("utf-8")


def reply(name, inner):
    return envelope("<c:%sResponse>%s</c:%sResponse>" % (name, inner, name))


def value(v):
    return "<c:return>%s</c:return>" % escape(v)


def call(name, args, header):
    if name == "add":
        total = (int(text(args, "a")) + int(text(args, "b")) + 2**31) % 2**32 - 2**31
        return value(str(total))
    if name == "echoString":
        return value(text(args, "s"))
    if name == "echoBase64":
        data = base64.b64decode(text(args, "data"))
        return value(base64.encodebytes(data).decode("ascii"))  # lines of 76 characters
    if name == "echoStruct":
        p = child(args, "p")
        label = child(p, "label")
        inner = "<c:x>%s</c:x><c:y>%s</c:y>" % (text(p, "x"), text(p, "y"))
        if label is not None:
            inner += "<c:label>%s</c:label>" % escape(label.text or "")
        return "<c:return>%s</c:return>" % inner
    if name == "echoInts":
        return "".join(value(c.text) for c in args if local(c.tag) == "values")
    if name == "divide":
        a, b = int(text(args, "a")), int(text(args, "b"))
        if b == 0:
            raise ZeroDivisionError("Division by zero")
        q = abs(a) // abs(b)
        return value(str(q if (a < 0) == (b < 0) else -q))
    if name == "whoAmI":
        auth = child(header, "auth") if header is not None else None
        if auth is None:
            raise ValueError("missing header auth")
        return value(text(args, "greeting") + ", " + text(auth, "token"))
    raise ValueError("unknown operation " + name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass  # trailer
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def send(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        root = ET.fromstring(self.read_body())
        header = root.find("{%s}Header" % SOAP)
        args = root.find("{%s}Body" % SOAP)[0]
        name = local(args.tag)
        try:
            self.send(200, reply(name, call(name, args, header)))
        except Exception as exc:
            fault = ("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                     "<faultstring>%s</faultstring></SOAP-ENV:Fault>" % escape(str(exc)))
            self.send(500, envelope(fault))

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever)
    thread.start()
    print("listening on", server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()
    thread.join()


if __name__ == "__main__":
    main()
