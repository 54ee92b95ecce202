#!/usr/bin/python3
"""A UDP peer of the socket tests that records every datagram.

Binds 127.0.0.1 (with --any the IPv4 wildcard, used only inside a private network namespace) on a
port the kernel picks and prints it; then prints "<source port> <hex>" for each datagram.
"""
import socket
import sys


def main():
    address = "0.0.0.0" if "--any" in sys.argv[1:] else "127.0.0.1"
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind((address, 0))
    print(peer.getsockname()[1], flush=True)
    while True:
        data, source = peer.recvfrom(70000)
        print(source[1], data.hex(), flush=True)


main()
