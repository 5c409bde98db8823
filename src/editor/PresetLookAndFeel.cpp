/*
 * Gives the preset box and its pop-up one typeface, built once in the constructor. Each menu entry
 * is drawn by carving a single rectangle in turn: icon or tick column on the left, an optional
 * sub-menu arrow on the right, a right margin, then the text and any shortcut in what remains.
 */
#include "editor/PresetLookAndFeel.h"

#include "BinaryData.h"

namespace
{
// Pixel sizes of an entry's layout; arrowSize is a fraction of the menu font's ascent.
constexpr int iconColumnWidth = 40;
constexpr int iconGap = 20;
constexpr int rightMargin = 20;
constexpr float arrowSize = 0.35f;
} // namespace

PresetLookAndFeel::PresetLookAndFeel()
    : presetTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::DejaVuSansCondensedLatin1_ttf,
                                                               BinaryData::DejaVuSansCondensedLatin1_ttfSize))
{
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    // drawPopupMenuBackground below fills black whatever this colour is.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff3e4042));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

juce::Font PresetLookAndFeel::presetFont() const
{
    // A new Font on each call from the shared typeface, so the shortcut's smaller height never
    // reaches other callers.
    juce::Font font (presetTypeface);
    font.setHeight (fontHeight);
    return font;
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return presetFont();
}

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    // With cornerSize at 0 this is a plain black rectangle over the whole menu.
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), cornerSize);
}

void PresetLookAndFeel::drawSeparator (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto r = area.reduced (5, 0);
    // Puts a 1-pixel line near the middle, inset 5 pixels per side: height 9 drops roundToInt
    // (4.0) = 4 rows, so the line is row 4 of 0–8.
    r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c)));
    g.fillRoundedRectangle (r.removeFromTop (1).toFloat(), 1.0f);
}

void PresetLookAndFeel::drawSubMenuArrow (juce::Graphics& g, juce::Rectangle<int>& textArea, const juce::Rectangle<int>& area)
{
    const auto ascent = getPopupMenuFont().getAscent();
    // textArea is a reference, so the ascent-wide strip taken here stays off the text; ascent 20
    // gives a 20-pixel strip and an arrow 7 wide and 14 tall, centred on the entry.
    const auto x = static_cast<float> (textArea.removeFromRight (static_cast<int> (ascent)).getX());
    const auto halfHeight = static_cast<float> (area.getY() + area.getHeight() / 2);

    juce::Path arrow;
    arrow.startNewSubPath (x, halfHeight - ascent * arrowSize);
    arrow.lineTo (x + ascent * arrowSize, halfHeight);
    arrow.lineTo (x, halfHeight + ascent * arrowSize);
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }

    // An inactive entry is never highlighted, but it is not dimmed either.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (area.toFloat(), cornerSize);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colours::antiquewhite);
    }

    // The colour chosen above also draws the tick, text and shortcut.
    const auto font = presetFont();
    g.setFont (font);

    auto r = area;
    // The column is reserved even without an icon; an icon adds the 20-pixel gap. A 200-pixel
    // entry with an icon leaves 200 − 40 − 20 − 20 = 120 pixels for text.
    const auto iconArea = r.removeFromLeft (juce::jmin (iconColumnWidth, area.getWidth()));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.55f);
        r.removeFromLeft (iconGap);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.toFloat(), true));
    }

    if (hasSubMenu)
        drawSubMenuArrow (g, r, area);

    r.removeFromRight (rightMargin);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // 15 pixels high, drawn right-aligned in the same area as the text.
        shortcutFont.setHeight (fontHeight * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}
