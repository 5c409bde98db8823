#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

// Shows a float that another thread keeps up to date as one frame of a vertical film strip, stretched
// over the whole component, and repaints itself from its timer.
class FilmStripComponent : public juce::Component, public juce::Timer
{
public:
    explicit FilmStripComponent (std::atomic<float>& value);
    ~FilmStripComponent() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    void setFilmStrip (const juce::Image& strip, std::uint64_t frames);

    // Frame k for values from k / frames up to (k + 1) / frames; the last frame for everything above,
    // frame 0 for everything below and for a value that is not a number.
    static int frameForValue (float value, std::uint64_t frames);

private:
    std::atomic<float>& watchedValue;
    juce::Image filmStrip;
    std::uint64_t numFrames = 1;
    const float alpha = 1.0f; // the frame is drawn opaque

    JUCE_DECLARE_NON_COPYABLE (FilmStripComponent)
};
