# The socket tests' peer: a TCP server on 127.0.0.1 (port chosen by the system, printed first)
# that takes one connection, prints the twelve bytes it receives in hexadecimal, answers with a
# UTF string (length least significant byte first), waits a little, sends three more bytes and
# closes; then it stops listening, so the port refuses the next connection. Bounded by a
# ten-second time-out.
import socket
import sys
import time

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(10)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.settimeout(10)
received = b""
while len(received) < 12:
    piece = connection.recv(12 - len(received))
    if not piece:
        break
    received += piece
print(received.hex(" "), flush=True)
connection.sendall(bytes([2, 0, 0x61, 0x62]))
time.sleep(0.2)
connection.sendall(bytes([1, 2, 3]))
connection.close()
server.close()
print("closed", flush=True)
sys.exit(0)
