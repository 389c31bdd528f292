#!/usr/bin/env python3
"""Draws the home page's and the more page's images: the user banner's background, the eight
business tiles' icons and the ten icons of the more page, the two section icons, and the
placeholders of a hot good, a promotion tile and the banner, as PNG files at twice their size in
points. Run from this folder; the files are kept in the repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The login artwork's module draws nothing when imported and brings the shared PNG writer and
# colours with it.
import make_login_artwork as login  # noqa: E402

write_png, RED, WHITE, CLEAR = login.write_png, login.RED, login.WHITE, login.CLEAR

# Tile colours, one per business, as the home page's tiles show them.
ORANGE = (245, 142, 48, 255)
BLUE = (64, 150, 230, 255)
GREEN = (76, 180, 110, 255)
GOLD = (232, 178, 40, 255)
PURPLE = (146, 100, 210, 255)
TEAL = (40, 180, 180, 255)
PALE = (238, 238, 238, 255)
MID_GREY = (200, 200, 200, 255)


def blend(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(4))


# Glyphs in the unit square, true where the glyph is drawn.

def coin(u, v):
    ring = abs(math.hypot(u - 0.5, v - 0.5) - 0.3) <= 0.05
    yen_v = (abs((u - 0.5) - (v - 0.32) * 0.7) <= 0.04 or abs((u - 0.5) + (v - 0.32) * 0.7) <= 0.04) and 0.3 <= v <= 0.5
    yen_stem = abs(u - 0.5) <= 0.035 and 0.48 <= v <= 0.7
    yen_bars = 0.38 <= u <= 0.62 and (abs(v - 0.52) <= 0.025 or abs(v - 0.61) <= 0.025)
    return ring or yen_v or yen_stem or yen_bars


def person(u, v):
    head = math.hypot(u - 0.5, v - 0.35) <= 0.13
    body = math.hypot((u - 0.5) / 0.26, (v - 0.78) / 0.24) <= 1 and v <= 0.72
    return head or body


def grain(u, v):
    stem = abs(u - 0.5) <= 0.03 and 0.25 <= v <= 0.8
    seeds = any(math.hypot((u - 0.5 - side * 0.1) / 0.08, (v - cy) / 0.05) <= 1
                for side in (-1, 1) for cy in (0.32, 0.45, 0.58))
    top = math.hypot((u - 0.5) / 0.06, (v - 0.22) / 0.08) <= 1
    return stem or seeds or top


def wallet(u, v):
    body = 0.22 <= u <= 0.78 and 0.32 <= v <= 0.72
    hollow = 0.27 <= u <= 0.73 and 0.37 <= v <= 0.67
    clasp = 0.56 <= u <= 0.78 and 0.46 <= v <= 0.58
    return (body and not hollow) or clasp


def link(u, v):
    # Two chain links along the diagonal.
    x = (u - 0.5) * 0.707 + (v - 0.5) * 0.707
    y = -(u - 0.5) * 0.707 + (v - 0.5) * 0.707

    def ring(cx):
        d = math.hypot((x - cx) / 0.2, y / 0.11)
        return 0.62 <= d <= 1

    return ring(-0.12) or ring(0.12)


def bag(u, v):
    body = 0.25 <= u <= 0.75 and 0.4 <= v <= 0.76
    handle = abs(math.hypot(u - 0.5, v - 0.4) - 0.13) <= 0.035 and v <= 0.4
    return body or handle


def bolt(u, v):
    phone = 0.3 <= u <= 0.7 and 0.2 <= v <= 0.8
    screen = 0.35 <= u <= 0.65 and 0.27 <= v <= 0.68
    flash = screen and (abs((u - 0.5) + (v - 0.47) * 0.6) <= 0.05 and 0.3 <= v <= 0.65)
    return (phone and not screen) or flash


def dots(u, v):
    return any(math.hypot(u - cx, v - cy) <= 0.09 for cx in (0.35, 0.65) for cy in (0.35, 0.65))


def order_list(u, v):
    sheet = 0.27 <= u <= 0.73 and 0.2 <= v <= 0.8
    hollow = 0.32 <= u <= 0.68 and 0.25 <= v <= 0.75
    lines = 0.38 <= u <= 0.62 and any(abs(v - y) <= 0.025 for y in (0.36, 0.48, 0.6))
    return (sheet and not hollow) or lines


def truck(u, v):
    box = 0.15 <= u <= 0.58 and 0.32 <= v <= 0.64
    cab = 0.58 <= u <= 0.82 and 0.42 <= v <= 0.64 and (u - 0.58) <= (v - 0.32) * 2
    wheels = any(math.hypot(u - cx, v - 0.69) <= 0.07 for cx in (0.3, 0.7))
    return box or cab or wheels


def parcel(u, v):
    box = 0.22 <= u <= 0.78 and 0.3 <= v <= 0.75
    hollow = 0.27 <= u <= 0.73 and 0.35 <= v <= 0.7
    tape = abs(u - 0.5) <= 0.03 and 0.3 <= v <= 0.75
    lid = abs(v - 0.42) <= 0.025 and 0.22 <= u <= 0.78
    return (box and not hollow) or tape or lid


def flame(u, v):
    outer = math.hypot((u - 0.5) / 0.3, (v - 0.62) / 0.3) <= 1 or \
        (v < 0.62 and abs(u - 0.5) <= (v - 0.12) * 0.6)
    inner = math.hypot((u - 0.5) / 0.12, (v - 0.7) / 0.14) <= 1
    return outer and not inner


def gift(u, v):
    box = 0.2 <= u <= 0.8 and 0.42 <= v <= 0.82
    lid = 0.15 <= u <= 0.85 and 0.3 <= v <= 0.42
    gap = abs(u - 0.5) <= 0.04
    bow = any(math.hypot((u - cx) / 0.12, (v - 0.22) / 0.08) <= 1 for cx in (0.38, 0.62))
    return ((box or lid) and not gap) or bow


def tile_icon(glyph, colour, size):
    # A disc of the business's colour with the white glyph.
    def pixel(x, y):
        u, v = x / size, y / size
        if math.hypot(u - 0.5, v - 0.5) > 0.48:
            return CLEAR
        return WHITE if glyph(u, v) else colour
    return pixel


def line_icon(glyph, colour, size):
    # The glyph alone in the business's colour, as the more page's grid shows it.
    def pixel(x, y):
        return colour if glyph(x / size, y / size) else CLEAR
    return pixel


def top_background(x, y):
    # 640 x 340: a warm red sky over green fields, a round emblem where the avatar sits.
    u, v = x / 640.0, y / 340.0
    if math.hypot(x - 150, y - 130) <= 62:
        inner = math.hypot(x - 150, y - 130) <= 56
        return blend(WHITE, RED, 0.15) if inner and person((x - 94) / 112.0, (y - 74) / 112.0) else \
            (RED if inner else WHITE)
    hill = v > 0.62 + 0.08 * math.sin(u * 5.5)
    if hill:
        stripe = int((u * 40 + v * 25)) % 2 == 0
        return blend((88, 160, 80, 255), (70, 140, 66, 255), 0.5 if stripe else 0)
    return blend((240, 110, 70, 255), RED, v / 0.7)


def hot_placeholder(x, y):
    # 150 x 150: a pale square with a grey bag.
    u, v = x / 150.0, y / 150.0
    return MID_GREY if bag(u, v) else PALE


def act_placeholder(x, y):
    # 310 x 176: a pale tile with a grey gift.
    u, v = (x - 67) / 176.0, y / 176.0
    return MID_GREY if 0 <= u <= 1 and gift(u, v) else PALE


def banner_placeholder(x, y):
    # 640 x 200: a pale strip with three grey dots in the middle.
    if any(math.hypot(x - cx, y - 100) <= 14 for cx in (280, 320, 360)):
        return MID_GREY
    return PALE


HOME_TILES = [
    ("commission_menu_icon", coin, ORANGE),
    ("customer_menu_icon", person, BLUE),
    ("grainWrit_menu_icon", grain, GREEN),
    ("coffers_menu_icon", wallet, GOLD),
    ("extension_menu_icon", link, PURPLE),
    ("QHmall_icon", bag, RED),
    ("recharge_icon", bolt, TEAL),
    ("moreContent_menu_icon", dots, (150, 150, 150, 255)),
]

MORE_TILES = [
    ("more_commission_icon", coin, ORANGE),
    ("more_customer_icon", person, BLUE),
    ("more_grainWrit_icon", grain, GREEN),
    ("more_vault_icon", wallet, GOLD),
    ("more_extension_icon", link, PURPLE),
    ("more_QHShop_icon", bag, RED),
    ("more_recharge_icon", bolt, TEAL),
    ("more_orderForm_icon", order_list, BLUE),
    ("more_deliverGoods_icon", truck, ORANGE),
    ("more_getGoods_icon", parcel, GREEN),
]


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("top_bg@2x.png", 640, 340, top_background)
    for name, glyph, colour in HOME_TILES:
        write_png(f"{name}@2x.png", 100, 100, tile_icon(glyph, colour, 100.0))
    for name, glyph, colour in MORE_TILES:
        write_png(f"{name}@2x.png", 70, 70, tile_icon(glyph, colour, 70.0))
    write_png("hotsale_icon@2x.png", 40, 40, line_icon(flame, RED, 40.0))
    write_png("Promotion_icon@2x.png", 40, 40, line_icon(gift, RED, 40.0))
    write_png("hot1@2x.png", 150, 150, hot_placeholder)
    write_png("default_act_item_img@2x.png", 310, 176, act_placeholder)
    write_png("default_banner_img@2x.png", 640, 200, banner_placeholder)
