#!/usr/bin/env python3
"""Draws the application's small interface images (tab icons, back indicator, banner icon) as
PNG files at twice their size in points. Run from this folder; the files are kept in the
repository, so the build does not need Python."""
import math
import struct
import zlib

GREY = (129, 129, 129, 255)
RED = (232, 76, 61, 255)
WHITE = (255, 255, 255, 255)


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


def icon(shape, colour):
    def pixel(x, y):
        return colour if shape(x / 50.0, y / 50.0) else (0, 0, 0, 0)
    return pixel


def home(u, v):
    roof = v >= 0.12 and v <= 0.5 and abs(u - 0.5) <= (v - 0.12) * 1.1
    walls = 0.22 <= u <= 0.78 and 0.45 <= v <= 0.88
    door = 0.42 <= u <= 0.58 and 0.62 <= v <= 0.88
    return (roof or walls) and not door


def street(u, v):
    cells = [(0.12, 0.12), (0.54, 0.12), (0.12, 0.54), (0.54, 0.54)]
    return any(cu <= u <= cu + 0.34 and cv <= v <= cv + 0.34 for cu, cv in cells)


def message(u, v):
    bubble = 0.1 <= u <= 0.9 and 0.16 <= v <= 0.7
    tail = 0.25 <= u <= 0.45 and 0.7 <= v <= 0.88 and (u - 0.25) >= (v - 0.7)
    lines = bubble and (abs(v - 0.34) < 0.03 or abs(v - 0.5) < 0.03) and 0.22 <= u <= 0.78
    return (bubble or tail) and not lines


def mine(u, v):
    head = math.hypot(u - 0.5, v - 0.32) <= 0.18
    body = math.hypot((u - 0.5) / 0.36, (v - 0.92) / 0.4) <= 1 and v <= 0.88
    return head or body


def chevron(u, v):
    # 24 x 42 pixels: a "<" drawn as two thick strokes.
    return abs(u - 0.15 - abs(v - 0.5) * 1.2) <= 0.16 and 0.08 <= v <= 0.92


TABS = {"home": home, "qhstreet": street, "message": message, "mine": mine}
SUFFIX = {"home": ("_up_button", "_down_button"), "qhstreet": ("_up", "_down"),
          "message": ("_up_button", "_down_button"), "mine": ("_up_button", "_down_button")}

for name, shape in TABS.items():
    up, down = SUFFIX[name]
    write_png(f"{name}{up}@2x.png", 50, 50, icon(shape, GREY))
    write_png(f"{name}{down}@2x.png", 50, 50, icon(shape, RED))

for name, colour in (("left_up_button", WHITE), ("left_down_button", (255, 255, 255, 160))):
    write_png(f"{name}@2x.png", 24, 42, lambda x, y, c=colour: c if chevron(x / 24.0, y / 42.0) else (0, 0, 0, 0))


def banner(x, y):
    inside = math.hypot(x - 20, y - 20) <= 19
    return (RED if not message((x - 4) / 32.0, (y - 4) / 32.0) else WHITE) if inside else (0, 0, 0, 0)


write_png("message_icon@2x.png", 40, 40, banner)
