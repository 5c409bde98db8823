#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `drymixKnob`: frames of 106 × 99 pixels.
class CustomLookAndFeel2B : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 106;
    static constexpr int frameHeight = 99;

    CustomLookAndFeel2B();
    ~CustomLookAndFeel2B() override;
};
