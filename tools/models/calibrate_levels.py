"""The voicing: each network's circuit, input scale, wet and dry gains, and what they give through the
plug-in's chain with Drive and Output linked (Output = -Drive).

The processor's gain table fixes what each network's small-signal gain must be for the linked knobs to
give unity: input offset + network gain + output offset = 0 dB, so HL1 +9.5 dB, HL2 +16 dB,
HL1_ultra +1.2 dB, HL2_ultra +2.5 dB. Each family's normal voicing is
    out = dry * x + wet * branch(input_scale * x)
with dry, input_scale and a trim chosen by hand (DESIGN) and wet solved so the gain for a 220 Hz sine
is the target plus the trim (the plucked riff, richer in upper partials that the tone filters soften,
comes out 1 to 2 dB below the sine). An Ultra voicing is its sibling seen through the Ultra offsets:
f_ultra(y) = a * f_normal(y / c), c the extra input gain and a the difference of the output offsets, so
both modes sound the same at the same knob settings.

    /usr/bin/python3 calibrate_levels.py [--fit]     # --fit rewrites voicing.json

Prints, on the circuits: small-signal gains, and for the linked pairs -36/36 .. 0/0 the chain's level for
the demo riff at -12 dBFS peak (output RMS - input RMS) and the THD of a -12 dBFS 220 Hz sine.
"""

import json
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy import signal

from common import BASE_RATE, HERE, NAMES, render_circuit, upsample4, voicing
from level_probe import demo_riff

# dry: how much clean signal the mixer keeps (lower: more distortion at full drive, and THD that keeps
# rising to the top of Drive); input_scale: sets where the diodes start to clip.
DESIGN = {"HL1": dict(dry=0.4, input_scale=0.03572, trim_db=0.6), "HL2": dict(dry=0.4, input_scale=0.2, trim_db=0.6)}
# mode: (family, extra input dB, output offset dB)
MODES = {"HL1": ("HL1", 0.0, -9.5), "HL2": ("HL2", 0.0, -16.0),
         "HL1_ultra": ("HL1", 2.0, -3.2), "HL2_ultra": ("HL2", 4.0, -6.5)}
PAIRS = [-36, -30, -24, -18, -12, -6, 0]
FREQS = [110.0, 220.0, 1000.0]


def target_gain_db(name):
    _, extra, out = MODES[name]
    return -extra - out


def one_pole(kind, freq, rate=BASE_RATE):
    w = 1 / (2 * np.pi * freq)
    return signal.bilinear([w, 0] if kind == "hp" else [1], [w, 1], rate)


def network(v, x):
    """The voiced circuit at the network's place: Ultra runs on the 4x up-sampled signal."""
    if v["rate"] == BASE_RATE:
        return render_circuit(v, x).astype(np.float64)
    y = render_circuit(v, upsample4(x)).astype(np.float64)
    return signal.resample_poly(y, 1, 4, window=("kaiser", 10.0))


def chain(name, v, x, drive):
    """Input gain (drive + Ultra offset), 15 kHz low-pass, 20 Hz high-pass, network, 20 Hz DC blocker,
    output gain (-drive + offset)."""
    _, extra, out = MODES[name]
    x = signal.lfilter(*one_pole("hp", 20), signal.lfilter(*one_pole("lp", 15000), x * 10 ** ((drive + extra) / 20)))
    y = signal.lfilter(*one_pole("hp", 20), network(v, x.astype(np.float32)))
    return y * 10 ** ((-drive + out) / 20)


def sine(freq, peak_db, seconds=1.5):
    return 10 ** (peak_db / 20) * np.sin(2 * np.pi * freq * np.arange(int(seconds * BASE_RATE)) / BASE_RATE)


def fundamental_and_thd(y, freq):
    """Over the last second (1 Hz bins): fundamental amplitude and THD in % (harmonics below 20 kHz)."""
    spec = np.abs(np.fft.rfft(y[-BASE_RATE:])) / (BASE_RATE / 2)
    f = int(freq)
    harmonics = [spec[k * f] for k in range(2, 200) if k * f < 20000]
    return spec[f], 100 * np.sqrt(np.sum(np.square(harmonics))) / spec[f]


def small_signal_db(v, freq):
    x = sine(freq, -60.0)
    return 20 * np.log10(fundamental_and_thd(network(v, x.astype(np.float32)), freq)[0] / 1e-3)


def rms_db(x):
    return 10 * np.log10(np.mean(np.square(x)))


def fit(voices):
    for name, design in DESIGN.items():
        v = dict(voices[name], input_scale=design["input_scale"], dry_gain=design["dry"], wet_gain=1.0)
        want = 10 ** ((target_gain_db(name) + design["trim_db"]) / 20)
        for _ in range(3):  # the dry part does not scale with the wet gain
            got = 10 ** (small_signal_db(v, 220.0) / 20)
            v["wet_gain"] *= (want - v["dry_gain"]) / (got - v["dry_gain"])
        v["wet_gain"] = round(v["wet_gain"], 5)
        voices[name] = v
    for name, (family, extra, out) in MODES.items():
        if family == name:
            continue
        base = voices[family]
        c = 10 ** (extra / 20)
        a = 10 ** ((MODES[family][2] - out) / 20)
        voices[name] = dict(voices[name], input_scale=round(base["input_scale"] / c, 6),
                            wet_gain=round(base["wet_gain"] * a, 6), dry_gain=round(base["dry_gain"] * a / c, 6))
    with open(os.path.join(HERE, "voicing.json"), "w") as f:
        f.write("{\n" + ",\n".join('  "%s": %s' % (k, json.dumps(voices[k])) for k in voices) + "\n}\n")


def main():
    voices = voicing()
    if "--fit" in sys.argv:
        fit(voices)
    riff = demo_riff()
    print("small-signal gain of each network (dB; wanted for unity on the linked knobs)")
    for name in NAMES:
        gains = [small_signal_db(voices[name], f) for f in FREQS]
        print("  %-10s %s   wanted %+.1f" % (name, "  ".join("%5.0f Hz %+5.1f" % (f, g) for f, g in zip(FREQS, gains)),
                                            target_gain_db(name)))

    def row(name):
        v = voices[name]
        levels = [rms_db(chain(name, v, riff, d)[BASE_RATE // 2:]) - rms_db(riff[BASE_RATE // 2:]) for d in PAIRS]
        thds = [fundamental_and_thd(chain(name, v, sine(220.0, -12.0), d), 220.0)[1] for d in PAIRS]
        return levels, thds

    with ThreadPoolExecutor(4) as pool:
        rows = dict(zip(NAMES, pool.map(row, NAMES)))
    header = "  %-10s" % "Drive/Out" + "".join("%8s" % ("%d/%d" % (d, -d)) for d in PAIRS)
    print("\nlinked pairs, demo riff at -12 dBFS peak: output RMS - input RMS (dB)\n" + header)
    for name in NAMES:
        print("  %-10s" % name + "".join("%8.1f" % l for l in rows[name][0]))
    print("\nlinked pairs, 220 Hz sine at -12 dBFS: THD (%)\n" + header)
    for name in NAMES:
        print("  %-10s" % name + "".join("%8.2f" % t for t in rows[name][1]))


if __name__ == "__main__":
    main()
