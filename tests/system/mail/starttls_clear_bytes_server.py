"""A one-connection SMTP server on 127.0.0.1 whose 220 to STARTTLS may bring more bytes in clear.

Usage: starttls_clear_bytes_server.py SCENARIO CERT KEY. Prints "PORT n" once listening; when
the client has gone, prints every command line it read, in clear or over TLS, as "C: …".

In clear, EHLO offers STARTTLS and AUTH PLAIN; over TLS, EHLO offers AUTH CRAM-MD5 alone, and
any AUTH, MAIL, RCPT and the message are taken. SCENARIO names what follows "220 go" in the
same write: nothing ("clean"), the start of a reply ("continuation"), a line without its end
("partial"), or a whole reply ("whole").
"""
import socket
import ssl
import sys

BEHIND_220 = {
    "clean": b"",
    "continuation": b"250-AUTH PLAIN\r\n",
    "partial": b"250 X",
    "whole": b"250 AUTH PLAIN\r\n",
}


class Connection:
    def __init__(self, conn):
        self.conn = conn
        self.buffer = b""
        self.transcript = []

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.conn.recv(65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\n", 1)
        return text.rstrip(b"\r").decode("latin-1")

    def command(self):
        text = self.line()
        self.transcript.append(text)
        return text.split(" ", 1)[0].upper()


scenario, cert, key = sys.argv[1:4]
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print("PORT", server.getsockname()[1], flush=True)
conn, _ = server.accept()
server.close()
conn.settimeout(60)
conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
c = Connection(conn)
try:
    conn.sendall(b"220 ready\r\n")
    while True:
        verb = c.command()
        if verb == "EHLO":
            conn.sendall(b"250-localhost\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n")
        elif verb == "STARTTLS":
            conn.sendall(b"220 go\r\n" + BEHIND_220[scenario])
            break
        else:
            conn.sendall(b"530 STARTTLS first\r\n")
    c.conn = context.wrap_socket(conn, server_side=True)
    while True:
        verb = c.command()
        if verb == "EHLO":
            c.conn.sendall(b"250-localhost\r\n250 AUTH CRAM-MD5\r\n")
        elif verb == "AUTH":
            c.conn.sendall(b"235 ok\r\n")
        elif verb in ("MAIL", "RCPT"):
            c.conn.sendall(b"250 ok\r\n")
        elif verb == "DATA":
            c.conn.sendall(b"354 go ahead\r\n")
            while c.line() != ".":
                pass
            c.conn.sendall(b"250 queued\r\n")
        elif verb == "QUIT":
            c.conn.sendall(b"221 bye\r\n")
            break
        else:
            c.conn.sendall(b"502 no\r\n")
except (EOFError, OSError):
    pass
for text in c.transcript:
    print("C: " + text)
