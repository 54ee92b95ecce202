#!/usr/bin/python3
"""A TCP peer of the socket tests that speaks the server side of the connection handshake, from
the values given on the command line:

  handshake_peer.py GREETING_HEX REPLY_SIG1 REPLY_SIG2 ANSWER_SIG1 ANSWER_SIG2 MODE [AFTER_HEX]

Binds 127.0.0.1 on a port the kernel picks and prints it. Per connection it prints "open", sends
the greeting, reads the 16-byte reply and prints "reply <hex>", checks it ("reply bad" and the
connection closes when it is wrong), sends the 12-byte answer followed, in the same write, by the
bytes AFTER_HEX, then prints one line of hex per read and "closed" at the end. Modes:
  ok               as above
  wrong-greeting   a greeting with its first byte changed
  wrong-answer     the answer with its two signature words swapped
  silent           sends nothing
  close-at-once    closes before the greeting
  close-halfway    closes after the reply, before the answer
"""
import socket
import struct
import sys
import threading
import time

from peer_output import record, say


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            break
        data += part
    return data


def serve(conn, args):
    greeting = bytes.fromhex(args[0])
    reply_sig1, reply_sig2, answer_sig1, answer_sig2 = (int(a, 0) for a in args[1:5])
    mode = args[5]
    after = bytes.fromhex(args[6]) if len(args) > 6 else b""
    conn.settimeout(60)
    say("open")
    if mode == "silent":
        time.sleep(3600)
        return
    if mode == "close-at-once":
        conn.close()
        say("closed")
        return
    if mode == "wrong-greeting":
        greeting = bytes([greeting[0] ^ 0x20]) + greeting[1:]
    conn.sendall(greeting)
    reply = read_exactly(conn, 16)
    say("reply " + reply.hex())
    if reply != struct.pack("<IIII", reply_sig1, reply_sig2, 16, 0):
        say("reply bad")
        conn.close()
        return
    if mode == "close-halfway":
        conn.close()
        say("closed")
        return
    if mode == "wrong-answer":
        answer_sig1, answer_sig2 = answer_sig2, answer_sig1
    conn.sendall(struct.pack("<III", answer_sig1, answer_sig2, 12) + after)
    record(conn)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    say(str(listener.getsockname()[1]))
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, sys.argv[1:]), daemon=True).start()


main()
