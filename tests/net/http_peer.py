#!/usr/bin/python3
"""The networking tests' local HTTP peer.

Binds 127.0.0.1 on a free port and prints "<port> <silent port>": the second port listens and
never accepts, so a client connects and hears nothing. With --tls CERT KEY every connection of
the first port speaks TLS. Replies by path:

  /bytes/N            N bytes (byte i is i % 251)
  /chunked/N          the same, chunked
  /status/CODE        that status, no body
  /hex/HEX            the bytes written in hexadecimal (a small image, say)
  /repeated           two interim 100 responses, then repeated headers
  /echo               the request line, the header lines, an empty line and the body
  /silent             reads the request, never answers
  /stall              headers and 10 of 1000 bytes, then nothing
  /trickle/N/MS       N bytes, one every MS milliseconds
  /raw/NAME           a malformed reply, then the connection closes

Every reply carries X-Seq, the number of requests the peer has seen so far.
"""
import http.server
import itertools
import socket
import ssl
import sys
import threading
import time

SEQ = itertools.count(1)
SEQ_LOCK = threading.Lock()
HOLD_SECONDS = 120

RAW = {
    "bad-chunk": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nabc\r\n0\r\n\r\n",
    "short-body": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789",
    "not-http": b"garbage that is no reply at all\r\n\r\n",
    "huge-length": b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc",
    "no-colon": b"HTTP/1.1 200 OK\r\nNoSeparator\r\nContent-Length: 2\r\n\r\nok",
    "odd-headers": b"HTTP/1.1 200 OK\r\n: empty-key\r\nK:v\r\nX-Long: " + b"v" * 90000 + b"\r\n"
                   b"Content-Length: 2\r\n\r\nok",
    "nul-header": b"HTTP/1.1 200 OK\r\nNul: a\x00b\r\nContent-Length: 2\r\n\r\nok",
    "bad-status": b"HTTP/1.1 9999999999999 Huge\r\nContent-Length: 0\r\n\r\n",
    "huge-chunk": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\nabc",
}


CYCLE = bytes(range(251))


def pattern(n):
    return (CYCLE * (n // 251 + 1))[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.settimeout(10)
            try:
                self.connection.do_handshake()
            except (ssl.SSLError, OSError):
                self.close_connection = True
                raise ConnectionAbortedError
            self.connection.settimeout(None)

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, OSError):
            pass

    def seq(self):
        with SEQ_LOCK:
            return next(SEQ)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def reply(self, code, body, headers=()):
        self.send_response(code)
        self.send_header("X-Seq", str(self.seq()))
        for name, value in headers:
            self.send_header(name, value)
        if code not in (204, 304) and code >= 200:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def hold(self):
        """Keeps the connection open until the client goes or the hold time passes."""
        self.close_connection = True
        self.connection.settimeout(HOLD_SECONDS)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def serve(self):
        body = self.read_body()
        parts = self.path.split("?")[0].strip("/").split("/")
        kind = parts[0]
        if kind == "bytes":
            self.reply(200, pattern(int(parts[1])))
        elif kind == "chunked":
            data = pattern(int(parts[1]))
            self.send_response(200)
            self.send_header("X-Seq", str(self.seq()))
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(data), 1000):
                piece = data[start:start + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        elif kind == "status":
            self.reply(int(parts[1]), b"")
        elif kind == "hex":
            self.reply(200, bytes.fromhex(parts[1]))
        elif kind == "repeated":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.write(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n")
            self.reply(200, b"ok", [("X-Twice", "first"), ("X-Twice", "second"),
                                    ("Set-Cookie", "a=1"), ("Set-Cookie", "b=2")])
        elif kind == "echo":
            lines = [self.requestline] + ["%s: %s" % item for item in self.headers.items()]
            text = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
            self.reply(200, text + body)
        elif kind == "silent":
            self.hold()
        elif kind == "stall":
            self.send_response(200)
            self.send_header("X-Seq", str(self.seq()))
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(pattern(10))
            self.wfile.flush()
            self.hold()
        elif kind == "trickle":
            count, pause = int(parts[1]), int(parts[2]) / 1000.0
            self.send_response(200)
            self.send_header("X-Seq", str(self.seq()))
            self.send_header("Content-Length", str(count))
            self.end_headers()
            self.wfile.flush()
            for byte in pattern(count):
                time.sleep(pause)
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
        elif kind == "raw":
            self.seq()
            self.wfile.write(RAW[parts[1]])
            self.wfile.flush()
            self.close_connection = True
        else:
            self.reply(404, b"no such path")

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = serve


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(64)
    print(server.server_address[1], silent.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
