#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `driveKnob`: frames of 162 × 153 pixels.
class CustomLookAndFeel2A : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 162;
    static constexpr int frameHeight = 153;

    CustomLookAndFeel2A();
    ~CustomLookAndFeel2A() override;
};
