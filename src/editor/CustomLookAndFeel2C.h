#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `outputKnob`: frames of 148 × 144 pixels.
class CustomLookAndFeel2C : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 148;
    static constexpr int frameHeight = 144;

    CustomLookAndFeel2C();
    ~CustomLookAndFeel2C() override;
};
