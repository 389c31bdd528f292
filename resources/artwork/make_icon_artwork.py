#!/usr/bin/env python3
"""Draws the application icons the phone's Info names ("CFBundleIconFiles"): the promoter
application's Icon.png (57 px) and Icon@2x.png (114 px), a white bag on the brand red that Natter
shows beside the registered application, and Natter's own icon (two speech bubbles on green) at
the same sizes. Run from this folder; the files are kept in the repository."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_home_artwork as home  # noqa: E402
import make_share_artwork as share  # noqa: E402

NATTER_GREEN = (38, 166, 91, 255)


def icon(glyph, background, size):
    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        # Rounded corners, as the home screen masks icons.
        r = 0.18
        cu, cv = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
        if (u - cu) ** 2 + (v - cv) ** 2 > r * r:
            return (0, 0, 0, 0)
        return home.WHITE if glyph(u, v) else background
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    for name, size in (("Icon.png", 57), ("Icon@2x.png", 114)):
        home.write_png(name, size, size, icon(home.bag, home.RED, size))
    for name, size in (("natter_app_icon.png", 57), ("natter_app_icon@2x.png", 114)):
        home.write_png(name, size, size, icon(share.bubbles, NATTER_GREEN, size))
