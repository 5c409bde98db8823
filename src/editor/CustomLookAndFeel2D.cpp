/*
 * Gives the input trim knob its look: the embedded input strip in 102 × 94 pixel frames.
 */
#include "CustomLookAndFeel2D.h"

#include "BinaryData.h"

CustomLookAndFeel2D::CustomLookAndFeel2D()
    : FilmStripKnobLookAndFeel (BinaryData::knob_input_png, BinaryData::knob_input_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2D::~CustomLookAndFeel2D() = default;
