#!/usr/bin/env python3
"""Draws the login screen's images (logo, the remember-password switch's two states) and the
four frames of the loading animation of the progress view, as PNG files at twice their size in
points. Run from this folder; the files are kept in the repository."""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load_writer():
    # make_artwork.py draws its own images when it is loaded; only its PNG writer is wanted here,
    # so it is loaded with its drawing calls pointed at a scratch folder.
    found = importlib.util.spec_from_file_location("make_artwork", os.path.join(HERE, "make_artwork.py"))
    module = importlib.util.module_from_spec(found)
    cwd = os.getcwd()
    scratch = os.path.join(HERE, ".scratch")
    os.makedirs(scratch, exist_ok=True)
    try:
        os.chdir(scratch)
        found.loader.exec_module(module)
    finally:
        os.chdir(cwd)
        for name in os.listdir(scratch):
            os.remove(os.path.join(scratch, name))
        os.rmdir(scratch)
    return module


art = load_writer()
write_png, RED, GREY, WHITE = art.write_png, art.RED, art.GREY, art.WHITE
CLEAR = (0, 0, 0, 0)


def logo(x, y):
    # 200 x 200: a red disc with a white lark-like chevron over a field line.
    u, v = x / 200.0, y / 200.0
    if math.hypot(u - 0.5, v - 0.5) > 0.48:
        return CLEAR
    wing = abs(v - 0.42 - abs(u - 0.5) * -0.6) <= 0.05 and 0.2 <= u <= 0.8
    body = math.hypot((u - 0.5) / 0.12, (v - 0.48) / 0.08) <= 1
    field = abs(v - 0.7) <= 0.025 and 0.22 <= u <= 0.78
    return WHITE if wing or body or field else RED


def box(checked):
    # 36 x 36: a rounded grey box; when checked, filled red with a white tick.
    def pixel(x, y):
        u, v = x / 36.0, y / 36.0
        edge = max(abs(u - 0.5), abs(v - 0.5))
        if edge > 0.47:
            return CLEAR
        if not checked:
            return GREY if edge > 0.39 else CLEAR
        tick = (abs(v - (0.55 + (u - 0.42))) <= 0.07 and 0.22 <= u <= 0.42) or \
               (abs(v - (0.55 - (u - 0.42) * 1.3)) <= 0.07 and 0.42 <= u <= 0.78)
        return WHITE if tick else RED
    return pixel


def loading(frame):
    # 180 x 100: four dots, the one of this frame in red and larger.
    def pixel(x, y):
        for dot in range(4):
            cx, cy = 45 + dot * 30, 50
            radius = 12 if dot == frame else 8
            if math.hypot(x - cx, y - cy) <= radius:
                return RED if dot == frame else GREY
        return CLEAR
    return pixel


if __name__ == "__main__":
    os.chdir(HERE)
    write_png("login_logo@2x.png", 200, 200, logo)
    write_png("hook@2x.png", 36, 36, box(True))
    write_png("remember@2x.png", 36, 36, box(False))
    for frame in range(4):
        write_png(f"hud_loading{frame + 1}@2x.png", 180, 100, loading(frame))
    sys.exit(0)
