"""The background: a brushed graphite panel with everything printed where the controls sit."""
import numpy as np
from scipy import ndimage

import layout
import render as r

W, H = layout.WIDTH, layout.HEIGHT
HEADER = 84
INK = np.array([0.82, 0.80, 0.75])
AMBER = np.array([1.0, 0.62, 0.18])
LABEL_FONT = r.FONT_CONDENSED_BOLD
LABEL_SIZE = 13.5
LABEL_TRACKING = 1.6
RNG_SEED = 720
# label baselines, shared by knobs that stand in one row
KNOB_LABEL_ROWS = {"driveKnob": 452, "outputKnob": 452, "intrimKnob": 494, "outtrimKnob": 494,
                   "drymixKnob": 494, "lpKnob": 575, "hpKnob": 575}


class Panel:
    def __init__(self):
        self.px = np.zeros((H, W, 4))
        self.X, self.Y = r.pixel_grid(W, H)

    # ---- helpers ----
    def region(self, x0, y0, x1, y1):
        """Integer box clipped to the panel, for drawing a local shape."""
        x0, y0 = max(int(np.floor(x0)), 0), max(int(np.floor(y0)), 0)
        x1, y1 = min(int(np.ceil(x1)), W), min(int(np.ceil(y1)), H)
        return x0, y0, x1 - x0, y1 - y0

    def mask(self, box, sdf_fn):
        x, y, w, h = self.region(*box)
        return x, y, r.smooth_mask(w, h, sdf_fn, x, y)

    def put(self, x, y, layer):
        r.over(self.px, layer, x, y)

    def engrave(self, m, x=0, y=0, ink=INK, opacity=0.92):
        """Paint-filled engraving: a dark cut edge above, a faint lit edge below."""
        self.put(x, y, r.solid(r.shift(m, 0, -1), (0, 0, 0), 0.55))
        self.put(x, y, r.solid(r.shift(m, 0, 1), (1, 1, 1), 0.07))
        self.put(x, y, r.solid(m, ink, opacity))

    def label(self, text, cx, cy, size=LABEL_SIZE, tracking=LABEL_TRACKING, ink=INK, opacity=0.92):
        w, h = int(len(text) * size * 1.1 + 40), int(size * 3)
        x0, y0 = int(cx - w / 2), int(cy - h / 2)
        m = r.text_mask(w, h, text, LABEL_FONT, size, cx - x0, cy - y0, tracking=tracking)
        self.engrave(m, x0, y0, ink, opacity)

    def recess(self, x0, y0, x1, y1, radius, fill, depth=1.0):
        """A pocket cut into the panel: dark floor, shadow under the top edge, lit lower lip."""
        pad = 8
        box = (x0 - pad, y0 - pad, x1 + pad, y1 + pad)
        x, y, floor = self.mask(box, lambda X, Y: r.sd_round_rect(X, Y, x0, y0, x1, y1, radius))
        _, _, lip = self.mask(box, lambda X, Y: r.sd_round_rect(X, Y, x0 - 1.5, y0 - 1.5, x1 + 1.5, y1 + 1.5, radius + 1.5))
        Yp = r.pixel_grid(floor.shape[1], floor.shape[0], x, y)[1]
        ring = np.clip(lip - floor, 0, 1)
        down = np.clip((Yp - y0) / max(y1 - y0, 1), 0, 1)
        self.put(x, y, r.solid(ring * down, (1, 1, 1), 0.12))
        self.put(x, y, r.solid(ring * (1 - down), (0, 0, 0), 0.6))
        self.put(x, y, r.solid(floor, fill))
        inner = r.blur(np.clip(floor - r.shift(floor, 0, 4), 0, 1), 3.0) * floor
        self.put(x, y, r.solid(inner, (0, 0, 0), 0.8 * depth))

    # ---- layers, in painting order ----
    def metal(self):
        rng = np.random.default_rng(RNG_SEED)
        # brushing: noise stretched along x
        grain = ndimage.gaussian_filter(rng.standard_normal((H, W)), (0.7, 45.0), mode="wrap")
        grain /= grain.std()
        t = self.Y / H
        base = 0.185 - 0.045 * t + 0.010 * grain
        colour = np.stack([base * 0.97, base * 0.99, base * 1.04], axis=-1)
        header = self.Y < HEADER
        colour[header] *= 0.70
        self.px[..., :3] = colour
        self.px[..., 3] = 1.0
        # the header's lower edge and the panel's outer bevel
        self.put(0, HEADER - 1, r.solid(np.ones((1, W)), (0, 0, 0), 0.7))
        self.put(0, HEADER, r.solid(np.ones((1, W)), (1, 1, 1), 0.09))
        self.put(0, 0, r.solid(np.ones((1, W)), (1, 1, 1), 0.12))
        self.put(0, 0, r.solid(np.ones((H, 1)), (1, 1, 1), 0.08))
        self.put(0, H - 1, r.solid(np.ones((1, W)), (0, 0, 0), 0.6))
        self.put(W - 1, 0, r.solid(np.ones((H, 1)), (0, 0, 0), 0.6))

    def dividers(self):
        for x in (246, 1137):
            m = np.zeros((H, 3))
            m[HEADER + 22:H - 22, 0] = 1.0
            fade = np.clip(np.minimum(np.arange(H) - (HEADER + 22), (H - 22) - np.arange(H)) / 40.0, 0, 1)
            self.put(x, 0, r.solid(m * fade[:, None], (0, 0, 0), 0.55))
            self.put(x + 1, 0, r.solid(m * fade[:, None], (1, 1, 1), 0.07))

    def screws(self):
        for cx, cy in ((18, 18), (W - 18, 18), (18, H - 18), (W - 18, H - 18)):
            box = (cx - 14, cy - 14, cx + 14, cy + 14)
            x, y, head = self.mask(box, lambda X, Y: r.sd_circle(X, Y, cx, cy, 7.5))
            hh, ww = head.shape
            Xp, Yp = r.pixel_grid(ww, hh, x, y)
            self.put(x, y, r.drop_shadow(head, 0, 1, 1.2, 0.7))
            shade = 0.30 + 0.25 * np.clip((cy - Yp) / 7.5, -1, 1)
            self.put(x, y, r.shaded(head, np.stack([shade] * 3, axis=-1)))
            _, _, slot = self.mask(box, lambda X, Y: np.minimum(
                r.sd_segment(X, Y, cx - 4.2, cy - 4.2, cx + 4.2, cy + 4.2, 0.9),
                r.sd_segment(X, Y, cx - 4.2, cy + 4.2, cx + 4.2, cy - 4.2, 0.9)))
            self.put(x, y, r.solid(slot, (0.05, 0.05, 0.05), 0.9))

    def brand(self):
        # Quill Mark: a quill nib mark and the word mark, left of the header
        cx, cy = 46, HEADER / 2
        nib = [(cx, cy - 17), (cx + 11, cy - 2), (cx + 5, cy + 13), (cx, cy + 17), (cx - 5, cy + 13), (cx - 11, cy - 2)]
        box = (cx - 16, cy - 20, cx + 16, cy + 20)
        x, y, body = self.mask(box, lambda X, Y: r.sd_polygon(X, Y, nib) - 0.5)
        _, _, cut = self.mask(box, lambda X, Y: np.minimum(r.sd_segment(X, Y, cx, cy + 1, cx, cy + 17, 1.1),
                                                           r.sd_circle(X, Y, cx, cy + 1, 2.6)))
        self.put(x, y, r.solid(r.shift(body, 0, 1), (0, 0, 0), 0.5))
        self.put(x, y, r.solid(np.clip(body - cut, 0, 1), AMBER, 0.95))
        m = r.text_mask(260, 50, "Quill Mark", r.FONT_BOLD, 23, 0, 25, tracking=0.4, anchor="left")
        self.engrave(m, cx + 22, int(cy - 25), INK, 0.95)

        # model name, right of the header, over a thin amber rule
        name_cx, w, h = 1273, 260, 60
        m = r.text_mask(w, h, "HLD-720", r.FONT_CONDENSED_BOLD, 36, w / 2, h / 2, tracking=1.5)
        self.engrave(m, name_cx - w // 2, int(HEADER / 2 - h / 2), INK, 0.95)
        rule = np.zeros((2, 150))
        rule[0] = 1.0
        self.put(name_cx - 75, int(HEADER / 2 + 21), r.solid(rule, AMBER, 0.85))

    def preset_slot(self):
        x, y, w, h = layout.BOUNDS["presetBox"]
        self.recess(x + 2, y + 4, x + w - 2, y + h - 4, 7, (0.030, 0.031, 0.034))
        # faint glass sheen fading down from the top of the slot
        gx, gy, sheen = self.mask((x, y, x + w, y + h), lambda X, Y: r.sd_round_rect(X, Y, x + 4, y + 6, x + w - 4, y + h - 6, 5))
        fade = np.clip(1.0 - (r.pixel_grid(sheen.shape[1], sheen.shape[0], gx, gy)[1] - (y + 6)) / (h * 0.6), 0, 1)
        self.put(gx, gy, r.solid(sheen * fade, (1, 1, 1), 0.04))

    def vents(self):
        # cooling slots fill the right column above the switches
        for i in range(6):
            top = 128 + 22 * i
            self.recess(1180, top, 1370, top + 9, 4.5, (0.015, 0.015, 0.017), depth=0.6)

    def meter_window(self):
        x, y, w, h = layout.BOUNDS["levelMeter"]
        self.recess(x - 5, y - 5, x + w + 5, y + h + 5, 16, (0.02, 0.02, 0.022))

    def knob(self, name):
        cx, cy, R = layout.knob_geometry(name)
        _, _, _, text, captions = layout.KNOBS[name]
        big = R > 45
        box = (cx - 1.5 * R, cy - 1.5 * R, cx + 1.5 * R, cy + 1.5 * R)
        # a shallow well the knob sits in
        x, y, well = self.mask(box, lambda X, Y: r.sd_circle(X, Y, cx, cy, 1.07 * R))
        Yp = r.pixel_grid(well.shape[1], well.shape[0], x, y)[1]
        self.put(x, y, r.solid(well, (0, 0, 0), 0.28))
        _, _, edge = self.mask(box, lambda X, Y: np.abs(r.sd_circle(X, Y, cx, cy, 1.07 * R)) - 0.6)
        self.put(x, y, r.solid(edge * (Yp > cy), (1, 1, 1), 0.10))
        self.put(x, y, r.solid(edge * (Yp <= cy), (0, 0, 0), 0.45))

        half = 0.9 if big else 0.75

        def ticks(X, Y):
            d = np.full(X.shape, np.inf)
            for i in range(11):
                a = np.radians(layout.KNOB_START_DEG + 27.0 * i)
                outer = (1.32 if i in (0, 5, 10) else 1.24) * R
                s, c = np.sin(a), -np.cos(a)
                d = np.minimum(d, r.sd_segment(X, Y, cx + 1.13 * R * s, cy + 1.13 * R * c,
                                               cx + outer * s, cy + outer * c, half))
            return d

        _, _, tick_mask = self.mask(box, ticks)
        self.engrave(tick_mask, x, y, INK, 0.75)

        if captions:
            for text_cap, deg in zip(captions, (layout.KNOB_START_DEG, layout.KNOB_END_DEG)):
                a = np.radians(deg)
                px_, py_ = cx + 1.50 * R * np.sin(a), cy - 1.50 * R * np.cos(a)
                self.label(text_cap, px_, py_ + 2, size=9.5, tracking=0.5, opacity=0.7)
        self.label(text, cx, KNOB_LABEL_ROWS[name], size=15 if big else LABEL_SIZE)

    def toggle_labels(self):
        places = {
            "boostButton": 292,
            "powerButton": 544,
            "ultraButton": 386,
            "linkOnOfFButton": 363,
        }
        for name, y in places.items():
            cx, _ = layout.centre_of(name)
            self.label(layout.TOGGLES[name][3], cx, y)

    def paint(self):
        self.metal()
        self.dividers()
        self.screws()
        self.brand()
        self.preset_slot()
        self.meter_window()
        self.vents()
        for name in layout.KNOBS:
            self.knob(name)
        self.toggle_labels()
        opaque = self.px.copy()
        opaque[..., 3] = 1.0
        return opaque


def background():
    return Panel().paint()
