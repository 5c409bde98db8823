/*
 * Gives the output knob its look: the embedded output strip cut into 148 × 144 pixel frames.
 */
#include "CustomLookAndFeel2C.h"

#include "BinaryData.h"

CustomLookAndFeel2C::CustomLookAndFeel2C()
    : FilmStripKnobLookAndFeel (BinaryData::knob_output_png, BinaryData::knob_output_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2C::~CustomLookAndFeel2C() = default;
