#!/usr/bin/python3
"""A WebSocket server of the client tests:

  ws_server.py MODE [ARGS] [--tls CERT KEY]

Binds 127.0.0.1 on a port the kernel picks and prints it, then what it sees, one line each.
  echo          the websockets library's asyncio server: prints "open <path>" for each connection
                and echoes every message as it came ("got text N" / "got binary N" first). The
                texts "fragments", "ping" and "close CODE" instead make it send the text "abcdef"
                in the three fragments "ab" "cd" "ef", ping with "xyz" ("pong" once answered), or
                close with CODE. When a connection ends it prints "closed <code the client sent>".
  Raw modes, a peer of plain sockets that reads the request and prints "request <hex>":
  split         answers with the right response in three writes 0.2 s apart, a text frame "hi"
                in the same write as the response's end
  wrong-accept  answers 101 with a wrong Sec-WebSocket-Accept value
  status400     answers "HTTP/1.1 400 Bad Request"
  endless       answers "HTTP/1.1 101" and header lines that never end
  frames HEX    answers with the right response followed by the bytes HEX, then prints one line
                of hex per read of what the client sends
  stall         answers with the right response, then never reads again
  reset         answers with the right response, then resets the connection
  silent        accepts and never answers (nor reads), with or without --tls
"""
import asyncio
import base64
import hashlib
import socket
import ssl
import struct
import sys
import threading
import time

from peer_output import record, say

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def tls_context(args):
    if "--tls" not in args:
        return None
    at = args.index("--tls")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args[at + 1], args[at + 2])
    del args[at:at + 3]
    return context


async def echo(ws, path=None):
    say("open " + (path if path is not None else ws.path))
    try:
        async for message in ws:
            if message == "fragments":
                await ws.send(["ab", "cd", "ef"])
            elif message == "ping":
                waiter = await ws.ping(b"xyz")
                await asyncio.wait_for(waiter, 20)
                say("pong")
            elif isinstance(message, str) and message.startswith("close "):
                await ws.close(int(message[6:]))
            else:
                say(("got text %d" if isinstance(message, str) else "got binary %d") % len(message))
                await ws.send(message)
    except Exception:
        pass
    await ws.wait_closed()
    say("closed %s" % ws.close_code)


async def serve_echo(context):
    import websockets
    async with websockets.serve(echo, "127.0.0.1", 0, ssl=context, max_size=64 * 1024 * 1024,
                                ping_interval=None, close_timeout=5) as server:
        say(str(server.sockets[0].getsockname()[1]))
        await asyncio.Future()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(65536)
        if not part:
            return None
        data += part
    say("request " + data.hex())
    return data


def accept_for(request):
    for line in request.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            return base64.b64encode(hashlib.sha1(value.strip() + GUID).digest())
    return b""


def response(accept):
    return (b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            b"sec-websocket-accept: " + accept + b"\r\n\r\n")


def serve_raw(conn, mode, args):
    if mode == "silent":
        say("open")
        time.sleep(3600)
        return
    request = read_request(conn)
    if request is None:
        return
    good = response(accept_for(request))
    if mode == "split":
        for piece in (good[:5], good[5:40], good[40:] + b"\x81\x02hi"):
            conn.sendall(piece)
            time.sleep(0.2)
    elif mode == "wrong-accept":
        conn.sendall(response(base64.b64encode(b"x" * 20)))
    elif mode == "status400":
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
    elif mode == "endless":
        conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\n")
        for i in range(2000):
            conn.sendall(b"X-Filler-%d: %s\r\n" % (i, b"f" * 20))
    elif mode == "frames":
        conn.sendall(good + bytes.fromhex(args[0]))
        record(conn)
        return
    elif mode == "stall":
        conn.sendall(good)
    elif mode == "reset":
        conn.sendall(good)
        time.sleep(0.2)
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        conn.close()
        say("reset")
        return
    time.sleep(3600)


def main():
    args = sys.argv[1:]
    context = tls_context(args)
    mode = args[0]
    if mode == "echo":
        asyncio.run(serve_echo(context))
        return
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if mode == "stall":
        # Small buffers, so a client that keeps sending fills them soon.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    say(str(listener.getsockname()[1]))
    while True:
        conn, _ = listener.accept()
        if context and mode != "silent":
            conn = context.wrap_socket(conn, server_side=True)
        threading.Thread(target=serve_raw, args=(conn, mode, args[1:]), daemon=True).start()


main()
