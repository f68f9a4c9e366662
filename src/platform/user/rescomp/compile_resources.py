#!/usr/bin/env python3
"""Compiles a resource source (.zrc) into the C++ source of a resource
module: one resource image (see resources/resource_image.h), the export
ZemaResourceImage that hands it out, the mark PlatImageReusable (the
module keeps no state, so the loader may keep it mapped between loads) and
the mark ZemaResourceDialogsOnDemand (its dialogs are compiled when first
asked for, see resources/resource_image.h).

A .zrc file holds, one after the other:
  DIALOG <id> ...      a dialog template in the window system's text form,
                       taken as written up to the "}" that closes it
  MENU <id> ...        a menu in its text form, likewise
  BITMAP <id> BPP <1|4|8|24> [RLE]
  ICON <id> BPP <n>
  CURSOR <id> BPP <n> HOTSPOT <x> <y>
      PALETTE <RRGGBB> ...   the colours the pixel characters 0-9, a-z name
      ROWS
      <one line of pixel characters per row, top row first>
      END
Lines starting with '#' outside a dialog or menu are comments. RLE (4 or 8
bits per pixel) stores the bits run-length encoded. Any fault stops the
build with file:line: reason.

A language library that shares its dialogs with the others gets its own
dialog texts with --texts: a table (tab-separated, '#' comments) whose first
row names the languages and whose every other row gives one text in each;
the captions and control texts of the dialogs written in the first
language's text take the named language's. A text ending in ':' is looked
up without it and keeps it. Texts the table has no row for stay as written.

usage: compile_resources.py SOURCE.zrc OUTPUT.cpp [--texts TABLE.tsv LANGUAGE]
"""
import re
import struct
import sys

TYPES = {"CURSOR": 1, "BITMAP": 2, "ICON": 3, "MENU": 4, "DIALOG": 5}
DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


class Fault(Exception):
    pass


def rle(rows, width, four):
    """Encoded runs only: each row as (count, value) pairs, then end of line;
    the rows bottom-up as a DIB stores them, then end of picture."""
    out = bytearray()
    for row in reversed(rows):
        x = 0
        while x < width:
            v = row[x]
            n = 1
            while x + n < width and row[x + n] == v and n < 255:
                n += 1
            out += bytes([n, (v << 4 | v) if four else v])
            x += n
        out += b"\x00\x00"
    out += b"\x00\x01"
    return bytes(out)


def dib(palette, rows, bpp, compress, where):
    height = len(rows)
    width = len(rows[0]) if rows else 0
    if not width or any(len(r) != width for r in rows):
        raise Fault(f"{where}: rows must be non-empty and of one width")
    for r in rows:
        for v in r:
            if v >= len(palette):
                raise Fault(f"{where}: a pixel names colour {v}, the palette has {len(palette)}")
    if compress and bpp not in (4, 8):
        raise Fault(f"{where}: RLE needs 4 or 8 bits per pixel")
    colours = len(palette) if bpp <= 8 else 0
    if bpp <= 8 and colours > (1 << bpp):
        raise Fault(f"{where}: {colours} colours do not fit {bpp} bits")
    if compress:
        bits = rle(rows, width, bpp == 4)
    else:
        stride = (width * bpp + 31) // 32 * 4
        bits = bytearray()
        for r in reversed(rows):
            line = bytearray(stride)
            for x, v in enumerate(r):
                if bpp == 1:
                    line[x // 8] |= v << (7 - x % 8)
                elif bpp == 4:
                    line[x // 2] |= v << (0 if x & 1 else 4)
                elif bpp == 8:
                    line[x] = v
                else:
                    c = palette[v]
                    line[x * 3:x * 3 + 3] = bytes([c & 0xFF, c >> 8 & 0xFF, c >> 16])
            bits += line
        bits = bytes(bits)
    compression = (2 if bpp == 4 else 1) if compress else 0
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression,
                         len(bits) if compress else 0, 2835, 2835, colours, 0)
    table = b"".join(struct.pack("<BBBB", c & 0xFF, c >> 8 & 0xFF, c >> 16, 0) for c in palette[:colours])
    return header + table + bits


def read_texts(path, language):
    """The table's texts of one language, by the first language's text."""
    rows = [line.rstrip("\n").split("\t") for line in open(path, encoding="utf-8")
            if line.strip() and not line.startswith("#")]
    if not rows or language not in rows[0]:
        raise Fault(f"{path}: no column for the language \"{language}\"")
    col = rows[0].index(language)
    texts = {}
    for n, row in enumerate(rows[1:], 2):
        if len(row) != len(rows[0]) or not all(row):
            raise Fault(f"{path}: row {n} needs a text in each of the {len(rows[0])} languages")
        if '"' in "".join(row):
            raise Fault(f"{path}: row {n}: a text holds no double quote")
        if row[0] in texts:
            raise Fault(f"{path}: \"{row[0]}\" is there twice")
        texts[row[0]] = row[col]
    return texts


# The text of a CAPTION line and of a CONTROL line (after the class).
CAPTION_TEXT = re.compile(r'^(\s*CAPTION\s+")([^"]*)(")')
CONTROL_TEXT = re.compile(r'^(\s*CONTROL\s+\S+\s+"[^"]*"\s+")([^"]*)(")')
# The text of a menu's POPUP and MENUITEM lines.
MENU_TEXT = re.compile(r'^(\s*(?:POPUP|MENUITEM)\s+")([^"]*)(")')


def translated(line, texts):
    if not texts:
        return line
    for pattern in (CAPTION_TEXT, CONTROL_TEXT, MENU_TEXT):
        m = pattern.match(line)
        if m:
            text = m.group(2)
            colon = text.endswith(":")
            key = text[:-1] if colon else text
            if key in texts:
                text = texts[key] + (":" if colon else "")
            return m.group(1) + text + m.group(3) + line[m.end():]
    return line


def parse(path, texts=None):
    lines = open(path, encoding="utf-8").read().split("\n")
    entries = []
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        where = f"{path}:{i + 1}"
        i += 1
        if not line or line.startswith("#"):
            continue
        words = line.split()
        kind = words[0]
        if kind not in TYPES:
            raise Fault(f"{where}: unknown statement {kind}")
        try:
            rid = int(words[1])
        except (IndexError, ValueError):
            raise Fault(f"{where}: {kind} needs an id")
        if not 1 <= rid <= 65535:
            raise Fault(f"{where}: id {rid} is out of range")
        if kind in ("DIALOG", "MENU"):
            block = [lines[i - 1]]
            depth = 0
            opened = False
            while i < len(lines):
                text = lines[i]
                block.append(translated(text, texts))
                i += 1
                s = text.strip()
                if s == "{":
                    depth += 1
                    opened = True
                elif s == "}":
                    depth -= 1
                    if opened and depth == 0:
                        break
            else:
                raise Fault(f"{where}: {kind} {rid} is not closed")
            data = ("\n".join(block) + "\n").encode("utf-8")
        else:
            opts = words[2:]
            try:
                bpp = int(opts[opts.index("BPP") + 1])
            except (ValueError, IndexError):
                raise Fault(f"{where}: BPP <bits> expected")
            if bpp not in (1, 4, 8, 24):
                raise Fault(f"{where}: {bpp} bits per pixel are not supported")
            hot = None
            if kind == "CURSOR":
                try:
                    k = opts.index("HOTSPOT")
                    hot = (int(opts[k + 1]), int(opts[k + 2]))
                except (ValueError, IndexError):
                    raise Fault(f"{where}: HOTSPOT <x> <y> expected")
            palette, rows, state = [], [], "palette"
            while True:
                if i >= len(lines):
                    raise Fault(f"{where}: {kind} {rid} has no END")
                s = lines[i].strip()
                i += 1
                if not s or s.startswith("#"):
                    continue
                if state == "palette":
                    w = s.split()
                    if w[0] != "PALETTE":
                        raise Fault(f"{path}:{i}: PALETTE expected")
                    try:
                        palette = [int(c, 16) for c in w[1:]]
                    except ValueError:
                        raise Fault(f"{path}:{i}: colours are RRGGBB")
                    state = "rows"
                elif state == "rows":
                    if s != "ROWS":
                        raise Fault(f"{path}:{i}: ROWS expected")
                    state = "pixels"
                elif s == "END":
                    break
                else:
                    if any(c not in DIGITS for c in s):
                        raise Fault(f"{path}:{i}: pixels are 0-9 and a-z")
                    rows.append([DIGITS.index(c) for c in s])
            data = dib(palette, rows, bpp, "RLE" in opts, where)
            if hot:
                if not (0 <= hot[0] < len(rows[0]) and 0 <= hot[1] < len(rows)):
                    raise Fault(f"{where}: the hot spot lies outside the picture")
                data = struct.pack("<HH", *hot) + data
        if any(e[0] == TYPES[kind] and e[1] == rid for e in entries):
            raise Fault(f"{where}: {kind} {rid} is there twice")
        entries.append((TYPES[kind], rid, data))
    return entries


def image(entries):
    head = b"ZRES" + struct.pack("<II", 1, len(entries))
    offset = len(head) + 12 * len(entries)
    table, body = bytearray(), bytearray()
    for kind, rid, data in entries:
        pad = (-(offset + len(body))) % 4
        body += b"\x00" * pad
        table += struct.pack("<HHII", kind, rid, offset + len(body), len(data))
        body += data
    return head + bytes(table) + bytes(body)


def main():
    args = sys.argv[1:]
    texts_args = []
    if "--texts" in args:
        k = args.index("--texts")
        texts_args = args[k + 1:k + 3]
        args = args[:k] + args[k + 3:]
    if len(args) != 2 or (texts_args and len(texts_args) != 2):
        sys.stderr.write(__doc__)
        return 2
    src, out = args
    try:
        texts = read_texts(*texts_args) if texts_args else None
        img = image(parse(src, texts))
    except Fault as e:
        sys.stderr.write(f"{e}\n")
        return 1
    rows = ",\n".join(",".join(str(b) for b in img[k:k + 24]) for k in range(0, len(img), 24))
    text = f"""// Generated from {src.split('/')[-1]} by compile_resources.py; do not edit.
#include <cstddef>

namespace {{
alignas(4) const unsigned char kImage[] = {{
{rows}
}};
}}  // namespace

extern "C" __attribute__((visibility("default"))) const unsigned char* ZemaResourceImage(size_t* size) {{
  *size = sizeof kImage;
  return kImage;
}}

// A resource module is constant data alone, so the loader may keep its image
// mapped after its last free and attach it again at the next load (a sheet
// frees and loads its language libraries with its contexts).
extern "C" __attribute__((visibility("default"))) const int PlatImageReusable = 1;

// Its dialog texts are compiled when a program first asks for each (a sheet
// shows a few of the many), not all when the image is read; the tests
// create every dialog of the built libraries.
extern "C" __attribute__((visibility("default"))) const int ZemaResourceDialogsOnDemand = 1;
"""
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    import os
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
