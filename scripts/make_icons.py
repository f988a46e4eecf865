#!/usr/bin/env python3
"""Draws the game's small UI textures (coin, rounded rectangle, star, settings gear, a round dot,
the steering tutorial's pointing hand) as PNG files,
and with --app-icons DIR the web build's home-screen icons (192 and 512 pixels).

Run once when changing them; the PNGs are committed under data/Resources/Textures and
src/app/web/icons.
Pure standard library, antialiased by 4x4 supersampling.
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def render(w, h, shade):
    """shade(x, y) -> (r, g, b, a) floats in 0..1 or None; supersampled."""
    out = []
    n = 4
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = shade((x + (sx + 0.5) / n) / w, (y + (sy + 0.5) / n) / h)
                    if c:
                        r, g, b, a = c
                        acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / (n * n)
            if acc[3] > 0:
                out += [int(255 * acc[0] / acc[3]), int(255 * acc[1] / acc[3]), int(255 * acc[2] / acc[3]), int(255 * a)]
            else:
                out += [0, 0, 0, 0]
    return out


def coin(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.48:
        return None
    if d > 0.40:
        return (0.80, 0.52, 0.05, 1)       # rim
    if 0.30 < d < 0.33:
        return (0.86, 0.60, 0.08, 1)       # inner ring
    shine = max(0.0, 1.0 - math.hypot(u - 0.38, v - 0.34) * 3.0)
    return (1.0, 0.80 + 0.15 * shine, 0.18 + 0.5 * shine, 1)


def round_rect(u, v, radius=0.22, aspect=2.5):
    x = u * aspect
    y = v
    rx = min(max(x, radius), aspect - radius)
    ry = min(max(y, radius), 1 - radius)
    if math.hypot(x - rx, y - ry) > radius:
        return None
    return (1, 1, 1, 1)


def star(u, v):
    x, y = u - 0.5, 0.5 - v
    ang = math.atan2(y, x) - math.pi / 2
    r = math.hypot(x, y)
    k = (ang % (2 * math.pi / 5)) / (2 * math.pi / 5)
    edge = 0.24 + 0.24 * abs(1 - 2 * k) ** 1.6
    if r > edge:
        return None
    return (1.0, 0.85, 0.2, 1) if r < edge - 0.03 else (0.85, 0.55, 0.05, 1)


def gear(u, v, teeth=8):
    # White, tinted in the UI: a toothed ring around a hole.
    x, y = u - 0.5, v - 0.5
    r = math.hypot(x, y) * 2
    wave = max(-1.0, min(1.0, math.cos(math.atan2(y, x) * teeth) * 3.0)) * 0.5 + 0.5
    if r > 0.72 + 0.22 * wave or r < 0.30:
        return None
    return (1, 1, 1, 1)


def dot(u, v):
    # White, tinted in the UI: a disc with a darker rim.
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.48:
        return None
    return (1, 1, 1, 1) if d < 0.40 else (0.62, 0.64, 0.7, 1)


def capsule(x, y, ax, ay, bx, by):
    """Distance from (x, y) to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def hand_parts(x, y):
    """How far inside each part of the hand (x, y) lies, positive inside, from the back to the
    front: palm, thumb, the index finger pointing up, and the other three folded over the palm."""
    px, py = min(max(x, 0.38), 0.70), min(max(y, 0.62), 0.80)
    return [
        0.12 - math.hypot(x - px, y - py),
        0.075 - capsule(x, y, 0.22, 0.58, 0.34, 0.70),
        0.105 - capsule(x, y, 0.44, 0.16, 0.44, 0.58),
        0.07 - capsule(x, y, 0.56, 0.60, 0.58, 0.66),
        0.068 - capsule(x, y, 0.67, 0.62, 0.69, 0.68),
        0.062 - capsule(x, y, 0.77, 0.65, 0.78, 0.71),
    ]


def hand(u, v):
    """White with a dark rim round each part, tinted in the UI; tilted a little, as a hand
    reaching for the screen is."""
    a = math.radians(-14)
    x, y = u - 0.5, v - 0.5
    x, y = x * math.cos(a) - y * math.sin(a) + 0.5, x * math.sin(a) + y * math.cos(a) + 0.5
    front = None
    for d in hand_parts(x * 1.05 + 0.0, y * 1.0 + 0.02):
        if d >= 0:
            front = d
    if front is None:
        return None
    return (0.12, 0.14, 0.2, 1) if front < 0.022 else (1, 1, 1, 1)

def app_icon(u, v):
    """A road running up into the distance, a merged soldier ahead of two, and a gold star.

    Full-bleed background, the picture inside the middle 80% so a round mask keeps all of it."""
    x, y = u - 0.5, v
    for cx, cy, r, col in ((0.0, 0.30, 0.075, (1.0, 0.80, 0.18)),   # star-coloured coin
                           (0.0, 0.52, 0.11, (0.22, 0.50, 0.95)),   # the merged soldier
                           (-0.16, 0.72, 0.08, (0.30, 0.62, 1.0)),  # two followers
                           (0.16, 0.72, 0.08, (0.30, 0.62, 1.0))):
        d = math.hypot(x - cx, y - cy)
        if d < r:
            shade = 1.0 - 0.35 * max(0.0, (x - cx + y - cy) / (2 * r))
            return (col[0] * shade, col[1] * shade, col[2] * shade, 1)
        if d < r + 0.018:
            return (0.05, 0.08, 0.12, 1)
    half = 0.05 + 0.30 * y  # the road widens towards the viewer
    if abs(x) < half and y > 0.12:
        stripe = abs(x) < 0.012 + 0.01 * y and int(y * 14) % 2 == 0
        return (0.95, 0.95, 0.9, 1) if stripe else (0.42, 0.46, 0.52, 1)
    g = 0.5 + 0.5 * v
    return (0.11 * g + 0.05, 0.45 * g + 0.1, 0.22 * g + 0.05, 1)


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    write_png(folder / "Coin.png", 64, 64, render(64, 64, coin))
    write_png(folder / "RoundRect.png", 160, 64, render(160, 64, round_rect))
    write_png(folder / "Star.png", 96, 96, render(96, 96, star))
    write_png(folder / "Gear.png", 96, 96, render(96, 96, gear))
    write_png(folder / "Dot.png", 64, 64, render(64, 64, dot))
    write_png(folder / "Hand.png", 96, 128, render(96, 128, hand))
    write_png(folder / "Card.png", 180, 200, render(180, 200, lambda u, v: round_rect(u, v, radius=0.09, aspect=0.9)))


def app_icons(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for size in (192, 512):
        write_png(folder / f"icon-{size}.png", size, size, render(size, size, app_icon))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--app-icons":
        app_icons(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "data/Resources/Textures")
