"""Two-frame images: preset push buttons (normal, pressed) and lit toggles (on, off)."""
import numpy as np

import render as r

LIGHT = np.radians(-25.0)
ICON = np.array([0.86, 0.84, 0.79])
AMBER = np.array([1.0, 0.62, 0.18])
AMBER_HOT = np.array([1.0, 0.90, 0.62])
RED = np.array([1.0, 0.18, 0.10])
RED_HOT = np.array([1.0, 0.74, 0.62])


def union(*sdfs):
    return np.minimum.reduce(sdfs)


def subtract(a, b):
    return np.maximum(a, -b)


def vertical_gradient(Y, y0, y1, top, bottom):
    t = np.clip((Y - y0) / (y1 - y0), 0, 1)
    return r.mix(np.asarray(top, float), np.asarray(bottom, float), t)


def chrome(X, Y, cx, cy):
    """Brushed ring lighting: bright toward the lamp, with a second softer sheen."""
    th = np.arctan2(X - cx, -(Y - cy))
    v = 0.42 + 0.30 * np.cos(th - LIGHT) + 0.10 * np.cos(3 * (th - LIGHT))
    return np.stack([v * 0.98, v, v * 1.02], axis=-1)


def layer_from_samples(colour, cov):
    """Samples of colour and coverage -> premultiplied pixel layer."""
    return r.downsample(np.dstack([colour * cov[..., None], cov]))


def glow(mask, colour, sigma, opacity):
    return r.solid(r.blur(mask, sigma), colour, opacity)


# ---- preset buttons ---------------------------------------------------------------------

def _icon_sdf(kind, X, Y, dy):
    Y = Y - dy
    if kind == "previous":
        return r.sd_polygon(X, Y, [(35.5, 19.5), (35.5, 38.5), (21.5, 29.0)]) - 1.2
    if kind == "next":
        return r.sd_polygon(X, Y, [(24.5, 19.5), (24.5, 38.5), (38.5, 29.0)]) - 1.2
    if kind == "save":
        stem = r.sd_segment(X, Y, 30, 17, 30, 28, 1.9)
        head = r.sd_polygon(X, Y, [(23.5, 25.5), (36.5, 25.5), (30, 33)]) - 0.6
        tray = union(r.sd_segment(X, Y, 20.5, 32, 20.5, 39.5, 1.7),
                     r.sd_segment(X, Y, 20.5, 39.5, 39.5, 39.5, 1.7),
                     r.sd_segment(X, Y, 39.5, 39.5, 39.5, 32, 1.7))
        return union(stem, head, tray)
    if kind == "delete":
        lid = r.sd_segment(X, Y, 21, 21.5, 39, 21.5, 1.6)
        handle = r.sd_segment(X, Y, 27, 18.5, 33, 18.5, 1.5)
        body = r.sd_polygon(X, Y, [(23, 24.5), (37, 24.5), (35.6, 40.5), (24.4, 40.5)]) - 0.5
        slits = union(*[r.sd_segment(X, Y, x, 27.5, x, 37.5, 0.85) for x in (27.3, 30, 32.7)])
        return union(lid, handle, subtract(body, slits))
    raise ValueError(kind)


def push_button(kind, size=60):
    """Upper frame at rest, lower frame held down."""
    X, Y = r.sample_grid(size, size)
    box = (9, 8, 51, 50)
    body_sdf = r.sd_round_rect(X, Y, *box, 9)
    body_cov = r.coverage(body_sdf)
    body_mask = r.downsample(body_cov)
    frames = []
    for pressed in (False, True):
        px = np.zeros((size, size, 4))
        if pressed:
            r.over(px, r.drop_shadow(body_mask, 0, 1, 1.0, 0.55))
            fill = vertical_gradient(Y, box[1], box[3], (0.10, 0.105, 0.11), (0.16, 0.165, 0.17))
        else:
            r.over(px, r.drop_shadow(body_mask, 0, 2, 2.2, 0.75))
            fill = vertical_gradient(Y, box[1], box[3], (0.30, 0.31, 0.32), (0.16, 0.165, 0.17))
        r.over(px, layer_from_samples(fill, body_cov))

        inner = r.downsample(r.coverage(r.sd_round_rect(X, Y, box[0] + 1.2, box[1] + 1.2, box[2] - 1.2, box[3] - 1.2, 7.8)))
        rim = np.clip(body_mask - inner, 0, 1)
        Yp = r.pixel_grid(size, size)[1]
        if pressed:
            r.over(px, r.solid(rim, (0, 0, 0), 0.7))
            shade = np.clip(body_mask - r.shift(body_mask, 0, 3), 0, 1)
            r.over(px, r.solid(r.blur(shade, 1.5) * body_mask, (0, 0, 0), 0.6))
        else:
            r.over(px, r.solid(rim * (Yp < 28), (1, 1, 1), 0.22))
            r.over(px, r.solid(rim * (Yp >= 28), (0, 0, 0), 0.55))

        icon = r.downsample(r.coverage(_icon_sdf(kind, X, Y, 1.0 if pressed else 0.0)))
        if pressed:
            r.over(px, glow(icon, AMBER, 2.0, 0.55))
            r.over(px, r.solid(icon, AMBER))
        else:
            r.over(px, r.solid(r.shift(icon, 0, 1), (0, 0, 0), 0.6))
            r.over(px, r.solid(icon, ICON))
        frames.append(px)
    return frames


# ---- toggles ------------------------------------------------------------------------------

def _lit_disc(X, Y, cx, cy, radius, hot, lit):
    """Radial colour of a backlit lens: hot centre fading to the lit colour at the edge."""
    t = np.clip(np.hypot(X - cx, Y - cy + 0.15 * radius) / radius, 0, 1)
    return r.mix(np.asarray(hot, float), np.asarray(lit, float) * 0.75, t ** 1.4)


def _round_button(w, h, cx, cy, bezel_r, cap_r, icon_fn, lit, hot):
    """Illuminated round push switch; icon_fn(X, Y) gives the icon's distance field."""
    X, Y = r.sample_grid(w, h)
    bezel_cov = r.coverage(r.sd_circle(X, Y, cx, cy, bezel_r))
    cap_cov = r.coverage(r.sd_circle(X, Y, cx, cy, cap_r))
    bezel_mask = r.downsample(bezel_cov)
    cap_mask = r.downsample(cap_cov)
    icon = r.downsample(r.coverage(icon_fn(X, Y)))
    frames = []
    for on in (True, False):
        px = np.zeros((h, w, 4))
        r.over(px, r.drop_shadow(bezel_mask, 0, 3, 0.08 * bezel_r, 0.8))
        if on:
            r.over(px, glow(bezel_mask, lit, 0.16 * bezel_r, 0.55))
        r.over(px, layer_from_samples(chrome(X, Y, cx, cy), bezel_cov))
        outline = np.clip(bezel_mask - r.downsample(r.coverage(r.sd_circle(X, Y, cx, cy, bezel_r - 1.0))), 0, 1)
        r.over(px, r.solid(outline, (0, 0, 0), 0.6))
        # the gap between bezel and cap
        r.over(px, r.solid(r.downsample(r.coverage(r.sd_circle(X, Y, cx, cy, cap_r + 2.2))), (0.02, 0.02, 0.02)))
        if on:
            r.over(px, layer_from_samples(_lit_disc(X, Y, cx, cy, cap_r, lit * 0.85 + 0.15, lit * 0.55), cap_cov))
            r.over(px, glow(icon, hot, 2.5, 0.9))
            r.over(px, r.solid(icon, hot))
        else:
            cap = vertical_gradient(Y, cy - cap_r, cy + cap_r, (0.20, 0.20, 0.21), (0.08, 0.08, 0.085))
            r.over(px, layer_from_samples(cap, cap_cov))
            r.over(px, r.solid(r.shift(icon, 0, 1), (1, 1, 1), 0.08))
            r.over(px, r.solid(icon, (0.36, 0.36, 0.37)))
        # a glossy crescent on the cap
        crescent = r.downsample(r.coverage(np.maximum(r.sd_circle(X, Y, cx, cy, cap_r - 2),
                                                      -r.sd_circle(X, Y, cx + 0.12 * cap_r, cy + 0.28 * cap_r, cap_r))))
        r.over(px, r.solid(crescent * cap_mask, (1, 1, 1), 0.16 if on else 0.10))
        frames.append(px)
    return frames


def power_toggle(w=115, h=114):
    cx, cy = w / 2, h / 2 - 1

    def icon(X, Y):
        arc = r.sd_arc(X, Y, cx, cy + 1.5, 13.0, np.radians(38), np.radians(322), 2.6)
        bar = r.sd_segment(X, Y, cx, cy - 15.5, cx, cy - 2.5, 2.6)
        return np.minimum(arc, bar)

    return _round_button(w, h, cx, cy, 42.0, 32.0, icon, RED, RED_HOT)


def ultra_toggle(w=90, h=91):
    cx, cy = w / 2, h / 2 - 1

    def icon(X, Y):
        ring = r.sd_ring(X, Y, cx, cy, 11.0, 15.0)
        return np.minimum(ring, r.sd_circle(X, Y, cx, cy, 4.2))

    return _round_button(w, h, cx, cy, 32.0, 24.5, icon, AMBER, AMBER_HOT)


def link_toggle(w=150, h=96):
    """Small pill switch with a chain-link lamp; the editor shows it at a quarter size."""
    X, Y = r.sample_grid(w, h)
    body_cov = r.coverage(r.sd_round_rect(X, Y, 6, 6, w - 6, h - 10, 28))
    cap_cov = r.coverage(r.sd_round_rect(X, Y, 16, 16, w - 16, h - 20, 18))
    body_mask, cap_mask = r.downsample(body_cov), r.downsample(cap_cov)
    cy = (6 + h - 10) / 2
    links = np.minimum(r.sd_round_rect(X, Y, 33, cy - 15, 85, cy + 15, 15),
                       r.sd_round_rect(X, Y, 65, cy - 15, 117, cy + 15, 15))
    links = np.abs(links + 4.5) - 4.5
    icon = r.downsample(r.coverage(links))
    frames = []
    for on in (True, False):
        px = np.zeros((h, w, 4))
        r.over(px, r.drop_shadow(body_mask, 0, 4, 3.0, 0.8))
        r.over(px, layer_from_samples(chrome(X, Y, w / 2, cy), body_cov))
        r.over(px, r.solid(np.clip(body_mask - r.shift(body_mask, 0, 2), 0, 1), (1, 1, 1), 0.15))
        r.over(px, r.solid(r.downsample(r.coverage(r.sd_round_rect(X, Y, 13, 13, w - 13, h - 17, 21))), (0.02, 0.02, 0.02)))
        cap = vertical_gradient(Y, 16, h - 20, (0.19, 0.19, 0.2), (0.08, 0.08, 0.085))
        if on:
            cap = r.mix(cap, AMBER * 0.35, 0.5)
        r.over(px, layer_from_samples(cap, cap_cov))
        if on:
            r.over(px, glow(icon, AMBER, 5.0, 0.9) * cap_mask[..., None])
            r.over(px, r.solid(icon, AMBER_HOT))
        else:
            r.over(px, r.solid(icon, (0.33, 0.33, 0.34)))
        frames.append(px)
    return frames


def boost_toggle(w=124, h=153):
    """Bat-handle switch under a jewel lamp: lever up and lamp lit when on."""
    X, Y = r.sample_grid(w, h)
    cx = w / 2
    lamp_y, nut_y, lever = 32.0, 106.0, 36.0
    bezel_cov = r.coverage(r.sd_circle(X, Y, cx, lamp_y, 27))
    jewel_cov = r.coverage(r.sd_circle(X, Y, cx, lamp_y, 19))
    bezel_mask, jewel_mask = r.downsample(bezel_cov), r.downsample(jewel_cov)
    plate_cov = r.coverage(r.sd_circle(X, Y, cx, nut_y, 26))
    plate_mask = r.downsample(plate_cov)
    hexagon = [(cx + 19 * np.cos(a), nut_y + 19 * np.sin(a)) for a in np.radians(np.arange(0, 360, 60) + 30)]
    nut_cov = r.coverage(r.sd_polygon(X, Y, hexagon) - 1.0)
    hole_cov = r.coverage(r.sd_circle(X, Y, cx, nut_y, 10))
    frames = []
    for on in (True, False):
        px = np.zeros((h, w, 4))
        # lamp
        r.over(px, r.drop_shadow(bezel_mask, 0, 3, 2.5, 0.8))
        if on:
            r.over(px, glow(bezel_mask, AMBER, 6.0, 0.6))
        r.over(px, layer_from_samples(chrome(X, Y, cx, lamp_y), bezel_cov))
        r.over(px, r.solid(r.downsample(r.coverage(r.sd_circle(X, Y, cx, lamp_y, 21.5))), (0.02, 0.02, 0.02)))
        if on:
            r.over(px, layer_from_samples(_lit_disc(X, Y, cx, lamp_y, 19, AMBER_HOT, AMBER), jewel_cov))
        else:
            dark = _lit_disc(X, Y, cx, lamp_y, 19, (0.36, 0.20, 0.08), (0.16, 0.08, 0.03))
            r.over(px, layer_from_samples(dark, jewel_cov))
        spot = r.downsample(r.coverage(r.sd_circle(X, Y, cx - 6, lamp_y - 7, 4.5)))
        r.over(px, r.solid(r.blur(spot, 1.2) * jewel_mask, (1, 1, 1), 0.75 if on else 0.45))

        # switch: plate, nut, lever
        r.over(px, r.drop_shadow(plate_mask, 0, 3, 2.5, 0.8))
        r.over(px, layer_from_samples(vertical_gradient(Y, nut_y - 26, nut_y + 26, (0.24, 0.24, 0.25), (0.07, 0.07, 0.075)), plate_cov))
        r.over(px, layer_from_samples(chrome(X, Y, cx, nut_y), nut_cov))
        r.over(px, r.solid(r.downsample(hole_cov), (0.03, 0.03, 0.03)))
        tip_y = nut_y - lever if on else nut_y + lever
        shaft = r.sd_tapered_segment(X, Y, cx, nut_y, cx, tip_y, 5.5, 7.0)
        ball = r.sd_circle(X, Y, cx, tip_y, 9.5)
        lever_sdf = np.minimum(shaft, ball)
        lever_cov = r.coverage(lever_sdf)
        lever_mask = r.downsample(lever_cov)
        r.over(px, r.drop_shadow(lever_mask, 2, 4, 2.5, 0.7))
        across = np.clip((X - (cx - 9.5)) / 19, 0, 1)
        shine = 0.30 + 0.62 * np.exp(-((across - 0.32) / 0.16) ** 2) + 0.08 * (1 - across)
        lever_rgb = np.stack([shine, shine, shine * 1.03], axis=-1)
        r.over(px, layer_from_samples(lever_rgb, lever_cov))
        frames.append(px)
    return frames
