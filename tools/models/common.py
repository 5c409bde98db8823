"""Paths, the voicing table and the circuit renderer shared by the model tools."""

import json
import os
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "work")
MATERIAL = os.path.join(WORK, "material")
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
MODELS_OUT = os.path.join(REPO, "resources", "models")
BUILD = os.environ.get("HLD_MODELS_BUILD", os.path.join(REPO, "build-models"))
RENDERER = os.path.join(BUILD, "tools", "models", "hld_render_circuit")
REPORTER = os.path.join(BUILD, "tools", "models", "hld_model_report")
NAMES = ["HL1", "HL2", "HL1_ultra", "HL2_ultra"]
BASE_RATE = 44100


def voicing():
    with open(os.path.join(HERE, "voicing.json")) as f:
        return json.load(f)


def render_circuit(v, x, chunk_seconds=20.0, overlap_seconds=0.5):
    """Runs the voiced circuit v (an entry of voicing.json) over x in parallel chunks; each chunk starts
    overlap_seconds early so its capacitors have settled by the part that is kept."""
    rate = v["rate"]
    chunk = int(chunk_seconds * rate)
    overlap = int(overlap_seconds * rate)
    tail = 4096  # the renderer's resampling filters look ahead
    starts = list(range(0, len(x), chunk))

    def one(start):
        lead = min(overlap, start)
        piece = np.asarray(x[start - lead:start + chunk + tail], dtype=np.float32)
        with tempfile.TemporaryDirectory() as tmp:
            src, dst = os.path.join(tmp, "in.f32"), os.path.join(tmp, "out.f32")
            piece.tofile(src)
            subprocess.run([RENDERER, v["family"], str(rate), repr(float(v["input_scale"])),
                            repr(float(v["wet_gain"])), repr(float(v["dry_gain"])), src, dst], check=True)
            return np.fromfile(dst, dtype=np.float32)[lead:lead + chunk]

    with ThreadPoolExecutor(4) as pool:
        return np.concatenate(list(pool.map(one, starts)))


def upsample4(x):
    """The plug-in's Ultra path feeds the network the 4x oversampled signal."""
    return signal.resample_poly(np.asarray(x, dtype=np.float64), 4, 1, window=("kaiser", 10.0)).astype(np.float32)


def load(name):
    return np.fromfile(os.path.join(MATERIAL, name + ".f32"), dtype=np.float32)
