#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_devmode_convert: one steering byte, then a
devmode of this driver in each form (current, 3.51, 212-byte, public only)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'corpus', 'fuzz_devmode_convert')
os.makedirs(out, exist_ok=True)


def devmode(size, extra, driver_version, spec_version):
    pub = bytearray(size)
    pub[0:8] = 'Fuzz'.encode('utf-16-le')
    struct.pack_into('<HHHH', pub, 64, spec_version, driver_version, size, extra)
    struct.pack_into('<I', pub, 72, 0x7F03)
    struct.pack_into('<hhhhhh', pub, 76, 1, 9, 2970, 2100, 100, 1)
    priv = bytearray(extra)
    if extra >= 150:
        priv[0:4] = b'ZEMA'
        struct.pack_into('<III', priv, 129, 0x76697270, 1016, 322)
        struct.pack_into('<HHH', priv, 141, 0, 1236, 6500)
        priv[148] = 90  # model code (item 35)
    return bytes(pub + priv)


seeds = {
    'current': (0x00, devmode(220, 1016, 0x400, 0x401)),
    'form351': (0x21, devmode(188, 1016, 0x350, 0x320)),
    'form212': (0x0A, devmode(212, 1016, 0x400, 0x400)),
    'public_only': (0x13, devmode(220, 0, 0x400, 0x401)),
}
for name, (control, body) in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([control]) + body)
