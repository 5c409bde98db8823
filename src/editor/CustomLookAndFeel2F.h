#pragma once

#include "FilmStripKnobLookAndFeel.h"

// The look of `lpKnob`: frames of 92 × 89 pixels.
class CustomLookAndFeel2F : public FilmStripKnobLookAndFeel
{
public:
    static constexpr int frameWidth = 92;
    static constexpr int frameHeight = 89;

    CustomLookAndFeel2F();
    ~CustomLookAndFeel2F() override;
};
