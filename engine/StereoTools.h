#pragma once

#include "engine/Biquad.h"
#include "engine/ChainSettings.h"

#include <array>

namespace hollvane
{

/** The filter chain's last stages, on a channel pair only: the mono maker,
    which high-passes the side signal so that the lows become mono, and the
    width, which blends the two channels. */
class StereoTools
{
public:
    /** Takes the rate of what is to come and clears every state. */
    void prepare (double sampleRate) noexcept;

    /** Clears the side high-pass and forgets its design. */
    void reset() noexcept;

    /** Runs the mono maker and then the width over n samples of the pair. */
    void process (const ChainSettings& settings, float* left, float* right, int n) noexcept;

private:
    void runMonoMaker (float setting, float* left, float* right, int n) noexcept;
    static void runWidth (float setting, float* left, float* right, int n) noexcept;

    double sampleRate = 44100.0;
    /** The side-signal high-pass, shared by the channel pair. */
    std::array<Biquad, 2> monoMaker;
    /** -1 until the mono maker is first designed. */
    float monoMakerFrequency = -1.0f;
};

} // namespace hollvane
