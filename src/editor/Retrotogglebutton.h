#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A toggle drawn from a two-frame image over its whole area: upper frame while on, lower frame while
// off. Only the state changes the look, never the mouse.
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& buttonName);
    ~Retrotogglebutton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image frameImage;
};
