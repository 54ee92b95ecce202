#!/usr/bin/python3
"""A TCP peer of the socket tests that never accepts: its backlog of 0 is filled by its own
connections first, so the kernel drops the next client's handshake and that connect hangs until
the client gives up. Binds 127.0.0.1 on a port the kernel picks and prints it once the queue is
full.
"""
import select
import socket
import sys
import time


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    held = []
    for _ in range(16):
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setblocking(False)
        client.connect_ex(("127.0.0.1", port))
        held.append(client)
        poller = select.poll()
        poller.register(client, select.POLLOUT)
        if not poller.poll(500):
            break  # this one hangs: the queue is full
    else:
        sys.exit("the accept queue never filled")
    print(port, flush=True)
    time.sleep(3600)


main()
