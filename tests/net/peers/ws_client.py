#!/usr/bin/python3
"""A WebSocket client of the server tests, driven by the websockets library's asyncio client:

  ws_client.py PORT MODE [ARGS]

It prints its process id first (the runtime's server must be serviced before the connection can
open, so there is no port to wait for), then "open" once the upgrade has gone through (or
"refused <reason>"), then what it sees, one line each:
  messages    sends the text "hi", the bytes 01 02 03, a binary message in the three fragments
              "ab" "cd" "ef" and a ping with "abc" ("pong" when it is answered), then prints the
              next three messages as "text <hex>" or "binary <hex>", closes with 1000 and prints
              "closed <the code the server sent back>"
  handshake   REPLY_HEX: prints the greeting message as "greeting <hex>", sends the reply, prints
              the answer as "answer <hex>", sends the text "after" and waits for the server
  large       sends a binary message of 20 MiB in fragments of 1 MiB, then "dropped" when the
              server closes the connection
  hold        keeps the connection open
"""
import asyncio
import os
import sys

import websockets


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def kind(message):
    return ("text " + message.encode().hex()) if isinstance(message, str) else ("binary " + message.hex())


async def run(port, mode, args):
    try:
        ws = await websockets.connect("ws://127.0.0.1:%d/" % port, max_size=64 * 1024 * 1024,
                                      open_timeout=20, close_timeout=2, ping_interval=None)
    except Exception as error:  # the library refuses a bad upgrade answer
        say("refused " + type(error).__name__)
        return
    say("open")
    if mode == "messages":
        await ws.send("hi")
        await ws.send(b"\x01\x02\x03")
        await ws.send([b"ab", b"cd", b"ef"])
        waiter = await ws.ping(b"abc")
        await asyncio.wait_for(waiter, 20)
        say("pong")
        for _ in range(3):
            say(kind(await asyncio.wait_for(ws.recv(), 20)))
        await ws.close(1000)
        say("closed %s" % ws.close_code)
    elif mode == "handshake":
        say("greeting " + (await asyncio.wait_for(ws.recv(), 20)).hex())
        await ws.send(bytes.fromhex(args[0]))
        say("answer " + (await asyncio.wait_for(ws.recv(), 20)).hex())
        await ws.send("after")
        await ws.wait_closed()
    elif mode == "large":
        chunk = b"\x5a" * (1 << 20)
        try:
            await ws.send([chunk] * 20)
            await asyncio.wait_for(ws.wait_closed(), 20)
        except Exception:
            pass
        say("dropped")
    else:
        await ws.wait_closed()
    say("end")


def main():
    say(str(os.getpid()))
    asyncio.run(run(int(sys.argv[1]), sys.argv[2], sys.argv[3:]))


main()
