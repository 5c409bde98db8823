"""Level meter strip: a backlit analogue meter whose needle sweeps over 64 frames.

Frame k stands for levels from k/64 to (k+1)/64 of full scale; the needle of frame k
sits at k/63 of the sweep, so frame 0 rests on the left stop and frame 63 is full.
The dB marks are printed where the needle stands for that level.
"""
import numpy as np

import layout
import render as r

W, H = layout.METER[1], layout.METER[2]
BEZEL = 13
PIVOT = (W / 2, H + 30.0)
SCALE_RADIUS = 240.0
SWEEP = np.radians(40.0)  # each side of vertical
DB_MARKS = (-20, -10, -7, -5, -3, -2, -1, 0)
RED_FROM_DB = -3
INK = np.array([0.10, 0.09, 0.08])
RED = np.array([0.78, 0.12, 0.08])


def sweep_position(level):
    """Where on the sweep (0..1) the needle stands for a level (0..1 of full scale)."""
    frame = min(int(level * layout.FRAMES), layout.FRAMES - 1)
    return frame / (layout.FRAMES - 1)


def mark_position(level):
    # The mark sits where the level's own frame puts the needle, at the level itself
    # rather than at its frame's lower edge.
    return min(level * layout.FRAMES / (layout.FRAMES - 1), 1.0)


def needle_angle(position):
    return -SWEEP + 2 * SWEEP * position


def polar(radius, angle):
    return PIVOT[0] + radius * np.sin(angle), PIVOT[1] - radius * np.cos(angle)


class MeterPainter:
    def __init__(self):
        self.X, self.Y = r.sample_grid(W, H)
        self.outer = r.smooth_mask(W, H, lambda X, Y: r.sd_round_rect(X, Y, 0, 0, W, H, 12))
        self.face_box = (BEZEL, BEZEL, W - BEZEL, H - BEZEL)
        self.face_mask = r.smooth_mask(W, H, lambda X, Y: r.sd_round_rect(X, Y, *self.face_box, 5))
        self.base = self._bezel_and_face()
        self.cover = self._pivot_cover_and_glass()

    # ---- static parts ----
    def _bezel_and_face(self):
        px = np.zeros((H, W, 4))
        Xp, Yp = r.pixel_grid(W, H)
        t = Yp / H
        bezel = np.stack([0.10 - 0.04 * t] * 3, axis=-1) + np.array([0.0, 0.0, 0.006])
        r.over(px, r.shaded(self.outer, bezel))
        # bevel: a bright upper edge and a dark lower one
        inner_edge = r.smooth_mask(W, H, lambda X, Y: r.sd_round_rect(X, Y, 1.5, 1.5, W - 1.5, H - 1.5, 10.5))
        rim = np.clip(self.outer - inner_edge, 0, 1)
        upper = np.clip(1.0 - Yp / (H * 0.6), 0, 1)
        lower = np.clip((Yp - H * 0.4) / (H * 0.6), 0, 1)
        r.over(px, r.solid(rim * upper, (1, 1, 1), 0.18))
        r.over(px, r.solid(rim * lower, (0, 0, 0), 0.5))
        lip = r.smooth_mask(W, H, lambda X, Y: r.sd_round_rect(X, Y, BEZEL - 2, BEZEL - 2, W - BEZEL + 2, H - BEZEL + 2, 7))
        r.over(px, r.solid(lip, (0.03, 0.03, 0.03)))

        # warm backlit face, brightest in the middle of the arc
        gx, gy = (Xp - W / 2) / (W / 2), (Yp - H * 0.45) / (H * 0.8)
        glow = np.clip(1.0 - 0.55 * (gx ** 2 + gy ** 2), 0, 1)
        face = r.mix(np.array([0.66, 0.55, 0.36]), np.array([0.98, 0.92, 0.76]), glow)
        r.over(px, r.shaded(self.face_mask, face))
        r.over(px, self._scale())
        return px

    def _scale(self):
        X, Y = self.X, self.Y
        a_red = needle_angle(mark_position(10 ** (RED_FROM_DB / 20)))
        ink = np.zeros((H, W, 4))
        black = r.coverage(r.sd_arc(X, Y, *PIVOT, SCALE_RADIUS, -SWEEP, a_red, 0.75))
        red_band = r.coverage(r.sd_arc(X, Y, *PIVOT, SCALE_RADIUS + 3.5, a_red, SWEEP, 3.5))
        r.over(ink, r.solid(r.downsample(black), INK))
        r.over(ink, r.solid(r.downsample(red_band), RED))

        ticks = np.full(X.shape, np.inf)
        red_ticks = np.full(X.shape, np.inf)
        for db in DB_MARKS:
            a = needle_angle(mark_position(10 ** (db / 20)))
            seg = r.sd_segment(X, Y, *polar(SCALE_RADIUS, a), *polar(SCALE_RADIUS + 13, a), 1.0)
            if db >= RED_FROM_DB:
                red_ticks = np.minimum(red_ticks, seg)
            else:
                ticks = np.minimum(ticks, seg)
        for db in (-15, -12, -8, -6, -4):
            a = needle_angle(mark_position(10 ** (db / 20)))
            ticks = np.minimum(ticks, r.sd_segment(X, Y, *polar(SCALE_RADIUS, a), *polar(SCALE_RADIUS + 7, a), 0.7))
        # linear percentage scale inside the arc
        for pct in range(0, 101, 10):
            a = needle_angle(pct / 100)
            length = 8 if pct % 20 == 0 else 5
            ticks = np.minimum(ticks, r.sd_segment(X, Y, *polar(SCALE_RADIUS - length, a), *polar(SCALE_RADIUS, a), 0.6))
        r.over(ink, r.solid(r.downsample(r.coverage(ticks)), INK))
        r.over(ink, r.solid(r.downsample(r.coverage(red_ticks)), RED))

        for db in DB_MARKS:
            a = needle_angle(mark_position(10 ** (db / 20)))
            x, y = polar(SCALE_RADIUS + 23, a)
            text = str(abs(db))
            m = r.text_mask(W, H, text, r.FONT_CONDENSED_BOLD, 14, x, y)
            r.over(ink, r.solid(m, RED if db >= RED_FROM_DB else INK))
        for pct in (0, 50, 100):
            x, y = polar(SCALE_RADIUS - 18, needle_angle(pct / 100))
            r.over(ink, r.solid(r.text_mask(W, H, str(pct), r.FONT_CONDENSED_BOLD, 9, x, y), INK, 0.8))
        r.over(ink, r.solid(r.text_mask(W, H, "dB", r.FONT_BOLD, 22, W / 2, 150), INK, 0.85))
        r.over(ink, r.solid(r.text_mask(W, H, "PEAK", r.FONT_CONDENSED_BOLD, 10, W / 2, 174, tracking=2.0), INK, 0.7))
        return ink

    def _pivot_cover_and_glass(self):
        px = np.zeros((H, W, 4))
        Xp, Yp = r.pixel_grid(W, H)
        cover = r.smooth_mask(W, H, lambda X, Y: np.maximum(r.sd_circle(X, Y, PIVOT[0], PIVOT[1] + 2, 78),
                                                            Y - (H - BEZEL)))
        cover *= self.face_mask
        shade = np.stack([0.06 + 0.05 * np.clip((H - Yp) / 40, 0, 1)] * 3, axis=-1)
        r.over(px, r.drop_shadow(cover, 0, -2, 3.0, 0.35))
        r.over(px, r.shaded(cover, shade))
        edge = r.smooth_mask(W, H, lambda X, Y: np.abs(r.sd_circle(X, Y, PIVOT[0], PIVOT[1] + 2, 77.3)) - 0.7)
        r.over(px, r.solid(edge * self.face_mask, (1, 1, 1), 0.18))

        # the bezel's shadow on the face, deepest under the top edge
        inset = r.smooth_mask(W, H, lambda X, Y: r.sd_round_rect(X, Y, BEZEL + 3, BEZEL + 6, W - BEZEL - 3, H - BEZEL - 2, 4))
        r.over(px, r.solid(r.blur(self.face_mask - inset, 3.0) * self.face_mask, (0.12, 0.07, 0.02), 0.55))
        # glass: a soft diagonal reflection over the upper left
        gloss = np.clip((0.55 - (Xp / W) - 1.2 * (Yp / H)) * 2.5, 0, 1) * self.face_mask
        r.over(px, r.solid(gloss, (1, 1, 1), 0.10))
        return px

    # ---- per frame ----
    def frame(self, index):
        a = needle_angle(index / (layout.FRAMES - 1))
        tail, tip = polar(70.0, a), polar(SCALE_RADIUS + 9, a)
        needle = r.downsample(r.coverage(r.sd_tapered_segment(self.X, self.Y, *tail, *tip, 1.5, 0.55)))
        needle *= self.face_mask
        px = self.base.copy()
        shadow = r.blur(r.shift(needle, 3, 4), 1.6) * self.face_mask
        r.over(px, r.solid(shadow, (0.20, 0.12, 0.03), 0.45))
        r.over(px, r.solid(needle, (0.05, 0.05, 0.05)))
        r.over(px, self.cover)
        return px


def meter_strip():
    painter = MeterPainter()
    return [painter.frame(i) for i in range(layout.FRAMES)]
