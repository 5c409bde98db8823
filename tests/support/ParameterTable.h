#pragma once

// The twelve parameters as the product fixes them, in their order: ID, display name, kind, range,
// interval and default. The layout test and the host stand-in's test check the plug-in against this one
// list. Its IDs are written out, not taken from the product's constants: they are what hosts' projects
// and preset files store.

namespace parameter_table
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, interval, defaultValue;
};

inline const ExpectedParameter parameters[] = {
    { "driveKnob", "Drive", false, -36.0f, 0.0f, 0.0001f, -36.0f },
    { "outputKnob", "Output Knob", false, 0.0f, 36.0f, 0.0001f, 36.0f },
    { "intrimKnob", "Input Adj", false, -12.0f, 12.0f, 0.1f, 0.0f },
    { "outtrimKnob", "Output Adj", false, -12.0f, 12.0f, 0.1f, 0.0f },
    { "drymixKnob", "Dry Mix", false, -100.0f, 12.0f, 0.1f, -100.0f },
    { "lpKnob", "Low Pass", false, 2000.0f, 20000.0f, 0.1f, 20000.0f },
    { "hpKnob", "High Pass", false, 20.0f, 2000.0f, 0.1f, 20.0f },
    { "modelKnob", "Model", false, 0.0f, 4.0f, 1.0f, 0.0f },
    { "linkOnOfFButton", "Link", true, 0.0f, 1.0f, 1.0f, 1.0f },
    { "boostButton", "Boost Switch", true, 0.0f, 1.0f, 1.0f, 0.0f },
    { "ultraButton", "Ultra Mode", true, 0.0f, 1.0f, 1.0f, 0.0f },
    { "powerButton", "Power Switch", true, 0.0f, 1.0f, 1.0f, 0.0f },
};
} // namespace parameter_table
