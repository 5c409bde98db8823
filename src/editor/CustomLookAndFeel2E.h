#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `outtrimKnob`: frames of 97 × 88 pixels.
class CustomLookAndFeel2E : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 97;
    static constexpr int frameHeight = 88;

    CustomLookAndFeel2E();
    ~CustomLookAndFeel2E() override;
};
