#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knobs' common look: a rotary slider drawn as one frame of a 64-frame vertical strip, chosen
// from the slider's value. Each knob's class gives its own strip and frame size.
class FilmStripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int numFrames = 64;

    ~FilmStripKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Frame 0 only at the very start of the range: any value above it shows frame 1 at least.
    static int frameForValue (double value, double start, double end);

    int getFrameWidth() const { return frameWidthPixels; }
    int getFrameHeight() const { return frameHeightPixels; }

    juce::Image knobStrip;

protected:
    FilmStripKnobLookAndFeel (const void* pngData, int pngSize, int frameWidthIn, int frameHeightIn);

private:
    const int frameWidthPixels;
    const int frameHeightPixels;
};
