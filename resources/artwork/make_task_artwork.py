#!/usr/bin/env python3
"""Draws the icons of the delivery and pickup screens, as PNG files at twice their size in points:
the place marker before an address, the tick on "完成送货", the cross on "拒收", the arrow at the
end of a pickup row and the check mark of the pickup detail's papers. Run from this folder; the
files are kept in the repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The home artwork's module draws nothing when imported and brings the writer and colours with it.
import make_home_artwork as home  # noqa: E402

GREY = (190, 190, 190, 255)


def near_segment(u, v, a, b, width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - (ax + t * dx), v - (ay + t * dy)) <= width


def position_icon(x, y):
    # 22 x 36: a grey map pin with a round hole.
    u, v = x / 22.0, y / 36.0
    cx, cy, r = 0.5, 0.32, 0.46
    d = math.hypot((u - cx), (v - cy) * 36 / 22)
    if d <= 0.16:
        return home.CLEAR
    if d <= r:
        return GREY
    # The point below the head narrows to the bottom.
    if cy < v <= 0.98 and abs(u - 0.5) <= 0.42 * (0.98 - v) / (0.98 - cy):
        return GREY
    return home.CLEAR


def tick(colour, size, width):
    def pixel(x, y):
        u, v = x / size[0], y / size[1]
        on = near_segment(u, v, (0.12, 0.55), (0.4, 0.82), width) or near_segment(u, v, (0.4, 0.82), (0.9, 0.2), width)
        return colour if on else home.CLEAR
    return pixel


def cross(x, y):
    # 28 x 28: a red cross.
    u, v = x / 28.0, y / 28.0
    on = near_segment(u, v, (0.2, 0.2), (0.8, 0.8), 0.08) or near_segment(u, v, (0.8, 0.2), (0.2, 0.8), 0.08)
    return home.RED if on else home.CLEAR


def right_arrow(x, y):
    # 14 x 40: a grey chevron pointing right, drawn in pixels.
    on = near_segment(x + 0.5, y + 0.5, (2, 8), (11, 20), 1.6) or near_segment(x + 0.5, y + 0.5, (11, 20), (2, 32), 1.6)
    return GREY if on else home.CLEAR


if __name__ == "__main__":
    os.chdir(HERE)
    home.write_png("position_icon@2x.png", 22, 36, position_icon)
    home.write_png("right_icon@2x.png", 28, 28, tick(home.RED, (28.0, 28.0), 0.08))
    home.write_png("refuse_icon@2x.png", 28, 28, cross)
    home.write_png("right_pickup_icon@2x.png", 14, 40, right_arrow)
    home.write_png("hook_icon@2x.png", 30, 26, tick(home.RED, (30.0, 26.0), 0.09))
