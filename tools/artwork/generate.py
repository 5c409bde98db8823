#!/usr/bin/python3
"""Draws the editor's images and cuts its font; writes the same bytes on every run.

    /usr/bin/python3 tools/artwork/generate.py            # from the repository root

Writes resources/images/*.png, resources/fonts/*, and review pictures of the whole
window to tools/artwork/preview/ (not shipped).
"""
import argparse
import filecmp
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import buttons  # noqa: E402
import font  # noqa: E402
import knobs  # noqa: E402
import layout  # noqa: E402
import meter  # noqa: E402
import panel  # noqa: E402
import preview  # noqa: E402
import render as r  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FONT_FILE = "DejaVuSansCondensed-Latin1.ttf"
LICENCE_FILE = "DejaVuSansCondensed-LICENSE.txt"

PUSH_KINDS = {"saveButton": "save", "deleteButton": "delete", "previousButton": "previous", "nextButton": "next"}
TOGGLE_PAINTERS = {
    "linkOnOfFButton": buttons.link_toggle,
    "boostButton": buttons.boost_toggle,
    "powerButton": buttons.power_toggle,
    "ultraButton": buttons.ultra_toggle,
}


def draw_all():
    art = {"knobs": {}, "buttons": {}, "toggles": {}}
    art["background"] = panel.background()
    for name, (_, fw, fh, _, _) in layout.KNOBS.items():
        art["knobs"][name] = knobs.knob_strip(fw, fh)
    art["meter"] = meter.meter_strip()
    for name, kind in PUSH_KINDS.items():
        art["buttons"][name] = buttons.push_button(kind)
    for name, painter in TOGGLE_PAINTERS.items():
        _, fw, fh, _ = layout.TOGGLES[name]
        art["toggles"][name] = painter(fw, fh)
    return art


def write_images(art, folder):
    os.makedirs(folder, exist_ok=True)
    written = []

    def save(stem, px, with_alpha=True):
        path = os.path.join(folder, stem + ".png")
        r.save_png(r.to_image(px, with_alpha), path)
        written.append(path)

    save("background", art["background"], with_alpha=False)
    for name, frames in art["knobs"].items():
        save(layout.KNOBS[name][0], r.stack_frames(frames))
    save(layout.METER[0], r.stack_frames(art["meter"]))
    for name, frames in art["buttons"].items():
        save(layout.PUSH_BUTTONS[name][0], r.stack_frames(frames))
    for name, frames in art["toggles"].items():
        save(layout.TOGGLES[name][0], r.stack_frames(frames))
    return written


def check_against(root):
    """Regenerates into a scratch folder; 0 when every shipped file matches byte for byte."""
    with tempfile.TemporaryDirectory() as scratch:
        fresh = write_images(draw_all(), os.path.join(scratch, "resources", "images"))
        fonts = os.path.join(scratch, "resources", "fonts")
        os.makedirs(fonts)
        fresh.append(os.path.join(fonts, FONT_FILE))
        fresh.append(os.path.join(fonts, LICENCE_FILE))
        font.write_subset(fresh[-2], fresh[-1])
        bad = 0
        for path in fresh:
            name = os.path.relpath(path, scratch)
            committed = os.path.join(root, name)
            if not os.path.exists(committed) or not filecmp.cmp(path, committed, shallow=False):
                print(f"differs: {name}")
                bad += 1
    print(f"{len(fresh) - bad} of {len(fresh)} files identical")
    return 1 if bad else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT, help="repository root to write resources/ into")
    parser.add_argument("--preview", default=os.path.join(HERE, "preview"),
                        help="folder for the review pictures ('' to skip them)")
    parser.add_argument("--check", action="store_true",
                        help="draw into a scratch folder and report files that differ from the committed ones")
    args = parser.parse_args()
    if args.check:
        sys.exit(check_against(args.root))

    art = draw_all()
    images = write_images(art, os.path.join(args.root, "resources", "images"))
    fonts = os.path.join(args.root, "resources", "fonts")
    os.makedirs(fonts, exist_ok=True)
    font_path = os.path.join(fonts, FONT_FILE)
    font.write_subset(font_path, os.path.join(fonts, LICENCE_FILE))
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        preview.write_previews(art["background"], art, args.preview, font_path)
    for path in images + [font_path]:
        print(f"{os.path.getsize(path):>9}  {os.path.relpath(path, args.root)}")


if __name__ == "__main__":
    main()
