"""Probes for the level tables.

make_probe: clean electric guitar chords and single notes (held-out seeds), through the plug-in's 15 kHz
low-pass and 20 Hz high-pass, scaled to a peak of 1.0.
demo_riff: the plucked riff that tools/render plays through the plug-in (a copy of DemoClip.cpp), so the
circuit tables here and the plug-in's measured ones use the same tone.
"""

import os

import numpy as np
from scipy import signal

from common import BASE_RATE, MATERIAL
from render_material import fluid_clip

RIFF = [(0.0, 0.5, 40, True), (0.0, 0.5, 47, True), (0.5, 0.5, 40, True), (0.5, 0.5, 47, True),
        (1.0, 1.0, 43, False), (1.0, 1.0, 50, False), (2.0, 0.5, 40, True), (2.5, 0.5, 40, True),
        (3.0, 1.0, 45, False), (3.0, 1.0, 52, False), (4.0, 0.25, 52, False), (4.25, 0.25, 55, False),
        (4.5, 0.25, 57, False), (4.75, 0.25, 55, False), (5.0, 0.5, 52, False), (5.5, 0.5, 50, False),
        (6.0, 2.0, 40, False), (6.0, 2.0, 47, False), (6.0, 2.0, 52, False)]


def make_probe():
    parts = [fluid_clip((9001, 3.0, 27)), fluid_clip((9002, 3.0, 27)), fluid_clip((9003, 3.0, 26))]
    x = np.concatenate(parts)
    lp = signal.bilinear([1], [1 / (2 * np.pi * 15000), 1], BASE_RATE)
    hp = signal.bilinear([1 / (2 * np.pi * 20), 0], [1 / (2 * np.pi * 20), 1], BASE_RATE)
    x = signal.lfilter(*hp, signal.lfilter(*lp, x))
    return (x / np.max(np.abs(x))).astype(np.float32)


def demo_riff(rate=BASE_RATE, peak_db=-12.0):
    """Karplus-Strong plucks with the same noise generator, losses and timing as DemoClip.cpp."""
    end = max(start + length for start, length, _, _ in RIFF)
    out = np.zeros(int((end / 2.0 + 0.25) * rate))
    state = [0x2545F491]

    def noise():
        state[0] = (state[0] * 1664525 + 1013904223) & 0xFFFFFFFF
        return np.float32(state[0] >> 8) / np.float32(8388608.0) - np.float32(1.0)

    for start_beat, length_beats, note, muted in RIFF:
        period = int(max(2.0, round(rate / (440.0 * 2 ** ((note - 69) / 12.0)))))
        line = np.zeros(period, dtype=np.float32)
        previous = np.float32(0.0)
        for i in range(period):
            previous = np.float32(0.5) * (previous + noise())
            line[i] = previous
        start = int(start_beat / 2.0 * rate)
        held = int(length_beats / 2.0 * rate)
        n = len(out) - start
        voice = np.zeros(n, dtype=np.float32)
        loss_held = np.float32(0.93 if muted else 0.9985)
        position = 0
        for i in range(n):
            following = (position + 1) % period
            loss = loss_held if i < held else np.float32(0.85)
            voice[i] = line[position]
            line[position] = loss * np.float32(0.5) * (line[position] + line[following])
            position = following
        out[start:] += voice
    return out / np.max(np.abs(out)) * 10 ** (peak_db / 20)


def probe_path():
    return os.path.join(MATERIAL, "level_probe.f32")


if __name__ == "__main__":
    os.makedirs(MATERIAL, exist_ok=True)
    make_probe().tofile(probe_path())
