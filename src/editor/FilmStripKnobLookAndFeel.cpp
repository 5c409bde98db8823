/*
 * Draws a rotary slider as one frame of a vertical strip held in knobStrip. The frame is chosen
 * from the slider's value against its range by frameForValue, and is drawn at its own pixel size
 * at the slider's origin.
 */
#include "editor/FilmStripKnobLookAndFeel.h"

#include <cmath>

FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel (const void* pngData, int pngSize, int frameWidthIn, int frameHeightIn)
    : frameWidthPixels (frameWidthIn), frameHeightPixels (frameHeightIn)
{
    // Through the image cache, so looks built on the same embedded data can share one decoded
    // image; an unreadable image leaves knobStrip invalid and the knob undrawn.
    knobStrip = juce::ImageCache::getFromMemory (pngData, pngSize);
}

FilmStripKnobLookAndFeel::~FilmStripKnobLookAndFeel() = default;

int FilmStripKnobLookAndFeel::frameForValue (double value, double start, double end)
{
    // No knob has an empty range; should one ever, it rests on its first frame.
    if (! (end > start))
        return 0;
    const double proportion = (value - start) / (end - start);
    // Rounding up over 63 steps: a proportion of 0.01 gives 0.63, so frame 1; 0.5 gives 31.5, so
    // frame 32; the full range gives frame 63.
    return static_cast<int> (std::ceil (proportion * (numFrames - 1)));
}

void FilmStripKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float, float, float,
                                                 juce::Slider& slider)
{
    if (! knobStrip.isValid())
        return;

    const int frame = frameForValue (slider.getValue(), slider.getMinimum(), slider.getMaximum());
    // The width and height given by the slider are ignored: the frame is drawn one to one at its
    // native size.
    g.drawImage (knobStrip, x, y, frameWidthPixels, frameHeightPixels, 0, frame * frameHeightPixels, frameWidthPixels,
                 frameHeightPixels, false);
}
