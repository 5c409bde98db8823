"""Where the editor puts each control (design space 1413 x 610) and what each image must be."""

WIDTH, HEIGHT = 1413, 610
FRAMES = 64

# child: (x, y, width, height) as the editor lays it out
BOUNDS = {
    "driveKnob": (283, 294, 162, 153),
    "outputKnob": (967, 295, 148, 144),
    "intrimKnob": (529, 386, 102, 94),
    "outtrimKnob": (659, 388, 97, 98),
    "drymixKnob": (772, 386, 106, 99),
    "lpKnob": (1261, 473, 92, 89),
    "hpKnob": (1156, 478, 86, 80),
    "presetBox": (427, 3, 400, 70),
    "saveButton": (982, 10, 50, 100),
    "deleteButton": (1035, 10, 50, 100),
    "previousButton": (868, 10, 50, 100),
    "nextButton": (908, 10, 50, 100),
    "linkOnOfFButton": (1190, 325, 37, 24),
    "boostButton": (76, 122, 124, 153),
    "powerButton": (100, 417, 115, 114),
    "ultraButton": (1257, 282, 90, 91),
    "levelMeter": (496, 95, 398, 276),
}

# knob: (file stem, frame width, frame height, engraved label, end-of-scale captions)
KNOBS = {
    "driveKnob": ("knob_drive", 162, 153, "DRIVE", None),
    "drymixKnob": ("knob_drymix", 106, 99, "DRY MIX", ("OFF", "+12")),
    "outputKnob": ("knob_output", 148, 144, "OUTPUT", None),
    "intrimKnob": ("knob_input", 102, 94, "INPUT", ("-12", "+12")),
    "outtrimKnob": ("knob_outputadj", 97, 88, "OUTPUT ADJ", ("-12", "+12")),
    "lpKnob": ("knob_lowpass", 92, 89, "LOW PASS", ("2k", "20k")),
    "hpKnob": ("knob_highpass", 86, 80, "HIGH PASS", ("20", "2k")),
}

METER = ("meter", 398, 276)

# preset button: (file stem, frame width, frame height); drawn at 50 x 50 in the top half
PUSH_BUTTONS = {
    "saveButton": ("button_save", 60, 60),
    "deleteButton": ("button_delete", 60, 60),
    "previousButton": ("button_previous", 60, 60),
    "nextButton": ("button_next", 60, 60),
}

# toggle: (file stem, frame width, frame height, engraved label)
TOGGLES = {
    "linkOnOfFButton": ("toggle_link", 150, 96, "LINK"),
    "boostButton": ("toggle_boost", 124, 153, "BOOST"),
    "powerButton": ("toggle_power", 115, 114, "POWER"),
    "ultraButton": ("toggle_ultra", 90, 91, "ULTRA"),
}

# Knob pointer: 270 degrees of travel, clockwise from 12 o'clock.
KNOB_START_DEG, KNOB_END_DEG = -135.0, 135.0


def knob_geometry(name):
    """Centre of the knob's frame in design space and the knob's radius."""
    x, y, _, _ = BOUNDS[name]
    _, fw, fh, _, _ = KNOBS[name]
    return x + fw / 2, y + fh / 2, knob_radius(fw, fh)


def knob_radius(frame_w, frame_h):
    return 0.36 * min(frame_w, frame_h)


def centre_of(name):
    x, y, w, h = BOUNDS[name]
    return x + w / 2, y + h / 2
