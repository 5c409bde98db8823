"""Writes the shipped model documents from the trained checkpoints.

The document is one line: "model_data" with its eight members in their fixed order, then "state_dict"
with the six arrays (PyTorch names, one input). Python's json writes ", " and ": " separators and each
float32 weight as the shortest text that reads back to the same double: at most 17 significant digits,
exponent form with a two-digit exponent below 0.0001. The trained input scale is folded into
rec.weight_ih_l0, and lin.bias is trimmed so that silence maps to silence.

    /usr/bin/python3 export.py [HL1 HL2 ...]
"""

import json
import os
import sys

import torch

from common import MODELS_OUT, NAMES, WORK
from common import voicing
from train import INPUT_SCALE, Model

STATE_KEYS = ["rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias"]


def document(state_dict):
    model_data = {"model": "SimpleRNN", "input_size": 1, "skip": 1, "output_size": 1, "unit_type": "LSTM",
                  "num_layers": 1, "hidden_size": 40, "bias_fl": True}
    shapes = {"rec.weight_ih_l0": (160, 1), "rec.weight_hh_l0": (160, 40), "rec.bias_ih_l0": (160,),
              "rec.bias_hh_l0": (160,), "lin.weight": (1, 40), "lin.bias": (1,)}
    weights = {}
    for key in STATE_KEYS:
        tensor = state_dict[key].to(torch.float32)
        assert tuple(tensor.shape) == shapes[key], (key, tensor.shape)
        weights[key] = tensor.tolist()
    return json.dumps({"model_data": model_data, "state_dict": weights})


def trim_silence(name, state):
    """Moves lin.bias so that silence, once the state has settled, gives exactly the circuit's zero."""
    model = Model()
    model.load_state_dict(state)
    rate = voicing()[name]["rate"]
    with torch.no_grad():
        out, _ = model(torch.zeros(1, 2 * rate, 1))
    offset = out[0, rate:, 0].mean()
    state["lin.bias"] = state["lin.bias"] - offset
    return float(offset)


def export(name):
    state = torch.load(os.path.join(WORK, "checkpoints", name + ".pt"))
    offset = trim_silence(name, state)
    state["rec.weight_ih_l0"] = state["rec.weight_ih_l0"] * INPUT_SCALE
    text = document(state)
    os.makedirs(MODELS_OUT, exist_ok=True)
    path = os.path.join(MODELS_OUT, name + ".json")
    with open(path, "w") as f:
        f.write(text)
    print(path, len(text.encode()), "bytes; silence offset removed: %.2e" % offset)


if __name__ == "__main__":
    for model in sys.argv[1:] or NAMES:
        export(model)
