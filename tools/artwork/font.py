"""The preset box's font: DejaVu Sans Condensed cut down to the Latin-1 characters."""
import shutil

from fontTools import subset

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"
LICENCE = "/usr/share/doc/fonts-dejavu-extra/copyright"
# printable ASCII and the printable Latin-1 supplement: all a preset name can hold here
UNICODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))


def write_subset(ttf_path, licence_path):
    options = subset.Options()
    options.hinting = False          # the editor draws glyph outlines, never hinted bitmaps
    options.desubroutinize = True
    options.recalc_timestamp = False  # keep the head table's dates, so the bytes repeat
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.drop_tables += ["MATH", "FFTM"]  # maths layout and build stamps: nothing a name needs
    font = subset.load_font(SOURCE, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    subset.save_font(font, ttf_path, options)
    shutil.copyfile(LICENCE, licence_path)
