#include "DemoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
struct Note
{
    double startBeat;
    double lengthBeats;
    int midiNote;
    bool palmMuted;
};

// E minor: E5 chugs, then G5, A5, a bend-free lick and a ringing E5 to finish.
constexpr Note riff[] = {
    { 0.0, 0.5, 40, true },   { 0.0, 0.5, 47, true },   { 0.5, 0.5, 40, true },  { 0.5, 0.5, 47, true },
    { 1.0, 1.0, 43, false },  { 1.0, 1.0, 50, false },  { 2.0, 0.5, 40, true },  { 2.5, 0.5, 40, true },
    { 3.0, 1.0, 45, false },  { 3.0, 1.0, 52, false },  { 4.0, 0.25, 52, false }, { 4.25, 0.25, 55, false },
    { 4.5, 0.25, 57, false }, { 4.75, 0.25, 55, false }, { 5.0, 0.5, 52, false }, { 5.5, 0.5, 50, false },
    { 6.0, 2.0, 40, false },  { 6.0, 2.0, 47, false },  { 6.0, 2.0, 52, false },
};
constexpr double beatsPerSecond = 2.0;
constexpr double tailSeconds = 0.25;

// A fixed linear congruential generator, so every run plucks the same noise.
class Noise
{
public:
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x2545f491u;
};

double frequencyOf (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

// One pluck: a noise burst circulating in a delay line of one period, averaged (the string's loss)
// on every pass. Released notes, and palm-muted ones from the start, lose energy much faster.
void addPluck (std::vector<float>& out, const Note& note, double sampleRate, Noise& noise)
{
    const auto period = static_cast<size_t> (std::max (2.0, std::round (sampleRate / frequencyOf (note.midiNote))));
    std::vector<float> line (period);
    float previous = 0.0f;
    for (auto& sample : line)
    {
        previous = 0.5f * (previous + noise.next()); // softer pick: less top end
        sample = previous;
    }

    const auto start = static_cast<size_t> (note.startBeat / beatsPerSecond * sampleRate);
    const auto held = static_cast<size_t> (note.lengthBeats / beatsPerSecond * sampleRate);
    const float heldLoss = note.palmMuted ? 0.93f : 0.9985f;
    const float releasedLoss = 0.85f;

    size_t position = 0;
    for (size_t i = start; i < out.size(); ++i)
    {
        const size_t nextPosition = (position + 1) % period;
        const float loss = (i - start) < held ? heldLoss : releasedLoss;
        const float value = loss * 0.5f * (line[position] + line[nextPosition]);
        out[i] += line[position];
        line[position] = value;
        position = nextPosition;
    }
}

void normalise (std::vector<float>& audio, float peakDb)
{
    float peak = 0.0f;
    for (float sample : audio)
        peak = std::max (peak, std::abs (sample));
    if (peak <= 0.0f)
        return;
    const float gain = std::pow (10.0f, peakDb / 20.0f) / peak;
    for (float& sample : audio)
        sample *= gain;
}
} // namespace

std::vector<float> DemoClip::makeRiff (double sampleRate, float peakDb)
{
    double endBeat = 0.0;
    for (const auto& note : riff)
        endBeat = std::max (endBeat, note.startBeat + note.lengthBeats);

    std::vector<float> audio (static_cast<size_t> ((endBeat / beatsPerSecond + tailSeconds) * sampleRate), 0.0f);
    Noise noise;
    for (const auto& note : riff)
        addPluck (audio, note, sampleRate, noise);
    normalise (audio, peakDb);
    return audio;
}
