#!/usr/bin/env python3
"""Compares two folders of gallery pictures pixel by pixel.

    scripts/compare_pictures.py BEFORE_DIR AFTER_DIR [NAME_FILTER] [--steps N] [--pixels N]

For every PNG whose name contains NAME_FILTER and that exists in both folders it prints how many
pixels differ, the largest difference in any channel (in 1/255 steps) and the box holding the
differences. It exits with 1 when a picture's size changed, a channel differs by more than
--steps (default 3) or more than --pixels pixels (default 0.5 % of the picture) differ at all:
a change of a few steps on edge pixels passes, a changed picture does not.

Plain Python (zlib only), so it runs on a machine without image libraries; it reads the
8-bit, non-interlaced RGB and RGBA files the gallery writes.
"""
import struct
import sys
import zlib
from pathlib import Path


def read_png(path):
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    idat = []
    width = height = channels = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise ValueError(f"{path}: only 8-bit non-interlaced RGB(A) is read")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def compare(before, after):
    wa, ha, ca, ra = read_png(before)
    wb, hb, cb, rb = read_png(after)
    if (wa, ha, ca) != (wb, hb, cb):
        return None
    count = 0
    worst = 0
    box = None
    for y in range(ha):
        if ra[y] == rb[y]:
            continue
        a, b = ra[y], rb[y]
        for x in range(wa):
            i = x * ca
            pa, pb = a[i:i + ca], b[i:i + ca]
            if pa == pb:
                continue
            count += 1
            worst = max(worst, max(abs(p - q) for p, q in zip(pa, pb)))
            box = (x, y, x, y) if box is None else (
                min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return count, worst, box, wa * ha


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    options = dict(zip(argv[1:], argv[2:]))
    steps = int(options.get("--steps", 3))
    for value in (options.get("--steps"), options.get("--pixels")):
        if value in args:
            args.remove(value)
    if len(args) < 2:
        print(__doc__)
        return 2
    before, after = Path(args[0]), Path(args[1])
    name_filter = args[2] if len(args) > 2 else ""
    failed = False
    names = sorted(p.name for p in before.glob("*.png") if name_filter in p.name)
    for name in names:
        if not (after / name).exists():
            print(f"{name}: missing after")
            failed = True
            continue
        result = compare(before / name, after / name)
        if result is None:
            print(f"{name}: size changed")
            failed = True
            continue
        count, worst, box, total = result
        limit = int(options.get("--pixels", total // 200))
        bad = worst > steps or count > limit
        failed = failed or bad
        print(f"{name}: {count} pixels differ (of {total}), at most {worst}/255"
              + (f", within {box}" if box else "") + ("  <-- CHANGED" if bad else ""))
    if not names:
        print("no pictures matched")
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
