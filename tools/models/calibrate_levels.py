"""Level table of the reference circuits, and the wet gains that meet it.

For the probe x at input peaks -24 .. 0 dBFS the plug-in's gain table wants, in RMS after a 20 Hz DC
blocker (Ultra outputs taken back to 44100 Hz as the plug-in's down-sampler does):
    level(HL2, x)            = level(HL1, x) + 6.5 dB
    level(HL1_ultra, x+2 dB) = level(HL1, x) - 6.3 dB
    level(HL2_ultra, x+4 dB) = level(HL1, x) - 3.0 dB
With --fit, the wet gains of HL2 and the two Ultra voicings are solved so that the mean error over the
peaks is zero, and written to voicing.json (HL1's own wet gain stays as it is).
"""

import json
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy import signal

from common import BASE_RATE, HERE, render_circuit, upsample4, voicing
from level_probe import make_probe, probe_path

PEAKS = np.arange(-24, 1, 3)
TARGETS = {"HL2": (0.0, 6.5), "HL1_ultra": (2.0, -6.3), "HL2_ultra": (4.0, -3.0)}


def level_db(y):
    hp = signal.bilinear([1 / (2 * np.pi * 20), 0], [1 / (2 * np.pi * 20), 1], BASE_RATE)
    y = signal.lfilter(*hp, y)[BASE_RATE // 2:]
    return 10 * np.log10(np.mean(y ** 2))


def model_levels(name, v, x, extra_db):
    def one(peak):
        xin = x * 10 ** ((peak + extra_db) / 20)
        if v["rate"] == BASE_RATE:
            y = render_circuit(v["family"], v["rate"], v["wet_gain"], xin)
        else:
            y = render_circuit(v["family"], v["rate"], v["wet_gain"], upsample4(xin))
            y = signal.resample_poly(y.astype(np.float64), 1, 4, window=("kaiser", 10.0))
        return level_db(y)

    with ThreadPoolExecutor(4) as pool:
        return np.array(list(pool.map(one, PEAKS)))


def main():
    if not os.path.exists(probe_path()):
        make_probe().tofile(probe_path())
    x = np.fromfile(probe_path(), dtype=np.float32)
    voices = voicing()
    base = model_levels("HL1", voices["HL1"], x, 0.0)
    fit = "--fit" in sys.argv
    print("peak dBFS  " + "  ".join("%6d" % p for p in PEAKS))
    print("HL1 level  " + "  ".join("%6.1f" % l for l in base))
    for name, (extra, want) in TARGETS.items():
        v = dict(voices[name])
        if fit:
            for _ in range(3):  # the clean part does not scale with the wet gain: iterate
                err = np.mean(model_levels(name, v, x, extra) - base - want)
                v["wet_gain"] *= 10 ** (-err / 20)
            voices[name]["wet_gain"] = round(v["wet_gain"], 4)
        diff = model_levels(name, v, x, extra) - base
        print("%-10s " % name + "  ".join("%6.1f" % d for d in diff) +
              "   want %+.1f, worst error %.2f dB" % (want, np.max(np.abs(diff - want))))
    if fit:
        with open(os.path.join(HERE, "voicing.json"), "w") as f:
            f.write("{\n" + ",\n".join('  "%s": %s' % (k, json.dumps(voices[k])) for k in voices) + "\n}\n")


if __name__ == "__main__":
    main()
