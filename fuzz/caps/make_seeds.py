#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_common_block: 1236-byte work devmodes whose
common settings block (offset 285) is marked present, in each mode and with
each setting byte in use."""
import os

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'corpus', 'fuzz_common_block')
os.makedirs(out, exist_ok=True)

BLOCK = 285


def devmode(block):
    dm = bytearray(1236)
    dm[BLOCK:BLOCK + len(block)] = bytes(block)
    dm[76] = 1  # portrait
    return bytes(dm)


seeds = {
    'absent': [0, 0, 2],
    'defaults': [2, 1],
    'device': [3, 1],
    'defaults_device': [4, 1],
    # duplex, sort, punch, staple, tray, resolution, area, -, scale, N-up, paper
    'apply': [0, 1, 2, 2, 2, 2, 14, 2, 1, 0, 0x06, 0x40, 2, 13],
    'apply_other': [1, 1, 9, 9, 9, 13, 18, 4, 3, 0, 0x50, 0x00, 8, 19],
}
for name, block in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(devmode(block))
