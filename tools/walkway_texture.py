#!/usr/bin/env python3
"""Writes the walkway belt's picture: slats across the belt, so its scrolling shows.

The picture repeats along the belt; MovingWalk scrolls it along its second texture axis.
Usage: tools/walkway_texture.py [OUT]   (default resources/Textures/walkway_belt.png)
"""
import struct
import sys
import zlib

SIZE = 32
SLATS = 4  # slats per repeat of the picture


def pixel(x, y):
    # A slat, the gap behind it darker, and a bright edge at its front.
    period = SIZE // SLATS
    v = y % period
    if v == 0:
        shade = 200
    elif v < period // 2:
        shade = 150
    else:
        shade = 70
    # Worn edges at the sides of the belt.
    if x in (0, SIZE - 1):
        shade = 60
    return (shade, shade, min(255, shade + 12), 255)


def png(width, height, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Textures/walkway_belt.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
