"""Renders each model's training, validation and test pairs from the material and voicing.json.

Normal models: input and target at 44100 Hz. Ultra models: the material up-sampled 4x (as the plug-in's
oversampler feeds the network) and the circuit's Ultra voicing at 176400 Hz. The Ultra training set is
the first ULTRA_TRAIN_SECONDS of the (shuffled) training material, to keep training time in budget.
"""

import os
import sys

import numpy as np

from common import MATERIAL, NAMES, WORK, load, render_circuit, upsample4, voicing

ULTRA_TRAIN_SECONDS = 60.0


def pairs_dir(name):
    return os.path.join(WORK, "pairs", name)


def make(name):
    v = voicing()[name]
    os.makedirs(pairs_dir(name), exist_ok=True)
    for split in ("train", "val", "test"):
        x = load(split)
        if v["rate"] != 44100:
            if split == "train":
                x = x[:int(ULTRA_TRAIN_SECONDS * 44100)]
            x = upsample4(x)
        y = render_circuit(v["family"], v["rate"], v["wet_gain"], x)
        x.astype(np.float32).tofile(os.path.join(pairs_dir(name), split + "_in.f32"))
        y.astype(np.float32).tofile(os.path.join(pairs_dir(name), split + "_out.f32"))
        print(name, split, len(x) / v["rate"], "s", flush=True)


if __name__ == "__main__":
    for model in sys.argv[1:] or NAMES:
        make(model)
