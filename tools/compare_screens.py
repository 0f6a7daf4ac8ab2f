#!/usr/bin/env python3
"""Compares two folders of screens (build/screens/ before and after a change)
pixel for pixel: each PNG byte for byte, and where the bytes differ, its
decoded pixels (8-bit, non-interlaced, as cairo writes them).

    tools/compare_screens.py BEFORE AFTER

Prints every PNG found in one folder only or whose pixels differ, then the
totals."""
import os, struct, sys, zlib

def pixels(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, ihdr = 8, b'', None
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
        if kind == b'IDAT': idat += body
        pos += 12 + n
    w, h, depth, ctype, _, _, interlace = ihdr
    assert depth == 8 and interlace == 0, path
    bpp = {0: 1, 2: 3, 4: 2, 6: 4, 3: 1}[ctype]
    raw = zlib.decompress(idat)
    stride = w * bpp
    out, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(bytes(line)); prev = line
    return (w, h, ctype), b''.join(out)

before, after = sys.argv[1], sys.argv[2]
names = sorted(set(os.listdir(before)) | set(os.listdir(after)))
same = bytes_same = 0
for n in names:
    if not n.endswith('.png'): continue
    a, b = os.path.join(before, n), os.path.join(after, n)
    if not os.path.exists(a) or not os.path.exists(b):
        print('only in one:', n); continue
    if open(a, 'rb').read() == open(b, 'rb').read():
        bytes_same += 1; same += 1; continue
    if pixels(a) == pixels(b): same += 1
    else: print('DIFFERS:', n)
print('%d PNGs compared: %d pixel-identical (%d byte-identical)' % (len([n for n in names if n.endswith('.png')]), same, bytes_same))
