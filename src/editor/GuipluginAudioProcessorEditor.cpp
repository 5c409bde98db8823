/*
 * Builds the plugin window and ties it to the processor. The constructor creates the knobs, preset
 * buttons, level meter and toggles, binds them to the processor's parameters, and only then hooks
 * up Drive and sizes the window; that order keeps first updates from moving Output or fading the
 * sound. resized keeps every child at fixed design-pixel bounds and scales them all with one
 * transform, while the window's scale is stored in a settings file. Button handlers pass preset
 * actions to the preset box and ask the processor for fades of a given number of blocks.
 */
#include "editor/GuipluginAudioProcessorEditor.h"

#include "BinaryData.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace
{
// Frames in the embedded meter strip, passed to the level meter.
constexpr int meterFrames = 64;
// The meter repaints every 5 ms, about 200 times a second.
constexpr int meterRepaintMs = 5;
// Block counts handed to requestFade for a preset step, a toggle switch and Drive reaching its
// bottom.
constexpr int fadeBlocksOnPresetStep = 15;
constexpr int fadeBlocksOnSwitch = 5;
constexpr int fadeBlocksAtDriveBottom = 30;
// Compared with ==, so a fade is requested only when Drive sits exactly at -36.
constexpr double driveBottom = -36.0;
const char* const sizeRatioKey = "sizeRatio";
// Environment variable that may name an absolute folder for the window settings.
const char* const settingsFolderVariable = "HLD720_SETTINGS_FOLDER";

// A ratio stored from a width falls a hair short of it in single precision; without this the window
// would reopen a pixel narrower each time.
constexpr double sizeRoundingAllowance = 1.0e-3;

// Returns an invalid image when the data cannot be decoded; repeated calls with the same data may
// share the cached image.
juce::Image embeddedImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// stat does not open the file, so it never waits on a FIFO.
bool isRegularFileOrMissing (const juce::File& file)
{
    // stat follows links, so a link to a FIFO counts as a FIFO.
    struct stat info {};
    // Missing counts as readable; any other stat failure, such as no permission, counts as unsafe.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode);
}

using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

// A preset button or a toggle: its image, drawn in two frames, and what a click does.
struct ImageButtonRow
{
    // Holds references, so a const row in a loop can still set the button's image and click
    // handler.
    template <typename ImageButton>
    ImageButtonRow (ImageButton& b, const char* imageData, int imageDataSize, std::function<void()> onClick)
        : button (b),
          frameImage (b.frameImage),
          image (imageData),
          imageSize (imageDataSize),
          handler (std::move (onClick))
    {
    }

    juce::Button& button;
    juce::Image& frameImage;
    const char* image;
    int imageSize;
    std::function<void()> handler;
};
} // namespace

// The steps below run in a fixed order; see the comments on each for why.
GuipluginAudioProcessorEditor::GuipluginAudioProcessorEditor (GuipluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      backgroundImage (embeddedImage (BinaryData::background_png, BinaryData::background_pngSize)),
      audioProcessor (p),
      presetBox (*p.presetManager),
      levelMeter (p.meterValue)
{
    // Knobs must exist before attachToParameters binds them and before setSize triggers resized,
    // which places them.
    makeKnobs();

    addAndMakeVisible (presetBox);
    presetBox.setLookAndFeel (&presetLookAndFeel);

    // Toggles are set on before their attachments exist, so the attachments switch off exactly
    // those whose parameters are off.
    setUpPresetButtons();
    setUpLevelMeter();
    setUpToggles();
    attachToParameters();

    // Only now: the attachments' first updates above must not move Output or request a fade.
    driveKnob->onValueChange = [this] { driveChanged(); };

    // Last, because setSize calls resized, which dereferences every knob and child set up above.
    setUpWindowSize();
    // From here on, toggle handlers may request fades.
    isOpening = false;
}

GuipluginAudioProcessorEditor::~GuipluginAudioProcessorEditor()
{
    // The box outlives its look among the members, so it lets go of it first.
    presetBox.setLookAndFeel (nullptr);
}

//==============================================================================
std::array<GuipluginAudioProcessorEditor::KnobRow, 8> GuipluginAudioProcessorEditor::knobRows()
{
    // Each row binds a knob to its parameter, look, popup suffix, design bounds, attachment slot
    // and attachment turn. Slot and turn differ: outputKnob uses slot 0 with turn 0 and is
    // attached before driveKnob, which uses slot 1 with turn 1. A row with no look is never shown
    // or placed.
    return { {
        { driveKnob, ID::driveKnob, &customLookAndFeel2A, nullptr, { 283, 294, 162, 153 }, sliderAttachments[1], 1 },
        { outputKnob, ID::outputKnob, &customLookAndFeel2C, nullptr, { 967, 295, 148, 144 }, sliderAttachments[0], 0 },
        { intrimKnob, ID::intrimKnob, &customLookAndFeel2D, " dB", { 529, 386, 102, 94 }, sliderAttachments[2], 2 },
        { outtrimKnob, ID::outtrimKnob, &customLookAndFeel2E, " dB", { 659, 388, 97, 98 }, sliderAttachments[3], 3 },
        { drymixKnob, ID::drymixKnob, &customLookAndFeel2B, " dB", { 772, 386, 106, 99 }, sliderAttachments[4], 4 },
        { lpKnob, ID::lpKnob, &customLookAndFeel2F, " Hz", { 1261, 473, 92, 89 }, sliderAttachments[6], 5 },
        { hpKnob, ID::hpKnob, &customLookAndFeel2G, " Hz", { 1156, 478, 86, 80 }, sliderAttachments[7], 6 },
        { modelKnob, ID::modelKnob, nullptr, nullptr, {}, sliderAttachments[5], 7 },
    } };
}

void GuipluginAudioProcessorEditor::makeKnobs()
{
    for (const auto& k : knobRows())
    {
        // The slider is named after its parameter ID.
        k.knob = std::make_unique<juce::Slider> (k.parameterId);
        if (k.look == nullptr)
            continue; // bound to its parameter for hosts and presets, never shown

        auto& knob = *k.knob;
        addAndMakeVisible (knob);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setLookAndFeel (k.look);
        if (k.suffix != nullptr)
        {
            // Shows the value bubble while dragging, inside the editor, and hides it 2000 ms after
            // the last change.
            knob.setPopupDisplayEnabled (true, false, this, 2000);
            knob.setTextValueSuffix (k.suffix);
        }
    }
}

void GuipluginAudioProcessorEditor::setUpPresetButtons()
{
    const ImageButtonRow buttons[] = {
        { saveButton, BinaryData::button_save_png, BinaryData::button_save_pngSize, [this] { savePreset(); } },
        { deleteButton, BinaryData::button_delete_png, BinaryData::button_delete_pngSize,
          [this] { deleteSelectedPreset(); } },
        { previousButton, BinaryData::button_previous_png, BinaryData::button_previous_pngSize,
          [this] { selectPreviousPreset(); } },
        { nextButton, BinaryData::button_next_png, BinaryData::button_next_pngSize, [this] { selectNextPreset(); } },
    };

    for (const auto& b : buttons)
    {
        // Writes the button's own frameImage through the row's reference.
        b.frameImage = embeddedImage (b.image, b.imageSize);
        b.button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Copies the handler, so the rows may go out of scope when this returns.
        b.button.onClick = b.handler;
        addAndMakeVisible (b.button);
    }
}

void GuipluginAudioProcessorEditor::setUpLevelMeter()
{
    // The meter watches the processor's meterValue; the timer started here keeps it repainting
    // while the window is open.
    levelMeter.setFilmStrip (embeddedImage (BinaryData::meter_png, BinaryData::meter_pngSize), meterFrames);
    levelMeter.startTimer (meterRepaintMs);
    addAndMakeVisible (levelMeter);
}

void GuipluginAudioProcessorEditor::setUpToggles()
{
    // Each handler passes its own flag by reference; only Ultra and Power request a fade on
    // change, and only Link notifies listeners of its new state.
    const ImageButtonRow toggles[] = {
        { linkOnOfFButton, BinaryData::toggle_link_png, BinaryData::toggle_link_pngSize,
          [this] { toggleChanged (linkOnOfFButton, linkFlag, juce::sendNotification, false); } },
        { boostButton, BinaryData::toggle_boost_png, BinaryData::toggle_boost_pngSize,
          [this] { toggleChanged (boostButton, boostFlag, juce::dontSendNotification, false); } },
        { ultraButton, BinaryData::toggle_ultra_png, BinaryData::toggle_ultra_pngSize,
          [this] { toggleChanged (ultraButton, ultraFlag, juce::dontSendNotification, true); } },
        { powerButton, BinaryData::toggle_power_png, BinaryData::toggle_power_pngSize,
          [this] { toggleChanged (powerButton, powerFlag, juce::dontSendNotification, true); } },
    };

    // Every toggle starts on with its flag false, before anything listens to it: from then on each
    // change flips the flag once, so the flag stays the inverse of the state.
    for (const auto& t : toggles)
    {
        t.frameImage = embeddedImage (t.image, t.imageSize);
        // Only Link's initial set notifies listeners; onClick is assigned after this, so no
        // handler runs here.
        t.button.setToggleState (true,
                                 &t.button == &linkOnOfFButton ? juce::sendNotification : juce::dontSendNotification);
        addAndMakeVisible (t.button);
        t.button.onClick = t.handler;
    }
}

void GuipluginAudioProcessorEditor::attachToParameters()
{
    auto& state = *audioProcessor.apvts;

    // A toggle whose parameter is off is switched off here and runs its handler once.
    buttonAttachments[0] = std::make_unique<ButtonAttachment> (state, ID::linkOnOfFButton, linkOnOfFButton);
    buttonAttachments[1] = std::make_unique<ButtonAttachment> (state, ID::boostButton, boostButton);
    buttonAttachments[2] = std::make_unique<ButtonAttachment> (state, ID::powerButton, powerButton);
    buttonAttachments[3] = std::make_unique<ButtonAttachment> (state, ID::ultraButton, ultraButton);

    const auto knobs = knobRows();
    // Attaches in turn order 0 to 7: each pass finds the one row with that turn, so each knob is
    // attached once and a row with a turn outside 0 to 7 never is.
    for (int turn = 0; turn < static_cast<int> (knobs.size()); ++turn)
        for (const auto& k : knobs)
            if (k.attachmentTurn == turn)
                k.attachment = std::make_unique<SliderAttachment> (state, k.parameterId, *k.knob);
}

//==============================================================================
juce::PropertiesFile::Options GuipluginAudioProcessorEditor::productionSettingsOptions()
{
    // A single XML file shared by all users, named from the application name and suffix, saved
    // settingsSaveDelayMs after a change.
    juce::PropertiesFile::Options options;
    options.applicationName = "HLD-720";
    options.filenameSuffix = "settings";
    // Empty, so the platform's default settings folder is used.
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile::Options GuipluginAudioProcessorEditor::windowSettingsOptions()
{
    auto options = productionSettingsOptions();
    const auto folder = juce::SystemStats::getEnvironmentVariable (settingsFolderVariable, {});
    // An empty or relative value is ignored and the default folder stays.
    if (juce::File::isAbsolutePath (folder))
        options.folderName = folder; // an absolute folder name replaces the platform's base folder
    return options;
}

// NaN or infinity gives the default; anything else is clamped to minimumWidth / designWidth at
// least and 1.0 at most, so a stored 1.5 opens at full design size.
double GuipluginAudioProcessorEditor::usableSizeRatio (double storedRatio)
{
    if (! std::isfinite (storedRatio))
        return defaultSizeRatio;
    return juce::jlimit (static_cast<double> (minimumWidth) / designWidth, 1.0, storedRatio);
}

juce::Point<int> GuipluginAudioProcessorEditor::sizeForRatio (double ratio)
{
    // The allowance guards truncation: a ratio giving 899.9999 pixels opens at 900, not 899.
    return { static_cast<int> (designWidth * ratio + sizeRoundingAllowance),
             static_cast<int> (designHeight * ratio + sizeRoundingAllowance) };
}

juce::PropertiesFile* GuipluginAudioProcessorEditor::settingsFile()
{
    if (memoryOnlySettings != nullptr)
        return memoryOnlySettings.get();
    // getCommonSettings (true) may fall back to the user's own file when the shared one is
    // read-only.
    return windowSettings.getCommonSettings (true);
}

bool GuipluginAudioProcessorEditor::settingsFilesAreSafeToRead (const juce::PropertiesFile::Options& options)
{
    // Both the shared and the per-user file are checked, since settingsFile may open either.
    for (const bool commonToAllUsers : { true, false })
    {
        auto forWhom = options;
        forWhom.commonToAllUsers = commonToAllUsers;
        if (! isRegularFileOrMissing (forWhom.getDefaultFile()))
            return false;
    }
    return true;
}

void GuipluginAudioProcessorEditor::setUpWindowSize()
{
    const auto options = windowSettingsOptions();
    windowSettings.setStorageParameters (options);
    // The framework reads the files with a blocking open: a FIFO (or a device) in their place would hold
    // the message thread for good. Then the scale lives in memory only, as when neither file can be
    // written.
    if (! settingsFilesAreSafeToRead (options))
        memoryOnlySettings = std::make_unique<juce::PropertiesFile> (juce::File(), options);

    // Aspect and limits are set before setSize, so the first size is already held to them.
    if (auto* sizeLimits = getConstrainer())
    {
        sizeLimits->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
        sizeLimits->setSizeLimits (minimumWidth, minimumHeight, designWidth, designHeight);
    }

    auto* settings = settingsFile();
    // A missing key gives the default ratio.
    const double stored = settings != nullptr ? settings->getDoubleValue (sizeRatioKey, defaultSizeRatio) : defaultSizeRatio;

    // Resizable with a corner handle, limited by the constrainer set up above.
    setResizable (true, true);
    const auto size = sizeForRatio (usableSizeRatio (stored));
    setSize (size.x, size.y);
}

//==============================================================================
void GuipluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x00000000));
    g.setColour (juce::Colours::black);
    // The source is always the full design-size image, stretched over the current window size.
    g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0, designWidth, designHeight, false);
}

void GuipluginAudioProcessorEditor::resized()
{
    // Width alone sets the scale; the fixed aspect ratio keeps height in step.
    const float scale = static_cast<float> (getWidth()) / static_cast<float> (designWidth);

    // Every resize, the first one from the constructor included, stores the scale, so the window
    // reopens at its last size.
    if (auto* settings = settingsFile())
        settings->setValue (sizeRatioKey, juce::var (static_cast<double> (scale)));

    // Bounds in design pixels; the transform below scales them together with their size.
    const std::pair<juce::Component*, juce::Rectangle<int>> otherChildren[] = {
        { &presetBox, { 427, 3, 400, 70 } },
        { &saveButton, { 982, 10, 50, 100 } },
        { &deleteButton, { 1035, 10, 50, 100 } },
        { &previousButton, { 868, 10, 50, 100 } },
        { &nextButton, { 908, 10, 50, 100 } },
        { &linkOnOfFButton, { 1190, 325, 37, 24 } },
        { &boostButton, { 76, 122, 124, 153 } },
        { &powerButton, { 100, 417, 115, 114 } },
        { &ultraButton, { 1257, 282, 90, 91 } },
        { &levelMeter, { 496, 95, 398, 276 } },
    };

    // Each child keeps design bounds and is scaled about the editor's origin: at 0.5, the preset
    // box at 427, 3 shows at 213.5, 1.5 with a size of 200 × 35.
    const auto transform = juce::AffineTransform::scale (scale);
    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> bounds) {
        child.setBounds (bounds);
        child.setTransform (transform);
    };
    for (const auto& k : knobRows())
        if (k.look != nullptr)
            place (*k.knob, k.bounds);
    for (const auto& [child, bounds] : otherChildren)
        place (*child, bounds);
}

//==============================================================================
void GuipluginAudioProcessorEditor::savePreset()
{
    // The dialog is modal: the file is written when this returns, and the menu shows it at once.
    auto& manager = presetBox.presetManager;
    const auto saved = manager.savePresetInternal (&presetBox, juce::File());
    // A failure is reported through the manager's dialog; the menu is refreshed either way.
    if (saved.failed())
        manager.fileDialog->tellSaveFailed (saved.getErrorMessage());
    presetBox.refreshMenu();
}

void GuipluginAudioProcessorEditor::deleteSelectedPreset()
{
    presetBox.deleteSelectedPreset();
}

void GuipluginAudioProcessorEditor::selectPreviousPreset()
{
    presetBox.selectPreviousPreset();
    // Stepping back always requests a fade; stepping forward does so only when selectNextPreset
    // returns true.
    audioProcessor.requestFade (fadeBlocksOnPresetStep);
}

void GuipluginAudioProcessorEditor::selectNextPreset()
{
    if (presetBox.selectNextPreset())
        audioProcessor.requestFade (fadeBlocksOnPresetStep);
}

// Sets the toggle to the flag and then flips the flag, keeping the flag the inverse of the toggle
// state; requestsFade is true only for Ultra and Power.
void GuipluginAudioProcessorEditor::toggleChanged (Retrotogglebutton& toggle, bool& flag,
                                                   juce::NotificationType notification, bool requestsFade)
{
    toggle.setToggleState (flag, notification);
    flag = ! flag;
    // Opening the window must never mute the effect, so the toggles' first update fades nothing.
    if (requestsFade && ! isOpening)
        audioProcessor.requestFade (fadeBlocksOnSwitch);
}

void GuipluginAudioProcessorEditor::driveChanged()
{
    const double drive = driveKnob->getValue();
    // The flag is the inverse of the Link toggle's state, so Output follows only while Link is on:
    // Drive at 6 sets Output to -6, delivered asynchronously.
    if (! linkFlag)
        outputKnob->setValue (0.0 - drive, juce::sendNotificationAsync);
    if (drive == driveBottom)
        audioProcessor.requestFade (fadeBlocksAtDriveBottom);
}
