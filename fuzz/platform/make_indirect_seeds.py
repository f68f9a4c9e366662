#!/usr/bin/env python3
"""Writes the seeds of fuzz_dialog_indirect: in-memory dialog templates
(DLGTEMPLATE) as a program lays them out, a good one of each shape and a few
broken ones. Run from the repository root:
    python3 fuzz/platform/make_indirect_seeds.py"""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "corpus", "fuzz_dialog_indirect")


def text(s):
    return s.encode("utf-16-le") + b"\0\0"


def template(style, items, caption, font=None, cx=120, cy=60):
    b = struct.pack("<IIHhhhh", style | (0x40 if font else 0), 0, len(items), 0, 0, cx, cy)
    b += b"\0\0" + b"\0\0" + text(caption)
    if font:
        b += struct.pack("<H", 8) + text(font)
    for style_i, id_, cls, label, extra in items:
        b += b"\0" * (-len(b) % 4)
        b += struct.pack("<IIhhhhH", style_i, 0, 10, 10, 80, 12, id_)
        b += struct.pack("<HH", 0xFFFF, cls) if isinstance(cls, int) else text(cls)
        b += struct.pack("<HH", 0xFFFF, label) if isinstance(label, int) else text(label)
        b += struct.pack("<H", len(extra)) + extra
    return b


SEEDS = {
    "empty.bin": template(0x80000000, [], "Empty"),
    "toolbar.bin": template(0x40000000, [(0x10000000, 0xFFFF, 0x82, "The toolbar.", b""),
                                         (0x10010003, 102, 0x80, "Show the toolbar", b"")],
                            "Toolbar", font="MS Shell Dlg"),
    "classes.bin": template(0x80C00000, [(0x10000000, i + 1, 0x80 + i, "x", b"") for i in range(6)]
                            + [(0x10000000, 9, "SysListView32", "", b"\1\2"),
                               (0x10000000, 10, 0x82, 5, b"")], "Classes"),
    "extended.bin": struct.pack("<HH", 1, 0xFFFF) + b"\0" * 40,
    "cut.bin": template(0x80000000, [(0x10000000, 1, 0x80, "OK", b"")], "Cut")[:30],
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
