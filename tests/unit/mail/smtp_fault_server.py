"""A one-connection SMTP server on 127.0.0.1 that misbehaves on purpose.

Usage: smtp_fault_server.py SCENARIO. Prints "PORT n" once listening; when the client has
gone, prints every line the client sent, each prefixed with "C: " (the message data as one
"C: <data n bytes>" line followed by "D: " lines).
"""
import socket
import sys
import time

scenario = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print("PORT", server.getsockname()[1], flush=True)
conn, _ = server.accept()
server.close()
buffer = b""
transcript = []


def line():
    global buffer
    while b"\n" not in buffer:
        chunk = conn.recv(65536)
        if not chunk:
            raise EOFError
        buffer += chunk
    text, buffer = buffer.split(b"\n", 1)
    return text.rstrip(b"\r").decode("latin-1")


def command():
    text = line()
    transcript.append(text)
    return text


def reply(*chunks):
    for i, chunk in enumerate(chunks):
        if i:
            time.sleep(0.3)
        conn.sendall(chunk)


def data():
    lines = []
    while True:
        text = line()
        if text == ".":
            break
        lines.append(text)
    transcript.append(f"<data {len(lines)} lines>")
    transcript.extend("D: " + text for text in lines)


try:
    if scenario == "greeting554":
        reply(b"554 no service here\r\n")
    elif scenario == "silent":
        pass
    else:
        if scenario == "multiline_greeting":
            reply(b"220-first\r\n220-second\r\n", b"220 ready\r\n")
        else:
            reply(b"220 ready\r\n")
        command()
        if scenario == "split_reply":
            reply(b"25", b"0 hello\r\n")
        else:
            reply(b"250 hello\r\n")
        command()
        if scenario == "mail553":
            reply(b"553 sender refused\r\n")
        else:
            reply(b"250 sender ok\r\n")
            rcpt = 0
            while True:
                text = command()
                if not text.startswith("RCPT TO:"):
                    break
                rcpt += 1
                if scenario == "rcpt550second" and rcpt == 2:
                    reply(b"550 no such user\r\n")
                else:
                    reply(b"250 recipient ok\r\n")
            if text == "DATA" and scenario == "data503":
                reply(b"503 no valid recipients\r\n")
            elif text == "DATA":
                reply(b"354 go ahead\r\n")
                if scenario == "drop_in_data":
                    line()
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    raise EOFError
                data()
                reply(b"250 queued\r\n")
    while True:
        command()
except (EOFError, OSError):
    pass
for text in transcript:
    print(text if text.startswith("D: ") else "C: " + text)
