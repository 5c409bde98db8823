#pragma once

// The parameters' IDs, written once. Hosts' projects and preset files store values under these exact
// texts, so they never change. Plain text with no JUCE type, so the host stand-in can use them too.
namespace ID
{
// Each constant is named as its own text, so the two can never differ.
#define HLD_PARAMETER_ID(name) inline constexpr const char* name = #name;
HLD_PARAMETER_ID (driveKnob)
HLD_PARAMETER_ID (outputKnob)
HLD_PARAMETER_ID (intrimKnob)
HLD_PARAMETER_ID (outtrimKnob)
HLD_PARAMETER_ID (drymixKnob)
HLD_PARAMETER_ID (lpKnob)
HLD_PARAMETER_ID (hpKnob)
HLD_PARAMETER_ID (modelKnob)
HLD_PARAMETER_ID (linkOnOfFButton)
HLD_PARAMETER_ID (boostButton)
HLD_PARAMETER_ID (ultraButton)
HLD_PARAMETER_ID (powerButton)
#undef HLD_PARAMETER_ID
} // namespace ID
