#!/usr/bin/env python3
"""Looks at a rectangle of the X screen through ImageMagick's import.

Usage: picture_box.py box X Y W H [SHOTS]
       picture_box.py count COLOUR X Y W H

box: the smallest rectangle holding every lit pixel (any channel above 60 of
255) of the screen rectangle, over SHOTS screenshots (3 by default) a third of
a second apart, as "LEFT TOP RIGHT BOTTOM" relative to the rectangle, right
and bottom inclusive; "none" when nothing is lit.

count: how many pixels of the rectangle have the colour, in one screenshot.
Colours: green (player one's score), white (text)."""
import subprocess
import sys
import time

import numpy as np

from ppm import pixels_of

COLOURS = {
    "green": lambda r, g, b: (g > 150) & (r < 100) & (b < 100),
    "white": lambda r, g, b: (r > 200) & (g > 200) & (b > 200),
}


def grab(x, y, w, h):
    """The rectangle as an array of rows of r, g, b (0..255)."""
    ppm = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return pixels_of(ppm).astype(np.int32)


def main(argv):
    if len(argv) >= 5 and argv[0] == "box":
        x, y, w, h = (int(v) for v in argv[1:5])
        shots = int(argv[5]) if len(argv) > 5 else 3
        lit = np.zeros((h, w), dtype=bool)
        for shot in range(shots):
            if shot:
                time.sleep(0.33)
            lit |= grab(x, y, w, h).max(axis=2) > 60
        rows, columns = np.nonzero(lit.any(axis=1))[0], np.nonzero(lit.any(axis=0))[0]
        if rows.size == 0:
            print("none")
        else:
            print(columns[0], rows[0], columns[-1], rows[-1])
        return 0
    if len(argv) == 6 and argv[0] == "count" and argv[1] in COLOURS:
        x, y, w, h = (int(v) for v in argv[2:6])
        image = grab(x, y, w, h)
        print(int(COLOURS[argv[1]](image[..., 0], image[..., 1], image[..., 2]).sum()))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
