#!/usr/bin/env python3
"""Paints the test house's textures: floor boards, wallpaper, a rug and the pictures that
appear on the walls when the lights go down. Plain Python (zlib), so any machine can
regenerate them:  python3 tools/house_textures.py resources/textures
The same seed paints the same pixels, so regenerating changes no file that was not edited."""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0..255, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def floor_boards(size=256, boards=8, seed=7):
    """Dark boards running along the texture's v, with seams and a little grain. Light
    enough that the lit shader's colour can darken it to taste."""
    rnd = random.Random(seed)
    shade = [rnd.uniform(0.78, 1.0) for _ in range(boards)]
    offsets = [rnd.uniform(0, 1) for _ in range(boards)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            b = x * boards // size
            u = (x * boards / size) - b
            v = (y / size + offsets[b]) % 1.0
            grain = 0.95 + 0.05 * math.sin(v * 60 + math.sin(u * 7 + b) * 2)
            c = 230 * shade[b] * grain
            if u < 0.04 or u > 0.97:
                c *= 0.45  # the seam between two boards
            if abs(v - 0.5) < 0.006:
                c *= 0.55  # where one board ends and the next begins
            row.append((clamp(c), clamp(c * 0.93), clamp(c * 0.86), 255))
        rows.append(row)
    return rows


def wallpaper(size=256, seed=3):
    """Faded stripes with a small diamond between them."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            stripe = 0.5 + 0.5 * math.cos(u * math.pi * 2 * 6)
            c = 0.80 + 0.12 * stripe
            du = abs(((u * 6) % 1.0) - 0.5)
            dv = abs(((v * 6) % 1.0) - 0.5)
            if du + dv < 0.16:
                c = 1.0
            row.append((clamp(225 * c), clamp(215 * c), clamp(230 * c), 255))
        rows.append(row)
    return rows


def rug(size=256):
    """A worn red rug with a gold border."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / (size - 1), y / (size - 1)
            edge = min(u, v, 1 - u, 1 - v)
            base = (150, 28, 36)
            if edge < 0.05:
                c = (70, 12, 18)
            elif edge < 0.09:
                c = (200, 160, 70)
            else:
                d = abs(u - 0.5) + abs(v - 0.5)
                c = base if (int(d * 14) % 2 == 0) else (120, 20, 30)
            row.append(tuple(clamp(k) for k in c) + (255,))
        rows.append(row)
    return rows


def portrait(size=128, eyes=(255, 230, 120)):
    """A framed portrait whose sitter's eyes glow: the first picture the dark brings."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / (size - 1), y / (size - 1)  # v down
            edge = min(u, v, 1 - u, 1 - v)
            if edge < 0.08:
                c = mix((120, 84, 30), (200, 150, 60), 0.5 + 0.5 * math.sin(edge * 120))
            else:
                c = (38, 30, 44)
                # head and shoulders in silhouette
                hx, hy = (u - 0.5) / 0.17, (v - 0.42) / 0.2
                if hx * hx + hy * hy < 1:
                    c = (16, 12, 18)
                sx, sy = (u - 0.5) / 0.36, (v - 0.95) / 0.3
                if sx * sx + sy * sy < 1:
                    c = (16, 12, 18)
                for ex in (0.44, 0.56):
                    d = math.hypot(u - ex, v - 0.40)
                    if d < 0.028:
                        c = eyes
                    elif d < 0.06:
                        c = mix(eyes, c, (d - 0.028) / 0.032)
            row.append(tuple(clamp(k) for k in c) + (255,))
        rows.append(row)
    return rows


def cobweb(size=128):
    """A web in a corner, see-through between its threads."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / (size - 1), y / (size - 1)  # corner at the top left
            r = math.hypot(u, v)
            a = math.atan2(v, u)
            spoke = min(abs(((a / (math.pi / 2)) * 6) % 1.0 - 0.5) for _ in (0,))
            alpha = 0
            if r < 1.0:
                if spoke > 0.46:
                    alpha = 200
                ring = (r * 7) % 1.0
                if ring < 0.06:
                    alpha = max(alpha, 170)
                alpha *= 1 - r * 0.6
            row.append((235, 235, 245, clamp(alpha)))
        rows.append(row)
    return rows


def ghost(size=128):
    """A pale figure behind a window."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / (size - 1), y / (size - 1)
            edge = min(u, v, 1 - u, 1 - v)
            if edge < 0.06 or abs(u - 0.5) < 0.02 or abs(v - 0.45) < 0.02:
                c = (40, 30, 28, 255)  # frame and bars
            else:
                c = (18, 26, 52, 255)
                gx, gy = (u - 0.5) / 0.22, (v - 0.5) / 0.34
                d = gx * gx + gy * gy
                if d < 1:
                    t = 1 - d
                    c = tuple(clamp(k) for k in mix(c[:3], (190, 220, 235), min(1, t * 1.6))) + (255,)
                for ex in (0.44, 0.56):
                    if math.hypot(u - ex, v - 0.42) < 0.03:
                        c = (10, 10, 20, 255)
            row.append(c)
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/textures"
    os.makedirs(out, exist_ok=True)
    for name, size, rows in (
        ("floor_boards", 256, floor_boards()),
        ("wallpaper", 256, wallpaper()),
        ("rug", 256, rug()),
        ("portrait", 128, portrait()),
        ("cobweb", 128, cobweb()),
        ("ghost_window", 128, ghost()),
    ):
        write_png(os.path.join(out, name + ".png"), size, size, rows)
        print(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
