#!/usr/bin/env python3
"""Draws the profile tab's images: the banner, the menu's row icons and arrow, the avatar, the
about page's logo and download QR code, the introduction's heading mark, and the feedback
screen's add-photo slot and send button, as PNG files at twice their size in points. The QR code
holds DOWNLOAD_ADDRESS, drawn with libqrencode. Run from this folder; the files are kept in the
repository."""
import ctypes
import ctypes.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The login artwork's module draws nothing when imported and brings the shared PNG writer and
# colours with it.
import make_login_artwork as login  # noqa: E402

write_png, RED, GREY, WHITE, CLEAR = login.write_png, login.RED, login.GREY, login.WHITE, login.CLEAR
BLACK = (0, 0, 0, 255)
ICON_GREY = (146, 146, 146, 255)
ARROW_GREY = (199, 199, 204, 255)

# Where the about page's QR code sends other people for the application.
DOWNLOAD_ADDRESS = "https://fieldlark.app/download/ios"


def banner(x, y):
    # 640 x 400 (320 by 200 points): a red gradient with soft hills and a round avatar frame.
    u, v = x / 640.0, y / 400.0
    hill = 0.78 + 0.06 * math.sin(u * 6.0)
    if v > hill:
        return (196, 56, 44, 255)
    if math.hypot(u - 0.5, (v - 0.34) * 0.625) <= 0.1:
        return (255, 255, 255, 255) if math.hypot(u - 0.5, (v - 0.34) * 0.625) > 0.09 else (240, 150, 140, 255)
    shade = int(232 - 40 * v)
    return (shade, int(76 + 30 * (1 - v)), int(61 + 20 * (1 - v)), 255)


def round_icon(colour, mark):
    # 60 x 60 (30 points): a coloured disc with a white mark.
    def pixel(x, y):
        u, v = x / 60.0, y / 60.0
        if math.hypot(u - 0.5, v - 0.5) > 0.48:
            return CLEAR
        return WHITE if mark(u, v) else colour
    return pixel


def person(u, v):
    return math.hypot(u - 0.5, v - 0.38) <= 0.12 or (math.hypot((u - 0.5) / 0.24, (v - 0.78) / 0.18) <= 1 and v <= 0.74)


def chain(u, v):
    ring1 = abs(math.hypot((u - 0.4) / 0.16, (v - 0.5) / 0.1) - 1) <= 0.3
    ring2 = abs(math.hypot((u - 0.6) / 0.16, (v - 0.5) / 0.1) - 1) <= 0.3
    return ring1 or ring2


def page(u, v):
    frame = 0.3 <= u <= 0.7 and 0.24 <= v <= 0.76
    lines = any(abs(v - y) <= 0.025 for y in (0.38, 0.5, 0.62)) and 0.36 <= u <= 0.64
    return frame and not (0.33 <= u <= 0.67 and 0.27 <= v <= 0.73) or lines


def book(u, v):
    return (0.26 <= u <= 0.48 or 0.52 <= u <= 0.74) and 0.3 <= v <= 0.7


def bubble(u, v):
    body = math.hypot((u - 0.5) / 0.26, (v - 0.46) / 0.18) <= 1
    tail = 0.32 <= u <= 0.42 and 0.58 <= v <= 0.72 - (u - 0.32)
    return body or tail


def arrows(u, v):
    ring = abs(math.hypot(u - 0.5, v - 0.5) - 0.2) <= 0.04 and not (u > 0.5 and v < 0.5)
    head = 0.5 <= u <= 0.66 and abs(v - 0.3) <= 0.08 - (u - 0.5) * 0.5
    return ring or head


def download(u, v):
    stem = abs(u - 0.5) <= 0.05 and 0.24 <= v <= 0.56
    head = v >= 0.5 and v <= 0.66 and abs(u - 0.5) <= 0.66 - v
    base = 0.28 <= u <= 0.72 and 0.7 <= v <= 0.76
    return stem or head or base


def right_arrow(x, y):
    # 40 x 40 (20 points): a thin chevron pointing right.
    u, v = x / 40.0, y / 40.0
    return ARROW_GREY if abs(u - 0.42 - (0.5 - abs(v - 0.5)) * 0.5) <= 0.05 and 0.25 <= v <= 0.75 else CLEAR


def avatar(x, y):
    # 134 x 134 (67 points): a promoter drawn on a light blue disc: dark hair, a face with eyes and
    # a smile, a collar and a blue work jacket.
    u, v = x / 134.0, y / 134.0
    if math.hypot(u - 0.5, v - 0.5) > 0.49:
        return CLEAR
    skin, hair, jacket, collar = (247, 214, 184, 255), (58, 46, 40, 255), (52, 112, 196, 255), (255, 255, 255, 255)
    ink = (70, 50, 45, 255)
    body = math.hypot((u - 0.5) / 0.36, (v - 1.0) / 0.3) <= 1
    if body:
        if abs(u - 0.5) < 0.09 - (v - 0.72) * 0.4 and v < 0.86:
            return collar
        return jacket
    if 0.44 <= u <= 0.56 and 0.6 <= v <= 0.74:
        return skin  # neck
    face = math.hypot((u - 0.5) / 0.19, (v - 0.44) / 0.23) <= 1
    hair_cap = math.hypot((u - 0.5) / 0.21, (v - 0.36) / 0.2) <= 1 and v < 0.34
    if hair_cap:
        return hair
    if face:
        if math.hypot((u - 0.42) / 0.025, (v - 0.44) / 0.03) <= 1 or math.hypot((u - 0.58) / 0.025, (v - 0.44) / 0.03) <= 1:
            return ink
        if abs(math.hypot((u - 0.5) / 0.08, (v - 0.5) / 0.06) - 1) < 0.22 and v > 0.52:
            return ink
        return skin
    return (214, 232, 248, 255)


def triangle(x, y):
    # 32 x 32 (16 points): a red triangle pointing right.
    u, v = x / 32.0, y / 32.0
    return RED if 0.25 <= u <= 0.8 and abs(v - 0.5) <= (0.8 - u) * 0.5 else CLEAR


def add_photo(x, y):
    # 130 x 130 (65 points): a dashed grey frame with a plus.
    u, v = x / 130.0, y / 130.0
    edge = max(abs(u - 0.5), abs(v - 0.5))
    dashed = 0.46 <= edge <= 0.49 and int((u + v) * 20) % 2 == 0
    plus = (abs(u - 0.5) <= 0.03 and 0.3 <= v <= 0.7) or (abs(v - 0.5) <= 0.03 and 0.3 <= u <= 0.7)
    if dashed or plus:
        return (190, 190, 190, 255)
    return (248, 248, 248, 255) if edge < 0.46 else CLEAR


def send(colour):
    # 70 x 70 (35 points): a paper plane.
    def pixel(x, y):
        u, v = x / 70.0, y / 70.0
        wing = v >= 0.2 + (u - 0.15) * 0.1 and v <= 0.8 - (u - 0.15) * 0.7 and 0.15 <= u <= 0.85 and v <= 0.5 + (0.85 - u) * 0.4
        return colour if wing else CLEAR
    return pixel


def qr_modules(text):
    # libqrencode's QRcode_encodeString: version chosen, level M, 8-bit mode, case-sensitive.
    library = ctypes.CDLL(ctypes.util.find_library("qrencode") or "libqrencode.so.4")

    class QRcode(ctypes.Structure):
        _fields_ = [("version", ctypes.c_int), ("width", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte))]

    library.QRcode_encodeString.restype = ctypes.POINTER(QRcode)
    library.QRcode_encodeString.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    code = library.QRcode_encodeString(text.encode("utf-8"), 0, 1, 2, 1)
    if not code:
        raise SystemExit("libqrencode could not encode " + text)
    width = code.contents.width
    modules = [[code.contents.data[y * width + x] & 1 for x in range(width)] for y in range(width)]
    library.QRcode_free(code)
    return modules


def qr_image(modules, side):
    quiet = 4
    count = len(modules) + 2 * quiet

    def pixel(x, y):
        mx, my = int(x * count // side) - quiet, int(y * count // side) - quiet
        if 0 <= mx < len(modules) and 0 <= my < len(modules) and modules[my][mx]:
            return BLACK
        return WHITE
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("top_banner@2x.png", 640, 400, banner)
    write_png("my_right_icon@2x.png", 40, 40, right_arrow)
    write_png("myinformation_icon@2x.png", 60, 60, round_icon((74, 144, 226, 255), person))
    write_png("online_icon@2x.png", 60, 60, round_icon((80, 186, 120, 255), chain))
    write_png("contract_icon@2x.png", 60, 60, round_icon((245, 166, 35, 255), page))
    write_png("introduce_icon@2x.png", 60, 60, round_icon((155, 89, 182, 255), book))
    write_png("feedBack_icon@2x.png", 60, 60, round_icon((232, 76, 61, 255), bubble))
    write_png("update_icon@2x.png", 60, 60, round_icon((26, 188, 156, 255), arrows))
    write_png("downloadApp_icon@2x.png", 60, 60, round_icon((52, 73, 94, 255), download))
    write_png("user_pic@2x.png", 134, 134, avatar)
    write_png("about_logo@2x.png", 200, 200, login.logo)
    write_png("about_qrcode@2x.png", 312, 312, qr_image(qr_modules(DOWNLOAD_ADDRESS), 312))
    write_png("triangle_icon@2x.png", 32, 32, triangle)
    write_png("share_add_pic_icon@2x.png", 130, 130, add_photo)
    write_png("sendmessage_up_button@2x.png", 70, 70, send(WHITE))
    write_png("sendmessage_down_button@2x.png", 70, 70, send((255, 255, 255, 150)))
