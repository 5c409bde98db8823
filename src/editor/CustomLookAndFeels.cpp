/*
 * Defines the seven knob looks' constructors in one place, each handing FilmStripKnobLookAndFeel
 * an embedded strip and its frame size; all drawing stays in the base class.
 */
#include "editor/CustomLookAndFeels.h"

#include "BinaryData.h"

using namespace BinaryData;
using Base = FilmStripKnobLookAndFeel;

// Each knob's strip, and its frame width and height in pixels.
// clang-format off
CustomLookAndFeel2A::CustomLookAndFeel2A() : Base (knob_drive_png, knob_drive_pngSize, 162, 153) {}
// The base draws each frame at this size, not at the slider's bounds, so a frame larger than the
// knob's bounds is cut off.
CustomLookAndFeel2B::CustomLookAndFeel2B() : Base (knob_drymix_png, knob_drymix_pngSize, 106, 99) {}
CustomLookAndFeel2C::CustomLookAndFeel2C() : Base (knob_output_png, knob_output_pngSize, 148, 144) {}
CustomLookAndFeel2D::CustomLookAndFeel2D() : Base (knob_input_png, knob_input_pngSize, 102, 94) {}
CustomLookAndFeel2E::CustomLookAndFeel2E() : Base (knob_outputadj_png, knob_outputadj_pngSize, 97, 88) {}
CustomLookAndFeel2F::CustomLookAndFeel2F() : Base (knob_lowpass_png, knob_lowpass_pngSize, 92, 89) {}
CustomLookAndFeel2G::CustomLookAndFeel2G() : Base (knob_highpass_png, knob_highpass_pngSize, 86, 80) {}
// clang-format on
