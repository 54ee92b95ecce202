#!/usr/bin/python3
"""A reliable-UDP peer of the socket tests, with a seal of its own.

Binds 127.0.0.1 on a port the kernel picks and prints it. A datagram that starts with "CMD " is a
command from the test (from any port); every other datagram is printed as
"rx <source port> <type> <sequence> <crc ok|bad> <body hex>", where an acknowledgement's body is
the numbers it lists ("ack 1,2,3"). Commands, each answered with "done":
  data PORT SEQ HEX         a data packet
  corrupt PORT SEQ HEX      a data packet with one payload bit flipped after sealing
  unsequenced PORT HEX      a type-0 packet
  typed PORT TYPE SEQ HEX   a sealed packet of any type
  short PORT HEX            these bytes, unsealed
  ack PORT SEQ N1,N2,...    an acknowledgement listing the numbers
  autoack on|off            acknowledge every data packet received at once, from now on
  drop N                    neither print nor acknowledge the next N datagrams
"""
import socket
import struct
import sys
import zlib


def seal(body):
    # The runtime's CRC-32 keeps the register as it is; zlib inverts it at the end.
    return struct.pack("<I", zlib.crc32(body) ^ 0xFFFFFFFF) + body


def packet(kind, sequence, payload):
    return seal(struct.pack("<B3xI", kind, sequence) + payload)


def main():
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    print(peer.getsockname()[1], flush=True)
    autoack = False
    dropping = 0
    own_sequence = 1000000
    while True:
        data, source = peer.recvfrom(70000)
        if data.startswith(b"CMD "):
            words = data[4:].decode().split()
            verb, args = words[0], words[1:]
            if verb == "drop":
                dropping = int(args[0])
            elif verb == "autoack":
                autoack = args[0] == "on"
            else:
                to = ("127.0.0.1", int(args[0]))
                if verb == "data":
                    peer.sendto(packet(1, int(args[1]), bytes.fromhex(args[2] if len(args) > 2 else "")), to)
                elif verb == "corrupt":
                    sealed = bytearray(packet(1, int(args[1]), bytes.fromhex(args[2])))
                    sealed[-1] ^= 0x10
                    peer.sendto(bytes(sealed), to)
                elif verb == "unsequenced":
                    peer.sendto(seal(struct.pack("<B3x", 0) + bytes.fromhex(args[1])), to)
                elif verb == "typed":
                    peer.sendto(packet(int(args[1]), int(args[2]), bytes.fromhex(args[3])), to)
                elif verb == "short":
                    peer.sendto(bytes.fromhex(args[1]), to)
                elif verb == "ack":
                    numbers = [int(n) for n in args[2].split(",")] if len(args) > 2 else []
                    peer.sendto(packet(2, int(args[1]), struct.pack("<%dI" % len(numbers), *numbers)), to)
            print("done", flush=True)
            continue
        if dropping > 0:
            dropping -= 1
            continue
        ok = len(data) >= 8 and struct.unpack("<I", data[:4])[0] == zlib.crc32(data[4:]) ^ 0xFFFFFFFF
        kind = data[4] if len(data) > 4 else -1
        sequence = struct.unpack("<I", data[8:12])[0] if len(data) >= 12 else -1
        body = data[12:]
        if kind == 2:
            listed = struct.unpack("<%dI" % (len(body) // 4), body[: len(body) // 4 * 4])
            shown = "ack " + ",".join(str(n) for n in listed)
        else:
            shown = body.hex() if kind == 1 else data[8:].hex()
        print("rx", source[1], kind, sequence, "ok" if ok else "bad", shown, flush=True)
        if autoack and ok and kind == 1:
            own_sequence += 1
            peer.sendto(packet(2, own_sequence, struct.pack("<I", sequence)), source)


main()
