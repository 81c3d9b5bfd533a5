"""A TCP peer for the script socket worker's tests, on 127.0.0.1 at a free port.

Usage: socket_peer.py MODE CONNECTIONS
Prints the port on the first line, serves CONNECTIONS connections one after another (0: until
it is stopped), then prints what it was sent, one line of hex per connection, and exits.

Modes:
  burst  sends 2000 bytes (i % 251) in one call, then reads until 10 bytes came or the client
         closes, and closes
  echo   sends back everything until the client closes
  stream sends 1 MiB and closes (the benchmark's peer)
  stall  accepts and then neither reads nor writes until the client closes (at most 10 s)
"""
import socket
import socketserver
import sys

received = []


class Peer(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.settimeout(10)
        got = b""
        try:
            if MODE == "stall":
                # Blocks until the client goes: a close gives b"", the time-out an OSError.
                self.request.recv(1)
                return
            if MODE == "stream":
                self.request.sendall(bytes(1 << 20))
                return
            if MODE == "burst":
                self.request.sendall(bytes(i % 251 for i in range(2000)))
                while len(got) < 10:
                    chunk = self.request.recv(64)
                    if not chunk:
                        break
                    got += chunk
            else:
                while True:
                    chunk = self.request.recv(4096)
                    if not chunk:
                        break
                    got += chunk
                    self.request.sendall(chunk)
        except OSError:
            pass
        received.append(got.hex() or "-")


MODE = sys.argv[1]
count = int(sys.argv[2])
with socketserver.TCPServer(("127.0.0.1", 0), Peer) as server:
    server.timeout = 10
    print(server.server_address[1], flush=True)
    if count == 0:
        server.serve_forever()
    for _ in range(count):
        server.handle_request()
print("\n".join(received), flush=True)
