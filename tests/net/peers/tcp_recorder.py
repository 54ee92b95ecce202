#!/usr/bin/python3
"""A TCP peer of the socket tests that records what its clients send.

Binds 127.0.0.1 on a port the kernel picks and prints it. For each connection it prints "open",
then one line of hex per read, then "closed" when the client goes.
  --close     closes each connection at once after accepting it (a peer that has gone)
  --no-read   accepts and never reads (a peer that stopped reading)
"""
import socket
import sys
import threading
import time

from peer_output import record, say


def serve(conn, mode):
    say("open")
    if mode == "--close":
        conn.close()
        say("closed")
        return
    if mode == "--no-read":
        time.sleep(3600)
        return
    record(conn)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if mode == "--no-read":
        # Small buffers, so a client that keeps sending fills them soon.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    say(str(listener.getsockname()[1]))
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode), daemon=True).start()


main()
