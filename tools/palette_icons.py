#!/usr/bin/env python3
"""Draws the component palette's 24x24 bitmaps into resources/BITMAP/.

Each picture is a small drawing of what the component looks like or stands for
(a button, an edit box, a list, a grid, a database drum, ...) with a short letter
mark where two pictures would otherwise look alike; data-aware controls carry a
small yellow drum in their lower right corner. The files are 4-bit BMPs in the
standard 16-colour palette; the bottom-left pixel is the background colour, which
the palette treats as transparent.

Run from the repository root:  python3 tools/palette_icons.py
The output is committed; run it again only when a picture changes.
"""

import os
import struct
import sys

W = H = 24
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
    (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GRAY, SILVER, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)
BG = FUCHSIA

# A 3x5 pixel font for the letter marks.
FONT = {
    'A': "010101111101101", 'B': "110101110101110", 'C': "011100100100011", 'D': "110101101101110",
    'E': "111100110100111", 'F': "111100110100100", 'G': "011100101101011", 'H': "101101111101101",
    'I': "111010010010111", 'J': "001001001101010", 'K': "101101110101101", 'L': "100100100100111",
    'M': "101111111101101", 'N': "110101101101101", 'O': "010101101101010", 'P': "110101110100100",
    'Q': "010101101111011", 'R': "110101110101101", 'S': "011100010001110", 'T': "111010010010010",
    'U': "101101101101111", 'V': "101101101101010", 'W': "101101111111101", 'X': "101101010101101",
    'Y': "101101010010010", 'Z': "111001010100111", '0': "111101101101111", '1': "010110010010111",
    '2': "110001010100111", '3': "110001010001110", '4': "101101111001001", '5': "111100110001110",
    '6': "011100111101111", '7': "111001010010010", '8': "111101111101111", '9': "111101111001110",
    '?': "110001010000010", '#': "101111101111101", '+': "000010111010000", '.': "000000000000010",
}


class Pic:
    def __init__(self):
        self.p = [[BG] * W for _ in range(H)]

    def px(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """Fills the cells x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.px(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.px(x, y0, c)
            self.px(x, y1 - 1, c)
        for y in range(y0, y1):
            self.px(x0, y, c)
            self.px(x1 - 1, y, c)

    def box(self, x0, y0, x1, y1, face, border=BLACK):
        self.fill(x0, y0, x1, y1, face)
        self.frame(x0, y0, x1, y1, border)

    def raised(self, x0, y0, x1, y1, face=SILVER):
        self.fill(x0, y0, x1, y1, face)
        for x in range(x0, x1):
            self.px(x, y0, WHITE)
            self.px(x, y1 - 1, BLACK)
        for y in range(y0, y1):
            self.px(x0, y, WHITE)
            self.px(x1 - 1, y, BLACK)
        for x in range(x0 + 1, x1 - 1):
            self.px(x, y1 - 2, GRAY)
        for y in range(y0 + 1, y1 - 1):
            self.px(x1 - 2, y, GRAY)

    def sunken(self, x0, y0, x1, y1, face=WHITE):
        self.fill(x0, y0, x1, y1, face)
        for x in range(x0, x1):
            self.px(x, y0, GRAY)
            self.px(x, y1 - 1, WHITE)
        for y in range(y0, y1):
            self.px(x0, y, GRAY)
            self.px(x1 - 1, y, WHITE)
        for x in range(x0 + 1, x1 - 1):
            self.px(x, y0 + 1, BLACK)
        for y in range(y0 + 1, y1 - 1):
            self.px(x0 + 1, y, BLACK)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1):
            self.px(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1):
            self.px(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.px(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c):
        for y in range(H):
            for x in range(W):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r * 0.8:
                    self.px(x, y, c)

    def ring(self, cx, cy, r, c):
        for y in range(H):
            for x in range(W):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r * r - r <= d <= r * r + r:
                    self.px(x, y, c)

    def text(self, x, y, s, c=BLACK):
        for ch in s:
            g = FONT[ch]
            for i, bit in enumerate(g):
                if bit == '1':
                    self.px(x + i % 3, y + i // 3, c)
            x += 4

    def tri_down(self, cx, cy, c=BLACK):
        for i in range(3):
            self.hline(cx - 2 + i, cx + 3 - i, cy + i, c)

    def tri_right(self, cx, cy, c=BLACK):
        for i in range(3):
            self.vline(cx + i, cy - 2 + i, cy + 3 - i, c)

    def drum(self, x0, y0, w, h, face=YELLOW):
        """A database drum: a cylinder seen from the side."""
        self.fill(x0, y0 + 1, x0 + w, y0 + h - 1, face)
        self.hline(x0 + 1, x0 + w - 1, y0, BLACK)
        self.hline(x0 + 1, x0 + w - 1, y0 + h - 1, BLACK)
        self.vline(x0, y0 + 1, y0 + h - 1, BLACK)
        self.vline(x0 + w - 1, y0 + 1, y0 + h - 1, BLACK)
        self.hline(x0 + 1, x0 + w - 1, y0 + 2, OLIVE)

    def bytes(self):
        rows = []
        for y in range(H - 1, -1, -1):
            row = bytearray()
            for x in range(0, W, 2):
                row.append((self.p[y][x] << 4) | self.p[y][x + 1])
            while len(row) % 4:
                row.append(0)
            rows.append(bytes(row))
        pixels = b"".join(rows)
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        offset = 14 + 40 + len(pal)
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
        head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        return head + info + pal + pixels


# ---- the pictures of the kinds of component ------------------------------------------------------------
def k_button(p, m):
    p.raised(2, 6, 22, 18)
    p.text(12 - 2 * len(m), 10, m or "OK")


def k_bitbtn(p, m):
    p.raised(2, 6, 22, 18)
    p.line(5, 12, 7, 14, GREEN)
    p.line(7, 14, 11, 9, GREEN)
    p.line(5, 11, 7, 13, GREEN)
    p.line(7, 13, 11, 8, GREEN)
    p.text(13, 10, "OK")


def k_speed(p, m):
    p.raised(5, 5, 19, 19)
    p.tri_right(10, 12, BLUE)


def k_edit(p, m):
    p.sunken(1, 7, 23, 17)
    p.text(4, 10, m or "AB", BLACK)
    p.vline(16, 9, 15, BLACK)


def k_memo(p, m):
    p.sunken(2, 2, 22, 22)
    for y in (6, 9, 12, 15):
        p.hline(5, 19 if y != 15 else 13, y, BLACK)


def k_label(p, m):
    p.text(5, 6, "A", BLACK)
    # A large "A".
    p.line(6, 19, 11, 4, BLACK)
    p.line(7, 19, 12, 4, BLACK)
    p.line(12, 4, 17, 19, BLACK)
    p.line(13, 4, 18, 19, BLACK)
    p.hline(9, 16, 14, BLACK)
    p.fill(5, 5, 9, 11, BG)


def k_statictext(p, m):
    p.sunken(2, 6, 22, 18, SILVER)
    p.text(6, 10, "AB")


def k_check(p, m):
    p.sunken(3, 7, 13, 17)
    p.line(5, 11, 7, 14, BLACK)
    p.line(7, 14, 11, 9, BLACK)
    p.line(5, 12, 7, 15, BLACK)
    p.hline(15, 22, 12, BLACK)


def k_radio(p, m):
    p.disc(8, 12, 5, WHITE)
    p.ring(8, 12, 5, GRAY)
    p.disc(8, 12, 2, BLACK)
    p.hline(15, 22, 12, BLACK)


def k_list(p, m):
    p.sunken(2, 2, 22, 22)
    for y in (5, 9, 13, 17):
        p.hline(5, 16, y, BLACK)
    p.fill(4, 8, 18, 11, NAVY)
    p.hline(5, 16, 9, WHITE)
    p.fill(18, 4, 20, 20, SILVER)


def k_checklist(p, m):
    p.sunken(2, 2, 22, 22)
    for y in (5, 11, 17):
        p.frame(4, y - 1, 8, y + 3, BLACK)
        p.hline(10, 19, y + 1, BLACK)
    p.px(5, 5, BLACK)
    p.px(6, 6, BLACK)
    p.line(6, 6, 7, 4, BLACK)


def k_combo(p, m):
    p.sunken(1, 7, 23, 17)
    p.raised(15, 9, 21, 15)
    p.tri_down(18, 11)
    p.hline(4, 12, 12, BLACK)


def k_scrollbar(p, m):
    p.fill(2, 8, 22, 16, SILVER)
    p.raised(2, 8, 8, 16)
    p.raised(16, 8, 22, 16)
    p.raised(9, 8, 13, 16)
    for i in range(3):
        p.vline(4 + i, 11 - i, 13 + i, BLACK)
        p.vline(19 - i, 11 - i, 13 + i, BLACK)


def k_groupbox(p, m):
    p.frame(2, 5, 22, 21, GRAY)
    p.frame(3, 6, 23, 22, WHITE)
    p.fill(4, 4, 13, 8, BG)
    p.text(5, 3, "XY" if not m else m)


def k_radiogroup(p, m):
    k_groupbox(p, "")
    for y in (11, 16):
        p.disc(7, y, 2, WHITE)
        p.px(7, y, BLACK)
        p.hline(11, 19, y, BLACK)


def k_panel(p, m):
    p.raised(2, 4, 22, 20)


def k_menu(p, m):
    p.fill(1, 3, 23, 8, SILVER)
    p.text(2, 3, "FE")
    p.fill(2, 8, 14, 21, WHITE)
    p.frame(2, 8, 14, 21, BLACK)
    p.fill(3, 12, 13, 15, NAVY)
    for y in (10, 13, 17):
        p.hline(4, 11, y, WHITE if y == 13 else BLACK)


def k_popup(p, m):
    p.fill(4, 3, 20, 21, WHITE)
    p.frame(4, 3, 20, 21, BLACK)
    p.fill(5, 9, 19, 12, NAVY)
    for y in (6, 10, 14, 18):
        p.hline(7, 17, y, WHITE if y == 10 else BLACK)
    p.line(1, 1, 5, 5, BLACK)


def k_actionlist(p, m):
    p.box(3, 3, 21, 21, WHITE)
    for y in (7, 12, 17):
        p.disc(6, y, 1, RED)
        p.hline(9, 19, y, BLACK)


def k_grid(p, m):
    p.fill(2, 3, 22, 21, WHITE)
    p.fill(2, 3, 22, 7, SILVER)
    p.fill(2, 3, 7, 21, SILVER)
    for y in (3, 7, 11, 15, 20):
        p.hline(2, 22, y, GRAY)
    for x in (2, 7, 14, 21):
        p.vline(x, 3, 21, GRAY)
    if m:
        p.text(9, 8, m, BLUE)


def k_image(p, m):
    p.box(2, 3, 22, 21, AQUA)
    p.disc(16, 8, 2, YELLOW)
    for i in range(8):
        p.hline(3 + i, 13 - i + 2 * i // 2 + 0, 19 - i, GREEN)
    p.fill(3, 17, 21, 20, GREEN)
    p.line(3, 17, 9, 10, GREEN)
    p.line(9, 10, 14, 17, GREEN)
    for y in range(11, 18):
        p.hline(9 - (y - 10), 9 + (y - 10), y, GREEN)


def k_shape(p, m):
    p.box(2, 8, 12, 20, BLUE)
    p.disc(15, 9, 6, RED)
    p.ring(15, 9, 6, BLACK)


def k_bevel(p, m):
    p.frame(3, 3, 21, 21, GRAY)
    p.frame(4, 4, 22, 22, WHITE)
    p.hline(3, 21, 12, GRAY)
    p.hline(3, 21, 13, WHITE)


def k_scrollbox(p, m):
    p.sunken(2, 2, 22, 22, SILVER)
    p.fill(17, 4, 20, 20, SILVER)
    p.raised(17, 4, 20, 8)
    p.raised(17, 16, 20, 20)
    p.raised(4, 5, 12, 11)


def k_splitter(p, m):
    p.fill(2, 4, 10, 20, SILVER)
    p.fill(14, 4, 22, 20, SILVER)
    p.vline(11, 4, 20, BLACK)
    p.vline(12, 4, 20, BLACK)
    p.line(7, 12, 9, 10, BLACK)
    p.line(7, 12, 9, 14, BLACK)
    p.line(16, 12, 14, 10, BLACK)
    p.line(16, 12, 14, 14, BLACK)


def k_controlbar(p, m):
    p.fill(1, 4, 23, 20, SILVER)
    p.raised(2, 5, 14, 11)
    p.raised(2, 13, 22, 19)
    p.vline(4, 6, 10, GRAY)
    p.vline(4, 14, 18, GRAY)


def k_appevents(p, m):
    p.raised(2, 3, 22, 21)
    p.fill(3, 4, 21, 7, NAVY)
    p.line(13, 8, 9, 14, YELLOW)
    p.line(9, 14, 14, 14, YELLOW)
    p.line(14, 14, 10, 20, YELLOW)
    p.line(12, 8, 8, 14, OLIVE)


def k_tabs(p, m):
    p.fill(2, 8, 22, 21, SILVER)
    p.frame(2, 8, 22, 21, BLACK)
    p.box(3, 4, 10, 9, SILVER)
    p.box(10, 5, 17, 9, SILVER)
    p.hline(4, 9, 8, SILVER)
    if m:
        p.text(8, 12, m)


def k_imagelist(p, m):
    for i, c in enumerate((RED, GREEN, BLUE)):
        p.box(2 + 6 * i, 6 + 3 * i, 10 + 6 * i, 14 + 3 * i, c)


def k_richedit(p, m):
    p.sunken(2, 2, 22, 22)
    p.hline(5, 19, 6, RED)
    p.hline(5, 19, 7, RED)
    p.hline(5, 17, 11, BLUE)
    p.hline(5, 19, 15, BLACK)
    p.hline(5, 12, 18, GREEN)


def k_trackbar(p, m):
    p.sunken(2, 10, 22, 13, WHITE)
    p.raised(9, 6, 13, 17)
    for x in (3, 8, 13, 18):
        p.vline(x, 19, 21, BLACK)


def k_progress(p, m):
    p.sunken(1, 8, 23, 16, WHITE)
    for x in range(3, 15, 3):
        p.fill(x, 10, x + 2, 14, NAVY)


def k_updown(p, m):
    p.raised(7, 2, 17, 12)
    p.raised(7, 12, 17, 22)
    for i in range(3):
        p.hline(12 - i, 13 + i, 5 + i, BLACK)
    p.tri_down(12, 16)


def k_hotkey(p, m):
    p.sunken(1, 7, 23, 17)
    p.text(3, 10, "C+A")


def k_animate(p, m):
    p.box(2, 4, 22, 20, WHITE)
    for x in (3, 19):
        for y in range(6, 19, 3):
            p.px(x, y, BLACK)
            p.px(x + 1, y, BLACK)
    p.disc(11, 12, 4, BLUE)
    p.fill(11, 8, 16, 12, WHITE)


def k_datetime(p, m):
    p.sunken(1, 7, 23, 17)
    p.text(3, 10, "12")
    p.raised(15, 9, 21, 15)
    p.tri_down(18, 11)


def k_calendar(p, m):
    p.box(2, 2, 22, 22, WHITE)
    p.fill(3, 3, 21, 7, NAVY)
    for y in (9, 13, 17):
        for x in (4, 8, 12, 16):
            p.fill(x, y, x + 2, y + 2, BLACK)
    p.fill(12, 13, 14, 15, RED)


def k_tree(p, m):
    p.sunken(2, 2, 22, 22)
    p.vline(6, 6, 19, GRAY)
    p.hline(6, 10, 11, GRAY)
    p.hline(6, 10, 18, GRAY)
    for (x, y, c) in ((4, 4, NAVY), (10, 10, OLIVE), (10, 17, OLIVE)):
        p.fill(x, y, x + 4, y + 3, c)
    p.hline(15, 19, 11, BLACK)
    p.hline(15, 19, 18, BLACK)


def k_listview(p, m):
    p.sunken(2, 2, 22, 22)
    for (x, y) in ((5, 5), (13, 5), (5, 13), (13, 13)):
        p.box(x, y, x + 5, y + 4, YELLOW)
        p.hline(x, x + 5, y + 6, BLACK)


def k_header(p, m):
    p.raised(1, 8, 10, 16)
    p.raised(10, 8, 23, 16)
    p.text(3, 10, "A")
    p.text(13, 10, "B")


def k_statusbar(p, m):
    p.fill(1, 14, 23, 21, SILVER)
    p.sunken(2, 15, 12, 20, SILVER)
    p.sunken(13, 15, 22, 20, SILVER)
    p.box(1, 3, 23, 14, WHITE, GRAY)


def k_toolbar(p, m):
    p.fill(1, 7, 23, 17, SILVER)
    p.raised(2, 8, 8, 16)
    p.raised(9, 8, 15, 16)
    p.raised(16, 8, 22, 16)
    p.fill(4, 10, 6, 14, RED)
    p.fill(11, 10, 13, 14, GREEN)
    p.fill(18, 10, 20, 14, BLUE)


def k_coolbar(p, m):
    p.fill(1, 4, 23, 20, SILVER)
    p.raised(1, 4, 23, 12)
    p.raised(1, 12, 23, 20)
    for y in (5, 13):
        p.vline(3, y + 1, y + 6, WHITE)
        p.vline(4, y + 1, y + 6, GRAY)


def k_pagescroller(p, m):
    p.fill(1, 8, 23, 16, SILVER)
    p.raised(1, 8, 5, 16)
    p.raised(19, 8, 23, 16)
    p.vline(2, 11, 13, BLACK)
    p.vline(21, 11, 13, BLACK)
    p.raised(7, 9, 17, 15)


def k_timer(p, m):
    p.disc(12, 13, 8, WHITE)
    p.ring(12, 13, 8, BLACK)
    p.fill(10, 2, 14, 4, BLACK)
    p.line(12, 13, 12, 7, BLACK)
    p.line(12, 13, 16, 13, RED)


def k_paintbox(p, m):
    p.box(2, 2, 22, 22, WHITE)
    p.line(5, 18, 17, 6, BLUE)
    p.disc(15, 15, 3, RED)
    p.fill(5, 5, 10, 10, GREEN)


def k_media(p, m):
    p.fill(1, 7, 23, 17, SILVER)
    for x in (1, 7, 13):
        p.raised(x, 7, x + 6, 17)
    p.tri_right(3, 12, GREEN)
    p.fill(9, 10, 11, 14, BLACK)
    p.fill(15, 10, 19, 14, BLACK)
    p.raised(19, 7, 23, 17)


def k_ole(p, m):
    p.box(2, 3, 22, 21, WHITE)
    p.fill(3, 4, 21, 7, NAVY)
    p.text(6, 11, "OLE", RED)


def k_dde(p, m):
    """Two windows with an arrow between them; the mark tells client from server."""
    p.box(1, 2, 10, 11, WHITE)
    p.fill(2, 3, 9, 5, NAVY)
    p.box(14, 13, 23, 22, WHITE)
    p.fill(15, 14, 22, 16, NAVY)
    p.line(9, 14, 14, 9, RED)
    p.line(10, 14, 15, 9, RED)
    p.text(2, 16, m)


def k_dialog(p, m):
    p.fill(2, 3, 22, 21, SILVER)
    p.frame(2, 3, 22, 21, BLACK)
    p.fill(3, 4, 21, 8, NAVY)
    p.fill(18, 5, 20, 7, SILVER)


def k_opendialog(p, m):
    k_dialog(p, m)
    p.fill(5, 11, 17, 18, YELLOW)
    p.fill(5, 10, 10, 11, YELLOW)
    p.frame(5, 11, 17, 18, OLIVE)
    if m:
        p.text(10, 13, m, BLACK)


def k_fontdialog(p, m):
    k_dialog(p, m)
    p.text(6, 12, "F", BLACK)
    p.text(11, 12, "A", BLUE)
    p.text(15, 12, "B", RED)


def k_colordialog(p, m):
    k_dialog(p, m)
    for i, c in enumerate((RED, YELLOW, LIME, AQUA, BLUE, FUCHSIA)):
        p.fill(4 + 3 * (i % 3) + 2 * (i % 3), 10 + 4 * (i // 3), 7 + 3 * (i % 3) + 2 * (i % 3), 13 + 4 * (i // 3), c)


def k_printdialog(p, m):
    k_dialog(p, m)
    p.fill(7, 10, 17, 13, WHITE)
    p.box(5, 13, 19, 19, GRAY)
    if m:
        p.text(7, 14, m, WHITE)


def k_finddialog(p, m):
    k_dialog(p, m)
    p.ring(10, 13, 3, BLACK)
    p.line(12, 15, 16, 19, BLACK)
    p.line(13, 15, 17, 19, BLACK)
    if m:
        p.text(15, 10, m, RED)


def k_navigator(p, m):
    p.fill(0, 7, 24, 17, SILVER)
    for x in (0, 6, 12, 18):
        p.raised(x, 7, x + 6, 17)
    p.vline(2, 10, 15, BLACK)
    p.tri_right(8, 12)
    p.tri_right(14, 12)
    p.hline(19, 22, 12, BLACK)


def k_image_db(p, m):
    k_image(p, m)


def k_ctrlgrid(p, m):
    for y in (2, 9, 16):
        p.raised(2, y, 22, y + 6)
        p.sunken(8, y + 1, 19, y + 5)
    p.fill(3, 3, 7, 7, YELLOW)


def k_lookuplist(p, m):
    k_list(p, m)
    p.text(6, 14, "L", RED)


def k_lookupcombo(p, m):
    k_combo(p, m)
    p.text(4, 10, "L", RED)


def k_datasource(p, m):
    p.drum(2, 4, 11, 14)
    p.line(13, 11, 20, 11, BLACK)
    p.line(17, 8, 20, 11, BLACK)
    p.line(17, 14, 20, 11, BLACK)
    p.box(19, 5, 23, 18, WHITE)


def k_drum(p, m, face=YELLOW):
    p.drum(5, 3, 14, 18, face)
    if m:
        p.text(12 - 2 * len(m) + 1, 11, m, BLACK)


def k_table(p, m):
    p.drum(1, 2, 10, 13)
    p.fill(9, 9, 23, 22, WHITE)
    p.fill(9, 9, 23, 12, SILVER)
    for y in (9, 12, 15, 18, 21):
        p.hline(9, 23, y, GRAY)
    for x in (9, 16, 22):
        p.vline(x, 9, 22, GRAY)


def k_query(p, m):
    p.drum(1, 2, 10, 13)
    p.box(7, 11, 23, 21, WHITE)
    p.text(9, 14, m or "SQL", NAVY)


def k_connection(p, m, face=YELLOW):
    p.drum(11, 3, 11, 16, face)
    p.fill(1, 10, 6, 14, GRAY)
    p.hline(6, 11, 12, BLACK)
    p.hline(6, 11, 11, BLACK)
    p.fill(3, 8, 5, 10, BLACK)
    p.fill(3, 14, 5, 16, BLACK)
    if m:
        p.text(2, 18, m)


def k_session(p, m):
    p.drum(1, 6, 9, 12)
    p.drum(8, 3, 9, 12)
    p.drum(14, 8, 9, 12)


def k_batchmove(p, m):
    p.drum(1, 4, 9, 13)
    p.drum(14, 8, 9, 13)
    p.line(9, 8, 15, 8, BLACK)
    p.line(13, 6, 15, 8, BLACK)
    p.line(13, 10, 15, 8, BLACK)


def k_updatesql(p, m):
    p.box(3, 2, 21, 22, WHITE)
    p.text(5, 4, "SQL", NAVY)
    for y in (11, 14, 17):
        p.hline(5, 19, y, BLACK)
    p.text(15, 17, "U", RED)


def k_nested(p, m):
    p.fill(2, 2, 20, 18, WHITE)
    p.frame(2, 2, 20, 18, GRAY)
    p.fill(8, 8, 23, 23, WHITE)
    p.frame(8, 8, 23, 23, BLACK)
    for y in (12, 16, 20):
        p.hline(8, 23, y, GRAY)
    p.vline(15, 8, 23, GRAY)


def k_command(p, m):
    p.box(2, 3, 16, 21, WHITE)
    for y in (7, 11, 15):
        p.hline(4, 14, y, BLACK)
    p.tri_right(18, 12, GREEN)
    p.tri_right(19, 12, GREEN)


def k_noicon(p, m):
    p.raised(3, 3, 21, 21)
    p.line(6, 6, 17, 17, RED)
    p.line(7, 6, 18, 17, RED)
    p.text(11, 5, "?", BLACK)


def k_frames(p, m):
    p.box(2, 2, 22, 22, SILVER, GRAY)
    p.fill(3, 3, 21, 6, TEAL)
    p.sunken(5, 9, 19, 13)
    p.raised(5, 15, 13, 20)


def with_db(kind, mark=""):
    """A data-aware control: its plain twin with the yellow drum in the corner."""
    def draw(p):
        kind(p, mark)
        p.fill(15, 14, 24, 24, BG)
        p.drum(16, 15, 8, 9)
    return draw


def k_label_db(p, m):
    p.text(3, 5, "ABC", BLACK)
    p.hline(3, 14, 11, NAVY)


def k_lookuplistbox(p, m):
    k_list(p, m)
    p.text(6, 14, "K", RED)


def k_lookupcombobox(p, m):
    k_combo(p, m)
    p.text(4, 10, "K", RED)


def mk(kind, mark=""):
    return lambda p: kind(p, mark)


ICONS = {
    # Standard
    "TMainMenu": mk(k_menu), "TPopupMenu": mk(k_popup), "TLabel": mk(k_label), "TEdit": mk(k_edit),
    "TMemo": mk(k_memo), "TButton": mk(k_button, "OK"), "TCheckBox": mk(k_check), "TRadioButton": mk(k_radio),
    "TListBox": mk(k_list), "TComboBox": mk(k_combo), "TScrollBar": mk(k_scrollbar), "TGroupBox": mk(k_groupbox),
    "TRadioGroup": mk(k_radiogroup), "TPanel": mk(k_panel), "TActionList": mk(k_actionlist),
    # Additional
    "TBitBtn": mk(k_bitbtn), "TSpeedButton": mk(k_speed), "TMaskEdit": mk(k_edit, "##"),
    "TStringGrid": mk(k_grid, "AB"), "TDrawGrid": mk(k_grid), "TImage": mk(k_image), "TShape": mk(k_shape),
    "TBevel": mk(k_bevel), "TScrollBox": mk(k_scrollbox), "TCheckListBox": mk(k_checklist),
    "TSplitter": mk(k_splitter), "TStaticText": mk(k_statictext), "TControlBar": mk(k_controlbar),
    "TApplicationEvents": mk(k_appevents),
    # Win32
    "TTabControl": mk(k_tabs), "TPageControl": mk(k_tabs, "P"), "TImageList": mk(k_imagelist),
    "TRichEdit": mk(k_richedit), "TTrackBar": mk(k_trackbar), "TProgressBar": mk(k_progress),
    "TUpDown": mk(k_updown), "THotKey": mk(k_hotkey), "TAnimate": mk(k_animate),
    "TDateTimePicker": mk(k_datetime), "TMonthCalendar": mk(k_calendar), "TTreeView": mk(k_tree),
    "TListView": mk(k_listview), "THeaderControl": mk(k_header), "TStatusBar": mk(k_statusbar),
    "TToolBar": mk(k_toolbar), "TCoolBar": mk(k_coolbar), "TPageScroller": mk(k_pagescroller),
    # System
    "TTimer": mk(k_timer), "TPaintBox": mk(k_paintbox), "TMediaPlayer": mk(k_media), "TOleContainer": mk(k_ole),
    "TDdeClientConv": mk(k_dde, "CC"), "TDdeClientItem": mk(k_dde, "CI"), "TDdeServerConv": mk(k_dde, "SC"),
    "TDdeServerItem": mk(k_dde, "SI"),
    # Dialogs
    "TOpenDialog": mk(k_opendialog), "TSaveDialog": mk(k_opendialog, "S"),
    "TOpenPictureDialog": mk(k_opendialog, "P"), "TSavePictureDialog": mk(k_opendialog, "SP"),
    "TFontDialog": mk(k_fontdialog), "TColorDialog": mk(k_colordialog), "TPrintDialog": mk(k_printdialog),
    "TPrinterSetupDialog": mk(k_printdialog, "S"), "TFindDialog": mk(k_finddialog),
    "TReplaceDialog": mk(k_finddialog, "R"),
    # Data Controls
    "TDBGrid": with_db(k_grid), "TDBNavigator": mk(k_navigator), "TDBText": with_db(k_label_db),
    "TDBEdit": with_db(k_edit), "TDBMemo": with_db(k_memo), "TDBImage": with_db(k_image),
    "TDBListBox": with_db(k_list), "TDBComboBox": with_db(k_combo), "TDBCheckBox": with_db(k_check),
    "TDBRadioGroup": with_db(k_radiogroup), "TDBLookupListBox": with_db(k_lookuplistbox),
    "TDBLookupComboBox": with_db(k_lookupcombobox), "TDBRichEdit": with_db(k_richedit),
    "TDBCtrlGrid": mk(k_ctrlgrid),
    # Data Access
    "TDataSource": mk(k_datasource),
    # BDE
    "TTable": mk(k_table), "TQuery": mk(k_query), "TStoredProc": mk(k_query, "SP"), "TDatabase": mk(k_connection),
    "TSession": mk(k_session), "TBatchMove": mk(k_batchmove), "TUpdateSQL": mk(k_updatesql),
    "TNestedTable": mk(k_nested),
    # Win31
    "TDBLookupList": with_db(k_lookuplist), "TDBLookupCombo": with_db(k_lookupcombo),
    # ADO
    "TADOConnection": lambda p: k_connection(p, "ADO", AQUA), "TADOCommand": mk(k_command),
    "TADODataSet": lambda p: k_drum(p, "DS", AQUA), "TADOTable": lambda p: (k_table(p, ""), p.text(1, 18, "A", NAVY)),
    "TADOQuery": lambda p: (k_query(p, ""), p.text(1, 18, "A", NAVY)),
    "TADOStoredProc": lambda p: (k_query(p, "SP"), p.text(1, 18, "A", NAVY)),
    "TRDSConnection": lambda p: k_connection(p, "RDS", AQUA),
    # Placeholders
    "NOICON": mk(k_noicon), "FRAMES": mk(k_frames),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "BITMAP")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        p = Pic()
        draw(p)
        # The background colour must stay in the bottom-left pixel: it is the transparent one.
        p.px(0, H - 1, BG)
        with open(os.path.join(out, name.upper() + ".bmp"), "wb") as f:
            f.write(p.bytes())
    print(f"{len(ICONS)} bitmaps written to {os.path.normpath(out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
