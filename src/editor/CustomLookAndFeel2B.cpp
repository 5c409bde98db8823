/*
 * Gives the drymix knob its look: the embedded drymix strip cut into 106 × 99 pixel frames.
 */
#include "CustomLookAndFeel2B.h"

#include "BinaryData.h"

CustomLookAndFeel2B::CustomLookAndFeel2B()
    : FilmStripKnobLookAndFeel (BinaryData::knob_drymix_png, BinaryData::knob_drymix_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2B::~CustomLookAndFeel2B() = default;
