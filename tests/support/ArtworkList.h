#pragma once

// The editor's artwork as shipped: every image file with its size and frames, and the frame sizes of
// the knob strips, the preset buttons and the toggles. The artwork checks and the editor's tests share
// this one list.

namespace artwork_list
{
struct ImageCase
{
    const char* file;
    int width, height, frames;
};

// file, strip width and height, frames in it
inline const ImageCase images[] = {
    { "background.png", 1413, 610, 1 },
    { "knob_drive.png", 162, 9792, 64 },
    { "knob_drymix.png", 106, 6336, 64 },
    { "knob_output.png", 148, 9216, 64 },
    { "knob_input.png", 102, 6016, 64 },
    { "knob_outputadj.png", 97, 5632, 64 },
    { "knob_lowpass.png", 92, 5696, 64 },
    { "knob_highpass.png", 86, 5120, 64 },
    { "meter.png", 398, 17664, 64 },
    { "button_save.png", 60, 120, 2 },
    { "button_delete.png", 60, 120, 2 },
    { "button_previous.png", 60, 120, 2 },
    { "button_next.png", 60, 120, 2 },
    { "toggle_link.png", 150, 192, 2 },
    { "toggle_boost.png", 124, 306, 2 },
    { "toggle_power.png", 115, 228, 2 },
    { "toggle_ultra.png", 90, 182, 2 },
};

struct FrameCase
{
    const char* file;
    int frameWidth, frameHeight;
};

inline const FrameCase knobStrips[] = {
    { "knob_drive.png", 162, 153 },   { "knob_drymix.png", 106, 99 },      { "knob_output.png", 148, 144 },
    { "knob_input.png", 102, 94 },    { "knob_outputadj.png", 97, 88 },    { "knob_lowpass.png", 92, 89 },
    { "knob_highpass.png", 86, 80 },
};

inline const FrameCase pushButtons[] = {
    { "button_save.png", 60, 60 }, { "button_delete.png", 60, 60 },
    { "button_previous.png", 60, 60 }, { "button_next.png", 60, 60 },
};

inline const FrameCase toggles[] = {
    { "toggle_link.png", 150, 96 }, { "toggle_boost.png", 124, 153 },
    { "toggle_power.png", 115, 114 }, { "toggle_ultra.png", 90, 91 },
};

inline const char* const presetFont = "fonts/DejaVuSansCondensed-Latin1.ttf";
} // namespace artwork_list
