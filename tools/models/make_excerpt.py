"""Cuts the small held-out excerpt that CI checks the shipped documents against.

A guitar passage from the test material, swept from -36 to 0 dBFS peak, as 16-bit samples with a full
scale of 8.0 (so +12 dBFS fits): 0.4 s at 44100 Hz for the normal models and 0.2 s of it, up-sampled
4x, at 176400 Hz for the Ultra models. The targets are the circuits' output for the stored (quantised)
inputs, stored the same way.
"""

import os

import numpy as np

from common import HERE, NAMES, REPO, load, render_circuit, upsample4, voicing

OUT = os.path.join(REPO, "tests", "shipped_models", "data")
FULL_SCALE = 8.0
START_SECONDS = 6.6


def quantise(x):
    return np.clip(np.round(np.asarray(x, dtype=np.float64) / FULL_SCALE * 32767), -32767, 32767).astype("<i2")


def dequantise(q):
    return q.astype(np.float64) * FULL_SCALE / 32767


def swept(x):
    x = x / np.max(np.abs(x))
    return x * 10 ** (np.linspace(-36.0, 0.0, len(x)) / 20)


def main():
    os.makedirs(OUT, exist_ok=True)
    test = load("test").astype(np.float64)
    start = int(START_SECONDS * 44100)
    base = swept(test[start:start + int(0.4 * 44100)])
    ultra = upsample4(swept(test[start:start + int(0.2 * 44100)]))
    inputs = {44100: dequantise(quantise(base)), 176400: dequantise(quantise(ultra))}
    quantise(inputs[44100]).tofile(os.path.join(OUT, "excerpt_44100.i16"))
    quantise(inputs[176400]).tofile(os.path.join(OUT, "excerpt_176400.i16"))
    for name in NAMES:
        v = voicing()[name]
        y = render_circuit(v, inputs[v["rate"]].astype(np.float32))
        quantise(y).tofile(os.path.join(OUT, name + "_target.i16"))
        print(name, len(y), "samples, target peak %.2f" % np.max(np.abs(y)))


if __name__ == "__main__":
    main()
