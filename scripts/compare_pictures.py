#!/usr/bin/env python3
"""Compares two folders of PNG pictures (for example build/gallery before and after a change to a
painter) pixel by pixel and says where they differ and by how much.

    scripts/compare_pictures.py BEFORE_DIR AFTER_DIR [--steps N] [--filter TEXT]

For every picture in both folders whose file name contains TEXT: the number of pixels that
differ, the largest difference of any channel (in 1/255 steps) and the box holding them. Exits
with 1 when a picture differs by more than N steps anywhere (default 3: edge pixels may round
differently), when its size changed, or when a picture is missing from AFTER_DIR.

Plain Python, no image library: it reads the 8-bit, non-interlaced RGB and RGBA files that the
gallery writes.
"""
import argparse
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    idat = []
    width = height = channels = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise ValueError(f"{path}: only 8-bit, non-interlaced RGB or RGBA is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    pixels = bytearray(height * stride)
    previous = bytearray(stride)
    at = 0
    for y in range(height):
        kind = raw[at]
        row = bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            row = bytearray((a + b) & 0xFF for a, b in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[i] = (row[i] + predictor) & 0xFF
        pixels[y * stride : (y + 1) * stride] = row
        previous = row
    return width, height, channels, pixels


def compare(before, after):
    """(differing pixels, largest channel step, box (x0, y0, x1, y1) or None), or a message."""
    w0, h0, c0, p0 = read_png(before)
    w1, h1, c1, p1 = read_png(after)
    if (w0, h0, c0) != (w1, h1, c1):
        return f"size or format changed: {w0}x{h0}x{c0} -> {w1}x{h1}x{c1}"
    count = 0
    worst = 0
    box = None
    stride = w0 * c0
    for y in range(h0):
        a = p0[y * stride : (y + 1) * stride]
        b = p1[y * stride : (y + 1) * stride]
        if a == b:
            continue
        for x in range(w0):
            i = x * c0
            step = max(abs(a[i + k] - b[i + k]) for k in range(c0))
            if step == 0:
                continue
            count += 1
            worst = max(worst, step)
            box = (x, y, x, y) if box is None else (
                min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return count, worst, box


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--steps", type=int, default=3)
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    names = sorted(n for n in os.listdir(args.before) if n.endswith(".png") and args.filter in n)
    failed = False
    same = 0
    for name in names:
        before = os.path.join(args.before, name)
        after = os.path.join(args.after, name)
        if not os.path.exists(after):
            print(f"MISSING  {name}")
            failed = True
            continue
        with open(before, "rb") as f0, open(after, "rb") as f1:
            if f0.read() == f1.read():
                same += 1
                continue
        result = compare(before, after)
        if isinstance(result, str):
            print(f"CHANGED  {name}: {result}")
            failed = True
            continue
        count, worst, box = result
        if count == 0:
            same += 1
            continue
        verdict = "OK     " if worst <= args.steps else "DIFFERS"
        failed = failed or worst > args.steps
        print(f"{verdict}  {name}: {count} pixels, up to {worst}/255, within {box}")
    print(f"{same} of {len(names)} pictures identical")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
