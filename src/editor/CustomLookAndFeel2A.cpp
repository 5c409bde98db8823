/*
 * Gives the drive knob its look: the embedded drive strip cut into 162 × 153 pixel frames.
 */
#include "CustomLookAndFeel2A.h"

#include "BinaryData.h"

CustomLookAndFeel2A::CustomLookAndFeel2A()
    : FilmStripKnobLookAndFeel (BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize, frameWidth, frameHeight)
{
}

CustomLookAndFeel2A::~CustomLookAndFeel2A() = default;
