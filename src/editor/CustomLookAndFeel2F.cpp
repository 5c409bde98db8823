/*
 * Gives the low-pass knob its look: the embedded lowpass strip cut into 92 × 89 pixel frames.
 */
#include "CustomLookAndFeel2F.h"

#include "BinaryData.h"

CustomLookAndFeel2F::CustomLookAndFeel2F()
    : FilmStripKnobLookAndFeel (BinaryData::knob_lowpass_png, BinaryData::knob_lowpass_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2F::~CustomLookAndFeel2F() = default;
