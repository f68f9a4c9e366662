#!/usr/bin/env python3
"""Generates the graphics library's resource file: the four resident printer
fonts (type 258, ids 1-4) and the glyph sets (type 260, ids 1-3).

The file is the stand-in OS's resource image, kept beside the library as
"<library stem>.res", where the loader finds it (little-endian throughout):
  0   "ZRES"; u32 version 1; u32 count
  12  count x { u16 type; u16 id; u32 offset; u32 size; }
  the entries' bytes at their offsets, each on a 4-byte boundary.

A font resource: u32 size, u32 offset of the font metrics (0x250), 52 zero
bytes, 256 x u16 single-byte advances, u32 offset of the symbol-set string,
4 x u32 offsets of further strings, the metrics record (the library's own
IFIMETRICS layout, its names as UTF-16 after it, offsets from its start),
then the NUL-ended ANSI strings.

A glyph set: u32 size, u32 flags (0), u32 glyphs, u32 runs, runs of { u16
first Unicode code, u16 count, u32 stored pointer (0) }, then the glyph
handles (u32, the printer's code of each character) of all runs in order.
Each set holds exactly the glyphs and runs of the library's table
(GLYPH_SETS), and the generator fails rather than write another size:
set 2 is code page 932 whole (single-byte codes, half-width katakana, the
JIS rows, the NEC row 13 and the IBM extensions, each character once);
set 1, which no face loads, its single-byte part and its first four
double-byte rows; set 3 the characters of the IBM and Windows code pages
of the symbol sets "IBML;IBM850" and "SYML;SYMR". Sets 1 and 3 hold more
characters than the table has room for: glyphs are dropped from the top of
the Unicode order, first from inside runs (one run more each) or whole
one-glyph runs (one run less each) until the run count is the table's,
then from run ends until the glyph count is.

usage: gen_font_resources.py OUTPUT.res
"""
import os
import struct
import sys

FONT_TYPE = 258
GLYPHSET_TYPE = 260

IFI_OFFSET = 0x250
IFI_SIZE = 184  # sizeof(IFIMETRICS) in the library's layout

FACES = [
    # id, face, pitch and family, symbol set, printer-side name
    (1, "\u660e\u671d", 0x11, "ROMA;J83;KATA", "MINCHO"),
    (2, "@\u660e\u671d", 0x11, "ROMA;J83V;KATA", "MINCHO-V"),
    (3, "\uff7a\uff9e\uff7c\uff6f\uff78", 0x21, "ROMA;J83;KATA", "GOTHIC"),
    (4, "@\uff7a\uff9e\uff7c\uff6f\uff78", 0x21, "ROMA;J83V;KATA", "GOTHIC-V"),
]


def utf16z(s):
    return s.encode("utf-16-le") + b"\x00\x00"


def ifimetrics(face, pitch):
    names = {}
    tail = bytearray()
    for key, text in (("family", face), ("style", "Medium"), ("face", face), ("unique", face)):
        names[key] = IFI_SIZE + len(tail)
        tail += utf16z(text)
    cj = IFI_SIZE + len(tail)
    head = struct.pack(
        "<II5iiii i BBH I HH 26h 4B 4H 2i 2i 2i 4i 4s II 10B 2x",
        cj, 0,
        names["family"], names["style"], names["face"], names["unique"], 0,  # dpFontSim
        0, 0, 0,  # lEmbedId, lItalicAngle, lCharBias
        0,  # dpCharSets
        128, pitch, 400,
        0x18482038,
        0, 2,  # fsSelection, fsType
        1000, 1,  # units per em, lowest ppem
        900, 100,  # win ascender, descender
        900, -100, 0,  # mac
        880, -120, 0,  # typo
        500, 1000,  # average width, max increment
        700, 500,  # cap height, x height
        500, 500, 0, -100,  # subscript
        500, 500, 0, 400,  # superscript
        50, -100,  # underscore size, position
        50, 300,  # strikeout size, position
        0x20, 0xFF, 0x20, 0x20,
        0x20, 0xFFFD, 0x30FB, 0x20,
        1, 0,  # baseline
        1, 1,  # aspect
        0, 1,  # caret
        0, 900, 1000, -100,  # font box: left, top, right, bottom
        b"\x00\x00\x00\x00",
        0, 0,
        *([0] * 10),
    )
    assert len(head) == IFI_SIZE, len(head)
    return bytes(head + tail)


def font_resource(face, pitch, symset, printer_name):
    ifi = ifimetrics(face, pitch)
    strings = [symset, printer_name, "FONT=" + printer_name, "", ""]
    offsets = []
    blob = bytearray()
    at = IFI_OFFSET + len(ifi)
    for s in strings:
        offsets.append(at + len(blob))
        blob += s.encode("ascii") + b"\x00"
    size = at + len(blob)
    widths = [500 if (0x20 <= c <= 0x7F or 0xA1 <= c <= 0xFF) else 0 for c in range(256)]
    out = struct.pack("<II", size, IFI_OFFSET) + b"\x00" * 52 + struct.pack("<256H", *widths)
    out += struct.pack("<I4I", offsets[0], *offsets[1:5])
    assert len(out) == IFI_OFFSET
    return out + ifi + bytes(blob)


# The glyph sets of the library's table: id -> (bytes, glyphs, runs). The
# size is 16 header bytes + 8 a run + 4 a glyph.
GLYPH_SETS = {
    1: (3672, 630, 142),
    2: (63928, 7484, 4247),
    3: (3436, 605, 125),
}

SINGLE_BYTE = list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))


def cp932_codes(leads):
    codes = list(SINGLE_BYTE)
    for lead in leads:
        for trail in TRAILS:
            codes.append(lead << 8 | trail)
    return codes


# Lead bytes of code page 932 with characters: the JIS rows, the NEC row 13
# (0x87), the kanji rows and the IBM extensions (0xFA-0xFC; the NEC-selected
# copies at 0xED-0xEE map to the same characters). The user-defined rows
# (0xF0-0xF9) map to private-use codes and are left out.
CP932_LEADS = list(range(0x81, 0x85)) + list(range(0x87, 0xA0)) + \
    list(range(0xE0, 0xEB)) + list(range(0xFA, 0xFD))


def runs_of(chars):
    """The runs of consecutive Unicode codes: [(first, last)]."""
    runs = []
    for u in sorted(chars):
        if runs and runs[-1][1] + 1 == u:
            runs[-1][1] = u
        else:
            runs.append([u, u])
    return runs


def fit(chars, glyphs, runs):
    """Drops glyphs from the top of the Unicode order until chars holds
    exactly glyphs glyphs in runs runs; fails when it cannot."""
    chars = dict(chars)
    while len(runs_of(chars)) != runs:
        now = runs_of(chars)
        if len(chars) <= glyphs:
            break
        if len(now) < runs:
            # The second glyph of the highest run of three or more.
            run = next((r for r in reversed(now) if r[1] - r[0] >= 2), None)
            if run is None:
                break
            del chars[run[0] + 1]
        else:
            run = next((r for r in reversed(now) if r[0] == r[1]), None)
            if run is None:
                break
            del chars[run[0]]
    while len(chars) > glyphs:
        run = next((r for r in reversed(runs_of(chars)) if r[1] > r[0]), None)
        if run is None:
            break
        del chars[run[1]]
    if len(chars) != glyphs or len(runs_of(chars)) != runs:
        raise SystemExit("gen_font_resources: cannot make %d glyphs in %d runs (have %d in %d)"
                         % (glyphs, runs, len(chars), len(runs_of(chars))))
    return chars


# The code pages of glyph set 3, in order of precedence.
SYMBOL_CODE_PAGES = ["cp850", "cp437", "cp852", "cp855", "cp857", "cp860", "cp861", "cp862", "cp863",
                     "cp864", "cp865", "cp866", "cp869", "cp1252"]


def glyph_map(codes, codec):
    """Unicode code -> printer code, each character under its own encoding."""
    chars = {}
    for code in codes:
        raw = bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])
        try:
            text = raw.decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) != 1 or ord(text) < 0x20 or ord(text) > 0xFFFF:
            continue
        enc = text.encode(codec)
        chars[ord(text)] = enc[0] if len(enc) == 1 else enc[0] << 8 | enc[1]
    return chars


def glyph_set(set_id, chars):
    size, want_glyphs, want_runs = GLYPH_SETS[set_id]
    runs = []
    for u in sorted(chars):
        if runs and runs[-1][0] + len(runs[-1][1]) == u and len(runs[-1][1]) < 0xFFFF:
            runs[-1][1].append(chars[u])
        else:
            runs.append((u, [chars[u]]))
    glyphs = sum(len(r[1]) for r in runs)
    if (16 + 8 * len(runs) + 4 * glyphs, glyphs, len(runs)) != (size, want_glyphs, want_runs):
        raise SystemExit("gen_font_resources: glyph set %d has %d glyphs in %d runs, not the table's %d in %d"
                         % (set_id, glyphs, len(runs), want_glyphs, want_runs))
    out = bytearray(struct.pack("<IIII", size, 0, glyphs, len(runs)))
    for first, handles in runs:
        out += struct.pack("<HHI", first, len(handles), 0)
    for _, handles in runs:
        out += struct.pack(f"<{len(handles)}I", *handles)
    return bytes(out)


def image(entries):
    head = b"ZRES" + struct.pack("<II", 1, len(entries))
    offset = len(head) + 12 * len(entries)
    table, body = bytearray(), bytearray()
    for kind, rid, data in entries:
        body += b"\x00" * ((-(offset + len(body))) % 4)
        table += struct.pack("<HHII", kind, rid, offset + len(body), len(data))
        body += data
    return head + bytes(table) + bytes(body)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: gen_font_resources.py OUTPUT.res\n")
        return 2
    entries = [(FONT_TYPE, fid, font_resource(face, pitch, symset, name))
               for fid, face, pitch, symset, name in FACES]
    small = glyph_map(cp932_codes(range(0x81, 0x85)), "cp932")
    _, glyphs, runs = GLYPH_SETS[1]
    entries.append((GLYPHSET_TYPE, 1, glyph_set(1, fit(small, glyphs, runs))))
    entries.append((GLYPHSET_TYPE, 2, glyph_set(2, glyph_map(cp932_codes(CP932_LEADS), "cp932"))))
    # The single-byte sets: each code page's character under that code
    # page's own code, the first code page that has it winning.
    symbols = {}
    for codec in SYMBOL_CODE_PAGES:
        for u, code in glyph_map(range(0x20, 0x100), codec).items():
            symbols.setdefault(u, code)
    _, glyphs, runs = GLYPH_SETS[3]
    entries.append((GLYPHSET_TYPE, 3, glyph_set(3, fit(symbols, glyphs, runs))))
    out = sys.argv[1]
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(image(entries))
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
