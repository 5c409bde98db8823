#pragma once

// Shared pieces of the editor tests: a processor with its editor opened as a host opens it, the
// settings file the editor writes (in the test's own folder), the shipped images read from disk, and
// which frame of a strip a drawing shows.

#include "ArtworkList.h"
#include "editor/GuipluginAudioProcessorEditor.h"
#include "PluginTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace editor_test
{
using plugin_test::parameterValue;
using plugin_test::runMessageLoop;
using plugin_test::setParameter;

inline juce::File resource (const juce::String& relativePath)
{
    return juce::File (HLD_RESOURCES_DIR).getChildFile (relativePath);
}

inline juce::Image shippedImage (const juce::String& name)
{
    juce::MemoryBlock data;
    resource ("images/" + name).loadFileAsData (data);
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize()).convertedToFormat (juce::Image::ARGB);
}

// Where the editor keeps "sizeRatio" in tests (TestMain points the settings folder into the test's HOME).
inline juce::File settingsFile()
{
    return GuipluginAudioProcessorEditor::windowSettingsOptions().getDefaultFile();
}

inline void writeStoredRatio (const juce::String& text)
{
    auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "sizeRatio");
    value->setAttribute ("val", text);
    ASSERT_TRUE (root.writeTo (file));
}

// The ratio on disk, or NaN when the file or the key is missing.
inline double storedRatioOnDisk()
{
    const auto xml = juce::parseXML (settingsFile());
    if (xml == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "sizeRatio")
            return value->getDoubleAttribute ("val");
    return std::numeric_limits<double>::quiet_NaN();
}

// A fresh Documents folder and no settings file: every test starts as a first installation.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin_test::clearDocuments();
        settingsFile().deleteFile();
        processor = std::make_unique<GuipluginAudioProcessor>();
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
    }

    GuipluginAudioProcessorEditor& openEditor()
    {
        closeEditor();
        // As a host does: through createEditorIfNeeded, so the processor knows its active editor.
        auto* created = processor->createEditorIfNeeded();
        openedEditor.reset (dynamic_cast<GuipluginAudioProcessorEditor*> (created));
        EXPECT_NE (openedEditor, nullptr);
        openedEditor->setVisible (true); // hit testing, like a host's window, needs it shown
        return *openedEditor;
    }

    void closeEditor()
    {
        if (openedEditor == nullptr)
            return;
        processor->editorBeingDeleted (openedEditor.get());
        openedEditor.reset();
    }

    std::unique_ptr<GuipluginAudioProcessor> processor;
    std::unique_ptr<GuipluginAudioProcessorEditor> openedEditor;
};

// The component drawn on its own, in its own coordinates (its transform left out).
inline juce::Image drawn (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f).convertedToFormat (juce::Image::ARGB);
}

// Largest channel difference between a drawn area at (0, 0) and a frame of a strip.
inline int frameDifference (const juce::Image& drawing, const juce::Image& strip, int frame, int frameHeight)
{
    int largest = 0;
    const int width = juce::jmin (drawing.getWidth(), strip.getWidth());
    const int height = juce::jmin (drawing.getHeight(), frameHeight);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto a = drawing.getPixelAt (x, y);
            const auto b = strip.getPixelAt (x, frame * frameHeight + y);
            largest = std::max ({ largest, std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                  std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
        }
    return largest;
}

// The frame of the strip that the drawing shows (exactly, to within rounding), or -1 for none.
inline int frameShown (const juce::Image& drawing, const juce::Image& strip, int frameHeight)
{
    for (int frame = 0; frame < strip.getHeight() / frameHeight; ++frame)
        if (frameDifference (drawing, strip, frame, frameHeight) <= 1)
            return frame;
    return -1;
}

// Equal to within the rounding that drawing at the edges of an area brings.
inline bool isClose (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) })
           <= tolerance;
}

inline bool isTransparent (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace editor_test
