"""Reads the binary PPM (P6, 8 bits) that ImageMagick writes to "ppm:-"."""
import numpy as np


def pixels_of(ppm):
    """The picture as an array of rows of r, g, b (uint8)."""
    # P6, width, height, maximum, each followed by one white-space byte.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(ppm, dtype=np.uint8, count=width * height * 3, offset=at + 1)
    return pixels.reshape(height, width, 3)
