/*
 * Draws a push button from a two-frame image: paintButton picks the upper half at rest or the
 * lower half while held, and stretches it over the button's top half.
 */
#include "editor/DizozEveroveSimpleButton.h"

DizozEveroveSimpleButton::DizozEveroveSimpleButton (const juce::String& buttonName) : juce::Button (buttonName)
{
}

DizozEveroveSimpleButton::~DizozEveroveSimpleButton() = default;

void DizozEveroveSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // Integer half: an image 101 rows tall gives two 50-row frames and leaves its last row unused.
    const int half = frameImage.getHeight() / 2;
    const int sourceRow = shouldDrawButtonAsDown ? half : 0;
    g.drawImage (frameImage, 0, 0, getWidth(), getHeight() / 2, 0, sourceRow, frameImage.getWidth(), half, false);
}
