/*
 * Gives the high-pass knob its look: the embedded highpass strip cut into 86 × 80 pixel frames.
 */
#include "CustomLookAndFeel2G.h"

#include "BinaryData.h"

CustomLookAndFeel2G::CustomLookAndFeel2G()
    : FilmStripKnobLookAndFeel (BinaryData::knob_highpass_png, BinaryData::knob_highpass_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2G::~CustomLookAndFeel2G() = default;
