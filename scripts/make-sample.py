#!/usr/bin/env python3
"""Makes samples/night-lights.png: a street at night, lamps, car lights, signals and lit windows
on a dark ground, the kind of frame where a lens blur turns every light into a visible polygon.

Standard library only, deterministic (fixed seed): running it again gives the same bytes.

    python3 scripts/make-sample.py [OUT]
"""
import math
import os
import random
import struct
import sys
import zlib

W, H = 768, 432
HORIZON = 250
VANISH_X = 400


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0] for _ in range(w * h)]

    def set(self, x, y, rgb):
        self.px[y * self.w + x] = [float(c) for c in rgb]

    def rect(self, x0, y0, x1, y1, rgb):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.set(x, y, rgb)

    def light(self, cx, cy, core, rgb, glow=0.0, spread=3.0):
        """Adds a light: an anti-aliased disc of radius `core` at full strength and a soft halo."""
        reach = int(core + spread * 3 + 2)
        for y in range(max(0, int(cy) - reach), min(self.h, int(cy) + reach + 1)):
            for x in range(max(0, int(cx) - reach), min(self.w, int(cx) + reach + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                k = min(1.0, max(0.0, core - d + 0.5))
                k += glow * math.exp(-(d * d) / (2 * spread * spread))
                if k <= 0:
                    continue
                p = self.px[y * self.w + x]
                for c in range(3):
                    p[c] += rgb[c] * k

    def streak(self, cx, top, length, width, rgb, strength):
        """A wet road's reflection: a soft vertical streak fading downwards."""
        for y in range(max(0, int(top)), min(self.h, int(top + length))):
            fade = strength * (1 - (y - top) / length)
            for x in range(max(0, int(cx - 2 * width)), min(self.w, int(cx + 2 * width) + 1)):
                k = fade * math.exp(-((x + 0.5 - cx) ** 2) / (2 * width * width))
                p = self.px[y * self.w + x]
                for c in range(3):
                    p[c] += rgb[c] * k

    def rows(self):
        for y in range(self.h):
            row = bytearray()
            for p in self.px[y * self.w:(y + 1) * self.w]:
                row += bytes(clamp(c) for c in p)
            yield row


def sky_and_street(cv):
    for y in range(cv.h):
        if y < HORIZON:
            t = y / HORIZON  # night sky, warmer towards the city glow at the horizon
            rgb = (6 + 26 * t ** 2, 9 + 14 * t ** 2, 24 + 14 * t)
        else:
            t = (y - HORIZON) / (cv.h - HORIZON)  # asphalt, a little lighter close by
            rgb = (14 + 10 * t, 13 + 9 * t, 15 + 8 * t)
        for x in range(cv.w):
            cv.set(x, y, rgb)


def buildings(cv, rnd):
    x = 0
    while x < cv.w:
        bw = rnd.randint(40, 95)
        top = HORIZON - rnd.randint(40, 190)
        shade = rnd.randint(4, 10)
        cv.rect(x, top, x + bw, HORIZON, (shade, shade + 1, shade + 4))
        # Lit windows: a grid, most dark, some warm, a few cold.
        for wy in range(top + 8, HORIZON - 10, 14):
            for wx in range(x + 6, x + bw - 8, 12):
                r = rnd.random()
                if r < 0.22:
                    cv.rect(wx, wy, wx + 5, wy + 7, (150, 110, 55))
                elif r < 0.27:
                    cv.rect(wx, wy, wx + 5, wy + 7, (90, 120, 150))
        x += bw + rnd.randint(0, 6)


def street_lamps(cv):
    # Two rows of sodium lamps receding towards the vanishing point.
    for side in (-1, 1):
        for i in range(9):
            z = 1.0 / (1 + i * 0.55)  # nearness
            x = VANISH_X + side * (30 + 360 * z)
            y = HORIZON - 10 - 120 * z
            pole_top = int(y)
            for py in range(pole_top, int(HORIZON + 150 * z)):
                if 0 <= py < cv.h:
                    cv.set(int(x), py, (20, 18, 18))
            cv.light(x, y, 2 + 5 * z, (255, 175, 90), glow=0.5, spread=2 + 5 * z)
            cv.streak(x, HORIZON + 4, 40 + 140 * z, 1 + 3 * z, (255, 175, 90), 0.18)


def traffic(cv, rnd):
    # Oncoming headlights (white pairs) and taillights (red pairs) on the road.
    for i in range(7):
        z = 1.0 / (1 + i * 0.8 + rnd.random() * 0.3)
        y = HORIZON + 150 * z
        half = 14 * z
        xl = VANISH_X - 40 - 140 * z
        cv.light(xl - half, y, 1.4 + 3.4 * z, (255, 250, 235), glow=0.4, spread=2 + 4 * z)
        cv.light(xl + half, y, 1.4 + 3.4 * z, (255, 250, 235), glow=0.4, spread=2 + 4 * z)
        xr = VANISH_X + 40 + 140 * z
        cv.light(xr - half, y, 1.2 + 2.8 * z, (255, 40, 30), glow=0.4, spread=2 + 3 * z)
        cv.light(xr + half, y, 1.2 + 2.8 * z, (255, 40, 30), glow=0.4, spread=2 + 3 * z)
        for xx, rgb in ((xl - half, (255, 250, 235)), (xl + half, (255, 250, 235)), (xr - half, (255, 40, 30)),
                        (xr + half, (255, 40, 30))):
            cv.streak(xx, y + 3, 30 + 60 * z, 0.8 + 2 * z, rgb, 0.25)


def signals_and_signs(cv, rnd):
    cv.light(250, 190, 4.5, (60, 255, 120), glow=0.5, spread=4)   # green signal
    cv.light(560, 185, 4.5, (255, 50, 40), glow=0.5, spread=4)    # red signal
    cv.light(568, 199, 3, (255, 160, 30), glow=0.2, spread=3)   # amber, dim
    # A neon sign: a row of small magenta and cyan points.
    for k in range(12):
        rgb = (255, 60, 200) if k % 2 == 0 else (60, 230, 255)
        cv.light(110 + k * 7, 120, 2.2, rgb, glow=0.3, spread=2.5)
    # Distant lights scattered along the horizon.
    for _ in range(40):
        x = rnd.uniform(0, cv.w)
        y = HORIZON - rnd.uniform(0, 12)
        c = rnd.choice([(255, 200, 140), (255, 240, 220), (200, 220, 255)])
        cv.light(x, y, rnd.uniform(0.9, 2.0), c, glow=0.2, spread=1.5)


def write_png(path, cv):
    raw = bytearray()
    prev = bytearray(cv.w * 3)
    for row in cv.rows():
        # Filter "Up" for every row: cheap and good for smooth dark gradients.
        raw.append(2)
        raw += bytes((row[i] - prev[i]) & 0xFF for i in range(len(row)))
        prev = row

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", cv.w, cv.h, 8, 2, 0, 0, 0)  # 8-bit RGB, no alpha
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "night-lights.png")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    rnd = random.Random(7)
    cv = Canvas(W, H)
    sky_and_street(cv)
    buildings(cv, rnd)
    street_lamps(cv)
    traffic(cv, rnd)
    signals_and_signs(cv, rnd)
    write_png(out, cv)
    print(out)


if __name__ == "__main__":
    main()
