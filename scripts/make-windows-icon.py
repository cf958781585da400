#!/usr/bin/env python3
"""Draws the application's icon for the Windows program into src/app/windows/panelcfg.ico:
a blue shield with a small alarm keypad on it, the same picture the Qt window draws in
src/platform/qt/qt_app_icon.cpp. The .ico is committed; run this again after changing the
drawing. Needs nothing beyond Python itself."""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SAMPLES = 4  # per pixel and axis: edges come out smooth
# From this size on an image is stored as PNG (as Windows Vista and later read them): a
# 256 px bitmap would be a quarter of a megabyte, and it takes fewer samples to be smooth.
PNG_FROM = 256
PNG_SAMPLES = 2


def cubic(p0, p1, p2, p3, steps=24):
    out = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        out.append(tuple(u**3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t**3 * d
                         for a, b, c, d in zip(p0, p1, p2, p3)))
    return out


# The shield's outline on a 64 x 64 grid.
SHIELD = [(32, 3)]
SHIELD += cubic((32, 3), (40, 8), (48, 10), (57, 10))
SHIELD += [(57, 30)]
SHIELD += cubic((57, 30), (57, 45), (46, 55), (32, 62))
SHIELD += cubic((32, 62), (18, 55), (7, 45), (7, 30))
SHIELD += [(7, 10)]
SHIELD += cubic((7, 10), (16, 10), (24, 8), (32, 3))
EDGES = list(zip(SHIELD, SHIELD[1:] + SHIELD[:1]))


EDGE_REACH = 1.25  # the outline's half width


def edges_near(y, reach):
    """The edges that pass within reach of the row y: the others cannot decide a point of
    that row, and skipping them makes the large sizes quick."""
    return [((x0, y0), (x1, y1)) for (x0, y0), (x1, y1) in EDGES
            if min(y0, y1) - reach <= y <= max(y0, y1) + reach]


def inside(x, y, edges=EDGES):
    crossings = 0
    for (x0, y0), (x1, y1) in edges:
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            crossings += 1
    return crossings % 2 == 1


def edge_distance(x, y, edges=EDGES):
    best = 1e9
    for (x0, y0), (x1, y1) in edges:
        dx, dy = x1 - x0, y1 - y0
        length = dx * dx + dy * dy
        t = 0 if length == 0 else max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / length))
        best = min(best, math.hypot(x - x0 - t * dx, y - y0 - t * dy))
    return best


def in_rounded(x, y, left, top, w, h, r):
    if not (left <= x <= left + w and top <= y <= top + h):
        return False
    cx = min(max(x, left + r), left + w - r)
    cy = min(max(y, top + r), top + h - r)
    return math.hypot(x - cx, y - cy) <= r


KEY_W, KEY_H, GAP = 8, 6, 2.5
KEYS_LEFT = 32 - (3 * KEY_W + 2 * GAP) / 2
KEYS = [(KEYS_LEFT + col * (KEY_W + GAP), 21 + row * (KEY_H + GAP))
        for row in range(4) for col in range(3)]


def colour(x, y, row_edges=EDGES, near_edges=EDGES):
    """RGBA of one point of the 64 x 64 drawing; row_edges and near_edges may be narrowed
    to the edges that reach its row (edges_near)."""
    for left, top in KEYS:
        if in_rounded(x, y, left, top, KEY_W, KEY_H, 1.5):
            return (0xF2, 0xF5, 0xFA, 255)
    if math.hypot(x - 32, y - 15) <= 3:
        return (0xE8, 0x3A, 0x2E, 255)
    near_edge = edge_distance(x, y, near_edges) <= EDGE_REACH
    if near_edge:
        return (0x0B, 0x24, 0x52, 255)
    if inside(x, y, row_edges):
        t = max(0.0, min(1.0, (x + y) / 128))
        top, bottom = (0x3D, 0x8B, 0xE0), (0x12, 0x3E, 0x8C)
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    return (0, 0, 0, 0)


def render(size, samples=SAMPLES):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    scale = 64 / size
    for py in range(size):
        row = []
        sample_rows = [(py + (sy + 0.5) / samples) * scale for sy in range(samples)]
        buckets = [(edges_near(y, 0), edges_near(y, EDGE_REACH)) for y in sample_rows]
        for px in range(size):
            acc = [0, 0, 0, 0]
            for y, (row_edges, near_edges) in zip(sample_rows, buckets):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    r, g, b, a = colour(x, y, row_edges, near_edges)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon entry: a 32-bit DIB (bottom-up) with its AND mask."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def png_image(size):
    """One icon entry as a PNG: 8-bit RGBA, no filter."""
    rows = render(size, PNG_SAMPLES)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "src/app/windows/panelcfg.ico"
    images = [png_image(s) if s >= PNG_FROM else icon_image(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(images)
    out.write_bytes(data)
    print(f"{out}: {len(SIZES)} sizes, {len(data)} bytes")


if __name__ == "__main__":
    main()
