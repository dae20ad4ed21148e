#!/usr/bin/env python3
"""Watches the X screen until enough pixels of a rectangle have a colour.

Usage: watch_screen.py COLOUR X Y W H MINIMUM SECONDS [PID]
       watch_screen.py --frames N SECONDS [PID]

The rectangle is given in the game's 640x480 picture, which fills the screen
with its aspect kept.

The screen is read about twenty times a second straight from the X server
(libX11 through ctypes), fast enough to catch a picture that lasts well under
a second, which screenshots through ImageMagick can miss. Prints the count (in
picture pixels) and exits 0 once at least MINIMUM picture pixels meet the
colour; exits 1 after SECONDS without, and 3 as soon as process PID is gone.
Colours: orange (the explosion).

With --frames, waits until the screen has changed N times: N new pictures
presented. A key given to the game before the call has been seen by a frame
once two have come, whatever the frames cost on a busy machine."""
import ctypes
import ctypes.util
import os
import sys
import time

import numpy as np

# Conditions on r, g, b in 0..1.
COLOURS = {
    "orange": lambda r, g, b: (r > 0.75) & (g > 0.25) & (g < 0.85) & (b < 0.35),
}

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, enough to read a ZPixmap.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]


def shift_of(mask):
    return (mask & -mask).bit_length() - 1


def count(display, root, colour, x, y, w, h):
    """Pixels of the screen rectangle that meet the colour."""
    image = x11.XGetImage(display, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("watch_screen: cannot read the screen")
    try:
        i = image.contents
        if i.bits_per_pixel != 32:
            sys.exit("watch_screen: expected 32 bits per pixel, got %d" % i.bits_per_pixel)
        raw = np.ctypeslib.as_array(i.data, shape=(i.height * i.bytes_per_line,))
        words = raw.view(np.uint32).reshape(i.height, i.bytes_per_line // 4)[:, :i.width]
        r, g, b = ((words >> shift_of(m)) & 0xFF for m in (i.red_mask, i.green_mask, i.blue_mask))
        return int(np.count_nonzero(colour(r / 255.0, g / 255.0, b / 255.0)))
    finally:
        x11.XDestroyImage(image)


def screen(display, root, w, h):
    """The pixels of the screen's middle quarter, where the camera keeps the
    moving ball, as bytes."""
    image = x11.XGetImage(display, root, w // 4, h // 4, w // 2, h // 2, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("watch_screen: cannot read the screen")
    try:
        return ctypes.string_at(image.contents.data, image.contents.height * image.contents.bytes_per_line)
    finally:
        x11.XDestroyImage(image)


def watch_frames(args):
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    frames, seconds = int(args[0]), float(args[1])
    pid = int(args[2]) if len(args) == 3 else None
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("watch_screen: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    sw, sh = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    deadline = time.monotonic() + seconds
    last, changes = screen(display, root, sw, sh), 0
    while changes < frames:
        if pid is not None and not alive(pid):
            print("the watched process is gone after %d new pictures" % changes)
            sys.exit(3)
        if time.monotonic() > deadline:
            print("only %d new pictures within %g s" % (changes, seconds))
            sys.exit(1)
        time.sleep(0.02)
        now = screen(display, root, sw, sh)
        if now != last:
            last, changes = now, changes + 1


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def main():
    args = sys.argv[1:]
    if args[:1] == ["--frames"]:
        watch_frames(args[1:])
        return
    if len(args) not in (7, 8) or args[0] not in COLOURS:
        sys.exit(__doc__)
    colour = COLOURS[args[0]]
    px, py, pw, ph, minimum = (int(a) for a in args[1:6])
    seconds = float(args[6])
    pid = int(args[7]) if len(args) == 8 else None

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("watch_screen: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    sw, sh = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    scale = min(sw / 640, sh / 480)
    ox, oy = int((sw - 640 * scale) / 2), int((sh - 480 * scale) / 2)

    x, y, w, h = int(px * scale) + ox, int(py * scale) + oy, int(pw * scale), int(ph * scale)

    deadline = time.monotonic() + seconds
    best = 0
    while True:
        if pid is not None and not alive(pid):
            print("the watched process is gone (best %d pixels)" % best)
            sys.exit(3)
        n = round(count(display, root, colour, x, y, w, h) / (scale * scale))
        best = max(best, n)
        if n >= minimum:
            print("seen: %d picture pixels" % n)
            return
        if time.monotonic() > deadline:
            print("not seen within %g s (best %d pixels)" % (seconds, best))
            sys.exit(1)
        time.sleep(0.05)


main()
