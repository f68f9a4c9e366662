#!/usr/bin/env python3
# Writes the seed corpus of fuzz_stream_dump: small job streams that reach
# every record kind of the decoder, whole and split across 245 records.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_stream_dump")
os.makedirs(here, exist_ok=True)


def rec(tag, payload):
    return bytes([tag, 0, 0, 0]) + struct.pack("<I", len(payload)) + payload


def rect(*v):
    return struct.pack("<4i", *v)


def devmode():
    d = bytearray(1236)
    name = "Zema Office 90".encode("utf-16-le")
    d[0:len(name)] = name
    struct.pack_into("<HHHH", d, 64, 0x401, 0x400, 220, 1016)
    struct.pack_into("<hh", d, 76, 1, 9)
    struct.pack_into("<h", d, 86, 2)
    d[220:224] = b"ZEMA"
    d[349:353] = b"priv"
    struct.pack_into("<II", d, 353, 1016, 322)
    d[368] = 90
    return bytes(d)


begin = bytes([96, 0, 0, 0]) + struct.pack("<IIHH", 4800, 6800, 600, 600)
end = bytes([97, 0, 0, 0])
path = (bytes([18, 0, 9, 0]) + struct.pack("<I", 64) + rect(1, 2, 3, 4) + struct.pack("<I", 9) +
        struct.pack("<3i", 2, 16, 32) + struct.pack("<3i", 0, 48, 32) + struct.pack("<3i", 0, 48, 64))
bezier = (bytes([17, 0, 0x12, 0]) + struct.pack("<I", 92) + rect(-2, 0, 1, 2) + struct.pack("<I", 17) +
          struct.pack("<9i", 1, 100, 200, 1, 101, 202, 103, 204, 105) + struct.pack("<i", 206) +
          struct.pack("<6i", 1, 109, 209, 0, 107, 208))
face = b"Serif\0"
font80 = bytes([80, 0, 128, 0x31]) + struct.pack("<HHHHHHIHH", 0x2004, 700, 0, 25, 50, 32, 0, 3, 32) + face + b"\0\0"
font86 = bytes([86, 128, 0x31, 0]) + struct.pack("<HHHHHHIHH", 0x2004, 700, 0, 25, 50, 40, 0, 3, 32) + bytes(8) + face + b"\0\0"
records = [
    bytes([16, 0, 1, 0]) + struct.pack("<I", 40) + rect(1, 2, 3, 4) * 2,
    bytes([16, 0, 5, 0]) + struct.pack("<I", 24) + rect(0, 0, 100, 100),
    bytes([19, 0, 1, 0]) + struct.pack("<I", 32) + rect(0, 0, 9, 9) + bytes([1, 2, 3, 4, 5, 0, 0, 0]),
    bytes([55, 0, 0, 0]),
    bytes([48, 16, 0xD9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0]),
    bytes([49, 0xCC, 0, 0, 50, 2, 0, 0, 52, 3, 0, 0, 53, 2, 0, 0]),
    bytes([51, 1, 3, 0]) + struct.pack("<I", 0xFFFF0000),
    bytes([54, 2, 0, 0]) + struct.pack("<I", 0xA00),
    bytes([64, 0, 0, 1, 0, 0, 0, 0]),
    bytes([64, 0x80, 16, 1]) + struct.pack("<H", 32) + bytes(range(32)) + b"\0\0",
    font80, font86,
    bytes([81, 0, 0, 0]) + struct.pack("<I", 36) + rect(0, 0, 8, 8) + struct.pack("<iiH", 5, 6, 65) + b"\0\0",
    bytes([82, 0, 0x80, 0]) + struct.pack("<I", 44) + rect(0, 0, 0, 0) + struct.pack("<iiHH", 1, 2, 2, 0) + struct.pack("<hhHH", 10, 0, 65, 66),
    bytes([83, 0, 8, 0]) + struct.pack("<I", 68) + rect(0, 0, 8, 3) + struct.pack("<iiIiiIIIIHBB", 10, 20, 64, 0, 0, 8, 3, 3, 0, 65, 0, 0) + bytes([0xF0, 0x0F, 0xAA, 0]),
    bytes([84, 0, 8, 0]) + struct.pack("<IIIIIHBB", 32, 3, 8, 3, 0, 66, 0, 0) + bytes([1, 2, 3, 0]),
    bytes([85, 0, 4, 0]) + struct.pack("<I", 48) + rect(0, 0, 0, 0) + struct.pack("<iiHH", 11, 12, 2, 0) + struct.pack("<hhHhhH", 0, 0, 5, -3, 4, 6),
    path, bezier,
]
image1 = (bytes([32, 0, 0x80, 0]) + struct.pack("<I", 72) + rect(10, 20, 18, 22) + struct.pack("<iiII", 0, 0, 8, 2) +
          struct.pack("<4i", 10, 20, 8, 2) + bytes([0, 0, 0, 255, 255, 255]) + bytes([0xF0, 0, 0, 0, 0x0F, 0, 0, 0]) + b"\0\0")
grey = (bytes([32, 0, 0x32, 0]) + struct.pack("<I", 60) + rect(0, 0, 3, 1) + struct.pack("<iiII", 0, 0, 3, 1) +
        struct.pack("<4i", 0, 0, 3, 1) + bytes([76, 149, 29, 0]))

job = (rec(243, b"\x1b%-12345X@PJL JOB NAME = \"x\"\r\n") + rec(243, b"@PJL SET JOBNAME = \"Report\"\r\n") +
       rec(247, devmode()) + rec(244, b"@PJL SET PAGE = 1\r\n") + rec(240, b""))
every = begin + b"".join(records) + end
seeds = {
    "empty_page.prn": rec(244, b"@PJL\r\n") + rec(240, b"") + rec(245, begin + end) + rec(241, b"@PJL\r\n"),
    "one_page_job.prn": job + rec(245, every[:30]) + rec(245, b"") + rec(245, every[30:]) + rec(241, b"@PJL SET PAGEEND\r\n"),
    "images_split.prn": rec(245, begin + image1[:40]) + rec(245, image1[40:] + grey[:10]) + rec(245, grey[10:] + end),
    "truncated.prn": (job + rec(245, every))[:-7],
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
