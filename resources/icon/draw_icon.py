#!/usr/bin/env python3
"""Draws the plug-in's icon images: a tendril curling inward from a seed
pod, in the product's lime green on a black rounded square.

Writes tarvi-16.png ... tarvi-256.png (8-bit RGBA) beside this script. The
PNGs are committed, so the build never runs this; run it again only to change
the pictures. Standard library only.
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
LIME = (212, 252, 120)
SUPERSAMPLE = 4  # samples per pixel along each axis

# The tendril: a logarithmic spiral r = A * exp(B * theta) in units of the
# icon's half-size, from its inner end out to its outer end.
SPIRAL_B = 0.22
SPIRAL_OUTER_RADIUS = 0.62
SPIRAL_CENTRE = (0.04, -0.02)
# Every size ends its curl at the same direction, so the sizes look alike
# whatever their number of turns.
OUTER_END_ANGLE = 0.6 * math.pi


def write_png(path, size, rgba):
    """Writes an 8-bit RGBA PNG; rgba holds size*size (r, g, b, a) tuples."""
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter type: none
        for r, g, b, a in rgba[y * size:(y + 1) * size]:
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def rounded_square(x, y, corner):
    """Inside test of the square [-1, 1]^2 with rounded corners."""
    dx = max(abs(x) - (1 - corner), 0.0)
    dy = max(abs(y) - (1 - corner), 0.0)
    return dx * dx + dy * dy <= corner * corner


class Tendril:
    """Coverage test for the spiral stroke and the seeds that trail it."""

    def __init__(self, size):
        # Small icons get fewer turns and a heavier stroke, so the curl still
        # reads at 16 pixels.
        self.turns = 1.35 if size <= 24 else (1.8 if size <= 48 else 2.3)
        self.theta_outer = 2 * math.pi * self.turns
        self.a = SPIRAL_OUTER_RADIUS / math.exp(SPIRAL_B * self.theta_outer)
        self.rotation = OUTER_END_ANGLE - self.theta_outer
        self.width_scale = 0.24 if size <= 24 else 0.2
        self.min_half_width = 0.75 / size * 2  # never thinner than ~1.5 px
        self.sin_pitch = 1 / math.sqrt(1 + SPIRAL_B * SPIRAL_B)
        # Seeds: dots on the spiral's continuation beyond its outer end,
        # shrinking as they drift away.
        self.seeds = []
        count = 2 if size <= 24 else 3
        for i in range(count):
            theta = self.theta_outer + 0.62 + 0.46 * i
            r = SPIRAL_OUTER_RADIUS * (1.02 + 0.03 * i)
            cx = SPIRAL_CENTRE[0] + r * math.cos(theta + self.rotation)
            cy = SPIRAL_CENTRE[1] + r * math.sin(theta + self.rotation)
            radius = max(0.085 * (0.72 ** i), 1.1 / size)
            self.seeds.append((cx, cy, radius))
        self.outer_end = (
            SPIRAL_CENTRE[0] + SPIRAL_OUTER_RADIUS * math.cos(OUTER_END_ANGLE),
            SPIRAL_CENTRE[1] + SPIRAL_OUTER_RADIUS * math.sin(OUTER_END_ANGLE))

    def half_width(self, r):
        return max(self.width_scale * r * 0.5, self.min_half_width)

    def covers(self, x, y):
        for cx, cy, radius in self.seeds:
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                return True
        # Round cap at the outer end.
        ex, ey = self.outer_end
        cap = self.half_width(SPIRAL_OUTER_RADIUS)
        if (x - ex) ** 2 + (y - ey) ** 2 <= cap * cap:
            return True
        px, py = x - SPIRAL_CENTRE[0], y - SPIRAL_CENTRE[1]
        rho = math.hypot(px, py)
        if rho == 0:
            return False
        phi = (math.atan2(py, px) - self.rotation) % (2 * math.pi)
        # The spiral passes this direction once per turn; test each pass.
        k = 0
        while True:
            theta = phi + 2 * math.pi * k
            if theta > self.theta_outer:
                return False
            r = self.a * math.exp(SPIRAL_B * theta)
            if abs(rho - r) * self.sin_pitch <= self.half_width(r):
                return True
            k += 1


def draw(size):
    tendril = Tendril(size)
    corner = 0.36
    pixels = []
    n = SUPERSAMPLE
    for py in range(size):
        for px in range(size):
            inside = 0
            lit = 0
            for sy in range(n):
                for sx in range(n):
                    # Icon space: [-1, 1] with y pointing up.
                    x = ((px + (sx + 0.5) / n) / size) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / n) / size) * 2
                    if rounded_square(x, y, corner):
                        inside += 1
                        if tendril.covers(x, y):
                            lit += 1
            samples = n * n
            alpha = inside / samples
            if inside == 0:
                pixels.append((0, 0, 0, 0))
                continue
            # Colour of the covered part, as premultiplied by coverage of the
            # tendril within the square, over black.
            share = lit / inside
            r, g, b = (round(c * share) for c in LIME)
            pixels.append((r, g, b, round(alpha * 255)))
    return pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        write_png(os.path.join(here, f"tarvi-{size}.png"), size, draw(size))


if __name__ == "__main__":
    main()
