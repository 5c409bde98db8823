/*
 * Paints the toggle by stretching one half of frameImage, chosen by the toggle state, over the
 * whole button.
 */
#include "editor/Retrotogglebutton.h"

Retrotogglebutton::Retrotogglebutton (const juce::String& buttonName) : juce::ToggleButton (buttonName)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    // Integer half: with an odd height the last row is never drawn.
    const int half = frameImage.getHeight() / 2;
    const int sourceRow = getToggleState() ? 0 : half;
    g.drawImage (frameImage, 0, 0, getWidth(), getHeight(), 0, sourceRow, frameImage.getWidth(), half, false);
}
