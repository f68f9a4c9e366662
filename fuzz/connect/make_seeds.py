#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_bidi_reply: the answers of a printer with
trays, options, memory, versions and custom media, and answers whose counts
and sizes disagree with their blocks."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'corpus', 'fuzz_bidi_reply')
os.makedirs(out, exist_ok=True)


def answer(kind, ident, payload, size=None, result=None, flags=0):
    if size is None:
        size = len(payload)
    if result is None:
        result = len(payload) // 4
    return struct.pack('<BHHIBH', kind, ident, size, result, flags, len(payload)) + payload


def words(*values):
    return b''.join(struct.pack('<I', v) for v in values)


printer = (answer(0, 1, words(3, 5, 101)) + answer(0, 20, words(23, 22, 0)) +
           answer(0, 21, words(1, 4, 6)) + answer(0, 23, words(4, 0x208, 0xE1)) +
           answer(0, 2, words(1, 16, 105, 106)) + answer(0, 11, words(1 << 28), result=1) +
           answer(0, 8, b'SYS 1.20\0', result=1) + answer(0, 80, words(2), result=2) +
           answer(0, 81, words(1, 4)) + answer(0, 82, b'Glossy\0Heavy\0', result=2) +
           answer(0, 83, words(0, 128)) + answer(1, 258, words(2)) +
           answer(1, 2, b'EMU 2.0\0', flags=2) + answer(1, 259, b'other text\0'))
seeds = {
    'printer': b'\x01' + printer,
    'printer_batch': b'\x03' + printer,
    'no_options': b'\x00' + printer,
    'counts_beyond_blocks': b'\x01' + answer(0, 1, words(3, 5), result=1000) +
    answer(0, 20, words(23), result=50) + answer(0, 21, b'', size=0) + answer(0, 23, words(4)) +
    answer(0, 80, words(40), result=40) + answer(0, 81, words(1)) +
    answer(0, 82, b'A' * 300, result=9) + answer(0, 83, words(1)),
    'unterminated_texts': b'\x01' + answer(0, 8, b'X' * 40, result=1) + answer(1, 2, b'Y' * 40) +
    answer(1, 259, b'Z' * 80),
    'sizes_grow': b'\x01' + answer(0, 1, words(3, 5, 6, 7), size=4) + answer(0, 8, b'V' * 30, size=2, result=1),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)

# fuzz_ts_client: server type, reported size, growth, expected size - 1,
# name length, name, then the client's PrinterIni.
ts_out = os.path.join(here, 'corpus', 'fuzz_ts_client')
os.makedirs(ts_out, exist_ok=True)


def client(name, ini, type_=18, reported=4, grow=0, expected=4):
    return struct.pack('<BHBBH', type_, reported, grow, expected - 1, len(name)) + name + ini


lists = (b'[Client]\r\nCount=2\r\nPresetList0=C:\\u\\p0.zst\r\nPresetList1=C:\\u\\p1.zst\r\n'
         b'QualityCount=1\r\nQualityList0=C:\\u\\q0.zst\r\n')
ts_seeds = {
    'lists': client(b'Client', lists),
    'size_mismatch': client(b'Client', lists, reported=8),
    'value_grows': client(b'Client', lists, grow=12),
    'long_name': client(b'N' * 300, lists),
    'dot_dot_entries': client(b'Client', b'[Client]\nCount=3\nPresetList0=C:\\u\\..\nPresetList1=C:\\u\\../x\n'
                              b'PresetList2=C:\\u\\a/..\\..\n'),
    'huge_count': client(b'Client', b'[Client]\nCount=4000000000\nQualityCount=99999999\n'),
}
for name, data in ts_seeds.items():
    with open(os.path.join(ts_out, name), 'wb') as f:
        f.write(data)
