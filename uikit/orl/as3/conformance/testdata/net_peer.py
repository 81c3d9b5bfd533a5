# The URL loading tests' peer: an HTTP server on 127.0.0.1 (port chosen by the system, printed
# first) that logs each request's method, path and body as one line, serves a text, three bytes,
# URL variables and a POST's echo, answers 404 for anything else, and ends after "/bye" or after
# twenty seconds, whichever comes first.
import http.server
import sys
import time

BODIES = {
    "/text": "h\u00e9llo".encode("utf-8"),
    "/bin": bytes([0, 1, 255]),
    "/vars": b"a=1&b=x%26y",
    "/bye": b"bye",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        length = int(self.headers.get("Content-Length") or 0)
        sent = self.rfile.read(length).decode("latin-1") if length else ""
        print(self.command, self.path, sent, flush=True)
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if self.path == "/bye":
            self.server.done = True

    def do_GET(self):
        self.answer(BODIES.get(self.path))

    def do_POST(self):
        self.answer(b"posted" if self.path == "/post" else None)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
server.done = False
server.timeout = 0.5
print(server.server_address[1], flush=True)
deadline = time.monotonic() + 20
while not server.done and time.monotonic() < deadline:
    server.handle_request()
sys.exit(0)
