#!/usr/bin/env python3
"""Finds the play effects in the game's recorded sound output: the hit at the
playback rates of the walls it sounded for, the miss and the game over.
Usage: effects_heard.py OUTPUT.raw SFXDIR

OUTPUT.raw is what the game played (44100 Hz, signed 16-bit little-endian
stereo), SFXDIR what bounzer-sfx writes (effect0.wav the hit, effect1.wav the
miss, effect2.wav the game over; mono, 44100 Hz). A hit on wall w plays the
hit at 44100 + 2000 w samples per second, which the mixer reaches by stepping
through it with linear interpolation; the miss and the game over play at
44100. So each wall's hit and the two others have their own, exactly known
waveform in the output, added at full scale to both channels on top of the
music.

Each waveform is matched against the output after both are whitened by the
output's average spectrum: the music's bass notes resemble the effects' low
thumps in outline, and whitening weighs the finer detail in which only the
effect itself matches. An effect is heard at a place where its waveform
matches well (normalised correlation above MATCH), better than at the places
around it, clearly better than every other waveform's, and at the effect's own
loudness (the least-squares gain near 1). Exits 0 when hits were heard at two
or more different rates, each at least twice, the miss at least twice and the
game over at least once; else 1."""
import os
import sys
import wave

import numpy as np

RATE = 44100
LENGTH = 6000     # frames of each waveform compared: the loud first 0.14 s
MATCH = 0.12      # normalised correlation of the whitened signals
MARGIN = 0.03     # over the second-best waveform at the same place
GAIN = (0.75, 1.3)  # least-squares gain of the waveform at that place
SMOOTH_HZ = 20.0  # width of the spectrum average used for whitening
# What is looked for: name, effect file, playback rate.
WAVEFORMS = [("hit %d Hz" % (44100 + 2000 * wall), "effect0.wav", 44100 + 2000 * wall) for wall in range(6)] + [
    ("miss", "effect1.wav", RATE),
    ("game over", "effect2.wav", RATE),
]
KINDS = [list(range(6)), [6], [7]]  # the hit at its six rates, the miss, the game over


def read_effect(path):
    with wave.open(path) as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            sys.exit("effects_heard: %s is not mono 16-bit %d Hz" % (path, RATE))
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64)


def played_at(samples, rate):
    """The effect as the mixer plays it at rate samples per second."""
    step = rate / RATE
    position = np.arange(int((len(samples) - 1) / step)) * step
    whole = position.astype(np.int64)
    fraction = position - whole
    return samples[whole] * (1 - fraction) + samples[whole + 1] * fraction


def matches(output, sfxdir):
    """Each waveform's normalised correlation with the whitened output and its
    least-squares gain, at every place it could start."""
    size = 1 << int(np.ceil(np.log2(len(output) + LENGTH)))
    spectrum = np.fft.rfft(output, size)
    bins = max(1, int(SMOOTH_HZ * size / RATE)) | 1
    level = np.convolve(np.abs(spectrum), np.ones(bins) / bins, "same") + 1e-3
    spectrum /= level
    white = np.fft.irfft(spectrum, size)[: len(output)]
    energy = np.concatenate([[0.0], np.cumsum(white * white)])
    window = np.sqrt(np.maximum(energy[LENGTH:] - energy[:-LENGTH], 1e-12))

    places = len(output) - LENGTH + 1
    match = np.empty((len(WAVEFORMS), places), np.float32)
    gain = np.empty((len(WAVEFORMS), places), np.float32)
    for k, (_, name, rate) in enumerate(WAVEFORMS):
        effect = read_effect(os.path.join(sfxdir, name))
        shape = np.fft.irfft(np.fft.rfft(played_at(effect, rate), size) / level, size)[:LENGTH]
        product = np.fft.irfft(spectrum * np.conj(np.fft.rfft(shape, size)), size)[:places]
        match[k] = product / window / np.linalg.norm(shape)
        gain[k] = product / np.dot(shape, shape)
    return match, gain


def read_output(path):
    """The recorded output, its two channels averaged."""
    output = np.fromfile(path, "<i2").astype(np.float64)
    return output[: len(output) // 2 * 2].reshape(-1, 2).mean(axis=1)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    output = read_output(sys.argv[1])
    if len(output) < 2 * LENGTH:
        sys.exit("effects_heard: only %d frames of output" % len(output))
    match, gain = matches(output, sys.argv[2])

    # The best place of each kind of effect within a waveform's length, each
    # kind on its own: a miss and the game over can sound a few frames apart,
    # one over the other's tail.
    heard = [0] * len(WAVEFORMS)
    found = []
    for kind in KINDS:
        best = match[kind].max(axis=0)
        peaks = []
        for place in np.flatnonzero(best > MATCH):
            if peaks and place - peaks[-1] < LENGTH:
                if best[place] > best[peaks[-1]]:
                    peaks[-1] = place
            else:
                peaks.append(place)
        for place in peaks:
            order = np.argsort(match[:, place])
            k, second = order[-1], order[-2]
            if k not in kind or match[k, place] - match[second, place] < MARGIN:
                continue
            if not GAIN[0] <= gain[k, place] <= GAIN[1]:
                continue
            heard[k] += 1
            found.append((place, k))
    for place, k in sorted(found):
        print("%s at %.3f s (match %.2f, gain %.2f)" % (WAVEFORMS[k][0], place / RATE, match[k, place], gain[k, place]))
    print("heard: " + ", ".join("%s %d" % (w[0], n) for w, n in zip(WAVEFORMS, heard)))
    hitRates = sum(1 for n in heard[:6] if n >= 2)
    faults = []
    if hitRates < 2:
        faults.append("the hit sounded at fewer than two rates (each heard twice)")
    if heard[6] < 2:
        faults.append("the miss was heard fewer than twice")
    if heard[7] < 1:
        faults.append("the game over was not heard")
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)


if __name__ == "__main__":
    main()
