#pragma once

#include "editor/FilmStripKnobLookAndFeel.h"

// The looks of the seven visible knobs, one class each (the knob it draws in the comment). Each only
// names its strip and frame size; the drawing is FilmStripKnobLookAndFeel's.
// clang-format off
class CustomLookAndFeel2A : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2A(); }; // driveKnob
class CustomLookAndFeel2B : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2B(); }; // drymixKnob
class CustomLookAndFeel2C : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2C(); }; // outputKnob
class CustomLookAndFeel2D : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2D(); }; // intrimKnob
class CustomLookAndFeel2E : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2E(); }; // outtrimKnob
class CustomLookAndFeel2F : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2F(); }; // lpKnob
class CustomLookAndFeel2G : public FilmStripKnobLookAndFeel { public: CustomLookAndFeel2G(); }; // hpKnob
// clang-format on
