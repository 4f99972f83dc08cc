#!/usr/bin/env python3
"""Draws the image strips of the inspector's value images into resources/BITMAP/.

CHECK_IMGS: 2 images of 16 x 13 (an empty check box for False, a ticked one for
True). ALIGN_ENUM: 7 images of 15 x 16, one per TAlign value in order (alNone,
alTop, alBottom, alLeft, alRight, alClient, alCustom): a frame with the aligned
part filled. 4-bit BMPs in the standard 16-colour palette; the bottom-left pixel
is the background, which the image list treats as transparent.

Run from the repository root:  python3 tools/status_images.py
"""

import os
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
    (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GRAY, SILVER, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)
BG = FUCHSIA


class Strip:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.p = [[BG] * w for _ in range(h)]

    def px(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.px(x, y0, c)
            self.px(x, y1, c)
        for y in range(y0, y1 + 1):
            self.px(x0, y, c)
            self.px(x1, y, c)

    def bytes(self):
        row = ((self.w * 4 + 31) // 32) * 4
        pixels = b""
        for y in range(self.h - 1, -1, -1):
            line = self.p[y]
            b = bytearray(row)
            for x in range(self.w):
                if x % 2 == 0:
                    b[x // 2] |= line[x] << 4
                else:
                    b[x // 2] |= line[x]
            pixels += bytes(b)
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        offset = 14 + 40 + len(pal)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
        head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        return head + info + pal + pixels


def check_images():
    s = Strip(32, 13)
    for i in range(2):
        x = i * 16 + 1
        s.frame(x + 1, 0, x + 13, 12, GRAY)
        s.fill(x + 2, 1, x + 12, 11, WHITE)
        if i == 1:
            # A tick: down from the left, then up to the right.
            for d in range(3):
                s.px(x + 4 + d, 5 + d, BLACK)
                s.px(x + 4 + d, 6 + d, BLACK)
            for d in range(5):
                s.px(x + 7 + d, 6 - d, BLACK)
                s.px(x + 7 + d, 7 - d, BLACK)
    return s


def align_images():
    s = Strip(105, 16)
    parts = [
        None,                  # alNone: an empty frame
        (2, 2, 12, 5),         # alTop
        (2, 10, 12, 13),       # alBottom
        (2, 2, 5, 13),         # alLeft
        (9, 2, 12, 13),        # alRight
        (2, 2, 12, 13),        # alClient
        (4, 5, 9, 10),         # alCustom: a block placed freely
    ]
    for i, part in enumerate(parts):
        x = i * 15
        s.frame(x + 1, 1, x + 13, 14, GRAY)
        s.fill(x + 2, 2, x + 12, 13, WHITE)
        if part:
            x0, y0, x1, y1 = part
            s.fill(x + x0, y0, x + x1, y1, NAVY)
    return s


def main():
    out = os.path.join("resources", "BITMAP")
    for name, strip in (("CHECK_IMGS", check_images()), ("ALIGN_ENUM", align_images())):
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(strip.bytes())


if __name__ == "__main__":
    main()
