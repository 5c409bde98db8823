"""Knob film strips: black knurled skirt, satin aluminium cap, amber pointer.

The lighting stays put while the skirt's ridges and the pointer turn with the value,
as they would on a real knob under a fixed lamp.
"""
import numpy as np

import layout
import render as r

LIGHT = np.radians(-25.0)  # from the upper left, clockwise from 12 o'clock
AMBER = np.array([1.0, 0.60, 0.16])


def pointer_angle(frame):
    span = layout.KNOB_END_DEG - layout.KNOB_START_DEG
    return np.radians(layout.KNOB_START_DEG + span * frame / (layout.FRAMES - 1))


class KnobPainter:
    """Paints one knob size; the per-sample geometry is computed once for all frames."""

    def __init__(self, frame_w, frame_h):
        self.w, self.h = frame_w, frame_h
        self.R = layout.knob_radius(frame_w, frame_h)
        self.cx, self.cy = frame_w / 2, frame_h / 2
        X, Y = r.sample_grid(frame_w, frame_h)
        self.X, self.Y = X, Y
        dx, dy = X - self.cx, Y - self.cy
        self.rad = np.hypot(dx, dy)
        self.theta = np.arctan2(dx, -dy)
        self.ridges = max(18, int(round(2 * np.pi * 0.9 * self.R / 7.5)))
        self.shadow = self._shadow()
        self.static_colour, self.knob_cov = self._static_body()

    def _shadow(self):
        R = self.R
        soft = r.smooth_mask(self.w, self.h, lambda X, Y: r.sd_circle(X, Y, self.cx, self.cy + 0.10 * R, R))
        contact = r.smooth_mask(self.w, self.h, lambda X, Y: r.sd_circle(X, Y, self.cx, self.cy + 0.03 * R, R))
        layer = r.drop_shadow(soft, 0, 0, 0.09 * R, 0.75)
        r.over(layer, r.drop_shadow(contact, 0, 0, 0.025 * R, 0.55))
        return layer

    def _static_body(self):
        """Colour of the parts that do not turn: cap sheen, chamfer and skirt lighting."""
        R, rad, th = self.R, self.rad, self.theta
        facing = 0.5 + 0.5 * np.cos(th - LIGHT)  # 1 where the side faces the lamp

        skirt = 0.075 + 0.07 * facing
        chamfer = 0.18 + 0.62 * facing ** 1.5
        sheen = np.cos(2 * (th - LIGHT))
        cap = 0.60 + 0.15 * sheen + 0.05 * np.cos(4 * (th - LIGHT)) - 0.10 * (rad / (0.74 * R)) ** 2
        cap_rgb = np.stack([cap * 0.97, cap * 0.985, cap * 1.0], axis=-1)

        colour = np.repeat(skirt[..., None], 3, axis=-1)
        in_chamfer = r.coverage(rad - 0.80 * R)
        colour = r.mix(colour, np.repeat(chamfer[..., None], 3, axis=-1), in_chamfer)
        in_cap = r.coverage(rad - 0.735 * R)
        colour = r.mix(colour, cap_rgb, in_cap)
        # a dark line where the skirt meets the panel
        rim = r.coverage(np.abs(rad - (R - 0.6)) - 0.6)
        colour = r.mix(colour, np.zeros_like(colour), 0.6 * rim)
        return colour, r.coverage(rad - R)

    def frame(self, index):
        R, rad, th = self.R, self.rad, self.theta
        angle = pointer_angle(index)
        colour = self.static_colour.copy()

        facing = 0.5 + 0.5 * np.cos(th - LIGHT)
        ridge = (0.5 + 0.5 * np.cos(self.ridges * (th - angle))) ** 6
        knurl_band = r.coverage(0.815 * R - rad) * r.coverage(rad - (R - 1.2))
        colour += (0.20 * ridge * (0.25 + 0.75 * facing) * knurl_band)[..., None]

        sx, sy = np.sin(angle), -np.cos(angle)
        tick = r.sd_segment(self.X, self.Y, self.cx + 0.84 * R * sx, self.cy + 0.84 * R * sy,
                            self.cx + 0.97 * R * sx, self.cy + 0.97 * R * sy, 0.035 * R)
        colour = r.mix(colour, np.full(3, 0.93), r.coverage(tick))

        ax, ay = self.cx + 0.20 * R * sx, self.cy + 0.20 * R * sy
        bx, by = self.cx + 0.66 * R * sx, self.cy + 0.66 * R * sy
        groove = r.sd_segment(self.X, self.Y, ax, ay, bx, by, 0.055 * R + 0.7)
        colour = r.mix(colour, np.full(3, 0.12), 0.8 * r.coverage(groove))
        inlay = r.sd_segment(self.X, self.Y, ax, ay, bx, by, 0.055 * R)
        colour = r.mix(colour, AMBER, r.coverage(inlay))

        body = r.downsample(np.dstack([colour * self.knob_cov[..., None], self.knob_cov]))
        out = self.shadow.copy()
        return r.over(out, body)


def knob_strip(frame_w, frame_h):
    painter = KnobPainter(frame_w, frame_h)
    return [painter.frame(i) for i in range(layout.FRAMES)]
