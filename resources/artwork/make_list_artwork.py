#!/usr/bin/env python3
"""Draws the placeholders of the hot goods list, the activity list and the product street: a
good's picture, an activity's wide picture, the five category banners, a kind tile and the goods
tile's dotted line, as PNG files at twice their size in points. Run from this folder; the files
are kept in the repository."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The home artwork's module draws nothing when imported and brings the glyphs and colours with it.
import make_home_artwork as home  # noqa: E402


def goods_placeholder(x, y):
    # 280 x 280: a pale square with a grey bag.
    u, v = x / 280.0, y / 280.0
    return home.MID_GREY if home.bag(u, v) else home.PALE


def activity_placeholder(x, y):
    # 600 x 220: a pale strip with a grey gift in the middle.
    u, v = (x - 190) / 220.0, y / 220.0
    return home.MID_GREY if 0 <= u <= 1 and home.gift(u, v) else home.PALE


# The five category banners, by position: a colour and a glyph each.
STREET_BANNERS = [
    ("street_love", home.RED, home.gift),
    ("street_live", home.BLUE, home.bolt),
    ("street_farm", home.GREEN, home.grain),
    ("street_clothes", home.PURPLE, home.bag),
    ("street_children", home.ORANGE, home.person),
]


def street_banner(colour, glyph):
    # 620 x 140: a band of the category's colour, its glyph in white on the left.
    def pixel(x, y):
        u, v = (x - 20) / 140.0, y / 140.0
        if 0 <= u <= 1 and glyph(u, v):
            return home.WHITE
        return home.blend(colour, home.WHITE, 0.15 * x / 620.0)
    return pixel


def kind_tile(x, y):
    # 200 x 192: pale, with a grey bag.
    u, v = x / 200.0, y / 192.0
    return home.MID_GREY if home.bag(u, v) else home.PALE


def dotted_line(x, y):
    # 280 x 1: grey dashes of four pixels.
    return home.MID_GREY if (x // 4) % 2 == 0 else home.CLEAR


def period_icon(bars):
    # 70 x 50: a red calendar sheet with `bars` white bars, fewer for a shorter period.
    def pixel(x, y):
        u, v = x / 70.0, y / 50.0
        if not (0.08 <= u <= 0.92 and 0.1 <= v <= 0.95):
            return home.CLEAR
        if v <= 0.3:
            return home.RED
        row = int((v - 0.36) / 0.19)
        inside = 0.2 <= u <= 0.8 and 0 <= row < bars and (v - 0.36) % 0.19 <= 0.09
        return home.WHITE if not inside else home.blend(home.RED, home.WHITE, 0.35)
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    home.write_png("street_defaultitem@2x.png", 280, 280, goods_placeholder)
    home.write_png("default_act_list_img@2x.png", 600, 220, activity_placeholder)
    for name, colour, glyph in STREET_BANNERS:
        home.write_png(f"{name}@2x.png", 620, 140, street_banner(colour, glyph))
    home.write_png("user_icon@2x.png", 200, 192, kind_tile)
    home.write_png("street_dotted_line@2x.png", 280, 1, dotted_line)
    for name, bars in (("week_icon", 1), ("month_icon", 2), ("all_icon", 3)):
        home.write_png(f"{name}@2x.png", 70, 50, period_icon(bars))
