#!/usr/bin/env python3
"""The pictures that the picture controls of the built-in model's pages draw.

Every value of a picture control is a picture id (data/vocabulary/values.tsv,
the IDB_* symbols of the picture features). This module draws each picture
from a few shapes and writes it as a BITMAP of the resource source of the
library the pictures code loads it from by its id: the language libraries
(data/resources/ZEMAUI.zrc) for 6001-6228, the bitmap library
(data/resources/ZEMACIXX.zrc) for 6401-7954. The pixels that are not drawn
have the key colour 3300CC, so the layers of one control lie over each other.

tools/gen/gen_pages.py writes the blocks into the two resource sources (and
checks them with --check); this file holds no state of its own.
"""

BEGIN = '# BEGIN GENERATED PICTURES (tools/gen/gen_pictures.py; do not edit)'
END = '# END GENERATED PICTURES'

# The palette: the pixel characters 0-8.
KEY, BLACK, WHITE, LIGHT, DARK, BLUE, RED, GREEN, YELLOW = '012345678'
PALETTE = ['3300CC', '000000', 'FFFFFF', 'C0C0C0', '808080', '2060C0', 'C03030', '30A040', 'E0C040']


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[KEY] * w for _ in range(h)]

    def fill(self, x, y, w, h, c):
        for j in range(max(y, 0), min(y + h, self.h)):
            for i in range(max(x, 0), min(x + w, self.w)):
                self.px[j][i] = c

    def frame(self, x, y, w, h, c):
        self.fill(x, y, w, 1, c)
        self.fill(x, y + h - 1, w, 1, c)
        self.fill(x, y, 1, h, c)
        self.fill(x + w - 1, y, 1, h, c)

    def box(self, x, y, w, h, face, edge=BLACK):
        self.fill(x, y, w, h, face)
        self.frame(x, y, w, h, edge)

    def disc(self, cx, cy, r, c):
        for j in range(cy - r, cy + r + 1):
            for i in range(cx - r, cx + r + 1):
                if (i - cx) ** 2 + (j - cy) ** 2 <= r * r and 0 <= i < self.w and 0 <= j < self.h:
                    self.px[j][i] = c

    def lines(self, x, y, w, h, c, step=4):
        """Text lines of a page."""
        for j in range(y, y + h, step):
            self.fill(x, j, w, 1, c)

    def rows(self):
        return [''.join(r) for r in self.px]


# The printer: every layer on one canvas, so that the options lie where
# they stand on the machine.
PW, PH = 96, 72


def printer_body():
    c = Canvas(PW, PH)
    c.box(20, 14, 52, 52, LIGHT)          # the cabinet
    c.box(24, 18, 44, 10, WHITE)          # the output tray
    c.fill(28, 22, 36, 2, DARK)
    for n in range(3):                    # the paper trays
        c.box(24, 32 + n * 10, 44, 8, WHITE)
        c.fill(42, 35 + n * 10, 8, 2, DARK)
    c.fill(62, 8, 8, 6, BLUE)             # the panel
    c.frame(62, 8, 8, 6, BLACK)
    return c


def printer_finisher():
    c = Canvas(PW, PH)
    c.box(72, 24, 20, 42, LIGHT)
    c.box(74, 28, 16, 6, WHITE)
    c.fill(76, 30, 12, 2, GREEN)
    return c


def printer_punch():
    c = Canvas(PW, PH)
    c.box(74, 44, 16, 14, DARK)
    c.disc(79, 51, 2, WHITE)
    c.disc(85, 51, 2, WHITE)
    return c


def printer_mailbox():
    c = Canvas(PW, PH)
    for n in range(4):
        c.box(22, 2 + n * 3, 40, 3, WHITE)
    return c


def printer_hdd():
    c = Canvas(PW, PH)
    c.box(4, 50, 14, 14, DARK)
    c.disc(10, 57, 4, LIGHT)
    c.disc(10, 57, 1, BLACK)
    return c


# Pages, papers and finishing: a 64 x 64 canvas each.
S = 64


def page(c, x, y, w, h, text=True):
    c.box(x, y, w, h, WHITE)
    if text:
        c.lines(x + 4, y + 5, w - 8, h - 10, DARK)


def preview_portrait():
    c = Canvas(S, S)
    page(c, 14, 4, 36, 56)
    c.fill(20, 10, 10, 10, BLUE)
    return c


def preview_landscape():
    c = Canvas(S, S)
    page(c, 4, 14, 56, 36)
    c.fill(10, 20, 10, 10, BLUE)
    return c


def paper_standard():
    c = Canvas(S, S)
    page(c, 14, 6, 36, 52, text=False)
    return c


def paper_small():
    c = Canvas(S, S)
    page(c, 20, 18, 24, 34, text=False)
    return c


def paper_large():
    c = Canvas(S, S)
    page(c, 8, 1, 48, 62, text=False)
    return c


def paper_envelope():
    c = Canvas(S, S)
    c.box(4, 16, 56, 32, WHITE)
    for i in range(28):                   # the flap
        c.fill(4 + i, 16 + i // 2, 1, 1, DARK)
        c.fill(59 - i, 16 + i // 2, 1, 1, DARK)
    c.fill(46, 20, 8, 8, RED)             # the stamp
    return c


def finish_sheet():
    c = Canvas(S, S)
    page(c, 12, 6, 40, 52)
    return c


def finish_duplex():
    c = Canvas(S, S)
    c.fill(14, 58, 40, 3, DARK)           # the back side showing below
    c.fill(52, 8, 3, 53, DARK)
    c.box(40, 44, 10, 10, YELLOW)         # the two-sided mark
    c.fill(43, 47, 4, 4, BLACK)
    return c


def finish_staple():
    c = Canvas(S, S)
    for i in range(8):
        c.fill(14 + i, 14 - i, 2, 2, BLACK)
    return c


def finish_punch():
    c = Canvas(S, S)
    c.disc(17, 24, 2, BLACK)
    c.disc(17, 40, 2, BLACK)
    return c


def nup_off():
    c = Canvas(S, S)
    page(c, 14, 4, 36, 56, text=False)
    c.box(18, 8, 28, 48, LIGHT, DARK)
    c.lines(21, 12, 22, 40, DARK)
    return c


def nup_on():
    c = Canvas(S, S)
    page(c, 14, 4, 36, 56, text=False)
    for i in range(2):
        for j in range(2):
            c.box(17 + i * 16, 7 + j * 26, 14, 24, LIGHT, DARK)
            c.lines(19 + i * 16, 10 + j * 26, 10, 18, DARK)
    return c


# The layout page's N-up pictures, one row each of its picture list: a
# sheet (portrait, or landscape for the landscape twin) parted into the
# pages it carries, each page with its lines of text.
NW, NH = 36, 36


def nup_layout(cols, rows, land=False):
    def draw():
        c = Canvas(NW, NH)
        w, h = (32, 24) if land else (24, 32)
        x, y = (NW - w) // 2, (NH - h) // 2
        c.box(x, y, w, h, WHITE, BLACK)
        cw, ch = (w - 2) // cols, (h - 2) // rows
        for i in range(cols):
            for j in range(rows):
                px, py = x + 1 + i * cw, y + 1 + j * ch
                c.frame(px, py, cw, ch, DARK)
                if cw > 4 and ch > 4:
                    c.lines(px + 2, py + 2, cw - 4, ch - 3, BLUE, step=2 if ch < 10 else 3)
        return c
    return draw


# The density dialog's objects, a picture each: a line of text, line art
# and a photograph, on white. The colour module lightens each by the toner
# saving level of its own kind, and the pictures' layout rows
# (src/settings/lookup_tables.cpp) place them side by side in the picture
# control, one cell of DW x DH each.
DW, DH = 32, 32


def density_cell():
    c = Canvas(DW, DH)
    c.fill(0, 0, DW, DH, WHITE)
    return c


def density_text():
    c = density_cell()
    c.box(2, 4, 28, 24, WHITE, DARK)
    for j in range(3):
        c.fill(6, 9 + j * 6, 20 - (j % 2) * 6, 3, BLACK)
    return c


def density_line():
    c = density_cell()
    c.box(2, 4, 28, 24, WHITE, DARK)
    c.frame(6, 8, 12, 10, BLACK)
    for i in range(14):
        c.fill(12 + i, 24 - i, 2, 2, BLACK)
    return c


def density_image():
    c = density_cell()
    c.box(2, 4, 28, 24, BLUE, DARK)
    c.disc(22, 11, 3, YELLOW)
    for i in range(10):
        c.fill(4 + i, 26 - i, 24 - 2 * i, 1, GREEN)
    return c


# The quality sets' badges: the set's number on a square, blue for a set
# that can be picked, grey while the quality-set list is disabled (the
# list's rows and the store dialog's set choice draw them by the set).
DIGITS = {
    1: ['010', '110', '010', '010', '111'], 2: ['111', '001', '111', '100', '111'],
    3: ['111', '001', '111', '001', '111'], 4: ['101', '101', '111', '001', '001'],
    5: ['111', '100', '111', '001', '111'], 6: ['111', '100', '111', '101', '111'],
    7: ['111', '001', '010', '010', '010'], 8: ['111', '101', '111', '101', '111'],
}


def quality_set(number, face):
    def draw():
        c = Canvas(16, 16)
        c.box(1, 1, 14, 14, face, DARK if face == LIGHT else BLACK)
        for j, row in enumerate(DIGITS[number]):
            for i, bit in enumerate(row):
                if bit == '1':
                    c.fill(5 + i * 2, 3 + j * 2, 2, 2, WHITE if face != LIGHT else DARK)
        return c
    return draw


def check_mark(checked, grey):
    """A check list row's box: white (face-coloured when grey) with a dark
    edge, and the tick when checked. The box leaves a border of the key
    colour: a 4-bit picture's bottom left pixel names its key colour."""
    def draw():
        c = Canvas(13, 13)
        c.box(1, 1, 11, 11, LIGHT if grey else WHITE, DARK if grey else BLACK)
        if checked:
            ink = DARK if grey else BLACK
            for i, j in enumerate([6, 7, 8, 7, 6, 5, 4, 3]):
                c.fill(2 + i, j - 1, 1, 3, ink)
        return c
    return draw


def tray_sheet(lying):
    """A tray's paper as the machine feeds it, a line of text high: a sheet
    standing upright or lying on its side, its top right corner folded."""
    def draw():
        c = Canvas(13, 13)
        x, y, w, h = (1, 3, 11, 7) if lying else (3, 1, 7, 11)
        c.box(x, y, w, h, WHITE, DARK)
        c.fill(x + w - 2, y, 2, 1, KEY)
        c.fill(x + w - 1, y + 1, 1, 1, KEY)
        c.fill(x + w - 3, y + 1, 2, 1, DARK)
        c.fill(x + w - 2, y + 2, 1, 1, DARK)
        return c
    return draw


# Picture id, value name, drawing.
PICTURES = [
    (6004, 'IDB_PREVIEW_PORTRAIT', preview_portrait),
    (6003, 'IDB_PREVIEW_LANDSCAPE', preview_landscape),
    (6501, 'IDB_PRINTER_BODY', printer_body),
    (6502, 'IDB_PRINTER_FINISHER', printer_finisher),
    (6503, 'IDB_PRINTER_PUNCH', printer_punch),
    (6504, 'IDB_PRINTER_MAILBOX', printer_mailbox),
    (6505, 'IDB_PRINTER_HDD', printer_hdd),
    (6510, 'IDB_PAPER_STANDARD', paper_standard),
    (6511, 'IDB_PAPER_SMALL', paper_small),
    (6512, 'IDB_PAPER_LARGE', paper_large),
    (6513, 'IDB_PAPER_ENVELOPE', paper_envelope),
    (6520, 'IDB_FINISH_SHEET', finish_sheet),
    (6521, 'IDB_FINISH_DUPLEX', finish_duplex),
    (6522, 'IDB_FINISH_STAPLE', finish_staple),
    (6523, 'IDB_FINISH_PUNCH', finish_punch),
    (6530, 'IDB_NUP_OFF', nup_off),
    (6531, 'IDB_NUP_ON', nup_on),
    (6982, 'IDB_DENSITY_TEXT', density_text),
    (7668, 'IDB_DENSITY_LINE', density_line),
    (6990, 'IDB_DENSITY_IMAGE', density_image),
]
PICTURES += [(6532, 'IDB_NUP_1', nup_layout(1, 1)), (6533, 'IDB_NUP_2', nup_layout(2, 1, land=True)),
             (6534, 'IDB_NUP_2_L', nup_layout(1, 2)), (6535, 'IDB_NUP_4', nup_layout(2, 2)),
             (6536, 'IDB_NUP_9', nup_layout(3, 3)), (6537, 'IDB_NUP_16', nup_layout(4, 4))]
# The check list's rows: unchecked, unchecked grey, checked, checked grey.
PICTURES += [(7001, 'IDB_CHECK_OFF', check_mark(False, False)), (7002, 'IDB_CHECK_OFF_GREY', check_mark(False, True)),
             (7003, 'IDB_CHECK_ON', check_mark(True, False)), (7004, 'IDB_CHECK_ON_GREY', check_mark(True, True))]
# A tray's orientation on the tray labels and in the option page's tray list.
PICTURES += [(6193, 'IDB_TRAY_UPRIGHT', tray_sheet(False)), (6194, 'IDB_TRAY_LYING', tray_sheet(True))]
PICTURES += [(6137 + n, 'IDB_QUALITY_SET_%d' % (n + 1), quality_set(n + 1, BLUE)) for n in range(8)]
PICTURES += [(6152 + n, 'IDB_QUALITY_SET_%d_OFF' % (n + 1), quality_set(n + 1, LIGHT)) for n in range(8)]

# The library of an id, as the pictures code chooses it: (first, last, file).
LIBRARIES = [(6001, 6228, 'ZEMAUI.zrc'), (6401, 7954, 'ZEMACIXX.zrc')]


def library_of(pid):
    for first, last, name in LIBRARIES:
        if first <= pid <= last:
            return name
    raise ValueError('picture %d lies in no library range of this generator' % pid)


def blocks():
    """{resource source file name: generated block text}."""
    out = {name: [BEGIN, '# The pictures of the picture controls (values of the IDB_* symbols).', '']
           for _, _, name in LIBRARIES}
    for pid, name, draw in PICTURES:
        lines = out[library_of(pid)]
        lines.append('# %s' % name)
        lines.append('BITMAP %d BPP 4' % pid)
        lines.append('  PALETTE ' + ' '.join(PALETTE))
        lines.append('  ROWS')
        lines += ['  ' + r for r in draw().rows()]
        lines.append('  END')
        lines.append('')
    return {name: '\n'.join(lines + [END]) + '\n' for name, lines in out.items()}
