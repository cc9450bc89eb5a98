#!/usr/bin/env python3
"""Completes the site after the game is linked: copies the page and the manifest, draws the icons,
and writes the service worker with the list of files to keep offline and a cache name that changes
whenever one of them does.  Usage: finish_site.py WEB_SOURCE_DIR SITE_DIR"""
import hashlib
import json
import os
import shutil
import struct
import sys
import zlib

ICON_SIZES = (192, 512)


def png(width, height, pixel):
    """A PNG of RGBA pixels from pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def icon_pixel(size):
    """A stack of three bricks (blue, yellow, red) on the game's sky blue, a rounded square."""
    bricks = [(0.20, 0.62, (235, 72, 72)), (0.42, 0.40, (250, 196, 45)), (0.64, 0.18, (52, 120, 235))]
    radius = 0.18 * size

    def pixel(x, y):
        cx = min(x, size - 1 - x)
        cy = min(y, size - 1 - y)
        if cx < radius and cy < radius and (radius - cx) ** 2 + (radius - cy) ** 2 > radius * radius:
            return (0, 0, 0, 0)
        u, v = x / size, y / size
        for top, left, colour in bricks:
            # Each brick: a slab 0.6 wide, 0.16 high, with two studs on top.
            if left <= u <= left + 0.44 and top <= v <= top + 0.16:
                shade = 0.82 if v > top + 0.11 else 1.0
                return tuple(int(c * shade) for c in colour) + (255,)
            stud_v = top - 0.05
            for stud in (left + 0.08, left + 0.28):
                if stud <= u <= stud + 0.08 and stud_v <= v < top:
                    return colour + (255,)
        t = v
        return (int(120 + 60 * t), int(190 + 30 * t), 255, 255)
    return pixel


def main():
    source, site = sys.argv[1], sys.argv[2]
    for name in ("index.html", "manifest.webmanifest"):
        shutil.copyfile(os.path.join(source, name), os.path.join(site, name))
    for size in ICON_SIZES:
        path = os.path.join(site, f"icon-{size}.png")
        if not os.path.exists(path):
            with open(path, "wb") as out:
                out.write(png(size, size, icon_pixel(size)))
    files = ["index.html", "manifest.webmanifest", "brickyard.js", "brickyard.wasm", "brickyard.data"]
    files += [f"icon-{size}.png" for size in ICON_SIZES]
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            digest.update(f.read())
    with open(os.path.join(source, "sw.js")) as f:
        worker = f.read()
    worker = worker.replace("__CACHE_NAME__", "brickyard-" + digest.hexdigest()[:16])
    worker = worker.replace("__FILES__", json.dumps(["./"] + files))
    with open(os.path.join(site, "sw.js"), "w") as out:
        out.write(worker)


if __name__ == "__main__":
    main()
