"""Trains one model: an LSTM of 40 units named `rec` over one input, `lin` = Linear(40, 1), output =
lin(h) + input, on the pairs from make_targets.py. The HL1 family's symmetric circuit is learned by
OddModel, the same network with its weights tied so that it is exactly odd.

Loss: error-to-signal ratio after a first-order pre-emphasis (1 - 0.85 z^-1), half over the batch and
half per segment so quiet passages count too, plus a DC term. Truncated back-propagation through time: each batch of
segments first runs a warm-up without gradients, then one optimiser step per chunk, carrying the state.
Seeded and single-threaded, so a rerun gives the same weights.

    /usr/bin/python3 train.py HL1 [--epochs N]

--warm-start takes a shipped document of the same network (say, the previous voicing's) and scales it to
the new voicing: its input weights by --warm-input-scale (the new circuit input scale over the old one) and
its dense output by --warm-output-scale (the new wet gain over the old one), and one unit is given over to
the new dry gain, so the circuit's clipping and filtering that the old network learned carry over.
"""

import argparse
import json
import os
import time

# OpenBLAS keeps its own spinning thread pool beside PyTorch's; with several trainings at once that
# oversubscribes the cores (load 30 on 8 cores). --threads sets PyTorch's count only.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
import torch

from common import NAMES, WORK, voicing
from make_targets import pairs_dir

SETTINGS = {
    # rate: (warm-up, chunk, chunks per segment, batch, epochs, peak learning rate)
    44100: dict(warm=1000, chunk=1024, chunks=8, batch=64, epochs=26, lr=5e-3),
    176400: dict(warm=4000, chunk=2048, chunks=4, batch=32, epochs=14, lr=3e-3),
}
PRE_EMPHASIS = 0.85
# --plain-weight mixes the plain ESR into the loss; a 10-epoch run of HL2_ultra with weight 0.5 validated
# worse than without, 9.4 % against 8.2 %.
PLAIN_ESR_WEIGHT = {}
EPOCHS = {}
# HL1's circuit is symmetric, so it makes no even harmonics; a network left to itself picks up a square
# term (second harmonic near -30 dB; mirrored batches and an even-part penalty only brought it to
# -48 dB). Its family trains OddModel, which cannot make any.
SYMMETRIC_FAMILIES = {"HL1"}
# With --mirror an asymmetric circuit's batches hold each segment twice, as is and with the input negated,
# against its rendered output for the negated input (make_targets.py --negated), so the even part of the
# network's response is an error the loss sees directly; --even-weight adds that even part's error to the
# loss once more, weighted.
# The drives amplify millivolt inputs into clipping; feeding the LSTM a scaled input lets its input
# weights reach those gains at a normal learning rate. The exporter folds the factor into rec.weight_ih_l0.
INPUT_SCALE = 10.0


class Model(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.rec = torch.nn.LSTM(1, 40, batch_first=True)
        self.lin = torch.nn.Linear(40, 1)

    def forward(self, x, state=None):
        h, state = self.rec(x * INPUT_SCALE, state)
        return self.lin(h) + x, state


class OddModel(torch.nn.Module):
    """The same network, its weights tied so that it is exactly odd: out(-x) = -out(x) for every input,
    so it cannot make even harmonics, as a symmetric circuit makes none. Units j and j + 20 form a pair:
    for the negated input unit j + 20 carries what unit j carries for the input, negated. That holds
    when, with P swapping the two halves of the state, the pair's sigmoid gates (i, f, o) have input
    weights W' = -W, recurrent rows U' = -U P and equal biases, its tanh candidate (g) has W' = W,
    U' = U P and b' = -b, and the dense output weighs both alike without a bias. Only unit j's rows are
    free; the checkpoint holds the expanded, ordinary state dict."""

    HALF = 20

    def __init__(self):
        super().__init__()
        h = self.HALF
        bound = 1.0 / np.sqrt(2 * h)  # nn.LSTM's own initial range for 40 units
        uniform = lambda *shape: torch.nn.Parameter(torch.empty(*shape).uniform_(-bound, bound))
        self.w_ih, self.w_hh = uniform(4 * h, 1), uniform(4 * h, 2 * h)
        self.b_ih, self.b_hh = uniform(4 * h), uniform(4 * h)
        self.lin_w = uniform(1, h)

    def make_dry_pair(self, dry_gain):
        """Gives pair 0 over to the dry term, as give_unit_to_dry does for one unit: both units then carry
        tanh(a * INPUT_SCALE * x) through open gates, and the output weighs them to subtract (1 - dry) x.
        Returns the pair's rows."""
        h = self.HALF
        gates = dry_unit_rows(0, h)
        with torch.no_grad():
            self.w_hh[gates, :] = 0.0
            self.w_hh[:, [0, h]] = 0.0
            self.w_ih[gates, 0] = torch.tensor([0.0, 0.0, DRY_INPUT_WEIGHT, 0.0])
            self.b_ih[gates] = torch.tensor(DRY_GATE_BIASES)
            self.b_hh[gates] = 0.0
            self.lin_w[0, 0] = -(1.0 - dry_gain) / (2 * DRY_INPUT_WEIGHT * INPUT_SCALE)
        return gates

    def full_state(self):
        h = self.HALF
        w_ih, w_hh, b_ih, b_hh = [], [], [], []
        for gate in range(4):
            s = 1.0 if gate == 2 else -1.0  # g is odd in its argument; the gates' sigmoids are not
            rows = slice(gate * h, (gate + 1) * h)
            u = self.w_hh[rows]
            w_ih += [self.w_ih[rows], s * self.w_ih[rows]]
            w_hh += [u, s * torch.cat([u[:, h:], u[:, :h]], dim=1)]
            b_ih += [self.b_ih[rows], -s * self.b_ih[rows]]
            b_hh += [self.b_hh[rows], -s * self.b_hh[rows]]
        return {"rec.weight_ih_l0": torch.cat(w_ih), "rec.weight_hh_l0": torch.cat(w_hh),
                "rec.bias_ih_l0": torch.cat(b_ih), "rec.bias_hh_l0": torch.cat(b_hh),
                "lin.weight": torch.cat([self.lin_w, self.lin_w], dim=1), "lin.bias": torch.zeros(1)}

    def load_full_state(self, state):
        h = self.HALF
        rows = torch.cat([torch.arange(gate * 2 * h, gate * 2 * h + h) for gate in range(4)])
        with torch.no_grad():
            self.w_ih.copy_(state["rec.weight_ih_l0"][rows])
            self.w_hh.copy_(state["rec.weight_hh_l0"][rows])
            self.b_ih.copy_(state["rec.bias_ih_l0"][rows])
            self.b_hh.copy_(state["rec.bias_hh_l0"][rows])
            self.lin_w.copy_(state["lin.weight"][:, :h])

    def forward(self, x, state=None):
        w = self.full_state()
        if state is None:
            zeros = x.new_zeros(1, x.shape[0], 2 * self.HALF)
            state = (zeros, zeros)
        h, hn, cn = torch._VF.lstm(x * INPUT_SCALE, state, [w["rec.weight_ih_l0"], w["rec.weight_hh_l0"],
                                   w["rec.bias_ih_l0"], w["rec.bias_hh_l0"]], True, 1, 0.0, self.training, False,
                                   True)
        return h @ w["lin.weight"].t() + x, (hn, cn)


def checkpoint_state(model):
    return {k: v.detach().clone() for k, v in model.full_state().items()} if isinstance(model, OddModel) \
        else model.state_dict()


def pre_emphasis(y):
    return y[:, 1:] - PRE_EMPHASIS * y[:, :-1]


# The per-segment term's energy floor. It is low, about -60 dBFS RMS after pre-emphasis, so quiet
# passages count for their own relative error: at the bottom of Drive the network sees -48 dBFS and any
# error there is distortion a user hears on a clean setting (a floor of 1e-3 left 2 to 5 % THD there).
SEGMENT_ENERGY_FLOOR = 1e-6


def esr_terms(y, t):
    """Half the batch's overall ESR, half the mean per-segment ESR (floored, so near-silent segments
    cannot dominate)."""
    err = ((y - t) ** 2).mean(dim=(1, 2))
    energy = (t ** 2).mean(dim=(1, 2))
    return 0.5 * err.sum() / (energy.sum() + 1e-9) + 0.5 * (err / (energy + SEGMENT_ENERGY_FLOOR)).mean()


def loss_fn(y, t, plain_weight=0.0):
    """Pre-emphasised ESR terms (mixed with the plain ones when plain_weight > 0) plus the DC error."""
    loss = (1.0 - plain_weight) * esr_terms(pre_emphasis(y), pre_emphasis(t))
    if plain_weight:
        loss = loss + plain_weight * esr_terms(y, t)
    return loss + (y - t).mean() ** 2 / ((t ** 2).mean() + 1e-9)


def load_pair(name, split):
    d = pairs_dir(name)
    x = np.fromfile(os.path.join(d, split + "_in.f32"), dtype=np.float32)
    y = np.fromfile(os.path.join(d, split + "_out.f32"), dtype=np.float32)
    return x, y


def esr_over(model, x, y, warm, piece=8192):
    """Plain error-to-signal ratio over a whole signal, run as overlapping pieces in one batch."""
    starts = list(range(0, len(x) - piece + 1, piece))
    xs = np.stack([np.pad(x, (warm, 0))[s:s + warm + piece] for s in starts])
    with torch.no_grad():
        out, _ = model(torch.from_numpy(xs)[:, :, None])
    out = out[:, warm:, 0].numpy().reshape(-1)
    ref = np.concatenate([y[s:s + piece] for s in starts])
    return float(np.sum((out - ref) ** 2) / np.sum(ref ** 2))


def from_document(path):
    """A shipped document as a state dict in training units."""
    with open(path) as f:
        weights = json.load(f)["state_dict"]
    state = {k: torch.tensor(v, dtype=torch.float32) for k, v in weights.items()}
    state["rec.weight_ih_l0"] = state["rec.weight_ih_l0"] / INPUT_SCALE
    return state


def warm_state(path, input_scale, output_scale, dry_gain):
    """A shipped document as a state dict in training units, rescaled to a new voicing. The skip
    connection always adds the whole input; for a dry gain below 1 one unit subtracts the rest (see
    give_unit_to_dry): the document's own dry unit if it has one, else the one that matters least."""
    state = from_document(path)
    state["rec.weight_ih_l0"] = state["rec.weight_ih_l0"] * input_scale
    state["lin.weight"] = state["lin.weight"] * output_scale
    state["lin.bias"] = state["lin.bias"] * output_scale
    if dry_gain != 1.0:
        # a network that already has a dry unit keeps it for the new dry gain; a second one would
        # subtract its share again
        give_unit_to_dry(state, dry_gain, find_dry_unit(state))
    return state


def freeze_rows(parameter, rows):
    """Keeps these rows of a parameter as they are: their gradient is dropped before each step."""
    mask = torch.ones_like(parameter)
    mask[rows] = 0.0
    parameter.register_hook(lambda grad: grad * mask)


# The dry path's unit: a small input weight keeps its tanh linear up to +16 dBFS; the gate biases (i, f, g,
# o) hold the input and output gates open and the forget gate shut.
DRY_INPUT_WEIGHT = 0.0015
DRY_GATE_BIASES = [10.0, -10.0, 0.0, 10.0]


def give_unit_to_dry(state, dry_gain, j=None):
    """Unit j (by default the one that matters least to the output) becomes the dry term's path: forget
    gate shut, input and output gates open, a small input weight keeping tanh linear up to +16 dBFS, and an
    output weight that subtracts (1 - dry_gain) of the input the skip connection adds whole."""
    if j is None:
        j = int(torch.argmin(state["lin.weight"][0].abs()))
    gates = dry_unit_rows(j)
    state["rec.weight_hh_l0"][gates, :] = 0.0
    state["rec.weight_hh_l0"][:, j] = 0.0
    state["rec.weight_ih_l0"][gates, 0] = torch.tensor([0.0, 0.0, DRY_INPUT_WEIGHT, 0.0])
    state["rec.bias_ih_l0"][gates] = torch.tensor(DRY_GATE_BIASES)
    state["rec.bias_hh_l0"][gates] = 0.0
    state["lin.weight"][0, j] = -(1.0 - dry_gain) / (DRY_INPUT_WEIGHT * INPUT_SCALE)
    return j


def dry_unit_rows(j, units=40):
    return [j, units + j, 2 * units + j, 3 * units + j]  # i, f, g, o


def find_dry_unit(state):
    """The unit a dry path was given to (forget gate shut, input and output gates open), or None."""
    bias = state["rec.bias_ih_l0"] + state["rec.bias_hh_l0"]
    for j in range(40):
        i, f, _, o = bias[dry_unit_rows(j)]
        if f < -9.0 and i > 9.0 and o > 9.0:
            return j
    return None


def keep_dry_unit_fixed(model, rows):
    # Adam moves every weight by about the learning rate per step, which would swamp the dry path's
    # small input weight and swing its large output weight's product: the path stays fixed.
    parameters = (model.w_ih, model.w_hh, model.b_ih, model.b_hh) if isinstance(model, OddModel) else \
        (model.rec.weight_ih_l0, model.rec.weight_hh_l0, model.rec.bias_ih_l0, model.rec.bias_hh_l0)
    for parameter in parameters:
        freeze_rows(parameter, rows)


def even_part(out):
    """The even part of a mirrored batch's signals: the first half holds the segments as they are, the
    second half the same segments with the input negated."""
    half = out.shape[0] // 2
    return 0.5 * (out[:half] + out[half:])


# The quiet probe: below its diodes' knee HL2's circuit is linear to better than -80 dB, but a network
# keeps a square term there (second harmonic near -45 dB at -48 dBFS), which is the distortion a user
# hears at the bottom of Drive. Each step also runs a few of the batch's segments scaled to a quiet peak,
# as is and negated, and adds the energy of the response's even part against that of its odd part.
QUIET_PROBE_SEGMENTS = 8


def quiet_probe_loss(model, x, warm, peak_db):
    peaks = x.abs().amax(dim=(1, 2), keepdim=True).clamp_min(1e-6)
    xq = x / peaks * 10 ** (peak_db / 20)
    xq = torch.cat([xq, -xq])
    with torch.no_grad():
        _, state = model(xq[:, :warm])
    out, _ = model(xq[:, warm:], state)
    half = out.shape[0] // 2
    even, odd = 0.5 * (out[:half] + out[half:]), 0.5 * (out[:half] - out[half:])
    even = even - even.mean(dim=1, keepdim=True)  # an offset is no harmonic, and the DC blocker takes it
    return (even ** 2).mean() / ((odd ** 2).mean() + 1e-12)


# After a loud lead: a network can learn a latch, a state that a loud passage sets and quiet input never
# resets (HL1_ultra once came out 5.7 dB quieter and half as distorted for as long as a quiet tone was
# held). Segments that warm up from silence never show it, so with --after-loud a share of each batch
# first runs a loud passage, then a stretch of silence, then its own warm-up; the circuit's memory (its
# 4.7 ms gain leg) has faded by the end of the warm-up, so the rendered target still holds. A lead is a
# held sine or a training segment, at a peak between these levels (dBFS); 50 ms at -12 dBFS was enough to
# set that latch. With --after-loud-below the segments that follow a lead are drawn from the quiet ones:
# louder input knocks a latched state out by itself, a quiet tone leaves it set.
LOUD_LEAD_PEAKS = (-12.0, 12.0)
LOUD_LEAD_SECONDS = 0.1
LOUD_LEAD_MAX_GAP_SECONDS = 0.05


def loud_leads(rng, x, starts, count, rate):
    """count loud passages of LOUD_LEAD_SECONDS, each a held sine (55 Hz to 1 kHz) or a random training
    segment scaled to a random loud peak, followed by one stretch of silence shared by the batch."""
    n = int(LOUD_LEAD_SECONDS * rate)
    leads = np.empty((count, n), dtype=np.float32)
    t = np.arange(n) / rate
    for k in range(count):
        if rng.random() < 0.5:
            lead = np.sin(2 * np.pi * np.exp(rng.uniform(np.log(55.0), np.log(1000.0))) * t + rng.uniform(0, 2 * np.pi))
        else:
            i = int(rng.choice(starts))
            lead = x[i:i + n] if i + n <= len(x) else x[-n:]
        leads[k] = lead / max(np.abs(lead).max(), 1e-6) * 10 ** (rng.uniform(*LOUD_LEAD_PEAKS) / 20)
    gap = np.zeros((count, int(rng.uniform(0, LOUD_LEAD_MAX_GAP_SECONDS) * rate)), dtype=np.float32)
    return torch.from_numpy(np.concatenate([leads, gap], axis=1))[:, :, None]


def warm_up(model, xb, warm, lead=None):
    """The state after each segment's warm-up, without gradients; the first len(lead) segments start
    after their loud lead, the rest from silence."""
    with torch.no_grad():
        if lead is None:
            return model(xb[:, :warm])[1]
        _, led = model(lead)
        fresh = torch.zeros(1, xb.shape[0] - lead.shape[0], led[0].shape[2])
        state = tuple(torch.cat([v, fresh], dim=1) for v in led)
        return model(xb[:, :warm], state)[1]


def train(name, epochs=None, seed=720, plain_weight=None, tag="", resume=None, lr=None, threads=1, warm=None,
          even_weight=0.0, mirror=False, even_per_segment=False, even_floor=None, dry_path=False,
          quiet_probe=None, quiet_weight=0.0, after_loud=0.0, after_loud_below=None):
    torch.set_num_threads(threads)
    torch.manual_seed(seed)
    rng = np.random.default_rng(seed)
    rate = voicing()[name]["rate"]
    symmetric = voicing()[name]["family"] in SYMMETRIC_FAMILIES
    mirrored = mirror and not symmetric
    s = dict(SETTINGS[rate])
    s["epochs"] = epochs or EPOCHS.get(name, s["epochs"])
    if plain_weight is None:
        plain_weight = PLAIN_ESR_WEIGHT.get(name, 0.0)
    if mirrored and after_loud:
        raise SystemExit("--after-loud replaces segments, which would break a mirrored batch's pairs")
    x, y = load_pair(name, "train")
    if mirrored:
        y_negated = np.fromfile(os.path.join(pairs_dir(name), "train_negated_out.f32"), dtype=np.float32)
    xv, yv = load_pair(name, "val")
    seg = s["warm"] + s["chunk"] * s["chunks"]
    n_seg = (len(x) - s["warm"]) // (s["chunk"] * s["chunks"])
    starts = np.arange(n_seg) * s["chunk"] * s["chunks"]
    batches_per_epoch = n_seg // s["batch"]
    if after_loud_below is not None:
        peaks = np.array([np.abs(x[i:i + seg]).max() for i in starts])
        quiet_starts = starts[peaks < 10 ** (after_loud_below / 20)]
    total_steps = s["epochs"] * batches_per_epoch * s["chunks"]

    if lr:
        s["lr"] = lr
    model = OddModel() if symmetric else Model()
    start = None
    if resume:
        start = from_document(resume) if resume.endswith(".json") else torch.load(resume)
    elif warm:
        start = warm_state(*warm)
    if start is not None:
        model.load_full_state(start) if symmetric else model.load_state_dict(start)
        if dry_path:
            j = find_dry_unit(start)
            if j is None or (symmetric and j >= OddModel.HALF):
                raise SystemExit("--dry-path: the starting network has no dry unit")
            keep_dry_unit_fixed(model, dry_unit_rows(j, OddModel.HALF) if symmetric else dry_unit_rows(j))
    elif dry_path and symmetric:
        keep_dry_unit_fixed(model, model.make_dry_pair(voicing()[name]["dry_gain"]))
    elif dry_path:
        state = {k: v.detach().clone() for k, v in model.state_dict().items()}
        j = give_unit_to_dry(state, voicing()[name]["dry_gain"])
        model.load_state_dict(state)
        keep_dry_unit_fixed(model, dry_unit_rows(j))
    opt = torch.optim.Adam(model.parameters(), lr=s["lr"])
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=s["lr"], total_steps=total_steps, pct_start=0.05,
                                                final_div_factor=300)
    out_dir = os.path.join(WORK, "checkpoints")
    os.makedirs(out_dir, exist_ok=True)
    log = open(os.path.join(out_dir, name + tag + ".log"), "w")
    best = float("inf")
    begin = time.time()
    for epoch in range(s["epochs"]):
        order = rng.permutation(starts)
        model.train()
        running = []
        for b in range(batches_per_epoch):
            unique = s["batch"] // 2 if mirrored else s["batch"]
            idx = order[b * unique:(b + 1) * unique]
            xb = torch.from_numpy(np.stack([x[i:i + seg] for i in idx]))[:, :, None]
            yb = torch.from_numpy(np.stack([y[i:i + seg] for i in idx]))[:, :, None]
            if mirrored:
                yn = torch.from_numpy(np.stack([y_negated[i:i + seg] for i in idx]))[:, :, None]
                xb, yb = torch.cat([xb, -xb]), torch.cat([yb, yn])
            lead = None
            if after_loud:
                count = int(round(after_loud * xb.shape[0]))
                if after_loud_below is not None:
                    quiet = rng.choice(quiet_starts, count)
                    xb[:count] = torch.from_numpy(np.stack([x[i:i + seg] for i in quiet]))[:, :, None]
                    yb[:count] = torch.from_numpy(np.stack([y[i:i + seg] for i in quiet]))[:, :, None]
                lead = loud_leads(rng, x, starts, count, rate)
            state = warm_up(model, xb, s["warm"], lead)
            for c in range(s["chunks"]):
                a = s["warm"] + c * s["chunk"]
                out, state = model(xb[:, a:a + s["chunk"]], state)
                target = yb[:, a:a + s["chunk"]]
                loss = loss_fn(out, target, plain_weight)
                if mirrored and even_weight:
                    even_error = even_part(out) - even_part(target)
                    if even_per_segment:  # each segment against its own energy, so quiet ones count
                        energy = (target[:target.shape[0] // 2] ** 2).mean(dim=(1, 2)) + SEGMENT_ENERGY_FLOOR
                        if even_floor is not None:  # against the circuit's own even part, floored
                            energy = (even_part(target) ** 2).mean(dim=(1, 2)) + even_floor * energy \
                                + SEGMENT_ENERGY_FLOOR
                        loss = loss + even_weight * ((even_error ** 2).mean(dim=(1, 2)) / energy).mean()
                    else:
                        loss = loss + even_weight * (even_error ** 2).mean() / ((target ** 2).mean() + 1e-9)
                if quiet_weight:
                    probe = xb[:QUIET_PROBE_SEGMENTS, a - s["warm"]:a + s["chunk"]]
                    loss = loss + quiet_weight * quiet_probe_loss(model, probe, s["warm"], quiet_probe)
                opt.zero_grad()
                loss.backward()
                torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
                opt.step()
                sched.step()
                state = tuple(v.detach() for v in state)
                running.append(loss.item())
        model.eval()
        val = esr_over(model, xv, yv, s["warm"])
        line = "epoch %d  loss %.5f  val ESR %.5f  %.0f s" % (epoch, np.mean(running), val, time.time() - begin)
        print(name, line, flush=True)
        log.write(line + "\n")
        log.flush()
        # every epoch is kept: the best validation ESR is not always the best at low level
        torch.save(checkpoint_state(model), os.path.join(out_dir, "%s%s_e%02d.pt" % (name, tag, epoch)))
        if val < best:
            best = val
            torch.save(checkpoint_state(model), os.path.join(out_dir, name + tag + ".pt"))
    minutes = (time.time() - begin) / 60
    summary = {"model": name + tag, "epochs": s["epochs"], "plain_esr_weight": plain_weight, "steps": total_steps, "best_val_esr": best,
               "minutes": round(minutes, 1), "threads": threads, "resumed_from": resume,
               "warm_start": warm and list(warm), "even_weight": even_weight, "mirrored": mirrored,
               "even_per_segment": even_per_segment, "even_floor": even_floor, "seed": seed,
               "dry_path": dry_path, "quiet_probe": quiet_probe, "quiet_weight": quiet_weight,
               "after_loud": after_loud, "after_loud_below": after_loud_below}
    with open(os.path.join(out_dir, name + tag + ".json"), "w") as f:
        json.dump(summary, f)
    print(summary, flush=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("name", choices=NAMES)
    parser.add_argument("--epochs", type=int)
    parser.add_argument("--plain-weight", type=float)
    parser.add_argument("--tag", default="", help="suffix for the checkpoint and log names")
    parser.add_argument("--resume", help="checkpoint, or shipped document (.json), to continue from (fresh "
                        "optimiser and schedule)")
    parser.add_argument("--lr", type=float, help="peak learning rate")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--seed", type=int, default=720)
    parser.add_argument("--warm-start", help="shipped document to start from (see the top of this file)")
    parser.add_argument("--warm-input-scale", type=float, default=1.0)
    parser.add_argument("--warm-output-scale", type=float, default=1.0)
    parser.add_argument("--even-weight", type=float, default=0.0,
                        help="weight of the even part of a mirrored batch's response in the loss")
    parser.add_argument("--mirror", action="store_true", help="mirror the batches of an asymmetric circuit")
    parser.add_argument("--even-per-segment", action="store_true",
                        help="weigh the even part's error per segment, against each segment's own energy")
    parser.add_argument("--quiet-probe", type=float, default=-46.0, help="the quiet probe's peak, dBFS")
    parser.add_argument("--quiet-weight", type=float, default=0.0, help="the quiet probe's weight in the loss")
    # A fresh network at 176.4 kHz otherwise spends many epochs finding that linear path (HL1_ultra's
    # validation ESR: 18 % after 8 epochs without it, 0.57 % after 2 with it).
    parser.add_argument("--dry-path", action="store_true",
                        help="a fresh network starts with one unit (OddModel: one pair) carrying the dry term, kept fixed")
    parser.add_argument("--even-floor", type=float,
                        help="with --even-per-segment: weigh the even part's error against the circuit's own even "
                        "part plus this fraction of the segment's energy, so that at low level, where the "
                        "circuit makes almost none, the network's even part is what counts")
    parser.add_argument("--after-loud", type=float, default=0.0,
                        help="share of each batch whose segments start after a loud passage and some silence")
    parser.add_argument("--after-loud-below", type=float,
                        help="with --after-loud: the segments after a loud passage have their peak below this, dBFS")
    args = parser.parse_args()
    warm = None
    if args.warm_start:
        warm = (args.warm_start, args.warm_input_scale, args.warm_output_scale, voicing()[args.name]["dry_gain"])
    train(args.name, args.epochs, seed=args.seed, plain_weight=args.plain_weight, tag=args.tag, resume=args.resume, lr=args.lr,
          threads=args.threads, warm=warm, even_weight=args.even_weight, mirror=args.mirror,
          even_per_segment=args.even_per_segment, even_floor=args.even_floor, dry_path=args.dry_path,
          quiet_probe=args.quiet_probe, quiet_weight=args.quiet_weight, after_loud=args.after_loud,
          after_loud_below=args.after_loud_below)
