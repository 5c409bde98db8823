#pragma once

#include "editor/CustomLookAndFeels.h"
#include "editor/DizozEveroveSimpleButton.h"
#include "editor/FilmStripComponent.h"
#include "processor/GuipluginAudioProcessor.h"
#include "processor/ParameterIDs.h"
#include "presets/PresetBox.h"
#include "editor/PresetLookAndFeel.h"
#include "editor/Retrotogglebutton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in window: the background, seven film-strip knobs, the preset box with its four buttons,
// four image toggles and the level meter, laid out in a 1413 × 610 design space and scaled as one by
// the window's width. The window's scale is remembered in a settings file all instances share.
class GuipluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1413;
    static constexpr int designHeight = 610;
    static constexpr int minimumWidth = 353;
    static constexpr int minimumHeight = 152;
    static constexpr double defaultSizeRatio = 0.35;
    static constexpr int settingsSaveDelayMs = 3000;

    explicit GuipluginAudioProcessorEditor (GuipluginAudioProcessor& p);
    ~GuipluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The settings file's options as the product ships them: the all-users file with the user's own as
    // fallback, in JUCE's places for this platform.
    static juce::PropertiesFile::Options productionSettingsOptions();
    // The options the editor uses: the production ones, unless HLD720_SETTINGS_FOLDER names an absolute
    // folder, which then holds the settings file instead (tests run there, never in shared places).
    static juce::PropertiesFile::Options windowSettingsOptions();
    // False when a settings file of these options exists as anything but a regular file (a FIFO, a
    // device, a folder): the framework's reading of it could block or fail.
    static bool settingsFilesAreSafeToRead (const juce::PropertiesFile::Options& options);
    // A stored ratio brought into what the size limits allow; the default when it is not a number.
    static double usableSizeRatio (double storedRatio);
    // The window size for a ratio; a ratio stored from a width gives that width back.
    static juce::Point<int> sizeForRatio (double ratio);

    // Members in the order they are built; the handlers reach them by these names.
    juce::Image backgroundImage;
    GuipluginAudioProcessor& audioProcessor;
    PresetBox presetBox;
    CustomLookAndFeel2A customLookAndFeel2A;
    CustomLookAndFeel2B customLookAndFeel2B;
    CustomLookAndFeel2C customLookAndFeel2C;
    CustomLookAndFeel2D customLookAndFeel2D;
    CustomLookAndFeel2E customLookAndFeel2E;
    CustomLookAndFeel2F customLookAndFeel2F;
    CustomLookAndFeel2G customLookAndFeel2G;
    PresetLookAndFeel presetLookAndFeel;
    DizozEveroveSimpleButton saveButton { "Save Button" };
    DizozEveroveSimpleButton deleteButton { "Delete Button" };
    DizozEveroveSimpleButton previousButton { "Previous Preset Button" };
    DizozEveroveSimpleButton nextButton { "Next Preset Button" };
    Retrotogglebutton linkOnOfFButton { ID::linkOnOfFButton };
    Retrotogglebutton boostButton { ID::boostButton };
    Retrotogglebutton powerButton { ID::powerButton };
    Retrotogglebutton ultraButton { ID::ultraButton };
    // Each the inverse of its toggle's state once the window is open.
    bool linkFlag = false;
    bool boostFlag = false;
    bool powerFlag = false;
    bool ultraFlag = false;
    std::unique_ptr<juce::Slider> lpKnob, hpKnob, driveKnob, outputKnob, intrimKnob, outtrimKnob, drymixKnob, modelKnob;
    // Link, Boost, Power, Ultra.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 4> buttonAttachments;
    // Output, Drive, Input Adj, Output Adj, Dry Mix, Model, Low Pass, High Pass.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 8> sliderAttachments;
    FilmStripComponent levelMeter;
    juce::ApplicationProperties windowSettings;
    // Stands in for the settings files when they are not safe to read; null otherwise.
    std::unique_ptr<juce::PropertiesFile> memoryOnlySettings;
    // True while the constructor runs: the toggles' first update must not fade (and so mute) the effect.
    bool isOpening = true;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // Everything the window does with one knob.
    struct KnobRow
    {
        std::unique_ptr<juce::Slider>& knob;
        const char* parameterId; // also the knob's component name
        juce::LookAndFeel* look; // null: the hidden Model knob, never added, styled or placed
        const char* suffix; // null: no value pop-up either
        juce::Rectangle<int> bounds; // in the design space
        std::unique_ptr<SliderAttachment>& attachment;
        int attachmentTurn; // attached in this order: Output before Drive, Model last
    };
    // In the order the knobs are made, and so lie in the window.
    std::array<KnobRow, 8> knobRows();

    void makeKnobs();
    void setUpPresetButtons();
    void setUpLevelMeter();
    void setUpToggles();
    void attachToParameters();
    void setUpWindowSize();

    void savePreset();
    void deleteSelectedPreset();
    void selectPreviousPreset();
    void selectNextPreset();
    void toggleChanged (Retrotogglebutton& toggle, bool& flag, juce::NotificationType notification, bool requestsFade);
    void driveChanged();

    juce::PropertiesFile* settingsFile();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessorEditor)
};
