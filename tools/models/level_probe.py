"""Guitar-like probe for the level table: clean electric guitar chords and single notes (held-out seeds),
through the plug-in's 15 kHz low-pass and 20 Hz high-pass, scaled to a peak of 1.0."""

import os

import numpy as np
from scipy import signal

from common import BASE_RATE, MATERIAL
from render_material import fluid_clip


def make_probe():
    parts = [fluid_clip((9001, 3.0, 27)), fluid_clip((9002, 3.0, 27)), fluid_clip((9003, 3.0, 26))]
    x = np.concatenate(parts)
    lp = signal.bilinear([1], [1 / (2 * np.pi * 15000), 1], BASE_RATE)
    hp = signal.bilinear([1 / (2 * np.pi * 20), 0], [1 / (2 * np.pi * 20), 1], BASE_RATE)
    x = signal.lfilter(*hp, signal.lfilter(*lp, x))
    return (x / np.max(np.abs(x))).astype(np.float32)


def probe_path():
    return os.path.join(MATERIAL, "level_probe.f32")


if __name__ == "__main__":
    os.makedirs(MATERIAL, exist_ok=True)
    make_probe().tofile(probe_path())
