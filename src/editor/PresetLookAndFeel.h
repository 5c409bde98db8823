#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box and its pop-up: a box with neither fill nor outline over the background, its text and
// the menu's entries in the embedded font at 20 pixels, the menu black with antique-white entries.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float fontHeight = 20.0f;

    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // Square corners for the menu and its highlighted entry.
    const float cornerSize = 0.0f;

private:
    juce::Font presetFont() const;

    void drawSeparator (juce::Graphics& g, juce::Rectangle<int> area);
    void drawSubMenuArrow (juce::Graphics& g, juce::Rectangle<int>& textArea, const juce::Rectangle<int>& area);

    // Made once from the embedded data: the same drawing as making it again for every call.
    juce::Typeface::Ptr presetTypeface;
};
