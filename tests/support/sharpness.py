#!/usr/bin/env python3
"""Compares a picture drawn at 640x480 with the same frame drawn at twice that.

Usage: sharpness.py ONE.png TWO.png [LEFT,TOP,RIGHT,BOTTOM]

Two checks, each printed, exit 1 when one fails:
- The same picture: TWO, averaged down to 640x480, matches ONE within
  MATCH_MEAN on average and MATCH_BLOCK in every 8x8 block (0..255 per
  channel). Whatever is sized in pixels (points, lines) drawn at the wrong size
  at twice the pixels shows up as a block far off.
- Sharper on a 1920x1080 screen: each is scaled as Present scales it there
  (bilinear, to the 1440x1080 the 4:3 picture takes), ONE by 2.25, TWO by only
  1.125; over the text (the box given in 640x480 pixels, right and bottom
  exclusive, else the box around the picture's white and grey pixels) the
  high-frequency energy (mean squared Laplacian of the grey level) of TWO is
  at least SHARPER times that of ONE."""
import subprocess
import sys

import numpy as np

from ppm import pixels_of

MATCH_MEAN = 1.0
MATCH_BLOCK = 32.0
SHARPER = 1.3


def load(path):
    """The picture as rows of r, g, b floats (0..255)."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return pixels_of(ppm).astype(np.float64)


def resize_axis(image, size, axis):
    """Bilinear along one axis, sampling at texel centres as GL does."""
    old = image.shape[axis]
    at = np.clip((np.arange(size) + 0.5) * old / size - 0.5, 0, old - 1)
    low = np.floor(at).astype(int)
    high = np.minimum(low + 1, old - 1)
    shape = [1] * image.ndim
    shape[axis] = size
    weight = (at - low).reshape(shape)
    return np.take(image, low, axis) * (1 - weight) + np.take(image, high, axis) * weight


def present(image, width, height):
    return resize_axis(resize_axis(image, height, 0), width, 1)


def high_frequency(image):
    grey = image.mean(axis=2)
    laplacian = (4 * grey[1:-1, 1:-1] - grey[:-2, 1:-1] - grey[2:, 1:-1] - grey[1:-1, :-2] - grey[1:-1, 2:])
    return float((laplacian ** 2).mean())


def text_box(image):
    """Left, top, right, bottom (exclusive) around the white and grey pixels, padded."""
    text = image.min(axis=2) > 110
    rows, columns = np.nonzero(text.any(axis=1))[0], np.nonzero(text.any(axis=0))[0]
    if rows.size == 0:
        return None
    height, width = text.shape
    return (max(columns[0] - 4, 0), max(rows[0] - 4, 0), min(columns[-1] + 5, width), min(rows[-1] + 5, height))


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    one, two = load(argv[0]), load(argv[1])
    if one.shape != (480, 640, 3) or two.shape != (960, 1280, 3):
        print(f"expected 640x480 and 1280x960, got {one.shape} and {two.shape}")
        return 1
    ok = True

    down = two.reshape(480, 2, 640, 2, 3).mean(axis=(1, 3))
    difference = np.abs(down - one).mean(axis=2)
    blocks = difference.reshape(60, 8, 80, 8).mean(axis=(1, 3))
    worst = np.unravel_index(blocks.argmax(), blocks.shape)
    print(f"averaged down: mean difference {difference.mean():.2f}, worst 8x8 block {blocks.max():.1f} "
          f"at ({worst[1] * 8},{worst[0] * 8})")
    if difference.mean() > MATCH_MEAN or blocks.max() > MATCH_BLOCK:
        print(f"FAIL: not the same picture (at most {MATCH_MEAN} on average and {MATCH_BLOCK} per block)")
        ok = False

    box = tuple(int(v) for v in argv[2].split(",")) if len(argv) == 3 else text_box(one)
    if box is None:
        print("FAIL: no text in the picture")
        return 1
    left, top, right, bottom = box
    # The box in the 1440x1080 picture on screen.
    scale = 1440 / 640
    area = (slice(int(top * scale), int(bottom * scale)), slice(int(left * scale), int(right * scale)))
    before = high_frequency(present(one, 1440, 1080)[area])
    after = high_frequency(present(two, 1440, 1080)[area])
    print(f"text from ({left},{top}) to ({right},{bottom}): high-frequency energy on a 1920x1080 screen "
          f"{before:.1f} stretched from 640x480, {after:.1f} from 1280x960 ({after / before:.2f} times)")
    if after < SHARPER * before:
        print(f"FAIL: not sharper (expected at least {SHARPER} times)")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
