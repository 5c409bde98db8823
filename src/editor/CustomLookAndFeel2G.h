#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `hpKnob`: frames of 86 × 80 pixels.
class CustomLookAndFeel2G : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 86;
    static constexpr int frameHeight = 80;

    CustomLookAndFeel2G();
    ~CustomLookAndFeel2G() override;
};
