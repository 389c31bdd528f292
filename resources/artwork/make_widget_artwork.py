#!/usr/bin/env python3
"""Draws the shared widgets' images: the navigation bar's search button (normal and pressed), the
carousel's page dots, the dial button's telephone (white and red) and the stars of the rating
view, as PNG files at twice their size in points. Run from this folder; the files are kept in the
repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The login artwork's module draws nothing when imported and brings the shared PNG writer and
# colours with it.
import make_login_artwork as login  # noqa: E402

write_png, RED, GREY, WHITE, CLEAR = login.write_png, login.RED, login.GREY, login.WHITE, login.CLEAR
LIGHT_GREY = (200, 200, 200, 255)
PHONE_RED = (232, 76, 59, 255)


def magnifier(colour):
    # 40 x 40 (20 points): a ring with a handle towards the lower right.
    def pixel(x, y):
        ring = abs(math.hypot(x - 17, y - 17) - 10) <= 2.2
        along = (x - 17 + y - 17) / math.sqrt(2)
        across = (x - 17 - (y - 17)) / math.sqrt(2)
        handle = 12 <= along <= 25 and abs(across) <= 2.6
        return colour if ring or handle else CLEAR
    return pixel


def dot(colour):
    # 12 x 12 (6 points): a filled disc.
    return lambda x, y: colour if math.hypot(x - 6, y - 6) <= 5.6 else CLEAR


def handset(colour):
    # 22 x 30 (11 by 15 points): a telephone handset, ear and mouth pieces joined by a curved grip.
    def pixel(x, y):
        u, v = x / 22.0, y / 30.0
        ear = math.hypot((u - 0.68) / 0.3, (v - 0.14) / 0.12) <= 1
        mouth = math.hypot((u - 0.68) / 0.3, (v - 0.86) / 0.12) <= 1
        grip = abs(math.hypot((u - 0.95) / 0.75, (v - 0.5) / 0.42) - 1) <= 0.24 and u <= 0.7
        return colour if ear or mouth or grip else CLEAR
    return pixel


def star_shape(u, v):
    # A five-pointed star in the unit square.
    angle = math.atan2(v - 0.53, u - 0.5)
    radius = math.hypot(u - 0.5, v - 0.53)
    sector = (angle + math.pi / 2 + math.pi / 5) % (2 * math.pi / 5) - math.pi / 5
    outer, inner = 0.47, 0.2
    edge = inner + (outer - inner) * (1 - abs(sector) / (math.pi / 5))
    return radius <= edge


def star(fill):
    # 40 x 40 (20 points): grey, half red, or red.
    def pixel(x, y):
        u, v = x / 40.0, y / 40.0
        if not star_shape(u, v):
            return CLEAR
        if fill == "half":
            return RED if u < 0.5 else LIGHT_GREY
        return RED if fill == "full" else LIGHT_GREY
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("search_up_button@2x.png", 40, 40, magnifier(WHITE))
    write_png("search_down_button@2x.png", 40, 40, magnifier((255, 255, 255, 160)))
    write_png("home_loop_point_white@2x.png", 12, 12, dot(WHITE))
    write_png("home_loop_point_gray@2x.png", 12, 12, dot((160, 160, 160, 255)))
    write_png("phone_icon@2x.png", 22, 30, handset(WHITE))
    write_png("phone_icon_red@2x.png", 22, 30, handset(PHONE_RED))
    write_png("rating_star_empty@2x.png", 40, 40, star("empty"))
    write_png("rating_star_half@2x.png", 40, 40, star("half"))
    write_png("rating_star_full@2x.png", 40, 40, star("full"))
