#include "engine/StereoTools.h"

#include <algorithm>
#include <cmath>

namespace hollvane
{

namespace
{
    constexpr double monoMakerQ[2] { 0.5411961001, 1.3065629649 };
} // namespace

void StereoTools::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void StereoTools::reset() noexcept
{
    for (auto& section : monoMaker)
        section.resetState();

    monoMakerFrequency = -1.0f;
}

void StereoTools::process (const ChainSettings& settings, float* left, float* right, int n) noexcept
{
    runMonoMaker (settings.monoMaker, left, right, n);
    runWidth (settings.width, left, right, n);
}

void StereoTools::runMonoMaker (float setting, float* left, float* right, int n) noexcept
{
    if (! (setting >= 0.0f))
        return;

    const float f = std::min (setting, 400.0f);

    if (! (f >= 20.0f))
        return;

    // Small moves of the control keep the design, so that automation does
    // not redesign every block for changes nobody can hear.
    if (std::abs (f - monoMakerFrequency) > 0.01f)
    {
        for (size_t k = 0; k < monoMaker.size(); ++k)
            monoMaker[k].setCoefficients (designHighPass (sampleRate, f, monoMakerQ[k]));

        monoMakerFrequency = f;
    }

    auto& [first, second] = monoMaker;

    for (int i = 0; i < n; ++i)
    {
        const float mid = (left[i] + right[i]) / 2.0f;
        const float side = second.process (first.process ((left[i] - right[i]) / 2.0f));
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void StereoTools::runWidth (float setting, float* left, float* right, int n) noexcept
{
    const float w = clampOrLowest (setting * 0.01f, 0.0f, 1.0f);

    // Full width is the identity; skipping it keeps the block bit-exact,
    // where the matrix would turn -0 into +0 and spread a non-finite sample
    // to the other channel.
    if (w >= 1.0f)
        return;

    const float a = (1.0f + w) / 2.0f;
    const float b = (1.0f - w) / 2.0f;

    for (int i = 0; i < n; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        left[i] = a * l + b * r;
        right[i] = a * r + b * l;
    }
}

} // namespace hollvane
