// The editor draws every control from these files by fixed pixel rectangles, so a file of the
// wrong size, a strip whose frames do not move, or a font that does not load shows up on screen
// as a broken window. These tests decode the files with JUCE, as the editor does.
#include "ArtworkList.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace artwork_list;

constexpr int frameCount = 64;

juce::File resource (const juce::String& relativePath)
{
    // HLD_RESOURCES_DIR is given by the build; every path in these tests is relative to it.
    return juce::File (HLD_RESOURCES_DIR).getChildFile (relativePath);
}

juce::MemoryBlock readResource (const juce::String& relativePath)
{
    juce::MemoryBlock data;
    resource (relativePath).loadFileAsData (data);
    return data;
}

juce::Image decodeImage (const juce::String& name)
{
    const auto data = readResource ("images/" + name);
    // An empty or unreadable file gives an invalid image, which the tests check with isValid.
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

// A vertical film strip read into premultiplied float RGBA, frame by frame.
class FilmStrip
{
public:
    // frames is height divided by frameHeight, rounded down, and each pixel becomes four floats
    // with colour multiplied by alpha, so a transparent pixel counts as black whatever its stored
    // colour.
    FilmStrip (const juce::Image& image, int frameHeightIn)
        : width (image.getWidth()), frameHeight (frameHeightIn), frames (image.getHeight() / frameHeightIn),
          values (static_cast<size_t> (width * image.getHeight() * 4))
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        auto* out = values.data();
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                const auto a = c.getFloatAlpha();
                *out++ = c.getFloatRed() * a;
                *out++ = c.getFloatGreen() * a;
                *out++ = c.getFloatBlue() * a;
                *out++ = a;
            }
    }

    const float* pixel (int frame, int x, int y) const
    {
        // Frames are stacked top to bottom, so frame f's row y is row f * frameHeight + y of the
        // whole strip: with width 10 and frameHeight 5, frame 2, x 3, y 1 is pixel 113, float 452.
        return values.data() + 4 * (static_cast<size_t> (frame * frameHeight + y) * static_cast<size_t> (width) + static_cast<size_t> (x));
    }

    // Frames are contiguous, so pixel (f, 0, 0) indexed by i walks the whole of frame f. Each term
    // is divided before it is added.
    std::vector<float> meanFrame() const
    {
        std::vector<float> mean (static_cast<size_t> (width * frameHeight * 4), 0.0f);
        for (int f = 0; f < frames; ++f)
            for (size_t i = 0; i < mean.size(); ++i)
                mean[i] += pixel (f, 0, 0)[i] / static_cast<float> (frames);
        return mean;
    }

    // How much each pixel of a frame departs from the average frame, keeping only the strongest
    // half: that is what moves (pointer or needle), while the lit, unchanging body drops out.
    std::vector<float> movingPart (int frame, const std::vector<float>& mean) const
    {
        // The vector constructor zero-fills, which the += below relies on.
        std::vector<float> weight (static_cast<size_t> (width * frameHeight));
        const auto* p = pixel (frame, 0, 0);
        for (size_t i = 0; i < weight.size(); ++i)
            for (size_t c = 0; c < 4; ++c)
                weight[i] += std::abs (p[4 * i + c] - mean[4 * i + c]);
        const float peak = *std::max_element (weight.begin(), weight.end());
        for (auto& w : weight)
            w = w > 0.5f * peak ? w : 0.0f;
        return weight;
    }

    juce::Point<double> centroid (const std::vector<float>& weight) const
    {
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double w = weight[static_cast<size_t> (y * width + x)];
                sum += w;
                // Each pixel counts at its centre, so a single weighted pixel at (0, 0) gives a
                // centroid of (0.5, 0.5).
                sx += w * (x + 0.5);
                sy += w * (y + 0.5);
            }
        return { sx / sum, sy / sum };
    }

    int differingPixels (int frameA, int frameB, float threshold = 0.05f) const
    {
        int count = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* a = pixel (frameA, x, y);
                const auto* b = pixel (frameB, x, y);
                float d = 0;
                for (int c = 0; c < 4; ++c)
                    d += std::abs (a[c] - b[c]);
                // A pixel differs when its four premultiplied channels change by more than the
                // threshold in total.
                count += d > threshold ? 1 : 0;
            }
        return count;
    }

    // Mean of luminance times coverage: how much light the frame gives off.
    double brightness (int frame) const
    {
        double sum = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = pixel (frame, x, y);
                // Rec. 709 luminance weights applied to premultiplied colour, so coverage is
                // already part of each term; alpha alone adds nothing.
                sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            }
        return sum / (width * frameHeight);
    }

    int width, frameHeight, frames;

private:
    std::vector<float> values;
};

double angleDifferenceDegrees (double a, double b)
{
    // Wraps the difference into -180..180, so that 355 against -5 gives 0 rather than 360.
    return std::remainder (a - b, 360.0);
}

// PNG chunk types in file order (signature skipped).
std::vector<juce::String> pngChunkTypes (const juce::MemoryBlock& png)
{
    std::vector<juce::String> types;
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    // Skips the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, so the next chunk starts 12 + length bytes further on.
    for (size_t at = 8; at + 8 <= png.getSize();)
    {
        // PNG lengths are big-endian.
        const auto length = (size_t (bytes[at]) << 24) | (size_t (bytes[at + 1]) << 16) | (size_t (bytes[at + 2]) << 8) | bytes[at + 3];
        types.emplace_back (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + at + 4), 4));
        at += 12 + length;
    }
    return types;
}

juce::Typeface::Ptr loadPresetTypeface()
{
    // Static, so the font file is read once and its bytes outlive every typeface made from them.
    static const auto data = readResource (artwork_list::presetFont);
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

TEST (ArtworkImages, EachDecodesAtItsExactSizeAsWholeFrames)
{
    for (const auto& c : images)
    {
        SCOPED_TRACE (c.file);
        const auto image = decodeImage (c.file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // The height must divide evenly into frames, or the editor's fixed rectangles would drift
        // from frame to frame.
        EXPECT_EQ (image.getHeight() % c.frames, 0);
    }
}

TEST (ArtworkImages, FolderHoldsTheShippedImagesOnly)
{
    // Whatever lies here may end up embedded: review pictures and strays must live elsewhere.
    juce::StringArray expected, found;
    for (const auto& c : images)
        expected.add (c.file);
    // Non-recursive and files only, so subfolders are not counted.
    for (const auto& entry : juce::RangedDirectoryIterator (resource ("images"), false, "*", juce::File::findFiles))
        found.add (entry.getFile().getFileName());
    // Both lists are sorted case-sensitively, so the comparison ignores directory order but not
    // letter case.
    expected.sort (false);
    found.sort (false);
    EXPECT_EQ (found.joinIntoString (" ").toStdString(), expected.joinIntoString (" ").toStdString());
}

TEST (ArtworkImages, BackgroundIsOpaqueRgbWithoutAlpha)
{
    const auto png = readResource ("images/background.png");
    // The signature (8), the IHDR length and type (8), its 13 data bytes and its CRC (4) make 33
    // bytes.
    ASSERT_GT (png.getSize(), 33u);
    const auto chunks = pngChunkTypes (png);
    ASSERT_FALSE (chunks.empty());
    EXPECT_EQ (chunks.front(), "IHDR");
    // IHDR data starts at byte 16: width and height take 8 bytes, then the bit depth, then the
    // colour type at byte 25.
    EXPECT_EQ (static_cast<const juce::uint8*> (png.getData())[25], 2) << "PNG colour type 2 is RGB without alpha";
    EXPECT_EQ (std::count (chunks.begin(), chunks.end(), "tRNS"), 0) << "no transparent colour either";

    const auto image = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int seeThrough = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            seeThrough += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ (seeThrough, 0);
}

TEST (ArtworkImages, KnobPointerTurnsClockwiseThrough270DegreesOver64Frames)
{
    for (const auto& c : knobStrips)
    {
        SCOPED_TRACE (c.file);
        const auto image = decodeImage (c.file);
        ASSERT_EQ (image.getWidth(), c.frameWidth);
        // Each knob strip must hold exactly 64 frames of its own frame height.
        ASSERT_EQ (image.getHeight(), frameCount * c.frameHeight);
        const FilmStrip strip (image, c.frameHeight);
        const auto mean = strip.meanFrame();

        for (int frame = 0; frame < frameCount; ++frame)
        {
            SCOPED_TRACE (frame);
            if (frame + 1 < frameCount)
            {
                // More than 20 differing pixels between neighbouring frames, so no two frames are
                // alike.
                EXPECT_GT (strip.differingPixels (frame, frame + 1), 20) << "no two neighbouring frames alike";
            }

            // The moving part's centre, seen from the frame's centre, clockwise from 12 o'clock.
            const auto centre = strip.centroid (strip.movingPart (frame, mean));
            const double dx = centre.x - c.frameWidth / 2.0, dy = centre.y - c.frameHeight / 2.0;
            // Image y grows downwards, so -dy points up; atan2(dx, -dy) gives 0 at 12 o'clock and
            // 90 at 3 o'clock, growing clockwise.
            const double angle = juce::radiansToDegrees (std::atan2 (dx, -dy));
            // Frame 0 expects -135 degrees (7:30) and frame 63 expects +135 (4:30), in even steps
            // of about 4.3 degrees, each allowed 10 degrees of error.
            const double expected = -135.0 + 270.0 * frame / (frameCount - 1);
            EXPECT_NEAR (angleDifferenceDegrees (angle, expected), 0.0, 10.0);
        }
    }
}

TEST (ArtworkImages, MeterNeedleSweepsFromRestToFullOver64Frames)
{
    const auto image = decodeImage ("meter.png");
    ASSERT_EQ (image.getWidth(), 398);
    ASSERT_EQ (image.getHeight(), frameCount * 276);
    const FilmStrip strip (image, 276);
    const auto mean = strip.meanFrame();

    double previousX = 0.0;
    for (int frame = 0; frame < frameCount; ++frame)
    {
        SCOPED_TRACE (frame);
        const double x = strip.centroid (strip.movingPart (frame, mean)).x;
        if (frame > 0)
        {
            EXPECT_GT (strip.differingPixels (frame - 1, frame), 20);
            // The centroid's x must grow strictly from each frame to the next.
            EXPECT_GT (x, previousX) << "the needle only ever moves right as the level rises";
        }
        previousX = x;
    }
    // Frame 0's moving part must sit in the left third of the 398-pixel width and frame 63's in
    // the right third.
    EXPECT_LT (strip.centroid (strip.movingPart (0, mean)).x, 398 / 3.0) << "frame 0 rests at the left";
    EXPECT_GT (strip.centroid (strip.movingPart (frameCount - 1, mean)).x, 398 * 2 / 3.0) << "frame 63 is full";
}

TEST (ArtworkImages, PresetButtonsShowADifferentPressedFrame)
{
    for (const auto& c : pushButtons)
    {
        SCOPED_TRACE (c.file);
        const FilmStrip strip (decodeImage (c.file), c.frameHeight);
        ASSERT_EQ (strip.frames, 2);
        ASSERT_EQ (strip.width, c.frameWidth);
        EXPECT_GT (strip.brightness (0), 0.05) << "the button is visible at rest";
        // Pressed and released must differ in more than a twentieth of the frame's pixels.
        EXPECT_GT (strip.differingPixels (0, 1), c.frameWidth * c.frameHeight / 20);
    }
}

TEST (ArtworkImages, TogglesLightUpWhenOn)
{
    for (const auto& c : toggles)
    {
        SCOPED_TRACE (c.file);
        const FilmStrip strip (decodeImage (c.file), c.frameHeight);
        ASSERT_EQ (strip.frames, 2);
        ASSERT_EQ (strip.width, c.frameWidth);
        EXPECT_GT (strip.brightness (1), 0.02) << "the off frame still shows the switch";
        // The upper frame is the on state, and it must give off at least a quarter more light than
        // the off frame.
        EXPECT_GT (strip.brightness (0), 1.25 * strip.brightness (1)) << "upper frame (on) is lit";
    }
}

TEST (PresetFont, LoadsAsTypefaceAndDrawsVisibleText)
{
    const auto typeface = loadPresetTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "DejaVu Sans Condensed");

    // The final true clears the canvas to transparent, so only drawn text has alpha.
    juce::Image canvas (juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::antiquewhite);
        g.setFont (juce::Font (typeface).withHeight (20.0f));
        // The text mixes ASCII with non-ASCII UTF-8 characters, to exercise glyphs beyond plain
        // ASCII.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("Crunch \xc3\x89t\xc3\xa9 \xc3\xb1 #2")), 0, 0, 300, 40,
                    juce::Justification::centredLeft);
    }
    int inked = 0, left = canvas.getWidth(), right = -1;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > 128)
            {
                ++inked;
                left = std::min (left, x);
                right = std::max (right, x);
            }
    EXPECT_GT (inked, 150);
    // Ink spanning over 100 pixels shows the full line was drawn, not just a first glyph.
    EXPECT_GT (right - left, 100) << "the whole line is drawn, not one glyph";
}

TEST (PresetFont, HasAnOutlineForEveryPrintableLatin1Character)
{
    const auto typeface = loadPresetTypeface();
    ASSERT_NE (typeface, nullptr);
    const juce::Font font = juce::Font (typeface).withHeight (20.0f);
    // Every character from 0x21 to 0xff, skipping those that have no outline.
    for (juce::juce_wchar c = 0x21; c <= 0xff; ++c)
    {
        if (c >= 0x7f && c <= 0xa0)
            continue; // controls and the no-break space have no ink
        if (c == 0xad)
            continue; // the soft hyphen is invisible by definition
        SCOPED_TRACE (juce::String::toHexString (static_cast<int> (c)).toStdString());
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
        // Exactly one glyph per character, so none is dropped or split.
        ASSERT_EQ (glyphs.getNumGlyphs(), 1);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.getBounds().isEmpty());
    }
}
