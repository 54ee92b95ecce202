#!/usr/bin/python3
"""A stand-in for the online challenge service, for the game's client tests.

Serves HTTPS on 127.0.0.1 (a free port, printed first as one line) with the certificate and key
given. Every request is written to standard output as one JSON line:
{"method", "path" (with its query), "headers" (names lower-cased), "body"}; it is answered with the
next canned reply of the command line (--reply STATUS BODY, in order), then 200 "{}". The peer
ends by itself after LIFETIME seconds.

    service_standin.py CERT KEY [--reply STATUS BODY]...
"""
import http.server
import json
import ssl
import sys
import threading

LIFETIME = 120


def main():
    cert, key = sys.argv[1], sys.argv[2]
    replies = []
    rest = sys.argv[3:]
    while len(rest) >= 3 and rest[0] == "--reply":
        replies.append((int(rest[1]), rest[2].encode()))
        rest = rest[3:]
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def serve(self):
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length) if length > 0 else b""
            record = {
                "method": self.command,
                "path": self.path,
                "headers": {name.lower(): value for name, value in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            }
            with lock:
                status, reply = replies.pop(0) if replies else (200, b"{}")
                sys.stdout.write(json.dumps(record) + "\n")
                sys.stdout.flush()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(reply)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(reply)
            self.close_connection = True

        do_GET = serve
        do_POST = serve

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    threading.Timer(LIFETIME, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
