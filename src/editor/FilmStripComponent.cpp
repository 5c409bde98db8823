/*
 * Shows an atomic float written elsewhere as one frame of a vertical strip. setFilmStrip fixes the
 * strip and frame count, the timer calls repaint, and paint reads the value fresh each time and
 * draws the matching frame stretched over the component.
 */
#include "editor/FilmStripComponent.h"

FilmStripComponent::FilmStripComponent (std::atomic<float>& value) : watchedValue (value)
{
}

FilmStripComponent::~FilmStripComponent() = default;

void FilmStripComponent::setFilmStrip (const juce::Image& strip, std::uint64_t frames)
{
    filmStrip = strip;
    // At least one frame, so paint never divides by zero and frames - 1 never wraps below zero.
    numFrames = juce::jmax<std::uint64_t> (1, frames);
}

int FilmStripComponent::frameForValue (float value, std::uint64_t frames)
{
    const auto count = static_cast<float> (frames);
    // Written so that NaN fails the first test and infinity the second: neither may reach the conversion.
    if (! (value > 0.0f))
        return 0;
    const float scaled = value * count;
    if (! (scaled < count))
        return static_cast<int> (frames - 1);
    // With 64 frames: 0.5 gives 32 and 0.999 gives 63, while 1.0 fails the test above and also
    // gives 63.
    return juce::jmin (static_cast<int> (scaled), static_cast<int> (frames - 1));
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid())
        return;

    const int frame = frameForValue (watchedValue.load(), numFrames);
    // Integer division: a strip whose height is not a multiple of the count leaves its last rows
    // undrawn.
    const int frameHeight = filmStrip.getHeight() / static_cast<int> (numFrames);
    g.setOpacity (alpha);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, filmStrip.getWidth(), frameHeight, false);
}

void FilmStripComponent::timerCallback()
{
    repaint();
}
