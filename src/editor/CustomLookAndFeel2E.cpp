/*
 * Gives the output trim knob its look: the embedded outputadj strip in 97 × 88 pixel frames.
 */
#include "CustomLookAndFeel2E.h"

#include "BinaryData.h"

CustomLookAndFeel2E::CustomLookAndFeel2E()
    : FilmStripKnobLookAndFeel (BinaryData::knob_outputadj_png, BinaryData::knob_outputadj_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2E::~CustomLookAndFeel2E() = default;
