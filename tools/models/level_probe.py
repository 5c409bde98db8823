"""The probe for the level tables: the plucked riff that tools/render plays through the plug-in (a copy of
DemoClip.cpp), so the circuit tables here and the plug-in's measured ones use the same tone."""

import numpy as np

from common import BASE_RATE

RIFF = [(0.0, 0.5, 40, True), (0.0, 0.5, 47, True), (0.5, 0.5, 40, True), (0.5, 0.5, 47, True),
        (1.0, 1.0, 43, False), (1.0, 1.0, 50, False), (2.0, 0.5, 40, True), (2.5, 0.5, 40, True),
        (3.0, 1.0, 45, False), (3.0, 1.0, 52, False), (4.0, 0.25, 52, False), (4.25, 0.25, 55, False),
        (4.5, 0.25, 57, False), (4.75, 0.25, 55, False), (5.0, 0.5, 52, False), (5.5, 0.5, 50, False),
        (6.0, 2.0, 40, False), (6.0, 2.0, 47, False), (6.0, 2.0, 52, False)]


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
