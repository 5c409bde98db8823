// The editor's parts drawn offscreen: knobs, meter, buttons and toggles are checked by which frame of
// the shipped strip their pixels show; the preset box's look by the colours it draws.
#include "EditorTestSupport.h"

#include "BinaryData.h"

using namespace editor_test;

namespace
{
// One row of the knob table: which knob of the opened editor to set, the strip it should draw
// from, the height of one frame in that strip, the value to give it and the frame the drawing must
// then match.
struct KnobFrameCase
{
    // A pointer to member, applied with .* to whichever editor the test opens, so one table serves
    // every knob without holding an editor itself.
    std::unique_ptr<juce::Slider> GuipluginAudioProcessorEditor::*knob;
    const char* strip;
    // frameShown divides the strip's height by this to count frames, and the test also uses it to
    // say where the drawing must stop.
    int frameHeight;
    double value;
    int expectedFrame;
};

// GoogleTest calls this to name a failing case by its strip and value, rather than printing the
// row's raw bytes.
void PrintTo (const KnobFrameCase& c, std::ostream* out)
{
    *out << c.strip << " at " << c.value;
}

// The rows expect 64 frames, 0 to 63. For drive, -18 is half of -36 to 0, 0.5 × 63 = 31.5, and
// frame 32 is expected. A value a hair above the start already shows frame 1, so only the start
// itself shows frame 0. Drymix's -44 is also the midpoint of -100 to 12, since 56 / 112 = 0.5, and
// it shows 32 as well.
const KnobFrameCase knobFrameCases[] = {
    { &GuipluginAudioProcessorEditor::driveKnob, "knob_drive.png", 153, -36.0, 0 },
    { &GuipluginAudioProcessorEditor::driveKnob, "knob_drive.png", 153, -35.9999, 1 }, // any value above the start
    { &GuipluginAudioProcessorEditor::driveKnob, "knob_drive.png", 153, -18.0, 32 },   // 31.5 rounds up
    { &GuipluginAudioProcessorEditor::driveKnob, "knob_drive.png", 153, 0.0, 63 },
    { &GuipluginAudioProcessorEditor::drymixKnob, "knob_drymix.png", 99, -100.0, 0 },
    { &GuipluginAudioProcessorEditor::drymixKnob, "knob_drymix.png", 99, -44.0, 32 },
    { &GuipluginAudioProcessorEditor::drymixKnob, "knob_drymix.png", 99, 12.0, 63 },
    { &GuipluginAudioProcessorEditor::outputKnob, "knob_output.png", 144, 36.0, 63 },
    { &GuipluginAudioProcessorEditor::intrimKnob, "knob_input.png", 94, -12.0, 0 },
    { &GuipluginAudioProcessorEditor::outtrimKnob, "knob_outputadj.png", 88, 0.0, 32 },
    { &GuipluginAudioProcessorEditor::lpKnob, "knob_lowpass.png", 89, 20000.0, 63 },
    { &GuipluginAudioProcessorEditor::hpKnob, "knob_highpass.png", 80, 20.0, 0 },
};

// Adds a per-case parameter to EditorTest, so each row gets a fresh processor, a fresh settings
// folder and a newly opened editor.
class KnobFrames : public EditorTest, public testing::WithParamInterface<KnobFrameCase>
{
};

// A level written to the processor's meterValue, paired with the frame of meter.png the level
// meter must then draw.
struct MeterCase
{
    float value;
    int expectedFrame;
};

// The rows expect the level times 64, rounded down and held within 0 to 63. The float just below
// 1/64 stays at frame 0 while 1/64 itself gives 1, and 0.5 gives 32. Anything from 63/64 up,
// infinity included, stops at 63, while negatives and NaN give 0.
const MeterCase meterCases[] = {
    { 0.0f, 0 },
    { -0.5f, 0 },
    { std::nextafter (1.0f / 64.0f, 0.0f), 0 },
    { 1.0f / 64.0f, 1 },
    { 0.5f, 32 },
    { 63.0f / 64.0f, 63 },
    { 1.0f, 63 },
    { 2.5f, 63 },
    { std::numeric_limits<float>::infinity(), 63 },
    { std::numeric_limits<float>::quiet_NaN(), 0 },
};

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

TEST_P (KnobFrames, ShowTheFrameOfTheirValue)
{
    const auto& c = GetParam();
    auto& window = openEditor();
    auto& knob = *(window.*c.knob);
    // The synchronous notification makes the new value take effect before the snapshot is drawn on
    // the next lines.
    knob.setValue (c.value, juce::sendNotificationSync);

    const auto strip = shippedImage (c.strip);
    // drawn leaves out the knob's scaling transform, so the pixels compare one to one with the
    // strip.
    const auto drawing = drawn (knob);
    EXPECT_EQ (frameShown (drawing, strip, c.frameHeight), c.expectedFrame);
    // Drawn at the frame's own size from the knob's top-left corner, nothing below it.
    EXPECT_TRUE (isTransparent (drawing, drawing.getBounds().withTrimmedTop (c.frameHeight)));
}

INSTANTIATE_TEST_SUITE_P (EdgeValues, KnobFrames, testing::ValuesIn (knobFrameCases));

// With knobStrip replaced by a null image, the look and feel must leave every pixel of the 162 ×
// 153 knob untouched at any value.
TEST (KnobLook, EmptyStripDrawsNothingAtAll)
{
    CustomLookAndFeel2A look;
    look.knobStrip = juce::Image();
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (-36.0, 0.0);
    knob.setValue (-10.0);
    knob.setBounds (0, 0, 162, 153);
    const auto drawing = drawn (knob);
    knob.setLookAndFeel (nullptr);
    EXPECT_TRUE (isTransparent (drawing, drawing.getBounds()));
}

// 276 is meter.png's frame height, the same as the meter's design height in the layout. All the
// cases run on one editor, each changing only the processor's level before the meter is drawn
// again.
TEST_F (EditorTest, MeterShowsTheFrameOfTheLevel)
{
    auto& window = openEditor();
    const auto strip = shippedImage ("meter.png");
    for (const auto& c : meterCases)
    {
        SCOPED_TRACE (c.value);
        processor->meterValue = c.value;
        EXPECT_EQ (frameShown (drawn (window.levelMeter), strip, 276), c.expectedFrame);
    }
}

TEST (Meter, StretchesTheFrameOverItsAreaAndStaysClearWithoutAStrip)
{
    // With three frames, 0.9 × 3 = 2.7, which gives frame 2, the blue one, if the rule from
    // meterCases holds.
    std::atomic<float> level { 0.9f };
    FilmStripComponent meter (level);
    meter.setBounds (0, 0, 8, 6);
    // With no strip set yet, the meter must draw nothing.
    EXPECT_TRUE (isTransparent (drawn (meter), meter.getLocalBounds()));

    // Three frames of 2 × 3 and a leftover row that is never shown: red, green, blue, white.
    juce::Image strip (juce::Image::ARGB, 2, 10, true);
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    for (int frame = 0; frame < 3; ++frame)
        strip.clear ({ 0, frame * 3, 2, 3 }, colours[frame]);
    strip.clear ({ 0, 9, 2, 1 }, juce::Colours::white);
    // The frame count is passed in, not worked out from the image, so the tenth row of ten sits
    // outside all three frames.
    meter.setFilmStrip (strip, 3);

    const auto drawing = drawn (meter);
    // Two opposite corners and an inner point of the 8 × 6 area are all blue, so the 2 × 3 frame
    // is stretched over the whole area. isClose allows for the rounding that scaling brings at the
    // edges.
    for (auto [x, y] : { std::pair { 0, 0 }, { 7, 5 }, { 4, 3 } })
        EXPECT_TRUE (isClose (pixel (drawing, x, y), juce::Colours::blue)) << x << ", " << y;
}

// Normal and over must both show frame 0 and only down shows frame 1. Below the first frame's
// height, the drawing must stay transparent in every state.
TEST (PresetButtons, ShowTheLowerFrameOnlyWhileHeldDownInTheirTopHalf)
{
    for (const auto& c : artwork_list::pushButtons)
    {
        SCOPED_TRACE (c.file);
        const auto image = shippedImage (c.file);
        DizozEveroveSimpleButton button ("button");
        button.frameImage = image;
        button.setBounds (0, 0, c.frameWidth, 2 * c.frameHeight); // the frame lands one to one

        const std::pair<juce::Button::ButtonState, int> states[] = {
            { juce::Button::buttonNormal, 0 }, { juce::Button::buttonOver, 0 }, { juce::Button::buttonDown, 1 } };
        for (const auto& [state, frame] : states)
        {
            button.setState (state);
            const auto drawing = drawn (button);
            EXPECT_EQ (frameShown (drawing, image, c.frameHeight), frame) << "state " << state;
            EXPECT_TRUE (isTransparent (drawing, drawing.getBounds().withTrimmedTop (c.frameHeight)));
        }
    }
}

// Bounds of exactly one frame. Six combinations per image: the toggle state alone picks the frame,
// upper when on and lower when off, and the mouse state never changes it.
TEST (Toggles, ShowTheUpperFrameWhileOnWhateverTheMouseDoes)
{
    for (const auto& c : artwork_list::toggles)
    {
        SCOPED_TRACE (c.file);
        const auto image = shippedImage (c.file);
        Retrotogglebutton toggle ("toggle");
        toggle.frameImage = image;
        toggle.setBounds (0, 0, c.frameWidth, c.frameHeight);
        for (const bool on : { true, false })
            for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
            {
                toggle.setToggleState (on, juce::dontSendNotification);
                toggle.setState (state);
                EXPECT_EQ (frameShown (drawn (toggle), image, c.frameHeight), on ? 0 : 1) << on << " " << state;
            }
    }
}

// With five rows the frame height comes out at 5 / 2 = 2 in integer division, so the lower frame
// covers rows 2 and 3 and never reaches the blue row 4.
TEST (ImageButtons, OddImageHeightNeverShowsTheLastRow)
{
    // Five rows: two red (upper), two green (lower), one blue that no frame reaches.
    juce::Image image (juce::Image::ARGB, 4, 5, true);
    image.clear ({ 0, 0, 4, 2 }, juce::Colours::red);
    image.clear ({ 0, 2, 4, 2 }, juce::Colours::lime);
    image.clear ({ 0, 4, 4, 1 }, juce::Colours::blue);

    DizozEveroveSimpleButton button ("button");
    button.frameImage = image;
    button.setBounds (0, 0, 4, 4);
    button.setState (juce::Button::buttonDown);
    auto drawing = drawn (button);
    EXPECT_EQ (pixel (drawing, 1, 0), juce::Colours::lime);
    EXPECT_EQ (pixel (drawing, 1, 1), juce::Colours::lime);
    // The 4 × 4 button draws its two-row frame at its own size and does not stretch it, so row 2
    // stays empty.
    EXPECT_EQ (pixel (drawing, 1, 2).getAlpha(), 0);

    Retrotogglebutton toggle ("toggle");
    toggle.frameImage = image;
    toggle.setBounds (0, 0, 4, 2);
    toggle.setToggleState (false, juce::dontSendNotification);
    drawing = drawn (toggle);
    // A toggle that is off draws the lower frame, which here is green as well.
    EXPECT_EQ (pixel (drawing, 0, 1), juce::Colours::lime);
}

// With no image set, neither button draws anything, but both still handle clicks.
TEST (ImageButtons, WithoutAnImageDrawNothingAndStillClick)
{
    DizozEveroveSimpleButton button ("button");
    Retrotogglebutton toggle ("toggle");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    toggle.onClick = [&] { ++clicks; };
    for (juce::Button* b : { static_cast<juce::Button*> (&button), static_cast<juce::Button*> (&toggle) })
    {
        b->setBounds (0, 0, 50, 100);
        EXPECT_TRUE (isTransparent (drawn (*b), b->getLocalBounds()));
        b->triggerClick();
    }
    // triggerClick delivers its click through the message queue, so the loop has to run before the
    // count shows both clicks.
    runMessageLoop (50);
    EXPECT_EQ (clicks, 2);
    // The toggle started off, so its one click has turned it on.
    EXPECT_TRUE (toggle.getToggleState());
}

//==============================================================================
TEST (PresetLook, ColoursFontAndSquareBlackMenu)
{
    PresetLookAndFeel look;
    // Fully transparent outline and box background; the popup menu's background colour is opaque.
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff3e4042u);

    juce::ComboBox box;
    box.setBounds (0, 0, 400, 70);
    const auto font = look.getComboBoxFont (box);
    EXPECT_EQ (font.getHeight(), 20.0f);
    EXPECT_EQ (font.getTypefaceName(), "DejaVu Sans Condensed");

    // The menu is first filled with white, so any pixel the background leaves undrawn would fail
    // the black check below. The four corners are checked to show the fill is square.
    juce::Image menu (juce::Image::ARGB, 60, 40, true);
    menu.clear (menu.getBounds(), juce::Colours::white);
    {
        juce::Graphics g (menu);
        look.drawPopupMenuBackground (g, 60, 40);
    }
    for (auto [x, y] : { std::pair { 0, 0 }, { 59, 0 }, { 0, 39 }, { 59, 39 }, { 30, 20 } })
        EXPECT_TRUE (isClose (pixel (menu, x, y), juce::Colours::black)) << x << ", " << y;
}

// Every entry is drawn highlighted; only isActive changes between the two drawings.
TEST (PresetLook, HighlightFillsTheWholeEntryButNeverAnInactiveOne)
{
    PresetLookAndFeel look;
    const juce::Rectangle<int> area (0, 0, 240, 24);
    const auto highlight = look.findColour (juce::PopupMenu::highlightedBackgroundColourId);

    const auto drawEntry = [&] (bool isActive) {
        juce::Image image (juce::Image::ARGB, 240, 24, true);
        image.clear (image.getBounds(), juce::Colours::black);
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, area, false, isActive, true, false, false, "Crunch", {}, nullptr, nullptr);
        return image;
    };

    const auto active = drawEntry (true);
    // An active entry fills its four corner pixels with the highlight colour, so the fill runs to
    // the edges with no rounded corners.
    for (auto [x, y] : { std::pair { 0, 0 }, { 239, 0 }, { 0, 23 }, { 239, 23 } })
        EXPECT_TRUE (isClose (pixel (active, x, y), highlight)) << "square corners, edge to edge";

    const auto inactive = drawEntry (false);
    // An inactive entry gets no highlight, so its corner keeps the black it was cleared to.
    EXPECT_EQ (pixel (inactive, 0, 0), juce::Colours::black);
    int antiqueWhite = 0, inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 240; ++x)
        {
            const auto c = pixel (inactive, x, y);
            antiqueWhite += c == juce::Colours::antiquewhite ? 1 : 0;
            inked += c != juce::Colours::black ? 1 : 0;
            if (c != juce::Colours::black)
            {
                EXPECT_GE (x, 40) << "the text starts after the icon column";
            }
        }
    // Pixels exactly antique white show the text drawn at full alpha. The other inked pixels come
    // from anti-aliased edges, so inked must exceed antiqueWhite.
    EXPECT_GT (antiqueWhite, 20) << "full-strength antique white, not dimmed";
    EXPECT_GT (inked, antiqueWhite);
}

TEST (PresetLook, SeparatorIsOneRowHalfWayDownFiveInFromEachSide)
{
    PresetLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    image.clear (image.getBounds(), juce::Colours::black);
    {
        juce::Graphics g (image);
        // With isSeparator true and no text, the item must draw only a line.
        look.drawPopupMenuItem (g, image.getBounds(), true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // Only row 10 of the 20-row item is inked at the centre. Columns 3 and 96 stay black, so the
    // line stops short of both sides.
    EXPECT_NE (pixel (image, 50, 10), juce::Colours::black);
    EXPECT_EQ (pixel (image, 50, 9), juce::Colours::black);
    EXPECT_EQ (pixel (image, 50, 11), juce::Colours::black);
    EXPECT_EQ (pixel (image, 3, 10), juce::Colours::black);
    EXPECT_EQ (pixel (image, 96, 10), juce::Colours::black);
}

//==============================================================================
TEST (EmbeddedResources, EveryImageAndTheFontAreTheShippedFilesByteForByte)
{
    std::vector<juce::String> files;
    for (const auto& c : artwork_list::images)
        files.push_back (juce::String ("images/") + c.file);
    files.push_back (artwork_list::presetFont);

    for (const auto& path : files)
    {
        SCOPED_TRACE (path);
        // Embedded resources are matched by bare file name, so "images/x.png" is looked up as
        // "x.png". If two resources had the same name, the loop would keep the last one.
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        const char* embedded = nullptr;
        int embeddedSize = 0;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (fileName == BinaryData::originalFilenames[i])
                embedded = BinaryData::getNamedResource (BinaryData::namedResourceList[i], embeddedSize);
        ASSERT_NE (embedded, nullptr);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (resource (path).loadFileAsData (onDisk));
        // The comparison covers both the size and every byte.
        EXPECT_EQ (juce::MemoryBlock (embedded, static_cast<size_t> (embeddedSize)), onDisk);
    }
}
