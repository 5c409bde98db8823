"""Review pictures of the assembled window: each control's frame drawn at its layout rectangle,
the way the editor draws it (knobs at frame size from the top-left, preset buttons into the
top half of their area, toggles and the meter stretched to their area)."""
import math

import numpy as np
from PIL import Image

import layout
import render as r

# Each state: knob positions (0..1 of the range), toggles on, meter level, buttons held down.
STATES = {
    "preview_defaults": {
        "knobs": {"driveKnob": 0.0, "outputKnob": 1.0, "intrimKnob": 0.5, "outtrimKnob": 0.5,
                  "drymixKnob": 0.0, "lpKnob": 1.0, "hpKnob": 0.0},
        "on": {"linkOnOfFButton"},
        "level": 0.0,
        "down": set(),
    },
    "preview_driving": {
        "knobs": {"driveKnob": 0.62, "outputKnob": 0.38, "intrimKnob": 0.58, "outtrimKnob": 0.45,
                  "drymixKnob": 0.3, "lpKnob": 0.8, "hpKnob": 0.15},
        "on": {"linkOnOfFButton", "boostButton", "ultraButton"},
        "level": 0.55,
        "down": {"nextButton"},
    },
    "preview_full": {
        "knobs": {name: 1.0 for name in layout.KNOBS},
        "on": set(layout.TOGGLES),
        "level": 1.0,
        "down": {"saveButton"},
    },
}

# the order the editor adds its children, later ones on top
PAINT_ORDER = ["driveKnob", "outputKnob", "intrimKnob", "outtrimKnob", "drymixKnob", "lpKnob", "hpKnob",
               "presetBox", "saveButton", "deleteButton", "previousButton", "nextButton", "levelMeter",
               "linkOnOfFButton", "boostButton", "ultraButton", "powerButton"]


def knob_frame(position):
    return int(math.ceil(position * (layout.FRAMES - 1)))


def meter_frame(level):
    return min(int(level * layout.FRAMES), layout.FRAMES - 1)


def scaled(layer, width, height):
    """Resample a premultiplied layer channel by channel (no fringes at the edges)."""
    if layer.shape[1] == width and layer.shape[0] == height:
        return layer
    chans = [np.asarray(Image.fromarray(layer[..., i].astype(np.float32), "F")
                        .resize((width, height), Image.Resampling.LANCZOS)) for i in range(4)]
    return np.clip(np.stack(chans, axis=-1).astype(float), 0.0, 1.0)


def preset_text(font_path):
    m = r.text_mask(300, 40, "Default", font_path, 20, 0, 20, anchor="left")
    return r.solid(m, (1, 1, 1), 0.9)


def assemble(background, art, state, font_path):
    px = background.copy()
    for name in PAINT_ORDER:
        x, y, w, h = layout.BOUNDS[name]
        if name in layout.KNOBS:
            r.over(px, art["knobs"][name][knob_frame(state["knobs"][name])], x, y)
        elif name == "presetBox":
            r.over(px, preset_text(font_path), x + 12, y + 15)
        elif name in layout.PUSH_BUTTONS:
            frame = art["buttons"][name][1 if name in state["down"] else 0]
            r.over(px, scaled(frame, w, h // 2), x, y)
        elif name in layout.TOGGLES:
            frame = art["toggles"][name][0 if name in state["on"] else 1]
            r.over(px, scaled(frame, w, h), x, y)
        elif name == "levelMeter":
            r.over(px, scaled(art["meter"][meter_frame(state["level"])], w, h), x, y)
    return px


def write_previews(background, art, folder, font_path):
    for stem, state in STATES.items():
        image = r.to_image(assemble(background, art, state, font_path), with_alpha=False)
        r.save_png(image, f"{folder}/{stem}.png")
