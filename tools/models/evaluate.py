"""Fidelity of trained networks against their circuits: ESR on the held-out test set and on the held-out
sustained grid (overall and the worst tone), and even harmonics of held sines, network against circuit.

    /usr/bin/python3 evaluate.py [--docs] [HL1 ...]
    /usr/bin/python3 evaluate.py HL2 --scan work/checkpoints/HL2_m1_e*.pt
    /usr/bin/python3 evaluate.py HL1_ultra --latch work/checkpoints/HL1_ultra_al_e*.pt

Without --docs it reads the best checkpoints (work/checkpoints/<name>.pt, or <name><tag>.pt with --tag)
with the exporter's silence trim applied; with --docs the shipped documents in resources/models, loaded
back into the PyTorch model. --scan prints, for each checkpoint given, only the even harmonics and at how
many levels they stray more than 6 dB from the circuit's (where the circuit makes more than -60 dB).
--latch prints, for each checkpoint or document given, the test and sustained ESR and a held 220 Hz tone
at -40 and -28 dBFS played fresh, after half a second at -6 dBFS and after that and 2 s of silence: the
level and THD over the tone's last second (a network that latches comes out quieter or cleaner after the
loud passage, for as long as the tone is held).
"""

import argparse
import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
import torch

from common import MODELS_OUT, NAMES, WORK, render_circuit, voicing
from export import trim_silence
from render_material import SUSTAINED_TEST_FREQS, SUSTAINED_TEST_PEAKS
from train import Model, esr_over, from_document, load_pair

HARMONIC_FREQ = 220.0
HARMONIC_PEAKS = [-36.0, -24.0, -12.0, -6.0, 0.0, 6.0]


def run(model, x, piece=65536):
    """In pieces, carrying the state: a whole 40 s grid at 176.4 kHz in one call takes over 12 GB."""
    x = torch.from_numpy(np.asarray(x, dtype=np.float32))[None, :, None]
    out, state = [], None
    with torch.no_grad():
        for a in range(0, x.shape[1], piece):
            y, state = model(x[:, a:a + piece], state)
            out.append(y[0, :, 0].numpy().astype(np.float64))
    return np.concatenate(out)


def sustained_segments(rate):
    """(start, length) of each tone of the sustained grid, in samples at the model's rate."""
    k = rate // 44100
    segments, t = [], 0
    for _ in SUSTAINED_TEST_PEAKS:
        for length in [0.5] * len(SUSTAINED_TEST_FREQS) + [1.0, 1.0]:
            n = int(length * 44100) * k
            segments.append((t, n))
            t += n
    return segments


def even_odd_db(y, rate, f0):
    """Even and odd harmonics (2..) against the fundamental, in dB, over the last half second."""
    n = rate // 2
    seg = y[-n:] * np.hanning(n)
    spec = np.abs(np.fft.rfft(seg))
    bin_hz = rate / n

    def amp(f):
        b = int(round(f / bin_hz))
        return np.sqrt(np.sum(spec[b - 2:b + 3] ** 2))

    fund = amp(f0)
    ks = [k for k in range(2, 60) if k * f0 < min(20000, rate / 2 - 200)]
    even = np.sqrt(sum(amp(k * f0) ** 2 for k in ks if k % 2 == 0))
    odd = np.sqrt(sum(amp(k * f0) ** 2 for k in ks if k % 2 == 1))
    return 20 * np.log10(even / fund + 1e-12), 20 * np.log10(odd / fund + 1e-12)


def evaluate(name, state):
    v = voicing()[name]
    rate = v["rate"]
    model = Model()
    model.load_state_dict(state)
    model.eval()
    warm = 4000 if rate > 44100 else 1000
    x, y = load_pair(name, "test")
    test = esr_over(model, x, y, warm)
    xs, ys = load_pair(name, "sustained")
    out = run(model, xs)
    overall = float(np.sum((out - ys) ** 2) / np.sum(ys ** 2))
    worst, where = 0.0, None
    labels = [(p, f) for p in SUSTAINED_TEST_PEAKS for f in SUSTAINED_TEST_FREQS + ["E2 chord", "A2 chord"]]
    for (start, n), label in zip(sustained_segments(rate), labels):
        a, b = start + n // 5, start + n  # past the tone's onset
        e = float(np.sum((out[a:b] - ys[a:b]) ** 2) / np.sum(ys[a:b] ** 2))
        if e > worst:
            worst, where = e, label
    print("%-10s test ESR %.3f %%  sustained ESR %.3f %%  worst tone %.2f %% (%+.0f dBFS, %s)"
          % (name, 100 * test, 100 * overall, 100 * worst, where[0], where[1]), flush=True)
    rows = []
    for peak, sine in zip(HARMONIC_PEAKS, held_sines(rate)):
        ref = render_circuit(v, sine).astype(np.float64)
        net = run(model, sine)
        rows.append((peak, even_odd_db(net, rate, HARMONIC_FREQ), even_odd_db(ref, rate, HARMONIC_FREQ)))
    print("    220 Hz sine peak dBFS: even harmonics network / circuit (dB), odd network / circuit")
    for peak, (ne, no), (ce, co) in rows:
        print("    %+5.0f: even %7.1f / %7.1f   odd %7.1f / %7.1f" % (peak, ne, ce, no, co), flush=True)


def held_sines(rate):
    t = np.arange(rate) / rate
    return [(10 ** (peak / 20) * np.sin(2 * np.pi * HARMONIC_FREQ * t)).astype(np.float32) for peak in HARMONIC_PEAKS]


def scan(name, paths):
    v = voicing()[name]
    rate = v["rate"]
    sines = held_sines(rate)
    circuit = [even_odd_db(render_circuit(v, x), rate, HARMONIC_FREQ)[0] for x in sines]
    print("%-24s" % "circuit", " ".join("%6.1f" % c for c in circuit))
    for path in paths:
        model = Model()
        model.load_state_dict(torch.load(path))
        model.eval()
        net = [even_odd_db(run(model, x), rate, HARMONIC_FREQ)[0] for x in sines]
        off = sum(1 for n, c in zip(net, circuit) if abs(n - c) > 6 and not (c < -60 and n < -60))
        print("%-24s" % os.path.basename(path), " ".join("%6.1f" % n for n in net), " off at", off, flush=True)


LATCH_PEAKS = [-40.0, -28.0]


def tone_gain_thd(y, rate, peak_db, f0=HARMONIC_FREQ):
    """Gain at the fundamental (dB) and THD (%) over the last second: whole cycles, so each harmonic sits
    on its own bin."""
    seg = np.asarray(y[-rate:], dtype=np.float64)
    spec = np.abs(np.fft.rfft(seg)) * 2 / rate
    fund = spec[int(f0)]
    harmonics = spec[[int(k * f0) for k in range(2, int(20000 / f0) + 1) if k * f0 < 20000]]
    return 20 * np.log10(fund / 10 ** (peak_db / 20)), 100 * np.sqrt(np.sum(harmonics ** 2)) / fund


def latch(name, paths):
    rate = voicing()[name]["rate"]
    warm = 4000 if rate > 44100 else 1000
    x, y = load_pair(name, "test")
    xs, ys = load_pair(name, "sustained")
    t = np.arange(3 * rate // 2) / rate
    loud = (10 ** (-6 / 20) * np.sin(2 * np.pi * HARMONIC_FREQ * t[:rate // 2])).astype(np.float32)
    silence = np.zeros(2 * rate, dtype=np.float32)
    print("%-28s %7s %7s   %s" % ("", "test", "sust.", "  ".join("%+.0f dBFS: fresh / after / after 2 s (dB, %%)"
                                                             % p for p in LATCH_PEAKS)))
    for path in paths:
        model = Model()
        model.load_state_dict(from_document(path) if path.endswith(".json") else torch.load(path))
        model.eval()
        out = run(model, xs)
        sustained = float(np.sum((out - ys) ** 2) / np.sum(ys ** 2))
        cells = []
        for peak in LATCH_PEAKS:
            held = (10 ** (peak / 20) * np.sin(2 * np.pi * HARMONIC_FREQ * t)).astype(np.float32)
            for lead in ([], [loud], [loud, silence]):
                cells.append("%+.2f %.2f" % tone_gain_thd(run(model, np.concatenate(lead + [held])), rate, peak))
        print("%-28s %6.3f%% %6.3f%%   %s" % (os.path.basename(path), 100 * esr_over(model, x, y, warm),
                                           100 * sustained, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("names", nargs="*")
    parser.add_argument("--docs", action="store_true")
    parser.add_argument("--tag", default="")
    parser.add_argument("--scan", nargs="+", metavar="CHECKPOINT")
    parser.add_argument("--latch", nargs="+", metavar="CHECKPOINT")
    args = parser.parse_args()
    torch.set_num_threads(1)
    if args.latch:
        latch(args.names[0], args.latch)
        raise SystemExit
    if args.scan:
        scan(args.names[0], args.scan)
        raise SystemExit
    for name in args.names or NAMES:
        if args.docs:
            state = from_document(os.path.join(MODELS_OUT, name + ".json"))
        else:
            state = torch.load(os.path.join(WORK, "checkpoints", name + args.tag + ".pt"))
            trim_silence(name, state)
        evaluate(name, state)
