"""A one-connection SMTP server on 127.0.0.1 that misbehaves on purpose.

Usage: smtp_fault_server.py SCENARIO. Prints "PORT n" once listening; when the client has
gone, prints every line the client sent, each prefixed with "C: " (the message data as one
"C: <data n lines>" line followed by "D: " lines).

A scenario says what the server does at each step of the dialogue instead of its plain
positive reply: the greeting, the replies to HELO (or EHLO), MAIL (or the command in its place),
each RCPT ("rcpt1", "rcpt2"…), DATA, and the reply after the message ("end"). Once a step has not answered positively, the server
only records what the client still sends, until it goes.
"""
import socket
import sys
import time

POSITIVE = {
    "greeting": b"220 ready\r\n",
    "helo": b"250 hello\r\n",
    "mail": b"250 sender ok\r\n",
    "rcpt": b"250 recipient ok\r\n",
    "data": b"354 go ahead\r\n",
    "end": b"250 queued\r\n",
}


class Stop(Exception):
    """The dialogue is over: only the client's last commands are recorded."""


class Session:
    def __init__(self, conn, bytewise, data_rate):
        self.conn = conn
        self.bytewise = bytewise
        self.data_rate = data_rate  # bytes a second the message is read at, None for at once
        self.reading_data = False
        self.buffer = b""
        self.transcript = []

    def line(self):
        while b"\n" not in self.buffer:
            if self.reading_data and self.data_rate:
                time.sleep(0.125)
                chunk = self.conn.recv(self.data_rate // 8)
            else:
                chunk = self.conn.recv(65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\n", 1)
        return text.rstrip(b"\r").decode("latin-1")

    def command(self):
        text = self.line()
        self.transcript.append(text)
        return text

    def send(self, data):
        if not self.bytewise:
            self.conn.sendall(data)
            return
        for i in range(len(data)):
            self.conn.sendall(data[i : i + 1])
            time.sleep(0.002)

    def data(self):
        self.reading_data = True
        lines = []
        while True:
            text = self.line()
            if text == ".":
                break
            lines.append(text)
        self.reading_data = False
        self.transcript.append(f"<data {len(lines)} lines>")
        self.transcript.extend("D: " + text for text in lines)


# What a step may do instead of its positive reply.


def reply(*chunks, pause=0.3):
    """A positive reply in pieces, a pause between them: the dialogue goes on."""

    def act(session):
        for i, chunk in enumerate(chunks):
            if i:
                time.sleep(pause)
            session.send(chunk)

    return act


def refuse(text):
    def act(session):
        session.send(text)
        raise Stop

    return act


def silence(session):
    raise Stop


def accept_and_close(session):
    session.send(POSITIVE["end"])
    session.conn.shutdown(socket.SHUT_RDWR)
    session.conn.close()
    raise EOFError


def drop_in_data(session):
    session.send(POSITIVE["data"])
    session.line()
    session.conn.shutdown(socket.SHUT_RDWR)
    session.conn.close()
    raise EOFError


def flood(head, unit, total):
    """`head`, then `unit` again and again up to `total` bytes or until the client goes."""

    def act(session):
        session.conn.sendall(head)
        block = unit * max(1, 65536 // len(unit))
        sent = 0
        while sent < total:
            session.conn.sendall(block)
            sent += len(block)
        raise Stop

    return act


def trickle(text, pause):
    """A positive reply one byte at a time, `pause` seconds apart."""

    def act(session):
        for i in range(len(text)):
            session.conn.sendall(text[i : i + 1])
            time.sleep(pause)

    return act


MIB = 1 << 20
SCENARIOS = {
    "ok": {},
    "multiline_greeting": {"greeting": reply(b"220-first\r\n220-second\r\n", b"220 ready\r\n")},
    "split_reply": {"helo": reply(b"25", b"0 hello\r\n")},
    "bytewise": {"bytewise": True},
    "greeting554": {"greeting": refuse(b"554 no service here\r\n")},
    "greeting421_bytewise": {"bytewise": True, "greeting": refuse(b"421 busy, try later\r\n")},
    "helo501_multiline": {"helo": refuse(b"501-who are you\r\n501-really\r\n501 no\r\n")},
    "mail553": {"mail": refuse(b"553 sender refused\r\n")},
    "mail451_bytewise": {"bytewise": True, "mail": refuse(b"451 local error\r\n")},
    "rcpt550second": {"rcpt2": refuse(b"550 no such user\r\n")},
    "rcpt452": {"rcpt1": refuse(b"452 too many recipients\r\n")},
    "data503": {"data": refuse(b"503 no valid recipients\r\n")},
    "end552_multiline": {"end": refuse(b"552-too big\r\n552 really\r\n")},
    "drop_in_data": {"data": drop_in_data},
    "accept_and_close": {"end": accept_and_close},
    "silent": {"greeting": silence},
    "silent_after_data": {"end": silence},
    "trickle_greeting": {"greeting": trickle(b"220-" + b"s" * 76 + b"\r\n220 ready\r\n", 0.25)},
    "flood_without_line_feed": {"greeting": flood(b"220-", b"x", 64 * MIB)},
    "flood_of_lines": {"greeting": flood(b"", b"220-flood\r\n", 64 * MIB)},
    "slow_reader": {"data_rate": 128 * 1024},
    "reader_2mib": {"data_rate": 2 * MIB},
    "garbage_helo": {"helo": refuse(b"\x80\x81\xfe\x00garbage\r\n")},
    # Servers that speak EHLO: the command after it comes in MAIL's place.
    "ehlo_without_starttls": {"helo": reply(b"250-hello\r\n250-AUTH PLAIN LOGIN\r\n250 SIZE 1000\r\n")},
    "ehlo_without_auth": {"helo": reply(b"250-hello\r\n250-AUTH CRAM-MD5 XOAUTH2\r\n250 8BITMIME\r\n")},
    "ehlo502": {"helo": refuse(b"502 command not implemented\r\n")},
    "starttls454": {"helo": reply(b"250-hello\r\n250 STARTTLS\r\n"), "mail": refuse(b"454 TLS not available\r\n")},
    "starttls_then_silence": {"helo": reply(b"250-hello\r\n250 STARTTLS\r\n"), "mail": refuse(b"220 go ahead\r\n")},
}

scenario = SCENARIOS[sys.argv[1]]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print("PORT", server.getsockname()[1], flush=True)
conn, _ = server.accept()
server.close()
conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
session = Session(conn, scenario.get("bytewise", False), scenario.get("data_rate"))


def step(name, positive):
    scenario.get(name, lambda s: s.send(positive))(session)


try:
    try:
        step("greeting", POSITIVE["greeting"])
        session.command()
        step("helo", POSITIVE["helo"])
        session.command()
        step("mail", POSITIVE["mail"])
        rcpt = 0
        while True:
            text = session.command()
            if not text.startswith("RCPT TO:"):
                break
            rcpt += 1
            step(f"rcpt{rcpt}", POSITIVE["rcpt"])
        if text == "DATA":
            step("data", POSITIVE["data"])
            session.data()
            step("end", POSITIVE["end"])
    except Stop:
        pass
    while True:
        session.command()
except (EOFError, OSError):
    pass
for text in session.transcript:
    print(text if text.startswith("D: ") else "C: " + text)
