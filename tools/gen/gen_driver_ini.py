#!/usr/bin/env python3
"""Generates the driver's own INI of the built-in model (data/model/zemadriver.ini).

The driver ships this file beside its data file. For each display language
the language libraries carry it holds a language section with the default
lists a new printer starts with:
  - "FreeSizeCount" (always 10) and the ten user paper sizes, each in a
    section "FreeSize<n><code>" with the five free-size items under their
    item names (width and length in 1/1200 inch, the tray and the feed
    direction as the items store them);
  - "StampCount" and the text stamps, each in a section "Stamp<n><code>"
    with every stamp item of the catalogue under its name, so that a
    printer's copy of the list is complete;
  - "ZstVersion", the settings-file version the sections are written in, so
    that a printer whose lists carry it keeps them over later refreshes;
  - "DefaultZst", the default list file of the language's presets and
    quality sets, beside the driver (tools/gen/gen_default_lists.py makes
    it at build time through the driver's own scenario export).

The item names come from data/vocabulary/items.tsv (the stamp items are the
ones whose initial state marks them as stamp items), the language codes
from the language table of the engine, so they are generated rather than
typed: a renamed item or a new stamp item changes the file with them.

The file is UTF-8 with a byte-order mark (the Japanese names and texts).

Usage: gen_driver_ini.py [--check] REPO_ROOT
With --check nothing is written: the exit status is 1 when the file
differs from what this script gives.
"""
import math
import os
import sys

VERSION = 322  # the settings-file version of this build (its ModelRecord)
STAMP_ITEM = 0x400000  # initial item state of a stamp item (items.tsv attr)

# The display languages the resources carry, by their language code.
LANGUAGES = ['us', 'gm', 'jp']

# The default list file of each language, in the driver folder.
DEFAULT_LIST_FILES = {'us': 'ZEMAUS.zsb', 'gm': 'ZEMAGM.zsb', 'jp': 'ZEMAJP.zsb'}

# The tray and feed direction of every user size: the bypass tray, portrait.
# While the installed options offer no other tray the rules leave the free
# sizes only these two, so a size shipped with another would be refused.
BYPASS, PORTRAIT = 4, 1


def mm(value):
    # Down to whole dots: the millimetre display rounds a part of a tenth
    # up, so a dot above the size would show a tenth too much.
    return math.floor(value * 1200 / 25.4)


def inch(value):
    return round(value * 1200)


# The ten user paper sizes: names by language, width, length. None is a
# standard size of the model, each lies within the bypass tray's limits in
# millimetres and in inches, and each name fits the name column of the
# custom size dialog's list (the list shows the size beside it).
FREE_SIZES = [
    ({'us': 'Card 4x6', 'gm': 'Karte 4x6', 'jp': 'カード4x6'}, inch(4), inch(6)),
    ({'us': 'Card 5x8', 'gm': 'Karte 5x8', 'jp': 'カード5x8'}, inch(5), inch(8)),
    ({'us': 'Photo 5x7', 'gm': 'Foto 5x7', 'jp': '写真5x7'}, inch(5), inch(7)),
    ({'us': 'Env. C6', 'gm': 'Kuvert C6', 'jp': '封筒C6'}, mm(114), mm(162)),
    ({'us': 'Env. B5', 'gm': 'Kuvert B5', 'jp': '封筒B5'}, mm(176), mm(250)),
    ({'us': 'Env. C4', 'gm': 'Kuvert C4', 'jp': '封筒C4'}, mm(229), mm(324)),
    ({'us': 'Env. 6x9', 'gm': 'Kuvert 6x9', 'jp': '封筒6x9'}, inch(6), inch(9)),
    ({'us': 'Square', 'gm': 'Quadrat', 'jp': '正方形'}, mm(210), mm(210)),
    ({'us': 'Long sheet', 'gm': 'Langbogen', 'jp': '長尺'}, mm(210), mm(450)),
    ({'us': 'Quarto', 'gm': 'Quarto', 'jp': 'クォート'}, inch(8), inch(10)),
]

# The text stamps: (name, text) by language.
STAMPS = [
    {'us': ('Confidential', 'CONFIDENTIAL'), 'gm': ('Vertraulich', 'VERTRAULICH'), 'jp': ('社外秘', '社外秘')},
    {'us': ('Draft', 'DRAFT'), 'gm': ('Entwurf', 'ENTWURF'), 'jp': ('下書き', '下書き')},
    {'us': ('Copy', 'COPY'), 'gm': ('Kopie', 'KOPIE'), 'jp': ('コピー', 'コピー')},
    {'us': ('Urgent', 'URGENT'), 'gm': ('Dringend', 'DRINGEND'), 'jp': ('至急', '至急')},
]

# The face a stamp starts with: the model's default face of the language.
STAMP_FACE = {'us': 'Arial', 'gm': 'Arial', 'jp': 'ＭＳ Ｐゴシック'}

# The look of every shipped stamp: the model's defaults, turned across the
# page in a large face at half density.
STAMP_LOOK = {'wdmWmAngle': 45, 'wdmWmFontPoint': 72, 'wdmWmDensity': 128, 'wdmWmFontScale': 100}

FREE_SIZE_ITEMS = ['wdmFreeSizeName', 'wdmFreeSizeWidth', 'wdmFreeSizeLength', 'wdmFreeSizeTray',
                   'wdmFreeSizeOrient']

# Byte limits of the ANSI items the names and texts go into, with the
# terminator (a Japanese character takes two bytes in its code page).
TEXT_LIMITS = {'wdmFreeSizeName': 33, 'wdmWmCharName': 33, 'wdmWmChar': 33, 'wdmWmFontName': 32}


def read_items(root):
    """(id, name, type, attr) of every named item of the catalogue."""
    items = []
    with open(os.path.join(root, 'data', 'vocabulary', 'items.tsv'), encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            cols = line.rstrip('\n').split('\t')
            if cols[1] != '-':
                items.append((int(cols[0]), cols[1], cols[2], int(cols[10], 0)))
    return items


def ansi_bytes(text, language):
    return len(text.encode('cp932' if language == 'jp' else 'cp1252'))


def stamp_values(n, language, names):
    name, text = STAMPS[n][language]
    values = {}
    for _, item, kind, _ in names:
        values[item] = '' if kind in ('ansi', 'wide') else '0'
    values.update({'zdmWmKind': '1', 'zdmWmID': str(n), 'wdmWmCharName': name, 'wdmWmChar': text,
                   'wdmWmFontName': STAMP_FACE[language]})
    values.update({k: str(v) for k, v in STAMP_LOOK.items()})
    return values


def generate(root):
    items = read_items(root)
    known = {name for _, name, _, _ in items}
    stamp_items = [i for i in items if i[3] & STAMP_ITEM]
    for needed in FREE_SIZE_ITEMS + list(STAMP_LOOK) + ['zdmWmKind', 'zdmWmID', 'wdmWmChar', 'wdmWmCharName']:
        if needed not in known:
            raise SystemExit('gen_driver_ini.py: item %s is not in the catalogue' % needed)
    lines = ['; Generated by tools/gen/gen_driver_ini.py; do not edit.',
             '; The driver INI of the built-in model: the default user paper sizes and',
             '; stamps of each display language and its default list file.']
    for language in LANGUAGES:
        section = ['[%s]' % language, 'ZstVersion=%d' % VERSION, 'FreeSizeCount=%d' % len(FREE_SIZES),
                   'StampCount=%d' % len(STAMPS), 'DefaultZst=%s' % DEFAULT_LIST_FILES[language]]
        for n, (names, width, length) in enumerate(FREE_SIZES):
            values = [names[language], width, length, BYPASS, PORTRAIT]
            section += ['[FreeSize%d%s]' % (n, language), 'ZstVersion=%d' % VERSION]
            section += ['%s=%s' % (k, v) for k, v in zip(FREE_SIZE_ITEMS, values)]
        for n in range(len(STAMPS)):
            values = stamp_values(n, language, stamp_items)
            section += ['[Stamp%d%s]' % (n, language), 'ZstVersion=%d' % VERSION]
            section += ['%s=%s' % (name, values[name]) for _, name, _, _ in stamp_items]
        for line in section:
            key, _, value = line.partition('=')
            if key in TEXT_LIMITS and ansi_bytes(value, language) >= TEXT_LIMITS[key]:
                raise SystemExit('gen_driver_ini.py: %s "%s" is too long for its item' % (key, value))
        lines += section
    return '\ufeff' + '\r\n'.join(lines) + '\r\n'


def main(argv):
    check = '--check' in argv[1:]
    args = [a for a in argv[1:] if a != '--check']
    if len(args) != 1:
        sys.stderr.write('usage: gen_driver_ini.py [--check] REPO_ROOT\n')
        return 2
    root = args[0]
    text = generate(root).encode('utf-8')
    path = os.path.join(root, 'data', 'model', 'zemadriver.ini')
    if check:
        try:
            with open(path, 'rb') as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            sys.stderr.write('gen_driver_ini.py: %s is not what the script gives\n' % path)
        return 0 if same else 1
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(text)
    os.replace(tmp, path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
