#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A push button drawn from a two-frame image: upper frame at rest, lower frame while held down. The
// frame fills the top half of the button; the bottom half draws nothing but still takes clicks.
class DizozEveroveSimpleButton : public juce::Button
{
public:
    explicit DizozEveroveSimpleButton (const juce::String& buttonName);
    ~DizozEveroveSimpleButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image frameImage;
};
