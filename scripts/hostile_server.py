#!/usr/bin/python3
"""The loopback server of scripts/hostile-runs.sh: one hostile answer per mode.

usage: hostile_server.py MODE PORT_FILE REQUEST_LOG

Serves on 127.0.0.1 at a free port, written to PORT_FILE once it listens,
until it is killed; every request path is appended to REQUEST_LOG. Modes:
  nested5000, nested24, nested4000  announcement pages of nested tables
                                    (nested4000 stays under the program's
                                    64 KiB page cap)
  page15mb                          a 15 MB announcement page
  wmsbad, wmsgood                   every map request answered with a WMS
                                    XML exception (status 200) or a PNG tile
  tle404, tle500                    every request answered with that status
  tledrip                           a 200 reply that sends one byte every 20 s
"""
import os
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ANNOUNCEMENT = "/announcements/current.html"


def png(width, height, row):
    """An 8-bit RGB PNG whose every row is row(y), width * 3 bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row(y) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def nested_tables(depth, closed=True):
    page = "<html><body><h2>News</h2>" + "<table><tr><td>" * depth + "deep"
    if closed:
        page += "</td></tr></table>" * depth + "</body></html>"
    return page.encode()


def large_page(size):
    cell = "<table><tr><td>News <b>item</b></td><td><i>more</i></td></tr></table>\n"
    return ("<html><body>" + cell * (size // len(cell) + 1)).encode()[:size]


mode, port_file, request_log = sys.argv[1:4]
pages = {
    "nested5000": lambda: nested_tables(5000),
    "nested24": lambda: nested_tables(24),
    "nested4000": lambda: nested_tables(4000, closed=False),
    "page15mb": lambda: large_page(15 * 1000 * 1000),
}
page = pages[mode]() if mode in pages else None
tile = png(512, 512, lambda y: bytes((x // 2, y // 2, 160)[i % 3] for x in range(512) for i in range(3))) \
    if mode == "wmsgood" else None
wms_exception = (b'<?xml version="1.0" encoding="UTF-8"?>\n<ServiceExceptionReport version="1.1.1">'
                 b'<ServiceException code="LayerNotDefined">unknown layer</ServiceException>'
                 b'</ServiceExceptionReport>\n')
# Kept by any HTTP cache for a day, as a map server's answers are.
cacheable = (("Cache-Control", "public, max-age=86400"), ("Last-Modified", "Tue, 01 Dec 2026 00:00:00 GMT"))
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def drip(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        try:
            for _ in range(100000):
                self.wfile.write(b"1")
                self.wfile.flush()
                time.sleep(20)
        except OSError:
            pass

    def do_GET(self):
        with log_lock, open(request_log, "a") as log:
            log.write(f"{time.time():.3f} {self.path}\n")
        if page is not None and self.path == ANNOUNCEMENT:
            self.answer(200, page, "text/html; charset=utf-8")
        elif mode == "wmsbad":
            self.answer(200, wms_exception, "application/vnd.ogc.se_xml", cacheable)
        elif mode == "wmsgood":
            self.answer(200, tile, "image/png", cacheable)
        elif mode in ("tle404", "tle500"):
            status = int(mode[3:])
            self.answer(status, f"<html><body><h1>{status}</h1>1 2 3</body></html>\n".encode(), "text/html")
        elif mode == "tledrip":
            self.drip()
        else:
            self.answer(404, b"not here\n", "text/plain")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
