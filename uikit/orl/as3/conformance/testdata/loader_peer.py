# The Loader fixtures' peer: writes its fixtures with struct and zlib into a folder, then serves
# that folder over HTTP on 127.0.0.1 (port chosen by the system, printed first). Each request is
# logged as one line: method, path with query, the body as hex, then the request's headers. It
# ends after "/bye" or after twenty seconds, whichever comes first.
#   loader_peer.py <folder> <haxe-built child SWF> [<haxe-built SWF served as domain.swf>]
import http.server
import os
import shutil
import struct
import sys
import time
import zlib


def swf(version, attributes, compressed=False):
    """A one-frame movie: header, an empty frame rectangle, 12 fps, one frame, FileAttributes,
    ShowFrame and End."""

    def tag(code, body=b""):
        return struct.pack("<H", code << 6 | len(body)) + body if len(body) < 63 else \
            struct.pack("<HI", code << 6 | 63, len(body)) + body

    body = bytes([0]) + struct.pack("<HH", 12 << 8, 1)
    body += tag(69, struct.pack("<I", attributes)) + tag(1) + tag(0)
    length = 8 + len(body)
    if compressed:
        return b"CWS" + bytes([version]) + struct.pack("<I", length) + zlib.compress(body)
    return b"FWS" + bytes([version]) + struct.pack("<I", length) + body


def png_pixel(x, y):
    """The opaque colour (r, g, b) of pixel (x, y): every pixel of the 4 x 3 image differs."""
    return 40 + 50 * x, 30 + 70 * y, 200 - 20 * x - 30 * y


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\x00" + b"".join(bytes([*png_pixel(x, y), 255]) for x in range(width)) for y in range(height))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


folder = sys.argv[1]
with open(os.path.join(folder, "swf8.swf"), "wb") as f:
    f.write(swf(8, 0))
with open(os.path.join(folder, "swf10.swf"), "wb") as f:
    f.write(swf(10, 0, compressed=True))
with open(os.path.join(folder, "image.png"), "wb") as f:
    f.write(png(4, 3))
# A 1 x 1 two-colour GIF: a format the kit has no reader for.
with open(os.path.join(folder, "image.gif"), "wb") as f:
    f.write(b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff" +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00\x3b")
shutil.copyfile(sys.argv[2], os.path.join(folder, "child.swf"))
if len(sys.argv) > 3:
    shutil.copyfile(sys.argv[3], os.path.join(folder, "domain.swf"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def record(self, body=b""):
        headers = ";".join(k.lower() + "=" + v for k, v in self.headers.items())
        print(self.command, self.path, body.hex() or "-", headers, flush=True)

    def do_GET(self):
        self.record()
        if self.path.startswith("/vars"):
            self.answer(b"got")
        elif self.path == "/bye":
            self.answer(b"bye")
            self.server.done = True
        else:
            super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.record(self.rfile.read(length) if length else b"")
        self.answer(b"posted")

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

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
