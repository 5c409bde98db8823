// The window's layout: every child at its rectangle of the design space, all under the one scale of the
// window, inside the window at every size it can take; what lies on top of what and so takes the clicks;
// the background; and the knobs' parameter bindings.
#include "EditorTestSupport.h"
#include "processor/ParameterIDs.h"

using namespace editor_test;

namespace
{
using Editor = GuipluginAudioProcessorEditor;

constexpr int designWidth = 1413;
constexpr int designHeight = 610;

struct Placement
{
    const char* name;
    juce::Component& (*child) (Editor&);
    juce::Rectangle<int> design;
};

// The layout table of the design space, its rows in the order the children lie from bottom to top.
const Placement layout[] = {
    { "driveKnob", [] (Editor& e) -> juce::Component& { return *e.driveKnob; }, { 283, 294, 162, 153 } },
    { "outputKnob", [] (Editor& e) -> juce::Component& { return *e.outputKnob; }, { 967, 295, 148, 144 } },
    { "intrimKnob", [] (Editor& e) -> juce::Component& { return *e.intrimKnob; }, { 529, 386, 102, 94 } },
    { "outtrimKnob", [] (Editor& e) -> juce::Component& { return *e.outtrimKnob; }, { 659, 388, 97, 98 } },
    { "drymixKnob", [] (Editor& e) -> juce::Component& { return *e.drymixKnob; }, { 772, 386, 106, 99 } },
    { "lpKnob", [] (Editor& e) -> juce::Component& { return *e.lpKnob; }, { 1261, 473, 92, 89 } },
    { "hpKnob", [] (Editor& e) -> juce::Component& { return *e.hpKnob; }, { 1156, 478, 86, 80 } },
    { "presetBox", [] (Editor& e) -> juce::Component& { return e.presetBox; }, { 427, 3, 400, 70 } },
    { "saveButton", [] (Editor& e) -> juce::Component& { return e.saveButton; }, { 982, 10, 50, 100 } },
    { "deleteButton", [] (Editor& e) -> juce::Component& { return e.deleteButton; }, { 1035, 10, 50, 100 } },
    { "previousButton", [] (Editor& e) -> juce::Component& { return e.previousButton; }, { 868, 10, 50, 100 } },
    { "nextButton", [] (Editor& e) -> juce::Component& { return e.nextButton; }, { 908, 10, 50, 100 } },
    { "levelMeter", [] (Editor& e) -> juce::Component& { return e.levelMeter; }, { 496, 95, 398, 276 } },
    { "linkOnOfFButton", [] (Editor& e) -> juce::Component& { return e.linkOnOfFButton; }, { 1190, 325, 37, 24 } },
    { "boostButton", [] (Editor& e) -> juce::Component& { return e.boostButton; }, { 76, 122, 124, 153 } },
    { "ultraButton", [] (Editor& e) -> juce::Component& { return e.ultraButton; }, { 1257, 282, 90, 91 } },
    { "powerButton", [] (Editor& e) -> juce::Component& { return e.powerButton; }, { 100, 417, 115, 114 } },
};

// The rules of the layout at the editor's present size: each child keeps its design rectangle as its
// bounds, every child carries the same transform, the window's width over the design width (in single
// precision, the height taking no part), and so shows whole inside the window.
void expectLaidOutAtCurrentSize (Editor& editor)
{
    const auto scale = juce::AffineTransform::scale (static_cast<float> (editor.getWidth()) / designWidth);
    for (const auto& p : layout)
    {
        SCOPED_TRACE (p.name);
        auto& child = p.child (editor);
        EXPECT_EQ (child.getBounds(), p.design);
        EXPECT_EQ (child.getTransform(), scale);
        EXPECT_TRUE (editor.getLocalBounds().contains (child.getBoundsInParent()))
            << child.getBoundsInParent().toString() << " in a window of " << editor.getLocalBounds().toString();
    }
}

const Placement& placementOf (const char* name)
{
    for (const auto& p : layout)
        if (juce::String (name) == p.name)
            return p;
    throw std::logic_error ("no such child");
}

struct RatioCase
{
    const char* stored;
    int width, height;
};

class LayoutAtRatio : public EditorTest, public testing::WithParamInterface<RatioCase>
{
};

juce::Point<int> inWindow (juce::Point<int> design, const Editor& editor)
{
    const float scale = static_cast<float> (editor.getWidth()) / designWidth;
    return (design.toFloat() * scale).roundToInt();
}

void clickWithMouse (Editor& editor, juce::Component& target, juce::Point<int> windowPoint)
{
    const auto local = target.getLocalPoint (&editor, windowPoint.toFloat());
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down (juce::Desktop::getInstance().getMainMouseSource(), local,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &target, &target, now, local, now, 1, false);
    target.mouseDown (down);
    target.mouseUp (down.withNewPosition (local));
}
} // namespace

TEST_P (LayoutAtRatio, TheStoredRatioSizesTheWindowAndTheLayoutFollows)
{
    const auto& c = GetParam();
    writeStoredRatio (c.stored);
    auto& editor = openEditor();
    ASSERT_EQ (editor.getWidth(), c.width);
    ASSERT_EQ (editor.getHeight(), c.height);
    expectLaidOutAtCurrentSize (editor);
}

INSTANTIATE_TEST_SUITE_P (StoredRatios, LayoutAtRatio,
                          testing::Values (RatioCase { "0.35", 494, 213 }, RatioCase { "0.5", 706, 305 },
                                           RatioCase { "1.0", 1413, 610 }));

// Every width the window can take, from the smallest to the design size, as a host resizing it would
// set it: at each the whole layout holds.
TEST_F (EditorTest, EveryChildStaysInsideTheWindowAtEveryWidth)
{
    auto& editor = openEditor();
    for (int width = 353; width <= designWidth; ++width)
    {
        SCOPED_TRACE (width);
        editor.setSize (width, width * designHeight / designWidth);
        expectLaidOutAtCurrentSize (editor);
        if (HasFailure())
            break; // one width's failures tell the story
    }
}

TEST_F (EditorTest, ChildrenLieInTheirOrderWithModelKnobNeverShown)
{
    auto& editor = openEditor();
    std::vector<juce::Component*> expected;
    for (const auto& p : layout)
        expected.push_back (&p.child (editor));

    std::vector<juce::Component*> found;
    for (auto* child : editor.getChildren())
        if (std::find (expected.begin(), expected.end(), child) != expected.end())
            found.push_back (child);
    EXPECT_EQ (found, expected);
    for (auto* child : expected)
        EXPECT_TRUE (child->isVisible());
    // Above them all, the framework's resizing corner.
    ASSERT_FALSE (editor.getChildren().isEmpty());
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor.getChildren().getLast()), nullptr);
    EXPECT_EQ (editor.modelKnob->getParentComponent(), nullptr);

    // A host change of the Model parameter reaches the hidden knob and nothing on screen.
    const auto before = editor.createComponentSnapshot (editor.getLocalBounds());
    setParameter (*processor, ID::modelKnob, 3.0f);
    EXPECT_EQ (editor.modelKnob->getValue(), 3.0);
    const auto after = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (frameDifference (before, after, 0, before.getHeight()), 0);
}

TEST_F (EditorTest, OverlapsSendClicksToTheChildOnTop)
{
    for (const char* stored : { "1.0", "0.5" })
    {
        SCOPED_TRACE (stored);
        writeStoredRatio (stored);
        auto& editor = openEditor();

        const std::pair<juce::Point<int>, const char*> hits[] = {
            { { 912, 30 }, "nextButton" },      // Previous and Next overlap at 908 to 917: Next is on top
            { { 916, 60 }, "nextButton" },
            { { 900, 30 }, "previousButton" },
            { { 880, 100 }, "levelMeter" },     // the meter lies over Previous's lower corner
            { { 875, 60 }, "previousButton" },
            { { 1000, 95 }, "saveButton" },     // the lower half draws nothing but takes clicks
            { { 1050, 30 }, "deleteButton" },
            { { 1200, 335 }, "linkOnOfFButton" },
            { { 300, 300 }, "driveKnob" },
        };
        for (const auto& [design, name] : hits)
            EXPECT_EQ (editor.getComponentAt (inWindow (design, editor)), &placementOf (name).child (editor))
                << name << " at " << design.toString();
    }
}

TEST_F (EditorTest, MouseClicksAtTheOverlapsReachNextAndTheMeter)
{
    auto& editor = openEditor();
    ASSERT_GT (editor.presetBox.getNumItems(), 0) << "the Default preset is listed";

    processor->fadeBlocksRemaining = 0;
    const auto onMeter = inWindow ({ 880, 100 }, editor);
    clickWithMouse (editor, *editor.getComponentAt (onMeter), onMeter);
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), 0) << "the meter does nothing with a click";

    const auto onOverlap = inWindow ({ 912, 30 }, editor);
    auto* target = editor.getComponentAt (onOverlap);
    ASSERT_EQ (target, &editor.nextButton);
    clickWithMouse (editor, *target, onOverlap);
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), 15) << "Next ran";
}

TEST_F (EditorTest, PaintsTheWholeBackgroundAndNothingElse)
{
    writeStoredRatio ("1.0");
    auto& editor = openEditor();
    juce::Image painted (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (painted);
        editor.paint (g);
    }
    EXPECT_EQ (frameDifference (painted, shippedImage ("background.png"), 0, designHeight), 0);
}

TEST_F (EditorTest, KnobsReturnToTheirParameterDefaultAndShowTheirUnits)
{
    struct KnobCase
    {
        std::unique_ptr<juce::Slider> Editor::*knob;
        double defaultValue;
        const char* suffix;
    };
    const KnobCase knobs[] = {
        { &Editor::driveKnob, -36.0, "" },    { &Editor::outputKnob, 36.0, "" },  { &Editor::intrimKnob, 0.0, " dB" },
        { &Editor::outtrimKnob, 0.0, " dB" }, { &Editor::drymixKnob, -100.0, " dB" }, { &Editor::lpKnob, 20000.0, " Hz" },
        { &Editor::hpKnob, 20.0, " Hz" },
    };

    auto& editor = openEditor();
    for (const auto& k : knobs)
    {
        auto& knob = *(editor.*k.knob);
        SCOPED_TRACE (knob.getName());
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob.getDoubleClickReturnValue(), k.defaultValue, 1e-9);
        EXPECT_EQ (knob.getTextValueSuffix(), k.suffix);
    }
}

// sliderAttachments holds the knobs' attachments in this order, each binding its own knob to its own
// parameter: a knob follows its parameter until the attachment in its slot is dropped.
TEST_F (EditorTest, EachSliderAttachmentSlotBindsItsKnobToItsParameter)
{
    const std::pair<std::unique_ptr<juce::Slider> Editor::*, const char*> slots[] = {
        { &Editor::outputKnob, ID::outputKnob }, { &Editor::driveKnob, ID::driveKnob },
        { &Editor::intrimKnob, ID::intrimKnob }, { &Editor::outtrimKnob, ID::outtrimKnob },
        { &Editor::drymixKnob, ID::drymixKnob }, { &Editor::modelKnob, ID::modelKnob },
        { &Editor::lpKnob, ID::lpKnob },         { &Editor::hpKnob, ID::hpKnob },
    };

    auto& editor = openEditor();
    ASSERT_EQ (editor.sliderAttachments.size(), std::size (slots));
    for (size_t slot = 0; slot < std::size (slots); ++slot)
    {
        const auto& [knobMember, id] = slots[slot];
        SCOPED_TRACE (id);
        auto& knob = *(editor.*knobMember);
        auto* parameter = processor->apvts->getParameter (id);
        ASSERT_NE (parameter, nullptr);

        parameter->setValueNotifyingHost (0.25f);
        const double followed = parameter->convertFrom0to1 (0.25f);
        EXPECT_NEAR (knob.getValue(), followed, 1e-3);

        editor.sliderAttachments[slot].reset();
        parameter->setValueNotifyingHost (0.75f);
        EXPECT_NEAR (knob.getValue(), followed, 1e-3) << "still attached after its slot was emptied";
    }
}
