"""Renders each model's training, validation and test pairs from the material and voicing.json.

Normal models: input and target at 44100 Hz. Ultra models: the material up-sampled 4x (as the plug-in's
oversampler feeds the network) and the circuit's Ultra voicing at 176400 Hz. Training and validation
sets are the guitar material followed by the sustained material; the Ultra training set takes the first
ULTRA_TRAIN_SECONDS and ULTRA_SUSTAINED_SECONDS of them, to keep training time in budget. The held-out
sustained grid is its own pair, "sustained".

--negated renders, for an asymmetric circuit, its output for the negated training input
("train_negated_out"), so the trainer can mirror its batches (see train.py).
"""

import os
import sys

import numpy as np

from common import MATERIAL, NAMES, WORK, load, render_circuit, upsample4, voicing

ULTRA_TRAIN_SECONDS = 45.0
ULTRA_SUSTAINED_SECONDS = 20.0


def pairs_dir(name):
    return os.path.join(WORK, "pairs", name)


def make(name):
    v = voicing()[name]
    os.makedirs(pairs_dir(name), exist_ok=True)
    for split in ("train", "val", "test", "sustained"):
        if split == "sustained":
            x = load("sustained_test")
        elif split == "test":
            x = load("test")
        else:
            x, held = load(split), load("sustained_" + split)
            if v["rate"] != 44100 and split == "train":
                x, held = x[:int(ULTRA_TRAIN_SECONDS * 44100)], held[:int(ULTRA_SUSTAINED_SECONDS * 44100)]
            x = np.concatenate([x, held])
        if v["rate"] != 44100:
            x = upsample4(x)
        y = render_circuit(v, x)
        x.astype(np.float32).tofile(os.path.join(pairs_dir(name), split + "_in.f32"))
        y.astype(np.float32).tofile(os.path.join(pairs_dir(name), split + "_out.f32"))
        print(name, split, len(x) / v["rate"], "s", flush=True)


def make_negated(name):
    x = np.fromfile(os.path.join(pairs_dir(name), "train_in.f32"), dtype=np.float32)
    y = render_circuit(voicing()[name], -x)
    y.astype(np.float32).tofile(os.path.join(pairs_dir(name), "train_negated_out.f32"))
    print(name, "negated train", len(x) / voicing()[name]["rate"], "s", flush=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--negated"]:
        for model in sys.argv[2:]:
            make_negated(model)
    else:
        for model in sys.argv[1:] or NAMES:
            make(model)
