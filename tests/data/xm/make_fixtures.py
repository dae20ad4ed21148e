#!/usr/bin/env python3
"""Writes the small XM fixtures beside this script (the fuzzer's seed corpus and the xm tool's checks)."""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent


def header(song_length, restart, channels, patterns, instruments, flags, speed, bpm, orders):
    head = b"Extended Module: " + b"fixture".ljust(20, b"\0") + b"\x1a" + b"bounzer fixtures".ljust(20, b"\0")
    head += struct.pack("<HIHHHHHHHH", 0x0104, 276, song_length, restart, channels, patterns, instruments,
                        flags, speed, bpm)
    return head + bytes(orders).ljust(256, b"\0")


def pattern(rows, packed):
    return struct.pack("<IBHH", 9, 0, rows, len(packed)) + bytes(packed)


def envelope(points):
    flat = [v for point in points for v in point]
    return struct.pack("<24H", *(flat + [0] * (24 - len(flat))))


def instrument(samples, volume=((0, 64), (8, 40), (32, 0)), panning=((0, 32), (16, 48), (32, 16)),
               volume_flags=3, panning_flags=5, vibrato=(0, 4, 8, 16), fadeout=512):
    """samples: list of (type, stored bytes, loop start bytes, loop length bytes, relative note)."""
    body = struct.pack("<I", 40) + bytes(96)
    body += envelope(volume) + envelope(panning)
    body += bytes([len(volume), len(panning), 1, 0, len(volume) - 1, 0, 0, len(panning) - 1,
                   volume_flags, panning_flags, *vibrato])
    body += struct.pack("<HH", fadeout, 0)
    head = struct.pack("<I", 263) + b"instrument".ljust(22, b"\0") + b"\0" + struct.pack("<H", len(samples))
    out = (head + body).ljust(263, b"\0")
    for kind, data, loop_start, loop_length, relative in samples:
        out += struct.pack("<IIIBbBBbB", len(data), loop_start, loop_length, 48, -8, kind, 100, relative, 0)
        out += b"sample".ljust(22, b"\0")
    for _, data, _, _, _ in samples:
        out += bytes(data)
    return out


def empty_instrument():
    return struct.pack("<I", 29) + b"empty".ljust(22, b"\0") + b"\0" + struct.pack("<H", 0)


def delta8(frames):
    out, previous = [], 0
    for f in frames:
        out.append((f - previous) & 0xFF)
        previous = f
    return out


def delta16(frames):
    out, previous = b"", 0
    for f in frames:
        out += struct.pack("<H", (f - previous) & 0xFFFF)
        previous = f
    return out


saw = [(i * 16) & 0xFF for i in range(32)]
sine16 = [int(8000 * ((i % 16) - 8)) & 0xFFFF for i in range(32)]

# Two channels, one 4-row pattern with notes, key-off and effects; a forward-looped 8-bit sample.
minimal = header(1, 0, 2, 1, 1, 1, 6, 125, [0])
minimal += pattern(4, [49, 1, 0x40, 0x0F, 3, 0x80, 0x81, 97, 0x80, 0x83, 61, 1, 0x98, 0x0A, 0x21, 0x80, 0x80])
minimal += instrument([(1, delta8(saw), 8, 16, 0)])

# Amiga periods, 16-bit bidirectional and unlooped samples, an instrument without samples and an order that
# names a pattern the file lacks.
mixed = header(3, 1, 4, 1, 2, 0, 3, 140, [0, 2, 0])
mixed += pattern(2, [0x80] * 4 + [37, 1, 0x20, 4, 0x44, 0x81, 50, 0x82, 2, 0x80])
mixed += empty_instrument()
mixed += instrument([(0x12, delta16(sine16), 8, 32, -12), (0x10, delta16(sine16[:8]), 0, 0, 12)])

# What the player leaves out: E6 three times (once in a second pattern), ED, I, X3 and an auto-vibrato
# waveform beyond the four; a J in a pattern that no order plays does not count.
ignored = header(2, 0, 2, 3, 1, 1, 6, 125, [0, 1])
ignored += pattern(4, [0x83, 49, 1, 0x98, 0x0E, 0x61, 0x98, 0x0E, 0x62, 0x98, 0x12, 0x05,
                       0x98, 0x21, 0x31, 0x98, 0x0E, 0xD2, 0x98, 0x0A, 0x01, 0x80])
ignored += pattern(1, [0x98, 0x0E, 0x63, 0x80])
ignored += pattern(1, [0x98, 0x13, 0x00, 0x80])
ignored += instrument([(1, delta8(saw), 8, 16, 0)], vibrato=(5, 0, 8, 16))

(HERE / "minimal.xm").write_bytes(minimal)
(HERE / "mixed.xm").write_bytes(mixed)
(HERE / "ignored.xm").write_bytes(ignored)

# Hostile files: each is refused with the reason the loader test table names for it.
BAD = HERE.parent / "bad"
BAD.mkdir(exist_ok=True)
(BAD / "too-many-channels.xm").write_bytes(header(1, 0, 33, 0, 0, 1, 6, 125, [0]))
(BAD / "order-beyond-256.xm").write_bytes(header(0xFFFF, 0, 2, 0, 0, 1, 6, 125, [0]))
(BAD / "truncated-sample.xm").write_bytes(minimal[:-5])
(BAD / "huge-sample.xm").write_bytes(minimal[:-32 - 40] + struct.pack("<I", 0xFFFFFFF0) + minimal[-32 - 36:])
(BAD / "seventeen-samples.xm").write_bytes(header(1, 0, 2, 0, 1, 1, 6, 125, [0])
                                           + instrument([(0, [], 0, 0, 0)] * 17))
(BAD / "sustain-beyond-points.xm").write_bytes(
    header(1, 0, 2, 0, 1, 1, 6, 125, [0]) + instrument([(0, [1], 0, 0, 0)], volume=((0, 64), (9, 0)), volume_flags=3)
    .replace(bytes([2, 3, 1, 0, 1, 0, 0, 2]), bytes([2, 3, 7, 0, 1, 0, 0, 2])))
(BAD / "header-past-end.xm").write_bytes(minimal[:60] + struct.pack("<I", 0x7FFFFFFF) + minimal[64:])
(BAD / "rows-zero.xm").write_bytes(header(1, 0, 2, 1, 0, 1, 6, 125, [0]) + pattern(0, []))
