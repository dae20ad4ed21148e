#!/usr/bin/env python3
"""Renders XM files with bounzer-xm and with openmpt123 and compares them.

For each file: the length of one pass of the song (bounzer-xm's own pass end
against openmpt123's song end of subsong 0), the overall level ratio, and the
loudness (RMS of both channels) of each second and of each five seconds after
scaling by the overall ratio: the median and the 90th percentile of the
deviation over windows that are not silent. Ticks are whole frames here, so
events drift against openmpt123 by a few milliseconds; the five-second figure
is less sensitive to that.

usage: compare_openmpt.py BUILD_DIR FILE.xm...
"""
import audioop
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getframerate() == RATE and w.getnchannels() == 2 and w.getsampwidth() == 2, path
        return w.readframes(w.getnframes())


def window_rms(pcm, seconds):
    step = RATE * 4 * seconds
    return [audioop.rms(pcm[i:i + step], 2) for i in range(0, len(pcm) - step + 1, step)]


def deviations(a, b, seconds, ratio):
    """Sorted |ours / (theirs * ratio) - 1| over windows of that many seconds that are not silent."""
    ra, rb = window_rms(a, seconds), window_rms(b, seconds)
    return sorted(abs(x / (y * ratio) - 1) for x, y in zip(ra, rb) if y > 100 and x > 100)


def summary(values):
    if not values:
        return "n/a"
    return f"median {100 * values[len(values) // 2]:.1f} %, 90th percentile {100 * values[int(len(values) * 0.9)]:.1f} %"


def compare(build, path, work):
    ours = os.path.join(work, "ours.wav")
    theirs = os.path.join(work, "theirs.wav")
    subprocess.run([os.path.join(build, "bounzer-xm"), "render", path, ours], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--no-float", "--samplerate", str(RATE),
                    "--filter", "2", "--subsong", "0", "--output-type", "wav", path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(path + ".wav", theirs)
    a, b = read_wav(ours), read_wav(theirs)
    seconds_a, seconds_b = len(a) / 4 / RATE, len(b) / 4 / RATE
    n = min(len(a), len(b)) // (RATE * 4) * RATE * 4
    a, b = a[:n], b[:n]
    total_b = audioop.rms(b, 2)
    ratio = audioop.rms(a, 2) / total_b if total_b else float("nan")
    print(f"{os.path.basename(path)}: length {seconds_a:.2f} s vs {seconds_b:.2f} s "
          f"({100 * (seconds_a / seconds_b - 1):+.2f} %), level ratio {ratio:.3f}; loudness deviation "
          f"per second: {summary(deviations(a, b, 1, ratio))}; per 5 s: {summary(deviations(a, b, 5, ratio))}")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        for path in sys.argv[2:]:
            local = os.path.join(work, os.path.basename(path))
            with open(path, "rb") as src, open(local, "wb") as dst:
                dst.write(src.read())
            compare(build, local, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
