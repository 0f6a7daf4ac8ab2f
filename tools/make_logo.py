#!/usr/bin/env python3
"""Draws the program's logo, data/Tools/VombraNivraIcon.bmp: a flood frequency
plot (gauged floods as dots, the fitted curve, its dashed limits, grid lines at
return periods 2 to 100 years) above a river, and the name "VOMBRA Nivra"
drawn as strokes. Writes a 24-bit uncompressed BMP, 256 x 160, on a white
ground, the colour of the window it is drawn on. Standard library only. Run
from the repository's top folder:
    python3 tools/make_logo.py
"""
import math
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 256, 160
WHITE = (255, 255, 255)
NAVY = (20, 45, 85)
BLUE = (33, 113, 181)
WATER = (170, 210, 238)
LIMIT = (190, 70, 150)
GRID = (205, 210, 218)
AXIS = (120, 128, 140)


class Canvas:
    def __init__(self):
        self.rgb = [[list(WHITE) for _ in range(WIDTH)] for _ in range(HEIGHT)]

    def paint(self, coverage, colour):
        """Blends one shape, given as {(x, y): coverage 0..1}, in one colour.
        Taking the largest coverage per pixel before blending keeps the joins
        of a shape's strokes from darkening."""
        for (x, y), c in coverage.items():
            if 0 <= x < WIDTH and 0 <= y < HEIGHT and c > 0:
                px = self.rgb[y][x]
                for i in range(3):
                    px[i] = px[i] * (1 - c) + colour[i] * c

    def bmp(self):
        """The picture as a BMP file: bottom-up rows of blue, green, red."""
        row_size = (3 * WIDTH + 3) // 4 * 4
        pixels = bytearray()
        for y in range(HEIGHT - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.rgb[y]:
                row += bytes((round(b), round(g), round(r)))
            pixels += row + bytes(row_size - len(row))
        offset = 14 + 40
        header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835,
                           0, 0)
        return header + info + bytes(pixels)


def cover(shape, x, y, c):
    key = (x, y)
    if c > shape.get(key, 0.0):
        shape[key] = c


def segment(shape, a, b, width):
    """A stroke with round ends from a to b, anti-aliased by distance."""
    (ax, ay), (bx, by) = a, b
    r = width / 2
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    for y in range(int(min(ay, by) - r - 1), int(max(ay, by) + r + 2)):
        for x in range(int(min(ax, bx) - r - 1), int(max(ax, bx) + r + 2)):
            px, py = x + 0.5, y + 0.5
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            d = math.hypot(px - ax - t * dx, py - ay - t * dy)
            cover(shape, x, y, max(0.0, min(1.0, r + 0.5 - d)))


def polyline(shape, points, width, dash=None):
    """Strokes a polyline; dash = (on, off) lengths in pixels along the line."""
    if dash is None:
        for a, b in zip(points, points[1:]):
            segment(shape, a, b, width)
        return
    on, off = dash
    period, walked = on + off, 0.0
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        length = math.hypot(bx - ax, by - ay)
        s = 0.0
        while s < length:
            phase = (walked + s) % period
            step = min(length - s, (on - phase) if phase < on else (period - phase))
            if phase < on:
                t0, t1 = s / length, (s + step) / length
                segment(shape, (ax + t0 * (bx - ax), ay + t0 * (by - ay)),
                        (ax + t1 * (bx - ax), ay + t1 * (by - ay)), width)
            s += step
        walked += length


def disc(shape, cx, cy, radius):
    for y in range(int(cy - radius - 1), int(cy + radius + 2)):
        for x in range(int(cx - radius - 1), int(cx + radius + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            cover(shape, x, y, max(0.0, min(1.0, radius + 0.5 - d)))


def arc(cx, cy, rx, ry, start, end, steps=24):
    """Points on an elliptic arc; angles in degrees, 90 pointing down."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps)))
            for i in range(steps + 1)]


# Glyphs as stroke centre lines in a box whose top is 0 and baseline 1, x
# from 0 to the advance width; lower case reaches up to X_HEIGHT.
X_HEIGHT = 0.36


def glyph(letter):
    """Returns (advance width, polylines, dots) of one letter."""
    if letter == "V":
        return 0.78, [[(0, 0), (0.39, 1), (0.78, 0)]], []
    if letter == "O":
        return 0.9, [arc(0.45, 0.5, 0.45, 0.5, 0, 360, 48)], []
    if letter == "M":
        return 0.88, [[(0, 1), (0, 0), (0.44, 0.62), (0.88, 0), (0.88, 1)]], []
    if letter == "B":
        top = [(0, 0), (0.36, 0)] + arc(0.36, 0.235, 0.235, 0.235, -90, 90) + [(0, 0.47)]
        low = [(0, 0.47), (0.4, 0.47)] + arc(0.4, 0.735, 0.265, 0.265, -90, 90) + [(0, 1)]
        return 0.67, [[(0, 0), (0, 1)], top, low], []
    if letter == "R":
        bowl = [(0, 0), (0.38, 0)] + arc(0.38, 0.25, 0.25, 0.25, -90, 90) + [(0, 0.5)]
        return 0.66, [[(0, 0), (0, 1)], bowl, [(0.36, 0.5), (0.66, 1)]], []
    if letter == "A":
        return 0.82, [[(0, 1), (0.41, 0), (0.82, 1)], [(0.17, 0.66), (0.65, 0.66)]], []
    if letter == "N":
        return 0.76, [[(0, 1), (0, 0), (0.76, 1), (0.76, 0)]], []
    if letter == "i":
        return 0.0, [[(0, X_HEIGHT), (0, 1)]], [(0, 0.1)]
    if letter == "v":
        return 0.6, [[(0, X_HEIGHT), (0.3, 1), (0.6, X_HEIGHT)]], []
    if letter == "r":
        return 0.4, [[(0, X_HEIGHT), (0, 1)], arc(0.36, 0.68, 0.36, 0.3, 180, 270, 12)], []
    if letter == "a":
        bowl = arc(0.3, 0.68, 0.3, 0.32, 0, 360, 40)
        return 0.6, [bowl, [(0.6, X_HEIGHT), (0.6, 1)]], []
    raise ValueError(letter)


def text(canvas, words, baseline, cap, width, spacing):
    """Draws the words centred across the picture; each word a (text, colour)."""
    gap = 0.4 * cap

    def advance(word):
        widths = [glyph(ch)[0] * cap for ch in word]
        return sum(widths) + spacing * (len(word) - 1)

    total = sum(advance(w) for w, _ in words) + gap * (len(words) - 1)
    x = (WIDTH - total) / 2
    for word, colour in words:
        shape = {}
        for ch in word:
            w, lines, dots = glyph(ch)
            place = lambda p: (x + p[0] * cap, baseline - cap + p[1] * cap)
            for line in lines:
                polyline(shape, [place(p) for p in line], width)
            for dot in dots:
                disc(shape, *place(dot), width * 0.62)
            x += w * cap + spacing
        canvas.paint(shape, colour)
        x += gap - spacing


def plot(canvas):
    """A flood frequency plot on a Gumbel scale: floods against return period."""
    left, right, top, bottom = 38, 218, 10, 90
    d_min, d_max = -1.6, 5.0

    def px(d):
        return left + 4 + (d - d_min) / (d_max - d_min) * (right - left - 8)

    def py(q):  # q in 0..1 of the flood axis
        return bottom - 4 - q * (bottom - top - 8)

    def quantile(d):
        return 0.12 + 0.10 * d + 0.011 * d * d

    grid = {}
    for period in (2, 5, 10, 20, 50, 100):
        d = -math.log(-math.log(1 - 1 / period))
        polyline(grid, [(px(d), top), (px(d), bottom)], 1.0, dash=(2, 2))
    canvas.paint(grid, GRID)

    axes = {}
    polyline(axes, [(left, top), (left, bottom), (right, bottom)], 1.4)
    canvas.paint(axes, AXIS)

    steps = 60
    ds = [d_min + 0.25 + (d_max - d_min - 0.45) * i / steps for i in range(steps + 1)]
    limits = {}
    for sign in (-1, 1):
        polyline(limits, [(px(d), py(quantile(d) + sign * (0.012 + 0.0035 * (d + 1.6) ** 2)))
                          for d in ds], 1.5, dash=(4, 3))
    canvas.paint(limits, LIMIT)

    curve = {}
    polyline(curve, [(px(d), py(quantile(d))) for d in ds], 2.4)
    canvas.paint(curve, NAVY)

    # Gauged floods at their Cunnane plotting positions, scattered about the curve.
    scatter = (0.03, -0.04, 0.02, 0.05, -0.03, 0.01, -0.05, 0.04, -0.02, 0.06, -0.04, 0.03,
               -0.06, 0.05)
    n = len(scatter)
    dots = {}
    for i, off in enumerate(scatter, start=1):
        p = (i - 0.4) / (n + 0.2)
        d = -math.log(-math.log(p))
        disc(dots, px(d), py(quantile(d) + off * (0.6 + 0.15 * d)), 2.6)
    canvas.paint(dots, BLUE)


def river(canvas):
    """A river across the picture: a band of water with a wave line on it."""
    band = {}
    for x in range(WIDTH):
        t = (x + 0.5) / WIDTH * 2 * math.pi
        upper = 101 + 2.2 * math.sin(2 * t + 0.6)
        lower = 112 + 1.6 * math.sin(3 * t + 1.9)
        for y in range(int(upper) - 1, int(lower) + 2):
            c = min(y + 0.5 - upper + 0.5, lower - (y + 0.5) + 0.5)
            cover(band, x, y, max(0.0, min(1.0, c)))
    canvas.paint(band, WATER)
    wave = {}
    polyline(wave, [(x, 104.5 + 2.2 * math.sin(2 * (x / WIDTH) * 2 * math.pi + 0.6 + 1.2))
                    for x in range(6, WIDTH - 5, 2)], 1.6)
    canvas.paint(wave, BLUE)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "data/Tools/VombraNivraIcon.bmp")
    canvas = Canvas()
    plot(canvas)
    river(canvas)
    text(canvas, [("VOMBRA", NAVY), ("Nivra", BLUE)], baseline=148, cap=24, width=3.6,
         spacing=5.0)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(canvas.bmp())
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
