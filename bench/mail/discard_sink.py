"""An SMTP server on 127.0.0.1 that accepts every message and throws its data away.

It does no parsing beyond finding the end of the data, so that what a benchmark measures is
the client. Prints "PORT n", serves until its standard input closes.
"""
import socket
import sys
import threading


def serve(conn):
    with conn:
        conn.sendall(b"220 discard\r\n")
        buffer = b""
        while True:
            while b"\n" not in buffer:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                buffer += chunk
            line, buffer = buffer.split(b"\n", 1)
            verb = line.strip().upper()
            if verb == b"DATA":
                conn.sendall(b"354 go\r\n")
                tail = buffer
                while not tail.endswith(b"\r\n.\r\n"):
                    chunk = conn.recv(1 << 20)
                    if not chunk:
                        return
                    tail = (tail + chunk)[-5:]
                buffer = b""
                conn.sendall(b"250 discarded\r\n")
            elif verb == b"QUIT":
                conn.sendall(b"221 bye\r\n")
                return
            elif verb.startswith(b"EHLO"):
                conn.sendall(b"250 discard\r\n")
            else:
                conn.sendall(b"250 ok\r\n")


server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print("PORT", server.getsockname()[1], flush=True)


def accept():
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


threading.Thread(target=accept, daemon=True).start()
sys.stdin.read()
