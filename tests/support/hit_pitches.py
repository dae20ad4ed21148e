#!/usr/bin/env python3
"""Finds the hit effect in the game's recorded sound output and tells at which
playback rates it sounded. Usage: hit_pitches.py OUTPUT.raw HIT.wav

OUTPUT.raw is what the game played (44100 Hz, signed 16-bit little-endian
stereo), HIT.wav the hit effect as bounzer-sfx writes it (mono, 44100 Hz).
A hit on wall w plays the effect at 44100 + 2000 w samples per second, which
the mixer reaches by stepping through it with linear interpolation; so each
wall has its own, exactly known waveform in the output, added at full scale
to both channels on top of the music.

Each wall's waveform is matched against the output after both are whitened by
the output's average spectrum: the music's bass notes resemble the hit's low
thump in outline, and whitening weighs the finer detail in which only the
effect itself matches. A hit is a place where one wall's waveform matches well
(normalised correlation above MATCH), clearly better than every other wall's,
and at the effect's own loudness (the least-squares gain near 1). Exits 0 when
hits were heard at two or more different rates, each at least twice; else 1."""
import sys
import wave

import numpy as np

RATE = 44100
WALL_RATES = [44100 + 2000 * wall for wall in range(6)]
LENGTH = 6000     # frames of each waveform compared: the loud first 0.14 s
MATCH = 0.12      # normalised correlation of the whitened signals
MARGIN = 0.03     # over the second-best wall at the same place
GAIN = (0.75, 1.3)  # least-squares gain of the waveform at that place
SMOOTH_HZ = 20.0  # width of the spectrum average used for whitening


def read_hit(path):
    with wave.open(path) as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            sys.exit("hit_pitches: %s is not mono 16-bit %d Hz" % (path, RATE))
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64)


def played_at(samples, rate):
    """The effect as the mixer plays it at rate samples per second."""
    step = rate / RATE
    position = np.arange(int((len(samples) - 1) / step)) * step
    whole = position.astype(np.int64)
    fraction = position - whole
    return samples[whole] * (1 - fraction) + samples[whole + 1] * fraction


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    output = np.fromfile(sys.argv[1], "<i2").astype(np.float64)
    output = output[: len(output) // 2 * 2].reshape(-1, 2).mean(axis=1)
    hit = read_hit(sys.argv[2])
    if len(output) < 2 * LENGTH:
        sys.exit("hit_pitches: only %d frames of output" % len(output))

    size = 1 << int(np.ceil(np.log2(len(output) + LENGTH)))
    spectrum = np.fft.rfft(output, size)
    bins = max(1, int(SMOOTH_HZ * size / RATE)) | 1
    level = np.convolve(np.abs(spectrum), np.ones(bins) / bins, "same") + 1e-3
    spectrum /= level
    white = np.fft.irfft(spectrum, size)[: len(output)]
    energy = np.concatenate([[0.0], np.cumsum(white * white)])
    window = np.sqrt(np.maximum(energy[LENGTH:] - energy[:-LENGTH], 1e-12))

    places = len(output) - LENGTH + 1
    match = np.empty((len(WALL_RATES), places))
    gain = np.empty((len(WALL_RATES), places))
    for wall, rate in enumerate(WALL_RATES):
        shape = np.fft.irfft(np.fft.rfft(played_at(hit, rate), size) / level, size)[:LENGTH]
        product = np.fft.irfft(spectrum * np.conj(np.fft.rfft(shape, size)), size)[:places]
        match[wall] = product / window / np.linalg.norm(shape)
        gain[wall] = product / np.dot(shape, shape)

    best = match.max(axis=0)
    # One place per hit: the best match within a waveform's length.
    hits = []
    for place in np.flatnonzero(best > MATCH):
        if hits and place - hits[-1] < LENGTH:
            if best[place] > best[hits[-1]]:
                hits[-1] = place
        else:
            hits.append(place)

    heard = [0] * len(WALL_RATES)
    for place in hits:
        order = np.argsort(match[:, place])
        wall, second = order[-1], order[-2]
        if match[wall, place] - match[second, place] < MARGIN:
            continue
        if not GAIN[0] <= gain[wall, place] <= GAIN[1]:
            continue
        heard[wall] += 1
        print("hit at %.3f s: %d Hz (match %.2f, gain %.2f)"
              % (place / RATE, WALL_RATES[wall], match[wall, place], gain[wall, place]))
    rates = [WALL_RATES[w] for w in range(len(heard)) if heard[w] >= 2]
    print("hits heard per rate: " + ", ".join("%d Hz %d" % (r, n) for r, n in zip(WALL_RATES, heard)))
    if len(rates) < 2:
        print("the hit sounded at fewer than two rates (each heard twice)")
        sys.exit(1)


main()
