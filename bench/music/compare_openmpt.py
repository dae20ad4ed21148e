#!/usr/bin/env python3
"""Renders XM files with bounzer-xm and with openmpt123 and compares them.

For each file: the length of one pass of the song (bounzer-xm's own pass end
against openmpt123's song end of subsong 0), the overall level ratio, and the
per-second loudness (RMS of each second, both channels) after scaling by the
overall ratio: the median and the 90th percentile of the per-second deviation,
counted over seconds louder than -50 dBFS.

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


def per_second_rms(pcm):
    step = RATE * 4
    return [audioop.rms(pcm[i:i + step], 2) for i in range(0, len(pcm) - step + 1, step)]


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
    ra, rb = per_second_rms(a), per_second_rms(b)
    n = min(len(ra), len(rb))
    total_a = audioop.rms(a[:n * RATE * 4], 2)
    total_b = audioop.rms(b[:n * RATE * 4], 2)
    ratio = total_a / total_b if total_b else float("nan")
    deviations = sorted(abs(x / (y * ratio) - 1) for x, y in zip(ra[:n], rb[:n]) if y > 100 and x > 100)
    median = deviations[len(deviations) // 2] if deviations else float("nan")
    p90 = deviations[int(len(deviations) * 0.9)] if deviations else float("nan")
    print(f"{os.path.basename(path)}: length {seconds_a:.2f} s vs {seconds_b:.2f} s "
          f"({100 * (seconds_a / seconds_b - 1):+.2f} %), level ratio {ratio:.3f}, "
          f"per-second loudness deviation median {100 * median:.1f} %, 90th percentile {100 * p90:.1f} % "
          f"over {len(deviations)} s")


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
