#!/usr/bin/env python3
"""Draws the commission screens' images: the three coin icons of the overview, the row arrow, the
drop-down arrows and check, the band icon of the order detail, and the history cards' rule and
arrows, as PNG files at twice their size in points. Run from this folder; the files are kept in
the repository."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_login_artwork as login  # noqa: E402

write_png, RED, CLEAR = login.write_png, login.RED, login.CLEAR
WHITE = (255, 255, 255, 255)
MID_GREY = (180, 180, 180, 255)
LINE_GREY = (222, 227, 228, 255)
GOLD = (240, 170, 40, 255)
ORANGE = (232, 120, 61, 255)


def coins(colour):
    # 66 x 40 (33 by 20 points): two stacked coins.
    def pixel(x, y):
        for cx, cy in ((22, 22), (42, 18)):
            d = math.hypot((x - cx) / 1.0, (y - cy) / 1.0)
            if d <= 15:
                return colour if d >= 11 or abs(x - cx) <= 2 else (255, 230, 160, 255)
        return CLEAR
    return pixel


def chevron(colour, direction, size, thickness=2.2):
    # An open arrow head pointing right, down or up, centred in a square.
    def pixel(x, y):
        u, v = x - size / 2.0, y - size / 2.0
        if direction == "down":
            u, v = v, u
        elif direction == "up":
            u, v = -v, u
        reach = size * 0.22
        on = abs(abs(v) - (reach - u)) <= thickness and -reach <= u <= reach
        return colour if on else CLEAR
    return pixel


def check(colour):
    # 36 x 36 (18 points): a check mark.
    def pixel(x, y):
        def near(ax, ay, bx, by):
            t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
            return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= 2.4
        return colour if near(6, 19, 14, 27) or near(14, 27, 30, 9) else CLEAR
    return pixel


def person(colour):
    # 30 x 30 (15 points): a head over shoulders.
    def pixel(x, y):
        head = math.hypot(x - 15, y - 10) <= 6
        body = y >= 18 and math.hypot((x - 15) / 12.0, (y - 30) / 11.0) <= 1
        return colour if head or body else CLEAR
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("money_y@2x.png", 66, 40, coins(GOLD))
    write_png("money_tm@2x.png", 66, 40, coins(ORANGE))
    write_png("money_lm@2x.png", 66, 40, coins(RED))
    write_png("go_right@2x.png", 40, 40, chevron(MID_GREY, "right", 40))
    write_png("pullDown_icon@2x.png", 30, 30, chevron(WHITE, "down", 30))
    write_png("pullUp_icon@2x.png", 30, 30, chevron(WHITE, "up", 30))
    write_png("chosen_icon@2x.png", 36, 36, check(RED))
    write_png("clitent_customer_icon@2x.png", 30, 30, person(RED))
    write_png("history_line@2x.png", 600, 1, lambda x, y: LINE_GREY)
    write_png("history_commission_up@2x.png", 44, 44, chevron(MID_GREY, "down", 44))
    write_png("history_commission_down@2x.png", 44, 44, chevron(MID_GREY, "up", 44))
    write_png("history_commission_right@2x.png", 44, 44, chevron(MID_GREY, "right", 44))
