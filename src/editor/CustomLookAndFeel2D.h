#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `intrimKnob`: frames of 102 × 94 pixels.
class CustomLookAndFeel2D : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 102;
    static constexpr int frameHeight = 94;

    CustomLookAndFeel2D();
    ~CustomLookAndFeel2D() override;
};
