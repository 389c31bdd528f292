#!/usr/bin/env python3
"""Draws the images of the share targets: the share panel's four icons (50 points), the links
screen's four tiles (53 points) and the share logo sent as the thumbnail of a shared link (60
points, opaque, well under Natter's 32,768-byte thumbnail as JPEG), as PNG files at twice their
size in points. Run from this folder; the files are kept in the repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The home artwork's module draws nothing when imported and brings the glyphs and colours with it.
import make_home_artwork as home  # noqa: E402


def moments(u, v):
    # An aperture: a ring with six blades.
    r = math.hypot(u - 0.5, v - 0.5)
    if abs(r - 0.3) <= 0.05:
        return True
    angle = math.atan2(v - 0.5, u - 0.5)
    return r <= 0.26 and (angle * 3 / math.pi) % 1 < 0.18


def bubbles(u, v):
    # Two speech bubbles.
    big = math.hypot((u - 0.42) / 0.3, (v - 0.42) / 0.22) <= 1
    small = math.hypot((u - 0.64) / 0.22, (v - 0.62) / 0.16) <= 1
    tail = 0.25 <= u <= 0.35 and 0.58 <= v <= 0.75 and u - 0.25 >= (v - 0.58) * 0.6
    return big or small or tail


def orchard(u, v):
    # A round tree on a trunk.
    crown = math.hypot(u - 0.5, v - 0.4) <= 0.25
    trunk = abs(u - 0.5) <= 0.05 and 0.55 <= v <= 0.82
    return crown or trunk


TARGETS = [
    ("friend_icon", moments, home.GREEN),
    ("natter_icon", bubbles, home.TEAL),
    ("kwspace_icon", orchard, home.GOLD),
    ("kw_icon", home.person, home.BLUE),
]


def logo(x, y):
    # 120 x 120: the brand red with a white bag, no transparency (JPEG keeps none).
    u, v = x / 120.0, y / 120.0
    return home.WHITE if home.bag(u, v) else home.RED


if __name__ == "__main__":
    os.chdir(HERE)
    for name, glyph, colour in TARGETS:
        home.write_png(f"share_{name}@2x.png", 100, 100, home.tile_icon(glyph, colour, 100))
        home.write_png(f"{name}@2x.png", 106, 106, home.tile_icon(glyph, colour, 106))
    home.write_png("share_logo@2x.png", 120, 120, logo)
