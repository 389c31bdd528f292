#!/usr/bin/env python3
"""Draws the messages tab's images: the title image laid on the navigation bar ("topbg_msg") and
the row placeholders of the four notice kinds (notice, broadcast message, sale, dynamic news), as
PNG files at twice their size in points. Run from this folder; the files are kept in the
repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The login artwork's module draws nothing when imported and brings the shared PNG writer and
# colours with it.
import make_login_artwork as login  # noqa: E402

write_png, RED, WHITE, CLEAR = login.write_png, login.RED, login.WHITE, login.CLEAR


def title_banner(x, y):
    # 400 x 88 (200 by 44 points), on the red bar: a speech bubble with three dots, between two
    # thin lines that fade towards the ends.
    cx, cy = 200, 40
    bubble = math.hypot((x - cx) / 34.0, (y - cy) / 24.0) <= 1
    tail = 0 <= (y - 56) <= 14 and abs(x - (cx - 14) + (y - 56) * 0.6) <= (14 - (y - 56)) * 0.5
    dots = any(math.hypot(x - (cx + dx), y - cy) <= 4.5 for dx in (-14, 0, 14))
    if (bubble or tail) and not dots:
        return WHITE
    if abs(y - 44) <= 1 and 40 <= abs(x - cx) <= 170:
        fade = 1 - (abs(x - cx) - 40) / 130.0
        return (255, 255, 255, int(200 * fade))
    return CLEAR


def rounded(x, y, width, height, radius):
    dx = max(radius - x, 0, x - (width - radius))
    dy = max(radius - y, 0, y - (height - radius))
    return math.hypot(dx, dy) <= radius


def placeholder(tint, glyph):
    # 160 x 130 (80 by 65 points): a tinted rounded card with a white glyph in its middle.
    def pixel(x, y):
        if not rounded(x, y, 160, 130, 12):
            return CLEAR
        if glyph((x - 80) / 40.0, (y - 65) / 40.0):
            return WHITE
        return tint
    return pixel


def megaphone(u, v):
    body = -0.6 <= u <= 0.5 and abs(v) <= 0.2 + (u + 0.6) * 0.45
    mouth = 0.5 <= u <= 0.62 and abs(v) <= 0.7
    handle = -0.35 <= u <= -0.15 and 0.2 <= v <= 0.75
    return body or mouth or handle


def waves(u, v):
    r = math.hypot(u + 0.5, v)
    mast = r <= 0.16
    arcs = any(abs(r - ring) <= 0.08 for ring in (0.45, 0.8, 1.15)) and abs(math.atan2(v, u + 0.5)) <= 0.7
    return mast or arcs


def percent(u, v):
    slash = abs(u + v) <= 0.12 and abs(u - v) <= 1.3
    rings = any(abs(math.hypot(u - cx, v - cy) - 0.22) <= 0.07 for cx, cy in ((-0.45, -0.45), (0.45, 0.45)))
    return slash or rings


def newspaper(u, v):
    frame = abs(u) <= 0.8 and abs(v) <= 0.75 and not (abs(u) <= 0.66 and abs(v) <= 0.61)
    picture = -0.55 <= u <= -0.05 and -0.45 <= v <= 0.0
    lines = any(abs(v - row) <= 0.05 for row in (-0.4, -0.2, 0.0)) and 0.08 <= u <= 0.55
    long_lines = any(abs(v - row) <= 0.05 for row in (0.22, 0.44)) and -0.55 <= u <= 0.55
    return frame or picture or lines or long_lines


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("topbg_msg@2x.png", 400, 88, title_banner)
    write_png("notice_icon@2x.png", 160, 130, placeholder(RED, megaphone))
    write_png("broadcastmessage_icon@2x.png", 160, 130, placeholder((52, 152, 219, 255), waves))
    write_png("sale_icon@2x.png", 160, 130, placeholder((243, 156, 18, 255), percent))
    write_png("dynamic_icon@2x.png", 160, 130, placeholder((39, 174, 96, 255), newspaper))
