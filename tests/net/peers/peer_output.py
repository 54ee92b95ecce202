"""What the socket tests' TCP peers share: one printed line at a time from any thread, and the
recording of what a connection sends."""
import sys
import threading

_LOCK = threading.Lock()


def say(text):
    with _LOCK:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


def record(conn):
    """Prints one line of hex per read until the client goes, then "closed"."""
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            break
        if not data:
            break
        say(data.hex())
    conn.close()
    say("closed")
