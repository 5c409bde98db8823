"""Renders the guitar-like training material at 44100 Hz, as the network sees it inside the plug-in.

Sources: General MIDI guitars and basses from fluid-soundfont-gm played by fluidsynth (single notes,
chords, riffs), Karplus-Strong plucked strings, sine sweeps and noise bursts. Each clip gets a peak level
between -50 and +12 dBFS (input gain, drive and the Boost/Ultra offsets), the fixed 15 kHz first-order
low-pass and a first-order high-pass between 20 Hz and 2 kHz, as the plug-in's input filters do.

Writes work/material/{train,val,test}.f32 (mono float32, 44100 Hz). The test clips come from their own
seeds, notes and plucks and are never used for training or model selection.

Sustained material (held sines and chords, which plucked notes never hold long enough to teach) goes to
work/material/sustained_{train,val,test}.f32: the training and validation parts are random clips like
the rest; the test part is a fixed grid of sines from 55 Hz to 1.76 kHz and held chords at peaks from
-48 to +12 dBFS, rendered from its own seed.
"""

import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy import signal

from midi import write_midi

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "work", "material")
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

# GM programs (0-based): jazz, clean and muted electric guitar, steel acoustic, fingered and picked bass.
GUITARS = [26, 27, 28, 25]
BASSES = [33, 34]
SECONDS = {"train": 180.0, "val": 8.0, "test": 24.0}
SEEDS = {"train": 1, "val": 2, "test": 3}
SUSTAINED_SECONDS = {"train": 60.0, "val": 4.0}
SUSTAINED_SEEDS = {"train": 11, "val": 12, "test": 13}
# The held-out sustained grid: octaves of A from 55 Hz, and chords, at these input peaks.
SUSTAINED_TEST_FREQS = [55.0, 110.0, 220.0, 440.0, 880.0, 1760.0]
SUSTAINED_TEST_PEAKS = [-48.0, -36.0, -24.0, -12.0, -6.0, 0.0, 6.0, 12.0]


def guitar_part(rng, length, program):
    bass = program in BASSES
    low, high = (28, 55) if bass else (40, 76)
    notes = []
    style = rng.choice(["single", "chords", "riff"] if not bass else ["single", "riff"])
    t = 0.05
    beat = rng.uniform(0.12, 0.45)
    while t < length - 0.4:
        velocity = int(rng.integers(35, 128))
        if style == "single":
            d = beat * rng.choice([1, 2, 3, 4])
            notes.append((t, d * rng.uniform(0.6, 1.0), int(rng.integers(low, high)), velocity))
        elif style == "chords":
            root = int(rng.integers(40, 60))
            shape = [[0, 7, 12], [0, 4, 7, 12], [0, 3, 7, 12, 15], [0, 7], [0, 5, 10, 15]][rng.integers(5)]
            d = beat * rng.choice([2, 4])
            strum = rng.uniform(0.005, 0.03)
            for i, step in enumerate(shape):
                notes.append((t + i * strum, d * rng.uniform(0.7, 1.0), min(high, root + step), velocity))
        else:
            root = int(rng.integers(low, low + 12))
            d = beat * 0.5
            pitch = root + (7 if rng.random() < 0.25 else 0) + (12 if rng.random() < 0.1 else 0)
            notes.append((t, d * rng.uniform(0.3, 0.9), pitch, velocity))
        t += d
    return notes


def fluid_clip(args):
    seed, length, program = args
    rng = np.random.default_rng(seed)
    notes = guitar_part(rng, length, program)
    with tempfile.TemporaryDirectory() as tmp:
        mid, raw = os.path.join(tmp, "a.mid"), os.path.join(tmp, "a.raw")
        write_midi(mid, notes, program)
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", str(RATE),
                        "-O", "float", "-T", "raw", "-F", raw, SOUNDFONT, mid],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stereo = np.fromfile(raw, dtype=np.float32).reshape(-1, 2)
    mono = stereo.mean(axis=1).astype(np.float64)
    n = int(length * RATE)
    mono = np.pad(mono, (0, max(0, n - len(mono))))[:n]
    return mono


def pluck_clip(rng, length):
    n = int(length * RATE)
    out = np.zeros(n)
    t = 0
    while t < n - RATE // 4:
        freq = 41.2 * 2 ** (rng.uniform(0, 40) / 12)
        period = RATE / freq
        p = int(period)
        frac = period - p
        burst = rng.uniform(-1, 1, p)
        burst = signal.lfilter([1 - rng.uniform(0.1, 0.6)], [1, -rng.uniform(0.1, 0.6)], burst)
        decay = rng.uniform(0.990, 0.9995)
        # y[n] = x[n] + decay * ((1 - frac) y[n-p] + frac y[n-p-1]) averaged with the next tap
        a = np.zeros(p + 3)
        a[0] = 1.0
        a[p] -= decay * 0.5 * (1 - frac)
        a[p + 1] -= decay * 0.5
        a[p + 2] -= decay * 0.5 * frac
        note_len = min(n - t, int(rng.uniform(0.3, 2.0) * RATE))
        excitation = np.zeros(note_len)
        excitation[:min(p, note_len)] = burst[:min(p, note_len)]
        note = signal.lfilter([1.0], a, excitation)
        note *= np.minimum(1.0, np.arange(note_len)[::-1] / (0.01 * RATE))  # damp the end
        out[t:t + note_len] += note * rng.uniform(0.2, 1.0)
        t += int(rng.uniform(0.1, 0.8) * RATE)
    return out


def sweep_or_noise_clip(rng, length):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    if rng.random() < 0.5:
        f0, f1 = 30.0, 18000.0
        if rng.random() < 0.5:
            f0, f1 = f1, f0
        k = np.log(f1 / f0) / length
        return np.sin(2 * np.pi * f0 * (np.exp(k * t) - 1) / k)
    noise = rng.standard_normal(n)
    if rng.random() < 0.5:  # pink-ish
        noise = signal.lfilter([0.049922035, -0.095993537, 0.050612699, -0.004408786],
                               [1, -2.494956002, 2.017265875, -0.522189400], noise)
    envelope = np.repeat(rng.uniform(0, 1, int(length * 8) + 1) ** 2, RATE // 8)[:n]
    envelope = signal.lfilter([0.002], [1, -0.998], envelope)
    return noise * envelope


def place_in_plugin(rng, clip):
    """Peak level, then the plug-in's fixed 15 kHz low-pass and its adjustable high-pass."""
    peak_db = rng.uniform(-50.0, 12.0)
    lp = signal.bilinear([1], [1 / (2 * np.pi * 15000), 1], RATE)
    hp_freq = 20.0 * 100 ** (rng.random() ** 3)  # mostly near 20 Hz, now and then up to 2 kHz
    hp = signal.bilinear([1 / (2 * np.pi * hp_freq), 0], [1 / (2 * np.pi * hp_freq), 1], RATE)
    peak = np.max(np.abs(clip))
    if peak <= 0:
        return clip
    x = clip / peak * 10 ** (peak_db / 20)
    x = signal.lfilter(*lp, x)
    return signal.lfilter(*hp, x)


def render_split(name):
    rng = np.random.default_rng(SEEDS[name])
    total = SECONDS[name]
    plan = []
    t = 0.0
    while t < total:
        length = float(rng.choice([2.0, 3.0, 4.0]))
        kind = rng.choice(["fluid", "fluid", "fluid", "pluck", "other"])
        plan.append((kind, length, int(rng.integers(1 << 30)), int(rng.choice(GUITARS + BASSES))))
        t += length
    fluid_jobs = [(seed, length, program) for kind, length, seed, program in plan if kind == "fluid"]
    with ThreadPoolExecutor(4) as pool:
        fluid = iter(list(pool.map(fluid_clip, fluid_jobs)))
    clips = []
    for kind, length, seed, _ in plan:
        clip_rng = np.random.default_rng(seed)
        if kind == "fluid":
            clip = next(fluid)
        elif kind == "pluck":
            clip = pluck_clip(clip_rng, length)
        else:
            clip = sweep_or_noise_clip(clip_rng, length)
        clips.append(place_in_plugin(clip_rng, clip))
    audio = np.concatenate(clips)[:int(total * RATE)].astype(np.float32)
    os.makedirs(WORK, exist_ok=True)
    audio.tofile(os.path.join(WORK, name + ".f32"))
    print(name, len(audio) / RATE, "s, peak", 20 * np.log10(np.max(np.abs(audio))), "dBFS", flush=True)


def held_chord(rng, length, root=None):
    """Two to five notes held for the whole clip: each a band-limited string-like tone (harmonics falling
    as k^-1.5), slightly detuned, with a slow vibrato and a gentle decay, so the level hardly moves."""
    n = int(length * RATE)
    t = np.arange(n) / RATE
    shapes = [[0, 7], [0, 7, 12], [0, 4, 7, 12], [0, 3, 7, 12, 15], [0, 5, 10, 15], [0, 4, 7]]
    shape = shapes[rng.integers(len(shapes))]
    root = int(rng.integers(28, 60)) if root is None else root
    out = np.zeros(n)
    for step in shape:
        f = 440.0 * 2 ** ((root + step - 69) / 12) * (1 + rng.uniform(-0.002, 0.002))
        vibrato = 1 + 0.003 * np.sin(2 * np.pi * rng.uniform(3, 6) * t)
        phase = 2 * np.pi * np.cumsum(f * vibrato) / RATE
        k_max = int(min(40, 5000 / f))
        tone = sum(np.sin(k * phase + rng.uniform(0, 2 * np.pi)) / k ** 1.5 for k in range(1, k_max + 1))
        out += tone * np.exp(-t * rng.uniform(0.0, 0.5))
    return out


def held_sine(rng, length):
    """A sine between 50 Hz and 2 kHz, held or swelling by up to 12 dB across the clip."""
    n = int(length * RATE)
    t = np.arange(n) / RATE
    f = 50.0 * 40 ** rng.random()
    swell = 10 ** (rng.uniform(-12, 12) * t / length / 20) if rng.random() < 0.4 else 1.0
    return np.sin(2 * np.pi * f * t + rng.uniform(0, 2 * np.pi)) * swell


def fade(x, seconds=0.01):
    """Short fades at both ends, so a held tone does not start or stop with a click."""
    m = min(len(x) // 2, int(seconds * RATE))
    ramp = np.linspace(0.0, 1.0, m)
    x = np.array(x, dtype=np.float64)
    x[:m] *= ramp
    x[len(x) - m:] *= ramp[::-1]
    return x


def render_sustained(name):
    rng = np.random.default_rng(SUSTAINED_SEEDS[name])
    clips = []
    if name == "test":
        lp = signal.bilinear([1], [1 / (2 * np.pi * 15000), 1], RATE)
        for peak in SUSTAINED_TEST_PEAKS:
            parts = [fade(np.sin(2 * np.pi * f * np.arange(int(0.5 * RATE)) / RATE)) for f in SUSTAINED_TEST_FREQS]
            parts += [fade(held_chord(rng, 1.0, root)) for root in (40, 45)]  # E2 and A2 chords
            for part in parts:
                clips.append(signal.lfilter(*lp, part / np.max(np.abs(part)) * 10 ** (peak / 20)))
    else:
        total = 0.0
        while total < SUSTAINED_SECONDS[name]:
            length = float(rng.choice([1.0, 1.5, 2.0]))
            clip = held_sine(rng, length) if rng.random() < 0.5 else held_chord(rng, length)
            clips.append(place_in_plugin(rng, fade(clip)))
            total += length
    audio = np.concatenate(clips).astype(np.float32)
    if name != "test":
        audio = audio[:int(SUSTAINED_SECONDS[name] * RATE)]
    os.makedirs(WORK, exist_ok=True)
    audio.tofile(os.path.join(WORK, "sustained_" + name + ".f32"))
    print("sustained", name, len(audio) / RATE, "s", flush=True)


if __name__ == "__main__":
    for split in sys.argv[1:] or SECONDS:
        render_split(split)
        render_sustained(split)
